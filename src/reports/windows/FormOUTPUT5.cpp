/*
 * Lets the operator output groups of samples one after another, with a StrataGemView standing
 * between the widgets and the export functions. ShowView writes the view to the widgets and
 * ReadView collects the widgets back into it; the export functions are handed only the view.
 * Whatever acts on the operator's input must therefore call ReadView first. Load has to succeed
 * before the dialog is shown, and the dialog stays open after an output so that the next group can
 * be chosen.
 */
#include "reports/windows/FormOUTPUT5.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "base/errors.h"
#include "base/globals.h"
#include "base/windows/window_helpers.h"

namespace tarvelin {

FormOUTPUT5::FormOUTPUT5(QWidget* parent) : TarvDialog(parent) {
    setObjectName("FormOUTPUT5");
    setWindowTitle("Save StrataGem Output Format");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    Flags.CancelFlag = false;

    auto* samples = new QGroupBox("Select Multiple Voltage Samples (multi-select)", this);
    auto* left = new QVBoxLayout(samples);
    ListSelected = new QListWidget(samples);
    ListSelected->setObjectName("ListSelected");
    // In this mode a plain click toggles one row and leaves the others, so a group can be picked
    // without holding a key.
    ListSelected->setSelectionMode(QAbstractItemView::MultiSelection);
    auto* text = new QLabel(
        "Select a group of samples that represent a single analysis "
        "position acquired at multiple voltages for thin "
        "film processing by the StrataGem thin film software. Then "
        "click the Output button. Repeat for each group of "
        "multiple voltages.",
        samples);
    text->setWordWrap(true);
    LabelStatus = new QLabel(samples);
    LabelStatus->setObjectName("LabelStatus");
    typeGroup_ = new QButtonGroup(this);
    auto* types = new QHBoxLayout;
    MiscOptionArray("OptionOutputType", OptionOutputType, 2, typeGroup_, types, samples);
    OptionOutputType[0]->setText("Standards");
    OptionOutputType[1]->setText("Unknowns");
    left->addWidget(ListSelected);
    left->addWidget(text);
    left->addWidget(LabelStatus);
    left->addLayout(types);

    auto* options = new QGroupBox("Output Options", this);
    auto* right = new QVBoxLayout(options);
    averageGroup_ = new QButtonGroup(this);
    MiscOptionArray("OptionAllOrAverage", OptionAllOrAverage, 2, averageGroup_, right, options);
    OptionAllOrAverage[0]->setText("Output All Data Points");
    OptionAllOrAverage[1]->setText("Output Averages Only");
    zeroGroup_ = new QButtonGroup(this);
    MiscOptionArray("OptionSkipOrSetZeroValues", OptionSkipOrSetZeroValues, 2, zeroGroup_, right, options);
    OptionSkipOrSetZeroValues[0]->setText("Skip K-ratios Less Than Or Equal To Zero");
    OptionSkipOrSetZeroValues[1]->setText("Set K-ratios Less Than or Equal To Zero To 0.0001");
    CheckDoNotExportStandardCompositions = new QCheckBox("Do Not Output Standard Compositions To Output File", options);
    CheckDoNotExportStandardCompositions->setObjectName("CheckDoNotExportStandardCompositions");
    right->addWidget(CheckDoNotExportStandardCompositions);

    CommandOutput = new QPushButton("Output", this);
    CommandOutput->setObjectName("CommandOutput");
    CommandOutput->setDefault(true);
    CommandClose = new QPushButton("Close", this);
    CommandClose->setObjectName("CommandClose");
    right->addStretch();
    right->addWidget(CommandOutput);
    right->addWidget(CommandClose);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(samples);
    layout->addWidget(options);

    // idClicked comes only from a click, not from setChecked, so the ShowView inside this handler
    // does not set it off again.
    connect(typeGroup_, &QButtonGroup::idClicked, this, [this](int index) {
        EntryPoint("OutputStrataOutputType", [&] {
            // The other options are read first; otherwise ShowView would put their old values from
            // the view back over what the operator has just chosen.
            ReadView();
            OutputStrataOutputType(static_cast<std::int16_t>(index), view_);
            ShowView();
        });
    });
    connect(CommandOutput, &QPushButton::clicked, this, [this] { CommandOutput_Click(); });
    // Close uses accept(), but TarvFormOutputSaveStrataGem ignores the result, so it makes no
    // difference how the dialog ends.
    connect(CommandClose, &QPushButton::clicked, this, &FormOUTPUT5::accept);
}

// Fills the view and then shows it, both under one EntryPoint, whose result tells the caller
// whether to open the dialog. If OutputStrataGemLoad throws, ShowView is skipped.
bool FormOUTPUT5::Load() {
    return EntryPoint("OutputStrataGemLoad", [this] {
        OutputStrataGemLoad(view_);
        ShowView();
    });
}

// Makes the rows again from the view on each call. The selection is applied after the loop because
// it needs the rows to exist.
void FormOUTPUT5::ShowView() {
    ListSelected->clear();
    const SampleListBox& list = view_.ListSelected;
    for (std::size_t k = 0; k < list.ListCount(); ++k) {
        auto* item = new QListWidgetItem(QString::fromStdString(list.Items[k]), ListSelected);
        // Keeps the item's number from the view with its row, under the user role.
        item->setData(Qt::UserRole, list.ItemData[k]);
    }
    MiscSelectListRows(ListSelected, list.Selected);
    // NoUpdate moves the current row without touching the selection just set. A negative ListIndex
    // means that no row is current.
    if (list.ListIndex >= 0) ListSelected->setCurrentRow(list.ListIndex, QItemSelectionModel::NoUpdate);
    // Here 0 means standards and any other value unknowns, whereas the two pairs below take only 1
    // as their second button.
    OptionOutputType[view_.OptionOutputType == 0 ? 0 : 1]->setChecked(true);
    OptionAllOrAverage[view_.OptionAllOrAverage == 1 ? 1 : 0]->setChecked(true);
    OptionSkipOrSetZeroValues[view_.OptionSkipOrSetZeroValues == 1 ? 1 : 0]->setChecked(true);
    CheckDoNotExportStandardCompositions->setChecked(view_.CheckDoNotExportStandardCompositions);
    LabelStatus->setText(QString::fromStdString(view_.LabelStatus));
}

void FormOUTPUT5::ReadView() {
    SampleListBox& list = view_.ListSelected;
    // Stops at the shorter of the two lists, so a row without a matching item in the view is
    // passed over.
    for (int k = 0; k < ListSelected->count() && k < static_cast<int>(list.ListCount()); ++k)
        list.Selected[static_cast<std::size_t>(k)] = ListSelected->item(k)->isSelected();
    view_.OptionOutputType = static_cast<std::int16_t>(typeGroup_->checkedId());
    view_.OptionAllOrAverage = static_cast<std::int16_t>(averageGroup_->checkedId());
    view_.OptionSkipOrSetZeroValues = static_cast<std::int16_t>(zeroGroup_->checkedId());
    view_.CheckDoNotExportStandardCompositions = CheckDoNotExportStandardCompositions->isChecked();
}

// Both buttons are disabled while the output runs, so a click on them cannot start a second output
// or close the dialog midway. They are enabled again once EntryPoint returns. ShowView is not
// called, so the rows stay selected as they were.
void FormOUTPUT5::CommandOutput_Click() {
    CommandOutput->setEnabled(false);
    CommandClose->setEnabled(false);
    EntryPoint("OutputStrataGemSave", [this] {
        ReadView();
        OutputStrataGemSave(view_);
    });
    CommandOutput->setEnabled(true);
    CommandClose->setEnabled(true);
}

void TarvFormOutputSaveStrataGem() {
    FormOUTPUT5 form;
    // Without a successful load the dialog is never shown.
    if (!form.Load()) return;
    form.exec();
}

}  // namespace tarvelin
