#pragma once
// The "Analysis Status" progress window of analyses, listings and exports:
// the Status window with its own cancel flag and a "Next" button, enabled by
// an analysis that goes one step at a time.

#include "base/windows/FormSTATUS.h"

namespace tarvelin {

class FormSTATUSANAL : public FormSTATUS {
    Q_OBJECT

public:
    explicit FormSTATUSANAL(QWidget* parent = nullptr);

    QPushButton* CommandNext;

private:
    void CommandNext_Click();
};

}  // namespace tarvelin
