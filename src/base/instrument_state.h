#pragma once
// The program's picture of the instrument, kept up to date by the dispatchers
// of this layer and read by the acquisition, motion and automation code:
// motor positions and done flags, crystals, Rowland circles, tilt and
// rotation, the beam, and the last settings sent to the counters' PHA.
// The counters' own readings (ScalerCounts ...) are in Counting
// (base/run_lists.h), which the interface start resets.

#include <cstdint>
#include <string>

#include "base/config_tables.h"
#include "base/one_based.h"

namespace tarvelin {

struct InstrumentState {
    // Per motor 1..13: spectrometers, then stage X, Y, Z, W.
    Array1<float, MAXMOTOR> MotorPositions{};
    Array1<bool, MAXMOTOR> MotorDoneFlags{};
    // While set the travel limits are not tested for that motor (crystal-flip
    // and increment moves set it for their own move).
    Array1<bool, MAXMOTOR> MotorMovingFlags{};
    Array1<bool, MAXMOTOR> MotorNoLimitFlags{};
    Array1<float, MAXMOTOR> MotorOffsets{};
    // True when the motor's last move approached its target from the
    // backlash side over at least the backlash distance.
    Array1<bool, MAXMOTOR> MotorBacklashDoneFlags{};
    // The positions of the previous full read, so that a motor found outside
    // its limits calls attention once, not at every read.
    Array1<float, MAXMOTOR> LastMotorPositions{};

    // Per tunable spectrometer 1..9.
    Array1<std::string, MAXSPEC> RequestedCrystals;
    Array1<float, MAXSPEC> RowlandCircles{};
    Array1<float, MAXSPEC> RowlandTargets{};
    Array1<bool, MAXSPEC> RowlandDoneFlags{};

    // 1 tilt, 2 rotation, degrees.
    Array1<float, 2> TiltRotationPositions{};
    Array1<float, 2> TiltRotationTargets{};

    // After this day count the next position read e-mails the automation's
    // "continuing normally" notice.
    double StagePositionReadTime = 0;

    bool BeamOn = false;  // unblanked, Faraday cup out
    bool ConditionsChangedFlag = false;
    // The conditions method of the previous setting (0 the four values, 1 a
    // named column condition), and the currents the operator typed last,
    // offered again by the next entry.
    std::int16_t LastConditionMethod = 0;
    float LastEnteredBeamCurrent = 0;
    float LastEnteredAbsorbedCurrent = 0;
    // The beam current of the last conditions sent to the column (0 none).
    float LastSentBeamCurrent = 0;

    // The last PHA settings sent: the bias per scaler, and the operator's
    // choice to ignore settings beyond the PHA voltage range for this run of
    // the program.
    Array1<float, MAXSPEC> LastBiases{};
    bool IgnoreInvalidPHA = false;
};

inline InstrumentState Instrument;

}  // namespace tarvelin
