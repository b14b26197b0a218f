#pragma once
// The controls of the graph window "Graph Data" that the x-ray line markers
// and the background model read and fill: the plotted channel and x axis,
// the y range the markers scale on, the hidden line list, the marker option
// and element, and the graph itself.

#include <functional>
#include <string>

#include "base/graph_control.h"
#include "physics/xray_lines.h"

namespace tarvelin {

// Marker options of "KLM Markers".
namespace KLMOption {
inline constexpr int None = 0;
inline constexpr int AnalyzedElements = 1;
inline constexpr int AllElements = 2;
inline constexpr int SpecificElement = 3;
inline constexpr int UserSelectedLines = 4;
}  // namespace KLMOption

struct GraphWindowControls {
    GraphControl* Graph1 = nullptr;
    std::string TextChannel = "0";   // the plotted channel, 0 none
    std::string TextWavescan = "0";  // x axis: 0 other, 1 spectrometer units, 2 angstroms
    // The y axis's maximum minus its minimum, as the graph drew it: kept as a
    // number, never as text another locale could read otherwise.
    double YRange = 0;
    XrayLineList ListXray;
    int OptionKLM = KLMOption::None;
    std::string ComboElement;
    bool CommandXrayEnabled = false;  // "Load Xray Database"
};

}  // namespace tarvelin
