// The example runs the build measured on the simulated instrument: the first
// run copies them into the user data folder, each opens, and every unknown
// analyses back to the make-up the simulator was given.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "analysis/analysis_driver.h"
#include "app/startup.h"
#include "app/tarv_form.h"
#include "base/analysis_record.h"
#include "base/files.h"
#include "base/log.h"
#include "base/program_data.h"
#include "base/settings.h"
#include "base/run_lists.h"
#include "database/samples.h"
#include "database/run_options.h"
#include "example_runs.h"
#include "physics/conversions.h"
#include "support/program_state.h"

namespace tarvelin {
namespace {

using examples::ExampleRun;

// An element at or above this weight percent is a major one and must analyse
// within kMajorTolerance of what was given.
constexpr float kMajorPercent = 5;
constexpr float kMajorTolerance = 0.03f;
constexpr float kLowestTotal = 98, kHighestTotal = 102;

// What one unknown analysed to, per line: element weight percents by symbol
// and the total (as oxides in an oxide run).
struct LineResult {
    int channels = 0;
    std::map<std::string, float> percents;
    float total = 0;
};

class ExampleRunsTest : public test::ProgramStateTest {
protected:
    void SetUp() override {
        ProgramStateTest::SetUp();
        op().answers.push_back(MsgBoxAnswer::No);  // no instrument
        FormMAINStartUp(Executable(), "");
    }

    // Opens the run from the user data folder and analyses every unknown;
    // the lines of each, by sample name.
    std::map<std::string, std::vector<LineResult>> AnalyseUnknowns(const ExampleRun& run) {
        std::map<std::string, std::vector<LineResult>> results;
        TarvFormOpenOldFile(folder() + "UserData/" + run.file);
        if (Files.RunFileName.empty()) return results;
        DataRun(2);
        AnalyzeWindowControls window;
        SampleTypeOptions unknowns;
        unknowns.OptionUnknown = true;
        AnalyzeUpdateList(0, unknowns, window.ListAnalyze);
        window.ListAnalyze.Selected.assign(window.ListAnalyze.ListCount(), true);
        window.ShowResults = [&](const AnalysisContext& c, const SampleRecord& s) {
            std::vector<LineResult>& lines = results[s.Names];
            for (int j = 1; j <= s.DataRows; ++j) {
                if (!s.Status[j]) continue;
                LineResult line;
                line.channels = s.AnalyzedChannelCount;
                for (int i = 1; i <= s.AnalyzedChannelCount; ++i) {
                    const float percent = c.Analysis.LineWtPercents(i, j);
                    line.percents[s.Symbol[i]] = percent;
                    line.total += run.oxide ? ConvertElmToOxd(percent, s.Symbol[i], s.NumCat[i], s.NumOxd[i]) : percent;
                }
                lines.push_back(line);
            }
        };
        try {
            AnalyzeAll(0, *context_, *sample_, *standard_, window);
        } catch (const Abort&) {
            ADD_FAILURE() << "the analysis of " << run.file << " stopped";
        }
        return results;
    }

    std::unique_ptr<AnalysisContext> context_ = std::make_unique<AnalysisContext>();
    std::unique_ptr<SampleRecord> sample_ = std::make_unique<SampleRecord>();
    std::unique_ptr<SampleRecord> standard_ = std::make_unique<SampleRecord>();
};

TEST_F(ExampleRunsTest, EveryUnknownAnalysesToWhatTheSimulatorWasGiven) {
    for (const ExampleRun& run : examples::ExampleRuns()) {
        SCOPED_TRACE(run.file);
        ASSERT_TRUE(std::filesystem::is_regular_file(folder() + "UserData/" + run.file))
            << "the first run did not copy it";
        Log.LogBuffer.clear();
        Log.WindowPending.clear();
        op().logWindow.clear();
        const auto results = AnalyseUnknowns(run);
        ASSERT_EQ(Files.RunFileName, folder() + "UserData/" + run.file);
        // The nominal beam was measured in the Faraday cup at the start of the
        // run, so drift correction is on for every unknown.
        EXPECT_NEAR(ProgramData.NominalBeam, Settings.DefaultBeamCurrent, 0.02 * Settings.DefaultBeamCurrent);
        const std::string log = op().logWindow + Log.WindowPending + Log.LogBuffer;
        EXPECT_NE(log.find(run.unknowns.front().name), std::string::npos) << "the unknowns were not printed";
        EXPECT_EQ(log.find("Beam Drift Correction is disabled"), std::string::npos);
        ASSERT_EQ(results.size(), run.unknowns.size());
        for (const examples::ExampleUnknown& u : run.unknowns) {
            SCOPED_TRACE(u.name);
            const auto found = results.find(u.name);
            ASSERT_NE(found, results.end());
            ASSERT_EQ(found->second.size(), static_cast<std::size_t>(examples::kLinesPerUnknown));
            const auto given = examples::GivenElementPercents(run, u);
            for (const LineResult& line : found->second) {
                EXPECT_EQ(line.channels, static_cast<int>(run.elements.size()));
                EXPECT_GE(line.total, kLowestTotal);
                EXPECT_LE(line.total, kHighestTotal);
                for (const auto& [symbol, percent] : given) {
                    if (percent < kMajorPercent) continue;
                    const auto measured = line.percents.find(symbol);
                    ASSERT_NE(measured, line.percents.end()) << symbol;
                    EXPECT_NEAR(measured->second, percent, kMajorTolerance * percent) << symbol;
                }
            }
        }
        TarvFormCloseFile();
    }
}

// The runs were counted with noise on, as a real instrument counts: the lines
// of one unknown differ.
TEST_F(ExampleRunsTest, NoiseIsOnYetEachLineDiffers) {
    const ExampleRun& run = examples::ExampleRuns().front();
    const auto results = AnalyseUnknowns(run);
    ASSERT_FALSE(results.empty());
    for (const auto& [name, lines] : results) {
        SCOPED_TRACE(name);
        ASSERT_GE(lines.size(), 2u);
        EXPECT_NE(lines[0].percents, lines[1].percents) << "the simulator counted without noise";
    }
}

// The run is standardised twice, before and after its unknowns, and the
// simulator drifted a little in between: the second set of standards counts
// slightly more than the first, as an operator sees on a real instrument.
TEST_F(ExampleRunsTest, TheSecondStandardisationShowsALittleDrift) {
    for (const ExampleRun& run : examples::ExampleRuns()) {
        SCOPED_TRACE(run.file);
        TarvFormOpenOldFile(folder() + "UserData/" + run.file);
        ASSERT_EQ(Files.RunFileName, folder() + "UserData/" + run.file);
        const int standards = static_cast<int>(run.standards.size());
        const int secondSet = standards + static_cast<int>(run.unknowns.size());
        ASSERT_EQ(SampleIndex.NumberOfSamples, secondSet + standards);
        double first = 0, second = 0;
        for (int k = 1; k <= standards; ++k) {
            SampleRecord a, b;
            DataGetMDBSample(static_cast<std::int16_t>(k), a);
            DataGetMDBSample(static_cast<std::int16_t>(secondSet + k), b);
            ASSERT_EQ(a.Types, 1);
            ASSERT_EQ(a.Numbers, b.Numbers);
            EXPECT_EQ(a.Sets, 1);
            EXPECT_EQ(b.Sets, 2);
            ASSERT_EQ(a.DataRows, 1);
            ASSERT_EQ(b.DataRows, 1);
            for (int c = 1; c <= a.AnalyzedChannelCount; ++c) {
                first += a.OnCount[c][1];
                second += b.OnCount[c][1];
                EXPECT_GT(a.HiCount[c][1], 0) << a.Symbol[c];  // off-peak backgrounds
                EXPECT_GT(a.LoCount[c][1], 0) << a.Symbol[c];
            }
        }
        ASSERT_GT(first, 0);
        EXPECT_GT(second / first, 1.005) << "no drift";
        EXPECT_LT(second / first, 1.04);
        TarvFormCloseFile();
    }
}

}  // namespace
}  // namespace tarvelin
