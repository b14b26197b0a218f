/*
 * Shows the samples, scalers and dead time held in the shared GetDead and takes the operator's
 * choices back into it. Refresh copies GetDead to the widgets and ReadBack copies the widgets to
 * GetDead; Update and Select All run ReadBack before they call their GetDead function.
 * ShowDeadTimes must call GetDeadLoad before it makes the form, since the constructor shows
 * GetDead at its end. Update leaves the window open, so several scalers can be changed in turn.
 */
#include "database/windows/FormGETDEAD.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "base/errors.h"
#include "base/globals.h"
#include "base/quantity_ranges.h"
#include "base/window_registry.h"
#include "base/windows/screen_fit.h"
#include "base/windows/window_helpers.h"
#include "database/dead_time_editor.h"

namespace tarvelin {

FormGETDEAD::FormGETDEAD(QWidget* parent) : TarvDialog(parent) {
    setObjectName("FormGETDEAD");
    setWindowTitle("Update Sample Dead Time Constants");
    setWindowFlags(windowFlags() & ~Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(this);
    auto* frame1 = new QGroupBox("Selected Samples", this);
    auto* l1 = new QVBoxLayout(frame1);
    ListSelected = new QListWidget(frame1);
    ListSelected->setObjectName("ListSelected");
    ListSelected->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListSelected->setMinimumSize(320, 240);
    MiscShowWhole(ListSelected);
    l1->addWidget(ListSelected);
    layout->addWidget(frame1);
    auto* frame2 = new QGroupBox("Enter Scaler Number and Dead Time Value to Update", this);
    auto* g = new QGridLayout(frame2);
    g->addWidget(new QLabel("Scaler"), 0, 0);
    ComboScaler = new QComboBox(frame2);
    ComboScaler->setObjectName("ComboScaler");
    g->addWidget(ComboScaler, 0, 1);
    g->addWidget(new QLabel("New DeadTime Constant (in usec)"), 1, 0);
    TextDeadTime = new QLineEdit(frame2);
    TextDeadTime->setObjectName("TextDeadTime");
    g->addWidget(TextDeadTime, 1, 1);
    layout->addWidget(frame2);
    auto* buttons = new QHBoxLayout;
    auto* command3 = new QPushButton("Select All", this);
    command3->setObjectName("Command3");
    auto* command2 = new QPushButton("Update", this);
    command2->setObjectName("Command2");
    auto* command1 = new QPushButton("Close", this);
    command1->setObjectName("Command1");
    buttons->addWidget(command3);
    buttons->addWidget(command2);
    buttons->addWidget(command1);
    layout->addLayout(buttons);
    MiscNumberBox(TextDeadTime, "Deadtime (usec)", quantity::kDeadTime);
    MiscNumberSave(command2);
    connect(command3, &QPushButton::clicked, this, &FormGETDEAD::Command3_Click);
    connect(command2, &QPushButton::clicked, this, &FormGETDEAD::Command2_Click);
    // Close does not run ReadBack, so a dead time typed but not sent with Update is dropped.
    connect(command1, &QPushButton::clicked, this, &QDialog::accept);
    connect(ComboScaler, &QComboBox::currentIndexChanged, this, [this](int index) {
        // The index is stored before GetDeadSetDeadTime runs, so that it works on the newly chosen
        // scaler. The box then takes DeadTimeText in place of anything typed there.
        GetDead.ScalerIndex = index;
        GetDeadSetDeadTime();
        TextDeadTime->setText(QString::fromStdString(GetDead.DeadTimeText));
    });
    Refresh();
    MiscFitToScreen(this);
}

void FormGETDEAD::Refresh() {
    // Refilling the box would otherwise fire the handler above and change GetDead.ScalerIndex
    // before it is read below. With index 2 stored, the first addItem would set it to 0, and
    // scaler 0 would end up selected.
    const QSignalBlocker block(ComboScaler);
    ListSelected->clear();
    // The list is not sorted: row r is entry r of GetDead.Items, which ReadBack relies on.
    for (const std::string& text : GetDead.Items) new QListWidgetItem(QString::fromStdString(text), ListSelected);
    MiscSelectListRows(ListSelected, GetDead.Selected);
    if (ListSelected->count() > 0) ListSelected->scrollToItem(ListSelected->item(ListSelected->count() - 1));
    ComboScaler->clear();
    for (const std::string& s : GetDead.Scalers) ComboScaler->addItem(QString::fromStdString(s));
    ComboScaler->setCurrentIndex(GetDead.ScalerIndex);
    TextDeadTime->setText(QString::fromStdString(GetDead.DeadTimeText));
}

void FormGETDEAD::ReadBack() {
    // One flag per item, false unless its row is selected; the loop stops at the shorter of the
    // two lists.
    GetDead.Selected.assign(GetDead.Items.size(), false);
    for (int r = 0; r < ListSelected->count() && r < static_cast<int>(GetDead.Items.size()); ++r)
        GetDead.Selected[static_cast<std::size_t>(r)] = ListSelected->item(r)->isSelected();
    GetDead.ScalerIndex = ComboScaler->currentIndex();
    GetDead.DeadTimeText = TextDeadTime->text().toStdString();
}

void FormGETDEAD::Command3_Click() {
    // Refresh rewrites the scaler and the dead time box too, so without this a typed value would
    // be lost by Select All.
    ReadBack();
    GetDeadSelectAll();
    Refresh();
}

void FormGETDEAD::Command2_Click() {
    // No Refresh follows, so the selection and the typed value stay for the next update.
    ReadBack();
    EntryPoint("GetDeadSave", [] { GetDeadSave(); });
}

namespace {

void ShowDeadTimes() {
    Flags.CancelFlag = false;
    GetDeadLoad();
    FormGETDEAD form;
    form.exec();
}

}  // namespace

void RegisterFormGETDEADWindow() { RegisterWindow("FormGETDEAD", &ShowDeadTimes); }

// Registers the window while the program loads, by way of the initializer.
extern "C" const bool tarvelin_dead_time_window_installed = (RegisterFormGETDEADWindow(), true);

}  // namespace tarvelin
