#pragma once
// The values one plot output hands to the graph window: m points of j sets.

#include <string>
#include <vector>

namespace tarvelin {

struct PlotGraphData {
    int m = 0, j = 0;
    std::string XText, MiddleText, Title;
    std::vector<float> X;                        // m
    std::vector<std::vector<float>> Y, Middle;   // j x m; Middle is the third coordinate of 3-D graphs
    std::vector<std::vector<float>> Errors;      // j x m
    std::vector<std::string> PointLabels;        // m
    std::vector<std::string> YTexts;             // j
    bool NthBars = false;                        // "Plot Nth Bars" of the plot window
};

}  // namespace tarvelin
