#pragma once
// "Load Existing Polygon Boundary Data": the position samples that have a
// boundary; OK loads the chosen one as the polygon's boundary.

#include "base/windows/TarvDialog.h"

class QListWidget;
class QPushButton;

namespace tarvelin {

class FormGRID2 : public TarvDialog {
    Q_OBJECT

public:
    explicit FormGRID2(QWidget* parent = nullptr);

    QListWidget* ListBoundary;
    QPushButton *Command1, *Command2;

    void DigitizeImportPolygonLoad();
    void Command1_Click();
};

}  // namespace tarvelin
