#pragma once
// Reading TARVELIN.INI into Settings (base/settings.h), and the recent-file
// keys of the File menu, the only keys the program writes back.

#include <string>
#include <string_view>

#include "base/one_based.h"

namespace tarvelin {

// Reads and checks every key of the settings file `Files.ProgramIniFile`
// into Settings, section after section. A value that fails its check is
// reported in a box titled "InitINI"; then either the key's default is stored
// and reading goes on, or EndProgram is thrown. An unexpected failure (a
// number too large for its setting) is shown with the stop icon and stops the
// reading with a refusal; the keys after it keep their values.
void InitINI();

// Puts the settings into the state the program starts in, before the file is
// first read: texts empty and reals 0, and no rotation index positions. Text
// and real keys change their setting only when the file gives a value (the
// rotation index only when it is positive), so a key present but empty at
// start-up leaves 0 for its check to judge, and empty text.
void InitINIStartValues();

// One text value of any settings file: the value (at most 254 characters),
// or `defaultText` when the key is absent. A missing file is reported as
// "Unable to open file <name>" and is refused.
std::string InitGetINIData(const std::string& fileName, std::string_view section, std::string_view key,
                           std::string_view defaultText);

// Split `text` at commas into elements 1, 2 ... of `values`, at most `count`
// of them; pieces are not trimmed, an empty piece stores "" (or 0), elements
// after the last piece keep their values. An empty text or a count below 1 is
// reported (box titled with the splitter's name) and is refused.
void InitParseStringToString(std::string_view text, int count, Span1<std::string> values);
void InitParseStringToReal(std::string_view text, int count, Span1<float> values);

// A real value as the settings file writes it: period decimal, optional
// exponent, 0 when the text does not start with a number. A number beyond
// single precision is the "Overflow" run-time error.
float ReadSingle(std::string_view text);

// The recent-file list of the File menu, keys "MenuFileArray1",
// "MenuFileArray2" ... in section "Software" of the settings file.
// Reading gives at most 127 characters and "" when the key is absent.
std::string ReadMenuFileArrayKey(int number);
// Writes one key in place, keeping the rest of the file byte for byte. A
// refused write is reported with the settings file's name (box titled
// "TarvFormMenuInitFileArray") and is refused.
void WriteMenuFileArrayKey(int number, std::string_view runFileName);

}  // namespace tarvelin
