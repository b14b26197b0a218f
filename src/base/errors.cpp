/*
 * Shows a failure to the operator at once, or stores it while a RefusalsHeld is alive, and throws
 * the matching exception where the caller must stop.
 */
#include "base/errors.h"

#include <QCoreApplication>

#include "base/held_refusals.h"
#include "base/operator.h"

namespace tarvelin {

void ThrowRunTimeError(std::string_view description) {
    throw RunTimeError(std::string(description));
}

namespace {
constinit RefusalsHeld* holder = nullptr;

void ShowOrHold(std::string_view title, std::string_view text, int style) {
    if (RefusalsHeld* held = RefusalsHeld::Current())
        held->Hold({std::string(title), std::string(text), style});
    else
        Operator().MsgBox(text, style, title);
}
}  // namespace

RefusalsHeld* RefusalsHeld::Current() { return holder; }

// Holders nest, each remembering the one before it, so they must be destroyed in reverse order of
// construction.
RefusalsHeld::RefusalsHeld() : previous_(holder) { holder = this; }

RefusalsHeld::~RefusalsHeld() { holder = previous_; }

std::vector<HeldRefusal> RefusalsHeld::Take() { return std::exchange(held_, {}); }

void RefusalsHeld::Show() {
    // Take empties the list before the first box opens, so a refusal held meanwhile cannot disturb
    // this loop.
    for (const HeldRefusal& r : Take()) Operator().MsgBox(r.Text, r.Style, r.Title);
}

void Fail(std::string_view title, std::string_view text, int style) {
    ShowOrHold(title, text, style);
    throw Refusal{{}, std::string(title), std::string(text), style};
}

void FailOn(std::string_view title, const std::exception& e) { Fail(title, e.what(), MsgBoxStyle::Stop); }

void FailAndEnd(std::string_view title, std::string_view text, int style) {
    // Bypasses any holder, because the program may end before held boxes are shown.
    Operator().MsgBox(text, style, title);
    throw EndProgram{};
}

void ReportException(std::string_view title, const std::exception& e) {
    ShowOrHold(title, e.what(), MsgBoxStyle::Stop);
}

void EndProgramFromEventLoop(int exitCode) {
    // Without an application object there is no loop to leave, and the exit code is dropped.
    if (QCoreApplication::instance()) QCoreApplication::exit(exitCode);
}

}  // namespace tarvelin
