#pragma once
// Reads the configuration tables value by value in free list form: values are
// separated by commas or blanks, and a line end also ends a value; a text in
// double quotes runs to the closing quote, an unquoted text to the next comma
// or line end; a number ends at a blank, comma or line end; an empty number
// reads as 0. A record may go on over the next line. Reading past the end of
// the file, or a text where a number belongs, is a run-time error with the
// system's own text, which the reading procedure reports under its name.

#include <cstdint>
#include <string>
#include <string_view>

namespace tarvelin {

// The system's texts for the read failures.
inline constexpr std::string_view kInputPastEndOfFile = "Input past end of file";
inline constexpr std::string_view kTypeMismatch = "Type mismatch";
inline constexpr std::string_view kFileNotFound = "File not found";

class TableReader {
public:
    // A UTF-8 byte order mark that an editor put before the first value is
    // not part of it.
    explicit TableReader(std::string content);

    // Opens a whole file for reading; a file that cannot be read is the
    // "File not found" run-time error.
    static TableReader Open(const std::string& fileName);

    std::string ReadText();
    std::int16_t ReadInt16();
    std::int32_t ReadInt32();
    float ReadSingle();
    double ReadDouble();

    // True when nothing but blanks and line ends is left.
    bool AtEnd() const;

private:
    void SkipToValue();
    void EndValue();
    std::string NumberToken();
    bool AtLineEnd() const;

    // A read failure: the system's text, and for a file the file and line.
    [[noreturn]] void Fault(std::string_view text, std::size_t at, std::string_view value = {}) const;

    std::string text_;
    std::size_t pos_ = 0;
    std::size_t last_ = 0;  // where the last number began
    std::string file_;      // empty for a reader of text in memory
};

// Replaces a file with `content`, byte for byte. The content goes to a
// temporary file beside it that then takes the file's place, so an
// interrupted write never leaves a cut table behind; a failed write is a
// run-time error naming the file.
void WriteTableFile(const std::string& fileName, std::string_view content);

}  // namespace tarvelin
