#pragma once
// Wavescans, peak-center pre-scans and quickscans: the step machines that
// sweep each tunable spectrometer across a range and count at every point,
// the graphs the points are drawn in, and the text file the graphs export
// to. A stored wavescan writes each point to the run as it is measured, so
// hours of scanning survive a crash up to the last point; a pre-scan keeps its
// points in memory for the peak search that follows it.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/analysis_record.h"
#include "base/one_based.h"
#include "acquisition/sample_machine.h"
#include "base/sample_record.h"

namespace tarvelin {

class GraphControl;

// The states past the six common ones (sample_machine.h) of the two scans.
enum class ScanState : std::int16_t { Move = 7, WaitMove = 8, StartCounts = 9, WaitCounts = 10 };

// The state names of the step wavescan and of the quickscan.
const std::vector<std::string_view>& WavescanStateNames();
const std::vector<std::string_view>& QuickscanStateNames();

inline constexpr std::int16_t kWavescanPurposeStored = 1;
inline constexpr std::int16_t kWavescanPurposePreScan = 2;

// A wavescan counts every channel whose acquisition is not disabled.
inline bool WavescanChannelCounted(std::int16_t chan, const SampleRecord& sample) {
    return !AcquisitionDisabled(sample, chan);
}

// A quickscan scans every channel, a disabled one too.
inline bool QuickscanChannelCounted(std::int16_t, const SampleRecord&) { return true; }

// One point of a pre-scan, kept in memory.
struct PreScanPoint {
    float Position = 0;   // motor units
    float Intensity = 0;  // counts per second
};

struct WavescanEngineState {
    std::int16_t Purpose = kWavescanPurposeStored;
    Array1<double, 9> ScanFirstCounts{};
    // Raw counts of each spectrometer's last point (for the variable step).
    Array1<double, 9> ScanLastCounts{};
    PerChannel<std::int16_t> ScanSampleRow{}, ScanLine{}, ScanPoint{};
    // Which of this scan's samples (0 the first) a channel writes to.
    PerChannel<std::int16_t> ScanSegment{};
    // The run rows of the samples this scan writes: the first, then each
    // continuation it created, so no channel continues in a stranger's row.
    std::vector<std::int16_t> ScanRows;
    Array1<float, 9> QuickscanStartPositions{}, QuickscanEndPositions{};
    // The limits, point counts and count times taken at the start; the
    // continuation samples and the peak search never change a running scan.
    PerChannel<float> WaveLo{}, WaveHi{}, PeakLo{}, PeakHi{};
    PerChannel<std::int16_t> WavePoints{}, PeakPoints{};
    PerChannel<float> WaveCountTime{}, PeakCountTime{}, QuickCountTime{};
    PerChannel<std::vector<PreScanPoint>> PreScan{};
    std::string StatusText;
};

inline WavescanEngineState WavescanEngine;

// The target of a spectrometer's next point.
struct WavescanTargetInput {
    bool PreScan = false;
    bool Up = true;               // MotorBacklash negative
    std::int16_t Point = 1;       // ScanPoint of the channel
    float Lo = 0, Hi = 0;         // the limits of the purpose
    std::int16_t Points = 0;      // planned points (fixed steps)
    bool Variable = false;        // the channel's integrated-intensity flag (wavescans only)
    float InitialStep = 0, MinimumStep = 0;
    double FirstCounts = 0, LastCounts = 0;
    float Present = 0;            // the spectrometer's position now
};
struct WavescanTargetResult {
    bool Finished = false;
    float Target = 0;
    float Step = 0;
};
WavescanTargetResult WavescanTarget(const WavescanTargetInput& in);

// Resets the engine for a scan of `purpose` on the working `sample` (the
// run's last row for a stored scan): every spectrometer at order 1, state 1,
// every channel at point 1 of that row, and the limits and count times of
// the current parameters. A fixed-step scan of fewer than 2 points is
// refused naming the channel (titled `title`, Abort). The pre-scan of a peak
// centering calls it with purpose 2.
void WavescanResetEngine(std::int16_t purpose, const SampleRecord& sample, std::string_view title);

// "Start Wavescan": a stored wavescan of the run's current wavescan sample.
void AcquireStartWavescan(AnalysisRecord& analysis, SampleRecord& sample, SampleRecord& standard);
// One tick of a wavescan or pre-scan; one step of one spectrometer.
void AcquireDoWavescan(SampleRecord& sample);
void AcquireDoWavescanSpec(std::int16_t s, std::int16_t n, std::int16_t c, StateNameList list,
                           SampleRecord& sample);

// "Start Wavescan" with quick wavescans on.
void AcquireStartQuickscan(AnalysisRecord& analysis, SampleRecord& sample, SampleRecord& standard);
void AcquireDoQuickscan(SampleRecord& sample);
void AcquireDoQuickscanSpec(std::int16_t s, std::int16_t n, std::int16_t c, StateNameList list,
                            SampleRecord& sample);

// The quickscan range of a spectrometer: its travel less a five-hundredth
// at each end.
float QuickscanLowEnd(std::int16_t s);
float QuickscanHighEnd(std::int16_t s);

// The peak search that takes over after a pre-scan (installed by the peak
// centering); without one the pre-scan only clears PeakCenterPreScanFlag.
using PeakSelectProcedure = std::function<void(std::int16_t standardNumber, SampleRecord& sample)>;
PeakSelectProcedure SetPeakSelectPeakProcedure(PeakSelectProcedure procedure);  // returns the one replaced

// ---- The graphs of the wavescan window, kept in core so the export, the
// window and tests read the same points.

struct WavescanGraph {
    bool Initialized = false;
    std::int16_t Points = 0;  // planned, raised as more arrive
    float Lo = 0, Hi = 0;
    std::string Title;
    std::vector<float> X, Y;
    std::vector<bool> Measured;
    std::string OffsetText;  // the spectrometer's peak offset
};

struct WavescanGraphSet {
    Array1<WavescanGraph, 6> Graphs{};
};
inline WavescanGraphSet WavescanGraphs;

// What the window does with the graphs; the window installs itself.
class WavescanWindowInterface {
public:
    virtual ~WavescanWindowInterface() = default;
    virtual void Show() {}
    // The graph of spectrometer `s` to draw over (nullptr without a window).
    virtual GraphControl* Graph(std::int16_t /*spectrometer*/) { return nullptr; }
    // Draws `paint` over the graph of spectrometer `s`, replacing what was
    // drawn so before. A window that redraws its graphs on its own (on a
    // resize, say) repeats the drawing each time, so it is not wiped out.
    virtual void SetGraphPaint(std::int16_t s, const std::function<void(GraphControl&)>& paint) {
        if (GraphControl* graph = Graph(s); graph && paint) paint(*graph);
    }
    virtual void Unload() {}
    virtual void Redraw(std::int16_t /*spectrometer*/) {}
    virtual void StartStageTimer(int /*intervalMs*/) {}
    virtual void StopStageTimer() {}
};
WavescanWindowInterface& WavescanWindow();
WavescanWindowInterface* SetWavescanWindow(WavescanWindowInterface* window);

void WavescanInitGraph(std::int16_t s, std::int16_t points, float lo, float hi, const std::string& title);
void WavescanUpdateGraph(std::int16_t redraw, std::int16_t s, std::int16_t point, float position, float intensity,
                         float offset);
void WavescanUnLoadGraph();

// Whether a wavescan, quickscan or pre-scan runs (the window refuses to close).
bool WavescanScanRunning();

// The export text of the graphs of spectrometers 1 to `specs` (CR LF lines).
// No measured point on any graph: "No graph data to write to disk" (titled
// "WavescanWriteData", Abort).
std::string WavescanWriteData(const WavescanGraphSet& graphs, int specs);
// Writes the export to `fileName` whole or not at all (titled
// "WavescanSaveData" on failure, Abort).
void WavescanSaveData(const std::string& fileName);

// The stage step of TimerStageIncrement: the X stage by
// WavescanXIncrementSize microns, at once. Keeps out while a command holds
// the instrument, the automation is paused or a tick runs. A step that
// fails stops the timer after its box.
void WavescanStageIncrement();
// Stops the stage timer (the acquisition stop calls it).
void WavescanStopStageTimer();

}  // namespace tarvelin
