// A Tracor read whose reply was lost (for good, or followed by a stray
// frame), came late, was stopped mid-read, came in pieces or twice, or was
// still owed when the interface was closed and opened again; a peak search
// given up part way or refused for a garbled point; a count ended by the
// operator's stop: none of them hands a reply to a later read. After each,
// every read of every kind takes the value its own command was answered
// with, or is refused naming its command while the line settles, no more
// than once for each command abandoned.

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <functional>
#include <mutex>

#include "base/run_lists.h"
#include "drivers/tracor/tracor.h"
#include "instrument/realtime.h"
#include "paced_serial_fixture.h"

namespace tarvelin::test {
namespace {

// The controller: variables by device and variable, the counts of the next
// count, and the fate of the next reply to one kind of command. A count
// answers at the end of its count time; stopped (variable 14 of device 255),
// it answers at once or never, as the controller is set. A peak search sends
// its points, each a dwell after the one before, then its centroid, while
// it answers other commands meanwhile.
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
    // A stopped count answers at once with the counts so far, or never.
    void AnswerStoppedCounts(bool answers) {
        std::lock_guard lock(mutex_);
        answersStop_ = answers;
    }
    // Point `point` of the next search comes garbled into `value`.
    void GarbleNextSearchPoint(int point, float value) {
        std::lock_guard lock(mutex_);
        garbledPoint_ = point;
        garbledValue_ = value;
    }
    // The next commands whose body begins with `prefix` meet `fates`, in turn.
    void Arm(std::string prefix, const std::vector<Fate>& fates) {
        std::lock_guard lock(mutex_);
        armedPrefix_ = std::move(prefix);
        armed_.assign(fates.begin(), fates.end());
        strayForCheck_.reset();
    }

    std::optional<std::string> Answer(const std::string& frame) {
        std::lock_guard lock(mutex_);
        const std::string body = frame.substr(2);
        const auto at = [&](std::size_t i) { return static_cast<unsigned char>(body[i]); };
        const int cmd = at(0);
        std::string reply;
        std::int64_t due = 0;
        int tag = 0;
        switch (cmd) {
            case 5:
                reply = TRACORFrame(Bytes({5, 1}) + TRACOREncodeReal(vars_[{at(1), at(2)}]));
                break;
            case 6:
                vars_[{at(1), at(2)}] = TRACORDecodeReal(body.substr(3, 4));
                if (at(1) == 255 && at(2) == 14) Stop(static_cast<int>(vars_[{255, 14}]));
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
                    for (int i = 1; i <= points_; ++i) {
                        const float value = i == garbledPoint_ ? garbledValue_ : base + static_cast<float>(i);
                        r.pieces.push_back({dwell, TRACORFrame(Bytes({cmd, 1}) + TRACOREncodeReal(value))});
                    }
                    garbledPoint_ = 0;
                    r.pieces.push_back({dwell, TRACORFrame(Bytes({cmd + 8, 1}) + TRACOREncodeReal(base + 500))});
                    paced_.Queue(std::move(r), true);
                    return std::nullopt;
                }
                if (at(1) == 7) {
                    // A spectrometer is where it was sent once it answers.
                    vars_[{cmd - 8, 1}] = TRACORDecodeReal(body.substr(3, 4));
                    reply = TRACORFrame(Bytes({cmd, 1}));
                } else if (at(1) == 2) {
                    // The crystal is in place once it answers, its code the status.
                    vars_[{cmd - 8, 11}] = static_cast<float>(at(2));
                    reply = TRACORFrame(Bytes({cmd, at(2)}));
                } else if (at(1) == 1) {
                    reply = TRACORFrame(Bytes({cmd, 1}) + TRACOREncodeReal(counts_));
                    due = static_cast<std::int64_t>(std::lround(TRACORDecodeReal(body.substr(2, 4)) * 1000));
                    tag = cmd;
                } else {
                    reply = TRACORFrame(Bytes({cmd, 1}));
                }
        }
        std::optional<PacedReplies::Reply> shaped = PacedReplies::After(due, reply);
        const bool armedCommand = body.compare(0, armedPrefix_.size(), armedPrefix_) == 0;
        if (cmd == kCheck && strayForCheck_) {
            shaped = CheckReplyWithStray(strayForCheck_->first, reply, strayForCheck_->second, 50);
            strayForCheck_.reset();
        } else if (!armed_.empty() && armedCommand) {
            const Fate fate = armed_.front();
            shaped = Shaped(fate, reply, due, kSerialReplyMs, 50);
            if (!shaped) shaped = StraysInPlace(fate, Stray(reply), due, kSerialReplyMs, 50);
            if (StrayBehindCheck(fate)) strayForCheck_.emplace(fate, Stray(reply));
            strayBehindNext_ = strayBehindNext_ || fate == Fate::LostThenStray;
            armed_.pop_front();
        } else if (strayBehindNext_ && armedCommand && shaped) {
            shaped->pieces.push_back({50, Stray(reply)});
            strayBehindNext_ = false;
        }
        if (shaped) {
            shaped->tag = tag;
            paced_.Queue(std::move(*shaped));
        }
        return std::nullopt;
    }

private:
    // The line check's command: remote mode.
    static constexpr int kCheck = 2;
    // A frame of the shape of `reply` that no command asked for: a value of
    // its own where the reply has one.
    static std::string Stray(const std::string& reply) {
        if (reply.size() != 8) return reply;
        return reply.substr(0, 4) + TRACOREncodeReal(66666);
    }
    // The device `device` stops: a count under way answers now or never.
    void Stop(int device) {
        if (device < 16) return;
        const int cmd = 23 + (device - 15);
        if (paced_.Cancel(cmd) && answersStop_)
            paced_.Queue(PacedReplies::Now(TRACORFrame(Bytes({cmd, 1}) + TRACOREncodeReal(counts_ / 2))));
    }

    PacedReplies& paced_;
    std::mutex mutex_;
    std::map<std::pair<int, int>, float> vars_{{{255, 10}, 1}, {{16, 11}, 1}, {{17, 11}, 2}};
    float counts_ = 0;
    int points_ = 0;
    int searches_ = 0;
    int garbledPoint_ = 0;
    float garbledValue_ = 0;
    bool answersStop_ = false;
    bool strayBehindNext_ = false;
    // The stray the next check's reply brings, and how.
    std::optional<std::pair<Fate, std::string>> strayForCheck_;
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
                 TRACORStartCounts(1, countSeconds_);
                 double counts = -1;
                 float elapsed = 0;
                 const auto until = clock().Milliseconds() + 200000;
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
            // A crystal change, polled until its status comes, then the code
            // in place read back; the crystals alternate.
            {"a crystal change", Bytes({24, 2}), [this](PacedTracor&, int v) { crystalCode_ = v % 2 + 1; },
             [this] {
                 TRACORChangeCrystal(1, TracorCrystalCodes()[static_cast<std::size_t>(crystalCode_)]);
                 const auto until = clock().Milliseconds() + 30000;
                 while (!TRACORGetCrystalStatus(1)) {
                     SerialLinkAwaitBytes(kSerialLookMilliseconds);
                     PumpEvents();
                     if (clock().Milliseconds() > until) Flags.AbortFlag = true;
                 }
                 return static_cast<double>(TRACORVariableRead(16, 11));
             },
             [](int v) { return v % 2 + 1; }, {"the read of variable 11 of device 16"}, true},
        };
    }
    // The kinds with the count first, then the others, as an operator's next
    // commands after a search or a stop would be.
    std::vector<Kind> CountFirst() {
        std::vector<Kind> kinds = Kinds();
        std::stable_partition(kinds.begin(), kinds.end(), [](const Kind& k) { return std::string(k.name) == "a count"; });
        return kinds;
    }
    // Closes the interface and opens it again; the start reads the crystals
    // in place: ones it knows.
    void Reopen() {
        model.Set(16, 11, 1);
        model.Set(17, 11, 2);
        TRACORCloseInterface();
        TRACORInitInterface();
    }
    // Polls `done` on the driven clock; false, with a failure, when it never is.
    bool PollUntil(const std::function<bool()>& done, const char* what) {
        const std::int64_t until = clock().Milliseconds() + 600000;
        while (!done()) {
            SerialLinkAwaitBytes(kSerialLookMilliseconds);
            PumpEvents();
            if (clock().Milliseconds() > until) {
                ADD_FAILURE() << what << " never came";
                return false;
            }
        }
        return true;
    }

    int moveTarget_ = 0;
    int crystalCode_ = 1;
    float countSeconds_ = 1;
};

TEST_F(TracorResyncTest, AReadNotAnsweredWholeNeverAnswersALaterOne) {
    ExpectEveryFateSettled<PacedTracor>(Kinds(), model, next, op(), [this] { Reopen(); });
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

// A peak search given up after two of its six points, its dwell (15 s)
// longer than the reply time, keeps sending the rest at its own pace, across
// later commands and a close and reopen: the counts, positions, crystal
// changes and moves after it each take their own reply; none takes a point.
TEST_F(TracorResyncTest, ASearchGivenUpPartWayHandsNoPointToTheCommandsAfterIt) {
    Restore<CountingState> counting{Counting};
    constexpr int kPoints = 6;
    model.SetPoints(kPoints);
    struct Case {
        const char* name;
        float countSeconds;
        bool reopen;
    } cases[] = {
        {"10 s counts", 10, false},
        {"10 s counts, reopened", 10, true},
        {"30 s counts", 30, false},
        {"30 s counts, reopened", 30, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tracor.TracorROMPointCount[1] = kPoints;
        Counting.ScalerCountTimes[1] = 60;  // a dwell of 15 s
        countSeconds_ = c.countSeconds;
        TRACORROMStartPeak(1, 1);
        // Two points taken, the third awaited: the search is given up.
        ASSERT_TRUE(PollUntil([] { return TRACORROMWaitPeak(1) || Tracor.TracorROMPointIndex[1] == 3; },
                              "the first two points"));
        ASSERT_EQ(Tracor.TracorROMPointIndex[1], 3);
        ExpectSettledAfterAbandoned(CountFirst(), model, next, op(), [this] { Reopen(); }, c.reopen, 1);
    }
}

// A point of a search that decodes to a finite number beyond any counter is
// refused, naming the point and the search, and never stored; the points
// the search still sends after it answer no later command.
TEST_F(TracorResyncTest, AGarbledSearchPointIsRefusedNamingThePointAndTheSearch) {
    Restore<CountingState> counting{Counting};
    constexpr int kPoints = 6;
    model.SetPoints(kPoints);
    for (const bool reopen : {false, true}) {
        SCOPED_TRACE(reopen ? "reopened" : "not reopened");
        Tracor.TracorROMPointCount[1] = kPoints;
        Counting.ScalerCountTimes[1] = 60;  // a dwell of 15 s
        Tracor.TracorROMPointValues[1][3] = -1;
        model.GarbleNextSearchPoint(3, -9.3e18f);
        TRACORROMStartPeak(1, 1);
        op().boxes.clear();
        EXPECT_THROW(PollUntil([] { return TRACORROMWaitPeak(1); }, "the garbled point"), Abort);
        Flags.AbortFlag = false;
        ASSERT_EQ(op().boxes.size(), 1u);
        EXPECT_EQ(op().boxes.front().title, "TRACORROMWaitPeak");
        EXPECT_NE(op().boxes.front().text.find("Point 3 of the peak search of spectrometer 1 holds"),
                  std::string::npos)
            << op().boxes.front().text;
        EXPECT_EQ(Tracor.TracorROMPointValues[1][3], -1.0f) << "the garbled point was stored";
        ExpectSettledAfterAbandoned(CountFirst(), model, next, op(), [this] { Reopen(); }, reopen, 1, 1);
    }
}

// A count ended by the operator's stop: the stop, through the counters'
// dispatcher, settles what the count owed, whether the controller answers a
// stopped count at once or never, so that the first count after it (and
// every read after that) takes its own reply.
TEST_F(TracorResyncTest, ACountEndedByStopHandsNothingToTheNextCount) {
    Flags.RealTimeMode = true;
    auto saved = SetInterfaceDriver(4, MakeTracorDriver());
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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model.AnswerStoppedCounts(c.answers);
        model.SetCounts(static_cast<float>(next++));
        countSeconds_ = 20;
        TRACORStartCounts(1, countSeconds_);
        const std::int64_t stopAt = clock().Milliseconds() + 2000;
        double counts = 0;
        float elapsed = 0;
        EXPECT_THROW(PollUntil(
                         [&] {
                             if (clock().Milliseconds() >= stopAt) Flags.AbortFlag = true;
                             return TRACORGetCounts(1, counts, elapsed);
                         },
                         "the stop"),
                     Abort);
        // As the stop does: the flag down, then the counters stopped.
        Flags.AbortFlag = false;
        const std::int64_t stopped = clock().Milliseconds();
        op().boxes.clear();
        EXPECT_NO_THROW(RealTimeStopAllCounters());
        EXPECT_TRUE(op().boxes.empty()) << op().boxes.front().text;
        // Bounded: the reply time, and the quiet behind the check of the
        // line, at most; not the rest of the count.
        EXPECT_LE(clock().Milliseconds() - stopped, kSerialReplyMs + kSerialQuietAfterCheckMs + 1000);
        countSeconds_ = 1;
        ExpectSettledAfterAbandoned(CountFirst(), model, next, op(), [this] { Reopen(); }, c.reopen, 0);
    }
    SetInterfaceDriver(4, std::move(saved));
    Flags.RealTimeMode = false;
}

}  // namespace
}  // namespace tarvelin::test
