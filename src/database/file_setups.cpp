/*
 * Takes samples and standards of another run database into the open run. The shared procedures
 * work on whichever run the globals Files.RunFileName and FileInfo.RunFileVersion name, so
 * RunFileSwitch repoints these globals for a read and puts them back afterwards. DataFileSetupLoad
 * reads one sample as a template, and DataFileSetupLoadData walks the other run's standards and
 * copies those that the new sample shares channels with. SampleIndex and RunStandardList are
 * shared state that reading an index replaces, so they are reloaded from the open run. The
 * snapshot pair saves and restores whole tables of the open run.
 */
#include "database/file_setups.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "base/channel_search.h"
#include "base/clock.h"
#include "base/errors.h"
#include "base/files.h"
#include "base/log.h"
#include "base/program_data.h"
#include "base/run_lists.h"
#include "base/search.h"
#include "base/text.h"
#include "database/engine.h"
#include "database/file_info.h"
#include "database/run_access.h"
#include "database/run_file.h"
#include "database/run_tables.h"
#include "database/samples.h"
#include "database/standards.h"
#include "database/transactions.h"

namespace tarvelin {

namespace {

// The standard sample of the other run being examined and copied.
SampleRecord FileSetupWorkSample;

// Takes its file by name and leaves the run globals alone, so it needs no RunFileSwitch.
// DataFileSetupCheck also opens the current run through it.
Database OpenOtherRun(const std::string& fileName) {
    return Database::Open(fileName, ProgramData.RunDatabaseExclusive, true);
}

bool FileSetupsExists(const std::string& name) {
    // With an error code the test does not throw on a file system error; a path that cannot be
    // examined counts as missing.
    std::error_code ec;
    return std::filesystem::exists(name, ec);
}

// "St " + number in 4 + " Set " + set in 3..., as every list of samples shows them.
std::string FileSetupsSampleLabel(std::int16_t type, std::int16_t number, std::int16_t set, std::string_view flag,
                                  std::string_view name) {
    // Number and set are padded to a fixed width so that labels line up in a list. The caller
    // supplies the flag, and a type other than 1 to 3 gives an empty label.
    const std::string n = FormatText(std::to_string(number), "@@@@");
    switch (type) {
    case 1: return "St " + n + " Set " + FormatText(std::to_string(set), "@@@") + " " + std::string(flag) + std::string(name);
    case 2: return "Un " + n + " " + std::string(flag) + std::string(name);
    case 3: return "Wa " + n + " " + std::string(flag) + std::string(name);
    default: return "";
    }
}

// Appends to the run's standard list each standard of `listed` it lacks.
void KeepListed(const RunStandardTable& listed) {
    auto& list = RunStandardList;
    for (int i = 1; i <= listed.NumberOfStandards; ++i) {
        // Matches by number alone: a standard already in the list keeps the name and description
        // it has there.
        if (IPOS2(list.NumberOfStandards, listed.StandardNumbers[i], list.StandardNumbers) > 0) continue;
        // Tested before the count is raised, so no slot past MAXSTD is written. The standards
        // appended so far stay in the list.
        if (list.NumberOfStandards >= MAXSTD) Fail("DataFileSetupLoadData", "Too many standards in " + Files.RunFileName);
        const int n = ++list.NumberOfStandards;
        list.StandardNumbers[n] = listed.StandardNumbers[i];
        list.StandardNames[n] = listed.StandardNames[i];
        list.StandardDescriptions[n] = listed.StandardDescriptions[i];
    }
}

// Puts the run's standard list in number order. The copy brings the other
// run's standards last sample first, and the index read after it lists them
// in that order ahead of those the list held: the operator finds the list as
// the standards are numbered instead.
void ListInNumberOrder() {
    auto& list = RunStandardList;
    struct Entry {
        std::int16_t number;
        std::string name, description;
    };
    // Number, name and description live in three parallel arrays, so they are gathered into one
    // entry each and sorted together. Numbers 30, 12, 5 come back as 5, 12, 30, each with its own
    // texts.
    std::vector<Entry> entries;
    for (int i = 1; i <= list.NumberOfStandards; ++i)
        entries.push_back({list.StandardNumbers[i], list.StandardNames[i], list.StandardDescriptions[i]});
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.number < b.number; });
    for (int i = 1; i <= list.NumberOfStandards; ++i) {
        // The list counts from 1 and the vector from 0: list slot 1 takes entries[0].
        Entry& e = entries[static_cast<std::size_t>(i - 1)];
        list.StandardNumbers[i] = e.number;
        list.StandardNames[i] = std::move(e.name);
        list.StandardDescriptions[i] = std::move(e.description);
    }
}

}  // namespace

namespace {
// The number of RunFileSwitch objects now pointing away from the name they saved. It is a count
// and not a flag, so that one switch ending does not hide another that is still pointed elsewhere.
int switchesPointed = 0;
}  // namespace

// Six values are saved although PointAt changes only the first two; the other four are options
// that reading another run can replace.
RunFileSwitch::RunFileSwitch()
    : savedName_(Files.RunFileName),
      savedVersion_(FileInfo.RunFileVersion),
      savedNominalBeam_(ProgramData.NominalBeam),
      savedStoredNominalBeam_(ProgramData.StoredNominalBeam),
      savedBasis_(RunOptions.AutomateNewSampleBasisFlag),
      savedLoadStdData_(RunOptions.LoadStdDataFromFileSetupFlag) {}
// Runs even after an explicit Restore. The count is not lowered twice, but the six saved values
// are written again, so a change made to them in between is lost.
RunFileSwitch::~RunFileSwitch() { Restore(); }

void RunFileSwitch::PointAt(const std::string& fileName, float version) {
    Files.RunFileName = fileName;
    FileInfo.RunFileVersion = version;
    const bool elsewhere = fileName != savedName_;
    // Only a change of state moves the count. Pointing at the other file twice and then back at
    // the saved name adds 1, 0 and -1, which leaves it where it began.
    if (elsewhere != pointed_) switchesPointed += elsewhere ? 1 : -1;
    pointed_ = elsewhere;
}

void RunFileSwitch::Restore() {
    Files.RunFileName = savedName_;
    FileInfo.RunFileVersion = savedVersion_;
    ProgramData.NominalBeam = savedNominalBeam_;
    ProgramData.StoredNominalBeam = savedStoredNominalBeam_;
    RunOptions.AutomateNewSampleBasisFlag = savedBasis_;
    RunOptions.LoadStdDataFromFileSetupFlag = savedLoadStdData_;
    // Gives back this switch's share of the count once; clearing pointed_ below makes a second
    // call leave the count alone.
    if (pointed_) --switchesPointed;
    pointed_ = false;
}

bool RunFileSwitch::PointedElsewhere() { return switchesPointed > 0; }

bool DataFileSetupCheckType(const std::string& fileName, std::string_view kindTag) {
    static constexpr std::string_view title = "DataFileSetupCheckType";
    if (Trim(fileName).empty()) Fail(title, "Database file name is blank");
    std::string type;
    RunTimeGuard(title, [&] {
        Hourglass busy;
        // Only a run file follows the program's setting for exclusive opening; the other kinds,
        // and a tag that names no kind, are opened exclusively.
        const bool exclusive = FileInfoKindOfTag(kindTag) == DatabaseKind::Run ? ProgramData.RunDatabaseExclusive : true;
        Database db = Database::Open(fileName, exclusive, true);
        type = db.OpenTable("File").Text("Type");
    });
    // The tags are compared letter for letter, while the lookup of the kind above ignores case.
    return type == kindTag;
}

void DataFileSetupLoad(const std::string& fileName, std::string& user, std::string& title, std::int16_t& row,
                       SampleRecord& sample) {
    static constexpr std::string_view procedure = "DataFileSetupLoad";
    user.clear();
    title.clear();
    if (fileName.empty()) Fail(procedure, kRunFileNameBlank);
    if (!FileSetupsExists(fileName))
        Fail(procedure, "File " + fileName + " does not exist. Please try again with another file.");
    RunFileSwitch other;
    // The argument is evaluated first, so a file refused for its kind or version raises before the
    // globals are switched.
    other.PointAt(fileName, FileInfoGetVersion(fileName, "TARVELIN"));

    std::int16_t chosen = row;
    bool empty = false;
    RunTimeGuard(procedure, [&] {
        Hourglass busy;
        Database db = OpenOtherRun(fileName);
        Recordset file = db.OpenTable("File");
        user = file.Text("User");
        title = file.Text("Title");
        // Leaves only the lambda: the caller named a row, and the user and title are already read
        // by now.
        if (chosen != 0) return;
        // Tries unknowns, then standards, then wavescans. In a run without unknowns whose
        // standards sit at rows 1 and 4, row 4 is chosen, because the rows ascend and the last one
        // is taken.
        for (int type : {2, 1, 3}) {
            Recordset rs = db.Select("SELECT Sample.* FROM Sample WHERE Sample.Types = ? ORDER BY Sample.RowOrder ASC",
                                     {Value(type)});
            if (rs.RecordCount() == 0) continue;
            rs.MoveLast();
            chosen = rs.Integer("RowOrder");
            return;
        }
        empty = true;
    });
    // Raised after the lambda has ended and its database object is gone. The caller's row is still
    // untouched, since it is assigned only below.
    if (empty) Fail(procedure, "No file setup samples to load in Tarvelin database " + fileName);
    row = chosen;
    // Takes no file name and reads the run the globals point at, so it must run while the switch
    // above is alive.
    DataGetMDBSample(row, sample);
    // A template carries the setup but not the measurements, so both line counts and the volatile
    // assignments of the analysed channels are emptied.
    sample.DataRows = 0;
    sample.GoodDataRows = 0;
    for (int i = 1; i <= sample.AnalyzedChannelCount; ++i) sample.VolatileCorrectionUnks[i] = 0;
}

std::vector<FileSetupListItem> DataFileSetupLoadSampleList(const std::string& fileName, int& lastUnknownIndex) {
    static constexpr std::string_view title = "DataFileSetupLoadSampleList";
    if (fileName.empty()) Fail(title, kRunFileNameBlank);
    std::vector<FileSetupListItem> items;
    RunTimeGuard(title, [&] {
        Hourglass busy;
        Database db = OpenOtherRun(fileName);
        for (Recordset rs = db.OpenTable("Sample"); !rs.Eof(); rs.MoveNext()) {
            const std::int16_t rowOrder = rs.Integer("RowOrder");
            const std::int16_t type = rs.Integer("Types");
            // One line with a true status is enough to make the sample good; a sample with none,
            // or with no lines at all, is marked with an asterisk.
            const bool good =
                db.Select("SELECT Line.Status FROM Line WHERE Line.LineToRow = ? and Line.Status = ?",
                          {Value(rowOrder), FlagValue(true)})
                    .RecordCount() > 0;
            items.push_back({FileSetupsSampleLabel(type, rs.Integer("Numbers"), rs.Integer("Sets"), good ? " " : " * ",
                                                   rs.Text("Names")),
                             rowOrder});
            // Each later unknown overwrites the index, so the last one remains. For the types 2,
            // 1, 2, 1 the result is 2, counted from 0.
            if (type == 2) lastUnknownIndex = static_cast<int>(items.size()) - 1;
        }
    });
    return items;
}

void DataFileSetupLoadStds(const std::string& fileName) {
    static constexpr std::string_view title = "DataFileSetupLoadStds";
    if (fileName.empty()) Fail(title, "Tarvelin data file name is blank");
    bool full = false;
    RunTimeGuard(title, [&] {
        Hourglass busy;
        Database db = OpenOtherRun(fileName);
        auto& list = RunStandardList;
        for (Recordset rs = db.OpenTable("Sample"); !rs.Eof(); rs.MoveNext()) {
            if (rs.Integer("Types") != 1) continue;
            const std::int16_t number = rs.Integer("Numbers");
            // A standard measured in several sets has a row for each; only the first row met adds
            // it to the list.
            if (IPOS2(list.NumberOfStandards, number, list.StandardNumbers) > 0) continue;
            // The flag carries the refusal out of the lambda. Standards added before the list
            // filled up stay in it, and DataLoadStandards is then not reached.
            if (list.NumberOfStandards >= MAXSTD) {
                full = true;
                return;
            }
            const int n = ++list.NumberOfStandards;
            list.StandardNumbers[n] = number;
            list.StandardNames[n] = rs.Text("Names");
        }
    });
    if (full) Fail(title, "Too many standards in " + fileName);
    DataLoadStandards();
}

bool DataFileSetupCheckElementUsed(const SampleRecord& target, const SampleRecord& candidate) {
    // One shared channel is enough. A candidate without analysed channels is never a match.
    for (int i = 1; i <= candidate.AnalyzedChannelCount; ++i)
        if (IPOS5(false, i, candidate, target) > 0)
            return true;
    return false;
}

// Each channel is looked up on its own, so different sets of the standard may between them supply
// the channels. Takeoff and kilovolts must match as well. One missing channel of three makes the
// result false, and a standard without analysed channels gives true.
bool DataFileSetupCheck(const std::string& fileName, const SampleRecord& standard) {
    static constexpr std::string_view title = "DataFileSetupCheck";
    bool result = true;
    RunTimeGuard(title, [&] {
        Hourglass busy;
        Database db = OpenOtherRun(fileName);
        for (int i = 1; i <= standard.AnalyzedChannelCount; ++i) {
            Recordset rs = db.Select(
                "SELECT Element.Symbol FROM Element, Sample, Line WHERE Line.Status = -1 AND "
                "Sample.RowOrder = Line.LineToRow AND Sample.Numbers = ? AND Sample.Types = 1 AND "
                "Sample.RowOrder = Element.ElementToRow AND Sample.TakeOffs = ? AND Sample.KiloVolts = ? AND "
                "Element.Symbol = ? AND Element.Xray = ? AND Element.Motor = ? AND Element.Crystal = ?",
                {Value(standard.Numbers), Value(standard.TakeOffs), Value(standard.KiloVolts),
                 Value(Trim(standard.Symbol[i])), Value(Trim(standard.Xray[i])), Value(standard.Motor[i]),
                 Value(Trim(standard.Crystal[i]))});
            if (rs.RecordCount() == 0) result = false;
        }
    });
    return result;
}

void DataFileSetupLoadData(bool& loaded, std::string currentFile, std::string otherFile, std::int16_t sourceNumber,
                           const SampleRecord& newSample, const FileSetupEach& each) {
    static constexpr std::string_view title = "DataFileSetupLoadData";
    loaded = false;
    // Must be built before anything is repointed, because it records the open run's values at this
    // moment.
    RunFileSwitch runFile;
    // Reading an index starts the standard list afresh from that run's
    // samples: the standards the list held (those a file setup just added
    // among them) are kept through it.
    const RunStandardTable listed = RunStandardList;
    // Whatever happens, the open run's index and standard list are those of
    // its file again when this returns.
    struct ReloadCurrent {
        // Holds references to locals declared before it, which therefore outlive it: its
        // destructor runs ahead of that of runFile and can still use the switch.
        RunFileSwitch& runFile;
        const std::string& currentFile;
        const RunStandardTable& listed;
        bool armed = true;
        // The order matters. Reading the index restarts the standard list, so the kept standards
        // can be added only after it, and sorting comes last to cover both groups.
        void Reload() {
            DataGetMDBIndex(currentFile);
            DataStandard(1);
            KeepListed(listed);
            ListInNumberOrder();
        }
        // Does its work only when the procedure is left early. The name and version go back first,
        // so that the reload reads the open run under its own version. A refusal here is swallowed
        // because an exception must not leave a destructor during unwinding.
        ~ReloadCurrent() {
            if (!armed) return;
            runFile.Restore();
            try {
                Reload();
            } catch (const Abort&) {
                // reported by the procedure that failed
            }
        }
    } reload{runFile, currentFile, listed};

    // Both files are checked before either is switched to. The versions are kept because the loop
    // below points back and forth between the files for each standard.
    const float a = FileInfoGetVersion(currentFile, "TARVELIN");
    const float b = FileInfoGetVersion(otherFile, "TARVELIN");

    DataGetMDBIndex(otherFile);
    // A copy is needed: the reload below fills the global SampleIndex with the open run's samples
    // again, while the loop still walks the other run's.
    const SampleIndexTable other = SampleIndex;
    runFile.PointAt(currentFile, a);
    reload.Reload();

    SampleRecord& work = FileSetupWorkSample;
    // Runs from the last sample to the first, so the newest set of a standard is considered before
    // its older ones.
    for (int k = other.NumberOfSamples; k >= 1; --k) {
        if (other.SampleTypes[k] != 1 || other.SampleDeletedFlags[k]) continue;
        runFile.PointAt(otherFile, b);
        const std::string label = FileSetupsSampleLabel(other.SampleTypes[k], other.SampleNumbers[k],
                                                        other.SampleSets[k], "", other.SampleNames[k]) +
                                  " of " + otherFile;
        const bool read = each(label, "its standard intensity data cannot be read from the file setup",
                               [&] { DataGetMDBSample(static_cast<std::int16_t>(k), work); });
        // Switched back at once, also when the read was left out, because the tests, the set count
        // and the copy below all concern the open run.
        runFile.PointAt(currentFile, a);
        if (!read) continue;
        // The cheap tests on the loaded record come first, and the one that queries the database
        // comes last.
        if (work.KiloVolts != newSample.KiloVolts) continue;
        if (!DataFileSetupCheckElementUsed(newSample, work)) continue;
        if (work.GoodDataRows <= 0) continue;
        // Reads the run file afresh each time, so it also sees what earlier rounds copied. Once
        // the newest set is in, an older set with the same channels and conditions is normally
        // skipped here.
        if (DataFileSetupCheck(currentFile, work)) continue;

        const std::int16_t row = StandardGetRow(work.Numbers);
        IOWriteLog("Loading standard intensity data for " +
                   (row > 0 ? StandardGetString(row) : FormatText(std::to_string(work.Numbers), "@@@@") + " " + work.Names) +
                   "...");
        work.FileSetupNames = otherFile;
        work.FileSetupNumbers = sourceNumber;
        // The copy is numbered after the sets the run already has: with two rows of this standard
        // in the index, it becomes set 3. Deleted rows count too, so their set numbers are not
        // used again.
        std::int16_t sets = 1;
        for (int r = 1; r <= SampleIndex.NumberOfSamples; ++r)
            if (SampleIndex.SampleNumbers[r] == work.Numbers && SampleIndex.SampleTypes[r] == work.Types) ++sets;
        work.Sets = sets;
        for (int i = 1; i <= work.AnalyzedChannelCount; ++i) work.VolatileCorrectionUnks[i] = 0;

        // The index row and line numbers the copy takes and the copy itself
        // are one save.
        if (SampleIndex.NumberOfSamples >= MAXSAMPLE) Fail(title, "Too many samples in this run");
        // The index entry is made before the write because the write needs its row number. Raising
        // the counts inside the save scope lets a refused copy give them back, and the slots
        // filled past the old count then no longer matter.
        const bool copied = each(label, "its standard intensity data cannot be copied into the run", [&] {
            const SaveScope scope;
            auto& ix = SampleIndex;
            Bump(ix.NumberOfSamples);
            const int n = ix.NumberOfSamples;
            ix.SampleNumbers[n] = work.Numbers;
            ix.SampleTypes[n] = work.Types;
            ix.SampleSets[n] = work.Sets;
            ix.SampleNames[n] = work.Names;
            ix.SampleDeletedFlags[n] = false;
            // The lines continue the open run's numbering and take the current time in place of
            // the measured one. With a last line number of 40, three lines become 41, 42 and 43.
            for (int line = 1; line <= work.DataRows; ++line) {
                Bump(ix.LastLineNumber);
                work.Number[line] = ix.LastLineNumber;
                work.DateTime[line] = Clock().Now();
            }
            DataReplaceAddSample(0, ix.NumberOfSamples, work);
        });
        if (copied) loaded = true;
    }
    // Disarmed before the final reload, so that a failure there reaches the caller and is not
    // swallowed by the destructor after a second try.
    runFile.Restore();
    reload.armed = false;
    // The list of the run's standards is rebuilt with the copied standards.
    reload.Reload();
}

RunTablesSnapshot DataSnapshotRunTables(const std::vector<std::string>& tables) {
    RunTablesSnapshot snapshot;
    RequireRunFile("DataSnapshotRunTables");
    RunTimeGuard("DataSnapshotRunTables", [&] {
        Database db = OpenRunFile(true);
        for (const std::string& name : tables) {
            if (!db.HasTable(name)) continue;
            RunTablesSnapshot::Table table;
            table.Name = name;
            // The columns are taken from the file itself, so the snapshot fits whatever layout the
            // run's version has. Every row lists its values in this order, which the restore
            // relies on.
            for (const FieldDef& f : db.Fields(name)) table.Columns.push_back(f.Name);
            for (Recordset rs = db.OpenTable(name); !rs.Eof(); rs.MoveNext()) {
                std::vector<Value> row;
                row.reserve(table.Columns.size());
                for (const std::string& c : table.Columns) row.push_back(rs.Get(c));
                table.Rows.push_back(std::move(row));
            }
            snapshot.Tables.push_back(std::move(table));
        }
    });
    return snapshot;
}

void DataRestoreRunTables(const RunTablesSnapshot& snapshot) {
    // Only a table that no longer holds its rows is written: a file left as
    // it was (the writes to undo were refused) is not written at all.
    std::vector<std::string> names;
    for (const RunTablesSnapshot::Table& table : snapshot.Tables) names.push_back(table.Name);
    // The present content is read with the same procedure, so both sides are in the same form for
    // comparing.
    const RunTablesSnapshot now = DataSnapshotRunTables(names);
    // Columns, row count, row order and raw values must all agree. The same rows in another order
    // count as changed, and so does a table that is no longer there.
    const auto unchanged = [&](const RunTablesSnapshot::Table& table) {
        for (const RunTablesSnapshot::Table& t : now.Tables)
            if (t.Name == table.Name)
                return t.Columns == table.Columns &&
                       std::ranges::equal(t.Rows, table.Rows, [](const auto& a, const auto& b) {
                           return std::ranges::equal(a, b, [](const Value& x, const Value& y) { return x.raw() == y.raw(); });
                       });
        return false;
    };
    // Also returns here for an empty snapshot, for which the test holds trivially.
    if (std::ranges::all_of(snapshot.Tables, unchanged)) return;
    WithRunDatabase("DataRestoreRunTables", [&](Database& db) {
        TransactionGuard tx("DataRestoreRunTables", Files.RunFileName);
        for (const RunTablesSnapshot::Table& table : snapshot.Tables) {
            if (unchanged(table)) continue;
            // Rows are not matched one by one: a changed table is emptied and refilled from the
            // snapshot, in the order it was read.
            db.Execute("DELETE FROM " + table.Name);
            Recordset rs = db.OpenTable(table.Name);
            for (const std::vector<Value>& row : table.Rows) {
                rs.AddNew();
                for (std::size_t c = 0; c < table.Columns.size(); ++c) rs.Set(table.Columns[c], row[c]);
                rs.Update();
            }
        }
        // Reached only after every changed table is refilled, so the tables are put back together
        // or not at all.
        tx.Commit();
    });
}

}  // namespace tarvelin
