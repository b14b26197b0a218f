#pragma once
// The fixture of the per-run table tests: an open run file of a chosen
// version, and every global the run's tables load into put back after each
// test.

#include <string>

#include "database/current_parameters.h"
#include "database/empirical_factors.h"
#include "database/engine.h"
#include "database/file_info.h"
#include "database/run_schema.h"
#include "database/run_tables.h"
#include "shell/config_tables.h"
#include "shell/program_data.h"
#include "shell/run_lists.h"
#include "shell/settings.h"
#include "database_fixture.h"

namespace tarvelin::test {

class RunTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        InitVocabularies();
    }

    // Creates the run file `name` as a program of `version` wrote it (only
    // the tables and columns that version has; with `ownLayout` false every
    // table and column of today) with its one empty Run record, and makes it
    // the open run.
    std::string MakeRun(float version, bool ownLayout = true, const std::string& name = "RUN.MDB") {
        const std::string path = folder() + name;
        {
            Database db = Database::Create(path);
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
        }
        Files.RunFileName = path;
        FileInfo.RunFileVersion = version;
        return path;
    }

    static Database OpenRun() { return Database::Open(Files.RunFileName, true, false); }

    // Adds one row of `values` (column, value) to `table` of the open run.
    static void AddRow(const std::string& table, std::initializer_list<std::pair<const char*, Value>> values) {
        Database db = OpenRun();
        Recordset rs = db.OpenTable(table);
        rs.AddNew();
        for (const auto& [column, value] : values) rs.Set(column, value);
        rs.Update();
    }

    static long Rows(const std::string& table) { return OpenRun().OpenTable(table).RecordCount(); }

private:
    Restore<ProgramSettings> settings_{Settings};
    Restore<RunOptionSet> options_{RunOptions};
    Restore<ConfigTables> tables_{Tables};
    Restore<VocabularyLists> vocabularies_{Vocabularies};
    Restore<RunStandardTable> standards_{RunStandardList};
    Restore<SampleIndexTable> index_{SampleIndex};
    Restore<CurrentParameterArrays> current_{CurrentParameters};
    Restore<EmpiricalFactorArrays> empirical_{EmpiricalFactors};
    Restore<MotorTableState> motorSave_{MotorSave};
};

}  // namespace tarvelin::test
