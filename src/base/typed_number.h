#pragma once
// Numbers the operator types into the windows' boxes.

#include <optional>
#include <string_view>

namespace tarvelin {

// A number the operator typed into a box: the whole text, blanks around it
// aside, read as Val reads it, with the operator's decimal separator (that
// of the program's locale) taken as well as the point. Nothing when the box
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

}  // namespace tarvelin
