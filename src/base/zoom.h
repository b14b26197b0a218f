#pragma once
// Zooming a graph by dragging a box, shared by every graph window: the
// corner where the button goes down gives the new x minimum and y maximum,
// the corner where it comes up the x maximum and y minimum. A click without
// dragging changes no axis and only redraws.

#include "base/graph_control.h"

namespace tarvelin {

// A press on the graph: status 1 button down, any other value button up;
// device and data position. Without `negativesAllowed` a new minimum below
// 0 becomes 0.
void ZoomSDKPress(int status, double deviceX, double deviceY, double dataX, double dataY, bool negativesAllowed,
                  GraphControl& graph);
// The pointer moved over the graph.
void ZoomSDKTrack(double deviceX, double deviceY, double dataX, double dataY, GraphControl& graph);
// The zoom box between two device corners.
void ZoomDrawBox(double x1, double y1, double x2, double y2, GraphControl& graph);

}  // namespace tarvelin
