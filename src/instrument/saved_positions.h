#pragma once
// The motor positions and crystals kept between program runs (TARVELIN.COR)
// are written by the acquisition layer, above this one. A driver whose
// instrument cannot report its spectrometer back saves them through this
// slot after every start and before its close; the acquisition layer fills
// it before the program starts.

namespace tarvelin {

using SavePositionsProcedure = void (*)();

// Installs the save; returns the one it replaces.
SavePositionsProcedure SetSavePositionsProcedure(SavePositionsProcedure procedure);

// Runs the installed save (RecalbSaveCrystalMotorPositions): it may ask the
// operator first and keep the old file. A program linked without it would
// lose the positions silently, so a missing save is a run-time error.
void InstrumentSaveCrystalMotorPositions();

}  // namespace tarvelin
