// A Tracor read whose reply was lost, came late, was stopped mid-read, came
// in pieces or twice, or was still owed when the interface was closed and
// opened again, never hands its reply to a later read: after each, every
// read of every kind takes the value its own command was answered with, or
// is refused naming its command while the line settles.

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <functional>
#include <mutex>

#include "drivers/tracor/tracor.h"
#include "paced_serial_fixture.h"

namespace tarvelin::test {
namespace {

constexpr std::int64_t kCountMs = 1000;  // the count time of every count read here

// The controller: variables by device and variable, the counts of the next
// count, and the fate of the next reply to one kind of command.
class PacedTracor {
public:
    explicit PacedTracor(PacedReplies& paced) : paced_(paced) {}

    void Set(int device, int variable, float value) {
        std::lock_guard lock(mutex_);
        vars_[{device, variable}] = value;
    }
    void SetPoints(int points) {
        std::lock_guard lock(mutex_);
        points_ = points;
    }
    void SetCounts(float counts) {
        std::lock_guard lock(mutex_);
        counts_ = counts;
    }
    // The next commands whose body begins with `prefix` meet `fates`, in turn.
    void Arm(std::string prefix, const std::vector<Fate>& fates) {
        std::lock_guard lock(mutex_);
        armedPrefix_ = std::move(prefix);
        armed_.assign(fates.begin(), fates.end());
    }

    std::optional<std::string> Answer(const std::string& frame) {
        std::lock_guard lock(mutex_);
        const std::string body = frame.substr(2);
        const auto at = [&](std::size_t i) { return static_cast<unsigned char>(body[i]); };
        const int cmd = at(0);
        std::string reply;
        std::int64_t due = 0;
        switch (cmd) {
            case 5:
                reply = TRACORFrame(Bytes({5, 1}) + TRACOREncodeReal(vars_[{at(1), at(2)}]));
                break;
            case 6:
                vars_[{at(1), at(2)}] = TRACORDecodeReal(body.substr(3, 4));
                reply = TRACORFrame(Bytes({6, 1}));
                break;
            case 2:
            case 9:
                reply = TRACORFrame(Bytes({cmd}));
                break;
            default:
                if (at(1) == 3) {
                    // A peak search: its points, each a dwell after the one
                    // before, then its centroid; each search's values its own.
                    const auto dwell = static_cast<std::int64_t>(TRACORDecodeReal(body.substr(10, 4)) * 1000);
                    const float base = 1000.0f * static_cast<float>(++searches_);
                    PacedReplies::Reply r;
                    for (int i = 1; i <= points_; ++i)
                        r.pieces.push_back({dwell, TRACORFrame(Bytes({cmd, 1}) + TRACOREncodeReal(base + i))});
                    r.pieces.push_back({dwell, TRACORFrame(Bytes({cmd + 8, 1}) + TRACOREncodeReal(base + 500))});
                    paced_.Queue(std::move(r));
                    return std::nullopt;
                }
                if (at(1) == 7) {
                    // A spectrometer is where it was sent once it answers.
                    vars_[{cmd - 8, 1}] = TRACORDecodeReal(body.substr(3, 4));
                    reply = TRACORFrame(Bytes({cmd, 1}));
                } else if (at(1) == 1) {
                    reply = TRACORFrame(Bytes({cmd, 1}) + TRACOREncodeReal(counts_));
                    due = kCountMs;
                } else {
                    reply = TRACORFrame(Bytes({cmd, 1}));
                }
        }
        std::optional<PacedReplies::Reply> shaped = PacedReplies::After(due, reply);
        if (!armed_.empty() && body.compare(0, armedPrefix_.size(), armedPrefix_) == 0) {
            shaped = Shaped(armed_.front(), reply, due, static_cast<std::int64_t>(kSerialReplySeconds * 1000), 50);
            armed_.pop_front();
        }
        if (shaped) paced_.Queue(std::move(*shaped));
        return std::nullopt;
    }

private:
    PacedReplies& paced_;
    std::mutex mutex_;
    std::map<std::pair<int, int>, float> vars_{{{255, 10}, 1}, {{16, 11}, 1}, {{17, 11}, 2}};
    float counts_ = 0;
    int points_ = 0;
    int searches_ = 0;
    std::string armedPrefix_;
    std::deque<Fate> armed_;
};

class TracorResyncTest : public PacedSerialTest<PacedTracor, CountedFrame> {
protected:
    void SetUp() override {
        SerialDriverTest::SetUp();
        Tracor = {};
        StartPaced(4, TRACORInitInterface);
    }

    // One kind of read: the body its command begins with, how the controller
    // is given the value a read is to find, and the read with what it took.
    using Kind = PacedReadKind<PacedTracor>;
    std::vector<Kind> Kinds() {
        return {
            {"a motor position", Bytes({5, 16, 1}), [](PacedTracor& m, int v) { m.Set(16, 1, static_cast<float>(v)); },
             [] { return static_cast<double>(TRACORGetMotorPosition(1)); }, [](int v) { return v; },
             {"the read of variable 1 of device 16"}},
            {"a count", Bytes({24, 1}), [](PacedTracor& m, int v) { m.SetCounts(static_cast<float>(v)); },
             [this] {
                 TRACORStartCounts(1, kCountMs / 1000.0f);
                 double counts = -1;
                 float elapsed = 0;
                 const auto until = clock().Milliseconds() + 60000;
                 while (!TRACORGetCounts(1, counts, elapsed)) {
                     SerialLinkAwaitBytes(kSerialLookMilliseconds);
                     PumpEvents();
                     if (clock().Milliseconds() > until) {
                         ADD_FAILURE() << "the count never ended";
                         return -1.0;
                     }
                 }
                 return counts;
             },
             [](int v) { return v; }, {"the count on scaler  1"}},
            {"the beam current", Bytes({5, 0, 2}), [](PacedTracor& m, int v) { m.Set(0, 2, static_cast<float>(v)); },
             [] {
                 float current = 0;
                 TRACORGetFaraday(current);
                 return static_cast<double>(current);
             },
             [](int v) { return static_cast<double>(static_cast<float>(v) / 1000); },
             {"the read of variable 2 of device 0"}},
            {"a crystal code", Bytes({5, 16, 11}),
             [](PacedTracor& m, int v) { m.Set(16, 11, static_cast<float>(v % kTracorCrystalCodes + 1)); },
             [] { return static_cast<double>(TRACORVariableRead(16, 11)); },
             [](int v) { return v % kTracorCrystalCodes + 1; }, {"the read of variable 11 of device 16"}},
            // The baseline and, 2 V above it, the window: a window that
            // took the baseline's reply shows in the thousands.
            {"a PHA setting", Bytes({5, 16, 7}),
             [](PacedTracor& m, int v) {
                 m.Set(16, 7, static_cast<float>(v) / 8);
                 m.Set(16, 8, static_cast<float>(v) / 8 + 2);
             },
             [] {
                 PHASettings pha;
                 TRACORGetPHAParameters(1, pha);
                 return static_cast<double>(pha.baseline) + 1000.0 * (pha.window - pha.baseline);
             },
             [](int v) { return static_cast<double>(static_cast<float>(v) / 8) + 2000.0; },
             {"the read of variable 7 of device 16", "the read of variable 8 of device 16"}},
            // The move is polled until its status comes; one that does not
            // come within half a minute is stopped, as the operator would.
            {"a move", Bytes({24, 7}), [this](PacedTracor&, int v) { moveTarget_ = v; },
             [this] {
                 TRACORMoveMotor(1, static_cast<float>(moveTarget_));
                 const auto until = clock().Milliseconds() + 30000;
                 while (!TRACORGetMotorStatus(1)) {
                     SerialLinkAwaitBytes(kSerialLookMilliseconds);
                     PumpEvents();
                     if (clock().Milliseconds() > until) Flags.AbortFlag = true;
                 }
                 return static_cast<double>(TRACORGetMotorPosition(1));
             },
             [](int v) { return v; }, {"the read of variable 1 of device 16"}, true},
        };
    }

    int moveTarget_ = 0;
};

TEST_F(TracorResyncTest, AReadNotAnsweredWholeNeverAnswersALaterOne) {
    ExpectEveryFateSettled<PacedTracor>(Kinds(), model, next, op(), [this] {
        // The start reads the crystals in place: ones it knows.
        model.Set(16, 11, 1);
        model.Set(17, 11, 2);
        TRACORCloseInterface();
        TRACORInitInterface();
    });
}

// A peak search given up part way still sends its remaining points, each a
// dwell apart (longer here than the reply time), and its centroid: the next
// search on the spectrometer goes out once the line is quiet of them, and
// records only its own points and centroid.
TEST_F(TracorResyncTest, ASearchGivenUpPartWayNeverHandsItsPointsToTheNext) {
    Restore<CountingState> counting{Counting};
    Restore<TracorState> tracor{Tracor};
    constexpr int kPoints = 6;
    Tracor.TracorROMPointCount[1] = kPoints;
    Tracor.TracorROMPointCount[2] = kPoints;
    model.SetPoints(kPoints);
    Counting.ScalerCountTimes[1] = 60;  // a dwell of 15 s
    const auto pollUntil = [this](const std::function<bool()>& done, const char* what) {
        const std::int64_t until = clock().Milliseconds() + 600000;
        while (!done()) {
            SerialLinkAwaitBytes(kSerialLookMilliseconds);
            if (clock().Milliseconds() > until) {
                ADD_FAILURE() << what << " never came";
                return;
            }
        }
    };
    TRACORROMStartPeak(1, 1);
    // Two points taken, the third awaited: the search is given up.
    pollUntil([] { return TRACORROMWaitPeak(1) || Tracor.TracorROMPointIndex[1] == 3; }, "the first two points");
    ASSERT_EQ(Tracor.TracorROMPointIndex[1], 3);
    TRACORROMStartPeak(1, 1);
    pollUntil([] { return TRACORROMWaitPeak(1); }, "the second search's centroid");
    EXPECT_TRUE(op().boxes.empty()) << op().boxes.front().text;
    for (int i = 1; i <= kPoints; ++i) EXPECT_EQ(Tracor.TracorROMPointValues[1][i], 2000.0f + i) << "point " << i;
    EXPECT_EQ(ROMPeakPositions[1], 2500.0f);
}

}  // namespace
}  // namespace tarvelin::test
