/*
 * Checks the link that sends label rows and data rows to a spreadsheet and saves them as an xlsx
 * file. The tests share the global ExcelLink, which holds the application, the book, its sheet and
 * the row counter, and a scripted operator, op(), which hands out queued answers and records what
 * it was asked. A test creates a link, sends rows through the fixture's helpers and closes the
 * link again. Answers have to be queued before the call that asks, because the questions come up
 * inside it. Saved workbooks are read back with ReadXlsx, unsaved cells through the link's own
 * sheet.
 */
#include "base/excel_link.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "base/errors.h"
#include "base/files.h"
#include "support/fixtures.h"
#include "support/xlsx_reader.h"

namespace tarvelin {
namespace {

using test::XlsxCell;

class ExcelLinkTest : public test::ProgramFolderTest {
protected:
    // ExcelLink is global and outlives a test, so each test starts from an empty one whatever ran
    // before.
    void SetUp() override {
        ProgramFolderTest::SetUp();
        ExcelLink = {};
    }
    // Undone in the reverse order of SetUp: the link goes first, while the program folder's
    // fixture is still standing.
    void TearDown() override {
        ExcelLink = {};
        ProgramFolderTest::TearDown();
    }

    // SendLabel passes the size of this list as the column count, so its column names fill columns
    // 1 to 3.
    const std::vector<std::string> columns{"SiO2", "Al2O3", "FeO"};

    // Writes two rows when it writes at all: the label in column 1, then the column names in the
    // row below. Only a force of 1 repeats labels that have not changed.
    void SendLabel(const std::string& label, std::int16_t force = 0) {
        ExcelSendLabelToSpreadsheet(force, static_cast<std::int16_t>(columns.size()), label, columns);
    }
    // Sends one row, with the first value in column 1. The count comes from the vector, so it does
    // not have to match the number of column labels.
    void SendData(std::vector<double> values) {
        ExcelSendDataToSpreadsheet(static_cast<std::int16_t>(values.size()), values);
    }
    // Closes the link answering Yes and naming `name` in the program folder.
    std::string CloseSaving(const std::string& name) {
        // The Yes goes to the save question and the file name to the dialog that follows it, both
        // inside ExcelCloseSpreadsheet.
        op().answers.push_back(MsgBoxAnswer::Yes);
        op().fileAnswers.push_back(folder() + name);
        ExcelCloseSpreadsheet();
        return folder() + name;
    }
    // Rows and columns count from 1, and an empty cell gives nullptr. It goes through the link's
    // sheet, so it can be used only while a link is open.
    static const SpreadsheetValue* Cell(int row, int column) { return ExcelLink.ExcelSheet->Cell(row, column); }
};

TEST_F(ExcelLinkTest, RowsSentThroughTheLinkAreInTheSavedWorkbook) {
    // Kept to show at the end that saving does not move the program to another working folder.
    const auto cwd = std::filesystem::current_path();
    ExcelCreateSpreadsheet();
    ASSERT_TRUE(ExcelSheetIsOpen());
    EXPECT_TRUE(ExcelAppIsRunning());
    SendLabel("Basalt 1");
    SendData({47.123456789012, 15.5, -0.000123});
    SendLabel("Basalt 1");  // unchanged: no label rows
    SendData({1234567.891, 0, 2.5});
    SendLabel("Basalt 1", 1);  // forced
    // The counter is the next free row. Labels take rows 1 and 2, data row 3, the unchanged label
    // nothing, data row 4 and the forced labels rows 5 and 6, which leaves 7.
    EXPECT_EQ(ExcelLink.ExcelRowNumber, 7);

    const std::string path = CloseSaving("Basalt.xlsx");
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "ExcelCloseSpreadsheet");
    EXPECT_EQ(op().boxes[0].text, "Do you want to save the changes you made to the Excel spreadsheet?");
    EXPECT_EQ(op().boxes[0].style, 3 + 32);
    ASSERT_EQ(op().fileRequests.size(), 1u);
    EXPECT_EQ(op().fileRequests[0].fileName, "untitled.xlsx");
    EXPECT_TRUE(op().fileRequests[0].confirmOverwrite);
    // A completed save puts the link back to its starting state: no sheet, no application, row 1
    // and no remembered column count.
    EXPECT_FALSE(ExcelSheetIsOpen());
    EXPECT_FALSE(ExcelAppIsRunning());
    EXPECT_EQ(ExcelLink.ExcelRowNumber, 1);
    EXPECT_EQ(ExcelLink.ExcelLastColumnCount, 0);
    EXPECT_EQ(std::filesystem::current_path(), cwd);

    const auto sheets = test::ReadXlsx(path);
    ASSERT_EQ(sheets.size(), 1u);
    // Numbers are stored rounded: 47.123456789012 arrives as 47.123457 and -0.000123 as -0.00012,
    // while 1234567.891 keeps its digits. A zero is stored as a number, not left blank.
    const std::map<std::string, XlsxCell> expected = {
        {"A1", {"Basalt 1", false}}, {"A2", {"SiO2", false}}, {"B2", {"Al2O3", false}},
        {"C2", {"FeO", false}},      {"A3", {"47.123457", true}}, {"B3", {"15.5", true}},
        {"C3", {"-0.00012", true}},      {"A4", {"1234567.891", true}}, {"B4", {"0", true}},
        {"C4", {"2.5", true}},           {"A5", {"Basalt 1", false}}, {"A6", {"SiO2", false}},
        {"B6", {"Al2O3", false}},    {"C6", {"FeO", false}},
    };
    // With equal sizes and every expected cell found, the sheet can hold no extra cell.
    ASSERT_EQ(sheets[0].cells.size(), expected.size());
    for (const auto& [ref, cell] : expected) {
        const auto it = sheets[0].cells.find(ref);
        ASSERT_NE(it, sheets[0].cells.end()) << ref;
        EXPECT_EQ(it->second.number, cell.number) << ref;
        // Numbers are compared by value, since the same number can be written in more than one way
        // in the file.
        if (cell.number)
            EXPECT_DOUBLE_EQ(std::stod(it->second.text), std::stod(cell.text)) << ref;
        else
            EXPECT_EQ(it->second.text, cell.text) << ref;
    }
}

TEST_F(ExcelLinkTest, LabelsAreRepeatedOnlyWhenTheyChangeOrAreForced) {
    // The fields force, n, label and columns are the arguments of a second label call; written
    // says whether that call should add rows.
    struct Case {
        const char* what;
        std::int16_t force;
        std::int16_t n;
        const char* label;
        std::vector<std::string> columns;
        bool written;
    };
    const std::vector<std::string> same{"SiO2", "Al2O3", "FeO"};
    // The first call is the same each time, \"Basalt 1\" with three columns, and each case changes
    // one thing about the second.
    const Case cases[] = {
        {"unchanged", 0, 3, "Basalt 1", same, false},
        {"forced", 1, 3, "Basalt 1", same, true},
        {"force other than 1", 2, 3, "Basalt 1", same, false},
        {"label differs in case", 0, 3, "basalt 1", same, true},
        {"fewer columns", 0, 2, "Basalt 1", same, true},
        {"a column label differs", 0, 3, "Basalt 1", {"SiO2", "Al2O3", "MgO"}, true},
    };
    for (const auto& c : cases) {
        ExcelCreateSpreadsheet();
        SendLabel("Basalt 1");
        ExcelSendLabelToSpreadsheet(c.force, c.n, c.label, c.columns);
        // The first labels fill rows 1 and 2 and leave the counter at 3; a second pair fills rows
        // 3 and 4 and leaves it at 5.
        EXPECT_EQ(ExcelLink.ExcelRowNumber, c.written ? 5 : 3) << c.what;
        if (c.written) {
            ASSERT_NE(Cell(3, 1), nullptr) << c.what;
            EXPECT_EQ(std::get<std::string>(*Cell(3, 1)), c.label) << c.what;
            // The fewer columns case passes three names with n = 2, so column 3 of row 4 has to
            // stay empty.
            EXPECT_EQ(Cell(4, c.n + 1), nullptr) << c.what;  // n columns, no more
        }
        // The link must be closed before the next case, because creating one over unsaved rows
        // asks about them first and may keep the old counter.
        ExcelLink.ExcelBook->Discard();
        op().answers.push_back(MsgBoxAnswer::No);
        ExcelCloseSpreadsheet();
    }
    EXPECT_TRUE(op().fileRequests.empty());
}

TEST_F(ExcelLinkTest, SendingWithoutALinkDoesNothingAndAClosedApplicationIsReported) {
    SendLabel("Basalt 1");
    SendData({1.0});
    ExcelCloseSpreadsheet();
    EXPECT_TRUE(op().boxes.empty());

    ExcelCreateSpreadsheet();
    SendData({1.0});
    // With the rows discarded first, Quit asks nothing, so the two boxes counted below are the
    // senders' own.
    ExcelLink.ExcelBook->Discard();
    ExcelLink.ExcelApp->Quit("test");  // the operator closed the spreadsheet by hand
    // The link still holds its sheet after the application has gone. An open sheet therefore does
    // not prove that Excel is running, and the two are asked for separately.
    EXPECT_TRUE(ExcelSheetIsOpen());
    EXPECT_THROW(SendLabel("Basalt 2"), Abort);
    EXPECT_THROW(SendData({2.0}), Abort);
    ASSERT_EQ(op().boxes.size(), 2u);
    EXPECT_EQ(op().boxes[0].title, "ExcelSendLabelToSpreadsheet");
    EXPECT_EQ(op().boxes[1].title, "ExcelSendDataToSpreadsheet");
    for (const auto& b : op().boxes) {
        EXPECT_EQ(b.text, "Excel is not running");
        EXPECT_EQ(b.style, 48);
    }
    // Only the first data row counted: a send that aborts leaves the counter where it was.
    EXPECT_EQ(ExcelLink.ExcelRowNumber, 2);

    ExcelCloseSpreadsheet();  // returns at once, asking nothing
    EXPECT_EQ(op().boxes.size(), 2u);
    EXPECT_TRUE(ExcelSheetIsOpen());
    ExcelCreateSpreadsheet();  // a new link replaces the dead one
    EXPECT_TRUE(ExcelAppIsRunning());
    EXPECT_EQ(ExcelLink.ExcelRowNumber, 1);
    // Replacing the dead link asks nothing either, so the count stays at the two earlier errors.
    EXPECT_EQ(op().boxes.size(), 2u);
}

TEST_F(ExcelLinkTest, TheCloseQuestionDecidesWhatHappensToTheRows) {
    // Nothing written: no question, the link closes.
    ExcelCreateSpreadsheet();
    ExcelCloseSpreadsheet();
    EXPECT_FALSE(ExcelSheetIsOpen());
    EXPECT_TRUE(op().boxes.empty());

    // Cancel keeps the link and its rows.
    ExcelCreateSpreadsheet();
    SendLabel("Basalt 1");
    op().answers.push_back(MsgBoxAnswer::Cancel);
    ExcelCloseSpreadsheet();
    EXPECT_TRUE(ExcelSheetIsOpen());
    EXPECT_EQ(ExcelLink.ExcelRowNumber, 3);
    ASSERT_NE(Cell(1, 1), nullptr);

    // A new link asked for while the operator keeps the old one open does
    // not throw the old rows away.
    op().answers.push_back(MsgBoxAnswer::Cancel);
    // Creating a link over an open one asks about the old rows first. Had it gone ahead despite
    // the Cancel, the counter would be 1 and the first cell empty.
    ExcelCreateSpreadsheet();
    EXPECT_EQ(ExcelLink.ExcelRowNumber, 3);
    ASSERT_NE(Cell(1, 1), nullptr);

    // A cancelled file dialog keeps it open too.
    op().answers.push_back(MsgBoxAnswer::Yes);
    // No file name is queued, which counts as cancelling the dialog. Unlike Cancel in the
    // question, which simply returns, this ends in Abort.
    EXPECT_THROW(ExcelCloseSpreadsheet(), Abort);
    EXPECT_TRUE(ExcelSheetIsOpen());

    // So does a save that fails, and the rows can still be saved.
    op().answers.push_back(MsgBoxAnswer::Yes);
    op().fileAnswers.push_back(folder() + "missing/Basalt.xlsx");
    // Cleared so that the count below covers this close alone: the question first, then the error
    // about the save.
    op().boxes.clear();
    EXPECT_THROW(ExcelCloseSpreadsheet(), Abort);
    ASSERT_EQ(op().boxes.size(), 2u);
    EXPECT_EQ(op().boxes[1].title, "ExcelCloseSpreadsheet");
    EXPECT_EQ(op().boxes[1].style, 16);
    EXPECT_TRUE(ExcelSheetIsOpen());
    EXPECT_TRUE(std::filesystem::is_empty(folder()));  // no partial file left behind

    // No: nothing saved, and the application asks nothing more.
    op().boxes.clear();
    op().answers.push_back(MsgBoxAnswer::No);
    ExcelCloseSpreadsheet();
    EXPECT_FALSE(ExcelSheetIsOpen());
    EXPECT_FALSE(ExcelAppIsRunning());
    EXPECT_EQ(op().boxes.size(), 1u);
    EXPECT_TRUE(std::filesystem::is_empty(folder()));
}

TEST_F(ExcelLinkTest, TheRowCounterRunsPastSixteenBitsToTheEndOfTheWorksheet) {
    ExcelCreateSpreadsheet();
    // 32767 is the largest signed 16-bit value. The two sends write rows 32767 and 32768, so the
    // counter has to hold 32769.
    ExcelLink.ExcelRowNumber = 32767;
    SendData({1.0});
    SendData({2.0});
    EXPECT_EQ(ExcelLink.ExcelRowNumber, 32769);
    ASSERT_NE(Cell(32768, 1), nullptr);
    EXPECT_EQ(std::get<double>(*Cell(32768, 1)), 2.0);

    struct Case {
        const char* what;
        std::int32_t row;
        std::function<void()> send;
        const char* title;
        const char* message;
    };
    // Labels sent at the last row, 1048576, have room for the label but not for the names below
    // it, so the message gives row 1048577 and neither row is written. In the last two cases a
    // good value stands once before and once after the bad one, which would show up a sender that
    // stored cells before checking the whole row.
    const Case cases[] = {
        {"data past the last row", SpreadsheetWorksheet::MaxRows + 1, [&] { SendData({1.0}); },
         "ExcelSendDataToSpreadsheet", "Spreadsheet row 1048577 is out of range (must be between 1 and 1048576)"},
        {"labels need two rows", SpreadsheetWorksheet::MaxRows, [&] { SendLabel("Last", 1); },
         "ExcelSendLabelToSpreadsheet", "Spreadsheet row 1048577 is out of range (must be between 1 and 1048576)"},
        {"a value that is not a number", 10, [&] { SendData({1.0, std::nan("")}); }, "ExcelSendDataToSpreadsheet",
         "Invalid procedure call or argument"},
        {"an infinite value", 10, [&] { SendData({std::numeric_limits<double>::infinity(), 1.0}); },
         "ExcelSendDataToSpreadsheet", "Overflow"},
    };
    for (const auto& c : cases) {
        op().boxes.clear();
        ExcelLink.ExcelRowNumber = c.row;
        const auto before = ExcelLink.ExcelSheet->Cells().size();
        EXPECT_THROW(c.send(), Abort) << c.what;
        ASSERT_EQ(op().boxes.size(), 1u) << c.what;
        EXPECT_EQ(op().boxes[0].title, c.title) << c.what;
        EXPECT_EQ(op().boxes[0].text, c.message) << c.what;
        EXPECT_EQ(op().boxes[0].style, 16) << c.what;
        EXPECT_EQ(ExcelLink.ExcelSheet->Cells().size(), before) << c.what;  // nothing half-written
        // The counter stays put too, so the next send would use the same row.
        EXPECT_EQ(ExcelLink.ExcelRowNumber, c.row) << c.what;
    }
}

TEST_F(ExcelLinkTest, AFileListBecomesOneWorksheetPerFileOfferedForSavingAtQuit) {
    WriteFile("a.txt", "Sample\tSiO2\tTotal\r\nBasalt 1\t47.5\t99.25\r\n\t1e-3\t\r\n\"46000.25\"\r\n");
    // Text in quotes is text, stored without them, a doubled quote as one,
    // a number in quotes too.
    WriteFile("b.txt", "\"Olivine\"\t -12 \nx\ty\t\"12\"\t \"say \"\"hi\"\"\" \n");
    const std::vector<std::string> files{folder() + "a.txt", folder() + "b.txt"};
    op().answers.push_back(MsgBoxAnswer::Yes);
    op().fileAnswers.push_back(folder() + "export.xlsx");
    // A4 holds a date serial in each file; b.txt has nothing there.
    const ExcelCell dates[] = {{4, 1}};
    // The one call loads both files, asks its question, saves and quits, which is why both answers
    // are queued ahead of it.
    ExcelSendFileListToExcelSheet(2, files, dates);

    ASSERT_EQ(op().boxes.size(), 1u);  // the application's question, not the link's
    EXPECT_EQ(op().boxes[0].text, "Do you want to save the changes you made to Book1?");
    EXPECT_EQ(op().boxes[0].style, 4 + 32);
    EXPECT_FALSE(ExcelSheetIsOpen());
    EXPECT_FALSE(ExcelAppIsRunning());

    const auto sheets = test::ReadXlsx(folder() + "export.xlsx");
    // The first file fills the book's first sheet: no sheet is left empty.
    ASSERT_EQ(sheets.size(), 2u);
    EXPECT_EQ(sheets[0].name, "Sheet1");
    EXPECT_EQ(sheets[1].name, "Sheet2");
    // A4 is in quotes in the file but becomes a number because it is listed in dates. Empty fields
    // make no cell, so A3 and C3 are missing.
    const std::map<std::string, XlsxCell> first = {
        {"A1", {"Sample", false}}, {"B1", {"SiO2", false}}, {"C1", {"Total", false}},
        {"A2", {"Basalt 1", false}}, {"B2", {"47.5", true}}, {"C2", {"99.25", true}}, {"B3", {"0.001", true}},
        {"A4", {"46000.25", true}}};
    // C2 is in quotes and not a listed date cell, so 12 stays text. Blanks around a field are
    // dropped, which makes \" -12 \" the number -12.
    const std::map<std::string, XlsxCell> second = {
        {"A1", {"Olivine", false}}, {"B1", {"-12", true}}, {"A2", {"x", false}}, {"B2", {"y", false}},
        {"C2", {"12", false}},      {"D2", {"say \"hi\"", false}}};
    // Only the date cell is shown as a date.
    EXPECT_EQ(sheets[0].formats, (std::map<std::string, std::string>{{"A4", "yyyy-mm-dd hh:mm:ss"}}));
    EXPECT_TRUE(sheets[1].formats.empty());
    for (const auto& [sheet, expected] : {std::pair{0, first}, std::pair{1, second}}) {
        ASSERT_EQ(sheets[static_cast<std::size_t>(sheet)].cells.size(), expected.size()) << sheet;
        for (const auto& [ref, cell] : expected) {
            const XlsxCell& got = sheets[static_cast<std::size_t>(sheet)].cells.at(ref);
            EXPECT_EQ(got.number, cell.number) << sheet << ref;
            if (cell.number)
                EXPECT_DOUBLE_EQ(std::stod(got.text), std::stod(cell.text)) << sheet << ref;
            else
                EXPECT_EQ(got.text, cell.text) << sheet << ref;
        }
    }

    // A missing file stops the list at once.
    op().boxes.clear();
    const std::vector<std::string> missing{folder() + "gone.txt", folder() + "a.txt"};
    EXPECT_THROW(ExcelSendFileListToExcelSheet(2, missing), Abort);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "ExcelSendFileToExcelSheet");
    EXPECT_EQ(op().boxes[0].text, "File not found: " + folder() + "gone.txt");
    // The abort leaves the link open with the one sheet the book started with; a.txt, second in
    // the list, added none.
    EXPECT_EQ(ExcelLink.ExcelBook->SheetCount(), 1);
}

}  // namespace
}  // namespace tarvelin
