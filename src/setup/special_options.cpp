#include "setup/special_options.h"

#include <cmath>
#include <memory>

#include "base/errors.h"
#include "base/program_data.h"
#include "base/quantity_ranges.h"
#include "base/run_lists.h"
#include "base/settings.h"
#include "base/text.h"
#include "base/typed_number.h"
#include "database/count_time_limits.h"
#include "database/file_info.h"
#include "database/run_options.h"
#include "database/samples.h"
#include "database/transactions.h"
#include "database/special_acquisition.h"

namespace tarvelin {

namespace {

constexpr std::string_view kSpecialOptionsTitle = "SpecialSave";

// The name of the run's last sample, empty in a run without samples.
std::string LastSampleName() {
    const std::int16_t last = SampleIndex.NumberOfSamples;
    return last > 0 ? SampleIndex.SampleNames[last] : std::string();
}

std::string DefaultName(std::string_view suffix) {
    const std::string last = LastSampleName();
    return last.empty() ? std::string(suffix) : last + " " + std::string(suffix);
}

// A typed whole number of `q`'s range, rounded half to even as the dialog
// always did; else the refusal naming the box, the text and the range.
double Rounded(const QuantityRange& q, std::string_view caption, const std::string& text) {
    return CheckedTypedWhole(kSpecialOptionsTitle, q.Box(caption), text, Halves::ToEven);
}

}  // namespace

TypedBox RoundedBox(const QuantityRange& q, std::string_view caption, std::string_view range) {
    TypedBox box = q.Box(caption);
    // The numbers that round to the ends are inside.
    box.Low -= 0.5;
    box.High += 0.5;
    box.Range = range;
    return box;
}

TypedBox QuickscanSpeedBox() {
    return quantity::kQuickscanSpeed.Box("Quick Wavescan Speed");
}

void SpecialLoad(SpecialView& view) {
    auto& sp = SpecialAcquisition;
    RunTimeGuard("SpecialLoad", [&] {
        if (sp.VolatileSampleName.empty()) sp.VolatileSampleName = DefaultName("Volatile Assigned Calibration");
        view.TextName1 = sp.VolatileSampleName;
        const int intervals = sp.VolatileCountIntervals == 0 ? 5 : sp.VolatileCountIntervals;
        view.TextVolatileCountIntervals1 = view.TextVolatileCountIntervals2 = StrNoBlank(intervals);
        if (!sp.VolatileIncrementsLoaded) {
            sp.VolatileXIncrement = Settings.IncrementXForAdditionalPoints;
            sp.VolatileYIncrement = Settings.IncrementYForReStandardizations;
            sp.VolatileIncrementsLoaded = true;
        }
        view.TextVolatileXIncrement = StrNoBlank(static_cast<int>(sp.VolatileXIncrement));
        view.TextVolatileYIncrement = StrNoBlank(static_cast<int>(sp.VolatileYIncrement));
        if (sp.QuickWavescanSampleName.empty()) sp.QuickWavescanSampleName = DefaultName("Quick Wavescan");
        view.TextName2 = sp.QuickWavescanSampleName;
        view.TextQuickscanSpeed = ShownGeneral(sp.QuickscanSpeed == 0 ? 50.0f : sp.QuickscanSpeed);

        view.Mode = SpecialMode::Normal;
        if (sp.SelfCalibrationVolatileFlag)
            view.Mode = SpecialMode::SelfCalibration;
        else if (sp.AssignedCalibrationVolatileFlag)
            view.Mode = SpecialMode::AssignedCalibration;
        else if (sp.QuickWavescanFlag)
            view.Mode = SpecialMode::QuickWavescan;

        view.QuickWavescanEnabled =
            Settings.NumberOfTunableSpecs > 0 && Settings.InterfaceType != 4 && Settings.InterfaceType != 5;
        view.AssignedCalibrationEnabled = Settings.NumberOfStageMotors >= 2;
        view.SelfCalibrationEnabled = FileInfo.RunFileVersion >= 4.1f;

        RunOptions.SetupNumber = 0;
        RunOptions.FileSetupName.clear();
        RunOptions.FileSetupNumber = 0;
    });
}

namespace {

// A volatile calibration splits the on-peak counts into its intervals: the
// mode and intervals chosen are refused while the next start could not
// count an interval of the run's current sample or of a pending setup, and
// the options kept.
void CheckVolatileIntervals(SpecialMode mode, std::int16_t intervals) {
    auto& sp = SpecialAcquisition;
    const SpecialAcquisitionOptions was = sp;
    sp.VolatileCountIntervals = intervals;
    sp.SelfCalibrationVolatileFlag = mode == SpecialMode::SelfCalibration;
    sp.AssignedCalibrationVolatileFlag = mode == SpecialMode::AssignedCalibration;
    try {
        if (SampleIndex.NumberOfSamples > 0) {
            auto last = std::make_unique<SampleRecord>();
            DataGetMDBSample(SampleIndex.NumberOfSamples, *last);
            CheckNextStartCounts(kSpecialOptionsTitle, *last, RunOptions.UseAlternatingOnAndOffPeakAcquisition);
        }
        CheckPendingSetupCounts(kSpecialOptionsTitle, RunOptions.UseAlternatingOnAndOffPeakAcquisition);
    } catch (...) {
        sp = was;
        throw;
    }
    sp = was;
}

}  // namespace

void SpecialSave(const SpecialView& view) {
    auto& sp = SpecialAcquisition;
    // A refused write of the run options puts every option back as it was.
    const SaveScope scope;

    // Every box is checked before anything is stored, so that a refusal
    // leaves the options as they were.
    // Both interval boxes hold a number of intervals, whichever the mode reads.
    const double intervals1 =
        Rounded(quantity::kVolatileCountIntervals, "Volatile Count Time Intervals", view.TextVolatileCountIntervals1);
    const double intervals2 =
        Rounded(quantity::kVolatileCountIntervals, "Volatile Count Time Intervals", view.TextVolatileCountIntervals2);
    const double intervals = view.Mode == SpecialMode::SelfCalibration ? intervals1 : intervals2;
    const double x = Rounded(quantity::kStageIncrement, "Stage X Increment",
                             view.TextVolatileXIncrement);
    const double y = Rounded(quantity::kStageIncrement, "Stage Y Increment",
                             view.TextVolatileYIncrement);
    // Only the assigned calibration's acquisition steps the stage between
    // its counts; a self calibration counts its intervals on one spot.
    const bool steps = view.Mode == SpecialMode::AssignedCalibration;
    if (steps && x == 0 && y == 0)
        Fail(kSpecialOptionsTitle, "Volatile element stage X and Y increment cannot both be zero");
    const float speed = CheckedShownSingle(kSpecialOptionsTitle, QuickscanSpeedBox(), view.TextQuickscanSpeed);
    CheckVolatileIntervals(view.Mode, static_cast<std::int16_t>(intervals));

    sp.VolatileSampleName = view.TextName1;
    sp.VolatileCountIntervals = static_cast<std::int16_t>(intervals);
    sp.VolatileXIncrement = static_cast<std::int16_t>(x);
    sp.VolatileYIncrement = static_cast<std::int16_t>(y);
    sp.QuickWavescanSampleName = view.TextName2;
    sp.QuickscanSpeed = speed;

    sp.SelfCalibrationVolatileFlag = sp.AssignedCalibrationVolatileFlag = sp.QuickWavescanFlag = false;
    switch (view.Mode) {
        case SpecialMode::Normal: break;
        case SpecialMode::SelfCalibration:
            sp.SelfCalibrationVolatileFlag = true;
            DataRun(1);
            RunOptions.UseVolElFlag = true;
            DataRun(2);
            break;
        case SpecialMode::AssignedCalibration: sp.AssignedCalibrationVolatileFlag = true; break;
        case SpecialMode::QuickWavescan: sp.QuickWavescanFlag = true; break;
    }
}

}  // namespace tarvelin
