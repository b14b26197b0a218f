/*
 * Reads the beam by starting a measurement, polling the shared Counting record until it reports
 * the reading done, and dividing the collected current by the count time. Each start procedure has
 * to run before its matching Do procedure, which stores nothing while the reading is unfinished.
 * Faraday and absorbed readings end up in the sample being acquired. The nominal beam instead
 * passes a range check into ProgramData, is written with the run options, and then ends its own
 * activity.
 */
#include "acquisition/beam_current.h"

#include <cmath>

#include "acquisition/acquire_stop.h"
#include "acquisition/acquire_window.h"
#include "acquisition/moves.h"
#include "base/errors.h"
#include "base/globals.h"
#include "base/main_form.h"
#include "base/operator.h"
#include "base/program_data.h"
#include "base/quantity_ranges.h"
#include "base/run_lists.h"
#include "base/settings.h"
#include "base/text.h"
#include "base/waits.h"
#include "database/run_options.h"
#include "database/transactions.h"
#include "instrument/realtime.h"
#include "instrument/realtime_beam.h"

namespace tarvelin {

namespace {

void RefreshBeamButtons() {
    MoveUpdateFaraday(BeamButtonWindow::Move);
    MoveUpdateFaraday(BeamButtonWindow::StageMap);
}

// Channel 0 means the whole sample, so even a combined-conditions sample uses its sample-wide
// fields when it is read with channel 0.
bool ByChannel(std::int16_t channel, const SampleRecord& sample) {
    return sample.CombinedConditionsFlag && channel > 0;
}

// A channel above MAXCHAN would index past BeamCurrentArray, so it gets the sample's own beam
// current instead.
float NominalOf(std::int16_t channel, const SampleRecord& sample) {
    if (ByChannel(channel, sample) && channel <= MAXCHAN) return sample.BeamCurrentArray[channel];
    return sample.BeamCurrents;
}

// The line being acquired; 0 when the sample is full (its save refuses it).
int CurrentLine(const SampleRecord& sample) {
    // With 4 rows stored the result is 5; with MAXROW rows stored it is 0. Callers test for 0
    // before they index a row with it.
    const int line = sample.DataRows + 1;
    return line >= 1 && line <= MAXROW ? line : 0;
}

}  // namespace

void AcquireStartFaraday(std::int16_t channel, const SampleRecord& sample) {
    Operator().StatusAutoShow(Settings.FaradayCupPresent ? "Measuring faraday beam current..." : "");
    MiscDoEvents(1);
    RealTimeStartFaraday(Settings.FaradayCountTime, NominalOf(channel, sample));
    RefreshBeamButtons();
}

void AcquireDoFaraday(std::int16_t channel, SampleRecord& sample) {
    RealTimeGetFaraday();
    if (!Counting.FaradayDone) return;
    if (Settings.FaradayCupPresent && !Flags.AutomateInProgress && !sample.CombinedConditionsFlag)
        Operator().StatusAutoHide();
    const int line = CurrentLine(sample);
    const bool timed = Counting.FaradayTime != 0;
    if (!ByChannel(channel, sample)) {
        // A current of 60 collected over 3 seconds is stored as 20.
        if (line && timed) sample.OnBeamCount[line] = Counting.FaradayCurrent / Counting.FaradayTime;
        return;
    }
    if (line && timed && channel <= MAXCHAN)
        sample.OnBeamCountsArray[line][channel] = Counting.FaradayCurrent / Counting.FaradayTime;
    // Reached only for a reading taken for one channel; a sample-wide reading has already returned
    // above without this call.
    RealTimeFaraday(2);
    RefreshBeamButtons();
}

void AcquireStartAbsorbed(std::int16_t channel, const SampleRecord& sample) {
    Operator().StatusAutoShow(Settings.FaradayCupPresent ? "Measuring absorbed sample current..." : "");
    MiscDoEvents(1);
    RealTimeStartAbsorbed(Settings.FaradayCountTime, NominalOf(channel, sample));
    RefreshBeamButtons();
}

void AcquireDoAbsorbed(std::int16_t channel, SampleRecord& sample) {
    RealTimeGetAbsorbed();
    if (!Counting.AbsorbedDone) return;
    if (ByChannel(channel, sample)) return;
    const int line = CurrentLine(sample);
    if (line && Counting.AbsorbedTime != 0)
        sample.HiBeamCount[line] = Counting.AbsorbedCurrent / Counting.AbsorbedTime;
}

void AcquireTakeNominal(std::string_view title, std::string_view what, float nominal) {
    // The reference of the drift correction: any the beam reading holds (a
    // 1000 nA set point reads a little above); a negative one (a cup left
    // in, a large counts factor) would turn the counts' sign.
    const QuantityRange& range = NominalBeamRange(ProgramData.FaradayCurrentUnits);
    if (!range.HoldsSingle(nominal))
        Fail(title, "The " + std::string(what) + " nominal beam " + StrPlain(nominal) + " " +
                        ProgramData.FaradayCurrentUnits + " is out of range (must be " + range.RangeText() + ")");
    ProgramData.NominalBeam = nominal;
}

void AcquireSaveNominal(std::string_view title, std::string_view what, float nominal) {
    // The scope opens first, so that both the change of NominalBeam and the DataRun call that
    // writes it fall inside one save.
    const SaveScope scope;
    AcquireTakeNominal(title, what, nominal);
    DataRun(2);
}

void AcquireStartNominal() {
    DataRun(1);
    Operator().StatusAutoShow("Measuring nominal beam current...");
    MiscDoEvents(1);
    RealTimeStartFaraday(Settings.FaradayCountTime, Settings.DefaultBeamCurrent);
    RefreshBeamButtons();
    // Set only after the reading has been started: the event call above can let a tick in, and a
    // tick that saw this flag would poll a reading not yet begun. The form updates follow it so
    // that they see the activity as running.
    Flags.NominalBeamInProgress = true;
    TarvFormUpdateForm();
    AcquireUpdateForm();
    AutomateUpdateForm();
}

void AcquireDoNominal() {
    RealTimeGetFaraday();
    if (!Counting.FaradayDone) return;
    Operator().StatusAutoHide();
    // A reading with zero count time keeps the old nominal beam, but the activity is still stopped
    // below.
    if (Counting.FaradayTime != 0) {
        const float nominal = Counting.FaradayCurrent / Counting.FaradayTime;
        // Tested before the range check so that the message can name the raw current and time
        // behind an unusable quotient.
        if (!std::isfinite(nominal))
            Fail("AcquireDoNominal", "The beam current reading " + StrNoBlank(Counting.FaradayCurrent) + " over " +
                                         StrNoBlank(Counting.FaradayTime) + " seconds gives no nominal beam current");
        AcquireSaveNominal("AcquireDoNominal", "measured", nominal);
    }
    AcquireStop(AcquireStopMode::NominalBeam);
    Operator().Beep();
}

}  // namespace tarvelin
