// The rows of the log's per-channel tables: each row is one whole line of
// the log, whichever way its cells are made, also when a cell fails or
// builds a row of its own.

#include "analysis/log_tables.h"

#include <gtest/gtest.h>

#include <string>

#include "analysis/analysis_fixture.h"
#include "base/errors.h"
#include "base/format_strings.h"
#include "base/log.h"

namespace tarvelin {
namespace {

class LogTableRowTest : public test::AnalysisTest {};

TEST_F(LogTableRowTest, CellsGivenAsTextsOrAppendedMakeTheSameRow) {
    const float values[] = {0, 1.5f, -12.25f, 1234.5f};
    LogRow("VALS: ", 1, 3, [&](int i) { return LogCell(values[i], Fmt8d2); }, "  end");
    LogRow("VALS: ", 1, 3, [&](std::string& row, int i) { AppendLogCell(row, values[i], Fmt8d2); }, "  end");
    LogRow("NAME: ", 1, 3, [&](std::string& row, int i) { AppendLogField(row, i == 2 ? "Fe ka-D" : "Longer than 8"); });
    const std::string row = "VALS:     1.50  -12.25 1234.50  end\r\n";
    EXPECT_EQ(Logged(), row + row + "NAME: Longer than 8 Fe ka-DLonger than 8\r\n");
}

TEST_F(LogTableRowTest, AFailingCellLeavesNothingOfItsRowInTheNext) {
    auto failing = [](std::string& row, int i) {
        AppendLogCell(row, static_cast<float>(i), Fmt8d1);
        if (i == 2) ThrowRunTimeError(kOverflow);
    };
    EXPECT_THROW(LogRow("FAIL: ", 1, 3, failing), std::exception);
    LogRow("NEXT: ", 1, 2, [](std::string& row, int i) { AppendLogCell(row, 10.0f * static_cast<float>(i), Fmt8d1); });
    EXPECT_EQ(Logged(), "NEXT:     10.0    20.0\r\n");
}

TEST_F(LogTableRowTest, ARowBuiltInsideACellOfAnotherIsWrittenWholeBeforeIt) {
    LogRow("OUTR: ", 1, 2, [](std::string& row, int i) {
        if (i == 2) LogRow("INNR: ", 7, 8, [](std::string& inner, int k) { AppendLogCell(inner, 0.5f * k, Fmt8d2); });
        AppendLogField(row, i == 1 ? "Si" : "Fe");
    });
    // The outer row may reuse the buffer again once the inner one is done.
    LogRow("LAST: ", 1, 1, [](std::string& row, int) { AppendLogField(row, "O"); });
    EXPECT_EQ(Logged(),
              "INNR:     3.50    4.00\r\n"
              "OUTR:       Si      Fe\r\n"
              "LAST:        O\r\n");
}

}  // namespace
}  // namespace tarvelin
