/*
 * Checks how rows of the sample index become items of a sample list, how the selection is checked,
 * and how line status is shown in a grid. The fixture writes rows straight into the global index,
 * AnalyzeUpdateList turns them into items whose ItemData is the row, and the tests read the list
 * back. Its first argument matters: 0 selects just the last item, 1 carries over the samples
 * already selected, so a list is filled with 0 before a selection is made and kept.
 */
#include "analysis/sample_lists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis_fixture.h"
#include "base/errors.h"
#include "base/run_lists.h"

namespace tarvelin {
namespace {

// A run of a standard, two unknowns, a wavescan and another unknown at rows
// 1..5 (row 4 without a good line).
class SampleListTest : public test::AnalysisTest {
protected:
    void SetUp() override {
        AnalysisTest::SetUp();
        SampleIndex = {};
        for (int type : {1, 2, 2, 3, 2}) Add(type);
        // Row 4 is still listed with this flag set; its label shows * where row 1 shows its set.
        SampleIndex.SampleDeletedFlags[4] = true;
    }
    // Rows count from 1, so the counter is raised before it is used: a sixth call makes row 6,
    // named s6.
    void Add(int type) {
        auto& ix = SampleIndex;
        const int row = ++ix.NumberOfSamples;
        ix.SampleTypes[row] = static_cast<std::int16_t>(type);
        ix.SampleNumbers[row] = static_cast<std::int16_t>(row);
        ix.SampleSets[row] = 1;
        ix.SampleNames[row] = "s" + std::to_string(row);
        ix.SampleDeletedFlags[row] = false;
    }
    // Picks items by row, not by position, so the list must be filled first; a row that is not
    // listed is passed over.
    void Select(std::vector<std::int16_t> rows) {
        for (std::size_t k = 0; k < list.ListCount(); ++k)
            list.Selected[k] = std::find(rows.begin(), rows.end(), list.ItemData[k]) != rows.end();
    }

    SampleListBox list;
    // The three switches stand for standards, unknowns and wavescans, in that order; a
    // default-made set lists all three.
    SampleTypeOptions all, unknowns{false, true, false}, standards{true, false, false};

private:
    test::Restore<SampleIndexTable> index_{SampleIndex};
};

TEST_F(SampleListTest, TypeOptionsFilterTheRowsAndTheLabelsComeFromTheIndex) {
    struct Case {
        SampleTypeOptions options;
        std::vector<std::int16_t> rows;
    } cases[] = {
        {{}, {1, 2, 3, 4, 5}},
        {{true, false, false}, {1}},
        {{false, true, false}, {2, 3, 5}},
        {{false, false, true}, {4}},
    };
    for (const Case& c : cases) {
        AnalyzeUpdateList(0, c.options, list);
        EXPECT_EQ(list.ItemData, c.rows);
        // The last item is current and the only one selected.
        EXPECT_EQ(list.ListIndex, static_cast<int>(c.rows.size()) - 1);
        EXPECT_EQ(list.SelectedRows(), std::vector<std::int16_t>{c.rows.back()});
    }
    AnalyzeUpdateList(0, all, list);
    EXPECT_EQ(list.Items[0], "St    1 Set   1 s1");
    EXPECT_EQ(list.Items[3], "Wa    4  * s4");
}

TEST_F(SampleListTest, KeptSelectionFollowsTheSamplesNotThePositions) {
    AnalyzeUpdateList(0, all, list);
    Select({3, 5});
    Add(2);  // a new sample elsewhere: listed, not selected
    AnalyzeUpdateList(1, all, list);
    EXPECT_EQ(list.ItemData.size(), 6u);
    EXPECT_EQ(list.SelectedRows(), (std::vector<std::int16_t>{3, 5}));

    // The filter changes the positions: the same samples stay selected.
    AnalyzeUpdateList(1, unknowns, list);
    EXPECT_EQ(list.ItemData, (std::vector<std::int16_t>{2, 3, 5, 6}));
    EXPECT_EQ(list.SelectedRows(), (std::vector<std::int16_t>{3, 5}));
    // Rows 3 and 5 are unknowns, so none of the kept samples is listed, and the last item is not
    // selected in their place.
    AnalyzeUpdateList(1, standards, list);
    EXPECT_TRUE(list.SelectedRows().empty());
}

TEST_F(SampleListTest, NoUnknownsGiveAnEmptyList) {
    SampleIndex.SampleTypes[2] = SampleIndex.SampleTypes[3] = SampleIndex.SampleTypes[5] = 1;
    AnalyzeUpdateList(0, unknowns, list);
    EXPECT_EQ(list.ListCount(), 0u);
    EXPECT_EQ(list.ListIndex, -1);
    // Starting at -1 shows that the 0 was written by the check before it aborted.
    std::int16_t first = -1;
    EXPECT_THROW(SampleCheckSampleList(list, first), Abort);
    EXPECT_EQ(first, 0);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "SampleCheckSampleList");
    EXPECT_EQ(op().boxes[0].text, "No sample(s) was selected");
    EXPECT_EQ(op().boxes[0].style, MsgBoxStyle::Exclamation);
}

TEST_F(SampleListTest, CheckCountsTheSelectionAndGivesTheFirstRowInListOrder) {
    AnalyzeUpdateList(0, all, list);
    Select({5, 2, 4});
    std::int16_t first = 0;
    EXPECT_EQ(SampleCheckSampleList(list, first), 3);
    EXPECT_EQ(first, 2);
}

TEST_F(SampleListTest, LineStatusColumn) {
    auto s = test::SmallSample(1, 2);
    s->Number[1] = 7;
    s->Number[2] = 8;
    // Status 0 turns the second line's letter from G to B.
    s->Status[2] = 0;
    GridCells grid;
    SampleLoadLineStatus(grid, *s);
    ASSERT_EQ(grid.size(), 3u);
    EXPECT_EQ(grid[0][0], "Line");
    EXPECT_EQ(grid[1][0], " 7 G");
    EXPECT_EQ(grid[2][0], " 8 B");
}

}  // namespace
}  // namespace tarvelin
