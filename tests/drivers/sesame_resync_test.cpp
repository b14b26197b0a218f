// A SESAME read whose reply was lost, came late, was stopped mid-read or came
// in pieces never hands its reply to a later read: after each, every read of
// every kind takes the value its own command was answered with.

#include <gtest/gtest.h>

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
    void Arm(std::string command, Fate fate) {
        std::lock_guard lock(mutex_);
        armed_ = {std::move(command), fate};
    }

    std::optional<std::string> Answer(const std::string& line) {
        std::lock_guard lock(mutex_);
        const std::string command = line.substr(0, line.size() - 1);
        const auto it = replies_.find(command);
        if (it == replies_.end()) return std::nullopt;
        const std::string reply = it->second + "\r";
        std::optional<PacedReplies::Reply> shaped = PacedReplies::Now(reply);
        if (armed_ && armed_->first == command) {
            shaped = Shaped(armed_->second, reply, 0, static_cast<std::int64_t>(kSerialReplySeconds * 1000), 50);
            armed_.reset();
        }
        if (shaped) paced_.Queue(std::move(*shaped));
        return std::nullopt;
    }

private:
    PacedReplies& paced_;
    std::mutex mutex_;
    std::map<std::string, std::string> replies_{
        {"INQ AUTOBL", "Y"}, {"STATUS 1", "0"}, {"1INQ PRTIME", "PRTIME ... 10.00"}, {"INQ WINDOW", "3.00"}};
    std::optional<std::pair<std::string, Fate>> armed_;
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
    static std::vector<Kind> Kinds() {
        return {
            {"a motor position", "1INQ SP", [](PacedSesame& m, int v) { m.Set("1INQ SP", std::to_string(v) + ".5"); },
             [] { return static_cast<double>(SESAMEGetMotorPosition(1)); }, [](int v) { return v + 0.5; }},
            {"a count", "1INQ PRCNT", [](PacedSesame& m, int v) { m.Set("1INQ PRCNT", "COUNTS " + EightWide(v)); },
             [] {
                 double counts = -1;
                 float elapsed = 0;
                 SESAMEGetCounts(1, counts, elapsed);
                 return counts;
             },
             [](int v) { return v; }},
            {"the beam current", "INQ BECUR1",
             [](PacedSesame& m, int v) { m.Set("INQ BECUR1", std::to_string(v) + ".25"); },
             [] {
                 float current = 0;
                 SESAMEGetFaraday(current);
                 return static_cast<double>(current);
             },
             [](int v) { return static_cast<double>(static_cast<float>(v + 0.25)); }},
            // The crystals alternate, so that a read one behind takes the other.
            {"a crystal code", "1INQ XTAL",
             [](PacedSesame& m, int v) { m.Set("1INQ XTAL", v % 2 ? "LIF   ON" : "PET   ON"); },
             [] {
                 std::string crystal;
                 SESAMEGetCrystalPosition(1, crystal);
                 return crystal == "LIF" ? 1.0 : crystal == "PET" ? 0.0 : -1.0;
             },
             [](int v) { return v % 2; }},
            {"a PHA setting", "INQ BASELI",
             [](PacedSesame& m, int v) { m.Set("INQ BASELI", std::to_string(v % 1000) + ".50"); },
             [] {
                 PHASettings pha;
                 SESAMEGetPHAParameters(1, pha);
                 return static_cast<double>(pha.baseline);
             },
             [](int v) { return static_cast<double>(static_cast<float>(v % 1000 + 0.5)); }},
        };
    }

};

TEST_F(SesameResyncTest, AReadNotAnsweredWholeNeverAnswersALaterOne) {
    ExpectEveryFateSettled<PacedSesame>(Kinds(), model, next, op(), [](const Kind& kind) {
        return "No reply from the SESAME controller to " + kind.command;
    });
}

}  // namespace
}  // namespace tarvelin::test
