// The current parameters moved to and from a sample, their defaults, and the
// check of a sample against the instrument before an acquisition.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "acquisition/current_acquisition.h"
#include "acquisition_fixture.h"
#include "base/config_readers.h"
#include "base/table_reader.h"
#include "physics/spectrometer_positions.h"

namespace tarvelin {
namespace {

// Checks how the current parameters and a sample fill each other, and how a sample is tested
// against the instrument before an acquisition. GoodSample supplies a sample that passes, and the
// tests change one thing in it or in the global settings and look at the outcome. A refusal shows
// as an Abort together with one message box; a pass leaves op().boxes empty. CurrentParameters,
// Tables, Settings, Flags and Spectrometers are shared globals, so a loop that changes them has to
// set them again for its next case.
class CurrentAcquisitionTest : public test::AcquisitionTest {
protected:
    void SetUp() override {
        AcquisitionTest::SetUp();
        // The shipped crystal and element tables: the element data check
        // the crystal names.
        LoadScanTables();
    }

    // A standard at the instrument's take-off with Fe ka on LIF (spectrometer
    // 1) and Si ka on the fixed spectrometer, every check passing.
    SampleRecord GoodSample() {
        SampleRecord s;
        s.Types = 1;
        s.TakeOffs = 40;
        AddChannel(s, "Fe", 1, 1, "LIF");
        AddChannel(s, "Si", 0, 0, "TAP");
        s.Crystal2d[2] = 25.757f;
        // Type 0 is the off-peak background, which the check refuses on a fixed spectrometer.
        s.BackgroundType[2] = 1;
        // The positions lie well inside the limits of 20000 and 90000, with the off-peaks 600
        // apart, which the integrated step tests rely on.
        for (int c = 1; c <= 2; ++c) {
            s.OnPeak[c] = 48000;
            s.HiPeak[c] = 48300;
            s.LoPeak[c] = 47700;
            s.BaseLine[c] = 0.5f;
            s.Window[c] = 4.5f;
            s.Gain[c] = 32;
            s.Bias[c] = 1320;
            s.DeadTime[c] = 2.5e-6f;
        }
        // Puts the crystal of the Fe channel in place, so the sample passes even without crystal
        // flipping. Each call does this again, which also undoes a case that changed the crystal.
        Spectrometers.CurrentCrystals[1] = "LIF";
        return s;
    }
};

TEST_F(CurrentAcquisitionTest, TheCheckRefusesTheFirstFaultWithItsMessage) {
    // A std::function, because some cases capture the fixture to add a channel or change global
    // state instead of only editing the sample.
    struct Case {
        const char* what;
        std::function<void(SampleRecord&)> spoil;
        std::string message;
    };
    const Case cases[] = {
        {"no elements", [](SampleRecord& s) { s.AnalyzedChannelCount = s.ChannelCount = 0; },
         "No analyzed elements in sample "},
        {"take-off", [](SampleRecord& s) { s.TakeOffs = 52.5f; }, "Takeoff angle  52.5 is invalid for this microprobe"},
        {"EDS without interface", [](SampleRecord& s) { s.EDSWeightPercentsFlags = true; },
         "EDS interface is not available on this instrument"},
        {"fixed element", [](SampleRecord& s) { s.Symbol[2] = "Al"; },
         "Element Al is not available as a fixed spectrometer element"},
        {"fixed line", [](SampleRecord& s) { s.Xray[2] = "kb"; },
         "Xray kb is not available as a fixed spectrometer xray for Si"},
        {"spectrometer number", [](SampleRecord& s) { s.Motor[1] = 3; }, "Spectrometer number  3 is invalid for Fe ka"},
        {"2d", [](SampleRecord& s) { s.Crystal2d[1] = 0; },
         "Bad 2d spacing on crystal LIF is not available as a crystal on spectrometer  1"},
        {"crystal", [](SampleRecord& s) { s.Crystal[1] = "TAP"; }, "TAP is not a valid crystal for spectrometer  1"},
        {"two crystals without flipping, first in place",
         [this](SampleRecord& s) {
             // Flag 2 belongs to spectrometer 1, as the fixed spectrometer is counter 1.
             Tables.ScalerCrystalFlipFlags[2] = 0;
             // Fe on LIF needs no flip, since LIF is in place. Ti on PET, second in order on the
             // same spectrometer, is the channel that would need one, so the message names Ti.
             const int c = AddChannel(s, "Ti", 1, 2, "PET");
             s.BaseLine[c] = s.Window[c] = s.Gain[c] = s.Bias[c] = 1;
             s.DeadTime[c] = 1e-6f;
         },
         "Crystal flipping is not available for Ti ka on spectrometer  1"},
        {"fixed channel with off-peak background", [](SampleRecord& s) { s.BackgroundType[2] = 0; },
         "Off peak correction is not available on fixed spectrometer Si ka"},
        {"crystal not in place without flipping",
         [](SampleRecord&) {
             // The sample itself stays good: its LIF is no longer the crystal in place, and with
             // flipping off the operator has to change it by hand.
             Tables.ScalerCrystalFlipFlags[2] = 0;
             Spectrometers.CurrentCrystals[1] = "PET";
         },
         "Crystal flipping is not available for Fe ka on spectrometer  1. Please flip the crystal manually, update the "
         "current crystal positions and try again."},
        {"on-peak past the limit", [](SampleRecord& s) { s.OnPeak[1] = 95000; },
         "On peak  95000 is out of range for Fe ka on spectrometer  1 of sample  (must be between 20000 and 90000)"},
        {"low off-peak past the limit", [](SampleRecord& s) { s.LoPeak[1] = 19000; },
         "Lo peak  19000 is out of range for Fe ka on spectrometer  1 of sample  (must be between 20000 and 90000)"},
        {"baseline 0 after the limits", [](SampleRecord& s) {
             s.BaseLine[1] = 0;
             s.HiPeak[1] = 99000;
         },
         "Hi peak  99000 is out of range for Fe ka on spectrometer  1 of sample  (must be between 20000 and 90000)"},
        {"baseline beyond 15", [](SampleRecord& s) { s.BaseLine[1] = 15.5f; }, "Invalid PHA parameter on Fe ka"},
        {"dead time beyond 99 us", [](SampleRecord& s) { s.DeadTime[1] = 0.0001f; }, "Invalid PHA parameter on Fe ka"},
        {"slit size", [](SampleRecord&) { Settings.DetectorSlitSizePresent = true; },
         "Invalid slit size parameter on Fe ka"},
        {"integrated initial step",
         [](SampleRecord& s) {
             // 201 is just past the upper end of 200, and the minimum step of 1 is valid, so only
             // the initial step can be refused.
             s.IntegratedIntensitiesUseIntegratedFlag[1] = true;
             s.IntegratedIntensitiesInitialStepSize[1] = 201;
             s.IntegratedIntensitiesMinimumStepSize[1] = 1;
         },
         "Invalid integrated intensity initial step size parameter on Fe ka (must be between  1 and  200)"},
        {"integrated minimum step",
         [](SampleRecord& s) {
             // Here the initial step is valid and the minimum step of 0.05 lies below the lower
             // end of 0.1.
             s.IntegratedIntensitiesUseIntegratedFlag[1] = true;
             s.IntegratedIntensitiesInitialStepSize[1] = 1;
             s.IntegratedIntensitiesMinimumStepSize[1] = 0.05f;
         },
         "Invalid integrated intensity minimum step size parameter on Fe ka (must be between  .1 and  200)"},
        {"a gap in the acquisition order",
         [this](SampleRecord& s) {
             // Fe has order 1 and Mn order 3, so nothing on spectrometer 1 has order 2. Mn gets
             // valid positions and PHA values and uses the crystal in place, so that the gap is
             // its only fault.
             const int c = AddChannel(s, "Mn", 1, 3, "LIF");
             s.OnPeak[c] = s.HiPeak[c] = s.LoPeak[c] = 50000;
             s.BaseLine[c] = s.Window[c] = s.Gain[c] = s.Bias[c] = 1;
             s.DeadTime[c] = 1e-6f;
         },
         "Acquisition order 2 is missing on spectrometer 1: the elements after it would never be acquired"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cases switch flipping off or the slit size on; both are set back here, before the good
        // sample is checked.
        Tables.ScalerCrystalFlipFlags[2] = 1;
        Settings.DetectorSlitSizePresent = false;
        SampleRecord s = GoodSample();
        // The unspoiled sample must pass first; otherwise the refusal below could come from
        // something other than the change under test.
        CurrentCheckRealTime(s);
        ASSERT_TRUE(op().boxes.empty()) << op().boxes.back().text;
        c.spoil(s);
        EXPECT_THROW(CurrentCheckRealTime(s), Abort);
        // Exactly one box: the check stops at the first fault instead of listing them all.
        ASSERT_EQ(op().boxes.size(), 1u);
        EXPECT_EQ(LastBox().title, "CurrentCheckRealTime");
        EXPECT_EQ(LastBox().text, c.message);
        op().boxes.clear();
    }
}

// A PHA setting an editor stored at an end of the range the instrument is
// set in does not block the start.
TEST_F(CurrentAcquisitionTest, PHASettingsAtTheEndsOfTheirRangesStart) {
    // The ends still accepted: baseline and window 0 to 15, gain 0 to 1000, bias 0 to 2000, dead
    // time 0 to 99 microseconds, held in seconds. The refused cases above lie just outside, with a
    // baseline of 15.5 and a dead time of 0.0001 s, or 100 microseconds.
    const struct {
        const char* what;
        float baseline, window, gain, bias, deadTime;
    } cases[] = {{"lower ends", 0, 0, 0, 0, 0}, {"upper ends", 15, 15, 1000, 2000, 99.0f / 1000000.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SampleRecord s = GoodSample();
        s.BaseLine[1] = c.baseline;
        s.Window[1] = c.window;
        s.Gain[1] = c.gain;
        s.Bias[1] = c.bias;
        s.DeadTime[1] = c.deadTime;
        EXPECT_NO_THROW(CurrentCheckRealTime(s));
        EXPECT_TRUE(op().boxes.empty());
    }
}

TEST_F(CurrentAcquisitionTest, IntegratedStepsAcceptTheirWholeRange) {
    // Off-peak positions 600 apart: initial steps 1 to 200 pass.
    for (float step : {1.0f, 200.0f}) {
        SampleRecord s = GoodSample();
        s.IntegratedIntensitiesUseIntegratedFlag[1] = true;
        s.IntegratedIntensitiesInitialStepSize[1] = step;
        // The smallest minimum step accepted, so both ends of the initial step are tried together
        // with the low end of this one.
        s.IntegratedIntensitiesMinimumStepSize[1] = 0.1f;
        CurrentCheckRealTime(s);
    }
    EXPECT_TRUE(op().boxes.empty());
}

TEST_F(CurrentAcquisitionTest, DefaultsFillOnlyZeros) {
    // Without this flag the coefficient below would not be expected to shift the on-peak.
    Settings.UseMultiplePeakCalibrationOffset = true;
    Tables.CoeCoefficient1[1][2][0] = 100;  // LIF (crystal 2), ka: actual = calculated - 100
    SampleRecord s = GoodSample();
    // Zero counts as not set, so the on-peak has to be calculated, while the high off-peak on the
    // next line is already set and must survive.
    s.OnPeak[1] = 0;
    CurrentParameters.CurHiPeak[1] = 49999;
    CurrentGetDefaults(s);

    // A variable of its own for the line, next to keV and lambda, which the call fills in.
    std::string line = "ka";
    float keV = 0, lambda = 0;
    XrayGetKevLambda("Fe", line, keV, lambda);
    // Mode 0 turns the wavelength into a spectrometer position, without the calibration offset of
    // 100.
    const float predicted = XrayCalculatePositions(0, 1, 1, s.Crystal2d[1], s.K[1], lambda);
    EXPECT_FLOAT_EQ(s.OnPeak[1], predicted - 100) << "the sample's on-peak is calibrated";
    EXPECT_FLOAT_EQ(CurrentParameters.CurOnPeak[1], predicted) << "the current on-peak is not";
    EXPECT_FLOAT_EQ(CurrentParameters.CurHiPeak[1], 49999) << "a set value stays";
    // Mode 2 derives the low off-peak from an on-peak. The one used is the sample's calibrated
    // value, not the current on-peak, which is 100 higher.
    EXPECT_FLOAT_EQ(CurrentParameters.CurLoPeak[1], XrayCalculatePositions(2, 1, 1, s.Crystal2d[1], 0, s.OnPeak[1]));
    EXPECT_EQ(CurrentParameters.CurPeakScanPoint[1], 21);
    EXPECT_EQ(CurrentParameters.CurMaximumPeakAttempt[1], 5);
    EXPECT_FLOAT_EQ(CurrentParameters.CurLoPeak[2], 0) << "fixed channels are skipped";
    EXPECT_FLOAT_EQ(s.OnPeak[2], 48000);

    // A sample with its own on-peak keeps it.
    SampleRecord t = GoodSample();
    // The current on-peak now holds the predicted position from the first call, yet it does not
    // replace the sample's 48000.
    CurrentGetDefaults(t);
    EXPECT_FLOAT_EQ(t.OnPeak[1], 48000);
}

TEST_F(CurrentAcquisitionTest, UpdatingTheSampleCopiesByModeAndType) {
    CurrentParameterArrays& c = CurrentParameters;
    // Each value differs from what the good sample holds, so a copy can be told from a field left
    // alone.
    c.CurOnCountTime[1] = 20;
    c.CurUnknownCountFactor[1] = 2;
    c.CurOnPeak[1] = 47000;
    c.CurOrderNumber[1] = 4;
    c.CurStdBackgroundType[1] = 1;
    c.CurUnkBackgroundType[1] = 2;

    SampleRecord s = GoodSample();
    CurrentUpdateSample(CurrentUpdateMode::CountTimes, s);
    EXPECT_FLOAT_EQ(s.LastOnCountTime[1], 20);
    EXPECT_FLOAT_EQ(s.LastCountFactor[1], 2);
    EXPECT_FLOAT_EQ(s.OnPeak[1], 48000) << "mode 1 copies the count times only";

    struct Case {
        std::int16_t type;
        bool quickStandards;
        std::int16_t background, order;
    };
    // Type 1 takes the standard background 1 and type 2 the unknown background 2; type 3 takes
    // neither and has 0. In the last row a quick standard keeps its own order 1 instead of the
    // current 4, but still gets the background and the on-peak.
    const Case cases[] = {{1, false, 1, 4}, {2, false, 2, 4}, {3, false, 0, 4}, {1, true, 1, 1}};
    for (const Case& k : cases) {
        SampleRecord t = GoodSample();
        t.Types = k.type;
        // Sets both flags from the case, so the first three rows run with both off and the last
        // with both on.
        Flags.AutomateInProgress = RunOptions.UseQuickStandardsFlag = k.quickStandards;
        CurrentUpdateSample(CurrentUpdateMode::Everything, t);
        EXPECT_EQ(t.BackgroundType[1], k.background) << "type " << k.type;
        EXPECT_EQ(t.Order[1], k.order) << "quick standards keep their order";
        EXPECT_FLOAT_EQ(t.OnPeak[1], 47000);
    }
    Flags.AutomateInProgress = false;
}

}  // namespace
}  // namespace tarvelin
