#pragma once
// "Peak Center Start Position Selection": after a peak-center pre-scan, the
// operator moves a line across one element's scan with the scroll bar and
// takes its position as the start of the search (OK), or skips the element
// (Cancel).

#include "base/windows/TarvDialog.h"

class QGroupBox;
class QLabel;
class QPushButton;
class QScrollBar;

namespace tarvelin {

class FormSELECT : public CancellableDialog {
    Q_OBJECT

public:
    explicit FormSELECT(QWidget* parent = nullptr);

    void HScrollPosition_Change();
    void CommandOK_Click();

    QGroupBox* Frame1 = nullptr;
    QLabel *LabelSelectPosition = nullptr, *LabelPosition = nullptr;
    QScrollBar* HScrollPosition = nullptr;
    QPushButton *CommandOK = nullptr, *Command2 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
};

}  // namespace tarvelin
