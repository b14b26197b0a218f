/*
 * Ties six export functions to the names in one table, so that a request for such a name runs the
 * export. Unregistering walks the same table and puts an empty function under each name.
 */
#include "reports/windows/output_exports.h"

#include "base/window_registry.h"
#include "reports/custom_exports.h"
#include "reports/mervix_export.h"
#include "reports/windows/FormOUTPUT4.h"
#include "reports/windows/FormOUTPUT5.h"

namespace tarvelin {
namespace {
// The position in this table pairs a name with its export in RegisterOutputExports, so reordering
// entries here means changing the indices there.
constexpr const char* kNames[] = {"TarvFormOutputSaveCustom1",      "TarvFormOutputSaveCustom2",
                                  "TarvFormOutputSaveCustom3",      "TarvFormOutputSaveCustom4Load",
                                  "TarvFormOutputSaveMervixFormat", "TarvFormOutputSaveStrataGem"};
}  // namespace

void RegisterOutputExports() {
    RegisterWindow(kNames[0], [] { TarvFormOutputSaveCustom1(); });
    RegisterWindow(kNames[1], [] { TarvFormOutputSaveCustom2(); });
    RegisterWindow(kNames[2], [] { TarvFormOutputSaveCustom3(); });
    RegisterWindow(kNames[3], [] { TarvFormOutputSaveCustom4Load(); });
    RegisterWindow(kNames[4], [] { TarvFormOutputSaveMervixFormat(); });
    RegisterWindow(kNames[5], [] { TarvFormOutputSaveStrataGem(); });
}

void UnregisterOutputExports() {
    for (const char* name : kNames) RegisterWindow(name, {});
}

}  // namespace tarvelin
