// The operator's close of the acquisition window under a running count: it is
// refused and the status box offers the Cancel, but the box goes with the
// count when the count ends, whenever the close came. The acquisition timer
// is the test's own ticks on the driven clock.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QtTest/qtestspontaneevent.h>

#include <functional>
#include <memory>
#include <set>
#include <string>

#include "acquisition/peak_selection.h"
#include "acquisition/sample_acquisition_fixture.h"
#include "acquisition/wavescan.h"
#include "acquisition/windows/FormACQUIRE.h"
#include "acquisition/windows/FormWAVESCAN.h"
#include "acquisition_windows/shown_acquire.h"
#include "base/activity_start.h"

namespace tarvelin {
namespace {

constexpr const char* kRefusal =
    "Please cancel the sample automation or acquisition before closing the Acquire window";

class AcquireCloseStatusTest : public test::SampleAcquisitionTest {
protected:
    void SetUp() override {
        SampleAcquisitionTest::SetUp();
        Add(Sample(1, "Quartz", 101));
        acquire = test::ShownAcquireWindow();
        onPump = [] { QCoreApplication::processEvents(); };
        QApplication::processEvents();
        op().boxes.clear();
    }
    void TearDown() override {
        onPump = {};
        op().onBox = {};
        acquire.reset();
        if (FormWAVESCAN* w = LoadedFormWAVESCAN()) delete w;
        WavescanGraphs = {};
        SampleAcquisitionTest::TearDown();
    }

    // The close an operator makes with the window's close box.
    bool OperatorCloses() {
        QCloseEvent close;
        QSpontaneKeyEvent::setSpontaneous(&close);
        // Straight to the window: sending would mark it the program's own.
        static_cast<QObject*>(acquire.get())->event(&close);
        return close.isAccepted();
    }
    void TickWindow() {
        acquire->TimerPositionCount_Timer();
        clock().AdvanceSeconds(Settings.RealTimeInterval);
    }
    void RunWindowToEnd() {
        for (int i = 0; i < 20000 && AnyTickActivity(); ++i) TickWindow();
    }
    int Refusals() {
        int n = 0;
        for (const test::ShownBox& b : op().boxes) n += b.title == "Acquire" && b.text == kRefusal;
        return n;
    }

    std::unique_ptr<FormACQUIRE> acquire;

private:
    test::Restore<PeakSelection> peaking_{PeakSelections};
};

// The count ends while the refusal waits for its OK, or the close comes while
// the count's stop lets window events through: either way the status box
// closes with the count. A count that runs on keeps the box up for its Cancel,
// even one the operator had put away.
TEST_F(AcquireCloseStatusTest, StatusBoxClosesWithTheCountAfterARefusedClose) {
    enum class When { CountEndsDuringRefusal, CloseDuringStop, CountRunsOn };
    const struct Case {
        When when;
        const char* name;
    } cases[] = {
        {When::CountEndsDuringRefusal, "the count ends while the refusal waits"},
        {When::CloseDuringStop, "the close comes while the count stops"},
        {When::CountRunsOn, "the count runs on"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        op().boxes.clear();
        acquire->button(AcquireButton::CommandStartSample)->click();
        ASSERT_TRUE(Flags.SampleInProgress);
        TickWindow();
        ASSERT_TRUE(op().statusAuto.visible);

        if (c.when == When::CountEndsDuringRefusal) {
            op().onBox = [&](const test::ShownBox& b) {
                if (b.text == kRefusal) RunWindowToEnd();
            };
            EXPECT_FALSE(OperatorCloses());
            op().onBox = {};
        } else if (c.when == When::CloseDuringStop) {
            // The stop has put the box away and the flags still say running.
            bool closed = false;
            onPump = [&] {
                if (!closed && Flags.SampleInProgress && !op().statusAuto.visible) {
                    closed = true;
                    EXPECT_FALSE(OperatorCloses());
                }
                QCoreApplication::processEvents();
            };
            RunWindowToEnd();
            onPump = [] { QCoreApplication::processEvents(); };
            EXPECT_TRUE(closed);
        } else {
            op().statusAuto.visible = false;
            EXPECT_FALSE(OperatorCloses());
            EXPECT_TRUE(Flags.SampleInProgress);
            EXPECT_TRUE(op().statusAuto.visible);
            RunWindowToEnd();
        }
        EXPECT_EQ(Refusals(), 1);
        EXPECT_FALSE(AnyTickActivity());
        EXPECT_FALSE(op().statusAuto.visible);
        EXPECT_TRUE(acquire->isVisible());
    }
}

// Every acquisition, in every state from the click that starts it (its
// conditions being set) through its ticks to its stop, is one activity for
// the operator's close: each close is refused while it runs, the acquisition
// goes on to its end, and once it has ended the window closes.
TEST_F(AcquireCloseStatusTest, EveryStateOfEveryAcquisitionRefusesTheClose) {
    // A wavescan of Fe ka over a few points, the current sample.
    const auto addScan = [&] {
        SampleRecord s = Sample(3, "Scan");
        s.AnalyzedChannelCount = s.ChannelCount = 1;
        s.Symbol[2].clear();
        s.Xray[2].clear();
        SampleRecord loaded = Row(Add(s));
        DataCurrent(1, loaded);
        CurrentParameters.CurWaveScanLoPeak[1] = 47000;
        CurrentParameters.CurWaveScanHiPeak[1] = 49000;
        CurrentParameters.CurWaveScanPoint[1] = 4;
        CurrentParameters.CurWaveCountTime[1] = 0.2f;
        CurrentParameters.CurQuickCountTime[1] = 0.2f;
        DataCurrent(2, loaded);
    };
    const struct Case {
        const char* name;
        AcquireButton button;
        std::function<void()> arrange;
    } cases[] = {
        {"standard", AcquireButton::CommandStartSample, [] {}},
        {"volatile", AcquireButton::CommandStartSample,
         [&] {
             SpecialAcquisition.AssignedCalibrationVolatileFlag = true;
             SpecialAcquisition.VolatileCountIntervals = 2;
             SpecialAcquisition.VolatileSampleName = "Volatile glass";
             Add(Sample(2, "Glass"));
         }},
        {"peak centre", AcquireButton::CommandStartPeakCenter,
         [] {
             RunOptions.PeakCenterPreScanFlag = false;
             PeakSelections = {};
             PeakSelections.PeakSelectFlags[1] = true;
         }},
        {"wavescan", AcquireButton::CommandStartWavescan, addScan},
        {"quick scan", AcquireButton::CommandStartWavescan,
         [&] {
             test::PrepareQuickscans();
             addScan();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpecialAcquisition = {};
        c.arrange();
        acquire->Form_Activate();
        op().boxes.clear();
        const int lines = Row(SampleIndex.NumberOfSamples).DataRows;

        // The operator's close at every turn of the event loop while the
        // acquisition starts or runs, and between its ticks.
        int attempts = 0;
        bool starting = false;
        std::set<std::string> shown;
        const auto close = [&] {
            ++attempts;
            shown.insert(op().statusAuto.label);
            if (OperatorCloses()) {
                ADD_FAILURE() << "closed under \"" << op().statusAuto.label << "\"";
                acquire->show();
            }
        };
        onPump = [&] {
            if (starting || AnyTickActivity()) close();
            QCoreApplication::processEvents();
        };
        starting = true;
        acquire->button(c.button)->click();
        starting = false;
        ASSERT_TRUE(AnyTickActivity()) << (op().boxes.empty() ? "" : op().boxes.back().text);
        const int inStart = attempts;
        for (int i = 0; i < 20000 && AnyTickActivity(); ++i) {
            TickWindow();
            if (AnyTickActivity()) close();
        }
        onPump = [] { QCoreApplication::processEvents(); };
        ASSERT_FALSE(AnyTickActivity());

        EXPECT_GT(inStart, 0);
        EXPECT_GT(attempts, inStart + 2);
        EXPECT_EQ(Refusals(), attempts);
        bool conditions = false;
        for (const std::string& label : shown) conditions |= label.rfind("Setting operating conditions", 0) == 0;
        EXPECT_TRUE(conditions) << "no close while the conditions were set";
        // The acquisition went on and stored what it measured.
        if (c.button != AcquireButton::CommandStartPeakCenter) {
            EXPECT_GT(Row(SampleIndex.NumberOfSamples).DataRows, lines);
        }
        EXPECT_TRUE(acquire->isVisible());

        // Ended, the window closes.
        op().boxes.clear();
        EXPECT_TRUE(OperatorCloses());
        EXPECT_EQ(Refusals(), 0);
        acquire->show();
        QApplication::processEvents();
    }
}

}  // namespace
}  // namespace tarvelin
