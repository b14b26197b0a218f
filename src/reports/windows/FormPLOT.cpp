/*
 * Keeps the plot window and its PlotSession in step and leaves the plotting itself to functions
 * that work on the session. Most clicks pass through Act: ReadState copies the widgets into
 * Session->Controls, a plot function changes the session, and ShowState writes the controls back.
 * The showing_ flag marks the time when the code itself sets widgets, so that their signals are
 * not taken for input, and Session->Walking() turns away clicks that arrive during a walk. A close
 * asked for during an output is held back until the output ends. When the program starts, the last
 * lines register the window and the procedure that draws graphs.
 */
#include "reports/windows/FormPLOT.h"

#include <QStringList>

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "base/errors.h"
#include "base/globals.h"
#include "base/operator.h"
#include "base/progress.h"
#include "base/quantity_ranges.h"
#include "base/waits.h"
#include "base/window_registry.h"
#include "base/windows/qt_text.h"
#include "base/windows/screen_fit.h"
#include "base/windows/window_helpers.h"
#include "database/samples.h"
#include "reports/windows/FormGRAPH.h"

namespace tarvelin {

namespace {

// Shows `texts` in `w` with the rows `selected` flags selected: the rows are
// made again only when their texts changed, and the selection is set in one
// step (MiscSelectListRows). Returns the first selected row, -1 for none.
int ShowRows(QListWidget* w, const std::vector<std::string>& texts, const std::vector<bool>& selected) {
    // The counts are compared first, so the loop cannot read past the end of `texts`; it stops at
    // the first row that differs.
    bool same = w->count() == static_cast<int>(texts.size());
    for (int i = 0; same && i < w->count(); ++i) same = w->item(i)->text() == Q(texts[static_cast<std::size_t>(i)]);
    if (!same) {
        w->clear();
        QStringList rows;
        rows.reserve(static_cast<qsizetype>(texts.size()));
        for (const std::string& t : texts) rows.append(Q(t));
        w->addItems(rows);
    }
    return MiscSelectListRows(w, selected);
}

// Shows one axis list from the session and scrolls to its first selected row, so that a choice far
// down a long list is in sight.
void FillAxis(QListWidget* w, const PlotAxisList& l) {
    std::vector<std::string> texts;
    texts.reserve(l.Items.size());
    for (const PlotItem& item : l.Items) texts.push_back(item.Text);
    const int current = ShowRows(w, texts, l.Selected);
    if (current >= 0) w->scrollToItem(w->item(current));
    w->setEnabled(l.Enabled);
}

// Copies the row selection back to the session. The shorter of the two lengths ends the loop, so
// flags without a row keep their value.
void ReadAxis(const QListWidget* w, PlotAxisList& l) {
    for (int i = 0; i < w->count() && i < static_cast<int>(l.Selected.size()); ++i)
        l.Selected[static_cast<std::size_t>(i)] = w->item(i)->isSelected();
}

}  // namespace

// The session is held by a shared pointer because CommandOutput_Click takes a second reference,
// which may outlive the window. The widgets are built first, then the signals are connected, and
// the sample list subscription comes last.
FormPLOT::FormPLOT(QWidget* parent) : TarvDialog(parent), Session(std::make_shared<PlotSession>()) {
    setObjectName("FormPLOT");
    setWindowTitle("Plot!");
    setModal(false);
    const auto check = [this](const char* name, const char* caption) {
        auto* c = new QCheckBox(caption, this);
        // The object name is more than a label: ShowState passes it to IsEnabled to learn whether
        // the widget is enabled, so the two names must agree.
        c->setObjectName(name);
        return c;
    };
    const auto option = [this](const QString& name, const char* caption) {
        auto* o = new QRadioButton(caption, this);
        o->setObjectName(name);
        // Qt makes radio buttons with the same parent exclude one another, and all of these start
        // with the window as parent, so sample type, target and graph type could clear each other.
        // With this off, a click on a checked button unchecks it; ShowState then sets each button
        // from the controls.
        o->setAutoExclusive(false);
        return o;
    };
    const auto list = [this](const char* name, bool multi) {
        auto* l = new QListWidget(this);
        l->setObjectName(name);
        // The sample list and the Y list take several rows; the X and Z lists take one.
        l->setSelectionMode(multi ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
        return l;
    };

    auto* samples = new QGroupBox("Sample List (multi-select)", this);
    OptionStandard = option("OptionStandard", "Standards");
    OptionUnknown = option("OptionUnknown", "Unknowns");
    OptionWavescan = option("OptionWavescan", "Wavescans");
    OptionDigitized = option("OptionDigitized", "Digitized");
    ListPlot = list("ListPlot", true);
    Command6 = new QPushButton("Select All", this);
    Command6->setObjectName("Command6");
    auto* sl = new QVBoxLayout(samples);
    auto* types = new QHBoxLayout;
    for (QRadioButton* o : {OptionStandard, OptionUnknown, OptionWavescan, OptionDigitized}) types->addWidget(o);
    // Adding the row to the box's layout also makes the box the parent of the buttons, which were
    // created as children of the window.
    sl->addLayout(types);
    sl->addWidget(ListPlot, 1);
    sl->addWidget(Command6);

    auto* target = new QGroupBox("Output Target", this);
    OptionSendDataToPlot = option("OptionSendDataToPlot", "Send Data to Plot Window");
    OptionSendDataToFile = option("OptionSendDataToFile", "Send Data to ASCII File (X, Y, (Z)...)");
    OptionSendDataToPrinter = option("OptionSendDataToPrinter", "Send Data To Printer (separate samples)");
    auto* tl = new QVBoxLayout(target);
    for (QRadioButton* o : {OptionSendDataToPlot, OptionSendDataToFile, OptionSendDataToPrinter}) tl->addWidget(o);

    CheckIncludeDeletedPoints = check("CheckIncludeDeletedPoints", "Include Deleted Points");
    CheckDataPointLabels = check("CheckDataPointLabels", "Data Point Labels");
    CheckASCIIFileColumnLabels = check("CheckASCIIFileColumnLabels", "ASCII File Column Labels");
    CheckRunInfo = check("CheckRunInfo", "Run Info");
    CheckSampleNames = check("CheckSampleNames", "Sample Names");
    CheckSurferBASFile = check("CheckSurferBASFile", "SURFER .BAS File");
    CheckForceBlackandWhite = check("CheckForceBlackandWhite", "Force Black and White Print");
    CheckOffPeakMarkerLabel = check("CheckOffPeakMarkerLabel", "Off Peak Labels");
    auto* options = new QVBoxLayout;
    for (QCheckBox* c : {CheckIncludeDeletedPoints, CheckDataPointLabels, CheckASCIIFileColumnLabels, CheckRunInfo,
                         CheckSampleNames, CheckSurferBASFile, CheckForceBlackandWhite, CheckOffPeakMarkerLabel})
        options->addWidget(c);

    auto* graphType = new QGroupBox("Graph Type", this);
    auto* gl = new QVBoxLayout(graphType);
    const char* graphCaptions[4] = {"Scatter", "Line", "Lin-Log", "3-D"};
    for (int i = 0; i < 4; ++i) {
        OptionGraphType[i] = option(QString("OptionGraphType_%1").arg(i), graphCaptions[i]);
        gl->addWidget(OptionGraphType[i]);
    }

    CheckAnalyzedOnly = check("CheckAnalyzedOnly", "Acquired Only");
    CheckAverageOnly = check("CheckAverageOnly", "Average Only");
    CheckMinimumTotal = check("CheckMinimumTotal", "Minimum Total");
    Label1 = new QLabel("Sum >", this);
    Label1->setObjectName("Label1");
    TextMinimumTotal = new QLineEdit(this);
    TextMinimumTotal->setObjectName("TextMinimumTotal");
    TextMinimumTotal->setMaximumWidth(70);
    // Ties the field to the range kept in kPlotMinimumTotal, so the limits are not repeated here.
    MiscNumberBox(TextMinimumTotal, quantity::kPlotMinimumTotal.Name, quantity::kPlotMinimumTotal);
    auto* filters = new QVBoxLayout;
    filters->addWidget(CheckAnalyzedOnly);
    filters->addWidget(CheckAverageOnly);
    auto* minRow = new QHBoxLayout;
    minRow->addWidget(CheckMinimumTotal);
    minRow->addWidget(Label1);
    minRow->addWidget(TextMinimumTotal);
    filters->addLayout(minRow);

    auto* bars = new QGroupBox("Error Bars", this);
    CheckErrorBars = check("CheckErrorBars", "Error Bars (1s)");
    OptionErrorBarSpacing[0] = option("OptionErrorBarSpacing_0", "Plot All Bars");
    OptionErrorBarSpacing[1] = option("OptionErrorBarSpacing_1", "Plot Nth Bars");
    auto* bl = new QVBoxLayout(bars);
    bl->addWidget(CheckErrorBars);
    bl->addWidget(OptionErrorBarSpacing[0]);
    bl->addWidget(OptionErrorBarSpacing[1]);

    ListXAxis = list("ListXAxis", false);
    ListZAxis = list("ListZAxis", false);
    ListYAxis = list("ListYAxis", true);
    for (QListWidget* l : {ListXAxis, ListZAxis, ListYAxis}) l->setMinimumHeight(180);
    LabelXAxis = new QLabel("X-Axis", this);
    // Made without a caption: ShowState sets its text from the session. The Y label starts with a
    // caption but is set from there too.
    LabelZAxis = new QLabel(this);
    LabelYAxis = new QLabel("Y or Z-Axis (multi-select)", this);
    LabelXAxis->setObjectName("LabelXAxis");
    LabelZAxis->setObjectName("LabelZAxis");
    LabelYAxis->setObjectName("LabelYAxis");
    auto* axes = new QGridLayout;
    axes->addWidget(LabelXAxis, 0, 0);
    axes->addWidget(LabelZAxis, 0, 1);
    axes->addWidget(LabelYAxis, 0, 2);
    axes->addWidget(ListXAxis, 1, 0);
    axes->addWidget(ListZAxis, 1, 1);
    axes->addWidget(ListYAxis, 1, 2);

    CommandOutput = new QPushButton("Output", this);
    CommandOutput->setObjectName("CommandOutput");
    CommandOutput->setDefault(true);
    Command5 = new QPushButton("Close", this);
    Command5->setObjectName("Command5");

    auto* left = new QVBoxLayout;
    left->addWidget(samples, 1);
    left->addWidget(target);
    // The options stand in two columns, so that the window with its axis
    // lists below fits a small screen.
    auto* outputOptions = new QVBoxLayout;
    outputOptions->addLayout(options);
    outputOptions->addLayout(filters);
    outputOptions->addStretch();
    auto* graphOptions = new QVBoxLayout;
    graphOptions->addWidget(graphType);
    graphOptions->addWidget(bars);
    graphOptions->addStretch();
    graphOptions->addWidget(CommandOutput);
    graphOptions->addWidget(Command5);
    auto* top = new QHBoxLayout;
    top->addLayout(left, 1);
    top->addLayout(outputOptions);
    top->addLayout(graphOptions);
    auto* main = new QVBoxLayout(this);
    main->addLayout(top, 1);
    main->addLayout(axes, 1);

    PlotSession& s = *Session;
    // This callback holds a bare pointer to the window, so the destructor has to clear it before
    // the window goes.
    s.Changed = [this] { ShowState(); };
    // The sample types count from 1, because a SampleType of 0 means that none has been chosen
    // yet.
    const std::pair<QRadioButton*, int> typeOptions[] = {
        {OptionStandard, 1}, {OptionUnknown, 2}, {OptionWavescan, 3}, {OptionDigitized, 4}};
    for (const auto& [o, type] : typeOptions)
        connect(o, &QRadioButton::clicked, this, [this, type] {
            Act("OptionType_Click", [&] { PlotTypeClick(*Session, type); });
        });
    const std::pair<QRadioButton*, PlotTarget> targets[] = {{OptionSendDataToPlot, PlotTarget::Plot},
                                                            {OptionSendDataToFile, PlotTarget::File},
                                                            {OptionSendDataToPrinter, PlotTarget::Printer}};
    for (const auto& [o, t] : targets)
        connect(o, &QRadioButton::clicked, this, [this, t] {
            Act("OptionTarget_Click", [&] { PlotTargetClick(*Session, t); });
        });
    for (int i = 0; i < 4; ++i)
        connect(OptionGraphType[i], &QRadioButton::clicked, this, [this, i] {
            Act("OptionGraphType_Click", [&] { PlotGraphTypeClick(*Session, i); });
        });
    for (int i = 0; i < 2; ++i)
        connect(OptionErrorBarSpacing[i], &QRadioButton::clicked, this, [this, i] {
            // ReadState does not cover the spacing buttons, so the choice is written to the
            // controls here: 0 for all bars, 1 for every Nth.
            Session->Controls.ErrorBarSpacing = i;
            ShowState();
        });
    for (QCheckBox* c : {CheckASCIIFileColumnLabels, CheckRunInfo, CheckSampleNames})
        connect(c, &QCheckBox::clicked, this, [this] { Act("CheckFileOption_Click", [&] { PlotFileOptionClick(*Session); }); });
    connect(CheckSurferBASFile, &QCheckBox::clicked, this, [this](bool on) {
        // Only ticking the box calls SetXYStageIndex. An unticked box reaches the controls with
        // the next ReadState.
        if (on) Act("CheckSurferBASFile_Click", [&] { SetXYStageIndex(*Session); });
    });
    connect(CheckAnalyzedOnly, &QCheckBox::clicked, this,
            [this] { Act("CheckAnalyzedOnly_Click", [&] { PlotLoadListAll(*Session); }); });
    for (QCheckBox* c : {CheckIncludeDeletedPoints, CheckDataPointLabels, CheckForceBlackandWhite,
                         CheckOffPeakMarkerLabel, CheckAverageOnly, CheckMinimumTotal, CheckErrorBars})
        connect(c, &QCheckBox::clicked, this, [this] { ReadState(); });
    // textEdited reports typing only, so the setText in ShowState does not come back through here.
    connect(TextMinimumTotal, &QLineEdit::textEdited, this, [this] { ReadState(); });
    connect(ListPlot, &QListWidget::itemSelectionChanged, this, [this] {
        // ShowState changes the selection too, and that must not load the lists again. Changes in
        // a disabled list are passed over as well.
        if (showing_ || !ListPlot->isEnabled()) return;
        Act("ListPlot_Click", [&] { PlotLoadListAll(*Session); });
    });
    for (QListWidget* l : {ListXAxis, ListZAxis, ListYAxis})
        connect(l, &QListWidget::itemSelectionChanged, this, [this] {
            if (!showing_) ReadState();
        });
    connect(Command6, &QPushButton::clicked, this, [this] { Act("Command6_Click", [&] { PlotSelectAll(*Session); }); });
    connect(CommandOutput, &QPushButton::clicked, this, [this] { CommandOutput_Click(); });
    // Goes through close(), so the button meets the same questions and delays in closeEvent as the
    // window's own close control.
    connect(Command5, &QPushButton::clicked, this, &QWidget::close);

    subscription_ = SubscribeSampleListRefresh([this] {
        // A hidden window needs no refresh, because ShowPlotWindow loads it again before showing
        // it. During a walk the lists must stay as they are.
        if (!isVisible() || Session->Walking()) return;
        PlotSession& ps = *Session;
        // With no type chosen there is no list to renew, so the whole window is loaded. Otherwise
        // the current type is clicked again: with type 3 the wavescans are listed anew.
        if (ps.Controls.SampleType == 0) {
            PlotLoad();
            return;
        }
        PlotTypeClick(ps, ps.Controls.SampleType);
    });
    InitStandards(s.Context.Analysis);
    // Comes last, when the layouts are complete and the size the window needs is known.
    MiscFitToScreen(this);
}

// Both callbacks point at this window and must be gone before it is. The session can live on in
// CommandOutput_Click, so its Changed is emptied and not left to vanish with the session.
FormPLOT::~FormPLOT() {
    UnsubscribeSampleListRefresh(subscription_);
    Session->Changed = nullptr;
}

// Runs the body of one click between ReadState and ShowState, so that it works on what the screen
// shows and its changes appear at once. The body runs under EntryPoint, with `title` naming the
// action.
template <class F>
void FormPLOT::Act(const char* title, F&& body) {
    // A click answered while a walk lets events run would start a second
    // walk under the first.
    if (showing_ || Session->Walking()) return;
    // Without this step ShowState would write the old controls over the click: a box just ticked
    // would appear unticked again.
    ReadState();
    EntryPoint(title, std::forward<F>(body));
    ShowState();
}

void FormPLOT::PlotLoad() {
    // The namespace is spelled out because the member of the same name hides the free function.
    // The widgets are not read first, so the load starts from the session's own controls.
    EntryPoint("PlotLoad", [this] { tarvelin::PlotLoad(*Session); });
    ShowState();
}

// Copies the widgets to the controls. Sample type, target, graph type and bar spacing are absent
// because their click handlers set them, using the number bound to each button.
void FormPLOT::ReadState() {
    // In the middle of ShowState some widgets still hold old values, and reading them then would
    // put those back into the session.
    if (showing_) return;
    PlotControls& c = Session->Controls;
    for (int i = 0; i < ListPlot->count() && i < static_cast<int>(c.ListPlot.Selected.size()); ++i)
        c.ListPlot.Selected[static_cast<std::size_t>(i)] = ListPlot->item(i)->isSelected();
    // This is -1 when no row is current, which ShowState tests for before it sets the row.
    c.ListPlot.ListIndex = ListPlot->currentRow();
    c.CheckIncludeDeletedPoints = CheckIncludeDeletedPoints->isChecked();
    c.CheckDataPointLabels = CheckDataPointLabels->isChecked();
    c.CheckASCIIFileColumnLabels = CheckASCIIFileColumnLabels->isChecked();
    c.CheckRunInfo = CheckRunInfo->isChecked();
    c.CheckSampleNames = CheckSampleNames->isChecked();
    c.CheckSurferBASFile = CheckSurferBASFile->isChecked();
    c.CheckForceBlackandWhite = CheckForceBlackandWhite->isChecked();
    c.CheckOffPeakMarkerLabel = CheckOffPeakMarkerLabel->isChecked();
    c.CheckAnalyzedOnly = CheckAnalyzedOnly->isChecked();
    c.CheckAverageOnly = CheckAverageOnly->isChecked();
    c.CheckMinimumTotal = CheckMinimumTotal->isChecked();
    c.CheckErrorBars = CheckErrorBars->isChecked();
    // Kept as the text that was typed, so a half-typed number is stored unchanged.
    c.TextMinimumTotal = TextMinimumTotal->text().toStdString();
    ReadAxis(ListXAxis, c.ListXAxis);
    ReadAxis(ListZAxis, c.ListZAxis);
    ReadAxis(ListYAxis, c.ListYAxis);
}

// Writes the controls to the widgets. List selections emit signals as they change, so showing_
// stays set from the first widget to the last and the handlers return early. A nested call returns
// at once for the same reason.
void FormPLOT::ShowState() {
    if (showing_) return;
    showing_ = true;
    const PlotControls& c = Session->Controls;
    const auto enable = [&](QWidget* w) { w->setEnabled(c.IsEnabled(w->objectName().toStdString())); };
    OptionStandard->setChecked(c.SampleType == 1);
    OptionUnknown->setChecked(c.SampleType == 2);
    OptionWavescan->setChecked(c.SampleType == 3);
    OptionDigitized->setChecked(c.SampleType == 4);
    // The returned first selected row is not used here: this list scrolls to the session's
    // ListIndex, while the axis lists scroll to their first selection.
    ShowRows(ListPlot, c.ListPlot.Items, c.ListPlot.Selected);
    // ListIndex may be -1 or lie beyond a list that has become shorter, so it is tested against
    // the rows now present. NoUpdate keeps the selection as ShowRows left it.
    if (c.ListPlot.ListIndex >= 0 && c.ListPlot.ListIndex < ListPlot->count()) {
        ListPlot->setCurrentRow(c.ListPlot.ListIndex, QItemSelectionModel::NoUpdate);
        ListPlot->scrollToItem(ListPlot->item(c.ListPlot.ListIndex));
    }
    OptionSendDataToPlot->setChecked(c.Target == PlotTarget::Plot);
    OptionSendDataToFile->setChecked(c.Target == PlotTarget::File);
    OptionSendDataToPrinter->setChecked(c.Target == PlotTarget::Printer);
    const std::pair<QCheckBox*, bool> checks[] = {
        {CheckIncludeDeletedPoints, c.CheckIncludeDeletedPoints}, {CheckDataPointLabels, c.CheckDataPointLabels},
        {CheckASCIIFileColumnLabels, c.CheckASCIIFileColumnLabels}, {CheckRunInfo, c.CheckRunInfo},
        {CheckSampleNames, c.CheckSampleNames}, {CheckSurferBASFile, c.CheckSurferBASFile},
        {CheckForceBlackandWhite, c.CheckForceBlackandWhite}, {CheckOffPeakMarkerLabel, c.CheckOffPeakMarkerLabel},
        {CheckAnalyzedOnly, c.CheckAnalyzedOnly}, {CheckAverageOnly, c.CheckAverageOnly},
        {CheckMinimumTotal, c.CheckMinimumTotal}, {CheckErrorBars, c.CheckErrorBars}};
    for (const auto& [box, on] : checks) {
        // Each box takes its tick from the table above and its enabled state from its object name.
        box->setChecked(on);
        enable(box);
    }
    for (QWidget* w : std::initializer_list<QWidget*>{OptionStandard, OptionUnknown, OptionWavescan, OptionDigitized,
                                                      ListPlot, CommandOutput, OptionSendDataToPlot,
                                                      OptionSendDataToFile, OptionSendDataToPrinter, TextMinimumTotal,
                                                      Command6})
        enable(w);
    // Select All follows the list it acts on, so this replaces the state the loop above gave it.
    Command6->setEnabled(c.IsEnabled("ListPlot"));
    for (int i = 0; i < 4; ++i) OptionGraphType[i]->setChecked(c.GraphType == i);
    for (int i = 0; i < 2; ++i) {
        OptionErrorBarSpacing[i]->setChecked(c.ErrorBarSpacing == i);
        // Both buttons share one key without an index, so they are enabled and disabled together.
        OptionErrorBarSpacing[i]->setEnabled(c.IsEnabled("OptionErrorBarSpacing"));
    }
    // Setting the text moves the cursor to the end, so it is done only when the text differs;
    // otherwise a refresh would disturb someone typing.
    if (TextMinimumTotal->text().toStdString() != c.TextMinimumTotal) TextMinimumTotal->setText(Q(c.TextMinimumTotal));
    FillAxis(ListXAxis, c.ListXAxis);
    FillAxis(ListZAxis, c.ListZAxis);
    FillAxis(ListYAxis, c.ListYAxis);
    LabelYAxis->setText(Q(c.LabelYAxis));
    LabelZAxis->setText(Q(c.LabelZAxis));
    LabelZAxis->setEnabled(c.IsEnabled("LabelZAxis"));
    // Cleared only after the last widget is set; from here on, signals count as input again.
    showing_ = false;
}

// Does the reading and showing itself instead of using Act, because after the output there may be
// a held-back close to carry out in place of ShowState.
void FormPLOT::CommandOutput_Click() {
    if (Session->Walking()) return;
    ReadState();
    // The output keeps the session alive even if the window goes meanwhile.
    const std::shared_ptr<PlotSession> session = Session;
    EntryPoint("CommandOutput_Click", [&] { PlotOutput(*session); });
    // closeEvent sets this when the operator closed the window during the output. It is cleared
    // first, then close() goes through closeEvent once more, and the return keeps ShowState from
    // running on a window that is going.
    if (closePending_) {
        closePending_ = false;
        close();
        return;
    }
    ShowState();
}

// Decides in two steps whether the window may go. A running analysis needs the operator's consent,
// and a running output delays the close until CommandOutput_Click finishes it. Ignoring the event
// is what keeps the window alive in either case.
void FormPLOT::closeEvent(QCloseEvent* event) {
    if (Flags.AnalyzeSingleInProgress) {
        // The second button, No, is the default, so pressing Enter by mistake does not cancel the
        // analysis.
        const MsgBoxAnswer a = Operator().MsgBox("Are you sure you want to cancel the analysis?",
                                                 MsgBoxStyle::YesNo + MsgBoxStyle::Question + MsgBoxStyle::DefaultButton2, "Analyze");
        if (a != MsgBoxAnswer::Yes) {
            event->ignore();
            return;
        }
        // Only a request: nothing here ends the analysis, so the output may still be running when
        // it is tested below.
        StatusFlags.AnalysisCancelFlag = true;
        MiscDoEvents(1);
    }
    if (Session->OutputRunning) {
        // The output still works on the window's lists: the window goes when it ends.
        closePending_ = true;
        // Hiding makes the window seem closed at once, while its lists stay in memory for the
        // output.
        hide();
        event->ignore();
        return;
    }
    TarvDialog::closeEvent(event);
}

void ShowPlotWindow() {
    // One window serves all calls. It is deleted on close, and the QPointer then turns null by
    // itself, so the next call makes a new one instead of using a dead pointer.
    static QPointer<FormPLOT> window;
    if (!window) {
        window = new FormPLOT();
        window->setAttribute(Qt::WA_DeleteOnClose);
    }
    // Done on every call, so a window that is already open is loaded again as well.
    window->PlotLoad();
    // Also brings back a minimised window, and raise() then puts it above the others.
    window->showNormal();
    window->raise();
}

namespace {

// Needed because default arguments are not part of a function's type: PlotDoGraph has a further
// `parent` parameter, which a pointer to it would still demand. This passes the rest on and leaves
// the parent null.
bool DrawPlot(bool& changed, int code, bool labels, bool wavescan, int channel, int xAxisKind, bool errorBars,
              const PlotGraphData& data, const SampleRecord& sample, PlotOffPeaks& offPeaks) {
    return PlotDoGraph(changed, code, labels, wavescan, channel, xAxisKind, errorBars, data, sample, offPeaks);
}

}  // namespace

// The comma expression runs both registrations while the program's static objects are set up, and
// its value is the final true. extern "C" gives the constant external linkage and a plain name,
// which a const at namespace level would otherwise not have, so other code can refer to it.
extern "C" const bool tarvelin_plot_window_installed =
    (RegisterWindow("FormPLOT", &ShowPlotWindow), SetPlotGraphProcedure(&DrawPlot), true);

}  // namespace tarvelin
