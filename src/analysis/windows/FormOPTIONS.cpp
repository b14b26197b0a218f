/*
 * Builds the options dialog in code and carries one sample's settings between its controls and an
 * OptionsDialogState. The constructor lays out the groups, connects the signals and, last of all,
 * loads state_ from the records and puts it on screen with Show. Read goes the other way: it
 * copies state_ and overwrites the parts the user can edit, giving the click handlers and OK a
 * fresh snapshot to pass to the Options functions. Those calls run inside EntryPoint, and where
 * its result is used it decides whether the window closes or a choice is taken back.
 */
#include "analysis/windows/FormOPTIONS.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "base/errors.h"
#include "base/globals.h"
#include "base/quantity_ranges.h"
#include "base/windows/window_helpers.h"

namespace tarvelin {

namespace {

// Returns the same pointer with its own type, so a widget can be created, named and stored in its
// member in one expression without a cast.
template <class W>
W* Named(W* widget, const char* name) {
    widget->setObjectName(name);
    return widget;
}

// Rebuilds the list before selecting, since an index can only be set once its item exists. A
// position past the end becomes -1, which is no selection: with three items, 2 selects the last
// and 3 selects nothing. An empty list also ends at -1, and Read later reports that same -1 as the
// position.
void FillCombo(QComboBox* combo, const std::vector<std::string>& items, int position) {
    combo->clear();
    for (const std::string& item : items) combo->addItem(QString::fromStdString(item));
    combo->setCurrentIndex(position < combo->count() ? position : -1);
}

}  // namespace

FormOPTIONS::FormOPTIONS(OptionsRecords& records, const std::vector<std::string>& labels, QWidget* parent)
    : CancellableDialog(parent), records_(records) {
    setObjectName("FormOPTIONS");
    setWindowTitle("Calculation Options");
    // CustomizeWindowHint turns off the default title bar decorations and WindowTitleHint brings
    // back just the title, so the window shows no close or system menu button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    Flags.CancelFlag = false;  // as the window loads

    auto* frame4 = Named(new QGroupBox("Selected Samples", this), "Frame4");
    ListSelected = Named(new QListWidget(frame4), "ListSelected");
    // The list is for display: it shows which samples the options will go to, and its selection is
    // not read anywhere in this class.
    ListSelected->setEnabled(false);
    for (const std::string& label : labels) ListSelected->addItem(QString::fromStdString(label));
    (new QVBoxLayout(frame4))->addWidget(ListSelected);

    auto* frame2 = Named(new QGroupBox("EDS Weight Percent Data Options", this), "Frame2");
    edsGroup_ = new QButtonGroup(this);
    MiscOptionArray("OptionEDSWeightPercentsUse", OptionEDSWeightPercentsUse, 2, edsGroup_, new QVBoxLayout(frame2),
                    frame2);
    OptionEDSWeightPercentsUse[0]->setText("Do Not Use EDS Element Data");
    OptionEDSWeightPercentsUse[1]->setText("Use EDS Element Data");
    auto* frame5 = Named(new QGroupBox("Integrated Intensity Data Options", this), "Frame5");
    integratedGroup_ = new QButtonGroup(this);
    MiscOptionArray("OptionIntegratedIntensitiesUse", OptionIntegratedIntensitiesUse, 2, integratedGroup_,
                    new QVBoxLayout(frame5), frame5);
    OptionIntegratedIntensitiesUse[0]->setText("Do Not Use Integrated Intensities");
    OptionIntegratedIntensitiesUse[1]->setText("Use Integrated Intensities");

    auto* frame3 = Named(new QGroupBox("Calculations Options", this), "Frame3");
    auto* g = new QGridLayout(frame3);
    CheckDisplayAsOxide = Named(new QCheckBox("Display Results As Oxides", frame3), "CheckDisplayAsOxide");
    CheckAtomicPercent = Named(new QCheckBox("Calculate Atomic Percents", frame3), "CheckAtomicPercent");
    CheckDetectionLimits =
        Named(new QCheckBox("Calculate Detection Limits and Homogeneity", frame3), "CheckDetectionLimits");
    // These two radio buttons have no button group. They exclude each other because Qt does so for
    // radio buttons under the same parent, so both must stay children of frame3.
    OptionOxide = Named(new QRadioButton("Calculate with Stoichiometric Oxygen", frame3), "OptionOxide");
    OptionElemental = Named(new QRadioButton("Calculate as Elemental", frame3), "OptionElemental");
    g->addWidget(CheckDisplayAsOxide, 0, 0, 1, 3);
    g->addWidget(CheckAtomicPercent, 1, 0, 1, 3);
    g->addWidget(CheckDetectionLimits, 2, 0, 1, 3);
    g->addWidget(OptionOxide, 0, 3, 1, 3);
    g->addWidget(OptionElemental, 1, 3, 1, 3);
    CheckDifference = Named(new QCheckBox("Element By Difference", frame3), "CheckDifference");
    // Column 3 is shared with ComboStoichiometry and ComboRelative below, so the element boxes of
    // the three rows line up.
    ComboDifference = Named(new QComboBox(frame3), "ComboDifference");
    g->addWidget(CheckDifference, 3, 0);
    g->addWidget(ComboDifference, 3, 3);
    CheckStoichiometry = Named(new QCheckBox("Stoichiometry To Calculated Oxygen", frame3), "CheckStoichiometry");
    TextStoichiometry = Named(new QLineEdit(frame3), "TextStoichiometry");
    ComboStoichiometry = Named(new QComboBox(frame3), "ComboStoichiometry");
    g->addWidget(CheckStoichiometry, 4, 0);
    g->addWidget(TextStoichiometry, 4, 1);
    g->addWidget(new QLabel("Atoms Of", frame3), 4, 2);
    g->addWidget(ComboStoichiometry, 4, 3);
    g->addWidget(new QLabel("To", frame3), 4, 4);
    g->addWidget(new QLabel("Oxygen", frame3), 4, 5);
    CheckRelative = Named(new QCheckBox("Stoichiometry To Another Element", frame3), "CheckRelative");
    TextRelative = Named(new QLineEdit(frame3), "TextRelative");
    ComboRelative = Named(new QComboBox(frame3), "ComboRelative");
    ComboRelativeTo = Named(new QComboBox(frame3), "ComboRelativeTo");
    g->addWidget(CheckRelative, 5, 0);
    g->addWidget(TextRelative, 5, 1);
    g->addWidget(new QLabel("Atoms Of", frame3), 5, 2);
    g->addWidget(ComboRelative, 5, 3);
    g->addWidget(new QLabel("To", frame3), 5, 4);
    g->addWidget(ComboRelativeTo, 5, 5);

    auto* frame1 = Named(new QGroupBox("Formula and Mineral Calculations", this), "Frame1");
    auto* f = new QGridLayout(frame1);
    CheckFormula = Named(new QCheckBox("Calculate Formula Based On", frame1), "CheckFormula");
    TextFormula = Named(new QLineEdit(frame1), "TextFormula");
    ComboFormula = Named(new QComboBox(frame1), "ComboFormula");
    f->addWidget(CheckFormula, 0, 0);
    f->addWidget(TextFormula, 0, 1);
    f->addWidget(new QLabel("Atoms Of", frame1), 0, 2);
    f->addWidget(ComboFormula, 0, 3);
    // Read and OptionMineral_Click use a button's id in this group as the mineral number, and Show
    // uses that number as an index into OptionMineral. The ids therefore have to be 0 to 5 in
    // array order.
    mineralGroup_ = new QButtonGroup(this);
    auto* minerals = new QVBoxLayout;
    MiscOptionArray("OptionMineral", OptionMineral, 6, mineralGroup_, minerals, frame1);
    // The order is the meaning of the stored number: 0 is no calculation, and 3, for example, is
    // Pyroxene. Moving a caption would change what an already stored number selects.
    const char* mineralCaptions[] = {"No Mineral End-Member Calculation", "Olivine", "Feldspar", "Pyroxene",
                                     "Garnet (Ca,Mg,Fe,Mn)", "Garnet (Al,Fe,Cr)"};
    for (int k = 0; k < 6; ++k) OptionMineral[k]->setText(mineralCaptions[k]);
    f->addLayout(minerals, 1, 0, 1, 4);
    f->addWidget(Named(new QLabel("Add specified oxygen from the Elements/Cations button", frame1), "Label7"), 2, 0,
                 1, 4);

    auto* top = new QGridLayout;
    top->addWidget(frame4, 0, 0, 3, 1);
    top->addLayout(MiscOkCancelRow(this, Command1, Command2), 0, 1);
    top->addWidget(frame2, 1, 1);
    top->addWidget(frame5, 2, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(frame3);
    layout->addWidget(frame1);
    // The layout keeps the dialog at its size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, &FormOPTIONS::reject);
    // The clicked signals, unlike toggled, come from the user and not from setChecked. Show can
    // therefore set the boxes while loading without starting the oxygen check or changing the
    // mineral buttons.
    connect(CheckDisplayAsOxide, &QCheckBox::clicked, this, [this] { CheckDisplayAsOxide_Click(); });
    connect(CheckFormula, &QCheckBox::clicked, this, [this] { CheckFormula_Click(); });
    connect(mineralGroup_, &QButtonGroup::idClicked, this, [this](int group) { OptionMineral_Click(group); });

    MiscNumberBox(TextStoichiometry, quantity::kCalculationRatio.Box(kStoichiometryRatio), true);
    MiscNumberBox(TextRelative, quantity::kCalculationRatio.Box(kRelativeRatio), true);
    MiscNumberBox(TextFormula, quantity::kCalculationRatio.Box(kFormulaBasis), true);

    // Loading comes last because Show writes to the controls created above. If OptionsLoad throws,
    // Show is not reached and the combo boxes stay empty.
    EntryPoint("OptionsLoad", [this] {
        state_ = OptionsLoad(records_);
        Show(state_);
    });
}

// Puts a state on screen. Combo boxes are refilled along with their selection, because the symbols
// belong to the loaded sample.
void FormOPTIONS::Show(const OptionsDialogState& s) {
    for (int k = 0; k < 2; ++k) {
        OptionEDSWeightPercentsUse[k]->setEnabled(s.EDSEnabled);
        OptionIntegratedIntensitiesUse[k]->setEnabled(s.IntegratedEnabled);
    }
    // The choice is set only for an enabled pair; a disabled pair is left as it stood, and Read
    // then takes whatever its second button shows.
    if (s.EDSEnabled) OptionEDSWeightPercentsUse[s.EDSUse ? 1 : 0]->setChecked(true);
    if (s.IntegratedEnabled) OptionIntegratedIntensitiesUse[s.IntegratedUse ? 1 : 0]->setChecked(true);
    (s.Oxide ? OptionOxide : OptionElemental)->setChecked(true);
    CheckDisplayAsOxide->setChecked(s.DisplayAsOxide);
    CheckAtomicPercent->setChecked(s.AtomicPercent);
    CheckDetectionLimits->setChecked(s.DetectionLimits);
    CheckDifference->setChecked(s.Difference);
    FillCombo(ComboDifference, s.SpecifiedSymbols, s.DifferencePosition);
    CheckStoichiometry->setChecked(s.Stoichiometry);
    FillCombo(ComboStoichiometry, s.SpecifiedSymbols, s.StoichiometryPosition);
    TextStoichiometry->setText(QString::fromStdString(s.StoichiometryText));
    CheckRelative->setChecked(s.Relative);
    FillCombo(ComboRelative, s.SpecifiedSymbols, s.RelativePosition);
    // This box and ComboFormula list AllSymbols, while the other three list SpecifiedSymbols. A
    // position is only valid for its own list, so the same number in two boxes may stand for
    // different elements.
    FillCombo(ComboRelativeTo, s.AllSymbols, s.RelativeToPosition);
    TextRelative->setText(QString::fromStdString(s.RelativeText));
    CheckFormula->setChecked(s.Formula);
    FillCombo(ComboFormula, s.AllSymbols, s.FormulaPosition);
    TextFormula->setText(QString::fromStdString(s.FormulaText));
    // A mineral number outside 0 to 5, such as -1 or 6, falls back to button 0 and so never
    // indexes past the array.
    OptionMineral[s.Mineral >= 0 && s.Mineral <= 5 ? s.Mineral : 0]->setChecked(true);
    for (QRadioButton* option : OptionMineral) option->setEnabled(s.MineralsEnabled);
}

// Starts from state_ so that the symbol lists and enable flags, which the controls do not give
// back, stay with the result. state_ itself is not changed. Ratios are returned as typed text, and
// a combo box without a selection gives -1.
OptionsDialogState FormOPTIONS::Read() const {
    OptionsDialogState s = state_;
    s.EDSUse = OptionEDSWeightPercentsUse[1]->isChecked();
    s.IntegratedUse = OptionIntegratedIntensitiesUse[1]->isChecked();
    s.Oxide = OptionOxide->isChecked();
    s.DisplayAsOxide = CheckDisplayAsOxide->isChecked();
    s.AtomicPercent = CheckAtomicPercent->isChecked();
    s.DetectionLimits = CheckDetectionLimits->isChecked();
    s.Difference = CheckDifference->isChecked();
    s.DifferencePosition = ComboDifference->currentIndex();
    s.Stoichiometry = CheckStoichiometry->isChecked();
    s.StoichiometryPosition = ComboStoichiometry->currentIndex();
    s.StoichiometryText = TextStoichiometry->text().toStdString();
    s.Relative = CheckRelative->isChecked();
    s.RelativePosition = ComboRelative->currentIndex();
    s.RelativeToPosition = ComboRelativeTo->currentIndex();
    s.RelativeText = TextRelative->text().toStdString();
    s.Formula = CheckFormula->isChecked();
    s.FormulaPosition = ComboFormula->currentIndex();
    s.FormulaText = TextFormula->text().toStdString();
    // checkedId is -1 when no button is checked; that is stored as 0, no mineral calculation.
    s.Mineral = mineralGroup_->checkedId() < 0 ? 0 : mineralGroup_->checkedId();
    return s;
}

// Runs the check only when the box is being ticked; clearing it needs none. The check sees the
// whole window as it stands now, through Read, and not the state of the last load.
void FormOPTIONS::CheckDisplayAsOxide_Click() {
    if (!CheckDisplayAsOxide->isChecked()) return;
    EntryPoint("OptionsCheckForOxygen", [this] { OptionsCheckForOxygen(Read(), records_.OptionsWorkSample); });
}

// The mineral buttons follow the formula box. Disabling them does not clear the choice, so the
// checked button keeps its mark and Read still returns its number.
void FormOPTIONS::CheckFormula_Click() {
    for (QRadioButton* option : OptionMineral) option->setEnabled(CheckFormula->isChecked());
}

// The clicked button is already checked when this runs, so a failed check has to move the mark
// back to button 0. setChecked does not raise idClicked, so the handler is not entered again.
void FormOPTIONS::OptionMineral_Click(int group) {
    if (!EntryPoint("OptionsCheckMineral", [&] { OptionsCheckMineral(group, records_.OptionsWorkSample); }))
        OptionMineral[0]->setChecked(true);
}

// Saves from a named snapshot, because OptionsSave can alter it. The oxide choice is shown again
// from that snapshot whether or not the save succeeded, so a window that stays open agrees with
// it. After a failure the other entries stay as the user left them.
void FormOPTIONS::Command1_Click() {
    OptionsDialogState s = Read();
    const bool saved = EntryPoint("OptionsSave", [&] { OptionsSave(s, records_); });
    // The save may have switched to elemental calculation.
    (s.Oxide ? OptionOxide : OptionElemental)->setChecked(true);
    if (saved) accept();
}

}  // namespace tarvelin
