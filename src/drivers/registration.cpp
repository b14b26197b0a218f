#include "drivers/registration.h"

#include "drivers/jeol_rlogin/jeol_rlogin.h"
#include "instrument/driver.h"

namespace tarvelin {

void RegisterVendorDrivers() { SetInterfaceDriver(7, MakeJeolRloginDriver()); }

}  // namespace tarvelin
