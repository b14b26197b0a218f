/*
 * Shows the global PeakEditor in a modal dialog with one grid that serves four views. There is no
 * collecting step: the stage step controls write each change straight into the editor, while
 * Refresh carries the editor's state to the controls. GetPeakLoad must have run before the form is
 * built, since the constructor already refreshes. Picking a view reloads the grid through
 * GetPeakLoadList, a row click leads through a short timer to FormSETPEAK, and OK stores
 * everything with GetPeakSaveAll.
 */
#include "acquisition/windows/FormGETPEAK.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "acquisition/peak_editor.h"
#include "acquisition/windows/FormSETPEAK.h"
#include "base/errors.h"
#include "base/globals.h"
#include "base/quantity_ranges.h"
#include "base/window_registry.h"
#include "base/windows/grid_rows.h"
#include "base/windows/screen_fit.h"
#include "base/windows/window_helpers.h"

namespace tarvelin {

// Connects the controls before the closing Refresh, so that first filling already passes through
// the handlers that write to PeakEditor. They write back the value just read from it, which
// changes nothing.
FormGETPEAK::FormGETPEAK(QWidget* parent) : CancellableDialog(parent) {
    setObjectName("FormGETPEAK");
    setWindowTitle("Peak and Scan");
    auto* layout = new QVBoxLayout(this);
    auto* display = new QGroupBox("Display :", this);
    auto* ld = new QHBoxLayout(display);
    static const char* views[4] = {"On/Off Peaks", "Wave Scan Limits", "Peak Scan Limits", "Peaking Parameters"};
    for (int i = 0; i < 4; ++i) {
        // The four buttons share one parent, and Qt makes such radio buttons exclusive by itself,
        // so no button group is needed.
        auto* o = new QRadioButton(views[i], display);
        o->setObjectName(QStringLiteral("OptionDisplay%1").arg(i));
        ld->addWidget(o);
        // The signal is clicked and not toggled, so the setChecked in Refresh does not load the
        // list again. The button's index is captured by value, because the loop variable is gone
        // when the click comes.
        connect(o, &QRadioButton::clicked, this, [this, i] { OptionDisplay_Click(i); });
        OptionDisplay[static_cast<std::size_t>(i)] = o;
    }
    layout->addWidget(display);
    auto* frame = new QGroupBox("Click Element Row to Edit Peak and Scan Parameters", this);
    auto* lf = new QVBoxLayout(frame);
    GridElementList = new QTableWidget(frame);
    MiscShowWhole(GridElementList);
    GridElementList->setObjectName("GridElementList");
    GridElementList->setColumnCount(8);
    GridElementList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridElementList->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridElementList->setSelectionMode(QAbstractItemView::SingleSelection);
    GridElementList->verticalHeader()->setVisible(false);
    GridElementList->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    lf->addWidget(GridElementList);
    lf->addWidget(new QLabel("The offset is the difference between the predicted peak position (from the x-ray "
                             "tables) and the measured one: Offset = Predicted - Actual",
                             frame));
    layout->addWidget(frame);

    auto* stage = new QGroupBox("Stage Step During Peakscan/Wavescan or Peaking (X-Axis Only)", this);
    auto* ls = new QFormLayout(stage);
    CheckWavescanXIncrement = new QCheckBox("Use Increment During Scanning", stage);
    CheckWavescanXIncrement->setObjectName("CheckWavescanXIncrement");
    CheckPeakingXIncrement = new QCheckBox("Use Increment During Peaking", stage);
    CheckPeakingXIncrement->setObjectName("CheckPeakingXIncrement");
    TextWavescanXIncrement = new QLineEdit(stage);
    TextWavescanXIncrement->setObjectName("TextWavescanXIncrement");
    TextWavescanXIncrementInterval = new QLineEdit(stage);
    TextWavescanXIncrementInterval->setObjectName("TextWavescanXIncrementInterval");
    ls->addRow(CheckWavescanXIncrement);
    ls->addRow(CheckPeakingXIncrement);
    ls->addRow("Increment Size (microns)", TextWavescanXIncrement);
    ls->addRow("Increment Interval (seconds)", TextWavescanXIncrementInterval);
    layout->addWidget(stage);
    // toggled also fires when Refresh sets the box. With clicked instead, a change made by code
    // would not reach the editor.
    connect(CheckWavescanXIncrement, &QCheckBox::toggled, this,
            [](bool on) { PeakEditor.CheckWavescanXIncrement = on; });
    connect(CheckPeakingXIncrement, &QCheckBox::toggled, this, [](bool on) { PeakEditor.CheckPeakingXIncrement = on; });
    // As GetPeakSaveAll names them in its refusals.
    MiscNumberBox(TextWavescanXIncrement, "Increment", quantity::kWavescanIncrement);
    // The name given here is the one the user meets in messages about this box, so it should stay
    // the same as the one GetPeakSaveAll uses.
    MiscNumberBox(TextWavescanXIncrementInterval, "Increment Interval", quantity::kWavescanIncrementInterval);
    // The text is kept as typed, after every keystroke, and is not turned into a number here. The
    // editor may therefore hold an unfinished entry until GetPeakSaveAll runs.
    connect(TextWavescanXIncrement, &QLineEdit::textChanged, this,
            [](const QString& t) { PeakEditor.TextWavescanXIncrement = t.toStdString(); });
    connect(TextWavescanXIncrementInterval, &QLineEdit::textChanged, this,
            [](const QString& t) { PeakEditor.TextWavescanXIncrementInterval = t.toStdString(); });

    auto* buttons = new QHBoxLayout;
    Command9 = new QPushButton("OK", this);
    Command9->setObjectName("Command9");
    Command9->setDefault(true);
    Command10 = new QPushButton("Cancel", this);
    Command10->setObjectName("Command10");
    buttons->addStretch();
    buttons->addWidget(Command9);
    buttons->addWidget(Command10);
    layout->addLayout(buttons);
    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    // A further click within the 100 ms restarts the timer, so a double click opens the properties
    // once.
    Timer1->setSingleShot(true);
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, &FormGETPEAK::Timer1_Timer);
    connect(GridElementList, &QTableWidget::cellClicked, this, &FormGETPEAK::GridElementList_Click);
    connect(Command9, &QPushButton::clicked, this, &FormGETPEAK::Command9_Click);
    connect(Command10, &QPushButton::clicked, this, &FormGETPEAK::Command10_Click);
    // Cleared at opening so that a Cancel in an earlier dialog is not taken for one in this
    // window.
    Flags.CancelFlag = false;
    resize(760, 600);
    Refresh();
    MiscFitToScreen(this);
}

// Used after each step that may have changed the editor: a new view, a closed properties dialog,
// and the first showing.
void FormGETPEAK::Refresh() {
    const PeakEditorState& e = PeakEditor;
    // The editor counts its views from 1 and the array from 0. The clamp keeps a stray number
    // within the array: view 3 gives index 2, while view 0 gives index 0 and view 7 gives index 3.
    OptionDisplay[static_cast<std::size_t>(std::clamp(e.View, 1, 4) - 1)]->setChecked(true);
    ShowGridRows(GridElementList, e.Grid);
    // Without a usable stage the four controls are greyed, but they are still filled below, so
    // their values stay visible.
    for (QWidget* w : std::initializer_list<QWidget*>{CheckWavescanXIncrement, CheckPeakingXIncrement,
                                                      TextWavescanXIncrement, TextWavescanXIncrementInterval})
        w->setEnabled(e.StageEnabled);
    CheckWavescanXIncrement->setChecked(e.CheckWavescanXIncrement);
    CheckPeakingXIncrement->setChecked(e.CheckPeakingXIncrement);
    TextWavescanXIncrement->setText(QString::fromStdString(e.TextWavescanXIncrement));
    TextWavescanXIncrementInterval->setText(QString::fromStdString(e.TextWavescanXIncrementInterval));
}

void FormGETPEAK::OptionDisplay_Click(int index) {
    // Button 0 asks for view 1 and button 3 for view 4. The result is not tested: Refresh follows
    // either way and checks the button of the view the editor holds, so buttons and grid agree
    // again even when the load failed.
    EntryPoint("GetPeakLoadList", [index] { GetPeakLoadList(index + 1); });
    Refresh();
}

// Opening is put off to the timer, so the table has finished handling the click before a modal
// dialog takes over.
void FormGETPEAK::GridElementList_Click() { Timer1->start(); }

void FormGETPEAK::Timer1_Timer() {
    Timer1->stop();
    // Changes from the table's count to the editor's, where row 0 is the heading: table row 4 is
    // channel row 5, and no current row gives 0.
    const int row = GridElementList->currentRow() + 1;
    // The dialog runs inside this call, so its construction and its whole run are covered by the
    // same EntryPoint as the loading. The early return leaves just the lambda, and the Refresh
    // below still takes place.
    EntryPoint("GetPeakSetPeakLoadElement", [this, row] {
        if (!GetPeakSetPeakLoadElement(row)) return;
        FormSETPEAK form(this);
        form.exec();
    });
    Refresh();
}

void FormGETPEAK::Command9_Click() {
    // A refused save keeps the window open with the entries in place.
    if (!EntryPoint("GetPeakSaveAll", [] { GetPeakSaveAll(); })) return;
    accept();
    // Set after accept has returned, so the flag is false when ShowPeakScanWindow gets control
    // back after OK.
    Flags.CancelFlag = false;
}

void FormGETPEAK::Command10_Click() { reject(); }

// The order matters: the form's constructor reads PeakEditor, so loading after it would show the
// state of the previous opening.
void ShowPeakScanWindow() {
    GetPeakLoad();
    FormGETPEAK form;
    form.exec();
}

}  // namespace tarvelin

// The acquisition window's "Peak/Scan Options" button opens the window by
// name; the windows library's link options keep this symbol.
extern "C" const bool tarvelin_peak_scan_window_installed =
    (tarvelin::RegisterWindow("FormGETPEAK", &tarvelin::ShowPeakScanWindow), true);
