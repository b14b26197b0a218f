// The run header and the correction selections in the log.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/run_header.h"
#include "analysis_fixture.h"
#include "base/clock.h"
#include "base/files.h"
#include "base/program_data.h"
#include "base/text.h"
#include "database/run_fixture.h"

namespace tarvelin {
namespace {

class RunHeaderTest : public test::RunTest {
protected:
    // The log text may still lie in three places, so the window, the pending text and the buffer
    // are joined in that order before splitting. Only text ended by CR LF counts as a line; an
    // unfinished tail is left out.
    std::vector<std::string> Logged() {
        const std::string text = op().logWindow + Log.WindowPending + Log.LogBuffer;
        std::vector<std::string> lines;
        std::size_t from = 0;
        for (auto at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", from)) {
            lines.push_back(text.substr(from, at - from));
            from = at + 2;
        }
        return lines;
    }

private:
    test::AnalysisGlobalsGuard globals_;
};

TEST_F(RunHeaderTest, TheRunHeaderLinesInOrder) {
    // Text logged during set-up would shift the indexes below, so the buffer and the pending text
    // are emptied before the header is written.
    Log.LogBuffer.clear();
    Log.WindowPending.clear();
    ProgramData.NominalBeam = 0.5f;
    ProgramData.FaradayCurrentUnits = "nA";
    TypeInfo();
    const std::vector<std::string> lines = Logged();
    ASSERT_EQ(lines.size(), 10u);
    // The header opens with a blank line, so the ten lines are one blank and nine with text.
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], "Tarvelin Microanalysis");
    EXPECT_EQ(lines[2], "Database File: " + Files.RunFileName);
    // A result of 0 from rfind with start 0 means the line begins with this prefix; what follows
    // it is left unchecked.
    EXPECT_EQ(lines[3].rfind("Database File Type: ", 0), 0u);
    EXPECT_EQ(lines[4], "DataFile Version Number:  6.09");
    EXPECT_EQ(lines[5], "Program Version Number:  6.09");
    EXPECT_EQ(lines[6].rfind("Database File User Name: ", 0), 0u);
    EXPECT_EQ(lines[7].rfind("Database File Description: ", 0), 0u);
    EXPECT_EQ(lines[8], "Current Date and Time: " + GeneralDateText(Clock().Now()));
    EXPECT_EQ(lines[9], "Nominal Beam: 0.5 (nA)");
}

}  // namespace
}  // namespace tarvelin
