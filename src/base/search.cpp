/*
 * Finds, sorts and reshapes the short lists and texts the rest of the program works with. The list
 * searches hand a comparison to FirstMatch, which scans entries 1 to n; the sorts copy their input
 * to the output lists and let ExchangeSort reorder those copies, so each output needs room for n
 * entries. Symbol lookup builds on the text search, with the position in the table serving as the
 * atomic number. The two clipboard routines share the global MessageText, and each call replaces
 * what the last one left there.
 */
#include "base/search.h"

#include <cmath>
#include <utility>

#include "base/config_tables.h"
#include "base/errors.h"
#include "base/globals.h"
#include "base/text.h"

namespace tarvelin {

namespace {

// The lowest matching position wins when entries repeat, and an n of 0 or less gives 0 without
// touching the list.
template <class T, class Same>
std::int16_t FirstMatch(const char* title, int n, Span1<const T> list, Same same) {
    return RunTimeGuard(title, [&]() -> std::int16_t {
        for (int i = 1; i <= n; ++i)
            if (same(list[i])) return CheckedInt16(i);
        return 0;
    });
}

// Blank text gives an empty string, so in IPOS4 a blank search text matches the first blank entry.
std::string FirstCharUpper(std::string_view s) {
    const std::string t = Trim(s);
    return t.empty() ? std::string() : UCase(t.substr(0, 1));
}

// The exchange scheme every sort here shares: entry k moves before entry j
// when `before` says so, and its companion with it.
template <class Key, class Companion>
void ExchangeSort(int n, Span1<Key> keys, Span1<Companion> companions, bool descending) {
    // After pass j, entry j holds its final value. Equal keys are not exchanged with each other,
    // yet their order can still change: keys 2, 2, 1 with companions a, b, c end as 1, 2, 2 with
    // c, b, a.
    for (int j = 1; j <= n - 1; ++j)
        for (int k = j + 1; k <= n; ++k) {
            const bool exchange = descending ? keys[k] > keys[j] : keys[k] < keys[j];
            if (exchange) {
                std::swap(keys[k], keys[j]);
                std::swap(companions[k], companions[j]);
            }
        }
}

template <class T>
void CopyList(int n, Span1<const T> from, Span1<T> to) {
    for (int i = 1; i <= n; ++i) to[i] = from[i];
}

}  // namespace

std::int16_t IPOS1(int n, std::string_view text, Span1<const std::string> list) {
    // An entry whose first letter differs is passed over at that letter:
    // every symbol of every channel a load reads is looked up here.
    const std::size_t lead = text.find_first_not_of(' ');
    // -1 marks a blank search text, which switches the first-letter test off and leaves the
    // decision to the full comparison.
    const int first = lead == std::string_view::npos ? -1 : MiscFoldedChar(text[lead]);
    return FirstMatch<std::string>("IPOS1", n, list, [&](const std::string& entry) {
        if (first >= 0) {
            std::size_t i = 0;
            while (i < entry.size() && entry[i] == ' ') ++i;
            // The shortcut may only reject, so its folding of letters has to agree with that of
            // MiscStringsAreSame, or true matches would be lost. A blank entry runs past the end
            // and goes on to the full comparison.
            if (i < entry.size() && MiscFoldedChar(entry[i]) != first) return false;
        }
        return MiscStringsAreSame(entry, text);
    });
}

std::int16_t IPOS2(int n, std::int16_t value, Span1<const std::int16_t> list) {
    return FirstMatch<std::int16_t>("IPOS2", n, list, [&](std::int16_t entry) { return entry == value; });
}

// Compares exactly, so a value that differs by rounding is not found; MiscDifferenceIsSmall is the
// test with a tolerance.
std::int16_t IPOS3(int n, float value, Span1<const float> list) {
    return FirstMatch<float>("IPOS3", n, list, [&](float entry) { return entry == value; });
}

// Only first letters count: "Fe" stops at an earlier "F" or "Fa".
std::int16_t IPOS4(int n, std::string_view text, Span1<const std::string> list) {
    const std::string first = FirstCharUpper(text);
    return FirstMatch<std::string>("IPOS4", n, list,
                                   [&](const std::string& entry) { return FirstCharUpper(entry) == first; });
}

void MiscSortIntegerArray(int n, Span1<const std::int16_t> values, Span1<std::int16_t> sorted,
                          Span1<std::int16_t> positions) {
    RunTimeGuard("MiscSortIntegerArray", [&] {
        CopyList(n, values, sorted);
        // Positions start as 1 to n and travel with their values: 3, 1, 2 sorts to 1, 2, 3 with
        // positions 2, 3, 1, so sorted[i] is values[positions[i]].
        for (int i = 1; i <= n; ++i) positions[i] = CheckedInt16(i);
        ExchangeSort(n, sorted, positions, false);
    });
}

void MiscSortRealArray(int mode, int n, Span1<const std::int16_t> companions, Span1<std::int16_t> sortedCompanions,
                       Span1<const float> keys, Span1<float> sortedKeys) {
    RunTimeGuard("MiscSortRealArray", [&] {
        CopyList(n, companions, sortedCompanions);
        CopyList(n, keys, sortedKeys);
        // Any mode other than 2 sorts ascending.
        ExchangeSort(n, sortedKeys, sortedCompanions, mode == 2);
    });
}

// The real keys alone decide the order; the strings are carried along and not compared.
void MiscSortStringArray(int mode, int n, Span1<const std::string> companions,
                         Span1<std::string> sortedCompanions, Span1<const float> keys, Span1<float> sortedKeys) {
    RunTimeGuard("MiscSortStringArray", [&] {
        CopyList(n, companions, sortedCompanions);
        CopyList(n, keys, sortedKeys);
        ExchangeSort(n, sortedKeys, sortedCompanions, mode == 2);
    });
}

bool MiscDifferenceIsSmall(float a, float b, float tolerance) {
    return RunTimeGuard("MiscDifferenceIsSmall", [&] {
        // Without this, two zeros would divide 0 by 0 and compare as different.
        if (a == 0 && b == 0) return true;
        // With a zero, the difference is taken relative to the other value.
        const float difference = a == 0 ? std::fabs((a - b) / b) : std::fabs((a - b) / a);
        // The divisor is a unless a is zero, so the order of arguments matters: 100 and 110 differ
        // by 0.1, 110 and 100 by about 0.091. One zero gives a difference of 1. The comparison is
        // strict, so a tolerance of 0 rejects even equal values other than two zeros.
        return tolerance > difference;
    });
}

void MiscReplaceString(std::string& text, std::string_view search, std::string_view replacement) {
    // Equal strings must leave here, since the loop below would find the same place again without
    // end. An empty text returns before the lengths are compared.
    if (text.empty() || search == replacement) return;
    if (search.size() != replacement.size()) Fail("MiscReplaceString", "Strings are different length");
    if (search.empty()) return;
    // Each search restarts at the front, so matches formed by a replacement are replaced too: "ab"
    // to "ba" turns "aab" into "aba" and then "baa".
    for (auto at = text.find(search); at != std::string::npos; at = text.find(search))
        text.replace(at, search.size(), replacement);
}

void MiscParseStringToString(std::string& line, std::string& word) {
    line = Trim(line);
    word.clear();
    // A caller taking words in a loop must stop once the line is empty, as it is after the last
    // word.
    if (line.empty()) Fail("MiscParseStringToString", "Empty string");
    const auto blank = line.find(' ');
    if (blank == std::string::npos) {
        word = line;
        line.clear();
    } else {
        word = line.substr(0, blank);
        // The rest keeps its leading blank, which the trim at the next call removes.
        line = line.substr(blank);
    }
    word = LCase(Trim(word));
    // Quotes are removed after the split, so they do not hold blanks together: "a b" in quotes
    // comes out as a, then b. The second emptiness test covers a word that was a single quote.
    if (!word.empty() && word.front() == '"') word.erase(0, 1);
    if (!word.empty() && word.back() == '"') word.pop_back();
}

std::string MiscGetSymbolFromString(std::string_view text) {
    return RunTimeGuard("MiscGetSymbolFromString", [&]() -> std::string {
        // Two letters are tried against the whole table before one, so "SiO2" gives "Si" rather
        // than "S", while "CO2" gives "C" because "CO" is not "Co".
        if (text.size() >= 2)
            for (const auto& symbol : Tables.ElementDisplaySymbols)
                if (symbol.size() >= 2 && text.substr(0, 2) == std::string_view(symbol).substr(0, 2))
                    return std::string(text.substr(0, 2));
        if (!text.empty())
            for (const auto& symbol : Tables.ElementDisplaySymbols)
                if (!symbol.empty() && text[0] == symbol[0]) return std::string(text.substr(0, 1));
        return {};
    });
}

std::string InvalidSymbolText(std::string_view kind, std::string_view typed) {
    return "Invalid " + std::string(kind) + " symbol \"" + std::string(typed) + "\"";
}

std::int16_t MiscElementToNumber(std::string_view symbol) {
    // The table must stay in order of atomic number, since the position found is the result.
    const std::int16_t n = IPOS1(100, symbol, Tables.ElementSymbols);
    if (n == 0) Fail("MiscElementToNumber", InvalidSymbolText("element", symbol));
    return n;
}

std::string MiscAutoUcase(std::string_view text) {
    if (text.empty()) return {};
    if (text.size() == 1) return UCase(text);
    // Joins the first and last characters, which suits symbols of one or two letters. The last
    // keeps its case: "SI" stays "SI".
    return UCase(text.substr(0, 1)) + std::string(text.substr(text.size() - 1));
}

std::string MiscCopyListText(int mode, const std::vector<std::string>& items, const std::vector<bool>& selected) {
    MessageText.clear();
    for (std::size_t i = 0; i < items.size(); ++i)
        if (mode == 1 || (i < selected.size() && selected[i])) MessageText += items[i] + "\r\n";
    return MessageText;
}

std::string MiscCopyGridText(int mode, const std::vector<std::vector<std::string>>& cells,
                             const std::vector<std::vector<bool>>& selected) {
    MessageText.clear();
    for (std::size_t r = 0; r < cells.size(); ++r) {
        const auto& row = cells[r];
        // The header row is exempt from the blank test and, below, from the selection.
        if (r > 0 && (row.empty() || Trim(row[0]).empty())) continue;
        for (std::size_t c = 0; c < row.size(); ++c) {
            // Cells beyond the extent of the selection count as not selected.
            const bool isSelected = r < selected.size() && c < selected[r].size() && selected[r][c];
            if (r == 0 || mode == 1 || isSelected) MessageText += row[c] + "\t";
        }
        MessageText += "\r\n";
    }
    return MessageText;
}

}  // namespace tarvelin
