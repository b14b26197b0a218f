#pragma once
// Reads back the cells of an .xlsx workbook the way any spreadsheet program
// would find them: the worksheets in order with their names, each cell by
// its reference ("A1") with its text or the number as stored, and the number
// format it is shown in.

#include <map>
#include <string>
#include <vector>

namespace tarvelin::test {

struct XlsxCell {
    std::string text;  // the text, or the number as written in the file
    bool number = false;
};

struct XlsxSheet {
    std::string name;
    std::map<std::string, XlsxCell> cells;
    // The number format of each cell not in the general one: its format
    // code ("yyyy-mm-dd"), or "#n" for the built-in format n.
    std::map<std::string, std::string> formats;
};

// The worksheets of `fileName`; throws std::runtime_error when the file is
// not a readable workbook.
std::vector<XlsxSheet> ReadXlsx(const std::string& fileName);

}  // namespace tarvelin::test
