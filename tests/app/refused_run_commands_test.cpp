// The menu commands and windows that save the run's options and tables,
// refused at each table they write while another command adds a sample under
// the refusal's box: the file is as it was, the program holds what the file
// holds, one box is shown once the write has rolled back, and the sample
// added under it stays. Without the refusal the same command lands.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analysis/man_assignment.h"
#include "app/startup.h"
#include "app/tarv_form.h"
#include "base/files.h"
#include "base/globals.h"
#include "base/operator_hold.h"
#include "base/run_lists.h"
#include "base/settings.h"
#include "base/window_registry.h"
#include "database/engine.h"
#include "database/man_assignments.h"
#include "database/plain_sqlite.h"
#include "database/run_options.h"
#include "database/samples.h"
#include "database/transactions.h"
#include "positions/automate_lists.h"
#include "positions/fake_position_view.h"
#include "physics/mac_tables.h"
#include "physics/zaf_presets.h"
#include "support/program_state.h"

namespace tarvelin {
namespace {

namespace fs = std::filesystem;

// The tables the run commands below write, as the file holds them.
constexpr const char* kCommandTables[] = {"Run", "Motor", "Standard", "MAN", "Crystal", "Coefficient"};

class RefusedRunCommands : public test::ProgramStateTest {
protected:
    void SetUp() override {
        ProgramStateTest::SetUp();
        op().answers.push_back(MsgBoxAnswer::No);  // no instrument
        FormMAINStartUp(Executable(), "");
        run_ = folder() + "UserData/REFUSED.MDB";
        op().fileAnswers.push_back(run_);
        op().fileInfoAnswers.push_back({});
        TarvFormOpenNewFile();
        ASSERT_EQ(Files.RunFileName, run_);
        op().boxes.clear();
    }
    void TearDown() override {
        op().onBox = nullptr;
        for (const char* window : {"FormANALYSIS", "FormGETZAFALL", "FormCOND"}) RegisterWindow(window, {});
        ProgramStateTest::TearDown();
    }

    static std::string CommandTables(const std::string& file) {
        test::PlainSqlite db(file);
        std::string out;
        for (const char* t : kCommandTables) {
            out += std::string("[") + t + "]\n";
            for (const std::string& r : db.Rows(std::string("SELECT * FROM \"") + t + "\" ORDER BY rowid"))
                out += r + "\n";
        }
        return out;
    }
    // Every insert, update and delete of `table` refused, as a file another
    // program holds would refuse it.
    static void RefuseTable(const std::string& file, const std::string& table) {
        ASSERT_TRUE(test::PlainSqlite(file).Exec(
            "CREATE TRIGGER refuseAdd BEFORE INSERT ON \"" + table +
            "\" BEGIN SELECT RAISE(ABORT, 'locked'); END; CREATE TRIGGER refuseEdit BEFORE UPDATE ON \"" + table +
            "\" BEGIN SELECT RAISE(ABORT, 'locked'); END; CREATE TRIGGER refuseDrop BEFORE DELETE ON \"" + table +
            "\" BEGIN SELECT RAISE(ABORT, 'locked'); END"));
    }
    static void AllowTable(const std::string& file) {
        ASSERT_TRUE(
            test::PlainSqlite(file).Exec("DROP TRIGGER refuseAdd; DROP TRIGGER refuseEdit; DROP TRIGGER refuseDrop"));
    }
    // The run options as the file holds them, the program's put back.
    template <class F>
    static auto FromFile(F get) {
        const ProgramSettings settings = Settings;
        const ProgramDataState data = ProgramData;
        const RunOptionSet options = RunOptions;
        DataRun(1);
        const auto value = get();
        Settings = settings;
        ProgramData = data;
        RunOptions = options;
        return value;
    }

    std::string run_;
};

// A window's OK as the operator presses it: the window sets the program's
// values itself.
void OkWindow(const char* name, std::function<void()> ok) {
    RegisterWindow(name, [ok] {
        ok();
        Flags.CancelFlag = false;
    });
}

TEST_F(RefusedRunCommands, EachCommandRefusedAtEachTableLeavesFileAndProgramAsTheFileHolds) {
    const bool detailed = RunOptions.UseDetailedFlag;
    OkWindow("FormANALYSIS", [detailed] {
        RunOptions.UseDetailedFlag = !detailed;
        Settings.DeadtimeCorrectionType = 2;
    });
    // The ZAF window's OK also points the program at the chosen MAC table,
    // which the file does not hold.
    std::int16_t macType = 1;
    while (macType == Settings.MACTypeFlag || Files.ProgramPath + MACTableFileName(macType) == ProgramData.MACFile)
        ++macType;
    OkWindow("FormGETZAFALL", [macType] {
        ZAFSelections z = ZAFCurrentSelections();
        z.CorrectionFlag = 2;
        z.EmpiricalAlphaFlag = 2;
        z.MACTypeFlag = macType;
        ZAFStoreSelections(z);
    });
    OkWindow("FormCOND", [] {
        RunOptions.UpdateAlphaFactorsFlag = true;  // as its OK marks the alpha factors stale
        Settings.DefaultKiloVolts = 17;
        Settings.DefaultBeamCurrent = 35;
    });
    auto man = std::make_unique<MANWindowState>();
    test::FakePositionView view;
    struct Command {
        const char* name;
        std::vector<const char*> tables;
        std::function<void()> run;
        std::function<bool()> landed;
        std::size_t questions = 0;  // the questions the operator answers before the save
    };
    const std::vector<Command> commands = {
        {"Analysis options",
         {"Run"},
         [] { TarvFormChangeAnalysis(); },
         [&] {
             return RunOptions.UseDetailedFlag != detailed && Settings.DeadtimeCorrectionType == 2 &&
                    FromFile([] { return RunOptions.UseDetailedFlag; }) != detailed &&
                    FromFile([] { return Settings.DeadtimeCorrectionType; }) == 2;
         }},
        {"ZAF selections",
         {"Run"},
         [] { TarvFormChangeZAF(); },
         [&] {
             return RunOptions.CorrectionFlag == 2 && ProgramData.MACFile == Files.ProgramPath + MACTableFileName(macType) &&
                    FromFile([] { return RunOptions.CorrectionFlag * 10 + RunOptions.EmpiricalAlphaFlag; }) == 22;
         }},
        {"Default conditions",
         {"Run"},
         [&] {
             op().answers.push_back(MsgBoxAnswer::No);  // apply them to the next new position sample only
             AutomateGetConditions(view);
         },
         [&] {
             return Settings.DefaultKiloVolts == 17 &&
                    FromFile([] { return Settings.DefaultKiloVolts * 100 + Settings.DefaultBeamCurrent; }) == 1735;
         }},
        {"MAN assignments",
         {"MAN"},
         [&] {
             SampleRecord& s = man->MANSample;
             s.Symbol[1] = "Fe";
             s.Xray[1] = "ka";
             s.Motor[1] = 2;
             s.Crystal[1] = "LIF";
             s.TakeOffArray[1] = 40;
             s.KiloVoltsArray[1] = 15;
             s.TakeOffs = 40;
             s.KiloVolts = 15;
             s.AnalyzedChannelCount = s.ChannelCount = 1;
             s.MANStdAssign[1][1] = 26;
             s.MANStdAssign[2][1] = 14;
             s.MANLinearFitOrder[1] = 1;
             MANSave(*man);
         },
         [&] {
             SampleRecord read = man->MANSample;
             read.MANStdAssign = {};
             DataMAN(1, read);
             return read.MANStdAssign[1][1] == 26 && read.MANStdAssign[2][1] == 14;
         }},
        // Last: it closes the run once it lands.
        {"Close",
         {"Motor", "Standard"},
         [&] {
             RunStandardList.NumberOfStandards = 1;
             RunStandardList.StandardNumbers[1] = 12;
             RunStandardList.StandardNames[1] = "MgO";
             op().answers.push_back(MsgBoxAnswer::Yes);  // close the run
             op().answers.push_back(MsgBoxAnswer::Yes);  // keep the standard not yet acquired
             TarvFormCloseFile();
         },
         [&] {
             return Files.RunFileName.empty() &&
                    test::PlainSqlite(run_).Rows("SELECT StandardNumber FROM Standard") ==
                        std::vector<std::string>{"12"} &&
                    !test::PlainSqlite(run_).Rows("SELECT MotNumber FROM Motor").empty();
         },
         2},
    };
    for (const Command& c : commands) {
        for (const char* table : c.tables) {
            SCOPED_TRACE(std::string(c.name) + ", " + table + " refused");
            DataRun(1);  // the program holds what the file holds, as a command finds it
            RefuseTable(run_, table);
            const std::string before = CommandTables(run_);
            const ProgramSettings settings = Settings;
            const ProgramDataState data = ProgramData;
            const RunOptionSet options = RunOptions;
            const std::int16_t samples = SampleIndex.NumberOfSamples;
            op().boxes.clear();
            std::vector<std::string> shownInside;
            bool added = false;
            op().onBox = [&](const test::ShownBox& b) {
                if (Transactions.TransactionPendingFlag != 0 || Workspace::Pending() || OperatorHeld())
                    shownInside.push_back(b.title + ": " + b.text);
                if (b.text.rfind("locked", 0) != 0 || std::exchange(added, true)) return;
                EntryPoint("SecondWriter", [] { test::StoreIronStandard("added under the box"); });
            };
            EXPECT_THROW(c.run(), Refusal);
            op().onBox = nullptr;
            op().answers.clear();
            EXPECT_TRUE(shownInside.empty()) << shownInside.front();
            ASSERT_EQ(op().boxes.size(), c.questions + 1) << op().boxes.back().text;
            EXPECT_EQ(op().boxes.back().text, "locked in " + run_);
            EXPECT_EQ(CommandTables(run_), before);
            EXPECT_TRUE(Settings == settings) << "the settings";
            EXPECT_TRUE(ProgramData == data) << "the program data";
            EXPECT_TRUE(RunOptions == options) << "the run options";
            EXPECT_EQ(Files.RunFileName, run_) << "the run stays open";
            EXPECT_EQ(Transactions.TransactionPendingFlag, 0);
            EXPECT_FALSE(OperatorHeld());
            // The sample another command added under the box is kept.
            EXPECT_TRUE(added);
            EXPECT_EQ(SampleIndex.NumberOfSamples, samples + 1);
            EXPECT_EQ(SampleIndex.SampleNames[samples + 1], "added under the box");
            AllowTable(run_);
        }
        SCOPED_TRACE(std::string(c.name) + " without a refusal");
        op().boxes.clear();
        EXPECT_NO_THROW(c.run());
        EXPECT_TRUE(c.landed());
    }
    // The samples added under the boxes are in the run as it was closed.
    EXPECT_EQ(test::PlainSqlite(run_).Rows("SELECT COUNT(*) FROM Sample WHERE RowOrder > 0"),
              std::vector<std::string>{"6"});
}

// A new run takes the program's run options, coefficients and crystals in one
// transaction before it takes its name: refused, no run of that name is left,
// none is open and no scratch file stays; without the refusal they land.
TEST_F(RefusedRunCommands, ANewRunRefusedAtItsFirstSaveIsNotLeftBehind) {
    op().answers.push_back(MsgBoxAnswer::Yes);
    TarvFormCloseFile();
    ASSERT_TRUE(Files.RunFileName.empty());
    Settings.DefaultKiloVolts = 23;
    // A calibration of the first tunable spectrometer's first crystal, so
    // that the new run has a coefficient to store.
    ASSERT_GE(Settings.NumberOfTunableSpecs, 1);
    ASSERT_GE(Tables.NumberOfCrystals[Settings.NumberOfFixedSpecs + 1], 1);
    Tables.CoeCoefficient1[1][1][0] = 1.5f;
    const std::string folderPath = folder() + "UserData/";
    const auto scratchFiles = [&] {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(folderPath))
            if (entry.path().extension() == ".scratch") found.push_back(entry.path().string());
        return found;
    };
    for (const char* table : {"Run", "Crystal", "Coefficient"}) {
        SCOPED_TRACE(std::string(table) + " refused");
        const std::string name = folderPath + "NEW" + table + ".MDB";
        op().fileAnswers.push_back(name);
        // The operator's OK in the file information window; meanwhile the
        // file is held by another program that refuses the table.
        op().fileInfoAnswers.push_back({[&](FileInfoWindowTexts&) {
                                            const std::vector<std::string> scratch = scratchFiles();
                                            ASSERT_EQ(scratch.size(), 1u);
                                            RefuseTable(scratch[0], table);
                                        },
                                        true});
        op().boxes.clear();
        const ProgramSettings settings = Settings;
        EXPECT_THROW(TarvFormOpenNewFile(), Refusal);
        ASSERT_EQ(op().boxes.size(), 1u);
        // The file being built beside the chosen name is the one named.
        EXPECT_EQ(op().boxes[0].text.rfind("locked in " + name, 0), 0u) << op().boxes[0].text;
        EXPECT_TRUE(Files.RunFileName.empty());
        EXPECT_FALSE(fs::exists(name));
        EXPECT_TRUE(scratchFiles().empty());
        EXPECT_TRUE(Settings == settings);
        EXPECT_EQ(Transactions.TransactionPendingFlag, 0);
    }
    const std::string name = folderPath + "NEWWHOLE.MDB";
    op().fileAnswers.push_back(name);
    op().fileInfoAnswers.push_back({});
    TarvFormOpenNewFile();
    EXPECT_EQ(Files.RunFileName, name);
    EXPECT_EQ(FromFile([] { return Settings.DefaultKiloVolts; }), 23);
    EXPECT_FALSE(test::PlainSqlite(name).Rows("SELECT * FROM Crystal").empty());
    EXPECT_EQ(test::PlainSqlite(name).Rows(
                  "SELECT CoeCoefficient1 FROM Coefficient WHERE CoeMode = 0 AND CoeMotor = 1 AND CoeCrystal = 1"),
              std::vector<std::string>{"1.5"});
}

}  // namespace
}  // namespace tarvelin
