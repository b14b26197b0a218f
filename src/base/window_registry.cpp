/*
 * Keeps a table from window names to the functions that show them, so that a command can open a
 * window knowing only its name. RegisterWindow fills the table, and ShowRegisteredWindow looks a
 * name up and runs its function or tells the operator there is none. ShowWindowOrStop turns that
 * second outcome into Abort.
 */
#include "base/window_registry.h"

#include <map>

#include "base/activity_start.h"
#include "base/errors.h"
#include "base/globals.h"
#include "base/operator.h"

namespace tarvelin {

namespace {
// Built at the first call, so a registration made during static initialisation elsewhere still
// finds a table. std::less<> lets find take a string_view without building a string.
std::map<std::string, std::function<void()>, std::less<>>& Windows() {
    static std::map<std::string, std::function<void()>, std::less<>> windows;
    return windows;
}
}  // namespace

std::string WindowNotBuiltText(std::string_view caption) {
    return "The " + std::string(caption) + " is not available in this version of Tarvelin yet.";
}

void RegisterWindow(std::string_view name, std::function<void()> show) {
    // An empty function is never stored, which is why ShowRegisteredWindow can call what it finds
    // untested.
    if (show)
        Windows()[std::string(name)] = std::move(show);
    else
        Windows().erase(std::string(name));
}

bool WindowRegistered(std::string_view name) { return Windows().find(name) != Windows().end(); }

std::function<void()> RegisteredWindow(std::string_view name) {
    const auto it = Windows().find(name);
    // A copy, which a later RegisterWindow for the same name leaves unchanged.
    return it == Windows().end() ? std::function<void()>{} : it->second;
}

std::vector<std::string> RegisteredWindowNames() {
    std::vector<std::string> names;
    for (const auto& entry : Windows()) names.push_back(entry.first);
    return names;
}

bool ShowRegisteredWindow(std::string_view name, std::string_view caption, std::string_view title) {
    const auto it = Windows().find(name);
    if (it == Windows().end()) {
        Operator().MsgBox(WindowNotBuiltText(caption), MsgBoxStyle::Information, title);
        return false;
    }
    const auto show = it->second;  // the window may register others while it shows
    // A window asks the operator as a box does.
    StopAtQuestionWhenClosing();
    // Cleared right before showing, so that a Cancel left by an earlier window is not taken for
    // this one's.
    Flags.CancelFlag = false;
    show();
    // Asked again because the close may have begun while the window was open.
    StopAtQuestionWhenClosing();
    return true;
}

void ShowWindowOrStop(std::string_view name, std::string_view caption, std::string_view title) {
    if (!ShowRegisteredWindow(name, caption, title)) throw Abort{};
}

}  // namespace tarvelin
