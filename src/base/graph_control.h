#pragma once
// What the program needs of a graph control to draw over a plot and to zoom
// it: the layout values SDKInfo, the axis ranges, and the drawing routines in
// device units. The windows library implements it on its plot library; tests
// use a recording stand-in.
//
// Device units are pixels of the graph with y counted upwards from its
// bottom edge, so that a larger data y is a larger device y.
//
// Colours are the indices of the graph's 16-colour palette: 0 black,
// 1 blue, 2 green, 3 cyan, 4 red, 5 magenta, 6 brown, 7 light grey,
// 8 dark grey, 9 light blue, 10 light green, 11 light cyan, 12 light red,
// 13 light magenta, 14 yellow, 15 the plot's foreground.

#include <string_view>

namespace tarvelin {

class GraphControl {
public:
    virtual ~GraphControl() = default;

    // 1 x-axis maximum, 2 x-axis minimum, 3 y-axis maximum, 4 y-axis minimum,
    // 5 plot width and 6 plot height in device units, 7 and 8 the device x
    // and y of the axes' origin (data 0, or the end of an axis that does not
    // reach 0).
    virtual double SDKInfo(int i) const = 0;

    // Axis style 2: the given range; both axes automatic is style 1.
    virtual void SetXAxisRange(double min, double max) = 0;
    virtual void SetYAxisRange(double min, double max) = 0;
    virtual void SetAxesAutomatic() = 0;
    // Redraws the graph (DrawMode 2).
    virtual void Draw() = 0;

    // Drawing in device units: a line, a text starting at a point, and a
    // box in the current drawing mode (0 normal, 2 inverting: drawing the
    // same box twice removes it).
    virtual void GSLineAbs(double x1, double y1, double x2, double y2, int colour) = 0;
    virtual void GSRText(double x, double y, std::string_view text, int colour) = 0;
    virtual void GSBox2D(double left, double bottom, double width, double height, int style, int colour) = 0;
    virtual void GSSetROP(int mode) = 0;
};

}  // namespace tarvelin
