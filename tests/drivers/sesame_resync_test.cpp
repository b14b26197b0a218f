// A SESAME read whose reply was lost, came late, was stopped mid-read, came
// in pieces or twice, or was still owed when the interface was closed and
// opened again, never hands its reply to a later read: after each, every
// read of every kind takes the value its own command was answered with, or
// is refused naming its command while the line settles; and the automatic
// blanking setting the interface restores at its close is the one the
// controller held.

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <mutex>

#include "drivers/sesame/sesame.h"
#include "paced_serial_fixture.h"

namespace tarvelin::test {
namespace {

// The controller: the reply line of each command that asks for something,
// and the fate of the next reply to one command.
class PacedSesame {
public:
    explicit PacedSesame(PacedReplies& paced) : paced_(paced) {}

    void Set(const std::string& command, std::string reply) {
        std::lock_guard lock(mutex_);
        replies_[command] = std::move(reply);
    }
    // The next commands `command` meet `fates`, in turn.
    void Arm(std::string command, const std::vector<Fate>& fates) {
        std::lock_guard lock(mutex_);
        armedCommand_ = std::move(command);
        armed_.assign(fates.begin(), fates.end());
    }
    std::string AutoBlank() {
        std::lock_guard lock(mutex_);
        return replies_["INQ AUTOBL"];
    }

    std::optional<std::string> Answer(const std::string& line) {
        std::lock_guard lock(mutex_);
        const std::string command = line.substr(0, line.size() - 1);
        // The controller keeps what it is told: the automatic blanking, and
        // where spectrometer 1 was sent.
        if (command.rfind("AUTOBL ", 0) == 0) replies_["INQ AUTOBL"] = command.substr(7);
        if (command.rfind("1SP ", 0) == 0) replies_["1INQ SP"] = command.substr(4);
        const auto it = replies_.find(command);
        if (it == replies_.end()) return std::nullopt;
        const std::string reply = it->second + "\r";
        std::optional<PacedReplies::Reply> shaped = PacedReplies::Now(reply);
        if (!armed_.empty() && armedCommand_ == command) {
            shaped = Shaped(armed_.front(), reply, 0, static_cast<std::int64_t>(kSerialReplySeconds * 1000), 50);
            armed_.pop_front();
        }
        if (shaped) paced_.Queue(std::move(*shaped));
        return std::nullopt;
    }

private:
    PacedReplies& paced_;
    std::mutex mutex_;
    std::map<std::string, std::string> replies_{
        {"INQ AUTOBL", "Y"}, {"STATUS 1", "0"}, {"1INQ PRTIME", "PRTIME ... 10.00"}, {"INQ WINDOW", "3.00"}};
    std::string armedCommand_;
    std::deque<Fate> armed_;
};

std::string EightWide(int v) {
    std::string s = std::to_string(v);
    return std::string(8 - s.size(), ' ') + s;
}

class SesameResyncTest : public PacedSerialTest<PacedSesame, LineFrame> {
protected:
    void SetUp() override {
        SerialDriverTest::SetUp();
        Sesame = {};
        StartPaced(3, SESAMEInitInterface);
    }

    using Kind = PacedReadKind<PacedSesame>;
    std::vector<Kind> Kinds() {
        return {
            {"a motor position", "1INQ SP", [](PacedSesame& m, int v) { m.Set("1INQ SP", std::to_string(v) + ".5"); },
             [] { return static_cast<double>(SESAMEGetMotorPosition(1)); }, [](int v) { return v + 0.5; },
             {"1INQ SP"}},
            {"a count", "1INQ PRCNT", [](PacedSesame& m, int v) { m.Set("1INQ PRCNT", "COUNTS " + EightWide(v)); },
             [] {
                 double counts = -1;
                 float elapsed = 0;
                 SESAMEGetCounts(1, counts, elapsed);
                 return counts;
             },
             [](int v) { return v; }, {"STATUS 1", "1INQ PRTIME", "1INQ PRCNT"}},
            {"the beam current", "INQ BECUR1",
             [](PacedSesame& m, int v) { m.Set("INQ BECUR1", std::to_string(v) + ".25"); },
             [] {
                 float current = 0;
                 SESAMEGetFaraday(current);
                 return static_cast<double>(current);
             },
             [](int v) { return static_cast<double>(static_cast<float>(v + 0.25)); }, {"INQ BECUR1"}},
            // The crystals alternate, so that a read one behind takes the other.
            {"a crystal code", "1INQ XTAL",
             [](PacedSesame& m, int v) { m.Set("1INQ XTAL", v % 2 ? "LIF   ON" : "PET   ON"); },
             [] {
                 std::string crystal;
                 SESAMEGetCrystalPosition(1, crystal);
                 return crystal == "LIF" ? 1.0 : crystal == "PET" ? 0.0 : -1.0;
             },
             [](int v) { return v % 2; }, {"1INQ XTAL"}},
            // The baseline and, 2 V above it, the window: a window that
            // took the baseline's reply shows in the thousands.
            {"a PHA setting", "INQ BASELI",
             [](PacedSesame& m, int v) {
                 m.Set("INQ BASELI", std::to_string(v % 1000) + ".50");
                 m.Set("INQ WINDOW", std::to_string(v % 1000 + 2) + ".50");
             },
             [] {
                 PHASettings pha;
                 SESAMEGetPHAParameters(1, pha);
                 return static_cast<double>(pha.baseline) + 1000.0 * (pha.window - pha.baseline);
             },
             [](int v) { return static_cast<double>(static_cast<float>(v % 1000 + 0.5)) + 2000.0; },
             {"INQ BASELI", "INQ WINDOW"}},
            // A move, polled until its status says done, then read back.
            {"a move", "STATUS 1", [this](PacedSesame&, int v) { moveTarget_ = v; },
             [this] {
                 SESAMEMoveMotor(1, static_cast<float>(moveTarget_));
                 for (int poll = 0; !SESAMEGetMotorStatus(1); ++poll)
                     if (poll == 1000) {
                         ADD_FAILURE() << "the move never ended";
                         return -1.0;
                     }
                 return static_cast<double>(SESAMEGetMotorPosition(1));
             },
             [](int v) { return v; }, {"STATUS 1", "1INQ SP"}},
        };
    }

    int moveTarget_ = 0;
};

TEST_F(SesameResyncTest, AReadNotAnsweredWholeNeverAnswersALaterOne) {
    ExpectEveryFateSettled<PacedSesame>(Kinds(), model, next, op(), [this] {
        SESAMECloseInterface();
        EXPECT_EQ(model.AutoBlank(), "Y");
        SESAMEInitInterface();
        EXPECT_EQ(Sesame.SESAMEAutoBlankSetting, "Y");
    });
    SESAMECloseInterface();
    EXPECT_TRUE(op().boxes.empty()) << op().boxes.front().text;
    EXPECT_EQ(model.AutoBlank(), "Y");
}

}  // namespace
}  // namespace tarvelin::test
