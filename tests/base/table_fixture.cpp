/*
 * Runs the shipped configuration tables through the program's readers and gives tests a way to
 * spoil one value first. Tokens and Join turn a table's text into words and back, and WithValue
 * swaps one word between the two. SetUp puts the settings and vocabularies of the default
 * installation in place before LoadShipped calls the readers in order, stopping after the table a
 * test is about.
 */
#include "base/table_fixture.h"

#include <fstream>
#include <iterator>

#include "base/config_readers.h"
#include "base/table_reader.h"

namespace tarvelin::test {

std::string ShippedFile(const std::string& name) {
    std::ifstream in(std::string(TARVELIN_PROGRAM_FOLDER) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << "shipped file missing: " << name;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Separators are dropped, so 1,,3 gives two words, while a blank line stays as an empty entry and
// keeps the numbering of the records after it.
std::vector<std::vector<std::string>> Tokens(const std::string& content) {
    std::vector<std::vector<std::string>> lines;
    std::vector<std::string> line;
    std::size_t i = 0;
    while (i < content.size()) {
        const char c = content[i];
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
            ++i;
        } else if (c == ' ' || c == ',' || c == '\r' || c == '\t') {
            ++i;
        } else if (c == '"') {
            const std::size_t end = content.find('"', i + 1);
            line.push_back(content.substr(i, end - i + 1));
            i = end + 1;
        } else {
            std::size_t end = i;
            while (end < content.size() && std::string(" ,\r\n\t").find(content[end]) == std::string::npos) ++end;
            line.push_back(content.substr(i, end - i));
            i = end;
        }
    }
    // A last line without a line end still counts; after a final line end there is nothing left to
    // add.
    if (!line.empty()) lines.push_back(line);
    return lines;
}

std::string Join(const std::vector<std::vector<std::string>>& lines) {
    std::string out;
    for (const auto& line : lines) {
        for (std::size_t k = 0; k < line.size(); ++k) out += (k ? " " : "") + line[k];
        out += "\r\n";
    }
    return out;
}

std::string WithValue(const std::string& content, int record, int index, const std::string& value) {
    auto lines = Tokens(content);
    // at() throws on a record or index the table does not have, so a wrong position cannot pass
    // for a change.
    lines.at(static_cast<std::size_t>(record - 1)).at(static_cast<std::size_t>(index)) = value;
    return Join(lines);
}

void TablesTest::SetUp() {
    ProgramFolderTest::SetUp();
    Tables = ConfigTables{};
    // The shipped installation.
    Settings.InterfaceType = 0;
    Settings.NumberOfFixedSpecs = 0;
    Settings.NumberOfTunableSpecs = 5;
    Settings.NumberOfStageMotors = 3;
    Settings.XMotor = 6;
    Settings.YMotor = 7;
    Settings.ZMotor = 8;
    Settings.WMotor = 9;
    InitVocabularies();
}

void TablesTest::LoadShipped(const std::string& last) {
    const struct {
        const char* name;
        const char* file;
        void (*reader)(TableReader&);
    } order[] = {{"CRYSTALS", "CRYSTALS.DAT", InitCrystals},
                 {"ELEMENTS", "ELEMENTS.DAT", InitElements},
                 {"MOTORS", "MOTORS.DAT", InitMotors},
                 {"SCALERS", "SCALERS.DAT", InitScalers}};
    for (const auto& step : order) {
        TableReader in(ShippedFile(step.file));
        step.reader(in);
        // The tables before the named one are read as well; a name that matches none reads all
        // four.
        if (last == step.name) return;
    }
}

const ShownBox& TablesTest::LastBox() {
    // Static, so that the returned reference outlives the call when no box was shown.
    static const ShownBox none;
    return op().boxes.empty() ? none : op().boxes.back();
}

}  // namespace tarvelin::test
