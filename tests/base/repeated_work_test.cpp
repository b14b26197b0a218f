// When work kept for a batch of samples counts as stale.

#include <gtest/gtest.h>

#include "base/log.h"
#include "base/operator.h"
#include "base/repeated_work.h"

namespace tarvelin {
namespace {

TEST(RepeatedWorkTest, NothingIsKeptOutsideABatchAndEachBatchStartsAfresh) {
    EXPECT_EQ(RepeatedWorkGeneration(), 0u);
    std::uint64_t first = 0;
    {
        const RepeatedWorkScope batch;
        first = RepeatedWorkGeneration();
        EXPECT_NE(first, 0u);
        {
            // An analysis inside a batch shares what the batch kept.
            const RepeatedWorkScope inner;
            EXPECT_EQ(RepeatedWorkGeneration(), first);
        }
        EXPECT_EQ(RepeatedWorkGeneration(), first);
        // The operator had control: what was kept may be stale.
        ForgetRepeatedWork();
        EXPECT_NE(RepeatedWorkGeneration(), first);
        EXPECT_NE(RepeatedWorkGeneration(), 0u);
    }
    EXPECT_EQ(RepeatedWorkGeneration(), 0u);
    const RepeatedWorkScope next;
    EXPECT_NE(RepeatedWorkGeneration(), first);
}

TEST(RepeatedWorkTest, AWriteToTheLogOrAUseOfTheOperatorIsAnOutwardEvent) {
    const OutwardEvents quiet;
    EXPECT_TRUE(quiet.None());
    const LogWindowState saved = Log;
    const OutwardEvents logged;
    IOWriteLog("a line");
    EXPECT_FALSE(logged.None());
    Log = saved;
    const OutwardEvents asked;
    Operator();
    EXPECT_FALSE(asked.None());
}

}  // namespace
}  // namespace tarvelin
