// The analysis driver on runs built by the tests: standards and unknowns of
// known compositions whose intensities come from the run's own matrix
// correction, standardised twice with the instrument drifting in between.

#include "analysis/analysis_driver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "analysis/combined_samples.h"
#include "analysis_fixture.h"
#include "base/errors.h"
#include "base/files.h"
#include "base/globals.h"
#include "base/progress.h"
#include "database/run_fixture.h"
#include "database/man_assignments.h"
#include "database/run_options.h"
#include "database/sample_rows.h"
#include "database/samples.h"
#include "database/volatile.h"
#include "physics/element_checks.h"
#include "physics/physics_fixture.h"
#include "physics/statistics.h"
#include "physics/type_helpers.h"
#include "physics/zaf_iteration.h"
#include "physics/zaf_presets.h"
#include "physics/zaf_record.h"

namespace tarvelin {
namespace {

using test::Hours;

// Fe, Ni and Cr ka on three spectrometers.
constexpr int kChannels = 3;
const char* const kSymbols[kChannels] = {"Fe", "Ni", "Cr"};
const std::int16_t kMotors[kChannels] = {2, 3, 5};
constexpr float kPure = 10000;     // counts per second of a pure element at the first standardisation
constexpr float kBackground = 50;  // counts per second under every peak
constexpr float kCountTime = 10;   // seconds on the peak and on each off-peak side

// The instrument's sensitivity rises by 10 % between the first and the
// second standardisation, linearly in time.
double Drift(double hours) { return 1 + 0.1 * (hours - 1) / 4; }

struct Composition {
    int number;
    const char* name;
    std::vector<float> percents;  // Fe, Ni, Cr
};
// Standards 1..3 pure, 4 and 5 alloys bracketing the unknowns (the
// calibration curve's points); unknowns 1 and 2.
const Composition kStandards[] = {{1, "Iron", {100, 0, 0}},
                                  {2, "Nickel", {0, 100, 0}},
                                  {3, "Chromium", {0, 0, 100}},
                                  {4, "Alloy 4", {45, 35, 20}},
                                  {5, "Alloy 5", {72, 18, 10}}};
const Composition kUnknowns[] = {{1, "Steel A", {70, 20, 10}}, {2, "Steel B", {50, 30, 20}}};

class AnalysisRunTest : public test::RunTest {
protected:
    void SetUp() override {
        RunTest::SetUp();
        test::NoCorrections();
        Settings.NumberOfFixedSpecs = 0;
        Settings.NumberOfTunableSpecs = 5;
        Settings.NumberOfStageMotors = 3;
        Tables = ConfigTables{};
        test::ReadShippedTables();
        for (const char* f : {"XLINE.DAT", "XEDGE.DAT", "XFLUR.DAT", "LINEMU.DAT", "ABSORB.DAT"}) CopyShippedFile(f);
        Files.AlphaFactorFile = folder() + "RUN.AFA";
        std::vector<test::TestStandard> database;
        for (const Composition& c : kStandards) {
            test::TestStandard st{c.number, c.name, {}};
            for (int i = 0; i < kChannels; ++i)
                if (c.percents[static_cast<std::size_t>(i)] > 0)
                    st.elements.emplace_back(kSymbols[i], c.percents[static_cast<std::size_t>(i)]);
            database.push_back(st);
        }
        test::MakeStandardDatabase(folder() + "STANDARD.MDB", database);
        window.Changed = [this] { ++changes; };
        window.ShowResults = [this](const AnalysisContext& c, const SampleRecord& s) { Capture(c, s); };
    }

    // The channel layout of every sample: Fe, Ni and Cr ka assigned to the
    // pure standards, at 15 kV and 40 degrees.
    static std::unique_ptr<SampleRecord> Layout(int type, int number, const char* name, int lines) {
        auto s = test::SmallSample(kChannels, lines);
        s->Types = static_cast<std::int16_t>(type);
        s->Numbers = static_cast<std::int16_t>(number);
        s->Names = name;
        for (int i = 1; i <= kChannels; ++i) {
            s->Symbol[i] = kSymbols[i - 1];
            s->Motor[i] = kMotors[i - 1];
            s->Crystal[i] = "LIF";
            s->StdAssign[i] = static_cast<std::int16_t>(i);
            s->DeadTime[i] = 0;
        }
        return s;
    }

    // The k-ratios (to the pure elements) of a composition by the run's own
    // correction, the physics the analysis must invert.
    static std::vector<double> TrueKRatios(const std::vector<float>& percents) {
        auto u = Layout(2, 99, "truth", 1);
        auto t = std::make_unique<SampleRecord>(*u);
        t->Types = 1;
        for (int i = 1; i <= kChannels; ++i) t->ElmPercent[i] = percents[static_cast<std::size_t>(i - 1)];
        ElementGetData(*u);
        ElementGetData(*t);
        auto a = std::make_unique<AnalysisRecord>();
        InitStandards(*a);
        const std::int16_t saved = RunOptions.CorrectionFlag;
        RunOptions.CorrectionFlag = 0;
        ZAFStd(MAXSTD, *a, *u, *t, ZAF);
        RunOptions.CorrectionFlag = saved;
        std::vector<double> k;
        for (int i = 1; i <= kChannels; ++i) {
            const float f = a->StdFactors(i, MAXSTD, 4);
            k.push_back(f > 0 ? a->StdPercents[MAXSTD][i] / 100.0 / f : 0.0);
        }
        return k;
    }

    // A count rate measured for kCountTime: exact, or with the counting
    // scatter of its counts.
    float Measure(double rate) {
        double counts = rate * kCountTime;
        if (noise) counts = std::max(0.0, std::normal_distribution<double>(counts, std::sqrt(counts))(random));
        return static_cast<float>(counts / kCountTime);
    }

    // Stores a sample of the composition with one line at each of `hours`;
    // `conditions` sets its conditions, and gives each channel's sensitivity
    // under them relative to 15 kV; `finish` changes what was measured before
    // the sample is stored.
    std::int16_t Store(int type, const Composition& c, const std::vector<double>& hours,
                       const std::function<std::vector<double>(SampleRecord&)>& conditions = {},
                       const std::function<void(SampleRecord&)>& finish = {}) {
        auto s = Layout(type, c.number, c.name, static_cast<int>(hours.size()));
        s->Sets = static_cast<std::int16_t>(++sets[c.number]);
        const std::vector<double> k = TrueKRatios(c.percents);
        const std::vector<double> sensitivity = conditions ? conditions(*s) : std::vector<double>(kChannels, 1.0);
        for (int j = 1; j <= s->DataRows; ++j) {
            const double h = hours[static_cast<std::size_t>(j - 1)];
            s->Number[j] = static_cast<std::int16_t>(++lineNumbers);
            s->DateTime[j] = Hours(h);
            for (int i = 1; i <= kChannels; ++i) {
                const double pure = kPure * sensitivity[static_cast<std::size_t>(i - 1)];
                s->OnCount[i][j] = Measure(k[static_cast<std::size_t>(i - 1)] * pure * Drift(h) + kBackground);
                s->HiCount[i][j] = Measure(kBackground);
                s->LoCount[i][j] = Measure(kBackground);
                s->OnCountTime[i][j] = s->HiCountTime[i][j] = s->LoCountTime[i][j] = kCountTime;
            }
        }
        if (finish) finish(*s);
        DataReplaceAddSample(0, ++rows, *s);
        return rows;
    }

    // The run: every standard at 1 and 5 hours, the unknowns in between.
    void BuildRun() {
        for (double at : {1.0, 5.0})
            for (const Composition& c : kStandards) Store(1, c, {at, at + 0.05});
        unknownRows.push_back(Store(2, kUnknowns[0], {2, 3, 4}));
        unknownRows.push_back(Store(2, kUnknowns[1], {2.5, 3.5, 4.5}));
        DataGetMDBIndex(Files.RunFileName);
        DataRun(2);  // the analysis reads the run's options from the run
    }

    void Select(const std::vector<std::int16_t>& rowsToSelect) {
        AnalyzeUpdateList(0, {}, window.ListAnalyze);
        auto& list = window.ListAnalyze;
        for (std::size_t k = 0; k < list.ListCount(); ++k)
            list.Selected[k] = std::find(rowsToSelect.begin(), rowsToSelect.end(), list.ItemData[k]) !=
                               rowsToSelect.end();
    }

    // The average weight percents of each sample the window was shown.
    void Capture(const AnalysisContext& c, const SampleRecord& s) {
        AverageRecord average;
        MathArrayAverage(average, c.Analysis.LineWtPercents, s.DataRows, kChannels, s);
        auto& result = results[s.Numbers];
        result.clear();
        for (int i = 1; i <= kChannels; ++i) result.push_back(average.Averages[i]);
        goodLines[s.Numbers] = s.GoodDataRows;
    }

    // The one-sigma counting error, relative, of a concentration from
    // `lines` lines of the unknown against two lines of each of the two
    // standardisations.
    static double CountingSigma(double k, int lines) {
        const double net = k * kPure * kCountTime;
        const double unknown = std::sqrt(net + kBackground * kCountTime * 1.5) / net / std::sqrt(lines);
        const double standard = 1 / std::sqrt(kPure * kCountTime * 4);
        return std::hypot(unknown, standard);
    }

    // "Analyze" as the window runs it: the status window shown around it.
    void Analyze() {
        StatusFormShown shown(ProgressWindow::AnalysisStatus);
        AnalyzeAll(0, context(), *sample, *standard, window);
    }
    AnalysisContext& context() { return *context_; }

    bool noise = false;
    std::mt19937 random{24};
    std::map<int, int> sets;
    std::int16_t rows = 0;
    int lineNumbers = 0;
    std::vector<std::int16_t> unknownRows;
    AnalyzeWindowControls window;
    int changes = 0;
    std::map<int, std::vector<float>> results;
    std::map<int, int> goodLines;
    std::unique_ptr<SampleRecord> sample = std::make_unique<SampleRecord>();
    std::unique_ptr<SampleRecord> standard = std::make_unique<SampleRecord>();

private:
    std::unique_ptr<AnalysisContext> context_ = std::make_unique<AnalysisContext>();
    test::AnalysisGlobalsGuard globals_;
    test::Restore<ProgramFlags> flags_{Flags};
    test::Restore<ZAFRecord> zaf_{ZAF};
    test::Restore<ProgramFiles> files_{Files};
};

TEST_F(AnalysisRunTest, UnknownsComeBackThroughEveryCorrectionMethod) {
    struct Case {
        const char* what;
        int preset;        // the matrix correction the intensities were made with
        int correction;    // CorrectionFlag of the analysis
        double allowance;  // what the method itself may add, relative
        double nickel;     // the same for Ni, which nothing in these alloys fluoresces
    } cases[] = {
        {"ZAF", 2, 0, 0.0005, 0.0005},
        {"phi-rho-z", 10, 0, 0.0005, 0.0005},
        // Alpha factors from binaries follow absorption and atomic number
        // into the ternary to a few hundredths of a percent, as Ni shows (Fe
        // and Cr ka lie below its K edge). They cannot follow fluorescence:
        // Fe and Ni ka raise Cr ka by 14 to 22 % and Ni ka raises Fe ka by 3
        // to 4 % here, by amounts set by the absorption of the Fe and Ni
        // lines in the whole alloy, which no binary sees. Cr comes back
        // within 2 to 3 % through the fitted alphas; one constant across a
        // binary whose Cr alpha runs from 0.72 to 0.89 with the Cr content
        // misses its 10 % of Cr by over 4 %.
        {"constant alpha factors", 1, 1, 0.05, 0.001},
        {"linear alpha factors", 1, 2, 0.03, 0.001},
        {"polynomial alpha factors", 1, 3, 0.03, 0.001},
        {"calibration curve", 1, 4, 0.02, 0.02},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenRun(ProgramData.ProgramVersion, "RUN" + std::to_string(++run) + ".MDB");
        SampleIndex = {};
        RunStandardList = {};
        sets.clear();
        rows = 0;
        unknownRows.clear();
        results.clear();
        ZAFApplyPreset(c.preset);
        RunOptions.CorrectionFlag = 0;
        BuildRun();
        RunOptions.CorrectionFlag = static_cast<std::int16_t>(c.correction);
        DataRun(2);
        context() = AnalysisContext{};
        Select(unknownRows);
        ASSERT_NO_THROW(Analyze()) << (op().boxes.empty() ? "" : op().boxes.back().text);
        for (const Composition& u : kUnknowns) {
            ASSERT_EQ(results[u.number].size(), static_cast<std::size_t>(kChannels)) << u.name;
            for (int i = 0; i < kChannels; ++i) {
                const double expected = u.percents[static_cast<std::size_t>(i)];
                const double allowance = std::string(kSymbols[i]) == "Ni" ? c.nickel : c.allowance;
                EXPECT_NEAR(results[u.number][static_cast<std::size_t>(i)], expected, expected * allowance + 0.01)
                    << u.name << " " << kSymbols[i];
            }
        }
        EXPECT_TRUE(window.CommandKRawsEnabled == (c.correction == 0));
    }
}

TEST_F(AnalysisRunTest, WithCountingScatterTheUnknownsAreWithinTheirCountingStatistics) {
    noise = true;
    BuildRun();
    Select(unknownRows);
    ASSERT_NO_THROW(Analyze()) << (op().boxes.empty() ? "" : op().boxes.back().text);
    for (const Composition& u : kUnknowns) {
        const std::vector<double> k = TrueKRatios(u.percents);
        for (int i = 0; i < kChannels; ++i) {
            const double expected = u.percents[static_cast<std::size_t>(i)];
            const double sigma = CountingSigma(k[static_cast<std::size_t>(i)], 3) * expected;
            EXPECT_NEAR(results[u.number][static_cast<std::size_t>(i)], expected, 4 * sigma)
                << u.name << " " << kSymbols[i];
        }
    }
}

TEST_F(AnalysisRunTest, DetectionLimitsAndStatisticsArePrintedWhenTheSampleAsksForThem) {
    BuildRun();
    DataGetMDBSample(unknownRows[0], *sample);
    sample->DetectionLimitsFlags = true;
    AnalyzeSingle(context(), *sample, *standard, &window);
    const std::string log = op().logWindow + Log.WindowPending + Log.LogBuffer;
    for (const char* title : {"Results in Elemental Weight Percents",
                              "Detection limit at 99 % Confidence in Elemental Weight Percent (Single Line):",
                              "Percent Analytical Error (Single Line):",
                              "Range of Homogeneity in +/- Elemental Weight Percent (Average of Sample):",
                              "Analytical Sensitivity in Elemental Weight Percent (Average of Sample):"})
        EXPECT_NE(log.find(title), std::string::npos) << title;
    // The table left last is the sample-average sensitivity at five levels.
    EXPECT_GT(context().Analysis.LineConvertedPercents(1, 5), context().Analysis.LineConvertedPercents(1, 1));
}

// The range and transmission tables close each sample's report. An element
// left out of the quantification averages 0 and takes nothing from the
// tables; a sample with nothing quantified is told so, and the batch goes on
// to the next.
TEST_F(AnalysisRunTest, RangeTablesForEverySampleWithAConcentrationAndTheBatchGoesOn) {
    BuildRun();
    RunOptions.CalculateElectronandXrayRanges = true;
    DataRun(2);
    // Steel A without iron in the quantification; Steel B with nothing.
    const auto disable = [&](std::int16_t row, int channels) {
        DataGetMDBSample(row, *sample);
        for (int i = 1; i <= channels; ++i) sample->DisableQuantFlag[i] = 1;
        DataReplaceAddSample(1, row, *sample);
    };
    disable(unknownRows[0], 1);
    const std::int16_t nothing = Store(2, {3, "Steel C", {60, 25, 15}}, {3.2, 3.7});
    disable(nothing, kChannels);
    DataGetMDBIndex(Files.RunFileName);
    Select({unknownRows[0], nothing, unknownRows[1]});
    op().logWindow.clear();
    Log.LogBuffer.clear();
    Log.WindowPending.clear();
    ASSERT_NO_THROW(Analyze());
    const std::string log = op().logWindow + Log.WindowPending + Log.LogBuffer;
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "ZAFCalculateRanges");
    EXPECT_EQ(op().boxes[0].text, "No analyzed concentrations, calculate the concentrations first and try again");
    // Steel A and Steel B were analysed and tabulated, Steel B after the refusal.
    EXPECT_EQ(results.count(1), 1u);
    EXPECT_EQ(results.count(2), 1u);
    ASSERT_EQ(results[1].size(), 3u);
    EXPECT_EQ(results[1][0], 0) << "iron left out";
    EXPECT_NEAR(results[1][1], 20, 0.5);
    std::vector<std::size_t> tables;
    for (std::size_t at = log.find("Kanaya-Okayama Range"); at != std::string::npos;
         at = log.find("Kanaya-Okayama Range", at + 1))
        tables.push_back(at);
    ASSERT_EQ(tables.size(), 2u) << log;
    EXPECT_LT(log.find("Steel A"), tables[0]);
    EXPECT_LT(tables[0], log.find("Steel B"));
    EXPECT_LT(log.find("Steel B"), tables[1]);
    op().boxes.clear();
}

TEST_F(AnalysisRunTest, PauseBetweenSamplesWaitsForNextWithTheWindowsCommandsOff) {
    BuildRun();
    window.CheckPauseBetweenSamples = true;
    Select(unknownRows);
    std::vector<bool> commandsDuringPause, kRawsDuringPause;
    int shown = 0;
    window.Show = [&] { ++shown; };
    onPump = [&] {
        if (!op().nextEnabled) return;
        commandsDuringPause.push_back(window.CommandsEnabled);
        kRawsDuringPause.push_back(window.CommandKRawsEnabled);
        StatusFormNext();
    };
    ASSERT_NO_THROW(Analyze());
    EXPECT_EQ(results.size(), 2u);
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(commandsDuringPause, (std::vector<bool>{false, false}));
    EXPECT_EQ(kRawsDuringPause, (std::vector<bool>{true, true}));
    EXPECT_TRUE(window.CommandsEnabled);

    // One sample selected: no pause.
    commandsDuringPause.clear();
    Select({unknownRows[0]});
    Analyze();
    EXPECT_TRUE(commandsDuringPause.empty());
}

TEST_F(AnalysisRunTest, CancelDuringThePauseRestoresTheWindowAndStopsTheRemainingSamples) {
    BuildRun();
    window.CheckPauseBetweenSamples = true;
    int restored = 0;
    window.SetEnables = [&] { ++restored; };
    Select(unknownRows);
    onPump = [&] {
        if (op().nextEnabled) StatusFormCancel(ProgressWindow::AnalysisStatus);
    };
    EXPECT_THROW(Analyze(), Abort);
    EXPECT_EQ(results.size(), 1u);  // the first sample only
    EXPECT_EQ(restored, 1);
    EXPECT_TRUE(window.CommandsEnabled);
    EXPECT_FALSE(op().analysisStatus.visible);
    EXPECT_TRUE(op().boxes.empty());
}

TEST_F(AnalysisRunTest, CancelDuringACalculationStopsWithoutAMessageAndAllowsTheNext) {
    BuildRun();
    Select(unknownRows);
    op().onProgressLabel = [](ProgressWindow, const std::string& text) {
        if (text.rfind("Calculating Line", 0) == 0) StatusFormCancel(ProgressWindow::AnalysisStatus);
    };
    EXPECT_THROW(Analyze(), Abort);
    EXPECT_TRUE(op().boxes.empty());
    EXPECT_TRUE(results.empty());
    EXPECT_FALSE(Flags.AnalyzeSingleInProgress);
    op().onProgressLabel = nullptr;
    EXPECT_NO_THROW(Analyze()) << (op().boxes.empty() ? "" : op().boxes.back().title + ": " + op().boxes.back().text);
    EXPECT_EQ(results.size(), 2u);
}

TEST_F(AnalysisRunTest, ABatchHoldsTheBusyPointerOnceAndLetsEventsRunAtEachSampleOnAStillClock) {
    BuildRun();
    Select(unknownRows);
    ASSERT_GE(unknownRows.size(), 2u);
    pumpStepMs = 0;  // events are owed to each sample, whatever the clock
    int passes = 0;
    int passesNotBusy = 0;
    std::map<int, int> passesPerSample;
    int analysing = 0;
    op().onProgressLabel = [&](ProgressWindow, const std::string& text) {
        if (text.rfind("Calculating Line", 0) == 0) analysing = static_cast<int>(results.size()) + 1;
    };
    onPump = [&] {
        ++passes;
        if (op().hourglassDepth <= 0) ++passesNotBusy;
        if (analysing > 0) ++passesPerSample[analysing];
    };
    Analyze();
    EXPECT_EQ(results.size(), unknownRows.size());
    EXPECT_EQ(passesNotBusy, 0) << "the busy pointer stays up between the reads of the walk";
    for (int k = 1; k <= static_cast<int>(unknownRows.size()); ++k) {
        EXPECT_GE(passesPerSample[k], 1) << "sample " << k << " lets events run";
        EXPECT_LE(passesPerSample[k], 2) << "sample " << k << ": once, and at the end of the walk";
    }
    EXPECT_EQ(op().hourglassDepth, 0);

    // An event of the first sample's pass that cancels ends the walk there.
    results.clear();
    onPump = [] { StatusFormCancel(ProgressWindow::AnalysisStatus); };
    EXPECT_THROW(Analyze(), Abort);
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(op().hourglassDepth, 0);
    onPump = nullptr;
    op().onProgressLabel = nullptr;
}

TEST_F(AnalysisRunTest, ASecondAnalysisFromTheEventsOfTheFirstIsRefusedAndLeavesItsSampleAlone) {
    BuildRun();
    auto other = std::make_unique<SampleRecord>();
    DataGetMDBSample(unknownRows[1], *other);
    const SampleRecord before = *other;
    bool tried = false;
    op().onProgressLabel = [&](ProgressWindow, const std::string& text) {
        if (tried || text.rfind("Calculating Line", 0) != 0) return;
        tried = true;
        EXPECT_THROW(AnalyzeSingle(context(), *other, *standard), Abort);
    };
    Select({unknownRows[0]});
    ASSERT_NO_THROW(Analyze());
    ASSERT_TRUE(tried);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "AnalyzeSingle");
    EXPECT_EQ(op().boxes[0].text, "Analysis calculation is already in progress, please try again later");
    EXPECT_EQ(op().boxes[0].style, MsgBoxStyle::Exclamation);
    EXPECT_FALSE(other->CountsCorrectedFlag);
    EXPECT_EQ(other->OnCount, before.OnCount);
    EXPECT_NEAR(results[1][0], 70, 0.05);  // the first analysis went on
}

TEST_F(AnalysisRunTest, SamplesWithoutGoodLinesAndWavescans) {
    BuildRun();
    // A wavescan and an unknown whose lines are all deleted.
    auto wave = Layout(3, 1, "scan", 1);
    wave->Number[1] = static_cast<std::int16_t>(++lineNumbers);
    DataReplaceAddSample(0, ++rows, *wave);
    const std::int16_t waveRow = rows;
    auto empty = Layout(2, 3, "empty", 1);
    empty->Number[1] = static_cast<std::int16_t>(++lineNumbers);
    empty->Status[1] = 0;
    empty->GoodDataRows = 0;
    DataReplaceAddSample(0, ++rows, *empty);
    const std::int16_t emptyRow = rows;
    DataGetMDBIndex(Files.RunFileName);

    Select({waveRow});
    EXPECT_NO_THROW(Analyze()) << (op().boxes.empty() ? "" : op().boxes.back().title + ": " + op().boxes.back().text);
    EXPECT_TRUE(results.empty());
    EXPECT_TRUE(op().boxes.empty());

    // In a batch it is left out by name, and the batch goes on.
    Select({emptyRow, unknownRows[0]});
    EXPECT_NO_THROW(Analyze());
    EXPECT_EQ(results.size(), 1u);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "AnalyzeAll");
    DataGetMDBSample(emptyRow, *sample);
    EXPECT_EQ(op().boxes[0].text, "Left out, every data line is deleted:\r\n" + TypeLoadString(*sample));
    op().boxes.clear();

    Select({emptyRow});
    EXPECT_THROW(Analyze(), Abort);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "AnalyzeAll");
    EXPECT_EQ(op().boxes[0].text, "No data or no undeleted data lines for sample " + SampleGetString(emptyRow));
}

// A line whose counts never reached the file (a stop between the line and
// its counts) is no measurement: the unknown comes back from its other lines.
TEST_F(AnalysisRunTest, ALineWithoutCountsIsLeftOutOfTheAverages) {
    ZAFApplyPreset(2);
    BuildRun();
    const std::int16_t steel = unknownRows[0];
    {
        Database db = OpenFile(false);
        db.Execute("DELETE FROM Count WHERE CountToRow = ? AND LineOrder = 2", {steel});
    }
    Select({steel});
    ASSERT_NO_THROW(Analyze()) << (op().boxes.empty() ? "" : op().boxes.back().text);
    const Composition& u = kUnknowns[0];
    ASSERT_EQ(results[u.number].size(), static_cast<std::size_t>(kChannels));
    for (int i = 0; i < kChannels; ++i) {
        const double expected = u.percents[static_cast<std::size_t>(i)];
        EXPECT_NEAR(results[u.number][static_cast<std::size_t>(i)], expected, expected * 0.0005 + 0.01) << kSymbols[i];
    }
    EXPECT_EQ(goodLines[u.number], 2);
    EXPECT_NE((op().logWindow + Log.WindowPending + Log.LogBuffer).find("has no counts in " + Files.RunFileName), std::string::npos);
}

TEST_F(AnalysisRunTest, SelectedLinesAreTakenByTheirNumbersInTheSampleAnalysed) {
    BuildRun();
    Select(unknownRows);
    window.ListAnalyze.ListIndex = static_cast<int>(window.ListAnalyze.ListCount()) - 1;  // unknown 2
    DataGetMDBSample(unknownRows[0], *sample);
    const std::int16_t ofUnknown1 = sample->Number[2];
    DataGetMDBSample(unknownRows[1], *sample);

    // Rows of a grid that shows unknown 1 select nothing of unknown 2.
    window.GridDataSelectedLines = {ofUnknown1};
    EXPECT_THROW(AnalyzeAll(1, context(), *sample, *standard, window), Abort);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "AnalyzeSetSelected");
    EXPECT_EQ(op().boxes[0].text, "No lines in data grid were selected");
    EXPECT_TRUE(results.empty());

    window.GridDataSelectedLines = {sample->Number[1], sample->Number[3]};
    ASSERT_NO_THROW(AnalyzeAll(1, context(), *sample, *standard, window));
    EXPECT_EQ(goodLines[2], 2);
    EXPECT_EQ(sample->Status[2], 0);
    EXPECT_EQ(window.ListAnalyze.SelectedRows(), std::vector<std::int16_t>{unknownRows[1]});
}

TEST_F(AnalysisRunTest, CombinedAnalysisOfTwoSamplesMeasuringDifferentElements) {
    BuildRun();
    // Fe and Ni of unknown 1 measured in one sample, Cr in another, on the
    // same points.
    DataGetMDBSample(unknownRows[0], *sample);
    auto crOnly = std::make_unique<SampleRecord>(*sample);
    sample->AnalyzedChannelCount = sample->ChannelCount = 2;
    sample->Numbers = 11;
    crOnly->Numbers = 12;
    InitElement(1, *crOnly);
    InitElement(2, *crOnly);
    crOnly->Symbol[1] = "Cr";
    crOnly->Xray[1] = "ka";
    crOnly->Motor[1] = kMotors[2];
    crOnly->Crystal[1] = "LIF";
    crOnly->Order[1] = 1;
    crOnly->StdAssign[1] = 3;
    crOnly->KiloVoltsArray[1] = 15;
    crOnly->TakeOffArray[1] = 40;
    crOnly->OnPeak[1] = 100;
    crOnly->HiPeak[1] = 110;
    crOnly->LoPeak[1] = 90;
    for (int j = 1; j <= 3; ++j) {
        crOnly->OnCount[1][j] = crOnly->OnCount[3][j];
        crOnly->HiCount[1][j] = crOnly->HiCount[3][j];
        crOnly->LoCount[1][j] = crOnly->LoCount[3][j];
        crOnly->OnCountTime[1][j] = crOnly->HiCountTime[1][j] = crOnly->LoCountTime[1][j] = kCountTime;
        sample->Number[j] = static_cast<std::int16_t>(++lineNumbers);
        crOnly->Number[j] = static_cast<std::int16_t>(++lineNumbers);
    }
    crOnly->AnalyzedChannelCount = crOnly->ChannelCount = 1;
    DataReplaceAddSample(0, ++rows, *sample);
    const std::int16_t feNi = rows;
    DataReplaceAddSample(0, ++rows, *crOnly);
    const std::int16_t cr = rows;
    DataGetMDBIndex(Files.RunFileName);

    auto combined = std::make_unique<SampleRecord>();
    Select({feNi});
    EXPECT_THROW(AnalyzeCombined(context(), *combined, *standard, window), Abort);
    EXPECT_EQ(op().boxes.back().text, "Less than two samples selected for combined analysis");

    RunOptions.CorrectionFlag = 2;
    Select({feNi, cr});
    EXPECT_THROW(AnalyzeCombined(context(), *combined, *standard, window), Abort);
    EXPECT_EQ(op().boxes.back().title, "AnalyzeCombined");
    EXPECT_EQ(op().boxes.back().text, "Only ZAF or Phi-Rho-Z methods are allowed for combined analysis");

    RunOptions.CorrectionFlag = 0;
    ASSERT_NO_THROW(AnalyzeCombined(context(), *combined, *standard, window)) << op().boxes.back().text;
    EXPECT_FALSE(combined->CombinedConditionsFlag);
    EXPECT_TRUE(combined->CombinedSampleFlag);
    EXPECT_TRUE(window.CommandKRawsEnabled);
    ASSERT_EQ(results[1].size(), 3u);  // analysed as unknown 1
    for (int i = 0; i < kChannels; ++i)
        EXPECT_NEAR(results[1][static_cast<std::size_t>(i)], kUnknowns[0].percents[static_cast<std::size_t>(i)],
                    0.05)
            << kSymbols[i];
}

// Whatever sample the Analyze window's context last analysed, or the batch
// before it, a sample's results are those of the same sample analysed alone
// from a fresh state: the standard arrays kept from one sample are used for
// the next only when they were built from what that sample reads. The run
// holds standards at 15 kV and, with 31 % more on Fe and 12 % more on Ni and
// Cr, at 20 kV, a plain unknown at 15 kV twice, the same at 20 kV, and one
// measuring Fe at 20 kV and Ni and Cr at 15 kV under combined conditions.
// Iron, nickel and chromium are measured once more at each voltage on the
// peak only on the channels of the elements they lack, as MAN standards
// whose background rises with their mean atomic number (Cr 24, Fe 26, Ni 28)
// and with the voltage. The volatile and MAN unknowns count Fe for 20 s, Ni
// for 10 s and Cr for 15 s: one whose Fe decays as that of an assigned
// calibration sample does, one whose Ni decays on every line at a rate of
// its own stored with the line, Cr on the peak only (fitted to the first
// order, corrected for absorption) at 15 kV against alloy 5, itself measured
// on the peak only too, at 20 kV against chromium, and under combined
// conditions, and one with both, the Fe decay and Ni on the peak only.
TEST_F(AnalysisRunTest, ASampleAnalysedAfterAnyOtherEqualsItAnalysedAlone) {
    const std::vector<double> at20 = {1.31, 1.12, 1.12};
    const auto twentyKilovolts = [&](SampleRecord& s) {
        s.KiloVolts = 20;
        for (int i = 1; i <= kChannels; ++i) s.KiloVoltsArray[i] = 20;
        return at20;
    };
    // The on-peak background of the MAN standards at 15 kV, by standard number.
    const std::map<int, float> manBackground = {{1, 49}, {2, 53}, {3, 46}};
    const auto manStandard = [&](SampleRecord& s) {
        const float scale = s.KiloVolts == 20 ? 1.2f : 1.0f;
        for (int i = 1; i <= kChannels; ++i) {
            if (i == s.Numbers) continue;  // its own element keeps its off-peaks
            s.BackgroundType[i] = 1;
            for (int j = 1; j <= s.DataRows; ++j) {
                s.OnCount[i][j] = manBackground.at(s.Numbers) * scale;
                s.HiCount[i][j] = s.LoCount[i][j] = 0;
            }
        }
    };
    // A channel measured on the peak only.
    const auto peakOnly = [](SampleRecord& s, int i) {
        s.BackgroundType[i] = 1;
        for (int j = 1; j <= s.DataRows; ++j) s.HiCount[i][j] = s.LoCount[i][j] = 0;
    };
    BuildRun();
    for (double at : {1.0, 5.0})
        for (int k = 0; k < 3; ++k) Store(1, kStandards[k], {at + 0.1, at + 0.15}, twentyKilovolts);
    for (double at : {1.2, 5.2})
        for (int k = 0; k < 3; ++k) {
            Store(1, kStandards[k], {at, at + 0.05}, {}, manStandard);
            Store(1, kStandards[k], {at + 0.1, at + 0.15}, twentyKilovolts, manStandard);
        }
    // Alloy 5, the Cr ka standard of the MAN unknowns at 15 kV, measured
    // once more on the peak only on Cr: its intensity is corrected by the
    // MAN fit too.
    for (double at : {1.25, 5.25}) Store(1, kStandards[4], {at, at + 0.05}, {}, [&](SampleRecord& s) { peakOnly(s, 3); });
    const Composition steel = kUnknowns[0];
    std::map<std::string, std::int16_t> row;
    row["plain"] = Store(2, {11, "Plain", steel.percents}, {2, 3, 4});
    const auto feAt20 = [&](SampleRecord& s) {
        s.CombinedConditionsFlag = true;
        s.KiloVoltsArray[1] = 20;
        return std::vector<double>{at20[0], 1, 1};
    };
    row["combined"] = Store(2, {12, "Combined", steel.percents}, {2.2, 3.2, 4.2}, feAt20);
    row["plain again"] = Store(2, {13, "Plain again", steel.percents}, {2.4, 3.4, 4.4});
    row["plain at 20 kV"] = Store(2, {14, "Plain at 20 kV", steel.percents}, {2.6, 3.6, 4.6}, twentyKilovolts);
    row["iron standard"] = 1;  // the first row: iron at 1 hour, analysed as a sample

    // Fe, Ni and Cr counted for 20, 10 and 15 s; the net rate of a volatile
    // channel is what is left of its rate at the start after its count time.
    const std::vector<float> countTimes = {20, 10, 15};
    const auto counted = [&](SampleRecord& s) {
        for (int j = 1; j <= s.DataRows; ++j)
            for (int i = 1; i <= kChannels; ++i) s.OnCountTime[i][j] = countTimes[static_cast<std::size_t>(i - 1)];
    };
    const auto decayed = [&](SampleRecord& s, int i, int j, double perSecond) {
        const double net = s.OnCount[i][j] - kBackground;
        s.OnCount[i][j] = static_cast<float>(net * std::exp(perSecond * s.OnCountTime[i][j]) + kBackground);
    };
    // The run's MAN standards, of every sample measuring the channel: of Ni
    // ka iron and chromium, of Cr ka iron and nickel, each fitted to the
    // first order, that of Cr ka to intensities corrected for absorption.
    {
        auto assignments = Layout(2, 99, "MAN assignments", 1);
        for (const auto& [i, standards] : std::map<int, std::vector<std::int16_t>>{{2, {1, 3}}, {3, {1, 2}}}) {
            for (std::size_t n = 0; n < standards.size(); ++n)
                assignments->MANStdAssign[static_cast<int>(n) + 1][i] = standards[n];
            assignments->MANLinearFitOrder[i] = 1;
        }
        assignments->MANAbsCorFlag[3] = 1;
        DataMAN(2, *assignments);
    }
    // Fe of the assigned calibration sample decays by 0.2 % a second; Ni of
    // the self-calibrated one by 0.5 % a second on its first line and 0.75 %
    // on its second.
    constexpr double kFeDecay = -0.002;
    const auto niDecay = [](int line) { return -0.0025 * (1 + line); };
    constexpr std::int16_t kCalibration = 21;
    const double start = 2.7;
    Store(2, {kCalibration, "Fe calibration", steel.percents}, {start, start + 10 / 3600.0, start + 30 / 3600.0}, {},
          [&](SampleRecord& s) {
              s.VolatileAcquisitionTypes = 2;
              for (int j = 1; j <= s.DataRows; ++j)
                  s.OnCount[1][j] *= static_cast<float>(std::exp(kFeDecay * (s.DateTime[j] - s.DateTime[1]) * 86400));
          });
    const auto feVolatile = [&](SampleRecord& s) {
        s.VolatileCorrectionUnks[1] = kCalibration;
        for (int j = 1; j <= s.DataRows; ++j) decayed(s, 1, j, kFeDecay);
    };
    row["volatile"] = Store(2, {15, "Volatile", steel.percents}, {2.8, 3.3, 3.8}, {}, [&](SampleRecord& s) {
        counted(s);
        feVolatile(s);
    });
    const std::vector<double> selfHours = {3.1, 3.6};
    row["volatile self"] = Store(2, {16, "Volatile self", steel.percents}, selfHours, {}, [&](SampleRecord& s) {
        counted(s);
        s.VolatileAcquisitionTypes = 1;
        s.VolatileCorrectionUnks[2] = s.Numbers;
        for (int j = 1; j <= s.DataRows; ++j) decayed(s, 2, j, niDecay(j));
    });
    // Its points: four 2 s counts of Ni on each line.
    for (std::int16_t j = 1; j <= 2; ++j)
        for (std::int16_t k = 1; k <= 4; ++k) {
            const double seconds = 2.0 * (k - 1);
            DataVolatileSendData(row["volatile self"], j, 2, k, static_cast<float>(2000 * std::exp(niDecay(j) * seconds)),
                                 2, Hours(selfHours[static_cast<std::size_t>(j - 1)]) + seconds / 86400);
        }
    row["MAN"] = Store(2, {17, "MAN", steel.percents}, {2.3, 3.9}, {}, [&](SampleRecord& s) {
        counted(s);
        peakOnly(s, 3);
        s.StdAssign[3] = 5;
    });
    row["MAN at 20 kV"] = Store(2, {18, "MAN at 20 kV", steel.percents}, {2.9, 4.3}, twentyKilovolts,
                                [&](SampleRecord& s) {
                                    counted(s);
                                    peakOnly(s, 3);
                                    // the background under Cr ka at 20 kV
                                    for (int j = 1; j <= s.DataRows; ++j) s.OnCount[3][j] += 0.2f * kBackground;
                                });
    row["combined MAN"] = Store(2, {20, "Combined MAN", steel.percents}, {2.1, 4.4}, feAt20, [&](SampleRecord& s) {
        counted(s);
        peakOnly(s, 3);
        s.StdAssign[3] = 5;
    });
    row["volatile and MAN"] = Store(2, {19, "Volatile and MAN", steel.percents}, {3.2, 3.7}, {}, [&](SampleRecord& s) {
        counted(s);
        feVolatile(s);
        peakOnly(s, 2);
    });
    RunOptions.UseVolElFlag = RunOptions.UseMANAbsFlag = true;
    DataRun(2);
    DataGetMDBIndex(Files.RunFileName);

    // Every line's weight percents of each sample the window was shown, by
    // name; and its corrections: the background subtracted and the volatile
    // correction on each channel.
    std::map<std::string, std::vector<float>> shown, shownCorrections;
    window.ShowResults = [&](const AnalysisContext& c, const SampleRecord& s) {
        std::vector<float>& lines = shown[s.Names];
        std::vector<float>& corrections = shownCorrections[s.Names];
        lines.clear();
        corrections.clear();
        for (int j = 1; j <= s.DataRows; ++j)
            for (int i = 1; i <= kChannels; ++i) {
                lines.push_back(c.Analysis.LineWtPercents(i, j));
                corrections.push_back(s.BackgroundCounts(i, j));
                corrections.push_back(c.LineResults.AnalysisVolatilePercents[i][j]);
            }
    };
    const auto press = [&](AnalysisContext& c, const std::vector<std::int16_t>& rows) {
        Select(rows);
        StatusFormShown status(ProgressWindow::AnalysisStatus);
        ASSERT_NO_THROW(AnalyzeAll(0, c, *sample, *standard, window))
            << (op().boxes.empty() ? "" : op().boxes.back().title + ": " + op().boxes.back().text);
    };
    std::map<std::string, std::vector<float>> alone, aloneCorrections;
    for (const auto& [name, r] : row) {
        auto fresh = std::make_unique<AnalysisContext>();
        press(*fresh, {r});
        alone[name] = shown[sample->Names];
        aloneCorrections[name] = shownCorrections[sample->Names];
    }
    ASSERT_EQ(alone.size(), row.size());
    // The kinds differ, or the comparisons below could not tell them apart;
    // the volatile and MAN corrections are made: without them Fe would come
    // back 4 % low, Ni 3 to 5 % and Cr 5 % high. At 20 kV the intensities
    // are those at 15 kV scaled, which the matrix correction at 20 kV does
    // not return to the steel: a MAN sample there returns what the plain one
    // does.
    EXPECT_NE(alone["plain"], alone["combined"]);
    EXPECT_NE(alone["plain"], alone["plain at 20 kV"]);
    EXPECT_NE(alone["MAN"], alone["MAN at 20 kV"]);
    const struct {
        const char* name;
        int channel;
        const char* like;  // the sample whose first line it returns; none for the steel
        double allowance;
    } corrected[] = {{"plain", 0, nullptr, 0.05},          {"volatile", 0, nullptr, 0.05},
                     {"volatile self", 1, nullptr, 0.05},  {"MAN", 2, nullptr, 0.05},
                     {"MAN at 20 kV", 2, "plain at 20 kV", 0.05}, {"combined MAN", 2, nullptr, 0.05},
                     {"volatile and MAN", 0, nullptr, 0.05},
                     {"volatile and MAN", 1, nullptr, 0.05}};
    for (const auto& c : corrected) {
        const std::vector<float>& lines = alone[c.name];
        ASSERT_GE(lines.size(), static_cast<std::size_t>(kChannels)) << c.name;
        const auto at = static_cast<std::size_t>(c.channel);
        const double expected = c.like ? alone[c.like][at] : steel.percents[at];
        for (std::size_t k = at; k < lines.size(); k += kChannels)
            EXPECT_NEAR(lines[k], expected, c.allowance) << c.name << " " << kSymbols[c.channel];
    }

    const std::vector<std::vector<std::string>> orders = {
        {"plain", "combined", "plain again", "plain"},
        {"combined", "plain"},
        {"plain", "plain at 20 kV", "plain"},
        {"plain at 20 kV", "combined", "plain at 20 kV"},
        {"plain", "iron standard", "plain again"},
        {"combined", "iron standard", "combined"},
        {"volatile", "plain", "volatile"},
        {"plain", "volatile", "plain again"},
        {"combined", "volatile", "combined", "volatile self"},
        {"volatile", "plain at 20 kV", "volatile self", "plain at 20 kV"},
        {"volatile self", "volatile", "volatile self"},
        {"MAN", "plain", "MAN"},
        {"plain", "MAN", "plain again"},
        {"combined", "MAN", "combined", "MAN"},
        {"MAN", "MAN at 20 kV", "MAN", "plain at 20 kV", "MAN at 20 kV"},
        {"plain at 20 kV", "MAN", "plain at 20 kV"},
        {"MAN", "volatile", "MAN", "volatile self", "MAN"},
        {"volatile and MAN", "MAN", "volatile", "volatile and MAN", "plain", "volatile and MAN"},
        {"MAN at 20 kV", "volatile and MAN", "combined", "volatile and MAN"},
        {"MAN", "iron standard", "MAN"},
        {"volatile", "iron standard", "volatile and MAN", "iron standard"},
        {"combined MAN", "MAN", "combined MAN", "combined", "combined MAN"},
        {"combined", "combined MAN", "MAN at 20 kV", "combined MAN"},
    };
    for (const std::vector<std::string>& order : orders) {
        // One press of Analyze for each sample, on the window's own context.
        auto context = std::make_unique<AnalysisContext>();
        std::string trace;
        for (const std::string& name : order) {
            trace += (trace.empty() ? "" : " -> ") + name;
            SCOPED_TRACE(trace);
            press(*context, {row[name]});
            EXPECT_EQ(shown[sample->Names], alone[name]);
            EXPECT_EQ(shownCorrections[sample->Names], aloneCorrections[name]);
        }
    }
    // Select All: every sample in one batch, in the run's order, after the
    // window last analysed the combined sample.
    auto context = std::make_unique<AnalysisContext>();
    press(*context, {row["combined"]});
    shown.clear();
    shownCorrections.clear();
    std::vector<std::int16_t> all;
    for (const auto& [name, r] : row) all.push_back(r);
    press(*context, all);
    for (const auto& [name, r] : row) {
        SCOPED_TRACE("Select All: " + name);
        DataGetMDBSample(r, *sample);
        EXPECT_EQ(shown[sample->Names], alone[name]);
        EXPECT_EQ(shownCorrections[sample->Names], aloneCorrections[name]);
    }
}

// In a batch, a sample whose every line the count corrections refuse is
// reported in the log and in one box at the end, and skipped; the samples
// after it are analysed.
TEST_F(AnalysisRunTest, ASampleWithNoAnalysableLineIsSkippedAndTheBatchGoesOn) {
    BuildRun();
    RunOptions.UseBeamDriftCorrectionFlag = true;
    RunOptions.CorrectionFlag = 0;  // the k-ratios are offered after an analysis
    ProgramData.NominalBeam = 20;
    DataRun(2);
    // Unknown 1 again as a combined-conditions sample whose Cr channel has no
    // beam reading of its own conditions on any line.
    DataGetMDBSample(unknownRows[0], *sample);
    sample->Numbers = 3;
    sample->Names = "Steel C";
    sample->CombinedConditionsFlag = true;
    for (int j = 1; j <= sample->DataRows; ++j) {
        sample->Number[j] = static_cast<std::int16_t>(++lineNumbers);
        for (int i = 1; i <= kChannels; ++i) sample->OnBeamCountsArray[j][i] = i == 3 ? 0 : 20;
    }
    DataReplaceAddSample(0, ++rows, *sample);
    const std::int16_t refused = rows;
    // Unknown 2 again after it.
    DataGetMDBSample(unknownRows[1], *sample);
    sample->Numbers = 4;
    sample->Names = "Steel D";
    for (int j = 1; j <= sample->DataRows; ++j) sample->Number[j] = static_cast<std::int16_t>(++lineNumbers);
    DataReplaceAddSample(0, ++rows, *sample);
    const std::int16_t after = rows;
    DataGetMDBIndex(Files.RunFileName);
    Log.LogBuffer.clear();
    Log.WindowPending.clear();
    op().logWindow.clear();

    DataGetMDBSample(refused, *sample);
    const std::string label = TypeLoadString(*sample);
    const std::string box =
        "Left out, no data line can be analysed (the log names the channels without a beam current reading):\r\n" +
        label;
    Select({unknownRows[0], refused, after});
    ASSERT_NO_THROW(Analyze()) << (op().boxes.empty() ? "" : op().boxes.back().text);
    EXPECT_EQ(results.size(), 2u);
    EXPECT_EQ(results.count(1), 1u);
    EXPECT_EQ(results.count(4), 1u) << "the sample after the refused one is analysed";
    const std::string log = op().logWindow + Log.WindowPending + Log.LogBuffer;
    EXPECT_NE(log.find("WARNING- No data line of " + label +
                       " can be analysed; the log names the channels without a beam current reading; the sample is "
                       "skipped"),
              std::string::npos)
        << log;
    // Named once more in one box at the end; the k-ratios and the spreadsheet
    // hand on the last sample, which was analysed.
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "AnalyzeAll");
    EXPECT_EQ(op().boxes[0].text, box);
    EXPECT_TRUE(window.CommandKRawsEnabled);
    op().boxes.clear();

    // A batch ending on it leaves nothing for them to hand on.
    results.clear();
    Select({unknownRows[0], refused});
    ASSERT_NO_THROW(Analyze());
    EXPECT_EQ(results.size(), 1u);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].text, box);
    EXPECT_FALSE(window.CommandKRawsEnabled);
    EXPECT_FALSE(window.CommandExcelEnabled);
    op().boxes.clear();

    // Alone, it is refused with a box, as before.
    results.clear();
    Select({refused});
    EXPECT_THROW(Analyze(), Abort);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "AnalyzeSingle");
    op().boxes.clear();
}

}  // namespace
}  // namespace tarvelin
