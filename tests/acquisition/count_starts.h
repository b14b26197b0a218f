#pragma once
// Every count an acquisition starts, seen where the instrument is asked for
// it, and the counts a sample is expected to start worked out from the
// acquisition's rules: for the tests of every path that acquires standards
// and unknowns.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/sample_record.h"
#include "base/settings.h"
#include "instrument/demo/demo.h"
#include "instrument/driver.h"

namespace tarvelin::test {

// The simulated instrument's driver, with every count start recorded with
// where its spectrometer was sent last.
class CountStartRecorder final : public InstrumentDriver {
public:
    struct Start {
        std::int16_t scaler;
        float time;
        std::int16_t channel;
        float position;  // 0 for a fixed counter
    };
    std::vector<Start> starts;

    void InitInterface() override { demo_->InitInterface(); }
    void CloseInterface() override { demo_->CloseInterface(); }
    void MoveMotor(std::int16_t m, float p) override { demo_->MoveMotor(m, p); }
    float GetMotorPosition(std::int16_t m) override { return demo_->GetMotorPosition(m); }
    bool GetMotorStatus(std::int16_t m) override { return demo_->GetMotorStatus(m); }
    void SetMotor(std::int16_t m, float& p) override { demo_->SetMotor(m, p); }
    void StopAllMotors() override { demo_->StopAllMotors(); }
    void FreeAllMotors() override { demo_->FreeAllMotors(); }
    void ChangeSpeed(std::int16_t m, float percent) override { demo_->ChangeSpeed(m, percent); }
    void PauseMotor(std::int16_t m, bool pause, float percent) override { demo_->PauseMotor(m, pause, percent); }
    void CheckMotor(std::int16_t m) override { demo_->CheckMotor(m); }
    void SetVelocity(std::int16_t m, float v) override { demo_->SetVelocity(m, v); }
    float GetVelocity(std::int16_t m) override { return demo_->GetVelocity(m); }
    void SetOperatingMode(std::int16_t m, std::int16_t mode) override { demo_->SetOperatingMode(m, mode); }
    std::int16_t GetOperatingMode(std::int16_t m) override { return demo_->GetOperatingMode(m); }
    bool GetTrajectoryComplete(std::int16_t m) override { return demo_->GetTrajectoryComplete(m); }
    void GetTargetActualDifference(std::int16_t m, double& t, double& a) override {
        demo_->GetTargetActualDifference(m, t, a);
    }
    void SetMotorOff(std::int16_t m) override { demo_->SetMotorOff(m); }
    void MoveRowland(std::int16_t s, float r) override { demo_->MoveRowland(s, r); }
    void StringWriteRead(std::int16_t d, std::int16_t n, const std::string& c, std::string& r) override {
        demo_->StringWriteRead(d, n, c, r);
    }
    void MoveStageMotors(std::int16_t keepW, float x, float y, float z, float w) override {
        demo_->MoveStageMotors(keepW, x, y, z, w);
    }
    void GetStageMotorPositions(float& x, float& y, float& z, float& w) override {
        demo_->GetStageMotorPositions(x, y, z, w);
    }
    void SetTiltRotation(float t, float r) override { demo_->SetTiltRotation(t, r); }
    void GetTiltRotation(float& t, float& r) override { demo_->GetTiltRotation(t, r); }
    bool GetTiltRotationStatus() override { return demo_->GetTiltRotationStatus(); }
    void ChangeCrystal(std::int16_t s, const std::string& c) override { demo_->ChangeCrystal(s, c); }
    bool GetCrystalStatus(std::int16_t s) override { return demo_->GetCrystalStatus(s); }
    void GetCrystalPosition(std::int16_t s, std::string& c) override { demo_->GetCrystalPosition(s, c); }
    void StartCounts(std::int16_t scaler, float time, std::int32_t maxCounts, std::int16_t channel,
                     const SampleRecord& sample) override {
        const int spectrometer = scaler - Settings.NumberOfFixedSpecs;
        starts.push_back({scaler, time, channel, spectrometer >= 1 ? Demo.DemoTargetPositions[spectrometer] : 0.0f});
        demo_->StartCounts(scaler, time, maxCounts, channel, sample);
    }
    bool GetCounts(std::int16_t scaler, double& counts, float& elapsed, std::int16_t channel) override {
        return demo_->GetCounts(scaler, counts, elapsed, channel);
    }
    void StopAllCounters() override { demo_->StopAllCounters(); }
    void SetPHAParameters(std::int16_t s, const PHASettings& p) override { demo_->SetPHAParameters(s, p); }
    void GetPHAParameters(std::int16_t s, PHASettings& p) override { demo_->GetPHAParameters(s, p); }
    void SetDetector(std::int16_t kind, std::int16_t scaler, std::int16_t size, std::int16_t position,
                     std::int16_t mode) override {
        demo_->SetDetector(kind, scaler, size, position, mode);
    }
    bool GetDetectorStatus(std::int16_t s) override { return demo_->GetDetectorStatus(s); }
    void Faraday(std::int16_t mode) override { demo_->Faraday(mode); }
    void StartFaraday(float v) override { demo_->StartFaraday(v); }
    void StartAbsorbed(float v) override { demo_->StartAbsorbed(v); }
    bool GetFaraday(float& c, float& t) override { return demo_->GetFaraday(c, t); }
    bool GetAbsorbed(float& c, float& t) override { return demo_->GetAbsorbed(c, t); }
    void FilamentStandby(std::int16_t mode) override { demo_->FilamentStandby(mode); }
    void SetConditions(float t, float kv, float i, float s) override { demo_->SetConditions(t, kv, i, s); }
    void SetColumnCondition(float t, float kv, float i, float s, const std::string& name) override {
        demo_->SetColumnCondition(t, kv, i, s, name);
    }
    void GetConditions(float& t, float& kv, float& i, float& s) override { demo_->GetConditions(t, kv, i, s); }
    void SetMagnification(float m) override { demo_->SetMagnification(m); }
    void GetMagnification(float& m) override { demo_->GetMagnification(m); }
    void AutoFocus() override { demo_->AutoFocus(); }
    void ROMStartPeak(std::int16_t s, float size) override { demo_->ROMStartPeak(s, size); }
    bool ROMWaitPeak(std::int16_t s) override { return demo_->ROMWaitPeak(s); }
    void UpdateConversion(std::int16_t s, const std::string& crystal) override { demo_->UpdateConversion(s, crystal); }
    void UpdateRemoteDisplay(std::int16_t scaler, const std::string& element, const std::string& xray,
                             const std::string& crystal) override {
        demo_->UpdateRemoteDisplay(scaler, element, xray, crystal);
    }
    void StringClear() override { demo_->StringClear(); }
    void StringInput(std::int16_t d, std::string& t) override { demo_->StringInput(d, t); }
    void StringOutput(std::int16_t d, const std::string& t) override { demo_->StringOutput(d, t); }
    void ColumnConditionLoad(const std::string& f) override { demo_->ColumnConditionLoad(f); }
    void ColumnConditionSave(const std::string& f) override { demo_->ColumnConditionSave(f); }
    void Shutdown() override { demo_->Shutdown(); }

private:
    std::unique_ptr<InstrumentDriver> demo_ = MakeDemoDriver();
};

// One channel of the samples: where it counts and its three count times.
struct SideChannel {
    const char* symbol;
    std::int16_t spectrometer;  // 0 the fixed one
    std::int16_t order;
    float on, hi, lo;           // seconds
    float onPeak, hiPeak, loPeak;
    bool man = false;  // a MAN background: no off-peak counts
};
// Fe and Ni one after the other on spectrometer 1, Mn on spectrometer 2, Si
// on the fixed one (whose off-peak times are never counted). No two times
// and no two positions are alike.
inline constexpr SideChannel kFe{"Fe", 1, 1, 1.4f, 0.6f, 1.0f, 48000, 48300, 47700};
inline constexpr SideChannel kNi{"Ni", 1, 2, 2.2f, 0.4f, 1.6f, 41000, 41400, 40500};
inline constexpr SideChannel kMn{"Mn", 2, 1, 1.8f, 0.8f, 1.2f, 52000, 52450, 51625};
inline constexpr SideChannel kSi{"Si", 0, 1, 1.2f, 2.6f, 3.0f, 0, 0, 0};

// A count time as the expectations and the recordings write it.
inline std::string Seconds(float t) {
    std::ostringstream out;
    out << std::round(t * 10000) / 10000;
    return out.str();
}

// Channel `c` of `s` set up as `ch` counts, with the count factor `factor`.
inline void SetSideChannel(SampleRecord& s, int c, const SideChannel& ch, float factor) {
    s.OnPeak[c] = ch.onPeak;
    s.HiPeak[c] = ch.hiPeak;
    s.LoPeak[c] = ch.loPeak;
    s.LastOnCountTime[c] = ch.on;
    s.LastHiCountTime[c] = ch.hi;
    s.LastLoCountTime[c] = ch.lo;
    s.LastCountFactor[c] = factor;
    s.BackgroundType[c] = ch.man ? 1 : 0;
    if (ch.spectrometer == 0) {
        s.Crystal2d[c] = 25.757f;
        s.BackgroundType[c] = 1;  // a fixed counter has no off-peaks
    }
}

// "Fe hi 0.6": a recorded start named by the channel of `s` whose position
// its spectrometer stood at, the side and the time.
inline std::string NameStart(const CountStartRecorder::Start& start, const SampleRecord& s) {
    const int spectrometer = start.scaler - Settings.NumberOfFixedSpecs;
    for (int c = 1; c <= s.AnalyzedChannelCount; ++c) {
        if (spectrometer < 1) {
            if (s.Motor[c] != 0 || c != start.channel) continue;
            return s.Symbol[c] + " on " + Seconds(start.time);
        }
        if (s.Motor[c] != spectrometer) continue;
        const char* side = start.position == s.OnPeak[c]   ? "on"
                           : start.position == s.HiPeak[c] ? "hi"
                           : start.position == s.LoPeak[c] ? "lo"
                                                           : nullptr;
        if (!side) continue;
        // The count is asked for the channel standing there.
        EXPECT_EQ(start.channel, c) << s.Symbol[c] << " " << side;
        return s.Symbol[c] + " " + side + " " + Seconds(start.time);
    }
    return "counter " + std::to_string(start.scaler) + " at " + Seconds(start.position) + " for " +
           Seconds(start.time);
}

// The recorded starts of each counter, in the order made.
inline std::map<int, std::vector<std::string>> RecordedStarts(const std::vector<CountStartRecorder::Start>& starts,
                                                              const SampleRecord& s) {
    std::map<int, std::vector<std::string>> byCounter;
    for (const auto& start : starts) byCounter[start.scaler].push_back(NameStart(start, s));
    return byCounter;
}

// How a sample is counted. The counts each channel is expected to start
// with on each side follow from the acquisition's rules:
//  - a standard counts every side for its own time, the factor unused on a
//    tunable spectrometer;
//  - an unknown counts every side for its time times the factor, in one go;
//  - alternating, an unknown cycles on, high, low at the times themselves
//    until the cycles reach the factor (2.5 takes three);
//  - self calibration splits the on-peak count of each spectrometer's first
//    element into intervals of time times factor over the intervals (the
//    fixed counter's without the factor); its off-peaks count once, times
//    the factor unless alternating acquisition is on;
//  - a channel of a MAN background counts on-peak only, as it would with
//    off-peaks, and stores no off-peak time;
//  - the fixed counter counts on-peak only, for its time times the factor
//    whatever the sample's type: a standard's factor is the unknowns' factor
//    in force (the current one), never the one its own record carries.
struct CountRules {
    std::int16_t type = 2;
    float factor = 1;  // an unknown's
    bool alternating = false;
    std::int16_t selfIntervals = 0;  // 0: no self calibration
    // The unknowns' factor of each element's current parameters when a
    // standard starts (the last unknown of the element left it); 1 when none.
    std::map<std::string, float> inForce;
};

struct ExpectedCounts {
    // Per counter, "Fe hi 0.6" for every count in the order started.
    std::map<int, std::vector<std::string>> starts;
    // Per element, the stored on, high and low count times of the line.
    std::map<std::string, std::array<double, 3>> stored;
};

inline ExpectedCounts ExpectCounts(const std::vector<SideChannel>& channels, const CountRules& k) {
    enum Side { On, Hi, Lo };
    ExpectedCounts e;
    const bool unknown = k.type == 2;
    for (const SideChannel& ch : channels) {
        const int counter = ch.spectrometer == 0 ? 1 : 1 + ch.spectrometer;
        auto& list = e.starts[counter];
        auto& stored = e.stored[ch.symbol];
        stored = {0, 0, 0};
        const auto add = [&](Side side, double t) {
            const char* name = side == On ? " on " : side == Hi ? " hi " : " lo ";
            list.push_back(std::string(ch.symbol) + name + Seconds(static_cast<float>(t)));
            stored[static_cast<std::size_t>(side)] += t;
        };
        if (ch.spectrometer == 0) {
            if (unknown && k.selfIntervals > 0)
                for (int i = 0; i < k.selfIntervals; ++i) add(On, ch.on / k.selfIntervals);
            else
                add(On, ch.on * (unknown                      ? k.factor
                                 : k.inForce.count(ch.symbol) ? k.inForce.at(ch.symbol)
                                                              : 1.0f));
            continue;
        }
        const bool off = !ch.man;
        if (unknown && k.selfIntervals > 0 && ch.order == 1) {
            for (int i = 0; i < k.selfIntervals; ++i) add(On, ch.on * k.factor / k.selfIntervals);
            const float offFactor = k.alternating ? 1 : k.factor;
            if (off) add(Hi, ch.hi * offFactor);
            if (off) add(Lo, ch.lo * offFactor);
        } else if (unknown && k.alternating) {
            for (int cycle = 0; cycle < static_cast<int>(std::ceil(k.factor)); ++cycle) {
                add(On, ch.on);
                if (off) add(Hi, ch.hi);
                if (off) add(Lo, ch.lo);
            }
        } else {
            const double f = unknown ? k.factor : 1;
            add(On, ch.on * f);
            if (off) add(Hi, ch.hi * f);
            if (off) add(Lo, ch.lo * f);
        }
    }
    return e;
}

// The stored count times of line `line` of `s` against `e`.
inline void ExpectStoredTimes(const SampleRecord& s, int line, const ExpectedCounts& e) {
    for (int c = 1; c <= s.AnalyzedChannelCount; ++c) {
        SCOPED_TRACE(s.Symbol[c] + " line " + std::to_string(line));
        const auto at = e.stored.find(s.Symbol[c]);
        ASSERT_NE(at, e.stored.end());
        EXPECT_NEAR(s.OnCountTime[c][line], at->second[0], 1e-4);
        EXPECT_NEAR(s.HiCountTime[c][line], at->second[1], 1e-4);
        EXPECT_NEAR(s.LoCountTime[c][line], at->second[2], 1e-4);
    }
}

}  // namespace tarvelin::test
