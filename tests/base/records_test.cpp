/*
 * Checks the resets of the sample record, the analysis record, the global lists and the counting
 * state. Each test puts telling values into fields, calls one reset, and then looks both at what
 * was cleared and, for the partial resets, at what has to survive. Resting values are not all
 * zero: several factors go to 1, some flags go to true, and count times come from the settings in
 * force at the moment of the call.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "base/analysis_record.h"
#include "base/errors.h"
#include "base/program_data.h"
#include "base/run_lists.h"
#include "base/sample_record.h"
#include "base/settings.h"
#include "support/fixtures.h"

namespace tarvelin {
namespace {

// Holds the globals these tests change. ProgramData is not among them, so the test that alters it
// puts it back itself.
class RecordsTest : public test::CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        // The on-peak, off-peak, wavescan, peaking and quick scan times all differ, so a field
        // filled from the wrong setting fails its check. 0.25 is exact in single precision and can
        // be compared for equality.
        Settings.DefaultOnPeakCountTime = 20;
        Settings.DefaultOffPeakCountTime = 7;
        Settings.DefaultWavescanCountTime = 3;
        Settings.DefaultPeakingCountTime = 4;
        Settings.DefaultQuickscanCountTime = 0.25f;
    }
    // Members are built before SetUp runs, so these take the globals before the count times above
    // are written.
    test::Restore<ProgramSettings> savedSettings_{Settings};
    test::Restore<SampleIndexTable> savedIndex_{SampleIndex};
    test::Restore<RunStandardTable> savedStandards_{RunStandardList};
    test::Restore<StandardIndexTable> savedStandardIndex_{StandardIndex};
    test::Restore<CountingState> savedCounting_{Counting};
};

// A sample record with something in every group of fields.
std::unique_ptr<SampleRecord> FilledSample() {
    // The values below differ from what a reset leaves, so a field that the reset skips shows up.
    auto s = std::make_unique<SampleRecord>();
    s->Numbers = 5;
    s->Types = 2;
    s->Names = "basalt";
    // Zero is deliberate: a reset puts the not-analysed value here, so a plain zero fill would be
    // caught.
    s->BeamSizes = 0;
    s->MultipleSetupCount = 2;
    s->MultipleSetupNumbers = {3, 4};
    s->FidDescription = "set 1";
    s->FidPositions[2][3] = 1.5f;
    // Sizing the array makes it non-empty; the reset has to release it, not just zero its
    // elements.
    s->WeightPercent.Redim(MAXCHAN, MAXROW);
    s->BeamDeflectionFlags = true;
    s->Magnification = 400;
    s->VolatileFitSlope[3] = -0.2f;
    s->CorrectedCounts.Redim(MAXCHAN + 1, MAXROW);
    s->IntePositions.Redim(5, MAXCHAN, MAXROW);
    s->DataRows = 3;
    s->ChannelCount = 2;
    s->Status[2] = -1;
    s->Symbol[40] = "Fe";
    s->OnCount[40][50] = 1234;
    s->UnknownMaxCount[50][40] = 9;
    // Rests at 1, so the changed value is something other than 1.
    s->SpecifiedAreaPeakFactor[7] = 0.9f;
    s->LastOnCountTime[7] = 99;
    s->MANStdAssign[16][1] = 12;
    s->OxygenChannel = 4;
    return s;
}

TEST_F(RecordsTest, InitSampleResetsTheWholeRecord) {
    auto s = FilledSample();
    InitSample(*s);

    EXPECT_EQ(s->Numbers, 0);
    EXPECT_EQ(s->Types, 0);
    EXPECT_EQ(s->Names, "");
    // The expected value is read from ProgramData, not written out, since the reset follows
    // whatever is set there.
    EXPECT_EQ(s->BeamSizes, ProgramData.NotAnalyzedValue);
    EXPECT_EQ(s->DataRows, 0);
    EXPECT_EQ(s->ChannelCount, 0);
    EXPECT_EQ(s->OxygenChannel, 0);
    EXPECT_EQ(s->Status[2], 0);
    // Nothing of the sample held before shows through.
    EXPECT_EQ(s->MultipleSetupCount, 0);
    // The list itself has to be emptied along with its count, or the old setup numbers would
    // remain behind a count of zero.
    EXPECT_TRUE(s->MultipleSetupNumbers.empty());
    EXPECT_EQ(s->FidDescription, "");
    EXPECT_EQ(s->FidPositions[2][3], 0);
    EXPECT_TRUE(s->WeightPercent.Empty());
    EXPECT_FALSE(s->BeamDeflectionFlags);
    EXPECT_EQ(s->Magnification, 0);
    EXPECT_EQ(s->VolatileFitSlope[3], 0);
    EXPECT_TRUE(s->CorrectedCounts.Empty());
    EXPECT_TRUE(s->IntePositions.Empty());

    for (int chan = 1; chan <= MAXCHAN; ++chan) {
        EXPECT_EQ(s->Symbol[chan], "");
        // These rest at 1, not 0, as do the first two slope coefficients; the polynomial
        // coefficients checked below rest at 0.
        EXPECT_EQ(s->SpecifiedAreaPeakFactor[chan], 1);
        EXPECT_EQ(s->BackgroundExponentialBase[chan], 1);
        EXPECT_EQ(s->BackgroundSlopeCoefficients[1][chan], 1);
        EXPECT_EQ(s->BackgroundSlopeCoefficients[2][chan], 1);
        EXPECT_EQ(s->BackgroundPolynomialCoefficients[3][chan], 0);
        EXPECT_EQ(s->LastCountFactor[chan], 1);
        EXPECT_EQ(s->LastMaxCount[chan], 100000000);
        EXPECT_EQ(s->LastOnCountTime[chan], 20);
        // One off-peak setting feeds both the high and the low side.
        EXPECT_EQ(s->LastHiCountTime[chan], 7);
        EXPECT_EQ(s->LastLoCountTime[chan], 7);
        EXPECT_EQ(s->LastWaveCountTime[chan], 3);
        EXPECT_EQ(s->LastPeakCountTime[chan], 4);
        EXPECT_EQ(s->LastQuickCountTime[chan], 0.25f);
        EXPECT_EQ(s->MANStdAssign[16][chan], 0);
        for (int line = 1; line <= MAXROW; ++line) {
            EXPECT_EQ(s->OnCount[chan][line], 0);
            EXPECT_EQ(s->UnknownMaxCount[line][chan], 0);
        }
    }
}

// The blank record a reset copies follows every default it takes, changed
// between two resets.
TEST_F(RecordsTest, InitSampleTakesTheDefaultsOfTheMoment) {
    // Each row changes one default and looks only at the fields fed by it. Changes pile up from
    // row to row, which does no harm because no row looks at another's field.
    const struct {
        const char* what;
        std::function<void()> change;
        std::function<bool(const SampleRecord&)> took;
    } cases[] = {
        {"on-peak time", [] { Settings.DefaultOnPeakCountTime = 31; },
         [](const SampleRecord& s) { return s.LastOnCountTime[7] == 31; }},
        {"off-peak time", [] { Settings.DefaultOffPeakCountTime = 32; },
         [](const SampleRecord& s) { return s.LastHiCountTime[7] == 32 && s.LastLoCountTime[7] == 32; }},
        {"wavescan time", [] { Settings.DefaultWavescanCountTime = 33; },
         [](const SampleRecord& s) { return s.LastWaveCountTime[7] == 33; }},
        {"peaking time", [] { Settings.DefaultPeakingCountTime = 34; },
         [](const SampleRecord& s) { return s.LastPeakCountTime[7] == 34; }},
        {"quick scan time", [] { Settings.DefaultQuickscanCountTime = 35; },
         [](const SampleRecord& s) { return s.LastQuickCountTime[7] == 35; }},
        {"maximum count", [] { ProgramData.DefaultMaxCount = 36; },
         [](const SampleRecord& s) { return s.LastMaxCount[7] == 36; }},
        {"not-analysed value", [] { ProgramData.NotAnalyzedValue = 37; },
         [](const SampleRecord& s) { return s.BeamSizes == 37; }},
    };
    // A copy taken by hand. The loop uses EXPECT, not ASSERT, so a failed row still reaches the
    // line that puts it back.
    const ProgramDataState data = ProgramData;
    auto s = std::make_unique<SampleRecord>();
    for (const auto& c : cases) {
        // This first reset makes sure a blank record exists with the old default. Without it the
        // blank might be built only after the change, and a stale copy would go unnoticed.
        InitSample(*s);
        c.change();
        InitSample(*s);
        EXPECT_TRUE(c.took(*s)) << c.what;
    }
    ProgramData = data;
}

// The counts kept are those of the record, such as ChannelCount. The channel's own count lines are
// cleared with it.
TEST_F(RecordsTest, InitElementResetsOneChannelAndKeepsTheCounts) {
    auto s = FilledSample();
    s->Symbol[39] = "Si";
    InitElement(40, *s);
    EXPECT_EQ(s->Symbol[40], "");
    EXPECT_EQ(s->OnCount[40][50], 0);
    EXPECT_EQ(s->UnknownMaxCount[50][40], 0);
    // The neighbouring channel shows that the reset does not spill over.
    EXPECT_EQ(s->Symbol[39], "Si");
    EXPECT_EQ(s->ChannelCount, 2);
    EXPECT_EQ(s->Names, "basalt");
}

TEST_F(RecordsTest, InitElementRefusesAChannelOutsideTheRecord) {
    // Channels start at 1, so 0 is refused as well as 41, the first one past the end.
    for (int chan : {0, 41, -1}) {
        auto s = FilledSample();
        // Emptied on each pass so that the single box found below is the one for this channel.
        op().boxes.clear();
        EXPECT_THROW(InitElement(chan, *s), Abort) << chan;
        ASSERT_EQ(op().boxes.size(), 1u);
        EXPECT_EQ(op().boxes[0].title, "InitElement");
        EXPECT_EQ(op().boxes[0].text, "Invalid channel number");
        EXPECT_EQ(op().boxes[0].style, 48);
        // The check has to come before the first write, so a refused call leaves the record as it
        // was.
        EXPECT_EQ(s->Symbol[40], "Fe") << "record unchanged";
    }
}

// A partial reset: the percents, counts, factors and betas of the standards go back to rest, while
// the MAN data, the count times and the reload flag stay.
TEST_F(RecordsTest, InitStandardsResetsTheStandardPart) {
    auto a = std::make_unique<AnalysisRecord>();
    a->StdPercents[48][40] = 50;
    a->StdZbars[1] = 12;
    a->StdCounts[3] = 100;
    a->StdKFactors[3] = 2;
    a->StdIntfCounts[4][40] = 5;
    a->StdAssignedBetas[2] = 3;
    a->MANStdCounts[1][1] = 77;
    a->MANCoefficients[2][5] = 0.5f;
    a->StdCountTimes[1] = 10;
    a->ReloadFlag = true;
    InitStandards(*a);

    // The test never sizes these arrays itself, so a record that has been through InitStandards
    // can be indexed at once. The line arrays have one row more than there are channels.
    EXPECT_EQ(a->LineWtPercents.Rows(), MAXCHAN + 1);
    EXPECT_EQ(a->LineWtPercents.Columns(), MAXROW);
    EXPECT_EQ(a->LineConvertedPercents.Rows(), MAXCHAN + 1);
    EXPECT_EQ(a->StdFactors.Extent1(), MAXCHAN);
    EXPECT_EQ(a->StdFactors.Extent2(), MAXSTD);
    EXPECT_EQ(a->StdFactors.Extent3(), 6);
    for (int chan = 1; chan <= MAXCHAN; ++chan)
        for (int std = 1; std <= MAXSTD; ++std) {
            // Betas and factors rest at 1 and take the channel first; StdPercents rests at 0 and
            // takes the standard first.
            EXPECT_EQ(a->StdBetas(chan, std), 1);
            EXPECT_EQ(a->StdFactors(chan, std, 6), 1);
            EXPECT_EQ(a->StdPercents[std][chan], 0);
        }
    EXPECT_EQ(a->StdZbars[1], 0);
    EXPECT_EQ(a->StdCounts[3], 0);
    EXPECT_EQ(a->StdKFactors[3], 0);
    EXPECT_EQ(a->StdIntfCounts[4][40], 0);
    EXPECT_EQ(a->StdAssignedBetas[2], 0);
    // Not part of the standard reset.
    EXPECT_EQ(a->MANStdCounts[1][1], 77);
    EXPECT_EQ(a->MANCoefficients[2][5], 0.5f);
    EXPECT_EQ(a->StdCountTimes[1], 10);
    EXPECT_TRUE(a->ReloadFlag);
}

// Ratios and totals go to 0, factors and betas to 1. The weight percents survive along with the
// two iteration counts, so a caller that wants those cleared must do it separately.
TEST_F(RecordsTest, InitLineResetsTheLineAndKeepsIterations) {
    auto a = std::make_unique<AnalysisRecord>();
    a->TotalPercent = 99;
    a->FeCharge = 2;
    a->UnkKRatios[40] = 0.3f;
    a->UnkFactors[6][1] = 0.8f;
    a->Betas[2] = 0.7f;
    a->ZAFIterations = 5;
    a->MANIterations = 2;
    a->WtPercents[1] = 12;
    InitLine(*a);
    EXPECT_EQ(a->TotalPercent, 0);
    EXPECT_EQ(a->FeCharge, 0);
    EXPECT_EQ(a->UnkKRatios[40], 0);
    EXPECT_EQ(a->UnkFactors[6][1], 1);
    EXPECT_EQ(a->Betas[2], 1);
    EXPECT_EQ(a->ZAFIterations, 5);
    EXPECT_EQ(a->MANIterations, 2);
    EXPECT_EQ(a->WtPercents[1], 12);
}

TEST_F(RecordsTest, ListResets) {
    RunStandardList.NumberOfStandards = 3;
    // Entry 48 lies beyond the three standards in use. A reset that cleared only the entries up to
    // the count would leave it behind; the two index tables are tried the same way, at 1000 and
    // 2000.
    RunStandardList.StandardNumbers[48] = 7;
    RunStandardList.StandardNames[1] = "Fe metal";
    InitStandard();
    EXPECT_EQ(RunStandardList.NumberOfStandards, 0);
    EXPECT_EQ(RunStandardList.StandardNumbers[48], 0);
    EXPECT_EQ(RunStandardList.StandardNames[1], "");

    StandardIndex.StandardIndexCount = 1000;
    StandardIndex.StandardIndexNumbers[1000] = 5;
    StandardIndex.StandardIndexDescriptions[1] = "x";
    InitStandardIndex();
    EXPECT_EQ(StandardIndex.StandardIndexCount, 0);
    EXPECT_EQ(StandardIndex.StandardIndexNumbers[1000], 0);
    EXPECT_EQ(StandardIndex.StandardIndexDescriptions[1], "");

    SampleIndex.NumberOfSamples = 5;
    SampleIndex.SampleDeletedFlags[2000] = false;
    SampleIndex.SampleNames[1] = "x";
    InitSampleIndex();
    EXPECT_EQ(SampleIndex.NumberOfSamples, 0);
    // An empty row counts as deleted, so the flags rest at true, not false. ASSERT stops at the
    // first wrong row, keeping a failure from printing one message for each.
    for (int row = 1; row <= MAXSAMPLE; ++row) ASSERT_TRUE(SampleIndex.SampleDeletedFlags[row]) << row;
    EXPECT_EQ(SampleIndex.SampleNames[1], "");
}

TEST_F(RecordsTest, InitRealTimeWaitsForNewReadings) {
    Counting.ScalerCounts[9] = 100;
    Counting.ScalerCountTimes[1] = 10;
    // Set to the opposite of its resting value, as are the idle and done flags below.
    Counting.ScalerCountsRead[3] = false;
    Counting.FaradayCurrent = 30;
    Counting.FaradayIdle = false;
    Counting.FaradayDone = true;
    Counting.AbsorbedTime = 1;
    Counting.AbsorbedIdle = false;
    Counting.AbsorbedDone = true;
    InitRealTime();
    for (int i = 1; i <= MAXSCALERS; ++i) {
        // The scalers are marked as read although their counts are zero. The Faraday and absorbed
        // readings rest as idle and not done.
        EXPECT_TRUE(Counting.ScalerCountsRead[i]);
        EXPECT_EQ(Counting.ScalerCounts[i], 0);
        EXPECT_EQ(Counting.ScalerCountTimes[i], 0);
    }
    EXPECT_EQ(Counting.FaradayCurrent, 0);
    EXPECT_TRUE(Counting.FaradayIdle);
    EXPECT_FALSE(Counting.FaradayDone);
    EXPECT_EQ(Counting.AbsorbedTime, 0);
    EXPECT_TRUE(Counting.AbsorbedIdle);
    EXPECT_FALSE(Counting.AbsorbedDone);
}

}  // namespace
}  // namespace tarvelin
