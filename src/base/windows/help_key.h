#pragma once
// The program's help: Help > Help On and the F1 key of every window.

#include <string_view>

class QObject;

namespace tarvelin {

// Shows the help file TARVELIN.HLP of the program folder, or says in a box
// titled `title` that it is not installed.
void MiscShowHelp(std::string_view title);

// Makes F1 show the help in every window of the program (the box titled with
// the window's name), for as long as `owner` lives.
void MiscHelpKeyInstall(QObject* owner);

}  // namespace tarvelin
