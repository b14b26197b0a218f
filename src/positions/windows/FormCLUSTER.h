#pragma once
// "Digitize Cluster (of Random Points)": how many points, how far apart,
// the shape and size of the area and whether its outline is stored with
// the sample. OK keeps the settings only when they pass.

#include "base/windows/TarvDialog.h"
#include "positions/digitize.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tarvelin {

class FormCLUSTER : public TarvDialog {
    Q_OBJECT

public:
    explicit FormCLUSTER(QWidget* parent = nullptr);

    QLineEdit *TextClusterNumberofPoints, *TextMinimumDistance, *TextBoundaryNumberofPoints,
        *TextDiameterofCluster, *TextWidthofCluster;
    QCheckBox* CheckSaveBoundary;
    QRadioButton* OptionRoundOrSquare[2];
    QPushButton *CommandOK, *CommandCancel;

    ClusterFields Fields() const;
    void ShowFields(const ClusterFields& fields);
    void CommandOK_Click();

private:
    // The settings as last shown: their number boxes remember the stored
    // values they were filled with.
    ClusterFields shown_;
};

}  // namespace tarvelin
