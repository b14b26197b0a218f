// The number-to-text writers against the straightforward algorithm they were
// first written as (kept here as the reference: digits as a string, each
// pattern taken apart at each call, each piece its own string), over a grid
// of values and patterns: signs, zero, rounding carries, exponents, ";"
// sections, prefixes and suffixes, and values wider than their pattern.

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "base/format_strings.h"
#include "base/number_format.h"
#include "base/text.h"

namespace tarvelin {
namespace {

namespace reference {

// Stands for 0.DIGITS times ten to the power point. 123.456 is "123456" with point 3, and 0.05 is
// "5" with point -1. Digits carry no trailing zeros, and zero has no digits at all; the writers
// below rely on both.
struct Decimal {
    bool negative = false;
    std::string digits;
    int point = 0;
};

// Lets to_chars do the rounding to significant digits and then takes its text apart. 123.456 with
// seven digits comes as 1.234560e+02, which gives the digits 123456 once the point and the
// trailing zero are gone, and point 3.
Decimal ToDecimal(double v, int significant) {
    Decimal d;
    // signbit is also set for -0.0; the second test drops that sign, so negative zero prints like
    // zero.
    d.negative = std::signbit(v) && v != 0.0;
    // Zero leaves here with empty digits and point 0. An infinity or NaN must leave too, since
    // to_chars writes them as words without the exponent looked for below.
    if (v == 0.0 || !std::isfinite(v)) return d;
    char buf[64];
    const auto end = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific,
                                   significant - 1).ptr;
    const std::string_view s(buf, static_cast<std::size_t>(end - buf));
    const auto e = s.find('e');
    for (char c : s.substr(0, e))
        if (c != '.') d.digits += c;
    int exponent = 0;
    const auto exp = s.substr(e + 1);
    // from_chars accepts a minus but not a plus, so the plus of e+02 is stepped over.
    std::from_chars(exp.data() + (exp[0] == '+' ? 1 : 0), exp.data() + exp.size(), exponent);
    // Scientific text has one digit before the point, while Decimal places the point before the
    // first digit, hence one more.
    d.point = exponent + 1;
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
    return d;
}

// Rounds halves up in magnitude, judging by the decimal digits alone and not by the binary value.
// 9.995 to two decimals keeps three digits, the 5 carries through 999 and the result is "1" with
// point 2, that is 10.
void RoundTo(Decimal& d, int decimals) {
    // The number of leading digits that stay. It can be 0, when the first digit only decides the
    // rounding: 0.05 to one decimal keeps none, and its 5 makes 0.1.
    const int keep = d.point + decimals;
    if (keep >= static_cast<int>(d.digits.size())) return;
    // The first digit lies beyond even the place that decides the rounding, so nothing is left:
    // 0.005 to no decimals is zero.
    if (keep < 0) {
        d.digits.clear();
        return;
    }
    const bool up = d.digits[static_cast<std::size_t>(keep)] >= '5';
    d.digits.resize(static_cast<std::size_t>(keep));
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d.digits[static_cast<std::size_t>(i)] == '9') d.digits[static_cast<std::size_t>(i--)] = '0';
        if (i >= 0) {
            ++d.digits[static_cast<std::size_t>(i)];
        } else {
            // The carry ran off the front, so the number has one more place before the point.
            d.digits.insert(d.digits.begin(), '1');
            ++d.point;
        }
    }
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
}

// Zero on both sides of the stored digits is what fills 10000000, held as "1" with point 8, and
// the zeros after the point of .005.
char DigitAt(const Decimal& d, int index) {
    return index >= 0 && index < static_cast<int>(d.digits.size()) ? d.digits[static_cast<std::size_t>(index)] : '0';
}

// blank puts a space where a minus would stand, so positive and negative numbers line up;
// leadingZero writes 0.5 instead of .5.
std::string PlainText(double v, int significant, bool blank, bool leadingZero = false) {
    Decimal d = ToDecimal(v, significant);
    std::string out = d.negative ? "-" : (blank ? " " : "");
    if (d.digits.empty()) return out + "0";
    const int exponent = d.point - 1;
    // With seven digits 1234567 and .0001 are written out, while ten million becomes 1E+07 and
    // 0.00001 becomes 1E-05.
    if (exponent < -4 || exponent >= significant) {
        out += d.digits[0];
        if (d.digits.size() > 1) out += "." + d.digits.substr(1);
        char buf[16];
        std::snprintf(buf, sizeof buf, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        return out + buf;
    }
    for (int i = 0; i < d.point; ++i) out += DigitAt(d, i);
    if (leadingZero && d.point <= 0) out += '0';
    if (static_cast<int>(d.digits.size()) > d.point) {
        out += '.';
        // Starts at the point when that is negative, so that the zeros between the point and the
        // first digit are written: 0.0001 has point -3 and gives three zeros and then the 1. With
        // a positive point the integer digits already written are skipped.
        for (int i = std::min(d.point, 0); i < static_cast<int>(d.digits.size()); ++i)
            if (i >= d.point) out += DigitAt(d, i);
    }
    return out;
}

// intPlaces counts both # and 0 before the point, intRequired the zeros alone. expSign stays 0
// when there is no exponent, which is how FormatDecimal chooses the writer.
struct NumberPattern {
    std::string prefix, suffix;
    int intPlaces = 0, intRequired = 0;
    bool hasPoint = false;
    int decRequired = 0, decOptional = 0;
    char expChar = 'e', expSign = 0;
    int expDigits = 0;
};

// Reads the pattern in one pass. Other characters go to the prefix until the first place or point
// is met and to the suffix afterwards, even between places: "0a0b" is two integer places with the
// suffix "ab", so 5 gives 05ab.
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
            // The first character that is not a place ends the exponent and belongs to the suffix.
            inExponent = false;
            np.suffix += c;
            continue;
        }
        // An e is an exponent only after a place or point and before a sign. The pattern "e+00"
        // therefore has the prefix "e+" and two integer places, and 5 gives e+05.
        if (started && (c == 'e' || c == 'E') && i + 1 < p.size() && (p[i + 1] == '+' || p[i + 1] == '-')) {
            np.expChar = c;
            np.expSign = p[++i];
            inExponent = true;
            continue;
        }
        if (c == '#' || c == '0') {
            started = true;
            if (np.hasPoint) {
                (c == '0' ? np.decRequired : np.decOptional)++;
            } else {
                ++np.intPlaces;
                if (c == '0') ++np.intRequired;
            }
        } else if (c == '.' && !np.hasPoint && np.expSign == 0) {
            started = true;
            np.hasPoint = true;
        } else {
            (started ? np.suffix : np.prefix) += c;
        }
    }
    return np;
}

// Takes its Decimal by value because RoundTo changes it. No zero stands before the point unless
// the pattern requires one: 0.5 is .50 under "#.00" and 0.50 under "0.00". Optional decimals lose
// their trailing zeros but the point stays, so 1 under "#.##" is "1.".
std::string WriteFixed(Decimal d, const NumberPattern& np) {
    const int decimals = np.decRequired + np.decOptional;
    RoundTo(d, decimals);
    std::string out;
    for (int i = 0; i < d.point; ++i) out += DigitAt(d, i);
    if (static_cast<int>(out.size()) < np.intRequired)
        out.insert(0, static_cast<std::size_t>(np.intRequired) - out.size(), '0');
    if (np.hasPoint) {
        std::string fraction;
        for (int i = 0; i < decimals; ++i) fraction += DigitAt(d, d.point + i);
        while (static_cast<int>(fraction.size()) > np.decRequired && fraction.back() == '0') fraction.pop_back();
        out += '.' + fraction;
    }
    return out;
}

// Moves the point so that as many digits stand before it as the pattern has integer places, and
// puts the difference in the exponent: 123.456 under "00.0e+000" is 12.3e+001. Zero has no digits
// to move and keeps exponent 0.
std::string WriteScientific(Decimal d, const NumberPattern& np) {
    int exponent = 0;
    if (!d.digits.empty()) {
        exponent = d.point - np.intPlaces;
        d.point = np.intPlaces;
        RoundTo(d, np.decRequired + np.decOptional);
        // Rounding carried into a new place: 9.995 under "#.00e+00" becomes 10 and must be written
        // 1.00e+01, not 10.00e+00.
        if (d.point > np.intPlaces) {
            ++exponent;
            d.point = np.intPlaces;
        }
    }
    std::string out = WriteFixed(d, np) + np.expChar;
    // A minus in the pattern writes a sign for negative exponents only, a plus writes one for
    // both.
    if (exponent < 0 || np.expSign == '+') out += exponent < 0 ? '-' : '+';
    std::string digits = std::to_string(std::abs(exponent));
    if (static_cast<int>(digits.size()) < np.expDigits)
        digits.insert(0, static_cast<std::size_t>(np.expDigits) - digits.size(), '0');
    return out + digits;
}

// A negative number uses the section after the semicolon if there is one, and then no minus is
// added, since that section shows the sign itself: -1.5 under "#.00;(#.00)" is (1.50). Otherwise
// the minus goes in front of the prefix.
std::string FormatDecimal(Decimal d, std::string_view pattern) {
    const auto semicolon = pattern.find(';');
    const bool ownNegative = d.negative && semicolon != std::string_view::npos;
    // Without a semicolon the position is npos, and substr(0, npos) is the whole pattern.
    const std::string_view section = ownNegative ? pattern.substr(semicolon + 1) : pattern.substr(0, semicolon);
    const NumberPattern np = ParsePattern(section);
    // Decided before rounding, so -0.001 under "0.00" keeps its sign and gives -0.00.
    const bool sign = d.negative && !ownNegative;
    d.negative = false;
    const std::string body = np.expSign ? WriteScientific(d, np) : WriteFixed(d, np);
    return (sign ? "-" : "") + np.prefix + body + np.suffix;
}

// The argument's type sets the digits: 123456789 as a float is written 123456800, as a double in
// full.
std::string FormatNumber(float v, std::string_view pattern) { return FormatDecimal(ToDecimal(v, 7), pattern); }
std::string FormatNumber(double v, std::string_view pattern) { return FormatDecimal(ToDecimal(v, 15), pattern); }

std::string FormatA8(float v, std::string_view pattern) {
    std::string text = FormatNumber(v, pattern);
    return text.size() >= 8 ? text : std::string(8 - text.size(), ' ') + text;
}

}  // namespace reference

// Magnitudes from far below to far above every pattern's reach, the values
// on and about rounding edges (…5 halves, …9 carries) and both signs.
std::vector<double> GridValues() {
    // Some values test the cast to float: 16777217 is the first whole number a float cannot hold,
    // and 1.4e-45 is about the smallest it can.
    std::vector<double> values = {0.0,     -0.0,     0.5,      0.05,     0.005,  0.0005,   9.995,    9.9995,
                                  99.995,  999.95,   9999.5,   0.95,     0.995,  0.9995,   1.0,      10.0,
                                  100.0,   1e7,      1e-7,     123.456,  2.675,  1.005,    1.0E-4,   99999999.0,
                                  1e15,    1e-15,    1e30,     1e-30,    3e38,   1.4e-45,  12345678901.0,
                                  0.125,   0.375,    4.5,      5.5,      0.00049999, 1048576.5, 16777217.0};
    for (int e = -12; e <= 12; ++e)
        for (double m : {1.0, 1.5, 2.5, 4.99999, 5.0, 9.5, 9.99, 9.999999, 9.9999999, 3.14159265358979})
            values.push_back(m * std::pow(10.0, e));
    // The size is taken before the loop below, which appends to the same vector and would never
    // end if it compared against the growing size.
    const std::size_t plain = values.size();
    for (std::size_t i = 0; i < plain; ++i) values.push_back(-values[i]);
    return values;
}

// Beside the cell formats stand patterns without any place, with empty sections or with a second
// point, so that the reading of odd patterns is compared as well as the digits.
const std::vector<std::string_view>& GridPatterns() {
    static const std::vector<std::string_view> patterns = {
        Fmt8d0, Fmt8d1, Fmt8d2, Fmt8d3, Fmt8d4, Fmt8d5, Fmt8d6, Fmt8d7, FmtI3, FmtI5, FmtI8,
        "0", "#", ".", "", "0.0#", "00.00", "#.##", "#,##0.00", "0a0b", "x", "abc", ";",
        "#.00;(#.00)", "0.0;-0.0;", "+.0000000e+00;-.0000000e+00", "#.00e+00", "#.0000e+00", "0.00E-00",
        "0.00e-0", "00.0e+000", "##0.0e+0", ".e+00", "0e+", "e+00", "$ #,##0.00 USD", "0.00 %", "0..0",
        "0.0e+00.5", "#e-#x", "0.000000000000000000", "#####################0"};
    return patterns;
}

TEST(NumberTextReference, FormatNumberAndFormatA8AsTheReferenceOverTheGrid) {
    for (const double value : GridValues())
        for (const std::string_view pattern : GridPatterns()) {
            const float single = static_cast<float>(value);
            if (std::isfinite(single)) {
                EXPECT_EQ(FormatNumber(single, pattern), reference::FormatNumber(single, pattern))
                    << value << " " << pattern;
                EXPECT_EQ(FormatA8(single, pattern), reference::FormatA8(single, pattern)) << value << " " << pattern;
            }
            // The double overload with its 15 digits; the calls above take the float one with 7.
            EXPECT_EQ(FormatNumber(value, pattern), reference::FormatNumber(value, pattern)) << value << " " << pattern;
        }
}

// A number appended to a line already holding text: the text before it
// stays as it was, and the number follows right-aligned in the width (a
// wider one whole), as the reference aligns it.
TEST(NumberTextReference, AppendNumberAlignsAfterTheLineAsTheReferenceOverTheGrid) {
    // Text already in the line shows whether the width is counted from the end of that text, as it
    // must be, or from the start of the line.
    const std::string before = "ROW:  x";
    for (const double value : GridValues()) {
        const float single = static_cast<float>(value);
        if (!std::isfinite(single)) continue;
        for (const std::string_view pattern : GridPatterns()) {
            const std::string text = reference::FormatNumber(single, pattern);
            // Width 0 never pads, and 70 pads even the 59 characters of -3e38 under the pattern
            // with eighteen decimals.
            for (const std::size_t width : {0u, 1u, 5u, 8u, 13u, 70u}) {
                std::string line = before;
                AppendNumber(line, single, pattern, width);
                const std::string aligned =
                    text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
                ASSERT_EQ(line, before + aligned) << value << " " << pattern << " in " << width;
            }
        }
    }
}

// The three functions differ in how they begin: 0.5 is " .5" from Str, ".5" from StrNoBlank and
// "0.5" from StrPlain.
TEST(NumberTextReference, PlainTextsAsTheReferenceOverTheGrid) {
    for (const double value : GridValues()) {
        const float single = static_cast<float>(value);
        if (std::isfinite(single)) {
            EXPECT_EQ(Str(single), reference::PlainText(single, 7, true)) << value;
            EXPECT_EQ(StrNoBlank(single), reference::PlainText(single, 7, false)) << value;
            EXPECT_EQ(StrPlain(single), reference::PlainText(single, 7, false, true)) << value;
        }
        EXPECT_EQ(Str(value), reference::PlainText(value, 15, true)) << value;
        EXPECT_EQ(StrNoBlank(value), reference::PlainText(value, 15, false)) << value;
        EXPECT_EQ(StrPlain(value), reference::PlainText(value, 15, false, true)) << value;
    }
}

// Every float bit pattern in strides across the whole finite range, so each
// exponent is met with many mantissas, in the printouts' cell patterns.
TEST(NumberTextReference, CellsAsTheReferenceAcrossTheFloatRange) {
    const std::string_view patterns[] = {Fmt8d1, Fmt8d3, Fmt8d6, FmtI5, "#.00e+00", "+.0000000e+00;-.0000000e+00"};
    // One exponent has 2^23 patterns, so this step meets each with about 112 mantissas. The limit
    // leaves room for the last step, so the unsigned counter ends the loop instead of wrapping
    // round to 0.
    for (std::uint32_t bits = 0; bits < 0xFF000000u; bits += 0x00012345u) {
        float v;
        static_assert(sizeof v == sizeof bits);
        // Copying the bytes is the defined way to read the bits as a float; the assertion above
        // keeps the two sizes equal.
        std::memcpy(&v, &bits, sizeof v);
        // The infinities and NaNs lie between the positive and the negative values in bit order,
        // so they are skipped and the loop goes on.
        if (!std::isfinite(v)) continue;
        for (const std::string_view pattern : patterns)
            ASSERT_EQ(FormatA8(v, pattern), reference::FormatA8(v, pattern)) << v << " " << pattern;
        ASSERT_EQ(Str(v), reference::PlainText(v, 7, true)) << v;
    }
}

}  // namespace
}  // namespace tarvelin
