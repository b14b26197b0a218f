// A combined-conditions unknown on the simulated instrument: Cr and Fe
// counted at 15 kV and 100 nA, Ni and Mn at 20 kV and 10 nA, against metal
// standards at 30 nA (Ni's and Mn's at 20 kV and 10 nA) and a nominal beam of
// 30 nA. Every channel must carry the beam read under its own conditions, so
// that every line analyses to the simulated composition; every order of the
// conditions on the spectrometers must end.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "analysis/analysis_driver.h"
#include "base/log.h"
#include "base/random.h"
#include "base/sample_conditions.h"
#include "database/sample_rows.h"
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

bool Shared(const std::string& symbol) { return symbol != "Ni" && symbol != "Mn"; }

std::int16_t StandardOf(const std::string& symbol) {
    return symbol == "Fe" ? 102 : symbol == "Cr" ? 103 : symbol == "Ni" ? 104 : 105;
}

class CombinedBeam : public test::SampleAcquisitionTest {
protected:
    void SetUp() override {
        SampleAcquisitionTest::SetUp();
        test::MakeStandardDatabase(folder() + "METALS.MDB", {{102, "Iron", {{"fe", 100}}},
                                                              {103, "Chromium", {{"cr", 100}}},
                                                              {104, "Nickel", {{"ni", 100}}},
                                                              {105, "Manganese", {{"mn", 100}}}});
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
        RunStandardList.NumberOfStandards = 4;
        const std::pair<std::int16_t, const char*> standards[] = {
            {102, "Iron"}, {103, "Chromium"}, {104, "Nickel"}, {105, "Manganese"}};
        for (int i = 1; i <= 4; ++i) {
            RunStandardList.StandardNumbers[i] = standards[i - 1].first;
            RunStandardList.StandardNames[i] = standards[i - 1].second;
        }
        DataStandard(2);
    }

    // A sample with `layout`'s channels, each on the next order of its
    // spectrometer, at `kilovolts` and `beam`; a combined-conditions sample
    // gets the shared conditions (15 kV, `sharedBeam`) on Cr and Fe and 20 kV,
    // 10 nA on Ni and Mn.
    static SampleRecord Metals(std::int16_t type, const std::string& name, std::int16_t number,
                               const std::vector<Channel>& layout, float kilovolts, float beam, bool combined,
                               float sharedBeam = 100) {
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
            s.StdAssign[c] = StandardOf(ch.symbol);
        }
        SampleConditionsToChannels(s);
        if (combined) {
            s.CombinedConditionsFlag = true;
            for (int c = 1; c <= s.AnalyzedChannelCount; ++c) {
                s.KiloVoltsArray[c] = Shared(s.Symbol[c]) ? 15.0f : 20.0f;
                s.BeamCurrentArray[c] = Shared(s.Symbol[c]) ? sharedBeam : 10.0f;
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

    // The beam current of the Ni and Mn standards (Cr's and Fe's are at 30 nA).
    float niMnStandardBeam = 10;

    // The standards of `layout`, then the combined unknown with two lines; its
    // row, and the simulated composition of the unknown by channel.
    // `adjust` changes the unknown before it is stored.
    std::int16_t AcquireAll(const std::vector<Channel>& layout, PerChannel<float>& composition,
                            float sharedBeam = 100, const std::function<void(SampleRecord&)>& adjust = {}) {
        const std::pair<const char*, const char*> standards[] = {
            {"Cr", "Chromium"}, {"Fe", "Iron"}, {"Ni", "Nickel"}, {"Mn", "Manganese"}};
        for (const auto& [symbol, name] : standards) {
            if (std::none_of(layout.begin(), layout.end(), [&](const Channel& c) { return c.symbol == std::string(symbol); }))
                continue;
            const bool shared = Shared(symbol);
            Add(Metals(1, name, StandardOf(symbol), layout, shared ? 15 : 20, shared ? 30 : niMnStandardBeam, false));
            Acquire();
        }
        SampleRecord unknown = Metals(2, "alloy", 0, layout, 15, sharedBeam, true, sharedBeam);
        if (adjust) adjust(unknown);
        const std::int16_t row = Add(unknown);
        Start();
        composition = records.WorkingSample.ElmPercent;
        RunToEnd();
        Settle();
        Acquire();
        return row;
    }

    // A third tunable spectrometer (LIF, counter 4) as motor 3; the stage
    // axes move up to motors 4 and 5.
    void ThirdSpectrometer() {
        Settings.NumberOfTunableSpecs = 3;
        Settings.XMotor = 4;
        Settings.YMotor = 5;
        Settings.ZMotor = 6;
        Settings.WMotor = 7;
        for (int m = 5; m >= 3; --m) {
            const int from = m - 1;
            Tables.MotorLabels[m] = Tables.MotorLabels[from];
            Tables.MotLoLimit[m] = Tables.MotLoLimit[from];
            Tables.MotHiLimit[m] = Tables.MotHiLimit[from];
            Tables.MotorBacklash[m] = Tables.MotorBacklash[from];
            Tables.MotorTolerances[m] = Tables.MotorTolerances[from];
            Tables.MotUnitsToAngstromMicron[m] = Tables.MotUnitsToAngstromMicron[from];
            Instrument.MotorPositions[m] = Instrument.MotorPositions[from];
        }
        Tables.MotorLabels[3] = "Spec3";
        Tables.ScalerLabels[4] = "Sp3";
        Tables.NumberOfCrystals[4] = Tables.NumberOfCrystals[3];
        Tables.CrystalNames[4] = Tables.CrystalNames[3];
        Tables.ScalerCrystalFlipFlags[4] = Tables.ScalerCrystalFlipFlags[3];
        Tables.ScalerOffPeakDivisors[4] = Tables.ScalerOffPeakDivisors[3];
        Tables.ScalerWaveScanDivisors[4] = Tables.ScalerWaveScanDivisors[3];
        Tables.ScalerPeakScanDivisors[4] = Tables.ScalerPeakScanDivisors[3];
        Tables.ScalerWaveScanPoints[4] = Tables.ScalerWaveScanPoints[3];
        Tables.ScalerPeakScanPoints[4] = Tables.ScalerPeakScanPoints[3];
        Spectrometers.CurrentCrystals[3] = "LIF";
        DemoInitInterface();
        Demo.DemoNoiseFlag = false;
    }

    // The totals of each line of the sample at `row`, analysed.
    std::vector<float> Analyse(SampleRecord& s) {
        AnalyzeSingle(records.Context, s, records.StandardSample);
        std::vector<float> totals;
        for (int l = 1; l <= s.DataRows; ++l) totals.push_back(records.Context.LineResults.AnalysisLineTotals[l]);
        return totals;
    }
    // Both lines of the sample analysed to 100 % within 3, each of its first
    // `channels` elements within 2 wt% of what the simulator holds.
    void ExpectBothLinesAsSimulated(SampleRecord& s, const PerChannel<float>& composition, int channels) {
        const std::vector<float> totals = Analyse(s);
        ASSERT_EQ(totals.size(), 2u);
        for (std::size_t l = 0; l < totals.size(); ++l) {
            EXPECT_NEAR(totals[l], 100, 3) << "line " << l + 1;
            for (int ch = 1; ch <= channels; ++ch)
                EXPECT_NEAR(records.Context.Analysis.LineWtPercents(ch, static_cast<int>(l) + 1), composition[ch], 2)
                    << s.Symbol[ch] << " line " << l + 1;
        }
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

        ExpectBothLinesAsSimulated(s, composition, 3);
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
    Log.WindowPending.clear();
    op().logWindow.clear();
    const std::vector<float> totals = Analyse(s);
    const std::string log = op().logWindow + Log.WindowPending + Log.LogBuffer;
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

// Two spectrometers that meet the conditions in opposite channel orders
// each wait for the conditions the other holds unless every spectrometer
// takes them in one shared order: each layout ends, by hand, asynchronous
// and synchronous, with every line stored and analysed to the simulator's
// composition.
TEST_F(CombinedBeam, ConditionsMetInAnyOrderOnTheSpectrometersAreAllCounted) {
    struct Case {
        const char* what;
        std::vector<Channel> layout;  // in channel order
        bool third;                   // a third spectrometer
        bool synchronous;
    };
    const Case cases[] = {
        {"two spectrometers, the same order", {{"Cr", 1}, {"Ni", 1}, {"Fe", 2}, {"Mn", 2}}, false, false},
        {"two spectrometers, opposite orders", {{"Cr", 1}, {"Ni", 1}, {"Mn", 2}, {"Fe", 2}}, false, false},
        {"two spectrometers, opposite orders, synchronous", {{"Cr", 1}, {"Ni", 1}, {"Mn", 2}, {"Fe", 2}}, false,
         true},
        {"three spectrometers, the same order", {{"Cr", 1}, {"Fe", 2}, {"Ni", 3}, {"Mn", 1}}, true, false},
        {"three spectrometers, opposite orders", {{"Cr", 1}, {"Ni", 2}, {"Mn", 3}, {"Fe", 2}}, true, false},
        {"three spectrometers, opposite orders, synchronous", {{"Cr", 1}, {"Ni", 2}, {"Mn", 3}, {"Fe", 2}}, true,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenMetalsRun("ORDERS" + std::to_string(&c - cases) + ".MDB");
        if (c.third && Settings.NumberOfTunableSpecs < 3) ThirdSpectrometer();
        RunOptions.AcquisitionMotionFlag = c.synchronous ? 1 : 0;
        DataRun(2);
        PerChannel<float> composition{};
        const std::int16_t row = AcquireAll(c.layout, composition);
        ASSERT_FALSE(HasFailure());

        SampleRecord s = Row(row);
        ASSERT_EQ(s.DataRows, 2);
        for (int l = 1; l <= 2; ++l)
            for (int ch = 1; ch <= 4; ++ch) {
                EXPECT_GT(s.OnCount[ch][l], 0) << s.Symbol[ch] << " line " << l;
                EXPECT_FLOAT_EQ(s.OnBeamCountsArray[l][ch], Shared(s.Symbol[ch]) ? 100 : 10)
                    << s.Symbol[ch] << " line " << l;
            }
        ExpectBothLinesAsSimulated(s, composition, 4);
    }
}

// Should the spectrometers still come to wait for each other's conditions
// (here the order is turned round after the start), the wait is reported
// with the sample, the channels and their conditions, the acquisition stops
// with the beam blanked and no line is stored.
TEST_F(CombinedBeam, AWaitForConditionsThatCannotEndStopsTheAcquisition) {
    OpenMetalsRun("STUCK.MDB");
    PerChannel<float> composition{};
    const std::vector<Channel> layout = {{"Cr", 1}, {"Ni", 1}, {"Fe", 2}, {"Mn", 2}};
    const std::int16_t row = AcquireAll(layout, composition);
    ASSERT_FALSE(HasFailure());
    const long lines = Rows("Line");

    Start();
    SampleRecord& w = records.WorkingSample;
    std::swap(w.Order[3], w.Order[4]);  // Mn (20 kV) before Fe (15 kV) on spectrometer 2
    op().boxes.clear();
    const int ticks = RunToEnd();
    EXPECT_LT(ticks, 2000);
    EXPECT_FALSE(Flags.SampleInProgress);
    ASSERT_EQ(op().boxes.size(), 1u);
    const test::ShownBox box = op().boxes[0];
    op().boxes.clear();
    EXPECT_EQ(box.title, "AcquireDoSampleTunable");
    EXPECT_NE(box.text.find("sample " + SampleGetString(row)), std::string::npos) << box.text;
    EXPECT_NE(box.text.find("Ni ka on spectrometer 1 waits for 20 kV, 10 nA"), std::string::npos) << box.text;
    EXPECT_NE(box.text.find("Mn ka on spectrometer 2 waits for 20 kV, 10 nA"), std::string::npos) << box.text;
    EXPECT_NE(box.text.find("the column holds 15 kV, 100 nA"), std::string::npos) << box.text;
    EXPECT_FALSE(Instrument.BeamOn);
    EXPECT_EQ(Rows("Line"), lines);
    EXPECT_EQ(Row(row).DataRows, 2);
}

// A channel whose acquisition is disabled is never waited for nor counted
// against a line: the sample is acquired and every line analysed.
TEST_F(CombinedBeam, ADisabledChannelNeitherHoldsTheConditionsNorRefusesTheLines) {
    OpenMetalsRun("DISABLED.MDB");
    PerChannel<float> composition{};
    // Fe shares Cr's conditions; it is never counted, so it must not keep
    // them from being released to Ni.
    const std::int16_t row = AcquireAll({{"Cr", 1}, {"Fe", 1}, {"Ni", 2}}, composition, 100,
                                        [](SampleRecord& s) { s.DisableAcqFlag[2] = 1; });
    ASSERT_FALSE(HasFailure());
    SampleRecord s = Row(row);
    ASSERT_EQ(s.DataRows, 2);
    Log.LogBuffer.clear();
    Log.WindowPending.clear();
    op().logWindow.clear();
    const std::vector<float> totals = Analyse(s);
    const std::string log = op().logWindow + Log.WindowPending + Log.LogBuffer;
    EXPECT_EQ(log.find("has no beam current reading"), std::string::npos) << log;
    ASSERT_EQ(totals.size(), 2u);
    for (std::size_t l = 0; l < totals.size(); ++l)
        for (int ch : {1, 3}) {
            const float wt = records.Context.Analysis.LineWtPercents(ch, static_cast<int>(l) + 1);
            EXPECT_NEAR(wt, composition[ch], 0.05 * composition[ch]) << s.Symbol[ch] << " line " << l + 1;
        }
}

// With no beam measured on sample acquisitions the set beam current of each
// channel's conditions (and of its standard's) stands in for the reading, so
// that counts at different currents compare per nanoampere: every element
// comes out as the simulator holds it and the log says once that set
// currents stood in. A sample at its standards' currents gives the numbers of
// counts compared as they were counted: the same numbers when every current
// is the nominal beam, and the same to float rounding when it is not.
TEST_F(CombinedBeam, WithoutTheBeamMeasuredTheSetCurrentsStandIn) {
    struct Case {
        const char* what;
        float cr, fe, ni;     // set currents of the unknown's channels; Cr's and Fe's standards are at 30 nA
        float niStandard;     // the set current of Ni's standard
        bool standardsRead;   // the beam measured on the standards, not on the unknown
        const char* standIn;  // what the log names after the sample
        float sameAsUncorrected;  // relative difference from counts compared as counted; < 0: not compared
    };
    const char* standards = " and on the standards of Cr ka, Ni ka, Fe ka";
    const Case cases[] = {
        {"every current the nominal beam of 30 nA", 30, 30, 30, 30, false, standards, 0},
        {"every condition at its standard's current, Ni at 10 nA", 30, 30, 10, 10, false, standards, 1e-5f},
        {"Cr at 50, Fe at 100 and Ni at 20 nA", 50, 100, 20, 10, false, standards, -1},
        {"standards read, the unknown at 50, 100 and 20 nA not", 50, 100, 20, 10, true, "", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenMetalsRun("NOBEAM" + std::to_string(&c - cases) + ".MDB");
        RunOptions.StdUnkMeasureFaradayFlag = c.standardsRead;
        DataRun(2);
        niMnStandardBeam = c.niStandard;
        PerChannel<float> composition{};
        const std::int16_t row = AcquireAll({{"Cr", 1}, {"Ni", 2}, {"Fe", 1}}, composition, 100, [&](SampleRecord& s) {
            s.BeamCurrentArray[1] = c.cr;
            s.BeamCurrentArray[2] = c.ni;
            s.BeamCurrentArray[3] = c.fe;
            RunOptions.StdUnkMeasureFaradayFlag = false;
            DataRun(2);
        });
        ASSERT_FALSE(HasFailure());
        SampleRecord s = Row(row);
        ASSERT_EQ(s.DataRows, 2);
        for (int l = 1; l <= s.DataRows; ++l)
            for (int ch = 1; ch <= 3; ++ch) EXPECT_EQ(s.OnBeamCountsArray[l][ch], 0) << s.Symbol[ch];

        Log.LogBuffer.clear();
        Log.WindowPending.clear();
        op().logWindow.clear();
        ExpectBothLinesAsSimulated(s, composition, 3);
        for (int l = 1; l <= 2; ++l)
            for (int ch = 1; ch <= 3; ++ch)
                EXPECT_NEAR(records.Context.Analysis.LineWtPercents(ch, l), composition[ch], 0.02f * composition[ch])
                    << s.Symbol[ch] << " line " << l;
        const std::string log = op().logWindow + Log.WindowPending + Log.LogBuffer;
        const std::string standIn = "WARNING- No beam current was read on " + TypeLoadString(s) + c.standIn +
                                    ": the set beam current of each channel's conditions stands in for the reading";
        const std::size_t at = log.find(standIn);
        EXPECT_NE(at, std::string::npos) << log;
        EXPECT_EQ(log.find("No beam current was read", at + standIn.size()), std::string::npos) << "said once: " << log;
        EXPECT_EQ(log.find("not normalised"), std::string::npos) << log;

        if (c.sameAsUncorrected < 0) continue;
        const Grid2<float> normalised = records.Context.Analysis.LineWtPercents;
        RunOptions.UseBeamDriftCorrectionFlag = false;
        SampleRecord raw = Row(row);
        Analyse(raw);
        RunOptions.UseBeamDriftCorrectionFlag = true;
        for (int l = 1; l <= 2; ++l)
            for (int ch = 1; ch <= 3; ++ch) {
                const float uncorrected = records.Context.Analysis.LineWtPercents(ch, l);
                if (c.sameAsUncorrected == 0)
                    EXPECT_EQ(normalised(ch, l), uncorrected) << s.Symbol[ch] << " line " << l;
                else
                    EXPECT_NEAR(normalised(ch, l), uncorrected, c.sameAsUncorrected * uncorrected)
                        << s.Symbol[ch] << " line " << l;
            }
    }
}

}  // namespace
}  // namespace tarvelin
