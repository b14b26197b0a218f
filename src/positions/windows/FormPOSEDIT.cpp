/*
 * Shows one stored position sample in a modal dialog and writes the operator's changes back.
 * ShowPositionEditor reads the record named by the global PositionEditRow, and PositionEditLoad
 * turns it into text fields and fills the widgets. Fields turns the widgets back into the same
 * structure for PositionEditSave when OK is clicked. Two members carry state between those steps:
 * Sample, the record as read, and loaded_, the fields as loaded, which supplies whatever the
 * widgets do not hold. PositionEditLoad must therefore run before Fields has anything meaningful
 * to return. The outcome goes back to the opener through Flags.CancelFlag.
 */
#include "positions/windows/FormPOSEDIT.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "base/config_tables.h"
#include "base/errors.h"
#include "base/file_dialogs.h"
#include "base/files.h"
#include "base/globals.h"
#include "base/quantity_ranges.h"
#include "base/settings.h"
#include "base/text.h"
#include "base/typed_number.h"
#include "base/window_registry.h"
#include "base/windows/qt_text.h"
#include "base/windows/window_helpers.h"

namespace tarvelin {

namespace {

QLineEdit* PosEditBox(QWidget* parent, const char* name) {
    auto* b = new QLineEdit(parent);
    b->setObjectName(name);
    return b;
}

// Items are added in vector order, so a combo index equals the index of its entry in the vector;
// Fields relies on this when it hands back currentIndex() as FiducialIndex. An index of -1 leaves
// nothing selected, and in an editable combo also empties the text.
void FormPoseditFillCombo(QComboBox* combo, const std::vector<PositionListEntry>& items, int index) {
    combo->clear();
    for (const auto& e : items) combo->addItem(Q(e.Text), static_cast<int>(e.Data));
    combo->setCurrentIndex(index);
}

}  // namespace

FormPOSEDIT::FormPOSEDIT(QWidget* parent) : TarvDialog(parent) {
    setObjectName("FormPOSEDIT");
    setWindowTitle("Edit Position Sample");
    setModal(true);

    auto label = [&](const char* name) {
        auto* l = new QLabel(this);
        l->setObjectName(name);
        return l;
    };
    LabelSampleRow = label("LabelSampleRow");
    LabelSampleType = label("LabelSampleType");
    LabelSampleNumber = label("LabelSampleNumber");
    LabelMultipleSetups = label("LabelMultipleSetups");
    TextSampleName = PosEditBox(this, "TextSampleName");
    TextSampleDescription = new QPlainTextEdit(this);
    TextSampleDescription->setObjectName("TextSampleDescription");
    TextSampleDescription->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    TextSampleDescription->setMaximumHeight(70);
    ComboFiducialSets = new QComboBox(this);
    ComboFiducialSets->setObjectName("ComboFiducialSets");
    TextTakeOff = PosEditBox(this, "TextTakeOff");
    TextKiloVolts = PosEditBox(this, "TextKiloVolts");
    TextBeamCurrent = PosEditBox(this, "TextBeamCurrent");
    TextBeamSize = PosEditBox(this, "TextBeamSize");
    OptionColumnConditionMethod[0] = new QRadioButton("Use AnalyticalConditions", this);
    OptionColumnConditionMethod[0]->setObjectName("OptionColumnConditionMethod_0");
    OptionColumnConditionMethod[1] = new QRadioButton("Use Column Condition String", this);
    OptionColumnConditionMethod[1]->setObjectName("OptionColumnConditionMethod_1");
    // The group makes the two methods exclusive whatever their parent widget is, so checking one
    // in PositionEditLoad unchecks the other and Fields needs to look only at the first button.
    auto* methods = new QButtonGroup(this);
    methods->addButton(OptionColumnConditionMethod[0]);
    methods->addButton(OptionColumnConditionMethod[1]);
    TextColumnConditionString = PosEditBox(this, "TextColumnConditionString");
    ComboSetupNumber = new QComboBox(this);
    ComboSetupNumber->setObjectName("ComboSetupNumber");
    // Editable, so that a setup number outside the list can be typed. MarkNumberBoxes also depends
    // on it: lineEdit() returns null for a combo that is not editable.
    ComboSetupNumber->setEditable(true);
    TextFileSetupName = PosEditBox(this, "TextFileSetupName");
    TextFileSetupNumber = PosEditBox(this, "TextFileSetupNumber");
    TextMagnification = PosEditBox(this, "TextMagnification");
    const char* centreNames[] = {"TextBeamCenterX", "TextBeamCenterY", "TextBeamCenterZ", "TextBeamCenterW"};
    for (int a = 0; a < 4; ++a) TextBeamCenter[a] = PosEditBox(this, centreNames[a]);
    Command3 = new QPushButton("Browse", this);
    Command3->setObjectName("Command3");
    auto* okRow = MiscOkCancelRow(this, Command1, Command2);

    auto* sampleFrame = new QGroupBox("Enter Position Sample Parameters", this);
    auto* sampleForm = new QFormLayout(sampleFrame);
    sampleForm->addRow("Sample Row", LabelSampleRow);
    sampleForm->addRow("Sample Type", LabelSampleType);
    sampleForm->addRow("Sample Number", LabelSampleNumber);
    sampleForm->addRow("Sample Name", TextSampleName);
    sampleForm->addRow("Sample Description", TextSampleDescription);
    sampleForm->addRow("Fiducial Set", ComboFiducialSets);

    auto* setupFrame = new QGroupBox("Sample and File Setup Parameters", this);
    auto* setupForm = new QFormLayout(setupFrame);
    setupForm->addRow("Sample Setup Number", ComboSetupNumber);
    setupForm->addRow("Multiple Setup Numbers", LabelMultipleSetups);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(TextFileSetupName, 1);
    fileRow->addWidget(Command3);
    setupForm->addRow("Setup File Name", fileRow);
    setupForm->addRow("Setup File (Sample) Number", TextFileSetupNumber);

    auto* beamFrame = new QGroupBox("Beam Deflection", this);
    auto* beamForm = new QFormLayout(beamFrame);
    beamForm->addRow("Magnification", TextMagnification);
    const char* centreCaptions[] = {"Beam Center X", "Beam Center Y", "Beam Center Z", "Beam Center W"};
    for (int a = 0; a < 4; ++a) beamForm->addRow(centreCaptions[a], TextBeamCenter[a]);

    auto* conditionFrame = new QGroupBox("Analytical and Column Operating Conditions", this);
    auto* conditionForm = new QFormLayout(conditionFrame);
    conditionForm->addRow("TakeOff", TextTakeOff);
    conditionForm->addRow("KiloVolts", TextKiloVolts);
    conditionForm->addRow("Beam Current", TextBeamCurrent);
    conditionForm->addRow("Beam Size", TextBeamSize);
    conditionForm->addRow(OptionColumnConditionMethod[0]);
    conditionForm->addRow(OptionColumnConditionMethod[1]);
    conditionForm->addRow("Column Condition String", TextColumnConditionString);

    auto* grid = new QGridLayout;
    grid->addWidget(sampleFrame, 0, 0);
    grid->addWidget(conditionFrame, 0, 1);
    grid->addWidget(setupFrame, 1, 0);
    grid->addWidget(beamFrame, 1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(okRow);

    connect(Command1, &QPushButton::clicked, this, &FormPOSEDIT::Command1_Click);
    // Cancel goes straight to reject() without calling PositionEditSave, so whatever was typed is
    // dropped with the window.
    connect(Command2, &QPushButton::clicked, this, &QDialog::reject);
    connect(Command3, &QPushButton::clicked, this, &FormPOSEDIT::Command3_Click);
}

// The text must be set after the fill, because clearing the combo and selecting -1 would wipe it.
// With SetupIndex -1 and SetupNumber "12" the list ends up with no selected item and "12" in its
// edit field; with SetupIndex 1 the second item supplies the text itself.
void FormPOSEDIT::ShowSetups(const PositionEditFields& f) {
    FormPoseditFillCombo(ComboSetupNumber, f.Setups, f.SetupIndex);
    if (f.SetupIndex < 0) ComboSetupNumber->setEditText(Q(f.SetupNumber));
}

void FormPOSEDIT::PositionEditLoad(const PositionSampleRecord& sample) {
    Sample = sample;
    // The namespace qualifier is required: inside this method the unqualified name finds the
    // member function, which hides the free function that builds the fields.
    const PositionEditFields f = tarvelin::PositionEditLoad(sample);
    // Kept as the starting point for Fields, so that members no widget returns, such as the lists
    // of setups and fiducial sets, survive the round trip to PositionEditSave.
    loaded_ = f;
    LabelSampleRow->setText(Q(f.SampleRow));
    LabelSampleType->setText(Q(f.SampleType));
    LabelSampleNumber->setText(Q(f.SampleNumber));
    FormPoseditFillCombo(ComboFiducialSets, f.FiducialSets, f.FiducialIndex);
    TextSampleName->setText(Q(f.Name));
    TextSampleDescription->setPlainText(Q(f.Description));
    TextTakeOff->setText(Q(f.TakeOff));
    TextKiloVolts->setText(Q(f.KiloVolts));
    TextBeamCurrent->setText(Q(f.BeamCurrent));
    TextBeamSize->setText(Q(f.BeamSize));
    // Index 0 is the analytical conditions and 1 the column condition string; Fields reverses this
    // by testing whether button 0 is unchecked.
    OptionColumnConditionMethod[f.UseColumnConditionString ? 1 : 0]->setChecked(true);
    TextColumnConditionString->setText(Q(f.ColumnConditionString));
    ShowSetups(f);
    LabelMultipleSetups->setText(Q(f.MultipleSetups));
    TextFileSetupName->setText(Q(f.FileSetupName));
    TextFileSetupNumber->setText(Q(f.FileSetupNumber));
    TextMagnification->setText(Q(f.Magnification));
    for (int a = 0; a < 4; ++a) TextBeamCenter[a]->setText(Q(f.BeamCenter[a]));
    MarkNumberBoxes();
    // A centre the stage has no axis for is never read: it is shown, not typed.
    for (int a = 0; a < 4; ++a) TextBeamCenter[a]->setEnabled(PositionEditCenterMotor(a) != 0);
    // The take-off angle is display only in this window. The three conditions below can be edited
    // only when the settings say the instrument has them, but a disabled box still shows its
    // loaded value and Fields still reads it.
    TextTakeOff->setEnabled(false);
    TextKiloVolts->setEnabled(Settings.OperatingVoltagePresent);
    TextBeamCurrent->setEnabled(Settings.BeamCurrentPresent);
    TextBeamSize->setEnabled(Settings.BeamSizePresent);
}

// Gives each numeric box the name and limits its typed text is held to. ComboSetupNumber must
// already be editable, and the stage's motor assignments must be known, since they decide which
// centre boxes are included.
void FormPOSEDIT::MarkNumberBoxes() {
    // As PositionEditSave names them in its refusals.
    MiscNumberBox(TextTakeOff, "Takeoff", quantity::kTakeoff);
    MiscNumberBox(TextKiloVolts, "Kilovolts", quantity::kKilovolts);
    MiscNumberBox(TextBeamCurrent, "Beam Current", quantity::kBeamCurrent);
    MiscNumberBox(TextBeamSize, "Beam Size", quantity::kBeamSize);
    // A setup typed rather than chosen from the run's list; blank is none.
    MiscNumberBox(ComboSetupNumber->lineEdit(), PositionEditSetupBox(), true);
    MiscNumberBox(TextFileSetupNumber, PositionEditFileSetupBox(), true);
    MiscNumberBox(TextMagnification, "Magnification", quantity::kMagnification);
    // A centre is held to its stage motor's travel; the axes the stage lacks
    // keep what was loaded.
    for (int a = 0; a < 4; ++a) {
        // Motor 0 means the stage has no such axis, so there is no travel to take limits from.
        // PositionEditLoad disables the same boxes by the same test, and the two must stay in
        // step.
        if (PositionEditCenterMotor(a) == 0) continue;
        MiscNumberBox(TextBeamCenter[a], PositionEditCenterBox(a));
    }
}

// Collects the window's present state without checking it; numbers stay as text, so a bad entry is
// left for PositionEditSave to refuse. The copy of loaded_ comes first and the widget values
// overwrite it.
PositionEditFields FormPOSEDIT::Fields() const {
    PositionEditFields f = loaded_;
    f.SampleRow = LabelSampleRow->text().toStdString();
    f.SampleType = LabelSampleType->text().toStdString();
    f.SampleNumber = LabelSampleNumber->text().toStdString();
    f.Name = TextSampleName->text().toStdString();
    f.Description = TextSampleDescription->toPlainText().toStdString();
    f.FiducialIndex = ComboFiducialSets->currentIndex();
    f.TakeOff = TextTakeOff->text().toStdString();
    f.KiloVolts = TextKiloVolts->text().toStdString();
    f.BeamCurrent = TextBeamCurrent->text().toStdString();
    f.BeamSize = TextBeamSize->text().toStdString();
    f.UseColumnConditionString = !OptionColumnConditionMethod[0]->isChecked();
    f.ColumnConditionString = TextColumnConditionString->text().toStdString();
    // A typed number that is not an item of the list counts as typed.
    const int index = ComboSetupNumber->currentIndex();
    // Typing into an editable combo does not by itself change currentIndex(), so the index alone
    // cannot be believed. With items "3" and "7" and "7" chosen, the index is 1; typing "12"
    // leaves it at 1, but the item text no longer matches and SetupIndex becomes -1, with
    // SetupNumber "12". With an empty list the index is already -1 and itemText is not consulted.
    f.SetupIndex = index >= 0 && ComboSetupNumber->itemText(index) == ComboSetupNumber->currentText() ? index : -1;
    f.SetupNumber = ComboSetupNumber->currentText().toStdString();
    f.FileSetupName = TextFileSetupName->text().toStdString();
    f.FileSetupNumber = TextFileSetupNumber->text().toStdString();
    f.Magnification = TextMagnification->text().toStdString();
    for (int a = 0; a < 4; ++a) f.BeamCenter[a] = TextBeamCenter[a]->text().toStdString();
    return f;
}

// The dialog is accepted only when EntryPoint returns true; otherwise it stays open with the
// operator's entries intact, ready to be corrected and saved again.
void FormPOSEDIT::Command1_Click() {
    if (EntryPoint("Command1_Click", [&] { PositionEditSave(Sample, Fields()); })) accept();
}

void FormPOSEDIT::Command3_Click() {
    EntryPoint("Command3_Click", [&] {
        std::string name = TextFileSetupName->text().toStdString();
        IOGetMDBFileName(FileDialogMode::Open, name);
        // Leaves only the lambda. The file name box and the setup list have not been touched yet,
        // so a cancelled browse changes nothing in the window.
        if (Flags.CancelFlag) return;
        TextFileSetupName->setText(Q(name));
        // Taken after the new name is in its box, so the fields hold that name together with
        // everything typed so far.
        PositionEditFields f = Fields();
        // The setup numbers are asked of the run file when one is named, and of the file just
        // chosen when RunFileName is empty.
        PositionEditGetSetupNumbers(Files.RunFileName.empty() ? name : Files.RunFileName, f);
        // Fields starts from loaded_, so the new list has to be stored there too; otherwise a
        // later OK would pair an index into the refreshed combo with the list from the first load.
        loaded_.Setups = f.Setups;
        ShowSetups(f);
    });
}

namespace {

// Opened modally by the Position Database window's Edit for PositionEditRow.
void ShowPositionEditor() {
    // PositionEditRow must be set before the window is requested, as CommandEdit_Click of the
    // position window does. The form lives on the stack: exec() blocks until OK or Cancel, and the
    // form is destroyed on return.
    PositionSampleRecord sample;
    PositionGetSample(PositionEditRow, sample);
    FormPOSEDIT form;
    form.PositionEditLoad(sample);
    // Set last, so it replaces whatever a file browse inside the dialog left in the flag: false
    // after OK, true after Cancel or closing the window.
    Flags.CancelFlag = form.exec() != QDialog::Accepted;
}

}  // namespace

// The comma expression registers the opener while statics are initialized and then yields true.
// The registered name must match the one passed to ShowRegisteredWindow. The direct extern "C"
// gives the constant external linkage, which a namespace-scope const would otherwise lack.
extern "C" const bool tarvelin_position_editor_installed =
    (RegisterWindow("FormPOSEDIT", &ShowPositionEditor), true);

}  // namespace tarvelin
