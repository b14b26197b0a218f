#include "setup/special_options.h"

#include <cmath>

#include "base/errors.h"
#include "base/program_data.h"
#include "base/run_lists.h"
#include "base/settings.h"
#include "base/text.h"
#include "database/file_info.h"
#include "database/run_options.h"
#include "database/special_acquisition.h"

namespace tarvelin {

namespace {

constexpr std::string_view kTitle = "SpecialSave";
constexpr int kMaxIntervals = 50;
constexpr int kMaxIncrement = 100;
constexpr float kMaxSpeed = 100;

// The name of the run's last sample, empty in a run without samples.
std::string LastSampleName() {
    const std::int16_t last = SampleIndex.NumberOfSamples;
    return last > 0 ? SampleIndex.SampleNames[last] : std::string();
}

std::string DefaultName(std::string_view suffix) {
    const std::string last = LastSampleName();
    return last.empty() ? std::string(suffix) : last + " " + std::string(suffix);
}

// A typed whole number, rounded half to even as the dialog always did.
double Rounded(const std::string& text) { return std::nearbyint(Val(text)); }

}  // namespace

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
        view.TextQuickscanSpeed = StrNoBlank(sp.QuickscanSpeed == 0 ? 50.0f : sp.QuickscanSpeed);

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

void SpecialSave(const SpecialView& view) {
    auto& sp = SpecialAcquisition;
    sp.VolatileSampleName = view.TextName1;

    const double intervals = Rounded(view.Mode == SpecialMode::SelfCalibration ? view.TextVolatileCountIntervals1
                                                                              : view.TextVolatileCountIntervals2);
    if (intervals < 2 || intervals > kMaxIntervals)
        Fail(kTitle,
             "Volatile element count intervals is out of range (must be greater than 1 and less than or equal to " +
                 Str(kMaxIntervals) + ")");
    sp.VolatileCountIntervals = static_cast<std::int16_t>(intervals);

    const double x = Rounded(view.TextVolatileXIncrement);
    const double y = Rounded(view.TextVolatileYIncrement);
    if (std::abs(x) > kMaxIncrement || std::abs(y) > kMaxIncrement)
        Fail(kTitle, "Volatile element stage X or Y increment is out of range (must be < 100)");
    // Only a volatile acquisition steps the stage between its counts.
    const bool volatileMode = view.Mode == SpecialMode::SelfCalibration || view.Mode == SpecialMode::AssignedCalibration;
    if (volatileMode && x == 0 && y == 0) Fail(kTitle, "Volatile element stage X and Y increment cannot both be zero");
    sp.VolatileXIncrement = static_cast<std::int16_t>(x);
    sp.VolatileYIncrement = static_cast<std::int16_t>(y);

    sp.QuickWavescanSampleName = view.TextName2;

    const double speed = Val(view.TextQuickscanSpeed);
    if (!(speed > 0.001 && speed <= kMaxSpeed))
        Fail(kTitle,
             "Quick Wavescan Speed is out of range (must be greater than 0.001 and less than or equal to " +
                 Str(kMaxSpeed) + ")");
    sp.QuickscanSpeed = static_cast<float>(speed);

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
