/*
 * Exports selected samples of the open run as a text file of thin-film k-ratios. The load step
 * fills a view from the kept options and the sample index; the save step copies the options back,
 * checks the selection, then loads, analyses and writes the samples one by one. The data writer
 * also gathers the numbers of the assigned standards in a list shared by the whole export, and
 * their compositions follow once the samples are done. The options sit in the global StrataGem,
 * which the writing functions read directly, so the save must store them before it writes.
 */
#include "reports/stratagem_export.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

#include "analysis/analysis_driver.h"
#include "base/clock.h"
#include "base/errors.h"
#include "base/file_dialogs.h"
#include "base/file_info_globals.h"
#include "base/files.h"
#include "base/operator.h"
#include "base/progress.h"
#include "base/progress_pace.h"
#include "base/run_walk.h"
#include "base/run_lists.h"
#include "base/search.h"
#include "base/text.h"
#include "database/run_lists_kept.h"
#include "database/run_options.h"
#include "database/sample_rows.h"
#include "database/samples.h"
#include "database/standards.h"
#include "physics/line_results.h"
#include "physics/statistics.h"

namespace tarvelin {
namespace {

constexpr std::string_view kSave = "OutputStrataGemSave";
constexpr float kSmallestKRatio = 0.0001f;

// The line values of one channel are averaged as a one-channel set, so the answer is in element 1
// whatever chan is.
float AverageOverGoodLines(int chan, const ChannelByLine<float>& k, const SampleRecord& s) {
    AverageRecord average;
    MathAverage(average, Span1<const float>(k[chan]), s.DataRows, s);
    return average.Averages[1];
}

// The name and take-off come from the sample passed in. The save calls this once, so the first
// sample written speaks for the whole file.
void OutputStrataGemWrite(ExportTextFile& out, const SampleRecord& s) {
    const std::string& p = StrataGem.StrataGemCommentPrefix;
    out.WriteLine(p + " " + Files.RunFileName);
    out.WriteLine(p + " " + FileInfo.FileUserName);
    out.WriteLine(p + " " + FileInfo.FileTitle);
    out.WriteLine(p + " " + s.Names);
    out.WriteLine(p + " " + GeneralDateText(Clock().Now()));
    out.WriteLine("$StrataImport_1");
    out.WriteLine("");
    out.WriteLine("$Geom " + StrPlain(s.TakeOffs) + " 0.0 0.0");
}

// Writes the $K blocks of the sample and adds the standards they name.
void OutputStrataGemWriteData(ExportTextFile& out, const ChannelByLine<float>& k, const SampleRecord& s,
                              std::vector<std::int16_t>& standards) {
    // Turns one k-ratio into a line or into nothing. With -0.002, option 0 adds no line and option
    // 1 adds 0.0001. NaN fails the comparison as well and is treated like a value of 0 or less.
    const auto value = [](float v, std::vector<std::string>& lines) {
        if (v > 0)
            lines.push_back(StrPlain(v));
        else if (StrataGem.StrataGemSkipOrSetZero == 1)
            lines.push_back(StrPlain(kSmallestKRatio));
    };
    for (int i = 1; i <= s.AnalyzedChannelCount; ++i) {
        // Decided before the zero option comes into play: a channel with nothing above 0 gets no
        // block even when zeros are to be written as 0.0001, and it does not add its standard to
        // the list.
        if (OutputStrataAllZero(i, k, s)) continue;
        std::vector<std::string> lines;
        if (StrataGem.StrataGemAllOrAverage == 1)
            value(AverageOverGoodLines(i, k, s), lines);
        else
            for (int j = 1; j <= s.DataRows; ++j)
                if (s.Status[j] != 0) value(k[i][j], lines);
        out.WriteLine("");
        out.WriteLine("$K " + StrPlain(static_cast<int>(MiscElementToNumber(s.Symbol[i]))) + " " +
                      MiscAutoUcase(s.Xray[i]) + " " + StrPlain(s.KiloVoltsArray[i]) + " " +
                      StrPlain(s.KiloVoltsArray[i]) + " STD-" + StrPlain(static_cast<int>(s.StdAssign[i])));
        for (const std::string& line : lines) out.WriteLine(line);
        // The list carries over from sample to sample, so a standard shared by several channels or
        // voltages is entered once, in order of first use.
        if (std::find(standards.begin(), standards.end(), s.StdAssign[i]) == standards.end())
            standards.push_back(s.StdAssign[i]);
    }
}

// One record serves all the standards, so each is written out before the next load overwrites it.
// The STD- name must match the one in the $K lines, as it links a block to its composition.
void OutputStrataGemWriteStandard(ExportTextFile& out, const std::vector<std::int16_t>& standards) {
    auto st = std::make_unique<SampleRecord>();
    for (std::int16_t number : standards) {
        StandardGetMDBStandard(number, *st);
        out.WriteLine("");
        out.WriteLine("$Std STD-" + StrPlain(static_cast<int>(number)));
        out.WriteLine("0.0");
        // Runs to ChannelCount, not to AnalyzedChannelCount as the $K blocks do, so elements
        // without an analysed channel are listed too.
        for (int i = 1; i <= st->ChannelCount; ++i)
            out.WriteLine(StrPlain(static_cast<int>(MiscElementToNumber(st->Symbol[i]))) + " " +
                          StrPlain(st->ElmPercent[i]));
    }
}

}  // namespace

bool OutputStrataAllZero(int chan, const ChannelByLine<float>& k, const SampleRecord& s) {
    // Written as not above 0, so that a NaN average also counts as nothing to write. In the other
    // mode a single good line is enough: 0, 0.2 and -0.1 give false.
    if (StrataGem.StrataGemAllOrAverage == 1) return !(AverageOverGoodLines(chan, k, s) > 0);
    for (int j = 1; j <= s.DataRows; ++j)
        if (s.Status[j] != 0 && k[chan][j] > 0) return false;
    return true;
}

void OutputStrataOutputType(std::int16_t option, StrataGemView& view) {
    view.OptionOutputType = option;
    view.ListSelected.Clear();
    const std::int16_t type = option == 0 ? 1 : 2;
    DataRunListsCurrent();
    // Each entry keeps its index row beside its label; the save gets these rows back from
    // SelectedRows and needs no search by label.
    for (std::int16_t row = 1; row <= SampleIndex.NumberOfSamples; ++row)
        if (SampleIndex.SampleTypes[row] == type) view.ListSelected.AddItem(SampleGetString(row), row);
}

void OutputStrataGemLoad(StrataGemView& view) {
    // The refusal is decided on the samples the run file holds now.
    DataRunListsCurrent();
    bool any = false;
    for (std::int16_t row = 1; row <= SampleIndex.NumberOfSamples; ++row)
        any = any || SampleIndex.SampleTypes[row] == 1 || SampleIndex.SampleTypes[row] == 2;
    if (!any) Fail("OutputStrataGemLoad", "No unknowns to output in the current run", MsgBoxStyle::Exclamation);
    // Resets the view to its defaults, so this has to come before the list and the options are
    // filled in.
    view = {};
    OutputStrataOutputType(StrataGem.StrataGemStandardsFlag ? 0 : 1, view);
    SampleListBox& list = view.ListSelected;
    if (list.ListCount() > 0) {
        // Preselects the last sample of the list. ListIndex counts from 0, so 4 entries give 3.
        list.ListIndex = static_cast<int>(list.ListCount()) - 1;
        list.Selected.back() = true;
    }
    view.OptionAllOrAverage = StrataGem.StrataGemAllOrAverage;
    view.OptionSkipOrSetZeroValues = StrataGem.StrataGemSkipOrSetZero;
    view.CheckDoNotExportStandardCompositions = StrataGem.StrataGemNoStandardCompositions;
    StrataGem.StrataGemCommentPrefix = "#";
}

void OutputStrataGemSave(StrataGemView& view) {
    // Stored before the checks below, so the options are remembered even when the selection is
    // refused.
    StrataGem.StrataGemStandardsFlag = view.OptionOutputType != 1;
    StrataGem.StrataGemAllOrAverage = view.OptionAllOrAverage;
    StrataGem.StrataGemSkipOrSetZero = view.OptionSkipOrSetZeroValues;
    StrataGem.StrataGemNoStandardCompositions = view.CheckDoNotExportStandardCompositions;

    const std::vector<std::int16_t> rows = view.ListSelected.SelectedRows();
    if (rows.empty()) Fail(kSave, "No samples were selected- no data was output", MsgBoxStyle::Exclamation);
    for (std::int16_t row : rows)
        if (SampleIndex.SampleDeletedFlags[row])
            Fail(kSave, "No data or no undeleted data for unknown " + SampleGetString(row), MsgBoxStyle::Exclamation);

    const RunWalkScope walk;
    DataRun(1);
    const std::filesystem::path run(Files.RunFileName);
    // Proposes the run's own name beside the run file: data/basalt.mdb gives data/basalt.txt.
    std::string fileName = (run.parent_path() / (run.stem().string() + ".txt")).string();
    IOGetFileName(FileDialogMode::SaveNew, "TXT", fileName);

    auto context = std::make_unique<AnalysisContext>();
    auto sample = std::make_unique<SampleRecord>(), standard = std::make_unique<SampleRecord>();
    auto kRatios = std::make_unique<ChannelByLine<float>>();
    InitSample(*sample);
    InitSample(*standard);
    std::vector<std::int16_t> standards;
    LeftOutSamples left;
    {
        // The inner block ends before the closing box, so the hourglass, the status window and the
        // file object are gone by the time the operator reads the message.
        Hourglass busy;
        StatusFormShown shown(ProgressWindow::AnalysisStatus);
        ExportTextFile out(fileName, std::string(kSave));
        bool first = true;
        PacedStatusSteps steps(ProgressWindow::AnalysisStatus);
        for (std::int16_t row : rows) {
            const std::string label = SampleGetString(row);
            steps.Step([&] { return "Loading data for " + label; });
            // A sample that does not load or analyse is passed over and the loop goes on; left is
            // handed to the closing box at the end.
            if (!left.Load(row, *sample)) continue;
            steps.Step([&] { return "Analyzing data for " + label; });
            if (!left.Analyze(*context, *sample, *standard)) continue;
            steps.Step([&] { return "Writing data for " + label; });
            // Waits for the first sample that gets through loading and analysis, which need not be
            // the first one selected.
            if (first) OutputStrataGemWrite(out, *sample);
            first = false;
            AnalyzeReturnAnalysisFactors(AnalysisFactorKind::KRaw, *kRatios, *sample, context->LineResults);
            OutputStrataGemWriteData(out, *kRatios, *sample, standards);
        }
        steps.Finish();
        // Comes last because the list of standards is complete only after the final sample has
        // been written.
        if (!StrataGem.StrataGemNoStandardCompositions) OutputStrataGemWriteStandard(out, standards);
        out.Close();
    }
    ExportClosingBox(kSave, "Thin film k-ratio data was output to file " + fileName, left);
}

}  // namespace tarvelin
