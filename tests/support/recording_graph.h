#pragma once
// A graph control that records what is drawn on it instead of drawing, for
// the tests of the markers and model curves drawn over a graph.

#include <string>
#include <string_view>
#include <vector>

#include "base/graph_control.h"

namespace tarvelin::test {

// A graph of 500 x 300 device units whose axes' origin sits at (50, 40).
class RecordingGraph : public GraphControl {
public:
    double xmin = 1, xmax = 3, ymin = 0, ymax = 100;
    struct Line {
        double x1, y1, x2, y2;
        int colour;
    };
    struct Text {
        double x, y;
        std::string text;
        int colour;
    };
    std::vector<Line> lines;
    std::vector<Text> texts;

    double SDKInfo(int i) const override {
        switch (i) {
            case 1: return xmax;
            case 2: return xmin;
            case 3: return ymax;
            case 4: return ymin;
            case 5: return 500;
            case 6: return 300;
            case 7: return 50;
            default: return 40;
        }
    }
    void SetXAxisRange(double min, double max) override { xmin = min, xmax = max; }
    void SetYAxisRange(double min, double max) override { ymin = min, ymax = max; }
    void SetAxesAutomatic() override {}
    void Draw() override {}
    void GSLineAbs(double x1, double y1, double x2, double y2, int colour) override {
        lines.push_back({x1, y1, x2, y2, colour});
    }
    void GSRText(double x, double y, std::string_view text, int colour) override {
        texts.push_back({x, y, std::string(text), colour});
    }
    void GSBox2D(double, double, double, double, int, int) override {}
    void GSSetROP(int) override {}
    double DeviceX(double x) const { return 50 + (x - xmin) * 500 / (xmax - xmin); }
};

}  // namespace tarvelin::test
