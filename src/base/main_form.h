#pragma once
// What the main window shows: its caption, which buttons and menu items are
// enabled, the check marks of its switches and the recent-file list of the
// File menu. The state is worked out here from the program's state; the
// window (or a test) shows it whenever MainWindow().Refresh() is called.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelin {

struct AnalysisRecord;

struct MainFormState {
    std::string Caption = "Tarvelin (Tarvelin)";
    // "Acquire!", "Analyze!", "Automate!", "Plot!".
    std::array<bool, 4> Command1Enabled{};

    bool menuFileNew = true;
    bool menuFileOpen = true;
    bool menuFileSaveAs = false;
    bool menuFileClose = false;
    bool menuFileFindFile = true;
    bool menuFileFileInformation = false;
    bool menuFileCompact = false;
    // Every item of the Standard, Analytical, Run and Output menus that needs
    // an open run.
    bool RunItemsEnabled = false;
    bool menuXraySpectrometerTable = false;

    bool menuOutputDebugModeChecked = false;
    bool menuOutputExtendedFormatChecked = false;
    bool menuAnalyticalMANUseOffPeakElementsForMANFitChecked = false;
    bool menuAnalyticalMANUseMANCorrectionForOffPeakElementsChecked = false;

    // The recent-file list: entry 0 is the separator, entries 1..count the
    // run files, newest first.
    bool MenuFileArraySeparatorVisible = false;
    std::vector<std::string> MenuFileArray{"-"};
    bool MenuFileArrayEnabled = true;

    std::int16_t MenuFileArrayCount() const { return static_cast<std::int16_t>(MenuFileArray.size() - 1); }
};

inline MainFormState MainForm;

// The main window as core code reaches it. The window installs itself;
// without one every call does nothing.
class MainWindowInterface {
public:
    virtual ~MainWindowInterface() = default;
    // Shows MainForm: caption, enables, check marks, recent files.
    virtual void Refresh() {}
    // Empties the log window.
    virtual void ClearLogWindow() {}
    // Empties the Analyze window's sample list, grids and description, and
    // shows the totals of `analysis` in its total labels.
    virtual void ClearAnalyzeWindow(const AnalysisRecord& /*analysis*/) {}
    // Unloads window `name` when it is loaded.
    virtual void UnloadWindow(std::string_view /*name*/) {}
    // Loads the acquisition window without showing it, so that its timers run.
    virtual void LoadAcquireWindow() {}
    // Stops the acquisition window's timers.
    virtual void StopAcquireTimers() {}
    // The log timer's interval in milliseconds (it keeps running).
    virtual void SetLogTimerInterval(int /*ms*/) {}
    // Flushes the log a last time and stops the log timer.
    virtual void StopLogTimer() {}
};

MainWindowInterface& MainWindow();
// Installs `window` (nullptr: none) and returns the previous one.
MainWindowInterface* SetMainWindow(MainWindowInterface* window);

// The windows that belong to a run, unloaded when it is closed.
inline constexpr std::string_view kRunWindows[] = {"FormACQUIRE", "FormANALYZE", "FormAUTOMATE", "FormPLOT",
                                                   "FormMOVE",    "FormPOSITION", "FormSTAGEMAP", "FormDIGITIZE",
                                                   "FormXRAY",    "FormWAVESCAN", "FormLOCATE"};

// The usage log's record of the run file's use, kept by the program shell
// (TarvFormSaveUserStartStop): mode 0 notes that a use starts now, mode 1
// writes the record of the use that ends now. The shell installs it before
// main; the layers below reach it here. Returns the procedure replaced.
using UserStartStopProcedure = void (*)(std::int16_t mode);
UserStartStopProcedure SetUserStartStopProcedure(UserStartStopProcedure procedure);
void SaveUserStartStop(std::int16_t mode);

// Works out the caption and enables from the program state and shows them.
void TarvFormUpdateForm();
// Whether work holds the open run as it goes: an activity or its start (the
// tick writes into the run), or a walk over its samples (an analysis, an
// export, a Plot! load reads it). Nothing may then close, replace, compact
// or rewrite the run: the File menu does not offer those commands.
bool RunFileHeld();
// The file commands that close, replace, compact or rewrite the run refuse
// under a walk over its samples, however they were reached (a queued event,
// a key): a box says so, and the command ends with Abort, the run as it was.
void RefuseUnderRunWalk(std::string_view title);
// Enables the recent-file entries while no run is open.
void TarvFormMenuUpdateEnables();
// Mode 1 loads the recent-file list from the settings file, mode 2 saves it.
void TarvFormMenuInitFileArray(std::int16_t mode);
// Puts `fileName` at the top of the recent-file list unless it is listed.
void TarvFormMenuUpdateFileArray(const std::string& fileName);
// Empties the recent-file list (the list of a fresh program run).
void TarvFormMenuClearFileArray();

}  // namespace tarvelin
