#pragma once
// Interface type 5, "SX100 (Ethernet)": a driver that talks to no
// instrument. It opens and closes the counter-timer boards, keeps the
// conditions it was asked for (waiting their change delays as if it had set
// them), answers the reads with fixed values, and refuses at once the
// motions it cannot drive, so an acquisition stops with a reason instead of
// waiting for a move that never ends.

#include <cstdint>
#include <memory>
#include <string>

#include "drivers/last_conditions.h"
#include "instrument/driver.h"

namespace tarvelin {

inline VendorLastConditions SX100LastConditions;

void SX100InitInterface();
void SX100CloseInterface();
void SX100GetConditions(float& takeoff, float& kiloVolts, float& beamCurrent, float& beamSize);
void SX100SetConditions(float takeoff, float kiloVolts, float beamCurrent, float beamSize);
void SX100SetColumnCondition(float takeoff, float kiloVolts, float beamCurrent, float beamSize,
                             const std::string& name);
void SX100MoveMotor(std::int16_t motor, float position);
void SX100ChangeCrystal(std::int16_t spectrometer, const std::string& crystal);
void SX100ROMStartPeak(std::int16_t spectrometer);

std::unique_ptr<InstrumentDriver> MakeSX100Driver();

}  // namespace tarvelin
