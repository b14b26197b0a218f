/*
 * Shows the specified concentrations of the selected samples as a grid and edits them one element
 * at a time in a second dialog. Both dialogs work on the shared GetSpec, which must be filled
 * before FormGETSPEC is built. A click on a row starts Timer1, whose handler loads that element,
 * runs FormSETSPEC over it and redraws the grid. OK in the inner dialog runs GetSpecSetSpecSave;
 * OK in the outer one runs GetSpecSave and closes.
 */
#include "setup/windows/FormGETSPEC.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "base/config_tables.h"
#include "base/errors.h"
#include "base/globals.h"
#include "base/program_data.h"
#include "base/windows/qt_text.h"
#include "base/windows/screen_fit.h"
#include "base/windows/window_helpers.h"
#include "setup/sample_edits.h"
#include "setup/windows/selected_samples.h"

namespace tarvelin {

FormGETSPEC::FormGETSPEC(QWidget* parent) : TarvDialog(parent) {
    setObjectName("FormGETSPEC");
    setWindowTitle("Specified Element Concentrations");
    setWindowFlags(windowFlags() & ~Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(this);
    ListSelected = AddSelectedSamplesFrame(this, layout);
    auto* enter = new QGroupBox("Enter Composition In", this);
    auto* le = new QHBoxLayout(enter);
    OptionEnterOxide = new QRadioButton("Oxide Percent", enter);
    OptionEnterOxide->setObjectName("OptionEnterOxide");
    OptionEnterElemental = new QRadioButton("Elemental Percent", enter);
    OptionEnterElemental->setObjectName("OptionEnterElemental");
    le->addWidget(OptionEnterOxide);
    le->addWidget(OptionEnterElemental);
    CommandClear = new QPushButton("Clear Concentrations", enter);
    CommandClear->setObjectName("CommandClear");
    le->addWidget(CommandClear);
    layout->addWidget(enter);
    auto* frame = new QGroupBox("Click Element Row to Edit Specified Element Concentrations", this);
    auto* lg = new QVBoxLayout(frame);
    GridElementList = new QTableWidget(frame);
    GridElementList->setObjectName("GridElementList");
    // Cells take no typing; a click anywhere in a row selects the whole row and leads to the
    // element dialog.
    GridElementList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridElementList->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridElementList->verticalHeader()->hide();
    MiscShowWhole(GridElementList);
    lg->addWidget(GridElementList);
    layout->addWidget(frame, 1);
    QPushButton *ok = nullptr, *cancel = nullptr;
    layout->addLayout(MiscOkCancelRow(this, ok, cancel));
    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    // The element dialog opens from the timer and not from inside the grid's click handling.
    // Starting a running timer restarts it, so clicks less than 100 ms apart lead to one timeout
    // and one dialog.
    Timer1->setSingleShot(true);
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, &FormGETSPEC::Timer1_Timer);
    connect(GridElementList, &QTableWidget::cellClicked, this, [this] { Timer1->start(); });
    connect(CommandClear, &QPushButton::clicked, this, &FormGETSPEC::CommandClear_Click);
    connect(ok, &QPushButton::clicked, this, &FormGETSPEC::Command1_Click);
    connect(cancel, &QPushButton::clicked, this, [this] {
        Flags.CancelFlag = true;
        reject();
    });
    for (const std::string& s : GetSpec.Selected) ListSelected->addItem(Q(s));
    (GetSpec.OptionEnterOxide ? OptionEnterOxide : OptionEnterElemental)->setChecked(true);
    Refresh();
    MiscFitToScreen(this);
}

void FormGETSPEC::Refresh() {
    // Entry 0 holds the column headings and the others one element row each, so five entries give
    // four table rows and an empty GridRows gives none. Each entry must hold at least 7 texts, the
    // number read from it.
    const auto& rows = GetSpec.GridRows;
    GridElementList->setColumnCount(7);
    GridElementList->setRowCount(rows.empty() ? 0 : static_cast<int>(rows.size()) - 1);
    for (int c = 0; c < 7 && !rows.empty(); ++c)
        GridElementList->setHorizontalHeaderItem(c, new QTableWidgetItem(Q(rows[0][static_cast<std::size_t>(c)])));
    // Entry r goes to table row r - 1. The table owns its items and deletes the one a new item
    // replaces, so repeated refreshes do not pile them up.
    for (std::size_t r = 1; r < rows.size(); ++r)
        for (int c = 0; c < 7; ++c)
            GridElementList->setItem(static_cast<int>(r) - 1, c,
                                     new QTableWidgetItem(Q(rows[r][static_cast<std::size_t>(c)])));
    GridElementList->resizeColumnsToContents();
    CommandClear->setEnabled(GetSpec.ClearEnabled);
}

void FormGETSPEC::CommandClear_Click() {
    GetSpecClear();
    Refresh();
}

void FormGETSPEC::Timer1_Timer() {
    Timer1->stop();
    // The radio buttons have no handler of their own; their choice reaches GetSpec here, before
    // the element is loaded.
    GetSpec.OptionEnterOxide = OptionEnterOxide->isChecked();
    // Turns the table row back into an index of GridRows, where 0 is the headings: the first row,
    // 0, becomes 1. With no current row Qt gives -1, which becomes 0.
    const int row = GridElementList->currentRow() + 1;
    bool open = false;
    // `open` stays false unless the load runs and returns true, so a failed load and one that
    // declines the row both end here without a dialog.
    if (!EntryPoint("GetSpecSetSpecLoadElement", [&] { open = GetSpecSetSpecLoadElement(row); }) || !open) return;
    FormSETSPEC dialog(this);
    dialog.exec();
    // The grid is redrawn after Cancel as well as after OK, as the result of exec is not examined.
    Refresh();
}

void FormGETSPEC::Command1_Click() {
    GetSpecSave();
    accept();
}

FormSETSPEC::FormSETSPEC(QWidget* parent) : TarvDialog(parent) {
    setObjectName("FormSETSPEC");
    setWindowTitle("Specified Element Properties");
    setWindowFlags(windowFlags() & ~Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(this);
    Frame1 = new QGroupBox(this);
    Frame1->setObjectName("Frame1");
    auto* g = new QGridLayout(Frame1);
    const char* captions[] = {"Element", "X-Ray Line", "Cations", "Oxygens"};
    // Addresses of the member pointers, so the loop can create each box and store it in its own
    // member: i = 2 makes ComboCations, captioned "Cations", in column 2.
    QComboBox** boxes[] = {&ComboElement, &ComboXRay, &ComboCations, &ComboOxygens};
    const char* names[] = {"ComboElement", "ComboXRay", "ComboCations", "ComboOxygens"};
    // The boxes are editable because setEditText, which Refresh uses, works only on an editable
    // combo box. They are disabled so that the operator cannot change which element is being
    // edited.
    for (int i = 0; i < 4; ++i) {
        g->addWidget(new QLabel(captions[i], Frame1), 0, i);
        *boxes[i] = new QComboBox(Frame1);
        (*boxes[i])->setObjectName(names[i]);
        (*boxes[i])->setEditable(true);
        (*boxes[i])->setEnabled(false);
        g->addWidget(*boxes[i], 1, i);
    }
    // Both name tables are read from index 1, so list position 0 holds entry 1, and the X-ray list
    // goes one past MAXRAY. Cations run from 1 to 9 but oxygens from 0 to 9.
    for (int z = 1; z <= MAXELM; ++z) ComboElement->addItem(Q(Tables.ElementSymbols[z]));
    for (int x = 1; x <= MAXRAY + 1; ++x) ComboXRay->addItem(Q(Vocabularies.XrayNames[x]));
    for (int n = 1; n <= 9; ++n) ComboCations->addItem(QString::number(n));
    for (int n = 0; n <= 9; ++n) ComboOxygens->addItem(QString::number(n));
    LabelComposition = new QLabel(Frame1);
    LabelComposition->setObjectName("LabelComposition");
    TextComposition = new QLineEdit(Frame1);
    TextComposition->setObjectName("TextComposition");
    g->addWidget(LabelComposition, 2, 0, 1, 3);
    g->addWidget(TextComposition, 2, 3);
    layout->addWidget(Frame1);
    QPushButton *ok = nullptr, *cancel = nullptr;
    layout->addLayout(MiscOkCancelRow(this, ok, cancel));
    connect(ok, &QPushButton::clicked, this, &FormSETSPEC::Command1_Click);
    // Rejects without touching Flags.CancelFlag: giving up one element goes back to the grid and
    // does not cancel the whole edit.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Connected after the lists are filled. The first item added to an empty combo box becomes its
    // current one, and the handler would then overwrite GetSpec.ComboElement before Refresh could
    // show it.
    connect(ComboElement, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        GetSpec.ComboElement = text.toStdString();
        GetSpecSetSpecUpdateCombo();
    });
    Refresh();
}

void FormSETSPEC::Refresh() {
    const auto& g = GetSpec;
    // Holds back the box's signals until the method returns. Otherwise setEditText would run
    // GetSpecSetSpecUpdateCombo while the other boxes are still being filled from GetSpec.
    const QSignalBlocker block(ComboElement);
    Frame1->setTitle(Q(g.FrameCaption));
    LabelComposition->setText(Q(g.LabelComposition));
    ComboElement->setEditText(Q(g.ComboElement));
    ComboXRay->setEditText(Q(g.ComboXRay));
    ComboCations->setEditText(Q(g.ComboCations));
    ComboOxygens->setEditText(Q(g.ComboOxygens));
    TextComposition->setText(Q(g.TextComposition));
}

void FormSETSPEC::Command1_Click() {
    // The composition is the one box the operator can edit here, so it alone is collected. The
    // dialog stays open when EntryPoint returns false.
    GetSpec.TextComposition = TextComposition->text().toStdString();
    if (EntryPoint("GetSpecSetSpecSave", [] { GetSpecSetSpecSave(); })) accept();
}

}  // namespace tarvelin
