#pragma once
// The count times of the run's last sample: on-peak, off-peak, unknown
// maximum count and factor, wavescan, peaking and quick-scan times per
// channel, the beam count time (or beam averages) and the nominal beam. The
// editor's grid is the editing buffer: its cells hold the text the operator
// saw, and the sample and current parameters take what that text says only
// when the window's OK has checked every row and the beam value. A cell
// still showing the working sample's value as its column writes it stands
// for that value itself, so that a row left alone keeps what the file holds.

#include <array>
#include <string>
#include <vector>

#include "acquisition/time_estimate.h"
#include "analysis/sample_lists.h"
#include "base/sample_record.h"
#include "base/typed_number.h"

namespace tarvelin {

// The eight boxes of the count-time dialog, in the order of grid columns 4 to 11.
enum CountTimeBox { BoxOnTime, BoxHiTime, BoxLoTime, BoxUnknownMax, BoxUnknownFactor, BoxWaveTime, BoxPeakTime,
                    BoxQuickTime };
inline constexpr int kCountTimeBoxes = 8;
inline constexpr int kCountTimeGridColumns = 12;

struct CountTimesEditor {
    SampleRecord TimeSample;   // the working copy the grid edits
    SampleRecord TimeSample2;  // the stored sample while saving
    int SelectedChannel = 0;

    // The grid: row 0 the headers, rows 1..AnalyzedChannelCount the channels.
    GridCells Grid;
    // Rows selected in the grid (index = row), read by "Update Selected Elements".
    std::vector<bool> GridSelected;
    bool CheckUpdateSelectedElements = false;

    // The boxes remember the values they were filled with: OK on a box left
    // alone keeps the value, not its rounded text.
    std::string LabelFaradayCountTime;
    ShownNumber TextFaradayCountTime;
    std::string LabelNominalBeam;
    ShownNumber TextNominalBeam;
    TimeEstimate Estimate;

    // The "Count Time Properties" dialog.
    std::string FrameCaption;
    std::array<ShownNumber, kCountTimeBoxes> Text{};
    std::array<bool, kCountTimeBoxes> Enabled{};
};

inline CountTimesEditor CountTimes;

// The dialog's box `box` as its refusals name it (without the element), with
// its range.
TypedBox CountTimeDialogBox(int box);
// The window's beam value (count time or averages) and nominal beam boxes.
TypedBox BeamValueBox();
TypedBox NominalBeamBox();

// Whether the beam value is a count time in seconds (the Omvelt interface
// with its counter-timer board) rather than a number of beam readings.
bool BeamCountTimeIsSeconds();

// The text of the grid's cell of dialog box `box` for `value`: each column
// written one way, whether filled from the run or after an edit.
std::string CountTimesCellText(int box, double value);

// Prepares the window from the run's last sample, run options and current
// parameters; a run without samples gives an empty grid.
void GetTimLoad();
// Fills the dialog from grid row `row` (1..AnalyzedChannelCount); false for
// any other row, when no dialog is to be shown.
bool GetTimSetTimLoadElement(int row);
void GetTimSetTimLoad();
// Checks the dialog's boxes into the grid row of the selected channel; a
// refused value is shown titled "GetTimSetTimSave", naming the box and the
// channel's element, and raises a refusal with the grid as it was.
void GetTimSetTimSave();
// The element of the row the dialog edits, as its refusals name it ("Si ka");
// empty while it edits every selected row.
std::string GetTimSetTimRow();
// The dialog's OK: every selected row with "Update Selected Elements",
// else the clicked one. The boxes are checked once before any row changes.
void GetTimSetTimSaveAll();
// The grid into the working sample.
void GetTimSave2();
// The window's OK: the beam value and every grid row are checked first; then
// the run options, the current parameters and the last sample are written,
// and the sample is corrected and printed to the log.
void GetTimSave();

}  // namespace tarvelin
