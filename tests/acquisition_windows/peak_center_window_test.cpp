// A peak center as the operator runs it from "Acquire!": "Peaking" chooses
// the elements and options, "Start Peak Center" starts, the window's
// position-and-count timer (driven here with the test clock) runs it to the
// end on the simulated instrument; with the pre-scan the operator sets each
// start position in "Peak Center Start Position Selection".

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>

#include <cmath>

#include "acquisition/peak_center.h"
#include "acquisition/peak_select.h"
#include "acquisition/peak_selection.h"
#include "acquisition/peak_window.h"
#include "acquisition/sample_acquisition_fixture.h"
#include "acquisition/wavescan.h"
#include "acquisition/windows/FormACQUIRE.h"
#include "acquisition/windows/FormPEAK.h"
#include "acquisition/windows/FormSELECT.h"
#include "acquisition/windows/FormWAVESCAN.h"
#include "base/number_format.h"
#include "base/windows/graph_adapter.h"
#include "database/current_parameters.h"

namespace tarvelin {
namespace {

class PeakCenterWindowTest : public test::SampleAcquisitionTest {
protected:
    void SetUp() override {
        SampleAcquisitionTest::SetUp();
        PeakCenter = {};
        PeakWindow = {};
        PeakSelections = {};
        PeakSelectWindow = {};
        WavescanGraphs = {};
        RunOptions.PeakCenterMethodFlag = 0;
        RunOptions.PeakCenterPreScanFlag = false;
        Tables.ScalerMaximumPeakAttempts[2] = 30;
        // The window asks for a nominal beam current while the run has none.
        ProgramData.NominalBeam = 20;
        DataRun(2);
        SampleRecord s = Sample(2, "Drifted");
        const std::int16_t row = Add(s);
        SampleRecord loaded = Row(row);
        DataCurrent(1, loaded);
        CurrentParameters.CurPeakScanLoPeak[1] = 47500;
        CurrentParameters.CurPeakScanHiPeak[1] = 48500;
        CurrentParameters.CurPeakScanPoint[1] = 21;
        DataCurrent(2, loaded);
    }
    void TearDown() override {
        WavescanWindow().Unload();
        QApplication::processEvents();
        PeakCenter = {};
        PeakWindow = {};
        PeakSelections = {};
        WavescanGraphs = {};
        SetPeakSelectPeakProcedure({});
        SampleAcquisitionTest::TearDown();
    }

    // "Peaking": every element selected, the method Interval Halving and the
    // pre-scan option as given, then OK.
    void ChoosePeaking(FormACQUIRE& acquire, bool preScan) {
        bool saw = false;
        QTimer::singleShot(0, [&] {
            auto* form = qobject_cast<FormPEAK*>(QApplication::activeModalWidget());
            ASSERT_NE(form, nullptr);
            saw = true;
            form->ListElements->selectAll();
            form->OptionPeakCenterMethod[0]->setChecked(true);
            form->CheckPeakCenterPrescan->setChecked(preScan);
            form->Command1->click();
        });
        ASSERT_TRUE(acquire.button(AcquireButton::CommandPeaking)->isEnabled());
        acquire.button(AcquireButton::CommandPeaking)->click();
        ASSERT_TRUE(saw);
        EXPECT_FALSE(Flags.CancelFlag);
    }

    // "Start Peak Center", then the simulated peak moved `shift` up.
    void StartPeakCenter(FormACQUIRE& acquire, float shift) {
        ASSERT_TRUE(acquire.button(AcquireButton::CommandStartPeakCenter)->isEnabled());
        acquire.button(AcquireButton::CommandStartPeakCenter)->click();
        ASSERT_TRUE(Flags.PeakInProgress) << (op().boxes.empty() ? "" : op().boxes.back().text);
        DemoIntensities.DemoPeakIntensities[1] = 200000;
        DemoIntensities.DemoBackgroundIntensities[1] = 200;
        DemoIntensities.DemoPeakShifts[1] = shift;
    }

    // The window's timer, tick after tick, until the peak center has ended.
    void RunTimer(FormACQUIRE& acquire) {
        for (int i = 0; Flags.PeakInProgress && i < 20000; ++i) {
            acquire.TimerPositionCount_Timer();
            clock().AdvanceSeconds(Settings.RealTimeInterval);
        }
        EXPECT_FALSE(Flags.PeakInProgress);
    }

    float StoredOnPeak() {
        SampleRecord s = Row(SampleIndex.NumberOfSamples);
        DataCurrent(1, s);
        return CurrentParameters.CurOnPeak[1];
    }

    std::string LogText() { return op().logWindow + Log.WindowPending + Log.LogBuffer; }

    static int ScrollAt(float position) {
        return static_cast<int>(std::lround((1 + (position - 48000) / 500) * kSelectScrollStart));
    }

    static std::unique_ptr<FormACQUIRE> OpenAcquire() {
        auto acquire = std::make_unique<FormACQUIRE>();
        acquire->TimerPositionCount->stop();
        acquire->TimerProcess->stop();
        acquire->show();
        AcquireUpdateForm();
        return acquire;
    }
};

TEST_F(PeakCenterWindowTest, PeakingThenStartPeakCenterCentresAndStoresThePeak) {
    auto acquire = OpenAcquire();
    ChoosePeaking(*acquire, false);
    EXPECT_TRUE(PeakSelections.PeakSelectFlags[1]);
    EXPECT_FALSE(RunOptions.PeakCenterPreScanFlag);
    StartPeakCenter(*acquire, 40);
    RunTimer(*acquire);
    EXPECT_TRUE(PeakCenter.PeakCenteredFlags[1]);
    EXPECT_NEAR(StoredOnPeak(), 48040, 4);
    EXPECT_NE(LogText().find("Interval Peak Center Results:"), std::string::npos);
    EXPECT_TRUE(op().boxes.empty());
}

TEST_F(PeakCenterWindowTest, WithThePreScanTheOperatorSetsTheStartPosition) {
    auto acquire = OpenAcquire();
    ChoosePeaking(*acquire, true);
    EXPECT_TRUE(RunOptions.PeakCenterPreScanFlag);

    // The operator answers the selection window when it opens, at the end
    // of the pre-scan.
    int opened = 0;
    QString caption, frame, label;
    int points = 0;
    float chosen = 0;
    bool lineShown = false;
    QTimer answer;
    answer.setInterval(0);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* form = qobject_cast<FormSELECT*>(QApplication::activeModalWidget());
        if (!form) return;
        ++opened;
        caption = form->windowTitle();
        frame = form->Frame1->title();
        if (FormWAVESCAN* scan = LoadedFormWAVESCAN()) points = scan->GraphWavescan[0]->Points();
        form->HScrollPosition->setValue(ScrollAt(48120));
        label = form->LabelPosition->text();
        chosen = PeakSelectWindow.ShownPosition;
        // The line stays where the operator put it when the graph is redrawn.
        if (FormWAVESCAN* scan = LoadedFormWAVESCAN()) {
            scan->resize(scan->width() + 40, scan->height());
            QApplication::processEvents();
            TarvGraph* graph = scan->GraphWavescan[0];
            const QImage image = graph->grab().toImage();
            const int x = static_cast<int>(std::lround(graph->xAxis->coordToPixel(chosen)));
            const int y = graph->axisRect()->center().y();
            for (int dx = -1; dx <= 1; ++dx)
                lineShown = lineShown || image.pixelColor(x + dx, y) == TarvGraph::PaletteColour(4);
        }
        form->CommandOK->click();
        // The simulated peak is placed relative to the stored on-peak
        // position; the new start position must not carry it along.
        DemoIntensities.DemoPeakShifts[1] = 48150 - PeakSelectWindow.SelectPosition;
    });
    answer.start();
    StartPeakCenter(*acquire, 150);
    EXPECT_NE(LoadedFormWAVESCAN(), nullptr);
    RunTimer(*acquire);
    answer.stop();

    ASSERT_EQ(opened, 1);
    EXPECT_EQ(caption, "Peak Center Start Position Selection");
    EXPECT_EQ(frame, "Select Start Peaking Position for Fe ka on spectro  1 LIF");
    EXPECT_EQ(points, 21);
    EXPECT_EQ(label.toStdString(), MiscAutoFormat(chosen));
    EXPECT_NEAR(chosen, 48120, 0.1f);
    EXPECT_TRUE(lineShown);
    EXPECT_NE(LogText().find("Start pos, cps and P/B for Fe ka on spectro 1 are " + MiscAutoFormat(chosen)),
              std::string::npos);
    EXPECT_TRUE(PeakCenter.PeakCenteredFlags[1]);
    EXPECT_NEAR(StoredOnPeak(), 48150, 4);
    EXPECT_FALSE(RunOptions.PeakCenterPreScanFlag);
    EXPECT_FALSE(acquire->isMinimized());
    EXPECT_TRUE(op().boxes.empty());
}

// Stage steps while peaking come from the wavescan window's timer, which
// runs with the window loaded but hidden when there is no pre-scan.
TEST_F(PeakCenterWindowTest, StageStepsDuringPeakingWithoutThePreScan) {
    RunOptions.UsePeakingXIncrement = true;
    RunOptions.WavescanXIncrementInterval = 10;
    auto acquire = OpenAcquire();
    ChoosePeaking(*acquire, false);
    StartPeakCenter(*acquire, 40);
    FormWAVESCAN* scan = LoadedFormWAVESCAN();
    ASSERT_NE(scan, nullptr);
    EXPECT_FALSE(scan->isVisible());
    EXPECT_TRUE(scan->TimerStageIncrement->isActive());
    EXPECT_EQ(scan->TimerStageIncrement->interval(), 10000);
    RunTimer(*acquire);
    EXPECT_FALSE(scan->TimerStageIncrement->isActive());
}

// OK keeps the position as the number it is, whatever the label shows and
// whatever the locale writes as decimal mark; Cancel keeps the offered one.
TEST_F(PeakCenterWindowTest, SelectionWindowOKAndCancel) {
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    PeakSelectWindow.SelectChannel = 1;
    PeakSelectWindow.SelectMotor = 1;
    PeakSelectWindow.SelectPosition = 48000;
    PeakSelectWindow.Frame1Caption = "Select Start Peaking Position for Fe ka on spectro  1 LIF";
    {
        FormSELECT form;
        form.show();
        EXPECT_EQ(form.Frame1->title().toStdString(), PeakSelectWindow.Frame1Caption);
        EXPECT_EQ(form.HScrollPosition->minimum(), 0);
        EXPECT_EQ(form.HScrollPosition->maximum(), 32767);
        EXPECT_EQ(form.HScrollPosition->value(), 16384);
        EXPECT_EQ(form.HScrollPosition->singleStep(), 50);
        EXPECT_EQ(form.HScrollPosition->pageStep(), 1000);
        EXPECT_EQ(form.LabelPosition->text().toStdString(), MiscAutoFormat(48000));
        form.HScrollPosition->setValue(16390);
        const float expected = static_cast<float>(48000 + 6 * 500.0 / 16384);
        EXPECT_EQ(form.LabelPosition->text().toStdString(), MiscAutoFormat(expected));
        form.CommandOK->click();
        EXPECT_FALSE(Flags.CancelFlag);
        EXPECT_FLOAT_EQ(PeakSelectWindow.SelectPosition, expected);
    }
    {
        PeakSelectWindow.SelectPosition = 48000;
        FormSELECT form;
        form.show();
        form.HScrollPosition->setValue(0);
        EXPECT_NEAR(PeakSelectWindow.ShownPosition, 47500, 0.1f);
        form.Command2->click();
        EXPECT_TRUE(Flags.CancelFlag);
        EXPECT_FLOAT_EQ(PeakSelectWindow.SelectPosition, 48000);
    }
    QLocale::setDefault(before);
}

}  // namespace
}  // namespace tarvelin
