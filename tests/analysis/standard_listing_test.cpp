/*
 * Compares the log text of UpdateTypeIntensities with a full listing worked out by hand, and
 * checks where the listing stops when no standard data is found. The fixture adds a second quartz
 * set to the run. Each test alters the unknown, stores it with StoreUnknown and then calls
 * Listing, which empties the log first so that the text belongs to that one call.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "analysis/standard_listing.h"
#include "analysis_fixture.h"
#include "analysis_run_fixture.h"
#include "base/errors.h"

namespace tarvelin {
namespace {

// The unknown of the run fixture stored after its standards: quartz (101) for
// Si measured twice, iron (102) for Fe once.
class ListingTest : public AnalyzeRunTest {
protected:
    void SetUp() override {
        AnalyzeRunTest::SetUp();
        Flags.DebugMode = false;
        Add({101, {3}, 1100});
    }
    // Alter the unknown before calling this: the row receives what the record holds at that
    // moment, and the index is then rebuilt from the file to cover it.
    void StoreUnknown() {
        unknown->Number[1] = static_cast<std::int16_t>(++lineNumbers);
        DataReplaceAddSample(0, static_cast<std::int16_t>(++rows), *unknown);
        DataGetMDBIndex(Files.RunFileName);
    }
    std::string Listing() {
        // Emptying comes before the call, so if it aborts, the lines printed up to then stay in
        // the log for a later Logged().
        Log.LogBuffer.clear();
        Log.WindowPending.clear();
        op().logWindow.clear();
        UpdateTypeIntensities(*unknown, *standard);
        return Logged();
    }
};

std::string JoinedLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

TEST_F(ListingTest, EveryBlockWithItsSetsAndTheVirtualStandards) {
    unknown->IntfElement[1][2] = "Si";
    unknown->IntfStd[1][2] = 101;
    unknown->StdAssignsFlag[2] = 1;
    StoreUnknown();
    // Labels and values sit in 8-character columns, and zero prints as .0. There are two value
    // rows because quartz has two sets, even in a block where no interference is assigned.
    const std::vector<std::string> empty = {
        "ELMXRY:    Si ka   Fe ka", "INTFELM:                ", "INTFSTD:       0       0",
        "              .0      .0", "              .0      .0"};
    std::vector<std::string> expected = {
        "",
        "Assigned average standard intensities for sample Un    1  glass",
        "",
        "Drift array background intensities for standards:",
        "ELMXRY:    Si ka   Fe ka",
        "MOTCRS:  1   TAP 1   TAP",
        "INTEGR:        0       0",
        "STDASS:      101     102",
        "STDVIR:        0       1",
        "              .0      .0",
        "              .0      .0",
        "",
        "Drift array standard intensities (background corrected):",
        "ELMXRY:    Si ka   Fe ka",
        "MOTCRS:  1   TAP 1   TAP",
        "STDASS:      101     102",
        "STDVIR:        0       1",
        "          1000.0  3000.0",
        "          1100.0      .0",  // Fe's standard has one set
        "",
        "WARNING- Using Virtual Standard Intensity For Fe ka",
        "",
        "Drift array interference standard intensities:",
        "",
        "1st assigned interference elements",
        "ELMXRY:    Si ka   Fe ka",
        "INTFELM:             Si ",
        "INTFSTD:       0     101",
        "              .0  2000.0",
        "              .0  2200.0",
    };
    // The space in " 4th" belongs to the expected text; the comparison is exact, so trimming it
    // would make the test fail.
    for (const char* slot : {"2nd", "3rd", " 4th"}) {
        expected.push_back("");
        expected.push_back(std::string(slot) + " assigned interference elements");
        expected.insert(expected.end(), empty.begin(), empty.end());
    }
    EXPECT_EQ(Listing(), JoinedLines(expected));
    EXPECT_TRUE(op().boxes.empty());
}

TEST_F(ListingTest, NoSetsStopsAfterTheLabelRows) {
    // Both channels on virtual standards at a voltage no standard was measured at.
    unknown->KiloVolts = 20;
    for (int i = 1; i <= 2; ++i) {
        unknown->KiloVoltsArray[i] = 20;
        unknown->StdAssignsFlag[i] = 1;
    }
    StoreUnknown();
    EXPECT_THROW(Listing(), Abort);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "UpdateTypeIntensities");
    EXPECT_EQ(op().boxes[0].text,
              "No assigned standard data for sample Un    1  glass. Assign standards first and try again.");
    const std::string log = Logged();
    // The label rows are already printed when the missing data is noticed, so the log ends after
    // STDVIR and the block of standard intensities never begins.
    EXPECT_NE(log.find("STDVIR:        1       1\r\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("Drift array standard intensities"), std::string::npos);
}

}  // namespace
}  // namespace tarvelin
