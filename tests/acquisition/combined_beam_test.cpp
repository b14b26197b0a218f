// A combined-conditions unknown on the simulated instrument: Cr and Fe
// counted at 15 kV and 100 nA, Ni at 20 kV and 10 nA, against metal
// standards at 30 nA (Ni's at 20 kV and 10 nA) and a nominal beam of 30 nA.
// Every channel must carry the beam read under its own conditions, so that
// every line analyses to the simulated composition.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "analysis/analysis_driver.h"
#include "base/random.h"
#include "base/sample_conditions.h"
#include "physics/type_helpers.h"
#include "sample_acquisition_fixture.h"

namespace tarvelin {
namespace {

// One analysed channel: its element, spectrometer, and whether it is counted
// at the conditions Cr and Fe share (else at Ni's own).
struct Channel {
    const char* symbol;
    std::int16_t spectrometer;
};

bool Shared(const std::string& symbol) { return symbol != "Ni"; }

class CombinedBeam : public test::SampleAcquisitionTest {
protected:
    void SetUp() override {
        SampleAcquisitionTest::SetUp();
        test::MakeStandardDatabase(folder() + "METALS.MDB", {{102, "Iron", {{"fe", 100}}},
                                                              {103, "Chromium", {{"cr", 100}}},
                                                              {104, "Nickel", {{"ni", 100}}}});
        ProgramData.StandardDatabaseFile = folder() + "METALS.MDB";
        // The column delivers the current last set on it.
        Settings.BeamCurrentPresent = true;
        Settings.BeamCurrentChangeDelay = 0;
        Spectrometers.CurrentCrystals[2] = "LIF";
        Randomize(7);
    }

    // A new run holding the three metal standards and nominal beam 30 nA;
    // the absorbed current measured or not.
    void OpenMetalsRun(const std::string& name, bool absorbed = false) {
        OpenRun(ProgramData.ProgramVersion, name);
        SampleIndex = {};
        ProgramData.NominalBeam = 30;
        RunOptions.UseBeamDriftCorrectionFlag = true;
        Settings.AbsorbedCurrentPresent = absorbed;
        RunOptions.AbsorbedCurrentMeasureFlag = absorbed;
        DataRun(2);
        RunStandardList = {};
        RunStandardList.NumberOfStandards = 3;
        const std::pair<std::int16_t, const char*> standards[] = {{102, "Iron"}, {103, "Chromium"}, {104, "Nickel"}};
        for (int i = 1; i <= 3; ++i) {
            RunStandardList.StandardNumbers[i] = standards[i - 1].first;
            RunStandardList.StandardNames[i] = standards[i - 1].second;
        }
        DataStandard(2);
    }

    // A sample with `layout`'s channels, each on the next order of its
    // spectrometer, at `kilovolts` and `beam`; a combined-conditions sample
    // gets the shared conditions on Cr and Fe and Ni's on Ni.
    static SampleRecord Metals(std::int16_t type, const std::string& name, std::int16_t number,
                               const std::vector<Channel>& layout, float kilovolts, float beam, bool combined) {
        SampleRecord s;
        InitSample(s);
        s.Types = type;
        s.Numbers = number;
        s.Names = name;
        s.TakeOffs = 40;
        s.KiloVolts = kilovolts;
        s.BeamCurrents = beam;
        s.BeamSizes = 1;
        std::map<int, std::int16_t> orders;
        for (const Channel& ch : layout) {
            const int c = AddChannel(s, ch.symbol, ch.spectrometer, ++orders[ch.spectrometer], "LIF");
            s.StdAssign[c] = std::string(ch.symbol) == "Fe" ? 102 : std::string(ch.symbol) == "Cr" ? 103 : 104;
        }
        SampleConditionsToChannels(s);
        if (combined) {
            s.CombinedConditionsFlag = true;
            for (int c = 1; c <= s.AnalyzedChannelCount; ++c) {
                s.KiloVoltsArray[c] = Shared(s.Symbol[c]) ? 15.0f : 20.0f;
                s.BeamCurrentArray[c] = Shared(s.Symbol[c]) ? 100.0f : 10.0f;
            }
        }
        return s;
    }

    void Acquire(std::int16_t lines = 1) {
        for (int l = 0; l < lines; ++l) {
            Start();
            RunToEnd();
            ASSERT_FALSE(Flags.SampleInProgress);
            Settle();
        }
    }

    // The standards of `layout`, then the combined unknown with two lines; its
    // row, and the simulated composition of the unknown by channel.
    std::int16_t AcquireAll(const std::vector<Channel>& layout, PerChannel<float>& composition) {
        Add(Metals(1, "Chromium", 103, layout, 15, 30, false));
        Acquire();
        Add(Metals(1, "Iron", 102, layout, 15, 30, false));
        Acquire();
        Add(Metals(1, "Nickel", 104, layout, 20, 10, false));
        Acquire();
        const std::int16_t row = Add(Metals(2, "alloy", 0, layout, 15, 100, true));
        Start();
        composition = records.WorkingSample.ElmPercent;
        RunToEnd();
        Settle();
        Acquire();
        return row;
    }

    // The totals of each line of the sample at `row`, analysed.
    std::vector<float> Analyse(SampleRecord& s) {
        AnalyzeSingle(records.Context, s, records.StandardSample);
        std::vector<float> totals;
        for (int l = 1; l <= s.DataRows; ++l) totals.push_back(records.Context.LineResults.AnalysisLineTotals[l]);
        return totals;
    }
};

TEST_F(CombinedBeam, EveryChannelCarriesTheBeamOfItsOwnConditionsInEveryOrder) {
    struct Case {
        const char* what;
        std::vector<Channel> layout;  // in channel order
        bool cup;
        bool absorbed;  // the absorbed current measured too
    };
    const Case cases[] = {
        {"shared conditions first, both on spectrometer 1", {{"Cr", 1}, {"Fe", 1}, {"Ni", 2}}, false, false},
        {"shared conditions last", {{"Ni", 2}, {"Cr", 1}, {"Fe", 1}}, false, false},
        {"interleaved", {{"Cr", 1}, {"Ni", 2}, {"Fe", 1}}, false, false},
        {"shared conditions on two spectrometers at once", {{"Cr", 1}, {"Ni", 1}, {"Fe", 2}}, false, false},
        {"interleaved, read with a Faraday cup", {{"Cr", 1}, {"Ni", 2}, {"Fe", 1}}, true, false},
        {"two spectrometers, a Faraday cup and the absorbed current", {{"Cr", 1}, {"Ni", 1}, {"Fe", 2}}, true, true},
        {"shared conditions first, the absorbed current without a cup", {{"Cr", 1}, {"Fe", 1}, {"Ni", 2}}, false,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenMetalsRun("COMBINED" + std::to_string(&c - cases) + ".MDB", c.absorbed);
        Settings.FaradayCupPresent = c.cup;
        PerChannel<float> composition{};
        const std::int16_t row = AcquireAll(c.layout, composition);
        ASSERT_FALSE(HasFailure());

        SampleRecord s = Row(row);
        ASSERT_EQ(s.DataRows, 2);
        for (int l = 1; l <= 2; ++l)
            for (int ch = 1; ch <= 3; ++ch) {
                const float beam = Shared(s.Symbol[ch]) ? 100 : 10;
                EXPECT_FLOAT_EQ(s.OnBeamCountsArray[l][ch], beam) << s.Symbol[ch] << " line " << l;
                // The simulated specimen absorbs 0.789 of the beam.
                EXPECT_FLOAT_EQ(s.HiBeamCountsArray[l][ch], c.absorbed ? 0.789f * beam : 0)
                    << s.Symbol[ch] << " line " << l;
            }

        const std::vector<float> totals = Analyse(s);
        ASSERT_EQ(totals.size(), 2u);
        for (std::size_t l = 0; l < totals.size(); ++l) {
            EXPECT_NEAR(totals[l], 100, 3) << "line " << l + 1;
            for (int ch = 1; ch <= 3; ++ch)
                EXPECT_NEAR(records.Context.Analysis.LineWtPercents(ch, static_cast<int>(l) + 1), composition[ch], 2)
                    << s.Symbol[ch] << " line " << l + 1;
        }
    }
}

// A channel without a beam reading of its own conditions is never left at
// the beam it was counted at: its line is not analysed, the log names the
// channel, and a sample with no line left is refused.
TEST_F(CombinedBeam, AChannelWithoutItsBeamReadingRefusesItsLine) {
    OpenMetalsRun("REFUSED.MDB");
    PerChannel<float> composition{};
    const std::int16_t row = AcquireAll({{"Cr", 1}, {"Fe", 1}, {"Ni", 2}}, composition);
    ASSERT_FALSE(HasFailure());

    SampleRecord s = Row(row);
    s.OnBeamCountsArray[1][2] = 0;  // Fe, line 1
    Log.LogBuffer.clear();
    op().logWindow.clear();
    const std::vector<float> totals = Analyse(s);
    const std::string log = op().logWindow + Log.LogBuffer;
    EXPECT_NE(log.find("WARNING- line " + std::to_string(s.Number[1]) + ", channel 2 (Fe ka) of " +
                       TypeLoadString(s) + " has no beam current reading of its own conditions; the line is not "
                                           "analysed"),
              std::string::npos)
        << log;
    ASSERT_EQ(totals.size(), 2u);
    EXPECT_EQ(totals[0], 0) << "line 1 is not analysed";
    EXPECT_NEAR(totals[1], 100, 3);

    s = Row(row);
    s.OnBeamCountsArray[1][3] = 0;  // Ni, line 1
    s.OnBeamCountsArray[2][1] = 0;  // Cr, line 2
    op().boxes.clear();
    EXPECT_THROW(Analyse(s), Abort);
    ASSERT_FALSE(op().boxes.empty());
    EXPECT_EQ(op().boxes.back().title, "AnalyzeSingle");
    EXPECT_EQ(op().boxes.back().text, "No data line of " + TypeLoadString(s) +
                                          " can be analysed; the log names the channels without a beam current "
                                          "reading");
    op().boxes.clear();
}

}  // namespace
}  // namespace tarvelin
