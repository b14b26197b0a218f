// What CurrentUpdateCurrent keeps of a sample in the run's current
// parameters: count times, factor and background by sample type, the rest
// always.

#include <gtest/gtest.h>

#include "acquisition/current_acquisition.h"
#include "database/run_fixture.h"

namespace tarvelin {
namespace {

class CurrentUpdateTest : public test::RunTest {
protected:
    void SetUp() override {
        RunTest::SetUp();
        CurrentParameters = {};
        Settings.DefaultOnPeakCountTime = 12;
        Settings.DefaultWavescanCountTime = 2;
    }
    // One fixed channel (no position defaults to compute), acquired with
    // values no default has.
    static SampleRecord Sample(std::int16_t type) {
        SampleRecord s;
        s.Types = type;
        s.AnalyzedChannelCount = s.ChannelCount = 1;
        s.Symbol[1] = "Si";
        s.Xray[1] = "ka";
        s.Motor[1] = 0;
        s.Crystal[1] = "TAP";
        s.LastOnCountTime[1] = 30;
        s.LastWaveCountTime[1] = 7;
        s.LastCountFactor[1] = 3;
        s.BackgroundType[1] = 2;
        s.Order[1] = 2;
        s.OnPeak[1] = 48000;
        return s;
    }

private:
    test::Restore<ProgramSettings> settings_{Settings};
};

TEST_F(CurrentUpdateTest, EachSampleTypeLeavesItsOwnParameters) {
    struct Case {
        std::int16_t type;
        float onTime, waveTime, factor;
        std::int16_t stdBackground, unkBackground;
    };
    // Defaults: on-peak 12 s, wavescan 2 s, factor 1, background types 0.
    const Case cases[] = {{1, 30, 2, 1, 2, 0}, {2, 30, 2, 3, 0, 2}, {3, 12, 7, 1, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        OpenRun(ProgramData.ProgramVersion, "RUN" + std::to_string(c.type) + ".MDB");
        SampleRecord s = Sample(c.type);
        CurrentUpdateCurrent(s);
        const CurrentParameterArrays& p = CurrentParameters;
        EXPECT_EQ(p.CurStdBackgroundType[1], c.stdBackground);
        EXPECT_EQ(p.CurUnkBackgroundType[1], c.unkBackground);
        // The rest as stored.
        CurrentParameters = {};
        DataCurrent(1, s);
        EXPECT_FLOAT_EQ(p.CurOnCountTime[1], c.onTime);
        EXPECT_FLOAT_EQ(p.CurWaveCountTime[1], c.waveTime);
        EXPECT_FLOAT_EQ(p.CurUnknownCountFactor[1], c.factor);
        EXPECT_EQ(p.CurOrderNumber[1], 2) << "always kept";
        EXPECT_FLOAT_EQ(p.CurOnPeak[1], 48000) << "always kept";
    }
}

}  // namespace
}  // namespace tarvelin
