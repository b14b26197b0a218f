#pragma once
// The working results of the quantitative calculation of one sample: totals
// of the line being calculated, per-line results of the whole sample, matrix
// factors of the unknown and the standard arrays of the run. Never stored;
// each window, command or calculation that needs results owns one.

#include <cstdint>
#include <string>

#include "base/grid.h"
#include "base/run_lists.h"
#include "base/sample_record.h"

namespace tarvelin {

inline constexpr int MAXFACTORS = 6;  // absorption, fluorescence, atomic number, total, stopping power, backscatter

struct AnalysisRecord {
    using Int = std::int16_t;

    // Totals of the current line.
    float TotalPercent = 0;
    float TotalOxygen = 0;
    float CalculatedOxygen = 0;
    float ExcessOxygen = 0;
    float Zbar = 0;
    float MeanAtomicWeight = 0;
    float OxygenFromHalogens = 0;
    float HalogenCorrectedOxygen = 0;
    float ChargeBalance = 0;
    float FeCharge = 0;
    float ZAFIterations = 0;
    float MANIterations = 0;
    // The stoichiometric oxygen ZAFCalZbar last added into the oxygen
    // channel, the channel, and the channel's value after the addition: a
    // second call on an unchanged channel takes it out before adding anew.
    float OxygenChannelAddedOxygen = 0;
    float OxygenChannelAfterAdding = 0;
    std::int16_t OxygenChannelAddedTo = 0;

    // Per-sample results and the unknown.
    Grid2<float> LineWtPercents;         // [row 1..41, line 1..50]
    Grid2<float> LineConvertedPercents;  // [row 1..41, line 1..50]
    Array1<PerChannel<float>, MAXFACTORS> UnkFactors{};  // [factor][channel]
    PerChannel<std::string> Symbols{};
    PerChannel<std::string> Xrays{};
    PerChannel<Int> Motors{};
    PerChannel<std::string> Crystals{};
    PerChannel<float> AtomicNumbers{};
    PerChannel<float> AtomicWeights{};
    PerChannel<float> WtPercents{};
    PerChannel<float> OxidePercents{};
    PerChannel<float> AtomicPercents{};
    PerChannel<float> UnkKRatios{};
    PerChannel<float> Betas{};

    // Standard arrays of the run.
    Grid3<float> StdFactors;                // [channel, standard, factor]
    Grid2<float> StdBetas;                  // [channel, standard]
    Array1<PerChannel<float>, MAXSTD> StdPercents{};  // [standard][channel]
    Array1<float, MAXSTD> StdZbars{};
    Grid2<float> StdContinuumAbsorptions;   // [channel, standard]
    PerChannel<float> StdCounts{};
    PerChannel<float> StdCountTimes{};
    PerChannel<float> StdBeamCurrents{};
    PerChannel<float> StdKFactors{};
    Array1<PerChannel<float>, MAXFACTORS> StdAssignedFactors{};  // [factor][channel]
    PerChannel<float> StdAssignedBetas{};
    PerChannel<float> StdAssignedPercents{};
    PerChannel<Int> StdSampleRows{};
    Array1<PerChannel<float>, MAXINTF> StdIntfCounts{};  // [slot][channel]
    Array1<PerChannel<float>, 3> MANCoefficients{};      // [coefficient][channel]
    Array1<PerChannel<float>, MAXMAN> MANStdCounts{};    // [slot][channel]
    bool ReloadFlag = false;
};

// Resets the standard part of the record and re-dimensions its result arrays.
void InitStandards(AnalysisRecord& analysis);

// Resets the results of the current line.
void InitLine(AnalysisRecord& analysis);

}  // namespace tarvelin
