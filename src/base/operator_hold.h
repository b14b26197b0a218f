#pragma once
// Holding the operator. While the program holds a database transaction open
// nothing may wait on the operator: the event loop under a box would let
// another command write inside that transaction, and an exclusive file still
// open would refuse it. The database layer holds the operator firmly while a
// transaction is open and loosely while a file written in it is still open.
// While held, Operator() keeps every box that only tells something (a box
// with OK alone, a timed box, a notice) and shows them in their order once
// the last hold is released: a failure inside a transaction is reported after
// it has been rolled back. A question or dialog while the hold is firm is a
// fault of the program and fails as a run-time error, which unwinds the
// transaction before it is reported; while the hold is loose it first shows
// what was kept. No event runs while the hold is firm (PumpEvents).

#include <string_view>

namespace tarvelin {

void HoldOperator(bool firm);
void ReleaseOperator(bool firm);
bool OperatorHeld();
bool OperatorHeldFirmly();

// What a question asked inside a transaction fails with.
inline constexpr std::string_view kQuestionInTransaction =
    "The program asked a question while a database transaction was open; the writes were undone";

}  // namespace tarvelin
