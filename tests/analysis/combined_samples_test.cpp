/*
 * Checks how several samples are merged into one record that exists only in memory. The first
 * group of tests stores samples in a run through Store and hands their row numbers to
 * AnalyzeBuildCombined, which fills the combined record and notes what it left out. The second
 * group calls AnalyzeCombineSamples directly on records in memory, starting from a copy of the
 * first sample whose channel counts are set to zero. Stage 1 appends analysed channels and stage 2
 * specified ones, so stage 1 has to run for every sample before stage 2 starts.
 */
#include "analysis/combined_samples.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "analysis/analysis_driver.h"
#include "analysis_fixture.h"
#include "base/errors.h"
#include "base/files.h"
#include "database/run_fixture.h"
#include "database/sample_rows.h"
#include "database/samples.h"
#include "physics/type_helpers.h"

namespace tarvelin {
namespace {

using test::SmallSample;

// Samples of a run, each stored at the next row.
class CombinedSampleTest : public test::RunTest {
protected:
    void SetUp() override {
        RunTest::SetUp();
        test::NoCorrections();
    }
    // Stores `s` as the next row and returns the row.
    std::int16_t Store(SampleRecord& s) {
        for (int j = 1; j <= s.DataRows; ++j) s.Number[j] = static_cast<std::int16_t>(++lines);
        DataReplaceAddSample(0, ++rows, s);
        DataGetMDBIndex(Files.RunFileName);
        return rows;
    }
    std::unique_ptr<SampleRecord> combined = std::make_unique<SampleRecord>();
    // Scratch record for AnalyzeBuildCombined. The tests load rows into it again afterwards, so it
    // must not be expected to keep its contents across a build.
    std::unique_ptr<SampleRecord> working = std::make_unique<SampleRecord>();
    LeftOutSamples left;
    std::int16_t rows = 0;
    int lines = 0;

private:
    test::AnalysisGlobalsGuard globals_;
};

TEST_F(CombinedSampleTest, ChannelsKeepTheirConditionsAndALineIsGoodOnlyWhereEverySampleHasIt) {
    // A: Si and Fe at 15 kV on 10 lines. B: Mg, Fe (the same spectrometer
    // and crystal as A's) and Al at 5 kV on 8 lines, line 3 deleted.
    auto a = SmallSample(2, 10);
    a->Numbers = 3;
    a->Names = "A";
    auto b = SmallSample(4, 8);
    b->Numbers = 4;
    b->Names = "B";
    b->Symbol[1] = "Mg";
    b->Symbol[2] = "Fe";
    b->Symbol[3] = "Al";
    b->AnalyzedChannelCount = b->ChannelCount = 3;
    b->KiloVolts = 5;
    b->BeamCurrents = 50;
    for (int i = 1; i <= 3; ++i) b->KiloVoltsArray[i] = 5;
    for (int j = 1; j <= 8; ++j) {
        b->OnBeamCount[j] = 50 + static_cast<float>(j);
        b->OnCount[2][j] = 9999;  // B's Fe: must not replace A's
    }
    b->Status[3] = 0;
    // Set by hand to agree with the deleted line: 8 - 1 = 7.
    b->GoodDataRows = 7;
    const std::int16_t rowA = Store(*a), rowB = Store(*b);

    AnalyzeBuildCombined({rowA, rowB}, *combined, *working, left);
    const SampleRecord& c = *combined;
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "AnalyzeCombineSamples");
    EXPECT_EQ(op().boxes[0].text,
              "Warning: element Fe is already present in the combined sample and will not be loaded again");
    EXPECT_EQ(c.Names, "Combined samples (Un 3, Un 4), (A, B)");
    EXPECT_EQ(c.Types, 2);
    EXPECT_TRUE(c.CombinedConditionsFlag);
    ASSERT_EQ(c.AnalyzedChannelCount, 4);
    EXPECT_EQ(c.ChannelCount, 4);
    // A's channels come first and B's new ones follow in their own order, so B's channel 1 (Mg)
    // becomes 3 and its channel 3 (Al) becomes 4.
    const char* symbols[] = {"Si", "Fe", "Mg", "Al"};
    const float kiloVolts[] = {15, 15, 5, 5};
    for (int i = 1; i <= 4; ++i) {
        EXPECT_EQ(c.Symbol[i], symbols[i - 1]);
        EXPECT_EQ(c.KiloVoltsArray[i], kiloVolts[i - 1]) << i;
    }
    // Counts are indexed by channel, then line; the beam array below is indexed by line, then
    // channel. A's Fe count must survive here, not B's 9999.
    EXPECT_EQ(c.OnCount[2][1], a->OnCount[2][1]);
    EXPECT_EQ(c.OnCount[3][2], b->OnCount[1][2]);
    EXPECT_EQ(c.OnBeamCountsArray[2][3], 52);  // B's line beam for B's channels
    EXPECT_EQ(c.OnBeamCountsArray[2][1], 20);
    // The first sample's 10 line slots: 3 deleted in B, 9 and 10 not in B.
    EXPECT_EQ(c.DataRows, 10);
    for (int j = 1; j <= 10; ++j) EXPECT_EQ(c.Status[j] != 0, j != 3 && j <= 8) << j;
    EXPECT_EQ(c.GoodDataRows, 7);
}

TEST_F(CombinedSampleTest, ACombinedSampleIsNeverTakenForASampleOfTheRun) {
    auto a = SmallSample(1, 2);
    a->Numbers = 1;  // the run's real unknown 1
    auto st = SmallSample(1, 2);
    st->Types = 1;
    st->Numbers = 5;
    st->Sets = 2;
    st->Symbol[1] = "Mg";
    const std::int16_t rowA = Store(*a), rowSt = Store(*st);
    // The standard is passed first, so it leads the combined name and Mg becomes channel 1, with
    // Si as channel 2.
    AnalyzeBuildCombined({rowSt, rowA}, *combined, *working, left);
    EXPECT_EQ(combined->Names, "Combined samples (St 5 Set 2, Un 1), (glass, glass)");
    EXPECT_EQ(combined->Types, 2);
    // Row 0 means no row of the run matches, although unknown 1, one of the combined samples, is
    // stored there.
    EXPECT_EQ(SampleGetRowOfSample(*combined), 0);
    EXPECT_EQ(TypeLoadString(*combined), combined->Names);
    EXPECT_THROW(DataReplaceAddSample(1, rowA, *combined), Abort);
    EXPECT_EQ(LastBox().text, combined->Names + " exists only in memory and cannot be written to the run");
    // Reading the row back proves that the refusal came before anything was written: an
    // overwritten row would show Mg in channel 1 and two channels.
    DataGetMDBSample(rowA, *working);
    EXPECT_EQ(working->Symbol[1], "Si");  // unknown 1 as it was
    EXPECT_EQ(working->ChannelCount, 1);
}

TEST_F(CombinedSampleTest, WavescansAndSamplesWithoutGoodLinesAreLeftOut) {
    auto a = SmallSample(1, 2), w = SmallSample(1, 2), empty = SmallSample(1, 2), b = SmallSample(1, 2);
    w->Types = 3;
    // Each sample has an element of its own, so a channel taken from one that should be left out
    // would raise the channel count or displace Mg from channel 2.
    w->Symbol[1] = "Ca";
    empty->Symbol[1] = "Ti";
    empty->Status[1] = empty->Status[2] = 0;
    empty->GoodDataRows = 0;
    b->Symbol[1] = "Mg";
    for (SampleRecord* s : {a.get(), w.get(), empty.get(), b.get()}) s->Numbers = static_cast<std::int16_t>(rows + 1);
    const std::int16_t ra = Store(*a), rw = Store(*w), re = Store(*empty), rb = Store(*b);
    AnalyzeBuildCombined({ra, rw, re, rb}, *combined, *working, left);
    EXPECT_EQ(combined->AnalyzedChannelCount, 2);
    EXPECT_EQ(combined->Symbol[2], "Mg");
    // The sample whose every line is deleted is named; the wavescan is no
    // sample of the combination.
    DataGetMDBSample(re, *working);
    EXPECT_EQ(left.BoxText(), "Left out, every data line is deleted:\r\n" + TypeLoadString(*working));
}

// The merge itself, on records in memory.
class CombineChannelsTest : public test::AnalysisTest {};

TEST_F(CombineChannelsTest, TheFortyFirstAnalysedChannelFails) {
    auto twenty = SmallSample(20, 1), twentyOne = SmallSample(21, 1);
    // Elements may repeat between the two samples, and a repeated element on the same spectrometer
    // and crystal would be skipped. Separate motor numbers, 1 to 20 against 101 to 121, keep all
    // 41 channels distinct.
    for (int i = 1; i <= 21; ++i) {
        twenty->Motor[i] = static_cast<std::int16_t>(i);
        twentyOne->Motor[i] = static_cast<std::int16_t>(100 + i);
    }
    auto c = std::make_unique<SampleRecord>(*twenty);
    // Zero counts make the copy an empty combination that still has the first sample's other
    // settings.
    c->AnalyzedChannelCount = c->ChannelCount = 0;
    AnalyzeCombineSamples(1, *twenty, *c);
    EXPECT_THROW(AnalyzeCombineSamples(1, *twentyOne, *c), Abort);
    ASSERT_FALSE(op().boxes.empty());
    EXPECT_EQ(op().boxes.back().title, "AnalyzeCombineSamples");
    EXPECT_EQ(op().boxes.back().text, "Too many analyzed elements to combine into a single sample");
    // The failure does not undo the merge: 20 channels of the first sample and 20 of the second
    // are already in place when the 41st is refused.
    EXPECT_EQ(c->AnalyzedChannelCount, 40);
}

TEST_F(CombineChannelsTest, SpecifiedChannelsAndTheirSettingsFollowAndOrphanedSettingsAreCleared) {
    auto a = SmallSample(1, 1), b = SmallSample(1, 1);
    a->Symbol[2] = "O";
    // The analysed count stays at 1, which makes O in channel 2 a specified element.
    a->ChannelCount = 2;
    b->Symbol[1] = "Fe";
    b->Symbol[2] = "O";   // already there: skipped without a message
    b->Symbol[3] = "H";
    b->ElmPercent[3] = 0.5f;
    b->ChannelCount = 3;
    b->DifferenceElementFlags = true;
    b->DifferenceElements = "H";
    b->FormulaElementFlags = true;
    b->FormulaElements = "Zr";  // not among the channels
    b->FormulaRatios = 4;
    b->IntfElement[1][1] = "Ca";  // not analysed
    b->IntfStd[1][1] = 12;
    auto c = std::make_unique<SampleRecord>(*a);
    c->AnalyzedChannelCount = c->ChannelCount = 0;
    AnalyzeCombineSamples(1, *a, *c);
    AnalyzeCombineSamples(1, *b, *c);
    // The second stage starts once both samples have gone through the first, which leaves the
    // analysed Si and Fe in channels 1 and 2 and puts the specified O and H in 3 and 4.
    AnalyzeCombineSamples(2, *a, *c);
    AnalyzeCombineSamples(2, *b, *c);
    EXPECT_TRUE(op().boxes.empty());
    ASSERT_EQ(c->ChannelCount, 4);
    EXPECT_EQ(c->Symbol[3], "O");
    EXPECT_EQ(c->Symbol[4], "H");
    EXPECT_EQ(c->Xray[4], "");
    // The percentage moves with its element, from B's channel 3 to combined channel 4.
    EXPECT_EQ(c->ElmPercent[4], 0.5f);
    EXPECT_TRUE(c->DifferenceElementFlags);
    EXPECT_EQ(c->DifferenceElements, "H");
    // H is among the combined channels, so the difference setting stays. Zr is not, so the formula
    // flag and its element are both cleared.
    EXPECT_FALSE(c->FormulaElementFlags);
    EXPECT_EQ(c->FormulaElements, "");
    // B's Fe was channel 1 and is now channel 2, so its interference entry is looked up there. Ca
    // is not analysed, so the element and its standard number 12 are cleared together.
    EXPECT_EQ(c->IntfElement[1][2], "");
    EXPECT_EQ(c->IntfStd[1][2], 0);
}

}  // namespace
}  // namespace tarvelin
