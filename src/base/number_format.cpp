/*
 * Turns numbers into fixed-width text and rounds them to justified digits. The MiscAutoFormat
 * members with a table refuse non-finite values, look up the decimals by magnitude, print with
 * that many decimals and then fit the text to its column. Negative values mostly have their own
 * tables, since the sign costs a column. MiscAutoFormatQ builds on the rounding of
 * MiscAutoFormatZ, and MiscSetSignificantDigits edits the text of MiscAutoFormatD, so a change to
 * either changes its user as well.
 */
#include "base/number_format.h"

#include <cmath>
#include <span>
#include <string_view>

#include "base/errors.h"
#include "base/format_strings.h"
#include "base/text.h"

namespace tarvelin {

namespace {

// Decimals by size: the first row whose lower bound the magnitude reaches,
// rows given from the largest bound down. Compared in the value's precision.
template <class T>
struct Row {
    // The bound is inclusive: exactly 1000 takes the 1000 row.
    T from;
    int decimals;
};

// The first match wins, so rows must run from the largest bound down. `magnitude` must not be
// negative; a value under the last bound gets `below`.
template <class T>
int DecimalsFor(T magnitude, std::span<const Row<T>> rows, int below) {
    for (const auto& r : rows)
        if (magnitude >= r.from) return r.decimals;
    return below;
}

// 250 reaches the 100 row and prints as 250.000. With kAutoNegative, -250 gets two decimals and
// prints as -250.00, the same seven characters.
constexpr Row<float> kAutoPositive[] = {{100000.f, 0}, {10000.f, 1}, {1000.f, 2}, {100.f, 3}, {10.f, 4}, {1.f, 5}};
constexpr Row<float> kAutoNegative[] = {{10000.f, 0}, {1000.f, 1}, {100.f, 2}, {10.f, 3}, {1.f, 4}};
// Has no row for 1, so values under 10 fall through to the 5 decimals that MiscAutoFormatA passes
// as `below`.
constexpr Row<float> kAutoAPositive[] = {{100000.f, 0}, {10000.f, 1}, {1000.f, 2}, {100.f, 3}, {10.f, 4}};
constexpr Row<float> kAutoB[] = {{100.f, 0}, {10.f, 1}, {1.f, 2}};
constexpr Row<float> kAutoCPositive[] = {{100000.f, 0}, {10000.f, 1}, {1000.f, 2}, {100.f, 3},
                                         {10.f, 4},     {1.f, 5},     {0.1f, 6}};
constexpr Row<float> kAutoCNegative[] = {{10000.f, 0}, {1000.f, 1}, {100.f, 2}, {10.f, 3},
                                         {1.f, 4},     {0.1f, 5},   {0.01f, 6}};
constexpr Row<float> kAutoM[] = {{1000000.f, 0}, {100000.f, 1}, {10000.f, 2}, {1000.f, 3}, {100.f, 4},
                                 {10.f, 5},      {1.f, 6},      {0.1f, 7},    {0.01f, 8}};
constexpr Row<double> kAutoDPositive[] = {{1e9, 0}, {1e8, 1}, {1e7, 2}, {1e6, 3}, {1e5, 4}, {1e4, 5}};
constexpr Row<double> kAutoDNegative[] = {{1e8, 0}, {1e7, 1}, {1e6, 2}, {1e5, 3}, {1e4, 4}};

// `decimals` indexes the format table directly, so callers must keep it within 0 to 7, as the
// tables and MiscAutoFormatN do.
std::string Fixed8(float v, int decimals) { return FormatText(FormatNumber(v, Fmt8d[decimals]), FmtA8); }

// The number of significant digits that a precision figure justifies.
int DigitsForPrecision(float p) {
    // The sign of the figure is ignored. Each tenfold coarser precision costs one digit, between 7
    // and 1: 0.05 gives 4 digits, 5 gives 2.
    const float a = std::fabs(p);
    if (a <= 0.0001f) return 7;
    if (a <= 0.001f) return 6;
    if (a <= 0.01f) return 5;
    if (a <= 0.1f) return 4;
    if (a <= 1.f) return 3;
    if (a <= 10.f) return 2;
    return 1;
}

// A value that is not a number, or an infinite one, is never written as a
// number: a concentration of 0/0 must not print as a measured zero. It is the
// overflow failure of the member that was asked to format it.
template <class T>
T Finite(T v) {
    if (!std::isfinite(v)) ThrowRunTimeError(kOverflow);
    return v;
}

bool IsDigit1To9(char c) { return c >= '1' && c <= '9'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string MiscAutoFormat(float v) {
    return RunTimeGuard("MiscAutoFormat", [&] {
        // Must precede the lookup: NaN fails every comparison and would be given the `below`
        // decimals like a small number.
        Finite(v);
        return Fixed8(v, v >= 0 ? DecimalsFor<float>(v, kAutoPositive, 6) : DecimalsFor<float>(-v, kAutoNegative, 5));
    });
}

std::string MiscAutoFormatA(float v) {
    return RunTimeGuard("MiscAutoFormatA", [&] {
        Finite(v);
        return Fixed8(v, v >= 0 ? DecimalsFor<float>(v, kAutoAPositive, 5) : DecimalsFor<float>(-v, kAutoNegative, 5));
    });
}

std::string MiscAutoFormatB(float v) {
    return RunTimeGuard("MiscAutoFormatB", [&] { return Fixed8(v, DecimalsFor<float>(std::fabs(Finite(v)), kAutoB, 3)); });
}

std::string MiscAutoFormatC(float v) {
    return RunTimeGuard("MiscAutoFormatC", [&] {
        Finite(v);
        return Fixed8(v, v >= 0 ? DecimalsFor<float>(v, kAutoCPositive, 7) : DecimalsFor<float>(-v, kAutoCNegative, 7));
    });
}

// One table serves both signs here, looked up by absolute value: 0.05 and -0.05 both get 8
// decimals.
std::string MiscAutoFormatM(float v) {
    return RunTimeGuard("MiscAutoFormatM", [&] {
        const int decimals = DecimalsFor<float>(std::fabs(Finite(v)), kAutoM, 9);
        return FormatText(FormatNumber(v, Fmt10d[decimals]), FmtA10);
    });
}

std::string MiscAutoFormatD(double v) {
    return RunTimeGuard("MiscAutoFormatD", [&] {
        Finite(v);
        const int decimals =
            v >= 0 ? DecimalsFor<double>(v, kAutoDPositive, 6) : DecimalsFor<double>(-v, kAutoDNegative, 5);
        return FormatText(FormatNumber(v, Fmt12d[decimals]), FmtL12);
    });
}

std::string MiscAutoFormatN(float v, std::int16_t decimals) {
    // A count outside 1 to 7 means no decimals rather than an error, which also keeps the index
    // inside the format table.
    return RunTimeGuard("MiscAutoFormatN", [&] { return Fixed8(Finite(v), decimals >= 1 && decimals <= 7 ? decimals : 0); });
}

std::string MiscAutoFormatI(std::int16_t v) {
    return RunTimeGuard("MiscAutoFormatI", [&] { return FormatText(std::to_string(v), FmtA8); });
}

// Splits the value into a mantissa below 1 and a power of ten, and rounds the mantissa. With p
// 0.05 (4 digits), 12.3456 is .123456 times 10^2; 1234.56 rounds to 1235, giving 12.35.
float MiscAutoFormatZ(float p, float v) {
    return RunTimeGuard("MiscAutoFormatZ", [&] {
        Finite(p);
        if (Finite(v) == 0) return 0.f;
        // "+.1234560e+02": the mantissa is the first nine characters, the
        // exponent the three from the eleventh.
        const std::string t = FormatNumber(v, FmtE7);
        const double m = Val(t.substr(0, 9));
        const double e = Val(t.substr(10, 3));
        const double scale = std::pow(10.0, DigitsForPrecision(p));
        // Adding 0.5 before floor sends halves upward: 1234.5 becomes 1235, but -1234.5 becomes
        // -1234.
        const double result = std::floor(m * scale + 0.5) / scale * std::pow(10.0, e);
        // Rounding up can pass the largest float: 3.4028e38 at four digits becomes 3.403e38, which
        // the cast could not hold.
        if (!std::isfinite(result) || std::fabs(result) > 3.4028234663852886e38) ThrowRunTimeError(kOverflow);
        return static_cast<float>(result);
    });
}

std::string MiscAutoFormatQ(float s, float detectionLimit, float v) {
    return RunTimeGuard("MiscAutoFormatQ", [&] {
        // Without a sensitivity or a limit there is nothing to judge by, so a dash is printed.
        // This comes first, so `v` is not even checked then.
        if (s == 0 || detectionLimit == 0) return FormatText("   -   ", FmtA8);
        Finite(s);
        Finite(detectionLimit);
        const int n = DigitsForPrecision(s);
        // Also the check on `v`: MiscAutoFormatZ refuses a non-finite one.
        const float d = MiscAutoFormatZ(s, v);
        const std::string t = FormatNumber(d, Fmt8d7);

        // Positions from 1: the point, and the first significant digit.
        const auto point = t.find('.');
        const int P = point == std::string::npos ? static_cast<int>(t.size()) + 1 : static_cast<int>(point) + 1;
        int F = 1;
        for (std::size_t i = 0; i < t.size(); ++i)
            if (IsDigit1To9(t[i])) {
                F = static_cast<int>(i) + 1;
                break;
            }

        std::string copy;
        int counted = 0;
        // At least P digits are taken, so the copy cannot stop before the point: 1200 at two
        // digits prints 1200.0.
        const int enough = std::max(n, P);
        for (int pos = std::min(P, F); pos <= static_cast<int>(t.size()); ++pos) {
            const char c = t[static_cast<std::size_t>(pos - 1)];
            copy += c;
            // Digits are counted from where the copy starts, so a zero right
            // after the point counts too: 0.0123 at five digits prints .01230.
            if (IsDigit(c) && ++counted >= enough) break;
        }
        // The copy starts at the point or the first significant digit, both past the sign, so the
        // sign is put back here.
        if (d < 0) copy = "-" + copy;
        // Compares the unrounded `v`, so a value that rounds up to the limit still prints "n.d.";
        // one equal to the limit is printed.
        if (detectionLimit > v) copy = "n.d.";
        return FormatText(copy, FmtA8);
    });
}

// Overwrites surplus digits with zeros in the text, which keeps the point and the magnitude:
// 1234.567 at 3 digits becomes 1230. Digits beyond the decimals of MiscAutoFormatD are already
// rounded away before the cut.
double MiscSetSignificantDigits(std::int16_t n, double v) {
    return RunTimeGuard("MiscSetSignificantDigits", [&] {
        std::string t = Trim(MiscAutoFormatD(Finite(v)));
        int counted = 0;
        for (char& c : t) {
            if (!IsDigit(c)) continue;
            // Leading zeros are not significant: 0.01234 at 2 digits gives 0.012.
            if (counted == 0 && c == '0') continue;
            if (++counted > n) c = '0';
        }
        return Val(t);
    });
}

}  // namespace tarvelin
