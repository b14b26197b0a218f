/*
 * Opens the two option dialogs on values set by the test and checks what their controls show, what
 * OK stores and what Cancel or a failed check leaves alone. The calculation options live in the
 * globals Settings and RunOptions, which must be set before the window is constructed because it
 * fills its controls then. The per-sample dialog works on the OptionsRecords its fixture owns.
 * Neither dialog is run modally: a click on Command1 or Command2 ends it, and result() tells how.
 */
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include "analysis/analysis_fixture.h"
#include "analysis/windows/FormANALYSIS.h"
#include "analysis/windows/FormOPTIONS.h"
#include "base/globals.h"
#include "support/window_test_helpers.h"

namespace tarvelin {
namespace {

class FormAnalysisTest : public test::AnalysisTest {};

TEST_F(FormAnalysisTest, TheWindowShowsTheRunOptionsAndOkStoresThem) {
    Settings.DeadtimeCorrectionType = 2;
    RunOptions.UseAPFOption = 1;
    RunOptions.UseInterfFlag = true;
    RunOptions.UseDetailedFlag = false;
    RunOptions.CorrectionFlag = 0;
    FormANALYSIS w;
    EXPECT_EQ(w.windowTitle(), "Analysis Calculation Options");
    // Dead time types count from 1 and the buttons from 0, so type 2 is button 1. The APF option
    // below counts from 0 and uses its value as the index.
    EXPECT_TRUE(w.OptionDeadtimeCorrectionType[1]->isChecked());
    EXPECT_EQ(w.OptionDeadtimeCorrectionType[1]->text(), "Use Precision Deadtime Correction (> 50K cps)");
    EXPECT_TRUE(w.OptionEmpiricalOrSpecifiedAPF[1]->isChecked());
    EXPECT_TRUE(w.CheckUseInterfFlag->isChecked());
    EXPECT_TRUE(w.CheckUseInterfFlag->isEnabled());
    EXPECT_FALSE(w.CheckUseDetailedFlag->isChecked());

    w.OptionDeadtimeCorrectionType[0]->setChecked(true);
    w.CheckUseDetailedFlag->setChecked(true);
    w.CheckUseAggregateIntensities->setChecked(true);
    w.OptionUseAutomaticFormatForResultsType[1]->setChecked(true);
    // The changes above are only in the controls; this click carries them into the globals. Button
    // 0 is stored as dead time type 1.
    w.Command1->click();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_FALSE(Flags.CancelFlag);
    EXPECT_EQ(Settings.DeadtimeCorrectionType, 1);
    EXPECT_TRUE(RunOptions.UseDetailedFlag);
    EXPECT_TRUE(RunOptions.UseAggregateIntensitiesFlag);
    EXPECT_EQ(RunOptions.UseAutomaticFormatForResultsType, 1);
    // An option the user did not touch is written back with the value it had.
    EXPECT_EQ(RunOptions.UseAPFOption, 1);
}

TEST_F(FormAnalysisTest, CancelLeavesEveryOption) {
    RunOptions.UseDriftFlag = true;
    FormANALYSIS w;
    // The box now disagrees with the stored option, so a Cancel that saved anything would turn the
    // flag false.
    w.CheckUseDriftFlag->setChecked(false);
    w.Command2->click();
    EXPECT_TRUE(Flags.CancelFlag);
    EXPECT_TRUE(RunOptions.UseDriftFlag);
}

TEST_F(FormAnalysisTest, TheCalibrationCurveGreysTheCorrectionsItDoesNotUseButKeepsThem) {
    RunOptions.CorrectionFlag = 4;
    // One greyed option is on and the other off, so a dialog that stored a fixed value for
    // disabled boxes would fail on one of them.
    RunOptions.UseMACFlag = true;
    RunOptions.UseVolElFlag = false;
    FormANALYSIS w;
    for (QCheckBox* box : {w.CheckUseInterfFlag, w.CheckUseVolElFlag, w.CheckUseMANAbsFlag, w.CheckEmpiricalMAC,
                           w.CheckEmpiricalAPF})
        EXPECT_FALSE(box->isEnabled()) << box->objectName().toStdString();
    EXPECT_TRUE(w.CheckUseDriftFlag->isEnabled());
    w.Command1->click();
    EXPECT_TRUE(RunOptions.UseMACFlag);
    EXPECT_FALSE(RunOptions.UseVolElFlag);
}

TEST_F(FormAnalysisTest, AnUnknownDeadTimeTypeStillOpensTheWindowAndIsLogged) {
    Settings.DeadtimeCorrectionType = 7;
    FormANALYSIS w;
    // Type 7 has no button, so the window falls back to the second one and logs the fact without a
    // message box. OK then replaces the 7 with 2.
    EXPECT_TRUE(w.OptionDeadtimeCorrectionType[1]->isChecked());
    EXPECT_NE(Logged().find("dead time correction type 7 is outside 1 to 2"), std::string::npos);
    EXPECT_TRUE(op().boxes.empty());
    w.Command1->click();
    EXPECT_EQ(Settings.DeadtimeCorrectionType, 2);
}

// The per-sample options dialog on an unknown with Si, Fe, O analysed and
// Na, Ca specified.
class FormOptionsTest : public test::AnalysisTest {
protected:
    void SetUp() override {
        AnalysisTest::SetUp();
        SampleRecord& s = records.OptionsSample;
        InitSample(s);
        s.Types = 2;
        s.OxideOrElementals = 2;
        s.AnalyzedChannelCount = 3;
        // Channels count from 1 with the analysed ones first: 1 to 3 are Si, Fe and O, while 4 and
        // 5 are the specified Na and Ca.
        s.ChannelCount = 5;
        const char* symbols[] = {"Si", "Fe", "O", "Na", "Ca"};
        for (int c = 1; c <= 5; ++c) s.Symbol[c] = symbols[c - 1];
    }
    OptionsRecords records;
};

TEST_F(FormOptionsTest, OkWithStoichiometricOxygenOnAnalysedOxygenSwitchesToElemental) {
    FormOPTIONS w(records, {"Un    1  glass", "Un    2  glass"});
    EXPECT_EQ(w.ListSelected->count(), 2);
    EXPECT_FALSE(w.ListSelected->isEnabled());
    EXPECT_TRUE(w.OptionElemental->isChecked());
    // Only the two specified elements can be taken by difference, while the formula can be based
    // on any of the five.
    EXPECT_EQ(w.ComboDifference->count(), 2);
    EXPECT_EQ(w.ComboFormula->count(), 5);
    EXPECT_FALSE(w.OptionEDSWeightPercentsUse[0]->isEnabled());
    EXPECT_FALSE(w.OptionMineral[1]->isEnabled());
    w.OptionOxide->setChecked(true);
    w.Command1->click();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    // Oxygen is analysed in channel 3, so calculating it by stoichiometry as well is refused. OK
    // still closes the dialog, after one message and with the option set back to elemental.
    EXPECT_TRUE(w.OptionElemental->isChecked());
    EXPECT_EQ(records.OptionsSample.OxideOrElementals, 2);
    ASSERT_EQ(op().boxes.size(), 1u);
}

TEST_F(FormOptionsTest, AFailedCheckKeepsTheDialogOpenAndTheSampleUnchanged) {
    FormOPTIONS w(records, {"Un    1  glass"});
    w.CheckDifference->setChecked(true);
    // Difference is checked with no element chosen, which is what makes the save fail.
    w.ComboDifference->setCurrentIndex(-1);
    // This second change is valid by itself. It must not reach the sample either, so the checks
    // have to come before anything is stored.
    w.CheckAtomicPercent->setChecked(true);
    w.Command1->click();
    EXPECT_NE(w.result(), QDialog::Accepted);
    EXPECT_EQ(op().boxes.back().title, "OptionsSave");
    EXPECT_FALSE(records.OptionsSample.AtomicPercentFlags);

    // Index 1 of the list Na, Ca is Ca. The same dialog is used again, so the other choices made
    // before the failure must still be in place.
    w.ComboDifference->setCurrentIndex(1);
    w.Command1->click();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(records.OptionsSample.DifferenceElements, "Ca");
    EXPECT_TRUE(records.OptionsSample.AtomicPercentFlags);
}

TEST_F(FormOptionsTest, AMineralGroupWithoutItsElementsReturnsToNone) {
    FormOPTIONS w(records, {"Un    1  glass"});
    w.CheckFormula->click();
    EXPECT_TRUE(w.OptionMineral[2]->isEnabled());
    w.OptionMineral[2]->click();  // feldspar: Na and Ca are only specified
    // Both Na and Ca are unsuitable, but the message names only Na, the first of them in channel
    // order.
    EXPECT_TRUE(w.OptionMineral[0]->isChecked());
    EXPECT_EQ(op().boxes.back().text,
              "Mineral end-member cannot be calculated since Na is not an analyzed element in this sample");
    // The second click clears the formula box, and the mineral options are greyed with it.
    w.CheckFormula->click();
    EXPECT_FALSE(w.OptionMineral[2]->isEnabled());
}

}  // namespace
}  // namespace tarvelin
