#pragma once
// Stand-ins for the outside programs the program starts (file viewer, sound
// player): each writes the arguments it was given to a file, so a test can
// see exactly what was started.

#include <optional>
#include <string>
#include <vector>

namespace tarvelin::test {

// Writes an executable `name` into `folder` (ending in "/") that records its
// arguments; returns its full name.
std::string WriteArgumentRecorder(const std::string& folder, const std::string& name);

// The arguments the recorder `name` in `folder` was started with, one per
// element. Programs are started without waiting for them, so this waits for
// the record to arrive; nullopt when the program never ran.
std::optional<std::vector<std::string>> RecordedArguments(const std::string& folder, const std::string& name);

}  // namespace tarvelin::test
