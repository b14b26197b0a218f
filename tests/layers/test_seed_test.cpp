// The shuffle seed scripts/test runs every test program under: printed as
// the programs use it, and refused where googletest would not run it as
// given (0 draws a seed from the clock, one above 99999 wraps), so that the
// order printed is the order a failure reproduces in.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/wait.h>

namespace {

struct SeedScriptEnd {
    int status = -1;
    std::string out;  // stdout and stderr together
};

SeedScriptEnd RunSeedScript(const std::string& seed) {
    const std::string command = "'" + (std::filesystem::path(TARVELIN_SOURCE_DIR) / "scripts" / "test_seed").string() +
                                "' '" + seed + "' 2>&1";
    SeedScriptEnd end;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return end;
    std::array<char, 512> buffer{};
    while (std::fgets(buffer.data(), static_cast<int>(buffer.size()), pipe)) end.out += buffer.data();
    const int raw = ::pclose(pipe);
    end.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return end;
}

TEST(TestSeed, PrintedAsTheTestProgramsUseItAndRefusedOutsideTheirRange) {
    struct Case {
        const char* given;
        const char* printed;  // nullptr: refused
    } cases[] = {
        {"92679", "92679"}, {"1", "1"},      {"99999", "99999"}, {"007", "7"},       {"0", nullptr},
        {"00", nullptr},    {"100000", nullptr}, {"123456", nullptr}, {"-5", nullptr}, {"12a", nullptr},
        {"", nullptr},      {"1 2", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("seed \"") + c.given + "\"");
        const SeedScriptEnd end = RunSeedScript(c.given);
        if (c.printed) {
            EXPECT_EQ(end.status, 0) << end.out;
            EXPECT_EQ(end.out, std::string(c.printed) + "\n");
        } else {
            EXPECT_EQ(end.status, 2) << end.out;
            EXPECT_NE(end.out.find("give a whole number from 1 to 99999"), std::string::npos) << end.out;
            EXPECT_NE(end.out.find(std::string("\"") + c.given + "\""), std::string::npos) << end.out;
        }
    }
}

}  // namespace
