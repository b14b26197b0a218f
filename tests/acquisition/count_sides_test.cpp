// Every count an acquisition starts, seen where the instrument is asked for
// it: each count's time belongs to the side (on-peak, high or low off-peak)
// the spectrometer stands on when it starts, and the line stores each side's
// own time. On, high and low times differ on every channel and from channel
// to channel, so a count started or stored with another side's or another
// channel's time cannot pass.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "acquisition/acquire_window.h"
#include "instrument/demo/demo.h"
#include "sample_acquisition_fixture.h"

namespace tarvelin {
// Named apart: the test programs are built as one unit per folder.
namespace count_sides {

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
struct Channel {
    const char* symbol;
    std::int16_t spectrometer;  // 0 the fixed one
    std::int16_t order;
    float on, hi, lo;           // seconds
    float onPeak, hiPeak, loPeak;
};
// Fe and Ni one after the other on spectrometer 1, Mn on spectrometer 2, Si
// on the fixed one (whose off-peak times are never counted). No two times
// and no two positions are alike.
constexpr Channel kFe{"Fe", 1, 1, 1.4f, 0.6f, 1.0f, 48000, 48300, 47700};
constexpr Channel kNi{"Ni", 1, 2, 2.2f, 0.4f, 1.6f, 41000, 41400, 40500};
constexpr Channel kMn{"Mn", 2, 1, 1.8f, 0.8f, 1.2f, 52000, 52450, 51625};
constexpr Channel kSi{"Si", 0, 1, 1.2f, 2.6f, 3.0f, 0, 0, 0};

enum class Side { On, Hi, Lo };

// A count time as the expectations and the recordings write it.
std::string Seconds(float t) {
    std::ostringstream out;
    out << std::round(t * 10000) / 10000;
    return out.str();
}

class CountSides : public test::SampleAcquisitionTest {
protected:
    void SetUp() override {
        SampleAcquisitionTest::SetUp();
        Spectrometers.CurrentCrystals[2] = "LIF";
        auto driver = std::make_unique<CountStartRecorder>();
        recorder = driver.get();
        previous_ = SetInterfaceDriver(0, std::move(driver));
    }
    void TearDown() override {
        SetInterfaceDriver(0, std::move(previous_));
        SampleAcquisitionTest::TearDown();
    }

    static SampleRecord Make(std::int16_t type, const std::string& name, const std::vector<Channel>& channels,
                             float factor) {
        SampleRecord s;
        InitSample(s);
        s.Types = type;
        s.Numbers = type == 1 ? 102 : 0;
        s.Names = name;
        s.TakeOffs = 40;
        s.KiloVolts = 15;
        s.BeamCurrents = 20;
        s.BeamSizes = 1;
        for (const Channel& ch : channels) {
            const int c = AddChannel(s, ch.symbol, ch.spectrometer, ch.order, ch.spectrometer == 0 ? "TAP" : "LIF");
            s.OnPeak[c] = ch.onPeak;
            s.HiPeak[c] = ch.hiPeak;
            s.LoPeak[c] = ch.loPeak;
            s.LastOnCountTime[c] = ch.on;
            s.LastHiCountTime[c] = ch.hi;
            s.LastLoCountTime[c] = ch.lo;
            s.LastCountFactor[c] = factor;
            s.BackgroundType[c] = 0;
            if (ch.spectrometer == 0) {
                s.Crystal2d[c] = 25.757f;
                s.BackgroundType[c] = 1;
            }
        }
        return s;
    }

    // "Fe on 1.4": a recorded start by the channel standing at its position.
    std::string Name(const CountStartRecorder::Start& start, const SampleRecord& s) const {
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
    std::map<int, std::vector<std::string>> Recorded(const SampleRecord& s) const {
        std::map<int, std::vector<std::string>> byCounter;
        for (const auto& start : recorder->starts) byCounter[start.scaler].push_back(Name(start, s));
        return byCounter;
    }

    CountStartRecorder* recorder = nullptr;

private:
    std::unique_ptr<InstrumentDriver> previous_;
};

// How a sample is counted, and the counts each channel is expected to start
// with on each side, worked out here from the acquisition's rules:
//  - a standard counts every side for its own time, the factor unused on a
//    tunable spectrometer;
//  - an unknown counts every side for its time times the factor, in one go;
//  - alternating, an unknown cycles on, high, low at the times themselves
//    until the cycles reach the factor (2.5 takes three);
//  - self calibration splits the on-peak count of each spectrometer's first
//    element into intervals of time times factor over the intervals (the
//    fixed counter's without the factor); its off-peaks count once, times
//    the factor unless alternating acquisition is on;
//  - the fixed counter counts on-peak only, for its time times the factor
//    whatever the sample's type: a standard's factor is the unknowns' factor
//    in force (the current one), never the one its own record carries.
struct Case {
    const char* what;
    std::int16_t type;
    float factor;  // of the sample's record; a standard's is never used
    bool alternating;
    std::int16_t selfIntervals;  // 0: no self calibration
    bool combined;               // Mn at 20 kV, the rest at 15 kV
    bool byButton;               // the acquisition window's start button
    std::vector<Channel> channels;
};

struct Expected {
    std::map<int, std::vector<std::string>> starts;
    // Per channel, the stored on, high and low count times of the line.
    std::map<std::string, std::array<double, 3>> stored;
};

// `inForce`: the unknowns' count factor in force when a standard starts.
Expected Expect(const Case& k, float inForce) {
    Expected e;
    const bool unknown = k.type == 2;
    for (const Channel& ch : k.channels) {
        const int counter = ch.spectrometer == 0 ? 1 : 1 + ch.spectrometer;
        auto& list = e.starts[counter];
        auto& stored = e.stored[ch.symbol];
        stored = {0, 0, 0};
        const auto add = [&](Side side, double t) {
            const char* name = side == Side::On ? " on " : side == Side::Hi ? " hi " : " lo ";
            list.push_back(std::string(ch.symbol) + name + Seconds(static_cast<float>(t)));
            stored[static_cast<std::size_t>(side)] += t;
        };
        if (ch.spectrometer == 0) {
            if (unknown && k.selfIntervals > 0)
                for (int i = 0; i < k.selfIntervals; ++i) add(Side::On, ch.on / k.selfIntervals);
            else
                add(Side::On, ch.on * (unknown ? k.factor : inForce));
            continue;
        }
        if (unknown && k.selfIntervals > 0 && ch.order == 1) {
            for (int i = 0; i < k.selfIntervals; ++i) add(Side::On, ch.on * k.factor / k.selfIntervals);
            const float offFactor = k.alternating ? 1 : k.factor;
            add(Side::Hi, ch.hi * offFactor);
            add(Side::Lo, ch.lo * offFactor);
        } else if (unknown && k.alternating) {
            for (int cycle = 0; cycle < static_cast<int>(std::ceil(k.factor)); ++cycle) {
                add(Side::On, ch.on);
                add(Side::Hi, ch.hi);
                add(Side::Lo, ch.lo);
            }
        } else {
            const double f = unknown ? k.factor : 1;
            add(Side::On, ch.on * f);
            add(Side::Hi, ch.hi * f);
            add(Side::Lo, ch.lo * f);
        }
    }
    return e;
}

TEST_F(CountSides, EveryCountStartsWithTheTimeOfItsOwnSideAndTheLineStoresIt) {
    const std::vector<Channel> all = {kFe, kSi, kMn, kNi};
    const Case cases[] = {
        {"standard", 1, 4, false, 0, false, false, all},
        {"standard by the start button", 1, 4, false, 0, false, true, all},
        {"unknown, factor 2.5", 2, 2.5f, false, 0, false, false, all},
        {"unknown by the start button", 2, 1.5f, false, 0, false, true, all},
        {"unknown, alternating, factor 2.5", 2, 2.5f, true, 0, false, false, all},
        {"standard, alternating", 1, 4, true, 0, false, false, all},
        {"unknown, self calibration in 4 intervals", 2, 2, false, 4, false, false, all},
        {"unknown, self calibration and alternating", 2, 2, true, 4, false, false, all},
        {"standard, self calibration", 1, 4, false, 4, false, false, all},
        {"unknown at combined conditions", 2, 1.5f, false, 0, true, false, {kFe, kMn, kNi}},
        {"standard at combined conditions", 1, 4, false, 0, true, false, {kFe, kMn, kNi}},
    };
    // The run starts at the factor 1; each unknown leaves its own in force.
    float inForce = 1;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Settle();
        RunOptions.UseAlternatingOnAndOffPeakAcquisition = k.alternating;
        SpecialAcquisition.SelfCalibrationVolatileFlag = k.selfIntervals > 0;
        SpecialAcquisition.VolatileCountIntervals = k.selfIntervals;
        SampleRecord s = Make(k.type, std::string("Sides ") + k.what, k.channels, k.factor);
        if (k.combined) {
            s.CombinedConditionsFlag = true;
            for (int c = 1; c <= s.AnalyzedChannelCount; ++c)
                if (s.Symbol[c] == "Mn") s.KiloVoltsArray[c] = 20;
        }
        const std::int16_t row = Add(s);
        recorder->starts.clear();
        if (k.byButton)
            AcquireButtonClick(AcquireButton::CommandStartSample);
        else
            Start();
        ASSERT_TRUE(Flags.SampleInProgress);
        RunToEnd();
        ASSERT_FALSE(Flags.SampleInProgress);
        const SampleRecord stored = Row(row);
        ASSERT_EQ(stored.DataRows, 1);
        const Expected e = Expect(k, inForce);
        if (k.type == 2) inForce = k.factor;
        EXPECT_EQ(Recorded(stored), e.starts);
        for (int c = 1; c <= stored.AnalyzedChannelCount; ++c) {
            const auto& times = e.stored.at(stored.Symbol[c]);
            SCOPED_TRACE(stored.Symbol[c]);
            EXPECT_NEAR(stored.OnCountTime[c][1], times[0], 1e-4);
            EXPECT_NEAR(stored.HiCountTime[c][1], times[1], 1e-4);
            EXPECT_NEAR(stored.LoCountTime[c][1], times[2], 1e-4);
        }
    }
}

// The assigned-calibration volatile acquisition counts on-peak only, each
// channel's time times its factor split over the intervals, one interval a
// line; every line stores that interval's time and no off-peak time.
TEST_F(CountSides, AVolatileAcquisitionCountsEachChannelsOwnOnPeakTimeInIntervals) {
    SpecialAcquisition.AssignedCalibrationVolatileFlag = true;
    SpecialAcquisition.VolatileCountIntervals = 4;
    SpecialAcquisition.VolatileSampleName = "Volatile glass";
    SpecialAcquisition.VolatileXIncrement = 10;
    SpecialAcquisition.VolatileYIncrement = 5;
    records.WorkingSample = Row(Add(Make(2, "Glass", {kFe, kSi, kMn}, 1.5f)));
    recorder->starts.clear();
    AcquireButtonClick(AcquireButton::CommandStartSample);
    ASSERT_TRUE(Flags.VolatileInProgress);
    const std::int16_t row = SampleIndex.NumberOfSamples;
    RunToEnd();
    ASSERT_FALSE(Flags.VolatileInProgress);
    const SampleRecord s = Row(row);
    ASSERT_EQ(s.DataRows, 4);
    std::map<int, std::vector<std::string>> expected;
    for (const Channel& ch : {kFe, kSi, kMn}) {
        const int counter = ch.spectrometer == 0 ? 1 : 1 + ch.spectrometer;
        const float t = ch.on * 1.5f / 4;
        for (int i = 0; i < 4; ++i) expected[counter].push_back(std::string(ch.symbol) + " on " + Seconds(t));
        for (int c = 1; c <= s.AnalyzedChannelCount; ++c) {
            if (s.Symbol[c] != ch.symbol) continue;
            for (int line = 1; line <= 4; ++line) {
                SCOPED_TRACE(std::string(ch.symbol) + " line " + std::to_string(line));
                EXPECT_NEAR(s.OnCountTime[c][line], t, 1e-4);
                EXPECT_EQ(s.HiCountTime[c][line], 0);
                EXPECT_EQ(s.LoCountTime[c][line], 0);
            }
        }
    }
    EXPECT_EQ(Recorded(s), expected);
}

}  // namespace count_sides
}  // namespace tarvelin
