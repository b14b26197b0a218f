/*
 * Opens, checks and closes the link to the configured instrument driver, puts the instrument into
 * its default state and reads where its motors and crystals stand. Start-up asks the operator,
 * checks the settings, obtains a password if interface type 7 has none, and only then opens the
 * driver; Flags.RealTimeMode is cleared again when the opening fails. The default-state and
 * detector-exchange routines are sequences of single dispatcher calls, and the positions they read
 * are kept in the shared Instrument record.
 */
#include "instrument/realtime.h"

#include <optional>
#include <string>

#include "base/clock.h"
#include "base/current_crystals.h"
#include "base/errors.h"
#include "base/files.h"
#include "base/globals.h"
#include "base/hardware_lookups.h"
#include "base/instrument_state.h"
#include "base/log.h"
#include "base/message_boxes.h"
#include "base/operator.h"
#include "base/run_lists.h"
#include "base/settings.h"
#include "base/text.h"
#include "base/waits.h"
#include "instrument/interface_types.h"
#include "instrument/password.h"
#include "instrument/realtime_beam.h"
#include "instrument/realtime_contract.h"

namespace tarvelin {

// Reads settings only and sends nothing to a driver, so it can run before one is opened. The two
// checks are independent: the spectrometer limit concerns type 7, the whole-stage check whichever
// type is configured.
void RealTimeCheckInterfaceSettings() {
    // The remote-login interface has one connection per tunable spectrometer
    // beside the column's, and no more.
    if (Settings.InterfaceType == 7 && Settings.NumberOfTunableSpecs > kRloginMaxSpectrometers)
        FailAndEnd("RealTimeInitInterface",
                   "NumberOfTunableSpecs of" + Str(Settings.NumberOfTunableSpecs) + " is more than the " +
                       StrNoBlank(kRloginMaxSpectrometers) + " tunable spectrometers that InterfaceType 7 (" +
                       RealTimeInterfaceName(7) + ") can serve (check the key in " + Files.ProgramIniFile + ")");
    // Moving the stage in one command needs a driver that can: without one
    // the moves would do nothing while the program believed them made.
    if (!Settings.MoveAllStageMotorsHardwarePresent) return;
    // Types 0 and 7 pass, and type 8 passes only with EdaxStagePresent. Type 8 without it is
    // refused with the extra words naming that key; type 2 is refused without them.
    const std::int16_t type = Settings.InterfaceType;
    if (type == 0 || type == 7 || (type == 8 && Settings.EdaxStagePresent)) return;
    FailAndEnd("RealTimeInitInterface",
               "MoveAllStageMotorsHardwarePresent cannot be used with InterfaceType" + Str(type) +
                   (type == 8 ? " without EdaxStagePresent" : "") +
                   ", which has no driver that moves the whole stage (check both keys in " + Files.ProgramIniFile + ")");
}

void RealTimeInitInterface() {
    constexpr std::string_view title = "RealTimeInitInterface";
    RunTimeGuard(title, [&] {
        if (!Flags.RealTimeMode) {
            // No is the default button, so a stray Enter leaves the instrument alone, and an
            // answer other than Yes counts as No.
            const MsgBoxAnswer answer =
                Operator().MsgBox("Do you want to interface to the microprobe hardware?",
                                  MsgBoxStyle::YesNo + MsgBoxStyle::Question + MsgBoxStyle::DefaultButton2, title);
            if (answer != MsgBoxAnswer::Yes) {
                Flags.RealTimeMode = false;
                return;
            }
        }
        Flags.RealTimeMode = true;
        // Runs before the password prompt and the opening of the driver, so settings that cannot
        // work end the program before the instrument is contacted.
        RealTimeCheckInterfaceSettings();
        const std::int16_t type = Settings.InterfaceType;
        // A password of spaces counts as none. It is tested again after the load, so a blank entry
        // ends the start here and not at the login.
        if (type == 7 && Trim(Settings.RloginPasswordText).empty()) {
            OrEndProgram([] { PasswordLoad(Settings.RloginPasswordText); });
            if (Trim(Settings.RloginPasswordText).empty())
                FailAndEnd(title, "Rlogin IP Password (Rlogin interface) is blank as entered or as specified in " +
                                      Files.ProgramIniFile);
        }
        InitRealTime();
        // Until the driver is open nothing is interfaced: the instrument work
        // that RealTimeMode allows would go to a driver that is not open.
        try {
            RealTimeInitStatus(1);
        } catch (const Abort&) {
            Flags.RealTimeMode = false;
            throw;
        }
        try {
            ConfiguredDriver().InitInterface();
            // On type 8 the stage has a driver of its own, opened after the main one;
            // RealTimeCloseInterface closes the two in the same order.
            if (type == 8 && Settings.EdaxStagePresent) EdaxStageDriver().InitInterface();
        } catch (const Abort&) {
            Flags.RealTimeMode = false;
            // Types 0 to 6 turn the failure into the end of the program here; for 7 and 8 the
            // Abort goes on unchanged.
            if (type <= 6) throw EndProgram{};
            throw;
        }
        RealTimeInitStatus(2);
    });
}

void RealTimeCloseInterface() {
    constexpr std::string_view title = "RealTimeCloseInterface";
    // A fault while closing is reported without blanking the beam, because blanking would need the
    // very driver that is being closed.
    RealTimeGuardUnblanked(title, [] {
        BusyCall busy(RealTimeOp::CloseInterface, Settings.InterfaceType);
        ConfiguredDriver().CloseInterface();
        if (Settings.InterfaceType == 8 && Settings.EdaxStagePresent) EdaxStageDriver().CloseInterface();
    });
}

// Modes 1 and 3 leave the window up until a later call with mode 2 hides it; a value outside 1 to
// 3 does nothing. Mode 1 runs before the driver is open, so a fault here must not try to blank the
// beam.
void RealTimeInitStatus(std::int16_t mode) {
    RealTimeGuardUnblanked("RealTimeInitStatus", [&] {
        switch (mode) {
            case 1:
                Operator().StatusAutoShow("");
                Operator().StatusAutoShow("Please wait while " + RealTimeInterfaceName(Settings.InterfaceType) +
                                          " interface is initialized...");
                try {
                    MiscDelay(1.0, Clock().Now());
                } catch (const Abort&) {
                    // After a stopped wait the start-up does not reach its mode 2 call, so the
                    // window is hidden here before the Abort goes on.
                    Operator().StatusAutoHide();
                    throw;
                }
                break;
            case 2: Operator().StatusAutoHide(); break;
            case 3:
                Operator().StatusAutoShow("");
                Operator().StatusAutoShow("Setting default instrument state...");
                break;
            default: break;
        }
    });
}

namespace {

// The name at a default index of a scaler's detector table; empty where the
// scaler has none.
std::string DetectorName(const Array1<Array1<std::string, MAXDETECTOR>, MAXSPEC>& names, std::int16_t scaler,
                         int index) {
    // Index 0 or one above MAXDETECTOR gives an empty name instead of a read outside the table.
    // The scaler is not checked; the caller keeps it within 1 to the number of scalers.
    if (index < 1 || index > MAXDETECTOR) return {};
    return names[scaler][index];
}

}  // namespace

// The Faraday command comes last, after the motors have been read and the scalers and filament
// set. An exception from one step skips those after it.
void RealTimeSetDefaultState() {
    RunTimeGuard("RealTimeSetDefaultState", [] {
        RealTimeInitStatus(3);
        RealTimeTrace("Reading current motor positions...");
        RealTimeGetAllPositions();
        RealTimeTrace("Setting PHA defaults...");
        // With 2 fixed and 4 tunable spectrometers the loops below cover scalers 1 to 6.
        const std::int16_t scalers = static_cast<std::int16_t>(FixedSpecs() + TunableSpecs());
        // The tables hold no integral/differential default: every counter
        // starts integral.
        for (std::int16_t s = 1; s <= scalers; ++s)
            RealTimeSetPHAParameters(s, Tables.ScalerBaselines[s], Tables.ScalerWindows[s], Tables.ScalerGains[s],
                                     Tables.ScalerBiases[s], 0, Tables.ScalerDeadTimes[s]);
        RealTimeTrace("Setting Detector defaults...");
        for (std::int16_t s = 1; s <= scalers; ++s)
            RealTimeSetDetector(s, DetectorName(Tables.SlitSizeStrings, s, Tables.DefaultSlitSizeIndexes[s]),
                                DetectorName(Tables.SlitPositionStrings, s, Tables.DefaultSlitPositionIndexes[s]),
                                DetectorName(Tables.DetectorModeStrings, s, Tables.DefaultDetectorModeIndexes[s]));
        if (Settings.FilamentStandbyPresent) {
            RealTimeTrace("Turning off filament standby...");
            RealTimeFilamentStandby(2);
        }
        // Both branches send a command, so the beam state is known afterwards: BeamOn is false
        // after mode 1 and true after mode 2.
        if (Settings.DefaultBlankBeamFlag) {
            RealTimeTrace("Setting default faraday cup or beam blank state...");
            RealTimeFaraday(1);
        } else {
            RealTimeFaraday(2);
        }
        RealTimeInitStatus(2);
    });
}

void RealTimeGetAllPositions() {
    RealTimeGuard("RealTimeGetAllPositions", [] {
        const int t = TunableSpecs();
        const bool together = Settings.MoveAllStageMotorsHardwarePresent;
        const bool vendor = Settings.InterfaceType >= 2;
        bool outside = false;
        // A motor outside its bounds counts only when its reading differs from LastMotorPositions,
        // which is then updated. One still at the same outside reading on the next pass stays
        // quiet; one that has moved further out beeps again.
        const auto note = [&outside](std::int16_t m) {
            const float p = Instrument.MotorPositions[m];
            if (!MiscMotorInBounds(m, p, MotorBound::Read) && p != Instrument.LastMotorPositions[m]) outside = true;
            Instrument.LastMotorPositions[m] = p;
        };
        for (std::int16_t m = 1; m <= t + StageMotors(); ++m) {
            const bool stage = m > t;
            // When the stage is read as a whole, the X axis stands for all its axes and the others
            // are skipped, so the stage is asked once.
            if (stage && together && m != Settings.XMotor) continue;
            std::optional<Hourglass> busy;
            if (vendor) busy.emplace();
            if (stage && together) {
                RealTimeGetStageMotorPositions();
                // One call has read all the axes, so each is noted here: with 4 spectrometers and
                // 3 stage axes, motors 5 to 7.
                for (int a = t + 1; a <= t + StageMotors(); ++a) note(static_cast<std::int16_t>(a));
            } else {
                RealTimeGetMotorPosition(m);
                note(m);
            }
        }
        if (outside) Operator().Beep();
        for (std::int16_t s = 1; s <= t; ++s) {
            std::optional<Hourglass> busy;
            if (vendor) busy.emplace();
            RealtimeGetCrystalPosition(s, Spectrometers.CurrentCrystals[s]);
        }
    });
}

// Both values are copied from the Instrument record after a fresh read. If the Rowland read fails,
// position is already set and rowland is untouched.
void DetectorExchangeSaveCurrent(std::int16_t spectrometer, float& position, float& rowland) {
    RunTimeGuard("DetectorExchangeSaveCurrent", [&] {
        RealTimeGetMotorPosition(spectrometer);
        position = Instrument.MotorPositions[spectrometer];
        RealTimeGetRowlandPosition(spectrometer);
        rowland = Instrument.RowlandCircles[spectrometer];
    });
}

// Both moves are started before either is waited for, so they can run at the same time. Each wait
// has its own limit of kMoveTimeOutMs, the second starting when the first wait ends.
void DetectorExchangeMove(std::int16_t spectrometer, float position, float rowland) {
    RunTimeGuard("DetectorExchangeMove", [&] {
        RealTimeMoveMotor(spectrometer, position);
        RealTimeMoveRowland(spectrometer, rowland);
        const std::string label = Tables.MotorLabels[spectrometer];
        WaitUntil("DetectorExchangeMove", "The move of " + label, kMoveTimeOutMs, [spectrometer] {
            // Starts false at each poll, so a status call that does not set it counts as still
            // moving.
            bool done = false;
            RealTimeGetMotorStatus(spectrometer, done);
            return done;
        });
        WaitUntil("DetectorExchangeMove", "The Rowland circle move of " + label, kMoveTimeOutMs, [spectrometer] {
            bool done = false;
            RealTimeGetRowlandStatus(spectrometer, done);
            return done;
        });
    });
}

}  // namespace tarvelin
