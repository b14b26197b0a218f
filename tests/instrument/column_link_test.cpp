// The column-control serial link, spoken to a peer of ours on a
// pseudo-terminal pair.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <map>

#include "base/log.h"
#include "omvelt_fixture.h"
#include "serial_peer.h"

namespace tarvelin::test {
namespace {

// Each test starts with an open link to peer_, which records the commands it is sent and answers
// them through a function the test may replace. SetUp() gives the port the peer's device before
// opening it, and TearDown() closes the port before the old device is put back, so the order of
// both matters. Sent() lists the commands since the last ClearCommands().
class ColumnLinkTest : public OmveltTest {
protected:
    void SetUp() override {
        OmveltTest::SetUp();
        // Qt keeps referring to argc and argv for as long as the application object lives, so they
        // are static like the object itself. It is made once per process and then serves the later
        // tests too.
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "test_instrument";
            static char* argv[] = {name, nullptr};
            static QCoreApplication app(argc, argv);
        }
        BoardOpen();
        // The clock moves on only once the peer's thread has answered what
        // it was sent, so a reply never loses a race with the link's time-out.
        pumpStepMs = 10;
        onPump = [] { PeerSettling::SettleAll(); };
        savedDevice_ = SetColumnPortDevice(peer_.Device());
        // With a delay of 1, the wait after a change shows as at least 1000 ms on the test clock,
        // which the accelerating-voltage test below measures.
        Settings.KilovoltChangeDelay = 1;
        Settings.BeamCurrentChangeDelay = 1;
        Settings.BeamSizeChangeDelay = 1;
        Settings.ColumnConditionChangeDelay = 1;
        // An empty table accepts whatever command comes, so a test that cares only about what is
        // sent needs no answers of its own.
        AnswerFrom({});
        OmveltJEOLOpenPort();
    }
    void TearDown() override {
        // The pump function goes first: the time-out test leaves one behind that refers to its own
        // local counter, which is gone by now, so closing the port must not find it still set.
        onPump = nullptr;
        OmveltJEOLClosePort();
        SetColumnPortDevice(savedDevice_);
        OmveltTest::TearDown();
    }

    // Answers each command from the table ("!0" + the reply text), and every
    // other command with a plain acceptance.
    void AnswerFrom(std::map<std::string, std::string> replies) {
        // The answer function is kept by the peer after AnswerFrom() has returned, so it owns its
        // table instead of referring to the parameter.
        peer_.SetAnswer([replies = std::move(replies)](const std::string& command) -> std::optional<std::string> {
            // The whole command has to match: an entry for "ACC" answers the query "ACC" with
            // "0ACC 15.0", while the setting "ACC 15" finds no entry and gets the bare "0".
            auto it = replies.find(command);
            return ColumnReply(it != replies.end() ? "0" + it->second : "0");
        });
    }
    std::vector<std::string> Sent() { return peer_.Commands(); }

    SerialPeer peer_;

private:
    std::string savedDevice_;
};

TEST_F(ColumnLinkTest, FramesCommandsAndParsesReplies) {
    // An empty message marks a reply that must be accepted, and only then is text compared. A bare
    // "!0" is such a reply, with an empty text.
    struct Case {
        std::string reply;  // bytes the column sends
        std::string text;   // the reply text, or
        std::string message;
    };
    // The character after the bang is the result code: 0 accepts, 3 to 6 have messages of their
    // own, and anything else, 7 or X here, is quoted in the general one. The last reply is 33
    // characters long and has no carriage return, so it has to be stopped by its length and not by
    // its end.
    const Case cases[] = {
        {"!0 MG 400 \r", "MG 400", ""},
        {"!0\r", "", ""},
        {"!3\r", "", "Format error (a nonexistent command was specified)"},
        {"!4\r", "", "Argument error (an uninterpretable argument was specified)"},
        {"!5\r", "", "Command execution impossible (busy for other command execution)"},
        {"!6\r", "", "Command execution impossible (mismatch in interpretation of the entered command)"},
        {"!7\r", "", "Unknown error from Omvelt serial port (error code was 7)"},
        {"!X MG 400\r", "", "Unknown error from Omvelt serial port (error code was X)"},
        {"\r", "", "Input string is zero length"},
        {"0ACC 15.0\r", "", "Bang (!) was not returned as first character in input string"},
        {"!0" + std::string(31, 'A'), "", "Input string is too long"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        peer_.SetAnswer([&](const std::string&) { return std::optional<std::string>(c.reply); });
        peer_.ClearCommands();
        op().boxes.clear();
        // The argument carries the command in and the reply out, so it is set afresh for each
        // case. Its blanks are there to be trimmed, as the bytes checked at the end of the loop
        // show.
        std::string text = " MG ";
        if (c.message.empty()) {
            OmveltJEOLString(1, text);
            EXPECT_EQ(text, c.text);
            EXPECT_TRUE(op().boxes.empty());
        } else {
            EXPECT_THROW(OmveltJEOLString(1, text), Abort);
            EXPECT_EQ(LastBox().text, c.message);
            EXPECT_EQ(LastBox().title, "OmveltJEOLStringInput");
            // The extra parentheses keep the macro from splitting its argument at the comma inside
            // the braces.
            EXPECT_TRUE((dcx().outputs[{1, 1}])) << "the beam is blanked";
        }
        // On the wire a command is a newline, the trimmed text and a carriage return. This is
        // checked for the failing replies as well, since the command goes out before the reply is
        // judged.
        EXPECT_EQ(peer_.Received(), "\nMG\r");
    }
}

// Each query sends its own word, ACC, HT or MG, and takes the number that follows the same word in
// the reply.
TEST_F(ColumnLinkTest, ReadsQueriesByTheirCommandWord) {
    AnswerFrom({{"ACC", "ACC 15.0"}, {"HT", "HT 30"}, {"MG", "MG 1200"}});
    float value = 0;
    OmveltJEOLGetOperatingVoltage(value);
    EXPECT_FLOAT_EQ(value, 15);
    OmveltJEOLGetOperatingVoltage2(value);
    EXPECT_FLOAT_EQ(value, 30);
    OmveltJeolGetMagnification(value);
    EXPECT_FLOAT_EQ(value, 1200);

    struct Case {
        std::function<void()> query;
        std::string reply, message;
    };
    // The rows follow the checks a reply meets: long enough, the right word, then a number in
    // range. The word is cut to the length of the expected one, so "HT 15.0" is quoted as "HT "
    // against ACC. 1e39 is beyond a float and 1e400 beyond a double, and both are reported like
    // any other number out of range; the unit in "15kV" is refused, not skipped.
    const Case cases[] = {
        {[&] { OmveltJEOLGetOperatingVoltage(value); }, "ACC ", "ACC return string is short"},
        {[&] { OmveltJEOLGetOperatingVoltage(value); }, "HT 15.0", "Command identification code returned (HT ) is not ACC"},
        {[&] { OmveltJEOLGetOperatingVoltage2(value); }, "HT", "HT return string is short"},
        {[&] { OmveltJeolGetMagnification(value); }, "XY 400", "Command identification code returned (XY) is not MG"},
        // A value is a finite number in its range, never a word taken as 0.
        {[&] { OmveltJEOLGetOperatingVoltage(value); }, "ACC xyz",
         "The reply to command ACC (\"ACC xyz\") is not a number from 0 to 100"},
        {[&] { OmveltJEOLGetOperatingVoltage(value); }, "ACC nan",
         "The reply to command ACC (\"ACC nan\") is not a number from 0 to 100"},
        {[&] { OmveltJEOLGetOperatingVoltage(value); }, "ACC 1e39",
         "The reply to command ACC (\"ACC 1e39\") is not a number from 0 to 100"},
        {[&] { OmveltJEOLGetOperatingVoltage(value); }, "ACC -15",
         "The reply to command ACC (\"ACC -15\") is not a number from 0 to 100"},
        {[&] { OmveltJEOLGetOperatingVoltage(value); }, "ACC 15kV",
         "The reply to command ACC (\"ACC 15kV\") is not a number from 0 to 100"},
        {[&] { OmveltJeolGetMagnification(value); }, "MG 1e400",
         "The reply to command MG (\"MG 1e400\") is not a number from 0 to 10000000"},
    };
    for (const Case& c : cases) {
        peer_.SetAnswer([&](const std::string&) { return std::optional<std::string>(ColumnReply("0" + c.reply)); });
        // No query accepts a negative number, so a value still at -1 afterwards proves that the
        // failed query left the caller's variable alone.
        value = -1;
        EXPECT_THROW(c.query(), Abort);
        EXPECT_EQ(LastBox().text, c.message);
        EXPECT_EQ(value, -1) << c.reply;
    }
}

TEST_F(ColumnLinkTest, TranslatesSettingsIntoTheColumnsCodes) {
    // The voltage is queried before it is set, and a bare acceptance would fail that query as too
    // short. The 0 also differs from the code to be sent.
    AnswerFrom({{"HT", "HT 0"}});
    struct Case {
        std::function<void()> set;
        std::string command, message;
    };
    // The codes are rounded before the range is judged. Kilovolts are doubled: 20.3 gives 40.6 and
    // is sent as 41, while 50.3 gives 101, past 100. Beam sizes are divided by 5: 302 gives 60.4
    // and still goes out as 60, while 303 gives 60.6, becomes 61 and is refused. Currents run the
    // other way, the largest having setting 1 and the smallest setting 25.
    const Case cases[] = {
        {[] { OmveltJEOLSetOperatingVoltage2(20.3f); }, "HT 41", ""},
        {[] { OmveltJEOLSetOperatingVoltage2(50.3f); }, "", "Kilovolts is out of range (must be between 0 and 50)"},
        {[] { OmveltJEOLSetBeamSize2(12); }, "PD 2", ""},
        {[] { OmveltJEOLSetBeamSize2(302); }, "PD 60", ""},
        {[] { OmveltJEOLSetBeamSize2(303); }, "", "Beam size is out of range (must be between 0 and 300)"},
        {[] { OmveltJEOLSetBeamCurrent2(1690); }, "CL 1", ""},
        {[] { OmveltJEOLSetBeamCurrent2(.005f); }, "CL 25", ""},
        {[] { OmveltJEOLSetBeamCurrent2(5000); }, "",
         "Beam current of 5000 nA is outside the condenser calibration (.005 to 1690 nA)"},
        {[] { OmveltJeolSetMagnification(400); }, "MG 400", ""},
        {[] { OmveltJEOLSetColumnCondition(40, 0, 0, 0, "3"); }, "MLOD 3", ""},
        {[] { OmveltJEOLSetColumnCondition(40, 0, 0, 0, "12"); }, "",
         "The specified columncondition string 12 does not evaluate to a menu number between 1 and 10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command + c.message);
        peer_.ClearCommands();
        op().boxes.clear();
        if (c.message.empty()) {
            c.set();
            // back() on an empty list is undefined, so the test stops here if nothing was sent.
            // Only the last command is compared because a setting may be preceded by a query.
            ASSERT_FALSE(Sent().empty());
            EXPECT_EQ(Sent().back(), c.command);
        } else {
            EXPECT_THROW(c.set(), Abort);
            EXPECT_EQ(LastText(), c.message);
        }
    }
}

TEST_F(ColumnLinkTest, TheCurrentFitGivesEachCalibrationPointItsOwnSetting) {
    // The currents fall from setting 1 to setting 25, so the entry at index k belongs to setting k
    // + 1.
    const float currents[] = {1690, 1040, 692,  407,  260,  155,  86.7f, 50.8f, 31.1f, 17.6f, 11.4f, 6.67f, 4.16f,
                              2.42f, 1.51f, .905f, .545f, .338f, .199f, .112f, .059f, .035f, .012f, .01f, .005f};
    // 0 lies below the lowest setting, so the first current passes the order check at the end of
    // the loop.
    std::int16_t previous = 0;
    for (int k = 0; k < 25; ++k) {
        std::int16_t setting = 0;
        OmveltJEOLGetCalibrationBeamCurrent2(currents[k], setting);
        // .012 and .01 nA lie closer together than the smooth fit can follow.
        if (k != 22) {
            EXPECT_EQ(setting, k + 1) << currents[k];
        }
        // A smaller current never asks for a smaller setting.
        EXPECT_GE(setting, previous) << currents[k];
        previous = setting;
    }
}

// The box titles name the calibration routines: the refusal comes while the setting is being
// worked out, before the link is used.
TEST_F(ColumnLinkTest, TypeOneCurrentAndSizeAreRefusedAndNothingIsSent) {
    peer_.ClearCommands();
    EXPECT_THROW(OmveltJEOLSetBeamCurrent(20), Abort);
    EXPECT_EQ(LastBox().title, "OmveltJEOLGetCalibrationBeamCurrent");
    EXPECT_THROW(OmveltJEOLSetBeamSize(2), Abort);
    EXPECT_EQ(LastBox().title, "OmveltJEOLGetCalibrationBeamSize");
    EXPECT_TRUE(Sent().empty());
}

TEST_F(ColumnLinkTest, SwitchesTheAcceleratingVoltageOnWhenOffByCommand) {
    struct Case {
        // Once the list is used up its last entry is repeated.
        std::vector<std::string> accs;  // successive replies to "ACCS"
        std::string message;
        std::vector<std::string> sent;
    };
    // The status decides how far the sequence gets. OFF VAC and OFF SWITCH end it after one query,
    // because a command cannot cure them. OFF COMMAND sends ACCS ON and asks again, and only a
    // status of ON leads on to reading ACC and setting it.
    const Case cases[] = {
        {{"ACCS OFF VAC"}, "Electron gun chamber vacuum is not sufficient for high voltage", {"ACCS"}},
        {{"ACCS OFF SWITCH"}, "ACCEL VOLTAGE switch on 2nd control panel is off", {"ACCS"}},
        {{"ACCS OFF COMMAND", "ACCS OFF COMMAND"}, "ACCS ON command did not work", {"ACCS", "ACCS ON", "ACCS"}},
        {{"ACCS OFF COMMAND", "ACCS ON"}, "", {"ACCS", "ACCS ON", "ACCS", "ACC", "ACC 15"}},
        {{"ACCS ON"}, "", {"ACCS", "ACC", "ACC 15"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.accs.front() + " " + std::to_string(c.accs.size()));
        // The last two cases set the same 15 kV, so what the link remembers is cleared to let each
        // case stand alone.
        JEOLColumnControl = {};
        // The peer holds on to the answer function, so the replies and the counter are shared with
        // it. Copies of the function then advance one and the same counter.
        auto accs = std::make_shared<std::vector<std::string>>(c.accs);
        auto next = std::make_shared<std::size_t>(0);
        peer_.SetAnswer([accs, next](const std::string& command) -> std::optional<std::string> {
            // With two replies the index runs 0, 1, 1 and so on; the min keeps it from passing the
            // end.
            if (command == "ACCS") return ColumnReply("0" + (*accs)[std::min((*next)++, accs->size() - 1)]);
            // 10.0 differs from the 15 asked for, so the setting has to be sent.
            if (command == "ACC") return ColumnReply("0ACC 10.0");
            return ColumnReply("0");
        });
        peer_.ClearCommands();
        op().boxes.clear();
        const auto start = clock().Milliseconds();
        if (c.message.empty()) {
            OmveltJEOLSetOperatingVoltage(15);
            EXPECT_TRUE(op().boxes.empty()) << LastText();
            EXPECT_FLOAT_EQ(JEOLColumnControl.LastAccKiloVolts, 15);
        } else {
            EXPECT_THROW(OmveltJEOLSetOperatingVoltage(15), Abort);
            EXPECT_EQ(LastText(), c.message);
        }
        EXPECT_EQ(Sent(), c.sent);
        // The two cases refused after a single query change nothing and so have no delay to wait
        // for.
        if (c.sent.size() >= 3) {
            EXPECT_GE(clock().Milliseconds() - start, 1000) << "waits the change delay";
        }
    }
}

// The two settings avoid repeats in different ways. The voltage is read back from the column each
// time, so ACCS and ACC are still sent and only the ACC 15 is left out. The beam size is compared
// with the last one sent, so a repeat sends nothing at all.
TEST_F(ColumnLinkTest, SendsOnlyChangesUntilTheLinkIsReopened) {
    AnswerFrom({{"ACCS", "ACCS ON"}, {"ACC", "ACC 15.0"}});
    OmveltJEOLSetOperatingVoltage(15);
    OmveltJEOLSetBeamSize2(20);
    peer_.ClearCommands();
    OmveltJEOLSetOperatingVoltage(15);
    OmveltJEOLSetBeamSize2(20);
    EXPECT_EQ(Sent(), (std::vector<std::string>{"ACCS", "ACC"}));

    // The column read back something else: sent again.
    AnswerFrom({{"ACCS", "ACCS ON"}, {"ACC", "ACC 12.0"}});
    peer_.ClearCommands();
    OmveltJEOLSetOperatingVoltage(15);
    EXPECT_EQ(Sent().back(), "ACC 15");

    // The flag forces the setting out even though it is unchanged: 20 / 5 gives PD 4 once more.
    Instrument.ConditionsChangedFlag = true;
    peer_.ClearCommands();
    OmveltJEOLSetBeamSize2(20);
    EXPECT_EQ(Sent(), std::vector<std::string>{"PD 4"});
    Instrument.ConditionsChangedFlag = false;

    OmveltJEOLOpenPort();
    peer_.ClearCommands();
    OmveltJEOLSetBeamSize2(20);
    EXPECT_EQ(Sent(), std::vector<std::string>{"PD 4"}) << "a reopened link forgets what was sent";

    // A refused setting is sent again next time.
    peer_.SetAnswer([](const std::string& c) { return std::optional<std::string>(ColumnReply(c == "PD 6" ? "5" : "0")); });
    // The size 30 becomes PD 6, the one command this peer refuses. Had the link remembered it
    // before the reply came, the second request would send nothing.
    EXPECT_THROW(OmveltJEOLSetBeamSize2(30), Abort);
    peer_.ClearCommands();
    AnswerFrom({});
    OmveltJEOLSetBeamSize2(30);
    EXPECT_EQ(Sent(), std::vector<std::string>{"PD 6"});
}

TEST_F(ColumnLinkTest, ASilentColumnTimesOutAndAStopEndsTheWait) {
    // No value means that the peer stays silent.
    peer_.SetAnswer([](const std::string&) { return std::nullopt; });
    // Large steps bring the 10 seconds about in a few pumps. The limits below are compared with
    // the clock itself and not with a start time, so the clock must be near zero when the test
    // begins; the 3 seconds above the time-out leave room for whole steps.
    pumpStepMs = 1000;
    std::string text = "MG";
    EXPECT_THROW(OmveltJEOLString(1, text), Abort);
    EXPECT_EQ(LastBox().text, "No reply from the column control within 10 seconds on serial port " + peer_.Device());
    EXPECT_GE(clock().Milliseconds(), 10000);
    EXPECT_LT(clock().Milliseconds(), 13000);

    // The time-out has left a box and a blanked beam behind. Both are cleared so that the checks
    // below see only what the stop does.
    op().boxes.clear();
    dcx().outputs.clear();
    // Three pumps of 100 ms are far from the 10 seconds, so only the stop can end this wait.
    pumpStepMs = 100;
    int pumps = 0;
    onPump = [&] {
        if (++pumps == 3) Flags.AbortFlag = true;
    };
    EXPECT_THROW(OmveltJEOLString(1, text), Abort);
    EXPECT_TRUE(op().boxes.empty());
    EXPECT_TRUE((dcx().outputs[{1, 1}])) << "the beam is blanked";
    // A count above 3 would mean that the wait went on after the flag was set.
    EXPECT_EQ(pumps, 3);
}

TEST_F(ColumnLinkTest, TheStartUpAsksForTheVoltageStatusAndTheCloseClosesThePort) {
    // SetUp() has already opened the port. It is closed and the interface state emptied so that
    // the start-up has to open it by itself.
    OmveltJEOLClosePort();
    Omvelt = {};
    Settings.OperatingVoltagePresent = true;
    Settings.OperatingVoltageType = 1;
    AnswerFrom({{"ACCS", "ACCS ON"}});
    peer_.ClearCommands();
    OmveltInitInterface();
    EXPECT_TRUE(op().boxes.empty()) << LastText();
    EXPECT_TRUE(OmveltJEOLPortIsOpen());
    EXPECT_EQ(Sent(), std::vector<std::string>{"ACCS"});
    // The line may have reached the log window or still be waiting in either buffer, so all three
    // are searched as one text.
    EXPECT_NE((op().logWindow + Log.WindowPending + Log.LogBuffer).find("JEOL Accelerating Voltage Status: ACCS ON"), std::string::npos);
    OmveltCloseInterface();
    EXPECT_FALSE(OmveltJEOLPortIsOpen());

    // A failed status query fails the start-up and leaves nothing open.
    AnswerFrom({{"ACCS", ""}});
    // Code 3 refuses whatever is sent, the status query included.
    peer_.SetAnswer([](const std::string&) { return std::optional<std::string>(ColumnReply("3")); });
    EXPECT_THROW(OmveltInitInterface(), Abort);
    EXPECT_FALSE(OmveltJEOLPortIsOpen());
    EXPECT_EQ(Omvelt.DCXHandles[0], 0);
}

TEST_F(ColumnLinkTest, ConditionsGoToTheControlTypesInUse) {
    Settings.OperatingVoltagePresent = true;
    Settings.OperatingVoltageType = 2;
    Settings.BeamSizePresent = true;
    Settings.BeamSizeType = 2;
    Settings.ColumnConditionPresent = true;
    Settings.ColumnConditionType = 1;
    Settings.MagnificationPresent = true;
    Settings.MagnificationType = 1;
    // HT reads back 0, so the 15 kV go out as HT 30. ACC reads back the voltage asked for, so the
    // column condition finds nothing to change there.
    AnswerFrom({{"HT", "HT 0"}, {"ACC", "ACC 15.0"}});
    peer_.ClearCommands();
    OmveltSetConditions(40, 15, 20, 10);
    // The order is fixed: the voltage first, as a query and a setting, then the beam size, 10 / 5
    // = 2. The 20 leads to no command.
    EXPECT_EQ(Sent(), (std::vector<std::string>{"HT", "HT 30", "PD 2"}));
    peer_.ClearCommands();
    OmveltSetColumnCondition(40, 15, 20, 10, "4");
    OmveltSetColumnCondition(40, 15, 20, 10, "4");
    OmveltSetMagnification(250);
    // The driver and the link each read the voltage back before the menu
    // is loaded; the second request finds it loaded.
    EXPECT_EQ(Sent(), (std::vector<std::string>{"ACC", "ACC", "MLOD 4", "ACC", "MG 250"}));
}

}  // namespace
}  // namespace tarvelin::test
