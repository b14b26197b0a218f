#pragma once
// The database engine: every database of the program (run files, the
// standards database, the element setup database, the usage log...) is an
// SQLite file reached only through this layer.
//
// What the database procedures rely on, and this layer guarantees:
// - table and column names match without regard to letter case, and so do
//   texts in WHERE clauses and criteria: the files declare text columns
//   COLLATE NOCASE (A to Z only, as any SQLite tool reads them), and the texts
//   this layer binds compare by a collation of its own that folds every letter;
// - a file that the operator may write is opened for writing, so that what a
//   crashed writer left half done is rolled back; reading only is asked of
//   the connection. A file held by another program is waited for a few
//   seconds on the program's clock, then reported as held (as in use by a
//   task of this program when one of its own connections holds it);
// - columns keep the width of their type: Integer is 16-bit, Long 32-bit,
//   Single is stored rounded to single precision (so a look-up by a float
//   value finds the row written with it), Date/Time is a day count;
// - a text written is trimmed and cut to its column's size; a Null text reads
//   as the empty text;
// - every value travels as a bound parameter, never inside the SQL text;
// - each table keeps its creation and last-update dates, which SQLite itself
//   does not record;
// - a transaction begun through the program's transaction procedures covers
//   every connection open while it is pending.
//
// Engine failures are thrown as DatabaseError (a std::runtime_error) carrying
// the text the operator is shown.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace SQLite {
class Database;
}

namespace tarvelin {

class DatabaseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A stored value that is no value of its column's type (Null, a text that is
// no number, NaN, past the type's range), met by a typed read: its text names
// the record (by its rowid), the table, the file, the column and the value as
// stored, and ends with the engine's own reason, so that the damage can be
// found with any SQLite tool.
class UnreadableValue : public DatabaseError {
public:
    UnreadableValue(std::string reason, std::string table, std::int64_t record, std::string file, std::string column,
                    std::string stored);
    // The engine's reason alone, as "Invalid use of Null in field KiloVolts".
    const std::string& Reason() const { return reason_; }
    // The same refusal for a record that belongs to `owner` ("Sample 7
    // Basalt"): "<owner> has <column> <value> in <file> (table <table>,
    // record <rowid>), which cannot be read: <reason>".
    std::string OwnedBy(std::string_view owner) const;

private:
    std::string reason_, table_, file_, column_, stored_;
    std::int64_t record_ = 0;  // 0: the record has no rowid yet, or is one of a joined selection
};

// A read of a column the records lack (a damaged file): its text names the
// table, the file and the column.
class MissingColumn : public DatabaseError {
public:
    MissingColumn(std::string column, std::string table, std::string file);
    // The same refusal for a record that belongs to `owner` ("Sample 7
    // Basalt"): "<owner> cannot be read from <file>: table <table> has no
    // column <column>".
    std::string OwnedBy(std::string_view owner) const;

private:
    std::string column_, table_, file_;
};

// The engine's reason of a failure without its closing full stop, for a
// message that names the value's place itself.
std::string DatabaseReason(const DatabaseError& e);

enum class FieldType { Integer, Long, Single, Date, Text };

struct FieldDef {
    std::string Name;
    FieldType Type = FieldType::Integer;
    int Size = 0;  // characters, Text only
    friend bool operator==(const FieldDef&, const FieldDef&) = default;
};

// Every index has one column, ascending; a primary index is unique and its
// column never Null.
struct IndexDef {
    std::string Name;
    std::string Field;
    bool Primary = false;
    bool Unique = false;
};

struct TableDef {
    std::string Name;
    std::vector<FieldDef> Fields;
    std::vector<IndexDef> Indexes;
};

// A column value as read, or as handed in to be written or bound.
class Value {
public:
    Value() = default;  // Null
    Value(int v) : v_(static_cast<std::int64_t>(v)) {}
    // Flags are stored as 0 or -1: say which, rather than let true become 1.
    Value(bool) = delete;
    Value(std::int64_t v) : v_(v) {}
    // A float is kept as the double it converts to exactly, so that it matches
    // a Single column by equality.
    Value(float v) : v_(static_cast<double>(v)) {}
    Value(double v) : v_(v) {}
    Value(std::string v) : v_(std::move(v)) {}
    Value(std::string_view v) : v_(std::string(v)) {}
    Value(const char* v) : v_(std::string(v)) {}

    bool IsNull() const { return std::holds_alternative<std::monostate>(v_); }
    bool IsText() const { return std::holds_alternative<std::string>(v_); }
    bool IsNumber() const { return !IsNull() && !IsText(); }
    // The value joined to the empty text and trimmed: Null reads as "".
    std::string Text() const;
    // The number; a text that is not a number reads as 0, as does Null.
    double Number() const;

    const std::variant<std::monostate, std::int64_t, double, std::string>& raw() const { return v_; }

private:
    std::variant<std::monostate, std::int64_t, double, std::string> v_;
};

using Params = std::vector<Value>;

class Database;

// A set of records with a current position, as read by a table, a seek or a
// SELECT. Records from one table (a table recordset, or a SELECT of the form
// "SELECT T.* FROM T ...") can be edited and added; other selections are
// read-only snapshots.
class Recordset {
public:
    Recordset(Recordset&&) noexcept;
    Recordset& operator=(Recordset&&) noexcept;
    ~Recordset();

    bool Bof() const;
    bool Eof() const;
    void MoveFirst();
    void MoveLast();
    void MoveNext();
    void MovePrevious();
    long RecordCount() const;

    // Looks up the first record whose indexed column equals `key` ("seek =")
    // on a table recordset; NoMatch() tells whether none was found. After a
    // seek the recordset holds the records equal to the key, in index order.
    void Seek(std::string_view indexName, const Value& key);
    // Moves to the first (next) record, in this recordset's order, that meets
    // `criterion` (an SQL condition on the table with "?" placeholders).
    void FindFirst(std::string_view criterion, const Params& params = {});
    void FindNext(std::string_view criterion, const Params& params = {});
    bool NoMatch() const { return noMatch_; }

    // Reading the current record; a column is named in any letter case.
    bool HasField(std::string_view name) const;
    Value Get(std::string_view name) const;
    std::string Text(std::string_view name) const;  // Null reads as ""; trimmed
    std::int16_t Integer(std::string_view name) const;
    std::int32_t Long(std::string_view name) const;
    float Single(std::string_view name) const;
    double Date(std::string_view name) const;

    // Writing: AddNew or Edit, then Set the columns, then Update stores them.
    void AddNew();
    void Edit();
    void Set(std::string_view name, const Value& v);
    void Update();
    void CancelUpdate();
    void Delete();  // deletes the current record

private:
    double Number(std::string_view name, double low, double high, bool whole) const;
    friend class Database;
    struct Impl;
    explicit Recordset(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
    bool noMatch_ = false;
};

// A column of a RecordCursor's records: where it is in them, and its name
// as the reader spelled it, which a refusal of its value names.
struct CursorField {
    int Position = -1;
    std::string_view Name;
};

// The records of one table that a load reads, one at a time where the
// engine holds them: nothing is copied that is not kept, and a column is
// found once for all the records, not once for each read. The typed reads
// convert and refuse every value exactly as Recordset's do, naming the
// record by its rowid. Read only; a cursor is used up within the life of
// its Database, and may stand beside any other cursor or recordset.
class RecordCursor {
public:
    // The records of `table` that meet `where` (what follows WHERE, with "?"
    // placeholders; it may end with an ORDER BY), in the engine's order.
    RecordCursor(Database& db, std::string_view table, std::string_view where, const Params& params = {});
    // The records whose column of the index `indexName` equals `key`, in
    // rowid order, as Recordset::Seek finds them.
    static RecordCursor Seek(Database& db, std::string_view table, std::string_view indexName, const Value& key);
    RecordCursor(RecordCursor&&) noexcept;
    RecordCursor& operator=(RecordCursor&&) noexcept;
    ~RecordCursor();

    // Moves to the first record, then to each next one; false past the last.
    bool Next();

    // A column of the records, named in any letter case; a read of one the
    // records do not have is the error a Recordset's is. `name` must
    // outlive the field.
    CursorField Field(std::string_view name) const;
    bool HasField(std::string_view name) const;

    // Reading the current record.
    std::int16_t Integer(const CursorField& f) const;
    std::int32_t Long(const CursorField& f) const;
    float Single(const CursorField& f) const;
    double Date(const CursorField& f) const;
    std::string Text(const CursorField& f) const;  // Null reads as ""; trimmed
    // The value as StoredValueText shows it.
    std::string Shown(const CursorField& f) const;

private:
    struct Impl;
    explicit RecordCursor(std::unique_ptr<Impl> impl);
    double Number(const CursorField& f, double low, double high, bool whole) const;
    std::unique_ptr<Impl> impl_;
};

// A field's value as the file holds it, for the messages that name it: a
// number, Null, or a text in quotes with its control characters and stray
// bytes written as hex codes (<1B>); past 64 characters it is cut ("...").
// "?" for a field the record does not have.
std::string StoredValueText(const Recordset& rs, std::string_view name);
std::string StoredValueText(const RecordCursor& rs, std::string_view name);
std::string StoredValueText(const Value& v);

class Database {
public:
    // Creates a new, empty database file; fails when a file of that name exists.
    static Database Create(const std::string& path);
    // Opens an existing database; exclusive holds the file locked against
    // every other connection until Close.
    static Database Open(const std::string& path, bool exclusive, bool readOnly);

    Database(Database&&) noexcept;
    Database& operator=(Database&&) noexcept;
    ~Database();
    void Close();
    bool IsOpen() const;
    const std::string& Path() const;

    // Definitions.
    void CreateTable(const TableDef& def);
    void AddField(std::string_view table, const FieldDef& field);
    bool HasTable(std::string_view table);
    bool HasField(std::string_view table, std::string_view field);
    std::vector<std::string> TableNames();  // in creation order
    std::vector<FieldDef> Fields(std::string_view table);
    std::vector<IndexDef> Indexes(std::string_view table);
    // The table's creation and last-update dates as day counts.
    double DateCreated(std::string_view table);
    double LastUpdated(std::string_view table);

    // Records.
    Recordset OpenTable(std::string_view table);
    Recordset Select(std::string_view sql, const Params& params = {});
    // Copies this database, compacted, into `dest` (a new or empty file),
    // while the connection keeps its lock.
    void CompactInto(const std::string& dest);

    // Runs a DELETE, UPDATE or other statement; returns the rows changed.
    // Every row it writes is converted to its column types as a record write
    // is (texts cut, numbers rounded to their type, overflow refused); a
    // failure leaves the rows as they were.
    int Execute(std::string_view sql, const Params& params = {});

    SQLite::Database& Sql();

    // The file's change count: a number that changes whenever what the file
    // holds may have changed, and stays while it has not. Every commit
    // through a connection of this program changes it as it is made; a
    // commit of another program (or of a connection this one has not met)
    // is seen by the engine's data version of this connection when asked.
    // While a connection of this program holds a write of its own not yet
    // committed, each asking gives a new number: what is read then may yet
    // be taken back. Numbers are never reused, also not for another file,
    // so that a copy kept beside a file is current exactly when the count
    // it was read under is the count now.
    std::uint64_t ChangeCount();
    // The change count as this program knows it without asking the engine:
    // every commit of this program's connections and every change of
    // another program seen by the last ChangeCount of any of them, not one
    // made since. It costs no reading of the file; a series of readings
    // that each ask ChangeCount keeps its copies by it between them.
    std::uint64_t KnownChangeCount() const;
    // Whether the path the connection was opened by still names its file as
    // the connection left it at the end of its last reading (or its open):
    // not another one written in its place, nor the same one written over
    // since by any other means (copied or restored over it, or written by
    // another program), which the engine's kept pages may not show.
    bool StillNamesItsFile() const;
    // A connection kept open for a series of readings: each is a read
    // transaction of its own (unless the workspace's is pending), begun as
    // an Open begins its connection (what a crashed writer left is rolled
    // back, the file's lock is taken, what the connection knows of the
    // tables is dropped when another changed them) and ended as a Close ends
    // it (the lock is let go of), so that the file is not held between two
    // readings.
    void BeginReading();
    void EndReading();

    struct Connection;  // the engine's connection behind this object

private:
    friend class Recordset;
    friend class RecordCursor;
    friend class ReadTransaction;
    explicit Database(std::shared_ptr<Connection> conn);
    const std::vector<FieldDef>& CachedFields(std::string_view table);
    void TouchTable(std::string_view table, bool created);
    std::shared_ptr<Connection> conn_;
};

// Reads of several statements that see one state of the file, and take its
// lock once. Nothing is begun when the connection already has a transaction
// (the workspace's): its reads are covered by it.
class ReadTransaction {
public:
    explicit ReadTransaction(Database& db);
    ~ReadTransaction();
    ReadTransaction(const ReadTransaction&) = delete;
    ReadTransaction& operator=(const ReadTransaction&) = delete;

private:
    std::weak_ptr<Database::Connection> conn_;  // empty: begun by someone else
};

// The one transaction of the program's workspace. While it is pending it
// covers every connection open, and every connection opened before it ends;
// a connection closed while it is pending loses its share of the work.
namespace Workspace {
bool Pending();
void BeginTransaction();
void CommitTransaction();
void RollbackTransaction();
}  // namespace Workspace

// Copies the closed database `source` into the new file `dest`, dropping free
// space; `dest` must not exist.
void CompactDatabase(const std::string& source, const std::string& dest);

// Whether the operator may write the database file `path`: the system
// allows it and the file is not marked read-only.
bool DatabaseFileWritable(const std::string& path);

// Whether the folder holding `path` may be written (the engine keeps its
// journal there while it writes).
bool FolderWritable(const std::string& path);

// Whether no change to the database file `path` could be saved.
bool DatabaseReadOnly(const std::string& path);

// Helpers for code that builds definitions.
FieldDef IntegerField(std::string name);
FieldDef LongField(std::string name);
FieldDef SingleField(std::string name);
FieldDef DateField(std::string name);
FieldDef TextField(std::string name, int size);

// The number of characters (not bytes) of the UTF-8 `text`.
std::size_t CharacterCount(std::string_view text);

// Whether the stored text `stored` equals the text `key` as a look-up by a
// bound text compares them (every letter without regard to its case).
bool TextsMatch(std::string_view stored, std::string_view key);

// Cuts `text` to at most `size` characters (not bytes) after trimming it.
std::string CutText(std::string_view text, int size);

}  // namespace tarvelin
