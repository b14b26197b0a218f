/*
 * Looks up values in the run's empirical lists and reads the data files that offer such values. A
 * file line is split into fields, its symbols are turned into numbers and its value is checked;
 * the first failure ends the whole read. The two parts are independent: reading a file returns
 * records and leaves the run's lists alone.
 */
#include "database/empirical.h"

#include <cmath>
#include <fstream>
#include <limits>

#include "base/config_tables.h"
#include "base/empirical_values.h"
#include "base/errors.h"
#include "base/program_data.h"
#include "base/search.h"
#include "base/text.h"

namespace tarvelin {

namespace {

// The comma-separated fields of one line; commas inside double quotes belong
// to the field, and the quotes themselves are dropped.
std::vector<std::string> SplitFields(const std::string& line) {
    // For example, the line si, ka, o, 5.1, "a, b" gives five fields, the last being a, b with its
    // comma kept.
    std::vector<std::string> fields;
    std::string field;
    bool quoted = false, wasQuoted = false;
    auto finish = [&] {
        // A quoted field keeps the blanks inside its quotes; any other is trimmed.
        fields.push_back(wasQuoted ? field : Trim(field));
        field.clear();
        wasQuoted = false;
    };
    for (char c : line) {
        if (c == '"') {
            if (!quoted) field.clear();  // blanks before the opening quote
            quoted = !quoted;
            wasQuoted = true;
        } else if (c == ',' && !quoted) {
            finish();
        } else if (!(wasQuoted && !quoted)) {
            field += c;  // text after the closing quote is blanks at most
        }
    }
    // The last field has no comma after it. A line that ends in a comma gets an empty last field,
    // so an empty comment still makes five.
    finish();
    return fields;
}

// A finite single above 0 taking the whole field, or nothing.
bool ParseValue(const std::string& text, float& value) {
    if (text.empty()) return false;
    std::size_t used = 0;
    double v = 0;
    try {
        // Reports how many characters it used, so that "5.1x", with 3 of 4 used, is refused below.
        // It throws when the text starts with no number or the number is out of range.
        v = std::stod(text, &used);
    } catch (const std::exception&) {
        return false;
    }
    if (used != text.size() || !std::isfinite(v) || !(v > 0) || v > std::numeric_limits<float>::max()) return false;
    value = static_cast<float>(v);
    return true;
}

}  // namespace

void EmpLoadMACAPF(std::int16_t kind, std::int16_t emitter, std::int16_t xray, std::int16_t absorber, float& value,
                   std::string& comment) {
    RunTimeGuard("EmpLoadMACAPF", [&] {
        // Any kind other than MAC is looked up as an APF.
        const bool mac = kind == EmpKind::MAC;
        const auto& v = EmpValues;
        value = mac ? 0.0f : 1.0f;
        for (int i = 1; i <= MAXEMP; ++i) {
            const bool same = mac ? v.EmpMACEmitters[i] == emitter && v.EmpMACXrays[i] == xray &&
                                        v.EmpMACAbsorbers[i] == absorber
                                  : v.EmpAPFEmitters[i] == emitter && v.EmpAPFXrays[i] == xray &&
                                        v.EmpAPFAbsorbers[i] == absorber;
            if (!same) continue;
            // The loop goes on after a match, so with matches at entries 3 and 8 entry 8 wins.
            value = mac ? v.EmpMACValues[i] : v.EmpAPFValues[i];
            comment = mac ? v.EmpMACStrings[i] : v.EmpAPFStrings[i];
        }
    });
}

std::vector<EmpFileRecord> EmpReadDataFile(const std::string& fileName) {
    static constexpr std::string_view title = "EmpReadDataFile";
    std::ifstream in(fileName, std::ios::binary);
    if (!in) Fail(title, "File not found: " + fileName);
    std::vector<EmpFileRecord> records;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // The file is opened in binary mode, so Windows line ends arrive with their carriage
        // return, which would otherwise stay in the last field.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (Trim(line).empty()) continue;
        ++number;
        const std::string where = " in " + fileName + " on line " + StrNoBlank(number);
        const std::vector<std::string> f = SplitFields(line);
        if (f.size() != 5)
            Fail(title, "Wrong number of fields (" + StrNoBlank(static_cast<int>(f.size())) + ", not 5)" + where);
        EmpFileRecord r;
        r.Emitter = IPOS1(MAXELM, f[0], Tables.ElementSymbols);
        r.Xray = IPOS1(MAXRAY, f[1], Vocabularies.XrayNames);
        r.Absorber = IPOS1(MAXELM, f[2], Tables.ElementSymbols);
        // Empty symbols are refused here directly, whatever the look-up gives for them; a 0 from
        // it counts as not found.
        if (f[0].empty() || f[1].empty() || f[2].empty() || r.Emitter == 0 || r.Xray == 0 || r.Absorber == 0)
            Fail(title, "Bad element or x-ray symbol" + where);
        if (!ParseValue(f[3], r.Value)) Fail(title, "Bad value \"" + f[3] + "\"" + where + " (a number above 0)");
        r.Comment = f[4];
        records.push_back(std::move(r));
    }
    // The loop ends alike at the end of the file and on a read error. Without this test, a file
    // read halfway would be returned as complete.
    if (in.bad()) Fail(title, "Cannot read " + fileName);
    return records;
}

}  // namespace tarvelin
