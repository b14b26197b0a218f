#include "drivers/registration.h"

#include "drivers/jeol_rlogin/jeol_rlogin.h"
#include "drivers/jeol_socket/jeol_socket.h"
#include "drivers/sx100/sx100.h"
#include "instrument/driver.h"

namespace tarvelin {

void RegisterVendorDrivers() {
    SetInterfaceDriver(7, MakeJeolRloginDriver());
    SetInterfaceDriver(5, MakeSX100Driver());
    SetInterfaceDriver(2, MakeJeolSocketDriver());
}

}  // namespace tarvelin
