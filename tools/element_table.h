#pragma once
// The program's element table ELEMENTS.DAT as the generators need it: the
// one source of atomic weights, so that every file built from them agrees
// with what the program itself computes with.

#include <string>
#include <vector>

#include "base/table_reader.h"
#include "base/text.h"

namespace tarvelin::tools {

struct ElementEntry {
    std::string Symbol;  // as displayed, "Fe"
    double Weight = 0;   // g/mol
    int Cations = 0, Oxygens = 0;
};

// Elements 1 to 100 in order: entry n - 1 is element n.
inline std::vector<ElementEntry> ReadElementTable(const std::string& file) {
    TableReader in = TableReader::Open(file);
    std::vector<ElementEntry> elements;
    for (int n = 1; n <= 100; ++n) {
        ElementEntry e;
        in.ReadInt16();  // the atomic number
        in.ReadText();   // the symbol in lower case
        e.Symbol = Trim(in.ReadText());
        in.ReadText();  // the default line
        in.ReadText();  // the default crystal
        e.Weight = in.ReadSingle();
        e.Cations = in.ReadInt16();
        e.Oxygens = in.ReadInt16();
        elements.push_back(e);
    }
    return elements;
}

}  // namespace tarvelin::tools
