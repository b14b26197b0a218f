/*
 * Pins the exact text returned by the number formatters, blanks included, and the values returned
 * by two functions that round or cut to a number of digits. The tables pair a number with its
 * expected result, and ExpectFormats runs them through the formatters that take a single. The
 * number of decimals follows from the size of the value, so many cases sit on or beside a bound
 * where it changes.
 */
#include <gtest/gtest.h>

#include <functional>

#include "shell/number_format.h"
#include "support/fixtures.h"

namespace tarvelin {
namespace {

struct FormatCase {
    float v;
    const char* text;
};

void ExpectFormats(const std::function<std::string(float)>& f, std::initializer_list<FormatCase> cases) {
    for (const auto& c : cases) EXPECT_EQ(f(c.v), c.text) << "value " << c.v;
}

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
                                      {99999.9f, " 99999.9"},
                                      {1234567.f, "1234567."},
                                      {12345678.f, "12345680."},  // too wide: widened, never an exponent; seven digits of a single
                                      {-1.f, " -1.0000"},
                                      {-12345.f, " -12345."},
                                      {-9999.95f, "-10000.0"},
                                  });
}

// 0.5 has room for a sixth decimal but gets five and one more leading blank.
TEST(MiscAutoFormatA, AtMostFiveDecimals) {
    ExpectFormats(MiscAutoFormatA, {{5.f, " 5.00000"}, {0.5f, "  .50000"}, {10.f, " 10.0000"}, {-0.5f, " -.50000"},
                                    {123456.f, " 123456."}});
}

// 99.96 is below 100 and so gets one decimal, which rounds it up to 100.0, while 100 itself gets
// none.
TEST(MiscAutoFormatB, AtMostThreeDecimals) {
    ExpectFormats(MiscAutoFormatB, {{99.96f, "   100.0"}, {0.5f, "    .500"}, {-5.f, "   -5.00"}, {100.f, "    100."},
                                    {1.f, "    1.00"}});
}

// 0.05 gets seven decimals and 0.1 six. -0.005 also keeps seven, which makes the text nine wide
// instead of eight.
TEST(MiscAutoFormatC, UpToSevenDecimals) {
    ExpectFormats(MiscAutoFormatC, {{-0.005f, "-.0050000"}, {0.05f, ".0500000"}, {0.1f, " .100000"},
                                    {-0.05f, "-.050000"}, {-0.5f, " -.50000"}});
}

TEST(MiscAutoFormatM, TenWide) {
    ExpectFormats(MiscAutoFormatM, {{0.005f, ".005000000"}, {0.05f, " .05000000"}, {1234567.f, "  1234567."},
                                    {-2.5f, " -2.500000"}});
}

// This one takes a double, so it is called directly and not through ExpectFormats. The blanks fill
// the right-hand side up to twelve.
TEST(MiscAutoFormatD, TwelveWideLeftAligned) {
    EXPECT_EQ(MiscAutoFormatD(1234.5678), "1234.567800 ");
    EXPECT_EQ(MiscAutoFormatD(-1234.5), "-1234.50000 ");
    EXPECT_EQ(MiscAutoFormatD(10000.0), "10000.00000 ");
    EXPECT_EQ(MiscAutoFormatD(1e9), "1000000000. ");
    EXPECT_EQ(MiscAutoFormatD(0.0), ".000000     ");
}

// Counts of 8, 0 and -1 lie outside 1 to 7, so 1.5 is rounded to "2." with the point kept.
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

// The smaller `p` is, the more digits of `v` are kept: 5 leaves two of 1234.5 (1200), 1 leaves
// three of -12.5 and 0.05 leaves four of 12.3456 (12.35).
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

// A zero in either of the first two arguments gives the dash whatever the value is. With 5, the
// value 1234.5 is rounded to 1200, as by MiscAutoFormatZ.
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

// The cut goes towards zero for both signs: -1234.56789 becomes -1230, where rounding down would
// give -1240.
TEST(MiscSetSignificantDigits, CutsWithoutRounding) {
    EXPECT_DOUBLE_EQ(MiscSetSignificantDigits(3, 1234.56789), 1230.0);
    EXPECT_DOUBLE_EQ(MiscSetSignificantDigits(3, -1234.56789), -1230.0);
    EXPECT_DOUBLE_EQ(MiscSetSignificantDigits(2, 0.0123456), 0.012);
    EXPECT_DOUBLE_EQ(MiscSetSignificantDigits(3, 1e-7), 0.0);  // below the sixth decimal: lost
    EXPECT_DOUBLE_EQ(MiscSetSignificantDigits(9, 1.5), 1.5);
}

}  // namespace
}  // namespace tarvelin
