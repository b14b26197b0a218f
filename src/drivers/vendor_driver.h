#pragma once
// What every vendor driver shares: how an operation reports a failure (the
// beam blanked first through the driver's own Faraday operation), the start
// checks and the counter-timer boards opened and closed around a start, and
// a mailbox of replies keyed by what they answer.

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "instrument/driver.h"
#include "instrument/realtime_contract.h"

namespace tarvelin {

// What the controllers behind the vendor drivers keep to themselves: speeds,
// trajectories, motor power and operating modes, the Rowland circle, tilt and
// rotation, detector switching, remote displays and conversions, a separate
// start of a beam-current reading, magnification and autofocus, a text link,
// column-condition files, and shutdown. These operations do nothing (a
// trajectory is complete, a status ready); a driver overrides those its
// controller does have.
class ControllerDriver : public InstrumentDriver {
public:
    void FreeAllMotors() override {}
    void ChangeSpeed(std::int16_t, float) override {}
    void PauseMotor(std::int16_t, bool, float) override {}
    void CheckMotor(std::int16_t) override {}
    void SetVelocity(std::int16_t, float) override {}
    float GetVelocity(std::int16_t) override { return 0; }
    void SetOperatingMode(std::int16_t, std::int16_t) override {}
    std::int16_t GetOperatingMode(std::int16_t) override { return 0; }
    bool GetTrajectoryComplete(std::int16_t) override { return true; }
    void GetTargetActualDifference(std::int16_t, double&, double&) override {}
    void SetMotorOff(std::int16_t) override {}
    void MoveRowland(std::int16_t, float) override {}
    void StringWriteRead(std::int16_t, std::int16_t, const std::string&, std::string&) override {}
    void SetTiltRotation(float, float) override {}
    void GetTiltRotation(float&, float&) override {}
    bool GetTiltRotationStatus() override { return true; }
    void SetDetector(std::int16_t, std::int16_t, std::int16_t, std::int16_t, std::int16_t) override {}
    bool GetDetectorStatus(std::int16_t) override { return true; }
    void StartFaraday(float) override {}
    void StartAbsorbed(float) override {}
    void UpdateConversion(std::int16_t, const std::string&) override {}
    void UpdateRemoteDisplay(std::int16_t, const std::string&, const std::string&, const std::string&) override {}
    void SetMagnification(float) override {}
    void GetMagnification(float&) override {}
    void AutoFocus() override {}
    void StringClear() override {}
    void StringInput(std::int16_t, std::string&) override {}
    void StringOutput(std::int16_t, const std::string&) override {}
    void ColumnConditionLoad(const std::string&) override {}
    void ColumnConditionSave(const std::string&) override {}
    void Shutdown() override {}
};

// A driver that reaches only the motors and the stage: crystals, counters,
// PHA, beam, column and peak search are answered without the instrument
// (a crystal in place, counts done, a reading taken; settings passed in
// stay as they were rather than turn into zeros that look read).
class MotorsOnlyDriver : public ControllerDriver {
public:
    void ChangeCrystal(std::int16_t, const std::string&) override {}
    bool GetCrystalStatus(std::int16_t) override { return true; }
    void GetCrystalPosition(std::int16_t, std::string&) override {}
    void StartCounts(std::int16_t, float, std::int32_t, std::int16_t, const SampleRecord&) override {}
    bool GetCounts(std::int16_t, double&, float&, std::int16_t) override { return true; }
    void StopAllCounters() override {}
    void SetPHAParameters(std::int16_t, const PHASettings&) override {}
    void GetPHAParameters(std::int16_t, PHASettings&) override {}
    void Faraday(std::int16_t) override {}
    bool GetFaraday(float&, float&) override { return true; }
    bool GetAbsorbed(float&, float&) override { return true; }
    void FilamentStandby(std::int16_t) override {}
    void SetConditions(float, float, float, float) override {}
    void SetColumnCondition(float, float, float, float, const std::string&) override {}
    void GetConditions(float&, float&, float&, float&) override {}
    void ROMStartPeak(std::int16_t, float) override {}
    bool ROMWaitPeak(std::int16_t) override { return true; }
};

// The driver's own way to blank the beam (insert the Faraday cup).
using VendorBlank = void (*)();

// Blanks the beam through `blank`, then reports `text` through IOMsgBox with
// the exclamation icon titled `title`, and raises a refusal. A blank that fails
// reports itself once and the report that asked for it still goes out; a
// failure reported while the blank runs does not blank again.
[[noreturn]] void VendorFail(VendorBlank blank, std::string_view title, std::string_view text);
// The same for a run-time fault: its text with the stop icon.
[[noreturn]] void VendorFault(VendorBlank blank, std::string_view title, const std::exception& e);
// A report without blanking: IOMsgBox with the exclamation icon, then Abort.
[[noreturn]] void VendorReport(std::string_view title, std::string_view text);

// Runs `body`; a run-time fault inside it blanks through `blank` and is
// shown titled `title`.
template <class F>
decltype(auto) VendorGuard(VendorBlank blank, std::string_view title, F&& body) {
    return GuardedBy([blank](std::string_view t, const std::exception& e) { VendorFault(blank, t, e); }, title,
                     std::forward<F>(body));
}

// The start of a vendor interface: refuses fixed spectrometers and a W axis
// where the interface has none ("The <prefix> interface does not support
// ..."), opens the counter-timer boards when CounterTimerType is not -1 and
// there are tunable spectrometers, then runs `body`. A failure after the
// boards were opened closes them again before it passes on.
struct VendorStartRules {
    std::string_view prefix;  // "JeolRlogin"
    bool fixedSpectrometers = false;
    bool rotationAxis = false;
};
void VendorStart(std::string_view title, const VendorStartRules& rules, const std::function<void()>& body);
// Whether the start opens (and the close closes) the counter-timer boards.
bool VendorUsesCounterTimer();
// Closes the counter-timer boards under the condition of the start.
void VendorCloseBoards();

// The latest reply of each key not yet taken: a newer reply replaces one that
// nobody claimed, and taking a reply empties its slot.
template <class Key, class Reply>
class ReplyMailbox {
public:
    void File(const Key& key, Reply reply) { slots_[key] = std::move(reply); }
    std::optional<Reply> Take(const Key& key) {
        auto it = slots_.find(key);
        if (it == slots_.end()) return std::nullopt;
        Reply reply = std::move(it->second);
        slots_.erase(it);
        return reply;
    }
    const Reply* Peek(const Key& key) const {
        auto it = slots_.find(key);
        return it == slots_.end() ? nullptr : &it->second;
    }
    void Empty(const Key& key) { slots_.erase(key); }
    void Clear() { slots_.clear(); }
    std::size_t Filled() const { return slots_.size(); }

private:
    std::map<Key, Reply> slots_;
};

}  // namespace tarvelin
