#pragma once
// The fixture of the position database tests: a temporary program folder
// with a new POSITION.MDB, a stage of three axes after two tunable
// spectrometers (motors 3, 4, 5), and a plain SQLite view of the file that
// does not go through the code under test.

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "base/config_tables.h"
#include "base/errors.h"
#include "base/files.h"
#include "base/instrument_state.h"
#include "base/settings.h"
#include "database/position_database.h"
#include "database/position_samples.h"
#include "database/transactions.h"
#include "database_fixture.h"
#include "plain_sqlite.h"

namespace tarvelin::test {

class PositionTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        Files.PositionDatabaseFile = folder() + "POSITION.MDB";
        Settings.NumberOfTunableSpecs = 2;
        Settings.NumberOfStageMotors = 3;
        for (int m = 3; m <= 6; ++m) {
            Tables.MotLoLimit[m] = -100.0f * static_cast<float>(m - 2);
            Tables.MotHiLimit[m] = 100.0f * static_cast<float>(m - 2);
        }
        PositionOpenNewFile();
        op().boxes.clear();
    }

    static std::string File() { return Files.PositionDatabaseFile; }
    static std::string Dump() { return PlainSqlite(File()).Dump(); }

    static PositionSampleRecord Sample(std::int16_t type, std::int16_t number, std::string name = "Sample",
                                       std::int16_t fiducialSet = 0) {
        PositionSampleRecord s;
        s.Types = type;
        s.Numbers = number;
        s.Names = std::move(name);
        s.FiducialSets = fiducialSet;
        s.KiloVolts = 15;
        s.BeamCurrents = 20;
        return s;
    }
    static PositionRecord Point(float x, float y, float z = 0, float w = 0, std::int16_t grain = 1) {
        PositionRecord p;
        p.StageX = x;
        p.StageY = y;
        p.StageZ = z;
        p.StageW = w;
        p.GrainNumber = grain;
        return p;
    }

    // Runs `step`, which must be refused with `text` titled `title`, and
    // checks that the file is byte for byte what it was and that no
    // transaction is left pending.
    void ExpectRefused(const std::function<void()>& step, const std::string& title, const std::string& text) {
        const std::string before = Dump();
        op().boxes.clear();
        EXPECT_THROW(step(), Abort);
        ASSERT_FALSE(op().boxes.empty());
        EXPECT_EQ(op().boxes.back().title, title);
        if (!text.empty()) {
            EXPECT_EQ(op().boxes.back().text, text);
        }
        EXPECT_EQ(Dump(), before);
        EXPECT_FALSE(Workspace::Pending());
        EXPECT_EQ(Transactions.TransactionPendingFlag, 0);
    }

private:
    Restore<ProgramSettings> savedSettings_{Settings};
    Restore<ConfigTables> savedTables_{Tables};
    Restore<InstrumentState> savedInstrument_{Instrument};
    Restore<RunOptionSet> savedRunOptions_{RunOptions};
};

}  // namespace tarvelin::test
