/*
 * Shows the analysis options in a modal window and writes them back to the global RunOptions and
 * Settings when the user accepts. The constructor builds the widgets and then loads the globals
 * into them; nothing is written before OK, so leaving by Cancel keeps the old values. Loading and
 * saving both walk the table from CheckBoxGlobals, while the three pairs of radio buttons are
 * converted by hand in each direction. ShowFormANALYSIS is the way in and returns true only for an
 * accepted window.
 */
#include "analysis/windows/FormANALYSIS.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <memory>
#include <utility>
#include <vector>

#include "base/errors.h"
#include "base/globals.h"
#include "base/log.h"
#include "base/program_data.h"
#include "base/settings.h"
#include "base/text.h"
#include "base/windows/window_helpers.h"

namespace tarvelin {

namespace {

// The frame becomes the parent and deletes the box, so the returned pointer is only borrowed and
// valid as long as the window.
QCheckBox* Check(const char* name, const char* caption, QWidget* frame, QBoxLayout* layout) {
    auto* box = new QCheckBox(caption, frame);
    box->setObjectName(name);
    layout->addWidget(box);
    return box;
}

// Fills a pair of radio buttons; the array passed in needs room for two. Saving reads the choice
// back through the group's id, so the order of the two captions decides which value is stored.
void Options(const char* name, QRadioButton** options, const char* first, const char* second, QButtonGroup* group,
             QWidget* frame, QBoxLayout* layout) {
    MiscOptionArray(name, options, 2, group, layout, frame);
    options[0]->setText(first);
    options[1]->setText(second);
}


}  // namespace

FormANALYSIS::FormANALYSIS(QWidget* parent) : CancellableDialog(parent) {
    setObjectName("FormANALYSIS");
    setWindowTitle("Analysis Calculation Options");
    // With the customize hint Qt adds only the decorations named here, so the title bar has no
    // close button and the user leaves through the two buttons or the Escape key.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    Flags.CancelFlag = false;  // as the window loads

    auto* quant = new QGroupBox("Quantitative Analysis Options", this);
    auto* q = new QVBoxLayout(quant);
    // Each pair of radio buttons has its own group, which makes its buttons exclusive and gives
    // AnalyzeAnalysisSave a checked id to read.
    deadtimeGroup_ = new QButtonGroup(this);
    CheckUseDeadtimeCorrection = Check("CheckUseDeadtimeCorrection", "Use Deadtime Correction", quant, q);
    Options("OptionDeadtimeCorrectionType", OptionDeadtimeCorrectionType, "Use Normal Deadtime Correction",
            "Use Precision Deadtime Correction (> 50K cps)", deadtimeGroup_, quant, q);
    CheckUseBeamDriftCorrection = Check("CheckUseBeamDriftCorrection", "Use Beam Drift Correction", quant, q);
    CheckUseDriftFlag =
        Check("CheckUseDriftFlag", "Use Automatic Drift Correction on Standard Intensities", quant, q);
    CheckUseInterfFlag =
        Check("CheckUseInterfFlag", "Use Assigned Interference Corrections on Standards and Unknowns", quant, q);
    CheckUseVolElFlag =
        Check("CheckUseVolElFlag", "Use Assigned or Self Volatile Element Corrections on Unknowns", quant, q);
    CheckUseMANAbsFlag = Check("CheckUseMANAbsFlag", "Use Absorption Corrected MAN Continuum Intensities", quant, q);

    auto* mac = new QGroupBox("MAC (mass absorption coefficient) and APF (area peak factor) Options", this);
    auto* m = new QVBoxLayout(mac);
    apfGroup_ = new QButtonGroup(this);
    CheckEmpiricalMAC = Check("CheckEmpiricalMAC", "Use Empirical MAC Values", mac, m);
    CheckEmpiricalAPF = Check("CheckEmpiricalAPF", "Use Empirical APF Values", mac, m);
    Options("OptionEmpiricalOrSpecifiedAPF", OptionEmpiricalOrSpecifiedAPF,
            "Use Empirical APF Factors (calculated from elemental composition)",
            "Use Specified APF Factors (based on a fixed composition)", apfGroup_, mac, m);

    auto* output = new QGroupBox("Calculation and Output Options", this);
    auto* o = new QVBoxLayout(output);
    formatGroup_ = new QButtonGroup(this);
    CheckUseDetailedFlag =
        Check("CheckUseDetailedFlag", "Use Detailed Printout For Data and Analytical Results", output, o);
    CheckUseAutomaticFormatForResultsFlag = Check("CheckUseAutomaticFormatForResultsFlag",
                                                  "Use Automatic Format For Quantitative Results", output, o);
    Options("OptionUseAutomaticFormatForResultsType", OptionUseAutomaticFormatForResultsType,
            "Display the Maximum Number of Numerical Digits",
            "Display Only Statistically Significant Number of Numerical Digits", formatGroup_, output, o);
    CheckPrintAnalyzedAndSpecifiedOnSameLineFlag = Check("CheckPrintAnalyzedAndSpecifiedOnSameLineFlag",
                                                         "Print Analyzed And Specified On Same Line", output, o);
    CheckCalculateElectronandXrayRanges = Check("CheckCalculateElectronandXrayRanges",
                                                "Calculate Electron and Xray Ranges for Sample Compositions", output, o);
    CheckUseOxygenFromHalogensCorrection = Check("CheckUseOxygenFromHalogensCorrection",
                                                 "Use Oxygen From Halogens (F, Cl, Br and I) Correction", output, o);
    CheckUseChargeBalanceCalculation =
        Check("CheckUseChargeBalanceCalculation", "Use Charge Balance Calculation", output, o);
    CheckUseZeroPointCalibrationCurve = Check("CheckUseZeroPointCalibrationCurve",
                                              "Use Zero Point For Calibration Curve (Off-Peak Elements Only)", output, o);
    CheckUseAggregateIntensities = Check("CheckUseAggregateIntensities",
                                         "Use Aggregate Intensities for Duplicate Quantitative Elements", output, o);

    // Two columns, so that the window fits a small screen's height.
    auto* layout = new QVBoxLayout(this);
    auto* columns = new QHBoxLayout;
    auto* first = new QVBoxLayout;
    first->addWidget(quant);
    first->addWidget(mac);
    first->addStretch();
    auto* second = new QVBoxLayout;
    second->addWidget(output);
    second->addStretch();
    columns->addLayout(first);
    columns->addLayout(second);
    layout->addLayout(columns);
    layout->addLayout(MiscOkCancelRow(this, Command1, Command2));
    // Ties the window to the size its contents ask for, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, &FormANALYSIS::reject);

    // Has to come last, because it sets widgets that must all exist by then.
    AnalyzeAnalysisLoad();
}

// Pairs each check box with the global it edits, for loading and saving alike, so the two cannot
// drift apart. A new check box needs a row here or its state is neither shown nor kept. The
// pointers lead straight to the globals, and one of them lies in Settings instead of RunOptions.
std::vector<std::pair<QCheckBox*, bool*>> FormANALYSIS::CheckBoxGlobals() {
    RunOptionSet& r = RunOptions;
    return {{CheckUseDeadtimeCorrection, &r.UseDeadtimeCorrectionFlag},
            {CheckUseBeamDriftCorrection, &r.UseBeamDriftCorrectionFlag},
            {CheckUseDriftFlag, &r.UseDriftFlag},
            {CheckUseInterfFlag, &r.UseInterfFlag},
            {CheckUseVolElFlag, &r.UseVolElFlag},
            {CheckUseMANAbsFlag, &r.UseMANAbsFlag},
            {CheckEmpiricalMAC, &r.UseMACFlag},
            {CheckEmpiricalAPF, &r.UseAPFFlag},
            {CheckUseDetailedFlag, &r.UseDetailedFlag},
            {CheckUseAutomaticFormatForResultsFlag, &r.UseAutomaticFormatForResultsFlag},
            {CheckPrintAnalyzedAndSpecifiedOnSameLineFlag, &Settings.PrintAnalyzedAndSpecifiedOnSameLineFlag},
            {CheckCalculateElectronandXrayRanges, &r.CalculateElectronandXrayRanges},
            {CheckUseOxygenFromHalogensCorrection, &r.UseOxygenFromHalogensCorrection},
            {CheckUseChargeBalanceCalculation, &r.UseChargeBalanceCalculation},
            {CheckUseZeroPointCalibrationCurve, &r.UseZeroPointCalibrationCurveFlag},
            {CheckUseAggregateIntensities, &r.UseAggregateIntensitiesFlag}};
}

// Copies the globals into the widgets and changes none of them, so a value out of range stays in
// force until the user accepts the window.
void FormANALYSIS::AnalyzeAnalysisLoad() {
    RunTimeGuard("AnalyzeAnalysisLoad", [this] {
        RunOptionSet& r = RunOptions;
        for (auto [box, flag] : CheckBoxGlobals()) box->setChecked(*flag);

        // A run file may hold a type this program does not know: the window
        // still opens, on the nearest type, and the log says so.
        const int type = Settings.DeadtimeCorrectionType;
        // Clamps to the two buttons that exist: 0 shows as type 1 and 5 as type 2. Without it the
        // index shown - 1 would leave the array. Accepting the window then stores the type shown
        // in place of the unknown one.
        const int shown = type < 1 ? 1 : type > 2 ? 2 : type;
        if (shown != type)
            IOWriteLog("AnalyzeAnalysisLoad: the dead time correction type" + Str(type) +
                       " is outside 1 to 2; the window shows type" + Str(shown));
        OptionDeadtimeCorrectionType[shown - 1]->setChecked(true);
        // Any value but 1 shows the first button, and saving turns it into 0.
        OptionEmpiricalOrSpecifiedAPF[r.UseAPFOption == 1 ? 1 : 0]->setChecked(true);
        // The value is used as an index, so it is checked first; with another value neither button
        // is set here.
        if (r.UseAutomaticFormatForResultsType == 0 || r.UseAutomaticFormatForResultsType == 1)
            OptionUseAutomaticFormatForResultsType[r.UseAutomaticFormatForResultsType]->setChecked(true);

        // With a calibration curve these five corrections cannot be changed. The boxes are
        // disabled but keep their loaded state, so saving writes the same values back and they
        // return when another correction is chosen.
        const bool curve = r.CorrectionFlag == 4;
        for (QCheckBox* box :
             {CheckUseInterfFlag, CheckUseVolElFlag, CheckUseMANAbsFlag, CheckEmpiricalMAC, CheckEmpiricalAPF})
            box->setEnabled(!curve);
    });
}

// Writes the widgets to the globals in the order below. There is no way back from a failure
// halfway: what was written before it stays.
void FormANALYSIS::AnalyzeAnalysisSave() {
    RunTimeGuard("AnalyzeAnalysisSave", [this] {
        RunOptionSet& r = RunOptions;
        for (auto [box, flag] : CheckBoxGlobals()) *flag = box->isChecked();
        // The id is -1 when no button is checked, and the setting is then left alone. Ids count
        // from 0 and types from 1, so the second button, id 1, is stored as type 2.
        if (const int id = deadtimeGroup_->checkedId(); id >= 0)
            Settings.DeadtimeCorrectionType = static_cast<std::int16_t>(id + 1);
        r.UseAPFOption = static_cast<std::int16_t>(OptionEmpiricalOrSpecifiedAPF[1]->isChecked() ? 1 : 0);
        // The ids equal the stored values here, 0 or 1, so nothing is added. A value the window
        // could not show survives if the user picks neither button.
        if (const int id = formatGroup_->checkedId(); id >= 0)
            r.UseAutomaticFormatForResultsType = static_cast<std::int16_t>(id);
    });
}

void FormANALYSIS::Command1_Click() {
    // The window closes only after a successful save; if saving fails it stays open with the
    // user's choices still in it.
    if (EntryPoint("AnalyzeAnalysisSave", [this] { AnalyzeAnalysisSave(); })) accept();
}

bool ShowFormANALYSIS(QWidget* parent) {
    // Owns the window even though it also has a parent. Deleting it at the end of this function
    // takes it off the parent's list of children, so it is not deleted twice.
    std::unique_ptr<FormANALYSIS> form;
    // A load that fails has shown why; the window is then not shown.
    if (!EntryPoint("AnalyzeAnalysisLoad", [&] { form = std::make_unique<FormANALYSIS>(parent); })) {
        // Callers that look at the flag instead of the return value then also see a cancelled
        // window.
        Flags.CancelFlag = true;
        return false;
    }
    // Blocks until the window closes. Both conditions have to hold, so a cancel flag set while the
    // window was open overrules an accepted result.
    return form->exec() == QDialog::Accepted && !Flags.CancelFlag;
}

}  // namespace tarvelin
