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

// Element properties, counting limits, special acquisitions and empirical
// factors, as the editors take them.
extern const QuantityRange kCations;          // cations in the oxide formula
extern const QuantityRange kOxygens;          // oxygens in the oxide formula
extern const QuantityRange kAtomicCharge;     // the element's charge
extern const QuantityRange kBackgroundExponent;  // exponential off-peak model
extern const QuantityRange kBackgroundSlope;     // slope (hi/lo) off-peak models
extern const QuantityRange kPolynomialCoefficient;  // any number a single holds
extern const QuantityRange kAreaPeakFactor;         // specified or empirical APF
extern const QuantityRange kReNormalizationFactor;  // divides the empirical APFs
extern const QuantityRange kUnknownMaxCount;        // counts
extern const QuantityRange kUnknownCountFactor;
extern const QuantityRange kVolatileIntervals;       // count intervals
extern const QuantityRange kStageIncrement;          // micrometres, volatile and automation points
extern const QuantityRange kQuickscanSpeed;          // percent of the motor's speed
extern const QuantityRange kAutoFocusInterval;       // points between focusings
extern const QuantityRange kStandardPoints;          // points per standard
extern const QuantityRange kConfirmDelay;            // seconds
}  // namespace quantity

}  // namespace tarvelin
