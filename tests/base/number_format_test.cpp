/*
 * Pins the exact text that the MiscAutoFormat functions return, leading blanks included, so that
 * printed columns keep their width. Most tests are tables of a value and its whole text run
 * through one shared helper, while the functions that round or cut digits are compared as numbers.
 * The last test hands NaN and the infinities to the same functions and reads the fixture's
 * recorded boxes to see that each call ends in an Abort after a single box.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "base/errors.h"
#include "base/number_format.h"
#include "support/fixtures.h"

namespace tarvelin {
namespace {

// The text is the complete result with its padding, so one blank too many or too few fails the
// case.
struct FormatCase {
    float v;
    const char* text;
};

// f returns a std::string, so comparing it with the char pointer compares the characters and not
// two addresses.
void ExpectFormats(const std::function<std::string(float)>& f, std::initializer_list<FormatCase> cases) {
    for (const auto& c : cases) EXPECT_EQ(f(c.v), c.text) << "value " << c.v;
}

// Each factor of ten in the value costs one decimal: 12.3456 keeps four, 100 three, 100000 none. A
// minus sign costs one more, so -10 keeps three where 10 keeps four. When rounding then adds a
// digit, the text takes the blank that was in front: -9999.95 is still in the row with one decimal
// and fills all eight places as -10000.0.
TEST(MiscAutoFormat, DecimalsBySize) {
    ExpectFormats(MiscAutoFormat, {
                                      {0.5f, " .500000"},
                                      {12.3456f, " 12.3456"},
                                      {-0.5f, " -.50000"},
                                      {100000.f, " 100000."},
                                      {0.f, " .000000"},
                                      {1e-8f, " .000000"},   // the not-analysed marker is not special
                                      {9.999999f, "10.00000"},  // the row is chosen before rounding
                                      {10.f, " 10.0000"},       // a bound belongs to the range it starts
                                      {1.f, " 1.00000"},
                                      {99.5f, " 99.5000"},
                                      {100.f, " 100.000"},
                                      {999.5f, " 999.500"},
                                      {1000.f, " 1000.00"},
                                      {9999.5f, " 9999.50"},
                                      {10000.f, " 10000.0"},
                                      {99999.9f, " 99999.9"},
                                      {1234567.f, "1234567."},
                                      {12345678.f, "12345680."},  // too wide: widened, never an exponent; seven digits of a single
                                      {-1.f, " -1.0000"},
                                      {-10.f, " -10.000"},
                                      {-99.5f, " -99.500"},
                                      {-100.f, " -100.00"},
                                      {-999.5f, " -999.50"},
                                      {-1000.f, " -1000.0"},
                                      {-9999.5f, " -9999.5"},
                                      {-12345.f, " -12345."},
                                      {-9999.95f, "-10000.0"},
                                  });
}

// Only values below 1 differ from MiscAutoFormat: 0.5 gets five decimals here and six there, while
// 10 and -0.5 give the same text in both.
TEST(MiscAutoFormatA, AtMostFiveDecimals) {
    ExpectFormats(MiscAutoFormatA, {{5.f, " 5.00000"}, {0.5f, "  .50000"}, {10.f, " 10.0000"}, {-0.5f, " -.50000"},
                                    {123456.f, " 123456."}});
}

// The bounds show best at 100: 99.96 is below it, gets one decimal and rounds to 100.0, but 100
// itself gets none and prints as "100." with its point.
TEST(MiscAutoFormatB, AtMostThreeDecimals) {
    ExpectFormats(MiscAutoFormatB, {{99.96f, "   100.0"}, {0.5f, "    .500"}, {-5.f, "   -5.00"}, {100.f, "    100."},
                                    {1.f, "    1.00"}});
}

// Small values gain a decimal: 0.1 has six, 0.05 seven. A minus sign takes one back from -0.05,
// but -0.005 keeps all seven, so its text is nine characters long where the others have eight.
TEST(MiscAutoFormatC, UpToSevenDecimals) {
    ExpectFormats(MiscAutoFormatC, {{-0.005f, "-.0050000"}, {0.05f, ".0500000"}, {0.1f, " .100000"},
                                    {-0.05f, "-.050000"}, {-0.5f, " -.50000"}});
}

// Ten places leave room for nine decimals at 0.005 and eight at 0.05; a sign again costs one, and
// whole numbers too large for decimals keep their point.
TEST(MiscAutoFormatM, TenWide) {
    ExpectFormats(MiscAutoFormatM, {{0.005f, ".005000000"}, {0.05f, " .05000000"}, {1234567.f, "  1234567."},
                                    {-2.5f, " -2.500000"}});
}

// Takes a double, so more digits survive than in a float. The blanks follow the number here:
// 1234.5678 fills eleven places and leaves one, and zero has six decimals and five blanks behind
// it.
TEST(MiscAutoFormatD, TwelveWideLeftAligned) {
    EXPECT_EQ(MiscAutoFormatD(1234.5678), "1234.567800 ");
    EXPECT_EQ(MiscAutoFormatD(-1234.5), "-1234.50000 ");
    EXPECT_EQ(MiscAutoFormatD(10000.0), "10000.00000 ");
    EXPECT_EQ(MiscAutoFormatD(1e9), "1000000000. ");
    EXPECT_EQ(MiscAutoFormatD(0.0), ".000000     ");
}

// A count outside 1 to 7 is not an error but means no decimals: 1.5 with 8, 0 or -1 rounds to "2."
// and keeps the point.
TEST(MiscAutoFormatN, DecimalsOneToSevenElseNone) {
    EXPECT_EQ(MiscAutoFormatN(1.5f, 2), "    1.50");
    EXPECT_EQ(MiscAutoFormatN(0.123f, 7), ".1230000");
    EXPECT_EQ(MiscAutoFormatN(1.5f, 8), "      2.");
    EXPECT_EQ(MiscAutoFormatN(1.5f, 0), "      2.");
    EXPECT_EQ(MiscAutoFormatN(1.5f, -1), "      2.");
}

TEST(MiscAutoFormatI, PlainInteger) {
    EXPECT_EQ(MiscAutoFormatI(42), "      42");
    EXPECT_EQ(MiscAutoFormatI(-7), "      -7");
    EXPECT_EQ(MiscAutoFormatI(-32768), "  -32768");
}

// The smaller p, the more significant digits v keeps: p = 5 leaves two, so 1234.5 becomes 1200; p
// = 0.05 leaves four, so 12.3456 becomes 12.35; p = 100 leaves one, so 0.987 becomes 1. A zero p
// with a zero value gives zero.
TEST(MiscAutoFormatZ, RoundsToJustifiedDigits) {
    struct Case {
        float p, v, result;
    };
    const Case cases[] = {
        {0.05f, 12.3456f, 12.35f}, {0.f, 0.f, 0.f},        {5.f, 1234.5f, 1200.f},   {0.005f, 0.0123f, 0.0123f},
        {100.f, 0.987f, 1.f},      {0.0001f, 3.14159265f, 3.141593f},                {1.f, -12.5f, -12.5f},
    };
    for (const auto& c : cases) EXPECT_FLOAT_EQ(MiscAutoFormatZ(c.p, c.v), c.result) << c.p << " " << c.v;
}

// A missing s or limit is settled before the value counts and gives a dash. Otherwise the value is
// rounded as MiscAutoFormatZ does it, so 1234.5 at s = 5 appears as 1200.0, and a value under the
// limit gives n.d. instead of a number.
TEST(MiscAutoFormatQ, SensitivityAndDetectionLimit) {
    struct Case {
        float s, limit, v;
        const char* text;
    };
    const Case cases[] = {
        {0.f, 1.f, 5.f, "    -   "},           // no sensitivity
        {1.f, 0.f, 5.f, "    -   "},           // no detection limit
        {5.f, 1.f, 1234.5f, "  1200.0"},       // integer digits kept, one decimal
        {0.005f, 0.001f, 0.0123f, "  .01230"}, // leading zeros kept, N significant digits
        {0.005f, 0.1f, 0.0123f, "    n.d."},   // below the detection limit
    };
    for (const auto& c : cases) EXPECT_EQ(MiscAutoFormatQ(c.s, c.limit, c.v), c.text) << c.s << " " << c.v;
}

// The count runs from the first digit that is not zero, not from the point: two digits of
// 0.0123456 are 0.012. Asking for more digits than the value has leaves it unchanged, as 1.5 with
// nine.
TEST(MiscSetSignificantDigits, CutsWithoutRounding) {
    EXPECT_DOUBLE_EQ(MiscSetSignificantDigits(3, 1234.56789), 1230.0);
    EXPECT_DOUBLE_EQ(MiscSetSignificantDigits(3, -1234.56789), -1230.0);
    EXPECT_DOUBLE_EQ(MiscSetSignificantDigits(2, 0.0123456), 0.012);
    EXPECT_DOUBLE_EQ(MiscSetSignificantDigits(3, 1e-7), 0.0);  // below the sixth decimal: lost
    EXPECT_DOUBLE_EQ(MiscSetSignificantDigits(9, 1.5), 1.5);
}

class NonFiniteValueTest : public test::CoreTest {};

// A value that is not a number, or an infinite one, never prints as a number
// (0/0 would look like a measured zero): every member reports its overflow
// under its own name and the caller stops.
TEST_F(NonFiniteValueTest, IsTheOverflowOfTheMemberAskedToFormatIt) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The name is the title expected on the box, not always the function called: a bad v in
    // MiscAutoFormatQ is reported by MiscAutoFormatZ, which it calls to round. Functions with
    // several float arguments have a row for each of them, with the other arguments finite, so
    // that v alone can cause the failure.
    const std::pair<const char*, std::function<void(float)>> members[] = {
        {"MiscAutoFormat", [](float v) { MiscAutoFormat(v); }},
        {"MiscAutoFormatA", [](float v) { MiscAutoFormatA(v); }},
        {"MiscAutoFormatB", [](float v) { MiscAutoFormatB(v); }},
        {"MiscAutoFormatC", [](float v) { MiscAutoFormatC(v); }},
        {"MiscAutoFormatM", [](float v) { MiscAutoFormatM(v); }},
        {"MiscAutoFormatD", [](float v) { MiscAutoFormatD(v); }},
        {"MiscAutoFormatN", [](float v) { MiscAutoFormatN(v, 3); }},
        {"MiscAutoFormatZ", [](float v) { MiscAutoFormatZ(0.05f, v); }},
        {"MiscAutoFormatZ", [](float v) { MiscAutoFormatZ(v, 12.5f); }},
        {"MiscAutoFormatQ", [](float v) { MiscAutoFormatQ(v, 0.01f, 12.5f); }},
        {"MiscAutoFormatQ", [](float v) { MiscAutoFormatQ(0.05f, v, 12.5f); }},
        {"MiscAutoFormatZ", [](float v) { MiscAutoFormatQ(0.05f, 0.01f, v); }},  // the rounding fails first
        {"MiscSetSignificantDigits", [](float v) { MiscSetSignificantDigits(3, v); }},
    };
    for (const auto& [name, format] : members)
        for (const float v : {nan, inf, -inf}) {
            // Boxes pile up over the loop; without this the count of one would fail from the
            // second call on.
            op().boxes.clear();
            EXPECT_THROW(format(v), Abort) << name << " " << v;
            // Must stop the test on failure, because the next lines read boxes[0], which does not
            // exist when no box was shown.
            ASSERT_EQ(op().boxes.size(), 1u) << name << " " << v;
            EXPECT_EQ(op().boxes[0].title, name);
            EXPECT_EQ(op().boxes[0].text, "Overflow");
            EXPECT_EQ(op().boxes[0].style, 16);
        }
}

}  // namespace
}  // namespace tarvelin
