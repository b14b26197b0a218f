/*
 * Fits the chosen off-peak background model to a wavescan and turns the fit into a curve over the
 * graph, label texts and net intensities. ModelLoad comes first: it copies the graph's sample into
 * the window state, and the other steps look up their channel in that copy. ModelDisplay then
 * checks the typed parameter, fits, draws and calculates, while ModelUpdateSamples checks the
 * boxes again and records the choice in the shared ModelChoice without touching a sample. The
 * polynomial fit positions live in the shared BackgroundModel, not in the window state, which
 * holds only their texts.
 */
#include "analysis/background_model_window.h"

#include <cmath>
#include <limits>
#include <optional>

#include "analysis/background_model_choice.h"
#include "base/errors.h"
#include "base/number_format.h"
#include "base/operator.h"
#include "base/quantity_ranges.h"
#include "base/text.h"
#include "base/typed_number.h"
#include "database/file_info.h"
#include "physics/background_models.h"
#include "physics/spectrometer_positions.h"
#include "physics/xray_lines.h"

namespace tarvelin {

namespace {

constexpr std::string_view kZeroValues = "Wavescan polynomial fit data contains zero values";
constexpr int kCurveColour = 4;  // red over the scan

std::string BackgroundModelWindowFixed(float v) { return FormatNumber(v, "###.0000"); }
// Value and text travel together: 1.23456 is shown as 1.2346, but the unrounded number stays
// beside it.
ShownNumber BackgroundModelWindowShown(float v) { return ShownNumber::Of(v, BackgroundModelWindowFixed(v)); }

// A value stored beside the chosen model's that no one typed: a blank
// coefficient label (no polynomial shown) stands for 0.
float StoredValue(const std::string& text) { return static_cast<float>(TypedNumberOrBlank(text, 0).value_or(0)); }

// The parameter box of model `k` as typed, checked against the range the
// models accept whichever button takes it into a sample. The box of a model
// not chosen may stay blank (`blankIsZero`), and then stands for 0. Every
// refusal names the box, the text typed and the range.
float TypedParameter(int k, const ModelWindowState& w, std::string_view title, bool blankIsZero) {
    // Model 4 takes the exponent box and 5 the high slope; any other number falls to the low
    // slope, so callers must pass 4 to 6.
    const ShownNumber& text = k == 4   ? w.TextExponentialBase
                              : k == 5 ? w.TextSlopeHighCoefficient
                                       : w.TextSlopeLowCoefficient;
    // Blank passes as 0 only where the caller allows it; text that is present is checked even for
    // a model that was not chosen.
    if (blankIsZero && Trim(text.Text()).empty()) return 0;
    return CheckedShownSingle(title, ModelParameterTypedBox(k), text);
}

// The parameter of model `k` as typed; 0 for a model without one.
float ModelParameter(int k, const ModelWindowState& w, std::string_view title) {
    // The chosen model's own box gets no blank allowance. The number test must stay in front,
    // because TypedParameter would read the low slope box for a model without a parameter.
    return k >= 4 && k <= 6 ? TypedParameter(k, w, title, false) : 0.0f;
}

// The labels count from 0 and ModelPositions from 1, hence the k + 1. Code that changes a shared
// position has to call this again, or the label shows the old one.
void ShowPositions(ModelWindowState& w) {
    for (int k = 0; k < 3; ++k)
        w.LabelPolynomialFitPosition[static_cast<std::size_t>(k)] =
            BackgroundModelWindowFixed(BackgroundModel.ModelPositions[k + 1]);
}

}  // namespace

TypedBox ModelParameterTypedBox(int k) {
    // The ranges the models' fit and Element Properties take them in.
    if (k == 4) return quantity::kBackgroundExponent.Box("Exponent");
    return quantity::kBackgroundSlope.Box(k == 5 ? "Slope (Hi) coefficient" : "Slope (Lo) coefficient");
}

// Exactly one option is set for types 1 to 3, and none for another number; the list is then
// refilled from those options.
void ModelSelectSampleType(int type, ModelWindowState& w) {
    w.Options = SampleTypeOptions{type == 1, type == 2, type == 3};
    AnalyzeUpdateList(0, w.Options, w.ListSamples);
}

void ModelLoad(const SampleRecord& sample, const GraphWindowControls& graph, ModelWindowState& w) {
    RunTimeGuard("ModelLoad", [&] {
        w.ModelSample = sample;
        // Strictly above 4.75: a run file of exactly that version has the polynomial switched off.
        w.PolynomialEnabled = FileInfo.RunFileVersion > 4.75f;
        ModelSelectSampleType(2, w);
        const int c = XrayGetChannelNumber(graph, w.ModelSample);
        // Set before the channel test, so a graph whose channel is not in the sample ends with
        // model 0 chosen and the boxes as they were.
        w.OptionOffPeakCorrectionType = 0;
        if (c < 1) return;
        const int stored = w.ModelSample.ElmOffPeakCorrectionType[c];
        // A stored type outside 0..MAXMODEL is not taken over; the choice then stays at model 0.
        if (stored >= 0 && stored <= MAXMODEL) w.OptionOffPeakCorrectionType = stored;
        w.TextExponentialBase = BackgroundModelWindowShown(w.ModelSample.BackgroundExponentialBase[c]);
        // Index 1 is the high and index 2 the low slope coefficient; ModelUpdateSamples stores
        // them in the same order.
        w.TextSlopeHighCoefficient = BackgroundModelWindowShown(w.ModelSample.BackgroundSlopeCoefficients[1][c]);
        w.TextSlopeLowCoefficient = BackgroundModelWindowShown(w.ModelSample.BackgroundSlopeCoefficients[2][c]);
        ShowPositions(w);
        for (int k = 0; k < 3; ++k)
            w.LabelPolynomialCoefficient[static_cast<std::size_t>(k)] =
                BackgroundModelWindowFixed(w.ModelSample.BackgroundPolynomialCoefficients[k + 1][c]);
    });
}

void ModelDisplay(Span1<const float> positions, Span1<const float> intensities, GraphWindowControls& graph,
                  ModelWindowState& w) {
    constexpr std::string_view title = "ModelDisplay";
    const int n = static_cast<int>(positions.size());
    const int k = w.OptionOffPeakCorrectionType;
    // Checked ahead of the fit: a refused text leaves the curve and the result labels of the last
    // display standing.
    const float parameter = ModelParameter(k, w, title);
    Array1<float, 3> coefficients{};
    ModelGetBackgroundCoeff(k, parameter, n, positions, intensities, coefficients);
    RunTimeGuard(title, [&] {
        // Only the polynomial writes these labels. After a fit of another model they still hold
        // the texts of the last polynomial.
        if (k == 7) {
            w.LabelPolynomialCoefficient = {MiscAutoFormat(coefficients[1]), MiscAutoFormat(coefficients[2]),
                                            MiscAutoFormatC(coefficients[3])};
            // ModelUpdateSamples reads the coefficients back from these texts, so they must stay
            // plain numbers that can be parsed.
            w.LabelPolynomialCoefficientA = {StrNoBlank(coefficients[1]), StrNoBlank(coefficients[2]),
                                             StrNoBlank(coefficients[3])};
        }
    });
    ModelDisplayFit(k, coefficients, graph);
    RunTimeGuard(title, [&] {
        const SampleRecord& s = w.ModelSample;
        const int c = XrayGetChannelNumber(graph, s);
        // Cleared first, so that a scan of another type, or a failure further down, shows blanks
        // instead of the numbers of an earlier fit.
        w.LabelPeakIntensity.clear();
        w.LabelIntegratedIntensity.clear();
        w.LabelPeakIntegrated.clear();
        w.LabelIntegratedPeak.clear();
        if (XrayGetWavescanType(graph) == 1) {
            const ModelAreaPeak r = ModelCalculateAreaPeak(k, n, positions, intensities, coefficients, c, s);
            w.LabelPeakIntensity = MiscAutoFormat(r.Peak);
            w.LabelIntegratedIntensity = MiscAutoFormat(r.Integrated);
            // Without both intensities the ratios were not formed, and their labels stay blank
            // rather than show 0.
            if (r.Ratios) {
                w.LabelPeakIntegrated = MiscAutoFormat(r.PeakIntegrated);
                w.LabelIntegratedPeak = MiscAutoFormat(r.IntegratedPeak);
            }
        }
        if (c > 0) w.LabelInterpolatedIntensity = "Interpolated BGD = " + Str(ModelBackgroundValue(k, s.OnPeak[c], coefficients));
    });
}

void ModelDisplayFit(int model, Span1<const float> coefficients, GraphWindowControls& graph) {
    constexpr std::string_view title = "ModelDisplayFit";
    RunTimeGuard(title, [&] {
        GraphControl& g = *graph.Graph1;
        // SDKInfo gives the maximum before the minimum on both axes: 1 and 2 for x, 3 and 4 for y.
        const double xMin = g.SDKInfo(2), xMax = g.SDKInfo(1);
        const double yMin = g.SDKInfo(4), yMax = g.SDKInfo(3);
        const double step = (xMax - xMin) / 99;
        for (int i = 0; i < 100; ++i) {
            const double x1 = xMin + step * i, x2 = x1 + step;
            // Model 4 is not evaluated at position 0. A segment end that falls exactly there stops
            // the drawing with a refusal, after the segments before it have been drawn.
            if (model == 4 && (x1 == 0 || x2 == 0)) Fail(title, kZeroValues);
            double y1 = ModelBackgroundValue(model, static_cast<float>(x1), coefficients);
            double y2 = ModelBackgroundValue(model, static_cast<float>(x2), coefficients);
            if (y1 < yMin) y1 = yMin;
            if (y2 > yMax) y2 = yMax;
            double dx1 = 0, dy1 = 0, dx2 = 0, dy2 = 0;
            // The ends are calculated in the graph's axis units and converted here to the absolute
            // coordinates that GSLineAbs draws in.
            XrayPlotConvert(graph, x1, y1, dx1, dy1);
            XrayPlotConvert(graph, x2, y2, dx2, dy2);
            g.GSLineAbs(dx1, dy1, dx2, dy2, kCurveColour);
        }
    });
}

ModelAreaPeak ModelCalculateAreaPeak(int model, int points, Span1<const float> positions,
                                     Span1<const float> intensities, Span1<const float> coefficients, int chan,
                                     const SampleRecord& sample) {
    constexpr std::string_view title = "ModelCalculateAreaPeak";
    ModelAreaPeak r;
    // An empty scan gives zero intensities with Ratios false, and positions[1] is never read.
    if (points < 1) return r;
    const float xon = sample.OnPeak[chan];
    float integrated = 0;
    RunTimeGuard(title, [&] {
        // Each point stands for one interval of the scan: n points span n - 1.
        const float range = std::fabs(positions[1] - positions[points]);
        // Eleven points from 100 to 110 give 10 / 10 = 1 per point. A single point has no
        // interval, so its width and the integrated intensity are 0.
        const float width = points > 1 ? range / static_cast<float>(points - 1) : 0.0f;
        const float lo = BackgroundModel.ModelLoPeak, hi = BackgroundModel.ModelHiPeak;
        for (int p = 1; p <= points; ++p) {
            const float x = positions[p];
            // Both window limits belong to the peak; points outside are passed over without
            // changing the width of those inside.
            if (x < lo || x > hi) continue;
            if (model == 4 && x == 0) Fail(title, kZeroValues);
            // A scan value of 50 over a background of 30 adds 40 at width 2. Points below the
            // model curve count negative and reduce the sum.
            integrated += (intensities[p] - ModelBackgroundValue(model, x, coefficients)) * width;
        }
        if (model == 4 && xon == 0) Fail(title, kZeroValues);
    });
    const float y = ModelGetYValue(xon, points, positions, intensities);
    RunTimeGuard(title, [&] {
        r.Peak = y - ModelBackgroundValue(model, xon, coefficients);
        r.Integrated = integrated;
        // Both must differ from 0, since each is the divisor of one ratio: a peak of 200 and an
        // integrated intensity of 50 give 4 and 0.25.
        r.Ratios = r.Peak != 0 && r.Integrated != 0;
        if (r.Ratios) {
            r.PeakIntegrated = r.Peak / r.Integrated;
            r.IntegratedPeak = r.Integrated / r.Peak;
        }
    });
    return r;
}

void ModelPolynomialPosition(int direction, int index, const GraphWindowControls& graph, ModelWindowState& w) {
    constexpr std::string_view title = "ModelPolynomialPosition";
    RunTimeGuard(title, [&] {
        // Tested before the shared position is touched, as index + 1 goes straight into
        // ModelPositions.
        if (index < 0 || index > 2) ThrowRunTimeError(kSubscriptOutOfRange);
        const GraphControl& g = *graph.Graph1;
        float xMin = static_cast<float>(g.SDKInfo(2)), xMax = static_cast<float>(g.SDKInfo(1));
        // For this scan type the graph limits are converted first, so that the step is a hundredth
        // of the converted range and not of the plotted one.
        if (XrayGetWavescanType(graph) == 2) {
            const int c = XrayGetChannelNumber(graph, w.ModelSample);
            xMin = XrayConvertSpecAng(2, c, xMin, w.ModelSample);
            xMax = XrayConvertSpecAng(2, c, xMax, w.ModelSample);
        }
        // The absolute value leaves the sign to `direction` alone, even if the conversion turned
        // the limits round. Limits of 150 and 250 give a step of 1.
        const float step = 0.01f * std::fabs(xMax - xMin);
        float& position = BackgroundModel.ModelPositions[index + 1];
        // The shared position moves at once, but nothing is refitted or redrawn here.
        position += direction < 0 ? -step : step;
        ShowPositions(w);
    });
}

void ModelUpdateSamples(const GraphWindowControls& graph, ModelWindowState& w) {
    constexpr std::string_view title = "ModelUpdateSamples";
    BackgroundModelChoice& m = ModelChoice;
    // With no samples listed the coefficients are zeroed and the call ends: ModelUpdatedFlag is
    // not set and no message appears.
    if (w.ListSamples.ListCount() == 0) {
        m.ModelSlopeCoefficients = {};
        m.ModelPolynomialCoefficients = {};
        return;
    }
    std::int16_t first = 0;
    SampleCheckSampleList(w.ListSamples, first);
    const std::vector<std::int16_t> rows = w.ListSamples.SelectedRows();
    const int k = w.OptionOffPeakCorrectionType;
    // The boxes of the other models are stored too: each is checked, the
    // chosen one first, before anything is taken.
    Array1<float, 3> parameters{};
    // Models 4, 5 and 6 go to places 1, 2 and 3: the exponent, the high slope and the low slope.
    if (k >= 4 && k <= 6) parameters[k - 3] = TypedParameter(k, w, title, false);
    for (int model = 4; model <= 6; ++model)
        if (model != k) parameters[model - 3] = TypedParameter(model, w, title, true);
    // Cleared only after the boxes have passed, so a refused text leaves the choice recorded
    // before as it was.
    m.ModelSlopeCoefficients = {};
    m.ModelPolynomialCoefficients = {};
    RunTimeGuard(title, [&] {
        const int c = XrayGetChannelNumber(graph, w.ModelSample);
        // Without a channel there is no element to record the choice under; this stops ahead of
        // ModelUpdatedFlag.
        if (c < 1) ThrowRunTimeError(kSubscriptOutOfRange);
        m.ModelExponentialBase = parameters[1];
        m.ModelSlopeCoefficients[1] = parameters[2];
        m.ModelSlopeCoefficients[2] = parameters[3];
        for (int p = 1; p <= 3; ++p)
            m.ModelPolynomialCoefficients[p] =
                StoredValue(w.LabelPolynomialCoefficientA[static_cast<std::size_t>(p - 1)]);
        m.ModelUpdatedFlag = true;
        m.ModelSampleRows = rows;
        m.ModelOffPeakCorrectionType = static_cast<std::int16_t>(k);
        const SampleRecord& s = w.ModelSample;
        // The channel is recorded by element, line, crystal and motor rather than by its number in
        // the window's sample.
        m.ModelElement = s.Symbol[c];
        m.ModelXray = s.Xray[c];
        m.ModelCrystal = s.Crystal[c];
        m.ModelMotor = s.Motor[c];
    });
    Operator().MsgBox("The background types (and slope and polynomial coefficients) " +
                          std::string("of the selected samples will be updated after clicking OK ") +
                          "in the Graph Data window",
                      MsgBoxStyle::Information, title);
}

std::string ModelSpinValue(const std::string& text, bool up) {
    // No number to step, or one whose step no single carries.
    const std::optional<double> typed = TypedNumberInRange(text, -3.0e38, 3.0e38);
    // Text that is no number, or lies outside the range, comes back unchanged, so spinning never
    // wipes what was typed.
    if (!typed) return text;
    const float v = static_cast<float>(*typed);
    // The size without its sign makes up always mean larger: 2 goes to 2.20000 and -2 to -1.80000.
    // A value of 0 does not move, and up then down does not return: 2, 2.2, 1.98.
    const float change = 0.1f * std::fabs(v);
    return FormatNumber(up ? v + change : v - change, "##.00000");
}

}  // namespace tarvelin
