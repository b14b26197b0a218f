#pragma once
// The position window tests' instrument and file: the acquisition tests'
// simulated instrument (stage X and Y as motors 3 and 4, limits +-10000) and
// a new POSITION.MDB in the test's program folder, with helpers that store
// samples and points behind the windows.

#include <string>
#include <vector>

#include "acquisition/moves.h"
#include "acquisition/acquisition_fixture.h"
#include "base/files.h"
#include "base/globals.h"
#include "database/engine.h"
#include "database/position_database.h"
#include "database/position_fixture.h"
#include "database/position_samples.h"
#include "database/transactions.h"
#include "positions/fake_position_view.h"
#include "positions/position_lists.h"

namespace tarvelin::test {

class PositionsTest : public AcquisitionTest {
protected:
    void SetUp() override {
        AcquisitionTest::SetUp();
        Motion = {};
        MotionForms = {};
        PositionLists = {};
        Flags.RealTimeMode = true;
        Files.PositionDatabaseFile = folder() + "POSITION.MDB";
        PositionOpenNewFile();
        op().boxes.clear();
    }
    void TearDown() override {
        if (Workspace::Pending()) Workspace::RollbackTransaction();
        Transactions = {};
        AcquisitionTest::TearDown();
    }

    // Stores a sample under `row` with its points (x, y pairs or more).
    static void AddSample(std::int16_t row, std::int16_t type, std::int16_t number, const std::string& name,
                          const std::vector<PositionRecord>& points = {}, std::int16_t fiducialSet = 0) {
        PositionSampleRecord s;
        s.Types = type;
        s.Numbers = number;
        s.Names = name;
        s.FiducialSets = fiducialSet;
        s.KiloVolts = 15;
        s.BeamCurrents = 20;
        s.BeamSizes = 1;
        s.TakeOffs = 40;
        s.Magnification = 100;
        PositionAddSample(row, s);
        std::int16_t n = 0;
        for (const PositionRecord& p : points) PositionAddPosition(row, ++n, p);
    }
    static PositionRecord Point(float x, float y, float z = 0, float w = 0) {
        PositionRecord p;
        p.StageX = x;
        p.StageY = y;
        p.StageZ = z;
        p.StageW = w;
        p.GrainNumber = 1;
        return p;
    }
    static std::string Dump() { return PlainSqlite(Files.PositionDatabaseFile).Dump(); }
    static std::vector<std::string> Rows(const std::string& sql) { return PlainSqlite(Files.PositionDatabaseFile).Rows(sql); }

private:
    Restore<ProgramFiles> files_{Files};
    Restore<ProgramFlags> flags_{Flags};
};

}  // namespace tarvelin::test
