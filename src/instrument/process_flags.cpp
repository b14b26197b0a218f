#include "instrument/process_flags.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

#include "base/errors.h"
#include "base/files.h"
#include "base/operator.h"

namespace tarvelin {

namespace {

using Flags12 = std::array<long, kProcessFlagCount>;

// A fault in the file: it is removed so that the next access starts afresh
// with zeros, and the reason is shown titled with the procedure's name.
struct ProcessFileFault {
    std::string text;
};

void Write(const Flags12& flags) {
    std::ofstream out(Files.ProcessFile, std::ios::trunc);
    for (long f : flags) out << f << "\n";
    out.close();
    if (!out) throw ProcessFileFault{"Cannot write " + Files.ProcessFile};
}

// Readers accept the integers separated by line ends, commas or blanks.
Flags12 Read() {
    std::error_code ec;
    if (!std::filesystem::exists(Files.ProcessFile, ec)) Write(Flags12{});
    std::ifstream in(Files.ProcessFile);
    if (!in) throw ProcessFileFault{"Cannot open " + Files.ProcessFile};
    std::stringstream buffer;
    buffer << in.rdbuf();
    std::string text = buffer.str();
    for (char& c : text)
        if (c == ',') c = ' ';
    std::istringstream items(text);
    Flags12 flags{};
    for (std::size_t i = 0; i < flags.size(); ++i) {
        std::string item;
        if (!(items >> item))
            throw ProcessFileFault{"Missing process flag " + std::to_string(i + 1) + " in " + Files.ProcessFile};
        std::size_t used = 0;
        try {
            flags[i] = std::stol(item, &used);
        } catch (const std::exception&) {
            used = 0;
        }
        if (used != item.size())
            throw ProcessFileFault{"Process flag " + std::to_string(i + 1) + " is not a number (" + item + ") in " +
                                   Files.ProcessFile};
    }
    return flags;
}

void CheckIndex(std::int16_t index) {
    if (index < 1 || index > kProcessFlagCount)
        throw ProcessFileFault{"Invalid process flag index " + std::to_string(index) + " (must be between 1 and " +
                               std::to_string(kProcessFlagCount) + ")"};
}

template <class F>
decltype(auto) Guarded(std::string_view title, F&& body) {
    try {
        return std::forward<F>(body)();
    } catch (const ProcessFileFault& fault) {
        std::error_code ec;
        std::filesystem::remove(Files.ProcessFile, ec);
        Fail(title, fault.text, 16);
    }
}

}  // namespace

void RealtimeProcessFlagsSet(std::int16_t index, std::int16_t value) {
    Guarded("RealtimeProcessFlagsSet", [&] {
        CheckIndex(index);
        Flags12 flags = Read();
        flags[static_cast<std::size_t>(index - 1)] = value;
        Write(flags);
    });
}

bool RealtimeProcessFlagsGet(std::int16_t index, std::int16_t value) {
    return Guarded("RealtimeProcessFlagsGet", [&] {
        CheckIndex(index);
        return Read()[static_cast<std::size_t>(index - 1)] == value;
    });
}

}  // namespace tarvelin
