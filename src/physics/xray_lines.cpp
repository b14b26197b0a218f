/*
 * Fills the x-ray line window, carries its rows and selection to the graph window and draws line,
 * edge and peak markers over a wavescan. The procedures share state: XrayWindow holds the boxes
 * and the list, XrayLines the kept range, voltage and sample, PlotGlobals and BackgroundModel the
 * off-peak and model positions. XrayLoadSample must store the sample before lists are loaded,
 * selected or drawn for a graph. XrayConvertSpecAng links the two kinds of axis: mode 1 gives
 * angstroms, mode 2 spectrometer units.
 */
#include "physics/xray_lines.h"

#include <cmath>
#include <limits>
#include <optional>

#include "base/config_tables.h"
#include "base/errors.h"
#include "base/hardware_lookups.h"
#include "base/operator.h"
#include "base/plot_globals.h"
#include "base/quantity_ranges.h"
#include "base/search.h"
#include "base/settings.h"
#include "base/text.h"
#include "base/typed_number.h"
#include "base/waits.h"
#include "physics/background_models.h"
#include "physics/graph_window.h"
#include "physics/spectrometer_positions.h"

namespace tarvelin {

namespace {

// Palette indices of the markers.
struct MarkerColours {
    int onPeak = 15, currentOffPeak = 14, line = 4, edge = 5, storedOffPeak = 13, model = 12;
};

// Changed is empty while no window is open, and calling an empty std::function throws, so it is
// tested first.
void WindowChanged() {
    if (XrayWindow.Changed) XrayWindow.Changed();
}

}  // namespace

TypedBox XrayMinimumIntensityBox() { return quantity::kMinimumKLMIntensity.Box("Minimum Intensity"); }
// Start and stop share one range and neither has to be the smaller, since XrayLoadDatabase puts
// them in order.
TypedBox XrayStartBox() { return quantity::kXrayLineAngstroms.Box("Start Angstroms"); }
TypedBox XrayStopBox() { return quantity::kXrayLineAngstroms.Box("Stop Angstroms"); }
TypedBox XrayKevBox() { return quantity::kKilovolts.Box("KeV"); }

void XrayLineList::Fill(std::vector<XrayLineRow> rows) {
    Rows = std::move(rows);
    // The flags run parallel to Rows. Sizing them with each fill keeps every row index valid for
    // both and drops the selection made on the earlier rows.
    Selected.assign(Rows.size(), false);
}

void XrayLoad(int graphFlag, int edges, float minimum, float kilovolts, float start, float stop) {
    // The query fills a local first: if it throws, the list and the boxes still show the earlier
    // range.
    std::vector<XrayLineRow> rows = XrayLoadDatabase(edges, minimum, kilovolts, start, stop);
    XrayWindow.ListXray.Fill(std::move(rows));
    // The box takes the setting, not the minimum passed in, so a caller can load with another
    // minimum without it appearing as the user's own.
    XrayWindow.TextMinimumKLM = ShownGeneral(Settings.MinimumKLMDisplay);
    XrayWindow.TextStart = ShownGeneral(start);
    XrayWindow.TextStop = ShownGeneral(stop);
    XrayWindow.TextKev = ShownGeneral(kilovolts);
    XrayWindow.CheckAbsorptionEdges = XrayLines.ShowAbsorptionEdges == 1;
    XrayWindow.CommandGraphSelectedEnabled = graphFlag == 1;
    // Emptied before filling, as the window is loaded many times in a run and each load would
    // otherwise add the whole element list again.
    XrayWindow.ComboElementItems.clear();
    for (int z = 1; z <= MAXELM; ++z) XrayWindow.ComboElementItems.push_back(Tables.ElementDisplaySymbols[z]);
    XrayWindow.ComboElement.clear();
    WindowChanged();
    MiscDoEvents(1);
}

void XrayGetDatabaseLoad() {
    // Zero marks a value that has not been set. Later calls keep what the last load left,
    // including a range and voltage taken from a graph by XrayLoadListXray.
    if (XrayLines.XrayRangeStart == 0) XrayLines.XrayRangeStart = 9.8f;
    if (XrayLines.XrayRangeStop == 0) XrayLines.XrayRangeStop = 10.1f;
    if (XrayLines.XrayKiloVolts == 0) XrayLines.XrayKiloVolts = Settings.DefaultKiloVolts;
    XrayLoad(2, XrayLines.ShowAbsorptionEdges, Settings.MinimumKLMDisplay, XrayLines.XrayKiloVolts,
             XrayLines.XrayRangeStart, XrayLines.XrayRangeStop);
}

void XrayLoadNewRange() {
    constexpr const char* title = "XrayLoadNewRange";
    // Every box is checked before any is taken. The minimum's range is the
    // settings file's, so that a value the window takes is one the program
    // starts with too.
    const float minimum = CheckedShownSingle(title, XrayMinimumIntensityBox(), XrayWindow.TextMinimumKLM);
    const float kilovolts = CheckedShownSingle(title, XrayKevBox(), XrayWindow.TextKev);
    const float start = CheckedShownSingle(title, XrayStartBox(), XrayWindow.TextStart);
    const float stop = CheckedShownSingle(title, XrayStopBox(), XrayWindow.TextStop);
    Settings.MinimumKLMDisplay = minimum;
    XrayLines.XrayKiloVolts = kilovolts;
    XrayLines.XrayRangeStart = start;
    XrayLines.XrayRangeStop = stop;
    XrayLines.ShowAbsorptionEdges = XrayWindow.CheckAbsorptionEdges ? 1 : 0;
    // Only the list is refilled. Going through XrayLoad would also clear the chosen element and
    // set "Graph Selected" anew from a graph flag.
    XrayWindow.ListXray.Fill(XrayLoadDatabase(XrayLines.ShowAbsorptionEdges, minimum, kilovolts, start, stop));
    WindowChanged();
}

void XrayHighlightElement() {
    XrayLineList& list = XrayWindow.ListXray;
    // The symbol is cut from columns 1 and 2 of the entry, where a one-letter symbol carries a
    // blank. Each flag is assigned rather than only set, so entries of an element chosen earlier
    // lose their selection.
    for (std::size_t i = 0; i < list.Count(); ++i)
        list.Selected[i] = MiscStringsAreSame(list.Item(i).substr(0, 2), XrayWindow.ComboElement);
    WindowChanged();
}

void XrayPlotXrayGraphSelected(GraphWindowControls& graph) {
    constexpr const char* title = "XrayPlotXrayGraphSelected";
    // Not const, because XrayPlotXray may convert and limit both in place; the boxes themselves
    // keep their angstroms.
    float start = CheckedShownSingle(title, XrayStartBox(), XrayWindow.TextStart);
    float stop = CheckedShownSingle(title, XrayStopBox(), XrayWindow.TextStop);
    const XrayLineList& window = XrayWindow.ListXray;
    // XrayLoadNewRange refills the window's list alone, so the two lists can differ in length and
    // the copy stops at the end of the shorter one.
    for (std::size_t i = 0; i < window.Count() && i < graph.ListXray.Count(); ++i)
        graph.ListXray.Selected[i] = window.Selected[i];
    if (graph.Graph1) graph.Graph1->Draw();
    XrayPlotXray(1, start, stop, window, graph);
}

void XrayLoadSample(const SampleRecord& sample) { XrayLines.XrayGraphSample = sample; }

void XrayLoadListXray(GraphWindowControls& graph) {
    const SampleRecord& sample = XrayLines.XrayGraphSample;
    const float kilovolts = sample.KiloVolts;
    // The voltage of the graphed sample replaces the window's kept one, so it is also what
    // XrayGetDatabaseLoad uses next.
    XrayLines.XrayKiloVolts = kilovolts;
    // Value 2 is the low end of the x axis and value 1 the high end, the same reading as in
    // XrayPlotConvert.
    float start = static_cast<float>(graph.Graph1->SDKInfo(2));
    float stop = static_cast<float>(graph.Graph1->SDKInfo(1));
    const int edges = XrayLines.ShowAbsorptionEdges;
    const float minimum = Settings.MinimumKLMDisplay;
    const int chan = XrayGetChannelNumber(graph, sample);
    if (chan > 0 && XrayGetWavescanType(graph) == 1) {
        const int motor = sample.Motor[chan];
        if (motor >= 1 && motor <= MAXMOTOR) {
            // The axis can reach past the spectrometer's travel, so it is cut to the limits while
            // still in spectrometer units: an axis from 50 to 300 with limits 60 and 240 is
            // converted from 60 to 240. An angstrom axis skips this block and is used as it
            // stands.
            start = std::max(start, Tables.MotLoLimit[motor]);
            stop = std::min(stop, Tables.MotHiLimit[motor]);
        }
        start = XrayConvertSpecAng(1, chan, start, sample);
        stop = XrayConvertSpecAng(1, chan, stop, sample);
    }
    XrayLines.XrayRangeStart = start;
    XrayLines.XrayRangeStop = stop;
    XrayLoad(1, edges, minimum, kilovolts, start, stop);
    // Fill starts the graph's list with nothing selected; XrayPlotXraySelect or
    // XrayPlotXrayGraphSelected sets the flags afterwards.
    graph.ListXray.Fill(XrayWindow.ListXray.Rows);
}

void XrayLoadXrayElement(GraphWindowControls& graph) {
    if (graph.OptionKLM != KLMOption::None) return;
    const SampleRecord& sample = XrayLines.XrayGraphSample;
    const int chan = XrayGetChannelNumber(graph, sample);
    if (chan < 1) return;
    // A channel whose symbol is not in the element table leaves both the box and the present
    // selection as they are.
    if (IPOS1(MAXELM, sample.Symbol[chan], Tables.ElementSymbols) == 0) return;
    XrayWindow.ComboElement = Trim(sample.Symbol[chan]);
    XrayHighlightElement();
}

void XrayPlotXraySelect(XrayLineList& list, const GraphWindowControls& graph) {
    if (list.Count() == 0) return;
    int z = 0;
    if (graph.OptionKLM == KLMOption::SpecificElement) {
        z = IPOS1(MAXELM, graph.ComboElement, Tables.ElementSymbols);
        // An unknown symbol returns before DeselectAll, so the earlier selection stands. Option
        // None goes on instead, and the default case leaves every entry deselected.
        if (z == 0) return;
    }
    Hourglass busy;
    const SampleRecord& sample = XrayLines.XrayGraphSample;
    list.DeselectAll();
    for (std::size_t i = 0; i < list.Count(); ++i) {
        const int data = list.ItemData(i);
        switch (graph.OptionKLM) {
            case KLMOption::AnalyzedElements:
                // The comparison is by atomic number, so all lines, orders and edges of an
                // analysed element are selected. An element on several channels only sets the same
                // flag again.
                for (int c = 1; c <= sample.ChannelCount && c <= MAXCHAN; ++c)
                    if (sample.AtomicNumber[c] == data) list.Selected[i] = true;
                break;
            case KLMOption::AllElements: list.Selected[i] = true; break;
            case KLMOption::SpecificElement: list.Selected[i] = data == z; break;
            default: break;
        }
    }
}

std::int16_t XrayGetChannelNumber(const GraphWindowControls& graph, const SampleRecord& sample) {
    // The program fills this box; blank, like 0, names no channel.
    const std::optional<double> typed = TypedNumberOrBlank(graph.TextChannel, 0);
    // Text that is not a number becomes -1 for the comparisons, and the message then quotes the
    // text instead of a number.
    const double chan = typed.value_or(-1);
    // The comparison with floor refuses a value such as 2.5, which the cast below would silently
    // turn into channel 2.
    if (!typed || chan < 0 || chan > sample.ChannelCount || chan != std::floor(chan))
        Fail("XrayGetChannelNumber", "Channel " + (typed ? Str(static_cast<float>(chan)) : Trim(graph.TextChannel)) +
                                         " is not a valid channel for this sample");
    return static_cast<std::int16_t>(chan);
}

std::int16_t XrayGetWavescanType(const GraphWindowControls& graph) {
    const std::optional<double> typed = TypedNumberOrBlank(graph.TextWavescan, 0);
    const double type = typed.value_or(-1);
    // Comparing with the three allowed values also refuses fractions such as 1.5, and -1 stands
    // for text that could not be read.
    if (type != 0 && type != 1 && type != 2)
        Fail("XrayGetWavescanType", "Wavescan type " + (typed ? Str(static_cast<float>(type)) : Trim(graph.TextWavescan)) +
                                        " is not a valid type");
    return static_cast<std::int16_t>(type);
}

void XrayPlotConvert(const GraphWindowControls& graph, double x, double y, double& deviceX, double& deviceY) {
    const GraphControl& g = *graph.Graph1;
    const double xmax = g.SDKInfo(1), xmin = g.SDKInfo(2), ymax = g.SDKInfo(3), ymin = g.SDKInfo(4);
    // An axis without length would divide by zero. The outputs then keep the caller's values, so
    // callers set them before the call.
    if (xmax - xmin == 0 || ymax - ymin == 0) return;
    const double sx = g.SDKInfo(5) / (xmax - xmin);
    const double sy = g.SDKInfo(6) / (ymax - ymin);
    // The origin lies at data 0, or at the end of an axis that does not reach it.
    const double cx = xmax < 0 ? xmax * sx : xmin > 0 ? xmin * sx : 0;
    const double cy = ymax < 0 ? ymax * sy : ymin > 0 ? ymin * sy : 0;
    // Traced for x: an axis from 100 to 200 that is 500 device units wide gives sx = 5 and cx =
    // 500, so data 120 lands at 600 - 500 = 100 units right of value 7. An axis that includes 0
    // has cx = 0.
    deviceX = x * sx + g.SDKInfo(7) - cx;
    deviceY = y * sy + g.SDKInfo(8) - cy;
}

void XrayPlotChangeOffPeaks(int which, float position, const GraphWindowControls& graph) {
    const SampleRecord& sample = XrayLines.XrayGraphSample;
    // Off-peaks are stored in spectrometer units, so a click on an angstrom axis is converted
    // before it is compared with the travel and the on-peak position, which are in those units
    // too.
    if (XrayGetWavescanType(graph) == 2) {
        const int chan = XrayGetChannelNumber(graph, sample);
        position = XrayConvertSpecAng(2, chan, position, sample);
    }
    // A click off the spectrometer's travel or on the wrong side of the peak
    // would store an off-peak the spectrometer cannot reach or a background
    // measured on the peak.
    const int chan = XrayGetChannelNumber(graph, sample);
    if (chan > 0) {
        constexpr const char* title = "XrayPlotChangeOffPeaks";
        const char* name = which == 1 ? "high" : "low";
        const std::int16_t motor = sample.Motor[chan];
        if (motor >= 1 && motor <= MAXMOTOR && !MiscMotorTravel(motor).Holds(position))
            Fail(title, "The clicked " + std::string(name) + " off-peak position" + Str(position) +
                            " lies outside the travel of spectrometer" + Str(static_cast<int>(motor)) + " (must be " +
                            MiscMotorTravelText(motor) + "); the off-peak position was not changed");
        const float onPeak = sample.OnPeak[chan];
        // Equality is refused as well: with the on-peak at 100, a high off-peak of 100 fails and
        // 100.5 passes. The side is tested only against an on-peak above 0.
        if (onPeak > 0 && (which == 1 ? position <= onPeak : position >= onPeak))
            Fail(title, "The clicked " + std::string(name) + " off-peak position" + Str(position) + " must lie " +
                            (which == 1 ? "above" : "below") + " the on-peak position" + Str(onPeak) +
                            "; the off-peak position was not changed");
    }
    if (which == 1) PlotGlobals.PlotHiPeak = position;
    if (which == 2) PlotGlobals.PlotLoPeak = position;
}

void XrayPlotXray(int mode, float& start, float& stop, const XrayLineList& list, GraphWindowControls& graph) {
    constexpr const char* title = "XrayPlotXray";
    MarkerColours colour;
    // The values fill the fields by position. A colour added to MarkerColours needs its own 0
    // here, or it keeps its default in black and white.
    if (PlotGlobals.ForceBlackAndWhite) colour = MarkerColours{0, 0, 0, 0, 0, 0};
    Hourglass busy;
    GraphControl& g = *graph.Graph1;
    const SampleRecord& sample = XrayLines.XrayGraphSample;
    const int chan = XrayGetChannelNumber(graph, sample);
    const int type = XrayGetWavescanType(graph);
    const bool spectrometerUnits = type == 1 && chan > 0;
    if (mode == 1 && spectrometerUnits) {
        // Converted before the limits are applied, since those are in spectrometer units. Both are
        // references, so the caller's variables change with them.
        start = XrayConvertSpecAng(2, chan, start, sample);
        stop = XrayConvertSpecAng(2, chan, stop, sample);
        const int motor = sample.Motor[chan];
        if (motor >= 1 && motor <= MAXMOTOR) {
            start = std::max(start, Tables.MotLoLimit[motor]);
            stop = std::min(stop, Tables.MotHiLimit[motor]);
        }
    }
    // A repaint draws over the graph's own range.
    if (mode == 1) g.SetXAxisRange(start, stop);

    // A vertical line from data y 0 to a device height, with its label at the top.
    const auto mark = [&](double x, double topDevice, const std::string& label, int c, bool withLabel) {
        double dx = 0, dy = 0;
        // Only the foot of the line goes through the conversion; topDevice is already a device
        // height.
        XrayPlotConvert(graph, x, 0, dx, dy);
        g.GSLineAbs(dx, dy, dx, topDevice, c);
        if (withLabel) g.GSRText(dx, topDevice, label, c);
    };
    // The lower edge of the plot plus its height, so the peak markers span the whole plot whatever
    // the data are.
    const double plotTop = g.SDKInfo(8) + g.SDKInfo(6);

    if (chan > 0) {
        float onPeak = sample.OnPeak[chan], hiPeak = sample.HiPeak[chan], loPeak = sample.LoPeak[chan];
        const Array1<float, 3>& positions = BackgroundModel.ModelPositions;
        // With a channel plotted, all eight positions are required: a single 0 refuses the call
        // before any marker is drawn, those of the x-ray lines included.
        if (onPeak == 0 || hiPeak == 0 || loPeak == 0 || PlotGlobals.PlotHiPeak == 0 || PlotGlobals.PlotLoPeak == 0 ||
            positions[1] == 0 || positions[2] == 0 || positions[3] == 0)
            Fail(title, "Bad peak position");
        // The model values are copied afresh from the stored positions on each call. The block
        // below converts them in place, so starting from the last result would convert them to
        // angstroms twice.
        BackgroundModel.ModelHiPeak = PlotGlobals.PlotHiPeak;
        BackgroundModel.ModelLoPeak = PlotGlobals.PlotLoPeak;
        for (int k = 1; k <= 3; ++k) BackgroundModel.ModelPlotValues[k] = positions[k];
        float currentHi = BackgroundModel.ModelHiPeak, currentLo = BackgroundModel.ModelLoPeak;
        if (type == 2) {
            onPeak = XrayConvertSpecAng(1, chan, onPeak, sample);
            hiPeak = XrayConvertSpecAng(1, chan, hiPeak, sample);
            loPeak = XrayConvertSpecAng(1, chan, loPeak, sample);
            currentHi = BackgroundModel.ModelHiPeak = XrayConvertSpecAng(1, chan, currentHi, sample);
            currentLo = BackgroundModel.ModelLoPeak = XrayConvertSpecAng(1, chan, currentLo, sample);
            for (int k = 1; k <= 3; ++k)
                BackgroundModel.ModelPlotValues[k] = XrayConvertSpecAng(1, chan, BackgroundModel.ModelPlotValues[k], sample);
        }
        const bool labels = PlotGlobals.OffPeakMarkerLabels;
        mark(onPeak, plotTop, " On-Peak", colour.onPeak, labels);
        // A stored off-peak is marked only where it differs from the current one; otherwise two
        // lines and two labels would be drawn on top of each other.
        if (!MiscDifferenceIsSmall(hiPeak, currentHi, 0.00001f)) mark(hiPeak, plotTop, " Hi-Peak", colour.storedOffPeak, labels);
        if (!MiscDifferenceIsSmall(loPeak, currentLo, 0.00001f)) mark(loPeak, plotTop, " Lo-Peak", colour.storedOffPeak, labels);
        mark(currentHi, plotTop, " Current Hi-Peak", colour.currentOffPeak, labels);
        mark(currentLo, plotTop, " Current Lo-Peak", colour.currentOffPeak, labels);
    }

    const double height = graph.YRange;
    const double y0 = g.SDKInfo(4);
    for (std::size_t i = 0; i < list.Count(); ++i) {
        if (!list.Selected[i]) continue;
        const XrayLineRow& row = list.Rows[i];
        const std::string entry = list.Item(i);
        const bool isEdge = row.XrayAbsEdge == "ABS";
        // The setting can have risen since the list was filled, so lines are tested again; edges
        // are marked whatever their intensity.
        if (!isEdge && row.XrayIntensity < Settings.MinimumKLMDisplay) continue;
        double x = row.XrayLambda;
        if (spectrometerUnits) x = XrayConvertSpecAng(2, chan, row.XrayLambda, sample);
        // Height is in proportion to an intensity of 150: on a y axis from 0 with a range of 300,
        // a line of intensity 100 ends at 300 * 100 / 150 = 200. An edge always takes the full
        // range.
        const double top = isEdge ? y0 + height : y0 + height * row.XrayIntensity / 150.0;
        double dx = 0, dy = 0;
        XrayPlotConvert(graph, x, top, dx, dy);
        const std::string label = " " + entry.substr(0, 16);
        // Trimming removes the blank order columns, so "ABS" follows the line name directly.
        mark(x, dy, isEdge ? " " + Trim(label) + " ABS" : label, isEdge ? colour.edge : colour.line, true);
    }

    // ModelPlotValues is prepared only in the block for a plotted channel, hence the same
    // condition on chan here.
    if (chan > 0 && PlotGlobals.ModelWindowVisible && PlotGlobals.ModelWindowType == 7)
        for (int k = 1; k <= 3; ++k) mark(BackgroundModel.ModelPlotValues[k], plotTop, "", colour.model, false);
}

}  // namespace tarvelin
