// The Peak Center window opened by the acquisition window's "Peaking" button,
// driven as the operator would.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "acquisition/peak_center.h"
#include "acquisition/peak_selection.h"
#include "acquisition/peak_window.h"
#include "acquisition/sample_acquisition_fixture.h"
#include "acquisition/windows/FormPEAK.h"
#include "base/windows/FormPOLYGON.h"
#include "base/windows/graph_adapter.h"
#include "base/window_registry.h"

namespace tarvelin {
namespace {

// Opens the peak center window modally through the window registry and checks what its list,
// method buttons and plot button leave behind in shared globals. SetUp clears PeakCenter and
// PeakWindow and adds a sample whose second element, Si, sits on spectrometer 2 with PET. Each
// test passes Open a callback that works on the window inside its modal loop. Checks placed after
// Open therefore see the state left by whichever button closed the window. Search points for the
// plot are put straight into the arrays, so no peak search has to run.
class PeakWindowTest : public test::SampleAcquisitionTest {
protected:
    void SetUp() override {
        SampleAcquisitionTest::SetUp();
        PeakCenter = {};
        PeakWindow = {};
        SampleRecord s = Sample(2, "Peaks");
        s.Motor[2] = 2;
        s.Crystal[2] = "PET";
        s.BackgroundType[2] = 0;
        Add(s);
    }
    void TearDown() override {
        PeakCenter = {};
        PeakWindow = {};
        SampleAcquisitionTest::TearDown();
    }

    // Opens the window from the registry and runs `act` on it.
    void Open(const std::function<void(FormPEAK&)>& act) {
        bool saw = false;
        // Queued before the window is shown, because ShowRegisteredWindow returns only after the
        // modal window closes. The zero timer fires inside that loop. A failed ASSERT in here
        // leaves the callback alone, not Open, so `saw` stays false.
        QTimer::singleShot(0, [&] {
            auto* form = qobject_cast<FormPEAK*>(QApplication::activeModalWidget());
            ASSERT_NE(form, nullptr);
            saw = true;
            act(*form);
            // A window still open after `act` would keep the modal loop running, so it is closed
            // with Command2, which leaves Flags.CancelFlag set.
            if (form->isVisible()) form->Command2->click();
        });
        ASSERT_TRUE(ShowRegisteredWindow("FormPEAK", "peaking window", "test"));
        EXPECT_TRUE(saw);
    }

    static std::vector<bool> Selection(FormPEAK& f) {
        std::vector<bool> v;
        // List rows count from 0 and PeakSelectFlags from 1, so v[0] goes with PeakSelectFlags[1].
        for (int i = 0; i < f.ListElements->count(); ++i) v.push_back(f.ListElements->item(i)->isSelected());
        return v;
    }
};

TEST_F(PeakWindowTest, SelectsAllAtFirstAndThePreviousSelectionAfterOK) {
    // Without ROM peaking the third method button is disabled, and method flag 0 makes the first
    // one the checked button.
    Settings.ROMPeakingPresent = false;
    RunOptions.PeakCenterMethodFlag = 0;
    Open([](FormPEAK& f) {
        EXPECT_EQ(f.windowTitle(), "Peak Center");
        ASSERT_EQ(f.ListElements->count(), 2);
        EXPECT_EQ(f.ListElements->item(0)->text().toStdString(), "Fe ka Spectro  1 LIF");
        EXPECT_EQ(f.ListElements->item(1)->text().toStdString(), "Si ka Spectro  2 PET");
        EXPECT_EQ(Selection(f), (std::vector<bool>{true, true}));
        EXPECT_FALSE(f.OptionPeakCenterMethod[2]->isEnabled());
        EXPECT_TRUE(f.OptionPeakCenterMethod[0]->isChecked());
        f.ListElements->item(0)->setSelected(false);
        f.OptionPeakCenterMethod[1]->setChecked(true);
        // Command1 closes the window itself, so Open finds it hidden and skips Command2; otherwise
        // the choice would count as cancelled.
        f.Command1->click();
    });
    EXPECT_FALSE(Flags.CancelFlag);
    EXPECT_FALSE(PeakSelections.PeakSelectFlags[1]);
    EXPECT_TRUE(PeakSelections.PeakSelectFlags[2]);
    EXPECT_EQ(RunOptions.PeakCenterMethodFlag, 1);
    Open([](FormPEAK& f) {
        EXPECT_EQ(Selection(f), (std::vector<bool>{false, true}));
        EXPECT_TRUE(f.OptionPeakCenterMethod[1]->isChecked());
    });
    // The second window was ended by Command2: the cancel is flagged, while the selection stored
    // by the first window stays.
    EXPECT_TRUE(Flags.CancelFlag);
    EXPECT_TRUE(PeakSelections.PeakSelectFlags[2]);
}

TEST_F(PeakWindowTest, ROMBasedEnabledWithTheInstrumentsOwnSearch) {
    Settings.ROMPeakingPresent = true;
    Open([](FormPEAK& f) { EXPECT_TRUE(f.OptionPeakCenterMethod[2]->isEnabled()); });
}

TEST_F(PeakWindowTest, PlottingWithoutPointsIsRefused) {
    Open([this](FormPEAK& f) {
        // Row 1 is channel 2, whose point array is still empty after the reset in SetUp.
        f.ListElements->setCurrentRow(1);
        f.CommandPlotPeakCenter->click();
        ASSERT_EQ(op().boxes.size(), 1u);
        EXPECT_EQ(op().boxes[0].title, "PeakPlotPeakCenter");
        EXPECT_EQ(op().boxes[0].text,
                  "Insufficient number of points in peak center array for channel  2. Please perform a peak center "
                  "before trying to plot the peak center results.");
        op().boxes.clear();
    });
}

TEST_F(PeakWindowTest, PlotsTheSearchPointsOfTheCurrentElementWithNumberedLabels) {
    PeakInitPeakCenterArray(2);
    // Counts come before position in these calls. The plot turns them round: the second point, 480
    // counts at 38250, reads back as x 38250 and y 480.
    PeakAddNextPoint(2, 120.f, 38000.f);
    PeakAddNextPoint(2, 480.f, 38250.f);
    PeakAddNextPoint(2, 300.f, 38500.f);

    bool plotted = false;
    Open([&](FormPEAK& f) {
        f.ListElements->setCurrentRow(1);
        // The plot is modal too, so its callback must be queued before the click, which returns
        // only after reject().
        QTimer::singleShot(0, [&] {
            auto* plot = qobject_cast<FormPOLYGON*>(QApplication::activeModalWidget());
            ASSERT_NE(plot, nullptr);
            plotted = true;
            EXPECT_EQ(plot->windowTitle(), "Peak Center Plot");
            ASSERT_EQ(plot->Graph1->Points(), 3);
            EXPECT_EQ(plot->Graph1->XPosition(1, 2), 38250.0);
            EXPECT_EQ(plot->Graph1->Value(1, 2), 480.0);
            plot->reject();
        });
        f.CommandPlotPeakCenter->click();
        EXPECT_TRUE(op().boxes.empty());
    });
    EXPECT_TRUE(plotted);

    // The titles come from the sample the window listed.
    const PeakPlotData d = PeakPlotPeakCenterData(2);
    EXPECT_EQ(d.PointLabels, (std::vector<std::string>{" 1", " 2", " 3"}));
    EXPECT_EQ(d.XTitle, "Spectrometer");
    EXPECT_EQ(d.YTitle, "Si ka Counts");
    EXPECT_EQ(d.GraphTitle, "PET, spectrometer  2");
}

}  // namespace
}  // namespace tarvelin
