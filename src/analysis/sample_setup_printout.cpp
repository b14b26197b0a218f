/*
 * Writes a sample's acquisition setup and its calculation options to the log. TypeSampleSetup
 * prints two tables block by block, first the peak positions and then the spectrometer, crystal
 * and counting rows. It settles which optional rows to print before the second table starts, from
 * the sample type, the run file version, debug mode and the tests over whole channel arrays.
 * TypeSampleFlags is independent of it and prints one sentence for each option in force.
 */
#include "analysis/sample_setup_printout.h"

#include <string>

#include "analysis/log_tables.h"
#include "base/errors.h"
#include "base/file_info_globals.h"
#include "base/globals.h"
#include "base/number_format.h"
#include "base/program_data.h"
#include "base/search.h"

namespace tarvelin {

namespace {

// Unknowns of runs from these versions on store count factors and maximum counts.
constexpr float kCountFactorVersion = 2.44f;
constexpr float kMaxCountVersion = 4.0f;

template <class T>
bool IsDifferent(std::string_view title, const PerChannel<T>& values, int n) {
    // Compares exactly, floats included, against channel 1: the values 1, 1, 2 differ at channel
    // 3. For n = 0 the loop does not run and the result is false.
    return RunTimeGuard(title, [&] {
        if (n == 1) return true;
        for (int chan = 2; chan <= n; ++chan)
            if (values[chan] != values[1]) return true;
        return false;
    });
}

template <class T>
bool AllEqual(std::string_view title, const PerChannel<T>& values, int n, T value) {
    // Stops at the first channel that does not match exactly; 1.0, 1.0, 0.5 is not all one.
    return RunTimeGuard(title, [&] {
        for (int chan = 1; chan <= n; ++chan)
            if (values[chan] != value) return false;
        return true;
    });
}

// Dashes stand for the program's current default, so only channels with a limit of their own show
// a number.
std::string MaxCountField(std::int32_t count) {
    return count == ProgramData.DefaultMaxCount ? LogField("----")
                                                : LogCell(static_cast<float>(count), FmtI8);
}

}  // namespace

// These functions give the shared templates one name for each element type, and each passes its
// own name as the title of the guard.
bool TypeSampleSetupIsDifferent(const PerChannel<std::int16_t>& values, int n) {
    return IsDifferent("TypeSampleSetupIsDifferent", values, n);
}
bool TypeSampleSetupIsDifferent2(const PerChannel<std::int32_t>& values, int n) {
    return IsDifferent("TypeSampleSetupIsDifferent2", values, n);
}
bool TypeSampleSetupIsDifferent3(const PerChannel<float>& values, int n) {
    return IsDifferent("TypeSampleSetupIsDifferent3", values, n);
}
bool TypeSampleSetupAllOne(const PerChannel<float>& values, int n) {
    return AllEqual("TypeSampleSetupAllOne", values, n, 1.0f);
}
bool TypeSampleSetupAllZero(const PerChannel<std::int16_t>& values, int n) {
    // The zero is typed because T is deduced from both the array and the value; a plain 0 would be
    // an int and would not compile.
    return AllEqual("TypeSampleSetupAllZero", values, n, std::int16_t{0});
}

void TypeSampleSetup(const SampleRecord& sample) {
    RunTimeGuard("TypeSampleSetup", [&] {
        const SampleRecord& s = sample;
        const int n = s.AnalyzedChannelCount;
        const bool detailed = RunOptions.UseDetailedFlag, debug = Flags.DebugMode;
        if (n < 1 || !detailed) return;

        IOWriteLog("");
        IOWriteLog("On and Off Peak Positions:");
        // Puts a blank line between blocks but not before the first. Both tables share the flag,
        // so it is set again before the second one.
        bool firstBlock = true;
        LogForEachBlock(1, s, [&](int first, int last) {
            if (!firstBlock) IOWriteLog("");
            firstBlock = false;
            LogElementRow(s, first, last);
            LogRow("ONPEAK", first, last, [&](int i) { return MiscAutoFormat(s.OnPeak[i]); });
            LogRow("OFFSET", first, last, [&](int i) { return MiscAutoFormat(s.PeakOffset[i]); });
            LogRow("HIPEAK", first, last, [&](int i) { return MiscAutoFormat(s.HiPeak[i]); });
            LogRow("LOPEAK", first, last, [&](int i) { return MiscAutoFormat(s.LoPeak[i]); });
            // Background positions as signed distances from the peak: on-peak 40000 with high
            // 40500 and low 39400 prints 500 and -600.
            LogRow("HI-OFF", first, last, [&](int i) { return MiscAutoFormat(s.HiPeak[i] - s.OnPeak[i]); });
            LogRow("LO-OFF", first, last, [&](int i) { return MiscAutoFormat(s.LoPeak[i] - s.OnPeak[i]); });
        });

        const float version = FileInfo.RunFileVersion;
        const bool unknown = s.Types == 2, wavescan = s.Types == 3;
        // Judged over all n channels rather than the channels of one block, so that a row appears
        // in every block or in none. A single channel counts as different, so its row is not
        // hidden.
        const bool maxCounts = TypeSampleSetupIsDifferent2(s.LastMaxCount, n) || debug;
        IOWriteLog("");
        std::string title = "Last (Current) On and Off Peak Count Times: ";
        if (unknown && version > kCountFactorVersion && maxCounts) title += "(\"----\" indicates default max count)";
        IOWriteLog(title);

        // Three channels that all have factor 2 do not differ but are not all one, so the row
        // prints; three channels at 1 hide it except in debug mode. The version must be greater
        // than the constant, not equal to it.
        const bool factors = unknown && version > kCountFactorVersion &&
                             (TypeSampleSetupIsDifferent3(s.LastCountFactor, n) ||
                              !TypeSampleSetupAllOne(s.LastCountFactor, n) || debug);
        const bool maxCountRow = unknown && version > kMaxCountVersion && maxCounts;
        // Unlike the count factors and maximum counts, this row does not depend on the run file
        // version.
        const bool volatiles = unknown && (TypeSampleSetupIsDifferent(s.VolatileCorrectionUnks, n) || debug);
        const bool apf = RunOptions.UseAPFOption == 1 && RunOptions.UseAPFFlag;
        firstBlock = true;
        LogForEachBlock(1, s, [&](int first, int last) {
            if (!firstBlock) IOWriteLog("");
            firstBlock = false;
            LogElementRow(s, first, last);
            if (!wavescan)
                LogRow("BGD:  ", first, last, [&](int i) {
                    // A type other than 0 or 1 leaves the field blank but still prints it, which
                    // keeps the columns lined up.
                    return LogField(s.BackgroundType[i] == 0 ? "OFF" : s.BackgroundType[i] == 1 ? "MAN" : "");
                });
            LogRow("SPEC: ", first, last, [&](int i) { return LogCell(s.Motor[i], FmtI8); });
            LogRow("CRYST:", first, last, [&](int i) { return LogField(s.Crystal[i]); });
            LogRow("ORDER:", first, last, [&](int i) { return LogCell(s.Order[i], FmtI8); });
            if (!wavescan) {
                LogRow("ONTIM:", first, last, [&](int i) { return LogCell(s.LastOnCountTime[i], Fmt8d2); });
                // With this flag set, the high and low off-peak times are left out here and again
                // in the multiplied rows below.
                if (!s.AllMANFlag) {
                    LogRow("HITIM:", first, last, [&](int i) { return LogCell(s.LastHiCountTime[i], Fmt8d2); });
                    LogRow("LOTIM:", first, last, [&](int i) { return LogCell(s.LastLoCountTime[i], Fmt8d2); });
                }
            }
            if (factors) {
                LogRow("UNFAC:", first, last, [&](int i) { return LogField(StrPlain(s.LastCountFactor[i])); });
                // Multiplies the stored time by the channel's count factor: an ONTIM of 20 with a
                // UNFAC of 3 prints an ONTIME of 60. The labels differ by one letter, so both
                // versions can stand in the same block.
                auto times = [&](std::string_view label, const PerChannel<float>& t) {
                    LogRow(label, first, last, [&](int i) { return LogCell(t[i] * s.LastCountFactor[i], Fmt8d2); });
                };
                times("ONTIME", s.LastOnCountTime);
                if (!s.AllMANFlag) {
                    times("HITIME", s.LastHiCountTime);
                    times("LOTIME", s.LastLoCountTime);
                }
            }
            if (maxCountRow) LogRow("MAXCNT", first, last, [&](int i) { return MaxCountField(s.LastMaxCount[i]); });
            if (volatiles)
                LogRow("VOL#: ", first, last, [&](int i) {
                    return LogField(StrPlain(static_cast<int>(s.VolatileCorrectionUnks[i])));
                });
            if (apf) LogRow("APF*: ", first, last, [&](int i) { return LogCell(s.SpecifiedAreaPeakFactor[i], Fmt8d3); });
        });
    });
}

void TypeSampleFlags(const AnalysisRecord& analysis, const SampleRecord& sample) {
    RunTimeGuard("TypeSampleFlags", [&] {
        const SampleRecord& s = sample;
        // True for a type 2 sample whose oxygen channel lies after the analyzed ones: with 5
        // analyzed channels, channel 6 qualifies and channel 3 does not.
        const bool specifiedOxygen = s.Types == 2 && s.AnalyzedChannelCount < s.OxygenChannel;
        if (s.DifferenceElementFlags || s.OxideOrElementals == 1 || specifiedOxygen || s.StoichiometryElementFlags ||
            s.RelativeElementFlags)
            IOWriteLog("");
        if (s.OxideOrElementals == 1) {
            IOWriteLog("Oxygen Calculated by Cation Stoichiometry and Included in the Matrix Correction");
            // Printed only when there is an oxygen equivalent to report; the run option then
            // decides whether it is described as subtracted or not.
            if (analysis.OxygenFromHalogens > 0)
                IOWriteLog(RunOptions.UseOxygenFromHalogensCorrection
                               ? "Oxygen Equivalent from Halogens (F/Cl/Br/I), Subtracted in the Matrix Correction"
                               : "Oxygen Equivalent from Halogens (F/Cl/Br/I), Not Subtracted in the Matrix "
                                 "Correction");
            // The channel number can lie beyond the array, so it is compared with MAXCHAN before
            // it is used as an index.
            if (specifiedOxygen && s.OxygenChannel <= MAXCHAN && s.ElmPercent[s.OxygenChannel] > 0)
                IOWriteLog("Oxygen Calculated by Cation Stoichiometry Also Includes " +
                           FormatNumber(s.ElmPercent[s.OxygenChannel], Fmt8d3) + " Oxygen as a Specified Concentration");
        }
        if (s.DifferenceElementFlags)
            IOWriteLog("Element " + MiscAutoUcase(s.DifferenceElements) + " is Calculated by Difference from 100%");
        // Prints the stored element and ratio without checking them. OptionsSave refuses this flag
        // without both, so options saved through it have something to show; the same holds for the
        // relative element below.
        if (s.StoichiometryElementFlags)
            IOWriteLog("Element " + MiscAutoUcase(s.StoichiometryElements) + " is Calculated " +
                       Str(s.StoichiometryRatios) + " Atoms Relative To 1.0 Atom of Oxygen");
        if (s.RelativeElementFlags)
            IOWriteLog("Element " + MiscAutoUcase(s.RelativeElements) + " is Calculated " + Str(s.RelativeRatios) +
                       " Atoms Relative To 1.0 Atom of " + MiscAutoUcase(s.RelativeToElements));
    });
}

}  // namespace tarvelin
