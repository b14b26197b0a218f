#pragma once
// The position lists: filling a window's sample list by type, showing a
// sample's conditions, setups and points, re-ordering unknowns and
// wavescans, and driving the stage to a shown point. Each procedure takes
// the window it works on (PositionView); failures are shown titled with the
// procedure's name and raise a refusal.

#include <cstdint>
#include <string>

#include "database/position_samples.h"
#include "positions/position_view.h"

namespace tarvelin {

struct PositionListGlobals {
    // The highest unknown and wavescan numbers of the position database,
    // refreshed by every list fill; new digitized samples count on from them.
    std::int16_t LastPositionUnknownNumber = 0;
    std::int16_t LastPositionWavescanNumber = 0;
    // A new position sample was digitized: the Position Database window
    // reloads its list at its next activation.
    bool PositionReloadFlag = false;
};

inline PositionListGlobals PositionLists;

// "Un    7 Fid  0 name": type prefix, the number right-aligned in at least
// 4 characters, the fiducial set and the name.
std::string PositionListText(const PositionSampleRecord& sample);

// The grid row of a point: number, X, Y, Z (10 characters each), W, grain
// number and autofocus flag.
PositionGridRow PositionGridText(std::int16_t pointNumber, const PositionRecord& point);
// The point a grid row shows, to the precision it shows: what a move or a
// run from the grid is sent to.
PositionRecord PositionGridPoint(const PositionGridRow& row);

// Creates or upgrades the file, and opens the window on the newest sample's
// type.
void PositionLoad(PositionView& view);
void PositionUpdateOption(std::int16_t type, PositionView& view);
// Fills the list with the type's samples and shows the last one.
void PositionLoadType(std::int16_t type, PositionSampleRecord& sample, PositionView& view);
// Fills the list (type 0 or less: every type), ordered by type and then by
// number as numbers.
void PositionLoadList(std::int16_t type, PositionView& view);
// Reads the sample and shows its labels and points; mode 1 leaves the display
// alone when the window already shows that row.
void PositionGetSampleData(std::int16_t mode, std::int16_t row, PositionSampleRecord& sample, PositionView& view);
// Shows the points of the list's current sample as the position database
// holds them now: the grid is read again when the current sample or the
// file's change count differs from what it was read under, whoever wrote
// the file. Returns whether it was read again.
bool PositionShowCurrent(PositionView& view);
// The number of stage points of the type's samples (0 or less: any type),
// also written to the window's count label.
long PositionLoadNumberofPositions(std::int16_t type, PositionView& view);
// Swaps the selected unknown or wavescan with the next (direction 1) or the
// previous (direction 0) item of the list.
void PositionChangeOrder(std::int16_t direction, PositionView& view);
// Swaps the numbers of two unknowns or of two wavescans, in one transaction.
void PositionChangeOrder2(std::int16_t rowOne, std::int16_t rowTwo);
// Moves the stage to the stored point of the grid's current row (without a
// selected cell: the current row, else the first point).
void PositionGotoPosition(std::int16_t row, PositionRecord& point, PositionView& view);
// Moves the stage to the coordinates the grid's selected row shows.
void PositionGotoPosition2(PositionView& view);

// Appends the point to the grid, numbered one past the grid's last row.
void DigitizeLoadPosition(const PositionRecord& point, PositionView& view);

// The row of the sample the window shows (0 for none).
std::int16_t PositionShownRow(const PositionView& view);

}  // namespace tarvelin
