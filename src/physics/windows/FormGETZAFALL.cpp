/*
 * Edits a private copy of the current selections and puts it in force on OK. The constructor
 * builds the window, takes the copy and shows it; the two sub-windows receive the same copy by
 * reference, so what they confirm gathers there. GetZAFAllSave adds this window's own two choices
 * and stores the whole, and ShowFormGETZAFALL reports whether that happened.
 */
#include "physics/windows/FormGETZAFALL.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "base/errors.h"
#include "base/globals.h"
#include "base/program_data.h"
#include "base/windows/window_helpers.h"
#include "physics/windows/FormGETZAF.h"
#include "physics/windows/FormMAC.h"

namespace tarvelin {

FormGETZAFALL::FormGETZAFALL(QWidget* parent) : CancellableDialog(parent) {
    setObjectName("FormGETZAFALL");
    setWindowTitle("Matrix Correction Methods");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    Flags.CancelFlag = false;  // as the window loads

    auto* frame = new QGroupBox("Correction Method", this);
    auto* options = new QVBoxLayout(frame);
    group_ = new QButtonGroup(this);
    CheckEmpiricalAlphaFlag = new QCheckBox("Use Empirical Alpha Factors", frame);
    CheckEmpiricalAlphaFlag->setObjectName("CheckEmpiricalAlphaFlag");
    // Must precede the insertion below: position 4 puts the check box between Option6[3] and
    // Option6[4] only once the options are in the layout.
    MiscOptionArray("Option6", Option6, 5, group_, options, frame);
    // The empirical factors belong to the alpha-factor methods above them.
    options->insertWidget(4, CheckEmpiricalAlphaFlag);

    Command1 = new QPushButton("OK", this);
    Command1->setObjectName("Command1");
    Command1->setDefault(true);
    Command2 = new QPushButton("Cancel", this);
    Command2->setObjectName("Command2");
    CommandOptions = new QPushButton("Options", this);
    CommandOptions->setObjectName("CommandOptions");
    Command3 = new QPushButton("MACs", this);
    Command3->setObjectName("Command3");
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {Command1, Command2, CommandOptions, Command3}) buttons->addWidget(b);
    buttons->addStretch();

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(frame);
    layout->addLayout(buttons);
    // Ties the window's size to its contents, so it still fits when GetZAFAllLoad sets the
    // captions later.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(group_, &QButtonGroup::idClicked, this, [this](int index) { Option6_Click(index); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, &FormGETZAFALL::reject);
    connect(CommandOptions, &QPushButton::clicked, this, [this] { GetZAFAllOptions(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });

    // The copy must be taken before loading, which reads the method and the alpha flag from it.
    work_ = ZAFCurrentSelections();
    GetZAFAllLoad();
}

void FormGETZAFALL::GetZAFAllLoad() {
    EntryPoint("GetZAFAllLoad", [this] {
        for (int k = 0; k <= 4; ++k) Option6[k]->setText(QString::fromStdString(Vocabularies.CorrectionFlagNames[k]));
        // A CorrectionFlag outside 0..4 shows as method 0, so one option is checked and checkedId
        // has a valid index to save.
        const int index = work_.CorrectionFlag >= 0 && work_.CorrectionFlag <= 4 ? work_.CorrectionFlag : 0;
        Option6[index]->setChecked(true);
        Option6_Click(index);  // selecting in code clicks, as the operator's click does
        // Any value but 1 shows as checked; saving writes 2 for checked and 1 for unchecked.
        CheckEmpiricalAlphaFlag->setChecked(work_.EmpiricalAlphaFlag != 1);
    });
}

void FormGETZAFALL::Option6_Click(int index) {
    // Methods 1 to 3 are the alpha-factor ones. Disabling the box keeps its check mark, which is
    // still saved.
    CheckEmpiricalAlphaFlag->setEnabled(index >= 1 && index <= 3);
    CommandOptions->setEnabled(index != 4);
}

void FormGETZAFALL::GetZAFAllOptions() {
    const int index = group_->checkedId();
    // Repeats the limit set on the button, because this method is public and can be called without
    // it.
    if (index < 0 || index > 3) return;
    // The result of exec needs no test: the sub-window changes work_ only on its own OK.
    FormGETZAF form(work_, this);
    form.exec();
}

void FormGETZAFALL::Command3_Click() {
    FormMAC form(work_, this);
    form.exec();
}

void FormGETZAFALL::GetZAFAllSave() {
    // Until this point work_ holds the method it was loaded with, even after the operator has
    // clicked another.
    work_.CorrectionFlag = static_cast<std::int16_t>(group_->checkedId());
    work_.EmpiricalAlphaFlag = static_cast<std::int16_t>(CheckEmpiricalAlphaFlag->isChecked() ? 2 : 1);
    ZAFStoreSelections(work_);
}

void FormGETZAFALL::Command1_Click() {
    // An error while storing keeps the window open, with the choices still on show.
    if (EntryPoint("GetZAFAllSave", [this] { GetZAFAllSave(); })) accept();
}

bool ShowFormGETZAFALL(QWidget* parent) {
    FormGETZAFALL form(parent);
    return form.exec() == QDialog::Accepted && !Flags.CancelFlag;
}

}  // namespace tarvelin
