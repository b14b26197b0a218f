#pragma once
// The instrument operations the shell calls at start-up and shutdown. Each
// dispatcher selects the driver of the configured interface type
// (Settings.InterfaceType); so far only the simulated instrument (type 0) has
// a driver, and a configured type without one is refused with a message that
// names it.

#include <cstdint>

namespace tarvelin {

// Unless the instrument is already interfaced, asks whether to interface to
// it: No leaves RealTimeMode clear and returns; Yes sets RealTimeMode and
// initialises the driver, whose failure ends the program (EndProgram).
void RealTimeInitInterface();
// The energy-dispersive and imaging interfaces, when configured present.
void RealTimeEDSOpen();
void RealTimeImageInit();
void RealTimeEDSClose();
void RealTimeImageClose();
// Reads the motor positions, sets the counters' default PHA and detector
// settings, switches filament standby off where present, and inserts the
// Faraday cup (DefaultBlankBeamFlag) or removes it.
void RealTimeSetDefaultState();
// Mode 1 inserts the Faraday cup or blanks the beam, 2 removes it or unblanks,
// then waits the configured Faraday-in or Faraday-out time.
void RealTimeFaraday(std::int16_t mode);
void RealTimeCloseInterface();

// The beam as last set through RealTimeFaraday: true while blanked (cup in).
struct BeamState {
    bool BeamBlanked = false;
};
inline BeamState Beam;

}  // namespace tarvelin
