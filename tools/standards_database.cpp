// Builds the standards database STANDARD.MDB from its text source.
//
// Usage: tarvelin_standards_database <STANDARDS.TXT> <ELEMENTS.DAT> <STANDARD.MDB>
//
// Each standard's weight percents are computed from its ideal formula with
// the atomic weights of the element table; each element row carries the
// element's oxide formula (cations and oxygens) from the same table. The
// database has the Standard and Element tables the program reads and the
// File record of a standards database. It is written beside the target and
// renamed over it only when complete.

#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/program_data.h"
#include "base/text.h"
#include "database/engine.h"
#include "database/file_info.h"

#include "element_table.h"

namespace {

using tarvelin::Trim;

using ElementData = tarvelin::tools::ElementEntry;

struct Standard {
    int Number = 0;
    std::string Name, Formula, Description;
    bool Oxide = false;
};

// Keyed by symbol for the parser's lookups; if a symbol occurs twice in the table, the later entry
// wins.
std::map<std::string, ElementData> ReadElements(const std::string& file) {
    std::map<std::string, ElementData> elements;
    for (const auto& e : tarvelin::tools::ReadElementTable(file)) elements[e.Symbol] = e;
    return elements;
}

// Atoms of each element in a formula such as "KAl2(AlSi3O10)(OH)2", in the
// order the elements first appear.
class FormulaParser {
public:
    // The text is copied but the element map is only referenced, so the map must outlive the
    // parser. The read position is not reset, so a parser serves for one Parse call.
    FormulaParser(const std::string& text, const std::map<std::string, ElementData>& elements)
        : s_(text), elements_(elements) {}

    // For "KAl2(AlSi3O10)(OH)2" the result is K 1, Al 3, Si 3, O 12, H 2: the aluminium and oxygen
    // of the separate groups are merged into their first entries.
    std::vector<std::pair<std::string, double>> Parse() {
        std::vector<std::pair<std::string, double>> atoms;
        Group(atoms, 1.0);
        // Group stops only at the end or at a ')' it did not open, so text left over here means an
        // unmatched closing bracket.
        if (pos_ != s_.size()) Throw("unexpected '" + std::string(1, s_[pos_]) + "'");
        return atoms;
    }

private:
    // Reads symbols and bracketed groups up to the end or a ')', which it leaves for the caller to
    // consume. Nested brackets recurse, and each level scales its inner atoms when it merges them.
    void Group(std::vector<std::pair<std::string, double>>& atoms, double multiplier) {
        while (pos_ < s_.size() && s_[pos_] != ')') {
            if (s_[pos_] == '(') {
                ++pos_;
                // Collected apart because the group's count is known only after its ')'. In
                // "(OH)2" the inner O 1 and H 1 are added as 2 each.
                std::vector<std::pair<std::string, double>> inner;
                Group(inner, 1.0);
                if (pos_ >= s_.size() || s_[pos_] != ')') Throw("missing ')'");
                ++pos_;
                const double count = Count();
                for (const auto& [symbol, n] : inner) Add(atoms, symbol, n * count * multiplier);
                continue;
            }
            // Spaces and other signs inside a formula end up here too. The cast is needed because
            // the character functions are undefined for negative char values.
            if (!std::isupper(static_cast<unsigned char>(s_[pos_]))) Throw("expected an element symbol");
            std::string symbol(1, s_[pos_++]);
            // A lower-case letter always joins the symbol before it, so "Co" is cobalt while "CO"
            // is carbon and oxygen.
            if (pos_ < s_.size() && std::islower(static_cast<unsigned char>(s_[pos_]))) symbol += s_[pos_++];
            if (!elements_.count(symbol)) Throw("unknown element " + symbol);
            Add(atoms, symbol, Count() * multiplier);
        }
    }
    // A missing count means one; decimals are accepted, so "Mg1.8Fe0.2SiO4" can describe a solid
    // solution.
    double Count() {
        const std::size_t start = pos_;
        while (pos_ < s_.size() && (std::isdigit(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '.')) ++pos_;
        return pos_ == start ? 1.0 : std::stod(s_.substr(start, pos_ - start));
    }
    // A linear search in a vector keeps the order of first appearance, which a map would lose, and
    // gives each element a single entry and so a single database row per standard.
    static void Add(std::vector<std::pair<std::string, double>>& atoms, const std::string& symbol, double n) {
        for (auto& [s, count] : atoms)
            if (s == symbol) {
                count += n;
                return;
            }
        atoms.emplace_back(symbol, n);
    }
    [[noreturn]] void Throw(const std::string& what) const {
        throw std::runtime_error("formula " + s_ + ": " + what);
    }

    std::string s_;
    std::size_t pos_ = 0;
    const std::map<std::string, ElementData>& elements_;
};

// An empty field between separators is kept, but nothing is returned after a final separator:
// "a||b" gives three fields, "a|b|" only two.
std::vector<std::string> Split(const std::string& line, char separator) {
    std::vector<std::string> fields;
    std::stringstream in(line);
    std::string field;
    while (std::getline(in, field, separator)) fields.push_back(Trim(field));
    return fields;
}

std::vector<Standard> ReadStandards(const std::string& file) {
    std::ifstream in(file);
    if (!in) throw std::runtime_error("cannot read " + file);
    std::vector<Standard> standards;
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        // Counted before blank and comment lines are skipped, so error messages give the line's
        // true place in the file.
        ++lineNumber;
        // Files with Windows line ends leave a carriage return where the platform does not
        // translate them.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (Trim(line).empty() || Trim(line)[0] == '#') continue;
        const auto f = Split(line, '|');
        if (f.size() != 5) throw std::runtime_error(file + " line " + std::to_string(lineNumber) + ": five fields expected");
        Standard s;
        s.Number = std::stoi(f[0]);
        s.Name = f[1];
        s.Formula = f[2];
        // Any text other than a plain 1 means not an oxide.
        s.Oxide = f[3] == "1";
        s.Description = f[4];
        // The number links a standard to its Element rows, so a duplicate would mix two
        // compositions.
        for (const auto& other : standards)
            if (other.Number == s.Number)
                throw std::runtime_error(file + " line " + std::to_string(lineNumber) + ": standard number used twice");
        standards.push_back(s);
    }
    return standards;
}

void Build(const std::vector<Standard>& standards, const std::map<std::string, ElementData>& elements,
           const std::string& path) {
    using namespace tarvelin;
    Database db = Database::Create(path);
    db.CreateTable({"Standard",
                    {IntegerField("Numbers"), TextField("Names", 64), TextField("Descriptions", 255),
                     IntegerField("DisplayAsOxideFlags")},
                    {{"Standard Numbers", "Numbers", true, true}}});
    // One standard has a row here for each of its elements, so the index on Number has to allow
    // repeats.
    db.CreateTable({"Element",
                    {IntegerField("Number"), TextField("Symbol", 2), SingleField("Percent"), IntegerField("NumCat"),
                     IntegerField("NumOxd")},
                    {{"Element Numbers", "Number", false, false}}});
    // These shared fields have to be filled before the call below writes the File record.
    FileInfo.FileTitle = "Standard compositions";
    FileInfo.FileUserName = "";
    FileInfo.FileDescription = "Pure elements and ideal formulas; weight percents from the element table";
    FileInfoAddTable(db, DatabaseKind::Standard, ProgramData.ProgramVersion);

    Recordset standard = db.OpenTable("Standard");
    Recordset element = db.OpenTable("Element");
    for (const auto& s : standards) {
        // Parsed before the row is started, so a bad formula throws without leaving a half-filled
        // record.
        const auto atoms = FormulaParser(s.Formula, elements).Parse();
        double total = 0;
        // The formula weight. The parser has already checked each symbol, so the lookup cannot
        // fail. For SiO2 it is about 28.09 + 2 x 16.00 = 60.08, which gives Si about 46.7 % and O
        // about 53.3 %.
        for (const auto& [symbol, n] : atoms) total += n * elements.at(symbol).Weight;
        standard.AddNew();
        standard.Set("Numbers", s.Number);
        standard.Set("Names", s.Name);
        standard.Set("Descriptions", s.Description);
        // -1 is the value Visual Basic and Access use for True.
        standard.Set("DisplayAsOxideFlags", s.Oxide ? -1 : 0);
        standard.Update();
        for (const auto& [symbol, n] : atoms) {
            const ElementData& e = elements.at(symbol);
            element.AddNew();
            element.Set("Number", s.Number);
            element.Set("Symbol", symbol);
            // Worked out in double and narrowed only for storage, so the percents sum to 100 apart
            // from rounding. Oxygen gets its own row like any other element.
            element.Set("Percent", static_cast<float>(100.0 * n * e.Weight / total));
            element.Set("NumCat", e.Cations);
            element.Set("NumOxd", e.Oxygens);
            element.Update();
        }
    }
    db.Close();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: " << argv[0] << " <STANDARDS.TXT> <ELEMENTS.DAT> <STANDARD.MDB>\n";
        return 2;
    }
    const std::string target = argv[3];
    // The same folder as the target, so the rename does not have to cross file systems.
    const std::string scratch = target + ".new";
    try {
        const auto elements = ReadElements(argv[2]);
        const auto standards = ReadStandards(argv[1]);
        // Clears what an interrupted run may have left; a file that does not exist is no error
        // here.
        std::filesystem::remove(scratch);
        Build(standards, elements, scratch);
        // Build has closed the database by now, and until this step an existing target is
        // untouched.
        std::filesystem::rename(scratch, target);
    } catch (const std::exception& e) {
        std::cerr << argv[0] << ": " << e.what() << "\n";
        // The form with an error code does not throw on a failed removal, so the first error is
        // still the one reported.
        std::error_code ec;
        std::filesystem::remove(scratch, ec);
        return 1;
    }
    return 0;
}
