/*
 * Prints the log tables of a wavescan sample and the rows of per-channel operating conditions.
 * Each table is split into blocks of channels, and within a block every row runs over the same
 * first to last channel, so headings and values line up. The wavescan table gives each channel two
 * fields, a position and a count, and its heading rows are padded to match. The condition rows are
 * shared between the one-field and two-field layouts through a filler string.
 */
#include "analysis/wave_printouts.h"

#include <string>

#include "analysis/log_tables.h"
#include "analysis/sample_setup_printout.h"
#include "base/config_tables.h"
#include "base/errors.h"
#include "base/number_format.h"
#include "base/program_data.h"
#include "base/settings.h"

namespace tarvelin {

namespace {

// Whether the column-condition rows print: some analysed channel uses a
// method, the methods differ, or there is a single analysed channel.
bool ConditionMethodRows(const SampleRecord& s) {
    const int n = s.AnalyzedChannelCount;
    return TypeSampleSetupIsDifferent(s.ColumnConditionMethodArray, n) ||
           !TypeSampleSetupAllZero(s.ColumnConditionMethodArray, n);
}

// Cuts to the 8 characters of a column; shorter or empty text comes back unchanged.
std::string First8(const std::string& text) { return text.substr(0, 8); }

// The condition rows of channels first..last; `filler` goes before every field.
void ConditionRows(const SampleRecord& s, int first, int last, std::string_view filler) {
    // Every row goes through this helper, so the filler is applied alike and the columns cannot
    // drift apart.
    auto row = [&](std::string_view label, auto&& field) {
        LogRow(label, first, last, [&](int i) { return std::string(filler) + field(i); });
    };
    row("TAKE: ", [&](int i) { return LogCell(s.TakeOffArray[i], Fmt8d1); });
    row("KILO: ", [&](int i) { return LogCell(s.KiloVoltsArray[i], Fmt8d1); });
    row("CURR: ", [&](int i) { return LogCell(s.BeamCurrentArray[i], Fmt8d1); });
    row("SIZE: ", [&](int i) { return LogCell(s.BeamSizeArray[i], Fmt8d1); });
    // The method and its string print together or not at all.
    if (!ConditionMethodRows(s)) return;
    row("METH: ", [&](int i) { return LogField(StrPlain(static_cast<int>(s.ColumnConditionMethodArray[i]))); });
    row("STRI: ", [&](int i) { return LogField(First8(s.ColumnConditionStringArray[i])); });
}

}  // namespace

// Prints nothing unless detailed output or same-line printing is on. Mode 0 heads the columns with
// symbol and X-ray line, other modes with the element label.
void TypeCombined(int mode, const SampleRecord& sample) {
    RunTimeGuard("TypeCombined", [&] {
        const SampleRecord& s = sample;
        const bool sameLine = Settings.PrintAnalyzedAndSpecifiedOnSameLineFlag;
        if (!RunOptions.UseDetailedFlag && !sameLine) return;
        LogForEachBlock(sameLine ? 2 : 1, s, [&](int first, int last) {
            IOWriteLog(" ");
            LogRow("ELEM: ", first, last, [&](int i) {
                return LogField(mode == 0 ? s.Symbol[i] + " " + s.Xray[i] : s.ElementLabel[i]);
            });
            // No filler: each channel takes one field in these tables.
            ConditionRows(s, first, last, {});
        });
    });
}

// The wavescan counterpart of TypeCombined. The filler covers the position field, which puts each
// condition above the channel's counts.
void TypeCombinedWave(const SampleRecord& sample) {
    RunTimeGuard("TypeCombinedWave", [&] {
        const SampleRecord& s = sample;
        LogForEachBlock(1, s, [&](int first, int last) {
            IOWriteLog("");
            LogRow("ELEM: ", first, last,
                   [&](int i) { return std::string(Spaces8) + LogField(s.Symbol[i] + " " + s.Xray[i]); });
            LogRow("SPEC: ", first, last, [&](int i) { return std::string(Spaces8) + LogCell(s.Motor[i], FmtI8); });
            ConditionRows(s, first, last, Spaces8);
        });
    });
}

// Mode 1 prints spectrometer positions, other modes angstroms; the counts are the same in both.
// The description and stage position come once, then the conditions if they vary by channel, then
// the blocks. A sample without data lines still gets its headings.
void TypeWaveCounts(int mode, const SampleRecord& sample) {
    RunTimeGuard("TypeWaveCounts", [&] {
        const SampleRecord& s = sample;
        IOWriteLog("");
        IOWriteLog(TypeLoadDescription(s));
        if (s.DataRows > 0) {
            IOWriteLog("");
            IOWriteLog("Stage position of first data point:");
            std::string text = FormatText(StrNoBlank(static_cast<int>(s.Number[1])), FmtA5);
            // A status of -1 gives only "G " and a status of 0 only "B ".
            if (s.Status[1] != 0) text += "G ";
            if (s.Status[1] != -1) text += "B ";
            for (int axis = 1; axis <= Settings.NumberOfStageMotors; ++axis)
                text += MiscAutoFormat(s.StagePositions[1][axis]) + " ";
            IOWriteLog(text);
        }
        // With combined conditions one set of values cannot describe all channels, so they are
        // listed per channel ahead of the counts.
        if (s.CombinedConditionsFlag) TypeCombinedWave(s);
        LogForEachBlock(1, s, [&](int first, int last) {
            IOWriteLog("");
            // The first field heads the position column and the element heads the counts. The
            // trailing BEAM text stands over the beam reading that ends each data row.
            LogRow("ELEM: ", first, last,
                   [&](int i) { return LogField(mode == 1 ? "Spectro" : "Angstro") + LogElementField(s, i); },
                   "  BEAM  ");
            LogRow("SPEC: ", first, last, [&](int i) { return std::string(Spaces8) + LogCell(s.Motor[i], FmtI8); });
            LogRow("CRYST:", first, last, [&](int i) { return std::string(Spaces8) + LogField(s.Crystal[i]); });
            LogRow("ORDER:", first, last, [&](int i) { return std::string(Spaces8) + LogCell(s.Order[i], FmtI8); });
            LogRow("WVTIM:", first, last, [&](int i) {
                const float time = s.DataRows > 0                    ? s.OnCountTime[i][1]
                                   : s.WavescanAcquisitionTypes == 2 ? s.LastQuickCountTime[i]
                                                                     : s.LastWaveCountTime[i];
                return std::string(Spaces8) + LogCell(time, Fmt8d2);
            });
            // Leaves only this block; the next block still prints its headings.
            if (s.DataRows == 0) return;
            IOWriteLog("");
            IOWriteLog(mode == 1 ? "Corrected Wavescan Positions and Counts:"
                                 : "Corrected Wavescan Angstroms and Counts:");
            // In a wavescan these two arrays carry the position of each step rather than off-peak
            // counts: spectrometer positions in HiCount, angstroms in LoCount.
            const ChannelByLine<float>& positions = mode == 1 ? s.HiCount : s.LoCount;
            // Each row is one scan step: for each channel its position and then its corrected
            // counts, with the beam reading last.
            for (int line = 1; line <= s.DataRows; ++line)
                LogRow(LogLineLabel(s, line), first, last,
                       [&](int i) { return MiscAutoFormat(positions[i][line]) + LogCell(s.CorrectedCounts(i, line), Fmt8d1); },
                       LogCell(s.OnBeamCount[line], Fmt8d1));
        });
    });
}

}  // namespace tarvelin
