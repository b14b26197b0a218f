// The Bence-Albee iteration: the weight percent of each analysed element is
// C = N P beta / (N_std beta_std), with N and N_std the unknown and standard
// intensities, P the element's percent in its standard, and the beta factors
// beta = sum over all elements j of alpha(i, j) c(j) of the unknown and of the
// standard (Bence and Albee (1968), J. Geol. 76, 382-403). The unknown's
// betas depend on its composition, so the composition is iterated.

#include <algorithm>
#include <cmath>
#include <string>

#include "base/channel_search.h"
#include "base/config_tables.h"
#include "base/errors.h"
#include "base/format_strings.h"
#include "base/globals.h"
#include "base/log.h"
#include "base/number_format.h"
#include "base/program_data.h"
#include "base/run_lists.h"
#include "base/search.h"
#include "base/text.h"
#include "physics/alpha_factors.h"
#include "physics/conversions.h"
#include "physics/element_checks.h"
#include "physics/type_helpers.h"
#include "physics/zaf_setup.h"

namespace tarvelin {

namespace {

// Bounds the iteration for compositions that oscillate or creep. Reaching it is logged by
// AFactorSmp, which still keeps the last composition.
constexpr int kMaxAlphaPasses = 30;
// Compared with the largest change of a single channel between two passes, not with the change of
// the total.
constexpr float kAlphaConvergence = 0.005f;  // weight percent

std::string IterationCell8(float v, std::string_view pattern) { return FormatText(FormatNumber(v, pattern), FmtA8); }

// The channel of a named element, 0 when the flag is off, the name blank or
// no channel carries it.
int NamedChannel(bool flag, const std::string& name, const SampleRecord& s) {
    // Zero works as "no such channel" because channels count from 1; AFactorSmp tests the result
    // with > 0 before it indexes anything.
    if (!flag || Trim(name).empty()) return 0;
    return IPOS1(s.ChannelCount, name, Span1<const std::string>(s.Symbol));
}

// The standard's channel of sample channel i: same element and line, else
// same element.
int StandardChannel(int i, const SampleRecord& sample, const SampleRecord& standard) {
    const int k = IPOS10(sample.Symbol[i], sample.Xray[i], standard);
    if (k > 0) return k;
    // This fallback searches all the standard's channels, so it can return one that is not
    // analysed there and has no beta. Callers compare the result with AnalyzedChannelCount before
    // they read Betas.
    return IPOS1(standard.ChannelCount, sample.Symbol[i], Span1<const std::string>(standard.Symbol));
}

float Checked(double v, std::string_view what, const std::string& symbol) {
    // The test follows the narrowing to float, so a double too large for a float, such as 1e39, is
    // caught together with NaN and division by zero.
    const float f = static_cast<float>(v);
    if (!std::isfinite(f)) {
        ThrowRunTimeError(std::string(what) + " of " + symbol + " is not a finite number (division by zero or invalid argument)");
    }
    return f;
}

}  // namespace

// Relies on the channel tables in AlphaFactors having been loaded for this same sample, since they
// are indexed by channel position and not by element. Betas are written for the analysed channels
// and WtPercents are left as they are. In a binary of equal parts with alpha 1 for the element
// itself and a constant 1.2 for the other, beta is 0.5 x 1 + 0.5 x 1.2 = 1.1.
void AFactorBeta(AnalysisRecord& analysis, const SampleRecord& sample) {
    AnalysisRecord& a = analysis;
    if (a.TotalPercent == 0) Fail("AFactorBeta", "Total percent equals zero, cannot calculate beta factors");
    RunTimeGuard("AFactorBeta", [&] {
        const AlphaFactorState& t = AlphaFactors;
        PerChannel<float> c{};
        // Dividing by the actual total makes the fractions add up to 1 even for a line that sums
        // to 95, provided TotalPercent agrees with the percents.
        for (int j = 1; j <= sample.ChannelCount; ++j) c[j] = a.WtPercents[j] / a.TotalPercent;
        for (int i = 1; i <= sample.AnalyzedChannelCount; ++i) {
            // The coefficients were fitted against the emitter's own fraction
            // in its binaries, so they are read at the emitter's fraction
            // here: a binary then gives back the k-ratios it was fitted to.
            // In more elements this is the analyte's matrix fraction 1 - c(i)
            // at which variable influence coefficients are taken (Lachance
            // and Claisse (1995), Quantitative X-Ray Fluorescence Analysis,
            // Wiley).
            const float x = c[i];
            float beta = 0;
            for (int j = 1; j <= sample.ChannelCount; ++j) {
                // With coefficients 1.1, 0.2 and 0.04 and an emitter fraction of 0.5 this gives
                // 1.1 + 0.1 + 0.01 = 1.21. A constant fit has zeros in the last two.
                const float alpha = t.ChannelAlpha1[i][j] + t.ChannelAlpha2[i][j] * x + t.ChannelAlpha3[i][j] * x * x;
                beta += alpha * c[j];
            }
            a.Betas[i] = Checked(beta, "The beta factor", sample.Symbol[i]);
        }
    });
}

// Leaves the channel tables and Betas holding the standard's values. They have to be loaded for
// the unknown again before AFactorBeta or AFactorSmp works on it.
void AFactorStd(int standardIndex, AnalysisRecord& analysis, const SampleRecord& sample, SampleRecord& standard) {
    AnalysisRecord& a = analysis;
    SampleRecord& t = standard;
    // The element data must be in place first, because AFactorLoadFactors computes pairs from it.
    ElementGetData(t);
    AFactorLoadFactors(t);
    const int number = RunTimeGuard("AFactorStd", [&] { return static_cast<int>(RunStandardList.StandardNumbers[standardIndex]); });
    double total = 0;
    RunTimeGuard("AFactorStd", [&] {
        for (int i = 1; i <= t.ChannelCount; ++i) {
            total += t.ElmPercent[i];
            a.WtPercents[i] = 0;
        }
    });
    // Stops here because the percents are divided by this total next.
    if (total <= 0) Fail("AFactorStd", "Standard " + Str(number) + " has a zero or less total sum");
    RunTimeGuard("AFactorStd", [&] {
        if (total < 98) IOWriteLog("WARNING- standard " + Str(number) + " total is " + Str(static_cast<float>(total)));
        // Betas need a composition normalised to 100: 49 percent in a standard that totals 98
        // becomes 50. TotalPercent is set to match, as AFactorBeta divides by it. A low total is
        // therefore just a warning.
        for (int i = 1; i <= t.ChannelCount; ++i) a.WtPercents[i] = static_cast<float>(100.0 * t.ElmPercent[i] / total);
        a.TotalPercent = 100;
    });
    AFactorBeta(a, t);
    if (Flags.DebugMode) AFactorTypeStandard(a, t);
    RunTimeGuard("AFactorStd", [&] {
        for (int i = 1; i <= sample.AnalyzedChannelCount; ++i) {
            // Channels assigned to other standards keep what the calls for those standards stored,
            // so the assigned values are complete once every assigned standard has been through
            // here.
            if (sample.StdAssign[i] != t.Numbers) continue;
            const int k = StandardChannel(i, sample, t);
            if (k <= 0) continue;
            // Only the standard's emitting channels have betas; any other
            // channel's entry is a leftover that must not pass for one.
            a.StdAssignedBetas[i] = k <= t.AnalyzedChannelCount ? a.Betas[k] : 0.0f;
            // Takes the normalised percent, which belongs with the beta computed from the same
            // normalised composition. It has to be read before the loop below scales the percents
            // back.
            a.StdAssignedPercents[i] = a.WtPercents[k];
        }
        // The published composition again, for the standard's totals.
        for (int i = 1; i <= t.ChannelCount; ++i) a.WtPercents[i] = static_cast<float>(total * a.WtPercents[i] / 100.0);
    });
    ZAFCalZbar(0, a, t);
    RunTimeGuard("AFactorStd", [&] {
        for (int i = 1; i <= sample.ChannelCount; ++i) {
            // Covers the specified channels as well, so the percents are also known for elements
            // without a line. A beta is stored just where the element is analysed both in the
            // sample and in the standard.
            const int k = StandardChannel(i, sample, t);
            if (k <= 0) continue;
            a.Symbols[i] = t.Symbol[k];
            a.StdPercents[standardIndex][i] = t.ElmPercent[k];
            a.StdZbars[standardIndex] = a.Zbar;
            if (i <= sample.AnalyzedChannelCount && k <= t.AnalyzedChannelCount) a.StdBetas(i, standardIndex) = a.Betas[k];
        }
    });
}

// Expects starting values in the analysis record: WtPercents with the specified elements'
// percents, Betas for the first pass, and the standard values that AFactorStd left. Each pass
// turns intensities and current betas into a new composition, fills in the derived elements,
// compares it with the last one and, if it still moves, computes new betas from it.
void AFactorSmp(int lineRow, float excessOxygen, Span1<const float> intensities, std::int16_t& badLine,
                AnalysisRecord& analysis, const SampleRecord& sample) {
    const SampleRecord& s = sample;
    AnalysisRecord& a = analysis;
    const int analysed = s.AnalyzedChannelCount, channels = s.ChannelCount;
    const bool oxide = s.OxideOrElementals == 1;
    const int ox = s.OxygenChannel;
    const int lineNumber = RunTimeGuard("AFactorSmp", [&] { return static_cast<int>(s.Number[lineRow]); });

    // The value comes in as a callable, so nothing is evaluated or formatted unless debug mode is
    // on.
    auto row = [&](const char* label, auto value, int last, std::string_view pattern) {
        if (!Flags.DebugMode) return;
        std::string text = label;
        for (int i = 1; i <= last; ++i) text += IterationCell8(value(i), pattern);
        IOWriteLog(text);
    };
    // The composition being built in this pass. WtPercents keeps the previous one until both have
    // been compared.
    PerChannel<float> c{};
    auto cRow = [&](const char* label) { row(label, [&](int i) { return c[i]; }, channels, Fmt8d3); };
    auto unkRows = [&] {
        row("UNK WT% ", [&](int i) { return a.WtPercents[i]; }, channels, Fmt8d3);
        row("UNK BETA", [&](int i) { return a.Betas[i]; }, analysed, Fmt8d4);
    };

    int istoi = 0, irela = 0, irelto = 0, idiff = 0;
    RunTimeGuard("AFactorSmp", [&] {
        if (Flags.DebugMode) {
            IOWriteLog("");
            IOWriteLog("Entering AFactorSmp...");
            std::string e = "ELEMENT ", n = "UNK CNT ";
            for (int i = 1; i <= channels; ++i) e += FormatText(s.Symbol[i] + " " + s.Xray[i], FmtA8);
            for (int i = 1; i <= analysed; ++i) n += MiscAutoFormat(intensities[i]);
            IOWriteLog(e);
            row("UNK WT% ", [&](int i) { return a.WtPercents[i]; }, channels, Fmt8d3);
            IOWriteLog(n);
            row("STD WT% ", [&](int i) { return a.StdAssignedPercents[i]; }, analysed, Fmt8d3);
            row("STD BETA", [&](int i) { return a.StdAssignedBetas[i]; }, analysed, Fmt8d4);
            IOWriteLog("EXCESS O" + IterationCell8(excessOxygen, Fmt8d2));
            IOWriteLog("");
        }
        istoi = NamedChannel(s.StoichiometryElementFlags, s.StoichiometryElements, s);
        // Without a reference element both channels stay 0, and the relative step below is
        // skipped.
        if (!Trim(s.RelativeToElements).empty()) {
            irela = NamedChannel(s.RelativeElementFlags, s.RelativeElements, s);
            irelto = NamedChannel(s.RelativeElementFlags, s.RelativeToElements, s);
        }
        idiff = NamedChannel(s.DifferenceElementFlags, s.DifferenceElements, s);
        a.ZAFIterations = 1;
    });
    // Channels beyond the analysed ones whose percent no rule derives. They are copied from
    // WtPercents in every pass, so the caller's value survives the iteration.
    auto specified = [&](int i) { return i > analysed && i != istoi && i != irela && i != idiff; };
    const float oxygenWeight = Tables.ElementAtomicWeights[8];

    bool converged = false;
    for (int pass = 1; pass <= kMaxAlphaPasses && !converged; ++pass) {
        for (int k = 1; k <= analysed; ++k) {
            const std::string& symbol = s.Symbol[k];
            // Checked in every pass because AFactorBeta refills Betas between passes. A bad beta
            // of the unknown rejects this line and returns, whereas missing standard data fails
            // outright, since it would spoil other lines as well.
            if (a.Betas[k] <= 0) {
                IOWriteLog("WARNING in AFactorSmp- Bad unknown beta factor on " + symbol + " channel");
                badLine = -1;
                return;
            }
            if (a.StdAssignedPercents[k] <= 0) Fail("AFactorSmp", "Insufficient standard percents on " + symbol + " channel");
            if (a.StdCounts[k] <= 0) Fail("AFactorSmp", "Insufficient standard counts on " + symbol + " channel");
            if (a.StdAssignedBetas[k] <= 0) Fail("AFactorSmp", "Bad standard beta factor on " + symbol + " channel");
        }
        const bool insufficient = RunTimeGuard("AFactorSmp", [&] {
            for (int k = 1; k <= analysed; ++k) {
                // For example, 800 counts, 50 percent in the standard and beta 1.1, against 1000
                // standard counts and beta 1.0, give 800 x 50 x 1.1 / 1000 = 44 percent.
                const float numerator = intensities[k] * a.StdAssignedPercents[k] * a.Betas[k];
                const float denominator = a.StdCounts[k] * a.StdAssignedBetas[k];
                c[k] = Checked(static_cast<double>(numerator) / denominator, "The weight percent", s.Symbol[k]);
            }
            cRow("ANAL WT%");
            // Derived channels start each pass at zero, so a value of the previous pass cannot
            // enter the total before its own rule has set it again.
            for (int i = analysed + 1; i <= channels; ++i) c[i] = specified(i) ? a.WtPercents[i] : 0.0f;

            double o = 0;
            if (oxide) {
                // The oxygen channel restarts from the measured or given excess; the calculated
                // oxygen is added after the total is known.
                if (ox > 0) c[ox] = excessOxygen;
                // The oxygen of the previous pass's composition.
                for (int l = 1; l <= channels; ++l) {
                    o += ConvertElmToOxd(a.WtPercents[l], s.Symbol[l], s.NumCat[l], s.NumOxd[l]) - a.WtPercents[l];
                }
                if (RunOptions.UseOxygenFromHalogensCorrection) {
                    // Oxygen equivalent to the halogens is taken off before the stoichiometric
                    // element is derived, so that element follows the reduced oxygen.
                    o -= ConvertHalogensToOxygen(channels, Span1<const std::string>(s.Symbol), Span1<const float>(c));
                }
                if (istoi > 0) {
                    // Converts oxygen to moles, applies the atoms per oxygen and returns to
                    // weight. With 48 percent oxygen, ratio 0.333 and atomic weight 12.011 this is
                    // about 3 x 0.333 x 12.011 = 12.0.
                    c[istoi] = Checked(o / oxygenWeight * s.StoichiometryRatios * s.AtomicWeight[istoi],
                                       "The stoichiometric weight percent", s.Symbol[istoi]);
                    cRow("STOI WT%");
                }
            }
            if (irela > 0 && irelto > 0) {
                // The ratio counts atoms. With 28 percent of a reference of atomic weight 28, a
                // ratio of 2 and an atomic weight of 16, the result is 28 / 28 x 16 x 2 = 32. The
                // step comes after stoichiometry, so the reference may be the stoichiometric
                // element.
                c[irela] = Checked(static_cast<double>(c[irelto]) / s.AtomicWeight[irelto] * s.AtomicWeight[irela] *
                                       s.RelativeRatios,
                                   "The relative weight percent", s.Symbol[irela]);
                if (oxide) o += ConvertElmToOxd(c[irela], s.Symbol[irela], s.NumCat[irela], s.NumOxd[irela]) - c[irela];
                cRow("RELA WT%");
            }
            double total = o;
            for (int l = 1; l <= channels; ++l) total += c[l];
            a.TotalPercent = Checked(total, "The total", "the line");
            // Returning here keeps AFactorBeta from dividing by a vanishing total; the caller of
            // this block then marks the line as bad.
            if (a.TotalPercent <= 0.001f) return true;
            if (Flags.DebugMode) IOWriteLog("SUM WT% " + IterationCell8(a.TotalPercent, Fmt8d3));

            // A total of 100 or more leaves nothing to assign, so the difference channel cannot
            // turn negative.
            if (idiff > 0 && a.TotalPercent < 100) {
                c[idiff] = 100.0f - a.TotalPercent;
                a.TotalPercent = 100;
                if (oxide) {
                    c[idiff] = ConvertOxdToElm(c[idiff], s.Symbol[idiff], s.NumCat[idiff], s.NumOxd[idiff]);
                    o += ConvertElmToOxd(c[idiff], s.Symbol[idiff], s.NumCat[idiff], s.NumOxd[idiff]) - c[idiff];
                }
                cRow("DIFF WT%");
            }
            if (ox > 0) c[ox] += static_cast<float>(o);

            float largest = 0;
            for (int l = 1; l <= channels; ++l) {
                // All channels take part, including the derived ones. If the largest change is
                // 0.004 the iteration ends; at 0.006 another pass follows.
                largest = std::max(largest, std::fabs(c[l] - a.WtPercents[l]));
                a.WtPercents[l] = c[l];
                a.Symbols[l] = s.Symbol[l];
            }
            converged = largest <= kAlphaConvergence;
            return false;
        });
        if (insufficient) {
            IOWriteLog("WARNING in AFactorSmp- Insufficient total on line " + Str(lineNumber));
            badLine = -1;
            return;
        }
        // Leaving before AFactorBeta keeps the betas that produced this composition, and the pass
        // count stays right: convergence in the third pass reports 3.
        if (converged) break;
        unkRows();
        AFactorBeta(a, s);
        a.ZAFIterations += 1;
    }
    // The line is not marked as bad here; its last composition stands.
    if (!converged) IOWriteLog("WARNING in AFactorSmp- Convergence failed on line " + Str(lineNumber));

    float o = 0;
    RunTimeGuard("AFactorSmp", [&] {
        // The oxygen channel keeps the excess oxygen; the stoichiometric
        // oxygen goes to the totals.
        if (oxide && ox > 0) {
            // For 46.5 percent in the channel with 0.5 excess, 46 goes to ZAFCalZbar as separate
            // oxygen and 0.5 stays, so oxygen is not counted twice.
            o = a.WtPercents[ox] - excessOxygen;
            a.WtPercents[ox] = excessOxygen;
        }
    });
    ZAFCalZbar(o, a, s);
    if (Flags.DebugMode) {
        RunTimeGuard("AFactorSmp", [&] {
            IOWriteLog("");
            unkRows();
            IOWriteLog("ALPITER " + IterationCell8(a.ZAFIterations, Fmt8d4));
            IOWriteLog("");
        });
    }
}

// AFactorStd calls this while WtPercents are still normalised to 100, so the NRWT row shows the
// percents behind the betas next to the published ones in ELWT.
void AFactorTypeStandard(const AnalysisRecord& analysis, const SampleRecord& standard) {
    const std::string description = TypeLoadDescription(standard);
    RunTimeGuard("AFactorTypeStandard", [&] {
        const SampleRecord& t = standard;
        IOWriteLog("\r\n" + description);
        IOWriteLog("Standard Z-bar: " + Str(analysis.Zbar) + "\r\n");
        std::string elem = "ELEM: ", elwt = "ELWT: ", nrwt = "NRWT: ", beta = "BETA: ";
        for (int i = 1; i <= t.ChannelCount; ++i) {
            elem += FormatText(t.ElementLabel[i].empty() ? t.Symbol[i] : t.ElementLabel[i], FmtA8);
            elwt += IterationCell8(t.ElmPercent[i], Fmt8d3);
            nrwt += IterationCell8(analysis.WtPercents[i], Fmt8d3);
            // Shorter than the other rows when the standard has specified elements, as those have
            // no beta.
            if (i <= t.AnalyzedChannelCount) beta += IterationCell8(analysis.Betas[i], Fmt8d4);
        }
        IOWriteLog(elem);
        IOWriteLog(elwt);
        IOWriteLog(nrwt);
        IOWriteLog(beta);
        IOWriteLog("");
    });
}

}  // namespace tarvelin
