// While the operator is held nothing waits on the operator: boxes that only
// tell are kept and shown in their order at the last release, a question
// inside a transaction fails as a run-time error, and no event runs.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/clock.h"
#include "base/errors.h"
#include "base/operator.h"
#include "base/operator_hold.h"
#include "support/fixtures.h"

namespace tarvelin {
namespace {

class OperatorHoldTest : public test::CoreTest {
protected:
    std::vector<std::string> Titles() const {
        std::vector<std::string> titles;
        for (const auto& b : const_cast<OperatorHoldTest*>(this)->op().boxes) titles.push_back(b.title);
        return titles;
    }
};

TEST_F(OperatorHoldTest, WhatOnlyTellsIsShownInItsOrderAtTheLastRelease) {
    HoldOperator(true);
    HoldOperator(false);
    EXPECT_THROW(Fail("DataCurrent", "locked"), Abort);
    ReportException("DataRun", RunTimeError("disk full"));
    Operator().MsgBoxTim("Timed", "goes on", 5);
    Operator().Notice("Notice", "noted");
    EXPECT_TRUE(op().boxes.empty());
    EXPECT_TRUE(op().timedBoxes.empty());
    EXPECT_TRUE(op().notices.empty());
    ReleaseOperator(true);
    EXPECT_TRUE(op().boxes.empty()) << "a file written in the transaction is still open";
    ReleaseOperator(false);
    EXPECT_EQ(Titles(), (std::vector<std::string>{"DataCurrent", "DataRun"}));
    EXPECT_EQ(op().boxes[0].style, 48);
    EXPECT_EQ(op().boxes[1].style, MsgBoxStyle::Stop);
    ASSERT_EQ(op().timedBoxes.size(), 1u);
    EXPECT_EQ(op().timedBoxes[0].caption, "Timed");
    ASSERT_EQ(op().notices.size(), 1u);
    EXPECT_FALSE(OperatorHeld());
}

TEST_F(OperatorHoldTest, AQuestionInsideATransactionFailsAndIsReportedAfterIt) {
    HoldOperator(true);
    EXPECT_THROW(RunTimeGuard("DataSave", [] {
                     Operator().MsgBox("Overwrite?", MsgBoxStyle::YesNo + MsgBoxStyle::Question, "DataSave");
                 }),
                 Abort);
    EXPECT_THROW(Operator().InputBox("Name", "T", "x"), RunTimeError);
    EXPECT_THROW(Operator().GetFileName({}), RunTimeError);
    EXPECT_TRUE(op().boxes.empty());
    EXPECT_TRUE(op().inputPrompts.empty());
    ReleaseOperator(true);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "DataSave");
    EXPECT_EQ(op().boxes[0].text, kQuestionInTransaction);
}

TEST_F(OperatorHoldTest, AQuestionAfterTheTransactionShowsWhatWasKeptFirst) {
    HoldOperator(false);
    Operator().MsgBox("kept", MsgBoxStyle::Exclamation, "First");
    op().answers = {MsgBoxAnswer::Ok, MsgBoxAnswer::No};  // the kept box is answered first
    EXPECT_EQ(Operator().MsgBox("Go on?", MsgBoxStyle::YesNo, "Second"), MsgBoxAnswer::No);
    EXPECT_EQ(Titles(), (std::vector<std::string>{"First", "Second"}));
    ReleaseOperator(false);
    EXPECT_EQ(op().boxes.size(), 2u);
}

TEST_F(OperatorHoldTest, NoEventRunsInsideATransaction) {
    int pumped = 0;
    onPump = [&] { ++pumped; };
    HoldOperator(true);
    PumpEvents();
    EXPECT_EQ(pumped, 0);
    ReleaseOperator(true);
    PumpEvents();
    EXPECT_EQ(pumped, 1);
}

// A box shown at the release may run work that holds and releases again:
// what was kept is still shown once each, in its order.
TEST_F(OperatorHoldTest, WorkUnderAReleasedBoxKeepsTheOrder) {
    HoldOperator(true);
    Operator().MsgBox("one", 0, "A");
    Operator().MsgBox("two", 0, "B");
    bool nested = false;
    op().onBox = [&](const test::ShownBox& b) {
        if (b.title != "A" || nested) return;
        nested = true;
        HoldOperator(true);
        Operator().MsgBox("inner", 0, "C");
        ReleaseOperator(true);
    };
    ReleaseOperator(true);
    op().onBox = nullptr;
    EXPECT_EQ(Titles(), (std::vector<std::string>{"A", "B", "C"}));
}

}  // namespace
}  // namespace tarvelin
