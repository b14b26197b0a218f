/*
 * Checks the updates that rewrite stored samples: moving positions by the stage's offset from a
 * reference, and copying setups to the selected samples. Prepare writes a worked sample and shows
 * it, StageAt places the simulated stage, and an answer queued in op().answers replies to the
 * confirmation before the update runs. Results are then read from the file by SQL, not from the
 * program's own records. The refusal and failure cases compare the file before and after to show
 * that nothing was written.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "base/number_format.h"
#include "base/operator.h"
#include "base/text.h"
#include "instrument/demo/demo.h"
#include "positions/position_updates.h"
#include "positions/positions_fixture.h"

namespace tarvelin {
namespace {

class PositionUpdatesTest : public test::PositionsTest {
protected:
    void SetUp() override {
        PositionsTest::SetUp();
        UseSimulator();
        // Motors 5 and 6 are Z and W. Their limits are widened so that the positions the tests use
        // lie within them.
        for (int m = 5; m <= 6; ++m) {
            Tables.MotLoLimit[m] = -10000;
            Tables.MotHiLimit[m] = 10000;
        }
    }

    // The worked sample: points (100, 200, 10, 1) and (110, 210, 20, 2), a
    // boundary point (90, 190, 5, 1), beam centre (105, 205, 7, 3); a second
    // sample that a list selection may point at.
    void Prepare(const std::array<float, 4>& centre = {105, 205, 7, 3}) {
        std::filesystem::remove(Files.PositionDatabaseFile);
        PositionOpenNewFile();
        PositionSampleRecord s;
        s.Types = 2;
        s.Numbers = 1;
        s.Names = "Mount";
        // The array counts from 0 and BeamCenter from 1, hence the shift by one.
        for (int a = 1; a <= 4; ++a) s.BeamCenter[a] = centre[static_cast<std::size_t>(a - 1)];
        PositionAddSample(1, s);
        const int axes = Settings.NumberOfStageMotors;
        // Four axes are set while the points are added so that Z and W are stored with them; the
        // former count is put back afterwards.
        Settings.NumberOfStageMotors = 4;
        PositionAddPosition(1, 1, Point(100, 200, 10, 1));
        PositionAddPosition(1, 2, Point(110, 210, 20, 2));
        Settings.NumberOfStageMotors = axes;
        int count = 1;
        PositionPointArrays boundary{{90}, {190}, {5}, {1}};
        PositionDigitize(2, 1, count, boundary);
        AddSample(2, 2, 2, "Other", {Point(0, 0)});
        // Selections made by an earlier case must not reach the next one.
        view = {};
        PositionLoadList(2, view);
        // Row 1 is put on show after the list is loaded. The updates take this record and the
        // view's sample row as their subject.
        PositionGetSampleData(0, 1, shown, view);
    }
    // The simulated stage standing at the position, not travelling to it.
    void StageAt(float x, float y, float z, float w) {
        const float p[] = {x, y, z, w};
        // Motors 3 to 6 take x, y, z and w. The motor, its target and the program's reading get
        // the same value: a differing target would have the simulator travel, and a differing
        // reading would alter the offset.
        for (int m = 3; m <= 6; ++m) {
            DemoSetMotor(static_cast<std::int16_t>(m), p[m - 3]);
            Demo.DemoTargetPositions[m] = p[m - 3];
            Instrument.MotorPositions[m] = p[m - 3];
        }
    }

    test::FakePositionView view;
    PositionSampleRecord shown;
};

TEST_F(PositionUpdatesTest, OffsetsMoveTheShownSampleByStageLessReference) {
    using Texts = std::vector<std::string>;
    struct Case {
        const char* what;
        int axes;
        // Even when one point is updated, the boundary and the beam centre move with it; the other
        // points stay.
        bool onePoint;  // PositionUpdatePosition
        // 0 measures the offset from the point in the grid row, 1 from the beam centre.
        std::int16_t basis;
        int gridRow;
        float stage[4];
        bool selectBoth;  // both list entries selected
        Texts points, boundary, centre;
    };
    // In the first case the stage (103, 198, 13, 2) less point 1 (100, 200, 10, 1) gives (3, -2,
    // 3, 1), which is added to both points, the boundary and the centre. From the beam centre
    // (105, 205, 7, 3) the stage (103, 198, 7, 3) gives (-2, -7, 0, 0), so point 1 ends at (98,
    // 193, 10, 1). With two axes the Z and W of 999 must have no effect.
    const std::vector<Case> cases = {
        {"whole sample from point 1", 4, false, 0, 1, {103, 198, 13, 2}, false,
         {"103|198|13|2", "113|208|23|3"}, {"93|188|8|2"}, {"108|203|10|4"}},
        {"whole sample from the beam centre", 4, false, 1, 2, {103, 198, 7, 3}, false,
         {"98|193|10|1", "108|203|20|2"}, {"88|183|5|1"}, {"103|198|7|3"}},
        {"point 2 alone", 4, true, 0, 2, {111, 211, 20, 2}, false,
         {"100|200|10|1", "111|211|20|2"}, {"91|191|5|1"}, {"106|206|7|3"}},
        {"two axes keep the stored Z and W", 2, false, 0, 1, {103, 198, 999, 999}, false,
         {"103|198|10|1", "113|208|20|2"}, {"93|188|5|1"}, {"108|203|7|3"}},
        {"two selected entries move only the shown sample", 2, false, 0, 1, {103, 198, 0, 0}, true,
         {"103|198|10|1", "113|208|20|2"}, {"93|188|5|1"}, {"108|203|7|3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Settings.NumberOfStageMotors = 4;
        UseSimulator();
        Prepare();
        StageAt(c.stage[0], c.stage[1], c.stage[2], c.stage[3]);
        // The case's own axis count comes after the sample is stored with all four coordinates.
        Settings.NumberOfStageMotors = static_cast<std::int16_t>(c.axes);
        if (c.selectBoth) {
            view.ListSetSelected(0, true);
            view.ListSetSelected(1, true);
            // The list's current item is now the other sample while the view still shows row 1, so
            // an update that went by the list would move the wrong sample.
            view.index = 1;
        }
        view.gridSelected = c.gridRow;
        PositionRecord point;
        op().answers.push_back(MsgBoxAnswer::Yes);
        // Catching Abort lets the failure report carry the operator message; the checks after it
        // still run.
        try {
            if (c.onePoint)
                PositionUpdatePosition(1, c.basis, shown, point, view);
            else
                PositionUpdatePositions(1, c.basis, shown, point, view);
        } catch (const Abort&) {
            ADD_FAILURE() << (op().boxes.empty() ? "" : op().boxes.back().title + ": " + op().boxes.back().text);
        }
        EXPECT_EQ(Rows("SELECT StageX, StageY, StageZ, StageW FROM Position WHERE PosToRow = 1 ORDER BY PosOrder"),
                  c.points);
        EXPECT_EQ(Rows("SELECT StageX, StageY, StageZ, StageW FROM Digitize WHERE DigitizeToRow = 1"), c.boundary);
        EXPECT_EQ(Rows("SELECT BeamCenterX, BeamCenterY, BeamCenterZ, BeamCenterW FROM Sample WHERE RowOrder = 1"),
                  c.centre);
        // The second sample must stay where it is in all the cases, the one with both entries
        // selected included.
        EXPECT_EQ(Rows("SELECT StageX, StageY FROM Position WHERE PosToRow = 2"), Texts{"0|0"});
        if (c.onePoint) {
            EXPECT_EQ(view.grid[1][1], MiscAutoFormatM(111)) << "the grid row shows the moved point";
        } else {
            // Point 1's X is 100, so the grid must show 103 after the offset of 3 and 98 after the
            // offset of -2.
            EXPECT_EQ(view.grid[0][1], MiscAutoFormatM(c.basis == 0 ? 103 : 98)) << "the sample is shown again";
        }
    }
}

// The beam centre the window keeps behind its hidden boxes is the stored
// one, not its shown digits: a stage standing on the stored centre moves
// nothing when the sample is updated from it.
TEST_F(PositionUpdatesTest, AnUpdateFromTheBeamCentreTakesTheCentreAsStored) {
    const std::array<float, 4> centre = {105.123457f, -987.65437f, 7.0000005f, 3};
    // Guards the choice of numbers: if a centre's text gave back the same float, using the shown
    // digits would pass unnoticed.
    for (const float v : {centre[0], centre[1], centre[2]})
        ASSERT_NE(static_cast<float>(Val(StrNoBlank(v))), v) << "a centre its text gives back tells nothing";
    Settings.NumberOfStageMotors = 4;
    UseSimulator();
    Prepare(centre);
    // The stage stands exactly on the stored centre, so the offset is zero and the file must come
    // out identical.
    StageAt(centre[0], centre[1], centre[2], centre[3]);
    view.gridSelected = 1;
    const std::string before = Dump();
    PositionRecord point;
    op().answers.push_back(MsgBoxAnswer::Yes);
    try {
        PositionUpdatePositions(1, 1, shown, point, view);
    } catch (const Abort&) {
        FAIL() << (op().boxes.empty() ? "" : op().boxes.back().title + ": " + op().boxes.back().text);
    }
    EXPECT_EQ(Dump(), before);
}

TEST_F(PositionUpdatesTest, RefusalsAndNoWriteNothing) {
    struct Case {
        const char* what;
        std::function<void(test::FakePositionView&)> change;
        // Yes is queued for the refusals, so what keeps the file unchanged there is the refusal
        // and not a declined question.
        std::optional<MsgBoxAnswer> answer;
        std::string message;  // empty: no refusal
    };
    const std::vector<Case> cases = {
        {"No", [](auto&) {}, MsgBoxAnswer::No, ""},
        {"no points", [](auto& v) { v.grid.clear(); }, MsgBoxAnswer::Yes, "Position sample has no position data"},
        {"no sample shown", [](auto& v) { v.sampleRow = ""; }, MsgBoxAnswer::Yes, "No position sample is shown"},
        {"no grid row", [](auto& v) { v.gridSelected = 0; }, MsgBoxAnswer::Yes,
         "Grid row value could not be set properly (this error should not occur)"},
        {"blank cell", [](auto& v) { v.grid[0][2] = "  "; }, MsgBoxAnswer::Yes,
         "Position text in grid is blank (this error should not occur)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Prepare();
        // Far from point 1 at (100, 200), so an update that went through would be visible in the
        // file.
        StageAt(500, 500, 0, 0);
        view.gridSelected = 1;
        // Applied last, because a case may override the grid selection made just above.
        c.change(view);
        const std::string before = Dump();
        op().boxes.clear();
        op().answers.push_back(*c.answer);
        PositionRecord point;
        if (c.message.empty()) {
            EXPECT_NO_THROW(PositionUpdatePositions(1, 0, shown, point, view));
        } else {
            EXPECT_THROW(PositionUpdatePositions(1, 0, shown, point, view), Abort);
            EXPECT_EQ(op().boxes.back().text, c.message);
            EXPECT_EQ(op().boxes.back().title, "PositionUpdatePositions");
        }
        EXPECT_EQ(Dump(), before);
        EXPECT_FALSE(Workspace::Pending());
    }
}

TEST_F(PositionUpdatesTest, SelectedSetupsRewriteAllSelectedSamplesOrNone) {
    PositionSetupValues v;
    v.TakeOff = 52.5f;
    v.KiloVolts = 20;
    v.BeamCurrent = 30;
    v.BeamSize = 2;
    v.ColumnConditionMethod = 1;
    v.ColumnConditionString = "HV20";
    v.SetupNumber = 8;
    v.FileSetupName = "setup.MDB";
    v.FileSetupNumber = 4;
    v.MultipleSetupCount = 2;
    v.MultipleSetupNumbers = {3, 7};
    struct Case {
        // Chooses the group of values to copy: 1 the conditions, 2 the setup number, 3 the file
        // setup, 4 the multiple setups.
        std::int16_t mode;
        const char* query;
        std::string changed;
    };
    // Each query gives one text per sample. SQLite writes a real number with its decimal when
    // joining texts, so 20 is expected as 20.0.
    const std::vector<Case> cases = {
        {1, "SELECT TakeOffs || ',' || KiloVolts || ',' || BeamCurrents || ',' || BeamSizes || ',' || "
            "ColumnConditionMethods || ',' || ColumnConditionStrings FROM Sample",
         "52.5,20.0,30.0,2.0,1,HV20"},
        {2, "SELECT SetupNumbers FROM Sample", "8"},
        {3, "SELECT FileSetupNames || ',' || FileSetupNumbers FROM Sample", "setup.MDB,4"},
        {4, "SELECT (SELECT group_concat(MultipleSetupNumbers) FROM Multiple WHERE MulToRow = RowOrder) FROM Sample",
         "3,7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        std::filesystem::remove(Files.PositionDatabaseFile);
        PositionOpenNewFile();
        for (std::int16_t r = 1; r <= 5; ++r) AddSample(r, 2, r, "S" + std::to_string(r));
        view = {};
        PositionLoadList(2, view);
        // Numbers and rows run alike here, so list items 0, 2 and 3 are rows 1, 3 and 4.
        for (int i : {0, 2, 3}) view.ListSetSelected(i, true);
        const auto before = Rows(std::string(c.query) + " ORDER BY RowOrder");

        // A failure at the third sample changes none of them.
        test::PlainSqlite(Files.PositionDatabaseFile)
            .Exec("CREATE TRIGGER fail AFTER UPDATE ON Sample WHEN NEW.RowOrder = 4 "
                  "BEGIN SELECT RAISE(ABORT, 'injected'); END");
        // The samples before row 4 have been rewritten when the trigger stops the update, so
        // finding them unchanged means their changes were undone.
        EXPECT_THROW(PositionUpdateSelectedSetups(c.mode, v, view), Abort);
        EXPECT_EQ(Rows(std::string(c.query) + " ORDER BY RowOrder"), before);
        EXPECT_FALSE(Workspace::Pending());

        test::PlainSqlite(Files.PositionDatabaseFile).Exec("DROP TRIGGER fail");
        // The same call succeeds once the trigger is gone, with no new selection made: the failure
        // left the list's selection in place.
        PositionUpdateSelectedSetups(c.mode, v, view);
        const auto after = Rows(std::string(c.query) + " ORDER BY RowOrder");
        ASSERT_EQ(after.size(), 5u);
        // Rows 2 and 5 were not selected and must keep their former values.
        for (std::size_t i = 0; i < 5; ++i) {
            if (i == 0 || i == 2 || i == 3)
                EXPECT_EQ(after[i], c.changed) << i;
            else
                EXPECT_EQ(after[i], before[i]) << i;
        }
        EXPECT_EQ(view.sampleRow, "4") << "the last selected sample is shown";
    }
}

}  // namespace
}  // namespace tarvelin
