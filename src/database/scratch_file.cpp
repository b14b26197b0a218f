#include "database/scratch_file.h"

#include <filesystem>
#include <system_error>

#include "database/engine.h"

namespace tarvelin {

ScratchFile::ScratchFile(const std::string& target) {
    std::error_code ec;
    for (int n = 1;; ++n) {
        path_ = target + ".scratch" + (n > 1 ? std::to_string(n) : std::string());
        if (!std::filesystem::exists(path_, ec)) return;
    }
}

ScratchFile::~ScratchFile() {
    if (path_.empty()) return;
    std::error_code ec;
    std::filesystem::remove(path_, ec);
}

void ScratchFile::MoveOnto(const std::string& target) {
    std::error_code ec;
    std::filesystem::rename(path_, target, ec);
    if (ec) throw DatabaseError("Cannot rename " + path_ + " to " + target + ": " + ec.message());
    path_.clear();
}

}  // namespace tarvelin
