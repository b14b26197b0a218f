/*
 * Lets the operator choose, channel by channel, where a peak search starts once its pre-scan has
 * run. PeakSelectPeak works on the sample copy in PeakWindow, draws the scan of each channel the
 * pre-scan counted and opens the selection window over it. That window and the loop meet in
 * PeakSelectWindow: the scroll bar runs PeakUpdatePosition, OK runs PeakSelectAccept, and a cancel
 * comes back in Flags.CancelFlag. The channel, motor and SelectPosition must be set before the
 * window opens, because every scroll position is measured from them.
 */
#include "acquisition/peak_select.h"

#include <algorithm>
#include <cmath>

#include "acquisition/acquire_window.h"
#include "acquisition/peak_selection.h"
#include "acquisition/peak_window.h"
#include "acquisition/wavescan.h"
#include "base/errors.h"
#include "base/globals.h"
#include "base/graph_control.h"
#include "base/number_format.h"
#include "base/operator.h"
#include "base/search.h"
#include "base/settings.h"
#include "base/text.h"
#include "base/window_registry.h"
#include "database/automation_setups.h"
#include "database/current_parameters.h"

namespace tarvelin {

namespace {

constexpr std::string_view kPeakSelectTitle = "PeakSelectPeak";
// The sample record keeps 50 lines per channel, so a pre-scan of more points
// left only its first 50 there.
constexpr std::int16_t kMaxShownPoints = MAXROW;
constexpr int kLineColour = 4;


std::string GraphTitle(std::int16_t c, const SampleRecord& sample) {
    return MiscAutoUcase(sample.Symbol[c]) + " " + sample.Xray[c] + " " + sample.Crystal[c];
}

// Shows the pre-scan of channel `c` on its spectrometer's graph.
void ShowScan(std::int16_t c, const SampleRecord& sample) {
    const CurrentParameterArrays& cur = CurrentParameters;
    const std::int16_t s = sample.Motor[c];
    // A negative count is taken as none, and then the loop adds no point. The last point alone is
    // passed on with a 1.
    const std::int16_t points = std::clamp<std::int16_t>(cur.CurPeakScanPoint[c], 0, kMaxShownPoints);
    WavescanInitGraph(s, points, cur.CurPeakScanLoPeak[c], cur.CurPeakScanHiPeak[c], GraphTitle(c, sample));
    for (std::int16_t i = 1; i <= points; ++i)
        WavescanUpdateGraph(i == points ? 1 : 0, s, i, sample.HiCount[c][i], sample.OnCount[c][i],
                            sample.PeakOffset[c]);
}

// The acquisition window gives way to the graphs while the operator chooses.
class MinimizedAcquireWindow {
public:
    MinimizedAcquireWindow() { AcquireWindows().SetMinimized(true); }
    // Done in the destructor, so the acquisition window comes back even when an exception ends the
    // selection.
    ~MinimizedAcquireWindow() { AcquireWindows().SetMinimized(false); }
    MinimizedAcquireWindow(const MinimizedAcquireWindow&) = delete;
    MinimizedAcquireWindow& operator=(const MinimizedAcquireWindow&) = delete;
};

}  // namespace

void PeakDrawPositionLine(GraphControl& graph, double position) {
    const double xmax = graph.SDKInfo(1), xmin = graph.SDKInfo(2), ymax = graph.SDKInfo(3), ymin = graph.SDKInfo(4);
    // An axis without extent would divide by zero below, so no line is drawn on it.
    if (xmax - xmin == 0 || ymax - ymin == 0) return;
    const double width = graph.SDKInfo(5), height = graph.SDKInfo(6);
    // The axes' origin lies at data 0 or at the end of an axis that does not
    // reach it; from it, the plot area's left and bottom edges.
    const auto origin = [](double lo, double hi) { return hi < 0 ? hi : lo > 0 ? lo : 0.0; };
    // On an axis from -50 to 150 that is 400 wide, data 0 lies (0 + 50) * 400 / 200 = 100 right of
    // the left edge, so 100 is taken off. An axis from 100 to 300 has its origin at the left end
    // already and nothing is taken off.
    const double left = graph.SDKInfo(7) - (origin(xmin, xmax) - xmin) * width / (xmax - xmin);
    const double bottom = graph.SDKInfo(8) - (origin(ymin, ymax) - ymin) * height / (ymax - ymin);
    const double x = left + (position - xmin) * width / (xmax - xmin);
    if (!std::isfinite(x)) return;
    graph.GSLineAbs(x, bottom, x, bottom + height, kLineColour);
}

float PeakUpdatePosition(int value) {
    PeakSelectWindowState& w = PeakSelectWindow;
    const std::int16_t c = w.SelectChannel;
    if (c < 1 || c > MAXCHAN) return w.ShownPosition;
    const double v = value <= 0 ? 1 : value;
    const CurrentParameterArrays& cur = CurrentParameters;
    const double span = static_cast<double>(cur.CurPeakScanHiPeak[c]) - cur.CurPeakScanLoPeak[c];
    // The middle of the bar gives a factor of 0. With SelectPosition 1000 and a scan 200 wide,
    // value 24576 gives (1.5 - 1) * 200 / 2 = 50, so position 1050.
    const double position = (v / kSelectScrollStart - 1) * span / 2 + w.SelectPosition;
    w.ShownPosition = static_cast<float>(position);
    w.LabelPosition = MiscAutoFormat(w.ShownPosition);
    WavescanWindowInterface& window = WavescanWindow();
    window.Redraw(w.SelectMotor);
    window.SetGraphPaint(w.SelectMotor, [position](GraphControl& graph) { PeakDrawPositionLine(graph, position); });
    return w.ShownPosition;
}

// PeakUpdatePosition measures from SelectPosition, so this moves the centre of the bar too; it
// belongs at the end of a selection, not during scrolling.
void PeakSelectAccept() { PeakSelectWindow.SelectPosition = PeakSelectWindow.ShownPosition; }

void PeakSelectPeak(std::int16_t /*standard*/, SampleRecord& sample) {
    PeakWindowState& pw = PeakWindow;
    PeakSelectWindowState& w = PeakSelectWindow;
    SampleRecord& work = pw.PeakSampleRecord;
    // The caller's sample is replaced only after the loop, so an exception from the selection
    // window leaves it as it was.
    work = sample;
    RunOptions.PeakCenterPreScanFlag = false;
    WavescanWindowInterface& window = WavescanWindow();
    window.Unload();
    window.Show();
    {
        const MinimizedAcquireWindow minimized;
        for (int ci = 1; ci <= work.AnalyzedChannelCount; ++ci) {
            const auto c = static_cast<std::int16_t>(ci);
            // Only the channels the pre-scan scanned have a scan to pick on.
            if (!PreScanChannelCounted(c, work)) continue;
            ShowScan(c, work);
            // Both positions start at the stored peak, so OK without touching the scroll bar keeps
            // that position.
            w.SelectPosition = work.OnPeak[c];
            w.ShownPosition = work.OnPeak[c];
            w.SelectMotor = work.Motor[c];
            w.SelectChannel = c;
            w.Frame1Caption = "Select Start Peaking Position for " + work.Symbol[c] + " " + work.Xray[c] +
                              " on spectro " + Str(static_cast<int>(work.Motor[c])) + " " + work.Crystal[c];
            Flags.CancelFlag = false;
            ShowWindowOrStop("FormSELECT", "start position selection window", kPeakSelectTitle);
            if (Flags.CancelFlag) {
                PeakSelections.PeakSelectFlags[c] = false;
                Flags.CancelFlag = false;
                continue;
            }
            work.OnPeak[c] = w.SelectPosition;
        }
    }
    RunOptions.PeakCenterPreScanFlag = false;
    window.Unload();
    sample = work;
    bool any = false;
    for (int c = 1; c <= work.AnalyzedChannelCount; ++c)
        if (PeakSelections.PeakSelectFlags[c]) any = true;
    if (!any) Fail(kPeakSelectTitle, "No elements to perform a peak center on", MsgBoxStyle::Exclamation);
}

}  // namespace tarvelin
