// Standard and unknown acquisition end to end on the simulated instrument:
// the per-spectrometer states, count times, the stored line and its limits.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/sample_rows.h"
#include "sample_acquisition_fixture.h"

namespace tarvelin {
namespace {

class SampleAcquisition : public test::SampleAcquisitionTest {};

TEST_F(SampleAcquisition, AStandardIsAcquiredStoredAndReloaded) {
    const std::int16_t row = Add(Sample(1, "Iron", 102));
    Start();
    ASSERT_TRUE(Flags.SampleInProgress);
    const int ticks = RunToEnd();
    EXPECT_FALSE(Flags.SampleInProgress);
    EXPECT_LT(ticks, 20000);
    const SampleRecord s = Row(row);
    ASSERT_EQ(s.DataRows, 1);
    EXPECT_GT(s.OnCount[1][1], 0);
    EXPECT_EQ(op().beeps, 1);
}

}  // namespace
}  // namespace tarvelin
