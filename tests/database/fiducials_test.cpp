/*
 * Tests saving, loading and comparing sets of three fiducial points in the run file's Fiducial
 * table. DataFiducial takes a mode first: 2 saves a set, 1 loads it into the description and
 * points passed in. Saving over an existing set may change its description but not its positions.
 * DataFiducialsAreDifferent is tried separately with single pairs of coordinates. A refusal shows
 * a box and throws Abort, and the tests look at both.
 */
#include "database/fiducials.h"

#include <gtest/gtest.h>

#include "base/errors.h"
#include "database/transactions.h"
#include "run_fixture.h"

namespace tarvelin {
namespace {

class FiducialTest : public test::RunTest {
protected:
    // Points count from 1 to 3 and coordinates from 1 to 4, X first; the braces zero whatever the
    // loop leaves out, so whole sets can be compared. Points(10000) puts point 2 at 10002, -4001,
    // 10.25, 0.
    static FiducialPoints Points(float x) {
        FiducialPoints p{};
        for (int point = 1; point <= 3; ++point) {
            p[point][1] = x + static_cast<float>(point);
            p[point][2] = -2000.5f * static_cast<float>(point);
            p[point][3] = 10.25f;
            p[point][4] = 0;
        }
        return p;
    }
};

TEST_F(FiducialTest, ASetIsStoredOnceAndOnlyItsDescriptionMayChange) {
    std::string description = "Mount A";
    FiducialPoints points = Points(10000);
    DataFiducial(2, 7, description, points);
    // A set is stored as one row per point, and the description is repeated in each of the three
    // rows, so a new description has to reach all of them.
    EXPECT_EQ(Rows("Fiducial", "FidSetNumber = 7"), 3);

    description = "Mount A, repolished";
    DataFiducial(2, 7, description, points);
    EXPECT_EQ(Rows("Fiducial", "FidSetNumber = 7 AND FidDescription = ?", {"Mount A, repolished"}), 3);

    FiducialPoints moved = points;
    // X of point 2 goes from 10002 to about 10012, one part in a thousand, which is enough to
    // count as moved.
    moved[2][1] *= 1.001f;
    EXPECT_THROW(DataFiducial(2, 7, description, moved), Abort);
    EXPECT_EQ(LastBox().title, "DataFiducial");
    EXPECT_EQ(LastBox().text,
              "Modified fiducial positions to save are different from existing fiducials for fiducial set  7 in " +
                  Files.RunFileName +
                  ". It will be necessary to create a new fiducial set and select it as the default fiducial set "
                  "before trying to reference these position samples to the new fiducials for data acquisition.");
    // The refusal leaves by exception, and no transaction may stay pending on that path.
    EXPECT_EQ(Transactions.TransactionPendingFlag, 0);

    std::string loadedDescription;
    FiducialPoints loaded{};
    DataFiducial(1, 7, loadedDescription, loaded);
    EXPECT_EQ(loadedDescription, "Mount A, repolished");
    // Equality with the first positions also shows that the refused save left nothing of the moved
    // set behind.
    EXPECT_EQ(loaded, points);
}

TEST_F(FiducialTest, CoordinatesAreComparedRelativeToTheGivenOne) {
    struct Case {
        float given, stored;
        bool different;
    };
    // A gap of 0.05 on 10000 is five parts in a million and passes; 10 on 10010 is about one in a
    // thousand and does not. With 0 given there is nothing to scale by, and 0.001 already differs.
    // The negative pair matters because a bound taken as a signed fraction of -5 would be below
    // zero, and even equal values would exceed it.
    const Case cases[] = {{10000.05f, 10000, false}, {0, 0, false}, {0, 0.001f, true}, {10010, 10000, true},
                          {-5, -5, false}};
    std::int16_t set = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.given) + " " + std::to_string(c.stored));
        FiducialPoints stored{};
        stored[3][2] = c.stored;
        std::string description;
        // Numbering starts at 1 because set 0 is refused, and a new set per case keeps a save from
        // clashing with the positions of the case before.
        DataFiducial(2, ++set, description, stored);
        FiducialPoints given{};
        given[3][2] = c.given;
        EXPECT_EQ(DataFiducialsAreDifferent(set, given), c.different);
    }
    EXPECT_FALSE(DataFiducialsAreDifferent(99, Points(1)));  // no rows for the set
}

TEST_F(FiducialTest, BadSetsAndPointsAreRefused) {
    std::string description = "kept";
    FiducialPoints points = Points(5);
    EXPECT_THROW(DataFiducial(1, 0, description, points), Abort);
    EXPECT_EQ(LastBox().text, "Bad fiducial set number");
    EXPECT_THROW(DataFiducialsAreDifferent(0, points), Abort);
    EXPECT_EQ(LastBox().title, "DataFiducialsAreDifferent");
    // Set 3 has no rows yet, which is an error when loading, although the comparison above treats
    // a set without rows as not different.
    EXPECT_THROW(DataFiducial(1, 3, description, points), Abort);
    EXPECT_EQ(LastBox().text, "No fiducial data found for fiducial set number  3");

    // Now the set has a row, so the load gets past the "no data" check and stops at point 4,
    // outside 1 to 3.
    AddRow("Fiducial", {{"FidSetNumber", 3}, {"FidPointNumber", 4}, {"FidDescription", "bad"}});
    EXPECT_THROW(DataFiducial(1, 3, description, points), Abort);
    EXPECT_EQ(LastBox().text, "Bad fiducial point number in fiducial table in " + Files.RunFileName);
    EXPECT_EQ(LastBox().title, "DataFiducial");

    Files.RunFileName.clear();
    EXPECT_THROW(DataFiducialReferenced(3), Abort);
    EXPECT_EQ(LastBox().text, "Tarvelin data file name is blank");
    EXPECT_THROW(DataFiducial(1, 3, description, points), Abort);
    EXPECT_EQ(LastBox().text, "Tarvelin database file name is blank");
}

TEST_F(FiducialTest, AMissingPointKeepsItsValuesAndATwiceStoredPointTakesTheLater) {
    AddRow("Fiducial", {{"FidSetNumber", 2}, {"FidPointNumber", 1}, {"FidXPosition", 1.0f}, {"FidYPosition", 0.0f},
                        {"FidZPosition", 0.0f}, {"FidWPosition", 0.0f}, {"FidDescription", " First "}});
    AddRow("Fiducial", {{"FidSetNumber", 2}, {"FidPointNumber", 1}, {"FidXPosition", 2.0f}, {"FidYPosition", 0.0f},
                        {"FidZPosition", 0.0f}, {"FidWPosition", 0.0f}, {"FidDescription", "Second"}});
    std::string description;
    FiducialPoints points = Points(100);
    // Both rows are for point 1: the coordinates end up from the later row (X 2), while the
    // description is the first row's with its blanks trimmed. Points 2 and 3 have no row and keep
    // what the caller passed in.
    DataFiducial(1, 2, description, points);
    EXPECT_EQ(description, "First");
    EXPECT_EQ(points[1][1], 2);
    EXPECT_EQ(points[2], Points(100)[2]);
}

TEST_F(FiducialTest, ASetIsReferencedOnlyByTheRunsSamples) {
    AddRow("Sample", {{"RowOrder", 1}, {"Numbers", 1}, {"Sets", 1}, {"Types", 2}, {"FiducialSetNumbers", 4}});
    EXPECT_TRUE(DataFiducialReferenced(4));
    EXPECT_FALSE(DataFiducialReferenced(5));
}

}  // namespace
}  // namespace tarvelin
