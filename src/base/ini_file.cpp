/*
 * Turns settings text into a lookup by section and key, and rewrites one key of such text while
 * leaving the other bytes alone. Both directions cut the content with SplitLines and try
 * SectionName before KeyName on a line, so reader and writer agree on what a line is. Parse copies
 * what it finds into the maps of an IniFile, and later reads answer from those without going back
 * to the file. ProfileWithKey instead uses the offsets kept in each Line to splice the raw
 * content, and WriteProfileString puts reading and replacing the file around it.
 */
#include "base/ini_file.h"

#include <fstream>
#include <iterator>
#include <limits>
#include <vector>

#include <QByteArray>
#include <QSaveFile>
#include <QString>

#include "base/text.h"
#include "base/utf8.h"

namespace tarvelin {

namespace {

bool IsBlankOrTab(char c) { return c == ' ' || c == '\t'; }

// The result is a view into the argument, so it must not outlive that text; a text of blanks alone
// comes back empty.
std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && IsBlankOrTab(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlankOrTab(s.back())) s.remove_suffix(1);
    return s;
}

// One line of the file: its text without the line end, where the text starts
// and where the line (with its line end) stops in the content.
struct Line {
    std::string_view text;
    // Counted from the start of the content, byte order mark included, so that ProfileWithKey can
    // cut the content with it directly.
    std::size_t begin = 0;
    std::size_t end = 0;  // just past the line end
};

// Editors may start a UTF-8 file with a byte order mark; it is not part of
// the first line's text, and a write keeps it.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// "A=1\r\nB=2" gives "A=1" with begin 0 and end 5, then "B=2" with begin 5 and end 8. A last line
// without a line end still counts as a line; empty content gives none.
std::vector<Line> SplitLines(std::string_view content) {
    std::vector<Line> lines;
    std::size_t pos = content.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
    while (pos < content.size()) {
        std::size_t next = content.find('\n', pos);
        const std::size_t stop = next == std::string_view::npos ? content.size() : next + 1;
        std::string_view text = content.substr(pos, (next == std::string_view::npos ? content.size() : next) - pos);
        // The carriage return leaves the text but stays inside begin to end, which is how
        // ProfileWithKey recognises the file's line ending.
        if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
        lines.push_back({text, pos, stop});
        pos = stop;
    }
    return lines;
}

// The section name of a "[name]" line.
std::optional<std::string_view> SectionName(std::string_view line) {
    line = TrimBlanks(line);
    if (line.empty() || line.front() != '[') return std::nullopt;
    line.remove_prefix(1);
    const std::size_t close = line.find(']');
    // Text after the first ']' is ignored, and a missing ']' is tolerated: "[Log" still opens the
    // section Log.
    return TrimBlanks(close == std::string_view::npos ? line : line.substr(0, close));
}

// The key name of a "key=value" line.
std::optional<std::string_view> KeyName(std::string_view line) {
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    std::string_view key = TrimBlanks(line.substr(0, eq));
    // A line such as "=5" has no name to find it by and so is no key line.
    if (key.empty()) return std::nullopt;
    return key;
}

}  // namespace

// Reading stops at the first character that is not a digit: " -12abc" gives -12, while "+5" and
// "abc" give 0.
std::int64_t LeadingInteger(std::string_view text) {
    text = TrimBlanks(text);
    bool negative = false;
    if (!text.empty() && text.front() == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        const int digit = c - '0';
        // The test comes before the multiplication because signed overflow is undefined. Once at
        // kMax the value stays there, and its negation still fits the type.
        value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
    }
    return negative ? -value : value;
}

IniFile IniFile::Parse(std::string_view content) {
    IniFile ini;
    // Stays valid while sections are added, since a std::map does not move its elements on
    // insertion.
    std::map<std::string, std::string>* section = nullptr;
    for (const Line& line : SplitLines(content)) {
        if (auto name = SectionName(line.text)) {
            section = &ini.sections_[UCase(*name)];  // a repeated section adds to the first
            continue;
        }
        // Key lines above the first section header belong to no section and are dropped.
        if (!section) continue;
        if (auto key = KeyName(line.text)) {
            // Cut at the first '=', the one KeyName used, so "Path=a=b" keeps "a=b" as its value.
            std::string_view value = line.text.substr(line.text.find('=') + 1);
            section->emplace(UCase(*key), std::string(TrimBlanks(value)));  // first key wins
        }
    }
    return ini;
}

std::optional<IniFile> IniFile::Load(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    if (!in) return std::nullopt;
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return Parse(content);
}

std::optional<std::string> IniFile::Find(std::string_view section, std::string_view key,
                                         std::size_t maxLength) const {
    const auto s = sections_.find(UCase(section));
    if (s == sections_.end()) return std::nullopt;
    const auto k = s->second.find(UCase(key));
    if (k == s->second.end()) return std::nullopt;
    return std::string(Utf8Left(k->second, maxLength));
}

std::string IniFile::ReadText(std::string_view section, std::string_view key, std::string_view defaultText,
                              std::size_t maxLength) const {
    if (auto value = Find(section, key, maxLength)) return *value;
    return std::string(Utf8Left(defaultText, maxLength));
}

std::int64_t IniFile::ReadInteger(std::string_view section, std::string_view key, std::int64_t defaultValue) const {
    // A key that is present but holds no number gives 0; the default is for an absent key or
    // section.
    if (auto value = Find(section, key)) return LeadingInteger(*value);
    return defaultValue;
}

// Edits only the first section of the name. A key found only in a later repeat is added to the
// first one, where Parse meets it earlier and lets it win.
std::string ProfileWithKey(std::string_view content, std::string_view section, std::string_view key,
                           std::string_view value) {
    const std::vector<Line> lines = SplitLines(content);
    // New lines follow the first line's ending: with "\r\n" the line spans two characters more
    // than its text, with "\n" one. Empty content gets "\n".
    const std::string eol =
        !lines.empty() && lines.front().end - lines.front().begin > lines.front().text.size() + 1 ? "\r\n" : "\n";
    const std::string wantedSection = UCase(section);
    const std::string wantedKey = UCase(key);

    bool inSection = false, found = false;
    std::size_t insertAt = 0;  // just past the section's last key line (or its header)
    for (const Line& line : lines) {
        if (auto name = SectionName(line.text)) {
            if (inSection) break;
            if (!found && UCase(*name) == wantedSection) {
                inSection = found = true;
                insertAt = line.end;
            }
            continue;
        }
        if (!inSection) continue;
        if (auto name = KeyName(line.text)) {
            if (UCase(*name) == wantedKey) {
                // Keep the line's own spelling of the key and its line end.
                const std::size_t valueStart = line.begin + line.text.find('=') + 1;
                const std::size_t lineEnd = line.begin + line.text.size();
                std::string out(content.substr(0, valueStart));
                out += value;
                out += content.substr(lineEnd);
                return out;
            }
            // Moves past key lines only, so blank lines and remarks without '=' that close the
            // section stay below an added key.
            insertAt = line.end;
        }
    }

    std::string out;
    const std::string keyLine = std::string(key) + "=" + std::string(value) + eol;
    if (found) {
        out = std::string(content.substr(0, insertAt));
        // An unterminated last line is closed first, or the new key would run on from its text.
        if (!out.empty() && out.back() != '\n') out += eol;
        out += keyLine;
        out += content.substr(insertAt);
        return out;
    }
    out = std::string(content);
    if (!out.empty() && out.back() != '\n') out += eol;
    out += "[" + std::string(section) + "]" + eol + keyLine;
    return out;
}

bool WriteProfileString(const std::string& fileName, std::string_view section, std::string_view key,
                        std::string_view value) {
    // A line break would split the key into lines the reader takes apart.
    if (value.find_first_of("\r\n") != std::string_view::npos) return false;
    std::string content;
    {
        // The inner block closes the reader before the file is replaced. A file that does not
        // exist leaves the content empty, and the result is then just the section and its key.
        std::ifstream in(fileName, std::ios::binary);
        if (in) content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (in.bad()) return false;
    }
    const std::string updated = ProfileWithKey(content, section, key, value);
    QSaveFile out(QString::fromStdString(fileName));
    if (!out.open(QIODevice::WriteOnly)) return false;
    const QByteArray bytes(updated.data(), static_cast<qsizetype>(updated.size()));
    // After a short write the temporary file is abandoned, so the old file keeps its contents.
    if (out.write(bytes) != bytes.size()) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

}  // namespace tarvelin
