#pragma once
// Averages and counting statistics over the data lines of a sample or over a
// plain list. Every statistic the program prints or reuses (mean counts,
// deviations, counting sigmas, standard errors, extremes, the mean time and
// beam of a standard) is formed here, in single precision, so that a drift
// calculation, a report and a detection limit agree.

#include "base/grid.h"
#include "base/one_based.h"
#include "base/sample_record.h"

namespace tarvelin {

inline constexpr int MAXAVERAGECOLUMN = MAXCHAN + 1;  // 40 channels and one extra column (a total, a background, a beam)

// Seven rows of statistics, column by column.
template <int N>
struct AverageRows {
    Array1<float, N> Averages{};    // mean of the values of the good lines
    Array1<float, N> StdDevs{};     // sample standard deviation (n - 1); 0 below 2 good lines
    Array1<float, N> Sigmas{};      // square root of the absolute mean: counting one sigma of a mean count
    Array1<float, N> StdErrs{};     // standard deviation over the square root of n
    Array1<float, N> RelStdDevs{};  // standard deviation over the mean, as a fraction
    Array1<float, N> Minimums{};
    Array1<float, N> Maximums{};
};

using AverageRecord = AverageRows<MAXAVERAGECOLUMN>;

// The statistics of a sample's corrected counts, one column per analysed
// channel, with the mean time and beam of its good lines.
struct CountAverageRecord : AverageRows<MAXCHAN> {
    double AverageDateTime = 0;
    float AverageBeamCurrent = 0;
};

// Statistics of values 1..count, every value counted; fills column 1 only.
void MathSimpleAverage(AverageRecord& average, Span1<const float> values, int count);

// Statistics of one value per data line over the good lines among 1..count;
// fills column 1 only.
void MathAverage(AverageRecord& average, Span1<const float> values, int count, const SampleRecord& sample);

// Statistics of each column 1..columns (at most 41) of values[column, line]
// over the good lines among 1..lines; column j fills element j of each row.
void MathArrayAverage(AverageRecord& average, const Grid2<float>& values, int lines, int columns,
                      const SampleRecord& sample);
void MathArrayAverage(AverageRecord& average, const ChannelByLine<float>& values, int lines, int columns,
                      const SampleRecord& sample);

// Statistics of the corrected counts of the analysed channels over the good
// lines, with the mean date-time and beam current of those lines.
void MathCountAverage(CountAverageRecord& average, const SampleRecord& sample);

}  // namespace tarvelin
