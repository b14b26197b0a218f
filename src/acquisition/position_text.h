#pragma once
// The text of the position files: lines of comma-separated fields, texts in
// double quotes, numbers with a decimal point whatever the operator's
// locale, written so that a float reads back to the same value.

#include <string>
#include <string_view>
#include <vector>

namespace tarvelin {

struct PositionField {
    bool quoted = false;
    std::string text;  // without the quotes
};

// One line of fields; a line that does not parse (an unclosed quote, text
// after a closing quote) gives nullopt-like failure through `ok`.
std::vector<PositionField> PositionSplitLine(std::string_view line, bool& ok);

// A number field: the whole field must be a number.
bool PositionParseNumber(const PositionField& field, float& value);

// The text of a number (shortest form that reads back exactly) and of a
// quoted text.
std::string PositionNumber(float value);
std::string PositionQuoted(std::string_view text);

// The lines of a file ("" and false when it cannot be read).
bool PositionReadLines(const std::string& fileName, std::vector<std::string>& lines, std::string& error);
// Replaces the file at once with `text` (a reader sees the old file or the
// new, never a part); false with the reason when it could not. `durable`
// also waits until the disk holds it, which costs milliseconds: for what
// must survive a power cut, not for a history rewritten at every count.
bool PositionWriteFile(const std::string& fileName, const std::string& text, std::string& error,
                       bool durable = true);
// Adds `text` at the end of the file, creating it when missing.
bool PositionAppendFile(const std::string& fileName, const std::string& text, std::string& error);

}  // namespace tarvelin
