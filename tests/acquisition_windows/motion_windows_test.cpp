// The acquisition window, the automation status window, the Move window and
// the position confirmation, offscreen.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "acquisition/acquire_window.h"
#include "acquisition/move_window.h"
#include "acquisition/moves.h"
#include "acquisition/windows/FormACQUIRE.h"
#include "acquisition/windows/FormMOVE.h"
#include "acquisition/windows/FormPEAK.h"
#include "acquisition/windows/FormMOVE2.h"
#include "acquisition/acquisition_fixture.h"
#include "base/activity_start.h"
#include "base/main_form.h"
#include "base/run_lists.h"
#include "base/window_registry.h"
#include "base/windows/FormSTATUSAUTO.h"
#include "instrument/demo/demo.h"

namespace tarvelin {
namespace {

class MotionWindowsTest : public test::AcquisitionTest {
protected:
    void SetUp() override {
        AcquisitionTest::SetUp();
        Motion = {};
        MotionForms = {};
        AcquireForm = {};
        // The move window keeps its increment from one opening to the next:
        // each test opens it as the program first does.
        MoveWindow = {};
        UseSimulator();
        Instrument.MotorPositions[1] = 50000.123f;
        Instrument.MotorPositions[2] = 60000;
        Instrument.MotorPositions[3] = 10;
        Instrument.MotorPositions[4] = -20;
    }
    test::Restore<SampleIndexTable> index_{SampleIndex};
    test::Restore<MoveWindowState> moveWindow_{MoveWindow};
};

TEST_F(MotionWindowsTest, TheConfirmationKeepsItsWindowOpenOnARefusedValue) {
    FormMOVE2 w;
    w.show();
    EXPECT_EQ(w.windowTitle(), "Confirm Motors and Crystal Positions");
    EXPECT_EQ(w.LabelSpec[0]->text(), "Spec1");
    EXPECT_FALSE(w.TextSpecTargetPos[2]->isEnabled());  // no third spectrometer
    EXPECT_EQ(w.ComboSpecCrystalPos[0]->currentText(), "PET");

    w.TextSpecTargetPos[1]->setText("95000");
    w.CommandOK->click();
    EXPECT_TRUE(w.isVisible());
    // The box states where the motor may read: its travel and a reading's
    // error (its landing error, 0.005 % of its larger end) past each end.
    EXPECT_EQ(LastBox().text,
              "Motor position 95000 is out of range for motor Spec2 (must be between 19995.5 and 90004.5)");
    EXPECT_FLOAT_EQ(Instrument.MotorPositions[2], 60000);

    // Untouched boxes keep the positions to the last digit.
    w.TextSpecTargetPos[1]->setText("61000");
    w.CommandOK->click();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(Instrument.MotorPositions[1], 50000.123f);
    EXPECT_FLOAT_EQ(Instrument.MotorPositions[2], 61000);
}

TEST_F(MotionWindowsTest, CancellingTheConfirmationRejectsIt) {
    FormMOVE2 w;
    w.show();
    w.TextSpecTargetPos[0]->setText("30000");
    w.CommandCancel->click();
    EXPECT_EQ(w.result(), QDialog::Rejected);
    EXPECT_EQ(Instrument.MotorPositions[1], 50000.123f);
}

TEST_F(MotionWindowsTest, TheStatusWindowPausesContinuesAndCancels) {
    FormSTATUSAUTO w;
    w.show();
    EXPECT_EQ(w.windowTitle(), "Automation Status");
    EXPECT_EQ(w.Command2->text(), "Pause");
    w.Command2->click();
    EXPECT_TRUE(RunOptions.AutomatePaused);
    EXPECT_EQ(w.Command2->text(), "Continue");
    w.Command2->click();
    EXPECT_FALSE(RunOptions.AutomatePaused);

    // During automation Cancel asks first; No changes nothing.
    Flags.AutomateInProgress = true;
    op().answers = {MsgBoxAnswer::No};
    w.Command1->click();
    EXPECT_FALSE(Flags.AbortFlag);
    EXPECT_EQ(LastBox().title, "StatusAuto");
    EXPECT_EQ(LastBox().text, "Are you sure you want to cancel the current automation action?");
    op().answers = {MsgBoxAnswer::Yes};
    RunOptions.AutomatePaused = true;
    w.Command1->click();
    EXPECT_TRUE(Flags.AbortFlag);
    EXPECT_FALSE(RunOptions.AutomatePaused);
    Flags.AutomateInProgress = false;
}

TEST_F(MotionWindowsTest, TheMoveWindowStartsAMoveAndRefusesATypo) {
    FormMOVE w;
    w.show();
    w.MoveLoadMove();
    EXPECT_EQ(w.windowTitle(), "Move Motors and Crystals");
    EXPECT_EQ(w.LabelStage[0]->text(), "X");
    EXPECT_FALSE(w.TextStageTargetPos[2]->isEnabled());
    EXPECT_EQ(w.TextIncrement->text(), "10.00000");

    w.TextSpecTargetPos[1]->setText("6o000");
    w.CommandGo->click();
    EXPECT_FALSE(Flags.MoveInProgress);
    EXPECT_EQ(LastBox().title, "MoveGetMotorCrystalText");

    w.TextSpecTargetPos[1]->setText("61000");
    w.CommandGo->click();
    EXPECT_TRUE(Flags.MoveInProgress);
    EXPECT_TRUE(Motion.Requests[2].MoveRequested);
    EXPECT_FALSE(Motion.Requests[1].MoveRequested);
    EXPECT_FALSE(w.CommandGo->isEnabled());  // the motion buttons wait for the move
    Flags.MoveInProgress = false;

    w.SpinIncrement.up->click();
    EXPECT_EQ(w.TextIncrement->text(), "11.00000");
}

// A target typed while the motors still move waits for Go: the move's end
// refreshes the window without wiping it, and Go then takes it; the target
// a Go took shows the position again.
TEST_F(MotionWindowsTest, ATargetTypedDuringAMoveWaitsForGo) {
    FormMOVE w;
    w.show();
    w.MoveLoadMove();
    const auto type = [](QLineEdit* box, const char* text) {
        box->setText(text);
        box->setModified(true);  // as the keyboard leaves it
    };
    type(w.TextSpecTargetPos[1], "61000");
    w.CommandGo->click();
    ASSERT_TRUE(Flags.MoveInProgress);
    EXPECT_FALSE(w.CommandGo->isEnabled());

    type(w.TextSpecTargetPos[0], "30000");
    w.CommandGo->click();  // waits for the move
    EXPECT_FALSE(Motion.Requests[1].MoveRequested);
    MoveStop();
    EXPECT_FALSE(Flags.MoveInProgress);
    EXPECT_TRUE(w.CommandGo->isEnabled());
    EXPECT_EQ(w.TextSpecTargetPos[0]->text(), "30000");
    EXPECT_EQ(w.TextSpecTargetPos[1]->text().toStdString(), MovePresentPositions().TextSpecTargetPos[1]);

    w.CommandGo->click();
    EXPECT_TRUE(Flags.MoveInProgress);
    EXPECT_TRUE(Motion.Requests[1].MoveRequested);
    EXPECT_FLOAT_EQ(Motion.Requests[1].MoveTargetPosition, 30000);
    MoveStop();
    EXPECT_EQ(w.TextSpecTargetPos[0]->text().toStdString(), MovePresentPositions().TextSpecTargetPos[0]);
}

// The window's jogs and stage steps are starts like Go: while another
// activity starts or runs each is refused with the warning and no motor is
// commanded; when nothing runs each moves its own motors.
TEST_F(MotionWindowsTest, JogsAndStageStepsWaitForTheRunningActivity) {
    struct Start {
        const char* title;
        std::function<void(FormMOVE&)> click;
        std::vector<int> commanded;           // the motors sent anywhere on the way
        Array1<float, MAXMOTOR> moved;        // where each motor ends, less where it began
    };
    const auto by = [](std::initializer_list<std::pair<int, float>> d) {
        Array1<float, MAXMOTOR> a{};
        for (auto [m, v] : d) a[m] = v;
        return a;
    };
    // The steps are 7.5 long; the jogs go out and come back.
    const Start starts[] = {
        {"RealTimeBacklashSpecStage", [](FormMOVE& w) { w.CommandJogSpectrometers_Click(); }, {1, 2}, by({})},
        {"RealTimeBacklashSpecStage", [](FormMOVE& w) { w.CommandJogStage_Click(); }, {3, 4}, by({})},
        {"MoveStepStage", [](FormMOVE& w) { w.Spin_Click(1, true); }, {3}, by({{3, 7.5f}})},
        {"MoveStepStage", [](FormMOVE& w) { w.Spin_Click(2, false); }, {4}, by({{4, -7.5f}})},
    };
    const struct Blocker {
        const char* what;
        bool* flag;
    } blockers[] = {{"an acquisition runs", &Flags.SampleInProgress},
                    {"another start is under way", &ActivityStart.ActivityStarting}};

    FormMOVE w;
    w.show();
    w.MoveLoadMove();
    w.TextIncrement->setText("7.5");
    Array1<float, MAXMOTOR> start{};
    std::vector<int> commanded;
    onPump = [&] {
        for (int m = 1; m <= 4; ++m)
            if (Demo.DemoTargetPositions[m] != start[m] &&
                std::find(commanded.begin(), commanded.end(), m) == commanded.end())
                commanded.push_back(m);
    };
    const auto begin = [&] {
        op().boxes.clear();
        commanded.clear();
        for (int m = 1; m <= 4; ++m) Demo.DemoTargetPositions[m] = start[m] = Instrument.MotorPositions[m];
    };
    for (const Start& s : starts) {
        SCOPED_TRACE(s.title);
        for (const Blocker& b : blockers) {
            SCOPED_TRACE(b.what);
            begin();
            *b.flag = true;
            s.click(w);
            *b.flag = false;
            ASSERT_EQ(op().boxes.size(), 1u);
            EXPECT_EQ(op().boxes[0].title, s.title);
            EXPECT_EQ(op().boxes[0].text,
                      "An acquisition, scan, move or automation is already starting or in progress. Please wait "
                      "until it has ended, or cancel it, before starting another.");
            for (int m = 1; m <= 4; ++m) {
                EXPECT_EQ(Demo.DemoTargetPositions[m], start[m]) << m;
                EXPECT_EQ(Instrument.MotorPositions[m], start[m]) << m;
            }
        }
        begin();
        s.click(w);
        EXPECT_TRUE(op().boxes.empty()) << op().boxes.front().text;
        std::sort(commanded.begin(), commanded.end());
        EXPECT_EQ(commanded, s.commanded);
        for (int m = 1; m <= 4; ++m) EXPECT_NEAR(Instrument.MotorPositions[m] - start[m], s.moved[m], 0.01) << m;
        EXPECT_FALSE(ActivityStart.ActivityStarting);
        EXPECT_TRUE(w.CommandJogStage->isEnabled());
    }
}

TEST_F(MotionWindowsTest, TheAcquireWindowShowsItsReadoutsAndButtons) {
    SampleIndex.NumberOfSamples = 0;
    FormACQUIRE w;
    EXPECT_EQ(w.windowTitle(), "Acquire!");
    AcquireUpdateForm();
    RealTimeLoadPositionCount();
    EXPECT_EQ(w.button(AcquireButton::CommandStartSample)->text(), "Start Standard or Unknown Acquisition");
    EXPECT_FALSE(w.button(AcquireButton::CommandStartSample)->isEnabled());
    EXPECT_TRUE(w.button(AcquireButton::CommandNewSample)->isEnabled());
    EXPECT_EQ(w.LabelCurrentPositionLabels->text().toStdString(), AcquireForm.LabelCurrentPositionLabels);
    EXPECT_EQ(w.LabelCurrentPositionLabels->text().size(), 8 * 4);
    // A button whose window is not registered says it is not available.
    RegisterWindow("FormPEAK", {});
    w.button(AcquireButton::CommandPeaking)->setEnabled(true);
    w.button(AcquireButton::CommandPeaking)->click();
    EXPECT_EQ(LastBox().title, "FormACQUIRE");
    RegisterWindow("FormPEAK", &ShowFormPEAK);
    // Move opens the Move window.
    w.button(AcquireButton::CommandMove)->click();
    ASSERT_NE(LoadedFormMOVE(), nullptr);
    EXPECT_TRUE(LoadedFormMOVE()->isVisible());
}

// The main window as the acquisition window reaches it: the windows it was
// asked to unload, in order.
struct UnloadRecorder : MainWindowInterface {
    std::vector<std::string> unloaded;
    void UnloadWindow(std::string_view name) override { unloaded.emplace_back(name); }
};

TEST_F(MotionWindowsTest, ClosingTheAcquireWindowUnloadsTheWindowsThatWorkThroughIt) {
    UnloadRecorder main;
    MainWindowInterface* saved = SetMainWindow(&main);
    FormACQUIRE w;
    w.show();
    w.close();
    SetMainWindow(saved);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(main.unloaded, (std::vector<std::string>{"FormMOVE", "FormPOSITION", "FormSTAGEMAP", "FormLOCATE"}));
}

}  // namespace
}  // namespace tarvelin
