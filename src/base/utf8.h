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

// Why a text read from a file cannot be taken as a name or a label, or ""
// when it can: a byte sequence that is no UTF-8 character, or a control
// character (NUL, a line break, ESC, DEL), which would end a command line or
// a line of an output file in the middle of the text.
std::string Utf8TextFault(std::string_view text);

}  // namespace tarvelin
