#include "database/run_options.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/errors.h"
#include "base/files.h"
#include "base/log.h"
#include "base/operator.h"
#include "database/transactions.h"
#include "run_fixture.h"

namespace tarvelin {
namespace {

using Held = std::variant<bool, std::int16_t, float, std::string>;

Held Read(const RunOptionField& f) {
    return std::visit([](auto* p) -> Held { return *p; }, f);
}

void Write(const RunOptionField& f, const Held& v) {
    std::visit([&](auto* p) { *p = std::get<std::remove_pointer_t<decltype(p)>>(v); }, f);
}

// A value for column `i` that no other column of its kind holds in the same
// pass, and that differs from the other pass.
Held Distinct(const RunOptionColumn& c, int i, int pass) {
    switch (c.Kind) {
        case RunOptionKind::Flag: return (i + pass) % 2 == 0;
        // The loader folds background choices above 9 back to the default.
        case RunOptionKind::Integer: {
            // The spectrometers are the settings file's, in every run.
            if (c.Column == "NumberofFixedSpecs") return std::int16_t{1};
            if (c.Column == "NumberofTunableSpecs") return std::int16_t{4};
            // Read only beside another selection, from the same list.
            if (c.Column == "IPHI" || c.Column == "EmpiricalAlphaFlag") return static_cast<std::int16_t>(1 + pass);
            if (c.Column == "IBKS") return static_cast<std::int16_t>(5 + pass);
            // A selection lies in its list.
            const QuantityRange& r = *c.Stored;
            if (r.High - r.Low < 1000) return static_cast<std::int16_t>(r.Low + (i + pass) % int(r.High - r.Low + 1));
            return static_cast<std::int16_t>(10 + i + 100 * pass);
        }
        case RunOptionKind::Single: return 0.25f + static_cast<float>(i + pass);
        case RunOptionKind::Text: return "T" + std::to_string(i) + "/" + std::to_string(pass);
    }
    return {};
}

std::vector<Held> Snapshot() {
    std::vector<Held> out;
    RunOptionGlobals live = LiveRunOptionGlobals();
    for (const auto& c : RunOptionColumns()) out.push_back(Read(c.Global(live)));
    return out;
}

void SetAll(int pass) {
    RunOptionGlobals live = LiveRunOptionGlobals();
    int i = 0;
    for (const auto& c : RunOptionColumns()) Write(c.Global(live), Distinct(c, i++, pass));
}

std::vector<Held> Expected(int pass) {
    std::vector<Held> out;
    int i = 0;
    for (const auto& c : RunOptionColumns()) out.push_back(Distinct(c, i++, pass));
    return out;
}

bool ResetWhenNotStored(const RunOptionColumn& c) {
    for (std::string_view name : {"UseAlternatingOnAndOffPeakAcquisition", "UseChargeBalanceCalculation",
                                  "UseBeamDeflection", "UseAggregateIntensitiesFlag"})
        if (c.Column == name) return true;
    return false;
}

class RunOptionsTest : public test::RunTest {
protected:
    // Overwrites columns of the open run's Run record.
    static void SetColumns(std::initializer_list<std::pair<const char*, Value>> values) {
        Database db = OpenFile(false);
        Recordset rs = db.OpenTable("Run");
        rs.Edit();
        for (const auto& [column, value] : values) rs.Set(column, value);
        rs.Update();
    }
    static Value Column(const char* name) { return OpenFile(false).OpenTable("Run").Get(name); }
};

TEST_F(RunOptionsTest, EveryOptionRoundTripsThroughTheRunRecord) {
    for (int pass : {0, 1}) {
        SetAll(pass);
        DataRun(2);
        SetAll(pass + 2);
        DataRun(1);
        EXPECT_EQ(Snapshot(), Expected(pass)) << "pass " << pass;
    }
    EXPECT_TRUE(op().boxes.empty());
    EXPECT_EQ(Transactions.TransactionPendingFlag, 0);
    // Flags are stored as 0 and -1; the unused 75th column stays empty.
    EXPECT_EQ(Column("UseMACFlag").Number(), RunOptions.UseMACFlag ? -1 : 0);
    EXPECT_TRUE(Column("AcquireEDSWeightPercentsUseFlag").IsNull());
}

// A file stamped with an older version is read and written only in the
// columns that version has, even where the file holds more.
TEST_F(RunOptionsTest, EachVersionReadsAndWritesTheColumnsItHas) {
    const struct {
        float version;
        std::size_t columns;  // the first columns of the table, in order
    } cases[] = {{1.12f, 45}, {1.13f, 46}, {4.0f, 53}, {4.2f, 55},  {4.21f, 56}, {4.86f, 61},
                 {4.87f, 62}, {6.04f, 71}, {6.05f, 73}, {6.06f, 73}, {6.07f, 74}};
    const auto columns = RunOptionColumns();
    ASSERT_EQ(columns.size(), 74u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        OpenRun(c.version, "V" + std::to_string(c.version) + ".MDB", false);
        SetAll(0);
        DataRun(2);
        {
            Database db = OpenFile(false);
            Recordset rs = db.OpenTable("Run");
            for (std::size_t i = 0; i < columns.size(); ++i)
                EXPECT_EQ(rs.Get(columns[i].Column).IsNull(), i >= c.columns) << columns[i].Column;
        }

        // Put the other pass's values into every column; only the first
        // columns reach memory, the others keep their values.
        {
            Database db = OpenFile(false);
            Recordset rs = db.OpenTable("Run");
            rs.Edit();
            int i = 0;
            for (const auto& col : columns) {
                std::visit(
                    [&](const auto& v) {
                        using T = std::decay_t<decltype(v)>;
                        if constexpr (std::is_same_v<T, bool>)
                            rs.Set(col.Column, v ? -1 : 0);
                        else if constexpr (std::is_same_v<T, std::int16_t>)
                            rs.Set(col.Column, static_cast<int>(v));
                        else
                            rs.Set(col.Column, v);
                    },
                    Distinct(col, i++, 1));
            }
            rs.Update();
        }
        DataRun(1);
        const auto now = Snapshot();
        const auto old = Expected(0), stored = Expected(1);
        // The nominal beam (column 1) is converted; its own test covers it.
        // The switches that nothing else sets are off when not stored.
        for (std::size_t i = 1; i < columns.size(); ++i)
            EXPECT_EQ(now[i], i < c.columns ? stored[i] : ResetWhenNotStored(columns[i]) ? Held(false) : old[i])
                << columns[i].Column;
    }
    EXPECT_TRUE(op().boxes.empty());
}

TEST_F(RunOptionsTest, ARunWithItsOwnOlderLayoutLoadsAndSaves) {
    OpenRun(4.0f, "OLD.MDB");
    SetAll(0);
    DataRun(2);
    SetAll(1);
    DataRun(1);
    const auto now = Snapshot(), before = Expected(1), stored = Expected(0);
    const auto columns = RunOptionColumns();
    for (std::size_t i = 1; i < now.size(); ++i)
        EXPECT_EQ(now[i], i < 53 ? stored[i] : ResetWhenNotStored(columns[i]) ? Held(false) : before[i]) << i;
    EXPECT_TRUE(op().boxes.empty());
}

TEST_F(RunOptionsTest, TheFileHoldsTheNominalBeamInFaradayCounts) {
    const struct {
        float factor;
        float stored;
        float loaded;
    } cases[] = {{100.0f, 2000.0f, 20.0f}, {1.0f, 200.0f, 200.0f}, {0.0f, 300.0f, 300.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.factor);
        Settings.FaradayCountsToCurrentFactor = c.factor;
        ProgramData.NominalBeam = c.loaded;
        DataRun(2);
        EXPECT_EQ(Column("Nominalbeam").Number(), c.stored);
        ProgramData.NominalBeam = -1;
        DataRun(1);
        EXPECT_EQ(ProgramData.NominalBeam, c.loaded);
    }
}

// A beam count time the Count Times boxes could not hold is not taken from
// the file: the program keeps its own and the log says which, once.
TEST_F(RunOptionsTest, ABeamCountTimeTheBoxesCannotHoldIsNotTaken) {
    const struct Case {
        const char* column;
        int interface;     // 1 with counter-timer 0: the count time is in seconds
        const char* units;
        float factor;
        float stored;
        float loaded;      // what the program holds after the load
        bool kept = true;  // the stored value taken, with no line in the log
    } cases[] = {
        // Beam count time: 1 to 1000 averages, or 0.1 to 1000000 s on the
        // maker's own board; out of range keeps the settings file's value.
        {"FaradayCountTime", 0, "nA", 1, 0.5f, 7, false},
        {"FaradayCountTime", 0, "nA", 1, 1000, 1000},
        {"FaradayCountTime", 1, "nA", 1, 0.5f, 0.5f},
        {"FaradayCountTime", 1, "nA", 1, 0.05f, 7, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " " + std::to_string(c.stored) + " " + c.units);
        Settings.InterfaceType = static_cast<std::int16_t>(c.interface);
        Settings.CounterTimerType = 0;
        Settings.FaradayCountsToCurrentFactor = c.factor;
        ProgramData.FaradayCurrentUnits = c.units;
        ProgramData.NominalBeam = 3;
        Settings.FaradayCountTime = 7;
        DataRun(2);
        SetColumns({{c.column, c.stored}});
        op().logWindow.clear();
        Log.LogBuffer.clear();
        Log.WindowPending.clear();
        DataRun(1);
        EXPECT_EQ(Settings.FaradayCountTime, c.loaded);
        const std::string log = op().logWindow + Log.WindowPending + Log.LogBuffer;
        if (c.kept) {
            EXPECT_EQ(log.find(c.column), std::string::npos) << log;
        } else {
            EXPECT_NE(log.find("Table Run in " + Files.RunFileName + " has a " + c.column), std::string::npos) << log;
            EXPECT_NE(log.find("out of range (must be between"), std::string::npos) << log;
            // Said once, however often the run's options are read again.
            const std::size_t said = log.size();
            DataRun(1);
            EXPECT_EQ((op().logWindow + Log.WindowPending + Log.LogBuffer).size(), said);
        }
        EXPECT_TRUE(op().boxes.empty());
    }
}

// The nominal beam is the reference the run was normalised to: any beam
// current is loaded as stored, beyond what a measurement takes included. One
// below 0, or past a single once converted, was never measured: it loads as
// not measured (0), so that the next acquisition asks for it, with one line
// in the log naming the file.
TEST_F(RunOptionsTest, ANominalBeamThatIsNoBeamCurrentLoadsAsNotMeasured) {
    const struct Case {
        const char* stored;  // SQL
        const char* units;
        float factor;
        float loaded;
        const char* said;  // the log's reason, empty when taken as stored
    } cases[] = {
        {"3e38", "nA", 0.001f, 0, "3E+38, which is no beam current"},  // past a single once converted
        {"-30", "nA", 1, 0, "-30, which is no beam current"},
        {"-0.25", "nA", 1, 0, "-.25, which is no beam current"},
        {"-3000", "cps", 100, 0, "-3000, which is no beam current"},
        {"0", "nA", 1, 0, ""},
        {"0.05", "nA", 1, 0.05f, ""},
        {"1000.5", "nA", 1, 1000.5f, ""},
        {"1500", "nA", 1, 1500, ""},
        {"20000", "nA", 1, 20000, ""},
        {"150000", "nA", 100, 1500, ""},  // kept, once converted
        {"2e8", "cps", 1, 2e8f, ""},
        {"3.4028234e38", "cps", 1, 3.4028234e38f, ""},  // the largest single
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + " " + std::to_string(c.factor));
        OpenRun(ProgramData.ProgramVersion, "NOMINAL" + std::to_string(&c - cases) + ".MDB");
        Settings.FaradayCountsToCurrentFactor = c.factor;
        ProgramData.FaradayCurrentUnits = c.units;
        RunOptions.UseDriftFlag = true;
        DataRun(2);
        AlterFile(std::string("UPDATE Run SET NominalBeam = ") + c.stored);
        ProgramData.NominalBeam = 3;
        RunOptions.UseDriftFlag = false;
        Log.LogBuffer.clear();
        Log.WindowPending.clear();
        op().logWindow.clear();
        DataRun(1);
        EXPECT_EQ(ProgramData.NominalBeam, c.loaded);
        EXPECT_TRUE(RunOptions.UseDriftFlag);  // the rest of the record is loaded
        EXPECT_TRUE(op().boxes.empty());
        const std::string log = Log.LogBuffer;
        if (*c.said == 0) {
            EXPECT_EQ(log, "");
        } else {
            EXPECT_EQ(log, "Table Run in " + Files.RunFileName + " has a NominalBeam of " + c.said +
                               "; it is taken as not measured (0)\r\n");
            // Said once, however often the run's options are read again.
            DataRun(1);
            EXPECT_EQ(Log.LogBuffer, log);
        }
        // What is saved back is what the program holds: not measured.
        DataRun(2);
        EXPECT_EQ(Column("NominalBeam").Number(), c.loaded * c.factor);
    }
}

// A stored number the program cannot use is refused by the load, naming the
// file, the table, the column and the value, in one box: no option changes,
// nothing is logged. Each of the program's own limits is taken.
TEST_F(RunOptionsTest, AValueThatCannotBeUsedIsRefusedNamingItsPlace) {
    const struct Case {
        const char* column;
        const char* stored;  // SQL
        const char* shown;   // as the refusal shows it; empty when taken
        const char* why;
    } cases[] = {
        {"NominalBeam", "NULL", "Null", "is not a number between -3.4E+38 and 3.4E+38"},
        {"NominalBeam", "'nan'", "\"nan\"", "is not a number between -3.4E+38 and 3.4E+38"},
        {"NominalBeam", "''", "\"\"", "is not a number between -3.4E+38 and 3.4E+38"},
        {"NominalBeam", "'abc'", "\"abc\"", "is not a number between -3.4E+38 and 3.4E+38"},
        {"NominalBeam", "1e308", "1E+308", "is not a number between -3.4E+38 and 3.4E+38"},
        {"NominalBeam", "9e39", "9E+39", "is not a number between -3.4E+38 and 3.4E+38"},
        {"DefaultKilovolts", "NULL", "Null", "is not a number between 0 and 3.4E+38 kV"},
        {"DefaultKilovolts", "-1", "-1", "is not a number between 0 and 3.4E+38 kV"},
        {"DefaultKilovolts", "150", "", ""},
        {"DefaultKilovolts", "0", "", ""},
        {"DefaultTakeOff", "9e39", "9E+39", "is not a number at least 0 and less than 180 degrees"},
        {"DefaultTakeOff", "180", "180", "is not a number at least 0 and less than 180 degrees"},
        {"DefaultTakeOff", "0", "", ""},
        {"DefaultBeamCurrent", "'nan'", "\"nan\"", "is not a number between -3.4E+38 and 3.4E+38"},
        {"DefaultBeamCurrent", "-20", "", ""},
        {"DefaultBeamSize", "1e308", "1E+308", "is not a number between -3.4E+38 and 3.4E+38"},
        {"DefaultBeamSize", "600", "", ""},
        {"UseDriftFlag", "NULL", "Null", "is not a whole number between -32768 and 32767"},
        {"UseDriftFlag", "0.5", ".5", "is not a whole number between -32768 and 32767"},
        {"IABS", "-1", "-1", "is not a whole number between 1 and 15"},
        {"IABS", "16", "16", "is not a whole number between 1 and 15"},
        {"IABS", "15", "", ""},
        {"IZAF", "11", "11", "is not a whole number between 0 and 10"},
        {"IZAF", "0", "", ""},
        {"MACTypeFlag", "0", "0", "is not a whole number between 1 and 5"},
        {"CorrectionFlag", "5", "5", "is not a whole number between 0 and 4"},
        {"IBKS", "-1", "-1", "is not a whole number between 0 and 32767"},
        {"FaradayCountsToCurrentFactor", "-2", "-2", "is not a number between 0 and 3.4E+38"},
        {"NumberofFixedSpecs", "2.5", "2.5", "is not a whole number between 0 and 9"},
        {"NumberofFixedSpecs", "-1", "-1", "is not a whole number between 0 and 9"},
        {"NumberofFixedSpecs", "'abc'", "\"abc\"", "is not a whole number between 0 and 9"},
        {"NumberofFixedSpecs", "2", "2",
         "is not the 1 fixed spectrometers the settings file configures this program for"},
        {"NumberofFixedSpecs", "1.0", "", ""},
        {"NumberofTunableSpecs", "7", "7", "is not a whole number between 0 and 6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " " + c.stored);
        OpenRun(ProgramData.ProgramVersion, "REFUSED" + std::to_string(&c - cases) + ".MDB");
        Settings.NumberOfFixedSpecs = 1;
        Settings.NumberOfTunableSpecs = 4;
        RunOptions.UseDriftFlag = true;
        DataRun(2);
        AlterFile("UPDATE Run SET " + std::string(c.column) + " = " + c.stored);
        RunOptions.UseDriftFlag = false;
        const auto before = Snapshot();
        Log.LogBuffer.clear();
        Log.WindowPending.clear();
        op().boxes.clear();
        if (*c.shown == 0) {
            DataRun(1);
            EXPECT_TRUE(op().boxes.empty());
            EXPECT_TRUE(RunOptions.UseDriftFlag);
            continue;
        }
        EXPECT_THROW(DataRun(1), Abort);
        EXPECT_EQ(Snapshot(), before);
        EXPECT_EQ(Log.LogBuffer, "");
        ASSERT_EQ(op().boxes.size(), 1u);
        EXPECT_EQ(op().boxes[0].title, "DataRun");
        EXPECT_EQ(op().boxes[0].text, Files.RunFileName + ": table Run, column " + c.column + " holds " + c.shown +
                                          ", which " + c.why);
    }
}

// The phi(pz) equation is read only with the absorption corrections past 6,
// and the alpha factors only with the alpha-factor corrections: elsewhere
// any value an earlier version left there opens.
TEST_F(RunOptionsTest, ASelectionIsHeldToItsListWhereItIsUsed) {
    const struct Case {
        int IABS, IPHI, CorrectionFlag, EmpiricalAlphaFlag;
        const char* refused;  // the column, empty when taken
    } cases[] = {
        {7, 0, 0, 0, "IPHI"}, {7, 8, 0, 0, "IPHI"}, {7, 7, 0, 0, ""}, {6, 0, 0, 0, ""},
        {1, 1, 1, 0, "EmpiricalAlphaFlag"}, {1, 1, 3, 3, "EmpiricalAlphaFlag"}, {1, 1, 2, 2, ""}, {1, 1, 4, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.IABS << " " << c.IPHI << " " << c.CorrectionFlag << " "
                                        << c.EmpiricalAlphaFlag);
        DataRun(2);
        SetColumns({{"IABS", c.IABS},
                    {"IPHI", c.IPHI},
                    {"CorrectionFlag", c.CorrectionFlag},
                    {"EmpiricalAlphaFlag", c.EmpiricalAlphaFlag}});
        op().boxes.clear();
        if (*c.refused == 0) {
            DataRun(1);
            EXPECT_EQ(RunOptions.IPHI, c.IPHI);
            EXPECT_EQ(RunOptions.EmpiricalAlphaFlag, c.EmpiricalAlphaFlag);
            continue;
        }
        EXPECT_THROW(DataRun(1), Abort);
        ASSERT_EQ(op().boxes.size(), 1u);
        EXPECT_NE(op().boxes[0].text.find(Files.RunFileName + ": table Run, column " + c.refused + " holds "),
                  std::string::npos)
            << op().boxes[0].text;
    }
}

TEST_F(RunOptionsTest, ARunWithoutAFactorConvertsWithTheSettingsFactor) {
    OpenRun(4.2f, "OLD.MDB", false);
    Settings.FaradayCountsToCurrentFactor = 10;
    DataRun(2);
    SetColumns({{"Nominalbeam", 2000.0f}, {"FaradayCountsToCurrentFactor", 100.0f}});
    DataRun(1);
    EXPECT_EQ(ProgramData.NominalBeam, 200.0f);
    EXPECT_EQ(Settings.FaradayCountsToCurrentFactor, 10.0f);
}

TEST_F(RunOptionsTest, BackgroundChoicesAboveNineFallBackWithTheElectronOption) {
    const struct {
        float version;
        int storedIBKS, storedIELC;
        int IBKS, IELC;
    } cases[] = {
        {6.07f, 10, 0, 4, 1},  // whatever IELC the file holds
        {6.07f, 9, 0, 9, 0},
        {6.05f, 12, 0, 4, 1},  // IELC not stored yet
        {6.04f, 12, 0, 4, 0},  // IBKS not stored yet: the start-up value stands
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.version << " " << c.storedIBKS);
        OpenRun(c.version, "V" + std::to_string(c.version) + "-" + std::to_string(c.storedIBKS) + ".MDB", false);
        RunOptions = {};
        DataRun(2);
        SetColumns({{"IBKS", c.storedIBKS}, {"IELC", c.storedIELC}});
        RunOptions.IBKS = 4;
        RunOptions.IELC = 0;
        DataRun(1);
        EXPECT_EQ(RunOptions.IBKS, c.IBKS);
        EXPECT_EQ(RunOptions.IELC, c.IELC);
    }
}

TEST_F(RunOptionsTest, TextsAreCutToTheirColumnsAndLoadTrimmed) {
    Settings.ColumnConditionString = std::string(70, 'c');
    ProgramData.FaradayCurrentUnits = "nanoamperes";
    DataRun(2);
    EXPECT_EQ(Column("ColumnConditionString").Text(), std::string(64, 'c'));
    EXPECT_EQ(Column("FaradayCurrentUnits").Text(), "nanoampe");

    {
        // Blanks around a stored text, written past the engine's own trimming.
        Database db = OpenFile(false);
        db.Execute("UPDATE Run SET ColumnConditionString = '  15kV 20nA  ', FaradayCurrentUnits = ' cps '");
    }
    DataRun(1);
    EXPECT_EQ(Settings.ColumnConditionString, "15kV 20nA");
    EXPECT_EQ(ProgramData.FaradayCurrentUnits, "cps");
}

TEST_F(RunOptionsTest, AnOlderRunDoesNotInheritTheSwitchesOfTheRunBefore) {
    OpenRun(ProgramData.ProgramVersion, "NEW.MDB");
    RunOptions.UseAlternatingOnAndOffPeakAcquisition = true;
    RunOptions.UseChargeBalanceCalculation = true;
    RunOptions.UseBeamDeflection = true;
    RunOptions.UseAggregateIntensitiesFlag = true;
    DataRun(2);
    RunOptions = {};
    DataRun(1);
    EXPECT_TRUE(RunOptions.UseBeamDeflection);

    OpenRun(4.5f, "OLD.MDB");
    DataRun(2);
    DataRun(1);
    EXPECT_FALSE(RunOptions.UseAlternatingOnAndOffPeakAcquisition);
    EXPECT_FALSE(RunOptions.UseChargeBalanceCalculation);
    EXPECT_FALSE(RunOptions.UseBeamDeflection);
    EXPECT_FALSE(RunOptions.UseAggregateIntensitiesFlag);
    EXPECT_TRUE(op().boxes.empty());
}

TEST_F(RunOptionsTest, ABlankRunNameIsRefusedBeforeAnythingIsOpened) {
    Files.RunFileName.clear();
    for (std::int16_t mode : {1, 2, 3}) EXPECT_THROW(DataRun(mode), Abort);
    ASSERT_EQ(op().boxes.size(), 3u);
    EXPECT_EQ(op().boxes[0].title, "DataRun");
    EXPECT_EQ(op().boxes[0].text, "Tarvelin database file name is blank");
    EXPECT_EQ(op().boxes[0].style, MsgBoxStyle::Exclamation);
}

// A load that fails half-way changes no option and rolls back nothing: one
// box, the engine's text, and the options of the run loaded before intact.
TEST_F(RunOptionsTest, AFailedLoadKeepsEveryOptionAndShowsOneBox) {
    SetAll(0);
    DataRun(2);
    SetColumns({{"UseDriftFlag", Value()}});
    SetAll(1);
    EXPECT_THROW(DataRun(1), Abort);
    EXPECT_EQ(Snapshot(), Expected(1));
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "DataRun");
    EXPECT_EQ(op().boxes[0].style, MsgBoxStyle::Stop);
    EXPECT_EQ(op().boxes[0].text, Files.RunFileName +
                                      ": table Run, column UseDriftFlag holds Null, which is not a whole number "
                                      "between -32768 and 32767");

    OpenFile(false).Execute("DELETE FROM Run");
    EXPECT_THROW(DataRun(1), Abort);
    EXPECT_EQ(op().boxes.back().text, "Table Run in " + Files.RunFileName + " has 0 rows; a run has exactly one");
    EXPECT_EQ(op().boxes.size(), 2u);
    EXPECT_THROW(DataRun(2), Abort);
    EXPECT_EQ(op().boxes.back().text, "No current record.");
    EXPECT_EQ(op().boxes.size(), 3u);
    EXPECT_EQ(Transactions.TransactionPendingFlag, 0);
}

TEST_F(RunOptionsTest, OtherModesOnlyOpenTheRun) {
    SetAll(0);
    DataRun(3);
    EXPECT_TRUE(Column("IABS").IsNull());
    EXPECT_EQ(Snapshot(), Expected(0));
    Files.RunFileName = folder() + "MISSING.MDB";
    EXPECT_THROW(DataRun(0), Abort);
    EXPECT_EQ(op().boxes.back().title, "DataRun");
}

}  // namespace
}  // namespace tarvelin
