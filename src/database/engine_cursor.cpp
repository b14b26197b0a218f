// Cursors: the records of one table that a load reads, one at a time where
// the engine holds them.
#include "database/engine.h"

#include <cmath>

#include "base/text.h"
#include "database/engine_detail.h"
#include "database/stored_values.h"

namespace tarvelin {

using engine_detail::IndexColumn;
using engine_detail::kDateRange;
using engine_detail::kIntegerRange;
using engine_detail::kLongRange;
using engine_detail::kSingleRange;
using engine_detail::StoredNumber;
using engine_detail::TypedRange;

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

}  // namespace tarvelin
