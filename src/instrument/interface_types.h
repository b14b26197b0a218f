#pragma once
// The interface types the program drives (Settings.InterfaceType 0..8) and,
// for each instrument operation, on which types its driver call runs with
// BusyFlag set, so that the real-time timers stand aside meanwhile.

#include <cstdint>
#include <string>

namespace tarvelin {

inline constexpr std::int16_t kInterfaceTypes = 9;  // 0..8
// Interface type 7 has a connection for the column and one for each tunable
// spectrometer, six in all.
inline constexpr int kRloginMaxSpectrometers = 5;

// "Demonstration (Internal)", "Omvelt (DLL)" ...; type 6 by its board type,
// empty for a board type without a name.
std::string RealTimeInterfaceName(std::int16_t type);

enum class RealTimeOp {
    MoveMotor, GetMotorPosition, GetMotorStatus, SetMotor, StopAllMotors, ChangeSpeed, MoveStageMotors,
    GetStageMotorPositions, CheckMotor, Velocity, SetMotorOff, ChangeCrystal, GetCrystalStatus,
    GetCrystalPosition, StartCounts, GetCounts, StopAllCounters, SetPHAParameters, GetPHAParameters, Faraday,
    SetConditions, GetConditions, StartFaraday, GetFaraday, FilamentStandby, Magnification, AutoFocus, ROMPeak,
    UpdateRemoteDisplay, StringLink, ColumnConditionFile, Shutdown, CloseInterface,
};

// True when the operation's driver call on `type` runs with BusyFlag set.
bool RealTimeIsBusy(RealTimeOp op, std::int16_t type);

// Sets BusyFlag for the lifetime of the object when the call is busy, and
// always clears it again, whether the driver returns or fails.
class BusyCall {
public:
    BusyCall(RealTimeOp op, std::int16_t type);
    ~BusyCall();
    BusyCall(const BusyCall&) = delete;
    BusyCall& operator=(const BusyCall&) = delete;

private:
    bool busy_;
};

}  // namespace tarvelin
