/*
 * Checks the Jeol socket driver at several depths: the bytes of a command message, the parsing of
 * response bytes placed straight in JeolSocket.Socket2Buffer, and whole position reads against a
 * BlockPeer on a local port. Parsed blocks pass from that buffer into
 * JeolSocket.JeolBlockMailboxes, from which JeolGetResponse hands out the one asked for. Tests
 * with a peer must set the address and port before JeolInitInterface. A refusal is seen as an
 * Abort together with the text left in op().boxes, so the boxes are cleared before a new case is
 * judged.
 */
#include <gtest/gtest.h>

#include <utility>

#include "base/current_crystals.h"
#include "base/log.h"
#include "instrument/realtime.h"
#include "jeol_socket_fixture.h"

namespace tarvelin::test {
namespace {

// Both lengths count the bytes from the second length field on: 2 for that field, 3 for AP2, 1 for
// the command byte, 4 for the name and 6 zero bytes make 16. The 4-byte marker and the 4-byte
// first length come on top, giving 24. Two data values add 8 bytes, so the lengths become 24 and
// the message 32.
TEST_F(JeolSocketTest, ACommandMessageCarriesItsLengthTwice) {
    JeolCommandBlock b;
    b.UnitName = "P";
    b.UnitNumber = 2;
    b.CommandID = kJeolSporCommand;
    b.LogicalDevice = 1;
    b.CommandName = "SPOR";
    const std::string m = JeolCommandMessage(b);
    EXPECT_EQ(m, BE(9999, 4) + BE(16, 4) + BE(16, 2) + "AP2" + static_cast<char>(0x41) + "SPOR" + BE(0, 6));
    EXPECT_EQ(m.size(), 24u);
    b.DataValues = {1, -2};
    const std::string withData = JeolCommandMessage(b);
    EXPECT_EQ(withData.size(), 32u);
    EXPECT_EQ(withData.substr(4, 6), BE(24, 4) + BE(24, 2));
    EXPECT_EQ(withData.substr(24), BE(1, 4) + BE(-2, 4));
}

// One control block with one single-value response is 8 + 16 + 4 = 28 bytes, so the stream cut at
// 20 is merely incomplete: it stays in the buffer without a message. A malformed stream is refused
// and dropped whole. In the last case block 1 is sound, yet it must not be filed because block 2
// is bad; its unit byte is the digit zero's code 48 plus -6, which is 42.
TEST_F(JeolSocketTest, TheStreamIsFiledOnlyWhenWholeAndSound) {
    struct Case {
        std::string stream;
        std::string text;        // the message, empty when none
        bool spor2 = false;      // SPOR of unit 2 is taken
        std::size_t left = 0;    // bytes left in the buffer
    } cases[] = {
        {Control(Block("SPOS", 2, {1}) + Block("SPOR", 2, {40002})), "", true, 0},
        {Control(Block("SPOR", 2, {40002})).substr(0, 20), "", false, 20},
        {Control("", 0), "Bad socket communication control block (nBytes=0)"},
        {BE(9999, 4) + BE(-5, 4), "Bad socket communication control block (nBytes=-5)"},
        {BE(9999, 4) + BE(70000, 4), "Bad socket communication control block (nBytes=70000)"},
        {Control(Block("SPOR", 2, {}, -1, 6)), "Length of data bytes (6) is not a multiple number of long integers"},
        {Control(Block("SPOR", 2, {1}).substr(0, 10)), "Response block 1 has 10 bytes, shorter than its 16-byte header"},
        {Control(Block("SPOR", 2, {1}, 0)), "Response block 1 gives its length as 0, shorter than 16"},
        {Control(Block("SPOR", 2, {1}, 24)), "Response block 1 gives its length as 24, longer than the 20 bytes left"},
        {Control(Block("SPOR", 2, {1}) + Block("SPOS", -6, {1})),
         "Response block 2 has unit byte 42, not a digit 0 to 9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts each case with empty mailboxes; the SPOS block that the first case leaves waiting
        // would otherwise upset the later counts.
        JeolSocket = {};
        op().boxes.clear();
        JeolSocket.Socket2Buffer = c.stream;
        JeolCommandBlock b;
        if (c.text.empty()) {
            // A response that has not fully arrived is reported by a false result, not by an
            // Abort, so a caller can go on waiting.
            EXPECT_EQ(JeolGetResponse("SPOR", 2, b), c.spor2);
            EXPECT_TRUE(op().boxes.empty());
            if (c.spor2) {
                EXPECT_EQ(b.DataValues, std::vector<std::int32_t>{40002});
                EXPECT_EQ(b.ProgramID, 7);
                EXPECT_EQ(b.LogicalDevice, 1);
                EXPECT_EQ(JeolSocket.JeolBlockMailboxes.Filled(), 1u);  // the SPOS block waits
            }
        } else {
            EXPECT_THROW(JeolGetResponse("SPOR", 2, b), Abort);
            ASSERT_FALSE(op().boxes.empty());
            EXPECT_EQ(op().boxes.front().text, c.text);
            EXPECT_EQ(JeolSocket.JeolBlockMailboxes.Filled(), 0u);
        }
        EXPECT_EQ(JeolSocket.Socket2Buffer.size(), c.left);
    }
}

TEST_F(JeolSocketTest, AResponseCarriesItsOwnErrorCodeAndProgramIntoTheBlockAndTheTrace) {
    // Error 5 from program 4660 (0x1234), process 8: three fields of one
    // width side by side, each with a value of its own.
    std::string reply = Block("SPOR", 2, {40002});
    // Bytes 10 to 13 of the block hold the error code and the program ID, two bytes each; the
    // process ID after them keeps the value Block gave it.
    reply.replace(10, 4, BE(5, 2) + BE(4660, 2));
    Flags.DebugMode = true;
    // All three places log text can sit are emptied, so the search below can only find the trace
    // of this response.
    Log.LogBuffer.clear();
    Log.WindowPending.clear();
    op().logWindow.clear();
    JeolSocket.Socket2Buffer = Control(reply);
    JeolCommandBlock b;
    ASSERT_TRUE(JeolGetResponse("SPOR", 2, b));
    Flags.DebugMode = false;
    EXPECT_EQ(b.ErrorCode, 5);
    EXPECT_EQ(b.ProgramID, 4660);
    EXPECT_EQ(b.ProcessID, 8);
    EXPECT_EQ(b.DataValues, std::vector<std::int32_t>{40002});
    const std::string log = op().logWindow + Log.WindowPending + Log.LogBuffer;
    // The three lines are searched for as one string, which also fixes their order and would show
    // two fields swapped.
    EXPECT_NE(log.find("     Error Code(2 bytes): 5\r\n     Program ID(2 bytes): 4660\r\n     Process ID(2 bytes): 8"),
              std::string::npos)
        << log;
}

TEST_F(JeolSocketTest, PositionsComeBackFromTheInstrumentWithinTheBound) {
    BlockPeer peer;
    Settings.WDSIPAddress = "127.0.0.1";
    Settings.WDSServicePort = std::to_string(peer.Port());
    // Abort is caught around each step so that a failure prints the driver's own message.
    try {
        JeolInitInterface();
    } catch (const Abort&) {
        FAIL() << op().boxes.front().text;
    }
    float spectrometer = 0;
    try {
        spectrometer = JeolGetMotorPosition(2);
    } catch (const Abort&) {
        FAIL() << op().boxes.front().text;
    }
    EXPECT_FLOAT_EQ(spectrometer, 40002);
    try {
        EXPECT_FLOAT_EQ(JeolGetMotorPosition(4), 3400);
    } catch (const Abort&) {
        FAIL() << op().boxes.front().text << " " << peer.received.size() << " " << JeolSocket.Socket2Buffer.size();
    }
    ASSERT_EQ(peer.received.size(), 2u);
    // The first 10 bytes are the marker and the two lengths, 4 + 4 + 2. The text after them shows
    // that a stage motor is read with GPOR on unit 1, whatever the motor's number.
    EXPECT_EQ(peer.received[1].substr(10, 8), std::string("AG1") + static_cast<char>(0x41) + "GPOR");
    EXPECT_TRUE(op().boxes.empty());

    peer.silent = true;
    const double since = Clock().Now();
    EXPECT_THROW(JeolGetMotorPosition(1), Abort);
    // Clock().Now() counts in days, so the difference times 86400 is in seconds. The wait must end
    // between 9.5 and 10.5 seconds.
    EXPECT_NEAR((Clock().Now() - since) * 86400, 10, 0.5);
    ASSERT_FALSE(op().boxes.empty());
    EXPECT_EQ(op().boxes.front().text,
              "No SPOR response from the Jeol socket interface for unit 1 within 10 seconds (" + Settings.WDSIPAddress +
                  " port " + Settings.WDSServicePort + ")");
}

// The stage read answers X, Y and Z as its data values 1, 2 and 3 (the
// peer's -1200, 3400 and 150), a spectrometer as its own unit's value 1.
TEST_F(JeolSocketTest, EachMotorReadsItsOwnValue) {
    BlockPeer peer;
    Settings.WDSIPAddress = "127.0.0.1";
    Settings.WDSServicePort = std::to_string(peer.Port());
    JeolInitInterface();
    const struct {
        const char* motor;
        std::int16_t number;
        float position;
    } rows[] = {{"X", 3, -1200}, {"Y", 4, 3400}, {"Z", 5, 150}, {"spectrometer 1", 1, 40001},
                {"spectrometer 2", 2, 40002}};
    // The five positions all differ, so a value taken from the wrong place shows: Y read from data
    // value 1 would give -1200 instead of 3400.
    for (const auto& r : rows) EXPECT_FLOAT_EQ(JeolGetMotorPosition(r.number), r.position) << r.motor;
    EXPECT_TRUE(op().boxes.empty());
}

// A response holding more or fewer values than its command's shape (one
// for a spectrometer, X, Y and Z for the stage) is refused naming the
// response, its count and the instrument computer; none of its values is
// taken, and the next read takes its own.
TEST_F(JeolSocketTest, AResponseOfAnotherShapeIsRefusedByName) {
    BlockPeer peer;
    Settings.WDSIPAddress = "127.0.0.1";
    Settings.WDSServicePort = std::to_string(peer.Port());
    JeolInitInterface();
    const std::string where = " (127.0.0.1 port " + Settings.WDSServicePort + ")";
    const struct {
        const char* name;
        std::int16_t motor;
        std::vector<std::int32_t> values;
        const char* message;
        float next;  // what the read after it takes
    } cases[] = {
        {"SPOR", 1, {45000, 7}, "The SPOR response for unit 1 holds 2 data values, not the 1 of its command", 40001},
        {"SPOR", 2, {}, "The SPOR response for unit 2 holds 0 data values, not the 1 of its command", 40002},
        {"GPOR", 3, {45000, 3400, 150, 9}, "The GPOR response for unit 1 holds 4 data values, not the 3 of its command",
         -1200},
        {"GPOR", 4, {45000, 3400}, "The GPOR response for unit 1 holds 2 data values, not the 3 of its command", 3400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        op().boxes.clear();
        bool once = true;
        peer.script = [&](const std::string& name, int unit) -> std::vector<std::string> {
            // Only the first command of a case gets the misshapen response. The empty list
            // afterwards leaves the answer to the peer's usual one, which the second read expects.
            if (!std::exchange(once, false)) return {};
            return {Control(Block(name, unit, c.values))};
        };
        EXPECT_THROW(JeolGetMotorPosition(c.motor), Abort);
        ASSERT_EQ(op().boxes.size(), 1u);
        EXPECT_EQ(op().boxes.back().title, "JeolGetMotorPosition");
        EXPECT_EQ(op().boxes.back().text, c.message + where);
        op().boxes.clear();
        // Shows that nothing of the refused response was kept: for unit 1 this read must give
        // 40001, not the refused 45000.
        EXPECT_FLOAT_EQ(JeolGetMotorPosition(c.motor), c.next);
        EXPECT_TRUE(op().boxes.empty());
    }
}

// No peer is created here, so these answers must come from the program's own state: the PHA
// settings come back unchanged, the motor reports done at once, and the crystal is the one in
// Spectrometers.CurrentCrystals.
TEST_F(JeolSocketTest, TheOtherOperationsAnswerWithoutTheInstrument) {
    Flags.RealTimeMode = true;
    PHASettings pha;
    pha.baseline = 1.5f;
    pha.gain = 32;
    std::unique_ptr<InstrumentDriver> d = MakeJeolSocketDriver();
    d->GetPHAParameters(1, pha);
    EXPECT_FLOAT_EQ(pha.baseline, 1.5f);
    EXPECT_FLOAT_EQ(pha.gain, 32);
    EXPECT_TRUE(d->GetMotorStatus(1));
    Spectrometers.CurrentCrystals[1] = "PET";
    std::string crystal;
    d->GetCrystalPosition(1, crystal);
    EXPECT_EQ(crystal, "PET");

    SampleRecord sample;
    RealTimeStartCounts(1, 10, 1000000, 1, sample);
    bool done = false;
    // Starting the count is accepted, but fetching it is refused because the interface has no
    // count time to give.
    EXPECT_THROW(RealTimeGetCounts(1, 1, done), Abort);
    ASSERT_FALSE(op().boxes.empty());
    EXPECT_EQ(op().boxes.back().text, "Zero count time returned from interface on scaler  1");

    // A fourth stage motor would be W, which the start refuses with a message.
    Settings.NumberOfStageMotors = 4;
    op().boxes.clear();
    EXPECT_THROW(JeolInitInterface(), Abort);
    EXPECT_EQ(op().boxes.back().text, "The Jeol interface does not support a W (rotation) motor");
}

}  // namespace
}  // namespace tarvelin::test
