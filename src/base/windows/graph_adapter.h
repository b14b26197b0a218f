#pragma once
// The program's graph control, on QCustomPlot: every window of the program
// plots through it. It holds j data sets of m points each and offers what
// the plot windows ask of a graph: graph types, per-set colours and symbol
// styles, missing points, error bars, point labels, titles and legend, axis
// ranges, the press, track, paint and hot-hit events, the layout values
// SDKInfo with the data-to-device mapping they give, and lines, texts and a
// zoom box drawn over the plot in device units.
//
// Graph types: 9 scatter, 6 line, 7 line with a logarithmic y axis, 21
// three-dimensional (drawn as its x-y projection; the third coordinate is
// kept). Symbol and line styles: 0 dots, 1 lines, 2 small dots, 3 circles,
// 4 lines, 5 lines with circles. Linear axes take round tick steps that
// leave room between their labels at the size the graph has. The palette is that of GraphControl, drawn
// on a white plot.

#include <QColor>
#include <QRectF>
#include <QString>

#include <functional>
#include <vector>

#include <qcustomplot.h>

#include "base/graph_control.h"

namespace tarvelin {

class TarvGraph : public QCustomPlot, public GraphControl {
    Q_OBJECT

public:
    explicit TarvGraph(QWidget* parent = nullptr);
    ~TarvGraph() override;

    // The palette colour of an index 0..15.
    static QColor PaletteColour(int index);

    // --- data
    void SetGraphType(int code);
    int GraphType() const { return graphType_; }
    void SetSetsAndPoints(int sets, int points);
    int Sets() const { return static_cast<int>(sets_.size()); }
    int Points() const { return points_; }
    void SetValue(int set, int point, double y);
    double Value(int set, int point) const;
    // The x position of a point of every set, or of one set.
    void SetXPosition(int point, double x);
    void SetXPosition(int set, int point, double x);
    double XPosition(int set, int point) const;
    void SetThird(int set, int point, double z);
    void SetMissing(int set, int point, bool missing);
    void SetSetColour(int set, int paletteIndex);
    void SetSymbolStyle(int style);
    int SymbolStyle() const { return symbolStyle_; }
    void SetErrorBarsShown(bool shown);
    void SetUpperBar(int set, int point, double error);
    void SetLowerBar(int set, int point, double error);
    double UpperBar(int set, int point) const;
    void SetPointLabel(int point, const QString& label);
    void SetLabelsShown(bool shown);
    // A graph with nothing to show: no axes, this text in their place; empty
    // for an ordinary graph.
    void SetPlaceholder(const QString& text) { placeholder_ = text; }

    // --- titles and legend
    void SetBottomTitle(const QString& text);
    void SetLeftTitle(const QString& text);
    void SetDepthTitle(const QString& text) { depthTitle_ = text; }
    void SetGraphTitle(const QString& text);
    void SetLegendText(int set, const QString& text);
    QString LegendText(int set) const;
    bool Missing(int set, int point) const;

    // The least-squares polynomial of this order (1 a straight line, 2 a
    // parabola) drawn through the points of each set; 0 none. A set with
    // fewer points than the order needs gets the highest order they carry.
    void SetFitOrder(int order) { fitOrder_ = order; }
    int FitOrder() const { return fitOrder_; }

    // --- event switches
    void SetPressTrackEvents(bool on) { pressTrack_ = on; }
    bool PressTrackEvents() const { return pressTrack_; }
    void SetHotHitEvents(bool on) { hotHit_ = on; }
    bool HotHitEvents() const { return hotHit_; }
    void SetPaintEvents(bool on) { paintEvents_ = on; }
    // 3 the picking cursor, 0 the ordinary one.
    void SetCursorStyle(int style);

    // Runs on every paint of the graph while paint events are on; its
    // drawing calls land on that paint.
    std::function<void()> SDKPaint;

    // --- GraphControl
    double SDKInfo(int i) const override;
    void SetXAxisRange(double min, double max) override;
    void SetYAxisRange(double min, double max) override;
    void SetAxesAutomatic() override;
    void Draw() override;
    void GSLineAbs(double x1, double y1, double x2, double y2, int colour) override;
    void GSRText(double x, double y, std::string_view text, int colour) override;
    void GSBox2D(double left, double bottom, double width, double height, int style, int colour) override;
    void GSSetROP(int mode) override { rop_ = mode; }

    // GSRText draws a run of blanks of its text as one blank.

    // Device units (y upwards) and widget pixels, and data and device units.
    QPointF DeviceToPixel(double x, double y) const;
    QPointF PixelToDevice(const QPointF& pixel) const;
    QPointF DataToDevice(double x, double y) const;
    QPointF DeviceToData(double x, double y) const;

    // Whether the zoom box is on the graph now (for tests and printing).
    bool ZoomBoxShown() const { return boxShown_; }

    // Renders the graph as it shows on screen into a rectangle of a printer
    // or other device (DrawScaled), every set and marker in black when
    // `monochrome` is set.
    void RenderTo(QPaintDevice& device, const QRect& target, bool monochrome);

    // Room for the graph title, the bottom axis's labels and at least one
    // label of the left axis.
    QSize minimumSizeHint() const override;

protected:
    void updateLayout() override;

signals:
    // 1 button down, 2 button up; device and data position.
    void SDKPress(int status, double deviceX, double deviceY, double dataX, double dataY);
    void SDKTrack(double deviceX, double deviceY, double dataX, double dataY);
    void HotHit(int set, int point);

private:
    class Overlay;
    class Ticker;
    struct Shape {
        bool text = false;
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        QString label;
        int colour = 0;
    };
    struct SetData {
        std::vector<double> y, x, z, upper, lower;
        std::vector<bool> missing;
        int colour = 3;
        QString legend;
    };

    void Rebuild();
    void AddFitCurve(const SetData& d, const QColor& colour);
    void Rescale();
    void DrawOverlay(QCPPainter* painter);
    void AddShape(const Shape& shape);
    void OnMousePress(QMouseEvent* event);
    void OnMouseMove(QMouseEvent* event);
    void OnMouseRelease(QMouseEvent* event);
    bool CheckedPoint(int set, int point) const;

    int graphType_ = 6;
    int points_ = 0;
    int symbolStyle_ = 5;
    std::vector<SetData> sets_;
    std::vector<QString> pointLabels_;
    bool labelsShown_ = false;
    int fitOrder_ = 0;
    bool errorBars_ = false;
    QString depthTitle_;
    QCPTextElement* title_ = nullptr;
    bool pressTrack_ = true, hotHit_ = false, paintEvents_ = false;
    int rop_ = 0;
    bool autoX_ = true, autoY_ = true;  // axis style 1
    Overlay* overlay_ = nullptr;
    bool painting_ = false;
    std::vector<Shape> paintShapes_, transientShapes_;
    bool boxShown_ = false;
    QRectF box_;  // device units
    int boxColour_ = 15;
    bool monochrome_ = false;
    QString placeholder_;
    QSharedPointer<Ticker> xTicker_, yTicker_;
};

// Draws a view that is `shown` pixels large on screen into `target` of
// `device`: `draw` paints it in its screen pixels, with the fonts it has on
// screen, and the whole is scaled to fill the target as far as the view's
// shape allows, centred in it, so that every text keeps its size relative
// to the view. Throws a run-time error when the device cannot be painted.
void DrawScaled(QPaintDevice& device, const QRect& target, const QSize& shown,
                const std::function<void(QPainter&)>& draw);

// Prints a graph: on the system's printer, or, when there is none, into a
// PDF file the operator names; in grey tones with "Force Black and White
// Print". Failures are shown titled "ZoomPrintGraph" and raise a refusal;
// returns false when the operator cancelled.
bool ZoomPrintGraph(TarvGraph& graph);
// The same for any view that renders itself into a rectangle of a device.
bool ZoomPrintWith(const std::function<void(QPaintDevice&, const QRect&, bool monochrome)>& render);

}  // namespace tarvelin
