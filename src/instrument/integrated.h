#pragma once
// Integrated-intensity scans: for a channel that asks for it, the on-peak
// intensity is a step scan across the whole peak, from one off-peak position
// to the other, with a step that shrinks where the counts are high. One step
// per acquisition tick; several spectrometers scan side by side. When a scan
// has ended the scaler holds the highest count rate's counts and count time
// as after an ordinary count.

#include <cstdint>
#include <string>
#include <vector>

#include "base/sample_record.h"

namespace tarvelin {

// Sets up the scan of `spectrometer` and starts the move to its first end.
void RealTimeStartIntegratedCounts(std::int16_t spectrometer, float countTime, std::int32_t maxCounts,
                                   std::int16_t channel, const SampleRecord& sample);
// Answers finished once the scan has ended; otherwise advances it one step.
void RealTimeDoIntegratedCount(std::int16_t scaler, std::int16_t spectrometer, std::int16_t channel, bool& finished);
// The most points the scan of `channel` can take: one on its first end and
// one more each step of at least its minimum step until the other end. Each
// point moves and counts the scan's count time.
std::int32_t RealTimeIntegratedMostPoints(const SampleRecord& sample, std::int16_t channel);
// Copies the scan's points into the sample at data line `row`.
void RealTimeReturnIntegrated(std::int16_t row, std::int16_t channel, std::int16_t spectrometer, SampleRecord& sample);

// The points a scan recorded, for the spectrometer.
struct IntegratedPoint {
    float position = 0, counts = 0, countTime = 0;
};
const std::vector<IntegratedPoint>& RealTimeIntegratedPoints(std::int16_t spectrometer);

}  // namespace tarvelin
