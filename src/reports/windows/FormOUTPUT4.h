#pragma once
// "Custom Output #4 Parameters": the sample type, output type, sorting and
// number format of custom analysis format #4. OK keeps the choices for the
// rest of the program run; Cancel writes nothing.

#include "base/windows/TarvDialog.h"

class QButtonGroup;
class QCheckBox;
class QPushButton;
class QRadioButton;

namespace tarvelin {

class FormOUTPUT4 : public CancellableDialog {
    Q_OBJECT

public:
    explicit FormOUTPUT4(QWidget* parent = nullptr);

    QRadioButton* OptionStandardUnknown[2];
    QRadioButton* OptionOutputType[3];
    QCheckBox* CheckUseSort;
    QRadioButton* OptionOutputFormat[5];
    QPushButton* Command1;  // OK
    QPushButton* Command2;  // Cancel

private:
    void TarvFormOutputSaveCustom4Save();
    QButtonGroup *sampleGroup_, *typeGroup_, *formatGroup_;
};

// The Output menu's "Save Custom Analysis Format #4": the dialog, then the
// export unless it was cancelled.
void TarvFormOutputSaveCustom4Load();

}  // namespace tarvelin
