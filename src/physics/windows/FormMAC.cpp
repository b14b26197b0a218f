/*
 * Offers five coefficient tables as radio buttons and passes the chosen one to GetZAFAllSaveMAC on
 * OK. No click handler follows the options: the choice is read once, in Command1_Click, and Cancel
 * leaves the caller's selections alone.
 */
#include "physics/windows/FormMAC.h"

#include <QButtonGroup>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "base/errors.h"
#include "base/program_data.h"
#include "base/windows/window_helpers.h"

namespace tarvelin {

FormMAC::FormMAC(ZAFSelections& work, QWidget* parent) : TarvDialog(parent), work_(work) {
    setObjectName("FormMAC");
    setWindowTitle("Mass Absorption Coefficients");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    auto* frame = new QGroupBox("Mass Absorption Coefficients File Source", this);
    auto* options = new QVBoxLayout(frame);
    group_ = new QButtonGroup(this);
    // The captions line their descriptions up in a column with blanks.
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    MiscOptionArray("Option6", Option6, 5, group_, options, frame);
    // Possible only after MiscOptionArray has filled the Option6 pointers.
    for (QRadioButton* option : Option6) option->setFont(fixed);
    // The published coefficients of the second table could not be had when
    // the shipped data files were built: its file holds the first table's.
    auto* note = new QLabel(kCitzmuNote, frame);
    note->setObjectName("LabelCitzmuNote");
    note->setWordWrap(true);
    options->addWidget(note);
    // Option 1 is MACTypeFlag 2, the table the note is about.
    Option6[1]->setToolTip(kCitzmuNote);

    QHBoxLayout* buttons = MiscOkCancelRow(this, Command1, Command2);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, &FormMAC::reject);

    GetZAFAllLoadMAC();
}

void FormMAC::GetZAFAllLoadMAC() {
    EntryPoint("GetZAFAllLoadMAC", [this] {
        for (int k = 0; k <= 4; ++k) Option6[k]->setText(QString::fromStdString(Vocabularies.MACTypeNames[k + 1]));
        // MACTypeFlag counts from 1, so 3 checks Option6[2]. A value outside 1..5 leaves all
        // options unchecked rather than picking a table for the operator.
        const int index = work_.MACTypeFlag - 1;
        if (index >= 0 && index <= 4) Option6[index]->setChecked(true);
    });
}

void FormMAC::Command1_Click() {
    // Turns the option index back into a MACTypeFlag; with nothing checked, checkedId is -1 and
    // the type passed on is 0.
    const int type = group_->checkedId() + 1;
    if (EntryPoint("GetZAFAllSaveMAC", [&] { GetZAFAllSaveMAC(type, work_); })) accept();
}

}  // namespace tarvelin
