/*
 * Checks how MAN standard assignments are saved, loaded and cleared in the run's MAN table, and
 * how a run's MAN channels are collected into one sample. A row belongs to a channel identity
 * (symbol, line, motor and crystal), not to a sample, so samples with the same identity share
 * their rows. DataMAN saves with mode 2 and loads with mode 1; DataLoadAllMAN walks the Sample and
 * Element tables and then fills in the assignments of the channels it found. Tests mix saves
 * through DataMAN with rows written directly, to reach states a save would not produce.
 */
#include "database/man_assignments.h"

#include <gtest/gtest.h>

#include "base/errors.h"
#include "base/operator.h"
#include "channel_keys.h"
#include "database/transactions.h"
#include "run_fixture.h"

namespace tarvelin {
namespace {

using test::Chan;

// Adds the vocabularies and the element symbols to the open run of the base fixture, and gives the
// tests short ways to set and read the assignment arrays, which are indexed by slot first and
// channel second, both from 1.
class MANTest : public test::RunTest {
protected:
    void SetUp() override {
        RunTest::SetUp();
        InitVocabularies();
        // Each symbol stands at its atomic number, 14 for Si. A test that uses a further element
        // has to enter it here as well.
        Tables.ElementSymbols[8] = "O";
        Tables.ElementSymbols[12] = "Mg";
        Tables.ElementSymbols[14] = "Si";
        Tables.ElementSymbols[20] = "Ca";
        Tables.ElementSymbols[26] = "Fe";
    }
    // The count equals the length of the list, so every channel made here is analysed and none is
    // merely specified.
    static SampleRecord Sample(std::initializer_list<Chan> channels) {
        return test::SampleOfChannels(static_cast<int>(channels.size()), channels);
    }
    // Writes just the slots it is given and leaves the others as they were, so removing a standard
    // takes an explicit 0. Fit order and absorption flag are overwritten on each call, with 2 and
    // -1 unless stated.
    static void Assign(SampleRecord& s, int chan, std::initializer_list<std::pair<int, int>> assigned, int order = 2,
                       int absorption = -1) {
        for (const auto& [slot, standard] : assigned) s.MANStdAssign[slot][chan] = static_cast<std::int16_t>(standard);
        s.MANLinearFitOrder[chan] = static_cast<std::int16_t>(order);
        s.MANAbsCorFlag[chan] = static_cast<std::int16_t>(absorption);
    }
    // Drops the zeros at the end but keeps those between standards: slots 12, 160, 0, 7 would come
    // out with the gap showing, so a load that fails to pack them is caught.
    static std::vector<int> Slots(const SampleRecord& s, int chan) {
        std::vector<int> out;
        for (int slot = 1; slot <= MAXMAN; ++slot) out.push_back(s.MANStdAssign[slot][chan]);
        while (!out.empty() && out.back() == 0) out.pop_back();
        return out;
    }
    // Goes around DataMAN and adds one row, so tests can store duplicates, mixed orders and more
    // rows than a channel can load.
    static void AddManRow(const Chan& key, int standard) {
        AddRow("MAN", {{"MANSymbol", key.symbol},
                       {"MANXray", key.xray},
                       {"MANMotor", key.motor},
                       {"MANCrystal", key.crystal},
                       {"MANStdAssign", standard},
                       {"MANLinearFitOrder", 1},
                       {"MANAbsCorFlag", 0}});
    }
};

TEST_F(MANTest, AssignmentsRoundTripPackedIntoTheFirstSlots) {
    SampleRecord s = Sample({{"Si", "ka", 1, "TAP"}, {"Fe", "ka", 2, "LIF"}});
    Assign(s, 1, {{1, 12}, {2, 160}, {4, 7}});
    // Slot 3 is empty and gets no row, so slots 1, 2 and 4 make three rows and the load returns 7
    // in slot 3.
    DataMAN(2, s);
    EXPECT_EQ(Rows("MAN"), 3);

    SampleRecord loaded = Sample({{"si", "KA", 1, "tap"}, {"Fe", "ka", 2, "LIF"}});
    // Channel 2 has no rows in the table. Its old values must be cleared by the load, or the
    // assignments of an earlier run would live on.
    Assign(loaded, 2, {{1, 99}}, 5, 5);
    DataMAN(1, loaded);
    EXPECT_EQ(Slots(loaded, 1), (std::vector<int>{12, 160, 7}));
    EXPECT_EQ(loaded.MANLinearFitOrder[1], 2);
    EXPECT_EQ(loaded.MANAbsCorFlag[1], -1);
    EXPECT_EQ(Slots(loaded, 2), std::vector<int>{});
    EXPECT_EQ(loaded.MANLinearFitOrder[2], 0);
    EXPECT_TRUE(op().boxes.empty());
}

TEST_F(MANTest, ASaveReplacesTheRowsOfItsChannelsEvenWithNoStandardsLeft) {
    AddManRow({"Ca", "ka", 3, "PET"}, 5);  // another identity
    SampleRecord first = Sample({{"Si", "ka", 1, "TAP"}});
    Assign(first, 1, {{1, 12}, {2, 13}});
    DataMAN(2, first);

    // A second sample of the same identity replaces the first's rows.
    SampleRecord second = Sample({{"SI", "ka", 1, "Tap"}});
    Assign(second, 1, {{1, 20}});
    // The save deletes the rows of the identity before it adds its own, ignoring letter case: 12
    // and 13 go, 20 comes, and with the Ca row that makes two.
    DataMAN(2, second);
    EXPECT_EQ(Rows("MAN"), 2);
    DataMAN(1, first);
    EXPECT_EQ(Slots(first, 1), std::vector<int>{20});

    // Removing every standard of a channel is kept.
    Assign(second, 1, {{1, 0}});
    // The old row has to be deleted even though there is nothing to put in its place; what remains
    // is the Ca row.
    DataMAN(2, second);
    EXPECT_EQ(Rows("MAN"), 1);
    // Each save must end the transaction it began, or the next one would start inside it.
    EXPECT_EQ(Transactions.TransactionPendingFlag, 0);
}

TEST_F(MANTest, AChannelLoadsAtMostSixteenStandards) {
    for (int i = 1; i <= 20; ++i) AddManRow({"Si", "ka", 1, "TAP"}, i);
    SampleRecord s = Sample({{"Si", "ka", 1, "TAP"}});
    DataMAN(1, s);
    // Rows beyond the sixteenth are passed over without a message, in stored order, so standards
    // 17 to 20 are not loaded.
    EXPECT_EQ(Slots(s, 1).size(), 16u);
    EXPECT_EQ(s.MANStdAssign[16][1], 16);
    EXPECT_TRUE(op().boxes.empty());
}

TEST_F(MANTest, AFailedLoadLeavesTheAssignmentsAlone) {
    AddManRow({"Si", "ka", 1, "TAP"}, 4);
    // A Null cannot be read as a number, so the load fails on a row that matches the channel.
    OpenFile(false).Execute("UPDATE MAN SET MANAbsCorFlag = NULL");
    SampleRecord s = Sample({{"Si", "ka", 1, "TAP"}});
    Assign(s, 1, {{1, 9}});
    EXPECT_THROW(DataMAN(1, s), Abort);
    // The sample keeps standard 9, neither cleared nor half filled: nothing is written to it
    // before the rows have been read without error.
    EXPECT_EQ(Slots(s, 1), std::vector<int>{9});
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "DataMAN");
    EXPECT_EQ(op().boxes[0].text, "Record 1 of table MAN in " + Files.RunFileName +
                                      " has MANAbsCorFlag Null, which cannot be read: Invalid use of Null in field "
                                      "MANAbsCorFlag");
}

// The rows of several identities interleaved: each channel takes its own,
// in stored order, matched as the look-up by its key matches them; a bad row
// of an identity no channel has is never read.
TEST_F(MANTest, InterleavedRowsGoToTheirOwnChannels) {
    AddManRow({"Si", "ka", 1, "TAP"}, 3);
    AddManRow({"Fe", "ka", 2, "LIF"}, 8);
    AddManRow({"SI", "KA", 1, "tap"}, 5);
    AddManRow({"Si", "ka", 2, "TAP"}, 40);  // another motor
    AddManRow({"Si", "kb", 1, "TAP"}, 41);  // another line
    AddManRow({"Fe", "ka", 2, "LIFH"}, 42);  // another crystal
    AddManRow({"Ca", "ka", 3, "PET"}, 43);
    AddManRow({"Fe", "ka", 2, "LIF"}, 9);
    // This row would stop the load if it were read, as in the test of a failed load. No channel
    // below is Ca, so it must be skipped on its identity alone.
    OpenFile(false).Execute("UPDATE MAN SET MANAbsCorFlag = NULL WHERE MANStdAssign = 43");
    // Mg has no rows and stands between two channels that do, so rows given out by position
    // instead of identity would land in the wrong place.
    SampleRecord s = Sample({{"Si", "ka", 1, "TAP"}, {"Mg", "ka", 1, "TAP"}, {"Fe", "ka", 2, "LIF"}});
    DataMAN(1, s);
    EXPECT_EQ(Slots(s, 1), (std::vector<int>{3, 5}));
    EXPECT_EQ(Slots(s, 2), std::vector<int>{});
    EXPECT_EQ(Slots(s, 3), (std::vector<int>{8, 9}));
    EXPECT_TRUE(op().boxes.empty());
}

TEST_F(MANTest, ClearingAsksFirstAndRemovesEveryAssignment) {
    AddManRow({"Si", "ka", 1, "TAP"}, 4);
    AddManRow({"Fe", "ka", 2, "LIF"}, 5);
    const std::string question =
        "Are you sure that you want to clear all current MAN assignments in " + Files.RunFileName +
        "? Clicking Yes here, will remove all MAN assignments from the MAN file table. If MAN background "
        "corrections are to be utilized later, then the MAN standards will have to be assigned again from the "
        "Analytical | MAN Fits menu.";
    // Answers are queued before the call, because the question is asked inside it.
    op().answers = {MsgBoxAnswer::No};
    DataMANClear();
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "DataMANClear");
    EXPECT_EQ(op().boxes[0].text, question);
    // The second button, No, is the default, so pressing Enter by habit deletes nothing.
    EXPECT_EQ(op().boxes[0].style, MsgBoxStyle::YesNo + MsgBoxStyle::Question + MsgBoxStyle::DefaultButton2);
    EXPECT_EQ(Rows("MAN"), 2);

    op().answers = {MsgBoxAnswer::Yes};
    DataMANClear();
    EXPECT_EQ(Rows("MAN"), 0);

    // With no run open the question names no file, and Yes meets the warning.
    Files.RunFileName.clear();
    op().answers = {MsgBoxAnswer::Yes};
    EXPECT_THROW(DataMANClear(), Abort);
    // The boxes add up over the three calls: 0 and 1 are the first two questions, 2 is this one
    // and 3 the warning. The file name is checked only after the answer.
    EXPECT_NE(op().boxes[2].text.find("assignments in ? Clicking"), std::string::npos);
    EXPECT_EQ(op().boxes[3].text, "Tarvelin database file name is blank");
    EXPECT_EQ(op().boxes[3].title, "DataMANClear");
}

// ---------------------------------------------------------------- collecting the run's MAN channels

class LoadAllMANTest : public MANTest {
protected:
    static void AddSample(int row, int type, float takeOff, float kiloVolts) {
        AddRow("Sample", {{"RowOrder", row}, {"Numbers", row}, {"Types", type}, {"TakeOffs", takeOff},
                          {"KiloVolts", kiloVolts}});
    }
    // A channel of sample `row` acquired at its own conditions where the run keeps them.
    static void AddChannel(int row, const Chan& c, int background, float takeOff = 40, float kiloVolts = 15) {
        Database db = OpenFile(false);
        AddChannel(db, row, c, background, takeOff, kiloVolts);
    }
    // Takes an open database so that many channels can be added within one transaction; the other
    // form opens the file anew for each channel.
    static void AddChannel(Database& db, int row, const Chan& c, int background, float takeOff = 40,
                           float kiloVolts = 15) {
        Recordset rs = db.OpenTable("Element");
        rs.AddNew();
        rs.Set("ElementToRow", row);
        rs.Set("Symbol", c.symbol);
        rs.Set("Xray", c.xray);
        rs.Set("Motor", c.motor);
        rs.Set("Crystal", c.crystal);
        rs.Set("BackgroundType", background);
        // Older runs have no columns for conditions by channel, and setting a missing field would
        // fail, so the given values are then simply not stored.
        if (rs.HasField("TakeoffArray")) {
            rs.Set("TakeoffArray", takeOff);
            rs.Set("KilovoltsArray", kiloVolts);
        }
        rs.Update();
    }
    // Each row tests one reason to take or leave a channel at 40 degrees and 15 kV: Fe has
    // background type 0, O has no line, one Si is a duplicate and one differs in crystal spelling,
    // Mg is at 20 kV within a 15 kV sample, row 3 is a wavescan and row 4 has another take-off
    // angle.
    void MakeMANRun(float version, const std::string& name) {
        OpenRun(version, name);
        AddSample(1, 1, 40, 15);
        AddChannel(1, {"Si", "ka", 1, "TAP"}, 1);
        AddChannel(1, {"Fe", "ka", 2, "LIF"}, 0);
        AddChannel(1, {"O", "", 0, ""}, 1);  // a specified element
        AddSample(2, 2, 40, 15);
        AddChannel(2, {"Si", "ka", 1, "tap"}, 1);
        AddChannel(2, {"Si", "ka", 1, "TAP"}, 1);
        AddChannel(2, {"Mg", "ka", 3, "TAP"}, 1, 40, 20);
        AddSample(3, 3, 40, 15);  // a wavescan
        AddChannel(3, {"Ca", "ka", 1, "PET"}, 1);
        AddSample(4, 2, 52.5f, 15);
        AddChannel(4, {"Ca", "ka", 2, "PET"}, 1, 52.5f, 15);
        AddManRow({"Si", "ka", 1, "TAP"}, 12);
    }
    static std::vector<std::string> Channels(const SampleRecord& s) {
        std::vector<std::string> out;
        for (int i = 1; i <= s.ChannelCount; ++i)
            out.push_back(s.Symbol[i] + " " + s.Xray[i] + " " + std::to_string(s.Motor[i]) + " " + s.Crystal[i]);
        return out;
    }
};

TEST_F(LoadAllMANTest, TheRunsMANChannelsAtOneConditionAreCollected) {
    MakeMANRun(ProgramData.ProgramVersion, "R.MDB");
    // Flag 0 takes the channels of background type 1 and flag -1 takes the others as well, which
    // adds Fe. "TAP" and "tap" count as two channels, though the exact duplicate in row 2 is
    // dropped.
    const struct {
        int flag;
        std::vector<std::string> channels;
    } cases[] = {
        {0, {"Si ka 1 TAP", "Si ka 1 tap"}},
        {-1, {"Si ka 1 TAP", "Fe ka 2 LIF", "Si ka 1 tap"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flag);
        SampleRecord s;
        // Shows that the sample is emptied first, so nothing a caller left in it mixes with the
        // collection.
        s.Names = "left over";
        DataLoadAllMAN(static_cast<std::int16_t>(c.flag), 40, 15, s);
        EXPECT_EQ(Channels(s), c.channels);
        EXPECT_EQ(s.AnalyzedChannelCount, s.ChannelCount);
        EXPECT_EQ(s.Names, "");
        EXPECT_EQ(s.TakeOffs, 40.0f);
        EXPECT_EQ(s.KiloVolts, 15.0f);
        for (int i = 1; i <= s.ChannelCount; ++i) {
            // Fe was stored with type 0 and still comes out as 1: the collected channels are all
            // marked as MAN.
            EXPECT_EQ(s.BackgroundType[i], 1);
            EXPECT_EQ(s.KiloVoltsArray[i], 15.0f);
        }
        // The two crystal spellings share one set of rows.
        EXPECT_EQ(s.MANStdAssign[1][1], 12);
        // The second Si channel is number 2 with flag 0 and number 3 with flag -1, where Fe comes
        // before it.
        EXPECT_EQ(s.MANStdAssign[1][c.flag == 0 ? 2 : 3], 12);
    }
    SampleRecord s;
    DataLoadAllMAN(0, 52.5f, 15, s);
    EXPECT_EQ(Channels(s), std::vector<std::string>{"Ca ka 2 PET"});
    EXPECT_TRUE(op().boxes.empty());
}

TEST_F(LoadAllMANTest, OlderRunsSelectByTheConditionsOfTheSample) {
    const struct {
        // At 4.89 there are no channel conditions, so Mg is taken with its 15 kV sample; from 4.9
        // its own 20 kV is stored and rules it out.
        float version;
        std::vector<std::string> channels;
    } cases[] = {
        {4.89f, {"Si ka 1 TAP", "Si ka 1 tap", "Mg ka 3 TAP"}},
        {4.9f, {"Si ka 1 TAP", "Si ka 1 tap"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        // The version is part of the file name, so each case builds a run of its own and does not
        // add to the previous one.
        MakeMANRun(c.version, "V" + std::to_string(c.version) + ".MDB");
        SampleRecord s;
        DataLoadAllMAN(0, 40, 15, s);
        EXPECT_EQ(Channels(s), c.channels);
    }
}

TEST_F(LoadAllMANTest, BadSymbolsAndAFortyFirstChannelStopTheCollection) {
    AddSample(1, 2, 40, 15);
    {
        Database db = OpenFile(false);
        Workspace::BeginTransaction();
        // The motor numbers make 41 different identities, so none is dropped as a duplicate and
        // the limit of 40 is really passed.
        for (int motor = 1; motor <= 41; ++motor) AddChannel(db, 1, {"Si", "ka", motor, "TAP"}, 1);
        Workspace::CommitTransaction();
    }
    SampleRecord s;
    EXPECT_THROW(DataLoadAllMAN(0, 40, 15, s), Abort);
    EXPECT_EQ(op().boxes.back().title, "DataLoadAllMAN");
    EXPECT_EQ(op().boxes.back().text, "Too many MAN assigned elements in MAN table");
    // The forty channels collected before the stop stay in the sample, so a caller that catches
    // the Abort holds a partial result.
    EXPECT_EQ(s.ChannelCount, 40);

    OpenRun(ProgramData.ProgramVersion, "BAD.MDB");
    AddSample(1, 2, 40, 15);
    AddChannel(1, {"Si", "ka", 1, "TAP"}, 1);
    AddChannel(1, {"Si", "kx", 2, "TAP"}, 1);
    EXPECT_THROW(DataLoadAllMAN(0, 40, 15, s), Abort);
    EXPECT_EQ(op().boxes.back().text, "Bad Element or Xray symbol in MAN table");
    // The same sample comes in with 40 channels and ends with one: the count starts again, Si ka
    // is taken, and "kx" stops the walk before it is counted.
    EXPECT_EQ(s.ChannelCount, 1);
    EXPECT_EQ(op().boxes.size(), 2u);
}

}  // namespace
}  // namespace tarvelin
