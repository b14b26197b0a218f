#include "app/tarv_form.h"

#include <QProcess>
#include <QString>

#include <filesystem>
#include <optional>

#include "acquisition/acquire_sample.h"
#include "acquisition/acquire_stop.h"
#include "acquisition/acquire_window.h"
#include "acquisition/crystal_positions.h"
#include "analysis/run_header.h"
#include "analysis/standard_kfactors.h"
#include "base/activity_start.h"
#include "base/clock.h"
#include "base/errors.h"
#include "base/excel_link.h"
#include "base/file_dialogs.h"
#include "base/files.h"
#include "base/globals.h"
#include "base/log.h"
#include "base/main_form.h"
#include "base/operator.h"
#include "base/paths.h"
#include "base/program_data.h"
#include "base/run_lists.h"
#include "base/settings.h"
#include "base/settings_reader.h"
#include "base/window_registry.h"
#include "database/current_parameters.h"
#include "database/empirical_factors.h"
#include "database/engine.h"
#include "database/file_info.h"
#include "database/file_information.h"
#include "database/man_assignments.h"
#include "database/run_file.h"
#include "database/run_lists_kept.h"
#include "database/run_options.h"
#include "database/run_schema.h"
#include "database/run_tables.h"
#include "database/samples.h"
#include "database/transactions.h"
#include "database/scratch_file.h"
#include "database/user_log.h"
#include "instrument/realtime.h"
#include "setup/empirical_editor.h"
#include "setup/empirical_window.h"
#include "setup/setup_run_window.h"

namespace tarvelin {

namespace {

namespace fs = std::filesystem;

void ResetWorkingSet() {
    InitSample(TarvForm.MainStdSample);
    InitSample(TarvForm.MainSample);
    InitStandards(TarvForm.MainAnalysis);
}

// The k-factors of the run's standards for its last sample. `forgivable`
// lets the operator go on past a failed calculation.
void UpdateLastSampleStandards(bool forgivable) {
    if (SampleIndex.NumberOfSamples <= 0) return;
    IOWriteLog("Reading Current Sample Data...");
    DataGetMDBSample(SampleIndex.NumberOfSamples, TarvForm.MainSample);
    try {
        UpdateAllStdKfacs(TarvForm.MainAnalysis, TarvForm.MainSample, TarvForm.MainStdSample);
    } catch (const Abort&) {
        if (!forgivable) throw;
        TarvFormFileOpenError();
    }
}

std::string AlphaFactorFileOf(const std::string& runFile) { return MiscGetFileNameNoExtension(runFile) + ".AFA"; }

// The MAN switches of the Analytical menu show the run's own options.
void MANTicksFromRunOptions() {
    MainForm.menuAnalyticalMANUseOffPeakElementsForMANFitChecked = RunOptions.UseOffPeakElementsForMANFlag;
    MainForm.menuAnalyticalMANUseMANCorrectionForOffPeakElementsChecked = RunOptions.UseMANOnOffPeakElementsFlag;
}

bool CalibrationCurveSelected(std::string_view title, std::string_view text) {
    if (RunOptions.CorrectionFlag != 4) return false;
    Operator().MsgBox(text, MsgBoxStyle::Exclamation, title);
    return true;
}

void EmpiricalValues(std::int16_t kind, std::string_view title, std::string_view curveText) {
    if (CalibrationCurveSelected(title, curveText)) return;
    DataRun(1);
    EmpWindow.EmpType = kind;
    DataMACAPF(1, kind);
    ShowWindowOrStop("FormEMP", "empirical values window", title);
    if (Flags.CancelFlag) return;
    // The values and the run options that switch them on land together or
    // not at all; a refusal leaves the program's as the file holds them.
    const SaveScope scope;
    EmpSave();
    DataReplaceSamples({}, {DataRunWrite(), DataMACAPFWrite(kind)});
}

// A shutdown step whose failure is reported and does not stop the others.
template <class F>
void ShutdownStep(std::string_view title, F&& step) {
    try {
        step();
    } catch (const Abort&) {
    } catch (const EndProgram&) {
    } catch (const std::exception& e) {
        ReportException(title, e);
    }
}

// Stores the flag opposite to the tick the operator clicked with the run's
// options; the tick shows what the file holds once the write has ended,
// committed or refused.
void MANSwitch(bool& tick, bool RunOptionSet::*flag, std::string_view text) {
    const bool wanted = !tick;
    {
        struct ShowStored {
            ~ShowStored() {
                MANTicksFromRunOptions();
                MainWindow().Refresh();
            }
        } show;
        DataRun(1);
        const SaveScope scope;
        RunOptions.*flag = wanted;
        DataRun(2);
    }
    Operator().MsgBox(text, MsgBoxStyle::Information, "FormMAIN");
}

}  // namespace

void TarvFormMANUseOffPeakElementsForMANFit() {
    MANSwitch(MainForm.menuAnalyticalMANUseOffPeakElementsForMANFitChecked, &RunOptionSet::UseOffPeakElementsForMANFlag,
              "MAN fits must now be cleared using the Clear All MAN Assignments menu and then re-assigned using the "
              "Assign MAN Fits menu to utilize off-peak data for the MAN fit assignments.");
}

void TarvFormMANUseMANCorrectionForOffPeakElements() {
    MANSwitch(MainForm.menuAnalyticalMANUseMANCorrectionForOffPeakElementsChecked,
              &RunOptionSet::UseMANOnOffPeakElementsFlag,
              "It may be necessary to clear and re-assign the MAN fits if any off-peak elements have not had MAN "
              "fits previously assigned.");
}

void TarvFormDebugMode() {
    MainForm.menuOutputDebugModeChecked = !MainForm.menuOutputDebugModeChecked;
    Flags.DebugMode = MainForm.menuOutputDebugModeChecked;
    if (!Flags.DebugMode) ProgramData.DebugZAFFlag = false;
    MainWindow().Refresh();
}

void TarvFormExtendedFormat() {
    MainForm.menuOutputExtendedFormatChecked = !MainForm.menuOutputExtendedFormatChecked;
    Settings.ExtendedFormat = MainForm.menuOutputExtendedFormatChecked;
    MainWindow().Refresh();
}

void InstrumentShutdown() {
    // Its steps run whole, their waits too, though the program is closing.
    const CloseOwnWork own;
    // A window that drives the instrument on its own timer stops, and leaves
    // the beam as it leaves it, while the interface is still open.
    ShutdownStep("FormRATEMETER", [] { MainWindow().UnloadWindow("FormRATEMETER"); });
    ShutdownStep("RecalbSaveCrystalMotorPositions", [] { RecalbSaveCrystalMotorPositions(); });
    ShutdownStep("RealTimeFaraday", [] { RealTimeFaraday(Settings.DefaultBlankBeamFlag ? 1 : 2); });
    ShutdownStep("RealTimeCloseInterface", [] { RealTimeCloseInterface(); });
    if (Settings.EDSInterfacePresent) ShutdownStep("RealTimeEDSClose", [] { RealTimeEDSClose(); });
    if (Settings.ImageInterfacePresent) ShutdownStep("RealTimeImageClose", [] { RealTimeImageClose(); });
    MainWindow().StopAcquireTimers();
}

void TarvFormOpenNewFile() {
    RefuseUnderRunWalk("TarvFormOpenNewFile");
    std::string name;
    IOGetMDBFileName(FileDialogMode::SaveNew, name);
    Files.AlphaFactorFile = AlphaFactorFileOf(name);
    // The run is built and described under a scratch name and takes its own
    // only on OK: a cancel leaves nothing behind, and a run the operator
    // chose to replace stays as it was until the new one is complete.
    constexpr std::string_view title = "DataOpenNewFile";
    std::error_code ec;
    const bool replacing = fs::exists(name, ec);
    std::optional<ScratchFile> scratch;
    RunTimeGuard(title, [&] { scratch.emplace(name); });
    DataBuildNewFile(scratch->path());
    if (!FileInfoShow(DatabaseKind::Run, scratch->path(), name)) return;
    // The program's run options, coefficients and crystals land in the new
    // run whole, in one transaction, before it takes its name: a refusal
    // leaves no run under that name and the program without one.
    DataStoreNewFile(scratch->path(), {DataRunWrite(), DataCoefficientWrite(), DataCrystalWrite()});
    RunTimeGuard(title, [&] {
        if (replacing) {
            scratch->KeepPermissionsOf(name);
            scratch->MoveOnto(name);
        } else {
            scratch->MoveOntoNew(name);
        }
    });

    Files.RunFileName = name;
    MANTicksFromRunOptions();
    if (Flags.RealTimeMode) TarvFormSaveUserStartStop(0);
    DataLoadStandards();
    TarvFormUpdateForm();
    TarvFormMenuUpdateFileArray(name);
    RealTimeCheckHolidayGreeting();
}

void TarvFormOpenOldFile(std::string fileName) {
    RefuseUnderRunWalk("TarvFormOpenOldFile");
    ResetWorkingSet();
    if (fileName.empty()) IOGetMDBFileName(FileDialogMode::Open, fileName);
    Files.AlphaFactorFile = AlphaFactorFileOf(fileName);
    DataOpenOldFile(fileName);
    // The index, the standard list and the empirical values, kept under the
    // change count they were read at.
    DataReadRunLists();
    DataRun(1);
    MANTicksFromRunOptions();
    SampleRecord& last = TarvForm.MainSample;
    if (SampleIndex.NumberOfSamples > 0) DataGetMDBSample(SampleIndex.NumberOfSamples, last);
    DataMAN(1, last);
    DataCurrent(1, last);
    // The standards database's index, which the run's windows list.
    DataLoadStandards();

    if (Settings.InterfaceType == 0 && Flags.RealTimeMode && last.AnalyzedChannelCount > 0) {
        try {
            AcquireLoadDemoCounts(TarvForm.MainAnalysis, last, TarvForm.MainStdSample, last,
                                  SampleIndex.NumberOfSamples);
        } catch (const Abort&) {
            TarvFormFileOpenError();
        }
    }

    DataMotor(1);
    DataCoefficient(1);
    DataCrystal(1);
    UpdateLastSampleStandards(true);

    // The run is accepted: only now may anything be written to it. A run
    // that cannot be written is opened for viewing and re-analysis.
    if (DatabaseReadOnly(Files.RunFileName))
        Operator().MsgBox("The run " + Files.RunFileName +
                              " is read-only (the file or its folder cannot be written). It is opened for viewing and "
                              "re-analysis; changes to it cannot be saved.",
                          MsgBoxStyle::Information, "TarvFormOpenOldFile");
    else
        DataMotor(2);
    if (Flags.RealTimeMode) TarvFormSaveUserStartStop(0);
    TarvFormMenuUpdateFileArray(Files.RunFileName);
    RealTimeCheckHolidayGreeting();
}

void TarvFormFileOpenError() {
    const MsgBoxAnswer answer = Operator().MsgBox(
        "An error occured during the file opening procedure in Tarvelin database" + Files.RunFileName + ". " +
            "Do you want to ignore the error and open the database file anyway?",
        MsgBoxStyle::YesNo + MsgBoxStyle::Question, "TarvFormFileOpenError");
    if (answer != MsgBoxAnswer::Yes) throw Abort{};
}

void TarvFormCloseFile() {
    constexpr std::string_view title = "TarvFormCloseFile";
    RefuseUnderRunWalk(title);
    ResetWorkingSet();
    if (Files.RunFileName.empty()) return;
    // The tick must not go on writing into a run that is gone, nor leave
    // the flags of what it served set: what runs is stopped through its
    // common stop first, or the run stays open.
    if (ActivityStart.ActivityStarting)
        Fail(title,
             "An acquisition or move is being started. Please wait until it has started (then stop it) or failed "
             "before closing the current Tarvelin file",
             MsgBoxStyle::Exclamation);
    if (!AcquireStopToClose(title, "Do you want to stop it and close the current Tarvelin file?")) throw Abort{};
    // A tick beneath this close stops it as it unwinds; the close can then
    // be made again.
    if (AnyTickActivity()) throw Abort{};
    const MsgBoxAnswer answer =
        Operator().MsgBox("Are you sure you want to close the current Tarvelin file " + Files.RunFileName + "?",
                          MsgBoxStyle::YesNo + MsgBoxStyle::Question, title);
    if (answer != MsgBoxAnswer::Yes) throw Abort{};

    ExcelCloseSpreadsheet();
    // A read-only run was opened for viewing with that notice: closing it
    // tries no write that could only fail.
    if (!DatabaseReadOnly(Files.RunFileName)) DataReplaceSamples({}, {DataMotorWrite(), DataStandardWrite()});
    try {
        TarvFormMenuInitFileArray(2);
    } catch (const Abort&) {
        // The refused write was reported; the recent files are only a
        // convenience and must not keep the run open.
    }
    if (Flags.RealTimeMode) TarvFormSaveUserStartStop(1);
    IOCloseOUTFile();
    TarvFormReturnToNoRun();

    MainWindow().ClearLogWindow();
    MainWindow().ClearAnalyzeWindow(TarvForm.MainAnalysis);
    AcquireClearSample();
    TarvFormUpdateForm();
    for (std::string_view window : kRunWindows) MainWindow().UnloadWindow(window);
    PumpEvents();
}

void TarvFormReturnToNoRun() {
    const ProgramSettings driven = Settings;
    try {
        InitINI();
        InitData();
    } catch (const EndProgram&) {
        // A settings or table check ends the program: the instrument is
        // left safe first, with the settings it was driven with rather than
        // the half-read ones that failed.
        if (Flags.RealTimeMode) {
            Settings = driven;
            InstrumentShutdown();
        }
        throw;
    }
}

void TarvFormSaveAsFile() {
    constexpr std::string_view title = "TarvFormSaveAsFile";
    RefuseUnderRunWalk(title);
    const std::string run = Files.RunFileName;
    if (run.empty()) Fail(title, "Tarvelin database file name is blank");
    std::string name;
    IOGetMDBFileName(FileDialogMode::SaveNew, name);

    // The copy is built beside the new name and takes it in one step; the
    // open run is only read, so choosing its own name leaves it as it is.
    std::error_code ec;
    if (!fs::equivalent(run, name, ec)) {
        RunTimeGuard(title, [&] {
            Hourglass busy;
            ScratchFile scratch(name);
            Database db = Database::Open(run, ProgramData.RunDatabaseExclusive, false);
            db.CompactInto(scratch.path());
            db.Close();
            scratch.MoveOnto(name);
        });
    }
    Files.RunFileName = name;
    // The copy may get its own title and description; a cancel keeps the
    // ones it was copied with.
    FileInfoShow(DatabaseKind::Run, name);
    TarvFormMenuUpdateFileArray(name);
    TarvFormUpdateForm();
}

void TarvFormFindFile() {
    RefuseUnderRunWalk("TarvFormFindFile");
    SetupRunWindow.SetupRunMode = 0;
    ShowWindowOrStop("FormSETUPRUN", "find file window", "TarvFormFindFile");
    if (Flags.CancelFlag) {
        Files.RunFileName.clear();
        throw Abort{};
    }
    const std::string chosen = Files.RunFileName;
    try {
        TarvFormOpenOldFile(chosen);
        // The run's folder becomes the user data folder only when the run
        // opened; a failed open keeps the folder the operator had.
        Settings.UserDataDirectory = MiscGetPathOnly2(chosen);
    } catch (const Abort&) {
        TarvFormReturnToNoRun();
    }
    TarvFormUpdateForm();
}

void TarvFormFileInfo() {
    // Its OK rewrites the run's title and description.
    RefuseUnderRunWalk("TarvFormFileInfo");
    FileInfoShow(DatabaseKind::Run, Files.RunFileName);
}

void TarvFormSaveToDisk() {
    if (Log.DiskLogFlag) {
        IOCloseOUTFile();
    } else {
        IOOpenOUTFile();
        if (Log.DiskLogFlag) TypeInfo();
    }
    MainWindow().Refresh();
}

void TarvFormSaveUserStartStop(std::int16_t mode) {
    if (mode == 0) {
        Usage.UserStartDateTime = Clock().Now();
        return;
    }
    FileInfoLoadData(DatabaseKind::Run, Files.RunFileName);
    Usage.UserStopDateTime = Clock().Now();
    UserRecord r;
    r.Versions = FileInfo.RunFileVersion;
    r.Files = Files.RunFileName;
    r.Names = FileInfo.FileUserName;
    r.Titles = FileInfo.FileTitle;
    r.Descriptions = FileInfo.FileDescription;
    r.Custom1 = FileInfo.FileCustom1;
    r.Custom2 = FileInfo.FileCustom2;
    r.Custom3 = FileInfo.FileCustom3;
    r.StartDateTimes = Usage.UserStartDateTime;
    r.StopDateTimes = Usage.UserStopDateTime;
    r.CreatedDates = FileInfo.FileDateCreated;
    r.ModifiedDates = FileInfo.FileDateModified;
    UserSaveRecord(r);
}

void TarvFormChangeAnalysis() {
    const RunOptionsEdit edit;
    ShowWindowOrStop("FormANALYSIS", "analysis options window", "TarvFormChangeAnalysis");
    if (Flags.CancelFlag) return;
    edit.Store();
}

void TarvFormChangeZAF() {
    ResetWorkingSet();
    std::optional<RunOptionsEdit> edit;
    if (!Files.RunFileName.empty()) edit.emplace();
    ShowWindowOrStop("FormGETZAFALL", "ZAF selections window", "TarvFormChangeZAF");
    if (Flags.CancelFlag) return;
    if (edit) edit->Store();
    TypeZAFSelections();
    UpdateLastSampleStandards(false);
}

void TarvFormUpdateMAN() {
    constexpr std::string_view title = "TarvFormUpdateMAN";
    if (CalibrationCurveSelected(title,
                                 "MAN fit procedures are not applicable when the calibration curve correction is "
                                 "selected. To change the matrix correction method, select the ZAF Selections item "
                                 "from the Analytical menu in Tarvelin."))
        return;
    Operator().ProgressShow(ProgressWindow::AnalysisStatus);
    PumpEvents();
    struct HideStatus {
        ~HideStatus() {
            Operator().ProgressHide(ProgressWindow::AnalysisStatus);
            PumpEvents();
        }
    } hide;
    ShowWindowOrStop("FormMAN", "MAN fits window", title);
}

void TarvFormEmpiricalMACs() {
    EmpiricalValues(1, "TarvFormEmpiricalMACs",
                    "Empirical MAC procedures are not applicable when the calibration curve correction is selected. "
                    "To change the matrix correction method, select the ZAF Selections item from the Analytical "
                    "menu in Tarvelin.");
}

void TarvFormEmpiricalAPFs() {
    EmpiricalValues(2, "TarvFormEmpiricalAPFs",
                    "Empirical APF procedures are not applicable when the calibration curve correction is selected. "
                    "To change the matrix correction method, select the ZAF Selections item from the Analytical "
                    "menu in Tarvelin window.");
}

void TarvFormAddStandards() {
    ResetWorkingSet();
    ShowWindowOrStop("FormADDSTD", "add standards window", "TarvFormAddStandards");
    if (Flags.CancelFlag) return;
    MainWindow().UnloadWindow("FormDIGITIZE");
    UpdateLastSampleStandards(false);
}

std::int64_t TarvFormRunStandard() {
    constexpr std::string_view title = "TarvFormRunStandard";
    const std::string editor = Files.ProgramPath + kStandardsEditor;
    std::error_code ec;
    if (!fs::is_regular_file(editor, ec))
        Fail(title, "The standard database editor " + editor + " is not installed.");
    // Started with its name as the program to run, never through a shell, so
    // nothing in the folder name is read as a command.
    qint64 pid = 0;
    if (!QProcess::startDetached(QString::fromStdString(editor), {}, QString::fromStdString(Files.ProgramPath), &pid))
        Fail(title, "Unable to start the standards editor " + editor);
    return pid;
}

}  // namespace tarvelin

// The automation's end reaches the usage log through its slot; the core
// library's link options keep this symbol.
extern "C" const bool tarvelin_user_start_stop_installed =
    (tarvelin::SetUserStartStopProcedure(&tarvelin::TarvFormSaveUserStartStop), true);
