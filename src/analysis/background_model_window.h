#pragma once
// The work of the background model window ("Model Background") over a
// wavescan graph: the eight off-peak models fitted to the scan and drawn over
// it, the background at the on-peak position, the net peak and integrated
// intensities, the polynomial fit positions, and the model chosen for
// selected samples of the run. The window shows and edits the state held
// here.

#include <array>
#include <string>
#include <vector>

#include "analysis/sample_lists.h"
#include "base/one_based.h"
#include "base/sample_record.h"
#include "base/typed_number.h"
#include "physics/graph_window.h"

namespace tarvelin {

struct ModelWindowState {
    ModelWindowState() { InitSample(ModelSample); }

    SampleRecord ModelSample;  // the graph's sample
    int OptionOffPeakCorrectionType = 0;
    bool PolynomialEnabled = true;  // option 7 and the fit position buttons
    // The parameter boxes remember the values they were filled with: a box
    // left alone keeps the sample's value, not its rounded text.
    ShownNumber TextExponentialBase, TextSlopeHighCoefficient, TextSlopeLowCoefficient;
    std::array<std::string, 3> LabelPolynomialFitPosition{}, LabelPolynomialCoefficient{},
        LabelPolynomialCoefficientA{};
    std::string LabelInterpolatedIntensity;
    std::string LabelPeakIntensity, LabelIntegratedIntensity, LabelPeakIntegrated, LabelIntegratedPeak;
    SampleTypeOptions Options;  // "Standards", "Unknowns" (and the hidden "Wavescan")
    SampleListBox ListSamples;
};

// The four results of a wavescan's net intensities.
struct ModelAreaPeak {
    float Peak = 0, Integrated = 0;
    float PeakIntegrated = 0, IntegratedPeak = 0;
    bool Ratios = false;  // neither intensity is 0
};

// The parameter box of model `k` (4 the exponent, 5 the high and 6 the low
// slope coefficient), as the window marks it and its refusal names it.
TypedBox ModelParameterTypedBox(int k);

// Fills the window for the graph's sample and channel.
void ModelLoad(const SampleRecord& sample, const GraphWindowControls& graph, ModelWindowState& w);

// Refills the sample list with the run's samples of `type` (1 standards, 2
// unknowns), the last one selected.
void ModelSelectSampleType(int type, ModelWindowState& w);

// Fits the chosen model to the scan (the graph's first data set), draws it
// and shows its results.
void ModelDisplay(Span1<const float> positions, Span1<const float> intensities, GraphWindowControls& graph,
                  ModelWindowState& w);

// Draws a model curve over the graph in 100 segments across its x range.
void ModelDisplayFit(int model, Span1<const float> coefficients, GraphWindowControls& graph);

// The net peak intensity at channel `chan`'s on-peak position and the net
// integrated intensity between ModelLoPeak and ModelHiPeak of a scan of
// `points` points, each point standing for its share of the scan's range
// (range / intervals).
ModelAreaPeak ModelCalculateAreaPeak(int model, int points, Span1<const float> positions,
                                     Span1<const float> intensities, Span1<const float> coefficients, int chan,
                                     const SampleRecord& sample);

// Moves polynomial fit position `index` (0..2) by a hundredth of the graph's
// x range, down for a negative direction, else up.
void ModelPolynomialPosition(int direction, int index, const GraphWindowControls& graph, ModelWindowState& w);

// Records the chosen model and its parameters for the selected samples; they
// are written when the graph window is left with OK.
void ModelUpdateSamples(const GraphWindowControls& graph, ModelWindowState& w);

// The text of a parameter box: "##.00000" of a value moved 10 % of its size
// up (spin up) or down.
std::string ModelSpinValue(const std::string& text, bool up);

}  // namespace tarvelin
