// A SESAME read whose reply was lost (for good, or followed by a stray
// line), came late, was stopped mid-read, came in pieces or twice, or was
// still owed when the interface was closed and opened again, and a count
// ended by the operator's stop, never hand a reply to a later read: after
// each, every read of every kind takes the value its own command was
// answered with, or is refused naming its command while the line settles,
// no more than once for each command abandoned; and the automatic blanking
// setting the interface restores at its close is the one the controller
// held.

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <mutex>

#include "drivers/sesame/sesame.h"
#include "instrument/realtime.h"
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
        strayForCheck_.reset();
    }
    std::string AutoBlank() {
        std::lock_guard lock(mutex_);
        return replies_["INQ AUTOBL"];
    }
    // The next reply to `command` waits while the operator stops, 2 s after
    // it was asked; "STOP ALL" then sends it at once (`answers`) or never.
    void PeakAt(std::string position) {
        std::lock_guard lock(mutex_);
        peakAt_ = std::move(position);
    }
    void HoldForStop(std::string command, bool answers) {
        std::lock_guard lock(mutex_);
        heldCommand_ = std::move(command);
        answersStop_ = answers;
    }

    std::optional<std::string> Answer(const std::string& line) {
        std::lock_guard lock(mutex_);
        const std::string command = line.substr(0, line.size() - 1);
        // The controller keeps what it is told: the automatic blanking, and
        // where spectrometer 1 was sent.
        if (command.rfind("AUTOBL ", 0) == 0) replies_["INQ AUTOBL"] = command.substr(7);
        if (command.rfind("1SP ", 0) == 0) replies_["1INQ SP"] = command.substr(4);
        // A peak search ends where the peak is.
        if (command == "1PEAK") replies_["1INQ SP"] = peakAt_;
        if (command == "STOP ALL" && paced_.Cancel(kHeldTag) && answersStop_)
            paced_.Queue(PacedReplies::Now(held_));
        const auto it = replies_.find(command);
        if (it == replies_.end()) return std::nullopt;
        const std::string reply = it->second + "\r";
        std::optional<PacedReplies::Reply> shaped = PacedReplies::Now(reply);
        if (!heldCommand_.empty() && heldCommand_ == command) {
            // Held far past the reply time, until the stop takes it back.
            held_ = reply;
            shaped = PacedReplies::After(1000 * kSerialReplyMs, reply);
            shaped->tag = kHeldTag;
            heldCommand_.clear();
            paced_.StopIn(2000);
        } else if (command == kCheck && strayForCheck_) {
            shaped = CheckReplyWithStray(strayForCheck_->first, reply, strayForCheck_->second, 50);
            strayForCheck_.reset();
        } else if (!armed_.empty() && armedCommand_ == command) {
            const Fate fate = armed_.front();
            shaped = Shaped(fate, reply, 0, kSerialReplyMs, 50);
            if (!shaped) shaped = StraysInPlace(fate, Stray(reply), 0, kSerialReplyMs, 50);
            if (StrayBehindCheck(fate)) strayForCheck_.emplace(fate, Stray(reply));
            strayBehindNext_ = strayBehindNext_ || fate == Fate::LostThenStray;
            armed_.pop_front();
        } else if (strayBehindNext_ && armedCommand_ == command) {
            // A line of the shape of a value that no command asked for.
            shaped->pieces.push_back({50, "66666.5\r"});
            strayBehindNext_ = false;
        }
        if (shaped) paced_.Queue(std::move(*shaped));
        return std::nullopt;
    }

private:
    // The line check's inquiry.
    static constexpr const char* kCheck = "INQ AUTOBL";
    // A line of the shape of `reply` that no command asked for: its digits
    // 4s; a status the error number -4.
    static std::string Stray(std::string reply) {
        if (reply == "0\r") return "-4\r";
        for (char& c : reply)
            if (c >= '0' && c <= '9') c = '4';
        return reply;
    }

    PacedReplies& paced_;
    std::mutex mutex_;
    std::map<std::string, std::string> replies_{
        {"INQ AUTOBL", "Y"}, {"STATUS 1", "0"}, {"1INQ PRTIME", "PRTIME ... 10.00"}, {"INQ WINDOW", "3.00"}};
    static constexpr int kHeldTag = 1;
    std::string armedCommand_;
    std::deque<Fate> armed_;
    bool strayBehindNext_ = false;
    // The stray the next check's reply brings, and how.
    std::optional<std::pair<Fate, std::string>> strayForCheck_;
    std::string peakAt_;
    std::string heldCommand_;
    std::string held_;
    bool answersStop_ = false;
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
            // A peak search, polled until its status says done, then the
            // position it found read back.
            {"a peak search", "STATUS 1", [](PacedSesame& m, int v) { m.PeakAt(std::to_string(v) + ".75"); },
             [] {
                 SESAMEROMStartPeak(1);
                 for (int poll = 0; !SESAMEROMWaitPeak(1); ++poll)
                     if (poll == 1000) {
                         ADD_FAILURE() << "the peak search never ended";
                         return -1.0;
                     }
                 return static_cast<double>(SESAMEGetMotorPosition(1));
             },
             [](int v) { return v + 0.75; }, {"STATUS 1", "1INQ SP"}},
        };
    }
    std::function<void()> Reopen() {
        return [this] {
            SESAMECloseInterface();
            EXPECT_EQ(model.AutoBlank(), "Y");
            SESAMEInitInterface();
            EXPECT_EQ(Sesame.SESAMEAutoBlankSetting, "Y");
        };
    }

    int moveTarget_ = 0;
};

TEST_F(SesameResyncTest, AReadNotAnsweredWholeNeverAnswersALaterOne) {
    ExpectEveryFateSettled<PacedSesame>(Kinds(), model, next, op(), Reopen());
    SESAMECloseInterface();
    EXPECT_TRUE(op().boxes.empty()) << op().boxes.front().text;
    EXPECT_EQ(model.AutoBlank(), "Y");
}

// A count ended by the operator's stop while the driver awaited the
// counter's state: the stop, through the counters' dispatcher, settles the
// reply it abandoned, whether the controller answers it once stopped or
// never, so that the first count after it (and every read after that) takes
// its own replies, at once and without a refusal.
TEST_F(SesameResyncTest, ACountEndedByStopHandsNothingToTheNextCount) {
    Flags.RealTimeMode = true;
    auto saved = SetInterfaceDriver(3, MakeSesameDriver());
    struct Case {
        const char* name;
        bool answers;
        bool reopen;
    } cases[] = {
        {"a controller silent on a stopped count", false, false},
        {"a controller that answers a stopped count", true, false},
        {"silent, reopened", false, true},
        {"answers, reopened", true, true},
    };
    std::vector<Kind> kinds = Kinds();
    std::stable_partition(kinds.begin(), kinds.end(), [](const Kind& k) { return std::string(k.name) == "a count"; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Kind& count = kinds.front();
        model.HoldForStop("STATUS 1", c.answers);
        count.set(model, next++);
        op().boxes.clear();
        EXPECT_THROW(count.read(), Abort);
        EXPECT_TRUE(op().boxes.empty()) << op().boxes.front().text;
        // As the stop does: the flag down, then the counters stopped.
        Flags.AbortFlag = false;
        const std::int64_t stopped = clock().Milliseconds();
        EXPECT_NO_THROW(RealTimeStopAllCounters());
        EXPECT_TRUE(op().boxes.empty()) << op().boxes.front().text;
        // Bounded: the reply time, and the quiet behind the check of the
        // line, at most.
        EXPECT_LE(clock().Milliseconds() - stopped, kSerialReplyMs + kSerialQuietAfterCheckMs + 1000);
        ExpectSettledAfterAbandoned(kinds, model, next, op(), Reopen(), c.reopen, 0);
    }
    SetInterfaceDriver(3, std::move(saved));
    Flags.RealTimeMode = false;
}

}  // namespace
}  // namespace tarvelin::test
