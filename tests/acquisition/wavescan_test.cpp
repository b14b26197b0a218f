// Wavescans, pre-scans and quickscans on the simulated instrument and a run on
// disk: the step targets, the continuation samples, the in-memory pre-scan,
// the quickscan's speed, and the export of the graphs.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <tuple>
#include <sstream>
#include <string>

#include "acquisition/new_sample.h"
#include "acquisition/peak_selection.h"
#include "acquisition/wavescan.h"
#include "base/number_format.h"
#include "base/sample_conditions.h"
#include "base/window_registry.h"
#include "database/current_parameters.h"
#include "database/sample_rows.h"
#include "database/sample_setups.h"
#include "database/special_acquisition.h"
#include "instrument/realtime.h"
#include "killed_runs.h"
#include "sample_acquisition_fixture.h"

namespace tarvelin {
namespace {

// ---- Targets: a pure function of the channel's limits and counts.

struct TargetCase {
    // Printed with each failed check, so a failure names the case that produced it.
    const char* what;
    WavescanTargetInput in;
    // When this is true the target and step below are left at 0 and are not compared.
    bool finished;
    float target;
    float step;
};

// Input for a scan with a fixed step. Points are numbered from 1, and 11 points from 1000 to 2000
// leave 10 gaps of 100, so the third point is 1200 going up and 1800 going down. Point 12 lies
// past the last one and must come back as finished.
WavescanTargetInput Fixed(bool pre, bool up, std::int16_t point) {
    WavescanTargetInput in;
    in.PreScan = pre;
    in.Up = up;
    in.Point = point;
    in.Lo = 1000;
    in.Hi = 2000;
    in.Points = 11;
    return in;
}

// Input for a scan whose step follows the counts. It starts at 40 and may shrink to 5, and the
// next target is the present position plus or minus the step. Counts going from 100 to 400 halve
// the step, so a downward scan at 1960 goes to 1940. No number of points is set: the scan ends
// when the present position has passed the limit in its direction.
WavescanTargetInput Variable(bool up, std::int16_t point, double first, double last, float present) {
    WavescanTargetInput in;
    in.Up = up;
    in.Point = point;
    in.Lo = 1000;
    in.Hi = 2000;
    in.Variable = true;
    in.InitialStep = 40;
    in.MinimumStep = 5;
    in.FirstCounts = first;
    in.LastCounts = last;
    in.Present = present;
    return in;
}

// The table pairs each input with the result worked out by hand. It covers both directions, the
// first and last points, the first point past the end, and for variable steps the lower clamp and
// the cap at the initial step when counts fall.
TEST(WavescanTargets, FollowDirectionPurposeAndStep) {
    const TargetCase cases[] = {
        {"pre-scan up, first point", Fixed(true, true, 1), false, 1000, 100},
        {"pre-scan up, third point", Fixed(true, true, 3), false, 1200, 100},
        {"pre-scan down, third point", Fixed(true, false, 3), false, 1800, 100},
        {"pre-scan past its points", Fixed(true, true, 12), true, 0, 0},
        {"wavescan up, last point", Fixed(false, true, 11), false, 2000, 100},
        {"wavescan down, last point", Fixed(false, false, 11), false, 1000, 100},
        {"wavescan past its points", Fixed(false, false, 12), true, 0, 0},
        {"variable up, first point at the low limit", Variable(true, 1, 0, 0, 1500), false, 1000, 40},
        {"variable down, first point at the high limit", Variable(false, 1, 0, 0, 1500), false, 2000, 40},
        {"variable flat background keeps the initial step", Variable(true, 2, 100, 100, 1040), false, 1080, 40},
        {"variable four times the counts halves it, down", Variable(false, 2, 100, 400, 1960), false, 1940, 20},
        {"variable minimum clamps", Variable(true, 2, 100, 1000000, 1040), false, 1045, 5},
        {"variable falling intensity stays at the initial step", Variable(true, 2, 400, 100, 1040), false, 1080, 40},
        {"variable up past the high limit", Variable(true, 5, 100, 100, 2010), true, 0, 0},
        {"variable down past the low limit", Variable(false, 5, 100, 100, 990), true, 0, 0},
        {"variable first point is never finished", Variable(true, 1, 0, 0, 2500), false, 1000, 40},
    };
    for (const TargetCase& c : cases) {
        const WavescanTargetResult r = WavescanTarget(c.in);
        EXPECT_EQ(r.Finished, c.finished) << c.what;
        // A finished scan has no next point, so its target and step carry no meaning and are
        // skipped.
        if (c.finished) continue;
        EXPECT_FLOAT_EQ(r.Target, c.target) << c.what;
        EXPECT_FLOAT_EQ(r.Step, c.step) << c.what;
    }
}

// ---- Export

WavescanGraph Graph(std::initializer_list<std::pair<float, float>> points, std::int16_t planned) {
    // Builds a graph as it stands during or after a scan: the given points are marked as measured,
    // and the remaining places up to the planned number are zeros marked as not measured. The
    // three vectors must stay the same length, since one index addresses them all.
    WavescanGraph g;
    g.Initialized = true;
    g.Points = planned;
    for (const auto& [x, y] : points) {
        g.X.push_back(x);
        g.Y.push_back(y);
        g.Measured.push_back(true);
    }
    // With three points given and ten planned this adds seven unmeasured places. When as many
    // points are given as planned, it adds none.
    while (static_cast<std::int16_t>(g.X.size()) < planned) {
        g.X.push_back(0);
        g.Y.push_back(0);
        g.Measured.push_back(false);
    }
    return g;
}

// The number of rows follows the longest run of measured points, not the planned number: graph 1
// plans ten points but has three, graph 2 has five, so five rows are expected. Graphs are indexed
// by spectrometer number, starting at 1.
TEST(WavescanExport, WritesAlignedColumnPairsAndPadsShortGraphs) {
    WavescanGraphSet set;
    set.Graphs[1] = Graph({{100, 5}, {200, 10.5f}, {300, 1234.5f}}, 10);  // seven planned points never measured
    set.Graphs[2] = Graph({{40000, 1}, {40100, 2}, {40200, 3}, {40300, 4}, {40400, 5}}, 5);
    const std::string text = WavescanWriteData(set, 2);
    std::string expected = "    1Pos      Cps     2Pos      Cps \r\n";
    // Builds an expected row with the same number formatter as the program, so the test pins the
    // order, the spaces and the line ending, while the column width is checked separately at the
    // end.
    const auto row = [](float a, float b, float c, float d) {
        return MiscAutoFormat(a) + " " + MiscAutoFormat(b) + " " + MiscAutoFormat(c) + " " + MiscAutoFormat(d) +
               " \r\n";
    };
    expected += row(100, 5, 40000, 1);
    expected += row(200, 10.5f, 40100, 2);
    expected += row(300, 1234.5f, 40200, 3);
    // Graph 1 has no fourth or fifth point. Zeros fill its columns so that the values of graph 2
    // stay under their own heading.
    expected += row(0, 0, 40300, 4);
    expected += row(0, 0, 40400, 5);
    EXPECT_EQ(text, expected);
    // Two spectrometers of fixed-width columns on each line, then the CR.
    std::istringstream lines(text);
    // A number takes 8 characters and a space, so a position and its counts take 18 and two
    // spectrometers take 36. Reading by line removes the line feed but keeps the carriage return,
    // which gives 37.
    for (std::string line; std::getline(lines, line);) EXPECT_EQ(line.size(), 2u * 18u + 1u) << line;
    EXPECT_EQ(MiscAutoFormat(100).size(), 8u);
}

class WavescanFiles : public test::SampleAcquisitionTest {};

// The two failures are told apart by the title of the message box: a set without data is refused
// while the text is being built, before a file is created, and a path that cannot be opened is
// refused by the save itself, with the path in the message.
TEST_F(WavescanFiles, EmptyGraphsAndUnwritableFilesWriteNothing) {
    WavescanGraphs = {};
    const std::string file = folder() + "scan.dat";
    EXPECT_THROW(WavescanSaveData(file), Abort);
    ASSERT_FALSE(op().boxes.empty());
    EXPECT_EQ(op().boxes.back().text, "No graph data to write to disk");
    EXPECT_EQ(op().boxes.back().title, "WavescanWriteData");
    EXPECT_FALSE(std::filesystem::exists(file));

    WavescanGraphs.Graphs[1] = Graph({{1, 2}, {3, 4}}, 2);
    const std::string bad = folder() + "no such folder/scan.dat";
    EXPECT_THROW(WavescanSaveData(bad), Abort);
    EXPECT_EQ(op().boxes.back().title, "WavescanSaveData");
    EXPECT_NE(op().boxes.back().text.find(bad), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(bad));
    op().boxes.clear();

    WavescanSaveData(file);
    // Binary mode keeps the carriage returns as they were written, so the file can be compared
    // byte for byte with the text built in memory.
    std::ifstream in(file, std::ios::binary);
    std::stringstream got;
    got << in.rdbuf();
    EXPECT_EQ(got.str(), WavescanWriteData(WavescanGraphs, Settings.NumberOfTunableSpecs));
    WavescanGraphs = {};
}

// ---- Scans on the simulated instrument

class Wavescans : public test::SampleAcquisitionTest {
public:
    // The graphs and peak selections are globals that outlive a test, so they are emptied before
    // each one. The base class runs first because it sets up what the tests build on.
    void SetUp() override {
        SampleAcquisitionTest::SetUp();
        WavescanGraphs = {};
        PeakSelections = {};
        RunOptions.PeakCenterPreScanFlag = false;
    }
    // Puts the globals back even when a test stopped at a failed assertion. The peak procedure
    // must go as well: the pre-scan test installs one that refers to a local variable, which no
    // longer exists here.
    void TearDown() override {
        WavescanGraphs = {};
        PeakSelections = {};
        SetPeakSelectPeakProcedure({});
        RunOptions.PeakCenterPreScanFlag = false;
        SampleAcquisitionTest::TearDown();
    }

    // Fe ka on spectrometer 1 and, with `two`, Mn ka on spectrometer 2, both
    // on LIF, scanned over `points` points of 0.2 s.
    std::int16_t AddScan(int points, bool two, std::int16_t type = 3) {
        // Cuts the fixture's sample down to its first channel, adds Mn if wanted, stores the
        // sample and then sets the scan parameters on the stored record. The wavescan range (47000
        // to 49000) and the pre-scan range (47500 to 48500) differ on purpose, so a test can tell
        // from the positions which one was used.
        SampleRecord s = Sample(type, "Scan");
        s.AnalyzedChannelCount = s.ChannelCount = 1;
        s.Symbol[2].clear();
        s.Xray[2].clear();
        if (two) AddChannel(s, "Mn", 2, 1, "LIF");
        const std::int16_t row = Add(s);
        SampleRecord loaded = Row(row);
        // The parameters are changed between this call with 1 and the later one with 2. Changes
        // made before the first or after the second would not follow the same path into the
        // sample.
        DataCurrent(1, loaded);
        for (int c = 1; c <= loaded.ChannelCount; ++c) {
            CurrentParameters.CurWaveScanLoPeak[c] = 47000;
            CurrentParameters.CurWaveScanHiPeak[c] = 49000;
            CurrentParameters.CurWaveScanPoint[c] = static_cast<std::int16_t>(points);
            CurrentParameters.CurPeakScanLoPeak[c] = 47500;
            CurrentParameters.CurPeakScanHiPeak[c] = 48500;
            CurrentParameters.CurPeakScanPoint[c] = static_cast<std::int16_t>(points);
            CurrentParameters.CurWaveCountTime[c] = 0.2f;
            CurrentParameters.CurPeakCountTime[c] = 0.8f;
            CurrentParameters.CurQuickCountTime[c] = 0.2f;
        }
        DataCurrent(2, loaded);
        return row;
    }

    // Starts the scan directly, without the button handler, so a refusal reaches the test as an
    // exception from the start itself.
    void StartWavescan() {
        AcquireStartWavescan(records.Context.Analysis, records.WorkingSample, records.StandardSample);
    }

    // Ticks the program until no scan is running. A peak run counts as a scan only while its
    // pre-scan flag is set, so the loop ends when the pre-scan hands over. The limit keeps a stuck
    // scan from hanging the test. Reaching it is no failure here, so callers check the flags
    // afterwards.
    int RunScan(int limit = 50000) {
        int ticks = 0;
        while ((Flags.WavescanInProgress || Flags.QuickscanInProgress ||
                (Flags.PeakInProgress && RunOptions.PeakCenterPreScanFlag)) &&
               ticks < limit) {
            Tick();
            ++ticks;
        }
        return ticks;
    }
};

// A sample holds 50 lines, so 120 points need samples of 50, 50 and 20 lines, which means two
// continuations. Both channels write into the same lines, so the run's line number rises by 120
// and not by 240.
TEST_F(Wavescans, LongScansContinueInSamplesTheScanCreatedAndShareTheirLines) {
    const std::int16_t first = AddScan(120, true);
    const std::int16_t lastLine = SampleIndex.LastLineNumber;
    StartWavescan();
    ASSERT_TRUE(Flags.WavescanInProgress);
    RunScan();
    ASSERT_FALSE(Flags.WavescanInProgress);
    ASSERT_EQ(SampleIndex.NumberOfSamples, first + 2);
    EXPECT_EQ(SampleIndex.LastLineNumber, lastLine + 120);
    const int expectedLines[] = {50, 50, 20};
    // Counts on across the three samples, because the expected position depends on the point's
    // place in the whole scan and not on its line within a sample.
    int point = 0;
    for (int k = 0; k < 3; ++k) {
        const SampleRecord s = Row(static_cast<std::int16_t>(first + k));
        EXPECT_EQ(s.Types, 3);
        EXPECT_EQ(s.DataRows, expectedLines[k]) << "sample " << k;
        if (k > 0) {
            EXPECT_EQ(s.Names, "continued");
        }
        for (int L = 1; L <= s.DataRows; ++L, ++point) {
            // Spectrometer 1 scans down (positive backlash) from the high limit.
            const float position = 49000.0f - static_cast<float>(point) * 2000.0f / 119.0f;
            // With 120 points over 2000 units the step is 2000 / 119, about 16.8: point 0 is
            // expected at 49000 and point 119 at 47000. Both channels have the same range and
            // number of points, so one position serves for both.
            for (int c = 1; c <= 2; ++c) {
                // In a wavescan line the high background count field holds the spectrometer
                // position, and its count time stays 0.
                EXPECT_NEAR(s.HiCount[c][L], position, 0.5f) << "sample " << k << " line " << L << " channel " << c;
                EXPECT_GT(s.OnCount[c][L], 0.0f);
                EXPECT_FLOAT_EQ(s.OnCountTime[c][L], 0.2f);
                EXPECT_FLOAT_EQ(s.HiCountTime[c][L], 0.0f);
                EXPECT_GT(s.LoCount[c][L], 1.0f);  // angstroms
            }
        }
    }
    EXPECT_EQ(point, 120);
    EXPECT_EQ(WavescanGraphs.Graphs[1].Points, 120);
}

TEST_F(Wavescans, ContinuationIsNeverAnotherSample) {
    // A sample added to the run while the scan fills its first sample sits
    // in the row after it: the continuation is a row of its own.
    const std::int16_t first = AddScan(60, false);
    StartWavescan();
    ASSERT_TRUE(Flags.WavescanInProgress);
    for (int i = 0; i < 5000 && WavescanEngine.ScanPoint[1] < 10; ++i) Tick();
    SampleRecord other = Sample(2, "Other");
    const std::int16_t intruder = Add(other);
    ASSERT_EQ(intruder, first + 1);
    RunScan();
    EXPECT_FALSE(Flags.WavescanInProgress);
    // The 60 points give 50 lines in the first sample and 10 in the continuation, which has to be
    // row first + 2 because the other sample already took first + 1. That sample must stay without
    // data.
    ASSERT_EQ(SampleIndex.NumberOfSamples, first + 2);
    EXPECT_EQ(Row(first).DataRows, 50);
    EXPECT_EQ(Row(intruder).DataRows, 0);
    const SampleRecord continued = Row(static_cast<std::int16_t>(first + 2));
    EXPECT_EQ(continued.Names, "continued");
    EXPECT_EQ(continued.Types, 3);
    EXPECT_EQ(continued.DataRows, 10);
}

// A wavescan of a sample the New Sample dialog combined from three setups:
// Fe la on spectrometer 1 at 15 kV and 100 nA; Ni la on 1 and Cr ka on 2 at
// 20 kV and 10 nA; Mn ka on 2 at 15 kV and 100 nA. Each channel's 60 points
// pass the first sample's 50 lines, so the scan goes on in a continuation,
// which must be the same combination: every line of both samples holds a
// point of every channel, each counted at its own channel's conditions.
TEST_F(Wavescans, ACombinedScanGoesOnInASampleOfTheSameCombination) {
    // Both voltage and beam current have to be present for the scan to switch them between
    // channels. With the delays at zero, a change of conditions adds no waiting to the scan.
    Settings.OperatingVoltagePresent = Settings.BeamCurrentPresent = true;
    Settings.KilovoltChangeDelay = Settings.BeamCurrentChangeDelay = 0;
    Spectrometers.CurrentCrystals[2] = "LIF";
    struct Setup {
        const char* name;
        float kiloVolts, beam;
        std::vector<std::tuple<const char*, std::int16_t, const char*>> channels;
    };
    const Setup setups[] = {{"A", 15, 100, {{"Fe", 1, "la"}}},
                            {"B", 20, 10, {{"Ni", 1, "la"}, {"Cr", 2, "ka"}}},
                            {"C", 15, 100, {{"Mn", 2, "ka"}}}};
    std::vector<std::int16_t> numbers;
    // Stores each setup as a sample of its own and then registers it as a setup. The numbers
    // handed back are collected in the order A, B, C, which is the order in which they are
    // combined below.
    for (const Setup& setup : setups) {
        SampleRecord s;
        InitSample(s);
        s.Types = 2;
        s.Names = setup.name;
        s.TakeOffs = 40;
        s.KiloVolts = setup.kiloVolts;
        s.BeamCurrents = setup.beam;
        s.BeamSizes = 1;
        // Numbers the channels separately on each spectrometer. In setup B, Ni on 1 and Cr on 2
        // both get order 1.
        std::map<int, std::int16_t> orders;
        for (const auto& [symbol, spectrometer, line] : setup.channels)
            AddChannel(s, symbol, spectrometer, ++orders[spectrometer], "LIF", line);
        // Has to come after the channels are added, because it copies the sample's voltage and
        // current to them.
        SampleConditionsToChannels(s);
        SampleRecord stored = Row(Add(s));
        std::int16_t number = 0;
        std::string description = setup.name;
        DataSampleSetup(2, number, description, stored);
        numbers.push_back(number);
    }
    // The operator: "Wavescan", "Load Multiple Setup" with A, B and C, OK.
    RegisterWindow("FormSETUPSAM", [&] {
        RunOptions.MultipleSetupCount = static_cast<std::int16_t>(numbers.size());
        RunOptions.MultipleSetupNumbers = numbers;
        Flags.CancelFlag = false;
    });
    // Stands in for the operator in the New Sample window: choose the wavescan type, name the
    // sample, open the multiple setup window registered above, then save. The cancel flag is
    // cleared last, so the caller takes the window as confirmed.
    RegisterWindow("FormNEW", [] {
        NewOptionClick(3);
        NewSampleDialog.TextName = "Combined scan";
        NewLoadButton(3);
        NewSave();
        Flags.CancelFlag = false;
    });
    NewMakeNewSample(0, 0, "", "", records.WorkingSample);
    // The setup window's handler refers to local variables of this test, so both handlers are
    // removed as soon as the sample exists.
    RegisterWindow("FormNEW", {});
    RegisterWindow("FormSETUPSAM", {});
    // The setups pending now make another combination (A alone): a scan
    // that goes on in a fresh sample of them, not in a continuation of the
    // scanned one, shows.
    RunOptions.MultipleSetupCount = 1;
    RunOptions.MultipleSetupNumbers = {numbers[0]};
    const std::int16_t first = SampleIndex.NumberOfSamples;
    // The reference for the rest of the test: channels of the scanned sample and of its
    // continuation are compared with this record.
    SampleRecord made = Row(first);
    ASSERT_TRUE(made.CombinedConditionsFlag);
    ASSERT_EQ(made.AnalyzedChannelCount, 4);
    DataCurrent(1, made);
    for (int c = 1; c <= made.ChannelCount; ++c) {
        CurrentParameters.CurWaveScanLoPeak[c] = 47000;
        CurrentParameters.CurWaveScanHiPeak[c] = 49000;
        CurrentParameters.CurWaveScanPoint[c] = 60;
        CurrentParameters.CurWaveCountTime[c] = 0.2f;
    }
    DataCurrent(2, made);
    // No setup may be re-applied outside an automation in any other way.
    AutomationSetups.MultipleSetupIndex = 0;
    AutomationSetups.CombineMultipleSampleSetups = false;

    op().boxes.clear();
    StartWavescan();
    ASSERT_TRUE(Flags.WavescanInProgress);
    // The column while each spectrometer counts a point, by channel.
    std::map<std::string, std::set<std::pair<float, float>>> counted;
    // Looks at the instrument after every tick. For each spectrometer that is counting, the
    // channel is found by spectrometer and order, and the voltage and current in force at that
    // moment are added to its set.
    for (int ticks = 0; Flags.WavescanInProgress && ticks < 50000; ++ticks) {
        Tick();
        for (std::int16_t sp = 1; sp <= 2; ++sp) {
            if (SampleEngine.SpecAcquisitionState[sp] != 10) continue;
            for (int c = 1; c <= made.AnalyzedChannelCount; ++c)
                if (made.Motor[c] == sp && made.Order[c] == SampleEngine.SpecAcquisitionOrder[sp])
                    counted[made.Symbol[c]].insert(
                        {Demo.DemoInstrumentState.KiloVolts, Demo.DemoInstrumentState.BeamCurrent});
        }
    }
    ASSERT_FALSE(Flags.WavescanInProgress);
    EXPECT_TRUE(op().boxes.empty()) << op().boxes.front().title << ": " << op().boxes.front().text;

    ASSERT_EQ(SampleIndex.NumberOfSamples, first + 1);
    const std::map<std::string, std::pair<float, float>> conditions = {
        {"Fe", {15, 100}}, {"Ni", {20, 10}}, {"Cr", {20, 10}}, {"Mn", {15, 100}}};
    for (const auto& [symbol, at] : conditions) {
        SCOPED_TRACE(symbol);
        // A set with exactly one pair proves two things: the channel was counted, and it was not
        // once counted at the conditions of another channel. A channel that was never seen gives
        // an empty set and fails.
        EXPECT_EQ(counted[symbol], (std::set<std::pair<float, float>>{at}));
    }
    const int expectedLines[] = {50, 10};
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k == 0 ? "the first sample" : "the continuation");
        const SampleRecord s = Row(static_cast<std::int16_t>(first + k));
        EXPECT_EQ(s.Types, 3);
        EXPECT_EQ(s.Names, k == 0 ? "Combined scan" : "continued");
        EXPECT_TRUE(s.CombinedConditionsFlag);
        ASSERT_EQ(s.AnalyzedChannelCount, 4);
        ASSERT_EQ(s.DataRows, expectedLines[k]);
        // The continuation is held to the same channels in the same places as the first sample,
        // each with its own voltage and current, and each line needs counts from all four
        // channels.
        for (int c = 1; c <= 4; ++c) {
            EXPECT_EQ(s.Symbol[c], made.Symbol[c]);
            EXPECT_EQ(s.Xray[c], made.Xray[c]);
            EXPECT_EQ(s.Motor[c], made.Motor[c]);
            const auto& at = conditions.at(s.Symbol[c]);
            EXPECT_FLOAT_EQ(s.KiloVoltsArray[c], at.first) << s.Symbol[c];
            EXPECT_FLOAT_EQ(s.BeamCurrentArray[c], at.second) << s.Symbol[c];
            for (int L = 1; L <= s.DataRows; ++L) {
                EXPECT_GT(s.OnCount[c][L], 0.0f) << s.Symbol[c] << " line " << L;
                EXPECT_FLOAT_EQ(s.OnCountTime[c][L], 0.2f) << s.Symbol[c] << " line " << L;
            }
        }
    }
    // Four channels with 60 points each give 240 stored counts. A point stored twice or lost at
    // the change of sample would alter the sum.
    EXPECT_EQ(Rows("Count"), 60 * 4);
}

TEST_F(Wavescans, ChannelsOfDifferentLengthsShareLinesAndShowTheirCounters) {
    const std::int16_t row = AddScan(5, true);
    SampleRecord loaded = Row(row);
    DataCurrent(1, loaded);
    // Channel 1 gets 3 points while channel 2 keeps 5, so the sample must end with 5 lines, the
    // number of the longer channel.
    CurrentParameters.CurWaveScanPoint[1] = 3;
    DataCurrent(2, loaded);
    StartWavescan();
    // Stops as soon as channel 1 is at its second point, so the status has to read 2 of 3 for it.
    // Channel 2 moves at its own pace, so only its total of 5 is checked.
    for (int i = 0; i < 5000 && WavescanEngine.ScanPoint[1] < 2; ++i) Tick();
    const std::string status = WavescanEngine.StatusText;
    EXPECT_EQ(status.rfind("Fe ka (1) 2/ 3 ", 0), 0u) << status;
    EXPECT_NE(status.find(", Mn ka (2)"), std::string::npos) << status;
    EXPECT_NE(status.find("/ 5 "), std::string::npos) << status;
    RunScan();
    const SampleRecord s = Row(row);
    ASSERT_EQ(s.DataRows, 5);
    for (int L = 1; L <= 5; ++L) {
        EXPECT_EQ(s.OnCount[1][L] > 0, L <= 3) << L;
        EXPECT_GT(s.OnCount[2][L], 0) << L;
    }
}

TEST_F(Wavescans, DisabledChannelIsSkippedAndLogged) {
    const std::int16_t row = AddScan(4, true);
    SampleRecord s = Row(row);
    s.DisableAcqFlag[1] = 1;
    // The flag is written to the stored sample before the start. The log is emptied after this, so
    // a warning found later can only come from the start.
    DataReplaceAddSample(1, row, s);
    Log.LogBuffer.clear();
    Log.WindowPending.clear();
    StartWavescan();
    EXPECT_NE(Log.LogBuffer.find("WARNING- Acquisition is Disabled For Fe ka"), std::string::npos) << Log.LogBuffer;
    RunScan();
    EXPECT_FALSE(Flags.WavescanInProgress);
    const SampleRecord got = Row(row);
    // The enabled channel alone still fills four lines. The disabled one keeps its place in each
    // of them with a count of 0.
    ASSERT_EQ(got.DataRows, 4);
    for (int L = 1; L <= 4; ++L) {
        EXPECT_EQ(got.OnCount[1][L], 0) << L;
        EXPECT_GT(got.OnCount[2][L], 0) << L;
    }
}

TEST_F(Wavescans, PreScanKeepsItsPointsInMemory) {
    const std::int16_t row = AddScan(21, true);
    const std::int16_t lastLine = SampleIndex.LastLineNumber;
    records.WorkingSample = Row(row);
    DataCurrent(1, records.WorkingSample);
    // Brings the count times just loaded into the working sample, because the engine is reset from
    // that record below.
    CurrentUpdateSample(CurrentUpdateMode::CountTimes, records.WorkingSample);
    PeakSelections.PeakSelectFlags[2] = true;  // only Mn
    std::int16_t handedOver = 0;
    // Takes the place of the peak search that follows a pre-scan. It counts the calls and clears
    // the pre-scan flag, which also ends RunScan although the peak run is still marked as in
    // progress.
    SetPeakSelectPeakProcedure([&](std::int16_t, SampleRecord&) {
        ++handedOver;
        RunOptions.PeakCenterPreScanFlag = false;
    });
    // The pre-scan is set up by hand in place of the normal peak start. The engine is reset first,
    // then the flags are set so that the ticks run it as part of a peak run and not as a wavescan.
    WavescanResetEngine(kWavescanPurposePreScan, records.WorkingSample, "AcquireStartPeak");
    Flags.PeakInProgress = true;
    Flags.WavescanInProgress = false;
    RunOptions.PeakCenterPreScanFlag = true;
    RunScan();
    EXPECT_EQ(handedOver, 1);
    // The channel that was not selected must have no points at all. The selected one runs down
    // from 48500 to 47500, which is the peak range and not the wider wavescan range.
    EXPECT_TRUE(WavescanEngine.PreScan[1].empty());
    ASSERT_EQ(WavescanEngine.PreScan[2].size(), 21u);
    EXPECT_NEAR(WavescanEngine.PreScan[2].front().Position, 48500, 0.5f);
    EXPECT_NEAR(WavescanEngine.PreScan[2].back().Position, 47500, 0.5f);
    // The start-position selection reads them from the record's count fields.
    for (int i = 1; i <= 21; ++i) {
        const PreScanPoint& p = WavescanEngine.PreScan[2][static_cast<std::size_t>(i - 1)];
        EXPECT_FLOAT_EQ(records.WorkingSample.HiCount[2][i], p.Position) << i;
        EXPECT_FLOAT_EQ(records.WorkingSample.OnCount[2][i], p.Intensity) << i;
        EXPECT_FLOAT_EQ(records.WorkingSample.OnCountTime[2][i], 0.2f) << i;  // a quarter of the peaking time
    }
    // No line was stored: the working sample, the stored sample and the run's line number are all
    // as they were before the pre-scan.
    EXPECT_EQ(records.WorkingSample.DataRows, 0);
    EXPECT_EQ(SampleIndex.LastLineNumber, lastLine);
    EXPECT_EQ(SampleIndex.NumberOfSamples, row);
    EXPECT_EQ(Row(row).DataRows, 0);
    Flags.PeakInProgress = false;
}

// Each refusal has to come before anything changes, so the test checks the exception, the flag,
// the line number and the exact message.
TEST_F(Wavescans, StartRefusesWhatCannotBeStored) {
    struct Case {
        const char* what;
        std::function<void(Wavescans&)> arrange;
        std::string text;
    };
    const Case cases[] = {
        {"a standard", [](Wavescans& t) { t.AddScan(10, false, 2); },
         "The current sample is not a wavescan sample, please create a new wavescan sample"},
        {"a sample with data",
         [](Wavescans& t) {
             // Runs a complete scan of three points first, so the second start meets a sample that
             // already has lines.
             t.AddScan(3, false);
             t.StartWavescan();
             t.RunScan();
         },
         "The current wavescan sample already contains data, please create a new wavescan sample"},
        {"one point", [](Wavescans& t) { t.AddScan(1, false); },
         "The wavescan of Fe ka on spectrometer 1 has 1 points; a scan needs at least 2 points (see Peak/Scan "
         "Options)"},
    };
    for (const Case& c : cases) {
        c.arrange(*this);
        op().boxes.clear();
        // Read after the case is arranged, because the scan in the second case uses up line
        // numbers of its own.
        const std::int16_t lastLine = SampleIndex.LastLineNumber;
        EXPECT_THROW(StartWavescan(), Abort) << c.what;
        EXPECT_FALSE(Flags.WavescanInProgress) << c.what;
        EXPECT_EQ(SampleIndex.LastLineNumber, lastLine) << c.what;
        ASSERT_FALSE(op().boxes.empty()) << c.what;
        EXPECT_EQ(op().boxes.back().title, "AcquireStartWavescan") << c.what;
        EXPECT_EQ(op().boxes.back().text, c.text) << c.what;
    }
    op().boxes.clear();
}

TEST_F(Wavescans, StageStepMovesXOnlyWhileNothingHoldsTheInstrument) {
    struct Case {
        const char* what;
        bool busy, paused;
        float moved;  // microns
    };
    const Case cases[] = {
        {"idle", false, false, 2.5f},
        {"a command holds the instrument", true, false, 0},
        {"the automation is paused", false, true, 0},
    };
    RunOptions.WavescanXIncrementSize = 2.5f;
    for (const Case& c : cases) {
        // Refreshes the known positions, so the expected target is worked out from where the stage
        // really is.
        RealTimeGetAllPositions();
        const float before = Instrument.MotorPositions[Settings.XMotor];
        Flags.BusyFlag = c.busy;
        RunOptions.AutomatePaused = c.paused;
        WavescanStageIncrement();
        // Cleared before the checks, so that the waiting below is not held up and the next case
        // starts clean.
        Flags.BusyFlag = false;
        RunOptions.AutomatePaused = false;
        // The target changes at once when a step is accepted, while the motor follows later. A
        // refused step leaves the target equal to the starting position.
        EXPECT_FLOAT_EQ(Demo.DemoTargetPositions[Settings.XMotor], before + c.moved) << c.what;
        Settle();
        // Lets the stage arrive before the next case reads its start. The wait is at most 200
        // steps of 0.2 s, and it ends immediately for a refused step.
        for (int i = 0; i < 200 && Instrument.MotorPositions[Settings.XMotor] != before + c.moved; ++i) {
            clock().AdvanceSeconds(0.2f);
            RealTimeGetAllPositions();
        }
    }
    EXPECT_TRUE(op().boxes.empty());
}

TEST_F(Wavescans, AStageStepPastTheLimitShowsOneBoxAndEndsTheSteps) {
    // Counts how often the program tells the window to stop its step timer, without which each
    // later timer event would bring up another box.
    struct Window final : WavescanWindowInterface {
        int stops = 0;
        void StopStageTimer() override { ++stops; }
    } window;
    // The window lives only inside this test, so the previous one is kept and put back before the
    // checks.
    WavescanWindowInterface* previous = SetWavescanWindow(&window);
    RunOptions.WavescanXIncrementSize = 2.5f;
    RealTimeGetAllPositions();
    const float before = Instrument.MotorPositions[Settings.XMotor];
    // The message expected below names 2.5 as the target, which holds only when the stage starts
    // at 0. With the upper limit at 2, a step of 2.5 goes past it.
    ASSERT_FLOAT_EQ(before, 0);
    Tables.MotHiLimit[Settings.XMotor] = 2;
    WavescanStageIncrement();
    SetWavescanWindow(previous);
    EXPECT_EQ(window.stops, 1);
    EXPECT_FLOAT_EQ(Demo.DemoTargetPositions[Settings.XMotor], before);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "MoveMotorIncrement");
    EXPECT_EQ(op().boxes[0].text, "Cannot move X (motor 3) to 2.5: outside its limits (must be between -10000 and 2)");
    op().boxes.clear();
}

// Run again as a child process by the test below, which kills it.
TEST_F(Wavescans, DISABLED_ScanOfAKilledProgram) {
    const auto folder = test::KilledChildFolder();
    // Without a folder from the parent there is nothing to take part in, so running this test
    // directly skips it.
    if (!folder) GTEST_SKIP();
    std::ofstream(*folder + "run") << Files.RunFileName;
    // Made before the kill is armed, so the statements that create the sample are not among those
    // that can be hit. Its 60 points pass the 50-line limit, so the making of the continuation is.
    AddScan(60, true);
    test::ArmStatementKill();
    StartWavescan();
    RunScan();
    ASSERT_FALSE(Flags.WavescanInProgress);
    test::WriteStatementCount();
}

TEST_F(Wavescans, AKillAtAnyMomentLeavesNoLineWithoutItsCounts) {
    test::ExpectEveryKilledRunHasCountsOnEachLine("Wavescans.DISABLED_ScanOfAKilledProgram", folder() + "kills/", 6);
}

// The sample a long scan continues in is taken back when the scan stops
// before the first point reaches it (here that point cannot be stored: the
// run's line numbers are used up); the sample the scan filled stays.
TEST_F(Wavescans, AContinuationNoPointReachedIsTakenBack) {
    const std::int16_t first = AddScan(60, false);
    StartWavescan();
    ASSERT_TRUE(Flags.WavescanInProgress);
    for (int i = 0; i < 50000 && WavescanEngine.ScanLine[1] <= 50; ++i) Tick();
    ASSERT_EQ(WavescanEngine.ScanLine[1], 51);
    // Another program's deleted line, of no sample, takes the run's last line number.
    AlterFile("INSERT INTO Line (LineToRow, LineOrder, Number, Status) VALUES (0, 1, " +
              std::to_string(MAXLINENUMBER) + ", 0)");
    // Storing the next point fails, and the scan has to end by itself within these ticks.
    RunScan(2000);
    EXPECT_FALSE(Flags.WavescanInProgress);
    EXPECT_FALSE(op().boxes.empty()) << "the failed point was shown";
    op().boxes.clear();
    // Both the index in memory and the table on disk must be without the continuation, and the
    // working sample has to be the filled one again.
    EXPECT_EQ(SampleIndex.NumberOfSamples, first);
    EXPECT_EQ(Rows("Sample"), first);
    EXPECT_EQ(Row(first).DataRows, 50);
    EXPECT_EQ(records.WorkingSample.Names, "Scan");
}

class Quickscans : public Wavescans {
protected:
    void SetUp() override {
        Wavescans::SetUp();
        test::PrepareQuickscans();
    }
    void StartQuick() {
        AcquireStartQuickscan(records.Context.Analysis, records.WorkingSample, records.StandardSample);
    }
    // A quickscan slows the spectrometers by lengthening their travel time, so full speed means
    // that both motors have their full travel time back, within 0.001.
    bool AllAtFullSpeed() {
        for (int m = 1; m <= 2; ++m)
            if (std::fabs(Demo.DemoTravelTimes[m] - Demo.DemoFullTravelTimes[m]) > 1e-3f) return false;
        return true;
    }
};

TEST_F(Quickscans, StoreMeanPositionsContinueAndRestoreTheSpeed) {
    const std::int16_t before = AddScan(10, true);
    StartQuick();
    ASSERT_TRUE(Flags.QuickscanInProgress);
    // A quickscan makes a sample of its own at the start and leaves the one added above alone.
    EXPECT_EQ(SampleIndex.NumberOfSamples, before + 1);
    EXPECT_EQ(Row(static_cast<std::int16_t>(before + 1)).Names, "Quick");
    RunScan();
    EXPECT_FALSE(Flags.QuickscanInProgress);
    EXPECT_TRUE(AllAtFullSpeed());
    ASSERT_GT(SampleIndex.NumberOfSamples, before + 1) << "more than 50 intervals continue";
    const SampleRecord s = Row(static_cast<std::int16_t>(before + 1));
    EXPECT_EQ(s.DataRows, 50);
    EXPECT_EQ(Row(static_cast<std::int16_t>(before + 2)).Names, "continued");
    // Positions fall (positive backlash) through the range.
    for (int L = 2; L <= s.DataRows; ++L) EXPECT_LT(s.HiCount[1][L], s.HiCount[1][L - 1]) << L;
    // A stored position is the middle of the stretch covered during the interval, so even the
    // first one lies strictly inside the range and not on its high end.
    EXPECT_LT(s.HiCount[1][1], QuickscanHighEnd(1));
    EXPECT_GT(s.HiCount[1][1], QuickscanLowEnd(1));
}

// The quickscan counts the time Count Times keeps, the one its start
// checked on the sample it made, not the last wavescan's; under automation
// (quick standards among its options) no quickscan starts at all.
TEST_F(Quickscans, TheCountTimeCheckedIsTheOneCounted) {
    const std::int16_t before = AddScan(10, false);
    // Makes sure the sample does not already hold 0.3. If it did, the later checks would pass
    // without the new time having been used.
    ASSERT_NE(Row(before).LastQuickCountTime[1], 0.3f);
    SampleRecord last = Row(before);
    DataCurrent(1, last);
    CurrentParameters.CurQuickCountTime[1] = 0.3f;
    DataCurrent(2, last);
    RunOptions.UseQuickStandardsFlag = true;
    Flags.AutomateInProgress = true;
    // Under automation the start is refused before a sample is made. The same button works once
    // the flag is cleared, which shows that automation was the reason.
    EXPECT_THROW(AcquireButtonClick(AcquireButton::CommandStartWavescan), Abort);
    EXPECT_EQ(SampleIndex.NumberOfSamples, before);
    EXPECT_FALSE(Flags.QuickscanInProgress);
    Flags.AutomateInProgress = false;
    op().boxes.clear();
    AcquireButtonClick(AcquireButton::CommandStartWavescan);
    ASSERT_TRUE(Flags.QuickscanInProgress);
    // The new time must appear in both places: in the sample the start made and checked, and in
    // the engine that does the counting.
    EXPECT_FLOAT_EQ(Row(static_cast<std::int16_t>(before + 1)).LastQuickCountTime[1], 0.3f);
    EXPECT_FLOAT_EQ(WavescanEngine.QuickCountTime[1], 0.3f);
    // The time is all that matters here, so the scan is cancelled, which takes effect at the next
    // tick.
    Flags.AbortFlag = true;
    Tick();
    EXPECT_FALSE(Flags.QuickscanInProgress);
}

// The quickscan's sample takes the conditions of the run's last one: a
// refusal of them names that sample, not the one it would have made.
TEST_F(Quickscans, ARefusedStartNamesTheSampleWhoseConditionsItTakes) {
    AddScan(10, false);
    SampleRecord hot = Sample(2, "hot");
    // The voltage is changed before the conditions are copied to the channels, so sample and
    // channels agree on 150 kV.
    hot.KiloVolts = 150;
    SampleConditionsToChannels(hot);
    const std::int16_t row = Add(hot);
    op().boxes.clear();
    EXPECT_THROW(StartQuick(), Abort);
    EXPECT_EQ(SampleIndex.NumberOfSamples, row);
    EXPECT_FALSE(Flags.QuickscanInProgress);
    ASSERT_EQ(op().boxes.size(), 1u);
    // Searching backwards from position 0 matches only at the very start, so the message has to
    // begin with this sample's name and the refused voltage.
    EXPECT_EQ(op().boxes[0].text.rfind("Sample " + SampleGetString(row) +
                                           " holds kilovolts 150 kV, which the instrument cannot be set to",
                                       0),
              0u)
        << op().boxes[0].text;
    // Confirms that the label used above really contains the sample's own name.
    EXPECT_NE(SampleGetString(row).find("hot"), std::string::npos);
    op().boxes.clear();
}

TEST_F(Quickscans, PointIsTheMeanOfTheIntervalsEnds) {
    AddScan(10, false);
    StartQuick();
    for (int i = 0; i < 5000 && WavescanEngine.ScanPoint[1] < 3; ++i) Tick();
    ASSERT_GE(WavescanEngine.ScanPoint[1], 3);
    const float mean = (WavescanEngine.QuickscanStartPositions[1] + WavescanEngine.QuickscanEndPositions[1]) / 2;
    // At scan point 3 the last stored point is number 2, which is entry 1 of a list that starts at
    // 0, hence the 2 taken off. The start and end positions still belong to that finished
    // interval.
    EXPECT_FLOAT_EQ(WavescanGraphs.Graphs[1].X[static_cast<std::size_t>(WavescanEngine.ScanPoint[1] - 2)], mean);
    // If both ends were equal, the mean would match either of them and the check above would prove
    // nothing.
    EXPECT_NE(WavescanEngine.QuickscanStartPositions[1], WavescanEngine.QuickscanEndPositions[1]);
    Flags.AbortFlag = true;
    Tick();
}

TEST_F(Quickscans, CancelAndErrorsLeaveEverySpectrometerAtFullSpeed) {
    struct Case {
        const char* what;
        std::function<void()> stop;
    };
    const Case cases[] = {
        {"cancel", [] { Flags.AbortFlag = true; }},
        // A point that cannot be stored: the run's line numbers are used up.
        {"error", [] { SampleIndex.LastLineNumber = MAXLINENUMBER; }},
    };
    for (const Case& c : cases) {
        AddScan(10, true);
        const std::int16_t lastLine = SampleIndex.LastLineNumber;
        StartQuick();
        // Waits until the first interval is stored, so the stop falls in the middle of the
        // movement, while the spectrometers are slowed. The next check makes sure that they are.
        for (int i = 0; i < 200 && WavescanEngine.ScanPoint[1] < 2; ++i) Tick();
        ASSERT_FALSE(AllAtFullSpeed()) << c.what;
        c.stop();
        RunScan(2000);
        EXPECT_FALSE(Flags.QuickscanInProgress) << c.what;
        EXPECT_TRUE(AllAtFullSpeed()) << c.what;
        // Takes back the used-up line number that the error case set, so that lines can be stored
        // again. After a cancel the number the scan reached is kept.
        SampleIndex.LastLineNumber = std::max<std::int16_t>(SampleIndex.LastLineNumber, lastLine);
        if (SampleIndex.LastLineNumber == MAXLINENUMBER) SampleIndex.LastLineNumber = lastLine;
        op().boxes.clear();
    }
}

}  // namespace
}  // namespace tarvelin
