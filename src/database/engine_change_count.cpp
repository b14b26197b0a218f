// The change count of each file the program reaches: what a copy kept
// beside a file is keyed by.
#include "database/engine.h"

#include "database/engine_detail.h"

namespace tarvelin {

using engine_detail::EngineFileChangeCounts;
using engine_detail::EngineFileMayHaveChanged;
using engine_detail::FileId;
using engine_detail::OpenConnections;

namespace engine_detail {

// The change count of each file the program reached, by the file's identity.
// A file's entry is never removed, so that a connection's hooks may hold it.
std::map<FileId, std::uint64_t>& EngineFileChangeCounts() {
    static std::map<FileId, std::uint64_t> counts;
    return counts;
}

// A new change count for the file of `count`, never given before.
void EngineFileMayHaveChanged(std::uint64_t& count) {
    static std::uint64_t last = 0;
    count = ++last;
}

// The hooks the engine calls on each commit and rollback of a write through
// the connection: what the file holds changed, or what was read under a
// write of its own was taken back. A commit the engine then fails costs a
// rebuild of what was kept, nothing more. Returns 0: the commit goes on.
// A connection's first read under the exclusive option commits the write
// transaction that took its lock, which wrote nothing: no change of the file.
bool EngineFirstReadCommitting = false;
int EngineCommitSeen(void* count) {
    if (!EngineFirstReadCommitting) EngineFileMayHaveChanged(*static_cast<std::uint64_t*>(count));
    return 0;
}
void EngineRollbackSeen(void* count) { EngineFileMayHaveChanged(*static_cast<std::uint64_t*>(count)); }

}  // namespace engine_detail

std::uint64_t Database::ChangeCount() {
    if (!conn_) throw DatabaseError("Object invalid or no longer set.");
    NoteUsing(conn_->path);
    const std::int64_t version = Engine([&] { return KeptFirstValue(*conn_, "PRAGMA data_version"); });
    std::uint64_t& count = EngineFileChangeCounts()[conn_->Id()];
    // A connection asking for the first time has seen nothing the file went
    // through before: another program may have written it since any other
    // connection of ours last looked.
    if (conn_->dataVersionSeen != version) {
        conn_->dataVersionSeen = version;
        EngineFileMayHaveChanged(count);
    }
    return KnownChangeCount();
}

std::uint64_t Database::KnownChangeCount() const {
    if (!conn_) throw DatabaseError("Object invalid or no longer set.");
    std::uint64_t& count = EngineFileChangeCounts()[conn_->Id()];
    for (const Database::Connection* c : OpenConnections())
        if (c->Id() == conn_->Id() && c->db &&
            sqlite3_txn_state(c->db->getHandle(), nullptr) == SQLITE_TXN_WRITE)
            EngineFileMayHaveChanged(count);
    return count;
}

}  // namespace tarvelin
