#pragma once
// The fixture of the tests on a run's samples: an open run file of a chosen
// version in the temporary program folder, an empty sample index, and the
// settings, options and tables put back after each test.

#include <SQLiteCpp/SQLiteCpp.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/config_tables.h"
#include "base/files.h"
#include "base/program_data.h"
#include "base/run_lists.h"
#include "base/sample_record.h"
#include "base/settings.h"
#include "database/automation_setups.h"
#include "database/current_parameters.h"
#include "database/empirical_factors.h"
#include "database/engine.h"
#include "database/file_info.h"
#include "database/file_setups.h"
#include "database/run_schema.h"
#include "database/run_tables.h"
#include "database/special_acquisition.h"
#include "database_fixture.h"

namespace tarvelin::test {

class RunTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        SampleIndex = {};
        RunStandardList = {};
        Settings.NumberOfFixedSpecs = 1;
        // The tables the program reads at its start: the channels of a
        // loaded sample name their elements and lines.
        InitShippedTables();
        OpenRun(ProgramData.ProgramVersion);
    }

    // Makes and opens a run file with the layout of `version`: the tables and
    // columns that later versions added are missing (with `ownLayout` false
    // the file has every table and column of today but says it is of
    // `version`). Its Run record is there, empty.
    void OpenRun(float version, const std::string& name = "RUN.MDB", bool ownLayout = true) {
        const std::string path = folder() + name;
        {
            Database db = Database::Create(path);
            Workspace::BeginTransaction();  // one write to disk for the whole layout
            for (TableDef def : RunTableDefs()) {
                if (ownLayout) {
                    if (!RunFileHasColumn(version, def.Name)) continue;
                    std::erase_if(def.Fields,
                                  [&](const FieldDef& f) { return !RunFileHasColumn(version, def.Name, f.Name); });
                }
                db.CreateTable(def);
            }
            Recordset run = db.OpenTable("Run");
            run.AddNew();
            run.Update();
            FileInfoAddTable(db, DatabaseKind::Run, version);
            Workspace::CommitTransaction();
        }
        Files.RunFileName = path;
        FileInfo.RunFileVersion = version;
    }

    static Database OpenFile(bool readOnly = true) { return Database::Open(Files.RunFileName, true, readOnly); }

    // Runs SQL on the open run's file past the engine's own checks, as a
    // hand edit or another program writes it (a text in a number column).
    static void AlterFile(const std::string& sql) {
        SQLite::Database raw(Files.RunFileName, SQLite::OPEN_READWRITE);
        raw.exec(sql);
    }

    // Rows of `table`, optionally those meeting `where` with its parameters.
    static long Rows(const std::string& table, const std::string& where = "", const Params& params = {}) {
        Database db = OpenFile();
        return db.Select("SELECT * FROM " + table + (where.empty() ? "" : " WHERE " + where), params).RecordCount();
    }

    // Every row of the tables that hold the run's samples, their lines and
    // counts, each row as text with its numbers to the last digit: equal
    // before and after, nothing of a sample was written.
    static std::map<std::string, std::vector<std::string>> StoredSamples() {
        std::map<std::string, std::vector<std::string>> out;
        const RunTablesSnapshot snapshot = DataSnapshotRunTables(
            {"Sample", "Line", "Element", "Count", "Volatile", "Multiple", "Inte", "Digitize", "EDS", "Fiducial"});
        for (const RunTablesSnapshot::Table& t : snapshot.Tables)
            for (const std::vector<Value>& row : t.Rows) {
                std::string text;
                for (const Value& v : row) {
                    char number[32];
                    if (v.IsNull()) text += "Null";
                    else if (v.IsText()) text += "'" + v.Text() + "'";
                    else if (const auto* i = std::get_if<std::int64_t>(&v.raw())) text += std::to_string(*i);
                    else {
                        std::snprintf(number, sizeof number, "%.17g", v.Number());
                        text += number;
                    }
                    text += ",";
                }
                out[t.Name].push_back(text);
            }
        return out;
    }

    // Adds one row of column values to `table` of the open run.
    static void AddRow(const std::string& table, const std::vector<std::pair<std::string, Value>>& values) {
        Database db = OpenFile(false);
        Recordset rs = db.OpenTable(table);
        rs.AddNew();
        for (const auto& [column, value] : values) rs.Set(column, value);
        rs.Update();
    }

    // The last box shown, or an empty one.
    ShownBox LastBox() { return op().boxes.empty() ? ShownBox{} : op().boxes.back(); }

private:
    Restore<ProgramSettings> settings_{Settings};
    Restore<RunOptionSet> options_{RunOptions};
    Restore<ConfigTables> tables_{Tables};
    Restore<SampleIndexTable> index_{SampleIndex};
    Restore<RunStandardTable> standards_{RunStandardList};
    Restore<SpecialAcquisitionOptions> special_{SpecialAcquisition};
    Restore<AutomationSetupOptions> automation_{AutomationSetups};
    Restore<CurrentParameterArrays> current_{CurrentParameters};
    Restore<EmpiricalValueLists> empirical_{EmpValues};
    Restore<MotorTableState> motorSave_{MotorSave};
    Restore<VocabularyLists> vocabularies_{Vocabularies};
};

}  // namespace tarvelin::test
