// The socket interface after a read whose response never came (late,
// stopped, the instrument computer reset): the next read gets its own
// response, or a message that names the instrument computer.

#include <gtest/gtest.h>

#include "base/log.h"
#include "jeol_socket_fixture.h"

namespace tarvelin::test {
namespace {

// Test fixture whose peer answers from scripted_ first, one entry per command, and falls back to a
// normal response holding position_. The tests change position_ before a read, so the value that
// comes back shows which command the response belonged to. The lambda set on onPump drives the
// peer and the operator's stop together.
class JeolSocketResyncTest : public JeolSocketTest {
protected:
    void SetUp() override {
        JeolSocketTest::SetUp();
        peer_ = std::make_unique<BlockPeer>();
        onPump = [this] {
            QCoreApplication::processEvents();
            if (peer_) peer_->Pump();
            // A countdown in pump passes: with stopIn_ at 5, four passes only count and the fifth
            // raises the abort flag. Zero leaves the stop unused.
            if (stopIn_ > 0 && --stopIn_ == 0) Flags.AbortFlag = true;
        };
        Settings.XMotor = 3;
        Settings.YMotor = 4;
        Settings.ZMotor = 5;
        Settings.WDSIPAddress = "127.0.0.1";
        Settings.WDSServicePort = std::to_string(peer_->Port());
        peer_->script = [this](const std::string& name, int unit) -> std::vector<std::string> {
            if (!scripted_.empty()) {
                // The entry is copied out before the erase, since a reference to the front element
                // would dangle by the time it is called.
                const auto first = scripted_.front();
                scripted_.erase(scripted_.begin());
                return first(name, unit);
            }
            if (name == "SPOR") return {Control(Block("SPOR", unit, {position_}))};
            // Only the X value follows position_; Y and Z stay at 3400 and 150. A stage read that
            // is to show position_ must therefore ask for motor 3, the XMotor set above.
            return {Control(Block("GPOR", 1, {position_, 3400, 150}))};
        };
        // The address, port and script must be in place before this call, as it makes the
        // connection that the tests count from.
        JeolInitInterface();
        ASSERT_TRUE(op().boxes.empty()) << op().boxes.front().text;
    }
    void TearDown() override {
        JeolSocketTest::TearDown();
        peer_.reset();
    }
    std::string Host() const { return "127.0.0.1 port " + std::to_string(peer_->Port()); }

    std::unique_ptr<BlockPeer> peer_;
    std::int32_t position_ = 0;
    int stopIn_ = 0;
    // The answers to the next commands, in turn, before the usual one.
    std::vector<std::function<std::vector<std::string>(const std::string&, int)>> scripted_;
};

TEST_F(JeolSocketResyncTest, AnAbandonedReadNeverAnswersALaterOne) {
    enum class Abandon { LateReply, Stop, ResetThenBack, ResetStillDown };
    const struct {
        const char* name;
        Abandon abandon;
    } abandons[] = {{"late reply", Abandon::LateReply},
                    {"stop during the wait", Abandon::Stop},
                    {"reset then back", Abandon::ResetThenBack},
                    {"reset, still down at the next read", Abandon::ResetStillDown}};
    // The read given up and the read after it; counts never use this
    // interface's connection, and it has no echo to lose or alter.
    const struct {
        const char* name;
        std::int16_t abandoned, next;
    } reads[] = {{"same command", 1, 1}, {"other command", 1, 3}, {"stage", 3, 3}};
    // The response passes until the wait has run out and the next read has
    // gone out.
    const int late = static_cast<int>(kJeolResponseSeconds * 1000) + 50;
    // Goes up by one for each later read, 3 x 4 x 3 = 36 times, so the expected values run from
    // 41001 to 41036. None can equal the 45000 of a stale response, and none repeats.
    std::int32_t value = 41000;
    for (const auto& r : reads) {
        for (const auto& a : abandons) {
            SCOPED_TRACE(std::string(r.name) + " after " + a.name);
            op().boxes.clear();
            scripted_.push_back([&](const std::string& name, int unit) -> std::vector<std::string> {
                const std::string stale = name == "SPOR" ? Control(Block("SPOR", unit, {45000}))
                                                         : Control(Block("GPOR", 1, {45000, 3400, 150}));
                switch (a.abandon) {
                    case Abandon::LateReply: peer_->Later(late, stale); return {""};
                    case Abandon::Stop:
                        peer_->Later(30, stale);
                        stopIn_ = 5;
                        return {""};
                    case Abandon::ResetThenBack: return {BlockPeer::kClose};
                    case Abandon::ResetStillDown: peer_->StopListening(); return {BlockPeer::kClose};
                }
                return {};
            });
            EXPECT_THROW(JeolGetMotorPosition(r.abandoned), Abort);
            // The stop's flag and any countdown left over are cleared here, or they would end the
            // next read instead of the one under test.
            Flags.AbortFlag = false;
            stopIn_ = 0;
            // The operator's own stop shows no message; the other three ways of losing the
            // response must show one.
            if (a.abandon == Abandon::Stop) {
                EXPECT_TRUE(op().boxes.empty()) << op().boxes.front().text;
            } else {
                ASSERT_FALSE(op().boxes.empty());
            }
            for (const ShownBox& b : op().boxes) EXPECT_NE(b.text.find(Host()), std::string::npos) << b.text;

            for (int k = 0; k < 3; ++k) {
                position_ = ++value;
                op().boxes.clear();
                // The peer is still not listening for the first read, so that read must fail with
                // advice to the operator. Listening resumes after it, and reads 1 and 2 must then
                // succeed.
                if (a.abandon == Abandon::ResetStillDown && k == 0) {
                    EXPECT_THROW(JeolGetMotorPosition(r.next), Abort);
                    ASSERT_FALSE(op().boxes.empty());
                    const std::string& text = op().boxes.front().text;
                    EXPECT_NE(text.find(Host()), std::string::npos) << text;
                    EXPECT_NE(text.find("start the program again"), std::string::npos) << text;
                    peer_->Listen();
                    continue;
                }
                try {
                    EXPECT_FLOAT_EQ(JeolGetMotorPosition(r.next), static_cast<float>(value)) << "read " << k;
                } catch (const Abort&) {
                    ADD_FAILURE() << "read " << k << ": " << op().boxes.front().text;
                    continue;
                }
                EXPECT_TRUE(op().boxes.empty()) << op().boxes.front().text;
            }
        }
    }
}

// Only a read left without its response makes the connection again.
TEST_F(JeolSocketResyncTest, OnlyAnUnsettledConnectionIsMadeAgain) {
    for (int k = 0; k < 3; ++k) {
        position_ = 42000 + k;
        EXPECT_FLOAT_EQ(JeolGetMotorPosition(1), static_cast<float>(42000 + k));
    }
    EXPECT_EQ(peer_->connections, 1);
    // The single empty string gives this one read no response, so its wait runs out and the
    // connection is marked unsettled.
    scripted_.push_back([](const std::string&, int) { return std::vector<std::string>{""}; });
    EXPECT_THROW(JeolGetMotorPosition(1), Abort);
    EXPECT_TRUE(JeolSocket.Unsettled);
    position_ = 42500;
    EXPECT_FLOAT_EQ(JeolGetMotorPosition(1), 42500);
    // The first read after the loss reconnects; this second one must reuse that connection, which
    // keeps the count at 2.
    EXPECT_FLOAT_EQ(JeolGetMotorPosition(1), 42500);
    EXPECT_EQ(peer_->connections, 2);
    // Log text may sit in any of three places on its way out, so they are joined before the
    // search.
    EXPECT_NE((op().logWindow + Log.WindowPending + Log.LogBuffer)
                  .find("Jeol socket: connecting again to " + Host() +
                        " before the next command: the response to the command before never came"),
              std::string::npos);
}

}  // namespace
}  // namespace tarvelin::test
