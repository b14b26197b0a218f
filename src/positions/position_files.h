#pragma once
// Position files: the .POS file that carries position samples out of and
// into the position database (three fiducial lines, then one line per stage
// point in the write-list form, each line ended by CR LF), and the
// conversion of a fixed-column custom format #1 file (.LEP) into one.
//
// Writers build the whole file first and put it in place of the chosen file
// only when everything succeeded: a refusal or Cancel leaves an existing
// file as it was. An import checks every line before it stores anything and
// stores everything or nothing: a refused line, a refused point or Cancel
// leaves the position database as it was, a new fiducial set included.
//
// Refusals are warning boxes titled with the procedure's name and raise a
// refusal; Cancel throws a bare Abort without a box.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "database/position_fiducial.h"
#include "database/position_samples.h"
#include "positions/position_view.h"

namespace tarvelin {

// One field of a position file line: a text in double quotes (a double
// quote inside becomes a single quote), a number without blanks (.5, -.25,
// 1.5E-05), an integer as plain digits.
std::string PositionFileText(std::string_view text);
std::string PositionFileNumber(float value);
std::string PositionFileInteger(int value);

// The three fiducial lines.
std::string PositionFileFiducialLines(const FiducialPoints& points);

// One point line in layout 1 or 2 (Settings.PositionImportExportFileType).
struct PositionFileLine {
    std::int16_t Type = 0;
    std::int16_t Number = 0;
    std::string Name;
    float X = 0, Y = 0, Z = 0, W = 0;
    std::int16_t Grain = 1;
    std::int16_t AutoFocus = 0;  // 0 or -1
    std::int16_t SetupNumber = 0;
    std::string FileSetupName;
};
std::string PositionFileLineText(const PositionFileLine& line, std::int16_t layout);

// The layout setting, 1 when it is out of range.
std::int16_t PositionFileLayout();

// Shows (true) and unloads (false) the standard position file names window
// around the file dialogs; the windows library installs it.
std::function<void(bool)>& StdPosWindowSlot();

// "Export Selected Samples".
void AutomateExportFile(PositionSampleRecord& sample, PositionRecord& point, PositionView& view);
// The selected samples' points, as the grid shows them, into `fileName`.
void AutomateExportPositions(const std::string& fileName, PositionSampleRecord& sample, PositionRecord& point,
                             PositionView& view);

// "Import from ASCII File".
void AutomateImportFile(PositionSampleRecord& sample, PositionRecord& point, PositionView& view);
// Reads `fileName` into the position database; returns the number of point
// lines read.
int AutomateImportPositions(const std::string& fileName, PositionSampleRecord& sample, PositionRecord& point,
                            PositionView& view);

// The beam-deflection centre of a sample: the middle of its points' extent
// in X and Y, the stage's Z and W.
void AutomateUpdateBeamCenter(std::int16_t row);

// "Load Custom Position Format #1".
void AutomateCustomFormat1Load();
// Converts the .LEP file into the .POS file.
void AutomateCustomFormat1Input(const std::string& lepFileName, const std::string& posFileName);

}  // namespace tarvelin
