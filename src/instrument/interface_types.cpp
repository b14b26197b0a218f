/*
 * Answers two questions about an interface type number: what it is called, and whether a given
 * operation marks the program busy while it runs. BusyCall puts the second answer to use by
 * looking it up once when constructed and holding Flags.BusyFlag up for its own lifetime.
 */
#include "instrument/interface_types.h"

#include <array>
#include <utility>

#include "base/globals.h"
#include "base/settings.h"

namespace tarvelin {

// A number outside 0..8 gives an empty string, not an error.
std::string RealTimeInterfaceName(std::int16_t type) {
    switch (type) {
        case 0: return "Demonstration (Internal)";
        case 1: return "Omvelt (DLL)";
        case 2: return "Jeol 8900 (Socket)";
        case 3: return "SESAME (Serial)";
        case 4: return "TRACOR (Serial)";
        case 5: return "SX100 (Ethernet)";
        case 6:
            // Type 6 is named by the board setting as well. Each inner case returns, so control
            // cannot run on into case 7.
            switch (Settings.SX50InterfaceBoardType) {
                case 0: return "Omvelt SX-50/51 (Null DLL)";
                case 1: return "Omvelt SX-50/51 (PC11 DLL)";
                case 2: return "Omvelt SX-50/51 (DCI DLL)";
                default: return "";
            }
        case 7: return "Jeol 8900 (Rlogin)";
        case 8: return "Elionix (ELIWDS DLL)";
        default: return "";
    }
}

namespace {

// Busy by interface type 0..8, one row per operation.
using BusyRow = std::array<bool, kInterfaceTypes>;
constexpr BusyRow kNever{};
// Position in the row is the type number, so types 0 and 1 are not busy here and 2 to 8 are.
constexpr BusyRow kVendor{false, false, true, true, true, true, true, true, true};
constexpr BusyRow kDemoAndOmvelt{true, true, false, false, false, false, false, false, false};

// Rows are positional. If kInterfaceTypes grows, a row left short still compiles and reads false
// for the new type, so each row has to be looked at. An operation without a row is never busy.
constexpr std::pair<RealTimeOp, BusyRow> kBusyTable[] = {
    {RealTimeOp::MoveMotor, kVendor},
    {RealTimeOp::GetMotorPosition, kVendor},
    {RealTimeOp::GetMotorStatus, kVendor},
    {RealTimeOp::SetMotor, kVendor},
    {RealTimeOp::StopAllMotors, kVendor},
    {RealTimeOp::ChangeSpeed, {false, false, true, true, true, true, true, true, false}},
    {RealTimeOp::MoveStageMotors, {false, false, false, false, false, false, false, true, true}},
    {RealTimeOp::GetStageMotorPositions, {false, false, false, false, false, false, false, true, true}},
    {RealTimeOp::CheckMotor, {false, true, false, false, false, false, false, false, false}},
    {RealTimeOp::Velocity, kDemoAndOmvelt},
    {RealTimeOp::SetMotorOff, {false, true, false, false, false, false, false, false, false}},
    {RealTimeOp::ChangeCrystal, kVendor},
    {RealTimeOp::GetCrystalStatus, kVendor},
    {RealTimeOp::GetCrystalPosition, {false, false, false, true, false, false, true, true, false}},
    {RealTimeOp::StartCounts, kVendor},
    {RealTimeOp::GetCounts, kVendor},
    {RealTimeOp::StopAllCounters, kVendor},
    {RealTimeOp::SetPHAParameters, kVendor},
    {RealTimeOp::GetPHAParameters, kVendor},
    {RealTimeOp::Faraday, kVendor},
    {RealTimeOp::SetConditions, {true, false, true, true, true, true, true, true, false}},
    {RealTimeOp::GetConditions, {false, false, false, false, false, false, true, true, false}},
    {RealTimeOp::StartFaraday, kVendor},
    {RealTimeOp::GetFaraday, kVendor},
    {RealTimeOp::FilamentStandby, kVendor},
    {RealTimeOp::Magnification, {false, true, false, false, false, false, true, true, false}},
    {RealTimeOp::AutoFocus, {false, false, true, true, true, true, true, true, false}},
    {RealTimeOp::ROMPeak, kVendor},
    {RealTimeOp::UpdateRemoteDisplay, {true, false, false, false, false, false, true, false, false}},
    {RealTimeOp::StringLink, {false, false, false, true, true, false, true, true, false}},
    {RealTimeOp::ColumnConditionFile, {false, false, false, false, false, false, false, true, false}},
    {RealTimeOp::Shutdown, {false, false, false, false, false, false, true, true, false}},
    {RealTimeOp::CloseInterface, kVendor},
};

}  // namespace

// The range test has to come before the lookup, since the type is used directly as an index. An
// unknown type is not busy.
bool RealTimeIsBusy(RealTimeOp op, std::int16_t type) {
    if (type < 0 || type >= kInterfaceTypes) return false;
    for (const auto& [o, row] : kBusyTable)
        if (o == op) return row[static_cast<std::size_t>(type)];
    return kNever[0];
}

// The answer is kept in busy_ so that the destructor undoes exactly what was done here.
BusyCall::BusyCall(RealTimeOp op, std::int16_t type) : busy_(RealTimeIsBusy(op, type)) {
    if (busy_) Flags.BusyFlag = true;
}

// Also runs when an exception leaves the scope, so the flag does not stay up after a failed call.
// An object that was not busy leaves the flag alone and cannot clear one raised by an enclosing
// call.
BusyCall::~BusyCall() {
    if (busy_) Flags.BusyFlag = false;
}

}  // namespace tarvelin
