// The flags file shared by the running instances of the program.

#include <gtest/gtest.h>

#include "instrument/process_flags.h"
#include "support/fixtures.h"

namespace tarvelin {
namespace {

class ProcessFlagsTest : public test::ProgramFolderTest {};

TEST_F(ProcessFlagsTest, AMissingFileStartsAsTwelveZeros) {
    EXPECT_TRUE(RealtimeProcessFlagsGet(2, 0));
    EXPECT_EQ(ReadFile("PROCESS.DAT"), "0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n");
}

TEST_F(ProcessFlagsTest, ASetKeepsEveryOtherFlag) {
    WriteFile("PROCESS.DAT", "1, 0 7 0 0 0 0 0 0 0 0 9\n");
    RealtimeProcessFlagsSet(2, 1);
    EXPECT_EQ(ReadFile("PROCESS.DAT"), "1\n1\n7\n0\n0\n0\n0\n0\n0\n0\n0\n9\n");
    EXPECT_TRUE(RealtimeProcessFlagsGet(1, 1));
    EXPECT_FALSE(RealtimeProcessFlagsGet(1, 2));
}

TEST_F(ProcessFlagsTest, ABadFileIsRemovedWithAMessageAndStartsAfreshNextTime) {
    struct Case {
        const char* content;
        const char* message;
    };
    const Case cases[] = {
        {"0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n", "Missing process flag 12 in "},
        {"0\n0\nx\n0\n0\n0\n0\n0\n0\n0\n0\n0\n", "Process flag 3 is not a number (x) in "},
    };
    for (const Case& c : cases) {
        WriteFile("PROCESS.DAT", c.content);
        EXPECT_THROW(RealtimeProcessFlagsGet(1, 0), Abort);
        EXPECT_EQ(op().boxes.back().title, "RealtimeProcessFlagsGet");
        EXPECT_EQ(op().boxes.back().text, c.message + Files.ProcessFile);
        EXPECT_EQ(ReadFile("PROCESS.DAT"), "");
        EXPECT_TRUE(RealtimeProcessFlagsGet(1, 0));
    }
    EXPECT_THROW(RealtimeProcessFlagsSet(13, 1), Abort);
    EXPECT_EQ(op().boxes.back().title, "RealtimeProcessFlagsSet");
    EXPECT_EQ(op().boxes.back().text, "Invalid process flag index 13 (must be between 1 and 12)");
}

}  // namespace
}  // namespace tarvelin
