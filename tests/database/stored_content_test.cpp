// Runs whose stored content no acquisition of this program could have
// written: a line without its counts, impossible values, foreign files. Each
// file is written through the program's own code and then altered with SQL.

#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/log.h"
#include "base/repeated_work.h"
#include "base/text.h"
#include "database/current_parameters.h"
#include "database/fiducials.h"
#include "database/file_info.h"
#include "database/man_assignments.h"
#include "database/run_access.h"
#include "database/run_options.h"
#include "database/run_tables.h"
#include "database/samples.h"
#include "plain_sqlite.h"
#include "run_fixture.h"
#include "sample_builder.h"

namespace tarvelin {
namespace {

std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class StoredContentTest : public test::RunTest {
protected:
    // A run holding one unknown, sample 7 "Basalt" at row 1, of `lines`
    // lines (lines 101..) and three analysed channels; every third line is
    // deleted.
    void StoreUnknown(int lines, const std::string& name = "UNKNOWN.MDB") {
        OpenRun(ProgramData.ProgramVersion, name);
        DataRun(2);
        SampleIndex.NumberOfSamples = 1;
        SampleIndex.SampleNumbers[1] = 7;
        SampleIndex.SampleNames[1] = "Basalt";
        SampleRecord sample = test::FullSample(3, 3, lines);
        DataReplaceAddSample(0, 1, sample);
    }
    static void Alter(const std::vector<std::string>& statements) {
        Database db = OpenFile(false);
        for (const std::string& sql : statements) db.Execute(sql);
    }
    const test::ShownBox& LastBox() { return op().boxes.back(); }
};

TEST_F(StoredContentTest, ALineWithoutItsCountsIsTakenAsDeletedAndTheFileIsLeftAlone) {
    StoreUnknown(4);
    // Line 102 lost all its counts, line 104 one channel's; line 103 was deleted.
    Alter({"DELETE FROM Count WHERE LineOrder = 2", "DELETE FROM Count WHERE LineOrder = 4 AND ElementOrder = 3"});
    const std::string before = Bytes(Files.RunFileName);
    Log.LogBuffer.clear();
    Log.WindowPending.clear();

    SampleRecord loaded;
    DataGetMDBSample(1, loaded);
    EXPECT_EQ(loaded.DataRows, 4);
    EXPECT_EQ(loaded.GoodDataRows, 1);
    EXPECT_NE(loaded.Status[1], 0);
    EXPECT_EQ(loaded.Status[2], 0);
    EXPECT_EQ(loaded.Status[3], 0);
    EXPECT_EQ(loaded.Status[4], 0);
    const std::string& file = Files.RunFileName;
    EXPECT_EQ(Log.LogBuffer, "Sample  7 Basalt line 102 has no counts in " + file +
                                 ": it is taken as a deleted line and left out of every average.\r\n"
                                 "Sample  7 Basalt line 104 has counts for 2 of 3 channels in " + file +
                                 ": it is taken as a deleted line and left out of every average.\r\n");
    EXPECT_TRUE(op().boxes.empty());

    // Loaded again, the lines are set aside again but named only once.
    DataGetMDBSample(1, loaded);
    EXPECT_EQ(loaded.GoodDataRows, 1);
    EXPECT_EQ(Log.LogBuffer.find("line 102", Log.LogBuffer.find("line 102") + 1), std::string::npos);
    EXPECT_EQ(Bytes(Files.RunFileName), before);
}

TEST_F(StoredContentTest, ImpossibleContentIsRefusedNamingTableSampleAndValue) {
    enum class Load { Sample, Index, Run };
    struct Case {
        std::vector<std::string> alter;
        Load load;
        std::string title;
        std::string text;  // "F" stands for the run file's name
    };
    const std::string basalt = "Sample  7 Basalt ";
    const Case cases[] = {
        {{"UPDATE Line SET Number = 0 WHERE LineOrder = 2"}, Load::Sample, "DataGetMDBSampleOnly",
         basalt + "has an invalid line number in F (table Line, line 2, number 0)"},
        {{"UPDATE Line SET Number = -4 WHERE LineOrder = 1"}, Load::Sample, "DataGetMDBSampleOnly",
         basalt + "has an invalid line number in F (table Line, line 1, number -4)"},
        {{"DROP INDEX \"Line Numbers\"", "UPDATE Line SET Number = 101 WHERE LineOrder = 2"}, Load::Sample,
         "DataGetMDBSampleOnly", basalt + "has a repeated line number in F (table Line, line 2, number 101)"},
        {{"UPDATE Line SET LineOrder = 1 WHERE LineOrder = 2"}, Load::Sample, "DataGetMDBSampleOnly",
         basalt + "has a repeated sample row in F (table Line, line 1)"},
        {{"INSERT INTO Element SELECT * FROM Element WHERE ElementOrder = 2"}, Load::Sample, "DataGetMDBSampleOnly",
         basalt + "has a repeated element channel in F (table Element, channel 2)"},
        {{"INSERT INTO Count SELECT * FROM Count WHERE ElementOrder = 1 AND LineOrder = 2"}, Load::Sample,
         "DataGetMDBSample", basalt + "has a repeated count row in F (table Count, channel 1, line 2)"},
        {{"UPDATE Count SET OnCount = -5 WHERE ElementOrder = 1 AND LineOrder = 2"}, Load::Sample, "DataGetMDBSample",
         basalt + "has a negative or invalid count in F (table Count, channel 1, line 2, OnCount -5)"},
        {{"UPDATE Count SET LoCountTime = -1.5 WHERE ElementOrder = 3 AND LineOrder = 1"}, Load::Sample,
         "DataGetMDBSample",
         basalt + "has a negative or invalid count in F (table Count, channel 3, line 1, LoCountTime -1.5)"},
        {{"UPDATE Sample SET Types = 4"}, Load::Index, "DataGetMDBIndex",
         "Table Sample in F has a sample type of 4, outside 1 to 3 (sample 7 Basalt glass BCR-2, row 1)"},
        {{"UPDATE Sample SET Types = 0"}, Load::Index, "DataGetMDBIndex",
         "Table Sample in F has a sample type of 0, outside 1 to 3 (sample 7 Basalt glass BCR-2, row 1)"},
        {{"UPDATE Sample SET RowOrder = 2001"}, Load::Index, "DataGetMDBIndex",
         "Table Sample in F has a sample row outside 1 to 2000 (sample 7 Basalt glass BCR-2, row 2001)"},
        {{"INSERT INTO Run SELECT * FROM Run"}, Load::Run, "DataRun", "Table Run in F has 2 rows; a run has exactly one"},
        {{"UPDATE Run SET CorrectionFlag = 5"}, Load::Run, "DataRun",
         "F: table Run, column CorrectionFlag holds 5, which is not a whole number between 0 and 4"},
        {{"UPDATE Run SET CorrectionFlag = -1"}, Load::Run, "DataRun",
         "F: table Run, column CorrectionFlag holds -1, which is not a whole number between 0 and 4"},
        {{"DROP INDEX \"Sample Rows\""}, Load::Sample, "DataGetMDBSampleOnly",
         "Sample Rows isn't an index of table Sample in F."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alter.back());
        StoreUnknown(2, "C" + std::to_string(&c - cases) + ".MDB");
        Alter(c.alter);
        op().boxes.clear();
        SampleRecord loaded;
        const std::function<void()> load[] = {[&] { DataGetMDBSample(1, loaded); },
                                              [&] { DataGetMDBIndex(Files.RunFileName); }, [] { DataRun(1); }};
        EXPECT_THROW(load[static_cast<int>(c.load)](), Abort);
        ASSERT_EQ(op().boxes.size(), 1u);
        std::string expected = c.text;
        expected.replace(expected.rfind("F:", 0) == 0 ? 0 : expected.find(" F") + 1, 1, Files.RunFileName);
        EXPECT_EQ(LastBox().title, c.title);
        EXPECT_EQ(LastBox().text, expected);
    }
}

// A sample's conditions and its channels' own are loaded as any version
// stored them, values the instrument cannot be set to included (refused by
// name only when the sample is acquired at them). One the matrix correction
// has no number with (a negative voltage, a takeoff that does not leave the
// specimen's surface), or that is no number at all, is refused, naming the
// sample, the table, the record, the column, the value and the file.
TEST_F(StoredContentTest, ConditionsLoadAsStoredAndOnesNoRunHoldsAreRefusedNamingSampleAndFile) {
    const char* const voltage = "between 0 and 3.4E+38 kV";
    const char* const takeoff = "at least 0 and less than 180 degrees";
    const struct Where {
        const char* table;
        const char* column;  // as the file names it
        const char* read;    // as the loader reads it
        float SampleRecord::*field;
        PerChannel<float> SampleRecord::*array;
        const char* record;
        double most;        // a number loads from 0 to below this; none: any number
        const char* range;  // as the refusal states it
    } places[] = {
        {"Sample", "KiloVolts", "KiloVolts", &SampleRecord::KiloVolts, nullptr, "row 1", 3.4e38, voltage},
        {"Sample", "TakeOffs", "TakeOffs", &SampleRecord::TakeOffs, nullptr, "row 1", 180, takeoff},
        {"Sample", "BeamCurrents", "BeamCurrents", &SampleRecord::BeamCurrents, nullptr, "row 1", 0, nullptr},
        {"Sample", "BeamSizes", "BeamSizes", &SampleRecord::BeamSizes, nullptr, "row 1", 0, nullptr},
        {"Sample", "Magnification", "Magnification", &SampleRecord::Magnification, nullptr, "row 1", 0, nullptr},
        {"Element", "KilovoltsArray", "KiloVoltsArray", nullptr, &SampleRecord::KiloVoltsArray, "channel 2", 3.4e38,
         voltage},
        {"Element", "TakeoffArray", "TakeOffArray", nullptr, &SampleRecord::TakeOffArray, "channel 2", 180, takeoff},
        {"Element", "BeamCurrentArray", "BeamCurrentArray", nullptr, &SampleRecord::BeamCurrentArray, "channel 2", 0,
         nullptr},
        {"Element", "BeamSizeArray", "BeamSizeArray", nullptr, &SampleRecord::BeamSizeArray, "channel 2", 0,
         nullptr},
    };
    const struct Stored {
        const char* sql;
        float loaded;        // as stored
        const char* shown;   // the value as the refusal shows it
        const char* reason;  // the engine's, before the column's name; empty for a number
    } values[] = {
        {"NULL", 0, "Null", "Invalid use of Null in field "},
        {"'nan'", 0, "\"nan\"", "Data type conversion error in field "},
        {"1e308", 0, "1E+308", "Overflow reading field "},
        {"9e39", 0, "9E+39", "Overflow reading field "},
        {"-20", -20, "-20", ""},
        {"-1", -1, "-1", ""},
        {"0", 0, "0", ""},
        {"0.05", 0.05f, "0.05", ""},
        {"150", 150, "150", ""},
        {"1500", 1500, "1500", ""},
        {"150000", 150000, "150000", ""},
    };
    int n = 0;
    for (const Where& w : places) {
        for (const Stored& v : values) {
            SCOPED_TRACE(std::string(w.column) + " " + v.sql);
            StoreUnknown(1, "COND" + std::to_string(n++) + ".MDB");
            AlterFile(std::string("UPDATE ") + w.table + " SET " + w.column + " = " + v.sql +
                      (w.array ? " WHERE ElementOrder = 2" : ""));
            op().boxes.clear();
            Log.LogBuffer.clear();
            Log.WindowPending.clear();
            SampleRecord loaded;
            const bool number = *v.reason == 0;
            if (number && (!w.range || (v.loaded >= 0 && v.loaded < w.most))) {
                DataGetMDBSample(1, loaded);
                EXPECT_EQ(w.array ? (loaded.*w.array)[2] : loaded.*w.field, v.loaded);
                EXPECT_TRUE(op().boxes.empty());
                EXPECT_EQ(Log.LogBuffer, "");
                continue;
            }
            EXPECT_THROW(DataGetMDBSample(1, loaded), Abort);
            ASSERT_EQ(op().boxes.size(), 1u);
            EXPECT_EQ(LastBox().title, "DataGetMDBSampleOnly");
            const std::string why = number ? std::string("which no run holds (must be ") + w.range + ")"
                                           : std::string("which cannot be read: ") + v.reason + w.read;
            EXPECT_EQ(LastBox().text, std::string("Sample  7 Basalt has ") + w.read + " " + v.shown + " in " +
                                          Files.RunFileName + " (table " + w.table + ", " + w.record + "), " + why);
        }
    }
}

// A channel that names no element, and a sample whose fiducial set the file
// does not hold, are refused as the sample loads, naming the sample, the
// table, the record, the column, the value and the file, before the X-ray
// data or the calculation meet them.
TEST_F(StoredContentTest, AStoredElementOrFiducialSetThatIsNoneIsRefusedNamingWhereItIs) {
    const struct Case {
        const char* sql;
        const char* text;  // after "Sample  7 Basalt has "; "F" stands for the run file's name
    } cases[] = {
        {"UPDATE Element SET Symbol = '' WHERE ElementOrder = 2",
         "Symbol \"\" in F (table Element, channel 2), which is no element symbol"},
        {"UPDATE Element SET Symbol = 'xq' WHERE ElementOrder = 3",
         "Symbol \"xq\" in F (table Element, channel 3), which is no element symbol"},
        {"UPDATE Element SET Symbol = '  ' WHERE ElementOrder = 1",
         "Symbol \"\" in F (table Element, channel 1), which is no element symbol"},
        {"UPDATE Element SET Xray = 'kz' WHERE ElementOrder = 2",
         "Xray \"kz\" in F (table Element, channel 2), which is no X-ray line"},
        {"UPDATE Element SET Motor = 10 WHERE ElementOrder = 3",
         "Motor 10 in F (table Element, channel 3), which no run holds (spectrometers are 0 to 9)"},
        {"UPDATE Element SET Motor = -1 WHERE ElementOrder = 1",
         "Motor -1 in F (table Element, channel 1), which no run holds (spectrometers are 0 to 9)"},
        {"UPDATE Element SET ElmOffPeakCorrectionType = 8 WHERE ElementOrder = 2",
         "ElmOffPeakCorrectionType 8 in F (table Element, channel 2), which no run holds (background models are 0 "
         "to 7)"},
        {"UPDATE Element SET ElmOffPeakCorrectionType = -1 WHERE ElementOrder = 2",
         "ElmOffPeakCorrectionType -1 in F (table Element, channel 2), which no run holds (background models are 0 "
         "to 7)"},
        {"UPDATE Sample SET FiducialSetNumbers = 3",
         "FiducialSetNumbers 3 in F (table Sample, row 1), which names no fiducial set of the file"},
        {"UPDATE Sample SET FiducialSetNumbers = -2",
         "FiducialSetNumbers -2 in F (table Sample, row 1), which names no fiducial set of the file"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        StoreUnknown(1, "HOSTILE" + std::to_string(n++) + ".MDB");
        AlterFile(c.sql);
        op().boxes.clear();
        for (const bool counts : {false, true}) {
            SampleRecord loaded;
            EXPECT_THROW(counts ? DataGetMDBSample(1, loaded) : DataGetMDBSampleOnly(1, loaded), Abort);
        }
        ASSERT_EQ(op().boxes.size(), 2u);
        std::string expected = std::string("Sample  7 Basalt has ") + c.text;
        expected.replace(expected.find(" F "), 3, " " + Files.RunFileName + " ");
        for (const test::ShownBox& box : op().boxes) {
            EXPECT_EQ(box.title, "DataGetMDBSampleOnly");
            EXPECT_EQ(box.text, expected);
        }
    }
    // A set the file holds loads with its points.
    StoreUnknown(1, "FIDUCIAL.MDB");
    std::string description = "Mount A";
    FiducialPoints points{};
    for (int point = 1; point <= MAXFIDPOINTS; ++point) {
        points[point][1] = 1000.f * static_cast<float>(point);
        points[point][2] = -500.f * static_cast<float>(point * point);
    }
    DataFiducial(2, 3, description, points);
    AlterFile("UPDATE Sample SET FiducialSetNumbers = 3");
    op().boxes.clear();
    SampleRecord loaded;
    DataGetMDBSample(1, loaded);
    EXPECT_TRUE(op().boxes.empty());
    EXPECT_EQ(loaded.FiducialSetNumbers, 3);
    EXPECT_EQ(loaded.FidDescription, "Mount A");
    EXPECT_EQ(loaded.FidPositions[2][2], -2000.f);
}

// A value no column type holds, written by another tool into any table a run
// load reads, is refused naming the record (and the sample it belongs to),
// the table, the file, the column and the value as stored, ending with the
// engine's reason.
TEST_F(StoredContentTest, AnUnreadableValueOfEveryRunTableIsNamedWhereItIs) {
    const std::function<void()> loadSample = [] {
        SampleRecord s;
        DataGetMDBSample(1, s);
    };
    const struct Where {
        const char* table;
        const char* column;
        const char* rows;  // the damaged records
        const char* title;
        bool owned;  // the record belongs to sample 7 Basalt
        std::function<void()> load;
        // The load passes a Null over (the index's last line number counts
        // numbers only); the sample's own load refuses it.
        bool nullPassedOver = false;
    } places[] = {
        {"Current", "CurGain", "CurSymbol = 'Al'", "DataCurrent", false,
         [] { DataCurrent(1, test::FullSample(3, 3, 1)); }},
        {"MAN", "MANAbsCorFlag", "MANStdAssign = 5", "DataMAN", false,
         [] {
             SampleRecord s = test::FullSample(3, 3, 1);
             DataMAN(1, s);
         }},
        {"File", "Version", "1", "FileInfoGetVersion", false,
         [] { FileInfoGetVersion(Files.RunFileName, "TARVELIN"); }},
        {"Standard", "StandardNumber", "StandardName = 'Fe metal'", "DataStandard", false, [] { DataStandard(1); }},
        {"Motor", "MotHiLimit", "MotNumber = 1", "DataMotor", false, [] { DataMotor(1); }},
        {"Sample", "Sets", "RowOrder = 1", "DataGetMDBIndex", false, [] { DataGetMDBIndex(Files.RunFileName); }},
        {"Line", "HiBeamCount", "LineOrder = 1", "DataGetMDBSampleOnly", true, loadSample},
        {"Count", "HiCountTime", "ElementOrder = 2", "DataGetMDBSample", true, loadSample},
        {"Line", "DateTime", "LineOrder = 1", "DataGetMDBSampleOnly", true, loadSample},
        // Keys: a record whose link cannot be read belongs to no sample or
        // channel, and would be passed over without a word.
        {"Count", "CountToRow", "ElementOrder = 2", "DataGetMDBSampleOnly", false, loadSample},
        {"Element", "ElementToRow", "ElementOrder = 3", "DataGetMDBSampleOnly", false, loadSample},
        {"Current", "CurMotor", "CurSymbol = 'Al'", "DataCurrent", false,
         [] { DataCurrent(1, test::FullSample(3, 3, 1)); }},
        // The index reads them as a selection of one column, which cannot
        // say which record a value is of.
        {"Line", "LineToRow", "LineOrder = 1", "DataGetMDBIndex", false, [] { DataGetMDBIndex(Files.RunFileName); }},
        {"Line", "Number", "LineOrder = 1", "DataGetMDBIndex", false, [] { DataGetMDBIndex(Files.RunFileName); },
         true},
    };
    const struct Stored {
        const char* sql;
        const char* shown;
        const char* reason;  // before the column's name
    } values[] = {
        {"NULL", "Null", "Invalid use of Null in field "},
        {"'nan'", "\"nan\"", "Data type conversion error in field "},
        {"1e308", "1E+308", "Overflow reading field "},
        {"9e39", "9E+39", "Overflow reading field "},
    };
    int n = 0;
    for (const Where& w : places) {
        for (const Stored& v : values) {
            if (w.nullPassedOver && std::string(v.sql) == "NULL") continue;
            SCOPED_TRACE(std::string(w.table) + "." + w.column + " " + v.sql);
            StoreUnknown(1, "TABLE" + std::to_string(n++) + ".MDB");
            SampleRecord s = test::FullSample(3, 3, 1);
            DataCurrent(2, s);
            s.MANStdAssign[1][2] = 5;
            DataMAN(2, s);
            AddRow("Standard", {{"StandardNumber", 26}, {"StandardName", "Fe metal"}});
            for (int motor = 1; motor <= 2; ++motor)
                AddRow("Motor", {{"MotNumber", motor},
                                 {"MotHiLimit", 80000.0f},
                                 {"MotLoLimit", 20000.0f * motor},
                                 {"MotUnitsToAngstromMicron", 0.00001f}});
            std::int64_t record = 0;
            {
                // Another tool's write, and the rowid it shows for the record.
                SQLite::Database raw(Files.RunFileName, SQLite::OPEN_READWRITE);
                const std::string where = std::string(" WHERE ") + w.rows;
                SQLite::Statement found(raw, std::string("SELECT rowid FROM ") + w.table + where);
                ASSERT_TRUE(found.executeStep());
                record = found.getColumn(0).getInt64();
                ASSERT_FALSE(found.executeStep());
                raw.exec(std::string("UPDATE ") + w.table + " SET " + w.column + " = " + v.sql + where);
            }
            op().boxes.clear();
            EXPECT_THROW(w.load(), Abort);
            ASSERT_EQ(op().boxes.size(), 1u);
            EXPECT_EQ(LastBox().title, w.title);
            const std::string at = " (table " + std::string(w.table) + ", record " + std::to_string(record) + ")";
            const std::string said = std::string(w.column) + " " + v.shown;
            const std::string why = ", which cannot be read: " + std::string(v.reason) + w.column;
            EXPECT_EQ(LastBox().text, w.owned ? "Sample  7 Basalt has " + said + " in " + Files.RunFileName + at + why
                                              : "Record " + std::to_string(record) + " of table " + w.table + " in " +
                                                    Files.RunFileName + " has " + said + why);
        }
    }
}

// A column a table of the file lacks (another tool dropped it) is refused
// naming the file, the table, the column and, for a sample's records, the
// sample, as an unreadable value is.
TEST_F(StoredContentTest, AMissingColumnIsNamedWithItsTableAndFile) {
    const struct Case {
        const char* table;
        const char* column;
        const char* title;
        bool owned;  // the table's records belong to sample 7 Basalt
        std::function<void()> load;
    } cases[] = {
        {"Line", "StageW", "DataGetMDBSampleOnly", true,
         [] {
             SampleRecord s;
             DataGetMDBSample(1, s);
         }},
        {"Count", "OnCount", "DataGetMDBSample", true,
         [] {
             SampleRecord s;
             DataGetMDBSample(1, s);
         }},
        {"File", "Custom3", "FileInfoLoadData", false,
         [] { FileInfoLoadData(DatabaseKind::Run, Files.RunFileName); }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.table) + "." + c.column);
        StoreUnknown(1, "COLUMN" + std::to_string(n++) + ".MDB");
        {
            SQLite::Database raw(Files.RunFileName, SQLite::OPEN_READWRITE);
            raw.exec(std::string("ALTER TABLE ") + c.table + " DROP COLUMN " + c.column);
        }
        op().boxes.clear();
        try {
            c.load();
            ADD_FAILURE() << "not refused";
        } catch (const Refusal& r) {
            EXPECT_EQ(r.Title, c.title);
        }
        ASSERT_EQ(op().boxes.size(), 1u);
        EXPECT_EQ(LastBox().title, c.title);
        const std::string& file = Files.RunFileName;
        EXPECT_EQ(LastBox().text, c.owned ? "Sample  7 Basalt cannot be read from " + file + ": table " + c.table +
                                                " has no column " + c.column
                                          : std::string("Table ") + c.table + " in " + file + " has no column " +
                                                c.column);
    }
}

// A batch of loads reads the file through one connection and checks its
// keys once, but what it kept never outlives the file it read: a write
// between two loads, by another tool or by this program through another
// connection, is seen by the next load, and a damaged key is refused there.
TEST_F(StoredContentTest, ABatchOfLoadsSeesEveryWriteBetweenTwoLoads) {
    const struct Writer {
        const char* name;
        void (*write)(const std::string& sql);
    } writers[] = {
        {"another tool",
         [](const std::string& sql) {
             SQLite::Database raw(Files.RunFileName, SQLite::OPEN_READWRITE);
             raw.exec(sql);
         }},
        {"this program", [](const std::string& sql) { Alter({sql}); }},
    };
    const bool shipped = ProgramData.RunDatabaseExclusive;
    int n = 0;
    for (const bool exclusive : {true, false}) {
        for (const Writer& w : writers) {
            SCOPED_TRACE(std::string(w.name) + (exclusive ? ", exclusive" : ", shared"));
            ProgramData.RunDatabaseExclusive = exclusive;
            StoreUnknown(3, "BATCH" + std::to_string(n++) + ".MDB");
            const RepeatedWorkScope scope;
            const RunReadBatch batch;
            SampleRecord loaded;
            DataGetMDBSample(1, loaded);
            const float first = loaded.OnCount[2][1];
            w.write("UPDATE Count SET OnCount = 4321.5 WHERE ElementOrder = 2 AND LineOrder = 1");
            DataGetMDBSample(1, loaded);
            EXPECT_NE(first, 4321.5f);
            EXPECT_EQ(loaded.OnCount[2][1], 4321.5f);

            w.write("UPDATE Count SET CountToRow = NULL WHERE ElementOrder = 2 AND LineOrder = 1");
            op().boxes.clear();
            EXPECT_THROW(DataGetMDBSample(1, loaded), Abort);
            ASSERT_EQ(op().boxes.size(), 1u);
            EXPECT_EQ(LastBox().title, "DataGetMDBSampleOnly");
            EXPECT_NE(LastBox().text.find("CountToRow Null"), std::string::npos) << LastBox().text;
        }
    }
    ProgramData.RunDatabaseExclusive = shipped;
}

// In a batch the run file's change count is the one its last reading found,
// moved at once by every write of this program; another program's write is
// seen at the batch's next reading, before anything it read is used.
TEST_F(StoredContentTest, InABatchTheChangeCountIsTheLastReadingsMovedByThisProgramsWrites) {
    const bool shipped = ProgramData.RunDatabaseExclusive;
    int n = 0;
    for (const bool exclusive : {true, false}) {
        SCOPED_TRACE(exclusive ? "exclusive" : "shared");
        ProgramData.RunDatabaseExclusive = exclusive;
        StoreUnknown(3, "COUNTED" + std::to_string(n++) + ".MDB");
        const RunReadBatch batch;
        SampleRecord loaded;
        DataGetMDBSample(1, loaded);
        const std::uint64_t read = RunFileChangeCount();
        EXPECT_EQ(RunFileChangeCount(), read) << "asking moved it";

        Alter({"UPDATE Count SET OnCount = 1234.5 WHERE ElementOrder = 2 AND LineOrder = 1"});
        const std::uint64_t written = RunFileChangeCount();
        EXPECT_NE(written, read) << "this program's write";

        {
            SQLite::Database raw(Files.RunFileName, SQLite::OPEN_READWRITE);
            raw.exec("UPDATE Count SET OnCount = 4321.5 WHERE ElementOrder = 2 AND LineOrder = 1");
        }
        EXPECT_EQ(RunFileChangeCount(), written) << "no reading since the other program's write";
        DataGetMDBSample(1, loaded);
        EXPECT_EQ(loaded.OnCount[2][1], 4321.5f);
        EXPECT_NE(RunFileChangeCount(), written) << "the reading that saw the other program's write";
    }
    ProgramData.RunDatabaseExclusive = shipped;
}

// The MAN assignments a batch read are kept for the channels that asked, and
// read again once the MAN table was written.
TEST_F(StoredContentTest, ABatchReadsTheMANAssignmentsAgainAfterAWrite) {
    StoreUnknown(1);
    SampleRecord s = test::FullSample(3, 3, 1);
    s.MANStdAssign[1][2] = 5;
    DataMAN(2, s);
    const RepeatedWorkScope scope;
    const RunReadBatch batch;
    SampleRecord loaded = test::FullSample(3, 3, 1);
    DataMAN(1, loaded);
    EXPECT_EQ(loaded.MANStdAssign[1][2], 5);
    s.MANStdAssign[1][2] = 6;
    DataMAN(2, s);
    DataMAN(1, loaded);
    EXPECT_EQ(loaded.MANStdAssign[1][2], 6);
    {
        SQLite::Database raw(Files.RunFileName, SQLite::OPEN_READWRITE);
        raw.exec("UPDATE MAN SET MANStdAssign = 8");
    }
    DataMAN(1, loaded);
    EXPECT_EQ(loaded.MANStdAssign[1][2], 8);
    EXPECT_TRUE(op().boxes.empty());
}

// Channels that differ in any one part of their look-up (symbol, line,
// spectrometer, crystal) each take their own assignments in a batch, however
// the batch met them first.
TEST_F(StoredContentTest, ABatchKeepsTheMANAssignmentsOfEachChannelLookUpApart) {
    struct Other {
        const char* part;
        std::function<void(SampleRecord&)> change;
    };
    const Other others[] = {
        {"symbol", [](SampleRecord& s) { s.Symbol[2] = "Fe"; }},
        {"line", [](SampleRecord& s) { s.Xray[2] = "ka"; }},
        {"spectrometer", [](SampleRecord& s) { s.Motor[2] = static_cast<std::int16_t>(s.Motor[2] + 1); }},
        {"crystal", [](SampleRecord& s) { s.Crystal[2] = "LPET"; }},
    };
    for (const Other& other : others) {
        SCOPED_TRACE(other.part);
        StoreUnknown(1, std::string("MANKEY") + other.part + ".MDB");
        SampleRecord first = test::FullSample(3, 3, 1);
        SampleRecord second = first;
        other.change(second);
        first.MANStdAssign[1][2] = 5;
        second.MANStdAssign[1][2] = 7;
        DataMAN(2, first);
        DataMAN(2, second);
        const RepeatedWorkScope scope;
        const RunReadBatch batch;
        for (int pass = 0; pass < 2; ++pass) {
            SampleRecord a = first, b = second;
            a.MANStdAssign[1][2] = b.MANStdAssign[1][2] = 0;
            DataMAN(1, a);
            DataMAN(1, b);
            EXPECT_EQ(a.MANStdAssign[1][2], 5) << "pass " << pass;
            EXPECT_EQ(b.MANStdAssign[1][2], 7) << "pass " << pass;
        }
    }
    EXPECT_TRUE(op().boxes.empty());
}

// Another file in the run's place, or another run opened, is read as such;
// and once the operator had control (the batch's repeated work forgotten),
// nothing read before is kept.
TEST_F(StoredContentTest, ABatchReadsAnotherFileInTheRunsPlaceOrAnotherRun) {
    StoreUnknown(2, "TWO.MDB");
    const std::string two = Files.RunFileName;
    StoreUnknown(4, "FOUR.MDB");
    const std::string four = Files.RunFileName;
    const RepeatedWorkScope scope;
    const RunReadBatch batch;
    SampleRecord loaded;
    DataGetMDBSample(1, loaded);
    EXPECT_EQ(loaded.DataRows, 4);
    Files.RunFileName = two;
    DataGetMDBSample(1, loaded);
    EXPECT_EQ(loaded.DataRows, 2);
    Files.RunFileName = four;
    DataGetMDBSample(1, loaded);
    EXPECT_EQ(loaded.DataRows, 4);
    std::filesystem::copy_file(two, four + ".new");
    std::filesystem::rename(four + ".new", four);
    DataGetMDBSample(1, loaded);
    EXPECT_EQ(loaded.DataRows, 2);

    std::uint64_t before = 0;
    {
        const RunReading reading;
        before = reading.State();
    }
    {
        const RunReading reading;
        EXPECT_EQ(reading.State(), before);
    }
    // The operator getting control changes nothing of the file; a write of
    // another program does.
    ForgetRepeatedWork();
    {
        const RunReading reading;
        EXPECT_EQ(reading.State(), before);
    }
    {
        test::PlainSqlite other(four);
        ASSERT_TRUE(other.Exec("UPDATE Sample SET Descriptions = 'written elsewhere'")) << other.error;
    }
    const RunReading reading;
    EXPECT_NE(before, 0u);
    EXPECT_NE(reading.State(), before);
}

TEST_F(StoredContentTest, AFileOfAnotherProgramIsNamedAndSaidNotToBeARun) {
    const std::string text = folder() + "NOTES.MDB";
    {
        std::ofstream out(text, std::ios::binary);
        out << std::string(4096, 'x');
    }
    const std::string foreign = folder() + "OTHER.MDB";
    Database::Create(foreign).Execute("CREATE TABLE Things (Name TEXT)");
    for (const std::string& file : {text, foreign}) {
        SCOPED_TRACE(file);
        op().boxes.clear();
        EXPECT_THROW(FileInfoGetVersion(file, "TARVELIN"), Abort);
        ASSERT_EQ(op().boxes.size(), 1u);
        EXPECT_EQ(LastBox().title, "FileInfoGetVersion");
        EXPECT_EQ(LastBox().text, "File " + file +
                                      " is not a TARVELIN database: it is no database of this program (it is no "
                                      "database at all, or has no File table)");
    }
}

TEST_F(StoredContentTest, AnOutsizedTextOfARunIsCutBeforeAnyMessageRepeatsIt) {
    StoreUnknown(1);
    const std::string symbol(1 << 20, 'Q');
    {
        // Written past the program's own layer, as another tool could.
        SQLite::Database raw(Files.RunFileName, SQLite::OPEN_READWRITE);
        SQLite::Statement element(raw, "UPDATE Element SET Symbol = ? WHERE ElementOrder = 1");
        element.bind(1, symbol);
        element.exec();
        SQLite::Statement sample(raw, "UPDATE Sample SET Names = ?");
        sample.bind(1, symbol);
        sample.exec();
    }
    // No element symbol: refused, the message repeating the text as cut.
    SampleRecord loaded;
    op().boxes.clear();
    EXPECT_THROW(DataGetMDBSample(1, loaded), Abort);
    ASSERT_EQ(op().boxes.size(), 1u);
    const std::string cut = CutOutsideText(symbol);
    EXPECT_LT(cut.size(), 400u);
    EXPECT_NE(cut.find("(cut; 1048576 bytes in all)"), std::string::npos);
    EXPECT_NE(LastBox().text.find("Symbol \"" + cut + "\" in "), std::string::npos) << LastBox().text.substr(0, 200);
    EXPECT_LT(LastBox().text.size(), 1000u);
    DataGetMDBIndex(Files.RunFileName);
    EXPECT_LT(SampleIndex.SampleNames[1].size(), 400u);
}

}  // namespace
}  // namespace tarvelin
