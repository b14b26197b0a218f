// The simulated EDS: an acquisition takes 30 seconds on the program's clock
// and then gives every EDS-flagged channel the same recognisable value.

#include "base/clock.h"
#include "base/sample_record.h"
#include "instrument/demo/demo.h"
#include "instrument/eds.h"

namespace tarvelin {

namespace {
constexpr double kDemoEDSSeconds = 30.0;
constexpr float kDemoEDSWeightPercent = 0.123456f;
// A day count holds about a microsecond at present dates; a poll exactly at
// the end must not read as a hair before it.
constexpr double kDayCountSlackSeconds = 1e-3;
}  // namespace

void DemoEDSInit() {}
void DemoEDSStop() {}
void DemoEDSClose() {}

void DemoEDSStart(SampleRecord&) {
    demo_detail::Guard("DemoEDSStart", [] { EDSState.DemoEDSStartTime = Clock().Now(); });
}

void DemoEDSGet(bool& done, SampleRecord& sample) {
    demo_detail::Guard("DemoEDSGet", [&] {
        done = false;
        const double elapsed = (Clock().Now() - EDSState.DemoEDSStartTime) * 86400.0;
        if (elapsed + kDayCountSlackSeconds < kDemoEDSSeconds) return;
        const int line = EDSLineBeingAcquired("DemoEDSGet", sample);
        for (int chan = 1; chan <= sample.ChannelCount; ++chan)
            if (sample.EDSWeightPercentsElementFlag[chan]) sample.WeightPercent(chan, line) = kDemoEDSWeightPercent;
        done = true;
    });
}

}  // namespace tarvelin
