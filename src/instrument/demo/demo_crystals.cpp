/*
 * Simulates crystal changes, tilt and rotation, and detector settings. Tilt and rotation are kept
 * in Demo and read back from there, while the crystal reported is the one in the program's own
 * Spectrometers table. A crystal status poll waits one interval before it answers, whereas tilt
 * and detector moves count as finished at the first poll.
 */
#include "base/clock.h"
#include "base/current_crystals.h"
#include "base/settings.h"
#include "base/waits.h"
#include "instrument/demo/demo.h"

namespace tarvelin {

using demo_detail::CheckInitialized;
using demo_detail::Guard;

namespace {
constexpr std::string_view kNotInitialized = "Demonstration interface is not initialized";
}

// The simulated spectrometers keep one position conversion for every crystal.
void DemoUpdateConversion(std::int16_t, const std::string&) {}

// Neither waits nor records the crystal; the time a change takes is spent in DemoGetCrystalStatus.
void DemoChangeCrystal(std::int16_t spectrometer, const std::string& crystal) {
    Guard("DemoChangeCrystal", [&] {
        CheckInitialized("DemoChangeCrystal");
        DemoUpdateConversion(spectrometer, crystal);
    });
}

// The wait happens inside this call, so each poll holds the caller up for one interval.
bool DemoGetCrystalStatus(std::int16_t) {
    return Guard("DemoGetCrystalStatus", [&] {
        CheckInitialized("DemoGetCrystalStatus");
        // A crystal change takes one poll interval; a stopped wait is not done.
        try {
            MiscDelay(Settings.RealTimeInterval, Clock().Now());
        } catch (const Abort&) {
            // The Abort ends here: the caller sees only an unfinished change and has to notice the
            // stop by other means.
            return false;
        }
        return true;
    });
}

void DemoGetCrystalPosition(std::int16_t spectrometer, std::string& crystal) {
    Guard("DemoGetCrystalPosition", [&] {
        CheckInitialized("DemoGetCrystalPosition");
        crystal = Spectrometers.CurrentCrystals[spectrometer];
    });
}

void DemoSetTiltRotation(float tilt, float rotation) {
    Guard("DemoSetTiltRotation", [&] {
        CheckInitialized("DemoSetTiltRotation", kNotInitialized);
        // Slot 1 holds the tilt and slot 2 the rotation; DemoGetTiltRotation relies on the same
        // order.
        Demo.DemoTiltRotation[1] = tilt;
        Demo.DemoTiltRotation[2] = rotation;
    });
}

void DemoGetTiltRotation(float& tilt, float& rotation) {
    Guard("DemoGetTiltRotation", [&] {
        CheckInitialized("DemoGetTiltRotation", kNotInitialized);
        tilt = Demo.DemoTiltRotation[1];
        rotation = Demo.DemoTiltRotation[2];
    });
}

bool DemoGetTiltRotationStatus() {
    CheckInitialized("DemoGetTiltRotationStatus", "Demonstration interface is not initalized");
    return true;
}

void DemoSetDetector(std::int16_t, std::int16_t, std::int16_t, std::int16_t, std::int16_t) {
    CheckInitialized("DemoSetDetector", kNotInitialized);
}

// DemoSetDetector moves nothing, so there is nothing to wait for once the interface is
// initialised.
bool DemoGetDetectorStatus(std::int16_t) {
    CheckInitialized("DemoGetDetectorStatus", kNotInitialized);
    return true;
}

void DemoUpdateRemoteDisplay(std::int16_t, const std::string&, const std::string&, const std::string&) {}

}  // namespace tarvelin
