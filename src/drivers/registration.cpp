#include "drivers/registration.h"

#include "drivers/jeol_rlogin/jeol_rlogin.h"
#include "drivers/sesame/sesame.h"
#include "drivers/tracor/tracor.h"
#include "instrument/driver.h"

namespace tarvelin {

void RegisterVendorDrivers() {
    SetInterfaceDriver(3, MakeSesameDriver());
    SetInterfaceDriver(4, MakeTracorDriver());
    SetInterfaceDriver(7, MakeJeolRloginDriver());
}

}  // namespace tarvelin
