/*
 * Exercises the commands that act on the samples selected in the analyze window: showing and
 * logging their data, showing results, pacing the display of a batch, and deleting or undeleting
 * samples and lines. A test adds samples to a run, lists them, selects rows in a fake view and
 * queues the answers to the questions, then calls the command. It checks the tables and labels the
 * view received, the message boxes, and the line statuses stored in the run file. Samples must be
 * listed before they are selected, and line deletion works on the sample loaded last into the
 * shared records.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/sample_data.h"
#include "analyze_window_fixture.h"
#include "support/fixtures.h"
#include "base/errors.h"
#include "base/globals.h"
#include "base/progress.h"
#include "database/plain_sqlite.h"
#include "database/run_access.h"
#include "database/sample_rows.h"

namespace tarvelin {
namespace {

using Statuses = std::vector<int>;

class SampleDataTest : public test::AnalyzeWindowTest {};

TEST_F(SampleDataTest, DataShowsTheIntensitiesOfEachSelectedSampleInTurn) {
    Add(1, 5);
    Add(2, 1, 2);
    ListAll();
    view.Select({1, 2});
    SampleGetData(view, *records);
    ASSERT_EQ(view.tables.size(), 2u);
    EXPECT_EQ(view.tables[1].DataType, "Intensities in Counts Per Second");
    EXPECT_EQ(view.tables[1].Data[2][0], " 5 G");
    // The records keep the sample loaded last, here number 1 of the second row. The deletion
    // commands rely on this.
    EXPECT_EQ(records->Sample.Numbers, 1);
    EXPECT_EQ(op().analysisStatus.labels,
              (std::vector<std::string>{"Loading sample data for " + SampleGetString(1) + "...",
                                        "Loading sample data for " + SampleGetString(2) + "..."}));
    // The totals are cleared before anything is loaded.
    EXPECT_EQ(view.labels.count("LabelTotal"), 1u);
    // With several samples the pause comes after each one's grids.
    EXPECT_EQ(view.pausedAfter, (std::vector<std::size_t>{1, 2}));

    // A single selected sample causes no pause, so the count stays at the two recorded above.
    view.Select({2});
    SampleGetData(view, *records);
    EXPECT_EQ(view.pausedAfter.size(), 2u);
}

// The data command prints each sample it loads: the modes its flags ask for,
// a wavescan in positions and, when detailed, again in angstroms.
TEST_F(SampleDataTest, DataPrintsEachSampleInTheModesItsFlagsAskFor) {
    // Type 2 is an unknown and type 3 a wavescan, so one run gives both the count titles and the
    // wavescan titles.
    Add(2, 1);
    Add(3, 2);
    ListAll();
    struct Case {
        bool debug, detailed;
        std::vector<std::string> titles;
    };
    const std::string m0 = "On-Peak (off-peak corrected) or MAN On-Peak X-ray Counts (and Faraday Current):",
                      m1 = "Off-Peak (calculated) X-ray Counts (and Absorbed Current):",
                      m2 = "Raw On-Peak X-ray Counts (and Faraday Current):", m3 = "Raw Hi-Peak X-ray Counts:",
                      m4 = "Raw Lo-Peak X-ray Counts:", w1 = "Corrected Wavescan Positions and Counts:",
                      w2 = "Corrected Wavescan Angstroms and Counts:";
    // Detailed printing adds the hi-peak and lo-peak counts and the angstrom listing. Debug mode
    // prints all of these even with the detailed flag off, and the raw on-peak counts as well.
    const Case cases[] = {
        {false, false, {m0, m1, w1}},
        {false, true, {m0, m1, m3, m4, w1, w2}},
        {true, false, {m0, m1, m2, m3, m4, w1, w2}},
    };
    // Only these titles are picked out of the log, in the order they were printed. Other lines are
    // ignored, but a title that is missing, repeated or out of order still fails the comparison.
    const std::vector<std::string> known = {m0, m1, m2, m3, m4, w1, w2};
    for (const Case& c : cases) {
        // Each case starts with an empty log, or the titles of the case before would be counted
        // again.
        op().logWindow.clear();
        Log.LogBuffer.clear();
        Log.WindowPending.clear();
        Flags.DebugMode = c.debug;
        RunOptions.UseDetailedFlag = c.detailed;
        view.Select({1, 2});
        SampleGetData(view, *records);
        std::vector<std::string> titles;
        const std::string log = Logged();
        std::size_t from = 0;
        for (auto at = log.find("\r\n"); at != std::string::npos; at = log.find("\r\n", from)) {
            const std::string line = log.substr(from, at - from);
            for (const std::string& k : known)
                if (line == k) titles.push_back(line);
            from = at + 2;
        }
        EXPECT_EQ(titles, c.titles) << c.debug << c.detailed;
        EXPECT_TRUE(op().boxes.empty());
    }
}

TEST(AnalyzeShowResults, TheGridsEndWithTheLastBasisTheSampleReports) {
    struct Case {
        bool oxide, atomic, formula;
        std::string caption;
    };
    // The flags are ranked, not exclusive: oxide with atomic gives atomic percent, and atomic with
    // formula gives the formula basis. The formula caption pads its number to two places, hence
    // the two blanks before 4.
    const Case cases[] = {
        {false, false, false, "Results in Elemental Weight Percent"},
        {true, false, false, "Results in Oxide Weight Percent"},
        {true, true, false, "Results in Atomic Percent"},
        {false, true, true, "Results Based on  4 Atoms of O"},
    };
    for (const Case& c : cases) {
        test::FakeAnalyzeView view;
        auto context = std::make_unique<AnalysisContext>();
        auto s = test::SmallSample(2, 1);
        s->DisplayAsOxideFlags = c.oxide;
        s->AtomicPercentFlags = c.atomic;
        s->FormulaElementFlags = c.formula;
        s->FormulaElements = "O";
        s->FormulaRatios = 4;
        s->CorrectedCounts.Redim(MAXCHAN + 1, MAXROW);
        context->Analysis.TotalPercent = 99.5f;
        AnalyzeShowResults(view, *context, *s);
        // Whatever flags are set, the view receives one table, not one for each basis.
        ASSERT_EQ(view.tables.size(), 1u);
        EXPECT_EQ(view.tables[0].DataType, c.caption);
        EXPECT_EQ(view.labels["LabelTotal"], "  99.500");
    }
}

// A batch shows its samples' results at a human pace: with the clock still,
// the first at once and nothing more until the batch ends, when the last
// sample analysed is shown; as the clock moves, about one a tenth of a
// second. A batch stopped part-way ends on the sample it stopped after.
class PacedResultsTest : public test::CoreTest {
protected:
    // Offers samples `from`..`to`, their totals 90 + the sample's number,
    // the clock moving `stepMs` between two.
    void Offer(PacedResults& paced, int from, int to, std::int64_t stepMs) {
        // The clock moves after each sample is offered, so sample k is offered (k - from) * stepMs
        // after the first one.
        for (int k = from; k <= to; ++k) {
            // The total identifies the sample in the label: sample 1 reads 91.000 and sample 500
            // reads 590.000.
            context->Analysis.TotalPercent = 90.0f + static_cast<float>(k);
            paced.Show(*context, *s);
            clock().Advance(stepMs);
        }
    }
    std::unique_ptr<AnalysisContext> context = std::make_unique<AnalysisContext>();
    // The corrected counts are sized here, once for all the samples offered, because the same
    // record is passed to Show each time and only the total changes.
    std::unique_ptr<SampleRecord> s = [] {
        auto sample = test::SmallSample(2, 1);
        sample->CorrectedCounts.Redim(MAXCHAN + 1, MAXROW);
        return sample;
    }();
};

TEST_F(PacedResultsTest, AStillClockShowsTheFirstSampleThenTheLastAtTheEnd) {
    test::FakeAnalyzeView view;
    PacedResults paced(view, view);
    // Sample 1 is shown at once. Samples 2 to 500 arrive at the same instant, so each replaces the
    // one waiting before it and only number 500 is left for Flush.
    Offer(paced, 1, 500, 0);
    ASSERT_EQ(view.tables.size(), 1u);
    EXPECT_EQ(view.labels["LabelTotal"], "  91.000");
    paced.Flush();
    ASSERT_EQ(view.tables.size(), 2u);
    EXPECT_EQ(view.labels["LabelTotal"], " 590.000");
    paced.Flush();  // nothing waits: nothing more is shown
    EXPECT_EQ(view.tables.size(), 2u);
}

TEST_F(PacedResultsTest, AMovingClockShowsAboutOneSampleATenthOfASecond) {
    struct Case {
        std::int64_t stepMs;
        std::size_t least, most;  // shows over 200 samples, the final one included
    };
    // With 7 ms steps a tenth of a second passes after 15 samples, so samples 1, 16 and so on to
    // 196 make 14 shows, and the flush of sample 200 makes 15. With 50 ms every second sample is
    // shown, 100 in all, plus the last. With 250 ms each sample is shown when offered and nothing
    // waits for the flush. The bounds leave room for one show either way where the pace drops
    // samples.
    const Case cases[] = {{7, 14, 16}, {50, 99, 101}, {250, 200, 200}};
    for (const Case& c : cases) {
        test::FakeAnalyzeView view;
        PacedResults paced(view, view);
        Offer(paced, 1, 200, c.stepMs);
        paced.Flush();
        EXPECT_GE(view.tables.size(), c.least) << c.stepMs;
        EXPECT_LE(view.tables.size(), c.most) << c.stepMs;
        // Whatever the pace, the label ends on sample 200, that is 90 + 200.
        EXPECT_EQ(view.labels["LabelTotal"], " 290.000") << c.stepMs;
    }
}

TEST_F(PacedResultsTest, AStoppedBatchEndsOnTheSampleItStoppedAfterAndTheNextStartsAfresh) {
    test::FakeAnalyzeView view;
    PacedResults paced(view, view);
    try {
        // Sample 1 is shown and sample 7 is left waiting, since the clock stands still.
        Offer(paced, 1, 7, 0);
        throw Abort{};  // Stop while the eighth sample is calculated
    } catch (const Abort&) {
        // The flush has to be made in the handler: the exception skips the normal end of the
        // batch, and without it the label would stay at 91.000 instead of 97.000.
        paced.Flush();
    }
    EXPECT_EQ(view.labels["LabelTotal"], "  97.000");
    // The clock has not moved since the first batch, so without the restart sample 20 would be
    // held back as too early. After it the sample is shown at once, with no flush.
    paced.Restart();
    Offer(paced, 20, 20, 0);
    EXPECT_EQ(view.labels["LabelTotal"], " 110.000");
}

TEST_F(SampleDataTest, CancellingTheStatusWindowStopsDataBetweenSamples) {
    Add(1, 5);
    Add(2, 1);
    ListAll();
    view.Select({1, 2});
    // The label names the sample about to load. The first sample is a standard and the second an
    // unknown, so "Un " matches when the second begins, and the cancellation falls after the first
    // table is shown.
    op().onProgressLabel = [](ProgressWindow window, const std::string& label) {
        if (label.find("Un ") != std::string::npos) StatusFormCancel(window);
    };
    // Cancelling ends the command with Abort and no message box; the table already shown stays.
    EXPECT_THROW(SampleGetData(view, *records), Abort);
    EXPECT_EQ(view.tables.size(), 1u);
    EXPECT_TRUE(op().boxes.empty());
}

TEST_F(SampleDataTest, SampleDeletionAsksAboutEachSampleUntilYesToAll) {
    const std::int16_t a = Add(2, 1), b = Add(2, 2), c = Add(2, 3);
    ListAll();
    view.Select({a, b, c});
    const std::string label = SampleGetString(a);
    // One answer is queued for three samples: YesToAll on the first covers the other two, so a
    // single question is recorded.
    op().allAnswers = {MsgBoxAllAnswer::YesToAll};
    SampleDeleteSample(1, view, *records);
    ASSERT_EQ(op().allBoxes.size(), 1u);
    EXPECT_EQ(op().allBoxes[0].title, "SampleDeleteSample");
    EXPECT_EQ(op().allBoxes[0].text, "Delete sample " + label + "?");
    for (std::int16_t row : {a, b, c}) {
        // The deletion must reach both the line statuses in the run file and the sample index in
        // memory; if they differed, the list would disagree with the stored data.
        EXPECT_EQ(StoredStatuses(row), (Statuses{0, 0, 0}));
        EXPECT_TRUE(SampleIndex.SampleDeletedFlags[row]);
    }
    // The list follows, keeping the selection; the grids show the last one.
    EXPECT_EQ(view.refreshes, 1);
    // The list counts from 0, so item 2 is the third sample; the asterisk marks it as deleted.
    EXPECT_NE(view.list.Items[2].find(" * "), std::string::npos);
    EXPECT_TRUE(view.list.Selected[2]);
    ASSERT_EQ(view.tables.size(), 1u);
    EXPECT_EQ(view.tables[0].Data[1][0], " 7 B");
}

// A sample whose deletion the run refuses is named in one box at the end:
// the others selected are still deleted, and it keeps its status.
TEST_F(SampleDataTest, ASampleWhoseDeletionIsRefusedIsNamedAndTheOthersAreDeleted) {
    const std::int16_t a = Add(2, 1), b = Add(2, 2), c = Add(2, 3);
    ListAll();
    view.Select({a, b, c});
    // The trigger makes the database reject updates to the lines of sample b alone, so one
    // deletion fails in the middle of the batch while those before and after it can succeed.
    ASSERT_TRUE(test::PlainSqlite(Files.RunFileName)
                    .Exec("CREATE TRIGGER refuseOne BEFORE UPDATE ON Line WHEN OLD.LineToRow = " + std::to_string(b) +
                          " BEGIN SELECT RAISE(ABORT, 'locked'); END"));
    op().allAnswers = {MsgBoxAllAnswer::YesToAll};
    SampleDeleteSample(1, view, *records);
    for (std::int16_t row : {a, c}) {
        EXPECT_EQ(StoredStatuses(row), (Statuses{0, 0, 0}));
        EXPECT_TRUE(SampleIndex.SampleDeletedFlags[row]);
    }
    // The index flag must stay unset along with the stored statuses; setting it before the write
    // succeeded would list b as deleted while its lines are still good.
    EXPECT_EQ(StoredStatuses(b), (Statuses{1, 1, 1}));
    EXPECT_FALSE(SampleIndex.SampleDeletedFlags[b]);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "SampleDeleteSample");
    EXPECT_NE(op().boxes[0].text.find(SampleGetString(b)), std::string::npos) << op().boxes[0].text;
    EXPECT_EQ(op().boxes[0].text.find(SampleGetString(a)), std::string::npos) << op().boxes[0].text;
    // The last sample deleted is shown.
    ASSERT_EQ(view.tables.size(), 1u);
    // The sample shown is c, the last one whose deletion went through.
    EXPECT_EQ(records->Sample.Numbers, 3);
    EXPECT_EQ(view.refreshes, 1);
}

// The sample shown after a deletion is not analysed: the totals of the
// sample analysed before it go.
TEST_F(SampleDataTest, DeletingASampleClearsTheTotalsOfTheOneAnalysedBefore) {
    const std::int16_t a = Add(2, 1);
    ListAll();
    view.Select({a});
    // These totals stand for an earlier analysis. No analysis runs in this test, so the command
    // itself has to clear them.
    records->Context.Analysis.TotalPercent = 99.87f;
    records->Context.Analysis.TotalOxygen = 43.2f;
    view.labels["LabelTotal"] = "  99.870";
    op().allAnswers = {MsgBoxAllAnswer::Yes};
    SampleDeleteSample(1, view, *records);
    for (const char* label : {"LabelTotal", "LabelTotalOxygen", "LabelZbar", "LabelExcess"})
        EXPECT_EQ(view.labels[label], "    .000") << label;
    // The record is cleared as well as the label, because the label is filled from this total
    // whenever results are shown.
    EXPECT_EQ(records->Context.Analysis.TotalPercent, 0.0f);
}

TEST_F(SampleDataTest, UndeletionTakesYesNoAndCancelSampleBySample) {
    const std::int16_t a = Add(1, 1), b = Add(2, 2), c = Add(2, 3), d = Add(2, 4);
    // Every sample starts with all its lines deleted, so a status of 1 below can only come from
    // the undeletion.
    for (std::int16_t row : {a, b, c, d}) DataChangeStatus(3, row);
    ListAll();
    view.Select({a, b, c, d});
    // Yes restores a, No leaves b, and Cancel at c ends the command. Sample d is not asked about,
    // which gives three questions for four samples.
    op().allAnswers = {MsgBoxAllAnswer::Yes, MsgBoxAllAnswer::No, MsgBoxAllAnswer::Cancel};
    const std::uint64_t before = RunFileChangeCount();
    SampleDeleteSample(2, view, *records);
    EXPECT_EQ(op().allBoxes.size(), 3u);
    EXPECT_EQ(op().allBoxes[1].text, "Undelete sample " + SampleGetString(b) + "?");
    EXPECT_EQ(StoredStatuses(a), (Statuses{1, 1, 1}));
    for (std::int16_t row : {b, c, d}) EXPECT_EQ(StoredStatuses(row), (Statuses{0, 0, 0}));
    // A standard changed: the file says so to what an analysis kept of it.
    EXPECT_NE(RunFileChangeCount(), before);
    // The last sample handled (answered No) is shown.
    ASSERT_EQ(view.tables.size(), 1u);
    // An answer of No still counts as handling the sample, while Cancel does not, so b is shown
    // and not c.
    EXPECT_EQ(records->Sample.Numbers, 2);
    EXPECT_EQ(view.refreshes, 1);
}

TEST_F(SampleDataTest, ASingleSampleWithoutLinesIsNotAskedAbout) {
    const std::int16_t empty = Add(2, 1, 0);
    const std::int16_t full = Add(2, 2);
    ListAll();
    view.Select({empty});
    // With one sample selected, having no lines is an error: a box explains it and Abort is thrown
    // before any question is put.
    EXPECT_THROW(SampleDeleteSample(1, view, *records), Abort);
    EXPECT_TRUE(op().allBoxes.empty());
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "SampleDeleteSample");
    EXPECT_EQ(op().boxes[0].text, "No sample data for " + SampleGetString(empty));

    // With two selected it is asked about like the other.
    view.Select({empty, full});
    // Two answers are needed here, as the empty sample no longer stops the command and takes up
    // the first one.
    op().allAnswers = {MsgBoxAllAnswer::Yes, MsgBoxAllAnswer::Yes};
    SampleDeleteSample(1, view, *records);
    EXPECT_EQ(op().allBoxes.size(), 2u);
    EXPECT_EQ(StoredStatuses(full), (Statuses{0, 0, 0}));
}

// Line deletion on the sample shown last.
class LineDeletionTest : public SampleDataTest {
protected:
    // Loads the sample as the data command does, because line deletion works on the sample in the
    // records and not on the list's selection. The status labels left by the loading are dropped.
    void Show(std::int16_t row) {
        ListAll();
        view.Select({row});
        SampleGetData(view, *records);
        op().analysisStatus.labels.clear();
    }
};

TEST_F(LineDeletionTest, TheQuestionNamesTheLinesAndTheSample) {
    Add(2, 1, 2);
    const std::int16_t row = Add(2, 2, 4);  // lines 3 to 6
    Show(row);
    view.selectedLines = {1, 2};
    op().answers = {MsgBoxAnswer::Yes};
    SampleDeleteLines(1, view, *records);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "SampleDeleteLines");
    EXPECT_EQ(op().boxes[0].text, "Delete line(s) 3, 4 in sample " + SampleGetString(row) + "?");
    // The second button, No, is the default, so pressing Enter deletes nothing.
    EXPECT_EQ(op().boxes[0].style, MsgBoxStyle::YesNo + MsgBoxStyle::Question + MsgBoxStyle::DefaultButton2);
    EXPECT_EQ(StoredStatuses(row), (Statuses{0, 0, 1, 1}));
    EXPECT_EQ(view.lineStatus, (std::vector<std::string>{"Line", " 3 B", " 4 B", " 5 G", " 6 G"}));
    EXPECT_EQ(view.refreshes, 1);

    view.selectedLines = {2};
    op().answers = {MsgBoxAnswer::Yes};
    SampleDeleteLines(2, view, *records);
    EXPECT_EQ(op().boxes[1].text, "Undelete line(s) 4 in sample " + SampleGetString(row) + "?");
    EXPECT_EQ(StoredStatuses(row), (Statuses{0, 1, 1, 1}));
}

TEST_F(LineDeletionTest, NoChangesNothingButTheStatusColumnIsRewritten) {
    const std::int16_t row = Add(1, 2, 3);
    Show(row);
    // Showing the sample has already filled the column. It is emptied here so that the text
    // checked below can only come from the deletion command.
    view.lineStatus.clear();
    view.selectedLines = {3};
    op().answers = {MsgBoxAnswer::No};
    SampleDeleteLines(1, view, *records);
    EXPECT_EQ(StoredStatuses(row), (Statuses{1, 1, 1}));
    EXPECT_EQ(view.lineStatus, (std::vector<std::string>{"Line", " 1 G", " 2 G", " 3 G"}));
}

TEST_F(LineDeletionTest, NothingSelectedOrNothingStoredIsRefused) {
    const std::int16_t row = Add(2, 1, 2);
    Show(row);
    // With no rows selected, the command warns and throws Abort instead of asking.
    EXPECT_THROW(SampleDeleteLines(1, view, *records), Abort);
    EXPECT_EQ(op().boxes.back().text, "Warning- no data lines are currently selected");
    EXPECT_EQ(op().boxes.back().style, MsgBoxStyle::Exclamation);

    // A combined sample holds lines of several samples under the first
    // one's numbers, and so may a sample no longer in the run: deleting its
    // lines would delete another sample's lines.
    const SampleRecord shown = records->Sample;
    // The first pass marks the sample as combined, the second gives it a number the run does not
    // hold. Each starts from the sample as shown, so the first change does not carry over, and
    // both end in the same message.
    for (int k = 0; k < 2; ++k) {
        records->Sample = shown;
        if (k == 0) records->Sample.CombinedSampleFlag = true;
        else records->Sample.Numbers = 99;
        view.selectedLines = {1};
        EXPECT_THROW(SampleDeleteLines(1, view, *records), Abort);
        EXPECT_EQ(op().boxes.back().title, "SampleDeleteLines");
        EXPECT_NE(op().boxes.back().text.find("combined sample"), std::string::npos);
    }
    EXPECT_EQ(StoredStatuses(row), (Statuses{1, 1}));
    // One warning and two refusals make three boxes, so no delete question was put in any of the
    // cases.
    EXPECT_EQ(op().boxes.size(), 3u);
}

}  // namespace
}  // namespace tarvelin
