/*
 * Converts between lines of comma-separated text and fields, and moves whole files between disk
 * and memory. Splitting a line records which fields were quoted, and the number parser relies on
 * that mark to refuse quoted digits. The two formatters produce text that the splitter and parser
 * read back. The file functions report failure by returning false with an error text naming the
 * file.
 */
#include "acquisition/position_text.h"

#include <charconv>
#include <filesystem>
#include <system_error>

#include <QByteArray>
#include <QFile>
#include <QSaveFile>
#include <QString>

namespace tarvelin {

namespace {

// Carriage return counts as blank, so one left at a line's end does not become part of an unquoted
// field.
bool PositionTextIsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

}  // namespace

// The line a, "b ""c""" , gives three fields: a, then b "c" marked as quoted, then an empty one
// after the last comma. On a malformed line ok turns false and the fields up to and including the
// bad one are returned.
std::vector<PositionField> PositionSplitLine(std::string_view line, bool& ok) {
    ok = true;
    std::vector<PositionField> fields;
    std::size_t i = 0;
    const std::size_t n = line.size();
    while (true) {
        while (i < n && PositionTextIsBlank(line[i])) ++i;
        PositionField f;
        if (i < n && line[i] == '"') {
            f.quoted = true;
            ++i;
            bool closed = false;
            while (i < n) {
                if (line[i] == '"') {
                    // A doubled quote must be tested before the closing one, or the field would
                    // end at its first inner quote.
                    if (i + 1 < n && line[i + 1] == '"') {
                        f.text += '"';
                        i += 2;
                        continue;
                    }
                    closed = true;
                    ++i;
                    break;
                }
                f.text += line[i++];
            }
            if (!closed) ok = false;
            while (i < n && PositionTextIsBlank(line[i])) ++i;
            // After the closing quote only blanks may precede the comma: "a"b is refused.
            if (i < n && line[i] != ',') ok = false;
        } else {
            // A quote that is not the field's first character is ordinary text here, and inner
            // blanks are kept.
            const std::size_t start = i;
            while (i < n && line[i] != ',') ++i;
            std::size_t end = i;
            while (end > start && PositionTextIsBlank(line[end - 1])) --end;
            f.text = std::string(line.substr(start, end - start));
        }
        fields.push_back(std::move(f));
        if (!ok) return fields;
        if (i >= n) break;
        ++i;  // the comma
    }
    // A blank line holds no field.
    if (fields.size() == 1 && !fields[0].quoted && fields[0].text.empty()) fields.clear();
    // A line holding just "" keeps its one quoted empty field, and a lone comma gives two empty
    // fields.
    return fields;
}

bool PositionParseNumber(const PositionField& field, float& value) {
    if (field.quoted || field.text.empty()) return false;
    const char* first = field.text.data();
    const char* last = first + field.text.size();
    // std::from_chars does not accept a leading plus, so it is stepped over: +5 reads as 5.
    if (*first == '+') ++first;
    float v = 0;
    const auto [ptr, ec] = std::from_chars(first, last, v);
    // The whole text must be a number: 12.5mm stops at the m and is refused, as is a value outside
    // float's range. The caller's value is then left untouched.
    if (ec != std::errc() || ptr != last) return false;
    value = v;
    return true;
}

std::string PositionNumber(float value) {
    char buffer[32];
    // Without a precision, to_chars writes the shortest text that reads back as the same float, so
    // 0.1f gives 0.1. It adds no terminator, hence the string built up to ptr.
    const auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (ec != std::errc()) return "0";
    return std::string(buffer, ptr);
}

std::string PositionQuoted(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        // Doubles each inner quote, which PositionSplitLine folds back to one. The text must hold
        // no line feed, since PositionReadLines cuts there.
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

bool PositionReadLines(const std::string& fileName, std::vector<std::string>& lines, std::string& error) {
    lines.clear();
    QFile in(QString::fromStdString(fileName));
    if (!in.open(QIODevice::ReadOnly)) {
        error = "Cannot open " + fileName + ": " + in.errorString().toStdString();
        return false;
    }
    const QByteArray all = in.readAll();
    // readAll has no failure result of its own, so a broken read shows only in the file's error
    // state.
    if (in.error() != QFileDevice::NoError) {
        error = "Cannot read " + fileName + ": " + in.errorString().toStdString();
        return false;
    }
    std::string line;
    for (char c : all) {
        if (c == '\n') {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(std::move(line));
            line.clear();
        } else {
            line += c;
        }
    }
    // Keeps a last line that lacks a line feed, while a final line feed adds no empty line: a\nb
    // and a\nb\n both give two lines.
    if (!line.empty()) lines.push_back(std::move(line));
    return true;
}

bool PositionWriteFile(const std::string& fileName, const std::string& text, std::string& error, bool durable) {
    if (!durable) {
        // Written beside the file and renamed over it: as atomic, without
        // the wait for the disk.
        const std::string temporary = fileName + ".new";
        QFile out(QString::fromStdString(temporary));
        // The flush belongs to the test because QFile buffers: a full disk may show up only there,
        // and the rename must not follow a partial write.
        const bool written = out.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                             out.write(text.data(), static_cast<qint64>(text.size())) ==
                                 static_cast<qint64>(text.size()) &&
                             out.flush();
        // Taken before close, which can reset the error text. The file is closed before the rename
        // because Windows may refuse to rename an open one.
        const std::string reason = out.errorString().toStdString();
        out.close();
        std::error_code ec;
        if (written) std::filesystem::rename(temporary, fileName, ec);
        if (!written || ec) {
            std::filesystem::remove(temporary, ec);
            error = "Cannot write " + fileName + ": " + (written ? ec.message() : reason);
            return false;
        }
        return true;
    }
    QSaveFile out(QString::fromStdString(fileName));
    // QSaveFile replaces the target only in commit; when an earlier part of the test fails, the
    // existing file stays as it was.
    if (!out.open(QIODevice::WriteOnly) || out.write(text.data(), static_cast<qint64>(text.size())) !=
                                                   static_cast<qint64>(text.size()) ||
        !out.commit()) {
        error = "Cannot write " + fileName + ": " + out.errorString().toStdString();
        return false;
    }
    return true;
}

bool PositionAppendFile(const std::string& fileName, const std::string& text, std::string& error) {
    QFile out(QString::fromStdString(fileName));
    // Adds in place and creates a missing file. The text goes out as given, so the caller supplies
    // the line end.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Append) ||
        out.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()) ||
        !out.flush()) {
        error = "Cannot write " + fileName + ": " + out.errorString().toStdString();
        return false;
    }
    return true;
}

}  // namespace tarvelin
