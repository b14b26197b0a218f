#pragma once
// The working record of the matrix corrections: one row per channel of the
// sample being corrected plus one row for stoichiometric oxygen, with the
// physical data of each row, the current composition and the correction
// factors. Whoever sets up a sample, a standard or a binary last owns its
// content. The program keeps one global instance (ZAF); procedures take the
// record by reference so that a test can work on a fresh one.

#include <cstdint>
#include <utility>
#include <vector>

#include "base/config_tables.h"
#include "base/one_based.h"
#include "base/sample_record.h"

namespace tarvelin {

// Rows of the record: the 40 channels and the stoichiometric-oxygen row.
inline constexpr int MAXCHAN1 = MAXCHAN + 1;
inline constexpr int MAXEDG = 9;  // absorption edges k l1 l2 l3 m1 .. m5

// Line codes of a row (ZAFRecord::LineCode).
namespace ZAFLineCode {
inline constexpr std::int16_t Oxygen = 0;      // stoichiometric oxygen (oxide mode)
inline constexpr std::int16_t FirstLine = 1;   // 1..6: analysed on ka kb la lb ma mb
inline constexpr std::int16_t LastLine = 6;
inline constexpr std::int16_t Difference = 7;  // element by difference
inline constexpr std::int16_t Specified = 8;   // specified, not analysed
inline constexpr std::int16_t Stoichiometric = 9;  // by stoichiometry to oxygen
inline constexpr std::int16_t Relative = 11;   // relative to another element
}  // namespace ZAFLineCode

// True for the rows that emit: only they get absorption, fluorescence and
// atomic-number factors.
constexpr bool IsEmitterLine(int lineCode) {
    return lineCode >= ZAFLineCode::FirstLine && lineCode <= ZAFLineCode::LastLine;
}

template <class T>
using PerRow = Array1<T, MAXCHAN1>;
// [emitter row i][element row j]
template <class T>
using RowByRow = Array1<Array1<T, MAXCHAN1>, MAXCHAN1>;

// What ZAFInitZAF clears.
struct ZAFSetUpFields {
    using Int = std::int16_t;

    Int LineNumber = 0;    // data line (unknowns) or standard being corrected
    Int EmitterCount = 0;  // channel rows (the sample's ChannelCount)
    Int RowCount = 0;      // rows in use: EmitterCount, plus 1 in oxide mode

    PerRow<float> TakeOffCosecant{};  // 1 / sin(take-off)
    PerRow<float> KiloVolts{};
    PerRow<float> OxygenRatio{};  // stoichiometric oxygen per unit weight of the element
    PerRow<Int> LineCode{};
    PerRow<float> AtomicNumber{};
    PerRow<float> AtomicWeight{};
    PerRow<float> Fraction{};        // weight fraction
    PerRow<float> PureAbsorption{};  // 1/f(chi) of the pure element
    PerRow<float> Absorption{};      // 1/f(chi) of the specimen
    PerRow<Array1<float, MAXRAY>> LineEnergy{};         // [row][ka..mb], keV
    PerRow<Array1<float, MAXRAY>> FluorescentYield{};   // [row][ka..mb]
    PerRow<Array1<float, MAXEDG>> EdgeEnergy{};         // [row][k..m5], keV
    PerRow<float> CriticalEnergy{};  // edge energy of the row's line, keV
    PerRow<float> Overvoltage{};     // KiloVolts / CriticalEnergy
    PerRow<float> Fluorescence{};    // characteristic fluorescence ratio of the specimen
    RowByRow<float> MAC{};           // cm2/g of emitter row i's line in the element of row j
    RowByRow<float> Backscatter{};   // R of emitter row i in pure element j
    RowByRow<float> StoppingPower{};  // S of emitter row i in pure element j
    PerRow<float> SampleBackscatter{};
    PerRow<float> SampleStoppingPower{};
    PerRow<float> AtomicNumberFactor{};

    // The emitter and absorber rows whose MAC no source gave during the last
    // MAC load; each was stored as 1.
    std::vector<std::pair<int, int>> MissingMACs;
};

struct ZAFRecord : ZAFSetUpFields {
    // Kept by ZAFInitZAF.
    Int Iteration = 0;  // pass counter of the iteration
    float Total = 0;    // sum of the row fractions of the current pass
    PerRow<float> KRatio{};  // k-ratio (analysed rows), fixed or derived fraction (other rows)

    // Working values of the correction components, kept by ZAFInitZAF.
    PerRow<float> IonizationPotential{};  // J of the row's element, keV
    float MeanZOverA = 0;
    float MeanIonizationPotential = 0;    // J of the specimen, keV
    PerRow<float> BackscatterCoefficient{};
    PerRow<float> SampleBackscatterCoefficient{};
    PerRow<float> IonizationExponent{};
    PerRow<float> IonizationConstant{};
    PerRow<float> LoveScottI{};
    PerRow<float> LoveScottG{};
    PerRow<float> PhiRhoZIntegral{};  // g/cm2
    RowByRow<float> DepthParameter{};
    PerRow<float> PhilibertH{};
    PerRow<float> LenardParameter{};
};

// The program's record.
inline ZAFRecord ZAF;

// Zeroes the record except KRatio, Iteration, Total and the components'
// working values. The overload without argument clears the program's record.
void ZAFInitZAF(ZAFRecord& zaf);
void ZAFInitZAF();

// Sets the sample's OxygenChannel: the first channel holding oxygen, 0 when none.
void ZAFGetOxygenChannel(SampleRecord& sample);

// The specimen's MAC for emitter row i's line: the fraction-weighted sum of
// the row's MACs over every row, the oxygen row included.
float ZAFMatrixMAC(int row, const ZAFRecord& zaf);

// One specimen pass: its components write neither a fraction nor a MAC, so
// a row's specimen MAC is one sum however many of them read it (the
// absorption and the fluorescence both do, dozens of passes per sample).
// While this lives, ZAFMatrixMAC of `zaf` sums each row once; outside it,
// or for any other record, it sums on every call.
class ZAFSpecimenMACsOfPass {
public:
    explicit ZAFSpecimenMACsOfPass(const ZAFRecord& zaf);
    ~ZAFSpecimenMACsOfPass();
    ZAFSpecimenMACsOfPass(const ZAFSpecimenMACsOfPass&) = delete;
    ZAFSpecimenMACsOfPass& operator=(const ZAFSpecimenMACsOfPass&) = delete;

private:
    friend float ZAFMatrixMAC(int row, const ZAFRecord& zaf);
    const ZAFRecord* zaf_;
    ZAFSpecimenMACsOfPass* previous_;
    PerRow<float> mac_;
    PerRow<bool> summed_{};
};

}  // namespace tarvelin
