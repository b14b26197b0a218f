// Closing the main window while an automated traverse runs on the simulated
// instrument: the operator is asked first, No keeps the run going, Yes stops
// it with the lines already stored kept and the instrument safe, then the
// program closes as always. The acquisition timer is the test's own ticks on
// the driven clock.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <csignal>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <QAction>

#include "acquisition/activity_start.h"
#include "acquisition/peak_selection.h"
#include "acquisition/sample_acquisition_fixture.h"
#include "acquisition/stage_map.h"
#include "app/tarv_form.h"
#include "app/windows/FormMAIN.h"
#include "base/activity_start.h"
#include "base/clock.h"
#include "base/errors.h"
#include "base/config_tables.h"
#include "base/files.h"
#include "base/program_data.h"
#include "base/windows/qt_operator.h"
#include "database/current_parameters.h"
#include "database/engine.h"
#include "database/transactions.h"
#include "instrument/process_flags.h"
#include "database/position_database.h"
#include "database/position_fixture.h"
#include "database/position_samples.h"
#include "instrument/demo/demo.h"
#include "positions/automate_engine.h"
#include "positions/digitize.h"
#include "positions/fake_position_view.h"
#include "positions/position_lists.h"

namespace tarvelin {
namespace {

class CloseDuringAutomationTest : public test::SampleAcquisitionTest {
protected:
    void SetUp() override {
        SampleAcquisitionTest::SetUp();
        // The close re-reads the settings and tables of the program folder.
        for (const auto& entry : std::filesystem::directory_iterator(TARVELIN_PROGRAM_FOLDER)) {
            const std::string name = entry.path().filename().string();
            if (entry.is_regular_file() && !entry.path().extension().empty() &&
                !std::filesystem::exists(folder() + name))
                CopyShippedFile(name);
        }
        std::filesystem::create_directories(folder() + "UserData");
        Files.ProgramIniFile = folder() + "TARVELIN.INI";
        Files.UserDatabaseFile = folder() + "USER.MDB";
        Files.PositionDatabaseFile = folder() + "POSITION.MDB";
        PositionOpenNewFile();
        PositionLists = {};
        Automation = {};
        AutomationSetups = {};
        Settings.IncrementXForAdditionalPoints = 0;
        Settings.IncrementYForReStandardizations = 0;
        Settings.DefaultBlankBeamFlag = true;
        RunOptions.UseConfirmDuringAcquisition = false;
        RunOptions.AutomateNewSampleBasisFlag = 0;
        RunOptions.UseAutoFocusFlag = false;
        RunOptions.UseBeamDeflection = false;
        Add(Sample(1, "Quartz", 101));
        Add(Sample(2, "base"));
        for (int i = 1; i <= 5; ++i) Tick();

        // An unknown of four points along X, to be acquired.
        PositionSampleRecord s;
        s.Types = 2;
        s.Numbers = 1;
        s.Names = "traverse";
        s.KiloVolts = 15;
        s.BeamCurrents = 20;
        s.BeamSizes = 1;
        s.TakeOffs = 40;
        PositionAddSample(1, s);
        for (std::int16_t n = 1; n <= 4; ++n) {
            PositionRecord p;
            p.StageX = 100.0f + 5.0f * static_cast<float>(n);
            p.StageY = 200;
            p.GrainNumber = 1;
            PositionAddPosition(1, n, p);
        }
        PositionLoadList(0, view);
        for (int i = 0; i < view.ListCount(); ++i) view.ListSetSelected(i, true);
        op().boxes.clear();
    }
    void TearDown() override {
        Automation = {};
        SampleAcquisitionTest::TearDown();
    }

    // The lines stored of the traverse's sample, the run's third.
    int StoredLines() {
        if (SampleIndex.NumberOfSamples < 3) return 0;
        return Row(3).DataRows;
    }
    // Ticks until `lines` lines are stored and the next one is being counted.
    void TickUntilCounting(int lines) {
        for (int i = 0; i < 200000 && StoredLines() < lines; ++i) Tick();
        ASSERT_EQ(StoredLines(), lines);
        for (int i = 0; i < 200000 && !Flags.SampleInProgress; ++i) Tick();
        Tick(3);
        ASSERT_TRUE(Flags.SampleInProgress) << "no line being counted";
    }
    // Ticks until `lines` lines are stored and the automation moves on,
    // no line being counted.
    void TickUntilBetweenPoints(int lines) {
        for (int i = 0; i < 200000 && !(StoredLines() >= lines && !Flags.SampleInProgress && Flags.MoveInProgress);
             ++i)
            Tick();
        ASSERT_EQ(StoredLines(), lines);
        ASSERT_TRUE(Flags.AutomateInProgress && Flags.MoveInProgress && !Flags.SampleInProgress)
            << "not between points";
    }
    // The automation's run, started from the first line on.
    void StartTraverse() {
        std::array<bool, 8> actions{};
        actions[5] = true;  // acquire the unknowns
        AcquireStartAutomate(view, actions);
        ASSERT_TRUE(Flags.AutomateInProgress);
    }
    // The stop has left the instrument idle as only the common stop does:
    // every flag down, the other instances told, the beam blanked.
    void ExpectStoppedThroughTheCommonStop() {
        EXPECT_FALSE(AnyTickActivity());
        EXPECT_FALSE(Flags.AbortFlag);
        EXPECT_FALSE(Flags.BusyFlag);
        EXPECT_FALSE(RunOptions.AutomatePaused);
        EXPECT_TRUE(RealtimeProcessFlagsGet(2, 0)) << "the other instances still read this one as busy";
        EXPECT_FALSE(Instrument.BeamOn);
    }
    // The traverse's lines in the run on disk, each with its point and counts.
    void ExpectTraverseLines(const std::string& run, int lines) {
        Files.RunFileName = run;
        DataGetMDBIndex(run);
        ASSERT_EQ(SampleIndex.NumberOfSamples, 3);
        EXPECT_EQ(Row(1).DataRows, 0) << "the standard";
        EXPECT_EQ(Row(2).DataRows, 0) << "the sample before";
        const SampleRecord traverse = Row(3);
        EXPECT_EQ(traverse.Names, "traverse");
        ASSERT_EQ(traverse.DataRows, lines);
        for (int l = 1; l <= lines; ++l) {
            EXPECT_NEAR(traverse.StagePositions[l][1], 100.0f + 5.0f * static_cast<float>(l), 0.01f) << l;
            EXPECT_GT(traverse.OnCount[1][l], 0) << l;
        }
    }
    std::vector<std::string> Texts() {
        std::vector<std::string> texts;
        for (const test::ShownBox& b : op().boxes) texts.push_back(b.title + ": " + b.text);
        return texts;
    }

    test::FakePositionView view;

private:
    test::Restore<ProgramFiles> files_{Files};
    test::Restore<AutomationSetupOptions> setups_{AutomationSetups};
    test::Restore<ProgramSettings> settings_{Settings};
    test::Restore<RunOptionSet> options_{RunOptions};
};

TEST_F(CloseDuringAutomationTest, NoKeepsTheRunGoingAndYesStopsItKeepingTheStoredLinesThenCloses) {
    const std::string run = Files.RunFileName;
    ASSERT_FALSE(run.empty());
    FormMAIN window;
    window.show();
    std::array<bool, 8> actions{};
    actions[5] = true;  // acquire the unknowns
    AcquireStartAutomate(view, actions);
    ASSERT_TRUE(Flags.AutomateInProgress);
    ASSERT_NO_FATAL_FAILURE(TickUntilCounting(1));
    op().boxes.clear();

    const std::string question =
        "FormMAIN: Sample automation is in progress. Do you want to stop it and close Tarvelin?";
    // No: nothing else is asked and the traverse goes on to its next line.
    op().answers = {MsgBoxAnswer::No};
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(Texts(), std::vector<std::string>{question});
    EXPECT_EQ(op().boxes[0].style, MsgBoxStyle::YesNo + MsgBoxStyle::Question + MsgBoxStyle::DefaultButton2);
    EXPECT_EQ(Files.RunFileName, run);
    EXPECT_TRUE(Flags.AutomateInProgress);
    ASSERT_NO_FATAL_FAILURE(TickUntilCounting(2));

    // Yes: the automation stops at once with its two stored lines, the beam
    // is blanked, and the program asks about the run as always and closes;
    // no step of the stop fails and no file is reported held. (The questions
    // after those two are the close's own: a standard not yet acquired, the
    // first usage record, and positions outside the limits of the shipped
    // tables the close reads again, which are not this instrument's.)
    op().boxes.clear();
    Instrument.BeamOn = true;
    op().answers = {MsgBoxAnswer::Yes, MsgBoxAnswer::Yes, MsgBoxAnswer::No};
    EXPECT_TRUE(window.close());
    EXPECT_FALSE(window.isVisible());
    const std::vector<std::string> texts = Texts();
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[0], question);
    EXPECT_EQ(texts[1], "TarvFormCloseFile: Are you sure you want to close the current Tarvelin file " + run + "?");
    for (const std::string& t : texts) {
        EXPECT_EQ(t.find("AcquireStop"), std::string::npos) << t;
        EXPECT_EQ(t.find("is held by"), std::string::npos) << t;
        EXPECT_EQ(t.find("is in use by"), std::string::npos) << t;
    }
    EXPECT_FALSE(AnyTickActivity());
    EXPECT_FALSE(Flags.AbortFlag);
    EXPECT_TRUE(Files.RunFileName.empty());
    EXPECT_FALSE(Instrument.BeamOn);
    EXPECT_FALSE(Demo.DemoInitialized);

    // The run keeps the lines stored before the close, each whole.
    Files.RunFileName = run;
    DataGetMDBIndex(run);
    ASSERT_EQ(SampleIndex.NumberOfSamples, 3);
    const SampleRecord traverse = Row(3);
    EXPECT_EQ(traverse.Names, "traverse");
    ASSERT_EQ(traverse.DataRows, 2);
    for (int l = 1; l <= 2; ++l) {
        EXPECT_NEAR(traverse.StagePositions[l][1], 100.0f + 5.0f * static_cast<float>(l), 0.01f) << l;
        EXPECT_GT(traverse.OnCount[1][l], 0) << l;
    }
}

// The close can come through the events the acquisition tick lets through
// while it starts a point: the tick is not pulled from under itself. It sees
// the stop as it unwinds and stops the run; the window closes on its next
// try (the retry timer's close, made here by the test), without asking again.
TEST_F(CloseDuringAutomationTest, ACloseThroughTheTicksOwnEventsLetsTheTickStopTheRun) {
    const std::string run = Files.RunFileName;
    FormMAIN window;
    window.show();
    StartTraverse();
    ASSERT_NO_FATAL_FAILURE(TickUntilCounting(1));
    op().boxes.clear();

    bool closedInTick = false, runningWhenAsked = false;
    std::function<void()> previous;
    previous = SetEventPump([&] {
        if (!closedInTick && AcquirePositionCountTickRunning()) {
            closedInTick = true;
            op().answers = {MsgBoxAnswer::Yes};
            EXPECT_FALSE(window.close());
            runningWhenAsked = Flags.AutomateInProgress && Flags.AbortFlag;
        }
        if (previous) previous();
    });
    for (int i = 0; i < 200000 && !closedInTick; ++i) Tick();
    SetEventPump(previous);
    ASSERT_TRUE(closedInTick);
    EXPECT_TRUE(runningWhenAsked) << "the close stopped the run from under its tick";
    // The run has stopped; what is left (the stage on its way to the next
    // point) the next try of the close stops.
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(Flags.AutomateInProgress);
    EXPECT_FALSE(Flags.SampleInProgress);
    EXPECT_EQ(StoredLines(), 2);
    EXPECT_EQ(Texts(), std::vector<std::string>{
                           "FormMAIN: Sample automation is in progress. Do you want to stop it and close Tarvelin?"});

    op().boxes.clear();
    op().answers = {MsgBoxAnswer::Yes, MsgBoxAnswer::No};
    EXPECT_TRUE(window.close());
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(AnyTickActivity());
    ASSERT_FALSE(op().boxes.empty());
    EXPECT_EQ(Texts()[0], "TarvFormCloseFile: Are you sure you want to close the current Tarvelin file " + run + "?");
    EXPECT_TRUE(Files.RunFileName.empty());
    Files.RunFileName = run;
    DataGetMDBIndex(run);
    EXPECT_EQ(StoredLines(), 2);
}

// File > Exit while a point is counted asks what the close box asks, and on
// Yes stops the run through the common stop before the run is closed; No
// keeps both the run and the program going.
TEST_F(CloseDuringAutomationTest, ExitAsksAsTheCloseBoxAndStopsTheRunBeforeClosingIt) {
    const std::string run = Files.RunFileName;
    FormMAIN window;
    window.show();
    ASSERT_NO_FATAL_FAILURE(StartTraverse());
    ASSERT_NO_FATAL_FAILURE(TickUntilCounting(1));
    ASSERT_TRUE(RealtimeProcessFlagsGet(2, 1));
    op().boxes.clear();
    const std::string question =
        "FormMAIN: Sample automation is in progress. Do you want to stop it and close Tarvelin?";

    op().answers = {MsgBoxAnswer::No};
    window.MenuItem("menuFileExit")->trigger();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(Texts(), std::vector<std::string>{question});
    EXPECT_EQ(Files.RunFileName, run);
    EXPECT_TRUE(Flags.AutomateInProgress);
    ASSERT_NO_FATAL_FAILURE(TickUntilCounting(2));

    // When the run is asked about, the automation has already stopped.
    op().boxes.clear();
    std::vector<bool> runningWhenAsked;
    op().onBox = [&](const test::ShownBox&) { runningWhenAsked.push_back(AnyTickActivity()); };
    Instrument.BeamOn = true;
    op().answers = {MsgBoxAnswer::Yes, MsgBoxAnswer::Yes, MsgBoxAnswer::No};
    window.MenuItem("menuFileExit")->trigger();
    op().onBox = nullptr;
    EXPECT_FALSE(window.isVisible());
    const std::vector<std::string> texts = Texts();
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[0], question);
    EXPECT_EQ(texts[1], "TarvFormCloseFile: Are you sure you want to close the current Tarvelin file " + run + "?");
    ASSERT_GE(runningWhenAsked.size(), 2u);
    EXPECT_TRUE(runningWhenAsked[0]);
    EXPECT_FALSE(runningWhenAsked[1]) << "the run was closed under the automation";
    for (const std::string& t : texts) EXPECT_EQ(t.find("AcquireStop"), std::string::npos) << t;
    ExpectStoppedThroughTheCommonStop();
    EXPECT_TRUE(Files.RunFileName.empty());
    ExpectTraverseLines(run, 2);
}

// Between two points (the stage on its way, no line counted) nothing that
// closes, replaces or rewrites the run can be chosen, and the commands come
// back the moment the automation has stopped.
TEST_F(CloseDuringAutomationTest, BetweenPointsTheRunCommandsWaitForTheAutomation) {
    const std::string run = Files.RunFileName;
    FormMAIN window;
    window.show();
    ASSERT_NO_FATAL_FAILURE(StartTraverse());
    ASSERT_NO_FATAL_FAILURE(TickUntilBetweenPoints(1));
    op().boxes.clear();

    const char* const commands[] = {"menuFileNew",     "menuFileOpen",    "menuFileFindFile",
                                    "menuFileSaveAs",  "menuFileCompact", "menuFileClose",
                                    "menuFileFileInformation"};
    for (const char* item : commands) {
        SCOPED_TRACE(item);
        EXPECT_FALSE(window.MenuItem(item)->isEnabled());
        window.MenuItem(item)->trigger();  // as a shortcut would
    }
    for (QAction* recent : window.MenuFileArray()) EXPECT_FALSE(recent->isEnabled());
    EXPECT_EQ(Texts(), std::vector<std::string>{});
    EXPECT_EQ(Files.RunFileName, run);
    EXPECT_TRUE(Flags.AutomateInProgress);
    // The automation goes on to its next point.
    ASSERT_NO_FATAL_FAILURE(TickUntilBetweenPoints(2));

    // Stopped, the run's commands are back and no flag is left set.
    Flags.AbortFlag = true;
    for (int i = 0; i < 200000 && AnyTickActivity(); ++i) Tick();
    ExpectStoppedThroughTheCommonStop();
    for (const char* item : {"menuFileSaveAs", "menuFileCompact", "menuFileClose", "menuFileFileInformation"})
        EXPECT_TRUE(window.MenuItem(item)->isEnabled()) << item;
    ExpectTraverseLines(run, 2);
}

// The run's close reached by any other road while the automation runs asks
// first and stops the run through the common stop, or keeps both.
TEST_F(CloseDuringAutomationTest, TheRunsCloseItselfStopsTheAutomationFirstOrKeepsIt) {
    const std::string run = Files.RunFileName;
    FormMAIN window;
    ASSERT_NO_FATAL_FAILURE(StartTraverse());
    ASSERT_NO_FATAL_FAILURE(TickUntilBetweenPoints(1));
    op().boxes.clear();
    const std::string question =
        "TarvFormCloseFile: Sample automation is in progress. Do you want to stop it and close the current Tarvelin "
        "file?";

    op().answers = {MsgBoxAnswer::No};
    EXPECT_THROW(TarvFormCloseFile(), Abort);
    EXPECT_EQ(Texts(), std::vector<std::string>{question});
    EXPECT_EQ(Files.RunFileName, run);
    EXPECT_TRUE(Flags.AutomateInProgress);
    ASSERT_NO_FATAL_FAILURE(TickUntilBetweenPoints(2));

    op().boxes.clear();
    Instrument.BeamOn = true;
    op().answers = {MsgBoxAnswer::Yes, MsgBoxAnswer::Yes, MsgBoxAnswer::Yes, MsgBoxAnswer::No};
    TarvFormCloseFile();
    const std::vector<std::string> texts = Texts();
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[0], question);
    EXPECT_EQ(texts[1], "TarvFormCloseFile: Are you sure you want to close the current Tarvelin file " + run + "?");
    ExpectStoppedThroughTheCommonStop();
    EXPECT_TRUE(Files.RunFileName.empty());
    // The next close of the program has nothing running to ask about.
    op().boxes.clear();
    EXPECT_TRUE(window.close());
    for (const std::string& t : Texts()) EXPECT_EQ(t.find("in progress"), std::string::npos) << t;
    ExpectTraverseLines(run, 2);
}

// A termination signal (logout, system shutdown) while a modal box is up:
// the box gives way with its default answer, and the program closes as the
// system forces it, asking nothing: the pending transaction settled, the
// automation stopped with its stored lines whole, the run left as it is,
// the instrument left safe and its interface closed.
TEST_F(CloseDuringAutomationTest, ATerminationSignalUnderAModalBoxStopsTheRunAndEndsTheProgram) {
    const std::string run = Files.RunFileName;
    FormMAIN window;
    window.show();
    StartTraverse();
    ASSERT_NO_FATAL_FAILURE(TickUntilCounting(2));
    TransactionBegin("test", run);
    op().boxes.clear();
    Instrument.BeamOn = true;

    QtOperator boxes;
    // Raised from within the box's own loop, as the system would.
    QTimer::singleShot(0, [] { std::raise(SIGTERM); });
    EXPECT_EQ(boxes.MsgBox("Click OK or hit <enter> when ready to unblank beam",
                           MsgBoxStyle::YesNo + MsgBoxStyle::Question + MsgBoxStyle::DefaultButton2, "Test"),
              MsgBoxAnswer::No);
    // The close waits for the loops it came through to unwind.
    while (window.isVisible()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_FALSE(Flags.AutomateInProgress);
    EXPECT_FALSE(Flags.SampleInProgress);
    EXPECT_FALSE(Flags.MoveInProgress);
    // The pending transaction is settled as the box's default answer does: kept.
    const std::vector<std::string> texts = Texts();
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const std::string& t) {
        return t.rfind("TransactionUnload: The program is attempting to terminate the application, from procedure "
                       "FormMAIN.Form_QueryUnload.",
                       0) == 0;
    }));
    Transactions.TransactionPendingFlag = 0;
    for (const std::string& t : texts) {
        EXPECT_EQ(t.find("Do you want to stop it"), std::string::npos) << t;
        EXPECT_EQ(t.find("TarvFormCloseFile"), std::string::npos) << t;
    }
    EXPECT_EQ(Files.RunFileName, run);  // nothing asked, the run not closed
    EXPECT_FALSE(Instrument.BeamOn);
    EXPECT_FALSE(Demo.DemoInitialized);
    EXPECT_TRUE(RealtimeProcessFlagsGet(2, 0));

    DataGetMDBIndex(run);
    const SampleRecord traverse = Row(3);
    ASSERT_EQ(traverse.DataRows, 2);
    for (int l = 1; l <= 2; ++l) EXPECT_GT(traverse.OnCount[1][l], 0) << l;
}

// The system ends the program (a termination signal, the desktop session's
// end) while the close's own question is up, asked through File > Exit or
// the close box during the automation. The question gives way and the close
// is the system's all the same: the automation stops with the lines stored
// before the signal and no more, the pending transaction is settled, the
// beam blanked, the run left as it is, and the program's loop ends.
enum class CloseRoad { CloseBox, FileExit };
enum class SystemEnd { TerminationSignal, SessionEnd };
struct SystemCloseCase {
    const char* name;
    CloseRoad road;
    SystemEnd end;
};

class SystemCloseUnderTheQuestionTest : public CloseDuringAutomationTest,
                                        public ::testing::WithParamInterface<SystemCloseCase> {};

TEST_P(SystemCloseUnderTheQuestionTest, TheSystemsCloseWinsAndEndsTheProgram) {
    const SystemCloseCase& c = GetParam();
    const std::string run = Files.RunFileName;
    FormMAIN window;
    window.show();
    ASSERT_NO_FATAL_FAILURE(StartTraverse());
    ASSERT_NO_FATAL_FAILURE(TickUntilCounting(2));
    const int linesAtTheSignal = StoredLines();
    // A transaction some writer left pending, known to the engine and the
    // flag: a writer's own holds the operator, under which nothing is asked.
    Workspace::BeginTransaction();
    Transactions.TransactionPendingFlag = 1;
    op().boxes.clear();
    Instrument.BeamOn = true;

    const std::string question = "Sample automation is in progress. Do you want to stop it and close Tarvelin?";
    int questions = 0;
    op().onBox = [&](const test::ShownBox& b) {
        if (b.text != question) return;
        ++questions;
        // The question in its own loop, as the operator sees it; the system
        // ends the program from within that loop.
        QTimer::singleShot(0, [&c] {
            if (c.end == SystemEnd::TerminationSignal) {
                std::raise(SIGTERM);
            } else {
                // What the session manager's end of the session sends.
                QEvent quit(QEvent::Quit);
                QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
            }
        });
        QtOperator boxes;
        op().answers.push_front(boxes.MsgBox(b.text, b.style, b.title));
    };
    QTimer::singleShot(0, &window, [&] {
        if (c.road == CloseRoad::FileExit) window.MenuItem("menuFileExit")->trigger();
        else window.close();
    });
    // A program that goes on after the close would keep the loop running:
    // the loop is given a bounded number of passes, not a time.
    int passes = 0;
    QTimer guard;
    guard.setInterval(0);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        if (++passes > 200000) QCoreApplication::exit(1);
    });
    guard.start();
    const int exitCode = QCoreApplication::exec();
    guard.stop();
    op().onBox = nullptr;

    EXPECT_EQ(exitCode, 0) << "the program went on after the system's close";
    EXPECT_EQ(questions, 1);
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(Flags.AutomateInProgress);
    EXPECT_FALSE(Flags.SampleInProgress);
    EXPECT_FALSE(AnyTickActivity());
    const std::vector<std::string> texts = Texts();
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const std::string& t) {
        return t.rfind("TransactionUnload: The program is attempting to terminate the application", 0) == 0;
    })) << "the pending transaction was not settled";
    Transactions.TransactionPendingFlag = 0;
    for (const std::string& t : texts) EXPECT_EQ(t.find("TarvFormCloseFile"), std::string::npos) << t;
    EXPECT_EQ(Files.RunFileName, run);  // the system's close leaves the run as it is
    EXPECT_FALSE(Instrument.BeamOn);
    EXPECT_FALSE(Demo.DemoInitialized);

    // The run opens whole, with the lines stored before the signal and no more.
    test::PlainSqlite db(run);
    EXPECT_EQ(db.One("PRAGMA integrity_check"), "ok");
    ASSERT_NO_FATAL_FAILURE(ExpectTraverseLines(run, linesAtTheSignal));
}

INSTANTIATE_TEST_SUITE_P(
    Roads, SystemCloseUnderTheQuestionTest,
    ::testing::Values(SystemCloseCase{"CloseBoxSignal", CloseRoad::CloseBox, SystemEnd::TerminationSignal},
                      SystemCloseCase{"FileExitSignal", CloseRoad::FileExit, SystemEnd::TerminationSignal},
                      SystemCloseCase{"CloseBoxSessionEnd", CloseRoad::CloseBox, SystemEnd::SessionEnd},
                      SystemCloseCase{"FileExitSessionEnd", CloseRoad::FileExit, SystemEnd::SessionEnd}),
    [](const ::testing::TestParamInfo<SystemCloseCase>& info) { return std::string(info.param.name); });

// A termination signal while a start's question is up: the box gives way,
// and whatever it answers the start goes no further. Nothing starts, moves
// or sends after the signal; the other instances read this one as idle, the
// interface is closed and the program's loop ends. An activity the
// acquisition timer serves asks its first questions from its opening step
// (the crystal and PHA of each spectrometer): the timer may tick again
// before the close runs, and nothing goes on there either.
struct StartQuestionCase {
    const char* name;
    const char* question;  // the beginning of "title: text"
    std::function<void(CloseDuringAutomationTest&)> arrange;
    std::function<void(CloseDuringAutomationTest&)> start;
};

class TerminationUnderAStartsQuestionTest : public CloseDuringAutomationTest,
                                            public ::testing::WithParamInterface<StartQuestionCase> {
public:
    static TerminationUnderAStartsQuestionTest& Of(CloseDuringAutomationTest& t) {
        return static_cast<TerminationUnderAStartsQuestionTest&>(t);
    }
    // As "Run Selected Samples" starts the automation of `actions`.
    void StartAutomation(std::array<bool, 8> actions) {
        OperatorStart("AcquireStartAutomate", [&] { AcquireStartAutomate(view, actions); });
    }
    // The acquisition timer serves what was started until the case's
    // question has been asked, then ticks on a few times more.
    void TickUntilAsked() {
        for (int i = 0; i < 20000 && asked == 0; ++i) Tick();
        Tick(3);
    }
    // As the Acquire! window's button starts its activity.
    void Click(AcquireButton button) {
        AcquireButtonClick(button);
        TickUntilAsked();
    }
    // A PHA setting beyond the hardware's range, which the opening step of
    // every activity asks about before it sends it: the channels' baseline
    // 0.5 and window 4.5 together exceed 4 V.
    static void InvalidPHA() {
        RunOptions.UseAutomatedPHAControlFlag = true;
        DataRun(2);
        Settings.PHAHardwarePresent = true;
        Settings.PHAHardwareType = 0;
        ProgramData.PHAVoltageRange = 4;
        Instrument.IgnoreInvalidPHA = false;
    }
    // The scan ranges and count times of the current sample's channels.
    void ScanParameters() {
        SampleRecord last = Row(SampleIndex.NumberOfSamples);
        DataCurrent(1, last);
        for (int c = 1; c <= last.ChannelCount; ++c) {
            CurrentParameters.CurWaveScanLoPeak[c] = 47000;
            CurrentParameters.CurWaveScanHiPeak[c] = 49000;
            CurrentParameters.CurWaveScanPoint[c] = 10;
            CurrentParameters.CurPeakScanLoPeak[c] = 47500;
            CurrentParameters.CurPeakScanHiPeak[c] = 48500;
            CurrentParameters.CurPeakScanPoint[c] = 10;
            CurrentParameters.CurWaveCountTime[c] = 0.2f;
            CurrentParameters.CurPeakCountTime[c] = 0.8f;
            CurrentParameters.CurQuickCountTime[c] = 0.2f;
        }
        DataCurrent(2, last);
    }
    // A wavescan sample of Fe ka on spectrometer 1 as the current sample.
    void AddWavescanSample() {
        SampleRecord s = Sample(3, "Scan");
        s.AnalyzedChannelCount = s.ChannelCount = 1;
        s.Symbol[2].clear();
        s.Xray[2].clear();
        Add(s);
        ScanParameters();
    }
    // An unknown of Si ka on the fixed spectrometer alone as the current
    // sample.
    void AddFixedSample() {
        SampleRecord s = Sample(2, "fixed");
        s.AnalyzedChannelCount = s.ChannelCount = 1;
        s.Symbol[1] = s.Symbol[2];
        s.Xray[1] = s.Xray[2];
        s.Motor[1] = 0;
        s.Crystal[1] = s.Crystal[2];
        s.Crystal2d[1] = s.Crystal2d[2];
        s.StdAssign[1] = s.StdAssign[2];
        s.BackgroundType[1] = s.BackgroundType[2];
        s.Symbol[2].clear();
        s.Xray[2].clear();
        Add(s);
    }
    // A grid of 2500 points into the position sample, appended to its
    // points; the grid's window asks about so many as it takes its fields.
    void DigitizeLargeGrid() {
        op().answers.push_back(MsgBoxAnswer::Yes);  // append to the sample
        DigitizeContext context = Digitizing();
        DigitizeGrid(1, context, Dialog([] {
                         GridFields f;
                         f.Start = {"100", "100", "0"};
                         f.Stop = {"200", "200", "0"};
                         f.XStep = f.YStep = "2";
                         DigitizeSaveGrid(f);
                     }));
    }
    // The acquisition takes the run's current sample as its working one.
    void WorkOnTheCurrentSample() { records.WorkingSample = Row(SampleIndex.NumberOfSamples); }
    // What the digitize window's generators store into: the traverse's
    // position sample, selected, with its four points.
    DigitizeContext Digitizing() { return DigitizeContext{view, fields, [](bool) {}, {}}; }
    // A generator's own window, which sets what it generates on OK.
    std::function<bool()> Dialog(std::function<void()> ok = {}) {
        return [this, ok] {
            if (ok) ok();
            ++dialogs;
            return true;
        };
    }

    int asked = 0;    // the case's question, once shown
    int dialogs = 0;  // generator windows that took their fields (OK)
    DigitizeFields fields;

private:
    test::Restore<ProgramDataState> programData_{ProgramData};
    test::Restore<PeakSelection> peaks_{PeakSelections};
    test::Restore<ConfigTables> tables_{Tables};
    test::Restore<DigitizeSettingsState> digitize_{DigitizeSettings};
};

std::array<bool, 8> Acquiring(bool calibrate) {
    std::array<bool, 8> actions{};
    actions[3] = calibrate;
    actions[5] = true;  // acquire the unknowns
    return actions;
}

// What the instrument and the files hold: none of it may change from the
// question on.
struct HeldState {
    std::array<float, 5> motors{};   // the program's picture of the motors
    std::array<float, 5> targets{};  // where the simulator was last sent
    std::array<float, 4> countTimes{};
    std::array<float, 4> biases{};  // the PHA sent
    std::array<float, 3> column{};  // the kilovolts, beam current and size sent
    std::int16_t lines = 0;
    std::int16_t points = 0;  // of the traverse's position sample
    float nominal = 0;

    static HeldState Now() {
        HeldState h;
        for (std::size_t m = 1; m <= 4; ++m) {
            h.motors[m] = Instrument.MotorPositions[static_cast<int>(m)];
            h.targets[m] = Demo.DemoTargetPositions[static_cast<int>(m)];
        }
        for (std::size_t n = 1; n <= 3; ++n) {
            h.countTimes[n] = Demo.DemoCountTimes[static_cast<int>(n)];
            h.biases[n] = Instrument.LastBiases[static_cast<int>(n)];
        }
        const DemoInstrumentRecord& sent = Demo.DemoInstrumentState;
        h.column = {sent.KiloVolts, sent.BeamCurrent, sent.BeamSize};
        h.lines = SampleIndex.LastLineNumber;
        h.points = PositionGetNumberOfRows(1);
        h.nominal = ProgramData.NominalBeam;
        return h;
    }
};

TEST_P(TerminationUnderAStartsQuestionTest, NothingStartsAndTheProgramEnds) {
    const StartQuestionCase& c = GetParam();
    const std::string run = Files.RunFileName;
    FormMAIN window;
    window.show();
    c.arrange(*this);
    op().boxes.clear();
    // A sample the start made for its activity goes again with it.
    const std::int16_t samples = SampleIndex.NumberOfSamples;

    HeldState atTheQuestion;
    std::vector<bool> busyAfter;  // whether anything ran at each box after the question
    op().onBox = [&](const test::ShownBox& b) {
        if (asked > 0) busyAfter.push_back(AnyActivityOrStart() && !Flags.AbortFlag);
        if ((b.title + ": " + b.text).rfind(c.question, 0) != 0) return;
        if (++asked > 1) return;
        atTheQuestion = HeldState::Now();
        QTimer::singleShot(0, [] { std::raise(SIGTERM); });
        QtOperator boxes;
        op().answers.push_front(boxes.MsgBox(b.text, b.style, b.title));
    };
    QTimer::singleShot(0, &window, [&] { EntryPoint("test", [&] { c.start(*this); }); });
    int passes = 0;
    QTimer guard;
    guard.setInterval(0);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        if (++passes > 200000) QCoreApplication::exit(1);
    });
    guard.start();
    const int exitCode = QCoreApplication::exec();
    guard.stop();
    op().onBox = nullptr;

    EXPECT_EQ(exitCode, 0) << "the program went on after the system's close";
    ASSERT_EQ(asked, 1) << "the question was not asked, or asked again";
    EXPECT_FALSE(window.isVisible());
    for (const bool busy : busyAfter) EXPECT_FALSE(busy) << "something ran on after the question";
    EXPECT_FALSE(AnyTickActivity());
    EXPECT_FALSE(ActivityStart.ActivityStarting);
    EXPECT_FALSE(Flags.AutomateInProgress);
    EXPECT_TRUE(RealtimeProcessFlagsGet(2, 0)) << "the other instances read this one as busy";
    EXPECT_FALSE(Demo.DemoInitialized) << "the interface was left open";
    EXPECT_FALSE(Instrument.BeamOn);
    EXPECT_EQ(dialogs, 0) << "a generator's window went on to its OK";
    Transactions.TransactionPendingFlag = 0;
    DataGetMDBIndex(run);
    const HeldState atTheEnd = HeldState::Now();
    for (std::size_t m = 1; m <= 4; ++m) {
        EXPECT_EQ(atTheEnd.motors[m], atTheQuestion.motors[m]) << "motor " << m << " moved";
        // The stop holds a motor where it stands: no move.
        if (atTheEnd.targets[m] != atTheEnd.motors[m]) {
            EXPECT_EQ(atTheEnd.targets[m], atTheQuestion.targets[m]) << "motor " << m << " was sent";
        }
    }
    for (std::size_t n = 1; n <= 3; ++n) {
        EXPECT_EQ(atTheEnd.countTimes[n], atTheQuestion.countTimes[n]) << "counter " << n << " started";
        EXPECT_EQ(atTheEnd.biases[n], atTheQuestion.biases[n]) << "the PHA of counter " << n << " was sent";
    }
    EXPECT_EQ(atTheEnd.column, atTheQuestion.column) << "column conditions were sent";
    EXPECT_EQ(atTheEnd.nominal, atTheQuestion.nominal) << "the nominal beam was taken";
    EXPECT_EQ(SampleIndex.NumberOfSamples, samples) << "a sample was made";
    EXPECT_EQ(atTheEnd.lines, atTheQuestion.lines) << "a line was stored";
    EXPECT_EQ(atTheEnd.points, atTheQuestion.points) << "a position was digitized";
}

using T = TerminationUnderAStartsQuestionTest;
constexpr const char* kInvalidPHA = "RealtimeSetPHAParameters: Warning- PHA baseline of";

INSTANTIATE_TEST_SUITE_P(
    Questions, TerminationUnderAStartsQuestionTest,
    ::testing::Values(
        // Yes (the default) would run the automation.
        StartQuestionCase{"AutomationConfirm",
                          "AutomateConfirmSelected: Number of Standard Position Samples:",
                          [](CloseDuringAutomationTest&) {},
                          [](CloseDuringAutomationTest& t) {
                              static_cast<TerminationUnderAStartsQuestionTest&>(t).StartAutomation(Acquiring(false));
                          }},
        // Cancel is the default here; the start stops either way.
        StartQuestionCase{"AutomationCalibrateNote", "AcquireStartAutomate: Note that Calibrate Peak Positions",
                          [](CloseDuringAutomationTest&) { RunOptions.AutomateNewSampleBasisFlag = 2; },
                          [](CloseDuringAutomationTest& t) {
                              static_cast<TerminationUnderAStartsQuestionTest&>(t).StartAutomation(Acquiring(true));
                          }},
        // Yes (the default) would start the nominal beam's measurement.
        StartQuestionCase{"NominalBeam", "AcquireCheckNominal: Nominal beam current is zero.",
                          [](CloseDuringAutomationTest&) {
                              ProgramData.NominalBeam = 0;
                              DataRun(2);
                          },
                          [](CloseDuringAutomationTest&) {
                              bool asked = false;
                              AcquireCheckNominal(asked);
                          }},
        // OK (the default) would take the Faraday cup out and unblank the beam.
        StartQuestionCase{"StageMapBeamOn", "RealTimeConfirmFaraday: Beam current may be greater than",
                          [](CloseDuringAutomationTest&) {
                              ProgramData.NominalBeam = 0;
                              DataRun(2);
                              Settings.FaradayBeamCurrentSafeThreshold = 10;
                              Settings.DefaultBeamCurrent = 50;
                              Instrument.BeamOn = false;
                          },
                          [](CloseDuringAutomationTest&) { StageMapBeamOnOff(); }},
        // Yes (the default) would send the PHA and count: the opening step
        // of each activity the acquisition timer serves.
        StartQuestionCase{"SampleAcquisitionPHA", kInvalidPHA,
                          [](CloseDuringAutomationTest&) { T::InvalidPHA(); },
                          [](CloseDuringAutomationTest& t) { T::Of(t).Click(AcquireButton::CommandStartSample); }},
        StartQuestionCase{"FixedSpectrometerPHA", kInvalidPHA,
                          [](CloseDuringAutomationTest& t) {
                              T::Of(t).AddFixedSample();
                              T::InvalidPHA();
                          },
                          [](CloseDuringAutomationTest& t) { T::Of(t).Click(AcquireButton::CommandStartSample); }},
        StartQuestionCase{"PeakCenterPHA", kInvalidPHA,
                          [](CloseDuringAutomationTest&) {
                              PeakSelections.PeakSelectFlags[1] = true;
                              T::InvalidPHA();
                          },
                          [](CloseDuringAutomationTest& t) {
                              T::Of(t).Click(AcquireButton::CommandStartPeakCenter);
                          }},
        StartQuestionCase{"WavescanPHA", kInvalidPHA,
                          [](CloseDuringAutomationTest& t) {
                              T::Of(t).AddWavescanSample();
                              T::InvalidPHA();
                          },
                          [](CloseDuringAutomationTest& t) { T::Of(t).Click(AcquireButton::CommandStartWavescan); }},
        StartQuestionCase{"QuickscanPHA", kInvalidPHA,
                          [](CloseDuringAutomationTest& t) {
                              test::PrepareQuickscans();
                              T::Of(t).ScanParameters();
                              T::InvalidPHA();
                          },
                          [](CloseDuringAutomationTest& t) { T::Of(t).Click(AcquireButton::CommandStartWavescan); }},
        StartQuestionCase{"VolatilePHA", kInvalidPHA,
                          [](CloseDuringAutomationTest& t) {
                              SpecialAcquisition.AssignedCalibrationVolatileFlag = true;
                              SpecialAcquisition.VolatileCountIntervals = 5;
                              SpecialAcquisition.VolatileSampleName = "Volatile glass";
                              SpecialAcquisition.VolatileXIncrement = 10;
                              SpecialAcquisition.VolatileYIncrement = 5;
                              T::Of(t).WorkOnTheCurrentSample();
                              T::InvalidPHA();
                          },
                          [](CloseDuringAutomationTest& t) { T::Of(t).Click(AcquireButton::CommandStartSample); }},
        // The automation's own acquisition of its first point.
        StartQuestionCase{"AutomationAcquisitionPHA", kInvalidPHA,
                          [](CloseDuringAutomationTest&) { T::InvalidPHA(); },
                          [](CloseDuringAutomationTest& t) {
                              T::Of(t).StartAutomation(Acquiring(false));
                              T::Of(t).TickUntilAsked();
                          }},
        // Yes would append a traverse's points to the position sample.
        StartQuestionCase{"DigitizeAppend", "DigitizeCheckPositions: The currently selected position sample already",
                          [](CloseDuringAutomationTest&) {},
                          [](CloseDuringAutomationTest& t) {
                              DigitizeContext context = T::Of(t).Digitizing();
                              DigitizeLinearTraverse(context, T::Of(t).Dialog());
                          }},
        // Yes would store a grid of 2500 points; asked as the grid's window
        // takes its fields.
        StartQuestionCase{"DigitizeLargeGrid", "DigitizeSaveGrid:  2500 points (assuming",
                          [](CloseDuringAutomationTest&) {},
                          [](CloseDuringAutomationTest& t) { T::Of(t).DigitizeLargeGrid(); }}),
    [](const ::testing::TestParamInfo<StartQuestionCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarvelin
