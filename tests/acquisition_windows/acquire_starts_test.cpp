// The acquisition window's starts, one at a time: a second start clicked
// while the first one still lets window events through finds its button
// disabled and its procedure refused, and the line goes to the sample that
// was current when the operator clicked. The acquisition timer is the test's
// own ticks on the driven clock.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include <string>
#include <vector>

#include "acquisition/peak_selection.h"
#include "acquisition/sample_acquisition_fixture.h"
#include "acquisition/windows/FormACQUIRE.h"
#include "acquisition_windows/shown_acquire.h"
#include "base/activity_start.h"
#include "base/errors.h"
#include "base/main_form.h"

namespace tarvelin {
namespace {

// A press and release of the left button over `w`, queued as the window
// system queues an operator's click.
void PostClick(QWidget* w) {
    const QPointF at(w->rect().center());
    const QPointF global = w->mapToGlobal(at);
    QCoreApplication::postEvent(
        w, new QMouseEvent(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(
        w, new QMouseEvent(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
}

class AcquireStartsTest : public test::SampleAcquisitionTest {
protected:
    void SetUp() override {
        SampleAcquisitionTest::SetUp();
        // An unknown, then the standard that is current.
        glass = Add(Sample(2, "Glass"));
        quartz = Add(Sample(1, "Quartz", 101));
        // Fe ka is chosen for peaking: a peak center let through would run.
        PeakSelections = {};
        PeakSelections.PeakSelectFlags[1] = true;
        acquire = test::ShownAcquireWindow();
        // The engine lets window events through as the program does.
        onPump = [] { QCoreApplication::processEvents(); };
        QApplication::processEvents();
        op().boxes.clear();
    }
    void TearDown() override {
        acquire.reset();
        SampleAcquisitionTest::TearDown();
    }

    void TickWindow() {
        acquire->TimerPositionCount_Timer();
        clock().AdvanceSeconds(Settings.RealTimeInterval);
    }
    void RunWindowToEnd() {
        for (int i = 0; i < 20000 && AnyTickActivity(); ++i) TickWindow();
        ASSERT_FALSE(AnyTickActivity());
    }
    std::vector<std::string> Texts() {
        std::vector<std::string> texts;
        for (const test::ShownBox& b : op().boxes) texts.push_back(b.title + ": " + b.text);
        return texts;
    }

    std::int16_t glass = 0, quartz = 0;
    std::unique_ptr<FormACQUIRE> acquire;

private:
    test::Restore<PeakSelection> peaking_{PeakSelections};
};

constexpr const char* kBusyRefusal =
    ": An acquisition, scan, move or automation is already starting or in progress. Please wait until it has "
    "ended, or cancel it, before starting another.";

const struct SecondStart {
    AcquireButton button;
    const char* title;
} kSecondStarts[] = {
    {AcquireButton::CommandStartPeakCenter, "AcquireStartPeak"},
    {AcquireButton::CommandStartWavescan, "AcquireStartWavescan"},
    {AcquireButton::CommandStartSample, "AcquireStartSample"},
};

// The standard's start lets window events through before its acquisition
// runs; the second start queued in the same turn of the event loop, by its
// button or by its procedure, is turned away, and the standard gets its line.
TEST_F(AcquireStartsTest, ASecondStartInTheSameTurnIsRefusedAndTheLineGoesToTheSampleStarted) {
    int lines = 0;
    for (const SecondStart& second : kSecondStarts) {
        SCOPED_TRACE(second.title);
        op().boxes.clear();
        QPushButton* other = acquire->button(second.button);
        ASSERT_TRUE(other->isEnabled());
        bool enabledWhenClicked = true;
        PostClick(other);
        QTimer::singleShot(0, acquire.get(), [&] {
            enabledWhenClicked = other->isEnabled();
            EntryPoint("FormACQUIRE", [&] { AcquireButtonClick(second.button); });
        });
        acquire->button(AcquireButton::CommandStartSample)->click();

        EXPECT_FALSE(enabledWhenClicked);
        EXPECT_EQ(Texts(), std::vector<std::string>{second.title + std::string(kBusyRefusal)});
        EXPECT_TRUE(Flags.SampleInProgress);
        EXPECT_FALSE(Flags.PeakInProgress || Flags.WavescanInProgress || Flags.QuickscanInProgress);
        EXPECT_FALSE(ActivityStart.ActivityStarting);

        // While it runs every start is refused too.
        op().boxes.clear();
        EntryPoint("FormACQUIRE", [&] { AcquireButtonClick(second.button); });
        EXPECT_EQ(Texts(), std::vector<std::string>{second.title + std::string(kBusyRefusal)});
        for (QPushButton* b : acquire->Buttons) EXPECT_FALSE(b->isEnabled()) << b->text().toStdString();

        ASSERT_NO_FATAL_FAILURE(RunWindowToEnd());
        ++lines;
        EXPECT_EQ(SampleIndex.NumberOfSamples, quartz) << "a sample was made by the refused start";
        const SampleRecord standard = Row(quartz);
        ASSERT_EQ(standard.DataRows, lines);
        EXPECT_GT(standard.OnCount[1][lines], 0);
        EXPECT_GT(standard.OnCount[2][lines], 0);
        EXPECT_EQ(Row(glass).DataRows, 0);
        // Ended, the window's starts are open again.
        EXPECT_TRUE(acquire->button(AcquireButton::CommandStartSample)->isEnabled());
        EXPECT_TRUE(other->isEnabled());
    }
}

// A start that fails opens the starts again; nothing stays disabled.
TEST_F(AcquireStartsTest, AFailedStartLeavesNoStartBehind) {
    // A wavescan sample as the current one is refused by the start itself.
    Add(Sample(3, "scan"));
    acquire->button(AcquireButton::CommandStartSample)->click();
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "AcquireStartSample");
    EXPECT_FALSE(ActivityStart.ActivityStarting);
    EXPECT_FALSE(AnyTickActivity());
    EXPECT_TRUE(acquire->button(AcquireButton::CommandStartSample)->isEnabled());
    EXPECT_TRUE(MainForm.menuFileClose);
}

}  // namespace
}  // namespace tarvelin
