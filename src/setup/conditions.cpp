/*
 * Carries analytical conditions between the dialogs' shared control sets, the sample records or
 * run defaults behind them, and the fixed-width file COLUMN.DAT. A load fills the controls, the
 * dialog edits them, and a save checks the values it will store before storing them, because a
 * refusal leaves by exception. For samples, GetCondLoad puts a working copy in CondSample,
 * GetCondSave builds CondSample2 from it, and GetCondReturn or GetCondAll hands that result on, so
 * the order of these calls matters. For the defaults, CondLoad ends by looking up the named record
 * and CondSave by writing it.
 */
#include "setup/conditions.h"

#include <optional>
#include <set>

#include <QByteArray>
#include <QFile>
#include <QString>

#include "base/errors.h"
#include "base/files.h"
#include "base/globals.h"
#include "base/log.h"
#include "base/operator.h"
#include "base/program_data.h"
#include "base/quantity_ranges.h"
#include "base/sample_conditions.h"
#include "base/settings.h"
#include "base/text.h"
#include "base/typed_number.h"
#include "base/utf8.h"
#include "database/sample_rows.h"
#include "database/samples.h"
#include "instrument/demo/demo.h"

namespace tarvelin {

namespace {

// The four boxes have one type, so a swapped pair would still compile and be checked against the
// wrong range: keep the order of CheckConditionValues.
CheckedConditions CheckConditions(const ConditionControls& c, std::string_view title, std::string_view takeOffMessage) {
    return CheckConditionValues(c.TextTakeOff, c.TextKiloVolts, c.TextBeamCurrent, c.TextBeamSize, title,
                                takeOffMessage);
}

// The strings are sent to the instrument as commands: a line break would
// end one command and start another, and a string longer than its field
// would be cut where it is kept.
void CheckInstrumentCommand(const std::string& text, std::string_view title, std::string_view caption,
                            std::size_t longest) {
    // The cast matters where char is signed: the bytes of a non-ASCII UTF-8 character would be
    // negative, hence below 0x20, and an accented letter would be refused as a control character.
    for (const char ch : text)
        if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F)
            Fail(title, std::string(caption) + " must not contain line breaks or other control characters");
    // Length is counted in characters after trimming, as the strings are stored trimmed. The limit
    // is inclusive: with a field of 64, a string of 64 passes and one of 65 is refused.
    if (const std::size_t length = Utf8Length(Trim(text)); length > longest)
        Fail(title, std::string(caption) + " is " + std::to_string(length) + " characters long (must be at most " +
                        std::to_string(longest) + ")");
}

void CheckSX50(const ConditionControls& c, std::string_view title) {
    // Boxes that are not in use are not checked, so StoreSX50 has to make the same test before
    // storing; otherwise unchecked text could reach the settings.
    if (!SX50StringsInUse()) return;
    CheckInstrumentCommand(c.TextSX50PreAcquireString, title, "SX50 Pre Acquire String", kSX50StringLength);
    CheckInstrumentCommand(c.TextSX50PostAcquireString, title, "SX50/51 Post Acquire String", kSX50StringLength);
}

void StoreSX50(const ConditionControls& c) {
    if (!SX50StringsInUse()) return;
    // The test above reads this very setting. With interface type 0, saving a blank pre-acquire
    // string makes SX50StringsInUse false from then on; the post-acquire string is still stored in
    // this call, as the test was made once.
    Settings.SX50PreAcquireString = Trim(c.TextSX50PreAcquireString);
    Settings.SX50PostAcquireString = Trim(c.TextSX50PostAcquireString);
}

// The strings are filled in even when they are not in use; only the enabled flag tells the dialog
// whether they may be edited.
void ShowSX50(ConditionControls& c) {
    c.TextSX50PreAcquireString = Settings.SX50PreAcquireString;
    c.TextSX50PostAcquireString = Settings.SX50PostAcquireString;
    c.SX50Enabled = SX50StringsInUse();
}

// Writes the conditions into the header and every analysed channel.
void ApplyConditions(SampleRecord& s, float to, float kv, float bc, float bs, std::int16_t method,
                     const std::string& text) {
    // The header fields come first because SampleConditionsToChannels, called last, takes the
    // sample alone and carries the values from it to the channels. The combined flag is cleared
    // since all channels now share one set of conditions.
    s.TakeOffs = to;
    s.KiloVolts = kv;
    s.BeamCurrents = bc;
    s.BeamSizes = bs;
    s.ColumnConditionMethods = method;
    s.ColumnConditionStrings = text;
    s.CombinedConditionsFlag = false;
    SampleConditionsToChannels(s);
}

std::string ColumnFilePath() { return Files.ProgramPath + "COLUMN.DAT"; }

// Single-byte text of the file, as the system code page keeps it.
std::string FromFileText(const QByteArray& bytes) { return Trim(QString::fromLatin1(bytes).toStdString()); }

// Returns exactly `width` bytes: longer text is cut, shorter text padded with blanks. Latin-1 has
// one byte per character, so "15" in a field of 8 becomes two digits and six blanks. Records keep
// their fixed length only because of this.
QByteArray ConditionsField(const std::string& text, int width) {
    QByteArray b = QString::fromStdString(text).toLatin1().left(width);
    b.append(QByteArray(width - b.size(), ' '));
    return b;
}

// A value as the file keeps it: with the point, whatever decimal separator
// the operator typed it with, so that the record reads alike under every
// locale and recalls the value the defaults took.
std::string FileValue(const std::string& typed) {
    // The number is narrowed to float, the precision the checked conditions have as well. Text
    // that is no number is passed on trimmed, not refused here, so the boxes should be checked
    // before this is called.
    const std::optional<double> v = TypedNumber(typed);
    return v ? StrPlain(static_cast<float>(*v)) : Trim(typed);
}

// The order and widths are the file's layout: 12 for the name, four values of 8, and 2 for the
// line end, 46 bytes in all, which must equal kColumnRecordLength. ParseRecord reads the same
// layout back.
QByteArray RecordBytes(const ColumnConditionRecord& r) {
    QByteArray b = ConditionsField(r.Name, kColumnNameLength);
    b += ConditionsField(r.TakeOff, kColumnValueLength);
    b += ConditionsField(r.KiloVolts, kColumnValueLength);
    b += ConditionsField(r.BeamCurrent, kColumnValueLength);
    b += ConditionsField(r.BeamSize, kColumnValueLength);
    b += "\r\n";
    return b;
}

// The offsets 12, 20, 28 and 36 are running sums of the field widths. They are written out as
// numbers, so a changed width constant needs them changed too. Callers test the bytes with
// RecordFault first.
ColumnConditionRecord ParseRecord(const QByteArray& b) {
    ColumnConditionRecord r;
    r.Name = FromFileText(b.mid(0, kColumnNameLength));
    r.TakeOff = FromFileText(b.mid(12, kColumnValueLength));
    r.KiloVolts = FromFileText(b.mid(20, kColumnValueLength));
    r.BeamCurrent = FromFileText(b.mid(28, kColumnValueLength));
    r.BeamSize = FromFileText(b.mid(36, kColumnValueLength));
    return r;
}

// Why a record of COLUMN.DAT cannot be a stored condition; empty when it can.
// Bytes that are no record (a damaged or foreign file) must not pass for
// conditions the dialog would then put into its boxes, nor a value that the
// dialog's OK or the instrument would refuse. `checkRanges` false asks only
// whether the record is sound enough to be written over.
std::string RecordFault(const QByteArray& b, bool checkRanges = true) {
    // Length is tested first because the tests below index bytes up to 45 directly; a short tail
    // of the file must not reach them.
    if (b.size() < kColumnRecordLength)
        return "is incomplete (" + std::to_string(b.size()) + " of " + std::to_string(kColumnRecordLength) +
               " bytes)";
    if (b.mid(44, 2) != "\r\n") return "does not end with a line end";
    // Only the 44 bytes before the line end are tested, since the carriage return and line feed
    // are themselves control characters.
    for (int i = 0; i < 44; ++i) {
        const auto u = static_cast<unsigned char>(b[i]);
        if (u < 0x20 || u == 0x7F) return "holds control characters";
    }
    const ColumnConditionRecord r = ParseRecord(b);
    if (r.Name.empty()) return "has no name";
    // The entries point into `r`, which outlives the loop. Their order decides which fault is
    // named when a record has several.
    const struct {
        const std::string* text;
        const char* what;
        const QuantityRange& range;
    } values[] = {{&r.TakeOff, "take-off", quantity::kTakeoff},
                  {&r.KiloVolts, "kilovolts", quantity::kKilovolts},
                  {&r.BeamCurrent, "beam current", quantity::kBeamCurrent},
                  {&r.BeamSize, "beam size", quantity::kBeamSize}};
    for (const auto& v : values) {
        const std::optional<double> number = TypedNumber(*v.text);
        if (!number) return std::string("holds no number for the ") + v.what;
        // With kilovolts of 60, above the limit of 50, a record is faulty for reading but passes
        // when `checkRanges` is false, so a save may replace its values.
        if (checkRanges && !v.range.HoldsSingle(*number))
            return std::string("holds ") + *v.text + " for the " + v.what + ", which is out of range (must be " +
                   v.range.RangeText() + ")";
    }
    return {};
}

// `record` counts from 0 as the file offsets do; the message counts from 1.
std::string RecordFaultText(qint64 record, const std::string& fault) {
    return "Record " + std::to_string(record + 1) + " of " + ColumnFilePath() + " " + fault;
}

// Call it straight after the failed operation, since the message takes the file's current error
// text. The open file is closed by its destructor as the exception passes.
[[noreturn]] void FileFailed(std::string_view title, const QFile& file) {
    Fail(title, "Error on file " + ColumnFilePath() + ": " + file.errorString().toStdString(), MsgBoxStyle::Stop);
}

}  // namespace

void CheckColumnConditionString(const std::string& text, std::string_view title) {
    CheckInstrumentCommand(text, title, "Column condition string", kColumnConditionStringLength);
}

CheckedConditions CheckConditionValues(const ShownNumber& takeOff, const ShownNumber& kiloVolts,
                                       const ShownNumber& beamCurrent, const ShownNumber& beamSize,
                                       std::string_view title, std::string_view takeOffMessage) {
    // The ranges the instrument is later sent the conditions in.
    const auto typed = [&](const ShownNumber& text, std::string_view caption, const QuantityRange& q,
                           const std::string& refusal) {
        return CheckedShownSingle(title, q.Box(caption), text, refusal + " (must be " + q.RangeText() + ")");
    };
    CheckedConditions v;
    // Kilovolts come first, so they are the ones reported when several boxes are wrong: with 60
    // kilovolts and a take-off of 95, the operator hears of the kilovolts only.
    v.KiloVolts =
        typed(kiloVolts, "Kilovolts", quantity::kKilovolts, Trim(kiloVolts.Text()) + " kilovolts is out of range!");
    // The caller's message follows the typed text directly, so it has to start with its own blank:
    // "95" and " takeoff is out of range!".
    v.TakeOff = typed(takeOff, "Takeoff", quantity::kTakeoff, Trim(takeOff.Text()) + std::string(takeOffMessage));
    v.BeamCurrent = typed(beamCurrent, "Beam Current", quantity::kBeamCurrent,
                          "Beam current " + Trim(beamCurrent.Text()) + " is out of range!");
    v.BeamSize =
        typed(beamSize, "Beam Size", quantity::kBeamSize, "Beam size " + Trim(beamSize.Text()) + " is out of range!");
    return v;
}

bool SX50StringsInUse() {
    const int t = Settings.InterfaceType;
    return t == 5 || t == 6 || (t == 0 && !Trim(Settings.SX50PreAcquireString).empty());
}

// The questions about combined conditions come before any control is filled, so an Abort leaves
// the editor with what it held before.
void GetCondLoad(const SampleRecord& sample) {
    constexpr std::string_view title = "GetCondLoad";
    SampleConditionsEditor& ed = SampleConditions;
    Flags.CancelFlag = false;
    if (sample.CombinedConditionsFlag) {
        const std::string label = SampleGetString2(sample);
        // Its lines were measured at the conditions of each channel; the
        // analysis must keep using those.
        if (sample.DataRows > 0)
            Fail(title, "Sample " + label + " is a multiple analytical condition sample with data. Its multiple "
                            "analytical conditions cannot be reset to single analytical conditions.");
        // Cancel is the default button, so pressing Enter does not discard the conditions of the
        // single channels.
        const MsgBoxAnswer answer = Operator().MsgBox(
            "Sample " + label + " is a multiple analytical condition sample. " +
                "Are you sure that you want to reset the multiple analytical conditions to single analytical conditions?",
            MsgBoxStyle::OkCancel | MsgBoxStyle::Question | MsgBoxStyle::DefaultButton2, title);
        if (answer != MsgBoxAnswer::Ok) throw Abort{};
    }
    RunTimeGuard(title, [&] {
        // The whole sample is copied because GetCondSave later reads its data rows and combined
        // flag. CondSample2 is not touched here, so after a cancelled dialog it does not hold this
        // sample's result.
        ed.CondSample = sample;
        const std::string label = SampleGetString2(sample);
        ed.FrameConditionsCaption = "Enter Analytical Conditions For " + label;
        ed.FrameColumnConditionStringCaption = "Enter Column Condition String For " + label;
        ed.TextKiloVolts = ShownGeneral(sample.KiloVolts);
        ed.TextTakeOff = ShownGeneral(sample.TakeOffs);
        ed.TextBeamCurrent = ShownGeneral(sample.BeamCurrents);
        ed.TextBeamSize = ShownGeneral(sample.BeamSizes);
        ed.CheckForceSize = ConditionForce.ForceSizeFlag;
        ed.OptionColumnConditionMethod = sample.ColumnConditionMethods == 1 ? 1 : 0;
        ed.TextColumnConditionString = Trim(sample.ColumnConditionStrings);
        // Once a sample has data, the measured values and method option 0 are locked, which leaves
        // the named condition to edit. Take-off is locked here in either case.
        const bool noData = sample.DataRows <= 0;
        ed.KiloVoltsEnabled = ed.BeamCurrentEnabled = ed.BeamSizeEnabled = noData;
        ed.MethodOption0Enabled = noData;
        ed.TakeOffEnabled = false;
        ed.MethodOptionsVisible = Settings.ColumnConditionPresent;
        ed.FaradayStageVisible = Settings.FaradayStagePresent;
        ed.ColumnStringEnabled = Settings.ColumnConditionPresent;
        ShowSX50(ed);
    });
}

void GetCondSave() {
    constexpr std::string_view title = "GetCondSave";
    SampleConditionsEditor& ed = SampleConditions;
    // A sample with data shows its conditions read-only and keeps them: only
    // the values the save stores are checked.
    const bool hasData = ed.CondSample.DataRows > 0;
    // For a sample with data `v` stays all zero; it must not be used outside the branch for
    // samples without data.
    const CheckedConditions v = hasData ? CheckedConditions{} : CheckConditions(ed, title, " takeoff is out of range!");
    const std::string text = Trim(ed.TextColumnConditionString);
    const std::int16_t method = ed.OptionColumnConditionMethod == 0 ? 0 : 1;
    // A blank string is refused only with method 1, where the name is what selects the condition.
    // With method 0 it is accepted.
    if (method == 1 && text.empty()) Fail(title, "Column condition string is blank");
    CheckColumnConditionString(ed.TextColumnConditionString, title);
    CheckSX50(ed, title);

    ConditionForce.ForceSizeFlag = ed.CheckForceSize;
    SampleRecord& s = ed.CondSample;
    if (hasData) {
        // Measured lines keep their conditions; only the named condition of
        // a single-condition sample may change.
        if (!s.CombinedConditionsFlag) {
            s.ColumnConditionMethods = method;
            s.ColumnConditionStrings = text;
            // Channels are numbered from 1, so the last index is the count itself. ApplyConditions
            // is not used here because it would also overwrite the measured take-off, kilovolts,
            // current and size.
            for (int i = 1; i <= s.AnalyzedChannelCount; ++i) {
                s.ColumnConditionMethodArray[i] = method;
                s.ColumnConditionStringArray[i] = text;
            }
        }
    } else {
        ApplyConditions(s, v.TakeOff, v.KiloVolts, v.BeamCurrent, v.BeamSize, method, text);
    }
    // The result is copied only after every check and change is done, so a refused save leaves the
    // earlier CondSample2 in place.
    ed.CondSample2 = s;
    StoreSX50(ed);
}

// Replaces the caller's whole record, not just its conditions, so call it only after GetCondSave
// has succeeded for that same sample.
void GetCondReturn(SampleRecord& sample) { sample = SampleConditions.CondSample2; }

void GetCondAll(const SampleListBox& list, const std::function<bool()>& showDialog) {
    SampleConditionsEditor& ed = SampleConditions;
    std::int16_t first = 0;
    SampleCheckSampleList(list, first);
    const std::vector<std::int16_t> rows = list.SelectedRows();
    SampleRecord templ;
    InitSample(templ);
    DataGetMDBSample(first, templ);
    // Presetting the result means that a dialog answering true without a save yields the first
    // sample's own conditions rather than those left by an earlier dialog.
    ed.CondSample2 = templ;
    ed.ListSelected.clear();
    for (const std::int16_t row : rows) ed.ListSelected.push_back(SampleGetString(row));
    // Can raise Abort when the first sample has combined conditions; no sample has been changed by
    // then.
    GetCondLoad(templ);
    if (!showDialog()) return;
    // The dialog's result is the template for every sample: it is not
    // reloaded from the run, where a template with data keeps its own values.
    const SampleRecord result = ed.CondSample2;
    // Answering false leaves a sample out of the write and puts it in `kept`: of rows 2, 3 and 5
    // where 3 has data, 2 and 5 are changed and 3 is logged. If the first sample has data, its
    // measured values, locked in the dialog, are what the samples without data receive.
    const std::vector<std::int16_t> kept = DataEditSamples(rows, [&](std::int16_t, SampleRecord& s) {
        if (s.DataRows > 0) return false;
        ApplyConditions(s, result.TakeOffs, result.KiloVolts, result.BeamCurrents, result.BeamSizes,
                        result.ColumnConditionMethods, result.ColumnConditionStrings);
        return true;
    });
    // Measured samples keep the conditions they were measured at.
    for (const std::int16_t row : kept)
        IOWriteLog("GetCondAll: " + SampleGetString(row) + " has data; its conditions were kept");
}

void CondLoad(int mode) {
    RunTimeGuard("CondLoad", [&] {
        ConditionControls& c = DefaultConditions;
        Flags.CancelFlag = false;
        c.OptionColumnConditionMethod = Settings.ColumnConditionMethod == 1 ? 1 : 0;
        c.TextKiloVolts = ShownGeneral(Settings.DefaultKiloVolts);
        c.TextTakeOff = ShownGeneral(Settings.DefaultTakeOff);
        c.TextBeamCurrent = ShownGeneral(Settings.DefaultBeamCurrent);
        c.TextBeamSize = ShownGeneral(Settings.DefaultBeamSize);
        c.CheckForceSize = ConditionForce.ForceSizeFlag;
        c.TextColumnConditionString = Trim(Settings.ColumnConditionString);
        c.TakeOffEnabled = MiscStringsAreSame(Files.ExecutableName, "Mervix");
        // The control set is global and keeps its flags between calls, so everything is enabled
        // first; otherwise boxes that mode 0 had locked would stay locked in another mode.
        c.KiloVoltsEnabled = c.BeamCurrentEnabled = c.BeamSizeEnabled = c.ColumnStringEnabled = true;
        c.MethodOption0Enabled = true;
        if (mode == 0) {
            c.KiloVoltsEnabled = Settings.OperatingVoltagePresent;
            c.BeamCurrentEnabled = Settings.BeamCurrentPresent;
            c.BeamSizeEnabled = Settings.BeamSizePresent;
            c.ColumnStringEnabled = Settings.ColumnConditionPresent;
        }
        c.MethodOptionsVisible = Settings.ColumnConditionPresent;
        ShowSX50(c);
    });
    // The lookup has to come last, because a matching record overwrites the four boxes just
    // filled: with a default of 15 kilovolts and a named record holding 20, the dialog opens
    // showing 20.
    CondLoadColumn(DefaultConditions.TextColumnConditionString);
}

void CondSave() {
    constexpr std::string_view title = "CondSave";
    ConditionControls& c = DefaultConditions;
    const CheckedConditions v = CheckConditions(c, title, " takeOff is out of range!");
    const std::string text = Trim(c.TextColumnConditionString);
    const std::int16_t method = c.OptionColumnConditionMethod == 0 ? 0 : 1;
    if (method == 1 && text.empty()) Fail(title, "No column condition was specified");
    CheckColumnConditionString(c.TextColumnConditionString, title);
    CheckSX50(c, title);
    // Nothing changes until every box is checked.
    RunOptions.UpdateAlphaFactorsFlag = true;
    ConditionForce.ForceSizeFlag = c.CheckForceSize;
    Settings.DefaultTakeOff = v.TakeOff;
    Settings.DefaultKiloVolts = v.KiloVolts;
    Settings.DefaultBeamCurrent = v.BeamCurrent;
    Settings.DefaultBeamSize = v.BeamSize;
    Settings.ColumnConditionMethod = method;
    Settings.ColumnConditionString = text;
    StoreSX50(c);
    // Runs whichever method is chosen: with method 0 a string that is not blank still names a
    // record to write. A blank one returns at once, before the file is opened.
    CondSaveColumn(Settings.ColumnConditionString);
}

// Names alike in their first 12 characters count as one condition: typed "StandardBeam20kV" finds
// the stored "StandardBeam". Without the cut, a longer name would never match its own record, and
// each save would add another.
bool ColumnConditionNamesMatch(std::string_view stored, std::string_view typed) {
    const QByteArray cut = QString::fromUtf8(typed.data(), static_cast<qsizetype>(typed.size()))
                               .toLatin1()
                               .left(kColumnNameLength);
    return MiscStringsAreSame(Trim(stored), FromFileText(cut));
}

std::vector<ColumnConditionRecord> ColumnConditionRecords(std::string_view title) {
    std::vector<ColumnConditionRecord> records;
    QFile file(QString::fromStdString(ColumnFilePath()));
    // A missing file is the normal state before the first named condition is saved, so it yields
    // an empty list without a message.
    if (!file.exists()) return records;
    if (!file.open(QIODevice::ReadOnly)) FileFailed(title, file);
    qint64 firstBad = -1, bad = 0;
    std::string fault;
    for (qint64 record = 0;; ++record) {
        const QByteArray b = file.read(kColumnRecordLength);
        // An empty read means either the end of the file or a failure; only the file's error state
        // tells them apart.
        if (b.isEmpty()) {
            if (file.error() != QFileDevice::NoError) FileFailed(title, file);
            break;
        }
        // A faulty record does not stop the reading, which goes on at the next multiple of 46
        // bytes. A file of 100 bytes gives two whole records and a tail of 8, which is reported as
        // record 3 being incomplete.
        if (const std::string f = RecordFault(b); !f.empty()) {
            if (firstBad < 0) {
                firstBad = record;
                fault = f;
            }
            ++bad;
            continue;
        }
        records.push_back(ParseRecord(b));
    }
    // Said once: the lookup runs at every change of the dialog's string box.
    static std::set<std::string> shown;
    if (firstBad >= 0) {
        std::string text = RecordFaultText(firstBad, fault) + " and is passed over";
        if (bad > 1) text += " (" + std::to_string(bad) + " records of the file are damaged)";
        // The set is keyed by the whole message, so a different first fault or a changed count of
        // damaged records is shown again while the same one stays silent.
        if (shown.insert(text).second) Operator().MsgBox(text, MsgBoxStyle::Exclamation, title);
    }
    return records;
}

void CondLoadColumn(const std::string& name) {
    if (Trim(name).empty()) return;
    // The first matching record wins. The list holds only records that passed the range checks, so
    // no value out of range is put into the boxes.
    for (const ColumnConditionRecord& r : ColumnConditionRecords("CondLoadColumn")) {
        if (!ColumnConditionNamesMatch(r.Name, name)) continue;
        ConditionControls& c = DefaultConditions;
        c.TextKiloVolts = r.KiloVolts;
        c.TextTakeOff = r.TakeOff;
        c.TextBeamCurrent = r.BeamCurrent;
        c.TextBeamSize = r.BeamSize;
        return;
    }
}

void CondSaveColumn(const std::string& name) {
    constexpr std::string_view title = "CondSaveColumn";
    if (Trim(name).empty()) return;
    const ConditionControls& c = DefaultConditions;
    QFile file(QString::fromStdString(ColumnFilePath()));
    // Opening for reading and writing creates a missing file and does not empty an existing one,
    // so the first save needs no separate step.
    if (!file.open(QIODevice::ReadWrite)) FileFailed(title, file);
    qint64 record = 0;
    for (;; ++record) {
        if (!file.seek(record * kColumnRecordLength)) FileFailed(title, file);
        const QByteArray b = file.read(kColumnRecordLength);
        if (b.isEmpty()) {
            if (file.error() != QFileDevice::NoError) FileFailed(title, file);
            // Leaving the loop here means no record matched, and `record` now equals the number of
            // whole records, which is where the new one goes.
            break;
        }
        // A record cut short ends the file: a record added after it would
        // stand on the wrong boundary and the bytes before it be lost.
        if (b.size() < kColumnRecordLength)
            Fail(title, RecordFaultText(record, RecordFault(b)) +
                            ": the column condition was not saved, so as to keep what the file holds");
        // A damaged record is kept as it is, never overwritten; one whose
        // values are merely out of range takes the checked values of the
        // dialog.
        if (!RecordFault(b, false).empty()) continue;
        ColumnConditionRecord r = ParseRecord(b);
        if (!ColumnConditionNamesMatch(r.Name, name)) continue;
        // Only the values are replaced. The name stays as the file spells it: saving under "HIGH"
        // over a stored "High" keeps "High".
        r.KiloVolts = FileValue(c.TextKiloVolts);
        r.TakeOff = FileValue(c.TextTakeOff);
        r.BeamCurrent = FileValue(c.TextBeamCurrent);
        r.BeamSize = FileValue(c.TextBeamSize);
        // Reading moved the position past the record, so it is set back before writing. The new
        // bytes have the same length, so the neighbours stay intact, and the flush brings out a
        // buffered write error while it can still be reported.
        if (!file.seek(record * kColumnRecordLength) || file.write(RecordBytes(r)) != kColumnRecordLength ||
            !file.flush())
            FileFailed(title, file);
        return;
    }
    // All five members are strings, so the order must follow the struct: name, take-off,
    // kilovolts, current, size. This differs from the kilovolts-first order used when filling the
    // boxes.
    const ColumnConditionRecord added{Trim(c.TextColumnConditionString), FileValue(c.TextTakeOff),
                                      FileValue(c.TextKiloVolts), FileValue(c.TextBeamCurrent),
                                      FileValue(c.TextBeamSize)};
    // With three records in the file `record` is 3, and the new one starts at byte 138, directly
    // after the last.
    if (!file.seek(record * kColumnRecordLength) || file.write(RecordBytes(added)) != kColumnRecordLength ||
        !file.flush())
        FileFailed(title, file);
}

}  // namespace tarvelin
