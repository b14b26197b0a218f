/*
 * Puts the global AcquisitionOptions editor into a modal dialog and carries data both ways between
 * the two. GetOptLoad fills the editor, Refresh copies it to the controls, Collect copies the
 * controls back, and GetOptSave stores the result on OK. Steps that change the editor while the
 * dialog is open collect first and refresh afterwards, so that edits not yet saved survive the
 * redraw. A row click goes through a short timer to FormSETOPT, which edits a single channel. At
 * program start the window registers itself under its name.
 */
#include "acquisition/windows/FormGETOPT.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "acquisition/windows/FormSETOPT.h"
#include "base/errors.h"
#include "base/window_registry.h"
#include "base/windows/screen_fit.h"
#include "base/windows/window_helpers.h"

namespace tarvelin {

namespace {

// Caption and object name come from the table behind OptionCheckOf and are converted with an
// explicit length, so neither needs a terminating zero. The box is filed in Checks under its own
// number, whatever its place on the form. Refresh and Collect go through all kOptionChecks entries
// without a null test, so a new check number needs a call of this function in the constructor.
QCheckBox* AddCheck(FormGETOPT* form, int check, QLayout* layout, QWidget* parent) {
    const OptionCheckInfo& info = OptionCheckOf(check);
    auto* box = new QCheckBox(QString::fromUtf8(info.Caption.data(), static_cast<qsizetype>(info.Caption.size())),
                              parent);
    box->setObjectName(QString::fromUtf8(info.Name.data(), static_cast<qsizetype>(info.Name.size())));
    layout->addWidget(box);
    form->Checks[static_cast<std::size_t>(check)] = box;
    return box;
}

}  // namespace

// Builds the controls and their connections but reads nothing from the editor. The caller has to
// call Refresh before the dialog shows any values.
FormGETOPT::FormGETOPT(QWidget* parent) : TarvDialog(parent) {
    setObjectName("FormGETOPT");
    setWindowTitle("Acquisition Options");
    auto* content = new QWidget;
    auto* columns = new QHBoxLayout(content);
    auto* left = new QVBoxLayout;
    columns->addLayout(left);

    FrameAcquisitionOrder = new QGroupBox("Acquisition Order", content);
    auto* lo = new QVBoxLayout(FrameAcquisitionOrder);
    orderGroup_ = new QButtonGroup(this);
    // This call has to fill the array before the captions are set, because the loop below uses all
    // four pointers. The array index is also the value kept in the editor's
    // OptionAcquisitionOrder, so index 2 stands for "Descending Angstroms", and the captions must
    // stay in this order.
    MiscOptionArray("OptionAcquisitionOrder", OptionAcquisitionOrder.data(), 4, orderGroup_, lo, FrameAcquisitionOrder);
    const char* orders[] = {"Channel Number", "Ascending Angstroms", "Descending Angstroms", "User Defined Order Number"};
    for (int i = 0; i < 4; ++i) OptionAcquisitionOrder[static_cast<std::size_t>(i)]->setText(orders[i]);
    left->addWidget(FrameAcquisitionOrder);

    auto* motion = new QGroupBox("Acquisition Motion", content);
    auto* lm = new QVBoxLayout(motion);
    motionGroup_ = new QButtonGroup(this);
    MiscOptionArray("OptionAcquisitionMotion", OptionAcquisitionMotion.data(), 2, motionGroup_, lm, motion);
    OptionAcquisitionMotion[0]->setText("Asynchronous");
    OptionAcquisitionMotion[1]->setText("Synchronous");
    left->addWidget(motion);

    // The check boxes stand in a second column, so the window stays low.
    auto* middle = new QVBoxLayout;
    columns->addLayout(middle);
    // The sequence here sets just the order on the screen. Moving an entry does not change which
    // editor flag the box belongs to.
    for (int c : {CheckReturnToOnPeak, CheckDefaultBlankBeam, CheckSyncSpecMotionBeamBlank, CheckStdUnkMeasureFaraday,
                  CheckWavescanMeasureFaraday, CheckAbsorbedCurrentMeasure, CheckAutoAnalyze,
                  CheckUseAutomatedPHAControl, CheckLoadStdDataFromFileSetup, CheckAcquireEDSWeightPercents,
                  CheckUseAlternatingOnAndOffPeakAcquisition})
        AddCheck(this, c, middle, content);

    auto* spec = new QGroupBox("Spectrometer BackLash", content);
    auto* ls = new QVBoxLayout(spec);
    AddCheck(this, CheckSpecBackLash, ls, spec);
    middle->addWidget(spec);
    auto* stage = new QGroupBox("Stage BackLash (only with automation)", content);
    auto* lst = new QVBoxLayout(stage);
    for (int c : {CheckStageStdBackLash, CheckStageUnkBackLash, CheckStageWavBackLash}) AddCheck(this, c, lst, stage);
    middle->addWidget(stage);
    middle->addStretch();

    auto* excel = new QGroupBox(content);
    auto* le = new QVBoxLayout(excel);
    // Unlike the order and motion groups, this one gets no click handler. Its choice changes
    // nothing else in the dialog and reaches the editor with the next Collect.
    excelGroup_ = new QButtonGroup(this);
    MiscOptionArray("OptionExcelMethod", OptionExcelMethod.data(), 2, excelGroup_, le, excel);
    OptionExcelMethod[0]->setText("Export Weight Percents To Excel Link");
    OptionExcelMethod[1]->setText("Export Raw K-Ratios To Excel Link");
    left->addWidget(excel);

    auto* mail = new QGroupBox("Automation Error Reporting", content);
    auto* lmail = new QVBoxLayout(mail);
    AddCheck(this, CheckEmailNotificationOfErrors, lmail, mail);
    lmail->addWidget(new QLabel("E-Mail Address To Report  Errors", mail));
    TextSMTPAddressTo = new QLineEdit(mail);
    TextSMTPAddressTo->setObjectName("TextSMTPAddressTo");
    lmail->addWidget(TextSMTPAddressTo);
    left->addWidget(mail);
    left->addStretch();

    auto* right = new QVBoxLayout;
    columns->addLayout(right, 1);
    auto* frame = new QGroupBox("Click Element Row to Edit Acquisition Options", content);
    auto* lf = new QVBoxLayout(frame);
    GridElementList = new QTableWidget(frame);
    GridElementList->setObjectName("GridElementList");
    GridElementList->setColumnCount(kOptionGridColumns);
    GridElementList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridElementList->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridElementList->setSelectionMode(QAbstractItemView::SingleSelection);
    GridElementList->verticalHeader()->setVisible(false);
    GridElementList->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    GridElementList->setMinimumWidth(560);
    lf->addWidget(GridElementList);
    right->addWidget(frame, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(MiscScrollArea(content, this), 1);
    QPushButton *ok = nullptr, *cancel = nullptr;
    layout->addLayout(MiscOkCancelRow(this, ok, cancel));

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    // Starting a single-shot timer that is already running restarts its 100 ms, so several quick
    // clicks on the grid open one dialog, for the row that is current when the timer runs out.
    Timer1->setSingleShot(true);
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, &FormGETOPT::Timer1_Timer);
    connect(GridElementList, &QTableWidget::cellClicked, this, &FormGETOPT::GridElementList_Click);
    connect(ok, &QPushButton::clicked, this, &FormGETOPT::Command1_Click);
    connect(cancel, &QPushButton::clicked, this, &FormGETOPT::Command2_Click);
    // idClicked comes from a click by the user and not from setChecked, so the Refresh at the end
    // does not set off this handler again. Collect runs first for two reasons: the editor then
    // holds the new order when GetOptChangeOrder runs, and a half-typed mail address or a changed
    // check box is not overwritten by Refresh.
    connect(orderGroup_, &QButtonGroup::idClicked, this, [this](int id) {
        Collect();
        EntryPoint("GetOptChangeOrder", [id] { GetOptChangeOrder(id); });
        Refresh();
    });
    // The same sequence as for the order: keep the edits, let the editor work out what follows
    // from the new motion, then show the outcome, including any check boxes it has switched or
    // disabled.
    connect(motionGroup_, &QButtonGroup::idClicked, this, [this](int id) {
        Collect();
        GetOptChangeMotion(id);
        Refresh();
    });
    MiscFitToScreen(this);
}

void FormGETOPT::Refresh() {
    const AcquisitionOptionsEditor& ed = AcquisitionOptions;
    // With a value outside 0 to 3 no button is touched, and the array is not read out of bounds.
    if (ed.OptionAcquisitionOrder >= 0 && ed.OptionAcquisitionOrder < 4)
        OptionAcquisitionOrder[static_cast<std::size_t>(ed.OptionAcquisitionOrder)]->setChecked(true);
    FrameAcquisitionOrder->setEnabled(ed.AcquisitionOrderEnabled);
    for (QRadioButton* o : OptionAcquisitionOrder) o->setEnabled(ed.AcquisitionOrderEnabled);
    // The value 1 picks the second button and any other value the first, so the index stays within
    // the two entries. The Excel method below follows the same rule.
    OptionAcquisitionMotion[ed.OptionAcquisitionMotion == 1 ? 1 : 0]->setChecked(true);
    OptionExcelMethod[ed.OptionExcelMethod == 1 ? 1 : 0]->setChecked(true);
    for (int c = 0; c < kOptionChecks; ++c) {
        Checks[static_cast<std::size_t>(c)]->setChecked(ed.Check[static_cast<std::size_t>(c)]);
        Checks[static_cast<std::size_t>(c)]->setEnabled(ed.CheckEnabled[static_cast<std::size_t>(c)]);
    }
    TextSMTPAddressTo->setText(QString::fromStdString(ed.TextSMTPAddressTo));
    TextSMTPAddressTo->setEnabled(ed.TextSMTPAddressToEnabled);

    // Row 0 of the editor's grid holds the headings, so a grid of 5 rows gives 4 table rows. An
    // empty grid gives 0 rather than -1.
    const int rows = ed.Grid.empty() ? 0 : static_cast<int>(ed.Grid.size()) - 1;
    const int current = GridElementList->currentRow();
    GridElementList->setRowCount(rows);
    if (!ed.Grid.empty()) {
        QStringList headers;
        for (const auto& h : ed.Grid[0]) headers << QString::fromStdString(h);
        GridElementList->setHorizontalHeaderLabels(headers);
    }
    // Grid row r goes to table row r - 1. Each grid row must have at least kOptionGridColumns
    // cells, as the index is not checked. The table owns its items and deletes the one that
    // setItem replaces.
    for (int r = 1; r <= rows; ++r)
        for (int c = 0; c < kOptionGridColumns; ++c)
            GridElementList->setItem(r - 1, c,
                                     new QTableWidgetItem(QString::fromStdString(
                                         ed.Grid[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)])));
    // The current row was noted before the row count changed and is set again if it still exists.
    // With 4 rows, a former row 3 is restored and a former row 4 is dropped.
    if (current >= 0 && current < rows) GridElementList->setCurrentCell(current, 0);
}

// The reverse of Refresh for the values a user can change; the enabled states belong to the editor
// and are not written back. If no order button is checked, the editor keeps its former order.
void FormGETOPT::Collect() {
    AcquisitionOptionsEditor& ed = AcquisitionOptions;
    for (int i = 0; i < 4; ++i)
        if (OptionAcquisitionOrder[static_cast<std::size_t>(i)]->isChecked()) ed.OptionAcquisitionOrder = i;
    ed.OptionAcquisitionMotion = OptionAcquisitionMotion[1]->isChecked() ? 1 : 0;
    ed.OptionExcelMethod = OptionExcelMethod[1]->isChecked() ? 1 : 0;
    for (int c = 0; c < kOptionChecks; ++c)
        ed.Check[static_cast<std::size_t>(c)] = Checks[static_cast<std::size_t>(c)]->isChecked();
    ed.TextSMTPAddressTo = TextSMTPAddressTo->text().toStdString();
}

void FormGETOPT::Command1_Click() {
    Collect();
    // When saving fails the dialog stays open with everything as entered, so the user can correct
    // it and press OK again.
    if (!EntryPoint("GetOptSave", [] { GetOptSave(); })) return;
    accept();
}

// Edits already collected stay in the editor, but GetOptSave is not called, and the next
// ShowFormGETOPT loads the editor afresh.
void FormGETOPT::Command2_Click() { reject(); }

void FormGETOPT::GridElementList_Click() { Timer1->start(); }

void FormGETOPT::Timer1_Timer() {
    Timer1->stop();
    Collect();
    // The table counts from 0 and the editor's grid from 1 because of its heading row, so the
    // first channel, table row 0, becomes row 1. Without a current row, currentRow gives -1 and
    // the result is 0, which is no channel row.
    const int row = GridElementList->currentRow() + 1;
    bool show = false;
    // The dialog opens if the call went through and the loader also agreed to show this row. The
    // two conditions are separate: show keeps its false when the call fails.
    if (!EntryPoint("GetOptSetOptLoadElement", [&] { show = GetOptSetOptLoadElement(row); }) || !show) return;
    FormSETOPT dialog(this);
    dialog.Refresh();
    dialog.exec();
    // Runs however the dialog was closed, so the grid matches the editor after OK as well as after
    // Cancel.
    Refresh();
}

void ShowFormGETOPT(QWidget* parent) {
    // The load has to come before Refresh, which would otherwise show what an earlier opening left
    // in the editor.
    if (!EntryPoint("GetOptLoad", [] { GetOptLoad(); })) return;
    FormGETOPT form(parent);
    form.Refresh();
    form.exec();
}

}  // namespace tarvelin

// The comma expression registers the window while the program's static objects are initialised and
// then yields true. The lambda is needed because ShowFormGETOPT takes a parameter, and its default
// value is not part of the function's type.
extern "C" const bool tarvelin_acquisition_options_window_installed =
    (tarvelin::RegisterWindow("FormGETOPT", [] { tarvelin::ShowFormGETOPT(); }), true);
