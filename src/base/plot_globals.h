#pragma once
// The state the plot windows share: the off-peak positions a wavescan graph
// shows and edits, the print options of the plot window, and whether the
// background-model window is up over the graph.

#include "base/one_based.h"

namespace tarvelin {

struct PlotGlobalState {
    float PlotHiPeak = 0;  // spectrometer units
    float PlotLoPeak = 0;
    bool ForceBlackAndWhite = false;   // "Force Black and White Print"
    bool OffPeakMarkerLabels = false;  // "Off Peak Labels"
    bool PlotPrintMode = false;        // print the graph as soon as it is shown
    // The background-model window: shown over the graph, and its model
    // choice (7 "Polynomial" draws the fit positions on the graph).
    bool ModelWindowVisible = false;
    int ModelWindowType = 0;
};

inline PlotGlobalState PlotGlobals;

// The zoom box of every graph window, during one drag: device corners and
// data corners.
struct ZoomState {
    bool ZoomActive = false;
    bool ZoomFirstTrack = false;
    double ZoomStartX = 0, ZoomStartY = 0, ZoomEndX = 0, ZoomEndY = 0;
    double ZoomXMin = 0, ZoomYMax = 0, ZoomXMax = 0, ZoomYMin = 0;
};

inline ZoomState Zoom;

}  // namespace tarvelin
