#pragma once
// Re-analysing a run corrects the same standards at the same conditions for
// every sample. While a RepeatedWorkScope is open, a memo may keep what such
// work computed and hand it back for the same inputs; when the last scope
// closes, or ForgetRepeatedWork is called (the operator got control and may
// have changed a standard, a MAC table or an option), every memo is stale.
// Outside a scope nothing is kept, so a single analysis always recomputes.

#include <cstdint>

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
