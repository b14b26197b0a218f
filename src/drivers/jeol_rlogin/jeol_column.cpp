/*
 * Controls the electron column with command lines on one rlogin link. A query sends a line, waits
 * for the reply that holds a given word and then takes the prompt; a prompt left unread would be
 * taken for the answer to a later command. Conditions are set by reading the column back,
 * comparing with what is wanted and passing the differences on with one sender for each quantity.
 * Whole column states are kept in .PCC files with one line for each item of the table, checked
 * when read and when written. JeolRloginColumn remembers what was last set, and its kilovolt table
 * must be built before conditions are set.
 */
#include "drivers/jeol_rlogin/jeol_column.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "base/clock.h"
#include "base/globals.h"
#include "base/instrument_state.h"
#include "base/log.h"
#include "base/operator.h"
#include "base/program_data.h"
#include "base/quantity_ranges.h"
#include "base/search.h"
#include "base/settings.h"
#include "base/text.h"
#include "base/waits.h"
#include "drivers/jeol_rlogin/jeol_rlogin.h"
#include "drivers/jeol_rlogin/rlogin_link.h"
#include "drivers/vendor_driver.h"

namespace tarvelin {

// The order is the line order of a .PCC file, and ReadFile refuses a line whose code is out of
// place, so moving an entry makes existing files unreadable. Codes are padded to five characters
// as the file writes them and trimmed for commands. Items marked false are saved and checked but
// not sent back when a file is loaded.
const std::array<JeolColumnItem, kJeolColumnItems> kJeolColumnItemTable{{
    {"LAMP ", true}, {"OPTV ", true}, {"OM   ", true}, {"OML  ", true}, {"SB   ", true}, {"SC   ", true},
    {"COL  ", true}, {"SD   ", true}, {"EM   ", true}, {"OLP  ", true}, {"MG   ", true}, {"IMS  ", true},
    {"IS   ", true}, {"SHFT ", false}, {"PB   ", true}, {"ST   ", true}, {"SM   ", true}, {"SP   ", true},
    {"SW   ", false}, {"SS   ", true}, {"PS   ", true}, {"SGSP ", true}, {"CC   ", true}, {"CF   ", true},
    {"OC   ", true}, {"OF   ", true}, {"PD   ", true}, {"GS   ", false}, {"GT   ", false}, {"GB   ", false},
    {"ACC  ", true}, {"ACCS ", true}, {"FS   ", false},
}};

namespace {

constexpr std::int16_t kColumn = 0;

// Does not wait. Whoever calls this must take the prompt afterwards, or use JeolColumnCommand.
void JeolColumnSend(const std::string& line) { JeolRloginStringOutput(kColumn, line); }
void Prompt() { JeolRloginWaitPrompt(kColumn); }
// Leaves the prompt that follows the reply for the caller to take.
std::string Reply(const std::string& sought) {
    std::string reply;
    JeolRloginWaitString(kColumn, reply, sought);
    return reply;
}
// Sends a line and waits for its prompt.
void JeolColumnCommand(const std::string& line) {
    JeolColumnSend(line);
    Prompt();
}

// The finite test is made after narrowing to float, so a number such as 1e39, fine as a double but
// beyond a single, is refused as well.
float ReplyNumber(std::string_view title, const std::string& what, const std::string& reply) {
    const auto v = ParseNumber(Trim(reply));
    if (!v || !std::isfinite(static_cast<float>(*v)))
        RloginFail(title, "The " + what + " reply (" + Trim(reply) + ") of the Jeol Rlogin interface is not a number" +
                              RloginWhere());
    return static_cast<float>(*v);
}

std::string JeolColumnCode(int i) { return Trim(kJeolColumnItemTable[static_cast<std::size_t>(i)].code); }

// Wraps the comparison so that it can be passed to VendorColumnConditionDue.
bool SameName(const std::string& a, const std::string& b) { return MiscStringsAreSame(a, b); }

// The text lists the characters that JeolColumnValueIsSafe turns down; the two have to change
// together.
std::string UnsafeText(const std::string& file, int line, const std::string& code) {
    return "Column condition file " + file + " line " + std::to_string(line) + " (" + code +
           ") has an invalid value: a value is a blank followed by printable characters other than ; | & $ < > ` ' "
           "\" and \\";
}

// Splits a .PCC line into its two quoted fields; false when it is not one.
bool SplitLine(const std::string& line, std::string& code, std::string& value) {
    // Five characters is the shortest possible line, two empty fields with their quotes and the
    // comma.
    if (line.size() < 5 || line.front() != '"' || line.back() != '"') return false;
    const auto close = line.find('"', 1);
    if (close == std::string::npos || line.compare(close, 3, "\",\"") != 0) return false;
    code = line.substr(1, close - 1);
    // The 4 takes off the three characters between the fields and the closing quote. For "ACC  ","
    // 15" the line has 13 characters and close is 6, so the value is the 3 characters from
    // position 9, blank included.
    value = line.substr(close + 3, line.size() - close - 4);
    // A further quote inside the value would make the field ends ambiguous, so the line is
    // refused.
    return value.find('"') == std::string::npos;
}

// The most characters a value of the file carries: the column's values are
// a word or a number or two.
constexpr std::size_t kMaxColumnValue = 32;

// Why a value read from a file is not sent, empty when it may be: a value
// longer than any the column writes, or a number that is none (NaN, an
// infinity) or beyond a single, would go to the column as a setting.
std::string ValueFault(const std::string& value) {
    if (value.size() > kMaxColumnValue)
        return "has a value of " + std::to_string(value.size()) + " characters (at most " +
               std::to_string(kMaxColumnValue) + ")";
    std::size_t at = 0;
    // Goes through the words between blanks, since a value may hold more than one number. In " 12
    // -INF" the first word passes and the second is refused. A word that is no number at all, such
    // as AUX, passes.
    while ((at = value.find_first_not_of(' ', at)) != std::string::npos) {
        const std::size_t end = std::min(value.find(' ', at), value.size());
        const std::string word = value.substr(at, end - at);
        at = end;
        const std::string upper = UCase(word);
        // Takes off one sign, so that -INF and +NAN are caught along with the bare words. The word
        // is never empty here, so its first character exists.
        const std::string bare = upper[0] == '-' || upper[0] == '+' ? upper.substr(1) : upper;
        if (bare == "NAN" || bare == "INF" || bare == "INFINITY") return "has a value that is no number (" + word + ")";
        const std::optional<double> number = ParseNumber(word);
        // Written as a negated comparison so that a NaN, for which the comparison is false, is
        // refused too.
        if (number && !(std::fabs(*number) < 3.4e38))
            return "has a value out of the range of a number (" + word + ")";
    }
    return {};
}

// The items of a .PCC file that carry a quantity of the program's table. The
// file is the column's own, its values sent to the column as they stand: it
// is held to the column's limits (the voltages of its kilovolt table, what it
// reports), not to what the program's own dialogs set.
const QuantityRange* ItemRange(const std::string& code) {
    if (code == "ACC") return &quantity::kColumnFileKilovolts;
    if (code == "PD") return &quantity::kBeamSizeReading;
    if (code == "MG") return &quantity::kMagnificationReading;
    // No range is known for the other items, and RangeFault lets them pass.
    return nullptr;
}

// The kilovolt table's ends, as JeolRloginBuildKilovoltTable builds it.
constexpr double KilovoltTableEnd(int entries) {
    // Counts in tenths to stay exact: steps of 0.1 up to 10.0 at entry 100, then steps of 0.5, so
    // entry 101 is 10.5 and entry 160 is 40.0.
    int tenths = 0;
    for (int i = 1; i <= entries; ++i) tenths += tenths < 100 ? 1 : 5;
    return tenths / 10.0;
}
// Ties the range allowed in files to the table: changing the steps or the number of entries
// without the range stops the build.
static_assert(KilovoltTableEnd(1) == quantity::kColumnFileKilovolts.Low &&
              KilovoltTableEnd(kJeolKilovoltEntries) == quantity::kColumnFileKilovolts.High);

// Looks at numbers only: a value that does not parse as one is not a range fault and passes here.
std::string RangeFault(const std::string& code, const std::string& value) {
    const QuantityRange* q = ItemRange(code);
    if (q == nullptr) return {};
    const std::optional<double> number = ParseNumber(Trim(value));
    if (!number || q->HoldsSingle(*number)) return {};
    return "holds " + LCase(std::string(q->Name)) + " " + Trim(value) + ", out of range (must be " + q->RangeText() +
           ")";
}

// A file that cannot be used is refused before anything is sent: the beam
// is left as it is, and no failing blank of an unopened link comes first.
void ReadFile(std::string_view title, const std::string& file, JeolColumnCondition& condition) {
    // Opened as binary so that line ends arrive as written. The carriage returns are taken off by
    // hand below, and files with either kind of line end can be read.
    std::ifstream in(file, std::ios::binary);
    if (!in) VendorReport(title, "Column condition file " + file + " cannot be read: " + std::strerror(errno));
    std::ostringstream all;
    all << in.rdbuf();
    std::string text = all.str();
    std::vector<std::string> lines;
    std::size_t at = 0;
    // A newline at the very end adds no extra line, so "a\nb\n" gives two lines. A blank line
    // after it does count and makes the number of lines wrong.
    while (at < text.size()) {
        const auto end = text.find('\n', at);
        std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    if (static_cast<int>(lines.size()) != kJeolColumnItems)
        VendorReport(title, "Column condition file " + file + " has " + std::to_string(lines.size()) +
                                " lines, must have " + std::to_string(kJeolColumnItems));
    // Filled apart from the caller's condition and copied over only at the end, so a bad line
    // halfway leaves the caller with its old values and not a mixture.
    JeolColumnCondition read;
    for (int i = 0; i < kJeolColumnItems; ++i) {
        const int n = i + 1;
        std::string code, value;
        if (!SplitLine(lines[static_cast<std::size_t>(i)], code, value))
            VendorReport(title, "Column condition file " + file + " line " + std::to_string(n) +
                                    " is not two quoted fields separated by a comma");
        // Upper and lower case and padding do not matter, but the place does: line n must hold the
        // code of entry n - 1 of the table.
        if (UCase(Trim(code)) != JeolColumnCode(i))
            VendorReport(title, "Column condition file " + file + " line " + std::to_string(n) + " holds code " +
                                    Trim(code) + ", must hold " + JeolColumnCode(i));
        if (!JeolColumnValueIsSafe(value)) VendorReport(title, UnsafeText(file, n, JeolColumnCode(i)));
        // The first fault found is the one reported, so a value that is too long or no number is
        // named as that before its range is mentioned.
        for (const std::string& fault : {ValueFault(value), RangeFault(JeolColumnCode(i), value)})
            if (!fault.empty())
                VendorReport(title, "Column condition file " + file + " line " + std::to_string(n) + " (" +
                                        JeolColumnCode(i) + ") " + fault);
        // Kept with its leading blank, because JeolColumnValueIsSafe demands one when the
        // condition is written again.
        read.values[static_cast<std::size_t>(i)] = value;
    }
    condition = read;
}

// Takes the name as final: the folder and the .PCC ending are settled by
// JeolRloginColumnConditionFile. It either leaves a complete new file or fails with the target
// untouched.
void WriteFile(std::string_view title, const std::string& file, const JeolColumnCondition& condition) {
    // All values are checked before the temporary file is made, so a refused one leaves nothing
    // behind on the disk.
    for (int i = 0; i < kJeolColumnItems; ++i)
        if (!JeolColumnValueIsSafe(condition.values[static_cast<std::size_t>(i)]))
            RloginFail(title, UnsafeText(file, i + 1, JeolColumnCode(i)));
    std::string text;
    for (int i = 0; i < kJeolColumnItems; ++i)
        text += std::string("\"") + kJeolColumnItemTable[static_cast<std::size_t>(i)].code + "\",\"" +
                condition.values[static_cast<std::size_t>(i)] + "\"\r\n";
    // Written whole beside the target, then linked in under a name that must
    // not exist: a failed save leaves no half file and never replaces one.
    std::string temp = file + ".XXXXXX";
    // Replaces the X's in the string itself, so temp holds the real name afterwards. It lies in
    // the target's folder because a hard link cannot cross file systems.
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) RloginFail(title, "Column condition file " + file + " cannot be written: " + std::strerror(errno));
    const char* p = text.data();
    std::size_t left = text.size();
    int error = 0;
    while (left > 0) {
        // May take fewer bytes than it is given, so the loop goes on from where it stopped. A call
        // interrupted by a signal has written nothing and is repeated.
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno;
            break;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    // The data is forced to disk before the final name exists, so the name does not appear ahead
    // of its contents.
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    // A failing close can be the first sign of a failed write, so it counts, but it does not hide
    // an earlier error.
    if (::close(fd) != 0 && error == 0) error = errno;
    // Linking fails when the name is taken, where a rename would silently replace the file.
    if (error == 0 && ::link(temp.c_str(), file.c_str()) != 0) error = errno;
    ::unlink(temp.c_str());
    // The temporary name is gone by now on either outcome; after a success the data lives on under
    // the final name. A file that turned up after the caller's own test for it ends here.
    if (error == EEXIST) RloginFail(title, "Column condition file " + file + " already exists");
    if (error != 0) RloginFail(title, "Column condition file " + file + " cannot be written: " + std::strerror(error));
}

}  // namespace

// Values end up inside a command line, so anything a shell would act on is refused. The leading
// blank is part of the rule: " 15" passes, "15" and a lone blank do not.
bool JeolColumnValueIsSafe(const std::string& value) {
    if (value.size() < 2 || value.front() != ' ') return false;
    for (const char ch : value) {
        // A plain char may be signed, and then bytes above 0x7F would be negative; unsigned they
        // fail the upper bound as intended.
        const unsigned char u = static_cast<unsigned char>(ch);
        if (u < 0x20 || u > 0x7E) return false;
        // strchr would also match a zero byte, the end of the list, but the test above has already
        // refused it.
        if (std::strchr(";|&$<>`'\"\\", ch) != nullptr) return false;
    }
    return true;
}

// Upper case so that an exponent is written with E.
std::string JeolRloginGeneral(float value) { return UCase(JeolRloginNumber(value)); }

// Has to run before JeolRloginKilovoltIsValid can accept anything. The whole tenths are kept
// beside the float table so that voltages can be compared exactly. The steps must stay the same as
// in KilovoltTableEnd, which checks them at build time.
void JeolRloginBuildKilovoltTable() {
    std::int32_t tenths = 0;
    for (int i = 1; i <= kJeolKilovoltEntries; ++i) {
        tenths += tenths < 100 ? 1 : 5;
        JeolRloginColumn.KilovoltTenths[i] = tenths;
        JeolRloginColumn.JeolRloginKilovoltTable[i] = static_cast<float>(tenths) / 10.0f;
    }
}

// Worked in tenths: 15 gives 150, which is in the table. 15.25 gives 152.5 and fails as no whole
// tenth, while 10.2 gives 102 and fails because 105 follows 100.
bool JeolRloginKilovoltIsValid(float kiloVolts) {
    const double tenths = static_cast<double>(kiloVolts) * 10.0;
    if (!std::isfinite(tenths)) return false;
    const double whole = std::round(tenths);
    // A float's tenths are a whole number within its rounding: 10.2f * 10 is
    // 101.99999..., never 102 exactly.
    if (std::fabs(tenths - whole) > 1e-4) return false;
    for (int i = 1; i <= kJeolKilovoltEntries; ++i)
        if (JeolRloginColumn.KilovoltTenths[i] == static_cast<std::int32_t>(whole)) return true;
    return false;
}

// Asks only for what the settings say is present; for the rest the caller gets back the value it
// passed in. The take-off is not asked for but comes from the settings.
void JeolRloginGetConditions(float& takeoff, float& kiloVolts, float& beamCurrent, float& beamSize) {
    constexpr std::string_view title = "JeolRloginGetConditions";
    VendorGuard(JeolRloginBlank, title, [&] {
        // Worked on as copies and handed out together at the end, so a query that fails halfway
        // does not leave the caller with new and old values mixed.
        float kv = kiloVolts, current = beamCurrent, size = beamSize;
        if (Settings.OperatingVoltagePresent) {
            JeolColumnSend("eos_cmd acc");
            const std::string reply = Reply("ACC");
            Prompt();
            kv = ReplyNumber(title, "ACC", reply);
        }
        if (Settings.BeamCurrentPresent) {
            JeolColumnSend("eos_cmd pcd");
            const std::string reply = Reply("PCD");
            Prompt();
            // When the reply says OFF it is switched on before the current is read, and it is left
            // on.
            if (UCase(reply).find("OFF") != std::string::npos) JeolColumnCommand("eos_cmd pcd on");
            JeolRloginGetFaraday(current);
        }
        if (Settings.BeamSizePresent) {
            MiscDelay(1.0, Clock().Now());
            JeolColumnSend("eos_cmd pd");
            const std::string reply = Reply("PD");
            Prompt();
            size = ReplyNumber(title, "PD", reply);
        }
        takeoff = Settings.DefaultTakeOff;
        kiloVolts = kv;
        beamCurrent = current;
        beamSize = size;
    });
}

// Runs the site's own pre-acquire command first, then reads the column, checks the voltage and
// sends what is due. The take-off argument is not used. JeolRloginStopAllCounters undoes the
// switching done here.
void JeolRloginSetConditions(float, float kiloVolts, float beamCurrent, float beamSize) {
    constexpr std::string_view title = "JeolRloginSetConditions";
    VendorGuard(JeolRloginBlank, title, [&] {
        if (!Trim(Settings.Jeol8900PreAcquireString).empty()) JeolColumnCommand(Settings.Jeol8900PreAcquireString);
        if (RunOptions.AcquireEDSWeightPercentsFlag && Settings.EDSThinWindowPresent) {
            JeolColumnSend("eos_cmd om off");
            // Set as soon as the line has gone out and before its prompt is awaited: if the prompt
            // fails, the stop still knows that it has to switch back on.
            JeolRloginColumn.JeolRloginMicroscopeOff = true;
            Prompt();
        }
        float takeoff = 0, kv = kiloVolts, current = beamCurrent, size = beamSize;
        JeolRloginGetConditions(takeoff, kv, current, size);
        // Refused before any of the new conditions is sent, so a bad voltage does not leave the
        // current or beam size changed.
        if (!JeolRloginKilovoltIsValid(kiloVolts))
            RloginFail(title, Trim(Str(kiloVolts)) +
                                  " is an invalid kilovolts value, must be in 0.1 increments from 1-10 keV, and in 0.5 "
                                  "increments from 10-40 keV");
        ConditionReadBack readBack;
        // These tell whether the column really stands where it was asked to, beside the record of
        // what was last sent. Voltage and current may differ by their tolerances, while the beam
        // size has to match exactly.
        readBack.kiloVoltsOff = !MiscDifferenceIsSmall(kv, kiloVolts, Settings.OperatingVoltageTolerance);
        VendorLastConditions& last = JeolRloginColumn.JeolRloginLastConditions;
        readBack.beamCurrentOff = !MiscDifferenceIsSmall(current, beamCurrent, Settings.BeamCurrentTolerance);
        readBack.beamSizeOff = size != beamSize;
        ConditionSenders send;
        send.kiloVolts = [](float v) {
            Hourglass busy;
            JeolColumnCommand("eos_cmd acc " + JeolRloginGeneral(v));
        };
        send.beamCurrent = [](float v) {
            Hourglass busy;
            // Divided by 1e9 in double before narrowing: 20 is sent as two hundred-millionths. The
            // command reports with its own text, which has to be taken before the prompt.
            JeolColumnSend("auto_mda -v " + JeolRloginGeneral(static_cast<float>(static_cast<double>(v) / 1e9)));
            Reply("AUTO PROBE CURRENT");
            Prompt();
        };
        send.beamSize = [](float v) {
            Hourglass busy;
            JeolColumnCommand("eos_cmd pd " + JeolRloginGeneral(v));
        };
        VendorApplyConditions(last, kiloVolts, beamCurrent, beamSize, readBack, send);
    });
}

// Runs at the end of counting and puts back what JeolRloginSetConditions switched off. When
// nothing was switched off, no "om on" is sent.
void JeolRloginStopAllCounters() {
    constexpr std::string_view title = "JeolRloginStopAllCounters";
    VendorGuard(JeolRloginBlank, title, [&] {
        if (JeolRloginColumn.JeolRloginMicroscopeOff) {
            try {
                JeolColumnSend("eos_cmd om on");
            } catch (...) {
                // Cleared on a failing send too, so a broken link is tried once and not again at
                // each later stop. The failure itself still goes on to the guard.
                JeolRloginColumn.JeolRloginMicroscopeOff = false;
                throw;
            }
            JeolRloginColumn.JeolRloginMicroscopeOff = false;
            Prompt();
        }
        if (Settings.ColumnConditionMethod == 0 && !Trim(Settings.Jeol8900PostAcquireString).empty())
            JeolColumnCommand(Settings.Jeol8900PostAcquireString);
    });
}

// A bare name goes to the user data folder and gets the ending, so "low" becomes low.PCC there. A
// name with a folder keeps it, and an ending in small letters is accepted as it is.
std::string JeolRloginColumnConditionFile(const std::string& name) {
    std::string file = Trim(name);
    if (!std::filesystem::path(file).has_parent_path())
        file = (std::filesystem::path(Settings.UserDataDirectory) / file).string();
    if (UCase(file).find(".PCC") == std::string::npos) file += ".PCC";
    return file;
}

// Mode 1 reads the file into the condition; any other mode writes the condition to a new file. The
// guard gets no blanking function, so a file problem alone sends nothing to the column.
void JeolRloginReadWriteColumnCondition(std::int16_t mode, const std::string& name, JeolColumnCondition& condition) {
    constexpr std::string_view title = "JeolRloginReadWriteColumnCondition";
    VendorGuard(nullptr, title, [&] {
        if (Trim(name).empty()) VendorReport(title, "Column condition name is blank");
        const std::string file = JeolRloginColumnConditionFile(name);
        std::error_code ec;
        // With the error code, a path that cannot be looked at counts as not existing instead of
        // throwing. Reading then reports it as not found, and writing finds out when it tries.
        const bool exists = std::filesystem::exists(file, ec);
        if (mode == 1) {
            if (!exists || !std::filesystem::is_regular_file(file, ec))
                VendorReport(title, "Column condition file " + file + " not found");
            ReadFile(title, file, condition);
        } else {
            if (exists) RloginFail(title, "Column condition file " + file + " already exists");
            WriteFile(title, file, condition);
        }
    });
}

// Loads a saved column state, but only when it is due: asking again for the state already loaded
// sends nothing, as long as the column still reads the wanted voltage and current.
void JeolRloginSetColumnCondition(float, float kiloVolts, float beamCurrent, float beamSize, const std::string& name) {
    constexpr std::string_view title = "JeolRloginSetColumnCondition";
    VendorGuard(JeolRloginBlank, title, [&] {
        if (!Settings.ColumnConditionPresent) return;
        VendorLastConditions& last = JeolRloginColumn.JeolRloginLastConditions;
        float takeoff = 0, kv = kiloVolts, current = beamCurrent, size = beamSize;
        JeolRloginGetConditions(takeoff, kv, current, size);
        // When the voltage or current has drifted, the remembered name no longer describes the
        // column. Clearing it makes the file due again, even under the same name.
        if (!MiscDifferenceIsSmall(kv, kiloVolts, Settings.OperatingVoltageTolerance) ||
            !MiscDifferenceIsSmall(current, beamCurrent, Settings.BeamCurrentTolerance))
            last.LastColumnCondition.clear();
        if (!VendorColumnConditionDue(last, name, SameName)) return;
        // The file is read and checked whole before any of its values is
        // sent.
        JeolColumnCondition condition;
        JeolRloginReadWriteColumnCondition(1, name, condition);
        for (int i = 0; i < kJeolColumnItems; ++i) {
            if (!kJeolColumnItemTable[static_cast<std::size_t>(i)].sent) continue;
            // The value brings its own leading blank, so the line carries two between code and
            // value.
            const std::string line =
                "eos_cmd " + LCase(JeolColumnCode(i)) + " " + condition.values[static_cast<std::size_t>(i)];
            if (Flags.DebugMode) Operator().MsgBox("Click OK to proceed with " + line, MsgBoxStyle::Information, title);
            JeolColumnCommand(line);
        }
        // Remembered only after the last item has gone out. A load that breaks off is then not
        // taken for complete when the same name is asked for again.
        last.LastColumnCondition = name;
    });
}

void JeolRloginGetColumnCondition(const std::string& name) {
    constexpr std::string_view title = "JeolRloginGetColumnCondition";
    VendorGuard(JeolRloginBlank, title, [&] {
        // The name is checked before the column is asked: a save that cannot
        // be written costs no queries.
        if (Trim(name).empty()) RloginFail(title, "Column condition name is blank");
        const std::string file = JeolRloginColumnConditionFile(name);
        std::error_code ec;
        if (std::filesystem::exists(file, ec)) RloginFail(title, "Column condition file " + file + " already exists");
        JeolColumnCondition condition;
        for (int i = 0; i < kJeolColumnItems; ++i) {
            // A code without a value asks for the present setting. Items that are not sent back on
            // loading are asked for as well, because the file needs a line for each.
            JeolColumnSend("eos_cmd " + LCase(JeolColumnCode(i)));
            condition.values[static_cast<std::size_t>(i)] = Reply(JeolColumnCode(i));
            // The prompt after each reply is taken here, or a later command
            // would take it for its own and go on before the column is done.
            Prompt();
        }
        // The values are checked there before the file is made, so a reply that could not be read
        // back again is refused now and not at the next load.
        JeolRloginReadWriteColumnCondition(2, name, condition);
    });
}

// Mode 1 stores the present filament setting and lowers it, mode 2 brings it back, and other modes
// do nothing. The setting is rounded to a whole number, so 171.6 comes back as 172.
void JeolRloginFilamentStandby(std::int16_t mode) {
    constexpr std::string_view title = "JeolRloginFilamentStandby";
    VendorGuard(JeolRloginBlank, title, [&] {
        VendorLastConditions& last = JeolRloginColumn.JeolRloginLastConditions;
        if (mode == 1) {
            JeolColumnSend("eos_cmd fs");
            const std::string reply = Reply("FS");
            Prompt();
            const float filament = ReplyNumber(title, "FS", reply);
            // Standby on twice would read the standby value itself and lose
            // the filament setting to come back to.
            if (!JeolRloginColumn.JeolRloginStandbyOn) last.LastFilament = static_cast<std::int32_t>(std::lround(filament));
            JeolColumnCommand("eos_cmd fs 80");
            // Set after the command has been answered, so a failed standby is not taken for one,
            // and the next try reads the filament afresh.
            JeolRloginColumn.JeolRloginStandbyOn = true;
        } else if (mode == 2) {
            // Zero means that no setting was ever stored; sending it would turn the filament down
            // instead of restoring it.
            if (last.LastFilament == 0) return;
            JeolColumnCommand("eos_cmd fs " + std::to_string(last.LastFilament));
            JeolRloginColumn.JeolRloginStandbyOn = false;
        }
    });
}

void JeolRloginSetMagnification(float magnification) {
    constexpr std::string_view title = "JeolRloginSetMagnification";
    VendorGuard(JeolRloginBlank, title, [&] {
        if (!Settings.ImageInterfacePresent) return;
        JeolColumnCommand("eos_cmd mg " + JeolRloginGeneral(magnification));
    });
}

void JeolRloginGetMagnification(float& magnification) {
    constexpr std::string_view title = "JeolRloginGetMagnification";
    VendorGuard(JeolRloginBlank, title, [&] {
        // Without an image interface the caller's value stays as it was, with no error.
        if (!Settings.ImageInterfacePresent) return;
        JeolColumnSend("eos_cmd mg");
        const std::string reply = Reply("MG");
        Prompt();
        magnification = ReplyNumber(title, "MG", reply);
    });
}

// Switches the signal to AUX for the focus run and puts the earlier one back afterwards. The "om"
// setting is turned on for the run and stays on.
void JeolRloginAutoFocus() {
    constexpr std::string_view title = "JeolRloginAutoFocus";
    VendorGuard(JeolRloginBlank, title, [&] {
        JeolColumnSend("eos_cmd ims");
        const std::string signal = Reply("IMS");
        Prompt();
        // The reply is later sent back inside a command, so it has to pass the same rule as a
        // value from a file. The check comes before anything is changed on the column.
        if (!JeolColumnValueIsSafe(signal))
            RloginFail(title, "The IMS reply (" + Trim(signal) + ") of the Jeol Rlogin interface is not a valid value" +
                                  RloginWhere());
        JeolColumnCommand("eos_cmd ims AUX");
        JeolColumnCommand("eos_cmd om ON");
        JeolColumnSend("caf_focus");
        // The focus command reports with this text when it runs; both the text and the prompt have
        // to be taken before the signal is switched back.
        Reply("STAGE FOCUS");
        Prompt();
        JeolColumnCommand("eos_cmd ims " + signal);
    });
}

}  // namespace tarvelin
