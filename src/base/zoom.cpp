/*
 * Turns a mouse drag into new axis ranges, with the drag's state held in the shared Zoom record
 * between calls. ZoomSDKPress with status 1 stores the starting corner, ZoomSDKTrack moves the box
 * while a drag is active, and a press call with another status ends the drag, sets the axes and
 * redraws. Moves that come without a preceding button-down are ignored.
 */
#include "base/zoom.h"

#include <algorithm>
#include <cmath>

#include "base/errors.h"
#include "base/plot_globals.h"
#include "base/search.h"

namespace tarvelin {

void ZoomDrawBox(double x1, double y1, double x2, double y2, GraphControl& graph) {
    RunTimeGuard("ZoomDrawBox", [&] {
        // The box is passed as lowest corner, width and height, so any drag direction works: (50,
        // 80) to (20, 30) gives 20, 30, 30, 50.
        graph.GSBox2D(std::min(x1, x2), std::min(y1, y2), std::fabs(x2 - x1), std::fabs(y2 - y1), 1, 15);
    });
}

void ZoomSDKPress(int status, double deviceX, double deviceY, double dataX, double dataY, bool negativesAllowed,
                  GraphControl& graph) {
    RunTimeGuard("ZoomSDKPress", [&] {
        if (status == 1) {
            Zoom.ZoomFirstTrack = true;
            Zoom.ZoomActive = true;
            Zoom.ZoomStartX = deviceX;
            Zoom.ZoomStartY = deviceY;
            Zoom.ZoomXMin = dataX;
            Zoom.ZoomYMax = dataY;
            return;
        }
        // Both flags are read before ZoomActive is cleared. If the pointer never moved, no box was
        // drawn.
        const bool drawn = Zoom.ZoomActive && !Zoom.ZoomFirstTrack;
        const bool wasActive = Zoom.ZoomActive;
        Zoom.ZoomActive = false;
        if (drawn) ZoomDrawBox(Zoom.ZoomStartX, Zoom.ZoomStartY, Zoom.ZoomEndX, Zoom.ZoomEndY, graph);
        if (wasActive) {
            Zoom.ZoomXMax = dataX;
            Zoom.ZoomYMin = dataY;
            // Applies to the minimum only: -3 to 12 becomes 0 to 12.
            const auto floor = [&](double v) { return !negativesAllowed && v < 0 ? 0.0 : v; };
            if (!MiscDifferenceIsSmall(static_cast<float>(Zoom.ZoomYMax), static_cast<float>(Zoom.ZoomYMin), 1e-5f))
                graph.SetYAxisRange(floor(Zoom.ZoomYMin), Zoom.ZoomYMax);
            if (!MiscDifferenceIsSmall(static_cast<float>(Zoom.ZoomXMax), static_cast<float>(Zoom.ZoomXMin), 1e-5f))
                graph.SetXAxisRange(floor(Zoom.ZoomXMin), Zoom.ZoomXMax);
        }
        graph.GSSetROP(0);
        graph.Draw();
    });
}

void ZoomSDKTrack(double deviceX, double deviceY, double /*dataX*/, double /*dataY*/, GraphControl& graph) {
    RunTimeGuard("ZoomSDKTrack", [&] {
        if (!Zoom.ZoomActive) return;
        // The first move has no earlier box to deal with. Later moves draw the old corners once
        // more before overwriting them.
        if (Zoom.ZoomFirstTrack) {
            Zoom.ZoomEndX = deviceX;
            Zoom.ZoomEndY = deviceY;
            ZoomDrawBox(Zoom.ZoomStartX, Zoom.ZoomStartY, Zoom.ZoomEndX, Zoom.ZoomEndY, graph);
            Zoom.ZoomFirstTrack = false;
            return;
        }
        ZoomDrawBox(Zoom.ZoomStartX, Zoom.ZoomStartY, Zoom.ZoomEndX, Zoom.ZoomEndY, graph);
        graph.GSSetROP(2);
        Zoom.ZoomEndX = deviceX;
        Zoom.ZoomEndY = deviceY;
        ZoomDrawBox(Zoom.ZoomStartX, Zoom.ZoomStartY, Zoom.ZoomEndX, Zoom.ZoomEndY, graph);
    });
}

}  // namespace tarvelin
