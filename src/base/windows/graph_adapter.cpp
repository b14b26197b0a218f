#include "base/windows/graph_adapter.h"

#include <QMouseEvent>
#include <QPicture>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/axis_ticks.h"
#include "base/errors.h"
#include "base/least_squares.h"
#include "base/operator.h"
#include "base/plot_globals.h"

namespace tarvelin {

// The layer item that draws the shapes over the plot on every replot.
class TarvGraph::Overlay : public QCPLayerable {
public:
    Overlay(TarvGraph* graph) : QCPLayerable(graph, "overlay"), graph_(graph) {}

protected:
    void applyDefaultAntialiasingHint(QCPPainter* painter) const override { painter->setAntialiasing(false); }
    void draw(QCPPainter* painter) override { graph_->DrawOverlay(painter); }

private:
    TarvGraph* graph_;
};

// Round ticks for a linear axis, as many as its length leaves room for
// between labels in its tick-label font.
class TarvGraph::Ticker : public QCPAxisTicker {
public:
    explicit Ticker(QCPAxis* axis) : axis_(axis) {}

    // Whether the axis has another length now than the ticks were chosen for.
    bool Stale() const { return axis_->ticker().data() == this && std::abs(AxisLength() - length_) > 0.5; }

protected:
    void generate(const QCPRange& range, const QLocale&, QChar, int, QVector<double>& ticks, QVector<double>* subTicks,
                  QVector<QString>* tickLabels) override {
        length_ = AxisLength();
        const bool horizontal = axis_->orientation() == Qt::Horizontal;
        const QFontMetrics metrics(axis_->tickLabelFont());
        const auto extent = [&](std::string_view text) {
            const QRect r = metrics.boundingRect(0, 0, 0, 0, Qt::TextDontClip,
                                                 QString::fromUtf8(text.data(), static_cast<int>(text.size())));
            return static_cast<double>(horizontal ? r.width() : r.height());
        };
        const AxisTicks chosen = ChooseAxisTicks(range.lower, range.upper, length_, extent, metrics.averageCharWidth());
        ticks.clear();
        for (double t : chosen.ticks) ticks.push_back(t);
        if (tickLabels) {
            tickLabels->clear();
            for (const std::string& l : chosen.labels) tickLabels->push_back(QString::fromStdString(l));
        }
        if (subTicks) {
            subTicks->clear();
            if (chosen.step > 0) {
                // Sub-ticks run on past the first and last ticks to the ends.
                QVector<double> wide;
                const double first = ticks.isEmpty() ? std::ceil(range.lower / chosen.step) * chosen.step : ticks.front();
                wide.push_back(first - chosen.step);
                for (double t : ticks) wide.push_back(t);
                wide.push_back((ticks.isEmpty() ? first : ticks.back()) + chosen.step);
                *subTicks = createSubTickVector(getSubTickCount(chosen.step), wide);
                trimTicks(range, *subTicks, false);
            }
        }
    }

private:
    double AxisLength() const {
        const QRect r = axis_->axisRect()->rect();
        return axis_->orientation() == Qt::Horizontal ? r.width() : r.height();
    }

    QCPAxis* axis_;
    double length_ = -1;
};

namespace {

// Hot hit: a click this close to a point (pixels) hits it.
constexpr double kHitDistance = 8;

// An automatic axis reaches past its extreme points by this part of its
// span on each side (of its decades on a logarithmic axis), so that the
// symbols, bars and labels there are drawn whole inside the frame.
constexpr double kAxisMargin = 0.05;

QCPRange WithMargin(const QCPRange& r, bool logarithmic) {
    if (logarithmic && r.lower > 0) {
        const double factor = std::pow(r.upper / r.lower, kAxisMargin);
        return {r.lower / factor, r.upper * factor};
    }
    const double margin = r.size() * kAxisMargin;
    return {r.lower - margin, r.upper + margin};
}

// The origin of an axis: data 0, or the end of an axis that does not reach it.
double Origin(const QCPRange& r) { return r.upper < 0 ? r.upper : r.lower > 0 ? r.lower : 0; }

}  // namespace

QColor TarvGraph::PaletteColour(int index) {
    // The classic 16 colours, for a white plot: index 15 (white on a dark
    // plot) is the foreground, 14 (yellow) a darker amber that shows on white.
    static const QColor palette[16] = {
        QColor(0, 0, 0),       QColor(0, 0, 170),    QColor(0, 150, 0),    QColor(0, 150, 150),
        QColor(200, 0, 0),     QColor(170, 0, 170),  QColor(150, 90, 0),   QColor(150, 150, 150),
        QColor(85, 85, 85),    QColor(60, 60, 255),  QColor(40, 190, 40),  QColor(40, 180, 200),
        QColor(255, 80, 80),   QColor(230, 60, 230), QColor(200, 150, 0),  QColor(0, 0, 0)};
    return palette[std::clamp(index, 0, 15)];
}

TarvGraph::TarvGraph(QWidget* parent) : QCustomPlot(parent) {
    setInteractions(QCP::Interactions());
    setMouseTracking(true);
    // The plot's own top layer, buffered apart from the data, carries the
    // shapes: redrawing the zoom box does not redraw the points.
    layer("overlay")->setMode(QCPLayer::lmBuffered);
    overlay_ = new Overlay(this);
    connect(this, &QCustomPlot::mousePress, this, &TarvGraph::OnMousePress);
    connect(this, &QCustomPlot::mouseMove, this, &TarvGraph::OnMouseMove);
    connect(this, &QCustomPlot::mouseRelease, this, &TarvGraph::OnMouseRelease);
    connect(this, &QCustomPlot::afterReplot, this, [this] { transientShapes_.clear(); });
    xAxis->setRange(0, 1);
    yAxis->setRange(0, 1);
    xTicker_.reset(new Ticker(xAxis));
    yTicker_.reset(new Ticker(yAxis));
    xAxis->setTicker(xTicker_);
    yAxis->setTicker(yTicker_);
    legend->setFillOrder(QCPLegend::foColumnsFirst);
}

QSize TarvGraph::minimumSizeHint() const {
    const int line = QFontMetrics(xAxis->tickLabelFont()).height();
    int height = 4 * line + 12;
    if (title_) height += QFontMetrics(title_->font()).height() + 6;
    return {QCustomPlot::minimumSizeHint().width(), height};
}

void TarvGraph::updateLayout() {
    QCustomPlot::updateLayout();
    // The ticks are chosen before the layout sizes the axes; where it gave
    // them another length (a resize, labels of another width), they are
    // chosen again for the length they have. The labels' widths settle the
    // margins on the second pass.
    for (int pass = 0; pass < 2 && (xTicker_->Stale() || yTicker_->Stale()); ++pass) QCustomPlot::updateLayout();
}

TarvGraph::~TarvGraph() = default;

void TarvGraph::SetGraphType(int code) {
    graphType_ = code;
    const bool logarithmic = code == 7;
    yAxis->setScaleType(logarithmic ? QCPAxis::stLogarithmic : QCPAxis::stLinear);
    // A logarithmic axis is ticked at its decades.
    if (logarithmic)
        yAxis->setTicker(QSharedPointer<QCPAxisTickerLog>(new QCPAxisTickerLog));
    else
        yAxis->setTicker(yTicker_);
}

void TarvGraph::SetSetsAndPoints(int sets, int points) {
    points_ = std::max(points, 0);
    sets_.assign(static_cast<std::size_t>(std::max(sets, 0)), SetData{});
    for (std::size_t s = 0; s < sets_.size(); ++s) {
        SetData& d = sets_[s];
        const auto n = static_cast<std::size_t>(points_);
        d.y.assign(n, 0);
        d.x.resize(n);
        for (std::size_t p = 0; p < n; ++p) d.x[p] = static_cast<double>(p + 1);
        d.z.assign(n, 0);
        d.upper.assign(n, 0);
        d.lower.assign(n, 0);
        d.missing.assign(n, false);
    }
    pointLabels_.assign(static_cast<std::size_t>(points_), QString());
}

bool TarvGraph::CheckedPoint(int set, int point) const {
    if (set < 1 || set > Sets() || point < 1 || point > points_) ThrowRunTimeError(kSubscriptOutOfRange);
    return true;
}

void TarvGraph::SetValue(int set, int point, double y) {
    CheckedPoint(set, point);
    sets_[static_cast<std::size_t>(set - 1)].y[static_cast<std::size_t>(point - 1)] = y;
}

double TarvGraph::Value(int set, int point) const {
    CheckedPoint(set, point);
    return sets_[static_cast<std::size_t>(set - 1)].y[static_cast<std::size_t>(point - 1)];
}

void TarvGraph::SetXPosition(int point, double x) {
    for (int s = 1; s <= Sets(); ++s) SetXPosition(s, point, x);
}

void TarvGraph::SetXPosition(int set, int point, double x) {
    CheckedPoint(set, point);
    sets_[static_cast<std::size_t>(set - 1)].x[static_cast<std::size_t>(point - 1)] = x;
}

double TarvGraph::XPosition(int set, int point) const {
    CheckedPoint(set, point);
    return sets_[static_cast<std::size_t>(set - 1)].x[static_cast<std::size_t>(point - 1)];
}

void TarvGraph::SetThird(int set, int point, double z) {
    CheckedPoint(set, point);
    sets_[static_cast<std::size_t>(set - 1)].z[static_cast<std::size_t>(point - 1)] = z;
}

void TarvGraph::SetMissing(int set, int point, bool missing) {
    CheckedPoint(set, point);
    sets_[static_cast<std::size_t>(set - 1)].missing[static_cast<std::size_t>(point - 1)] = missing;
}

void TarvGraph::SetSetColour(int set, int paletteIndex) {
    if (set < 1 || set > Sets()) ThrowRunTimeError(kSubscriptOutOfRange);
    sets_[static_cast<std::size_t>(set - 1)].colour = paletteIndex;
}

void TarvGraph::SetSymbolStyle(int style) { symbolStyle_ = style; }
void TarvGraph::SetErrorBarsShown(bool shown) { errorBars_ = shown; }

void TarvGraph::SetUpperBar(int set, int point, double error) {
    CheckedPoint(set, point);
    sets_[static_cast<std::size_t>(set - 1)].upper[static_cast<std::size_t>(point - 1)] = error;
}

double TarvGraph::UpperBar(int set, int point) const {
    CheckedPoint(set, point);
    return sets_[static_cast<std::size_t>(set - 1)].upper[static_cast<std::size_t>(point - 1)];
}

void TarvGraph::SetLowerBar(int set, int point, double error) {
    CheckedPoint(set, point);
    sets_[static_cast<std::size_t>(set - 1)].lower[static_cast<std::size_t>(point - 1)] = error;
}

void TarvGraph::SetPointLabel(int point, const QString& label) {
    if (point < 1 || point > points_) ThrowRunTimeError(kSubscriptOutOfRange);
    pointLabels_[static_cast<std::size_t>(point - 1)] = label;
}

void TarvGraph::SetLabelsShown(bool shown) { labelsShown_ = shown; }
void TarvGraph::SetBottomTitle(const QString& text) { xAxis->setLabel(text); }
void TarvGraph::SetLeftTitle(const QString& text) { yAxis->setLabel(text); }

void TarvGraph::SetGraphTitle(const QString& text) {
    if (!title_) {
        plotLayout()->insertRow(0);
        title_ = new QCPTextElement(this, text, QFont(font().family(), 11, QFont::Bold));
        plotLayout()->addElement(0, 0, title_);
        updateGeometry();
    }
    title_->setText(text);
}

void TarvGraph::SetLegendText(int set, const QString& text) {
    if (set < 1 || set > Sets()) ThrowRunTimeError(kSubscriptOutOfRange);
    sets_[static_cast<std::size_t>(set - 1)].legend = text;
}

QString TarvGraph::LegendText(int set) const {
    if (set < 1 || set > Sets()) ThrowRunTimeError(kSubscriptOutOfRange);
    return sets_[static_cast<std::size_t>(set - 1)].legend;
}

bool TarvGraph::Missing(int set, int point) const {
    CheckedPoint(set, point);
    return sets_[static_cast<std::size_t>(set - 1)].missing[static_cast<std::size_t>(point - 1)];
}

void TarvGraph::SetCursorStyle(int style) { setCursor(style == 3 ? Qt::CrossCursor : Qt::ArrowCursor); }

double TarvGraph::SDKInfo(int i) const {
    const QCPRange xr = xAxis->range(), yr = yAxis->range();
    const QRect r = axisRect()->rect();
    switch (i) {
        case 1: return xr.upper;
        case 2: return xr.lower;
        case 3: return yr.upper;
        case 4: return yr.lower;
        case 5: return r.width();
        case 6: return r.height();
        case 7: return xAxis->coordToPixel(Origin(xr));
        case 8: return height() - yAxis->coordToPixel(Origin(yr));
        default: ThrowRunTimeError(kSubscriptOutOfRange);
    }
}

QPointF TarvGraph::DeviceToPixel(double x, double y) const { return {x, height() - y}; }
QPointF TarvGraph::PixelToDevice(const QPointF& pixel) const { return {pixel.x(), height() - pixel.y()}; }

QPointF TarvGraph::DataToDevice(double x, double y) const {
    return PixelToDevice({xAxis->coordToPixel(x), yAxis->coordToPixel(y)});
}

QPointF TarvGraph::DeviceToData(double x, double y) const {
    const QPointF p = DeviceToPixel(x, y);
    return {xAxis->pixelToCoord(p.x()), yAxis->pixelToCoord(p.y())};
}

void TarvGraph::SetXAxisRange(double min, double max) {
    autoX_ = false;
    xAxis->setRange(min, max);
    replot(QCustomPlot::rpQueuedReplot);
}

void TarvGraph::SetYAxisRange(double min, double max) {
    autoY_ = false;
    yAxis->setRange(min, max);
    replot(QCustomPlot::rpQueuedReplot);
}

void TarvGraph::SetAxesAutomatic() {
    autoX_ = autoY_ = true;
    Rebuild();
    Rescale();
}

void TarvGraph::Rescale() {
    for (QCPAxis* axis : {xAxis, yAxis}) {
        if (!(axis == xAxis ? autoX_ : autoY_) || graphCount() == 0) continue;
        // An axis over a single value is given the width of the range it
        // had, centred on the value: from a fixed range, so that redrawing
        // never widens it again (a width of 2, a ratio of 3 on a logarithmic
        // axis).
        axis->setRange(1, 3);
        axis->rescale();
        axis->setRange(WithMargin(axis->range(), axis->scaleType() == QCPAxis::stLogarithmic));
    }
}

void TarvGraph::Rebuild() {
    clearPlottables();
    clearItems();
    const bool scatter = graphType_ == 9 || graphType_ == 21;
    const bool lines = !scatter && symbolStyle_ != 2 && symbolStyle_ != 3;
    const bool symbols = symbolStyle_ == 2 || symbolStyle_ == 3 || symbolStyle_ == 5 || scatter;
    int legends = 0;
    for (const SetData& d : sets_) legends += d.legend.isEmpty() ? 0 : 1;
    for (const SetData& d : sets_) {
        QCPGraph* g = addGraph();
        const QColor colour = PaletteColour(d.colour);
        g->setPen(QPen(colour, 1));
        g->setLineStyle(lines ? QCPGraph::lsLine : QCPGraph::lsNone);
        if (symbols)
            g->setScatterStyle(symbolStyle_ == 3 || symbolStyle_ == 5 ? QCPScatterStyle(QCPScatterStyle::ssCircle, 5)
                                                                      : QCPScatterStyle(QCPScatterStyle::ssDisc, 3));
        QVector<double> keys, values, minus, plus;
        for (std::size_t p = 0; p < d.y.size(); ++p) {
            if (d.missing[p]) {
                // A line breaks at a missing point; a scatter leaves it out.
                if (scatter) continue;
                keys.push_back(d.x[p]);
                values.push_back(std::numeric_limits<double>::quiet_NaN());
            } else {
                keys.push_back(d.x[p]);
                values.push_back(d.y[p]);
            }
            minus.push_back(d.lower[p]);
            plus.push_back(d.upper[p]);
        }
        g->setData(keys, values);
        g->setName(d.legend);
        if (fitOrder_ > 0) AddFitCurve(d, colour);
        if (errorBars_) {
            auto* bars = new QCPErrorBars(xAxis, yAxis);
            bars->removeFromLegend();
            bars->setDataPlottable(g);
            bars->setData(minus, plus);
            bars->setPen(QPen(colour, 1));
        }
    }
    // A shown legend stands in a row of its own under the axes, its entries
    // side by side, never over the data (a totals line runs along the top);
    // a hidden one waits in the axes' inset layout, where it takes no room.
    const bool legendShown = legends > 1;
    if (legendShown != (legend->layout() == plotLayout())) {
        if (legendShown) {
            axisRect()->insetLayout()->take(legend);
            axisRect()->insetLayout()->simplify();
            plotLayout()->addElement(plotLayout()->rowCount(), 0, legend);
            plotLayout()->setRowStretchFactor(plotLayout()->rowCount() - 1, 0.001);
        } else {
            plotLayout()->take(legend);
            plotLayout()->simplify();
            axisRect()->insetLayout()->addElement(legend, Qt::AlignRight | Qt::AlignTop);
        }
    }
    legend->setVisible(legendShown);
    const bool axes = placeholder_.isEmpty();
    for (QCPAxis* axis : {xAxis, yAxis}) {
        axis->setVisible(axes);
        axis->grid()->setVisible(axes);
    }
    if (!axes) {
        auto* text = new QCPItemText(this);
        text->position->setType(QCPItemPosition::ptAxisRectRatio);
        text->position->setCoords(0.5, 0.5);
        text->setPositionAlignment(Qt::AlignCenter);
        text->setText(placeholder_);
    }
    if (labelsShown_ && !sets_.empty()) {
        const SetData& first = sets_.front();
        for (std::size_t p = 0; p < pointLabels_.size(); ++p) {
            if (pointLabels_[p].isEmpty() || first.missing[p]) continue;
            auto* text = new QCPItemText(this);
            text->position->setCoords(first.x[p], first.y[p]);
            text->setPositionAlignment(Qt::AlignLeft | Qt::AlignBottom);
            text->setText(pointLabels_[p]);
        }
    }
}

void TarvGraph::AddFitCurve(const SetData& d, const QColor& colour) {
    std::vector<float> x, y;
    for (std::size_t p = 0; p < d.y.size(); ++p) {
        if (d.missing[p]) continue;
        x.push_back(static_cast<float>(d.x[p]));
        y.push_back(static_cast<float>(d.y[p]));
    }
    // Points at fewer distinct positions than the order needs would make the
    // fit singular: the order is lowered to what they carry.
    std::vector<float> distinct = x;
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    std::int16_t order = static_cast<std::int16_t>(std::min<int>({fitOrder_, 2, static_cast<int>(distinct.size()) - 1}));
    if (order < 1) return;
    Array1<float, 3> c{};
    LeastSquares(order, static_cast<int>(x.size()), Span1<const float>(x.data(), x.size()),
                 Span1<const float>(y.data(), y.size()), c);
    const auto [lo, hi] = std::minmax_element(x.begin(), x.end());
    QVector<double> keys, values;
    constexpr int steps = 100;
    for (int k = 0; k <= steps; ++k) {
        const double xk = *lo + (*hi - *lo) * k / steps;
        keys.push_back(xk);
        values.push_back(c[1] + c[2] * xk + c[3] * xk * xk);
    }
    QCPGraph* curve = addGraph();
    curve->setPen(QPen(colour, 1));
    curve->setLineStyle(QCPGraph::lsLine);
    curve->setData(keys, values);
    curve->removeFromLegend();
}

void TarvGraph::Draw() {
    Rebuild();
    Rescale();
    boxShown_ = false;
    replot();
}

void TarvGraph::AddShape(const Shape& shape) {
    if (painting_) {
        paintShapes_.push_back(shape);
        return;
    }
    transientShapes_.push_back(shape);
    replot(QCustomPlot::rpQueuedReplot);
}

void TarvGraph::GSLineAbs(double x1, double y1, double x2, double y2, int colour) {
    AddShape(Shape{false, x1, y1, x2, y2, QString(), colour});
}

void TarvGraph::GSRText(double x, double y, std::string_view text, int colour) {
    // Labels come from fixed-column texts: a run of blanks shows as one, so
    // that a marker's name and order read as one label along it.
    QString label = QString::fromUtf8(text.data(), static_cast<int>(text.size()));
    static const QRegularExpression blanks(" {2,}");
    label.replace(blanks, " ");
    AddShape(Shape{true, x, y, x, y, label, colour});
}

void TarvGraph::GSBox2D(double left, double bottom, double width, double height, int /*style*/, int colour) {
    const QRectF box(left, bottom, width, height);
    // Drawing the box that is on the graph again removes it, as drawing in
    // the inverting mode does.
    if (boxShown_ && box == box_) {
        boxShown_ = false;
    } else {
        box_ = box;
        boxShown_ = true;
        boxColour_ = colour;
    }
    layer("overlay")->replot();
}

void TarvGraph::DrawOverlay(QCPPainter* painter) {
    paintShapes_.clear();
    if (paintEvents_ && SDKPaint) {
        painting_ = true;
        SDKPaint();
        painting_ = false;
    }
    painter->save();
    painter->setClipRect(axisRect()->rect());
    // The graph's own font, on screen and in print alike, whatever the
    // device would give.
    painter->setFont(font());
    const auto colourOf = [&](int index) { return monochrome_ ? QColor(Qt::black) : PaletteColour(index); };
    for (const auto* shapes : {&paintShapes_, &transientShapes_}) {
        for (const Shape& s : *shapes) {
            painter->setPen(QPen(colourOf(s.colour), 1));
            const QPointF a = DeviceToPixel(s.x1, s.y1);
            if (s.text) {
                // The text rises from its point, reading upwards along the marker.
                painter->save();
                painter->translate(a);
                painter->rotate(-90);
                painter->drawText(QPointF(2, -2), s.label);
                painter->restore();
            } else {
                painter->drawLine(a, DeviceToPixel(s.x2, s.y2));
            }
        }
    }
    painter->restore();
    if (boxShown_) {
        painter->setPen(QPen(colourOf(boxColour_), 1, Qt::DashLine));
        painter->setBrush(Qt::NoBrush);
        const QPointF a = DeviceToPixel(box_.left(), box_.top());
        const QPointF b = DeviceToPixel(box_.left() + box_.width(), box_.top() + box_.height());
        painter->drawRect(QRectF(a, b).normalized());
    }
}

void TarvGraph::OnMousePress(QMouseEvent* event) {
    const QPointF p = event->position();
    if (hotHit_) {
        int bestSet = 0, bestPoint = 0;
        double best = kHitDistance;
        for (int s = 1; s <= Sets(); ++s) {
            const SetData& d = sets_[static_cast<std::size_t>(s - 1)];
            for (std::size_t i = 0; i < d.y.size(); ++i) {
                if (d.missing[i]) continue;
                const double dist = std::hypot(xAxis->coordToPixel(d.x[i]) - p.x(), yAxis->coordToPixel(d.y[i]) - p.y());
                if (dist <= best) {
                    best = dist;
                    bestSet = s;
                    bestPoint = static_cast<int>(i) + 1;
                }
            }
        }
        if (bestSet > 0) emit HotHit(bestSet, bestPoint);
    }
    if (!pressTrack_) return;
    const QPointF d = PixelToDevice(p);
    emit SDKPress(1, d.x(), d.y(), xAxis->pixelToCoord(p.x()), yAxis->pixelToCoord(p.y()));
}

void TarvGraph::OnMouseRelease(QMouseEvent* event) {
    if (!pressTrack_) return;
    const QPointF p = event->position();
    const QPointF d = PixelToDevice(p);
    emit SDKPress(2, d.x(), d.y(), xAxis->pixelToCoord(p.x()), yAxis->pixelToCoord(p.y()));
}

void TarvGraph::OnMouseMove(QMouseEvent* event) {
    if (!pressTrack_) return;
    const QPointF p = event->position();
    const QPointF d = PixelToDevice(p);
    emit SDKTrack(d.x(), d.y(), xAxis->pixelToCoord(p.x()), yAxis->pixelToCoord(p.y()));
}

void TarvGraph::RenderTo(QPaintDevice& device, const QRect& target, bool monochrome) {
    // The graph is drawn at its size on screen into a picture, where its
    // fonts take the sizes they have on screen; the picture is then scaled
    // as a whole. Drawn straight onto a device of another resolution, its
    // fonts would be sized for that device and then scaled a second time.
    QPicture picture;
    {
        QCPPainter painter;
        if (!painter.begin(&picture)) ThrowRunTimeError("The graph could not be drawn for printing");
        painter.setMode(QCPPainter::pmVectorized);
        painter.setMode(QCPPainter::pmNoCaching);
        monochrome_ = monochrome;
        std::vector<QPen> pens;
        if (monochrome)
            for (int i = 0; i < graphCount(); ++i) {
                pens.push_back(graph(i)->pen());
                graph(i)->setPen(QPen(Qt::black, 1));
            }
        toPainter(&painter, width(), height());
        for (int i = 0; i < static_cast<int>(pens.size()); ++i) graph(i)->setPen(pens[static_cast<std::size_t>(i)]);
        monochrome_ = false;
        painter.end();
    }
    DrawScaled(device, target, size(), [&](QPainter& painter) {
        // A picture plays at its own size in inches: on a device of another
        // resolution it would grow by their ratio.
        painter.scale(static_cast<double>(picture.logicalDpiX()) / device.logicalDpiX(),
                      static_cast<double>(picture.logicalDpiY()) / device.logicalDpiY());
        painter.drawPicture(0, 0, picture);
    });
}

void DrawScaled(QPaintDevice& device, const QRect& target, const QSize& shown,
                const std::function<void(QPainter&)>& draw) {
    if (shown.isEmpty()) return;
    QPainter painter;
    if (!painter.begin(&device)) ThrowRunTimeError("The printer could not be opened");
    const double scale =
        std::min(target.width() / static_cast<double>(shown.width()), target.height() / static_cast<double>(shown.height()));
    painter.translate(target.left() + (target.width() - scale * shown.width()) / 2,
                      target.top() + (target.height() - scale * shown.height()) / 2);
    painter.scale(scale, scale);
    draw(painter);
    painter.end();
}

bool ZoomPrintGraph(TarvGraph& graph) {
    return ZoomPrintWith([&graph](QPaintDevice& device, const QRect& target, bool monochrome) {
        graph.RenderTo(device, target, monochrome);
    });
}

bool ZoomPrintWith(const std::function<void(QPaintDevice&, const QRect&, bool)>& render) {
    constexpr const char* title = "ZoomPrintGraph";
    QPrinter printer(QPrinter::HighResolution);
    if (QPrinterInfo::availablePrinters().isEmpty()) {
        // No printer on this system: the graph goes into a PDF file.
        FileDialogRequest request;
        request.save = true;
        request.title = "Print Graph To PDF File";
        request.filter = "PDF Files (*.PDF)|*.PDF|";
        request.defaultExtension = "PDF";
        request.confirmOverwrite = true;
        const auto file = Operator().GetFileName(request);
        if (!file) return false;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(*file));
    }
    const bool monochrome = PlotGlobals.ForceBlackAndWhite;
    printer.setColorMode(monochrome ? QPrinter::GrayScale : QPrinter::Color);
    printer.setPageOrientation(QPageLayout::Landscape);
    RunTimeGuard(title, [&] {
        const QRect area = printer.pageLayout().paintRectPixels(printer.resolution());
        render(printer, QRect(0, 0, area.width(), area.height()), monochrome);
    });
    return true;
}

}  // namespace tarvelin
