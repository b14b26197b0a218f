/*
 * Reduces a list of values, or the good lines of a sample, to mean, deviations, counting sigma,
 * standard error and extremes per column. The functions that take a sample first collect the
 * numbers of its good lines; then one shared routine does the arithmetic, reading each value
 * through a small accessor of column and position, so lists, grids and channel arrays follow the
 * same path. The result record is overwritten on each call and nothing is kept between calls.
 */
#include "physics/statistics.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors.h"
#include "base/globals.h"
#include "base/log.h"
#include "base/text.h"

namespace tarvelin {

namespace {

// The good lines (status not zero) among lines 1..lines. The mean divides by
// the number of lines actually visited: a sample whose good-line count
// disagrees with its statuses would otherwise average over lines it never
// added. The disagreement is worth a trace line, not a failure.
std::vector<int> GoodLines(std::string_view title, int lines, const SampleRecord& sample) {
    std::vector<int> good;
    // Without data rows the list is empty whatever `lines` says, and no status is read.
    if (sample.DataRows <= 0) return good;
    // A negative `lines` cast to std::size_t would become a huge size and make reserve throw.
    good.reserve(static_cast<std::size_t>(std::max(lines, 0)));
    for (int line = 1; line <= lines; ++line)
        if (sample.Status[line] != 0) good.push_back(line);
    if (Flags.DebugMode && static_cast<int>(good.size()) != sample.GoodDataRows)
        IOWriteLog(std::string(title) + ": averaging" + Str(static_cast<int>(good.size())) +
                   " good lines, the sample counts" + Str(static_cast<int>(sample.GoodDataRows)));
    return good;
}

// Fills the rows of columns 1..columns from value(column, k) for k = 0..n-1,
// n = count. Sums and results stay in single precision.
template <int N, class Value>
void FillRows(AverageRows<N>& rows, int columns, int count, Value value) {
    // The reset comes before the early return, so with no values the extremes read 0 as well, not
    // the starting bounds set below.
    rows = AverageRows<N>{};
    if (count <= 0) return;
    rows.Minimums.fill(1e10f);
    rows.Maximums.fill(-1e10f);
    const auto n = static_cast<float>(count);
    for (int j = 1; j <= columns; ++j) {
        float sum = 0;
        // The mean must be complete before the deviations, so `value` is called twice per element
        // and has to give the same answer both times. For 1, 2, 3, 6 the sum is 12 and the mean 3;
        // the squares add to 4 + 1 + 0 + 9 = 14, giving a deviation of sqrt(14 / 3) = 2.16, a
        // standard error of 1.08 and a sigma of sqrt(3) = 1.73.
        for (int k = 0; k < count; ++k) {
            const float v = value(j, k);
            if (v < rows.Minimums[j]) rows.Minimums[j] = v;
            if (v > rows.Maximums[j]) rows.Maximums[j] = v;
            sum += v;
        }
        const float average = sum / n;
        float squares = 0;
        for (int k = 0; k < count; ++k) {
            const float d = value(j, k) - average;
            squares += d * d;
        }
        rows.Averages[j] = average;
        rows.Sigmas[j] = std::sqrt(std::fabs(average));
        // A single value would divide by n - 1 = 0; its deviation, error and relative deviation
        // stay 0.
        if (count > 1) {
            rows.StdDevs[j] = std::sqrt(std::fabs(squares) / (n - 1));
            rows.StdErrs[j] = rows.StdDevs[j] / std::sqrt(n);
            // The sign of the mean carries over, so a negative mean gives a negative relative
            // deviation.
            if (average != 0) rows.RelStdDevs[j] = rows.StdDevs[j] / average;
        }
        // A NaN value slips past both extreme comparisons above, but it makes the mean NaN and is
        // stopped here.
        for (float r : {rows.Averages[j], rows.StdDevs[j], rows.Sigmas[j], rows.StdErrs[j], rows.RelStdDevs[j]})
            if (!std::isfinite(r)) ThrowRunTimeError(kOverflow);
    }
}

template <class Values>
void ArrayAverage(AverageRecord& average, const Values& values, int lines, int columns, const SampleRecord& sample) {
    RunTimeGuard("MathArrayAverage", [&] {
        const std::vector<int> good = GoodLines("MathArrayAverage", lines, sample);
        FillRows(average, columns, static_cast<int>(good.size()),
                 [&](int j, int k) { return values(j, good[static_cast<std::size_t>(k)]); });
    });
}

}  // namespace

void MathSimpleAverage(AverageRecord& average, Span1<const float> values, int count) {
    RunTimeGuard("MathSimpleAverage", [&] { FillRows(average, 1, count, [&](int, int k) { return values[k + 1]; }); });
}

void MathAverage(AverageRecord& average, Span1<const float> values, int count, const SampleRecord& sample) {
    RunTimeGuard("MathAverage", [&] {
        const std::vector<int> good = GoodLines("MathAverage", count, sample);
        FillRows(average, 1, static_cast<int>(good.size()),
                 [&](int, int k) { return values[good[static_cast<std::size_t>(k)]]; });
    });
}

void MathArrayAverage(AverageRecord& average, const Grid2<float>& values, int lines, int columns,
                      const SampleRecord& sample) {
    ArrayAverage(average, values, lines, columns, sample);
}

void MathArrayAverage(AverageRecord& average, const ChannelByLine<float>& values, int lines, int columns,
                      const SampleRecord& sample) {
    // The channel array is indexed in two steps, so the lambda gives it the (column, line) call
    // form the template expects.
    ArrayAverage(average, [&](int j, int line) { return values[j][line]; }, lines, columns, sample);
}

void MathCountAverage(CountAverageRecord& average, const SampleRecord& sample) {
    RunTimeGuard("MathCountAverage", [&] {
        // FillRows resets only the seven rows it is handed, so without these two lines a sample
        // with no good lines would keep the time and beam of an earlier call.
        average.AverageDateTime = 0;
        average.AverageBeamCurrent = 0;
        const std::vector<int> good = GoodLines("MathCountAverage", sample.DataRows, sample);
        FillRows(average, sample.AnalyzedChannelCount, static_cast<int>(good.size()),
                 [&](int j, int k) { return sample.CorrectedCounts(j, good[static_cast<std::size_t>(k)]); });
        if (good.empty()) return;
        double time = 0;
        float beam = 0;
        for (int line : good) {
            time += sample.DateTime[line];
            beam += sample.OnBeamCount[line];
        }
        average.AverageDateTime = time / static_cast<double>(good.size());
        average.AverageBeamCurrent = beam / static_cast<float>(good.size());
    });
}

}  // namespace tarvelin
