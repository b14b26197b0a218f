#pragma once
// What the procedures on the open run's samples, lines and per-run sets
// share: the check for an open run, opening its file, and how flags and beam
// values are stored.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/errors.h"
#include "base/sample_conditions.h"
#include "base/one_based.h"
#include "base/operator.h"
#include "database/engine.h"

namespace tarvelin {

inline constexpr std::string_view kRunFileNameBlank = "Tarvelin database file name is blank";

// Shows `text` titled `title` and raises a refusal when no run is open.
void RequireRunFile(std::string_view title, std::string_view text = kRunFileNameBlank);

// Opens the open run's file with the run kind's exclusive option.
Database OpenRunFile(bool readOnly);

// While a RunReadBatch is open (an analysis of many samples), the readings
// of the open run's file go through one connection, each reading in a read
// transaction of its own; the file is held only while one reading lasts.
// What a batch keeps of the file is kept under the file's change count
// (State), which changes whenever the file may have changed and is never
// that of another file that took its name or the run's place. Outside a
// batch each reading opens a connection of its own and nothing is kept.
class RunReadBatch {
public:
    RunReadBatch();
    ~RunReadBatch();
    RunReadBatch(const RunReadBatch&) = delete;
    RunReadBatch& operator=(const RunReadBatch&) = delete;
};

// One reading of the open run's file: its connection, opened for reading
// only, in a read transaction while the object lives.
class RunReading {
public:
    RunReading();
    ~RunReading();
    RunReading(const RunReading&) = delete;
    RunReading& operator=(const RunReading&) = delete;

    Database& Db() { return *db_; }
    // 0 outside a batch; otherwise the change count of the file this reading
    // sees, under which a batch may keep what it read.
    std::uint64_t State() const { return state_; }
    // RefuseUnreadableKeys, once for each state of the file in a batch.
    void RefuseUnreadableKeys(std::string_view table, std::string_view column);

private:
    std::optional<Database> own_;
    Database* db_ = nullptr;
    std::optional<ReadTransaction> read_;
    bool batched_ = false;  // reading through the batch's connection
    std::uint64_t state_ = 0;
};

// The open run file's change count (Database::ChangeCount); 0 when no run
// is open. In a batch that has read the file, the count its last reading
// found, moved by every write of this program since
// (Database::KnownChangeCount): another program's write is seen at the
// batch's next reading. A copy of what the file holds, read under this
// count, is current while the count stays.
std::uint64_t RunFileChangeCount();

// A flag as the files store it: -1 true, 0 false.
inline Value FlagValue(bool flag) { return Value(flag ? -1 : 0); }

// One more in a 16-bit count; past its range is the "Overflow" run-time error.
inline void Bump(std::int16_t& count) { count = CheckedInt16(count + 1); }

// A refusal of the input found while the run's file is open; WithRunDatabase
// shows it once the file is closed and the pointer restored.
struct RunRefusal {
    std::string text;
};

// Runs `body(Database&)` on the open run's file, opened for writing with the
// hourglass shown (with `busy` false the body shows it itself, as a procedure
// that asks a question first does). An engine or run-time error is shown with
// the stop icon titled `title` and becomes Abort; a transaction the body began
// and did not commit is rolled back on the way out (TransactionGuard), and a
// body that began none rolls nothing back. A RunRefusal is shown as a warning
// titled `title` after the file was closed.
template <class F>
void WithRunDatabase(std::string_view title, F&& body, bool busy = true) {
    std::optional<std::string> refusal;
    RunTimeGuard(title, [&] {
        std::optional<Hourglass> pointer;
        if (busy) pointer.emplace();
        Database db = OpenRunFile(false);
        try {
            std::forward<F>(body)(db);
        } catch (RunRefusal& r) {
            refusal = std::move(r.text);
        }
    });
    if (refusal) Fail(title, *refusal);
}

}  // namespace tarvelin
