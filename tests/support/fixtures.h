#pragma once
// The fixture most core tests start from: a scripted operator, a manual clock
// that each pass of the event pump moves forward, and fresh program flags.
// Everything is put back when the test ends.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "shell/clock.h"
#include "shell/globals.h"
#include "support/scripted_operator.h"

namespace tarvelin::test {

class CoreTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    ScriptedOperator& op() { return *op_; }
    ManualClock& clock() { return *clock_; }

    // How far the clock moves on each pass of the event pump.
    std::int64_t pumpStepMs = 100;
    // Runs on each pass of the event pump, after the clock moved.
    std::function<void()> onPump;

private:
    ScriptedOperator* op_ = nullptr;
    ManualClock* clock_ = nullptr;
    std::unique_ptr<OperatorInterface> savedOperator_;
    std::unique_ptr<ClockSource> savedClock_;
    std::function<void()> savedPump_;
};

}  // namespace tarvelin::test
