/*
 * Runs the Tracor and Sesame serial drivers through the RealTime dispatchers against a scripted
 * byte peer. Each test gives the peer an answer function, installs one driver under its interface
 * type, calls that driver's own init and then the default state, and after that moves a motor,
 * changes a crystal and counts. Outcomes are read from the shared globals the dispatchers fill,
 * such as Instrument and Counting. The fixture swaps the earlier driver back at teardown, so the
 * tests do not leak into each other.
 */
#include <gtest/gtest.h>

#include "base/run_lists.h"
#include "base/sample_record.h"
#include "drivers/sesame/sesame.h"
#include "drivers/tracor/tracor.h"
#include "instrument/realtime_beam.h"
#include "serial_fixture.h"

namespace tarvelin::test {

namespace {

// Runs a poll through its dispatcher until it reports done, the peer having
// answered everything it was sent before each poll.
template <class F>
bool Polled(F&& poll) {
    bool done = false;
    // The limit of 200 turns a poll that never finishes into a false result for the caller's
    // EXPECT_TRUE instead of a hang.
    for (int i = 0; i < 200 && !done; ++i) {
        PeerSettling::SettleAll();
        poll(done);
    }
    return done;
}

class SerialDispatchTest : public SerialDriverTest {
protected:
    // Call it once per test: SetInterfaceDriver hands back the driver it replaces, and a second
    // call would overwrite the one kept for TearDown.
    void Install(std::int16_t type, std::unique_ptr<InstrumentDriver> driver) {
        type_ = type;
        saved_ = SetInterfaceDriver(type, std::move(driver));
        Settings.InterfaceType = type;
        Flags.RealTimeMode = true;
    }
    void TearDown() override {
        // A box still standing fails the test even when every expectation held.
        for (const ShownBox& b : op().boxes) ADD_FAILURE() << b.title << ": " << b.text;
        SetInterfaceDriver(type_, std::move(saved_));
        Flags.RealTimeMode = false;
        SerialDriverTest::TearDown();
    }

private:
    std::int16_t type_ = 0;
    std::unique_ptr<InstrumentDriver> saved_;
};

TEST_F(SerialDispatchTest, TracorRunsDefaultStateMoveCrystalAndCountThroughTheDispatchers) {
    BytePeer peer{CountedFrame};
    UseDevice(peer.Device());
    // Keyed by the two bytes that follow the command in a frame: {16, 1} is the position of motor
    // 1, {17, 11} the crystal of spectrometer 2.
    std::map<std::pair<int, int>, float> vars{{{255, 10}, 1}, {{16, 11}, 1}, {{17, 11}, 2}, {{16, 1}, 40000},
                                                 {{17, 1}, 50000}};
    peer.SetAnswer([&](const std::string& frame) -> std::optional<std::string> {
        const std::string b = frame.substr(2);
        const int cmd = static_cast<unsigned char>(b[0]);
        auto at = [&](std::size_t i) { return static_cast<unsigned char>(b[i]); };
        if (cmd == 5) return TRACORFrame(Bytes({5, 1}) + TRACOREncodeReal(vars[{at(1), at(2)}]));
        // A write lands in the same table the reads use, so a later read returns the value just
        // written.
        if (cmd == 6) {
            vars[{at(1), at(2)}] = TRACORDecodeReal(b.substr(3, 4));
            return TRACORFrame(Bytes({6, 1}));
        }
        // Answered before at(1) is looked at, since the {9} frame ends with its command byte.
        if (cmd == 2 || cmd == 9) return TRACORFrame(Bytes({cmd}));
        if (at(1) == 1 && cmd >= 24) return TRACORFrame(Bytes({cmd, 1}) + TRACOREncodeReal(555));
        if (at(1) == 2) return TRACORFrame(Bytes({cmd, at(2)}));
        // A move is stored under the key the position read uses: command 24 gives 24 - 8 = 16, so
        // motor 1 has arrived at its target by the next poll.
        if (at(1) == 7) vars[{cmd - 8, 1}] = TRACORDecodeReal(b.substr(3, 4));
        return TRACORFrame(Bytes({cmd, 1}));
    });
    Install(4, MakeTracorDriver());
    // Blank driver state must come before the init, which would otherwise start from what an
    // earlier test left.
    Tracor = {};
    TRACORInitInterface();
    RealTimeSetDefaultState();
    EXPECT_TRUE(op().boxes.empty()) << op().boxes.front().title << ": " << op().boxes.front().text;
    EXPECT_EQ(Instrument.MotorPositions[1], 40000);
    EXPECT_EQ(Spectrometers.CurrentCrystals[2], "LIF");

    float target = 45000.5f;
    RealTimeMoveMotor(1, target);
    EXPECT_TRUE(Polled([](bool& done) { RealTimeGetMotorStatus(1, done); }));
    EXPECT_FLOAT_EQ(Instrument.MotorPositions[1], 45000.5f);

    RealTimeChangeCrystal(1, "LIF");
    EXPECT_TRUE(Polled([](bool& done) { RealTimeGetCrystalStatus(1, done); }));

    SampleRecord sample;
    RealTimeStartCounts(2, 10, 1000000, 1, sample);
    EXPECT_TRUE(Polled([](bool& done) { RealTimeGetCounts(2, 1, done); }));
    EXPECT_EQ(Counting.ScalerCounts[2], 555);
    EXPECT_EQ(Counting.ScalerCountTimes[2], 10);
    EXPECT_TRUE(op().boxes.empty()) << op().boxes.front().title << ": " << op().boxes.front().text;

    // Nothing buffered: the read is refused without a box.
    MessageText.clear();
    std::string text;
    EXPECT_THROW(RealTimeStringInput(1, text), Abort);
    EXPECT_EQ(MessageText, "Serial input buffer is currently empty");

    // The clear puts the controller back in remote mode and stops it.
    vars[{255, 10}] = 0;
    // Forgets the frames of the run so far, so that the comparison below sees only what the clear
    // sends.
    peer.ClearRequests();
    RealTimeStringClear();
    // The whole list is compared, so order counts and an extra frame fails: the read of {255, 10},
    // now 0, then {2, 1}, then {9}.
    EXPECT_EQ(peer.Requests(), (std::vector<std::string>{TRACORFrame(Bytes({5, 255, 10})),
                                                          TRACORFrame(Bytes({2, 1})), TRACORFrame(Bytes({9}))}));
}

TEST_F(SerialDispatchTest, SesameRunsDefaultStateMoveCrystalAndCountThroughTheDispatchers) {
    BytePeer peer{LineFrame};
    UseDevice(peer.Device());
    std::map<std::string, std::string> replies{
        {"INQ AUTOBL", "Y"},        {"STATUS 1", "0"},          {"STATUS 2", "0"},
        {"STATUS 6", "0"},          {"STATUS 7", "0"},          {"STATUS 8", "0"},
        {"1INQ SP", "40000"},       {"2INQ SP", "50000"},       {"INQ X", "X POSITION = 10"},
        {"INQ Y", "Y POSITION = 20"}, {"INQ Z", "Z POSITION = 30"}, {"1INQ XTAL", "PET"},
        {"2INQ XTAL", "LIF"},       {"2INQ PRTIME", "PRTIME ... 10.00"}, {"2INQ PRCNT", "COUNTS     12345"},
        {"INQ BECUR1", "25.5"},     {"INQ BECUR2", "3.5"}};
    // The answer function and the test body both touch the table, so each takes this lock.
    std::mutex mutex;
    peer.SetAnswer([&](const std::string& line) -> std::optional<std::string> {
        std::lock_guard lock(mutex);
        // The last character is the line end and is cut off before the lookup; a line missing from
        // the table gives nullopt, not an empty reply.
        auto it = replies.find(line.substr(0, line.size() - 1));
        if (it == replies.end()) return std::nullopt;
        return it->second + "\r";
    });
    Install(3, MakeSesameDriver());
    Tables.ScalerCrystalChangeTimes[1] = 0;
    SESAMEInitInterface();
    RealTimeSetDefaultState();
    EXPECT_TRUE(op().boxes.empty()) << op().boxes.front().title << ": " << op().boxes.front().text;
    EXPECT_EQ(Instrument.MotorPositions[2], 50000);
    // The number is taken out of the reply text: "X POSITION = 10" becomes 10 for motor 3.
    EXPECT_EQ(Instrument.MotorPositions[3], 10);
    EXPECT_EQ(Spectrometers.CurrentCrystals[2], "LIF");

    {
        std::lock_guard lock(mutex);
        // This peer does not act on a move, so the arrived position is put in the table by hand;
        // otherwise the status poll would keep reading 40000.
        replies["1INQ SP"] = "45000.5";
    }
    float target = 45000.5f;
    RealTimeMoveMotor(1, target);
    EXPECT_TRUE(Polled([](bool& done) { RealTimeGetMotorStatus(1, done); }));
    EXPECT_FLOAT_EQ(Instrument.MotorPositions[1], 45000.5f);

    RealTimeChangeCrystal(1, "LIF");
    EXPECT_TRUE(Polled([](bool& done) { RealTimeGetCrystalStatus(1, done); }));

    SampleRecord sample;
    RealTimeStartCounts(2, 10, 1000000, 1, sample);
    EXPECT_TRUE(Polled([](bool& done) { RealTimeGetCounts(2, 1, done); }));
    // Both values come from the scripted texts: "COUNTS     12345" and "PRTIME ... 10.00".
    EXPECT_EQ(Counting.ScalerCounts[2], 12345);
    EXPECT_EQ(Counting.ScalerCountTimes[2], 10);
    EXPECT_TRUE(op().boxes.empty()) << op().boxes.front().title << ": " << op().boxes.front().text;
}

}  // namespace

}  // namespace tarvelin::test
