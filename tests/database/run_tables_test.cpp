/*
 * Checks how the standards, crystals, motors and coefficients of a run pass between the global
 * tables in memory and the run's database file. Each procedure takes 1 to load and 2 to save; a
 * test sets the globals, adds or alters rows, makes the call and then looks at both sides. Files
 * older than a table's first version must pass through load and save without a message. Boxes are
 * collected in op().boxes and questions take their answers from op().answers, which therefore has
 * to be filled before the call. The globals outlive an OpenRun, so tests that use several runs
 * reset what the previous one changed.
 */
#include "database/run_tables.h"

#include <gtest/gtest.h>

#include "base/errors.h"
#include "base/operator.h"
#include "database/transactions.h"
#include "run_fixture.h"

namespace tarvelin {
namespace {

// Standards are handled as pairs of number and name, so one comparison covers content, order and
// count.
class RunTablesTest : public test::RunTest {
protected:
    // Replaces the whole list. The count is raised before it is used as index, so entries start at
    // 1 and slot 0 stays unused.
    static void SetList(std::initializer_list<std::pair<int, const char*>> standards) {
        RunStandardList = {};
        for (const auto& [number, name] : standards) {
            const int i = ++RunStandardList.NumberOfStandards;
            RunStandardList.StandardNumbers[i] = static_cast<std::int16_t>(number);
            RunStandardList.StandardNames[i] = name;
        }
    }
    static std::vector<std::pair<int, std::string>> List() {
        std::vector<std::pair<int, std::string>> out;
        for (int i = 1; i <= RunStandardList.NumberOfStandards; ++i)
            out.emplace_back(RunStandardList.StandardNumbers[i], RunStandardList.StandardNames[i]);
        return out;
    }
    // No sort is asked for, so the expected lists rely on the rows coming back in the order they
    // were added.
    static std::vector<std::pair<int, std::string>> StoredStandards() {
        std::vector<std::pair<int, std::string>> out;
        Database db = OpenFile(false);
        for (Recordset rs = db.OpenTable("Standard"); !rs.Eof(); rs.MoveNext())
            out.emplace_back(rs.Integer("StandardNumber"), rs.Text("StandardName"));
        return out;
    }
    // Appends a sample of type 1, the type that counts as a standard. Calls add up, so a test that
    // repeats must clear SampleIndex first.
    static void AddStandardSample(int number, int set) {
        const int row = ++SampleIndex.NumberOfSamples;
        SampleIndex.SampleNumbers[row] = static_cast<std::int16_t>(number);
        SampleIndex.SampleTypes[row] = 1;
        SampleIndex.SampleSets[row] = static_cast<std::int16_t>(set);
    }
};

// ---------------------------------------------------------------- standards

TEST_F(RunTablesTest, StandardsAreKeptFromVersionTwoPointEightySix) {
    OpenRun(2.85f, "OLD.MDB");  // no Standard table at all
    // Quartz has no sample, so a save would ask about it; that no box appears shows the save
    // stopped at the version.
    SetList({{12, "Quartz"}});
    DataStandard(1);
    DataStandard(2);
    EXPECT_TRUE(op().boxes.empty());
    EXPECT_EQ(List().size(), 1u);

    OpenRun(2.86f, "R286.MDB");
    // The list still holds Quartz. The single box is the question that the 2.85 file never got to.
    DataStandard(2);
    EXPECT_EQ(op().boxes.size(), 1u);
}

TEST_F(RunTablesTest, ALoadAddsTheStoredStandardsTheListLacks) {
    AddRow("Standard", {{"StandardNumber", 12}, {"StandardName", "Quartz"}});
    // Number 160 is already in the list, so the list's own name stays and this one is ignored.
    AddRow("Standard", {{"StandardNumber", 160}, {"StandardName", "Other name"}});
    // By the time this row is read, 12 has been added from the first row, so the duplicate neither
    // adds an entry nor renames Quartz.
    AddRow("Standard", {{"StandardNumber", 12}, {"StandardName", "Again"}});
    SetList({{160, "Diopside"}});
    DataStandard(1);
    EXPECT_EQ(List(), (std::vector<std::pair<int, std::string>>{{160, "Diopside"}, {12, "Quartz"}}));
    EXPECT_TRUE(op().boxes.empty());
}

TEST_F(RunTablesTest, AFortyNinthStandardIsRefusedAndTheListStaysAsItWas) {
    RunStandardList = {};
    // With 47 entries there is room for one more: stored standard 100 would be number 48, and 101
    // would be number 49.
    for (int i = 1; i <= 47; ++i) {
        RunStandardList.StandardNumbers[i] = static_cast<std::int16_t>(i);
        RunStandardList.NumberOfStandards = static_cast<std::int16_t>(i);
    }
    const RunStandardTable before = RunStandardList;
    AddRow("Standard", {{"StandardNumber", 100}, {"StandardName", "A"}});
    AddRow("Standard", {{"StandardNumber", 101}, {"StandardName", "B"}});
    EXPECT_THROW(DataStandard(1), Abort);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "DataStandard");
    EXPECT_EQ(op().boxes[0].text, "Too many standards in " + Files.RunFileName);
    EXPECT_EQ(op().boxes[0].style, MsgBoxStyle::Exclamation);
    // The count is back at 47, not 48, so standard 100, which did fit, is not kept either.
    EXPECT_EQ(RunStandardList.NumberOfStandards, before.NumberOfStandards);
}

TEST_F(RunTablesTest, ClosingOffersToKeepTheStandardsNotYetAcquired) {
    // Numbers are right-aligned in four columns, hence one blank before 160 and three before 7.
    // Quartz is absent because it has been acquired.
    const std::string question =
        "The following standards have not yet been acquired:\r\n"
        " 160 Diopside\r\n"
        "   7 Rutile\r\n"
        "\r\n"
        "Do you want to save these standard numbers so that they will be loaded the next time the run is "
        "opened? Note: if you are using any virtual standard intensities in this run, you should always click Yes.";
    using Stored = std::vector<std::pair<int, std::string>>;
    // Yes replaces the stored rows with the whole list, including the acquired Quartz; No leaves
    // the table empty; Cancel aborts the save and the old row stays.
    const struct {
        MsgBoxAnswer answer;
        bool fails;
        Stored stored;
    } cases[] = {
        {MsgBoxAnswer::Yes, false, {{12, "Quartz"}, {160, "Diopside"}, {7, "Rutile"}}},
        {MsgBoxAnswer::No, false, {}},
        {MsgBoxAnswer::Cancel, true, {{99, "Old"}}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.answer));
        // A new file for each answer, since the previous case has already changed its Standard
        // table.
        OpenRun(ProgramData.ProgramVersion, "R" + std::to_string(++n) + ".MDB");
        AddRow("Standard", {{"StandardNumber", 99}, {"StandardName", "Old"}});
        SetList({{12, "Quartz"}, {160, "Diopside"}, {7, "Rutile"}});
        SampleIndex = {};
        AddStandardSample(12, 1);
        AddStandardSample(160, 2);  // only set 1 counts
        op().boxes.clear();
        op().answers = {c.answer};
        if (c.fails)
            EXPECT_THROW(DataStandard(2), Abort);
        else
            DataStandard(2);
        ASSERT_EQ(op().boxes.size(), 1u);
        EXPECT_EQ(op().boxes[0].title, "DataStandard");
        EXPECT_EQ(op().boxes[0].text, question);
        EXPECT_EQ(op().boxes[0].style, MsgBoxStyle::YesNoCancel + MsgBoxStyle::Question);
        EXPECT_EQ(StoredStandards(), c.stored);
        // This must hold after Cancel too: the abort may not leave a transaction open for the next
        // case.
        EXPECT_EQ(Transactions.TransactionPendingFlag, 0);
    }
}

TEST_F(RunTablesTest, ClosingWithEveryStandardAcquiredAsksNothing) {
    AddRow("Standard", {{"StandardNumber", 99}, {"StandardName", "Old"}});
    SetList({{12, "Quartz"}});
    AddStandardSample(12, 1);
    // Quartz is acquired in set 1, so there is nothing to ask, and the table ends with one row as
    // it began.
    DataStandard(2);
    EXPECT_TRUE(op().boxes.empty());
    EXPECT_EQ(Rows("Standard"), 1);
}

// ---------------------------------------------------------------- crystals

TEST_F(RunTablesTest, CrystalNamesRoundTripFromVersionFivePointThirtySeven) {
    // One fixed and two tunable spectrometers take positions 1 to 3 in the tables, the fixed one
    // first.
    Settings.NumberOfFixedSpecs = 1;
    Settings.NumberOfTunableSpecs = 2;
    Tables.NumberOfCrystals[1] = 1;
    Tables.NumberOfCrystals[2] = 2;
    Tables.NumberOfCrystals[3] = 4;
    Tables.CrystalNames[1][1] = "LDE1";
    Tables.CrystalNames[2][1] = "TAP";
    Tables.CrystalNames[2][2] = "PET";
    for (int j = 1; j <= 4; ++j) Tables.CrystalNames[3][j] = "C" + std::to_string(j);
    const ConfigTables installed = Tables;

    OpenRun(5.36f, "OLD.MDB");  // no Crystal table
    DataCrystal(2);
    DataCrystal(1);
    EXPECT_TRUE(op().boxes.empty());

    OpenRun(5.37f, "NEW.MDB");
    DataCrystal(2);
    // One row for each crystal position: 1 + 2 + 4 = 7.
    EXPECT_EQ(Rows("Crystal"), 7);
    // Neither this motor nor the next row's index 7 has a place in the tables. The load must pass
    // over both without a message and without counting them.
    AddRow("Crystal", {{"CryMotor", 12}, {"CryIndex", 1}, {"CryName", "Far"}});
    AddRow("Crystal", {{"CryMotor", 2}, {"CryIndex", 7}, {"CryName", "Far"}});
    // Wrong counts everywhere, so the load has to work them out again from the rows. Comparing the
    // whole array also covers spectrometers that have no row.
    Tables.NumberOfCrystals.fill(6);
    Tables.CrystalNames[2][1] = "changed";
    Tables.CrystalNames[2][3] = "kept";
    DataCrystal(1);
    EXPECT_EQ(Tables.NumberOfCrystals, installed.NumberOfCrystals);
    EXPECT_EQ(Tables.CrystalNames[2][1], "TAP");
    EXPECT_EQ(Tables.CrystalNames[3][4], "C4");
    EXPECT_EQ(Tables.CrystalNames[2][3], "kept");  // a position without a row
    EXPECT_TRUE(op().boxes.empty());
}

// ---------------------------------------------------------------- motors

class MotorTableTest : public RunTablesTest {
protected:
    // Two spectrometers and three stage motors make 5 motors for this installation. The values are
    // filled up to MAXMOTOR so that runs with more motors can be built, and differ by motor so
    // that a mix-up shows.
    void SetUp() override {
        RunTablesTest::SetUp();
        Settings.NumberOfTunableSpecs = 2;
        Settings.NumberOfStageMotors = 3;
        for (int m = 1; m <= MAXMOTOR; ++m) {
            Tables.MotHiLimit[m] = 100.0f + m;
            Tables.MotLoLimit[m] = -100.0f - m;
            Tables.MotUnitsToAngstromMicron[m] = 0.5f * m;
        }
        installed_ = Tables;
    }
    // A run whose motor table is the installation's for motors 1 to `count`.
    void MakeMotorRun(const std::string& name, int count) {
        // The rows are copied from Tables as it stands at the call, so Tables must hold the
        // installation's values first.
        OpenRun(ProgramData.ProgramVersion, name);
        for (int m = 1; m <= count; ++m)
            AddRow("Motor", {{"MotNumber", m},
                             {"MotHiLimit", Tables.MotHiLimit[m]},
                             {"MotLoLimit", Tables.MotLoLimit[m]},
                             {"MotUnitsToAngstromMicron", Tables.MotUnitsToAngstromMicron[m]}});
    }
    static std::vector<float> StoredHiLimits() {
        std::vector<float> out;
        Database db = OpenFile(false);
        for (Recordset rs = db.OpenTable("Motor"); !rs.Eof(); rs.MoveNext()) out.push_back(rs.Single("MotHiLimit"));
        return out;
    }
    // Copy of the installation's values, used to put Tables back after a load has replaced them
    // and to compare against.
    ConfigTables installed_;
};

TEST_F(MotorTableTest, ARunEqualToTheInstallationAsksNothing) {
    MakeMotorRun("R.MDB", 5);
    DataMotor(1);
    DataMotor(2);
    EXPECT_TRUE(op().boxes.empty());
    // The save rewrites the same five motors, 101 to 105, with none added or lost.
    EXPECT_EQ(StoredHiLimits(), (std::vector<float>{101, 102, 103, 104, 105}));
}

TEST_F(MotorTableTest, ADifferenceAsksOnceAndTheAnswerChoosesTheValues) {
    const std::string run = folder() + "R.MDB";
    const std::string question =
        "Stage/spectrometer limit and conversion parameters in " + run +
        " do not match parameters as defined in the MOTORS.DAT file.\r\n\r\n"
        "Do you want to overwrite the limit and conversion parameters in " + run +
        "\r\nwith the parameters from the current MOTORS.DAT file?\r\n\r\n"
        "Only click Yes if you want to update the internal Tarvelin data file parameters with the current "
        "configuration values for this installation! Click No for all other situations, e.g. off-line "
        "processing.\r\n\r\n"
        "This message can be eliminated in the future by copying the actual configuration files, used to create "
        "this Tarvelin data file (MOTORS.DAT, SCALERS.DAT, DETECTORS.DAT, TARVELIN.INI, STANDARD.MDB, etc.), to "
        "this installation folder.";
    for (MsgBoxAnswer answer : {MsgBoxAnswer::No, MsgBoxAnswer::Yes}) {
        SCOPED_TRACE(static_cast<int>(answer));
        // The question contains the file's path, so both rounds use the same name and the first
        // round's file has to go.
        std::remove(run.c_str());
        // After No, Tables still holds the run's 50 and -50; without this they would be copied
        // into the next round's file as if they were the installation's.
        Tables = installed_;
        // The run has 7 motors where the installation has 5, so the two answers also differ in how
        // many rows they write back.
        MakeMotorRun("R.MDB", 7);
        OpenFile(false).Execute("UPDATE Motor SET MotHiLimit = 50 WHERE MotNumber = 4");
        // A second difference, in the other limit and on a motor beyond the installation's five.
        // It must be noticed, yet both together may raise only one question.
        OpenFile(false).Execute("UPDATE Motor SET MotLoLimit = -50 WHERE MotNumber = 6");
        op().boxes.clear();
        op().answers = {answer};
        DataMotor(1);
        ASSERT_EQ(op().boxes.size(), 1u);
        EXPECT_EQ(op().boxes[0].title, "DataMotor");
        EXPECT_EQ(op().boxes[0].text, question);
        // The second button, No, is the default, so pressing Enter does not overwrite the run's
        // parameters.
        EXPECT_EQ(op().boxes[0].style, MsgBoxStyle::YesNo + MsgBoxStyle::Question + MsgBoxStyle::DefaultButton2);
        DataMotor(2);
        if (answer == MsgBoxAnswer::No) {
            // The run's values hold until it is closed, and go back unchanged.
            EXPECT_EQ(Tables.MotHiLimit[4], 50.0f);
            EXPECT_EQ(Tables.MotLoLimit[6], -50.0f);
            // All seven rows are written back, with the 50 of motor 4, although the installation
            // has only 5 motors.
            EXPECT_EQ(StoredHiLimits(), (std::vector<float>{101, 102, 103, 50, 105, 106, 107}));
        } else {
            EXPECT_EQ(Tables.MotHiLimit, installed_.MotHiLimit);
            EXPECT_EQ(Tables.MotLoLimit, installed_.MotLoLimit);
            // After Yes the installation's five motors replace the rows, so the 50 becomes 104
            // again and motors 6 and 7 are gone.
            EXPECT_EQ(StoredHiLimits(), (std::vector<float>{101, 102, 103, 104, 105}));
        }
    }
}

TEST_F(MotorTableTest, TheCountOfMotorsToSaveBelongsToItsRun) {
    MakeMotorRun("A.MDB", 7);
    OpenFile(false).Execute("UPDATE Motor SET MotHiLimit = 50 WHERE MotNumber = 1");
    // No makes this run keep its own 7 motors for the save. That count must not carry over to the
    // runs opened next.
    op().answers = {MsgBoxAnswer::No};
    DataMotor(1);
    // Loading A put its 50 into motor 1, and MakeMotorRun would copy that into B.
    Tables = installed_;

    // A run opened without a difference, and a run made new, write the
    // installation's motors, not the count of the run before.
    MakeMotorRun("B.MDB", 5);
    DataMotor(1);
    DataMotor(2);
    EXPECT_EQ(Rows("Motor"), 5);
    MakeMotorRun("C.MDB", 0);
    DataMotor(2);
    EXPECT_EQ(Rows("Motor"), 5);
    // The one box is the question for run A; B and C asked nothing.
    EXPECT_EQ(op().boxes.size(), 1u);
}

TEST_F(MotorTableTest, AnEmptyMotorTableGetsTheInstallationsValues) {
    MakeMotorRun("R.MDB", 0);
    // Motor 0 is not a valid motor, so the table counts as empty: this row's limits are neither
    // loaded nor taken as a difference.
    AddRow("Motor", {{"MotNumber", 0}, {"MotHiLimit", 1.0f}, {"MotLoLimit", 1.0f}, {"MotUnitsToAngstromMicron", 1.0f}});
    DataMotor(1);
    EXPECT_EQ(Tables.MotHiLimit, installed_.MotHiLimit);
    DataMotor(2);
    // The row outside the motors is not the program's to delete.
    EXPECT_EQ(StoredHiLimits(), (std::vector<float>{1, 101, 102, 103, 104, 105}));
    EXPECT_TRUE(op().boxes.empty());
}

// ---------------------------------------------------------------- coefficients

TEST_F(RunTablesTest, NonZeroCoefficientsRoundTripFromVersionFivePointThirtyThree) {
    // Crystal counts include the fixed spectrometer, coefficients do not: tunable spectrometer i
    // has its count at 1 + i but its coefficients at i.
    Settings.NumberOfFixedSpecs = 1;
    Settings.NumberOfTunableSpecs = 2;
    Tables.NumberOfCrystals[2] = 2;  // tunable spectrometer 1
    Tables.NumberOfCrystals[3] = 1;  // tunable spectrometer 2
    // Sets the three coefficients for tunable spectrometer i, crystal j and k, which starts at 0,
    // unlike the other two.
    auto set = [](int i, int j, int k, float a, float b, float c) {
        Tables.CoeCoefficient1[i][j][k] = a;
        Tables.CoeCoefficient2[i][j][k] = b;
        Tables.CoeCoefficient3[i][j][k] = c;
    };
    set(1, 1, 0, 1.5f, 0, 0);
    set(1, 2, 2, 0, 0, -2.5f);
    set(2, 1, 5, 3, 4, 5);
    set(2, 2, 0, 9, 9, 9);  // spectrometer 2 has one crystal: not stored
    const ConfigTables before = Tables;

    OpenRun(5.32f, "OLD.MDB");  // no Coefficient table
    DataCoefficient(2);
    DataCoefficient(1);
    EXPECT_TRUE(op().boxes.empty());

    OpenRun(5.33f, "NEW.MDB");
    DataCoefficient(2);
    // Of the four sets, the one for spectrometer 2, crystal 2 is dropped. One nonzero coefficient
    // is enough for a row, as in (1.5, 0, 0) and (0, 0, -2.5).
    EXPECT_EQ(Rows("Coefficient"), 3);
    // 7 is none of the stored values, so a position that reads 0 after the load was cleared by it
    // and not just left alone.
    for (auto* coefficients : {&Tables.CoeCoefficient1, &Tables.CoeCoefficient2, &Tables.CoeCoefficient3})
        for (auto& spec : *coefficients)
            for (auto& crystal : spec) crystal.fill(7);
    DataCoefficient(1);
    EXPECT_EQ(Tables.CoeCoefficient1[1][1][0], 1.5f);
    EXPECT_EQ(Tables.CoeCoefficient3[1][2][2], -2.5f);
    EXPECT_EQ(Tables.CoeCoefficient2[2][1][5], 4.0f);
    EXPECT_EQ(Tables.CoeCoefficient1[2][2][0], 0.0f);
    EXPECT_EQ(Tables.CoeCoefficient1[9][6][5], 0.0f);  // a spectrometer the run lacks
    // The arrays differ because the 9 at spectrometer 2, crystal 2 was never stored and now reads
    // 0.
    EXPECT_NE(Tables.CoeCoefficient1, before.CoeCoefficient1);
}

TEST_F(RunTablesTest, TheTablesNeedARunName) {
    Files.RunFileName.clear();
    // The four procedures share one signature, so one loop covers them; the title shows that each
    // reports under its own name.
    const struct {
        void (*procedure)(std::int16_t);
        const char* title;
    } cases[] = {{DataStandard, "DataStandard"}, {DataCrystal, "DataCrystal"}, {DataMotor, "DataMotor"},
                 {DataCoefficient, "DataCoefficient"}};
    for (const auto& c : cases) {
        EXPECT_THROW(c.procedure(1), Abort);
        EXPECT_EQ(op().boxes.back().title, c.title);
        EXPECT_EQ(op().boxes.back().text, "Tarvelin database file name is blank");
    }
}

// A failed save rolls back its delete with its additions.
TEST_F(RunTablesTest, AFailedSaveKeepsTheStoredRows) {
    // The row that the failed save would have deleted; it must still be there at the end.
    AddRow("Crystal", {{"CryMotor", 1}, {"CryIndex", 1}, {"CryName", "TAP"}});
    Settings.NumberOfFixedSpecs = 0;
    Settings.NumberOfTunableSpecs = 1;
    Tables.NumberOfCrystals[1] = 7;  // more positions than a spectrometer has
    EXPECT_THROW(DataCrystal(2), Abort);
    EXPECT_EQ(op().boxes.back().title, "DataCrystal");
    EXPECT_EQ(op().boxes.back().text, "Subscript out of range");
    // One row means that the delete was undone, and with it any positions added before the seventh
    // failed.
    EXPECT_EQ(Rows("Crystal"), 1);
    EXPECT_EQ(Transactions.TransactionPendingFlag, 0);
}

}  // namespace
}  // namespace tarvelin
