// Off-peak background models. The background under a wavelength-dispersive
// peak is interpolated between intensities measured on either side of it
// (S.J.B. Reed, Electron Microprobe Analysis, 2nd ed., Cambridge University
// Press 1993, ch. 7, "background correction"): a straight line, the mean, one
// side only, a side scaled by a slope factor, a curved two-point exponential
// c1 exp(-c2 x) / x^n, or a stored polynomial shifted onto the measured
// off-peak points. Areas use the left-point rule and the trapezoidal rule.

#include "physics/background_models.h"

#include <algorithm>
#include <cmath>

#include "base/errors.h"
#include "base/least_squares.h"
#include "base/operator.h"
#include "base/quantity_ranges.h"

namespace tarvelin {

// The exponent the fit takes is the one every box of it takes.
static_assert(MINEXPONENT == quantity::kBackgroundExponent.Low && MAXEXPONENT == quantity::kBackgroundExponent.High);

namespace {

constexpr int kAreaSteps = 10000;


constexpr std::string_view kZeroPosition = "Wavescan polynomial fit data contains zero values";

void BackgroundModelsCheckFinite(float v) {
    if (!std::isfinite(v)) ThrowRunTimeError(kOverflow);
}

// The straight line through (x1, y1) and (x2, y2) by a first-order fit, so
// that equal positions fail in the solution as any singular fit does.
void BackgroundModelsFitLine(float x1, float y1, float x2, float y2, Span1<float> coefficients) {
    Array1<float, 2> x{}, y{};
    x[1] = x1;
    x[2] = x2;
    y[1] = y1;
    y[2] = y2;
    std::int16_t order = 1;
    LeastSquares(order, 2, x, y, coefficients);
    coefficients[3] = 0;
}

}  // namespace

float ModelBackgroundValue(int model, float x, Span1<const float> c) {
    if (model != 4) return c[1] + c[2] * x + c[3] * x * x;
    // Exponential form: a negative position has no real power, a zero one
    // divides by zero for a positive exponent.
    if (x < 0 && c[3] != std::trunc(c[3])) ThrowRunTimeError(kInvalidCall);
    const float power = std::pow(x, c[3]);
    if (power == 0) ThrowRunTimeError(kDivisionByZero);
    const float value = c[1] * std::exp(-c[2] * x) / power;
    BackgroundModelsCheckFinite(value);
    return value;
}

void ModelGetBackgroundCoeff(int model, float parameter, int points, Span1<const float> positions,
                             Span1<const float> intensities, Span1<float> coefficients) {
    constexpr std::string_view title = "ModelGetBackgroundCoeff";
    RunTimeGuard(title, [&] {
        for (int k = 1; k <= 3; ++k) coefficients[k] = 0;
        const float xl = BackgroundModel.ModelLoPeak;
        const float xh = BackgroundModel.ModelHiPeak;
        auto Y = [&](float x) { return ModelGetYValue(x, points, positions, intensities); };
        switch (model) {
            case 0:
                BackgroundModelsFitLine(xl, Y(xl), xh, Y(xh), coefficients);
                break;
            case 1: {
                const float mean = (Y(xl) + Y(xh)) / 2;
                BackgroundModelsFitLine(xl, mean, xh, mean, coefficients);
                break;
        }
        case 2: coefficients[1] = Y(xh); break;
        case 3: coefficients[1] = Y(xl); break;
        case 4: {
            if (parameter < MINEXPONENT || parameter > MAXEXPONENT)
                Fail(title, "Exponent must be " + quantity::kBackgroundExponent.RangeText(), MsgBoxStyle::Exclamation);
            Array1<float, 2> x{}, y{};
            x[1] = xl;
            x[2] = xh;
            y[1] = Y(xl);
            y[2] = Y(xh);
            LeastExponential(x, y, parameter, coefficients);
            break;
        }
        // The scan's slope models put the factor at the opposite off-peak
        // position, so the line runs from the scaled intensity to the measured one.
        case 5: {
            const float yh = Y(xh);
            BackgroundModelsFitLine(xl, parameter * yh, xh, yh, coefficients);
            break;
        }
        case 6: {
            const float yl = Y(xl);
            BackgroundModelsFitLine(xl, yl, xh, parameter * yl, coefficients);
            break;
        }
        case 7: {
            Array1<float, 3> x{}, y{};
            for (int k = 1; k <= 3; ++k) {
                x[k] = BackgroundModel.ModelPlotValues[k];
                y[k] = Y(x[k]);
            }
            std::int16_t order = 2;
            LeastSquares(order, 3, x, y, coefficients);
            break;
        }
        default: break;  // no model: no curve
        }
    });
}

float ModelGetYValue(float x, int points, Span1<const float> positions, Span1<const float> intensities) {
    constexpr std::string_view title = "ModelGetYValue";
    return RunTimeGuard(title, [&] {
        int lower = 0, upper = 0;
        for (int k = 1; k <= points; ++k) {
            const float p = positions[k];
            if (p < x && (lower == 0 || p > positions[lower])) lower = k;
            if (p > x && (upper == 0 || p < positions[upper])) upper = k;
        }
        if (lower == 0 && upper == 0)
            Fail(title, "No adjacent data points were found to interpolate between", MsgBoxStyle::Exclamation);
        if (upper == 0) upper = points;
        if (lower == 0) lower = 1;
        const float xlo = positions[lower], xup = positions[upper];
        if (xlo == xup)
            Fail(title, "Cannot interpolate x position, the x min and max are equal", MsgBoxStyle::Exclamation);
        const float ylo = intensities[lower], yup = intensities[upper];
        const float y = ylo + (yup - ylo) * (x - xlo) / (xup - xlo);
        BackgroundModelsCheckFinite(y);
        return y;
    });
}

float ModelCalculateAreaBackground(int model, float start, float end, Span1<const float> coefficients) {
    constexpr std::string_view title = "ModelCalculateAreaBackground";
    return RunTimeGuard(title, [&] {
        // Always from the lower position up: given the other way round the
        // sum would run above the interval instead of over it.
        const float h = std::fabs(end - start) / kAreaSteps;
        float x = std::min(start, end);
        float area = 0;
        for (int step = 1; step <= kAreaSteps; ++step) {
            if (model == 4 && x == 0) Fail(title, kZeroPosition, MsgBoxStyle::Exclamation);
            area += ModelBackgroundValue(model, x, coefficients) * h;
            x += h;
        }
        BackgroundModelsCheckFinite(area);
        return area;
    });
}

float ModelCalculateAreaIntegrated(int line, int chan, const SampleRecord& sample) {
    return RunTimeGuard("ModelCalculateAreaIntegrated", [&] {
        if (sample.InteIncrements.Empty()) return 0.0f;
        const int n = sample.InteIncrements(chan, line);
        float area = 0;
        for (int k = 2; k <= n; ++k) {
            const float x0 = sample.IntePositions(k - 1, chan, line), x1 = sample.IntePositions(k, chan, line);
            const float y0 = sample.InteIntensities(k - 1, chan, line), y1 = sample.InteIntensities(k, chan, line);
            area += std::fabs(x0 - x1) * (y0 + y1) / 2;
        }
        BackgroundModelsCheckFinite(area);
        return area;
    });
}

}  // namespace tarvelin
