#pragma once
// The standard drift arrays: for each analysed channel of a sample, every
// standardisation set (one acquisition of the channel's assigned standard, or
// of one of its interference standards) found in the run, with its average
// intensity, background, time, beam current and count time; and the
// interpolation of these intensities to the time of a data line. The sets of
// each channel are kept in time order, whatever the order of the run's rows.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <tuple>

#include "base/analysis_record.h"
#include "base/kept_check.h"
#include "base/one_based.h"
#include "base/program_data.h"
#include "base/sample_record.h"

namespace tarvelin {

inline constexpr int MAXSET = 30;  // standardisation sets per channel and standard

template <class T>
using ChannelBySet = Array1<Array1<T, MAXSET>, MAXCHAN>;  // [channel][set]
template <class T>
using ChannelBySlotBySet = Array1<Array1<Array1<T, MAXSET>, MAXINTF>, MAXCHAN>;  // [channel][slot][set]

struct StandardDriftArrays {
    StandardDriftArrays();

    // The assigned standard of each channel.
    PerChannel<std::int16_t> StdDriftSetCounts{};
    ChannelBySet<float> StdDriftCounts{};       // average corrected intensity, counts per second
    ChannelBySet<float> StdDriftBackgrounds{};  // average background intensity
    ChannelBySet<float> StdDriftCountTimes{};   // on-peak count time of the standard's channel
    ChannelBySet<float> StdDriftBeams{};        // average beam current
    ChannelBySet<double> StdDriftTimes{};       // average date and time; 0 marks an empty slot
    ChannelBySet<std::int16_t> StdDriftBackgroundTypes{};
    ChannelBySet<std::int16_t> StdDriftRows{};  // run row of the standard sample

    // The interference standards of each channel, by slot 1..4.
    Array1<Array1<std::int16_t, MAXINTF>, MAXCHAN> IntfDriftSetCounts{};  // [channel][slot]
    ChannelBySlotBySet<float> IntfDriftCounts{};
    ChannelBySlotBySet<double> IntfDriftTimes{};
    ChannelBySlotBySet<std::int16_t> IntfDriftBackgroundTypes{};

    // Whether a set of the channel's assigned or interference standards was
    // normalised by set beam currents standing in for readings not taken.
    PerChannel<bool> StdDriftSetBeams{};
    // Whether a set of the channel's assigned or interference standards had
    // beam current readings.
    PerChannel<bool> StdDriftReadBeams{};

    // The MAN standards of each channel (filled by the MAN calibration).
    MANDriftArrays MAN;

    // The times of a channel's filled sets, 1..count: every line of every
    // sample searches them, and the empty slots after them can bracket nothing.
    Span1<const double> StdSetTimes(int chan) const {
        return {StdDriftTimes[chan].data(), static_cast<std::size_t>(StdDriftSetCounts[chan])};
    }
    Span1<const double> IntfSetTimes(int chan, int k) const {
        return {IntfDriftTimes[chan][k].data(), static_cast<std::size_t>(IntfDriftSetCounts[chan][k])};
    }
};

// The fields of the arrays, for the check of the ones an analysis keeps.
inline auto KeptFieldsOf(const MANDriftArrays*) {
    return std::tuple{KeptField{"MANStdCounts", &MANDriftArrays::MANStdCounts},
                      KeptField{"MANStdTimes", &MANDriftArrays::MANStdTimes},
                      KeptField{"MANStdSetCounts", &MANDriftArrays::MANStdSetCounts}};
}
inline auto KeptFieldsOf(const StandardDriftArrays*) {
    using D = StandardDriftArrays;
    return std::tuple{KeptField{"StdDriftSetCounts", &D::StdDriftSetCounts},
                      KeptField{"StdDriftCounts", &D::StdDriftCounts},
                      KeptField{"StdDriftBackgrounds", &D::StdDriftBackgrounds},
                      KeptField{"StdDriftCountTimes", &D::StdDriftCountTimes},
                      KeptField{"StdDriftBeams", &D::StdDriftBeams},
                      KeptField{"StdDriftTimes", &D::StdDriftTimes},
                      KeptField{"StdDriftBackgroundTypes", &D::StdDriftBackgroundTypes},
                      KeptField{"StdDriftRows", &D::StdDriftRows},
                      KeptField{"IntfDriftSetCounts", &D::IntfDriftSetCounts},
                      KeptField{"IntfDriftCounts", &D::IntfDriftCounts},
                      KeptField{"IntfDriftTimes", &D::IntfDriftTimes},
                      KeptField{"IntfDriftBackgroundTypes", &D::IntfDriftBackgroundTypes},
                      KeptField{"StdDriftSetBeams", &D::StdDriftSetBeams},
                      KeptField{"StdDriftReadBeams", &D::StdDriftReadBeams},
                      KeptField{"MAN", &D::MAN}};
}

// Rebuilds the assigned and interference standard sets of every analysed
// channel of `sample` from the run's standard samples. Failures are shown
// titled "UpdateGetStandards" and raise a refusal, leaving no set behind; a
// Cancel of the analysis status window throws a bare Abort.
void UpdateGetStandards(const SampleRecord& sample, StandardDriftArrays& drift);

// Loads run row `row` (a standard) and corrects its counts in `correctionMode`;
// false when it has no good lines or was measured under other conditions
// than `sample` (integrated intensities, or take-off and kV when neither
// record has per-channel conditions).
bool UpdateLoadStandardRow(int row, std::int16_t correctionMode, const SampleRecord& sample, SampleRecord& standard);

// The label of interference slot `k` in the listings: "1st", "2nd", "3rd", " 4th".
std::string DriftSlotOrdinal(int k);

// One log row of a value per analysed channel, each right-aligned in 8 columns.
void DriftLogRow(const SampleRecord& s, std::string_view format, const std::function<float(int)>& value);

// Whether analysed channel `chan` may go without standard data: a duplicate
// channel whose intensity is summed into an earlier one, or a channel left
// out of the quantification.
bool StandardDataExcused(int chan, const SampleRecord& sample);

// The largest set count over the sample's analysed channels: mode 1 of the
// assigned standards, 2 of the interference standards, 3 of the MAN
// standards; 0 when there is none.
int UpdateGetMaxSets(int mode, const SampleRecord& sample, const StandardDriftArrays& drift);

// The highest interference slot (1..4) that holds a standard on any analysed
// channel; 0 when none.
int UpdateGetMaxInterf(const SampleRecord& sample);

// The intensity, count time, beam current and set row of channel `chan`'s
// assigned standard, and the intensities of its interference standards, at
// time `t` (a day count) into the analysis record.
void UpdateCalculateStdDrift(int chan, double t, AnalysisRecord& analysis, const StandardDriftArrays& drift);

}  // namespace tarvelin
