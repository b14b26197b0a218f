/*
 * Tests the straight-line fit of the natural log of a volatile element's counts against elapsed
 * seconds, the refusals of unusable calibrations, and the assignment of self calibrations to
 * channels. Samples are built in memory by Unknown and written to the run by Store;
 * self-calibration points go in through Points under the row Store returned, so Store has to come
 * first. An assigned calibration is read back from the run, while the sample to be corrected may
 * exist only in memory and receives the slope and deviation. Messages are checked through the
 * recorded boxes and the log text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analysis/volatile_correction.h"
#include "analysis_fixture.h"
#include "base/errors.h"
#include "base/files.h"
#include "base/globals.h"
#include "database/run_fixture.h"
#include "database/samples.h"
#include "database/volatile.h"

namespace tarvelin {
namespace {

// A time `seconds` into the test day.
double Seconds(double seconds) { return test::Hours(0) + seconds / 86400; }

// Unknowns of Si ka (spectrometer 1) and Fe ka (spectrometer 2), both
// acquired first on their spectrometers, stored in a run built by the test.
class VolatileTest : public test::RunTest {
public:
    struct Line {
        double seconds;
        float si;
        bool good = true;
    };

protected:
    // Some tests call this again in mid-body to start over with a new run. It does not reset rows,
    // so they set rows to 0 themselves, and the next Store writes row 1 again.
    void SetUp() override {
        RunTest::SetUp();
        test::NoCorrections();
    }

    // Adds unknown `number` of the given lines at the next run row.
    std::unique_ptr<SampleRecord> Unknown(int number, std::vector<Line> lines, int volatileType = 2) {
        auto s = test::SmallSample(2, static_cast<int>(lines.size()));
        s->Numbers = static_cast<std::int16_t>(number);
        s->Names = "cal" + std::to_string(number);
        s->VolatileAcquisitionTypes = static_cast<std::int16_t>(volatileType);
        s->Motor[2] = 2;
        s->Order[2] = 1;
        // Counted up from the good flags below, so that the total agrees with Status.
        s->GoodDataRows = 0;
        for (std::size_t k = 0; k < lines.size(); ++k) {
            const int j = static_cast<int>(k) + 1;
            s->Number[j] = static_cast<std::int16_t>(++lineNumbers);
            s->DateTime[j] = Seconds(lines[k].seconds);
            // Only channel 1 (Si) is given counts; channel 2 keeps what SmallSample put there.
            s->OnCount[1][j] = lines[k].si;
            s->Status[j] = lines[k].good ? -1 : 0;
            s->GoodDataRows = static_cast<std::int16_t>(s->GoodDataRows + (lines[k].good ? 1 : 0));
        }
        return s;
    }
    // Returns the run row just written, 1 for the first sample of a run. That row, not the unknown
    // number, is what Points needs.
    std::int16_t Store(SampleRecord& s) {
        DataReplaceAddSample(0, static_cast<std::int16_t>(++rows), s);
        DataGetMDBIndex(Files.RunFileName);
        return static_cast<std::int16_t>(rows);
    }
    // Stores the self-calibration points (seconds, count) of line j, channel 1.
    void Points(std::int16_t row, int line, std::vector<std::pair<double, float>> points) {
        // Order starts at 1 on each call, so the points of a line belong in a single call.
        std::int16_t order = 0;
        for (const auto& [seconds, count] : points)
            DataVolatileSendData(row, static_cast<std::int16_t>(line), 1, ++order, count, 1, Seconds(seconds));
    }
    // Log text can sit in the window, in the pending text or in the buffer, so a search has to
    // cover all three.
    std::string Logged() { return op().logWindow + Log.WindowPending + Log.LogBuffer; }

    // rows is the last row written; lineNumbers runs on through all samples of a test, so no two
    // of them share a line number.
    int rows = 0, lineNumbers = 0;

private:
    test::AnalysisGlobalsGuard globals_;
    test::Restore<ProgramFlags> flags_{Flags};
};

// ln I = ln 1000 - 0.01 t: 1000 e^(-0.01 t) at 0, 10 and 30 s.
std::vector<VolatileTest::Line> Decay() {
    // The counts are 1000, about 904.8 and about 740.8. The gaps of 10 and 20 s differ, so a fit
    // against point index instead of time would miss the slope of -0.01.
    return {{0, 1000}, {10, 1000 * std::exp(-0.1f)}, {30, 1000 * std::exp(-0.3f)}};
}

TEST_F(VolatileTest, AssignedCalibrationFitsTheStoredIntensitiesOfTheCalibrationSample) {
    auto cal = Unknown(5, Decay());
    Store(*cal);
    auto sample = Unknown(6, {{100, 900}});
    VolatileFitPoints fit;
    // The 5 is the unknown number of the calibration sample and the 1 is the Si channel. Slope and
    // deviation land in sample, whose own count of 900 plays no part in the fit.
    VolatileCalculateFit(5, fit, 1, *sample);
    EXPECT_TRUE(op().boxes.empty());
    ASSERT_EQ(fit.PointCount(), 3);
    EXPECT_NEAR(fit.Times[1], 10, 1e-2);
    EXPECT_NEAR(fit.Times[2], 30, 1e-2);
    EXPECT_NEAR(fit.Logarithms[0], std::log(1000.0f), 1e-5);
    EXPECT_NEAR(sample->VolatileFitSlope[1], -0.01f, 1e-5);
    EXPECT_NEAR(sample->VolatileFitDeviation[1], 0, 1e-3);

    // Deleted lines and lines without counts give no point; the first point
    // left is the time origin.
    SetUp();
    rows = 0;
    // The lines at 10 and 30 s remain and become 0 and 20 s. The log falls by 0.2 over those 20 s,
    // so the slope is still -0.01 although the origin moved.
    auto partial = Unknown(5, {{0, 1000, false}, {5, 0}, {10, 1000 * std::exp(-0.1f)}, {30, 1000 * std::exp(-0.3f)}});
    Store(*partial);
    VolatileCalculateFit(5, fit, 1, *sample);
    ASSERT_EQ(fit.PointCount(), 2);
    EXPECT_FLOAT_EQ(fit.Times[0], 0);
    EXPECT_NEAR(fit.Times[1], 20, 1e-2);
    EXPECT_NEAR(sample->VolatileFitSlope[1], -0.01f, 1e-5);
}

// Each case spoils one thing in an otherwise valid pair of samples, so the message can be traced
// to that change. A refusal shows one box and then throws Abort.
TEST_F(VolatileTest, AssignedCalibrationRefusals) {
    struct Case {
        const char* what;
        std::function<void(SampleRecord& cal, SampleRecord& sample)> change;
        const char* text;
    } cases[] = {
        {"no such unknown", [](SampleRecord& cal, SampleRecord&) { cal.Numbers = 9; }, "Invalid sample number"},
        {"one good line",
         [](SampleRecord& cal, SampleRecord&) {
             // Unknown has already counted three good lines, so the total is lowered by hand along
             // with the two deletions.
             cal.Status[2] = cal.Status[3] = 0;
             cal.GoodDataRows = 1;
         },
         "Element Si in cal5 has too few good data lines. You must have at least 2 points in the volatile element "
         "calibration sample to fit an assigned volatile calibration."},
        {"not an assigned calibration", [](SampleRecord& cal, SampleRecord&) { cal.VolatileAcquisitionTypes = 0; },
         "The assigned volatile calibration sample was not acquired using the Assigned Calibration Volatile "
         "Acquisition option. See the Special Options button in the Acquire! window for details."},
        {"another beam current", [](SampleRecord& cal, SampleRecord&) { cal.BeamCurrents = 20.5f; },
         "The selected volatile element calibration sample was acquired under different operating conditions"},
        {"another crystal", [](SampleRecord& cal, SampleRecord&) { cal.Crystal[1] = "PET"; },
         "The selected volatile element calibration sample does not contain Si ka, spec  1 TAP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new run for each case keeps the calibration sample of the case before from being
        // found.
        SetUp();
        rows = 0;
        op().boxes.clear();
        auto cal = Unknown(5, Decay());
        auto sample = Unknown(6, {{100, 900}});
        // The change has to come before Store, because the fit reads the calibration sample from
        // the run and would not see a later edit.
        c.change(*cal, *sample);
        Store(*cal);
        VolatileFitPoints fit;
        EXPECT_THROW(VolatileCalculateFit(5, fit, 1, *sample), Abort);
        ASSERT_EQ(op().boxes.size(), 1u);
        EXPECT_EQ(op().boxes[0].title, "VolatileCalculateFit");
        EXPECT_EQ(op().boxes[0].text, c.text);
    }
}

// Both lines are good, so the sample passes the check on good lines that throws in the refusals
// above. The points drop out later for want of counts, which gives a log warning and a zero slope
// but no box.
TEST_F(VolatileTest, TooFewUsablePointsLeaveNoCorrectionAndSaySo) {
    // A run never holds a negative count: zero counts are the unusable points.
    auto cal = Unknown(5, {{0, 0}, {10, 0}});
    Store(*cal);
    auto sample = Unknown(6, {{100, 900}});
    // A nonzero start value shows that the slope is set to 0 and not merely left alone.
    sample->VolatileFitSlope[1] = 0.5f;
    VolatileFitPoints fit;
    VolatileCalculateFit(5, fit, 1, *sample);
    EXPECT_TRUE(op().boxes.empty());
    EXPECT_EQ(sample->VolatileFitSlope[1], 0);
    EXPECT_NE(Logged().find("WARNING in VolatileCalculateFit- fewer than 2 usable volatile points in cal5: no volatile "
                            "correction applied on Si ka channel"),
              std::string::npos)
        << Logged();
}

// The fit uses the timed points stored for a line, not the counts of the lines themselves (900 and
// 800). The first 1 in the call is the line, the second the channel, and number returns the line's
// number.
TEST_F(VolatileTest, SelfCalibrationOfOneLine) {
    auto s = Unknown(6, {{0, 900}, {100, 800}}, 1);
    const std::int16_t row = Store(*s);
    // Without the zero count at 4 s the times are 0, 2 and 6 s and the log falls by 0.06 in 6 s:
    // slope -0.01.
    Points(row, 1, {{0, 1000}, {2, 1000 * std::exp(-0.02f)}, {4, 0}, {6, 1000 * std::exp(-0.06f)}});
    Points(row, 2, {{100, 0}, {102, 990}});
    Flags.DebugMode = true;

    VolatileFitPoints fit;
    std::int16_t number = 0;
    VolatileCalculateFitSelf(fit, number, 1, 1, *s);
    EXPECT_EQ(number, s->Number[1]);
    ASSERT_EQ(fit.PointCount(), 3);  // the point without counts is left out
    EXPECT_NEAR(fit.Times[2], 6, 1e-3);
    EXPECT_NEAR(s->VolatileFitSlope[1], -0.01f, 1e-5);

    // One usable point: no fit, and the one-point warning in debug mode.
    s->VolatileFitDeviation[1] = 3;
    VolatileCalculateFitSelf(fit, number, 2, 1, *s);
    EXPECT_EQ(fit.PointCount(), 1);
    EXPECT_EQ(s->VolatileFitSlope[1], 0);
    EXPECT_EQ(s->VolatileFitDeviation[1], 0);
    EXPECT_NE(Logged().find("WARNING in VolatileCalculateFitSelf- one point volatile self-calibration fit data for "),
              std::string::npos);
    EXPECT_NE(Logged().find("no volatile correction applied on Si ka channel"), std::string::npos);
    EXPECT_TRUE(op().boxes.empty());

    // A sample not acquired as a self calibration is refused.
    s->VolatileAcquisitionTypes = 0;
    EXPECT_THROW(VolatileCalculateFitSelf(fit, number, 1, 1, *s), Abort);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].text,
              "The current sample was not acquired using the Self Calibration Volatile Acquisition option. See the "
              "Special Options button in the Acquire! window for details.");
}

TEST_F(VolatileTest, SelfCalibrationOfAllLinesTakesTheMeanOfTheFittedLines) {
    auto s = Unknown(6, {{0, 900}, {100, 800}, {200, 700}, {300, 600}, {400, 500, false}}, 1);
    const std::int16_t row = Store(*s);
    const float slopes[] = {-0.001f, -0.002f, -0.003f};
    for (int j = 1; j <= 3; ++j) {
        // Lines start 100 s apart, yet each fit measures time from its own first point, so every
        // line gives 0, 10 and 20 s.
        const double t0 = 100.0 * (j - 1);
        const float m = slopes[j - 1];
        Points(row, j, {{t0, 1000}, {t0 + 10, 1000 * std::exp(10 * m)}, {t0 + 20, 1000 * std::exp(20 * m)}});
    }
    Points(row, 4, {{300, 1000}});  // one point: no slope of its own
    Points(row, 5, {{400, 1000}, {410, 10}});  // a deleted line

    VolatileSelfFits fits;
    VolatileCalculateFitSelfAll(fits, 1, *s);
    EXPECT_NEAR(s->VolatileFitSlope[1], -0.002f, 1e-6);
    EXPECT_EQ(fits.NumberOfLines, 4);
    EXPECT_EQ(fits.LargestPointCount, 3);
    EXPECT_EQ(fits.LineNumbers[4], s->Number[4]);
    EXPECT_NEAR(fits.Times[2][3], 20, 1e-3);
    EXPECT_FLOAT_EQ(fits.Logarithms[4][1], std::log(1000.0f));
    EXPECT_EQ(fits.Times[4][2], 0);  // beyond the line's own points
}

// A new self calibration copies its choice of channels from the unknown before it if that was a
// self calibration too; otherwise both channels are assigned. The same standard lies between them
// in all cases, so the differing results show that it is passed over.
TEST_F(VolatileTest, SelfCalibrationAssignmentOfANewUnknown) {
    struct Case {
        const char* what;
        int previousType;         // VolatileAcquisitionTypes of the unknown before
        bool previousFeVolatile;  // its Fe channel had a calibration
        bool si, fe;              // channels assigned to the new sample
    } cases[] = {
        {"after a self calibration on Si only", 1, false, true, false},
        {"after a self calibration on both", 1, true, true, true},
        {"after a normal unknown", 0, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        rows = 0;
        auto previous = Unknown(3, {{0, 900}}, c.previousType);
        // A self calibration is recorded as an assignment to the unknown's own number, here 3.
        previous->VolatileCorrectionUnks[1] = 3;
        previous->VolatileCorrectionUnks[2] = c.previousFeVolatile ? 3 : 0;
        Store(*previous);
        auto standard = Unknown(4, {{50, 900}});
        standard->Types = 1;
        Store(*standard);
        auto last = Unknown(7, {{100, 900}, {200, 800}}, 1);
        Store(*last);
        EXPECT_FALSE(VolatileCheckSelfCalibration());

        VolatileUpdateSelfCalibration();
        auto loaded = std::make_unique<SampleRecord>();
        // The 3 is the row of the last sample, not unknown 3, which is in row 1. The update works
        // on the run, so the result is read back from there and not from last.
        DataGetMDBSample(3, *loaded);
        EXPECT_EQ(loaded->VolatileCorrectionUnks[1], c.si ? 7 : 0);
        EXPECT_EQ(loaded->VolatileCorrectionUnks[2], c.fe ? 7 : 0);
        EXPECT_TRUE(VolatileCheckSelfCalibration());
    }
}

// Fills the sample with a description, EDS weight percents and volatile points, since an update
// that rewrote the whole sample could lose any of them.
TEST_F(VolatileTest, SelfCalibrationAssignmentTouchesNothingElse) {
    auto last = Unknown(7, {{100, 900}, {200, 800}}, 1);
    last->Descriptions = "basalt glass";
    last->EDSWeightPercentsFlags = last->EDSWeightPercentsUseFlags = true;
    last->EDSWeightPercentsElementFlag[2] = true;
    last->WeightPercent.Redim(MAXCHAN, MAXROW);
    last->WeightPercent(2, 1) = 12.5f;
    last->WeightPercent(2, 2) = 13.5f;
    const std::int16_t row = Store(*last);
    Points(row, 1, {{100, 1000}, {101, 990}});
    // Both sides of the comparison come from the run, so only the update can make them differ.
    auto before = std::make_unique<SampleRecord>();
    DataGetMDBSample(row, *before);

    VolatileUpdateSelfCalibration();
    auto after = std::make_unique<SampleRecord>();
    DataGetMDBSample(row, *after);
    EXPECT_EQ(after->VolatileCorrectionUnks[1], 7);
    EXPECT_EQ(after->Descriptions, "basalt glass");
    ASSERT_EQ(after->DataRows, 2);
    for (int j = 1; j <= 2; ++j) {
        EXPECT_EQ(after->Number[j], before->Number[j]);
        EXPECT_DOUBLE_EQ(after->DateTime[j], before->DateTime[j]);
        for (int i = 1; i <= 2; ++i) {
            EXPECT_EQ(after->OnCount[i][j], before->OnCount[i][j]);
            EXPECT_EQ(after->HiCount[i][j], before->HiCount[i][j]);
            EXPECT_EQ(after->OnCountTime[i][j], before->OnCountTime[i][j]);
        }
    }
    ASSERT_TRUE(after->EDSWeightPercentsFlags);
    EXPECT_FLOAT_EQ(after->WeightPercent(2, 1), 12.5f);
    EXPECT_FLOAT_EQ(after->WeightPercent(2, 2), 13.5f);
    // The two points stored above are neither dropped nor written twice.
    EXPECT_EQ(Rows("Volatile"), 2);
    EXPECT_TRUE(DataVolatileCheckSelfData(row, 1, 1));
}

}  // namespace
}  // namespace tarvelin
