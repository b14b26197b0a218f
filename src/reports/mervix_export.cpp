/*
 * Writes the unknowns of the open run as text records of raw k-ratios, two heading lines and then
 * one line per channel for every data line not deleted. The menu command checks the run, asks for
 * a name and lends one analysis context and two sample buffers to the writer. The writer reuses
 * them for each unknown in turn, so the k-ratios have to be taken out and written before the next
 * sample is analysed. Samples that cannot be written gather in one list, which returns to the
 * command for its closing box.
 */
#include "reports/mervix_export.h"

#include <memory>
#include <string>
#include <vector>

#include "analysis/analysis_driver.h"
#include "base/errors.h"
#include "base/file_dialogs.h"
#include "base/log.h"
#include "base/operator.h"
#include "base/program_data.h"
#include "base/progress.h"
#include "base/run_lists.h"
#include "base/run_walk.h"
#include "base/text.h"
#include "database/run_options.h"
#include "physics/line_results.h"
#include "physics/type_helpers.h"

namespace tarvelin {
namespace {
constexpr std::string_view kMervixExportTitle = "OutputSaveMervixFormat";

// An option that is off still gives a cell, a pair of quotes with nothing between, so the columns
// after it keep their places.
std::string QuotedIf(bool flag, const std::string& text) { return ExportQuoted(flag ? text : ""); }
// The ratio stored beside an option that is off is not printed: the cell is then the fixed text
// 0.0.
std::string RatioIf(bool flag, float ratio) { return flag ? Str(ratio) : "0.0"; }
}  // namespace

void OutputSaveMervixCheck() {
    if (SampleIndex.NumberOfUnknowns == 0)
        Fail(kMervixExportTitle, "No unknown samples in run", MsgBoxStyle::Exclamation);
    if (RunOptions.CorrectionFlag != 0)
        Fail(kMervixExportTitle, "Mervix output require ZAF or Phi-Rho-z methods", MsgBoxStyle::Exclamation);
}

LeftOutSamples OutputSaveMervixFormat(ExportTextFile& out, AnalysisContext& context, SampleRecord& sample,
                                      SampleRecord& standard) {
    // Taken before the check, so that the run is held from the count of unknowns to the last
    // record, not just during the walk.
    const RunWalkScope walk;
    OutputSaveMervixCheck();
    DataRun(1);
    auto kRaws = std::make_unique<ChannelByLine<float>>();
    LeftOutSamples left;
    ExportForEachSample(2, sample, left, [&](std::int16_t) {
        // A record carries one voltage; a sample counted at several would be
        // corrected at the wrong one for some of its elements, and a record
        // per voltage would leave each without the others' elements for its
        // matrix.
        if (sample.CombinedConditionsFlag) {
            const std::string label = TypeLoadString(sample);
            IOWriteLog("WARNING- " + label +
                       " is not written to the Mervix file: its elements are counted at different conditions, and "
                       "a Mervix record holds one voltage and take-off angle");
            left.LeaveOut(label, "Not written, counted at combined conditions (a Mervix record holds one voltage)");
            return;
        }
        // False means that there are no results to write; the analysis has then named the sample
        // in `left` itself.
        if (!left.Analyze(context, sample, standard)) return;
        // Has to follow Analyze, whose line results it reads, and fills the one table that is
        // reused for each sample.
        AnalyzeReturnAnalysisFactors(AnalysisFactorKind::KRaw, *kRaws, sample, context.LineResults);
        const SampleRecord& s = sample;
        for (int j = 1; j <= s.DataRows; ++j) {
            if (s.Status[j] == 0) continue;
            // The count covers every channel, analysed or not, and so tells how many element lines
            // follow: a sample of 5 channels gives 7 lines per data line.
            out.WriteLine("2," + Str(static_cast<int>(s.ChannelCount)) + "," + Str(s.KiloVolts) + "," +
                          Str(s.TakeOffs));
            out.WriteLine(StrPlain(static_cast<int>(s.OxideOrElementals)) + "," +
                          QuotedIf(s.DifferenceElementFlags, s.DifferenceElements) + "," +
                          QuotedIf(s.StoichiometryElementFlags, s.StoichiometryElements) + "," +
                          RatioIf(s.StoichiometryElementFlags, s.StoichiometryRatios) + "," +
                          QuotedIf(s.RelativeElementFlags, s.RelativeElements) + "," +
                          QuotedIf(s.RelativeElementFlags, s.RelativeToElements) + "," +
                          RatioIf(s.RelativeElementFlags, s.RelativeRatios));
            for (int i = 1; i <= s.ChannelCount; ++i) {
                // Channels past the analysed ones have no measured k-ratio: they are written with
                // an empty x-ray cell and 0, which keeps the lines in step with the count above.
                const bool analysed = i <= s.AnalyzedChannelCount;
                out.WriteLine(ExportQuoted(s.Symbol[i]) + "," + ExportQuoted(analysed ? s.Xray[i] : "") + "," +
                              Str(static_cast<int>(s.NumCat[i])) + "," + Str(static_cast<int>(s.NumOxd[i])) + "," +
                              Str(static_cast<int>(s.StdAssign[i])) + "," + Str(0) + "," +
                              Str(analysed ? (*kRaws)[i][j] : 0.0f) + "," + Str(0));
            }
        }
    });
    return left;
}

void TarvFormOutputSaveMervixFormat() {
    EntryPoint("TarvFormOutputSaveMervixFormat", [] {
        auto context = std::make_unique<AnalysisContext>();
        auto sample = std::make_unique<SampleRecord>(), standard = std::make_unique<SampleRecord>();
        InitSample(*sample);
        InitSample(*standard);
        // Refused before the file is asked for, so an existing file stays as it
        // was.
        OutputSaveMervixCheck();
        std::string fileName = "untitled.dat";
        IOGetFileName(FileDialogMode::SaveNew, "DAT", fileName);
        LeftOutSamples left;
        {
            ExportTextFile out(fileName, "TarvFormOutputSaveMervixFormat");
            StatusFormShown shown(ProgressWindow::AnalysisStatus);
            left = OutputSaveMervixFormat(out, *context, *sample, *standard);
            // Closed before the box is shown: a failure raises here, so the box never reports a
            // file that was not put in place.
            out.Close();
        }
        ExportClosingBox("TarvFormOutputSaveMervixFormat", "Mervix format output saved to : " + fileName, left);
    });
}

}  // namespace tarvelin
