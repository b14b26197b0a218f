#include "positions/windows/FormGRIDP.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "base/errors.h"
#include "base/operator.h"
#include "base/text.h"
#include "base/typed_number.h"
#include "base/windows/FormPOLYGON.h"
#include "base/windows/graph_adapter.h"
#include "base/windows/window_helpers.h"
#include "positions/windows/FormGRID2.h"
#include "positions/windows/digitize_widgets.h"

namespace tarvelin {

using namespace digitize_widgets;

FormGRIDP::FormGRIDP(QWidget* parent) : TarvDialog(parent) {
    setObjectName("FormGRIDP");
    setWindowTitle("Polygon Grid Parameters");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    auto* boundary = new QGroupBox("Polygon Grid Stage Coordinate Boundary Points", this);
    auto* b = new QVBoxLayout(boundary);
    GridDigitize = new QTableWidget(0, 4, boundary);
    GridDigitize->setObjectName("GridDigitize");
    GridDigitize->setHorizontalHeaderLabels({"Row", "X", "Y", "Z"});
    GridDigitize->verticalHeader()->hide();
    GridDigitize->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridDigitize->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    b->addWidget(GridDigitize);
    Command3 = Button(this, "Command3", "Add Polygon Boundary Coordinate");
    Command5 = Button(this, "Command5", "Plot Polygon Boundary");
    Command6 = Button(this, "Command6", "Load");
    CommandTest = Button(this, "CommandTest", "Test");
    auto* buttons = new QHBoxLayout;
    for (QPushButton* p : {Command3, Command5, Command6, CommandTest}) buttons->addWidget(p);
    b->addLayout(buttons);

    auto* options = new QGroupBox("Polygon Grid Options", this);
    auto* o = new QVBoxLayout(options);
    OptionUseAveragedZPosition = new QRadioButton("Use Averaged Z Position", options);
    OptionUseAveragedZPosition->setObjectName("OptionUseAveragedZPosition");
    OptionUse3DPlaneFitZPosition = new QRadioButton("Use 3D Plane Fit Z Position", options);
    OptionUse3DPlaneFitZPosition->setObjectName("OptionUse3DPlaneFitZPosition");
    o->addWidget(OptionUseAveragedZPosition);
    o->addWidget(OptionUse3DPlaneFitZPosition);

    auto* steps = new QGroupBox("Grid Stage Step Sizes", this);
    auto* s = new QGridLayout(steps);
    TextXGridStepSizeInMicrons = Box(this, "TextXGridStepSizeInMicrons");
    TextYGridStepSizeInMicrons = Box(this, "TextYGridStepSizeInMicrons");
    LabelXNumberOfPoints = Result(this, "LabelXNumberOfPoints");
    LabelYNumberOfPoints = Result(this, "LabelYNumberOfPoints");
    Row(s, "X Grid Step Size In Microns", TextXGridStepSizeInMicrons);
    Row(s, "Y Grid Step Size In Microns", TextYGridStepSizeInMicrons);
    Row(s, "X Number Of Points In Grid", LabelXNumberOfPoints);
    Row(s, "Y Number Of Points In Grid", LabelYNumberOfPoints);
    Command4 = Button(this, "Command4", "Calculate Number Of Points In Polygon >");
    LabelNumberOfPoints = Result(this, "LabelNumberOfPoints");
    s->addWidget(Command4, s->rowCount(), 0);
    s->addWidget(LabelNumberOfPoints, s->rowCount() - 1, 1);
    TextTilt = new QPlainTextEdit(this);
    TextTilt->setObjectName("TextTilt");
    TextTilt->setReadOnly(true);
    TextTilt->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    auto* right = new QVBoxLayout;
    right->addWidget(options);
    right->addWidget(steps);
    right->addWidget(TextTilt);
    auto* top = new QHBoxLayout;
    top->addWidget(boundary, 1);
    top->addLayout(right, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(MiscOkCancelRow(this, Command1, Command2));
    resize(900, 480);

    MiscNumberBox(TextXGridStepSizeInMicrons, "X Grid Step Size In Microns");
    MiscNumberBox(TextYGridStepSizeInMicrons, "Y Grid Step Size In Microns");
    connect(Command1, &QPushButton::clicked, this, &FormGRIDP::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &QDialog::reject);
    connect(Command3, &QPushButton::clicked, this, &FormGRIDP::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &FormGRIDP::Command4_Click);
    connect(Command5, &QPushButton::clicked, this, &FormGRIDP::Command5_Click);
    connect(Command6, &QPushButton::clicked, this, &FormGRIDP::Command6_Click);
    connect(CommandTest, &QPushButton::clicked, this, &FormGRIDP::CommandTest_Click);
    connect(TextXGridStepSizeInMicrons, &QLineEdit::textChanged, this, &FormGRIDP::Step_Change);
    connect(TextYGridStepSizeInMicrons, &QLineEdit::textChanged, this, &FormGRIDP::Step_Change);
}

void FormGRIDP::DigitizeLoadGrid() {
    PolygonFields f;
    ::tarvelin::DigitizeLoadGrid(f);
    ShowFields(f);
    CommandTest->setVisible(f.TestVisible);
    ShowBoundary();
}

PolygonFields FormGRIDP::Fields() const {
    PolygonFields f = shown_;
    f.UseAveragedZ = OptionUseAveragedZPosition->isChecked();
    f.XStep = S(TextXGridStepSizeInMicrons);
    f.YStep = S(TextYGridStepSizeInMicrons);
    f.XNumberOfPoints = S(LabelXNumberOfPoints);
    f.YNumberOfPoints = S(LabelYNumberOfPoints);
    f.NumberOfPoints = S(LabelNumberOfPoints);
    f.Tilt = TextTilt->toPlainText().toStdString();
    f.TestVisible = CommandTest->isVisibleTo(this);
    return f;
}

void FormGRIDP::ShowFields(const PolygonFields& f) {
    shown_ = f;
    (f.UseAveragedZ ? OptionUseAveragedZPosition : OptionUse3DPlaneFitZPosition)->setChecked(true);
    SetQuietly(TextXGridStepSizeInMicrons, f.XStep);
    SetQuietly(TextYGridStepSizeInMicrons, f.YStep);
    LabelXNumberOfPoints->setText(Q(f.XNumberOfPoints));
    LabelYNumberOfPoints->setText(Q(f.YNumberOfPoints));
    LabelNumberOfPoints->setText(Q(f.NumberOfPoints));
    TextTilt->setPlainText(Q(f.Tilt));
}

void FormGRIDP::ShowBoundary() {
    const int n = DigitizeSettings.BoundaryCount;
    GridDigitize->setRowCount(n);
    for (int i = 1; i <= n; ++i) {
        const BoundaryRow row = DigitizeBoundaryRow(i);
        for (int c = 0; c < 4; ++c)
            GridDigitize->setItem(i - 1, c, new QTableWidgetItem(Q(row[static_cast<std::size_t>(c)])));
    }
    if (n > 0) GridDigitize->scrollToItem(GridDigitize->item(n - 1, 0), QAbstractItemView::PositionAtBottom);
}

void FormGRIDP::Command1_Click() {
    if (EntryPoint("DigitizeSaveGrid", [&] { DigitizeSaveGrid(Fields()); })) accept();
}

void FormGRIDP::Command3_Click() {
    if (!EntryPoint("DigitizeAddPolygonPosition", [] { DigitizeAddPolygonPosition(); })) return;
    ShowBoundary();
    Operator().Beep();
}

void FormGRIDP::Command4_Click() {
    EntryPoint("DigitizeCalculatePoints", [&] {
        PolygonFields f = Fields();
        DigitizeCalculatePoints(f);
        ShowFields(f);
    });
}

void FormGRIDP::Command5_Click() {
    EntryPoint("DigitizePlotPolygon", [&] {
        const PolygonPlotRanges r = DigitizePlotPolygonRanges();
        FormPOLYGON form(this);
        form.setWindowTitle("Polygon Plot");
        TarvGraph& g = *form.Graph1;
        const int n = DigitizeSettings.BoundaryCount;
        g.SetGraphType(9);
        g.SetSetsAndPoints(1, n);
        for (int k = 1; k <= n; ++k) {
            g.SetXPosition(1, k, DigitizeSettings.Boundary.X[static_cast<std::size_t>(k - 1)]);
            g.SetValue(1, k, DigitizeSettings.Boundary.Y[static_cast<std::size_t>(k - 1)]);
            g.SetPointLabel(k, Q(StrNoBlank(k)));
        }
        g.SetLabelsShown(true);
        g.SetBottomTitle("X Stage");
        g.SetLeftTitle("Y Stage");
        g.SetGraphTitle("");
        g.SetXAxisRange(r.XMin, r.XMax);
        g.SetYAxisRange(r.YMin, r.YMax);
        g.Draw();
        form.exec();
    });
}

void FormGRIDP::Command6_Click() {
    EntryPoint("DigitizeImportPolygonLoad", [&] {
        FormGRID2 form(this);
        form.DigitizeImportPolygonLoad();
        if (form.exec() == QDialog::Accepted) ShowBoundary();
    });
}

void FormGRIDP::CommandTest_Click() {
    EntryPoint("DigitizeTestPolygon", [] { DigitizeTestPolygon(); });
    // Whatever was read before a fault stays, and is shown.
    ShowBoundary();
}

void FormGRIDP::Step_Change() {
    PolygonFields f = Fields();
    const std::optional<double> x = ShownValue(f.XStep), y = ShownValue(f.YStep);
    if (!x || !y || *x == 0 || *y == 0) return;
    EntryPoint("DigitizeUpdateGrid", [&] { DigitizeUpdateGrid(f); });
    ShowFields(f);
}

}  // namespace tarvelin
