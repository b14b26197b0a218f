/*
 * Drives the Jeol Rlogin driver against a scripted peer and checks both sides: the exact lines the
 * peer receives, and the state, message boxes and log the program is left with. A test queues
 * replies for given command lines, calls the driver directly or through the RealTime dispatchers,
 * then polls for the result. The replies, the instrument model and the manual clock are shared
 * through the fixture, so lines and boxes are cleared between steps whose output is compared. Time
 * moves by pumpStepMs for a pump pass, which lets waits of thousands of seconds run out quickly.
 * Failures surface as an Abort exception, and the beam blank on connection 0 is normally the last
 * line sent.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <utility>
#include <vector>

#include "base/log.h"
#include "base/run_lists.h"
#include "base/settings.h"
#include "drivers/jeol_rlogin/jeol_column.h"
#include "instrument/realtime_beam.h"
#include "rlogin_fixture.h"

namespace tarvelin::test {
namespace {

// A command answered this way is still echoed but gets no reply, so the wait for the reply is what
// runs out. With the last flag false, as in the "hello" case further down, the echo wait itself
// times out.
PeerReply Silence() { return PeerReply{{}, false, true}; }

// Adds a started driver and small helpers to the rlogin fixture. Connection 0 carries the column
// and stage commands, connections 1 and 2 those of the spectrometers with the same number.
class JeolRloginTest : public RloginTest {
protected:
    // Lines are cleared last, after the start, so that LastLine() and the line lists show what the
    // test itself caused and not the traffic of connecting.
    void SetUp() override {
        RloginTest::SetUp();
        Start();
        Flags.RealTimeMode = true;
        peer->lines.clear();
    }
    // Replies to one line are kept in the order queued, so a repeated poll can be given a sequence
    // of answers. A queued reply stands in for the model's own: a move answered here leaves the
    // model's position where it was.
    void Queue(const std::string& line, PeerReply reply) { peer->replies[line].push_back(std::move(reply)); }
    // The clock counts in days, so a difference is multiplied by 86400: 0.0005 days is 43.2
    // seconds.
    double Seconds(double since) const { return (Clock().Now() - since) * 86400.0; }
    // The last line the peer saw.
    std::string LastLine() { return peer->lines.empty() ? std::string() : peer->lines.back(); }
};

TEST_F(JeolRloginTest, TheDefaultStateAndAMoveCrystalAndCountCycleRunThroughTheDispatchers) {
    RealTimeSetDefaultState();
    EXPECT_TRUE(op().boxes.empty());
    EXPECT_EQ(Instrument.MotorPositions[1], 40000);
    EXPECT_EQ(Instrument.MotorPositions[2], 50000);
    EXPECT_EQ(Instrument.MotorPositions[3], 10);
    EXPECT_EQ(Instrument.MotorPositions[5], 30);
    EXPECT_EQ(Spectrometers.CurrentCrystals[1], "PET");
    EXPECT_EQ(Spectrometers.CurrentCrystals[2], "LIF");
    // Setting the default state ends with the beam blanked, so this must be the last command out.
    EXPECT_EQ(LastLine(), "xm_command eos_pcd 1 1");

    // A move that takes two polls.
    peer->lines.clear();
    // In these commands the first number is 1 to set and 2 to read, and the second is the
    // spectrometer. The queued 42000 readings keep the motor short of 45000.5 for the first status
    // poll.
    Queue("xm_command spc_posit 1 1 45000.5", Say("spc_posit set 0"));
    Queue("xm_command spc_posit 2 1", Say("spc_posit read 2 1 42000"));
    Queue("xm_command spc_posit 2 1", Say("spc_posit read 2 1 42000"));
    float target = 45000.5f;
    RealTimeMoveMotor(1, target);
    EXPECT_EQ(peer->lines.front(), "xm_command spc_posit 1 1 45000.5");
    // The scripted set reply did not move the model, so the arrival is put in by hand for the
    // readings that follow the queued ones.
    model.positions[1] = "45000.5";
    // Starts as true so that the false expected below can only come from the call.
    bool done = true;
    RealTimeGetMotorStatus(1, done);
    EXPECT_FALSE(done);
    RealTimeGetMotorStatus(1, done);
    EXPECT_TRUE(done);
    EXPECT_FLOAT_EQ(Instrument.MotorPositions[1], 45000.5f);

    RealTimeChangeCrystal(1, "LIF");
    // LIF goes out as crystal index 2 of spectrometer 1. The trailing 1 in the prefix selects set
    // commands and leaves out the status reads, which begin with 2.
    EXPECT_EQ(peer->Lines("xm_command spc_cryst 1"), std::vector<std::string>{"xm_command spc_cryst 1 1 2"});
    RealTimeGetCrystalStatus(1, done);
    EXPECT_TRUE(done);

    SampleRecord sample;
    RealTimeStartCounts(2, 10, 1000000, 1, sample);
    // The numbers after the command name are 2 for the start of a count, the spectrometer and the
    // count time in seconds.
    EXPECT_EQ(peer->Lines("xm_command spc_xrcnt").back(), "xm_command spc_xrcnt 2 2 10");
    for (int poll = 0; poll < 5 && !done; ++poll) RealTimeGetCounts(2, 1, done);
    done = false;
    for (int poll = 0; poll < 5 && !done; ++poll) RealTimeGetCounts(2, 1, done);
    EXPECT_TRUE(done);
    EXPECT_EQ(Counting.ScalerCounts[2], 12345);
    EXPECT_EQ(Counting.ScalerCountTimes[2], 10);

    float current = 0;
    RealTimeGetFaraday3(current);
    EXPECT_FLOAT_EQ(current, 35);
    EXPECT_TRUE(op().boxes.empty()) << op().boxes.front().text;
}

// Every refused or malformed reply blanks the beam (eos_pcd 1 on connection
// 0) before its message and changes nothing the driver keeps.
TEST_F(JeolRloginTest, AFailedOperationBlanksTheBeamFirstAndNamesTheFault) {
    // One refused operation: what the peer answers, what is called, and the title and full text of
    // the box it must show.
    struct Case {
        const char* line;   // the command answered...
        const char* reply;  // ...with this
        std::function<void()> operation;
        const char* title;
        std::string text;
    };
    // The reply refused, as the peer sent it, and where it came from.
    const auto R = [](const std::string& line, int connection) {
        // Builds the common tail of a message. For "spc_posit set -2 1" on connection 1 it starts
        // with ": reply (spc_posit set -2 1) on Jeol Rlogin interface [1]", followed by what
        // Where() adds.
        return ": reply (" + line + ") on Jeol Rlogin interface [" + std::to_string(connection) + "]" + Where();
    };
    // An error reply is "set" or "read", a negative code and a unit; a good read gives the number
    // of values, then the values. So "read 2 1 1E39" announces two values, unit 1 and 1E39, and
    // the second exceeds the largest float, about 3.4E38. A code's meaning depends on the command:
    // -1 is a bad crystal for spc_cryst but a stage position out of range for stg_displ.
    const Case cases[] = {
        {"xm_command spc_posit 1 1 45000", "spc_posit set -2 1", [] { JeolRloginMoveMotor(1, 45000); },
         "JeolRloginMoveMotor", "Position  45000 is out of range for spectrometer  1" + R("spc_posit set -2 1", 1)},
        {"xm_command spc_posit 1 2 45000", "spc_posit set -6 2", [] { JeolRloginMoveMotor(2, 45000); },
         "JeolRloginMoveMotor", "Spectrometer  2 does not exist" + R("spc_posit set -6 2", 2)},
        {"xm_command stg_displ 1 -5 0 0", "stg_displ set -1 0", [] { JeolRloginMoveMotor(3, 5); },
         "JeolRloginMoveMotor", "One or more stage positions is out of range" + R("stg_displ set -1 0", 0)},
        {"xm_command stg_posit 1 1 2 3", "stg_posit set -1 0", [] { JeolRloginMoveStageMotors(1, 2, 3, 0); },
         "JeolRloginMoveStageMotors", "One or more stage positions is out of range" + R("stg_posit set -1 0", 0)},
        {"xm_command spc_cryst 1 1 2", "spc_cryst set -1 1", [] { JeolRloginChangeCrystal(1, "LIF"); },
         "JeolRloginChangeCrystal",
         "Crystal number is out of range for spectrometer  1" + R("spc_cryst set -1 1", 1)},
        {"xm_command spc_cryst 1 1 2", "spc_cryst set -6 1", [] { JeolRloginChangeCrystal(1, "LIF"); },
         "JeolRloginChangeCrystal", "Spectrometer number is out of range" + R("spc_cryst set -6 1", 1)},
        {"", "", [] { JeolRloginChangeCrystal(1, "TAP"); }, "JeolRloginChangeCrystal",
         "Crystal TAP is not valid for spectrometer  1"},
        {"xm_command spc_posit 2 1", "spc_posit read -9 1", [] { JeolRloginGetMotorPosition(1); },
         "JeolRloginGetMotorPosition",
         "Unknown error code returned from Jeol Rlogin interface -9" + R("spc_posit read -9 1", 1)},
        // A number beyond a single would reach the program as an infinity.
        {"xm_command spc_posit 2 1", "spc_posit read 2 1 1E39", [] { JeolRloginGetMotorPosition(1); },
         "JeolRloginGetMotorPosition",
         "Value 2 of the spc_posit reply is beyond the range of a number" + R("spc_posit read 2 1 1E39", 1)},
        {"xm_command spc_posit 2 1", "spc_posit read 1 1", [] { JeolRloginGetMotorStatus(1); },
         "JeolRloginGetMotorStatus", "Wrong number of data values returned:  1" + R("spc_posit read 1 1", 1)},
        {"xm_command stg_bmcur 2", "stg_bmcur read 3 0 3.5E-08 1",
         [] {
             float c = 0;
             JeolRloginGetFaraday(c);
         },
         "JeolRloginGetFaraday", "Wrong number of data values returned:  3" + R("stg_bmcur read 3 0 3.5E-08 1", 0)},
        {"xm_command spc_pha 1 2 15 40 1 32 1650", "spc_pha set -6 2",
         [] {
             JeolRloginSetPHAParameters(2, {1.5f, 4, 32, 1650, -1, 0});
         },
         "JeolRloginSetPHAParameters", "Spectrometer  2 does not exist" + R("spc_pha set -6 2", 2)},
        {"xm_command spc_cryst 2 1", "spc_cryst read 2 1 x", [] { JeolRloginGetCrystalStatus(1); },
         "JeolRloginGetCrystalStatus",
         "Value 2 (x) of the spc_cryst reply on Jeol Rlogin interface [1] is not a number" + Where()},
        // A value more than announced shifts which word is which.
        {"xm_command spc_posit 2 1", "spc_posit read 2 1 40000 7", [] { JeolRloginGetMotorPosition(1); },
         "JeolRloginGetResponse",
         "Reply (spc_posit read 2 1 40000 7) on Jeol Rlogin interface [1] announces 2 values and holds 3" + Where()},
        {"xm_command spc_posit 1 1 45000", "spc_posit set -2 1 x", [] { JeolRloginMoveMotor(1, 45000); },
         "JeolRloginGetResponse",
         "Reply (spc_posit set -2 1 x) on Jeol Rlogin interface [1] holds more than the code and unit of an error "
         "reply" + Where()},
    };
    // Lines, boxes and the target flag are reset for each case, so nothing an earlier case left
    // can satisfy or spoil the checks.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        op().boxes.clear();
        peer->lines.clear();
        JeolRlogin.JeolRloginTargetSet[1] = false;
        // The TAP case has no command line: the crystal is refused by the driver before anything
        // is sent, so there is no reply to queue.
        if (*c.line) Queue(c.line, Say(c.reply));
        if (c.text.empty()) {
            EXPECT_NO_THROW(c.operation());
            continue;
        }
        EXPECT_THROW(c.operation(), Abort);
        // Exactly one box: the blank that precedes it must not add a message of its own.
        ASSERT_EQ(op().boxes.size(), 1u);
        EXPECT_EQ(LastBox().title, c.title);
        EXPECT_EQ(LastBox().text, c.text);
        EXPECT_EQ(LastLine(), "xm_command eos_pcd 1 1");
        // A failed move must not leave a target behind, or later status polls would wait for a
        // position the motor was not sent to.
        EXPECT_FALSE(JeolRlogin.JeolRloginTargetSet[1]);
        EXPECT_EQ(JeolRlogin.JeolRloginCrystalIndexes[1], 0);
        // The refused reply must not stay in a mailbox, where a later wait for the same command
        // and unit could take it as its answer.
        EXPECT_EQ(JeolRloginMailboxes().Filled(), 0u);
    }
}

TEST_F(JeolRloginTest, AMoveIsWatchedUntilItsTargetEvenWhenTheTargetIsZero) {
    JeolRloginMoveMotor(1, 0);
    // The model carried out the move to 0, so it is put back at 40000 to look like a motor still
    // on its way. A target of 0 must count as a target here; taken for "none set", the first
    // reading would become the target and the poll would report arrival.
    model.positions[1] = "40000";
    EXPECT_FALSE(JeolRloginGetMotorStatus(1));
    // Near 0 the relative test never holds: the skip distance does.
    model.positions[1] = "0.00015";
    EXPECT_TRUE(JeolRloginGetMotorStatus(1));
    // A motor never moved takes its first reading as its target.
    model.positions[2] = "61234.5";
    EXPECT_TRUE(JeolRloginGetMotorStatus(2));
    EXPECT_FLOAT_EQ(JeolRlogin.JeolRloginTargetPositions[2], 61234.5f);
}

TEST_F(JeolRloginTest, AStageAxisMovesBothWaysAndAnAxisAlreadyThereKeepsItsNewTarget) {
    // Single stage axes are moved by displacement: X stands at 10, so a target of 5 goes out as
    // -5. Y below goes from 20 to 25.5 and is sent as 5.5.
    JeolRloginMoveMotor(3, 5);
    EXPECT_EQ(peer->Lines("xm_command stg_displ"), std::vector<std::string>{"xm_command stg_displ 1 -5 0 0"});
    EXPECT_DOUBLE_EQ(model.x, 5);
    JeolRloginMoveMotor(4, 25.5f);
    EXPECT_EQ(peer->Lines("xm_command stg_displ").back(), "xm_command stg_displ 1 0 5.5 0");
    peer->lines.clear();
    // Only 0.0001 away from where X stands, so no command is sent. The target must still be
    // stored, because the status poll compares the reading with it.
    JeolRloginMoveMotor(3, 5.0001f);
    EXPECT_TRUE(peer->Lines("xm_command stg_displ").empty());
    EXPECT_FLOAT_EQ(JeolRlogin.JeolRloginTargetPositions[3], 5.0001f);
    EXPECT_TRUE(JeolRloginGetMotorStatus(3));
    // The fourth value starts at 7 to show that the read fills X, Y and Z and leaves it alone.
    float x = 0, y = 0, z = 0, w = 7;
    JeolRloginGetStageMotorPositions(x, y, z, w);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 25.5f);
    EXPECT_EQ(z, 30);
    EXPECT_EQ(w, 7);
    JeolRloginMoveStageMotors(1, 2, 3, 4);
    // A move of the whole stage sends absolute positions, unlike the single axis moves above, and
    // the fourth argument, 4, does not appear in the command.
    EXPECT_EQ(LastLine(), "xm_command stg_posit 1 1 2 3");
    EXPECT_FLOAT_EQ(JeolRlogin.JeolRloginTargetPositions[5], 3);
}

// Called directly, the driver too refuses a target that is not a number,
// naming the motor and the value: no "nan" or "inf" goes out on a line, and
// the beam is blanked as for any failed move.
TEST_F(JeolRloginTest, ATargetThatIsNotANumberSendsNoMove) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // A driver entry point that takes the bad value, the title its box carries and the label of
    // the motor it must name.
    struct Case {
        const char* title;
        std::function<void(float)> move;
        const char* motor;
    };
    // The message names a motor by its label, so the labels must be set before the cases run.
    Tables.MotorLabels[1] = "Spec1";
    Tables.MotorLabels[3] = "X";
    Tables.MotorLabels[5] = "Z";
    // The third case puts the bad value in Z behind valid X and Y, so the whole stage move has to
    // be refused before a line is built.
    const Case cases[] = {
        {"JeolRloginMoveMotor", [](float v) { JeolRloginMoveMotor(1, v); }, "Spec1"},
        {"JeolRloginMoveMotor", [](float v) { JeolRloginMoveMotor(3, v); }, "X"},
        {"JeolRloginMoveStageMotors", [](float v) { JeolRloginMoveStageMotors(1, 2, v, 0); }, "Z"},
    };
    const std::pair<float, const char*> values[] = {{nan, "NaN"}, {inf, "Infinity"}, {-inf, "-Infinity"}};
    for (const Case& c : cases) {
        for (const auto& [value, text] : values) {
            SCOPED_TRACE(std::string(c.title) + " " + c.motor + " " + text);
            peer->lines.clear();
            op().boxes.clear();
            EXPECT_THROW(c.move(value), Abort);
            ASSERT_FALSE(op().boxes.empty());
            EXPECT_EQ(op().boxes.front().title, c.title);
            EXPECT_EQ(op().boxes.front().text,
                      std::string("Motor position ") + text + " to move to is not a number for motor " + c.motor);
            // The complete list is compared, not just its last line, which proves that no move
            // went out ahead of the blank.
            EXPECT_EQ(peer->lines, std::vector<std::string>{"xm_command eos_pcd 1 1"});
        }
    }
}

TEST_F(JeolRloginTest, MovesAndCrystalFlipsThatNeverArriveTimeOut) {
    // A motion that is accepted but never completes, the poll that watches it and the seconds it
    // is allowed.
    struct Case {
        std::function<void()> start;
        std::function<bool()> poll;
        double seconds;
        const char* title;
        const char* text;
    };
    // Both commands are acknowledged with a scripted "set 0", which leaves the model unchanged.
    // The polls therefore keep reading the old position or crystal until the limit of 120 or 20
    // seconds.
    const Case cases[] = {
        {[this] {
             Queue("xm_command spc_posit 1 1 45000", Say("spc_posit set 0"));
             JeolRloginMoveMotor(1, 45000);
         },
         [] { return JeolRloginGetMotorStatus(1); }, 120, "JeolRloginGetMotorStatus",
         "Motor move on motor  1 timed out"},
        {[this] {
             Queue("xm_command spc_cryst 1 2 1", Say("spc_cryst set 0"));
             JeolRloginChangeCrystal(2, "PET");
         },
         [] { return JeolRloginGetCrystalStatus(2); }, 20, "JeolRloginGetCrystalStatus",
         "Crystal flip on spectrometer  2 timed out"},
    };
    for (const Case& c : cases) {
        op().boxes.clear();
        c.start();
        const double since = Clock().Now();
        int polls = 0;
        // The loop has no end condition of its own: it leaves by the Abort, or by an assertion if
        // a poll reports success or 100000 polls pass without a timeout.
        EXPECT_THROW(
            for (;; ++polls) {
                ASSERT_FALSE(c.poll());
                ASSERT_LT(polls, 100000);
            },
            Abort);
        // The time is taken after the start call returns, slightly later than the driver's own
        // start, so the lower bound is one second looser. The 6 seconds above leave room for the
        // last poll and the blank.
        EXPECT_GE(Seconds(since), c.seconds - 1);
        EXPECT_LE(Seconds(since), c.seconds + 6);
        EXPECT_EQ(LastBox().title, c.title);
        EXPECT_EQ(LastBox().text, c.text);
        EXPECT_EQ(LastLine(), "xm_command eos_pcd 1 1");
    }
}

TEST_F(JeolRloginTest, CountsTakeOnlyTheirOwnFinalReply) {
    // The final reply of a short count arrives before the start's poll and
    // is kept for the next poll.
    pumpStepMs = 20;
    double counts = 0;
    float elapsed = 0;
    JeolRloginStartCounts(1, 0.1f);
    // One poll is enough, since the reply to a 0.1 second count came in while the start was still
    // pumping events.
    EXPECT_TRUE(JeolRloginGetCounts(1, counts, elapsed));
    EXPECT_EQ(counts, 12345);
    EXPECT_FLOAT_EQ(elapsed, 0.1f);

    // A late reply filed for an earlier count is not this count's.
    JeolRloginMailboxes().File({"spc_xrcnt", 2, 1}, JeolRloginParseReply("spc_xrcnt read 3 1 5 999", 1));
    // The empty pieces hold the real reply back for several passes. It then arrives behind a
    // prompt on the same line, and the reply has to be found after it.
    Queue("xm_command spc_xrcnt 2 1 10",
          PeerReply{{"", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "]%> spc_xrcnt read 3 1 10 777\r\n"}});
    JeolRloginStartCounts(1, 10);
    // With the clock standing still no time passes for the poll, and the elapsed time is reported
    // as 0.0001, not 0.
    pumpStepMs = 0;
    EXPECT_FALSE(JeolRloginGetCounts(1, counts, elapsed));
    EXPECT_FLOAT_EQ(elapsed, 0.0001f);
    pumpStepMs = 200;
    bool done = false;
    for (int poll = 0; poll < 40 && !done; ++poll) done = JeolRloginGetCounts(1, counts, elapsed);
    EXPECT_TRUE(done);
    // 777 belongs to this count; 999 would mean the stale reply had been taken.
    EXPECT_EQ(counts, 777);

    // A count whose final reply never comes fails at its count time + 1000 s.
    pumpStepMs = 1000;
    // With a count time of 30 seconds the deadline falls at 30 + 1000 = 1030 seconds.
    Queue("xm_command spc_xrcnt 2 2 30", Silence());
    JeolRloginStartCounts(2, 30);
    const double since = Clock().Now();
    EXPECT_THROW(
        for (int poll = 0; poll < 5000; ++poll) {
            ASSERT_FALSE(JeolRloginGetCounts(2, counts, elapsed));
            // While the count is pending the elapsed time follows the clock; the allowance over
            // 1030 is one clock step of a second.
            EXPECT_LE(elapsed, 1031);
        },
        Abort);
    // The deadline, then the few seconds the blank takes.
    EXPECT_GE(Seconds(since), 1030);
    EXPECT_LE(Seconds(since), 1036);
    EXPECT_EQ(LastBox().text, "Count on spectrometer  2 timed out: no final spc_xrcnt reply arrived" + Where());
    EXPECT_EQ(LastLine(), "xm_command eos_pcd 1 1");
}

TEST_F(JeolRloginTest, WaitsEndAtTheirDeadlines) {
    // A wait that gets no answer, its limit in seconds and the text that must be among the boxes
    // shown.
    struct Case {
        std::function<void()> wait;
        double seconds;
        std::string text;
    };
    // One second for a pass, so that even the 6000 second wait takes only thousands of passes.
    pumpStepMs = 1000;
    std::string reply;
    // The limit depends on what is awaited: 500 seconds for an echo, 1000 for a command reply,
    // 3000 for a prompt or a text. Waiting for "stage focus" is allowed 6000, twice the limit for
    // other texts such as "ACC".
    const Case cases[] = {
        {[this] {
             Queue("xm_command spc_posit 2 2", Silence());
             JeolRloginGetMotorPosition(2);
         },
         1000, "Command response wait on Jeol Rlogin interface [2] timed out waiting for spc_posit" + Where()},
        {[this] {
             Queue("hello", PeerReply{{}, false, false});
             JeolRloginStringOutput(1, "hello");
         },
         500, "String echo wait on Jeol Rlogin interface [1] timed out waiting for hello" + Where()},
        {[] { JeolRloginWaitPrompt(1); }, 3000, "Prompt response wait on Jeol Rlogin interface [1] timed out" + Where()},
        {[&reply] { JeolRloginWaitString(1, reply, "ACC"); }, 3000,
         "String response wait on Jeol Rlogin interface [1] timed out waiting for ACC" + Where()},
        {[&reply] { JeolRloginWaitString(1, reply, "stage focus"); }, 6000,
         "String response wait on Jeol Rlogin interface [1] timed out waiting for stage focus" + Where()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const double since = Clock().Now();
        EXPECT_THROW(c.wait(), Abort);
        // No slack is needed below the limit, because the time is taken before the wait begins.
        EXPECT_GE(Seconds(since), c.seconds);
        EXPECT_LE(Seconds(since), c.seconds + 6);
        const std::vector<std::string> texts = Texts();
        // Boxes are not cleared between cases, so the text is looked for among all of them and not
        // at a fixed place.
        EXPECT_NE(std::find(texts.begin(), texts.end(), c.text), texts.end());
    }
}

TEST_F(JeolRloginTest, AReplyTextIsTheRestOfItsLine) {
    Queue("ACCV", PeerReply{{"noise\r\n", "ACC 15.0\r\n"}});
    JeolRloginStringOutput(1, "ACCV");
    std::string reply;
    JeolRloginWaitString(1, reply, "acc");
    // The match ignores case, and the result keeps the space after the match but not the line end.
    // The echo of "ACCV" also contains "ACC"; had it still been in the buffer, the result would
    // have been "V".
    EXPECT_EQ(reply, " 15.0");
    Queue("STATUS", PeerReply{{"Command ERROR 12\r\n"}});
    JeolRloginStringOutput(1, "STATUS");
    // A line reporting a command error ends the prompt wait with a failure, without waiting out
    // its 3000 seconds.
    EXPECT_THROW(JeolRloginWaitPrompt(1), Abort);
    EXPECT_EQ(op().boxes.front().text,
              "String response error (Command ERROR 12) on Jeol Rlogin interface [1]" + Where());
    EXPECT_EQ(LastLine(), "xm_command eos_pcd 1 1");
}

TEST_F(JeolRloginTest, ALostConnectionFailsItsWaitAtOnce) {
    // The second flag makes the peer drop the connection instead of replying.
    Queue("xm_command spc_posit 2 1", PeerReply{{}, true});
    const double since = Clock().Now();
    EXPECT_THROW(JeolRloginGetMotorPosition(1), Abort);
    // Far below the 1000 seconds a missing reply is given, so the closed connection itself must
    // have ended the wait.
    EXPECT_LT(Seconds(since), 5);
    EXPECT_EQ(op().boxes.back().text, "The connection of Jeol Rlogin interface [1] is closed" + Where());
    // The beam was blanked over the column's connection, which still stands.
    EXPECT_EQ(LastLine(), "xm_command eos_pcd 1 1");
    // Log text may be shown already, pending for the window or still buffered, so the three are
    // joined before searching.
    EXPECT_NE((op().logWindow + Log.WindowPending + Log.LogBuffer).find("Jeol Rlogin [1] connection closed"), std::string::npos);
    // The instrument computer is still there: the next command logs in
    // again by itself.
    op().boxes.clear();
    model.positions[1] = "41234";
    EXPECT_FLOAT_EQ(JeolRloginGetMotorPosition(1), 41234);
    EXPECT_TRUE(op().boxes.empty()) << op().boxes.front().text;
}

// With the instrument computer down, a command shows one box: the blank it
// asks for would log in to the same computer again and fail alike, so it is
// not tried, and the box says so.
TEST_F(JeolRloginTest, WithTheInstrumentComputerDownACommandShowsOneBox) {
    // Listening stops before the connections are dropped; in the other order a quick new login
    // could still be accepted.
    peer->StopListening();
    peer->DropAll();
    // These passes let the driver's side notice the closed connections before the first command is
    // tried.
    for (int pass = 0; pass < 20; ++pass) PumpEvents();
    // The commands cover both a spectrometer's connection and the column's own, on which the blank
    // would also go out.
    for (const auto& [name, command] : std::vector<std::pair<std::string, std::function<void()>>>{
             {"move", [] { JeolRloginMoveMotor(1, 45000); }},
             {"position read", [] { JeolRloginGetMotorPosition(1); }},
             {"stage read", [] { JeolRloginGetMotorPosition(Settings.XMotor); }},
             {"column read",
              [] {
                  float m = 0;
                  Settings.ImageInterfacePresent = true;
                  JeolRloginGetMagnification(m);
              }},
         }) {
        SCOPED_TRACE(name);
        op().boxes.clear();
        EXPECT_THROW(command(), Abort);
        ASSERT_EQ(op().boxes.size(), 1u) << op().boxes.back().text;
        const std::string& text = op().boxes[0].text;
        EXPECT_NE(text.find("could not log in again to 127.0.0.1 port " + std::to_string(peer->Port())),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("The beam could not be blanked: the column's connection cannot log in either"),
                  std::string::npos)
            << text;
    }
}

// A blank that fails for another reason is said in the one box of the
// failure that asked for it.
TEST_F(JeolRloginTest, ABlankThatFailsIsSaidInTheFailuresOwnBox) {
    Queue("xm_command spc_posit 2 1", Say("spc_posit read -9 1"));
    // The blank is refused as well, with code -3, so two failures have to fit into one message.
    Queue("xm_command eos_pcd 1 1", Say("eos_pcd set -3 0"));
    EXPECT_THROW(JeolRloginGetMotorPosition(1), Abort);
    ASSERT_EQ(op().boxes.size(), 1u) << op().boxes.back().text;
    EXPECT_EQ(op().boxes[0].title, "JeolRloginGetMotorPosition");
    // The original failure comes first and the blank's follows it, each with its own reply and
    // connection: [1] for the read, [0] for the blank.
    EXPECT_EQ(op().boxes[0].text,
              "Unknown error code returned from Jeol Rlogin interface -9: reply (spc_posit read -9 1) on Jeol Rlogin "
              "interface [1]" +
                  Where() +
                  ". The beam could not be blanked: Unknown error code returned from Jeol Rlogin interface -3: reply "
                  "(eos_pcd set -3 0) on Jeol Rlogin interface [0]" +
                  Where());
}

TEST_F(JeolRloginTest, PHASettingsGoOutScaledAndComeBackUnscaled) {
    JeolRloginSetPHAParameters(1, {1.5f, 4, 32, 1650, -1, 0.000002f});
    // Baseline and window are multiplied by 10, so 1.5 and 4 go out as 15 and 40, while gain and
    // bias go out as they are. The dead time has no place in the command.
    EXPECT_EQ(LastLine(), "xm_command spc_pha 1 1 15 40 1 32 1650");
    // The fields start at values the read must replace, except the dead time: the reply does not
    // carry it, so 0.5 has to survive.
    PHASettings read{0, 0, 0, 0, -1, 0.5f};
    JeolRloginGetPHAParameters(1, read);
    EXPECT_FLOAT_EQ(read.baseline, 1.5f);
    EXPECT_FLOAT_EQ(read.window, 4);
    EXPECT_EQ(read.mode, 0);
    EXPECT_EQ(read.gain, 32);
    EXPECT_EQ(read.bias, 1650);
    EXPECT_EQ(read.deadTime, 0.5f);
}

TEST_F(JeolRloginTest, ThePeakSearchRunsUntilItsEndLine) {
    // The search command is built from this stored state: LIF gives "-x 2" and the motor position
    // gives "-p 41000.5".
    Spectrometers.CurrentCrystals[1] = "LIF";
    Instrument.MotorPositions[1] = 41000.5f;
    const std::string command = "pksk -c 1 -x 2 -n 2 -p 41000.5 -l";
    // The first line also begins with "pksk" but must not end the search; the "pksk xmget" line
    // does.
    Queue(command, PeerReply{{"pksk scanning\r\n", "", "pksk xmget 1 41010\r\n"}});
    JeolRloginROMStartPeak(1);
    EXPECT_EQ(LastLine(), command);
    bool done = false;
    int polls = 0;
    // Between polls the acquisition timer's event loop runs.
    for (; polls < 20 && !done; ++polls) {
        PumpEvents();
        done = JeolRloginROMWaitPeak(1);
    }
    EXPECT_TRUE(done);
    // More than one poll shows that the scanning line was read without being taken for the end.
    EXPECT_GT(polls, 1);

    pumpStepMs = 1000;
    // No end line is sent this time, so the search runs to its limit of 3000 seconds. At a second
    // for a pass, 10000 polls are more than enough to reach it.
    Queue(command, PeerReply{});
    JeolRloginROMStartPeak(1);
    const double since = Clock().Now();
    EXPECT_THROW(
        for (int poll = 0; poll < 10000; ++poll) {
            PumpEvents();
            ASSERT_FALSE(JeolRloginROMWaitPeak(1));
        },
        Abort);
    EXPECT_GE(Seconds(since), 3000);
    EXPECT_LE(Seconds(since), 3006);
    EXPECT_EQ(LastBox().text, "Peak search on spectrometer  1 timed out" + Where());
}

TEST_F(JeolRloginTest, ClearingTheColumnConnectionDrainsWhatArrived) {
    Queue("STATUS", PeerReply{{"line one\r\n", "line two\r\n"}});
    JeolRloginStringOutput(0, "STATUS");
    for (int pass = 0; pass < 5; ++pass) PumpEvents();
    // Confirms that the text really is in the buffer; otherwise the empty buffer expected after
    // the clear would prove nothing.
    ASSERT_NE(RloginLink.RloginBuffers[0].find("line two"), std::string::npos);
    RealTimeStringClear();
    EXPECT_EQ(RloginLink.RloginBuffers[0], "");
    for (int pass = 0; pass < 5; ++pass) PumpEvents();
    // The peer has already seen "STATUS", so an empty string here is an empty line sent by the
    // clear, not an empty list.
    EXPECT_EQ(LastLine(), "");
    EXPECT_TRUE(op().boxes.empty());
}

TEST_F(JeolRloginTest, StoppingTheMotorsSaysTheyRunOn) {
    RealTimeStopAllMotors();
    // Stopping sends no command at all; the log entry checked next is its visible effect.
    EXPECT_TRUE(peer->lines.empty());
    EXPECT_NE((op().logWindow + Log.WindowPending + Log.LogBuffer).find("the motors run on"), std::string::npos);
}

}  // namespace
}  // namespace tarvelin::test
