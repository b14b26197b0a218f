#include "instrument/saved_positions.h"

#include <utility>

#include "base/errors.h"

namespace tarvelin {

namespace {

// Constant-initialised, so an installation from another file's static
// initialiser can never be undone by this one's.
constinit SavePositionsProcedure savedPositionsInstalled = nullptr;

}  // namespace

SavePositionsProcedure SetSavePositionsProcedure(SavePositionsProcedure procedure) {
    return std::exchange(savedPositionsInstalled, procedure);
}

void InstrumentSaveCrystalMotorPositions() {
    if (!savedPositionsInstalled) ThrowRunTimeError(kInvalidCall);
    savedPositionsInstalled();
}

}  // namespace tarvelin
