#pragma once
// Texts are UTF-8 in memory and in the program's files; where a length,
// a cut or a typed key is about characters, these count and cut whole
// characters, never the bytes of one apart.

#include <cstddef>
#include <string>
#include <string_view>

namespace tarvelin {

// The number of characters of a UTF-8 text.
std::size_t Utf8Length(std::string_view text);

// The first `count` characters of a UTF-8 text (the whole text when it is
// shorter), never ending inside a character.
std::string_view Utf8Left(std::string_view text, std::size_t count);

// Appends the UTF-8 form of one character (code point).
void AppendUtf8(std::string& out, char32_t character);

}  // namespace tarvelin
