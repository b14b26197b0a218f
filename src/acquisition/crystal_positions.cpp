/*
 * Keeps two text files in the program folder in step with the motor positions, origins and
 * crystals in memory and with the record of what each spectrometer was tuned to. TARVELIN.COR is
 * read whole and checked before a global changes, and is left alone when it already holds the text
 * to be saved. TARVELIN.ELM goes through ElementPositions: RecalbGetDataFromFile loads it, callers
 * change header entries or lines, and WriteElm writes the result. During an acquisition, records
 * collect in ElementPositionsHeld until RecalbWriteHeldElementPositions merges them.
 * RecalbLoadCrystalMotorPositions turns a failed read into mid-travel defaults.
 */
#include "acquisition/crystal_positions.h"

#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>

#include "acquisition/channel_lookups.h"
#include "acquisition/move_window.h"
#include "acquisition/position_text.h"
#include "base/current_crystals.h"
#include "base/errors.h"
#include "base/files.h"
#include "base/hardware_lookups.h"
#include "base/instrument_state.h"
#include "base/operator.h"
#include "base/settings.h"
#include "base/text.h"
#include "instrument/realtime_beam.h"
#include "instrument/saved_positions.h"

namespace tarvelin {

namespace {

// Motors 1..T are the tunable spectrometers and the stage axes follow, while counters 1..F are the
// fixed spectrometers and F+1..F+T the tunable ones. With F = 1 and T = 4, spectrometer 3 is motor
// 3 but counter 4.
int Tunable() { return Settings.NumberOfTunableSpecs; }
int Fixed() { return Settings.NumberOfFixedSpecs; }
int Motors() { return Settings.NumberOfTunableSpecs + Settings.NumberOfStageMotors; }

std::string CorFile() { return Files.ProgramPath + "TARVELIN.COR"; }
std::string ElmFile() { return Files.ProgramPath + "TARVELIN.ELM"; }

// Checks the configuration against the fixed array sizes before any index.
void CheckCounts(std::string_view title) {
    // Loops elsewhere run up to these counts over arrays sized by MAXMOTOR and MAXSPEC, so a
    // larger count would index outside them. The sum is tested because fixed and tunable
    // spectrometers share one range of counter numbers.
    if (Motors() < 0 || Motors() > MAXMOTOR || Tunable() < 0 || Fixed() < 0 || Fixed() + Tunable() > MAXSPEC)
        Fail(title, "Invalid number of motors or spectrometers in the configuration", MsgBoxStyle::Stop);
}

// The fields of a file of one value per line, in order.
struct CorContent {
    // Positions at indices 0..N-1, then origins at N..2N-1, so motor m is read at m-1 and N+m-1.
    std::vector<float> numbers;
    std::vector<std::string> crystals;
};

// Reads TARVELIN.COR; a damaged file or one that does not fit the motors is
// reported titled `title` (Abort), the file kept for the operator to look at.
CorContent ReadCor(std::string_view title) {
    std::vector<std::string> lines;
    std::string error;
    if (!PositionReadLines(CorFile(), lines, error)) Fail(title, error, MsgBoxStyle::Stop);
    std::vector<PositionField> fields;
    for (std::size_t l = 0; l < lines.size(); ++l) {
        bool ok = true;
        auto lineFields = PositionSplitLine(lines[l], ok);
        if (!ok)
            Fail(title, "Line " + StrNoBlank(static_cast<int>(l + 1)) + " of " + CorFile() + " cannot be read",
                 MsgBoxStyle::Stop);
        // Fields are gathered across lines, so only the order and the total number of the values
        // matter, not how they are spread over the lines.
        for (auto& f : lineFields) fields.push_back(std::move(f));
    }
    const std::size_t n = static_cast<std::size_t>(Motors()), t = static_cast<std::size_t>(Tunable());
    // With 4 tunable spectrometers and 3 stage motors N is 7, so the file needs 2 * 7 + 4 = 18
    // values. The match must be exact, since under another motor count the same text would put
    // origins and crystals in the wrong places.
    if (fields.size() != 2 * n + t)
        Fail(title,
             CorFile() + " holds " + StrNoBlank(static_cast<int>(fields.size())) + " values, but the " +
                 StrNoBlank(static_cast<int>(n)) + " motors and " + StrNoBlank(static_cast<int>(t)) +
                 " tunable spectrometers of this configuration need " + StrNoBlank(static_cast<int>(2 * n + t)) +
                 ": the motor positions and crystals were not loaded",
             MsgBoxStyle::Exclamation);
    CorContent c;
    for (std::size_t i = 0; i < 2 * n; ++i) {
        float v = 0;
        // A value that parses but is infinite or not a number is refused too, since it would
        // otherwise become a motor position.
        if (!PositionParseNumber(fields[i], v) || !std::isfinite(v))
            Fail(title,
                 "Value " + StrNoBlank(static_cast<int>(i + 1)) + " of " + CorFile() + " is not a motor position (" +
                     fields[i].text + "): the motor positions and crystals were not loaded",
                 MsgBoxStyle::Exclamation);
        c.numbers.push_back(v);
    }
    for (std::size_t i = 2 * n; i < fields.size(); ++i) {
        // The quotes tell a name from a number, so a position that slipped into the crystal block
        // is caught rather than taken as a name.
        if (!fields[i].quoted)
            Fail(title,
                 "Value " + StrNoBlank(static_cast<int>(i + 1)) + " of " + CorFile() + " is not a quoted crystal name (" +
                     fields[i].text + "): the motor positions and crystals were not loaded",
                 MsgBoxStyle::Exclamation);
        c.crystals.push_back(fields[i].text);
    }
    return c;
}

bool CorExists() {
    // The error_code overload does not throw: a folder that cannot be queried counts as a missing
    // file.
    std::error_code ec;
    return std::filesystem::exists(CorFile(), ec);
}

ElmHeaderEntry DefaultHeader(int c) {
    // A fixed counter has a configured element, line and first crystal. A tunable one starts as
    // blanks, 2, 2 and 12 characters wide, until a tuning or a crystal update fills it.
    if (c <= Fixed()) return {static_cast<std::int16_t>(c), Tables.FixedSpecElements[c], Tables.FixedSpecXrays[c],
                              Tables.CrystalNames[c][1]};
    return {static_cast<std::int16_t>(c), "  ", "  ", std::string(12, ' ')};
}

// The four fields stand in the order RecalbGetDataFromFile takes them as f[0]..f[3]. A change here
// needs the same change there, or the reader calls the file damaged and deletes it.
std::string HeaderText(const ElmHeaderEntry& h) {
    return StrNoBlank(h.Counter) + "," + PositionQuoted(h.Symbol) + "," + PositionQuoted(h.Xray) + "," +
           PositionQuoted(h.Crystal) + "\n";
}

// Eight fields, read back by place as f[0]..f[7]; the three names must stay quoted, because the
// reader refuses an unquoted one.
std::string LineText(const ElmElementLine& e) {
    return StrNoBlank(e.Counter) + "," + StrNoBlank(e.Motor) + "," + PositionQuoted(e.Symbol) + "," +
           PositionQuoted(e.Xray) + "," + PositionQuoted(e.Crystal) + "," + PositionNumber(e.OnPeak) + "," +
           PositionNumber(e.HiPeak) + "," + PositionNumber(e.LoPeak) + "\n";
}

// One element line per analysed channel of the sample.
std::vector<ElmElementLine> SampleLines(const SampleRecord& sample) {
    std::vector<ElmElementLine> lines;
    const int n = std::min<int>(sample.AnalyzedChannelCount, MAXCHAN);
    for (int i = 1; i <= n; ++i) {
        ElmElementLine e;
        e.Counter = RealTimeGetScalerNumber(static_cast<std::int16_t>(i), sample);
        e.Motor = sample.Motor[i];
        e.Symbol = sample.Symbol[i];
        e.Xray = sample.Xray[i];
        e.Crystal = sample.Crystal[i];
        e.OnPeak = sample.OnPeak[i];
        e.HiPeak = sample.HiPeak[i];
        e.LoPeak = sample.LoPeak[i];
        lines.push_back(std::move(e));
    }
    return lines;
}

// Writes the header and the element lines from `firstLine` on.
void WriteElm(std::string_view title, std::size_t firstLine) {
    // Header and lines come from ElementPositions, so it must hold the file's present content:
    // what it lacks is lost from the file. A firstLine at or past the end writes the header alone.
    std::string text;
    for (int c = 1; c <= Fixed() + Tunable(); ++c) text += HeaderText(ElementPositions.Header[c]);
    for (std::size_t i = firstLine; i < ElementPositions.Lines.size(); ++i) text += LineText(ElementPositions.Lines[i]);
    std::string error;
    if (!PositionWriteFile(ElmFile(), text, error, false)) Fail(title, error, MsgBoxStyle::Stop);
}

// Guards the casts to std::int16_t: 3 passes, 3.5 has a fraction and 40000 is too large.
bool Whole(float v) { return std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 32768; }

}  // namespace

void RecalbGetSetCrystalMotorPositions(CrystalMotorFileMode mode) {
    constexpr std::string_view title = "RecalbGetSetCrystalMotorPositions";
    CheckCounts(title);
    const int n = Motors(), t = Tunable();
    if (mode == CrystalMotorFileMode::Read) {
        if (!CorExists()) throw Abort{};
        // ReadCor finishes or throws before the first assignment below, so a refused file cannot
        // leave the globals half loaded.
        const CorContent c = ReadCor(title);
        for (int m = 1; m <= n; ++m) {
            Instrument.MotorPositions[m] = c.numbers[static_cast<std::size_t>(m - 1)];
            Instrument.MotorOffsets[m] = c.numbers[static_cast<std::size_t>(n + m - 1)];
        }
        for (int s = 1; s <= t; ++s) Spectrometers.CurrentCrystals[s] = c.crystals[static_cast<std::size_t>(s - 1)];
        return;
    }
    // The order must stay that of ReadCor: N positions, N origins, then T quoted crystals.
    std::string text;
    for (int m = 1; m <= n; ++m) text += PositionNumber(Instrument.MotorPositions[m]) + "\n";
    for (int m = 1; m <= n; ++m) text += PositionNumber(Instrument.MotorOffsets[m]) + "\n";
    for (int s = 1; s <= t; ++s) text += PositionQuoted(Spectrometers.CurrentCrystals[s]) + "\n";
    // Every acquisition and move ends with a save, mostly of what the file
    // already holds; the same bytes are not written and flushed to the disk again.
    std::vector<std::string> lines;
    std::string error, now;
    // The file's lines are joined again with line feeds for the comparison. When the file cannot
    // be read, the write goes ahead.
    if (PositionReadLines(CorFile(), lines, error)) {
        for (const std::string& line : lines) now += line + "\n";
        if (now == text) return;
    }
    if (!PositionWriteFile(CorFile(), text, error)) Fail(title, error, MsgBoxStyle::Stop);
}

void RecalbLoadCrystalMotorPositions() {
    try {
        RecalbGetSetCrystalMotorPositions(CrystalMotorFileMode::Read);
        return;
    } catch (const Abort&) {
        // A missing or refused file: start from the middle of the travel.
    }
    // The failure caught above may have been CheckCounts refusing the counts, so they are limited
    // here again before they index an array.
    const int n = std::min(Motors(), MAXMOTOR);
    for (int m = 1; m <= n; ++m) {
        // With limits of 60 and 240 the middle is 60 + 180 / 2 = 150. Position and origin start
        // out equal.
        const float middle = Tables.MotLoLimit[m] + std::fabs(Tables.MotHiLimit[m] - Tables.MotLoLimit[m]) / 2;
        Instrument.MotorPositions[m] = middle;
        Instrument.MotorOffsets[m] = middle;
    }
    // Only the position is truncated: a middle of 2.5 gives position 2, while the origin keeps
    // 2.5.
    if (Settings.NumberOfStageMotors == 4 && Settings.WMotor >= 1 && Settings.WMotor <= n)
        Instrument.MotorPositions[Settings.WMotor] = std::trunc(Instrument.MotorPositions[Settings.WMotor]);
    for (int s = 1; s <= Tunable() && Fixed() + s <= MAXSPEC; ++s)
        Spectrometers.CurrentCrystals[s] = Tables.CrystalNames[Fixed() + s][1];
}

void RecalbSaveCrystalMotorPositions() {
    constexpr std::string_view title = "RecalbSaveCrystalMotorPositions";
    CheckCounts(title);
    for (int m = 1; m <= Motors(); ++m) {
        const float p = Instrument.MotorPositions[m];
        // Each motor outside its bounds asks its own question. No is the default button, and the
        // first No returns before anything is written.
        if (MiscMotorInBounds(static_cast<std::int16_t>(m), p, MotorBound::Read)) continue;
        const MsgBoxAnswer answer = Operator().MsgBox(
            "Motor " + Str(m) + " position: " + Str(p) +
                " is out of range, are you sure you want to save the motor positions to the TARVELIN.COR file?",
            MsgBoxStyle::YesNo + MsgBoxStyle::Question + MsgBoxStyle::DefaultButton2, title);
        if (answer == MsgBoxAnswer::No) return;
    }
    RecalbGetSetCrystalMotorPositions(CrystalMotorFileMode::Write);
}

void RecalbGetCrystalPositionsOnly() {
    constexpr std::string_view title = "RecalbGetCrystalPositionsOnly";
    CheckCounts(title);
    if (!CorExists()) return;
    // The motor values are checked too, though only the crystals are used: a file made for another
    // motor count fails here instead of yielding crystals from the wrong places.
    const CorContent c = ReadCor(title);
    for (int s = 1; s <= Tunable(); ++s) Spectrometers.CurrentCrystals[s] = c.crystals[static_cast<std::size_t>(s - 1)];
}

void RecalbConfirmCrystalMotorPositions() {
    // These interfaces read the positions and crystals from the instrument.
    const std::int16_t type = Settings.InterfaceType;
    if (type == 2 || type == 5 || type == 6 || type == 7) return;
    MoveLoad();
    if (!ShowMoveConfirmDialog()) throw Abort{};
}

void RecalbGetDataFromFile() {
    constexpr std::string_view title = "RecalbGetDataFromFile";
    CheckCounts(title);
    ElementPositionFile& elm = ElementPositions;
    // Lines of an earlier read are dropped first, so that repeated calls do not gather the same
    // history twice.
    elm.Lines.clear();
    const int counters = Fixed() + Tunable();
    std::error_code ec;
    if (!std::filesystem::exists(ElmFile(), ec)) {
        for (int c = 1; c <= counters; ++c) elm.Header[c] = DefaultHeader(c);
        return;
    }
    // A damaged file is removed, so that the next access starts from the
    // header defaults.
    const auto damaged = [&](const std::string& text) {
        // The removal comes before Fail because Fail does not return; for the same reason the code
        // after a call of damaged can rely on its test having held.
        std::filesystem::remove(ElmFile(), ec);
        Fail(title, text, MsgBoxStyle::Stop);
    };
    std::vector<std::string> lines;
    std::string error;
    if (!PositionReadLines(ElmFile(), lines, error)) damaged(error);
    const auto where = [&](std::size_t l) { return "Line " + StrNoBlank(static_cast<int>(l + 1)) + " of " + ElmFile(); };
    std::size_t l = 0;
    for (int c = 1; c <= counters; ++c, ++l) {
        if (l >= lines.size()) damaged(where(l) + " is missing: the file holds fewer counters than configured");
        bool ok = true;
        const auto f = PositionSplitLine(lines[l], ok);
        float counter = 0;
        if (!ok || f.size() != 4 || !PositionParseNumber(f[0], counter) || !Whole(counter) || !f[1].quoted ||
            !f[2].quoted || !f[3].quoted)
            damaged(where(l) + " is not a counter line");
        // The order of the lines decides the slot: line c fills Header[c] whatever number it
        // carries. That number is kept, so RecalbWriteHeldElementPositions sees a differing one as
        // a changed header.
        elm.Header[c] = {static_cast<std::int16_t>(counter), f[1].text, f[2].text, f[3].text};
    }
    for (; l < lines.size(); ++l) {
        bool ok = true;
        const auto f = PositionSplitLine(lines[l], ok);
        // A line without fields is allowed among the element lines; in the header block it fails
        // the four-field test.
        if (ok && f.empty()) continue;
        ElmElementLine e;
        float counter = 0, motor = 0;
        if (!ok || f.size() != 8 || !PositionParseNumber(f[0], counter) || !Whole(counter) ||
            !PositionParseNumber(f[1], motor) || !Whole(motor) || !f[2].quoted || !f[3].quoted || !f[4].quoted ||
            !PositionParseNumber(f[5], e.OnPeak) || !PositionParseNumber(f[6], e.HiPeak) ||
            !PositionParseNumber(f[7], e.LoPeak))
            damaged(where(l) + " is not an element line");
        e.Counter = static_cast<std::int16_t>(counter);
        e.Motor = static_cast<std::int16_t>(motor);
        e.Symbol = f[2].text;
        e.Xray = f[3].text;
        e.Crystal = f[4].text;
        elm.Lines.push_back(std::move(e));
    }
}

void RecalbUpdateElementXrayPositions(std::int16_t spectrometer, const std::string& symbol, const std::string& xray,
                                      const std::string& crystal) {
    constexpr std::string_view title = "RecalbUpdateElementXrayPositions";
    if (spectrometer < 1 || spectrometer > Tunable())
        Fail(title, "Invalid spectrometer number " + StrNoBlank(static_cast<int>(spectrometer)),
             MsgBoxStyle::Exclamation);
    // Brings in the history and the other counters' entries, which the rewrite below would
    // otherwise lose or replace with older ones.
    RecalbGetDataFromFile();
    const auto counter = static_cast<std::int16_t>(Fixed() + spectrometer);
    ElementPositions.Header[counter] = {counter, symbol, xray, crystal};
    const std::size_t count = ElementPositions.Lines.size();
    // Of 1200 lines, writing starts at index 200. The test guards the subtraction, since the count
    // is unsigned and would wrap around when below the limit.
    WriteElm(title, count > kElmLinesKept ? count - kElmLinesKept : 0);
    RealTimeUpdateRemoteDisplay(counter, symbol, xray, crystal);
}

void RecalbAppendSampleToELMFile(const SampleRecord& sample) {
    constexpr std::string_view title = "RecalbAppendSampleToELMFile";
    // Element lines follow the header, so a new file starts with it.
    std::error_code ec;
    if (!std::filesystem::exists(ElmFile(), ec)) {
        // Without a file this fills the header defaults and leaves Lines empty, so WriteElm writes
        // just the header.
        RecalbGetDataFromFile();
        WriteElm(title, 0);
    }
    std::string text;
    for (const ElmElementLine& e : SampleLines(sample)) text += LineText(e);
    std::string error;
    if (!PositionAppendFile(ElmFile(), text, error)) Fail(title, error, MsgBoxStyle::Stop);
}

void RecalbHoldElementPositions(std::int16_t spectrometer, const SampleRecord& sample, int channel) {
    constexpr std::string_view title = "RecalbUpdateElementXrayPositions";
    CheckCounts(title);
    if (spectrometer < 1 || spectrometer > Tunable())
        Fail(title, "Invalid spectrometer number " + StrNoBlank(static_cast<int>(spectrometer)),
             MsgBoxStyle::Exclamation);
    const auto counter = static_cast<std::int16_t>(Fixed() + spectrometer);
    HeldElementPositions& held = ElementPositionsHeld;
    // Keyed by counter, so a later tuning of the same spectrometer replaces the earlier one, while
    // the element lines below accumulate.
    held.header[counter] = {counter, sample.Symbol[channel], sample.Xray[channel], sample.Crystal[channel]};
    for (ElmElementLine& e : SampleLines(sample)) held.lines.push_back(std::move(e));
    RealTimeUpdateRemoteDisplay(counter, sample.Symbol[channel], sample.Xray[channel], sample.Crystal[channel]);
}

void RecalbWriteHeldElementPositions() {
    HeldElementPositions& held = ElementPositionsHeld;
    if (held.header.empty() && held.lines.empty()) return;
    // Taken first: a failed write is reported once and not tried again at
    // every later stop.
    HeldElementPositions writing = std::move(held);
    // A move leaves its source in an unspecified state, so the held records are emptied explicitly
    // before new ones arrive.
    held = {};
    std::error_code ec;
    bool rewrite = !std::filesystem::exists(ElmFile(), ec);
    RecalbGetDataFromFile();
    ElementPositionFile& elm = ElementPositions;
    for (const auto& [counter, entry] : writing.header) {
        // Compared with the file as just read. One differing field forces a rewrite, because an
        // append cannot change the header lines at the top.
        const ElmHeaderEntry& now = elm.Header[counter];
        if (now.Counter != entry.Counter || now.Symbol != entry.Symbol || now.Xray != entry.Xray ||
            now.Crystal != entry.Crystal)
            rewrite = true;
        elm.Header[counter] = entry;
    }
    const std::size_t before = elm.Lines.size();
    elm.Lines.insert(elm.Lines.end(), writing.lines.begin(), writing.lines.end());
    const std::size_t count = elm.Lines.size();
    // The history may grow to twice the limit before it is cut. With 1995 lines in the file, 5
    // more make 2000 and are appended; a sixth makes 2001, and the rewrite starts at index 1001.
    if (rewrite || count > 2 * kElmLinesKept) {
        WriteElm("RecalbUpdateElementXrayPositions", count > kElmLinesKept ? count - kElmLinesKept : 0);
        return;
    }
    std::string text;
    // Starts at the first new line; the earlier ones are already in the file.
    for (std::size_t i = before; i < count; ++i) text += LineText(elm.Lines[i]);
    std::string error;
    if (!PositionAppendFile(ElmFile(), text, error)) Fail("RecalbAppendSampleToELMFile", error, MsgBoxStyle::Stop);
}

void RecalbUpdateCrystalPositionsOnly() {
    constexpr std::string_view title = "RecalbUpdateCrystalPositionsOnly";
    std::error_code ec;
    bool changed = !std::filesystem::exists(ElmFile(), ec);
    RecalbGetDataFromFile();
    for (int s = 1; s <= Tunable(); ++s) {
        std::string& crystal = ElementPositions.Header[Fixed() + s].Crystal;
        // The comparison has to come before the assignment below, and a difference found once
        // stays noted for the remaining spectrometers.
        changed = changed || crystal != Spectrometers.CurrentCrystals[s];
        crystal = Spectrometers.CurrentCrystals[s];
    }
    // Every move ends here; a file that already names these crystals is
    // not written again.
    if (changed) WriteElm(title, 0);
}

void RealTimeCheckHolidayGreeting() {}

}  // namespace tarvelin

// The drivers save the positions through their slot, filled here before
// main; the core library's link options keep this symbol.
extern "C" const bool tarvelin_saved_positions_installed =
    (tarvelin::SetSavePositionsProcedure(&tarvelin::RecalbSaveCrystalMotorPositions), true);
