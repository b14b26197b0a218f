// The correction working record and its small services.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "physics/fluorescence.h"
#include "physics/kept_zaf_fields.h"
#include "physics/physics_fixture.h"
#include "physics/zaf_record.h"

namespace tarvelin {
namespace {

using ZAFRecordTest = test::PhysicsTest;

// Exercises the correction record's helpers by filling a few fields by hand, making one call and
// reading the result. The fixture's tests work on its shared record, while the kept-field tests
// build their own or need none. Channels and rows count from 1, so an entry past the count in use
// serves as a probe: it holds a leftover that the helper has to clear or ignore.
TEST_F(ZAFRecordTest, InitClearsTheSetUpAndKeepsTheIterationState) {
    auto& r = *record;
    r.LineNumber = 3;
    r.EmitterCount = 2;
    r.RowCount = 3;
    r.AtomicNumber[41] = 26;
    r.LineEnergy[41][6] = 1;
    r.EdgeEnergy[2][9] = 1;
    r.MAC[41][41] = 5;
    r.Backscatter[1][40] = 0.9f;
    r.MissingMACs = {{1, 2}};
    r.KRatio[2] = 0.25f;
    r.Iteration = 7;
    r.Total = 0.99f;
    r.IonizationPotential[1] = 0.3f;
    r.DepthParameter[1][2] = 4;

    // Index 41 is filled although the counts are 2 and 3, so the reset must cover the arrays
    // beyond the rows in use.
    ZAFInitZAF(r);
    EXPECT_EQ(r.LineNumber, 0);
    EXPECT_EQ(r.EmitterCount, 0);
    EXPECT_EQ(r.RowCount, 0);
    EXPECT_EQ(r.AtomicNumber[41], 0);
    EXPECT_EQ(r.LineEnergy[41][6], 0);
    EXPECT_EQ(r.EdgeEnergy[2][9], 0);
    EXPECT_EQ(r.MAC[41][41], 0);
    EXPECT_EQ(r.Backscatter[1][40], 0);
    EXPECT_TRUE(r.MissingMACs.empty());
    EXPECT_EQ(r.KRatio[2], 0.25f);
    EXPECT_EQ(r.Iteration, 7);
    EXPECT_EQ(r.Total, 0.99f);
    EXPECT_EQ(r.IonizationPotential[1], 0.3f);
    EXPECT_EQ(r.DepthParameter[1][2], 4);
}

TEST_F(ZAFRecordTest, OxygenChannel) {
    SampleRecord sample;
    sample.ChannelCount = 3;
    sample.Symbol[1] = "si";
    sample.Symbol[2] = " O ";
    sample.Symbol[3] = "o";
    sample.Symbol[4] = "o";
    // The stale 9 proves that the call writes the field. " O " matches despite its case and
    // blanks, and the first match wins: 2, not 3.
    sample.OxygenChannel = 9;
    ZAFGetOxygenChannel(sample);
    EXPECT_EQ(sample.OxygenChannel, 2);
    sample.Symbol[2] = "fe";
    sample.Symbol[3] = "mg";
    ZAFGetOxygenChannel(sample);
    EXPECT_EQ(sample.OxygenChannel, 0) << "channels beyond the count do not hold oxygen";
}

TEST_F(ZAFRecordTest, MatrixMACIncludesTheOxygenRow) {
    auto& r = *record;
    r.EmitterCount = 2;
    r.RowCount = 3;
    r.Fraction[1] = 0.3f;
    r.Fraction[2] = 0.2f;
    r.Fraction[3] = 0.5f;
    r.MAC[1][1] = 100;
    r.MAC[1][2] = 200;
    r.MAC[1][3] = 1000;
    r.MAC[1][4] = 1e6f;  // beyond the rows in use
    // Sums fraction times coefficient over RowCount rows: 0.3 * 100 + 0.2 * 200 + 0.5 * 1000 =
    // 570. Stopping at EmitterCount, 2, would give 70.
    EXPECT_FLOAT_EQ(ZAFMatrixMAC(1, r), 30 + 40 + 500);
}

// Every record a memo keeps whole is compared to its last field.
TEST(KeptZAFFieldsTest, TheFieldListsOfTheCorrectionRecordsLeaveNoFieldOut) {
    EXPECT_EQ(KeptFieldsLeftOut<ZAFRecord>(), std::vector<std::string>{});
    EXPECT_EQ(KeptFieldsLeftOut<FluorescenceTables>(), std::vector<std::string>{});
}

// The rows past those in use are what an earlier set-up left: cleared in a
// per-row field and in both indices of a row-by-row one, the rest kept.
TEST(KeptZAFFieldsTest, TheRowsInUseClearEveryRowPastTheCount) {
    auto record = std::make_unique<ZAFRecord>();
    record->RowCount = 2;
    record->MeanZOverA = 0.45f;
    for (int i = 1; i <= MAXCHAN1; ++i) {
        record->KiloVolts[i] = 15.0f + static_cast<float>(i);
        record->LineEnergy[i][6] = 6.4f;
        // The value encodes its row and column, 202 for [2][2], so a cell copied from the wrong
        // place shows.
        for (int j = 1; j <= MAXCHAN1; ++j) record->MAC[i][j] = static_cast<float>(100 * i + j);
    }
    const auto inUse = RowsInUse(*record, 2);
    EXPECT_EQ(inUse->RowCount, 2);
    EXPECT_EQ(inUse->MeanZOverA, 0.45f);
    EXPECT_EQ(inUse->KiloVolts[2], 17.0f);
    EXPECT_EQ(inUse->KiloVolts[3], 0.0f);
    EXPECT_EQ(inUse->LineEnergy[2][6], 6.4f);
    EXPECT_EQ(inUse->LineEnergy[3][6], 0.0f);
    EXPECT_EQ(inUse->MAC[2][2], 202.0f);
    // Column 3 lies past the count in a row that is in use, and [3][1] is the reverse, so a clear
    // that handles one index fails here.
    EXPECT_EQ(inUse->MAC[2][3], 0.0f);
    EXPECT_EQ(inUse->MAC[3][1], 0.0f);
    EXPECT_EQ(inUse->MAC[MAXCHAN1][MAXCHAN1], 0.0f);
}

}  // namespace
}  // namespace tarvelin
