#pragma once
// The operator's side of peak centering: what the Peak Center window shows
// and stores, the move of the selected elements to their peaks, and the plot
// of one element's last search.

#include <cstdint>
#include <string>
#include <vector>

#include "base/sample_record.h"

namespace tarvelin {

struct PeakWindowState {
    // The run's last unknown (else wavescan, else standard).
    SampleRecord PeakSampleRecord;
    // One item per analysed channel on a tunable spectrometer.
    std::vector<std::string> Items;
    std::vector<std::int16_t> Channels;
    std::vector<bool> Selected;
    int Method = 0;
    bool PreScan = false;
    bool ROMEnabled = false;
    // Not stored with the run: lasts until the program ends.
    bool PeakMoveToOnPeaksFlag = false;
};

inline PeakWindowState PeakWindow;

// Fills the window's state; refusals are shown titled "PeakLoad" (Abort).
void PeakLoad();
// OK: the method and pre-scan option into the run options (saved), the move
// option for the session. With the pre-scan ticked, each of `channels` (the
// channels about to be selected) the pre-scan would scan must have a peaking
// time it can count, as the peak centre's start asks: refused otherwise,
// with nothing stored.
void PeakSave(int method, bool preScan, bool moveToOnPeaks, const std::vector<std::int16_t>& channels);
// OK: the selection from the channels of the selected items.
void PeakLoadFlags(const std::vector<std::int16_t>& channels);
// Moves the selected channels' spectrometers to their on-peak positions and
// crystals and waits until the move has ended.
void PeakMoveToPeaks();

struct PeakPlotData {
    std::vector<float> Positions, Counts;
    // " 1" to " n", in point order.
    std::vector<std::string> PointLabels;
    std::string Caption, XTitle, YTitle, GraphTitle;
};
// The points of channel `c`'s last search; refused without points
// (titled "PeakPlotPeakCenter", Abort).
PeakPlotData PeakPlotPeakCenterData(std::int16_t c);

}  // namespace tarvelin
