/*
 * Runs the program's start-up with nobody at the screen and reports on standard output whether the
 * procedures and windows it counts on are installed. RunSelfCheck puts in an operator that answers
 * by itself, builds the main window, runs its start-up, then compares the table in Installations
 * with the slots and the window registry. If the start-up left a run with samples open, it also
 * drives Plot! through to the graph window. The exit status is 0 only when nothing is missing.
 * Probing a slot empties it for a moment, so nothing may call a procedure while it is probed.
 */
#include "app/windows/self_check.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTimer>
#include <QtGlobal>

#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "acquisition/acquire_sample.h"
#include "acquisition/move_window.h"
#include "acquisition/pha_editor.h"
#include "acquisition/wavescan.h"
#include "analysis/element_editor.h"
#include "analysis/sample_data.h"
#include "analysis/sample_lists.h"
#include "app/tarv_form.h"
#include "app/windows/FormMAIN.h"
#include "base/analysis_record.h"
#include "base/errors.h"
#include "base/files.h"
#include "base/main_form.h"
#include "base/operator.h"
#include "base/run_lists.h"
#include "base/text.h"
#include "base/typed_number.h"
#include "base/window_registry.h"
#include "base/windows/qt_operator.h"
#include "database/sample_offsets.h"
#include "instrument/saved_positions.h"
#include "positions/confirm_box.h"
#include "positions/position_files.h"
#include "reports/plot_data.h"

namespace tarvelin {

namespace {

// Whether the slot behind `Setter` holds a procedure. A slot is read through
// its own setter: the procedure taken out is put straight back, so the slot
// ends as it was.
template <auto Setter>
bool Filled() {
    // The setter hands back what it replaces, so passing null both reads the slot and empties it.
    // The test has to come before the move, after which `held` can no longer be relied on to show
    // whether it had a procedure.
    auto held = Setter(nullptr);
    const bool filled = static_cast<bool>(held);
    Setter(std::move(held));
    return filled;
}

// One setter holds two procedures, so the template above does not fit. Both are taken out and put
// back together, and a pair with only one half set counts as not filled.
bool ElementEditorFilled() {
    auto [order, current] = SetElementEditorProcedures(nullptr, nullptr);
    SetElementEditorProcedures(order, current);
    return order != nullptr && current != nullptr;
}

// Tells each box on the error stream, since nobody is there to read it, and
// declines whatever it asks (the instrument first of all).
class SelfCheckOperator final : public OperatorInterface {
public:
    // The button set is picked out of the style first. A box that offers No gets No, even where it
    // also offers Cancel; one with Cancel but no No gets Cancel; any other style gets its first
    // button. The call returns at once, so a box raised during the start-up cannot hold up the
    // check.
    MsgBoxAnswer MsgBox(std::string_view text, int style, std::string_view title) override {
        std::cerr << title << ": " << text << "\n";
        switch (MsgBoxStyle::Buttons(style)) {
            case MsgBoxStyle::YesNo:
            case MsgBoxStyle::YesNoCancel: return MsgBoxAnswer::No;
            case MsgBoxStyle::OkCancel:
            case MsgBoxStyle::RetryCancel: return MsgBoxAnswer::Cancel;
            default: return FirstButton(style);
        }
    }
    // An empty optional means that no text was given, which a caller can tell apart from an empty
    // text.
    std::optional<std::string> InputBox(std::string_view, std::string_view, std::string_view) override { return {}; }
    void SetHourglass(bool) override {}
};

// Plot! as the operator meets it on the open run: the main window's "Plot!"
// button, the window's first choices (the last sample, "Line Numbers"
// against its first item, the graph target), then "Output". Returns the
// modal window the output opened (closed again with Cancel), or "".
std::string PlotOutputReaches(FormMAIN& window) {
    // The click runs the button's handler before it returns, so the plot window can be looked for
    // on the next lines.
    window.Command1[3]->click();
    QPushButton* output = nullptr;
    // The window is found by its object name among the visible top-level ones. If it did not open,
    // or has no "CommandOutput" button, `output` stays null and the empty result tells the caller
    // that nothing was reached.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "FormPLOT" && w->isVisible()) output = w->findChild<QPushButton*>("CommandOutput");
    if (!output) return "";
    std::string reached;
    QTimer watcher;
    watcher.setInterval(0);
    // A modal window opened by the click below runs its own event loop, and the click does not
    // return until that window closes. This zero-interval timer fires inside that loop, notes the
    // window's name and rejects the dialog, which lets the click return. If several modal windows
    // come up in turn, the name of the last one is kept.
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) return;
        reached = modal->objectName().toStdString();
        if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
    });
    // The timer has to run before the click, since no line after the click is reached while a
    // modal window is open.
    watcher.start();
    output->click();
    watcher.stop();
    return reached;
}

// How the program reads a typed number with a decimal comma and writes a
// file's number under the locale it started in: the operator's separator
// for the one, the point for the other.
std::string NumberLocaleLine() {
    // An unreadable text gives an empty optional, shown as "no number"; the plain "2.5" falls back
    // to 0 instead. The number is written with snprintf because that follows the C locale: were a
    // decimal comma in force there, the line would show "2,5" and give it away.
    const std::optional<double> typed = TypedNumber("2,5");
    char written[32];
    std::snprintf(written, sizeof written, "%g", 2.5);
    return std::string("Numbers: typed \"2,5\" reads ") + (typed ? StrPlain(*typed) : std::string("no number")) +
           ", \"2.5\" reads " + StrPlain(TypedNumber("2.5").value_or(0)) + ", a file writes " + written + "\n";
}

}  // namespace

// Each entry gives the installer's name, then the windows it registers, then the slots it fills,
// each slot with the test that tells whether it holds something. A new installer needs an entry
// here, or its absence goes unreported. The list is built on the first call and shared afterwards.
const std::vector<Installation>& Installations() {
    static const std::vector<Installation> list{
        // The core's own layers, installing upwards calls for the layers below.
        {"tarvelin_sample_offsets_installed", {}, {{"SetSampleOffsetsProcedure", &Filled<&SetSampleOffsetsProcedure>}}},
        {"tarvelin_save_setups_installed", {}, {{"SetSaveSetupsProcedure", &Filled<&SetSaveSetupsProcedure>}}},
        {"tarvelin_element_editor_installed", {}, {{"SetElementEditorProcedures", &ElementEditorFilled}}},
        {"tarvelin_saved_positions_installed", {}, {{"SetSavePositionsProcedure", &Filled<&SetSavePositionsProcedure>}}},
        {"tarvelin_peak_save_installed", {}, {{"SetPlotPeakSaveProcedure", &Filled<&SetPlotPeakSaveProcedure>}}},
        {"tarvelin_plot_scaler_installed", {}, {{"SetPlotScalerProcedure", &Filled<&SetPlotScalerProcedure>}}},
        {"tarvelin_new_sample_installed", {"NewMakeNewSample"}, {}},
        {"tarvelin_add_to_setups_installed", {}, {{"SetAddToSetupsProcedure", &Filled<&SetAddToSetupsProcedure>}}},
        {"tarvelin_sample_acquisition_installed",
         {"AcquireStartSample", "AcquireChangeElements", "AcquireChangeConditions", "AcquireStartVolatile"},
         {}},
        {"tarvelin_peak_center_installed", {"AcquireStartPeak"}, {}},
        {"tarvelin_wavescan_acquisition_installed", {"AcquireStartWavescan", "AcquireStartQuickscan"}, {}},
        {"tarvelin_demo_counts_installed", {}, {{"SetDemoCountsProcedure", &Filled<&SetDemoCountsProcedure>}}},
        {"tarvelin_custom_format_installed", {"AutomateCustomFormat1Load"}, {}},
        {"tarvelin_user_start_stop_installed",
         {},
         {{"SetUserStartStopProcedure", &Filled<&SetUserStartStopProcedure>}}},
        // The windows.
        {"tarvelin_file_info_window_installed",
         {},
         {{"SetFileInfoWindowProcedure", &Filled<&SetFileInfoWindowProcedure>}}},
        {"tarvelin_position_window_installed", {"FormPOSITION"}, {}},
        {"tarvelin_position_editor_installed", {"FormPOSEDIT"}, {}},
        {"tarvelin_automate_window_installed", {"FormAUTOMATE"}, {}},
        {"tarvelin_peak_window_installed", {"FormPEAK"}, {}},
        {"tarvelin_select_window_installed", {"FormSELECT"}, {}},
        {"tarvelin_wavescan_window_installed", {}, {{"SetWavescanWindow", &Filled<&SetWavescanWindow>}}},
        {"tarvelin_fiducial_set_window_installed", {"FormFIDUSELE"}, {}},
        {"tarvelin_fiducial_position_window_installed", {"FormFIDUCONF"}, {}},
        {"tarvelin_element_properties_window_installed",
         {},
         {{"SetElementPropertiesDialog", &Filled<&SetElementPropertiesDialog>}}},
        {"tarvelin_element_list_window_installed", {}, {{"SetElementListDialog", &Filled<&SetElementListDialog>}}},
        {"tarvelin_move_confirm_window_installed", {}, {{"SetMoveConfirmDialog", &Filled<&SetMoveConfirmDialog>}}},
        {"tarvelin_add_standards_window_installed", {"FormADDSTD"}, {}},
        {"tarvelin_dead_time_window_installed", {"FormGETDEAD"}, {}},
        {"tarvelin_empirical_window_installed", {"FormEMP"}, {}},
        {"tarvelin_virtual_window_installed", {"FormVIRTUAL"}, {}},
        {"tarvelin_sample_edit_windows_installed", {"GetElmAll", "GetSpecAll", "GetNameAll"}, {}},
        {"tarvelin_digitize_window_installed", {"FormDIGITIZE"}, {}},
        {"tarvelin_plot_window_installed", {"FormPLOT"}, {{"SetPlotGraphProcedure", &Filled<&SetPlotGraphProcedure>}}},
        {"tarvelin_setup_choosers_installed",
         {"FormSETUPSAM", "FormSETUPRUN", "FormSPECIAL", "AutomateGetSampleSetup", "AutomateGetMultipleSetup",
          "AutomateGetFileSetup"},
         {}},
        {"tarvelin_new_sample_window_installed", {"FormNEW", "NewSetupLoad"}, {}},
        {"tarvelin_acquisition_options_window_installed", {"FormGETOPT"}, {}},
        {"tarvelin_count_times_window_installed", {"FormGETTIM"}, {}},
        {"tarvelin_conditions_window_installed", {"FormGETCOND", "GetCondAll"}, {}},
        {"tarvelin_default_conditions_window_installed", {"FormCOND"}, {}},
        {"tarvelin_peak_scan_window_installed", {"FormGETPEAK"}, {}},
        {"tarvelin_pha_window_installed", {"FormGETPHA"}, {}},
        {"tarvelin_pha_plot_installed", {}, {{"SetPHAPlotHook", &Filled<&SetPHAPlotHook>}}},
        {"tarvelin_stage_map_window_installed", {"FormSTAGEMAP"}, {}},
        {"tarvelin_rate_meter_window_installed", {"FormRATEMETER"}, {}},
        {"tarvelin_confirm_window_installed",
         {},
         {{"ConfirmBoxSlot", [] { return static_cast<bool>(ConfirmBoxSlot()); }},
          {"StdPosWindowSlot", [] { return static_cast<bool>(StdPosWindowSlot()); }}}},
        {"tarvelin_locate_window_installed", {"FormLOCATE"}, {}},
        // What the main window registers when it is built.
        {"FormMAIN",
         {"FormACQUIRE", "FormANALYZE", "FormANALYSIS", "FormGETZAFALL", "FormMAN", "FormXRAY", "TarvFormTypeSummary",
          "SampleOutputNames", "TarvFormTypeIntensities", "TarvFormTypeStandards", "TarvFormOutputSaveCustom1",
          "TarvFormOutputSaveCustom2", "TarvFormOutputSaveCustom3", "TarvFormOutputSaveCustom4Load",
          "TarvFormOutputSaveMervixFormat", "TarvFormOutputSaveStrataGem"},
         {}},
    };
    return list;
}

// Gives one line of text for each gap, in table order, slots before windows within an entry, such
// as "window FormPEAK of tarvelin_peak_window_installed". The last entry is filled by building the
// main window, so call this only once a FormMAIN exists.
std::vector<std::string> MissingInstallations() {
    std::vector<std::string> missing;
    for (const Installation& i : Installations()) {
        for (const InstalledSlot& s : i.procedures)
            if (!s.filled()) missing.push_back("slot " + std::string(s.name) + " of " + std::string(i.installer));
        for (std::string_view w : i.windows)
            if (!WindowRegistered(w)) missing.push_back("window " + std::string(w) + " of " + std::string(i.installer));
    }
    return missing;
}

// Only the exact value "1" turns the check on; an unset variable reads as empty and leaves it off.
bool SelfCheckRequested() { return qgetenv("TARVELIN_SELF_CHECK") == "1"; }

int RunSelfCheck(const std::string& executable, const std::string& commandLine) {
    // This comes before the main window is built, so that boxes raised while it is built or
    // started already go to the self-answering operator. The former operator is not put back.
    SetOperator(std::make_unique<SelfCheckOperator>());
    std::size_t count = 0;
    // Counts single slots and windows, not table rows: the plot window's row, with one window and
    // one slot, adds 2.
    for (const Installation& i : Installations()) count += i.procedures.size() + i.windows.size();
    std::vector<std::string> missing;
    std::cout << NumberLocaleLine();
    try {
        FormMAIN window;
        window.ExecutableFile = executable;
        window.CommandLine = commandLine;
        InitStandards(TarvForm.MainAnalysis);
        window.Form_Activate();
        // Taken while the main window still exists, since it is destroyed at the end of this
        // block, before the report is printed.
        missing = MissingInstallations();
        // With a run of samples open, Plot! must reach its graph.
        if (!Files.RunFileName.empty() && SampleIndex.NumberOfSamples > 0) {
            // Without an open run that has samples, this step is skipped and does not count as a
            // failure.
            const std::string reached = PlotOutputReaches(window);
            if (reached == "FormGRAPH")
                std::cout << "Plot!: \"Output\" reached the graph window\n";
            else
                missing.push_back("Plot! \"Output\" did not reach the graph window" +
                                  (reached.empty() ? std::string() : " but " + reached));
        }
    } catch (const EndProgram& end) {
        std::cout << "Self-check: the start-up ended the program\n";
        // A start-up that ended the program never got as far as the comparison, so it must not
        // pass: exit code 0 becomes 1, while a code such as 3 is returned as it is.
        return end.exitCode != 0 ? end.exitCode : 1;
    }
    for (const std::string& m : missing) std::cout << "Missing: " << m << "\n";
    if (missing.empty())
        std::cout << "Self-check: all " << count << " installations are in place\n";
    else
        std::cout << "Self-check: " << missing.size() << " of " << count << " installations missing\n";
    std::cout.flush();
    return missing.empty() ? 0 : 1;
}

}  // namespace tarvelin
