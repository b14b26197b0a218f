#pragma once
// The one range of each physical quantity. Every box the operator types it
// into, every file reader, every check of an instrument reading and every
// setter that sends it to the instrument takes its range from here, so that
// a value one of them accepts is accepted by every other that later reads or
// sends it.

#include <string>
#include <string_view>

#include "base/typed_number.h"

namespace tarvelin {

struct QuantityRange {
    std::string_view Name;  // as a message names the quantity: "Beam current"
    double Low = 0, High = 0;
    std::string_view Unit = {};  // "nA"; empty for a pure number

    // A finite value within [Low, High].
    bool Holds(double v) const;
    // "between <Low> and <High>", the numbers in the plain format.
    std::string RangeText() const;
    // A typed box holding this quantity, as its refusal names it. `caption`
    // must outlive the box.
    TypedBox Box(std::string_view caption) const;
};

namespace quantity {
// Column conditions.
extern const QuantityRange kTakeoff;      // degrees
extern const QuantityRange kKilovolts;    // kV
extern const QuantityRange kBeamCurrent;  // nA
extern const QuantityRange kBeamSize;     // micrometres
// Detector and pulse-height analyser.
extern const QuantityRange kDeadTime;  // microseconds
extern const QuantityRange kPHABaseline;
extern const QuantityRange kPHAWindow;
extern const QuantityRange kPHAGain;
extern const QuantityRange kPHABias;
// Counting.
extern const QuantityRange kCountTime;     // seconds
extern const QuantityRange kBeamAverages;  // Faraday readings averaged
// Imaging.
extern const QuantityRange kMagnification;
}  // namespace quantity

}  // namespace tarvelin
