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

#include "acquisition/sample_acquisition_fixture.h"
#include "acquisition/windows/FormACQUIRE.h"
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

}  // namespace
}  // namespace tarvelin
