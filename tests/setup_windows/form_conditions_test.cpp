// The two "Analytical Conditions" dialogs opened by their registered names.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QRadioButton>

#include "acquisition/editor_run_fixture.h"
#include "analysis/analyze_window_fixture.h"
#include "analysis/windows/FormANALYZE.h"
#include "base/globals.h"
#include "base/window_registry.h"
#include "setup/conditions.h"
#include "setup/windows/FormCOND.h"
#include "setup/windows/FormGETCOND.h"
#include "support/window_test_helpers.h"

namespace tarvelin {
namespace {

// The sample dialog hands its values over through the global SampleConditions and the default
// dialog through DefaultConditions, with Flags carrying the cancel result. The tests write to
// these, so each global has a Restore member here.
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
    // The callback is registered before the window is asked for, because ShowRegisteredWindow
    // comes back only once the dialog has been closed, and the callback is what closes it.
    test::WhenShown<FormGETCOND>([&](FormGETCOND* w) {
        EXPECT_EQ(w->ListSelected->count(), 1);
        EXPECT_FALSE(w->Conditions.TextTakeOff->isEnabled());
        EXPECT_FALSE(w->CommandFaradayStage->isVisibleTo(w));
        // 100.1 lies just above the upper limit of 100, so OK has to show a box and leave the
        // dialog open. The second OK, with 20, closes it.
        w->Conditions.TextKiloVolts->setText("100.1");
        w->findChild<QPushButton*>("Command1")->click();
        refused = op().boxes.back().text == "100.1 kilovolts is out of range! (must be between 1 and 100)";
        EXPECT_TRUE(w->isVisible());
        w->Conditions.TextKiloVolts->setText("20");
        w->resize(w->sizeHint());
        w->grab().save(QString::fromStdString(folder() + "FormGETCOND.png"));
        w->findChild<QPushButton*>("Command1")->click();
    });
    ASSERT_TRUE(ShowRegisteredWindow("FormGETCOND", "analytical conditions window", "AcquireChangeConditions"));
    EXPECT_TRUE(refused);
    ASSERT_FALSE(Flags.CancelFlag);
    // A separate record receives the result, so the 20 found in it was written by GetCondReturn
    // and was not left over in the sample that was loaded.
    SampleRecord out;
    GetCondReturn(out);
    EXPECT_FLOAT_EQ(out.KiloVolts, 20);

    // Loading the sample again starts the second dialog from its values instead of the 20 just
    // typed. CancelFlag is known to be false here, so finding it true below shows that Command2
    // set it.
    GetCondLoad(*s);
    test::WhenShown<FormGETCOND>([](FormGETCOND* w) { w->findChild<QPushButton*>("Command2")->click(); });
    ShowRegisteredWindow("FormGETCOND", "analytical conditions window", "AcquireChangeConditions");
    EXPECT_TRUE(Flags.CancelFlag);
}

// The Analyze window's "Conditions" button on its selected samples.
class AnalyzeConditionsTest : public test::AnalyzeWindowTest {
private:
    test::Restore<SampleConditionsEditor> sample_{SampleConditions};
    test::Restore<ProgramFlags> flags_{Flags};
};

TEST_F(AnalyzeConditionsTest, TheConditionsButtonChangesTheSelectedSamplesWithoutData) {
    // Only `measured` gets a third argument other than 0. It is selected along with the other two
    // but has to stay at 15 kilovolts while they go to 20.
    const std::int16_t fresh = Add(2, 1, 0), measured = Add(2, 2, 3), other = Add(2, 3, 0);
    QPointer<FormANALYZE> w = new FormANALYZE();
    w->AnalyzeLoad();
    w->show();
    w->CommandSelectAll->click();
    // The window lets events run before the dialog is up: wait for it.
    bool shown = false;
    // A timer of interval 0 fires whenever the event loop is idle. It is started before the click,
    // which does not return until the dialog closes.
    QTimer poll;
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* d = qobject_cast<FormGETCOND*>(QApplication::activeModalWidget());
        if (!d) return;
        poll.stop();
        shown = true;
        EXPECT_EQ(d->ListSelected->count(), 3);
        d->Conditions.TextKiloVolts->setText("20");
        d->Conditions.TextBeamCurrent->setText("30");
        d->findChild<QPushButton*>("Command1")->click();
        // If OK was refused the dialog is still open. Command2 then closes it, so that the click
        // on "Conditions" returns and the test fails instead of hanging.
        if (d->isVisible()) {
            ADD_FAILURE() << "refused: " << op().boxes.back().text;
            d->findChild<QPushButton*>("Command2")->click();
        }
    });
    poll.start();
    w->CommandConditions->click();
    EXPECT_TRUE(shown);
    for (const auto& [row, kv] : {std::pair{fresh, 20.0f}, std::pair{measured, 15.0f}, std::pair{other, 20.0f}}) {
        SCOPED_TRACE(row);
        SampleRecord s;
        DataGetMDBSample(row, s);
        EXPECT_FLOAT_EQ(s.KiloVolts, kv);
    }
    // QPointer becomes null if the window has already deleted itself, and deleting null does
    // nothing.
    delete w.data();
}

TEST_F(ConditionWindowsTest, TypingAStoredNameRecallsItsValues) {
    Settings.ColumnConditionPresent = true;
    // The record supplies the 12 kilovolts and the 50 of beam current expected below. The lookup
    // ignores case, since "wds" finds "WDS", and the name is stored as typed.
    WriteFile("COLUMN.DAT", "WDS         40      12      50      5       \r\n");
    test::WhenShown<FormCOND>([this](FormCOND* w) {
        EXPECT_EQ(w->Conditions.TextKiloVolts->text(), "15");
        w->Conditions.OptionColumnConditionMethod[1]->click();
        w->Conditions.TextColumnConditionString->setText("wds");
        EXPECT_EQ(w->Conditions.TextKiloVolts->text(), "12");
        EXPECT_EQ(w->Conditions.TextBeamCurrent->text(), "50");
        w->grab().save(QString::fromStdString(folder() + "FormCOND.png"));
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
