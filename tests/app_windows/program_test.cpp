// The program as the operator meets it: start-up against a program folder,
// the run-file commands from the menus, and the close.

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QListWidget>
#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTextCursor>
#include <QPlainTextEdit>
#include <QTimer>

#include <csignal>

#include <filesystem>
#include <functional>
#include <optional>
#include <memory>

#include "acquisition/windows/FormACQUIRE.h"
#include "analysis/windows/FormANALYSIS.h"
#include "analysis/windows/FormANALYZE.h"
#include "acquisition/windows/FormMOVE2.h"
#include "acquisition/windows/FormRATEMETER.h"
#include "app/windows/FormMAIN.h"
#include "app/windows/FormSPLASH.h"
#include "app/windows/program_run.h"
#include "base/files.h"
#include "base/activity_start.h"
#include "base/globals.h"
#include "base/log.h"
#include "base/progress.h"
#include "base/run_walk.h"
#include "base/settings.h"
#include "base/settings_reader.h"
#include "base/window_registry.h"
#include "base/windows/qt_operator.h"
#include "reports/windows/FormPLOT.h"
#include "database/engine.h"
#include "database/file_info.h"
#include "database/run_options.h"
#include "support/program_state.h"
#include "support/window_test_helpers.h"

namespace tarvelin {
namespace {

namespace fs = std::filesystem;

class ProgramTest : public test::ProgramStateTest {
protected:
    void TearDown() override {
        window.reset();
        test::ProgramStateTest::TearDown();
    }

    // Starts the program: the main window loads and runs its first
    // activation. `interfaced` answers the instrument question.
    void Start(bool interfaced = true, const std::string& commandLine = "") {
        op().answers.push_back(interfaced ? MsgBoxAnswer::Yes : MsgBoxAnswer::No);
        window = std::make_unique<FormMAIN>();
        window->ExecutableFile = Executable();
        window->CommandLine = commandLine;
        window->Form_Activate();
    }

    void Click(const std::string& item) {
        QAction* a = window->MenuItem(item);
        ASSERT_NE(a, nullptr) << item;
        a->trigger();
    }

    // A run made through File > New under `name` in the user data folder.
    std::string NewRun(const std::string& name) {
        const std::string path = folder() + "UserData/" + name;
        op().fileAnswers.push_back(path);
        op().fileInfoAnswers.push_back({});
        Click("menuFileNew");
        return path;
    }

    std::unique_ptr<FormMAIN> window;
};

TEST_F(ProgramTest, StartsOnTheSimulatedInstrumentIntoTheEmptyState) {
    SetKey("Software", "LogWindowInterval", "0.25");
    Start();

    // The first run lays out the user data folder with its examples.
    for (const char* name : FirstRunSampleFiles) EXPECT_TRUE(fs::exists(folder() + "UserData/" + name)) << name;
    EXPECT_EQ(op().boxes.front().text, "Do you want to interface to the microprobe hardware?");
    EXPECT_TRUE(Flags.RealTimeMode);
    EXPECT_TRUE(Demo.DemoInitialized);
    EXPECT_FALSE(Instrument.BeamOn);  // the default state blanks the beam
    EXPECT_EQ(confirmShown, 1);         // the positions were confirmed

    EXPECT_EQ(window->windowTitle(), "Tarvelin (Tarvelin)");
    for (QPushButton* b : window->Command1) EXPECT_FALSE(b->isEnabled()) << b->text().toStdString();
    for (const char* item : {"menuFileNew", "menuFileOpen", "menuFileFindFile", "menuFilePrintLog", "menuFileExit",
                             "menuEditCopy", "menuXrayEmissionTable", "menuXraySpectrometerTable",
                             "menuAboutTARVELIN", "menuOutputOpenLinkToExcel", "menuStandardDatabase"})
        EXPECT_TRUE(window->MenuItem(item)->isEnabled()) << item;
    for (const char* item : {"menuFileSaveAs", "menuFileClose", "menuFileCompact", "menuFileFileInformation",
                             "menuOutputDebugMode", "menuOutputExtendedFormat", "menuOutputLogwindow",
                             "menuOutputSaveToDiskLog", "menuOutputViewDiskLog", "menuStandardAddStandards",
                             "menuAnalyticalZAFSelections", "menuRunListRunSummary"})
        EXPECT_FALSE(window->MenuItem(item)->isEnabled()) << item;

    // Interfaced: the log timer takes its interval from the settings and the
    // acquisition window is loaded, hidden, with its timers running.
    EXPECT_EQ(window->TimerLogWindow->interval(), 250);
    ASSERT_NE(window->AcquireWindow(), nullptr);
    EXPECT_FALSE(window->AcquireWindow()->isVisible());
    EXPECT_TRUE(window->AcquireWindow()->TimerPositionCount->isActive());
}

TEST_F(ProgramTest, WithoutTheInstrumentTheLogTimerKeepsItsHalfSecond) {
    SetKey("Software", "LogWindowInterval", "2");
    Start(false);
    EXPECT_FALSE(Flags.RealTimeMode);
    EXPECT_EQ(window->TimerLogWindow->interval(), 500);
    EXPECT_EQ(window->AcquireWindow(), nullptr);
    EXPECT_FALSE(Demo.DemoInitialized);
}

TEST_F(ProgramTest, AMissingExampleFileEndsTheFirstRunAndTheNextStartSkipsTheCopy) {
    fs::remove(folder() + "ORE.DAT");
    window = std::make_unique<FormMAIN>();
    window->ExecutableFile = Executable();
    EXPECT_THROW(window->Form_Activate(), EndProgram);
    ASSERT_FALSE(op().boxes.empty());
    EXPECT_EQ(op().boxes.back().title, "InitFiles");
    EXPECT_EQ(op().boxes.back().style, MsgBoxStyle::Stop);
    EXPECT_NE(op().boxes.back().text.find("ORE.DAT"), std::string::npos);
    EXPECT_TRUE(fs::is_directory(folder() + "UserData"));

    window.reset();
    Start(false);
    EXPECT_EQ(window->windowTitle(), "Tarvelin (Tarvelin)");
    EXPECT_FALSE(fs::exists(folder() + "UserData/ORE.DAT"));
}

TEST_F(ProgramTest, ACommandLineOfBlanksOpensNothingAndAForeignFileLeavesTheEmptyState) {
    Start(false, "   ");
    EXPECT_EQ(window->windowTitle(), "Tarvelin (Tarvelin)");
    window.reset();

    WriteFile("NOTARUN.MDB", "not a database");
    op().boxes.clear();
    Start(false, " " + folder() + "NOTARUN.MDB ");
    EXPECT_TRUE(Files.RunFileName.empty());
    EXPECT_EQ(window->windowTitle(), "Tarvelin (Tarvelin)");
    EXPECT_GE(op().boxes.size(), 2u);  // the instrument question and the refusal
}

TEST_F(ProgramTest, ASecondCopyWarnsAndStartsNormally) {
    Start(false);
    FormMAIN second;
    ASSERT_FALSE(op().boxes.empty());
    EXPECT_EQ(op().boxes.back().title, "TARVELIN");
    EXPECT_EQ(op().boxes.back().text.rfind("Warning- an previous instance of Tarvelin is already running. ", 0), 0u);
}

TEST_F(ProgramTest, NewSaveAsCompactAndCloseFromTheMenus) {
    Start();
    const std::string run = NewRun("FIRST.MDB");
    ASSERT_EQ(Files.RunFileName, run);
    EXPECT_EQ(window->windowTitle().toStdString(), "Tarvelin [" + run + "]");
    EXPECT_EQ(Files.AlphaFactorFile, folder() + "UserData/FIRST.AFA");
    EXPECT_TRUE(window->MenuItem("menuFileClose")->isEnabled());
    EXPECT_FALSE(window->MenuItem("menuFileNew")->isEnabled());
    EXPECT_TRUE(window->Command1[0]->isEnabled());
    EXPECT_TRUE(window->Command1[2]->isEnabled());  // interfaced, with stage motors
    ASSERT_EQ(window->MenuFileArray().size(), 1u);
    EXPECT_EQ(window->MenuFileArray()[0]->text().toStdString(), run);
    EXPECT_FALSE(window->MenuFileArray()[0]->isEnabled());

    // Save As copies the run under the new name and works on the copy; the
    // first file stays as it was.
    const std::string copy = folder() + "UserData/COPY.MDB";
    op().fileAnswers.push_back(copy);
    op().fileInfoAnswers.push_back({[](FileInfoWindowTexts& w) { w.TextTitle = "The copy"; }});
    Click("menuFileSaveAs");
    EXPECT_EQ(Files.RunFileName, copy);
    EXPECT_TRUE(fs::exists(run));
    EXPECT_TRUE(fs::exists(copy));
    EXPECT_FALSE(Flags.BusyFlag);
    {
        Database db = Database::Open(copy, true, true);
        EXPECT_TRUE(db.HasTable("Sample"));
        EXPECT_EQ(db.Select("SELECT * FROM Run").RecordCount(), 1);
    }
    // The copy got its own title; the first run keeps its own.
    FileInfoLoadData(DatabaseKind::Run, copy);
    EXPECT_EQ(FileInfo.FileTitle, "The copy");
    FileInfoLoadData(DatabaseKind::Run, run);
    EXPECT_EQ(FileInfo.FileTitle, "File Title");

    op().boxes.clear();
    Click("menuFileCompact");
    ASSERT_FALSE(op().boxes.empty());
    EXPECT_EQ(op().boxes.back().text, "Tarvelin database file " + copy + " has been compacted");

    op().answers.push_back(MsgBoxAnswer::Yes);
    Click("menuFileClose");
    EXPECT_TRUE(Files.RunFileName.empty());
    EXPECT_EQ(window->windowTitle(), "Tarvelin (Tarvelin)");
    EXPECT_TRUE(window->MenuFileArray()[0]->isEnabled());
    // Closing with the instrument writes the usage record.
    EXPECT_TRUE(fs::exists(folder() + "USER.MDB"));
    EXPECT_EQ(ReadMenuFileArrayKey(1), copy);
    EXPECT_EQ(ReadMenuFileArrayKey(2), run);
}

// A New cancelled in File Information leaves no file, so the same name is
// free for the next New, which works at once.
TEST_F(ProgramTest, ACancelledNewLeavesNothingAndTheNameCanBeUsedAgain) {
    Start(false);
    const std::string path = folder() + "UserData/AGAIN.MDB";
    op().fileAnswers.push_back(path);
    op().fileInfoAnswers.push_back({nullptr, false});
    Click("menuFileNew");
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(Files.RunFileName.empty());
    EXPECT_TRUE(window->MenuItem("menuFileNew")->isEnabled());

    op().boxes.clear();
    EXPECT_EQ(NewRun("AGAIN.MDB"), path);
    EXPECT_EQ(Files.RunFileName, path);
    EXPECT_TRUE(op().boxes.empty());
}

// The log stays in a fixed-width font when the settings name a font this
// system does not have, in the window and in the font dialog alike.
TEST_F(ProgramTest, AMissingLogFontGivesWayToTheFixedWidthOne) {
    SetKey("Software", "LogWindowFontName", "No Such Typewriter");
    Start(false);
    EXPECT_EQ(Settings.LogWindowFontName, "No Such Typewriter");
    // Which families a machine has is not ours to know: the glyph widths
    // say whether a family keeps the columns, not Qt's fixed-pitch flag.
    const auto even = [](const QFont& font) {
        const QFontMetricsF m(font);
        return m.horizontalAdvance(QLatin1Char('i')) == m.horizontalAdvance(QLatin1Char('W'));
    };
    const QFont system = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    bool anyEven = even(system);
    for (const QString& family : QFontDatabase::families()) anyEven = anyEven || even(QFont(family));
    const QString fixed = LogWindowFont(CurrentLogFont()).family();
    if (even(system)) {
        EXPECT_EQ(fixed, system.family()) << "the system's fixed-width font comes first";
    }
    if (anyEven) {
        EXPECT_TRUE(even(QFont(fixed))) << fixed.toStdString();
    }
    EXPECT_EQ(window->TextLog->currentCharFormat().font().family(), fixed);

    QtOperator().LogWindowAppend("SiO2   45.00\r\n", CurrentLogFont());
    QTextCursor at(window->TextLog->document());
    at.setPosition(3);
    EXPECT_EQ(at.charFormat().font().family(), fixed);
    EXPECT_TRUE(at.charFormat().font().bold());  // the rest of the setting still applies

    // An installed font named in the settings is used as it is.
    Settings.LogWindowFontName = QFontDatabase::families().first().toUpper().toStdString();
    EXPECT_EQ(LogWindowFont(CurrentLogFont()).family(), QFontDatabase::families().first());
}

TEST_F(ProgramTest, OpenFromTheMenuAndFromTheRecentFiles) {
    Start(false);
    const std::string run = NewRun("OPENME.MDB");
    op().answers.push_back(MsgBoxAnswer::Yes);
    Click("menuFileClose");
    ASSERT_TRUE(Files.RunFileName.empty());

    op().fileAnswers.push_back(run);
    Click("menuFileOpen");
    EXPECT_EQ(Files.RunFileName, run);
    op().answers.push_back(MsgBoxAnswer::Yes);
    Click("menuFileClose");

    ASSERT_EQ(window->MenuFileArray().size(), 1u);
    window->MenuFileArray()[0]->trigger();
    EXPECT_EQ(Files.RunFileName, run);
    EXPECT_EQ(window->windowTitle().toStdString(), "Tarvelin [" + run + "]");
}

TEST_F(ProgramTest, TheRecentFilesSurviveARestart) {
    Start(false);
    const std::string first = NewRun("ONE.MDB");
    op().answers.push_back(MsgBoxAnswer::Yes);
    Click("menuFileClose");
    const std::string second = NewRun("TWO.MDB");
    op().answers.push_back(MsgBoxAnswer::Yes);
    Click("menuFileExit");
    EXPECT_TRUE(Files.RunFileName.empty());
    window.reset();

    MainForm = {};
    Start(false);
    const auto entries = window->MenuFileArray();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0]->text().toStdString(), second);
    EXPECT_EQ(entries[1]->text().toStdString(), first);
}

TEST_F(ProgramTest, ClosingWithTheInstrumentLeavesItSafeInOrder) {
    Start();
    const std::string run = NewRun("CLOSE.MDB");
    Instrument.BeamOn = true;

    // No to the close question keeps the program and the run.
    op().answers.push_back(MsgBoxAnswer::No);
    EXPECT_FALSE(window->close());
    EXPECT_EQ(Files.RunFileName, run);
    EXPECT_TRUE(Demo.DemoInitialized);
    EXPECT_TRUE(Instrument.BeamOn);

    op().answers.push_back(MsgBoxAnswer::Yes);
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(Demo.DemoInitialized);
    EXPECT_FALSE(Instrument.BeamOn);
    EXPECT_FALSE(window->TimerLogWindow->isActive());
    EXPECT_EQ(window->AcquireWindow(), nullptr);  // unloaded with the run
}

TEST_F(ProgramTest, WithoutBlankingTheBeamEndsUnblanked) {
    SetKey("Faraday", "DefaultBlankBeamFlag", "0");
    Start();
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(Demo.DemoInitialized);
    EXPECT_TRUE(Instrument.BeamOn);
    ASSERT_NE(window->AcquireWindow(), nullptr);
    EXPECT_FALSE(window->AcquireWindow()->TimerPositionCount->isActive());
    EXPECT_FALSE(window->AcquireWindow()->TimerProcess->isActive());
}

TEST_F(ProgramTest, ExitWithARunAsksOnce) {
    Start(false);
    NewRun("EXIT.MDB");
    op().boxes.clear();
    op().answers.push_back(MsgBoxAnswer::Yes);
    Click("menuFileExit");
    EXPECT_TRUE(Files.RunFileName.empty());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(BoxTitles(), std::vector<std::string>{"TarvFormCloseFile"});
}

// The rate meter counts on its own timer: the exit stops it, and it leaves
// the beam as it does, before the interface closes.
TEST_F(ProgramTest, ExitWithTheRateMeterOpenStopsItBeforeTheInterface) {
    Start();
    NewRun("RATE.MDB");
    ShowFormRATEMETER();
    const QPointer<FormRATEMETER> meter = LoadedFormRATEMETER();
    ASSERT_FALSE(meter.isNull());
    ASSERT_TRUE(meter->TimerRateMeter->isActive());
    EXPECT_TRUE(Instrument.BeamOn);
    op().boxes.clear();
    op().answers.push_back(MsgBoxAnswer::Yes);
    Click("menuFileExit");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(meter.isNull() || !meter->isVisible());
    for (const std::string& title : BoxTitles()) EXPECT_NE(title, "DemoFaraday");
    EXPECT_FALSE(Demo.DemoInitialized);
    EXPECT_FALSE(Instrument.BeamOn);
}

// Closing the program while an analysis runs beneath the close (as when it
// waits between samples) says so first; Yes stops the analysis, and the
// program closes, asking about the run as always, once the analysis has
// unwound.
TEST_F(ProgramTest, ClosingDuringAnAnalysisStopsItFirst) {
    Start(false);
    NewRun("BUSYANALYSIS.MDB");
    window->show();
    op().boxes.clear();
    StatusFlags.AnalysisCancelFlag = false;
    Flags.AnalyzeInProgress = true;
    for (const char* how : {"close", "menuFileExit"}) {
        SCOPED_TRACE(how);
        op().answers = {MsgBoxAnswer::No};
        if (std::string(how) == "close") window->close();
        else Click(how);
        EXPECT_TRUE(window->isVisible());
        EXPECT_FALSE(StatusFlags.AnalysisCancelFlag);
        EXPECT_FALSE(Files.RunFileName.empty());
    }
    ASSERT_EQ(op().boxes.size(), 2u);
    EXPECT_EQ(op().boxes[0].title, "FormMAIN");
    EXPECT_EQ(op().boxes[0].text, "An analysis is in progress. Do you want to stop it and close Tarvelin?");
    EXPECT_EQ(op().boxes[0].style, MsgBoxStyle::YesNo + MsgBoxStyle::Question + MsgBoxStyle::DefaultButton2);

    op().boxes.clear();
    op().answers = {MsgBoxAnswer::Yes, MsgBoxAnswer::Yes};
    window->close();
    EXPECT_TRUE(StatusFlags.AnalysisCancelFlag);
    // The run stays open while the analysis unwinds.
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(Files.RunFileName.empty());
    ASSERT_EQ(op().boxes.size(), 1u);

    Flags.AnalyzeInProgress = false;  // the analysis saw the cancel and ended
    // The window retries its close on a timer: wait for that event, however
    // long a loaded machine takes to deliver it.
    while (window->isVisible()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(Files.RunFileName.empty());
    EXPECT_EQ(BoxTitles(), (std::vector<std::string>{"FormMAIN", "TarvFormCloseFile"}));
    StatusFlags.AnalysisCancelFlag = false;
}

// While a walk reads the run (an analysis, an export, a Plot! load), the
// commands that would close, replace, compact or rewrite it are greyed and,
// reached anyway (a queued event, a key), refuse with the run as it was;
// when the walk ends they work again.
TEST_F(ProgramTest, AWalkOverTheRunHoldsOffTheFileCommands) {
    Start(false);
    const std::string run = NewRun("WALKED.MDB");
    window->show();
    const char* const items[] = {"menuFileNew",  "menuFileOpen",    "menuFileSaveAs",         "menuFileClose",
                                 "menuFileCompact", "menuFileFindFile", "menuFileFileInformation"};
    const auto stamp = fs::last_write_time(run);
    {
        const RunWalkScope walk;
        for (const char* item : items) EXPECT_FALSE(window->MenuItem(item)->isEnabled()) << item;
        for (const char* item : items) {
            SCOPED_TRACE(item);
            op().boxes.clear();
            // Answers for every question a command could ask, and names for
            // every dialog: none may be used.
            op().answers = {MsgBoxAnswer::Yes, MsgBoxAnswer::Yes};
            op().fileAnswers = {folder() + "UserData/OTHER.MDB"};
            emit window->MenuItem(item)->triggered();
            EXPECT_EQ(Files.RunFileName, run);
            ASSERT_EQ(op().boxes.size(), 1u);
            EXPECT_EQ(op().boxes[0].text,
                      "An analysis, export or plot is reading the current Tarvelin file. Please wait until it has "
                      "finished, or stop it, and try again");
            EXPECT_EQ(op().fileAnswers.size(), 1u);
        }
        EXPECT_FALSE(fs::exists(folder() + "UserData/OTHER.MDB"));
        EXPECT_EQ(fs::last_write_time(run), stamp);
        EXPECT_EQ(window->windowTitle().toStdString(), "Tarvelin [" + run + "]");
    }
    op().answers.clear();
    op().fileAnswers.clear();
    for (const char* item : {"menuFileSaveAs", "menuFileClose", "menuFileCompact", "menuFileFileInformation"})
        EXPECT_TRUE(window->MenuItem(item)->isEnabled()) << item;
    op().boxes.clear();
    op().answers = {MsgBoxAnswer::Yes};
    Click("menuFileClose");
    EXPECT_TRUE(Files.RunFileName.empty());
    EXPECT_EQ(BoxTitles(), std::vector<std::string>{"TarvFormCloseFile"});
}

// The window's close under a walk that is not an analysis (an export, a
// Plot! load) marks the program as closing, which ends the walk's loop as
// Stop does, and closes the run only once the walk has unwound, asking as a
// close does.
TEST_F(ProgramTest, ClosingDuringAWalkEndsTheWalkBeforeTheRunCloses) {
    Start(false);
    NewRun("WALKCLOSE.MDB");
    window->show();
    op().boxes.clear();
    op().answers = {MsgBoxAnswer::Yes};
    {
        const RunWalkScope walk;
        window->close();
        EXPECT_TRUE(window->isVisible());
        EXPECT_FALSE(Files.RunFileName.empty());
        EXPECT_TRUE(op().boxes.empty());
        // What the walk's loop looks at between its samples.
        EXPECT_TRUE(CloseEndsWhatRuns());
        EXPECT_THROW(StatusFormStep(ProgressWindow::AnalysisStatus, "Sample 2"), Abort);
        QCoreApplication::processEvents();
        EXPECT_FALSE(Files.RunFileName.empty());
    }
    while (window->isVisible()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_TRUE(Files.RunFileName.empty());
    EXPECT_EQ(BoxTitles(), std::vector<std::string>{"TarvFormCloseFile"});
}

// The operator's close while an acquisition is being started (its
// conditions set, window events let through) is asked about as the running
// acquisition is: No keeps the run and the start; Yes aborts the start and
// the program closes once the start has unwound.
TEST_F(ProgramTest, ClosingDuringAnAcquisitionsStartStopsItFirst) {
    Start(false);
    NewRun("BUSYSTART.MDB");
    window->show();
    op().boxes.clear();
    const test::Restore<ActivityStartState> keepStart{ActivityStart};
    Flags.AbortFlag = false;
    ActivityStart.ActivityStarting = true;
    op().answers = {MsgBoxAnswer::No};
    window->close();
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(Flags.AbortFlag);
    EXPECT_FALSE(Files.RunFileName.empty());
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "FormMAIN");
    EXPECT_EQ(op().boxes[0].text, "An acquisition is in progress. Do you want to stop it and close Tarvelin?");

    op().boxes.clear();
    op().answers = {MsgBoxAnswer::Yes, MsgBoxAnswer::Yes};
    window->close();
    EXPECT_TRUE(Flags.AbortFlag);
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(Files.RunFileName.empty());

    ActivityStart.ActivityStarting = false;  // the start saw the abort and failed
    while (window->isVisible()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_TRUE(Files.RunFileName.empty());
    EXPECT_EQ(BoxTitles(), (std::vector<std::string>{"FormMAIN", "TarvFormCloseFile"}));
    Flags.AbortFlag = false;
}

TEST_F(ProgramTest, PlotOpensThePlotWindowWhichClosesWithTheRun) {
    Start(false);
    NewRun("PLOT.MDB");
    op().boxes.clear();
    window->Command1[3]->click();
    QWidget* plot = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "FormPLOT" && w->isVisible()) plot = w;
    ASSERT_NE(plot, nullptr);
    EXPECT_EQ(plot->windowTitle(), "Plot!");
    EXPECT_FALSE(plot->isModal());
    EXPECT_TRUE(op().boxes.empty());
    const QPointer<QWidget> alive = plot;
    op().answers.push_back(MsgBoxAnswer::Yes);
    Click("menuFileClose");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(!alive || !alive->isVisible());
}

TEST_F(ProgramTest, CommandsOfWindowsNotYetAvailableSaySo) {
    Start(false);
    NewRun("WINDOWS.MDB");
    op().boxes.clear();
    RegisterWindow("FormPLOT", {});
    window->Command1[3]->click();
    RegisterWindow("FormPLOT", &ShowPlotWindow);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].text, "The plot window is not available in this version of Tarvelin yet.");
    EXPECT_EQ(op().boxes[0].style, MsgBoxStyle::Information);
    EXPECT_FALSE(Flags.BusyFlag);
}

TEST_F(ProgramTest, TheRunMenuListsTheOpenRun) {
    Start(false);
    NewRun("LISTINGS.MDB");
    op().boxes.clear();
    const struct {
        const char* item;
        const char* logged;
    } cases[] = {
        {"menuRunListRunSummary", "Current Date and Time: "},
        {"menuRunListSampleNames", "Samples in "},
        {"menuRunListStandardCounts", "Listing all standard average intensities in file "},
        {"menuRunListStandardCompositions", ""},
    };
    for (const auto& c : cases) {
        Log.LogBuffer.clear();
        Log.WindowPending.clear();
        op().logWindow.clear();
        Click(c.item);
        EXPECT_TRUE(op().boxes.empty()) << c.item << ": " << (op().boxes.empty() ? "" : op().boxes[0].text);
        EXPECT_NE((op().logWindow + Log.WindowPending + Log.LogBuffer).find(c.logged), std::string::npos) << c.item;
        EXPECT_FALSE(Flags.BusyFlag) << c.item;
    }
}

TEST_F(ProgramTest, TheAnalyzeWindowAndTheAnalysisOptionsOpenFromTheMainWindow) {
    Start(false);
    NewRun("ANALYZE.MDB");
    op().boxes.clear();
    window->Command1[1]->click();
    ASSERT_NE(window->AnalyzeWindow(), nullptr);
    EXPECT_TRUE(window->AnalyzeWindow()->isVisible());
    EXPECT_EQ(window->AnalyzeWindow()->windowTitle(), "Analyze!");
    EXPECT_FALSE(window->AnalyzeWindow()->ListAnalyze->isEnabled());  // no samples yet
    EXPECT_TRUE(op().boxes.empty());

    // OK in the options window writes them to the run for the next analysis.
    test::WhenShown<FormANALYSIS>([](FormANALYSIS* w) {
        w->CheckUseInterfFlag->setChecked(true);
        w->Command1->click();
    });
    Click("menuAnalyticalAnalysisOptions");
    RunOptions.UseInterfFlag = false;
    DataRun(1);
    EXPECT_TRUE(RunOptions.UseInterfFlag);

    // The window goes with the run.
    QPointer<FormANALYZE> analyze = window->AnalyzeWindow();
    Click("menuFileClose");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(analyze.isNull());
    EXPECT_EQ(window->AnalyzeWindow(), nullptr);
}

TEST_F(ProgramTest, BusyCommandsKeepTheRealTimeTimersOut) {
    Start(false);
    NewRun("BUSY.MDB");
    const struct {
        const char* window;
        std::function<void()> open;
        bool busy;
    } cases[] = {
        {"FormVIRTUAL", [&] { Click("menuAnalyticalCreateVirtualStandard"); }, true},
        {"FormXRAY", [&] { Click("menuXrayXrayDatabase"); }, true},
        {"FormGETDEAD", [&] { Click("menuAnalyticalUpdateDeadTimeConstants"); }, true},
        {"FormANALYZE", [&] { window->Command1[1]->click(); }, false},
        {"FormPLOT", [&] { window->Command1[3]->click(); }, false},
    };
    for (const auto& c : cases) {
        std::optional<bool> seen;
        RegisterWindow(c.window, [&] { seen = Flags.BusyFlag; });
        c.open();
        RegisterWindow(c.window, {});
        if (std::string_view(c.window) == "FormPLOT") RegisterWindow(c.window, &ShowPlotWindow);
        ASSERT_TRUE(seen.has_value()) << c.window;
        EXPECT_EQ(*seen, c.busy) << c.window;
        EXPECT_FALSE(Flags.BusyFlag) << c.window;
    }
}

TEST_F(ProgramTest, DebugModeOffClearsTheCorrectionDebugToo) {
    SetKey("General", "DebugMode", "-1");
    Start(false);
    EXPECT_TRUE(window->MenuItem("menuOutputDebugMode")->isChecked());
    EXPECT_TRUE(window->MenuItem("menuOutputSaveToDiskLog")->isChecked());
    NewRun("DEBUG.MDB");
    Click("menuOutputDebugMode");
    EXPECT_FALSE(Flags.DebugMode);
    EXPECT_FALSE(ProgramData.DebugZAFFlag);
    Click("menuOutputDebugMode");
    EXPECT_TRUE(Flags.DebugMode);
    EXPECT_FALSE(ProgramData.DebugZAFFlag);
}

// The system ends the program (a termination signal at logout or shutdown)
// while it starts: under the splash screen, as the splash screen closes and
// before the main window is there, and under the start-up's "Confirm Motors
// and Crystal Positions" box. Each ends as the main window's close does:
// status 0, and whatever was opened of the instrument closed.
enum class SignalAt { UnderTheSplash, AsTheSplashCloses, UnderThePositionConfirmation };

class ProgramEndsBySignalTest : public test::ProgramStateTest, public ::testing::WithParamInterface<SignalAt> {};

TEST_P(ProgramEndsBySignalTest, TheProgramClosesAsTheMainWindowsCloseDoes) {
    const SignalAt at = GetParam();
    op().answers.push_back(MsgBoxAnswer::Yes);  // interface the instrument
    // Qt runs the pending events once as it shows a splash screen, so this
    // runs before the splash has a loop of its own: the splash's end (its
    // time, or the signal) comes before that loop, which must not then wait.
    test::WhenShown<FormSPLASH>([at](FormSPLASH* splash) {
        if (at != SignalAt::UnderTheSplash) splash->accept();
        if (at != SignalAt::UnderThePositionConfirmation) std::raise(SIGTERM);
    });
    static int confirmations = 0;
    confirmations = 0;
    if (at == SignalAt::UnderThePositionConfirmation)
        SetMoveConfirmDialog([] {
            ++confirmations;
            // The signal is read as the box comes up.
            std::raise(SIGTERM);
            QCoreApplication::processEvents();
            return ShowFormMOVE2();
        });
    // A program that goes on after the close would keep the loop running:
    // the loops get a bounded number of passes, not a time.
    int passes = 0;
    QTimer guard;
    guard.setInterval(0);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        if (++passes > 200000) QCoreApplication::exit(7);
    });
    guard.start();
    const int status = RunProgram(Executable(), "");
    guard.stop();

    EXPECT_EQ(status, 0);
    EXPECT_FALSE(Demo.DemoInitialized) << "the interface was left open";
    if (at == SignalAt::UnderTheSplash) {
        EXPECT_TRUE(op().boxes.empty()) << "the program started after the splash";
        EXPECT_EQ(op().answers.size(), 1u);
    }
    if (at == SignalAt::UnderThePositionConfirmation) {
        // The instrument was interfaced before the close.
        EXPECT_TRUE(op().answers.empty());
        EXPECT_EQ(confirmations, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryStage, ProgramEndsBySignalTest,
                         ::testing::Values(SignalAt::UnderTheSplash, SignalAt::AsTheSplashCloses,
                                           SignalAt::UnderThePositionConfirmation),
                         [](const ::testing::TestParamInfo<SignalAt>& info) {
                             switch (info.param) {
                                 case SignalAt::UnderTheSplash: return std::string("UnderTheSplash");
                                 case SignalAt::AsTheSplashCloses: return std::string("AsTheSplashCloses");
                                 default: return std::string("UnderThePositionConfirmation");
                             }
                         });

}  // namespace
}  // namespace tarvelin
