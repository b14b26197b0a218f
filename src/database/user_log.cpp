/*
 * Keeps a log of who used which run file and when, in a database of its own whose name is held in
 * Files.UserDatabaseFile. Storing a record creates the log first if it is missing, while looking
 * up a user's last record leaves a missing log alone. Creation and opening both set the shared
 * file name as their last step, so a failure before that leaves the program on the log it had.
 * Reading and appending both check the version stored in the log before they touch the Custom
 * columns.
 */
#include "database/user_log.h"

#include <filesystem>
#include <optional>

#include "base/errors.h"
#include "base/files.h"
#include "base/operator.h"
#include "base/program_data.h"
#include "base/text.h"
#include "database/engine.h"
#include "database/file_info.h"
#include "database/scratch_file.h"

namespace tarvelin {

namespace {

// The column names are repeated as plain text in UserSaveRecord and UserGetLastRecord, so a
// renamed column must change there too. Text widths reappear as CutText limits: widening Names
// beyond 64, for example, has no effect until its CutText call follows.
TableDef UserTableDef() {
    return {"User",
            {LongField("Rows"), TextField("Names", 64), TextField("Files", 128), DateField("CreatedDates"),
             DateField("ModifiedDates"), SingleField("Versions"), TextField("Titles", 255),
             TextField("Descriptions", 255), DateField("StartDateTimes"), DateField("StopDateTimes"),
             TextField("Custom1", 64), TextField("Custom2", 64), TextField("Custom3", 64)},
            {{"User Names", "Names", false, false}}};
}

// Taken from the opened log itself, since a log made earlier may have a lower version than the
// program writes now.
float FileVersionOf(Database& db) { return db.OpenTable("File").Single("Version"); }

// A date text of the file information as a column value: empty is no date.
Value DateValue(const std::string& text) {
    if (Trim(text).empty()) return Value();
    const double days = FileInfoDateFromText(text);
    // A day count of zero stands for a text that could not be read as a date. The throw comes
    // before the record's Update, so a bad date stores no record at all.
    if (days == 0.0) throw DatabaseError("Data type conversion error: " + text + " is not a date.");
    return Value(days);
}

// The typed name as a LIKE prefix: its own wildcard characters match only
// themselves, and an apostrophe matches any one character.
std::string NamePrefixPattern(std::string_view name) {
    // For example, O'Br_n becomes O_Br\_n%: the apostrophe turns into a one-character wildcard,
    // the typed underscore is escaped, and the closing % accepts whatever follows. The query must
    // name the backslash as its ESCAPE character for this to work.
    std::string pattern;
    for (char c : Trim(name)) {
        if (c == '\'') {
            pattern += '_';
            continue;
        }
        if (c == '\\' || c == '%' || c == '_') pattern += '\\';
        pattern += c;
    }
    return pattern + '%';
}

bool Exists(const std::string& name) {
    std::error_code ec;
    // With the error code overload a file system error gives false instead of an exception, so a
    // path that cannot be examined counts as missing.
    return std::filesystem::exists(name, ec);
}

}  // namespace

void UserOpenNewFile(const std::string& fileName) {
    static constexpr std::string_view title = "UserOpenNewFile";
    if (fileName.empty()) Fail(title, "The user database file name is blank");
    if (!Exists(fileName))
        Operator().MsgBox("Creating a new User database: " + fileName +
                              ". It records who worked on which run file and when; it is created once, the first "
                              "time it is needed.",
                          MsgBoxStyle::Information, title);
    // Built beside the old file and put in its place only when complete, so a
    // failed creation keeps the existing log.
    std::optional<ScratchFile> scratch;
    // The scratch file is made inside the guard but has to outlive it, hence the optional. The
    // database object ends with this block, before the file information is added by path and the
    // file is moved.
    RunTimeGuard(title, [&] {
        Hourglass busy;
        scratch.emplace(fileName);
        Database db = Database::Open(scratch->path(), true, false);
        db.CreateTable(UserTableDef());
    });
    FileInfoMakeNewTable(DatabaseKind::User, scratch->path());
    RunTimeGuard(title, [&] { scratch->MoveOnto(fileName); });
    Files.UserDatabaseFile = fileName;
}

void UserSaveRecord(const UserRecord& record) {
    static constexpr std::string_view title = "UserSaveRecord";
    if (Files.UserDatabaseFile.empty()) Fail(title, "User data file name is blank");
    if (!Exists(Files.UserDatabaseFile)) UserOpenNewFile(Files.UserDatabaseFile);
    RunTimeGuard(title, [&] {
        Hourglass busy;
        Database db = Database::Open(Files.UserDatabaseFile, ProgramData.UserDatabaseExclusive, false);
        const float version = FileVersionOf(db);
        Recordset rs = db.OpenTable("User");
        // Numbers continue from the last record: after a record with Rows 41 the new one gets 42,
        // and an empty log starts at 1.
        std::int32_t row = 1;
        if (rs.RecordCount() > 0) {
            rs.MoveLast();
            row = rs.Long("Rows") + 1;
        }
        rs.AddNew();
        rs.Set("Rows", row);
        rs.Set("Versions", record.Versions);
        rs.Set("Files", CutText(record.Files, 128));
        rs.Set("Names", CutText(record.Names, 64));
        rs.Set("Titles", CutText(record.Titles, 64));
        rs.Set("Descriptions", CutText(record.Descriptions, 255));
        rs.Set("StartDateTimes", record.StartDateTimes);
        rs.Set("StopDateTimes", record.StopDateTimes);
        rs.Set("CreatedDates", DateValue(record.CreatedDates));
        rs.Set("ModifiedDates", DateValue(record.ModifiedDates));
        // Logs below this version are written without the Custom texts, and the rest of the record
        // is stored as usual.
        if (version >= FileCustomTextsVersion) {
            rs.Set("Custom1", CutText(record.Custom1, 64));
            rs.Set("Custom2", CutText(record.Custom2, 64));
            rs.Set("Custom3", CutText(record.Custom3, 64));
        }
        rs.Update();
    });
}

void UserGetLastRecord(std::string_view userName, UserFormTexts& texts) {
    static constexpr std::string_view title = "UserGetLastRecord";
    if (CharacterCount(userName) < 3) return;
    if (Files.UserDatabaseFile.empty()) Fail(title, "User data file name is blank");
    // A log not made yet holds no one's record. Making it here would raise
    // its notice in the middle of the operator's typing, and that box would
    // take the keys still to come (the space closing it): the first record
    // stored makes it.
    if (!Exists(Files.UserDatabaseFile)) return;
    RunTimeGuard(title, [&] {
        Hourglass busy;
        Database db = Database::Open(Files.UserDatabaseFile, ProgramData.UserDatabaseExclusive, true);
        const float version = FileVersionOf(db);
        Recordset rs = db.Select("SELECT User.* FROM User WHERE User.Names LIKE ? ESCAPE '\\'  ORDER BY Rows",
                                 {NamePrefixPattern(userName)});
        // No match leaves the caller's texts as they were. Otherwise ORDER BY Rows makes the last
        // record the one with the highest number, which is the latest appended for the typed
        // prefix.
        if (rs.RecordCount() == 0) return;
        rs.MoveLast();
        texts.TextTitle = rs.Text("Titles");
        texts.TextDescription = rs.Text("Descriptions");
        if (version >= FileCustomTextsVersion) {
            texts.TextCustom1 = rs.Text("Custom1");
            texts.TextCustom2 = rs.Text("Custom2");
            texts.TextCustom3 = rs.Text("Custom3");
        }
    });
}

void UserFormOpenOldFile(const std::string& fileName) {
    // Must come before the assignment: if loading throws, the former log stays in use.
    FileInfoLoadData(DatabaseKind::User, fileName);
    Files.UserDatabaseFile = fileName;
}

}  // namespace tarvelin
