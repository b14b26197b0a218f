#include "acquisition/acquire_stop.h"

#include <string>

#include "acquisition/acquire_window.h"
#include "acquisition/crystal_positions.h"
#include "acquisition/moves.h"
#include "acquisition/new_sample.h"
#include "acquisition/peak_center.h"
#include "acquisition/position_count_tick.h"
#include "acquisition/sample_machine.h"
#include "acquisition/wavescan.h"
#include "base/activity_start.h"
#include "base/errors.h"
#include "base/globals.h"
#include "base/log.h"
#include "base/main_form.h"
#include "base/message_boxes.h"
#include "base/operator.h"
#include "base/program_data.h"
#include "base/settings.h"
#include "base/waits.h"
#include "instrument/eds.h"
#include "instrument/imaging.h"
#include "instrument/process_flags.h"
#include "instrument/realtime.h"

namespace tarvelin {

namespace {

void ClearFlagsOf(AcquireStopMode mode) {
    ProgramFlags& f = Flags;
    switch (mode) {
        case AcquireStopMode::All:
            f.QuickscanInProgress = f.VolatileInProgress = f.MoveInProgress = f.PeakInProgress = false;
            f.SampleInProgress = f.WavescanInProgress = f.NominalBeamInProgress = f.AutomateInProgress = false;
            Motion.MoveKeepFaradayFlag = false;
            SampleEngine.SampleStartFaradayPending = false;
            break;
        case AcquireStopMode::Peak: f.PeakInProgress = false; break;
        case AcquireStopMode::Sample: f.SampleInProgress = false; break;
        case AcquireStopMode::Wavescan: f.WavescanInProgress = false; break;
        case AcquireStopMode::NominalBeam: f.NominalBeamInProgress = false; break;
        case AcquireStopMode::Volatile: f.VolatileInProgress = false; break;
        case AcquireStopMode::Quickscan: f.QuickscanInProgress = false; break;
    }
}

}  // namespace

void AcquireStop(AcquireStopMode mode, std::string_view mailedAfterCompleted) {
    constexpr std::string_view title = "AcquireStop";

    if (mode == AcquireStopMode::All && Flags.AutomateInProgress && !Flags.AbortFlag) {
        const std::string text = "Automation Completed";
        // The notice is a courtesy: a mail server that cannot be reached must
        // not keep the instrument from its idle state.
        if (EMail.EMailNotificationFlag) {
            try {
                IOSendEMail(EMailKind::Message,
                            mailedAfterCompleted.empty() ? text : text + "\r\n\r\n" + std::string(mailedAfterCompleted),
                            title);
            } catch (const Abort&) {
                IOWriteLog("\r\nThe \"" + text + "\" notice could not be e-mailed\r\n");
            }
        }
        Operator().MsgBox(text, MsgBoxStyle::Information, title);
    }

    if (!Flags.AutomateInProgress || mode == AcquireStopMode::All) Operator().StatusAutoHide();
    Flags.AbortFlag = false;
    MiscDoEvents(1);

    if (mode == AcquireStopMode::All) PeakLogNotCentered();
    if (mode == AcquireStopMode::Peak) PeakLogLimitWarnings();
    ClearFlagsOf(mode);
    Flags.BusyFlag = false;
    RunOptions.AutomatePaused = false;

    // Each step of the safe state is tried whatever failed before it; each
    // failure has shown its own box.
    bool failed = false;
    const auto attempt = [&](auto&& step) {
        try {
            step();
        } catch (const Abort&) {
            failed = true;
        }
    };
    attempt([] { TarvFormUpdateForm(); });
    attempt([] { AcquireUpdateForm(); });
    attempt([] { AutomateUpdateForm(); });
    attempt([] { MoveSetEnables(); });
    attempt([] { WavescanStopStageTimer(); });
    attempt([] { RealTimeStopAllMotors(); });
    attempt([] { RealTimeStopAllCounters(); });
    attempt([] { RealTimeEDSStop(); });
    if (!Flags.PeakInProgress) attempt([] { MoveSetFaradayDefault(FaradayDefaultMode::AfterAcquisition); });
    if (mode == AcquireStopMode::Quickscan)
        for (int s = 1; s <= Settings.NumberOfTunableSpecs; ++s)
            attempt([s] { RealTimeChangeSpeed(static_cast<std::int16_t>(s), 100); });
    attempt([] { RealTimeImageBeamDeflection(0, 0, 0, 0, 0); });
    attempt([] { RealTimeGetAllPositions(); });
    attempt([] { RecalbGetSetCrystalMotorPositions(CrystalMotorFileMode::Write); });
    attempt([] { RecalbWriteHeldElementPositions(); });
    attempt([] { NewTakeBackUnusedSample(); });
    if (!Flags.AutomateInProgress) attempt([] { RealtimeProcessFlagsSet(2, 0); });
    // The stop lets window events through while the flags still say running:
    // a refused close of the acquisition window may have shown the status
    // box again meanwhile. With nothing left running it goes.
    if (!AnyTickActivity()) Operator().StatusAutoHide();
    if (failed) throw Abort{};
}

bool AcquireStopToClose(std::string_view title, std::string_view question) {
    if (!AnyActivityOrStart()) return true;
    const std::string running = Flags.AutomateInProgress ? "Sample automation" : "An acquisition";
    const MsgBoxAnswer answer =
        Operator().MsgBox(running + " is in progress. " + std::string(question),
                          MsgBoxStyle::YesNo + MsgBoxStyle::Question + MsgBoxStyle::DefaultButton2, title);
    if (answer != MsgBoxAnswer::Yes) return false;
    AcquireStopForClose();
    return true;
}

void AcquireStopForClose() {
    if (!AnyActivityOrStart()) return;
    RunOptions.AutomatePaused = false;
    Flags.AbortFlag = true;
    // A start under way sees the abort in its waits and unwinds itself; what
    // it started is stopped on the close's next try.
    if (AcquirePositionCountTickRunning() || !AnyTickActivity()) return;
    // As the tick stops an aborted automation: no "Automation Completed".
    Flags.AutomateInProgress = false;
    try {
        AcquireStop(AcquireStopMode::All);
    } catch (const Abort&) {
        // Each failed step has shown its box; the close goes on and leaves
        // the instrument safe once more as it shuts it down.
    }
}

}  // namespace tarvelin
