#pragma once
// Tests of what a kill -9 leaves behind. The test program runs one of its own
// tests again as a child process; the child kills itself (SIGKILL, exactly
// what kill -9 sends) at the start of its n-th database statement, so a kill
// lands at a chosen moment of the work, between any two statements or before
// a commit, without any real-time wait. The parent then looks at the files.
//
// A child test is named DISABLED_..., so that a normal run of the program
// skips it, and begins with KilledChildFolder().

#include <functional>
#include <optional>
#include <string>

namespace tarvelin::test {

// In a child: the folder the parent gave it (ending in "/"); nullopt in a
// normal run.
std::optional<std::string> KilledChildFolder();
// In a child: counts database statements from here on; the process kills
// itself at the start of the one the parent named.
void ArmStatementKill();
// In a child: writes the number of statements since ArmStatementKill into
// "statements" of its folder (a child that was not killed ends with it).
void WriteStatementCount();

struct ChildOutcome {
    bool killed = false;  // ended by SIGKILL
    int exitCode = -1;    // when it ended by itself
};
// In the parent: runs the test `filter` of this program as a child in
// `folder` (which also holds the child's temporary folders), killed at the
// start of statement `killAt` counted from ArmStatementKill (0: never).
// Its output goes to "child.log" in the folder.
ChildOutcome RunKilledChild(const std::string& filter, const std::string& folder, long killAt);

// In the parent: runs the child whole once in "whole/" of `folder` (it must
// end by itself and count its statements), then `kills` times in "kill1/",
// "kill2/"..., each killed at a statement drawn with `seed` from the whole
// run's; `check` looks at each killed child's folder.
void RunKilledChildren(const std::string& filter, const std::string& folder, int kills, unsigned seed,
                       const std::function<void(const std::string& childFolder, long killAt)>& check);

}  // namespace tarvelin::test
