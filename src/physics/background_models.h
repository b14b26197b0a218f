#pragma once
// The off-peak background models. A channel's background under the peak is
// estimated from its high and low off-peak intensities by one of eight
// models (SampleRecord.ElmOffPeakCorrectionType):
//   0 Linear, 1 Average, 2 High Only, 3 Low Only, 4 Exponential (-6 to 6),
//   5 Slope (Hi), 6 Slope (Lo), 7 Polynomial.
// Every model curve is held as three coefficients c1, c2, c3, in polynomial
// form B(x) = c1 + c2 x + c3 x^2 (every model but 4) or exponential form
// B(x) = c1 exp(-c2 x) / x^c3 (model 4, c3 the exponent).
//
// The point background of a data line is formed by the count corrections;
// the routines here fit a model to a scan, interpolate a scan, integrate a
// model curve and integrate a scan. None of them changes a sample record.

#include <array>
#include <cstdint>
#include <string_view>

#include "base/off_peak_models.h"
#include "base/one_based.h"
#include "base/sample_record.h"

namespace tarvelin {

inline constexpr float MINEXPONENT = -6;
inline constexpr float MAXEXPONENT = 6;

// Captions of models 0..7, as the model window shows them.
inline constexpr std::array<std::string_view, MAXMODEL + 1> kBackgroundModelNames = {
    "Linear", "Average", "High Only", "Low Only", "Exponential (-6 to 6)", "Slope (Hi)", "Slope (Lo)", "Polynomial"};

// Where the scan models are evaluated. The count corrections set the
// off-peak positions to the channel's own before fitting a model to its two
// off-peak points; the wavescan graph sets all of them from its markers.
struct BackgroundModelGlobals {
    float ModelLoPeak = 0;                // low off-peak position of models 0..6
    float ModelHiPeak = 0;                // high off-peak position of models 0..6
    Array1<float, 3> ModelPositions{};    // polynomial fit positions, spectrometer units
    Array1<float, 3> ModelPlotValues{};   // the same in the graph's x units; model 7 is fitted at these
};

inline BackgroundModelGlobals BackgroundModel;

// B(x) of a model's curve: exponential form for model 4, polynomial form for
// every other. A value that is not a finite number (a position of 0 or below
// in the exponential form) is the "Overflow" run-time error, never a number.
float ModelBackgroundValue(int model, float x, Span1<const float> coefficients);

// Fits model `model` to a scan of `points` points: the straight-line models
// through the scan at ModelLoPeak and ModelHiPeak, the exponential through
// those two points with exponent `parameter`, the polynomial through the scan
// at the three ModelPlotValues. `parameter` is the exponent (4), the high
// (5) or low (6) slope coefficient, ignored otherwise. Failures are shown
// titled "ModelGetBackgroundCoeff" (or by the fit that failed) and raise a refusal.
void ModelGetBackgroundCoeff(int model, float parameter, int points, Span1<const float> positions,
                             Span1<const float> intensities, Span1<float> coefficients);

// The scan intensity at `x` by straight-line interpolation between the
// nearest points strictly below and strictly above it; a missing upper
// neighbour is replaced by the last point, a missing lower one by the first.
// Failures are shown titled "ModelGetYValue" and raise a refusal.
float ModelGetYValue(float x, int points, Span1<const float> positions, Span1<const float> intensities);

// The area under a model curve between two positions, in either order: a
// left-point sum of 10000 steps from the lower position upwards. Failures are
// shown titled "ModelCalculateAreaBackground" and raise a refusal.
float ModelCalculateAreaBackground(int model, float start, float end, Span1<const float> coefficients);

// The trapezoidal area of the integrated-intensity scan of `chan` on data
// line `line`; 0 for a scan of fewer than two points.
float ModelCalculateAreaIntegrated(int line, int chan, const SampleRecord& sample);

}  // namespace tarvelin
