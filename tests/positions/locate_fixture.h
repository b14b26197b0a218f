#pragma once
// A run for the Locate window's tests: an open run file of today's layout
// in the test's program folder, on the simulated instrument, with samples
// whose data lines carry chosen stage positions.

#include <memory>
#include <string>
#include <vector>

#include "acquisition/position_count_tick.h"
#include "analysis/analysis_fixture.h"
#include "base/files.h"
#include "base/log.h"
#include "base/program_data.h"
#include "base/run_lists.h"
#include "database/fiducials.h"
#include "database/file_info.h"
#include "database/run_schema.h"
#include "database/samples.h"
#include "positions/locate.h"
#include "positions/positions_fixture.h"

namespace tarvelin::test {

class LocateRunTest : public PositionsTest {
protected:
    void SetUp() override {
        PositionsTest::SetUp();
        // The run's samples name their elements and lines from the tables the
        // program reads at its start.
        InitShippedTables();
        UseSimulator();
        onPump = [] { AcquirePositionCountTick(); };
        SampleIndex = {};
        Settings.PositionImportExportFileType = 1;
        Tables.MotorLabels[3] = "X";
        Tables.MotorLabels[4] = "Y";
        Tables.MotorLabels[5] = "Z";
        Tables.MotorLabels[6] = "W";
        const std::string path = folder() + "RUN.MDB";
        {
            Database db = Database::Create(path);
            Workspace::BeginTransaction();
            for (const TableDef& def : RunTableDefs()) db.CreateTable(def);
            Recordset run = db.OpenTable("Run");
            run.AddNew();
            run.Update();
            FileInfoAddTable(db, DatabaseKind::Run, ProgramData.ProgramVersion);
            Workspace::CommitTransaction();
        }
        Files.RunFileName = path;
        FileInfo.RunFileVersion = ProgramData.ProgramVersion;
    }

    struct Line {
        float x, y;
        bool good = true;
    };
    // Adds a sample at the next run row; `set` > 0 also stores the set in
    // the run with points (1, 2, 3, 4), (5, 6, 7, 8), (9, 10, 11, 12).
    void AddRunSample(std::int16_t type, std::int16_t number, const std::string& name, const std::vector<Line>& lines,
                      std::int16_t set = 0) {
        auto s = SmallSample(1, static_cast<int>(lines.size()));
        s->Types = type;
        s->Numbers = number;
        s->Names = name;
        s->Sets = static_cast<std::int16_t>(++rows);
        int good = 0;
        for (std::size_t j = 1; j <= lines.size(); ++j) {
            const Line& l = lines[j - 1];
            const int i = static_cast<int>(j);
            s->Number[i] = static_cast<std::int16_t>(++lineNumbers);
            s->Status[i] = l.good ? -1 : 0;
            good += l.good ? 1 : 0;
            s->StagePositions[i][1] = l.x;
            s->StagePositions[i][2] = l.y;
        }
        s->GoodDataRows = static_cast<std::int16_t>(good);
        if (set > 0) {
            s->FiducialSetNumbers = set;
            s->FidDescription = "Mount " + std::to_string(set);
            for (int p = 1; p <= 3; ++p)
                for (int a = 1; a <= 4; ++a) s->FidPositions[p][a] = static_cast<float>(4 * (p - 1) + a);
            DataFiducial(2, set, s->FidDescription, s->FidPositions);
        }
        DataReplaceAddSample(0, static_cast<std::int16_t>(rows), *s);
        DataGetMDBIndex(Files.RunFileName);
    }

    int rows = 0, lineNumbers = 0;
    LocateControls controls;
    Restore<SampleIndexTable> index_{SampleIndex};
    Restore<ConfigTables> tables_{Tables};
};

}  // namespace tarvelin::test
