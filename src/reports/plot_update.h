#pragma once
// Writing a background model chosen over a wavescan graph into the samples
// chosen for it.

namespace tarvelin {

// The wavescan channel's current off-peak positions and wavescan limits
// (spectrometer units), as the graph window shows and changes them.
struct PlotOffPeaks {
    float HiPeak = 0, LoPeak = 0, WaveScanHiPeak = 0, WaveScanLoPeak = 0;
};

// After OK on a wavescan graph: takes the off-peaks moved on the graph
// (PlotHiPeak, PlotLoPeak) and widens the wavescan limits to hold them, a
// thousandth of the spectrometer's travel beyond them where the travel
// allows. Returns whether an off-peak moved.
bool PlotApplyOffPeaks(int motor, PlotOffPeaks& offPeaks);

// Writes the chosen model into each chosen sample whose channel of the
// model's element has the model's line, crystal and spectrometer and an
// off-peak background. Each sample is written in its own transaction; a
// sample that cannot be loaded or written is left as it was, the others are
// still written, and the failed ones are named in one warning titled
// "PlotUpdateSlopePolynomial" (then Abort).
void PlotUpdateSlopePolynomial();

// After the graph window closed: the chosen model is written only when the
// window was left with OK and a model was chosen.
void PlotUpdateAfterGraph(bool cancelled);

}  // namespace tarvelin
