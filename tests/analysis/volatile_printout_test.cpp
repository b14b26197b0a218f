// The volatile-element sections of the counts printout: the calibration
// data and fits of a self calibration and of an assigned one, and the two
// refusals of an assignment.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "analysis/sample_counts_printout.h"
#include "analysis_fixture.h"
#include "base/clock.h"
#include "base/errors.h"
#include "base/files.h"
#include "base/globals.h"
#include "base/log.h"
#include "database/run_fixture.h"
#include "database/sample_rows.h"
#include "database/samples.h"
#include "database/volatile.h"

namespace tarvelin {
namespace {

using Lines = std::vector<std::string>;

// Dates are counted in days, so one second is 1/86400.
double AtSeconds(double seconds) { return test::Hours(0) + seconds / 86400; }

// Unknowns of Si ka and Fe ka in a run built by the test; the volatile
// sections print in debug mode with the volatile correction on.
class VolatilePrintoutTest : public test::RunTest {
protected:
    // The options are set after the two calls, so that neither can undo them.
    void SetUp() override {
        RunTest::SetUp();
        test::NoCorrections();
        Flags.DebugMode = true;
        RunOptions.UseVolElFlag = true;
        RunOptions.UseDetailedFlag = false;
    }

    // Unknown `number` with Si counts at the given seconds.
    std::unique_ptr<SampleRecord> Unknown(int number, const std::vector<std::pair<double, float>>& lines,
                                          int volatileType) {
        // Lines keep the Status that SmallSample gives them; a test deletes a line by setting its
        // Status to 0 afterwards.
        auto s = test::SmallSample(2, static_cast<int>(lines.size()));
        s->Numbers = static_cast<std::int16_t>(number);
        s->Names = "cal" + std::to_string(number);
        s->VolatileAcquisitionTypes = static_cast<std::int16_t>(volatileType);
        s->Motor[2] = 2;
        s->Order[2] = 1;
        for (std::size_t k = 0; k < lines.size(); ++k) {
            const int j = static_cast<int>(k) + 1;
            s->Number[j] = static_cast<std::int16_t>(++lineNumbers);
            s->DateTime[j] = AtSeconds(lines[k].first);
            s->OnCount[1][j] = lines[k].second;
        }
        // TypeCounts is handed this sample straight from memory, so the arrays are sized here.
        s->CorrectedCounts.Redim(MAXCHAN + 1, MAXROW);
        s->BackgroundCounts.Redim(MAXCHAN + 1, MAXROW);
        return s;
    }
    std::int16_t Store(SampleRecord& s) {
        DataReplaceAddSample(0, static_cast<std::int16_t>(++rows), s);
        DataGetMDBIndex(Files.RunFileName);
        return static_cast<std::int16_t>(rows);
    }
    // The log lines from `first` on, up to the next line holding `until`.
    Lines Section(const std::string& first, const std::string& until) {
        // Splits the log at each CR LF; text after the last one is not taken as a line. For "a",
        // "b" and an unfinished "c" only the first two are seen.
        const std::string text = op().logWindow + Log.WindowPending + Log.LogBuffer;
        Lines lines, out;
        std::size_t from = 0;
        for (auto at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", from)) {
            lines.push_back(text.substr(from, at - from));
            from = at + 2;
        }
        bool in = false;
        for (const std::string& l : lines) {
            // The heading must start the line, while `until` may stand anywhere in one. A line
            // that starts with `first` never ends the section, the ending line is left out, and a
            // heading that is not found gives an empty result.
            if (l.rfind(first, 0) == 0) in = true;
            else if (in && l.find(until) != std::string::npos) break;
            if (in) out.push_back(l);
        }
        return out;
    }

    int rows = 0, lineNumbers = 0;

private:
    test::AnalysisGlobalsGuard globals_;
    test::Restore<ProgramFlags> flags_{Flags};
};

// Both headings have columns 8, 24 and 22 characters wide, the widths PrintedRow pads to.
const std::string kDataHeading = "Line    DateTime                On Peak Counts        ";
const std::string kFitHeading = "Point   Elapsed Time (sec)      Log (natural) Counts  ";

// Pads each cell on the right with blanks, so "1" is followed by 7. A cell must not be longer than
// its column, because the unsigned subtraction would wrap around.
std::string PrintedRow(const std::string& a, const std::string& b, const std::string& c) {
    return a + std::string(8 - a.size(), ' ') + b + std::string(24 - b.size(), ' ') + c +
           std::string(22 - c.size(), ' ');
}

TEST_F(VolatilePrintoutTest, AssignedCalibrationDataAndFit) {
    auto cal = Unknown(5, {{0, 1000}, {10, 1000 * std::exp(-0.1f)}, {30, 1000 * std::exp(-0.3f)}}, 2);
    cal->Status[2] = 0;
    Store(*cal);
    // This sample is not stored and is no calibration itself; the assignment to unknown 5 is its
    // only link to the data printed.
    auto sample = Unknown(6, {{100, 900}}, 0);
    sample->VolatileCorrectionUnks[1] = 5;
    // The disk log is opened before the printout so that it receives the same text as the window
    // from the start.
    IOOpenDiskLog(folder() + "run.out", true);
    TypeCounts(0, *sample);
    EXPECT_TRUE(op().boxes.empty());
    // The disk log holds what the window shows, byte for byte.
    IODumpLog();
    // The file is closed before it is read back, so that nothing is still held in a buffer.
    IOCloseOUTFile();
    EXPECT_EQ(ReadFile("run.out"), op().logWindow);
    // Two empty texts would also be equal, so the comparison counts only if a real amount was
    // printed.
    EXPECT_GT(op().logWindow.size(), 500u);
    const std::string label = SampleGetString2(*cal);
    EXPECT_EQ(Section("Volatile (Assigned) Calibration Data", "Fit Data"),
              (Lines{"Volatile (Assigned) Calibration Data from " + label + " for Element: Si", kDataHeading,
                     PrintedRow("1", GeneralDateText(AtSeconds(0)), "1000.0"),
                     PrintedRow("3", GeneralDateText(AtSeconds(30)), "740.8"),
                     ""}));
    EXPECT_EQ(Section("Volatile (Assigned) Fit Data", "Condition Arrays"),
              (Lines{"Volatile (Assigned) Fit Data (slope = -1.00e-02):", kFitHeading,
                     PrintedRow("1", "0", "6.907755"), PrintedRow("2", "30", "6.607755"), ""}));
    // The slope was fitted on a copy.
    EXPECT_EQ(sample->VolatileFitSlope[1], 0);
}

TEST_F(VolatilePrintoutTest, SelfCalibrationPrintsEveryLineThenEveryFit) {
    auto sample = Unknown(7, {{0, 900}, {60, 800}, {120, 700}}, 1);
    sample->Status[2] = 0;
    sample->VolatileCorrectionUnks[1] = 7;
    // Stored only after the deletion and the assignment, so that the run holds both; the row is
    // needed for the points below.
    const std::int16_t row = Store(*sample);
    for (int line : {1, 3}) {
        // Points start at 60 and 180 s, away from the lines' own times of 0 and 120 s, so the
        // dates expected below can come only from the points. The count falls to 818.7 in 20 s:
        // -0.2 / 20 = -0.01.
        const double t0 = line * 60.0;
        DataVolatileSendData(row, static_cast<std::int16_t>(line), 1, 1, 1000, 1, AtSeconds(t0));
        DataVolatileSendData(row, static_cast<std::int16_t>(line), 1, 2, 1000 * std::exp(-0.2f), 1, AtSeconds(t0 + 20));
    }
    TypeCounts(0, *sample);
    EXPECT_TRUE(op().boxes.empty());
    EXPECT_EQ(Section("Volatile (Self) Calibration Data for Line  1", "Sample is a"),
              (Lines{"Volatile (Self) Calibration Data for Line  1, Element: Si", kDataHeading,
                     PrintedRow("1", GeneralDateText(AtSeconds(60)), "1000.0"),
                     PrintedRow("1", GeneralDateText(AtSeconds(80)), "818.7"),
                     "", "Volatile (Self) Calibration Data for Line  3, Element: Si", kDataHeading,
                     PrintedRow("3", GeneralDateText(AtSeconds(180)), "1000.0"),
                     PrintedRow("3", GeneralDateText(AtSeconds(200)), "818.7"),
                     "", "Volatile (Self) Fit Data (slope = -1.00e-02) for Line  1, Element: Si", kFitHeading,
                     PrintedRow("1", "0", "6.907755"), PrintedRow("2", "20", "6.707755"), "",
                     "Volatile (Self) Fit Data (slope = -1.00e-02) for Line  3, Element: Si", kFitHeading,
                     PrintedRow("1", "0", "6.907755"), PrintedRow("2", "20", "6.707755"), ""}));
    // As with an assigned calibration, printing leaves the caller's sample without a slope.
    EXPECT_EQ(sample->VolatileFitSlope[1], 0);
}

TEST_F(VolatilePrintoutTest, AssignmentsThatCannotBeFollowedStopThePrintout) {
    auto cal = Unknown(5, {{0, 1000}, {10, 900}}, 2);
    // With Al in channel 1 the calibration sample exists but has no Si, which is what the second
    // case needs.
    cal->Symbol[1] = "Al";
    Store(*cal);
    RunOptions.UseDetailedFlag = true;
    struct Case {
        int assignment;
        std::string text;
    };
    // Unknown 9 was never stored, so the first case fails on the number; the second finds unknown
    // 5 and fails on the element.
    const Case cases[] = {
        {9, " Volatile assignment number  9 for Un    6 cal6 is not a valid unknown sample number"},
        {5, " Volatile element Si was not found in the assigned volatile calibration sample " + SampleGetString2(*cal)},
    };
    for (const Case& c : cases) {
        // The calibration sample stays in the run for both cases, but boxes and all three places
        // of log text are emptied. Otherwise the output of the first case could satisfy the
        // searches of the second.
        op().boxes.clear();
        op().logWindow.clear();
        Log.LogBuffer.clear();
        Log.WindowPending.clear();
        auto sample = Unknown(6, {{100, 900}}, 0);
        sample->VolatileCorrectionUnks[1] = static_cast<std::int16_t>(c.assignment);
        EXPECT_THROW(TypeCounts(0, *sample), Abort);
        ASSERT_EQ(op().boxes.size(), 1u);
        EXPECT_EQ(op().boxes[0].title, "TypeCounts");
        EXPECT_EQ(op().boxes[0].text, c.text);
        EXPECT_EQ(op().boxes[0].style, MsgBoxStyle::Exclamation);
        // The lines before it stay; nothing after it is written.
        EXPECT_NE((op().logWindow + Log.WindowPending + Log.LogBuffer).find("Number of Data Lines:  1"), std::string::npos);
        EXPECT_EQ((op().logWindow + Log.WindowPending + Log.LogBuffer).find("On and Off Peak"), std::string::npos);
    }
}

}  // namespace
}  // namespace tarvelin
