#pragma once
// The link to a spreadsheet that the Output menu opens and closes.

namespace tarvelin {

// Closes the spreadsheet link when one is open; nothing otherwise.
void ExcelCloseSpreadsheet();

}  // namespace tarvelin
