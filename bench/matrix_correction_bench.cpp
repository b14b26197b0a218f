// The matrix correction runs once per data line per pass of the outer
// iteration, for every line of every sample analysed; a standard's k-factors
// once per standard whenever the standards are rebuilt.
//
// Measured: ZAFSmp on one data line of a 10-element silicate in oxide mode
// (oxygen by stoichiometry), with preset 1 (Armstrong/Love-Scott) and preset 9
// (Pouchou and Pichoir, full), after the set-up; and ZAFStd for the
// silicate's standard, which includes its set-up (data files, MACs, pure
// elements). Argument 1 of the ...Empirical variants turns the run's
// empirical MACs on with all 20 entries in use, so that every MAC the set-up
// loads first searches them; argument 0 is the same without them.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "base/analysis_record.h"
#include "base/config_readers.h"
#include "base/empirical_values.h"
#include "base/files.h"
#include "base/program_data.h"
#include "base/sample_record.h"
#include "base/settings.h"
#include "base/table_reader.h"
#include "physics/element_checks.h"
#include "physics/zaf_iteration.h"
#include "physics/zaf_presets.h"
#include "physics/zaf_record.h"
#include "physics/zaf_setup.h"

namespace {

using namespace tarvelin;

struct Element {
    const char* symbol;
    int cations, oxygens;
    float percent;  // element weight percent of a basalt
};

// SiO2 50, TiO2 1.5, Al2O3 15, FeO 10, MnO 0.2, MgO 8, CaO 11, Na2O 2.5, K2O 0.5, P2O5 0.3.
const Element kBasalt[] = {{"Si", 1, 2, 23.37f}, {"Ti", 1, 2, 0.90f},  {"Al", 2, 3, 7.94f}, {"Fe", 1, 1, 7.77f},
                           {"Mn", 1, 1, 0.15f},  {"Mg", 1, 1, 4.82f},  {"Ca", 1, 1, 7.86f}, {"Na", 2, 1, 1.85f},
                           {"K", 2, 1, 0.42f},   {"P", 2, 5, 0.13f}};
constexpr float kOxygen = 44.79f;

void Load() {
    static bool loaded = false;
    if (loaded) return;
    loaded = true;
    SetProgramPath(TARVELIN_PROGRAM_FOLDER);
    InitVocabularies();
    TableReader crystals = TableReader::Open(Files.CrystalsFile);
    InitCrystals(crystals);
    TableReader elements = TableReader::Open(Files.ElementsFile);
    InitElements(elements);
    Settings.MACTypeFlag = 1;
}

SampleRecord Silicate(bool standard) {
    SampleRecord s;
    InitSample(s);
    s.Numbers = 1;
    s.Types = standard ? 1 : 2;
    s.KiloVolts = 15;
    s.TakeOffs = 40;
    s.OxideOrElementals = standard ? 2 : 1;
    s.Number[1] = 1;
    int chan = 0;
    for (const Element& e : kBasalt) {
        ++chan;
        s.Symbol[chan] = e.symbol;
        s.Xray[chan] = "ka";
        s.NumCat[chan] = static_cast<std::int16_t>(e.cations);
        s.NumOxd[chan] = static_cast<std::int16_t>(standard ? 0 : e.oxygens);
        s.ElmPercent[chan] = e.percent;
        s.StdAssign[chan] = 1;
    }
    s.AnalyzedChannelCount = static_cast<std::int16_t>(chan);
    if (standard) {
        ++chan;
        s.Symbol[chan] = "O";
        s.ElmPercent[chan] = kOxygen;
    }
    s.ChannelCount = static_cast<std::int16_t>(chan);
    ElementGetData(s);
    return s;
}

void BM_ZAFSmpSilicate(benchmark::State& state) {
    Load();
    ZAFApplyPreset(static_cast<int>(state.range(0)));
    SampleRecord unknown = Silicate(false);
    SampleRecord standard = Silicate(true);
    AnalysisRecord analysis;
    InitStandards(analysis);
    ZAFStd(1, analysis, unknown, standard, ZAF);
    ZAFSetZAF(unknown, ZAF);
    std::vector<float> counts(10);
    for (int i = 1; i <= 10; ++i) {
        analysis.StdCounts[i] = 1000;
        counts[static_cast<std::size_t>(i - 1)] = 970.0f + 6.0f * static_cast<float>(i);  // near the standard
    }
    for (auto _ : state) {
        bool insufficient = false;
        ZAFSmp(1, Span1<const float>(counts.data(), counts.size()), insufficient, analysis, unknown, ZAF);
        benchmark::DoNotOptimize(analysis.WtPercents[1]);
    }
    state.counters["passes"] = analysis.ZAFIterations;
}
BENCHMARK(BM_ZAFSmpSilicate)->Arg(1)->Arg(9)->Unit(benchmark::kMicrosecond);

void BM_ZAFStdSilicate(benchmark::State& state) {
    Load();
    ZAFApplyPreset(9);
    SampleRecord unknown = Silicate(false);
    const SampleRecord standard = Silicate(true);
    AnalysisRecord analysis;
    InitStandards(analysis);
    for (auto _ : state) {
        SampleRecord copy = standard;
        ZAFStd(1, analysis, unknown, copy, ZAF);
        benchmark::DoNotOptimize(analysis.StdKFactors[1]);
    }
}
BENCHMARK(BM_ZAFStdSilicate)->Unit(benchmark::kMicrosecond);

// 20 empirical MACs: O Ka in Na .. Ca and Si Ka in Sc .. Zn (Si Ka in Ti, Mn
// and Fe among them, so some are used); the lookup scans all 20 for every
// MAC the set-up loads.
void UseEmpiricalMACs(bool on) {
    RunOptions.UseMACFlag = on;
    EmpValues = {};
    if (!on) return;
    for (int i = 1; i <= MAXEMP; ++i) {
        EmpValues.EmpMACEmitters[i] = static_cast<std::int16_t>(i <= 10 ? 8 : 14);
        EmpValues.EmpMACXrays[i] = 1;
        EmpValues.EmpMACAbsorbers[i] = static_cast<std::int16_t>(10 + i);
        EmpValues.EmpMACValues[i] = 1000.0f + static_cast<float>(i);
    }
}

void BM_ZAFSmpSilicateEmpirical(benchmark::State& state) {
    Load();
    UseEmpiricalMACs(state.range(0) != 0);
    ZAFApplyPreset(9);
    SampleRecord unknown = Silicate(false);
    SampleRecord standard = Silicate(true);
    AnalysisRecord analysis;
    InitStandards(analysis);
    ZAFStd(1, analysis, unknown, standard, ZAF);
    ZAFSetZAF(unknown, ZAF);
    std::vector<float> counts(10);
    for (int i = 1; i <= 10; ++i) {
        analysis.StdCounts[i] = 1000;
        counts[static_cast<std::size_t>(i - 1)] = 970.0f + 6.0f * static_cast<float>(i);
    }
    for (auto _ : state) {
        bool insufficient = false;
        ZAFSmp(1, Span1<const float>(counts.data(), counts.size()), insufficient, analysis, unknown, ZAF);
        benchmark::DoNotOptimize(analysis.WtPercents[1]);
    }
    UseEmpiricalMACs(false);
}
BENCHMARK(BM_ZAFSmpSilicateEmpirical)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_ZAFStdSilicateEmpirical(benchmark::State& state) {
    Load();
    UseEmpiricalMACs(state.range(0) != 0);
    ZAFApplyPreset(9);
    SampleRecord unknown = Silicate(false);
    const SampleRecord standard = Silicate(true);
    AnalysisRecord analysis;
    InitStandards(analysis);
    for (auto _ : state) {
        SampleRecord copy = standard;
        ZAFStd(1, analysis, unknown, copy, ZAF);
        benchmark::DoNotOptimize(analysis.StdKFactors[1]);
    }
    UseEmpiricalMACs(false);
}
BENCHMARK(BM_ZAFStdSilicateEmpirical)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
