#pragma once
// What the layers above install for the layers below before `main` (the
// procedures lower code calls upwards and the windows it opens by name), kept
// in one list, and the check the program runs on itself when its environment
// holds TARVELIN_SELF_CHECK=1: a static initialiser that ran in the wrong
// order, or an installing object the linker left out, shows only in the
// executable as it ships, never in a test program linked differently.

#include <string>
#include <string_view>
#include <vector>

namespace tarvelin {

// One procedure slot: its name and whether it holds a procedure now.
struct InstalledSlot {
    std::string_view name;
    bool (*filled)();
};

// What one installing object fills: `installer` is its symbol (the name that
// CMakeLists.txt keeps in the program), or the window that registers the
// names when it is built.
struct Installation {
    std::string_view installer;
    std::vector<std::string_view> windows;
    std::vector<InstalledSlot> procedures;  // ("slots" is a word of Qt)
};

// Every installation the program makes before it is used: those of the static
// initialisers, then the main window's own registrations.
const std::vector<Installation>& Installations();

// One line per empty slot or unregistered window, naming it and its
// installer ("slot SetPlotGraphProcedure of tarvelin_plot_window_installed");
// empty when everything is in place.
std::vector<std::string> MissingInstallations();

// The check itself, run by `main` in place of the operator's session: the
// program starts up as usual in its own folder without the instrument (every
// box it shows goes to the error stream and is answered No where it can be),
// then writes how it reads typed numbers and writes a file's numbers under
// the locale it started in (one line, "Numbers: ..."), and what is missing,
// to the output stream. With a run of samples
// opened from the command line it also presses the main window's "Plot!" and
// the Plot! window's "Output", which must reach the graph window. Returns the
// process's exit status: 0 when nothing is missing, 1 otherwise.
int RunSelfCheck(const std::string& executable, const std::string& commandLine);

// Whether the environment asks for the check.
bool SelfCheckRequested();

}  // namespace tarvelin
