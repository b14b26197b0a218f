#pragma once
// A plain SQLite view of a database file that does not go through the code
// under test.

#include <sqlite3.h>

#include <sstream>
#include <string>
#include <vector>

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

}  // namespace tarvelin::test
