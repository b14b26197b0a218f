#pragma once
// How the program turns numbers into text and back, and compares texts.
//
// Every message, caption, list item and report goes through these, so they
// fix the program's look: a period as decimal separator whatever the locale,
// no zero before the point (".5"), one leading blank before a number that is
// not negative (" 5"), fixed-width patterns rounded halves away from zero.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tarvelin {

// Text that came from outside (a peer's reply, a file's field) as a message or
// the log repeats it: at most `limit` bytes, cut at a character boundary and
// marked as cut with its full length, so that a flood stays readable.
inline constexpr std::size_t kOutsideTextLimit = 300;
std::string CutOutsideText(std::string_view text, std::size_t limit = kOutsideTextLimit);

// Trimming and case, on the blank character as the program's texts use it.
std::string Trim(std::string_view s);
std::string LTrim(std::string_view s);
std::string RTrim(std::string_view s);
std::string UCase(std::string_view s);
std::string LCase(std::string_view s);

// True when both texts are equal after trimming and upper-casing.
bool MiscStringsAreSame(std::string_view a, std::string_view b);
// A byte past plain ASCII upper-cased as the locale does it.
int MiscFoldedByteOfLocale(unsigned char c);
// A character as MiscStringsAreSame upper-cases it. Names and symbols are
// plain letters: those are folded here, without asking the locale for each.
inline int MiscFoldedChar(char c) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x80) return u >= 'a' && u <= 'z' ? u - ('a' - 'A') : u;
    return MiscFoldedByteOfLocale(u);
}

// The plain number-to-text conversion: one leading blank when the value is
// not negative, then the shortest decimal form in the value's own precision
// (7 significant digits for single, 15 for double), no zero before the point,
// an exponent below 1E-04 and from 1E+07 (single) or 1E+15 (double) on:
// " 5", " .5", "-.25", " 1E-05", " 1.234568E+08".
std::string Str(float v);
std::string Str(double v);
std::string Str(int v);
// The same without the leading blank: "5", ".5", "-.25".
std::string StrNoBlank(float v);
std::string StrNoBlank(double v);
std::string StrNoBlank(int v);
// The plain text of the printouts: no leading blank and a zero before the
// point, otherwise as Str: "0.5", "-0.5", "15", "3.5E-06", "1E+08".
std::string StrPlain(float v);
std::string StrPlain(double v);
std::string StrPlain(int v);
//
// A value that is not a number or is infinite is never written as one: Str,
// StrNoBlank, StrPlain and FormatNumber (and so FormatA8) fail with the
// "Overflow" run-time error for the caller's guard to report.

// Reads the leading number of a text, as typed values are read: blanks
// skipped, an optional sign, digits with an optional point and exponent;
// 0 when the text does not start with a number. A number too large for a
// double is the "Overflow" run-time error.
double Val(std::string_view s);

// Reads a whole text as one number of the form Val reads, nothing around it,
// with the point as the decimal point whatever the operator's locale.
// Nothing when the text is anything else. A number beyond a double reads as
// an infinity of its sign, for the caller to report as it must; one too
// small to tell from 0 reads as 0.
std::optional<double> ParseNumber(std::string_view text);

// Writes a number with a pattern: "#" a digit shown only when needed, "0" a
// digit always shown, "." the decimal point, "e+00" a signed exponent, ";"
// between the pattern for positive and the one for negative numbers; other
// characters are copied. Rounds halves away from zero in the value's own
// precision.
std::string FormatNumber(float v, std::string_view pattern);
std::string FormatNumber(double v, std::string_view pattern);

// FormatNumber's text at the end of `out`, right-aligned in `width`
// characters (a longer one stays whole): for a line of many numbers, built
// without a string for each. Nothing is added when it fails.
void AppendNumber(std::string& out, float v, std::string_view pattern, std::size_t width = 0);

// Aligns a text with a pattern of "@" positions: right-aligned, or
// left-aligned when the pattern holds "!". A longer text is never cut.
std::string FormatText(std::string_view text, std::string_view pattern);

// A number written with `pattern` and right-aligned in 8 characters, the
// cell of the listings and grids.
std::string FormatA8(float v, std::string_view pattern);

}  // namespace tarvelin
