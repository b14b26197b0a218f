#pragma once
// The characteristic fluorescence correction of Reed: the ratio F of the
// intensity an emitter line gains from the lines of other elements of the
// specimen to its primary intensity, in the four variants of IFLU. The
// set-up pass decides which line of which element excites which row and
// keeps the pair constants in FluorescenceTables; the composition pass sums
// the pairs for the current fractions.

#include <cstdint>

#include "physics/zaf_record.h"

namespace tarvelin {

struct FluorescenceTables {
    template <class T>
    using Pair = Array1<Array1<T, MAXCHAN1>, MAXCHAN1>;  // [emitter row j][fluorescer row k]

    Pair<std::int16_t> FluTyp{};  // 0 none, else l + 6 (line code of j - 1)
    Pair<float> LinWt{};
    Pair<float> FluYld{};
    Array1<float, MAXCHAN1> JmpFac{};
    Pair<float> FluorescerOvervoltage{};
    // [fluorescer row k][absorber row i][line l 1..6]
    Array1<Array1<Array1<float, 6>, MAXCHAN1>, MAXCHAN1> FluorescerMAC{};
    Array1<float, MAXCHAN1> MACSmp{};
};

// Kept from the last set-up pass for the composition passes that follow.
inline FluorescenceTables FluTables;
// The set-up passes made so far: tables copied from a kept set-up are still
// that set-up's while no pass has set up others since (a composition pass
// writes only MACSmp).
inline std::uint64_t FluTablesSetUps = 0;

// What a pair's terms hold that no composition changes: Heinrich's
// E0^1.65 - Ec^1.65, Reed's g and the ratio of the atomic weights. Each is
// kept with the values it was computed from, and a pass that finds other
// ones computes it anew; so no set-up needs to clear them.
struct FluorescencePairTerms {
    struct Terms {
        bool Known = false;
        int Iflu = 0;
        double E0 = 0, Ec = 0, U0 = 0, Uk = 0;
        float Aj = 0, Ak = 0;  // atomic weights of the emitter and the fluorescer
        double LenardDenominator = 0;
        double LenardNumerator = 0;  // 333000 / LenardDenominator, the v of the pair before its division by mu
        double G = 0;
        double WeightRatio = 0;  // Aj / Ak
    };
    FluorescenceTables::Pair<Terms> Pairs{};
};
inline FluorescencePairTerms FluTerms;

// Reed's intensity factor g(x) of the variant, x = (Uk - 1) / (U0 - 1).
double ReedIntensityFactor(int iflu, double uk, double u0);
// LinWt of a pair code (1 ka by ka .. 29 ma by ma); 0 for any other code.
float ReedLineWeight(int pairCode);
// Jump factor (r - 1) / r of the emitter's edge for its alpha line.
double ReedJumpFactor(int lineCode, double z);

void ZAFFlu(int mode, ZAFRecord& zaf);

}  // namespace tarvelin
