// Every printed result of one fixed run, analysed under each family of
// matrix corrections, against the printouts the program gave when the
// expected file was made: the concentrations, k-ratios, detection limits and
// the rest of each sample's printout must stay the same to the last digit.
// Beside the printouts the file holds, after each sample, its line weight
// percents, k-ratios and matrix factors with every digit of the float.
//
// After a deliberate change of a printout, rewrite the expected file and
// review its diff:
//   TARVELIN_REWRITE_ANALYSIS_GOLDEN=1 build/tests/test_app --gtest_filter='AnalysisGolden*'
// (the file is tests/data/analysis-golden.txt of the source tree).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/analysis_driver.h"
#include "app/startup.h"
#include "app/tarv_form.h"
#include "base/empirical_values.h"
#include "base/files.h"
#include "base/globals.h"
#include "base/log.h"
#include "base/program_data.h"
#include "base/repeated_work.h"
#include "base/run_lists.h"
#include "base/settings.h"
#include "database/empirical_factors.h"
#include "database/engine.h"
#include "database/run_options.h"
#include "database/samples.h"
#include "physics/zaf_presets.h"
#include "support/program_state.h"

namespace tarvelin {
namespace {

constexpr int kElements = 10;
// Ka lines of Si and Ti to Zn, each with its pure standard (numbered by Z).
const int kZ[kElements] = {14, 22, 23, 24, 25, 26, 27, 28, 29, 30};
const char* const kSymbols[kElements] = {"Si", "Ti", "V", "Cr", "Mn", "Fe", "Co", "Ni", "Cu", "Zn"};
constexpr int kUnknowns = 24;

const std::string kGoldenFile = std::string(TARVELIN_TEST_DATA) + "/analysis-golden.txt";

// One analysis of the whole run: its name in the expected file and the
// options it sets before the run is analysed.
struct Pass {
    std::string name;
    std::int16_t correction;  // CorrectionFlag
    int preset;               // IZAF
    std::int16_t macTable;    // MACTypeFlag
    bool empiricalMACs;       // UseMACFlag, with one empirical MAC in the run
    bool standards = false;   // the standards analysed too, not only the unknowns
};

std::vector<Pass> Passes() {
    std::vector<Pass> passes;
    for (int preset = 1; preset <= kZAFPresetCount; ++preset)
        passes.push_back({"ZAF or phi-rho-z preset " + std::to_string(preset), 0, preset, 1, false, preset == 1});
    for (std::int16_t alpha = 1; alpha <= 3; ++alpha)
        passes.push_back({"alpha factors " + std::to_string(alpha), alpha, 1, 1, false});
    passes.push_back({"preset 9 with MAC table 4", 0, 9, 4, false});
    passes.push_back({"preset 1 with an empirical MAC", 0, 1, 1, true});
    return passes;
}

std::string Digits(const AnalysisContext& c, const SampleRecord& s);

class AnalysisGoldenTest : public test::ProgramStateTest {
protected:
    void SetUp() override {
        ProgramStateTest::SetUp();
        op().answers.push_back(MsgBoxAnswer::No);  // no instrument
        FormMAINStartUp(Executable(), "");
        const std::string run = folder() + "UserData/GOLDEN.MDB";
        op().fileAnswers.push_back(run);
        op().fileInfoAnswers.push_back({});
        TarvFormOpenNewFile();
        Settings.LogWindowBufferSize = 1 << 30;
        RunOptions.UseDeadtimeCorrectionFlag = true;
        RunOptions.UseBeamDriftCorrectionFlag = true;
        DataRun(2);
        int row = 0;
        // Each pure standard at 0 and 10 hours, 2 % brighter at the end.
        for (int set = 1; set <= 2; ++set)
            for (int e = 0; e < kElements; ++e) {
                SampleRecord s = Layout(1, kZ[e], kElements);
                s.Sets = static_cast<std::int16_t>(set);
                std::vector<double> fractions(kElements, 0.0);
                fractions[static_cast<std::size_t>(e)] = 1;
                Store(s, ++row, 3, set == 1 ? 0 : 10, fractions);
            }
        // Unknowns in between: every third one of four elements only, every
        // fourth one with detection limits and atomic percents printed.
        for (int n = 1; n <= kUnknowns; ++n) {
            const int channels = n % 3 == 0 ? 4 : kElements;
            SampleRecord s = Layout(2, n, channels);
            s.DetectionLimitsFlags = n % 4 == 0;
            s.AtomicPercentFlags = n % 4 == 1;
            std::vector<double> fractions;
            for (int c = 1; c <= channels; ++c) fractions.push_back(0.1 * (1 + 0.5 * std::sin(0.7 * n + c)));
            Store(s, ++row, 2 + n % 4, 10.0 * n / (kUnknowns + 1), fractions);
        }
        DataGetMDBIndex(run);
    }

    // Channels 1..channels of the standards' elements (the four-element
    // layout takes Si, Fe, Ni and Cu).
    static SampleRecord Layout(int type, int number, int channels) {
        static const int kFour[] = {0, 5, 7, 8};
        SampleRecord s;
        InitSample(s);
        s.Types = static_cast<std::int16_t>(type);
        s.Numbers = static_cast<std::int16_t>(number);
        s.Sets = 1;
        s.Names = type == 1 ? "Standard" : "Alloy " + std::to_string(number);
        s.TakeOffs = 40;
        s.KiloVolts = 20;
        s.BeamCurrents = 20;
        for (int c = 1; c <= channels; ++c) {
            const int e = channels == kElements ? c - 1 : kFour[c - 1];
            s.Symbol[c] = kSymbols[e];
            s.Xray[c] = "ka";
            s.Motor[c] = static_cast<std::int16_t>(e == 0 ? 1 : 2 + e % 4);
            s.Crystal[c] = e == 0 ? "TAP" : "LIF";
            s.NumCat[c] = 1;
            s.Order[c] = 1;
            s.StdAssign[c] = static_cast<std::int16_t>(kZ[e]);
            s.TakeOffArray[c] = 40;
            s.KiloVoltsArray[c] = 20;
            s.OnPeak[c] = 100;
            s.HiPeak[c] = 110;
            s.LoPeak[c] = 90;
            s.DeadTime[c] = 2e-6f;
        }
        s.AnalyzedChannelCount = s.ChannelCount = static_cast<std::int16_t>(channels);
        return s;
    }

    // Stores `lines` lines measured from `hours` on: on-peak counts of the
    // channels' fractions of their pure standards, off-peak counts sloping,
    // the beam and the spectrometers drifting, a fixed pattern of scatter.
    void Store(SampleRecord& s, int row, int lines, double hours, const std::vector<double>& fractions) {
        s.DataRows = s.GoodDataRows = static_cast<std::int16_t>(lines);
        for (int j = 1; j <= lines; ++j) {
            const double t = hours + j / 600.0;
            s.Number[j] = static_cast<std::int16_t>(++lineNumber_);
            s.Status[j] = -1;
            s.DateTime[j] = 46000 + t / 24;
            s.OnBeamCount[j] = static_cast<float>(20 * (1 + 0.01 * std::cos(lineNumber_)));
            const double drift = 1 + 0.002 * t;
            for (int c = 1; c <= s.AnalyzedChannelCount; ++c) {
                const double scatter = 1 + 0.003 * std::sin(7.0 * lineNumber_ + 3.0 * c);
                const double rate = fractions[static_cast<std::size_t>(c - 1)] * 8000 * drift * scatter + 40;
                s.OnCount[c][j] = static_cast<float>(rate);
                s.HiCount[c][j] = static_cast<float>(30 + c);
                s.LoCount[c][j] = static_cast<float>(45 + c);
                s.OnCountTime[c][j] = s.HiCountTime[c][j] = s.LoCountTime[c][j] = 10;
                s.OnBeamCountsArray[j][c] = s.OnBeamCount[j];
            }
        }
        DataReplaceAddSample(0, static_cast<std::int16_t>(row), s);
    }

    // The printouts of every sample of the run, analysed with the pass's options.
    std::string Analyse(const Pass& p) {
        RunOptions.CorrectionFlag = p.correction;
        ZAFApplyPreset(p.preset);
        Settings.MACTypeFlag = p.macTable;
        RunOptions.UseMACFlag = p.empiricalMACs;
        RunOptions.UpdateAlphaFactorsFlag = true;
        DataRun(2);
        AnalyzeWindowControls window;
        SampleTypeOptions which;
        which.OptionUnknown = !p.standards;  // none set: every sample
        AnalyzeUpdateList(0, which, window.ListAnalyze);
        window.ShowResults = [](const AnalysisContext& c, const SampleRecord& s) { IOWriteLog(Digits(c, s)); };
        window.ListAnalyze.Selected.assign(window.ListAnalyze.ListCount(), true);
        IODumpLog();
        op().logWindow.clear();
        AnalyzeAll(0, *context_, *sample_, *standard_, window);
        IODumpLog();
        std::string text;
        for (char c : op().logWindow)
            if (c != '\r') text += c;
        op().logWindow.clear();
        return text;
    }

    // The digits of the first unknown, analysed alone with the run's
    // options as they are.
    std::string AnalyseFirstUnknown() {
        DataRun(2);
        AnalyzeWindowControls window;
        SampleTypeOptions unknowns;
        unknowns.OptionUnknown = true;
        AnalyzeUpdateList(0, unknowns, window.ListAnalyze);
        window.ListAnalyze.Selected.assign(window.ListAnalyze.ListCount(), false);
        window.ListAnalyze.Selected.front() = true;
        std::string digits;
        window.ShowResults = [&](const AnalysisContext& c, const SampleRecord& s) { digits = Digits(c, s); };
        try {
            AnalyzeAll(0, *context_, *sample_, *standard_, window);
        } catch (const Abort&) {
            for (const auto& b : op().boxes) ADD_FAILURE() << b.title << ": " << b.text;
        }
        return digits;
    }
    // The run row of the first unknown.
    static constexpr int kFirstUnknownRow = 2 * kElements + 1;

    std::string AnalyseAll() {
        std::string out;
        for (const Pass& p : Passes()) {
            if (p.empiricalMACs) SetFirstEmpiricalMAC(true);
            out += "=== " + p.name + " ===\n" + Analyse(p);
        }
        return out;
    }

    // The run's first empirical MAC, Fe ka in Ni, set or cleared and stored
    // in the run file by the program's own save: an analysis takes the
    // empirical MACs the file holds, whatever was set in memory only.
    static void SetFirstEmpiricalMAC(bool set) {
        EmpValues.EmpMACEmitters[1] = set ? 26 : 0;
        EmpValues.EmpMACXrays[1] = 1;
        EmpValues.EmpMACAbsorbers[1] = 28;
        EmpValues.EmpMACValues[1] = 95.5f;
        DataMACAPF(2, EmpiricalKind::MAC);
    }

    std::unique_ptr<AnalysisContext> context_ = std::make_unique<AnalysisContext>();
    std::unique_ptr<SampleRecord> sample_ = std::make_unique<SampleRecord>();
    std::unique_ptr<SampleRecord> standard_ = std::make_unique<SampleRecord>();

private:
    int lineNumber_ = 0;
};

// Per good line and channel: weight percent, k-ratio, raw k-ratio, total
// matrix factor (or beta), each to float round-trip precision.
std::string Digits(const AnalysisContext& c, const SampleRecord& s) {
    const AnalysisLineResults& r = c.LineResults;
    std::string out = "digits of " + s.Names + ":";
    char cell[160];
    for (int j = 1; j <= s.DataRows; ++j) {
        if (!s.Status[j]) continue;
        out += "\r\n line " + std::to_string(s.Number[j]);
        for (int i = 1; i <= s.AnalyzedChannelCount; ++i) {
            std::snprintf(cell, sizeof cell, " %.9g/%.9g/%.9g/%.9g", c.Analysis.LineWtPercents(i, j),
                          r.AnalysisKFactors[i][j], r.AnalysisKRaw[i][j],
                          RunOptions.CorrectionFlag == 0 ? r.AnalysisZAFCorrections[i][j] : r.AnalysisBetas[i][j]);
            out += cell;
        }
    }
    return out;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST_F(AnalysisGoldenTest, EveryPrintedResultIsAsBefore) {
    std::string now;
    try {
        now = AnalyseAll();
    } catch (const Abort&) {
        for (const auto& b : op().boxes) ADD_FAILURE() << b.title << ": " << b.text;
        FAIL() << "the analysis stopped";
    }
    if (std::getenv("TARVELIN_REWRITE_ANALYSIS_GOLDEN")) {
        std::ofstream(kGoldenFile, std::ios::binary) << now;
        GTEST_SKIP() << "rewrote " << kGoldenFile;
    }
    std::ifstream in(kGoldenFile, std::ios::binary);
    ASSERT_TRUE(in) << kGoldenFile;
    const std::string expected{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::vector<std::string> want = Lines(expected), got = Lines(now);
    // The first difference with the pass it is in, and how many lines differ.
    std::string pass;
    int differing = 0;
    for (std::size_t i = 0; i < std::max(want.size(), got.size()); ++i) {
        const std::string w = i < want.size() ? want[i] : "<no line>", g = i < got.size() ? got[i] : "<no line>";
        if (w.rfind("=== ", 0) == 0) pass = w;
        if (w == g) continue;
        if (differing++ == 0)
            ADD_FAILURE() << "line " << i + 1 << " in " << pass << "\nexpected: " << w << "\n     got: " << g;
    }
    EXPECT_EQ(differing, 0) << "lines differ from " << kGoldenFile;
    EXPECT_EQ(want.size(), got.size());
}

// What an analysis keeps from one sample to the next (table records,
// prepared queries, standards read) must follow every change made between
// two analyses: each change is made, undone, and the results must follow.
TEST_F(AnalysisGoldenTest, AChangeBetweenTwoAnalysesIsUsedByTheSecond) {
    const struct {
        const char* what;
        std::function<void()> change, undo;
    } cases[] = {
        {"the MAC table", [] { Settings.MACTypeFlag = 4; }, [] { Settings.MACTypeFlag = 1; }},
        {"the empirical MACs",
         [] {
             RunOptions.UseMACFlag = true;
             SetFirstEmpiricalMAC(true);
         },
         [] { SetFirstEmpiricalMAC(false); }},
        {"a standard's composition",
         [this] {
             Database db = Database::Open(folder() + "STANDARD.MDB", false, false);
             ASSERT_EQ(db.Execute("UPDATE Element SET Percent = 90 WHERE Number = 26"), 1);
         },
         [this] {
             Database db = Database::Open(folder() + "STANDARD.MDB", false, false);
             ASSERT_EQ(db.Execute("UPDATE Element SET Percent = 100 WHERE Number = 26"), 1);
         }},
        {"the counts in the run file",
         [this] {
             SampleRecord s;
             DataGetMDBSample(kFirstUnknownRow, s);
             for (int j = 1; j <= s.DataRows; ++j) s.OnCount[6][j] *= 1.1f;  // Fe
             DataReplaceAddSample(1, kFirstUnknownRow, s);
         },
         [this] {
             SampleRecord s;
             DataGetMDBSample(kFirstUnknownRow, s);
             for (int j = 1; j <= s.DataRows; ++j) s.OnCount[6][j] /= 1.1f;
             DataReplaceAddSample(1, kFirstUnknownRow, s);
         }},
    };
    RunOptions.UseMACFlag = true;  // with no empirical MAC in the run yet
    const std::string before = AnalyseFirstUnknown();
    ASSERT_NE(before, "");
    // Also within one batch, where what the standards' corrections computed
    // is kept from one sample to the next: a change must still be seen, and
    // give what it gives in an analysis of its own.
    std::vector<std::string> alone;
    for (const bool oneBatch : {false, true}) {
        SCOPED_TRACE(oneBatch ? "within one batch" : "in separate analyses");
        std::optional<RepeatedWorkScope> batch;
        if (oneBatch) batch.emplace();
        for (std::size_t k = 0; k < std::size(cases); ++k) {
            const auto& c = cases[k];
            SCOPED_TRACE(c.what);
            c.change();
            const std::string changed = AnalyseFirstUnknown();
            EXPECT_NE(changed, before);
            if (oneBatch)
                EXPECT_EQ(changed, alone[k]);
            else
                alone.push_back(changed);
            c.undo();
            EXPECT_EQ(AnalyseFirstUnknown(), before);
        }
    }
}

}  // namespace
}  // namespace tarvelin
