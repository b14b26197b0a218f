#pragma once
// Numbers the operator types into the windows' boxes.

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tarvelin {

// The program's number locale, set once at start-up: the operator's decimal
// separator, as the environment's locale (LC_ALL, LC_NUMERIC, LANG) gives
// it, is kept for the numbers typed into boxes; then the C library reads and
// writes every number with the point, so that the program's files keep it
// whatever the operator's locale. Called again, it takes the environment as
// it then stands.
void SetUpNumberLocale();
// The decimal separator kept by SetUpNumberLocale: '.' until it ran, and for
// a locale whose separator is not one character.
char OperatorDecimalSeparator();

// A number the operator typed into a box: the whole text, blanks around it
// aside, read as Val reads it, with the operator's decimal separator (as
// kept at start-up) taken as well as the point. Nothing when the box
// is blank or the text is anything else (a separator of another locale,
// letters after the digits, a number beyond a double), so that neither an
// emptied box nor a leading part of the text passes for a value: the caller
// refuses it as out of the field's range.
std::optional<double> TypedNumber(std::string_view text);

// The same for a box where blank has a meaning of its own: a blank box reads
// as `blank`.
std::optional<double> TypedNumberOrBlank(std::string_view text, double blank);

// A typed number within [low, high], or nothing.
std::optional<double> TypedNumberInRange(std::string_view text, double low, double high);

// A number as a box shows it: written with `pattern` and trimmed, so that the
// box reads back what it shows. A pattern with no digit it always writes
// ("#######.") leaves a value that rounds to 0 as its point alone, which no
// box reads as a number: such a value shows as "0".
std::string BoxNumber(float v, std::string_view pattern);

// An end of a range as a refusal writes it: a fraction that a single holds
// exactly (a span worked out in single precision) in a single's digits, any
// other as a double: "0.1666667", "0.1", "100000000".
std::string RangeEndText(double v);

// The text of a box that shows a stored number. It remembers the number it
// was filled with and the text that showed it, rounded as the box shows
// numbers: read back while its text is still that one (blanks aside), the box
// gives the number itself, so that OK on a box the operator left alone writes
// back what the file holds and not its rounded text. A text set over it is
// what the operator typed; the fill stays, so that a text typed back to the
// one shown reads as the stored number again.
class ShownNumber {
public:
    ShownNumber() = default;
    ShownNumber(std::string text) : text_(std::move(text)) {}
    ShownNumber(const char* text) : text_(text) {}
    // A box filled with `stored`, showing it as `shown`.
    static ShownNumber Of(double stored, std::string shown);

    ShownNumber& operator=(std::string text);
    ShownNumber& operator=(const char* text) { return *this = std::string(text); }

    const std::string& Text() const { return text_; }
    operator const std::string&() const { return text_; }
    bool empty() const { return text_.empty(); }
    void clear() { text_.clear(); }

    // The number the box was filled with while its text is the one that
    // showed it; nothing once the operator typed another text, or for a box
    // no stored number stands behind.
    std::optional<double> Kept() const;

    friend bool operator==(const ShownNumber& a, const std::string& b) { return a.text_ == b; }
    friend bool operator==(const ShownNumber& a, const char* b) { return a.text_ == b; }
    // Two boxes are alike when they show alike.
    friend bool operator==(const ShownNumber& a, const ShownNumber& b) { return a.text_ == b.text_; }

private:
    std::string text_;
    std::string shown_;
    std::optional<double> stored_;
};

std::ostream& operator<<(std::ostream& out, const ShownNumber& box);

// A box filled with `stored` written with `pattern`, as BoxNumber shows it.
ShownNumber ShownBoxNumber(float stored, std::string_view pattern);
// A box filled with `stored` in the general number format, the shortest text
// of the single (as StrNoBlank writes it): "15", ".5", "123.4568".
ShownNumber ShownGeneral(float stored);

// What a box showing a stored number holds: the number it was filled with
// while the operator left it alone, else what its text says, as TypedNumber
// reads it.
std::optional<double> ShownValue(const ShownNumber& box);

// A box that takes a number, as its refusal names it. It holds its own
// words, so that a box whose range is worked out as its window opens (a
// motor's travel, the spectrometers configured) is one like any other.
struct TypedBox {
    std::string Caption;  // the box as the operator knows it: "PHA baseline"
    double Low = 0, High = 0;
    bool LowOpen = false, HighOpen = false;  // the end itself lies outside
    // How the refusal states the range where its ends cannot ("a number");
    // from the ends when empty: "between <Low> and <High>".
    std::string Range = {};

    bool Holds(double v) const;
    std::string RangeText() const;
};

// What the operator typed into `box`, within its range; anything else is
// refused in a box titled `title` and raises a refusal. A text that is no number
// reads "<caption> <typed> is not a number (must be <range>)" ("<caption> is
// blank (...)" for an empty box); a number outside the range, one beyond a
// double included, reads `outOfRange` where the window has its own words for
// it, else "<caption> <typed> is out of range (must be <range>)".
double CheckedTypedNumber(std::string_view title, const TypedBox& box, std::string_view typed,
                          std::string_view outOfRange = {}, int style = 48);

// The same for a box stored in single precision: the range holds for the
// value as stored, so that neither a number beyond a single nor one that
// rounds to an end outside it passes.
float CheckedTypedSingle(std::string_view title, const TypedBox& box, std::string_view typed,
                         std::string_view outOfRange = {}, int style = 48);

// The same for a box showing a stored number: a box the operator left alone
// gives the number it was filled with, within the range; any other text is
// read and refused as typed.
double CheckedShownNumber(std::string_view title, const TypedBox& box, const ShownNumber& shown,
                          std::string_view outOfRange = {}, int style = 48);
float CheckedShownSingle(std::string_view title, const TypedBox& box, const ShownNumber& shown,
                         std::string_view outOfRange = {}, int style = 48);
// A single the box shows `scale` times larger than it is stored (a dead time
// stored in seconds, shown in microseconds), filled with the stored single
// times `scale` as a double: left alone, the stored single comes back
// exactly; typed, the single the box holds divided by `scale`.
float CheckedShownScaledSingle(std::string_view title, const TypedBox& box, const ShownNumber& shown, float scale,
                               std::string_view outOfRange = {}, int style = 48);

// How a box of whole numbers rounds a fraction typed into it.
enum class Halves { AwayFromZero, ToEven };

// A whole number the operator typed into `box`: the typed number rounded
// (halves as `halves` says) and the rounded number held to the range, so that
// a text rounding outside it ("-0.5" to -1 in a box of 0 to 9) is refused as
// out of range and one rounding inside it ("9.4") is taken. Refused as
// CheckedTypedNumber refuses.
double CheckedTypedWhole(std::string_view title, const TypedBox& box, std::string_view typed,
                         Halves halves = Halves::AwayFromZero, std::string_view outOfRange = {}, int style = 48);

// A number the operator types into a prompt, read as a box's: a text the
// range cannot take is refused as a box's is (naming the prompt's quantity,
// the text and the range) and the prompt asks again, so that a slip costs
// one more answer and never a wrong value. Nothing when the operator
// cancels. The single-precision form holds the range for the value as
// stored, as CheckedTypedSingle does.
std::optional<double> PromptedNumber(std::string_view prompt, std::string_view title, const TypedBox& box,
                                     std::string_view defaultText);
std::optional<float> PromptedSingle(std::string_view prompt, std::string_view title, const TypedBox& box,
                                    std::string_view defaultText);

}  // namespace tarvelin
