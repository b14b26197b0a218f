// Peak centring on the simulated instrument in the shipped program: with the
// shipped defaults and noise on, each search method the simulated instrument
// offers centres every peak of the example runs' set-ups, where the run has
// it or drifted, each element on its own standard as an operator calibrates
// the positions, on a new standard before its first line; and what the
// instrument counts in a peak center is what it counts in the sample's
// lines.

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "acquisition/acquire_sample.h"
#include "acquisition/acquire_window.h"
#include "acquisition/peak_center.h"
#include "acquisition/peak_selection.h"
#include "acquisition/rate_meter.h"
#include "app/startup.h"
#include "app/tarv_form.h"
#include "base/files.h"
#include "base/globals.h"
#include "base/log.h"
#include "base/random.h"
#include "base/run_lists.h"
#include "database/current_parameters.h"
#include "database/run_options.h"
#include "database/samples.h"
#include "instrument/demo/demo_intensities.h"
#include "example_runs.h"
#include "support/program_state.h"

namespace tarvelin {
namespace {

using examples::ExampleRun;

class SimulatedPeakCenterTest : public test::ProgramStateTest {
protected:
    void SetUp() override {
        ProgramStateTest::SetUp();
        FormMAINStartUp(Executable(), "");  // Yes to interfacing the simulated instrument
        SetAcquireWindowRecords(records_.get());
        PeakCenter = {};
        PeakSelections = {};
    }
    void TearDown() override {
        if (!Files.RunFileName.empty()) TarvFormCloseFile();
        SetAcquireWindowRecords(nullptr);
        PeakCenter = {};
        PeakSelections = {};
        ProgramStateTest::TearDown();
    }

    // A new run with the example run's standards, elements and standard
    // assignments, before anything is counted.
    void NewRun(const ExampleRun& run, const std::string& name) {
        op().fileAnswers.push_back(folder() + "UserData/" + name);
        op().fileInfoAnswers.push_back({});
        TarvFormOpenNewFile();
        ASSERT_EQ(Files.RunFileName, folder() + "UserData/" + name);
        examples::AddExampleStandards(run);
    }

    // The current peaking parameters of each analysed element of `sample`
    // (DataCurrent loaded), one text per element.
    static std::vector<std::string> PeakingParameters(const SampleRecord& sample) {
        const CurrentParameterArrays& c = CurrentParameters;
        std::vector<std::string> texts;
        for (int i = 1; i <= sample.AnalyzedChannelCount; ++i)
            texts.push_back(sample.Symbol[i] + " start " + std::to_string(c.CurPeakingStartSize[i]) + " stop " +
                            std::to_string(c.CurPeakingStopSize[i]) + " attempts " +
                            std::to_string(c.CurMaximumPeakAttempt[i]) + " P/B " +
                            std::to_string(c.CurMinimumPeakToBackground[i]) + " counts " +
                            std::to_string(c.CurMinimumPeakCount[i]));
        return texts;
    }

    // The log lines that name `symbol`, to show why an element was not
    // centred.
    std::string LogOf(const std::string& symbol) const {
        const std::string log =
            const_cast<SimulatedPeakCenterTest*>(this)->op().logWindow + Log.WindowPending + Log.LogBuffer;
        std::string lines;
        std::size_t start = 0;
        while (start < log.size()) {
            std::size_t end = log.find('\n', start);
            if (end == std::string::npos) end = log.size();
            const std::string line = log.substr(start, end - start);
            if (line.find(" " + symbol + " ") != std::string::npos) lines += line + "\n";
            start = end + 1;
        }
        return lines;
    }

    // Selects the run's last sample's channels of `symbols` for peaking and
    // runs the peak center to its end.
    void PeakCenterOn(const std::vector<std::string>& symbols) {
        PeakSelections = {};
        const SampleRecord& s = records_->WorkingSample;
        for (int c = 1; c <= s.AnalyzedChannelCount; ++c)
            for (const std::string& symbol : symbols)
                if (s.Symbol[c] == symbol) PeakSelections.PeakSelectFlags[c] = true;
        AcquireStartPeak(records_->Context.Analysis, records_->WorkingSample, records_->StandardSample);
        ASSERT_TRUE(Flags.PeakInProgress) << (op().boxes.empty() ? "" : op().boxes.back().text);
        examples::TickExampleToEnd(*records_, clock());
        ASSERT_FALSE(Flags.PeakInProgress);
    }

    // One line of the run's last sample, counted to its end.
    void AcquireLine() {
        AcquireButtonClick(AcquireButton::CommandStartSample);
        ASSERT_TRUE(Flags.SampleInProgress) << (op().boxes.empty() ? "" : op().boxes.back().text);
        examples::TickExampleToEnd(*records_, clock());
        ASSERT_FALSE(Flags.SampleInProgress);
    }

    std::unique_ptr<AcquireRecords> records_ = std::make_unique<AcquireRecords>();
};

TEST_F(SimulatedPeakCenterTest, EachMethodCentresEveryPeakOfTheExampleRunsOnItsOwnStandard) {
    ASSERT_TRUE(Flags.RealTimeMode) << "the simulated instrument is not interfaced";
    ASSERT_EQ(Settings.InterfaceType, 0);
    const struct Method {
        std::int16_t flag;
        const char* name;
    } methods[] = {{0, "interval halving"}, {1, "parabolic fit"}};
    // The peaking parameters each shipped example run holds for its last
    // sample, by element.
    std::map<std::string, std::vector<std::string>> shipped;
    for (const ExampleRun& run : examples::ExampleRuns()) {
        TarvFormOpenOldFile(folder() + "UserData/" + run.file);
        ASSERT_EQ(Files.RunFileName, folder() + "UserData/" + run.file);
        SampleRecord last;
        DataGetMDBSample(SampleIndex.NumberOfSamples, last);
        DataCurrent(1, last);
        shipped[run.file] = PeakingParameters(last);
        ASSERT_EQ(shipped[run.file].size(), run.elements.size());
        TarvFormCloseFile();
    }
    int runs = 0, standards = 0;
    for (const ExampleRun& run : examples::ExampleRuns()) {
        for (const Method& method : methods) {
            SCOPED_TRACE(std::string(run.file) + ", " + method.name);
            NewRun(run, "PEAK" + std::to_string(++runs) + ".MDB");
            // A fixed start of the noise, so that a failure repeats.
            Randomize(examples::kSeed + static_cast<unsigned>(runs));
            Demo.DemoNoiseFlag = true;
            for (int number : run.standards) {
                SCOPED_TRACE("standard " + std::to_string(number));
                examples::NewExampleSample(1, static_cast<std::int16_t>(number), "", "", records_->WorkingSample);
                if (number == run.standards.front()) {
                    examples::EnterExampleElements(run);
                    // The shipped run peaks with what a new run takes (the
                    // steps follow the peak positions, which the first
                    // method's peak centres moved for the second).
                    SampleRecord fresh = records_->WorkingSample;
                    DataCurrent(1, fresh);
                    if (method.flag == methods[0].flag) {
                        EXPECT_EQ(PeakingParameters(fresh), shipped[run.file]);
                    }
                }
                RunOptions.PeakCenterMethodFlag = method.flag;
                RunOptions.PeakCenterPreScanFlag = false;
                DataRun(2);
                const SampleRecord& s = records_->WorkingSample;
                ASSERT_EQ(s.AnalyzedChannelCount, static_cast<int>(run.elements.size()));
                PeakSelections = {};
                std::vector<int> selected;
                for (int c = 1; c <= s.AnalyzedChannelCount; ++c)
                    if (s.StdAssign[c] == number) {
                        PeakSelections.PeakSelectFlags[c] = true;
                        selected.push_back(c);
                    }
                ASSERT_FALSE(selected.empty());
                Log.LogBuffer.clear();
                Log.WindowPending.clear();
                op().logWindow.clear();
                AcquireStartPeak(records_->Context.Analysis, records_->WorkingSample, records_->StandardSample);
                ASSERT_TRUE(Flags.PeakInProgress) << (op().boxes.empty() ? "" : op().boxes.back().text);
                // The peaks stand where the run has them, or drifted by two
                // start steps up or down since.
                const float drift = static_cast<float>(++standards % 3 - 1) * 2;
                PerChannel<float> from{}, peak{}, start{};
                for (int c : selected) {
                    from[c] = PeakCenter.Sample.OnPeak[c];
                    start[c] = CurrentParameters.CurPeakingStartSize[c];
                    DemoIntensities.DemoPeakShifts[c] = drift * start[c];
                    peak[c] = from[c] + DemoIntensities.DemoPeakShifts[c];
                }
                examples::TickExampleToEnd(*records_, clock());
                ASSERT_FALSE(Flags.PeakInProgress);
                for (int c : selected) {
                    const std::string& symbol = PeakCenter.Sample.Symbol[c];
                    SCOPED_TRACE(symbol + " from " + std::to_string(from[c]) + ", its peak at " +
                                 std::to_string(peak[c]));
                    EXPECT_TRUE(PeakCenter.PeakCenteredFlags[c]) << " not centred:\n" << LogOf(symbol);
                    EXPECT_NEAR(PeakCenter.Sample.OnPeak[c], peak[c], start[c]);
                    DemoIntensities.DemoPeakShifts[c] = 0;
                }
            }
            TarvFormCloseFile();
        }
    }
}

// A peak center on a new standard before its first line counts the
// standard's own composition, as its lines do: on Fe metal (standard 26) the
// Ni ka channel counts background alone and the Fe ka channel a pure iron
// peak. Noise off, so that each count is the model's value: a pure element
// standard has a unit matrix factor, 100 x 100 % / 1 = 10000 cps of peak at
// the reference beam current, plus the background, less the dead time.
TEST_F(SimulatedPeakCenterTest, APeakCenterOnANewStandardCountsItsOwnComposition) {
    const ExampleRun metals{"METALS.MDB",
                           "Iron and nickel",
                           false,
                           {{"Fe", "ka", "Sp3", "LIF", 26, 1, 0}, {"Ni", "ka", "Sp5", "LIF", 28, 1, 0}},
                           {26, 28},
                           {}};
    NewRun(metals, metals.file);
    examples::NewExampleSample(1, 26, "", "", records_->WorkingSample);
    examples::EnterExampleElements(metals);
    Demo.DemoNoiseFlag = false;
    RunOptions.PeakCenterMethodFlag = 0;
    RunOptions.PeakCenterPreScanFlag = false;
    DataRun(2);
    ASSERT_EQ(records_->WorkingSample.Types, 1);
    ASSERT_EQ(records_->WorkingSample.Numbers, 26);
    ASSERT_EQ(records_->WorkingSample.DataRows, 0);

    // The rate meter on it counts it too.
    RateMeterCommand();
    EXPECT_NEAR(DemoIntensities.DemoPeakIntensities[1], 10000.0f, 1.0f);
    EXPECT_LT(DemoIntensities.DemoPeakIntensities[2], 0.01f);

    PeakCenterOn({"Fe", "Ni"});
    const SampleRecord peaked = PeakCenter.Sample;
    ASSERT_EQ(peaked.Symbol[1], "Fe");
    ASSERT_EQ(peaked.Symbol[2], "Ni");
    const float fePeak = DemoIntensities.DemoPeakIntensities[1];
    const float feBackground = DemoIntensities.DemoBackgroundIntensities[1];
    EXPECT_NEAR(fePeak, 10000.0f, 1.0f);
    EXPECT_LT(DemoIntensities.DemoPeakIntensities[2], 0.01f);  // the standard's trace of nickel
    // Counted at the reference beam current, through a 3 microsecond dead time.
    ASSERT_FLOAT_EQ(peaked.BeamCurrentArray[1], Demo.DemoReferenceBeamCurrent);
    ASSERT_FLOAT_EQ(peaked.DeadTime[1], 3e-6f);
    const double fe = (10000.0 + feBackground) / (1 + (10000.0 + feBackground) * 3e-6);
    EXPECT_NEAR(PeakCenter.PeakIntensities[1][1], fe, 0.001 * fe);
    EXPECT_TRUE(PeakCenter.PeakCenteredFlags[1]);
    // Ni on iron: the on-peak count is the background's, so it is given up.
    EXPECT_NEAR(PeakCenter.PeakToBackgrounds[2][1], 1.0f, 0.01f);
    EXPECT_FALSE(PeakCenter.PeakCenteredFlags[2]);
    EXPECT_NE(LogOf("Ni").find("Insufficient Peak"), std::string::npos) << LogOf("Ni");

    // Its first line counts the same composition.
    AcquireLine();
    EXPECT_EQ(DemoIntensities.DemoPeakIntensities[1], fePeak);
    EXPECT_LT(DemoIntensities.DemoPeakIntensities[2], 0.01f);
    SampleRecord stored;
    DataGetMDBSample(SampleIndex.NumberOfSamples, stored);
    ASSERT_EQ(stored.DataRows, 1);
    EXPECT_NEAR(stored.OnCount[1][1], fe, 0.001 * fe);
    EXPECT_NEAR(stored.OnCount[2][1], stored.HiCount[2][1], 0.01 * stored.HiCount[2][1]);
}

// An unknown keeps the one composition drawn for it in every activity, before
// its first line and after, also when another sample was counted meanwhile.
TEST_F(SimulatedPeakCenterTest, AnUnknownKeepsItsDrawnCompositionInEveryActivity) {
    const ExampleRun metals{"METALS.MDB",
                           "Iron and nickel",
                           false,
                           {{"Fe", "ka", "Sp3", "LIF", 26, 1, 0}, {"Ni", "ka", "Sp5", "LIF", 28, 1, 0}},
                           {26, 28},
                           {}};
    NewRun(metals, metals.file);
    examples::NewExampleSample(1, 26, "", "", records_->WorkingSample);
    examples::EnterExampleElements(metals);
    Randomize(examples::kSeed);
    examples::NewExampleSample(2, 0, "Alloy", "", records_->WorkingSample);
    RunOptions.PeakCenterMethodFlag = 1;
    RunOptions.PeakCenterPreScanFlag = false;
    DataRun(2);
    const std::int16_t alloyRow = SampleIndex.NumberOfSamples;

    std::vector<std::pair<std::string, std::array<float, 2>>> counted;
    const auto note = [&](const std::string& activity) {
        counted.emplace_back(activity, std::array<float, 2>{DemoIntensities.DemoPeakIntensities[1],
                                                            DemoIntensities.DemoPeakIntensities[2]});
    };
    RateMeterCommand();
    note("the rate meter before the first line");
    PeakCenterOn({"Fe", "Ni"});
    note("a peak center before the first line");
    AcquireLine();
    note("the first line");
    // Another unknown counted meanwhile, by the rate meter.
    SampleRecord other = records_->WorkingSample;
    other.Names = "Other";
    AcquireLoadDemoCounts(records_->Context.Analysis, other, records_->StandardSample, other,
                          static_cast<std::int16_t>(alloyRow + 1));
    ASSERT_NE(DemoIntensities.DemoPeakIntensities[1], counted.front().second[0]) << "the same composition drawn";
    DataGetMDBSample(alloyRow, records_->WorkingSample);
    PeakCenterOn({"Fe", "Ni"});
    note("a peak center after it");
    AcquireLine();
    note("the second line");
    ASSERT_EQ(SampleIndex.NumberOfSamples, alloyRow);
    const auto& [first, intensities] = counted.front();
    EXPECT_GT(intensities[0], 0.0f);
    EXPECT_GT(intensities[1], 0.0f);
    for (const auto& [activity, each] : counted) {
        EXPECT_EQ(each, intensities) << activity << " counted other than " << first;
    }
}

}  // namespace
}  // namespace tarvelin
