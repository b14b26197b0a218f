// The Automate window's "Conditions" through the default conditions dialog,
// its setup choosers and its "Peaking", its commands while the acquisition
// runs something, and the windows that "Run Selected Samples" and its closing
// unload.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "acquisition/acquire_window.h"
#include "acquisition/peak_selection.h"
#include "acquisition/windows/FormPEAK.h"
#include "database/run_options.h"
#include "database/sample_setups.h"
#include "base/main_form.h"
#include "base/window_registry.h"
#include "positions/locate_fixture.h"
#include "positions/positions_fixture.h"
#include "positions/windows/FormAUTOMATE.h"
#include "positions/windows/FormDIGITIZE.h"
#include "setup/sample_setup_window.h"
#include "setup/windows/FormCOND.h"
#include "setup/windows/condition_widgets.h"
#include "setup/windows/setup_choosers.h"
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

// The actions and options beside the lists never scroll sideways: on the
// laptop screen they stand side by side, as narrow as a 1024 x 768 screen
// leaves (less its frame and title bar) they stand one under the other,
// every box whole, and widened again they stand side by side again.
TEST_F(AutomateWindowTest, TheActionsAndOptionsFitBesideTheListsWithoutScrollingSideways) {
    const QSize laptopFree(1280 - 16, 800 - 40), smallFree(1024 - 16, 768 - 40);
    FormAUTOMATE w;
    w.show();
    QScrollArea* area = w.ChoicesArea;
    // Whether the New Sample Basis stands below the last automation action.
    const auto stacked = [&] {
        const QWidget* content = area->widget();
        const QWidget* lastAction = w.CheckAutomation[7];
        return w.OptionNewSampleBasis[0]->mapTo(content, QPoint(0, 0)).y() >
               lastAction->mapTo(content, QPoint(0, lastAction->height())).y();
    };
    const auto checkWhole = [&](const char* where) {
        SCOPED_TRACE(where);
        QApplication::processEvents();
        const QWidget* content = area->widget();
        EXPECT_FALSE(area->horizontalScrollBar()->isVisible());
        EXPECT_LE(content->width(), area->viewport()->width());
        for (QWidget* c : std::initializer_list<QWidget*>{
                 w.CheckAutomation[0], w.OptionNewSampleBasis[4], w.CheckCombineMultipleSampleSetups,
                 w.CheckUseAutoFocus, w.OptionAutoFocusStyle[3], w.TextIncrementYForReStandard,
                 w.TextAutoFocusInterval}) {
            SCOPED_TRACE(c->objectName().toStdString());
            EXPECT_LE(c->mapTo(content, QPoint(c->width(), 0)).x(), area->viewport()->width());
            EXPECT_GE(c->width(), c->minimumSizeHint().width());
        }
    };
    QApplication::processEvents();
    const QSize laptop = w.size();
    EXPECT_LE(laptop.width(), laptopFree.width());
    checkWhole("laptop");
    EXPECT_FALSE(stacked());
    w.resize(smallFree.boundedTo(w.size()));
    EXPECT_LE(w.width(), smallFree.width());
    checkWhole("small screen");
    EXPECT_TRUE(stacked());
    w.resize(laptop);
    checkWhole("laptop again");
    EXPECT_FALSE(stacked());
}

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

// The setup choosers are plain dialogs: found by their kind, as soon as up.
template <class Window>
void WhenChooserShown(std::function<void(Window*)> act) {
    QTimer::singleShot(0, [act] {
        auto* w = dynamic_cast<Window*>(QApplication::activeModalWidget());
        ASSERT_NE(w, nullptr);
        act(w);
    });
}

// A run whose last unknown analyses Si ka on spectrometer 1 and is also the
// run's sample setup, behind an Automate window whose "Run Selected Samples"
// ends at the engine's start.
class AutomateRunWindowTest : public test::LocateRunTest {
protected:
    void SetUp() override {
        LocateRunTest::SetUp();
        PeakSelections = {};
        SampleSetupWindow = {};
        RunOptions.PeakCenterPreScanFlag = false;
        // The Peak Center window completes the element's positions from them.
        LoadShippedTables();
        test::SetUpScanTables();
        DataRun(2);
        auto s = test::SmallSample(0, 1);
        s->Names = "glass";
        test::AddTestChannel(*s, "Fe", 1, 1, "LIF", "ka");
        s->OnPeak[1] = 48000;
        s->HiPeak[1] = 48300;
        s->LoPeak[1] = 47700;
        DataReplaceAddSample(0, 1, *s);
        DataGetMDBIndex(Files.RunFileName);
        std::int16_t setup = 0;
        std::string description = "glass";
        DataSampleSetup(2, setup, description, *s);
        AddSample(1, 2, 1, "glass", {Point(1, 2)});
        window = std::make_unique<FormAUTOMATE>();
        window->AutomateLoad();
        window->show();
        RegisterWindow("AutomateStart", [this] { ++starts; });
        op().boxes.clear();
    }
    void TearDown() override {
        window.reset();
        LocateRunTest::TearDown();
    }

    std::unique_ptr<FormAUTOMATE> window;
    int starts = 0;

private:
    test::Restore<PeakSelection> peaks_{PeakSelections};
    test::Restore<SampleSetupWindowState> setups_{SampleSetupWindow};
};

// "Run Selected Samples" with "Calibrate Peak Positions" on the last unknown
// takes the elements the operator chose through "Peaking".
TEST_F(AutomateRunWindowTest, CalibratingPeaksTakesTheElementsChosenThroughPeaking) {
    const std::string refusal = "There are no elements currently selected for peaking. First go to the Acquire! or "
                                "Automate! window and click the Peaking button and select the elements to perform "
                                "the peak center on.";
    window->CheckAutomation[3]->setChecked(true);
    window->OptionNewSampleBasis[0]->setChecked(true);
    struct Case {
        const char* what;
        bool peaking;  // "Peaking" first
        bool choose;   // the element stays selected there
        bool started;
    };
    const std::vector<Case> cases = {
        {"nothing chosen yet", false, false, false},
        {"the element chosen", true, true, true},
        {"the element deselected", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.peaking) {
            bool shown = false;
            test::WhenShown<FormPEAK>([&](FormPEAK* d) {
                shown = true;
                ASSERT_EQ(d->ListElements->count(), 1);
                if (!c.choose) d->ListElements->clearSelection();
                d->Command1->click();
            });
            ASSERT_TRUE(window->CommandPeaking->isEnabled());
            window->CommandPeaking->click();
            EXPECT_TRUE(shown) << (op().boxes.empty() ? "" : op().boxes.back().title + ": " + op().boxes.back().text);
        }
        op().boxes.clear();
        starts = 0;
        window->CommandRun->click();
        EXPECT_EQ(starts, c.started ? 1 : 0);
        if (c.started) {
            EXPECT_TRUE(op().boxes.empty()) << op().boxes.front().text;
        } else {
            ASSERT_EQ(op().boxes.size(), 1u);
            EXPECT_EQ(op().boxes[0].text, refusal);
        }
    }
}

// Each setup button opens its chooser, names what it left in the Digitize
// window and selects the basis that takes it, cancelled or not.
TEST_F(AutomateRunWindowTest, TheSetupButtonsSelectTheirBasisAndRefreshTheDigitizeWindow) {
    window->CommandDigitize->click();
    auto* digitize = window->findChild<FormDIGITIZE*>("FormDIGITIZE");
    ASSERT_NE(digitize, nullptr);
    EXPECT_NE(digitize->LabelFiducialSetupNumber->text().toStdString().find("Setup Number:  0 "), std::string::npos);
    struct Case {
        const char* what;
        QPushButton* FormAUTOMATE::*button;
        bool fileBrowser;
        int basis;
        const char* label;  // in the Digitize window's label afterwards
    };
    const std::vector<Case> cases = {
        {"Sample Setups", &FormAUTOMATE::CommandSampleSetups, false, 2, "Setup Number:  1 "},
        {"Multiple Setups", &FormAUTOMATE::CommandMultipleSetups, false, 4, "Multiple Setups:  1"},
        {"File Setups, cancelled", &FormAUTOMATE::CommandFileSetups, true, 3, "Multiple Setups:  1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        window->OptionNewSampleBasis[0]->setChecked(true);
        window->AutomateNewSampleBasisEnable(0);
        bool shown = false;
        if (c.fileBrowser) {
            WhenChooserShown<FormSETUPRUN>([&](FormSETUPRUN* d) {
                shown = true;
                d->Command2->click();
            });
        } else {
            // The run's one setup is offered selected; OK, then No: only the
            // next position samples take it.
            WhenChooserShown<FormSETUPSAM>([&](FormSETUPSAM* d) {
                shown = true;
                ASSERT_EQ(d->ListSetupSample->count(), 1);
                d->ListSetupSample->item(0)->setSelected(true);
                d->Command3->click();
            });
            op().answers.push_back(MsgBoxAnswer::No);
        }
        (window.get()->*c.button)->click();
        EXPECT_TRUE(shown);
        EXPECT_TRUE(window->OptionNewSampleBasis[c.basis]->isChecked());
        QLabel* labels[4] = {window->controls.LabelConditions, window->controls.LabelSetups,
                             window->controls.LabelFileSetups, window->controls.LabelMultipleSetups};
        for (int i = 0; i < 4; ++i) EXPECT_EQ(labels[i]->isEnabled(), i + 1 == c.basis) << i;
        EXPECT_NE(digitize->LabelFiducialSetupNumber->text().toStdString().find(c.label), std::string::npos)
            << digitize->LabelFiducialSetupNumber->text().toStdString();
    }
    EXPECT_EQ(RunOptions.SetupNumber, 1);
    EXPECT_EQ(RunOptions.MultipleSetupCount, 1);
}

}  // namespace
}  // namespace tarvelin
