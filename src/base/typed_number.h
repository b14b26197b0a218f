#pragma once
// Numbers the operator types into the windows' boxes.

#include <optional>
#include <string_view>

namespace tarvelin {

// A number the operator typed into a box: the whole text, blanks around it
// aside, read as Val reads it, with the operator's decimal separator (that
// of the program's locale) taken as well as the point; a blank box reads as
// 0. Nothing when the text is anything else (a separator of another locale,
// letters after the digits, a number beyond a double), so that no leading
// part of it passes for the value: the caller refuses it as out of the
// field's range.
std::optional<double> TypedNumber(std::string_view text);

}  // namespace tarvelin
