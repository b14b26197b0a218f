// The ZAF and phi-rho-z iteration for unknowns, and the k-factors of standards.
//
// The composition follows from C = k x Z x (A / A0) / (1 + F) and is iterated by direct
// substitution until every fraction above 0.0001 changes by less than a thousandth of itself
// (Heinrich (1981), Electron Beam X-Ray Microanalysis, Van Nostrand, ch. 12).

#include "physics/zaf_iteration.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "base/channel_search.h"
#include "base/config_tables.h"
#include "base/empirical_values.h"
#include "base/errors.h"
#include "base/format_strings.h"
#include "base/globals.h"
#include "base/log.h"
#include "base/number_format.h"
#include "base/program_data.h"
#include "base/repeated_work.h"
#include "base/search.h"
#include "base/settings.h"
#include "base/text.h"
#include "base/key_bytes.h"
#include "base/kept_check.h"
#include "base/kept_record_fields.h"
#include "physics/conversions.h"
#include "physics/element_checks.h"
#include "physics/kept_zaf_fields.h"
#include "physics/mac_tables.h"
#include "physics/xray_data.h"
#include "physics/zaf_checks.h"
#include "physics/zaf_presets.h"
#include "physics/zaf_printouts.h"
#include "physics/zaf_setup.h"

namespace tarvelin {

namespace {

// Turns the specimen's S and R of an emitter row into the ratios
// S(specimen)/S(pure) and R(pure)/R(specimen) and forms their product.
void AtomicNumberFactor(int j, ZAFRecord& zaf) {
    // The diagonal entry [j][j] is element j in itself, the pure reference for both ratios. The
    // two divisors are tested first so that the error names the quantity at fault and not the
    // factor computed from it.
    ZAFCheckDivisor(zaf.StoppingPower[j][j], "the pure-element stopping power", j, zaf);
    ZAFCheckDivisor(zaf.SampleBackscatter[j], "the specimen backscatter factor", j, zaf);
    // R is the fraction of the ionisation the backscattered electrons leave
    // behind; a polynomial used beyond the overvoltages it was fitted to can
    // give 0 or less, and a factor built on that would look like a result.
    if (zaf.Backscatter[j][j] <= 0 || zaf.SampleBackscatter[j] <= 0) {
        ThrowRunTimeError("The backscatter factor R of " + ZAFRowName(j, zaf) +
                          " is not positive: the selected backscatter expression is outside its range here");
    }
    // The ratio replaces the specimen value in place, and the next statement does the same to R.
    // This routine may therefore run only once per row on fresh specimen values: a second run
    // would divide a ratio by the pure value again. With S 0.9 in the specimen and 0.6 in the pure
    // element the entry becomes 1.5.
    zaf.SampleStoppingPower[j] = ZAFChecked(static_cast<double>(zaf.SampleStoppingPower[j]) / zaf.StoppingPower[j][j],
                                            "the stopping-power factor", j, zaf);
    zaf.SampleBackscatter[j] = ZAFChecked(static_cast<double>(zaf.Backscatter[j][j]) / zaf.SampleBackscatter[j],
                                          "the backscatter factor", j, zaf);
    zaf.AtomicNumberFactor[j] = ZAFChecked(static_cast<double>(zaf.SampleStoppingPower[j]) * zaf.SampleBackscatter[j],
                                           "the atomic-number factor", j, zaf);
}

// A0 and 1 + F of an emitter row, refused at 0: a factor there has no
// meaning and must not fall back to an earlier pass's value.
void CheckAbsorptionAndFluorescence(int j, const ZAFRecord& zaf) {
    // A0 and 1 + F divide when a composition is computed from a k-ratio; Z and A divide in the
    // opposite direction, in ZAFKRatioAtFraction. Testing all four here serves both. Z must
    // already have been formed by AtomicNumberFactor for this row.
    ZAFCheckDivisor(zaf.PureAbsorption[j], "the pure-element absorption factor A0", j, zaf);
    ZAFCheckDivisor(1.0 + zaf.Fluorescence[j], "1 + F", j, zaf);
    ZAFCheckDivisor(zaf.AtomicNumberFactor[j], "the atomic-number factor Z", j, zaf);
    ZAFCheckDivisor(zaf.Absorption[j], "the absorption factor A", j, zaf);
}

std::string ZafIterationChannelKey(const SampleRecord& s, int i) {
    return FormatText(s.Symbol[i] + " " + s.Xray[i], FmtA8);
}

std::string ZafIterationCol(float v, std::string_view pattern = Fmt8d4) {
    return FormatText(FormatNumber(v, pattern), FmtA8);
}

// True when the named element sits at this channel of the sample. A cleared flag or a blank name
// never matches, so an unused setting cannot claim a channel.
bool Names(bool flag, const std::string& name, int channel, const SampleRecord& s) {
    if (!flag || Trim(name).empty()) return false;
    return IPOS1(s.ChannelCount, name, Span1<const std::string>(s.Symbol)) == channel;
}

// What the standard's physics reads: the rows ZAFStd sets up and the
// composition it iterates at.
std::string StdPhysicsKey(const ZAFRecord& zaf, const SampleRecord& t) {
    // Whatever StdPhysics reads has to be in this key, or a kept record would be returned for a
    // different input. The symbols are included because the halogen correction looks elements up
    // by name, and the standard's number because it is stored in the record as LineNumber.
    std::string key = ZAFSetUpKey(zaf);
    AppendKeyBytes(key, t.Numbers);
    AppendKeyBytes(key, t.ChannelCount);
    AppendKeyBytes(key, RunOptions.UseOxygenFromHalogensCorrection);
    for (int i = 1; i <= t.ChannelCount; ++i) {
        AppendKeyBytes(key, t.ElmPercent[i]);
        AppendKeyText(key, t.Symbol[i]);
    }
    return key;
}

// A run has a few dozen standards at a few conditions.
RepeatedWorkMemo<ZAFRecord>& StdPhysicsMemo() {
    static RepeatedWorkMemo<ZAFRecord> kept(256);
    return kept;
}

// The standard's correction factors and k-factors at its own composition.
void StdPhysics(AnalysisRecord& a, const SampleRecord& t, ZAFRecord& zaf) {
    // These steps depend on the rows alone and not on the composition, so they run once, before
    // the weight fractions are filled in. The pure-element values are needed later as the
    // reference of every factor.
    ZAFReadLn(zaf);
    ZAFReadMu(zaf);
    ZAFPureElementPass(zaf);
    ZAFPrintStd(zaf);

    double total = 0;
    RunTimeGuard("ZAFStd", [&] {
        zaf.Iteration = 0;
        zaf.LineNumber = t.Numbers;
        for (int i = 1; i <= t.ChannelCount; ++i) {
            a.WtPercents[i] = t.ElmPercent[i];
            // KRatio serves as working space for weight fractions until the specimen pass is done;
            // 46.7 % is entered as 0.467. The percents copied to the analysis are a side effect
            // that a kept result has to repeat.
            zaf.KRatio[i] = a.WtPercents[i] / 100.0f;
        }
        for (int j = 1; j <= zaf.EmitterCount; ++j) {
            if (zaf.KRatio[j] < 0) zaf.KRatio[j] = 0;
            total += zaf.KRatio[j];
        }
        // A row beyond the emitters is oxygen by stoichiometry. Its fraction is the sum of each
        // element's fraction times its oxygen-to-element weight ratio: for SiO2, 0.4674 of Si
        // times about 1.139 gives about 0.533 of oxygen. The halogen equivalent comes off before
        // oxygen enters the total.
        if (zaf.RowCount > zaf.EmitterCount) {
            const int o = zaf.RowCount;
            double oxygen = 0;
            for (int j = 1; j <= zaf.EmitterCount; ++j) oxygen += static_cast<double>(zaf.KRatio[j]) * zaf.OxygenRatio[j];
            zaf.KRatio[o] = static_cast<float>(oxygen);
            if (RunOptions.UseOxygenFromHalogensCorrection) {
                // The standard's own elements name its halogens.
                zaf.KRatio[o] -= ConvertHalogensToOxygen(zaf.EmitterCount, Span1<const std::string>(t.Symbol), zaf.KRatio);
            }
            total += zaf.KRatio[o];
        }
    });
    // The fractions are divided by this total below, so an empty standard has to stop here.
    if (total <= 0) {
        Fail("ZAFStd", "Sum of standard " + Str(static_cast<int>(t.Numbers)) + " is " + Str(static_cast<float>(100.0 * total)));
    }
    RunTimeGuard("ZAFStd", [&] {
        // A low total is only reported and the calculation goes on; 0.975 is logged as 97.5.
        // Because something was logged, KeptOrComputedStdPhysics does not keep the result, and the
        // warning appears again the next time the standard is computed.
        if (100.0 * total < 98) {
            IOWriteLog("WARNING in ZAFSTD- Std # " + Str(static_cast<int>(t.Numbers)) + " total is " +
                       Str(static_cast<float>(100.0 * total)));
        }
        zaf.Total = static_cast<float>(total);
        // The specimen pass works on fractions that add up to 1. The real total is held in the
        // local variable and multiplied back in at the end.
        for (int j = 1; j <= zaf.RowCount; ++j) zaf.Fraction[j] = static_cast<float>(zaf.KRatio[j] / total);
    });
    ZAFSpecimenPass(zaf);
    RunTimeGuard("ZAFStd", [&] {
        for (int j = 1; j <= zaf.EmitterCount; ++j) {
            const int code = zaf.LineCode[j];
            // Only rows with a line code from 1 to 6 have correction factors, so the other rows
            // are left out of the k-factor calculation.
            if (code < 1 || code > 6) continue;
            zaf.KRatio[j] = ZAFKRatioAtFraction(j, "the k-factor", zaf);
        }
        for (int j = 1; j <= zaf.RowCount; ++j) {
            // Undoes the normalisation: with a total of 0.99, a fraction of 0.4 was raised to
            // 0.40404 for the pass and returns to 0.4 here. The k-ratio is scaled with it, so that
            // both refer to the standard's entered composition.
            zaf.Fraction[j] = static_cast<float>(zaf.Fraction[j] * total);
            zaf.KRatio[j] = static_cast<float>(zaf.KRatio[j] * total);
        }
    });
}

}  // namespace

// Solves C = k x Z x (A / A0) / (1 + F) for k at the present fraction. With C 0.5, Z 1.25, F 0.1,
// A0 0.9 and A 0.75: 0.5 / 1.25 x 1.1 x 0.9 / 0.75 = 0.528. AtomicNumberFactor goes first because
// the check after it tests Z. Since that call changes S and R in place, each row may be asked for
// once per specimen pass.
float ZAFKRatioAtFraction(int row, std::string_view quantity, ZAFRecord& zaf) {
    AtomicNumberFactor(row, zaf);
    CheckAbsorptionAndFluorescence(row, zaf);
    return ZAFChecked(static_cast<double>(zaf.Fraction[row]) / zaf.AtomicNumberFactor[row] *
                          (1.0 + zaf.Fluorescence[row]) * zaf.PureAbsorption[row] / zaf.Absorption[row],
                      quantity, row, zaf);
}

// The slots are, in order, A / A0, 1 / (1 + F), Z, their product, the S ratio and the R ratio.
// With the numbers 0.75 / 0.9, 1 / 1.1 and 1.25 the product is about 0.947, which turns a k-ratio
// of 0.528 back into 0.5. Nothing is tested here: the caller must have ruled out an A0 of 0. Slots
// 5 and 6 are ratios only after AtomicNumberFactor has run for the row.
Array1<float, 6> ZAFFactorsOfRow(int row, const ZAFRecord& zaf) {
    Array1<float, 6> f{};
    const float aOverA0 = zaf.Absorption[row] / zaf.PureAbsorption[row];
    const float flu = 1.0f / (1.0f + zaf.Fluorescence[row]);
    f[1] = aOverA0;
    f[2] = flu;
    f[3] = zaf.AtomicNumberFactor[row];
    f[4] = aOverA0 * zaf.AtomicNumberFactor[row] * flu;
    f[5] = zaf.SampleStoppingPower[row];
    f[6] = zaf.SampleBackscatter[row];
    return f;
}

// Expects a record whose rows, weights and oxygen ratios are already set up. It works in stages:
// k-ratios from the counts, a first composition, the iteration, then the copy into the analysis.
// When the total is too small it sets insufficientTotal and returns before that copy, so the
// caller has to look at the flag before using the results.
void ZAFSmp(int lineRow, Span1<const float> intensities, bool& insufficientTotal, AnalysisRecord& analysis,
            const SampleRecord& sample, ZAFRecord& zaf) {
    const SampleRecord& s = sample;
    AnalysisRecord& a = analysis;
    const int analysed = s.AnalyzedChannelCount;
    const int lineNumber = s.Number[lineRow];
    Array1<double, MAXCHAN1> next{}, delta{};
    insufficientTotal = false;

    RunTimeGuard("ZAFSmp", [&] {
        // Clears every row and not just those in use, so that no value of an earlier line is left
        // in the record.
        for (int j = 1; j <= MAXCHAN1; ++j) {
            zaf.KRatio[j] = 0;
            zaf.Fraction[j] = 0;
        }
        if (Flags.DebugMode) {
            IOWriteLog("");
            IOWriteLog("Entering ZAFSmp...");
            std::string e = "ELEMENT ", w = "UNK WT% ", c = "UNK CNT ";
            for (int i = 1; i <= s.ChannelCount; ++i) {
                e += ZafIterationChannelKey(s, i);
                w += ZafIterationCol(a.WtPercents[i]);
            }
            for (int i = 1; i <= analysed; ++i) c += MiscAutoFormat(intensities[i]);
            IOWriteLog(e);
            IOWriteLog(w);
            IOWriteLog(c);
        }
    });
    // The standard checks always run: a channel without standard counts or
    // k-factor would otherwise come out as a plausible 0 %.
    for (int i = 1; i <= analysed; ++i) {
        if (a.StdCounts[i] <= 0) {
            Fail("ZAFSmp", "Insufficient standard counts on " + s.Symbol[i] + " " + s.Xray[i] + " channel");
        }
        if (a.StdKFactors[i] <= 0) {
            Fail("ZAFSmp", "Bad standard k factor on " + s.ElementLabel[i] + " " + s.Xray[i] + " channel");
        }
    }

    // The guarded block returns false only for an insufficient total. An iteration that stops at
    // its pass limit still returns true and has its results stored.
    const bool computed = RunTimeGuard("ZAFSmp", [&] {
        if (Flags.DebugMode) {
            std::string sc = "STD CNT ", rk = "RAWKRAT ", kf = "STDKFAC ";
            for (int i = 1; i <= analysed; ++i) {
                sc += MiscAutoFormat(a.StdCounts[i]);
                rk += MiscAutoFormat(intensities[i] / a.StdCounts[i]);
                kf += MiscAutoFormat(a.StdKFactors[i]);
            }
            IOWriteLog(sc);
            IOWriteLog(rk);
            IOWriteLog(kf);
        }
        // k-ratios against the pure elements.
        for (int i = 1; i <= analysed; ++i) {
            if (a.StdCounts[i] == 0) continue;
            // The count ratio is relative to the standard; multiplying by the standard's k-factor
            // makes it relative to the pure element. For example, 1200 counts against 2000 on a
            // standard with k-factor 0.45 give 0.6 x 0.45 = 0.27.
            zaf.KRatio[i] = ZAFChecked(static_cast<double>(intensities[i]) / a.StdCounts[i] * a.StdKFactors[i], "the k-ratio", i, zaf);
            if (zaf.KRatio[i] < 0) zaf.KRatio[i] = ProgramData.NotAnalyzedValue / 100.0f;
        }
        // Rows after the analysed ones: specified, then by difference, by
        // stoichiometry and relative (the later kind wins).
        for (int i = analysed + 1; i <= s.ChannelCount; ++i) {
            zaf.LineCode[i] = 8;
            zaf.KRatio[i] = a.WtPercents[i] / 100.0f;
            if (Names(s.DifferenceElementFlags, s.DifferenceElements, i, s)) {
                zaf.KRatio[i] = 0;
                zaf.LineCode[i] = 7;
            }
            if (Names(s.StoichiometryElementFlags, s.StoichiometryElements, i, s)) {
                zaf.KRatio[i] = 0;
                zaf.LineCode[i] = 9;
            }
            if (Names(s.RelativeElementFlags, s.RelativeElements, i, s) && !Trim(s.RelativeToElements).empty()) {
                zaf.KRatio[i] = 0;
                zaf.LineCode[i] = 11;
            }
        }
        const int relTo = IPOS1(s.ChannelCount, s.RelativeToElements, Span1<const std::string>(s.Symbol));
        const int emitters = zaf.EmitterCount, rows = zaf.RowCount;
        // An element that is not found gives position 0, and ratioToRelTo would then read row 0,
        // so the case is refused before any ratio is formed.
        for (int j = 1; j <= emitters; ++j) {
            if (zaf.LineCode[j] == 11 && relTo == 0) {
                ThrowRunTimeError("The element " + s.RelativeElements + " is calculated relative to " +
                                  s.RelativeToElements + ", which is not an element of the sample");
            }
        }
        // Oxygen by stoichiometry is present only when a row with line code 0 follows the
        // emitters. The index o is used only under this condition; without it, the last row is an
        // ordinary channel.
        const bool oxide = rows > emitters && zaf.LineCode[rows] == 0;
        const int o = rows;
        // Converts a weight fraction of oxygen to moles, applies the atoms of the element per
        // oxygen atom, and converts back to weight. For carbon in a carbonate with ratio 0.3333,
        // 0.48 of oxygen gives 0.48 / 15.999 x 0.3333 x 12.011, about 0.12.
        auto ratioToOxygen = [&](double oxygen, int j) {
            ZAFCheckDivisor(zaf.AtomicWeight[o], "the atomic weight of oxygen", o, zaf);
            return oxygen / zaf.AtomicWeight[o] * s.StoichiometryRatios * zaf.AtomicWeight[j];
        };
        // The same conversion with the reference element in place of oxygen: at a ratio of 2, a
        // reference fraction of 0.28 with atomic weight 28 is 0.01 mole, and an element of atomic
        // weight 16 gets 0.01 x 2 x 16 = 0.32.
        auto ratioToRelTo = [&](double relToValue, int j) {
            ZAFCheckDivisor(zaf.AtomicWeight[relTo], "the atomic weight", relTo, zaf);
            return relToValue / zaf.AtomicWeight[relTo] * s.RelativeRatios * zaf.AtomicWeight[j];
        };

        // First estimate of the composition: the k-ratios.
        double total = 0;
        for (int j = 1; j <= emitters; ++j) {
            if (zaf.KRatio[j] < 0) zaf.KRatio[j] = 0;
            total += zaf.KRatio[j];
        }
        // The oxygen carried by the measured and specified elements is summed first, since the
        // stoichiometric element is derived from it. That element then brings its own oxygen,
        // which is why the total grows by the element times 1 + OxygenRatio.
        if (oxide) {
            double oxygen = 0;
            for (int j = 1; j <= emitters; ++j) oxygen += static_cast<double>(zaf.KRatio[j]) * zaf.OxygenRatio[j];
            zaf.KRatio[o] = static_cast<float>(oxygen);
            total += zaf.KRatio[o];
            for (int j = 1; j <= emitters; ++j) {
                if (zaf.LineCode[j] != 9) continue;
                zaf.KRatio[j] = static_cast<float>(ratioToOxygen(zaf.KRatio[o], j));
                zaf.KRatio[o] += zaf.KRatio[j] * zaf.OxygenRatio[j];
                total += zaf.KRatio[j] * (1.0 + zaf.OxygenRatio[j]);
            }
        }
        // Relative elements come after the stoichiometric one because they may refer to it, and
        // its value was 0 until the step above.
        for (int j = 1; j <= emitters; ++j) {
            if (zaf.LineCode[j] != 11) continue;
            zaf.KRatio[j] = static_cast<float>(ratioToRelTo(zaf.KRatio[relTo], j));
            if (oxide) {
                zaf.KRatio[o] += zaf.KRatio[j] * zaf.OxygenRatio[j];
                total += zaf.KRatio[j] * (1.0 + zaf.OxygenRatio[j]);
            } else {
                total += zaf.KRatio[j];
            }
        }
        // An element by difference has to be last, as it takes what the others leave of 1. In an
        // oxide the remainder also covers its oxygen: with a total of 0.88 and an oxygen ratio of
        // 0.5, 0.12 / 1.5 gives 0.08 of the element and 0.04 of oxygen. If the others already
        // reach 1 it stays at 0.
        for (int j = 1; j <= rows; ++j) {
            if (zaf.LineCode[j] != 7 || total >= 1) continue;
            double d = 1.0 - total;
            if (oxide) {
                d /= 1.0 + zaf.OxygenRatio[j];
                zaf.KRatio[j] = static_cast<float>(d);
                zaf.KRatio[o] += zaf.KRatio[j] * zaf.OxygenRatio[j];
            } else {
                zaf.KRatio[j] = static_cast<float>(d);
            }
            total = 1;
        }
        // Below 0.1 % there is nothing meaningful to normalise, and dividing by such a total would
        // blow noise up into a composition.
        if (total < 0.001) {
            insufficientTotal = true;
            return false;
        }
        for (int j = 1; j <= rows; ++j) {
            zaf.Fraction[j] = static_cast<float>(zaf.KRatio[j] / total);
            next[j] = 0;
        }
        zaf.Iteration = 1;
        zaf.LineNumber = static_cast<std::int16_t>(lineNumber);

        // Each turn computes the factors at the present fractions, derives a new composition in
        // next, normalises it and compares it with the old one. The measured k-ratios stay fixed
        // throughout; only the factors and the calculated elements move.
        for (;;) {
            ZAFSpecimenPass(zaf);
            if (ZAFPassObserver) ZAFPassObserver(zaf);

            total = 0;
            for (int j = 1; j <= emitters; ++j) {
                const int code = zaf.LineCode[j];
                if (code >= 1 && code <= 6 && zaf.KRatio[j] > 0) AtomicNumberFactor(j, zaf);
                if (zaf.KRatio[j] <= 0 || code > 6) {
                    // A specified element keeps its given concentration. Those by difference,
                    // stoichiometry and relation go back to 0, because the steps below calculate
                    // them anew and the total would otherwise count them twice.
                    next[j] = code == 8 ? zaf.KRatio[j] : 0.0f;
                } else {
                    CheckAbsorptionAndFluorescence(j, zaf);
                    // The composition formula applied to the fixed k-ratio: 0.528 x 1.25 x 0.75 /
                    // 0.9 / 1.1 = 0.5. The result is not yet normalised.
                    next[j] = static_cast<double>(zaf.KRatio[j]) * zaf.AtomicNumberFactor[j] * zaf.Absorption[j] /
                              zaf.PureAbsorption[j] / (1.0 + zaf.Fluorescence[j]);
                }
                total += next[j];
            }
            if (oxide) {
                for (int j = 1; j <= emitters; ++j) {
                    if (zaf.LineCode[j] != 9) continue;
                    // At this point next[o] still holds the normalised oxygen of the previous
                    // pass, and 0 in the first one. Element and oxygen depend on each other and
                    // settle over the passes: for CaCO3 with Ca at 0.4, they agree at C 0.12 and O
                    // 0.48.
                    next[j] = ratioToOxygen(next[o], j);
                    total += next[j];
                    zaf.KRatio[j] = static_cast<float>(next[j]);
                }
                // Oxygen is rebuilt from all emitters, this time including the stoichiometric
                // element. That is why only the element itself was added to the total above.
                // Elements by difference and relative ones are still 0 here and add their oxygen
                // in their own steps.
                next[o] = 0;
                for (int j = 1; j <= emitters; ++j) next[o] += next[j] * zaf.OxygenRatio[j];
                if (RunOptions.UseOxygenFromHalogensCorrection) {
                    // ConvertHalogensToOxygen is given single-precision fractions, so the working
                    // values are copied. The deduction must precede the addition of oxygen to the
                    // total.
                    Array1<float, MAXCHAN1> fractions{};
                    for (int j = 1; j <= emitters; ++j) fractions[j] = static_cast<float>(next[j]);
                    next[o] -= ConvertHalogensToOxygen(emitters, Span1<const std::string>(s.Symbol), fractions);
                }
                total += next[o];
            }
            for (int j = 1; j <= emitters; ++j) {
                if (zaf.LineCode[j] != 11) continue;
                // Uses the reference element's value from this same pass, before normalisation, so
                // that both are on the same scale when the total is divided out.
                next[j] = ratioToRelTo(next[relTo], j);
                if (oxide) {
                    next[o] += next[j] * zaf.OxygenRatio[j];
                    total += next[j] * (1.0 + zaf.OxygenRatio[j]);
                } else {
                    total += next[j];
                }
                zaf.KRatio[j] = static_cast<float>(next[j]);
            }
            for (int j = 1; j <= emitters; ++j) {
                if (zaf.LineCode[j] != 7 || total >= 1) continue;
                // The difference is taken from an unnormalised total, and setting the total to 1
                // afterwards leaves the division below without effect on the other elements.
                next[j] = 1.0 - total;
                if (oxide) {
                    next[j] /= 1.0 + zaf.OxygenRatio[j];
                    next[o] += next[j] * zaf.OxygenRatio[j];
                }
                zaf.KRatio[j] = static_cast<float>(next[j]);
                total = 1;
            }
            if (total < 0.001) {
                insufficientTotal = true;
                return false;
            }
            bool done = true;
            for (int j = 1; j <= rows; ++j) {
                next[j] /= total;
                // The comparison needs the old fraction, so it comes before the assignment below.
                // A fraction of 0.25 may move by up to 0.00025; fractions of 0.0001 or less are
                // not tested, since their changes could hold up the iteration without mattering to
                // the result. One element out of tolerance is enough for another pass.
                delta[j] = std::fabs(zaf.Fraction[j] - next[j]);
                if (zaf.Fraction[j] > 0.0001 && delta[j] > zaf.Fraction[j] / 1000.0) done = false;
                zaf.Fraction[j] = ZAFChecked(next[j], "the weight fraction", j, zaf);
            }
            // Once the fractions add up to 1, the analytical total survives only here; the results
            // are scaled back with it after the loop.
            zaf.Total = static_cast<float>(total);
            if (done) return true;
            // The count starts at 1 and is tested after the pass, so the 101st pass is the last
            // one. Its composition is used as it stands, with a warning in the log.
            if (zaf.Iteration > 100) {
                IOWriteLog("WARNING- ZAF not converged on line " + Str(lineNumber));
                return true;
            }
            ++zaf.Iteration;
        }
    });
    if (!computed) {
        IOWriteLog("WARNING in ZAFSmp- Insufficient total on line " + Str(lineNumber));
        return;
    }

    RunTimeGuard("ZAFSmp", [&] {
        const double total = zaf.Total;
        // Restores the measured total: a normalised 0.5 at a total of 0.98 becomes 0.49, reported
        // as 49 %.
        for (int j = 1; j <= zaf.RowCount; ++j) zaf.Fraction[j] = static_cast<float>(zaf.Fraction[j] * total);
        a.ZAFIterations = zaf.Iteration;
        for (int i = 1; i <= analysed; ++i) {
            a.Symbols[i] = s.Symbol[i];
            a.Xrays[i] = s.Xray[i];
            a.Motors[i] = s.Motor[i];
            a.Crystals[i] = s.Crystal[i];
            a.WtPercents[i] = 100.0f * zaf.Fraction[i];
            // In the loop a row without a positive k-ratio skips AtomicNumberFactor, so its S and
            // R entries are not ratios and there are no factors to report.
            if (a.WtPercents[i] > 0) {
                a.UnkKRatios[i] = zaf.KRatio[i];
                if (zaf.PureAbsorption[i] != 0 && 1.0f + zaf.Fluorescence[i] != 0) {
                    const Array1<float, 6> f = ZAFFactorsOfRow(i, zaf);
                    for (int k = 1; k <= 6; ++k) a.UnkFactors[k][i] = f[k];
                }
            }
        }
        for (int i = analysed + 1; i <= s.ChannelCount; ++i) {
            // Only the calculated kinds are written back. A specified element, code 8, keeps the
            // percent the operator's sample gave it, free of the rounding from normalising and
            // scaling back.
            const int code = zaf.LineCode[i];
            if (code == 7 || code == 9 || code == 11) a.WtPercents[i] = 100.0f * zaf.Fraction[i];
        }
        if (s.OxygenChannel > 0) a.WtPercents[s.OxygenChannel] = 100.0f * zaf.Fraction[s.OxygenChannel];
    });
    // Reads the weight percents stored just above, so it cannot be moved ahead of them.
    ZAFCalZbar(100.0f * zaf.Fraction[zaf.RowCount], a, s);

    if (a.TotalPercent >= 0.1f && Flags.DebugMode) {
        RunTimeGuard("ZAFSmp", [&] {
            IOWriteLog("");
            IOWriteLog("ZAF correction factors for unknown line " + Str(lineNumber));
            std::string e = "ELEMENT ";
            for (int i = 1; i <= analysed; ++i) e += ZafIterationChannelKey(s, i);
            IOWriteLog(e);
            // The labels follow the slot order of ZAFFactorsOfRow. Two differ only in case: ZAFStp
            // is the whole atomic-number factor of slot 3, ZAFSTP the stopping-power ratio of slot
            // 5.
            const char* labels[6] = {"ZAFAbs: ", "ZAFFlu: ", "ZAFStp: ", "ZAFCOR: ", "ZAFSTP: ", "ZAFBKS: "};
            for (int k = 1; k <= 6; ++k) {
                std::string line = labels[k - 1];
                for (int i = 1; i <= analysed; ++i) line += ZafIterationCol(a.UnkFactors[k][i]);
                IOWriteLog(line);
                if (k == 4) IOWriteLog("");
            }
            IOWriteLog("");
            std::string sk = "STDKFAC ", uk = "UNKKFAC ";
            for (int i = 1; i <= analysed; ++i) {
                sk += ZafIterationCol(a.StdKFactors[i]);
                uk += ZafIterationCol(a.UnkKRatios[i]);
            }
            IOWriteLog(sk);
            IOWriteLog(uk);
            IOWriteLog("");
            IOWriteLog("UNKZBAR " + ZafIterationCol(a.Zbar));
            IOWriteLog("ZAFITER " + ZafIterationCol(a.ZAFIterations, Fmt8d2));
            IOWriteLog("MANITER " + ZafIterationCol(a.MANIterations, Fmt8d2));
            IOWriteLog("HAL->O2 " + ZafIterationCol(a.OxygenFromHalogens, Fmt8d3));
            IOWriteLog("");
            std::string el = "ELEMENT ", wt = "UNK WT% ", er = "ZAF%ERR ";
            for (int i = 1; i <= s.ChannelCount; ++i) {
                el += ZafIterationChannelKey(s, i);
                wt += ZafIterationCol(a.WtPercents[i]);
            }
            // This is the change of the normalised fraction in the last pass, in weight percent
            // and not relative to the element: a delta of 0.0002 prints as 0.02.
            for (int i = 1; i <= analysed; ++i) er += ZafIterationCol(static_cast<float>(100.0 * delta[i]));
            IOWriteLog(el);
            IOWriteLog(wt);
            IOWriteLog(er);
        });
        ZAFPrintSmp(zaf);
    }
}

namespace {

// The rows of the standard `t`'s own elements at the sample `u`'s conditions,
// and its specified channels at the sample's: the fields TakeStdRows copies.
void SetUpStdRows(const SampleRecord& u, SampleRecord& t, ZAFRecord& zaf) {
    Array1<float, MAXCHAN1> cationRatio{};
    ZAFClearRows(zaf);
    ElementGetData(t);
    RunTimeGuard("ZAFStd", [&] {
        if (Flags.DebugMode) {
            IOWriteLog("");
            IOWriteLog("Entering ZAFStd...");
            IOWriteLog("Standard " + Str(static_cast<int>(t.Numbers)));
            IOWriteLog("DisplayAsOxideFlag = " + Str(t.DisplayAsOxideFlags ? -1 : 0));
        }
        for (int i = 1; i <= t.ChannelCount; ++i) {
            // Channels past the analysed ones take the sample's conditions. They are written into
            // the standard itself, so the caller's record is changed by the set-up.
            if (i > t.AnalyzedChannelCount) {
                t.TakeOffArray[i] = u.TakeOffs;
                t.KiloVoltsArray[i] = u.KiloVolts;
            }
            if (t.TakeOffArray[i] == 0) Fail("ZAFStd", "Takeoff array is not loaded properly");
            if (t.KiloVoltsArray[i] == 0) Fail("ZAFStd", "Kilovolt array is not loaded properly");
            // The angle is in degrees; a take-off of 40 gives 1 / 0.6428, about 1.556. An angle of
            // 0 was refused above, where the cosecant would be infinite.
            zaf.TakeOffCosecant[i] = static_cast<float>(1.0 / std::sin(t.TakeOffArray[i] * 3.14159 / 180.0));
            zaf.KiloVolts[i] = t.KiloVoltsArray[i];
            zaf.AtomicNumber[i] = t.AtomicNumber[i];
            zaf.AtomicWeight[i] = t.AtomicWeight[i];
            zaf.LineCode[i] = t.XrayLineNumber[i];
            if (t.OxideOrElementals == 1) {
                if (t.NumCat[i] == 0) ThrowRunTimeError(std::string(kDivisionByZero) + ": element " + t.Symbol[i] + " has no cations");
                // Oxygen atoms per cation, as in 3 / 2 = 1.5 for Al2O3. For a standard in
                // elemental form the array stays 0, which makes its oxygen ratios 0 below.
                cationRatio[i] = static_cast<float>(t.NumOxd[i]) / static_cast<float>(t.NumCat[i]);
            }
        }
        zaf.RowCount = t.ChannelCount;
        zaf.EmitterCount = t.ChannelCount;
        if (t.OxideOrElementals == 1) ZAFAddOxygenRow(u.KiloVolts, zaf);
        for (int i = 1; i <= zaf.EmitterCount; ++i) {
            ZAFCheckDivisor(zaf.AtomicWeight[i], "the atomic weight", i, zaf);
            // Converts atoms to weight with the last row as oxygen, hence the need to add the
            // oxygen row first: Al2O3 gives 1.5 x 15.999 / 26.982, about 0.889. Without an oxygen
            // row the last row is some other element, but the ratio of 0 cancels it.
            zaf.OxygenRatio[i] = cationRatio[i] * zaf.AtomicWeight[zaf.RowCount] / zaf.AtomicWeight[i];
        }
    });
}

// Every field SetUpStdRows writes or reads of the record, and nothing else:
// rows set up on a copy of these alone are the rows set up on a whole record.
template <class Record>
auto StdRowFields(Record& z) {
    // The tuple holds references, so assigning one tuple to another copies the fields between
    // records. A field newly used by SetUpStdRows has to be added here, which also carries it into
    // TakeStdRows and ZAFStdSetUpKey.
    return std::tie(z.EmitterCount, z.RowCount, z.TakeOffCosecant, z.KiloVolts, z.OxygenRatio, z.LineCode,
                    z.AtomicNumber, z.AtomicWeight);
}

void TakeStdRows(const ZAFRecord& from, ZAFRecord& to) { StdRowFields(to) = StdRowFields(from); }

}  // namespace

std::string ZAFStdSetUpKey(const ZAFRecord& setUp) {
    std::string key = ZAFSetUpKey(setUp);
    // The fields TakeStdRows takes, whole, past the set-up's own rows: a
    // standard's oxygen row keeps the set-up's take-off there.
    std::apply([&key](const auto&... field) { (AppendKeyBytes(key, field), ...); }, StdRowFields(setUp));
    return key;
}

namespace {

// Everything from the standard's rows to its k-factors depends only on those
// rows and its composition, which `key` holds: a re-analysis finds it kept.
// Otherwise it is computed on the record `record()` gives, and kept unless the
// computation showed or logged anything. The debug log lines are written on
// every call, so nothing is replayed or kept then.
template <class Record>
const ZAFRecord& KeptOrComputedStdPhysics(const std::string& key, AnalysisRecord& a, SampleRecord& t,
                                          Record&& record) {
    if (const ZAFRecord* kept = Flags.DebugMode ? nullptr : StdPhysicsMemo().Find(key)) {
        // For a check, the analysis is copied before its percents are overwritten, so that the
        // recomputation starts from the state a real one would have seen.
        const std::unique_ptr<AnalysisRecord> entry = KeptResultsChecked() ? std::make_unique<AnalysisRecord>(a) : nullptr;
        // StdPhysics also writes these percents to the analysis, and the kept ZAF record does not
        // contain them, so a hit has to write them itself.
        for (int i = 1; i <= t.ChannelCount; ++i) a.WtPercents[i] = t.ElmPercent[i];
        CheckKept("The physics of a standard (StdPhysicsKey)", [&](KeptComparison& c) {
            const auto zaf = std::make_unique<ZAFRecord>(record());
            StdPhysics(*entry, t, *zaf);
            c.Compare("ZAF", *RowsInUse(*kept, kept->RowCount), *RowsInUse(*zaf, zaf->RowCount));
            c.Compare("analysis", a, *entry);
        });
        return *kept;
    }
    ZAFRecord& zaf = record();
    // Has to exist before the physics runs, as it is asked afterwards whether anything was shown
    // or logged.
    const OutwardEvents events;
    StdPhysics(a, t, zaf);
    if (events.None() && !Flags.DebugMode) StdPhysicsMemo().Keep(key, zaf);
    return zaf;
}

// The standard's totals and its factors for the sample's channels, from the
// record its physics left; with `log`, each write is added to it.
void StdResults(int standardIndex, AnalysisRecord& a, const SampleRecord& u, const SampleRecord& t,
                const ZAFRecord& zaf, StdCorrectionWrites* log) {
    using Cell = StdCorrectionWrites::Cell;
    auto logged = [&](Cell field, int channel, const Array1<float, 6>& values, int text = 0) {
        if (log)
            log->Writes.push_back({field, static_cast<std::int16_t>(channel), static_cast<std::int16_t>(standardIndex),
                                   static_cast<std::int16_t>(text), values});
    };
    auto one = [](float v) {
        Array1<float, 6> values{};
        values[1] = v;
        return values;
    };
    ZAFCalZbar(0, a, t);
    RunTimeGuard("ZAFStd", [&] {
        a.ZAFIterations = 0;
        logged(Cell::Iterations, 0, one(a.ZAFIterations));
        for (int i = 1; i <= u.AnalyzedChannelCount; ++i) {
            // Only channels that use this standard as their assigned one take its k-factor, which
            // ZAFSmp later multiplies into the count ratio. The match in the standard is by
            // element and X-ray line; a channel it lacks is passed over.
            if (u.StdAssign[i] != t.Numbers) continue;
            const int k = IPOS10(u.Symbol[i], u.Xray[i], t);
            if (k <= 0) continue;
            a.StdAssignedPercents[i] = 100.0f * zaf.Fraction[k];
            logged(Cell::AssignedPercent, i, one(a.StdAssignedPercents[i]));
            a.StdKFactors[i] = zaf.KRatio[k];
            logged(Cell::KFactor, i, one(a.StdKFactors[i]));
            if (zaf.PureAbsorption[k] != 0) {
                const Array1<float, 6> f = ZAFFactorsOfRow(k, zaf);
                for (int n = 1; n <= 6; ++n) a.StdAssignedFactors[n][i] = f[n];
                logged(Cell::AssignedFactors, i, f);
            }
        }
        // Percents are recorded for all channels of the sample, whether or not this standard is
        // assigned to them, under the standard's own index. Factors are limited to analysed
        // channels with a nonzero A0.
        for (int i = 1; i <= u.ChannelCount; ++i) {
            const int k = IPOS10(u.Symbol[i], u.Xray[i], t);
            if (k <= 0) continue;
            a.StdPercents[standardIndex][i] = t.ElmPercent[k];
            logged(Cell::Percent, i, one(a.StdPercents[standardIndex][i]));
            a.StdZbars[standardIndex] = a.Zbar;
            logged(Cell::Zbar, 0, one(a.StdZbars[standardIndex]));
            if (zaf.PureAbsorption[k] != 0 && i <= u.AnalyzedChannelCount) {
                a.Symbols[i] = t.Symbol[k];
                if (log) {
                    // The index is taken before the text is appended, so it points at the entry
                    // the next statement adds.
                    logged(Cell::Symbol, i, {}, static_cast<int>(log->Texts.size()));
                    log->Texts.push_back(a.Symbols[i]);
                }
                const Array1<float, 6> f = ZAFFactorsOfRow(k, zaf);
                for (int n = 1; n <= 6; ++n) a.StdFactors(i, standardIndex, n) = f[n];
                logged(Cell::Factors, i, f);
            }
        }
    });
}

}  // namespace

void ZAFStd(int standardIndex, AnalysisRecord& analysis, const SampleRecord& sample, SampleRecord& standard,
            ZAFRecord& zaf) {
    ZAFCheckSelections("ZAFStd");
    AnalysisRecord& a = analysis;
    SampleRecord& t = standard;
    SetUpStdRows(sample, t, zaf);
    const ZAFRecord& physics =
        KeptOrComputedStdPhysics(StdPhysicsKey(zaf, t), a, t, [&]() -> ZAFRecord& { return zaf; });
    // The result may be a record held by the memo instead of the caller's. Copying it leaves the
    // caller with the same content whether the physics was computed or found.
    if (&physics != &zaf) zaf = physics;
    if (Flags.DebugMode) ZAFPrintSmp(zaf);
    StdResults(standardIndex, a, sample, t, zaf, nullptr);
}

void ZAFStdOwnRecord(int standardIndex, AnalysisRecord& analysis, const SampleRecord& sample,
                     SampleRecord& standard, const ZAFRecord& setUp, StdCorrectionWrites* writes) {
    // This path logs no individual writes, so the caller's log is marked as not replayable. The
    // correction then runs on a full copy, leaving the set-up record untouched.
    if (Flags.DebugMode || RepeatedWorkGeneration() == 0) {
        if (writes) writes->Replayable = false;
        auto zaf = std::make_unique<ZAFRecord>(setUp);
        ZAFStd(standardIndex, analysis, sample, standard, *zaf);
        return;
    }
    ZAFCheckSelections("ZAFStd");
    AnalysisRecord& a = analysis;
    SampleRecord& t = standard;
    // The rows are set up on a scratch record, which is all the key reads: a
    // kept correction then costs no copy of the whole set-up record.
    static const std::unique_ptr<ZAFRecord> rows = std::make_unique<ZAFRecord>();
    // The set-up's row fields are loaded first because SetUpStdRows does not replace all of them.
    // The scratch record is shared between calls, so its contents count only until the next one.
    TakeStdRows(setUp, *rows);
    SetUpStdRows(sample, t, *rows);
    CheckKept("The rows of a standard set up on their own (StdRowFields)", [&](KeptComparison& c) {
        const auto whole = std::make_unique<ZAFRecord>(setUp);
        const auto standard = std::make_unique<SampleRecord>(t);
        SetUpStdRows(sample, *standard, *whole);
        const auto taken = std::make_unique<ZAFRecord>(setUp);
        TakeStdRows(*rows, *taken);
        c.Compare("ZAF", *RowsInUse(*taken, taken->RowCount), *RowsInUse(*whole, whole->RowCount));
    });
    // Declared outside the lambda so that a newly computed record outlives it: the physics
    // reference may point into this record and is read by StdResults at the end. On a kept result
    // no full copy is needed.
    std::unique_ptr<ZAFRecord> zaf;
    const ZAFRecord& physics = KeptOrComputedStdPhysics(StdPhysicsKey(*rows, t), a, t, [&]() -> ZAFRecord& {
        zaf = std::make_unique<ZAFRecord>(setUp);
        TakeStdRows(*rows, *zaf);
        return *zaf;
    });
    if (writes) {
        // The physics wrote the percents of the standard's channels; ZAFCalZbar
        // reads them and the oxygen channel's, which must be one of them. The
        // first correction's ZAFCalZbar reads the oxygen an earlier call left
        // added when the standard has an oxygen channel: the writes then hold
        // for that entry state only.
        if (writes->Corrections == 0 && t.OxygenChannel > 0) writes->Replayable = false;
        ++writes->Corrections;
        // Standards can differ in their number of channels, so the largest count is kept and
        // covers every percent that any of them wrote.
        writes->WtPercentCount = std::max(writes->WtPercentCount, static_cast<int>(t.ChannelCount));
        if (t.OxygenChannel > t.ChannelCount) writes->Replayable = false;
    }
    StdResults(standardIndex, a, sample, t, physics, writes);
}

// To be called after the last correction, because it takes the percents and totals as the whole
// series left them.
void StdCorrectionWrites::Finish(const AnalysisRecord& a) {
    for (int i = 1; i <= WtPercentCount; ++i) WtPercents[i] = a.WtPercents[i];
    if (Corrections > 0) Totals = ZAFZbarFields(a);
    // A cell written twice ends as its last write: replaying only that one
    // leaves the same record for less.
    std::set<std::tuple<Cell, int, int>> seen;
    std::vector<Write> last;
    // Walking backwards meets the last write of a cell first, and the set rejects the earlier
    // ones. The standard counts as part of the cell only for fields stored per standard: k-factors
    // for channel 2 from standards 1 and 4 leave just the second, while their percents both stay.
    for (auto w = Writes.rbegin(); w != Writes.rend(); ++w) {
        const int standard = w->Field == Cell::Percent || w->Field == Cell::Zbar || w->Field == Cell::Factors ? w->Standard : 0;
        if (seen.insert({w->Field, w->Channel, standard}).second) last.push_back(*w);
    }
    // The list was gathered from the end, so it is reversed to regain the order of writing.
    Writes.assign(last.rbegin(), last.rend());
}

// Repeats the effect of the logged corrections without computing them. It needs a log closed by
// Finish, and it does not look at Replayable: that test belongs to the caller.
void StdCorrectionWrites::ApplyTo(AnalysisRecord& a) const {
    for (const Write& w : Writes) {
        const int i = w.Channel, s = w.Standard;
        switch (w.Field) {
            case Cell::Iterations: a.ZAFIterations = w.Values[1]; break;
            case Cell::AssignedPercent: a.StdAssignedPercents[i] = w.Values[1]; break;
            case Cell::KFactor: a.StdKFactors[i] = w.Values[1]; break;
            case Cell::AssignedFactors:
                for (int n = 1; n <= 6; ++n) a.StdAssignedFactors[n][i] = w.Values[n];
                break;
            case Cell::Percent: a.StdPercents[s][i] = w.Values[1]; break;
            case Cell::Zbar: a.StdZbars[s] = w.Values[1]; break;
            case Cell::Factors:
                for (int n = 1; n <= 6; ++n) a.StdFactors(i, s, n) = w.Values[n];
                break;
            case Cell::Symbol: a.Symbols[i] = Texts[w.Text]; break;
        }
    }
    // Percents and totals were not logged cell by cell, so they are restored from the final state
    // Finish saved. Totals are touched only if a correction ran.
    for (int i = 1; i <= WtPercentCount; ++i) a.WtPercents[i] = WtPercents[i];
    if (Corrections > 0) ZAFZbarFields(a) = Totals;
}

}  // namespace tarvelin
