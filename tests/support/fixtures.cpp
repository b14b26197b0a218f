#include "support/fixtures.h"

namespace tarvelin::test {

void CoreTest::SetUp() {
    auto op = std::make_unique<ScriptedOperator>();
    op_ = op.get();
    savedOperator_ = SetOperator(std::move(op));
    auto clock = std::make_unique<ManualClock>();
    clock_ = clock.get();
    savedClock_ = SetClock(std::move(clock));
    savedPump_ = SetEventPump([this] {
        clock_->Advance(pumpStepMs);
        if (onPump) onPump();
    });
    Flags = {};
    MessageText.clear();
}

void CoreTest::TearDown() {
    SetEventPump(std::move(savedPump_));
    SetClock(std::move(savedClock_));
    SetOperator(std::move(savedOperator_));
    Flags = {};
}

}  // namespace tarvelin::test
