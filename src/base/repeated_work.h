#pragma once
// Re-analysing a run corrects the same standards at the same conditions for
// every sample. While a RepeatedWorkScope is open, a memo may keep what such
// work computed and hand it back for the same inputs; when the last scope
// closes, or ForgetRepeatedWork is called (the operator got control and may
// have changed a standard, a MAC table or an option), every memo is stale.
// Outside a scope nothing is kept, so a single analysis always recomputes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/log.h"
#include "base/operator.h"

namespace tarvelin {

class RepeatedWorkScope {
public:
    RepeatedWorkScope();
    ~RepeatedWorkScope();
    RepeatedWorkScope(const RepeatedWorkScope&) = delete;
    RepeatedWorkScope& operator=(const RepeatedWorkScope&) = delete;
};

// 0 outside every scope; otherwise a number that changes whenever what a memo
// holds may have gone stale. A memo filled under another number is cleared.
std::uint64_t RepeatedWorkGeneration();

void ForgetRepeatedWork();

// While one lives the batch is set aside: work is done as outside every
// batch, nothing found and nothing kept, and the memos hold what they held
// for when it ends. A kept result is checked against such a fresh
// computation (base/kept_check.h).
class RepeatedWorkAside {
public:
    RepeatedWorkAside();
    ~RepeatedWorkAside();
    RepeatedWorkAside(const RepeatedWorkAside&) = delete;
    RepeatedWorkAside& operator=(const RepeatedWorkAside&) = delete;
};

bool RepeatedWorkIsAside();

// What one kind of repeated work computed, by a key naming all of its inputs.
// A batch meets a few dozen distinct keys; past `limit` nothing more is kept,
// so a run of unlike samples cannot grow it without bound. Outside a scope it
// finds nothing and keeps nothing.
template <class T>
class RepeatedWorkMemo {
public:
    explicit RepeatedWorkMemo(std::size_t limit) : limit_(limit) {}

    T* Find(std::string_view key) {
        if (!Current()) return nullptr;
        for (Entry& e : kept_)
            if (e.key == key) return &e.value;
        return nullptr;
    }

    void Keep(std::string key, T value) {
        if (Current() && kept_.size() < limit_) kept_.push_back({std::move(key), std::move(value)});
    }

private:
    bool Current() {
        if (RepeatedWorkIsAside()) return false;
        const std::uint64_t generation = RepeatedWorkGeneration();
        if (generation != generation_) {
            generation_ = generation;
            kept_.clear();
        }
        return generation != 0;
    }

    struct Entry {
        std::string key;
        T value;
    };
    std::size_t limit_;
    std::uint64_t generation_ = 0;
    std::vector<Entry> kept_;
};

// Work that wrote to the log or reached the operator is not replayed from a
// memo: the replay would not repeat the line or the box.
class OutwardEvents {
public:
    OutwardEvents() : start_(Count()) {}
    bool None() const { return Count() == start_; }

private:
    static std::uint64_t Count() { return Log.LinesWritten + OperatorUseCount(); }
    std::uint64_t start_;
};

}  // namespace tarvelin
