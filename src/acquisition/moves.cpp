/*
 * Moves motors and changes crystals from a table of requests, one entry per motor, that a repeated
 * tick works through without blocking. A caller first resets the table to the present positions,
 * then loads targets, and MoveStartMove checks the requests and arms the step states. MoveDoMove
 * then advances the unfinished motors by one step per call and, on a pass that finds none left,
 * hands over to MoveStop, which restores the beam, files, windows and flags. Callers that need the
 * result wait through MoveWaitForMove, which turns a move that ended short into an Abort.
 * Requests, flags and button states are globals shared with the acquisition code, so the order of
 * these calls matters.
 */
#include "acquisition/moves.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "acquisition/acquire_window.h"
#include "acquisition/channel_lookups.h"
#include "acquisition/crystal_positions.h"
#include "base/activity_start.h"
#include "base/clock.h"
#include "base/current_crystals.h"
#include "base/errors.h"
#include "base/globals.h"
#include "base/hardware_lookups.h"
#include "base/instrument_state.h"
#include "base/main_form.h"
#include "base/operator.h"
#include "base/program_data.h"
#include "base/settings.h"
#include "base/text.h"
#include "base/waits.h"
#include "instrument/backlash.h"
#include "instrument/process_flags.h"
#include "instrument/realtime.h"

namespace tarvelin {

namespace {

// A do-nothing receiver, so that movesInstalled is never null and its users need no test. Constant
// initialization makes both objects usable from other static initializers.
constinit MotionWindowsInterface noWindows;
constinit MotionWindowsInterface* movesInstalled = &noWindows;

int MovesTunable() { return Settings.NumberOfTunableSpecs; }
int MovesFixed() { return Settings.NumberOfFixedSpecs; }
// Motor numbers start with the tunable spectrometers: with 4 of them and 3 stage motors, 1 to 4
// are spectrometers and 5 to 7 remain for the stage.
int MovesMotors() { return Settings.NumberOfTunableSpecs + Settings.NumberOfStageMotors; }
bool MovesIsSpectrometer(int motor) { return motor >= 1 && motor <= MovesTunable(); }

// The stage axis motors 1..NumberOfStageMotors (X, Y, Z, W).
std::int16_t MovesAxisMotor(int axis) {
    // An axis above 3 gives the W motor, so callers must keep within StageAxes().
    switch (axis) {
        case 1: return Settings.XMotor;
        case 2: return Settings.YMotor;
        case 3: return Settings.ZMotor;
        default: return Settings.WMotor;
    }
}

// Capped at 4 because MovesAxisMotor knows four axes; a fifth would address W a second time.
int StageAxes() { return std::min<int>(Settings.NumberOfStageMotors, 4); }

// Guards the indexing of the motor arrays: the number must be both configured and within the array
// size. Fail does not return, so code after a call can rely on the number.
void CheckMotor(std::string_view title, int motor) {
    if (motor < 1 || motor > MovesMotors() || motor > MAXMOTOR)
        Fail(title, "Invalid motor number " + StrNoBlank(motor), MsgBoxStyle::Exclamation);
}

std::string MovesLimits(int motor) { return "(must be " + MiscMotorTravelText(static_cast<std::int16_t>(motor)) + ")"; }

bool WithinLimits(int motor, float position) {
    return MiscMotorTravel(static_cast<std::int16_t>(motor)).Holds(position);
}

// Every change of step goes through here because it also restarts the step's clock; the time-out
// therefore measures one step and not the whole move.
void Enter(MoveRequestEntry& r, MoveStep step) {
    r.MoveState = step;
    r.StepStartMs = Clock().Milliseconds();
}

// Relies on the enumerators of MoveStep standing in the order the steps run; inserting or
// reordering one changes the path of a move.
void Next(MoveRequestEntry& r) { Enter(r, static_cast<MoveStep>(static_cast<int>(r.MoveState) + 1)); }

// A wait that has lasted too long fails, naming the motor and its step.
void CheckTimeOut(int motor, const MoveRequestEntry& r) {
    // A wait of exactly kMoveTimeOutMs is still allowed. The caller stays in its step when this
    // returns, and the next tick asks the hardware again.
    if (Clock().Milliseconds() - r.StepStartMs <= kMoveTimeOutMs) return;
    const bool crystal = r.MoveState == MoveStep::WaitFlipCrystal;
    Fail("MoveDoMotorCrystal",
         (crystal ? "The crystal change on " : "The move of ") + Tables.MotorLabels[motor] + " (motor " +
             StrNoBlank(motor) + ") is not done after " + StrNoBlank(static_cast<int>(kMoveTimeOutMs / 60000)) +
             " minutes (" + std::string(MoveStepName(r.MoveState)) + "); the move was stopped",
         MsgBoxStyle::Exclamation);
}

// Undoes the two flags set before a crystal flip. It also runs after a plain move, so no exemption
// outlives the motor's request.
void ClearLimitExemption(int motor) {
    Instrument.MotorMovingFlags[motor] = false;
    Instrument.MotorNoLimitFlags[motor] = false;
}

bool StageRequested() {
    for (int a = 1; a <= StageAxes(); ++a) {
        const int m = MovesAxisMotor(a);
        // The bounds test skips an axis whose motor number lies outside the array, such as 0.
        if (m >= 1 && m <= MAXMOTOR && Motion.Requests[m].MoveRequested) return true;
    }
    return false;
}

// Shared by the check before the start and by the step itself, so both refuse with the same text.
[[noreturn]] void FlipNotAvailable(std::string_view title, int spectrometer) {
    Fail(title,
         "Crystal flipping is not available on spectrometer " + StrNoBlank(spectrometer) + ". " +
             "Please flip the crystal manually, update the current crystal positions and try again.",
         MsgBoxStyle::Exclamation);
}

// Compares the request with the crystal now recorded as current, so the answer can turn false in
// the middle of a move, once the change has been recorded.
bool CrystalChanges(int spectrometer) {
    return !MiscStringsAreSame(Motion.Requests[spectrometer].MoveTargetCrystal,
                               Spectrometers.CurrentCrystals[spectrometer]);
}

// Records the tuning of each spectrometer to the channel `pick` gives it.
template <class Pick>
void RecordTuning(const SampleRecord& sample, Pick&& pick) {
    // A channel of 0 or less means that the spectrometer has nothing to record, and its held
    // positions stay as they are. The positions are gathered in this loop and written together
    // afterwards.
    for (int s = 1; s <= MovesTunable(); ++s) {
        const std::int16_t chan = pick(static_cast<std::int16_t>(s));
        if (chan <= 0) continue;
        RecalbHoldElementPositions(static_cast<std::int16_t>(s), sample, chan);
    }
    // One write for every spectrometer; under an automation, with the next
    // point's own, so that a point writes the file once.
    if (!Flags.AutomateInProgress) RecalbWriteHeldElementPositions();
}

}  // namespace

// Used in the status line and in the time-out message; Done has no name and gives an empty text.
std::string_view MoveStepName(MoveStep step) {
    switch (step) {
        case MoveStep::MoveCrystalFlip: return "Move Crystal Flip";
        case MoveStep::WaitMoveCrystalFlip: return "Wait Move Crystal Flip";
        case MoveStep::FlipCrystal: return "Flip Crystal";
        case MoveStep::WaitFlipCrystal: return "Wait Flip Crystal";
        case MoveStep::MoveMotor: return "Move Motor";
        case MoveStep::WaitMoveMotor: return "Wait Move Motor";
        default: return "";
    }
}

namespace {

// The installed window and every added one (the stage map beside the move
// window) hear each refresh.
std::vector<MotionWindowsInterface*>& AddedWindows() {
    // Built at first use, so a window may register itself during static initialization.
    static std::vector<MotionWindowsInterface*> added;
    return added;
}

// Passes each call to the installed receiver first and then to the added ones in the order they
// were added.
class AllMotionWindows final : public MotionWindowsInterface {
public:
    void Refresh() override {
        movesInstalled->Refresh();
        // Loops over a copy, since a window may add or remove receivers while it handles the call,
        // which would invalidate iterators into the list itself.
        for (MotionWindowsInterface* w : std::vector(AddedWindows())) w->Refresh();
    }
    void LoadMove() override {
        movesInstalled->LoadMove();
        for (MotionWindowsInterface* w : std::vector(AddedWindows())) w->LoadMove();
    }
};

}  // namespace

MotionWindowsInterface& MotionWindows() {
    static AllMotionWindows all;
    return all;
}

// Null and repeated registrations are ignored, so an added window hears a refresh once from this
// list. The pointer is not owned: the window must remove itself before it is destroyed.
void AddMotionWindows(MotionWindowsInterface* windows) {
    if (windows && std::find(AddedWindows().begin(), AddedWindows().end(), windows) == AddedWindows().end())
        AddedWindows().push_back(windows);
}

void RemoveMotionWindows(MotionWindowsInterface* windows) { std::erase(AddedWindows(), windows); }

// Returns the receiver that was installed, or null when there was none, so a caller can restore it
// by passing the result back. Null uninstalls.
MotionWindowsInterface* SetMotionWindows(MotionWindowsInterface* windows) {
    MotionWindowsInterface* old = movesInstalled == &noWindows ? nullptr : movesInstalled;
    movesInstalled = windows ? windows : &noWindows;
    return old;
}

// A motor move on its own does not count here. MoveStop asks this to learn whether another
// activity still needs the instrument after the move.
bool AnyAcquisitionActivity() {
    const ProgramFlags& f = Flags;
    return f.SampleInProgress || f.PeakInProgress || f.WavescanInProgress || f.QuickscanInProgress ||
           f.VolatileInProgress || f.NominalBeamInProgress || f.AutomateInProgress;
}

// ------------------------------------------------------------ request building

void MoveLoadCurrent() {
    // Turns every entry into "stay as you are": not requested, with the present position and
    // crystal as targets. It must come before the other load calls, because it wipes what they
    // set; afterwards they need to name just what changes.
    for (int m = 1; m <= MovesMotors() && m <= MAXMOTOR; ++m) {
        RealTimeGetMotorPosition(static_cast<std::int16_t>(m));
        MoveRequestEntry& r = Motion.Requests[m];
        r.MoveRequested = false;
        r.MoveTargetPosition = Instrument.MotorPositions[m];
        r.MoveTargetCrystal = MovesIsSpectrometer(m) ? Spectrometers.CurrentCrystals[m] : std::string();
    }
}

// Limits are not tested here but in MoveStartMove, so a bad target can sit in the table until
// then. The entry's target crystal is left alone.
void MoveLoadMotor(std::int16_t motor, float position) {
    CheckMotor("MoveLoadMotor", motor);
    Motion.Requests[motor].MoveRequested = true;
    Motion.Requests[motor].MoveTargetPosition = position;
}

void MoveLoadCrystal(std::int16_t spectrometer, const std::string& crystal) {
    constexpr std::string_view title = "MoveLoadCrystal";
    // Crystals are looked up by scaler, and the fixed spectrometers come first there: with 2 fixed
    // ones, tunable spectrometer 3 is scaler 5. The sum is therefore checked against MAXSPEC as
    // well.
    if (!MovesIsSpectrometer(spectrometer) || MovesFixed() + spectrometer > MAXSPEC)
        Fail(title, "Invalid spectrometer number " + StrNoBlank(static_cast<int>(spectrometer)),
             MsgBoxStyle::Exclamation);
    if (MiscGetCrystalIndex(static_cast<std::int16_t>(MovesFixed() + spectrometer), crystal) == 0)
        Fail(title, "Crystal " + Trim(crystal) + " is not available on spectrometer " + StrNoBlank(spectrometer),
             MsgBoxStyle::Exclamation);
    // The target position is not touched. Loaded alone after MoveLoadCurrent, a crystal request
    // flips the crystal and then brings the spectrometer back to where it started, even if the
    // flip needed another position.
    Motion.Requests[spectrometer].MoveRequested = true;
    Motion.Requests[spectrometer].MoveTargetCrystal = crystal;
}

void MoveLoadStage(const StageArray& positions) {
    // Cleared with every stage load, so a caller that wants the beam left alone during the move
    // must set the flag after this call.
    Motion.MoveKeepFaradayFlag = false;
    for (int a = 1; a <= StageAxes(); ++a) MoveLoadMotor(MovesAxisMotor(a), positions[a]);
}

// Asks the instrument for each axis before copying, so the values are fresh readings; elements
// beyond the configured axes are left unchanged.
void MoveLoadStageArray(StageArray& positions) {
    for (int a = 1; a <= StageAxes(); ++a) {
        RealTimeGetMotorPosition(MovesAxisMotor(a));
        positions[a] = Instrument.MotorPositions[MovesAxisMotor(a)];
    }
}

void MoveLoadStagePoint(StageArray& positions) {
    // Called for its fresh readings; the values it stores are replaced in the next loop by those
    // fitted to the travel.
    MoveLoadStageArray(positions);
    for (int a = 1; a <= StageAxes(); ++a) positions[a] = MoveStagePointOf(MovesAxisMotor(a));
}

// Works from the last stored reading and does not query the motor; a number outside the array
// gives 0.
float MoveStagePointOf(std::int16_t motor) {
    if (motor < 1 || motor > MAXMOTOR) return 0;
    return MiscMotorReadingOnTravel(motor, Instrument.MotorPositions[motor]);
}

bool MoveIsStageMotion() { return StageRequested(); }

// Compares exactly and then replaces `old`, so a caller that polls gets true once per change. Only
// the configured axes are compared, though the whole array is copied.
bool MoveIsStageDifferent(StageArray& old, const StageArray& now) {
    bool different = false;
    for (int a = 1; a <= StageAxes(); ++a) different = different || old[a] != now[a];
    old = now;
    return different;
}

// ---------------------------------------------------------------- the move

void MoveStartMove(bool modal) {
    constexpr std::string_view title = "MoveStartMove";
    // Everything a step would refuse is refused now, before anything moves.
    for (int m = 1; m <= MovesMotors() && m <= MAXMOTOR; ++m) {
        // This pass changes nothing, so a refusal for the last motor leaves the state of the move
        // and the beam untouched. Motors that are not requested are not tested against their
        // limits.
        const MoveRequestEntry& r = Motion.Requests[m];
        if (!r.MoveRequested) continue;
        if (MovesIsSpectrometer(m) && CrystalChanges(m) && Tables.ScalerCrystalFlipFlags[MovesFixed() + m] == 0)
            FlipNotAvailable(title, m);
        if (!WithinLimits(m, r.MoveTargetPosition))
            Fail(title,
                 "Target position " + StrNoBlank(r.MoveTargetPosition) + " of " + Tables.MotorLabels[m] + " (motor " +
                     StrNoBlank(m) + ") is outside its limits " + MovesLimits(m),
                 MsgBoxStyle::Exclamation);
    }

    // Set before the beam calls below, because MoveUpdateFaraday leaves the captions alone during
    // a modal move.
    Motion.MoveModalFlag = modal;
    Motion.MoveEndedShort = false;
    // Unrequested motors are armed too; MoveDoMotorCrystal sends them to Done on their first step.
    // All array slots are reset, so no state is left over from an earlier move.
    for (int m = 1; m <= MAXMOTOR; ++m) {
        Enter(Motion.Requests[m], MoveStep::MoveCrystalFlip);
        Motion.Requests[m].FlipMoveIssued = false;
    }
    if (StageRequested() && !Motion.MoveKeepFaradayFlag) {
        // Blanks the beam before the stage travels; MoveStop puts it back to the default
        // afterwards.
        RealTimeFaraday(1);
        MoveUpdateFaraday(BeamButtonWindow::Move);
        MoveUpdateFaraday(BeamButtonWindow::StageMap);
    }
    if (!modal && !Flags.AutomateInProgress) Operator().StatusAutoShow("");
    // Set before the windows are updated, so that they already see the move as running.
    Flags.MoveInProgress = true;
    if (!modal) MoveSetEnables();
    // The run's commands, the acquisitions and the automation wait for the
    // move too.
    TarvFormUpdateForm();
    AcquireUpdateForm();
    AutomateUpdateForm();
    RealtimeProcessFlagsSet(2, 1);
}

void MoveDoMove() {
    bool active = false;
    std::string progress;
    for (int m = 1; m <= MovesMotors() && m <= MAXMOTOR; ++m) {
        MoveRequestEntry& r = Motion.Requests[m];
        if (r.MoveState >= MoveStep::Done) continue;
        // Noted before the step is taken, so the tick that finishes the last motor does not end
        // the move yet; the next tick finds nothing active and calls MoveStop.
        active = true;
        MoveDoMotorCrystal(static_cast<std::int16_t>(m),
                           static_cast<std::int16_t>(MovesIsSpectrometer(m) ? MovesFixed() + m : 0));
        // Names the step the motor has just entered, giving a line such as "1 Wait Move Motor, 3
        // Flip Crystal, ".
        if (r.MoveState < MoveStep::Done)
            progress += StrNoBlank(m) + " " + std::string(MoveStepName(r.MoveState)) + ", ";
    }
    if (!active) {
        MoveStop();
        if (Flags.PeakInProgress && !Motion.MoveModalFlag && !Flags.AutomateInProgress) Operator().StatusAutoShow("");
        Operator().Beep();
        return;
    }
    if (!Motion.MoveModalFlag) {
        Operator().StatusAutoShow(progress);
        MiscDoEvents(1);
    }
}

void MoveDoMotorCrystal(std::int16_t motor, std::int16_t scaler) {
    constexpr std::string_view title = "MoveDoMotorCrystal";
    // Performs at most one step per call and returns instead of waiting, so several motors travel
    // at the same time. The backlash correction at the end is the exception, as it waits.
    MoveRequestEntry& r = Motion.Requests[motor];
    const bool spectrometer = MovesIsSpectrometer(motor);
    const int flipType = spectrometer ? Tables.ScalerCrystalFlipFlags[scaler] : 0;
    // The whole-stage command goes out from X whenever any axis moves.
    const bool allStage = Settings.MoveAllStageMotorsHardwarePresent;
    // If only Y is requested, X still counts as requested here and sends the command for the whole
    // stage, with its own target being whatever its entry holds, normally its present position.
    const bool requested = r.MoveRequested || (allStage && motor == Settings.XMotor && StageRequested());
    if (spectrometer && CrystalChanges(motor)) {
        if (flipType == 0) FlipNotAvailable(title, motor);
    } else {
        // The flip steps are skipped only from the first step. A motor further along keeps its
        // step, so one that is waiting for its flip carries on after the new crystal has been
        // recorded as current.
        if (r.MoveState == MoveStep::MoveCrystalFlip) Enter(r, MoveStep::MoveMotor);
        if (!requested) {
            Enter(r, MoveStep::Done);
            return;
        }
    }

    float& position = Instrument.MotorPositions[motor];
    switch (r.MoveState) {
        case MoveStep::MoveCrystalFlip: {
            // Flip type 2 must be exactly at the flip position, 3 at or above it, 4 at or below
            // it; other types flip where they stand. With type 3 and a flip position of 200, a
            // motor at 150 goes to 200 first, while one at 230 stays.
            const float flip = Tables.ScalerFlipPositions[scaler];
            float target = position;
            if (flipType == 2 || (flipType == 3 && position < flip) || (flipType == 4 && position > flip))
                target = flip;
            Instrument.MotorMovingFlags[motor] = true;
            if (Settings.NoMotorPositionLimitsChecking) Instrument.MotorNoLimitFlags[motor] = true;
            // Kept in the entry because `position` refers to the live reading, which changes as
            // the motor travels; comparing again on a later tick could miss that a move was
            // issued.
            r.FlipMoveIssued = target != position;
            if (r.FlipMoveIssued) RealTimeMoveMotor(motor, target);
            Next(r);
            break;
        }
        case MoveStep::WaitMoveCrystalFlip: {
            // With no move issued there is nothing to wait for, and the motor status is not asked.
            if (r.FlipMoveIssued) {
                bool done = true;
                RealTimeGetMotorStatus(motor, done);
                if (!done) return CheckTimeOut(motor, r);
            }
            Next(r);
            break;
        }
        case MoveStep::FlipCrystal:
            // Starts the change; the next step waits for its end.
            RealTimeChangeCrystal(motor, r.MoveTargetCrystal);
            Next(r);
            break;
        case MoveStep::WaitFlipCrystal: {
            bool done = true;
            RealTimeGetCrystalStatus(motor, done);
            if (!done) return CheckTimeOut(motor, r);
            // The flip is over: the move to the target is limit-tested again.
            ClearLimitExemption(motor);
            Next(r);
            break;
        }
        case MoveStep::MoveMotor: {
            if (allStage && motor == Settings.XMotor) {
                const auto target = [&](int axis) {
                    const int m = MovesAxisMotor(axis);
                    // Axes the stage does not have are sent as 0, so a three-axis stage sends W as
                    // 0.
                    return axis <= StageAxes() ? Motion.Requests[m].MoveTargetPosition : 0.0f;
                };
                float w = target(4);
                RealTimeMoveStageMotors(0, target(1), target(2), target(3), w);
            } else if (!(allStage && !spectrometer)) {
                // Reached by spectrometers, and by stage axes where there is no whole-stage
                // command. With that command, Y, Z and W send nothing here and go straight on to
                // wait for their own status.
                RealTimeMoveMotor(motor, r.MoveTargetPosition);
            }
            Next(r);
            break;
        }
        case MoveStep::WaitMoveMotor: {
            bool done = true;
            RealTimeGetMotorStatus(motor, done);
            if (!done) return CheckTimeOut(motor, r);
            ClearLimitExemption(motor);
            // Done before the backlash wait, which pumps events: a tick that
            // arrives meanwhile finds nothing to repeat.
            Enter(r, MoveStep::Done);
            if (spectrometer && Settings.SpecBacklashFlag) RealTimeBacklash(motor, r.MoveTargetPosition);
            // Skipped for the stage during an automation and for the W axis in all cases.
            if (!spectrometer && Settings.StageBacklashFlag && !Flags.AutomateInProgress && motor != Settings.WMotor)
                RealTimeBacklash(motor, r.MoveTargetPosition);
            break;
        }
        default: break;
    }
}

void MoveStop() {
    // Every step is tried, so the move always ends; the first failure is
    // passed on once all have run.
    bool failed = false;
    // Swallows Abort alone and remembers it; any other exception still leaves MoveStop at once.
    const auto attempt = [&](auto&& step) {
        try {
            step();
        } catch (const Abort&) {
            failed = true;
        }
    };
    // Asked first, while the requests still describe this move, because the steps below reload
    // windows and may change them.
    const bool stageMoved = StageRequested();
    // After a normal end all motors are Done and the flag stays false. It is set before
    // MoveInProgress falls, so MoveWaitForMove finds it ready when its wait ends.
    for (int m = 1; m <= MovesMotors() && m <= MAXMOTOR; ++m)
        if (Motion.Requests[m].MoveState < MoveStep::Done) Motion.MoveEndedShort = true;
    // Cleared before the closing steps, so the Stop that ended the move is not carried into them.
    Flags.AbortFlag = false;
    attempt([] { RecalbGetSetCrystalMotorPositions(CrystalMotorFileMode::Write); });
    if (!Flags.AutomateInProgress && !Motion.MoveModalFlag) Operator().StatusAutoHide();
    Flags.MoveInProgress = false;
    Flags.BusyFlag = false;
    RunOptions.AutomatePaused = false;
    attempt([] { RealTimeStopAllMotors(); });
    attempt([] { RealTimeGetAllPositions(); });
    // Written a second time, now with the positions read after the motors were stopped.
    attempt([] { RecalbGetSetCrystalMotorPositions(CrystalMotorFileMode::Write); });
    // The beam was blanked at the start under the same two conditions, so it is returned to its
    // default just when this move blanked it.
    if (stageMoved && !Motion.MoveKeepFaradayFlag) attempt([] { MoveSetFaradayDefault(FaradayDefaultMode::AfterStageMotion); });
    Motion.MoveKeepFaradayFlag = false;
    attempt([] { RecalbUpdateCrystalPositionsOnly(); });
    if (!Motion.MoveModalFlag) {
        MotionWindows().LoadMove();
        MoveSetEnables();
    }
    attempt([] { TarvFormUpdateForm(); });
    AcquireUpdateForm();
    AutomateUpdateForm();
    // Another activity of this instance (a peak centering that moved first)
    // still keeps the instrument busy.
    if (!AnyAcquisitionActivity()) {
        Motion.ProcessBusyFlag = false;
        attempt([] { RealtimeProcessFlagsSet(2, 0); });
    }
    // Cleared near the very end, since the beam buttons and the window updates above still depend
    // on it.
    Motion.MoveModalFlag = false;
    if (failed) throw Abort{};
}

// Drives the motor directly, without the request table or the tick. The position is read first, so
// the step counts from where the motor is now: at 100, an increment of -0.5 gives the target 99.5.
void MoveMotorIncrement(bool wait, std::int16_t motor, float increment) {
    constexpr std::string_view title = "MoveMotorIncrement";
    CheckMotor(title, motor);
    RealTimeGetMotorPosition(motor);
    float target = Instrument.MotorPositions[motor] + increment;
    if (!WithinLimits(motor, target))
        Fail(title,
             "Cannot move " + Tables.MotorLabels[motor] + " (motor " + StrNoBlank(static_cast<int>(motor)) + ") to " +
                 StrNoBlank(target) + ": outside its limits " + MovesLimits(motor),
             MsgBoxStyle::Exclamation);
    RealTimeMoveMotor(motor, target);
    // Without `wait` the motor is still travelling on return, and nothing here watches for its
    // arrival.
    if (!wait) return;
    WaitUntil(title, "The move of " + Tables.MotorLabels[motor], kMoveTimeOutMs, [&] {
        bool done = true;
        RealTimeGetMotorStatus(motor, done);
        return done;
    });
}

void MoveParkMotors(ParkMode mode) {
    constexpr std::string_view title = "MoveParkMotors";
    // Clears requests left in the table, so that nothing but the chosen group moves.
    MoveLoadCurrent();
    if (mode == ParkMode::Spectrometers) {
        for (int s = 1; s <= MovesTunable(); ++s) MoveLoadMotor(static_cast<std::int16_t>(s), Tables.MotorParkPositions[s]);
    } else {
        // Limited to X, Y and Z: W is not parked.
        for (int a = 1; a <= std::min(StageAxes(), 3); ++a)
            MoveLoadMotor(MovesAxisMotor(a), Tables.MotorParkPositions[MovesAxisMotor(a)]);
    }
    MoveStartMove(false);
    MoveWaitForMove(title, "Parking the motors");
}

void MoveWaitForMove(std::string_view title, const std::string& what) {
    // The tick moves the motors; a tick held back (a command holding
    // BusyFlag) must not hang this wait, so it ends on Cancel or time-out.
    try {
        WaitUntil(title, what, kMoveTimeOutMs, [] { return !Flags.MoveInProgress; });
        // The tick that saw Stop, or that failed (and said why), ended the
        // move short of its targets: the waiter does not go on as if done.
        if (Motion.MoveEndedShort) throw Abort{};
    } catch (const Abort&) {
        // When the tick has already ended the move, MoveStop has run and is not repeated; after
        // Cancel or a time-out the motors are still under way and must be stopped here.
        if (Flags.MoveInProgress) {
            try {
                MoveStop();
            } catch (const Abort&) {
            }
        }
        // Passes on the Abort that ended the wait; one raised by MoveStop itself has been dropped
        // by then.
        throw;
    }
}

void MoveReturntoPeak(const SampleRecord& sample) {
    if (!RunOptions.ReturnToOnPeakFlag) {
        // Nothing moves in this case, so the tuning is recorded for the last element, where each
        // spectrometer was left.
        RecordTuning(sample, [&](std::int16_t s) {
            const std::int16_t last = RealTimeGetLastElement(s, sample);
            return last > 0 ? RealTimeGetChannelNumber(s, last, sample) : std::int16_t{0};
        });
        return;
    }
    if (Flags.AutomateInProgress) Operator().StatusAutoShow("Moving to on-peak positions...");
    MoveLoadCurrent();
    for (int s = 1; s <= MovesTunable(); ++s) {
        const auto spectrometer = static_cast<std::int16_t>(s);
        // Tries the first three elements in turn: if the first is disabled and the second is not,
        // the second is used. Should the third be disabled too, its channel is still the one moved
        // to. A spectrometer without a channel stays where it is.
        std::int16_t chan = RealTimeGetChannelNumber(spectrometer, 1, sample);
        if (chan > 0 && AcquisitionDisabled(sample, chan)) chan = RealTimeGetChannelNumber(spectrometer, 2, sample);
        if (chan > 0 && AcquisitionDisabled(sample, chan)) chan = RealTimeGetChannelNumber(spectrometer, 3, sample);
        if (chan <= 0) continue;
        MoveLoadMotor(spectrometer, sample.OnPeak[chan]);
        MoveLoadCrystal(spectrometer, sample.Crystal[chan]);
    }
    // Only starts the move: the motors have yet to arrive when this returns, so the caller must
    // wait for them.
    MoveStartMove(true);
    RecordTuning(sample, [&](std::int16_t s) { return RealTimeGetChannelNumber(s, 1, sample); });
}

// ------------------------------------------------------------ beam and buttons

void MoveUpdateFaraday(BeamButtonWindow window) {
    std::string& caption = window == BeamButtonWindow::Move ? MotionForms.MoveCommandBeamOnOffCaption
                                                            : MotionForms.StageMapCommandBeamOnOffCaption;
    bool& enabled = window == BeamButtonWindow::Move ? MotionForms.MoveCommandBeamOnOff
                                                     : MotionForms.StageMapCommandBeamOnOff;
    // A Faraday cup on the stage cannot be switched by button, so the button goes off whatever the
    // state of the move.
    if (Settings.FaradayStagePresent) {
        enabled = false;
        MotionWindows().Refresh();
        return;
    }
    if (Motion.MoveModalFlag) return;
    const bool cup = Settings.FaradayCupPresent;
    // The caption names what a click will do, not the present state: with the beam on and a cup
    // present it reads "Insert Faraday".
    if (Instrument.BeamOn)
        caption = cup ? "Insert Faraday" : "Blank Beam";
    else
        caption = cup ? "Remove Faraday" : "UnBlank Beam";
    MotionWindows().Refresh();
    MiscDoEvents(1);
}

void MoveSetFaradayDefault(FaradayDefaultMode mode) {
    if (Settings.DefaultBlankBeamFlag) {
        RealTimeFaraday(1);
    } else {
        // Outside an automation the operator decides when the beam returns after a stage move;
        // during one there is no question, so the run does not stall.
        if (mode == FaradayDefaultMode::AfterStageMotion && !Flags.AutomateInProgress)
            Operator().MsgBox("Click OK or hit <enter> when ready to unblank beam", MsgBoxStyle::Information,
                              "MoveSetFaradayDefault");
        RealTimeFaraday(2);
    }
    MoveUpdateFaraday(BeamButtonWindow::Move);
    MoveUpdateFaraday(BeamButtonWindow::StageMap);
}

void MoveSetEnables() {
    MotionFormsState& f = MotionForms;
    // ProcessBusyFlag counts as busy too, so the buttons stay off until it is cleared, even with
    // no activity here.
    const bool busy = AnyActivityOrStart() || Motion.ProcessBusyFlag;
    const bool on = !busy;
    f.MoveCommandBeamOnOff = on && !Settings.FaradayStagePresent;
    f.StageMapCommandBeamOnOff = on && !Settings.FaradayStagePresent;
    f.CommandUpdatePositions = on;
    f.CommandJogStage = on;
    f.CommandJogSpectrometers = on;
    f.CommandGo = on;
    f.CommandStage = on;
    f.SpinX = on;
    f.SpinY = on;
    f.PositionCommandGo = on;
    f.PositionCommandUpdate = on;
    // These three stay usable while the instrument is busy, since they do not depend on `on`.
    f.SpinIncrement = true;
    f.TextIncrement = true;
    f.CommandPositions = true;
    // The exceptions come last because they override the values set above; moving them up would
    // let those assignments switch the controls on again.
    if (Settings.StageBitMapCount <= 0) f.CommandStage = false;
    if (Settings.NumberOfStageMotors <= 0) {
        f.SpinX = f.SpinY = f.SpinIncrement = f.TextIncrement = f.CommandJogStage = f.CommandPositions = false;
    }
    MotionWindows().Refresh();
}

}  // namespace tarvelin
