#include "instrument/password.h"

#include "base/errors.h"
#include "base/operator.h"

namespace tarvelin {

void PasswordLoad(std::string& password) {
    RunTimeGuard("PasswordLoad", [&] {
        if (auto typed = Operator().PasswordBox("Enter the Rlogin IP password of the instrument computer",
                                                "Rlogin IP Password"))
            password = std::move(*typed);
    });
}

}  // namespace tarvelin
