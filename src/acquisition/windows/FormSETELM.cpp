/*
 * Edits the properties of one element through the shared ElementForm, which holds texts, lists,
 * choices and enabled states. A change that affects other controls goes through React: ReadBack
 * copies the controls into ElementForm, the matching GetElmSetElm function runs, and Refresh
 * writes the result back to the controls. While Refresh runs, updating_ stops the signals it
 * raises from starting another round. OK saves through GetElmSetElmSaveElement and closes only on
 * success. ElementForm must be loaded before the first Refresh, and ShowElementPropertiesWindow
 * keeps that order.
 */
#include "acquisition/windows/FormSETELM.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <string>

#include "acquisition/element_properties.h"
#include "analysis/element_editor.h"
#include "base/errors.h"
#include "base/globals.h"
#include "base/quantity_ranges.h"
#include "base/windows/window_helpers.h"

namespace tarvelin {

namespace {

// The list is rebuilt only when it changed: rebuilding the box the operator
// types in would throw away the text, the cursor and the completion.
void SetItems(QComboBox* box, const std::vector<std::string>& items) {
    bool same = box->count() == static_cast<int>(items.size());
    for (int i = 0; same && i < box->count(); ++i)
        same = box->itemText(i) == QString::fromStdString(items[static_cast<std::size_t>(i)]);
    if (same) return;
    // clear() also empties the edit text, and the first item added becomes the current one.
    // Refresh therefore sets the wanted text after this call, not before it.
    box->clear();
    for (const std::string& i : items) box->addItem(QString::fromStdString(i));
}

// The reaction to a new text in the element, line, spectrometer or crystal
// box. It judges whether the text changes anything against the text the
// form held before the box changed, which the read-back of every box ahead
// of it would otherwise have replaced with the new text already.
auto BoxChange(std::string ElementPropertiesForm::*field, void (*change)(const std::string&), const QString& text) {
    // BoxChange is called as React's argument, so the old text is captured before React's ReadBack
    // runs. With Fe held and Si typed, ReadBack stores Si, the reaction puts Fe back, and change
    // receives Si and can see the difference.
    return [field, change, before = ElementForm.*field, typed = text.toStdString()] {
        ElementForm.*field = before;
        change(typed);
    };
}

}  // namespace

// Builds the controls empty and connects them last. The values come from the first Refresh, which
// the caller must run before showing the form.
FormSETELM::FormSETELM(QWidget* parent) : TarvDialog(parent) {
    setObjectName("FormSETELM");
    setWindowTitle("Element Properties");
    auto* layout = new QVBoxLayout(this);
    Frame1 = new QGroupBox("Enter Element Symbol and X-ray Line", this);
    auto* g1 = new QGridLayout(Frame1);
    int col = 0;
    // The table pairs a caption with the address of a member pointer, so the loop both creates the
    // box and stores it where ReadBack and Refresh expect it. Combo takes the caption as the
    // object name for the moment; the lasting names are set after the loop.
    for (auto [caption, box] : {std::pair{"Element", &ComboElement}, {"X-Ray Line", &ComboXRay},
                                {"Cations", &ComboCations}, {"Oxygens", &ComboOxygens}}) {
        g1->addWidget(new QLabel(caption), 0, col);
        *box = Combo(caption);
        g1->addWidget(*box, 1, col++);
    }
    ComboElement->setObjectName("ComboElement");
    // Room for a symbol with its line ("Fe ka") as an operator may type it.
    ComboElement->setMinimumContentsLength(5);
    ComboXRay->setObjectName("ComboXRay");
    ComboCations->setObjectName("ComboCations");
    ComboOxygens->setObjectName("ComboOxygens");
    g1->addWidget(new QLabel("Charge"), 0, col);
    TextCharge = Text("TextCharge");
    g1->addWidget(TextCharge, 1, col++);
    CheckDisableQuant = new QCheckBox("Disable Quant");
    CheckDisableQuant->setObjectName("CheckDisableQuant");
    CheckDisableAcq = new QCheckBox("Disable Acq");
    CheckDisableAcq->setObjectName("CheckDisableAcq");
    g1->addWidget(CheckDisableQuant, 0, col);
    g1->addWidget(CheckDisableAcq, 1, col);
    g1->addWidget(new QLabel("Leave the  X-ray Line Blank to Indicate an Un-Analyzed Element (EDS, Specified, by "
                             "Difference or Stoichiometry)"),
                  2, 0, 1, col + 1);
    layout->addWidget(Frame1);

    auto* frame2 = new QGroupBox("Parameters (note that Background Type can differ for Standards and Unknowns)", this);
    auto* g2 = new QGridLayout(frame2);
    auto* types = new QGroupBox(frame2);
    auto* gt = new QGridLayout(types);
    for (int i = 0; i < 8; ++i) {
        // The button's index is the value stored in OffPeakType, so the order of
        // kOffPeakTypeCaptions must agree with it. Four go in a row: button 5 lands in row 1,
        // column 1.
        OptionOffPeakCorrectionType[i] = new QRadioButton(kOffPeakTypeCaptions[static_cast<std::size_t>(i)], types);
        OptionOffPeakCorrectionType[i]->setObjectName(QString("OptionOffPeakCorrectionType%1").arg(i));
        gt->addWidget(OptionOffPeakCorrectionType[i], i / 4, i % 4);
        // The clicked signal comes from the operator's action and not from setChecked, so Refresh
        // can restore the choice without starting this reaction.
        connect(OptionOffPeakCorrectionType[i], &QRadioButton::clicked, this, [this] {
            React([] { GetElmSetElmSetEnable(); });
        });
    }
    g2->addWidget(types, 0, 0, 1, 6);
    int row = 1;
    // Puts a caption and its box into a pair of grid columns; c = 2 uses columns 4 and 5. The row
    // is captured by reference, so the increments between the calls move later boxes down.
    auto addText = [&](const char* caption, QLineEdit*& edit, const char* name, int c) {
        g2->addWidget(new QLabel(caption), row, c * 2);
        edit = Text(name);
        g2->addWidget(edit, row, c * 2 + 1);
    };
    addText("Exponent", TextExponentialBase, "TextExponentialBase", 0);
    addText("Slope (Hi)", TextSlopeHighCoefficient, "TextSlopeHighCoefficient", 1);
    addText("Slope (Lo)", TextSlopeLowCoefficient, "TextSlopeLowCoefficient", 2);
    ++row;
    for (int k = 0; k < 3; ++k) {
        const QString name = QString("TextPolynomialCoefficient%1").arg(k);
        g2->addWidget(new QLabel(QString("Polynomial %1").arg(k)), row, k * 2);
        TextPolynomialCoefficient[k] = Text(name.toUtf8().constData());
        g2->addWidget(TextPolynomialCoefficient[k], row, k * 2 + 1);
    }
    ++row;
    // The two radio pairs need separate group boxes: Qt makes radio buttons with the same parent
    // exclude one another, so in one box Off Peak, MAN, Absolute and Relative would allow a single
    // choice among the four.
    auto* bg = new QGroupBox("Background Type", frame2);
    auto* gb = new QVBoxLayout(bg);
    OptionOffPeak = new QRadioButton("Off Peak", bg);
    OptionOffPeak->setObjectName("OptionOffPeak");
    OptionMAN = new QRadioButton("MAN", bg);
    OptionMAN->setObjectName("OptionMAN");
    gb->addWidget(OptionOffPeak);
    gb->addWidget(OptionMAN);
    auto* entry = new QGroupBox("Off-Peak Entry", frame2);
    auto* ge = new QVBoxLayout(entry);
    OptionAbsolute = new QRadioButton("Absolute Position", entry);
    OptionAbsolute->setObjectName("OptionAbsolute");
    OptionRelative = new QRadioButton("Relative Offset", entry);
    OptionRelative->setObjectName("OptionRelative");
    ge->addWidget(OptionAbsolute);
    ge->addWidget(OptionRelative);
    g2->addWidget(bg, row, 0, 1, 3);
    g2->addWidget(entry, row, 3, 1, 3);
    ++row;
    g2->addWidget(new QLabel("Spectrometer"), row, 0);
    ComboMotor = Combo("ComboMotor");
    g2->addWidget(ComboMotor, row, 1);
    g2->addWidget(new QLabel("Crystal"), row, 2);
    ComboCrystal = Combo("ComboCrystal");
    g2->addWidget(ComboCrystal, row, 3);
    ++row;
    addText("On-Peak", TextOnPeak, "TextOnPeak", 0);
    addText("High Off-Peak", TextHiPeak, "TextHiPeak", 1);
    addText("Low Off-Peak", TextLoPeak, "TextLoPeak", 2);
    ++row;
    addText("BaseLine", TextBaseLine, "TextBaseLine", 0);
    addText("Window", TextWindow, "TextWindow", 1);
    addText("Gain", TextGain, "TextGain", 2);
    ++row;
    addText("Bias", TextBias, "TextBias", 0);
    addText("Deadtime (us)", TextDeadTime, "TextDeadTime", 1);
    CheckInteDiffMode = new QCheckBox("Use Differential PHA Mode");
    CheckInteDiffMode->setObjectName("CheckInteDiffMode");
    g2->addWidget(CheckInteDiffMode, row, 4, 1, 2);
    ++row;
    for (auto [caption, box, name] : {std::tuple{"Slit Size", &ComboSlitSize, "ComboSlitSize"},
                                      {"Slit Position", &ComboSlitPosition, "ComboSlitPosition"},
                                      {"Detector Mode", &ComboDetectorMode, "ComboDetectorMode"}}) {
        // The column is worked out from the object name: character 9 is S in ComboSlitSize, P in
        // ComboSlitPosition and c in ComboDetectorMode, giving 0, 1 and 2. A further box would
        // need its own case here.
        const int c = name[5] == 'S' && name[9] == 'S' ? 0 : (name[9] == 'P' ? 1 : 2);
        g2->addWidget(new QLabel(caption), row, c * 2);
        *box = Combo(name);
        g2->addWidget(*box, row, c * 2 + 1);
    }
    ++row;
    g2->addWidget(new QLabel("Integrated Intensity Scan"), row, 0);
    CheckIntegratedIntensities = new QCheckBox("Use Integrated Intensities");
    CheckIntegratedIntensities->setObjectName("CheckIntegratedIntensities");
    g2->addWidget(CheckIntegratedIntensities, row, 1);
    ++row;
    addText("Initial Step Size", TextIntegratedIntensitiesInitial, "TextIntegratedIntensitiesInitial", 0);
    addText("Minimum Step Size", TextIntegratedIntensitiesMinimum, "TextIntegratedIntensitiesMinimum", 1);
    addText("Specified APF", TextSpecifiedAPF, "TextSpecifiedAPF", 2);
    layout->addWidget(frame2);
    TextInterference = new QPlainTextEdit(this);
    TextInterference->setObjectName("TextInterference");
    TextInterference->setReadOnly(true);
    TextInterference->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    layout->addWidget(TextInterference);
    // The number boxes, as the save names them.
    MiscNumberBox(ComboCations, "Cations", quantity::kCations);
    MiscNumberBox(ComboOxygens, "Oxygens", quantity::kOxygens);
    MiscNumberBox(TextCharge, "Atomic charge", quantity::kAtomicCharge);
    MiscNumberBox(TextExponentialBase, "Exponent", quantity::kBackgroundExponent);
    MiscNumberBox(TextSlopeHighCoefficient, "Slope (Hi) coefficient", quantity::kBackgroundSlope);
    MiscNumberBox(TextSlopeLowCoefficient, "Slope (Lo) coefficient", quantity::kBackgroundSlope);
    for (int k = 0; k < 3; ++k)
        MiscNumberBox(TextPolynomialCoefficient[k], "Polynomial coefficient " + std::to_string(k + 1),
                      quantity::kPolynomialCoefficient);
    // The positions' range is that of the spectrometer chosen.
    MiscNumberBox(TextOnPeak, "On peak spectrometer position");
    MiscNumberBox(TextHiPeak, "Hi off peak spectrometer position");
    MiscNumberBox(TextLoPeak, "Low off peak spectrometer position");
    MiscNumberBox(TextBaseLine, "PHA baseline", quantity::kPHABaseline);
    MiscNumberBox(TextWindow, "PHA window", quantity::kPHAWindow);
    MiscNumberBox(TextGain, "PHA gain", quantity::kPHAGain);
    MiscNumberBox(TextBias, "Detector bias", quantity::kPHABias);
    MiscNumberBox(TextDeadTime, "Deadtime micro-seconds", quantity::kDeadTime);
    // The step sizes' range is that of the off-peak positions.
    MiscNumberBox(TextIntegratedIntensitiesInitial, "Integrated intensity initial step size");
    MiscNumberBox(TextIntegratedIntensitiesMinimum, "Integrated intensity minimum step size");
    MiscNumberBox(TextSpecifiedAPF, "Specified APF", quantity::kAreaPeakFactor);

    auto* buttons = new QHBoxLayout;
    auto button = [&](const char* caption, const char* name) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        buttons->addWidget(b);
        return b;
    };
    Command1 = button("OK", "Command1");
    Command1->setDefault(true);
    Command2 = button("Cancel", "Command2");
    CommandDelete = button("Delete", "CommandDelete");
    CommandHighInterferences = button("Hi Off-Peak Interferences", "CommandHighInterferences");
    CommandLowInterferences = button("Low Off-Peak Interferences", "CommandLowInterferences");
    layout->addLayout(buttons);

    connect(Command1, &QPushButton::clicked, this, &FormSETELM::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &FormSETELM::Command2_Click);
    connect(CommandDelete, &QPushButton::clicked, this, &FormSETELM::CommandDelete_Click);
    // The mode is 1 for the high side and 2 for the low side, passed on unchanged to
    // GetElmSetElmInterferences.
    connect(CommandHighInterferences, &QPushButton::clicked, this, [this] { CommandInterferences_Click(1); });
    connect(CommandLowInterferences, &QPushButton::clicked, this, [this] { CommandInterferences_Click(2); });
    // This signal comes for typing, for a choice from the list and for a text set by Refresh;
    // updating_ filters out the last. Typing raises it at each change, so the reaction also sees
    // unfinished text, such as F on the way to Fe.
    connect(ComboElement, &QComboBox::currentTextChanged, this,
            [this](const QString& t) { React(BoxChange(&ElementPropertiesForm::Element, GetElmSetElmChangeElement, t)); });
    connect(ComboXRay, &QComboBox::currentTextChanged, this,
            [this](const QString& t) { React(BoxChange(&ElementPropertiesForm::XRay, GetElmSetElmChangeXRay, t)); });
    connect(ComboMotor, &QComboBox::currentTextChanged, this,
            [this](const QString& t) { React(BoxChange(&ElementPropertiesForm::Motor, GetElmSetElmChangeMotor, t)); });
    connect(ComboCrystal, &QComboBox::currentTextChanged, this,
            [this](const QString& t) { React(BoxChange(&ElementPropertiesForm::Crystal, GetElmSetElmChangeCrystal, t)); });
    connect(OptionOffPeak, &QRadioButton::clicked, this, [this] {
        React([] {
            ElementForm.MAN = false;
            GetElmSetElmBackgroundUpdate();
        });
    });
    connect(OptionMAN, &QRadioButton::clicked, this, [this] {
        React([] {
            ElementForm.MAN = true;
            GetElmSetElmBackgroundUpdate();
        });
    });
    // ReadBack leaves this pair out, so a click reaches the state through these two functions, and
    // Refresh then shows what ElementForm.Relative holds.
    connect(OptionAbsolute, &QRadioButton::clicked, this, [this] { React([] { GetElmSetElmSelectAbsolute(); }); });
    connect(OptionRelative, &QRadioButton::clicked, this, [this] { React([] { GetElmSetElmSelectRelative(); }); });
    Flags.CancelFlag = false;
}

// One window serves two uses, and the mode picks the help page: nonzero for analysis, zero for
// acquisition.
QString FormSETELM::HelpKey() const {
    return ElementEditor.GetElmMode != 0 ? QStringLiteral("FormSETELMAnalyze") : QStringLiteral("FormSETELMAcquire");
}

QComboBox* FormSETELM::Combo(const char* name, bool editable) {
    auto* box = new QComboBox(this);
    box->setObjectName(name);
    box->setEditable(editable);
    return box;
}

QLineEdit* FormSETELM::Text(const char* name) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(name);
    return edit;
}

// Runs one reaction on the values now on screen. Without the ReadBack first, the Refresh at the
// end would overwrite text typed since the last reaction.
template <class F>
void FormSETELM::React(F&& reaction) {
    // Refresh raises some of the same signals as the operator does; without this test a reaction
    // would start in the middle of a half-written form.
    if (updating_) return;
    ReadBack();
    EntryPoint("FormSETELM", [&] { reaction(); });
    // Refresh follows even when EntryPoint returns false, so the controls show whatever the state
    // holds by then.
    Refresh();
}

// Copies the entries as plain text, with no conversion or check, so a number may still be
// malformed in ElementForm. Lists, captions, enabled states and Relative are not read back.
void FormSETELM::ReadBack() {
    auto& f = ElementForm;
    auto text = [](QComboBox* b) { return b->currentText().toStdString(); };
    auto edit = [](QLineEdit* e) { return e->text().toStdString(); };
    f.Element = text(ComboElement);
    f.XRay = text(ComboXRay);
    f.Cations = text(ComboCations);
    f.Oxygens = text(ComboOxygens);
    f.Charge = edit(TextCharge);
    f.DisableQuant = CheckDisableQuant->isChecked();
    f.DisableAcq = CheckDisableAcq->isChecked();
    // If no button is checked, OffPeakType keeps its earlier value.
    for (int i = 0; i < 8; ++i)
        if (OptionOffPeakCorrectionType[i]->isChecked()) f.OffPeakType = i;
    f.ExponentialBase = edit(TextExponentialBase);
    f.SlopeHigh = edit(TextSlopeHighCoefficient);
    f.SlopeLow = edit(TextSlopeLowCoefficient);
    for (int k = 0; k < 3; ++k) f.Polynomial[static_cast<std::size_t>(k)] = edit(TextPolynomialCoefficient[k]);
    // One button is enough: Off Peak is the other half of the pair, so choosing it makes this
    // false.
    f.MAN = OptionMAN->isChecked();
    f.Motor = text(ComboMotor);
    f.Crystal = text(ComboCrystal);
    f.OnPeak = edit(TextOnPeak);
    f.HiPeak = edit(TextHiPeak);
    f.LoPeak = edit(TextLoPeak);
    f.BaseLine = edit(TextBaseLine);
    f.Window = edit(TextWindow);
    f.Gain = edit(TextGain);
    f.Bias = edit(TextBias);
    f.DeadTime = edit(TextDeadTime);
    f.InteDiff = CheckInteDiffMode->isChecked();
    f.SlitSize = text(ComboSlitSize);
    f.SlitPosition = text(ComboSlitPosition);
    f.DetectorMode = text(ComboDetectorMode);
    f.Integrated = CheckIntegratedIntensities->isChecked();
    f.InitialStep = edit(TextIntegratedIntensitiesInitial);
    f.MinimumStep = edit(TextIntegratedIntensitiesMinimum);
    f.SpecifiedAPF = edit(TextSpecifiedAPF);
}

void FormSETELM::Refresh() {
    // Raised for the whole of the rewrite, since setting the boxes one by one passes through
    // states in which, say, the element is new and the crystal still old.
    updating_ = true;
    const auto& f = ElementForm;
    Frame1->setTitle(QString::fromStdString(f.FrameCaption));
    // The order is list, text, enabled state. SetItems can change the text, so the text has to
    // come after it.
    auto combo = [&](QComboBox* b, const std::vector<std::string>& items, const std::string& text,
                     const char* name) {
        SetItems(b, items);
        // Setting the text moves the cursor to the end, so it is skipped when the text is already
        // right; an operator typing in the middle of a word keeps the place.
        if (b->currentText() != QString::fromStdString(text)) b->setEditText(QString::fromStdString(text));
        b->setEnabled(f.IsEnabled(name));
    };
    combo(ComboElement, f.Elements, f.Element, "ComboElement");
    combo(ComboXRay, f.XRays, f.XRay, "ComboXRay");
    combo(ComboCations, f.CationList, f.Cations, "ComboCations");
    combo(ComboOxygens, f.OxygenList, f.Oxygens, "ComboOxygens");
    combo(ComboMotor, f.Motors, f.Motor, "ComboMotor");
    combo(ComboCrystal, f.Crystals, f.Crystal, "ComboCrystal");
    combo(ComboSlitSize, f.SlitSizes, f.SlitSize, "ComboSlitSize");
    combo(ComboSlitPosition, f.SlitPositions, f.SlitPosition, "ComboSlitPosition");
    combo(ComboDetectorMode, f.DetectorModes, f.DetectorMode, "ComboDetectorMode");
    // The enabled state is looked up by control name, so the name given here must match the one
    // the state uses.
    auto text = [&](QLineEdit* e, const std::string& t, const char* name) {
        e->setText(QString::fromStdString(t));
        e->setEnabled(f.IsEnabled(name));
    };
    text(TextCharge, f.Charge, "TextCharge");
    text(TextExponentialBase, f.ExponentialBase, "TextExponentialBase");
    text(TextSlopeHighCoefficient, f.SlopeHigh, "TextSlopeHighCoefficient");
    text(TextSlopeLowCoefficient, f.SlopeLow, "TextSlopeLowCoefficient");
    // The three coefficients share one enabled name, without the digit their object names carry.
    for (int k = 0; k < 3; ++k)
        text(TextPolynomialCoefficient[k], f.Polynomial[static_cast<std::size_t>(k)], "TextPolynomialCoefficient");
    text(TextOnPeak, f.OnPeak, "TextOnPeak");
    text(TextHiPeak, f.HiPeak, "TextHiPeak");
    text(TextLoPeak, f.LoPeak, "TextLoPeak");
    text(TextBaseLine, f.BaseLine, "TextBaseLine");
    text(TextWindow, f.Window, "TextWindow");
    text(TextGain, f.Gain, "TextGain");
    text(TextBias, f.Bias, "TextBias");
    text(TextDeadTime, f.DeadTime, "TextDeadTime");
    text(TextIntegratedIntensitiesInitial, f.InitialStep, "TextIntegratedIntensitiesInitial");
    text(TextIntegratedIntensitiesMinimum, f.MinimumStep, "TextIntegratedIntensitiesMinimum");
    text(TextSpecifiedAPF, f.SpecifiedAPF, "TextSpecifiedAPF");
    auto check = [&](QAbstractButton* b, bool on, const char* name) {
        b->setChecked(on);
        b->setEnabled(f.IsEnabled(name));
    };
    check(CheckDisableQuant, f.DisableQuant, "CheckDisableQuant");
    check(CheckDisableAcq, f.DisableAcq, "CheckDisableAcq");
    check(CheckInteDiffMode, f.InteDiff, "CheckInteDiffMode");
    check(CheckIntegratedIntensities, f.Integrated, "CheckIntegratedIntensities");
    CheckIntegratedIntensities->setText(QString::fromStdString(f.IntegratedCheckCaption));
    // Qt does not let the checked radio button be unchecked directly. Going from type 2 to 5, the
    // call for 2 has no effect and the call for 5 switches 2 off. A type outside 0 to 7 leaves the
    // earlier choice showing.
    for (int i = 0; i < 8; ++i) check(OptionOffPeakCorrectionType[i], f.OffPeakType == i, "OptionOffPeakCorrectionType");
    check(OptionOffPeak, !f.MAN, "OptionOffPeak");
    check(OptionMAN, f.MAN, "OptionMAN");
    check(OptionAbsolute, !f.Relative, "OptionAbsolute");
    check(OptionRelative, f.Relative, "OptionRelative");
    CommandDelete->setEnabled(f.IsEnabled("CommandDelete"));
    CommandHighInterferences->setEnabled(f.IsEnabled("CommandHighInterferences"));
    CommandLowInterferences->setEnabled(f.IsEnabled("CommandLowInterferences"));
    TextInterference->setPlainText(QString::fromStdString(f.Interference));
    updating_ = false;
}

void FormSETELM::Command1_Click() {
    // The line edits are connected to no reaction in this form, so what was typed last is not in
    // ElementForm until this call.
    ReadBack();
    // On failure the dialog stays open and Refresh shows the state as the save left it.
    if (EntryPoint("GetElmSetElmSaveElement", [] { GetElmSetElmSaveElement(); })) {
        Flags.CancelFlag = false;
        accept();
    }
    else Refresh();
}

void FormSETELM::Command2_Click() {
    // Escape does not come through here; ShowElementPropertiesWindow sets the flag for that case.
    Flags.CancelFlag = true;
    reject();
}

void FormSETELM::CommandDelete_Click() {
    // Reads back first, so GetElmSetElmDelete starts from what is on screen; the window stays open
    // afterwards and shows the result.
    ReadBack();
    GetElmSetElmDelete();
    Refresh();
}

void FormSETELM::CommandInterferences_Click(int mode) {
    // Puts entries not yet saved into ElementForm, so GetElmSetElmInterferences finds the values
    // on screen there, not those of the last reaction.
    ReadBack();
    EntryPoint("GetElmSetElmSaveElement", [&] { GetElmSetElmInterferences(mode); });
    Refresh();
}

}  // namespace tarvelin

namespace {

bool ShowElementPropertiesWindow() {
    // The load fills ElementForm before the form is made, and Refresh then fills the empty
    // controls from it before they are seen.
    tarvelin::GetElmSetElmLoadForm();
    tarvelin::FormSETELM form;
    form.Refresh();
    tarvelin::Flags.CancelFlag = false;
    const bool ok = form.exec() == QDialog::Accepted;
    // Covers the ways of closing that skip Command2_Click, so the flag and the return value agree.
    if (!ok) tarvelin::Flags.CancelFlag = true;
    return ok;
}

}  // namespace

// The element editor and the setup windows show this dialog through their
// hook; the windows library's link options keep this symbol.
extern "C" const bool tarvelin_element_properties_window_installed =
    (tarvelin::SetElementPropertiesDialog(&ShowElementPropertiesWindow), true);
