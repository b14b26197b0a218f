// A run storing a value the program cannot use is refused as it opens,
// naming the file, the table, the column and the value; the program is then
// as a fresh start leaves it and opens the next run as a fresh start opens it.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "app/startup.h"
#include "app/tarv_form.h"
#include "base/config_tables.h"
#include "base/files.h"
#include "base/globals.h"
#include "base/program_data.h"
#include "base/run_lists.h"
#include "base/settings.h"
#include "database/current_parameters.h"
#include "database/plain_sqlite.h"
#include "database/run_options.h"
#include "database/samples.h"
#include "support/program_state.h"

namespace tarvelin {
namespace {

namespace fs = std::filesystem;

using Held = std::variant<bool, std::int16_t, float, std::string>;

// Everything a run's open sets that a later open could inherit: the run
// options, the current parameters of the last sample's first channel, the
// spectrometer tables of the settings file.
struct Opened {
    std::vector<Held> options;
    CurrentParameterArrays current;
    std::vector<int> crystals;
    float defaultKilovolts = 0;
    bool operator==(const Opened&) const = default;
};

Opened Now() {
    Opened o;
    RunOptionGlobals live = LiveRunOptionGlobals();
    for (const RunOptionColumn& c : RunOptionColumns())
        o.options.push_back(std::visit([](auto* p) -> Held { return *p; }, c.Global(live)));
    o.current = CurrentParameters;
    for (int s = 1; s <= 9; ++s) o.crystals.push_back(Tables.NumberOfCrystals[s]);
    o.defaultKilovolts = Settings.DefaultKiloVolts;
    return o;
}

struct Bad {
    const char* stored;  // SQL
    const char* shown;
};
constexpr Bad kBad[] = {{"NULL", "Null"}, {"'nan'", "\"nan\""}, {"''", "\"\""},
                        {"1e308", "1E+308"}, {"9e39", "9E+39"}, {"'abc'", "\"abc\""}};

class StoredValuesOpenTest : public test::ProgramStateTest {
protected:
    void SetUp() override {
        ProgramStateTest::SetUp();
        op().answers.push_back(MsgBoxAnswer::No);  // no instrument
        FormMAINStartUp(Executable(), "");
        good_ = folder() + "UserData/GOOD.MDB";
        op().fileAnswers.push_back(good_);
        op().fileInfoAnswers.push_back({});
        TarvFormOpenNewFile();
        // A sample whose channel has its current parameters stored.
        SampleRecord s = test::StoreIronStandard("Fe metal");
        CurrentParameters.CurOnCountTime[1] = 12.5f;
        DataCurrent(2, s);
        // A run's own default voltage, which must not outlive it.
        Settings.DefaultKiloVolts = 25;
        DataRun(2);
        Close();
        ASSERT_EQ(Files.RunFileName, "");
        fresh_ = Open(good_);
        ASSERT_EQ(Files.RunFileName, good_);
        Close();
        empty_ = Now();
        op().boxes.clear();
    }

    // As the File menu's Open: a run that failed to open leaves the program
    // as it is with no run.
    Opened Open(const std::string& run) {
        try {
            TarvFormOpenOldFile(run);
        } catch (const Abort&) {
            TarvFormReturnToNoRun();
        }
        return Now();
    }
    void Close() {
        op().answers.push_back(MsgBoxAnswer::Yes);
        TarvFormCloseFile();
    }
    std::string Altered(const std::string& sql) {
        const std::string bad = folder() + "UserData/BAD.MDB";
        fs::copy_file(good_, bad, fs::copy_options::overwrite_existing);
        test::PlainSqlite db(bad);
        EXPECT_TRUE(db.Exec(sql)) << db.error;
        return bad;
    }

    void ExpectRefused(const std::string& table, const std::string& column, const Bad& bad, const std::string& file,
                       const Opened& opened) {
        ASSERT_EQ(op().boxes.size(), 1u);
        const std::string text = op().boxes[0].text;
        // The run's options by column; the rows of Current by their record.
        if (table == "Run")
            EXPECT_EQ(text.rfind(file + ": table Run, column " + column + " holds " + bad.shown + ", which is not a ", 0),
                      0u)
                << text;
        else
            EXPECT_NE(text.find("of table " + table + " in " + file + " has " + column + " " + bad.shown +
                                ", which cannot be read: "),
                      std::string::npos)
                << text;
        EXPECT_EQ(Files.RunFileName, "");
        EXPECT_TRUE(opened == empty_) << "the refused run left something behind";
    }

    std::string good_;
    Opened fresh_, empty_;
};

TEST_F(StoredValuesOpenTest, EveryRunAndCurrentColumnThatIsNoNumberIsRefusedAndTheNextRunOpens) {
    std::vector<std::pair<std::string, std::string>> columns;
    for (const RunOptionColumn& c : RunOptionColumns())
        if (c.Kind != RunOptionKind::Text) columns.emplace_back("Run", std::string(c.Column));
    for (const CurrentColumn& c : CurrentColumns())
        if (!std::holds_alternative<PerChannel<std::string> CurrentParameterArrays::*>(c.Array))
            columns.emplace_back("Current", std::string(c.Column));
    std::size_t k = 0;
    for (const auto& [table, column] : columns) {
        // Each column with each unusable value in turn, all values over the columns.
        for (const Bad& bad : {kBad[k % 6], kBad[(k + 3) % 6]}) {
            SCOPED_TRACE(table + "." + column + " = " + bad.stored);
            const std::string file = Altered("UPDATE " + table + " SET " + column + " = " + bad.stored);
            op().boxes.clear();
            const Opened after = Open(file);
            ExpectRefused(table, column, bad, file, after);
            op().boxes.clear();
            EXPECT_TRUE(Open(good_) == fresh_);
            EXPECT_TRUE(op().boxes.empty());
            Close();
        }
        ++k;
    }
}

// A spectrometer count the tables do not describe, or no whole number of
// spectrometers, is refused; the settings file's own opens.
TEST_F(StoredValuesOpenTest, ASpectrometerCountOtherThanTheSettingsFilesIsRefusedAndNothingEndsTheProgram) {
    const int fixed = Settings.NumberOfFixedSpecs;
    for (const char* stored : {"1", "2", "2.5", "3.0", "-1"}) {
        SCOPED_TRACE(stored);
        if (std::stod(stored) == fixed) continue;
        const std::string file = Altered(std::string("UPDATE Run SET NumberofFixedSpecs = ") + stored);
        op().boxes.clear();
        const Opened after = Open(file);
        ASSERT_EQ(op().boxes.size(), 1u);
        EXPECT_EQ(op().boxes[0].text.rfind(file + ": table Run, column NumberofFixedSpecs holds ", 0), 0u)
            << op().boxes[0].text;
        EXPECT_TRUE(after == empty_);
        // A second refused open still reads the settings file's tables.
        op().boxes.clear();
        EXPECT_TRUE(Open(file) == empty_);
        op().boxes.clear();
        EXPECT_TRUE(Open(good_) == fresh_);
        EXPECT_TRUE(op().boxes.empty());
        Close();
    }
    const std::string same = Altered("UPDATE Run SET NumberofFixedSpecs = " + std::to_string(fixed) + ".0");
    op().boxes.clear();
    Open(same);
    EXPECT_EQ(Files.RunFileName, same);
    EXPECT_TRUE(op().boxes.empty());
}

}  // namespace
}  // namespace tarvelin
