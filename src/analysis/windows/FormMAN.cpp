/*
 * Builds the MAN fit dialog and keeps its widgets in step with a MANWindowState, the record on
 * which the fitting procedures work. A button or grid click that changes the fit goes through Run,
 * which copies the controls into the state, calls the procedure under EntryPoint and then writes
 * the state back to the controls. ShowState also redraws the graph from the plot data the
 * procedure left in the state. The constructor leaves the list and the grid empty, so Load has to
 * come before the dialog is executed, as ShowFormMAN does.
 */
#include "analysis/windows/FormMAN.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "analysis/man_background.h"
#include "base/errors.h"
#include "base/globals.h"
#include "base/operator.h"
#include "base/program_data.h"
#include "base/progress.h"
#include "base/windows/graph_adapter.h"
#include "base/windows/window_helpers.h"

namespace tarvelin {

namespace {

// A control of the window under its own name.
template <class W>
W* NamedManWidget(QWidget* parent, const char* name, const char* caption) {
    // W must be constructible from a text and a parent. For QLineEdit that text is the initial
    // content, which is why the boxes pass "". The parent owns the widget, so nothing here deletes
    // it.
    auto* w = new W(caption, parent);
    w->setObjectName(name);
    return w;
}

}  // namespace

FormMAN::FormMAN(QWidget* parent) : TarvDialog(parent), state_(std::make_unique<MANWindowState>()) {
    setObjectName("FormMAN");
    setWindowTitle("MAN Assignment and Fit");
    // Asking for the title bar alone leaves out the close button, so the window is ended through
    // OK or the reject() path.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    Flags.CancelFlag = false;  // as the window loads

    Graph1 = new TarvGraph(this);
    Graph1->setObjectName("Graph1");
    Graph1->setMinimumSize(460, 360);
    LabelFitCoefficients = new QLabel(this);
    LabelFitCoefficients->setObjectName("LabelFitCoefficients");
    LabelFitCoefficients->setWordWrap(true);

    auto* gridFrame = new QGroupBox("Click Channel Row to Plot MAN Fit", this);
    // The table starts with no rows; ShowState sets the row count and fills the headings and cells
    // from the state.
    GridElementList = new QTableWidget(0, static_cast<int>(kMANGridCaptions.size()), gridFrame);
    GridElementList->setObjectName("GridElementList");
    GridElementList->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridElementList->setSelectionMode(QAbstractItemView::SingleSelection);
    GridElementList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridElementList->verticalHeader()->hide();
    // The columns share the grid's width equally.
    GridElementList->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    auto* gridLayout = new QVBoxLayout(gridFrame);
    gridLayout->addWidget(GridElementList);

    auto* listFrame = new QGroupBox("Standards (multi-select)", this);
    ListCurrentStandards = new QListWidget(listFrame);
    ListCurrentStandards->setObjectName("ListCurrentStandards");
    ListCurrentStandards->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The style hint lets Qt fall back on another fixed-pitch font where "Monospace" is not
    // installed, which keeps characters aligned from row to row.
    QFont fixed("Monospace");
    fixed.setStyleHint(QFont::TypeWriter);
    ListCurrentStandards->setFont(fixed);
    auto* listLayout = new QVBoxLayout(listFrame);
    listLayout->addWidget(ListCurrentStandards);

    CheckContinuumAbsorption = NamedManWidget<QCheckBox>(this, "CheckContinuumAbsorption", "Correct for Continuum Absorption");
    CheckForceStraightLineFit = NamedManWidget<QCheckBox>(this, "CheckForceStraightLineFit", "Force Straight Line Fit");
    CheckPlotLastSetOnly = NamedManWidget<QCheckBox>(this, "CheckPlotLastSetOnly", "Plot Last MAN Set Only");
    TextTakeOff = NamedManWidget<QLineEdit>(this, "TextTakeOff", "");
    TextTakeOff->setEnabled(false);
    TextKev = NamedManWidget<QLineEdit>(this, "TextKev", "");
    Command4 = NamedManWidget<QPushButton>(this, "Command4", "Re-Load >>");
    // "Re-Load >>" reads the conditions.
    MiscNumberBox(TextTakeOff, MANTakeOffBox());
    MiscNumberBox(TextKev, MANKiloVoltBox());
    MiscNumberReadBy(TextTakeOff, Command4);
    MiscNumberReadBy(TextKev, Command4);
    Command3 = NamedManWidget<QPushButton>(this, "Command3", "Update Fit");
    Command5 = NamedManWidget<QPushButton>(this, "Command5", "Defaults");
    CommandPrint = NamedManWidget<QPushButton>(this, "CommandPrint", "Print");
    Command1 = NamedManWidget<QPushButton>(this, "Command1", "OK");
    Command1->setDefault(true);
    Command2 = NamedManWidget<QPushButton>(this, "Command2", "Cancel");

    auto* conditions = new QGridLayout;
    conditions->addWidget(new QLabel("TakeOff", this), 0, 0);
    conditions->addWidget(TextTakeOff, 0, 1);
    conditions->addWidget(new QLabel("KeV", this), 1, 0);
    conditions->addWidget(TextKev, 1, 1);
    conditions->addWidget(Command4, 1, 2);

    auto* side = new QVBoxLayout;
    side->addWidget(listFrame, 1);
    side->addWidget(CheckContinuumAbsorption);
    side->addWidget(CheckForceStraightLineFit);
    side->addWidget(CheckPlotLastSetOnly);
    side->addLayout(conditions);
    side->addWidget(new QLabel("Update after changing assignments", this));
    side->addWidget(Command3);
    side->addWidget(Command5);
    side->addWidget(CommandPrint);
    side->addWidget(Command1);
    side->addWidget(Command2);

    auto* left = new QVBoxLayout;
    left->addWidget(Graph1, 2);
    left->addWidget(LabelFitCoefficients);
    left->addWidget(gridFrame, 1);
    auto* main = new QHBoxLayout(this);
    main->addLayout(left, 1);
    main->addLayout(side);

    // The table numbers its data rows from 0, while the state numbers channels from 1 because its
    // row 0 holds the headings. A click on the first channel therefore arrives as 0 and is passed
    // on as 1.
    connect(GridElementList, &QTableWidget::cellClicked, this, [this](int row, int) { GridElementList_Click(row + 1); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(Command5, &QPushButton::clicked, this, [this] { Command5_Click(); });
    connect(Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, &FormMAN::reject);
    // Printing takes only the graph, so it goes straight to EntryPoint and neither reads the
    // controls nor refreshes them.
    connect(CommandPrint, &QPushButton::clicked, this,
            [this] { EntryPoint("CommandPrint_Click", [this] { ZoomPrintGraph(*Graph1); }); });
}

FormMAN::~FormMAN() = default;

// ReadControls has to come first: ShowState rewrites every box from the state, so an edit not yet
// read would be lost. The body runs before Run returns, so handlers may capture by reference. The
// result is the one EntryPoint gives, and Command1_Click uses it to decide whether to close.
template <class F>
bool FormMAN::Run(std::string_view title, F&& body) {
    ReadControls();
    const bool done = EntryPoint(title, [&] { body(*state_); });
    ShowState();
    return done;
}

void FormMAN::Load() {
    // The destructor of this local object calls ShowState on leaving Load, also when one of the
    // two loading calls throws, so the controls match whatever the state holds by then.
    struct Shown {
        FormMAN* form;
        ~Shown() { form->ShowState(); }
    } shown{this};
    MANLoad(*state_);
    MANLoadAll(kMANLoadForAnalysis, *state_);
}

// `row` counts channels from 1, as in the state.
void FormMAN::GridElementList_Click(int row) {
    Run("GridElementList_Click", [row](MANWindowState& w) { MANShowFit(row, w); });
}

// The channel to refit is the state's GridRow, not the table's selection, so both stay in
// agreement only because ShowState selects that row again.
void FormMAN::Command3_Click() {
    Run("Command3_Click", [](MANWindowState& w) { MANUpdateFit(w.GridRow, w); });
}

void FormMAN::Command5_Click() {
    Run("Command5_Click", [](MANWindowState& w) { MANDefault(w.GridRow, w); });
}

// The take-off and voltage texts reach MANReload through the state, where Run has just copied them
// from the boxes.
void FormMAN::Command4_Click() {
    Run("Command4_Click", [](MANWindowState& w) { MANReload(w); });
}

// The dialog closes only when the save ran to its end. Otherwise it stays open, showing the state
// as the attempt left it.
void FormMAN::Command1_Click() {
    if (Run("Command1_Click", [](MANWindowState& w) { MANSave(w); })) accept();
}

// The flag is raised before the base class ends the dialog, so it is already set when exec()
// returns. The constructor clears it, so a cancel from before this window opened does not carry
// over.
void FormMAN::reject() {
    Flags.CancelFlag = true;
    TarvDialog::reject();
}

// Does nothing while ShowState is writing, since the controls then hold a mixture of old and new
// values that must not flow back into the state.
void FormMAN::ReadControls() {
    if (showing_) return;
    MANWindowState& w = *state_;
    // Both lengths bound the loop. With 5 items and 4 flags, only items 0 to 3 are copied.
    for (int k = 0; k < ListCurrentStandards->count() && static_cast<std::size_t>(k) < w.StandardSelected.size(); ++k)
        w.StandardSelected[static_cast<std::size_t>(k)] = ListCurrentStandards->item(k)->isSelected();
    w.CheckContinuumAbsorption = CheckContinuumAbsorption->isChecked();
    w.CheckForceStraightLineFit = CheckForceStraightLineFit->isChecked();
    w.CheckPlotLastSetOnly = CheckPlotLastSetOnly->isChecked();
    // The texts are copied as typed, with no conversion or range check at this point.
    w.TextTakeOff = TextTakeOff->text().toStdString();
    w.TextKev = TextKev->text().toStdString();
}

void FormMAN::ShowState() {
    const MANWindowState& w = *state_;
    showing_ = true;
    // Items are created anew only when their number differs from the state's; otherwise just their
    // selection is updated below.
    if (ListCurrentStandards->count() != static_cast<int>(w.StandardItems.size())) {
        ListCurrentStandards->clear();
        for (std::size_t k = 0; k < w.StandardItems.size(); ++k) {
            auto* item = new QListWidgetItem(QString::fromStdString(w.StandardItems[k]), ListCurrentStandards);
            item->setData(Qt::UserRole, static_cast<int>(w.StandardNumbers[k]));
        }
    }
    for (int k = 0; k < ListCurrentStandards->count() && static_cast<std::size_t>(k) < w.StandardSelected.size(); ++k)
        ListCurrentStandards->item(k)->setSelected(w.StandardSelected[static_cast<std::size_t>(k)]);

    // GridRows[0] holds the headings, so 4 entries give 3 table rows. An empty vector is treated
    // apart because the subtraction would yield -1.
    const int rows = w.GridRows.empty() ? 0 : static_cast<int>(w.GridRows.size()) - 1;
    GridElementList->setRowCount(rows);
    for (int c = 0; c < static_cast<int>(kMANGridCaptions.size()); ++c) {
        const QString caption = w.GridRows.empty() ? QString(kMANGridCaptions[static_cast<std::size_t>(c)])
                                                   : QString::fromStdString(w.GridRows[0][static_cast<std::size_t>(c)]);
        // The table takes ownership of each new item and deletes the one it replaces.
        GridElementList->setHorizontalHeaderItem(c, new QTableWidgetItem(caption));
        for (int r = 1; r <= rows; ++r)
            GridElementList->setItem(r - 1, c,
                                     new QTableWidgetItem(QString::fromStdString(
                                         w.GridRows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)])));
    }
    // GridRow 1 is table row 0, and a value outside 1 to `rows` leaves the selection alone.
    // Selecting by code does not emit cellClicked, so this does not start another fit.
    if (w.GridRow >= 1 && w.GridRow <= rows) GridElementList->selectRow(w.GridRow - 1);

    CheckContinuumAbsorption->setChecked(w.CheckContinuumAbsorption);
    CheckForceStraightLineFit->setChecked(w.CheckForceStraightLineFit);
    CheckPlotLastSetOnly->setChecked(w.CheckPlotLastSetOnly);
    TextTakeOff->setText(QString::fromStdString(w.TextTakeOff));
    TextKev->setText(QString::fromStdString(w.TextKev));
    LabelFitCoefficients->setText(QString::fromStdString(w.LabelFitCoefficients));
    ShowPlot();
    showing_ = false;
}

// Sets and points are numbered from 1 in the graph and from 0 in the plot vectors, hence the
// subtractions. All sets share one row of X values.
void FormMAN::ShowPlot() {
    const MANPlotData& p = state_->Plot;
    TarvGraph& g = *Graph1;
    g.SetGraphType(9);
    g.SetSymbolStyle(3);
    g.SetSetsAndPoints(p.Sets, p.Points);
    for (int s = 1; s <= p.Sets; ++s) {
        // Colours run from 1 to 14 and then repeat: set 14 gets 14, set 15 gets 1 again.
        g.SetSetColour(s, 1 + (s - 1) % 14);
        for (int k = 1; k <= p.Points; ++k) {
            g.SetValue(s, k, p.Y[static_cast<std::size_t>(s - 1)][static_cast<std::size_t>(k - 1)]);
            g.SetMissing(s, k, p.Missing[static_cast<std::size_t>(s - 1)][static_cast<std::size_t>(k - 1)]);
        }
        // A set without a legend gets an empty text, which avoids reading past the end of Legends.
        g.SetLegendText(s, s <= static_cast<int>(p.Legends.size())
                               ? QString::fromStdString(p.Legends[static_cast<std::size_t>(s - 1)])
                               : QString());
    }
    if (p.Sets > 0)
        for (int k = 1; k <= p.Points; ++k) {
            g.SetXPosition(k, p.X[static_cast<std::size_t>(k - 1)]);
            g.SetPointLabel(k, QString::fromStdString(p.PointLabels[static_cast<std::size_t>(k - 1)]));
        }
    g.SetLabelsShown(true);
    g.SetBottomTitle(QString::fromStdString(p.XTitle));
    g.SetLeftTitle(QString::fromStdString(p.YTitle));
    g.SetGraphTitle({});
    g.SetFitOrder(p.FitOrder);
    g.SetAxesAutomatic();
    // A margin around the points, so that none sits on the frame.
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    // The first point that is not missing seeds all four limits, so the zeros above never count as
    // data: X values 12 and 20 give 12 to 20, not 0 to 20.
    bool any = false;
    for (int s = 0; s < p.Sets; ++s)
        for (int k = 0; k < p.Points; ++k) {
            if (p.Missing[static_cast<std::size_t>(s)][static_cast<std::size_t>(k)]) continue;
            const double x = p.X[static_cast<std::size_t>(k)], y = p.Y[static_cast<std::size_t>(s)][static_cast<std::size_t>(k)];
            x0 = any ? std::min(x0, x) : x;
            x1 = any ? std::max(x1, x) : x;
            y0 = any ? std::min(y0, y) : y;
            y1 = any ? std::max(y1, y) : y;
            any = true;
        }
    if (any) {
        // The margin is a tenth of the span: X from 10 to 30 gives an axis from 8 to 32. Without a
        // span it has to come from elsewhere: a single point at X 14, Y 50 gets margins of 1 and
        // 5, so axes of 13 to 15 and 45 to 55.
        const double dx = x1 > x0 ? (x1 - x0) / 10 : 1, dy = y1 > y0 ? (y1 - y0) / 10 : std::max(1.0, y1 / 10);
        g.SetXAxisRange(x0 - dx, x1 + dx);
        g.SetYAxisRange(y0 - dy, y1 + dy);
    }
    g.Draw();
}

// If Load throws, the form is destroyed and exec() is not reached. The status window is hidden
// before exec(), because that call returns only when the dialog has closed.
void ShowFormMAN(QWidget* parent) {
    FormMAN form(parent);
    form.Load();
    Operator().ProgressHide(ProgressWindow::AnalysisStatus);
    form.exec();
}

}  // namespace tarvelin
