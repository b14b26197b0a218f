#pragma once
// The Locate window's procedures: the run's samples by type, the stage
// coordinates of each data line of the chosen sample with its fiducial set,
// the move back to a line, the copy of the coordinates and the export of
// the selected samples' lines as a position file.
//
// The window's controls are held here as state (LocateControls) that the
// window shows and writes the operator's selection back into, so the
// procedures run the same with or without the window on screen. Refusals
// are warnings titled with the procedure's name and raise a refusal.

#include <array>
#include <cstdint>
#include <string>

#include "analysis/analysis_driver.h"
#include "analysis/sample_lists.h"
#include "base/sample_record.h"

namespace tarvelin {

struct LocateControls {
    // The type option: 1 standards, 2 unknowns, 3 wavescans, 0 all samples.
    int OptionType = 0;
    SampleListBox ListLocate;
    // GridLocate: row 0 the headings, row i data line i; columns 0 to 4.
    GridCells GridLocate;
    int GridRow = 0;            // the grid's current row (0 none)
    bool GridRowSelected = false;  // that row is selected
    // The fiducial frame.
    std::string FrameCaption;
    std::string TextDescription;
    std::array<std::array<std::string, 4>, 3> FiducialTexts{};  // [point][X, Y, Z, W]
};

// The grid's rows under its headings: room for 50 data lines.
inline constexpr int kLocateGridLines = 50;

// Prepares the window: refuses a run without samples, lists the samples of
// the type of the run's last sample and selects its last entry.
void TarvFormLocateLoad(LocateControls& c);
// A type option: refills the list, selecting its last entry.
void TarvFormLocateOption(int type, LocateControls& c);
// Shows the data lines and fiducials of the current list entry.
void TarvFormLocateLoadGrid(LocateControls& c);
// Moves the stage to the selected grid line, else the first good line.
void TarvFormLocateGo(LocateControls& c);
// The grid's double-click: moves the stage to the coordinates the grid's
// current row shows.
void TarvFormLocateGotoGridRow(const LocateControls& c);
// The grid as clipboard text: the heading row, then each row whose first
// cell is not blank, cells ended by a tab, rows by CR LF.
std::string TarvFormLocateCopyGrid(const LocateControls& c);
// Exports the selected samples (mode 0 every line, 1 the good lines only)
// to a position file the operator names; the closing box names the samples
// left out.
void TarvFormLocateOutput(int mode, LocateControls& c);
// The position file's text for the selected samples; a sample the file
// cannot load is left out in `left`, by name, and the others are written.
std::string TarvFormLocateOutputPositions(int mode, SampleRecord& sample, const LocateControls& c,
                                          LeftOutSamples& left);

}  // namespace tarvelin
