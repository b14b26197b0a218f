/*
 * Declares a Qt dialog whose widgets are held as raw pointers. Each of them starts null, so code
 * must not use one before it has been assigned.
 */
#pragma once
// "Assignment Properties": the standard, interference and volatile
// calibration assignments of one channel, mirroring the assignment form.

#include "base/windows/TarvDialog.h"

// Only pointers to these classes appear below, so a source that works with the widgets includes
// their Qt headers itself.
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace tarvelin {

class FormSETSTD : public TarvDialog {
    Q_OBJECT

public:
    explicit FormSETSTD(QWidget* parent = nullptr);

    void Refresh();
    void Command1_Click();
    void CommandDisplayFit_Click();

    QComboBox* ComboStandard = nullptr;
    // Four slots indexed 0 to 3, matching ComboInterferenceStd in size; the empty braces null them
    // all.
    QComboBox* ComboInterferingElement[4] = {};
    QComboBox* ComboInterferenceStd[4] = {};
    QListWidget* ListUnknowns = nullptr;
    QLabel* LabelVolatile = nullptr;
    QCheckBox* CheckVirtualStandard = nullptr;

protected:
    QString HelpKey() const override { return QStringLiteral("FormSETSTD"); }

private:
    void ReadBack();
    QGroupBox* Frame1 = nullptr;
    QLabel* LabelFitCoefficients = nullptr;
    QPlainTextEdit* TextInterference = nullptr;
    QPushButton *CommandDisplayFit = nullptr, *CommandRemoveFit = nullptr;
    bool updating_ = false;
};

}  // namespace tarvelin
