#pragma once
// The windows (and a few commands) that the main window opens and that belong
// to other parts of the program. Each part registers how to show its window,
// by the window's (or command's) name; until one is registered, a command
// that needs it tells the operator it is not available yet instead of doing
// nothing. `caption` names it for the operator: "file information window".
//
// A registered window shown modally reports its Cancel through
// Flags.CancelFlag, as every modal window does.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelin {

// Registers (or, with an empty function, removes) the way to show `name`.
void RegisterWindow(std::string_view name, std::function<void()> show);
bool WindowRegistered(std::string_view name);
// The way `name` is shown now (empty when none is registered).
std::function<void()> RegisteredWindow(std::string_view name);
// Every name registered now, in alphabetical order.
std::vector<std::string> RegisteredWindowNames();

// Shows window `name` (modally where the window is modal). A window not
// registered is reported in an information box titled `title` naming
// `caption`, and false is returned.
bool ShowRegisteredWindow(std::string_view name, std::string_view caption, std::string_view title);

// The same, and a window not registered stops the command (Abort).
void ShowWindowOrStop(std::string_view name, std::string_view caption, std::string_view title);

// The text of the box for a window that is not available yet.
std::string WindowNotBuiltText(std::string_view caption);

}  // namespace tarvelin
