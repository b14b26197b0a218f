#pragma once
// The three-dimensional view of a 3-D plot: each Y item one series of
// points at (X item, Y item, middle item), turnable with the mouse. It
// needs OpenGL; where the display has none the graph window shows the
// points' x-y projection instead.

#include <QImage>
#include <QObject>
#include <QSize>

#include "base/axis_ticks.h"
#include "reports/plot_graph_data.h"

class QWidget;
class QGridLayout;
class Q3DScatter;
class QValue3DAxis;

namespace tarvelin {

// The point size of the view's tick labels and axis titles.
inline constexpr double kGraph3DLabelPointSize = 40;

// The elevations (degrees) the camera keeps between. Seen level, a floor axis
// turned toward the viewer is seen end-on; seen from higher than the upper
// one, the vertical axis's title, which stands along it, is foreshortened
// and tips over. Within these every axis shows its title, readable, and at
// least two tick labels, none touching.
inline constexpr float kGraph3DLowestElevation = 30;
inline constexpr float kGraph3DHighestElevation = 45;
// How far (degrees) the camera's turn keeps from a quarter turn, on either
// side: near one, where a floor axis is seen side-on, its title is drawn
// squashed and mirrored, and exactly half round no label at all.
inline constexpr float kGraph3DQuarterTurnClearance = 0.2f;

// Whether an OpenGL context can be made on this display.
bool Graph3DAvailable();

class Graph3DView : public QObject {
    Q_OBJECT

public:
    explicit Graph3DView(QWidget* parent);
    ~Graph3DView() override;

    // The widget that holds the view and, below it, its legend.
    QWidget* Widget() const { return holder_; }
    // Which colour is which Y item: shown for two items or more, one
    // "LegendEntry" row each (a swatch of the item's colour, its text).
    QWidget* Legend() const { return legend_; }
    // One series per Y item; missing values are left out. Above 1,000
    // points the points are drawn as flat points and the view is kept
    // static between changes, which large maps need to turn smoothly.
    void Load(const PlotGraphData& data);
    int SeriesCount() const;
    int PointCount(int series) const;
    // The point size its tick labels and axis titles are drawn with.
    double LabelPointSize() const;
    // The axis of the X item (0), the Y item (1) or the middle item (2).
    QValue3DAxis* Axis(int a) const;
    Q3DScatter* Scatter() const { return scatter_; }
    // The view drawn into an image of `size`.
    QImage Render(const QSize& size);
    // The view with its legend below it as the window shows them, drawn at
    // `factor` times their size on screen: what is printed.
    QImage Picture(double factor);

private:
    // Labels each axis on the grid lines that have room on screen as the
    // camera stands and its font takes.
    void Relabel();

    Q3DScatter* scatter_ = nullptr;
    RoundRange ranges_[3];
    QWidget* container_ = nullptr;
    QWidget* holder_ = nullptr;
    QWidget* legend_ = nullptr;
    QGridLayout* legendRows_ = nullptr;
};

}  // namespace tarvelin
