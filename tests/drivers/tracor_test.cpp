/*
 * Tests the driver of a TRACOR controller over a serial line, with a scripted model in the
 * controller's place. A test calls a driver function, the frame it sends reaches the peer, and the
 * peer asks the model for the bytes to send back, which the driver then picks up by polling. The
 * model keeps the controller's variables, so a write can be seen in a later read, and its fields
 * let a test silence a command, swap a reply or put one ahead of another. Checks look at the
 * frames received, the message boxes shown and the driver's global state, which the fixture resets
 * before each test.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "drivers/tracor/tracor.h"
#include "instrument/realtime_beam.h"
#include "serial_fixture.h"

namespace tarvelin::test {

namespace {

// Replies are framed like requests: 170, a count, then the body of command byte and data. The
// driver's own framing therefore serves for both directions.
std::string Reply(const std::string& body) { return TRACORFrame(body); }

// The controller: variables by device and variable, crystals by code, and
// what its motor commands answer.
struct TracorModel {
    // Keyed by device and variable. 255/10 is the remote flag, already 1 so that a start finds the
    // controller remote; 16/11 and 17/11 are the crystal codes of the two spectrometers, and 16/1
    // is the position of spectrometer 1. A variable that was not set reads as 0, because the
    // lookup creates it.
    std::map<std::pair<int, int>, float> vars{{{255, 10}, 1}, {{16, 11}, 1}, {{17, 11}, 2}, {{16, 1}, 40000}};
    // A command stays silent until the test takes it out again, and it changes nothing in the
    // model either.
    std::set<int> silent;  // commands left unanswered
    float counts = 12345;
    int points = 3;        // points of a peak search before the centroid
    float centroid = 41000;
    std::string ahead;     // sent before the next reply to command 2
    std::map<int, std::string> instead;  // the bytes of the next reply to a command, once

    // Takes a whole frame and drops its first two bytes, 170 and the count. Silence is looked at
    // first, then a reply set for one use, then the normal behaviour, so a replaced reply also
    // skips the command's effect on the variables.
    std::optional<std::string> Answer(const std::string& frame) {
        const std::string body = frame.substr(2);
        const int cmd = static_cast<unsigned char>(body[0]);
        if (silent.count(cmd)) return std::nullopt;
        if (auto it = instead.find(cmd); it != instead.end()) {
            std::string out = it->second;
            // Erased on use, so the same command gets its normal reply the next time. The bytes
            // are copied out before, since erasing ends the life of what the iterator points at.
            instead.erase(it);
            return out;
        }
        // Read as unsigned, because device 255 would become -1 where char is signed and would miss
        // its key in the variables.
        auto at = [&](std::size_t i) { return static_cast<unsigned char>(body[i]); };
        switch (cmd) {
            case 5: return Reply(Bytes({5, 1}) + TRACOREncodeReal(vars[{at(1), at(2)}]));
            // The body is command, device, variable and four bytes of the real, so the real starts
            // at index 3. The reply is just the command and status 1.
            case 6: vars[{at(1), at(2)}] = TRACORDecodeReal(body.substr(3, 4)); return Reply(Bytes({6, 1}));
            case 2: {
                // Storing the mode byte as the remote flag is what lets a later read of 255/10
                // show that the change took place. A silent command 2 leaves the flag as it was.
                vars[{255, 10}] = static_cast<float>(at(1));
                std::string out = ahead + Reply(Bytes({2}));
                ahead.clear();
                return out;
            }
            case 9: return Reply(Bytes({9}));
            default: break;
        }
        // For commands from 24 up this byte picks the operation: 1 counts, 2 changes the crystal,
        // 3 searches a peak and 7 moves. It is read after the switch because command 9 has a body
        // of one byte.
        const int sub = at(1);
        // The test for 24 and above matters, since stage moves use commands 16 to 18 with a second
        // byte of 1 and must fall through to the plain status at the end. A crystal change is
        // answered with the crystal's code instead of a status of 1.
        if (cmd >= 24 && sub == 2) return Reply(Bytes({cmd, at(2)}));
        if (cmd >= 24 && sub == 1) return Reply(Bytes({cmd, 1}) + TRACOREncodeReal(counts));
        // The points come back under the search's own command with the values 100, 200, 300 and so
        // on; the centroid follows under the command plus 8, so 24 ends with 32 and 25 with 33.
        // All of it goes out as one run of bytes, which the driver has to split into frames.
        if (cmd >= 24 && sub == 3) {
            std::string out;
            for (int i = 1; i <= points; ++i) out += Reply(Bytes({cmd, 1}) + TRACOREncodeReal(100.0f * i));
            return out + Reply(Bytes({cmd + 8, 1}) + TRACOREncodeReal(centroid));
        }
        return Reply(Bytes({cmd, 1}));
    }
};

// Ties the model to a serial peer that cuts the incoming bytes into counted frames. Tests call
// Start() when they need a driver already initialised, or the init function itself when its frames
// are what they check.
class TracorTest : public SerialDriverTest {
protected:
    void SetUp() override {
        SerialDriverTest::SetUp();
        Settings.InterfaceType = 4;
        UseDevice(peer.Device());
        peer.SetAnswer([this](const std::string& f) { return model.Answer(f); });
        // The driver's state is global, so mailboxes and point counts left by an earlier test
        // would otherwise be seen by this one.
        Tracor = {};
    }
    void Start() {
        try {
            TRACORInitInterface();
        } catch (const Abort&) {
            // An Abort alone does not say why the start failed, so the text of each box is
            // reported before the exception goes on and ends the test.
            for (const ShownBox& b : op().boxes) ADD_FAILURE() << b.title << ": " << b.text;
            throw;
        }
        // Drops the frames of the start, so that Requests()[0] is the first frame of what the test
        // itself does.
        peer.ClearRequests();
    }
    // The commands of the frames the controller received.
    std::vector<int> Commands() {
        std::vector<int> c;
        for (const std::string& f : peer.Requests()) c.push_back(static_cast<unsigned char>(f[2]));
        return c;
    }
    // Polls until done (bounded by the clock).
    template <class F>
    void PollUntil(F&& done) {
        // The condition is tried before the first wait, so work already done returns at once. On a
        // timeout the assertion leaves only this function: the caller carries on, with the failure
        // recorded. An Abort thrown by the condition passes straight through to the caller.
        const auto until = clock().Milliseconds() + 120000;
        while (!done()) {
            SerialLinkAwaitBytes(kSerialLookMilliseconds);
            PumpEvents();
            ASSERT_LT(clock().Milliseconds(), until);
        }
    }

    // Declared before the peer because members are destroyed in reverse order: the peer, whose
    // answer function uses the model, goes first.
    TracorModel model;
    BytePeer peer{CountedFrame};
};

// 1.0f is 3F800000 in hex. Adding 256 to its upper half turns 3F80 into 4080, which goes out low
// byte first as 0, 0, 128, 64. In the same way -2.5f, C0200000, ends in 193 instead of 192. Zero
// is the exception and stays four zero bytes.
TEST(TracorCodec, RealsAreEncodedWithTheUpperHalfRaisedBy256) {
    struct Case {
        float value;
        std::string bytes;
    } cases[] = {
        {1.0f, Bytes({0, 0, 128, 64})},
        {0.0f, Bytes({0, 0, 0, 0})},
        {-2.5f, Bytes({0, 0, 32, 193})},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TRACOREncodeReal(c.value), c.bytes) << c.value;
        EXPECT_EQ(TRACORDecodeReal(c.bytes), c.value) << c.value;
    }
    // The values above have an empty lower half; 0.001f fills it too, so this shows that those
    // bytes survive the round trip.
    EXPECT_EQ(TRACORDecodeReal(TRACOREncodeReal(0.001f)), 0.001f);
    // Each byte is printed in decimal, right-aligned in four columns.
    EXPECT_EQ(TRACORConvertASCII(Bytes({170, 2, 9})), " 170   2   9");
}

// Mode 1 checks an outgoing frame with its 170 and count, mode 2 a received body that starts at
// the command. In the fifth case a read needs command, device and variable, three bytes, but the
// count says 2; in the last a write's reply should be two bytes and has three.
TEST_F(TracorTest, FramesThatBreakTheRulesAreRefusedAndEmptyPortAndMailboxes) {
    struct Case {
        int mode;
        std::string bytes;
        std::string message;
    } cases[] = {
        {1, Bytes({171, 1, 9}), "Output string does not contain character <170> as the first character"},
        {1, Bytes({170, 2, 9}), "Output string is not equal to the byte count plus 2"},
        {1, Bytes({170, 1, 40}), "Command number  40 is invalid"},
        {1, Bytes({170, 2, 0, 1}), "Command number  0 is invalid"},
        {1, Bytes({170, 2, 5, 1}), "Output string command number  5 does not match byte count of  2"},
        {2, Bytes({6, 1, 1}), "Input string command number  6 does not match byte count of  3"},
    };
    // The check is called directly, without a start, so the port has to be opened here.
    ASSERT_TRUE([] {
        std::string e;
        return SerialLinkOpen(e);
    }());
    for (const Case& c : cases) {
        op().boxes.clear();
        // Filed so that there is something to empty: the count of 0 at the end then proves that
        // the refusal cleared the mailboxes.
        Tracor.TracorMailboxes.File(5, "x");
        // An outgoing frame carries its count in its second byte. A received body has lost that
        // byte, so its own size is the count.
        const int count = c.mode == 1 ? static_cast<unsigned char>(c.bytes[1]) : static_cast<int>(c.bytes.size());
        EXPECT_THROW(TRACORStringCheck(c.mode, count, c.bytes), Abort);
        ASSERT_EQ(op().boxes.size(), 1u) << c.message;
        EXPECT_EQ(LastBox().title, "TRACORStringCheck");
        // Only the beginning is compared, which leaves the driver free to add details after it.
        EXPECT_EQ(LastBox().text.substr(0, c.message.size()), c.message);
        EXPECT_EQ(Tracor.TracorMailboxes.Filled(), 0u) << c.message;
    }
}

TEST_F(TracorTest, BadRepliesAreRefusedNamingTheirBytes) {
    struct Case {
        std::string bytes;
        std::string message;
    } cases[] = {
        {Bytes({171, 1, 9}), "Input string does not begin with an ASCII <170>"},
        {Bytes({170, 0}), "Bad byte count  0 in input string"},
        {Bytes({170, 33}), "Bad byte count  33 in input string"},
    };
    Start();
    for (const Case& c : cases) {
        op().boxes.clear();
        peer.Send(c.bytes);
        // The peer's bytes take time to cross the line; checking before anything has arrived would
        // find no reply to refuse.
        PollUntil([] { return SerialLinkAwaitBytes(kSerialLookMilliseconds); });
        EXPECT_THROW(TRACORCheckPACResponse(5), Abort);
        ASSERT_EQ(op().boxes.size(), 1u);
        EXPECT_EQ(LastBox().title, "TRACORStringInput");
        EXPECT_EQ(LastBox().text.substr(0, c.message.size()), c.message);
        // The first case is refused on its first byte, yet the two behind it must go as well, or
        // the next read would start in the middle of a bad frame.
        EXPECT_EQ(SerialLinkWaiting(), 0);
    }
    // One byte short of the refused 33: a reply of the largest count is whole.
    op().boxes.clear();
    // The count includes the command byte, so 31 characters of data make the largest count, 32.
    const std::string data = "0123456789abcdefghijklmnopqrstu";
    ASSERT_EQ(data.size(), 31u);
    Tracor.TracorMailboxes.Await(10);
    peer.Send(Bytes({170, 32, 10}) + data);
    PollUntil([] { return SerialLinkAwaitBytes(kSerialLookMilliseconds); });
    // The reply is handed over without 170, count and command byte.
    EXPECT_EQ(TRACORCheckPACResponse(10), data);
    EXPECT_TRUE(op().boxes.empty());
    EXPECT_EQ(SerialLinkWaiting(), 0);
}

TEST_F(TracorTest, StartSetsRemoteZeroesDeadTimesAndReadsTheCrystals) {
    // The model starts out remote. Clearing the flag makes the driver send the change to remote as
    // its second frame.
    model.vars[{255, 10}] = 0;
    TRACORInitInterface();
    const auto requests = peer.Requests();
    // Asserted because the lines below index into the list. Variable 10 of devices 16 and 17 is
    // the dead time; the reads of the crystal codes, 1 for PET and 2 for LIF, come after those
    // writes.
    ASSERT_GE(requests.size(), 6u);
    EXPECT_EQ(requests[0], TRACORFrame(Bytes({5, 255, 10})));
    EXPECT_EQ(requests[1], TRACORFrame(Bytes({2, 1})));
    EXPECT_EQ(requests[2], TRACORFrame(Bytes({6, 16, 10}) + TRACOREncodeReal(0)));
    EXPECT_EQ(requests[3], TRACORFrame(Bytes({6, 17, 10}) + TRACOREncodeReal(0)));
    EXPECT_EQ(Spectrometers.CurrentCrystals[1], "PET");
    EXPECT_EQ(Spectrometers.CurrentCrystals[2], "LIF");
    EXPECT_TRUE(op().boxes.empty());
}

TEST_F(TracorTest, RemoteModeIsFoundBehindAnotherReply) {
    Start();
    model.vars[{255, 10}] = 0;
    // An unrelated write reply arrives before the one to command 2. Taking the first frame as the
    // answer would make the change look failed.
    model.ahead = Reply(Bytes({6, 1}));
    TRACORSetRemote(true);
    EXPECT_TRUE(op().boxes.empty());
    // The first change left the model's flag at 1. Without this reset the driver would find the
    // controller remote already, send no command 2 and have nothing to fail on.
    model.vars[{255, 10}] = 0;
    model.silent.insert(2);
    EXPECT_THROW(TRACORSetRemote(true), Abort);
    EXPECT_EQ(LastBox().text, "Change to remote mode did not succeed");
}

TEST_F(TracorTest, RepliesWithoutDataCountAsPresentAndOthersWaitInTheirMailbox) {
    Start();
    // Commands 9 and 5 went out; their replies come together.
    Tracor.TracorMailboxes.Await(9);
    Tracor.TracorMailboxes.Await(5);
    peer.Send(Reply(Bytes({9})) + Reply(Bytes({5, 1}) + TRACOREncodeReal(7)));
    PollUntil([] { return SerialLinkAwaitBytes(kSerialLookMilliseconds); });
    // The reply to command 9 has no data. It is returned as a single byte 1, so that a reply that
    // came can be told from none at all.
    EXPECT_EQ(TRACORCheckPACResponse(9), Bytes({1}));
    // The read of command 5 arrives while a write is awaited.
    TRACORVariableWrite(0, 3, 1);
    // The write must neither take nor drop a reply that belongs to another command. It comes back
    // from the mailbox of command 5 with its status byte and real intact.
    EXPECT_EQ(TRACORCheckPACResponse(5), Bytes({1}) + TRACOREncodeReal(7));
}

// Backlash type 1 is sent as 2 and type 2 as 1. Motors 1 and 2 follow the spectrometer setting,
// motor 4 the stage setting, and the last two cases give the settings different values so that a
// mix-up shows. Mind the numbers: command 17 here moves stage Y, whereas device 17 in a variable
// read or write is spectrometer 2.
TEST_F(TracorTest, MovesCarryTheBacklashByteOfTheirType) {
    struct Case {
        std::int16_t motor;
        int specType, stageType;
        std::string body;
    } cases[] = {
        {1, 1, 1, Bytes({24, 7, 2}) + TRACOREncodeReal(500) + Bytes({7})},
        {2, 2, 1, Bytes({25, 7, 1}) + TRACOREncodeReal(500) + Bytes({7})},
        {4, 1, 2, Bytes({17, 1, 1}) + TRACOREncodeReal(500) + Bytes({7})},
    };
    Start();
    for (const Case& c : cases) {
        Settings.SpecBacklashType = static_cast<std::int16_t>(c.specType);
        Settings.StageBacklashType = static_cast<std::int16_t>(c.stageType);
        peer.ClearRequests();
        TRACORMoveMotor(c.motor, 500);
        // Each move is followed to its end, so no reply is still owed when the next case starts.
        PollUntil([&] { return TRACORGetMotorStatus(c.motor); });
        ASSERT_EQ(peer.Requests().size(), 1u);
        EXPECT_EQ(peer.Requests()[0], TRACORFrame(c.body)) << c.motor;
    }
}

TEST_F(TracorTest, ALateReplyOfAnAbandonedOperationIsNotTakenForTheNext) {
    Start();
    // Status 133 under command 24, which counting on scaler 1 uses as well. Left in the mailbox,
    // it could be taken for the answer to the count started below.
    peer.Send(Reply(Bytes({24, 133})));
    PollUntil([] { return SerialLinkAwaitBytes(kSerialLookMilliseconds); });
    // Asking for command 1 serves only to make the driver read the port; its result is not used.
    TRACORCheckPACResponse(1);  // files the stale status
    TRACORStartCounts(1, 10);
    double counts = 0;
    float elapsed = 0;
    PollUntil([&] { return TRACORGetCounts(1, counts, elapsed); });
    // This is the model's count, so the answer came from the new operation and not from the stale
    // status.
    EXPECT_EQ(counts, 12345);
    EXPECT_EQ(elapsed, 10);  // the preset time
    EXPECT_TRUE(op().boxes.empty());
}

// A move given up before its reply came leaves that reply owed: the next
// move on the motor waits for it, so that the late status of the move given
// up (stopped from the controller's keyboard) never ends the new one.
TEST_F(TracorTest, AMoveGivenUpIsSettledBeforeTheNextAndNeverEndsIt) {
    Start();
    // The model keeps quiet about both moves, so the only replies are the two sent by hand below.
    model.silent.insert(24);
    TRACORMoveMotor(1, 500);
    EXPECT_FALSE(TRACORGetMotorStatus(1));
    // The controller ends the first move late, then the second.
    int passes = 0;
    // This takes the place of the handler that was set, so it has to settle the peers and run Qt's
    // events itself before it counts a pass. Pass 20 delivers the reply owed by the first move,
    // pass 40 the good status of the second.
    onPump = [&] {
        PeerSettling::SettleAll();
        QCoreApplication::processEvents();
        ++passes;
        if (passes == 20) peer.Send(Reply(Bytes({24, 133})));
        if (passes == 40) peer.Send(Reply(Bytes({24, 1})));
    };
    peer.ClearRequests();
    TRACORMoveMotor(1, 600);
    PollUntil([] { return TRACORGetMotorStatus(1); });
    // Fewer passes would mean that the status sent at pass 20 had ended the second move.
    EXPECT_GE(passes, 40);
    // The message part of a gtest check is evaluated only on failure, so front() is not called on
    // an empty list.
    EXPECT_TRUE(op().boxes.empty()) << op().boxes.front().text;
    EXPECT_EQ(peer.Requests(),
              std::vector<std::string>{TRACORFrame(Bytes({24, 7, 2}) + TRACOREncodeReal(600) + Bytes({7}))});
}

// Every reply the driver awaits has its one shape; one with a byte more or
// less is refused naming its command, its count and its bytes, none of it is
// taken, and the same operation then takes its own reply.
TEST_F(TracorTest, AReplyOfAnotherShapeIsRefusedByName) {
    // Different from the 12345 and 41000 of the model, so a value taken from a refused reply would
    // show in the result.
    const std::string real = TRACOREncodeReal(45000);
    struct Case {
        const char* what;
        int command;
        std::string reply;
        std::string message;
        std::function<float()> operation;  // runs the operation to its end; the value it took
        float value;                       // what it takes from its own reply
    };
    const auto counts = [this] {
        TRACORStartCounts(1, 10);
        double c = 0;
        float elapsed = 0;
        PollUntil([&] { return TRACORGetCounts(1, c, elapsed); });
        return static_cast<float>(c);
    };
    // A move has no value to hand back. Reaching the end without an Abort is the result, and the 1
    // just fits the table's comparison.
    const auto move = [this] {
        TRACORMoveMotor(1, 500);
        PollUntil([] { return TRACORGetMotorStatus(1); });
        return 1.0f;
    };
    const auto crystal = [this] {
        TRACORChangeCrystal(2, "LIF");
        PollUntil([] { return TRACORGetCrystalStatus(2); });
        return 1.0f;
    };
    const auto peak = [this] {
        // Cleared first, because an earlier case leaves 41000 here and would let this one pass
        // without a new centroid.
        ROMPeakPositions[1] = 0;
        TRACORROMStartPeak(1, 1);
        PollUntil([] { return TRACORROMWaitPeak(1); });
        return ROMPeakPositions[1];
    };
    const auto faraday = [] {
        float current = 0;
        TRACORGetFaraday(current);
        return current;
    };
    // The count covers the command byte: a reply with status and real has 1 + 1 + 4 = 6, so one
    // byte more gives 7, and a bare status gives 2. Six is right for a count but wrong for a move
    // under the same command 24, so the expected shape depends on the operation awaited and not on
    // the command alone. In the centroid case the point is good and only the frame of command 32
    // is too long.
    const Case cases[] = {
        {"counts with a byte more", 24, Reply(Bytes({24, 1}) + real + Bytes({7})),
         "Input string command number  24 does not match byte count of  7", counts, 12345},
        {"counts without their real", 24, Reply(Bytes({24, 1})),
         "Input string command number  24 does not match byte count of  2", counts, 12345},
        {"a move answered with a real", 24, Reply(Bytes({24, 1}) + real),
         "Input string command number  24 does not match byte count of  6", move, 1},
        {"a crystal change with a byte more", 25, Reply(Bytes({25, 2, 0})),
         "Input string command number  25 does not match byte count of  3", crystal, 1},
        {"a peak point with a byte more", 24, Reply(Bytes({24, 1}) + real + Bytes({0})),
         "Input string command number  24 does not match byte count of  7", peak, 41000},
        {"a centroid with a byte more", 24,
         Reply(Bytes({24, 1}) + real) + Reply(Bytes({32, 1}) + real + Bytes({0})),
         "Input string command number  32 does not match byte count of  7", peak, 41000},
        {"a variable read with a byte more", 5, Reply(Bytes({5, 1}) + TRACOREncodeReal(45000000) + Bytes({0})),
         "Input string command number  5 does not match byte count of  7", faraday, 25.5f},
    };
    Start();
    // The current is held in thousandths, so 25500 reads as 25.5.
    model.vars[{0, 2}] = 25500;
    // A peak search of one point before its centroid.
    TRACORSetConditions();
    Tracor.TracorROMPointCount[1] = 1;
    // The model has to send as many points as the driver has been told to expect.
    model.points = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        op().boxes.clear();
        model.instead[c.command] = c.reply;
        // The first run meets the replaced reply. That reply is used up by then, so the second run
        // below gets the model's normal one and shows that nothing of the refused operation
        // lingers.
        EXPECT_THROW(c.operation(), Abort);
        ASSERT_FALSE(op().boxes.empty());
        EXPECT_EQ(op().boxes.front().title, "TRACORStringCheck");
        EXPECT_EQ(op().boxes.front().text.substr(0, c.message.size()), c.message);
        op().boxes.clear();
        EXPECT_FLOAT_EQ(c.operation(), c.value);
        EXPECT_TRUE(op().boxes.empty()) << op().boxes.front().text;
    }
}

TEST_F(TracorTest, BadStatusesNameTheirMeaning) {
    Start();
    // Motor 2 is commanded with 25, so its next reply carries the bad status 254.
    model.instead[25] = Reply(Bytes({25, 254}));
    TRACORMoveMotor(2, 500);
    // The Abort is thrown inside the polled condition and leaves through the polling loop.
    EXPECT_THROW(PollUntil([] { return TRACORGetMotorStatus(2); }), Abort);
    const ShownBox& box = op().boxes.front();
    EXPECT_EQ(box.title, "TRACORGetMotorStatus");
    EXPECT_EQ(box.text, "Bad status returned for motor  2 (The axis has hit the lower limit switch (hardware limit))");
}

TEST_F(TracorTest, CrystalsAreChangedByTheirCode) {
    Start();
    // Lower case and surrounding blanks do not matter: the name is found as LIF and sent as code
    // 2.
    TRACORChangeCrystal(2, " lif ");
    PollUntil([] { return TRACORGetCrystalStatus(2); });
    EXPECT_EQ(peer.Requests()[0], TRACORFrame(Bytes({25, 2, 2})));
    EXPECT_THROW(TRACORChangeCrystal(2, "XYZ"), Abort);
    EXPECT_EQ(op().boxes.front().text, "Crystal code for XYZ not found");
}

// The cases cover an ordinary search, one of 55 points of which 50 are kept, a negative centroid
// that is stored as position 0, and a start without conditions. The case before the negative one
// leaves 41000, so the 0 must really have been written.
TEST_F(TracorTest, PeakSearchKeepsFiftyPointsAndItsCentroid) {
    struct Case {
        int points;
        float centroid;
        bool conditionsFirst;
        std::size_t kept;
        float position;
    } cases[] = {
        {3, 41000, true, 3, 41000},
        {55, 41000, true, 50, 41000},
        {2, -5, true, 2, 0},
        {2, 42000, false, 2, 42000},
    };
    Start();
    for (const Case& c : cases) {
        Tracor.TracorROMPointCount = {};
        if (c.conditionsFirst) TRACORSetConditions();
        for (int s = 1; s <= 2; ++s) Tracor.TracorROMPointCount[s] = c.conditionsFirst ? c.points : 0;
        // Without conditions the row's own point numbers are not used: the driver sets 40 itself,
        // so the model sends 40 and 40 are expected.
        model.points = c.conditionsFirst ? c.points : 40;
        model.centroid = c.centroid;
        peer.ClearRequests();
        TRACORROMStartPeak(1, 1);
        // A point count of 0 makes the start send the conditions first, writing 40 to variable 3
        // of device 255, and the driver then remembers that number.
        if (!c.conditionsFirst) {
            EXPECT_EQ(peer.Requests()[0], TRACORFrame(Bytes({6, 255, 3}) + TRACOREncodeReal(40)));
            EXPECT_EQ(Tracor.TracorROMPointCount[1], 40);
        }
        PollUntil([] { return TRACORROMWaitPeak(1); });
        std::vector<float> values, numbers;
        TRACORROMGetData(1, values, numbers);
        const std::size_t kept = c.conditionsFirst ? c.kept : 40;
        ASSERT_EQ(values.size(), kept);
        // The lists count from 0 while points are numbered from 1, so index 1 holds the second
        // point: value 200, number 2.
        EXPECT_EQ(values[1], 200);
        EXPECT_EQ(numbers[1], 2);
        EXPECT_EQ(ROMPeakPositions[1], c.position);
    }
    EXPECT_TRUE(op().boxes.empty());
}

TEST_F(TracorTest, TheIntegralWindowReachesTheTopOfTheRangeInItsOwnScale) {
    Start();
    Settings.PHAHardwarePresent = true;
    Settings.PHAInteDiffPresent = true;
    ProgramData.PHAVoltageRange = 10;
    Tables.ScalerWindowFactors[1] = 2;
    Tables.ScalerBaselineFactors[1] = 2;
    // In mode 0 the requested window of 3, which would be 6 after its factor, gives way to one
    // that reaches from the baseline to the top of the voltage range.
    TRACORSetPHAParameters(1, {.baseline = 1.5f, .window = 3, .mode = 0});
    // The extra parentheses keep the comma in the key from splitting the macro's argument; braces
    // and brackets do not protect it.
    EXPECT_FLOAT_EQ((model.vars[{16, 8}]), 17);  // (10 - 1.5) x 2
    PHASettings read;
    TRACORGetPHAParameters(1, read);
    EXPECT_FLOAT_EQ(read.baseline, 1.5f);
    EXPECT_EQ(read.mode, 0);
    // Mode -1 is the differential one, where the requested window itself is sent: 3 x 2 = 6.
    // Reading it back must tell the two modes apart.
    TRACORSetPHAParameters(1, {.baseline = 1.5f, .window = 3, .mode = -1});
    TRACORGetPHAParameters(1, read);
    EXPECT_EQ(read.mode, -1);
}

TEST_F(TracorTest, ASilentControllerIsGivenUpAfterTenSecondsNamingWhatWasAwaited) {
    Start();
    // Silenced after the start, which needs command 5 itself to read the remote flag and the
    // crystals.
    model.silent.insert(5);
    const auto before = clock().Milliseconds();
    EXPECT_THROW(TRACORGetMotorPosition(1), Abort);
    EXPECT_GE(clock().Milliseconds() - before, 10000);
    ASSERT_EQ(op().boxes.size(), 1u);  // no blank over the silent line
    EXPECT_EQ(op().boxes.front().text,
              "No reply from the TRACOR controller to the read of variable 1 of device 16 within 10 seconds (serial "
              "port " +
                  SerialPortDevice() + ")");
    // The wait ends in an exception, and the busy flag must not stay set after it.
    EXPECT_FALSE(Flags.BusyFlag);
}

TEST_F(TracorTest, ALineErrorOrTheOperatorsStopEndsAWaitWithOneMessageOrNone) {
    Start();
    model.silent.insert(5);
    struct Case {
        bool lineError;
        std::vector<std::string> titles;
    } cases[] = {{true, {"CommSerialPort"}}, {false, {}}};
    // Taken once before the loop, so that each case wraps the original handler and not the one
    // installed by the case before.
    const std::function<void()> settle = onPump;
    for (const Case& c : cases) {
        op().boxes.clear();
        int looks = 0;
        SetSerialCounterSource([&](int) -> std::optional<SerialLineCounters> {
            SerialLineCounters counters;
            // The framing error counter goes from 0 to 1 at the sixth look, so the error comes up
            // while the wait is already under way.
            if (c.lineError && ++looks > 5) counters.frame = 1;
            return counters;
        });
        int passes = 0;
        onPump = [&] {
            settle();
            if (!c.lineError && ++passes == 5) Flags.AbortFlag = true;
        };
        // An unrelated reply is filed so that the check for empty mailboxes below has something to
        // prove.
        Tracor.TracorMailboxes.File(24, Bytes({1}));
        // A reply whose frame never ends keeps the read going.
        model.silent.erase(5);
        // The count promises six bytes but only the command byte follows, so the driver waits for
        // five that do not come.
        peer.SetAnswer([](const std::string&) { return std::optional<std::string>(Bytes({170, 6, 5})); });
        EXPECT_THROW(TRACORGetMotorPosition(1), Abort);
        // Reset at once, or the operator's stop would carry over into whatever runs next.
        Flags.AbortFlag = false;
        std::vector<std::string> titles;
        for (const ShownBox& b : op().boxes) titles.push_back(b.title);
        // A line error shows one box; the operator's own stop shows none.
        EXPECT_EQ(titles, c.titles);
        if (c.lineError) {
            EXPECT_EQ(op().boxes.front().text, "Framing Error");
        }
        // Either way the half-read frame is dropped with the port's bytes and
        // the mailboxes, so that the next read starts on a frame.
        EXPECT_EQ(Tracor.TracorMailboxes.Filled(), 0u);
        EXPECT_EQ(SerialLinkWaiting(), 0);
        EXPECT_FALSE(Tracor.TracorReadInProgress);
        // The source refers to variables of this pass of the loop, so it is taken out before they
        // go.
        SetSerialCounterSource(nullptr);
    }
}


// Every value the controller holds in its own units: the PHA baseline,
// window and bias times their scaler's factors (2, 4 and 1.25 on scaler 2),
// the currents in thousandths of a nanoampere, the dead time, positions and
// count times as they are; the peak search's step is the steps per unit (3)
// x the size (20) x 10 over its 40 points, its dwell a quarter of the
// scaler's count time (8 s).
TEST_F(TracorTest, EachValueConvertsByItsFactorAndUnit) {
    Restore<CountingState> counting{Counting};
    Restore<InstrumentState> instrument{Instrument};
    Start();
    // What arrives at the controller is 0.75 x 2 = 1.5 for the baseline, 1.25 x 4 = 5 for the
    // window and 1600 x 1.25 = 2000 for the bias.
    TRACORSetPHAParameters(2, UnequalPHAFactors());
    EXPECT_FLOAT_EQ((model.vars[{17, 7}]), 1.5f);
    EXPECT_FLOAT_EQ((model.vars[{17, 8}]), 5);
    EXPECT_FLOAT_EQ((model.vars[{17, 9}]), 2000);

    // Values other than those just written, so the reading must come from the controller. Going
    // back it divides: 3 / 2 = 1.5, 10 / 4 = 2.5 and 1500 / 1.25 = 1200.
    model.vars[{17, 7}] = 3;
    model.vars[{17, 8}] = 10;
    model.vars[{17, 9}] = 1500;
    model.vars[{17, 10}] = 1.5e-6f;
    model.vars[{0, 2}] = 25500;
    model.vars[{0, 1}] = 3500;
    model.vars[{1, 1}] = 10.5f;
    model.vars[{2, 1}] = -20.25f;
    model.vars[{3, 1}] = 3;
    model.vars[{17, 1}] = 50000.5f;
    // The gain is given a value beforehand to show that the reading leaves it alone.
    PHASettings read{.gain = 7};
    TRACORGetPHAParameters(2, read);
    float faraday = 0, absorbed = 0;
    TRACORGetFaraday(faraday);
    TRACORGetAbsorbed(absorbed);
    const struct {
        const char* value;
        float read, expected;
    } rows[] = {
        {"baseline", read.baseline, 1.5f},
        {"window", read.window, 2.5f},
        {"bias", read.bias, 1200},
        {"gain, not read", read.gain, 7},
        {"dead time", read.deadTime, 1.5e-6f},
        {"beam current", faraday, 25.5f},
        {"absorbed current", absorbed, 3.5f},
        {"stage X", TRACORGetMotorPosition(3), 10.5f},
        {"stage Y", TRACORGetMotorPosition(4), -20.25f},
        {"stage Z", TRACORGetMotorPosition(5), 3},
        {"spectrometer 2", TRACORGetMotorPosition(2), 50000.5f},
    };
    for (const auto& r : rows) EXPECT_FLOAT_EQ(r.read, r.expected) << r.value;

    peer.ClearRequests();
    TRACORStartCounts(2, 2.5f);
    double counts = 0;
    float elapsed = 0;
    PollUntil([&] { return TRACORGetCounts(2, counts, elapsed); });
    EXPECT_EQ(peer.Requests().at(0), TRACORFrame(Bytes({25, 1}) + TRACOREncodeReal(2.5f)));
    EXPECT_FLOAT_EQ(elapsed, 2.5f);

    TRACORSetConditions();
    // Forty points match the number that the conditions have just set in the driver.
    model.points = 40;
    Tables.MotorStepsPerUnit[1] = 3;
    Counting.ScalerCountTimes[1] = 8;
    Instrument.MotorPositions[1] = 41000;
    peer.ClearRequests();
    // The frame holds the position 41000, the step 3 x 20 x 10 / 40 = 15 and the dwell 8 / 4 = 2.
    TRACORROMStartPeak(1, 20);
    EXPECT_EQ(peer.Requests().at(0), TRACORFrame(Bytes({24, 3}) + TRACOREncodeReal(41000) + TRACOREncodeReal(15) +
                                                     TRACOREncodeReal(2)));
    PollUntil([] { return TRACORROMWaitPeak(1); });
}

// Every frame the driver sends, byte for byte, for each setting that changes
// it: the motors and their backlash types, the crystals by code, the count
// times, the PHA boards present and the integral and differential modes,
// the Faraday cup, the stops, the conditions and the peak search. Scaler 2's
// factors are unequal (baseline 2, window 4, bias 1.25), so that a value
// sent without its factor, or with another's, shows.
TEST_F(TracorTest, EveryCommandGoesOutByteForByteForEachSetting) {
    Restore<CountingState> counting{Counting};
    Restore<InstrumentState> instrument{Instrument};
    Restore<ProgramSettings> settings{Settings};
    Start();
    Tables.ScalerBaselineFactors[2] = 2;
    Tables.ScalerWindowFactors[2] = 4;
    Tables.ScalerBiasFactors[2] = 1.25f;
    ProgramData.PHAVoltageRange = 10;
    const auto real = [](float v) { return TRACOREncodeReal(v); };
    const auto pha = [](bool hardware, bool gainBias, bool inteDiff, bool deadTime) {
        Settings.PHAHardwarePresent = hardware;
        Settings.PHAGainBiasPresent = gainBias;
        Settings.PHAInteDiffPresent = inteDiff;
        Settings.PHADeadtimePresent = deadTime;
    };
    // Returns a function instead of moving at once, so the table can be built first and each entry
    // run after the recorded frames are cleared. It captures by value because the parameters are
    // gone by the time it runs.
    const auto move = [this](std::int16_t motor, float target, int specType, int stageType) {
        return [=, this] {
            Settings.SpecBacklashType = static_cast<std::int16_t>(specType);
            Settings.StageBacklashType = static_cast<std::int16_t>(stageType);
            TRACORMoveMotor(motor, target);
            PollUntil([&] { return TRACORGetMotorStatus(motor); });
        };
    };
    const auto crystal = [this](std::int16_t s, const char* name) {
        return [=, this] {
            TRACORChangeCrystal(s, name);
            PollUntil([&] { return TRACORGetCrystalStatus(s); });
        };
    };
    const auto count = [this](std::int16_t scaler, float seconds) {
        return [=, this] {
            TRACORStartCounts(scaler, seconds);
            double c = 0;
            float e = 0;
            PollUntil([&] { return TRACORGetCounts(scaler, c, e); });
        };
    };
    // The board flags are set when the case runs, so one case does not depend on those of another.
    // With an integral mode and every board present the window is written twice, first 1 x 4 = 4
    // and then (10 - 2.5) x 4 = 30, and the later write is the one that stands.
    const auto setPHA = [pha](std::int16_t scaler, PHASettings values, bool hw, bool gb, bool id) {
        return [=] {
            pha(hw, gb, id, false);
            TRACORSetPHAParameters(scaler, values);
        };
    };
    // Each flag adds its own reads: the hardware gives baseline and window (variables 7 and 8),
    // gain and bias give variable 9, the dead time variable 10. With none set, no frame goes out.
    const auto getPHA = [pha](bool hw, bool gb, bool id, bool dt) {
        return [=] {
            pha(hw, gb, id, dt);
            PHASettings read;
            TRACORGetPHAParameters(2, read);
        };
    };
    struct Case {
        const char* what;
        std::function<void()> run;
        std::vector<std::string> bodies;
    };
    // The order counts for the first rows: going local relies on the remote flag that the row
    // before left at 1. Stops are writes to variable 14 of device 255 whose value names the
    // device, 16 and 17 for the spectrometers and 1 to 3 for the stage axes; stopping the counters
    // names only the first two.
    const Case cases[] = {
        {"remote from local", [this] { model.vars[{255, 10}] = 0; TRACORSetRemote(true); },
         {Bytes({5, 255, 10}), Bytes({2, 1})}},
        {"local from remote", [] { TRACORSetRemote(false); }, {Bytes({5, 255, 10}), Bytes({2, 0})}},
        {"remote when remote", [this] { model.vars[{255, 10}] = 1; TRACORSetRemote(true); }, {Bytes({5, 255, 10})}},
        {"stop all", [] { TRACORStopAll(); }, {Bytes({9})}},
        {"spectrometer 1, backlash type 1", move(1, 41000.5f, 1, 2), {Bytes({24, 7, 2}) + real(41000.5f) + Bytes({7})}},
        {"spectrometer 2, backlash type 2", move(2, 250, 2, 1), {Bytes({25, 7, 1}) + real(250) + Bytes({7})}},
        {"spectrometer 2, no backlash", move(2, 250, 0, 1), {Bytes({25, 7, 0}) + real(250) + Bytes({7})}},
        {"stage X, backlash type 1", move(3, -1250.25f, 2, 1), {Bytes({16, 1, 2}) + real(-1250.25f) + Bytes({7})}},
        {"stage Y, backlash type 2", move(4, 300, 1, 2), {Bytes({17, 1, 1}) + real(300) + Bytes({7})}},
        {"stage Z", move(5, 12.5f, 1, 1), {Bytes({18, 1, 2}) + real(12.5f) + Bytes({7})}},
        {"position of spectrometer 2", [] { TRACORGetMotorPosition(2); }, {Bytes({5, 17, 1})}},
        {"position of stage Z", [] { TRACORGetMotorPosition(5); }, {Bytes({5, 3, 1})}},
        {"redefine spectrometer 1", [] { TRACORSetMotor(1, 40000); }, {Bytes({6, 16, 1}) + real(40000)}},
        {"redefine stage Y", [] { TRACORSetMotor(4, -7.5f); }, {Bytes({6, 2, 1}) + real(-7.5f)}},
        {"stop all motors", [] { TRACORStopAllMotors(); },
         {Bytes({6, 255, 14}) + real(16), Bytes({6, 255, 14}) + real(17), Bytes({6, 255, 14}) + real(1),
          Bytes({6, 255, 14}) + real(2), Bytes({6, 255, 14}) + real(3)}},
        {"crystal PET on spectrometer 1", crystal(1, "PET"), {Bytes({24, 2, 1})}},
        {"crystal TAP on spectrometer 2", crystal(2, "tap"), {Bytes({25, 2, 4})}},
        {"crystal SPCL on spectrometer 2", crystal(2, "SPCL"), {Bytes({25, 2, 17})}},
        {"count of 10 s on scaler 1", count(1, 10), {Bytes({24, 1}) + real(10)}},
        {"count of 0.25 s on scaler 2", count(2, 0.25f), {Bytes({25, 1}) + real(0.25f)}},
        {"stop all counters", [] { TRACORStopAllCounters(); },
         {Bytes({6, 255, 14}) + real(16), Bytes({6, 255, 14}) + real(17)}},
        {"PHA baseline and window", setPHA(2, {.baseline = 0.75f, .window = 1.25f, .bias = 1600}, true, false, false),
         {Bytes({6, 17, 7}) + real(1.5f), Bytes({6, 17, 8}) + real(5)}},
        {"PHA bias", setPHA(2, {.baseline = 0.75f, .window = 1.25f, .bias = 1600}, false, true, false),
         {Bytes({6, 17, 9}) + real(2000)}},
        {"PHA differential window", setPHA(2, {.baseline = 0.75f, .window = 1.25f, .mode = -1}, false, false, true),
         {Bytes({6, 17, 8}) + real(5)}},
        {"PHA integral window", setPHA(2, {.baseline = 0.75f, .window = 1.25f, .mode = 0}, false, false, true),
         {Bytes({6, 17, 8}) + real(37)}},
        {"PHA every board, integral", setPHA(2, {.baseline = 2.5f, .window = 1, .bias = 800, .mode = 0}, true, true, true),
         {Bytes({6, 17, 7}) + real(5), Bytes({6, 17, 8}) + real(4), Bytes({6, 17, 9}) + real(1000),
          Bytes({6, 17, 8}) + real(30)}},
        {"PHA read, boards only", getPHA(true, false, false, false), {Bytes({5, 17, 7}), Bytes({5, 17, 8})}},
        {"PHA read, every item", getPHA(true, true, true, true),
         {Bytes({5, 17, 7}), Bytes({5, 17, 8}), Bytes({5, 17, 9}), Bytes({5, 17, 10})}},
        {"PHA read, nothing present", getPHA(false, false, false, false), {}},
        {"conditions", [] { TRACORSetConditions(); }, {Bytes({6, 255, 3}) + real(40)}},
        {"Faraday in", [] { TRACORFaraday(1); }, {Bytes({6, 0, 3}) + real(0)}},
        {"Faraday out", [] { TRACORFaraday(2); }, {Bytes({6, 0, 3}) + real(1)}},
        {"beam current", [] { float c = 0; TRACORGetFaraday(c); }, {Bytes({5, 0, 2})}},
        {"absorbed current", [] { float c = 0; TRACORGetAbsorbed(c); }, {Bytes({5, 0, 1})}},
        {"peak search on spectrometer 2",
         [this] {
             // With the count already set, the start sends no conditions ahead of the search, so a
             // single frame is expected.
             Tracor.TracorROMPointCount[2] = 40;
             model.points = 40;
             Tables.MotorStepsPerUnit[2] = 5;
             Counting.ScalerCountTimes[2] = 6;
             Instrument.MotorPositions[2] = 52000;
             TRACORROMStartPeak(2, 4);
             PollUntil([] { return TRACORROMWaitPeak(2); });
         },
         // step 5 x 4 x 10 / 40 = 5, dwell 6 / 4
         {Bytes({25, 3}) + real(52000) + real(5) + real(1.5f)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        op().boxes.clear();
        peer.ClearRequests();
        c.run();
        std::vector<std::string> expected;
        for (const std::string& body : c.bodies) expected.push_back(TRACORFrame(body));
        const std::vector<std::string> sent = peer.Requests();
        // Does not end the test on a wrong number, so the frames that did go out are still
        // compared; the loop's bound keeps both indexes in range.
        EXPECT_EQ(sent.size(), expected.size());
        for (std::size_t i = 0; i < std::min(sent.size(), expected.size()); ++i)
            EXPECT_EQ(TRACORConvertASCII(sent[i]), TRACORConvertASCII(expected[i])) << "frame " << i;
        EXPECT_TRUE(op().boxes.empty()) << op().boxes.front().text;
    }
}

}  // namespace

}  // namespace tarvelin::test
