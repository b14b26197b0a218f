#pragma once
// Other programs on the same database file, for the reliability tests: a
// writer killed in the middle of a transaction, a running program's lock on
// a scratch file, and another program's lock on a database.

#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace tarvelin::test {

// Runs a child process that opens `path` in `journalMode`, commits
// `committed` rows, begins a transaction and writes `pending` more (with a
// page cache so small that the engine writes into the file itself before the
// commit), and is then killed with SIGKILL. `insert` is an INSERT with one
// "?" for the row's number. No connection to `path` may be open in this
// process when it is called.
inline void KillWriterMidTransaction(const std::string& path, const char* journalMode, const std::string& insert,
                                     int committed, int pending) {
    int ready[2];
    if (::pipe(ready) != 0) return;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ready[0]);
        sqlite3* db = nullptr;
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_exec(db, (std::string("PRAGMA journal_mode=") + journalMode).c_str(), nullptr, nullptr, nullptr);
        sqlite3_exec(db, "PRAGMA cache_size=10", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, insert.c_str(), -1, &st, nullptr);
        auto add = [&](int n) {
            sqlite3_bind_int(st, 1, n);
            sqlite3_step(st);
            sqlite3_reset(st);
        };
        for (int i = 1; i <= committed; ++i) add(i);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        for (int i = 1; i <= pending; ++i) add(committed + i);
        const char go = 1;
        [[maybe_unused]] auto written = ::write(ready[1], &go, 1);
        for (;;) ::pause();
    }
    ::close(ready[1]);
    char go = 0;
    [[maybe_unused]] auto got = ::read(ready[0], &go, 1);
    ::close(ready[0]);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
}

// Holds `path` as a running program holds its scratch file.
class HeldFile {
public:
    explicit HeldFile(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_CREAT, 0666)) {
        if (fd_ >= 0) ::flock(fd_, LOCK_EX);
    }
    ~HeldFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

private:
    int fd_;
};

// Another program's hold on a database: a connection of its own (not one of
// the engine's) that keeps the whole file locked until it is dropped.
class ForeignLock {
public:
    explicit ForeignLock(const std::string& path) {
        sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_exec(db_, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; SELECT count(*) FROM sqlite_master; COMMIT",
                     nullptr, nullptr, nullptr);
    }
    ~ForeignLock() { sqlite3_close(db_); }
    ForeignLock(const ForeignLock&) = delete;
    ForeignLock& operator=(const ForeignLock&) = delete;

private:
    sqlite3* db_ = nullptr;
};

}  // namespace tarvelin::test
