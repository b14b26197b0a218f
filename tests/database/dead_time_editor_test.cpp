// "Update Sample Dead Time Constants" over the samples of a run.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/config_tables.h"
#include "base/errors.h"
#include "base/quantity_ranges.h"
#include "base/text.h"
#include "database/dead_time_editor.h"
#include "run_fixture.h"

namespace tarvelin {
namespace {

// Seeds three samples of five channels each, drives the editor through its global GetDead state,
// and reads the Element table back to see which channels changed. Scaler 1 is the fixed one: Na
// and Mg both sit on its motor 0, but only Na ka is configured as its line. Scalers 2 and 3 are
// tunable and match motors 1 and 2. A test calls GetDeadLoad first, sets its choices in GetDead,
// then saves with GetDeadSave. A refusal shows as an Abort together with a message box.
class DeadTimeEditorTest : public test::RunTest {
protected:
    void SetUp() override {
        RunTest::SetUp();
        Settings.NumberOfFixedSpecs = 1;
        Settings.NumberOfTunableSpecs = 2;
        Tables.ScalerLabels[1] = "Fixed";
        Tables.ScalerLabels[2] = "Sp1";
        Tables.ScalerLabels[3] = "Sp2";
        Tables.ScalerDeadTimes[2] = 3.2e-6f;
        Tables.FixedSpecElements[1] = "Na";
        Tables.FixedSpecXrays[1] = "ka";
        test::FillSampleIndex({{1, 2, "Basalt"}, {2, 2, "Glass"}, {3, 2, "Olivine"}});
        for (int row = 1; row <= 3; ++row) {
            AddChannel(row, 0, "Na", "ka");
            AddChannel(row, 0, "Mg", "ka");
            AddChannel(row, 1, "Si", "ka");
            AddChannel(row, 1, "Al", "ka");
            AddChannel(row, 2, "Fe", "ka");
        }
        GetDead = {};
    }
    static void AddChannel(int row, int motor, const char* symbol, const char* xray) {
        // One second, which DeadTimes returns as 1e6 microseconds, so a channel no update reached
        // stands out from the small values the tests enter.
        AddRow("Element", {{"ElementToRow", row}, {"Motor", motor}, {"Symbol", symbol}, {"Xray", xray}, {"DeadTime", 1}});
    }
    // The dead times of row `row` in microseconds, in channel order.
    static std::vector<float> DeadTimes(int row) {
        std::vector<float> out;
        Database db = OpenFile();
        for (Recordset rs = db.Select("SELECT * FROM Element WHERE ElementToRow = ? ORDER BY rowid", {row}); !rs.Eof();
             rs.MoveNext())
            out.push_back(rs.Single("DeadTime") * 1.0e6f);
        return out;
    }
    // Puts the text straight into the box state, without GetDeadSetDeadTime filling in a default.
    // Scalers count from 1 but the list index from 0: scaler 2 is index 1, and scaler 0 gives -1,
    // no choice at all.
    void Update(int scaler, const std::string& microseconds) {
        GetDead.ScalerIndex = scaler - 1;
        GetDead.DeadTimeText = microseconds;
        GetDeadSave();
    }

    // Initialised with the fixture object, so before SetUp empties GetDead.
    test::Restore<GetDeadState> state_{GetDead};
};

TEST_F(DeadTimeEditorTest, AFixedScalerReachesItsLineAndATunableOneEveryChannelOnIt) {
    GetDeadLoad();
    ASSERT_EQ(GetDead.Items.size(), 3u);
    // Loading selects only the last sample, which is why the updates below change row 3 and leave
    // row 2 alone.
    EXPECT_EQ(GetDead.Selected, (std::vector<bool>{false, false, true}));
    EXPECT_EQ(GetDead.Scalers, (std::vector<std::string>{"Fixed", "Sp1", "Sp2"}));
    Update(1, "4");
    // Mg is on motor 0 as well, yet keeps its 1e6: the fixed scaler goes by element and line, not
    // by motor alone.
    EXPECT_EQ(DeadTimes(3), (std::vector<float>{4, 1e6f, 1e6f, 1e6f, 1e6f}));
    Update(2, "2.5");
    // Si and Al share motor 1, so both take 2.5; the 4 from the earlier update stays.
    EXPECT_EQ(DeadTimes(3), (std::vector<float>{4, 1e6f, 2.5f, 2.5f, 1e6f}));
    EXPECT_EQ(DeadTimes(2), (std::vector<float>(5, 1e6f)));
    EXPECT_EQ(GetDead.LastScaler, 2);
}

TEST_F(DeadTimeEditorTest, ChoosingAScalerShowsItsDefaultInMicroseconds) {
    GetDeadLoad();
    GetDead.ScalerIndex = 1;
    GetDeadSetDeadTime();
    EXPECT_EQ(GetDead.DeadTimeText, "3.2");
}

// A scaler's dead time left as the box shows it goes into the samples as the
// very value the configuration holds, not as its seven shown digits; a
// typed one as typed.
TEST_F(DeadTimeEditorTest, ADeadTimeLeftAsShownIsStoredAsConfigured) {
    // Chosen so that seven digits lose something: 3.212346 divided by 1e6 is a different float
    // from 3.21234567e-6.
    Tables.ScalerDeadTimes[2] = 3.21234567e-6f;
    GetDeadLoad();
    GetDead.ScalerIndex = 1;
    GetDeadSetDeadTime();
    EXPECT_EQ(GetDead.DeadTimeText, "3.212346");
    GetDeadSave();
    const auto stored = [] {
        Database db = OpenFile();
        Recordset rs = db.Select("SELECT * FROM Element WHERE ElementToRow = 3 AND Motor = 1 ORDER BY rowid", {});
        return rs.Single("DeadTime");
    };
    EXPECT_EQ(stored(), 3.21234567e-6f);
    GetDead.DeadTimeText = "3.212346";
    GetDeadSave();
    EXPECT_EQ(stored(), 3.21234567e-6f) << "typed back as shown";
    GetDead.DeadTimeText = "3.3";
    GetDeadSave();
    EXPECT_EQ(stored(), 3.3f / 1.0e6f);
}

// The dead time takes the whole text as typed, within the one range of a
// detector's dead time; anything else is refused naming the box, the text
// and the range, and no sample changes.
TEST_F(DeadTimeEditorTest, ADeadTimeOutsideItsRangeOrNoNumberIsRefused) {
    GetDeadLoad();
    const QuantityRange& q = quantity::kDeadTime;
    const std::string must = " (must be " + q.RangeText() + ")";
    const struct {
        std::string text;
        std::string refusal;  // empty: accepted
    } cases[] = {
        {StrPlain(q.Low), ""},
        {StrPlain(q.High), ""},
        {StrPlain(q.High + 0.5), "Deadtime (usec) " + StrPlain(q.High + 0.5) + " is out of range" + must},
        {"-1", "Deadtime (usec) -1 is out of range" + must},
        {"abc", "Deadtime (usec) abc is not a number" + must},
        {"12abc", "Deadtime (usec) 12abc is not a number" + must},
        {"0x10", "Deadtime (usec) 0x10 is not a number" + must},
        {"1 2", "Deadtime (usec) 1 2 is not a number" + must},
        {"1e39", "Deadtime (usec) 1e39 is out of range" + must},
        {"", "Deadtime (usec) is blank" + must},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        op().boxes.clear();
        // Read anew for each case, because the accepted values at the top of the table have
        // already changed the sample.
        const auto before = DeadTimes(3);
        if (c.refusal.empty()) {
            Update(3, c.text);
            // Index 4 is Fe, the only channel on scaler 3; the comparison allows for rounding on
            // the way to seconds and back.
            EXPECT_FLOAT_EQ(DeadTimes(3)[4], static_cast<float>(std::stod(c.text)));
        } else {
            EXPECT_THROW(Update(3, c.text), Abort);
            EXPECT_EQ(LastBox().text, c.refusal);
            EXPECT_EQ(LastBox().title, "GetDeadSave");
            EXPECT_EQ(DeadTimes(3), before);
        }
    }
}

TEST_F(DeadTimeEditorTest, SelectAllThenUpdateReachesEverySample) {
    GetDeadLoad();
    GetDeadSelectAll();
    Update(3, "7");
    for (int row = 1; row <= 3; ++row) EXPECT_EQ(DeadTimes(row)[4], 7.0f) << row;
}

TEST_F(DeadTimeEditorTest, NothingSelectedOrNoScalerIsRefused) {
    GetDeadLoad();
    GetDead.Selected.assign(3, false);
    EXPECT_THROW(Update(2, "3"), Abort);
    EXPECT_EQ(LastBox().text, "No samples were selected for updating");
    // With a sample chosen, what is left to refuse is the scaler, whose index is now -1.
    GetDead.Selected[0] = true;
    EXPECT_THROW(Update(0, "3"), Abort);
    EXPECT_EQ(LastBox().text, "Invalid scaler number");
    EXPECT_EQ(DeadTimes(1), (std::vector<float>(5, 1e6f)));
}

}  // namespace
}  // namespace tarvelin
