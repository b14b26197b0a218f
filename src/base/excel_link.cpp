#include "base/excel_link.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <variant>

#include "base/errors.h"
#include "base/file_dialogs.h"
#include "base/files.h"
#include "base/number_format.h"
#include "base/operator.h"
#include "base/paths.h"
#include "base/text.h"

namespace tarvelin {

namespace {

constexpr std::string_view kNotRunning = "Excel is not running";

// The n entries 1 to n of `items` (none for n below 1); fewer entries than
// n put the subscript out of range.
template <class T>
std::size_t ExcelLinkCountOf(std::span<const T> items, std::int16_t n) {
    if (n <= 0) return 0;
    if (items.size() < static_cast<std::size_t>(n)) ThrowRunTimeError(kSubscriptOutOfRange);
    return static_cast<std::size_t>(n);
}

// Whether there is a link to write to: no link is no error, a link whose
// application is gone is.
bool LinkToWrite(std::string_view title) {
    if (!ExcelSheetIsOpen()) return false;
    if (!ExcelAppIsRunning()) Fail(title, kNotRunning);
    return true;
}

// Puts the current folder back when the close stops early.
class FolderRestorer {
public:
    FolderRestorer() : folder_(std::filesystem::current_path()) {}
    ~FolderRestorer() {
        if (!armed_) return;
        std::error_code ec;
        std::filesystem::current_path(folder_, ec);
    }
    // Makes the remembered folder current again; reported when it fails.
    void Restore() {
        armed_ = false;
        MiscChangePath(folder_.string() + "/");
    }
    FolderRestorer(const FolderRestorer&) = delete;
    FolderRestorer& operator=(const FolderRestorer&) = delete;

private:
    std::filesystem::path folder_;
    bool armed_ = true;
};

// Closes an open link; false when the operator chose to keep it open.
bool CloseLink() {
    static constexpr std::string_view title = "ExcelCloseSpreadsheet";
    ExcelLinkState& x = ExcelLink;
    if (!ExcelAppIsRunning() || !ExcelSheetIsOpen()) return true;

    FolderRestorer folder;
    MiscChangePath(Files.RunFileName.empty() ? Files.ProgramPath : Files.RunFileName);

    if (x.ExcelRowNumber >= 2) {
        const MsgBoxAnswer answer =
            Operator().MsgBox("Do you want to save the changes you made to the Excel spreadsheet?",
                              MsgBoxStyle::YesNoCancel + MsgBoxStyle::Question, title);
        if (answer == MsgBoxAnswer::Cancel) return false;
        if (answer == MsgBoxAnswer::Yes) {
            std::string fileName;
            IOGetFileName(FileDialogMode::SaveNew, "XLSX", fileName);
            RunTimeGuard(title, [&] {
                x.ExcelApp->Visible = true;
                x.ExcelBook->SaveAs(fileName);
            });
        } else {
            x.ExcelBook->Discard();
        }
    }
    RunTimeGuard(title, [&] { x.ExcelApp->Quit(title); });

    folder.Restore();
    x.ExcelSheet = nullptr;
    x.ExcelBook = nullptr;
    x.ExcelApp.reset();
    x.ExcelLastColumnCount = 0;
    x.ExcelRowNumber = 1;
    return true;
}

// A new application with a new workbook, its first worksheet linked.
void OpenLink(std::string_view title) {
    RunTimeGuard(title, [&] {
        ExcelLinkState& x = ExcelLink;
        auto app = std::make_unique<SpreadsheetApplication>();
        SpreadsheetWorkbook& book = app->AddWorkbook();
        app->Visible = true;
        x.ExcelApp = std::move(app);
        x.ExcelBook = &book;
        x.ExcelSheet = &book.Sheet(1);
        x.ExcelRowNumber = 1;
    });
}

}  // namespace

bool ExcelAppIsRunning() { return SpreadsheetApplication::AnyRunning(); }

bool ExcelSheetIsOpen() { return ExcelLink.ExcelSheet != nullptr; }

void ExcelCreateSpreadsheet() {
    // Kept open at the operator's word: its rows are not thrown away.
    if (!CloseLink()) return;
    OpenLink("ExcelCreateSpreadsheet");
}

void ExcelSendLabelToSpreadsheet(std::int16_t force, std::int16_t n, std::string_view label,
                                 std::span<const std::string> columnLabels) {
    static constexpr std::string_view title = "ExcelSendLabelToSpreadsheet";
    if (!LinkToWrite(title)) return;
    RunTimeGuard(title, [&] {
        ExcelLinkState& x = ExcelLink;
        const std::size_t count = ExcelLinkCountOf(columnLabels, n);
        bool changed = force == 1 || n != x.ExcelLastColumnCount || label != x.ExcelLastLabel;
        for (std::size_t k = 0; k < count && !changed; ++k)
            changed = k >= x.ExcelLastColumnLabels.size() || columnLabels[k] != x.ExcelLastColumnLabels[k];
        if (!changed) return;

        // Both rows fit, or neither is written.
        SpreadsheetWorksheet::CheckCell(std::int64_t{x.ExcelRowNumber} + 1, std::max<std::int64_t>(1, n));
        // A cell holds the text itself, without the quotes that mark text elsewhere.
        x.ExcelSheet->SetCell(x.ExcelRowNumber, 1, std::string(label));
        ++x.ExcelRowNumber;
        for (std::size_t k = 0; k < count; ++k)
            x.ExcelSheet->SetCell(x.ExcelRowNumber, static_cast<std::int64_t>(k) + 1, columnLabels[k]);
        ++x.ExcelRowNumber;

        x.ExcelLastLabel = std::string(label);
        x.ExcelLastColumnCount = n;
        x.ExcelLastColumnLabels.assign(columnLabels.begin(), columnLabels.begin() + static_cast<std::ptrdiff_t>(count));
    });
}

void ExcelSendDataToSpreadsheet(std::int16_t n, std::span<const double> values) {
    static constexpr std::string_view title = "ExcelSendDataToSpreadsheet";
    if (!LinkToWrite(title)) return;
    RunTimeGuard(title, [&] {
        ExcelLinkState& x = ExcelLink;
        const std::size_t count = ExcelLinkCountOf(values, n);
        // The whole row is checked before any of it is written.
        SpreadsheetWorksheet::CheckCell(x.ExcelRowNumber, std::max<std::int64_t>(1, n));
        std::vector<double> row;
        for (std::size_t k = 0; k < count; ++k) {
            if (!std::isfinite(values[k])) ThrowRunTimeError(std::isnan(values[k]) ? kInvalidCall : kOverflow);
            row.push_back(MiscSetSignificantDigits(10, values[k]));
        }
        for (std::size_t k = 0; k < count; ++k)
            x.ExcelSheet->SetCell(x.ExcelRowNumber, static_cast<std::int64_t>(k) + 1, row[k]);
        ++x.ExcelRowNumber;
    });
}

void ExcelSendFileToExcelSheet(const std::string& fileName) {
    RunTimeGuard("ExcelSendFileToExcelSheet", [&] {
        std::string text;
        {
            std::ifstream in(fileName, std::ios::binary);
            if (!in) ThrowRunTimeError("File not found: " + fileName);
            std::string line;
            while (std::getline(in, line)) {
                if (!line.empty() && line.back() == '\r') line.pop_back();
                text += line + "\r\n";
            }
            if (in.bad()) ThrowRunTimeError("Path/File access error: " + fileName);
        }
        if (!ExcelSheetIsOpen()) ThrowRunTimeError("The spreadsheet link is not open");
        ExcelLink.ExcelSheet->Paste(text);
    });
}

void ExcelSendFileListToExcelSheet(std::int16_t n, std::span<const std::string> fileNames,
                                   std::span<const ExcelCell> dateCells) {
    static constexpr std::string_view title = "ExcelSendFileListToExcelSheet";
    RunTimeGuard(title, [&] { ExcelLinkCountOf(fileNames, n); });
    if (!CloseLink()) return;
    OpenLink(title);
    ExcelLinkState& x = ExcelLink;
    for (std::int16_t k = 0; k < n; ++k) {
        // The new workbook's own first sheet takes the first file, so the
        // book does not open on an empty sheet.
        if (k > 0)
            RunTimeGuard(title, [&] {
                x.ExcelBook->AddWorksheet();
                x.ExcelSheet = &x.ExcelBook->ActiveSheet();
            });
        ExcelSendFileToExcelSheet(fileNames[static_cast<std::size_t>(k)]);
        RunTimeGuard(title, [&] {
            for (const ExcelCell& at : dateCells) {
                const SpreadsheetValue* cell = x.ExcelSheet->Cell(at.Row, at.Column);
                if (!cell) continue;
                const std::optional<double> serial = std::holds_alternative<double>(*cell)
                                                         ? std::optional<double>(std::get<double>(*cell))
                                                     : std::holds_alternative<std::string>(*cell)
                                                         ? ParseNumber(Trim(std::get<std::string>(*cell)))
                                                         : std::nullopt;
                if (serial && std::isfinite(*serial)) x.ExcelSheet->SetCell(at.Row, at.Column, SpreadsheetDate{*serial});
            }
        });
    }
    // Nothing went through the rows of the link, so the link asks nothing;
    // the workbook is offered for saving as the application quits.
    ExcelCloseSpreadsheet();
}

void ExcelCloseSpreadsheet() { CloseLink(); }

}  // namespace tarvelin
