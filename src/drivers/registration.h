#pragma once
// Installs the vendor drivers of this folder as the drivers of their
// interface types. The program's start-up calls it before the interface is
// initialised; tests of the vendor drivers call it too.

namespace tarvelin {

void RegisterVendorDrivers();

}  // namespace tarvelin
