#pragma once
// Searches, sorts and small text routines used by every subsystem.
// Positions count from 1 and 0 means "not found"; texts are compared trimmed
// and without regard to letter case unless a routine says otherwise.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/one_based.h"

namespace tarvelin {

// List searches over entries 1..n.
std::int16_t IPOS1(int n, std::string_view text, Span1<const std::string> list);
std::int16_t IPOS2(int n, std::int16_t value, Span1<const std::int16_t> list);
std::int16_t IPOS3(int n, float value, Span1<const float> list);
std::int16_t IPOS4(int n, std::string_view text, Span1<const std::string> list);

// Sorts of entries 1..n into the output lists; the inputs stay as they are.
// mode 1 ascending, 2 descending.
void MiscSortIntegerArray(int n, Span1<const std::int16_t> values, Span1<std::int16_t> sorted,
                          Span1<std::int16_t> positions);
void MiscSortRealArray(int mode, int n, Span1<const std::int16_t> companions, Span1<std::int16_t> sortedCompanions,
                       Span1<const float> keys, Span1<float> sortedKeys);
void MiscSortStringArray(int mode, int n, Span1<const std::string> companions,
                         Span1<std::string> sortedCompanions, Span1<const float> keys, Span1<float> sortedKeys);

// True when the relative difference of a and b is below the tolerance.
bool MiscDifferenceIsSmall(float a, float b, float tolerance);

// Replaces every occurrence of `search` (letter case counts) by a replacement
// of the same length.
void MiscReplaceString(std::string& text, std::string_view search, std::string_view replacement);

// Takes the next blank-separated word off the front of `line`, lower-cased,
// with one surrounding pair of double quotes removed.
void MiscParseStringToString(std::string& line, std::string& word);

// The element symbol at the start of a text (letter case counts), or "".
std::string MiscGetSymbolFromString(std::string_view text);

// The atomic number of an element symbol, 1 to 100.
std::int16_t MiscElementToNumber(std::string_view symbol);
// The refusal of a symbol that names no `kind` ("element", "xray"), with
// the text as it was given: Invalid element symbol "Xq".
std::string InvalidSymbolText(std::string_view kind, std::string_view typed);

// Capitalises a symbol or line name: "si" gives "Si", "ka" gives "Ka".
std::string MiscAutoUcase(std::string_view text);

// The clipboard text of a list: mode 1 every item, mode 2 the selected ones,
// each followed by CR LF. Left in MessageText as well.
std::string MiscCopyListText(int mode, const std::vector<std::string>& items, const std::vector<bool>& selected);

// The clipboard text of a grid: row 0 the header, then each later row whose
// first cell is not blank (mode 1 every cell, mode 2 the selected ones). Every
// cell copied is followed by its tab, blank or not, so the columns stay in
// place; each row ends in CR LF. Left in MessageText as well. `selected` has
// the shape of `cells`.
std::string MiscCopyGridText(int mode, const std::vector<std::vector<std::string>>& cells,
                             const std::vector<std::vector<bool>>& selected);

}  // namespace tarvelin
