#include "reports/windows/graph3d.h"

#include <QFontMetricsF>
#include <QGridLayout>
#include <QLabel>
#include <QOpenGLContext>
#include <QPainter>
#include <QPixmap>
#include <QPointF>
#include <QVBoxLayout>
#include <QWidget>
#include <QtDataVisualization/Q3DCamera>
#include <QtDataVisualization/Q3DScatter>
#include <QtDataVisualization/Q3DScene>
#include <QtDataVisualization/Q3DTheme>
#include <QtDataVisualization/QScatter3DSeries>
#include <QtDataVisualization/QScatterDataProxy>
#include <QtDataVisualization/QValue3DAxis>
#include <QtDataVisualization/QValue3DAxisFormatter>

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/axis_ticks.h"

#include "base/sample_record.h"
#include "base/windows/graph_adapter.h"

namespace tarvelin {

namespace {

// Most segments an axis is cut into: the grid lines, all of them round
// values; the labels may stand on fewer of them where the axis is short on
// screen.
constexpr int kMaxSegments = 5;

// The view's scene, in its own units: the floor is 2 across both ways (the
// horizontal axes are given one length) and the vertical axis is the floor's
// side over the aspect ratio.
constexpr double kFloorLength = 2;
constexpr double kAspectRatio = 1.6;
// The height of a label in scene units at a font size in points: labels and
// titles are drawn as textures of this height whatever the window's size,
// so room on screen is room in the scene.
double LabelHeight(double points) { return 0.05 + points / 500; }
// Neighbouring labels keep this much of a label's extent between their
// middles, and a label and the corner of its axis this much; the share
// beyond one covers a font a little wider than the one measured.
constexpr double kLabelSpacing = 1.3;
constexpr double kCornerSpacing = 1;
// How far tick labels turn toward the camera (degrees). The titles stay as
// their axes lie: turned with the labels they met the labels' row.
constexpr float kLabelTurn = 20;

// The labels of an axis whose range is fixed: grid lines on every round step
// of the range, labels at the values given, in the short form of the 2-D
// graphs.
class RoundFormatter : public QValue3DAxisFormatter {
public:
    RoundFormatter() = default;
    RoundFormatter(const RoundRange& range, const std::vector<double>& labels)
        : range_(range), labels_(labels) {}

protected:
    QValue3DAxisFormatter* createNewInstance() const override { return new RoundFormatter; }
    void populateCopy(QValue3DAxisFormatter& copy) const override {
        QValue3DAxisFormatter::populateCopy(copy);
        auto& c = static_cast<RoundFormatter&>(copy);
        c.range_ = range_;
        c.labels_ = labels_;
    }
    void recalculate() override {
        gridPositions().clear();
        subGridPositions().clear();
        labelPositions().clear();
        labelStrings().clear();
        const double span = range_.max - range_.min;
        if (!(span > 0)) return;
        for (int k = 0; k <= range_.Segments(); ++k) gridPositions().append(static_cast<float>(k * range_.step / span));
        const double largest = std::max(std::abs(range_.min), std::abs(range_.max));
        for (double value : labels_) {
            labelPositions().append(static_cast<float>((value - range_.min) / span));
            labelStrings().append(QString::fromStdString(AxisTickLabel(value, range_.step, largest)));
        }
    }

private:
    RoundRange range_;
    std::vector<double> labels_;
};

// Where a unit of axis `a` in the scene goes on screen, as (across, up),
// seen from the camera's turn and elevation (degrees); perspective left
// aside. Its length is the share of the axis seen.
QPointF SeenDirection(int a, double turn, double elevation) {
    const double t = turn * M_PI / 180, e = elevation * M_PI / 180;
    const double se = std::sin(e);
    switch (a) {
        case 0: return {std::cos(t), std::sin(t) * se};
        case 2: return {std::sin(t), std::cos(t) * se};
        default: return {0, std::cos(e)};
    }
}

}  // namespace

bool Graph3DAvailable() {
    QOpenGLContext context;
    return context.create();
}

Graph3DView::Graph3DView(QWidget* parent) : QObject(parent) {
    scatter_ = new Q3DScatter();
    holder_ = new QWidget(parent);
    auto* column = new QVBoxLayout(holder_);
    column->setContentsMargins(0, 0, 0, 0);
    container_ = QWidget::createWindowContainer(scatter_, holder_);
    container_->setObjectName("Graph3D");
    column->addWidget(container_, 1);
    legend_ = new QWidget(holder_);
    legend_->setObjectName("Legend");
    legendRows_ = new QGridLayout(legend_);
    legendRows_->setContentsMargins(4, 2, 4, 2);
    column->addWidget(legend_);
    legend_->hide();
    container_->setMinimumSize(640, 440);
    container_->setFocusPolicy(Qt::StrongFocus);
    scatter_->setShadowQuality(QAbstract3DGraph::ShadowQualityNone);
    // Seen from the front the depth axis runs toward the viewer and its
    // labels fall on one another; from a corner every axis is read.
    Q3DCamera* camera = scatter_->scene()->activeCamera();
    camera->setCameraPreset(Q3DCamera::CameraPresetIsometricRight);
    camera->setYRotation(std::max(camera->yRotation(), kGraph3DLowestElevation));
    camera->setZoomLevel(80);
    // Both horizontal axes one length, whatever their ranges: an axis of a
    // short range drawn short has no room for its labels.
    scatter_->setHorizontalAspectRatio(1);
    scatter_->setAspectRatio(kAspectRatio);
    // Tick labels turn toward the viewer: laid flat along the floor they
    // are seen edge-on from low cameras and cannot be read. Each title lies
    // along its axis, clear of the row of labels beside it.
    for (QValue3DAxis* axis : {scatter_->axisX(), scatter_->axisY(), scatter_->axisZ()}) {
        axis->setLabelAutoRotation(kLabelTurn);
        axis->setTitleVisible(true);
        axis->setTitleFixed(true);
    }
    // The tick labels and axis titles are drawn as textures scaled with the
    // theme's font size: the theme's own size leaves them too small to read
    // in a window of the view's least size.
    QFont font = scatter_->activeTheme()->font();
    font.setPointSizeF(kGraph3DLabelPointSize);
    scatter_->activeTheme()->setFont(font);
    // The operator turns the graph all round and tips it between the
    // elevations from which every axis reads.
    connect(camera, &Q3DCamera::yRotationChanged, this, [camera](float elevation) {
        const float held = std::clamp(elevation, kGraph3DLowestElevation, kGraph3DHighestElevation);
        if (held != elevation) camera->setYRotation(held);
    });
    // Near a quarter turn, on either side of it (the half turn, the most
    // extreme, is approached from below), the camera goes back to clear of
    // it.
    connect(camera, &Q3DCamera::xRotationChanged, this, [camera](float turn) {
        constexpr float c = kGraph3DQuarterTurnClearance;
        const float past = std::fmod(turn + 360, 90.0f);
        // The clear turn itself, as a single spells it, is clear.
        if (past >= c && past <= 90 - c + 1e-3f) return;
        const float quarter = past < c ? turn - past : turn + (90 - past);
        float clear = quarter - c;
        if (clear <= -180) clear += 360;
        if (clear > 180) clear -= 360;
        camera->setXRotation(clear);
    });
    connect(camera, &Q3DCamera::xRotationChanged, this, &Graph3DView::Relabel);
    // The room a label takes follows its font.
    connect(scatter_->activeTheme(), &Q3DTheme::fontChanged, this, &Graph3DView::Relabel);
    connect(camera, &Q3DCamera::yRotationChanged, this, &Graph3DView::Relabel);
}

double Graph3DView::LabelPointSize() const { return scatter_->activeTheme()->font().pointSizeF(); }

Graph3DView::~Graph3DView() = default;

void Graph3DView::Load(const PlotGraphData& data) {
    for (QScatter3DSeries* s : scatter_->seriesList()) {
        scatter_->removeSeries(s);
        delete s;
    }
    scatter_->axisX()->setTitle(QString::fromStdString(data.XText));
    scatter_->axisZ()->setTitle(QString::fromStdString(data.MiddleText));
    // Of several items the vertical axis is titled for what they share, and
    // the legend tells their colours apart.
    scatter_->axisY()->setTitle(QString::fromStdString(SharedItemTitle(data.YTexts)));
    while (QLayoutItem* row = legendRows_->takeAt(0)) {
        delete row->widget();
        delete row;
    }
    const bool many = data.m > 1000;
    scatter_->setOptimizationHints(many ? QAbstract3DGraph::OptimizationStatic : QAbstract3DGraph::OptimizationDefault);
    const auto missing = [](float v) { return v == kNotAnalyzedValue || !std::isfinite(v); };
    constexpr double inf = std::numeric_limits<double>::infinity();
    double lo[3] = {inf, inf, inf}, hi[3] = {-inf, -inf, -inf};
    for (int s = 0; s < data.j; ++s) {
        const auto si = static_cast<std::size_t>(s);
        auto* array = new QScatterDataArray;
        array->reserve(data.m);
        for (int p = 0; p < data.m; ++p) {
            const auto pi = static_cast<std::size_t>(p);
            // The scene holds single precision.
            const auto x = static_cast<float>(data.X.at(pi)), y = static_cast<float>(data.Y.at(si).at(pi)),
                       z = static_cast<float>(data.Middle.at(si).at(pi));
            if (missing(x) || missing(y) || missing(z)) continue;
            array->append(QScatterDataItem(QVector3D(x, y, z)));
            const float v[3] = {x, y, z};
            for (int a = 0; a < 3; ++a) {
                lo[a] = std::min<double>(lo[a], v[a]);
                hi[a] = std::max<double>(hi[a], v[a]);
            }
        }
        auto* series = new QScatter3DSeries;
        series->dataProxy()->resetArray(array);
        series->setName(QString::fromStdString(data.YTexts.at(si)));
        const QColor colour = TarvGraph::PaletteColour(3 + 2 * (s % 6));
        series->setBaseColor(colour);
        // Three items a row, in the order of the sets.
        constexpr int kLegendColumns = 3;
        auto* entry = new QWidget(legend_);
        entry->setObjectName("LegendEntry");
        auto* line = new QHBoxLayout(entry);
        line->setContentsMargins(0, 0, 8, 0);
        auto* swatch = new QLabel(entry);
        swatch->setObjectName("LegendSwatch");
        QPixmap box(12, 12);
        box.fill(colour);
        swatch->setPixmap(box);
        line->addWidget(swatch);
        auto* text = new QLabel(series->name(), entry);
        text->setObjectName("LegendText");
        line->addWidget(text, 1);
        legendRows_->addWidget(entry, s / kLegendColumns, s % kLegendColumns);
        series->setMesh(many ? QAbstract3DSeries::MeshPoint : QAbstract3DSeries::MeshSphere);
        series->setItemSize(many ? 0.0f : 0.08f);
        scatter_->addSeries(series);
    }
    legend_->setVisible(data.j > 1);
    // Round ticks over a range that just holds the points.
    for (int a = 0; a < 3; ++a) {
        if (!(lo[a] <= hi[a])) lo[a] = hi[a] = 0;
        ranges_[a] = RoundRangeHolding(lo[a], hi[a], kMaxSegments);
        QValue3DAxis* axis = Axis(a);
        axis->setRange(static_cast<float>(ranges_[a].min), static_cast<float>(ranges_[a].max));
        axis->setSegmentCount(ranges_[a].Segments());
        axis->setSubSegmentCount(1);
    }
    Relabel();
}

void Graph3DView::Relabel() {
    const Q3DCamera* camera = scatter_->scene()->activeCamera();
    const QFont font = scatter_->activeTheme()->font();
    const QFontMetricsF metrics(font);
    // A label is drawn upright toward the viewer with its text's proportions,
    // at a height in the scene that follows from the font size alone.
    const double height = LabelHeight(font.pointSizeF());
    for (int a = 0; a < 3; ++a) {
        QValue3DAxis* axis = Axis(a);
        const RoundRange& r = ranges_[a];
        const double span = r.max - r.min;
        const QPointF seen = SeenDirection(a, camera->xRotation(), camera->yRotation());
        const double share = std::hypot(seen.x(), seen.y());
        const double length = (a == 1 ? kFloorLength / kAspectRatio : kFloorLength) * share;
        // The room a label takes along the axis as it runs on screen: its
        // width where the axis runs across, its height where it runs up (an
        // axis that recedes from the viewer).
        const auto extent = [&](const QString& text) {
            const double width = height * std::max(1.0, metrics.horizontalAdvance(text) / metrics.height());
            return share > 0 ? (width * std::abs(seen.x()) + height * std::abs(seen.y())) / share : width;
        };
        const double largest = std::max(std::abs(r.min), std::abs(r.max));
        std::vector<double> labels;
        // The lower end of every axis is a corner where another axis's labels
        // end; so are both ends of a floor axis. The top of the vertical axis
        // is free.
        const bool freeTop = a == 1;
        // Labels on every grid line, or every second, third ... where they
        // have no room: the values stay multiples of the round step.
        for (int stride = 1; span > 0 && stride <= r.Segments(); ++stride) {
            const double step = stride * r.step;
            std::vector<double> values;
            double widest = 0;
            for (double k = std::ceil(r.min / step - 1e-9); k * step <= r.max + 1e-9 * span; ++k) {
                values.push_back(k * step);
                widest = std::max(widest, extent(QString::fromStdString(AxisTickLabel(k * step, r.step, largest))));
            }
            if (step / span * length < kLabelSpacing * widest) continue;
            const double corner = kCornerSpacing * widest;
            std::erase_if(values, [&](double v) {
                return (v - r.min) / span * length < corner || (!freeTop && (r.max - v) / span * length < corner);
            });
            if (values.empty()) continue;
            labels = std::move(values);
            break;
        }
        axis->setFormatter(new RoundFormatter(r, labels));
        axis->setTitleVisible(!axis->title().isEmpty());
    }
}

QValue3DAxis* Graph3DView::Axis(int a) const {
    return a == 0 ? scatter_->axisX() : a == 1 ? scatter_->axisY() : scatter_->axisZ();
}

int Graph3DView::SeriesCount() const { return static_cast<int>(scatter_->seriesList().size()); }

int Graph3DView::PointCount(int series) const {
    const auto list = scatter_->seriesList();
    return series >= 0 && series < list.size() ? list[series]->dataProxy()->itemCount() : 0;
}

QImage Graph3DView::Render(const QSize& size) { return scatter_->renderToImage(0, size); }

QImage Graph3DView::Picture(double factor) {
    // Laid out as the window shows it: the scene, and the legend where it stands.
    QImage picture(holder_->size() * factor, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.scale(factor, factor);
    painter.drawImage(QRectF(container_->geometry()), Render(container_->size() * factor));
    if (!legend_->isHidden())
        legend_->render(&painter, legend_->pos(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return picture;
}

}  // namespace tarvelin
