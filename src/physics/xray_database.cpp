/*
 * Answers wavelength-window queries on the Xray table and turns its rows into fixed-column list
 * text and back. XrayLoadDatabase runs one parameterised query, repeats it with a higher minimum
 * while the result is too long, and copies the rows into plain structs. XrayListString writes the
 * columns that XrayExtractListString cuts apart by position, so the two must change together. Both
 * take the order of reflection from kRoman, so orders outside 1 to 10 are refused on loading and
 * on formatting.
 */
#include "physics/xray_database.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "base/errors.h"
#include "base/files.h"
#include "base/number_format.h"
#include "base/operator.h"
#include "base/program_data.h"
#include "base/text.h"
#include "database/engine.h"

namespace tarvelin {

namespace {

constexpr std::array<const char*, 10> kRoman = {"I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX", "X"};

// The list shows fewer than this many rows; a wider window raises the minimum.
constexpr long kMostRows = 1000;

// Cuts a longer text as well as filling a shorter one, so that a long name cannot push the later
// columns out of place.
std::string Pad(std::string_view text, std::size_t width) {
    std::string s(text.substr(0, std::min(text.size(), width)));
    s.resize(width, ' ');
    return s;
}

// Characters first..last (counted from 1) of an entry, as far as it reaches.
std::string Columns(std::string_view entry, std::size_t first, std::size_t last) {
    // An entry that ends before the field gives an empty text; substr would throw for a start past
    // the end, while it shortens a field cut off in the middle by itself.
    if (entry.size() < first) return {};
    return std::string(entry.substr(first - 1, last - first + 1));
}

// The placeholders are positional: minimum, voltage, lower and upper wavelength. The Params built
// in XrayLoadDatabase must keep this order.
const char* const kLineFilter = "XrayIntensity >= ? AND XrayEnergy <= ? AND XrayLambda > ? AND XrayLambda < ?";

}  // namespace

TableDef XrayTableDef() {
    return {"Xray",
            {IntegerField("XrayAtomNum"), IntegerField("XrayOrder"), TextField("XraySymbol", 2),
             TextField("XrayLine", 8), TextField("XrayAbsEdge", 3), TextField("XrayReference", 5),
             SingleField("XrayLambda"), SingleField("XrayEnergy"), SingleField("XrayIntensity")},
            {}};
}

void XrayAddRow(Recordset& table, const XrayLineRow& row) {
    table.AddNew();
    table.Set("XrayAtomNum", row.XrayAtomNum);
    table.Set("XrayOrder", row.XrayOrder);
    table.Set("XraySymbol", row.XraySymbol);
    table.Set("XrayLine", row.XrayLine);
    table.Set("XrayAbsEdge", row.XrayAbsEdge);
    table.Set("XrayReference", row.XrayReference);
    table.Set("XrayLambda", row.XrayLambda);
    table.Set("XrayEnergy", row.XrayEnergy);
    table.Set("XrayIntensity", row.XrayIntensity);
    table.Update();
}

std::string XrayRomanNumeral(int order) {
    // Orders count from 1 and the array from 0: order 2 reads kRoman[1], "II", while 0 or 11 would
    // read outside the array.
    if (order < 1 || order > 10) ThrowRunTimeError(kSubscriptOutOfRange);
    return kRoman[static_cast<std::size_t>(order - 1)];
}

std::string XrayListString(const XrayLineRow& row) {
    const std::string order = row.XrayOrder == 1 ? "" : XrayRomanNumeral(row.XrayOrder);
    // The separators take columns 3, 12, 17, 26, 35, 44 and 48; the later fields stay in place
    // only while each number text is eight characters wide.
    return Pad(row.XraySymbol, 2) + " " + Pad(row.XrayLine, 8) + " " + Pad(order, 4) + TabChar +
           MiscAutoFormat(row.XrayLambda) + " " + MiscAutoFormat(row.XrayEnergy) + " " +
           MiscAutoFormat(row.XrayIntensity) + " " + FormatText(row.XrayAbsEdge, "@@@") + TabChar + row.XrayReference;
}

void XrayExtractListString(std::string_view entry, std::string& symbol, std::string& line, int& order,
                           float& wavelength, float& intensity, std::string& label, std::string& edge) {
    symbol = Columns(entry, 1, 2);
    line = Columns(entry, 4, 11);
    const std::string roman = Trim(Columns(entry, 13, 16));
    // A first-order entry has a blank here and matches no numeral, so 1 stands; "III" is found at
    // index 2 and gives 3.
    order = 1;
    for (std::size_t i = 0; i < kRoman.size(); ++i)
        if (roman == kRoman[i]) order = static_cast<int>(i) + 1;
    wavelength = static_cast<float>(Val(Columns(entry, 18, 25)));
    intensity = static_cast<float>(Val(Columns(entry, 36, 43)));
    label = " " + Columns(entry, 1, 16);
    edge = Columns(entry, 45, 47);
}

std::vector<XrayLineRow> XrayLoadDatabase(int edges, float minimum, float kilovolts, float start, float stop) {
    Hourglass busy;
    return RunTimeGuard("XrayLoadDatabase", [&] {
        // The filter needs the lower bound first: a call with 10.1 and 9.8 still searches 9.8 to
        // 10.1.
        const float lo = std::min(start, stop);
        const float hi = std::max(start, stop);
        Database db = Database::Open(Files.XrayDatabaseFile, ProgramData.XrayDatabaseExclusive, true);
        std::string sql = "SELECT Xray.* FROM Xray WHERE ";
        if (edges == 0)
            sql += kLineFilter;
        else
            sql += std::string("(") + kLineFilter +
                   ") OR (XrayAbsEdge = 'ABS' AND XrayEnergy <= ? AND XrayLambda > ? AND XrayLambda < ?)";

        // The minimum is doubled until the list stays below its size; the
        // edges do not shrink, but there are fewer of them than that.
        float multiplier = 1;
        for (;;) {
            const float m = minimum * multiplier;
            Params params{m, kilovolts, lo, hi};
            // The edge condition brings three more placeholders after the first four, so these
            // values are added only when that condition is part of the query.
            if (edges != 0) params.insert(params.end(), {Value(kilovolts), Value(lo), Value(hi)});
            Recordset rs = db.Select(sql, params);
            long count = 0;
            if (!rs.Eof()) {
                // Counting leaves the cursor on the last record, so MoveFirst must bring it back
                // before the rows are read; an empty result skips both moves.
                rs.MoveLast();
                count = rs.RecordCount();
            }
            // A minimum of 0.5 is tried as 0.5, 1, 2 and so on. When the next doubling would no
            // longer be finite the loop ends, and the rows of that last query are returned even if
            // there are 1000 or more.
            if (count >= kMostRows && std::isfinite(m * 2)) {
                multiplier *= 2;
                continue;
            }
            std::vector<XrayLineRow> rows;
            rows.reserve(static_cast<std::size_t>(count));
            if (count > 0) rs.MoveFirst();
            for (; !rs.Eof(); rs.MoveNext()) {
                XrayLineRow r;
                r.XrayAtomNum = rs.Integer("XrayAtomNum");
                r.XrayOrder = rs.Integer("XrayOrder");
                // Refused while loading, because list entries are formatted only on demand and
                // XrayRomanNumeral would otherwise fail later, in the middle of showing or drawing
                // the list.
                if (r.XrayOrder < 1 || r.XrayOrder > 10) ThrowRunTimeError(kSubscriptOutOfRange);
                r.XraySymbol = rs.Text("XraySymbol");
                r.XrayLine = rs.Text("XrayLine");
                r.XrayAbsEdge = rs.Text("XrayAbsEdge");
                r.XrayReference = rs.Text("XrayReference");
                r.XrayLambda = rs.Single("XrayLambda");
                r.XrayEnergy = rs.Single("XrayEnergy");
                r.XrayIntensity = rs.Single("XrayIntensity");
                rows.push_back(std::move(r));
            }
            return rows;
        }
    });
}

}  // namespace tarvelin
