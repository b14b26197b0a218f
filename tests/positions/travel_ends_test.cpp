// A stage travel whose ends no binary fraction spells (25.4, 0.1), as a
// site's motor file may hold it: every box that takes a position takes the
// end the refusal names, typed or as the window shows it, and refuses the
// next value a single tells from it, in one precision; and a stage that reads
// back a little past an end it was sent to is taken where it reads.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "acquisition/crystal_positions.h"
#include "acquisition/move_window.h"
#include "base/config_tables.h"
#include "base/errors.h"
#include "base/hardware_lookups.h"
#include "base/number_format.h"
#include "base/random.h"
#include "base/settings.h"
#include "base/text.h"
#include "instrument/demo/demo.h"
#include "instrument/realtime.h"
#include "instrument/faraday_stage.h"
#include "positions/digitize.h"
#include "positions/fiducial_sets.h"
#include "positions/position_editor.h"
#include "positions/position_files.h"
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
             // The other two points beside the typed one, so that the three
             // make a triangle a transform can trust at either end.
             const auto v = static_cast<float>(Val(text));
             auto& points = FiducialWork.FiducialNewPoints;
             if (axis == 1) {
                 const float x = v - std::copysign(0.1f, v);
                 points[1][1] = x, points[1][2] = -0.1f;
                 points[2][1] = v, points[2][2] = 0.04f;
                 points[3][1] = x, points[3][2] = 0.1f;
             } else {
                 points[1][1] = -1, points[1][2] = -v;
                 points[2][1] = 0.02f, points[2][2] = v;
                 points[3][1] = 1, points[3][2] = -v;
             }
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

                if (stage) {  // a new fiducial set, its first point where the stage stands
                    FiducialWork = {};
                    FiducialConfirmFields f = FiducialConfirmLoad(1);
                    FiducialUpdate(0, f);
                    // The other two points beside it within the travel, so
                    // that the three make a triangle a transform can trust.
                    const auto sx = static_cast<float>(Val(f.Coordinates[0][0].Text()));
                    const std::string x = StrPlain(sx - std::copysign(0.1f, sx));
                    f.Coordinates[1] = {x, "-0.1", "0", "0"};
                    f.Coordinates[2] = {x, "0.1", "0", "0"};
                    EXPECT_NO_THROW(FiducialSaveConfirm(f));
                    EXPECT_EQ(FiducialWork.FiducialNewPoints[1][m - Settings.NumberOfTunableSpecs],
                              static_cast<float>(Val(StrPlain(read))));
                }

            }
        }
    }
    SetDemoRandomSource({});
}

// A point stored from each source, at an end of the X travel or just past
// it: at the end it is stored and the automation's move to it is sent; past
// it nothing is stored and the refusal names the motor, the value and the
// travel. A grid or polygon raster says what lies off the stage and, on
// the operator's word, leaves it out; a
// stage read just past an end it was sent to is stored at that end.
TEST_F(TravelEndsTest, APointFromEverySourceIsHeldToTheTravel) {
    Tables.MotUnitsToAngstromMicron[3] = Tables.MotUnitsToAngstromMicron[4] = 1000;  // mm stage, micron steps
    test::Restore<DigitizeSettingsState> digitize{DigitizeSettings};
    test::FakePositionView view;
    DigitizeFields fields;
    const auto context = [&] { return DigitizeContext{view, fields, [](bool) {}, {}}; };
    // Sends the simulated stage's X to `x` and waits until it stands.
    const auto standAt = [](float x) {
        RealTimeMoveMotor(3, x);  // takes the target the motor was sent to
        bool done = false;
        for (int poll = 0; poll < 1000 && !done; ++poll) RealTimeGetMotorStatus(3, done);
        ASSERT_TRUE(done);
    };
    const std::string posFile = folder() + "EDGE.POS";
    struct Source {
        const char* name;
        std::function<void(float x)> store;  // a point at X = x (or a raster reaching it) into sample 1
        bool skips;                          // leaves out a point past the travel rather than refusing it
        bool random = false;                 // its points lie at random about x: a refusal names one of them
        const char* motor = "motor  3 X";    // how its refusal names the axis
    };
    const Source sources[] = {
        {"typed traverse ends",
         [&](float x) {
             TraverseFields f;
             f.Start = {Str(x / 2), "0", "0"};
             f.Stop = {StrPlain(x), "0.05", "0"};
             f.NumberOfPoints = "7";
             DigitizeContext c = context();
             DigitizeLinearTraverse(c, [&] {
                 DigitizeSaveTraverse(f);
                 return true;
             });
         },
         false, false, "X Stop Position"},
        {".POS import",
         [&](float x) {
             std::ofstream(posFile, std::ios::binary)
                 << "0,0,0,0\r\n0,0,0,0\r\n0,0,0,0\r\n2,5,\"Mount\",1,0,0,0,1\r\n2,5,\"Mount\"," + StrPlain(x) +
                        ",0.1,0,0,1\r\n";
             op().answers = {MsgBoxAnswer::No};
             PositionSampleRecord s;
             PositionRecord point;
             AutomateImportPositions(posFile, s, point, view);
         },
         false},
        {"grid",
         [&](float x) {
             GridFields f;
             f.Start = {Str(x < 0 ? x + 0.02f : x - 0.02f), "-0.01", "0"};
             f.Stop = {StrPlain(x), "0.01", "0"};
             f.XStep = "10";
             f.YStep = "10";
             DigitizeContext c = context();
             DigitizeGrid(1, c, [&] {
                 DigitizeSaveGrid(f);
                 return true;
             });
         },
         true},
        {"polygon",
         [&](float x) {
             const float in = x < 0 ? x + 0.02f : x - 0.02f;
             DigitizeSettings.Boundary = {};
             DigitizeSettings.Boundary.X = {in, x, x, in};
             DigitizeSettings.Boundary.Y = {-0.01f, -0.01f, 0.01f, 0.01f};
             DigitizeSettings.Boundary.Z = {0, 0, 0, 0};
             DigitizeSettings.Boundary.W = {0, 0, 0, 0};
             DigitizeSettings.BoundaryCount = 4;
             DigitizeSettings.GridUseAveragedZ = true;
             PolygonFields f;
             f.UseAveragedZ = true;
             f.XStep = "10";
             f.YStep = "10";
             DigitizeContext c = context();
             DigitizeGrid(2, c, [&] {
                 DigitizeSaveGrid(f);
                 return true;
             });
         },
         true},
        {"cluster round the stage",
         [&](float x) {
             // A 40 micron square just reaching the end, or round the stage
             // standing at the end for a point past it.
             const float end = std::clamp(x, -25.4f, 25.4f);
             standAt(x == end ? end - std::copysign(0.02f, end) : end);
             DigitizeClusterSave({"60", "0.5", "8", false, 1, "40", "40"});
             DigitizeContext c = context();
             DigitizeCluster(c, [] { return true; });
         },
         false, true},
        {"image (a point computed from the picture)",
         [&](float x) { DigitizeAddPosition(Point(x, 0.02f), view); },
         false},
    };
    const float ends[] = {25.4f, -25.4f};
    for (const Source& source : sources) {
        for (const float end : ends) {
            for (const bool past : {false, true}) {
                // Past by less than a reading's error, which a point once took.
                const float x = past ? end * 25.40001f / 25.4f : end;
                SCOPED_TRACE(std::string(source.name) + " at " + StrPlain(x));
                std::filesystem::remove(Files.PositionDatabaseFile);
                PositionOpenNewFile();
                view = test::FakePositionView{};
                AddSample(1, 2, 5, "Mount");
                PositionSampleRecord shown;
                PositionGetSampleData(0, 1, shown, view);
                view.ClickOption(2);
                Randomize(3);
                op().boxes.clear();
                op().answers.clear();
                const std::string before = Dump();
                if (past && !source.skips) {
                    EXPECT_THROW(source.store(x), Abort);
                    EXPECT_EQ(Dump(), before);
                    ASSERT_FALSE(op().boxes.empty());
                    const std::string& text = op().boxes.back().text;
                    // A cluster is refused before any point is drawn, for
                    // the area it would cover.
                    const std::string value = source.random ? std::string("The cluster reaches past") : Str(x);
                    for (const std::string& named : {std::string(source.motor), value, std::string("between -25.4 and 25.4")})
                        EXPECT_NE(text.find(named), std::string::npos) << named << " in " << text;
                    continue;
                }
                EXPECT_NO_THROW(source.store(x)) << (op().boxes.empty() ? "" : op().boxes.back().text);
                if (past && source.skips) {
                    // The raster says what it leaves off the travel, and
                    // the operator's Yes stores the rest.
                    const bool asked = std::any_of(op().boxes.begin(), op().boxes.end(), [](const test::ShownBox& b) {
                        return b.title == "DigitizeGrid" &&
                               b.text.find("outside the stage travel (X must be between -25.4 and 25.4)") !=
                                   std::string::npos;
                    });
                    EXPECT_TRUE(asked);
                }
                const auto stored = PositionGetSamplePoints(
                    std::string(source.name) == ".POS import" ? static_cast<std::int16_t>(2) : std::int16_t{1});
                ASSERT_FALSE(stored.empty());
                bool atEnd = false;
                for (const auto& [n, p] : stored) {
                    SCOPED_TRACE("point " + std::to_string(n) + " at " + StrPlain(p.StageX));
                    EXPECT_TRUE(MiscMotorInBounds(3, p.StageX));
                    atEnd = atEnd || p.StageX == end;
                    // The automation's move to it is sent.
                    op().boxes.clear();
                    float w = 0;
                    EXPECT_NO_THROW(RealTimeMoveStageMotors(1, p.StageX, p.StageY, 0, w));
                    EXPECT_TRUE(op().boxes.empty());
                }
                if (!past && std::string(source.name) != "cluster round the stage") {
                    EXPECT_TRUE(atEnd);
                }
            }
        }
    }
}

// A stage read a little past an end of its travel, digitized as a point or
// taken as a traverse end, stands at that end: the automation can go back.
TEST_F(TravelEndsTest, AStageReadJustPastAnEndIsStoredAtTheEnd) {
    test::Restore<DigitizeSettingsState> digitize{DigitizeSettings};
    test::FakePositionView view;
    DigitizeFields fields;
    AddSample(2, 2, 6, "Edge");
    PositionSampleRecord shown;
    PositionGetSampleData(0, 2, shown, view);
    view.ClickOption(2);
    Demo.DemoNoiseFlag = true;
    SetDemoRandomSource([] { return 1.0f; });  // landing past whichever end it was sent to
    for (const float end : {-25.4f, 25.4f}) {
        float target = end;
        RealTimeMoveMotor(3, target);
        bool done = false;
        for (int poll = 0; poll < 1000 && !done; ++poll) RealTimeGetMotorStatus(3, done);
        ASSERT_TRUE(done);
        ASSERT_FALSE(MiscMotorInBounds(3, Instrument.MotorPositions[3]));
        DigitizeContext c{view, fields, [](bool) {}, {}};
        DigitizeRandomPosition(c);
        std::array<ShownNumber, 3> boxes;
        DigitizeGetPosition(2, boxes);
        EXPECT_EQ(DigitizeSettings.TraverseStop[1], end);
        EXPECT_TRUE(op().boxes.empty()) << op().boxes.back().text;
    }
    const auto stored = PositionGetSamplePoints(2);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].second.StageX, -25.4f);
    EXPECT_EQ(stored[1].second.StageX, 25.4f);
    SetDemoRandomSource({});
}

}  // namespace
}  // namespace tarvelin
