#pragma once
// A run for the export files: Fe, Ni and Cr ka on three spectrometers,
// assigned to the pure standards of a standards database in the temporary
// program folder; the samples' counts are made from the run's own matrix
// correction, so the real analysis recalculates them. The user data folder
// is a folder of its own beside the run.

#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/analysis_context.h"
#include "analysis/analysis_driver.h"
#include "analysis/analysis_fixture.h"
#include "base/config_tables.h"
#include "base/files.h"
#include "base/globals.h"
#include "base/log.h"
#include "base/program_data.h"
#include "base/run_lists.h"
#include "database/run_fixture.h"
#include "database/run_options.h"
#include "database/sample_rows.h"
#include "database/samples.h"
#include "physics/element_checks.h"
#include "physics/conversions.h"
#include "physics/physics_fixture.h"
#include "physics/type_helpers.h"
#include "physics/zaf_iteration.h"
#include "physics/zaf_record.h"

namespace tarvelin::test {

// One analysed channel of the run's samples and its pure standard.
struct ExportChannel {
    const char* symbol;
    std::int16_t motor;
    const char* crystal;
    std::int16_t cations, oxygens;
    std::int16_t standard;
    float deadTime = 0;  // seconds
    // Off-peak positions and rates, on-peak and off-peak count times.
    float onPeak = 0, hiPeak = 0, loPeak = 0;
    float hiRate = 50, loRate = 50;
    float onTime = 10, hiTime = 10, loTime = 10;
};
// FeO, NiO and Cr2O3 on three LIF spectrometers, pure standards 1, 2, 3.
inline std::vector<ExportChannel> SteelChannels() {
    return {{"Fe", 2, "LIF", 1, 1, 1}, {"Ni", 3, "LIF", 1, 1, 2}, {"Cr", 5, "LIF", 2, 3, 3}};
}
constexpr float kExportPure = 10000;
constexpr float kExportBackground = 50;

struct ExportSample {
    int type = 2;
    int number = 1;
    std::string name = "Steel";
    std::vector<float> percents = {70, 20, 10};
    int lines = 3;
    float kiloVolts = 15;
    float takeOff = 40;
    std::string fileSetup;
    std::vector<int> deleted;  // line indexes 1..lines
    // Stage X and Y of each line; default 10 + line, 20.
    std::vector<std::pair<float, float>> stage;
    bool specifiedOxygen = false;  // a fourth channel, O specified at 5 %
    bool displayAsOxide = false;

    ExportSample& Lines(int n) {
        lines = n;
        return *this;
    }
    ExportSample& Setup(std::string name) {
        fileSetup = std::move(name);
        return *this;
    }
    ExportSample& Kv(float kv) {
        kiloVolts = kv;
        return *this;
    }
    ExportSample& Deleted(std::vector<int> d) {
        deleted = std::move(d);
        return *this;
    }
    ExportSample& Stage(std::vector<std::pair<float, float>> xy) {
        stage = std::move(xy);
        return *this;
    }
    ExportSample& Percents(std::vector<float> p) {
        percents = std::move(p);
        return *this;
    }
    ExportSample& Oxide() {
        displayAsOxide = true;
        return *this;
    }
    ExportSample& Oxygen() {
        specifiedOxygen = true;
        return *this;
    }
    // The beam current of each line; 0 leaves the sample's own.
    std::vector<float> beams;
    std::vector<float> stageZ;  // Z of each line; default 11
    std::vector<float> stageW;  // W of each line; default 0
    std::vector<double> dates;  // the date serial of each line; default an hour apart
    std::vector<float> absorbed;  // the absorbed current of each line; default none
    std::vector<int> lineNumbers;  // the lines' numbers; default the run's next ones
    // Any other change to the record before it is stored.
    std::function<void(SampleRecord&)> adjust;
    // The on-peak rate of channel `chan` on line `line` set to `rate`.
    ExportSample& On(int chan, int line, float rate) {
        onRates.push_back({chan, line, rate});
        return *this;
    }
    struct OnRate {
        int chan, line;
        float rate;
    };
    std::vector<OnRate> onRates;
};

// A run in which no exported column can stand in for another: Al2O3 on TAP
// and Fe3O4 on LIF (cations and oxygens differ, within an oxide and from one
// oxide to the other), dead times of 1.5 and 2.5
// microseconds, on-peak, high and low off-peak count times all different,
// high and low off-peak rates and positions different (the background under
// Al 30 + 30 x 10/22, under Fe 40 + 30 x 20/50 = 52 c/s), standards 4 and 1.
inline std::vector<ExportChannel> OxideChannels() {
    return {{"Al", 1, "TAP", 2, 3, 4, 1.5e-6f, 100, 112, 90, 60, 30, 20, 8, 6},
            {"Fe", 2, "LIF", 3, 4, 1, 2.5e-6f, 200, 230, 180, 70, 40, 30, 12, 9}};
}
// Its unknown: at 20 kV and a take-off of 52.5 degrees (neither the
// program's default), three lines numbered 7, 8, 9 at beams of 25.5, 24.5 and
// 23 nA and absorbed currents of 3.25, 4.5 and 5.75 nA, counted days apart at
// times of day that differ, stage points (mm) 5 and then 10 microns apart
// with Z of 11.5, 12.5, 13.5 and W of 0.25, 0.75, 1.75, on-peak rates that
// differ from line to line, shown as oxides.
inline ExportSample OxideUnknown(int number = 3, std::string name = "Spinel") {
    ExportSample e;
    e.number = number;
    e.name = std::move(name);
    e.percents = {30, 40};
    e.lines = 3;
    e.kiloVolts = 20;
    e.takeOff = 52.5f;
    e.stage = {{1.2f, 3.4f}, {1.203f, 3.404f}, {1.209f, 3.412f}};
    e.stageZ = {11.5f, 12.5f, 13.5f};
    e.stageW = {0.25f, 0.75f, 1.75f};
    // 07:30:17, two days and 06:00:42 later, then 03:29:51 on the fourth day after that.
    e.dates = {46001 + 27017.0 / 86400, 46003 + 48659.0 / 86400, 46007 + 12591.0 / 86400};
    e.absorbed = {3.25f, 4.5f, 5.75f};
    e.beams = {25.5f, 24.5f, 23.0f};
    e.lineNumbers = {7, 8, 9};
    e.displayAsOxide = true;
    // Intensities that differ from line to line, so that averages and
    // deviations differ from every single line.
    e.On(1, 1, 2500).On(1, 2, 2600).On(1, 3, 2450).On(2, 1, 3900).On(2, 2, 3800).On(2, 3, 4000);
    return e;
}

// An unknown of `number` and `name`, the rest as ExportSample has it.
inline ExportSample Unknown(int number, std::string name) {
    ExportSample e;
    e.number = number;
    e.name = std::move(name);
    return e;
}

// An unknown counted at combined conditions whose Cr channel has no beam
// reading of its own on any line: with the beam drift correction on (see
// ExportRunTest::CorrectBeamDrift) the count corrections refuse every line of
// it, so it has no line that can be analysed.
inline ExportSample NoAnalysableLine(int number, std::string name) {
    ExportSample e = Unknown(number, std::move(name));
    e.adjust = [](SampleRecord& s) {
        s.CombinedConditionsFlag = true;
        for (int j = 1; j <= s.DataRows; ++j)
            for (int i = 1; i <= s.ChannelCount; ++i) s.OnBeamCountsArray[j][i] = i == 3 ? 0 : 20;
    };
    return e;
}

// An unknown the analysis refuses, and how each walk over samples names it:
// `reason` heads its group in the closing box, `detail` follows its label
// there (none for the samples the count corrections or the deletions leave
// nothing of: the log says why).
struct RefusedSample {
    const char* reason;
    const char* detail;
    ExportSample sample;
};
inline constexpr const char* kAnalysisRefused = "Left out, the analysis refused it";
inline constexpr const char* kNoAnalysableLine =
    "Left out, no data line can be analysed (the log names the channels without a beam current reading)";
inline constexpr const char* kEveryLineDeleted = "Left out, every data line is deleted";
inline constexpr const char* kLoadRefused = "Left out, its data cannot be read from the file";
// The unknown of RefusedSamples() whose load the file refuses: its energy-
// dispersive weight percents are asked for, and ExportRunTest::BuildRefusedRun
// drops their column from the run's EDS table, which only it has rows in.
inline constexpr const char* kUnreadable = "Unreadable";
// The atomic number whose K edge ExportRunTest::BuildRefusedRun blanks in
// the run's edge file: cobalt, which no other sample holds.
inline constexpr int kNoEdgeElement = 27;

// The samples of ExportRunTest::BuildRefusedRun without an undeleted line,
// which StrataGem refuses in its selection before it writes.
inline bool NoUndeletedLine(const std::string& name) { return name == "All deleted" || name == "Empty"; }

// The standard of ExportRunTest::BuildRefusedRun whose composition holds a
// negative percent.
inline constexpr int kNegativeStandard = 5;

// One unknown for each way the analysis can refuse a sample, numbered 2 on.
inline std::vector<RefusedSample> RefusedSamples() {
    const auto refused = [](int number, const char* name, std::function<void(SampleRecord&)> adjust) {
        ExportSample e = Unknown(number, name);
        e.adjust = std::move(adjust);
        return e;
    };
    return {
        {kNoAnalysableLine, "", NoAnalysableLine(2, "Broken")},
        {kAnalysisRefused, "No standard assigned for Fe in sample",
         refused(4, "Unassigned", [](SampleRecord& s) { s.StdAssign[1] = 0; })},
        {kAnalysisRefused, "24, the assigned standard for Cr ka, does not exist in this run",
         refused(5, "Missing std", [](SampleRecord& s) { s.StdAssign[3] = 24; })},
        {kAnalysisRefused, "24, the assigned standard for Ni ka, does not exist in this run",
         refused(6, "Missing intf",
                 [](SampleRecord& s) {
                     s.IntfElement[1][2] = "Fe";
                     s.IntfStd[1][2] = 24;
                 })},
        {kAnalysisRefused, "Insufficient assigned standard percent on Ni channel",
         refused(7, "Wrong std", [](SampleRecord& s) { s.StdAssign[2] = 1; })},  // iron for nickel
        // Counted at 6 kV, below the Fe and Ni K edges.
        {kAnalysisRefused, "Error: Overvoltage of Fe ka, edge energy  7.112 KeV, is  .84",
         refused(8, "LowKv",
                 [](SampleRecord& s) {
                     s.KiloVolts = 6;
                     for (int i = 1; i <= s.ChannelCount; ++i) s.KiloVoltsArray[i] = 6;
                 })},
        {kAnalysisRefused, "No x-ray emission data for Fe ma",
         refused(9, "No emission", [](SampleRecord& s) { s.Xray[1] = "ma"; })},
        {kAnalysisRefused, "No x-ray absorption edge data for Co ka",
         refused(10, "No edge", [](SampleRecord& s) { s.Symbol[3] = "Co"; })},
        // Vanadium specified at 5 %, whose MAC for Fe ka the calculation
        // finds negative after its first pass (see BuildRefusedRun): the
        // specimen's MAC of Fe ka, weighted by the fractions, is negative.
        {kAnalysisRefused, "Average MAC for Fe in this matrix is negative",
         [] {
             ExportSample e = Unknown(11, "Negative MAC").Oxygen();
             e.adjust = [](SampleRecord& s) { s.Symbol[4] = "V"; };
             return e;
         }()},
        // Counts past what the calculation can hold.
        {kAnalysisRefused, "Overflow",
         refused(12, "Overflow", [](SampleRecord& s) { s.OnCount[1][1] = 3e38f; })},
        {kLoadRefused, "table EDS has no column WeightPercent",
         refused(15, kUnreadable,
                 [](SampleRecord& s) {
                     s.EDSWeightPercentsFlags = true;
                     s.WeightPercent.Redim(MAXCHAN, MAXROW);
                 })},
        {kEveryLineDeleted, "", Unknown(13, "All deleted").Deleted({1, 2, 3})},
    };
}

// The oxide run's unknown worked out by hand, channel i (1 Al, 2 Fe) and
// line j: from the fixture's inputs, the atomic weights and the test's own
// analysis of the unknown (its elemental results as the log printed them,
// its matrix factors and standard intensities). The run's analysis options
// switch every count correction off, so the stored rates are the rates.
struct OxideTruth {
    static constexpr double kAl = 26.9815, kFe = 55.845, kO = 15.9994;

    // Analyses the unknown at run row `row`.
    void Analyse(std::int16_t row, SampleRecord& standard) {
        raw = std::make_unique<SampleRecord>();
        DataGetMDBSample(row, *raw);
        mine = std::make_unique<AnalysisContext>();
        auto analysed = std::make_unique<SampleRecord>(*raw);
        AnalyzeSingle(*mine, *analysed, standard);
        ASSERT_GT(mine->Analysis.LineWtPercents(3, 1), 20);  // a real analysis, not an empty table
    }

    // ---- the values by hand, channel i (1 Al, 2 Fe) and line j
    const ExportChannel& Chan(int i) const { return oxideChannels[static_cast<std::size_t>(i - 1)]; }
    static double Weight(int i) { return i == 1 ? kAl : kFe; }
    double Wt(int i, int j) const { return mine->Analysis.LineWtPercents(i, j); }
    double Total(int j) const { return Wt(1, j) + Wt(2, j); }
    // Al2O3 and Fe3O4.
    double Oxide(int i, int j) const {
        const double cations = Chan(i).cations, oxygens = Chan(i).oxygens;
        return Wt(i, j) * (cations * Weight(i) + oxygens * kO) / (cations * Weight(i));
    }
    double Atoms(int i, int j) const { return Wt(i, j) / Weight(i); }
    double Atomic(int i, int j) const { return 100 * Atoms(i, j) / (Atoms(1, j) + Atoms(2, j)); }
    // Two Al atoms.
    double Formula(int i, int j) const { return Atoms(i, j) * 2 / Atoms(1, j); }
    double On(int i, int j) const { return raw->OnCount[i][j]; }
    double Off(int i) const {
        const ExportChannel& c = Chan(i);
        return c.loRate + (c.hiRate - c.loRate) * (c.onPeak - c.loPeak) / (c.hiPeak - c.loPeak);
    }
    double Net(int i, int j) const { return On(i, j) - Off(i); }
    double Std(int i, int j) const { return mine->LineResults.AnalysisStdCounts[i][j]; }
    double KRaw(int i, int j) const { return Net(i, j) / Std(i, j); }
    double OffTime(int i) const { return Chan(i).hiTime + Chan(i).loTime; }
    // One-sigma of the peak rate; the analytical sensitivity in percent;
    // the 99 % detection limit: three sigma of the background over the pure
    // element's intensity, times the matrix factor.
    double SigmaRate(int i, int j) const { return std::sqrt(On(i, j) / Chan(i).onTime); }
    double Sensitivity(int i, int j) const {
        return 100 * std::sqrt(On(i, j) / Chan(i).onTime + Off(i) / OffTime(i)) / Net(i, j);
    }
    double Limit(int i, int j) const {
        const double pure = Std(i, j) / mine->Analysis.StdKFactors[i];
        return 3 * std::sqrt(Off(i) * OffTime(i)) / OffTime(i) / pure * 100 * Zaf(i, j);
    }
    double Z(int i, int j) const { return mine->LineResults.AnalysisAtomicNumberCorrections[i][j]; }
    double A(int i, int j) const { return mine->LineResults.AnalysisAbsorptionCorrections[i][j]; }
    double F(int i, int j) const { return mine->LineResults.AnalysisFluorescenceCorrections[i][j]; }
    double Zaf(int i, int j) const { return Z(i, j) * A(i, j) * F(i, j); }
    double K(int i, int j) const { return mine->LineResults.AnalysisKFactors[i][j]; }
    double Beam(int j) const { return OxideUnknown().beams[static_cast<std::size_t>(j - 1)]; }
    static double Absorbed(int j) { return OxideUnknown().absorbed[static_cast<std::size_t>(j - 1)]; }
    static double Stage(int axis, int j) {
        const auto e = OxideUnknown();
        const auto at = static_cast<std::size_t>(j - 1);
        const auto& p = e.stage[at];
        return axis == 1 ? p.first : axis == 2 ? p.second : axis == 3 ? e.stageZ[at] : e.stageW[at];
    }
    static double Date(int j) { return OxideUnknown().dates[static_cast<std::size_t>(j - 1)]; }
    // Hours since the first line, to the second.
    static double ElapsedHours(int j) { return (Date(j) - Date(1)) * 24; }
    static double KiloVolts() { return 20; }
    static double TakeOff() { return 52.5; }
    // Microns along the points: 5 (3 and 4), then 10 (6 and 8) more.
    static double Distance(int j) { return j == 1 ? 0 : j == 2 ? 5 : 15; }
    static int Number(int j) { return 6 + j; }
    // The value of a basis (ConvertMode) for the spreadsheet and the plots.
    double Basis(int mode, int i, int j) const {
        switch (mode) {
        case ConvertMode::Oxide: return Oxide(i, j);
        case ConvertMode::Atomic: return Atomic(i, j);
        case ConvertMode::Formula: return Formula(i, j);
        case ConvertMode::KRaw: return KRaw(i, j);
        default: return Wt(i, j);
        }
    }
    double BasisTotal(int mode, int j) const { return Basis(mode, 1, j) + Basis(mode, 2, j); }
    // Averages and sample standard deviations over the three lines.
    template <class F>
    static double Mean(F f) {
        return (f(1) + f(2) + f(3)) / 3;
    }
    template <class F>
    static double Deviation(F f) {
        const double m = Mean(f);
        double sum = 0;
        for (int j = 1; j <= 3; ++j) sum += (f(j) - m) * (f(j) - m);
        return std::sqrt(sum / 2);
    }

    std::vector<ExportChannel> oxideChannels = OxideChannels();
    std::unique_ptr<SampleRecord> raw;
    std::unique_ptr<AnalysisContext> mine;
};

class ExportRunTest : public RunTest {
protected:
    void SetUp() override {
        RunTest::SetUp();
        NoCorrections();
        Settings.NumberOfFixedSpecs = 0;
        Settings.NumberOfTunableSpecs = 5;
        Settings.NumberOfStageMotors = 3;
        Tables = ConfigTables{};
        ReadShippedTables();
        Tables.MotUnitsToAngstromMicron[Settings.XMotor] = 1000;  // stage in millimetres
        for (const char* f : {"XLINE.DAT", "XEDGE.DAT", "XFLUR.DAT", "LINEMU.DAT", "ABSORB.DAT"}) CopyShippedFile(f);
        MakeStandardDatabase(
            folder() + "STANDARD.MDB",
            {{1, "Iron", {{"Fe", 100}}}, {2, "Nickel", {{"Ni", 100}}}, {3, "Chromium", {{"Cr", 100}}},
             {4, "Aluminum", {{"Al", 100}}}});
        std::filesystem::create_directories(folder() + "UserData");
        Settings.UserDataDirectory = folder() + "UserData/";
    }

    std::unique_ptr<SampleRecord> Layout(const ExportSample& e) const {
        const int analysed = static_cast<int>(channels.size());
        const int channelCount = analysed + (e.specifiedOxygen ? 1 : 0);
        auto s = SmallSample(channelCount, e.lines);
        s->Types = static_cast<std::int16_t>(e.type);
        s->Numbers = static_cast<std::int16_t>(e.number);
        s->Names = e.name;
        s->KiloVolts = e.kiloVolts;
        s->TakeOffs = e.takeOff;
        s->FileSetupNames = e.fileSetup;
        s->DisplayAsOxideFlags = e.displayAsOxide;
        s->AnalyzedChannelCount = static_cast<std::int16_t>(analysed);
        for (int i = 1; i <= analysed; ++i) {
            const ExportChannel& c = channels[static_cast<std::size_t>(i - 1)];
            s->Symbol[i] = c.symbol;
            s->Motor[i] = c.motor;
            s->Crystal[i] = c.crystal;
            s->StdAssign[i] = c.standard;
            s->DeadTime[i] = c.deadTime;
            s->KiloVoltsArray[i] = e.kiloVolts;
            s->TakeOffArray[i] = e.takeOff;
            s->NumCat[i] = c.cations;
            s->NumOxd[i] = c.oxygens;
            if (c.onPeak != 0) {
                s->OnPeak[i] = c.onPeak;
                s->HiPeak[i] = c.hiPeak;
                s->LoPeak[i] = c.loPeak;
            }
        }
        if (e.specifiedOxygen) {
            const int o = analysed + 1;
            s->Symbol[o] = "O";
            s->Xray[o] = "";
            s->Motor[o] = 0;
            s->Crystal[o] = "";
            s->ElmPercent[o] = 5;
            s->NumCat[o] = 1;  // oxygen as its own "oxide"
            s->NumOxd[o] = 0;
            s->DeadTime[o] = 0;
        }
        return s;
    }

    std::vector<double> TrueKRatios(const ExportSample& e) const {
        ExportSample truth = e;
        truth.specifiedOxygen = false;
        truth.lines = 1;
        auto u = Layout(truth);
        auto t = std::make_unique<SampleRecord>(*u);
        t->Types = 1;
        const int analysed = static_cast<int>(channels.size());
        for (int i = 1; i <= analysed; ++i) t->ElmPercent[i] = e.percents[static_cast<std::size_t>(i - 1)];
        ElementGetData(*u);
        ElementGetData(*t);
        auto a = std::make_unique<AnalysisRecord>();
        InitStandards(*a);
        ZAFStd(MAXSTD, *a, *u, *t, ZAF);
        std::vector<double> k;
        for (int i = 1; i <= analysed; ++i) {
            const float f = a->StdFactors(i, MAXSTD, 4);
            k.push_back(f > 0 ? a->StdPercents[MAXSTD][i] / 100.0 / f : 0.0);
        }
        return k;
    }

    std::int16_t Store(const ExportSample& e) {
        auto s = Layout(e);
        s->Sets = static_cast<std::int16_t>(++sets[e.number * 10 + e.type]);
        const std::vector<double> k = TrueKRatios(e);
        for (int j = 1; j <= s->DataRows; ++j) {
            const auto at = static_cast<std::size_t>(j - 1);
            ++lineNumbers;
            s->Number[j] = static_cast<std::int16_t>(at < e.lineNumbers.size() ? e.lineNumbers[at] : lineNumbers);
            s->DateTime[j] = at < e.dates.size() ? e.dates[at] : Hours(1 + 0.01 * lineNumbers);
            const bool del = std::find(e.deleted.begin(), e.deleted.end(), j) != e.deleted.end();
            s->Status[j] = del ? 0 : -1;
            const auto xy = j <= static_cast<int>(e.stage.size()) ? e.stage[static_cast<std::size_t>(j - 1)]
                                                                  : std::pair<float, float>{10.0f + j, 20.0f};
            s->StagePositions[j][1] = xy.first;
            s->StagePositions[j][2] = xy.second;
            s->StagePositions[j][3] = at < e.stageZ.size() ? e.stageZ[at] : 11.0f;
            if (at < e.stageW.size()) s->StagePositions[j][4] = e.stageW[at];
            if (at < e.absorbed.size()) s->HiBeamCount[j] = e.absorbed[at];
            if (at < e.beams.size()) {
                s->OnBeamCount[j] = e.beams[at];
                for (int i = 1; i <= s->ChannelCount; ++i) s->OnBeamCountsArray[j][i] = e.beams[at];
            }
            for (int i = 1; i <= static_cast<int>(channels.size()); ++i) {
                const ExportChannel& c = channels[static_cast<std::size_t>(i - 1)];
                // The background under the peak, interpolated between the
                // off-peak rates at the on-peak position.
                const float x = s->OnPeak[i], xh = s->HiPeak[i], xl = s->LoPeak[i];
                const float under = c.loRate + (c.hiRate - c.loRate) * (x - xl) / (xh - xl);
                s->OnCount[i][j] = static_cast<float>(k[static_cast<std::size_t>(i - 1)] * kExportPure + under);
                s->HiCount[i][j] = c.hiRate;
                s->LoCount[i][j] = c.loRate;
                s->OnCountTime[i][j] = c.onTime;
                s->HiCountTime[i][j] = c.hiTime;
                s->LoCountTime[i][j] = c.loTime;
            }
        }
        for (const auto& r : e.onRates) s->OnCount[r.chan][r.line] = r.rate;
        if (e.adjust) e.adjust(*s);
        s->GoodDataRows = static_cast<std::int16_t>(e.lines - static_cast<int>(e.deleted.size()));
        DataReplaceAddSample(0, ++rows, *s);
        return rows;
    }

    // The three pure standards at every voltage and take-off of the
    // unknowns, then `unknowns`.
    void BuildRun(const std::vector<ExportSample>& unknowns) {
        std::vector<std::pair<float, float>> conditions;
        for (const ExportSample& u : unknowns)
            if (std::find(conditions.begin(), conditions.end(), std::pair{u.kiloVolts, u.takeOff}) == conditions.end())
                conditions.emplace_back(u.kiloVolts, u.takeOff);
        for (const auto& [kv, takeOff] : conditions)
            for (std::size_t n = 0; n < channels.size(); ++n) {
                ExportSample st;
                st.type = 1;
                st.number = channels[n].standard;
                st.name = channels[n].symbol;
                st.percents.assign(channels.size(), 0);
                st.percents[n] = 100;
                st.lines = 2;
                st.kiloVolts = kv;
                st.takeOff = takeOff;
                Store(st);
            }
        for (const ExportSample& u : unknowns) Store(u);
        DataGetMDBIndex(Files.RunFileName);
        DataRun(2);
    }

    // The beam drift correction on at a nominal beam of 20 nA, the beam of
    // every line: it changes no count, but refuses a line whose channel has
    // no beam reading of its own.
    void CorrectBeamDrift() {
        RunOptions.UseBeamDriftCorrectionFlag = true;
        ProgramData.NominalBeam = 20;
        DataRun(2);
    }
    // The unknowns First, each of RefusedSamples(), one nothing was acquired
    // for yet ("Empty", nothing to leave out) and Last, with the beam drift
    // correction on and cobalt's K edge blanked; `labels` holds the label of
    // each by name.
    void BuildRefusedRun() {
        std::vector<ExportSample> run = {Unknown(1, "First")};
        for (const RefusedSample& r : RefusedSamples()) run.push_back(r.sample);
        run.push_back(Unknown(14, "Empty").Lines(0));
        run.push_back(Unknown(3, "Last"));
        std::filesystem::remove(folder() + "STANDARD.MDB");
        MakeStandardDatabase(folder() + "STANDARD.MDB",
                             {{1, "Iron", {{"Fe", 100}}},
                              {2, "Nickel", {{"Ni", 100}}},
                              {3, "Chromium", {{"Cr", 100}}},
                              {4, "Aluminum", {{"Al", 100}}},
                              {kNegativeStandard, "Bad iron", {{"Fe", 100}, {"Cr", -60}}}});
        ExportSample bad;
        bad.type = 1;
        bad.number = kNegativeStandard;
        bad.name = "Bad iron";
        bad.percents = {100, 0, 0};
        bad.lines = 2;
        run.insert(run.begin(), bad);
        BuildRun(run);
        CorrectBeamDrift();
        {
            std::fstream edges(folder() + "XEDGE.DAT", std::ios::binary | std::ios::in | std::ios::out);
            edges.seekp((kNoEdgeElement + 1) * 188);
            const float none = 0;
            edges.write(reinterpret_cast<const char*>(&none), sizeof none);
            ASSERT_TRUE(edges.good());
        }
        // No stored value makes a specimen MAC negative (the fractions are
        // held at 0 and above, every MAC loaded is above 0): the MAC of Fe
        // ka in vanadium, which only the "Negative MAC" sample holds, turns
        // bad between two passes.
        ZAFPassObserver = [](ZAFRecord& zaf) {
            for (int j = 1; j <= zaf.RowCount; ++j)
                if (zaf.AtomicNumber[j] == 23) zaf.MAC[1][j] = -3000;
        };
        for (std::int16_t row = 1; row <= SampleIndex.NumberOfSamples; ++row) {
            if (SampleIndex.SampleTypes[row] != 2) continue;
            const std::string& name = SampleIndex.SampleNames[row];
            labels[name] = LabelOfRow(row);
        }
        {
            SQLite::Database raw(Files.RunFileName, SQLite::OPEN_READWRITE);
            raw.exec("ALTER TABLE EDS DROP COLUMN WeightPercent");
        }
        Log.LogBuffer.clear();
        Log.WindowPending.clear();
        op().logWindow.clear();
    }
    // Each refused sample of BuildRefusedRun (all unless `refused` is given)
    // is named in the log, and once in all the boxes shown: in the last one
    // titled `closingTitle`, under its reason and with its detail.
    void ExpectEachNamedOnce(const std::string& closingTitle, std::vector<RefusedSample> refused = {}) {
        if (refused.empty()) refused = RefusedSamples();
        const std::string log = op().logWindow + Log.WindowPending + Log.LogBuffer;
        const auto& boxes = op().boxes;
        const auto closing = std::find_if(boxes.rbegin(), boxes.rend(),
                                          [&](const auto& b) { return b.title == closingTitle; });
        ASSERT_NE(closing, boxes.rend()) << closingTitle;
        for (const RefusedSample& r : refused) {
            const std::string& label = labels[r.sample.name];
            SCOPED_TRACE(r.sample.name);
            ASSERT_FALSE(label.empty());
            // A line of its own in one box (a refusal's text may name it too).
            int naming = 0;
            for (const auto& b : boxes)
                for (auto at = b.text.find("\r\n" + label); at != std::string::npos;
                     at = b.text.find("\r\n" + label, at + 1))
                    ++naming;
            EXPECT_EQ(naming, 1) << "named once in all the boxes";
            const std::string& text = closing->text;
            const auto group = text.find(std::string(r.reason) + ":");
            const auto line = text.find("\r\n" + label);
            ASSERT_NE(line, std::string::npos) << text;
            EXPECT_LT(group, line) << text;
            if (std::string(r.detail).empty()) {
                EXPECT_NE(log.find(label), std::string::npos) << log;
                continue;
            }
            EXPECT_EQ(text.find(label + ": ", line), line + 2) << text;
            const auto eol = text.find("\r\n", line + 2);
            EXPECT_LT(text.find(r.detail, line), eol) << text;
            std::string why = r.reason;  // "Left out, ..." as the log says it
            why[0] = 'l';
            const auto logged = log.find("WARNING- " + label + " is " + why);
            EXPECT_NE(logged, std::string::npos) << log;
            EXPECT_NE(log.find(r.detail, logged), std::string::npos) << log;
        }
        for (const char* whole : {"First", "Last", "Empty"})
            for (const auto& b : boxes) EXPECT_EQ(b.text.find(labels[whole]), std::string::npos) << b.text;
    }
    std::map<std::string, std::string> labels;

    // The label the log and the boxes give the unknown of run row `row`.
    static std::string LabelOfRow(std::int16_t row) {
        auto s = std::make_unique<SampleRecord>();
        DataGetMDBSample(row, *s);
        return TypeLoadString(*s);
    }

    std::string UserFile(const std::string& name) const { return folder() + "UserData/" + name; }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    static std::vector<std::string> Lines(const std::string& text) {
        std::vector<std::string> out;
        std::size_t at = 0;
        while (at < text.size()) {
            const auto end = text.find("\r\n", at);
            EXPECT_NE(end, std::string::npos) << "every line ends in CR LF";
            if (end == std::string::npos) break;
            out.push_back(text.substr(at, end - at));
            at = end + 2;
        }
        return out;
    }
    std::vector<std::string> Titles() const {
        std::vector<std::string> t;
        for (const auto& b : const_cast<ExportRunTest*>(this)->op().boxes) t.push_back(b.title);
        return t;
    }

    std::vector<ExportChannel> channels = SteelChannels();
    std::map<int, int> sets;
    std::int16_t rows = 0;
    int lineNumbers = 0;

private:
    AnalysisGlobalsGuard globals_;
    Restore<ProgramFlags> flags_{Flags};
    Restore<ZAFRecord> zaf_{ZAF};
    Restore<std::function<void(ZAFRecord&)>> passObserver_{ZAFPassObserver};
    Restore<ProgramFiles> files_{Files};
};

}  // namespace tarvelin::test
