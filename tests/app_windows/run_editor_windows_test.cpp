// The run editors reached from the main window's menus and the Analyze
// window's buttons open their own windows, which act on the open run.

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QGroupBox>
#include <QPushButton>
#include <QTableWidget>

#include <memory>
#include <string>

#include "analysis/windows/FormANALYZE.h"
#include "app/windows/FormMAIN.h"
#include "base/empirical_values.h"
#include "base/globals.h"
#include "base/run_lists.h"
#include "base/window_registry.h"
#include "database/empirical_factors.h"
#include "database/run_tables.h"
#include "database/samples.h"
#include "database/windows/FormADDSTD.h"
#include "database/windows/FormGETDEAD.h"
#include "physics/windows/FormVIRTUAL.h"
#include "setup/windows/FormEMP.h"
#include "setup/windows/FormGETNAME.h"
#include "setup/windows/FormGETSPEC.h"
#include "support/program_state.h"
#include "support/window_test_helpers.h"

namespace tarvelin {
namespace {

// Plays the operator against a real FormMAIN and a newly made run file. SetUp queues the answers
// to the program's questions before the steps that ask them. Most tests register a WhenShown
// callback first and then click the menu item or button that opens the window; the callback works
// the controls and closes the window, and the test goes on to check the result. Results land in
// shared globals such as RunStandardList, EmpValues and SampleIndex, so several tests also read
// them back from the run.
class RunEditorWindowsTest : public test::ProgramStateTest {
protected:
    void SetUp() override {
        ProgramStateTest::SetUp();
        // Another test of this program may have replaced them.
        RegisterFormADDSTDWindow();
        RegisterFormGETDEADWindow();
        RegisterFormEMPWindow();
        RegisterFormVIRTUALWindow();
        RegisterSampleEditWindows();
        op().answers.push_back(MsgBoxAnswer::No);  // not interfaced
        window = std::make_unique<FormMAIN>();
        window->ExecutableFile = Executable();
        window->Form_Activate();
        // Both file answers must be queued before the click on New, which uses them to create the
        // run.
        op().fileAnswers.push_back(folder() + "UserData/EDIT.MDB");
        op().fileInfoAnswers.push_back({});
        Click("menuFileNew");
        // Boxes shown while setting up are dropped, so the tests see only those their own clicks
        // raise.
        op().boxes.clear();
    }
    void TearDown() override {
        window.reset();
        // The Analyze window goes with the main window, on the next pass of the event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ProgramStateTest::TearDown();
    }
    // A missing item ends only this helper, not the calling test: the failure is recorded and the
    // test runs on.
    void Click(const std::string& item) {
        QAction* a = window->MenuItem(item);
        ASSERT_NE(a, nullptr) << item;
        a->trigger();
    }
    // Looks through the boxes recorded since the list was last cleared, matching a fragment so
    // that the rest of the wording may vary.
    bool NotAvailableShown() {
        for (const test::ShownBox& b : op().boxes)
            if (b.text.find("not available") != std::string::npos) return true;
        return false;
    }

    std::unique_ptr<FormMAIN> window;
    // Tests here overwrite the global EmpValues. This member is built before SetUp runs and
    // destroyed after TearDown.
    test::Restore<EmpiricalValueLists> values_{EmpValues};
};

TEST_F(RunEditorWindowsTest, AddStandardsAddsTheChosenStandardAndKeepsItInTheRun) {
    std::string added;
    test::WhenShown<FormADDSTD>([&](FormADDSTD* w) {
        ASSERT_GT(w->ListAvailableStandards->count(), 0);
        w->ListAvailableStandards->item(0)->setSelected(true);
        w->findChild<QPushButton*>("Command3")->click();
        ASSERT_EQ(w->ListCurrentStandards->count(), 1);
        added = w->ListCurrentStandards->item(0)->text().toStdString();
        w->findChild<QPushButton*>("Command1")->click();
    });
    Click("menuStandardAddStandards");
    EXPECT_FALSE(NotAvailableShown());
    ASSERT_EQ(RunStandardList.NumberOfStandards, 1);
    const int number = RunStandardList.StandardNumbers[1];
    // std::stoi reads the leading digits and stops at the first other character, so the list row
    // has to begin with the standard's number.
    EXPECT_EQ(std::stoi(added), number);
    // Emptying the global first proves that DataStandard fills it from the run and that the check
    // doesn't just see what the window left in memory.
    RunStandardList = {};
    DataStandard(1);
    ASSERT_EQ(RunStandardList.NumberOfStandards, 1);
    EXPECT_EQ(RunStandardList.StandardNumbers[1], number);
}

TEST_F(RunEditorWindowsTest, EmpiricalMacsAreChosenFromTheDataFileAndStored) {
    test::WhenShown<FormEMP>([](FormEMP* w) {
        EXPECT_EQ(w->windowTitle(), "Add Empirical MACs (mass absorption coefficients) to Run");
        // isVisibleTo asks about the box's own hidden state relative to the form, whether or not
        // the form is on screen yet.
        EXPECT_FALSE(w->TextReNormalizeFactor->isVisibleTo(w));
        ASSERT_GT(w->ListAvailableEmp->count(), 0);
        w->ListAvailableEmp->setCurrentRow(0);
        w->findChild<QPushButton*>("Command3")->click();
        EXPECT_EQ(w->ListCurrentEmp->count(), 1);
        w->findChild<QPushButton*>("Command2")->click();
    });
    Click("menuAnalyticalEmpiricalMACs");
    EXPECT_FALSE(NotAvailableShown());
    EXPECT_EQ(EmpValues.EmpMACEmitters[1], 5);  // the file's first record: boron
    EmpValues = {};
    DataMACAPF(1, EmpiricalKind::MAC);
    EXPECT_EQ(EmpValues.EmpMACEmitters[1], 5);
}

TEST_F(RunEditorWindowsTest, VirtualStandardsAndDeadTimesOpenFromTheAnalyticalMenu) {
    // The expectations inside a callback are never evaluated if its window fails to open; these
    // flags turn that case into a failure.
    bool virtualShown = false, deadShown = false;
    test::WhenShown<FormVIRTUAL>([&](FormVIRTUAL* w) {
        virtualShown = true;
        EXPECT_EQ(w->windowTitle(), "Virtual Standards");
        EXPECT_EQ(w->ComboElement->currentText(), "ar");
        EXPECT_GT(w->ListStandard->count(), 0);
        w->reject();
    });
    Click("menuAnalyticalCreateVirtualStandard");
    test::WhenShown<FormGETDEAD>([&](FormGETDEAD* w) {
        deadShown = true;
        EXPECT_GT(w->ComboScaler->count(), 0);
        EXPECT_FALSE(w->TextDeadTime->text().isEmpty());
        w->findChild<QPushButton*>("Command1")->click();
    });
    Click("menuAnalyticalUpdateDeadTimeConstants");
    EXPECT_TRUE(virtualShown);
    EXPECT_TRUE(deadShown);
    EXPECT_FALSE(NotAvailableShown());
}

TEST_F(RunEditorWindowsTest, TheAnalyzeButtonsReachTheirEditors) {
    window->Command1[1]->click();
    FormANALYZE* analyze = window->AnalyzeWindow();
    ASSERT_NE(analyze, nullptr);
    for (const char* button : {"CommandCationsElements", "CommandStandardAssignments",
                               "CommandSpecifiedConcentrations", "CommandNameDescription"}) {
        SCOPED_TRACE(button);
        // Cleared for each button, so that the count of exactly one box below belongs to this
        // click alone.
        op().boxes.clear();
        auto* b = analyze->findChild<QPushButton*>(button);
        ASSERT_NE(b, nullptr);
        b->setEnabled(true);  // an empty run leaves them off
        b->click();
        ASSERT_EQ(op().boxes.size(), 1u);
        EXPECT_EQ(op().boxes[0].text, "No sample(s) was selected");
        // The refused click must not leave the program marked busy.
        EXPECT_FALSE(Flags.BusyFlag);
    }
}

TEST_F(RunEditorWindowsTest, NamesAndSpecifiedConcentrationsAreEditedInTheirWindows) {
    auto s = std::make_unique<SampleRecord>();
    InitSample(*s);
    s->Names = "Basalt";
    s->ChannelCount = 2;
    // Two channels but one analyzed: si in channel 1 has an x-ray, motor and crystal, while ti in
    // channel 2 lies past the analyzed count and can take a specified concentration.
    s->AnalyzedChannelCount = 1;
    s->Symbol[1] = "si";
    s->Xray[1] = "ka";
    s->Motor[1] = 1;
    s->Crystal[1] = "TAP";
    s->Order[1] = 1;
    s->Symbol[2] = "ti";
    s->NumCat[1] = s->NumCat[2] = 1;
    s->NumOxd[2] = 2;
    DataMakeNewSample(2, *s);
    // The sample must exist before its data are stored; the count is read after the call above, so
    // it points at the new last sample, here 1.
    DataReplaceAddSample(0, SampleIndex.NumberOfSamples, *s);
    window->Command1[1]->click();
    FormANALYZE* analyze = window->AnalyzeWindow();
    ASSERT_NE(analyze, nullptr);
    ASSERT_EQ(analyze->ListAnalyze->count(), 1);
    // Without a selected row the buttons answer only with the "No sample(s) was selected" box.
    analyze->ListAnalyze->item(0)->setSelected(true);

    test::WhenShown<FormGETNAME>([](FormGETNAME* w) {
        EXPECT_EQ(w->TextName->text(), "Basalt");
        w->TextName->setText("Basalt glass");
        w->findChild<QPushButton*>("Command1")->click();
    });
    analyze->findChild<QPushButton*>("CommandNameDescription")->click();
    EXPECT_EQ(SampleIndex.SampleNames[1], "Basalt glass");
    EXPECT_TRUE(analyze->ListAnalyze->item(0)->text().contains("Basalt glass"));

    test::WhenShown<FormGETSPEC>([](FormGETSPEC* w) {
        ASSERT_EQ(w->GridElementList->rowCount(), 2);
        // Registered inside the outer callback because this second window opens while FormGETSPEC
        // is still up.
        test::WhenShown<FormSETSPEC>([](FormSETSPEC* d) {
            EXPECT_EQ(d->Frame1->title(), "Enter Specified Concentration For: ti ");
            d->TextComposition->setText("3");
            d->findChild<QPushButton*>("Command1")->click();
        });
        // Grid rows count from 0 and channels from 1, so row 1 is channel 2, ti.
        w->GridElementList->setCurrentCell(1, 0);
        // Called directly instead of waiting for the timer; it opens the entry window for the
        // current cell and returns once that is closed, so the cell can be read next.
        w->Timer1_Timer();
        // The typed "3" comes back with three decimals, padded on the left to eight characters.
        EXPECT_EQ(w->GridElementList->item(1, 5)->text(), "   3.000");
        w->findChild<QPushButton*>("Command1")->click();
    });
    analyze->findChild<QPushButton*>("CommandSpecifiedConcentrations")->click();
    auto stored = std::make_unique<SampleRecord>();
    DataGetMDBSample(1, *stored);
    // Read into a fresh record, so the value comes from the run; 3 is exact in a float, which
    // makes the equality test sound.
    EXPECT_EQ(stored->ElmPercent[2], 3.0f);
    // Saving the concentration must keep the name changed earlier and not bring back "Basalt".
    EXPECT_EQ(stored->Names, "Basalt glass");
}

}  // namespace
}  // namespace tarvelin
