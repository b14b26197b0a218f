/*
 * Asks the operator for a password, with the prompt guarded and the cancel check kept outside that
 * guard.
 */
#include "instrument/password.h"

#include "base/errors.h"
#include "base/operator.h"
#include "base/text.h"

namespace tarvelin {

void PasswordLoad(std::string& password) {
    std::optional<std::string> typed;
    RunTimeGuard("PasswordLoad", [&] {
        typed = Operator().PasswordBox(
            "A password is required to make the TCP/IP instrument connection. Please enter it in the field below. "
            "Note that this password will not be saved. However, if you prefer to not enter the passwrod each time, "
            "it may be specified in the TARVELIN.INI file. See the [hardware] section for more  information.",
            "Password Required");
    });
    // No value means cancelled; typed blanks are a value, so they pass and trim to an empty
    // password.
    if (!typed) throw Abort{};
    password = Trim(*typed);
}

}  // namespace tarvelin
