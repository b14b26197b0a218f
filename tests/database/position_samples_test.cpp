/*
 * Covers samples in the position database together with what hangs on them: their setup lists,
 * stage points and digitized boundaries. Tests add records through the program's functions and
 * read them back the same way or over a plain SQLite connection. The row number ties the tables
 * together, so a sample must exist before points or a boundary can be added, and deleting it takes
 * its points along. Refusals are run through ExpectRefused, so each also proves that the file is
 * unchanged and no transaction is left pending.
 */
#include "database/position_samples.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/config_tables.h"
#include "base/hardware_lookups.h"
#include "base/text.h"
#include "position_fixture.h"

namespace tarvelin {
namespace {

using test::PlainSqlite;

class PositionSamplesTest : public test::PositionTest {};

TEST_F(PositionSamplesTest, ASampleReadsBackWithItsSetupsAndTextsCutToTheirColumns) {
    // The texts are longer than their columns: 70 letters are cut to 64, 300 to 255 and 130 to
    // 128.
    PositionSampleRecord s = Sample(2, 7, std::string(70, 'N'), 3);
    s.Descriptions = std::string(300, 'd');
    // The two blanks go before the cut. Cutting first would leave only 126 letters instead of the
    // 128 expected below.
    s.FileSetupNames = "  " + std::string(130, 'f');
    s.ColumnConditionStrings = "cond  ";
    s.ColumnConditionMethods = 1;
    s.TakeOffs = 40;
    s.BeamSizes = 1.5f;
    s.SetupNumbers = 4;
    s.FileSetupNumbers = 11;
    s.Magnification = 800;
    // Elements 1 to 4 are X, Y, Z and W. X and W differ, so exchanged ends would show.
    s.BeamCenter[1] = 10.5f;
    s.BeamCenter[4] = -2;
    // The count says how many list entries are stored. A list shorter than its count makes the
    // whole call fail.
    s.MultipleSetupCount = 3;
    s.MultipleSetupNumbers = {5, 2, 9};
    PositionAddSample(6, s);

    PositionSampleRecord r;
    // Reading a sample leaves this field alone, as the Sample table has no column for it.
    r.FidDescription = "kept";
    PositionGetSample(6, r);
    EXPECT_EQ(r.RowOrder, 6);
    EXPECT_EQ(r.Types, 2);
    EXPECT_EQ(r.Numbers, 7);
    EXPECT_EQ(r.Names, std::string(64, 'N'));
    EXPECT_EQ(r.Descriptions, std::string(255, 'd'));
    EXPECT_EQ(r.FileSetupNames, std::string(128, 'f'));
    EXPECT_EQ(r.ColumnConditionStrings, "cond");
    EXPECT_EQ(r.ColumnConditionMethods, 1);
    EXPECT_EQ(r.FiducialSets, 3);
    EXPECT_EQ(r.FidDescription, "kept");
    EXPECT_EQ(r.TakeOffs, 40);
    EXPECT_EQ(r.KiloVolts, 15);
    EXPECT_EQ(r.BeamCurrents, 20);
    EXPECT_EQ(r.BeamSizes, 1.5f);
    EXPECT_EQ(r.SetupNumbers, 4);
    EXPECT_EQ(r.FileSetupNumbers, 11);
    EXPECT_EQ(r.Magnification, 800);
    EXPECT_EQ(r.BeamCenter[1], 10.5f);
    EXPECT_EQ(r.BeamCenter[4], -2);
    EXPECT_EQ(r.MultipleSetupCount, 3);
    // Neither sorted nor otherwise rearranged: the stored order is the order given.
    EXPECT_EQ(r.MultipleSetupNumbers, (std::vector<std::int16_t>{5, 2, 9}));
    // Confirms that the cut happened in the file and not just on the way back.
    EXPECT_EQ(PlainSqlite(File()).One("SELECT length(Names) FROM Sample"), "64");

    // A stored name with trailing blanks reads back without them.
    ASSERT_TRUE(PlainSqlite(File()).Exec("UPDATE Sample SET Names = '  Olivine   '"));
    PositionGetSample(6, r);
    EXPECT_EQ(r.Names, "Olivine");
}

TEST_F(PositionSamplesTest, EditingRewritesTheFieldsButNotTheIdentityAndReplacesTheSetups) {
    PositionSampleRecord s = Sample(1, 12, "Quartz");
    s.MultipleSetupCount = 2;
    s.MultipleSetupNumbers = {1, 2};
    PositionAddSample(1, s);
    // Type and number identify the sample, so the edit must ignore these two changes and store
    // only the new name and setups.
    s.Types = 2;
    s.Numbers = 99;
    s.Names = "Quartz 2";
    s.MultipleSetupCount = 1;
    s.MultipleSetupNumbers = {8};
    PositionEditSample(1, s);
    PositionSampleRecord r;
    PositionGetSample(1, r);
    EXPECT_EQ(r.Types, 1);
    EXPECT_EQ(r.Numbers, 12);
    EXPECT_EQ(r.Names, "Quartz 2");
    EXPECT_EQ(r.MultipleSetupNumbers, (std::vector<std::int16_t>{8}));
    // The old list is removed before the new one is written; otherwise a second row for setup 2
    // would remain.
    EXPECT_EQ(PlainSqlite(File()).Rows("SELECT MulOrder, MultipleSetupNumbers FROM Multiple"),
              (std::vector<std::string>{"1|8"}));
}

TEST_F(PositionSamplesTest, SamplesAreRefusedBeforeAnythingIsWritten) {
    PositionAddSample(1, Sample(1, 12, "Quartz"));
    PositionAddSample(2, Sample(2, 12, "Unknown 12"));
    PositionAddSample(3, Sample(2, 12, "Unknown 12 again"));  // unknowns may share numbers
    // A wavescan may share number 12 with the standard: uniqueness holds among standards alone.
    PositionAddSample(4, Sample(3, 12, "Wavescan 12"));
    PositionSampleRecord badSetups = Sample(2, 1);
    badSetups.MultipleSetupCount = 3;
    badSetups.MultipleSetupNumbers = {1, 2};  // fewer than the count says
    struct Case {
        const char* name;
        std::function<void()> step;
        std::string title, text;
    };
    // Each case breaks one rule and respects the others. The second standard uses the free row 5,
    // for example, and the clash on row 2 comes with a new number, so the message shows which
    // check fired.
    const Case cases[] = {
        {"second standard 12", [] { PositionAddSample(5, Sample(1, 12)); }, "PositionAddSample",
         "Position standard  12 already exists"},
        {"row in use", [] { PositionAddSample(2, Sample(2, 30)); }, "PositionAddSample",
         "Position sample already exists"},
        {"setups short of their count: nothing of the sample stays", [&] { PositionAddSample(5, badSetups); },
         "PositionAddSample", "Subscript out of range"},
        {"edit a missing row", [] { PositionEditSample(9, Sample(2, 1)); }, "PositionEditSample",
         "Position sample row  9 was not found"},
        {"read a missing row",
         [] {
             PositionSampleRecord r;
             PositionGetSample(9, r);
         },
         "PositionGetSample", "Position sample not found in " + File()},
        {"delete a missing row",
         [] {
             std::int16_t type = 0;
             PositionDeleteSample(9, type);
         },
         "PositionDeleteSample", "Position sample is not found in " + File()},
        {"count of row 0", [] { PositionGetNumberOfRows(0); }, "PositionGetNumberOfRows",
         "Invalid position sample row number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Runs against the four samples added above. Since each refusal leaves the file as it was,
        // the cases do not depend on their order.
        ExpectRefused(c.step, c.title, c.text);
    }
}

TEST_F(PositionSamplesTest, AThousandSamplesFitAndTheNextIsRefused) {
    {
        PlainSqlite sql(File());
        // One transaction around all the inserts saves a commit for each of the 999 rows. They
        // share number 1, which type 2 allows.
        std::string insert = "BEGIN;";
        for (int row = 1; row <= 999; ++row)
            insert += "INSERT INTO Sample (RowOrder, Numbers, Types) VALUES (" + std::to_string(row) + ", 1, 2);";
        ASSERT_TRUE(sql.Exec(insert + "COMMIT;")) << sql.error;
    }
    // The thousandth sample goes through the program and must be accepted, which puts the limit
    // exactly between 1000 and 1001.
    PositionAddSample(1000, Sample(2, 1));
    ExpectRefused([] { PositionAddSample(1001, Sample(2, 1)); }, "PositionAddSample",
                  "Too many position samples are in the position database. Please export unused samples to .POS "
                  "files and delete them from the position database and try again.");
}

TEST_F(PositionSamplesTest, RowsTypesAndStandardsOfTheFile) {
    std::filesystem::remove(File());
    // A value no sample has, so the test can tell that the call assigned the result.
    std::int16_t type = -5;
    PositionGetLastType(type);
    // Without a file the answer is 1, and asking must not create one. An empty file gives 0 below.
    EXPECT_EQ(type, 1);
    EXPECT_FALSE(std::filesystem::exists(File()));

    PositionOpenNewFile();
    PositionGetLastType(type);
    EXPECT_EQ(type, 0);
    std::int16_t row = 0;
    PositionGetNewRow(row);
    EXPECT_EQ(row, 1);

    PositionAddSample(1, Sample(3, 1));
    // Rows 1 to 3 get types 3, 1 and 2, all different, so the type returned shows which row was
    // read.
    PositionAddSample(2, Sample(1, 160));
    PositionAddSample(3, Sample(2, 4));
    PositionAddPosition(2, 1, Point(1, 1));
    PositionAddPosition(2, 2, Point(2, 2));
    PositionGetLastType(type);
    EXPECT_EQ(type, 2);
    PositionGetNewRow(row);
    // One above the highest row in use.
    EXPECT_EQ(row, 4);

    std::int16_t count = -1;
    // Looks the standard up by its number and returns its row and how many points it has: 160 is
    // in row 2 with two points. An unknown standard sets both to 0 and is not refused.
    PositionCheckStandard(160, row, count);
    EXPECT_EQ(row, 2);
    EXPECT_EQ(count, 2);
    PositionCheckStandard(161, row, count);
    EXPECT_EQ(row, 0);
    EXPECT_EQ(count, 0);

    // The last row deleted is handed out again, without its points.
    PositionDeleteSample(3, type);
    // Deleting hands back the type of the sample that went: 2 for row 3, then 1 for row 2.
    EXPECT_EQ(type, 2);
    PositionGetNewRow(row);
    EXPECT_EQ(row, 3);
    PositionDeleteSample(2, type);
    EXPECT_EQ(type, 1);
    PlainSqlite sql(File());
    // The two points of row 2 went with their sample.
    EXPECT_EQ(sql.One("SELECT COUNT(*) FROM Position"), "0");
    EXPECT_EQ(sql.Rows("SELECT RowOrder FROM Sample"), (std::vector<std::string>{"1"}));
}

TEST_F(PositionSamplesTest, PointLimitsAreTestedOnTheConfiguredAxesOnly) {
    PositionAddSample(1, Sample(2, 1));
    // Motor 3 is X (-100..100), 4 is Y (-200..200), 5 is Z (-300..300), 6 is W.
    // A point is where the stage will be sent: held to the travel, not to
    // where a reading may lie (X would read 0.005 past an end).
    const char* labels[] = {"X", "Y", "Z", "W"};
    for (int m = 3; m <= 6; ++m) Tables.MotorLabels[m] = labels[m - 3];
    // The range for readings is wider by 0.005. A point at 100.001 would pass under it, so the
    // refusals below prove that the narrower travel range is used.
    ASSERT_EQ(MiscMotorTravelText(3, false, MotorBound::Read), "between -100.005 and 100.005");
    struct Case {
        std::int16_t axes;
        PositionRecord point;
        std::string refusal;  // "" when accepted
    };
    std::int16_t number = 0;
    // With three axes W is not checked, so 1000 passes; with two, Z and W may both be 5000. The
    // fourth axis brings W under its limit of 400. Values exactly at an end are accepted.
    const Case cases[] = {
        {3, Point(100, -200, 300), ""},
        {3, Point(-100, 200, -300), ""},
        {3, Point(100.001f, 0, 0), "Position  100.001 is out of bounds for motor  3 X (must be between -100 and 100)"},
        {3, Point(0, -200.001f, 0), "Position -200.001 is out of bounds for motor  4 Y (must be between -200 and 200)"},
        {3, Point(0, 0, 300.001f), "Position  300.001 is out of bounds for motor  5 Z (must be between -300 and 300)"},
        {3, Point(0, 0, 0, 1000), ""},
        {2, Point(0, 0, 5000, 5000), ""},
        {2, Point(-100.001f, 0), "Position -100.001 is out of bounds for motor  3 X (must be between -100 and 100)"},
        {2, Point(100.15f, 0), "Position  100.15 is out of bounds for motor  3 X (must be between -100 and 100)"},
        {4, Point(0, 0, 0, 400), ""},
        {4, Point(0, 0, 0, 400.001f), "Position  400.001 is out of bounds for motor  6 W (must be between -400 and 400)"},
    };
    for (const Case& c : cases) {
        // The axis count is read at the time of the call, so it must be set before the point is
        // added.
        Settings.NumberOfStageMotors = c.axes;
        SCOPED_TRACE(std::to_string(c.axes) + " axes, " + c.refusal);
        if (c.refusal.empty()) {
            op().boxes.clear();
            // The number rises only for accepted points. A refused one is tried with the next free
            // number, so a repeated number cannot be the reason for its refusal.
            PositionAddPosition(1, ++number, c.point);
            EXPECT_TRUE(op().boxes.empty());
        } else {
            ExpectRefused([&] { PositionAddPosition(1, static_cast<std::int16_t>(number + 1), c.point); },
                          "PositionAddPosition", c.refusal);
        }
    }
    // Five of the cases are accepted, and just those are in the file.
    EXPECT_EQ(PositionGetNumberOfRows(1), number);
}

TEST_F(PositionSamplesTest, WIsStoredAsAWholeNumberHalvesUpward) {
    PositionAddSample(1, Sample(2, 1));
    struct Case {
        float w, stored;
    };
    std::int16_t number = 0;
    // The results equal floor(w + 0.5): 2.5 gives 3, but -2.5 gives -2 and -0.5 gives 0. Rounding
    // halves away from zero would give -3 and -1. The other three coordinates must come back
    // unrounded.
    for (const Case& c : {Case{2.5f, 3}, Case{-2.5f, -2}, Case{7.49f, 7}, Case{-0.5f, 0}, Case{0.49f, 0}}) {
        PositionAddPosition(1, ++number, Point(1.25f, -3.75f, 0.125f, c.w));
        PositionRecord p;
        PositionGetPosition(1, number, p);
        EXPECT_EQ(p.StageW, c.stored) << c.w;
        EXPECT_EQ(p.StageX, 1.25f);
        EXPECT_EQ(p.StageY, -3.75f);
        EXPECT_EQ(p.StageZ, 0.125f);
    }
}

TEST_F(PositionSamplesTest, PointsAreRefusedBeforeAnythingIsWritten) {
    PositionAddSample(1, Sample(2, 1));
    // Numbers 1 and 2 are taken. The grain cases use the free number 3, so only the grain can be
    // at fault there.
    PositionAddPosition(1, 1, Point(0, 0));
    PositionAddPosition(1, 2, Point(0, 0));
    struct Case {
        const char* name;
        std::function<void()> step;
        std::string title, text;
    };
    const Case cases[] = {
        {"grain 0", [] { PositionAddPosition(1, 3, Point(0, 0, 0, 0, 0)); }, "PositionAddPosition",
         "Grain number  0 is invalid"},
        {"grain -1", [] { PositionAddPosition(1, 3, Point(0, 0, 0, 0, -1)); }, "PositionAddPosition",
         "Grain number -1 is invalid"},
        {"repeated point number", [] { PositionAddPosition(1, 2, Point(5, 5)); }, "PositionAddPosition",
         "Point number  2 already exists in position sample row  1 in " + File()},
        {"missing sample", [] { PositionAddPosition(8, 1, Point(5, 5)); }, "PositionAddPosition",
         "Position sample not found in " + File()},
        {"delete from a missing sample", [] { PositionDeleteSamplePositions(8, 1); },
         "PositionDeleteSamplePositions", "Position sample not found in " + File()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectRefused(c.step, c.title, c.text);
    }
}

TEST_F(PositionSamplesTest, ReadingPointsByNumber) {
    PositionAddSample(1, Sample(2, 1));
    PositionAddSample(2, Sample(2, 2));
    // Point 5 is stored ahead of point 3 on purpose: number 0 must return the first stored, X =
    // 50, and not the lowest numbered, X = 30.
    PositionAddPosition(1, 5, Point(50, 5));
    PositionAddPosition(1, 3, Point(30, 3));
    PositionRecord p;
    PositionGetPosition(1, 0, p);  // the first in stored order
    EXPECT_EQ(p.StageX, 50);
    PositionGetPosition(1, 3, p);
    EXPECT_EQ(p.StageX, 30);
    ExpectRefused([&] { PositionGetPosition(1, 4, p); }, "PositionGetPosition",
                  "No position data was found for grid row  4 of position sample row  1 in " + File());
    // Even number 0 is refused when the sample has no points. A sample that does not exist gets a
    // different message, as the next case shows.
    ExpectRefused([&] { PositionGetPosition(2, 0, p); }, "PositionGetPosition",
                  "No position data was found for grid row  0 of position sample row  2 in " + File());
    ExpectRefused([&] { PositionGetPosition(7, 1, p); }, "PositionGetPosition",
                  "Position sample row  7 was not found in " + File());
    // Files written before point numbers were checked may hold duplicates.
    ASSERT_TRUE(PlainSqlite(File()).Exec("INSERT INTO Position (PosToRow, PosOrder, StageX) VALUES (1, 3, 31)"));
    // Neither of two points with the same number is preferred; the read is refused. The index on
    // point numbers is not unique, so the engine itself allows such rows.
    ExpectRefused([&] { PositionGetPosition(1, 3, p); }, "PositionGetPosition",
                  "Duplicate positions for position sample row  1 for grid row  3 in " + File());

    int count = 0;
    PositionPointArrays points;
    std::vector<std::int16_t> numbers;
    // The sample exists but is empty, which this call treats as a refusal and not as a count of 0.
    ExpectRefused([&] { PositionGetSampleDataOnly(2, count, points, numbers); }, "PositionGetSampleDataOnly",
                  "No position data for position sample  2 in " + File());
}

TEST_F(PositionSamplesTest, DeletingPointsKeepsTheOthersNumbersAndTheLastTakesTheBoundary) {
    PositionAddSample(1, Sample(2, 1));
    // Point i lies at (10i, -i), so the coordinates show which points are left.
    for (std::int16_t i = 1; i <= 3; ++i) PositionAddPosition(1, i, Point(10.0f * i, -1.0f * i));
    PositionPointArrays boundary{{0, 10, 10}, {0, 0, 10}, {1, 2, 3}, {0.5f, 0, 0}};  // X, Y, Z, W
    int count = 3;
    PositionDigitize(2, 1, count, boundary);

    // Removes the middle point. The others keep numbers 1 and 3, so numbers can have gaps and the
    // count must not be taken for the highest number.
    PositionDeleteSamplePositions(1, 2);
    PositionPointArrays points;
    std::vector<std::int16_t> numbers;
    PositionGetSampleDataOnly(1, count, points, numbers);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(numbers, (std::vector<std::int16_t>{1, 3}));
    EXPECT_EQ(points.X, (std::vector<float>{10, 30}));
    EXPECT_EQ(points.Y, (std::vector<float>{-1, -3}));

    PositionPointArrays read;
    PositionDigitize(1, 1, count, read);
    // The boundary is independent of the points as long as one of them is left.
    EXPECT_EQ(count, 3);
    EXPECT_EQ(read.W, (std::vector<float>{0.5f, 0, 0}));  // boundary W is not rounded

    PositionDeleteSamplePositions(1, 1);
    PositionDigitize(1, 1, count, read);
    EXPECT_EQ(count, 3);
    // Point 3 is the last one, so the boundary goes with it. The sample itself stays, since the
    // read below still finds it.
    PositionDeleteSamplePositions(1, 3);
    PositionDigitize(1, 1, count, read);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(PositionGetNumberOfRows(1), 0);
}

// Several samples, or several points of one, go in one transaction: a row
// or a table that refuses leaves every one of them in the file; without the
// refusal all go.
TEST_F(PositionSamplesTest, SeveralSamplesOrPointsAreDeletedTogetherOrNotAtAll) {
    // Row 3 gets type 3 and the others type 2. X is 10 * i + row, which makes each point unique:
    // row 2 holds 12, 22 and 32.
    for (std::int16_t row = 1; row <= 3; ++row) {
        PositionAddSample(row, Sample(row == 3 ? 3 : 2, row));
        for (std::int16_t i = 1; i <= 3; ++i) PositionAddPosition(row, i, Point(10.0f * i + row, -1.0f * i));
    }
    std::int16_t type = 0;
    // Row 7 does not exist and stands between two that do, so the deletion of row 1 must be undone
    // when it is reached.
    ExpectRefused([&] { PositionDeleteSamples({1, 7, 3}, type); }, "PositionDeleteSample",
                  "Position sample is not found in " + File());
    // The caller's type is assigned only when the whole deletion succeeds.
    EXPECT_EQ(type, 0);
    // The trigger blocks each table in turn, so the rollback is tested whether the refusal comes
    // from the sample row or from its points.
    for (const char* table : {"Sample", "Position"}) {
        SCOPED_TRACE(std::string(table) + " refused");
        ASSERT_TRUE(PlainSqlite(File()).Exec(std::string("CREATE TRIGGER refuseDrop BEFORE DELETE ON ") + table +
                                             " BEGIN SELECT RAISE(ABORT, 'locked'); END"));
        ExpectRefused([&] { PositionDeleteSamples({1, 3}, type); }, "PositionDeleteSample", "");
        EXPECT_EQ(type, 0);
        // Deleting single points leaves the Sample table's rows in place, so only a block on
        // Position can stop it.
        if (std::string(table) == "Position")
            ExpectRefused([&] { PositionDeleteSamplePoints(2, {1, 3}); }, "PositionDeleteSamplePositions", "");
        // Must go before the next round creates a trigger of the same name.
        ASSERT_TRUE(PlainSqlite(File()).Exec("DROP TRIGGER refuseDrop"));
    }
    // The order of the numbers does not matter; point 2, at X = 22, remains.
    PositionDeleteSamplePoints(2, {3, 1});
    EXPECT_EQ(PositionGetNumberOfRows(2), 1);
    PositionRecord left;
    PositionGetPosition(2, 0, left);
    EXPECT_EQ(left.StageX, 22);
    PositionDeleteSamples({1, 3}, type);
    EXPECT_EQ(type, 3) << "the last row's type";
    EXPECT_EQ(PlainSqlite(File()).Rows("SELECT RowOrder FROM Sample WHERE RowOrder <> 0 ORDER BY RowOrder"),
              std::vector<std::string>{"2"});
    EXPECT_EQ(PlainSqlite(File()).Rows("SELECT DISTINCT PosToRow FROM Position"), std::vector<std::string>{"2"});
}

TEST_F(PositionSamplesTest, ABoundarySaveThatFailsPartWayKeepsThePreviousBoundary) {
    PositionAddSample(1, Sample(2, 1));
    PositionPointArrays old{{0, 10, 10}, {0, 0, 10}, {1, 2, 3}, {0, 0, 0}};  // X, Y, Z, W
    int count = 3;
    PositionDigitize(2, 1, count, old);
    // The second new point cannot be written: by then the old points are
    // gone and the first new one is in.
    ASSERT_TRUE(PlainSqlite(File()).Exec("CREATE TRIGGER full BEFORE INSERT ON Digitize WHEN NEW.DigitizeOrder = 2 "
                                         "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    // Four points against the old three, so count and coordinates both reveal which boundary is in
    // the file.
    PositionPointArrays replacement{{-5, 5, 5, -5}, {-5, -5, 5, 5}, {0, 0, 0, 0}, {0, 0, 0, 0}};
    count = 4;
    ExpectRefused([&] { PositionDigitize(2, 1, count, replacement); }, "PositionDigitize", "");
    PositionPointArrays read;
    PositionDigitize(1, 1, count, read);
    // The count went in as 4 and is set by the read.
    EXPECT_EQ(count, 3);
    EXPECT_EQ(read.X, old.X);
    EXPECT_EQ(read.Y, old.Y);
    EXPECT_EQ(read.Z, old.Z);
}

TEST_F(PositionSamplesTest, ExtentOfThePoints) {
    PositionAddSample(1, Sample(2, 1));
    float x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    PositionGetMinMax(1, x0, x1, y0, y1);
    // Without points the limits keep their starting values, with the minimum above the maximum. A
    // caller has to test for this before using them as a range.
    EXPECT_EQ(x0, 1e20f);
    EXPECT_EQ(x1, -1e20f);
    EXPECT_EQ(y0, 1e20f);
    EXPECT_EQ(y1, -1e20f);
    PositionAddPosition(1, 1, Point(5, -7));
    PositionAddPosition(1, 2, Point(-3, 9));
    PositionGetMinMax(1, x0, x1, y0, y1);
    // Each axis is taken separately: the smallest X is from the second point and the smallest Y
    // from the first.
    EXPECT_EQ(x0, -3);
    EXPECT_EQ(x1, 5);
    EXPECT_EQ(y0, -7);
    EXPECT_EQ(y1, 9);
}

TEST_F(PositionSamplesTest, BoundariesListAndFillTheGrid) {
    PositionAddSample(1, Sample(1, 160, "Olivine", 2));
    PositionAddSample(2, Sample(2, 3, "Basalt"));
    PositionAddSample(3, Sample(3, 1234, "Scan", 11));
    PositionPointArrays b{{1.5f, 2, 3}, {-4, 5, 6}, {0, 0.25f, 0}, {0, 0, 0}};  // X, Y, Z, W
    int count = 3;
    // Row 3 is saved before row 1, yet the list below comes in row order. Row 2 has no boundary
    // and is left out.
    PositionDigitize(2, 3, count, b);
    // The count decides how many points are saved: the arrays hold three, but sample 1 gets the
    // first two.
    count = 2;
    PositionDigitize(2, 1, count, b);
    // Each entry pairs the text to show with the sample's row, which is what the load below takes.
    EXPECT_EQ(PositionPolygonLoadAvailable(),
              (std::vector<PositionListEntry>{{"St  160 Fid  2 Olivine", 1}, {"Wa 1234 Fid 11 Scan", 3}}));

    PositionPointArrays read;
    std::vector<std::vector<std::string>> grid;
    PositionPolygonLoadSelected(1, count, read, grid);
    EXPECT_EQ(count, 2);
    ASSERT_EQ(grid.size(), 2u);
    // One line per point: its number, then X, Y and Z as texts of eight characters. W has no
    // column in the grid.
    EXPECT_EQ(grid[0], (std::vector<std::string>{"1", " 1.50000", " -4.0000", " .000000"}));
    EXPECT_EQ(grid[1][0], "2");

    // A boundary of no points removes it.
    count = 0;
    // The arrays still hold points; the count of 0 alone causes the removal.
    PositionDigitize(2, 1, count, b);
    // Emptied first, so that the check below cannot pass or fail on the earlier contents.
    read = {};
    PositionDigitize(1, 1, count, read);
    // A sample without a boundary reads as 0 points and is not refused, unlike the missing sample
    // at the end.
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(read.X.empty());
    EXPECT_EQ(PositionPolygonLoadAvailable().size(), 1u);
    ExpectRefused([&] { PositionDigitize(1, 9, count, read); }, "PositionDigitize",
                  "Position sample not found in " + File());
}

}  // namespace
}  // namespace tarvelin
