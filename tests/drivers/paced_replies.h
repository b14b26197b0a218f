#pragma once
// A controller that answers its commands in order, each reply when its time
// has come: at once, later on the driven clock, in pieces, or never. The
// peer's thread queues the replies as the commands arrive; the test's event
// pump hands them to the line, the first first, so that no reply overtakes
// one queued before it. A reply may also wait for the next command's reply
// and go out just ahead of it, and the operator's stop may be pressed while
// a reply is under way. An activity that answers in whole frames over a long
// time (a peak search's points) may go in the background: its frames go out
// between the other replies, never inside one; and a reply still queued
// may be taken back, as a controller does with the reply of an activity
// that was stopped.

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/errors.h"
#include "base/globals.h"
#include "support/scripted_operator.h"
#include "support/byte_peer.h"

namespace tarvelin::test {

class PacedReplies {
public:
    struct Piece {
        std::int64_t afterMs = 0;  // after the command came, or after the piece before
        std::string bytes;
    };
    struct Reply {
        std::vector<Piece> pieces;
        // Held until the next command's reply is queued, then sent ahead of it.
        bool aheadOfNext = false;
        // The operator stops this long after the reply's first piece went out.
        std::optional<std::int64_t> stopAfterMs;
        // What Cancel takes it back by; 0 none.
        int tag = 0;
    };

    static Reply Now(std::string bytes) { return {{{0, std::move(bytes)}}, false, std::nullopt}; }
    static Reply After(std::int64_t ms, std::string bytes) { return {{{ms, std::move(bytes)}}, false, std::nullopt}; }
    // One piece for each byte, `gapMs` apart.
    static Reply ByteByByte(const std::string& bytes, std::int64_t gapMs) {
        Reply r;
        for (char c : bytes) r.pieces.push_back({gapMs, std::string(1, c)});
        return r;
    }

    // The peer's thread: a command came and this is what answers it, in
    // turn with the others or, `background`, in turn with the background's.
    void Queue(Reply reply, bool background = false) {
        std::lock_guard lock(mutex_);
        (background ? background_ : queue_).push_back({std::move(reply), std::nullopt, 0});
    }
    // The peer's thread: takes back what is still to go of every reply
    // tagged `tag`; whether there was any.
    bool Cancel(int tag) {
        std::lock_guard lock(mutex_);
        bool any = false;
        for (auto* q : {&queue_, &background_})
            for (auto it = q->begin(); it != q->end();) {
                if (it->reply.tag == tag && it->piece < it->reply.pieces.size()) {
                    it = q->erase(it);
                    any = true;
                } else {
                    ++it;
                }
            }
        return any;
    }

    // The peer's thread: the operator stops `ms` after the next pass.
    void StopIn(std::int64_t ms) {
        std::lock_guard lock(mutex_);
        stopInMs_ = ms;
    }

    // The test's thread, on each pass of the event pump: sends what is due
    // at `nowMs`.
    void Pump(BytePeer& peer, std::int64_t nowMs) {
        std::vector<std::string> out;
        {
            std::lock_guard lock(mutex_);
            if (stopInMs_) stopAtMs_ = nowMs + *std::exchange(stopInMs_, std::nullopt);
            for (auto* q : {&queue_, &background_})
                for (Entry& e : *q)
                    if (!e.since) e.since = nowMs;  // the command came during this pass
            if (stopAtMs_ && nowMs >= *stopAtMs_) {
                Flags.AbortFlag = true;
                stopAtMs_.reset();
            }
            // A background frame goes only between the replies.
            if (queue_.empty() || queue_.front().piece == 0) Send(background_, nowMs, out);
            Send(queue_, nowMs, out);
        }
        for (const std::string& bytes : out) peer.Send(bytes);
    }

    bool Idle() {
        std::lock_guard lock(mutex_);
        return queue_.empty() && background_.empty() && !stopAtMs_ && !stopInMs_;
    }

private:
    struct Entry {
        Reply reply;
        std::optional<std::int64_t> since;
        std::size_t piece;
    };
    void Send(std::deque<Entry>& queue, std::int64_t nowMs, std::vector<std::string>& out) {
        while (!queue.empty()) {
            Entry& e = queue.front();
            if (e.reply.aheadOfNext && queue.size() == 1) break;
            if (e.piece >= e.reply.pieces.size()) {
                queue.pop_front();
                continue;
            }
            const Piece& p = e.reply.pieces[e.piece];
            if (!e.reply.aheadOfNext && nowMs < *e.since + p.afterMs) break;
            out.push_back(p.bytes);
            if (e.piece == 0 && e.reply.stopAfterMs) stopAtMs_ = nowMs + *e.reply.stopAfterMs;
            ++e.piece;
            e.since = nowMs;
            // One piece a pass at most while more of this reply is to come.
            if (e.piece < e.reply.pieces.size() && !e.reply.aheadOfNext) break;
        }
    }
    std::mutex mutex_;
    std::deque<Entry> queue_;
    std::deque<Entry> background_;
    std::optional<std::int64_t> stopAtMs_;
    std::optional<std::int64_t> stopInMs_;
};

}  // namespace tarvelin::test

namespace tarvelin::test {

// How the reply to the command a case is about goes wrong, or right. A
// stray is a line of the same shape and another value, which no command
// asked for.
enum class Fate {
    Lost,
    LostThenAheadOfNext,
    LostThenStray,  // lost for good; a stray comes right behind the next reply of the command
    // Lost for good; two strays come apart while the next command settles
    // the line, the first where the lost reply would have been.
    LostThenTwoStrays,
    // Lost for good; a stray comes behind the reply to the check of the line
    // the next command is settled by: in the same write, or a moment after.
    LostThenStrayWithCheck,
    LostThenStrayAfterCheck,
    Late,
    Slow,
    StopMidRead,
    SplitAtEveryByte,
    JustInside,
    Duplicated
};

// Whether the reply of a fate leaves its command abandoned: its wait runs
// out, or the operator stops it.
inline bool Abandons(Fate fate) {
    return fate != Fate::SplitAtEveryByte && fate != Fate::JustInside && fate != Fate::Duplicated;
}

// A case: the fates of the replies to the next commands of one kind, in
// turn, read one after the other; every case runs once as it is and once
// with the interface closed and opened again after them, while the last
// reply may still be owed (`reopen`: only so).
struct FateRow {
    std::vector<Fate> fates;
    const char* name;
    bool answered;  // each read takes its own reply; otherwise it takes it or is refused
    bool reopen = false;
};

inline const FateRow kFates[] = {
    {{Fate::Lost}, "lost", false},
    {{Fate::LostThenAheadOfNext}, "lost, then sent just ahead of the next reply", false},
    {{Fate::LostThenStray}, "lost for good, then a stray line behind the next reply", false},
    {{Fate::LostThenTwoStrays}, "lost for good, then two stray lines while the line settles", false},
    {{Fate::LostThenStrayWithCheck}, "lost for good, then a stray in the same write as the check's reply", false},
    {{Fate::LostThenStrayAfterCheck}, "lost for good, then a stray a moment after the check's reply", false},
    {{Fate::Late}, "late past the reply time", false},
    {{Fate::StopMidRead}, "stopped mid-read", false},
    {{Fate::SplitAtEveryByte}, "split at every byte", true},
    {{Fate::JustInside}, "just inside the reply time", true},
    {{Fate::Slow, Fate::Slow}, "two slow replies in a row", false},
    {{Fate::Late, Fate::Lost}, "a late reply followed by a lost one", false},
    {{Fate::Duplicated}, "a duplicated reply frame", true},
    {{Fate::Late}, "a reply owed when the interface is closed and reopened", false, true},
};

// The reply `bytes`, due `dueMs` after its command (the count time of a
// count, 0 otherwise), as the fate shapes it; nothing when it is lost.
inline std::optional<PacedReplies::Reply> Shaped(Fate fate, const std::string& bytes, std::int64_t dueMs,
                                                 std::int64_t replyMs, std::int64_t stepMs) {
    switch (fate) {
        case Fate::Lost:
        case Fate::LostThenStray:
        case Fate::LostThenTwoStrays:
        case Fate::LostThenStrayWithCheck:
        case Fate::LostThenStrayAfterCheck: return std::nullopt;
        case Fate::LostThenAheadOfNext: {
            PacedReplies::Reply r = PacedReplies::Now(bytes);
            r.aheadOfNext = true;
            return r;
        }
        case Fate::Late: return PacedReplies::After(dueMs + replyMs + 1000, bytes);
        // Late enough to come well inside the next command's reply time.
        case Fate::Slow: return PacedReplies::After(dueMs + replyMs + 2500, bytes);
        case Fate::StopMidRead: {
            const std::size_t half = bytes.size() / 2;
            PacedReplies::Reply r{
                {{dueMs + stepMs, bytes.substr(0, half)}, {2000, bytes.substr(half)}}, false, std::nullopt};
            r.stopAfterMs = 2 * stepMs;
            return r;
        }
        case Fate::SplitAtEveryByte: {
            PacedReplies::Reply r = PacedReplies::ByteByByte(bytes, stepMs);
            r.pieces.front().afterMs += dueMs;
            return r;
        }
        case Fate::JustInside: return PacedReplies::After(dueMs + replyMs - 500, bytes);
        // Sent again a pass of events later.
        case Fate::Duplicated: return PacedReplies::Reply{{{dueMs, bytes}, {stepMs, bytes}}, false, std::nullopt};
    }
    return std::nullopt;
}

// What a model sends in place of a reply `fate` lost, `reply` its shape and
// `stray` a line of that shape no command asked for: two strays, the first
// once the lost reply's wait ran out, while the next command settles.
inline std::optional<PacedReplies::Reply> StraysInPlace(Fate fate, const std::string& stray, std::int64_t dueMs,
                                                        std::int64_t replyMs, std::int64_t stepMs) {
    if (fate != Fate::LostThenTwoStrays) return std::nullopt;
    return PacedReplies::Reply{{{dueMs + replyMs + 10 * stepMs, stray}, {2 * stepMs, stray}}, false, std::nullopt};
}

// The reply to the check of the line, with the stray a case sends behind it.
inline PacedReplies::Reply CheckReplyWithStray(Fate fate, const std::string& check, const std::string& stray,
                                               std::int64_t stepMs) {
    if (fate == Fate::LostThenStrayWithCheck) return PacedReplies::Now(check + stray);
    return PacedReplies::Reply{{{0, check}, {stepMs, stray}}, false, std::nullopt};
}

inline bool StrayBehindCheck(Fate fate) {
    return fate == Fate::LostThenStrayWithCheck || fate == Fate::LostThenStrayAfterCheck;
}

// One kind of read a case is about: how the controller is given a value,
// how the driver reads it, and what the read must give.
template <class Model>
struct PacedReadKind {
    const char* name;
    std::string command;  // the command whose reply meets the case
    std::function<void(Model&, int)> set;
    std::function<double()> read;
    std::function<double(int)> expected;
    // What a refusal of the read names: the commands it sends.
    std::vector<std::string> names;
    // Its reply is only polled for: a reply that never comes ends the wait
    // by the operator's stop, without a box.
    bool polled = false;
};

// How one read ended.
enum class ReadEnd { Right, Refused, Wrong };

// Reads once: its own value, or a refusal that names one of its commands
// (or, `mayStop`, a stop without a box).
template <class Model>
ReadEnd ReadOnce(const PacedReadKind<Model>& kind, int value, ScriptedOperator& op, bool mayStop,
                 const std::string& where) {
    op.boxes.clear();
    double got = 0;
    try {
        got = kind.read();
    } catch (const Abort&) {
        bool named = false;
        for (const ShownBox& b : op.boxes)
            for (const std::string& n : kind.names) named = named || b.text.find(n) != std::string::npos;
        const bool stopped = op.boxes.empty() && (mayStop || kind.polled);
        EXPECT_TRUE(named || stopped) << where << " (" << kind.name
                                      << ") refused without naming its command: "
                                      << (op.boxes.empty() ? "stopped" : op.boxes.front().text);
        Flags.AbortFlag = false;
        return named || stopped ? ReadEnd::Refused : ReadEnd::Wrong;
    }
    EXPECT_EQ(got, kind.expected(value)) << where << " (" << kind.name << ")";
    EXPECT_TRUE(op.boxes.empty()) << where << ": " << op.boxes.front().text;
    return got == kind.expected(value) && op.boxes.empty() ? ReadEnd::Right : ReadEnd::Wrong;
}

// Reads of every kind in turn, each with a value of its own (`next` on),
// each taking its own value; a read of the first round may instead be
// refused by name (`refusalsFirstRound`), while the line settles what an
// earlier case left owed. The number of reads refused.
template <class Model>
int ExpectPacedReadsRight(const std::vector<PacedReadKind<Model>>& kinds, Model& model, int& next,
                          ScriptedOperator& op, int reads, bool refusalsFirstRound = false) {
    int refused = 0;
    for (int k = 0; k < reads; ++k) {
        const PacedReadKind<Model>& kind = kinds[static_cast<std::size_t>(k) % kinds.size()];
        const int value = next++;
        kind.set(model, value);
        const ReadEnd end = ReadOnce(kind, value, op, false, "read " + std::to_string(k));
        if (end != ReadEnd::Refused) continue;
        ++refused;
        if (!(refusalsFirstRound && static_cast<std::size_t>(k) < kinds.size()))
            ADD_FAILURE() << "read " << k << " (" << kind.name << ") refused once the line had settled: "
                          << (op.boxes.empty() ? "stopped" : op.boxes.front().text);
    }
    return refused;
}

// Closes the interface and opens it again through `reopen`: the start's own
// reads each take their own reply, so it shows no box.
inline void ExpectReopened(ScriptedOperator& op, const std::function<void()>& reopen) {
    op.boxes.clear();
    EXPECT_NO_THROW(reopen());
    EXPECT_TRUE(op.boxes.empty()) << "the reopen: " << op.boxes.front().text;
    Flags.AbortFlag = false;
}

// After a command was abandoned `abandoned` times (and the interface closed
// and opened again, `reopen`): 20 reads of every kind each take their own
// reply or are refused naming their command, and no more reads are refused,
// with `refusedSoFar` of the abandoned commands' own, than commands were
// abandoned.
template <class Model>
void ExpectSettledAfterAbandoned(const std::vector<PacedReadKind<Model>>& kinds, Model& model, int& next,
                                 ScriptedOperator& op, const std::function<void()>& reopen, bool withReopen,
                                 int abandoned, int refusedSoFar = 0) {
    if (withReopen) ExpectReopened(op, reopen);
    const int refused = refusedSoFar + ExpectPacedReadsRight(kinds, model, next, op, 20, true);
    EXPECT_LE(refused, abandoned) << "reads refused for " << abandoned << " abandoned command(s)";
}

// Each kind of read under each case of its replies, with and without a close
// and reopen after it: each read the case is about takes its own reply or is
// refused naming its command (a stop shows no box), and the 20 reads after
// it each take their own, but for refusals by name while the line settles,
// no more than one for each reply the case abandoned.
template <class Model>
void ExpectEveryFateSettled(const std::vector<PacedReadKind<Model>>& kinds, Model& model, int& next,
                            ScriptedOperator& op, const std::function<void()>& reopen) {
    ExpectPacedReadsRight(kinds, model, next, op, 5);
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        const PacedReadKind<Model>& kind = kinds[k];
        // The reads after a case begin with its own kind: the first command
        // the line is settled and checked for is of the kind that lost it.
        std::vector<PacedReadKind<Model>> after(kinds.begin() + static_cast<std::ptrdiff_t>(k), kinds.end());
        after.insert(after.end(), kinds.begin(), kinds.begin() + static_cast<std::ptrdiff_t>(k));
        for (const FateRow& row : kFates) {
            for (const bool withReopen : {false, true}) {
                if (row.reopen && !withReopen) continue;
                SCOPED_TRACE(std::string(kind.name) + ", " + row.name + (withReopen ? ", reopened" : ""));
                model.Arm(kind.command, row.fates);
                int abandoned = 0;
                int refused = 0;
                for (std::size_t i = 0; i < row.fates.size(); ++i) {
                    const int value = next++;
                    kind.set(model, value);
                    const ReadEnd end = ReadOnce(kind, value, op, row.fates[i] == Fate::StopMidRead,
                                                 "the read the case is about, " + std::to_string(i));
                    abandoned += Abandons(row.fates[i]) ? 1 : 0;
                    refused += end == ReadEnd::Refused ? 1 : 0;
                    if (row.answered) {
                        EXPECT_EQ(end, ReadEnd::Right);
                    }
                }
                ExpectSettledAfterAbandoned(after, model, next, op, reopen, withReopen, abandoned, refused);
            }
        }
    }
}

}  // namespace tarvelin::test
