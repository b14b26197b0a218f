#pragma once
// The spreadsheet link: results sent row by row into a worksheet while the
// operator analyses (a label row per sample, a row of column labels when they
// change, a row of numbers per data line), saved as a workbook when the link
// is closed; and text files loaded one worksheet each into a new workbook.
// The spreadsheet lives in memory (base/spreadsheet.h) and is saved as .xlsx.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/spreadsheet.h"

namespace tarvelin {

struct ExcelLinkState {
    std::unique_ptr<SpreadsheetApplication> ExcelApp;
    SpreadsheetWorkbook* ExcelBook = nullptr;
    SpreadsheetWorksheet* ExcelSheet = nullptr;  // the link is open exactly when this is set
    // The next row to write; 1 after the link is opened or closed. Wide
    // enough for every row of a worksheet.
    std::int32_t ExcelRowNumber = 1;
    // The labels last written, so that unchanged labels are not repeated.
    std::string ExcelLastLabel;
    std::int16_t ExcelLastColumnCount = 0;
    std::vector<std::string> ExcelLastColumnLabels;  // label k at [k - 1]
};

inline ExcelLinkState ExcelLink;

// Whether a spreadsheet application runs.
bool ExcelAppIsRunning();
// Whether the link is open.
bool ExcelSheetIsOpen();
// Opens a new link (closing an open one first, which may ask to save it).
void ExcelCreateSpreadsheet();
// Writes the sample label and the column labels 1 to n (columnLabels[k - 1])
// as text cells when they differ from those written last or when
// `force` is 1.
void ExcelSendLabelToSpreadsheet(std::int16_t force, std::int16_t n, std::string_view label,
                                 std::span<const std::string> columnLabels);
// Writes values 1 to n (values[k - 1]) into the next row, each cut to 10
// significant digits.
void ExcelSendDataToSpreadsheet(std::int16_t n, std::span<const double> values);
// Pastes the text of `fileName` into the linked worksheet.
void ExcelSendFileToExcelSheet(const std::string& fileName);
// A cell of a worksheet, row and column from 1.
struct ExcelCell {
    std::int32_t Row = 1;
    std::int32_t Column = 1;
};

// Loads files 1 to n (fileNames[k - 1]) into a new workbook, one worksheet
// each, and closes it offering to save it. The cells `dateCells` of every
// worksheet hold a date serial in each file: a number there becomes a date.
void ExcelSendFileListToExcelSheet(std::int16_t n, std::span<const std::string> fileNames,
                                   std::span<const ExcelCell> dateCells = {});
// Closes the link; when rows were written asks whether to save them first
// (Cancel keeps the link open).
void ExcelCloseSpreadsheet();

}  // namespace tarvelin
