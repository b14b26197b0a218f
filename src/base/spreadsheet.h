#pragma once
// The spreadsheet application behind the spreadsheet link: workbooks of
// worksheets held in memory, with the few operations the link needs (add a
// workbook or a worksheet, set a cell, paste text, save, quit), saved as
// .xlsx files that any spreadsheet program opens.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace tarvelin {

// A date and time as a spreadsheet keeps it: the date serial (days since
// 30 December 1899), shown as a date.
struct SpreadsheetDate {
    double Serial = 0;
    friend bool operator==(const SpreadsheetDate&, const SpreadsheetDate&) = default;
};

// A cell holds a text, a number or a date.
using SpreadsheetValue = std::variant<std::string, double, SpreadsheetDate>;

class SpreadsheetWorkbook;

class SpreadsheetWorksheet {
public:
    // The size of a worksheet in the .xlsx format.
    static constexpr std::int32_t MaxRows = 1048576;
    static constexpr std::int32_t MaxColumns = 16384;

    SpreadsheetWorksheet(SpreadsheetWorkbook& book, std::string name) : book_(book), name_(std::move(name)) {}

    const std::string& Name() const { return name_; }

    // Refuses a row or column outside the worksheet (RunTimeError naming the
    // item and its range).
    static void CheckCell(std::int64_t row, std::int64_t column);

    // Sets the cell at `row` and `column` (both from 1). A number or date
    // that is not finite is refused as an overflow.
    void SetCell(std::int64_t row, std::int64_t column, SpreadsheetValue value);
    // The cell's value; nullptr when it is empty.
    const SpreadsheetValue* Cell(std::int32_t row, std::int32_t column) const;
    // Every cell that holds something, by row and column.
    const std::map<std::pair<std::int32_t, std::int32_t>, SpreadsheetValue>& Cells() const { return cells_; }

    // Pastes text at the active cell (the first one): each line a row, tabs
    // between the columns; a field in double quotes is text, stored without
    // them (a doubled quote inside stands for one); another field that reads
    // as a number is stored as the number; an empty field leaves its cell
    // empty. Text that would run past the worksheet is refused whole.
    void Paste(std::string_view text);

private:
    SpreadsheetWorkbook& book_;
    std::string name_;
    std::map<std::pair<std::int32_t, std::int32_t>, SpreadsheetValue> cells_;
};

class SpreadsheetWorkbook {
public:
    // A new workbook with one empty worksheet, "Sheet1".
    explicit SpreadsheetWorkbook(std::string name);

    const std::string& Name() const { return name_; }
    int SheetCount() const { return static_cast<int>(sheets_.size()); }
    // Worksheet `index`, from 1.
    SpreadsheetWorksheet& Sheet(int index);
    // Adds a worksheet after the others; it becomes the active sheet.
    SpreadsheetWorksheet& AddWorksheet();
    SpreadsheetWorksheet& ActiveSheet() { return *sheets_[active_]; }

    // Writes the workbook to `fileName` as .xlsx. The file is replaced only
    // once the new one is complete; a failure is a RunTimeError.
    void SaveAs(const std::string& fileName);

    // False once a cell changed since the workbook was made or saved.
    bool Saved() const { return saved_; }
    // Marks the changes as dealt with (the operator chose not to keep them).
    void Discard() { saved_ = true; }
    void Changed() { saved_ = false; }

private:
    std::string name_;
    std::vector<std::unique_ptr<SpreadsheetWorksheet>> sheets_;
    std::size_t active_ = 0;
    bool saved_ = true;
};

class SpreadsheetApplication {
public:
    SpreadsheetApplication();
    ~SpreadsheetApplication();
    SpreadsheetApplication(const SpreadsheetApplication&) = delete;
    SpreadsheetApplication& operator=(const SpreadsheetApplication&) = delete;

    bool Visible = false;

    // Adds a new workbook ("Book1", "Book2" ...).
    SpreadsheetWorkbook& AddWorkbook();

    // Quits. A workbook with changes not saved is offered for saving first:
    // a Yes/No question titled `title`, then the file dialog; a cancelled
    // dialog or a failed save leaves it unsaved.
    void Quit(std::string_view title);

    bool Running() const { return running_; }
    // Whether any instance runs.
    static bool AnyRunning();

private:
    std::vector<std::unique_ptr<SpreadsheetWorkbook>> books_;
    int booksMade_ = 0;
    bool running_ = true;
};

}  // namespace tarvelin
