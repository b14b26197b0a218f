// Records: recordsets, their typed reads and writes, and the refusals that
// name a stored value the engine cannot read.
#include "database/engine.h"

#include <cmath>
#include <cstdio>
#include <set>

#include "base/text.h"
#include "base/utf8.h"
#include "database/engine_detail.h"
#include "database/stored_values.h"

namespace tarvelin {

using engine_detail::Bind;
using engine_detail::ColumnValue;
using engine_detail::IndexColumn;
using engine_detail::kDateRange;
using engine_detail::kDoubleRange;
using engine_detail::kIntegerRange;
using engine_detail::kLongRange;
using engine_detail::kSingleRange;
using engine_detail::StoredNumber;
using engine_detail::TextToNumber;
using engine_detail::TypedRange;

// ---------------------------------------------------------------- recordsets

struct Recordset::Impl {
    // The rowid stays 0 in a read-only snapshot, since Load fills it only for a table-bound set.
    // The values stand in the order of the layout's names, so one index serves both.
    struct Row {
        std::int64_t rowid = 0;
        std::vector<Value> values;
    };
    // While the mode is not None, At reads the buffer instead of the current row. Set and Update
    // refuse to work in None.
    enum class Mode { None, Adding, Editing };

    // Held weakly, so an open recordset does not keep the connection alive. Once the last owner
    // lets go, Sql and Load throw, but rows already loaded can still be read.
    std::weak_ptr<Database::Connection> conn;
    std::string table;          // empty: a read-only snapshot
    // One empty layout shared by new recordsets, so that `layout` is not null and a lookup before
    // the first load needs no check.
    static std::shared_ptr<const ColumnLayout> NoColumns() {
        static const auto none = std::make_shared<const ColumnLayout>(std::vector<std::string>{}, nullptr);
        return none;
    }
    std::shared_ptr<const ColumnLayout> layout = NoColumns();
    // Into the layout's asked columns: the one this recordset tries first.
    mutable std::size_t nextAsked = 0;
    // The hint counts into one particular layout, so it has to go back to 0 when another layout
    // takes its place.
    void ForgetAsked() { nextAsked = 0; }
    std::vector<Row> rows;
    long pos = 0;
    std::string pendingLoad;  // a table recordset reads its records when first moved or read
    bool deleted = false;  // the current record was deleted
    Mode mode = Mode::None;
    // Both are filled by AddNew or Edit with one entry for each column of the layout. The dirty
    // marks tell Update which of the buffered values to write.
    std::vector<Value> buffer;
    std::vector<bool> dirty;

    // The local owner ends on return, so the reference is good only as long as somebody else holds
    // the connection. Use it at once and do not store it.
    SQLite::Database& Sql() const {
        auto c = conn.lock();
        if (!c) throw DatabaseError("Object invalid or no longer set.");
        NoteUsing(c->path);
        return *c->db;
    }
    bool Updatable() const { return !table.empty(); }
    // Asking for the count runs a pending load, so it reads all the records of a table just
    // opened. The const_cast lets const readers start that load.
    long Count() const {
        const_cast<Impl*>(this)->Ensure();
        return static_cast<long>(rows.size());
    }
    void Ensure() {
        if (pendingLoad.empty()) return;
        // The text is taken out before the load runs, so a load that throws is not tried again by
        // the next read.
        std::string sql = std::move(pendingLoad);
        pendingLoad.clear();
        // Held, not copied: the load may put another layout in its place.
        const std::shared_ptr<const ColumnLayout> keep = layout;
        Load(sql, {}, &keep->defs);
    }

    // Gives the index into a row's values, or throws MissingColumn. The error carries an empty
    // table name for a snapshot, and "?" for the file when the connection is gone.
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
        // The name is looked up before the record, so a wrong name is reported as a missing column
        // even when the set has no current record.
        const int c = Column(name);
        // During AddNew or Edit the reads see what Set has put in the buffer, though nothing is
        // written yet.
        if (mode != Mode::None) return buffer[static_cast<std::size_t>(c)];
        return Current().values[static_cast<std::size_t>(c)];
    }
    const std::vector<std::string>& names() const { return layout->names; }
    const std::vector<FieldDef>& defs() const { return layout->defs; }
    const Row& Current() const {
        const_cast<Impl*>(this)->Ensure();
        // This test has to come first. Deleting the record at position 2 leaves the position at 1,
        // which is a real row, and without the flag its values would be read as those of the
        // deleted record.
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
        // A reference into the connection's map: assigning to it replaces the layout for later
        // loads of the same text, while recordsets that share the old one keep it alive through
        // their own pointers.
        auto& kept = c.layouts[sql];
        if (!kept || !kept->Fits(list, tableFields)) kept = std::make_shared<const ColumnLayout>(std::move(list), tableFields);
        // When the same layout comes back, as in repeated seeks, the hint stays and the next
        // lookup starts where the last one left off.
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
            // The rowid of a table-bound set is skipped here. A result of rowid, A, B has a count
            // of 3, and both names and values start at 1, which leaves two of each.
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
            // The old rows are dropped only now, so a statement that fails before or at its first
            // step leaves them in place.
            rows.clear();
            for (; more; more = st.Step()) {
                Row r;
                if (Updatable()) r.rowid = st.Int64(0);
                r.values.reserve(static_cast<std::size_t>(count - first));
                for (int i = first; i < count; ++i) r.values.push_back(st.Column(i));
                rows.push_back(std::move(r));
            }
        });
        // The position is 0 even when nothing was found. Bof and Eof tell an empty set by its
        // rows, not by the position.
        pos = 0;
        deleted = false;
        mode = Mode::None;
    }

    // Reads one record again after a write, so that the set shows what the database stored,
    // including defaults for columns that were not set.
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
                    // A column the stored row no longer has gets a default Value. With two values
                    // collected and i at 2, the size is not above i, so one is added and the later
                    // columns keep their places.
                    if (r.values.size() <= i) r.values.emplace_back();
                }
            }
            return r;
        });
    }
};

Recordset::Recordset(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Recordset::Recordset(Recordset&&) noexcept = default;
Recordset& Recordset::operator=(Recordset&&) noexcept = default;
Recordset::~Recordset() = default;

// Only the layout is set up here; the records wait for the first move or read. A caller that opens
// a table just to add records with AddNew and Update therefore reads none of the existing ones.
Recordset Database::OpenTable(std::string_view table) {
    const auto& fields = CachedFields(table);
    auto impl = std::make_unique<Recordset::Impl>();
    impl->conn = conn_;
    impl->table = std::string(table);
    std::vector<std::string> names;
    for (const auto& f : fields) names.push_back(f.Name);
    // Kept under a key no SQL text can have, beside the layouts of queries.
    impl->SetColumns(*conn_, std::string(1, '\0') + std::string(table), std::move(names), &fields);
    // The rowid must come first, because Load takes column 0 of a table-bound set as the rowid.
    // The sort gives the set a fixed order.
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
    // A space must follow the word. With a tab or line break there the text still runs, but as a
    // read-only snapshot.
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
                // A name of letters, digits and underscores rules out longer lists. "SELECT
                // DISTINCT T.* FROM T" gives "DISTINCT T", whose space fails the test, so the
                // result stays a snapshot; a distinct row need not stand for one record.
                const bool plain = !t1.empty() && std::all_of(t1.begin(), t1.end(), [](char c) {
                    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
                });
                if (plain && MiscStringsAreSame(t1, t2)) {
                    impl->table = t1;
                    // Setting the table is what makes Load treat the set as table-bound, so the
                    // rowid has to be put in at the same time. "SELECT T.* FROM T" then asks for
                    // T's rowid first and T.* after it.
                    text = text.substr(0, a) + Quote(t1) + ".rowid AS " + Quote(kRowIdColumn) + ", " + text.substr(a);
                }
            }
        }
    }
    // A snapshot has no declared fields to pass, so its layout is built from the column names
    // alone.
    const std::vector<FieldDef>* fields = impl->table.empty() ? nullptr : &CachedFields(impl->table);
    impl->Load(text, params, fields);
    return Recordset(std::move(impl));
}

// Deleting the first record moves the position to -1, yet the deleted record still counts as
// current. The flag keeps that from being taken for the beginning of the set.
bool Recordset::Bof() const {
    impl_->Ensure();
    return impl_->rows.empty() || (impl_->pos < 0 && !impl_->deleted); }
// Deleting the last of three records leaves position 1 of 2 rows, which is not yet the end.
// MoveNext then goes to 2, and Eof turns true.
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
    // Deleting the only record leaves no rows, so Eof is already true. The flag still lets a
    // loop's MoveNext through, which takes the position from -1 to 0.
    if (Eof() && !impl_->deleted) throw DatabaseError("No current record.");
    impl_->deleted = false;
    ++impl_->pos;
}
void Recordset::MovePrevious() {
    if (Bof()) throw DatabaseError("No current record.");
    // Delete has already stepped back by one, so after it the position is that of the preceding
    // record and only the flag needs clearing.
    if (!impl_->deleted) --impl_->pos;
    impl_->deleted = false;
}

// Replaces the whole set by the records whose indexed column equals the key. Afterwards the count
// and the moves cover those records alone, and a miss leaves the set empty with noMatch_ set.
void Recordset::Seek(std::string_view indexName, const Value& key) {
    if (!impl_->Updatable()) throw DatabaseError("Operation is not supported for this type of object.");
    impl_->Sql();  // fails on a closed connection
    const std::string column = IndexColumn(*impl_->conn.lock(), impl_->table, indexName);
    const int c = impl_->Column(column);
    // The key goes through the same conversion as a value given to Set, so it is compared in the
    // form in which the column would have stored it.
    const Value k = ToColumn(impl_->defs()[static_cast<std::size_t>(c)], key);
    // Held, not copied: the load may put another layout in its place.
    const std::shared_ptr<const ColumnLayout> keep = impl_->layout;
    // A whole-table load still waiting would otherwise run at the next read and replace the
    // records found here.
    impl_->pendingLoad.clear();
    impl_->Load("SELECT rowid, * FROM " + Quote(impl_->table) + " WHERE " + Quote(column) + " = ? ORDER BY rowid",
                {k}, &keep->defs);
    noMatch_ = impl_->rows.empty();
}

namespace {
// The database judges the criterion against the table as it is now, not against the loaded rows.
// The callers then pick the matching rowids out of their own set, which keeps its order.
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

// Goes to the first loaded record that matches. A miss sets noMatch_ and leaves the position where
// it was.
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
    // Starts one past the current record, at 5 from position 4, so that repeated calls go through
    // the matches without returning the same one twice.
    for (long i = std::max(0L, impl_->pos + 1); i < impl_->Count(); ++i)
        if (ids.count(impl_->rows[static_cast<std::size_t>(i)].rowid)) {
            impl_->pos = i;
            noMatch_ = false;
            return;
        }
    noMatch_ = true;
}

// Answered from the layout, so a table that is opened but not yet read is not loaded for it.
bool Recordset::HasField(std::string_view name) const { return impl_->layout->byName.count(name) > 0; }

Value Recordset::Get(std::string_view name) const { return impl_->At(name); }

std::string Recordset::Text(std::string_view name) const { return impl_->At(name).Text(); }

// The base class is built first, so the message uses the strings before they are moved into the
// members. Table Samples and record 7 begin it with "Record 7 of table Samples in"; record 0
// leaves the number out, and an empty table gives "A record read from".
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

// Tells the same refusal with the owner as its subject. The place in brackets has what is known:
// "(table Samples, record 7)", "(record 7)" without a table, or nothing at all.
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

// Gives the reason without the place, so that a caller can name its own. Other errors lose one
// closing full stop, which lets the text stand inside a longer sentence.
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
        // Text that is no number makes TextToNumber throw. The error is caught below and becomes a
        // plain reason, since the place is added by the caller.
        d = v.IsText() ? TextToNumber(std::get<std::string>(v.raw()), name) : v.Number();
    } catch (const DatabaseError& e) {
        return DatabaseReason(e);
    }
    // "NaN" or "inf" stored as text (or an infinity stored as a number) is no
    // value of any column type: never let it pass as a number.
    if (!std::isfinite(d)) return "Data type conversion error in field " + std::string(name);
    // Rounding comes before the range test. With a high end of 32767, a stored 32767.4 becomes
    // 32767 and passes, while 32767.6 becomes 32768 and is refused. In the default rounding mode a
    // half goes to the even neighbour, so 2.5 gives 2.
    if (whole) d = std::nearbyint(d);
    if (d < low || d > high) return "Overflow reading field " + std::string(name);
    return std::nullopt;
}

}  // namespace

namespace engine_detail {

// The number in `d` counts only when there is no fault. The stored value's text is made for the
// refusal alone, so ordinary reads do not pay for it.
double StoredNumber(const Value& v, const StoredPlace& at, std::string_view column, const TypedRange& range) {
    double d = 0;
    std::optional<std::string> fault = NumberFault(v, column, range.low, range.high, range.whole, d);
    if (!fault) return d;
    throw UnreadableValue(std::move(*fault), at.Table, at.Record, at.File, std::string(column), StoredValueText(v));
}

}  // namespace engine_detail

std::int16_t StoredInteger(const Value& v, const StoredPlace& at, std::string_view column) {
    // Converting a double that the integer type cannot hold is undefined in C++, so the range test
    // inside StoredNumber has to come before this cast.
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
    // During AddNew or Edit the value comes from the buffer and not from a stored record, so the
    // refusal then carries record 0 and names no number.
    const bool stored = impl_->mode == Impl::Mode::None && impl_->Updatable();
    // The same value and limits have just failed, so this call fails again and throws, now with
    // the place in the message.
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

// Throws a DatabaseError for the first record whose key column holds Null or a value its type
// cannot take. The names go into the SQL unquoted, because Select recognises an editable selection
// by a plain table name; that is what gives the refusal its record number.
void RefuseUnreadableKeys(Database& db, std::string_view table, std::string_view column) {
    FieldType type = FieldType::Long;
    for (const FieldDef& f : db.Fields(table))
        if (TextsMatch(f.Name, column)) type = f.Type;
    // A column of another type than Integer, or one not found among the fields, is held to the
    // Long range.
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
            // The typed read decides, not the query. With a high end of 32767, a stored 32767.3 is
            // picked as too large but rounds to 32767 and passes.
            if (type == FieldType::Integer) rs.Integer(column);
            else rs.Long(column);
        } catch (const UnreadableValue& e) {
            // Named as the record it is, not as a record of what was being read.
            throw DatabaseError(e.what());
        }
    }
}

// The position does not change and no load is needed. The new record exists only in the buffer
// until Update writes it.
void Recordset::AddNew() {
    if (!impl_->Updatable()) throw DatabaseError("Database or object is read-only.");
    impl_->mode = Impl::Mode::Adding;
    impl_->buffer.assign(impl_->names().size(), Value());
    impl_->dirty.assign(impl_->names().size(), false);
}

void Recordset::Edit() {
    if (!impl_->Updatable()) throw DatabaseError("Database or object is read-only.");
    // Current throws when there is no record to edit, and it does so before the mode changes. The
    // values are copied, so CancelUpdate has nothing to restore.
    impl_->buffer = impl_->Current().values;
    impl_->dirty.assign(impl_->names().size(), false);
    impl_->mode = Impl::Mode::Editing;
}

void Recordset::Set(std::string_view name, const Value& v) {
    if (impl_->mode == Impl::Mode::None) throw DatabaseError("Update or CancelUpdate without AddNew or Edit.");
    const auto c = static_cast<std::size_t>(impl_->Column(name));
    // Converted at once, so a read before Update gives the value in its column's form. If the
    // conversion throws, neither the buffer nor the dirty mark has changed.
    impl_->buffer[c] = ToColumn(impl_->defs()[c], v);
    impl_->dirty[c] = true;
}

// The buffer may keep its old contents: reads ignore it in this mode, and the next AddNew or Edit
// fills it afresh.
void Recordset::CancelUpdate() { impl_->mode = Impl::Mode::None; }

void Recordset::Update() {
    auto& m = *impl_;
    if (m.mode == Impl::Mode::None) throw DatabaseError("Update or CancelUpdate without AddNew or Edit.");
    // Only columns given to Set are written. With A and C set out of A, B and C, this holds 0 and
    // 2, and the insert names A and C, leaving B to the table's default.
    std::vector<std::size_t> cols;
    for (std::size_t i = 0; i < m.dirty.size(); ++i)
        if (m.dirty[i]) cols.push_back(i);
    Engine([&] {
        if (m.mode == Impl::Mode::Adding) {
            std::string sql = "INSERT INTO " + Quote(m.table);
            if (cols.empty()) {
                // SQLite accepts no empty column list, so a record with nothing set needs this
                // form.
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
            // Taken right after the insert, before another one on this connection can change it.
            // If the table's load is still pending, the row is not added below, because that load
            // will read it and it would otherwise appear twice.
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
                // The rowid follows the column values, and SQLite counts parameters from 1: with
                // two columns set it is parameter 3.
                st.bind(static_cast<int>(cols.size()) + 1, static_cast<int64_t>(row.rowid));
                st.exec();
            }
            // Done even when nothing was set, so the row then shows any change made to the stored
            // record since it was loaded.
            row = m.Reload(row.rowid);
        }
    });
    // Reached only when the write succeeded. After an error the edit stays open with its buffer,
    // to be corrected and tried again or cancelled.
    m.mode = Impl::Mode::None;
}

void Recordset::Delete() {
    auto& m = *impl_;
    if (!m.Updatable()) throw DatabaseError("Database or object is read-only.");
    // Copied before the row is erased. Current also refuses a record that is already deleted.
    const auto rowid = m.Current().rowid;
    Engine([&] {
        SQLite::Statement st(m.Sql(), "DELETE FROM " + Quote(m.table) + " WHERE rowid = ?");
        st.bind(1, static_cast<int64_t>(rowid));
        st.exec();
    });
    // Runs only after the database has deleted the record. With position 2, the old row 3 moves to
    // 2 and the position drops to 1, so MoveNext lands on 2, the record that followed.
    m.rows.erase(m.rows.begin() + m.pos);
    // The deleted record stays current, unreadable, until a move: the next
    // MoveNext reaches the record that followed it.
    --m.pos;
    m.deleted = true;
}

// The characters of a field's value a message shows.
constexpr std::size_t kShownLength = 64;

// Used while a message is being put together, so a column that does not exist gives "?" instead of
// throwing a second error over the first.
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
    // The fault is recognised by its wording, so this literal has to change together with the one
    // in Utf8TextFault. Other faults still count as UTF-8 here.
    const bool utf8 = Utf8TextFault(text) != "it is not UTF-8 text";
    std::string shown = "\"";
    for (const char c : text) {
        const auto ch = static_cast<unsigned char>(c);
        // Control characters are shown as codes, a tab as <09>. Bytes from 0x80 up pass unchanged
        // in UTF-8 text; in other text 0xE9 becomes <E9>, so what is shown can be counted and cut
        // as UTF-8.
        if (ch < 0x20 || ch == 0x7F || (ch >= 0x80 && !utf8)) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "<%02X>", ch);
            shown += hex;
        } else {
            shown += c;
        }
    }
    shown += '"';
    // The opening quote counts towards the limit, and a cut text loses its closing one: 100 plain
    // letters are shown as the quote, 63 letters and "...".
    if (Utf8Length(shown) > kShownLength) shown = std::string(Utf8Left(shown, kShownLength)) + "...";
    return shown;
}

}  // namespace tarvelin
