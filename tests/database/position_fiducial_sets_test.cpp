/*
 * Exercises fiducial sets in the position database: writing and reading their three points,
 * numbering and listing them, moving samples between sets, and transforming the stage coordinates
 * of the samples that refer to a set. The tests write through the program's functions and check
 * the stored rows over a plain SQLite connection, or plant rows there that those functions would
 * not write. Failure cases go through ExpectRefused, which demands an unchanged file and no
 * pending transaction.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/text.h"
#include "database/position_fiducial.h"
#include "position_fixture.h"

namespace tarvelin {
namespace {

using test::PlainSqlite;

class PositionFiducialSetsTest : public test::PositionTest {
protected:
    // Indices start at 1 for both the point and the coordinate; slot 0 stays zero. With x0 = 100,
    // point 2 is (102, -2, 1, 2).
    static FiducialPoints Points(float x0) {
        FiducialPoints p{};
        for (int i = 1; i <= 3; ++i) {
            p[i][1] = x0 + static_cast<float>(i);
            p[i][2] = -static_cast<float>(i);
            p[i][3] = 0.5f * static_cast<float>(i);
            p[i][4] = 2;
        }
        return p;
    }
    static void Write(std::int16_t set, std::string description, float x0 = 0) {
        FiducialPoints p = Points(x0);
        // Mode 2 writes and mode 1 reads. Reading fills the same two arguments, so both have to be
        // variables.
        PositionFiducial(2, set, description, p);
    }
    // A sample of the set with points at `xs` (y = -x) and a boundary of two
    // points; its beam centre is (50, 60, 70, 3).
    static void AddSampleOfSet(std::int16_t row, std::int16_t set, std::initializer_list<float> xs) {
        // Each sample is of type 2, whose numbers may repeat, with the row serving as its number.
        // The sample comes first because points and boundaries are refused for a row that has
        // none.
        PositionSampleRecord s = Sample(2, row, "Sample " + std::to_string(row), set);
        s.BeamCenter[1] = 50;
        s.BeamCenter[2] = 60;
        s.BeamCenter[3] = 70;
        s.BeamCenter[4] = 3;
        PositionAddSample(row, s);
        std::int16_t n = 0;
        // Point numbers begin again at 1 for each sample.
        for (const float x : xs) PositionAddPosition(row, ++n, Point(x, -x, 1, 2));
        PositionPointArrays b;
        b.X = {10, 20};
        b.Y = {-10, -20};
        b.Z = {1, 1};
        b.W = {4, 4};
        int count = 2;
        PositionDigitize(2, row, count, b);
    }
    // A transform that shifts X by `dx` and leaves the rest.
    static void Shift(double dx, Trans3dVector& t, Trans3dMatrix& r) {
        // Clearing first matters when the caller reuses a matrix: the diagonal is then set to 1
        // and no earlier entry remains.
        t = {};
        r = {};
        for (int i = 1; i <= 3; ++i) r[i][i] = 1;
        t[1] = dx;
    }
};

TEST_F(PositionFiducialSetsTest, ASetIsWrittenOnceAndReadBackWhateverTheOrderOfItsRows) {
    // The blanks are trimmed before the text is cut to 64. Cutting first would leave 3 blanks and
    // 61 letters, so the length of 64 below also proves the order.
    Write(3, "   " + std::string(80, 'm'));
    PlainSqlite sql(File());
    EXPECT_EQ(sql.Rows("SELECT FidPointNumber, FidXPosition, length(FidDescription) FROM Fiducial ORDER BY rowid"),
              (std::vector<std::string>{"1|1|64", "2|2|64", "3|3|64"}));
    // The second write has X values from 101 to 103; the unchanged dump shows that none of them
    // replaced the first.
    ExpectRefused([] { Write(3, "again", 100); }, "PositionFiducial",
                  "Fiducial positions for fiducial set number  3 already exist in the position database");

    // Rows stored in the order 2, 3, 1 land in their own slots.
    ASSERT_TRUE(sql.Exec("INSERT INTO Fiducial VALUES (5, 2, 20, 0, 0, 0, 'Reversed');"
                         "INSERT INTO Fiducial VALUES (5, 3, 30, 0, 0, 0, 'Reversed');"
                         "INSERT INTO Fiducial VALUES (5, 1, 10, 0, 0, 0, 'Reversed');"));
    std::string description;
    FiducialPoints p{};
    PositionFiducial(1, 5, description, p);
    EXPECT_EQ(description, "Reversed");
    EXPECT_EQ(p[1][1], 10);
    EXPECT_EQ(p[2][1], 20);
    EXPECT_EQ(p[3][1], 30);
    PositionFiducial(1, 3, description, p);
    EXPECT_EQ(description, std::string(64, 'm'));
    // Z of point 2 is 0.5 * 2.
    EXPECT_EQ(p[2][3], 1.0f);
}

TEST_F(PositionFiducialSetsTest, ReadingRefusesBadPointNumbersAndShortSets) {
    PlainSqlite sql(File());
    // Set 4 contains a point number outside 1 to 3, and set 6 lacks its second point. Both are
    // planted directly, since writing a set stores points 1, 2 and 3 together.
    ASSERT_TRUE(sql.Exec("INSERT INTO Fiducial VALUES (4, 1, 1, 0, 0, 0, 'A');"
                         "INSERT INTO Fiducial VALUES (4, 4, 4, 0, 0, 0, 'A');"
                         "INSERT INTO Fiducial VALUES (4, 2, 2, 0, 0, 0, 'A');"
                         "INSERT INTO Fiducial VALUES (6, 3, 1, 0, 0, 0, 'B');"
                         "INSERT INTO Fiducial VALUES (6, 1, 1, 0, 0, 0, 'B');"));
    std::string description;
    FiducialPoints p{};
    ExpectRefused([&] { PositionFiducial(1, 4, description, p); }, "PositionFiducial",
                  "Bad fiducial point number in table");
    ExpectRefused([&] { PositionFiducial(1, 6, description, p); }, "PositionFiducial",
                  "Fiducial set number  6 has no point  2 in " + File());
    ExpectRefused([&] { PositionCheckSet(7); }, "PositionCheckSet", "Fiducial set number  7 was not found in " + File());
    // Passes although set 6 is incomplete: this check asks only whether the set is present. A
    // refusal would throw and fail the test.
    PositionCheckSet(6);
}

TEST_F(PositionFiducialSetsTest, NewSetNumbersListsAndReferences) {
    std::int16_t set = 0;
    PositionGetNewSet(set);
    EXPECT_EQ(set, 1);
    // The entry for set 0 is listed even when the table is empty, so a sample can be given no set.
    EXPECT_EQ(PositionFiducialSets(), (std::vector<PositionListEntry>{{"Fid  0 No Fiducial Set", 0}}));
    Write(7, " Mount seven ");
    Write(1, "Mount one");
    Write(2, "Mount two");
    // The new number is one above the highest, 7 + 1, and does not fill the gap from 3 to 6.
    PositionGetNewSet(set);
    EXPECT_EQ(set, 8);
    // Sorted by set number, not by the order of writing (7, 1, 2), and with the blanks around the
    // description gone.
    EXPECT_EQ(PositionFiducialSets(),
              (std::vector<PositionListEntry>{{"Fid  0 No Fiducial Set", 0},
                                              {"Fid  1 Mount one", 1},
                                              {"Fid  2 Mount two", 2},
                                              {"Fid  7 Mount seven", 7}}));

    PositionAddSample(1, Sample(1, 5, "Std", 2));
    EXPECT_TRUE(PositionFiducialReferenced(2));
    EXPECT_FALSE(PositionFiducialReferenced(7));
    PositionFiducialDelete(2);
    // Throws if the deletion took more than set 2.
    PositionCheckSet(1);
    EXPECT_EQ(PlainSqlite(File()).One("SELECT COUNT(*) FROM Fiducial WHERE FidSetNumber = 2"), "0");
    EXPECT_TRUE(PositionFiducialReferenced(2));  // samples keep the number
}

TEST_F(PositionFiducialSetsTest, SamplesMoveFromOneSetToAnother) {
    // One sample of each type in set 2, and one in set 3 that must stay where it is.
    PositionAddSample(1, Sample(1, 5, "Std", 2));
    PositionAddSample(2, Sample(2, 5, "Unk", 2));
    PositionAddSample(3, Sample(3, 5, "Scan", 2));
    PositionAddSample(4, Sample(2, 6, "Other", 3));
    const std::string before = Dump();
    // A target of 0 changes nothing; it does not detach the samples from their set.
    PositionFiducialUpdateSet(2, 0);
    EXPECT_EQ(Dump(), before);
    PositionFiducialUpdateSet(2, 5);
    EXPECT_EQ(PlainSqlite(File()).Rows("SELECT FiducialSets FROM Sample ORDER BY RowOrder"),
              (std::vector<std::string>{"5", "5", "5", "3"}));
}

TEST_F(PositionFiducialSetsTest, ATransformMovesPointsBoundariesAndBeamCentresOfTheSetOnly) {
    Write(2, "Mount");
    AddSampleOfSet(1, 2, {1, 2});
    AddSampleOfSet(2, 2, {3});
    AddSampleOfSet(3, 5, {4});
    // Drops anything shown during the setup, so the count below covers the transform alone.
    op().boxes.clear();

    // The turn by 90 degrees about Z with a shift to (10, 10).
    Trans3dVector t{};
    Trans3dMatrix r{};
    // The matrix is applied to a row vector: new X = 10 - old Y and new Y = 10 + old X. For (1,
    // -1, 1) this gives (11, 11, 1). Swapping the two off-diagonal entries would turn the other
    // way.
    r[1][2] = 1;
    r[2][1] = -1;
    r[3][3] = 1;
    t[1] = 10;
    t[2] = 10;
    PositionFiducialTransform(2, t, r);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "PositionFiducialTransform");
    // Counts only stage points: two of sample 1 and one of sample 2. The four boundary points and
    // two beam centres moved as well but are not included.
    EXPECT_EQ(op().boxes[0].text, " 3 position(s) found and updated based on new fiducial coordinates");
    EXPECT_EQ(op().boxes[0].style, 64);

    PlainSqlite sql(File());
    // (x, -x, 1) becomes (10 + x, 10 + x, 1); W stays.
    EXPECT_EQ(sql.Rows("SELECT PosToRow, StageX, StageY, StageZ, StageW FROM Position ORDER BY PosToRow, PosOrder"),
              (std::vector<std::string>{"1|11|11|1|2", "1|12|12|1|2", "2|13|13|1|2", "3|4|-4|1|2"}));
    EXPECT_EQ(sql.Rows("SELECT DigitizeToRow, StageX, StageY, StageZ, StageW FROM Digitize ORDER BY DigitizeToRow, "
                       "DigitizeOrder"),
              (std::vector<std::string>{"1|20|20|1|4", "1|30|30|1|4", "2|20|20|1|4", "2|30|30|1|4",
                                        "3|10|-10|1|4", "3|20|-20|1|4"}));
    // (50, 60, 70) becomes (10 - 60, 10 + 50, 70). Sample 3 belongs to set 5 and keeps its centre.
    EXPECT_EQ(sql.Rows("SELECT BeamCenterX, BeamCenterY, BeamCenterZ, BeamCenterW FROM Sample ORDER BY RowOrder"),
              (std::vector<std::string>{"-50|60|70|3", "-50|60|70|3", "50|60|70|3"}));

    // A set no sample refers to: nothing changes, no count is shown.
    op().boxes.clear();
    const std::string before = Dump();
    PositionFiducialTransform(9, t, r);
    EXPECT_TRUE(op().boxes.empty());
    EXPECT_EQ(Dump(), before);
}

TEST_F(PositionFiducialSetsTest, ATransformFailingHalfWayLeavesEveryPointAsItWas) {
    AddSampleOfSet(1, 2, {1, 2, 3});
    AddSampleOfSet(2, 2, {4});
    Trans3dVector t{};
    Trans3dMatrix r{};
    Shift(5, t, r);
    // A point the transform carries beyond a single, after others were moved.
    ASSERT_TRUE(PlainSqlite(File()).Exec("UPDATE Position SET StageX = 3e38 WHERE PosToRow = 2"));
    // With a factor of 2 the planted value becomes 6e38, beyond the largest single of about
    // 3.4e38.
    for (int i = 1; i <= 3; ++i) r[i][i] = 2;
    ExpectRefused([&] { PositionFiducialTransform(2, t, r); }, "PositionFiducialTransform",
                  "Bad coordinate transformation, the positions will not be transformed");
    // The refusal shows more than one box: the first comes from the vector routine, the last from
    // the operation that called it.
    EXPECT_EQ(op().boxes.front().title, "Trans3dTransformPositionVector");

    // A write that fails after the stage points were moved, in the boundary.
    ASSERT_TRUE(PlainSqlite(File()).Exec("UPDATE Position SET StageX = 4 WHERE PosToRow = 2"));
    // Puts the diagonal back to 1, so the coordinates are valid again and only the trigger below
    // can stop the transform.
    Shift(5, t, r);
    ASSERT_TRUE(PlainSqlite(File()).Exec(
        "CREATE TRIGGER refuse BEFORE UPDATE ON Digitize BEGIN SELECT RAISE(ABORT, 'boundary locked'); END"));
    ExpectRefused([&] { PositionFiducialTransform(2, t, r); }, "PositionFiducialTransform", "");
    EXPECT_NE(op().boxes.back().text.find("boundary locked"), std::string::npos);
}

TEST_F(PositionFiducialSetsTest, EveryOperationThatSaysSoRefusesABlankFileName) {
    Write(1, "Mount");
    // Taken while the name is still set, because Dump() opens the file by that name.
    const std::string before = Dump();
    Files.PositionDatabaseFile.clear();
    std::string description;
    FiducialPoints p{};
    Trans3dVector t{};
    Trans3dMatrix r{};
    // Sets that exist and one that does not, in both modes, all meet the same refusal: the blank
    // name is noticed before the set is looked up.
    const std::vector<std::pair<std::string, std::function<void()>>> steps = {
        {"PositionFiducial", [&] { PositionFiducial(1, 1, description, p); }},
        {"PositionFiducial", [&] { PositionFiducial(2, 9, description, p); }},
        {"PositionFiducialTransform", [&] { PositionFiducialTransform(1, t, r); }},
        {"PositionFiducialSets", [&] { PositionFiducialSets(); }},
        {"PositionFiducialDelete", [&] { PositionFiducialDelete(1); }},
        {"PositionFiducialReferenced", [&] { PositionFiducialReferenced(1); }},
    };
    for (const auto& [title, step] : steps) {
        SCOPED_TRACE(title);
        op().boxes.clear();
        EXPECT_THROW(step(), Abort);
        ASSERT_EQ(op().boxes.size(), 1u);
        EXPECT_EQ(op().boxes[0].title, title);
        EXPECT_EQ(op().boxes[0].text, "Position data file name is blank");
    }
    // The name must be back before Dump() and the refusals below can reach the file.
    Files.PositionDatabaseFile = folder() + "POSITION.MDB";
    EXPECT_EQ(Dump(), before);
    ExpectRefused([&] { PositionFiducialTransform(0, t, r); }, "PositionFiducialTransform", "Bad fiducial set number");
    ExpectRefused([&] { PositionFiducial(2, 0, description, p); }, "PositionFiducial", "Bad fiducial set number");
}

}  // namespace
}  // namespace tarvelin
