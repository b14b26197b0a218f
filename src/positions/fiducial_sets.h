#pragma once
// Fiducial sets as the operator manages them: choosing the set that new
// positions refer to, making, viewing and editing a set's three points,
// re-locating them on the stage and moving the set's positions with them,
// deleting sets, and the fiducial step of a position file import.
//
// A set that the open run already holds with other coordinates is never
// changed: the edited or re-located points go to a new set (" (Modified)")
// and the position samples follow them, so the run's samples keep the
// points they were measured against.
//
// Refusals are boxes titled with the procedure's name and raise a refusal;
// a Cancel of the operator throws a bare Abort without a box. The edit window is the
// registered window "FormFIDUCONF": it fills itself from
// FiducialConfirmLoad, its OK calls FiducialSaveConfirm and closes only when
// that succeeded, and its Cancel sets Flags.CancelFlag.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/trans3d.h"
#include "base/typed_number.h"
#include "database/position_fiducial.h"
#include "database/position_samples.h"
#include "positions/position_view.h"

namespace tarvelin {

// The set being worked on, while one of the operations runs.
struct FiducialWorkingSet {
    std::int16_t FiducialEditSetNumber = 0;
    std::string FiducialEditDescription;
    FiducialPoints FiducialOldPoints{};  // as stored (or as the imported file gives them)
    FiducialPoints FiducialNewPoints{};  // as edited or re-located
    // How the edit window is shown: 1 edit, 0 view.
    std::int16_t ConfirmMode = 1;
};

inline FiducialWorkingSet FiducialWork;

// The list of fiducial sets of the set window.
class FiducialSetView {
public:
    virtual ~FiducialSetView() = default;
    // Replaces the items; `selected` is the index of the item to select, -1
    // for none.
    virtual void SetSets(const std::vector<PositionListEntry>& items, int selected) = 0;
    // The data value (set number) of the selected item, 0 when none is.
    virtual std::int16_t SelectedSet() const = 0;
};

// What the edit window shows: its frame caption, the description and the
// coordinate texts of the three points (X, Y, Z, W each), and which boxes
// the operator may change.
struct FiducialConfirmFields {
    std::string Caption;
    std::string Description;
    // Each remembers the stored coordinate it was filled with: left alone, it
    // gives that back, not its shown text.
    std::array<std::array<ShownNumber, 4>, 3> Coordinates;
    bool ViewOnly = false;  // nothing editable, no Update
    bool ZEnabled = true;
    bool WEnabled = true;
};

// --- The set window.
// Refills the list and selects the current set (RunOptions.FiducialSetNumber).
void FiducialUpdateSets(FiducialSetView& view);
// The selected set becomes the current one; mode > 0 (the operator's OK)
// also tells the operator, and refuses a stored set that makes no triangle a
// transform can trust (Trans3dPointsLayout), leaving the current set.
void FiducialSaveSelect(std::int16_t mode, FiducialSetView& view);
// "New": a set of the next free number, all three points at the current
// stage position until edited; written on OK and made the current set.
void FiducialMakeNewSet(FiducialSetView& view);
// "View": shows the selected set, nothing editable.
void FiducialView(FiducialSetView& view);
// "Modify": edits the selected set's stored points; its positions stay.
// `automate` (may be null) is the Automate window, whose list is reloaded
// when the set's samples move to a new set.
void FiducialConfirm(FiducialSetView& view, PositionView* automate);
// "Confirm": re-locates the selected set's points on the stage and moves
// every position of the set by the transform from the stored points to the
// re-located ones. Stored points that make no triangle a transform can
// trust (Trans3dPointsLayout) are refused before the stage moves.
void FiducialVerify(FiducialSetView& view, PositionView* automate);
// "Delete": refuses a set that position samples refer to.
void FiducialDelete(FiducialSetView& view);

// The fiducial step of a position file import: `points` are the file's
// three points and `sample.FidDescription` names the file. When the operator
// chooses to transform, the points are re-located on the stage, the sample
// gets a new set number, `points` the re-located points and `translation`
// and `rotation` the transform from the file's points; true is returned.
// No returns false with everything as it was; Cancel throws Abort. File
// points that make no triangle a transform can trust are refused, naming
// the file, before the stage moves.
bool FiducialLoad(PositionSampleRecord& sample, FiducialPoints& points, Trans3dVector& translation,
                  Trans3dMatrix& rotation);

// --- The working set and the edit window.
// Old and new points := `points`; refuses twelve zeros.
void FiducialInitializeFiducials(const FiducialPoints& points);
// Shows the edit window modally on the working set (mode 1 edit, 0 view);
// its Cancel throws Abort.
void FiducialConfirmFiducials(std::int16_t mode);
// Drives the stage to each new point in turn; the operator centres it on the
// mark and the stage position becomes the point. Mode 0 starts the moves as
// from a modal window. Shows the specimen tilt of the three points.
void FiducialVerifyFiducials(std::int16_t mode);
// The edit window's contents for the working set.
FiducialConfirmFields FiducialConfirmLoad(std::int16_t mode);
// The edit window's OK: takes the description and the twelve coordinates
// into the working set; refuses unequal W values on a four-axis stage and
// points outside the stage limits (the window stays open).
void FiducialSaveConfirm(const FiducialConfirmFields& fields);
// The box of one coordinate of one point (1 to 3; axis 1 X … 4 W) as the
// save names it, within its axis's travel.
TypedBox FiducialCoordinateBox(int point, int axis);
// The edit window's "Update" of point row 0..2: the current stage position.
void FiducialUpdate(int row, FiducialConfirmFields& fields);
// Refuses new points of the working set (`points`) outside where the
// stage's axes may read, or that make no triangle (coinciding, or in one
// line within what their single-precision coordinates can tell), naming
// the set.
void FiducialCheckFiducials(const FiducialPoints& points);

}  // namespace tarvelin
