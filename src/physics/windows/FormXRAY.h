#pragma once
// The x-ray database window "Xray Database": the lines of the line database
// for a range, a minimum intensity, a voltage and optionally the absorption
// edges; it highlights one element's lines, copies lines to the clipboard and
// sends the selected lines to the graph window. It shows and edits the
// control states of XrayWindow (physics/xray_lines.h).

#include <QPointer>

#include "base/windows/TarvDialog.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace tarvelin {

struct GraphWindowControls;

class FormXRAY : public TarvDialog {
    Q_OBJECT

public:
    explicit FormXRAY(QWidget* parent = nullptr);
    ~FormXRAY() override;

    // The graph window whose markers "Graph Selected" draws (none when the
    // window was opened from the main menu).
    GraphWindowControls* Graph = nullptr;

    QListWidget* ListXray;
    QPushButton *Command1, *Command3, *Command4, *Command5, *CommandGraphSelected;
    QComboBox* ComboElement;
    QCheckBox* CheckAbsorptionEdges;
    QLineEdit *TextMinimumKLM, *TextStart, *TextStop, *TextKev;

    // Shows the control states of XrayWindow.
    void Refresh();

private:
    void ComboElement_Change();
    void ListXray_SelectionChanged();
    void ReadBoxes();
    bool refreshing_ = false;
};

// Main menu "Xray Database": loads the window's range and shows the window
// without blocking the main window (one window, brought up again when open).
void XrayGetDatabase();

// The graph window's "Load Xray Database": shows the window modally over it.
void XrayShowDatabaseModal(GraphWindowControls& graph, QWidget* parent);

}  // namespace tarvelin
