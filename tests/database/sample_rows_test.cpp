/*
 * Tests looking up rows in the global SampleIndex and turning a row into its list label. The
 * fixture fills six rows directly in memory, among them a repeated sample and one with an invalid
 * type. Both tests then read that index, and the second also shortens it.
 */
#include "database/sample_rows.h"

#include <gtest/gtest.h>

#include "base/errors.h"
#include "base/run_lists.h"
#include "support/fixtures.h"

namespace tarvelin {
namespace {

class SampleRowsTest : public test::CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        SampleIndex = {};
        Add(12, 1, 1, "Olivine", false);
        Add(12, 1, 2, "Olivine", true);
        Add(3, 2, 1, "Basalt", false);
        Add(1234, 3, 1, "Scan", true);
        Add(7, 4, 1, "Odd", false);
        Add(3, 2, 1, "Basalt again", false);
    }
    static void Add(std::int16_t number, std::int16_t type, std::int16_t set, const std::string& name, bool deleted) {
        // Rows count from 1, which leaves 0 free to mean that no row was found.
        const int row = ++SampleIndex.NumberOfSamples;
        SampleIndex.SampleNumbers[row] = number;
        SampleIndex.SampleTypes[row] = type;
        SampleIndex.SampleSets[row] = set;
        SampleIndex.SampleNames[row] = name;
        SampleIndex.SampleDeletedFlags[row] = deleted;
    }
    test::Restore<SampleIndexTable> index_{SampleIndex};
};

TEST_F(SampleRowsTest, LabelsShowTypeNumberSetAndWhetherTheSampleHasGoodData) {
    struct Case {
        std::int16_t row;
        std::string label;
    };
    // The number is right-aligned in five places and the set in four. The set is shown for
    // standards only, and a star marks a row flagged as deleted. Type 4 gives an empty label, as
    // do rows 0 and -1.
    const Case cases[] = {
        {1, "St   12 Set   1 Olivine"}, {2, "St   12 Set   2 * Olivine"}, {3, "Un    3  Basalt"},
        {4, "Wa 1234  * Scan"},          {5, ""},                          {0, ""},
        {-1, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(SampleGetString(c.row), c.label) << c.row;
    EXPECT_THROW(SampleGetString(2001), Abort);
    EXPECT_EQ(op().boxes.back().title, "SampleGetString");
}

TEST_F(SampleRowsTest, TheFirstRowOfANumberTypeAndSetIsFound) {
    std::int16_t row = -1;
    // Rows 3 and 6 both match, and the lower one is returned.
    SampleGetRow(row, 3, 2, 1);
    EXPECT_EQ(row, 3);
    SampleGetRow(row, 12, 1, 2);
    EXPECT_EQ(row, 2);
    SampleGetRow(row, 12, 2, 1);
    EXPECT_EQ(row, 0);
    SampleRecord sample;
    sample.Numbers = 1234;
    sample.Types = 3;
    sample.Sets = 1;
    EXPECT_EQ(SampleGetRowOfSample(sample), 4);
    // Rows past the index's count are not searched.
    SampleIndex.NumberOfSamples = 3;
    EXPECT_EQ(SampleGetRowOfSample(sample), 0);
    EXPECT_TRUE(op().boxes.empty());
}

}  // namespace
}  // namespace tarvelin
