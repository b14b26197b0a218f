#pragma once
// Configuration-table tests start from the shipped tables of the default
// installation (five tunable spectrometers, a three-axis stage) and change
// one value to show one check.

#include <memory>
#include <string>
#include <vector>

#include "base/config_tables.h"
#include "base/program_data.h"
#include "base/settings.h"
#include "support/fixtures.h"

namespace tarvelin::test {

// The bytes of a file of the built program folder.
std::string ShippedFile(const std::string& name);

// The values of each line: quoted texts (quotes kept) and blank- or
// comma-separated words.
std::vector<std::vector<std::string>> Tokens(const std::string& content);
std::string Join(const std::vector<std::vector<std::string>>& lines);

// `content` with value `index` (0-based) of line `record` (1-based) replaced.
std::string WithValue(const std::string& content, int record, int index, const std::string& value);

class TablesTest : public ProgramFolderTest {
protected:
    void SetUp() override;

    // Reads the shipped tables in the program's order, through `last`:
    // "CRYSTALS", "ELEMENTS", "MOTORS", "SCALERS".
    void LoadShipped(const std::string& last);

    // The last box shown.
    const ShownBox& LastBox();

private:
    Restore<ProgramSettings> savedSettings_{Settings};
    Restore<ConfigTables> savedTables_{Tables};
    Restore<ProgramDataState> savedData_{ProgramData};
    Restore<VocabularyLists> savedVocabularies_{Vocabularies};
};

}  // namespace tarvelin::test
