/*
 * Extends the Status window with a Next button beside Cancel, whose click is handed to
 * StatusFormNext.
 */
#include "base/windows/FormSTATUSANAL.h"

#include <QPushButton>

#include "base/progress.h"

namespace tarvelin {

FormSTATUSANAL::FormSTATUSANAL(QWidget* parent)
    : FormSTATUS(ProgressWindow::AnalysisStatus, "FormSTATUSANAL", "Analysis Status", parent) {
    // The two buttons stand centred as a pair: 183 to the left, and 537 - (273 + 81) = 183 to the
    // right.
    Command1->move(183, 60);
    CommandNext = new QPushButton("Next", this);
    CommandNext->setObjectName("CommandNext");
    CommandNext->setGeometry(273, 60, 81, 28);
    CommandNext->setEnabled(false);
    connect(CommandNext, &QPushButton::clicked, this, [this] { CommandNext_Click(); });
}

void FormSTATUSANAL::CommandNext_Click() { StatusFormNext(); }

}  // namespace tarvelin
