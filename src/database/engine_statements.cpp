// Statements: the engine's errors as the operator reads them, the kept
// statements of a connection and the statements that write rows.
#include "database/engine.h"

#include <cstring>
#include <set>

#include "base/text.h"
#include "database/engine_detail.h"

namespace tarvelin {

namespace engine_detail {

std::string Quote(std::string_view name) {
    std::string q = "\"";
    for (char c : name) {
        q += c;
        if (c == '"') q += '"';
    }
    q += '"';
    return q;
}

void Bind(SQLite::Statement& st, int index, const Value& v) {
    std::visit(
        [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                st.bind(index);
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                st.bind(index, static_cast<int64_t>(x));
            } else if constexpr (std::is_same_v<T, double>) {
                st.bind(index, x);
            } else {
                st.bind(index, x);
            }
        },
        v.raw());
}

void BindAll(SQLite::Statement& st, const Params& params) {
    if (static_cast<int>(params.size()) != st.getBindParameterCount())
        throw DatabaseError("Wrong number of parameters: expected " +
                            std::to_string(st.getBindParameterCount()) + ", given " +
                            std::to_string(params.size()) + ".");
    for (std::size_t i = 0; i < params.size(); ++i) Bind(st, static_cast<int>(i) + 1, params[i]);
}

Value ColumnValue(const SQLite::Column& c) {
    switch (c.getType()) {
    case SQLITE_INTEGER: return Value(static_cast<std::int64_t>(c.getInt64()));
    case SQLITE_FLOAT: return Value(c.getDouble());
    case SQLITE_NULL: return Value();
    default: return Value(c.getString());
    }
}

// The file whose lock wait ran out last, for the message of the lock error.
std::string& LockedPath() {
    static std::string path;
    return path;
}

// Whether the lock whose wait ran out last is held by a connection of this
// program itself (a task interrupted by the one that waited, which still has
// the file open), which the operator must not be sent to look for elsewhere.
bool& LockedByUs() {
    static bool ours = false;
    return ours;
}

std::string LockedMessage(std::string_view engineText) {
    std::string path = std::move(LockedPath());
    LockedPath().clear();
    const bool ours = std::exchange(LockedByUs(), false);
    const std::string file = "The database file " + (path.empty() ? std::string() : path + " ");
    if (ours)
        return file + "is in use by another task of this program (" + std::string(engineText) +
               "). Try again when that task has finished.";
    return file + "is held by another program (" + std::string(engineText) +
           "). Try again when that program has finished with it.";
}

// The file of the connection last handed to the engine, so that an error
// the engine reports without its file can name it.
std::string& PathInUse() {
    static std::string path;
    return path;
}
void NoteUsing(const std::string& path) {
    if (PathInUse() != path) PathInUse() = path;
}

std::string ReadOnlyMessage() {
    const std::string& path = PathInUse();
    return "The database file " + (path.empty() ? std::string() : path + " ") +
           "is read-only (the file or its folder cannot be written), so changes cannot be saved.";
}

Value StatementValue(sqlite3_stmt* st, int i) {
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_INTEGER: return Value(static_cast<std::int64_t>(sqlite3_column_int64(st, i)));
    case SQLITE_FLOAT: return Value(sqlite3_column_double(st, i));
    case SQLITE_NULL: return Value();
    default: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
        return Value(std::string(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(st, i))));
    }
    }
}

// The first column of the first row of a one-row query run through the
// connection's kept statements: opening and closing a connection asks the
// same few questions every time.
std::int64_t KeptFirstValue(Database::Connection& c, const std::string& sql) {
    KeptStatement st(c, sql);
    return st.Step() ? st.Int64(0) : -1;
}

}  // namespace engine_detail

using engine_detail::Bind;
using engine_detail::ColumnValue;
using engine_detail::FieldFromDeclared;
using engine_detail::IsInternalTable;

namespace {

using TouchedRows = std::vector<std::pair<std::string, std::int64_t>>;

void RecordTouched(void* data, int op, const char* dbName, const char* table, sqlite3_int64 rowid) {
    if (op == SQLITE_DELETE || std::strcmp(dbName, "main") != 0 || IsInternalTable(table)) return;
    static_cast<TouchedRows*>(data)->emplace_back(table, rowid);
}

// The columns of `table` declared with one of this layer's types; a column
// another tool made with a type of its own keeps its values as they are.
std::vector<std::optional<FieldDef>> TypedColumns(SQLite::Database& db, const std::string& table) {
    std::vector<std::optional<FieldDef>> list;
    SQLite::Statement st(db, "SELECT name, type FROM pragma_table_info(?) ORDER BY cid");
    st.bind(1, table);
    while (st.executeStep()) {
        const std::string declared = UCase(Trim(st.getColumn(1).getString()));
        const bool ours = declared == "SMALLINT" || declared == "INTEGER" || declared == "FLOAT" ||
                          declared == "DATETIME" || declared.rfind("VARCHAR(", 0) == 0;
        if (ours)
            list.emplace_back(FieldFromDeclared(st.getColumn(0).getString(), declared));
        else
            list.emplace_back();
    }
    return list;
}

// Brings the rows a statement wrote to what their columns store, exactly as a
// record write would have: texts trimmed and cut, numbers rounded to their
// type; a value its column cannot hold fails the statement.
void ConvertTouched(SQLite::Database& db, const TouchedRows& touched) {
    std::map<std::string, std::vector<std::optional<FieldDef>>> columns;
    std::set<std::pair<std::string, std::int64_t>> done;
    for (const auto& row : touched) {
        if (!done.insert(row).second) continue;
        auto it = columns.find(row.first);
        if (it == columns.end()) it = columns.emplace(row.first, TypedColumns(db, row.first)).first;
        const auto& defs = it->second;
        SQLite::Statement st(db, "SELECT * FROM " + Quote(row.first) + " WHERE rowid = ?");
        st.bind(1, static_cast<int64_t>(row.second));
        if (!st.executeStep()) continue;
        std::vector<std::pair<std::string, Value>> changed;
        for (int c = 0; c < st.getColumnCount() && c < static_cast<int>(defs.size()); ++c) {
            if (!defs[static_cast<std::size_t>(c)]) continue;
            const Value stored = ColumnValue(st.getColumn(c));
            const Value converted = ToColumn(*defs[static_cast<std::size_t>(c)], stored);
            if (converted.raw() != stored.raw()) changed.emplace_back(st.getColumnName(c), converted);
        }
        if (changed.empty()) continue;
        std::string sql = "UPDATE " + Quote(row.first) + " SET ";
        for (std::size_t k = 0; k < changed.size(); ++k) sql += (k ? ", " : "") + Quote(changed[k].first) + " = ?";
        SQLite::Statement up(db, sql + " WHERE rowid = ?");
        for (std::size_t k = 0; k < changed.size(); ++k) Bind(up, static_cast<int>(k) + 1, changed[k].second);
        up.bind(static_cast<int>(changed.size()) + 1, static_cast<int64_t>(row.second));
        up.exec();
    }
}

// Whether `sql` writes nothing (a SELECT, or a transaction statement).
bool IsReadOnly(SQLite::Database& db, std::string_view sql) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db.getHandle(), sql.data(), static_cast<int>(sql.size()), &raw, nullptr) != SQLITE_OK)
        return false;
    const bool readOnly = raw && sqlite3_stmt_readonly(raw);
    sqlite3_finalize(raw);
    return readOnly;
}

}  // namespace

int Database::Execute(std::string_view sql, const Params& params) {
    return Engine([&] {
        SQLite::Statement st(Sql(), WithFoldedText(sql, params));
        BindAll(st, params);
        sqlite3* h = Sql().getHandle();
        if (IsReadOnly(Sql(), sql)) return st.exec();
        // Every row the statement writes goes through the column types, as a
        // record write does; a failure undoes the whole statement.
        TouchedRows touched;
        Sql().exec("SAVEPOINT Execute");
        sqlite3_update_hook(h, RecordTouched, &touched);
        int changes = 0;
        try {
            changes = st.exec();
            sqlite3_update_hook(h, nullptr, nullptr);
            ConvertTouched(Sql(), touched);
        } catch (...) {
            sqlite3_update_hook(h, nullptr, nullptr);
            st.reset();
            Sql().exec("ROLLBACK TO Execute; RELEASE Execute");
            throw;
        }
        Sql().exec("RELEASE Execute");
        return changes;
    });
}

}  // namespace tarvelin
