/*
 * Keeps workbooks in memory and writes them out as .xlsx through libxlsxwriter. An application
 * owns its workbooks and a workbook its worksheets, through unique_ptr, so references handed out
 * stay good while more are added. Each cell goes in through SetCell, which checks it and marks the
 * workbook changed; SaveAs clears that mark, and Quit asks about the workbooks that still carry
 * it. A count shared by all applications tells whether one is running.
 */
#include "base/spreadsheet.h"

#include <QString>

#include <xlsxwriter.h>

#include <cmath>
#include <filesystem>
#include <optional>

#include "base/errors.h"
#include "base/file_dialogs.h"
#include "base/operator.h"
#include "base/text.h"

namespace tarvelin {

namespace {

// One count for the whole process: the constructor adds one, and either Quit or the destructor
// takes it off again.
int& InstancesRunning() {
    static int running = 0;
    return running;
}

// Texts go into the file as UTF-8; a byte sequence that is not becomes the
// replacement character rather than a file no reader opens.
std::string ValidUtf8(const std::string& text) { return QString::fromUtf8(text).toUtf8().toStdString(); }

// Gives one part more than there are separators, so empty fields keep their place: "a\t\tb"
// becomes "a", "" and "b", and an empty text one empty part. The parts are views into `text` and
// must not outlive it.
std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const auto end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

// The text of a field written in double quotes (blanks around them
// aside), a doubled quote inside standing for one; nothing for another
// field. The quotes mark text in a text file; in a cell they are not part
// of it.
std::optional<std::string> QuotedText(std::string_view field) {
    const std::string trimmed = Trim(field);
    if (trimmed.size() < 2 || trimmed.front() != '"' || trimmed.back() != '"') return std::nullopt;
    std::string text;
    for (std::size_t i = 1; i + 1 < trimmed.size(); ++i) {
        text += trimmed[i];
        // Skips the second quote of a pair: "a""b" in quotes gives a"b. The bound i + 2 keeps the
        // closing quote from being taken for the second half of a pair.
        if (trimmed[i] == '"' && i + 2 < trimmed.size() && trimmed[i + 1] == '"') ++i;
    }
    return text;
}

}  // namespace

// ------------------------------------------------------------------ worksheet

void SpreadsheetWorksheet::CheckCell(std::int64_t row, std::int64_t column) {
    if (row < 1 || row > MaxRows)
        ThrowRunTimeError("Spreadsheet row " + std::to_string(row) + " is out of range (must be between 1 and " +
                          std::to_string(MaxRows) + ")");
    if (column < 1 || column > MaxColumns)
        ThrowRunTimeError("Spreadsheet column " + std::to_string(column) + " is out of range (must be between 1 and " +
                          std::to_string(MaxColumns) + ")");
}

void SpreadsheetWorksheet::SetCell(std::int64_t row, std::int64_t column, SpreadsheetValue value) {
    CheckCell(row, column);
    // A file cell has no form for infinity or NaN, so they are stopped here, before the old value
    // is touched.
    if (const double* number = std::get_if<double>(&value); number && !std::isfinite(*number))
        ThrowRunTimeError(kOverflow);
    if (const auto* date = std::get_if<SpreadsheetDate>(&value); date && !std::isfinite(date->Serial))
        ThrowRunTimeError(kOverflow);
    // The narrowing loses nothing, since CheckCell has bounded both numbers. An earlier value of
    // the cell is replaced.
    cells_[{static_cast<std::int32_t>(row), static_cast<std::int32_t>(column)}] = std::move(value);
    book_.Changed();
}

// The pointer leads into the map, whose entries do not move when others are added; a later SetCell
// on the same cell changes the value it points to.
const SpreadsheetValue* SpreadsheetWorksheet::Cell(std::int32_t row, std::int32_t column) const {
    const auto it = cells_.find({row, column});
    return it == cells_.end() ? nullptr : &it->second;
}

void SpreadsheetWorksheet::Paste(std::string_view text) {
    std::vector<std::string_view> lines = Split(text, '\n');
    // "a\nb\n" splits into "a", "b" and "", and the last is no row. An empty text loses its only
    // part here, so nothing is pasted.
    if (!lines.empty() && lines.back().empty()) lines.pop_back();  // the end of the last line
    std::vector<std::vector<std::string_view>> rows;
    std::size_t widest = 0;
    for (std::string_view line : lines) {
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        rows.push_back(Split(line, '\t'));
        // Rows may differ in length. The widest one and the row count name the far corner of the
        // block, and checking that corner before the first SetCell is what keeps a refused paste
        // from leaving half its cells behind.
        widest = std::max(widest, rows.back().size());
    }
    if (rows.empty()) return;
    // The active cell is the first one; the whole block must fit.
    CheckCell(static_cast<std::int64_t>(rows.size()), static_cast<std::int64_t>(widest));
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            const std::string_view field = rows[r][c];
            // Nothing is written for an empty field, so a value the cell already holds stays.
            if (field.empty()) continue;
            SpreadsheetValue value;
            if (const auto text = QuotedText(field)) {
                if (text->empty()) continue;
                value = *text;
            } else {
                const auto number = ParseNumber(Trim(field));
                // A number too large for a double is kept as text, because SetCell would throw on
                // it in the middle of the paste. Text keeps its outer blanks; only the attempt to
                // read a number trims them.
                value = number && std::isfinite(*number) ? SpreadsheetValue(*number) : SpreadsheetValue(std::string(field));
            }
            SetCell(static_cast<std::int64_t>(r) + 1, static_cast<std::int64_t>(c) + 1, std::move(value));
        }
    }
}

// ------------------------------------------------------------------- workbook

SpreadsheetWorkbook::SpreadsheetWorkbook(std::string name) : name_(std::move(name)) {
    // The worksheet keeps a reference to this workbook to report changes, so the workbook must
    // stay at its address. Making a sheet does not mark a change: an untouched workbook counts as
    // saved.
    sheets_.push_back(std::make_unique<SpreadsheetWorksheet>(*this, "Sheet1"));
}

SpreadsheetWorksheet& SpreadsheetWorkbook::Sheet(int index) {
    if (index < 1 || index > SheetCount()) ThrowRunTimeError(kSubscriptOutOfRange);
    return *sheets_[static_cast<std::size_t>(index - 1)];
}

SpreadsheetWorksheet& SpreadsheetWorkbook::AddWorksheet() {
    // The number comes from the count before adding: with one sheet present the new one is
    // "Sheet2".
    sheets_.push_back(std::make_unique<SpreadsheetWorksheet>(*this, "Sheet" + std::to_string(sheets_.size() + 1)));
    active_ = sheets_.size() - 1;
    return *sheets_.back();
}

// Builds the file under a temporary name in the target's own directory, then renames it over the
// target. "out/a.xlsx" is written as "out/.a.xlsx.saving". Each failure throws before saved_ is
// set, so the workbook still counts as changed.
void SpreadsheetWorkbook::SaveAs(const std::string& fileName) {
    namespace fs = std::filesystem;
    const fs::path target(fileName);
    // Written beside the target first, so a failed save leaves an existing
    // file as it was.
    const fs::path partial = target.parent_path() / ("." + target.filename().string() + ".saving");
    std::error_code ec;
    // A bare file name has an empty parent path, which stands for the current directory.
    if (!fs::is_directory(target.parent_path().empty() ? fs::path(".") : target.parent_path(), ec))
        ThrowRunTimeError("Path not found: " + fileName);
    lxw_workbook* book = workbook_new(partial.c_str());
    if (!book) ThrowRunTimeError("Path/File access error: " + fileName);

    lxw_format* dateFormat = workbook_add_format(book);
    // A date is written as a plain number; this format is what makes it show as a date.
    if (dateFormat) format_set_num_format(dateFormat, "yyyy-mm-dd hh:mm:ss");
    // A missing format is recorded as a failure instead of thrown, so that the book is released in
    // the one place below.
    lxw_error failed = dateFormat ? LXW_NO_ERROR : LXW_ERROR_MEMORY_MALLOC_FAILED;
    for (const auto& sheet : sheets_) {
        if (failed != LXW_NO_ERROR) break;
        lxw_worksheet* out = workbook_add_worksheet(book, ValidUtf8(sheet->Name()).c_str());
        if (!out) {
            failed = LXW_ERROR_MEMORY_MALLOC_FAILED;
            break;
        }
        for (const auto& [cell, value] : sheet->Cells()) {
            // Cells count from 1, the library from 0: cell (1, 1) is written at (0, 0).
            const auto row = static_cast<lxw_row_t>(cell.first - 1);
            const auto column = static_cast<lxw_col_t>(cell.second - 1);
            if (const double* number = std::get_if<double>(&value))
                failed = worksheet_write_number(out, row, column, *number, nullptr);
            else if (const auto* date = std::get_if<SpreadsheetDate>(&value))
                failed = worksheet_write_number(out, row, column, date->Serial, dateFormat);
            else
                failed = worksheet_write_string(out, row, column, ValidUtf8(std::get<std::string>(value)).c_str(),
                                                nullptr);
            // One refused cell gives up the whole save; the break below carries the failure out of
            // the sheet loop.
            if (failed != LXW_NO_ERROR) break;
        }
        if (failed != LXW_NO_ERROR) break;
    }
    // Exactly one of these calls may run, as both release the book: workbook_close writes the file
    // first, lxw_workbook_free drops it unwritten.
    if (failed != LXW_NO_ERROR) {
        lxw_workbook_free(book);
    } else {
        failed = workbook_close(book);
    }
    if (failed != LXW_NO_ERROR) {
        fs::remove(partial, ec);
        ThrowRunTimeError("Cannot save " + fileName + ": " + lxw_strerror(failed));
    }
    fs::rename(partial, target, ec);
    if (ec) {
        // Reusing `ec` is fine here, as the message does not draw on it.
        fs::remove(partial, ec);
        ThrowRunTimeError("Path/File access error: " + fileName);
    }
    saved_ = true;
}

// ---------------------------------------------------------------- application

SpreadsheetApplication::SpreadsheetApplication() { ++InstancesRunning(); }

SpreadsheetApplication::~SpreadsheetApplication() {
    // After Quit the instance is already off the count; taking it off again would hide another one
    // still running.
    if (running_) --InstancesRunning();
}

SpreadsheetWorkbook& SpreadsheetApplication::AddWorkbook() {
    // Numbers go up with each workbook made, starting at "Book1".
    books_.push_back(std::make_unique<SpreadsheetWorkbook>("Book" + std::to_string(++booksMade_)));
    return *books_.back();
}

void SpreadsheetApplication::Quit(std::string_view title) {
    if (!running_) return;
    for (const auto& book : books_) {
        if (book->Saved()) continue;
        const MsgBoxAnswer answer =
            Operator().MsgBox("Do you want to save the changes you made to " + book->Name() + "?",
                              MsgBoxStyle::YesNo + MsgBoxStyle::Question, title);
        // The workbook keeps its changed mark after a No. It is not asked about again, because a
        // second Quit returns at once.
        if (answer != MsgBoxAnswer::Yes) continue;
        try {
            std::string fileName;
            IOGetFileName(FileDialogMode::SaveNew, "XLSX", fileName);
            book->SaveAs(fileName);
        } catch (const Abort&) {
            // Dialog cancelled or name refused (already reported): not saved.
        } catch (const std::exception& e) {
            // A failed save is reported and the loop goes on, so the other workbooks still get
            // their question.
            ReportException(title, e);
        }
    }
    // The workbooks stay in memory while the object lives, so whoever still
    // holds one of its worksheets holds nothing stale.
    running_ = false;
    --InstancesRunning();
}

bool SpreadsheetApplication::AnyRunning() { return InstancesRunning() > 0; }

}  // namespace tarvelin
