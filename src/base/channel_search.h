#pragma once
// Finding a channel of a sample. A channel is identified by its element
// symbol, x-ray line, spectrometer (motor) and crystal; each search says which
// of these it compares and over which channels. Texts are compared trimmed and
// without regard to letter case; the result is the channel number, 0 when
// none matches.

#include <cstdint>
#include <string_view>

#include "base/analysis_record.h"
#include "base/sample_record.h"

namespace tarvelin {

// Channel k of `a` in `b`: over all of b's channels when `allChannels` is set,
// else over its analysed channels.
std::int16_t IPOS5(bool allChannels, int k, const SampleRecord& a, const SampleRecord& b);
// Channel k of the sample in the analysis record's channel key (entries 1 to 40).
std::int16_t IPOS6(int k, const SampleRecord& sample, const AnalysisRecord& analysis);
// Symbol and line among the analysed channels from `start` on.
std::int16_t IPOS7(int start, std::string_view symbol, std::string_view xray, const SampleRecord& sample);
// Symbol and line among the channels before channel n.
std::int16_t IPOS8(int n, std::string_view symbol, std::string_view xray, const SampleRecord& sample);
// Symbol among all channels that take part in the quantification.
std::int16_t IPOS9(std::string_view symbol, const SampleRecord& sample);
// Symbol and line among all channels.
std::int16_t IPOS10(std::string_view symbol, std::string_view xray, const SampleRecord& sample);
// The analysed channel of a spectrometer setting: line by number 1..6,
// crystal by its position on the spectrometer. Motor 0 is a fixed
// spectrometer, which must have a channel (warning and refusal otherwise).
std::int16_t IPOS12(std::string_view symbol, int xrayNumber, int motor, int crystalNumber,
                    const SampleRecord& sample);

}  // namespace tarvelin
