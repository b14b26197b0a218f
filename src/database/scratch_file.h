#pragma once
// A database built or compacted under a scratch name beside its final file,
// so the final file changes only once the new one is complete.
//
// A scratch file belongs to the process that made it: it is created new (never
// taken over from someone else) and stays locked while this object lives. The
// lock ends with the process, so a scratch file that nobody holds locked was
// left by a program that stopped, and may be removed.

#include <string>

namespace tarvelin {

class ScratchFile {
public:
    // Creates a new, empty scratch file beside `target` (same folder, so the
    // final rename never crosses file systems), under a name no other
    // process uses. Scratch files beside it that no live process holds are
    // removed first. Throws DatabaseError naming `target` when it cannot.
    explicit ScratchFile(const std::string& target);
    // Creates exactly `path`, new; throws DatabaseError when a file of that
    // name exists (see RemoveLeftover).
    struct Exact {};
    ScratchFile(Exact, std::string path);
    // Removes the scratch file unless it was put in place.
    ~ScratchFile();
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    const std::string& path() const { return path_; }
    // Gives the scratch file the permissions of `file`.
    void KeepPermissionsOf(const std::string& file);
    // Renames the scratch file to `target`, replacing a file of that name in
    // one step. Throws DatabaseError when the rename fails.
    void MoveOnto(const std::string& target);
    // Renames the scratch file to `target` only if no file has that name, in
    // one step; otherwise throws DatabaseError ("Database ... already exists.")
    // and the existing file is left as it is.
    void MoveOntoNew(const std::string& target);

    // Removes `path` if it is a scratch file left by a program that stopped
    // (a plain file that no live process holds). True when no file of that
    // name is left; false when one is held by a running program, or is not
    // a plain file.
    static bool RemoveLeftover(const std::string& path);

private:
    bool Create(const std::string& path);
    void Release();
    std::string path_;
    int fd_ = -1;
};

}  // namespace tarvelin
