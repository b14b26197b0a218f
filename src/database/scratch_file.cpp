#include "database/scratch_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <regex>
#include <system_error>

#include "database/engine.h"

namespace tarvelin {

namespace {

namespace fs = std::filesystem;

std::string ErrorText(int err) { return std::strerror(err); }

bool SameFile(int fd, const std::string& path) {
    struct stat a {}, b {};
    return ::fstat(fd, &a) == 0 && ::lstat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Names this class gives its files, and those earlier versions gave them.
bool IsScratchName(const std::string& name) {
    static const std::regex pattern(R"(.+\.scratch[0-9]*$)");
    return std::regex_match(name, pattern);
}

// Removes what the engine keeps beside a database file while it writes (its
// rollback journal, or log and index): beside a scratch file that is gone or
// new, they belong to a write that will never be finished, and the engine
// would take them for its own if the name came back.
void RemoveWriteFiles(const std::string& path) {
    for (const char* suffix : {"-journal", "-wal", "-shm"}) ::unlink((path + suffix).c_str());
}

// Makes the folder entries of `path` durable.
void SyncFolder(const std::string& path) {
    const int dir = ::open(fs::path(path).parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return;
    ::fsync(dir);
    ::close(dir);
}

}  // namespace

bool ScratchFile::RemoveLeftover(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT;
    struct stat st {};
    bool gone = false;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        // Nobody holds it: remove it, unless the name meanwhile went to
        // another file.
        gone = SameFile(fd, path) && ::unlink(path.c_str()) == 0;
        if (gone) RemoveWriteFiles(path);
    }
    ::close(fd);
    return gone;
}

bool ScratchFile::Create(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == EEXIST) return false;
        throw DatabaseError("Cannot create a working file in the folder " + fs::path(path).parent_path().string() +
                            ": " + ErrorText(errno));
    }
    // Between the creation and the lock another program's clean-up may have
    // taken the file for a leftover and removed it: then it is not ours.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !SameFile(fd, path)) {
        ::close(fd);
        return false;
    }
    RemoveWriteFiles(path);
    fd_ = fd;
    path_ = path;
    return true;
}

ScratchFile::ScratchFile(const std::string& target) {
    const fs::path folder = fs::path(target).parent_path();
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder.empty() ? fs::path(".") : folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (IsScratchName(name)) RemoveLeftover(entry.path().string());
    }
    const std::string stem = target + "." + std::to_string(::getpid());
    for (int n = 1; n < 1000; ++n)
        if (Create(stem + (n > 1 ? "-" + std::to_string(n) : std::string()) + ".scratch")) return;
    throw DatabaseError("Cannot create a working file for " + target + ".");
}

ScratchFile::ScratchFile(Exact, std::string path) {
    if (!Create(path)) throw DatabaseError("Database " + path + " already exists.");
}

void ScratchFile::Release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    path_.clear();
}

ScratchFile::~ScratchFile() {
    if (fd_ >= 0 && SameFile(fd_, path_)) ::unlink(path_.c_str());
    Release();
}

void ScratchFile::KeepPermissionsOf(const std::string& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0)
        throw DatabaseError("Cannot read the permissions of " + file + ": " + ErrorText(errno));
    if (::fchmod(fd_, st.st_mode & 07777) != 0)
        throw DatabaseError("Cannot set the permissions of the copy of " + file + ": " + ErrorText(errno));
    // Ownership can only be kept where the system allows it.
    [[maybe_unused]] const int ignored = ::fchown(fd_, st.st_uid, st.st_gid);
}

void ScratchFile::MoveOnto(const std::string& target) {
    ::fsync(fd_);
    if (::rename(path_.c_str(), target.c_str()) != 0)
        throw DatabaseError("Cannot replace " + target + ": " + ErrorText(errno));
    SyncFolder(target);
    Release();
}

void ScratchFile::MoveOntoNew(const std::string& target) {
    ::fsync(fd_);
    if (::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
        const int err = errno;
        if (err == EEXIST) throw DatabaseError("Database " + target + " already exists.");
        if (err != EINVAL && err != ENOSYS)
            throw DatabaseError("Cannot create " + target + ": " + ErrorText(err));
        // A file system without the no-replace rename: a hard link is made
        // only where no file has the name, just the same.
        if (::link(path_.c_str(), target.c_str()) != 0) {
            if (errno == EEXIST) throw DatabaseError("Database " + target + " already exists.");
            throw DatabaseError("Cannot create " + target + ": " + ErrorText(errno));
        }
        ::unlink(path_.c_str());
    }
    SyncFolder(target);
    Release();
}

}  // namespace tarvelin
