// The confirmation box, the standard position file names, the Automate
// window's position file buttons and the Locate window, offscreen.

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>

#include <functional>

#include "base/activity_start.h"
#include "base/globals.h"
#include "base/number_format.h"
#include "base/settings.h"
#include "base/window_registry.h"
#include "positions/locate_fixture.h"
#include "positions/position_files.h"
#include "positions/windows/FormAUTOMATE.h"
#include "positions/windows/FormCONFIRM.h"
#include "positions/windows/FormLOCATE.h"
#include "support/window_test_helpers.h"

namespace tarvelin {
namespace {

// Clicks the windows' own buttons and calls their timer and double-click handlers directly, then
// reads back labels, flags, files and stage positions. Time comes from a test clock that is
// advanced by hand before a tick. Answers to file and message boxes are queued in op() before the
// click that asks for them, and the boxes raised are read from it afterwards. Settings, Flags and
// Instrument are globals shared with the windows, so a test sets the ones it depends on before it
// opens a window or starts an action.
class ConfirmWindowTest : public test::PositionsTest {};

TEST_F(ConfirmWindowTest, CountsDownOnTheClockAndClosesAsOk) {
    Settings.AutomateConfirmDelay = 10;
    struct Case {
        std::int64_t tickMs;
        int ticks;
    };
    // Both cases are the same ten seconds: 100 ticks of 100 ms make 10000 ms, while 33 ticks of
    // 300 ms make only 9900, so the 34th closes the box. A countdown that took a fixed amount off
    // per tick would fail the second case.
    for (const Case c : {Case{100, 100}, Case{300, 34}}) {
        SCOPED_TRACE(c.tickMs);
        FormCONFIRM box;
        EXPECT_EQ(box.windowTitle(), "Confirm Positions");
        EXPECT_EQ(box.LabelTimeRemaining->text(), "   10.00");
        EXPECT_EQ(box.TimerTimeRemaining->interval(), 100);
        EXPECT_EQ(box.TimerProcess->interval(), 1000);
        int ticks = 0;
        // The cap of 1000 turns a countdown that does not end into a failed count instead of a
        // hang.
        while (box.result() != QDialog::Accepted && ticks < 1000) {
            clock().Advance(c.tickMs);
            box.TimerTimeRemaining_Timer();
            ++ticks;
        }
        EXPECT_EQ(ticks, c.ticks);
        // Running out of time counts as OK, so the run must not be marked as aborted.
        EXPECT_FALSE(Flags.AbortFlag);
    }
}

TEST_F(ConfirmWindowTest, PauseHoldsTheTimeLeftAndCancelEndsTheRun) {
    Settings.AutomateConfirmDelay = 10;
    FormCONFIRM box;
    // 66 ticks of 100 ms use 6.6 of the 10 seconds, which leaves the 3.40 expected after the
    // pause.
    for (int i = 0; i < 66; ++i) {
        clock().Advance(100);
        box.TimerTimeRemaining_Timer();
    }
    box.CommandPause->click();
    EXPECT_EQ(box.CommandPause->text(), "Continue");
    EXPECT_FALSE(box.TimerTimeRemaining->isActive());
    // A minute passes while paused, far more than the time left. If the pause were charged to the
    // countdown, the label could not still read 3.40.
    clock().AdvanceSeconds(60);
    box.CommandPause->click();
    EXPECT_EQ(box.CommandPause->text(), "Pause");
    EXPECT_EQ(box.LabelTimeRemaining->text(), "    3.40");
    // The first tick after Continue takes off just its own 0.1 second, so the clock is measured
    // from the restart and not from the last tick before the pause.
    clock().Advance(100);
    box.TimerTimeRemaining_Timer();
    EXPECT_EQ(box.LabelTimeRemaining->text(), "    3.30");

    // Shown by the engine: Cancel sets the abort flag and says so.
    PositionSampleRecord s;
    s.Types = 1;
    s.Numbers = 5;
    s.Names = "Olivine";
    // The click is arranged before the call, because AutomateConfirmPosition returns only once the
    // box has its answer.
    test::WhenShown<FormCONFIRM>([](FormCONFIRM* w) {
        // Type 1 is shown as "St", followed by the number padded on the left.
        EXPECT_EQ(w->LabelSample->text(), "St    5 Olivine");
        w->Command1->click();
    });
    // Cleared first, so that the flag read afterwards can only come from this Cancel.
    Flags.AbortFlag = false;
    EXPECT_FALSE(AutomateConfirmPosition(s));
    EXPECT_TRUE(Flags.AbortFlag);

    test::WhenShown<FormCONFIRM>([](FormCONFIRM* w) { w->CommandOK->click(); });
    Flags.AbortFlag = false;
    EXPECT_TRUE(AutomateConfirmPosition(s));
    EXPECT_FALSE(Flags.AbortFlag);
}

TEST_F(ConfirmWindowTest, TheBeamButtonSwitchesTheSimulatedBeam) {
    UseSimulator();
    Settings.FaradayCupPresent = true;
    Instrument.BeamOn = true;
    FormCONFIRM box;
    box.show();
    // The caption names what the next click will do, not the present state: with the beam on it
    // offers to insert the cup.
    EXPECT_EQ(box.CommandBeamOnOff->text(), "Insert Faraday");
    box.CommandBeamOnOff->click();
    EXPECT_FALSE(Instrument.BeamOn);
    EXPECT_EQ(box.CommandBeamOnOff->text(), "Remove Faraday");
    box.CommandBeamOnOff->click();
    EXPECT_TRUE(Instrument.BeamOn);
    box.close();
}

TEST_F(ConfirmWindowTest, StandardPositionFileNamesFillTheWindow) {
    // Emptied first, because an entry with a name gets a line of its own. The index becomes the
    // number in the file name, so entry 12 gives STDPOS12.POS.
    Settings.StdPosFileNames = {};
    Settings.StdPosFileNames[3] = "Silicates";
    Settings.StdPosFileNames[12] = "Oxides";
    FormSTDPOS window;
    EXPECT_EQ(window.windowTitle(), "Standard Position File Name Strings");
    EXPECT_EQ(window.TextStdPosFileNames->toPlainText(), "STDPOS3.POS = Silicates\nSTDPOS12.POS = Oxides\n");
    window.resize(600, 400);
    window.show();
    EXPECT_EQ(window.TextStdPosFileNames->geometry(), window.rect());
}

TEST_F(ConfirmWindowTest, TheAutomateButtonsExportAndImportPositionFiles) {
    UseSimulator();
    AddSample(1, 2, 1, "Basalt", {Point(10, 5), Point(30, 9)});
    FormAUTOMATE form;
    form.AutomateLoad();
    ASSERT_EQ(form.controls.ListDigitize->count(), 1);
    form.controls.ListDigitize->item(0)->setSelected(true);
    op().fileAnswers = {folder() + "OUT.POS"};
    form.CommandExport->click();
    // Three lines of zeros come before the points, then one line per point, starting with the
    // sample's type, number and name and repeating them for its second point.
    EXPECT_EQ(ReadFile("OUT.POS"), "0,0,0,0\r\n0,0,0,0\r\n0,0,0,0\r\n2,1,\"Basalt\",10,5,0,0,1\r\n"
                                   "2,1,\"Basalt\",30,9,0,0,1\r\n");

    // Import after deleting the listed samples, not re-referenced: the
    // file's sample comes back.
    op().answers = {MsgBoxAnswer::Yes, MsgBoxAnswer::No};
    op().fileAnswers = {folder() + "OUT.POS"};
    form.CommandImport->click();
    ASSERT_EQ(form.controls.ListDigitize->count(), 1);
    // A single row shows that the listed sample was replaced: without the deletion the import
    // would have left two. The 2 in the message below counts positions, not samples.
    EXPECT_EQ(Rows("SELECT Numbers || ' ' || Names FROM Sample"), (std::vector<std::string>{"1 Basalt"}));
    EXPECT_EQ(op().boxes.back().text, "Sample positions imported from " + folder() + "OUT.POS:  2");
    EXPECT_TRUE(WindowRegistered("AutomateCustomFormat1Load"));
}

class LocateWindowTest : public test::LocateRunTest {};

TEST_F(LocateWindowTest, ARunWithoutSamplesShowsNoWindow) {
    // The call still reports true: the request was handled, though the operator gets a message in
    // place of the window.
    EXPECT_TRUE(ShowRegisteredWindow("FormLOCATE", "Locate window", "test"));
    EXPECT_EQ(op().boxes.back().text, "No samples acquired yet to locate");
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == "FormLOCATE") {
            EXPECT_FALSE(w->isVisible());
        }
    }
}

TEST_F(LocateWindowTest, ShowsLinesCopiesThemAndGoesThere) {
    // The false marks the first line as not good, which gives it the B in its row header and makes
    // Go pass over it. The final 2 is the fiducial set named in the frame's title.
    AddRunSample(2, 1, "Basalt", {{100, 200, false}, {300, 400}}, 2);
    AddRunSample(2, 2, "Glass", {{5, 6}});
    FormLOCATE form;
    ASSERT_TRUE(form.Prepare());
    EXPECT_EQ(form.windowTitle(), "Locate Sample Positions");
    EXPECT_TRUE(form.OptionUnknown->isChecked());
    ASSERT_EQ(form.ListLocate->count(), 2);
    EXPECT_EQ(form.GridLocate->rowCount(), kLocateGridLines);

    form.ListLocate->setCurrentRow(0);
    form.ListLocate_DblClick();
    EXPECT_EQ(form.GridLocate->verticalHeaderItem(0)->text(), " 1 B");
    EXPECT_EQ(form.GridLocate->horizontalHeaderItem(0)->text(), "X");
    EXPECT_EQ(form.GridLocate->item(1, 0)->text().toStdString(), MiscAutoFormat(300));
    EXPECT_EQ(form.FrameFiducial->title(), "Fiducial Positions For Fiducial Set  2");
    EXPECT_EQ(form.TextXYZW[2][3]->text(), "12");

    form.Command3->click();
    const QString copied = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(copied.startsWith("Line\tX\tY\tZ\tW\t\r\n 1 B\t")) << copied.toStdString();
    // One header line and two position lines, each closed by its own line end.
    EXPECT_EQ(copied.count("\r\n"), 3);

    form.Command1->click();  // Go: the first good line
    // The move goes on while events are pumped, so the loop waits for it. The limit lets a move
    // that does not finish fail the position checks instead of hanging.
    for (int i = 0; i < 1000 && Flags.MoveInProgress; ++i) PumpEvents();
    EXPECT_NEAR(Instrument.MotorPositions[3], 300, 0.01);
    EXPECT_NEAR(Instrument.MotorPositions[4], 400, 0.01);

    // A double click goes to the chosen line even when it is marked B, unlike Go with no line
    // chosen.
    form.GridLocate->selectRow(0);
    form.GridLocate_DblClick();
    for (int i = 0; i < 1000 && Flags.MoveInProgress; ++i) PumpEvents();
    EXPECT_NEAR(Instrument.MotorPositions[3], 100, 0.01);

    form.OptionAllSamples->click();
    EXPECT_EQ(form.ListLocate->count(), 2);
    // The list holds several selected samples at once, so the first must be deselected for the
    // export to contain Glass alone.
    form.ListLocate->item(1)->setSelected(true);
    form.ListLocate->item(0)->setSelected(false);
    op().fileAnswers = {folder() + "OUT.POS"};
    form.Command5->click();
    EXPECT_EQ(ReadFile("OUT.POS"), "0,0,0,0\r\n0,0,0,0\r\n0,0,0,0\r\n2,2,\"Glass\",5,6,0,0,1\r\n");
    form.show();
}

// Both of the window's ways to a line, the Go button and a double click on
// the grid, are refused under a running or starting activity, and move
// nothing.
TEST_F(LocateWindowTest, EveryGoIsRefusedWhileAnotherActivityRunsOrStarts) {
    AddRunSample(2, 1, "Basalt", {{100, 200}, {300, 400}}, 2);
    FormLOCATE form;
    ASSERT_TRUE(form.Prepare());
    form.ListLocate->setCurrentRow(0);
    form.ListLocate_DblClick();
    // Each path goes to another line, so that each free go is seen to move.
    const struct Path {
        const char* title;
        int row;
        float x, y;
        std::function<void()> go;
    } paths[] = {{"TarvFormLocateGo", 1, 300, 400, [&] { form.Command1->click(); }},
                 {"TarvFormLocateGotoGridRow", 0, 100, 200, [&] { form.GridLocate_DblClick(); }}};
    const struct Blocker {
        const char* what;
        bool* flag;
    } blockers[] = {{"an automation runs", &Flags.AutomateInProgress},
                    {"another start is under way", &ActivityStart.ActivityStarting}};
    for (const Path& p : paths) {
        SCOPED_TRACE(p.title);
        // The selection is made once per path and must survive the refusals, since the free go at
        // the end relies on it.
        form.GridLocate->selectRow(p.row);
        for (const Blocker& b : blockers) {
            SCOPED_TRACE(b.what);
            op().boxes.clear();
            // Read before the refused go and compared exactly afterwards: even a slight movement
            // counts as a failure.
            const float x = Instrument.MotorPositions[3], y = Instrument.MotorPositions[4];
            *b.flag = true;
            // The flag is up only around this call, so the next blocker is tested alone and the
            // last go finds nothing in its way.
            p.go();
            *b.flag = false;
            // An assertion, not an expectation, because the lines below index the first box.
            ASSERT_EQ(op().boxes.size(), 1u);
            EXPECT_EQ(op().boxes[0].title, p.title);
            EXPECT_EQ(op().boxes[0].text,
                      "An acquisition, scan, move or automation is already starting or in progress. Please wait "
                      "until it has ended, or cancel it, before starting another.");
            EXPECT_FALSE(Flags.MoveInProgress);
            EXPECT_EQ(Instrument.MotorPositions[3], x);
            EXPECT_EQ(Instrument.MotorPositions[4], y);
        }
        // Free again, the same path moves to the selected line.
        op().boxes.clear();
        // Without this successful go, a path that did nothing at all would pass the refusals
        // above. The first path leaves the stage at 300, 400, so the second has a real move to
        // make to 100, 200.
        p.go();
        for (int i = 0; i < 1000 && Flags.MoveInProgress; ++i) PumpEvents();
        EXPECT_TRUE(op().boxes.empty()) << op().boxes.front().text;
        EXPECT_NEAR(Instrument.MotorPositions[3], p.x, 0.01);
        EXPECT_NEAR(Instrument.MotorPositions[4], p.y, 0.01);
    }
}

}  // namespace
}  // namespace tarvelin
