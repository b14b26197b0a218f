#pragma once
// The libraries behind the Omvelt interface's boards: the DCC20 counter-timer
// board, the PHA boards and the DCX motion controllers. On the original
// platform these are vendor libraries; here each is an interface of ours with
// the routines the program calls, named as the vendors name them.
//
// The program ships without any of them: the installed form of each is "not
// available", which the opening procedures notice and refuse with a message
// naming the library, so interface type 1 never believes hardware is there
// that is not. Tests install scriptable forms.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace tarvelin {

// --- DCC20 counter-timer board.
class CounterTimerLibrary {
public:
    virtual ~CounterTimerLibrary() = default;
    virtual bool Available() const = 0;
    // A handle above 0; 0 or -1 a failure, below -1 an error number.
    virtual std::int32_t DCC20AX_Open(const std::string& device, std::int16_t boards) = 0;
    virtual std::int32_t DCC20AX_MasterReset(std::int32_t handle) = 0;
    // Starts a count that stops itself at the preset time; 0 on success.
    virtual std::int32_t DCC20AX_LoadStart(std::int32_t handle, std::int16_t channel, float preset) = 0;
    // Not 0 once the counter has finished.
    virtual std::int32_t DCC20AX_Status(std::int32_t handle, std::int16_t channel) = 0;
    virtual float DCC20AX_ReadElapsedTime(std::int32_t handle, std::int16_t channel) = 0;
    virtual std::int32_t DCC20AX_ReadCount(std::int32_t handle, std::int16_t channel) = 0;
    virtual void DCC20AX_StopCounter(std::int32_t handle, std::int16_t channel) = 0;
    // 1 on success.
    virtual std::int32_t DCC20AX_Close(std::int32_t handle) = 0;
};

// --- PHA boards (baseline and window, gain and bias).
class PHABoardLibrary {
public:
    virtual ~PHABoardLibrary() = default;
    virtual bool Available() const = 0;
    // A handle; -1 an invalid handle, below -1 an error number.
    virtual std::int32_t PHA_Open(const std::string& device, std::int16_t boards, std::int16_t channels) = 0;
    // 0 on success, else an error number.
    virtual std::int32_t PHA_Output(std::int32_t handle, std::int16_t scaler, float factor1, float value1,
                                    float factor2, float value2) = 0;
    // 1 on success.
    virtual std::int32_t PHA_Close(std::int32_t handle) = 0;
};

// --- DCX motion controllers.
inline constexpr int kDCXMaxAxes = 8;

struct DCXConfiguration {
    std::int16_t ControllerType = 0;  // 1 PC-100, 8 PCI-100
    std::int16_t NumberOfModules = 0;
    std::array<std::int16_t, kDCXMaxAxes + 1> ModuleTypes{};  // by axis 1..8
};

struct DCXFilterConfig {
    double Gain = 0, DerivativeGain = 0, IntegralGain = 0, IntegrationLimit = 0;
    double FollowingError = 0;  // the allowance, in steps
};

struct DCXMotionConfig {
    double Acceleration = 0, Velocity = 0;
    double MotionValue = 0;
    std::int32_t MotionFlags = 0;
};

// Axis status word bits.
inline constexpr std::uint32_t kMCStatusAxisOn = 0x00000002;
inline constexpr std::uint32_t kMCStatusTrajectoryComplete = 0x00000008;
inline constexpr std::uint32_t kMCStatusMotorError = 0x00000080;
inline constexpr std::uint32_t kMCStatusLimits = 0x000A0000;

// Operating modes of MCSetOperatingMode.
inline constexpr std::int16_t kMCModePosition = 2;
inline constexpr std::int16_t kMCModeVelocity = 4;

class MotionControlLibrary {
public:
    virtual ~MotionControlLibrary() = default;
    virtual bool Available() const = 0;
    // A handle; negative on failure.
    virtual std::int16_t MCOpen(std::int16_t id, std::int16_t mode, const std::string& name) = 0;
    virtual std::uint32_t MCGetVersion(std::int16_t handle) = 0;
    virtual void MCGetConfiguration(std::int16_t handle, DCXConfiguration& config) = 0;
    virtual std::int32_t MCGetError(std::int16_t handle) = 0;
    // The configuration calls return 0 on failure.
    virtual std::int16_t MCGetFilterConfig(std::int16_t handle, std::int16_t axis, DCXFilterConfig& config) = 0;
    virtual std::int16_t MCSetFilterConfig(std::int16_t handle, std::int16_t axis, const DCXFilterConfig& config) = 0;
    virtual std::int16_t MCGetMotionConfig(std::int16_t handle, std::int16_t axis, DCXMotionConfig& config) = 0;
    virtual std::int16_t MCSetMotionConfig(std::int16_t handle, std::int16_t axis, const DCXMotionConfig& config) = 0;
    virtual void MCEnableAxis(std::int16_t handle, std::int16_t axis, bool on) = 0;
    virtual std::int16_t MCConfigureDigitalIO(std::int16_t handle, std::int16_t channel, std::int16_t mode) = 0;
    virtual void MCEnableDigitalIO(std::int16_t handle, std::int16_t channel, bool on) = 0;
    // Not 0 while the input is active.
    virtual std::int16_t MCGetDigitalIO(std::int16_t handle, std::int16_t channel) = 0;
    virtual void MCSetPosition(std::int16_t handle, std::int16_t axis, double steps) = 0;
    virtual void MCWait(std::int16_t handle, double seconds) = 0;
    virtual void MCClose(std::int16_t handle) = 0;
    virtual std::uint32_t MCGetStatus(std::int16_t handle, std::int16_t axis) = 0;
    virtual void MCMoveRelative(std::int16_t handle, std::int16_t axis, double steps) = 0;
    virtual void MCGetPositionEx(std::int16_t handle, std::int16_t axis, double& steps) = 0;
    virtual void MCGetTargetEx(std::int16_t handle, std::int16_t axis, double& steps) = 0;
    virtual void MCGetOptimalEx(std::int16_t handle, std::int16_t axis, double& steps) = 0;
    virtual void MCStop(std::int16_t handle, std::int16_t axis) = 0;
    virtual void MCSetOperatingMode(std::int16_t handle, std::int16_t axis, std::int16_t slave, std::int16_t mode) = 0;
    virtual std::int16_t MCGetOperatingMode(std::int16_t handle, std::int16_t axis) = 0;
    // 1 forward, 2 reverse.
    virtual void MCDirection(std::int16_t handle, std::int16_t axis, std::int16_t direction) = 0;
    virtual void MCSetVelocity(std::int16_t handle, std::int16_t axis, double velocity) = 0;
    virtual void MCGo(std::int16_t handle, std::int16_t axis) = 0;
    virtual void MCGetVelocityEx(std::int16_t handle, std::int16_t axis, double& velocity) = 0;
};

// The installed libraries; Set... installs another and returns the previous
// one (nullptr puts back the "not available" form).
CounterTimerLibrary& CounterTimerLib();
PHABoardLibrary& PHABoardLib();
MotionControlLibrary& MotionControlLib();
std::unique_ptr<CounterTimerLibrary> SetCounterTimerLibrary(std::unique_ptr<CounterTimerLibrary> library);
std::unique_ptr<PHABoardLibrary> SetPHABoardLibrary(std::unique_ptr<PHABoardLibrary> library);
std::unique_ptr<MotionControlLibrary> SetMotionControlLibrary(std::unique_ptr<MotionControlLibrary> library);

}  // namespace tarvelin
