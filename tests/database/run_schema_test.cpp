#include "database/run_schema.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "database/file_info.h"
#include "database/transactions.h"
#include "shell/errors.h"
#include "database_fixture.h"

namespace tarvelin {
namespace {

class RunSchemaTest : public test::DatabaseTest {
protected:
    std::string run() const { return folder() + "RUN1.MDB"; }
    std::vector<std::string> FolderFiles() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(folder())) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(RunSchemaTest, NewRunHasItsTablesInOrderAndOneEmptyRunRecord) {
    DataOpenNewFile(run());
    EXPECT_TRUE(op().boxes.empty());
    EXPECT_EQ(Transactions.TransactionPendingFlag, 0);
    EXPECT_EQ(FolderFiles(), std::vector<std::string>{"RUN1.MDB"});  // no scratch file left
    Database db = Database::Open(run(), true, true);
    EXPECT_EQ(db.TableNames(),
              (std::vector<std::string>{"Run", "Sample", "Line", "Element", "Count", "MAN", "Digitize", "Empirical",
                                        "Current", "Motor", "Fiducial", "EDS", "Alpha", "SamSetup", "Standard",
                                        "Volatile", "Multiple", "Inte", "Coefficient", "Virtual", "Crystal"}));
    Recordset rs = db.OpenTable("Run");
    ASSERT_EQ(rs.RecordCount(), 1);
    for (const auto& f : db.Fields("Run")) EXPECT_TRUE(rs.Get(f.Name).IsNull()) << f.Name;
    for (const auto& name : db.TableNames()) {
        if (name == "Run") continue;
        EXPECT_EQ(db.OpenTable(name).RecordCount(), 0) << name;
    }
}

TEST_F(RunSchemaTest, TheFileTableFollowsAsTheTwentySecond) {
    DataOpenNewFile(run());
    FileInfoMakeNewTable(DatabaseKind::Run, run());
    Database db = Database::Open(run(), true, true);
    const auto names = db.TableNames();
    ASSERT_EQ(names.size(), 22u);
    EXPECT_EQ(names.back(), "File");
    EXPECT_EQ(db.OpenTable("File").Text("Type"), "TARVELIN");
}

TEST_F(RunSchemaTest, ColumnsKeepTheirTypesAndSizes) {
    DataOpenNewFile(run());
    Database db = Database::Open(run(), true, true);
    struct Case {
        const char* table;
        std::size_t columns;
        const char* column;
        FieldType type;
        int size;
    } cases[] = {
        {"Run", 75, "FaradayCurrentUnits", FieldType::Text, 8},
        {"Run", 75, "ColumnConditionString", FieldType::Text, 64},
        {"Sample", 47, "FileSetupNames", FieldType::Text, 128},
        {"Sample", 47, "Descriptions", FieldType::Text, 255},
        {"Element", 65, "2d", FieldType::Single, 0},
        {"Element", 65, "LastMaxCount", FieldType::Long, 0},
        {"Element", 65, "Crystal", FieldType::Text, 12},
        {"Element", 65, "DetectorMode", FieldType::Text, 32},
        {"Line", 11, "DateTime", FieldType::Date, 0},
        {"Count", 13, "UnknownMaxCount", FieldType::Long, 0},
        {"EDS", 4, "WeightPercent", FieldType::Single, 0},
        {"Inte", 7, "InteInteOrder", FieldType::Integer, 0},
        {"Multiple", 3, "MultipleSetupNumbers", FieldType::Integer, 0},
        {"Current", 42, "CurMaximumPeakAttempt", FieldType::Single, 0},
        {"Current", 42, "CurUnknownMaxCount", FieldType::Long, 0},
        {"Standard", 2, "StandardName", FieldType::Text, 64},
        {"Crystal", 3, "CryName", FieldType::Text, 12},
        {"Motor", 4, "MotUnitsToAngstromMicron", FieldType::Single, 0},
        {"Coefficient", 6, "CoeCoefficient3", FieldType::Single, 0},
        {"Empirical", 6, "EmpString", FieldType::Text, 48},
        {"MAN", 7, "MANCrystal", FieldType::Text, 12},
        {"Volatile", 7, "VolatileDateTime", FieldType::Date, 0},
        {"Virtual", 17, "VirIntensity", FieldType::Single, 0},
        {"Fiducial", 7, "FidDescription", FieldType::Text, 64},
        {"SamSetup", 2, "SetupRowDescription", FieldType::Text, 64},
        {"Digitize", 6, "StageW", FieldType::Single, 0},
        {"Alpha", 12, "Absorber", FieldType::Text, 2},
    };
    for (const auto& c : cases) {
        const auto fields = db.Fields(c.table);
        EXPECT_EQ(fields.size(), c.columns) << c.table;
        auto it = std::find_if(fields.begin(), fields.end(), [&](const FieldDef& f) { return f.Name == c.column; });
        ASSERT_NE(it, fields.end()) << c.table << "." << c.column;
        EXPECT_EQ(it->Type, c.type) << c.table << "." << c.column;
        EXPECT_EQ(it->Size, c.size) << c.table << "." << c.column;
    }
}

TEST_F(RunSchemaTest, IndexesAreThoseOfTheSampleTables) {
    DataOpenNewFile(run());
    Database db = Database::Open(run(), true, true);
    struct Case {
        const char* table;
        const char* index;
        const char* column;
        bool primary, unique;
    } cases[] = {
        {"Sample", "Sample Rows", "RowOrder", true, true},   {"Line", "Line Numbers", "Number", false, true},
        {"Line", "Line Rows", "LineToRow", false, false},    {"Element", "Element Rows", "ElementToRow", false, false},
        {"Count", "Count Rows", "CountToRow", false, false}, {"EDS", "EDS Rows", "EDSToRow", false, false},
        {"Inte", "Inte Rows", "InteToRow", false, false},
    };
    std::size_t total = 0;
    for (const auto& name : db.TableNames()) total += db.Indexes(name).size();
    EXPECT_EQ(total, std::size(cases));
    for (const auto& c : cases) {
        const auto list = db.Indexes(c.table);
        auto it = std::find_if(list.begin(), list.end(), [&](const IndexDef& x) { return x.Name == c.index; });
        ASSERT_NE(it, list.end()) << c.index;
        EXPECT_EQ(it->Field, c.column);
        EXPECT_EQ(it->Primary, c.primary) << c.index;
        EXPECT_EQ(it->Unique, c.unique) << c.index;
    }
}

TEST_F(RunSchemaTest, TheEngineRefusesASecondLineWithTheSameNumber) {
    DataOpenNewFile(run());
    Database db = Database::Open(run(), true, false);
    auto add = [&](int row, int order, int number) {
        Recordset rs = db.OpenTable("Line");
        rs.AddNew();
        rs.Set("LineToRow", row);
        rs.Set("LineOrder", order);
        rs.Set("Number", number);
        rs.Update();
    };
    add(1, 1, 1);
    add(1, 2, 2);  // same sample row, another number
    EXPECT_THROW(add(2, 1, 2), DatabaseError);
    EXPECT_EQ(db.OpenTable("Line").RecordCount(), 2);
}

TEST_F(RunSchemaTest, ColumnsAnswerToTheirOtherSpellings) {
    DataOpenNewFile(run());
    Database db = Database::Open(run(), true, false);
    struct Case {
        const char* table;
        const char* spelled;
        float value;
    } cases[] = {
        {"Element", "TakeOffArray", 40.0f},       {"Element", "KiloVoltsArray", 15.0f},
        {"Run", "NominalBeam", 30.0f},            {"Run", "DeadTimeCorrectionType", 2.0f},
        {"Run", "DefaultKilovolts", 20.0f},       {"Virtual", "VirFitIntensity2", 1234.5f},
        {"Virtual", "VirFitKratio1", 0.25f},      {"Current", "CurMaximumPeakAttempt", 5.0f},
        {"Inte", "InteIntensities", 40000.5f},    // above 32767 and fractional
    };
    for (const auto& c : cases) {
        Recordset rs = db.Select(std::string("SELECT ") + c.table + ".* FROM " + c.table);
        if (rs.RecordCount() == 0) {
            rs.AddNew();
        } else {
            rs.Edit();
        }
        rs.Set(c.spelled, c.value);
        rs.Update();
        Recordset back = db.OpenTable(c.table);
        EXPECT_EQ(back.Single(c.spelled), c.value) << c.table << "." << c.spelled;
    }
    EXPECT_EQ(db.OpenTable("Run").RecordCount(), 1);
}

TEST_F(RunSchemaTest, AnExistingFileIsRefusedAndKept) {
    WriteFile("RUN1.MDB", "old run");
    EXPECT_THROW(DataOpenNewFile(run()), Abort);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "DataOpenNewFile");
    EXPECT_EQ(op().boxes[0].style, 16);
    EXPECT_NE(op().boxes[0].text.find("already exists"), std::string::npos);
    EXPECT_EQ(ReadFile("RUN1.MDB"), "old run");
    EXPECT_EQ(FolderFiles(), std::vector<std::string>{"RUN1.MDB"});
}

TEST_F(RunSchemaTest, AFailedCreationLeavesNothingBehind) {
    const std::string inMissingFolder = folder() + "nowhere/RUN2.MDB";
    EXPECT_THROW(DataOpenNewFile(inMissingFolder), Abort);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "DataOpenNewFile");
    EXPECT_TRUE(FolderFiles().empty());
    EXPECT_EQ(Transactions.TransactionPendingFlag, 0);
}

}  // namespace
}  // namespace tarvelin
