// "Acquisition Options" and "Count Times" opened by the names the Acquire!
// window uses, and driven as the operator would.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>

#include "acquisition/acquisition_options.h"
#include "acquisition/count_times.h"
#include "acquisition/editor_run_fixture.h"
#include "acquisition/windows/FormGETOPT.h"
#include "acquisition/windows/FormGETTIM.h"
#include "acquisition/windows/FormSETOPT.h"
#include "acquisition/windows/FormSETTIM.h"
#include "base/window_registry.h"
#include "support/window_test_helpers.h"

namespace tarvelin {
namespace {

// Drives the options and count time windows from opening to closing, then checks what reached the
// globals and the database. Each test arms a handler with WhenShown before it opens the window
// through the registry, and the checks after that call rely on the handler having run. Handlers
// nest: the outer one arms the channel dialog's before the click and timer tick that bring it up.
// Expectations in a handler that never ran would pass unnoticed, so flags set inside are checked
// outside.
class OptionsTimesWindowTest : public test::EditorRunTest {
protected:
    void SetUp() override {
        EditorRunTest::SetUp();
        DataRun(2);
    }

private:
    // Built with the fixture, before SetUp() runs, and destroyed after TearDown(), so both span
    // everything a test does to the two editors.
    test::Restore<AcquisitionOptionsEditor> options_{AcquisitionOptions};
    test::Restore<CountTimesEditor> times_{CountTimes};
};

TEST_F(OptionsTimesWindowTest, TheOptionsDialogEditsAChannelAndStoresOnOk) {
    auto s = Sample(2, 3, 0);
    const std::int16_t row = Store(*s);
    bool channelSeen = false;
    test::WhenShown<FormGETOPT>([&](FormGETOPT* w) {
        EXPECT_EQ(w->windowTitle(), "Acquisition Options");
        ASSERT_EQ(w->GridElementList->rowCount(), 3);
        // Grid rows count from 0 and channels from 1, so row 1 is the channel 2 checked in
        // BackgroundType[2] below.
        EXPECT_EQ(w->GridElementList->item(1, 4)->text(), "2");
        EXPECT_EQ(w->GridElementList->item(1, 5)->text(), "Off Peak");
        EXPECT_FALSE(w->findChild<QCheckBox*>("CheckSyncSpecMotionBeamBlank")->isEnabled()) << "asynchronous";
        w->OptionAcquisitionMotion[1]->click();
        EXPECT_TRUE(w->findChild<QCheckBox*>("CheckSyncSpecMotionBeamBlank")->isEnabled());
        w->findChild<QCheckBox*>("CheckAutoAnalyze")->setChecked(true);
        test::WhenShown<FormSETOPT>([&](FormSETOPT* d) {
            channelSeen = true;
            EXPECT_EQ(d->Frame1->title(), "Enter Acquisition Options For: Fe ka");
            EXPECT_EQ(d->TextOrderNumber->text(), "2");
            EXPECT_FALSE(d->TextOrderNumber->isEnabled()) << "only with user defined order numbers";
            d->OptionStdMAN->setChecked(true);
            d->resize(d->sizeHint());
            d->grab().save(QString::fromStdString(folder() + "FormSETOPT.png"));
            d->findChild<QPushButton*>("Command1")->click();
        });
        w->GridElementList->setCurrentCell(1, 0);
        w->GridElementList_Click();
        // The click leaves the edit to Timer1. Calling the tick directly spares the wait and lets
        // the changed row be read on the next line.
        ASSERT_TRUE(w->Timer1->isActive());
        w->Timer1_Timer();
        EXPECT_EQ(w->GridElementList->item(1, 5)->text(), "MAN");
        w->grab().save(QString::fromStdString(folder() + "FormGETOPT.png"));
        w->findChild<QPushButton*>("Command1")->click();
    });
    ASSERT_TRUE(ShowRegisteredWindow("FormGETOPT", "acquisition options window", "FormACQUIRE"));
    EXPECT_TRUE(channelSeen);
    EXPECT_TRUE(Settings.AutoAnalyzeFlag);
    EXPECT_EQ(RunOptions.AcquisitionMotionFlag, 1);
    auto stored = Load(row);
    EXPECT_EQ(stored->BackgroundType[2], 0) << "an unknown takes the unknown background";
    // Cleared first, so the 1 expected below has to come from DataCurrent(). The MAN choice is
    // kept as the standard background type, while the row's own type stays 0.
    CurrentParameters = {};
    DataCurrent(1, *stored);
    EXPECT_EQ(CurrentParameters.CurStdBackgroundType[2], 1);
}

TEST_F(OptionsTimesWindowTest, CancelOfTheOptionsStoresNothing) {
    // Set before DataRun() so that the run is recorded with the flag off; the row count at the end
    // then shows whether Cancel wrote to the database.
    Settings.AutoAnalyzeFlag = false;
    DataRun(2);
    test::WhenShown<FormGETOPT>([](FormGETOPT* w) {
        w->findChild<QCheckBox*>("CheckAutoAnalyze")->setChecked(true);
        w->findChild<QPushButton*>("Command2")->click();
    });
    ShowRegisteredWindow("FormGETOPT", "acquisition options window", "FormACQUIRE");
    EXPECT_FALSE(Settings.AutoAnalyzeFlag);
    EXPECT_EQ(Rows("Run", "AutoAnalyzeFlag = 0"), 1);
}

TEST_F(OptionsTimesWindowTest, CountTimesShowsTheEstimateAndStaysOpenOnARefusedBeamValue) {
    auto s = Sample(1, 2, 0);
    s->Motor[2] = 2;  // one channel on each spectrometer: 26 s and 16 s
    s->Order[2] = 1;
    s->BackgroundType[2] = 1;
    s->LastOnCountTime[2] = 13;
    const std::int16_t row = Store(*s);
    bool refusedShown = false;
    test::WhenShown<FormGETTIM>([&](FormGETTIM* w) {
        EXPECT_EQ(w->windowTitle(), "Count Times");
        ASSERT_EQ(w->GridElementList->rowCount(), 2);
        EXPECT_EQ(w->GridElementList->item(0, 4)->text(), "10.00");
        // The two spectrometers count side by side, so the estimate is the longer time, 26 s, and
        // not the sum, 42 s.
        EXPECT_EQ(w->LabelSeconds->text(), " 26 secs");
        EXPECT_EQ(w->GaugeTime[0]->value(), 100);
        EXPECT_EQ(w->GaugeTime[1]->value(), 50);
        EXPECT_FALSE(w->GaugeTime[2]->isVisibleTo(w)) << "two counters";
        EXPECT_EQ(w->LabelTime[1]->text(), "Sp2");
        EXPECT_EQ(w->GaugeTime[0]->orientation(), Qt::Vertical);

        test::WhenShown<FormSETTIM>([this](FormSETTIM* d) {
            EXPECT_EQ(d->windowTitle(), "Count Time Properties");
            d->Text[BoxOnTime]->setText("30");
            d->grab().save(QString::fromStdString(folder() + "FormSETTIM.png"));
            d->findChild<QPushButton*>("Command1")->click();
        });
        w->GridElementList->setCurrentCell(0, 0);
        w->GridElementList_Click();
        w->Timer1_Timer();
        EXPECT_EQ(w->GridElementList->item(0, 4)->text(), "30.00");
        // The edited row's factor is written as the others are.
        EXPECT_EQ(w->GridElementList->item(0, 8)->text(), "1.00");
        EXPECT_EQ(w->GridElementList->item(1, 8)->text(), "1.00");
        EXPECT_EQ(w->LabelSeconds->text(), " 46 secs");
        // The gauges are relative to the longest time, so this one falls although its channel was
        // not edited: 13 of 26 s gave 50, and 13 of 46 s gives 28. The 46 is the old 26 plus the
        // 20 s added on peak.
        EXPECT_EQ(w->GaugeTime[1]->value(), 28);
        w->resize(w->sizeHint());
        w->grab().save(QString::fromStdString(folder() + "FormGETTIM.png"));

        w->TextFaradayCountTime->setText("0");
        // Command2 accepts in this window, whereas in the options window it cancels.
        w->findChild<QPushButton*>("Command2")->click();
        refusedShown = !op().boxes.empty() &&
                       op().boxes.back().text == "Beam averages 0 is out of range (must be between 1 and 1000)";
        EXPECT_TRUE(w->isVisible()) << "the window stays open";
        // A valid value has to follow the refused one, or the window would stay open and
        // ShowRegisteredWindow() would not return.
        w->TextFaradayCountTime->setText("5");
        w->findChild<QPushButton*>("Command2")->click();
    });
    ShowRegisteredWindow("FormGETTIM", "count times window", "FormACQUIRE");
    EXPECT_TRUE(refusedShown);
    EXPECT_FLOAT_EQ(Load(row)->LastOnCountTime[1], 30);
    EXPECT_FLOAT_EQ(Settings.FaradayCountTime, 5);
}

}  // namespace
}  // namespace tarvelin
