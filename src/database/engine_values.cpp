// Values as the engine reads and writes them: texts, numbers, the
// conversion to a column's type and the collation texts compare by.
#include "database/engine.h"

#include <QList>
#include <QString>

#include <cmath>

#include "base/text.h"
#include "database/engine_detail.h"

namespace tarvelin {

namespace engine_detail {

// True for an empty buffer too. The bytes are read as unsigned because a plain char may be signed,
// and then no byte would ever reach 0x80.
bool IsAscii(const void* p, int n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (int i = 0; i < n; ++i)
        if (b[i] >= 0x80) return false;
    return true;
}

// Collation callback in SQLite's form: negative, zero or positive for less, equal or greater, with
// lengths in bytes since the texts need not end in a NUL. The first argument is the callback's
// context and is unused, so TextsMatch can call this directly with nullptr.
int FoldCompare(void*, int n1, const void* p1, int n2, const void* p2) {
    // Plain ASCII is compared byte by byte without building two QStrings. One byte of 0x80 or
    // above in either text sends both through Qt, which knows the case of other letters.
    if (IsAscii(p1, n1) && IsAscii(p2, n2)) {
        const auto* a = static_cast<const unsigned char*>(p1);
        const auto* b = static_cast<const unsigned char*>(p2);
        for (int i = 0; i < n1 && i < n2; ++i) {
            const int d = std::tolower(a[i]) - std::tolower(b[i]);
            if (d) return d;
        }
        // When one text is the start of the other, the shorter sorts first: "AB" against "abc"
        // finds no difference in two letters and gives 2 - 3 = -1.
        return n1 - n2;
    }
    return QString::fromUtf8(static_cast<const char*>(p1), n1)
        .compare(QString::fromUtf8(static_cast<const char*>(p2), n2), Qt::CaseInsensitive);
}

// Case-folds a NUL-terminated UTF-8 text into whole code points, so that "_" in LikeMatch stands
// for one code point and not for one byte or half a surrogate pair.
std::vector<char32_t> Folded(const unsigned char* text) {
    std::vector<char32_t> out;
    for (char32_t c : QString::fromUtf8(reinterpret_cast<const char*>(text)).toCaseFolded().toUcs4()) out.push_back(c);
    return out;
}

// LIKE with "%" and "_" (and an optional escape character), comparing every
// letter without regard to case.
bool LikeMatch(const std::vector<char32_t>& p, const std::vector<char32_t>& s, std::optional<char32_t> esc) {
    // starP is the pattern position just after the last "%" met, npos while there is none; starS
    // is where in the text that "%" currently stops. With pattern "a%c" and text "abcc", "%" first
    // takes nothing, then "b", then "bc", and the last "c" matches.
    std::size_t pi = 0, si = 0, starP = std::string::npos, starS = 0;
    while (si < s.size()) {
        if (pi < p.size()) {
            char32_t c = p[pi];
            // An escape character that ends the pattern has nothing to escape and is compared as
            // an ordinary character.
            const bool literal = esc && c == *esc && pi + 1 < p.size();
            if (literal) c = p[pi + 1];
            if (!literal && c == U'%') {
                // The "%" starts out matching nothing, and a later one replaces an earlier one as
                // the place to return to. Going back to the last one is enough, since the parts
                // before it have already matched as early as they can.
                starP = ++pi;
                starS = si;
                continue;
            }
            if ((!literal && c == U'_') || c == s[si]) {
                pi += literal ? 2 : 1;
                ++si;
                continue;
            }
        }
        // A mismatch, or a pattern used up before the text, lets the last "%" take one character
        // more and tries the rest again from there. Without a "%" there is nothing to retry.
        if (starP == std::string::npos) return false;
        pi = starP;
        si = ++starS;
    }
    while (pi < p.size() && p[pi] == U'%') ++pi;
    // The text is used up here, so only trailing "%" may remain: "ab%" matches "ab", but "ab_"
    // does not.
    return pi == p.size();
}

// SQLite hands its LIKE function the pattern first and the text second, then the escape character
// if the statement gives one. A NULL in any of them makes the result NULL, as in SQL comparisons.
void LikeFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    std::optional<char32_t> esc;
    if (argc == 3) {
        // The escape character is folded just as the pattern is; otherwise a capital letter used
        // as one would not be found in the folded pattern.
        const auto e = Folded(sqlite3_value_text(argv[2]));
        if (e.size() != 1) return sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
        esc = e[0];
    }
    sqlite3_result_int(ctx, LikeMatch(Folded(sqlite3_value_text(argv[0])), Folded(sqlite3_value_text(argv[1])), esc));
}

// `sql` with each placeholder that `params` fills with a text compared by
// the folding collation; numbers keep the plain placeholder, so their
// indexes still serve.
std::string WithFoldedText(std::string_view sql, const Params& params) {
    // Without a text among them every placeholder stays as it is.
    if (std::none_of(params.begin(), params.end(), [](const Value& v) { return v.IsText(); })) return std::string(sql);
    // For "Name = ? AND Size = ?" with a text and a number, only the first placeholder becomes "(?
    // COLLATE ...)". The number of placeholders and their order stay the same, so parameters bind
    // at the same positions.
    std::string out;
    std::size_t n = 0;
    char quote = 0;
    for (char c : sql) {
        // A question mark inside a quoted text or name is not a placeholder and must not advance
        // n. A doubled quote closes and at once reopens the quoted part, which leaves the state
        // right.
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '\'' || c == '"' || c == '[') {
            quote = c == '[' ? ']' : c;
        } else if (c == '?') {
            const bool text = n < params.size() && params[n].IsText();
            ++n;
            if (text) {
                out += "(? COLLATE " + std::string(kFoldCollation) + ")";
                continue;
            }
        }
        out += c;
    }
    return out;
}

std::string Upper(std::string_view s) { return UCase(s); }

// A text read as a number, for columns that are numeric; fails on non-numbers.
// The point is the decimal point whatever the operator's locale.
double TextToNumber(const std::string& text, std::string_view column) {
    const std::optional<double> d = ParseNumber(Trim(text));
    // Infinity and NaN are refused with the same error as a text that is no number.
    if (!d || !std::isfinite(*d))
        throw DatabaseError("Data type conversion error in field " + std::string(column) + ".");
    return *d;
}

// Converts a value handed in for a column to what the column stores.
Value ToColumn(const FieldDef& f, const Value& v) {
    // Null is kept for every column type, so no range or size check applies to it.
    if (v.IsNull()) return v;
    if (f.Type == FieldType::Text) return Value(CutText(v.IsText() ? v.Text() : StrNoBlank(v.Number()), f.Size));
    // Texts take the checked path through TextToNumber; Number() would pass them to Val, without
    // the error that names the field.
    double d = v.IsText() ? TextToNumber(std::get<std::string>(v.raw()), f.Name) : v.Number();
    if (!std::isfinite(d)) throw DatabaseError("Invalid numeric value for field " + f.Name + ".");
    switch (f.Type) {
    case FieldType::Integer:
    case FieldType::Long: {
        // Rounding comes before the range check, so for an Integer 32767.4 becomes 32767 and fits,
        // while 32767.5 becomes 32768 and overflows.
        d = std::nearbyint(d);  // to the nearest, halves to even
        const double lo = f.Type == FieldType::Integer ? -32768.0 : -2147483648.0;
        const double hi = f.Type == FieldType::Integer ? 32767.0 : 2147483647.0;
        if (d < lo || d > hi)
            throw DatabaseError("Overflow: value out of range for field " + f.Name + ".");
        return Value(static_cast<std::int64_t>(d));
    }
    case FieldType::Single:
        // Checked before the cast, because converting a double beyond the range of float is
        // undefined in C++. The cast then drops the digits a single cannot hold.
        if (std::fabs(d) >= kSingleOverflow)
            throw DatabaseError("Overflow: value out of range for field " + f.Name + ".");
        return Value(static_cast<float>(d));
    // The remaining types, dates among them, keep the full double.
    default:
        return Value(d);
    }
}

}  // namespace engine_detail

using engine_detail::FoldCompare;

// Equality by the same folding as the collation, so keys compared in the program agree with those
// compared in SQL. Neither text is trimmed here.
bool TextsMatch(std::string_view stored, std::string_view key) {
    return FoldCompare(nullptr, static_cast<int>(stored.size()), stored.data(), static_cast<int>(key.size()),
                       key.data()) == 0;
}

// ---------------------------------------------------------------- values

std::string Value::Text() const {
    // Null reads as an empty text, and stored texts lose their outer blanks; raw() gives the text
    // untrimmed.
    if (IsNull()) return "";
    if (const auto* s = std::get_if<std::string>(&v_)) return Trim(*s);
    if (const auto* i = std::get_if<std::int64_t>(&v_)) return std::to_string(*i);
    return StrNoBlank(std::get<double>(v_));
}

// Never throws for null, which counts as 0; a text goes through Val. ToColumn therefore handles
// null and texts before it calls this.
double Value::Number() const {
    if (const auto* i = std::get_if<std::int64_t>(&v_)) return static_cast<double>(*i);
    if (const auto* d = std::get_if<double>(&v_)) return *d;
    if (const auto* s = std::get_if<std::string>(&v_)) return Val(*s);
    return 0.0;
}

// Counts the bytes that do not have the form 10xxxxxx, which is one per UTF-8 character: "é" is
// two bytes but counts as 1.
std::size_t CharacterCount(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(
        text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string CutText(std::string_view text, int size) {
    const std::string t = Trim(text);
    // Count characters, not bytes: a UTF-8 continuation byte starts no character.
    int chars = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if ((static_cast<unsigned char>(t[i]) & 0xC0) == 0x80) continue;
        // The cut falls just before the first byte of the character that is too many, so no
        // character is split. For size 2, "aéb" has its third character at byte 3, and the first
        // three bytes, "aé", are kept.
        if (chars == size) return t.substr(0, i);
        ++chars;
    }
    return t;
}

// The last member is the size in characters, which ToColumn uses for Text alone; the numeric and
// date fields carry 0.
FieldDef IntegerField(std::string name) { return {std::move(name), FieldType::Integer, 0}; }
FieldDef LongField(std::string name) { return {std::move(name), FieldType::Long, 0}; }
FieldDef SingleField(std::string name) { return {std::move(name), FieldType::Single, 0}; }
FieldDef DateField(std::string name) { return {std::move(name), FieldType::Date, 0}; }
FieldDef TextField(std::string name, int size) { return {std::move(name), FieldType::Text, size}; }

}  // namespace tarvelin
