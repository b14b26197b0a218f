/*
 * Checks how DataCurrent keeps the global CurrentParameters arrays in the run's Current table,
 * where mode 2 saves a sample's channels and mode 1 loads them. A channel finds its row by its
 * identity and not by its position, and one without a row gets defaults from Settings. The helpers
 * walk CurrentColumns(), so they follow the column list as it changes. Since the arrays are
 * global, tests clear them or plant a marker value before a load, to tell what was read from what
 * was left over. The last tests cover older run versions and failures part way through.
 */
#include "database/current_parameters.h"

#include <gtest/gtest.h>

#include "base/errors.h"
#include "base/operator.h"
#include "channel_keys.h"
#include "database/transactions.h"
#include "run_fixture.h"

namespace tarvelin {
namespace {

using test::Chan;

SampleRecord Sample(int analysed, std::initializer_list<Chan> channels) {
    return test::SampleOfChannels(analysed, channels);
}

// Element `chan` of column `col` set to a value no other column or channel holds.
void SetDistinct(const CurrentColumn& c, int col, int chan) {
    // The column holds a pointer to one of the arrays, whose element type differs from column to
    // column; the visit runs the lambda with the type of this one.
    std::visit(
        [&](auto array) {
            auto& e = (CurrentParameters.*array)[chan];
            using T = std::remove_reference_t<decltype(e)>;
            // Numbers step by 4 a column, more than the three channels in use: column 0 gets 2 to
            // 4, column 1 gets 6 to 8, and column 37 ends at 152. None is 0, which a save may
            // replace by a default and so spoil the comparison.
            if constexpr (std::is_same_v<T, std::string>)
                e = "D" + std::to_string(col) + "." + std::to_string(chan);
            else
                e = static_cast<T>(1 + col * 4 + chan);
        },
        c.Array);
}

// Gives the element as text, so that one comparison serves both number and string columns. It
// takes the arrays as an argument to read a saved copy as well as the live ones. Fractions are cut
// to the six decimals of std::to_string.
std::string Show(const CurrentParameterArrays& arrays, const CurrentColumn& c, int chan) {
    return std::visit(
        [&](auto array) {
            const auto& e = (arrays.*array)[chan];
            if constexpr (std::is_same_v<std::remove_cvref_t<decltype(e)>, std::string>)
                return e;
            else
                return std::to_string(e);
        },
        c.Array);
}

class CurrentParametersTest : public test::RunTest {
protected:
    void SetUp() override {
        RunTest::SetUp();
        // The five defaults all differ, so a count time loaded from the wrong setting shows up.
        Settings.DefaultOnPeakCountTime = 12;
        Settings.DefaultOffPeakCountTime = 6;
        Settings.DefaultPeakingCountTime = 4;
        Settings.DefaultWavescanCountTime = 2;
        Settings.DefaultQuickscanCountTime = 0.5f;
    }
    // A stored row of `key`, every column 0 or empty but CurOnPeak, which
    // tells it apart, the background types and a maximum count of 5.
    static void StoreRow(const Chan& key, float onPeak, int background = 0) {
        Database db = OpenFile(false);
        Recordset rs = db.OpenTable("Current");
        rs.AddNew();
        for (const CurrentColumn& c : CurrentColumns()) {
            // An older layout lacks some of the columns, and setting one of those is skipped. The
            // rest get a value because a Null can make the load fail, as FailuresChangeNothing
            // shows with CurGain.
            if (!rs.HasField(c.Column)) continue;
            if (std::holds_alternative<PerChannel<std::string> CurrentParameterArrays::*>(c.Array))
                rs.Set(c.Column, "");
            else
                rs.Set(c.Column, 0);
        }
        rs.Set("CurSymbol", key.symbol);
        rs.Set("CurXray", key.xray);
        rs.Set("CurMotor", key.motor);
        rs.Set("CurCrystal", key.crystal);
        // Set after the loop, whose 0 it replaces.
        rs.Set("CurOnPeak", onPeak);
        rs.Set("CurStdBackgroundType", background);
        rs.Set("CurUnkBackgroundType", background);
        // 5 and not 0, because a stored 0 loads as 100000000, the same as a column that was not
        // read.
        if (rs.HasField("CurUnknownMaxCount")) rs.Set("CurUnknownMaxCount", 5);
        rs.Update();
    }
};

TEST_F(CurrentParametersTest, EveryColumnOfEveryChannelRoundTrips) {
    // No channel is on motor 0, for which a load sets the background types to 1 whatever the row
    // holds. The third is a specified element, so both kinds make the round trip.
    const SampleRecord s = Sample(2, {{"Si", "ka", 1, "TAP"}, {"Fe", "ka", 2, "LIF"}, {"O", "", 3, "PET"}});
    const auto columns = CurrentColumns();
    // A column added to or taken from the list must be matched here.
    ASSERT_EQ(columns.size(), 38u);
    for (int chan = 1; chan <= 3; ++chan)
        for (std::size_t col = 0; col < columns.size(); ++col) SetDistinct(columns[col], static_cast<int>(col), chan);
    // Copied before the save, because a save can change the arrays as well as the file.
    const CurrentParameterArrays saved = CurrentParameters;
    DataCurrent(2, s);
    EXPECT_EQ(Rows("Current"), 3);
    CurrentParameters = {};
    DataCurrent(1, s);
    for (int chan = 1; chan <= 3; ++chan)
        for (const CurrentColumn& c : columns)
            EXPECT_EQ(Show(CurrentParameters, c, chan), Show(saved, c, chan)) << c.Column << " channel " << chan;
    // Elements beyond the sample's channels are left alone.
    EXPECT_EQ(CurrentParameters.CurOnPeak[4], 0.0f);
    EXPECT_TRUE(op().boxes.empty());
}

// Which stored row a channel finds: analysed channels by symbol, line,
// spectrometer and crystal (any letter case); specified ones by symbol and "SP".
TEST_F(CurrentParametersTest, AChannelFindsTheRowOfItsIdentity) {
    // Each row's on-peak value names it in the cases below: 1 and 2 differ in spectrometer only, 3
    // is the specified Si, and 4 is on motor 0. All are stored with background type 0, so a 1
    // after the load was set by the load. The specified Fe has no row, since Fe is stored with
    // "ka" only, and it keeps 0 although its motor is 0.
    StoreRow({"Si", "ka", 1, "TAP"}, 1);
    StoreRow({"Si", "ka", 2, "TAP"}, 2);
    StoreRow({"Si", "SP", 3, "PET"}, 3);
    StoreRow({"Fe", "ka", 0, "LIF"}, 4);
    const struct {
        int analysed;
        Chan channel;
        float onPeak;  // 0: no row, the defaults
        int background;
    } cases[] = {
        {1, {"si", "KA", 1, "tap"}, 1, 0}, {1, {"Si", "ka", 2, "TAP"}, 2, 0}, {1, {"Si", "ka", 3, "TAP"}, 0, 0},
        {1, {"Si", "ka", 1, "PET"}, 0, 0}, {1, {"Si", "kb", 1, "TAP"}, 0, 0}, {0, {"Si", "ka", 9, "LIF"}, 3, 0},
        {1, {"Si", "SP", 1, "TAP"}, 0, 0}, {0, {"Fe", "", 0, ""}, 0, 0},
        // A channel on motor 0 has no off-peak positions: MAN backgrounds.
        {1, {"Fe", "ka", 0, "LIF"}, 4, 1}, {0, {"Si", "", 0, ""}, 3, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channel.symbol << " " << c.channel.xray << " " << c.channel.motor << " "
                                        << c.channel.crystal << " analysed " << c.analysed);
        // Without this a value left by the case before could pass for a loaded one.
        CurrentParameters = {};
        DataCurrent(1, Sample(c.analysed, {c.channel}));
        EXPECT_EQ(CurrentParameters.CurOnPeak[1], c.onPeak);
        EXPECT_EQ(CurrentParameters.CurStdBackgroundType[1], c.background);
        EXPECT_EQ(CurrentParameters.CurUnkBackgroundType[1], c.background);
        // A found row gives back its stored 0, even for an analysed channel; the 12 appears only
        // where no row was found. Zero times are replaced at the save, not at the load.
        EXPECT_EQ(CurrentParameters.CurOnCountTime[1], c.onPeak == 0 ? 12.0f : 0.0f);
    }
}

TEST_F(CurrentParametersTest, ANewIdentityLoadsTheDefaultsAndSavesZeroTimesAsDefaults) {
    const SampleRecord s = Sample(1, {{"Mg", "ka", 1, "TAP"}, {"O", "", 0, ""}});
    // Must be gone after the load: the defaults overwrite texts too, not only numbers.
    CurrentParameters.CurDetectorMode[1] = "old";
    DataCurrent(1, s);
    // Refers to the live arrays, so the checks after the save see what the save itself changed,
    // with no load between.
    const auto& cur = CurrentParameters;
    EXPECT_EQ(cur.CurOnCountTime[1], 12.0f);
    EXPECT_EQ(cur.CurHiCountTime[1], 6.0f);
    EXPECT_EQ(cur.CurLoCountTime[1], 6.0f);
    EXPECT_EQ(cur.CurPeakCountTime[1], 4.0f);
    EXPECT_EQ(cur.CurWaveCountTime[1], 2.0f);
    EXPECT_EQ(cur.CurQuickCountTime[1], 0.5f);
    EXPECT_EQ(cur.CurUnknownCountFactor[1], 1.0f);
    EXPECT_EQ(cur.CurUnknownMaxCount[1], 100000000);
    EXPECT_EQ(cur.CurOnPeak[1], 0.0f);
    EXPECT_EQ(cur.CurDetectorMode[1], "");

    // Zero count times and factors are "not set" for an analysed channel
    // only; the maximum count 0 means "no maximum" for both.
    for (int chan : {1, 2}) {
        CurrentParameters.CurOnCountTime[chan] = 0;
        CurrentParameters.CurHiCountTime[chan] = 0;
        CurrentParameters.CurUnknownCountFactor[chan] = 0;
        CurrentParameters.CurUnknownMaxCount[chan] = 0;
    }
    DataCurrent(2, s);
    EXPECT_EQ(cur.CurOnCountTime[1], 12.0f);
    EXPECT_EQ(cur.CurHiCountTime[1], 6.0f);
    EXPECT_EQ(cur.CurUnknownCountFactor[1], 1.0f);
    EXPECT_EQ(cur.CurOnCountTime[2], 0.0f);
    EXPECT_EQ(cur.CurUnknownMaxCount[2], 100000000);
    Database db = OpenFile(false);
    // In rowid order the analysed Mg comes first and the specified O second, as in the sample.
    Recordset rs = db.Select("SELECT * FROM Current ORDER BY rowid");
    EXPECT_EQ(rs.Text("CurSymbol"), "Mg");
    EXPECT_EQ(rs.Single("CurOnCountTime"), 12.0f);
    rs.MoveNext();
    // The sample's line is empty here; the save writes "SP" in its place.
    EXPECT_EQ(rs.Text("CurXray"), "SP");
    EXPECT_EQ(rs.Single("CurOnCountTime"), 0.0f);
    EXPECT_EQ(rs.Single("CurUnknownCountFactor"), 0.0f);
    EXPECT_EQ(rs.Long("CurUnknownMaxCount"), 100000000);
}

TEST_F(CurrentParametersTest, ASaveReplacesTheRowsOfEachIdentityOnly) {
    StoreRow({"Si", "SP", 1, "TAP"}, 1);
    StoreRow({"Si", "SP", 2, "PET"}, 2);
    StoreRow({"Ca", "ka", 2, "PET"}, 3);
    StoreRow({"Si", "ka", 1, "TAP"}, 4);

    // The specified Si takes the first of its rows, and a save leaves one.
    const SampleRecord specified = Sample(0, {{"Si", "", 0, ""}});
    DataCurrent(1, specified);
    EXPECT_EQ(CurrentParameters.CurOnPeak[1], 1.0f);
    CurrentParameters.CurOnPeak[1] = 7;
    DataCurrent(2, specified);
    // Both "SP" rows of Si are deleted and one is written: 4 - 2 + 1 = 3.
    EXPECT_EQ(Rows("Current"), 3);

    // Two channels of one identity write two rows; each later load finds the first.
    const SampleRecord twice = Sample(2, {{"Ca", "ka", 2, "PET"}, {"Ca", "ka", 2, "PET"}});
    CurrentParameters.CurOnPeak[1] = 10;
    CurrentParameters.CurOnPeak[2] = 20;
    DataCurrent(2, twice);
    // 3 - 1 + 2 = 4. The old row has to go before either channel is written; a delete just before
    // each insert would take the first channel's new row away.
    EXPECT_EQ(Rows("Current"), 4);
    DataCurrent(1, twice);
    EXPECT_EQ(CurrentParameters.CurOnPeak[1], 10.0f);
    EXPECT_EQ(CurrentParameters.CurOnPeak[2], 10.0f);

    // Another sample of the same identity replaces both.
    DataCurrent(2, Sample(1, {{"CA", "KA", 2, "pet"}}));
    // Letter case does not matter to the delete either: 4 - 2 + 1 = 3.
    EXPECT_EQ(Rows("Current"), 3);
    DataCurrent(1, Sample(1, {{"Si", "ka", 1, "TAP"}}));
    EXPECT_EQ(CurrentParameters.CurOnPeak[1], 4.0f);
}

TEST_F(CurrentParametersTest, ColumnsAreReadAndWrittenAboveTheirVersions) {
    const SampleRecord s = Sample(1, {{"Si", "ka", 1, "TAP"}});
    const struct {
        float version;
        std::int32_t maxCount;  // loaded from a stored 5
        const char* mode;       // loaded from a stored "Integral"
    } cases[] = {{4.0f, 100000000, ""}, {4.01f, 5, ""}, {5.14f, 5, ""}, {5.15f, 5, "Integral"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        OpenRun(c.version, "V" + std::to_string(c.version) + ".MDB", false);
        StoreRow({"Si", "ka", 1, "TAP"}, 1);
        // The file has this column even when stamped 4.0, so it is the run's version, not the
        // columns present, that decides what is read.
        OpenFile(false).Execute("UPDATE Current SET CurDetectorMode = ?", {"Integral"});
        CurrentParameters = {};
        DataCurrent(1, s);
        EXPECT_EQ(CurrentParameters.CurUnknownMaxCount[1], c.maxCount);
        EXPECT_EQ(CurrentParameters.CurDetectorMode[1], c.mode);
        // A save writes only the columns the version has.
        CurrentParameters.CurUnknownMaxCount[1] = 0;
        DataCurrent(2, s);
        Database db = OpenFile(false);
        Recordset rs = db.OpenTable("Current");
        // The save replaces the row by a new one, so a column it does not write is left Null and
        // does not keep the old 5.
        EXPECT_EQ(rs.Get("CurUnknownMaxCount").IsNull(), c.version <= 4.0f);
        EXPECT_EQ(rs.Get("CurDetectorMode").IsNull(), c.version <= 5.14f);
    }
    // A run with its own old layout works without the later columns.
    OpenRun(4.0f, "OWN.MDB");
    DataCurrent(2, s);
    DataCurrent(1, s);
    EXPECT_TRUE(op().boxes.empty());
}

TEST_F(CurrentParametersTest, AStoredZeroMaximumCountMeansNoMaximumAndTextsAreCut) {
    const SampleRecord s = Sample(1, {{"Si", "ka", 1, "TAP"}});
    CurrentParameters.CurDetectorMode[1] = std::string(40, 'm');
    DataCurrent(2, s);
    // Set by SQL, since a save would itself turn the 0 into 100000000.
    OpenFile(false).Execute("UPDATE Current SET CurUnknownMaxCount = 0");
    DataCurrent(1, s);
    EXPECT_EQ(CurrentParameters.CurUnknownMaxCount[1], 100000000);
    EXPECT_EQ(CurrentParameters.CurDetectorMode[1], std::string(32, 'm'));
}

TEST_F(CurrentParametersTest, FailuresChangeNothing) {
    const SampleRecord s = Sample(1, {{"Si", "ka", 1, "TAP"}});
    // A run stamped newer than its layout: the save fails after its delete.
    OpenRun(5.0f, "OLD.MDB");
    StoreRow({"Si", "ka", 1, "TAP"}, 1);
    // The save now also writes columns that the 5.0 layout lacks, such as the detector mode.
    FileInfo.RunFileVersion = ProgramData.ProgramVersion;
    EXPECT_THROW(DataCurrent(2, s), Abort);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "DataCurrent");
    EXPECT_EQ(op().boxes[0].style, MsgBoxStyle::Stop);
    // The row is still there only because the delete was rolled back with the failed insert.
    EXPECT_EQ(Rows("Current"), 1);
    EXPECT_EQ(Transactions.TransactionPendingFlag, 0);

    // A load that fails leaves the arrays as they were, with no rollback warning.
    FileInfo.RunFileVersion = 5.0f;
    OpenFile(false).Execute("UPDATE Current SET CurGain = NULL");
    CurrentParameters.CurOnPeak[1] = 99;
    EXPECT_THROW(DataCurrent(1, s), Abort);
    // The failed load must not have put the row's 1, or a default, over the marker.
    EXPECT_EQ(CurrentParameters.CurOnPeak[1], 99.0f);
    ASSERT_EQ(op().boxes.size(), 2u);
    EXPECT_EQ(op().boxes[1].text, "Record 1 of table Current in " + Files.RunFileName +
                                      " has CurGain Null, which cannot be read: Invalid use of Null in field CurGain");

    Files.RunFileName.clear();
    EXPECT_THROW(DataCurrent(1, s), Abort);
    EXPECT_EQ(op().boxes.back().text, "Tarvelin database file name is blank");
    EXPECT_EQ(op().boxes.back().title, "DataCurrent");
}

}  // namespace
}  // namespace tarvelin
