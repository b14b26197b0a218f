#pragma once
// The x-ray line database XRAY.MDB: emission lines of every order of
// reflection and absorption edges by wavelength, with their energies and
// relative intensities (the strongest K line of an element 150, L line 100,
// M line 200). It answers one question: which lines (and, on request, edges)
// lie in a wavelength window, can be excited at a voltage and are at least
// as intense as a minimum.
//
// Each row becomes one text entry of a line list, in fixed columns (counted
// from 1):
//   1-2 symbol, 4-11 line, 13-16 order ("" for 1, else "II" .. "X"),
//   17 tab, 18-25 wavelength, 27-34 energy, 36-43 intensity (each eight
//   wide, right-aligned), 45-47 "ABS" for an edge, 48 tab, 49- reference.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "database/engine.h"

namespace tarvelin {

// One row of table Xray.
struct XrayLineRow {
    std::int16_t XrayAtomNum = 0;
    std::int16_t XrayOrder = 1;
    std::string XraySymbol;
    std::string XrayLine;
    std::string XrayAbsEdge;  // "ABS" for an absorption edge
    std::string XrayReference;
    float XrayLambda = 0;     // angstroms where a crystal sees it: order x the line's wavelength
    float XrayEnergy = 0;     // keV of the photon
    float XrayIntensity = 0;  // relative intensity
};

// Table Xray as the database holds it: no index, no key.
TableDef XrayTableDef();

// Adds a row to table Xray.
void XrayAddRow(Recordset& table, const XrayLineRow& row);

// The rows of lines between start and stop angstroms (either order, bounds
// excluded) with energy at most `kilovolts` and intensity at least the
// minimum; with edges not 0 also every edge in the window up to that energy.
// While 1000 rows or more qualify the minimum is doubled and the query run
// again. Rows come in the order of the table. Failures are shown titled
// "XrayLoadDatabase" and raise a refusal.
std::vector<XrayLineRow> XrayLoadDatabase(int edges, float minimum, float kilovolts, float start, float stop);

// The Roman numeral of an order 1..10.
std::string XrayRomanNumeral(int order);

// The list entry of a row.
std::string XrayListString(const XrayLineRow& row);

// Reads a list entry back: symbol, line, order (1 for blank or anything
// that is not a numeral I to X), wavelength, intensity, label (a blank and
// the entry's first 16 characters) and edge marker.
void XrayExtractListString(std::string_view entry, std::string& symbol, std::string& line, int& order,
                           float& wavelength, float& intensity, std::string& label, std::string& edge);

}  // namespace tarvelin
