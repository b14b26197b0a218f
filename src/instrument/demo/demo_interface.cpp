/*
 * Starts and closes the simulated instrument, supplies its random numbers and reports its
 * failures. Start-up aims the motors at the places where they already stand and sets the
 * initialized flag near its end; CheckInitialized tests that flag for the demo operations, and
 * closing clears it. Random numbers come from the installed source, or from Rnd when that source
 * is empty.
 */
#include "instrument/demo/demo.h"

#include "base/clock.h"
#include "base/instrument_state.h"
#include "base/log.h"
#include "base/message_boxes.h"
#include "base/operator.h"
#include "base/random.h"
#include "base/settings.h"

namespace tarvelin {

namespace demo_detail {

void CheckInitialized(std::string_view title, std::string_view message) {
    if (!Demo.DemoInitialized) IOMsgBox(message, MsgBoxStyle::Exclamation, title);
}

void Fault(std::string_view title, const std::exception& e) {
    try {
        // The beam is blanked before the message appears. An Abort raised while blanking is
        // dropped, so the first failure still gets reported.
        DemoFaraday(1);
    } catch (const Abort&) {
    }
    IOMsgBox(e.what(), MsgBoxStyle::Stop, title);
}

}  // namespace demo_detail

namespace {
std::function<float()>& RandomSource() {
    static std::function<float()> source;
    return source;
}
}  // namespace

float DemoRandom() { return RandomSource() ? RandomSource()() : Rnd(); }

void SetDemoRandomSource(std::function<float()> source) { RandomSource() = std::move(source); }

void DemoInitInterface() {
    IOWriteLog("Initializing Demonstration Interface");
    Randomize(static_cast<std::uint32_t>(Clock().Milliseconds() ^ static_cast<std::int64_t>(Clock().Now() * 86400.0)));
    Demo.DemoNoiseFlag = true;
    for (int m = 1; m <= Settings.NumberOfTunableSpecs + Settings.NumberOfStageMotors; ++m) {
        Demo.DemoTargetPositions[m] = Instrument.MotorPositions[m];
        // Must not be zero: DemoGetMotorPosition1 divides by the travel time.
        Demo.DemoFullTravelTimes[m] = 25;
        Demo.DemoTravelTimes[m] = 25;
    }
    Demo.DemoReferenceBeamCurrent = Settings.DefaultBeamCurrent;
    Demo.DemoInitialized = true;
    IOWriteLog("Demonstration Interface Initialized");
}

void DemoCloseInterface() {
    IOWriteLog("Demonstration Interface Closed");
    Demo.DemoInitialized = false;
}

}  // namespace tarvelin
