#include "base/typed_number.h"

#include <algorithm>
#include <cctype>
#include <clocale>
#include <cmath>
#include <limits>
#include <ostream>
#include <string>

#include "base/errors.h"
#include "base/operator.h"
#include "base/quantity_ranges.h"
#include "base/text.h"

namespace tarvelin {

namespace {

constinit char gOperatorSeparator = '.';

// The number the whole text spells, with the operator's separator; a number
// beyond a double reads as an infinity, so that the caller can tell it from
// text that is no number at all.
std::optional<double> ReadTyped(std::string_view text) {
    std::string typed = Trim(text);
    if (typed.empty()) return std::nullopt;
    // The operator's decimal separator, when it is other than the point,
    // stands for the point; a text with both is no number.
    const char separator = gOperatorSeparator;
    if (separator != '.') {
        if (typed.find(separator) != std::string::npos && typed.find('.') != std::string::npos)
            return std::nullopt;
        std::replace(typed.begin(), typed.end(), separator, '.');
    }
    return ParseNumber(typed);
}

[[noreturn]] void TypedNumberRefuse(std::string_view title, const TypedBox& box, std::string_view typed, bool number,
                                    std::string_view outOfRange, int style) {
    const std::string shown = Trim(typed);
    const std::string must = " (must be " + box.RangeText() + ")";
    if (!number)
        Fail(title, std::string(box.Caption) + (shown.empty() ? " is blank" : " " + shown + " is not a number") + must,
             style);
    Fail(title,
         outOfRange.empty() ? std::string(box.Caption) + " " + shown + " is out of range" + must
                            : std::string(outOfRange),
         style);
}

}  // namespace

void SetUpNumberLocale() {
    gOperatorSeparator = '.';
    if (std::setlocale(LC_NUMERIC, "")) {
        const char* separator = std::localeconv()->decimal_point;
        // A separator of more than one byte, or a digit, blank or sign, would
        // make typed numbers ambiguous: such a locale types with the point.
        if (separator && separator[0] != '\0' && separator[1] == '\0' &&
            std::ispunct(static_cast<unsigned char>(separator[0])) && separator[0] != '+' && separator[0] != '-')
            gOperatorSeparator = separator[0];
    }
    std::setlocale(LC_NUMERIC, "C");
}

char OperatorDecimalSeparator() { return gOperatorSeparator; }

std::optional<double> TypedNumber(std::string_view text) {
    const std::optional<double> value = ReadTyped(text);
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
}

std::optional<double> TypedNumberOrBlank(std::string_view text, double blank) {
    if (Trim(text).empty()) return blank;
    return TypedNumber(text);
}

std::optional<double> TypedNumberInRange(std::string_view text, double low, double high) {
    const std::optional<double> value = TypedNumber(text);
    if (!value || *value < low || *value > high) return std::nullopt;
    return value;
}

std::string BoxNumber(float v, std::string_view pattern) {
    const std::string shown = Trim(FormatNumber(v, pattern));
    return shown.find_first_of("0123456789") == std::string::npos ? std::string("0") : shown;
}

ShownNumber ShownNumber::Of(double stored, std::string shown) {
    ShownNumber box(shown);
    box.shown_ = std::move(shown);
    box.stored_ = stored;
    return box;
}

ShownNumber& ShownNumber::operator=(std::string text) {
    text_ = std::move(text);
    return *this;
}

std::optional<double> ShownNumber::Kept() const {
    if (!stored_ || Trim(text_) != Trim(shown_)) return std::nullopt;
    return stored_;
}

std::ostream& operator<<(std::ostream& out, const ShownNumber& box) { return out << box.Text(); }

ShownNumber ShownBoxNumber(float stored, std::string_view pattern) {
    return ShownNumber::Of(stored, BoxNumber(stored, pattern));
}

ShownNumber ShownGeneral(float stored) { return ShownNumber::Of(stored, StrNoBlank(stored)); }

std::optional<double> ShownValue(const ShownNumber& box) {
    if (const std::optional<double> kept = box.Kept()) return kept;
    return TypedNumber(box.Text());
}

bool TypedBox::Holds(double v) const {
    if (!std::isfinite(v)) return false;
    const bool aboveLow = LowOpen ? v > Low : v >= Low;
    const bool belowHigh = HighOpen ? v < High : v <= High;
    return aboveLow && belowHigh;
}

std::string RangeEndText(double v) {
    const auto single = static_cast<float>(v);
    // A whole number reads alike in both, and a double spells it out longer.
    return static_cast<double>(single) == v && v != std::floor(v) ? StrPlain(single) : StrPlain(v);
}

std::string TypedBox::RangeText() const {
    if (!Range.empty()) return Range;
    // An end at the largest single is stated, as an operator reads it, to
    // two figures: a number beyond it is refused too, and the refusal says
    // where it ends.
    constexpr double most = std::numeric_limits<float>::max();
    const auto end = [](double v) {
        return std::fabs(v) == most ? std::string(v < 0 ? "-" : "") + "3.4E+38" : RangeEndText(v);
    };
    const std::string low = end(Low), high = end(High);
    // A count rounded to whole: its ends lie half a unit out.
    const bool halves = std::fabs(Low - std::floor(Low) - 0.5) < 1e-9 && std::fabs(High - std::floor(High) - 0.5) < 1e-9;
    if (!LowOpen && HighOpen && halves)
        return "between " + RangeEndText(std::ceil(Low)) + " and " + RangeEndText(std::floor(High));
    if (LowOpen && HighOpen) return "greater than " + low + " and less than " + high;
    if (LowOpen) return "greater than " + low + " and at most " + high;
    if (HighOpen) return "at least " + low + " and less than " + high;
    return "between " + low + " and " + high;
}

double CheckedTypedNumber(std::string_view title, const TypedBox& box, std::string_view typed,
                          std::string_view outOfRange, int style) {
    const std::optional<double> value = ReadTyped(typed);
    if (!value || std::isnan(*value)) TypedNumberRefuse(title, box, typed, false, outOfRange, style);
    if (!box.Holds(*value)) TypedNumberRefuse(title, box, typed, true, outOfRange, style);
    return *value;
}

float CheckedTypedSingle(std::string_view title, const TypedBox& box, std::string_view typed,
                         std::string_view outOfRange, int style) {
    const std::optional<double> value = ReadTyped(typed);
    if (!value || std::isnan(*value)) TypedNumberRefuse(title, box, typed, false, outOfRange, style);
    // Held in one precision, the one it is kept in, as a motor's travel and
    // every stored single are: the typed number as the single it becomes,
    // against the ends as singles hold them, so that the end a refusal names
    // (25.4, 0.1) is taken however it is typed or shown.
    const QuantityRange range{
        .Name = "", .Low = box.Low, .High = box.High, .LowOpen = box.LowOpen, .HighOpen = box.HighOpen};
    if (!range.HoldsSingle(*value)) TypedNumberRefuse(title, box, typed, true, outOfRange, style);
    return static_cast<float>(*value);
}

double CheckedShownNumber(std::string_view title, const TypedBox& box, const ShownNumber& shown,
                          std::string_view outOfRange, int style) {
    // A stored number the range does not take is read as the box shows it,
    // so that the refusal names the text the operator sees.
    if (const std::optional<double> kept = shown.Kept(); kept && box.Holds(*kept)) return *kept;
    return CheckedTypedNumber(title, box, shown.Text(), outOfRange, style);
}

float CheckedShownSingle(std::string_view title, const TypedBox& box, const ShownNumber& shown,
                         std::string_view outOfRange, int style) {
    const QuantityRange range{
        .Name = "", .Low = box.Low, .High = box.High, .LowOpen = box.LowOpen, .HighOpen = box.HighOpen};
    if (const std::optional<double> kept = shown.Kept(); kept && range.HoldsSingle(*kept))
        return static_cast<float>(*kept);
    return CheckedTypedSingle(title, box, shown.Text(), outOfRange, style);
}

float CheckedShownScaledSingle(std::string_view title, const TypedBox& box, const ShownNumber& shown, float scale,
                               std::string_view outOfRange, int style) {
    const QuantityRange range{
        .Name = "", .Low = box.Low, .High = box.High, .LowOpen = box.LowOpen, .HighOpen = box.HighOpen};
    if (const std::optional<double> kept = shown.Kept(); kept && range.HoldsSingle(*kept))
        return static_cast<float>(*kept / scale);
    return CheckedTypedSingle(title, box, shown.Text(), outOfRange, style) / scale;
}

double CheckedTypedWhole(std::string_view title, const TypedBox& box, std::string_view typed, Halves halves,
                         std::string_view outOfRange, int style) {
    const std::optional<double> value = ReadTyped(typed);
    if (!value || std::isnan(*value)) TypedNumberRefuse(title, box, typed, false, outOfRange, style);
    // nearbyint rounds halves to even in the default rounding mode.
    const double whole = halves == Halves::ToEven ? std::nearbyint(*value) : std::round(*value);
    if (!box.Holds(whole)) TypedNumberRefuse(title, box, typed, true, outOfRange, style);
    return whole + 0.0;  // "-0.4" is 0, not -0
}

namespace {

template <typename Number, typename Check>
std::optional<Number> Prompted(std::string_view prompt, std::string_view title, std::string_view defaultText,
                               Check check) {
    for (;;) {
        const std::optional<std::string> answer = Operator().InputBox(prompt, title, defaultText);
        if (!answer) return std::nullopt;
        try {
            return check(*answer);
        } catch (const Abort&) {
            // Refused and told: the prompt asks again.
        }
    }
}

}  // namespace

std::optional<double> PromptedNumber(std::string_view prompt, std::string_view title, const TypedBox& box,
                                     std::string_view defaultText) {
    return Prompted<double>(prompt, title, defaultText,
                            [&](const std::string& typed) { return CheckedTypedNumber(title, box, typed); });
}

std::optional<float> PromptedSingle(std::string_view prompt, std::string_view title, const TypedBox& box,
                                    std::string_view defaultText) {
    return Prompted<float>(prompt, title, defaultText,
                           [&](const std::string& typed) { return CheckedTypedSingle(title, box, typed); });
}

}  // namespace tarvelin
