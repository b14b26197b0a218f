// A stage travel whose ends no binary fraction spells (25.4, 0.1), as a
// site's motor file may hold it: every box that takes a position takes the
// end the refusal names, typed or as the window shows it, and refuses the
// next value a single tells from it, in one precision; and a stage that reads
// back a little past an end it was sent to is taken where it reads.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "acquisition/crystal_positions.h"
#include "acquisition/move_window.h"
#include "base/config_tables.h"
#include "base/errors.h"
#include "base/number_format.h"
#include "base/settings.h"
#include "base/text.h"
#include "instrument/demo/demo.h"
#include "instrument/realtime.h"
#include "instrument/faraday_stage.h"
#include "positions/digitize.h"
#include "positions/fiducial_sets.h"
#include "positions/position_editor.h"
#include "positions/positions_fixture.h"

namespace tarvelin {
namespace {

class TravelEndsTest : public test::PositionsTest {
protected:
    void SetUp() override {
        PositionsTest::SetUp();
        UseSimulator();
        // X and Y of the fixture's stage are motors 3 and 4.
        Tables.MotLoLimit[3] = -25.4f;
        Tables.MotHiLimit[3] = 25.4f;
        Tables.MotLoLimit[4] = -0.1f;
        Tables.MotHiLimit[4] = 0.1f;
        for (int m = 3; m <= 4; ++m) Instrument.MotorPositions[m] = 0;
        // The position sample whose beam centre is edited.
        PositionSampleRecord s;
        s.Types = 2;
        s.Numbers = 5;
        s.Names = "Mount";
        s.TakeOffs = 40;
        s.KiloVolts = 15;
        s.BeamCurrents = 20;
        s.BeamSizes = 1;
        s.Magnification = 400;
        PositionAddSample(1, s);
    }
};

// A box that takes a position of stage axis 1 (X) or 2 (Y), given the text
// typed there; throws Abort when it refuses it.
using PositionBox = std::function<void(int axis, const std::string& text)>;

TEST_F(TravelEndsTest, EveryPositionBoxTakesTheEndsItsRefusalNames) {
    // A box of a target holds it to the travel; the fiducial points are
    // where the stage stood, which it may read a little past an end of its
    // travel: the travel widened by the motor's reading error (its landing
    // error of 0.005 % of the larger end, two figures: 0.0013 on X, 0.0000050
    // on Y; the motors have no steps).
    const struct Box {
        const char* name;
        PositionBox take;
        bool read;
    } boxes[] = {
        {"Faraday cup window",
         [](int axis, const std::string& text) {
             FaradayStageLoad();
             FaradayStageForm.TextPosition[static_cast<std::size_t>(axis - 1)] = text;
             FaradayStageSave();
         },
         false},
        {"fiducial point",
         [](int axis, const std::string& text) {
             FiducialWork = {};
             for (int p = 1; p <= 3; ++p)
                 for (int a = 1; a <= 2; ++a) FiducialWork.FiducialNewPoints[p][a] = 0.01f * static_cast<float>(p * a);
             FiducialConfirmFields f = FiducialConfirmLoad(1);
             f.Coordinates[1][static_cast<std::size_t>(axis - 1)] = text;
             FiducialSaveConfirm(f);
         },
         true},
        {"beam centre",
         [](int axis, const std::string& text) {
             PositionSampleRecord s;
             PositionGetSample(1, s);
             PositionEditFields f = PositionEditLoad(s);
             f.BeamCenter[static_cast<std::size_t>(axis - 1)] = text;
             PositionEditSave(s, f);
         },
         false},
        {"Move window",
         [](int axis, const std::string& text) {
             const MovePositionTexts shown = MovePresentPositions();
             MoveBoxes b;
             b.TextStageTargetPos = shown.TextStageTargetPos;
             b.TextSpecTargetPos = shown.TextSpecTargetPos;
             b.TextStageTargetPos[static_cast<std::size_t>(axis - 1)] = text;
             MoveGetMotorCrystalText(b);
         },
         false},
        {"traverse end",
         [](int axis, const std::string& text) {
             TraverseFields f;
             f.Start = {"0", "0", "0"};
             f.Stop = {"0.05", "0.05", "0"};
             f.Stop[static_cast<std::size_t>(axis - 1)] = text;
             f.NumberOfPoints = "2";
             DigitizeSaveTraverse(f);
         },
         false},
    };
    struct Typed {
        int axis;
        std::string text;
        bool taken;
    };
    const std::vector<Typed> sent = {
        {1, "25.4", true},
        {1, "-25.4", true},
        {1, MiscAutoFormat(25.4f), true},  // " 25.4000", as the windows show it
        {1, MiscAutoFormat(-25.4f), true},
        {1, "25.40001", false},
        {1, "-25.40001", false},
        {2, "0.1", true},
        {2, "-0.1", true},
        {2, MiscAutoFormat(0.1f), true},
        {2, "0.1000001", false},
        {2, "-0.1000001", false},
    };
    const std::vector<Typed> read = {
        {1, "25.4", true},
        {1, MiscAutoFormat(-25.4f), true},
        {1, "25.40072", true},  // the stage sent to the end reads back past it
        {1, "25.4013", true},
        {1, "-25.4013", true},
        {1, MiscAutoFormat(25.4013f), true},
        {1, "25.40131", false},
        {1, "-25.40131", false},
        {1, "25.451", false},  // a tenth of a percent of the travel is no reading's error
        {2, "0.1", true},
        {2, "0.100005", true},
        {2, "-0.100005", true},
        {2, "0.1000051", false},
        {2, "-0.1000051", false},
    };
    for (const Box& box : boxes) {
        for (const Typed& t : box.read ? read : sent) {
            SCOPED_TRACE(std::string(box.name) + " axis " + std::to_string(t.axis) + " \"" + t.text + "\"");
            op().boxes.clear();
            if (t.taken) {
                EXPECT_NO_THROW(box.take(t.axis, t.text));
                if (!op().boxes.empty()) ADD_FAILURE() << op().boxes.back().text;
                continue;
            }
            EXPECT_THROW(box.take(t.axis, t.text), Abort);
            ASSERT_FALSE(op().boxes.empty());
            const char* named = t.axis == 1 ? (box.read ? "between -25.4013 and 25.4013" : "between -25.4 and 25.4")
                                            : (box.read ? "between -0.100005 and 0.100005" : "between -0.1 and 0.1");
            EXPECT_NE(op().boxes.back().text.find(named), std::string::npos) << op().boxes.back().text;
        }
    }
}

// The simulated stage lands within 0.005 % of a target, past an end when
// the draw is high at a positive end or low at a negative one: the exit's
// save of the positions, the position confirmation at the next start and a
// new fiducial set all take the position read.
TEST_F(TravelEndsTest, AMotorReadBackPastAnEndIsTakenWhereItReads) {
    Demo.DemoNoiseFlag = true;
    for (int m = 1; m <= 2; ++m) Instrument.MotorPositions[m] = 50000;  // the spectrometers mid-travel
    for (const float draw : {0.0f, 1.0f}) {
        SetDemoRandomSource([draw] { return draw; });
        for (std::int16_t m = 1; m <= 4; ++m) {
            for (const bool high : {false, true}) {
                const float end = high ? Tables.MotHiLimit[m] : Tables.MotLoLimit[m];
                SCOPED_TRACE("motor " + std::to_string(m) + (high ? " high" : " low") + " end, draw " +
                             std::to_string(draw));
                float target = end;
                RealTimeMoveMotor(m, target);
                bool done = false;
                for (int poll = 0; poll < 1000 && !done; ++poll) RealTimeGetMotorStatus(m, done);
                ASSERT_TRUE(done);
                const float read = Instrument.MotorPositions[m];
                EXPECT_FLOAT_EQ(read, end + (draw - 0.5f) * end / 10000.0f);
                op().boxes.clear();

                RecalbSaveCrystalMotorPositions();  // the exit
                EXPECT_TRUE(op().boxes.empty()) << op().boxes.back().text;

                const MovePositionTexts shown = MovePresentPositions();  // the next start's confirmation
                MoveBoxes boxes;
                boxes.TextStageTargetPos = shown.TextStageTargetPos;
                boxes.TextSpecTargetPos = shown.TextSpecTargetPos;
                MoveBoxes was = boxes;
                EXPECT_NO_THROW(MoveSave(boxes, was));
                EXPECT_EQ(Instrument.MotorPositions[m], read);
                // The operator retypes what the box shows.
                const bool stage = m > Settings.NumberOfTunableSpecs;
                const std::size_t box = static_cast<std::size_t>(stage ? m - Settings.NumberOfTunableSpecs - 1 : m - 1);
                if (stage)
                    boxes.TextStageTargetPos[box] = StrPlain(read);
                else
                    boxes.TextSpecTargetPos[box] = StrPlain(read);
                EXPECT_NO_THROW(MoveSave(boxes, was));
                EXPECT_TRUE(op().boxes.empty()) << op().boxes.back().text;

                if (stage) {  // a new fiducial set, every point where the stage stands
                    FiducialWork = {};
                    FiducialConfirmFields f = FiducialConfirmLoad(1);
                    for (int row = 0; row < MAXFIDPOINTS; ++row) FiducialUpdate(row, f);
                    EXPECT_NO_THROW(FiducialSaveConfirm(f));
                    EXPECT_EQ(FiducialWork.FiducialNewPoints[1][m - Settings.NumberOfTunableSpecs],
                              static_cast<float>(Val(StrPlain(read))));
                }

            }
        }
    }
    SetDemoRandomSource({});
}

}  // namespace
}  // namespace tarvelin
