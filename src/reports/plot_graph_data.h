#pragma once
// The values one plot output hands to the graph window: m points of j sets.

#include <string>
#include <vector>

namespace tarvelin {

struct PlotGraphData {
    int m = 0, j = 0;
    std::string XText, MiddleText, Title;
    // Doubles, as gathered: a date serial in single precision would keep
    // the time of day only to minutes.
    std::vector<double> X;                       // m
    std::vector<std::vector<double>> Y, Middle;  // j x m; Middle is the third coordinate of 3-D graphs
    std::vector<std::vector<double>> Errors;     // j x m
    std::vector<std::string> PointLabels;        // m
    std::vector<std::string> YTexts;             // j
    bool NthBars = false;                        // "Plot Nth Bars" of the plot window
};

// The title of an axis that holds the Y items `texts`: one item's own text;
// of several, the words their texts end in alike ("Elemental Percents" of
// Mg and Fe's), or, where they share none, the texts one after another.
std::string SharedItemTitle(const std::vector<std::string>& texts);

}  // namespace tarvelin
