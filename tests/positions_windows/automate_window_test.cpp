// The Automate window's "Conditions" through the default conditions dialog,
// its commands while the acquisition runs something, and the windows that
// "Run Selected Samples" and its closing unload.

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include <string>
#include <string_view>
#include <vector>

#include "acquisition/acquire_window.h"
#include "base/main_form.h"
#include "base/window_registry.h"
#include "positions/positions_fixture.h"
#include "positions/windows/FormAUTOMATE.h"
#include "setup/windows/FormCOND.h"
#include "setup/windows/condition_widgets.h"
#include "support/window_test_helpers.h"

namespace tarvelin {
namespace {

// The main window as the Automate window reaches it: the windows it was asked
// to unload, in order.
struct RecordingMainWindow : MainWindowInterface {
    std::vector<std::string> unloaded;
    void UnloadWindow(std::string_view name) override { unloaded.emplace_back(name); }
};

class AutomateWindowTest : public test::PositionsTest {
protected:
    void SetUp() override {
        PositionsTest::SetUp();
        saved_ = SetMainWindow(&main);
        Settings.OperatingVoltagePresent = Settings.BeamCurrentPresent = Settings.BeamSizePresent = true;
    }
    void TearDown() override {
        SetMainWindow(saved_);
        PositionsTest::TearDown();
    }
    // Selects the list entries whose text holds one of `names`.
    static void Select(FormAUTOMATE& w, const std::vector<std::string>& names) {
        QListWidget* list = w.controls.ListDigitize;
        list->clearSelection();
        for (int i = 0; i < list->count(); ++i)
            for (const std::string& name : names)
                if (list->item(i)->text().endsWith(QString::fromStdString(" " + name))) list->item(i)->setSelected(true);
    }

    RecordingMainWindow main;

private:
    MainWindowInterface* saved_ = nullptr;
    test::Restore<ProgramSettings> settings_{Settings};
};

TEST_F(AutomateWindowTest, ConditionsGoFromTheDefaultsDialogIntoTheSelectedSamples) {
    struct Case {
        const char* what;
        MsgBoxAnswer answer;
        bool written;
    };
    for (const Case& c : {Case{"Yes", MsgBoxAnswer::Yes, true}, Case{"No", MsgBoxAnswer::No, false}}) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(Files.PositionDatabaseFile);
        PositionOpenNewFile();
        AddSample(1, 2, 1, "one", {Point(1, 2)});
        AddSample(2, 2, 2, "two", {Point(3, 4)});
        AddSample(3, 2, 3, "three", {Point(5, 6)});
        Settings.DefaultKiloVolts = 15;
        Settings.DefaultBeamCurrent = 20;
        FormAUTOMATE w;
        w.AutomateLoad();
        w.OptionNewSampleBasis[0]->setChecked(true);
        Select(w, {"one", "three"});
        ASSERT_TRUE(w.CommandConditions->isEnabled());
        bool shown = false;
        test::WhenShown<FormCOND>([&](FormCOND* d) {
            shown = true;
            EXPECT_EQ(d->Conditions.TextKiloVolts->text().trimmed(), "15");
            d->Conditions.TextKiloVolts->setText("20");
            d->Conditions.TextBeamCurrent->setText("35");
            d->findChild<QPushButton*>("Command1")->click();
        });
        op().boxes.clear();
        op().answers.push_back(c.answer);
        w.CommandConditions->click();
        EXPECT_TRUE(shown);
        ASSERT_EQ(op().boxes.size(), 1u);
        EXPECT_EQ(op().boxes[0].text.rfind("Conditions (TKCS)  40,  20,  35,  ", 0), 0u) << op().boxes[0].text;
        EXPECT_FLOAT_EQ(Settings.DefaultKiloVolts, 20);
        for (std::int16_t row = 1; row <= 3; ++row) {
            SCOPED_TRACE(row);
            PositionSampleRecord s;
            PositionGetSample(row, s);
            const bool written = c.written && row != 2;
            EXPECT_FLOAT_EQ(s.KiloVolts, written ? 20 : 15);
            EXPECT_FLOAT_EQ(s.BeamCurrents, written ? 35 : 20);
        }
        // Either way the next samples take the digitized conditions.
        EXPECT_TRUE(w.OptionNewSampleBasis[1]->isChecked());
        EXPECT_TRUE(w.controls.LabelConditions->isEnabled());
        EXPECT_FALSE(w.controls.LabelSetups->isEnabled());
    }
}

TEST_F(AutomateWindowTest, TheCommandsFollowTheAcquisitionsRefreshWithoutAnActivation) {
    AddSample(1, 2, 1, "one", {Point(1, 2)});
    FormAUTOMATE w;
    w.AutomateLoad();
    const std::vector<QWidget*> commands = {w.CommandRun, w.controls.ListDigitize, w.CommandDeleteAll,
                                            w.CommandConditions, w.CommandDigitize};
    for (bool running : {true, false}) {
        SCOPED_TRACE(running);
        Flags.AutomateInProgress = running;
        AutomateUpdateForm();
        for (QWidget* c : commands) EXPECT_EQ(c->isEnabled(), !running) << c->objectName().toStdString();
    }
}

TEST_F(AutomateWindowTest, RunSelectedSamplesAndClosingUnloadTheirWindows) {
    AddSample(1, 2, 1, "one", {Point(1, 2)});
    // The run itself is the engine's tests' business: here it stops at its
    // first check (no action ticked).
    RegisterWindow("FormACQUIRE", [] {});
    FormAUTOMATE w;
    w.AutomateLoad();
    w.show();
    struct Case {
        const char* what;
        const char* points;
        std::vector<std::string> unloaded;
    };
    const std::vector<Case> cases = {
        {"a refused save unloads nothing", "0", {}},
        {"a saved start", "5", {"FormDIGITIZE", "FormMOVE", "FormPOSITION", "FormSTAGEMAP"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        w.TextStandardPointsToAcquire->setText(c.points);
        main.unloaded.clear();
        w.CommandRun->click();
        EXPECT_EQ(main.unloaded, c.unloaded);
    }
    EXPECT_EQ(op().boxes.back().text,
              "No Automation Actions were selected. Please click at least one item in the list of Automation Actions "
              "and try again.");

    // Closed while a run is under way it stays, with its windows.
    main.unloaded.clear();
    Flags.AutomateInProgress = true;
    w.close();
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(main.unloaded.empty());
    Flags.AutomateInProgress = false;
    w.close();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(main.unloaded, (std::vector<std::string>{"FormIMAGE", "FormDIGITIZE"}));
    RegisterWindow("FormACQUIRE", {});
}

}  // namespace
}  // namespace tarvelin
