#pragma once
// Reads a comma- or tab-separated export back as a CSV reader would, strict
// about quoting (libcsv with CSV_STRICT): a quote inside a quoted field that
// is not doubled is an error, so a broken field cannot go unseen. The blanks
// that pad a fixed-width cell are not part of its field.

#include <string>
#include <vector>

namespace tarvelin::test {

using CsvRows = std::vector<std::vector<std::string>>;

// The rows of `text`; throws std::runtime_error naming libcsv's complaint.
CsvRows ReadCsv(const std::string& text, char delimiter = ',');

}  // namespace tarvelin::test
