#pragma once
// Our own reader and writer of the settings file format: "[Section]" lines,
// each followed by "Key=Value" lines up to the next section line.
//
// What the settings code relies on:
// - section and key names match without regard to letter case; the first
//   section and the first key of a name win when a name repeats;
// - a value is the text after the first "=", blanks and tabs trimmed at both
//   ends, cut to a buffer's length (254 characters unless the caller says;
//   characters, not bytes, so a cut never splits one);
// - a text read returns the caller's default only when the key is absent;
//   a key present with nothing after "=" reads as the empty text;
// - an integer read takes the leading decimal integer of the value (an
//   optional minus sign, then digits) and 0 when there is none; it is not
//   narrowed here, so callers can tell an overflow from a small number.
// Lines that are neither section nor key lines (comments, blanks) are ignored
// when reading and kept byte for byte when writing.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tarvelin {

inline constexpr std::size_t kProfileValueLength = 254;

class IniFile {
public:
    // The file's settings; nullopt when it does not exist or cannot be read.
    static std::optional<IniFile> Load(const std::string& fileName);
    static IniFile Parse(std::string_view content);

    // The trimmed value of a present key, cut to `maxLength`; nullopt when
    // the key or its section is absent.
    std::optional<std::string> Find(std::string_view section, std::string_view key,
                                    std::size_t maxLength = kProfileValueLength) const;

    std::string ReadText(std::string_view section, std::string_view key, std::string_view defaultText,
                         std::size_t maxLength = kProfileValueLength) const;

    // The leading decimal integer of the value, saturated to the 64-bit range.
    std::int64_t ReadInteger(std::string_view section, std::string_view key, std::int64_t defaultValue) const;

private:
    // Upper-cased section name -> upper-cased key name -> trimmed value.
    std::map<std::string, std::map<std::string, std::string>> sections_;
};

// The leading decimal integer of a text as the integer read takes it.
std::int64_t LeadingInteger(std::string_view text);

// Sets one key in place: the key's line gets the new value, a missing key is
// added at the end of its section, a missing section at the end of the file;
// every other byte of the file stays as it was. The new content is written
// to a temporary file beside the old one, which then replaces it, so a failed
// write never leaves a half-written file. False when the write was refused.
bool WriteProfileString(const std::string& fileName, std::string_view section, std::string_view key,
                        std::string_view value);

// The content WriteProfileString would write, from the file's old content.
std::string ProfileWithKey(std::string_view content, std::string_view section, std::string_view key,
                           std::string_view value);

}  // namespace tarvelin
