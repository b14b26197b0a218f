#include "positions/windows/FormGRID.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QVBoxLayout>

#include "base/errors.h"
#include "base/text.h"
#include "base/typed_number.h"
#include "base/windows/window_helpers.h"
#include "positions/windows/digitize_widgets.h"

namespace tarvelin {

using namespace digitize_widgets;

FormGRID::FormGRID(QWidget* parent) : TarvDialog(parent) {
    setObjectName("FormGRID");
    setWindowTitle("Rectangular Grid Parameters");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* corners = new QGroupBox("Rectangular Grid Stage Coordinate Corner Points", this);
    auto* g = new QGridLayout(corners);
    const EndPointControls e = AddEndPoints(this, g, [this] { EndPoint_Change(); });
    TextXStartPosition = e.Start[0];
    TextYStartPosition = e.Start[1];
    TextZStartPosition = e.Start[2];
    TextXStopPosition = e.Stop[0];
    TextYStopPosition = e.Stop[1];
    TextZStopPosition = e.Stop[2];
    Command3 = e.UpdateStart;
    Command4 = e.UpdateStop;
    LabelXTotalDistance = Result(this, "LabelXTotalDistance");
    LabelXDistanceInMicrons = Result(this, "LabelXDistanceInMicrons");
    LabelYTotalDistance = Result(this, "LabelYTotalDistance");
    LabelYDistanceInMicrons = Result(this, "LabelYDistanceInMicrons");
    g->addWidget(new QLabel("X Total Distance"), 4, 0);
    g->addWidget(LabelXTotalDistance, 4, 1);
    g->addWidget(new QLabel("Distance in Microns"), 4, 2);
    g->addWidget(LabelXDistanceInMicrons, 4, 3);
    g->addWidget(new QLabel("Y Total Distance"), 5, 0);
    g->addWidget(LabelYTotalDistance, 5, 1);
    g->addWidget(new QLabel("Distance in Microns"), 5, 2);
    g->addWidget(LabelYDistanceInMicrons, 5, 3);

    auto* steps = new QGroupBox("Grid Stage Step Sizes", this);
    auto* s = new QGridLayout(steps);
    TextXGridStepSizeInMicrons = Box(this, "TextXGridStepSizeInMicrons");
    TextYGridStepSizeInMicrons = Box(this, "TextYGridStepSizeInMicrons");
    LabelXNumberOfPoints = Result(this, "LabelXNumberOfPoints");
    LabelYNumberOfPoints = Result(this, "LabelYNumberOfPoints");
    LabelTotalPoints = Result(this, "LabelTotalPoints");
    Row(s, "X Grid Step Size In Microns", TextXGridStepSizeInMicrons);
    Row(s, "Y Grid Step Size In Microns", TextYGridStepSizeInMicrons);
    Row(s, "X Number Of Points In Grid", LabelXNumberOfPoints);
    Row(s, "Y Number Of Points In Grid", LabelYNumberOfPoints);
    Row(s, "Total Points In Grid", LabelTotalPoints);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(corners);
    layout->addWidget(steps);
    layout->addLayout(MiscOkCancelRow(this, Command1, Command2));

    // As DigitizeSaveGrid names them; a corner's range is its axis's.
    const char* axes[] = {"X", "Y", "Z"};
    for (int i = 0; i < 3; ++i) {
        MiscNumberBox(e.Start[static_cast<std::size_t>(i)], std::string(axes[i]) + " Start Position");
        MiscNumberBox(e.Stop[static_cast<std::size_t>(i)], std::string(axes[i]) + " Stop Position");
    }
    MiscNumberBox(TextXGridStepSizeInMicrons, "X Grid Step Size In Microns");
    MiscNumberBox(TextYGridStepSizeInMicrons, "Y Grid Step Size In Microns");
    connect(Command1, &QPushButton::clicked, this, &FormGRID::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &QDialog::reject);
    for (int which = 1; which <= 2; ++which) {
        connect(which == 1 ? Command3 : Command4, &QPushButton::clicked, this, [this, which] {
            EntryPoint(which == 1 ? "Command3_Click" : "Command4_Click", [&] {
                GridFields f = Fields();
                DigitizeGetPosition(which, which == 1 ? f.Start : f.Stop);
                ShowFields(f);
                EndPoint_Change();
            });
        });
    }
    connect(TextXGridStepSizeInMicrons, &QLineEdit::textChanged, this, &FormGRID::Step_Change);
    connect(TextYGridStepSizeInMicrons, &QLineEdit::textChanged, this, &FormGRID::Step_Change);
}

void FormGRID::DigitizeLoadGrid() {
    EntryPoint("DigitizeLoadGrid", [&] {
        GridFields f;
        ::tarvelin::DigitizeLoadGrid(f);
        ShowFields(f);
    });
}

GridFields FormGRID::Fields() const {
    GridFields f = shown_;
    ReadBoxes({TextXStartPosition, TextYStartPosition, TextZStartPosition}, f.Start);
    ReadBoxes({TextXStopPosition, TextYStopPosition, TextZStopPosition}, f.Stop);
    f.XTotalDistance = S(LabelXTotalDistance);
    f.XDistanceInMicrons = S(LabelXDistanceInMicrons);
    f.YTotalDistance = S(LabelYTotalDistance);
    f.YDistanceInMicrons = S(LabelYDistanceInMicrons);
    f.XStep = S(TextXGridStepSizeInMicrons);
    f.YStep = S(TextYGridStepSizeInMicrons);
    f.XNumberOfPoints = S(LabelXNumberOfPoints);
    f.YNumberOfPoints = S(LabelYNumberOfPoints);
    f.TotalPoints = S(LabelTotalPoints);
    return f;
}

void FormGRID::ShowFields(const GridFields& f) {
    shown_ = f;
    SetQuietly({TextXStartPosition, TextYStartPosition, TextZStartPosition}, f.Start);
    SetQuietly({TextXStopPosition, TextYStopPosition, TextZStopPosition}, f.Stop);
    LabelXTotalDistance->setText(Q(f.XTotalDistance));
    LabelXDistanceInMicrons->setText(Q(f.XDistanceInMicrons));
    LabelYTotalDistance->setText(Q(f.YTotalDistance));
    LabelYDistanceInMicrons->setText(Q(f.YDistanceInMicrons));
    SetQuietly(TextXGridStepSizeInMicrons, f.XStep);
    SetQuietly(TextYGridStepSizeInMicrons, f.YStep);
    LabelXNumberOfPoints->setText(Q(f.XNumberOfPoints));
    LabelYNumberOfPoints->setText(Q(f.YNumberOfPoints));
    LabelTotalPoints->setText(Q(f.TotalPoints));
}

void FormGRID::EndPoint_Change() {
    GridFields f = Fields();
    EntryPoint("DigitizeUpdateDistance", [&] { DigitizeUpdateDistance(f); });
    EntryPoint("DigitizeUpdateGrid", [&] { DigitizeUpdateGrid(f); });
    ShowFields(f);
}

void FormGRID::Step_Change() {
    GridFields f = Fields();
    const std::optional<double> x = ShownValue(f.XStep), y = ShownValue(f.YStep);
    if (!x || !y || *x == 0 || *y == 0) return;
    EntryPoint("DigitizeUpdateGrid", [&] { DigitizeUpdateGrid(f); });
    ShowFields(f);
}

void FormGRID::Command1_Click() {
    if (EntryPoint("DigitizeSaveGrid", [&] { DigitizeSaveGrid(Fields()); })) accept();
}

}  // namespace tarvelin
