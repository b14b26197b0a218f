/*
 * Shows the count rates held in RateMeter as bar gauges with a text and a check box, refreshed by
 * the window's own timer. ShowFormRATEMETER runs the rate meter command and makes or reuses the
 * single window, and RateLoadForm sets up the rows and starts the timer. From then on a tick calls
 * RateMeterTick, and ShowRows displays the outcome; the check boxes write straight into RateMeter.
 * Closing stops the timer, calls RateUnload and deletes the window.
 */
#include "acquisition/windows/FormRATEMETER.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTimer>

#include "base/errors.h"
#include "base/window_registry.h"
#include "base/windows/window_helpers.h"

namespace tarvelin {

namespace {

constexpr std::string_view kTitle = "FormRATEMETER";
constexpr int kIndicatorSize = 8;

QPointer<FormRATEMETER>& FormRatemeterWindow() {
    // The QPointer turns null when the window deletes itself on closing, so a later opening makes
    // a new window instead of using a dangling pointer.
    static QPointer<FormRATEMETER> window;
    return window;
}

// The peak-hold indicator: a small red circle.
class Indicator : public QWidget {
public:
    explicit Indicator(QWidget* parent) : QWidget(parent) {
        setObjectName("ShapeHigh");
        setFixedSize(kIndicatorSize, kIndicatorSize);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 0, 0));
        p.drawEllipse(rect());
    }
};

}  // namespace

// -------------------------------------------------------------------- gauge

RateGauge::RateGauge(QWidget* parent) : QWidget(parent) {
    setMinimumSize(200, 18 + kIndicatorSize / 2);
    ShapeHigh = new Indicator(this);
}

QRect RateGauge::Bar() const {
    // Room on both sides for the indicator's half, and above for its upper half.
    const int half = kIndicatorSize / 2;
    // At the minimum size of 200 by 22 this gives a bar at (4, 4), 192 wide and 18 high.
    return QRect(half, half, width() - 2 * half, height() - half);
}

void RateGauge::Show(const RateDisplay& shown) {
    // The whole display is kept, as a resize has to place the indicator again without a new count.
    shown_ = shown;
    value_ = shown.GaugeValue;
    PlaceIndicator();
    update();
}

void RateGauge::PlaceIndicator() {
    const QRect bar = Bar();
    const int left = RateIndicatorLeft(shown_, bar.left(), bar.width());
    // The circle is centred on the position from RateIndicatorLeft, while move() wants its top
    // left corner. A position of 100 with the bar's top at 4 puts the widget at (96, 0), half of
    // it above the bar.
    ShapeHigh->move(left - kIndicatorSize / 2, bar.top() - kIndicatorSize / 2);
}

void RateGauge::resizeEvent(QResizeEvent*) { PlaceIndicator(); }

void RateGauge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect bar = Bar();
    p.fillRect(bar, Qt::black);
    // A percentage of the bar in whole pixels, rounded down: a value of 33 on a 192 pixel bar
    // fills 63. The multiplication goes first, since value_ / 100 would be 0 for values below 100.
    const int filled = bar.width() * value_ / 100;
    p.fillRect(QRect(bar.left(), bar.top(), filled, bar.height()), QColor(255, 255, 0));
}

// ------------------------------------------------------------------- window

FormRATEMETER::FormRATEMETER(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("FormRATEMETER");
    setWindowTitle("Rate Meter Display");
    auto* grid = new QGridLayout(this);
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    for (int i = 0; i < kRateMeterRows; ++i) {
        CheckRateMeter[i] = new QCheckBox(QString::number(i + 1), this);
        CheckRateMeter[i]->setObjectName(QString("CheckRateMeter_%1").arg(i));
        // Checked before the signal is connected, so building the window does not overwrite the
        // choices kept in RateMeter.
        CheckRateMeter[i]->setChecked(true);
        GaugeRateMeter[i] = new RateGauge(this);
        GaugeRateMeter[i]->setObjectName(QString("GaugeRateMeter_%1").arg(i));
        GaugeRateMeter[i]->ShapeHigh->setObjectName(QString("ShapeHigh_%1").arg(i));
        LabelRange[i] = new QLabel(this);
        LabelRange[i]->setObjectName(QString("LabelRange_%1").arg(i));
        LabelRange[i]->setFont(fixed);
        LabelRange[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(CheckRateMeter[i], i, 0);
        grid->addWidget(GaugeRateMeter[i], i, 1);
        grid->addWidget(LabelRange[i], i, 2);
        // The rows in RateMeter are used from index 1, so box 0 belongs to Rows[1].
        connect(CheckRateMeter[i], &QCheckBox::toggled, this,
                [i](bool on) { RateMeter.Rows[i + 1].Checked = on; });
    }
    grid->setColumnStretch(1, 1);

    TimerRateMeter = new QTimer(this);
    TimerRateMeter->setObjectName("TimerRateMeter");
    connect(TimerRateMeter, &QTimer::timeout, this, &FormRATEMETER::TimerRateMeter_Timer);

    MiscCenterForm(this);
    MiscLoadIcon(this);
}

FormRATEMETER::~FormRATEMETER() = default;

void FormRATEMETER::RateLoadForm() {
    // Rows past the last scaler are cut off.
    const int scalers = RateMeterScalers();
    for (int i = 0; i < kRateMeterRows; ++i) {
        const bool used = i < scalers;
        CheckRateMeter[i]->setVisible(used);
        GaugeRateMeter[i]->setVisible(used);
        LabelRange[i]->setVisible(used);
        // Restores the kept choice; the toggle this may raise writes the same value back.
        CheckRateMeter[i]->setChecked(RateMeter.Rows[i + 1].Checked);
    }
    ShowRows();
    adjustSize();
    TimerRateMeter->setInterval(RateMeter.TimerIntervalMs);
    TimerRateMeter->start();
}

void FormRATEMETER::ShowRows() {
    for (int i = 0; i < kRateMeterRows; ++i) {
        const RateMeterRow& row = RateMeter.Rows[i + 1];
        GaugeRateMeter[i]->Show(row.Shown);
        LabelRange[i]->setText(QString::fromStdString(row.Shown.Text));
    }
}

void FormRATEMETER::TimerRateMeter_Timer() {
    bool ok = true;
    EntryPoint(kTitle, [&] { ok = RateMeterTick(); });
    // A failed count has been reported; counting stops rather than repeat
    // the report every tick.
    if (!ok) TimerRateMeter->stop();
    ShowRows();
}

void FormRATEMETER::closeEvent(QCloseEvent* e) {
    // The timer stops first, so that no tick counts once RateUnload has run.
    TimerRateMeter->stop();
    EntryPoint(kTitle, [] { RateUnload(); });
    e->accept();
}

FormRATEMETER* LoadedFormRATEMETER() { return FormRatemeterWindow(); }

void ShowFormRATEMETER() {
    // Runs before the window is touched; if it throws, the lines below neither open nor reload it.
    RateMeterCommand();
    QPointer<FormRATEMETER>& w = FormRatemeterWindow();
    // A second call while the window is open reuses it, reloads the rows and brings it to the
    // front.
    if (!w) {
        w = new FormRATEMETER();
        w->setAttribute(Qt::WA_DeleteOnClose);
    }
    w->RateLoadForm();
    w->showNormal();
    w->raise();
    w->activateWindow();
}

}  // namespace tarvelin

// The acquisition window's "Rate Meter" button opens the meter.
extern "C" const bool tarvelin_rate_meter_window_installed =
    (tarvelin::RegisterWindow("FormRATEMETER", &tarvelin::ShowFormRATEMETER), true);
