#include "database/run_access.h"

#include "database/file_setups.h"
#include "database/stored_values.h"

#include "base/errors.h"
#include "base/files.h"
#include "base/kept_check.h"
#include "base/program_data.h"
#include "base/settings.h"

#include <set>

namespace tarvelin {

void RequireRunFile(std::string_view title, std::string_view text) {
    if (Files.RunFileName.empty()) Fail(title, text);
}

namespace {

struct Batch {
    int depth = 0;
    std::optional<Database> db;
    bool exclusive = false;  // as db was opened
    std::uint64_t state = 0;  // the file's change count checkedKeys were found under
    std::set<std::pair<std::string, std::string>> checkedKeys;
};

Batch& TheBatch() {
    static Batch batch;
    return batch;
}

// Whether the batch's connection is to the open run's file, opened as the
// run's kind opens it.
bool BatchOpensTheRun(const Batch& b) {
    return b.db && b.db->Path() == Files.RunFileName && b.exclusive == ProgramData.RunDatabaseExclusive;
}

}  // namespace

RunReadBatch::RunReadBatch() { ++TheBatch().depth; }

RunReadBatch::~RunReadBatch() {
    Batch& b = TheBatch();
    if (--b.depth > 0) return;
    b.checkedKeys.clear();
    b.state = 0;
    b.db.reset();
}

RunReading::RunReading() {
    Batch& b = TheBatch();
    if (b.depth == 0) {
        db_ = &own_.emplace(OpenRunFile(true));
        read_.emplace(*db_);
        return;
    }
    // The batch's connection while it reaches the open run's file, as the
    // run's kind opens it.
    if (!BatchOpensTheRun(b) || !b.db->StillNamesItsFile()) {
        b.db.reset();
        b.state = 0;
        b.db.emplace(OpenRunFile(true));
        b.exclusive = ProgramData.RunDatabaseExclusive;
    } else {
        b.db->BeginReading();
    }
    db_ = &*b.db;
    batched_ = true;
    read_.emplace(*db_);
    // What the batch keeps of the file is kept under the state the file is
    // in, which no other file and no other state of it shares.
    state_ = db_->ChangeCount();
    if (state_ != b.state) {
        b.state = state_;
        b.checkedKeys.clear();
    }
}

RunReading::~RunReading() {
    read_.reset();
    if (!batched_) return;
    try {
        db_->EndReading();
    } catch (const DatabaseError&) {
        // Closed instead: a closed connection holds nothing.
        TheBatch().db.reset();
        TheBatch().state = 0;
    }
}

void RunReading::RefuseUnreadableKeys(std::string_view table, std::string_view column) {
    Batch& b = TheBatch();
    const bool kept = state_ != 0 && state_ == b.state;
    std::pair<std::string, std::string> key(table, column);
    if (kept && b.checkedKeys.count(key)) {
        CheckKept("The keys of the run's tables found readable in a batch", [&](KeptComparison&) {
            tarvelin::RefuseUnreadableKeys(*db_, table, column);
        });
        return;
    }
    tarvelin::RefuseUnreadableKeys(*db_, table, column);
    if (kept) b.checkedKeys.insert(std::move(key));
}

std::uint64_t RunFileChangeCount() {
    if (Files.RunFileName.empty()) return 0;
    // In a batch, the file as its last reading found it and as this program
    // wrote it since: what is kept under this count is then as current as
    // what that reading read, and no reading of the file is made for it (an
    // analysis asks for every sample, right after reading the sample).
    const Batch& b = TheBatch();
    if (b.depth > 0 && b.state != 0 && BatchOpensTheRun(b)) return b.db->KnownChangeCount();
    RunReading reading;
    return reading.State() != 0 ? reading.State() : reading.Db().ChangeCount();
}

Database OpenRunFile(bool readOnly) {
    // A run being browsed as another run's file setup is never written.
    return Database::Open(Files.RunFileName, ProgramData.RunDatabaseExclusive,
                          readOnly || RunFileSwitch::PointedElsewhere());
}

}  // namespace tarvelin
