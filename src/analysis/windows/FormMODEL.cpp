/*
 * Shows a dialog that fits a background model to the points of a graph owned by the caller. The
 * constructor hooks the graph's SDKPaint, so a repaint first runs the earlier handler and then,
 * while the window is visible, ModelDisplay. That method reads the controls into a
 * ModelWindowState, evaluates the model on the graph's first set and writes the results back to
 * the controls, so choosing a type or updating the fit only needs a redraw. PlotGlobals holds the
 * visibility and the chosen type outside the dialog. ModelLoad has to run before the dialog is
 * executed, since it supplies the button captions and the initial state.
 */
#include "analysis/windows/FormMODEL.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "base/errors.h"
#include "base/plot_globals.h"
#include "base/waits.h"
#include "base/windows/graph_adapter.h"
#include "base/windows/window_helpers.h"
#include "physics/background_models.h"
#include "physics/graph_window.h"
#include "physics/xray_lines.h"

namespace tarvelin {

namespace {

// The minimum width keeps the frame readable while the label has no text yet.
QLabel* SunkenLabel(const QString& name, QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setMinimumWidth(80);
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Sunken);
    return l;
}

}  // namespace

// The graph must outlive this form, because the destructor still writes to its SDKPaint. Widgets
// are owned by their Qt parents.
FormMODEL::FormMODEL(TarvGraph& graph, GraphWindowControls& controls, QWidget* parent)
    : TarvDialog(parent), graph_(graph), controls_(controls), state_(std::make_unique<ModelWindowState>()) {
    setObjectName("FormMODEL");
    setWindowTitle("Model Background");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    auto* typeFrame = new QGroupBox("Off-Peak Background Type", this);
    auto* typeLayout = new QGridLayout(typeFrame);
    // Each button's id in the group is its background type number, so idClicked delivers the type
    // directly. The group also keeps the choice exclusive. Captions are left blank until ModelLoad
    // sets them.
    models_ = new QButtonGroup(this);
    for (int k = 0; k <= MAXMODEL; ++k) {
        OptionOffPeakCorrectionType[k] = new QRadioButton(typeFrame);
        OptionOffPeakCorrectionType[k]->setObjectName(QString("OptionOffPeakCorrectionType_%1").arg(k));
        models_->addButton(OptionOffPeakCorrectionType[k], k);
        typeLayout->addWidget(OptionOffPeakCorrectionType[k], k, 0);
    }
    auto box = [this](const char* name) {
        auto* t = new QLineEdit(this);
        t->setObjectName(name);
        return t;
    };
    auto spin = [this](const char* name) {
        auto* s = new QSpinBox(this);
        s->setObjectName(name);
        // The value itself has no meaning; only its direction of change is used. The wide range
        // around the starting value 0 leaves a million steps either way before the arrows stop.
        s->setRange(-1000000, 1000000);
        s->setFixedWidth(22);
        // Up and down arrows only: the count behind them is nothing the operator reads.
        s->findChild<QLineEdit*>()->hide();
        return s;
    };
    TextExponentialBase = box("TextExponentialBase");
    TextSlopeHighCoefficient = box("TextSlopeHighCoefficient");
    TextSlopeLowCoefficient = box("TextSlopeLowCoefficient");
    // The numbers 4 to 6 are the background types that take a typed parameter. This loop must
    // follow the creation of the three boxes, because ModelParameterBox returns their pointers.
    for (int k = 4; k <= 6; ++k) MiscNumberBox(ModelParameterBox(k), ModelParameterTypedBox(k));
    SpinButtonSlopeHigh = spin("SpinButtonSlopeHigh");
    SpinButtonSlopeLow = spin("SpinButtonSlopeLow");
    // Each parameter box sits on the grid row of its type's button, so rows 4, 5 and 6 repeat the
    // type numbers.
    typeLayout->addWidget(TextExponentialBase, 4, 1);
    typeLayout->addWidget(TextSlopeHighCoefficient, 5, 1);
    typeLayout->addWidget(SpinButtonSlopeHigh, 5, 2);
    typeLayout->addWidget(TextSlopeLowCoefficient, 6, 1);
    typeLayout->addWidget(SpinButtonSlopeLow, 6, 2);
    CommandUpdateFit = new QPushButton("Update Fit", typeFrame);
    CommandUpdateFit->setObjectName("CommandUpdateFit");
    typeLayout->addWidget(CommandUpdateFit, 8, 0, 1, 3);
    LabelInterpolatedIntensity = SunkenLabel("LabelInterpolatedIntensity", this);

    auto* positionFrame = new QGroupBox("Polynomial Fit Positions", this);
    auto* positionLayout = new QGridLayout(positionFrame);
    auto* coefficientFrame = new QGroupBox("Polynomial Fit Coefficients", this);
    auto* coefficientLayout = new QVBoxLayout(coefficientFrame);
    for (int k = 0; k < 3; ++k) {
        LabelPolynomialFitPosition[k] = SunkenLabel(QString("LabelPolynomialFitPosition_%1").arg(k), positionFrame);
        CommandPolynomialFitPositionMinus[k] = new QPushButton("-", positionFrame);
        CommandPolynomialFitPositionMinus[k]->setObjectName(QString("CommandPolynomialFitPositionMinus_%1").arg(k));
        CommandPolynomialFitPositionPlus[k] = new QPushButton("+", positionFrame);
        CommandPolynomialFitPositionPlus[k]->setObjectName(QString("CommandPolynomialFitPositionPlus_%1").arg(k));
        positionLayout->addWidget(CommandPolynomialFitPositionMinus[k], k, 0);
        positionLayout->addWidget(LabelPolynomialFitPosition[k], k, 1);
        positionLayout->addWidget(CommandPolynomialFitPositionPlus[k], k, 2);
        LabelPolynomialCoefficient[k] = SunkenLabel(QString("LabelPolynomialCoefficient_%1").arg(k), coefficientFrame);
        coefficientLayout->addWidget(LabelPolynomialCoefficient[k]);
        // These three labels stay hidden and belong to no layout, though ShowState still writes
        // their texts.
        LabelPolynomialCoefficientA[k] = new QLabel(this);
        LabelPolynomialCoefficientA[k]->setObjectName(QString("LabelPolynomialCoefficientA_%1").arg(k));
        LabelPolynomialCoefficientA[k]->hide();
        // The index is captured by value, so each button keeps its own position number, 0 to 2,
        // after the loop has ended. The direction is -1 for minus and 1 for plus.
        connect(CommandPolynomialFitPositionMinus[k], &QPushButton::clicked, this,
                [this, k] { CommandPolynomialFitPosition_Click(-1, k); });
        connect(CommandPolynomialFitPositionPlus[k], &QPushButton::clicked, this,
                [this, k] { CommandPolynomialFitPosition_Click(1, k); });
    }

    auto* results = new QGridLayout;
    const char* headings[] = {"Peak  Intensity", "Integ.  Intensity", "Peak/Integ.", "Integ./Peak"};
    LabelPeakIntensity = SunkenLabel("LabelPeakIntensity", this);
    LabelIntegratedIntensity = SunkenLabel("LabelIntegratedIntensity", this);
    LabelPeakIntegrated = SunkenLabel("LabelPeakIntegrated", this);
    LabelIntegratedPeak = SunkenLabel("LabelIntegratedPeak", this);
    // The order has to match the headings above, as both are placed by the same column index.
    QLabel* values[] = {LabelPeakIntensity, LabelIntegratedIntensity, LabelPeakIntegrated, LabelIntegratedPeak};
    for (int c = 0; c < 4; ++c) {
        results->addWidget(new QLabel(headings[c], this), 0, c);
        results->addWidget(values[c], 1, c);
    }
    results->addWidget(new QLabel("(Std)", this), 2, 0);
    results->addWidget(new QLabel("(Unk)", this), 2, 1);

    auto* samplesFrame = new QGroupBox("Standard or Unknown Samples (multi-select)", this);
    auto* samplesLayout = new QVBoxLayout(samplesFrame);
    OptionStandard = new QRadioButton("Standards", samplesFrame);
    OptionStandard->setObjectName("OptionStandard");
    OptionUnknown = new QRadioButton("Unknowns", samplesFrame);
    OptionUnknown->setObjectName("OptionUnknown");
    OptionWavescan = new QRadioButton("Wavescan", samplesFrame);
    OptionWavescan->setObjectName("OptionWavescan");
    OptionWavescan->hide();
    ListSamples = new QListWidget(samplesFrame);
    ListSamples->setObjectName("ListSamples");
    ListSamples->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto* typeRow = new QHBoxLayout;
    typeRow->addWidget(OptionStandard);
    typeRow->addWidget(OptionUnknown);
    typeRow->addWidget(OptionWavescan);
    samplesLayout->addLayout(typeRow);
    samplesLayout->addWidget(ListSamples);
    CommandAssignBackground = new QPushButton("Assign Background Model To Selected Samples", samplesFrame);
    CommandAssignBackground->setObjectName("CommandAssignBackground");
    samplesLayout->addWidget(CommandAssignBackground);

    Command2 = new QPushButton("Print", this);
    Command2->setObjectName("Command2");
    Command1 = new QPushButton("Close", this);
    Command1->setObjectName("Command1");
    Command1->setDefault(true);

    auto* left = new QVBoxLayout;
    left->addWidget(typeFrame);
    left->addWidget(LabelInterpolatedIntensity);
    auto* polynomial = new QHBoxLayout;
    polynomial->addWidget(positionFrame);
    polynomial->addWidget(coefficientFrame);
    left->addLayout(polynomial);
    left->addLayout(results);
    auto* right = new QVBoxLayout;
    right->addWidget(samplesFrame, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Command2);
    buttons->addWidget(Command1);
    right->addLayout(buttons);
    auto* main = new QHBoxLayout(this);
    main->addLayout(left);
    main->addLayout(right, 1);

    // What is typed is taken into samples by the assignment (and drawn by
    // the fit on every repaint).
    for (int k = 4; k <= 6; ++k) MiscNumberReadBy(ModelParameterBox(k), CommandAssignBackground);

    // idClicked is emitted for the operator's clicks and not for setChecked(), so the handler can
    // check the button itself without being called again.
    connect(models_, &QButtonGroup::idClicked, this, [this](int k) { OptionOffPeakCorrectionType_Click(k); });
    connect(CommandUpdateFit, &QPushButton::clicked, this, [this] { Redraw(); });
    // Turns a changed count into a direction by comparing it with the count stored in the "last"
    // property. The property reads as 0 before it is first set, which equals the spin button's
    // starting value: 0 to 1 is up, then 1 to 0 is down.
    const auto spinned = [this](QSpinBox* s, QLineEdit* box) {
        connect(s, &QSpinBox::valueChanged, this, [this, s, box](int value) {
            const bool up = value > s->property("last").toInt();
            // Stored before the handler runs, so a further step is compared with this value even
            // if it arrives before the handler returns.
            s->setProperty("last", value);
            SpinButton_Change(box, up);
        });
    };
    spinned(SpinButtonSlopeHigh, TextSlopeHighCoefficient);
    spinned(SpinButtonSlopeLow, TextSlopeLowCoefficient);
    // Uses clicked rather than toggled, so the setChecked() calls in ShowState do not select the
    // sample type again. ShowState then puts the samples of the new type in the list.
    connect(OptionStandard, &QRadioButton::clicked, this, [this] {
        EntryPoint("OptionStandard_Click", [this] { ModelSelectSampleType(1, *state_); });
        ShowState();
    });
    connect(OptionUnknown, &QRadioButton::clicked, this, [this] {
        EntryPoint("OptionUnknown_Click", [this] { ModelSelectSampleType(2, *state_); });
        ShowState();
    });
    connect(CommandAssignBackground, &QPushButton::clicked, this, [this] { CommandAssignBackground_Click(); });
    connect(Command2, &QPushButton::clicked, this,
            [this] { EntryPoint("Command2_Click", [this] { ZoomPrintGraph(graph_); }); });
    connect(Command1, &QPushButton::clicked, this, &QDialog::accept);

    // The graph's repaint draws the model after the markers while this window is up.
    previousPaint_ = graph_.SDKPaint;
    graph_.SDKPaint = [this] {
        // The earlier handler may be empty, and calling an empty function object would throw. The
        // visibility test matters because the hook is in place from construction, before the
        // window is loaded and shown.
        if (previousPaint_) previousPaint_();
        if (PlotGlobals.ModelWindowVisible) ModelDisplay();
    };
}

// The hook captures this form, so it must be taken off before the form is gone, or the next
// repaint would call into a destroyed object. Putting back the saved handler assumes that no later
// hook is still installed on top of this one.
FormMODEL::~FormMODEL() {
    graph_.SDKPaint = previousPaint_;
    PlotGlobals.ModelWindowVisible = false;
}

// Callers pass 4, 5 or 6. There is no range check: any number other than 4 and 5 yields the
// slope-low box.
QLineEdit* FormMODEL::ModelParameterBox(int k) const {
    return k == 4 ? TextExponentialBase : k == 5 ? TextSlopeHighCoefficient : TextSlopeLowCoefficient;
}

// The type is applied last because enabling the polynomial buttons depends on the loaded state.
// The redraw it asks for has no effect while the window is still hidden; showEvent does the first
// drawing.
void FormMODEL::ModelLoad(const SampleRecord& sample) {
    for (int k = 0; k <= MAXMODEL; ++k)
        OptionOffPeakCorrectionType[k]->setText(QString::fromUtf8(kBackgroundModelNames[static_cast<std::size_t>(k)].data(),
                                                                  static_cast<int>(kBackgroundModelNames[static_cast<std::size_t>(k)].size())));
    // The qualification is needed because the member function of the same name hides the free one.
    tarvelin::ModelLoad(sample, controls_, *state_);
    ShowState();
    OptionOffPeakCorrectionType_Click(state_->OptionOffPeakCorrectionType);
}

// The visibility flag and the type are set before the redraw, as the paint hook skips the model
// while the flag is false.
void FormMODEL::showEvent(QShowEvent* event) {
    TarvDialog::showEvent(event);
    PlotGlobals.ModelWindowVisible = true;
    PlotGlobals.ModelWindowType = state_->OptionOffPeakCorrectionType;
    Redraw();
}

// The flag is cleared first so that this repaint leaves the model off the graph. Draw() is called
// directly because Redraw() does nothing once the window is hidden.
void FormMODEL::hideEvent(QHideEvent* event) {
    PlotGlobals.ModelWindowVisible = false;
    graph_.Draw();
    TarvDialog::hideEvent(event);
}

// Makes `k` the current type in both the state and PlotGlobals and enables only the controls that
// type uses. Type 5, for example, enables the slope-high box, its arrows and "Update Fit"; type 7
// enables the plus and minus buttons, provided the state allows a polynomial. ModelLoad calls this
// too, which is why the button is checked here.
void FormMODEL::OptionOffPeakCorrectionType_Click(int k) {
    state_->OptionOffPeakCorrectionType = k;
    PlotGlobals.ModelWindowType = k;
    OptionOffPeakCorrectionType[k]->setChecked(true);
    TextExponentialBase->setEnabled(k == 4);
    TextSlopeHighCoefficient->setEnabled(k == 5);
    SpinButtonSlopeHigh->setEnabled(k == 5);
    TextSlopeLowCoefficient->setEnabled(k == 6);
    SpinButtonSlopeLow->setEnabled(k == 6);
    CommandUpdateFit->setEnabled(k >= 4 && k <= 6);
    for (int i = 0; i < 3; ++i) {
        CommandPolynomialFitPositionMinus[i]->setEnabled(k == 7 && state_->PolynomialEnabled);
        CommandPolynomialFitPositionPlus[i]->setEnabled(k == 7 && state_->PolynomialEnabled);
    }
    Redraw();
}

// The boxes are read first, since ShowState writes them back from the state and would undo unread
// typing. The redraw afterwards evaluates the model with the moved position.
void FormMODEL::CommandPolynomialFitPosition_Click(int direction, int index) {
    ReadControls();
    EntryPoint("CommandPolynomialFitPosition_Click",
               [&] { ModelPolynomialPosition(direction, index, controls_, *state_); });
    ShowState();
    Redraw();
}

// Only the box changes here. The new number reaches the state at the next ReadControls, for
// instance when "Update Fit" repaints the graph.
void FormMODEL::SpinButton_Change(QLineEdit* box, bool up) {
    box->setText(QString::fromStdString(ModelSpinValue(box->text().toStdString(), up)));
    MiscDoEvents(1);
}

// Reading the controls first brings the current parameters and the list's selected rows into the
// state that ModelUpdateSamples receives.
void FormMODEL::CommandAssignBackground_Click() {
    ReadControls();
    EntryPoint("CommandAssignBackground_Click", [this] { ModelUpdateSamples(controls_, *state_); });
}

// Runs inside the graph's repaint, so it must not ask for another one; ShowState changes only this
// window's controls.
void FormMODEL::ModelDisplay() {
    ReadControls();
    // A graph without sets counts as having no points, so set 1 is not read when it does not exist
    // and the model gets empty spans.
    const int n = graph_.Sets() > 0 ? graph_.Points() : 0;
    std::vector<float> x, y;
    // The graph numbers points from 1, so point 1 becomes element 0 of both vectors. The spans
    // passed below refer to these vectors, which live until the call has ended.
    for (int p = 1; p <= n; ++p) {
        x.push_back(static_cast<float>(graph_.XPosition(1, p)));
        y.push_back(static_cast<float>(graph_.Value(1, p)));
    }
    EntryPoint("ModelDisplay", [&] {
        tarvelin::ModelDisplay(Span1<const float>(x.data(), x.size()), Span1<const float>(y.data(), y.size()),
                               controls_, *state_);
    });
    ShowState();
}

// Does nothing before the window is shown or after it is hidden, so handlers can call it at any
// time, as happens during ModelLoad.
void FormMODEL::Redraw() {
    if (isVisible()) graph_.Draw();
}

// Returns at once while ShowState is writing, so half-updated controls are not taken as input. The
// background type is not read here, because its click handler stores it in the state itself.
void FormMODEL::ReadControls() {
    if (showing_) return;
    ModelWindowState& w = *state_;
    w.TextExponentialBase = TextExponentialBase->text().toStdString();
    w.TextSlopeHighCoefficient = TextSlopeHighCoefficient->text().toStdString();
    w.TextSlopeLowCoefficient = TextSlopeLowCoefficient->text().toStdString();
    for (int k = 0; k < ListSamples->count() && static_cast<std::size_t>(k) < w.ListSamples.Selected.size(); ++k)
        w.ListSamples.Selected[static_cast<std::size_t>(k)] = ListSamples->item(k)->isSelected();
}

// Runs on every repaint that draws the model as well as after commands, so it avoids rebuilding
// what has not changed.
void FormMODEL::ShowState() {
    const ModelWindowState& w = *state_;
    showing_ = true;
    TextExponentialBase->setText(QString::fromStdString(w.TextExponentialBase));
    TextSlopeHighCoefficient->setText(QString::fromStdString(w.TextSlopeHighCoefficient));
    TextSlopeLowCoefficient->setText(QString::fromStdString(w.TextSlopeLowCoefficient));
    // The last type can be chosen only when the state allows a polynomial.
    OptionOffPeakCorrectionType[MAXMODEL]->setEnabled(w.PolynomialEnabled);
    for (int k = 0; k < 3; ++k) {
        const auto i = static_cast<std::size_t>(k);
        LabelPolynomialFitPosition[k]->setText(QString::fromStdString(w.LabelPolynomialFitPosition[i]));
        LabelPolynomialCoefficient[k]->setText(QString::fromStdString(w.LabelPolynomialCoefficient[i]));
        LabelPolynomialCoefficientA[k]->setText(QString::fromStdString(w.LabelPolynomialCoefficientA[i]));
    }
    LabelInterpolatedIntensity->setText(QString::fromStdString(w.LabelInterpolatedIntensity));
    LabelPeakIntensity->setText(QString::fromStdString(w.LabelPeakIntensity));
    LabelIntegratedIntensity->setText(QString::fromStdString(w.LabelIntegratedIntensity));
    LabelPeakIntegrated->setText(QString::fromStdString(w.LabelPeakIntegrated));
    LabelIntegratedPeak->setText(QString::fromStdString(w.LabelIntegratedPeak));
    OptionStandard->setChecked(w.Options.OptionStandard);
    OptionUnknown->setChecked(w.Options.OptionUnknown);
    const SampleListBox& list = w.ListSamples;
    // The shown list counts as current if it has the same length and the same item numbers in the
    // same order. A shown 3, 5 against 3, 4 in the state differs at the second row and is
    // refilled. Without this test each repaint would rebuild the list under the operator's hands.
    bool same = ListSamples->count() == static_cast<int>(list.ListCount());
    for (int k = 0; same && k < ListSamples->count(); ++k)
        same = ListSamples->item(k)->data(Qt::UserRole).toInt() == list.ItemData[static_cast<std::size_t>(k)];
    if (!same) {
        ListSamples->clear();
        for (std::size_t k = 0; k < list.ListCount(); ++k) {
            auto* entry = new QListWidgetItem(QString::fromStdString(list.Items[k]), ListSamples);
            entry->setData(Qt::UserRole, static_cast<int>(list.ItemData[k]));
        }
    }
    // Selection comes after any refill, since clearing the list also drops the selected rows.
    MiscSelectListRows(ListSamples, list.Selected);
    showing_ = false;
}

// The form lives on the stack, so its destructor gives the graph back its earlier paint handler as
// soon as the modal dialog has ended.
void XrayLoadModelForm(TarvGraph& graph, GraphWindowControls& controls, QWidget* parent) {
    FormMODEL form(graph, controls, parent);
    form.ModelLoad(XrayLines.XrayGraphSample);
    form.exec();
}

}  // namespace tarvelin
