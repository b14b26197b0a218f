// Alpha coefficients from binaries computed by the selected correction, and
// from EMPFAC.DAT.
//
// For a binary of weight fractions C and 1 - C the emitter's k-ratio K gives
// one alpha value through C/K = alpha + (1 - alpha) C (Ziebold and Ogilvie
// (1964), Anal. Chem. 36, 322-327); the values at C = 0.99, 0.90, 0.50, 0.10
// and 0.01 are fitted against C as a constant (the fitted line at C = 0.5),
// a line or a parabola (Albee and Ray (1970), Anal. Chem. 42, 1408-1414).

#include <cmath>
#include <filesystem>
#include <string>

#include "base/errors.h"
#include "base/files.h"
#include "base/format_strings.h"
#include "base/globals.h"
#include "base/least_squares.h"
#include "base/log.h"
#include "base/operator.h"
#include "base/program_data.h"
#include "base/progress.h"
#include "base/search.h"
#include "base/table_reader.h"
#include "base/text.h"
#include "physics/alpha_factors.h"
#include "physics/element_checks.h"
#include "physics/zaf_iteration.h"
#include "physics/zaf_presets.h"
#include "physics/zaf_printouts.h"
#include "physics/zaf_setup.h"

namespace tarvelin {

namespace {

// Conditions closer than this (relative) are the same conditions.
constexpr float kSameConditions = 0.00001f;

// Gives a 1-based position that doubles as the atomic-number index of the pair tables.
// AFactorLoadFactors takes 0 to mean an unknown symbol and leaves that pair out.
std::int16_t ElementNumber(std::string_view symbol) {
    return IPOS1(MAXELM, symbol, Span1<const std::string>(Tables.ElementSymbols));
}

// The position is the line index of the pair tables; a result of 0 marks a channel without a
// usable line.
std::int16_t LineNumber(std::string_view xray) {
    return IPOS1(MAXRAY, xray, Span1<const std::string>(Vocabularies.XrayNames));
}

// Relative, so 15 and 15.0001 kV count as equal (about 7e-6 apart) while 15 and 15.001 kV do not
// (about 7e-5).
bool SameConditions(float a, float b) { return MiscDifferenceIsSmall(a, b, kSameConditions); }

// A channel that emits: an analysed channel with a line.
bool HasLine(int chan, const SampleRecord& s) { return chan <= s.AnalyzedChannelCount && !Trim(s.Xray[chan]).empty(); }

std::string Cell8(float v, std::string_view pattern) { return FormatText(FormatNumber(v, pattern), FmtA8); }

// Alphas of 1, 0, 0 make C/K = 1, meaning no matrix effect. The emptied line name is what marks a
// pair as not yet calculated, so it must be cleared together with the numbers.
void ResetPairs() {
    AlphaFactorState& t = AlphaFactors;
    for (int ze = 1; ze <= MAXELM; ++ze) {
        for (int line = 1; line <= MAXRAY; ++line) {
            t.PairAlpha1[ze][line].fill(1.0f);
            t.PairAlpha2[ze][line].fill(0.0f);
            t.PairAlpha3[ze][line].fill(0.0f);
            t.PairAlphaXray[ze][line].fill(std::string());
        }
    }
}

}  // namespace

// Zero voltage and take-off match no real conditions, so the next AFactorLoadFactors recalculates
// the sample's binaries. Recording the current selections and clearing the update flag keeps that
// call from resetting the tables again on each later preparation.
void AFactorInitFactors() {
    RunTimeGuard("AFactorInitFactors", [] {
        IOWriteLog("Initializing alpha-factors...");
        AlphaFactors.AlphaKiloVolts = 0;
        AlphaFactors.AlphaTakeOff = 0;
        AlphaFactors.AlphaSelections = ZAFCurrentSelections();
        ResetPairs();
        RunOptions.UpdateAlphaFactorsFlag = false;
    });
}

// Brings the tables up to date and then copies them out by channel. A change of correction
// selections empties the pair tables, a change of conditions recalculates all the sample's
// binaries, and pairs still lacking are done singly. The results go from tables indexed by element
// and line to ChannelAlpha arrays indexed by emitting and absorbing channel, which belong to this
// sample until the next call. Empirical values are laid over them at the end.
void AFactorLoadFactors(SampleRecord& sample) {
    if (RunOptions.UpdateAlphaFactorsFlag || ZAFCurrentSelections() != AlphaFactors.AlphaSelections) {
        AFactorInitFactors();
        if (RunOptions.EmpiricalAlphaFlag == 2) AFactorReadEmpirical();
    }
    AlphaFactorState& t = AlphaFactors;
    // Has to follow the reset above, which zeroes the stored conditions and so leads into this
    // branch.
    if (!SameConditions(t.AlphaKiloVolts, sample.KiloVolts) || !SameConditions(t.AlphaTakeOff, sample.TakeOffs)) {
        AFactorCalculateFactor(0, 0, sample);
    }
    for (int j = 1; j <= sample.AnalyzedChannelCount; ++j) {
        const int line = LineNumber(sample.Xray[j]);
        if (line == 0) continue;
        const int zj = ElementNumber(sample.Symbol[j]);
        for (int i = 1; i <= sample.ChannelCount; ++i) {
            const int zi = ElementNumber(sample.Symbol[i]);
            if (zj == 0 || zi == 0) continue;
            // The stored line name says whether the pair has been fitted. An element paired with
            // itself never gets one, but AFactorCalculateKFactors returns at once for equal
            // symbols, so the repeated call costs little.
            if (t.PairAlphaXray[zj][line][zi] != sample.Xray[j]) AFactorCalculateFactor(j, i, sample);
        }
    }
    RunTimeGuard("AFactorLoadFactors", [&] {
        for (int j = 1; j <= sample.AnalyzedChannelCount; ++j) {
            const int line = LineNumber(sample.Xray[j]);
            const int zj = ElementNumber(sample.Symbol[j]);
            for (int i = 1; i <= sample.ChannelCount; ++i) {
                const int zi = ElementNumber(sample.Symbol[i]);
                // The same tests as in the loop above also protect the table indices, since
                // position 0 stands for not found.
                const bool known = line != 0 && zj != 0 && zi != 0;
                // A channel without a line emits nothing: no matrix effect on it.
                t.ChannelAlpha1[j][i] = known ? t.PairAlpha1[zj][line][zi] : 1.0f;
                t.ChannelAlpha2[j][i] = known ? t.PairAlpha2[zj][line][zi] : 0.0f;
                t.ChannelAlpha3[j][i] = known ? t.PairAlpha3[zj][line][zi] : 0.0f;
            }
        }
    });
    // Must stay last: the copy above writes all the channel alphas and would wipe out empirical
    // values loaded earlier.
    if (RunOptions.EmpiricalAlphaFlag == 2) AFactorLoadEmpirical(sample);
}

// Channel numbers 0, 0 ask for all the sample's binaries and, on completion, record the
// conditions. Any other pair calculates that one binary and leaves the recorded conditions alone.
void AFactorCalculateFactor(int j, int i, const SampleRecord& sample) {
    if (j != 0 || i != 0) {
        Hourglass busy;
        AFactorCalculateKFactors(j, i, sample);
        return;
    }
    int count = 0;
    // With 3 analysed channels out of 5 the count is 4 + 3 + 2 = 9. It includes pairs that
    // AFactorCalculateKFactors will skip, because the progress counter below steps through those
    // too.
    for (int jj = 1; jj <= sample.AnalyzedChannelCount; ++jj) count += std::max(0, sample.ChannelCount - jj);
    IOWriteLog("Number of alpha-factor binaries to be calculated = " + Str(count));
    {
        StatusFormShown shown(ProgressWindow::Status);
        int n = 0;
        for (int jj = 1; jj <= sample.AnalyzedChannelCount; ++jj) {
            // Starting at jj + 1 is enough, as one binary yields the alphas in both directions
            // when both channels have lines.
            for (int ii = jj + 1; ii <= sample.ChannelCount; ++ii) {
                ++n;
                // Cancelled: the conditions stay as they were, so the next
                // preparation starts the whole calculation again.
                StatusFormStep(ProgressWindow::Status, "Calculating alpha-factor binary " +
                                                           FormatText(StrNoBlank(n), FmtA5) + " of " +
                                                           FormatText(StrNoBlank(count), FmtA5) + "...");
                Hourglass busy;
                AFactorCalculateKFactors(jj, ii, sample);
            }
        }
    }
    AlphaFactors.AlphaKiloVolts = sample.KiloVolts;
    AlphaFactors.AlphaTakeOff = sample.TakeOffs;
}

// Builds a two-channel sample, sets up the correction for it, computes five compositions and fits
// them. AlphaBinarySample and the global ZAF record serve as work space, so whatever they held for
// another sample is overwritten.
void AFactorCalculateKFactors(int j, int i, const SampleRecord& sample) {
    const bool jLine = HasLine(j, sample), iLine = HasLine(i, sample);
    // An element in itself has no binary, and without a line on either side there would be nothing
    // to fit. Past this test at least one channel emits, which the ordering below relies on.
    if (MiscStringsAreSame(sample.Symbol[j], sample.Symbol[i]) || (!jLine && !iLine)) return;
    SampleRecord& b = AlphaFactors.AlphaBinarySample;
    RunTimeGuard("AFactorCalculateKFactors", [&] {
        IOWriteLog("Calculating alpha-factor binary " + FormatText(sample.Symbol[j], FmtA2) + " " + sample.Xray[j] + " in " +
                   FormatText(sample.Symbol[i], FmtA2));
        // The full copy carries over the sample's general settings. Its channels 1 and 2 are still
        // the sample's own first two, so the loop below has to replace their element data.
        b = sample;
        b.ChannelCount = 2;
        b.OxideOrElementals = 2;
        // The emitting element first.
        const int first = jLine ? j : i, second = jLine ? i : j;
        // If only one element has a line it sits in channel 1, and a count of 1 leaves channel 2
        // as a pure absorber.
        b.AnalyzedChannelCount = static_cast<std::int16_t>(jLine && iLine ? 2 : 1);
        // The leading 0 is padding, so that channels 1 and 2 index the array directly.
        const int from[3] = {0, first, second};
        for (int chan = 1; chan <= 2; ++chan) {
            const int c = from[chan];
            b.Symbol[chan] = sample.Symbol[c];
            b.Xray[chan] = HasLine(c, sample) ? sample.Xray[c] : std::string();
            b.NumCat[chan] = sample.NumCat[c];
            b.NumOxd[chan] = sample.NumOxd[c];
            // The pairs are remembered by the sample's conditions, so the
            // binaries are computed at them.
            b.TakeOffArray[chan] = sample.TakeOffs;
            b.KiloVoltsArray[chan] = sample.KiloVolts;
            b.EDSWeightPercentsElementFlag[chan] = false;
        }
    });
    // The order matters: the element data are completed in the binary before the ZAF record is set
    // up from it, and ZAFAFactor then works on that record.
    ElementGetData(b);
    ZAFSetZAF(b, ZAF);
    AlphaBinaryPoints points;
    ZAFAFactor(points, b, ZAF);
    AFactorCalculateFitFactors(points);
}

// Runs the specimen pass at five known compositions, going from concentration to k-ratio without
// iterating. It expects a record already set up for the same binary, with rows in the order of the
// binary's channels.
void ZAFAFactor(AlphaBinaryPoints& points, const SampleRecord& binary, ZAFRecord& zaf) {
    if (zaf.RowCount != 2) Fail("ZAFAFactor", "Binary sample does not contain two elements");
    static constexpr float fractions[5] = {0.99f, 0.90f, 0.50f, 0.10f, 0.01f};
    for (int p = 1; p <= 5; ++p) {
        RunTimeGuard("ZAFAFactor", [&] {
            const float c = fractions[p - 1];
            zaf.LineNumber = static_cast<std::int16_t>(p);
            zaf.Total = 1;
            // The k-ratio begins as the fraction, which a row that emits nothing keeps. The second
            // fraction is the complement of the first, so the pair matches the total of 1.
            zaf.Fraction[1] = zaf.KRatio[1] = c;
            zaf.Fraction[2] = zaf.KRatio[2] = 1.0f - c;
        });
        ZAFSpecimenPass(zaf);
        if (ZAFPassObserver) ZAFPassObserver(zaf);
        RunTimeGuard("ZAFAFactor", [&] {
            // Every emitted line gets its k-ratio; a row that emits nothing
            // keeps its fraction.
            for (int r = 1; r <= 2; ++r) {
                if (IsEmitterLine(zaf.LineCode[r]) && zaf.KRatio[r] > 0) {
                    zaf.KRatio[r] = ZAFKRatioAtFraction(r, "the binary k-ratio", zaf);
                }
            }
        });
        if (Flags.DebugMode) ZAFPrintSmp(zaf);
        RunTimeGuard("ZAFAFactor", [&] {
            for (int r = 1; r <= 2; ++r) {
                // Two entries per composition: odd positions hold the first element and even ones
                // the second. For p = 3 and r = 2 the position is 6. AFactorCalculateFitFactors
                // unpacks with the same formula, so both must change together.
                const int n = 2 * p - 2 + r;
                // Stored in percent, 0.90 becoming 90, while the k-ratio beside it stays a
                // fraction; the fit divides by 100 again.
                points.Concentrations[n] = 100.0f * zaf.Fraction[r];
                points.KRatios[n] = zaf.KRatio[r];
                points.Symbols[n] = binary.Symbol[r];
                points.Xrays[n] = binary.Xray[r];
                points.AtomicNumbers[n] = binary.AtomicNumber[r];
            }
        });
    }
}

// Takes each element of the binary in turn as emitter, converts its points to alphas, fits them
// against concentration and stores the coefficients by emitter, line and absorber. A skipped
// element leaves its table entry untouched.
void AFactorCalculateFitFactors(const AlphaBinaryPoints& points) {
    RunTimeGuard("AFactorCalculateFitFactors", [&] {
        const int fit = RunOptions.CorrectionFlag;
        // This check also bounds the heading index fit - 1 used below.
        if (fit < 1 || fit > 3) {
            ThrowRunTimeError("Alpha factors are fitted only for the constant, linear and polynomial alpha-factor "
                              "corrections (correction method " + StrNoBlank(fit) + ")");
        }
        if (Flags.DebugMode) {
            static const char* headings[3] = {"                  CONSTANT", "                   LINEAR",
                                              "                 NON-LINEAR"};
            IOWriteLog("");
            IOWriteLog(headings[fit - 1]);
            IOWriteLog("Xray Matrix  Alpha1  Alpha2  Alpha3 %MaxDev");
        }
        for (int e = 1; e <= 2; ++e) {
            const std::string symbol = LCase(Trim(points.Symbols[e]));
            if (symbol == "h" || symbol == "he" || Trim(points.Xrays[e]).empty()) continue;
            Array1<float, 5> x{}, y{};
            int used = 0;
            for (int p = 1; p <= 5; ++p) {
                const int n = 2 * p + e - 2;
                const double c = points.Concentrations[n] / 100.0;
                const double k = points.KRatios[n];
                // Excludes the two divisors that could be zero in the next statement, k and 1 - c.
                if (k <= 0 || c >= 1) continue;
                // The binary relation solved for alpha: (C/K - C) / (1 - C). For C = 0.5 and K =
                // 0.4 that is (1.25 - 0.5) / 0.5 = 1.5.
                const float alpha = static_cast<float>((c / k - c) / (1.0 - c));
                // Written as a negated comparison so that NaN is rejected as well. Keeping alpha
                // positive also lets the deviation below divide by y.
                if (!(alpha > 0) || !std::isfinite(alpha)) continue;
                // Accepted points are packed from 1 upwards without gaps, so used is both the last
                // index and the number of points given to the fit.
                ++used;
                x[used] = static_cast<float>(c);
                y[used] = alpha;
                if (Flags.DebugMode) {
                    IOWriteLog("P=" + Str(p) + ", Pt#" + Str(used) + ", C=" + Str(static_cast<float>(c)) + ", K=" +
                               Str(static_cast<float>(k)) + ", Alpha=" + Str(alpha));
                }
            }
            // Too few points: the pair keeps what it had and is tried again
            // at the next preparation.
            if (used < 2) continue;
            Array1<float, 3> a{};
            std::int16_t order = static_cast<std::int16_t>(fit == 3 ? 2 : 1);
            LeastSquares(order, used, Span1<const float>(x), Span1<const float>(y), Span1<float>(a));
            float alpha1 = a[1], alpha2 = a[2], alpha3 = a[3];
            if (fit == 1) {
                // A constant is still obtained from a straight-line fit: with a[1] = 1.2 and a[2]
                // = 0.4 the stored value is 1.4. The slope is then cleared so that it is not
                // applied a second time.
                alpha1 = a[1] + a[2] * 0.5f;  // the fitted line at 50 %
                alpha2 = alpha3 = 0;
            } else if (fit == 2) {
                alpha3 = 0;
            }
            // For e of 1 or 2, 3 - e is the other element, here the absorber.
            const int ze = points.AtomicNumbers[e], za = points.AtomicNumbers[3 - e];
            const int line = LineNumber(points.Xrays[e]);
            const std::string pair = Trim(points.Symbols[e]) + " " + points.Xrays[e] + " in " + Trim(points.Symbols[3 - e]);
            // Tested before storing, so a failed fit cannot put a bad number in the table under a
            // valid line name.
            for (float v : {alpha1, alpha2, alpha3}) {
                if (!std::isfinite(v)) ThrowRunTimeError("The alpha factor of " + pair + " is not a finite number");
            }
            if (Flags.DebugMode) {
                float deviation = 0;
                for (int n = 1; n <= used; ++n) {
                    const float fitted = alpha1 + alpha2 * x[n] + alpha3 * x[n] * x[n];
                    // The largest misfit in percent of the calculated alpha: 1.25 fitted as 1.20
                    // counts as 4. It judges the reduced alphas, so for the constant fit it shows
                    // what dropping the slope costs.
                    deviation = std::max(deviation, 100.0f * std::fabs(y[n] - fitted) / y[n]);
                }
                IOWriteLog(points.Symbols[e] + " " + points.Xrays[e] + "  " + points.Symbols[3 - e] + "  " +
                           Cell8(alpha1, Fmt8d4) + Cell8(alpha2, Fmt8d4) + Cell8(alpha3, Fmt8d4) +
                           Cell8(deviation, Fmt8d2));
            }
            AlphaFactors.PairAlpha1[ze][line][za] = alpha1;
            AlphaFactors.PairAlpha2[ze][line][za] = alpha2;
            AlphaFactors.PairAlpha3[ze][line][za] = alpha3;
            // Marks the pair as calculated for AFactorLoadFactors; without the name it would be
            // computed again at each preparation.
            AlphaFactors.PairAlphaXray[ze][line][za] = points.Xrays[e];
        }
    });
}

// Replaces the empirical table from the file. It runs only when AFactorLoadFactors resets the
// factors with empirical alphas selected, so an edited file has no effect until the next such
// reset.
void AFactorReadEmpirical() {
    const std::string& file = Files.EmpFACFile;
    std::error_code ec;
    // With the error code passed in, a path that cannot be examined counts as not found and gets
    // the same message instead of a filesystem exception.
    if (!std::filesystem::is_regular_file(file, ec)) {
        Fail("AFactorReadEmpirical", "Empirical alpha-factor file " + file + " was not found", MsgBoxStyle::Stop);
    }
    RunTimeGuard("AFactorReadEmpirical", [&] {
        IOWriteLog("Reading file " + file + "...");
        // Entries of an earlier, longer file must not outlive it.
        EmpiricalAlphaTable = EmpiricalAlphaEntries{};
        EmpiricalAlphaEntries read;
        TableReader in = TableReader::Open(file);
        // Stops at the end of the file or at MAXEMPFAC rows, and further rows are ignored. The
        // reads consume the columns one after another, so their order is the file format.
        for (int n = 1; n <= MAXEMPFAC && !in.AtEnd(); ++n) {
            read.TakeOff[n] = in.ReadSingle();
            read.KiloVolts[n] = in.ReadSingle();
            read.FitType[n] = in.ReadInt16();
            read.Emitter[n] = in.ReadText();
            read.Xray[n] = in.ReadText();
            read.Absorber[n] = in.ReadText();
            read.Alpha1[n] = in.ReadSingle();
            read.Alpha2[n] = in.ReadSingle();
            read.Alpha3[n] = in.ReadSingle();
            read.Comment[n] = in.ReadText();
        }
        // The rows are gathered in a local copy and moved in when all are read. If a read throws,
        // the table stays empty rather than partly filled.
        EmpiricalAlphaTable = std::move(read);
    });
}

// Overwrites channel alphas where an entry matches the sample's conditions, the selected fit and
// both elements. The pair tables keep their calculated values. Entries are applied in table order,
// so of two that match the same channels the later one wins.
void AFactorLoadEmpirical(const SampleRecord& sample) {
    RunTimeGuard("AFactorLoadEmpirical", [&] {
        IOWriteLog("Loading Empirical Alpha-Factors...");
        const EmpiricalAlphaEntries& t = EmpiricalAlphaTable;
        AlphaFactorState& f = AlphaFactors;
        for (int n = 1; n <= MAXEMPFAC; ++n) {
            // Unused entries have no emitter. They are passed over rather than ending the loop, so
            // a blank row does not hide those after it.
            if (Trim(t.Emitter[n]).empty()) continue;
            if (!SameConditions(t.KiloVolts[n], sample.KiloVolts) || !SameConditions(t.TakeOff[n], sample.TakeOffs)) continue;
            // Coefficients serve only the form they were fitted for: a linear entry (2) is ignored
            // while the polynomial correction (3) is selected.
            if (t.FitType[n] != RunOptions.CorrectionFlag) continue;
            // Every channel of the emitter on that line, in every channel of
            // the absorber.
            for (int e = 1; e <= sample.AnalyzedChannelCount; ++e) {
                if (!MiscStringsAreSame(t.Emitter[n], sample.Symbol[e]) || !MiscStringsAreSame(t.Xray[n], sample.Xray[e])) {
                    continue;
                }
                for (int a = 1; a <= sample.ChannelCount; ++a) {
                    if (!MiscStringsAreSame(t.Absorber[n], sample.Symbol[a])) continue;
                    f.ChannelAlpha1[e][a] = t.Alpha1[n];
                    // Coefficients beyond the entry's fit type are set to 0 even if the file gives
                    // numbers for them, which also clears the calculated values copied in earlier.
                    f.ChannelAlpha2[e][a] = t.FitType[n] >= 2 ? t.Alpha2[n] : 0.0f;
                    f.ChannelAlpha3[e][a] = t.FitType[n] == 3 ? t.Alpha3[n] : 0.0f;
                    if (Flags.DebugMode) {
                        IOWriteLog("Loading empirical alpha for " + sample.Symbol[e] + " " + sample.Xray[e] + " in " +
                                   sample.Symbol[a] + Str(f.ChannelAlpha1[e][a]) + Str(f.ChannelAlpha2[e][a]) +
                                   Str(f.ChannelAlpha3[e][a]));
                    }
                }
            }
        }
    });
}

}  // namespace tarvelin
