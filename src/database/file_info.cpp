/*
 * Creates, checks, loads and saves the File table, the record by which a database states its type,
 * version, title and user. The shared FileInfo structure holds the record between calls: loading
 * fills it, the rest of the program may change it, and saving writes it back. Loading first runs
 * the version check, which refuses foreign, mistyped, too new and too old files before any field
 * is taken over. Saving relies on the version and exclusive option left in FileInfo, so a load of
 * the same file has to come first.
 */
#include "database/file_info.h"

#include <QDateTime>
#include <QFileInfo>
#include <QString>

#include <filesystem>
#include <optional>

#include "base/clock.h"
#include "base/errors.h"
#include "base/files.h"
#include "base/operator.h"
#include "base/program_data.h"
#include "base/text.h"
#include "database/user_log.h"

namespace tarvelin {

namespace {

// The exclusive option passed whenever a database of the kind is opened.
bool KindExclusive(int kind, bool otherwise) {
    // A kind not listed keeps the option given as `otherwise`; the callers pass the current
    // setting, which then stays as it was.
    switch (kind) {
    case DatabaseKind::Standard: return ProgramData.StandardDatabaseExclusive;
    case DatabaseKind::Run: return ProgramData.RunDatabaseExclusive;
    case DatabaseKind::Setup: return ProgramData.SetupDatabaseExclusive;
    case DatabaseKind::User: return ProgramData.UserDatabaseExclusive;
    case DatabaseKind::Position: return ProgramData.PositionDatabaseExclusive;
    case DatabaseKind::Xray: return ProgramData.XrayDatabaseExclusive;
    default: return otherwise;
    }
}


}  // namespace

// The exclusive option is set in FileInfo before the file is opened, since the open reads it from
// there. The name is this function's own copy, so FileInfoGetMDBFileName does not touch the
// caller's.
void FileInfoMakeNewTable(int kind, std::string fileName) {
    FileInfo.FileDatabaseExclusive = KindExclusive(kind, FileInfo.FileDatabaseExclusive);
    FileInfoGetMDBFileName(kind, fileName);
    RunTimeGuard("FileInfoMakeNewTable", [&] {
        Hourglass busy;
        Database db = Database::Open(fileName, FileInfo.FileDatabaseExclusive, false);
        FileInfoAddTable(db, kind, ProgramData.ProgramVersion);
    });
}

// Returns the version only when the file passes each check, in this order: a name is given, it is
// a database with a File table, its type equals the tag, and its version is in range. The order
// matters for the message, since a version means nothing in a file of another type.
float FileInfoGetVersion(const std::string& fileName, std::string_view kindTag) {
    static constexpr std::string_view title = "FileInfoGetVersion";
    const int kind = FileInfoKindOfTag(kindTag);
    FileInfo.FileDatabaseExclusive = KindExclusive(kind, FileInfo.FileDatabaseExclusive);
    if (Trim(fileName).empty()) Fail(title, "Database file name is blank");

    std::string type;
    float version = 0.0f;
    // A file that is no database at all, or a database without the program's
    // File table, is refused as what it is: not one of this program's files.
    bool foreign = false;
    RunTimeGuard(title, [&] {
        Hourglass busy;
        // Held in an optional so that the connection can be opened inside the try block and still
        // be used after it.
        std::optional<Database> opened;
        try {
            opened.emplace(Database::Open(fileName, FileInfo.FileDatabaseExclusive, true));
            foreign = !opened->HasTable("File");
        } catch (const DatabaseError& e) {
            const std::string_view text = e.what();
            // SQLite reports a file that is no database with these words. Other errors, such as a
            // lock or a missing file, are passed on, because they do not show that the file is
            // foreign.
            if (text.find("file is not a database") == std::string_view::npos) throw;
            foreign = true;
        }
        // Leaves the lambda only; the failure is raised below, where the message can name the
        // expected kind.
        if (foreign) return;
        Database& db = *opened;
        Recordset rs = db.OpenTable("File");
        type = rs.Text("Type");
        version = rs.Single("Version");
    });
    const float program = ProgramData.ProgramVersion;
    if (foreign)
        Fail(title, "File " + fileName + " is not a " + std::string(kindTag) +
                        " database: it is no database of this program (it is no database at all, or has no File table)");
    // The stored type must equal the tag exactly, including case.
    if (type != kindTag)
        Fail(title, "File " + fileName + " is not a " + std::string(kindTag) + " database");
    // A file of the program's own version passes; only a higher one is refused, as this program
    // may not know its layout.
    if (version > program)
        Fail(title, "The database file version number (v. " + Str(version) + ") is " +
                        "newer than the program version number (v. " + Str(program) + "). " +
                        "Please upgrade the program files to v. " + Str(version) + " or higher and try again.");
    // Version 3.9 is refused and 4.0 accepted. The tag "TARVELIN" is exempt and may have a lower
    // version.
    if (version < 4.0f && kindTag != "TARVELIN")
        Fail(title, "The database file version number (v. " + Str(version) + ") indicates " + "that " + fileName +
                        " is a 16 bit database. Please convert the database file to the " +
                        "new 32 bit database format by using the appropriate Import feature.");
    return version;
}

void FileInfoLoadData(int kind, std::string fileName) {
    static constexpr std::string_view title = "FileInfoLoadData";
    FileInfo.FileDatabaseExclusive = KindExclusive(kind, FileInfo.FileDatabaseExclusive);
    FileInfoGetMDBFileName(kind, fileName);
    std::error_code ec;
    // With an error code given, exists() returns false instead of throwing, so a path that cannot
    // be examined is treated as not found.
    if (!std::filesystem::exists(fileName, ec)) {
        if (kind != DatabaseKind::User) Fail(title, "The selected database file " + fileName + " was not found");
        // A missing user database is created on the spot, while for every other kind a missing
        // file is an error. The steps below then read the new file like an existing one.
        UserOpenNewFile(fileName);
    }
    // Called for its checks alone, and its result is dropped. It closes its own connection before
    // the one below is opened, which matters when the option is exclusive.
    FileInfoGetVersion(fileName, FileInfoKindTag(kind));

    RunTimeGuard(title, [&] {
        Hourglass busy;
        Database db = Database::Open(fileName, FileInfo.FileDatabaseExclusive, true);
        Recordset rs = db.OpenTable("File");
        // The version is read first because it decides below whether the custom texts can be read.
        FileInfo.FileVersion = rs.Single("Version");
        FileInfo.FileType = rs.Text("Type");
        FileInfo.FileTitle = rs.Text("Title");
        FileInfo.FileUserName = rs.Text("User");
        FileInfo.FileDescription = rs.Text("Description");
        if (FileInfo.FileVersion >= FileCustomTextsVersion) {
            FileInfo.FileCustom1 = rs.Text("Custom1");
            FileInfo.FileCustom2 = rs.Text("Custom2");
            FileInfo.FileCustom3 = rs.Text("Custom3");
        } else {
            // An older file has no custom texts; those of the file loaded
            // before must not pass for its own.
            FileInfo.FileCustom1.clear();
            FileInfo.FileCustom2.clear();
            FileInfo.FileCustom3.clear();
        }
        FileInfo.FileDateCreated = FileInfoDateText(db.DateCreated("File"));
        FileInfo.FileLastUpdated = FileInfoDateText(db.LastUpdated("File"));
        // This date comes from the file system, unlike the two above, which the database keeps for
        // its File table. It is converted to a day number so that all three are formatted alike.
        const QDateTime modified = QFileInfo(QString::fromStdString(fileName)).lastModified();
        FileInfo.FileDateModified = FileInfoDateText(DaysFromDateTime(modified));
        db.Close();
        // The run's version is kept apart, so that loading a database of another kind afterwards
        // replaces FileVersion but not this.
        if (kind == DatabaseKind::Run) FileInfo.RunFileVersion = FileInfo.FileVersion;
    });
}

// Writes the editable texts only; type, version and dates stay as the file has them. No check of
// the file's kind is made here.
void FileInfoSaveData(const std::string& fileName) {
    RunTimeGuard("FileInfoSaveData", [&] {
        Hourglass busy;
        Database db = Database::Open(fileName, FileInfo.FileDatabaseExclusive, false);
        Recordset rs = db.OpenTable("File");
        rs.MoveFirst();
        // The existing record is changed in place: Edit opens it, the Set calls fill in values,
        // and Update stores them together.
        rs.Edit();
        rs.Set("User", FileInfo.FileUserName);
        rs.Set("Title", FileInfo.FileTitle);
        rs.Set("Description", FileInfo.FileDescription);
        // The same limit as in loading, applied to the version last loaded: an older file has no
        // custom texts to write.
        if (FileInfo.FileVersion >= FileCustomTextsVersion) {
            rs.Set("Custom1", FileInfo.FileCustom1);
            rs.Set("Custom2", FileInfo.FileCustom2);
            rs.Set("Custom3", FileInfo.FileCustom3);
        }
        rs.Update();
    });
}

}  // namespace tarvelin
