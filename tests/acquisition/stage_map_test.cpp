// The stage map: what a point of the holder picture means on the stage, the
// click that moves the stage there, and the map's beam button.

#include <gtest/gtest.h>

#include <string>

#include "acquisition/moves.h"
#include "acquisition/position_count_tick.h"
#include "acquisition/stage_map.h"
#include "acquisition_fixture.h"

namespace tarvelin {
namespace {

// Gives each test cleared motion state, real-time mode and one 50 x 50 stage picture centred on
// zero. The settings, flags and motion records are shared globals that the conversion, the click
// and the beam button are tested through, so a test sets them up before it calls these and calls
// UseExtents again for another picture.
class StageMapTest : public test::AcquisitionTest {
protected:
    void SetUp() override {
        // The base set-up runs first, so that the values below stand over whatever it leaves.
        AcquisitionTest::SetUp();
        Motion = {};
        MotionForms = {};
        Flags.RealTimeMode = true;
        UseExtents(-25, 25, -25, 25);
    }

    // One picture, chosen, with these stage extents.
    static void UseExtents(float xmin, float xmax, float ymin, float ymax) {
        // The picture sits in entry 1 and the index selects it; index 0 stands for no picture
        // chosen, as later tests rely on.
        Settings.StageBitMapCount = 1;
        Settings.StageBitMapFiles[1] = "HOLDER.SVG";
        Settings.StageBitMapXmin[1] = xmin;
        Settings.StageBitMapXmax[1] = xmax;
        Settings.StageBitMapYmin[1] = ymin;
        Settings.StageBitMapYmax[1] = ymax;
        RunOptions.StageBitMapIndex = 1;
    }

    static void ToStage(double w, double h, double x, double y, float& sx, float& sy) {
        // ASSERT_TRUE needs a function returning void, hence the reference outputs. A failure here
        // leaves only this helper: the caller goes on with sx and sy as it set them.
        ASSERT_TRUE(MoveStageMapConvert(StageMapConvertMode::WindowToStage, w, h, x, y, sx, sy));
    }
};

TEST_F(StageMapTest, WindowPointsConvertToTheStageAndBack) {
    struct Case {
        const char* what;
        float xmin, xmax, ymin, ymax;
        double x, y;        // window point over a 500 x 400 area
        float stageX, stageY;
    };
    // Window y grows downward and stage Y upward, so y is measured from the bottom edge. For "a
    // quarter in", X is 0 + 125/500 * 40000 = 10000 and Y is 10000 + (400 - 300)/400 * 20000 =
    // 15000. Reversed edges need no case of their own, as the span just turns negative: 10 +
    // 500/500 * (-20) = -10.
    const Case cases[] = {
        {"left edge is Xmin, bottom edge Ymin", -25, 25, -25, 25, 0, 400, -25, -25},
        {"top left corner", -25, 25, -25, 25, 0, 0, -25, 25},
        {"top right corner is (Xmax, Ymax)", -25, 25, -25, 25, 500, 0, 25, 25},
        {"bottom right corner", -25, 25, -25, 25, 500, 400, 25, -25},
        {"centre", -25, 25, -25, 25, 250, 200, 0, 0},
        {"a quarter in", 0, 40000, 10000, 30000, 125, 300, 10000, 15000},
        {"Xmin above Xmax: X grows to the left", 10, -10, -25, 25, 0, 200, 10, 0},
        {"Xmin above Xmax, right edge", 10, -10, -25, 25, 500, 200, -10, 0},
        {"Ymin above Ymax: the bottom edge is the larger Y", -25, 25, 30, -30, 250, 400, 0, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UseExtents(c.xmin, c.xmax, c.ymin, c.ymax);
        float sx = 0, sy = 0;
        ToStage(500, 400, c.x, c.y, sx, sy);
        EXPECT_NEAR(sx, c.stageX, 1e-3);
        EXPECT_NEAR(sy, c.stageY, 1e-3);

        // And back: the two conversions are each other's inverse.
        double x = -1, y = -1;
        // In this mode the last two arguments are the input and x and y the output. They start at
        // -1, which no case expects, so a conversion that wrote nothing would show.
        ASSERT_TRUE(MoveStageMapConvert(StageMapConvertMode::StageToWindow, 500, 400, x, y, sx, sy));
        EXPECT_NEAR(x, c.x, 1e-3);
        EXPECT_NEAR(y, c.y, 1e-3);
    }
}

TEST_F(StageMapTest, NoConversionWithoutAUsablePicture) {
    struct Case {
        const char* what;
        int count, index;
        float xmax, ymax;
        double w, h;
    };
    // The lower edges are fixed at -25 in the loop, so an upper edge of -25 makes a span of zero,
    // over which no stage point can be scaled back to the window.
    const Case cases[] = {
        {"no picture chosen", 1, 0, 25, 25, 500, 500},
        {"no pictures configured", 0, 1, 25, 25, 500, 500},
        {"an empty area", 1, 1, 25, 25, 0, 500},
        {"equal X edges", 1, 1, -25, 25, 500, 500},
        {"equal Y edges", 1, 1, 25, -25, 500, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UseExtents(-25, c.xmax, -25, c.ymax);
        // This has to follow UseExtents, which sets both the count and the index to 1.
        Settings.StageBitMapCount = static_cast<std::int16_t>(c.count);
        RunOptions.StageBitMapIndex = static_cast<std::int16_t>(c.index);
        double x = 10, y = 20;
        float sx = 7, sy = 8;
        EXPECT_FALSE(MoveStageMapConvert(StageMapConvertMode::WindowToStage, c.w, c.h, x, y, sx, sy));
        EXPECT_FALSE(MoveStageMapConvert(StageMapConvertMode::StageToWindow, c.w, c.h, x, y, sx, sy));
        // A refused conversion leaves its outputs alone: 7 and 10 are the values set before the
        // calls.
        EXPECT_EQ(sx, 7);
        EXPECT_EQ(x, 10);
        EXPECT_FALSE(StageMapClick(c.w, c.h, 10, 20));
        EXPECT_FALSE(Flags.MoveInProgress);
    }
}

TEST_F(StageMapTest, TheAreaTakesTheStageProportions) {
    UseExtents(-25, 25, -10, 10);
    // The stage is 50 wide and 20 high, so a width of 500 takes a height of 500 * 20/50 = 200.
    EXPECT_DOUBLE_EQ(StageMapHeightFor(500), 200);
    UseExtents(25, -25, 10, -30);  // reversed edges: the sizes count
    // The spans are -50 and -40; by their sizes the height is 500 * 40/50 = 400, where a signed
    // span could give a negative height.
    EXPECT_DOUBLE_EQ(StageMapHeightFor(500), 400);
    RunOptions.StageBitMapIndex = 0;
    EXPECT_EQ(StageMapHeightFor(500), 0);
}

TEST_F(StageMapTest, PicturesAreTakenBySVGAndPNGExtension) {
    const struct {
        const char* name;
        StageMapPictureFormat format;
    } cases[] = {
        {"HOLDER.SVG", StageMapPictureFormat::Svg},  {"holder.svg", StageMapPictureFormat::Svg},
        {"mount.Png", StageMapPictureFormat::Png},   {"holder.wmf", StageMapPictureFormat::Unsupported},
        {"holder.bmp", StageMapPictureFormat::Unsupported}, {"holder.svg.old", StageMapPictureFormat::Unsupported},
        {"holder", StageMapPictureFormat::Unsupported},
    };
    // Case doesn't matter and only the last extension counts, so "holder.svg.old" is unsupported.
    for (const auto& c : cases) EXPECT_EQ(StageMapFormatOf(c.name), c.format) << c.name;
}

TEST_F(StageMapTest, AClickMovesTheStageThere) {
    UseSimulator();
    UseExtents(-1000, 1000, -1000, 1000);
    Instrument.MotorPositions[1] = 50000;
    Instrument.MotorPositions[2] = 50000;
    // A click a quarter from the left, a quarter from the top.
    ASSERT_TRUE(StageMapClick(400, 400, 100, 100));
    EXPECT_TRUE(Flags.MoveInProgress);
    EXPECT_TRUE(Motion.Requests[3].MoveRequested);
    EXPECT_TRUE(Motion.Requests[4].MoveRequested);
    EXPECT_FALSE(Motion.Requests[1].MoveRequested);  // spectrometers stay
    // X is -1000 + 100/400 * 2000 = -500. Y counts from the bottom, -1000 + 300/400 * 2000 = 500,
    // so a click near the top gives a positive Y.
    EXPECT_FLOAT_EQ(Motion.Requests[3].MoveTargetPosition, -500);
    EXPECT_FLOAT_EQ(Motion.Requests[4].MoveTargetPosition, 500);
    // The click only starts the move; the ticks carry it on while the test's clock advances by one
    // interval each time. The limit of 2000 ticks turns a move that never ends into a failed check
    // below instead of an endless loop.
    for (int tick = 0; Flags.MoveInProgress && tick < 2000; ++tick) {
        AcquirePositionCountTick();
        clock().AdvanceSeconds(Settings.RealTimeInterval);
    }
    EXPECT_FALSE(Flags.MoveInProgress);
    EXPECT_NEAR(Instrument.MotorPositions[3], -500, 0.01);
    EXPECT_NEAR(Instrument.MotorPositions[4], 500, 0.01);
}

TEST_F(StageMapTest, ClicksWhileBusyMoveNothing) {
    UseSimulator();
    UseExtents(-1000, 1000, -1000, 1000);
    struct Case {
        const char* what;
        bool* flag;
    };
    ProgramFlags& f = Flags;
    // Each case points at one busy flag, which the loop raises alone, so a refusal can be put down
    // to that flag.
    const Case cases[] = {
        {"a move", &f.MoveInProgress},           {"a sample", &f.SampleInProgress},
        {"a wavescan", &f.WavescanInProgress},   {"a peak centering", &f.PeakInProgress},
        {"the nominal beam", &f.NominalBeamInProgress}, {"the automation", &f.AutomateInProgress},
        {"a volatile acquisition", &f.VolatileInProgress}, {"a quickscan", &f.QuickscanInProgress},
        {"another instance acquiring", &Motion.ProcessBusyFlag},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for each case, so that a request found below can only come from this case's
        // click.
        Motion.Requests = {};
        const float x = Instrument.MotorPositions[3];
        *c.flag = true;
        EXPECT_FALSE(StageMapMoveAllowed());
        EXPECT_FALSE(StageMapClick(400, 400, 100, 100));
        EXPECT_FALSE(Motion.Requests[3].MoveRequested);
        *c.flag = false;
        // Checked after the case's flag is lowered, because in the first case that flag is
        // MoveInProgress itself.
        EXPECT_FALSE(Flags.MoveInProgress);
        EXPECT_EQ(Instrument.MotorPositions[3], x);
    }
    // With every flag lowered the move is allowed, which shows that the refusals came from the
    // flags and not from the set-up.
    EXPECT_TRUE(StageMapMoveAllowed());
}

TEST_F(StageMapTest, TheBeamButtonConfirmsBeforeTheCupComesOut) {
    UseSimulator();
    Settings.FaradayCupPresent = true;
    Settings.FaradayBeamCurrentSafeThreshold = 10;  // the default 20 nA beam may be too strong
    Instrument.BeamOn = true;
    StageMapBeamOnOff();
    EXPECT_FALSE(Instrument.BeamOn);
    // The caption names what the next press will do, not the present state, and the map's button
    // and the move window's change together.
    EXPECT_EQ(MotionForms.StageMapCommandBeamOnOffCaption, "Remove Faraday");
    EXPECT_EQ(MotionForms.MoveCommandBeamOnOffCaption, "Remove Faraday");
    // Putting the cup in asks nothing; only taking it out needs an answer.
    EXPECT_TRUE(op().boxes.empty());

    op().answers = {MsgBoxAnswer::Cancel};
    // Cancel leaves by way of Abort, before the cup moves, so the beam is still off and the next
    // press asks again.
    EXPECT_THROW(StageMapBeamOnOff(), Abort);
    EXPECT_EQ(LastBox().title, "RealTimeConfirmFaraday");
    EXPECT_FALSE(Instrument.BeamOn);

    op().answers = {MsgBoxAnswer::Ok};
    StageMapBeamOnOff();
    EXPECT_TRUE(Instrument.BeamOn);
    EXPECT_EQ(MotionForms.StageMapCommandBeamOnOffCaption, "Insert Faraday");
}

}  // namespace
}  // namespace tarvelin
