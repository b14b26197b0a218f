/*
 * Lets the operator build the run's list of empirical values by adding entries from an available
 * list and deleting them again, with the shared EmpEditor holding the state behind the widgets.
 * ShowEmpirical calls EmpLoad before it builds the window, because the constructor already shows
 * what EmpEditor holds. Add and Delete store the chosen row in EmpEditor, run the editor's
 * function and refill the current list. The outcome is left in Flags.CancelFlag: false after OK,
 * true after any other close.
 */
#include "setup/windows/FormEMP.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "base/errors.h"
#include "base/globals.h"
#include "base/quantity_ranges.h"
#include "base/window_registry.h"
#include "base/windows/screen_fit.h"
#include "base/windows/window_helpers.h"
#include "setup/empirical_editor.h"
#include "setup/empirical_window.h"

namespace tarvelin {

namespace {

// Rebuilds the list from nothing, so a selection in it is lost. Row r shows items[r], which is why
// the click handlers can pass a row number as an index. Each entry also carries its Number under
// Qt::UserRole.
void FormEmpFill(QListWidget* box, const std::vector<EmpListItem>& items) {
    box->clear();
    for (const EmpListItem& i : items) {
        auto* item = new QListWidgetItem(QString::fromStdString(i.Text), box);
        item->setData(Qt::UserRole, i.Number);
    }
}

}  // namespace

FormEMP::FormEMP(QWidget* parent) : TarvDialog(parent) {
    setObjectName("FormEMP");
    // Done before the window is shown, as Qt hides a visible widget whose window flags are
    // changed.
    setWindowFlags(windowFlags() & ~Qt::WindowCloseButtonHint);
    auto* g = new QGridLayout(this);
    LabelAvailable = new QLabel(this);
    LabelAvailable->setObjectName("LabelAvailable");
    LabelCurrent = new QLabel(this);
    LabelCurrent->setObjectName("LabelCurrent");
    g->addWidget(LabelAvailable, 0, 0);
    g->addWidget(LabelCurrent, 0, 2);
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    ListAvailableEmp = new QListWidget(this);
    ListAvailableEmp->setObjectName("ListAvailableEmp");
    ListAvailableEmp->setFont(fixed);
    ListCurrentEmp = new QListWidget(this);
    ListCurrentEmp->setObjectName("ListCurrentEmp");
    ListCurrentEmp->setFont(fixed);
    // Each list asks for the room of its entries and makes do with less,
    // scrolling, on a small screen.
    for (QListWidget* list : {ListAvailableEmp, ListCurrentEmp}) {
        list->setMinimumSize(300, 320);
        MiscShowWhole(list);
    }
    // The lists span rows 1 to 4, and the four buttons stand one to a row between them.
    g->addWidget(ListAvailableEmp, 1, 0, 4, 1);
    g->addWidget(ListCurrentEmp, 1, 2, 4, 1);
    auto* command3 = new QPushButton("Add To Run >>", this);
    command3->setObjectName("Command3");
    auto* command4 = new QPushButton("Delete From Run", this);
    command4->setObjectName("Command4");
    auto* command2 = new QPushButton("OK", this);
    command2->setObjectName("Command2");
    command2->setDefault(true);
    auto* command1 = new QPushButton("Cancel", this);
    command1->setObjectName("Command1");
    g->addWidget(command3, 1, 1);
    g->addWidget(command4, 2, 1);
    g->addWidget(command2, 3, 1);
    g->addWidget(command1, 4, 1);
    LabelReNormalizeFactor = new QLabel("Re-Normalization Factor", this);
    LabelReNormalizeFactor->setObjectName("LabelReNormalizeFactor");
    TextReNormalizeFactor = new QLineEdit(this);
    TextReNormalizeFactor->setObjectName("TextReNormalizeFactor");
    MiscNumberBox(TextReNormalizeFactor, "Re-Normalization factor", quantity::kReNormalizationFactor);
    // "Add To Run" divides by the factor.
    MiscNumberSave(command3);
    LabelReNormalize = new QLabel(
        "If using a different primary standard for calculating empirical APF factors than the reference standard "
        "indicated above (usually B, Fe3C, AlN or MgO), enter the APF for the primary standard here before clicking "
        "the \"Add To Run\" button.",
        this);
    LabelReNormalize->setObjectName("LabelReNormalize");
    LabelReNormalize->setWordWrap(true);
    g->addWidget(LabelReNormalizeFactor, 5, 0);
    g->addWidget(TextReNormalizeFactor, 5, 1);
    g->addWidget(LabelReNormalize, 6, 0, 1, 3);
    connect(command3, &QPushButton::clicked, this, &FormEMP::Command3_Click);
    connect(command4, &QPushButton::clicked, this, &FormEMP::Command4_Click);
    connect(command2, &QPushButton::clicked, this, &FormEMP::Command2_Click);
    connect(command1, &QPushButton::clicked, this, &FormEMP::Command1_Click);
    Refresh();
    MiscFitToScreen(this);
}

// Worked out from EmpWindow at each call, so one window serves both kinds: an EmpType of 1 gives
// the MAC key and every other value the APF key.
QString FormEMP::HelpKey() const { return EmpWindow.EmpType == 1 ? "FormEMPMAC" : "FormEMPAPF"; }

void FormEMP::Refresh() {
    const auto& e = EmpEditor;
    setWindowTitle(QString::fromStdString(e.Caption));
    LabelAvailable->setText(QString::fromStdString(e.LabelAvailable));
    LabelCurrent->setText(QString::fromStdString(e.LabelCurrent));
    FormEmpFill(ListAvailableEmp, e.Available);
    FormEmpFill(ListCurrentEmp, e.Current);
    // The factor's label, box and note appear or vanish together. The box gets its text even when
    // hidden, because Command3_Click copies it back to the editor in either case.
    LabelReNormalizeFactor->setVisible(e.ShowReNormalize);
    TextReNormalizeFactor->setVisible(e.ShowReNormalize);
    LabelReNormalize->setVisible(e.ShowReNormalize);
    TextReNormalizeFactor->setText(QString::fromStdString(e.ReNormalizeText));
}

void FormEMP::Command3_Click() {
    auto& e = EmpEditor;
    e.ReNormalizeText = TextReNormalizeFactor->text().toStdString();
    const QListWidgetItem* item = ListAvailableEmp->currentItem();
    // In Qt the current item need not be selected, so both are checked before a row counts as
    // chosen. With the third entry highlighted the index is 2; with nothing highlighted it is -1.
    e.AvailableIndex = item && item->isSelected() ? ListAvailableEmp->row(item) : -1;
    EntryPoint("EmpAddEmp", [] { EmpAddEmp(); });
    // Refilled whatever EntryPoint returned, so the list shows what the editor holds even after a
    // refused addition.
    FormEmpFill(ListCurrentEmp, e.Current);
}

void FormEMP::Command4_Click() {
    auto& e = EmpEditor;
    const QListWidgetItem* item = ListCurrentEmp->currentItem();
    // The same rule as for adding, on the other list. The refill below drops the selection, so
    // another click without choosing a row again passes -1.
    e.CurrentIndex = item && item->isSelected() ? ListCurrentEmp->row(item) : -1;
    EntryPoint("EmpDeleteEmp", [] { EmpDeleteEmp(); });
    FormEmpFill(ListCurrentEmp, e.Current);
}

// The values are taken into the program with their save, once the window
// has closed.
void FormEMP::Command2_Click() { accept(); }

void FormEMP::Command1_Click() {
    Flags.CancelFlag = true;
    reject();
}

namespace {

void ShowEmpirical() {
    // Cleared first, so that a flag left by an earlier window is not taken for a cancel of this
    // one.
    Flags.CancelFlag = false;
    EmpLoad();
    FormEMP form;
    // Catches a close that did not go through Command1_Click, which sets the flag itself.
    if (form.exec() != QDialog::Accepted) Flags.CancelFlag = true;
}

}  // namespace

void RegisterFormEMPWindow() { RegisterWindow("FormEMP", &ShowEmpirical); }

// The registration runs while this constant is initialised, and the comma expression then gives it
// true. The extern "C" also gives the constant external linkage, which a const at namespace scope
// would not have by default.
extern "C" const bool tarvelin_empirical_window_installed = (RegisterFormEMPWindow(), true);

}  // namespace tarvelin
