#include <gtest/gtest.h>

#include <string>

#include "base/files.h"
#include "base/table_fixture.h"

namespace tarvelin {
namespace {

TEST(FirstRunFiles, EveryAlwaysCopiedFileIsShipped) {
    for (const char* name : FirstRunSampleFiles) {
        const std::string content = test::ShippedFile(name);
        EXPECT_FALSE(content.empty()) << name;
    }
}

// The Mervix example: records of "2", channel count, kilovolts and take-off,
// a line of calculation options, then one line per channel.
TEST(FirstRunFiles, MervixExampleFollowsItsFormat) {
    const std::string content = test::ShippedFile("MERVIX.DAT");
    EXPECT_EQ(content.substr(0, content.find("\r\n")), "2, 3, 15, 40");
    const auto lines = test::Tokens(content);
    ASSERT_EQ(lines.size(), 2u + 3u);
    EXPECT_EQ(lines[1], (std::vector<std::string>{"1", "\"\"", "\"\"", "0.0", "\"\"", "\"\"", "0.0"}));
    for (std::size_t j = 2; j < lines.size(); ++j) {
        ASSERT_EQ(lines[j].size(), 8u) << j;
        EXPECT_EQ(lines[j][1], "\"ka\"");
    }
}

}  // namespace
}  // namespace tarvelin
