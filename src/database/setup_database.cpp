/*
 * Creates, upgrades, exports and imports the Setup table of the setup database. One column list
 * builds a new table; a list of upgrade steps tells which columns an older file lacks and what its
 * records get in them, and the import uses the same values for columns its file does not carry.
 * The export writes a header line of column names and then one line of quoted, tab-separated
 * values per record. The import matches that header to the table and takes the values after it in
 * the same order. The functions that open the database work on Files.SetupDatabaseFile and give it
 * a default name first if it is empty.
 */
#include "database/setup_database.h"

#include <QDateTime>
#include <QString>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "base/clock.h"
#include "base/errors.h"
#include "base/file_dialogs.h"
#include "base/files.h"
#include "base/operator.h"
#include "base/program_data.h"
#include "base/text.h"
#include "base/waits.h"
#include "database/file_info.h"
#include "database/scratch_file.h"
#include "database/transactions.h"

namespace tarvelin {

namespace {

// The columns later versions added, by the version that added them.
struct UpgradeStep {
    float below;  // files of a lower version lack these columns
    std::vector<FieldDef> fields;
    Value value;  // what every older record gets
};

// Built once on first use and kept until the program ends, so the returned reference stays valid.
// A new column needs an entry here as well as in SetupTableFields: this list serves existing files
// and the import, the other serves new files.
const std::vector<UpgradeStep>& UpgradeSteps() {
    static const std::vector<UpgradeStep> steps = {
        {4.85f,
         {SingleField("BackgroundSlopeHighCoefficient"), SingleField("BackgroundSlopeLowCoefficient"),
          SingleField("BackgroundPolynomialCoefficient1"), SingleField("BackgroundPolynomialCoefficient2"),
          SingleField("BackgroundPolynomialCoefficient3")},
         Value(0)},
        {4.88f, {SingleField("BackgroundExponentialBase")}, Value(1)},
        {5.14f,
         {TextField("DetectorSlitSize", 32), TextField("DetectorSlitPosition", 32), TextField("DetectorMode", 32)},
         Value("")},
        {5.21f,
         {IntegerField("IntegratedIntensitiesUseIntegratedFlag"), SingleField("IntegratedIntensitiesInitialStepSize"),
          SingleField("IntegratedIntensitiesMinimumStepSize")},
         Value(0)},
    };
    return steps;
}

// Uses the form of exists that reports through an error code, so a path that cannot be examined
// counts as absent instead of throwing.
bool SetupDatabaseExists(const std::string& name) {
    std::error_code ec;
    return std::filesystem::exists(name, ec);
}

// Fills in the default only when no name is set, so a name chosen earlier is kept. It must run
// before Files.SetupDatabaseFile is read.
void RequireSetupFileName() {
    if (Files.SetupDatabaseFile.empty()) Files.SetupDatabaseFile = Files.ProgramPath + "SETUP.MDB";
}

// The date text the export writes, and back.
constexpr const char* kSetupDatabaseDateFormat = "M/d/yyyy h:mm:ss AP";

// Tries the full date and time first, then a date alone, which gives midnight of that day. Text
// that fits neither format, empty text included, is refused with an error, so no record gets a
// made-up date.
Value DateFromText(const std::string& text) {
    const QString t = QString::fromStdString(Trim(text));
    for (const char* format : {kSetupDatabaseDateFormat, "M/d/yyyy"}) {
        const QDateTime dt = QDateTime::fromString(t, QString::fromLatin1(format));
        if (dt.isValid()) return Value(DaysFromDateTime(dt));
    }
    throw DatabaseError("Data type conversion error in field DateTime: \"" + Trim(text) + "\" is not a date.");
}

// Turns one field of the current record into the text SetupExportLine puts between quotes. A null
// number is written as 0 and a null date as empty text, so every record has as many values as the
// header has names, which the import relies on.
std::string ExportValue(const Recordset& rs, const FieldDef& f) {
    const Value v = rs.Get(f.Name);
    switch (f.Type) {
    // Through the typed readers: a value its column cannot hold is refused
    // naming its record rather than written out as another number.
    case FieldType::Integer: return v.IsNull() ? "0" : std::to_string(rs.Integer(f.Name));
    case FieldType::Long: return v.IsNull() ? "0" : std::to_string(rs.Long(f.Name));
    case FieldType::Single: return v.IsNull() ? "0" : StrNoBlank(rs.Single(f.Name));
    case FieldType::Date: return v.IsNull() ? "" : GeneralDateText(rs.Date(f.Name));
    case FieldType::Text: {
        // The format has no escape for a double quote, which would end the
        // value early when read back: it is written as a single quote.
        std::string t = v.Text();
        for (char& c : t)
            if (c == '"') c = '\'';
        return t;
    }
    }
    return "";
}

}  // namespace

// The full present layout, including every column of UpgradeSteps, so a newly created table needs
// no upgrade. The text lengths of the columns in both lists must agree, or new and upgraded files
// would differ.
std::vector<FieldDef> SetupTableFields() {
    std::vector<FieldDef> f = {
        DateField("DateTime"),
        TextField("TarvelinFile", 128),
        TextField("UserName", 128),
        TextField("Comment", 255),
        TextField("SampleName", 64),
        TextField("Element", 2),
        TextField("Xray", 2),
        TextField("Crystal", 12),
        IntegerField("NumCat"),
        IntegerField("NumOxd"),
        IntegerField("Motor"),
        IntegerField("OffPeakCorrectionType"),
        SingleField("2d"),
        SingleField("K"),
        SingleField("OnPeak"),
        SingleField("HiPeak"),
        SingleField("LoPeak"),
        SingleField("KiloVolt"),
        SingleField("TakeOff"),
        SingleField("DeadTime"),
        SingleField("BaseLine"),
        SingleField("Window"),
        SingleField("Gain"),
        SingleField("Bias"),
        IntegerField("InteDiffMode"),
        IntegerField("StdNumber"),
        IntegerField("BackgroundType"),
        SingleField("PeakToBgd"),
        SingleField("StageX"),
        SingleField("StageY"),
        SingleField("StageZ"),
        SingleField("StageW"),
        SingleField("OnCountTime"),
        SingleField("HiCountTime"),
        SingleField("LoCountTime"),
        SingleField("OnBeamCount"),
        SingleField("HiBeamCount"),
        SingleField("OnPeakCount"),
        SingleField("HiPeakCount"),
        SingleField("LoPeakCount"),
        SingleField("WaveScanHiPeak"),
        SingleField("WaveScanLoPeak"),
        IntegerField("WaveScanPoint"),
        SingleField("PeakScanHiPeak"),
        SingleField("PeakScanLoPeak"),
        IntegerField("PeakScanPoint"),
        SingleField("PeakingStartSize"),
        SingleField("PeakingStopSize"),
        SingleField("MinimumPeakToBackground"),
        SingleField("MinimumPeakCount"),
        IntegerField("MaximumPeakAttempt"),
        SingleField("WaveCountTime"),
        SingleField("PeakCountTime"),
        SingleField("BackgroundExponentialBase"),
        SingleField("BackgroundSlopeHighCoefficient"),
        SingleField("BackgroundSlopeLowCoefficient"),
        SingleField("BackgroundPolynomialCoefficient1"),
        SingleField("BackgroundPolynomialCoefficient2"),
        SingleField("BackgroundPolynomialCoefficient3"),
        TextField("DetectorSlitSize", 32),
        TextField("DetectorSlitPosition", 32),
        TextField("DetectorMode", 32),
        IntegerField("IntegratedIntensitiesUseIntegratedFlag"),
        SingleField("IntegratedIntensitiesInitialStepSize"),
        SingleField("IntegratedIntensitiesMinimumStepSize"),
    };
    return f;
}

// Gives the value the upgrade would store in the column, for example 1 for
// BackgroundExponentialBase and 0 for BackgroundSlopeLowCoefficient. A column that belongs to no
// upgrade step gives a null Value, which tells the import to set nothing.
Value SetupUpgradeDefault(const std::string& column) {
    for (const auto& step : UpgradeSteps())
        for (const auto& f : step.fields)
            if (MiscStringsAreSame(f.Name, column)) return step.value;
    return Value();
}

void SetupOpenNewFile() {
    static constexpr std::string_view title = "SetupOpenNewFile";
    RequireSetupFileName();
    const std::string fileName = Files.SetupDatabaseFile;
    Operator().MsgBox("Creating a new Setup database: " + fileName, MsgBoxStyle::Information, title);
    // Built under a scratch name, so a failure half-way leaves no file that
    // the next opening would take for a complete one.
    std::optional<ScratchFile> scratch;
    // The scratch file is made inside the guard, so its errors are handled there, but it is
    // declared outside so that it lives until the rename. If a step throws, its destructor removes
    // the unfinished file.
    RunTimeGuard(title, [&] {
        Hourglass busy;
        scratch.emplace(fileName);
        Database db = Database::Open(scratch->path(), true, false);
        db.CreateTable({"Setup", SetupTableFields(), {}});
    });
    // The database opened above was closed at the end of its block. The file information goes into
    // the scratch file too, so the final name only ever appears on a file that has both.
    FileInfoMakeNewTable(DatabaseKind::Setup, scratch->path());
    // Refuses to replace a file that already has the name, so an existing setup database cannot be
    // overwritten by a new, empty one.
    RunTimeGuard(title, [&] { scratch->MoveOntoNew(fileName); });
}

void SetupUpdateMDBFile() {
    static constexpr std::string_view title = "SetupUpdateMDBFile";
    RequireSetupFileName();
    const std::string fileName = Files.SetupDatabaseFile;
    // With no file there is nothing to upgrade; creating one is left to SetupOpenNewFile.
    if (!SetupDatabaseExists(fileName)) return;
    const float version = FileInfoGetVersion(fileName, "SETUP");
    RunTimeGuard(title, [&] {
        Hourglass busy;
        Database db = Database::Open(fileName, ProgramData.SetupDatabaseExclusive, false);
        // New columns, their values and the version number are committed together, so the stored
        // version cannot run ahead of the columns.
        TransactionGuard transaction(title, fileName);
        bool upgraded = false;
        for (const auto& step : UpgradeSteps()) {
            // Each step is judged on the version the file had at the start. A file of version 5.00
            // skips the steps for 4.85 and 4.88 and gets those for 5.14 and 5.21; one of 5.21 gets
            // none.
            if (!(version < step.below)) continue;
            for (const auto& f : step.fields) {
                if (!db.HasField("Setup", f.Name)) db.AddField("Setup", f);
                db.Execute("UPDATE Setup SET \"" + f.Name + "\" = ?", {step.value});
            }
            upgraded = true;
        }
        // The version is written only if a step ran, so a file that needed no upgrade keeps its
        // own number.
        if (upgraded) db.Execute("UPDATE File SET Version = ?", {ProgramData.ProgramVersion});
        transaction.Commit();
    });
}

// Quotes each value and puts tabs between them: the values K and 1.5 become "K", a tab, "1.5" and
// a line end. Nothing is escaped here, so the caller must pass values without double quotes, as
// ExportValue does for text.
std::string SetupExportLine(const std::vector<std::string>& values) {
    std::string line;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i) line += '\t';
        line += '"' + values[i] + '"';
    }
    return line + "\r\n";
}

void SetupExportDatabase() {
    static constexpr std::string_view title = "SetupExportDatabase";
    std::string fileName = Files.ProgramPath + "SETUP.DAT";
    IOGetFileName(FileDialogMode::Save, "DAT", fileName);
    RequireSetupFileName();
    RunTimeGuard(title, [&] {
        Hourglass busy;
        Database db = Database::Open(Files.SetupDatabaseFile, ProgramData.SetupDatabaseExclusive, true);
        const std::vector<FieldDef> fields = db.Fields("Setup");
        // Records whose date is zero are left out. So are those with a null date, because in SQL a
        // comparison with null is not true.
        Recordset rs = db.Select("SELECT Setup.* from Setup WHERE DateTime <> 0 ORDER BY DateTime ASC");
        // Opened only after the query succeeded, because opening empties an existing file. Binary
        // mode keeps the line ends exactly as SetupExportLine writes them.
        std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
        if (!out) throw DatabaseError("Cannot write the file " + fileName + ".");
        std::vector<std::string> names;
        for (const auto& f : fields) names.push_back(f.Name);
        out << SetupExportLine(names);
        for (; !rs.Eof(); rs.MoveNext()) {
            PumpEvents();
            std::vector<std::string> values;
            for (const auto& f : fields) values.push_back(ExportValue(rs, f));
            out << SetupExportLine(values);
        }
        // Output is buffered, so a full disk may show only here; without the flush before the
        // test, the success message could follow a failed write.
        out.flush();
        if (!out) throw DatabaseError("Error writing the file " + fileName + ".");
    });
    Operator().MsgBox("Setup database saved to " + fileName, MsgBoxStyle::Information, title);
}

// Splits the text into values, each with the number of the line it starts on. A quoted value runs
// to the next double quote and may hold commas, tabs and line ends; an unquoted one runs to a
// comma or line end, so a tab does not end it. Two commas in a row give an empty value, while a
// comma at the very end of the text adds none.
std::vector<SetupItem> SetupReadItems(const std::string& text) {
    std::vector<SetupItem> items;
    std::size_t i = 0;
    int line = 1;
    auto lineEnd = [&](std::size_t at) { return at < text.size() && (text[at] == '\r' || text[at] == '\n'); };
    auto skipLineEnd = [&] {
        // A carriage return followed by a line feed counts as one line end; either of them alone
        // counts as one too.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        ++i;
        ++line;
    };
    while (true) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        if (i >= text.size()) break;
        SetupItem item;
        item.line = line;
        if (text[i] == '"') {
            const std::size_t close = text.find('"', i + 1);
            // Without a closing quote the value takes all the remaining text.
            const std::size_t end = close == std::string::npos ? text.size() : close;
            item.text = text.substr(i + 1, end - i - 1);
            i = close == std::string::npos ? text.size() : close + 1;
            while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        } else {
            const std::size_t start = i;
            while (i < text.size() && text[i] != ',' && !lineEnd(i)) ++i;
            item.text = text.substr(start, i - start);
        }
        // Only one separator is consumed. After a quoted value the tab was already skipped as a
        // blank, so the next value's quote stands here and nothing more is passed over.
        if (i < text.size()) {
            if (text[i] == ',')
                ++i;
            else if (lineEnd(i))
                skipLineEnd();
        }
        items.push_back(std::move(item));
    }
    return items;
}

void SetupImportDatabase() {
    static constexpr std::string_view title = "SetupImportDatabase";
    std::string fileName = Files.ProgramPath + "SETUP.DAT";
    IOGetFileName(FileDialogMode::Open, "DAT", fileName);
    RequireSetupFileName();
    RunTimeGuard(title, [&] {
        std::ifstream in(fileName, std::ios::binary);
        if (!in) throw DatabaseError("Cannot read the file " + fileName + ".");
        std::stringstream buffer;
        buffer << in.rdbuf();
        // The whole file is read and split before the database is opened, so a file that cannot be
        // opened leaves the database untouched.
        const std::vector<SetupItem> items = SetupReadItems(buffer.str());

        Hourglass busy;
        Database db = Database::Open(Files.SetupDatabaseFile, ProgramData.SetupDatabaseExclusive, false);
        const std::vector<FieldDef> fields = db.Fields("Setup");

        // The header line names the columns of the values that follow, in
        // the order of the database that wrote them.
        std::vector<const FieldDef*> columns;
        std::size_t next = 0;
        while (next < items.size() && items[next].line == 1) {
            const std::string& name = items[next].text;
            const FieldDef* match = nullptr;
            for (const auto& f : fields)
                if (MiscStringsAreSame(f.Name, name)) match = &f;
            // The header is checked completely before the first record is added. An unknown name
            // cannot be skipped, since the values are matched to columns by position alone.
            if (!match) throw DatabaseError("Column " + Trim(name) + " of " + fileName + " is not a column of the Setup table.");
            // Comparing pointers is enough, because each points into the unchanging list of
            // fields. That list must outlive the columns found in it.
            for (const FieldDef* c : columns)
                if (c == match) throw DatabaseError("Column " + Trim(name) + " appears twice in the header of " + fileName + ".");
            columns.push_back(match);
            ++next;
        }
        if (columns.empty()) throw DatabaseError("No column names in the first line of " + fileName + ".");

        Recordset rs = db.OpenTable("Setup");
        while (next < items.size()) {
            PumpEvents();
            // Records are cut by the number of values, not by lines. With 3 columns and 8 values
            // left, two records are read and the remaining 2 values are refused before a record is
            // begun for them.
            if (items.size() - next < columns.size())
                throw DatabaseError("Input past end of file " + fileName + ": the last record is incomplete.");
            rs.AddNew();
            // Columns the file does not carry (it was written before they
            // existed) get what an upgrade gives older records.
            for (const auto& f : fields) {
                // Set before the file's own values, so that a column the file does carry
                // overwrites its default below.
                const Value d = SetupUpgradeDefault(f.Name);
                if (!d.IsNull()) rs.Set(f.Name, d);
            }
            for (const FieldDef* c : columns) {
                // Blanks around a value are dropped, also for text columns. Dates are converted
                // here because they need the export's format; other values are handed over as text
                // whatever the column's type.
                const std::string value = Trim(items[next++].text);
                rs.Set(c->Name, c->Type == FieldType::Date ? DateFromText(value) : Value(value));
            }
            rs.Update();
        }
    });
    Operator().MsgBox("Setup data imported from " + fileName, MsgBoxStyle::Information, title);
}

}  // namespace tarvelin
