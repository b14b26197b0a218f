#include <cmath>

#include "base/instrument_state.h"
#include "base/message_boxes.h"
#include "base/operator.h"
#include "base/run_lists.h"
#include "base/settings.h"
#include "base/text.h"
#include "instrument/demo/demo.h"
#include "instrument/demo/demo_intensities.h"

namespace tarvelin {

using demo_detail::CheckInitialized;
using demo_detail::Guard;

float DemoGetPositionFactor(std::int16_t motor, float onPeak, float twoD) {
    constexpr std::string_view title = "DemoGetPositionFactor";
    return Guard(title, [&] {
        const float p = Instrument.MotorPositions[motor];
        if (p == onPeak) return 1.0f;
        const auto fail = [&](std::string_view text) {
            DemoFaraday(1);
            IOMsgBox(text, MsgBoxStyle::Exclamation, title);
        };
        // The peak width grows with the crystal's 2d spacing (relative to the
        // third crystal type of the table) and towards long wavelengths.
        const float reference = Tables.CrystalType2d[3];
        if (!(reference > 0)) fail("Reference crystal 2d spacing is zero");
        float w = std::pow(twoD / reference, 0.3333f);
        if (twoD > 30) w = 2 * w;
        // An on-peak position of 0 has no peak to count on.
        if (onPeak == 0) fail("On-peak position of motor " + Str(motor) + " is zero");
        const float lo = Tables.MotLoLimit[motor], hi = Tables.MotHiLimit[motor];
        const float q = (lo + std::fabs(hi - lo)) / onPeak;
        if (q < 0) fail("Negative result prior to square root");
        w = w * std::sqrt(q);
        if (w == 0) fail("Bad Position Factor");
        w = w * std::fabs(hi) / 1000.0f;  // one standard deviation in motor units
        if (w == 0) fail("Bad Position Factor");
        const float e = -0.5f * std::pow((p - onPeak) / w, 2.0f);
        return std::fabs(e) > 75 ? 0.0f : std::exp(e);
    });
}

namespace {
// The beam the column delivers, which is what a real instrument counts at:
// the current last set on it. A column whose current the program does not
// set (or has not set yet) delivers what the channel asks for.
float ColumnBeamCurrent(const SampleRecord& sample, std::int16_t channel) {
    const float set = Demo.DemoInstrumentState.BeamCurrent;
    return Settings.BeamCurrentPresent && set > 0 ? set : sample.BeamCurrentArray[channel];
}
}  // namespace

void DemoStartCounts(std::int16_t scaler, float countTime, std::int32_t maxCounts, std::int16_t channel,
                     const SampleRecord& sample) {
    Guard("DemoStartCounts", [&] {
        CheckInitialized("DemoStartCounts");
        Demo.DemoCountTimes[scaler] = countTime;
        Demo.DemoMaxCounts[scaler] = maxCounts;
        Demo.DemoScalerCounts[scaler] = 0;
        // A counter standing on no channel of the sample has no element
        // under it to simulate.
        if (!PerChannel<float>::InRange(channel)) return;
        const std::int16_t motor = sample.Motor[channel];
        const float f =
            motor < 1 ? 1.0f
                      : DemoGetPositionFactor(motor, sample.OnPeak[channel] + DemoIntensities.DemoPeakShifts[channel],
                                              sample.Crystal2d[channel]);
        float rate = DemoIntensities.DemoPeakIntensities[channel] * f + DemoIntensities.DemoBackgroundIntensities[channel];
        rate = rate * ColumnBeamCurrent(sample, channel) / Demo.DemoReferenceBeamCurrent;
        rate = rate / (1 + rate * sample.DeadTime[channel]);  // dead time in seconds
        float counts = rate * countTime;
        if (Demo.DemoNoiseFlag) counts = counts + (DemoRandom() - 0.5f) * std::sqrt(std::max(counts, 0.0f)) * 3;
        if (!std::isfinite(counts)) ThrowRunTimeError(kOverflow);
        if (counts < 0) counts = 0;
        if (!Instrument.BeamOn) counts = 0;
        Demo.DemoChannelCounts[channel] = counts;
        Demo.DemoScalerCounts[scaler] = counts;
    });
}

bool DemoGetCounts(std::int16_t scaler, float& counts, float& elapsed, std::int16_t) {
    return Guard("DemoGetCounts", [&] {
        CheckInitialized("DemoGetCounts");
        // Each poll is one tick of the acquisition timer.
        elapsed = Counting.ScalerCountTimes[scaler] + Settings.RealTimeInterval;
        const float preset = Demo.DemoCountTimes[scaler];
        if (preset != 0) counts = Demo.DemoScalerCounts[scaler] * elapsed / preset;
        if (elapsed >= preset) {
            elapsed = preset;
            counts = Demo.DemoScalerCounts[scaler];
            return true;
        }
        return counts >= static_cast<float>(Demo.DemoMaxCounts[scaler]);
    });
}

void DemoStopAllCounters() {}

}  // namespace tarvelin
