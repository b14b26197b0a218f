#include "app/windows/FormMAIN.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QCryptographicHash>
#include <QDir>
#include <QFontMetrics>
#include <QSessionManager>
#include <QKeyEvent>
#include <QLockFile>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QPlainTextEdit>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <utility>

#include "acquisition/acquire_stop.h"
#include "acquisition/acquire_window.h"
#include "acquisition/windows/FormACQUIRE.h"
#include "analysis/analysis_driver.h"
#include "analysis/windows/FormANALYSIS.h"
#include "analysis/windows/FormANALYZE.h"
#include "analysis/windows/FormMAN.h"
#include "app/tarv_form.h"
#include "base/activity_start.h"
#include "base/clock.h"
#include "base/errors.h"
#include "base/excel_link.h"
#include "base/file_dialogs.h"
#include "base/files.h"
#include "base/globals.h"
#include "base/log.h"
#include "base/operator.h"
#include "base/program_data.h"
#include "base/progress.h"
#include "base/run_walk.h"
#include "base/settings.h"
#include "base/termination_signals.h"
#include "base/window_registry.h"
#include "base/windows/FormABOUT.h"
#include "base/windows/help_key.h"
#include "base/windows/modal_give_way.h"
#include "base/windows/qt_operator.h"
#include "base/windows/screen_fit.h"
#include "base/windows/window_helpers.h"
#include "database/man_assignments.h"
#include "database/run_file.h"
#include "physics/student.h"
#include "physics/windows/FormGETZAFALL.h"
#include "physics/windows/FormXRAY.h"
#include "physics/xray_tables.h"
#include "reports/windows/output_exports.h"
#include "physics/zaf_printouts.h"
#include "reports/run_listings.h"

namespace tarvelin {

namespace {

// 15 twips to the pixel: the window is designed 10545 by 4380 twips and the
// log box starts 360 twips below the top of its inner area, under the buttons.
constexpr int kWidth = 703;
constexpr int kHeight = 292;
constexpr int kTextLogTop = 24;
// Room for a title bar and a frame around the window.
constexpr int kFrameWidth = 16;
constexpr int kFrameHeight = 40;
// How often a close waiting for an analysis to stop looks again.
constexpr int kCloseRetryMs = 20;

// Runs a menu command with BusyFlag raised, so the real-time timers keep out
// of it, and lowered again however the command ends.
template <class F>
void Busy(std::string_view title, F&& command) {
    Flags.BusyFlag = true;
    EntryPoint(title, std::forward<F>(command));
    Flags.BusyFlag = false;
}

// A window or command of a part of the program that registers it.
void Registered(std::string_view name, std::string_view caption) {
    ShowRegisteredWindow(name, caption, "FormMAIN");
}

// The session manager ends the session with a quit sent to the application
// rather than a close of each window; `onQuit` tells whether it was taken.
class QuitFilter final : public QObject {
public:
    explicit QuitFilter(std::function<bool()> onQuit) : onQuit_(std::move(onQuit)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        return event->type() == QEvent::Quit && watched == QCoreApplication::instance() && onQuit_();
    }

private:
    std::function<bool()> onQuit_;
};

// New, Open and the recent files: a run that failed to open or be created
// leaves the program in its empty state.
template <class F>
void OpenCommand(std::string_view title, F&& command) {
    EntryPoint(title, [&] {
        // Refused before the failure path below, which empties the program.
        RefuseUnderRunWalk(title);
        try {
            command();
        } catch (const Abort&) {
            TarvFormReturnToNoRun();
        }
        TarvFormUpdateForm();
    });
}

const char* const kRunItems[] = {
    "menuStandardAddStandards",
    "menuAnalyticalAnalysisOptions",
    "menuAnalyticalMANFits",
    "menuAnalyticalClearAllMANAssignments",
    "menuAnalyticalMANUseOffPeakElementsForMANFit",
    "menuAnalyticalMANUseMANCorrectionForOffPeakElements",
    "menuAnalyticalEmpiricalMACs",
    "menuAnalyticalEmpiricalAPFs",
    "menuAnalyticalZAFSelections",
    "menuAnalyticalCreateVirtualStandard",
    "menuAnalyticalUpdateDeadTimeConstants",
    "menuRunListRunSummary",
    "menuRunListSampleNames",
    "menuRunListStandardCounts",
    "menuRunListStandardCompositions",
    "menuRunListCurrentMACs",
    "menuRunListCurrentAPFs",
    "menuOutputLogwindow",
    "menuOutputDebugMode",
    "menuOutputExtendedFormat",
    "menuOutputSaveToDiskLog",
    "menuOutputViewDiskLog",
    "menuOutputLoadCustomFormat1",
    "menuOutputSaveCustomFormat1",
    "menuOutputSaveCustomFormat2",
    "menuOutputSaveCustomFormat3",
    "menuOutputSaveCustomFormat4",
    "menuOutputSaveMervixFormat",
    "menuOutputSaveStrataGemFormat",
};

}  // namespace

FormMAIN::FormMAIN(QWidget* parent) : QMainWindow(parent) {
    setObjectName("FormMAIN");
    resize(kWidth, kHeight);
    QFont font("Sans Serif", 8);
    font.setPointSizeF(8.25);
    font.setBold(true);
    setFont(font);

    setCentralWidget(new QWidget(this));
    const char* captions[] = {"Acquire!", "Analyze!", "Automate!", "Plot!"};
    for (int i = 0; i < 4; ++i) {
        Command1[i] = new QPushButton(captions[i], centralWidget());
        Command1[i]->setObjectName(QString("Command1_%1").arg(i));
        connect(Command1[i], &QPushButton::clicked, this, [this, i] { Command1_Click(i); });
    }
    // The buttons are never lower than their captions need, and the window
    // never narrower than the four of them, nor lower than them and a few
    // lines of the log.
    int widest = 0;
    buttonsHeight_ = kTextLogTop;
    for (QPushButton* b : Command1) {
        widest = std::max(widest, b->sizeHint().width());
        buttonsHeight_ = std::max(buttonsHeight_, b->sizeHint().height());
    }
    // Plain text: a rich-text box lays out all it holds again as it grows,
    // which over a long analysis cost more than the analysis. The text keeps
    // the font it was written in, run by run.
    TextLog = new QPlainTextEdit(centralWidget());
    TextLog->setObjectName("TextLog");
    TextLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    TextLog->installEventFilter(this);
    QtOperator::SetLogWindow(TextLog);

    BuildMenus();
    setMinimumSize(4 * widest, menuBar()->sizeHint().height() + buttonsHeight_ +
                                   4 * QFontMetrics(TextLog->font()).lineSpacing());
    const QScreen* shownOn = screen() ? screen() : QGuiApplication::primaryScreen();
    if (shownOn) resize(OpeningSize(shownOn->availableGeometry().size()));
    // F1 in any window, as Help > Help On.
    MiscHelpKeyInstall(this);
    MiscKeepWindowsOnScreen();

    TimerLogWindow = new QTimer(this);
    TimerLogWindow->setObjectName("TimerLogWindow");
    TimerLogWindow->setInterval(500);
    connect(TimerLogWindow, &QTimer::timeout, this, &FormMAIN::TimerLogWindow_Timer);
    TimerLogWindow->start();

    RegisterWindow("FormACQUIRE", [this] {
        LoadAcquireWindow();
        acquire_->showNormal();
        acquire_->raise();
    });
    RegisterWindow("FormANALYZE", [this] {
        if (!analyze_) analyze_ = new FormANALYZE();
        analyze_->AnalyzeLoad();
        analyze_->showNormal();
        analyze_->raise();
    });
    RegisterWindow("FormANALYSIS", [this] { ShowFormANALYSIS(this); });
    RegisterWindow("FormGETZAFALL", [this] { ShowFormGETZAFALL(this); });
    RegisterWindow("FormMAN", [this] { ShowFormMAN(this); });
    RegisterWindow("FormXRAY", [] { XrayGetDatabase(); });
    RegisterWindow("TarvFormTypeSummary", [] { TarvFormTypeSummary(); });
    RegisterWindow("SampleOutputNames", [] { SampleOutputNames(); });
    RegisterWindow("TarvFormTypeIntensities", [] { TarvFormTypeIntensities(); });
    RegisterWindow("TarvFormTypeStandards", [] { TarvFormTypeStandards(); });
    RegisterOutputExports();
    // A desktop session that ends closes the window without closing the run.
    connect(qApp, &QGuiApplication::commitDataRequest, this,
            [this](QSessionManager&) { unloadMode_ = UnloadMode::AppWindows; });
    // So does a termination signal (logout, shutdown), whatever box is up,
    // and the session's end itself; the program's own quit, once its close
    // was accepted, passes.
    terminationSignals_ = std::make_unique<TerminationSignals>([this] { SystemClose(); });
    sessionEnd_ = std::make_unique<QuitFilter>([this] {
        if (ending_) return false;
        SystemClose();
        return true;
    });
    qApp->installEventFilter(sessionEnd_.get());
    previousWindow_ = SetMainWindow(this);
    Form_Load();
}

FormMAIN::~FormMAIN() {
    sessionEnd_.reset();
    terminationSignals_.reset();
    ModalBoxesAnswerAgain();
    ActivityStart.ProgramClosing = false;
    for (const char* name : {"FormACQUIRE", "FormANALYZE", "FormANALYSIS", "FormGETZAFALL", "FormMAN", "FormXRAY",
                             "TarvFormTypeSummary", "SampleOutputNames", "TarvFormTypeIntensities",
                             "TarvFormTypeStandards"})
        RegisterWindow(name, {});
    UnregisterOutputExports();
    if (analyze_) analyze_->Unload();
    SetMainWindow(previousWindow_);
    // However the program ends, the last lines are not lost: they go into the
    // log box while it still exists, and into the disk log.
    IOFlushLogAtExit();
    QtOperator::SetLogWindow(nullptr);
    delete acquire_;
}

void FormMAIN::Form_Load() {
    EntryPoint("Form_Load", [this] {
        // Another copy of the program from the same program folder holds
        // this lock while it runs.
        const QByteArray key =
            QCryptographicHash::hash(QByteArray::fromStdString(Files.ProgramPath), QCryptographicHash::Sha1).toHex();
        instanceLock_ = std::make_unique<QLockFile>(QDir::temp().filePath("tarvelin-" + key.left(16) + ".lock"));
        instanceLock_->setStaleLockTime(0);
        if (!instanceLock_->tryLock(0))
            Operator().MsgBox(
                "Warning- an previous instance of Tarvelin is already running. "
                "Although multiple instances of Tarvelin can be run for data re-processing, "
                "be sure that only a single instance of Tarvelin "
                "is running in Real-Time mode to prevent hardware access conflicts."
                "To activate a previous instance of Tarvelin, "
                "click OK and then exit this instance of Tarvelin, "
                "then type <ctrl> <esc> for the Windows Task Manager and select TARVELIN.EXE from the Task List.",
                MsgBoxStyle::Exclamation, "TARVELIN");
        MiscCenterForm(this);
        MiscLoadIcon(this);
        setProperty("HelpContextID", IOGetHelpContextID("FormMAIN"));
        TarvFormUpdateForm();
    });
}

void FormMAIN::Form_Activate() {
    if (activated_) return;
    activated_ = true;
    show();
    startingUp_ = true;
    PumpEvents();
    try {
        FormMAINStartUp(ExecutableFile, CommandLine);
    } catch (const Abort&) {
        // A step after the instrument's stopped the start-up and said why;
        // the program stays up as far as it came.
    } catch (const EndProgram&) {
        // The system's close made a start-up box give way (the position
        // confirmation's Cancel ends the program): the close it asked for
        // follows from the loop, and closes what the start-up opened.
        startingUp_ = false;
        if (!systemClose_) throw;
    } catch (const std::exception& e) {
        ReportException("Form_Activate", e);
    }
    startingUp_ = false;
    // The log window's font from the settings; a font that is not installed
    // gives way to the system's fixed-width one.
    QTextCharFormat logFormat;
    logFormat.setFont(LogWindowFont(CurrentLogFont()), QTextCharFormat::FontPropertiesAll);
    TextLog->setCurrentCharFormat(logFormat);
}

QAction* FormMAIN::AddItem(QMenu* menu, const char* name, const char* caption, void (FormMAIN::*handler)()) {
    QAction* a = menu->addAction(caption);
    a->setObjectName(name);
    items_[name] = a;
    if (handler) connect(a, &QAction::triggered, this, handler);
    return a;
}

QAction* FormMAIN::MenuItem(const std::string& name) const {
    const auto it = items_.find(name);
    return it == items_.end() ? nullptr : it->second;
}

void FormMAIN::BuildMenus() {
    QMenuBar* bar = menuBar();
    auto item = [this](QMenu* menu, const char* name, const char* caption, std::function<void()> command) {
        QAction* a = AddItem(menu, name, caption, nullptr);
        connect(a, &QAction::triggered, this, [command = std::move(command)] { command(); });
        return a;
    };
    auto busy = [&](QMenu* menu, const char* name, const char* caption, std::function<void()> command) {
        return item(menu, name, caption, [name, command = std::move(command)] { Busy(name, command); });
    };
    auto plain = [&](QMenu* menu, const char* name, const char* caption, std::function<void()> command) {
        return item(menu, name, caption, [name, command = std::move(command)] { EntryPoint(name, command); });
    };

    // File.
    QMenu* file = menuFile_ = bar->addMenu("&File");
    AddItem(file, "menuFileNew", "&New", &FormMAIN::menuFileNew_Click);
    AddItem(file, "menuFileOpen", "&Open", &FormMAIN::menuFileOpen_Click);
    busy(file, "menuFileSaveAs", "Save &As", [] { TarvFormSaveAsFile(); });
    plain(file, "menuFileClose", "&Close", [] { TarvFormCloseFile(); });
    file->addSeparator();
    plain(file, "menuFileFindFile", "&Find File", [] { TarvFormFindFile(); });
    file->addSeparator();
    busy(file, "menuFileFileInformation", "File &Information", [] { TarvFormFileInfo(); });
    plain(file, "menuFileCompact", "Compac&t", [] { DataCompact(); });
    file->addSeparator();
    busy(file, "menuFilePrintLog", "&Print Log", [] { IOPrintLog(); });
    busy(file, "menuFilePrintSetup", "Print Set&up", [] { IOPrintSetup(); });
    file->addSeparator();
    AddItem(file, "menuFileExit", "E&xit", &FormMAIN::menuFileExit_Click);
    menuFileArraySeparator_ = file->addSeparator();
    menuFileArraySeparator_->setObjectName("MenuFileArray0");
    menuFileArraySeparator_->setVisible(false);

    // Edit: all on the log window.
    QMenu* edit = bar->addMenu("&Edit");
    item(edit, "menuEditCut", "Cu&t", [this] {
        QApplication::clipboard()->clear();
        TextLog->cut();
    });
    item(edit, "menuEditCopy", "&Copy", [this] {
        QApplication::clipboard()->clear();
        TextLog->copy();
    });
    item(edit, "menuEditPaste", "&Paste", [this] { TextLog->insertPlainText(QApplication::clipboard()->text()); });
    edit->addSeparator();
    item(edit, "menuEditSelectAll", "&Select All", [this] {
        TextLog->setFocus();
        TextLog->selectAll();
    });
    item(edit, "menuEditClearAll", "Clear &All", [this] { TextLog->clear(); });

    // Standard.
    QMenu* standard = bar->addMenu("&Standard");
    plain(standard, "menuStandardDatabase", "&Standard Database", [] { TarvFormRunStandard(); });
    busy(standard, "menuStandardAddStandards", "&Add Standards to Run", [] { TarvFormAddStandards(); });

    // Xray.
    QMenu* xray = bar->addMenu("&Xray");
    busy(xray, "menuXrayXrayDatabase", "Xray &Database", [] { Registered("FormXRAY", "x-ray line database window"); });
    busy(xray, "menuXraySpectrometerTable", "&Spectrometer Table", [] {
        Hourglass wait;
        IOWriteLog(XrayGetSpectrometerTable());
    });
    busy(xray, "menuXrayEmissionTable", "&Emission Table", [] { XrayGetTable(1); });
    busy(xray, "menuXrayEdgeTable", "Ed&ge Table", [] { XrayGetTable(2); });
    busy(xray, "menuXrayFluorescentYieldTable", "&Fluorescent Yield Table", [] { XrayGetTable(3); });
    busy(xray, "menuXrayMACTable", "&MAC Table", [] { XrayGetTable(4); });

    // Analytical.
    QMenu* analytical = bar->addMenu("&Analytical");
    busy(analytical, "menuAnalyticalAnalysisOptions", "&Analysis Options", [] { TarvFormChangeAnalysis(); });
    analytical->addSeparator();
    busy(analytical, "menuAnalyticalMANFits", "Assign MAN &Fits", [] { TarvFormUpdateMAN(); });
    busy(analytical, "menuAnalyticalClearAllMANAssignments", "Clear All MAN Assignments", [] { DataMANClear(); });
    plain(analytical, "menuAnalyticalMANUseOffPeakElementsForMANFit", "Use Off Peak Elements For MAN Fit",
          [] { TarvFormMANUseOffPeakElementsForMANFit(); })
        ->setCheckable(true);
    plain(analytical, "menuAnalyticalMANUseMANCorrectionForOffPeakElements",
          "Use MAN Correction For Off Peak Elements", [] { TarvFormMANUseMANCorrectionForOffPeakElements(); })
        ->setCheckable(true);
    analytical->addSeparator();
    busy(analytical, "menuAnalyticalEmpiricalMACs", "Empirical &MACs", [] { TarvFormEmpiricalMACs(); });
    busy(analytical, "menuAnalyticalEmpiricalAPFs", "Empirical A&PFs", [] { TarvFormEmpiricalAPFs(); });
    analytical->addSeparator();
    busy(analytical, "menuAnalyticalZAFSelections", "&ZAF Selections", [] { TarvFormChangeZAF(); });
    analytical->addSeparator();
    busy(analytical, "menuAnalyticalCreateVirtualStandard", "Create Virtual Standard Intensity",
         [] { Registered("FormVIRTUAL", "virtual standard intensity window"); });
    busy(analytical, "menuAnalyticalUpdateDeadTimeConstants", "Update Dead Time Constants",
         [] { Registered("FormGETDEAD", "dead time window"); });
    analytical->addSeparator();
    item(analytical, "menuAnalyticalStudentstTable", "&Student's \"t\" Table", [] {
        Flags.BusyFlag = true;
        const bool built = EntryPoint("menuAnalyticalStudentstTable", [] { StudentCalculateTable(MessageText); });
        Flags.BusyFlag = false;
        if (built) IOWriteLog(MessageText);
    });

    // Run.
    QMenu* run = bar->addMenu("&Run");
    busy(run, "menuRunListRunSummary", "List &Run Summary",
         [] { Registered("TarvFormTypeSummary", "run summary listing"); });
    busy(run, "menuRunListSampleNames", "List Sample &Names",
         [] { Registered("SampleOutputNames", "sample name listing"); });
    item(run, "menuRunListStandardCounts", "List &Standard Counts", [] {
        Operator().ProgressShow(ProgressWindow::AnalysisStatus);
        PumpEvents();
        Busy("menuRunListStandardCounts",
             [] { Registered("TarvFormTypeIntensities", "standard counts listing"); });
        Operator().ProgressHide(ProgressWindow::AnalysisStatus);
        PumpEvents();
    });
    busy(run, "menuRunListStandardCompositions", "List Standard &Compositions",
         [] { Registered("TarvFormTypeStandards", "standard compositions listing"); });
    run->addSeparator();
    busy(run, "menuRunListCurrentMACs", "List Current &MACs", [] { ZAFPrintMAC(); });
    busy(run, "menuRunListCurrentAPFs", "List Current &APFs", [] { ZAFPrintAPF(); });

    // Output.
    QMenu* output = bar->addMenu("&Output");
    busy(output, "menuOutputLogwindow", "&Log Window Font", [] { IOLogFont(); });
    plain(output, "menuOutputDebugMode", "&Debug Mode", [] { TarvFormDebugMode(); })->setCheckable(true);
    plain(output, "menuOutputExtendedFormat", "&Extended Format", [] { TarvFormExtendedFormat(); })
        ->setCheckable(true);
    output->addSeparator();
    busy(output, "menuOutputSaveToDiskLog", "&Save To Disk Log", [] { TarvFormSaveToDisk(); })->setCheckable(true);
    busy(output, "menuOutputViewDiskLog", "&View Disk Log", [] { IOViewLog(); });
    output->addSeparator();
    busy(output, "menuOutputLoadCustomFormat1", "Load Custom Position Format #1",
         [] { Registered("AutomateCustomFormat1Load", "custom position format"); });
    output->addSeparator();
    busy(output, "menuOutputSaveCustomFormat1", "Save Custom Analysis Format #1",
         [] { Registered("TarvFormOutputSaveCustom1", "custom analysis format #1"); });
    busy(output, "menuOutputSaveCustomFormat2", "Save Custom Analysis Format #2",
         [] { Registered("TarvFormOutputSaveCustom2", "custom analysis format #2"); });
    busy(output, "menuOutputSaveCustomFormat3", "Save Custom Analysis Format #3",
         [] { Registered("TarvFormOutputSaveCustom3", "custom analysis format #3"); });
    busy(output, "menuOutputSaveCustomFormat4", "Save Custom Analysis Format #4",
         [] { Registered("TarvFormOutputSaveCustom4Load", "custom analysis format #4"); });
    output->addSeparator();
    busy(output, "menuOutputSaveMervixFormat", "Save Mervix Format",
         [] { Registered("TarvFormOutputSaveMervixFormat", "Mervix format export"); });
    busy(output, "menuOutputSaveStrataGemFormat", "Save StrataGem Format",
         [] { Registered("TarvFormOutputSaveStrataGem", "StrataGem format export"); });
    output->addSeparator();
    busy(output, "menuOutputOpenLinkToExcel", "&Open Link To Excel",
         [] { ExcelCreateSpreadsheet(); });
    busy(output, "menuOutputCloseLinkToExcel", "&Close Link To Excel", [] { ExcelCloseSpreadsheet(); });
    connect(output, &QMenu::aboutToShow, this, [this] { items_["menuOutputSaveToDiskLog"]->setChecked(Log.DiskLogFlag); });

    // Help.
    QMenu* help = bar->addMenu("&Help");
    item(help, "menuAboutTARVELIN", "&About TARVELIN", [this] {
        FormABOUT about(this);
        about.exec();
    });
    AddItem(help, "menuHelpHelpOnTARVELIN", "&Help On TARVELIN", &FormMAIN::menuHelpHelpOnTARVELIN_Click);
}

void FormMAIN::menuFileNew_Click() { OpenCommand("menuFileNew", [] { TarvFormOpenNewFile(); }); }

void FormMAIN::menuFileOpen_Click() { OpenCommand("menuFileOpen", [] { TarvFormOpenOldFile(""); }); }

void FormMAIN::MenuFileArray_Click(int index) {
    if (index < 1 || index > MainForm.MenuFileArrayCount()) return;
    const std::string name = MainForm.MenuFileArray[index];
    OpenCommand("MenuFileArray", [&] { TarvFormOpenOldFile(name); });
}

void FormMAIN::menuFileExit_Click() {
    // The run stays open under a running analysis, acquisition or automation
    // until it has stopped: the close asks the close box's question and
    // stops it through the common stop before the run is closed. So it does
    // under a wait that let this command run: the close ends the wait and
    // closes the run once it has unwound.
    if (Flags.AnalyzeInProgress || Flags.AnalyzeSingleInProgress || AnyTickActivity() || RunWalkRunning() ||
        PumpingEvents()) {
        CloseAs(UnloadMode::FormCode);
        return;
    }
    if (!EntryPoint("menuFileExit", [] { TarvFormCloseFile(); })) return;
    CloseAs(UnloadMode::FormCode);
}

void FormMAIN::menuHelpHelpOnTARVELIN_Click() { MiscShowHelp("FormMAIN"); }

QSize FormMAIN::OpeningSize(QSize screenFree) {
    // The designed size left the log a handful of lines: the window opens at
    // three quarters of the free screen instead, which shows a page of the
    // start-up's lines and leaves room for a task bar the free area may not
    // count, and never larger than the screen less a title bar.
    const QSize roomy(screenFree.width() * 3 / 4, screenFree.height() * 3 / 4);
    return QSize(kWidth, kHeight).expandedTo(roomy).boundedTo(screenFree - QSize(kFrameWidth, kFrameHeight));
}

void FormMAIN::Command1_Click(int index) {
    EntryPoint("Command1_Click", [index] {
        switch (index) {
            case 0: Registered("FormACQUIRE", "acquisition window"); break;
            case 1: Registered("FormANALYZE", "Analyze window"); break;
            case 2:
                if (!Flags.AutomateInProgress) Registered("FormAUTOMATE", "automation window");
                break;
            case 3: Registered("FormPLOT", "plot window"); break;
            default: break;
        }
    });
}

std::vector<QAction*> FormMAIN::MenuFileArray() const { return menuFileArray_; }

FormACQUIRE* FormMAIN::AcquireWindow() const { return acquire_; }

FormANALYZE* FormMAIN::AnalyzeWindow() const { return analyze_; }

void FormMAIN::Refresh() {
    const MainFormState& m = MainForm;
    setWindowTitle(QString::fromStdString(m.Caption));
    for (int i = 0; i < 4; ++i) Command1[i]->setEnabled(m.Command1Enabled[i]);
    items_["menuFileNew"]->setEnabled(m.menuFileNew);
    items_["menuFileOpen"]->setEnabled(m.menuFileOpen);
    items_["menuFileSaveAs"]->setEnabled(m.menuFileSaveAs);
    items_["menuFileClose"]->setEnabled(m.menuFileClose);
    items_["menuFileFindFile"]->setEnabled(m.menuFileFindFile);
    items_["menuFileFileInformation"]->setEnabled(m.menuFileFileInformation);
    items_["menuFileCompact"]->setEnabled(m.menuFileCompact);
    for (const char* name : kRunItems) items_[name]->setEnabled(m.RunItemsEnabled);
    items_["menuXraySpectrometerTable"]->setEnabled(m.menuXraySpectrometerTable);
    items_["menuOutputDebugMode"]->setChecked(m.menuOutputDebugModeChecked);
    items_["menuOutputExtendedFormat"]->setChecked(m.menuOutputExtendedFormatChecked);
    items_["menuOutputSaveToDiskLog"]->setChecked(Log.DiskLogFlag);
    items_["menuAnalyticalMANUseOffPeakElementsForMANFit"]->setChecked(
        m.menuAnalyticalMANUseOffPeakElementsForMANFitChecked);
    items_["menuAnalyticalMANUseMANCorrectionForOffPeakElements"]->setChecked(
        m.menuAnalyticalMANUseMANCorrectionForOffPeakElementsChecked);

    // The recent files stand after the separator at the end of the File menu.
    for (QAction* a : menuFileArray_) {
        menuFile_->removeAction(a);
        a->deleteLater();
    }
    menuFileArray_.clear();
    menuFileArraySeparator_->setVisible(m.MenuFileArraySeparatorVisible);
    for (int i = 1; i <= m.MenuFileArrayCount(); ++i) {
        QAction* a = menuFile_->addAction(QString::fromStdString(m.MenuFileArray[i]));
        a->setObjectName(QString("MenuFileArray%1").arg(i));
        a->setEnabled(m.MenuFileArrayEnabled);
        connect(a, &QAction::triggered, this, [this, i] { MenuFileArray_Click(i); });
        menuFileArray_.push_back(a);
    }
}

void FormMAIN::ClearLogWindow() { TextLog->clear(); }

void FormMAIN::ClearAnalyzeWindow(const AnalysisRecord& analysis) {
    if (analyze_) analyze_->Clear(analysis);
}

void FormMAIN::UnloadWindow(std::string_view name) {
    if (name == "FormACQUIRE") {
        delete acquire_;
        acquire_ = nullptr;
        return;
    }
    // A command of the Analyze window may be running: the window goes when
    // it has unwound.
    if (name == "FormANALYZE") {
        if (analyze_) analyze_->Unload();
        analyze_ = nullptr;
        return;
    }
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != this && w->objectName().toStdString() == name) {
            w->close();
            w->deleteLater();
        }
}

void FormMAIN::LoadAcquireWindow() {
    if (!acquire_) acquire_ = new FormACQUIRE();
}

void FormMAIN::StopAcquireTimers() {
    if (!acquire_) return;
    acquire_->TimerPositionCount->stop();
    acquire_->TimerProcess->stop();
}

void FormMAIN::SetLogTimerInterval(int ms) {
    TimerLogWindow->setInterval(ms);
    TimerLogWindow->start();
}

void FormMAIN::TimerLogWindow_Timer() {
    EntryPoint("TimerLogWindow_Timer", [] { IODumpLog(); });
}

void FormMAIN::StopLogTimer() {
    EntryPoint("TimerLogWindow_Timer", [] { IODumpLog(); });
    TimerLogWindow->stop();
}

void FormMAIN::SystemClose() {
    systemClose_ = true;
    // Nobody is left to answer: no question lets an activity or a start go
    // on, and nothing starts.
    ActivityStart.ProgramClosing = true;
    // From the signal on the activity stores nothing more: a running tick
    // honours the abort at once; the stop itself, the transaction and the
    // instrument wait for the close from the main loop.
    if (AnyTickActivity()) {
        RunOptions.AutomatePaused = false;
        Flags.AbortFlag = true;
    }
    if (Flags.AnalyzeInProgress || Flags.AnalyzeSingleInProgress) StatusFlags.AnalysisCancelFlag = true;
    ModalBoxesGiveWay();
    QTimer::singleShot(0, this, [this] { CloseAs(UnloadMode::AppWindows); });
}

void FormMAIN::CloseAs(UnloadMode mode) {
    // Under the close event's own question Qt's close of this window is
    // already under way: a second one would be dropped, or take the window
    // away while the program goes on. The close event sees a system close
    // on its way out.
    if (inCloseEvent_) return;
    unloadMode_ = mode;
    close();
    unloadMode_ = UnloadMode::FormControlMenu;
}

void FormMAIN::closeEvent(QCloseEvent* event) {
    const UnloadMode mode = unloadMode_;
    inCloseEvent_ = true;
    const CloseOutcome outcome = [&] {
        const CloseOwnWork own;
        return CloseRequest(mode);
    }();
    inCloseEvent_ = false;
    if (outcome == CloseOutcome::Closed) {
        event->accept();
        ending_ = true;
        // Unloading the main window ends the program: every window closes.
        if (acquire_) acquire_->close();
        QCoreApplication::quit();
        // The system's close ends the loop even where a window would refuse
        // Qt's quit.
        if (systemClose_ && QThread::currentThread()->loopLevel() > 0) QCoreApplication::exit(0);
        return;
    }
    event->ignore();
    // The operator kept the program: what the close ended may start again.
    // The system's close is never kept for good.
    if (outcome == CloseOutcome::Kept && !systemClose_) ActivityStart.ProgramClosing = false;
    if (outcome == CloseOutcome::TryAgain)
        QTimer::singleShot(kCloseRetryMs, this, [this, mode] { CloseAs(mode); });
    else if (systemClose_)
        // The system asked while this close's question was up: the answer
        // the box gave way with does not keep the program.
        QTimer::singleShot(0, this, [this] { CloseAs(UnloadMode::AppWindows); });
}

FormMAIN::CloseOutcome FormMAIN::CloseRequest(UnloadMode mode) {
    // An analysis runs beneath this close (it came through the analysis'
    // own event processing, e.g. while it waits between samples), or the
    // automation or an acquisition runs on the acquisition timer: the
    // operator is asked first, and on Yes it is stopped, the lines already
    // stored kept, before the run is closed, so that nothing is left half
    // written and the instrument is left safe. The window closes once what
    // ran has unwound.
    const auto analysing = [] { return Flags.AnalyzeInProgress || Flags.AnalyzeSingleInProgress; };
    // The system's close (logout, shutdown) asks nothing and cannot be
    // refused; it runs from the main loop, once every box has given way and
    // the code that showed it has unwound.
    const auto forced = [&] {
        return systemClose_ || mode == UnloadMode::AppWindows || mode == UnloadMode::AppTaskManager;
    };
    if (forced() && (startingUp_ || QThread::currentThread()->loopLevel() > 1)) return CloseOutcome::TryAgain;
    // The operator's start of an activity counts as the activity: its
    // conditions may be being set, and the run must outlive it.
    if (closeAfterStop_ || analysing() || AnyActivityOrStart()) {
        if (!closeAfterStop_) {
            bool stop = forced();
            constexpr std::string_view question = "Do you want to stop it and close Tarvelin?";
            if (forced()) {
                if (analysing()) StatusFlags.AnalysisCancelFlag = true;
            } else {
                EntryPoint("Form_QueryUnload", [&] {
                    stop = analysing() ? AnalyzeStopToClose("FormMAIN", question)
                                       : AcquireStopToClose("FormMAIN", question);
                });
            }
            if (!stop) return CloseOutcome::Kept;
            closeAfterStop_ = true;
        }
        // An acquisition that ran under the analysis is stopped too once the
        // analysis has unwound.
        if (!analysing()) EntryPoint("Form_QueryUnload", [] { AcquireStopForClose(); });
        if (analysing() || AnyActivityOrStart()) return CloseOutcome::TryAgain;
    }
    closeAfterStop_ = false;
    // A wait or loop that lets events run lies beneath this close (a move,
    // a backlash approach, a detector exchange, a delay of the column): the
    // program is marked as closing, which ends every wait as Stop would, and
    // the run and the instrument are closed from the main loop once it has
    // unwound, so that it never asks a closed interface again.
    // So is a walk over the run's samples (an export, a Plot! load): it
    // ends on the close as on Stop, before the run is closed.
    if (PumpingEvents() || RunWalkRunning()) {
        ActivityStart.ProgramClosing = true;
        return CloseOutcome::TryAgain;
    }
    // A system close that came under the operator's questions closes as the
    // system's: the run is left as it is and nothing more is asked.
    const bool systemMode = mode == UnloadMode::AppWindows || mode == UnloadMode::AppTaskManager;
    const UnloadMode unload = systemClose_ && !systemMode ? UnloadMode::AppWindows : mode;
    bool cancel = false;
    EntryPoint("Form_QueryUnload", [&] { cancel = FormMAINQueryUnload(unload); });
    return cancel ? CloseOutcome::Kept : CloseOutcome::Closed;
}

void FormMAIN::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // The buttons share the window's inner width in quarters along the top:
    // a share of the outer width ran the last button under the window's frame.
    // Each button ends where the next begins, the last at the window's edge.
    const int across = centralWidget()->width();
    for (int i = 0; i < 4; ++i) {
        const int left = static_cast<int>(std::lround(across * i / 4.0));
        const int right = static_cast<int>(std::lround(across * (i + 1) / 4.0));
        Command1[static_cast<std::size_t>(i)]->setGeometry(left, 0, right - left, buttonsHeight_);
    }
    const QSize inner = centralWidget()->size();
    QRect log = TextLog->geometry();
    log.moveLeft(0);
    log.moveTop(buttonsHeight_);
    if (inner.width() > 0) log.setWidth(inner.width());
    if (inner.height() - buttonsHeight_ > 0) log.setHeight(inner.height() - buttonsHeight_);
    TextLog->setGeometry(log);
}

bool FormMAIN::eventFilter(QObject* watched, QEvent* event) {
    if (watched == TextLog && event->type() == QEvent::KeyPress)
        TextLog_KeyPress(static_cast<QKeyEvent*>(event)->text());
    return QMainWindow::eventFilter(watched, event);  // the key is still typed into the window
}

void FormMAIN::TextLog_KeyPress(const QString& typed) {
    EntryPoint("TextLog_KeyPress", [&] {
        for (const QChar c : typed) IOSendLog(static_cast<std::int16_t>(c.unicode()));
    });
}

}  // namespace tarvelin
