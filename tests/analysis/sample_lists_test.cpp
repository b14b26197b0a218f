#include <gtest/gtest.h>

#include "analysis/sample_lists.h"
#include "analyze_run_fixture.h"
#include "reports/sample_rows.h"
#include "shell/errors.h"

namespace tarvelin {
namespace {

class SampleListTest : public test::AnalyzeRunTest {};

std::vector<int> ListedRows(const SampleList& list) {
    std::vector<int> rows;
    for (const SampleListItem& item : list.Items) rows.push_back(item.Row);
    return rows;
}

TEST_F(SampleListTest, ATypeListsItsSamplesWithTheLastSelected) {
    Add(1, 5);
    Add(2, 1);
    Add(1, 6);
    Add(3, 1);
    SampleList list;
    AnalyzeUpdateList(0, 1, list);
    EXPECT_EQ(ListedRows(list), (std::vector<int>{1, 3}));
    EXPECT_EQ(list.Items[0].Text, SampleGetString(1));
    EXPECT_EQ(SampleSelectedRows(list), (std::vector<std::int16_t>{3}));
    EXPECT_EQ(list.Current, 1);
    AnalyzeUpdateList(0, 0, list);
    EXPECT_EQ(ListedRows(list), (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(SampleListTest, KeepingTheSelectionFollowsTheRunRowsNotThePositions) {
    Add(1, 5);
    Add(2, 1);
    Add(2, 2);
    SampleList list;
    AnalyzeUpdateList(0, 0, list);
    list.Items[1].Selected = true;  // unknown 1 and unknown 2 (the last, selected by the refill)
    list.Current = 1;
    // Another window adds a standard; a list of unknowns keeps its samples.
    Add(1, 7);
    AnalyzeUpdateList(1, 2, list);
    EXPECT_EQ(ListedRows(list), (std::vector<int>{2, 3}));
    EXPECT_EQ(SampleSelectedRows(list), (std::vector<std::int16_t>{2, 3}));
    EXPECT_EQ(list.Current, 0);
    AnalyzeUpdateList(1, 0, list);
    EXPECT_EQ(SampleSelectedRows(list), (std::vector<std::int16_t>{2, 3}));
    EXPECT_FALSE(list.Items[3].Selected);
}

TEST_F(SampleListTest, ATypeWithoutSamplesGivesAnEmptyListAndTheCheckRefusesIt) {
    Add(1, 5);
    SampleList list;
    AnalyzeUpdateList(0, 2, list);
    EXPECT_TRUE(list.Items.empty());
    EXPECT_EQ(list.Current, -1);
    int count = -1;
    std::int16_t first = -1;
    EXPECT_THROW(SampleCheckSampleList(list, count, first), Abort);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(first, 0);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "SampleCheckSampleList");
    EXPECT_EQ(op().boxes[0].text, "No sample(s) was selected");
}

TEST_F(SampleListTest, TheCheckGivesTheFirstSelectedRowInListOrder) {
    Add(1, 5);
    Add(2, 1);
    Add(2, 2);
    SampleList list;
    AnalyzeUpdateList(0, 0, list);
    list.Items[0].Selected = false;
    list.Items[1].Selected = true;
    int count = 0;
    std::int16_t first = 0;
    SampleCheckSampleList(list, count, first);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(first, 2);
}

}  // namespace
}  // namespace tarvelin
