// Composition conversions. The element/oxide stoichiometry, atomic fractions
// and formula atoms on a basis element are the usual ones of mineral and
// oxide analyses (Reed, Electron Microprobe Analysis, 2nd ed., Cambridge 1993,
// ch. 14; Deer, Howie & Zussman, An Introduction to the Rock-Forming Minerals,
// 2nd ed., Longman 1992, appendix on the calculation of a chemical formula),
// as are the end-member proportions of olivine, feldspar, pyroxene and garnet
// (Deer, Howie & Zussman 1992, the chapters of each group).

#include "physics/conversions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "base/config_tables.h"
#include "base/errors.h"
#include "base/files.h"
#include "base/log.h"
#include "base/operator.h"
#include "base/search.h"
#include "base/text.h"

namespace tarvelin {

namespace {

constexpr int kOxygen = 8;
constexpr int kHalogens[] = {9, 17, 35, 53};  // F, Cl, Br, I

// Fewer atoms than this on a line (per 100 weight units) cannot be turned
// into atomic ratios.
constexpr float kMinimumAtoms = 0.01f;

float OxygenWeight() { return Tables.ElementAtomicWeights[kOxygen]; }

float Divide(float numerator, float denominator) {
    if (denominator == 0) ThrowRunTimeError(kDivisionByZero);
    const float q = numerator / denominator;
    if (!std::isfinite(q)) ThrowRunTimeError(kOverflow);
    return q;
}

// Oxide over element weight for an oxide of n cations and o oxygens:
// (A n + A_O o) / (A n) = 1 + A_O o / (A n). An element bound to no oxygen
// is its own oxide whatever its cations (oxygen entered alone); one with
// oxygens but no cations is refused as the matrix correction's set-up
// refuses it, naming the element.
float OxideFactor(std::string_view title, std::string_view symbol, float atomicWeight, int cations, int oxygens) {
    if (oxygens == 0) return 1;
    if (cations < 1) Fail(title, "Element " + Trim(symbol) + " has no cations specified", MsgBoxStyle::Stop);
    return 1 + Divide(OxygenWeight() * static_cast<float>(oxygens), atomicWeight * static_cast<float>(cations));
}

// The element table's atomic weight of a symbol; an unknown symbol is
// refused, since 0 would pass on as a plausible concentration.
float AtomicWeightOf(std::string_view title, std::string_view symbol) {
    const int z = IPOS1(MAXELM, symbol, Tables.ElementSymbols);
    if (z <= 0)
        Fail(title, "Unknown element symbol \"" + Trim(symbol) + "\": it is not in the element table " +
                        Files.ElementsFile);
    return Tables.ElementAtomicWeights[z];
}

bool IsElement(std::string_view symbol, int z) {
    return !Trim(symbol).empty() && MiscStringsAreSame(symbol, Tables.ElementSymbols[z]);
}

// The label of a sample in messages: "St 3 Set 2 name", "Un 7 name".
std::string SampleLabel(const SampleRecord& sample) {
    std::string label;
    if (sample.Types == 1) label = "St ";
    else if (sample.Types == 2) label = "Un ";
    else if (sample.Types == 3) label = "Wa ";
    label += StrNoBlank(static_cast<int>(sample.Numbers));
    if (sample.Types == 1 && sample.Sets > 0) label += " Set " + StrNoBlank(static_cast<int>(sample.Sets));
    return label + " " + sample.Names;
}

// " 3" or " 3, 7": the line numbers of the given lines.
std::string LineNumbers(const std::vector<int>& lines, const SampleRecord& sample) {
    std::string text;
    for (std::size_t k = 0; k < lines.size(); ++k)
        text += (k ? "," : "") + Str(static_cast<int>(sample.Number[lines[k]]));
    return text;
}

// The lines that could not be converted are told once, in the log and by a
// notice that does not hold the calculation up.
void ReportUnconverted(const std::vector<int>& lines, const std::string& why, const std::string& remedy,
                       const SampleRecord& sample) {
    if (lines.empty()) return;
    const bool several = lines.size() > 1;
    const std::string text =
        why + " for sample " + SampleLabel(sample) + ". " + "Please delete the data point" + (several ? "s" : "") +
        " (line" + (several ? "s" : "") + LineNumbers(lines, sample) + ") or " + remedy + "." + "\r\n\r\n" +
        (several ? "These lines show" : "The line shows") +
        " zeros in this table; the line status and the averages of the sample are not changed.";
    IOWriteLog(text);
    Operator().Notice("ConvertWeight", text);
}

}  // namespace

float ConvertElmToOxd(float elementPercent, std::string_view symbol, int cations, int oxygens) {
    return RunTimeGuard("ConvertElmToOxd", [&] {
        const float a = AtomicWeightOf("ConvertElmToOxd", symbol);
        return elementPercent * OxideFactor("ConvertElmToOxd", symbol, a, cations, oxygens);
    });
}

float ConvertOxdToElm(float oxidePercent, std::string_view symbol, int cations, int oxygens) {
    return RunTimeGuard("ConvertOxdToElm", [&] {
        const float a = AtomicWeightOf("ConvertOxdToElm", symbol);
        return Divide(oxidePercent, OxideFactor("ConvertOxdToElm", symbol, a, cations, oxygens));
    });
}

void ConvertWtsToOxide(int line, AnalysisRecord& analysis, const SampleRecord& sample) {
    RunTimeGuard("ConvertWtsToOxide", [&] {
        for (int ch = 1; ch <= sample.ChannelCount; ++ch)
            analysis.OxidePercents[ch] =
                analysis.LineWtPercents(ch, line) * OxideFactor("ConvertWtsToOxide", sample.Symbol[ch],
                                                                sample.AtomicWeight[ch], sample.NumCat[ch],
                                                                sample.NumOxd[ch]);
    });
}

void ConvertWtsToAtomic(int line, AnalysisRecord& analysis, const SampleRecord& sample) {
    RunTimeGuard("ConvertWtsToAtomic", [&] {
        float sum = 0;
        for (int ch = 1; ch <= sample.ChannelCount; ++ch)
            sum += Divide(analysis.LineWtPercents(ch, line), sample.AtomicWeight[ch]);
        for (int ch = 1; ch <= sample.ChannelCount; ++ch)
            analysis.AtomicPercents[ch] =
                sum == 0 ? 0 : Divide(analysis.LineWtPercents(ch, line), sample.AtomicWeight[ch]) * Divide(100, sum);
    });
}

float ConvertOxygenFromCations2(int line, const AnalysisRecord& analysis, const SampleRecord& sample) {
    return RunTimeGuard("ConvertOxygenFromCations2", [&] {
        float oxygen = 0;
        for (int ch = 1; ch <= sample.ChannelCount; ++ch)
            if (ch != sample.OxygenChannel) oxygen += analysis.OxidePercents[ch] - analysis.LineWtPercents(ch, line);
        return oxygen;
    });
}

float ConvertTotalToExcess(const SampleRecord& sample, const SampleRecord& composition) {
    return RunTimeGuard("ConvertTotalToExcess", [&] {
        int oxygenChannel = 0;
        for (int i = 1; i <= composition.ChannelCount && oxygenChannel == 0; ++i)
            if (IsElement(composition.Symbol[i], kOxygen)) oxygenChannel = i;
        if (oxygenChannel == 0) return 0.0f;
        const float oxygen = composition.ElmPercent[oxygenChannel];
        if (sample.OxideOrElementals == 2) return oxygen;
        float bound = 0;
        for (int i = 1; i <= composition.ChannelCount; ++i) {
            int cations = composition.NumCat[i], oxygens = composition.NumOxd[i];
            const int ch = IPOS1(sample.ChannelCount, composition.Symbol[i], sample.Symbol);
            if (ch > 0) {
                cations = sample.NumCat[ch];
                oxygens = sample.NumOxd[ch];
            }
            const float element = composition.ElmPercent[i];
            bound += ConvertElmToOxd(element, composition.Symbol[i], cations, oxygens) - element;
        }
        return oxygen - bound;
    });
}

namespace {

constexpr std::size_t kHalogenCount = std::size(kHalogens);

// The halogens' rows in the last few lists of symbols searched: every line
// of a sample, and sample after sample of a run, asks about the sample's
// list, and its standards about theirs in between. Each is kept with the
// exact texts it was found from, the list's and the halogens' own symbols,
// and any other text is searched anew.
class HalogenRowsOfLists {
public:
    const std::array<int, kHalogenCount>& Of(int count, Span1<const std::string> symbols) {
        for (const Lookup& l : lookups_)
            if (l.Holds(count, symbols)) return l.Rows;
        if (lookups_.size() < kKept) lookups_.emplace_back();
        Lookup& l = lookups_[next_];
        next_ = (next_ + 1) % kKept;
        l.Symbols.assign(static_cast<std::size_t>(count), std::string());
        for (int i = 1; i <= count; ++i) l.Symbols[static_cast<std::size_t>(i - 1)] = symbols[i];
        for (std::size_t h = 0; h < kHalogenCount; ++h) {
            l.Names[h] = Tables.ElementSymbols[kHalogens[h]];
            l.Rows[h] = IPOS1(count, l.Names[h], symbols);
        }
        return l.Rows;
    }

private:
    static constexpr std::size_t kKept = 16;

    struct Lookup {
        std::vector<std::string> Symbols;
        std::array<std::string, kHalogenCount> Names;
        std::array<int, kHalogenCount> Rows{};

        bool Holds(int count, Span1<const std::string> symbols) const {
            if (Symbols.size() != static_cast<std::size_t>(count)) return false;
            for (int i = 1; i <= count; ++i)
                if (Symbols[static_cast<std::size_t>(i - 1)] != symbols[i]) return false;
            for (std::size_t h = 0; h < kHalogenCount; ++h)
                if (Names[h] != Tables.ElementSymbols[kHalogens[h]]) return false;
            return true;
        }
    };

    std::vector<Lookup> lookups_;
    std::size_t next_ = 0;
};

}  // namespace

float ConvertHalogensToOxygen(int count, Span1<const std::string> symbols, Span1<const float> concentrations) {
    return RunTimeGuard("ConvertHalogensToOxygen", [&] {
        // One oxygen stands for two monovalent halogen atoms.
        float oxygen = 0;
        // A count beyond the list is left to the search, which refuses it.
        static HalogenRowsOfLists kept;
        const bool keepable = count >= 0 && count <= symbols.size();
        std::array<int, kHalogenCount> rows{};
        if (keepable) rows = kept.Of(count, symbols);
        for (std::size_t h = 0; h < kHalogenCount; ++h) {
            const int z = kHalogens[h];
            const int i = keepable ? rows[h] : IPOS1(count, Tables.ElementSymbols[z], symbols);
            if (i > 0) oxygen += concentrations[i] * Divide(OxygenWeight(), 2 * Tables.ElementAtomicWeights[z]);
        }
        return oxygen;
    });
}

void ConvertWeightToAtomic(int count, Span1<const float> atomicWeights, Span1<const float> concentrations,
                           Span1<float> fractions) {
    RunTimeGuard("ConvertWeightToAtomic", [&] {
        float sum = 0;
        for (int i = 1; i <= count; ++i) sum += Divide(concentrations[i], atomicWeights[i]);
        for (int i = 1; i <= count; ++i)
            fractions[i] = sum == 0 ? 0 : Divide(Divide(concentrations[i], atomicWeights[i]), sum);
    });
}

float ConvertChargeBalance(int count, Span1<const float> atomicWeights, Span1<const float> concentrations,
                           Span1<const float> charges) {
    return RunTimeGuard("ConvertChargeBalance", [&] {
        std::vector<float> fractions(static_cast<std::size_t>(std::max(count, 0)));
        ConvertWeightToAtomic(count, atomicWeights, concentrations, fractions);
        float balance = 0;
        for (int i = 1; i <= count; ++i) balance += fractions[static_cast<std::size_t>(i - 1)] * charges[i];
        return balance;
    });
}

void ConvertWeightToElectron2(int count, float exponent, Span1<const float> atomicNumbers,
                              Span1<const float> atomicWeights, Span1<const float> fractions, Span1<float> out) {
    RunTimeGuard("ConvertWeightToElectron2", [&] {
        // Each element's share of c Z^p / A, the electron fraction for p = 1.
        std::vector<float> weighted(static_cast<std::size_t>(std::max(count, 0)));
        float sum = 0;
        for (int i = 1; i <= count; ++i) {
            const float w = Divide(fractions[i] * std::pow(atomicNumbers[i], exponent), atomicWeights[i]);
            weighted[static_cast<std::size_t>(i - 1)] = w;
            sum += w;
        }
        if (sum == 0) Fail("ConvertWeightToElectron2", "Sum of concentrations is zero");
        for (int i = 1; i <= count; ++i) out[i] = Divide(weighted[static_cast<std::size_t>(i - 1)], sum);
    });
}

std::vector<int> ConvertWeight(int mode, int line, AnalysisRecord& analysis, const SampleRecord& sample,
                               const AnalysisLineResults& lineResults) {
    std::vector<int> fewAtoms, fewBasisAtoms;
    int basis = 0;
    const auto report = [&] {
        ReportUnconverted(fewAtoms,
                          "There is an insufficient total number of atoms (usually caused by low totals) to "
                          "calculate atomic ratios",
                          "remove the atomic percent or formula calculation", sample);
        if (!fewBasisAtoms.empty())
            ReportUnconverted(fewBasisAtoms,
                              "There is an insufficient concentration of the formula basis element " +
                                  sample.ElementLabel[basis] +
                                  " (usually caused by a very low concentration of the element), to calculate a "
                                  "formula",
                              "change the formula basis element", sample);
    };
    if (mode == ConvertMode::None) return {};
    RunTimeGuard("ConvertWeight", [&] {
        if (mode < ConvertMode::Elemental || mode > ConvertMode::KRaw) ThrowRunTimeError(kInvalidCall);
        const int channels = sample.ChannelCount;
        const int first = line == 0 ? 1 : line;
        const int last = line == 0 ? sample.DataRows : line;
        for (int j = first; j <= last; ++j) {
            // The total row too: a line left out keeps no total of an
            // earlier conversion.
            for (int ch = 1; ch <= channels + 1; ++ch) analysis.LineConvertedPercents(ch, j) = 0;
            if (sample.Status[j] == 0) continue;

            PerChannel<float> v{}, atoms{};
            for (int ch = 1; ch <= channels; ++ch) v[ch] = analysis.LineWtPercents(ch, j);

            if (mode == ConvertMode::Oxide) {
                // The oxygen row keeps only the oxygen not bound to the
                // cations, so the line's total does not change.
                float boundOxygen = 0;
                for (int ch = 1; ch <= channels; ++ch) {
                    const float element = v[ch];
                    v[ch] = ConvertElmToOxd(element, sample.Symbol[ch], sample.NumCat[ch], sample.NumOxd[ch]);
                    boundOxygen += v[ch] - element;
                }
                if (sample.OxygenChannel > 0) {
                    // Oxygen calculated by stoichiometry is all bound: what
                    // is left within the single-precision rounding of the
                    // two sums (summed in different orders) is a true zero,
                    // not a small negative amount.
                    const float oxygen = v[sample.OxygenChannel];
                    const float unbound = oxygen - boundOxygen;
                    const float rounding = 1e-5f * std::max(std::fabs(oxygen), std::fabs(boundOxygen));
                    v[sample.OxygenChannel] = std::fabs(unbound) <= rounding ? 0.0f : unbound;
                }
            }

            if (mode == ConvertMode::Atomic || mode == ConvertMode::Formula) {
                float sum = 0;
                for (int ch = 1; ch <= channels; ++ch) {
                    if (sample.AtomicWeight[ch] > 0) atoms[ch] = v[ch] / sample.AtomicWeight[ch];
                    sum += atoms[ch];
                }
                if (sum < kMinimumAtoms) {
                    fewAtoms.push_back(j);
                    continue;
                }
                if (mode == ConvertMode::Atomic) {
                    for (int ch = 1; ch <= channels; ++ch) v[ch] = atoms[ch] * Divide(100, sum);
                } else {
                    basis = IPOS1(channels, sample.FormulaElements, sample.Symbol);
                    if (basis == 0) {
                        report();
                        Fail("ConvertWeight", "Element " + sample.FormulaElements +
                                                  " is an invalid formula element for sample " + SampleLabel(sample));
                    }
                    if (atoms[basis] < kMinimumAtoms) {
                        fewBasisAtoms.push_back(j);
                        continue;
                    }
                    for (int ch = 1; ch <= channels; ++ch)
                        v[ch] = atoms[ch] * Divide(sample.FormulaRatios, atoms[basis]);
                }
            }

            if (mode == ConvertMode::KRaw) {
                PerChannel<float> standard{};
                AnalyzeGetStdCts(j, standard, lineResults);
                for (int ch = 1; ch <= sample.AnalyzedChannelCount; ++ch)
                    if (standard[ch] != 0) v[ch] = Divide(sample.CorrectedCounts(ch, j), standard[ch]);
            }

            float total = 0;
            for (int ch = 1; ch <= channels; ++ch) {
                if (!std::isfinite(v[ch])) ThrowRunTimeError(kOverflow);
                analysis.LineConvertedPercents(ch, j) = v[ch];
                total += v[ch];
            }
            analysis.LineConvertedPercents(channels + 1, j) = total;
        }
    });
    report();
    std::vector<int> unconverted = fewAtoms;
    unconverted.insert(unconverted.end(), fewBasisAtoms.begin(), fewBasisAtoms.end());
    std::sort(unconverted.begin(), unconverted.end());
    return unconverted;
}

void ConvertMinerals(AnalysisRecord& analysis, const SampleRecord& sample) {
    struct Group {
        int flag;
        std::vector<int> elements;  // atomic numbers in row order
    };
    // Olivine Fo Fa; feldspar Ab An Or; pyroxene Wo En Fs; garnet Gro Pyr Alm
    // Sp; garnet Gro And Uva.
    static const Group groups[] = {{1, {12, 26}},          {2, {11, 20, 19}}, {3, {20, 12, 26}},
                                   {4, {20, 12, 26, 25}}, {5, {13, 26, 24}}};
    RunTimeGuard("ConvertMinerals", [&] {
        const Group* group = nullptr;
        for (const Group& g : groups)
            if (g.flag == sample.MineralFlags) group = &g;
        if (!group) return;
        const int k = static_cast<int>(group->elements.size());
        for (int j = 1; j <= sample.DataRows; ++j) {
            if (sample.Status[j] == 0) continue;
            std::vector<float> values;
            float sum = 0;
            for (int z : group->elements) {
                const int ch = IPOS1(sample.ChannelCount, Tables.ElementSymbols[z], sample.Symbol);
                values.push_back(ch > 0 ? analysis.LineConvertedPercents(ch, j) : 0.0f);
                sum += values.back();
            }
            if (!(sum > 0)) Fail("ConvertMinerals", "Zero sum on line" + Str(static_cast<int>(sample.Number[j])));
            for (int i = 1; i <= k; ++i)
                analysis.LineConvertedPercents(i, j) = 100 * Divide(values[static_cast<std::size_t>(i - 1)], sum);
        }
    });
}

}  // namespace tarvelin
