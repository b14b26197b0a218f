#pragma once
// The current acquisition parameters: count times, peak and off-peak
// positions, scan limits, peaking parameters, PHA and detector settings with
// which a channel is acquired. The run keeps one set per channel identity
// (element, x-ray line, spectrometer, crystal) in table Current, so every
// sample measuring that channel is acquired alike; in memory they are held
// for the channels of one sample, element i of each array for channel i.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "base/sample_record.h"
#include "database/run_file_write.h"

namespace tarvelin {

struct CurrentParameterArrays {
    PerChannel<float> CurOnCountTime{};
    PerChannel<float> CurHiCountTime{};
    PerChannel<float> CurLoCountTime{};
    PerChannel<float> CurPeakCountTime{};
    PerChannel<float> CurWaveCountTime{};
    PerChannel<float> CurQuickCountTime{};
    PerChannel<float> CurUnknownCountFactor{};
    PerChannel<std::int32_t> CurUnknownMaxCount{};
    PerChannel<std::int16_t> CurOrderNumber{};
    PerChannel<std::int16_t> CurStdBackgroundType{};
    PerChannel<std::int16_t> CurUnkBackgroundType{};
    PerChannel<float> CurOnPeak{};
    PerChannel<float> CurHiPeak{};
    PerChannel<float> CurLoPeak{};
    PerChannel<float> CurDeadTime{};
    PerChannel<float> CurBaseline{};
    PerChannel<float> CurWindow{};
    PerChannel<float> CurGain{};
    PerChannel<float> CurBias{};
    PerChannel<std::int16_t> CurInteDiffMode{};
    PerChannel<float> CurWaveScanHiPeak{};
    PerChannel<float> CurWaveScanLoPeak{};
    PerChannel<std::int16_t> CurWaveScanPoint{};
    PerChannel<float> CurPeakScanHiPeak{};
    PerChannel<float> CurPeakScanLoPeak{};
    PerChannel<std::int16_t> CurPeakScanPoint{};
    PerChannel<float> CurPeakingStartSize{};
    PerChannel<float> CurPeakingStopSize{};
    PerChannel<float> CurMinimumPeakToBackground{};
    PerChannel<float> CurMinimumPeakCount{};
    PerChannel<std::int16_t> CurMaximumPeakAttempt{};
    PerChannel<std::int16_t> CurEDSWeightPercentsElementFlag{};
    PerChannel<std::string> CurDetectorSlitSize{};
    PerChannel<std::string> CurDetectorSlitPosition{};
    PerChannel<std::string> CurDetectorMode{};
    PerChannel<std::int16_t> CurIntegratedIntensitiesUseIntegratedFlag{};
    PerChannel<float> CurIntegratedIntensitiesInitialStepSize{};
    PerChannel<float> CurIntegratedIntensitiesMinimumStepSize{};
    friend bool operator==(const CurrentParameterArrays&, const CurrentParameterArrays&) = default;
};

inline CurrentParameterArrays CurrentParameters;

// What an array element holds when the run has no row for its channel.
enum class CurrentDefault { Zero, OnPeakTime, OffPeakTime, PeakingTime, WavescanTime, QuickscanTime, One, MaxCount };

using CurrentArray =
    std::variant<PerChannel<float> CurrentParameterArrays::*, PerChannel<std::int32_t> CurrentParameterArrays::*,
                 PerChannel<std::int16_t> CurrentParameterArrays::*, PerChannel<std::string> CurrentParameterArrays::*>;

struct CurrentColumn {
    // The column, named as its array; its version gate is the run file's gate
    // of that column of table Current.
    std::string_view Column;
    CurrentArray Array;
    CurrentDefault Default;
};

// Every column of table Current beside the key, in the order of reading and
// writing.
std::span<const CurrentColumn> CurrentColumns();

// Mode 1 loads, for channels 1 to ChannelCount of the sample, the run's
// parameters of each channel's identity (or the defaults where the run has
// none); mode 2 replaces the rows of those identities by the arrays'
// elements. Analysed channels are keyed by symbol, x-ray line, spectrometer
// and crystal; specified elements by symbol and "SP". Any other mode opens
// and closes the run. Failures are shown titled "DataCurrent" and throw
// Abort; a load that fails changes no array.
void DataCurrent(std::int16_t mode, const SampleRecord& sample);
// Mode 2's write, for a save that stores other tables with it; `sample` is
// read when the save writes and must live until then.
RunFileWrite DataCurrentWrite(const SampleRecord& sample);

}  // namespace tarvelin
