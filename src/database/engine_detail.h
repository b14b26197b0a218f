#pragma once
// What the files of the database engine share among themselves: the
// connection behind a Database, its kept statements and column layouts, and
// the helpers each of them calls. Nothing outside the engine includes this.

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/file_stamp.h"
#include "database/engine.h"

namespace tarvelin {

struct StoredPlace;

namespace engine_detail {

// A file by its device and inode.
using FileId = std::pair<std::uint64_t, std::uint64_t>;

// Our own bookkeeping table: the creation and last-update dates of each table.
inline constexpr std::string_view kDatesTable = "_TableDates";
// The name under which an editable selection carries each record's rowid.
inline constexpr std::string_view kRowIdColumn = "__rowid";

// The smallest magnitude that rounds to infinity in single precision.
inline constexpr double kSingleOverflow = static_cast<double>(FLT_MAX) + 0x1p103;

std::string Quote(std::string_view name);
bool IsInternalTable(std::string_view name);
FieldDef FieldFromDeclared(std::string name, std::string_view declared);
void Bind(SQLite::Statement& st, int index, const Value& v);
void BindAll(SQLite::Statement& st, const Params& params);
Value ColumnValue(const SQLite::Column& c);
// Column `i` of the statement's current row as a Value.
Value StatementValue(sqlite3_stmt* st, int i);

// The file whose lock wait ran out last, and whether one of this program's
// own connections held it (see the statements' file).
std::string& LockedPath();
bool& LockedByUs();
std::string LockedMessage(std::string_view engineText);
// The file of the connection last handed to the engine, so that an error
// the engine reports without its file can name it.
std::string& PathInUse();
void NoteUsing(const std::string& path);
std::string ReadOnlyMessage();

// Runs `body`, turning the wrapper's exceptions into ours with the engine's text.
template <class F>
decltype(auto) Engine(F&& body) {
    try {
        return body();
    } catch (const SQLite::Exception& e) {
        if (e.getErrorCode() == SQLITE_BUSY) throw DatabaseError(LockedMessage(e.what()));
        if (e.getErrorCode() == SQLITE_READONLY) throw DatabaseError(ReadOnlyMessage());
        // The engine's own text names no file ("no such table: Position",
        // "file is not a database"): the operator is told which one.
        std::string text = e.what();
        const std::string& path = PathInUse();
        if (!path.empty() && text.find(path) == std::string::npos) text += " in " + path;
        throw DatabaseError(text);
    }
}

// The collation that text look-ups compare with: every letter without regard
// to its case, not only A to Z. It is named only in the statements this layer
// runs, never in a file's schema, so any SQLite tool still reads the files.
inline constexpr std::string_view kFoldCollation = "TARVELIN_NOCASE";
int FoldCompare(void*, int n1, const void* p1, int n2, const void* p2);
void LikeFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv);
// `sql` with each placeholder that `params` fills with a text compared by
// the folding collation.
std::string WithFoldedText(std::string_view sql, const Params& params);
std::string Upper(std::string_view s);
// A text read as a number, for columns that are numeric; fails on non-numbers.
double TextToNumber(const std::string& text, std::string_view column);
// Converts a value handed in for a column to what the column stores.
Value ToColumn(const FieldDef& f, const Value& v);

// The ranges of the typed reads.
struct TypedRange {
    double low, high;
    bool whole;
};
inline constexpr TypedRange kIntegerRange{-32768.0, 32767.0, true};
inline constexpr TypedRange kLongRange{-2147483648.0, 2147483647.0, true};
// The largest magnitude that still rounds to a finite single.
inline const TypedRange kSingleRange{-std::nextafter(kSingleOverflow, 0.0), std::nextafter(kSingleOverflow, 0.0), false};
// A day count of a date: the first day of year 100 to the last of year 9999.
inline constexpr TypedRange kDateRange{-657434.0, 2958465.999999, false};
inline constexpr TypedRange kDoubleRange{-std::numeric_limits<double>::max(), std::numeric_limits<double>::max(), false};
// The value as the range's type reads it, or its refusal naming `at`.
double StoredNumber(const Value& v, const StoredPlace& at, std::string_view column, const TypedRange& range);

}  // namespace engine_detail

using engine_detail::BindAll;
using engine_detail::Engine;
using engine_detail::kRowIdColumn;
using engine_detail::kSingleOverflow;
using engine_detail::NoteUsing;
using engine_detail::Quote;
using engine_detail::StatementValue;
using engine_detail::ToColumn;
using engine_detail::WithFoldedText;

// ---------------------------------------------------------------- workspace

// The columns of a record set: their names as the statement gives them, their
// field definitions when the set is bound to a table, and the look-up by name
// without regard to case. A connection keeps the layout of each query it ran,
// so that running it again builds none of this anew.
struct ColumnLayout {
    // Column names compare without regard to case, as Upper would fold
    // them, but without making a folded copy for every read of a column.
    struct FoldedLess {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const {
            const std::size_t n = std::min(a.size(), b.size());
            for (std::size_t i = 0; i < n; ++i) {
                if (a[i] == b[i]) continue;
                const int x = std::toupper(static_cast<unsigned char>(a[i]));
                const int y = std::toupper(static_cast<unsigned char>(b[i]));
                if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
            }
            return a.size() < b.size();
        }
    };

    std::vector<std::string> names;
    std::vector<FieldDef> defs;  // parallel to names when table-bound
    std::vector<FieldDef> tableFields;  // what defs were made from
    bool tableBound = false;
    std::map<std::string, int, FoldedLess> byName;

    ColumnLayout(std::vector<std::string> list, const std::vector<FieldDef>* fields)
        : names(std::move(list)), tableBound(fields != nullptr) {
        if (fields) tableFields = *fields;
        // The first of the table's fields of each name, as a search from the
        // front would find it; a table has a hundred columns and more.
        const auto trimmed = Trimmed;
        std::map<std::string_view, const FieldDef*, FoldedLess> fieldOf;
        for (const FieldDef& f : tableFields) fieldOf.emplace(trimmed(f.Name), &f);
        for (std::size_t i = 0; i < names.size(); ++i) {
            byName[names[i]] = static_cast<int>(i);
            if (tableBound) {
                auto it = fieldOf.find(trimmed(names[i]));
                defs.push_back(it != fieldOf.end() ? *it->second : FieldDef{names[i], FieldType::Date, 0});
            }
        }
    }

    // A name as a column's field is matched to it: without its outer blanks.
    static std::string_view Trimmed(std::string_view n) {
        while (!n.empty() && n.front() == ' ') n.remove_prefix(1);
        while (!n.empty() && n.back() == ' ') n.remove_suffix(1);
        return n;
    }

    bool Fits(const std::vector<std::string>& list, const std::vector<FieldDef>* fields) const {
        return list == names && tableBound == (fields != nullptr) && (!fields || *fields == tableFields);
    }
    // The same test against the columns `name(first)` to `name(count - 1)`
    // of a statement, without copying their names.
    template <class Name>
    bool Fits(int first, int count, Name name, const std::vector<FieldDef>* fields) const {
        if (tableBound != (fields != nullptr) || (fields && *fields != tableFields)) return false;
        if (count - first != static_cast<int>(names.size())) return false;
        for (int i = first; i < count; ++i)
            if (names[static_cast<std::size_t>(i - first)] != name(i)) return false;
        return true;
    }

    // The columns callers asked for, by the exact spelling they used, in the
    // order first asked. A load reads the same columns in the same order
    // record after record, and every recordset of the same query the same
    // again, so the spellings are learned once for all recordsets sharing the
    // layout; each recordset tries the one after its last asked first.
    struct Asked {
        std::string name;
        int column;
    };
    struct SpellingHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view v) const { return std::hash<std::string_view>{}(v); }
    };
    mutable std::vector<Asked> asked;
    mutable std::unordered_map<std::string, std::size_t, SpellingHash, std::equal_to<>> spelled;  // into asked

    // The column `name` (any letter case), trying the one after `nextAsked`
    // first, or -1 when there is no such column.
    int FindIfAny(std::string_view name, std::size_t& nextAsked) const {
        if (nextAsked < asked.size() && asked[nextAsked].name == name) return asked[nextAsked++].column;
        std::size_t at = 0;
        if (auto known = spelled.find(name); known != spelled.end()) {
            at = known->second;
        } else {
            auto it = byName.find(name);
            if (it == byName.end()) return -1;
            at = asked.size();
            asked.push_back({std::string(name), it->second});
            spelled.emplace(std::string(name), at);
        }
        nextAsked = at + 1 < asked.size() ? at + 1 : 0;
        return asked[at].column;
    }
};

struct Database::Connection {
    std::unique_ptr<SQLite::Database> db;
    std::string path;
    bool inTransaction = false;
    std::int64_t busySince = 0;  // on the program's clock, when the current lock wait began
    std::map<std::string, std::vector<FieldDef>> fields;  // by upper-case table name
    // The column of each index a Seek used, by table and index as spelled,
    // under the schema version they were read at.
    std::unordered_map<std::string, std::string> indexColumns;
    std::int64_t indexColumnsVersion = -1;
    // The queries this connection ran, prepared once and kept by their SQL
    // text: an analysis runs the same few queries thousands of times, and
    // parsing them anew took more time than running them. Declared after db,
    // so they are finalised before it closes.
    struct Finalize {
        void operator()(sqlite3_stmt* st) const { sqlite3_finalize(st); }
    };
    struct Kept {
        std::unique_ptr<sqlite3_stmt, Finalize> st;
        bool lent = false;  // a cursor is still reading its rows
        // The columns a cursor found the statement to have, under the
        // statement's count of preparations again then: only a new
        // preparation (the schema changed) can give it other columns.
        std::shared_ptr<const ColumnLayout> cursorLayout;
        int preparedAgain = -1;
    };
    std::unordered_map<std::string, Kept> statements;
    std::unordered_map<std::string, std::shared_ptr<const ColumnLayout>> layouts;  // by the statements' SQL
    // How it was opened, for handing it out again after its Close (see
    // ParkConnection): only a connection to a file it may write is kept,
    // with the stamp of its file and the schema version it last saw.
    bool reusable = false;
    bool exclusive = false;
    bool readOnly = false;
    // The file as the connection last left it (at its open, the end of a
    // series of readings, its park): its identity, size, modification and
    // status-change times, which a file copied, moved or restored over it
    // does not share.
    FileStamp file;
    engine_detail::FileId Id() const { return {file.Device, file.Inode}; }
    int schemaVersion = 0;
    // The schema version the file has now: the fields kept under another
    // version go. Every read of the version tells it here, so that no
    // version is taken without the fields it makes stale going too.
    void SchemaVersionIs(int version) {
        if (version != schemaVersion) fields.clear();
        schemaVersion = version;
    }
    // Whether this connection holds the operator: one that took part in a
    // transaction does until it is closed, so that a failure is reported
    // once the file is free again (an exclusive connection keeps its lock
    // after the rollback).
    bool holdsOperator = false;

    // Whether the lock of an exclusive connection is kept between its reads
    // (its locking mode is exclusive); the readings begun and not ended
    // (BeginReading), and whether the read transaction pending is theirs.
    bool lockKept = false;
    int readings = 0;
    bool readingBegun = false;

    // The engine's data version this connection last told (ChangeCount);
    // none before the first asking.
    std::optional<std::int64_t> dataVersionSeen;

    // A transaction of reads alone (readsOnly) writes nothing a failure would
    // have to take back: it holds the operator no more than a plain read.
    void Begin(bool readsOnly = false);
    void Commit();
    void Rollback();
};

namespace engine_detail {


// The change count of each file the program reached, by the file's identity.
std::map<FileId, std::uint64_t>& EngineFileChangeCounts();
// A new change count for the file of `count`, never given before.
void EngineFileMayHaveChanged(std::uint64_t& count);
// The hooks the engine calls on each commit and rollback of a write.
extern bool EngineFirstReadCommitting;
int EngineCommitSeen(void* count);
void EngineRollbackSeen(void* count);

// The connections open now, each through its Database.
std::vector<Database::Connection*>& OpenConnections();

// The column of the index `indexName` of `table`; the error there is none.
std::string IndexColumn(Database::Connection& c, const std::string& table, std::string_view indexName);

// Named, not anonymous: the readers' lambdas capture a kept statement, and
// a type of an anonymous namespace held by them is warned about when a file
// is compiled within a unit of several files.
// A kept statement of a connection, lent for one use: it comes reset with
// no parameters bound, and goes back so. It speaks to SQLite directly, so
// that its columns are always the statement's own: SQLite prepares a kept
// statement again when the schema changed under it (a column added since, by
// any connection), and its columns change with it.
class KeptStatement {
public:
    KeptStatement(Database::Connection& c, const std::string& sql) : db_(c.db->getHandle()) {
        auto& kept = c.statements[sql];
        if (kept.lent) {
            // The same query again while a cursor still reads the kept one's
            // rows: a statement of its own, so that neither loses its place.
            own_.reset(Prepared(sql));
            st_ = own_.get();
            return;
        }
        if (!kept.st) kept.st.reset(Prepared(sql));
        kept.lent = true;
        kept_ = &kept;
        st_ = kept.st.get();
    }
    ~KeptStatement() {
        if (!st_) return;
        sqlite3_reset(st_);
        sqlite3_clear_bindings(st_);
        if (kept_) kept_->lent = false;
    }
    // Lets go without touching the statement: its connection is gone.
    void Abandon() {
        st_ = nullptr;
        kept_ = nullptr;
        static_cast<void>(own_.release());
    }
    sqlite3_stmt* Raw() const { return st_; }
    // The connection's entry of the statement; none for one of its own.
    Database::Connection::Kept* Entry() const { return kept_; }
    KeptStatement(const KeptStatement&) = delete;
    KeptStatement& operator=(const KeptStatement&) = delete;

    void BindAll(const Params& params) {
        const int expected = sqlite3_bind_parameter_count(st_);
        if (static_cast<int>(params.size()) != expected)
            throw DatabaseError("Wrong number of parameters: expected " + std::to_string(expected) + ", given " +
                                std::to_string(params.size()) + ".");
        for (std::size_t i = 0; i < params.size(); ++i) {
            const int at = static_cast<int>(i) + 1;
            const int rc = std::visit(
                [&](const auto& x) {
                    using T = std::decay_t<decltype(x)>;
                    if constexpr (std::is_same_v<T, std::monostate>)
                        return sqlite3_bind_null(st_, at);
                    else if constexpr (std::is_same_v<T, std::int64_t>)
                        return sqlite3_bind_int64(st_, at, static_cast<sqlite3_int64>(x));
                    else if constexpr (std::is_same_v<T, double>)
                        return sqlite3_bind_double(st_, at, x);
                    else
                        return sqlite3_bind_text(st_, at, x.data(), static_cast<int>(x.size()), SQLITE_TRANSIENT);
                },
                params[i].raw());
            if (rc != SQLITE_OK) throw SQLite::Exception(db_, rc);
        }
    }
    // Steps to the next row; false at the end.
    bool Step() {
        const int rc = sqlite3_step(st_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        throw SQLite::Exception(db_, rc);
    }
    int ColumnCount() const { return sqlite3_column_count(st_); }
    std::string ColumnName(int i) const { return sqlite3_column_name(st_, i); }
    std::string_view RawColumnName(int i) const { return sqlite3_column_name(st_, i); }
    std::int64_t Int64(int i) const { return sqlite3_column_int64(st_, i); }
    Value Column(int i) const { return StatementValue(st_, i); }

private:
    sqlite3_stmt* Prepared(const std::string& sql) const {
        sqlite3_stmt* raw = nullptr;
        const int rc = sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &raw, nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(raw);
            throw SQLite::Exception(db_, rc);
        }
        return raw;
    }
    sqlite3* db_;
    sqlite3_stmt* st_ = nullptr;
    Database::Connection::Kept* kept_ = nullptr;  // lent from the connection
    std::unique_ptr<sqlite3_stmt, Database::Connection::Finalize> own_;
};

// The first column of the first row of a one-row query run through the
// connection's kept statements.
std::int64_t KeptFirstValue(Database::Connection& c, const std::string& sql);

}  // namespace engine_detail

using engine_detail::KeptFirstValue;
using engine_detail::KeptStatement;

}  // namespace tarvelin
