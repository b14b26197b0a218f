// Peak centres as an operator meets them in a session of the program: the
// start-up on the simulated instrument, a run opened from the menu, "Peaking"
// and "Start Peak Center" in Acquire!, its timer driven with the test clock.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include <filesystem>
#include <string>

#include "acquisition/peak_center.h"
#include "acquisition/windows/FormACQUIRE.h"
#include "acquisition/windows/FormPEAK.h"
#include "app/windows/FormMAIN.h"
#include "base/globals.h"
#include "base/run_lists.h"
#include "database/engine.h"
#include "database/samples.h"
#include "support/program_state.h"
#include "support/window_test_helpers.h"

namespace tarvelin {
namespace {

class PeakCenterSessionTest : public test::ProgramStateTest {
protected:
    void TearDown() override {
        SetDemoRandomSource({});
        window.reset();
        test::ProgramStateTest::TearDown();
    }

    // The example run of pure metals cut to its first `rows` samples, all
    // standards, so that a peak center peaks on the last of them.
    std::string StandardsRun(int rows) {
        const std::string path = folder() + "UserData/METALS.MDB";
        std::filesystem::copy_file(folder() + "UserData/JEOLEL.MDB", path);
        Database db = Database::Open(path, false, false);
        const std::string n = std::to_string(rows);
        for (const char* cut : {"DELETE FROM Sample WHERE RowOrder > ", "DELETE FROM Element WHERE ElementToRow > ",
                                "DELETE FROM Line WHERE LineToRow > ", "DELETE FROM Count WHERE CountToRow > "})
            db.Execute(cut + n);
        return path;
    }

    // Acquire!'s position-and-count timer, tick after tick, while `running`.
    template <class Running>
    void RunTimer(FormACQUIRE& acquire, Running running) {
        for (int i = 0; running() && i < 50000; ++i) {
            acquire.TimerPositionCount_Timer();
            clock().AdvanceSeconds(Settings.RealTimeInterval);
        }
        EXPECT_FALSE(running());
    }

    // "Peaking" with only `element` chosen, Interval Halving, no pre-scan;
    // then "Start Peak Center" run to its end.
    void PeakCenterOn(FormACQUIRE& acquire, const QString& element) {
        ASSERT_TRUE(acquire.button(AcquireButton::CommandPeaking)->isEnabled());
        test::WhenShown<FormPEAK>([element](FormPEAK* form) {
            form->ListElements->clearSelection();
            for (int i = 0; i < form->ListElements->count(); ++i)
                if (form->ListElements->item(i)->text().startsWith(element + " ", Qt::CaseInsensitive))
                    form->ListElements->item(i)->setSelected(true);
            form->OptionPeakCenterMethod[0]->setChecked(true);
            form->CheckPeakCenterPrescan->setChecked(false);
            form->Command1->click();
        });
        acquire.button(AcquireButton::CommandPeaking)->click();
        ASSERT_TRUE(acquire.button(AcquireButton::CommandStartPeakCenter)->isEnabled());
        acquire.button(AcquireButton::CommandStartPeakCenter)->click();
        ASSERT_TRUE(Flags.PeakInProgress) << (op().boxes.empty() ? "" : op().boxes.back().text);
        RunTimer(acquire, [] { return Flags.PeakInProgress; });
        Settle(acquire);
    }

    // What an activity leaves moving (the spectrometers back to the peak)
    // run to its end, so that the next can start.
    void Settle(FormACQUIRE& acquire) {
        RunTimer(acquire, [&] {
            acquire.TimerProcess_Timer();
            QApplication::processEvents();
            return !acquire.button(AcquireButton::CommandStartSample)->isEnabled();
        });
    }

    std::unique_ptr<FormMAIN> window;
};

// The session starts with 20 nA as the simulated instrument's reference
// current and nothing set on its column; the run's pure Fe standard, measured
// with Cr ... Zn, is at 30 nA. The first peak center of the session sets the
// column to 30 nA before it counts, and every peak center counts the
// standard's own composition: the first one, one after an acquisition and the
// acquisition itself count Fe ka alike on the peak, as the run's stored line
// says they must.
TEST_F(PeakCenterSessionTest, TheFirstPeakCenterCountsTheStandardAsLaterOnesAndItsAcquisitionDo) {
    SetKey("General", "BeamCurrent", "20");
    op().answers.push_back(MsgBoxAnswer::Yes);
    window = std::make_unique<FormMAIN>();
    window->ExecutableFile = Executable();
    window->Form_Activate();
    ASSERT_FLOAT_EQ(Demo.DemoReferenceBeamCurrent, 20);
    SetDemoRandomSource([] { return 0.5f; });  // no counting noise

    op().fileAnswers.push_back(StandardsRun(3));
    window->MenuItem("menuFileOpen")->trigger();
    ASSERT_EQ(SampleIndex.NumberOfSamples, 3);
    SampleRecord fe;
    DataGetMDBSample(3, fe);
    ASSERT_EQ(fe.Names, "Fe metal");
    ASSERT_FLOAT_EQ(fe.BeamCurrents, 30);
    ASSERT_EQ(fe.Symbol[3], "Fe");
    ASSERT_EQ(fe.AnalyzedChannelCount, 7);
    const std::int16_t lines = fe.DataRows;
    // The run's first line of it was counted at 30 nA on a column whose
    // reference was 30 nA: the rate at the peak, before dead time, is
    // r = n / (1 - n t); at 30 nA on this session's 20 nA reference it is
    // 1.5 r, counted as 1.5 r / (1 + 1.5 r t).
    const double stored = fe.OnCount[3][1], t = fe.DeadTime[3];
    const double r = stored / (1 - stored * t);
    const double at30 = 1.5 * r / (1 + 1.5 * r * t);

    window->Command1[0]->click();
    FormACQUIRE* acquire = window->AcquireWindow();
    ASSERT_NE(acquire, nullptr);
    acquire->Form_Activate();
    op().boxes.clear();

    EXPECT_FLOAT_EQ(Demo.DemoInstrumentState.BeamCurrent, 0);  // nothing set yet
    PeakCenterOn(*acquire, "fe");
    EXPECT_FLOAT_EQ(Demo.DemoInstrumentState.BeamCurrent, 30);
    const float first = PeakCenter.PeakIntensities[3][1];

    ASSERT_TRUE(acquire->button(AcquireButton::CommandStartSample)->isEnabled());
    acquire->button(AcquireButton::CommandStartSample)->click();
    ASSERT_TRUE(Flags.SampleInProgress) << (op().boxes.empty() ? "" : op().boxes.back().text);
    RunTimer(*acquire, [] { return Flags.SampleInProgress; });
    Settle(*acquire);
    DataGetMDBSample(3, fe);
    ASSERT_EQ(fe.DataRows, lines + 1);
    const float acquired = fe.OnCount[3][fe.DataRows];

    PeakCenterOn(*acquire, "fe");
    const float later = PeakCenter.PeakIntensities[3][1];

    // Within the counting noise of the stored line (10 s).
    EXPECT_NEAR(acquired, at30, at30 * 0.01);
    EXPECT_NEAR(first, acquired, acquired * 1e-4f);
    EXPECT_NEAR(later, acquired, acquired * 1e-4f);
}

}  // namespace
}  // namespace tarvelin
