#pragma once
// The "Select Fiducial Set" window: the fiducial sets of the position
// database, the choice of the set that new positions refer to, and the
// commands that make, view, edit, re-locate and delete sets. Opened modally
// by the Automate window's "Fiducials".

#include <memory>

#include "base/windows/TarvDialog.h"
#include "positions/fiducial_sets.h"

class QListWidget;
class QPushButton;

namespace tarvelin {

class PositionView;

class FormFIDUSELE : public TarvDialog {
    Q_OBJECT

public:
    // `automate` (may be null) is the Automate window's list, reloaded when a
    // set's samples move to a new set.
    explicit FormFIDUSELE(PositionView* automate = nullptr, QWidget* parent = nullptr);
    ~FormFIDUSELE() override;

    QListWidget* ListFiducialSets;
    QPushButton *CommandOK, *CommandCancel, *CommandNew, *CommandView, *CommandModify, *CommandConfirm,
        *CommandDelete;

    FiducialSetView& View();

private:
    class ListView;
    std::unique_ptr<ListView> view_;
    PositionView* automate_;
};

// The Automate window's "Fiducials": unloads the Digitize window, fills the
// list and shows the window modally.
void AutomateFiducial(PositionView* automate);

}  // namespace tarvelin
