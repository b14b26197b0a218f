/*
 * Tests reading one fiducial set through PositionFiducial against a database that holds nothing
 * but the Fiducial table. The fixture creates that table with the program's engine and AddPoint
 * appends single rows in whatever order a test chooses. The tests then check the points, the
 * description and the refusals, including that a refused read leaves the caller's variables alone.
 */
#include "database/position_fiducial.h"

#include <gtest/gtest.h>

#include "base/errors.h"
#include "base/files.h"
#include "database/engine.h"
#include "support/fixtures.h"

namespace tarvelin {
namespace {

class PositionFiducialTest : public test::ProgramFolderTest {
protected:
    void SetUp() override {
        ProgramFolderTest::SetUp();
        Database db = Database::Create(Files.PositionDatabaseFile);
        // No index or key is defined, so rows may come in any order, repeat or be missing, as the
        // tests need.
        db.CreateTable({"Fiducial",
                        {IntegerField("FidSetNumber"), IntegerField("FidPointNumber"), SingleField("FidXPosition"),
                         SingleField("FidYPosition"), SingleField("FidZPosition"), SingleField("FidWPosition"),
                         TextField("FidDescription", 64)},
                        {}});
    }
    static void AddPoint(int set, int point, float x) {
        // Opened and closed again on each call, so no connection is left open when the read under
        // test begins.
        Database db = Database::Open(Files.PositionDatabaseFile, true, false);
        Recordset rs = db.OpenTable("Fiducial");
        rs.AddNew();
        rs.Set("FidSetNumber", set);
        rs.Set("FidPointNumber", point);
        rs.Set("FidXPosition", x);
        // Y mirrors X, so a mix-up of the two coordinates shows: point 3 of set 2 is (300, -300).
        rs.Set("FidYPosition", -x);
        rs.Set("FidZPosition", 0.5f);
        rs.Set("FidWPosition", 0.0f);
        rs.Set("FidDescription", "Mount " + std::to_string(set));
        rs.Update();
    }
};

TEST_F(PositionFiducialTest, ReadsASetsPointsAndDescription) {
    // Stored as 3, 1, 2 with a row of set 5 between them: slots must follow the point number, and
    // other sets must be skipped.
    AddPoint(2, 3, 300);
    AddPoint(2, 1, 100);
    AddPoint(5, 1, 999);
    AddPoint(2, 2, 200);
    std::string description;
    FiducialPoints points{};
    PositionFiducial(1, 2, description, points);
    EXPECT_EQ(description, "Mount 2");
    EXPECT_EQ(points[1][1], 100);
    EXPECT_EQ(points[2][1], 200);
    EXPECT_EQ(points[3][2], -300);
    EXPECT_EQ(points[3][3], 0.5f);
    EXPECT_TRUE(op().boxes.empty());
}

TEST_F(PositionFiducialTest, RefusesWhatItCannotRead) {
    // Set 4 has only an impossible point number; set 6 has points 1 and 3 but no 2. Set 3 is left
    // without rows.
    AddPoint(4, 7, 1);
    AddPoint(6, 1, 10);
    AddPoint(6, 3, 30);
    struct Case {
        std::int16_t set;
        std::string message;
    };
    for (const Case& c : {Case{0, "Bad fiducial set number"}, Case{3, "No fiducial data found for fiducial set number  3"},
                          Case{4, "Bad fiducial point number in table"},
                          Case{6, "Fiducial set number  6 has no point  2 in " + Files.PositionDatabaseFile}}) {
        std::string description = "before";
        FiducialPoints points{};
        // A marker in the slot that set 6 could fill before its missing point is noticed.
        points[1][1] = 42;
        EXPECT_THROW(PositionFiducial(1, c.set, description, points), Abort);
        EXPECT_EQ(op().boxes.back().text, c.message);
        EXPECT_EQ(op().boxes.back().title, "PositionFiducial");
        EXPECT_EQ(description, "before");  // the caller's set is left as it was
        EXPECT_EQ(points[1][1], 42);
    }
    // Set 4 has a row, so the blank name has to be what refuses this read.
    Files.PositionDatabaseFile.clear();
    std::string description;
    FiducialPoints points{};
    EXPECT_THROW(PositionFiducial(1, 4, description, points), Abort);
    EXPECT_EQ(op().boxes.back().text, "Position data file name is blank");
}

}  // namespace
}  // namespace tarvelin
