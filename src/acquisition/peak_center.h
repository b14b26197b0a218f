#pragma once
// Peak centering: finds the top of each selected line by counting around its
// stored on-peak position, carries the off-peak (and optionally the scan)
// positions with it and stores the new positions as the run's current
// parameters. The start prepares the instrument; the position-and-count tick
// then advances every tunable spectrometer by at most one state per tick.
// Its move and count waits have the sample machine's time-outs.
//
// The search works on a scratch copy of the run's last sample, so the
// acquisition window's working sample keeps its type and lines. With the
// pre-scan on, the wavescan engine first sweeps each selected line's peak-scan
// range on that copy and the operator picks where each search starts
// (peak_select.h).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "acquisition/sample_machine.h"
#include "base/analysis_record.h"
#include "base/one_based.h"
#include "base/sample_record.h"

namespace tarvelin {

inline constexpr int kPeakStateCount = 34;
// At most this many points are kept per channel for the plots.
inline constexpr int kMaxPeakPoints = 50;

using PeakStateNames = std::array<std::string_view, kPeakStateCount>;

// The three state lists, entry i - 1 naming state i; entries 1 to 6 are the
// common crystal, PHA and column states.
extern const PeakStateNames kPeakIntervalStates;
extern const PeakStateNames kPeakParabolicStates;
extern const PeakStateNames kPeakROMStates;

// The list of method 0 (interval halving), 1 (parabolic) or 2 (the
// instrument's own search).
const PeakStateNames& PeakStateList(int method);

struct PeakCenterState {
    PerChannel<bool> PeakCenteredFlags{};
    PerChannel<std::int16_t> PeakAttempts{};
    // (channel)[1] at the start, [2] at the end.
    PerChannel<Array1<float, 2>> PeakIntensities{};
    PerChannel<Array1<float, 2>> PeakToBackgrounds{};
    PerChannel<bool> PeakOffPeakLimitFlags{}, PeakScanLimitFlags{}, PeakWavescanLimitFlags{};
    PerChannel<std::string> PeakElementDescriptions{};

    Array1<std::int16_t, kMaxSpectrometers> PeakSpecOrder{};
    Array1<std::int16_t, kMaxSpectrometers> PeakSpecState{};
    // When each spectrometer entered its state (for the wait time-outs).
    Array1<std::int64_t, kMaxSpectrometers> PeakSpecStateSinceMs{};

    // The points counted during the search, per channel, for the plot.
    PerChannel<std::int16_t> PeakPointCount{};
    PerChannel<Array1<float, kMaxPeakPoints>> PeakPointPositions{};
    PerChannel<Array1<float, kMaxPeakPoints>> PeakPointCounts{};

    // The scratch record the running peak center works on, and the run's row
    // of the sample it was taken from (0 none).
    SampleRecord Sample;
    std::int16_t SampleRow = 0;
};

inline PeakCenterState PeakCenter;

// Working values of the interval-halving search, kept between ticks.
struct IntervalWorkState {
    PerChannel<float> LastCps{}, LastPosition{}, NewCps{}, HiCps{}, LoCps{}, BackgroundCps{}, StepSize{};
};
inline IntervalWorkState IntervalWork;

// Working values of the parabolic search, kept between ticks.
struct ParabolicWorkState {
    PerChannel<float> OnCps{}, HiCps{}, LoCps{}, BackgroundCps{};
    PerChannel<float> MiddlePosition{}, HighPosition{}, LowPosition{};
    PerChannel<float> MiddleCps{}, HighCps{}, LowCps{}, FinalCps{};
};
inline ParabolicWorkState ParabolicWork;

// Working values of the instrument's own search, kept between ticks.
struct RomWorkState {
    PerChannel<float> OnCps{}, HiCps{}, LoCps{}, BackgroundCps{}, FinalCps{};
};
inline RomWorkState RomWork;

// The vertex of the parabola through three points, fitted in double
// precision relative to the middle point; false when the points fix no
// maximum.
bool PeakParabolaVertex(const std::array<double, 3>& positions, const std::array<double, 3>& intensities,
                        double middle, double& vertex);

// Empties the point list of channel `c`.
void PeakInitPeakCenterArray(std::int16_t c);
// Appends a point; a point past the 50th is dropped.
void PeakAddNextPoint(std::int16_t c, float counts, float position);

// Starts the peak center of the run's last sample; `sample` receives that
// sample (unchanged in type and lines). A refusal is shown titled
// "AcquireStartPeak" and raises a refusal; during automation with nothing to
// peak it logs a warning and returns without starting.
void AcquireStartPeak(AnalysisRecord& analysis, SampleRecord& sample, SampleRecord& standard);

// One tick of the running peak center on its scratch record.
void AcquireDoPeak(SampleRecord& sample);

// One step of spectrometer `s` (counter `n`, channel `c`) by interval halving.
void AcquireDoPeakInterval(std::int16_t s, std::int16_t n, std::int16_t c, const PeakStateNames& list,
                           SampleRecord& sample);

// One step of spectrometer `s` (counter `n`, channel `c`) by parabolic fit.
void AcquireDoPeakParabolic(std::int16_t s, std::int16_t n, std::int16_t c, const PeakStateNames& list,
                            SampleRecord& sample);

// One step of spectrometer `s` (counter `n`, channel `c`) by the instrument's
// own peak search, bracketed by our background, start and final counts.
void AcquireDoPeakROM(std::int16_t s, std::int16_t n, std::int16_t c, const PeakStateNames& list,
                      SampleRecord& sample);

// Replaces channel `c`'s point list by the points of spectrometer `s`'s last
// instrument search, on the interface that reports them; elsewhere the list
// is left alone.
void PeakROMGetData(std::int16_t s, std::int16_t c);

// The results table written to the log when every spectrometer is done.
std::string PeakResultsTable(int method, const SampleRecord& sample);

// Shifts the positions of the selected channels of the loaded current
// parameters by how far each on-peak position moved, clamping each to the
// motor limit it crossed and flagging the clamp.
void PeakShiftPositions(const SampleRecord& sample);

// The limit warnings of every channel, logged when the peak center stops.
void PeakLogLimitWarnings();
// Logs and deselects every channel still selected but not peaked.
void PeakLogNotCentered();

}  // namespace tarvelin
