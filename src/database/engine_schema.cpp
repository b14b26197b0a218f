// What the engine knows of a file's tables and columns: their names, fields
// and indexes as the schema holds them, kept by a connection under the
// schema version they were read at, and the definitions it writes.
#include "database/engine.h"

#include <SQLiteCpp/Savepoint.h>

#include "base/clock.h"
#include "base/kept_check.h"
#include "base/text.h"
#include "database/engine_detail.h"

namespace tarvelin {

using engine_detail::FieldFromDeclared;
using engine_detail::IsInternalTable;
using engine_detail::kDatesTable;
using engine_detail::Upper;

// The fields of a table's definition, for the check of the kept ones.
auto KeptFieldsOf(const FieldDef*) {
    // The pointer is not read; its type alone picks this overload. A member added to FieldDef has
    // to be listed here too, or the check will not compare it.
    return std::tuple{KeptField{"Name", &FieldDef::Name}, KeptField{"Type", &FieldDef::Type},
                      KeptField{"Size", &FieldDef::Size}};
}

namespace engine_detail {

// Covers the table in which TouchTable keeps its dates and the names beginning with "sqlite_",
// which SQLite reserves for itself. TableNames leaves both out.
bool IsInternalTable(std::string_view name) {
    return MiscStringsAreSame(name, kDatesTable) || UCase(name).rfind("SQLITE_", 0) == 0;
}

// Reads back the types that DeclaredType writes, so the two must be changed together. The order of
// the tests matters: SMALLINT also contains INT and would become Long if the wider test came
// first.
FieldDef FieldFromDeclared(std::string name, std::string_view declared) {
    const std::string t = UCase(Trim(declared));
    FieldDef f;
    f.Name = std::move(name);
    if (t.rfind("VARCHAR", 0) == 0 || t.rfind("TEXT", 0) == 0 || t.rfind("CHAR", 0) == 0) {
        f.Type = FieldType::Text;
        auto open = t.find('(');
        // For "VARCHAR(40)" the number is read from just after the bracket and stops at the
        // closing one, giving 40. A missing size, or one of 0 or less, becomes 255.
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

// The column of the index `indexName` of `table`; the error there is none.
std::string IndexColumn(Database::Connection& c, const std::string& table, std::string_view indexName) {
    std::string column = Engine([&] {
        NoteUsing(c.path);
        // A load of every sample seeks by the same index: its column is read
        // once, and again after any change of the file's schema.
        const std::int64_t version = KeptFirstValue(c, "PRAGMA schema_version");
        // The kept columns all belong to one schema version, so a change of version drops them
        // together.
        if (version != c.indexColumnsVersion) {
            c.indexColumns.clear();
            c.indexColumnsVersion = version;
        }
        // The zero byte keeps the two names apart: without it, table "AB" with index "C" and table
        // "A" with index "BC" would share a key.
        std::string key = table;
        key += '\0';
        key += indexName;
        if (const auto kept = c.indexColumns.find(key); kept != c.indexColumns.end()) return kept->second;
        KeptStatement st(c,
                         "SELECT ii.name FROM pragma_index_list(?) AS il, pragma_index_info(il.name) AS ii "
                         "WHERE il.name = ? COLLATE NOCASE");
        st.BindAll({table, std::string(indexName)});
        std::string found = st.Step() ? st.Column(0).Text() : std::string();
        // An index that was not found is not kept, so asking for it again runs the query again.
        if (!found.empty()) c.indexColumns.emplace(std::move(key), found);
        return found;
    });
    if (column.empty())
        throw DatabaseError(std::string(indexName) + " isn't an index of table " + table + " in " + c.path + ".");
    return column;
}

}  // namespace engine_detail

namespace {

std::string DeclaredType(const FieldDef& f) {
    switch (f.Type) {
    case FieldType::Integer: return "SMALLINT";
    case FieldType::Long: return "INTEGER";
    case FieldType::Single: return "FLOAT";
    case FieldType::Date: return "DATETIME";
    // The collation makes comparisons and indexes on the column ignore the case of ASCII letters.
    // SQLite does not enforce the size; it is written so that FieldFromDeclared can read it back.
    case FieldType::Text: return "VARCHAR(" + std::to_string(f.Size) + ") COLLATE NOCASE";
    }
    return "";
}

}  // namespace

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
        // A count gives one row even when nothing matches, so the result of the step needs no
        // test.
        st.executeStep();
        return st.getColumn(0).getInt() > 0;
    });
}

// The reference points into the connection's kept fields, and CreateTable and AddField erase
// entries there. Code that holds the list across schema changes should take the copy that Fields
// returns.
const std::vector<FieldDef>& Database::CachedFields(std::string_view table) {
    if (!conn_) throw DatabaseError("Object invalid or no longer set.");
    // Kept under the schema version they were read at, as the index columns
    // are: another connection may have changed the schema since, also
    // between two readings of this one.
    Engine([&] { conn_->SchemaVersionIs(static_cast<int>(KeptFirstValue(*conn_, "PRAGMA schema_version"))); });
    // Folded to upper case, so that a table asked for in different spellings has one entry.
    // CreateTable and AddField must build the same key to erase it.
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
    // The right side of the assignment is evaluated first, so a read that throws leaves no empty
    // entry behind.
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
        // Origin 'c' selects indexes made by CREATE INDEX and leaves out those SQLite makes itself
        // for UNIQUE and PRIMARY KEY constraints. An index over two columns would give two
        // entries, one for each.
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
            // SQLite has no mark for such an index made by CREATE INDEX, so this relies on the NOT
            // NULL that CreateTable writes on the primary index's field.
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
            // The name is the primary key, so a row left from an earlier table of that name is
            // replaced and both dates start afresh.
            SQLite::Statement st(Sql(), "INSERT OR REPLACE INTO " + Quote(kDatesTable) +
                                            " (Name, DateCreated, LastUpdated) VALUES (?, ?, ?)");
            st.bind(1, std::string(table));
            st.bind(2, now);
            st.bind(3, now);
            st.exec();
        } else {
            // Changes nothing for a table that has no row here, such as one made by another tool.
            // Its dates go on reading as 0.
            SQLite::Statement st(Sql(), "UPDATE " + Quote(kDatesTable) + " SET LastUpdated = ? WHERE Name = ?");
            st.bind(1, now);
            st.bind(2, std::string(table));
            st.exec();
        }
    });
}

namespace {
// The column name goes straight into the SQL, so it must be a fixed name from the code, as in the
// two callers below.
double TableDate(Database& db, std::string_view table, const char* column) {
    if (!db.HasTable(table))
        throw DatabaseError("The table " + std::string(table) + " does not exist in " + db.Path() + ".");
    return Engine([&] {
        // Reading a date does not create the dates table. A file without it gives 0, as does a
        // table without a row in it.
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
        // Checked before anything is written. A size of 0 would not survive either, since
        // FieldFromDeclared reads it back as 255.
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
        // Undone when it goes out of scope unreleased, so the table, its indexes and its dates
        // appear together or not at all. Unlike a plain transaction, a savepoint can also be
        // opened inside one that is already running.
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
        // Existing records read as Null in the new column, as the definition carries no default.
        Sql().exec("ALTER TABLE " + Quote(table) + " ADD COLUMN " + Quote(field.Name) + " " + DeclaredType(field));
        TouchTable(table, false);
        sp.release();
    });
    // Reached only when the change has succeeded; after a failure the kept fields still match the
    // table.
    conn_->fields.erase(Upper(table));
}

}  // namespace tarvelin
