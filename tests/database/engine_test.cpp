#include "database/engine.h"

#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>
#include <sys/stat.h>

#include <cfloat>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "base/file_stamp.h"
#include "base/text.h"
#include "crash_helpers.h"
#include "database_fixture.h"
#include "plain_sqlite.h"

namespace tarvelin {
namespace {

class EngineTest : public test::DatabaseTest {
protected:
    std::string Path(const std::string& name) const { return folder() + name; }

    // A small table of every column type, with a primary, a unique and a
    // plain index.
    static TableDef Probe() {
        return {"Probe",
                {IntegerField("RowOrder"), IntegerField("Number"), LongField("Total"), SingleField("TakeoffArray"),
                 DateField("DateTime"), TextField("Names", 8), TextField("Symbol", 2)},
                {{"Probe Rows", "RowOrder", true, false},
                 {"Probe Numbers", "Number", false, true},
                 {"Probe Symbols", "Symbol", false, false}}};
    }

    Database NewProbe(const std::string& name = "probe.mdb") {
        Database db = Database::Create(Path(name));
        db.CreateTable(Probe());
        return db;
    }

    // Returns once a file written now shows a later status-change time than
    // `stamp`, however coarse the file system's times are: a write made then
    // is one the program's last look at a file cannot have seen.
    void AfterTheFileSystemsNextTick(const FileStamp& stamp) const {
        for (int i = 0; i < 1'000'000; ++i) {
            WriteFile("tick", "x");
            if (StampOfFile(folder() + "tick")->ChangedNs > stamp.ChangedNs) return;
        }
        FAIL() << "the file system's clock did not move";
    }

    static void AddProbe(Database& db, int row, int number, const std::string& symbol = "") {
        Recordset rs = db.OpenTable("Probe");
        rs.AddNew();
        rs.Set("RowOrder", row);
        rs.Set("Number", number);
        if (!symbol.empty()) rs.Set("Symbol", symbol);
        rs.Update();
    }
};

TEST_F(EngineTest, CreateRefusesAnExistingFileAndLeavesItAlone) {
    WriteFile("taken.mdb", "not a database");
    try {
        Database::Create(Path("taken.mdb"));
        FAIL() << "created over an existing file";
    } catch (const DatabaseError& e) {
        EXPECT_NE(std::string(e.what()).find("already exists"), std::string::npos) << e.what();
    }
    EXPECT_EQ(ReadFile("taken.mdb"), "not a database");
}

TEST_F(EngineTest, OpenOfAMissingFileNamesIt) {
    try {
        Database::Open(Path("none.mdb"), true, true);
        FAIL();
    } catch (const DatabaseError& e) {
        EXPECT_NE(std::string(e.what()).find("none.mdb"), std::string::npos);
    }
}

// The engine's own texts name no file: every one it reports names the file
// it is about, even when another file was used in between.
TEST_F(EngineTest, TheEnginesOwnMessagesNameTheirFile) {
    WriteFile("text.mdb", "this is not a database file, only text that is long enough to be read as one");
    const auto message = [](const std::function<void()>& f) {
        try {
            f();
        } catch (const DatabaseError& e) {
            return std::string(e.what());
        }
        ADD_FAILURE() << "no error";
        return std::string();
    };
    const std::string notDatabase = message([&] { Database::Open(Path("text.mdb"), true, true); });
    EXPECT_NE(notDatabase.find("file is not a database"), std::string::npos) << notDatabase;
    EXPECT_NE(notDatabase.find(Path("text.mdb")), std::string::npos) << notDatabase;

    Database first = Database::Create(Path("first.mdb"));
    Database second = Database::Create(Path("second.mdb"));
    second.TableNames();
    const std::string noTable = message([&] { first.Select("SELECT * FROM Position", {}); });
    EXPECT_NE(noTable.find("no such table: Position"), std::string::npos) << noTable;
    EXPECT_NE(noTable.find(Path("first.mdb")), std::string::npos) << noTable;
    EXPECT_EQ(noTable.find(Path("second.mdb")), std::string::npos) << noTable;
}

TEST_F(EngineTest, DefinitionsKeepTypesSizesAndIndexes) {
    Database db = NewProbe();
    const auto fields = db.Fields("probe");  // table names in any case
    ASSERT_EQ(fields.size(), 7u);
    const std::vector<std::pair<FieldType, int>> want = {
        {FieldType::Integer, 0}, {FieldType::Integer, 0}, {FieldType::Long, 0}, {FieldType::Single, 0},
        {FieldType::Date, 0},    {FieldType::Text, 8},    {FieldType::Text, 2}};
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(fields[i].Type, want[i].first) << fields[i].Name;
        EXPECT_EQ(fields[i].Size, want[i].second) << fields[i].Name;
    }
    EXPECT_EQ(fields[3].Name, "TakeoffArray");
    std::map<std::string, IndexDef> byName;
    for (const auto& ix : db.Indexes("Probe")) byName[ix.Name] = ix;
    ASSERT_EQ(byName.size(), 3u);
    EXPECT_TRUE(byName["Probe Rows"].Primary);
    EXPECT_TRUE(byName["Probe Numbers"].Unique);
    EXPECT_FALSE(byName["Probe Numbers"].Primary);
    EXPECT_FALSE(byName["Probe Symbols"].Unique);
    EXPECT_EQ(byName["Probe Symbols"].Field, "Symbol");
    EXPECT_EQ(db.TableNames(), std::vector<std::string>{"Probe"});  // our bookkeeping stays hidden
}

TEST_F(EngineTest, UniqueAndPrimaryIndexesRefuseDuplicatesAndNull) {
    Database db = NewProbe();
    AddProbe(db, 1, 10);
    EXPECT_THROW(AddProbe(db, 2, 10), DatabaseError);  // same Number
    EXPECT_THROW(AddProbe(db, 1, 11), DatabaseError);  // same RowOrder
    Recordset rs = db.OpenTable("Probe");
    rs.AddNew();
    rs.Set("Number", 12);
    EXPECT_THROW(rs.Update(), DatabaseError);  // RowOrder left Null
    EXPECT_EQ(db.OpenTable("Probe").RecordCount(), 1);
}

TEST_F(EngineTest, ColumnsAreReachedInAnyLetterCase) {
    Database db = NewProbe();
    Recordset rs = db.OpenTable("PROBE");
    rs.AddNew();
    rs.Set("roworder", 1);
    rs.Set("TakeOffArray", 40.0f);
    rs.Update();
    Recordset back = db.OpenTable("Probe");
    EXPECT_EQ(back.Integer("ROWORDER"), 1);
    EXPECT_FLOAT_EQ(back.Single("takeoffarray"), 40.0f);
    EXPECT_THROW(back.Get("NoSuchColumn"), DatabaseError);
}

TEST_F(EngineTest, TextIsTrimmedCutAndNullReadsEmpty) {
    Database db = NewProbe();
    struct Case {
        std::string written, read;
    } cases[] = {
        {"  Quartz  ", "Quartz"},
        {"Orthoclase feldspar", "Orthocla"},
        {"O'Brien's", "O'Brien'"},  // quotes are plain characters: values are bound
        {"\xC3\xA5\xC3\xA5\xC3\xA5\xC3\xA5\xC3\xA5\xC3\xA5\xC3\xA5\xC3\xA5\xC3\xA5", "\xC3\xA5\xC3\xA5\xC3\xA5\xC3\xA5\xC3\xA5\xC3\xA5\xC3\xA5\xC3\xA5"},  // characters, not bytes
        {"", ""},
    };
    int row = 0;
    for (const auto& c : cases) {
        Recordset rs = db.OpenTable("Probe");
        rs.AddNew();
        rs.Set("RowOrder", ++row);
        rs.Set("Names", c.written);
        rs.Update();
        Recordset back = db.Select("SELECT Probe.* FROM Probe WHERE RowOrder = ?", {row});
        EXPECT_EQ(back.Text("Names"), c.read) << c.written;
    }
    AddProbe(db, 99, 5);
    Recordset nulls = db.Select("SELECT * FROM Probe WHERE RowOrder = ?", {99});
    EXPECT_TRUE(nulls.Get("Names").IsNull());
    EXPECT_EQ(nulls.Text("Names"), "");
    EXPECT_THROW(nulls.Single("TakeoffArray"), DatabaseError);  // a Null is no number
}

TEST_F(EngineTest, SinglesRoundTripAndAreFoundByFloatEquality) {
    Database db = NewProbe();
    const float values[] = {0.1f, 15.3f, 1.0f / 3.0f, 2.64f, 123456.7f, -0.0001f, FLT_MAX};
    int row = 0;
    for (float v : values) {
        Recordset rs = db.OpenTable("Probe");
        rs.AddNew();
        rs.Set("RowOrder", ++row);
        rs.Set("TakeoffArray", static_cast<double>(v) + 1e-12 * v);  // a double is rounded to single
        rs.Update();
        Recordset found = db.Select("SELECT * FROM Probe WHERE TakeoffArray = ?", {v});
        ASSERT_EQ(found.RecordCount(), 1) << v;
        EXPECT_EQ(found.Single("TakeoffArray"), v);
    }
    Recordset rs = db.OpenTable("Probe");
    rs.AddNew();
    EXPECT_THROW(rs.Set("TakeoffArray", 1e39), DatabaseError);
    EXPECT_THROW(rs.Set("TakeoffArray", std::nan("")), DatabaseError);
}

TEST_F(EngineTest, IntegersKeepTheirWidth) {
    Database db = NewProbe();
    struct Case {
        const char* column;
        double value;
        bool accepted;
        double stored;
    } cases[] = {
        {"Number", 32767, true, 32767},         {"Number", -32768, true, -32768},
        {"Number", 32768, false, 0},            {"Number", -32769, false, 0},
        {"Number", 2.5, true, 2},               {"Number", 3.5, true, 4},  // halves to even
        {"Total", 2147483647.0, true, 2147483647.0}, {"Total", 2147483648.0, false, 0},
    };
    int row = 0;
    for (const auto& c : cases) {
        Recordset rs = db.OpenTable("Probe");
        rs.AddNew();
        rs.Set("RowOrder", ++row);
        if (!c.accepted) {
            EXPECT_THROW(rs.Set(c.column, c.value), DatabaseError) << c.column << " " << c.value;
            continue;
        }
        rs.Set(c.column, c.value);
        rs.Update();
        Recordset back = db.Select("SELECT * FROM Probe WHERE RowOrder = ?", {row});
        EXPECT_EQ(back.Get(c.column).Number(), c.stored) << c.column << " " << c.value;
    }
}

// Every letter, not only A to Z, matches its other case in each kind of
// look-up; the files still name only SQLite's own collation.
TEST_F(EngineTest, TextComparesWithoutLetterCase) {
    struct Case {
        const char* stored;
        const char* sought;
        bool found;
    } cases[] = {
        {"Si", "SI", true},
        {"\xC3\x84" "b", "\xC3\xA4" "B", true},  // Äb, äB
        {"\xCE\xA9" "x", "\xCF\x89" "X", true},  // Ωx, ωX
        {"\xC3\x89", "\xC3\xA9", true},          // É, é
        {"\xC3\x84" "b", "Ab", false},             // no accent is dropped
    };
    int row = 0;
    for (const auto& c : cases) {
        Database db = NewProbe("case" + std::to_string(++row) + ".mdb");
        AddProbe(db, 1, 1, "Fe");
        AddProbe(db, 2, 2, c.stored);
        const long want = c.found ? 1 : 0;
        EXPECT_EQ(db.Select("SELECT * FROM Probe WHERE Symbol = ?", {c.sought}).RecordCount(), want) << c.sought;
        Recordset rs = db.OpenTable("Probe");
        rs.Seek("Probe Symbols", c.sought);
        EXPECT_EQ(rs.NoMatch(), !c.found) << c.sought;
        Recordset all = db.OpenTable("Probe");
        all.FindFirst("Symbol = ?", {c.sought});
        EXPECT_EQ(all.NoMatch(), !c.found) << c.sought;
        if (c.found) {
            EXPECT_EQ(all.Integer("RowOrder"), 2);
        }
        EXPECT_EQ(db.Execute("UPDATE Probe SET Names = ? WHERE Symbol = ?", {"hit", c.sought}), want) << c.sought;
    }
    // Any SQLite tool still reads the files, through their own indexes.
    SQLite::Database plain(Path("case1.mdb"), SQLite::OPEN_READONLY);
    EXPECT_EQ(plain.execAndGet("PRAGMA integrity_check").getString(), "ok");
    EXPECT_EQ(plain.execAndGet("SELECT count(*) FROM sqlite_master WHERE sql LIKE '%TARVELIN%'").getInt(), 0);
    EXPECT_EQ(plain.execAndGet("SELECT RowOrder FROM Probe WHERE Symbol = 'si'").getInt(), 2);
}

TEST_F(EngineTest, SeekFindsByIndexOrReportsNoMatch) {
    Database db = NewProbe();
    for (int i = 1; i <= 5; ++i) AddProbe(db, i, 100 + i);
    Recordset rs = db.OpenTable("Probe");
    rs.Seek("Probe Rows", 4);
    ASSERT_FALSE(rs.NoMatch());
    EXPECT_EQ(rs.Integer("Number"), 104);
    rs.Edit();
    rs.Set("Names", "four");
    rs.Update();
    rs.Seek("Probe Rows", 9);
    EXPECT_TRUE(rs.NoMatch());
    EXPECT_THROW(rs.Seek("No Such Index", 1), DatabaseError);
    EXPECT_EQ(db.Select("SELECT * FROM Probe WHERE Number = ?", {104}).Text("Names"), "four");

    // An index made again on another column, or dropped, on the same
    // connection: the next Seek goes by what the file has now.
    db.Execute("DROP INDEX \"Probe Rows\"");
    db.Execute("CREATE INDEX \"Probe Rows\" ON Probe (Number)");
    rs.Seek("Probe Rows", 103);
    ASSERT_FALSE(rs.NoMatch());
    EXPECT_EQ(rs.Integer("RowOrder"), 3);
    db.Execute("DROP INDEX \"Probe Rows\"");
    EXPECT_THROW(rs.Seek("Probe Rows", 103), DatabaseError);
}

TEST_F(EngineTest, FindFirstAndNextFollowTheRecordsetOrder) {
    Database db = NewProbe();
    const char* symbols[] = {"Si", "Fe", "si", "Mg", "SI"};
    for (int i = 0; i < 5; ++i) AddProbe(db, i + 1, i + 1, symbols[i]);
    Recordset rs = db.Select("SELECT Probe.* FROM Probe ORDER BY RowOrder DESC");
    std::vector<int> rows;
    for (rs.FindFirst("Symbol = ?", {"si"}); !rs.NoMatch(); rs.FindNext("Symbol = ?", {"si"}))
        rows.push_back(rs.Integer("RowOrder"));
    EXPECT_EQ(rows, (std::vector<int>{5, 3, 1}));
    rs.FindFirst("Symbol = ?", {"Ca"});
    EXPECT_TRUE(rs.NoMatch());
}

TEST_F(EngineTest, NavigationAndEmptySets) {
    Database db = NewProbe();
    Recordset empty = db.OpenTable("Probe");
    EXPECT_TRUE(empty.Bof());
    EXPECT_TRUE(empty.Eof());
    EXPECT_EQ(empty.RecordCount(), 0);
    EXPECT_THROW(empty.MoveFirst(), DatabaseError);
    EXPECT_THROW(empty.Get("Number"), DatabaseError);
    for (int i = 1; i <= 3; ++i) AddProbe(db, i, i * 10);
    Recordset rs = db.OpenTable("Probe");  // table order is the order of adding
    EXPECT_EQ(rs.Integer("Number"), 10);
    rs.MoveLast();
    EXPECT_EQ(rs.Integer("Number"), 30);
    rs.MoveNext();
    EXPECT_TRUE(rs.Eof());
    EXPECT_THROW(rs.MoveNext(), DatabaseError);
    rs.MoveFirst();
    rs.MoveNext();
    rs.Delete();
    EXPECT_THROW(rs.Get("Number"), DatabaseError);  // a deleted record cannot be read
    rs.MoveNext();
    EXPECT_EQ(rs.Integer("Number"), 30);
    EXPECT_EQ(db.OpenTable("Probe").RecordCount(), 2);
}

TEST_F(EngineTest, OnlyWholeRecordsOfOneTableCanBeEdited) {
    Database db = NewProbe();
    AddProbe(db, 1, 1);
    Recordset snapshot = db.Select("SELECT RowOrder, Number FROM Probe");
    EXPECT_THROW(snapshot.Edit(), DatabaseError);
    EXPECT_THROW(snapshot.AddNew(), DatabaseError);
    Recordset dynaset = db.Select("SELECT Probe.* FROM Probe WHERE Probe.Number = ?", {1});
    EXPECT_FALSE(dynaset.HasField("__rowid"));
    dynaset.Edit();
    dynaset.Set("Number", 7);
    dynaset.Update();
    EXPECT_EQ(dynaset.Integer("Number"), 7);
    EXPECT_EQ(db.Select("SELECT * FROM Probe").Integer("Number"), 7);
}

TEST_F(EngineTest, ExecuteRunsBoundStatements) {
    Database db = NewProbe();
    for (int i = 1; i <= 4; ++i) AddProbe(db, i, i, i % 2 ? "Si" : "Fe");
    EXPECT_EQ(db.Execute("UPDATE Probe SET Names = ? WHERE Symbol = ?", {"x'); DROP TABLE Probe; --", "fe"}), 2);
    EXPECT_EQ(db.Select("SELECT * FROM Probe WHERE Number = ?", {2}).Text("Names"), "x'); DRO");  // cut to 8
    EXPECT_EQ(db.Execute("DELETE FROM Probe WHERE Symbol = ?", {"SI"}), 2);
    EXPECT_EQ(db.OpenTable("Probe").RecordCount(), 2);
    EXPECT_THROW(db.Execute("DELETE FROM Probe WHERE Number = ?", {}), DatabaseError);  // a missing value
}

// A statement writes what a record write would: the same cut, rounding and
// refusals, whether the value is bound, literal or computed.
TEST_F(EngineTest, ExecuteWritesThroughTheColumnTypes) {
    struct Case {
        const char* sql;
        Params params;
        const char* column;  // of row 1 afterwards
        Value stored;        // Null: the statement is refused
    } cases[] = {
        {"UPDATE Probe SET Names = ? WHERE RowOrder = 1", {"  Orthoclase feldspar "}, "Names", "Orthocla"},
        {"UPDATE Probe SET Names = 'Plagioclase' || ? WHERE RowOrder = 1", {"x"}, "Names", "Plagiocl"},
        {"UPDATE Probe SET TakeoffArray = ? WHERE RowOrder = 1", {0.1}, "TakeoffArray", Value(0.1f)},
        {"UPDATE Probe SET Number = ? WHERE RowOrder = 1", {4.5}, "Number", Value(4)},
        {"UPDATE Probe SET Total = 2147483647 WHERE RowOrder = 1", {}, "Total", Value(2147483647)},
        {"INSERT INTO Probe (RowOrder, Number, Names) VALUES (?, ?, ?)", {3, 3, " Quartz glass "}, "Names", "Plagiocl"},
        {"UPDATE Probe SET Number = ? WHERE RowOrder = 1", {40000}, "Number", Value()},
        {"UPDATE Probe SET Number = 70000 WHERE RowOrder = 2", {}, "Number", Value()},
        {"UPDATE Probe SET Total = Total + 1 WHERE RowOrder = 1", {}, "Total", Value()},
        {"UPDATE Probe SET TakeoffArray = ?", {1e39}, "TakeoffArray", Value()},
        {"UPDATE Probe SET DateTime = ?", {"soon"}, "DateTime", Value()},
    };
    Database db = NewProbe();
    AddProbe(db, 1, 1, "Si");
    AddProbe(db, 2, 2, "Fe");
    auto rows = [&] {
        std::vector<std::string> all;
        for (Recordset rs = db.Select("SELECT * FROM Probe ORDER BY RowOrder"); !rs.Eof(); rs.MoveNext())
            all.push_back(rs.Text("Number") + "|" + rs.Text("Total") + "|" + rs.Text("TakeoffArray") + "|" +
                          rs.Text("Names") + "|" + rs.Text("DateTime"));
        return all;
    };
    for (const auto& c : cases) {
        if (c.stored.IsNull()) {
            const auto before = rows();
            EXPECT_THROW(db.Execute(c.sql, c.params), DatabaseError) << c.sql;
            EXPECT_EQ(rows(), before) << c.sql;  // nothing of the refused statement stays
            continue;
        }
        db.Execute(c.sql, c.params);
        EXPECT_EQ(db.Select("SELECT * FROM Probe WHERE RowOrder = 1").Get(c.column).raw(), c.stored.raw()) << c.sql;
    }
    EXPECT_EQ(db.Select("SELECT * FROM Probe WHERE RowOrder = 3").Text("Names"), "Quartz g");
    EXPECT_EQ(db.Select("SELECT * FROM Probe WHERE TakeoffArray = ?", {0.1f}).RecordCount(), 1);
}

// What another tool may have stored as a number that is none: every numeric
// read refuses it rather than let NaN or an infinity pass as a value.
TEST_F(EngineTest, NonFiniteNumbersAreConversionErrors) {
    Database db = NewProbe();
    AddProbe(db, 1, 1);
    const std::pair<const char*, const char*> values[] = {
        {"'NaN'", "\"NaN\""}, {"'nan'", "\"nan\""}, {"'inf'", "\"inf\""}, {"'-Infinity'", "\"-Infinity\""}, {"9e999", "Inf"}};
    for (const auto& [stored, shown] : values) {
        db.Sql().exec(std::string("UPDATE Probe SET Number = ") + stored + ", Total = " + stored +
                      ", TakeoffArray = " + stored + ", DateTime = " + stored);
        Recordset rs = db.OpenTable("Probe");
        const std::pair<const char*, std::function<void()>> reads[] = {
            {"Number", [&] { rs.Integer("Number"); }},
            {"Total", [&] { rs.Long("Total"); }},
            {"TakeoffArray", [&] { rs.Single("TakeoffArray"); }},
            {"DateTime", [&] { rs.Date("DateTime"); }},
        };
        for (const auto& [column, read] : reads) {
            try {
                read();
                ADD_FAILURE() << stored << " read from " << column;
            } catch (const UnreadableValue& e) {
                // The record, table, file, column and value as stored, then the engine's reason.
                const std::string reason = std::string("Data type conversion error in field ") + column;
                EXPECT_EQ(e.Reason(), reason);
                EXPECT_EQ(std::string(e.what()), "Record 1 of table Probe in " + db.Path() + " has " + column + " " +
                                                     shown + ", which cannot be read: " + reason);
                EXPECT_EQ(e.OwnedBy("Sample 3 Glass"), std::string("Sample 3 Glass has ") + column + " " + shown +
                                                            " in " + db.Path() + " (table Probe, record 1)" +
                                                            ", which cannot be read: " + reason);
            }
        }
    }
}

// A cursor reads each stored value as a recordset reads it: the same number
// or text, or the same refusal naming the record, the column as the reader
// spelled it and the value.
TEST_F(EngineTest, ACursorReadsEveryValueAsARecordsetReadsIt) {
    Database db = NewProbe();
    const char* const stored[] = {"NULL",   "7",      "-3",     "2.5",   "-2.5",   "' 12 '", "'x'",   "'nan'",
                                  "9e999",  "40000",  "1e10",   "3e38",  "4e38",   "X'41'",  "0.1",   "-32769",
                                  "-32768", "'4e1'",  "'  '",   "1e308", "2958466", "2.7", "-32768.4"};
    int row = 0;
    for (const char* v : stored) {
        ++row;
        AddProbe(db, row, 1000 + row);
        db.Sql().exec(std::string("UPDATE Probe SET Number = ") + v + ", Total = " + v + ", TakeoffArray = " + v +
                      ", DateTime = " + v + ", Names = " + v + " WHERE RowOrder = " + std::to_string(row));
    }
    // What a read gives, as text: the value, or the refusal.
    const auto outcome = [](const std::function<std::string()>& read) {
        try {
            return read();
        } catch (const DatabaseError& e) {
            return std::string("refused: ") + e.what();
        }
    };
    Recordset rs = db.Select("SELECT Probe.* FROM Probe WHERE RowOrder > ? ORDER BY RowOrder", {0});
    RecordCursor cursor(db, "Probe", "RowOrder > ? ORDER BY RowOrder", {0});
    // Spelled otherwise than the file spells them.
    const CursorField number = cursor.Field("NUMBER"), total = cursor.Field("total"),
                      takeOff = cursor.Field("TakeOffArray"), date = cursor.Field("DateTime"),
                      names = cursor.Field("Names"), missing = cursor.Field("Missing");
    int read = 0;
    for (; cursor.Next(); rs.MoveNext()) {
        ASSERT_FALSE(rs.Eof());
        SCOPED_TRACE(stored[read++]);
        const auto same = [&](const std::function<std::string()>& a, const std::function<std::string()>& b) {
            EXPECT_EQ(outcome(a), outcome(b));
        };
        same([&] { return std::to_string(rs.Integer("NUMBER")); }, [&] { return std::to_string(cursor.Integer(number)); });
        same([&] { return std::to_string(rs.Long("total")); }, [&] { return std::to_string(cursor.Long(total)); });
        same([&] { return StrNoBlank(rs.Single("TakeOffArray")); }, [&] { return StrNoBlank(cursor.Single(takeOff)); });
        same([&] { return StrNoBlank(rs.Date("DateTime")); }, [&] { return StrNoBlank(cursor.Date(date)); });
        same([&] { return rs.Text("Names"); }, [&] { return cursor.Text(names); });
        same([&] { return StoredValueText(rs, "Names"); }, [&] { return StoredValueText(cursor, "Names"); });
        same([&] { return rs.Text("Missing"); }, [&] { return cursor.Text(missing); });
        EXPECT_EQ(StoredValueText(cursor, "Missing"), "?");
    }
    EXPECT_EQ(read, row);
    EXPECT_TRUE(rs.Eof());
    EXPECT_FALSE(cursor.Next());
    EXPECT_THROW(cursor.Integer(number), DatabaseError);
}

// Two cursors of the same query, and a recordset of it run while they read,
// each keep their own place; a seek by an index finds what a recordset's
// seek finds, and names a missing index alike.
TEST_F(EngineTest, CursorsOfOneQueryKeepTheirOwnPlaces) {
    Database db = NewProbe();
    for (int row = 1; row <= 3; ++row) AddProbe(db, row, 10 * row);
    RecordCursor outer(db, "Probe", "Number > ?", {0});
    const CursorField outerRow = outer.Field("RowOrder");
    std::vector<int> pairs;
    while (outer.Next()) {
        RecordCursor inner(db, "Probe", "Number > ?", {0});
        const CursorField innerRow = inner.Field("RowOrder");
        while (inner.Next()) {
            Recordset again = db.Select("SELECT Probe.* FROM Probe WHERE Number > ?", {0});
            pairs.push_back(10 * outer.Integer(outerRow) + inner.Integer(innerRow));
        }
    }
    EXPECT_EQ(pairs, (std::vector<int>{11, 12, 13, 21, 22, 23, 31, 32, 33}));

    RecordCursor found = RecordCursor::Seek(db, "Probe", "Probe Numbers", 20);
    ASSERT_TRUE(found.Next());
    EXPECT_EQ(found.Integer(found.Field("RowOrder")), 2);
    EXPECT_FALSE(found.Next());
    EXPECT_FALSE(RecordCursor::Seek(db, "Probe", "Probe Numbers", 25).Next());
    try {
        RecordCursor::Seek(db, "Probe", "Probe Totals", 1);
        ADD_FAILURE() << "no such index";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(std::string(e.what()), "Probe Totals isn't an index of table Probe in " + db.Path() + ".");
    }
}

// A query run again finds the columns its table has now: one added since,
// by this connection or by another, reads as any other column does.
TEST_F(EngineTest, ACursorFindsTheColumnsAddedSinceItsQueryLastRan) {
    {
        Database made = NewProbe();
        AddProbe(made, 1, 10);
    }
    Database db = Database::Open(Path("probe.mdb"), false, false);
    // "Number/Extra/Later" of record 1, "-" for a column it lacks.
    const auto read = [&db] {
        RecordCursor cursor(db, "Probe", "RowOrder = ?", {1});
        EXPECT_TRUE(cursor.Next());
        std::string seen = std::to_string(cursor.Integer(cursor.Field("Number")));
        seen += "/" + (cursor.HasField("Extra") ? cursor.Text(cursor.Field("Extra")) : std::string("-"));
        seen += "/" + (cursor.HasField("Later") ? std::to_string(cursor.Integer(cursor.Field("Later"))) : "-");
        return seen;
    };
    EXPECT_EQ(read(), "10/-/-");
    EXPECT_EQ(read(), "10/-/-");
    db.AddField("Probe", TextField("Extra", 12));
    db.Execute("UPDATE Probe SET Extra = ? WHERE RowOrder = ?", {"Mine", 1});
    EXPECT_EQ(read(), "10/Mine/-");
    {
        Database other = Database::Open(Path("probe.mdb"), false, false);
        other.AddField("Probe", IntegerField("Later"));
        other.Execute("UPDATE Probe SET Later = ?, Number = ? WHERE RowOrder = ?", {7, 11, 1});
    }
    EXPECT_EQ(read(), "11/Mine/7");
}

// The fields kept of a table follow a column another connection added
// between two readings of this one: a table opened then has the column, with
// its value, and a question for it finds it.
TEST_F(EngineTest, TheFieldsOfATableFollowAColumnAnotherConnectionAdded) {
    {
        Database made = NewProbe();
        AddProbe(made, 1, 10);
    }
    Database db = Database::Open(Path("probe.mdb"), false, false);
    EXPECT_FALSE(db.HasField("Probe", "Later"));
    EXPECT_EQ(db.OpenTable("Probe").Integer("Number"), 10);
    {
        Database other = Database::Open(Path("probe.mdb"), false, false);
        other.AddField("Probe", IntegerField("Later"));
        other.Execute("UPDATE Probe SET Later = ?, Number = ? WHERE RowOrder = ?", {7, 11, 1});
    }
    EXPECT_TRUE(db.HasField("Probe", "Later"));
    Recordset rs = db.OpenTable("Probe");
    EXPECT_EQ(rs.Integer("Number"), 11);
    EXPECT_EQ(rs.Integer("Later"), 7);
}

// A connection that changed the schema by a statement of its own, closed
// and taken up again by the next open of the file, knows the table as the
// statement left it.
TEST_F(EngineTest, AConnectionTakenUpAgainKnowsTheColumnsItsOwnStatementAdded) {
    {
        Database made = NewProbe();
        AddProbe(made, 1, 10);
    }
    {
        Database db = Database::Open(Path("probe.mdb"), false, false);
        EXPECT_FALSE(db.HasField("Probe", "Later"));
        db.Execute("ALTER TABLE Probe ADD COLUMN Later INTEGER");
        db.Execute("UPDATE Probe SET Later = ? WHERE RowOrder = ?", {7, 1});
    }
    Database again = Database::Open(Path("probe.mdb"), false, false);
    EXPECT_TRUE(again.HasField("Probe", "Later"));
    EXPECT_EQ(again.OpenTable("Probe").Integer("Later"), 7);
}

TEST_F(EngineTest, TablesKeepTheirCreationAndUpdateDates) {
    Database db = Database::Create(Path("dates.mdb"));
    const double created = clock().Now();
    db.CreateTable(Probe());
    clock().AdvanceSeconds(3600);
    db.AddField("Probe", TextField("Extra", 12));
    EXPECT_DOUBLE_EQ(db.DateCreated("Probe"), created);
    EXPECT_DOUBLE_EQ(db.LastUpdated("Probe"), clock().Now());
    EXPECT_TRUE(db.HasField("Probe", "EXTRA"));
    EXPECT_THROW(db.DateCreated("Nothing"), DatabaseError);
}

TEST_F(EngineTest, ExclusiveAndReadOnlyOpens) {
    NewProbe("lock.mdb").Close();
    {
        Database writer = Database::Open(Path("lock.mdb"), true, false);
        EXPECT_THROW(Database::Open(Path("lock.mdb"), false, true), DatabaseError);
    }
    Database reader = Database::Open(Path("lock.mdb"), false, true);
    EXPECT_THROW(AddProbe(reader, 1, 1), DatabaseError);
    reader.Close();
    Database again = Database::Open(Path("lock.mdb"), true, false);  // closing released the lock
    AddProbe(again, 1, 1);
}

// A closed connection is kept open for the next open of its file: what the
// next open reads must still be the file as it is then.
TEST_F(EngineTest, AReopenedFileIsReadAsItIsNow) {
    const std::string path = Path("kept.mdb");
    const struct {
        const char* what;
        std::function<void()> change;
        std::vector<std::string> fields;
        long records;
    } cases[] = {
        {"nothing changed", [] {}, {"RowOrder", "Number", "Total", "TakeoffArray", "DateTime", "Names", "Symbol"}, 1},
        {"a column added by another program",
         [&] { SQLite::Database(path, SQLite::OPEN_READWRITE).exec("ALTER TABLE Probe ADD COLUMN Extra SMALLINT"); },
         {"RowOrder", "Number", "Total", "TakeoffArray", "DateTime", "Names", "Symbol", "Extra"}, 1},
        {"another file written in its place",
         [&] {
             std::filesystem::remove(path);
             Database db = NewProbe("kept.mdb");
             AddProbe(db, 1, 1);
             AddProbe(db, 2, 2);
         },
         {"RowOrder", "Number", "Total", "TakeoffArray", "DateTime", "Names", "Symbol"}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(path);
        {
            Database db = NewProbe("kept.mdb");
            AddProbe(db, 1, 1);
        }
        for (bool exclusive : {false, true}) {
            Database::Open(path, exclusive, false).OpenTable("Probe").RecordCount();  // read, closed, kept
        }
        c.change();
        for (bool exclusive : {false, true}) {
            Database db = Database::Open(path, exclusive, false);
            std::vector<std::string> names;
            for (const FieldDef& f : db.Fields("Probe")) names.push_back(f.Name);
            EXPECT_EQ(names, c.fields);
            Recordset rs = db.OpenTable("Probe");
            EXPECT_EQ(rs.RecordCount(), c.records);
            EXPECT_EQ(rs.HasField("Extra"), c.fields.size() == 8);
        }
    }
}

// A run refused for a column it lacks, then replaced at its path by a good
// one, is read as the good one at the next open: copied over byte for byte
// (same inode, same size, the same header marks of SQLite's, even its
// modification time put back as a restore keeps it) or moved over. Only the
// same file left alone keeps what was learnt of it: the connection kept for
// it, whose change count then stays.
TEST_F(EngineTest, AFileReplacedAtItsPathIsReadAfreshAndOnlyTheSameOneKeepsWhatWasLearnt) {
    const std::string path = Path("run.mdb"), good = Path("good.mdb");
    const auto make = [&](const std::string& at, bool withLater) {
        TableDef def = Probe();
        if (withLater) def.Fields.push_back(IntegerField("Later"));
        Database db = Database::Create(at);
        db.CreateTable(def);
    };
    const auto header = [](const std::string& bytes, std::size_t at) { return bytes.substr(at, 4); };
    const struct Case {
        const char* what;
        std::function<void()> replace;
        bool sameInode;
        bool replaced;
    } cases[] = {
        {"left alone", [] {}, true, false},
        {"copied over in place", [&] { WriteFile("run.mdb", ReadFile("good.mdb")); }, true, true},
        {"restored in place with its modification time",
         [&] {
             const auto modified = std::filesystem::last_write_time(path);
             WriteFile("run.mdb", ReadFile("good.mdb"));
             std::filesystem::last_write_time(path, modified);
         },
         true, true},
        {"moved over", [&] { std::filesystem::rename(good, path); }, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(path);
        std::filesystem::remove(good);
        make(path, false);
        make(good, true);
        // The hard case: nothing but the content tells the files apart.
        const std::string refusedBytes = ReadFile("run.mdb"), goodBytes = ReadFile("good.mdb");
        ASSERT_EQ(refusedBytes.size(), goodBytes.size());
        ASSERT_EQ(header(refusedBytes, 24), header(goodBytes, 24)) << "the change counters differ";
        ASSERT_EQ(header(refusedBytes, 40), header(goodBytes, 40)) << "the schema cookies differ";
        std::uint64_t learnt = 0;
        for (bool exclusive : {false, true}) {
            Database db = Database::Open(path, exclusive, false);
            EXPECT_FALSE(db.HasField("Probe", "Later"));
            EXPECT_THROW(db.OpenTable("Probe").Integer("Later"), MissingColumn);
            learnt = db.ChangeCount();
        }
        const auto lookedAt = StampOfFile(path);
        ASSERT_TRUE(lookedAt);
        AfterTheFileSystemsNextTick(*lookedAt);
        c.replace();
        EXPECT_EQ(StampOfFile(path)->Inode == lookedAt->Inode, c.sameInode);
        for (bool exclusive : {true, false}) {
            Database db = Database::Open(path, exclusive, false);
            EXPECT_EQ(db.HasField("Probe", "Later"), c.replaced);
            if (c.replaced)
                EXPECT_NE(db.ChangeCount(), learnt);
            else
                EXPECT_EQ(db.ChangeCount(), learnt) << "the kept connection was not taken up again";
        }
    }
}

// A connection kept open for a series of readings serves the next one only
// while its file is as the last reading left it: a file copied over it in
// place, or written by another program, is opened again by the series.
TEST_F(EngineTest, AConnectionOfASeriesOfReadingsKnowsItsFileWasWrittenOver) {
    const std::string path = Path("probe.mdb");
    {
        Database made = NewProbe();
        AddProbe(made, 1, 1);
    }
    const std::string other = ReadFile("probe.mdb");
    const struct Case {
        const char* what;
        std::function<void(Database& reader)> act;
        bool stillItsFile;
    } cases[] = {
        {"left alone", [](Database&) {}, true},
        {"read again by the series",
         [](Database& reader) {
             reader.BeginReading();
             reader.OpenTable("Probe").RecordCount();
             reader.EndReading();
         },
         true},
        {"copied over in place", [&](Database&) { WriteFile("probe.mdb", other); }, false},
        {"written by another program",
         [&](Database&) {
             test::PlainSqlite writer(path);
             ASSERT_TRUE(writer.Exec("INSERT INTO Probe (RowOrder, Number) VALUES (9, 9)")) << writer.error;
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Database reader = Database::Open(path, false, true);
        reader.BeginReading();
        reader.OpenTable("Probe").RecordCount();
        reader.EndReading();
        const auto lookedAt = StampOfFile(path);
        ASSERT_TRUE(lookedAt);
        AfterTheFileSystemsNextTick(*lookedAt);
        c.act(reader);
        EXPECT_EQ(reader.StillNamesItsFile(), c.stillItsFile);
    }
}

// A held file is waited for, on the program's clock, a few seconds; then
// the operator is told who is in the way: another program, or a task of this
// program itself that still has the file open.
TEST_F(EngineTest, AHeldFileIsWaitedForThenReportedAsHeld) {
    NewProbe("held.mdb").Close();
    const std::string path = Path("held.mdb");
    const std::string other = "The database file " + path +
                              " is held by another program (database is locked). Try again when that program has "
                              "finished with it.";
    const std::string ours = "The database file " + path +
                             " is in use by another task of this program (database is locked). Try again when that "
                             "task has finished.";
    struct Case {
        int releaseAtPump;  // 0: never released
        bool readOnly;
        bool foreign;  // held by another program's connection, else by one of ours
    } cases[] = {{3, true, false}, {40, false, false}, {0, true, true}, {0, false, true},
                 {0, true, false}, {0, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.releaseAtPump) + (c.readOnly ? " reading" : " writing") +
                     (c.foreign ? " foreign" : " ours"));
        std::optional<Database> holder;
        std::optional<test::ForeignLock> foreign;
        if (c.foreign)
            foreign.emplace(path);
        else
            holder.emplace(Database::Open(path, true, false));
        int pumps = 0;
        onPump = [&] {
            if (++pumps == c.releaseAtPump) holder.reset();
        };
        const std::int64_t start = clock().Milliseconds();
        if (c.releaseAtPump) {
            Database db = Database::Open(path, true, c.readOnly);
            EXPECT_EQ(db.OpenTable("Probe").RecordCount(), 0);
            EXPECT_EQ(pumps, c.releaseAtPump);
        } else {
            try {
                Database::Open(path, true, c.readOnly);
                ADD_FAILURE() << "opened a held file";
            } catch (const DatabaseError& e) {
                EXPECT_EQ(std::string(e.what()), c.foreign ? other : ours);
            }
            EXPECT_GE(clock().Milliseconds() - start, 5000);
            EXPECT_LE(clock().Milliseconds() - start, 5200);
        }
        onPump = nullptr;
    }
}

// A writer killed in the middle of a transaction leaves a journal (or a
// write-ahead log) that the next open rolls back, whatever that open means
// to do: the rows committed before the crash are there, the others are not.
TEST_F(EngineTest, AWriterKilledMidTransactionIsRolledBackOnTheNextOpen) {
    const std::string insert =
        "INSERT INTO Probe (RowOrder, Number, Names) VALUES (?1, ?1, hex(randomblob(200)))";
    struct Case {
        const char* journal;
        const char* leftover;
        bool readOnly;
    } cases[] = {{"DELETE", "-journal", true}, {"DELETE", "-journal", false}, {"WAL", "-wal", true}};
    int n = 0;
    for (const auto& c : cases) {
        const std::string name = "crash" + std::to_string(++n) + ".mdb";
        NewProbe(name).Close();
        test::KillWriterMidTransaction(Path(name), c.journal, insert, 5, 2000);
        ASSERT_TRUE(std::filesystem::exists(Path(name) + c.leftover)) << c.journal;
        Database db = Database::Open(Path(name), true, c.readOnly);
        EXPECT_EQ(db.OpenTable("Probe").RecordCount(), 5) << c.journal;
        if (c.readOnly) {
            EXPECT_THROW(AddProbe(db, 9, 9), DatabaseError) << c.journal;
        } else {
            AddProbe(db, 9, 9);
        }
    }
}

TEST_F(EngineTest, AReadOnlyFileLeftUnfinishedSaysWhyItCannotOpen) {
    NewProbe("ro.mdb").Close();
    const std::string path = Path("ro.mdb");
    test::KillWriterMidTransaction(path, "DELETE", "INSERT INTO Probe (RowOrder, Number, Names) VALUES (?1, ?1, "
                                   "hex(randomblob(200)))", 5, 2000);
    ::chmod(path.c_str(), 0444);
    try {
        Database::Open(path, true, true);
        ADD_FAILURE() << "opened a damaged read-only file";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(std::string(e.what()), "The database file " + path +
                                             " was left unfinished by a program that stopped while writing it, and "
                                             "it is read-only, so it cannot be repaired. Allow writing to it and try "
                                             "again.");
    }
    ::chmod(path.c_str(), 0644);
    EXPECT_EQ(Database::Open(path, true, true).OpenTable("Probe").RecordCount(), 5);
}

TEST_F(EngineTest, OneWorkspaceTransactionCoversEveryOpenConnection) {
    NewProbe("a.mdb").Close();
    NewProbe("b.mdb").Close();
    {
        Database a = Database::Open(Path("a.mdb"), true, false);
        Workspace::BeginTransaction();
        AddProbe(a, 1, 1);
        Database b = Database::Open(Path("b.mdb"), true, false);  // joins the pending transaction
        AddProbe(b, 1, 1);
        Workspace::RollbackTransaction();
        EXPECT_FALSE(Workspace::Pending());
        EXPECT_EQ(a.OpenTable("Probe").RecordCount(), 0);
        EXPECT_EQ(b.OpenTable("Probe").RecordCount(), 0);
        Workspace::BeginTransaction();
        AddProbe(a, 2, 2);
        AddProbe(b, 2, 2);
        Workspace::CommitTransaction();
    }
    for (const char* name : {"a.mdb", "b.mdb"})
        EXPECT_EQ(Database::Open(Path(name), true, true).OpenTable("Probe").RecordCount(), 1) << name;
}

TEST_F(EngineTest, ClosingAConnectionDropsItsUncommittedWork) {
    NewProbe("c.mdb").Close();
    {
        Database c = Database::Open(Path("c.mdb"), true, false);
        Workspace::BeginTransaction();
        AddProbe(c, 1, 1);
    }
    EXPECT_TRUE(Workspace::Pending());  // only a commit or rollback ends it
    Workspace::CommitTransaction();
    EXPECT_EQ(Database::Open(Path("c.mdb"), true, true).OpenTable("Probe").RecordCount(), 0);
}

TEST_F(EngineTest, CompactionCopiesEveryRowIntoANewFile) {
    {
        Database db = NewProbe("big.mdb");
        Recordset rs = db.OpenTable("Probe");
        Workspace::BeginTransaction();
        for (int i = 1; i <= 2000; ++i) {
            rs.AddNew();
            rs.Set("RowOrder", i);
            rs.Set("Number", i);
            rs.Set("Names", "Standard");
            rs.Update();
        }
        Workspace::CommitTransaction();
        db.Execute("DELETE FROM Probe WHERE Number > ?", {50});
    }
    CompactDatabase(Path("big.mdb"), Path("small.mdb"));
    Database db = Database::Open(Path("small.mdb"), true, true);
    EXPECT_EQ(db.OpenTable("Probe").RecordCount(), 50);
    EXPECT_EQ(db.Indexes("Probe").size(), 3u);
    EXPECT_LT(std::filesystem::file_size(Path("small.mdb")), std::filesystem::file_size(Path("big.mdb")));
    EXPECT_THROW(CompactDatabase(Path("big.mdb"), Path("small.mdb")), DatabaseError);
}

// A run stored into all night grows on disk without end; the memory its
// kept connection holds stays at the page cache's cap.
TEST_F(EngineTest, AConnectionsPageCacheHoldsAtItsCapWhileTheFileGrows) {
    Database db = Database::Create(Path("night.mdb"));
    db.CreateTable({"Lines",
                    {IntegerField("Number"), TextField("A", 255), TextField("B", 255), TextField("C", 255),
                     TextField("D", 255)},
                    {{"Lines Numbers", "Number", true, false}}});
    const std::string text(250, 'x');
    db.Sql().exec("BEGIN");
    SQLite::Statement insert(db.Sql(), "INSERT INTO Lines VALUES (?, ?, ?, ?, ?)");
    for (int i = 1; i <= 12000; ++i) {
        insert.reset();
        insert.bind(1, i);
        for (int c = 2; c <= 5; ++c) insert.bind(c, text);
        insert.exec();
    }
    db.Sql().exec("COMMIT");
    // Every page read again, as the night's reads of the run do.
    EXPECT_EQ(db.Sql().execAndGet("SELECT count(*) FROM Lines WHERE length(D) = 250").getInt(), 12000);

    int used = 0, highest = 0;
    ASSERT_EQ(sqlite3_db_status(db.Sql().getHandle(), SQLITE_DBSTATUS_CACHE_USED, &used, &highest, 0), SQLITE_OK);
    EXPECT_GT(std::filesystem::file_size(Path("night.mdb")), 12'000'000u);
    // 2,000 KiB of pages and the cache's own bookkeeping for them.
    EXPECT_LE(used, 2'600'000);
}

// The file's change count: what was kept of a file stays current exactly
// while nobody wrote it, whoever the writer and whichever connection asks.
TEST_F(EngineTest, TheChangeCountMovesWithEveryWriteAndOnlyThen) {
    { NewProbe(); }
    const std::string path = Path("probe.mdb");
    struct Case {
        const char* what;
        std::function<void(Database& asking)> act;
        bool moves;
    };
    const Case cases[] = {
        {"a read", [](Database& db) { db.Select("SELECT * FROM Probe").RecordCount(); }, false},
        {"a read transaction", [](Database& db) { ReadTransaction read(db); db.OpenTable("Probe").RecordCount(); }, false},
        {"another connection of the program reading",
         [&](Database&) { Database::Open(path, false, true).Select("SELECT * FROM Probe").RecordCount(); }, false},
        {"a write through the asking connection", [](Database& db) { AddProbe(db, 1, 1); }, true},
        {"a write through another connection of the program",
         [&](Database&) {
             Database other = Database::Open(path, false, false);
             AddProbe(other, 2, 2);
         },
         true},
        {"a write of another program",
         [&](Database&) {
             test::PlainSqlite other(path);
             ASSERT_TRUE(other.Exec("INSERT INTO Probe (RowOrder, Number) VALUES (3, 3)")) << other.error;
         },
         true},
        {"a statement that writes no row", [](Database& db) { db.Execute("DELETE FROM Probe WHERE Number = 99"); }, true},
        {"a transaction rolled back",
         [](Database& db) {
             Workspace::BeginTransaction();
             AddProbe(db, 4, 4);
             Workspace::RollbackTransaction();
         },
         true},
    };
    Database db = Database::Open(path, false, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::uint64_t before = db.ChangeCount();
        EXPECT_EQ(db.ChangeCount(), before) << "asking changed it";
        c.act(db);
        if (c.moves)
            EXPECT_NE(db.ChangeCount(), before);
        else
            EXPECT_EQ(db.ChangeCount(), before);
    }
}

// A connection of the exclusive option takes its lock by a write
// transaction that writes nothing, each time it is opened again: that is no
// change of the file, while a write through it still is.
TEST_F(EngineTest, AnExclusiveConnectionOpenedAgainLeavesTheChangeCount) {
    { NewProbe(); }
    const std::string path = Path("probe.mdb");
    std::uint64_t before = 0;
    {
        Database db = Database::Open(path, true, false);
        before = db.ChangeCount();
    }
    for (int again = 1; again <= 2; ++again) {
        SCOPED_TRACE("opened again " + std::to_string(again));
        Database db = Database::Open(path, true, false);
        EXPECT_EQ(db.Select("SELECT * FROM Probe").RecordCount(), 0);
        EXPECT_EQ(db.ChangeCount(), before);
    }
    Database db = Database::Open(path, true, false);
    AddProbe(db, 1, 1);
    EXPECT_NE(db.ChangeCount(), before);
}

TEST_F(EngineTest, AWriteNotYetCommittedGivesANewCountAtEachAsking) {
    Database db = NewProbe();
    Workspace::BeginTransaction();
    AddProbe(db, 1, 1);
    const std::uint64_t during = db.ChangeCount();
    EXPECT_NE(db.ChangeCount(), during);
    Workspace::RollbackTransaction();
    // What was read during the write is not taken as what the file holds.
    const std::uint64_t after = db.ChangeCount();
    EXPECT_NE(after, during);
    EXPECT_EQ(db.ChangeCount(), after);
}

TEST_F(EngineTest, NoTwoFilesShareAChangeCount) {
    Database a = NewProbe("a.mdb");
    Database b = NewProbe("b.mdb");
    const std::uint64_t countOfA = a.ChangeCount();
    EXPECT_NE(b.ChangeCount(), countOfA);
    // A new connection has seen nothing of what the file went through.
    a.Close();
    test::PlainSqlite other(Path("a.mdb"));
    ASSERT_TRUE(other.Exec("INSERT INTO Probe (RowOrder, Number) VALUES (1, 1)")) << other.error;
    Database again = Database::Open(Path("a.mdb"), false, false);
    EXPECT_NE(again.ChangeCount(), countOfA);
}

}  // namespace
}  // namespace tarvelin
