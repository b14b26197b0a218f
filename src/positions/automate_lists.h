#pragma once
// The Automate window's commands on its position list and grid: selecting
// standards, showing, deleting samples and points, and the position plot's
// ranges; each works on the window it is given.

#include <cstdint>
#include <vector>

#include "base/graph_control.h"
#include "database/position_samples.h"
#include "positions/position_view.h"

namespace tarvelin {

// The row of the selected list entry (the current one when it is selected,
// else the first selected); refuses none with the digitizing windows' text.
std::int16_t DigitizeCheckSample(const PositionView& view);

void AutomateSelectStandards(PositionSampleRecord& sample, PositionView& view);
void AutomateDisplayData(PositionSampleRecord& sample, PositionView& view);
void AutomateDeleteSelected(PositionView& view);
void AutomateDeleteAll(PositionView& view);
// Deletes the grid's selected points; only when the grid shows the selected
// sample with all its points.
void AutomateDeletePositions(PositionSampleRecord& sample, const std::vector<int>& gridRows, PositionView& view);

// "Conditions": the run's default conditions in their dialog, stored with
// the run options, then offered for the selected position samples (Yes
// writes them in). A cancelled dialog still asks, about the defaults as they
// stand. The caller then selects the basis "Use Digitized Conditions".
void AutomateGetConditions(PositionView& view);

// Offers to delete every fiducial set that no position sample refers to.
void FiducialDeleteUnreferenced();

// The position plot's axes: the points' extent, the shorter range widened
// at both ends to the longer one.
struct PlotRanges {
    float XMin = 0, XMax = 0, YMin = 0, YMax = 0;
};
PlotRanges AutomatePlotRanges(const std::vector<float>& x, const std::vector<float>& y);

// Draws the closed boundary of the plotted sample over the graph: red, black
// when the graph is drawn in one colour.
void AutomatePlotBoundary(GraphControl& graph, const PositionPointArrays& boundary, int count, bool monochrome);

}  // namespace tarvelin
