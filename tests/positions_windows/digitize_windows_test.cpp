// The Digitize window, its dialogs and the Image window offscreen on the
// simulated instrument, with the Automate window whose sample they fill.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

#include <filesystem>

#include "base/bmp_file.h"
#include "base/instrument_state.h"
#include "base/run_lists.h"
#include "base/text.h"
#include "instrument/imaging.h"
#include "instrument/realtime.h"
#include "positions/digitize.h"
#include "positions/digitize_image.h"
#include "positions/positions_fixture.h"
#include "positions/windows/FormAUTOMATE.h"
#include "positions/windows/FormCLUSTER.h"
#include "positions/windows/FormDIGITIZE.h"
#include "positions/windows/FormGRID.h"
#include "positions/windows/FormIMAGE.h"
#include "positions/windows/FormTRAVERSE.h"
#include "support/window_test_helpers.h"

namespace tarvelin {
namespace {

// Digitizes points through the windows and checks that the position database and the Automate
// window's grid agree. The fixture resets the shared settings, switches to the simulator and lists
// two standards; a test then adds its samples, and Open loads the Automate window followed by the
// Digitize window that works on it. Points come from the stage position, from a dialog's pattern
// or from clicks on an acquired picture, which are turned into stage positions through the field
// edges kept in ImageDigitize. Samples are added before Open, because loading fills the lists from
// the database.
class DigitizeWindowsTest : public test::PositionsTest {
protected:
    void SetUp() override {
        PositionsTest::SetUp();
        DigitizeSettings = {};
        ImageDigitize = {};
        // One micron per stage unit on X and Y, so that a distance in microns and one in stage
        // units are the same number unless a test sets another scale.
        Tables.MotUnitsToAngstromMicron[3] = 1;
        Tables.MotUnitsToAngstromMicron[4] = 1;
        UseSimulator();
        RunStandardList = {};
        // The list is filled from index 1, and the count must cover the entries set below.
        RunStandardList.NumberOfStandards = 2;
        RunStandardList.StandardNumbers[1] = 12;
        RunStandardList.StandardNames[1] = "Quartz";
        RunStandardList.StandardNumbers[2] = 14;
        RunStandardList.StandardNames[2] = "Albite";
    }

    // The Automate window, loaded, with its Digitize window.
    void Open() {
        // The Automate window comes first, because the Digitize window is constructed on it and
        // works with its lists and grid.
        automate = std::make_unique<FormAUTOMATE>();
        automate->AutomateLoad();
        digitize = new FormDIGITIZE(automate.get());
        digitize->DigitizeLoad();
        // Messages raised while loading are dropped, so that a test counts only the boxes of its
        // own actions.
        op().boxes.clear();
    }

    int SampleCount() { return static_cast<int>(Rows("SELECT RowOrder FROM Sample").size()); }
    QTableWidget* Grid() { return automate->controls.GridDigitize; }

    // Selects the standard of `number` in the Digitize window's list, as a click.
    void ClickStandard(int number) {
        // Matches the start of the entry's text with the padding removed, so "  12 Quartz" is
        // found by 12. It would be found by 1 as well, so pass a number that does not begin
        // another listed one.
        for (int i = 0; i < digitize->ListStandards->count(); ++i) {
            QListWidgetItem* item = digitize->ListStandards->item(i);
            if (item->text().trimmed().startsWith(QString::number(number))) {
                digitize->ListStandards->setCurrentItem(item);
                // The item is made current and selected before the handler is called directly,
                // since the handler works from the list's selection.
                item->setSelected(true);
                digitize->ListStandards_Click();
                return;
            }
        }
        // FAIL leaves only this helper; the calling test carries on, so its later checks may fail
        // too.
        FAIL() << "no standard " << number;
    }

    // Sets the position read and the simulator's target alike, so the stage stands at the point
    // with no travel left to make. Changing only one of them would leave the two in disagreement.
    void MoveStage(float x, float y) {
        Instrument.MotorPositions[3] = x;
        Instrument.MotorPositions[4] = y;
        Demo.DemoTargetPositions[3] = x;
        Demo.DemoTargetPositions[4] = y;
    }

    std::unique_ptr<FormAUTOMATE> automate;
    FormDIGITIZE* digitize = nullptr;  // owned by the Automate window
    // Members are constructed before SetUp runs, so these guards meet the globals before the
    // fixture changes them. They are declared after the window and are therefore destroyed before
    // it.
    test::Restore<DigitizeSettingsState> digitize_{DigitizeSettings};
    test::Restore<ImageDigitizeState> image_{ImageDigitize};
    test::Restore<RunStandardTable> standards_{RunStandardList};
    test::Restore<InstrumentState> instrument_{Instrument};
};

TEST_F(DigitizeWindowsTest, RandomPointWithNoSamplesAndStandardWarnsAndStoresNothing) {
    Open();
    digitize->OptionStandard->click();
    // Choosing the type may raise messages of its own; only the one from the point button is
    // wanted here.
    op().boxes.clear();
    digitize->Command2->click();
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "DigitizeCheckSample");
    EXPECT_EQ(op().boxes[0].text,
              "No position samples exist yet. Please click a standard from the standard list. If no standards are "
              "listed, click the Standard | Add Standards To Run menu to add standards to the run.");
    EXPECT_EQ(SampleCount(), 0);
    EXPECT_EQ(Rows("SELECT PosOrder FROM Position").size(), 0u);
}

TEST_F(DigitizeWindowsTest, AStandardWithASampleIsSelectedNotCreated) {
    PositionRecord p = Point(1, 2);
    // A grain number other than the starting 1, so that the 3 expected in the label can only have
    // come from the stored point.
    p.GrainNumber = 3;
    AddSample(1, 1, 12, "Quartz", {p});
    AddSample(2, 2, 5, "Other");
    Open();
    digitize->OptionStandard->click();
    EXPECT_EQ(digitize->ListStandards->item(0)->text(), "  12 Quartz");
    ClickStandard(12);
    // The count stays at two: clicking a standard that already has a sample selects that sample.
    EXPECT_EQ(SampleCount(), 2);
    const auto selected = automate->controls.ListDigitize->currentItem();
    ASSERT_NE(selected, nullptr);
    // The list item carries the sample's row number in the database, which is 1 for Quartz.
    EXPECT_EQ(automate->View().ListItem(automate->controls.ListDigitize->currentRow()).Data, 1);
    EXPECT_EQ(digitize->LabelGrainNumber->text(), " 3");
    EXPECT_EQ(Grid()->rowCount(), 1);

    // Standard 14 has no sample yet, so the same click creates one, named from the run's list and
    // starting at grain 1.
    ClickStandard(14);
    EXPECT_EQ(SampleCount(), 3);
    EXPECT_EQ(digitize->LabelGrainNumber->text(), " 1");
    EXPECT_EQ(Rows("SELECT Names FROM Sample WHERE Types = 1 AND Numbers = 14"), (std::vector<std::string>{"Albite"}));
}

TEST_F(DigitizeWindowsTest, ANewUnknownTakesTheHighestUnknownNumberPlusOne) {
    // The highest number is in the first sample, not the last, so 9 + 1 = 10 is told apart from
    // the 4 that the last sample would give.
    AddSample(1, 2, 9, "Nine");
    AddSample(2, 2, 3, "Three");
    Open();
    digitize->OptionUnknown->click();
    EXPECT_EQ(digitize->TextSampleName->text(), "unknown sample");
    digitize->TextSampleName->setText("basalt");
    digitize->CommandNewSample->click();
    EXPECT_EQ(Rows("SELECT Numbers FROM Sample WHERE Names = 'basalt'"), (std::vector<std::string>{"10"}));
    EXPECT_TRUE(automate->controls.OptionUnknown->isChecked());
    EXPECT_TRUE(PositionLists.PositionReloadFlag);
}

TEST_F(DigitizeWindowsTest, RandomPointsNumberOnFromTheGridsLastRowAndStoreZAndWZeroOnTwoAxes) {
    AddSample(1, 2, 1, "One", {Point(1, 1), Point(2, 2), Point(3, 3)});
    // Leaves points 1 and 3. The next number must follow the last row, 3 + 1 = 4; counting the two
    // rows would give 3, which is taken.
    PositionDeleteSamplePositions(1, 2);
    Instrument.MotorPositions[5] = 7;  // past the stage's two axes: never a point's Z
    MoveStage(4, 5);
    Open();
    ASSERT_EQ(Grid()->rowCount(), 2);
    digitize->Command2->click();
    // The message reads front() of a list that should be empty. That is allowed because the test
    // macro evaluates it only when the check fails.
    EXPECT_TRUE(op().boxes.empty()) << op().boxes.front().text;
    ASSERT_EQ(Grid()->rowCount(), 3);
    EXPECT_EQ(Grid()->item(2, 0)->text(), " 4");
    PositionRecord stored;
    PositionGetPosition(1, 4, stored);
    EXPECT_FLOAT_EQ(stored.StageX, 4);
    EXPECT_FLOAT_EQ(stored.StageY, 5);
    EXPECT_FLOAT_EQ(stored.StageZ, 0);
    EXPECT_FLOAT_EQ(stored.StageW, 0);
    EXPECT_EQ(op().beeps, 0);
}

TEST_F(DigitizeWindowsTest, ARefusedPointIsNeitherStoredNorInTheGrid) {
    AddSample(1, 2, 1, "One");
    Open();
    // The point button takes the grain number from this label, and zero is refused.
    digitize->LabelGrainNumber->setText("0");
    digitize->Command2->click();
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "PositionAddPosition");
    EXPECT_EQ(Grid()->rowCount(), 0);
    EXPECT_EQ(PositionGetNumberOfRows(1), 0);
    // Stepping the grain number on from zero brings it back to 1, a value that points can be
    // stored with.
    digitize->Command4->click();
    EXPECT_EQ(digitize->LabelGrainNumber->text(), " 1");
}

TEST_F(DigitizeWindowsTest, CancelInTheStatusBoxKeepsThePointsAlreadyMade) {
    AddSample(1, 2, 1, "One");
    Open();
    int made = 0;
    // Runs whenever events are pumped, and counts only the pumps made with the status box up. The
    // abort is set on the third, before a third point is stored, so two remain.
    onPump = [&] {
        if (op().statusAuto.visible && ++made == 3) Flags.AbortFlag = true;
    };
    // The dialog is filled in from here because the click on Command5 does not return until the
    // dialog closes; the handler must be in place first.
    test::WhenShown<FormGRID>([](FormGRID* form) {
        form->TextXStartPosition->setText("0");
        form->TextYStartPosition->setText("0");
        form->TextXStopPosition->setText("10");
        form->TextYStopPosition->setText("3");
        form->TextXGridStepSizeInMicrons->setText("3");
        form->TextYGridStepSizeInMicrons->setText("3");
        // X from 0 to 10 in steps of 3 gives 0, 3, 6 and 9, four columns with no point on 10. Y
        // from 0 to 3 gives two rows, so there are 4 x 2 = 8 points.
        EXPECT_EQ(form->LabelTotalPoints->text(), " 8");
        form->Command1->click();
    });
    digitize->Command5->click();
    // Two of the eight points stay, in the database and in the grid alike.
    EXPECT_EQ(PositionGetNumberOfRows(1), 2);
    EXPECT_EQ(Grid()->rowCount(), 2);
    EXPECT_FALSE(op().statusAuto.visible);
}

// From the Digitize window's "Rectangular Grid" on a stage of -25 to 25 mm
// at 1000 micrometres to the millimetre (the shipped stage): a grid across
// the whole X travel at 200 um shows and stores all 502 points, the rows
// ending on both ends of the travel.
TEST_F(DigitizeWindowsTest, AGridAcrossTheWholeTravelStoresEveryPointItShows) {
    // Both axes get the same travel and scale; at 1000 microns per unit the 200 micron step is 0.2
    // stage units.
    for (int m = 3; m <= 4; ++m) {
        Tables.MotLoLimit[m] = -25;
        Tables.MotHiLimit[m] = 25;
        Tables.MotUnitsToAngstromMicron[m] = 1000;
    }
    MoveStage(0, 0);
    AddSample(1, 2, 1, "One");
    Open();
    test::WhenShown<FormGRID>([](FormGRID* form) {
        form->TextXStartPosition->setText("-25");
        form->TextYStartPosition->setText("0");
        form->TextXStopPosition->setText("25");
        form->TextYStopPosition->setText("0.2");
        form->TextXGridStepSizeInMicrons->setText("200");
        form->TextYGridStepSizeInMicrons->setText("200");
        // The 50 mm of travel hold 250 steps of 0.2, so 251 columns, and Y from 0 to 0.2 gives two
        // rows: 502. Losing the last column to rounding would show 500.
        EXPECT_EQ(form->LabelTotalPoints->text(), " 502");
        form->Command1->click();
    });
    digitize->Command5->click();
    EXPECT_TRUE(op().boxes.empty()) << op().boxes.back().text;
    ASSERT_EQ(PositionGetNumberOfRows(1), 502);
    EXPECT_EQ(Grid()->rowCount(), 502);
    // Checks the extremes as stored: the count alone would not show that the last column lies on
    // 25 and not a little short of it.
    const auto ends = Rows("SELECT MIN(StageX), MAX(StageX), MIN(StageY), MAX(StageY) FROM Position");
    EXPECT_EQ(ends, (std::vector<std::string>{"-25|25|0|0.20000000298023224"}));  // 0.2 as a single
}

TEST_F(DigitizeWindowsTest, TraverseDialogRefusesUntilItsPointsAreValid) {
    AddSample(1, 2, 1, "One");
    Open();
    test::WhenShown<FormTRAVERSE>([this](FormTRAVERSE* form) {
        EXPECT_TRUE(form->OptionUseNumberOfPoints->isChecked());
        EXPECT_EQ(form->TextNumberOfPoints->text(), " 0");
        form->TextXStopPosition->setText("10");
        // The first try still has 0 points. A refused OK must leave the dialog open, so that the
        // entry can be corrected and OK pressed again.
        form->Command1->click();
        EXPECT_TRUE(form->isVisible()) << "refused, open";
        EXPECT_EQ(op().boxes.back().text,
                  "Must have at least two points in a traverse (Number Of Points 0 must be between 2 and 32767)");
        form->TextNumberOfPoints->setText("3");
        form->Command1->click();
    });
    digitize->Command6->click();
    ASSERT_EQ(Grid()->rowCount(), 3);
    // Three points from 0 to 10 lie 5 apart, so the middle one is at 5. Column 1 of the grid holds
    // X.
    EXPECT_FLOAT_EQ(Grid()->item(1, 1)->text().toFloat(), 5);
    EXPECT_EQ(PositionGetNumberOfRows(1), 3);
}

TEST_F(DigitizeWindowsTest, ClusterDialogCancelDigitizesNothing) {
    AddSample(1, 2, 1, "One");
    Open();
    test::WhenShown<FormCLUSTER>([](FormCLUSTER* form) {
        EXPECT_EQ(form->TextClusterNumberofPoints->text(), "50");
        // Zero points are refused and the dialog stays open, so Cancel is what finally closes it
        // and lets the click on CommandCluster return.
        form->TextClusterNumberofPoints->setText("0");
        form->CommandOK->click();
        EXPECT_TRUE(form->isVisible());
        form->CommandCancel->click();
    });
    digitize->CommandCluster->click();
    EXPECT_EQ(PositionGetNumberOfRows(1), 0);
    EXPECT_EQ(op().boxes.back().text, "Number of Cluster Points 0 is out of range (must be between 1 and 10000)");
}

// OK on the cluster dialog with its boxes left alone keeps the settings it
// opened on, not their shown digits; a box typed is taken as typed.
TEST_F(DigitizeWindowsTest, ClusterDialogLeftAloneKeepsTheStoredSettings) {
    DigitizeSettingsState& d = DigitizeSettings;
    // Values with more digits than a text box shows: 123.456789 appears as 123.4568, so reading
    // the box back would change the setting.
    d.ClusterMinimumDistance = 1.23456789f;
    d.ClusterDiameter = 123.456789f;
    d.ClusterWidth = 246.913578f;
    const auto settings = [&] {
        return std::vector<float>{d.ClusterMinimumDistance, d.ClusterDiameter, d.ClusterWidth};
    };
    const std::vector<float> stored = settings();
    // Guards the test itself: a value that survived the trip through its text would compare equal
    // even if OK had read the boxes.
    for (const float v : stored) ASSERT_NE(static_cast<float>(Val(StrNoBlank(v))), v) << "its text tells nothing";
    FormCLUSTER form;
    form.ShowFields(DigitizeClusterLoad());
    EXPECT_EQ(form.TextDiameterofCluster->text(), "123.4568");
    form.CommandOK_Click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // Compared exactly, since the smallest change would mean that a rounded text was stored.
    EXPECT_EQ(settings(), stored);
    FormCLUSTER typed;
    typed.ShowFields(DigitizeClusterLoad());
    // Only this box is edited, so the width becomes 150 while the other two keep their full stored
    // digits.
    typed.TextWidthofCluster->setText("150");
    typed.CommandOK_Click();
    EXPECT_EQ(settings(), (std::vector<float>{stored[0], stored[1], 150}));
}

// --- The Image window.

// With imaging switched off the window says so on the picture, where the
// operator looks for the image, naming the setting and the file that switch
// it on; Save As is off too, and its procedure refuses with the same words
// before it asks for a file.
TEST_F(DigitizeWindowsTest, WithImagingOffThePictureSaysWhyAndNothingAsksForAFile) {
    Settings.ImageInterfacePresent = false;
    // The message names the settings file by its full path, so the path is set before the window
    // is loaded.
    Files.ProgramIniFile = folder() + "TARVELIN.INI";
    AddSample(1, 2, 1, "One");
    Open();
    FormIMAGE image(digitize);
    image.DigitizeImageLoad();
    image.show();
    // Lets the window be laid out, because the visibility and geometry checks below need a shown
    // window with its final sizes.
    QApplication::processEvents();
    const std::string off = "Imaging is switched off: no image can be acquired or digitized. It is switched on by "
                            "ImageInterfacePresent=1 in section [Image] of " +
                            folder() + "TARVELIN.INI, for an instrument with an imaging interface.";
    EXPECT_TRUE(image.LabelImagingOff->isVisible());
    EXPECT_EQ(image.LabelImagingOff->text().toStdString(), off);
    EXPECT_TRUE(image.Image1->rect().contains(image.LabelImagingOff->geometry()));
    for (QWidget* w : std::initializer_list<QWidget*>{image.CommandStartImage, image.CommandDigitizeRandom,
                                                       image.CommandCenterPoint, image.CommandSaveAs})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();

    op().boxes.clear();
    op().fileRequests.clear();
    // The procedure is called directly: a click on a disabled button does nothing, and the refusal
    // within the procedure is what is tested.
    image.CommandSaveAs_Click();
    EXPECT_TRUE(op().fileRequests.empty());
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes.back().title, "DigitizeImageSaveAs");
    EXPECT_EQ(op().boxes.back().text, off);
    op().boxes.clear();
    // Digitizing on the picture has its own guard with the same words, again reached without its
    // disabled button.
    image.DigitizeImageRandom(QPointF(10, 10));
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes.back().title, "DigitizeImageRandom");
    EXPECT_EQ(op().boxes.back().text, off);
    EXPECT_EQ(PositionGetNumberOfRows(1), 0);
}

// Adds a ready Image window to the fixture. The default magnification equals the calibration one,
// so the field is exactly 300 by 200 microns, centred on the stage at 1000, 2000.
class ImageWindowTest : public DigitizeWindowsTest {
protected:
    void SetUp() override {
        DigitizeWindowsTest::SetUp();
        CopyShippedFile("demo1.bmp");
        Settings.ImageInterfacePresent = true;
        Settings.ImageInterfaceType = 0;
        Settings.ImageInterfaceCalMag = 400;
        Settings.ImageInterfaceCalXMicrons = 300;
        Settings.ImageInterfaceCalYMicrons = 200;
        Settings.DefaultMagnification = 400;
        // Called once the shipped picture is in the folder and the imaging settings are made, and
        // before a window is opened.
        RealTimeImageInit();
        AddSample(1, 2, 1, "One");
        MoveStage(1000, 2000);
        Open();
        image = new FormIMAGE(digitize);
        image->DigitizeImageLoad();
        image->resize(700, 500);
        // A fixed 256-pixel box makes clicks easy to work out: 128 is the centre and 256 the far
        // edge.
        image->Image1->setFixedSize(256, 256);
    }
    // The Image window was constructed on the Digitize window, so it is deleted first, while that
    // window still exists.
    void TearDown() override {
        delete image;
        DigitizeWindowsTest::TearDown();
    }

    // Acquires the picture, ticking the window's timer with the clock moving.
    void Acquire() {
        // An assertion that fails in this helper returns from the helper alone, so the test that
        // called it goes on without a finished picture.
        image->CommandStartImage->click();
        ASSERT_TRUE(ImageDigitize.ImageInProgress);
        // The timer handler is called by hand, with the clock moved one second before each call.
        // Ten ticks are the limit, so an acquisition that does not end fails instead of hanging.
        for (int tick = 0; tick < 10 && ImageDigitize.ImageInProgress; ++tick) {
            clock().Advance(1000);
            image->TimerImage_Timer();
        }
        ASSERT_FALSE(ImageDigitize.ImageInProgress);
    }

    FormIMAGE* image = nullptr;
};

TEST_F(ImageWindowTest, AcquiresShowsAndDigitizesOnThePicture) {
    EXPECT_EQ(image->TimerImage->interval(), 1000);
    Acquire();
    EXPECT_TRUE(std::filesystem::exists(folder() + "TEMP.BMP"));
    // The picture keeps its own 128 pixels; only its display is stretched to the 256-pixel box.
    EXPECT_EQ(image->Image1->picture.width(), 128);
    EXPECT_EQ(image->LabelImageAcquisition->text(), "");
    EXPECT_TRUE(image->CommandStartImage->isEnabled());
    EXPECT_FALSE(image->CommandStopImage->isEnabled());
    // The field of 300 x 200 microns at the calibration magnification.
    EXPECT_FLOAT_EQ(ImageDigitize.ImageXLeft, 850);
    // The left edge is 1000 - 300 / 2 = 850 and the top is 2000 + 200 / 2 = 2100, since stage Y
    // grows towards the top of the picture.
    EXPECT_FLOAT_EQ(ImageDigitize.ImageYTop, 2100);

    image->CommandCenterPoint->click();
    ASSERT_EQ(Grid()->rowCount(), 1);
    PositionRecord p;
    PositionGetPosition(1, 1, p);
    EXPECT_FLOAT_EQ(p.StageX, 1000);
    EXPECT_FLOAT_EQ(p.StageY, 2000);
    EXPECT_EQ(op().beeps, 1);
    ASSERT_EQ(image->Image1->dots.size(), 1u);
    // The dot is drawn in red over the grey picture, around the centre.
    const QImage shot = image->Image1->grab().toImage();
    int red = 0;
    // Looks for clearly red pixels in a square of 21 by 21 around the centre at 128, so the test
    // does not depend on the exact size or shape of the dot.
    for (int x = 118; x <= 138; ++x)
        for (int y = 118; y <= 138; ++y) {
            const QColor c = shot.pixelColor(x, y);
            if (c.red() > 200 && c.green() < 60 && c.blue() < 60) ++red;
        }
    EXPECT_GT(red, 0);
    EXPECT_FALSE(shot.pixelColor(5, 5) == QColor(0, 0, 0)) << "the picture fills the box";

    // A two-point traverse adds exactly its ends.
    image->CommandStartTraverse->click();
    // The corners of the box are the edges of the field: (0, 0) is 850, 2100 and (256, 256) is
    // 1150, 1900. The centre point is number 1, so these become points 2 and 3.
    image->Image1_MouseDown(QPointF(0, 0));
    image->CommandStopTraverse->click();
    image->Image1_MouseDown(QPointF(256, 256));
    image->TextNumberofPoints->setText("2");
    op().answers.push_back(MsgBoxAnswer::Yes);  // append to the sample's point
    image->CommandDigitizeTraverse->click();
    ASSERT_EQ(Grid()->rowCount(), 3) << (op().boxes.empty() ? "" : op().boxes.back().text);
    PositionGetPosition(1, 2, p);
    EXPECT_FLOAT_EQ(p.StageX, 850);
    EXPECT_FLOAT_EQ(p.StageY, 2100);
    PositionGetPosition(1, 3, p);
    EXPECT_FLOAT_EQ(p.StageX, 1150);
    EXPECT_FLOAT_EQ(p.StageY, 1900);
    // The click mode is back to 0, so the next click on the picture is not taken for another end
    // of the traverse.
    EXPECT_EQ(image->ClickMode, 0);

    // Save As writes a bitmap that reads back; Print goes to a PDF file.
    op().fileAnswers.push_back(folder() + "saved.bmp");
    image->CommandSaveAs->click();
    const QImage saved(QString::fromStdString(folder() + "saved.bmp"));
    // The file has the size of the acquired picture, not that of the box it is shown in.
    EXPECT_EQ(saved.size(), QSize(128, 128));
    EXPECT_EQ(saved.pixel(5, 7), image->Image1->picture.pixel(5, 7));
    QPrinter printer;
    // Printing to a PDF file needs no printer on the machine and leaves something to check.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(folder() + "image.pdf"));
    image->DigitizeImagePrint(printer);
    EXPECT_GT(std::filesystem::file_size(folder() + "image.pdf"), 0u);
}

TEST_F(ImageWindowTest, TheShownPictureStandsAsTheStageDoes) {
    Acquire();
    const QImage shown(QString::fromStdString(folder() + "TEMP.BMP"));
    std::int16_t w = 128, h = 128;
    Grid2<std::uint8_t> source;
    BMPLoadArrayFromBMPFile(w, h, source, folder() + "demo1.bmp");
    // The array counts rows and columns from 1 and the image from 0, hence the subtraction, and
    // the image takes the column first. Testing corners and an off-centre column helps show up a
    // flipped or transposed picture.
    for (int i : {1, 64, 128})
        for (int j : {1, 77, 128})
            EXPECT_EQ(qGray(shown.pixel(j - 1, i - 1)), source(i, j)) << "row " << i << " (from the top), column " << j;
}

TEST_F(ImageWindowTest, PixelToStage) {
    struct Case {
        float left, right, bottom, top;
        QPointF at;
        float x, y;
    };
    // Half way across 0 to 2 is 1, and half way down from 12 to 10 is 11. In the last case the
    // left edge is the larger X, as on a mirrored axis, and the left pixel must still give 5.
    const Case cases[] = {
        {0, 2, 10, 12, {128, 128}, 1, 11},
        {0, 2, 10, 12, {0, 0}, 0, 12},
        {5, 3, 10, 12, {0, 0}, 5, 12},
    };
    for (const Case& c : cases) {
        // The field edges are set directly, so the conversion is tested without acquiring a
        // picture.
        ImageDigitize.ImageXLeft = c.left;
        ImageDigitize.ImageXRight = c.right;
        ImageDigitize.ImageYBottom = c.bottom;
        ImageDigitize.ImageYTop = c.top;
        image->Image1_MouseMove(c.at);
        EXPECT_FLOAT_EQ(image->LabelStageX->text().toFloat(), c.x);
        EXPECT_FLOAT_EQ(image->LabelStageY->text().toFloat(), c.y);
    }
}

TEST_F(ImageWindowTest, ASampleKeepsItsImageMagnificationAndCentre) {
    Acquire();
    image->CommandCenterPoint->click();
    ASSERT_EQ(PositionGetNumberOfRows(1), 1);
    // Half a unit is half a micron at this scale, within the tolerance, so the second point is
    // accepted.
    MoveStage(1000.5f, 2000);  // below a micron
    image->CommandCenterPoint->click();
    EXPECT_EQ(PositionGetNumberOfRows(1), 2);
    // The magnification is now the only thing out of line: the stage has not moved since the
    // accepted point, so the refusal must come from this change.
    Settings.DefaultMagnification = 800;
    op().boxes.clear();
    image->CommandCenterPoint->click();
    EXPECT_EQ(PositionGetNumberOfRows(1), 2);
    ASSERT_FALSE(op().boxes.empty());
    EXPECT_EQ(op().boxes.back().title, "DigitizeImageUpdatePosition");
    // Only the fixed beginning of the message is compared.
    EXPECT_EQ(op().boxes.back().text.substr(0, 38), "Image magnification has changed since ");
}

TEST_F(ImageWindowTest, NothingIsDigitizedWithoutAnImage) {
    // The window has not been shown, so isVisible would be false in either case. isVisibleTo tells
    // whether the label would appear along with its window.
    EXPECT_FALSE(image->LabelImagingOff->isVisibleTo(image));
    image->CommandCenterPoint->click();
    EXPECT_EQ(op().boxes.back().text, "No image loaded. Click the Start Image button to first acquire an image");
    EXPECT_EQ(PositionGetNumberOfRows(1), 0);
    // Save As says so before it asks for a file.
    op().boxes.clear();
    op().fileRequests.clear();
    image->CommandSaveAs->click();
    EXPECT_TRUE(op().fileRequests.empty());
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes.back().title, "DigitizeImageSaveAs");
    EXPECT_EQ(op().boxes.back().text, "No image loaded. Click the Start Image button to first acquire an image");
    // One above the upper limit. The refusal must come before the acquisition starts, which the
    // last check confirms.
    image->TextAverages->setText("1001");
    image->CommandStartImage->click();
    EXPECT_EQ(op().boxes.back().text, "A/D averages 1001 is out of range (must be between 1 and 1000)");
    EXPECT_FALSE(ImageDigitize.ImageInProgress);
}


// A traverse of many points clicked corner to corner ends exactly where one
// of two points does, each point on its even step between: the points are
// worked out from their index, not summed.
TEST_F(ImageWindowTest, AnImageTraverseOfManyPointsEndsExactlyOnItsStop) {
    Acquire();
    // Clicks the same two corners each time and varies only the number of points, so both
    // traverses must share their ends.
    const auto traverse = [&](const char* points) {
        image->CommandStartTraverse->click();
        image->Image1_MouseDown(QPointF(0, 0));
        image->CommandStopTraverse->click();
        image->Image1_MouseDown(QPointF(256, 256));
        image->TextNumberofPoints->setText(points);
        op().answers.push_back(MsgBoxAnswer::Yes);  // append to the points there
        image->CommandDigitizeTraverse->click();
    };
    traverse("2");
    traverse("301");
    // The two-point traverse gives points 1 and 2, and the 301-point one gives 3 to 303.
    ASSERT_EQ(PositionGetNumberOfRows(1), 303) << (op().boxes.empty() ? "" : op().boxes.back().text);
    PositionRecord end, p;
    // Point 2 is the stop of the short traverse, kept as the reference for the long one.
    PositionGetPosition(1, 2, end);
    for (std::int16_t k = 0; k <= 300; ++k) {
        PositionGetPosition(1, static_cast<std::int16_t>(3 + k), p);
        // 300 microns across in 300 steps, from X 850 and Y 2100 (the top).
        EXPECT_NEAR(p.StageX, 850 + k, 1e-3) << k;
        // The 200 microns of height in 300 steps take two thirds of a micron off Y per step: step
        // 150 is at 2000 and step 300 at 1900.
        EXPECT_NEAR(p.StageY, 2100 - k * 200.0 / 300, 1e-3) << k;
    }
    // After the loop p still holds the last point. It is compared exactly, because a sum of 300
    // rounded steps could miss the stop by a little and still pass the tolerance above.
    EXPECT_EQ(p.StageX, end.StageX);
    EXPECT_EQ(p.StageY, end.StageY);
}

// On a stage of 0.5 microns per X unit and 2 per Y unit the field of 300 x
// 200 microns spans 600 X units and 100 Y units about the stage at (1000,
// 2000); each point clicked on the 256-pixel box is stored at the stage
// position under it, with the stage's Z.
TEST_F(ImageWindowTest, EachAxisOfAnImagePointTakesItsOwnMicronsPerStageUnit) {
    Tables.MotUnitsToAngstromMicron[3] = 0.5f;
    Tables.MotUnitsToAngstromMicron[4] = 2;
    // The third motor makes index 5 the Z axis; its label and limits are set before the simulator
    // is started again.
    Settings.NumberOfStageMotors = 3;
    Tables.MotorLabels[5] = "Z";
    Tables.MotLoLimit[5] = -100;
    Tables.MotHiLimit[5] = 100;
    UseSimulator();  // again, now with its Z axis
    MoveStage(1000, 2000);
    // The reading and the simulator's target are set together, as MoveStage does for X and Y, so
    // that Z stays at 7.5.
    Instrument.MotorPositions[5] = Demo.DemoTargetPositions[5] = 7.5f;
    Acquire();
    // 300 microns at 0.5 per unit are 600 units, 300 to either side of 1000. 200 microns at 2 per
    // unit are 100 units, 50 to either side of 2000. Using one scale for both axes would fail one
    // of these pairs.
    EXPECT_FLOAT_EQ(ImageDigitize.ImageXLeft, 700);
    EXPECT_FLOAT_EQ(ImageDigitize.ImageXRight, 1300);
    EXPECT_FLOAT_EQ(ImageDigitize.ImageYBottom, 1950);
    EXPECT_FLOAT_EQ(ImageDigitize.ImageYTop, 2050);

    image->CommandDigitizeRandom->click();
    // X is 700 + 64 / 256 x 600 = 850 and Y is 2050 - 192 / 256 x 100 = 1975.
    image->Image1_MouseDown(QPointF(64, 192));  // a quarter in from the left, a quarter up from the bottom
    image->CommandStartTraverse->click();
    image->Image1_MouseDown(QPointF(0, 64));
    image->CommandStopTraverse->click();
    // The traverse runs from 700, 2025 to 1300, 1975, so the middle one of its three points falls
    // on 1000, 2000.
    image->Image1_MouseDown(QPointF(256, 192));
    image->TextNumberofPoints->setText("3");
    op().answers.push_back(MsgBoxAnswer::Yes);  // append to the clicked point
    image->CommandDigitizeTraverse->click();
    // In stored order: the clicked point first, then the traverse appended to it.
    const float expected[][3] = {{850, 1975, 7.5f}, {700, 2025, 7.5f}, {1000, 2000, 7.5f}, {1300, 1975, 7.5f}};
    ASSERT_EQ(PositionGetNumberOfRows(1), 4) << (op().boxes.empty() ? "" : op().boxes.back().text);
    for (std::int16_t i = 1; i <= 4; ++i) {
        PositionRecord p;
        PositionGetPosition(1, i, p);
        EXPECT_FLOAT_EQ(p.StageX, expected[i - 1][0]) << "point " << i;
        EXPECT_FLOAT_EQ(p.StageY, expected[i - 1][1]) << "point " << i;
        EXPECT_FLOAT_EQ(p.StageZ, expected[i - 1][2]) << "point " << i;
    }
}

// A micron of stage travel is 2 X units but half a Y unit: a later image
// point is refused once the stage has moved more than that on either axis.
TEST_F(ImageWindowTest, TheBeamCentreToleranceIsAMicronOnEachAxis) {
    Tables.MotUnitsToAngstromMicron[3] = 0.5f;
    Tables.MotUnitsToAngstromMicron[4] = 2;
    struct Case {
        const char* name;
        float dx, dy;
        bool accepted;
    };
    // Each axis has one move just inside a micron and one just outside. A limit of one stage unit
    // would wrongly refuse the 1.5 X units and accept the 0.6 Y units.
    const Case cases[] = {
        {"1.5 X units, 0.75 microns", 1.5f, 0, true},
        {"2.5 X units, 1.25 microns", 2.5f, 0, false},
        {"0.4 Y units, 0.8 microns", 0, 0.4f, true},
        {"0.6 Y units, 1.2 microns", 0, 0.6f, false},
    };
    Acquire();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Back to the sample's centre, because the case before left the stage displaced from it.
        MoveStage(1000, 2000);
        op().boxes.clear();
        image->CommandCenterPoint->click();  // the sample's centre is the stage
        // Points pile up from case to case, so each case is judged by the change from this count
        // and not by a fixed total.
        const int before = PositionGetNumberOfRows(1);
        ASSERT_GT(before, 0);
        MoveStage(1000 + c.dx, 2000 + c.dy);
        image->CommandCenterPoint->click();
        // An accepted click adds exactly one point, and a refused one adds none.
        EXPECT_EQ(PositionGetNumberOfRows(1), before + (c.accepted ? 1 : 0));
        if (!c.accepted) {
            ASSERT_FALSE(op().boxes.empty());
            EXPECT_EQ(op().boxes.back().text.substr(0, 44), "Image beam center position has changed since");
        }
    }
}

}  // namespace
}  // namespace tarvelin
