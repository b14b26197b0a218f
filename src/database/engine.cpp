#include "database/engine.h"

#include "database/stored_values.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <SQLiteCpp/Savepoint.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QList>
#include <QString>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <utility>
#include <unordered_map>

#include "base/clock.h"
#include "base/kept_check.h"
#include "base/operator_hold.h"
#include "base/text.h"
#include "base/utf8.h"

namespace tarvelin {

// The fields of a table's definition, for the check of the kept ones.
auto KeptFieldsOf(const FieldDef*) {
    return std::tuple{KeptField{"Name", &FieldDef::Name}, KeptField{"Type", &FieldDef::Type},
                      KeptField{"Size", &FieldDef::Size}};
}

namespace {

// Our own bookkeeping table: the creation and last-update dates of each table.
constexpr std::string_view kDatesTable = "_TableDates";
// The name under which an editable selection carries each record's rowid.
constexpr std::string_view kRowIdColumn = "__rowid";

// The smallest magnitude that rounds to infinity in single precision.
constexpr double kSingleOverflow = static_cast<double>(FLT_MAX) + 0x1p103;

std::string Quote(std::string_view name) {
    std::string q = "\"";
    for (char c : name) {
        q += c;
        if (c == '"') q += '"';
    }
    q += '"';
    return q;
}

bool IsInternalTable(std::string_view name) {
    return MiscStringsAreSame(name, kDatesTable) || UCase(name).rfind("SQLITE_", 0) == 0;
}

std::string DeclaredType(const FieldDef& f) {
    switch (f.Type) {
    case FieldType::Integer: return "SMALLINT";
    case FieldType::Long: return "INTEGER";
    case FieldType::Single: return "FLOAT";
    case FieldType::Date: return "DATETIME";
    case FieldType::Text: return "VARCHAR(" + std::to_string(f.Size) + ") COLLATE NOCASE";
    }
    return "";
}

FieldDef FieldFromDeclared(std::string name, std::string_view declared) {
    const std::string t = UCase(Trim(declared));
    FieldDef f;
    f.Name = std::move(name);
    if (t.rfind("VARCHAR", 0) == 0 || t.rfind("TEXT", 0) == 0 || t.rfind("CHAR", 0) == 0) {
        f.Type = FieldType::Text;
        auto open = t.find('(');
        f.Size = open == std::string::npos ? 255 : std::atoi(t.c_str() + open + 1);
        if (f.Size <= 0) f.Size = 255;
    } else if (t == "SMALLINT") {
        f.Type = FieldType::Integer;
    } else if (t.find("INT") != std::string::npos) {
        f.Type = FieldType::Long;
    } else if (t == "FLOAT") {
        f.Type = FieldType::Single;
    } else if (t == "DATETIME") {
        f.Type = FieldType::Date;
    } else {
        // A column made by another tool without one of our types: keep values
        // as they come, reading numbers in double precision.
        f.Type = FieldType::Date;
    }
    return f;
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

// How long an operation waits for a database that another program holds
// locked before it reports the lock.
constexpr std::int64_t kLockWaitMs = 5000;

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
constexpr std::string_view kFoldCollation = "TARVELIN_NOCASE";

bool IsAscii(const void* p, int n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (int i = 0; i < n; ++i)
        if (b[i] >= 0x80) return false;
    return true;
}

int FoldCompare(void*, int n1, const void* p1, int n2, const void* p2) {
    if (IsAscii(p1, n1) && IsAscii(p2, n2)) {
        const auto* a = static_cast<const unsigned char*>(p1);
        const auto* b = static_cast<const unsigned char*>(p2);
        for (int i = 0; i < n1 && i < n2; ++i) {
            const int d = std::tolower(a[i]) - std::tolower(b[i]);
            if (d) return d;
        }
        return n1 - n2;
    }
    return QString::fromUtf8(static_cast<const char*>(p1), n1)
        .compare(QString::fromUtf8(static_cast<const char*>(p2), n2), Qt::CaseInsensitive);
}

std::vector<char32_t> Folded(const unsigned char* text) {
    std::vector<char32_t> out;
    for (char32_t c : QString::fromUtf8(reinterpret_cast<const char*>(text)).toCaseFolded().toUcs4()) out.push_back(c);
    return out;
}

// LIKE with "%" and "_" (and an optional escape character), comparing every
// letter without regard to case.
bool LikeMatch(const std::vector<char32_t>& p, const std::vector<char32_t>& s, std::optional<char32_t> esc) {
    std::size_t pi = 0, si = 0, starP = std::string::npos, starS = 0;
    while (si < s.size()) {
        if (pi < p.size()) {
            char32_t c = p[pi];
            const bool literal = esc && c == *esc && pi + 1 < p.size();
            if (literal) c = p[pi + 1];
            if (!literal && c == U'%') {
                starP = ++pi;
                starS = si;
                continue;
            }
            if ((!literal && c == U'_') || c == s[si]) {
                pi += literal ? 2 : 1;
                ++si;
                continue;
            }
        }
        if (starP == std::string::npos) return false;
        pi = starP;
        si = ++starS;
    }
    while (pi < p.size() && p[pi] == U'%') ++pi;
    return pi == p.size();
}

void LikeFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    std::optional<char32_t> esc;
    if (argc == 3) {
        const auto e = Folded(sqlite3_value_text(argv[2]));
        if (e.size() != 1) return sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
        esc = e[0];
    }
    sqlite3_result_int(ctx, LikeMatch(Folded(sqlite3_value_text(argv[0])), Folded(sqlite3_value_text(argv[1])), esc));
}

// `sql` with each placeholder that `params` fills with a text compared by
// the folding collation; numbers keep the plain placeholder, so their
// indexes still serve.
std::string WithFoldedText(std::string_view sql, const Params& params) {
    // Without a text among them every placeholder stays as it is.
    if (std::none_of(params.begin(), params.end(), [](const Value& v) { return v.IsText(); })) return std::string(sql);
    std::string out;
    std::size_t n = 0;
    char quote = 0;
    for (char c : sql) {
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '\'' || c == '"' || c == '[') {
            quote = c == '[' ? ']' : c;
        } else if (c == '?') {
            const bool text = n < params.size() && params[n].IsText();
            ++n;
            if (text) {
                out += "(? COLLATE " + std::string(kFoldCollation) + ")";
                continue;
            }
        }
        out += c;
    }
    return out;
}

std::string Upper(std::string_view s) { return UCase(s); }

// A text read as a number, for columns that are numeric; fails on non-numbers.
// The point is the decimal point whatever the operator's locale.
double TextToNumber(const std::string& text, std::string_view column) {
    const std::optional<double> d = ParseNumber(Trim(text));
    if (!d || !std::isfinite(*d))
        throw DatabaseError("Data type conversion error in field " + std::string(column) + ".");
    return *d;
}

// Converts a value handed in for a column to what the column stores.
Value ToColumn(const FieldDef& f, const Value& v) {
    if (v.IsNull()) return v;
    if (f.Type == FieldType::Text) return Value(CutText(v.IsText() ? v.Text() : StrNoBlank(v.Number()), f.Size));
    double d = v.IsText() ? TextToNumber(std::get<std::string>(v.raw()), f.Name) : v.Number();
    if (!std::isfinite(d)) throw DatabaseError("Invalid numeric value for field " + f.Name + ".");
    switch (f.Type) {
    case FieldType::Integer:
    case FieldType::Long: {
        d = std::nearbyint(d);  // to the nearest, halves to even
        const double lo = f.Type == FieldType::Integer ? -32768.0 : -2147483648.0;
        const double hi = f.Type == FieldType::Integer ? 32767.0 : 2147483647.0;
        if (d < lo || d > hi)
            throw DatabaseError("Overflow: value out of range for field " + f.Name + ".");
        return Value(static_cast<std::int64_t>(d));
    }
    case FieldType::Single:
        if (std::fabs(d) >= kSingleOverflow)
            throw DatabaseError("Overflow: value out of range for field " + f.Name + ".");
        return Value(static_cast<float>(d));
    default:
        return Value(d);
    }
}

}  // namespace

bool TextsMatch(std::string_view stored, std::string_view key) {
    return FoldCompare(nullptr, static_cast<int>(stored.size()), stored.data(), static_cast<int>(key.size()),
                       key.data()) == 0;
}

// ---------------------------------------------------------------- values

std::string Value::Text() const {
    if (IsNull()) return "";
    if (const auto* s = std::get_if<std::string>(&v_)) return Trim(*s);
    if (const auto* i = std::get_if<std::int64_t>(&v_)) return std::to_string(*i);
    return StrNoBlank(std::get<double>(v_));
}

double Value::Number() const {
    if (const auto* i = std::get_if<std::int64_t>(&v_)) return static_cast<double>(*i);
    if (const auto* d = std::get_if<double>(&v_)) return *d;
    if (const auto* s = std::get_if<std::string>(&v_)) return Val(*s);
    return 0.0;
}

std::size_t CharacterCount(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(
        text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string CutText(std::string_view text, int size) {
    const std::string t = Trim(text);
    // Count characters, not bytes: a UTF-8 continuation byte starts no character.
    int chars = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if ((static_cast<unsigned char>(t[i]) & 0xC0) == 0x80) continue;
        if (chars == size) return t.substr(0, i);
        ++chars;
    }
    return t;
}

FieldDef IntegerField(std::string name) { return {std::move(name), FieldType::Integer, 0}; }
FieldDef LongField(std::string name) { return {std::move(name), FieldType::Long, 0}; }
FieldDef SingleField(std::string name) { return {std::move(name), FieldType::Single, 0}; }
FieldDef DateField(std::string name) { return {std::move(name), FieldType::Date, 0}; }
FieldDef TextField(std::string name, int size) { return {std::move(name), FieldType::Text, size}; }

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
    // with the identity of its file and the schema version it last saw.
    bool reusable = false;
    bool exclusive = false;
    bool readOnly = false;
    std::uint64_t device = 0, inode = 0;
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

namespace {

// Keeping a closed connection open for the next Open of its file.
void ParkConnection(std::shared_ptr<Database::Connection> conn);
using FileId = std::pair<std::uint64_t, std::uint64_t>;

// The change count of each file the program reached, by the file's identity.
// A file's entry is never removed, so that a connection's hooks may hold it.
std::map<FileId, std::uint64_t>& EngineFileChangeCounts() {
    static std::map<FileId, std::uint64_t> counts;
    return counts;
}

// A new change count for the file of `count`, never given before.
void EngineFileMayHaveChanged(std::uint64_t& count) {
    static std::uint64_t last = 0;
    count = ++last;
}

// The hooks the engine calls on each commit and rollback of a write through
// the connection: what the file holds changed, or what was read under a
// write of its own was taken back. A commit the engine then fails costs a
// rebuild of what was kept, nothing more. Returns 0: the commit goes on.
// A connection's first read under the exclusive option commits the write
// transaction that took its lock, which wrote nothing: no change of the file.
bool EngineFirstReadCommitting = false;
int EngineCommitSeen(void* count) {
    if (!EngineFirstReadCommitting) EngineFileMayHaveChanged(*static_cast<std::uint64_t*>(count));
    return 0;
}
void EngineRollbackSeen(void* count) { EngineFileMayHaveChanged(*static_cast<std::uint64_t*>(count)); }
std::shared_ptr<Database::Connection> TakeParkedConnection(const std::string& path, bool exclusive, bool readOnly,
                                                           const std::optional<FileId>& id);

// Column `i` of the statement's current row as a Value.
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

}  // namespace

// Named, not anonymous: the readers' lambdas capture a kept statement, and
// a type of an anonymous namespace held by them is warned about when this file
// is compiled within a unit of several files.
namespace engine_detail {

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
}  // namespace engine_detail
using engine_detail::KeptStatement;

namespace {

// The first column of the first row of a one-row query run through the
// connection's kept statements: opening and closing a connection asks the
// same few questions every time.
std::int64_t KeptFirstValue(Database::Connection& c, const std::string& sql) {
    KeptStatement st(c, sql);
    return st.Step() ? st.Int64(0) : -1;
}

std::vector<Database::Connection*>& OpenConnections() {
    static std::vector<Database::Connection*> list;
    return list;
}
bool g_pending = false;
}  // namespace

// A series of readings begins and ends a transaction each time: its
// statements are kept as the queries are.
void Database::Connection::Begin(bool readsOnly) {
    NoteUsing(path);
    Engine([&] { KeptFirstValue(*this, "BEGIN"); });
    inTransaction = true;
    if (!readsOnly && !holdsOperator) {
        holdsOperator = true;
        HoldOperator(false);
    }
}
void Database::Connection::Commit() {
    NoteUsing(path);
    Engine([&] { KeptFirstValue(*this, "COMMIT"); });
    inTransaction = false;
}
void Database::Connection::Rollback() {
    inTransaction = false;
    NoteUsing(path);
    Engine([&] { KeptFirstValue(*this, "ROLLBACK"); });
}


namespace Workspace {
bool Pending() { return g_pending; }

void BeginTransaction() {
    for (auto* c : OpenConnections())
        if (!c->inTransaction) c->Begin();
    g_pending = true;
}

void CommitTransaction() {
    for (auto* c : OpenConnections())
        if (c->inTransaction) c->Commit();
    g_pending = false;
}

void RollbackTransaction() {
    std::optional<DatabaseError> first;
    for (auto* c : OpenConnections()) {
        if (!c->inTransaction) continue;
        try {
            c->Rollback();
        } catch (const DatabaseError& e) {
            if (!first) first = e;
        }
    }
    if (first) throw *first;
    g_pending = false;
}
}  // namespace Workspace

// ---------------------------------------------------------------- database

Database::Database(std::shared_ptr<Connection> conn) : conn_(std::move(conn)) {
    OpenConnections().push_back(conn_.get());
}

Database::Database(Database&&) noexcept = default;
Database& Database::operator=(Database&& other) noexcept {
    if (this != &other) {
        Close();
        conn_ = std::move(other.conn_);
    }
    return *this;
}
Database::~Database() { Close(); }

void Database::Close() {
    if (!conn_) return;
    auto& list = OpenConnections();
    list.erase(std::remove(list.begin(), list.end(), conn_.get()), list.end());
    if (conn_->inTransaction) {
        try {
            conn_->Rollback();
        } catch (const DatabaseError&) {
            // closing the connection drops the work anyway
            conn_->reusable = false;
        }
    }
    const bool heldOperator = std::exchange(conn_->holdsOperator, false);
    ParkConnection(std::move(conn_));
    if (heldOperator) ReleaseOperator(false);
}

bool Database::IsOpen() const { return conn_ != nullptr; }

const std::string& Database::Path() const {
    static const std::string none;
    return conn_ ? conn_->path : none;
}

SQLite::Database& Database::Sql() {
    if (!conn_) throw DatabaseError("Object invalid or no longer set.");
    NoteUsing(conn_->path);
    return *conn_->db;
}

Database Database::Create(const std::string& path) {
    // Create the file ourselves with an exclusive open, so that an existing
    // file is refused and never overwritten, even by a racing creation.
    std::FILE* f = std::fopen(path.c_str(), "wx");
    if (!f) {
        if (errno == EEXIST) throw DatabaseError("Database " + path + " already exists.");
        throw DatabaseError("Cannot create database " + path + ": " + std::strerror(errno));
    }
    std::fclose(f);
    try {
        return Open(path, true, false);
    } catch (...) {
        std::error_code ec;
        std::filesystem::remove(path, ec);
        throw;
    }
}

namespace {

// Waits, with the window kept responsive, for another program to release a
// database; gives up after kLockWaitMs on the program's clock.
int BusyWait(void* data, int count) {
    auto* conn = static_cast<Database::Connection*>(data);
    const auto giveUp = [conn] {
        LockedPath() = conn->path;
        LockedByUs() = std::any_of(OpenConnections().begin(), OpenConnections().end(), [conn](const auto* c) {
            return c != conn && c->device == conn->device && c->inode == conn->inode;
        });
        return 0;
    };
    const std::int64_t now = Clock().Milliseconds();
    if (count == 0) conn->busySince = now;
    if (now - conn->busySince >= kLockWaitMs) return giveUp();
    try {
        PumpEvents();
    } catch (...) {
        return giveUp();  // nothing may unwind through the engine
    }
    return 1;
}

}  // namespace

bool DatabaseFileWritable(const std::string& path) {
    std::error_code ec;
    const auto perms = std::filesystem::status(path, ec).permissions();
    if (ec) return false;
    using std::filesystem::perms;
    if ((perms & (perms::owner_write | perms::group_write | perms::others_write)) == perms::none) return false;
    return ::access(path.c_str(), W_OK) == 0;
}

bool FolderWritable(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::absolute(path, ec).parent_path();
    if (ec || folder.empty()) return false;
    // As for the file: a folder marked read-only for everyone is read-only,
    // whoever asks.
    using std::filesystem::perms;
    const auto p = std::filesystem::status(folder, ec).permissions();
    if (ec || (p & (perms::owner_write | perms::group_write | perms::others_write)) == perms::none) return false;
    return ::access(folder.c_str(), W_OK) == 0;
}

bool DatabaseReadOnly(const std::string& path) { return !DatabaseFileWritable(path) || !FolderWritable(path); }

namespace {

// Whether a write interrupted by a crash left its journal or log beside `path`.
bool LeftUnfinished(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path + "-journal", ec) || std::filesystem::exists(path + "-wal", ec);
}

// The pages a connection keeps in memory. A run stored into all night grows
// without end on disk; its kept connection must not grow with it, nor with
// whatever default the engine was built with.
constexpr char kPageCacheCap[] = "PRAGMA cache_size=-2000";  // KiB

void Prepare(Database::Connection& conn) {
    sqlite3* h = conn.db->getHandle();
    std::uint64_t& count = EngineFileChangeCounts()[FileId{conn.device, conn.inode}];
    sqlite3_commit_hook(h, EngineCommitSeen, &count);
    sqlite3_rollback_hook(h, EngineRollbackSeen, &count);
    sqlite3_exec(h, kPageCacheCap, nullptr, nullptr, nullptr);
    sqlite3_busy_handler(h, BusyWait, &conn);
    sqlite3_create_collation_v2(h, kFoldCollation.data(), SQLITE_UTF8, nullptr, FoldCompare, nullptr);
    for (int args : {2, 3})
        sqlite3_create_function(h, "like", args, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, LikeFunction, nullptr,
                                nullptr);
}

// The first read of a connection, which recovers an interrupted write. Under
// the exclusive option the lock it takes (a writer's holds the file against
// every other connection, a reader's against every writer) is kept from then
// on; it is taken in the normal mode, so that a wait for it holds no lock
// that the other program needs in order to finish.
void FirstRead(Database::Connection& conn, bool exclusive, bool readOnly) {
    if (exclusive) {
        KeptFirstValue(conn, readOnly ? "BEGIN" : "BEGIN EXCLUSIVE");
        KeptFirstValue(conn, "SELECT count(*) FROM sqlite_master");
        KeptFirstValue(conn, "PRAGMA locking_mode=EXCLUSIVE");
        {
            struct Quiet {
                Quiet() { EngineFirstReadCommitting = true; }
                ~Quiet() { EngineFirstReadCommitting = false; }
            } quiet;
            KeptFirstValue(conn, "COMMIT");
        }
        conn.lockKept = true;
    } else {
        KeptFirstValue(conn, "SELECT count(*) FROM sqlite_master");
    }
}

// The regular file `path` names now: its device and inode, and whether it
// is marked writable for anyone; none when it names nothing or no regular file.
struct RegularFile {
    FileId id;
    bool markedWritable = false;
};
std::optional<RegularFile> LookAtRegularFile(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return RegularFile{FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)},
                       (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0};
}

// Connections closed by their Database, still open: opening a file reads its
// whole schema, which cost more than the few reads a load of one sample makes
// of it. An idle connection holds no lock. A few are kept, the latest first.
constexpr std::size_t kParkedConnections = 4;
std::vector<std::shared_ptr<Database::Connection>>& ParkedConnections() {
    static std::vector<std::shared_ptr<Database::Connection>> parked;
    return parked;
}

void ParkConnection(std::shared_ptr<Database::Connection> conn) {
    if (!conn->reusable || !conn->db) return;
    // A cursor left reading when its Database closed holds no lock on the
    // kept connection, and its statement is free for the next use.
    for (auto& [sql, kept] : conn->statements)
        if (kept.lent) {
            sqlite3_reset(kept.st.get());
            sqlite3_clear_bindings(kept.st.get());
            kept.lent = false;
        }
    // An exclusive connection lets go of its lock: the normal mode, then a
    // read, which ends by releasing it. The read of the schema version is
    // that read: it opens a read of the file and ends it.
    int version = -1;
    try {
        if (conn->exclusive) KeptFirstValue(*conn, "PRAGMA locking_mode=NORMAL");
        conn->lockKept = false;
        conn->readings = 0;
        conn->readingBegun = false;
        version = static_cast<int>(KeptFirstValue(*conn, "PRAGMA schema_version"));
    } catch (const std::exception&) {
        return;
    }
    if (version < 0) return;
    // A new object, so that the recordsets of the closed Database, which
    // hold the old one weakly, find it gone as before.
    auto kept = std::make_shared<Database::Connection>(std::move(*conn));
    conn.reset();
    kept->SchemaVersionIs(version);
    kept->busySince = 0;
    sqlite3_busy_handler(kept->db->getHandle(), BusyWait, kept.get());
    auto& parked = ParkedConnections();
    parked.insert(parked.begin(), std::move(kept));
    if (parked.size() > kParkedConnections) parked.pop_back();
}

std::shared_ptr<Database::Connection> TakeParkedConnection(const std::string& path, bool exclusive, bool readOnly,
                                                           const std::optional<FileId>& id) {
    auto& parked = ParkedConnections();
    const auto it = std::find_if(parked.begin(), parked.end(), [&](const auto& c) {
        return c->path == path && c->exclusive == exclusive && c->readOnly == readOnly;
    });
    if (it == parked.end()) return nullptr;
    std::shared_ptr<Database::Connection> conn = std::move(*it);
    parked.erase(it);
    // The same file still, not another one written in its place.
    if (!id || id->first != conn->device || id->second != conn->inode) return nullptr;
    // The read a new connection starts with; then whether the schema
    // changed since, when the fields kept of its tables are not sure.
    const int version = Engine([&] {
        FirstRead(*conn, exclusive, readOnly);
        return static_cast<int>(KeptFirstValue(*conn, "PRAGMA schema_version"));
    });
    conn->SchemaVersionIs(version);
    return conn;
}

}  // namespace

Database Database::Open(const std::string& path, bool exclusive, bool readOnly) {
    // One look at the file tells that it is there, which it is and whether
    // it is marked read-only.
    const std::optional<RegularFile> file = LookAtRegularFile(path);
    if (!file) throw DatabaseError("Could not find file " + path + ".");
    const std::optional<FileId> id = file->id;
    // A file the operator may write is always opened for writing, so that the
    // engine can roll back what a crashed writer left half done; reading only
    // is asked of the connection instead. Only a file that cannot be written
    // is opened read-only, and so is one in a folder that cannot be written,
    // where the engine could keep no journal for a write.
    // (The file as DatabaseFileWritable judges it, from the look above.)
    const bool writable = file->markedWritable && ::access(path.c_str(), W_OK) == 0 && FolderWritable(path);
    NoteUsing(path);
    if (writable) {
        if (auto kept = TakeParkedConnection(path, exclusive, readOnly, id)) {
            Database db(std::move(kept));
            if (Workspace::Pending()) db.conn_->Begin();
            return db;
        }
    }
    auto conn = std::make_shared<Connection>();
    conn->path = path;
    conn->reusable = writable;
    conn->exclusive = exclusive;
    conn->readOnly = readOnly;
    std::tie(conn->device, conn->inode) = file->id;
    Engine([&] {
        // The program reaches its files from one thread only: the engine's
        // lock around every call on a connection, taken twice for each value
        // read, guards against nothing here.
        conn->db = std::make_unique<SQLite::Database>(
            path, (writable ? SQLite::OPEN_READWRITE : SQLite::OPEN_READONLY) | SQLite::OPEN_NOMUTEX);
        Prepare(*conn);
        try {
            FirstRead(*conn, exclusive, readOnly);
        } catch (const SQLite::Exception& e) {
            if (!writable && e.getErrorCode() != SQLITE_BUSY && LeftUnfinished(path))
                throw DatabaseError("The database file " + path +
                                    " was left unfinished by a program that stopped while writing it, and it is "
                                    "read-only, so it cannot be repaired. Allow writing to it and try again.");
            throw;
        }
        if (readOnly) conn->db->exec("PRAGMA query_only=1");
    });
    Database db(std::move(conn));
    if (Workspace::Pending()) db.conn_->Begin();
    return db;
}

std::uint64_t Database::ChangeCount() {
    if (!conn_) throw DatabaseError("Object invalid or no longer set.");
    NoteUsing(conn_->path);
    const std::int64_t version = Engine([&] { return KeptFirstValue(*conn_, "PRAGMA data_version"); });
    std::uint64_t& count = EngineFileChangeCounts()[FileId{conn_->device, conn_->inode}];
    // A connection asking for the first time has seen nothing the file went
    // through before: another program may have written it since any other
    // connection of ours last looked.
    if (conn_->dataVersionSeen != version) {
        conn_->dataVersionSeen = version;
        EngineFileMayHaveChanged(count);
    }
    return KnownChangeCount();
}

std::uint64_t Database::KnownChangeCount() const {
    if (!conn_) throw DatabaseError("Object invalid or no longer set.");
    std::uint64_t& count = EngineFileChangeCounts()[FileId{conn_->device, conn_->inode}];
    for (const Database::Connection* c : OpenConnections())
        if (c->device == conn_->device && c->inode == conn_->inode && c->db &&
            sqlite3_txn_state(c->db->getHandle(), nullptr) == SQLITE_TXN_WRITE)
            EngineFileMayHaveChanged(count);
    return count;
}

bool Database::StillNamesItsFile() const {
    if (!conn_) return false;
    const std::optional<RegularFile> file = LookAtRegularFile(conn_->path);
    return file && file->id.first == conn_->device && file->id.second == conn_->inode;
}

void Database::BeginReading() {
    if (!conn_) throw DatabaseError("Object invalid or no longer set.");
    NoteUsing(conn_->path);
    Engine([&] {
        if (!conn_->inTransaction) {
            // A writer's exclusive lock is taken as an Open takes it. A
            // reader's is the read transaction's own: its first read takes
            // the lock (a wait for it holds none), rolls back what a crashed
            // writer left, and keeps the lock until EndReading, as the
            // exclusive option keeps it; so does the normal option's.
            if (conn_->exclusive && !conn_->readOnly) FirstRead(*conn_, true, false);
            conn_->Begin(true);
            conn_->readingBegun = true;
        }
        ++conn_->readings;
        try {
            const int version = static_cast<int>(KeptFirstValue(*conn_, "PRAGMA schema_version"));
            conn_->SchemaVersionIs(version);
        } catch (...) {
            // A reading that could not begin leaves no transaction behind.
            --conn_->readings;
            if (conn_->readings == 0 && std::exchange(conn_->readingBegun, false)) {
                try {
                    conn_->Rollback();
                } catch (const DatabaseError&) {
                }
            }
            throw;
        }
    });
}

void Database::EndReading() {
    if (!conn_) return;
    NoteUsing(conn_->path);
    // A reading within another ends with it.
    if (conn_->readings > 0) --conn_->readings;
    if (conn_->readings == 0 && std::exchange(conn_->readingBegun, false) && conn_->inTransaction) conn_->Commit();
    // The normal mode, then a read, which ends by releasing the lock.
    if (conn_->lockKept)
        Engine([&] {
            KeptFirstValue(*conn_, "PRAGMA locking_mode=NORMAL");
            conn_->lockKept = false;
            conn_->SchemaVersionIs(static_cast<int>(KeptFirstValue(*conn_, "PRAGMA schema_version")));
        });
}

ReadTransaction::ReadTransaction(Database& db) {
    if (!db.conn_) throw DatabaseError("Object invalid or no longer set.");
    if (db.conn_->inTransaction) return;
    db.conn_->Begin(true);
    conn_ = db.conn_;
}

ReadTransaction::~ReadTransaction() {
    // Only reads were made: ending the transaction gives up the lock and
    // can lose nothing, so a failure to end it is rolled back.
    const std::shared_ptr<Database::Connection> c = conn_.lock();
    if (!c || !c->inTransaction) return;
    try {
        c->Commit();
    } catch (const DatabaseError&) {
        try {
            c->Rollback();
        } catch (const DatabaseError&) {
        }
    }
}

std::vector<std::string> Database::TableNames() {
    return Engine([&] {
        std::vector<std::string> names;
        SQLite::Statement st(Sql(), "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid");
        while (st.executeStep()) {
            std::string n = st.getColumn(0).getString();
            if (!IsInternalTable(n)) names.push_back(std::move(n));
        }
        return names;
    });
}

bool Database::HasTable(std::string_view table) {
    return Engine([&] {
        SQLite::Statement st(Sql(), "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE");
        st.bind(1, std::string(table));
        st.executeStep();
        return st.getColumn(0).getInt() > 0;
    });
}

const std::vector<FieldDef>& Database::CachedFields(std::string_view table) {
    if (!conn_) throw DatabaseError("Object invalid or no longer set.");
    // Kept under the schema version they were read at, as the index columns
    // are: another connection may have changed the schema since, also
    // between two readings of this one.
    Engine([&] { conn_->SchemaVersionIs(static_cast<int>(KeptFirstValue(*conn_, "PRAGMA schema_version"))); });
    const std::string key = Upper(table);
    const auto read = [&] {
        return Engine([&] {
            std::vector<FieldDef> list;
            SQLite::Statement st(Sql(), "SELECT name, type FROM pragma_table_info(?) ORDER BY cid");
            st.bind(1, std::string(table));
            while (st.executeStep())
                list.push_back(FieldFromDeclared(st.getColumn(0).getString(), st.getColumn(1).getString()));
            return list;
        });
    };
    if (auto it = conn_->fields.find(key); it != conn_->fields.end()) {
        CheckKept("The fields of a table kept while the schema is unchanged",
                  [&](KeptComparison& c) { c.Compare(std::string(table), it->second, read()); });
        return it->second;
    }
    if (!HasTable(table))
        throw DatabaseError("The table " + std::string(table) + " does not exist in " + Path() + ".");
    return conn_->fields[key] = read();
}

std::vector<FieldDef> Database::Fields(std::string_view table) { return CachedFields(table); }

bool Database::HasField(std::string_view table, std::string_view field) {
    for (const auto& f : CachedFields(table))
        if (MiscStringsAreSame(f.Name, field)) return true;
    return false;
}

std::vector<IndexDef> Database::Indexes(std::string_view table) {
    return Engine([&] {
        std::vector<IndexDef> list;
        SQLite::Statement st(Sql(),
                             "SELECT il.name, il.\"unique\", ii.name FROM pragma_index_list(?) AS il, "
                             "pragma_index_info(il.name) AS ii WHERE il.origin = 'c' ORDER BY il.seq DESC");
        st.bind(1, std::string(table));
        while (st.executeStep()) {
            IndexDef ix;
            ix.Name = st.getColumn(0).getString();
            ix.Unique = st.getColumn(1).getInt() != 0;
            ix.Field = st.getColumn(2).getString();
            list.push_back(ix);
        }
        // A primary index is a unique one whose column refuses Null.
        for (auto& ix : list) {
            if (!ix.Unique) continue;
            SQLite::Statement nn(Sql(), "SELECT \"notnull\" FROM pragma_table_info(?) WHERE name = ? COLLATE NOCASE");
            nn.bind(1, std::string(table));
            nn.bind(2, ix.Field);
            if (nn.executeStep() && nn.getColumn(0).getInt() != 0) ix.Primary = true;
        }
        return list;
    });
}

void Database::TouchTable(std::string_view table, bool created) {
    Engine([&] {
        Sql().exec("CREATE TABLE IF NOT EXISTS " + Quote(kDatesTable) +
                   " (Name VARCHAR(64) COLLATE NOCASE PRIMARY KEY, DateCreated DATETIME, LastUpdated DATETIME)");
        const double now = Clock().Now();
        if (created) {
            SQLite::Statement st(Sql(), "INSERT OR REPLACE INTO " + Quote(kDatesTable) +
                                            " (Name, DateCreated, LastUpdated) VALUES (?, ?, ?)");
            st.bind(1, std::string(table));
            st.bind(2, now);
            st.bind(3, now);
            st.exec();
        } else {
            SQLite::Statement st(Sql(), "UPDATE " + Quote(kDatesTable) + " SET LastUpdated = ? WHERE Name = ?");
            st.bind(1, now);
            st.bind(2, std::string(table));
            st.exec();
        }
    });
}

namespace {
double TableDate(Database& db, std::string_view table, const char* column) {
    if (!db.HasTable(table))
        throw DatabaseError("The table " + std::string(table) + " does not exist in " + db.Path() + ".");
    return Engine([&] {
        if (!db.HasTable(kDatesTable)) return 0.0;
        SQLite::Statement st(db.Sql(), std::string("SELECT ") + column + " FROM " + Quote(kDatesTable) + " WHERE Name = ?");
        st.bind(1, std::string(table));
        return st.executeStep() ? st.getColumn(0).getDouble() : 0.0;
    });
}
}  // namespace

double Database::DateCreated(std::string_view table) { return TableDate(*this, table, "DateCreated"); }
double Database::LastUpdated(std::string_view table) { return TableDate(*this, table, "LastUpdated"); }

void Database::CreateTable(const TableDef& def) {
    if (def.Fields.empty()) throw DatabaseError("Table " + def.Name + " has no fields.");
    std::string sql = "CREATE TABLE " + Quote(def.Name) + " (";
    for (std::size_t i = 0; i < def.Fields.size(); ++i) {
        const auto& f = def.Fields[i];
        if (f.Type == FieldType::Text && f.Size <= 0)
            throw DatabaseError("Text field " + f.Name + " has no size.");
        if (i) sql += ", ";
        sql += Quote(f.Name) + " " + DeclaredType(f);
        for (const auto& ix : def.Indexes)
            if (ix.Primary && MiscStringsAreSame(ix.Field, f.Name)) {
                sql += " NOT NULL";
                break;
            }
    }
    sql += ")";
    Engine([&] {
        SQLite::Savepoint sp(Sql(), "CreateTable");
        Sql().exec(sql);
        for (const auto& ix : def.Indexes) {
            Sql().exec(std::string("CREATE ") + (ix.Primary || ix.Unique ? "UNIQUE " : "") + "INDEX " +
                       Quote(ix.Name) + " ON " + Quote(def.Name) + " (" + Quote(ix.Field) + ")");
        }
        TouchTable(def.Name, true);
        sp.release();
    });
    conn_->fields.erase(Upper(def.Name));
}

void Database::AddField(std::string_view table, const FieldDef& field) {
    if (!HasTable(table))
        throw DatabaseError("The table " + std::string(table) + " does not exist in " + Path() + ".");
    Engine([&] {
        SQLite::Savepoint sp(Sql(), "AddField");
        Sql().exec("ALTER TABLE " + Quote(table) + " ADD COLUMN " + Quote(field.Name) + " " + DeclaredType(field));
        TouchTable(table, false);
        sp.release();
    });
    conn_->fields.erase(Upper(table));
}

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

// ---------------------------------------------------------------- recordsets

struct Recordset::Impl {
    struct Row {
        std::int64_t rowid = 0;
        std::vector<Value> values;
    };
    enum class Mode { None, Adding, Editing };

    std::weak_ptr<Database::Connection> conn;
    std::string table;          // empty: a read-only snapshot
    static std::shared_ptr<const ColumnLayout> NoColumns() {
        static const auto none = std::make_shared<const ColumnLayout>(std::vector<std::string>{}, nullptr);
        return none;
    }
    std::shared_ptr<const ColumnLayout> layout = NoColumns();
    // Into the layout's asked columns: the one this recordset tries first.
    mutable std::size_t nextAsked = 0;
    void ForgetAsked() { nextAsked = 0; }
    std::vector<Row> rows;
    long pos = 0;
    std::string pendingLoad;  // a table recordset reads its records when first moved or read
    bool deleted = false;  // the current record was deleted
    Mode mode = Mode::None;
    std::vector<Value> buffer;
    std::vector<bool> dirty;

    SQLite::Database& Sql() const {
        auto c = conn.lock();
        if (!c) throw DatabaseError("Object invalid or no longer set.");
        NoteUsing(c->path);
        return *c->db;
    }
    bool Updatable() const { return !table.empty(); }
    long Count() const {
        const_cast<Impl*>(this)->Ensure();
        return static_cast<long>(rows.size());
    }
    void Ensure() {
        if (pendingLoad.empty()) return;
        std::string sql = std::move(pendingLoad);
        pendingLoad.clear();
        // Held, not copied: the load may put another layout in its place.
        const std::shared_ptr<const ColumnLayout> keep = layout;
        Load(sql, {}, &keep->defs);
    }

    int Column(std::string_view name) const {
        const int c = layout->FindIfAny(name, nextAsked);
        if (c >= 0) return c;
        const auto at = conn.lock();
        throw MissingColumn(std::string(name), table, at ? at->path : std::string("?"));
    }
    // The value of a column of the current record, where it is kept: the
    // typed reads convert it from there, so a load of a hundred columns
    // copies no text it does not keep.
    const Value& At(std::string_view name) const {
        const int c = Column(name);
        if (mode != Mode::None) return buffer[static_cast<std::size_t>(c)];
        return Current().values[static_cast<std::size_t>(c)];
    }
    const std::vector<std::string>& names() const { return layout->names; }
    const std::vector<FieldDef>& defs() const { return layout->defs; }
    const Row& Current() const {
        const_cast<Impl*>(this)->Ensure();
        if (deleted) throw DatabaseError("Record is deleted.");
        if (pos < 0 || pos >= Count()) throw DatabaseError("No current record.");
        return rows[static_cast<std::size_t>(pos)];
    }
    void SetColumns(std::vector<std::string> list, const std::vector<FieldDef>* tableFields) {
        ForgetAsked();
        layout = std::make_shared<const ColumnLayout>(std::move(list), tableFields);
    }
    // The layout of `sql` as the connection last built it, when it still fits.
    void SetColumns(Database::Connection& c, const std::string& sql, std::vector<std::string> list,
                    const std::vector<FieldDef>* tableFields) {
        auto& kept = c.layouts[sql];
        if (!kept || !kept->Fits(list, tableFields)) kept = std::make_shared<const ColumnLayout>(std::move(list), tableFields);
        if (kept != layout) ForgetAsked();
        layout = kept;
    }

    // Runs `sql`, whose first column is the rowid when the set is table-bound.
    void Load(const std::string& sql, const Params& params, const std::vector<FieldDef>* tableFields) {
        Engine([&] {
            const std::string text = WithFoldedText(sql, params);
            auto c = conn.lock();
            if (!c) throw DatabaseError("Object invalid or no longer set.");
            NoteUsing(c->path);
            KeptStatement st(*c, text);
            st.BindAll(params);
            // The columns are asked after the first step, which prepares
            // the statement again when the schema changed.
            bool more = st.Step();
            const int first = Updatable() ? 1 : 0;
            const int count = st.ColumnCount();
            // A query run again mostly finds its columns as they were: only
            // when they are not are their names copied into a new layout.
            const auto& kept = c->layouts[text];
            if (kept && kept->Fits(first, count, [&](int i) { return st.RawColumnName(i); }, tableFields)) {
                if (kept != layout) ForgetAsked();
                layout = kept;
            } else {
                std::vector<std::string> cols;
                for (int i = first; i < count; ++i) cols.emplace_back(st.ColumnName(i));
                SetColumns(*c, text, std::move(cols), tableFields);
            }
            rows.clear();
            for (; more; more = st.Step()) {
                Row r;
                if (Updatable()) r.rowid = st.Int64(0);
                r.values.reserve(static_cast<std::size_t>(count - first));
                for (int i = first; i < count; ++i) r.values.push_back(st.Column(i));
                rows.push_back(std::move(r));
            }
        });
        pos = 0;
        deleted = false;
        mode = Mode::None;
    }

    Row Reload(std::int64_t rowid) const {
        return Engine([&] {
            SQLite::Statement st(Sql(), "SELECT * FROM " + Quote(table) + " WHERE rowid = ?");
            st.bind(1, static_cast<int64_t>(rowid));
            Row r;
            r.rowid = rowid;
            if (st.executeStep()) {
                for (std::size_t i = 0; i < names().size(); ++i) {
                    // The columns of the stored row, matched by name to this set.
                    for (int c = 0; c < st.getColumnCount(); ++c)
                        if (MiscStringsAreSame(st.getColumnName(c), names()[i])) {
                            r.values.push_back(ColumnValue(st.getColumn(c)));
                            break;
                        }
                    if (r.values.size() <= i) r.values.emplace_back();
                }
            }
            return r;
        });
    }
};

namespace {
// The column of the index `indexName` of `table`; the error there is none.
std::string IndexColumn(Database::Connection& c, const std::string& table, std::string_view indexName) {
    std::string column = Engine([&] {
        NoteUsing(c.path);
        // A load of every sample seeks by the same index: its column is read
        // once, and again after any change of the file's schema.
        const std::int64_t version = KeptFirstValue(c, "PRAGMA schema_version");
        if (version != c.indexColumnsVersion) {
            c.indexColumns.clear();
            c.indexColumnsVersion = version;
        }
        std::string key = table;
        key += '\0';
        key += indexName;
        if (const auto kept = c.indexColumns.find(key); kept != c.indexColumns.end()) return kept->second;
        KeptStatement st(c,
                         "SELECT ii.name FROM pragma_index_list(?) AS il, pragma_index_info(il.name) AS ii "
                         "WHERE il.name = ? COLLATE NOCASE");
        st.BindAll({table, std::string(indexName)});
        std::string found = st.Step() ? st.Column(0).Text() : std::string();
        if (!found.empty()) c.indexColumns.emplace(std::move(key), found);
        return found;
    });
    if (column.empty())
        throw DatabaseError(std::string(indexName) + " isn't an index of table " + table + " in " + c.path + ".");
    return column;
}
}  // namespace

Recordset::Recordset(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Recordset::Recordset(Recordset&&) noexcept = default;
Recordset& Recordset::operator=(Recordset&&) noexcept = default;
Recordset::~Recordset() = default;

Recordset Database::OpenTable(std::string_view table) {
    const auto& fields = CachedFields(table);
    auto impl = std::make_unique<Recordset::Impl>();
    impl->conn = conn_;
    impl->table = std::string(table);
    std::vector<std::string> names;
    for (const auto& f : fields) names.push_back(f.Name);
    // Kept under a key no SQL text can have, beside the layouts of queries.
    impl->SetColumns(*conn_, std::string(1, '\0') + std::string(table), std::move(names), &fields);
    impl->pendingLoad = "SELECT rowid, * FROM " + Quote(table) + " ORDER BY rowid";
    return Recordset(std::move(impl));
}

Recordset Database::Select(std::string_view sql, const Params& params) {
    auto impl = std::make_unique<Recordset::Impl>();
    impl->conn = conn_;
    std::string text(sql);
    // "SELECT T.* FROM T ..." selects whole records of one table: such a
    // selection can be edited, so it carries each record's rowid.
    const std::string up = UCase(text);
    std::size_t p = up.find_first_not_of(" \t\r\n");
    if (p != std::string::npos && up.compare(p, 7, "SELECT ") == 0) {
        std::size_t a = up.find_first_not_of(' ', p + 7);
        std::size_t dot = up.find(".*", a);
        if (a != std::string::npos && dot != std::string::npos) {
            std::string t1 = text.substr(a, dot - a);
            std::size_t f = up.find_first_not_of(' ', dot + 2);
            if (f != std::string::npos && up.compare(f, 5, "FROM ") == 0) {
                std::size_t b = up.find_first_not_of(' ', f + 5);
                std::size_t e = b == std::string::npos ? b : up.find_first_of(" \t\r\n", b);
                std::string t2 = text.substr(b, e == std::string::npos ? std::string::npos : e - b);
                const bool plain = !t1.empty() && std::all_of(t1.begin(), t1.end(), [](char c) {
                    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
                });
                if (plain && MiscStringsAreSame(t1, t2)) {
                    impl->table = t1;
                    text = text.substr(0, a) + Quote(t1) + ".rowid AS " + Quote(kRowIdColumn) + ", " + text.substr(a);
                }
            }
        }
    }
    const std::vector<FieldDef>* fields = impl->table.empty() ? nullptr : &CachedFields(impl->table);
    impl->Load(text, params, fields);
    return Recordset(std::move(impl));
}

bool Recordset::Bof() const {
    impl_->Ensure();
    return impl_->rows.empty() || (impl_->pos < 0 && !impl_->deleted); }
bool Recordset::Eof() const {
    impl_->Ensure();
    return impl_->rows.empty() || impl_->pos >= impl_->Count(); }
long Recordset::RecordCount() const { return impl_->Count(); }

void Recordset::MoveFirst() {
    impl_->Ensure();
    if (impl_->rows.empty()) throw DatabaseError("No current record.");
    impl_->deleted = false;
    impl_->pos = 0;
}
void Recordset::MoveLast() {
    impl_->Ensure();
    if (impl_->rows.empty()) throw DatabaseError("No current record.");
    impl_->deleted = false;
    impl_->pos = impl_->Count() - 1;
}
void Recordset::MoveNext() {
    if (Eof() && !impl_->deleted) throw DatabaseError("No current record.");
    impl_->deleted = false;
    ++impl_->pos;
}
void Recordset::MovePrevious() {
    if (Bof()) throw DatabaseError("No current record.");
    if (!impl_->deleted) --impl_->pos;
    impl_->deleted = false;
}

void Recordset::Seek(std::string_view indexName, const Value& key) {
    if (!impl_->Updatable()) throw DatabaseError("Operation is not supported for this type of object.");
    impl_->Sql();  // fails on a closed connection
    const std::string column = IndexColumn(*impl_->conn.lock(), impl_->table, indexName);
    const int c = impl_->Column(column);
    const Value k = ToColumn(impl_->defs()[static_cast<std::size_t>(c)], key);
    // Held, not copied: the load may put another layout in its place.
    const std::shared_ptr<const ColumnLayout> keep = impl_->layout;
    impl_->pendingLoad.clear();
    impl_->Load("SELECT rowid, * FROM " + Quote(impl_->table) + " WHERE " + Quote(column) + " = ? ORDER BY rowid",
                {k}, &keep->defs);
    noMatch_ = impl_->rows.empty();
}

namespace {
std::set<std::int64_t> Matching(Database::Connection& c, const std::string& table, std::string_view criterion,
                                const Params& params) {
    return Engine([&] {
        std::set<std::int64_t> ids;
        KeptStatement st(c, "SELECT rowid FROM " + Quote(table) + " WHERE (" + WithFoldedText(criterion, params) + ")");
        st.BindAll(params);
        while (st.Step()) ids.insert(st.Int64(0));
        return ids;
    });
}
}  // namespace

void Recordset::FindFirst(std::string_view criterion, const Params& params) {
    if (!impl_->Updatable()) throw DatabaseError("Operation is not supported for this type of object.");
    impl_->Ensure();
    impl_->Sql();  // fails on a closed connection
    const auto ids = Matching(*impl_->conn.lock(), impl_->table, criterion, params);
    for (long i = 0; i < impl_->Count(); ++i)
        if (ids.count(impl_->rows[static_cast<std::size_t>(i)].rowid)) {
            impl_->pos = i;
            noMatch_ = false;
            return;
        }
    noMatch_ = true;
}

void Recordset::FindNext(std::string_view criterion, const Params& params) {
    if (!impl_->Updatable()) throw DatabaseError("Operation is not supported for this type of object.");
    impl_->Ensure();
    impl_->Sql();  // fails on a closed connection
    const auto ids = Matching(*impl_->conn.lock(), impl_->table, criterion, params);
    for (long i = std::max(0L, impl_->pos + 1); i < impl_->Count(); ++i)
        if (ids.count(impl_->rows[static_cast<std::size_t>(i)].rowid)) {
            impl_->pos = i;
            noMatch_ = false;
            return;
        }
    noMatch_ = true;
}

bool Recordset::HasField(std::string_view name) const { return impl_->layout->byName.count(name) > 0; }

Value Recordset::Get(std::string_view name) const { return impl_->At(name); }

std::string Recordset::Text(std::string_view name) const { return impl_->At(name).Text(); }

UnreadableValue::UnreadableValue(std::string reason, std::string table, std::int64_t record, std::string file,
                                 std::string column, std::string stored)
    : DatabaseError((table.empty() ? std::string("A record read from ")
                                   : "Record " + (record ? StrNoBlank(static_cast<double>(record)) + " " : "") +
                                         "of table " + table + " in ") +
                    file + " has " + column + " " + stored + ", which cannot be read: " + reason),
      reason_(std::move(reason)),
      table_(std::move(table)),
      file_(std::move(file)),
      column_(std::move(column)),
      stored_(std::move(stored)),
      record_(record) {}

std::string UnreadableValue::OwnedBy(std::string_view owner) const {
    std::string where;
    if (!table_.empty()) where = " (table " + table_;
    if (record_) where += (where.empty() ? " (record " : ", record ") + StrNoBlank(static_cast<double>(record_));
    if (!where.empty()) where += ")";
    return std::string(owner) + " has " + column_ + " " + stored_ + " in " + file_ + where +
           ", which cannot be read: " + reason_;
}

MissingColumn::MissingColumn(std::string column, std::string table, std::string file)
    : DatabaseError((table.empty() ? "A record read from " + file : "Table " + table + " in " + file) +
                    " has no column " + column),
      column_(std::move(column)),
      table_(std::move(table)),
      file_(std::move(file)) {}

std::string MissingColumn::OwnedBy(std::string_view owner) const {
    return std::string(owner) + " cannot be read from " + file_ + ": " +
           (table_.empty() ? std::string("it has") : "table " + table_ + " has") + " no column " + column_;
}

std::string DatabaseReason(const DatabaseError& e) {
    if (const auto* unreadable = dynamic_cast<const UnreadableValue*>(&e)) return unreadable->Reason();
    std::string reason = e.what();
    if (!reason.empty() && reason.back() == '.') reason.pop_back();
    return reason;
}

namespace {
// The number a typed read converts, or why it cannot: the engine's reason,
// with no place named yet.
std::optional<std::string> NumberFault(const Value& v, std::string_view name, double low, double high, bool whole,
                                       double& d) {
    if (v.IsNull()) return "Invalid use of Null in field " + std::string(name);
    try {
        d = v.IsText() ? TextToNumber(std::get<std::string>(v.raw()), name) : v.Number();
    } catch (const DatabaseError& e) {
        return DatabaseReason(e);
    }
    // "NaN" or "inf" stored as text (or an infinity stored as a number) is no
    // value of any column type: never let it pass as a number.
    if (!std::isfinite(d)) return "Data type conversion error in field " + std::string(name);
    if (whole) d = std::nearbyint(d);
    if (d < low || d > high) return "Overflow reading field " + std::string(name);
    return std::nullopt;
}

// The ranges of the typed reads.
struct TypedRange {
    double low, high;
    bool whole;
};
constexpr TypedRange kIntegerRange{-32768.0, 32767.0, true};
constexpr TypedRange kLongRange{-2147483648.0, 2147483647.0, true};
// The largest magnitude that still rounds to a finite single.
const TypedRange kSingleRange{-std::nextafter(kSingleOverflow, 0.0), std::nextafter(kSingleOverflow, 0.0), false};
// A day count of a date: the first day of year 100 to the last of year 9999.
constexpr TypedRange kDateRange{-657434.0, 2958465.999999, false};
constexpr TypedRange kDoubleRange{-std::numeric_limits<double>::max(), std::numeric_limits<double>::max(), false};

double StoredNumber(const Value& v, const StoredPlace& at, std::string_view column, const TypedRange& range) {
    double d = 0;
    std::optional<std::string> fault = NumberFault(v, column, range.low, range.high, range.whole, d);
    if (!fault) return d;
    throw UnreadableValue(std::move(*fault), at.Table, at.Record, at.File, std::string(column), StoredValueText(v));
}
}  // namespace

std::int16_t StoredInteger(const Value& v, const StoredPlace& at, std::string_view column) {
    return static_cast<std::int16_t>(StoredNumber(v, at, column, kIntegerRange));
}
std::int32_t StoredLong(const Value& v, const StoredPlace& at, std::string_view column) {
    return static_cast<std::int32_t>(StoredNumber(v, at, column, kLongRange));
}
float StoredSingle(const Value& v, const StoredPlace& at, std::string_view column) {
    return static_cast<float>(StoredNumber(v, at, column, kSingleRange));
}
double StoredDate(const Value& v, const StoredPlace& at, std::string_view column) {
    return StoredNumber(v, at, column, kDateRange);
}
double StoredDouble(const Value& v, const StoredPlace& at, std::string_view column) {
    return StoredNumber(v, at, column, kDoubleRange);
}

// Reads a column as a number within [low, high] (rounded first when `whole`).
double Recordset::Number(std::string_view name, double low, double high, bool whole) const {
    const Value& v = impl_->At(name);
    double d = 0;
    if (!NumberFault(v, name, low, high, whole, d)) return d;
    // The place is worked out only for a refusal.
    const auto c = impl_->conn.lock();
    const bool stored = impl_->mode == Impl::Mode::None && impl_->Updatable();
    return StoredNumber(v, {impl_->table, stored ? impl_->Current().rowid : 0, c ? c->path : std::string("?")}, name,
                        {low, high, whole});
}

std::int16_t Recordset::Integer(std::string_view name) const {
    return static_cast<std::int16_t>(Number(name, kIntegerRange.low, kIntegerRange.high, true));
}

std::int32_t Recordset::Long(std::string_view name) const {
    return static_cast<std::int32_t>(Number(name, kLongRange.low, kLongRange.high, true));
}

float Recordset::Single(std::string_view name) const {
    return static_cast<float>(Number(name, kSingleRange.low, kSingleRange.high, false));
}

double Recordset::Date(std::string_view name) const { return Number(name, kDateRange.low, kDateRange.high, false); }

// ---------------------------------------------------------------- cursors

struct RecordCursor::Impl {
    std::weak_ptr<Database::Connection> conn;
    Database::Connection* c = nullptr;  // while conn lives
    std::string table;
    std::optional<KeptStatement> st;
    std::shared_ptr<const ColumnLayout> layout;
    mutable std::size_t nextAsked = 0;
    bool started = false;  // Next was asked
    bool onRow = false;
    sqlite3_stmt* raw = nullptr;  // st's
    int columns = 0;  // the layout's

    ~Impl() {
        if (st && conn.expired()) st->Abandon();
    }

    // Runs `sql`, whose first column is the rowid, up to its first row.
    void Run(Database& db, std::string_view tableName, const std::string& sql, const Params& params) {
        conn = db.conn_;
        c = db.conn_.get();
        table = std::string(tableName);
        Engine([&] {
            const std::string text = WithFoldedText(sql, params);
            NoteUsing(c->path);
            st.emplace(*c, text);
            st->BindAll(params);
            // The columns are asked after the first step, which prepares
            // the statement again when the schema changed.
            onRow = st->Step();
            raw = st->Raw();
            // A kept statement not prepared again since a cursor last read
            // its columns has them still: a load runs the same few queries
            // for every sample, with a hundred columns to compare.
            Database::Connection::Kept* entry = st->Entry();
            const int preparedAgain = sqlite3_stmt_status(raw, SQLITE_STMTSTATUS_REPREPARE, 0);
            if (entry && entry->cursorLayout && entry->preparedAgain == preparedAgain) {
                layout = entry->cursorLayout;
            } else {
                const int count = st->ColumnCount();
                auto& kept = c->layouts[text];
                if (!kept || !kept->Fits(1, count, [&](int i) { return st->RawColumnName(i); }, nullptr)) {
                    std::vector<std::string> cols;
                    for (int i = 1; i < count; ++i) cols.emplace_back(st->ColumnName(i));
                    kept = std::make_shared<const ColumnLayout>(std::move(cols), nullptr);
                }
                layout = kept;
                if (entry) {
                    entry->cursorLayout = kept;
                    entry->preparedAgain = preparedAgain;
                }
            }
            columns = static_cast<int>(layout->names.size());
        });
    }

    // The statement's column of `f` on the current record.
    int At(const CursorField& f) const {
        if (!started || !onRow) throw DatabaseError("No current record.");
        if (f.Position < 0 || f.Position >= columns)
            throw MissingColumn(std::string(f.Name), table, conn.expired() ? std::string("?") : c->path);
        return f.Position + 1;
    }
    StoredPlace Place() const {
        return {table, sqlite3_column_int64(st->Raw(), 0), conn.expired() ? std::string("?") : c->path};
    }
    // The value of `f` converted or refused as every typed read does.
    [[gnu::noinline]] double StoredNumberAt(const CursorField& f, const TypedRange& range) const {
        const int at = At(f);
        return StoredNumber(StatementValue(raw, at), Place(), f.Name, range);
    }
};

namespace {
// "SELECT "T".rowid AS "__rowid", "T".* FROM "T" WHERE <where>"
std::string CursorSql(std::string_view table, std::string_view where) {
    const std::string t = Quote(table), rowid = Quote(kRowIdColumn);
    std::string sql;
    sql.reserve(40 + 3 * t.size() + rowid.size() + where.size());
    sql.append("SELECT ").append(t).append(".rowid AS ").append(rowid).append(", ").append(t).append(".* FROM ");
    sql.append(t).append(" WHERE ").append(where);
    return sql;
}
}  // namespace

RecordCursor::RecordCursor(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
RecordCursor::RecordCursor(RecordCursor&&) noexcept = default;
RecordCursor& RecordCursor::operator=(RecordCursor&&) noexcept = default;
RecordCursor::~RecordCursor() = default;

RecordCursor::RecordCursor(Database& db, std::string_view table, std::string_view where, const Params& params)
    : impl_(std::make_unique<Impl>()) {
    db.CachedFields(table);  // a missing table is refused as a selection of it is
    impl_->Run(db, table, CursorSql(table, where), params);
}

RecordCursor RecordCursor::Seek(Database& db, std::string_view table, std::string_view indexName, const Value& key) {
    const std::vector<FieldDef>& fields = db.CachedFields(table);
    const std::string name(table);
    const std::string column = IndexColumn(*db.conn_, name, indexName);
    // The key converted to the column's type, as a seek of a table
    // recordset converts it.
    FieldDef def{column, FieldType::Date, 0};
    const ColumnLayout::FoldedLess less;
    const std::string_view wanted = ColumnLayout::Trimmed(column);
    for (const FieldDef& f : fields)
        if (const std::string_view n = ColumnLayout::Trimmed(f.Name); !less(n, wanted) && !less(wanted, n)) {
            def = f;
            break;
        }
    const Value k = ToColumn(def, key);
    auto impl = std::make_unique<Impl>();
    impl->Run(db, table, CursorSql(table, Quote(column) + " = ? ORDER BY rowid"), {k});
    return RecordCursor(std::move(impl));
}

bool RecordCursor::Next() {
    Impl& m = *impl_;
    if (!m.started) {
        m.started = true;
        return m.onRow;
    }
    if (!m.onRow) return false;
    if (m.conn.expired()) throw DatabaseError("Object invalid or no longer set.");
    m.onRow = Engine([&] {
        NoteUsing(m.c->path);
        return m.st->Step();
    });
    return m.onRow;
}

CursorField RecordCursor::Field(std::string_view name) const {
    // A column the records lack is refused when it is read, as a
    // recordset refuses it: a load that reads no record of it reads on.
    return {impl_->layout->FindIfAny(name, impl_->nextAsked), name};
}

bool RecordCursor::HasField(std::string_view name) const { return impl_->layout->byName.count(name) > 0; }

// A number as stored is read in place; any value the plain check does not
// pass goes the way of every other typed read, which converts or refuses it.
// The value is found once for its type and its number (each column call
// finds it anew; the value SQLite hands out so is one its lock does not
// guard, which a connection opened without its mutex, as each of ours is,
// reads as any other), and the refusal is kept out of line: a load reads
// thousands of values for every one it refuses.
double RecordCursor::Number(const CursorField& f, double low, double high, bool whole) const {
    const Impl& m = *impl_;
    if (m.started && m.onRow && f.Position >= 0 && f.Position < m.columns) {
        sqlite3_value* v = sqlite3_column_value(m.raw, f.Position + 1);
        const int type = sqlite3_value_type(v);
        if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
            double d = type == SQLITE_INTEGER ? static_cast<double>(sqlite3_value_int64(v)) : sqlite3_value_double(v);
            if (std::isfinite(d)) {
                if (whole) d = std::nearbyint(d);
                if (d >= low && d <= high) return d;
            }
        }
    }
    return m.StoredNumberAt(f, {low, high, whole});
}

std::int16_t RecordCursor::Integer(const CursorField& f) const {
    return static_cast<std::int16_t>(Number(f, kIntegerRange.low, kIntegerRange.high, true));
}
std::int32_t RecordCursor::Long(const CursorField& f) const {
    return static_cast<std::int32_t>(Number(f, kLongRange.low, kLongRange.high, true));
}
float RecordCursor::Single(const CursorField& f) const {
    return static_cast<float>(Number(f, kSingleRange.low, kSingleRange.high, false));
}
double RecordCursor::Date(const CursorField& f) const { return Number(f, kDateRange.low, kDateRange.high, false); }

std::string RecordCursor::Text(const CursorField& f) const {
    const int at = impl_->At(f);
    sqlite3_stmt* st = impl_->raw;
    sqlite3_value* v = sqlite3_column_value(st, at);
    if (sqlite3_value_type(v) == SQLITE_TEXT) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(v));
        return Trim(std::string_view(text ? text : "", static_cast<std::size_t>(sqlite3_value_bytes(v))));
    }
    return StatementValue(st, at).Text();
}

std::string RecordCursor::Shown(const CursorField& f) const {
    return StoredValueText(StatementValue(impl_->st->Raw(), impl_->At(f)));
}

void RefuseUnreadableKeys(Database& db, std::string_view table, std::string_view column) {
    FieldType type = FieldType::Long;
    for (const FieldDef& f : db.Fields(table))
        if (TextsMatch(f.Name, column)) type = f.Type;
    const TypedRange& range = type == FieldType::Integer ? kIntegerRange : kLongRange;
    // Null sorts below every number and a text or blob above: only these
    // few records can hold what the key's type cannot, and the key's index
    // finds them.
    const std::string t(table), c(column);
    // Each end is asked apart: one condition joining them by OR scans the
    // whole table on every sample loaded.
    for (Recordset rs = db.Select("SELECT " + t + ".* FROM " + t + " WHERE rowid IN (SELECT rowid FROM " + t +
                                      " WHERE " + c + " IS NULL UNION ALL SELECT rowid FROM " + t + " WHERE " + c +
                                      " < ? UNION ALL SELECT rowid FROM " + t + " WHERE " + c + " > ?) ORDER BY rowid",
                                  {Value(range.low), Value(range.high)});
         !rs.Eof(); rs.MoveNext()) {
        try {
            if (type == FieldType::Integer) rs.Integer(column);
            else rs.Long(column);
        } catch (const UnreadableValue& e) {
            // Named as the record it is, not as a record of what was being read.
            throw DatabaseError(e.what());
        }
    }
}

void Recordset::AddNew() {
    if (!impl_->Updatable()) throw DatabaseError("Database or object is read-only.");
    impl_->mode = Impl::Mode::Adding;
    impl_->buffer.assign(impl_->names().size(), Value());
    impl_->dirty.assign(impl_->names().size(), false);
}

void Recordset::Edit() {
    if (!impl_->Updatable()) throw DatabaseError("Database or object is read-only.");
    impl_->buffer = impl_->Current().values;
    impl_->dirty.assign(impl_->names().size(), false);
    impl_->mode = Impl::Mode::Editing;
}

void Recordset::Set(std::string_view name, const Value& v) {
    if (impl_->mode == Impl::Mode::None) throw DatabaseError("Update or CancelUpdate without AddNew or Edit.");
    const auto c = static_cast<std::size_t>(impl_->Column(name));
    impl_->buffer[c] = ToColumn(impl_->defs()[c], v);
    impl_->dirty[c] = true;
}

void Recordset::CancelUpdate() { impl_->mode = Impl::Mode::None; }

void Recordset::Update() {
    auto& m = *impl_;
    if (m.mode == Impl::Mode::None) throw DatabaseError("Update or CancelUpdate without AddNew or Edit.");
    std::vector<std::size_t> cols;
    for (std::size_t i = 0; i < m.dirty.size(); ++i)
        if (m.dirty[i]) cols.push_back(i);
    Engine([&] {
        if (m.mode == Impl::Mode::Adding) {
            std::string sql = "INSERT INTO " + Quote(m.table);
            if (cols.empty()) {
                sql += " DEFAULT VALUES";
            } else {
                std::string names, marks;
                for (std::size_t k = 0; k < cols.size(); ++k) {
                    if (k) names += ", ", marks += ", ";
                    names += Quote(m.names()[cols[k]]);
                    marks += "?";
                }
                sql += " (" + names + ") VALUES (" + marks + ")";
            }
            SQLite::Statement st(m.Sql(), sql);
            for (std::size_t k = 0; k < cols.size(); ++k) Bind(st, static_cast<int>(k) + 1, m.buffer[cols[k]]);
            st.exec();
            const std::int64_t id = m.Sql().getLastInsertRowid();
            // The new record joins the set at its end; the position stays.
            if (m.pendingLoad.empty()) m.rows.push_back(m.Reload(id));
        } else {
            auto& row = m.rows[static_cast<std::size_t>(m.pos)];
            if (!cols.empty()) {
                std::string sql = "UPDATE " + Quote(m.table) + " SET ";
                for (std::size_t k = 0; k < cols.size(); ++k) {
                    if (k) sql += ", ";
                    sql += Quote(m.names()[cols[k]]) + " = ?";
                }
                sql += " WHERE rowid = ?";
                SQLite::Statement st(m.Sql(), sql);
                for (std::size_t k = 0; k < cols.size(); ++k) Bind(st, static_cast<int>(k) + 1, m.buffer[cols[k]]);
                st.bind(static_cast<int>(cols.size()) + 1, static_cast<int64_t>(row.rowid));
                st.exec();
            }
            row = m.Reload(row.rowid);
        }
    });
    m.mode = Impl::Mode::None;
}

void Recordset::Delete() {
    auto& m = *impl_;
    if (!m.Updatable()) throw DatabaseError("Database or object is read-only.");
    const auto rowid = m.Current().rowid;
    Engine([&] {
        SQLite::Statement st(m.Sql(), "DELETE FROM " + Quote(m.table) + " WHERE rowid = ?");
        st.bind(1, static_cast<int64_t>(rowid));
        st.exec();
    });
    m.rows.erase(m.rows.begin() + m.pos);
    // The deleted record stays current, unreadable, until a move: the next
    // MoveNext reaches the record that followed it.
    --m.pos;
    m.deleted = true;
}

// ---------------------------------------------------------------- compaction

void Database::CompactInto(const std::string& dest) {
    Engine([&] {
        // A file another tool left in write-ahead mode: fold its log into the
        // file first, so that no log stays beside the name the copy takes.
        if (UCase(Sql().execAndGet("PRAGMA journal_mode").getString()) == "WAL")
            Sql().exec("PRAGMA journal_mode=DELETE");
        SQLite::Statement st(Sql(), "VACUUM INTO ?");
        st.bind(1, dest);
        st.exec();
    });
}

void CompactDatabase(const std::string& source, const std::string& dest) {
    std::error_code ec;
    if (std::filesystem::exists(dest, ec)) throw DatabaseError("Database " + dest + " already exists.");
    Database db = Database::Open(source, true, false);
    db.CompactInto(dest);
}

// The characters of a field's value a message shows.
constexpr std::size_t kShownLength = 64;

std::string StoredValueText(const Recordset& rs, std::string_view name) {
    if (!rs.HasField(name)) return "?";
    return StoredValueText(rs.Get(name));
}

std::string StoredValueText(const RecordCursor& rs, std::string_view name) {
    if (!rs.HasField(name)) return "?";
    return rs.Shown(rs.Field(name));
}

std::string StoredValueText(const Value& v) {
    if (v.IsNull()) return "Null";
    if (!v.IsText()) {
        // An infinity stored as a number, as SQLite itself shows it.
        const double d = v.Number();
        if (std::isinf(d)) return d < 0 ? "-Inf" : "Inf";
        return std::isnan(d) ? "NaN" : StrNoBlank(d);
    }
    const std::string& text = std::get<std::string>(v.raw());
    const bool utf8 = Utf8TextFault(text) != "it is not UTF-8 text";
    std::string shown = "\"";
    for (const char c : text) {
        const auto ch = static_cast<unsigned char>(c);
        if (ch < 0x20 || ch == 0x7F || (ch >= 0x80 && !utf8)) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "<%02X>", ch);
            shown += hex;
        } else {
            shown += c;
        }
    }
    shown += '"';
    if (Utf8Length(shown) > kShownLength) shown = std::string(Utf8Left(shown, kShownLength)) + "...";
    return shown;
}

}  // namespace tarvelin
