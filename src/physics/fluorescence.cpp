// Characteristic fluorescence correction.
//
// Sources: Reed (1965), Brit. J. Appl. Phys. 16, 913 (the expression and its line weights and
// jump factors); the intensity factors g(x) and the M-line treatment of Armstrong (1995),
// Microbeam Analysis 4, 177 (CITZAF), after Heinrich (1981), Electron Beam X-Ray
// Microanalysis, Van Nostrand, p. 277; v = 333000 / (E0^1.65 - Ec^1.65) / mu is Heinrich's
// Lenard coefficient sigma = 4.5e5 / (E0^1.65 - Ec^1.65) as Reed used it.

#include "physics/fluorescence.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <tuple>

#include "base/config_tables.h"
#include "base/errors.h"
#include "base/format_strings.h"
#include "base/globals.h"
#include "base/kept_check.h"
#include "base/log.h"
#include "base/number_format.h"
#include "base/program_data.h"
#include "base/text.h"
#include "physics/mac_tables.h"
#include "physics/zaf_checks.h"

namespace tarvelin {

namespace {

std::string Symbol2(float atomicNumber) {
    const int z = static_cast<int>(atomicNumber);
    return FormatText(z >= 1 && z <= MAXELM ? Tables.ElementDisplaySymbols[z] : std::string("?"), FmtA2);
}

// The edge that emits alpha line l of a fluorescer: K for ka, L3 for la, M5 for ma.
int EmittingEdge(int l) { return l == 1 ? 1 : l == 3 ? 4 : 9; }

}  // namespace

double ReedIntensityFactor(int iflu, double uk, double u0) {
    const double x = (uk - 1.0) / (u0 - 1.0);
    switch (iflu) {
        case 1: return x < 0.6666667f ? std::pow(x, 1.59) : 1.87 * std::pow(x, 3.19);
        case 2:
        case 3: return std::pow(x, 1.67);
        case 4: return (uk * std::log(uk) - uk + 1.0) / (u0 * std::log(u0) - u0 + 1.0);
        default: ThrowRunTimeError(kInvalidCall);
    }
}

float ReedLineWeight(int pairCode) {
    switch (pairCode) {
        case 1: return 1.0f;
        case 3: return 4.2f;
        case 5: return 3.0f;
        case 13: return 0.24f;
        case 15: return 1.0f;
        case 17: return 18.0f;
        case 25: return 0.02f;
        case 27: return 0.02f;
        case 29: return 1.0f;
        default: return 0.0f;
    }
}

double ReedJumpFactor(int lineCode, double z) {
    if (lineCode == 1) return 1.11728 - 0.07368 * std::log(z);
    if (lineCode == 3) return 0.95478 - 0.00259 * z;
    return 0.5;
}

namespace {

void SetUpPass(ZAFRecord& zaf) {
    // Nothing of an earlier set-up (other rows, another selection) survives.
    FluTables = FluorescenceTables{};
    ++FluTablesSetUps;
    FluorescenceTables& t = FluTables;
    const int iflu = RunOptions.IFLU;
    MACTableRecords records;  // each emitter record of the table read once per set-up
    for (int j = 1; j <= zaf.EmitterCount; ++j) {
        const int codeJ = zaf.LineCode[j];
        if (codeJ != 1 && codeJ != 3 && codeJ != 5) continue;
        const float window = codeJ == 1 ? 5.0f : 3.5f;
        const float ec = zaf.CriticalEnergy[j], e0 = zaf.KiloVolts[j];
        for (int k = 1; k <= zaf.RowCount; ++k) {
            const int codeK = zaf.LineCode[k];
            if (codeK == 2 || codeK == 4 || codeK == 6) continue;
            t.FluTyp[j][k] = 0;
            for (int l : {1, 3, 5}) {
                if (l == 5 && iflu == 2) continue;
                const float e = zaf.LineEnergy[k][l];
                if (!(e > ec)) continue;
                const int edge = EmittingEdge(l);
                const float ek = zaf.EdgeEnergy[k][edge];
                if (e > ec + window || ek >= e0) continue;
                if (ek == 0) {
                    IOWriteLog("WARNING in ZAFFlu- " + Symbol2(zaf.AtomicNumber[k]) + " " + Vocabularies.EdgeNames[edge] +
                               " absorption edge is zero");
                    continue;
                }
                if (static_cast<int>(zaf.AtomicNumber[j]) == static_cast<int>(zaf.AtomicNumber[k])) continue;
                t.FluTyp[j][k] = static_cast<std::int16_t>(l + 6 * (codeJ - 1));
                if (ProgramData.DebugZAFFlag) {
                    IOWriteLog("WARNING in ZAFFLU- the " + Vocabularies.XrayNames[codeJ] + " line of " +
                               Symbol2(zaf.AtomicNumber[j]) + " is excited by the " + Vocabularies.XrayNames[l] +
                               " line of " + Symbol2(zaf.AtomicNumber[k]));
                }
                t.FluorescerOvervoltage[j][k] = e0 / ek;
                if (l == codeK) {
                    for (int i = 1; i <= zaf.RowCount; ++i) t.FluorescerMAC[k][i][l] = zaf.MAC[k][i];
                } else {
                    for (int i = 1; i <= zaf.RowCount; ++i) {
                        const float mac = ZAFLoadMac(k, l, i, zaf, &records);
                        if (mac > 0) {
                            t.FluorescerMAC[k][i][l] = mac;
                            continue;
                        }
                        if (ProgramData.DebugZAFFlag) {
                            IOWriteLog("WARNING in ZAFFlu- MAC not loaded for " + Symbol2(zaf.AtomicNumber[k]) + " " +
                                       Vocabularies.XrayNames[l] + " in " + Symbol2(zaf.AtomicNumber[i]) +
                                       ", fluorescence contribution will not be calculated for this line.");
                        }
                        t.FluorescerMAC[k][i][l] = 1;
                        t.FluTyp[j][k] = 0;
                    }
                }
            }
        }
        t.JmpFac[j] = ZAFChecked(ReedJumpFactor(codeJ, zaf.AtomicNumber[j]), "the jump factor", j, zaf);
        for (int k = 1; k <= zaf.RowCount; ++k) {
            const int pair = t.FluTyp[j][k];
            const int codeK = zaf.LineCode[k];
            if (codeK == 2 || codeK == 4 || codeK == 6 || pair <= 0) continue;
            int yieldLine = 1;
            if (pair == 3 || pair == 15 || pair == 27) yieldLine = 3;
            if (pair == 5 || pair == 17 || pair == 29) yieldLine = 5;
            t.FluYld[j][k] = zaf.FluorescentYield[k][yieldLine];
            t.LinWt[j][k] = ReedLineWeight(pair);
        }
    }
}

void CompositionPass(ZAFRecord& zaf) {
    FluorescenceTables& t = FluTables;
    const int iflu = RunOptions.IFLU;
    if (Flags.DebugMode) {
        IOWriteLog("\r\n" + std::string(11, ' ') + "FluTyp" + FormatText("LinWt", FmtA8) + FormatText("FluYld", FmtA8) +
                   FormatText("JmpFac", FmtA8) + FormatText("MACSmp", FmtA10) + FormatText("FluRay", FmtA8) +
                   FormatText("MACFlu", FmtA10));
    }
    // The specimen's MAC for a fluorescing line is the same sum for every
    // emitter the line excites: it is summed, and refused at 0, once per pass.
    // Only the rows in use are marked unsummed: a pass runs dozens of times
    // per sample, and clearing all 41 rows of both tables cost more than
    // the sums.
    const int rows = zaf.RowCount;
    Array1<Array1<double, 6>, MAXCHAN1> macFluOf;  // [fluorescer row k][line l]
    Array1<Array1<bool, 6>, MAXCHAN1> macFluSummed;
    for (int k = 1; k <= rows; ++k) macFluSummed[k] = {};
    for (int j = 1; j <= zaf.EmitterCount; ++j) {
        if (!ZAFIsEmitter(j, zaf)) continue;
        // Every emitting row is recomputed, also at a fraction of 0 or less:
        // F belongs to the matrix around the emitter, and a value kept from
        // an earlier pass would describe another composition.
        zaf.Fluorescence[j] = 0;
        const int codeJ = zaf.LineCode[j];
        if (codeJ == 2 || codeJ == 4 || codeJ == 6) continue;
        t.MACSmp[j] = ZAFMatrixMAC(j, zaf);
        if (t.MACSmp[j] < 0)
            Fail("ZAFFlu", "Average MAC for " + Symbol2(zaf.AtomicNumber[j]) + " in this matrix is negative for line " +
                               Str(static_cast<int>(zaf.LineNumber)) +
                               ", and is probably a bad data point (epoxy, etc.). Delete the analysis line and try "
                               "again.");
        const double e0 = zaf.KiloVolts[j], ec = zaf.CriticalEnergy[j], u0 = zaf.Overvoltage[j];
        const float aj = zaf.AtomicWeight[j];
        // The emitter's own chi, a product of two singles, as u has always
        // been formed.
        const float chiJ = t.MACSmp[j] * zaf.TakeOffCosecant[j];
        // The emitter's pairs are gathered first, their logarithms then
        // taken one after another with nothing waiting on each, and the
        // terms summed in row order last. Every check and log line still
        // comes in the order of the rows: none of them reads q.
        struct PairInputs {
            double U, V, BeforeQ, MacFlu;
            float FluorescerMAC;
        };
        std::array<PairInputs, MAXCHAN1> pairs;  // one per row at most: every row index was checked
        int pairCount = 0;
        for (int k = 1; k <= rows; ++k) {
            // Most rows excite nothing: their pair type is looked at first.
            const int pair = t.FluTyp[j][k];
            if (pair == 0) continue;
            const int codeK = zaf.LineCode[k];
            if (codeK == 2 || codeK == 4 || codeK == 6) continue;
            const int l = pair - 6 * (codeJ - 1);
            double& macFlu = macFluOf[k][l];
            if (!macFluSummed[k][l]) {
                double sum = 0;
                for (int i = 1; i <= rows; ++i) sum += static_cast<double>(zaf.Fraction[i]) * t.FluorescerMAC[k][i][l];
                macFlu = sum;
                macFluSummed[k][l] = true;
                ZAFCheckDivisor(macFlu, "the specimen MAC of the fluorescing line", j, zaf);
            }
            const double u = chiJ / macFlu;
            const double uk = t.FluorescerOvervoltage[j][k];
            const float ak = zaf.AtomicWeight[k];
            FluorescencePairTerms::Terms& c = FluTerms.Pairs[j][k];
            const auto pairTerms = [&] {
                const double lenardDenominator = std::pow(e0, 1.65) - std::pow(ec, 1.65);
                return std::tuple(lenardDenominator, 333000.0 / lenardDenominator, ReedIntensityFactor(iflu, uk, u0),
                                  static_cast<double>(aj) / ak);
            };
            if (!c.Known || c.Iflu != iflu || c.E0 != e0 || c.Ec != ec || c.U0 != u0 || c.Uk != uk ||
                std::bit_cast<std::uint32_t>(c.Aj) != std::bit_cast<std::uint32_t>(aj) ||
                std::bit_cast<std::uint32_t>(c.Ak) != std::bit_cast<std::uint32_t>(ak)) {
                std::tie(c.LenardDenominator, c.LenardNumerator, c.G, c.WeightRatio) = pairTerms();
                c.Iflu = iflu;
                c.E0 = e0;
                c.Ec = ec;
                c.U0 = u0;
                c.Uk = uk;
                c.Aj = aj;
                c.Ak = ak;
                c.Known = true;
            } else {
                CheckKept("The fluorescence terms of a pair of rows", [&](KeptComparison& check) {
                    check.Compare("terms", std::tuple(c.LenardDenominator, c.LenardNumerator, c.G, c.WeightRatio),
                                  pairTerms());
                });
            }
            const double v = c.LenardNumerator / macFlu;  // 333000 / (E0^1.65 - Ec^1.65) / mu
            const double g = c.G;
            // The term's factors before q, multiplied in the term's own order.
            const double beforeQ = static_cast<double>(zaf.Fraction[k]) * t.LinWt[j][k] * t.FluYld[j][k] *
                                   t.JmpFac[j] / 2.0 * g * c.WeightRatio;
            pairs[static_cast<std::size_t>(pairCount++)] = {u, v, beforeQ, macFlu, t.FluorescerMAC[k][j][l]};
            if (Flags.DebugMode) {
                IOWriteLog(Symbol2(zaf.AtomicNumber[j]) + " " + FormatText(Vocabularies.XrayNames[codeJ], FmtA2) +
                           " by " + Symbol2(zaf.AtomicNumber[k]) + ", " +
                           FormatText(StrNoBlank(static_cast<int>(t.FluTyp[j][k])), FmtA4) +
                           MiscAutoFormatB(t.LinWt[j][k]) + MiscAutoFormat(t.FluYld[j][k]) +
                           MiscAutoFormat(t.JmpFac[j]) + "  " + FormatNumber(t.MACSmp[j], FmtE2) +
                           MiscAutoFormatI(static_cast<std::int16_t>(l)) + "  " +
                           FormatNumber(static_cast<float>(macFlu), FmtE2));
            }
        }
        std::array<double, MAXCHAN1> q;
        for (std::size_t n = 0; n < static_cast<std::size_t>(pairCount); ++n) {
            const PairInputs& p = pairs[n];
            q[n] = std::log(1.0 + p.U) / p.U + std::log(1.0 + p.V) / p.V;
        }
        double f = 0;
        for (std::size_t n = 0; n < static_cast<std::size_t>(pairCount); ++n) {
            const PairInputs& p = pairs[n];
            const double term = p.BeforeQ * q[n] * p.FluorescerMAC / p.MacFlu;
            f += term;
        }
        zaf.Fluorescence[j] = ZAFChecked(f, "the fluorescence", j, zaf);
    }
}

}  // namespace

void ZAFFlu(int mode, ZAFRecord& zaf) {
    RunTimeGuard("ZAFFlu", [&] {
        if (mode == 0) {
            SetUpPass(zaf);
        } else {
            CompositionPass(zaf);
        }
    });
}

}  // namespace tarvelin
