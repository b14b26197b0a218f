/*
 * Writes an analysed sample to the log as text: first a header with its warnings and averages,
 * then one results table for each basis asked for. AnalyzeTypeResults takes mode 0 for the header
 * and modes 1 to 4 for a table, which a short-lived ResultsTable averages once and then prints
 * block by block, a block being a range of channels. The records are only read here, so line
 * percents, k-factors and counts must be filled before the call, and the converted percents must
 * already hold the basis of the mode being printed. The global run options and settings choose the
 * rows and the number format, and the same tests decide both what is averaged and what is printed.
 */
#include "analysis/analysis_printouts.h"

#include <cmath>
#include <memory>
#include <string>

#include "analysis/detection_limits.h"
#include "analysis/log_tables.h"
#include "analysis/sample_counts_printout.h"
#include "analysis/sample_setup_printout.h"
#include "analysis/wave_printouts.h"
#include "base/clock.h"
#include "base/errors.h"
#include "base/files.h"
#include "base/format_strings.h"
#include "base/globals.h"
#include "base/log.h"
#include "base/number_format.h"
#include "base/program_data.h"
#include "base/run_lists.h"
#include "base/settings.h"
#include "base/text.h"
#include "physics/statistics.h"
#include "physics/type_helpers.h"

namespace tarvelin {

namespace {

constexpr std::string_view kAnalysisPrintoutsTitle = "AnalyzeTypeResults";

bool Detailed() { return RunOptions.UseDetailedFlag; }
bool SameLine() { return Settings.PrintAnalyzedAndSpecifiedOnSameLineFlag; }
// The matrix correction in force, as the tests below use it: 0 for ZAF, 1 to 3 for constant,
// linear and polynomial alpha-factors, 4 for a calibration curve, 5 for rigorous corrections.
// Curve fits have no standard counts, k-factors or betas to show, so many rows are tested against
// 4.
int Correction() { return RunOptions.CorrectionFlag; }
bool PrintoutAlphaFactors() { return Correction() >= 1 && Correction() <= 3; }

std::string AnalysisPrintoutsChannelText(const SampleRecord& s, int chan) {
    return s.Symbol[chan] + " " + s.Xray[chan];
}

// The line number takes 6 places, the length of captions such as "AVER: ", so that data lines and
// statistics rows share their columns.
std::string LineLabel(const SampleRecord& s, int line) {
    std::string label;
    AppendNumber(label, static_cast<float>(s.Number[line]), FmtI5, 6);
    return label;
}

// The kind of a channel in the TYPE row.
std::string ChannelKind(const SampleRecord& s, int chan) {
    // Analysed channels come first in the channel arrays, so the index alone settles them. For the
    // others the first matching test wins: an oxygen channel named as the stoichiometry element
    // prints "STOI" even when oxygen is also calculated.
    if (chan <= s.AnalyzedChannelCount) return "ANAL";
    const std::string& symbol = s.Symbol[chan];
    if (s.DifferenceElementFlags && MiscStringsAreSame(s.DifferenceElements, symbol)) return "DIFF";
    if (s.StoichiometryElementFlags && MiscStringsAreSame(s.StoichiometryElements, symbol)) return "STOI";
    if (s.RelativeElementFlags && MiscStringsAreSame(s.RelativeElements, symbol)) return "RELA";
    if (s.OxideOrElementals == 1 && chan == s.OxygenChannel) return "CALC";
    if (s.EDSWeightPercentsUseFlags && s.EDSWeightPercentsElementFlag[chan]) return "EDS";
    return "SPEC";
}

// The background kind of a channel in the BGDS row.
std::string BackgroundKind(const SampleRecord& s, int chan) {
    // Channels past the analysed ones have no measured background; eight blanks keep their column
    // in place.
    if (chan > s.AnalyzedChannelCount) return std::string(Spaces8);
    // Integrated intensities take precedence over a MAN background, and that over the off-peak
    // kind, whose setting is looked at last.
    if (s.IntegratedIntensitiesUseIntegratedFlag[chan]) return "INT";
    if (s.BackgroundType[chan] != 0) return "MAN";
    static const char* const kinds[] = {"LIN", "AVG", "HIGH", "LOW", "EXP", "S-HI", "S-LO", "POLY"};
    const int type = s.ElmOffPeakCorrectionType[chan];
    // The type indexes the eight names directly, so anything outside 0 to 7 is raised as a
    // run-time error before the array is read. Type 3, for instance, gives "LOW".
    if (type < 0 || type > 7) ThrowRunTimeError(kSubscriptOutOfRange);
    return kinds[type];
}

// The position of a standard in the run's standard list, 0 when it is not there.
int AnalysisPrintoutsStandardPosition(int number) {
    // The list counts from 1, which leaves 0 free to mean "not found"; Published depends on that.
    for (int ip = 1; ip <= RunStandardList.NumberOfStandards; ++ip)
        if (RunStandardList.StandardNumbers[ip] == number) return ip;
    return 0;
}

// Writes one results table: the state every row of it shares.
class ResultsTable {
public:
    // The table is bound by reference: weight percents for mode 1, the converted percents for
    // every other mode. Modes 2 to 4 share that one array, so each must be printed while its own
    // conversion is in it. The four records must outlive this object.
    ResultsTable(int mode, const AnalysisRecord& a, const AnalysisLineResults& r, const SampleRecord& s)
        : mode_(mode), a_(a), r_(r), s_(s), table_(mode == 1 ? a.LineWtPercents : a.LineConvertedPercents) {}

    // A result cell at the end of `row`; line and channel 0 for a value
    // without counting statistics.
    void Result(std::string& row, int line, int chan, float v) const {
        // With automatic format off, the cell is appended straight to the row without building a
        // string of its own. The last argument tells the formatter that the value is not in weight
        // percent, so that the detection limit is converted as well.
        if (!RunOptions.UseAutomaticFormatForResultsFlag) AppendLogCell(row, v, Fmt8d3);
        else row += AnalyzeFormatAnalysisResult(line, chan, v, a_, r_, s_, mode_ != 1);
    }
    void Statistic(std::string& row, float v) const { Result(row, 0, 0, v); }
    std::string Statistic(float v) const {
        std::string cell;
        Statistic(cell, v);
        return cell;
    }

    void Print() {
        const SampleRecord& s = s_;
        if (mode_ == 1) {
            if (s.CombinedConditionsFlag) TypeCombined(1, s);
            // The elemental table of an unknown shown as oxides is left out unless details are
            // wanted. The return comes before any averaging, but after the combined conditions
            // have been printed.
            if (!Detailed() && s.Types == 2 && s.DisplayAsOxideFlags) return;
        }
        IOWriteLog("");
        // Mode 4 names its formula basis, so its title is built here; kTitles ends at mode 3 and
        // must not be indexed with 4.
        IOWriteLog(mode_ == 4 ? "Results Based on " + StrPlain(s.FormulaRatios) + " Atoms of " + s.FormulaElements
                              : std::string(kTitles[mode_]));
        // When specified elements are not to share the rows of the analysed ones, their own table
        // goes out first.
        if (!SameLine()) AnalyzeTypeSpecified(mode_, a_, s);

        // The column after the last channel holds the line totals. Averaging ChannelCount + 1
        // columns therefore gives the average of the SUM column in the same pass.
        MathArrayAverage(results_, table_, s.DataRows, s.ChannelCount + 1, s);
        if (mode_ == 1) Averages();
        // Only a standard in weight percents is compared with its published values. A standard
        // missing from the run's list leaves ip_ at 0 and the total at zero, and Published then
        // reports it. Channels with quantitation disabled do not count in the total.
        if (mode_ == 1 && s.Types == 1) {
            ip_ = AnalysisPrintoutsStandardPosition(s.Numbers);
            for (int i = 1; i <= s.ChannelCount; ++i)
                if (ip_ > 0 && s.DisableQuantFlag[i] == 0) publishedTotal_ += a_.StdPercents[ip_][i];
        }
        // The averages and the published total are complete before the first block, since each
        // block reads its own range of the same records.
        LogForEachBlock(SameLine() ? 2 : 1, s, [&](int first, int last) { Block(first, last); });
    }

private:
    static constexpr const char* kTitles[] = {"", "Results in Elemental Weight Percents",
                                              "Results in Oxide Weight Percents", "Results in Atomic Percents"};

    struct DetailAverages {
        // Eighteen average records in one heap object, made only when the weight percent table
        // needs them.
        AverageRecord ManAbs, Times, StdCounts, KFactors, Betas, Counts, Backgrounds, ZAF, KRaw, PeakToBackground,
            Interf, APFs, Volatile, VolatileDev, Fit1, Fit2, Fit3, CurveDev;
    };

    // The per-line arrays of the detailed rows, averaged once for all blocks.
    void Averages() {
        const SampleRecord& s = s_;
        const int n = s.AnalyzedChannelCount, lines = s.DataRows;
        // Made in mode 1 only. Block reads d_ solely in its mode 1 parts and returns before the
        // rest in other modes, so the pointer is not followed while null.
        d_ = std::make_unique<DetailAverages>();
        // Covers the analysed channels only, unlike the results table, which also averages
        // specified channels and the total.
        auto avg = [&](AverageRecord& out, const auto& values) { MathArrayAverage(out, values, lines, n, s); };
        const int cf = Correction();
        // These tests mirror the ones in Block. If a row is to appear under a new condition, its
        // average must be taken under that condition too, or the row prints a record that was
        // never filled.
        if (Detailed()) {
            if (RunOptions.UseMANAbsFlag && (s.AnyMANFlag || s.FixedChannelFlag)) avg(d_->ManAbs, r_.AnalysisMANAbsPercents);
            avg(d_->Times, s.OnCountTime);
            if (cf != 4) avg(d_->StdCounts, r_.AnalysisStdCounts);
            if (cf == 0) {
                avg(d_->KFactors, r_.AnalysisKFactors);
                avg(d_->ZAF, r_.AnalysisZAFCorrections);
                avg(d_->KRaw, r_.AnalysisKRaw);
            }
            if (PrintoutAlphaFactors()) avg(d_->Betas, r_.AnalysisBetas);
            // The count arrays can be empty; then no average is taken and the UNCT or UNBG row
            // prints the record as it was constructed.
            if (!s.CorrectedCounts.Empty()) avg(d_->Counts, s.CorrectedCounts);
            if (!s.BackgroundCounts.Empty()) avg(d_->Backgrounds, s.BackgroundCounts);
            avg(d_->PeakToBackground, r_.AnalysisPeakToBackground);
        }
        if (cf != 4) {
            if (RunOptions.UseInterfFlag) avg(d_->Interf, r_.AnalysisInterfPercents);
            // Averaged for either area peak factor option, though Block prints these averages only
            // for option 0 and for a sample without integrated intensities.
            if (RunOptions.UseAPFFlag) avg(d_->APFs, r_.AnalysisAPFs);
            // The volatile correction is printed for unknowns only, so a standard skips this work.
            if (s.Types == 2 && RunOptions.UseVolElFlag) {
                avg(d_->Volatile, r_.AnalysisVolatilePercents);
                avg(d_->VolatileDev, r_.AnalysisVolatileDeviations);
            }
        } else {
            // A calibration curve has its three fit coefficients and the deviation in place of the
            // matrix-correction terms.
            avg(d_->Fit1, r_.AnalysisCurveFit1);
            avg(d_->Fit2, r_.AnalysisCurveFit2);
            avg(d_->Fit3, r_.AnalysisCurveFit3);
            avg(d_->CurveDev, r_.AnalysisCurveDeviations);
        }
    }

    void AverageRow(std::string_view label, int first, int last, const AverageRecord& values,
                    std::string_view pattern) const {
        LogRow(label, first, last, [&](std::string& row, int i) { AppendLogCell(row, values.Averages[i], pattern); });
    }

    void Block(int first, int last) {
        const SampleRecord& s = s_;
        // Index of the totals column, one past the last channel: with 9 channels the sums stand in
        // column 10.
        const int total = s.ChannelCount + 1;
        const int cf = Correction();
        const bool standard = s.Types == 1;
        if (mode_ == 1 && (Detailed() || SameLine())) {
            IOWriteLog(" ");
            LogRow("ELEM: ", first, last, [&](std::string& row, int i) { AppendLogField(row, s.ElementLabel[i]); });
            // Here analysed and specified channels share the rows, so each column has to say which
            // kind it is.
            if (SameLine())
                LogRow("TYPE: ", first, last, [&](std::string& row, int i) { AppendLogField(row, ChannelKind(s, i)); });
            if (Detailed()) {
                LogRow("BGDS: ", first, last,
                       [&](std::string& row, int i) { AppendLogField(row, BackgroundKind(s, i)); });
                if (RunOptions.UseMANAbsFlag && (s.AnyMANFlag || s.FixedChannelFlag))
                    AverageRow("ABS%: ", first, last, d_->ManAbs, Fmt8d2);
                AverageRow("TIME: ", first, last, d_->Times, Fmt8d2);
            }
        }

        IOWriteLog("");
        LogRow("ELEM: ", first, last,
               [&](std::string& row, int i) {
                   std::string label = mode_ == 2 ? s.OxideLabel[i] : s.ElementLabel[i];
                   // The suffix marks a channel whose quantitation is disabled, since its column
                   // is printed all the same.
                   if (s.DisableQuantFlag[i] == 1) label += "-D";
                   AppendLogField(row, label);
               },
               "   SUM  ");
        for (int j = 1; j <= s.DataRows; ++j) {
            // Deleted lines keep their place in the arrays, so the printed line numbers may have
            // gaps.
            if (!s.Status[j]) continue;
            LogRow(LineLabel(s, j), first, last,
                   [&](std::string& row, int i) {
                       // Only an analysed channel has counts behind it, so only there are the line
                       // and channel passed on for a format based on precision.
                       if (i <= s.AnalyzedChannelCount) Result(row, j, i, table_(i, j));
                       else Statistic(row, table_(i, j));
                   },
                   Statistic(table_(total, j)));
        }
        IOWriteLog("");
        LogRow("AVER: ", first, last, [&](std::string& row, int i) { Statistic(row, results_.Averages[i]); },
               Statistic(results_.Averages[total]));
        LogRow("SDEV: ", first, last, [&](std::string& row, int i) { Statistic(row, results_.StdDevs[i]); });
        if (Detailed()) {
            LogRow("SERR: ", first, last, [&](std::string& row, int i) { Statistic(row, results_.StdErrs[i]); });
            // The relative deviation is stored as a fraction: 0.025 prints as 2.5.
            LogRow("%RSD: ", first, last,
                   [&](std::string& row, int i) { AppendLogCell(row, 100 * results_.RelStdDevs[i], Fmt8d1); });
        }
        // What follows needs the detail averages and the published values, which are prepared for
        // weight percents only.
        if (mode_ != 1) return;

        if (standard) Published(first, last);
        if (cf != 4) LogRow("STDS: ", first, last, [&](std::string& row, int i) {
            AppendNumber(row, static_cast<float>(s.StdAssign[i]), FmtI5, 8);
        });
        if (Detailed()) {
            if (cf == 0) {
                IOWriteLog("");
                LogRow("STKF: ", first, last,
                       [&](std::string& row, int i) { AppendLogCell(row, a_.StdKFactors[i], Fmt8d4); });
            }
            if (PrintoutAlphaFactors()) {
                IOWriteLog("");
                LogRow("STBE: ", first, last,
                       [&](std::string& row, int i) { AppendLogCell(row, a_.StdAssignedBetas[i], Fmt8d4); });
            }
            if (cf != 4) AverageRow("STCT: ", first, last, d_->StdCounts, Fmt8d1);
            if (cf == 0) {
                IOWriteLog("");
                AverageRow("UNKF: ", first, last, d_->KFactors, Fmt8d4);
            }
            if (PrintoutAlphaFactors()) {
                IOWriteLog("");
                AverageRow("UNBE: ", first, last, d_->Betas, Fmt8d4);
            }
            if (cf == 4) IOWriteLog("");
            AverageRow("UNCT: ", first, last, d_->Counts, Fmt8d1);
            AverageRow("UNBG: ", first, last, d_->Backgrounds, Fmt8d1);
            if (cf == 0) {
                IOWriteLog("");
                AverageRow("ZCOR: ", first, last, d_->ZAF, Fmt8d4);
                AverageRow("KRAW: ", first, last, d_->KRaw, Fmt8d4);
            }
            AverageRow("PKBG: ", first, last, d_->PeakToBackground, Fmt8d2);
        }
        if (cf != 4) {
            if (RunOptions.UseInterfFlag) AverageRow("INT%: ", first, last, d_->Interf, Fmt8d2);
            // Area peak factors do not apply to integrated intensities, and TypeWarnings says so
            // in the header. Option 0 prints the averages of the factors used line by line; option
            // 1 prints the specified factor of each channel, which needs no averaging.
            if (!s.IntegratedIntensitiesUseFlags && RunOptions.UseAPFFlag) {
                if (RunOptions.UseAPFOption == 0) AverageRow("APF:  ", first, last, d_->APFs, Fmt8d3);
                if (RunOptions.UseAPFOption == 1)
                    LogRow("APF*: ", first, last, [&](std::string& row, int i) {
                        AppendLogCell(row, s.SpecifiedAreaPeakFactor[i], Fmt8d3);
                    });
            }
            if (s.Types == 2 && RunOptions.UseVolElFlag) {
                AverageRow("VOL%: ", first, last, d_->Volatile, Fmt8d3);
                AverageRow("DEV%: ", first, last, d_->VolatileDev, Fmt8d1);
                LogRow("VOL#: ", first, last,
                       [&](int i) { return LogField(StrPlain(static_cast<int>(s.VolatileCorrectionUnks[i]))); });
            }
        } else {
            IOWriteLog("");
            AverageRow("FIT1: ", first, last, d_->Fit1, Fmt8d4);
            AverageRow("FIT2: ", first, last, d_->Fit2, Fmt8d4);
            AverageRow("FIT3: ", first, last, d_->Fit3, Fmt8d6);
            AverageRow("DEV:  ", first, last, d_->CurveDev, Fmt8d1);
        }
    }

    // PUBL, %VAR and DIFF of a standard against its published composition.
    void Published(int first, int last) const {
        const SampleRecord& s = s_;
        // Reached only after the data lines and averages of the first block are in the log, so
        // those remain readable when the standard's composition is missing.
        if (ip_ == 0) Fail(kAnalysisPrintoutsTitle, "Standard weight percent data was not found");
        const float notAnalyzed = ProgramData.NotAnalyzedValue;
        auto published = [&](int i) { return a_.StdPercents[ip_][i]; };
        auto disabled = [&](int i) { return s.DisableQuantFlag[i] == 1; };
        // Guards the division in %VAR: a zero or "not analyzed" published value, or a disabled
        // channel, cannot be compared and shows as zero.
        auto comparable = [&](int i) { return !disabled(i) && published(i) != notAnalyzed && published(i) != 0; };
        IOWriteLog("");
        LogRow("PUBL: ", first, last,
               [&](std::string& row, int i) {
                   // The text is exactly eight characters wide, as the numeric cells are.
                   if (published(i) == notAnalyzed || disabled(i)) row += "   n.a. ";
                   else Statistic(row, published(i));
               },
               Statistic(publishedTotal_));
        LogRow("%VAR: ", first, last, [&](std::string& row, int i) {
            // Relative to the published value: an average of 20.5 against a published 20 gives 100
            // * 0.5 / 20 = 2.5.
            const float v = comparable(i) ? 100 * (results_.Averages[i] - published(i)) / published(i) : 0.0f;
            AppendLogCell(row, v, Fmt8d2);
        });
        if (Detailed())
            LogRow("DIFF: ", first, last, [&](std::string& row, int i) {
                // A disabled channel gets a fixed-format zero, while other channels follow the
                // chosen result format, even for a zero.
                if (disabled(i)) AppendLogCell(row, 0, Fmt8d2);
                else Statistic(row, comparable(i) ? results_.Averages[i] - published(i) : 0.0f);
            });
    }

    int mode_;
    const AnalysisRecord& a_;
    const AnalysisLineResults& r_;
    const SampleRecord& s_;
    const Grid2<float>& table_;
    AverageRecord results_;
    std::unique_ptr<DetailAverages> d_;
    // Position of the standard in the run's list; it stays 0 for an unknown and for modes other
    // than 1.
    int ip_ = 0;
    float publishedTotal_ = 0;
};

void AnalysisPrintoutsHeader(const AnalysisRecord& a, const SampleRecord& s) {
    IOWriteLog("");
    IOWriteLog(TypeLoadDescription(s));
    if (Detailed()) {
        IOWriteLog("Number of Data Lines: " + FormatText(StrNoBlank(static_cast<int>(s.DataRows)), FmtA2) +
                   std::string(14, ' ') + " Number of 'Good' Data Lines: " +
                   FormatText(StrNoBlank(static_cast<int>(s.GoodDataRows)), FmtA2));
        // The date array counts from 1, so without data lines there is neither a first nor a last
        // entry to read.
        if (s.DataRows > 0)
            IOWriteLog("First/Last Date-Time: " + FullDateText(s.DateTime[1]) + " to " +
                       FullDateText(s.DateTime[s.DataRows]));
    }
    // The warnings go out at every level of detail; the averages and sample flags only in a
    // detailed printout.
    TypeWarnings(s);
    if (Detailed()) {
        TypeZbar(1, a);
        TypeSampleFlags(a, s);
    }
}

}  // namespace

void AnalyzeTypeResults(int mode, const AnalysisRecord& analysis, const AnalysisLineResults& results,
                        const SampleRecord& sample) {
    RunTimeGuard(kAnalysisPrintoutsTitle, [&] {
        if (mode == 0) {
            AnalysisPrintoutsHeader(analysis, sample);
            return;
        }
        // Mode 0 has returned by now. The check also protects the title lookup, which indexes by
        // mode.
        if (mode < 1 || mode > 4) ThrowRunTimeError(kInvalidCall);
        ResultsTable(mode, analysis, results, sample).Print();
    });
}

void AnalyzeTypeSpecified(int mode, const AnalysisRecord& analysis, const SampleRecord& sample) {
    RunTimeGuard("AnalyzeTypeSpecified", [&] {
        const SampleRecord& s = sample;
        if (mode < 1 || mode > 4) ThrowRunTimeError(kInvalidCall);
        const Grid2<float>& table = mode == 1 ? analysis.LineWtPercents : analysis.LineConvertedPercents;
        // Specified values carry no counting statistics: line and channel 0.
        auto result = [&](float v) {
            if (!RunOptions.UseAutomaticFormatForResultsFlag) return LogCell(v, Fmt8d3);
            return RunOptions.UseAutomaticFormatForResultsType == 0 ? MiscAutoFormatA(v) : LogCell(v, Fmt8d3);
        };
        std::unique_ptr<AverageRecord> average;
        LogForEachBlock(3, s, [&](int first, int last) {
            // Averaged when the first block arrives, so a sample with no block to print costs no
            // averaging; later blocks reuse the record.
            if (!average) {
                average = std::make_unique<AverageRecord>();
                MathArrayAverage(*average, table, s.DataRows, s.ChannelCount + 1, s);
            }
            IOWriteLog("");
            LogRow("SPEC: ", first, last,
                   [&](int i) { return LogField(mode == 2 ? s.OxideLabel[i] : s.ElementLabel[i]); });
            if (Detailed()) LogRow("TYPE: ", first, last, [&](int i) { return LogField(ChannelKind(s, i)); });
            // Single lines are listed only in debug mode or when EDS weight percents are in use;
            // otherwise the average and deviation stand for all of them.
            if (Flags.DebugMode || s.EDSWeightPercentsUseFlags)
                for (int j = 1; j <= s.DataRows; ++j)
                    if (s.Status[j]) LogRow(LineLabel(s, j), first, last, [&](int i) { return result(table(i, j)); });
            if (Detailed()) IOWriteLog("");
            LogRow("AVER: ", first, last, [&](int i) { return result(average->Averages[i]); });
            LogRow("SDEV: ", first, last, [&](int i) { return result(average->StdDevs[i]); });
        });
    });
}

std::string AnalyzeFormatAnalysisResult(int line, int chan, float value, const AnalysisRecord& analysis,
                                        const AnalysisLineResults& results, const SampleRecord& sample,
                                        bool converted) {
    return RunTimeGuard("AnalyzeFormatAnalysisResult", [&]() -> std::string {
        if (!RunOptions.UseAutomaticFormatForResultsFlag) return LogCell(value, Fmt8d3);
        // Type 0 formats by the value alone. The other type needs the counting statistics of one
        // line and channel, and falls back to the fixed format without them.
        if (RunOptions.UseAutomaticFormatForResultsType == 0) return MiscAutoFormatA(value);
        if (line == 0 || chan == 0) return LogCell(value, Fmt8d3);
        // Both figures come from the counts of this line, so the digits shown can differ from line
        // to line for the same concentration.
        const float sensitivity = ConvertAnalyticalSensitivity2(line, chan, sample);
        float limit = ConvertDetectionLimits2(line, chan, results.AnalysisZAFCorrections, results.AnalysisStdCounts,
                                              analysis, sample);
        if (converted) {
            const float convertedValue = analysis.LineConvertedPercents(chan, line);
            const float weight = analysis.LineWtPercents(chan, line);
            // The limit is in weight percent and is scaled by the same ratio as the value. With
            // weight 10, converted value 12.5 and limit 0.02, it becomes 0.02 / (10 / 12.5) =
            // 0.025. A converted value of zero gives no ratio, and the limit stays as it is.
            if (convertedValue != 0) {
                // Without a weight percent the limit has no counterpart on
                // the printed basis.
                if (weight == 0) return LogField("   -   ");
                limit = limit / (weight / convertedValue);
            }
        }
        // Missing or zero counts can make either figure infinite or not a number; a dash is
        // printed rather than a value with meaningless digits.
        if (!std::isfinite(limit) || !std::isfinite(sensitivity)) return LogField("   -   ");
        return MiscAutoFormatQ(sensitivity, limit, value);
    });
}

void TypeWarnings(const SampleRecord& sample) {
    RunTimeGuard("TypeWarnings", [&] {
        const SampleRecord& s = sample;
        const int n = s.AnalyzedChannelCount;
        const int cf = Correction();
        TypeCorrectionWarnings();
        static const char* const offPeak[] = {"", "Average", "High Counts Only", "Low Counts Only", "Exponential",
                                              "Slope-Hi", "Slope-Lo", "Polynomial"};
        for (int i = 1; i <= n; ++i) {
            const int type = s.ElmOffPeakCorrectionType[i];
            // Type 0, the linear background, is the normal case and passes silently. Numbers
            // outside the table are skipped here, whereas BackgroundKind raises an error for them.
            if (type >= 1 && type <= 7)
                IOWriteLog("WARNING- Using " + std::string(offPeak[type]) + " Off-Peak correction for " +
                           AnalysisPrintoutsChannelText(s, i));
        }
        if (cf != 4) {
            for (int i = 1; i <= n; ++i) {
                // Only background type 1 is checked for assignments and counts, while the BGDS row
                // prints "MAN" for every nonzero type.
                if (s.BackgroundType[i] != 1) continue;
                bool assigned = false;
                for (int k = 1; k <= MAXMAN; ++k) assigned = assigned || s.MANStdAssign[k][i] != 0;
                if (!assigned)
                    IOWriteLog("WARNING- No MAN Background Assignments for " + AnalysisPrintoutsChannelText(s, i));
            }
            for (int i = 1; i <= n; ++i) {
                if (s.BackgroundType[i] != 1) continue;
                bool counts = false;
                // An empty array counts as no data, and one nonzero count on any line is enough to
                // suppress the warning.
                if (!s.BackgroundCounts.Empty())
                    for (int j = 1; j <= s.DataRows; ++j) counts = counts || s.BackgroundCounts(i, j) != 0;
                if (!counts)
                    IOWriteLog("WARNING- No MAN Background Count Data Calculated for " +
                               AnalysisPrintoutsChannelText(s, i));
            }
            if (!s.AllMANFlag && RunOptions.UseMANOnOffPeakElementsFlag)
                IOWriteLog("WARNING- Using MAN Background Instead of Off-Peak Background Correction");
            if (s.AnyMANFlag && !RunOptions.UseMANAbsFlag)
                IOWriteLog("WARNING- MAN Continuum Absorption Correction is Disabled");
        }
        // Stands outside the calibration curve tests because it is reported for every correction
        // method.
        if (!RunOptions.UseDriftFlag) IOWriteLog("WARNING- Standard and MAN Count Drift Correction is Disabled");
        if (cf != 4 && s.Types == 2 && RunOptions.UseVolElFlag) {
            bool any = false;
            for (int i = 1; i <= n; ++i) any = any || s.VolatileCorrectionUnks[i] != 0;
            if (any) IOWriteLog("WARNING- Using Volatile Element Correction");
        }
        if (cf != 4) {
            if (RunOptions.UseMACFlag) IOWriteLog("WARNING- Using Empirical Mass Absorption Coefficients");
            if (RunOptions.UseAPFFlag) {
                // Integrated intensities are tested first: the factors are then not applied,
                // whichever option is set.
                if (s.IntegratedIntensitiesUseFlags)
                    IOWriteLog("WARNING- Not Using Empirical Area Peak Factor Corrections On Integrated Intensity "
                               "Sample");
                else if (RunOptions.UseAPFOption != 0)
                    IOWriteLog("WARNING- Using Specified Area Peak Factor Corrections");
                else
                    IOWriteLog("WARNING- Using Empirical Area Peak Factor Corrections");
            }
        }
        if (cf == 1) IOWriteLog("WARNING- Using Constant Alpha-Factor Matrix Corrections");
        if (cf == 2) IOWriteLog("WARNING- Using Linear Alpha-Factor Matrix Corrections");
        if (cf == 3) IOWriteLog("WARNING- Using Polynomial Alpha-Factor Matrix Corrections");
        if (PrintoutAlphaFactors() && RunOptions.EmpiricalAlphaFlag == 2)
            IOWriteLog("WARNING- Using Empirical Alpha-Factors From " + Files.EmpFACFile);
        if (cf == 4) IOWriteLog("WARNING- Using Calibration Curve Matrix Corrections");
        if (cf == 5) IOWriteLog("WARNING- Using Rigorous Corrections");
        for (int i = 1; i <= n; ++i)
            if (s.StdAssignsFlag[i] == 1)
                IOWriteLog("WARNING- Using Virtual Standard Intensity For " + AnalysisPrintoutsChannelText(s, i));
        for (int i = 1; i <= n; ++i)
            if (AcquisitionDisabled(s, i))
                IOWriteLog("WARNING- Acquisition is Disabled For " + AnalysisPrintoutsChannelText(s, i));
        for (int i = 1; i <= n; ++i)
            if (s.DisableQuantFlag[i] == 1)
                IOWriteLog("WARNING- Quantitation is Disabled For " + AnalysisPrintoutsChannelText(s, i));
    });
}

void TypeZbar(int mode, const AnalysisRecord& analysis) {
    RunTimeGuard("TypeZbar", [&] {
        const AnalysisRecord& a = analysis;
        auto v = [](float x) { return LogCell(x, Fmt8d3); };
        const std::string gap(5, ' ');
        // Two captioned values, built in one row text.
        auto pair = [&gap](std::string_view first, float x, std::string_view second, float y,
                           std::string_view pattern = Fmt8d3) {
            LogRowText row;
            std::string& text = row.text();
            text += first;
            AppendLogCell(text, x, pattern);
            text += gap;
            text += second;
            AppendLogCell(text, y, pattern);
            IOWriteLog(text);
        };
        IOWriteLog("");
        pair("Average Total Oxygen:     ", a.TotalOxygen, "Average Total Weight%: ", a.TotalPercent);
        pair("Average Calculated Oxygen:", a.CalculatedOxygen, "Average Atomic Number: ", a.Zbar);
        pair("Average Excess Oxygen:    ", a.ExcessOxygen, "Average Atomic Weight: ", a.MeanAtomicWeight);
        // The line appears only when halogens account for some oxygen, and the corrected oxygen
        // only in mode 1.
        if (a.OxygenFromHalogens > 0) {
            std::string text = "Oxygen Equiv. from Halogen:" + FormatText(FormatNumber(a.OxygenFromHalogens, Fmt8d3), FmtA7);
            if (mode == 1) text += "  Halogen Corrected Oxygen: " + v(a.HalogenCorrectedOxygen);
            IOWriteLog(text);
        }
        // An iron charge of exactly 0 is shown as dashes instead of a number.
        if (RunOptions.UseChargeBalanceCalculation)
            IOWriteLog("Average Charge Balance:   " + v(a.ChargeBalance) + gap +
                       (a.FeCharge == 0 ? std::string("Fe+ Atomic Charge:         ----")
                                        : "Fe+ Atomic Charge:     " + v(a.FeCharge)));
        // A calibration curve does not iterate. Every method other than ZAF gets the BET caption,
        // the rigorous one included.
        if (mode == 1 && Correction() != 4)
            pair(Correction() == 0 ? "Average ZAF Iteration:    " : "Average BET Iteration:    ", a.ZAFIterations,
                 "Average MAN Iteration: ", a.MANIterations, Fmt8d2);
    });
}

}  // namespace tarvelin
