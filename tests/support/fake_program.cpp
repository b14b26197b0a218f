#include "support/fake_program.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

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
    // A started shell script writes its record within milliseconds; the bound
    // only keeps a program that never ran from hanging the test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!std::filesystem::exists(record)) {
        if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::ifstream in(record);
    std::vector<std::string> arguments;
    for (std::string line; std::getline(in, line);) arguments.push_back(line);
    return arguments;
}

}  // namespace tarvelin::test
