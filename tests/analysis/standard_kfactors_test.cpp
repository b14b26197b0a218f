/*
 * Checks how a standard from the standards database is laid over a sample's channels, and how
 * standards are looked up and missing elements filled in around the k-factor step. The fixture
 * builds a small database and a three-channel sample, Si ka, Si kb and Fe ka, assigned to quartz
 * throughout. UpdateCalculateUpdateStandard is tested on its own; UpdateStdKfacs and
 * UpdateStdElements work with the run's standard list, so their tests fill that list and call
 * InitStandards first.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "analysis/standard_kfactors.h"
#include "analysis_fixture.h"
#include "base/config_tables.h"
#include "base/errors.h"
#include "base/program_data.h"
#include "base/run_lists.h"
#include "database/database_fixture.h"

namespace tarvelin {
namespace {

// A standards database holding quartz (14) and a Si-free standard (30).
class StandardSampleTest : public test::DatabaseTest {
protected:
    // ElementSymbols is indexed by atomic number and XrayNames counts from 1, hence lines[x - 1].
    // The percents of each standard add up to 100: 46.74 + 53.26 and 60.3 + 39.7.
    void SetUp() override {
        DatabaseTest::SetUp();
        test::NoCorrections();
        Tables.ElementSymbols[8] = "o";
        Tables.ElementSymbols[14] = "si";
        Tables.ElementSymbols[26] = "fe";
        Tables.ElementSymbols[12] = "mg";
        const char* lines[] = {"ka", "kb", "la", "lb", "ma", "mb"};
        for (int x = 1; x <= 6; ++x) Vocabularies.XrayNames[x] = lines[x - 1];
        for (const char* file : {"XLINE.DAT", "XEDGE.DAT", "XFLUR.DAT"}) CopyShippedFile(file);
        Tables.ElementCations[8] = 1;
        test::MakeStandardDatabase(folder() + "STANDARD.MDB", {{14, "Quartz", {{"si", 46.74f}, {"o", 53.26f}}},
                                                              {30, "Periclase", {{"mg", 60.3f}, {"o", 39.7f}}}});
        // Si ka, Si kb and Fe ka at 15 kV, 40 degrees.
        sample->Symbol[2] = "Si";
        sample->Xray[2] = "kb";
        sample->Symbol[3] = "Fe";
        sample->Xray[3] = "ka";
        sample->Motor[3] = 2;
        sample->Crystal[3] = "LIF";
        sample->KiloVoltsArray[3] = 20;
        sample->NumCat[3] = 2;
        sample->NumOxd[3] = 3;
        for (int i = 1; i <= 3; ++i) sample->StdAssign[i] = 14;
    }

    std::unique_ptr<SampleRecord> sample = test::SmallSample(3, 1);
    std::unique_ptr<SampleRecord> standard = std::make_unique<SampleRecord>();

private:
    test::AnalysisGlobalsGuard globals_;
    // The Restore members take their copies when the fixture is constructed, which is before SetUp
    // edits the globals, so the state put back is the one from before the test.
    test::Restore<ConfigTables> tables_{Tables};
    test::Restore<VocabularyLists> vocabularies_{Vocabularies};
    test::Restore<SampleIndexTable> index_{SampleIndex};
    test::Restore<RunStandardTable> list_{RunStandardList};
};

TEST_F(StandardSampleTest, TheStandardCarriesTheSamplesLinesAndConditions) {
    UpdateCalculateUpdateStandard(14, *sample, *standard);
    ASSERT_TRUE(op().boxes.empty()) << op().boxes[0].text;
    const SampleRecord& s = *standard;
    // Quartz brings si and o; the sample's Fe ka and Si kb are added, which makes four channels.
    // The three with an X-ray line are the analysed ones and come first, leaving o as channel 4.
    ASSERT_EQ(s.ChannelCount, 4);
    ASSERT_EQ(s.AnalyzedChannelCount, 3);
    struct Expected {
        const char* symbol;
        const char* xray;
        float percent, kiloVolts;
    } expected[] = {
        {"si", "ka", 46.74f, 15},  // its own element, on the sample's first Si line
        {"Fe", "ka", 1e-8f, 20},   // not in the standard: a trace, at the channel's conditions
        {"Si", "kb", 46.74f, 15},  // a second line of the same element: the same percent
        {"o", "", 53.26f, 0},      // not measured: specified
    };
    for (int i = 1; i <= 4; ++i) {
        const Expected& e = expected[i - 1];
        EXPECT_EQ(s.Symbol[i], e.symbol) << i;
        EXPECT_EQ(s.Xray[i], e.xray) << i;
        EXPECT_FLOAT_EQ(s.ElmPercent[i], e.percent) << i;
        // Zero in the table marks a channel whose voltage is not compared, here the specified
        // oxygen.
        if (e.kiloVolts > 0) {
            EXPECT_FLOAT_EQ(s.KiloVoltsArray[i], e.kiloVolts) << i;
        }
    }
    // Fe is channel 3 of the sample but channel 2 of the standard, so finding the 2 and 3 from
    // SetUp here shows that these values follow the element and not the channel number.
    EXPECT_EQ(s.NumCat[2], 2);
    EXPECT_EQ(s.NumOxd[2], 3);

    // A second line left out of the quantification is carried as a trace.
    sample->DisableQuantFlag[2] = 1;
    UpdateCalculateUpdateStandard(14, *sample, *standard);
    EXPECT_FLOAT_EQ(standard->ElmPercent[3], 1e-8f);
}

TEST_F(StandardSampleTest, StandardsMissingFromTheAssignmentsOrTheRunStopTheKFactors) {
    SampleIndex.NumberOfSamples = 1;
    RunStandardList.NumberOfStandards = 1;
    // Only standard 30 is in the run while the channels point to 14, so even the unchanged sample
    // must fail. The first case therefore also checks that the missing assignment on channel 1 is
    // reported before the lookup of 14.
    RunStandardList.StandardNumbers[1] = 30;
    AnalysisRecord analysis;
    InitStandards(analysis);
    struct Case {
        const char* what;
        void (*change)(SampleRecord&);
        const char* begins;
    } cases[] = {
        {"unassigned", [](SampleRecord& s) { s.StdAssign[1] = 0; },
         "No standard assigned for Si in sample Un    1 glass. Make sure that all elements are assigned"},
        {"not in the run", [](SampleRecord&) {},
         "Standard number  14, the assigned standard for Si ka, does not exist in this run. Change the standard"},
        {"MAN standard not in the run",
         [](SampleRecord& s) {
             for (int i = 1; i <= 3; ++i) s.StdAssign[i] = 0;
             s.AnalyzedChannelCount = 0;
         },
         nullptr},
    };
    for (const Case& c : cases) {
        op().boxes.clear();
        // Each case edits its own copy, so a cleared assignment does not reach the next case.
        auto s = std::make_unique<SampleRecord>(*sample);
        c.change(*s);
        if (c.begins == nullptr) {
            UpdateStdKfacs(analysis, *s, *standard);  // no analysed channel: nothing to compute
            EXPECT_TRUE(op().boxes.empty()) << c.what;
            continue;
        }
        EXPECT_THROW(UpdateStdKfacs(analysis, *s, *standard), Abort) << c.what;
        ASSERT_EQ(op().boxes.size(), 1u) << c.what;
        EXPECT_EQ(op().boxes[0].title, "UpdateStdKfacs");
        // rfind with position 0 matches at the start or not at all, so the wording after the given
        // beginning is left open.
        EXPECT_EQ(op().boxes[0].text.rfind(c.begins, 0), 0u) << c.what << ": " << op().boxes[0].text;
    }
}

TEST_F(StandardSampleTest, AStandardAnalysedAsAnUnknownGainsItsUnmeasuredElementsAndOxygen) {
    SampleIndex.NumberOfSamples = 1;
    RunStandardList.NumberOfStandards = 1;
    RunStandardList.StandardNumbers[1] = 30;
    AnalysisRecord analysis;
    InitStandards(analysis);
    sample->Types = 1;
    sample->Numbers = 30;
    sample->OxideOrElementals = 2;
    UpdateStdElements(analysis, *sample, *standard);
    ASSERT_TRUE(op().boxes.empty()) << op().boxes[0].text;
    // Three measured channels become five: mg and o are appended, and o appears once. The first
    // index of StdPercents is the position in the run's standard list, so [1][4] is mg in standard
    // 30.
    ASSERT_EQ(sample->ChannelCount, 5);
    EXPECT_EQ(sample->Symbol[4], "mg");
    EXPECT_EQ(sample->Xray[4], "");
    EXPECT_EQ(sample->Symbol[5], "o");
    EXPECT_FLOAT_EQ(analysis.StdPercents[1][4], 60.3f);
    EXPECT_FLOAT_EQ(analysis.StdPercents[1][1], 1e-8f);  // Si is not in periclase

    // Oxide results of a full sample cannot take the oxygen channel.
    auto full = test::SmallSample(MAXCHAN, 1);
    full->OxideOrElementals = 1;
    full->Numbers = 7;
    bool added = false;
    // All MAXCHAN channels are taken, so oxygen has no free slot and the call has to abort.
    EXPECT_THROW(UpdateAddCalculatedOxygen(added, *full), Abort);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].text, "Too many elements in sample number  7");
}

}  // namespace
}  // namespace tarvelin
