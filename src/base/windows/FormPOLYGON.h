#pragma once
// The "Polygon Plot" window: the plain x-y plot window that other parts of
// the program fill with their own data through its graph, then show. It
// zooms by dragging a box (negative minimums allowed), shows the cursor's
// data position, and offers "Zoom Full", "Print" and "Close".

#include "base/windows/TarvDialog.h"

class QLabel;
class QPushButton;

namespace tarvelin {

class TarvGraph;

class FormPOLYGON : public TarvDialog {
    Q_OBJECT

public:
    explicit FormPOLYGON(QWidget* parent = nullptr);

    TarvGraph* Graph1;
    QPushButton *CommandPrint, *Command2, *Command1;
    QLabel *LabelXPos, *LabelYPos;

    void Command2_Click();  // "Zoom Full"
    void CommandPrint_Click();
};

}  // namespace tarvelin
