#pragma once
// The shape of one row of the settings key tables, and the reader that
// applies a row: read the key, store it, check it, report a failure. Only the
// settings reader uses this.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "base/ini_file.h"
#include "base/quantity_ranges.h"
#include "base/settings.h"

namespace tarvelin::settings_detail {

using PS = ProgramSettings;

enum class Kind : std::uint8_t {
    Text,         // stored only when the value read is not empty
    Real,         // single precision, stored only when the value read is not empty
    Integer,      // 16-bit
    Long,         // 32-bit
    Flag,         // true when the integer read is not 0
    IntegerFlag,  // a flag read through a 16-bit integer, so an overflow is a failure
    List,         // a comma-separated list; read by the section's own code
};

enum class OnFailure : std::uint8_t { None, Default, End };

struct Check {
    enum Type : std::uint8_t { None, Range, OneOf, MaxLength, NotBlank, OneOfText };
    Type type = None;
    double lo = 0, hi = 0;                     // Range, both ends included; MaxLength in hi
    std::array<int, 4> values{};               // OneOf (unused places repeat a value)
    std::array<std::string_view, 5> texts{};   // OneOfText, compared exactly
};

constexpr Check NoCheck{};
constexpr Check Range(double lo, double hi) { return {Check::Range, lo, hi, {}, {}}; }
// A quantity's one range, which every box and reader of it shares.
constexpr Check Range(const QuantityRange& q) { return Range(q.Low, q.High); }
constexpr Check OneOf(int a, int b, int c, int d) { return {Check::OneOf, 0, 0, {a, b, c, d}, {}}; }
constexpr Check MaxLength(int n) { return {Check::MaxLength, 0, static_cast<double>(n), {}, {}}; }
constexpr Check NotBlank{Check::NotBlank, 0, 0, {}, {}};

// One element of a fixed array of reals.
struct RealElement {
    Array1<float, 6> PS::*array;
    int index;
};

using Target = std::variant<std::monostate, std::string PS::*, float PS::*, std::int16_t PS::*, std::int32_t PS::*, bool PS::*,
                            RealElement>;

// One key: its name, how it is read, its default (as the file would write
// it), the accepted values, the message (the file's name follows it), what a
// failed check does, and the setting it fills.
struct KeyRow {
    std::string_view key;
    Kind kind;
    std::string_view defaultText;
    Check check;
    std::string_view message;
    OnFailure onFailure;
    Target target;
};

class RowReader {
public:
    RowReader(const IniFile& ini, ProgramSettings& s, std::string file) : ini_(ini), s_(s), file_(std::move(file)) {}

    // Reads one key of `section` by its row.
    void Row(std::string_view section, const KeyRow& row);

    // The key's message with the settings file's name, in the "InitINI" box;
    // then goes on, or ends the program.
    void Warn(std::string_view message) const;
    [[noreturn]] void End(std::string_view message) const;
    // A message that names the file somewhere in its middle.
    [[noreturn]] void EndWithText(const std::string& text) const;

    const IniFile& ini() const { return ini_; }
    ProgramSettings& settings() const { return s_; }
    const std::string& file() const { return file_; }

private:
    bool Passes(const KeyRow& row) const;
    void StoreDefault(const KeyRow& row) const;
    // Reports a value the key's reader cannot take, naming file, section,
    // key and value; the caller then uses the key's default.
    void Unusable(std::string_view section, const KeyRow& row, const std::string& value) const;

    const IniFile& ini_;
    ProgramSettings& s_;
    std::string file_;
};

// Walks a section's table in order. The rows of plain keys are read as they
// come; keys read only under a condition, with a default that depends on
// earlier keys, or with rules of their own are named by the section's code,
// and the cursor checks the name against the table so that both stay in step.
class SectionCursor {
public:
    SectionCursor(RowReader& r, std::string_view section, std::span<const KeyRow> rows)
        : r_(r), section_(section), rows_(rows) {}
    ~SectionCursor() noexcept(false);

    // Reads every row before `key`.
    void ReadUpTo(std::string_view key);
    // Reads the next row, which must be `key`.
    void Read(std::string_view key);
    void ReadIf(bool condition, std::string_view key);
    void ReadWithDefault(std::string_view key, std::string_view defaultText);
    void ReadWithCheck(std::string_view key, Check check);
    // The next row, which must be `key`, for the section's code to read.
    const KeyRow& Take(std::string_view key);
    // Reads the rows left.
    void ReadRest();

    std::string_view section() const { return section_; }

private:
    const KeyRow& Next(std::string_view key);

    RowReader& r_;
    std::string_view section_;
    std::span<const KeyRow> rows_;
    std::size_t next_ = 0;
};

// Empties every text and zeroes every real that a key fills: such keys store
// a value only when the file gives one.
void ClearStoredOnlyWhenGiven(ProgramSettings& s);

// The sections, in the order the file is read.
void ReadGeneral(RowReader& r);
void ReadSoftware(RowReader& r);
void ReadHardware(RowReader& r);
void ReadImage(RowReader& r);
void ReadFaraday(RowReader& r);
void ReadCounting(RowReader& r);
void ReadPHA(RowReader& r);
void ReadPlot(RowReader& r);
void ReadStandards(RowReader& r);
void ReadSerial(RowReader& r);

}  // namespace tarvelin::settings_detail
