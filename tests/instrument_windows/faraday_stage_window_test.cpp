// The "Faraday Cup Stage" window offscreen.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>

#include "instrument/faraday_stage.h"
#include "instrument/instrument_fixture.h"
#include "instrument/windows/FormFARADAYSTAGE.h"
#include "support/window_test_helpers.h"

namespace tarvelin {
namespace {

// Gives each test a simulator and a stored Faraday position of 100 on the first axis, the others
// 0. The positions must be in place before FaradayStageLoad, which runs before a window is built.
class FaradayStageWindowTest : public test::InstrumentTest {
protected:
    void SetUp() override {
        InstrumentTest::SetUp();
        UseSimulator();
        Settings.FaradayStagePositions = {};
        Settings.FaradayStagePositions[1] = 100;
        ProgramData.FaradayCurrentUnits = "nA";
        FaradayStageLoad();
    }
    void TearDown() override {
        // This state lives outside the window, so it is emptied here to keep one test's edits from
        // the next.
        FaradayStageForm = {};
        InstrumentTest::TearDown();
    }
};

TEST_F(FaradayStageWindowTest, MeasureStoresTheEditedPositionFirstAndCancelPutsTheOldOneBack) {
    FormFARADAYSTAGE w;
    w.show();
    EXPECT_EQ(w.windowTitle(), "Faraday Cup Stage");
    EXPECT_EQ(w.TextPosition[0]->text().trimmed().toStdString(), "100.000");

    w.TextPosition[0]->setText("250");
    // Measuring stores the typed 250 at once, before any acceptance, so cancelling has to restore
    // the loaded 100 and not merely close the window.
    w.Command3->click();
    EXPECT_FLOAT_EQ(Settings.FaradayStagePositions[1], 250);
    EXPECT_EQ(LastBox().title, "FaradayStageMeasure");
    EXPECT_TRUE(w.isVisible());

    w.Command4->click();
    EXPECT_TRUE(Flags.CancelFlag);
    EXPECT_FLOAT_EQ(Settings.FaradayStagePositions[1], 100);
}

TEST_F(FaradayStageWindowTest, ARefusedValueKeepsTheWindowOpen) {
    FormFARADAYSTAGE w;
    w.show();
    // Box 4 is the T axis and belongs to position 5: boxes count from 0, positions from 1. After
    // the refusal the same window accepts a corrected value.
    w.TextPosition[4]->setText("95");
    w.Command1->click();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(LastBox().text, "T Axis 95 is out of range (must be between 0 and 90)");
    w.TextPosition[4]->setText("45");
    w.Command1->click();
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(Flags.CancelFlag);
    EXPECT_FLOAT_EQ(Settings.FaradayStagePositions[5], 45);
}

TEST_F(FaradayStageWindowTest, EachBoxKeepsItsOwnAxis) {
    FormFARADAYSTAGE w;
    w.show();
    // Six different values, each within its axis's range, so that two swapped boxes would show.
    const char* typed[] = {"250", "-300", "400", "3", "45", "120"};
    for (std::size_t k = 0; k < 6; ++k) w.TextPosition[k]->setText(typed[k]);
    w.Command1->click();
    // Stops here if a value was refused, and prints the refusal, since the comparisons below need
    // an accepted window.
    ASSERT_FALSE(w.isVisible()) << LastBox().text;
    const float expected[] = {250, -300, 400, 3, 45, 120};
    for (int k = 1; k <= 6; ++k) EXPECT_FLOAT_EQ(Settings.FaradayStagePositions[k], expected[k - 1]) << "box " << k;
}

}  // namespace
}  // namespace tarvelin
