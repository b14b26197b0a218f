#pragma once
// The column conditions a driver last set, and the one rule that decides
// which of them a new request sends: -1 (or an empty name) forces an item, a
// new kilovolt value forces the beam current after it and a new current the
// beam size, and a change of the condition method forces the kilovolts. What
// each driver compares its read-back values with is its own, so the caller
// passes the outcome of those comparisons. A value is kept only once its
// item was sent; a failure leaves the last values as they were.

#include <cstdint>
#include <functional>
#include <string>

namespace tarvelin {

struct VendorLastConditions {
    std::int32_t LastFilament = 0;  // the filament setting read when standby went on; 0 none
    float LastKiloVolts = 0;
    float LastBeamCurrent = 0;
    float LastBeamSize = 0;
    std::string LastColumnCondition;
};

// The driver's own comparisons of what it read back with what is asked.
struct ConditionReadBack {
    bool kiloVoltsOff = false;    // the voltage read is beyond its tolerance
    bool beamCurrentOff = false;  // the current read is beyond its tolerance
    bool beamSizeOff = false;     // the size read differs
};

// How the driver sends each item; an empty sender sends nothing but the item
// is still kept and waited for (a driver that only records its conditions).
struct ConditionSenders {
    std::function<void(float)> kiloVolts;
    std::function<void(float)> beamCurrent;
    std::function<void(float)> beamSize;
};

// Sends the items that are present and due, in the order kilovolts, beam
// current, beam size; after each one sent, keeps it, logs it in debug mode
// ("Set kilovolts = " ...) and waits its change delay.
void VendorApplyConditions(VendorLastConditions& last, float kiloVolts, float beamCurrent, float beamSize,
                           const ConditionReadBack& readBack, const ConditionSenders& send);

// Whether a named condition must be sent: its name was forgotten (empty),
// differs from the last one by the driver's comparison, or the condition
// method changed.
bool VendorColumnConditionDue(const VendorLastConditions& last, const std::string& name,
                              bool (*same)(const std::string&, const std::string&));

}  // namespace tarvelin
