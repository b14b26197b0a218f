#include "base/typed_number.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <string>

#include "base/text.h"

namespace tarvelin {

std::optional<double> TypedNumber(std::string_view text) {
    std::string typed = Trim(text);
    if (typed.empty()) return std::nullopt;
    // The operator's decimal separator, when it is one character other than
    // the point, stands for the point; a text with both is no number.
    const char* separator = std::localeconv()->decimal_point;
    if (separator && separator[0] != '\0' && separator[0] != '.' && separator[1] == '\0') {
        if (typed.find(separator[0]) != std::string::npos && typed.find('.') != std::string::npos)
            return std::nullopt;
        std::replace(typed.begin(), typed.end(), separator[0], '.');
    }
    const std::optional<double> value = ParseNumber(typed);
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

}  // namespace tarvelin
