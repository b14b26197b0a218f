/*
 * Shows plot data in a modal window where the operator can zoom, read points, mark x-ray lines,
 * move off-peak positions and print. PlotDoGraph creates the window, PlotLoadGraph fills it before
 * it opens, and changed off-peak positions are applied after it closes. The graph's press-track
 * and hot-hit switches decide which handler gets a click, while GraphMouseMode holds a pending Low
 * or High pick. The x-ray routines are handed Controls, not the widgets, so a choice must be
 * copied there before they are called. Plot type 21 goes to a 3-D view where OpenGL is available.
 */
#include "reports/windows/FormGRAPH.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

#include "analysis/background_model_choice.h"
#include "analysis/windows/FormMODEL.h"
#include "base/config_tables.h"
#include "base/errors.h"
#include "base/globals.h"
#include "base/hardware_lookups.h"
#include "base/log.h"
#include "base/number_format.h"
#include "base/operator.h"
#include "base/plot_globals.h"
#include "base/program_data.h"
#include "base/search.h"
#include "base/text.h"
#include "base/waits.h"
#include "base/windows/graph_adapter.h"
#include "base/zoom.h"
#include "physics/background_models.h"
#include "physics/element_checks.h"
#include "physics/windows/FormXRAY.h"
#include "reports/windows/graph3d.h"

namespace tarvelin {

namespace {
// The zoom/hot-hit button's caption names the mode in force; its tip says
// what pressing it does, which the caption alone leaves an operator to guess.
const char* const kZoomCaption = "Zoom On (click and drag)";
const char* const kZoomTip = "Press to switch to hot hit: click a symbol to read its values";
const char* const kHotHitCaption = "Hot Hit On (click symbol)";
const char* const kHotHitTip = "Press to switch to zoom: drag a box over the graph";

void ShowMouseMode(QPushButton* button, bool hotHit) {
    button->setText(hotHit ? kHotHitCaption : kZoomCaption);
    button->setToolTip(hotHit ? kHotHitTip : kZoomTip);
}
const char* const kKLMCaptions[5] = {"None", "Analyzed Elements", "All Elements", "Specific Element",
                                     "User Selected Lines"};
}  // namespace

FormGRAPH::FormGRAPH(QWidget* parent) : TarvDialog(parent) {
    setObjectName("FormGRAPH");
    setWindowTitle("Graph Data");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    Graph1 = new TarvGraph(this);
    Graph1->setObjectName("Graph1");
    Graph1->setMinimumSize(640, 440);
    // The x-ray routines receive Controls and not the form, so the graph has to be reachable from
    // there.
    Controls.Graph1 = Graph1;

    auto button = [this](const char* name, const char* caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        return b;
    };
    Command1 = button("Command1", "OK");
    Command1->setDefault(true);
    Command2 = button("Command2", "Cancel");
    CommandPrint = button("CommandPrint", "Print");
    CommandHotHitTrack = button("CommandHotHitTrack", kZoomCaption);
    ShowMouseMode(CommandHotHitTrack, false);
    CommandZoomFull = button("CommandZoomFull", "Zoom Full");
    CommandXray = button("CommandXray", "Load Xray Database");
    CommandLow = button("CommandLow", "Low");
    CommandHigh = button("CommandHigh", "High");
    CommandModelBackground = button("CommandModelBackground", "Model  Background");
    LabelTrack = new QLabel(this);
    LabelTrack->setObjectName("LabelTrack");
    LabelTrack->setMinimumWidth(260);
    LabelTrack->setFrameShape(QFrame::Panel);
    LabelTrack->setFrameShadow(QFrame::Sunken);
    LabelOffPeaks = new QLabel("Modify off-peak positions by clicking Low or High button and then click graph", this);
    LabelOffPeaks->setObjectName("LabelOffPeaks");
    LabelOffPeaks->setWordWrap(true);

    auto* markers = new QGroupBox("KLM Markers", this);
    auto* markerLayout = new QVBoxLayout(markers);
    for (int i = 0; i < 5; ++i) {
        OptionKLM[i] = new QRadioButton(kKLMCaptions[i], markers);
        OptionKLM[i]->setObjectName(QString("OptionKLM_%1").arg(i));
        markerLayout->addWidget(OptionKLM[i]);
        connect(OptionKLM[i], &QRadioButton::clicked, this, [this, i] { OptionKLM_Click(i); });
    }
    OptionKLM[0]->setChecked(true);
    auto* elementRow = new QHBoxLayout;
    ComboElement = new QComboBox(markers);
    ComboElement->setObjectName("ComboElement");
    ComboElement->setEditable(true);
    Spin1 = new QSpinBox(markers);
    Spin1->setObjectName("Spin1");
    // Only the direction of a change matters, but at either end of the range one arrow would stop
    // working, so the limits are set far from the starting count.
    Spin1->setRange(-1000000, 1000000);
    Spin1->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    Spin1->setFixedWidth(22);
    // Up and down arrows only: the count behind them is nothing the operator reads.
    Spin1->findChild<QLineEdit*>()->hide();
    elementRow->addWidget(ComboElement, 1);
    elementRow->addWidget(Spin1);
    markerLayout->addLayout(elementRow);
    markerLayout->addWidget(CommandXray);

    auto* offPeaks = new QHBoxLayout;
    offPeaks->addWidget(CommandLow);
    offPeaks->addWidget(CommandHigh);

    auto* side = new QVBoxLayout;
    side->addWidget(markers);
    side->addWidget(LabelOffPeaks);
    side->addLayout(offPeaks);
    side->addWidget(CommandModelBackground);
    side->addStretch();
    side->addWidget(CommandZoomFull);
    side->addWidget(CommandHotHitTrack);
    side->addWidget(CommandPrint);
    side->addWidget(Command1);
    side->addWidget(Command2);

    auto* left = new QVBoxLayout;
    graphColumn_ = left;
    left->addWidget(Graph1, 1);
    left->addWidget(LabelTrack);
    auto* main = new QHBoxLayout(this);
    main->addLayout(left, 1);
    main->addLayout(side);

    // Cleared when the window is built, so that a Cancel left over from earlier work is not taken
    // for one made here. The Cancel button sets it again, together with Cancelled, which
    // PlotDoGraph reads.
    Flags.CancelFlag = false;
    connect(Command1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Command2, &QPushButton::clicked, this, [this] {
        Cancelled = true;
        Flags.CancelFlag = true;
        reject();
    });
    connect(CommandPrint, &QPushButton::clicked, this,
            [this] { EntryPoint("CommandPrint_Click", [this] { PrintGraph(); }); });
    connect(CommandZoomFull, &QPushButton::clicked, this, [this] { CommandZoomFull_Click(); });
    connect(CommandHotHitTrack, &QPushButton::clicked, this, [this] { CommandHotHitTrack_Click(); });
    connect(CommandXray, &QPushButton::clicked, this, [this] { CommandXray_Click(); });
    // Arms the next click on the graph for an off-peak position, 5 for High and 6 for Low. Hot hit
    // has to go off and press tracking on, because the click is picked up in Graph1_SDKPress; the
    // button caption follows the switch.
    const auto pick = [this](int mode) {
        Graph1->SetHotHitEvents(false);
        Graph1->SetPressTrackEvents(true);
        ShowMouseMode(CommandHotHitTrack, false);
        GraphMouseMode = mode;
        Graph1->SetCursorStyle(3);
    };
    connect(CommandHigh, &QPushButton::clicked, this, [pick] { pick(5); });
    connect(CommandLow, &QPushButton::clicked, this, [pick] { pick(6); });
    connect(CommandModelBackground, &QPushButton::clicked, this, [this] {
        EntryPoint("CommandModelBackground_Click", [this] { XrayLoadModelForm(*Graph1, Controls, this); });
    });
    connect(ComboElement, &QComboBox::currentTextChanged, this, [this] { ComboElement_Change(); });
    // Picking the entry already shown does not change the text, so currentTextChanged stays
    // silent; activated still fires and the markers are drawn again.
    connect(ComboElement, &QComboBox::activated, this, [this] { ComboElement_Change(); });
    connect(Spin1, &QSpinBox::valueChanged, this, [this](int) {
        const int n = ComboElement->count();
        if (n == 0) return;
        // Up selects the next element (after the last the first), down the previous.
        const int step = Spin1->value() > spinValue_ ? 1 : -1;
        spinValue_ = Spin1->value();
        // Adding n before the remainder keeps the index from going negative: with 100 entries, a
        // step down from 0 gives (0 - 1 + 100) % 100 = 99. The new text then reaches
        // ComboElement_Change through currentTextChanged.
        ComboElement->setCurrentIndex((ComboElement->currentIndex() + step + n) % n);
    });
    connect(Graph1, &TarvGraph::SDKPress, this,
            [this](int s, double dx, double dy, double x, double y) { Graph1_SDKPress(s, dx, dy, x, y); });
    connect(Graph1, &TarvGraph::SDKTrack, this,
            [this](double dx, double dy, double x, double y) { Graph1_SDKTrack(dx, dy, x, y); });
    connect(Graph1, &TarvGraph::HotHit, this, [this](int set, int point) { Graph1_HotHit(set, point); });
    Graph1->SDKPaint = [this] { Graph1_SDKPaint(); };
    // The marker and off-peak controls start disabled; PlotLoadGraph enables them when it loads a
    // scan of a channel.
    EnableWavescan(false);
}

void FormGRAPH::showEvent(QShowEvent* event) {
    TarvDialog::showEvent(event);
    if (!PlotGlobals.PlotPrintMode) return;
    // Printing from the plot window: the graph prints as soon as it is up
    // and the window goes; a print that fails or is cancelled leaves it open.
    QTimer::singleShot(0, this, [this] {
        MiscDoEvents(1);
        bool printed = false;
        EntryPoint("Form_Activate", [&] { printed = PrintGraph(); });
        if (printed) accept();
    });
}

// Returns whether the graph was printed, which showEvent uses to decide on closing. The existence
// of View3D, not the plot type, selects the path, so a type 21 graph shown as a projection prints
// like a flat one.
bool FormGRAPH::PrintGraph() {
    if (!View3D) return ZoomPrintGraph(*Graph1);
    return ZoomPrintWith([this](QPaintDevice& device, const QRect& target, bool monochrome) {
        // Drawn at this many times its size on screen, so that it prints sharp.
        constexpr double factor = 2.5;
        // A view of 640 by 440 is rendered as 1600 by 1100 but painted into a rectangle of its
        // screen size, so the extra pixels turn into sharpness and not into a larger picture.
        QImage image = View3D->Picture(factor);
        if (monochrome) image = image.convertToFormat(QImage::Format_Grayscale8);
        const QSize shown = View3D->Widget()->size();
        DrawScaled(device, target, shown, [&](QPainter& painter) {
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(QRect(QPoint(0, 0), shown), image);
        });
    });
}

void FormGRAPH::Show3D(const PlotGraphData& data) {
    // PlotLoadGraph has already filled Graph1 with the same points, so leaving it visible is
    // enough for the projection. View3D stays null.
    if (!Graph3DAvailable()) {
        LabelTrack->setText("This display offers no OpenGL: the 3-D graph is shown as its x-y projection");
        return;
    }
    // Made on first need and reused by later loads. Index 0 puts it above the read-out label, in
    // the place of the hidden flat graph.
    if (!View3D) {
        View3D = new Graph3DView(this);
        graphColumn_->insertWidget(0, View3D->Widget(), 1);
    }
    Graph1->hide();
    View3D->Widget()->show();
    View3D->Load(data);
}

void FormGRAPH::EnableWavescan(bool on) {
    for (QRadioButton* o : OptionKLM) o->setEnabled(on);
    for (QWidget* w : std::initializer_list<QWidget*>{ComboElement, CommandXray, CommandHigh, CommandLow, Spin1,
                                                       CommandModelBackground})
        w->setEnabled(on);
    // The paint and press handlers test this copy and not the button, so it has to change together
    // with the widgets.
    Controls.CommandXrayEnabled = on;
}

void FormGRAPH::CommandZoomFull_Click() {
    Graph1->SetAxesAutomatic();
    Graph1->SetCursorStyle(0);
    Graph1->Draw();
    // Also drops a Low or High pick that was armed but not yet clicked, so the next press is a
    // plain zoom press.
    GraphMouseMode = 0;
}

void FormGRAPH::CommandHotHitTrack_Click() {
    // The graph's own switch is the state being toggled; no second flag is kept. Hot hit and press
    // tracking are set opposite to each other, so that one click does not both read a symbol and
    // start a zoom.
    if (!Graph1->HotHitEvents()) {
        Graph1->SetPressTrackEvents(false);
        Graph1->SetHotHitEvents(true);
        Graph1->Draw();
        MiscDoEvents(1);
        ShowMouseMode(CommandHotHitTrack, true);
        // The label still shows the last tracked position, which would be mistaken for the reading
        // of a symbol.
        LabelTrack->clear();
    } else {
        Graph1->SetHotHitEvents(false);
        Graph1->SetPressTrackEvents(true);
        ShowMouseMode(CommandHotHitTrack, false);
    }
    Graph1->SetCursorStyle(0);
    GraphMouseMode = 0;
}

void FormGRAPH::OptionKLM_Click(int index) {
    // Stored before the lines are selected, since XrayPlotXraySelect gets Controls and does not
    // see the radio buttons. The element box and its arrows are of use for a specific element, so
    // the other choices disable them.
    Controls.OptionKLM = index;
    const bool specific = index == KLMOption::SpecificElement;
    Spin1->setEnabled(specific);
    ComboElement->setEnabled(specific);
    EntryPoint("OptionKLM_Click", [this] {
        XrayPlotXraySelect(Controls.ListXray, Controls);
        Graph1->Draw();
    });
}

// Reached by typing, by picking from the list and by the arrows, and also while PlotLoadGraph
// fills the box, because setting the index there changes the text.
void FormGRAPH::ComboElement_Change() {
    Controls.ComboElement = ComboElement->currentText().toStdString();
    EntryPoint("ComboElement_Change", [this] {
        XrayPlotXraySelect(Controls.ListXray, Controls);
        Graph1->Draw();
    });
}

void FormGRAPH::CommandXray_Click() {
    EntryPoint("CommandXray_Click", [this] {
        XrayLoadListXray(Controls);
        // The marker choice is applied to two lists, the graph's own and the one of the database
        // window. With User Selected Lines this is left out and the window's graph-selected
        // command is enabled instead.
        if (Controls.OptionKLM != KLMOption::UserSelectedLines) {
            XrayPlotXraySelect(Controls.ListXray, Controls);
            XrayPlotXraySelect(XrayWindow.ListXray, Controls);
        }
        XrayLoadXrayElement(Controls);
        XrayWindow.CommandGraphSelectedEnabled = Controls.OptionKLM == KLMOption::UserSelectedLines;
        XrayShowDatabaseModal(Controls, this);
        Graph1->Draw();
    });
}

void FormGRAPH::Graph1_SDKPaint() {
    // The markers are drawn for a scan of a channel, or for another graph while the model window
    // is up.
    if (!Controls.CommandXrayEnabled && !PlotGlobals.ModelWindowVisible) return;
    EntryPoint("Graph1_SDKPaint", [this] {
        // The limits are asked of the graph at each paint and not kept, so that the markers follow
        // the part of the axis in view after a zoom.
        float start = static_cast<float>(Graph1->SDKInfo(2));
        float stop = static_cast<float>(Graph1->SDKInfo(1));
        XrayPlotXray(2, start, stop, Controls.ListXray, Controls);
    });
}

void FormGRAPH::Graph1_SDKPress(int status, double dx, double dy, double x, double y) {
    EntryPoint("Graph1_SDKPress", [&] {
        // A status of 1 leaves the pick armed; the first press event with another status uses it.
        // Mode 5 passes on 1 for the high position, mode 6 passes 2 for the low one.
        if (status != 1 && (GraphMouseMode == 5 || GraphMouseMode == 6)) {
            const int which = GraphMouseMode == 5 ? 1 : 2;
            Graph1->SetCursorStyle(0);
            // Disarmed before the change is tried, so a refused position does not leave the next
            // click armed.
            GraphMouseMode = 0;
            // A refused click still ends the zoom press below.
            EntryPoint("Graph1_SDKPress", [&] { XrayPlotChangeOffPeaks(which, static_cast<float>(x), Controls); });
        }
        ZoomSDKPress(status, dx, dy, x, y, !Controls.CommandXrayEnabled, *Graph1);
    });
}

void FormGRAPH::Graph1_SDKTrack(double dx, double dy, double x, double y) {
    LabelTrack->setText(QString::fromStdString(MiscAutoFormat(static_cast<float>(x)) + ", " +
                                               MiscAutoFormat(static_cast<float>(y))));
    EntryPoint("Graph1_SDKTrack", [&] { ZoomSDKTrack(dx, dy, x, y, *Graph1); });
}

void FormGRAPH::Graph1_HotHit(int set, int point) {
    // The x values are common to all sets, as PlotLoadGraph stores one per point, so set 1 serves
    // for whichever set was hit. The label then reads set, point, x and value.
    const double x = Graph1->XPosition(1, point);
    const double value = Graph1->Value(set, point);
    LabelTrack->setText(QString::fromStdString(Str(set) + ", " + Str(point) + ", " +
                                               MiscAutoFormat(static_cast<float>(x)) + ", " +
                                               MiscAutoFormat(static_cast<float>(value))));
}

// Loads data.j sets of data.m points. The graph counts sets and points from 1 and the vectors from
// 0, hence the s - 1 and p - 1; a vector that is too short makes at() throw, and the rest of the
// loading is skipped.
void PlotLoadGraph(FormGRAPH& form, int code, bool labels, bool wavescan, int channel, int xAxisKind, bool errorBars,
                   const PlotGraphData& data, const SampleRecord& sample, const PlotOffPeaks& offPeaks) {
    // A model chosen over an earlier graph is not this graph's.
    ModelChoice = BackgroundModelChoice{};
    RunTimeGuard("PlotDoGraph", [&] {
        TarvGraph& g = *form.Graph1;
        const int m = data.m, j = data.j;
        // Mouse events, axes and error bars go back to their starting state first, so nothing from
        // an earlier graph carries over into this one.
        g.SetHotHitEvents(false);
        g.SetPressTrackEvents(true);
        g.SetAxesAutomatic();
        g.SetErrorBarsShown(false);
        g.SetGraphType(code);
        g.SetSetsAndPoints(j, m);
        // Gives the odd colours 3 to 13 and then starts again: set 1 gets 3, set 6 gets 13 and set
        // 7 gets 3 once more.
        for (int s = 1; s <= j; ++s) g.SetSetColour(s, 3 + 2 * ((s - 1) % 6));
        // A scatter keeps circles when the graph was drawn with lines.
        const int scatter = g.SymbolStyle() == 1 ? 3 : 2;
        g.SetSymbolStyle(code == 9 ? scatter : code == 6 ? (m <= 200 ? 5 : 4) : code == 7 ? 1 : 0);
        const bool debug = Flags.DebugMode;
        for (int s = 1; s <= j; ++s)
            for (int p = 1; p <= m; ++p) {
                const double y = data.Y.at(static_cast<std::size_t>(s - 1)).at(static_cast<std::size_t>(p - 1));
                // The number is stored even when the point is then marked missing. Infinite values
                // and NaN are marked just like the not-analysed value.
                g.SetValue(s, p, y);
                // The missing mark is compared in the single precision it is kept in.
                g.SetMissing(s, p, static_cast<float>(y) == ProgramData.NotAnalyzedValue || !std::isfinite(y));
                if (debug) IOWriteLog("Y data " + Str(p) + " " + Str(s) + " " + Str(y));
            }
        if (errorBars) {
            // Thins the bars to about 50 a set: 1000 points give a step of 20, with bars at points
            // 1, 21, 41 and so on. With 20 points the quotient rounds to 0, which would keep the
            // loop below from advancing, so the step is raised to 1.
            int n = data.NthBars ? static_cast<int>(std::nearbyint(m / 50.0)) : 1;
            n = std::max(n, 1);
            g.SetErrorBarsShown(true);
            for (int s = 1; s <= j; ++s)
                for (int p = 1; p <= m; p += n) {
                    const double e = data.Errors.at(static_cast<std::size_t>(s - 1)).at(static_cast<std::size_t>(p - 1));
                    g.SetUpperBar(s, p, e);
                    g.SetLowerBar(s, p, e);
                    if (debug) IOWriteLog("ErrorBar " + Str(p) + " " + Str(s) + " " + Str(e));
                }
        }
        for (int p = 1; p <= m; ++p) {
            const double x = data.X.at(static_cast<std::size_t>(p - 1));
            g.SetXPosition(p, x);
            if (debug) IOWriteLog("X data " + Str(p) + " " + Str(x));
        }
        if (code == 21)
            for (int s = 1; s <= j; ++s)
                for (int p = 1; p <= m; ++p) {
                    const double z = data.Middle.at(static_cast<std::size_t>(s - 1)).at(static_cast<std::size_t>(p - 1));
                    g.SetThird(s, p, z);
                    if (debug && s == 1) IOWriteLog("Z data " + Str(p) + " " + Str(z));
                }
        // The labels may be fewer than the points; the loop ends with the shorter of the two.
        for (int p = 1; p <= m && p <= static_cast<int>(data.PointLabels.size()); ++p) {
            const std::string& label = data.PointLabels[static_cast<std::size_t>(p - 1)];
            g.SetPointLabel(p, QString::fromStdString(label));
            if (debug) IOWriteLog("Data label " + Str(p) + " " + label);
        }
        g.SetBottomTitle(QString::fromStdString(data.XText));
        g.SetLeftTitle({});
        g.SetDepthTitle(code == 21 ? QString::fromStdString(data.MiddleText) : QString());
        g.SetLabelsShown(labels);
        // A single set is named on the left axis, several sets in the legend, where the axis stays
        // without a title unless the scan title below is set.
        if (j == 1) g.SetLeftTitle(QString::fromStdString(data.YTexts.at(0)));
        else
            for (int s = 1; s <= j; ++s) g.SetLegendText(s, QString::fromStdString(data.YTexts.at(static_cast<std::size_t>(s - 1))));
        if (!Trim(data.Title).empty()) g.SetGraphTitle(QString::fromStdString(data.Title));

        // PlotDoGraph repeats this condition before it applies off-peak positions. The two must
        // stay alike, or positions could be applied for a graph whose Low and High buttons were
        // disabled.
        const bool scan = wavescan && code != 21 && channel > 0;
        if (scan) g.SetLeftTitle(QString::fromStdString(sample.Crystal[channel] + " cps"));
        form.EnableWavescan(scan);
        if (scan) {
            form.ComboElement->clear();
            for (int z = 1; z <= MAXELM; ++z) form.ComboElement->addItem(QString::fromStdString(Tables.ElementDisplaySymbols[z]));
            // The entries start with element 1 at index 0, so index 25 selects element 26, iron.
            form.ComboElement->setCurrentIndex(25);
            form.OptionKLM[0]->setChecked(true);
            // Set by hand because setChecked does not emit clicked, so OptionKLM_Click does not
            // run for the line above.
            form.Controls.OptionKLM = KLMOption::None;
        }
        // Called after Graph1 has its data, as Show3D falls back on that graph when there is no
        // OpenGL.
        if (code == 21) form.Show3D(data);
        // Both buttons work on the flat graph, which the 3-D view hides.
        form.CommandZoomFull->setEnabled(code != 21);
        form.CommandHotHitTrack->setEnabled(code != 21);
        g.SetPaintEvents(wavescan);

        XrayLoadSample(sample);
        // The axis limits for YRange are read from the graph after this draw. The draw at the end
        // shows what has been set up in between.
        g.Draw();
        form.Controls.YRange = g.SDKInfo(3) - g.SDKInfo(4);
        if (wavescan && code != 21) {
            SampleRecord& graphSample = XrayLines.XrayGraphSample;
            ElementGetData(graphSample);
            form.Controls.TextChannel = StrNoBlank(channel);
            form.Controls.TextWavescan = StrNoBlank(xAxisKind);
            if (channel > 0) {
                // EnableWavescan has just enabled this button for the scan; here it is narrowed to
                // scans of type 1.
                form.CommandModelBackground->setEnabled(XrayGetWavescanType(form.Controls) == 1);
                PlotGlobals.PlotHiPeak = offPeaks.HiPeak;
                PlotGlobals.PlotLoPeak = offPeaks.LoPeak;
                // Starting positions for the background model, set a tenth of the off-peak
                // distance from the peaks' sides: with low 100 and high 200, d is 100 and the
                // positions become 90, 110 and 210.
                const float d = PlotGlobals.PlotHiPeak - PlotGlobals.PlotLoPeak;
                BackgroundModel.ModelPositions[1] = PlotGlobals.PlotLoPeak - d / 10;
                BackgroundModel.ModelPositions[2] = PlotGlobals.PlotLoPeak + d / 10;
                BackgroundModel.ModelPositions[3] = PlotGlobals.PlotHiPeak + d / 10;
                XrayLoadListXray(form.Controls);
            }
        }
        g.Draw();
    });
}

// Returns true when the operator pressed Cancel. The loading takes offPeaks as const, so after a
// Cancel the caller's positions are as they were passed in, and changed is false.
bool PlotDoGraph(bool& changed, int code, bool labels, bool wavescan, int channel, int xAxisKind, bool errorBars,
                 const PlotGraphData& data, const SampleRecord& sample, PlotOffPeaks& offPeaks, QWidget* parent) {
    changed = false;
    FormGRAPH form(parent);
    PlotLoadGraph(form, code, labels, wavescan, channel, xAxisKind, errorBars, data, sample, offPeaks);
    form.exec();
    if (form.Cancelled) return true;
    if (!(wavescan && code != 21 && channel > 0)) return false;
    // Reached after a close without Cancel on a scan of a channel, the one case in which the Low
    // and High buttons were enabled. The result tells the caller whether the positions changed.
    changed = PlotApplyOffPeaks(sample.Motor[channel], offPeaks);
    return false;
}

}  // namespace tarvelin
