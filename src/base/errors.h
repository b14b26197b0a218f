#pragma once
// How failures travel.
//
// A procedure that refuses its work raises a Refusal through Fail: the box
// titled with its own name is shown (or held, see held_refusals.h) and the
// Refusal carries that title and text. The operator's own stop (Stop, Cancel,
// a "No" to a question) throws a bare Abort, which carries nothing. A Refusal
// is an Abort, so that callers that only clean up let both pass alike, and
// every entry point from the event loop (a window handler, a timer tick, a
// start-up step) catches both with EntryPoint() and stops that action
// cleanly. A walk over many samples catches a Refusal, names its sample and
// goes on; an Abort that is no Refusal ends the walk.
//
// A RunTimeError stands for what would be a trapped run-time error: a
// subscript out of range, a division by zero, an overflow. The procedure that
// owns it (RunTimeGuard) shows its description with the stop icon, titled with
// its own name, and turns it into a Refusal.
//
// EndProgram means "the program ends": outside the event loop main() catches
// it, inside it EntryPoint() leaves the loop; either way main() returns after
// the message was shown. Nothing calls exit() deep inside.

#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace tarvelin {

// Deliberately not derived from std::exception, so that a handler for
// run-time errors never swallows an already-reported failure.
struct Abort {};

// The work was refused for a reason the operator is told: the box's title,
// text and icon (MsgBoxStyle). Raised through Fail and FailOn; thrown as it
// is only where that box is told another way (a timed box, the log).
struct Refusal final : Abort {
    std::string Title, Text;
    int Style = 48;
};

struct EndProgram final {
    int exitCode = 1;
};

class RunTimeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The descriptions the operator sees for trapped run-time errors.
inline constexpr std::string_view kSubscriptOutOfRange = "Subscript out of range";
inline constexpr std::string_view kDivisionByZero = "Division by zero";
inline constexpr std::string_view kOverflow = "Overflow";
inline constexpr std::string_view kInvalidCall = "Invalid procedure call or argument";

[[noreturn]] void ThrowRunTimeError(std::string_view description);

// Shows a plain box (no error file, no e-mail) titled `title` and throws the
// Refusal it tells.
[[noreturn]] void Fail(std::string_view title, std::string_view text, int style = 48);

// Fail for a caught run-time or engine error: its description with the stop
// icon, titled `title`.
[[noreturn]] void FailOn(std::string_view title, const std::exception& e);

// Shows the box and throws EndProgram.
[[noreturn]] void FailAndEnd(std::string_view title, std::string_view text, int style = 48);

// Shows a caught run-time or engine error with the stop icon, titled `title`.
void ReportException(std::string_view title, const std::exception& e);

// Runs `body`; a run-time error (or any std::exception) inside it is shown with
// the stop icon titled `title` and becomes a Refusal. Abort and EndProgram pass.
template <class F>
decltype(auto) RunTimeGuard(std::string_view title, F&& body) {
    try {
        return std::forward<F>(body)();
    } catch (const std::exception& e) {
        FailOn(title, e);
    }
}

// Leaves the event loop so that main() returns `exitCode`, skipping the
// shutdown steps; used where EndProgram reaches an event-loop entry point
// (exceptions must not cross the event loop itself).
void EndProgramFromEventLoop(int exitCode);

// Runs a step whose failure ends the program: the step has shown why, and
// its Abort becomes EndProgram.
template <class F>
void OrEndProgram(F&& step) {
    try {
        std::forward<F>(step)();
    } catch (const Abort&) {
        throw EndProgram{};
    }
}

// For event-loop entry points: runs `body` and stops the action quietly on
// Abort, after reporting any unexpected run-time error titled `title`.
// Returns false when the action was stopped or the program is ending.
template <class F>
bool EntryPoint(std::string_view title, F&& body) {
    try {
        std::forward<F>(body)();
        return true;
    } catch (const Abort&) {
        return false;
    } catch (const EndProgram& end) {
        EndProgramFromEventLoop(end.exitCode);
        return false;
    } catch (const std::exception& e) {
        ReportException(title, e);
        return false;
    }
}

}  // namespace tarvelin
