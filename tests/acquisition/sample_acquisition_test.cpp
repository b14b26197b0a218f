// Standard and unknown acquisition end to end on the simulated instrument:
// the per-spectrometer states, count times, the stored line and its limits.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "database/engine.h"
#include "database/run_access.h"
#include "database/sample_rows.h"
#include "sample_acquisition_fixture.h"

namespace tarvelin {
namespace {

// Runs whole lines on the simulated instrument, one tick at a time, and compares the steps the
// engine went through with what the run file then holds. A test shapes a sample, adds it as the
// run's current one, starts it and ticks until the acquisition flag drops, then reads the row
// back. Progress is read between ticks from the global engine, counting and demo state, so what
// begins and ends inside one tick is not seen there. After a line the spectrometers may still be
// returning to their peaks, so a test settles them before it changes the instrument by hand.
class SampleAcquisition : public test::SampleAcquisitionTest {
protected:
    // Only Fe ka on spectrometer 1.
    static SampleRecord FeOnly(std::int16_t type, const std::string& name, std::int16_t number = 0) {
        // The base sample has Fe in channel 1 and Si in channel 2. Lowering both channel counts to
        // 1 drops Si, and the next AddChannel fills channel 2 again; that is why callers go on to
        // set index 2 for the element they add.
        SampleRecord s = Sample(type, name, number);
        s.AnalyzedChannelCount = s.ChannelCount = 1;
        s.Symbol[2].clear();
        s.Xray[2].clear();
        return s;
    }

    // Fe ka on spectrometer 1 (LIF) and Si ka on spectrometer 2 (PET), both
    // with off-peak backgrounds, for analyses.
    static SampleRecord Analysed(std::int16_t type, const std::string& name, std::int16_t number = 0) {
        SampleRecord s = FeOnly(type, name, number);
        AddChannel(s, "Si", 2, 1, "PET");
        // The base sample gave channel 2 background type 1, on-peak only, and FeOnly does not
        // reset it. Type 0 makes Si measure its high and low positions too, which the stored
        // off-peak counts are checked for.
        s.BackgroundType[2] = 0;
        return s;
    }

    std::string StateOf(int s) {
        return std::string(StateName(kSampleStateNames, SampleEngine.SpecAcquisitionState[s]));
    }

    // The end-of-tick states of spectrometer `s`, repeats left out.
    std::vector<std::string> Trace(int s) {
        // Samples the state once per tick, after the tick, so states passed through within one
        // call do not show: with the crystal in place the trace opens at "Set Column". The cap of
        // 5000 ticks turns a line that hangs into a wrong trace instead of an endless loop.
        std::vector<std::string> trace;
        int ticks = 0;
        while (Flags.SampleInProgress && ticks++ < 5000) {
            // Read before the tick, so that a move to the next element during it can be told from
            // a plain change of state.
            const std::int16_t order = SampleEngine.SpecAcquisitionOrder[s];
            Tick();
            if (!Flags.SampleInProgress) break;
            std::string now = StateOf(s);
            // The first ticks may serve the return to the peaks of the last line.
            if (trace.empty() && now == "Move Crystal Flip") continue;
            // Finishing an element puts the state back to "Move Crystal Flip", the same name a
            // line begins with. The suffix tells the two apart, and being added after the check
            // above it keeps that check to the plain name.
            if (SampleEngine.SpecAcquisitionOrder[s] != order) now += " (next element)";
            if (trace.empty() || trace.back() != now) trace.push_back(now);
        }
        return trace;
    }

    long Lines() { return Rows("Line"); }
    long Counts() { return Rows("Count"); }
};

// ------------------------------------------------------------ the states

TEST_F(SampleAcquisition, TheStatesOfOneTunableSpectrometer) {
    // The tail shared by the three off-peak cases: on-peak, high, then low, each with a start and
    // a wait. The last entry is the first state of an element after Fe; none exists, so the
    // spectrometer is finished there.
    const std::vector<std::string> counting = {"Start On Counts",   "Wait On Counts",  "Move Hi Peak",
                                               "Wait Move Hi Peak", "Start Hi Counts", "Wait Hi Counts",
                                               "Move Lo Peak",      "Wait Move Lo Peak", "Start Lo Counts",
                                               "Wait Lo Counts",    "Move Crystal Flip (next element)"};
    const auto join = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    struct Case {
        const char* what;
        std::string crystalInPlace;
        bool backlash;
        bool man;
        std::vector<std::string> trace;
    };
    // Each case changes one thing from the first: the backlash approach, the crystal found in
    // place, or the background type. The sample asks for LIF, so PET in place is what forces the
    // flip and its four extra states.
    const Case cases[] = {
        {"crystal in place: 1 to 5 in one call, Set Column and Start Faraday share a tick", "LIF", false, false,
         join({"Set Column", "Get Faraday", "Move On Peak", "Wait Move On Peak"}, counting)},
        {"backlash approach of the on-peak position", "LIF", true, false,
         join({"Set Column", "Get Faraday", "Move On Peak", "Wait Move On Peak", "Move To Backlash",
               "Wait To BackLash", "Move From Backlash", "Wait From BackLash"},
              counting)},
        {"crystal flipped first", "PET", false, false,
         join({"Wait Move Crystal Flip", "Flip Crystal", "Wait Flip Crystal", "Set PHA", "Set Column", "Get Faraday",
               "Move On Peak", "Wait Move On Peak"},
              counting)},
        {"MAN background: on-peak only", "LIF", false, true,
         {"Set Column", "Get Faraday", "Move On Peak", "Wait Move On Peak", "Start On Counts", "Wait On Counts",
          "Move Crystal Flip (next element)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The line of the case before may still be driving the spectrometer back to its peak. That
        // move has to end before the crystal in place is set by hand and a new line starts.
        Settle();
        Spectrometers.CurrentCrystals[1] = c.crystalInPlace;
        Settings.SpecBacklashFlag = c.backlash;
        SampleRecord s = FeOnly(2, std::string("Trace ") + c.what);
        s.BackgroundType[1] = c.man ? 1 : 0;
        const std::int16_t row = Add(s);
        Start();
        EXPECT_EQ(Trace(1), c.trace);
        const SampleRecord stored = Row(row);
        ASSERT_EQ(stored.DataRows, 1);
        EXPECT_GT(stored.OnCount[1][1], 0);
        // With type 1 the trace holds no high or low states, so the off-peak counts must still be
        // zero in the stored line, not left over from the case before.
        if (c.man) {
            EXPECT_EQ(stored.HiCount[1][1], 0);
            EXPECT_EQ(stored.LoCount[1][1], 0);
        } else {
            EXPECT_GT(stored.HiCount[1][1], 0);
        }
    }
}

// Channels are Fe 1, Si 2 and Mn 3. Fe and Mn share spectrometer 1 at orders 1 and 2, so with Fe
// disabled a single tick must take that spectrometer to order 2, state 1, with no move or count in
// between. Spectrometer 2 has no element here and stays at state 1.
TEST_F(SampleAcquisition, ADisabledElementCostsOneTickAndNothingElse) {
    SampleRecord s = Sample(2, "Disabled");
    AddChannel(s, "Mn", 1, 2, "LIF");
    s.DisableAcqFlag[1] = 1;
    const std::int16_t row = Add(s);
    Start();
    Tick();
    EXPECT_EQ(SampleEngine.SpecAcquisitionOrder[1], 2);
    EXPECT_EQ(SampleEngine.SpecAcquisitionState[1], 1);
    EXPECT_EQ(SampleEngine.SpecAcquisitionState[2], 1);
    RunToEnd();
    const SampleRecord stored = Row(row);
    ASSERT_EQ(stored.DataRows, 1);
    // The disabled channel keeps its place in the line with a zero count, and the channels after
    // it are not shifted: Mn is still read at index 3.
    EXPECT_EQ(stored.OnCount[1][1], 0);
    EXPECT_GT(stored.OnCount[3][1], 0);
    EXPECT_GT(stored.OnCount[2][1], 0);
    // Log text may be shown already or still be waiting in either buffer, so the three are joined
    // before the search.
    EXPECT_NE((op().logWindow + Log.WindowPending + Log.LogBuffer).find("WARNING- Acquisition is Disabled For Fe ka"), std::string::npos);
}

// ------------------------------------------------------------ count times

TEST_F(SampleAcquisition, CountTimesAndPresetsByKindOfSample) {
    // Expected starts are written as text, such as "on 3 200000000": the kind of count, the
    // seconds and the maximum count handed to the counter. The fixed spectrometer counts on-peak
    // alone, so its entries carry no kind.
    struct Case {
        const char* what;
        std::int16_t type;
        float factor;
        bool alternating;
        std::int16_t selfIntervals;  // 0: no self calibration
        std::vector<std::string> tunable;  // "state time maximum" of every start
        std::vector<std::string> fixed;
        float onTime, hiTime;              // stored for Fe
        long volatileRows;
    };
    const std::string max = "200000000", preset = "100000000";
    // Alternating splits the time into cycles of the base time and repeats until the factor is
    // reached: 3 gives 1+1+1, and 2.5 also needs three cycles, since 2 is still below it. Fe then
    // stores 3 s while the fixed counter, which does not alternate, gets 2.5 s. Self calibration
    // splits 1 s into ten counts of 0.1 s on both elements, hence 2 x 10 = 20 volatile rows.
    const Case cases[] = {
        {"standard: the preset on-peak, the maximum off-peak", 1, 1, false, 0,
         {"on 1 " + preset, "hi 1 " + max, "lo 1 " + max}, {"1 " + max}, 1, 1, 0},
        {"unknown, factor 3", 2, 3, false, 0, {"on 3 " + max, "hi 3 " + max, "lo 3 " + max}, {"3 " + max}, 3, 3, 0},
        {"unknown, factor 3 alternating: three cycles at the base times", 2, 3, true, 0,
         {"on 1 " + max, "hi 1 " + max, "lo 1 " + max, "on 1 " + max, "hi 1 " + max, "lo 1 " + max, "on 1 " + max,
          "hi 1 " + max, "lo 1 " + max},
         {"3 " + max}, 3, 3, 0},
        {"unknown, factor 2.5 alternating: compared as reals, three cycles", 2, 2.5f, true, 0,
         {"on 1 " + max, "hi 1 " + max, "lo 1 " + max, "on 1 " + max, "hi 1 " + max, "lo 1 " + max, "on 1 " + max,
          "hi 1 " + max, "lo 1 " + max},
         {"2.5 " + max}, 3, 3, 0},
        {"self calibration in 10 intervals", 2, 1, false, 10,
         {"on 0.1 " + max, "on 0.1 " + max, "on 0.1 " + max, "on 0.1 " + max, "on 0.1 " + max, "on 0.1 " + max,
          "on 0.1 " + max, "on 0.1 " + max, "on 0.1 " + max, "on 0.1 " + max, "hi 1 " + max, "lo 1 " + max},
         {"0.1 " + max, "0.1 " + max, "0.1 " + max, "0.1 " + max, "0.1 " + max, "0.1 " + max, "0.1 " + max,
          "0.1 " + max, "0.1 " + max, "0.1 " + max},
         1, 1, 20},
    };
    // Gives the shortest form of the time: "2.500000" becomes "2.5", and "1.000000" becomes "1."
    // and then "1". The zeros stop at the decimal point, so a whole number such as 10 keeps its
    // own zero.
    const auto text = [](float t, std::int32_t m) {
        std::string time = std::to_string(t);
        time.erase(time.find_last_not_of('0') + 1);
        if (time.back() == '.') time.pop_back();
        return time + " " + std::to_string(m);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Settle();
        RunOptions.UseAlternatingOnAndOffPeakAcquisition = c.alternating;
        SpecialAcquisition.SelfCalibrationVolatileFlag = c.selfIntervals > 0;
        SpecialAcquisition.VolatileCountIntervals = c.selfIntervals;
        SampleRecord s = Sample(c.type, std::string("Times ") + c.what, c.type == 1 ? 102 : 0);
        for (int i = 1; i <= 2; ++i) {
            s.LastCountFactor[i] = c.factor;
            // Different from the 100000000 a standard's on-peak count is expected to use, so the
            // recorded starts show which of the two limits was handed to the counter.
            s.LastMaxCount[i] = 200000000;
        }
        const std::int16_t row = Add(s);
        // The cases share one run, so its volatile rows add up from case to case and only the
        // difference belongs to this line.
        const long volatileBefore = Rows("Volatile");
        Start();
        std::vector<std::string> tunable, fixed;
        int ticks = 0;
        while (Flags.SampleInProgress && ticks++ < 5000) {
            // Taken before the tick, because a start shows only as a change: the tunable state
            // entering a wait, the fixed counter's pending flag dropping, or the interval count of
            // channel 2 (Si) moving on.
            const std::int16_t before = SampleEngine.SpecAcquisitionState[1];
            const bool fixedPending = SampleEngine.FixedStartPending[1];
            const std::int16_t intervals = SampleEngine.VolIntervalCount[2];
            Tick();
            const std::int16_t after = SampleEngine.SpecAcquisitionState[1];
            if (after != before) {
                // 16, 20 and 24 are the waits on the on-peak, high and low counts, each entered
                // once its count has been started. The demo's time and maximum for counter 2,
                // spectrometer 1's, are then the ones just sent.
                const char* kind = after == 16 ? "on " : after == 20 ? "hi " : after == 24 ? "lo " : nullptr;
                if (kind) tunable.push_back(kind + text(Demo.DemoCountTimes[2], Demo.DemoMaxCounts[2]));
            }
            // A short interval may end in the tick that started it.
            if ((fixedPending && !SampleEngine.FixedStartPending[1]) || SampleEngine.VolIntervalCount[2] != intervals)
                fixed.push_back(text(Demo.DemoCountTimes[1], Demo.DemoMaxCounts[1]));
        }
        EXPECT_EQ(tunable, c.tunable);
        EXPECT_EQ(fixed, c.fixed);
        const SampleRecord stored = Row(row);
        ASSERT_EQ(stored.DataRows, 1);
        // The stored time is the sum over cycles or intervals. Ten counts of 0.1 s need not add up
        // to exactly 1 in floating point, hence the small tolerance.
        EXPECT_NEAR(stored.OnCountTime[1][1], c.onTime, 1e-4);
        EXPECT_NEAR(stored.HiCountTime[1][1], c.hiTime, 1e-4);
        // The factor is stored as it was asked for, not as it was reached: 2.5 stays 2.5 although
        // three cycles gave 3 s of on-peak time.
        EXPECT_FLOAT_EQ(stored.UnknownCountFactor[1][1], c.factor);
        EXPECT_EQ(stored.UnknownMaxCount[1][1], 200000000);
        EXPECT_EQ(Rows("Volatile") - volatileBefore, c.volatileRows);
        EXPECT_GT(stored.OnCount[1][1], 0);
        EXPECT_GT(stored.OnCount[2][1], 0);
    }
}

// ---------------------------------------------------- gating and conditions

TEST_F(SampleAcquisition, SynchronousModeHoldsASpectrometerAheadOfAnother) {
    // Calls the gate directly on states set by hand, without a running line. Spectrometer 1 has
    // two elements, Fe at order 1 and Ni at order 2; the other two have one each. Order 2
    // therefore means still busy for spectrometer 1 but finished for spectrometer 2.
    Settings.NumberOfTunableSpecs = 3;
    SampleRecord s;
    InitSample(s);
    AddChannel(s, "Fe", 1, 1, "LIF");
    AddChannel(s, "Mn", 2, 1, "LIF");
    AddChannel(s, "Cr", 3, 1, "LIF");
    AddChannel(s, "Ni", 1, 2, "LIF");
    struct Case {
        const char* what;
        std::int16_t order[3], state[3];
        bool allowed[3];
    };
    // The order is compared before the state. In the third case spectrometer 1 is at state 1,
    // lower than the others' 16, and still waits because it is on its second element. In the last
    // case spectrometer 2 is past its only element, so the others must not wait for it.
    const Case cases[] = {
        {"all together", {1, 1, 1}, {16, 16, 16}, {true, true, true}},
        {"2 behind in state holds 1 and 3", {1, 1, 1}, {16, 15, 16}, {false, true, false}},
        {"1 a whole element ahead waits", {2, 1, 1}, {1, 16, 16}, {false, true, true}},
        {"a finished spectrometer holds nobody", {1, 2, 1}, {16, 1, 16}, {true, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The engine's arrays count spectrometers from 1, the case arrays from 0.
        for (int i = 0; i < 3; ++i) {
            SampleEngine.SpecAcquisitionOrder[i + 1] = c.order[i];
            SampleEngine.SpecAcquisitionState[i + 1] = c.state[i];
        }
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(RealTimeSynchronous(static_cast<std::int16_t>(i + 1), SampleEngine.SpecAcquisitionState,
                                          SampleEngine.SpecAcquisitionOrder, s),
                      c.allowed[i])
                << "spectrometer " << i + 1;
    }
}

TEST_F(SampleAcquisition, SynchronousModeTurnsTheBeamOnAtTheFirstOnPeakCount) {
    // Motion flag 1 selects the synchronous mode, in which spectrometers step together and the
    // beam stays off the sample until the first on-peak count.
    RunOptions.AcquisitionMotionFlag = 1;
    SampleRecord s = FeOnly(2, "Synchronous");
    AddChannel(s, "Mn", 2, 1, "LIF");
    // LIF is set as already in place, as it is on spectrometer 1, so neither spectrometer has a
    // crystal to flip.
    Spectrometers.CurrentCrystals[2] = "LIF";
    Add(s);
    Start();
    EXPECT_FALSE(SampleEngine.SampleBeamUnblanked);
    std::vector<std::string> seen;
    int ticks = 0;
    bool apart = false;
    while (Flags.SampleInProgress && ticks++ < 5000) {
        Tick();
        const auto o1 = SampleEngine.SpecAcquisitionOrder[1], o2 = SampleEngine.SpecAcquisitionOrder[2];
        // Both are read after the same tick and compared while on the same element. One may be a
        // state ahead, such as 16 against 15, since the gate lets the one behind catch up first.
        const auto s1 = SampleEngine.SpecAcquisitionState[1], s2 = SampleEngine.SpecAcquisitionState[2];
        // Neither gets more than one state ahead of the other.
        if (o1 == o2 && std::abs(s1 - s2) > 1) apart = true;
        // From state 16 on the first element is counting, so the beam must be on the sample by the
        // end of that tick. Right after the start it was still blanked.
        if (s1 >= 16 && o1 == 1) {
            EXPECT_TRUE(SampleEngine.SampleBeamUnblanked);
        }
    }
    EXPECT_FALSE(apart);
    EXPECT_FALSE(Flags.SampleInProgress);
}

TEST_F(SampleAcquisition, CombinedConditionsRunGroupByGroup) {
    SampleRecord s = FeOnly(2, "Combined");
    s.CombinedConditionsFlag = true;
    AddChannel(s, "Mn", 2, 1, "LIF");
    // Fe keeps the sample's 15 kV and Mn gets 20 kV, which makes two groups of conditions that
    // cannot be measured at the same time although each element has its own spectrometer.
    s.KiloVoltsArray[2] = 20;
    Spectrometers.CurrentCrystals[2] = "LIF";
    const std::int16_t row = Add(s);
    Start();
    int ticks = 0;
    bool secondWaited = false, secondEarly = false;
    while (Flags.SampleInProgress && ticks++ < 5000) {
        Tick();
        // An order above 1 means spectrometer 1 is done with Fe, its only element. Until then Mn
        // may come as far as state 6, "Set Column", and must wait there: going on would switch the
        // column to 20 kV while Fe is still counting at 15 kV. Both flags are needed, as a
        // spectrometer that never reached state 6 would not be early either.
        const bool firstDone = SampleEngine.SpecAcquisitionOrder[1] > 1;
        const auto s2 = SampleEngine.SpecAcquisitionState[2];
        if (!firstDone && s2 == 6) secondWaited = true;
        if (!firstDone && s2 > 6) secondEarly = true;
    }
    EXPECT_TRUE(secondWaited);
    EXPECT_FALSE(secondEarly);
    EXPECT_EQ(Row(row).DataRows, 1);
}

// A combined-conditions sample's fixed-spectrometer element would count
// under whichever conditions the column holds for a tunable one: the start
// refuses the sample, and the fixed counter, should it ever be handed one,
// refuses it in the same words before the counter is touched.
TEST_F(SampleAcquisition, AFixedCounterInACombinedSampleIsRefused) {
    // The base sample's Si has motor 0, the fixed spectrometer, which is all it takes for the
    // combined flag to make the start refuse it.
    SampleRecord s = Sample(2, "Combined fixed");
    s.CombinedConditionsFlag = true;
    const std::int16_t row = Add(s);
    EXPECT_THROW(Start(), Abort);
    EXPECT_FALSE(Flags.SampleInProgress);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "AcquireStartSample");
    EXPECT_EQ(op().boxes[0].text, "Combined condition samples cannot include fixed spectrometer elements");
    op().boxes.clear();
    EXPECT_EQ(Row(row).DataRows, 0);

    // The second half goes past the start and hands Si, channel 2, straight to the fixed counter's
    // step. The engine is reset first so that nothing of the refused start decides the result.
    SampleRecord counted = Row(row);
    ResetSampleEngine();
    const std::int32_t started = Demo.DemoMaxCounts[1];
    Demo.DemoMaxCounts[1] = -7;  // what a started count would overwrite
    // Set to true so that finding it false afterwards shows the call cleared it before it threw. A
    // caller then does not take the refused count for a finished one.
    bool done = true;
    EXPECT_THROW(AcquireDoSampleFixed(done, 1, 2, counted), Abort);
    EXPECT_FALSE(done);
    EXPECT_EQ(Demo.DemoMaxCounts[1], -7) << "the fixed counter was started";
    Demo.DemoMaxCounts[1] = started;
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "AcquireDoSampleFixed");
    EXPECT_EQ(op().boxes[0].text, "Combined condition samples cannot include fixed spectrometer elements");
    op().boxes.clear();
}

TEST_F(SampleAcquisition, BeamAndAbsorbedReadingsWithAndWithoutACup) {
    struct Case {
        const char* what;
        bool cup;
        bool startsWhileCounting;
    };
    // A cup has to be put into the beam to read it, which would cut the beam off from a count in
    // progress, so with a cup the readings wait. Without one they can run alongside the counts.
    const Case cases[] = {
        {"no cup: read while counting", false, true},
        {"a cup: read after all counting", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Settings.FaradayCupPresent = c.cup;
        Settings.AbsorbedCurrentPresent = true;
        RunOptions.AbsorbedCurrentMeasureFlag = true;
        RunOptions.StdUnkMeasureFaradayFlag = true;
        const std::int16_t row = Add(FeOnly(2, c.what));
        Start();
        bool startedWhileCounting = false;
        int ticks = 0;
        while (Flags.SampleInProgress && ticks++ < 5000) {
            // Fe is the only element, so order 1 both before and after the tick means the tick
            // fell wholly inside its measurement. The tick that moves on to order 2 is left out,
            // because a reading may rightly begin in it.
            const bool counting = SampleEngine.SpecAcquisitionOrder[1] == 1;
            Tick();
            if (counting && SampleEngine.SpecAcquisitionOrder[1] == 1 &&
                (!Counting.AbsorbedIdle || !Counting.FaradayIdle))
                startedWhileCounting = true;
        }
        EXPECT_EQ(startedWhileCounting, c.startsWhileCounting);
        const SampleRecord stored = Row(row);
        ASSERT_EQ(stored.DataRows, 1);
        EXPECT_GT(stored.OnBeamCount[1], 0);
    }
}

// ---------------------------------------------------------------- end to end

TEST_F(SampleAcquisition, StandardsAndAnUnknownAcquiredStoredPrintedAndAnalysed) {
    // The two standards come first because Si is assigned to quartz (101) and Fe to iron (102);
    // the analysis of the unknown needs their counts in the run. Automatic analysis is off in the
    // fixture and is turned on below for the unknown alone.
    Add(Analysed(1, "Quartz", 101));
    Start();
    RunToEnd();
    Settle();
    Add(Analysed(1, "Iron", 102));
    Start();
    RunToEnd();

    Settings.AutoAnalyzeFlag = true;
    RunOptions.ReturnToOnPeakFlag = true;
    Settle();
    // Motors 3 and 4 are the stage's X and Y. Position and simulated target are set alike so that
    // the stage stands still, and the line must record 120 and -35 as its first and second stage
    // positions.
    Instrument.MotorPositions[3] = Demo.DemoTargetPositions[3] = 120;
    Instrument.MotorPositions[4] = Demo.DemoTargetPositions[4] = -35;
    const std::int16_t row = Add(Analysed(2, "Garnet"));
    SampleRecord raw;
    // Copies the acquisition's own sample whenever the sample list is told to refresh, to be
    // compared with the row read back from the file. The callback holds a reference to a local, so
    // it is unsubscribed before the test goes on.
    const int subscription = SubscribeSampleListRefresh([&] { raw = records.WorkingSample; });
    const int beeps = op().beeps;
    // Text passes from one of these places to another, so the sum of the three lengths is what
    // tells whether the line logged anything.
    const std::size_t logged = Log.LogBuffer.size() + Log.WindowPending.size() + op().logWindow.size();
    Start();
    RunToEnd();
    UnsubscribeSampleListRefresh(subscription);
    // Taken before the spectrometers are settled, so that the ticks of the return to the peak
    // cannot add to the line's single beep.
    const int beepsAtEnd = op().beeps;

    const SampleRecord stored = Row(row);
    ASSERT_EQ(stored.DataRows, 1);
    ASSERT_EQ(raw.DataRows, 1);
    EXPECT_EQ(stored.Number[1], SampleIndex.LastLineNumber);
    EXPECT_EQ(stored.Status[1], -1);
    EXPECT_DOUBLE_EQ(stored.DateTime[1], raw.DateTime[1]);
    for (int c = 1; c <= 2; ++c) {
        SCOPED_TRACE(c);
        EXPECT_FLOAT_EQ(stored.OnCount[c][1], raw.OnCount[c][1]);
        EXPECT_FLOAT_EQ(stored.HiCount[c][1], raw.HiCount[c][1]);
        EXPECT_FLOAT_EQ(stored.LoCount[c][1], raw.LoCount[c][1]);
        EXPECT_FLOAT_EQ(stored.OnCountTime[c][1], raw.OnCountTime[c][1]);
        EXPECT_FLOAT_EQ(stored.HiCountTime[c][1], raw.HiCountTime[c][1]);
        EXPECT_FLOAT_EQ(stored.LoCountTime[c][1], raw.LoCountTime[c][1]);
        // The factor and the maximum are indexed by line and then channel, the other way round
        // from the counts and times above.
        EXPECT_FLOAT_EQ(stored.UnknownCountFactor[1][c], raw.UnknownCountFactor[1][c]);
        EXPECT_EQ(stored.UnknownMaxCount[1][c], raw.UnknownMaxCount[1][c]);
        EXPECT_GT(raw.OnCount[c][1], 0);
    }
    // Both counts last 1 s and the simulated noise is off, so the on-peak count must be the larger
    // by the peak itself, not by chance.
    EXPECT_GT(raw.OnCount[1][1], raw.HiCount[1][1]);
    EXPECT_FLOAT_EQ(stored.OnBeamCount[1], raw.OnBeamCount[1]);
    EXPECT_GT(raw.OnBeamCount[1], 0);
    EXPECT_FLOAT_EQ(stored.StagePositions[1][1], 120);
    EXPECT_FLOAT_EQ(stored.StagePositions[1][2], -35);

    // Printed and analysed, the spectrometer back on its peak, one beep.
    const std::string log = (op().logWindow + Log.WindowPending + Log.LogBuffer);
    EXPECT_GT(log.size(), logged);
    EXPECT_NE(log.find("Garnet"), std::string::npos);
    EXPECT_GT(op().analysisStatus.shown, 0);
    Settle();
    // The last position counted is the low one, 47700. A target of 48000 shows that the return to
    // the peak was made after it.
    EXPECT_FLOAT_EQ(Demo.DemoTargetPositions[1], 48000);
    EXPECT_EQ(beepsAtEnd, beeps + 1);
    EXPECT_FALSE(Flags.SampleInProgress);
}

// Each on-peak count a line starts is recorded in the element-position
// file, and the line writes the file once, when it ends: two elements one
// after the other on spectrometer 1, one on spectrometer 2.
TEST_F(SampleAcquisition, ALineWritesTheElementPositionFileOnceWithEveryCountItStarted) {
    // Channels are Fe, Si and then Mn, which follows Fe on spectrometer 1. Mn gets positions of
    // its own, at unequal distances from its peak, so that a record with Fe's positions or with
    // high and low exchanged would not match.
    SampleRecord garnet = Analysed(2, "Garnet");
    const int mn = AddChannel(garnet, "Mn", 1, 2, "LIF");
    garnet.OnPeak[mn] = 52000;
    garnet.HiPeak[mn] = 52450;
    garnet.LoPeak[mn] = 51625;
    Add(garnet);
    // Removed so that the content starts out empty, the same as the first value compared with
    // below. A file left from setting up would otherwise count as a write.
    std::filesystem::remove(folder() + "TARVELIN.ELM");
    const auto content = [&] {
        return std::filesystem::exists(folder() + "TARVELIN.ELM") ? ReadFile("TARVELIN.ELM") : std::string();
    };
    Start();
    int writes = 0;
    std::string last;
    for (int i = 0; i < 20000 && Flags.SampleInProgress; ++i) {
        Tick();
        // The file is read after every tick, and a change of content counts as one write. A line
        // that wrote at each count it started would show several.
        if (content() != last) {
            ++writes;
            last = content();
        }
    }
    ASSERT_FALSE(Flags.SampleInProgress);
    EXPECT_EQ(writes, 1);
    // Each record is the counter, the spectrometer, the element, its line and crystal, and the on,
    // high and low positions. Fe and Si start first on their own spectrometers; Mn has to wait
    // until Fe is finished.
    const std::string lines = "2,1,\"Fe\",\"ka\",\"LIF\",48000,48300,47700\n"
                              "3,2,\"Si\",\"ka\",\"PET\",48000,48300,47700\n"
                              "2,1,\"Mn\",\"ka\",\"LIF\",52000,52450,51625\n";
    // The header: the fixed counter's default, each spectrometer as its
    // last on-peak count left it.
    const std::size_t header = last.find("2,1,");
    ASSERT_NE(header, std::string::npos) << last;
    EXPECT_EQ(last.substr(0, header), "1,\"Si\",\"ka\",\"TAP\"\n2,\"Fe\",\"ka\",\"LIF\"\n3,\"Si\",\"ka\",\"PET\"\n");
    // Each element's count started at least once, each start recording all three.
    const std::string recorded = last.substr(header);
    // Every start adds the same three records, so the length gives the number of starts. The
    // division drops a remainder, but the text rebuilt from it would then be shorter than the
    // recorded one and the comparison below would fail.
    const std::size_t starts = recorded.size() / lines.size();
    EXPECT_GE(starts, 3u);
    std::string expected;
    for (std::size_t i = 0; i < starts; ++i) expected += lines;
    EXPECT_EQ(recorded, expected);
}

// Each line of an unknown counts the composition drawn for it at its first
// line, worked out again for the line, as a continued sample counts the one
// of the sample it continues; another unknown draws one of its own.
TEST_F(SampleAcquisition, EachLineCountsTheCompositionDrawnAtTheFirst) {
    Add(Sample(2, "Drawn"));
    Start();
    // The start already works out the intensities, before any tick, so the value can be read here
    // and compared with later starts.
    const float first = DemoIntensities.DemoPeakIntensities[1];
    EXPECT_GT(first, 0.0f);
    RunToEnd();
    for (const char* name : {"second line", "continued"}) {
        SCOPED_TRACE(name);
        // The first pass adds no sample and so starts a second line on "Drawn"; the second pass
        // starts the first line of a new sample that continues it.
        if (std::string(name) == "continued") Add(Sample(2, name));
        // A value no intensity has. Finding the first value again then shows that the start worked
        // it out anew and did not merely leave it alone.
        DemoIntensities.DemoPeakIntensities[1] = -7;
        Start();
        EXPECT_EQ(DemoIntensities.DemoPeakIntensities[1], first);
        RunToEnd();
    }
    Add(Sample(2, "Another"));
    Start();
    // The simulated noise is off, so a different value comes from a new composition, not from
    // scatter around the same one.
    EXPECT_NE(DemoIntensities.DemoPeakIntensities[1], first);
    RunToEnd();
}

TEST_F(SampleAcquisition, PauseFreezesContinueResumesCancelStoresNothing) {
    const std::int16_t row = Add(FeOnly(2, "Paused"));
    Start();
    while (SampleEngine.SpecAcquisitionState[1] != 16) Tick();
    // Set in the middle of the on-peak count. The 20 ticks still move the clock, but neither the
    // state nor the elapsed time of counter 2 may change; one tick after the pause ends the time
    // must grow again, and the line is still stored.
    RunOptions.AutomatePaused = true;
    const auto state = SampleEngine.SpecAcquisitionState[1];
    const float elapsed = Counting.ScalerCountTimes[2];
    Tick(20);
    EXPECT_EQ(SampleEngine.SpecAcquisitionState[1], state);
    EXPECT_EQ(Counting.ScalerCountTimes[2], elapsed);
    RunOptions.AutomatePaused = false;
    Tick();
    EXPECT_GT(Counting.ScalerCountTimes[2], elapsed);
    RunToEnd();
    EXPECT_EQ(Row(row).DataRows, 1);

    // Cancel mid-count.
    Settle();
    const std::int16_t second = Add(FeOnly(2, "Cancelled"));
    const int beeps = op().beeps;
    const long lines = Lines();
    Start();
    while (SampleEngine.SpecAcquisitionState[1] != 20) Tick();
    // Raised in state 20, the wait on the high count, when the on-peak count is already complete.
    // The next tick ends the acquisition, and that finished count must not be kept as part of a
    // line; no beep sounds either.
    Flags.AbortFlag = true;
    Tick();
    EXPECT_FALSE(Flags.SampleInProgress);
    EXPECT_EQ(Lines(), lines);
    EXPECT_EQ(Row(second).DataRows, 0);
    EXPECT_EQ(op().beeps, beeps);
}

// ------------------------------------------------------ limits and failures

TEST_F(SampleAcquisition, RefusalsStartNothing) {
    // `arrange` runs on an empty run and leaves behind whatever should be refused; title and text
    // are those of the one box expected.
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::string title, text;
    };
    const std::string title = "AcquireStartSample";
    const Case cases[] = {
        {"no sample", [] {}, title, "There is no current sample, please start a new sample"},
        {"wavescan", [&] { Add(Sample(3, "Scan")); }, title,
         "The current sample is a Wavescan sample, please start a new standard or unknown sample"},
        {"assigned calibration",
         [&] {
             SampleRecord s = Sample(2, "Assigned");
             s.VolatileAcquisitionTypes = 2;
             Add(s);
         },
         title,
         "The current sample is a volatile assigned calibration sample, please start a new unknown sample before "
         "starting a normal or volatile self calibration sample acquisition"},
        {"integrated volatile element",
         [&] {
             SpecialAcquisition.SelfCalibrationVolatileFlag = true;
             SampleRecord s = Sample(2, "Integrated");
             s.IntegratedIntensitiesUseIntegratedFlag[1] = true;
             Add(s);
         },
         title, "Element Fe ka is both a volatile self or assigned element and an integrated intensity acquisition element"},
        {"integrated and alternating",
         [&] {
             SpecialAcquisition.AssignedCalibrationVolatileFlag = true;
             RunOptions.UseAlternatingOnAndOffPeakAcquisition = true;
             SampleRecord s = Sample(2, "Integrated");
             // Fe is moved to order 2 and Mn takes order 1, so the integrated element is not the
             // first one measured on its spectrometer and must still be found and named.
             s.Order[1] = 2;
             AddChannel(s, "Mn", 1, 1, "LIF");
             s.IntegratedIntensitiesUseIntegratedFlag[1] = true;
             Add(s);
         },
         title,
         "The alternating on and off peak background options cannot be used with an integrated intensity "
         "acquisition element (Fe ka)"},
        {"no analysed elements",
         [&] {
             SampleRecord s = Sample(2, "Empty");
             s.AnalyzedChannelCount = 0;
             s.ChannelCount = 0;
             Add(s);
         },
         title,
         "There are no analyzed elements in the current sample. First go to the Acquire! window and click the "
         "Elements/Cations button and add at least one analyzed element to the sample."},
        {"run at line 32000",
         [&] {
             // An earlier sample's (deleted) line holds the run's last line number.
             const std::int16_t earlier = Add(Sample(2, "Earlier"));
             // Status 0 marks the line as deleted, yet its number still counts: the next line
             // would be 32001, past the last number a run takes.
             AlterFile("INSERT INTO Line (LineToRow, LineOrder, Number, Status) VALUES (" + std::to_string(earlier) +
                       ", 1, 32000, 0)");
             Add(Sample(2, "Full run"));
         },
         title, "Too many data points in the current run. Please start another run."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own run file, numbered by its place in the table (REFUSE0.MDB,
        // REFUSE1.MDB and so on). With the index and options cleared as well, the first case
        // really has no current sample and no option carries over.
        OpenRun(ProgramData.ProgramVersion, std::string("REFUSE") + std::to_string(&c - cases) + ".MDB");
        SampleIndex = {};
        SpecialAcquisition = {};
        RunOptions.UseAlternatingOnAndOffPeakAcquisition = false;
        c.arrange();
        const long rows = Rows("Line");
        // Put in place after the case is arranged, so that an empty list of calls speaks for the
        // start alone. The list belongs to the recorder and has to be read before the simulated
        // driver is put back.
        test::RecordingDriver& recorder = Recorder();
        op().boxes.clear();
        EXPECT_THROW(Start(), Abort);
        ASSERT_EQ(op().boxes.size(), 1u);
        EXPECT_EQ(op().boxes[0].title, c.title);
        EXPECT_EQ(op().boxes[0].text, c.text);
        op().boxes.clear();
        EXPECT_TRUE(recorder.calls.empty()) << recorder.calls.front().what;
        EXPECT_FALSE(Flags.SampleInProgress);
        EXPECT_EQ(Rows("Line"), rows);
        RestoreDriver();
    }
}

// A sample is measured at its own conditions; one whose elements carry others
// (left over from the sample it was made from) is refused before anything is
// sent to the instrument, whichever condition differs. A sample of combined
// conditions keeps its elements' own.
TEST_F(SampleAcquisition, ASampleWhoseElementsDisagreeWithItsConditionsIsNotMeasured) {
    // The change is made to channel 2 while channel 1 still agrees, so a check that stopped at the
    // first element would miss it.
    struct Case {
        const char* what;
        std::function<void(SampleRecord&)> arrange;  // on Si ka, channel 2
        std::string disagreement;                     // empty: measured
    };
    const Case cases[] = {
        {"kilovolts", [](SampleRecord& s) { s.KiloVoltsArray[2] = 20; }, "kilovolts 20, sample 15"},
        {"beam current", [](SampleRecord& s) { s.BeamCurrentArray[2] = 30; }, "beam current 30, sample 20"},
        {"take-off", [](SampleRecord& s) { s.TakeOffArray[2] = 52.5f; }, "take-off 52.5, sample 40"},
        {"beam size", [](SampleRecord& s) { s.BeamSizeArray[2] = 2.5f; }, "beam size 2.5, sample 1"},
        {"column condition method", [](SampleRecord& s) { s.ColumnConditionMethodArray[2] = 1; },
         "column condition method 1, sample 0"},
        {"column condition",
         [](SampleRecord& s) {
             s.ColumnConditionStrings = "WDS low";
             // Channel 1 differs from the sample in case alone and must pass; channel 2 differs in
             // wording and is the one the message has to name.
             for (int c = 1; c <= 2; ++c) s.ColumnConditionStringArray[c] = c == 1 ? "wds LOW" : "WDS high";
         },
         "column condition \"WDS high\", sample \"WDS low\""},
        {"all agree, a column condition compared without case", [](SampleRecord& s) {
             s.ColumnConditionStrings = "WDS low";
             for (int c = 1; c <= 2; ++c) s.ColumnConditionStringArray[c] = "wds LOW";
         }, ""},
        // A combined line counts nothing on the fixed spectrometer: Si's
        // acquisition is disabled.
        {"combined conditions",
         [](SampleRecord& s) {
             s.CombinedConditionsFlag = true;
             // The same 30 against 20 that is refused in the beam current case above; here the
             // combined flag makes it an element's rightful own condition.
             s.BeamCurrentArray[2] = 30;
             s.DisableAcqFlag[2] = 1;
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenRun(ProgramData.ProgramVersion, std::string("AGREE") + std::to_string(&c - cases) + ".MDB");
        SampleIndex = {};
        SampleRecord s = Sample(2, "Garnet");
        c.arrange(s);
        const std::int16_t row = Add(s);
        op().boxes.clear();
        // A sample that agrees is started on the simulated instrument, not on the recorder, and
        // stopped at once. Without the stop the next case would open another run while this
        // acquisition was still in progress.
        if (c.disagreement.empty()) {
            EXPECT_NO_THROW(Start());
            EXPECT_TRUE(Flags.SampleInProgress);
            AcquireStop(AcquireStopMode::Sample);
            continue;
        }
        test::RecordingDriver& recorder = Recorder();
        EXPECT_THROW(Start(), Abort);
        ASSERT_EQ(op().boxes.size(), 1u);
        EXPECT_EQ(op().boxes[0].title, "AcquireStartSample");
        EXPECT_EQ(op().boxes[0].text, "The analytical conditions of sample " + SampleGetString(row) +
                                          " disagree with those of its elements (channel 2 (Si ka) " +
                                          c.disagreement +
                                          "). Please set the sample's analytical conditions again, or start a new "
                                          "sample, and try again.");
        // The refusal must come before the first command, as the conditions in dispute are the
        // very ones the start would send to the column.
        EXPECT_TRUE(recorder.calls.empty()) << recorder.calls.front().what;
        EXPECT_FALSE(Flags.SampleInProgress);
        RestoreDriver();
        op().boxes.clear();
    }
}

}  // namespace
}  // namespace tarvelin
