#include "base/file_stamp.h"

#include <sys/stat.h>

#include <chrono>

namespace tarvelin {

namespace {

// Longer than the coarsest modification-time resolution of the file
// systems a program folder may live on (2 s on FAT).
constexpr std::int64_t kSettleNs = 3'000'000'000;

std::int64_t Nanoseconds(const timespec& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + static_cast<std::int64_t>(t.tv_nsec);
}

}  // namespace

bool FileStamp::Settled() const {
    // File times are wall-clock times set by the system, so they are compared
    // with the system's clock, not the program's.
    const std::int64_t now =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    // A time in the future (a clock set back) settles nothing.
    return ModifiedNs <= now - kSettleNs;
}

std::optional<FileLook> LookAtFile(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    FileLook look;
    FileStamp& s = look.Stamp;
    s.Device = static_cast<std::uint64_t>(st.st_dev);
    s.Inode = static_cast<std::uint64_t>(st.st_ino);
    s.Size = static_cast<std::int64_t>(st.st_size);
    s.ModifiedNs = Nanoseconds(st.st_mtim);
    s.ChangedNs = Nanoseconds(st.st_ctim);
    look.MarkedWritable = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
    return look;
}

std::optional<FileStamp> StampOfFile(const std::string& path) {
    const std::optional<FileLook> look = LookAtFile(path);
    if (!look) return std::nullopt;
    return look->Stamp;
}

std::optional<FileStamp> SettledStampOfFile(const std::string& path) {
    auto s = StampOfFile(path);
    if (s && !s->Settled()) return std::nullopt;
    return s;
}

}  // namespace tarvelin
