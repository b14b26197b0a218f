#pragma once
// The start-position selection after a peak-center pre-scan: each selected
// element's scan is shown on its spectrometer's graph and the operator sets
// where its search starts with a scroll bar ("FormSELECT"), or skips the
// element.

#include <cstdint>
#include <string>

#include "base/sample_record.h"

namespace tarvelin {

class GraphControl;

// The scroll bar of the selection window: the stored on-peak position sits
// in the middle, the ends at half the peak-scan width to either side.
inline constexpr int kSelectScrollMin = 0;
inline constexpr int kSelectScrollMax = 32767;
inline constexpr int kSelectScrollStart = 16384;
inline constexpr int kSelectScrollSmallChange = 50;
inline constexpr int kSelectScrollLargeChange = 1000;

struct PeakSelectWindowState {
    // The position offered (the element's on-peak position) while the window
    // is open, then the position chosen.
    float SelectPosition = 0;
    std::int16_t SelectMotor = 0;
    std::int16_t SelectChannel = 0;
    // The position the scroll bar points at now, and its text.
    float ShownPosition = 0;
    std::string LabelPosition;
    std::string Frame1Caption;
};

inline PeakSelectWindowState PeakSelectWindow;

// Called when the pre-scan of a peak center has ended: lets the operator
// choose the start position of every element of `sample` the pre-scan
// scanned (PreScanChannelCounted: during automation on assigned standards,
// only those assigned to `standard`, the standard being peaked).
// A cancelled element is deselected. With none left: "No elements to
// perform a peak center on" (titled "PeakSelectPeak", Abort).
void PeakSelectPeak(std::int16_t standard, SampleRecord& sample);

// The scroll bar at `value`: the position it points at into ShownPosition
// and LabelPosition, and a line at it on the spectrometer's graph. Returns
// the position.
float PeakUpdatePosition(int value);

// The window's OK: the shown position becomes the chosen one, as the
// number it is (not as read back from its text).
void PeakSelectAccept();

// Draws a vertical line across the plot area of `graph` at data x
// `position`, mapping positions linearly between the graph's axis limits.
void PeakDrawPositionLine(GraphControl& graph, double position);

}  // namespace tarvelin
