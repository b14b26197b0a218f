#include "support/fake_program.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace tarvelin::test {

namespace {
std::string RecordOf(const std::string& folder, const std::string& name) { return folder + name + ".args"; }
}  // namespace

std::string WriteArgumentRecorder(const std::string& folder, const std::string& name) {
    const std::string program = folder + name;
    const std::string record = RecordOf(folder, name);
    {
        std::ofstream out(program, std::ios::binary | std::ios::trunc);
        // Written aside and renamed, so a reader never sees half a record.
        // Its own search path: a test may have narrowed the program's.
        out << "#!/bin/sh\nPATH=/usr/bin:/bin\nprintf '%s\\n' \"$@\" > '" << record << ".part' && mv '" << record << ".part' '" << record
            << "'\n";
    }
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    return program;
}

std::optional<std::vector<std::string>> RecordedArguments(const std::string& folder, const std::string& name) {
    const std::string record = RecordOf(folder, name);
    // The record's arrival in the folder wakes the wait: it does not race a
    // stretch of real time on a loaded machine. The bound only keeps a
    // program that never ran from hanging the test.
    const int watch = inotify_init1(IN_CLOEXEC);
    if (watch < 0 || inotify_add_watch(watch, folder.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE) < 0) {
        if (watch >= 0) close(watch);
        return std::nullopt;
    }
    bool never = false;
    while (!std::filesystem::exists(record) && !never) {
        pollfd p{watch, POLLIN, 0};
        if (poll(&p, 1, 600000) <= 0) {
            never = true;
            continue;
        }
        char events[4096];
        if (read(watch, events, sizeof events) < 0) never = true;
    }
    close(watch);
    if (never) return std::nullopt;
    std::ifstream in(record);
    std::vector<std::string> arguments;
    for (std::string line; std::getline(in, line);) arguments.push_back(line);
    return arguments;
}

}  // namespace tarvelin::test
