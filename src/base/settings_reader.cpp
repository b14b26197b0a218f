/*
 * Loads the program's settings file into the global Settings and offers small helpers for single
 * keys and comma-separated values. InitINI builds a RowReader over the parsed file and passes it
 * to the section readers in a fixed order, which matters because later sections look at settings
 * that earlier ones stored. For a plain key, RowReader::Row reads the text, stores the converted
 * value, checks what was stored, and on failure warns and stores the default or ends the program.
 * The file identity texts are borrowed from FileInfo before the first section and returned after
 * the last.
 */
#include "base/settings_reader.h"

#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <set>

#include "base/errors.h"
#include "base/file_info_globals.h"
#include "base/files.h"
#include "base/operator.h"
#include "base/settings_rows.h"
#include "base/text.h"
#include "base/utf8.h"

namespace tarvelin {

namespace {

constexpr std::string_view kSettingsReaderTitle = "InitINI";

// A failed query goes into ec and yields false instead of an exception, so a path that cannot be
// examined counts as missing, and so does a folder of that name.
bool SettingsReaderFileExists(const std::string& fileName) {
    std::error_code ec;
    return std::filesystem::is_regular_file(fileName, ec);
}

// The settings file's identity texts for new files and the File record of the
// open database are one set of values: reading starts from what the last
// loaded file left and hands the result back, so a key present but empty keeps
// that file's text.
using FileText = std::pair<std::string ProgramSettings::*, std::string FileInfoGlobals::*>;
constexpr FileText kFileTexts[] = {
    {&ProgramSettings::FileUserName, &FileInfoGlobals::FileUserName},
    {&ProgramSettings::FileTitle, &FileInfoGlobals::FileTitle},
    {&ProgramSettings::FileDescription, &FileInfoGlobals::FileDescription},
    {&ProgramSettings::FileCustom1, &FileInfoGlobals::FileCustom1},
    {&ProgramSettings::FileCustom2, &FileInfoGlobals::FileCustom2},
    {&ProgramSettings::FileCustom3, &FileInfoGlobals::FileCustom3},
};

void TakeFileTexts() {
    for (auto [setting, file] : kFileTexts) Settings.*setting = FileInfo.*file;
}

void GiveFileTexts() {
    for (auto [setting, file] : kFileTexts) FileInfo.*file = Settings.*setting;
}

std::int16_t ToInt16(std::int64_t v) { return CheckedInt16(v); }

std::int32_t ToInt32(std::int64_t v) {
    if (v < INT32_MIN || v > INT32_MAX) ThrowRunTimeError(kOverflow);
    return static_cast<std::int32_t>(v);
}

// A real row's target is either a plain float member or one element of an array member. Both come
// back as a reference, so the same lookup serves storing and checking.
float& RealOf(ProgramSettings& s, const settings_detail::Target& t) {
    if (const auto* e = std::get_if<settings_detail::RealElement>(&t)) return (s.*(e->array))[e->index];
    return s.*std::get<float ProgramSettings::*>(t);
}

// Elements are numbered from 1. With count 2, "a,b,c" stores "a" and "b", then n becomes 3 and the
// return drops the rest. That return also keeps the final store, which takes the piece after the
// last comma, from writing past element count. Conversion runs inside the guard, so an overflow in
// a piece is raised under the splitter's title, with earlier pieces already stored.
template <class T, class Convert>
void SplitSetting(std::string_view title, std::string_view text, int count, Span1<T> values, Convert convert) {
    if (text.empty()) Fail(title, "Empty string");
    if (count < 1) Fail(title, "Array count is less than one");
    RunTimeGuard(title, [&] {
        int n = 1;
        std::string piece;
        for (char c : text) {
            if (c != CommaChar) {
                piece += c;
                continue;
            }
            values[n] = convert(piece);
            piece.clear();
            if (++n > count) return;
        }
        values[n] = convert(piece);
    });
}

}  // namespace

float ReadSingle(std::string_view text) {
    const double v = Val(text);
    // The range is tested while the value is still a double, because converting an out-of-range
    // double to float is undefined. "1e39" exceeds FLT_MAX, about 3.4e38, and raises the overflow.
    if (!std::isfinite(v) || std::fabs(v) > FLT_MAX) ThrowRunTimeError(kOverflow);
    return static_cast<float>(v);
}

void InitParseStringToString(std::string_view text, int count, Span1<std::string> values) {
    SplitSetting("InitParseStringToString", text, count, values, [](const std::string& piece) { return piece; });
}

void InitParseStringToReal(std::string_view text, int count, Span1<float> values) {
    SplitSetting("InitParseStringToReal", text, count, values, [](const std::string& piece) { return ReadSingle(piece); });
}

std::string InitGetINIData(const std::string& fileName, std::string_view section, std::string_view key,
                           std::string_view defaultText) {
    std::optional<IniFile> ini;
    if (SettingsReaderFileExists(fileName)) ini = IniFile::Load(fileName);
    if (!ini) Fail("InitGetINIData", "Unable to open file " + fileName);
    return ini->ReadText(section, key, defaultText);
}

namespace {
std::string MenuFileArrayKey(int number) { return "MenuFileArray" + std::to_string(number); }
}  // namespace

std::string ReadMenuFileArrayKey(int number) {
    // A file that cannot be loaded gives an empty name without any report, unlike InitGetINIData,
    // which refuses.
    const auto ini = IniFile::Load(Files.ProgramIniFile);
    return ini ? ini->ReadText("Software", MenuFileArrayKey(number), "", 127) : std::string();
}

void WriteMenuFileArrayKey(int number, std::string_view runFileName) {
    if (!WriteProfileString(Files.ProgramIniFile, "Software", MenuFileArrayKey(number), runFileName))
        Fail("TarvFormMenuInitFileArray", "Unable to write file " + Files.ProgramIniFile);
}

void InitINI() {
    const std::string file = Files.ProgramIniFile;
    RunTimeGuard(kSettingsReaderTitle, [&] {
        std::optional<IniFile> ini;
        if (SettingsReaderFileExists(file)) ini = IniFile::Load(file);
        if (!ini) FailAndEnd(kSettingsReaderTitle, "Unable to open file " + file);
        // The texts must be taken before ReadGeneral, whose text rows keep the held value when the
        // file gives an empty one. They go back to FileInfo after the last section, so a reading
        // that is broken off leaves FileInfo as it was.
        TakeFileTexts();
        using namespace settings_detail;
        RowReader r(*ini, Settings, file);
        ReadGeneral(r);
        ReadSoftware(r);
        ReadHardware(r);
        ReadImage(r);
        ReadFaraday(r);
        ReadCounting(r);
        ReadPHA(r);
        ReadPlot(r);
        ReadStandards(r);
        ReadSerial(r);
        GiveFileTexts();
    });
}

void InitINIStartValues() { settings_detail::ClearStoredOnlyWhenGiven(Settings); }

namespace settings_detail {

void RowReader::Warn(std::string_view message) const {
    Operator().MsgBox(std::string(message) + file_, MsgBoxStyle::Exclamation, kSettingsReaderTitle);
}

void RowReader::End(std::string_view message) const { EndWithText(std::string(message) + file_); }

void RowReader::EndWithText(const std::string& text) const { FailAndEnd(kSettingsReaderTitle, text); }

namespace {

// Whether `text` starts, after blanks, with what the reader of `kind` takes
// as a number, within the range of the value it fills. An empty value keeps
// the reader's own handling.
bool Usable(Kind kind, std::string_view text) {
    const std::string t = Trim(text);
    if (t.empty()) return true;
    std::size_t i = 0;
    if (kind == Kind::Real) {
        // One sign and one period may come before the first digit, so "-.5" goes on to the range
        // test while "." and "+-1" are refused.
        if (t[i] == '+' || t[i] == '-') ++i;
        if (i < t.size() && t[i] == '.') ++i;
        if (i >= t.size() || !std::isdigit(static_cast<unsigned char>(t[i]))) return false;
        // A run-time error from Val becomes a plain refusal here, so one bad number leads to the
        // key's default instead of stopping the whole reading.
        try {
            const double v = Val(t);
            return std::isfinite(v) && std::fabs(v) <= FLT_MAX;
        } catch (const RunTimeError&) {
            return false;
        }
    }
    // Whole numbers may carry a minus sign but not a plus sign: "-5" goes on, "+5" is refused by
    // the digit test below.
    if (t[i] == '-') ++i;
    if (i >= t.size() || !std::isdigit(static_cast<unsigned char>(t[i]))) return false;
    const std::int64_t v = LeadingInteger(t);
    switch (kind) {
        case Kind::Integer:
        case Kind::IntegerFlag: return v >= INT16_MIN && v <= INT16_MAX;
        case Kind::Long: return v >= INT32_MIN && v <= INT32_MAX;
        default: return true;
    }
}

}  // namespace

void RowReader::Unusable(std::string_view section, const KeyRow& row, const std::string& value) const {
    // Reported once per file, key and value, however often the settings are read.
    static std::set<std::string> reported;
    if (!reported.insert(file_ + '\n' + std::string(section) + '\n' + std::string(row.key) + '\n' + value).second)
        return;
    Operator().MsgBox("The value \"" + CutOutsideText(value) + "\" of key " + std::string(row.key) + " in section [" +
                          std::string(section) + "] of " + file_ + " is not a number this setting can take; " +
                          "its default " + (row.defaultText.empty() ? std::string("0") : std::string(row.defaultText)) +
                          " is used instead.",
                      MsgBoxStyle::Exclamation, kSettingsReaderTitle);
}

// Numeric and flag rows are first tested as text, then converted, stored and checked; text rows go
// straight to storing. For example, LogWindowFontSize=40 is readable and is stored, fails its
// range of 6 to 32, is reported, and is replaced by 10.
void RowReader::Row(std::string_view section, const KeyRow& row) {
    ProgramSettings& s = s_;
    if (row.kind != Kind::Text && row.kind != Kind::List) {
        // Read with an empty default so that an absent key looks empty, which Usable accepts; the
        // row's default then comes in through the switch below.
        const std::string raw = ini_.ReadText(section, row.key, "");
        if (!Usable(row.kind, raw)) {
            Unusable(section, row, raw);
            StoreDefault(row);
            // StoreDefault leaves flags alone, so a flag's default is stored here.
            if (row.kind == Kind::Flag || row.kind == Kind::IntegerFlag)
                s.*std::get<bool PS::*>(row.target) = LeadingInteger(row.defaultText) != 0;
            // The default itself may fail the check. PHAHardwareNumberofBoards has default 0 but a
            // range of 1 to 8, so an unreadable count for a board that is present still ends the
            // program.
            if (Passes(row)) return;
            if (row.onFailure == OnFailure::End) End(row.message);
            Warn(row.message);
            StoreDefault(row);
            return;
        }
    }
    switch (row.kind) {
        case Kind::Text: {
            std::string v = ini_.ReadText(section, row.key, row.defaultText);
            if (!v.empty()) s.*std::get<std::string PS::*>(row.target) = std::move(v);
            break;
        }
        case Kind::Real: {
            const std::string v = ini_.ReadText(section, row.key, row.defaultText);
            if (!v.empty()) RealOf(s, row.target) = ReadSingle(v);
            break;
        }
        case Kind::Integer:
            s.*std::get<std::int16_t PS::*>(row.target) =
                ToInt16(ini_.ReadInteger(section, row.key, LeadingInteger(row.defaultText)));
            break;
        case Kind::Long:
            s.*std::get<std::int32_t PS::*>(row.target) =
                ToInt32(ini_.ReadInteger(section, row.key, LeadingInteger(row.defaultText)));
            break;
        case Kind::Flag:
            s.*std::get<bool PS::*>(row.target) = ini_.ReadInteger(section, row.key, LeadingInteger(row.defaultText)) != 0;
            break;
        case Kind::IntegerFlag:
            s.*std::get<bool PS::*>(row.target) =
                ToInt16(ini_.ReadInteger(section, row.key, LeadingInteger(row.defaultText))) != 0;
            break;
        case Kind::List:
            ThrowRunTimeError(kInvalidCall);  // lists are read by their section's code
    }
    if (Passes(row)) return;
    if (row.onFailure == OnFailure::End) End(row.message);
    Warn(row.message);
    StoreDefault(row);
}

bool RowReader::Passes(const KeyRow& row) const {
    const Check& c = row.check;
    // Flag rows carry no check and leave here; the integer branch further down could not find a
    // bool target.
    if (c.type == Check::None) return true;
    const ProgramSettings& s = s_;
    if (row.kind == Kind::Text) {
        const std::string& v = s.*std::get<std::string PS::*>(row.target);
        switch (c.type) {
            case Check::MaxLength: return static_cast<double>(Utf8Length(v)) <= c.hi;
            case Check::NotBlank: return !Trim(v).empty();
            case Check::OneOfText:
                for (std::string_view t : c.texts)
                    if (!t.empty() && v == t) return true;
                return false;
            default: ThrowRunTimeError(kInvalidCall);
        }
    }
    if (row.kind == Kind::Real) {
        // Judged on the stored single-precision value, against single-precision
        // limits, so that a limit typed as the value itself is accepted.
        const float v = RealOf(s_, row.target);
        // A worked case is OperatingVoltageTolerance with upper limit 0.1: the typed 0.1 is stored
        // as about 0.1000000015, which would exceed the double 0.1 but equals the limit once that
        // is narrowed too.
        if (c.type != Check::Range) ThrowRunTimeError(kInvalidCall);
        return v >= static_cast<float>(c.lo) && v <= static_cast<float>(c.hi);
    }
    const double v = row.kind == Kind::Long ? s.*std::get<std::int32_t PS::*>(row.target)
                                            : s.*std::get<std::int16_t PS::*>(row.target);
    switch (c.type) {
        case Check::Range: return v >= c.lo && v <= c.hi;
        case Check::OneOf:
            for (int allowed : c.values)
                if (v == allowed) return true;
            return false;
        default: ThrowRunTimeError(kInvalidCall);
    }
}

// Writes through the settings reference, which is why it can be const. Unlike Row, it stores an
// empty default text as well, replacing the refused value.
void RowReader::StoreDefault(const KeyRow& row) const {
    ProgramSettings& s = s_;
    switch (row.kind) {
        case Kind::Text: s.*std::get<std::string PS::*>(row.target) = std::string(row.defaultText); break;
        case Kind::Real: RealOf(s, row.target) = ReadSingle(row.defaultText); break;
        case Kind::Integer: s.*std::get<std::int16_t PS::*>(row.target) = ToInt16(LeadingInteger(row.defaultText)); break;
        case Kind::Long: s.*std::get<std::int32_t PS::*>(row.target) = ToInt32(LeadingInteger(row.defaultText)); break;
        case Kind::Flag:
        case Kind::IntegerFlag:
        case Kind::List: break;  // flags are never checked, lists never through a row
    }
}

}  // namespace settings_detail

}  // namespace tarvelin
