// The peak and scan window and the PHA window opened by the acquisition
// window's buttons, driven as the operator would, with the distribution
// drawn in the x-y plot window and printed to a PDF file.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>

#include "acquisition/acquire_window.h"
#include "acquisition/current_acquisition.h"
#include "acquisition/editor_fixture.h"
#include "acquisition/peak_editor.h"
#include "acquisition/acquire_sample.h"
#include "acquisition/pha_editor.h"
#include "acquisition/windows/FormGETPEAK.h"
#include "acquisition/windows/FormGETPHA.h"
#include "acquisition/windows/FormSETPEAK.h"
#include "acquisition/windows/FormSETPHA.h"
#include "base/errors.h"
#include "database/current_parameters.h"
#include "base/text.h"
#include "base/window_registry.h"
#include "base/windows/FormPOLYGON.h"
#include "base/windows/graph_adapter.h"
#include "base/zoom.h"

namespace tarvelin {
namespace {

// Drives the peak and PHA editors from list window to stored result. Each test queues a zero-delay
// timer and then opens the list with ShowWindowOrStop, which blocks; the timer runs inside that
// window's event loop and queues a second one for the dialog the list opens. The editor states,
// the demo counts procedure and the acquisition records are globals, set up before each test and
// put back or cleared after it. Results are read from the list, the run's stored sample and the
// printed PDF.
void NoDemoLoad(std::int16_t, AnalysisRecord&, SampleRecord&, SampleRecord&, const DemoComposition*) {}

class EditorWindowsTest : public test::EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        PeakEditor = {};
        PHAEditor = {};
        previousDemo_ = SetDemoCountsProcedure(&NoDemoLoad);
        records_ = std::make_unique<AcquireRecords>();
        records_->WorkingSample = sample;
        // Only a raw pointer is passed; the fixture keeps ownership through records_.
        SetAcquireWindowRecords(records_.get());
    }
    void TearDown() override {
        // Has to happen while records_ is still alive: the fixture's members are destroyed after
        // TearDown, and the global pointer would otherwise outlast them.
        SetAcquireWindowRecords(nullptr);
        SetDemoCountsProcedure(previousDemo_);
        PeakEditor = {};
        PHAEditor = {};
        EditorTest::TearDown();
    }

    // Types `text` into a box as the operator would.
    static void Type(QWidget* form, const char* name, const QString& text) {
        auto* box = form->findChild<QLineEdit*>(name);
        // A failed ASSERT returns from this helper only, so the caller's next lines still run.
        ASSERT_NE(box, nullptr) << name;
        box->setText(text);
        // QLineEdit sends textEdited for real typing but not for setText, so the signal is raised
        // by hand to reach handlers that follow the operator's edits.
        emit box->textEdited(text);
    }

private:
    DemoCountsProcedure previousDemo_ = nullptr;
    std::unique_ptr<AcquireRecords> records_;
};

TEST_F(EditorWindowsTest, PeakAndScanFromTheButtonToTheRun) {
    ASSERT_TRUE(WindowRegistered("FormGETPEAK"));
    bool sawDialog = false;
    QTimer::singleShot(0, [&] {
        auto* list = qobject_cast<FormGETPEAK*>(QApplication::activeModalWidget());
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->windowTitle(), "Peak and Scan");
        list->OptionDisplay[1]->click();
        EXPECT_EQ(list->GridElementList->horizontalHeaderItem(4)->text(), "Wave-Hi");
        // Back to the first display before the edit: column 4, read further down for the on-peak
        // position, holds "Wave-Hi" in the second.
        list->OptionDisplay[0]->click();
        // Queued before Timer1_Timer, which opens the dialog and does not return until it is
        // closed.
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<FormSETPEAK*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            sawDialog = true;
            // Taken before typing, since the edit moves the high peak along with the on-peak and
            // keeps their distance. With an on-peak of 48000 and a high peak of 48500, typing
            // 50000 would give 50500.
            const float hi = PeakEditor.Current.CurHiPeak[1] + 50000 - PeakEditor.Current.CurOnPeak[1];
            Type(d, "TextSpecOnPeak", "50000");
            EXPECT_NEAR(d->TextSpec[kHiPeak]->text().trimmed().toFloat(), hi, 0.05f);
            EXPECT_FALSE(d->TextAng[kOnPeak]->isEnabled());
            d->Command1->click();
        });
        list->GridElementList->setCurrentCell(0, 0);
        list->Timer1_Timer();
        EXPECT_FLOAT_EQ(list->GridElementList->item(0, 4)->text().trimmed().toFloat(), 50000);
        list->Command9->click();
    });
    ShowWindowOrStop("FormGETPEAK", "peak and scan options window", "FormACQUIRE");
    EXPECT_TRUE(sawDialog);
    SampleRecord stored;
    // Read back from the run rather than from PeakEditor, so the check covers the storing as well.
    DataGetMDBSample(SampleIndex.NumberOfSamples, stored);
    EXPECT_FLOAT_EQ(stored.OnPeak[1], 50000);
}

TEST_F(EditorWindowsTest, PHADistributionIsPlottedAndPrinted) {
    ASSERT_TRUE(WindowRegistered("FormGETPHA"));
    Settings.PHAHardwarePresent = true;
    Settings.WriteOnlyPHAHardware = false;
    Settings.PHAHardwareType = 0;
    RunOptions.UseAutomatedPHAControlFlag = true;
    CurrentUpdateCurrent(sample);  // the run's current parameters: the sample's settings
    const std::string pdf = folder() + "pha.PDF";
    // Queued ahead of the print click, which takes its output path from these answers.
    op().fileAnswers.push_back(pdf);
    int plotted = 0;
    // The plot window as the operator sees it, printed before it closes.
    const PHAPlotHook shown = SetPHAPlotHook([&](const PHAPlotData& data) {
        FormPOLYGON form;
        PHALoadPlot(form, data);
        EXPECT_EQ(form.windowTitle(), "PHA Distribution Plot");
        TarvGraph& g = *form.Graph1;
        EXPECT_EQ(g.xAxis->label(), "Volts");
        EXPECT_EQ(g.yAxis->label(), "Fe Counts");
        EXPECT_EQ(g.Sets(), 1);
        EXPECT_EQ(g.Points(), 5);
        // Five intervals over a window of 8 from baseline 1 step by 8 / 5 = 1.6, so the second
        // point lies at 1 + 1.6 = 2.6. Dividing by the four gaps between points would give 3.0.
        EXPECT_FLOAT_EQ(static_cast<float>(g.XPosition(1, 2)), 2.6f);
        form.CommandPrint->click();
        ++plotted;
    });
    QTimer::singleShot(0, [&] {
        auto* list = qobject_cast<FormGETPHA*>(QApplication::activeModalWidget());
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->GridElementList->horizontalHeaderItem(12)->text(), "Det. Mode");
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<FormSETPHA*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            Type(d, "TextBaseline", "1");
            Type(d, "TextWindow", "8");
            Type(d, "TextIntervals", "5");
            d->CheckNoMoveOnPeak->click();
            d->CommandGraphPHA->click();
            EXPECT_TRUE(d->CommandSetPHA->isEnabled()) << "the buttons are back after the scan";
            d->Command1->click();
            // A dialog still open here has turned the OK down. Its messages are reported as
            // failures and Command2 closes it, because the modal loop would otherwise never end
            // and the test would hang.
            if (d->isVisible()) {
                for (const auto& b : op().boxes) ADD_FAILURE() << b.title << ": " << b.text;
                d->Command2->click();
            }
        });
        list->GridElementList->setCurrentCell(0, 0);
        list->Timer1_Timer();
        EXPECT_EQ(list->GridElementList->item(0, 4)->text().trimmed(), "1.00");
        list->Command2->click();
    });
    ShowWindowOrStop("FormGETPHA", "PHA window", "FormACQUIRE");
    // The hook's lambda refers to locals of this test, so the former hook goes back before they
    // leave scope.
    SetPHAPlotHook(shown);
    EXPECT_EQ(plotted, 1);
    QFile file(QString::fromStdString(pdf));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(5) == "%PDF-");
    EXPECT_FALSE(Instrument.BeamOn);
}

}  // namespace
}  // namespace tarvelin
