#include "reports/windows/graph3d.h"

#include <QOpenGLContext>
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

// Most segments an axis is cut into: at the view's label size more labels
// than this run into one another along an axis seen at a slant.
constexpr int kMaxSegments = 5;

// Tick labels at round values in the short form of the 2-D graphs.
class RoundFormatter : public QValue3DAxisFormatter {
public:
    RoundFormatter(double step = 1, double largest = 0) : step_(step), largest_(largest) {}

protected:
    QValue3DAxisFormatter* createNewInstance() const override { return new RoundFormatter; }
    void populateCopy(QValue3DAxisFormatter& copy) const override {
        QValue3DAxisFormatter::populateCopy(copy);
        auto& c = static_cast<RoundFormatter&>(copy);
        c.step_ = step_;
        c.largest_ = largest_;
    }
    QString stringForValue(qreal value, const QString&) const override {
        // Grid values come in single precision: back onto the step first.
        return QString::fromStdString(AxisTickLabel(std::round(value / step_) * step_, step_, largest_));
    }

private:
    double step_, largest_;
};

void SetRoundAxis(QValue3DAxis* axis, double lo, double hi) {
    if (!(lo <= hi)) lo = hi = 0;
    const RoundRange r = RoundRangeHolding(lo, hi, kMaxSegments);
    axis->setFormatter(new RoundFormatter(r.step, std::max(std::abs(r.min), std::abs(r.max))));
    axis->setRange(static_cast<float>(r.min), static_cast<float>(r.max));
    axis->setSegmentCount(r.Segments());
    axis->setSubSegmentCount(1);
}

}  // namespace

bool Graph3DAvailable() {
    QOpenGLContext context;
    return context.create();
}

Graph3DView::Graph3DView(QWidget* parent) : QObject(parent) {
    scatter_ = new Q3DScatter();
    container_ = QWidget::createWindowContainer(scatter_, parent);
    container_->setObjectName("Graph3D");
    container_->setMinimumSize(640, 440);
    container_->setFocusPolicy(Qt::StrongFocus);
    scatter_->setShadowQuality(QAbstract3DGraph::ShadowQualityNone);
    // Seen from the front the depth axis runs toward the viewer and its
    // labels fall on one another; from a corner every axis is read.
    scatter_->scene()->activeCamera()->setCameraPreset(Q3DCamera::CameraPresetIsometricRight);
    scatter_->scene()->activeCamera()->setZoomLevel(80);
    // Labels and titles turn to face the viewer: laid flat along the floor
    // they are seen edge-on from the default camera and cannot be read.
    for (QValue3DAxis* axis : {scatter_->axisX(), scatter_->axisY(), scatter_->axisZ()}) {
        axis->setTitleVisible(true);
        axis->setTitleFixed(false);
        axis->setLabelAutoRotation(90);
    }
    // The tick labels and axis titles are drawn as textures scaled with the
    // theme's font size: the theme's own size leaves them too small to read
    // in a window of the view's least size.
    QFont font = scatter_->activeTheme()->font();
    font.setPointSizeF(kGraph3DLabelPointSize);
    scatter_->activeTheme()->setFont(font);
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
    scatter_->axisY()->setTitle(data.j == 1 ? QString::fromStdString(data.YTexts.at(0)) : QString());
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
            const float x = data.X.at(pi), y = data.Y.at(si).at(pi), z = data.Middle.at(si).at(pi);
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
        series->setBaseColor(TarvGraph::PaletteColour(3 + 2 * (s % 6)));
        series->setMesh(many ? QAbstract3DSeries::MeshPoint : QAbstract3DSeries::MeshSphere);
        series->setItemSize(many ? 0.0f : 0.08f);
        scatter_->addSeries(series);
    }
    // Round ticks over a range that just holds the points.
    QValue3DAxis* axes[3] = {scatter_->axisX(), scatter_->axisY(), scatter_->axisZ()};
    for (int a = 0; a < 3; ++a) SetRoundAxis(axes[a], lo[a], hi[a]);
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

}  // namespace tarvelin
