#pragma once
// The x-ray line window's work: its line list filled from the line database
// for a range, a minimum intensity, a voltage and optionally the edges; the
// highlighting of one element's lines; the selection of lines to mark on the
// graph window; and the markers themselves, drawn over a wavescan in
// angstroms or in spectrometer units with the plotted channel's on-peak,
// off-peak and background-model positions.
//
// The windows show and edit the control states held here; the procedures
// work on them, so they run the same with or without a window on screen.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/sample_record.h"
#include "base/typed_number.h"
#include "physics/xray_database.h"

namespace tarvelin {

struct GraphWindowControls;

// A multi-select list of database rows: each entry's text is the row's list
// string, its item data the row's atomic number.
struct XrayLineList {
    std::vector<XrayLineRow> Rows;
    std::vector<bool> Selected;

    void Fill(std::vector<XrayLineRow> rows);
    std::size_t Count() const { return Rows.size(); }
    std::string Item(std::size_t i) const { return XrayListString(Rows.at(i)); }
    std::int16_t ItemData(std::size_t i) const { return Rows.at(i).XrayAtomNum; }
    void DeselectAll() { Selected.assign(Rows.size(), false); }
};

// The controls of the x-ray database window, "Xray Database".
struct XrayWindowControls {
    XrayLineList ListXray;
    // Each box left alone gives back the value it was filled with, not its
    // shown text.
    ShownNumber TextMinimumKLM, TextStart, TextStop, TextKev;
    bool CheckAbsorptionEdges = false;
    bool CommandGraphSelectedEnabled = false;
    std::vector<std::string> ComboElementItems;
    std::string ComboElement;
    // Set by the window while it is open: shows the state after a procedure changed it.
    std::function<void()> Changed;
};

inline XrayWindowControls XrayWindow;

// The window's range (angstroms), its edge option and its voltage, kept
// between openings. The voltage is the window's own: the run's default
// voltage is only where it starts.
struct XrayLineWindowGlobals {
    float XrayRangeStart = 0;
    float XrayRangeStop = 0;
    int ShowAbsorptionEdges = 0;  // 1 lists the edges
    float XrayKiloVolts = 0;      // 0 until the window first loads
    SampleRecord XrayGraphSample;  // the sample shown in the graph window
};

inline XrayLineWindowGlobals XrayLines;

// Main menu "Xray Database": the range 9.8 to 10.1 angstroms the first time,
// then the last one, at the window's voltage. The window shows itself after.
void XrayGetDatabaseLoad();

// Fills the list and the window's boxes; "Graph Selected" is enabled for
// graph flag 1 only. The interference estimate and the wavescan window load
// it too (flag 2), with the window not shown.
void XrayLoad(int graphFlag, int edges, float minimum, float kilovolts, float start, float stop);

// The window's boxes, as the window marks them and their refusals name them.
TypedBox XrayMinimumIntensityBox();
TypedBox XrayStartBox();
TypedBox XrayStopBox();
TypedBox XrayKevBox();

// "Load New Range": checks the window's boxes and loads the range.
void XrayLoadNewRange();

// Selects the entries of the element in the window's element box.
void XrayHighlightElement();

// "Graph Selected": the window's selection goes to the graph's list, which
// marks the lines between the window's start and stop.
void XrayPlotXrayGraphSelected(GraphWindowControls& graph);

void XrayLoadSample(const SampleRecord& sample);

// Fills the window's and the graph's lists for the graph's x range.
void XrayLoadListXray(GraphWindowControls& graph);

// Puts the plotted channel's element into the window's element box when the
// graph marks no lines.
void XrayLoadXrayElement(GraphWindowControls& graph);

// Selects the entries of a list by the graph's marker option.
void XrayPlotXraySelect(XrayLineList& list, const GraphWindowControls& graph);

// Draws the markers: mode 1 "Graph Selected" (start and stop in angstroms),
// mode 2 the graph's repaint (start and stop in the graph's units).
void XrayPlotXray(int mode, float& start, float& stop, const XrayLineList& list, GraphWindowControls& graph);

// Stores a clicked high (1) or low (2) off-peak position.
void XrayPlotChangeOffPeaks(int which, float position, const GraphWindowControls& graph);

// The graph's plotted channel (0 none) and x axis (0 other, 1 spectrometer
// units, 2 angstroms), checked.
std::int16_t XrayGetChannelNumber(const GraphWindowControls& graph, const SampleRecord& sample);
std::int16_t XrayGetWavescanType(const GraphWindowControls& graph);

// Data to device coordinates of the graph, from its layout values.
void XrayPlotConvert(const GraphWindowControls& graph, double x, double y, double& deviceX, double& deviceY);

}  // namespace tarvelin
