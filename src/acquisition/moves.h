#pragma once
// Moves of spectrometers, crystals and stage axes for every caller that
// wants the instrument somewhere else. A caller fills the move request table
// (MoveLoadCurrent first, then MoveLoadMotor, MoveLoadCrystal, MoveLoadStage),
// starts the move (MoveStartMove), and the acquisition window's
// position-and-count tick advances it one step per tick (MoveDoMove) until
// every requested motor is done; MoveStop then ends it.
//
// Motors are numbered 1..T for the tunable spectrometers, then the stage axes
// (XMotor, YMotor, ZMotor, WMotor); the counter of spectrometer s is F + s.

#include <cstdint>
#include <string>
#include <string_view>

#include "base/config_tables.h"
#include "base/one_based.h"
#include "base/sample_record.h"
#include "instrument/realtime_contract.h"

namespace tarvelin {

// The steps of one motor's move; Done (7) and above mean finished.
enum class MoveStep : std::int16_t {
    MoveCrystalFlip = 1,
    WaitMoveCrystalFlip = 2,
    FlipCrystal = 3,
    WaitFlipCrystal = 4,
    MoveMotor = 5,
    WaitMoveMotor = 6,
    Done = 7,
};

// "Move Crystal Flip", "Wait Move Crystal Flip", ... as the status window shows them.
std::string_view MoveStepName(MoveStep step);

struct MoveRequestEntry {
    bool MoveRequested = false;
    float MoveTargetPosition = 0;
    std::string MoveTargetCrystal;
    MoveStep MoveState = MoveStep::Done;
    // When the motor entered its present step (Clock().Milliseconds()), for
    // the time-out of the waits; whether the flip step issued a move.
    std::int64_t StepStartMs = 0;
    bool FlipMoveIssued = false;
};

struct MotionState {
    Array1<MoveRequestEntry, MAXMOTOR> Requests;
    // The last MoveStartMove was for a modal window (or the return to the
    // on-peak positions): no status window, no refresh of the move window.
    bool MoveModalFlag = false;
    // The last move ended (Stop, a failure) before every motor was done.
    bool MoveEndedShort = false;
    // A stage move neither inserts the Faraday cup nor restores the beam.
    bool MoveKeepFaradayFlag = false;
    // Some running instance is acquiring or moving (flag 2 of PROCESS.DAT).
    bool ProcessBusyFlag = false;
};

inline MotionState Motion;

// --- What the motion windows show: the move window, the position window and
// the stage map read it when they are open; a refresh never opens one.
struct MotionFormsState {
    // FormMOVE
    std::string MoveCommandBeamOnOffCaption = "Insert Faraday";
    bool MoveCommandBeamOnOff = true;
    bool CommandUpdatePositions = true;
    bool CommandJogStage = true;
    bool CommandJogSpectrometers = true;
    bool CommandGo = true;
    bool CommandStage = true;
    bool SpinX = true;
    bool SpinY = true;
    bool SpinIncrement = true;
    bool TextIncrement = true;
    bool CommandPositions = true;
    // FormPOSITION
    bool PositionCommandGo = true;
    bool PositionCommandUpdate = true;
    // FormSTAGEMAP
    std::string StageMapCommandBeamOnOffCaption = "Insert Faraday";
    bool StageMapCommandBeamOnOff = true;
};

inline MotionFormsState MotionForms;

// The motion windows as core code reaches them; the windows install an
// implementation, without one every call does nothing.
class MotionWindowsInterface {
public:
    virtual ~MotionWindowsInterface() = default;
    // Shows MotionForms in whichever of the windows are open.
    virtual void Refresh() {}
    // Refreshes the whole move window from the instrument state, when open.
    virtual void LoadMove() {}
};

MotionWindowsInterface& MotionWindows();
// Installs `windows` (nullptr: none) and returns the previous one.
MotionWindowsInterface* SetMotionWindows(MotionWindowsInterface* windows);
// A window that hears every refresh beside the installed one, until removed.
void AddMotionWindows(MotionWindowsInterface* windows);
void RemoveMotionWindows(MotionWindowsInterface* windows);

// The windows with a beam button.
enum class BeamButtonWindow { Move, StageMap };

// --- Request building.
void MoveLoadCurrent();
void MoveLoadMotor(std::int16_t motor, float position);
// Refuses a crystal the spectrometer does not carry.
void MoveLoadCrystal(std::int16_t spectrometer, const std::string& crystal);
using StageArray = Array1<float, 4>;  // X, Y, Z, W
void MoveLoadStage(const StageArray& positions);
// Reads the configured stage axes.
void MoveLoadStageArray(StageArray& positions);
// Reads the configured stage axes as a point the program will move back to:
// an axis read past an end of its travel by its reading's error stands at
// that end (MiscMotorReadingOnTravel).
void MoveLoadStagePoint(StageArray& positions);
// Where `motor` last read (MotorPositions), as a point to send it back to
// (MiscMotorReadingOnTravel).
float MoveStagePointOf(std::int16_t motor);
bool MoveIsStageMotion();
// True when any configured axis differs; `old` takes the new values.
bool MoveIsStageDifferent(StageArray& old, const StageArray& now);

// --- Running a move.
// Checks every request first (a crystal change on a spectrometer that cannot
// flip, a target past a limit) so that a refused move moves nothing.
void MoveStartMove(bool modal);
void MoveDoMove();
void MoveDoMotorCrystal(std::int16_t motor, std::int16_t scaler);
void MoveStop();
// Waits, pumping events while the tick moves the motors, until the started
// move is done. A move not done within kMoveTimeOutMs is refused (titled
// `title` naming `what`); the stop flag, or a tick that ended the move short
// (having said why), throws a bare Abort. Either way the move is stopped.
void MoveWaitForMove(std::string_view title, const std::string& what);
// Moves one motor by `increment` at once; a target outside the motor's
// limits is refused. With `wait` polls until the motor is done.
void MoveMotorIncrement(bool wait, std::int16_t motor, float increment);
// The park positions: 1 every tunable spectrometer, 2 the stage axes but W.
enum class ParkMode : std::int16_t { Spectrometers = 1, Stage = 2 };
void MoveParkMotors(ParkMode mode);
void MoveReturntoPeak(const SampleRecord& sample);

// --- Beam and buttons.
void MoveUpdateFaraday(BeamButtonWindow window);
// The beam's idle state: blanked with DefaultBlankBeamFlag, else on; after
// stage motion outside automation the operator is asked first.
enum class FaradayDefaultMode : std::int16_t { AfterAcquisition = 0, AfterStageMotion = 1 };
void MoveSetFaradayDefault(FaradayDefaultMode mode);
void MoveSetEnables();

// Whether any acquisition, scan, centering or automation is running.
bool AnyAcquisitionActivity();

}  // namespace tarvelin
