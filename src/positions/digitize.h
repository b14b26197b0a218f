#pragma once
// Digitizing stage points into the position sample selected in the Automate
// window: single points, linear traverses, rectangular and polygon grids and
// clusters of random points, with the checks of the selected sample, the
// creation of position samples and the update of a sample's beam-deflection
// centre. The Digitize window and its parameter dialogs hold their controls
// as texts in the field structs below and call these procedures for the
// work; refusals are warnings titled with the procedure's name, then Abort.
//
// The generators hand each point they produce to a sink. The commands'
// sink collects the points; once made they are stored with the status box
// showing "Storing position k of n" at a human pace, each stretch between
// two showings one transaction, so a Cancel there keeps exactly the points
// stored before it, each whole. A test's sink just collects the points.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "acquisition/moves.h"
#include "base/one_based.h"
#include "base/plan3d.h"
#include "base/typed_number.h"
#include "database/position_samples.h"
#include "positions/position_view.h"

namespace tarvelin {

// The digitizing settings: they live for the program run (never saved) and
// prefill the dialogs the next time. Coordinates in stage units, step sizes
// and distances in microns.
struct DigitizeSettingsState {
    StageArray TraverseStart{}, TraverseStop{}, TraverseIncrement{};
    long TraverseNumberOfPoints = 0;
    float TraverseStepSize = 0;
    bool TraverseUseStepSize = false;

    StageArray GridStart{}, GridStop{}, GridIncrement{};
    Array1<float, 2> GridStepSizes{};
    long GridXSteps = 0, GridYSteps = 0;

    // The polygon boundary, point i at [i - 1] of each array.
    int BoundaryCount = 0;
    PositionPointArrays Boundary;
    bool GridUseAveragedZ = false;
    Plan3dCoefficients PlaneCoefficients{};
    float BoundaryExteriorX = 0, BoundaryExteriorY = 0;

    // 0 takes its default when the cluster dialog opens.
    long ClusterNumberOfPoints = 0;
    float ClusterMinimumDistance = 0;
    long ClusterBoundaryNumberOfPoints = 0;
    bool ClusterSaveBoundary = true;
    int ClusterShape = 0;  // 0 round, 1 square
    float ClusterDiameter = 0;
    float ClusterWidth = 0;
};

inline DigitizeSettingsState DigitizeSettings;

// The last point number a position sample holds: its points are numbered
// from 1 in a 16-bit integer.
inline constexpr long kMaxPointNumber = 32767;

// Most boundary points a polygon holds.
inline constexpr int kMaxBoundaryPoints = 32000;

// --- The Digitize window as the procedures see it.
struct DigitizeFields {
    int Type = 1;  // the "Sample Type" option: 1 standard, 2 unknown, 3 wavescan
    // The item data of the selected standard (an index into the run's
    // standard list), 0 when none is selected.
    int SelectedStandard = 0;
    std::string SampleName, SampleDescription;
    std::string GrainNumber = " 1";
    bool AutoFocus = false;
    std::string FiducialSetupNumber;
};

struct DigitizeContext {
    PositionView& view;  // the Automate window's position list and points grid
    DigitizeFields& fields;
    // Hides (false) or shows again (true) the Automate window while a
    // generator runs.
    std::function<void(bool)> automateVisible;
    PositionSampleRecord sample{};  // the working sample record
};

// A generated point goes here; a refusal stops the generator (Abort).
using DigitizePointSink = std::function<void(const PositionRecord&)>;

// The points from `Start` towards `End` by `Step` (its sign the direction),
// `Steps` steps: every generator's points along an axis (a traverse, a grid
// or polygon row and column, a cluster outline's angles). Point i is worked
// out from its index, Start + i x Step in double rounded once to a single,
// so no rounding gathers along a row; the last one is End itself when
// Start + Steps x Step lies within DigitizeStepTolerance of it (the span a
// whole number of steps), so a row typed to the end of the travel ends on
// that end and not a rounding past it.
struct DigitizeSteps {
    float Start = 0, End = 0, Step = 0;
    long Steps = 0;
    float At(long i) const;
    // Whether the last point is End: the span a whole number of steps.
    bool ReachesEnd() const;
};
// A thousandth of the step, widened by what a single-precision step may
// carry over `steps` steps (FLT_EPSILON x steps of it).
double DigitizeStepTolerance(float step, long steps);

// The candidates of a grid that lie off the stage travel, which the
// generator skips: how many, and on which axes (1 X, 2 Y, 3 Z).
struct DigitizeOffTravel {
    long Points = 0;
    std::array<bool, 4> Axes{};  // [1] to [3]
};

// The point template of the window: grain number (read as a decimal and
// rounded) and autofocus flag.
PositionRecord DigitizePointTemplate(const DigitizeFields& fields);

// "Referenced To Fiducial Set: 0, Setup Number: 0 and File Setup: NONE ...".
std::string DigitizeLoadFiducialSetupNumber();

// The selected sample must exist; the append question when it has points
// (No stops quietly).
std::int16_t DigitizeCheckPositions(const PositionView& view);
// Stores the point under the selected sample, numbered one past the grid's
// last row, then appends its grid row.
void DigitizeAddPosition(const PositionRecord& point, PositionView& view);
// Refuses (titled `title`), before anything is stored, `count` more points
// than the selected sample can still number after the grid's last point.
void DigitizeCheckRoom(std::string_view title, const PositionView& view, long count);
// The sample's magnification and beam-deflection centre from the
// instrument and its points; a sample without points keeps its centre's X
// and Y.
void DigitizeUpdateForBeamDeflection(std::int16_t row);

void DigitizeRandomPosition(DigitizeContext& context);
void DigitizeNewSample(DigitizeContext& context);
// Selects the standard's position sample; returns its row, 0 when it has none.
std::int16_t DigitizeNewStandard(DigitizeContext& context);
// The grain label and AutoFocus box from the last point the grid shows of
// the sample of `row` (" 1" and cleared when it shows none).
void DigitizeGrainFromGrid(DigitizeContext& context, std::int16_t row);

// --- Traverse dialog.
// The boxes of positions and steps remember the values they were filled
// with: left alone, they give those back, not their shown text.
struct TraverseFields {
    std::array<ShownNumber, 3> Start, Stop;  // X, Y, Z boxes
    std::string TotalDistance, DistanceInMicrons;
    bool UseStepSize = false;
    std::string NumberOfPoints;
    ShownNumber StepSizeInMicrons;
    std::string FractionalStepsRemaining, MicronsRemaining;
};

// Reads the stage into TraverseStart (which 1) or TraverseStop (2) and
// writes its X, Y and Z into `boxes`.
void DigitizeGetPosition(int which, std::array<ShownNumber, 3>& boxes);
void DigitizeLoadTraverse(TraverseFields& fields);
void DigitizeUpdateDistance(TraverseFields& fields);
void DigitizeUpdateTraverse(int mode, TraverseFields& fields);
void DigitizeSaveTraverse(const TraverseFields& fields);
// The traverse's N points from its start to its stop, each axis by its
// increment (DigitizeSteps). Returns false when cancelled.
bool DigitizeTraversePoints(const PositionRecord& base, const DigitizePointSink& add);
// The "Linear Traverse" command; `dialog` shows the prepared dialog modally
// and returns false on Cancel.
void DigitizeLinearTraverse(DigitizeContext& context, const std::function<bool()>& dialog);

// --- Rectangular grid dialog.
struct GridFields {
    std::array<ShownNumber, 3> Start, Stop;
    std::string XTotalDistance, XDistanceInMicrons, YTotalDistance, YDistanceInMicrons;
    ShownNumber XStep, YStep;
    std::string XNumberOfPoints, YNumberOfPoints, TotalPoints;
};

void DigitizeLoadGrid(GridFields& fields);
void DigitizeUpdateDistance(GridFields& fields);
void DigitizeUpdateGrid(GridFields& fields);
void DigitizeSaveGrid(const GridFields& fields);

// --- Polygon grid dialog.
struct PolygonFields {
    bool UseAveragedZ = false;
    ShownNumber XStep, YStep;
    std::string XNumberOfPoints, YNumberOfPoints;
    std::string NumberOfPoints, Tilt;
    bool TestVisible = false;
};
// A boundary grid row: number, X, Y, Z.
using BoundaryRow = std::array<std::string, 4>;

void DigitizeLoadGrid(PolygonFields& fields);
void DigitizeUpdateGrid(PolygonFields& fields);
void DigitizeSaveGrid(const PolygonFields& fields);
BoundaryRow DigitizeBoundaryRow(int point);
void DigitizeAddPolygonPosition();
// Reads TEST3D.DAT of the program folder, three numbers per point.
void DigitizeTestPolygon();
void DigitizeGetMinMax(float& xMinimum, float& xMaximum, float& yMinimum, float& yMaximum);
void DigitizeCalculatePoints(PolygonFields& fields);
std::string DigitizeCalculateSDTilt();
// The polygon plot's ranges, both axes spanning the same distance.
struct PolygonPlotRanges {
    float XMin = 0, XMax = 0, YMin = 0, YMax = 0;
};
PolygonPlotRanges DigitizePlotPolygonRanges();

// The raster (mode 1 rectangular, 2 polygon); action 1 hands each accepted
// point to `add` with a status line and a look at the stop flag, action 2
// counts. Returns the accepted points, 0 when stopped early. A point off the
// stage travel (X, Y, and a polygon's Z) is skipped and, when `offTravel` is
// given, counted there.
long DigitizeCalculate(int mode, int action, const PositionRecord& base, const DigitizePointSink& add,
                       DigitizeOffTravel* offTravel = nullptr);
// The operator's word on a grid's points off the travel, asked before
// anything is stored: none within it is refused; otherwise Yes digitizes
// the `accepted` points within it and No stops (Abort) with nothing stored.
void DigitizeConfirmOffTravel(const DigitizeOffTravel& off, long accepted);
// The "Rectangular Grid" (mode 1) and "Polygon Grid" (mode 2) commands.
void DigitizeGrid(int mode, DigitizeContext& context, const std::function<bool()>& dialog);

// --- Cluster dialog.
struct ClusterFields {
    // The boxes of distances remember the settings they were filled with:
    // left alone, they give those back, not their shown text.
    std::string NumberOfPoints;
    ShownNumber MinimumDistance;
    std::string BoundaryNumberOfPoints;
    bool SaveBoundary = true;
    int Shape = 0;
    ShownNumber Diameter, Width;
};

ClusterFields DigitizeClusterLoad();
// The cluster dialog's number boxes as its save names them.
struct ClusterBoxes {
    TypedBox Points, MinimumDistance, BoundaryPoints, Diameter, Width;
};
const ClusterBoxes& DigitizeClusterBoxes();
// The number of points of a traverse: at least two, at most as many as a
// position sample can number.
TypedBox DigitizeTraversePointsBox();
// Reads every box before it keeps any: a refusal leaves the settings as they
// were.
void DigitizeClusterSave(const ClusterFields& fields);
// How a cluster's drawing ended: every point drawn, cancelled by the
// operator, or crowded out (no acceptable point in 20000 tries).
enum class ClusterEnd { Done, Cancelled, Crowded };
// Draws points about the centre (stage X, Y, Z, W) until the settings'
// number is reached; each goes to `add` at once, so that the points found
// before a cancel or a crowded end are kept.
ClusterEnd DigitizeClusterGenerate(const StageArray& centre, const PositionRecord& base, const DigitizePointSink& add);
// The warning of a crowded cluster, saying how many points were kept.
std::string ClusterCrowdedText(long kept);
void DigitizeClusterBoundary(int& count, PositionPointArrays& outline, const StageArray& centre);
// Refuses, before any point is drawn, a cluster about `centre` whose area
// (its diameter or width across, on X and on Y) reaches past the stage
// travel: each of its points and its outline would lie within it only by
// chance.
void DigitizeClusterCheckTravel(const StageArray& centre);
void DigitizeCluster(DigitizeContext& context, const std::function<bool()>& dialog);

// Keeps the Automate window hidden and the status box up while the points of
// one command are made and stored.
class DigitizeRun {
public:
    explicit DigitizeRun(DigitizeContext& context);
    ~DigitizeRun();
    DigitizeRun(const DigitizeRun&) = delete;
    DigitizeRun& operator=(const DigitizeRun&) = delete;
    // Hides the status box and shows the Automate window again.
    void End();

private:
    DigitizeContext& context_;
    bool ended_ = false;
};

}  // namespace tarvelin
