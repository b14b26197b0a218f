#pragma once
// "Analysis Calculation Options": the run-wide switches of the quantitative
// calculation, edited in one modal window. OK stores them into their
// globals; the caller writes them to the run.

#include <utility>
#include <vector>

#include "base/windows/TarvDialog.h"

class QButtonGroup;
class QCheckBox;
class QPushButton;
class QRadioButton;

namespace tarvelin {

class FormANALYSIS : public CancellableDialog {
    Q_OBJECT

public:
    explicit FormANALYSIS(QWidget* parent = nullptr);

    QCheckBox* CheckUseDeadtimeCorrection;
    QRadioButton* OptionDeadtimeCorrectionType[2];
    QCheckBox* CheckUseBeamDriftCorrection;
    QCheckBox* CheckUseDriftFlag;
    QCheckBox* CheckUseInterfFlag;
    QCheckBox* CheckUseVolElFlag;
    QCheckBox* CheckUseMANAbsFlag;
    QCheckBox* CheckEmpiricalMAC;
    QCheckBox* CheckEmpiricalAPF;
    QRadioButton* OptionEmpiricalOrSpecifiedAPF[2];
    QCheckBox* CheckUseDetailedFlag;
    QCheckBox* CheckUseAutomaticFormatForResultsFlag;
    QRadioButton* OptionUseAutomaticFormatForResultsType[2];
    QCheckBox* CheckPrintAnalyzedAndSpecifiedOnSameLineFlag;
    QCheckBox* CheckCalculateElectronandXrayRanges;
    QCheckBox* CheckUseOxygenFromHalogensCorrection;
    QCheckBox* CheckUseChargeBalanceCalculation;
    QCheckBox* CheckUseZeroPointCalibrationCurve;
    QCheckBox* CheckUseAggregateIntensities;
    QPushButton* Command1;  // OK
    QPushButton* Command2;  // Cancel

private:
    // Each check box with the global it stands for.
    std::vector<std::pair<QCheckBox*, bool*>> CheckBoxGlobals();
    void AnalyzeAnalysisLoad();
    void AnalyzeAnalysisSave();
    void Command1_Click();

    QButtonGroup* deadtimeGroup_;
    QButtonGroup* apfGroup_;
    QButtonGroup* formatGroup_;
};

// Shows the window modally over `parent`: true when OK stored the options,
// false (and CancelFlag set) when cancelled.
bool ShowFormANALYSIS(QWidget* parent);

}  // namespace tarvelin
