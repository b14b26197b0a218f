#pragma once
// The road from "Analyze" to the printed results: the selected samples of a
// window's list are loaded one by one, their counts corrected, every good
// line calculated by the run's correction method, the lines averaged and the
// results printed to the log and handed to the window. Results stay in the
// caller's analysis context; nothing is written to the run database.
//
// Long steps show their caption on the analysis status window, let events
// run and stop without a message when its Cancel was pressed; a second
// analysis started from those events is refused.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/analysis_context.h"
#include "analysis/sample_lists.h"
#include "base/sample_record.h"

namespace tarvelin {

// What the driver reads from and writes to the Analyze window. The window
// shows this state and writes the operator's choices back; it sets the hooks
// while it is open. Without a window (the automatic analysis after an
// acquisition, exports) nothing is shown.
struct AnalyzeWindowControls {
    SampleListBox ListAnalyze;
    SampleTypeOptions Options;
    // The data lines the rows selected in the data grid stand for, by line
    // number: only lines of the sample being analysed can be among them.
    std::vector<std::int16_t> GridDataSelectedLines;
    bool CheckPauseBetweenSamples = false;
    bool CommandKRawsEnabled = false;
    bool CommandExcelEnabled = false;
    // "Analyze", "Analyze Selected Line(s)", "Analyze Selected Samples
    // (Combined)", "Data", "Calculation Options", "Specified Concentrations",
    // "Standard Assignments", "Name/Description", "Conditions",
    // "Elements/Cations", "List Report", the type options and the list: off
    // while the analysis pauses between samples.
    bool CommandsEnabled = true;

    std::function<void()> Changed;     // shows the state after a procedure changed it
    std::function<void()> Show;        // brings the window to the front
    std::function<void()> SetEnables;  // the window's own enables, after a cancelled pause
    // Fills the totals labels and the result grids of the sample just analysed.
    std::function<void(const AnalysisContext&, const SampleRecord&)> ShowResults;
};

// "Analyze" (mode 0): every selected sample of the window's list. "Analyze
// Selected Line(s)" (mode 1): the list's current sample, only its lines
// selected in the data grid. `sample` and `standard` are the working records.
void AnalyzeAll(int mode, AnalysisContext& context, SampleRecord& sample, SampleRecord& standard,
                AnalyzeWindowControls& window);

// Analyses one loaded sample and prints it; nothing for a wavescan or a
// sample without good lines. Refused while another analysis runs.
void AnalyzeSingle(AnalysisContext& context, SampleRecord& sample, SampleRecord& standard,
                   AnalyzeWindowControls* window = nullptr);

// The samples a walk over several samples (the Analyze window's batch and
// its listings, every export, Plot!, the combined analysis, the automation's
// analyses, Add To Setup, a file setup's standards) leaves out. Each
// sample is loaded, and its work run, through Load, Analyze or Run; each one
// left out is named in the log as it is left out, and all of them together
// in one box at the end, so that a batch or a file that lacks a sample says
// so while every other sample is analysed or written whole.
class LeftOutSamples {
public:
    // AnalyzeSingle for one sample of the walk: false when the sample has no
    // data line, or is left out, whatever for: its every line is deleted,
    // the count corrections refused every line of it, the analysis refused
    // it (a standard it is assigned is not in the run, an overvoltage of 1
    // or less, a run-time error in the calculation, ...). The refusal is
    // logged and kept for the box at the end instead of a box of its own,
    // and the walk goes on. A Cancel, or the operator's own stop at a
    // question of the analysis, still ends the walk (Abort).
    bool Analyze(AnalysisContext& context, SampleRecord& sample, SampleRecord& standard,
                 AnalyzeWindowControls* window = nullptr);
    // Runs other work of one sample of the walk, labelled `label`, as Analyze
    // runs the analysis: false when a Refusal left the sample out, "because"
    // `why`; an Abort that is no Refusal, or any after a Cancel, ends the
    // walk.
    bool Run(std::string label, const std::function<void()>& work, std::string_view why = "the analysis refused it");
    // Loads run row `row` into `sample` for the walk: false when the file
    // refused the load (a damaged record of that sample), which leaves the
    // sample out as Run does, with `sample` cleared of what was read.
    bool Load(std::int16_t row, SampleRecord& sample);
    // Leaves out a sample whose counts the corrections refused on every line.
    void NoAnalysableLine(const SampleRecord& sample);
    // Leaves out a loaded sample whose every data line is deleted.
    void EveryLineDeleted(const SampleRecord& sample);
    // A sample the caller leaves out for a reason of its own: `reason` heads
    // its group in the box, `detail` follows the sample's label on its line;
    // the caller has logged why.
    void LeaveOut(std::string label, std::string reason, std::string detail = {});

    bool Empty() const { return left_.empty(); }
    // The samples by reason, each reason followed by its samples' labels, one
    // to a line; empty when none was left out. For a box the caller shows
    // at the end anyway.
    std::string BoxText() const;
    // The one box of a walk that shows none of its own: a warning titled
    // `title` with BoxText, when a sample was left out.
    void Tell(std::string_view title) const;

    // Makes `walk` the walk in force while the scope lives: work that leaves
    // samples out deep inside a longer walk (a file setup's standards read as
    // the automation makes a sample) names them in that walk's box instead
    // of one of its own.
    class InForce {
    public:
        explicit InForce(LeftOutSamples& walk);
        ~InForce();
        InForce(const InForce&) = delete;
        InForce& operator=(const InForce&) = delete;

    private:
        LeftOutSamples* previous_;
    };
    // The walk in force, or none.
    static LeftOutSamples* Current();

private:
    // The label the walk gives the sample of run row `row`, from the run's
    // index, as TypeLoadString gives it from a loaded record; `sample` is
    // cleared and holds no more than the label's fields.
    static std::string LabelOfRow(std::int16_t row, SampleRecord& sample);
    struct Left {
        std::string Label, Reason, Detail;
    };
    std::vector<Left> left_;
};

// The per-sample calculation of the ZAF, phi-rho-z and alpha-factor methods.
void AnalyzeSample(AnalysisContext& context, SampleRecord& sample, SampleRecord& standard);

// Makes the data lines numbered in `selectedLines` the good lines of the
// loaded sample (in memory only); none of them: a warning and a refusal.
void AnalyzeSetSelected(const std::vector<std::int16_t>& selectedLines, SampleRecord& sample,
                        AnalysisLineResults& results);

// The pause between samples when the window asks for it: the window's
// commands are disabled (its k-ratio and spreadsheet commands enabled in
// mode 0, after an analysis) until "Next"; a Cancel restores the window and
// stops with a bare Abort.
void AnalyzeNextSample(int mode, AnalyzeWindowControls& window);

// Closing a window while an analysis runs or waits between samples: the
// operator is told that an analysis is in progress and asked `question`
// (titled `title`); Yes tells the analysis to stop at its next step. True
// when no analysis runs or the operator agreed.
bool AnalyzeStopToClose(std::string_view title, std::string_view question);

// Prints the results of the sample just analysed, with its other bases,
// minerals, detection limits and ranges as the sample asks, and hands them
// to the window when there is one.
void AnalyzeType(AnalyzeWindowControls* window, AnalysisContext& context, SampleRecord& sample);

}  // namespace tarvelin
