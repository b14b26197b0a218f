/*
 * Presents eight groups of correction choices as radio buttons and turns them into the numbers of
 * a ZAFSelections. The constructor builds and connects the groups, then GetZAFLoad checks the
 * stored choices. Operator clicks and selections made in code both end in Clicked, which lets a
 * preset overwrite component groups and keeps the greyed options in step with the choices. The
 * caller's selections stay untouched until OK, when GetZAFSave fills a copy, has it checked and
 * assigns it back whole.
 */
#include "physics/windows/FormGETZAF.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <initializer_list>

#include "base/errors.h"
#include "base/program_data.h"
#include "base/windows/screen_fit.h"
#include "base/windows/window_helpers.h"
#include "physics/zaf_setup.h"

namespace tarvelin {

namespace {

// Absorption options whose models take phi(0) from the chosen equation: the
// Gaussian phi(rho z) models (IABS 7..11, 14, 15).
bool TakesPhiEquation(int absIndex) { return (absIndex >= 6 && absIndex <= 10) || absIndex == 13 || absIndex == 14; }

// Backscatter options that sum over the matrix elements, where electron
// fractions can weight the sum.
bool SumsOverMatrix(int bksIndex) {
    // The index here is IBKS itself, whereas absIndex above is IABS - 1: IABS 14 arrives there as
    // 13.
    return bksIndex == 1 || bksIndex == 2 || bksIndex == 3 || bksIndex == 5 || bksIndex == 8 || bksIndex == 9;
}

}  // namespace

// Keeps a reference to `work` and writes to it on OK, so the caller's object must outlive the
// window.
FormGETZAF::FormGETZAF(ZAFSelections& work, QWidget* parent) : TarvDialog(parent), work_(work) {
    setObjectName("FormGETZAF");
    setWindowTitle("ZAF, Phi (pz) and Characteristic Fluorescence Selections");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    const VocabularyLists& v = Vocabularies;

    auto* zafColumn = new QWidget(this);
    // The caption pointer names the text of option 0. Lists whose selections start at 1 are passed
    // from entry 1: OptionMip[3] shows IMIPNames[4] and stands for IMIP 4.
    AddGroup(Zaf, "OptionZaf", OptionZaf, 11, &v.IZAFNames[0], zafColumn);
    auto* mip = new QGroupBox("Mean Ionization Potential Corrections", this);
    AddGroup(Mip, "OptionMip", OptionMip, 9, &v.IMIPNames[1], mip);
    auto* bsc = new QGroupBox("BackScatter Coefficients", this);
    AddGroup(Bsc, "OptionBsc", OptionBsc, 4, &v.IBSCNames[1], bsc);
    auto* bks = new QGroupBox("BackScatter Corrections", this);
    AddGroup(Bks, "OptionBks", OptionBks, 10, &v.IBKSNames[0], bks);
    CheckUseElectronFractions = new QCheckBox("Use Electron Fractions for Sample Electron Loss Sum", bks);
    CheckUseElectronFractions->setObjectName("CheckUseElectronFractions");
    // Works only after AddGroup has given `bks` its layout. The box stays outside the button
    // group, so it does not take part in the exclusive choice.
    bks->layout()->addWidget(CheckUseElectronFractions);
    auto* phi = new QGroupBox("Phi Equations", this);
    AddGroup(Phi, "OptionPhi", OptionPhi, 7, &v.IPHINames[1], phi);
    auto* abs = new QGroupBox("Absorption Correction", this);
    AddGroup(Abs, "OptionAbs", OptionAbs, 15, &v.IABSNames[1], abs);
    auto* stp = new QGroupBox("Stopping Power Corrections", this);
    AddGroup(Stp, "OptionStp", OptionStp, 6, &v.IZEDNames[1], stp);
    auto* flu = new QGroupBox("Fluorescence Corrections", this);
    AddGroup(Flu, "OptionFlu", OptionFlu, 4, &v.IFLUNames[1], flu);

    // Three columns of about equal height, each as wide as its longest
    // caption, fit a laptop screen; the phi(0) equations follow the
    // absorption that enables them.
    auto* grid = new QGridLayout;
    const std::initializer_list<QWidget*> columns[] = {{zafColumn, bsc, stp}, {mip, bks, flu}, {abs, phi}};
    for (int c = 0; c < 3; ++c) {
        auto* column = new QVBoxLayout;
        for (QWidget* w : columns[c]) column->addWidget(w);
        column->addStretch();
        grid->addLayout(column, 0, c);
    }

    // The columns of choices scroll where the screen is smaller than they
    // are; the buttons stay in sight below them.
    auto* choices = new QWidget;
    // Setting the layout makes `choices` the parent of the group boxes, so they scroll with it
    // although they were created as children of the window.
    choices->setLayout(grid);
    QHBoxLayout* buttons = MiscOkCancelRow(this, Command1, Command2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(MiscScrollArea(choices, this));
    layout->addLayout(buttons);

    for (int g = 0; g < GroupCount; ++g) {
        // `g` is captured by value because the handler runs long after the loop variable is gone.
        connect(groups_[g], &QButtonGroup::idClicked, this, [this, g](int index) { Clicked(static_cast<Group>(g), index); });
    }
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, &FormGETZAF::reject);

    // Comes after every group and the check box exist: selecting an option runs handlers that
    // reach into other groups.
    GetZAFLoad();
    MiscFitToScreen(this);
}

void FormGETZAF::AddGroup(Group g, const char* name, QRadioButton** options, int count, const std::string* captions,
                          QWidget* parent) {
    auto* column = new QVBoxLayout(parent);
    column->setSpacing(2);
    // The ids in the group must equal the array indexes, since Select, Selected and Clicked
    // exchange nothing else.
    groups_[g] = new QButtonGroup(this);
    MiscOptionArray(name, options, count, groups_[g], column, parent);
    for (int k = 0; k < count; ++k) options[k]->setText(QString::fromStdString(captions[k]));
}

void FormGETZAF::Select(Group g, int index) {
    QAbstractButton* option = groups_[g]->button(index);
    // An out-of-range stored number ends here: IMIP 0 asks for option -1, which no button has, and
    // raises an error instead of using a null pointer.
    if (option == nullptr) ThrowRunTimeError(kSubscriptOutOfRange);
    option->setChecked(true);
    Clicked(g, index);
}

void FormGETZAF::Clicked(Group g, int index) {
    switch (g) {
        case Zaf:
            // The enables come second because selecting the preset's absorption can enable the phi
            // equations again; within this click the last word belongs to the preset.
            EntryPoint("OptionZaf_Click", [this] {
                GetZAFSetZAF();
                GetZAFSetEnables();
            });
            break;
        case Abs: OptionAbs_Click(index); break;
        case Bks: GetZAFSetEnables2(index); break;
        default: break;
    }
}

// Gives -1 when no option of the group is checked.
int FormGETZAF::Selected(Group g) const { return groups_[g]->checkedId(); }

void FormGETZAF::GetZAFLoad() {
    EntryPoint("GetZAFLoad", [this] {
        // In this order: the preset first, then the stored components over
        // it, so that the enables end as the stored choices call for.
        Select(Zaf, work_.IZAF);
        // Selections counted from 1 lose one on the way to an option index, so IMIP 4 checks
        // OptionMip[3]; IZAF and IBKS pass unchanged.
        Select(Mip, work_.IMIP - 1);
        Select(Bsc, work_.IBSC - 1);
        Select(Phi, work_.IPHI - 1);
        Select(Stp, work_.IZED - 1);
        Select(Bks, work_.IBKS);
        Select(Abs, work_.IABS - 1);
        Select(Flu, work_.IFLU - 1);
        // Selecting the backscatter option above changes only whether this box is enabled, so its
        // check mark comes from IELC alone.
        CheckUseElectronFractions->setChecked(work_.IELC == 1);
    });
}

void FormGETZAF::GetZAFSetZAF() {
    const int izaf = Selected(Zaf);
    // Option 0, the individual choice, leaves the components as they stand, so the operator can
    // start from the last preset and alter it.
    if (izaf < 1 || izaf > kZAFPresetCount) return;
    const ZAFPresetSelections p = ZAFPreset(izaf);
    // Selects through Select, not setChecked, so that the absorption and backscatter handlers run
    // too. Fluorescence is not set here: the operator's choice survives a change of preset.
    Select(Bsc, p.IBSC - 1);
    Select(Mip, p.IMIP - 1);
    Select(Phi, p.IPHI - 1);
    Select(Abs, p.IABS - 1);
    Select(Stp, p.IZED - 1);
    Select(Bks, p.IBKS);
}

void FormGETZAF::GetZAFSetEnables() {
    const bool individual = Selected(Zaf) == 0;
    // Flu is left out on purpose of the loop: no preset sets it, so it stays open to choice under
    // all of them.
    for (Group g : {Mip, Bsc, Phi, Stp, Bks, Abs}) {
        for (QAbstractButton* option : groups_[g]->buttons()) option->setEnabled(individual);
    }
}

void FormGETZAF::GetZAFSetEnables2(int index) { CheckUseElectronFractions->setEnabled(SumsOverMatrix(index)); }

void FormGETZAF::OptionAbs_Click(int index) {
    for (QAbstractButton* option : groups_[Phi]->buttons()) option->setEnabled(TakesPhiEquation(index));
}

void FormGETZAF::GetZAFSave() {
    // Starting from the caller's values carries along the members this window does not show, such
    // as CorrectionFlag and MACTypeFlag.
    ZAFSelections s = work_;
    s.IZAF = static_cast<std::int16_t>(Selected(Zaf));
    s.IMIP = static_cast<std::int16_t>(Selected(Mip) + 1);
    s.IBSC = static_cast<std::int16_t>(Selected(Bsc) + 1);
    s.IPHI = static_cast<std::int16_t>(Selected(Phi) + 1);
    s.IZED = static_cast<std::int16_t>(Selected(Stp) + 1);
    s.IBKS = static_cast<std::int16_t>(Selected(Bks));
    s.IABS = static_cast<std::int16_t>(Selected(Abs) + 1);
    s.IFLU = static_cast<std::int16_t>(Selected(Flu) + 1);
    s.IELC = static_cast<std::int16_t>(CheckUseElectronFractions->isChecked() ? 1 : 0);
    // A pairing that would leave a factor uncomputed is refused here, while
    // the operator can still change it.
    ZAFCheckSelections("GetZAFSave", s);
    // Reached only when the check above did not throw, so a refused pairing leaves the caller's
    // selections unchanged.
    work_ = s;
}

void FormGETZAF::Command1_Click() {
    if (EntryPoint("GetZAFSave", [this] { GetZAFSave(); })) accept();
}

}  // namespace tarvelin
