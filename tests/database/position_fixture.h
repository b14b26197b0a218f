#pragma once
// The fixture of the position database tests: a temporary program folder
// with a new POSITION.MDB, a stage of three axes after two tunable
// spectrometers (motors 3, 4, 5), and a plain SQLite view of the file that
// does not go through the code under test.

#include <sqlite3.h>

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

namespace tarvelin::test {

// A plain connection to a database file, for what a test sets up or checks
// behind the program's back.
class PlainSqlite {
public:
    explicit PlainSqlite(const std::string& path) { sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr); }
    ~PlainSqlite() { sqlite3_close(db_); }
    PlainSqlite(const PlainSqlite&) = delete;
    PlainSqlite& operator=(const PlainSqlite&) = delete;

    // Runs statements; false (with the engine's text in `error`) on failure.
    bool Exec(const std::string& sql) {
        char* message = nullptr;
        const bool ok = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK;
        error = message ? message : "";
        sqlite3_free(message);
        return ok;
    }
    // The rows of a query, each value as text ("NULL" for a Null), the
    // values of a row joined by "|".
    std::vector<std::string> Rows(const std::string& sql) {
        std::vector<std::string> rows;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
            error = sqlite3_errmsg(db_);
            return rows;
        }
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::string row;
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                if (c) row += "|";
                if (sqlite3_column_type(st, c) == SQLITE_NULL) {
                    row += "NULL";
                } else if (sqlite3_column_type(st, c) == SQLITE_FLOAT) {
                    std::ostringstream s;
                    s.precision(17);
                    s << sqlite3_column_double(st, c);
                    row += s.str();
                } else {
                    row += reinterpret_cast<const char*>(sqlite3_column_text(st, c));
                }
            }
            rows.push_back(row);
        }
        sqlite3_finalize(st);
        return rows;
    }
    std::string One(const std::string& sql) {
        const auto rows = Rows(sql);
        return rows.empty() ? "<none>" : rows.front();
    }
    // The column names of a table in order, joined by ",".
    std::string Columns(const std::string& table) {
        std::string names;
        for (const auto& r : Rows("SELECT name FROM pragma_table_info('" + table + "') ORDER BY cid"))
            names += (names.empty() ? "" : ",") + r;
        return names;
    }
    // The whole file: every schema entry and every row of every table.
    std::string Dump() {
        std::string out;
        for (const auto& r : Rows("SELECT type, name, sql FROM sqlite_master ORDER BY type, name")) out += r + "\n";
        for (const auto& t : Rows("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")) {
            out += "[" + t + "]\n";
            for (const auto& r : Rows("SELECT * FROM \"" + t + "\" ORDER BY rowid")) out += r + "\n";
        }
        return out;
    }

    std::string error;

private:
    sqlite3* db_ = nullptr;
};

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
