#pragma once
// The export commands of the main window's Output menu, registered under
// the names the menu calls while the main window exists.

namespace tarvelin {

void RegisterOutputExports();
void UnregisterOutputExports();

}  // namespace tarvelin
