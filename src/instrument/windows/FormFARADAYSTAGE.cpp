/*
 * Runs a modal dialog over six stage positions kept in the shared FaradayStageForm record.
 * ShowTexts copies the record into the boxes and TakeTexts copies it back, while the FaradayStage
 * functions do the work behind the buttons. OK and Measure both go through SaveThen, so the edited
 * texts are saved before the window closes or the measurement starts. Cancel and every other
 * rejection share one path, which also sets the program's cancel flag.
 */
#include "instrument/windows/FormFARADAYSTAGE.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/errors.h"
#include "base/globals.h"
#include "base/windows/window_helpers.h"
#include "instrument/faraday_stage.h"

namespace tarvelin {

FormFARADAYSTAGE::FormFARADAYSTAGE(QWidget* parent) : TarvDialog(parent) {
    setObjectName(QStringLiteral("FormFARADAYSTAGE"));
    setWindowTitle(QStringLiteral("Faraday Cup Stage"));
    // CustomizeWindowHint with only the title leaves out the close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);

    auto* frame = new QGroupBox(QStringLiteral("Position"), this);
    auto* grid = new QGridLayout(frame);
    // The order fixes the index: row k shows element k of the record.
    const char* labels[] = {"X Axis", "Y Axis", "Z Axis", "W Axis", "T Axis", "R Axis"};
    for (int k = 0; k < 6; ++k) {
        grid->addWidget(new QLabel(QString::fromLatin1(labels[k]), frame), k, 0);
        TextPosition[static_cast<std::size_t>(k)] = new QLineEdit(frame);
        TextPosition[static_cast<std::size_t>(k)]->setObjectName(QStringLiteral("TextPosition_%1").arg(k));
        grid->addWidget(TextPosition[static_cast<std::size_t>(k)], k, 1);
    }

    Command1 = new QPushButton(QStringLiteral("OK"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setDefault(true);
    Command4 = new QPushButton(QStringLiteral("Cancel"), this);
    Command4->setObjectName(QStringLiteral("Command4"));
    Command2 = new QPushButton(QStringLiteral("Update"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command3 = new QPushButton(QStringLiteral("Measure"), this);
    Command3->setObjectName(QStringLiteral("Command3"));

    auto* buttons = new QVBoxLayout;
    // Screen order differs from the numbering: OK, Cancel, Update, Measure.
    for (QPushButton* b : {Command1, Command4, Command2, Command3}) buttons->addWidget(b);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(frame);
    layout->addLayout(buttons);

    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });
}

// Loading at each show, not in the constructor, makes a reused window start from the current
// record.
void FormFARADAYSTAGE::showEvent(QShowEvent* event) {
    TarvDialog::showEvent(event);
    Form_Load();
}

void FormFARADAYSTAGE::Form_Load() {
    // Clears a cancel left from earlier, which the caller could otherwise take for this one.
    Flags.CancelFlag = false;
    ShowTexts();
}

void FormFARADAYSTAGE::ShowTexts() {
    for (std::size_t k = 0; k < 6; ++k) {
        TextPosition[k]->setText(QString::fromStdString(FaradayStageForm.TextPosition[k]));
        TextPosition[k]->setEnabled(FaradayStageForm.Enabled[k]);
        // FaradayStageBox counts from 1, so box 0 asks for 1 and box 5 for 6.
        MiscNumberBox(TextPosition[k], FaradayStageBox(static_cast<int>(k) + 1));
    }
}

// Disabled boxes are copied too, which hands back the text ShowTexts gave them.
void FormFARADAYSTAGE::TakeTexts() {
    for (std::size_t k = 0; k < 6; ++k) FaradayStageForm.TextPosition[k] = TextPosition[k]->text().toStdString();
}

// The follow-up shares one lambda with the save, so an exception from saving skips it.
void FormFARADAYSTAGE::SaveThen(void (FormFARADAYSTAGE::*next)()) {
    // A refused value keeps the window open for the operator to correct it.
    EntryPoint("FormFARADAYSTAGE", [this, next] {
        TakeTexts();
        FaradayStageSave();
        (this->*next)();
    });
}

void FormFARADAYSTAGE::Command1_Click() { SaveThen(&FormFARADAYSTAGE::accept); }

void FormFARADAYSTAGE::Command2_Click() {
    EntryPoint("FormFARADAYSTAGE", [this] {
        // Edits not yet saved are lost here, since ShowTexts overwrites the boxes.
        FaradayStageUpdate();
        ShowTexts();
    });
}

void FormFARADAYSTAGE::Command3_Click() {
    // The measurement is made at the position as edited; the window stays.
    SaveThen(&FormFARADAYSTAGE::Measure);
}

// A member without arguments, to fit the pointer SaveThen takes.
void FormFARADAYSTAGE::Measure() { FaradayStageMeasure(); }

void FormFARADAYSTAGE::Command4_Click() {
    FaradayStageCancel();
    Flags.CancelFlag = true;
    // The base class is named because this class's reject() calls back here and would recurse
    // without end.
    QDialog::reject();
}

// Escape arrives here, so it cancels just as the button does.
void FormFARADAYSTAGE::reject() { Command4_Click(); }

}  // namespace tarvelin
