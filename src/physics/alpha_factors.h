#pragma once
// Alpha-factor corrections. An unknown's weight fraction C of an element
// follows from its k-ratio K against a standard through C/K = beta, where
// beta is the concentration-weighted sum of alpha coefficients of the
// emitter in every element present (Bence and Albee (1968), J. Geol. 76,
// 382-403; Ziebold and Ogilvie (1964), Anal. Chem. 36, 322-327). The alpha
// coefficients of each emitter-absorber pair come from five synthetic
// binaries run through the selected ZAF or phi-rho-z correction, fitted
// against the emitter's fraction as a constant, a line or a parabola
// (Albee and Ray (1970), Anal. Chem. 42, 1408-1414), or from measured values
// in EMPFAC.DAT.
//
// The pair tables survive from sample to sample; a pair is computed again
// when the sample's conditions differ from those of the last full
// calculation, or when its emitter line has no coefficients yet. They are
// kept per emitter line, so one element analysed on two lines keeps two sets.

#include <cstdint>
#include <string>

#include "base/analysis_record.h"
#include "base/config_tables.h"
#include "base/one_based.h"
#include "base/sample_record.h"
#include "physics/zaf_presets.h"
#include "physics/zaf_record.h"

namespace tarvelin {

inline constexpr int MAXEMPFAC = 100;  // entries read from EMPFAC.DAT
inline constexpr int kAlphaBinaryPoints = 10;  // five compositions of two elements

// [emitter Z][emitter line 1..6][absorber Z]
template <class T>
using PerAlphaPair = Array1<Array1<Array1<T, MAXELM>, MAXRAY>, MAXELM>;
// [emitter channel][absorber channel]
template <class T>
using ChannelByChannel = Array1<Array1<T, MAXCHAN>, MAXCHAN>;

struct AlphaFactorState {
    // Coefficients of each pair and the emitter line they were computed for
    // ("" until then). A pair of an element with itself keeps 1, 0, 0.
    PerAlphaPair<float> PairAlpha1, PairAlpha2, PairAlpha3;
    PerAlphaPair<std::string> PairAlphaXray;

    // The sample being calculated: alpha(i, j) at the emitter's weight
    // fraction c(i) is ChannelAlpha1 + ChannelAlpha2 c + ChannelAlpha3 c^2.
    ChannelByChannel<float> ChannelAlpha1, ChannelAlpha2, ChannelAlpha3;

    // Conditions of the last complete calculation of all pairs; 0 after a reset.
    float AlphaKiloVolts = 0;
    float AlphaTakeOff = 0;

    // The correction selections of the last reset. Selections that differ
    // (another run's options loaded, not only the method windows' OK) reset
    // the pairs: they hold another fit or another correction's binaries.
    ZAFSelections AlphaSelections;

    // The two-element work sample of the pair being computed.
    SampleRecord AlphaBinarySample;
};

inline AlphaFactorState AlphaFactors;

// The entries of EMPFAC.DAT, in parallel arrays.
struct EmpiricalAlphaEntries {
    Array1<float, MAXEMPFAC> TakeOff{};
    Array1<float, MAXEMPFAC> KiloVolts{};
    Array1<std::int16_t, MAXEMPFAC> FitType{};  // 1 constant, 2 linear, 3 polynomial
    Array1<std::string, MAXEMPFAC> Emitter;
    Array1<std::string, MAXEMPFAC> Xray;
    Array1<std::string, MAXEMPFAC> Absorber;
    Array1<float, MAXEMPFAC> Alpha1{};
    Array1<float, MAXEMPFAC> Alpha2{};
    Array1<float, MAXEMPFAC> Alpha3{};
    Array1<std::string, MAXEMPFAC> Comment;
};

inline EmpiricalAlphaEntries EmpiricalAlphaTable;

// The five binary compositions of one pair: entries 2p-1 (the pair's first
// element) and 2p (the second) of composition p = 1..5.
struct AlphaBinaryPoints {
    Array1<float, kAlphaBinaryPoints> Concentrations{};  // weight percent
    Array1<float, kAlphaBinaryPoints> KRatios{};
    Array1<std::string, kAlphaBinaryPoints> Symbols;
    Array1<std::string, kAlphaBinaryPoints> Xrays;
    Array1<std::int16_t, kAlphaBinaryPoints> AtomicNumbers{};
};

// Brings the channel tables up to date for the sample's channels (its
// element data loaded): resets after a change of selections (flagged, or
// differing from those of the last reset), computes the
// pairs the conditions or lines call for, copies them, then applies the
// empirical factors when they are in use.
void AFactorLoadFactors(SampleRecord& sample);

// Every pair back to 1, 0, 0 and no line; the conditions to 0; the
// selections in force remembered.
void AFactorInitFactors();

// One pair (emitter channel j, absorber channel i) under the hourglass; with
// (0, 0) every pair of the sample in the Status window, whose Cancel stops
// the calculation (Abort) before the conditions are remembered.
void AFactorCalculateFactor(int j, int i, const SampleRecord& sample);

// The binaries of one pair and their fits; nothing for two channels of one
// element or two channels without a line.
void AFactorCalculateKFactors(int j, int i, const SampleRecord& sample);

// The five binary compositions of the work sample (set up in `zaf` by
// ZAFSetZAF) through the correction: the k-ratio of every emitting line at
// each composition.
void ZAFAFactor(AlphaBinaryPoints& points, const SampleRecord& binary, ZAFRecord& zaf);

// Alpha values of each emitting element of the binary from
// C/K = alpha + (1 - alpha) C, fitted as CorrectionFlag says, stored in the
// pair tables.
void AFactorCalculateFitFactors(const AlphaBinaryPoints& points);

// Reads EMPFAC.DAT into EmpiricalAlphaTable, emptied first.
void AFactorReadEmpirical();

// Applies the empirical entries of the sample's conditions and of the
// correction's fit type to the channel tables.
void AFactorLoadEmpirical(const SampleRecord& sample);

// The beta factor of every analysed channel from AnalysisRecord.WtPercents.
void AFactorBeta(AnalysisRecord& analysis, const SampleRecord& sample);

// Prepares run standard `standardIndex` (1..NumberOfStandards) for the
// sample's channels: its betas, and the percents and betas of the channels
// assigned to it.
void AFactorStd(int standardIndex, AnalysisRecord& analysis, const SampleRecord& sample, SampleRecord& standard);

// Iterates the composition of data line `lineRow` from the intensities of
// the analysed channels. A line that cannot be calculated sets `badLine` to
// -1 and logs why; missing standard data fails (Abort).
void AFactorSmp(int lineRow, float excessOxygen, Span1<const float> intensities, std::int16_t& badLine,
                AnalysisRecord& analysis, const SampleRecord& sample);

// Debug listing of a standard's betas.
void AFactorTypeStandard(const AnalysisRecord& analysis, const SampleRecord& standard);

// Where the alpha-factor table of the last sample goes: the run file's name
// with ".AFA", or UNTITLED.AFA in the user data folder with no run open.
std::string AlphaFactorFileName();

// Writes the alpha-factor table of the sample. A file that cannot be written
// is logged and the analysis goes on: the file is only for inspection.
void AFactorAFASaveFactors(const AnalysisRecord& analysis, const SampleRecord& sample);

}  // namespace tarvelin
