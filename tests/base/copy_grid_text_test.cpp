#include <gtest/gtest.h>

#include "base/globals.h"
#include "base/search.h"

namespace tarvelin {
namespace {

TEST(MiscCopyGridText, EveryCellKeepsItsTabSoColumnsStayInPlace) {
    const std::vector<std::vector<std::string>> cells = {
        {"", "SiO2", "", "FeO"},
        {"1", "48.2", "", "11.5"},
        {"", "should", "not", "copy"},  // first cell blank: no line at all
        {"avg", "", "0.3", ""},
    };
    const std::vector<std::vector<bool>> none(cells.size(), std::vector<bool>(4, false));
    EXPECT_EQ(MiscCopyGridText(1, cells, none),
              "\tSiO2\t\tFeO\t\r\n"
              "1\t48.2\t\t11.5\t\r\n"
              "avg\t\t0.3\t\t\r\n");
    EXPECT_EQ(MessageText.substr(0, 3), "\tSi");  // left in the shared text too

    auto selected = none;
    selected[1] = {false, true, true, false};
    selected[3] = {false, true, true, false};
    // Mode 2: the header whole, then the selected cells of each row.
    EXPECT_EQ(MiscCopyGridText(2, cells, selected),
              "\tSiO2\t\tFeO\t\r\n"
              "48.2\t\t\r\n"
              "\t0.3\t\r\n");
}

}  // namespace
}  // namespace tarvelin
