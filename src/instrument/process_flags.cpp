#include "instrument/process_flags.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>
#include <string>
#include <utility>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QString>

#include "base/errors.h"
#include "base/files.h"
#include "base/operator.h"

namespace tarvelin {

namespace {

using Flags12 = std::array<long, kProcessFlagCount>;

// How long a set waits for another instance's read-and-rewrite (a few
// microseconds of work) before it gives up, and after how long a lock left
// by a crashed instance is taken over.
constexpr int kProcessFlagsLockWaitMs = 2000;
constexpr int kStaleLockMs = 10000;
// How often a waiting set looks again at a lock nobody released.
constexpr int kRecheckMs = 50;

struct ProcessFileFault {
    std::string text;
};

// A damaged file is reported once, not at every poll of the process timer,
// even when it cannot be replaced; the next good access arms the report again.
bool faultShown = false;

QString FileName() { return QString::fromStdString(Files.ProcessFile); }

// Serialises the read-and-rewrite of a set (and the creation of a missing
// file) between every running instance.
class ProcessFileLock {
public:
    ProcessFileLock() : lock_(FileName() + ".lock") {
        lock_.setStaleLockTime(kStaleLockMs);
        if (lock_.tryLock(0)) return;
        // QLockFile's own wait sleeps 100 ms and more between attempts, while
        // the lock is held for microseconds: the wait is woken instead as the
        // holder removes the lock file. The watch is in place before the next
        // attempt, so a release between the two is not missed. A holder that
        // died removes nothing: its lock is looked at again every so often,
        // for QLockFile to take it over. The wait is for another process, so
        // it is measured on the wall clock, not the program's.
        watchFd_ = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        const QByteArray folder = QFile::encodeName(QFileInfo(LockName()).absolutePath());
        if (watchFd_ >= 0 && inotify_add_watch(watchFd_, folder.constData(), IN_DELETE | IN_MOVED_FROM) < 0)
            CloseWatch();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kProcessFlagsLockWaitMs);
        while (!lock_.tryLock(0)) {
            const auto now = std::chrono::steady_clock::now();
            if (lock_.error() != QLockFile::LockFailedError || now > deadline) {
                CloseWatch();
                throw ProcessFileFault{"Cannot lock " + Files.ProcessFile};
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1;
            if (watchFd_ < 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            pollfd ready{watchFd_, POLLIN, 0};
            if (poll(&ready, 1, static_cast<int>(std::min<long long>(left, kRecheckMs))) > 0) {
                char events[4096];
                while (read(watchFd_, events, sizeof events) > 0) {
                }
            }
        }
        CloseWatch();
    }
    ProcessFileLock(const ProcessFileLock&) = delete;
    ProcessFileLock& operator=(const ProcessFileLock&) = delete;
    ~ProcessFileLock() { CloseWatch(); }

private:
    QString LockName() const { return FileName() + ".lock"; }
    void CloseWatch() {
        if (watchFd_ >= 0) close(watchFd_);
        watchFd_ = -1;
    }

    QLockFile lock_;
    int watchFd_ = -1;
};

// Written to a temporary file and renamed over the old one, so a reader sees
// either the old flags or the new, never half a file.
void ProcessFlagsWrite(const Flags12& flags) {
    QByteArray text;
    for (long f : flags) text += QByteArray::number(static_cast<qlonglong>(f)) + "\n";
    QSaveFile out(FileName());
    if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size() || !out.commit())
        throw ProcessFileFault{"Cannot write " + Files.ProcessFile};
}

// The values a flag may hold: the Faraday cup state 0 (never set), 1 in or
// 2 out; busy 0 or 1; the flags without a meaning any 16-bit integer.
std::pair<long, long> FlagRange(std::size_t index) {
    if (index == 1) return {0, 2};
    if (index == 2) return {0, 1};
    return {-32768, 32767};
}

// Readers accept the integers separated by line ends, commas or blanks.
// Returns false when there is no file.
bool Read(Flags12& flags) {
    QFile in(FileName());
    if (!in.exists()) return false;
    if (!in.open(QIODevice::ReadOnly)) throw ProcessFileFault{"Cannot open " + Files.ProcessFile};
    std::string text = in.readAll().toStdString();
    for (char& c : text)
        if (c == ',' || c == '\t' || c == '\r') c = ' ';
    std::size_t at = 0;
    for (std::size_t i = 0; i < flags.size(); ++i) {
        at = text.find_first_not_of(" \n", at);
        if (at == std::string::npos)
            throw ProcessFileFault{"Missing process flag " + std::to_string(i + 1) + " in " + Files.ProcessFile};
        const std::size_t end = std::min(text.find_first_of(" \n", at), text.size());
        const std::string item = text.substr(at, end - at);
        at = end;
        std::size_t used = 0;
        try {
            flags[i] = std::stol(item, &used);
        } catch (const std::exception&) {
            used = 0;
        }
        if (used != item.size())
            throw ProcessFileFault{"Process flag " + std::to_string(i + 1) + " is not a number (" + item + ") in " +
                                   Files.ProcessFile};
        // A value no instance writes is garbage too: taken, it would hold
        // the beam buttons or the motion controls in a state nobody set.
        const auto [low, high] = FlagRange(i + 1);
        if (flags[i] < low || flags[i] > high)
            throw ProcessFileFault{"Process flag " + std::to_string(i + 1) + " is out of range (" + item +
                                   ", must be between " + std::to_string(low) + " and " + std::to_string(high) +
                                   ") in " + Files.ProcessFile};
    }
    // More values than the file holds is a file written by something else,
    // or two writes run together: which twelve are the flags nobody knows.
    if (text.find_first_not_of(" \n", at) != std::string::npos)
        throw ProcessFileFault{"More than " + std::to_string(flags.size()) + " process flags in " +
                               Files.ProcessFile};
    return true;
}

void CheckIndex(std::string_view title, std::int16_t index) {
    if (index < 1 || index > kProcessFlagCount)
        Fail(title,
             "Invalid process flag index " + std::to_string(index) + " (must be between 1 and " +
                 std::to_string(kProcessFlagCount) + ")",
             16);
}

// A damaged file is renamed aside (the copy kept for the operator to look
// at) and replaced by twelve zeros, as after Free/Clear: left in place, every
// poll would read it as busy and hold the motion controls of every instance
// disabled. Runs under the lock, so it only words the report: the box waits
// until the lock is released, or every other instance would wait on the
// operator.
std::string ReplaceDamaged(const ProcessFileFault& fault) {
    const std::string copy = Files.ProcessFile + kDamagedProcessFileSuffix;
    std::error_code ec;
    std::filesystem::rename(Files.ProcessFile, copy, ec);
    std::string text = fault.text + ".";
    text += ec ? " The damaged file could not be kept as " + copy + " (" + ec.message() + ")."
               : " The damaged file was kept as " + copy + ".";
    try {
        ProcessFlagsWrite(Flags12{});
        text += " " + Files.ProcessFile + " was created again with every flag 0.";
    } catch (const ProcessFileFault& again) {
        text += " " + again.text + ".";
    }
    return text;
}

// The damage is reported once, until the file is written well again.
void ReportDamage(std::string_view title, const std::string& text) {
    if (text.empty() || faultShown) return;
    faultShown = true;
    Operator().MsgBox(text, 16, title);
}

}  // namespace

void RealtimeProcessFlagsSet(std::int16_t index, std::int16_t value) {
    constexpr std::string_view title = "RealtimeProcessFlagsSet";
    CheckIndex(title, index);
    try {
        // A flag that already holds the value is not written again: every
        // point of an automation sets the busy flag it set before.
        Flags12 flags{};
        try {
            if (Read(flags) && flags[static_cast<std::size_t>(index - 1)] == value) {
                faultShown = false;
                return;
            }
        } catch (const ProcessFileFault&) {
        }
        std::string damage;
        {
            ProcessFileLock lock;
            try {
                Read(flags);
            } catch (const ProcessFileFault& fault) {
                damage = ReplaceDamaged(fault);
                flags = Flags12{};
            }
            flags[static_cast<std::size_t>(index - 1)] = value;
            ProcessFlagsWrite(flags);
        }
        ReportDamage(title, damage);
        faultShown = false;
    } catch (const ProcessFileFault& fault) {
        Fail(title, fault.text, 16);
    }
}

bool RealtimeProcessFlagsGet(std::int16_t index, std::int16_t value) {
    constexpr std::string_view title = "RealtimeProcessFlagsGet";
    CheckIndex(title, index);
    try {
        Flags12 flags{};
        bool read = false;
        try {
            read = Read(flags);
        } catch (const ProcessFileFault&) {
        }
        if (!read) {
            std::string damage;
            {
                ProcessFileLock lock;
                // Another instance may have created or mended it while this
                // one waited: only what is still missing or damaged is replaced.
                bool missing = false;
                try {
                    missing = !Read(flags);
                } catch (const ProcessFileFault& fault) {
                    damage = ReplaceDamaged(fault);
                }
                if (missing) ProcessFlagsWrite(flags);
            }
            if (!damage.empty()) {
                ReportDamage(title, damage);
                return false;
            }
        }
        faultShown = false;
        return flags[static_cast<std::size_t>(index - 1)] == value;
    } catch (const ProcessFileFault& fault) {
        ReportDamage(title, fault.text);
        return false;
    }
}

}  // namespace tarvelin
