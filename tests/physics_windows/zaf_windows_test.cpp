// The matrix-correction method windows: captions, presets and enables, the
// MAC table choice, and that nothing is stored before the outer OK.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "base/globals.h"
#include "base/program_data.h"
#include "base/settings.h"
#include "physics/windows/FormGETZAF.h"
#include "physics/windows/FormGETZAFALL.h"
#include "physics/windows/FormMAC.h"
#include "physics/zaf_presets.h"
#include "support/fixtures.h"
#include "support/window_test_helpers.h"

namespace tarvelin {
namespace {

using test::WhenShown;

// Drives the method dialogs by clicking their widgets, then checks the enables, the recorded
// message boxes and the stored values. Choices travel in layers: a sub-window writes its
// ZAFSelections copy on its own OK, Command1, and RunOptions and Settings change on the OK of the
// outer FormGETZAFALL. In the absorption, fluorescence and MAC groups the stored code is the
// option's index plus one, while OptionZaf and the correction methods use the index itself.
// AllEnabled requires one state of the whole group, so a single stray option fails the check.
bool AllEnabled(QRadioButton* const* options, int count, bool enabled) {
    for (int k = 0; k < count; ++k)
        if (options[k]->isEnabled() != enabled) return false;
    return true;
}

class ZAFWindowTest : public test::ProgramFolderTest {
protected:
    void SetUp() override {
        ProgramFolderTest::SetUp();
        InitVocabularies();
        RunOptions = RunOptionSet{};
        Settings.MACTypeFlag = 1;
        // An empty CITZMU.DAT is enough for the second table to be accepted. MAC30.DAT is not
        // created here, and the missing-table test depends on its absence.
        WriteFile("LINEMU.DAT", "");
        WriteFile("CITZMU.DAT", "");
    }

    // Members are constructed before SetUp runs, so these guards meet the globals before SetUp
    // overwrites them. Created after those assignments, they would hold the altered values.
    test::Restore<RunOptionSet> options_{RunOptions};
    test::Restore<ProgramSettings> settings_{Settings};
    test::Restore<VocabularyLists> vocabularies_{Vocabularies};
    test::Restore<ProgramDataState> data_{ProgramData};
};

TEST_F(ZAFWindowTest, MethodWindowShowsTheCaptionsAndEnablesByMethod) {
    RunOptions.CorrectionFlag = 2;
    // The flag takes 1 or 2, not false or true: 2 loads as a ticked box, and a tick is stored as 2
    // by the outer OK.
    RunOptions.EmpiricalAlphaFlag = 2;
    FormGETZAFALL w;
    EXPECT_EQ(w.windowTitle(), "Matrix Correction Methods");
    EXPECT_EQ(w.Option6[3]->text(), "Polynomial Alpha Factors (triple coefficient)");
    EXPECT_TRUE(w.Option6[2]->isChecked());
    EXPECT_TRUE(w.CheckEmpiricalAlphaFlag->isChecked());
    EXPECT_TRUE(w.CheckEmpiricalAlphaFlag->isEnabled());

    struct Case {
        int option;
        bool empirical, options;
    };
    // The two enables follow different rules: methods 1 and 3 allow the empirical box and 0 and 4
    // do not, while the options button goes off for 4 alone. One window takes all the clicks, so
    // each choice must also undo the state of the one before.
    for (const Case c : {Case{0, false, true}, Case{1, true, true}, Case{3, true, true}, Case{4, false, false}}) {
        SCOPED_TRACE(c.option);
        w.Option6[c.option]->click();
        EXPECT_EQ(w.CheckEmpiricalAlphaFlag->isEnabled(), c.empirical);
        EXPECT_EQ(w.CommandOptions->isEnabled(), c.options);
    }
    w.grab().save(QString::fromStdString(folder() + "FormGETZAFALL.png"));
}

TEST_F(ZAFWindowTest, PresetSetsAndDisablesTheComponentGroups) {
    ZAFSelections work = ZAFCurrentSelections();
    // IZAF 0 applies no preset and leaves the groups open. IFLU 3 and IELC 1 are starting values
    // that must survive the preset clicks below.
    work.IZAF = 0;
    work.IFLU = 3;
    work.IELC = 1;
    // The window writes into work on OK, so the struct must outlive it.
    FormGETZAF w(work);
    EXPECT_EQ(w.windowTitle(), "ZAF, Phi (pz) and Characteristic Fluorescence Selections");
    EXPECT_EQ(w.OptionZaf[6]->text(), "Packwood Phi(pz) (EPQ-91)");
    EXPECT_TRUE(AllEnabled(w.OptionMip, 9, true));

    w.OptionZaf[6]->click();
    EXPECT_TRUE(w.OptionBsc[0]->isChecked());
    EXPECT_TRUE(w.OptionMip[4]->isChecked());
    EXPECT_TRUE(w.OptionPhi[6]->isChecked());
    EXPECT_TRUE(w.OptionAbs[13]->isChecked());
    EXPECT_TRUE(w.OptionStp[5]->isChecked());
    EXPECT_TRUE(w.OptionBks[0]->isChecked());
    // Each array decays to a pointer inside the pair, so its length is given by hand; a count
    // above the real size would make AllEnabled read past the end.
    for (auto [options, count] : {std::pair{w.OptionMip, 9}, std::pair{w.OptionBsc, 4}, std::pair{w.OptionPhi, 7},
                                  std::pair{w.OptionAbs, 15}, std::pair{w.OptionStp, 6}, std::pair{w.OptionBks, 10}}) {
        EXPECT_TRUE(AllEnabled(options, count, false));
    }
    // The fluorescence and the electron fractions are not part of a preset.
    EXPECT_TRUE(w.OptionFlu[2]->isChecked());
    EXPECT_TRUE(AllEnabled(w.OptionFlu, 4, true));
    EXPECT_TRUE(w.CheckUseElectronFractions->isChecked());
    w.grab().save(QString::fromStdString(folder() + "FormGETZAF.png"));

    // Going back to no preset must release the groups that preset 6 locked.
    w.OptionZaf[0]->click();
    EXPECT_TRUE(AllEnabled(w.OptionAbs, 15, true));
    EXPECT_TRUE(AllEnabled(w.OptionMip, 9, true));

    // OK stores the preset's selections into the copy.
    w.OptionZaf[9]->click();
    w.Command1->click();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(work.IZAF, 9);
    EXPECT_EQ(work.IABS, 12);
    EXPECT_EQ(work.IZED, 5);
    EXPECT_EQ(work.IBKS, 7);
    EXPECT_EQ(work.IFLU, 3);
    EXPECT_EQ(work.IELC, 1);
}

TEST_F(ZAFWindowTest, AbsorptionChoiceTogglesThePhiEquationsAndBackscatterTheElectronFractions) {
    ZAFSelections work = ZAFCurrentSelections();
    work.IZAF = 0;
    FormGETZAF w(work);
    for (int abs = 1; abs <= 15; ++abs) {
        SCOPED_TRACE(abs);
        w.OptionAbs[abs - 1]->click();
        // Codes 7 to 11, 14 and 15 open the phi group, which are indices 6 to 10, 13 and 14. This
        // holds without a preset: preset 6 above selects code 14 and the group stays locked.
        const bool gaussian = (abs >= 7 && abs <= 11) || abs == 14 || abs == 15;
        EXPECT_TRUE(AllEnabled(w.OptionPhi, 7, gaussian));
    }
    for (int bks = 0; bks <= 9; ++bks) {
        SCOPED_TRACE(bks);
        w.OptionBks[bks]->click();
        // Backscatter options 0, 4, 6 and 7 turn the box off. The walk crosses between the two
        // states several times, so enabling and disabling are both tested.
        const bool sums = bks == 1 || bks == 2 || bks == 3 || bks == 5 || bks == 8 || bks == 9;
        EXPECT_EQ(w.CheckUseElectronFractions->isEnabled(), sums);
    }
}

// The stored components win over the preset they started from, and the
// enables follow them in the load order.
TEST_F(ZAFWindowTest, LoadAppliesThePresetThenTheStoredSelections) {
    ZAFSelections work = ZAFCurrentSelections();
    work.IZAF = 1;
    work.IABS = 4;
    work.IBKS = 4;
    FormGETZAF w(work);
    EXPECT_TRUE(w.OptionZaf[1]->isChecked());
    // Stored code 4 selects index 3. Applying the preset after the stored values would overwrite
    // it.
    EXPECT_TRUE(w.OptionAbs[3]->isChecked());
    // The stored values win for the selection alone: preset 1 still locks the groups. The electron
    // fractions are off because backscatter 4 is not one of the choices that allow them.
    EXPECT_TRUE(AllEnabled(w.OptionAbs, 15, false));
    EXPECT_TRUE(AllEnabled(w.OptionPhi, 7, false));
    EXPECT_FALSE(w.CheckUseElectronFractions->isEnabled());
}

TEST_F(ZAFWindowTest, RefusedPairingKeepsTheWindowOpenAndTheCopyAsItWas) {
    ZAFSelections work = ZAFCurrentSelections();
    work.IZAF = 0;
    const ZAFSelections before = work;
    FormGETZAF w(work);
    w.OptionStp[2]->click();  // stopping power by numerical integration
    w.Command1->click();
    // ASSERT stops the test here, since the next lines index boxes[0] and would read past an empty
    // list.
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "GetZAFSave");
    EXPECT_NE(op().boxes[0].text.find("\"Stopping Power (Numerical Integration)\""), std::string::npos);
    EXPECT_NE(w.result(), QDialog::Accepted);
    // The whole struct is compared, so the pairing must be refused with no changed value left in
    // the copy.
    EXPECT_EQ(work, before);
}

TEST_F(ZAFWindowTest, MissingMACTableKeepsTheChoiceAndTheWindowOpen) {
    ZAFSelections work = ZAFCurrentSelections();
    FormMAC w(work);
    EXPECT_EQ(w.windowTitle(), "Mass Absorption Coefficients");
    EXPECT_EQ(w.Option6[4]->text(), "MACQVR   Armstrong (1992)");
    EXPECT_TRUE(w.Option6[0]->isChecked());
    w.grab().save(QString::fromStdString(folder() + "FormMAC.png"));

    // Index 3 is code 4, whose file is missing from the folder.
    w.Option6[3]->click();
    w.Command1->click();
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "GetZAFAllSaveMAC");
    EXPECT_EQ(op().boxes[0].text, "File " + folder() + "MAC30.DAT was not found, please choose another MAC file");
    EXPECT_EQ(op().boxes[0].style, 48);
    EXPECT_NE(w.result(), QDialog::Accepted);
    EXPECT_EQ(work.MACTypeFlag, 1);

    // The same window must still work after the refusal. Code 2 reaches the copy, while Settings
    // keeps 1 because no outer OK has been given.
    w.Option6[1]->click();
    w.Command1->click();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(work.MACTypeFlag, 2);
    EXPECT_EQ(Settings.MACTypeFlag, 1);
}

// The second table's file is shipped with the first table's coefficients,
// and the window says so where the tables are chosen.
TEST_F(ZAFWindowTest, TheSecondMACTableIsSaidToHoldTheFirstTablesCoefficients) {
    for (const char* f : {"LINEMU.DAT", "CITZMU.DAT"}) CopyShippedFile(f);
    const auto bytes = [&](const char* f) {
        std::ifstream in(folder() + f, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // Two empty or unopened files would also compare equal, so this check keeps the next one from
    // passing on nothing.
    ASSERT_FALSE(bytes("LINEMU.DAT").empty());
    EXPECT_EQ(bytes("CITZMU.DAT"), bytes("LINEMU.DAT"));
    ZAFSelections work = ZAFCurrentSelections();
    FormMAC w(work);
    const auto* note = w.findChild<QLabel*>("LabelCitzmuNote");
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text().toStdString(), kCitzmuNote);
    EXPECT_EQ(w.Option6[1]->toolTip().toStdString(), kCitzmuNote);
    EXPECT_TRUE(w.Option6[1]->text().startsWith("CITZMU"));
}

// The shipped tables, Heinrich's MAC30 among them, are all choices that hold.
TEST_F(ZAFWindowTest, ShippedMac30TableIsAccepted) {
    // The file's presence is what separates this from the missing-table test, where the same click
    // is refused.
    CopyShippedFile("MAC30.DAT");
    ZAFSelections work = ZAFCurrentSelections();
    FormMAC w(work);
    EXPECT_EQ(w.Option6[3]->text(), "MAC30    Heinrich (1987)");
    w.Option6[3]->click();
    w.Command1->click();
    EXPECT_TRUE(op().boxes.empty());
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(work.MACTypeFlag, 4);
}

// Choices confirmed in the sub-windows: kept on Cancel of the outer window,
// stored on its OK.
TEST_F(ZAFWindowTest, OnlyTheOuterOkStoresTheSelections) {
    // Both rounds make identical choices and differ in the last click alone, so any difference in
    // what is stored comes from OK or Cancel.
    for (bool ok : {false, true}) {
        SCOPED_TRACE(ok);
        RunOptions = RunOptionSet{};
        // Starts false so that the true expected after OK has to come from the save.
        RunOptions.UpdateAlphaFactorsFlag = false;
        Settings.MACTypeFlag = 1;
        const RunOptionSet before = RunOptions;
        FormGETZAFALL w;
        w.Option6[1]->click();
        w.CheckEmpiricalAlphaFlag->setChecked(true);
        // The handler is registered before the click that opens the window, because the code after
        // that click counts on the sub-window having been answered and closed.
        WhenShown<FormGETZAF>([](FormGETZAF* z) {
            z->OptionZaf[2]->click();
            z->OptionFlu[3]->click();
            z->Command1->click();
        });
        w.CommandOptions->click();
        WhenShown<FormMAC>([](FormMAC* m) {
            m->Option6[1]->click();
            m->Command1->click();
        });
        w.Command3->click();
        // Both sub-windows were confirmed, so the outer window's copy holds the new codes while
        // the globals still have their starting 1.
        EXPECT_EQ(w.Working().IZAF, 2);
        EXPECT_EQ(w.Working().MACTypeFlag, 2);
        EXPECT_EQ(RunOptions.IZAF, 1);
        EXPECT_EQ(Settings.MACTypeFlag, 1);

        (ok ? w.Command1 : w.Command2)->click();
        EXPECT_EQ(Flags.CancelFlag, !ok);
        if (!ok) {
            EXPECT_EQ(RunOptions.IZAF, before.IZAF);
            EXPECT_EQ(RunOptions.IABS, before.IABS);
            EXPECT_EQ(RunOptions.IFLU, before.IFLU);
            EXPECT_EQ(RunOptions.CorrectionFlag, 0);
            EXPECT_EQ(RunOptions.EmpiricalAlphaFlag, 1);
            EXPECT_FALSE(RunOptions.UpdateAlphaFactorsFlag);
            EXPECT_EQ(Settings.MACTypeFlag, 1);
        } else {
            EXPECT_EQ(RunOptions.CorrectionFlag, 1);
            EXPECT_EQ(RunOptions.EmpiricalAlphaFlag, 2);
            EXPECT_EQ(RunOptions.IZAF, 2);
            // Absorption, stopping power and backscatter were never clicked: their 1s come with
            // preset 2. The fluorescence 4 is the clicked index 3 plus one.
            EXPECT_EQ(RunOptions.IABS, 1);
            EXPECT_EQ(RunOptions.IZED, 1);
            EXPECT_EQ(RunOptions.IBKS, 1);
            EXPECT_EQ(RunOptions.IFLU, 4);
            EXPECT_TRUE(RunOptions.UpdateAlphaFactorsFlag);
            EXPECT_EQ(Settings.MACTypeFlag, 2);
            // The outer OK also turns the table code into a path: code 2 gives CITZMU.DAT in the
            // program folder.
            EXPECT_EQ(ProgramData.MACFile, folder() + "CITZMU.DAT");
        }
    }
    EXPECT_TRUE(op().boxes.empty());
}

// A preset clicked and then cancelled leaves the copy as it was.
TEST_F(ZAFWindowTest, CancelledSelectionWindowChangesNothing) {
    ZAFSelections work = ZAFCurrentSelections();
    const ZAFSelections before = work;
    FormGETZAF w(work);
    w.OptionZaf[7]->click();
    w.Command2->click();
    EXPECT_EQ(work, before);
}

}  // namespace
}  // namespace tarvelin
