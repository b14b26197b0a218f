#pragma once
// The run the re-analysis, plot and export benchmarks work on: unknowns of
// 10 lines and 10 elements against the 10 pure-element standards, each
// standardised at 0 and at 10 hours, with a slow drift between.

#include <QTemporaryDir>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/config_tables.h"
#include "base/files.h"
#include "base/globals.h"
#include "base/sample_record.h"
#include "base/settings.h"
#include "bench_program.h"
#include "database/file_info.h"
#include "database/run_options.h"
#include "database/run_schema.h"
#include "database/run_tables.h"
#include "database/samples.h"
#include "physics/element_checks.h"
#include "physics/zaf_iteration.h"
#include "physics/zaf_record.h"

namespace tarvelin::bench {

constexpr int kRunElements = 10;
constexpr int kRunLines = 10;
// Ka lines of Si and Ti to Zn, each with its pure standard (numbered by Z).
inline const int kRunZ[kRunElements] = {14, 22, 23, 24, 25, 26, 27, 28, 29, 30};
inline const char* const kRunSymbols[kRunElements] = {"Si", "Ti", "V", "Cr", "Mn", "Fe", "Co", "Ni", "Cu", "Zn"};

// TAP for Si and LIF for the rest, or the crystals the spectrometers carry
// in the shipped configuration.
enum class RunCrystals { TapLif, Shipped };

inline SampleRecord RunLayout(int type, int number, RunCrystals crystals) {
    SampleRecord s;
    InitSample(s);
    s.Types = static_cast<std::int16_t>(type);
    s.Numbers = static_cast<std::int16_t>(number);
    s.Sets = 1;
    s.Names = type == 1 ? "Standard" : "Alloy " + std::to_string(number);
    s.TakeOffs = 40;
    s.KiloVolts = 20;
    s.BeamCurrents = 20;
    for (int c = 1; c <= kRunElements; ++c) {
        s.Symbol[c] = kRunSymbols[c - 1];
        s.Xray[c] = "ka";
        s.Motor[c] = static_cast<std::int16_t>(c == 1 ? 1 : 2 + c % 4);
        s.Crystal[c] = crystals == RunCrystals::Shipped ? Tables.CrystalNames[Settings.NumberOfFixedSpecs + s.Motor[c]][1]
                       : c == 1                         ? "TAP"
                                                        : "LIF";
        s.NumCat[c] = 1;
        s.Order[c] = 1;
        s.StdAssign[c] = static_cast<std::int16_t>(kRunZ[c - 1]);
        s.TakeOffArray[c] = 40;
        s.KiloVoltsArray[c] = 20;
        s.OnPeak[c] = 100;
        s.HiPeak[c] = 110;
        s.LoPeak[c] = 90;
    }
    s.AnalyzedChannelCount = s.ChannelCount = kRunElements;
    return s;
}

// The k-ratios of 10 % of each element, by the run's own correction.
inline std::vector<double> RunKRatios(RunCrystals crystals) {
    SampleRecord u = RunLayout(2, 999, crystals), t = RunLayout(1, 999, crystals);
    for (int c = 1; c <= kRunElements; ++c) t.ElmPercent[c] = 10;
    ElementGetData(u);
    ElementGetData(t);
    auto a = std::make_unique<AnalysisRecord>();
    InitStandards(*a);
    ZAFStd(MAXSTD, *a, u, t, ZAF);
    std::vector<double> k;
    for (int c = 1; c <= kRunElements; ++c)
        k.push_back(a->StdPercents[MAXSTD][c] / 100.0 / a->StdFactors(c, MAXSTD, 4));
    return k;
}

// Writes `lines` lines of counts for the k-ratios `k` measured at `hours`
// into row `row` of the open run; line numbers run on through the run.
inline void StoreRunSample(SampleRecord& s, int row, int lines, double hours, const std::vector<double>& k,
                           std::mt19937& random, int& lineNumber) {
    s.DataRows = s.GoodDataRows = static_cast<std::int16_t>(lines);
    for (int j = 1; j <= lines; ++j) {
        s.Number[j] = static_cast<std::int16_t>(++lineNumber);
        s.Status[j] = -1;
        s.DateTime[j] = 46000 + (hours + j / 600.0) / 24;
        s.OnBeamCount[j] = 20;
        const double drift = 1 + 0.05 * hours / 10;
        for (int c = 1; c <= kRunElements; ++c) {
            const double rate = k[static_cast<std::size_t>(c - 1)] * 10000 * drift + 50;
            s.OnCount[c][j] = static_cast<float>(std::normal_distribution<double>(rate, std::sqrt(rate / 10))(random));
            s.HiCount[c][j] = s.LoCount[c][j] = 50;
            s.OnCountTime[c][j] = s.HiCountTime[c][j] = s.LoCountTime[c][j] = 10;
            s.OnBeamCountsArray[j][c] = 20;
        }
    }
    DataReplaceAddSample(0, static_cast<std::int16_t>(row), s);
}

// Makes the run file `run` and opens it: the standards at 0 and 10 hours,
// then `unknowns` unknowns, unknown n measured at `hours(n)`.
template <class Hours>
void MakeAnalysisRun(const std::string& run, int unknowns, RunCrystals crystals, Hours hours) {
    DataOpenNewFile(run);
    FileInfoLoadData(DatabaseKind::Run, run);
    Files.RunFileName = run;
    RunOptions.UseDeadtimeCorrectionFlag = false;
    RunOptions.UseBeamDriftCorrectionFlag = false;
    DataRun(2);
    // As File > New stores them: an open takes the run's crystals and
    // coefficients for the installation's.
    DataCoefficient(2);
    DataCrystal(2);

    const std::vector<double> unknown = RunKRatios(crystals);
    std::mt19937 random(24);
    int lineNumber = 0;
    int row = 0;
    for (double at : {0.0, 10.0}) {
        for (int e = 0; e < kRunElements; ++e) {
            SampleRecord s = RunLayout(1, kRunZ[e], crystals);
            s.Sets = static_cast<std::int16_t>(at == 0 ? 1 : 2);
            std::vector<double> pure(kRunElements, 0.0);
            pure[static_cast<std::size_t>(e)] = 1;
            StoreRunSample(s, ++row, 2, at, pure, random, lineNumber);
        }
    }
    for (int n = 1; n <= unknowns; ++n) {
        SampleRecord s = RunLayout(2, n, crystals);
        StoreRunSample(s, ++row, kRunLines, hours(n), unknown, random, lineNumber);
    }
    DataGetMDBIndex(run);
}

// A started program in a temporary folder with the run of `unknowns`
// unknowns, one every 0.1 hour, made on the first call; returns its file.
inline const std::string& AnalysisRunInProgram(int unknowns, RunCrystals crystals) {
    static QTemporaryDir dir;
    static std::string run;
    if (!run.empty()) return run;
    const std::string folder = StartProgramIn(dir);
    run = folder + "UserData/ANALYSE.MDB";
    Settings.UserDataDirectory = folder + "UserData/";
    MakeAnalysisRun(run, unknowns, crystals, [](int n) { return 0.1 * n; });
    return run;
}

}  // namespace tarvelin::bench
