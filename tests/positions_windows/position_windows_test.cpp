// The Position Database window and the sample editor offscreen on a
// position database built by the test.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>

#include "base/text.h"
#include "base/window_registry.h"
#include "positions/positions_fixture.h"
#include "support/window_test_helpers.h"
#include "database/position_fiducial.h"
#include "positions/windows/FormAUTOMATE.h"
#include "positions/windows/FormFIDUCONF.h"
#include "positions/windows/FormFIDUSELE.h"
#include "positions/windows/FormPOSEDIT.h"
#include "positions/windows/FormPOSITION.h"

namespace tarvelin {
namespace {

// Runs the position database windows offscreen and checks both what their widgets show and what
// reaches the database. The tests fill the database through the fixture, load a form by its own
// load call, then set widgets and run handlers either directly or through button clicks. Results
// are read back from the widgets, from database rows, from the recorded message boxes and from
// shared globals such as Flags, Settings, RunOptions and FiducialWork. Since forms read those
// globals while loading, a test sets them before the load call.
class PositionWindowsTest : public test::PositionsTest {};

TEST_F(PositionWindowsTest, ANewDatabaseOpensOnAllSamplesWithHeadingsOnly) {
    // Removing the file first makes the load start with no database at all, not merely an empty
    // one.
    std::filesystem::remove(Files.PositionDatabaseFile);
    FormPOSITION form;
    PositionLoad(form.View());
    EXPECT_EQ(form.windowTitle(), "Position Database");
    EXPECT_TRUE(form.controls.OptionAllSamples->isChecked());
    EXPECT_EQ(form.controls.ListDigitize->count(), 0);
    EXPECT_EQ(form.controls.GridDigitize->rowCount(), 0);
    // Column indexes start at 0, so this is the sixth heading. It must be there even though the
    // grid has no rows.
    EXPECT_EQ(form.controls.GridDigitize->horizontalHeaderItem(5)->text(), "Grain #");
    EXPECT_EQ(form.LabelNumberofPositions->text(), "0");
    EXPECT_FALSE(form.CommandStage->isEnabled()) << "no stage bit maps";
    EXPECT_FALSE(form.controls.SpinButtonOrder->isEnabled());
}

// Samples of type 1 are listed under Standard and those of type 2 under Unknown. The form opens on
// Unknown with the last sample current, so the grid holds the single point of "Four". The position
// count covers the whole listed type: 2 + 1 = 3, without the standard's point.
TEST_F(PositionWindowsTest, BrowsesReordersAndMovesTheStage) {
    UseSimulator();
    AddSample(1, 1, 12, "Std", {Point(1, 2)});
    AddSample(2, 2, 3, "Three", {Point(10, 20), Point(11, 21)});
    AddSample(3, 2, 4, "Four", {Point(30, 40)});
    FormPOSITION form;
    PositionLoad(form.View());
    EXPECT_TRUE(form.controls.OptionUnknown->isChecked());
    ASSERT_EQ(form.controls.ListDigitize->count(), 2);
    EXPECT_EQ(form.controls.ListDigitize->currentRow(), 1);
    EXPECT_EQ(form.controls.GridDigitize->rowCount(), 1);
    EXPECT_EQ(form.LabelNumberofPositions->text(), "3");
    EXPECT_TRUE(form.controls.SpinButtonOrder->isEnabled());

    form.controls.ListDigitize->setCurrentRow(0);
    // The grid is filled for the current row, so the row is chosen before the handler is called;
    // "Three" has two points.
    form.ListDigitize_DblClick();
    EXPECT_EQ(form.controls.GridDigitize->rowCount(), 2);
    form.SpinButtonOrder_SpinDown();
    // Moving down swaps places with "Four" and also changes the sample number: "Three" was added
    // as number 3 and now reads 4. The selection follows the moved sample, so a second press would
    // act on the same one.
    EXPECT_EQ(form.controls.ListDigitize->item(1)->text().toStdString(), "Un    4 Fid  0 Three");
    EXPECT_EQ(form.controls.ListDigitize->currentRow(), 1);

    // Row 1 is the second point, (11, 21), so the target checked below is its first coordinate,
    // 11.
    form.controls.GridDigitize->selectRow(1);
    form.CommandGo_Click();
    EXPECT_TRUE(Flags.MoveInProgress);
    EXPECT_FLOAT_EQ(Motion.Requests[3].MoveTargetPosition, 11);
    // The move is still flagged as in progress here, so it is ended before the form is used
    // further.
    MoveStop();

    // click() emits the clicked signal as a user's press would, which setChecked() does not.
    form.controls.OptionStandard->click();
    EXPECT_EQ(form.controls.ListDigitize->count(), 1);
    EXPECT_FALSE(form.controls.SpinButtonOrder->isEnabled());
    EXPECT_EQ(form.LabelNumberofPositions->text(), "1");
}

TEST_F(PositionWindowsTest, TheEditorKeepsTheOperatorsEntriesOnARefusal) {
    AddSample(1, 2, 3, "Three", {Point(10, 20)});
    PositionSampleRecord s;
    PositionGetSample(1, s);
    FormPOSEDIT form;
    form.PositionEditLoad(s);
    EXPECT_EQ(form.windowTitle(), "Edit Position Sample");
    EXPECT_FALSE(form.TextTakeOff->isEnabled());
    EXPECT_EQ(form.ComboFiducialSets->currentText().toStdString(), "Fid  0 No Fiducial Set");
    form.TextKiloVolts->setText("0.5");
    // A valid change is made beside the invalid voltage to show that a refusal stores none of the
    // entries, not just that it skips the bad one.
    form.TextSampleName->setText("Renamed");
    form.Command1_Click();
    EXPECT_EQ(op().boxes.back().text, "0.5 kilovolts is out of range! (must be between 1 and 100)");
    // A QDialog's result is Rejected from the start, so this shows that the dialog was not
    // accepted, not that it was closed.
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_EQ(form.TextSampleName->text(), "Renamed");
    EXPECT_EQ(Rows("SELECT Names FROM Sample"), std::vector<std::string>{"Three"});
    form.TextKiloVolts->setText("20");
    form.Command1_Click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // Rows joins the columns of one record with a bar, hence "Renamed|20".
    EXPECT_EQ(Rows("SELECT Names, KiloVolts FROM Sample"), std::vector<std::string>{"Renamed|20"});
}

// OK on the editor with its boxes left alone writes the sample back as
// stored, byte for byte, though no box shows all of its digits; a box typed
// stores what was typed.
TEST_F(PositionWindowsTest, TheEditorLeftAloneWritesTheSampleBackAsStored) {
    PositionSampleRecord s;
    s.Types = 2;
    s.Numbers = 3;
    s.Names = "Three";
    s.TakeOffs = 40.0000038f;
    s.KiloVolts = 15.0000010f;
    s.BeamCurrents = 123.456789f;
    s.BeamSizes = 0.123456789f;
    s.Magnification = 16777.217f;
    s.BeamCenter[1] = 1234.5678f;
    s.BeamCenter[2] = -987.65437f;
    // Guards the test data: each of these values must change when turned into text and back. If
    // one survived the round trip, the comparison below would pass even for an editor that rebuilt
    // it from its box.
    for (const float v : {s.TakeOffs, s.KiloVolts, s.BeamCurrents, s.BeamSizes, s.Magnification, s.BeamCenter[1]})
        ASSERT_NE(static_cast<float>(Val(StrNoBlank(v))), v) << "its text tells nothing";
    PositionAddSample(1, s);
    PositionAddPosition(1, 1, Point(10, 20));
    PositionGetSample(1, s);
    // Taken after the sample and its position are both stored, so the later comparison covers the
    // whole dump and not only the sample's row.
    const std::string before = Dump();
    FormPOSEDIT form;
    form.PositionEditLoad(s);
    form.Command1_Click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(Dump(), before);
    // The same record can load a second editor because the first OK left the database unchanged.
    // Only the beam current is typed, so the other values must keep their full digits while this
    // one becomes 30.
    FormPOSEDIT typed;
    typed.PositionEditLoad(s);
    typed.TextBeamCurrent->setText("30");
    typed.Command1_Click();
    PositionSampleRecord after;
    PositionGetSample(1, after);
    EXPECT_EQ(after.BeamCurrents, 30);
    EXPECT_EQ(after.BeamSizes, 0.123456789f);
    EXPECT_EQ(after.Magnification, 16777.217f);
    EXPECT_EQ(after.BeamCenter[2], -987.65437f);
}

// A beam centre box is open to typing on exactly the axes the stage has, and
// each such box is read: on three axes W is shown but cannot be typed, on
// four it is stored.
TEST_F(PositionWindowsTest, TheEditorTakesABeamCentreOnEveryAxisTheStageHasAndOnNoOther) {
    AddSample(1, 2, 3, "Three", {Point(10, 20)});
    for (const int axes : {3, 4}) {
        SCOPED_TRACE(axes);
        Settings.NumberOfStageMotors = static_cast<std::int16_t>(axes);
        // W is placed right after Z and given limits of -100 to 100, so that the 7 entered below
        // is within range on the four-axis pass.
        Settings.WMotor = static_cast<std::int16_t>(Settings.ZMotor + 1);
        Tables.MotLoLimit[Settings.WMotor] = -100;
        Tables.MotHiLimit[Settings.WMotor] = 100;
        PositionSampleRecord s;
        PositionGetSample(1, s);
        FormPOSEDIT form;
        form.PositionEditLoad(s);
        for (int a = 0; a < 3; ++a) EXPECT_TRUE(form.TextBeamCenter[a]->isEnabled()) << a;
        // The boxes count from 0 and the record's beam centre from 1, so box 3 belongs to
        // BeamCenter[4].
        EXPECT_EQ(form.TextBeamCenter[3]->isEnabled(), axes == 4);
        // setText works on a disabled box too, since disabling only blocks the user. On three axes
        // the box therefore does hold 7, and the stored 0 shows that OK ignores it.
        form.TextBeamCenter[3]->setText("7");
        form.Command1_Click();
        // The message is looked up only if a box was shown, because back() on an empty vector is
        // undefined.
        EXPECT_EQ(form.result(), QDialog::Accepted) << (op().boxes.empty() ? "" : op().boxes.back().text);
        PositionGetSample(1, s);
        EXPECT_EQ(s.BeamCenter[4], axes == 4 ? 7.0f : 0.0f);
    }
}

TEST_F(PositionWindowsTest, ThePositionsButtonsAndAutomateReachTheRegisteredWindows) {
    // Windows are looked up by a name string, so a mismatch shows only at run time. This checks
    // the registration alone and opens no window.
    EXPECT_TRUE(WindowRegistered("FormPOSITION"));
    EXPECT_TRUE(WindowRegistered("FormPOSEDIT"));
    EXPECT_TRUE(WindowRegistered("FormAUTOMATE"));
    EXPECT_TRUE(WindowRegistered("FormFIDUSELE"));
    EXPECT_TRUE(WindowRegistered("FormFIDUCONF"));
}

TEST_F(PositionWindowsTest, AutomatesFiducialsButtonManagesTheSets) {
    UseSimulator();
    // Points and axes are both indexed from 1, and the braces zero the rest: point 1 is (0, 0),
    // point 2 (1000, 0) and point 3 (1000, 1000).
    FiducialPoints p{};
    p[2][1] = 1000;
    p[3][1] = p[3][2] = 1000;
    std::string description = "Mount A";
    // A first argument of 2 stores the set; the call near the end passes 1 to read it back.
    PositionFiducial(2, 1, description, p);
    // The last argument ties the sample to fiducial set 1, which is what makes Delete refuse that
    // set later.
    AddSample(1, 2, 3, "Three", {Point(10, 20)}, 1);
    RunOptions.FiducialSetNumber = 0;
    FormAUTOMATE automate;
    automate.AutomateLoad();

    std::vector<std::string> listed;
    bool edited = false;
    // The callback is armed before the click that opens the window. It captures locals by
    // reference, and the checks after that click rely on it having finished.
    test::WhenShown<FormFIDUSELE>([&](FormFIDUSELE* w) {
        EXPECT_EQ(w->windowTitle(), "Select Fiducial Set");
        for (int i = 0; i < w->ListFiducialSets->count(); ++i)
            listed.push_back(w->ListFiducialSets->item(i)->text().toStdString());
        EXPECT_TRUE(w->ListFiducialSets->selectedItems().isEmpty());
        // Row 0 is the "No Fiducial Set" entry, so row 1 is set 1.
        w->ListFiducialSets->setCurrentRow(1);
        test::WhenShown<FormFIDUCONF>([&](FormFIDUCONF* e) {
            EXPECT_EQ(e->Frame1->title(), "Enter Approximate Fiducial Positions For Fiducial Set  1");
            EXPECT_EQ(e->TextX[1]->text(), "1000");
            EXPECT_FALSE(e->TextZ[0]->isEnabled()) << "two stage axes";
            EXPECT_TRUE(e->CommandUpdate[0]->isEnabled());
            // A point past the stage limits keeps the window open.
            e->TextX[0]->setText("20000");
            e->CommandOK->click();
            EXPECT_TRUE(e->isVisible());
            // rfind with position 0 matches only at the start of the text, so the test does not
            // depend on the limits printed after it.
            EXPECT_EQ(op().boxes.back().text.rfind("The X position of fiducial point 1 20000 is out of range (must be ", 0),
                      0u)
                << op().boxes.back().text;
            e->TextX[0]->setText("5");
            e->TextDescription->setText("Mount A, re-measured");
            e->CommandOK->click();
            // Set last, so it is true only if the callback ran through to its end.
            edited = true;
        });
        w->CommandModify->click();
        // In use by a position sample: Delete is refused, the list stays.
        w->CommandDelete->click();
        EXPECT_EQ(w->ListFiducialSets->count(), 2);
        w->CommandOK->click();
    });
    automate.CommandFiducials->click();

    EXPECT_EQ(listed, (std::vector<std::string>{"Fid  0 No Fiducial Set", "Fid  1 Mount A"}));
    EXPECT_TRUE(edited);
    std::string read;
    FiducialPoints stored{};
    PositionFiducial(1, 1, read, stored);
    EXPECT_EQ(read, "Mount A, re-measured");
    EXPECT_EQ(stored[1][1], 5);
    // It was 0 before the window opened, so the 1 comes from pressing OK with set 1 selected.
    EXPECT_EQ(RunOptions.FiducialSetNumber, 1);
    EXPECT_EQ(op().boxes.back().text,
              "Subsequent manual and digitized sample positions will be referenced to fiducial set number  1");
}

TEST_F(PositionWindowsTest, TheFiducialWindowsShowTheSetForViewing) {
    // The window takes its set from this shared global, so it is cleared first to drop values left
    // by earlier use.
    FiducialWork = {};
    FiducialWork.FiducialEditSetNumber = 2;
    FiducialWork.FiducialEditDescription = "Mount B";
    FiducialWork.FiducialNewPoints[3][2] = 12.5f;
    FormFIDUCONF form;
    // With an argument of 0 the set is shown for viewing only: the boxes and update buttons are
    // disabled. Point 3, axis 2 appears in TextY[2], as the boxes count from 0.
    form.FiducialConfirmLoad(0);
    EXPECT_EQ(form.windowTitle(), "Modify Fiducial Positions");
    EXPECT_EQ(form.Frame1->title(), "Fiducial Positions For Fiducial Set  2");
    EXPECT_EQ(form.LabelPoint[2]->text(), " 3");
    EXPECT_EQ(form.TextY[2]->text(), "12.5");
    EXPECT_FALSE(form.TextDescription->isEnabled());
    EXPECT_FALSE(form.TextX[0]->isEnabled());
    EXPECT_FALSE(form.CommandUpdate[2]->isEnabled());
    form.CommandCancel->click();
    EXPECT_TRUE(Flags.CancelFlag);
}

TEST_F(PositionWindowsTest, AutomateEnablesByTickedActionsAndDuringAutomation) {
    AddSample(1, 2, 3, "Three", {Point(10, 20)});
    FormAUTOMATE form;
    form.AutomateLoad();
    EXPECT_EQ(form.windowTitle(), "Automate!");
    EXPECT_TRUE(form.controls.OptionUnknown->isChecked());
    EXPECT_EQ(form.controls.ListDigitize->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(form.TextStandardPointsToAcquire->text(), " 5");
    EXPECT_FALSE(form.CheckUseQuickStandards->isEnabled());
    // Each ticked action opens its own options: action 4 enables the quick standards box but
    // leaves the combine box disabled until action 5 is ticked.
    form.CheckAutomation[4]->click();
    EXPECT_TRUE(form.CheckUseQuickStandards->isEnabled());
    EXPECT_FALSE(form.CheckCombineMultipleSampleSetups->isEnabled());
    form.CheckAutomation[5]->click();
    EXPECT_TRUE(form.CheckCombineMultipleSampleSetups->isEnabled());
    EXPECT_TRUE(form.CommandRun->isEnabled());
    EXPECT_FALSE(form.CommandConditions->isEnabled()) << "the interface sets no condition";

    Flags.AutomateInProgress = true;
    // The form takes in the automation flag through this call, so it is repeated after each change
    // of the flag.
    form.AutomateUpdateForm();
    EXPECT_FALSE(form.CommandRun->isEnabled());
    EXPECT_FALSE(form.controls.ListDigitize->isEnabled());
    EXPECT_FALSE(form.OptionNewSampleBasis[0]->isEnabled());
    Flags.AutomateInProgress = false;
    form.AutomateUpdateForm();
    EXPECT_TRUE(form.controls.ListDigitize->isEnabled());

    // A refused save leaves the window with the operator's entries.
    form.TextStandardPointsToAcquire->setText("51");
    form.CommandRun_Click();
    EXPECT_EQ(op().boxes.back().text, "Standard Points To Acquire 51 is out of range (must be between 1 and 50)");
    EXPECT_EQ(form.TextStandardPointsToAcquire->text(), "51");
}

}  // namespace
}  // namespace tarvelin
