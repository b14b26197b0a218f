/*
 * Binds each vendor driver to the interface type number, 2 to 8, under which it is installed, and
 * installs the EDAX stage driver through a call of its own, since it takes no type number. Each
 * call makes new driver objects.
 */
#include "drivers/registration.h"

#include "drivers/edax_stage/edax_stage.h"
#include "drivers/elionix/elionix.h"
#include "drivers/jeol_rlogin/jeol_rlogin.h"
#include "drivers/jeol_socket/jeol_socket.h"
#include "drivers/sesame/sesame.h"
#include "drivers/sx100/sx100.h"
#include "drivers/sx50/sx50.h"
#include "drivers/tracor/tracor.h"
#include "instrument/driver.h"

namespace tarvelin {

void RegisterVendorDrivers() {
    SetInterfaceDriver(2, MakeJeolSocketDriver());
    SetInterfaceDriver(3, MakeSesameDriver());
    SetInterfaceDriver(4, MakeTracorDriver());
    SetInterfaceDriver(5, MakeSX100Driver());
    SetInterfaceDriver(6, MakeSX50Driver());
    SetInterfaceDriver(7, MakeJeolRloginDriver());
    SetInterfaceDriver(8, MakeElionixDriver());
    SetEdaxStageDriver(MakeEdaxStageDriver());
}

}  // namespace tarvelin
