/*
 * Reads comma- or line-separated values one after another from a text held whole in memory, and
 * writes such files back. Each read skips to the next value, takes it and, through EndValue, the
 * one separator behind it, so pos_ always rests where the next read begins. The number readers
 * build on ReadDouble and narrow its result after a range check. Failures go through Fault, which
 * adds file and line when the text came from Open.
 */
#include "base/table_reader.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include <QSaveFile>
#include <QString>

#include "base/errors.h"
#include "base/text.h"

namespace tarvelin {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

}  // namespace

TableReader::TableReader(std::string content) : text_(std::move(content)) {
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    // The mark is stepped over, not removed; left in place it would become part of the first
    // value.
    if (std::string_view(text_).starts_with(kByteOrderMark)) pos_ = kByteOrderMark.size();
}

TableReader TableReader::Open(const std::string& fileName) {
    // Binary mode keeps the line ends as they are in the file; the reader handles CR, LF and CR LF
    // itself.
    std::ifstream in(fileName, std::ios::binary);
    if (!in) ThrowRunTimeError(kFileNotFound);
    TableReader reader(std::string(std::istreambuf_iterator<char>(in), {}));
    // Naming the file is what makes Fault report a place; a reader made from a string gives the
    // bare message.
    reader.file_ = fileName;
    return reader;
}

void TableReader::Fault(std::string_view text, std::size_t at, std::string_view value) const {
    if (file_.empty()) ThrowRunTimeError(text);
    // Lines are counted only on a failure: reading stays a single pass.
    std::size_t line = 1;
    const std::size_t end = std::min(at, text_.size());
    for (std::size_t i = 0; i < end; ++i)
        if (text_[i] == '\n' || (text_[i] == '\r' && (i + 1 >= text_.size() || text_[i + 1] != '\n'))) ++line;
    std::string where = std::string(text) + " in " + file_ + ", line " + std::to_string(line);
    if (!value.empty()) where += " (value \"" + CutOutsideText(value) + "\")";
    ThrowRunTimeError(where);
}

bool TableReader::AtLineEnd() const { return pos_ >= text_.size() || IsLineEnd(text_[pos_]); }

// Blank lines at the end count as nothing left, so a loop that tests this first does not run into
// the past-end error. A remaining comma still counts as content.
bool TableReader::AtEnd() const {
    for (std::size_t i = pos_; i < text_.size(); ++i)
        if (!IsBlank(text_[i]) && !IsLineEnd(text_[i])) return false;
    return true;
}

// Moves to the start of the next value, over blanks and line ends: a record
// goes on over the next line.
void TableReader::SkipToValue() {
    while (pos_ < text_.size() && (IsBlank(text_[pos_]) || IsLineEnd(text_[pos_]))) ++pos_;
    if (pos_ >= text_.size()) Fault(kInputPastEndOfFile, text_.size());
}

// After a value: blanks, then one comma or one line end belongs to it.
void TableReader::EndValue() {
    while (pos_ < text_.size() && IsBlank(text_[pos_])) ++pos_;
    if (pos_ >= text_.size()) return;
    if (text_[pos_] == ',') {
        // Only one comma is taken, so an empty field survives: "1,,2" read as numbers gives 1, 0
        // and 2.
        ++pos_;
    } else if (text_[pos_] == '\r') {
        ++pos_;
        if (pos_ < text_.size() && text_[pos_] == '\n') ++pos_;
    } else if (text_[pos_] == '\n') {
        ++pos_;
    }
}

std::string TableReader::ReadText() {
    SkipToValue();
    std::string value;
    // Quotes keep commas and outer blanks in the value. A quoted text without its closing quote
    // ends at the line end.
    if (text_[pos_] == '"') {
        ++pos_;
        while (pos_ < text_.size() && text_[pos_] != '"' && !IsLineEnd(text_[pos_])) value += text_[pos_++];
        if (pos_ < text_.size() && text_[pos_] == '"') ++pos_;
    } else {
        while (pos_ < text_.size() && text_[pos_] != ',' && !IsLineEnd(text_[pos_])) value += text_[pos_++];
        while (!value.empty() && IsBlank(value.back())) value.pop_back();
    }
    EndValue();
    return value;
}

std::string TableReader::NumberToken() {
    SkipToValue();
    std::string token;
    if (text_[pos_] == '"') {
        // A quoted number reads as its text between the quotes.
        ++pos_;
        while (pos_ < text_.size() && text_[pos_] != '"' && !IsLineEnd(text_[pos_])) token += text_[pos_++];
        if (pos_ < text_.size() && text_[pos_] == '"') ++pos_;
    } else {
        // Unlike ReadText, a blank ends the number too: "12 34" is two numbers here but one text
        // there.
        while (pos_ < text_.size() && text_[pos_] != ',' && !IsBlank(text_[pos_]) && !IsLineEnd(text_[pos_]))
            token += text_[pos_++];
    }
    EndValue();
    return token;
}

double TableReader::ReadDouble() {
    SkipToValue();
    // Taken after the skip, so a fault names the line of the value and not the one before. The
    // skip inside NumberToken then finds nothing to do.
    const std::size_t at = pos_;
    const std::string token = NumberToken();
    if (token.empty()) return 0;
    const std::optional<double> value = ParseNumber(token);
    if (!value) Fault(kTypeMismatch, at, token);
    if (!std::isfinite(*value)) Fault(kOverflow, at, token);
    // Kept for the narrower readers: by the time they check the range, pos_ may be on the next
    // line. The early return for an empty field leaves it unset, but 0 passes every range check.
    last_ = at;
    return *value;
}

float TableReader::ReadSingle() {
    const double value = ReadDouble();
    // Checked while still a double, because converting a value out of float's range is undefined.
    if (std::fabs(value) > 3.402823466e38) Fault(kOverflow, last_, StrNoBlank(value));
    return static_cast<float>(value);
}

std::int16_t TableReader::ReadInt16() {
    // Whole numbers are rounded as an integer variable takes a real: halves to even.
    const double value = std::nearbyint(ReadDouble());
    // The check follows the rounding: 32767.4 becomes 32767 and passes, 32767.5 becomes 32768 and
    // is refused.
    if (value < -32768 || value > 32767) Fault(kOverflow, last_, StrNoBlank(value));
    return static_cast<std::int16_t>(value);
}

std::int32_t TableReader::ReadInt32() {
    const double value = std::nearbyint(ReadDouble());
    if (value < -2147483648.0 || value > 2147483647.0) Fault(kOverflow, last_, StrNoBlank(value));
    return static_cast<std::int32_t>(value);
}

void WriteTableFile(const std::string& fileName, std::string_view content) {
    QSaveFile out(QString::fromStdString(fileName));
    const qsizetype size = static_cast<qsizetype>(content.size());
    // QSaveFile writes to a temporary file and commit puts it in place. If opening or a full write
    // fails, commit is not reached and the old file stays.
    const bool written = out.open(QIODevice::WriteOnly) && out.write(content.data(), size) == size && out.commit();
    if (!written) ThrowRunTimeError("Path/File access error: " + fileName);
}

}  // namespace tarvelin
