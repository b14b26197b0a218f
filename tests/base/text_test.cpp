/*
 * Fixes, character by character, the text forms of numbers and how numbers are read back, and
 * checks the comparison of names and the refusal of bad text. Str, StrNoBlank and StrPlain differ
 * in the blank for the sign and the zero before the point, and FormatNumber follows a pattern. Val
 * and ParseNumber go the other way, one taking what it can from the start of a text and the other
 * refusing anything but a whole number.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/errors.h"
#include "base/format_strings.h"
#include "base/text.h"
#include "base/utf8.h"
#include "support/comma_locale.h"

namespace tarvelin {
namespace {

TEST(Str, SingleValuesTakeBlankAndShortestForm) {
    struct Case {
        float v;
        const char* text;
    };
    // A single prints with up to seven digits, and a value that needs more takes an exponent:
    // 1234567 stays plain, 10000000 becomes 1E+07 and 123456789 rounds to 1.234568E+08. At the
    // small end .0001 is still plain and 1E-05 is not. A negative zero prints like a positive one.
    const Case cases[] = {
        {5.f, " 5"},          {0.5f, " .5"},        {-0.25f, "-.25"},          {1e-5f, " 1E-05"},
        {0.0001f, " .0001"},  {0.1f, " .1"},        {12.3456f, " 12.3456"},    {100.f, " 100"},
        {0.f, " 0"},          {-0.f, " 0"},         {1234567.f, " 1234567"},   {10000000.f, " 1E+07"},
        {123456789.f, " 1.234568E+08"},             {2.5e-7f, " 2.5E-07"},     {-1.5e10f, "-1.5E+10"},
    };
    for (const auto& c : cases) EXPECT_EQ(Str(c.v), c.text) << c.v;
}

TEST(StrPlain, NoBlankAndAZeroBeforeThePoint) {
    struct Case {
        float v;
        const char* text;
    };
    const Case cases[] = {
        {0.5f, "0.5"}, {-0.5f, "-0.5"}, {15.f, "15"}, {3.5e-6f, "3.5E-06"}, {1e8f, "1E+08"}, {0.1f, "0.1"},
        {0.f, "0"},    {-0.25f, "-0.25"}, {12.5f, "12.5"},
    };
    for (const auto& c : cases) EXPECT_EQ(StrPlain(c.v), c.text) << c.v;
    EXPECT_EQ(StrPlain(0.5), "0.5");
    EXPECT_EQ(StrPlain(-7), "-7");
}

// A value that is not a number never prints as a plausible zero: every
// number form fails with the overflow error, for the caller's guard to
// report under its own name.
TEST(NonFiniteNumbers, EveryNumberFormFailsWithOverflow) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // The lambdas pick the overload by the type of the argument; the casts are what reaches the
    // double forms.
    const std::pair<const char*, std::function<std::string(float)>> forms[] = {
        {"Str", [](float v) { return Str(v); }},
        {"Str double", [](float v) { return Str(static_cast<double>(v)); }},
        {"StrNoBlank", [](float v) { return StrNoBlank(v); }},
        {"StrPlain", [](float v) { return StrPlain(v); }},
        {"StrPlain double", [](float v) { return StrPlain(static_cast<double>(v)); }},
        {"FormatNumber", [](float v) { return FormatNumber(v, Fmt8d1); }},
        {"FormatNumber double", [](float v) { return FormatNumber(static_cast<double>(v), FmtE2); }},
        {"FormatA8", [](float v) { return FormatA8(v, Fmt8d1); }},
    };
    for (const auto& [name, form] : forms)
        for (const float v : {nan, inf, -inf}) {
            try {
                const std::string text = form(v);
                ADD_FAILURE() << name << " of " << v << " gave \"" << text << "\"";
            } catch (const RunTimeError& e) {
                EXPECT_STREQ(e.what(), "Overflow") << name;
            }
        }
}

TEST(Str, DoubleValuesUseFifteenDigits) {
    EXPECT_EQ(Str(0.1), " .1");
    EXPECT_EQ(Str(0.1 + 0.2), " .3");
    EXPECT_EQ(Str(123456789012345.0), " 123456789012345");
    EXPECT_EQ(Str(1e15), " 1E+15");
    EXPECT_EQ(Str(-2.0 / 3.0), "-.666666666666667");
}

TEST(Str, IntegersAndTheVariantWithoutBlank) {
    EXPECT_EQ(Str(5), " 5");
    EXPECT_EQ(Str(-3), "-3");
    // Two blanks: one ends the label, the other stands in the place of the sign.
    EXPECT_EQ("Standard number " + Str(5), "Standard number  5");
    EXPECT_EQ(StrNoBlank(5), "5");
    EXPECT_EQ(StrNoBlank(0.5f), ".5");
    EXPECT_EQ(StrNoBlank(-0.25), "-.25");
}

TEST(Str, IgnoresTheProcessLocale) {
    const test::CommaDecimalLocale german;
    EXPECT_EQ(Str(0.5f), " .5");
    EXPECT_EQ(Val("1.5"), 1.5);
    EXPECT_EQ(FormatNumber(1.25f, "#.00"), "1.25");
}

TEST(Val, ReadsTheLeadingNumber) {
    struct Case {
        const char* text;
        double v;
    };
    // Reading stops where the number can go no further, so 1E gives 1 because no digits follow the
    // exponent letter. With no number at the start the result is 0, which a caller cannot tell
    // from a written 0.
    const Case cases[] = {
        {"12.5abc", 12.5}, {"  -3", -3},  {"abc", 0}, {"", 0},       {".5", 0.5},  {"1e3", 1000},
        {"1E", 1},         {"+7", 7},     {"2D2", 200}, {"-", 0},    {"5.", 5},    {"1.5e-2x", 0.015},
        {"\t42 17", 42},   {"-.25", -0.25},
        {"1e-400", 0}, {"-1e-400", 0},  // too small to tell from 0
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(Val(c.text), c.v) << c.text;
    // This is 1e-401 written out, below the smallest double, so it falls to 0.
    EXPECT_EQ(Val("0." + std::string(400, '0') + "1"), 0);
    // The last text is 1e400 written out and scaled by e-50, which leaves 1e350, still above the
    // largest double of about 1.8e308.
    const std::vector<std::string> tooLarge = {"1e400", "-1e400", "2D999", "1" + std::string(400, '0') + "e-50"};
    for (const auto& text : tooLarge) EXPECT_THROW(Val(text), RunTimeError) << text;
}

// The whole text or nothing: what a numeric column or a table value accepts.
TEST(ParseNumber, TakesOnlyAWholeNumber) {
    struct Case {
        const char* text;
        std::optional<double> v;
    };
    // inf, nan and 0x10 are refused although the C library's strtod takes them, and a blank at
    // either end makes the whole text fail.
    const Case cases[] = {
        {"1.5", 1.5},      {"-.25", -0.25},        {"+7", 7},          {"2D2", 200},    {"5.", 5},
        {"1e-400", 0},     {"", std::nullopt},     {"-", std::nullopt}, {".", std::nullopt},
        {"1,5", std::nullopt}, {" 1.5", std::nullopt}, {"1.5 ", std::nullopt}, {"1E", std::nullopt},
        {"1.5x", std::nullopt}, {"inf", std::nullopt}, {"nan", std::nullopt}, {"0x10", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseNumber(c.text), c.v) << c.text;
    // Too large is told apart from no number: the result holds an infinity where Val throws.
    EXPECT_EQ(ParseNumber("-1e400"), -HUGE_VAL);
}

TEST(FormatNumber, Patterns) {
    struct Case {
        float v;
        const char* pattern;
        const char* text;
    };
    // A # leaves out a leading zero that a 0 would print, so 0.5 gives .500000 under #.000000.
    // Digits beyond the places before the point are kept, as with 1234 under ##0. The part after a
    // semicolon serves negative values and brings its own sign or brackets. With no digit place
    // before the point, 12.3456 is written as .1234560 times 10 to the 2.
    const Case cases[] = {
        {0.5f, "#.000000", ".500000"},
        {0.f, "#.000000", ".000000"},
        {100000.f, "#######.", "100000."},
        {-0.5f, "##.00000", "-.50000"},
        {0.125f, "#.00", ".13"},     // halves away from zero
        {-0.125f, "#.00", "-.13"},
        {2.5f, "#######.", "3."},
        {1234.f, "##0", "1234"},
        {0.f, "##0", "0"},
        {0.4f, "##0", "0"},
        {1.5f, "0.0#", "1.5"},
        {1.25f, "0.0#", "1.25"},
        {12.3456f, "+.0000000e+00;-.0000000e+00", "+.1234560e+02"},
        {-12.3456f, "+.0000000e+00;-.0000000e+00", "-.1234560e+02"},
        {0.05f, "+.0000000e+00;-.0000000e+00", "+.5000000e-01"},
        {0.f, "+.0000000e+00;-.0000000e+00", "+.0000000e+00"},
        {12345.f, "#.00e+00", "1.23e+04"},
        {9.999999f, "#.00e+00", "1.00e+01"},   // the rounding carries into the exponent
        {0.00012f, "#.0000e+00", "1.2000e-04"},
        {-3.f, "#.00;(#.00)", "(3.00)"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatNumber(c.v, c.pattern), c.text) << c.v << " " << c.pattern;
}

TEST(FormatNumber, DoubleKeepsItsPrecision) {
    EXPECT_EQ(FormatNumber(1234.5678901, "#.000000"), "1234.567890");
    // The double nearest to 2.675 lies slightly below it, so rounding the binary value would give
    // 2.67; the expected result follows the decimal digits.
    EXPECT_EQ(FormatNumber(2.675, "#.00"), "2.68");
}

TEST(FormatText, AlignsWithoutCutting) {
    EXPECT_EQ(FormatText("abc", FmtA8), "     abc");
    EXPECT_EQ(FormatText("abc", FmtL12), "abc         ");
    // Nine characters in a field of eight: the text is kept whole and the column grows.
    EXPECT_EQ(FormatText("-.0050000", FmtA8), "-.0050000");
    EXPECT_EQ(FormatText("", FmtA2), "  ");
}

TEST(MiscStringsAreSame, TrimmedAndCaseInsensitive) {
    EXPECT_TRUE(MiscStringsAreSame("  Si ", "sI"));
    EXPECT_TRUE(MiscStringsAreSame("", "   "));
    EXPECT_FALSE(MiscStringsAreSame("Si", "S i"));
    EXPECT_FALSE(MiscStringsAreSame("Ka", "Kb"));
}

// Names and labels read from files: UTF-8 text without control characters.
TEST(Utf8TextFault, RefusesControlCharactersAndBytesThatAreNoCharacter) {
    const char* const control = "it holds a control character";
    const char* const notUtf8 = "it is not UTF-8 text";
    // An empty fault means the text is accepted. The text with a zero byte is built with its
    // length, since the literal alone would end at that byte.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"Basalt 7, rim 'A'", ""},
        {"\xC2\xB5m \xE2\x80\x94 \xF0\x9F\x94\xAC", ""},  // micro sign, dash, a four-byte character
        {std::string("A\0B", 3), control},
        {"A\tB", control},
        {"A\r\nB", control},
        {"A\x1B[2J", control},
        {"A\x7F", control},
        {"A\xC2\x85", control},  // NEL, a C1 control
        {"A\xFF", notUtf8},
        {"\xE9t\xE9", notUtf8},      // Latin-1, not UTF-8
        {"\xC0\xAF", notUtf8},       // overlong "/"
        {"\xED\xA0\x80", notUtf8},   // a surrogate
        {"\xF4\x90\x80\x80", notUtf8},  // past U+10FFFF
        {"A\xE2\x80", notUtf8},      // cut short
    };
    for (const auto& [text, fault] : cases) EXPECT_EQ(Utf8TextFault(text), fault) << text.size();
}

}  // namespace
}  // namespace tarvelin
