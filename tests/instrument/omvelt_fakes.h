/*
 * Lets the Omvelt code run without hardware: a test sets the result fields, the code under test
 * calls through the library interfaces, and the test then checks the text in calls and the state
 * left behind. Status, elapsed-time, position and configuration reads answer without adding a
 * line, so a test that polls them does not flood the list. Untouched fakes open and report
 * success, but the success value depends on the call: 0 for reset, start and output, 1 for close
 * and the configuration calls. Most lookups create a default entry for an unknown key, so a wrong
 * handle or channel yields defaults and not an error.
 */
#pragma once
// Scriptable stand-ins for the libraries behind the Omvelt interface's
// boards: each records every call as a line of text and answers from what the
// test put in. The motion controller keeps a small model of each axis
// (position, target, trajectory, status bits) that a move drives.

#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "instrument/omvelt/board_libraries.h"

namespace tarvelin::test {

// Writes a number as short text, so that expected calls are easy to type. std::to_string gives six
// decimals, then trailing zeros go, then a bare point: 2 becomes "2.000000", "2." and "2", while
// 1.5f stays "1.5". The point stops the stripping, so 100 keeps its zeros. Values that round to
// zero at six decimals come out as "0".
inline std::string Num(double v) {
    std::string s = std::to_string(v);
    s.erase(s.find_last_not_of('0') + 1);
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

class ScriptedCounterTimer final : public CounterTimerLibrary {
public:
    // Status 0 is a counter still running and 1 one that has finished. The elapsed time starts at
    // 1 so that an unscripted counter passes the check for negative time.
    struct Counter {
        std::int32_t status = 0;
        float elapsed = 1;
        std::int32_t counts = 0;
    };
    std::vector<std::string> calls;
    std::map<std::string, std::int32_t> openResults;  // by device; else the next handle from 11
    std::int32_t resetResult = 0, loadStartResult = 0, closeResult = 1;
    std::map<std::pair<std::int32_t, std::int16_t>, Counter> counters;  // by handle and channel

    bool Available() const override { return true; }
    std::int32_t DCC20AX_Open(const std::string& device, std::int16_t boards) override {
        calls.push_back("Open " + device + " " + std::to_string(boards));
        auto it = openResults.find(device);
        // A scripted result does not use up a handle: with A set to 21, the first unscripted
        // device still gets 11. The same device name returns the same scripted value on each open.
        return it != openResults.end() ? it->second : nextHandle_++;
    }
    std::int32_t DCC20AX_MasterReset(std::int32_t h) override {
        calls.push_back("MasterReset " + std::to_string(h));
        return resetResult;
    }
    std::int32_t DCC20AX_LoadStart(std::int32_t h, std::int16_t c, float preset) override {
        calls.push_back("LoadStart " + std::to_string(h) + " " + std::to_string(c) + " " + Num(preset));
        return loadStartResult;
    }
    std::int32_t DCC20AX_Status(std::int32_t h, std::int16_t c) override { return counters[{h, c}].status; }
    float DCC20AX_ReadElapsedTime(std::int32_t h, std::int16_t c) override { return counters[{h, c}].elapsed; }
    std::int32_t DCC20AX_ReadCount(std::int32_t h, std::int16_t c) override {
        calls.push_back("ReadCount " + std::to_string(h) + " " + std::to_string(c));
        return counters[{h, c}].counts;
    }
    void DCC20AX_StopCounter(std::int32_t h, std::int16_t c) override {
        calls.push_back("StopCounter " + std::to_string(h) + " " + std::to_string(c));
    }
    std::int32_t DCC20AX_Close(std::int32_t h) override {
        calls.push_back("Close " + std::to_string(h));
        return closeResult;
    }

private:
    // Counts up for the life of the object, and clearing calls does not reset it. Distinct handles
    // let a test tell which board a call went to.
    std::int32_t nextHandle_ = 11;
};

class ScriptedPHABoards final : public PHABoardLibrary {
public:
    std::vector<std::string> calls;
    // One result serves every open, so the PHA and the gain and bias boards both get handle 7 and
    // must be told apart by their scaler and values.
    std::int32_t openResult = 7, outputResult = 0, closeResult = 1;

    bool Available() const override { return true; }
    std::int32_t PHA_Open(const std::string& device, std::int16_t boards, std::int16_t channels) override {
        calls.push_back("Open " + device + " " + std::to_string(boards) + " " + std::to_string(channels));
        return openResult;
    }
    std::int32_t PHA_Output(std::int32_t h, std::int16_t scaler, float f1, float v1, float f2, float v2) override {
        calls.push_back("Output " + std::to_string(h) + " " + std::to_string(scaler) + " " + Num(f1) + " " + Num(v1) +
                        " " + Num(f2) + " " + Num(v2));
        return outputResult;
    }
    std::int32_t PHA_Close(std::int32_t h) override {
        calls.push_back("Close " + std::to_string(h));
        return closeResult;
    }
};

class ScriptedMotionControl final : public MotionControlLibrary {
public:
    struct AxisModel {
        double position = 0, target = 0, optimal = 0, velocity = 0;
        // An axis starts at rest. Moves do not change these bits, so a test that wants an axis
        // still under way must clear the bit itself.
        std::uint32_t extraStatus = kMCStatusTrajectoryComplete;  // status bits besides "axis on"
        bool on = false;
        std::int16_t mode = kMCModePosition;
        DCXFilterConfig filter{};
        DCXMotionConfig motion{};
    };
    std::vector<std::string> calls;
    // Adding 1 keeps board id 0 from getting handle 0.
    std::map<std::int16_t, std::int16_t> openResults;  // by board id; else id + 1
    // Read from the low end: byte 03 is the major and byte 02 the minor library number, and the
    // upper 16 bits are the driver's.
    std::uint32_t version = 0x00000203;                // library 3.2, driver 0.0
    std::map<std::int16_t, DCXConfiguration> configs;  // by handle
    std::int32_t error = 0;
    // Digital I/O configuration is listed with its channel, as in "MCConfigureDigitalIO 3", so one
    // channel can fail while others succeed; the filter and motion calls go by bare name.
    std::set<std::string> failing;  // names of configuration calls that return 0
    std::map<std::pair<std::int16_t, std::int16_t>, AxisModel> axes;     // by handle and axis
    std::map<std::pair<std::int16_t, std::int16_t>, bool> outputs;       // digital outputs
    // Kept apart from the outputs: switching an output on does not change what an input reads.
    std::map<std::pair<std::int16_t, std::int16_t>, std::int16_t> inputs;  // digital inputs
    // When false, a move changes just the target, which leaves position and optimal behind until
    // the test moves them.
    bool arriveAtOnce = true;  // a move puts the axis on its target at once

    // Board of `axesCount` servo modules (type 4) of controller `type`.
    void Board(std::int16_t handle, std::int16_t type, std::int16_t axesCount) {
        DCXConfiguration c;
        c.ControllerType = type;
        c.NumberOfModules = axesCount;
        // Module types are filled from index 1, in step with the axis numbers, and index 0 is left
        // alone. The loop stops at kDCXMaxAxes, although NumberOfModules keeps the full count
        // asked for.
        for (int a = 1; a <= axesCount && a <= kDCXMaxAxes; ++a) c.ModuleTypes[static_cast<std::size_t>(a)] = 4;
        configs[handle] = c;
    }
    // Creates the axis on first use. The reference stays valid when other axes are added, so a
    // test may hold on to it.
    AxisModel& Axis(std::int16_t handle, std::int16_t axis) { return axes[{handle, axis}]; }
    // The calls whose text starts with `prefix`.
    std::vector<std::string> Calls(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& c : calls)
            if (c.rfind(prefix, 0) == 0) out.push_back(c);
        return out;
    }

    bool Available() const override { return true; }
    std::int16_t MCOpen(std::int16_t id, std::int16_t mode, const std::string&) override {
        calls.push_back("MCOpen " + std::to_string(id) + " " + std::to_string(mode));
        auto it = openResults.find(id);
        return it != openResults.end() ? it->second : static_cast<std::int16_t>(id + 1);
    }
    std::uint32_t MCGetVersion(std::int16_t) override { return version; }
    void MCGetConfiguration(std::int16_t h, DCXConfiguration& c) override { c = configs[h]; }
    std::int32_t MCGetError(std::int16_t) override { return error; }
    std::int16_t MCGetFilterConfig(std::int16_t h, std::int16_t a, DCXFilterConfig& f) override {
        // The structure is filled even when the call is set to fail, so the caller must go by the
        // return value and not by the contents.
        f = Axis(h, a).filter;
        return failing.count("MCGetFilterConfig") ? 0 : 1;
    }
    std::int16_t MCSetFilterConfig(std::int16_t h, std::int16_t a, const DCXFilterConfig& f) override {
        // Stored before the result is decided, so a failing set still changes the model.
        Axis(h, a).filter = f;
        return failing.count("MCSetFilterConfig") ? 0 : 1;
    }
    std::int16_t MCGetMotionConfig(std::int16_t h, std::int16_t a, DCXMotionConfig& m) override {
        m = Axis(h, a).motion;
        return failing.count("MCGetMotionConfig") ? 0 : 1;
    }
    std::int16_t MCSetMotionConfig(std::int16_t h, std::int16_t a, const DCXMotionConfig& m) override {
        Axis(h, a).motion = m;
        return failing.count("MCSetMotionConfig") ? 0 : 1;
    }
    void MCEnableAxis(std::int16_t h, std::int16_t a, bool on) override {
        calls.push_back("MCEnableAxis " + std::to_string(h) + " " + std::to_string(a) + (on ? " on" : " off"));
        Axis(h, a).on = on;
    }
    std::int16_t MCConfigureDigitalIO(std::int16_t h, std::int16_t c, std::int16_t mode) override {
        calls.push_back("MCConfigureDigitalIO " + std::to_string(h) + " " + std::to_string(c) + " " + std::to_string(mode));
        return failing.count("MCConfigureDigitalIO " + std::to_string(c)) ? 0 : 1;
    }
    void MCEnableDigitalIO(std::int16_t h, std::int16_t c, bool on) override {
        calls.push_back("MCEnableDigitalIO " + std::to_string(h) + " " + std::to_string(c) + (on ? " on" : " off"));
        outputs[{h, c}] = on;
    }
    std::int16_t MCGetDigitalIO(std::int16_t h, std::int16_t c) override {
        calls.push_back("MCGetDigitalIO " + std::to_string(h) + " " + std::to_string(c));
        return inputs[{h, c}];
    }
    void MCSetPosition(std::int16_t h, std::int16_t a, double steps) override {
        calls.push_back("MCSetPosition " + std::to_string(h) + " " + std::to_string(a) + " " + Num(steps));
        AxisModel& m = Axis(h, a);
        // Moving the three together leaves no distance to travel: this redefines where the axis is
        // and does not start a move.
        m.position = m.target = m.optimal = steps;
    }
    // Returns at once, so tests check the requested seconds without spending them.
    void MCWait(std::int16_t, double seconds) override { calls.push_back("MCWait " + Num(seconds)); }
    void MCClose(std::int16_t h) override { calls.push_back("MCClose " + std::to_string(h)); }
    std::uint32_t MCGetStatus(std::int16_t h, std::int16_t a) override {
        const AxisModel& m = Axis(h, a);
        // The "axis on" bit is added from the on field at each read, so MCEnableAxis takes effect
        // without touching extraStatus.
        return m.extraStatus | (m.on ? kMCStatusAxisOn : 0u);
    }
    void MCMoveRelative(std::int16_t h, std::int16_t a, double steps) override {
        calls.push_back("MCMoveRelative " + std::to_string(h) + " " + std::to_string(a) + " " + Num(steps));
        AxisModel& m = Axis(h, a);
        // Steps add to the target and not to the current position: from 0, moves of 100 and 50
        // with arriveAtOnce false give target 150 and position 0.
        m.target += steps;
        if (arriveAtOnce) m.position = m.optimal = m.target;
    }
    void MCGetPositionEx(std::int16_t h, std::int16_t a, double& s) override { s = Axis(h, a).position; }
    void MCGetTargetEx(std::int16_t h, std::int16_t a, double& s) override { s = Axis(h, a).target; }
    void MCGetOptimalEx(std::int16_t h, std::int16_t a, double& s) override { s = Axis(h, a).optimal; }
    void MCStop(std::int16_t h, std::int16_t a) override {
        // Just logged: target, position and status stay as they were, so a test that needs a
        // halted axis must set that up in the model.
        calls.push_back("MCStop " + std::to_string(h) + " " + std::to_string(a));
    }
    void MCSetOperatingMode(std::int16_t h, std::int16_t a, std::int16_t, std::int16_t mode) override {
        calls.push_back("MCSetOperatingMode " + std::to_string(h) + " " + std::to_string(a) + " " + std::to_string(mode));
        Axis(h, a).mode = mode;
    }
    std::int16_t MCGetOperatingMode(std::int16_t h, std::int16_t a) override { return Axis(h, a).mode; }
    void MCDirection(std::int16_t h, std::int16_t a, std::int16_t d) override {
        calls.push_back("MCDirection " + std::to_string(h) + " " + std::to_string(a) + " " + std::to_string(d));
    }
    void MCSetVelocity(std::int16_t h, std::int16_t a, double v) override {
        calls.push_back("MCSetVelocity " + std::to_string(h) + " " + std::to_string(a) + " " + Num(v));
        // The commanded velocity is what MCGetVelocityEx returns later; there is no ramp, and MCGo
        // does not shift the position.
        Axis(h, a).velocity = v;
    }
    void MCGo(std::int16_t h, std::int16_t a) override {
        calls.push_back("MCGo " + std::to_string(h) + " " + std::to_string(a));
    }
    void MCGetVelocityEx(std::int16_t h, std::int16_t a, double& v) override { v = Axis(h, a).velocity; }
};

}  // namespace tarvelin::test
