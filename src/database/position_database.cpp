/*
 * Creates, upgrades and checks the position database, which holds digitized samples, their stage
 * points and related setups. PositionOpenNewFile builds a file from PositionTableDefs, while
 * PositionUpdateMDBFile brings an older one to the same layout by version steps, so the two
 * descriptions must agree. Readers go through PositionOpenDatabase; PositionFields reads single
 * values and names the record in its errors, and PositionSampleRowFault judges a whole sample row
 * before it is used. The report functions tell the operator about rows left out, once per message.
 * The file name comes from PositionDatabaseFileName, which fills in a default in the shared Files.
 */
#include "database/position_database.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>

#include "base/errors.h"
#include "base/files.h"
#include "base/instrument_state.h"
#include "base/operator.h"
#include "base/program_data.h"
#include "base/quantity_ranges.h"
#include "base/settings.h"
#include "base/text.h"
#include "base/utf8.h"
#include "database/file_info.h"
#include "database/run_schema.h"
#include "database/scratch_file.h"
#include "database/transactions.h"
#include "database/stored_values.h"

namespace tarvelin {

namespace {

// Boundary points, fiducial sets and multiple setups travel between the
// position database and a run unchanged, so both files define them alike.
TableDef PositionDatabaseRunTable(std::string_view name) {
    // The match is returned as a copy. An unknown name throws instead of giving an empty
    // definition, which would otherwise create a table without columns.
    for (auto& def : RunTableDefs())
        if (MiscStringsAreSame(def.Name, name)) return def;
    throw DatabaseError("The table " + std::string(name) + " does not exist.");
}

// The layout of a new file. Columns that PositionDatabaseUpgradeSteps adds to older files appear
// here too and need the same type and width in both places; PositionSampleRowFault repeats the
// text widths as well. RowOrder is the number by which points refer to their sample.
TableDef SampleTableDef() {
    return {"Sample",
            {
                IntegerField("RowOrder"),
                IntegerField("Numbers"),
                IntegerField("Types"),
                IntegerField("FiducialSets"),
                IntegerField("SetupNumbers"),
                SingleField("TakeOffs"),
                SingleField("KiloVolts"),
                SingleField("BeamCurrents"),
                SingleField("BeamSizes"),
                TextField("Names", 64),
                TextField("Descriptions", 255),
                TextField("FileSetupNames", 128),
                TextField("ColumnConditionStrings", 64),
                SingleField("Magnification"),
                SingleField("BeamCenterX"),
                SingleField("BeamCenterY"),
                SingleField("BeamCenterZ"),
                SingleField("BeamCenterW"),
                IntegerField("FileSetupNumbers"),
                IntegerField("ColumnConditionMethods"),
            },
            {{"Sample Rows", "RowOrder", true, true}}};
}

// Finds a point by its number without reading every point of the file: a
// new point's number is checked against the sample's before it is added,
// and a sample may hold thousands of points.
IndexDef PointNumbersIndex() { return {"Point Numbers", "PosOrder", false, false}; }

// One row for each stage point. PosToRow holds the RowOrder of the owning sample and PosOrder the
// point's number. The index comes from PointNumbersIndex so that new and upgraded files get the
// same one.
TableDef PositionTableDef() {
    return {"Position",
            {
                IntegerField("PosToRow"),
                IntegerField("PosOrder"),
                SingleField("StageX"),
                SingleField("StageY"),
                SingleField("StageZ"),
                SingleField("StageW"),
                IntegerField("GrainNumber"),
                IntegerField("AutoFocus"),
            },
            {PointNumbersIndex()}};
}

// With the error_code overload a path that cannot be examined gives false instead of an exception.
bool PositionFileExists(const std::string& name) {
    std::error_code ec;
    return std::filesystem::exists(name, ec);
}

// The columns of Sample that later versions added, with what every older
// row gets; `multiple` adds the Multiple table.
struct PositionDatabaseUpgradeStep {
    // A plain function pointer, so the tests in the step list cannot capture anything; the version
    // is all they see.
    bool (*applies)(float version);
    // Each column is paired with the value written into the rows already in the file.
    std::vector<std::pair<FieldDef, Value>> columns;
    bool multiple = false;
};

std::vector<PositionDatabaseUpgradeStep> PositionDatabaseUpgradeSteps() {
    const auto& p = Instrument.MotorPositions;
    return {
        {[](float v) { return v < 4.75f; },
         {{SingleField("Magnification"), Value(Settings.DefaultMagnification)},
          {SingleField("BeamCenterX"), Value(p[Settings.XMotor])},
          {SingleField("BeamCenterY"), Value(p[Settings.YMotor])},
          {SingleField("BeamCenterZ"), Value(p[Settings.ZMotor])},
          {SingleField("BeamCenterW"), Value(p[Settings.WMotor])}}},
        {[](float v) { return v < 4.81f; }, {{IntegerField("FileSetupNumbers"), Value(RunOptions.FileSetupNumber)}}},
        {[](float v) { return v < 4.82f; }, {}, true},
        {[](float v) { return v <= 4.85f; },
         {{IntegerField("ColumnConditionMethods"), Value(Settings.ColumnConditionMethod)},
          {TextField("ColumnConditionStrings", 64), Value(Settings.ColumnConditionString)}}},
        {[](float v) { return v <= 6.05f; }, {{TextField("Descriptions", 255), Value("")}}},
    };
}

std::string Between(double low, double high) {
    return "out of range (must be between " + StrNoBlank(low) + " and " + StrNoBlank(high) + ")";
}

// The fault of a number field, or "".
std::string PositionDatabaseNumberFault(const Recordset& rs, std::string_view name, double low, double high,
                                        bool whole) {
    // Checks run from kind to wholeness to range, so the message names the most basic fault: text
    // is no number, 2.5 in a whole field is no whole number, and only then are the limits applied.
    double d = 0;
    try {
        d = StoredDouble(rs.Get(name), {}, name);  // the number as stored, not rounded
    } catch (const DatabaseError&) {
        return "which is no number";
    }
    if (whole && d != std::nearbyint(d)) return "which is no whole number";
    // Written as a negation so that NaN is refused too: both of its comparisons are false, where a
    // test for d < low or d > high would let it through.
    if (!(d >= low && d <= high)) return Between(low, high);
    return {};
}

// The fault of a text field, or "". Descriptions may run over several lines.
std::string TextFault(const Recordset& rs, std::string_view name, std::size_t width, bool lines) {
    // A Null is no fault: the column simply holds no text.
    const Value v = rs.Get(name);
    if (v.IsNull()) return {};
    std::string text = v.Text();
    // Line breaks and tabs are taken out of a copy, just for the check of the characters. The
    // width test below measures the stored text, so 250 letters with 6 line breaks count as 256
    // and exceed a width of 255.
    if (lines) std::erase_if(text, [](char c) { return c == '\r' || c == '\n' || c == '\t'; });
    if (std::string fault = Utf8TextFault(text); !fault.empty()) return "which cannot be taken as text: " + fault;
    if (Utf8Length(v.Text()) > width)
        return "longer than its " + StrNoBlank(static_cast<double>(width)) + " characters";
    return {};
}

}  // namespace

// Both the creation of a file and its table order follow this list. The last three definitions are
// taken from the run's tables, so a change to those also changes new position databases.
std::vector<TableDef> PositionTableDefs() {
    return {SampleTableDef(), PositionTableDef(), PositionDatabaseRunTable("Digitize"),
            PositionDatabaseRunTable("Fiducial"), PositionDatabaseRunTable("Multiple")};
}

// The default is stored in Files on first use, so later calls and other users of that member see
// the same name. The result refers to the shared member itself; callers that need a name to stay
// fixed during their work copy it.
const std::string& PositionDatabaseFileName() {
    if (Files.PositionDatabaseFile.empty()) Files.PositionDatabaseFile = Files.ProgramPath + "POSITION.MDB";
    return Files.PositionDatabaseFile;
}

PositionFields::PositionFields(const Recordset& rs, const Database& db, std::string_view table)
    : rs_(rs), path_(db.Path()), table_(table) {}

std::string PositionFields::Raw(std::string_view name) const { return StoredValueText(rs_, name); }

// Every path throws, which the reading methods depend on: they have no return after calling this.
void PositionFields::Refuse(std::string_view name, const DatabaseError& e) const {
    // The record is named by its keys as the file holds them; a refused key
    // names itself, its record's place and its value, as every loader does.
    struct Keys {
        std::string_view table, owner, row, order;
    };
    static constexpr Keys kKeys[] = {{"Position", "point", "PosToRow", "PosOrder"},
                                     {"Digitize", "boundary point", "DigitizeToRow", "DigitizeOrder"},
                                     {"Sample", "", "RowOrder", ""},
                                     {"Multiple", "setup", "MulToRow", "MulOrder"}};
    // The pointer form of dynamic_cast gives null for other database errors, and those keep their
    // own message without an owner added.
    const auto* unreadable = dynamic_cast<const UnreadableValue*>(&e);
    for (const Keys& k : kKeys) {
        if (k.table != table_) continue;
        // A key that cannot be read is not used to name its own record; the original message goes
        // out alone.
        if (unreadable && (name == k.row || name == k.order)) throw DatabaseError(e.what());
        // Keys are fetched as raw text, since reading them as numbers could fail in turn and hide
        // the first error. The result reads like "Position sample row 12, point 3"; a Sample row
        // has no second key and stops after the row.
        std::string owner = "Position sample row " + Raw(k.row);
        if (!k.order.empty()) owner += ", " + std::string(k.owner) + " " + Raw(k.order);
        if (unreadable) throw DatabaseError(unreadable->OwnedBy(owner));
    }
    // Reached for errors that are not UnreadableValue and for tables absent from kKeys, such as
    // Fiducial.
    throw DatabaseError(std::string(e.what()));
}

// Reads through the recordset and, on a database error, lets Refuse throw one that names the
// record. Long and Single work alike.
std::int16_t PositionFields::Integer(std::string_view name) const {
    try {
        return rs_.Integer(name);
    } catch (const DatabaseError& e) {
        Refuse(name, e);
    }
}

std::int32_t PositionFields::Long(std::string_view name) const {
    try {
        return rs_.Long(name);
    } catch (const DatabaseError& e) {
        Refuse(name, e);
    }
}

float PositionFields::Single(std::string_view name) const {
    try {
        return rs_.Single(name);
    } catch (const DatabaseError& e) {
        Refuse(name, e);
    }
}

// Judges the current row of rs and returns the first fault found, or blank text if there is none.
// Numbers come first, then the fiducial set, then the texts. fiducialSets has to hold the set
// numbers present in the same file, or valid samples would be refused.
std::string PositionSampleRowFault(const Recordset& rs, const std::set<double>& fiducialSets) {
    struct Number {
        std::string_view name;
        double low, high;
        bool whole;
        bool zeroIsNone = false;  // 0 stands for no value
    };
    static constexpr Number numbers[] = {
        {"RowOrder", 1, 32767, true},     {"Types", 1, 3, true},         {"Numbers", 1, 32767, true},
        {"FiducialSets", 0, 32767, true}, {"SetupNumbers", 0, 32767, true}, {"FileSetupNumbers", 0, 32767, true},
        {"ColumnConditionMethods", 0, 1, true},
        // The conditions a sample is acquired at, as any version stored them:
        // a sample at conditions the program cannot send stays listed, and
        // is refused, named, when it is acquired. 0, as files written before
        // the conditions were kept hold, stands for none.
        {"TakeOffs", quantity::kStoredTakeoff.Low, quantity::kStoredTakeoff.High, false, true},
        {"KiloVolts", quantity::kStoredKilovolts.Low, quantity::kStoredKilovolts.High, false, true},
        {"BeamCurrents", quantity::kStoredBeamCurrent.Low, quantity::kStoredBeamCurrent.High, false, true},
        {"BeamSizes", quantity::kStoredBeamSize.Low, quantity::kStoredBeamSize.High, false},
        // 0: a sample never imaged, which no beam deflection uses.
        {"Magnification", quantity::kStoredMagnification.Low, quantity::kStoredMagnification.High, false, true},
        {"BeamCenterX", -FLT_MAX, FLT_MAX, false}, {"BeamCenterY", -FLT_MAX, FLT_MAX, false},
        {"BeamCenterZ", -FLT_MAX, FLT_MAX, false}, {"BeamCenterW", -FLT_MAX, FLT_MAX, false},
    };
    // Puts the column and its stored value before the fault, for example "Types 7, out of range
    // (must be between 1 and 3)". PositionReportSkippedSamples sets this text after "has".
    auto named = [&](std::string_view name, const std::string& fault) {
        return std::string(name) + " " + StoredValueText(rs, name) + ", " + fault;
    };
    for (const Number& n : numbers) {
        // Columns brought in by later versions may be absent when a file has not been upgraded; an
        // absent column is no fault.
        if (!rs.HasField(n.name)) continue;
        // The number test comes first, so a Null or text is not taken for zero and goes on to the
        // full check.
        if (n.zeroIsNone && rs.Get(n.name).IsNumber() && rs.Get(n.name).Number() == 0) continue;
        if (std::string fault = PositionDatabaseNumberFault(rs, n.name, n.low, n.high, n.whole); !fault.empty())
            return named(n.name, fault);
    }
    if (rs.HasField("FiducialSets")) {
        // The loop above has already shown that this is a whole number from 0 to 32767, so the
        // conversion cannot fail here. Set 0 means that the sample uses no fiducials.
        const double set = StoredDouble(rs.Get("FiducialSets"), {}, "FiducialSets");
        if (set != 0 && !fiducialSets.count(set)) return named("FiducialSets", "a fiducial set the file does not hold");
    }
    struct Text {
        std::string_view name;
        std::size_t width;
        bool lines;
    };
    static constexpr Text texts[] = {
        {"Names", 64, false}, {"Descriptions", 255, true}, {"FileSetupNames", 128, false},
        {"ColumnConditionStrings", 64, false}};
    for (const Text& t : texts) {
        if (!rs.HasField(t.name)) continue;
        if (std::string fault = TextFault(rs, t.name, t.width, t.lines); !fault.empty()) return named(t.name, fault);
    }
    return {};
}

// rowOrder and fault describe one skipped sample, while count is the number of all of them. A
// count below 1 shows nothing, so callers need not test it themselves.
void PositionReportSkippedSamples(const Database& db, std::string_view title, const std::string& rowOrder,
                                  const std::string& fault, int count) {
    if (count < 1) return;
    std::string text = "Row " + rowOrder + " of table Sample in " + db.Path() + " has " + fault +
                       ": the position sample is not listed";
    if (count > 1)
        text += " (" + StrNoBlank(static_cast<double>(count)) + " position samples of the file are not listed)";
    // Kept for the life of the program, so that reloading the list does not repeat a message. The
    // text includes path, fault and count, so a change in any of them is shown again.
    static std::set<std::string> shown;
    if (shown.insert(text).second) Operator().MsgBox(text, MsgBoxStyle::Exclamation, title);
}

void PositionReportUnownedPoints(Database& db, std::string_view title) {
    // SQLite can store any kind of value in a column, so typeof finds the rows whose PosToRow is
    // Null, text or a real number. The first such row is returned with the total as N, so one row
    // is enough for the whole message. An integer is not looked up in Sample here.
    Recordset rs = db.Select(
        "SELECT rowid AS R, PosToRow AS P, (SELECT COUNT(*) FROM Position WHERE typeof(PosToRow) <> 'integer') AS N "
        "FROM Position WHERE typeof(PosToRow) <> 'integer' ORDER BY rowid LIMIT 1");
    if (rs.Eof()) return;
    const long count = rs.Long("N");
    std::string text = "Row " + StrNoBlank(static_cast<double>(rs.Long("R"))) + " of table Position in " + db.Path() +
                       " has PosToRow " + StoredValueText(rs, "P") +
                       ", which is no position sample row: its point belongs to no sample";
    if (count > 1) text += " (" + StrNoBlank(static_cast<double>(count)) + " points of the file belong to no sample)";
    // Separate from the set in PositionReportSkippedSamples, with the same effect: one message for
    // each distinct text.
    static std::set<std::string> shown;
    if (shown.insert(text).second) Operator().MsgBox(text, MsgBoxStyle::Exclamation, title);
}

// Opens the file read-only just for this one reading; the temporary database is gone before the
// function returns.
std::uint64_t PositionDatabaseChangeCount() {
    return RunTimeGuard("PositionDatabaseChangeCount", [] { return PositionOpenDatabase(true).ChangeCount(); });
}

Database PositionOpenDatabase(bool readOnly) {
    return Database::Open(PositionDatabaseFileName(), ProgramData.PositionDatabaseExclusive, readOnly);
}

// The tables are built in a scratch file, FileInfoMakeNewTable then works on that same file, and
// only the finished file receives the real name. The order matters: moving earlier would expose an
// incomplete database under the name that other functions open.
void PositionOpenNewFile() {
    static constexpr std::string_view title = "PositionOpenNewFile";
    const std::string fileName = PositionDatabaseFileName();
    if (PositionFileExists(fileName))
        Fail(title, "The position database " + fileName +
                        " already exists. It holds the stage positions of every digitized sample and is never "
                        "replaced by a new one.");
    Operator().MsgBox("Creating a new Position database: " + fileName, MsgBoxStyle::Information, title);
    // Built under a scratch name, so that a failure half-way leaves no file
    // that the next opening would take for a complete one.
    std::optional<ScratchFile> scratch;
    // The scratch file is created inside the guard, so a failure to create it is reported under
    // this title, but it is declared outside because the later steps still need it.
    RunTimeGuard(title, [&] {
        Hourglass busy;
        scratch.emplace(fileName);
        Database db = Database::Open(scratch->path(), true, false);
        TransactionGuard transaction(title, fileName);
        // All tables are created in one transaction. The database handle lives only within this
        // lambda, so it is gone before the next step is given the same path.
        for (const auto& def : PositionTableDefs()) db.CreateTable(def);
        transaction.Commit();
    });
    FileInfoMakeNewTable(DatabaseKind::Position, scratch->path());
    RunTimeGuard(title, [&] { scratch->MoveOntoNew(fileName); });
}

// Applies each step that the file's version calls for, then adds the point index if needed and
// stamps the new version, all in one transaction. A missing file is left missing; creating one is
// the work of PositionOpenNewFile.
void PositionUpdateMDBFile() {
    static constexpr std::string_view title = "PositionUpdateMDBFile";
    const std::string fileName = PositionDatabaseFileName();
    if (!PositionFileExists(fileName)) return;
    // Read once before anything changes, so that every step is judged by the original version and
    // not by one already stamped.
    const float version = FileInfoGetVersion(fileName, "POSITION");
    RunTimeGuard(title, [&] {
        Hourglass busy;
        Database db = Database::Open(fileName, ProgramData.PositionDatabaseExclusive, false);
        {
            TransactionGuard transaction(title, fileName);
            bool upgraded = false;
            for (const auto& step : PositionDatabaseUpgradeSteps()) {
                if (!step.applies(version)) continue;
                for (const auto& [field, value] : step.columns) {
                    // Only adding the column depends on its absence. The update runs either way
                    // and has no WHERE, so it overwrites the value in every sample row. The column
                    // name is built into the statement because SQL parameters can stand for values
                    // but not for names.
                    if (!db.HasField("Sample", field.Name)) db.AddField("Sample", field);
                    db.Execute("UPDATE Sample SET \"" + field.Name + "\" = ?", {value});
                }
                if (step.multiple && !db.HasTable("Multiple")) db.CreateTable(PositionDatabaseRunTable("Multiple"));
                upgraded = true;
            }
            // A file for which no step applied, one above 6.05, keeps its version and is not
            // checked for the index.
            if (upgraded) {
                const auto indexes = db.Indexes("Position");
                const IndexDef wanted = PointNumbersIndex();
                // Creating an index under a name already in use would fail and with it the whole
                // upgrade, so the existing ones are searched first.
                if (std::none_of(indexes.begin(), indexes.end(),
                                 [&](const IndexDef& ix) { return MiscStringsAreSame(ix.Name, wanted.Name); }))
                    db.Execute("CREATE INDEX \"" + wanted.Name + "\" ON Position (\"" + wanted.Field + "\")");
                // Committed together with the columns, so a file never carries the new version
                // without the changes. ProgramVersion has to lie above the last step's limit, or
                // the next opening would run that step again.
                db.Execute("UPDATE File SET Version = ?", {ProgramData.ProgramVersion});
            }
            transaction.Commit();
        }
        // The inner block has ended by now, so the transaction guard is destroyed before its
        // database is closed.
        db.Close();
    });
}

}  // namespace tarvelin
