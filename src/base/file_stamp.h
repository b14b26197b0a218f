#pragma once
// What a file looked like when it was last read, so that what was read from
// it can be kept and used again for as long as the file has not changed.
//
// A change to a file gives it a new modification time, but only to the
// resolution of the file system's clock: a file rewritten with the same
// size within one tick of that clock after being read looks the same. So a
// stamp is only trusted once the file has been left alone for a while
// (Settled); a file written moments ago is read again every time.

#include <cstdint>
#include <optional>
#include <string>

namespace tarvelin {

struct FileStamp {
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
    std::int64_t Size = 0;
    std::int64_t ModifiedNs = 0;  // since the epoch
    std::int64_t ChangedNs = 0;   // status change, which no program can set back

    bool operator==(const FileStamp&) const = default;

    // Whether the file was last modified long enough ago that any later
    // change gives it a different stamp.
    bool Settled() const;
};

// The stamp of the regular file `path`; nothing when there is none.
std::optional<FileStamp> StampOfFile(const std::string& path);

// One look at the regular file `path`: its stamp, and whether it is marked
// writable for anyone. Nothing when there is no such file.
struct FileLook {
    FileStamp Stamp;
    bool MarkedWritable = false;
};
std::optional<FileLook> LookAtFile(const std::string& path);

// The stamp of `path` when it is settled: the one under which what is read
// from the file now may be kept. Nothing when the file is missing or was
// modified too recently to be told apart from its next change.
std::optional<FileStamp> SettledStampOfFile(const std::string& path);

}  // namespace tarvelin
