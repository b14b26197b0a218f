#pragma once
// A database built or compacted under a scratch name beside its final file,
// so the final file changes only once the new one is complete.

#include <string>

namespace tarvelin {

class ScratchFile {
public:
    // Picks a free name beside `target` (same folder, so the final rename
    // never crosses file systems).
    explicit ScratchFile(const std::string& target);
    // Removes the scratch file unless it was put in place.
    ~ScratchFile();
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    const std::string& path() const { return path_; }
    // Renames the scratch file to `target`, replacing a file of that name
    // in one step. Throws DatabaseError when the rename fails.
    void MoveOnto(const std::string& target);

private:
    std::string path_;
};

}  // namespace tarvelin
