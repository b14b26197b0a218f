#pragma once
// The records of the position database and the operations on its samples,
// stage points and boundary points. Every operation opens the file itself
// (Files.PositionDatabaseFile, the program folder's POSITION.MDB when it is
// empty) and closes it before it returns; a refusal is a warning titled with
// the operation's name, nothing written, and the refusal raised.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/one_based.h"
#include "base/sample_record.h"

namespace tarvelin {

// Most position samples the file takes.
inline constexpr int MAXPOSITIONSAMPLES = 1000;

// One position sample: a Sample row and its Multiple rows.
struct PositionSampleRecord {
    using Int = std::int16_t;
    Int RowOrder = 0;
    Int Types = 0;  // 1 standard, 2 unknown, 3 wavescan
    Int Numbers = 0;
    std::string Names;         // stored at most 64 characters
    std::string Descriptions;  // stored at most 255 characters
    float TakeOffs = 0;
    float KiloVolts = 0;
    float BeamCurrents = 0;
    float BeamSizes = 0;
    Int FiducialSets = 0;       // 0 none
    std::string FidDescription;  // filled from the fiducial set, never stored with the sample
    Int SetupNumbers = 0;
    std::string FileSetupNames;  // stored at most 128 characters
    Int FileSetupNumbers = 0;
    float Magnification = 0;
    Array1<float, MAXAXES> BeamCenter{};  // X, Y, Z, W
    Int MultipleSetupCount = 0;
    std::vector<Int> MultipleSetupNumbers;  // entries 1..MultipleSetupCount at [0..]
    Int ColumnConditionMethods = 0;         // 0 analytical conditions, 1 column condition string
    std::string ColumnConditionStrings;     // stored at most 64 characters
};

// One stage point.
struct PositionRecord {
    float StageX = 0, StageY = 0, StageZ = 0, StageW = 0;
    std::int16_t GrainNumber = 0;  // greater than 0
    bool AutoFocus = false;
};

// An item of a list box: its text and its data value.
struct PositionListEntry {
    std::string Text;
    std::int16_t Data = 0;
    friend bool operator==(const PositionListEntry&, const PositionListEntry&) = default;
};

// Coordinates of several points, point i at [i - 1].
struct PositionPointArrays {
    std::vector<float> X, Y, Z, W;
};

// ---------------------------------------------------------------- samples

// Adds the sample under `row` with its multiple setups, in one transaction.
// Refuses a full file, a second standard of the same number and a row in use.
void PositionAddSample(std::int16_t row, const PositionSampleRecord& sample);
// Rewrites the stored fields (all but RowOrder, Types, Numbers) and replaces
// the multiple setups.
void PositionEditSample(std::int16_t row, const PositionSampleRecord& sample);
// Rewrites several samples (each under its RowOrder) as PositionEditSample
// does, in one transaction: a failure at any of them writes none.
void PositionEditSamples(const std::vector<PositionSampleRecord>& samples);
// Reads the sample and its multiple setups; FidDescription is left alone.
void PositionGetSample(std::int16_t row, PositionSampleRecord& sample);
// Every position sample that has a sample, multiple or file setup assigned
// (the Automate window's setups), in row order: what the automation may make
// its new samples from. None when the file does not exist.
std::vector<PositionSampleRecord> PositionSamplesWithSetups();
// Deletes the sample with its points, boundary points and multiple setups.
void PositionDeleteSample(std::int16_t row, std::int16_t& type);
// Deletes several samples so, in one transaction: every row is found first,
// and a failure at any deletes none. `type` is the last row's type.
void PositionDeleteSamples(const std::vector<std::int16_t>& rows, std::int16_t& type);
// The highest row plus 1; 1 in an empty file.
void PositionGetNewRow(std::int16_t& row);
// The type of the sample with the highest row; 0 for none; 1 when the file
// does not exist (it is not created).
void PositionGetLastType(std::int16_t& type);
// The row of the standard's position sample (0 for none) and its point count.
void PositionCheckStandard(std::int16_t standardNumber, std::int16_t& row, std::int16_t& count);

// ---------------------------------------------------------------- stage points

// Refuses a point the automation could not be sent to: a configured axis
// past its motor's travel, named with its value and the travel; the
// refusal's box is titled `title`. `where` as for PositionAddPosition.
void PositionCheckPointTravel(std::string_view title, const PositionRecord& point, std::string_view where = {});
// PositionCheckPointTravel, and a grain number below 1 refused.
void PositionCheckPoint(std::string_view title, const PositionRecord& point, std::string_view where = {});
// Checks the point (PositionCheckPoint, and a point number the sample does
// not have yet) and appends it; W is rounded to a whole number, halves
// upward.
// `where` (" on line 7 in C.POS") follows its refusals of the point's own
// values, for a point read from a file.
void PositionAddPosition(std::int16_t row, std::int16_t pointNumber, const PositionRecord& point,
                         std::string_view where = {});
// While one is alive, PositionAddPosition writes through its open file
// inside its one transaction instead of a transaction per point: the points
// one command computes together cost one disk sync. Whatever was added is
// kept when it ends, also after a refused point. Nothing else may open the
// position database while it is alive.
class PositionPointBatch {
public:
    PositionPointBatch();
    ~PositionPointBatch();
    PositionPointBatch(const PositionPointBatch&) = delete;
    PositionPointBatch& operator=(const PositionPointBatch&) = delete;
    // Commits and closes; the destructor does it when not called.
    void End();

private:
    struct Open;
    Open* open_ = nullptr;
};
// One point; point number 0 reads the sample's first point in stored order.
void PositionGetPosition(std::int16_t row, std::int16_t pointNumber, PositionRecord& point);
// Every point of the sample with its number, in ascending point number
// (none for a sample without points).
std::vector<std::pair<std::int16_t, PositionRecord>> PositionGetSamplePoints(std::int16_t row);
// Every point of the sample in ascending point number.
void PositionGetSampleDataOnly(std::int16_t row, int& count, PositionPointArrays& points,
                               std::vector<std::int16_t>& pointNumbers);
// Deletes one point (number greater than 0) or all (0); a sample left without
// points loses its boundary too.
void PositionDeleteSamplePositions(std::int16_t row, std::int16_t pointNumber);
// Deletes several points (each number greater than 0) of the sample so, in
// one transaction: a failure deletes none.
void PositionDeleteSamplePoints(std::int16_t row, const std::vector<std::int16_t>& pointNumbers);
// The number of the sample's points; a row of 0 or less is refused.
int PositionGetNumberOfRows(std::int16_t row);
// The extent of the sample's points; 1e20 and -1e20 when it has none.
void PositionGetMinMax(std::int16_t row, float& xMinimum, float& xMaximum, float& yMinimum, float& yMaximum);

// ---------------------------------------------------------------- boundary points

// Mode 1 reads the sample's boundary points (count 0 leaves the arrays
// alone); mode 2 replaces them by the first `count` of the arrays.
void PositionDigitize(std::int16_t mode, std::int16_t row, int& count, PositionPointArrays& points);
// The samples that have boundary points: "St", "Un" or "Wa", the number in 4
// characters, " Fid ", the fiducial set in 2, a blank and the name; the data
// value is the row. The list shows its last item selected.
std::vector<PositionListEntry> PositionPolygonLoadAvailable();
// The sample's boundary points, and the rows of the boundary grid below its
// heading: the point number, then X, Y and Z formatted for the grid.
void PositionPolygonLoadSelected(std::int16_t row, int& count, PositionPointArrays& points,
                                 std::vector<std::vector<std::string>>& gridRows);

}  // namespace tarvelin
