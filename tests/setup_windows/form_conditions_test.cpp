// The two "Analytical Conditions" dialogs opened by their registered names.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include "acquisition/editor_run_fixture.h"
#include "base/globals.h"
#include "base/window_registry.h"
#include "setup/conditions.h"
#include "setup/windows/FormCOND.h"
#include "setup/windows/FormGETCOND.h"
#include "support/window_test_helpers.h"

namespace tarvelin {
namespace {

class ConditionWindowsTest : public test::EditorRunTest {
private:
    test::Restore<SampleConditionsEditor> sample_{SampleConditions};
    test::Restore<ConditionControls> defaults_{DefaultConditions};
    test::Restore<ProgramFlags> flags_{Flags};
};

TEST_F(ConditionWindowsTest, TheSampleDialogReturnsOnOkAndKeepsTheSampleOnCancel) {
    auto s = Sample(2, 2, 0);
    GetCondLoad(*s);
    SampleConditions.ListSelected = {"Un 1 glass"};
    bool refused = false;
    test::WhenShown<FormGETCOND>([&](FormGETCOND* w) {
        EXPECT_EQ(w->ListSelected->count(), 1);
        EXPECT_FALSE(w->Conditions.TextTakeOff->isEnabled());
        EXPECT_FALSE(w->CommandFaradayStage->isVisibleTo(w));
        w->Conditions.TextKiloVolts->setText("50.1");
        w->findChild<QPushButton*>("Command1")->click();
        refused = op().boxes.back().text == "50.1 kilovolts is out of range!";
        EXPECT_TRUE(w->isVisible());
        w->Conditions.TextKiloVolts->setText("20");
        w->resize(w->sizeHint());
        w->grab().save("/tmp/FormGETCOND.png");
        w->findChild<QPushButton*>("Command1")->click();
    });
    ASSERT_TRUE(ShowRegisteredWindow("FormGETCOND", "analytical conditions window", "AcquireChangeConditions"));
    EXPECT_TRUE(refused);
    ASSERT_FALSE(Flags.CancelFlag);
    SampleRecord out;
    GetCondReturn(out);
    EXPECT_FLOAT_EQ(out.KiloVolts, 20);

    GetCondLoad(*s);
    test::WhenShown<FormGETCOND>([](FormGETCOND* w) { w->findChild<QPushButton*>("Command2")->click(); });
    ShowRegisteredWindow("FormGETCOND", "analytical conditions window", "AcquireChangeConditions");
    EXPECT_TRUE(Flags.CancelFlag);
}

TEST_F(ConditionWindowsTest, TheAnalyzeCommandIsRegistered) {
    EXPECT_TRUE(WindowRegistered("GetCondAll"));
}

TEST_F(ConditionWindowsTest, TypingAStoredNameRecallsItsValues) {
    Settings.ColumnConditionPresent = true;
    WriteFile("COLUMN.DAT", "WDS         40      12      50      5       \r\n");
    CondLoad(1);
    test::WhenShown<FormCOND>([](FormCOND* w) {
        EXPECT_EQ(w->Conditions.TextKiloVolts->text(), "15");
        w->Conditions.OptionColumnConditionMethod[1]->click();
        w->Conditions.TextColumnConditionString->setText("wds");
        EXPECT_EQ(w->Conditions.TextKiloVolts->text(), "12");
        EXPECT_EQ(w->Conditions.TextBeamCurrent->text(), "50");
        w->grab().save("/tmp/FormCOND.png");
        w->findChild<QPushButton*>("Command1")->click();
    });
    ASSERT_TRUE(ShowRegisteredWindow("FormCOND", "default conditions window", "AutomateGetConditions"));
    EXPECT_FALSE(Flags.CancelFlag);
    EXPECT_FLOAT_EQ(Settings.DefaultKiloVolts, 12);
    EXPECT_EQ(Settings.ColumnConditionMethod, 1);
    EXPECT_EQ(Settings.ColumnConditionString, "wds");
}

}  // namespace
}  // namespace tarvelin
