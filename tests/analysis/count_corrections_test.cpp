#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "analysis/count_corrections.h"
#include "analysis/detection_limits.h"
#include "analysis/statistics_printouts.h"
#include "analysis_fixture.h"
#include "base/errors.h"
#include "base/sample_conditions.h"
#include "physics/statistics.h"
#include "physics/type_helpers.h"

namespace tarvelin {
namespace {

using test::AnalysisTest;
using test::SmallSample;

class CountCorrectionTest : public AnalysisTest {};

TEST_F(CountCorrectionTest, DeadTimeOfBothTypesAndItsExactInverse) {
    RunOptions.UseDeadtimeCorrectionFlag = true;
    struct Case {
        int type;
        float rate, tau, expected;
    } cases[] = {
        {1, 1000, 1e-5f, 1000 / 0.99f},
        {1, 100000, 3e-6f, 100000 / 0.7f},
        {2, 100000, 3e-6f, 100000 / 0.655f},  // d = 1 - (0.3 + 0.045)
        {1, 5000, 0, 5000},                   // no dead time: unchanged
        {3, 5000, 3e-6f, 5000},               // no such type: unchanged
    };
    for (const Case& c : cases) {
        Settings.DeadtimeCorrectionType = static_cast<std::int16_t>(c.type);
        float rate = c.rate;
        DataCorrectDataDeadTime(rate, c.tau);
        EXPECT_NEAR(rate, c.expected, c.expected * 1e-6) << c.type << " " << c.rate;
        DataCorrectDataDeadTime2(rate, c.tau);
        EXPECT_NEAR(rate, c.rate, c.rate * 1e-6) << "round trip " << c.type << " " << c.rate;
    }
    RunOptions.UseDeadtimeCorrectionFlag = false;
    float rate = 1000;
    DataCorrectDataDeadTime(rate, 1e-5f);
    EXPECT_EQ(rate, 1000);
}

TEST_F(CountCorrectionTest, DeadTimeBeyondTheCounterLimitFailsInsteadOfGivingANegativeRate) {
    RunOptions.UseDeadtimeCorrectionFlag = true;
    for (int type : {1, 2}) {
        Settings.DeadtimeCorrectionType = static_cast<std::int16_t>(type);
        op().boxes.clear();
        float rate = 400000;  // N tau = 1.2
        EXPECT_THROW(DataCorrectDataDeadTime(rate, 3e-6f), Abort);
        EXPECT_EQ(rate, 400000);
        ASSERT_EQ(op().boxes.size(), 1u);
        EXPECT_EQ(op().boxes[0].title, "DataCorrectDataDeadTime");
    }

    // In a sample the message names the line, channel and rate.
    Settings.DeadtimeCorrectionType = 1;
    op().boxes.clear();
    auto s = SmallSample(2, 2);
    s->Number[2] = 57;
    s->HiCount[2][2] = 400000;  // N tau = 1.2
    EXPECT_THROW(DataCorrectData(0, *s), Abort);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "DataCorrectData");
    EXPECT_NE(op().boxes[0].text.find("line 57, channel 2 (Fe ka) of Un    1 glass, high off-peak"),
              std::string::npos)
        << op().boxes[0].text;
}

TEST_F(CountCorrectionTest, BeamDriftScalesToTheNominalBeamAndBack) {
    RunOptions.UseBeamDriftCorrectionFlag = true;
    ProgramData.NominalBeam = 20;
    struct Case {
        float beam, expected;
    } cases[] = {{10, 200}, {40, 50}, {0, 100}};  // a beam of 0 leaves the rate
    for (const Case& c : cases) {
        float rate = 100;
        DataCorrectDataBeamDrift(rate, c.beam);
        EXPECT_FLOAT_EQ(rate, c.expected) << c.beam;
        DataCorrectDataBeamDrift2(rate, c.beam);
        EXPECT_FLOAT_EQ(rate, 100) << c.beam;
    }
    ProgramData.NominalBeam = 0;
    float rate = 100;
    DataCorrectDataBeamDrift(rate, 10);
    EXPECT_EQ(rate, 100);
    RunOptions.UseBeamDriftCorrectionFlag = false;
    ProgramData.NominalBeam = 20;
    DataCorrectDataBeamDrift(rate, 10);
    EXPECT_EQ(rate, 100);
}

TEST_F(CountCorrectionTest, PointBackgroundOfEachModel) {
    // High 20 at 110, low 10 at 90, on-peak 100 (95 for the uneven case).
    // The exponential points lie on 1000 exp(-0.01 x) / x.
    auto curve = [](float x) { return 1000 * std::exp(-0.01f * x) / x; };
    struct Case {
        int model;
        float onPeak, high, low, expected;
    } cases[] = {
        {0, 100, 20, 10, 15},
        {0, 95, 20, 10, 12.5f},
        {1, 100, 20, 10, 15},
        {2, 100, 20, 10, 20},
        {3, 100, 20, 10, 10},
        {4, 100, curve(110), curve(90), curve(100)},
        {5, 100, 20, 10, 22},  // high x 1.1
        {6, 100, 20, 10, 9},   // low x 0.9
        // P(x) = 1 + 0.1 x is 12 at 110 and 10 at 90: the measured points
        // sit 8 and 4 above it, so the curve moves up 6 to 17 at 100.
        {7, 100, 20, 14, 17},
        {7, 100, 12, 10, 11},  // through both points: no shift
        {9, 100, 20, 10, 0},   // no model: nothing subtracted
    };
    for (const Case& c : cases) {
        auto s = SmallSample(1, 1);
        s->ElmOffPeakCorrectionType[1] = static_cast<std::int16_t>(c.model);
        s->OnPeak[1] = c.onPeak;
        s->HiCount[1][1] = c.high;
        s->LoCount[1][1] = c.low;
        s->BackgroundExponentialBase[1] = 1;
        s->BackgroundSlopeCoefficients[1][1] = 1.1f;
        s->BackgroundSlopeCoefficients[2][1] = 0.9f;
        s->BackgroundPolynomialCoefficients[1][1] = 1;
        s->BackgroundPolynomialCoefficients[2][1] = 0.1f;
        DataCorrectData(0, *s);
        EXPECT_NEAR(s->BackgroundCounts(1, 1), c.expected, std::fabs(c.expected) * 1e-5 + 1e-5) << c.model;
        EXPECT_NEAR(s->CorrectedCounts(1, 1), s->OnCount[1][1] - c.expected, 1e-3) << c.model;
    }
    EXPECT_TRUE(op().boxes.empty());
    EXPECT_EQ(Logged(), "");
}

// High side 30 above the peak at 130, low side 10 below at 90, and different
// intensities on each: a model that mixes up the sides draws another line.
TEST_F(CountCorrectionTest, PointBackgroundWithTheSidesAtUnequalDistances) {
    auto curve = [](float x) { return 1000 * std::exp(-0.01f * x) / x; };
    struct Case {
        int model;
        float high, low, expected;
    } cases[] = {
        {0, 20, 10, 12.5f},  // a quarter of the way from low to high
        {0, 10, 20, 17.5f},
        {4, curve(130), curve(90), curve(100)},
    };
    for (const Case& c : cases) {
        auto s = SmallSample(1, 1);
        s->ElmOffPeakCorrectionType[1] = static_cast<std::int16_t>(c.model);
        s->HiPeak[1] = 130;
        s->LoPeak[1] = 90;
        s->HiCount[1][1] = c.high;
        s->LoCount[1][1] = c.low;
        s->BackgroundExponentialBase[1] = 1;
        DataCorrectData(0, *s);
        EXPECT_NEAR(s->BackgroundCounts(1, 1), c.expected, c.expected * 1e-5) << c.model << " " << c.high;
    }
    EXPECT_TRUE(op().boxes.empty());
}

TEST_F(CountCorrectionTest, BackgroundsThatCannotBeFormedLeaveTheGrossIntensityWithOneLogWarning) {
    struct Case {
        int model;
        float hiPeak, high, low;
        std::string warning;
    } cases[] = {
        {0, 90, 20, 10, "the high and low off-peak positions of the linear model are equal"},
        {4, 110, 20, 0, "the exponential model needs positive off-peak intensities (high 20, low 0)"},
    };
    for (const Case& c : cases) {
        Log.LogBuffer.clear();
        Log.WindowPending.clear();
        auto s = SmallSample(2, 3);
        s->Number[1] = 31;
        s->ElmOffPeakCorrectionType[2] = static_cast<std::int16_t>(c.model);
        s->HiPeak[2] = c.hiPeak;
        for (int j = 1; j <= 3; ++j) {
            s->HiCount[2][j] = c.high;
            s->LoCount[2][j] = c.low;
        }
        DataCorrectData(0, *s);
        for (int j = 1; j <= 3; ++j) {
            EXPECT_EQ(s->CorrectedCounts(2, j), s->OnCount[2][j]) << c.model;
            EXPECT_EQ(s->BackgroundCounts(2, j), 0) << c.model;
        }
        // Said once for the sample, naming the first line it met.
        EXPECT_EQ(Logged(), "WARNING- no background subtracted on line 31, channel 2 (Fe ka) of Un    1 glass: " +
                                c.warning + "\r\n");
    }
    EXPECT_TRUE(op().boxes.empty());

    auto s = SmallSample(1, 1);
    s->ElmOffPeakCorrectionType[1] = 4;
    s->BackgroundExponentialBase[1] = 6.01f;
    EXPECT_THROW(DataCorrectData(0, *s), Abort);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "LeastExponential");
    EXPECT_EQ(op().boxes[0].text, "Exponent must be between -6 and 6");
}

TEST_F(CountCorrectionTest, FullCorrectionOfAnOffPeakSample) {
    RunOptions.UseDeadtimeCorrectionFlag = true;
    RunOptions.UseBeamDriftCorrectionFlag = true;
    Settings.DeadtimeCorrectionType = 1;
    ProgramData.NominalBeam = 20;
    auto s = SmallSample(2, 2);
    s->DeadTime[1] = 0;
    s->DeadTime[2] = 1e-5f;
    s->OnBeamCount[2] = 10;  // line 2 measured at half the beam
    s->HiBeamCount[2] = 3;
    DataCorrectData(0, *s);

    // Channel 1 (no dead time), line 1: 1101 - (60 + 40) / 2 by the linear model.
    EXPECT_FLOAT_EQ(s->CorrectedCounts(1, 1), 1101 - 50);
    // Line 2 at half the beam: every rate doubled.
    EXPECT_FLOAT_EQ(s->CorrectedCounts(1, 2), 2 * (1102 - 50));
    // Channel 2 with 10 us: each rate r becomes r / (1 - r 1e-5) first.
    auto dt = [](float r) { return r / (1 - r * 1e-5f); };
    EXPECT_NEAR(s->CorrectedCounts(2, 1), dt(1201) - (dt(60) + dt(40)) / 2, 1e-2);
    EXPECT_NEAR(s->BackgroundCounts(2, 2), 2 * (dt(60) + dt(40)) / 2, 1e-3);
    EXPECT_NEAR(s->OnCount[2][2], 2 * dt(1202), 1e-2);
    // The row after the channels holds the beam and absorbed currents as measured.
    EXPECT_EQ(s->CorrectedCounts(3, 2), 10);
    EXPECT_EQ(s->BackgroundCounts(3, 2), 3);
    EXPECT_FALSE(s->AnyMANFlag);
}

TEST_F(CountCorrectionTest, ChannelsWithTheirOwnConditionsUseTheirOwnBeam) {
    RunOptions.UseBeamDriftCorrectionFlag = true;
    auto s = SmallSample(2, 1);
    s->CombinedConditionsFlag = true;
    s->OnBeamCount[1] = 20;
    s->OnBeamCountsArray[1][1] = 40;
    s->OnBeamCountsArray[1][2] = 10;
    DataCorrectData(0, *s);
    EXPECT_FLOAT_EQ(s->CorrectedCounts(1, 1), (1101 - 50) / 2.0f);
    EXPECT_FLOAT_EQ(s->CorrectedCounts(2, 1), (1201 - 50) * 2.0f);
}

// A line of a combined-conditions sample in which a channel has no beam
// reading of its own cannot be normalised channel by channel: it is kept out
// of the analysis and the log names the channel; the other lines are
// corrected as usual.
TEST_F(CountCorrectionTest, AChannelWithoutItsBeamReadingKeepsItsLineOut) {
    const float nan = std::nanf("");
    struct Case {
        const char* what;
        bool combined, drift;
        float beam12, beam22;  // channels 1 and 2 of line 2
        bool refused;
    } cases[] = {
        {"channel 2 without a reading", true, true, 40, 0, true},
        {"channel 1 without a reading", true, true, 0, 40, true},
        {"a reading that is no number", true, true, 40, nan, true},
        {"a negative reading", true, true, 40, -5, true},
        {"no channel of the line has a reading nor a set current: left as a line of beam 0", true, true, 0, 0, false},
        {"no beam drift correction", true, false, 40, 0, false},
        {"one beam per line", false, true, 40, 0, false},
    };
    RunOptions.UseDeadtimeCorrectionFlag = false;
    ProgramData.NominalBeam = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Log.LogBuffer.clear();
        Log.WindowPending.clear();
        op().logWindow.clear();
        RunOptions.UseBeamDriftCorrectionFlag = c.drift;
        auto s = SmallSample(2, 3);
        s->CombinedConditionsFlag = c.combined;
        s->Number[2] = 58;
        s->OnBeamCountsArray[2][1] = c.beam12;
        s->OnBeamCountsArray[2][2] = c.beam22;
        DataCorrectData(0, *s);
        EXPECT_EQ(s->Status[1], -1);
        EXPECT_EQ(s->Status[2], c.refused ? 0 : -1);
        EXPECT_EQ(s->Status[3], -1);
        EXPECT_EQ(s->GoodDataRows, c.refused ? 2 : 3);
        const std::string channel = c.beam12 > 0 ? "channel 2 (Fe ka)" : "channel 1 (Si ka)";
        EXPECT_EQ(Logged(), c.refused ? "WARNING- line 58, " + channel +
                                            " of Un    1 glass has no beam current reading of its own conditions; "
                                            "the line is not analysed\r\n"
                                      : "");
        // Line 3 at 20 nA, the nominal beam: its rates stay.
        EXPECT_FLOAT_EQ(s->CorrectedCounts(2, 3), 1203 - 50);
    }
    EXPECT_TRUE(op().boxes.empty());
}

// On a line without any beam reading the set beam current of each channel's
// conditions stands in for it, so that counts compare per nanoampere: both
// are nA whatever the counts-to-current factor; a line with a reading keeps
// its reading, and the beam row keeps what was read.
TEST_F(CountCorrectionTest, TheSetCurrentStandsInOnALineWithoutAReading) {
    struct Case {
        const char* what;
        bool combined, drift;
        float read1, read2;  // the readings of lines 1 and 2 (of every channel's conditions when combined)
        float set1, set2;    // the set currents of channels 1 and 2 (the sample's is set1)
        float factor;        // counts of a beam reading per nanoampere
        float scale11, scale12, scale22;  // the factor on channel 1 line 1, channel 1 line 2, channel 2 line 2
        bool usesSet;
    } cases[] = {
        {"line 2 without a reading", false, true, 40, 0, 10, 10, 1, 0.5f, 2, 2, true},
        {"every line read: the set current is not used", false, true, 40, 10, 80, 80, 1, 0.5f, 2, 2, false},
        {"4 counts per nanoampere: the set current is not scaled", false, true, 0, 0, 10, 10, 4, 2, 2, 2, true},
        {"100 counts per nanoampere, line 2 without a reading", false, true, 40, 0, 10, 10, 100, 0.5f, 2, 2, true},
        {"combined: each channel its own set current", true, true, 0, 0, 40, 10, 1, 0.5f, 0.5f, 2, true},
        {"combined: line 1 read, line 2 not", true, true, 40, 0, 10, 40, 1, 0.5f, 2, 0.5f, true},
        {"no set current: the rates stay", false, true, 0, 0, 0, 0, 1, 1, 1, 1, false},
        {"no beam drift correction", false, false, 0, 0, 10, 10, 1, 1, 1, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunOptions.UseBeamDriftCorrectionFlag = c.drift;
        Settings.FaradayCountsToCurrentFactor = c.factor;
        auto s = SmallSample(2, 2);
        s->CombinedConditionsFlag = c.combined;
        s->BeamCurrents = c.set1;
        s->BeamCurrentArray[1] = c.set1;
        s->BeamCurrentArray[2] = c.set2;
        for (int i = 1; i <= 2; ++i) {
            s->OnBeamCountsArray[1][i] = c.read1;
            s->OnBeamCountsArray[2][i] = c.read2;
        }
        s->OnBeamCount[1] = c.combined ? 20 : c.read1;
        s->OnBeamCount[2] = c.combined ? 20 : c.read2;
        EXPECT_EQ(DataCorrectDataUsesSetBeams(*s), c.usesSet);
        DataCorrectData(0, *s);
        // Net rate (on-peak 1000 + 100 x channel + line, background 50) times the factor.
        EXPECT_FLOAT_EQ(s->CorrectedCounts(1, 1), (1101 - 50) * c.scale11);
        EXPECT_FLOAT_EQ(s->CorrectedCounts(1, 2), (1102 - 50) * c.scale12);
        EXPECT_FLOAT_EQ(s->CorrectedCounts(2, 2), (1202 - 50) * c.scale22);
        EXPECT_EQ(s->CorrectedCounts(3, 2), s->OnBeamCount[2]);
        EXPECT_EQ(s->GoodDataRows, 2);
    }
    EXPECT_EQ(Logged(), "");
}

// Set currents that stood in are said once for an analysis, naming the
// sample, the standards of the channels, or both; lines not analysed and
// samples read throughout say nothing.
TEST_F(CountCorrectionTest, SetCurrentsStandingInAreSaidOnceWithWhereTheyStoodIn) {
    RunOptions.UseBeamDriftCorrectionFlag = true;
    const std::string tail = ": the set beam current of each channel's conditions stands in for the reading\r\n";
    struct Case {
        const char* what;
        bool unread;      // line 2 of the sample has no reading
        bool deleted;     // and line 2 is deleted
        bool std1, std2;  // the standards of channels 1 and 2 stood in
        std::string logged;
    } cases[] = {
        {"every reading taken", false, false, false, false, ""},
        {"an unread line of the sample", true, false, false, false,
         "WARNING- No beam current was read on Un    1 glass" + tail},
        {"the unread line deleted", true, true, false, false, ""},
        {"the standard of Fe", false, false, false, true, "WARNING- No beam current was read on the standards of Fe ka" + tail},
        {"both", true, false, true, true,
         "WARNING- No beam current was read on Un    1 glass and on the standards of Si ka, Fe ka" + tail},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Log.LogBuffer.clear();
        Log.WindowPending.clear();
        op().logWindow.clear();
        auto s = SmallSample(2, 2);
        s->BeamCurrents = 20;
        if (c.unread) s->OnBeamCount[2] = 0;
        if (c.deleted) s->Status[2] = 0;
        PerChannel<bool> standards{};
        standards[1] = c.std1;
        standards[2] = c.std2;
        TypeSetBeamsStandIn(*s, standards);
        EXPECT_EQ(Logged(), c.logged);
    }
}

// The statistics take a normalised rate back to the counts measured, with the
// beam it was normalised by: a set current standing in is undone exactly as a
// reading of the same value is.
TEST_F(CountCorrectionTest, StatisticsUndoASetCurrentAsTheyUndoAReading) {
    RunOptions.UseBeamDriftCorrectionFlag = true;
    for (const bool combined : {false, true}) {
        SCOPED_TRACE(combined ? "combined conditions" : "one set of conditions");
        auto make = [&](float reading) {
            auto s = SmallSample(2, 2);
            s->CombinedConditionsFlag = combined;
            s->BeamCurrents = 10;
            for (int i = 1; i <= 2; ++i) {
                s->BeamCurrentArray[i] = 10;
                for (int j = 1; j <= 2; ++j) {
                    s->OnBeamCountsArray[j][i] = reading;
                    s->OnCountTime[i][j] = 10;
                    s->HiCountTime[i][j] = 5;
                    s->LoCountTime[i][j] = 5;
                }
            }
            for (int j = 1; j <= 2; ++j) s->OnBeamCount[j] = reading;
            DataCorrectData(0, *s);
            return s;
        };
        const auto read = make(10);
        const auto set = make(0);
        for (int j = 1; j <= 2; ++j)
            for (int i = 1; i <= 2; ++i) {
                EXPECT_EQ(SampleLineBeam(*set, j, i), 10);
                EXPECT_EQ(set->CorrectedCounts(i, j), read->CorrectedCounts(i, j));
                EXPECT_EQ(ConvertAnalyticalSensitivity2(j, i, *set), ConvertAnalyticalSensitivity2(j, i, *read));
            }
        // 2000 cps for 10 s normalised from 10 to 20 nA: 10000 counts
        // measured, whose root 100 is 20 cps at the nominal beam.
        for (const auto* s : {read.get(), set.get()}) {
            AverageRecord average;
            average.Averages[1] = average.Averages[2] = 2000;
            TypeCalculateOneSigma(1, 1, 2, average, *s);
            EXPECT_FLOAT_EQ(average.Sigmas[1], 20);
            EXPECT_FLOAT_EQ(average.Sigmas[2], 20);
            // A root of 100 over 10 s at half the nominal beam: 100 / sqrt(5).
            average.Sigmas[1] = average.Sigmas[2] = 100;
            TypeAdjustSquareRoots(1, average, *s);
            EXPECT_FLOAT_EQ(average.Sigmas[1], 44.72136f);
            EXPECT_FLOAT_EQ(average.Sigmas[2], 44.72136f);
        }
    }
}

TEST_F(CountCorrectionTest, WavescansManChannelsAndTheManForAllMode) {
    RunOptions.UseBeamDriftCorrectionFlag = true;
    RunOptions.UseAggregateIntensitiesFlag = true;
    auto half = [](SampleRecord& s) { s.OnBeamCount[1] = 10; };

    // A wavescan: on-peak rates corrected, off-peak rates untouched, nothing
    // subtracted or summed (both channels are Si ka).
    auto w = SmallSample(2, 1);
    w->Types = 3;
    w->Symbol[2] = "Si";
    half(*w);
    DataCorrectData(0, *w);
    EXPECT_EQ(w->OnCount[1][1], 2202);
    EXPECT_EQ(w->HiCount[1][1], 60);
    EXPECT_EQ(w->CorrectedCounts(1, 1), 2202);
    EXPECT_EQ(w->CorrectedCounts(2, 1), 2402);
    EXPECT_EQ(w->BackgroundCounts(1, 1), 0);

    // A MAN channel: gross on-peak rate, off-peak rates untouched.
    RunOptions.UseAggregateIntensitiesFlag = false;
    auto m = SmallSample(2, 1);
    m->BackgroundType[2] = 1;
    half(*m);
    DataCorrectData(0, *m);
    EXPECT_EQ(m->CorrectedCounts(2, 1), 2402);
    EXPECT_EQ(m->LoCount[2][1], 40);
    EXPECT_EQ(m->BackgroundCounts(2, 1), 0);
    EXPECT_EQ(m->CorrectedCounts(1, 1), 2 * (1101 - 50));
    EXPECT_FALSE(m->AnyMANFlag);

    // MAN for all: every channel becomes MAN, nothing subtracted.
    auto a = SmallSample(2, 1);
    DataCorrectData(1, *a);
    EXPECT_EQ(a->CorrectedCounts(1, 1), 1101);
    EXPECT_EQ(a->BackgroundType[1], 1);
    EXPECT_EQ(a->BackgroundType[2], 1);
    EXPECT_TRUE(a->AnyMANFlag);
}

TEST_F(CountCorrectionTest, IntegratedChannelsUseTheScanAreaAndTheBackgroundArea) {
    RunOptions.UseBeamDriftCorrectionFlag = true;
    auto s = SmallSample(1, 1);
    s->OnBeamCount[1] = 10;  // every rate doubled
    s->IntegratedIntensitiesUseFlags = true;
    s->IntegratedIntensitiesUseIntegratedFlag[1] = true;
    s->ElmOffPeakCorrectionType[1] = 1;  // average: flat at 2 x 50 = 100
    s->InteIncrements.Redim(MAXCHAN, MAXROW);
    s->IntePositions.Redim(3, MAXCHAN, MAXROW);
    s->InteIntensities.Redim(3, MAXCHAN, MAXROW);
    s->InteIncrements(1, 1) = 3;
    const float x[] = {95, 100, 105}, y[] = {100, 300, 100};
    for (int p = 1; p <= 3; ++p) {
        s->IntePositions(p, 1, 1) = x[p - 1];
        s->InteIntensities(p, 1, 1) = y[p - 1];
    }
    DataCorrectData(0, *s);
    EXPECT_EQ(s->InteIntensities(2, 1, 1), 600);
    EXPECT_EQ(s->InteOnCount(1, 1), 2202);                 // the point rate before
    EXPECT_FLOAT_EQ(s->OnCount[1][1], 5 * 400 + 5 * 400);  // trapezoids of the doubled scan
    EXPECT_NEAR(s->BackgroundCounts(1, 1), 100 * 20, 0.5);  // flat 100 from 90 to 110
    EXPECT_NEAR(s->CorrectedCounts(1, 1), 4000 - 2000, 0.5);
}

TEST_F(CountCorrectionTest, AggregationSumsEveryDuplicateIntoTheFirst) {
    RunOptions.UseAggregateIntensitiesFlag = true;
    struct Case {
        int duplicates;
    } cases[] = {{2}, {3}};
    for (const Case& c : cases) {
        // Channels 1, 3 (and 4) are Si ka; channel 2 is Fe ka.
        auto s = SmallSample(4, 2);
        s->Symbol[3] = "Si";
        s->Symbol[4] = c.duplicates == 3 ? "Si" : "Mg";
        DataCorrectData(0, *s);
        for (int j = 1; j <= 2; ++j) {
            float net = 0;
            for (int i : {1, 3, 4})
                if (i != 4 || c.duplicates == 3) net += static_cast<float>(1000 + 100 * i + j) - 50;
            EXPECT_FLOAT_EQ(s->CorrectedCounts(1, j), net) << c.duplicates;
            EXPECT_FLOAT_EQ(s->BackgroundCounts(1, j), 50.0f * static_cast<float>(c.duplicates)) << c.duplicates;
            EXPECT_EQ(s->CorrectedCounts(3, j), 0) << c.duplicates;
            EXPECT_EQ(s->BackgroundCounts(3, j), 0) << c.duplicates;
            EXPECT_FLOAT_EQ(s->CorrectedCounts(2, j), static_cast<float>(1200 + j) - 50) << c.duplicates;
            EXPECT_EQ(s->CorrectedCounts(4, j) == 0, c.duplicates == 3) << c.duplicates;
        }
    }
}

TEST_F(CountCorrectionTest, ARecordIsCorrectedOnlyOnce) {
    RunOptions.UseBeamDriftCorrectionFlag = true;
    auto s = SmallSample(1, 1);
    s->OnBeamCount[1] = 10;
    DataCorrectData(0, *s);
    const float once = s->CorrectedCounts(1, 1);
    EXPECT_THROW(DataCorrectData(0, *s), Abort);
    EXPECT_EQ(s->CorrectedCounts(1, 1), once);
    EXPECT_EQ(s->OnCount[1][1], 2202);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "DataCorrectData");
    EXPECT_EQ(op().boxes[0].text,
              "The counts of Un    1 glass have already been corrected. Load the sample again before correcting its "
              "counts.");
}

}  // namespace
}  // namespace tarvelin
