// The title of the graph's axis that holds the Y items.

#include <gtest/gtest.h>

#include "reports/plot_graph_data.h"

namespace tarvelin {
namespace {

TEST(SharedItemTitleTest, NamesWhatTheItemsHoldInCommon) {
    const struct {
        std::vector<std::string> texts;
        std::string title;
    } cases[] = {
        {{}, ""},
        {{"Mg Elemental Percents"}, "Mg Elemental Percents"},
        {{"Mg Elemental Percents", "Fe Elemental Percents"}, "Elemental Percents"},
        // A one-letter label is padded with a blank: the words still match.
        {{"O  Elemental Percents", "Fe Elemental Percents", "Si Elemental Percents"}, "Elemental Percents"},
        {{"MgO Oxide Percents", "Fe Elemental Percents"}, "Percents"},
        {{"Elemental Totals", "Oxide Totals"}, "Totals"},
        // Nothing shared at the end: every item is named.
        {{"Line Numbers", "Mg  On Peak Counts", "DateTime"}, "Line Numbers, Mg On Peak Counts, DateTime"},
        {{"Line Numbers", "Line Numbers (relative)"}, "Line Numbers, Line Numbers (relative)"},
    };
    for (const auto& c : cases) EXPECT_EQ(SharedItemTitle(c.texts), c.title) << c.texts.size();
}

}  // namespace
}  // namespace tarvelin
