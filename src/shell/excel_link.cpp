#include "shell/excel_link.h"

namespace tarvelin {

// No link is ever opened yet, so there is nothing to close.
void ExcelCloseSpreadsheet() {}

}  // namespace tarvelin
