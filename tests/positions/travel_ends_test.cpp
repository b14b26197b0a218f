// A stage travel whose ends no binary fraction spells (25.4, 0.1), as a
// site's motor file may hold it: every box that takes a position takes the
// end the refusal names, typed or as the window shows it, and refuses the
// next value a single tells from it, in one precision.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "acquisition/move_window.h"
#include "base/config_tables.h"
#include "base/errors.h"
#include "base/number_format.h"
#include "base/settings.h"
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
    const struct Box {
        const char* name;
        PositionBox take;
    } boxes[] = {
        {"Faraday cup window",
         [](int axis, const std::string& text) {
             FaradayStageLoad();
             FaradayStageForm.TextPosition[static_cast<std::size_t>(axis - 1)] = text;
             FaradayStageSave();
         }},
        {"fiducial point",
         [](int axis, const std::string& text) {
             FiducialWork = {};
             for (int p = 1; p <= 3; ++p)
                 for (int a = 1; a <= 2; ++a) FiducialWork.FiducialNewPoints[p][a] = 0.01f * static_cast<float>(p * a);
             FiducialConfirmFields f = FiducialConfirmLoad(1);
             f.Coordinates[1][static_cast<std::size_t>(axis - 1)] = text;
             FiducialSaveConfirm(f);
         }},
        {"beam centre",
         [](int axis, const std::string& text) {
             PositionSampleRecord s;
             PositionGetSample(1, s);
             PositionEditFields f = PositionEditLoad(s);
             f.BeamCenter[static_cast<std::size_t>(axis - 1)] = text;
             PositionEditSave(s, f);
         }},
        {"Move window",
         [](int axis, const std::string& text) {
             const MovePositionTexts shown = MovePresentPositions();
             MoveBoxes b;
             b.TextStageTargetPos = shown.TextStageTargetPos;
             b.TextSpecTargetPos = shown.TextSpecTargetPos;
             b.TextStageTargetPos[static_cast<std::size_t>(axis - 1)] = text;
             MoveGetMotorCrystalText(b);
         }},
        {"traverse end",
         [](int axis, const std::string& text) {
             TraverseFields f;
             f.Start = {"0", "0", "0"};
             f.Stop = {"0.05", "0.05", "0"};
             f.Stop[static_cast<std::size_t>(axis - 1)] = text;
             f.NumberOfPoints = "2";
             DigitizeSaveTraverse(f);
         }},
    };
    const struct Typed {
        int axis;
        std::string text;
        bool taken;
    } texts[] = {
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
    for (const Box& box : boxes) {
        for (const Typed& t : texts) {
            SCOPED_TRACE(std::string(box.name) + " axis " + std::to_string(t.axis) + " \"" + t.text + "\"");
            op().boxes.clear();
            if (t.taken) {
                EXPECT_NO_THROW(box.take(t.axis, t.text));
                if (!op().boxes.empty()) ADD_FAILURE() << op().boxes.back().text;
                continue;
            }
            EXPECT_THROW(box.take(t.axis, t.text), Abort);
            ASSERT_FALSE(op().boxes.empty());
            EXPECT_NE(op().boxes.back().text.find(t.axis == 1 ? "between -25.4 and 25.4" : "between -0.1 and 0.1"),
                      std::string::npos)
                << op().boxes.back().text;
        }
    }
}

}  // namespace
}  // namespace tarvelin
