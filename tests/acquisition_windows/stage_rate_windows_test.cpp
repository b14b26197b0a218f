// The stage map and the rate meter windows, offscreen: the shipped holder
// drawn with the stage position, clicks and the dragged panel, the pictures
// refused, and the meter's rows, readings and beam.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include "acquisition/acquire_window.h"
#include "acquisition/acquisition_fixture.h"
#include "acquisition/moves.h"
#include "acquisition/acquire_sample.h"
#include "acquisition/rate_meter.h"
#include "acquisition/stage_map.h"
#include "acquisition/windows/FormACQUIRE.h"
#include "acquisition/windows/FormMOVE.h"
#include "acquisition/windows/FormRATEMETER.h"
#include "acquisition/windows/FormSTAGEMAP.h"
#include "base/run_lists.h"
#include "base/window_registry.h"
#include "instrument/demo/demo_intensities.h"

namespace tarvelin {
namespace {

// Drives the stage map and rate meter windows with made-up mouse events, direct timer calls and
// button clicks, then checks labels, geometry, move requests and the beam state. The mouse helpers
// send events straight to a widget and return once it has handled them, so effects can be checked
// on the next line. The fixture resets the shared globals, selects the simulator and lays the
// shipped holder picture over -25 to 25 on both axes. Fractions of the picture's size thus convert
// directly to stage positions. Windows still loaded at the end are removed before the base fixture
// is torn down.
void Mouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// The press lists the left button as held and the release does not, as Qt reports real clicks: the
// button just released is no longer among those held.
void Click(QWidget* w, QPoint at) {
    Mouse(w, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    Mouse(w, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}

class StageRateWindowsTest : public test::AcquisitionTest {
protected:
    void SetUp() override {
        AcquisitionTest::SetUp();
        // These globals outlive a test, so each is put back to its default before the settings
        // below are made.
        Motion = {};
        MotionForms = {};
        AcquireForm = {};
        RateMeter = {};
        Counting = {};
        Flags.RealTimeMode = true;
        Settings.FaradayCupPresent = true;
        UseSimulator();
        CopyShippedFile("HOLDER.SVG");
        Settings.StageBitMapCount = 1;
        Settings.StageBitMapFiles[1] = "HOLDER.SVG";
        // The picture spans 50 units each way. A stage x of 12.5 lies at (12.5 + 25) / 50 = 0.75
        // of the width. Picture y runs downwards, so a stage y of 12.5 lies at (25 - 12.5) / 50 =
        // 0.25 of the height.
        Settings.StageBitMapXmin[1] = -25;
        Settings.StageBitMapXmax[1] = 25;
        Settings.StageBitMapYmin[1] = -25;
        Settings.StageBitMapYmax[1] = 25;
        RunOptions.StageBitMapIndex = 1;
        // Motors 3 and 4 are the stage's x and y. Their limits equal the picture's edges, so every
        // point on the picture is a position within limits.
        Tables.MotLoLimit[3] = Tables.MotLoLimit[4] = -25;
        Tables.MotHiLimit[3] = Tables.MotHiLimit[4] = 25;
    }
    void TearDown() override {
        // Deleting null does nothing, so a test that opened neither window, or whose window is
        // already gone, passes through here unharmed.
        delete LoadedFormSTAGEMAP();
        delete LoadedFormRATEMETER();
        UnloadFormMOVE();
        AcquisitionTest::TearDown();
    }

    // As members these are built before SetUp and destroyed after TearDown, so they span the
    // changes tests make to NumberOfSamples and DemoPeakIntensities.
    test::Restore<SampleIndexTable> index_{SampleIndex};
    test::Restore<DemoIntensityState> demo_{DemoIntensities};
};

// --- Stage map -------------------------------------------------------------

TEST_F(StageRateWindowsTest, TheShippedHolderIsDrawnWithTheStagePosition) {
    FormSTAGEMAP w;
    w.show();
    EXPECT_EQ(w.windowTitle(), "Stage Map (click to move)");
    EXPECT_EQ(w.ComboStageMap->currentText(), "HOLDER.SVG");
    EXPECT_TRUE(w.TimerStageMap->isActive());
    EXPECT_TRUE(w.Picture->HasPicture());
    const int W = w.Picture->width(), H = w.Picture->height();
    ASSERT_GT(W, 0);
    EXPECT_EQ(W, H);  // the stage area is square

    // The timer draws from the last positions: the centre of mount 2.
    Instrument.MotorPositions[3] = 12.5f;
    Instrument.MotorPositions[4] = 12.5f;
    // Called directly, so the drawing does not depend on the timer having fired.
    w.TimerStageMap_Timer();
    ASSERT_TRUE(w.Picture->HasCircle());
    EXPECT_NEAR(w.Picture->Circle().x(), 0.75 * W, 0.01);
    EXPECT_NEAR(w.Picture->Circle().y(), 0.25 * H, 0.01);

    const QImage image = w.Picture->grab().toImage();
    // Takes fractions of the picture and truncates to a pixel. This relies on one image pixel per
    // widget pixel, as at a device pixel ratio of 1.
    const auto at = [&](double fx, double fy) { return image.pixelColor(int(fx * W), int(fy * H)); };
    EXPECT_EQ(at(0.75, 0.25), QColor("#e8e4d8"));  // a mount, inside the circle
    EXPECT_EQ(at(0.75, 0.5), QColor("#a9a9a9"));   // the plate between mounts
    // The circle is an outline: its centre still shows the mount, so the ring is sampled one
    // hundredth of the width to the right. The colour limits are loose because smoothing may blend
    // the line with what lies beneath.
    const QColor ring = image.pixelColor(int(0.75 * W + W / 100.0), int(0.25 * H));
    EXPECT_GT(ring.red(), 200);
    EXPECT_LT(ring.green(), 150);
}

TEST_F(StageRateWindowsTest, AClickMovesTheStageUnlessAnotherInstanceIsBusy) {
    FormSTAGEMAP w;
    w.show();
    const int W = w.Picture->width(), H = w.Picture->height();
    // The same point is clicked with the flag set and then cleared, so the flag alone accounts for
    // the different outcome.
    Motion.ProcessBusyFlag = true;
    Click(w.Picture, QPoint(W / 4, H / 4));
    EXPECT_FALSE(Flags.MoveInProgress);
    EXPECT_FALSE(Motion.Requests[3].MoveRequested);

    Motion.ProcessBusyFlag = false;
    Click(w.Picture, QPoint(W / 4, H / 4));
    ASSERT_TRUE(Flags.MoveInProgress);
    // A quarter across is -25 + 0.25 * 50 = -12.5, and a quarter down is 25 - 0.25 * 50 = 12.5.
    // The tolerance leaves room for W / 4 and H / 4 dropping their remainders.
    EXPECT_NEAR(Motion.Requests[3].MoveTargetPosition, -12.5, 0.1);
    EXPECT_NEAR(Motion.Requests[4].MoveTargetPosition, 12.5, 0.1);
    // No step here carries the move to its end, so the flag is cleared by hand.
    Flags.MoveInProgress = false;
}

TEST_F(StageRateWindowsTest, ThePointerShowsTheStageCoordinates) {
    FormSTAGEMAP w;
    w.show();
    const int W = w.Picture->width(), H = w.Picture->height();
    // y is H rather than H - 1, so the point lies exactly on the lower edge and reads -25 with no
    // pixel's worth of error. Qt delivers a move with no button held only to a widget that has
    // mouse tracking on, so the labels depend on that as well.
    Mouse(w.Picture, QEvent::MouseMove, QPoint(0, H), Qt::NoButton, Qt::NoButton);
    // As the acquisition window shows positions.
    EXPECT_EQ(w.LabelX->text(), "-25.000");
    EXPECT_EQ(w.LabelY->text(), "-25.000");
    Mouse(w.Picture, QEvent::MouseMove, QPoint(W / 2, H / 2), Qt::NoButton, Qt::NoButton);
    // Exactly zero requires an even width and height, since W / 2 drops a remainder. The text
    // fills seven characters, as "-25.000" does, which leaves zero with six decimals.
    EXPECT_EQ(w.LabelX->text(), ".000000");
    EXPECT_EQ(w.LabelY->text(), ".000000");
}

// The panel opens in a strip of its own beside the holder: it hides no part
// of the picture (a mount's label at a corner included) until the operator
// drags it there, and the picture keeps the stage area's proportions.
TEST_F(StageRateWindowsTest, ThePanelOpensBesideThePictureHidingNoneOfIt) {
    FormSTAGEMAP w;
    w.show();
    // Lets pending layout work finish, so that the geometry read next is the final one.
    QApplication::processEvents();
    const QRect picture = w.Picture->geometry();
    const QRect panel = w.FrameStageBitMap->geometry();
    EXPECT_FALSE(panel.intersects(picture)) << "panel " << panel.x() << "," << panel.y() << " " << panel.width()
                                            << "x" << panel.height();
    // QRect::right() is the last column inside the picture. Together with the test for no overlap,
    // this puts the panel wholly to the right.
    EXPECT_GE(panel.left(), picture.right());
    EXPECT_TRUE(w.rect().contains(panel));
    EXPECT_TRUE(w.rect().contains(picture));
    EXPECT_EQ(picture.width(), picture.height());
    // Every control of the panel is whole.
    for (QWidget* c : std::initializer_list<QWidget*>{w.ComboStageMap, w.LabelX, w.LabelY, w.CommandBeamOnOff})
        EXPECT_TRUE(w.FrameStageBitMap->rect().contains(c->geometry())) << c->objectName().toStdString();
    // A coordinate that grows the panel keeps it clear of the picture.
    Mouse(w.Picture, QEvent::MouseMove, QPoint(0, picture.height()), Qt::NoButton, Qt::NoButton);
    EXPECT_FALSE(w.FrameStageBitMap->geometry().intersects(w.Picture->geometry()));
}

TEST_F(StageRateWindowsTest, ThePanelIsDraggedOverThePicture) {
    FormSTAGEMAP w;
    w.show();
    QGroupBox* panel = w.FrameStageBitMap;
    // The starting place comes from the layout, so the drag is checked as an offset from it.
    const QPoint start = panel->pos();
    Mouse(panel, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton, Qt::LeftButton);
    // The drag is measured from the point where the panel was pressed: (55, 35) less (5, 5) shifts
    // it by (50, 30). The panel has then already moved when the release arrives with the same
    // local point, and the release must not shift it again.
    Mouse(panel, QEvent::MouseMove, QPoint(55, 35), Qt::NoButton, Qt::LeftButton);
    Mouse(panel, QEvent::MouseButtonRelease, QPoint(55, 35), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(panel->pos(), start + QPoint(50, 30));
    EXPECT_FALSE(Flags.MoveInProgress);  // dragging the panel is no click on the map
    // Dragged left, it goes over the picture, and stays where it was put.
    Mouse(panel, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton, Qt::LeftButton);
    // The target is worked out from where the panel is now. The shift is -x across and -y + 100
    // down, which lands it at (0, 100) wherever it started.
    Mouse(panel, QEvent::MouseMove, QPoint(5 - panel->x(), 5 - panel->y() + 100), Qt::NoButton, Qt::LeftButton);
    Mouse(panel, QEvent::MouseButtonRelease, QPoint(5, 5), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(panel->pos(), QPoint(0, 100));
    EXPECT_TRUE(panel->geometry().intersects(w.Picture->geometry()));
    // Moving over the picture rewrites the coordinate labels, which can resize the panel; that
    // must not send a dragged panel back to its strip.
    Mouse(w.Picture, QEvent::MouseMove, QPoint(10, 10), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(panel->pos(), QPoint(0, 100));
    // Released, the pointer moves without the panel.
    Mouse(panel, QEvent::MouseMove, QPoint(5, 5), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(panel->pos(), QPoint(0, 100));
}

TEST_F(StageRateWindowsTest, PicturesThatCannotBeShownAreNamed) {
    struct Case {
        const char* what;
        const char* file;
        const char* content;
        std::string text;
    };
    // The expected texts contain the test folder, known only at run time, so they are built as
    // std::string.
    const Case cases[] = {
        {"a Windows metafile", "OLD.WMF", "",
         "Stage map picture " + folder() + "OLD.WMF" +
             " is not a picture the stage map can show: use an SVG (.SVG) or PNG (.PNG) file"},
        {"a broken SVG", "BROKEN.SVG", "<svg",
         "Stage map picture " + folder() + "BROKEN.SVG could not be read as an SVG picture"},
        {"a PNG that is none", "FAKE.PNG", "not a picture",
         "Stage map picture " + folder() + "FAKE.PNG could not be read as a PNG picture"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(c.file, c.content);
        // The constructor already loads the picture, so the file and the setting must be in place
        // before the window is made. The message appears without show().
        Settings.StageBitMapFiles[1] = c.file;
        // Emptied for each case so that the count of one covers this case alone.
        op().boxes.clear();
        FormSTAGEMAP w;
        ASSERT_EQ(op().boxes.size(), 1u);
        EXPECT_EQ(LastBox().title, "MoveLoadStageMap");
        EXPECT_EQ(LastBox().text, c.text);
        EXPECT_FALSE(w.Picture->HasPicture());
    }
}

TEST_F(StageRateWindowsTest, WithoutPicturesTheMapShowsNothing) {
    Settings.StageBitMapCount = 0;
    RunOptions.StageBitMapIndex = 0;
    FormSTAGEMAP w;
    w.show();
    // The window itself is shown, so an invisible combo box was hidden on purpose and is not
    // merely waiting for its parent.
    EXPECT_FALSE(w.ComboStageMap->isVisible());
    EXPECT_FALSE(w.TimerStageMap->isActive());
    EXPECT_FALSE(w.Picture->HasPicture());
    // With no picture there is nothing to convert the click into a stage position, so no move may
    // start.
    Click(w.Picture, QPoint(10, 10));
    EXPECT_FALSE(Flags.MoveInProgress);
    // And the move window's "Stage" button is off.
    FormMOVE move;
    // Sets the button's state from the settings, and does so without the window being shown.
    move.MoveLoadMove();
    EXPECT_FALSE(move.CommandStage->isEnabled());
}

TEST_F(StageRateWindowsTest, TheMoveWindowsStageButtonOpensTheMap) {
    FormMOVE move;
    move.show();
    move.MoveLoadMove();
    ASSERT_TRUE(move.CommandStage->isEnabled());
    move.CommandStage->click();
    ASSERT_NE(LoadedFormSTAGEMAP(), nullptr);
    EXPECT_TRUE(LoadedFormSTAGEMAP()->isVisible());
    // No modal dialog is open, so the map comes up beside the move window and both stay usable.
    EXPECT_FALSE(LoadedFormSTAGEMAP()->isModal());
}

TEST_F(StageRateWindowsTest, AModalDialogShowsTheMapModally) {
    // As the fiducial confirmation does; a modal move earlier (MoveModalFlag
    // left set) makes no modal map for the move window.
    Motion.MoveModalFlag = true;
    QDialog confirm;
    QString shown;
    // Two nested loops are at work. The outer timer fires inside confirm.exec(), where showing the
    // map blocks in a modal loop of its own. The inner timer, queued beforehand, fires there and
    // closes the map. Only then does the show call return, after which `confirm` closes and exec()
    // ends. With `confirm` as context, neither callback can run once it is destroyed.
    QTimer::singleShot(0, &confirm, [&] {
        QTimer::singleShot(0, &confirm, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            // Had the map opened without being modal, the active modal widget would still be
            // `confirm`. `shown` then stays empty and the check after exec() fails.
            if (modal && modal != &confirm) {
                shown = modal->objectName();
                modal->close();
            }
        });
        ShowRegisteredWindow("FormSTAGEMAP", "stage map", "CommandStage_Click");
        confirm.close();
    });
    confirm.exec();
    EXPECT_EQ(shown, "FormSTAGEMAP");
    EXPECT_EQ(LoadedFormSTAGEMAP(), nullptr);

    // The same call with no dialog open gives a map that is not modal, so the choice follows the
    // active dialog and not MoveModalFlag, which is still true.
    EXPECT_TRUE(ShowRegisteredWindow("FormSTAGEMAP", "stage map", "CommandStage_Click"));
    ASSERT_NE(LoadedFormSTAGEMAP(), nullptr);
    EXPECT_FALSE(LoadedFormSTAGEMAP()->isModal());
}

TEST_F(StageRateWindowsTest, BothBeamButtonsFollowTheBeamWhicheverWindowCloses) {
    // On the heap so that it can be deleted while the map, a local, lives on.
    auto* move = new FormMOVE;
    FormSTAGEMAP map;
    map.show();
    Instrument.BeamOn = false;
    MoveUpdateFaraday(BeamButtonWindow::StageMap);
    MoveUpdateFaraday(BeamButtonWindow::Move);
    // The button names the action it offers: with the beam off it offers to remove the cup, with
    // the beam on to insert it.
    EXPECT_EQ(map.CommandBeamOnOff->text(), "Remove Faraday");
    EXPECT_EQ(move->CommandBeamOnOff->text(), "Remove Faraday");
    delete move;  // the move window goes first; the map still hears
    Instrument.BeamOn = true;
    MoveUpdateFaraday(BeamButtonWindow::StageMap);
    EXPECT_EQ(map.CommandBeamOnOff->text(), "Insert Faraday");

    // The map's own button inserts the cup.
    map.CommandBeamOnOff->click();
    EXPECT_FALSE(Instrument.BeamOn);
    EXPECT_EQ(map.CommandBeamOnOff->text(), "Remove Faraday");
}

// --- Rate meter ------------------------------------------------------------

TEST_F(StageRateWindowsTest, TheAcquireWindowsButtonOpensTheMeterWithARowPerScaler) {
    SampleIndex.NumberOfSamples = 0;
    // With 2 tunable spectrometers rows 0 to 2 are visible, with 3 rows 0 to 3. The second pass
    // also shows that the number is read anew for each meter.
    for (int tunable : {2, 3}) {
        SCOPED_TRACE(tunable);
        Settings.NumberOfTunableSpecs = static_cast<std::int16_t>(tunable);
        FormACQUIRE acquire;
        AcquireUpdateForm();
        // Starts with the beam off, so finding it on after the click shows that opening the meter
        // turned it on.
        Instrument.BeamOn = false;
        acquire.button(AcquireButton::CommandRateMeter)->click();
        FormRATEMETER* meter = LoadedFormRATEMETER();
        ASSERT_NE(meter, nullptr);
        EXPECT_TRUE(meter->isVisible());
        EXPECT_EQ(meter->windowTitle(), "Rate Meter Display");
        EXPECT_TRUE(Instrument.BeamOn);
        EXPECT_TRUE(meter->TimerRateMeter->isActive());
        EXPECT_EQ(meter->TimerRateMeter->interval(), 200);
        for (int i = 0; i < kRateMeterRows; ++i) {
            EXPECT_EQ(meter->CheckRateMeter[i]->isVisible(), i < 1 + tunable) << i;
            EXPECT_EQ(meter->GaugeRateMeter[i]->isVisible(), i < 1 + tunable) << i;
        }
        meter->close();
        // Closing only posts the meter's deletion, and no event loop is running here to carry it
        // out. It is delivered explicitly, so the meter is gone before the next pass opens
        // another.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(LoadedFormRATEMETER(), nullptr);
        EXPECT_FALSE(Instrument.BeamOn);  // closing blanks the beam
    }
}

TEST_F(StageRateWindowsTest, TheMeterShowsTheRatesItCounts) {
    SampleRecord s;
    AddChannel(s, "Si", 0, 1, "TAP");
    DemoIntensities.DemoPeakIntensities[1] = 3456;
    AcquireRecords records;
    records.WorkingSample = s;
    // `records` is a local and the window keeps a pointer to it, so the pointer is taken back
    // right after the meter opens. The ticks below run without it.
    SetAcquireWindowRecords(&records);
    // The simulated intensities are this test's own.
    const DemoCountsProcedure saved = SetDemoCountsProcedure(nullptr);
    ShowFormRATEMETER();
    // The setter returns the procedure it replaces, which is how the earlier one can be put back
    // here.
    SetDemoCountsProcedure(saved);
    SetAcquireWindowRecords(nullptr);
    FormRATEMETER* meter = LoadedFormRATEMETER();
    ASSERT_NE(meter, nullptr);

    // At the timer's 200 ms this stands for 8 seconds of counting, run without waiting.
    for (int tick = 0; tick < 40; ++tick) meter->TimerRateMeter_Timer();
    EXPECT_EQ(meter->LabelRange[0]->text(), "  3456.0");
    // The gauge works in percent of a range of 10000: 3456 is 34.56 percent, rounded to 35. The
    // indicator below is placed by the unrounded 0.3456 of the bar's width.
    EXPECT_EQ(meter->GaugeRateMeter[0]->Value(), 35);
    const QRect bar = meter->GaugeRateMeter[0]->Bar();
    const QWidget* indicator = meter->GaugeRateMeter[0]->ShapeHigh;
    EXPECT_NEAR(indicator->geometry().center().x(), bar.left() + bar.width() * 0.3456, 1.5);
    EXPECT_NEAR(indicator->geometry().center().y(), bar.top(), 1);

    // While a sample is acquired the meter leaves the counters alone.
    meter->CheckRateMeter[0]->click();
    // Checkbox 0 belongs to Rows[1], since the rows count from 1.
    EXPECT_FALSE(RateMeter.Rows[1].Checked);
    Flags.SampleInProgress = true;
    meter->TimerRateMeter_Timer();
    EXPECT_EQ(meter->LabelRange[0]->text(), "  3456.0");
    // Closed meanwhile, it leaves the beam to the acquisition.
    meter->close();
    // Outside an acquisition closing the meter blanks the beam; here that would cut it off from
    // the sample being measured.
    EXPECT_TRUE(Instrument.BeamOn);
    Flags.SampleInProgress = false;
}

TEST_F(StageRateWindowsTest, ACancelledFaradayQuestionLeavesTheMeterClosed) {
    Settings.FaradayBeamCurrentSafeThreshold = 10;
    Instrument.BeamOn = false;
    // The answer is queued before the window is requested, because the question is asked while it
    // opens.
    op().answers = {MsgBoxAnswer::Cancel};
    // Cancelling leaves by way of Abort before the cup is touched, so no window stays loaded and
    // the beam is still off.
    EXPECT_THROW(ShowWindowOrStop("FormRATEMETER", "rate meter", "FormACQUIRE"), Abort);
    EXPECT_EQ(LoadedFormRATEMETER(), nullptr);
    EXPECT_FALSE(Instrument.BeamOn);
}

}  // namespace
}  // namespace tarvelin
