#include "base/text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/errors.h"

namespace tarvelin {

std::string CutOutsideText(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return std::string(text);
    std::size_t end = limit;
    // Back off continuation bytes, so that no character is split.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return std::string(text.substr(0, end)) + "... (cut; " + std::to_string(text.size()) + " bytes in all)";
}

namespace {

bool IsBlankChar(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A finite number as its significant digits: value = 0.digits x 10^point
// (so digits "125" with point 1 is 1.25); digits hold no leading or trailing
// zeros and none for zero. They live in the record itself: every cell of a
// printout passes through here, and a string per number cost more than the
// formatting.
struct TextDecimal {
    static constexpr int kCapacity = 32;  // 17 digits of a double and a carry, with room
    bool negative = false;
    int count = 0;
    int point = 0;
    char digits[kCapacity];

    char At(int index) const { return index >= 0 && index < count ? digits[index] : '0'; }
};

TextDecimal ToDecimal(double v, int significant) {
    TextDecimal d;
    d.negative = std::signbit(v) && v != 0.0;
    if (v == 0.0 || !std::isfinite(v)) return d;
    // Locale-independent "d.dddddde+XX".
    char buf[64];
    const char* const end = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific,
                                          significant - 1).ptr;
    const char* p = buf;
    for (; p < end && *p != 'e'; ++p)
        if (*p != '.' && d.count < TextDecimal::kCapacity) d.digits[d.count++] = *p;
    int exponent = 0;
    if (p < end) {
        ++p;
        const bool negativeExponent = p < end && *p == '-';
        if (p < end && (*p == '+' || *p == '-')) ++p;
        std::from_chars(p, end, exponent);
        if (negativeExponent) exponent = -exponent;
    }
    d.point = exponent + 1;
    while (d.count > 0 && d.digits[d.count - 1] == '0') --d.count;
    return d;
}

constexpr int kSingleDigits = 7;
constexpr int kDoubleDigits = 15;

// The 7 significant digits of a single-precision value, as ToDecimal(v, 7)
// gives them, found with integer arithmetic alone: the value is m x 2^e
// exactly, so its scaled digits and the remainder below them are exact and
// the rounding (halves to even, as to_chars rounds) is decided without
// error. Covers 2^-17 up to 2^63, where every product fits 64 bits; false
// for any other value, which takes the general way.
bool SingleDigits(float v, TextDecimal& d) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    const int field = static_cast<int>((bits >> 23) & 0xFFu);
    if (field == 0 || field == 0xFF) return false;
    const int e = field - 150;      // v = m x 2^e
    const int binary = e + 23;      // 2^binary <= |v| < 2^(binary + 1)
    if (binary < -17 || binary > 62) return false;
    const std::uint64_t m = (bits & 0x7FFFFFu) | 0x800000u;
    static constexpr std::uint64_t kPowers[] = {1ULL,
                                                10ULL,
                                                100ULL,
                                                1000ULL,
                                                10000ULL,
                                                100000ULL,
                                                1000000ULL,
                                                10000000ULL,
                                                100000000ULL,
                                                1000000000ULL,
                                                10000000000ULL,
                                                100000000000ULL,
                                                1000000000000ULL,
                                                10000000000000ULL,
                                                100000000000000ULL};
    // floor(binary x log10 2): the decimal exponent or one below it.
    int exponent = (binary * 78913) >> 18;
    std::uint64_t q = 0;
    int round = 0;  // -1 below half, 0 exactly half, 1 above half; 2 when nothing is below
    for (;;) {
        const int k = 6 - exponent;  // q = floor(v x 10^k)
        if (k >= 0) {
            const std::uint64_t n = m * kPowers[k];
            if (e >= 0) {
                q = n << e;
                round = 2;
            } else {
                const int shift = -e;
                q = n >> shift;
                const std::uint64_t rest = n & ((std::uint64_t{1} << shift) - 1);
                const std::uint64_t half = std::uint64_t{1} << (shift - 1);
                round = rest == 0 ? 2 : rest < half ? -1 : rest == half ? 0 : 1;
            }
        } else {
            const std::uint64_t whole = m << e;  // e >= 0 here: v >= 1E+07
            const std::uint64_t p = kPowers[-k];
            q = whole / p;
            const std::uint64_t rest = whole % p;
            round = rest == 0 ? 2 : 2 * rest < p ? -1 : 2 * rest == p ? 0 : 1;
        }
        if (q < kPowers[7]) break;
        ++exponent;
    }
    if (round == 1 || (round == 0 && (q & 1) != 0)) ++q;
    d.negative = std::signbit(v);
    if (q == kPowers[7]) {
        d.digits[0] = '1';
        d.count = 1;
        d.point = exponent + 2;
        return true;
    }
    // The seven digits, the last alone and the others two at a time.
    static constexpr char kPairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    d.digits[6] = static_cast<char>('0' + q % 10);
    q /= 10;
    for (int i = 4; i >= 0; i -= 2) {
        const std::size_t pair = 2 * static_cast<std::size_t>(q % 100);
        q /= 100;
        d.digits[i] = kPairs[pair];
        d.digits[i + 1] = kPairs[pair + 1];
    }
    d.count = 7;
    d.point = exponent + 1;
    while (d.count > 0 && d.digits[d.count - 1] == '0') --d.count;
    return true;
}

TextDecimal ToDecimal(float v) {
    TextDecimal d;
    if (SingleDigits(v, d)) return d;
    return ToDecimal(static_cast<double>(v), kSingleDigits);
}

// Rounds to `decimals` places after the point, halves away from zero.
void RoundTo(TextDecimal& d, int decimals) {
    const int keep = d.point + decimals;
    if (keep >= d.count) return;
    if (keep < 0) {
        d.count = 0;
        return;
    }
    const bool up = d.digits[keep] >= '5';
    d.count = keep;
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d.digits[i] == '9') d.digits[i--] = '0';
        if (i >= 0) {
            ++d.digits[i];
        } else {
            // Every kept digit was 9: they are all 0 now, so a leading 1 is
            // the whole number and the zeros after it go below.
            d.digits[0] = '1';
            d.count = 1;
            ++d.point;
        }
    }
    while (d.count > 0 && d.digits[d.count - 1] == '0') --d.count;
}

// A non-negative exponent's digits, at least `width` of them.
void AppendExponent(std::string& out, int exponent, int width) {
    char buf[16];
    const char* const end = std::to_chars(buf, buf + sizeof buf, exponent).ptr;
    const int size = static_cast<int>(end - buf);
    if (size < width) out.append(static_cast<std::size_t>(width - size), '0');
    out.append(buf, static_cast<std::size_t>(size));
}

std::string PlainText(const TextDecimal& d, int significant, bool blank, bool leadingZero) {
    std::string out;
    if (d.negative) out += '-';
    else if (blank) out += ' ';
    if (d.count == 0) return out += '0';
    const int exponent = d.point - 1;
    if (exponent < -4 || exponent >= significant) {
        out += d.digits[0];
        if (d.count > 1) {
            out += '.';
            out.append(d.digits + 1, static_cast<std::size_t>(d.count - 1));
        }
        out += 'E';
        out += exponent < 0 ? '-' : '+';
        AppendExponent(out, std::abs(exponent), 2);
        return out;
    }
    for (int i = 0; i < d.point; ++i) out += d.At(i);
    if (leadingZero && d.point <= 0) out += '0';
    if (d.count > d.point) {
        out += '.';
        for (int i = d.point; i < d.count; ++i) out += d.At(i);
    }
    return out;
}

// One section of a number pattern, taken apart.
struct NumberPattern {
    std::string_view prefix;  // all before the first digit place or point
    std::string suffix;       // all else that is no place, in order
    int intPlaces = 0;        // "#" and "0" before the point
    int intRequired = 0;      // "0" before the point
    bool hasPoint = false;
    int decRequired = 0;      // "0" after the point
    int decOptional = 0;      // "#" after the point
    char expChar = 'e';       // the exponent letter as the pattern writes it
    char expSign = 0;         // '+' or '-' when the pattern has an exponent
    int expDigits = 0;
};

NumberPattern ParsePattern(std::string_view p) {
    NumberPattern np;
    bool started = false, inExponent = false;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const char c = p[i];
        if (inExponent) {
            if (c == '0' || c == '#') {
                ++np.expDigits;
                continue;
            }
            inExponent = false;
            np.suffix += c;
            continue;
        }
        if (started && (c == 'e' || c == 'E') && i + 1 < p.size() && (p[i + 1] == '+' || p[i + 1] == '-')) {
            np.expChar = c;
            np.expSign = p[++i];
            inExponent = true;
            continue;
        }
        if (c == '#' || c == '0') {
            if (!started) np.prefix = p.substr(0, i);
            started = true;
            if (np.hasPoint) {
                (c == '0' ? np.decRequired : np.decOptional)++;
            } else {
                ++np.intPlaces;
                if (c == '0') ++np.intRequired;
            }
        } else if (c == '.' && !np.hasPoint && np.expSign == 0) {
            if (!started) np.prefix = p.substr(0, i);
            started = true;
            np.hasPoint = true;
        } else if (started) {
            np.suffix += c;
        }
    }
    if (!started) np.prefix = p;
    return np;
}

// A whole number pattern: the section for positive numbers, and the one
// after the first ";" for negative ones when there is one.
struct PatternSections {
    NumberPattern positive;
    bool ownNegative = false;
    NumberPattern negative;
};

// A printout's patterns are few and each serves many cells: each is taken
// apart once per thread and found again by its whole text, so the same text
// always gives the same parts. The prefixes point into the kept text, which
// stays as it is until its entry is taken for another pattern.
const PatternSections& PatternOf(std::string_view pattern) {
    struct Entry {
        bool used = false;
        std::string text;
        PatternSections sections;
    };
    constexpr std::size_t kEntries = 8;
    thread_local std::array<Entry, kEntries> entries;
    thread_local std::size_t last = 0, next = 0;
    if (entries[last].used && entries[last].text == pattern) return entries[last].sections;
    for (std::size_t i = 0; i < kEntries; ++i)
        if (entries[i].used && entries[i].text == pattern) {
            last = i;
            return entries[i].sections;
        }
    Entry& entry = entries[next];
    last = next;
    next = (next + 1) % kEntries;
    entry.used = false;
    entry.text.assign(pattern);
    const std::string_view text = entry.text;
    const auto semicolon = text.find(';');
    entry.sections.positive = ParsePattern(text.substr(0, semicolon));
    entry.sections.ownNegative = semicolon != std::string_view::npos;
    entry.sections.negative = entry.sections.ownNegative ? ParsePattern(text.substr(semicolon + 1)) : NumberPattern{};
    entry.used = true;
    return entry.sections;
}

// Puts `n` digits of `d` from index `from` on at `p`: '0' outside its
// digits. Returns the end.
char* PutDigits(char* p, const TextDecimal& d, int from, int n) {
    for (int i = from; i < from + n; ++i) *p++ = d.At(i);
    return p;
}

char* PutText(char* p, std::string_view text) {
    if (!text.empty()) std::memcpy(p, text.data(), text.size());
    return p + text.size();
}

// Writes `d` with `pattern` at the end of `out`, right-aligned in `width`.
// Every part is decided first and the text written in place at once: a
// printout writes hundreds of numbers per sample, and growing the string a
// piece at a time cost more than deciding the digits.
void FormatDecimal(TextDecimal d, std::string_view pattern, std::string& out, std::size_t width) {
    const PatternSections& sections = PatternOf(pattern);
    const bool ownNegative = d.negative && sections.ownNegative;
    const NumberPattern& np = ownNegative ? sections.negative : sections.positive;
    const bool minus = d.negative && !ownNegative;
    d.negative = false;
    const int decimals = np.decRequired + np.decOptional;

    // The mantissa of a pattern with an exponent keeps intPlaces digits
    // before the point.
    int exponent = 0;
    if (np.expSign && d.count > 0) {
        exponent = d.point - np.intPlaces;
        d.point = np.intPlaces;
        RoundTo(d, decimals);
        if (d.point > np.intPlaces) {  // the rounding carried into a new digit
            ++exponent;
            d.point = np.intPlaces;
        }
    }
    RoundTo(d, decimals);
    const int intDigits = std::max(d.point, 0);
    const int intZeros = std::max(np.intRequired - intDigits, 0);
    int shown = 0;
    if (np.hasPoint) {
        shown = decimals;
        while (shown > np.decRequired && d.At(d.point + shown - 1) == '0') --shown;
    }
    char expDigits[16];
    int expSize = 0, expZeros = 0;
    char expSign = 0;
    if (np.expSign) {
        if (exponent < 0 || np.expSign == '+') expSign = exponent < 0 ? '-' : '+';
        expSize = static_cast<int>(std::to_chars(expDigits, expDigits + sizeof expDigits, std::abs(exponent)).ptr -
                                   expDigits);
        expZeros = std::max(np.expDigits - expSize, 0);
    }

    const std::size_t length = (minus ? 1 : 0) + np.prefix.size() + static_cast<std::size_t>(intZeros + intDigits) +
                               (np.hasPoint ? 1 + static_cast<std::size_t>(shown) : 0) +
                               (np.expSign ? 1 + (expSign ? 1 : 0) + static_cast<std::size_t>(expZeros + expSize) : 0) +
                               np.suffix.size();
    const std::size_t pad = length < width ? width - length : 0;
    const std::size_t start = out.size();
    out.append(pad + length, ' ');
    char* p = out.data() + start + pad;
    if (minus) *p++ = '-';
    p = PutText(p, np.prefix);
    p = std::fill_n(p, intZeros, '0');
    p = PutDigits(p, d, 0, intDigits);
    if (np.hasPoint) {
        *p++ = '.';
        p = PutDigits(p, d, d.point, shown);
    }
    if (np.expSign) {
        *p++ = np.expChar;
        if (expSign) *p++ = expSign;
        p = std::fill_n(p, expZeros, '0');
        p = PutText(p, std::string_view(expDigits, static_cast<std::size_t>(expSize)));
    }
    PutText(p, np.suffix);
}

}  // namespace

std::string LTrim(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    return std::string(s.substr(i));
}

std::string RTrim(std::string_view s) {
    std::size_t n = s.size();
    while (n > 0 && s[n - 1] == ' ') --n;
    return std::string(s.substr(0, n));
}

std::string Trim(std::string_view s) { return LTrim(RTrim(s)); }

std::string UCase(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::string LCase(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

int MiscFoldedByteOfLocale(unsigned char c) { return std::toupper(c); }

bool MiscStringsAreSame(std::string_view a, std::string_view b) {
    // Compared in place: every channel and column look-up comes through here.
    auto trimmed = [](std::string_view s) {
        while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
        while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
        return s;
    };
    a = trimmed(a);
    b = trimmed(b);
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && MiscFoldedChar(a[i]) != MiscFoldedChar(b[i])) return false;
    return true;
}

namespace {

std::string PlainText(float v, bool blank, bool leadingZero = false) {
    if (!std::isfinite(v)) ThrowRunTimeError(kOverflow);
    return PlainText(ToDecimal(v), kSingleDigits, blank, leadingZero);
}

std::string PlainText(double v, bool blank, bool leadingZero = false) {
    if (!std::isfinite(v)) ThrowRunTimeError(kOverflow);
    return PlainText(ToDecimal(v, kDoubleDigits), kDoubleDigits, blank, leadingZero);
}

}  // namespace

std::string Str(float v) { return PlainText(v, true); }
std::string Str(double v) { return PlainText(v, true); }
std::string Str(int v) { return v < 0 ? std::to_string(v) : " " + std::to_string(v); }
std::string StrNoBlank(float v) { return PlainText(v, false); }
std::string StrNoBlank(double v) { return PlainText(v, false); }
std::string StrNoBlank(int v) { return std::to_string(v); }
std::string StrPlain(float v) { return PlainText(v, false, true); }
std::string StrPlain(double v) { return PlainText(v, false, true); }
std::string StrPlain(int v) { return std::to_string(v); }

namespace {

bool TextIsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// The decimal number at the start of `s`: an optional sign, digits with an
// optional point, and an exponent (E or D) when digits follow its letter.
// Returns how many characters it spans, 0 when `s` does not start with a
// number. from_chars reads it, so the point is the decimal point whatever
// the process locale. A number beyond a double is an infinity of its sign,
// one too small to tell from 0 is 0.
std::size_t ScanNumber(std::string_view s, double& value) {
    std::size_t i = 0;
    std::string number;  // as from_chars reads it: no "+", exponent letter "e"
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
        if (s[i] == '-') number += '-';
        ++i;
    }
    const std::size_t mantissaStart = number.size();
    bool digits = false, point = false;
    for (; i < s.size() && (TextIsDigit(s[i]) || (s[i] == '.' && !point)); ++i) {
        digits = digits || s[i] != '.';
        point = point || s[i] == '.';
        number += s[i];
    }
    if (!digits) {
        value = 0.0;
        return 0;
    }
    const std::string mantissa = number.substr(mantissaStart);
    long exponent = 0;
    if (i + 1 < s.size() && std::string_view("EeDd").find(s[i]) != std::string_view::npos) {
        std::size_t j = i + 1;
        const bool negativeExponent = s[j] == '-';
        if (s[j] == '-' || s[j] == '+') ++j;
        const std::size_t firstDigit = j;
        for (; j < s.size() && TextIsDigit(s[j]); ++j) exponent = std::min(exponent * 10 + (s[j] - '0'), 100000L);
        if (j > firstDigit) {
            number += 'e' + std::string(s.substr(i + 1, j - i - 1));
            if (negativeExponent) exponent = -exponent;
            i = j;
        } else {
            exponent = 0;
        }
    }
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (ec == std::errc::result_out_of_range) {
        // The power of ten of the leading significant digit tells which way.
        const std::size_t first = mantissa.find_first_of("123456789");
        const std::size_t pointAt = std::min(mantissa.find('.'), mantissa.size());
        const long order = (first < pointAt ? static_cast<long>(pointAt - first) - 1
                                            : -static_cast<long>(first - pointAt)) + exponent;
        value = order < 0 ? 0.0 : (number[0] == '-' ? -HUGE_VAL : HUGE_VAL);
    }
    return i;
}

}  // namespace

double Val(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && IsBlankChar(s[i])) ++i;
    double value = 0.0;
    ScanNumber(s.substr(i), value);
    // A number beyond a double is the overflow error, never an infinity that
    // would travel on.
    if (std::isinf(value)) ThrowRunTimeError(kOverflow);
    return value;
}

std::optional<double> ParseNumber(std::string_view text) {
    double value = 0.0;
    if (text.empty() || ScanNumber(text, value) != text.size()) return std::nullopt;
    return value;
}

void AppendNumber(std::string& out, float v, std::string_view pattern, std::size_t width) {
    if (!std::isfinite(v)) ThrowRunTimeError(kOverflow);
    FormatDecimal(ToDecimal(v), pattern, out, width);
}

std::string FormatNumber(float v, std::string_view pattern) {
    std::string out;
    AppendNumber(out, v, pattern);
    return out;
}

std::string FormatNumber(double v, std::string_view pattern) {
    if (!std::isfinite(v)) ThrowRunTimeError(kOverflow);
    std::string out;
    FormatDecimal(ToDecimal(v, kDoubleDigits), pattern, out, 0);
    return out;
}

std::string FormatText(std::string_view text, std::string_view pattern) {
    std::size_t width = 0;
    bool left = false;
    for (char c : pattern) {
        if (c == '@') ++width;
        if (c == '!') left = true;
    }
    if (text.size() >= width) return std::string(text);
    const std::string pad(width - text.size(), ' ');
    return left ? std::string(text) + pad : pad + std::string(text);
}

std::string FormatA8(float v, std::string_view pattern) {
    std::string out;
    AppendNumber(out, v, pattern, 8);
    return out;
}

}  // namespace tarvelin
