// Peak centering by the instrument's own peak search, with a recording driver
// standing in for the instrument: the states it runs through, the centroids
// it moves to, the positions it stores, the elements it gives up, what it
// refuses to start and the failures that stop it.

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/peak_center.h"
#include "acquisition/peak_selection.h"
#include "database/current_parameters.h"
#include "instrument/driver.h"
#include "instrument/instrument_fixture.h"
#include "instrument/realtime_beam.h"
#include "sample_acquisition_fixture.h"

namespace tarvelin {
namespace {

// An instrument whose spectrometers are where they were last sent, whose
// counts answer in turn (one second each) and whose own peak search answers
// from a script.
class SearchingDriver : public test::RecordingDriver {
public:
    struct Search {
        int pollsBeforeDone = 0;
        float centroid = 0;   // reported with the answer done
        bool reports = true;  // false: answers done without touching the centroid
        float leaveAt = 0;    // above 0: the instrument leaves the spectrometer there
    };
    std::deque<Search> searches;
    bool searchNeverDone = false;
    std::deque<double> counts;  // the last one repeats
    std::vector<float> startSizes;
    std::vector<float> pointValues, pointPositions;
    int dataRequests = 0;
    std::map<int, float> at;

    void MoveMotor(std::int16_t m, float p) override {
        RecordingDriver::MoveMotor(m, p);
        at[m] = p;
    }
    float GetMotorPosition(std::int16_t m) override {
        RecordingDriver::GetMotorPosition(m);
        return at.count(m) ? at[m] : m <= 2 ? 50000.0f : 0.0f;
    }
    bool GetCounts(std::int16_t s, double& value, float& elapsed, std::int16_t c) override {
        RecordingDriver::GetCounts(s, value, elapsed, c);
        if (!counts.empty()) value = counts.front();
        if (counts.size() > 1) counts.pop_front();
        return true;
    }
    void ROMStartPeak(std::int16_t s, float size) override {
        RecordingDriver::ROMStartPeak(s, size);
        startSizes.push_back(size);
    }
    bool ROMWaitPeak(std::int16_t s) override {
        RecordingDriver::ROMWaitPeak(s);
        if (searchNeverDone || searches.empty()) return false;
        Search& now = searches.front();
        if (now.pollsBeforeDone-- > 0) return false;
        if (now.reports) ROMPeakPositions[s] = now.centroid;
        if (now.leaveAt > 0) at[s] = now.leaveAt;
        searches.pop_front();
        return true;
    }
    void ROMGetData(std::int16_t, std::vector<float>& values, std::vector<float>& positions) override {
        ++dataRequests;
        values = pointValues;
        positions = pointPositions;
    }

    // The names of the calls made after the last one starting with `head`.
    std::vector<std::string> After(const std::string& head) const {
        std::vector<std::string> names = Names();
        auto last = std::find_if(names.rbegin(), names.rend(),
                                 [&](const std::string& n) { return n.rfind(head, 0) == 0; });
        return {last.base(), names.end()};
    }
    bool Made(const std::string& call) const {
        const std::vector<std::string> names = Names();
        return std::find(names.begin(), names.end(), call) != names.end();
    }
};

class PeakROM : public test::SampleAcquisitionTest {
protected:
    void SetUp() override {
        SampleAcquisitionTest::SetUp();
        PeakCenter = {};
        RomWork = {};
        ROMPeakPositions = {};
        RunOptions.PeakCenterMethodFlag = 2;
        RunOptions.PeakCenterPreScanFlag = false;
        Settings.ROMPeakingPresent = true;
    }
    void TearDown() override {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) SetInterfaceDriver(it->first, std::move(it->second));
        saved_.clear();
        PeakCenter = {};
        ROMPeakPositions = {};
        SampleAcquisitionTest::TearDown();
    }

    // Installs the searching instrument as interface `type` and selects it:
    // 200 cps on both off-peak positions, 20000 on the peak, 21000 at the end.
    SearchingDriver& UseInstrument(std::int16_t type) {
        auto driver = std::make_unique<SearchingDriver>();
        SearchingDriver& ref = *driver;
        ref.counts = {200, 200, 20000, 21000};
        saved_.emplace_back(type, SetInterfaceDriver(type, std::move(driver)));
        Settings.InterfaceType = type;
        return ref;
    }

    // Fe ka on spectrometer 1 (on 48000, off-peaks 48300 and 47700), an
    // unknown with that one line, selected.
    void AddFe() {
        SampleRecord s = Sample(2, "Drifted");
        s.AnalyzedChannelCount = s.ChannelCount = 1;
        s.Symbol[2].clear();
        s.Xray[2].clear();
        Tables.ScalerPeakingStartSizes[2] = 40;
        Tables.ScalerPeakingStopSizes[2] = 2;
        Add(s);
        PeakSelections.PeakSelectFlags[1] = true;
    }

    void StartPeak() { AcquireStartPeak(records.Context.Analysis, records.WorkingSample, records.StandardSample); }

    int RunPeak(int limit = 20000) {
        int ticks = 0;
        while (Flags.PeakInProgress && ticks < limit) {
            Tick();
            ++ticks;
        }
        return ticks;
    }

    // Ticks until spectrometer 1 is in `state`.
    void RunTo(std::int16_t state) {
        for (int i = 0; Flags.PeakInProgress && PeakCenter.PeakSpecState[1] != state && i < 5000; ++i) Tick();
        ASSERT_EQ(PeakCenter.PeakSpecState[1], state);
    }

    std::string LogText() { return op().logWindow + Log.WindowPending + Log.LogBuffer; }

    float StoredOnPeak() {
        SampleRecord s = Row(SampleIndex.NumberOfSamples);
        DataCurrent(1, s);
        return CurrentParameters.CurOnPeak[1];
    }

private:
    std::vector<std::pair<std::int16_t, std::unique_ptr<InstrumentDriver>>> saved_;
};

// The centroid interface: off-peaks first, then the peak, a coarse search,
// a move to its centroid, a fine search, a move to that centroid and the
// final count there; the new position is stored and the off-peaks follow.
TEST_F(PeakROM, TheCentroidInterfaceSearchesTwiceAndStoresTheFinalCentroid) {
    SearchingDriver& d = UseInstrument(4);
    d.searches = {{2, 48030}, {1, 48025}};
    d.pointValues = {120, 480, 950};
    d.pointPositions = {1, 2, 3};
    AddFe();
    StartPeak();
    ASSERT_TRUE(Flags.PeakInProgress);
    RunPeak();
    ASSERT_FALSE(Flags.PeakInProgress);
    EXPECT_TRUE(op().boxes.empty());

    std::vector<std::string> moves;
    for (const std::string& n : d.Names())
        if (n.rfind("MoveMotor 1 ", 0) == 0 || n.rfind("ROMStartPeak", 0) == 0 || n.rfind("StartCounts", 0) == 0)
            moves.push_back(n);
    const std::vector<std::string> want = {
        "MoveMotor 1 48300", "StartCounts 2", "MoveMotor 1 47700", "StartCounts 2", "MoveMotor 1 48000",
        "StartCounts 2",     "ROMStartPeak 1", "MoveMotor 1 48030", "ROMStartPeak 1", "MoveMotor 1 48025",
        "StartCounts 2"};
    ASSERT_GE(moves.size(), want.size());
    EXPECT_EQ(std::vector<std::string>(moves.begin(), moves.begin() + static_cast<long>(want.size())), want);
    EXPECT_EQ(d.startSizes, (std::vector<float>{CurrentParameters.CurPeakingStartSize[1],
                                                CurrentParameters.CurPeakingStopSize[1]}));

    EXPECT_TRUE(PeakCenter.PeakCenteredFlags[1]);
    EXPECT_FLOAT_EQ(PeakCenter.Sample.OnPeak[1], 48025);
    EXPECT_FLOAT_EQ(PeakCenter.PeakIntensities[1][1], 20000);
    EXPECT_FLOAT_EQ(PeakCenter.PeakIntensities[1][2], 21000);
    EXPECT_FLOAT_EQ(PeakCenter.PeakToBackgrounds[1][1], 100);
    EXPECT_FLOAT_EQ(PeakCenter.PeakToBackgrounds[1][2], 105);
    EXPECT_FLOAT_EQ(StoredOnPeak(), 48025);
    EXPECT_FLOAT_EQ(CurrentParameters.CurHiPeak[1], 48325);
    EXPECT_FLOAT_EQ(CurrentParameters.CurLoPeak[1], 47725);

    // The instrument's own points, asked for once at the end.
    EXPECT_EQ(d.dataRequests, 1);
    ASSERT_EQ(PeakCenter.PeakPointCount[1], 3);
    EXPECT_FLOAT_EQ(PeakCenter.PeakPointCounts[1][3], 950);
    EXPECT_FLOAT_EQ(PeakCenter.PeakPointPositions[1][3], 3);

    EXPECT_NE(LogText().find("Start pos, cps and P/B for Fe ka on spectro 1 are "), std::string::npos);
    EXPECT_NE(LogText().find("Stop  pos, cps and P/B for Fe ka on spectro 1 are "), std::string::npos);
    EXPECT_NE(LogText().find("ROM Peak Center Results:"), std::string::npos);
}

// Interfaces whose instrument leaves the spectrometer on the peak: the call
// after "Wait ROM Peak" goes straight to the final count, nothing is moved
// after the search, no points are asked for, and the position stored is
// where the instrument left the spectrometer.
TEST_F(PeakROM, OtherInterfacesCountWhereTheInstrumentLeftTheSpectrometer) {
    for (std::int16_t type : {3, 6, 7}) {
        SCOPED_TRACE(type);
        op().boxes.clear();
        SearchingDriver& d = UseInstrument(type);
        d.searches = {{1, 0, true, 48017}};
        AddFe();
        StartPeak();
        RunTo(21);
        EXPECT_EQ(d.After("ROMWaitPeak").size(), 0u);
        Tick();
        EXPECT_EQ(PeakCenter.PeakSpecState[1], 28);
        const std::vector<std::string> after = d.After("ROMWaitPeak");
        EXPECT_NE(std::find(after.begin(), after.end(), "StartCounts 2"), after.end());
        for (const std::string& n : after) EXPECT_NE(n.rfind("MoveMotor 1 ", 0), 0u) << n;
        RunPeak();
        ASSERT_FALSE(Flags.PeakInProgress);
        EXPECT_TRUE(op().boxes.empty());
        EXPECT_EQ(d.startSizes, std::vector<float>{CurrentParameters.CurPeakingStartSize[1]});
        EXPECT_EQ(d.dataRequests, 0);
        EXPECT_EQ(PeakCenter.PeakPointCount[1], 0);
        EXPECT_TRUE(PeakCenter.PeakCenteredFlags[1]);
        EXPECT_FLOAT_EQ(PeakCenter.Sample.OnPeak[1], 48017);
        EXPECT_FLOAT_EQ(StoredOnPeak(), 48017);
    }
}

// A search without a centroid gives up only its element: nothing is moved
// to, the results table says "No" and the stored position stays. A driver
// that answers done without a centroid of its own does not inherit the last
// search's.
TEST_F(PeakROM, ASearchWithoutCentroidGivesUpTheElement) {
    struct Case {
        const char* name;
        std::deque<SearchingDriver::Search> searches;
        int starts;
    };
    const Case cases[] = {
        {"first search", {{0, 0}}, 1},
        {"final search", {{0, 48030}, {0, 0}}, 2},
        {"final search reports nothing", {{0, 48030}, {0, 0, false}}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log.LogBuffer.clear();
        Log.WindowPending.clear();
        op().logWindow.clear();
        SearchingDriver& d = UseInstrument(4);
        d.searches = c.searches;
        AddFe();
        StartPeak();
        RunPeak();
        ASSERT_FALSE(Flags.PeakInProgress);
        EXPECT_TRUE(op().boxes.empty());
        EXPECT_EQ(static_cast<int>(d.startSizes.size()), c.starts);
        EXPECT_FALSE(PeakCenter.PeakCenteredFlags[1]);
        EXPECT_FALSE(d.Made("MoveMotor 1 0"));
        EXPECT_NE(LogText().find("No Centroid on Spectrometer  1 for Fe ka LIF"), std::string::npos) << LogText();
        EXPECT_EQ(LogText().find("Stop  pos"), std::string::npos);
        EXPECT_NE(LogText().find("ROM Peak Center Results:"), std::string::npos);
        EXPECT_FLOAT_EQ(StoredOnPeak(), 48000);
    }
}

// The background test before any search: no background stops everything
// with a box, a weak peak gives up only its element; neither starts the
// instrument's search.
TEST_F(PeakROM, BackgroundAndWeakPeakTestsComeBeforeTheSearch) {
    struct Case {
        const char* name;
        std::deque<double> counts;  // hi, lo, on
        const char* box;
        const char* logged;
    };
    const Case cases[] = {
        {"no background", {0, 0, 20000}, "No background counts on spectrometer  1", ""},
        {"too few counts", {50, 50, 100}, "", "Insufficient Peak Counts on Spectrometer  1 for Fe ka LIF"},
        {"too little above background", {20000, 20000, 20000}, "",
         "Insufficient Peak To Background on Spectrometer  1 for Fe ka LIF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log.LogBuffer.clear();
        Log.WindowPending.clear();
        op().logWindow.clear();
        op().boxes.clear();
        SearchingDriver& d = UseInstrument(4);
        d.counts = c.counts;
        d.searches = {{0, 48030}, {0, 48025}};
        AddFe();
        StartPeak();
        RunPeak();
        EXPECT_FALSE(Flags.PeakInProgress);
        EXPECT_FALSE(PeakCenter.PeakCenteredFlags[1]);
        EXPECT_TRUE(d.startSizes.empty());
        if (*c.box) {
            ASSERT_EQ(op().boxes.size(), 1u);
            EXPECT_EQ(op().boxes[0].title, "AcquireDoPeakROM");
            EXPECT_EQ(op().boxes[0].text, c.box);
            EXPECT_EQ(LogText().find("Peak Center Results:"), std::string::npos);
            op().boxes.clear();
        } else {
            EXPECT_TRUE(op().boxes.empty());
            EXPECT_NE(LogText().find(c.logged), std::string::npos) << LogText();
            EXPECT_NE(LogText().find("ROM Peak Center Results:"), std::string::npos);
        }
        EXPECT_FLOAT_EQ(StoredOnPeak(), 48000);
    }
}

// Where the interface has no search of its own, or the settings do not
// say it is there, the method is refused with nothing started.
TEST_F(PeakROM, RefusedWithoutASearchOfTheInstrumentsOwn) {
    struct Case {
        std::int16_t type;
        bool present;
    };
    const Case cases[] = {{0, true}, {1, true}, {2, true}, {5, true}, {8, true}, {4, false}, {6, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        op().boxes.clear();
        SearchingDriver& d = UseInstrument(c.type);
        Settings.ROMPeakingPresent = c.present;
        AddFe();
        EXPECT_THROW(StartPeak(), Abort);
        EXPECT_FALSE(Flags.PeakInProgress);
        EXPECT_TRUE(d.calls.empty());
        ASSERT_EQ(op().boxes.size(), 1u);
        EXPECT_EQ(op().boxes[0].title, "AcquireStartPeak");
        EXPECT_EQ(op().boxes[0].text,
                  "The ROM Based peak center needs an interface with its own peak search (ROMPeakingPresent); "
                  "please choose Interval Halving or Parabolic Fit");
    }
    op().boxes.clear();
}

// A search that never ends, or that the instrument fails to start or to
// report, stops the whole peak center with nothing stored.
TEST_F(PeakROM, InstrumentFailuresStopThePeakCenter) {
    struct Case {
        const char* name;
        bool never;
        const char* failing;
        const char* box;  // "" when the driver's own box is the one shown
    };
    const Case cases[] = {
        {"search never done", true, "",
         "Spectrometer 1 (Fe ka) is not done after 1000 seconds in state \"Wait ROM Peak\"; the acquisition was "
         "stopped"},
        {"start fails", false, "ROMStartPeak", ""},
        {"poll fails", false, "ROMWaitPeak", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log.LogBuffer.clear();
        Log.WindowPending.clear();
        op().logWindow.clear();
        op().boxes.clear();
        SearchingDriver& d = UseInstrument(4);
        d.searches = {{0, 48030}, {0, 48025}};
        d.searchNeverDone = c.never;
        AddFe();
        StartPeak();
        RunTo(19);
        d.failWhen = c.failing;
        const std::int64_t start = clock().Milliseconds();
        RunPeak(20000);
        EXPECT_FALSE(Flags.PeakInProgress);
        if (*c.box) {
            ASSERT_EQ(op().boxes.size(), 1u);
            EXPECT_EQ(op().boxes[0].title, "AcquireDoPeakROM");
            EXPECT_EQ(op().boxes[0].text, c.box);
            EXPECT_GE(clock().Milliseconds() - start, 1000 * 1000);
        }
        op().boxes.clear();
        EXPECT_FALSE(PeakCenter.PeakCenteredFlags[1]);
        EXPECT_EQ(LogText().find("ROM Peak Center Results:"), std::string::npos);
        EXPECT_FLOAT_EQ(StoredOnPeak(), 48000);
        d.failWhen.clear();
    }
}

}  // namespace
}  // namespace tarvelin
