#include "positions/windows/FormFIDUCONF.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "acquisition/moves.h"
#include "base/errors.h"
#include "base/globals.h"
#include "base/main_form.h"
#include "base/waits.h"
#include "base/window_registry.h"
#include "base/windows/qt_text.h"
#include "base/windows/window_helpers.h"

namespace tarvelin {

FormFIDUCONF::FormFIDUCONF(QWidget* parent) : TarvDialog(parent) {
    setObjectName("FormFIDUCONF");
    setWindowTitle("Modify Fiducial Positions");
    setModal(true);

    auto box = [&](QWidget* owner, const QString& name) {
        auto* b = new QLineEdit(owner);
        b->setObjectName(name);
        return b;
    };

    Frame1 = new QGroupBox(this);
    Frame1->setObjectName("Frame1");
    auto* grid = new QGridLayout(Frame1);
    TextDescription = box(Frame1, "TextDescription");
    grid->addWidget(new QLabel("Description", Frame1), 0, 0);
    grid->addWidget(TextDescription, 0, 1, 1, 5);
    const char* headings[] = {"X", "Y", "Z", "W"};
    for (int c = 0; c < 4; ++c) grid->addWidget(new QLabel(headings[c], Frame1), 1, c + 1, Qt::AlignHCenter);
    for (int i = 0; i < 3; ++i) {
        LabelPoint[i] = new QLabel(QString(" %1").arg(i + 1), Frame1);
        LabelPoint[i]->setObjectName(QString("LabelPoint_%1").arg(i));
        TextX[i] = box(Frame1, QString("TextX_%1").arg(i));
        TextY[i] = box(Frame1, QString("TextY_%1").arg(i));
        TextZ[i] = box(Frame1, QString("TextZ_%1").arg(i));
        TextW[i] = box(Frame1, QString("TextW_%1").arg(i));
        CommandUpdate[i] = MiscButton(Frame1, QString("CommandUpdate_%1").arg(i), "Update");
        grid->addWidget(LabelPoint[i], i + 2, 0);
        grid->addWidget(TextX[i], i + 2, 1);
        grid->addWidget(TextY[i], i + 2, 2);
        grid->addWidget(TextZ[i], i + 2, 3);
        grid->addWidget(TextW[i], i + 2, 4);
        grid->addWidget(CommandUpdate[i], i + 2, 5);
        connect(CommandUpdate[i], &QPushButton::clicked, this, [this, i] { CommandUpdate_Click(i); });
    }

    CommandOK = MiscButton(this, "CommandOK", "OK");
    CommandOK->setDefault(true);
    CommandCancel = MiscButton(this, "CommandCancel", "Cancel");
    CommandStage = MiscButton(this, "CommandStage", "Stage");
    auto* row = new QHBoxLayout;
    row->addWidget(CommandStage);
    row->addStretch();
    row->addWidget(CommandOK);
    row->addWidget(CommandCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Frame1);
    layout->addLayout(row);
    resize(720, sizeHint().height());

    connect(CommandOK, &QPushButton::clicked, this, &FormFIDUCONF::CommandOK_Click);
    connect(CommandCancel, &QPushButton::clicked, this, &FormFIDUCONF::CommandCancel_Click);
    connect(CommandStage, &QPushButton::clicked, this, &FormFIDUCONF::CommandStage_Click);
}

void FormFIDUCONF::FiducialConfirmLoad(std::int16_t mode) {
    loaded_ = tarvelin::FiducialConfirmLoad(mode);
    Show(loaded_);
}

void FormFIDUCONF::Show(const FiducialConfirmFields& f) {
    Frame1->setTitle(Q(f.Caption));
    TextDescription->setText(Q(f.Description));
    for (int i = 0; i < 3; ++i) {
        const auto& c = f.Coordinates[static_cast<std::size_t>(i)];
        QLineEdit* boxes[4] = {TextX[i], TextY[i], TextZ[i], TextW[i]};
        for (int a = 0; a < 4; ++a) boxes[a]->setText(Q(c[static_cast<std::size_t>(a)]));
        TextX[i]->setEnabled(!f.ViewOnly);
        TextY[i]->setEnabled(!f.ViewOnly);
        TextZ[i]->setEnabled(f.ZEnabled);
        TextW[i]->setEnabled(f.WEnabled);
        for (int a = 0; a < 4; ++a) MiscNumberBox(boxes[a], FiducialCoordinateBox(i + 1, a + 1));
        CommandUpdate[i]->setEnabled(!f.ViewOnly);
    }
    TextDescription->setEnabled(!f.ViewOnly);
}

FiducialConfirmFields FormFIDUCONF::Fields() const {
    FiducialConfirmFields f = loaded_;
    f.Description = TextDescription->text().toStdString();
    for (int i = 0; i < 3; ++i) {
        const QLineEdit* boxes[4] = {TextX[i], TextY[i], TextZ[i], TextW[i]};
        for (int a = 0; a < 4; ++a)
            f.Coordinates[static_cast<std::size_t>(i)][static_cast<std::size_t>(a)] = boxes[a]->text().toStdString();
    }
    return f;
}

void FormFIDUCONF::CommandOK_Click() {
    // Viewing changes nothing: its OK only closes.
    if (loaded_.ViewOnly || EntryPoint("CommandOK_Click", [this] { FiducialSaveConfirm(Fields()); })) {
        Flags.CancelFlag = false;
        accept();
    }
}

void FormFIDUCONF::CommandCancel_Click() {
    Flags.CancelFlag = true;
    reject();
}

void FormFIDUCONF::CommandUpdate_Click(int row) {
    EntryPoint("CommandUpdate_Click", [this, row] {
        FiducialConfirmFields f = Fields();
        FiducialUpdate(row, f);
        loaded_.Coordinates = f.Coordinates;
        const auto& c = f.Coordinates[static_cast<std::size_t>(row)];
        QLineEdit* boxes[4] = {TextX[row], TextY[row], TextZ[row], TextW[row]};
        for (int a = 0; a < 4; ++a) boxes[a]->setText(Q(c[static_cast<std::size_t>(a)]));
    });
}

void FormFIDUCONF::CommandStage_Click() {
    EntryPoint("CommandStage_Click", [] {
        MainWindow().UnloadWindow("FormSTAGEMAP");
        MiscDoEvents(1);
        Motion.MoveModalFlag = true;
        ShowRegisteredWindow("FormSTAGEMAP", "stage map", "CommandStage_Click");
    });
}

namespace {

// Shown modally by the fiducial procedures on their working set; the window's
// Cancel (or its close box) reaches the caller through CancelFlag.
void ShowFiducialPositionWindow() {
    FormFIDUCONF form;
    form.FiducialConfirmLoad(FiducialWork.ConfirmMode);
    Flags.CancelFlag = true;
    if (form.exec() == QDialog::Accepted) Flags.CancelFlag = false;
}

}  // namespace

extern "C" const bool tarvelin_fiducial_position_window_installed =
    (RegisterWindow("FormFIDUCONF", &ShowFiducialPositionWindow), true);

}  // namespace tarvelin
