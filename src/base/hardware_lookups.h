#pragma once
// Lookups in the hardware configuration shared by many subsystems: travel
// limits of a motor, the position of a crystal, slit or detector mode name on
// a spectrometer, and the constants of a crystal type.

#include <cstdint>
#include <string>
#include <string_view>

#include "base/quantity_ranges.h"

namespace tarvelin {

// Which bound a position of a motor is held to. Sent: where the program
// sends the motor (a move's target, a position typed or computed to be moved
// to), its travel between the limits of MOTORS.DAT. Read: where the motor is
// (a position the instrument reports, what the program holds and stores of
// it, a box shown with it, a redefinition of it): the travel widened at each
// end by the motor's reading slack, since a motor sent to an end lands and
// reads back a little past it.
enum class MotorBound { Sent, Read };

// The bound of motor `motor` (1 to MAXMOTOR), its ends both included: the
// one range every box and refusal about a position of it states. Any other
// motor number is reported.
QuantityRange MiscMotorTravel(std::int16_t motor, MotorBound bound = MotorBound::Sent);
// How far from where it was sent a motor lands, as a fraction of the
// position: at most 0.005 % (the simulated instrument lands anywhere within
// it).
inline constexpr float kMotorLandingFraction = 0.00005f;
// How far past an end of its travel a reported position of the motor may lie:
// a reading's error, the larger of its arrival tolerance (MOTORS.DAT minimum
// steps over steps per unit) and its landing error (kMotorLandingFraction) at
// the larger magnitude of its ends; rounded up to two significant figures.
float MiscMotorReadingSlack(std::int16_t motor);
// A reading of the motor taken as a position to send it back to: a reading
// past an end by no more than the reading slack stands at that end; any
// other reading, or one of a motor number outside 1 to MAXMOTOR, is returned
// as it is (and a check of it against the travel refuses it).
float MiscMotorReadingOnTravel(std::int16_t motor, float reading);
// The bound as a refusal states it: "between -10.5 and 80.25". With
// `leadingBlank` each end is joined as a number is joined into a message, a
// blank before one not negative: "between -10.5 and  80.25".
std::string MiscMotorTravelText(std::int16_t motor, bool leadingBlank = false, MotorBound bound = MotorBound::Sent);
// True when `position` lies within the motor's bound (MiscMotorTravel);
// motor 0 and a motor whose limit test is switched off are always within.
// An invalid motor number is reported and never answers "within".
bool MiscMotorInBounds(std::int16_t motor, float position, MotorBound bound = MotorBound::Sent);

// The last position (1-based) of `name` among the spectrometer's entries,
// compared trimmed and without regard to letter case; 0 when absent. An
// invalid spectrometer number is reported.
std::int16_t MiscGetCrystalIndex(std::int16_t spectrometer, std::string_view name);
std::int16_t MiscGetSlitSizeIndex(std::int16_t spectrometer, std::string_view name);
std::int16_t MiscGetSlitPositionIndex(std::int16_t spectrometer, std::string_view name);
std::int16_t MiscGetDetectorModeIndex(std::int16_t spectrometer, std::string_view name);

// The entry (1-based) of a crystal type of CRYSTALS.DAT, compared trimmed and
// without regard to letter case; 0 when absent. A blank name is no crystal:
// it never matches the unused entries, which would give a 2d of 0.
std::int16_t CrystalTypeIndex(std::string_view crystalType);

// The 2d spacing, K constant, element and x-ray line of a crystal type of
// CRYSTALS.DAT; an unknown type is reported and leaves the outputs alone.
void MiscGetCrystalParameters(std::string_view crystalType, float& twoD, float& k, std::string& element,
                              std::string& xray);

}  // namespace tarvelin
