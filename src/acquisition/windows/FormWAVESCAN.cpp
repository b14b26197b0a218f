/*
 * Draws the points held in WavescanGraphs on up to six stacked graphs and carries the timer whose
 * ticks call WavescanStageIncrement. The scans never touch the window class directly: a Bridge,
 * handed to SetWavescanWindow during static initialisation, turns their calls into calls on the
 * window that WavescanForm holds. Scan data flows one way, from WavescanGraphs through Redraw into
 * a graph, while clicks and mouse moves come back through signals to WavescanToggleGraph and
 * Track. Spectrometers are numbered from 1 and the graph and label arrays from 0, so each crossing
 * between them shifts by one.
 */
#include "acquisition/windows/FormWAVESCAN.h"

#include <algorithm>
#include <initializer_list>

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "acquisition/wavescan.h"
#include "base/config_tables.h"
#include "base/errors.h"
#include "base/file_dialogs.h"
#include "base/number_format.h"
#include "base/operator.h"
#include "base/settings.h"
#include "base/text.h"
#include "base/window_registry.h"
#include "base/windows/FormSTATUSAUTO.h"
#include "base/windows/graph_adapter.h"
#include "base/windows/screen_fit.h"
#include "base/windows/window_helpers.h"
#include "physics/spectrometer_positions.h"
#include "physics/windows/FormXRAY.h"
#include "physics/xray_lines.h"

namespace tarvelin {

namespace {

constexpr std::string_view kWavescanTitle = "FormWAVESCAN";

// Returned by reference so that callers can replace or clear the window. The QPointer turns null
// by itself when the window is deleted, so a closed window is never reached through it.
QPointer<FormWAVESCAN>& WavescanForm() {
    static QPointer<FormWAVESCAN> window;
    return window;
}

// Clamped because the graph and label arrays have six entries: a setting of 8 counts as 6, a
// negative one as 0.
int Specs() { return std::clamp<int>(Settings.NumberOfTunableSpecs, 0, 6); }

// The offset is kept as label text, so it is parsed back here; text that is empty or not a number
// counts as an offset of 0.
float Offset(const QLabel* label) {
    bool ok = false;
    const float v = label->text().trimmed().toFloat(&ok);
    return ok ? v : 0.0f;
}

// The scans reach the window through this.
class Bridge : public WavescanWindowInterface {
public:
    void Show() override { ShowFormWAVESCAN(); }
    void Unload() override {
        if (FormWAVESCAN* w = WavescanForm()) {
            w->TimerStageIncrement->stop();
            // At once: the deletion waits for the event loop, which a modal
            // window opened next (the start-position selection) holds, and
            // the old scan would stand over the new one meanwhile.
            w->hide();
            w->deleteLater();
            // Cleared now rather than at the deletion, so that the next Show builds a new window.
            // The old window's destructor then no longer finds itself here and leaves the new
            // scan's graphs alone.
            WavescanForm() = nullptr;
        }
        // Runs even when no window is loaded.
        WavescanUnLoadGraph();
    }
    void Redraw(std::int16_t s) override {
        if (FormWAVESCAN* w = WavescanForm()) w->Redraw(s);
    }
    // Takes spectrometer numbers 1 to 6; callers must expect nullptr for other numbers and
    // whenever no window is loaded.
    GraphControl* Graph(std::int16_t s) override {
        FormWAVESCAN* w = WavescanForm();
        if (!w || s < 1 || s > 6) return nullptr;
        return w->GraphWavescan[static_cast<std::size_t>(s - 1)];
    }
    void SetGraphPaint(std::int16_t s, const std::function<void(GraphControl&)>& paint) override {
        FormWAVESCAN* w = WavescanForm();
        if (!w || s < 1 || s > 6) return;
        TarvGraph* g = w->GraphWavescan[static_cast<std::size_t>(s - 1)];
        // An empty paint must become an empty SDKPaint: wrapped in the lambda it would look
        // callable and throw when called. The lambda keeps its own copy of paint, so the caller's
        // may go away.
        g->SDKPaint = paint ? std::function<void()>([g, paint] { paint(*g); }) : std::function<void()>();
        g->SetPaintEvents(static_cast<bool>(paint));
        // Queued, so that several requests in a row end in one repaint once control is back in the
        // event loop.
        g->replot(QCustomPlot::rpQueuedReplot);
    }
    // The timer belongs to the window: peaking without a pre-scan steps the
    // stage with the window loaded but not shown.
    void StartStageTimer(int intervalMs) override {
        // An interval of zero or less is ignored and leaves a timer already running as it is; a
        // valid one restarts it with the new interval.
        if (intervalMs <= 0) return;
        if (!WavescanForm()) WavescanForm() = new FormWAVESCAN();
        WavescanForm()->TimerStageIncrement->start(intervalMs);
    }
    void StopStageTimer() override {
        if (FormWAVESCAN* w = WavescanForm()) w->TimerStageIncrement->stop();
    }
};

}  // namespace

FormWAVESCAN::FormWAVESCAN(QWidget* parent) : QWidget(parent) {
    setObjectName("FormWAVESCAN");
    setWindowTitle("Wavescan Acquisition (click graph to toggle size)");
    auto* layout = new QVBoxLayout(this);
    for (int i = 0; i < 6; ++i) {
        auto* g = new TarvGraph(this);
        g->setObjectName(QString("GraphWavescan%1").arg(i));
        // Six graphs at their least height (title, positions and one count
        // label) with the readouts and buttons fit a small screen.
        GraphWavescan[static_cast<std::size_t>(i)] = g;
        layout->addWidget(g, 1);
        auto* offset = new QLabel(this);
        offset->setObjectName(QString("LabelOffset%1").arg(i));
        offset->hide();
        LabelOffset[static_cast<std::size_t>(i)] = offset;
        connect(g, &TarvGraph::SDKPress, this, [this, i](int status, double, double, double, double) {
            // Acts on status 1 alone. The new state is the opposite of enlarged_, and as an
            // enlarged graph is the one row visible, a second click on it restores the layout.
            if (status != 1) return;
            const bool enlarge = !enlarged_;
            EntryPoint("WavescanToggleGraph", [&] { WavescanToggleGraph(enlarge, i + 1); });
        });
        connect(g, &TarvGraph::SDKTrack, this,
                [this, i](double, double, double x, double y) { Track(i, x, y); });
    }
    auto* readouts = new QGridLayout;
    LabelXPos = new QLabel(this);
    LabelAngstroms = new QLabel(this);
    LabelYPos = new QLabel(this);
    LabelXPos->setObjectName("LabelXPos");
    LabelAngstroms->setObjectName("LabelAngstroms");
    LabelYPos->setObjectName("LabelYPos");
    const char* headings[] = {"Position", "Angstroms", "Counts"};
    for (int i = 0; i < 3; ++i) {
        auto* heading = new QLabel(headings[i], this);
        MiscMustRead(heading);
        readouts->addWidget(heading, 0, i);
    }
    readouts->addWidget(LabelXPos, 1, 0);
    readouts->addWidget(LabelAngstroms, 1, 1);
    readouts->addWidget(LabelYPos, 1, 2);
    CheckLoadXray = new QCheckBox("Load Xray", this);
    CheckLoadXray->setObjectName("CheckLoadXray");
    readouts->addWidget(CheckLoadXray, 1, 3);
    layout->addLayout(readouts);
    auto* buttons = new QHBoxLayout;
    Command1 = new QPushButton("Close", this);
    Command3 = new QPushButton("Export Data", this);
    CommandPrint = new QPushButton("Print", this);
    Command1->setObjectName("Command1");
    Command3->setObjectName("Command3");
    CommandPrint->setObjectName("CommandPrint");
    Command1->setDefault(true);
    buttons->addWidget(Command1);
    buttons->addWidget(Command3);
    buttons->addWidget(CommandPrint);
    layout->addLayout(buttons);
    // Hidden until a graph is enlarged, because WavescanPrint prints the graph that zoomed_ names.
    CommandPrint->hide();
    // The scan, its readouts and the buttons that end and keep it stay in
    // sight under every other window of the activity.
    for (QWidget* w : std::initializer_list<QWidget*>{LabelXPos, LabelAngstroms, LabelYPos, Command1, Command3})
        MiscMustRead(w);
    for (TarvGraph* g : GraphWavescan) MiscMustRead(g);
    connect(Command1, &QPushButton::clicked, this, [this] { close(); });
    connect(Command3, &QPushButton::clicked, this, [this] { WavescanSaveDataClick(); });
    connect(CommandPrint, &QPushButton::clicked, this, [this] { WavescanPrint(); });
    TimerStageIncrement = new QTimer(this);
    TimerStageIncrement->setObjectName("TimerStageIncrement");
    connect(TimerStageIncrement, &QTimer::timeout, this, [] { WavescanStageIncrement(); });

    CheckLoadXray->setChecked(false);
    // All six graphs exist whatever the settings say, and the surplus ones are merely hidden, so
    // Redraw and the Bridge can index any of them.
    for (int i = 0; i < 6; ++i) GraphWavescan[static_cast<std::size_t>(i)]->setVisible(i < Rows());
    // Takes in points already scanned, so a window loaded in the middle of a scan does not start
    // empty.
    for (int s = 1; s <= Rows(); ++s) Redraw(s);
    // The height asked for grows with the rows: 3 rows ask for 520, 6 rows for 940.
    MiscFitToScreen(this, QSize(700, 140 * Rows() + 100));
    MiscLoadIcon(this);
    MiscCenterForm(this);
}

FormWAVESCAN::~FormWAVESCAN() {
    // A window already replaced or dropped by Unload must not unload graphs that may now belong to
    // a newer scan.
    if (WavescanForm() == this) WavescanUnLoadGraph();
}

// Between 3 and 6: with 2 tunable spectrometers the third row still shows, with a placeholder, and
// with 5 there are five rows.
int FormWAVESCAN::Rows() const { return std::max(3, Specs()); }

void FormWAVESCAN::Redraw(int s) {
    if (s < 1 || s > 6) return;
    TarvGraph* g = GraphWavescan[static_cast<std::size_t>(s - 1)];
    const WavescanGraph& d = WavescanGraphs.Graphs[s];
    // Track and WavescanToggleGraph read the offset back from this hidden label, so a changed
    // OffsetText reaches their conversions with the next Redraw.
    LabelOffset[static_cast<std::size_t>(s - 1)]->setText(QString::fromStdString(d.OffsetText));
    // A row without a scan says why rather than showing axes over nothing.
    g->SetPlaceholder(d.Initialized ? QString()
                      : s <= Specs() ? QString("Nothing scanned on spectrometer %1").arg(s)
                                     : QString("No spectrometer %1").arg(s));
    // At least one point is set up: a graph without data gets a single point marked missing.
    const int points = std::max<int>(d.Points, 1);
    g->SetGraphType(6);
    g->SetSetsAndPoints(1, points);
    g->SetSymbolStyle(points <= 50 ? 5 : 1);
    g->SetGraphTitle(QString::fromStdString(d.Title));
    for (int p = 0; p < points; ++p) {
        const auto i = static_cast<std::size_t>(p);
        // The size check covers a Measured list shorter than Points. An unmeasured point keeps its
        // slot with zeros and is flagged missing, so it is not taken for a count of 0.
        const bool measured = i < d.Measured.size() && d.Measured[i];
        g->SetXPosition(p + 1, measured ? d.X[i] : 0.0);
        g->SetValue(1, p + 1, measured ? d.Y[i] : 0.0);
        g->SetMissing(1, p + 1, !measured);
    }
    // A scan may run downwards, so the ends are sorted: Lo 180 and Hi 120 give an axis from 120 to
    // 180. Equal ends would make an axis of no width and are passed over.
    if (d.Initialized && d.Hi != d.Lo)
        g->SetXAxisRange(std::min(d.Lo, d.Hi), std::max(d.Lo, d.Hi));
    g->Draw();
}

// The rows, enlarged_ and zoomed_ are settled before the X-ray work, so an Abort from XrayConvert
// leaves them in agreement. Restoring keeps the old zoomed_, which Enlarged() masks with -1.
void FormWAVESCAN::WavescanToggleGraph(bool enlarge, int s) {
    const int index = s - 1;
    if (index < 0 || index > 5) return;
    enlarged_ = enlarge;
    TarvGraph* g = GraphWavescan[static_cast<std::size_t>(index)];
    if (enlarge) {
        for (int i = 0; i < Rows(); ++i) GraphWavescan[static_cast<std::size_t>(i)]->setVisible(i == index);
        CommandPrint->show();
        zoomed_ = index;
        if (CheckLoadXray->isChecked()) {
            const WavescanGraph& d = WavescanGraphs.Graphs[s];
            float lo = d.Lo, hi = d.Hi;
            // An end that is zero or negative is replaced by the motor's limit: Lo 0 and Hi 150
            // search from MotLoLimit up to 150.
            if (lo <= 0) lo = Tables.MotLoLimit[s];
            if (hi <= 0) hi = Tables.MotHiLimit[s];
            const float offset = Offset(LabelOffset[static_cast<std::size_t>(index)]);
            XrayLines.XrayRangeStart = XrayConvert(s, lo, offset);
            XrayLines.XrayRangeStop = XrayConvert(s, hi, offset);
            XrayLoad(2, XrayLines.ShowAbsorptionEdges, Settings.MinimumKLMDisplay, Settings.DefaultKiloVolts,
                     XrayLines.XrayRangeStart, XrayLines.XrayRangeStop);
            XrayGetDatabase();
        }
    } else {
        for (int i = 0; i < Rows(); ++i) GraphWavescan[static_cast<std::size_t>(i)]->setVisible(true);
        CommandPrint->hide();
    }
    g->Draw();
}

// The index counts from 0, as the graphs do. At x of zero or below, or when XrayConvert aborts,
// the position and counts change but the wavelength keeps its last text; the Abort is swallowed so
// that moving the mouse raises no message.
void FormWAVESCAN::Track(int index, double x, double y) {
    LabelXPos->setText(QString::fromStdString(Trim(MiscAutoFormat(static_cast<float>(x)))));
    LabelYPos->setText(QString::fromStdString(Trim(MiscAutoFormat(static_cast<float>(y)))));
    if (x <= 0) return;
    try {
        const float a = XrayConvert(index + 1, static_cast<float>(x),
                                    Offset(LabelOffset[static_cast<std::size_t>(index)]));
        LabelAngstroms->setText(QString::fromStdString(Trim(MiscAutoFormat(a))));
    } catch (const Abort&) {
    }
}

void FormWAVESCAN::WavescanPrint() {
    EntryPoint("WavescanPrint", [&] {
        int measured = 0;
        // Outside 0 to 5 the count stays 0, so Fail ends the call before zoomed_ is used as an
        // index below. One measured point is refused too; two are enough.
        if (zoomed_ >= 0 && zoomed_ <= 5)
            for (bool m : WavescanGraphs.Graphs[zoomed_ + 1].Measured) measured += m ? 1 : 0;
        if (measured <= 1) Fail("WavescanPrint", "No wavescan data to print", MsgBoxStyle::Exclamation);
        ZoomPrintGraph(*GraphWavescan[static_cast<std::size_t>(zoomed_)]);
    });
}

void FormWAVESCAN::WavescanSaveDataClick() {
    EntryPoint("WavescanSaveData", [] {
        // Refused before the operator is asked for a file.
        WavescanWriteData(WavescanGraphs, Settings.NumberOfTunableSpecs);
        std::string name = "untitled.dat";
        IOGetFileName(FileDialogMode::Save, "DAT", name);
        // An empty name coming back from the dialog ends the export with nothing written.
        if (Trim(name).empty()) return;
        WavescanSaveData(name);
    });
}

void FormWAVESCAN::closeEvent(QCloseEvent* e) {
    // The window owns the stage timer, so closing it during a scan would stop the stepping; the
    // close is refused and the scan's status shown instead. Unload does not pass through here, so
    // the scans can remove the window without this question.
    if (WavescanScanRunning()) {
        Operator().MsgBox("Please cancel the wavescan or peakscan acquisition before closing the wavescan window",
                          MsgBoxStyle::Exclamation, "Wavescan");
        Operator().StatusAutoShow(WavescanEngine.StatusText);
        e->ignore();
        return;
    }
    // Deletion follows later from the event loop, and a tick before then would still step the
    // stage.
    TimerStageIncrement->stop();
    setAttribute(Qt::WA_DeleteOnClose);
    e->accept();
}

FormWAVESCAN* LoadedFormWAVESCAN() { return WavescanForm(); }

FormWAVESCAN* ShowFormWAVESCAN() {
    QPointer<FormWAVESCAN>& w = WavescanForm();
    // The window found here may be one that StartStageTimer loaded without showing; it is reused
    // with its timer still running.
    if (!w) w = new FormWAVESCAN();
    w->show();
    // Clear of the acquisition window's readouts and of the strip the
    // automation status stands in.
    MiscPlaceClear(w, FormSTATUSAUTO::Strip(w->screen()));
    w->raise();
    return w;
}

}  // namespace tarvelin

// The scans draw into the window through the core's interface.
extern "C" const bool tarvelin_wavescan_window_installed =
    (tarvelin::SetWavescanWindow(new tarvelin::Bridge), true);
