// The program started on interface types 3 and 4 against a serial peer on a
// pseudo-terminal: it opens the port, sets the default state and runs a move
// and a count through the dispatchers.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <map>
#include <mutex>

#include "app/startup.h"
#include "base/current_crystals.h"
#include "base/run_lists.h"
#include "base/sample_record.h"
#include "base/text.h"
#include "drivers/rlogin_peer.h"
#include "drivers/serial/serial_link.h"
#include "drivers/sesame/sesame.h"
#include "drivers/tracor/tracor.h"
#include "instrument/serial_port.h"
#include "support/byte_peer.h"
#include "support/program_state.h"

namespace tarvelin::test {
namespace {

// Plays the instrument's side of two serial protocols, so that the real drivers run from program
// start to a finished count. The fixture points the serial port at a peer's pseudo-terminal; each
// test then gives its peer an answer function, starts the program, moves motor 1 and counts on it.
// The peers remember the positions they are sent and report them back, so the final checks depend
// on the drivers both encoding and decoding correctly. The answer function must be set before the
// start, which already talks to the peer.
int CrystalCode(const std::string& name) {
    for (int c = 1; c <= kTracorCrystalCodes; ++c)
        if (TracorCrystalCodes()[static_cast<std::size_t>(c)] == name) return c;
    return 0;
}

// Used as the position before any move; adding 100 to it then gives a target that differs from
// where the motor stands.
float MidTravel(int motor) { return (Tables.MotLoLimit[motor] + Tables.MotHiLimit[motor]) / 2; }

class SerialInterfaceStartTest : public ProgramStateTest {
protected:
    // The Qt application has to exist before events are processed, and the device must be in place
    // before a test starts the program. SetSerialPortDevice returns the previous device, which
    // TearDown puts back.
    void SetUp() override {
        EnsureApplication();
        ProgramStateTest::SetUp();
        // The clock moves on only once the peers have answered what they were sent.
        onPump = [] {
            PeerSettling::SettleAll();
            QCoreApplication::processEvents();
        };
        SetKey("Hardware", "CounterTimerType", "-1");
        SetKey("Serial", "HandShaking", "0");
        saved_ = SetSerialPortDevice(peer.Device());
    }
    // The link is closed first, while the fixture's peer still exists. The pump hook and both
    // drivers are then cleared, so that nothing set up for this test is used by a later one.
    void TearDown() override {
        SerialLinkClose();
        Flags.RealTimeMode = false;
        onPump = nullptr;
        SetSerialPortDevice(saved_);
        SetInterfaceDriver(3, nullptr);
        SetInterfaceDriver(4, nullptr);
        ProgramStateTest::TearDown();
    }

    // Held by the answer functions while they work on the remembered values.
    std::mutex mutex;
    std::map<std::pair<int, int>, float> vars;  // Tracor devices' variables, set as written
    BytePeer peer{CountedFrame};

private:
    std::string saved_;
};

TEST_F(SerialInterfaceStartTest, TracorStartsSetsTheDefaultStateAndRunsACycle) {
    SetKey("Hardware", "InterfaceType", "4");
    peer.SetAnswer([this](const std::string& frame) -> std::optional<std::string> {
        std::lock_guard lock(mutex);
        // Drops the two bytes in front of the command, so b[0] is the command and at(1) onwards
        // are its arguments.
        const std::string b = frame.substr(2);
        const int cmd = static_cast<unsigned char>(b[0]);
        auto at = [&](std::size_t i) { return static_cast<unsigned char>(b[i]); };
        if (cmd == 5) {
            // Command 5 reads one variable of a device; one never written reads as 0 unless a case
            // below gives it a value.
            const int device = at(1), variable = at(2);
            float v = vars.count({device, variable}) ? vars[{device, variable}] : 0;
            // Every motor at the middle of its travel until it is moved.
            if (variable == 1 && !vars.count({device, 1}))
                v = MidTravel(device >= 16 ? device - 15 : Settings.NumberOfTunableSpecs + device);
            // Reports the first crystal of the spectrometer, device 16 being spectrometer 1. The
            // check after the start expects these same names.
            if (variable == 11) v = static_cast<float>(CrystalCode(Tables.CrystalNames[device - 15][1]));
            if (device == 255 && variable == 10) v = 1;
            return TRACORFrame(Bytes({5, 1}) + TRACOREncodeReal(v));
        }
        // Command 6 writes a variable: device, variable, then a four-byte real starting at byte 3.
        // Later reads return it.
        if (cmd == 6) {
            vars[{at(1), at(2)}] = TRACORDecodeReal(b.substr(3, 4));
            return TRACORFrame(Bytes({6, 1}));
        }
        if (cmd == 2 || cmd == 9) return TRACORFrame(Bytes({cmd}));
        // The count that the test expects at the end. This line must stay ahead of the move below,
        // which also accepts a first argument of 1.
        if (cmd >= 24 && at(1) == 1) return TRACORFrame(Bytes({cmd, 1}) + TRACOREncodeReal(4321));
        if (cmd >= 24 && at(1) == 2) return TRACORFrame(Bytes({cmd, at(2)}));
        // A move arrives at once: the target is stored as the device's position. Command 24 gives
        // device 16, which is motor 1, and command 16 gives device 1, the first stage motor.
        if (at(1) == 7 || at(1) == 1) vars[{cmd >= 24 ? cmd - 8 : cmd - 15, 1}] = TRACORDecodeReal(b.substr(3, 4));
        return TRACORFrame(Bytes({cmd, 1}));
    });
    op().answers.push_back(MsgBoxAnswer::Yes);
    FormMAINStartUp(Executable(), "");
    ASSERT_TRUE(Flags.RealTimeMode) << (op().boxes.empty() ? "" : op().boxes.back().text);
    // Exactly one box, the interfacing question, so any complaint during the start fails here.
    EXPECT_EQ(BoxTitles(), std::vector<std::string>{"RealTimeInitInterface"});
    op().boxes.clear();
    for (int s = 1; s <= Settings.NumberOfTunableSpecs; ++s)
        EXPECT_EQ(Spectrometers.CurrentCrystals[s], Tables.CrystalNames[s][1]);

    float target = MidTravel(1) + 100;
    RealTimeMoveMotor(1, target);
    bool done = false;
    // The limit makes a missing answer fail the test instead of hanging it.
    for (int poll = 0; poll < 200 && !done; ++poll) {
        PeerSettling::SettleAll();  // the controller has answered what it was sent
        RealTimeGetMotorStatus(1, done);
    }
    EXPECT_TRUE(done);
    EXPECT_FLOAT_EQ(Instrument.MotorPositions[1], target);

    SampleRecord sample;
    RealTimeStartCounts(1, 5, 1000000, 1, sample);
    done = false;
    for (int poll = 0; poll < 200 && !done; ++poll) {
        PeerSettling::SettleAll();  // the controller has answered what it was sent
        RealTimeGetCounts(1, 1, done);
    }
    EXPECT_TRUE(done);
    EXPECT_EQ(Counting.ScalerCounts[1], 4321);
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(op().boxes.empty()) << op().boxes.front().title << ": " << op().boxes.front().text;
}

TEST_F(SerialInterfaceStartTest, SesameStartsSetsTheDefaultStateAndRunsACycle) {
    SetKey("Hardware", "InterfaceType", "3");
    // SESAME lines end in a carriage return; the peer answers what it knows.
    BytePeer lines(LineFrame);
    // Replaces the fixture's peer, whose framing is by count, with one that splits its input into
    // lines.
    SetSerialPortDevice(lines.Device());
    std::map<std::string, std::string> positions;
    lines.SetAnswer([&](const std::string& line) -> std::optional<std::string> {
        std::lock_guard lock(mutex);
        // Takes off the closing carriage return, so commands can be compared as plain text.
        const std::string c = line.substr(0, line.size() - 1);
        const int tunable = Settings.NumberOfTunableSpecs;
        if (c == "INQ AUTOBL") return std::string("Y\r");
        if (c.rfind("STATUS ", 0) == 0) return std::string("0\r");
        for (int s = 1; s <= tunable; ++s) {
            const std::string label = Trim(Tables.MotorLabels[s]);
            // A move is the motor's label, then "SP " and the position. The text is kept as sent,
            // so reading the position back returns exactly what the driver wrote.
            if (c.rfind(label + "SP ", 0) == 0) positions[label] = c.substr(label.size() + 3);
            if (c == label + "INQ SP")
                return (positions.count(label) ? positions[label] : SesamePosition(MidTravel(s))) + "\r";
            if (c == std::to_string(s) + "INQ XTAL") return Tables.CrystalNames[s][1] + "\r";
            // The 5.00 equals the 5 passed to RealTimeStartCounts, so the count is already
            // complete at the first poll.
            if (c == label + "INQ PRTIME") return std::string("PRTIME ... 5.00\r");
            if (c == label + "INQ PRCNT") return std::string("COUNTS      4321\r");
        }
        // Stage motors are numbered after the tunable spectrometers. They stay at mid travel, as
        // this test does not move them.
        for (int m = tunable + 1; m <= tunable + Settings.NumberOfStageMotors; ++m)
            if (c == "INQ " + Trim(Tables.MotorLabels[m])) return "POSITION  =  " + SesamePosition(MidTravel(m)) + "\r";
        if (c.rfind("INQ BECUR", 0) == 0) return std::string("20\r");
        // A line that is not known gets no reply at all.
        return std::nullopt;
    });
    op().answers.push_back(MsgBoxAnswer::Yes);
    FormMAINStartUp(Executable(), "");
    ASSERT_TRUE(Flags.RealTimeMode) << (op().boxes.empty() ? "" : op().boxes.back().text);
    EXPECT_EQ(BoxTitles(), std::vector<std::string>{"RealTimeInitInterface"});
    op().boxes.clear();

    float target = MidTravel(1) + 100;
    RealTimeMoveMotor(1, target);
    bool done = false;
    // One poll has to be enough here, because the peer already reports the target as the position.
    RealTimeGetMotorStatus(1, done);
    EXPECT_TRUE(done);
    EXPECT_FLOAT_EQ(Instrument.MotorPositions[1], target);

    SampleRecord sample;
    RealTimeStartCounts(1, 5, 1000000, 1, sample);
    done = false;
    RealTimeGetCounts(1, 1, done);
    EXPECT_TRUE(done);
    EXPECT_EQ(Counting.ScalerCounts[1], 4321);
    EXPECT_TRUE(op().boxes.empty()) << op().boxes.front().title << ": " << op().boxes.front().text;
    // The peer is local to this test and is gone before TearDown runs, so the link to it is closed
    // here.
    SerialLinkClose();
}

}  // namespace
}  // namespace tarvelin::test
