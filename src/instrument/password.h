#pragma once
// The password dialog of the remote-login interface. The typed text is held
// in memory only and is never echoed, logged or written back to a file.

#include <string>

namespace tarvelin {

// Asks for the password with its characters masked; `password` receives the
// trimmed text typed. A cancelled box throws Abort without a message and
// leaves `password` as it was.
void PasswordLoad(std::string& password);

}  // namespace tarvelin
