// The connection behind a Database: opening and closing it, the park of
// closed connections kept for the next open of their file, the workspace's
// transaction and the readings of a series.
#include "database/engine.h"

#include <SQLiteCpp/Savepoint.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "base/clock.h"
#include "base/operator_hold.h"
#include "base/text.h"
#include "database/engine_detail.h"

namespace tarvelin {

using engine_detail::EngineCommitSeen;
using engine_detail::EngineFileChangeCounts;
using engine_detail::EngineFirstReadCommitting;
using engine_detail::EngineRollbackSeen;
using engine_detail::FoldCompare;
using engine_detail::kFoldCollation;
using engine_detail::LikeFunction;
using engine_detail::LockedByUs;
using engine_detail::LockedPath;
using engine_detail::OpenConnections;

namespace engine_detail {

std::vector<Database::Connection*>& OpenConnections() {
    static std::vector<Database::Connection*> list;
    return list;
}

}  // namespace engine_detail

namespace {

// How long an operation waits for a database that another program holds
// locked before it reports the lock.
constexpr std::int64_t kLockWaitMs = 5000;

// Keeping a closed connection open for the next Open of its file.
void ParkConnection(std::shared_ptr<Database::Connection> conn);
bool g_pending = false;

}  // namespace

// A series of readings begins and ends a transaction each time: its
// statements are kept as the queries are.
void Database::Connection::Begin(bool readsOnly) {
    NoteUsing(path);
    Engine([&] { KeptFirstValue(*this, "BEGIN"); });
    inTransaction = true;
    if (!readsOnly && !holdsOperator) {
        holdsOperator = true;
        HoldOperator(false);
    }
}
void Database::Connection::Commit() {
    NoteUsing(path);
    Engine([&] { KeptFirstValue(*this, "COMMIT"); });
    inTransaction = false;
}
void Database::Connection::Rollback() {
    inTransaction = false;
    NoteUsing(path);
    Engine([&] { KeptFirstValue(*this, "ROLLBACK"); });
}


namespace Workspace {
bool Pending() { return g_pending; }

void BeginTransaction() {
    for (auto* c : OpenConnections())
        if (!c->inTransaction) c->Begin();
    g_pending = true;
}

void CommitTransaction() {
    for (auto* c : OpenConnections())
        if (c->inTransaction) c->Commit();
    g_pending = false;
}

void RollbackTransaction() {
    std::optional<DatabaseError> first;
    for (auto* c : OpenConnections()) {
        if (!c->inTransaction) continue;
        try {
            c->Rollback();
        } catch (const DatabaseError& e) {
            if (!first) first = e;
        }
    }
    if (first) throw *first;
    g_pending = false;
}
}  // namespace Workspace

// ---------------------------------------------------------------- database

Database::Database(std::shared_ptr<Connection> conn) : conn_(std::move(conn)) {
    OpenConnections().push_back(conn_.get());
}

Database::Database(Database&&) noexcept = default;
Database& Database::operator=(Database&& other) noexcept {
    if (this != &other) {
        Close();
        conn_ = std::move(other.conn_);
    }
    return *this;
}
Database::~Database() { Close(); }

void Database::Close() {
    if (!conn_) return;
    auto& list = OpenConnections();
    list.erase(std::remove(list.begin(), list.end(), conn_.get()), list.end());
    if (conn_->inTransaction) {
        try {
            conn_->Rollback();
        } catch (const DatabaseError&) {
            // closing the connection drops the work anyway
            conn_->reusable = false;
        }
    }
    const bool heldOperator = std::exchange(conn_->holdsOperator, false);
    ParkConnection(std::move(conn_));
    if (heldOperator) ReleaseOperator(false);
}

bool Database::IsOpen() const { return conn_ != nullptr; }

const std::string& Database::Path() const {
    static const std::string none;
    return conn_ ? conn_->path : none;
}

SQLite::Database& Database::Sql() {
    if (!conn_) throw DatabaseError("Object invalid or no longer set.");
    NoteUsing(conn_->path);
    return *conn_->db;
}

Database Database::Create(const std::string& path) {
    // Create the file ourselves with an exclusive open, so that an existing
    // file is refused and never overwritten, even by a racing creation.
    std::FILE* f = std::fopen(path.c_str(), "wx");
    if (!f) {
        if (errno == EEXIST) throw DatabaseError("Database " + path + " already exists.");
        throw DatabaseError("Cannot create database " + path + ": " + std::strerror(errno));
    }
    std::fclose(f);
    try {
        return Open(path, true, false);
    } catch (...) {
        std::error_code ec;
        std::filesystem::remove(path, ec);
        throw;
    }
}

namespace {

// Waits, with the window kept responsive, for another program to release a
// database; gives up after kLockWaitMs on the program's clock.
int BusyWait(void* data, int count) {
    auto* conn = static_cast<Database::Connection*>(data);
    const auto giveUp = [conn] {
        LockedPath() = conn->path;
        LockedByUs() = std::any_of(OpenConnections().begin(), OpenConnections().end(), [conn](const auto* c) {
            return c != conn && c->Id() == conn->Id();
        });
        return 0;
    };
    const std::int64_t now = Clock().Milliseconds();
    if (count == 0) conn->busySince = now;
    if (now - conn->busySince >= kLockWaitMs) return giveUp();
    try {
        PumpEvents();
    } catch (...) {
        return giveUp();  // nothing may unwind through the engine
    }
    return 1;
}

}  // namespace

bool DatabaseFileWritable(const std::string& path) {
    std::error_code ec;
    const auto perms = std::filesystem::status(path, ec).permissions();
    if (ec) return false;
    using std::filesystem::perms;
    if ((perms & (perms::owner_write | perms::group_write | perms::others_write)) == perms::none) return false;
    return ::access(path.c_str(), W_OK) == 0;
}

bool FolderWritable(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::absolute(path, ec).parent_path();
    if (ec || folder.empty()) return false;
    // As for the file: a folder marked read-only for everyone is read-only,
    // whoever asks.
    using std::filesystem::perms;
    const auto p = std::filesystem::status(folder, ec).permissions();
    if (ec || (p & (perms::owner_write | perms::group_write | perms::others_write)) == perms::none) return false;
    return ::access(folder.c_str(), W_OK) == 0;
}

bool DatabaseReadOnly(const std::string& path) { return !DatabaseFileWritable(path) || !FolderWritable(path); }

namespace {

// Whether a write interrupted by a crash left its journal or log beside `path`.
bool LeftUnfinished(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path + "-journal", ec) || std::filesystem::exists(path + "-wal", ec);
}

// The pages a connection keeps in memory. A run stored into all night grows
// without end on disk; its kept connection must not grow with it, nor with
// whatever default the engine was built with.
constexpr char kPageCacheCap[] = "PRAGMA cache_size=-2000";  // KiB

void Prepare(Database::Connection& conn) {
    sqlite3* h = conn.db->getHandle();
    std::uint64_t& count = EngineFileChangeCounts()[conn.Id()];
    sqlite3_commit_hook(h, EngineCommitSeen, &count);
    sqlite3_rollback_hook(h, EngineRollbackSeen, &count);
    sqlite3_exec(h, kPageCacheCap, nullptr, nullptr, nullptr);
    sqlite3_busy_handler(h, BusyWait, &conn);
    sqlite3_create_collation_v2(h, kFoldCollation.data(), SQLITE_UTF8, nullptr, FoldCompare, nullptr);
    for (int args : {2, 3})
        sqlite3_create_function(h, "like", args, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, LikeFunction, nullptr,
                                nullptr);
}

// The first read of a connection, which recovers an interrupted write. Under
// the exclusive option the lock it takes (a writer's holds the file against
// every other connection, a reader's against every writer) is kept from then
// on; it is taken in the normal mode, so that a wait for it holds no lock
// that the other program needs in order to finish.
void FirstRead(Database::Connection& conn, bool exclusive, bool readOnly) {
    if (exclusive) {
        KeptFirstValue(conn, readOnly ? "BEGIN" : "BEGIN EXCLUSIVE");
        KeptFirstValue(conn, "SELECT count(*) FROM sqlite_master");
        KeptFirstValue(conn, "PRAGMA locking_mode=EXCLUSIVE");
        {
            struct Quiet {
                Quiet() { EngineFirstReadCommitting = true; }
                ~Quiet() { EngineFirstReadCommitting = false; }
            } quiet;
            KeptFirstValue(conn, "COMMIT");
        }
        conn.lockKept = true;
    } else {
        KeptFirstValue(conn, "SELECT count(*) FROM sqlite_master");
    }
}

// Connections closed by their Database, still open: opening a file reads its
// whole schema, which cost more than the few reads a load of one sample makes
// of it. An idle connection holds no lock. A few are kept, the latest first.
// What a kept connection knows of its file (the pages and schema the engine
// holds, the fields and index columns kept beside them, the change count it
// last saw) holds for the file as it was when the connection was parked:
// the engine itself notices only a writer that marks the file's header, not
// a file copied, moved or restored over it, which may even carry the same
// marks. So a connection is kept with the stamp of its file taken before it
// let go of it, and taken up again only while the path shows that stamp; a
// file written since in any other way is opened afresh.
constexpr std::size_t kParkedConnections = 4;

// Notes the stamp of the connection's file as the connection leaves it, or
// false when its path names another file now. Taken before the lock is let
// go of: whatever writes the file after this look, also within the look's
// clock tick, leaves another stamp (its status-change time is the system's,
// which no program sets back).
bool NoteTheFileAsLeft(Database::Connection& conn) {
    const std::optional<FileStamp> stamp = StampOfFile(conn.path);
    if (!stamp || stamp->Device != conn.file.Device || stamp->Inode != conn.file.Inode) return false;
    conn.file = *stamp;
    return true;
}
std::vector<std::shared_ptr<Database::Connection>>& ParkedConnections() {
    static std::vector<std::shared_ptr<Database::Connection>> parked;
    return parked;
}

void ParkConnection(std::shared_ptr<Database::Connection> conn) {
    if (!conn->reusable || !conn->db) return;
    // A cursor left reading when its Database closed holds no lock on the
    // kept connection, and its statement is free for the next use.
    for (auto& [sql, kept] : conn->statements)
        if (kept.lent) {
            sqlite3_reset(kept.st.get());
            sqlite3_clear_bindings(kept.st.get());
            kept.lent = false;
        }
    if (!NoteTheFileAsLeft(*conn)) return;
    // An exclusive connection lets go of its lock: the normal mode, then a
    // read, which ends by releasing it. The read of the schema version is
    // that read: it opens a read of the file and ends it.
    int version = -1;
    try {
        if (conn->exclusive) KeptFirstValue(*conn, "PRAGMA locking_mode=NORMAL");
        conn->lockKept = false;
        conn->readings = 0;
        conn->readingBegun = false;
        version = static_cast<int>(KeptFirstValue(*conn, "PRAGMA schema_version"));
    } catch (const std::exception&) {
        return;
    }
    if (version < 0) return;
    // A new object, so that the recordsets of the closed Database, which
    // hold the old one weakly, find it gone as before.
    auto kept = std::make_shared<Database::Connection>(std::move(*conn));
    conn.reset();
    kept->SchemaVersionIs(version);
    kept->busySince = 0;
    sqlite3_busy_handler(kept->db->getHandle(), BusyWait, kept.get());
    auto& parked = ParkedConnections();
    parked.insert(parked.begin(), std::move(kept));
    if (parked.size() > kParkedConnections) parked.pop_back();
}

std::shared_ptr<Database::Connection> TakeParkedConnection(const std::string& path, bool exclusive, bool readOnly,
                                                           const FileStamp& now) {
    auto& parked = ParkedConnections();
    const auto it = std::find_if(parked.begin(), parked.end(), [&](const auto& c) {
        return c->path == path && c->exclusive == exclusive && c->readOnly == readOnly;
    });
    if (it == parked.end()) return nullptr;
    std::shared_ptr<Database::Connection> conn = std::move(*it);
    parked.erase(it);
    // The file as the connection left it, not another one written in its
    // place nor the same one written over by other means.
    if (now != conn->file) return nullptr;
    // The read a new connection starts with; then whether the schema
    // changed since, when the fields kept of its tables are not sure.
    const int version = Engine([&] {
        FirstRead(*conn, exclusive, readOnly);
        return static_cast<int>(KeptFirstValue(*conn, "PRAGMA schema_version"));
    });
    conn->SchemaVersionIs(version);
    return conn;
}

}  // namespace

Database Database::Open(const std::string& path, bool exclusive, bool readOnly) {
    // One look at the file tells that it is there, which it is and whether
    // it is marked read-only.
    const std::optional<FileLook> file = LookAtFile(path);
    if (!file) throw DatabaseError("Could not find file " + path + ".");
    // A file the operator may write is always opened for writing, so that the
    // engine can roll back what a crashed writer left half done; reading only
    // is asked of the connection instead. Only a file that cannot be written
    // is opened read-only, and so is one in a folder that cannot be written,
    // where the engine could keep no journal for a write.
    // (The file as DatabaseFileWritable judges it, from the look above.)
    const bool writable = file->MarkedWritable && ::access(path.c_str(), W_OK) == 0 && FolderWritable(path);
    NoteUsing(path);
    if (writable) {
        if (auto kept = TakeParkedConnection(path, exclusive, readOnly, file->Stamp)) {
            Database db(std::move(kept));
            if (Workspace::Pending()) db.conn_->Begin();
            return db;
        }
    }
    auto conn = std::make_shared<Connection>();
    conn->path = path;
    conn->reusable = writable;
    conn->exclusive = exclusive;
    conn->readOnly = readOnly;
    conn->file = file->Stamp;
    Engine([&] {
        // The program reaches its files from one thread only: the engine's
        // lock around every call on a connection, taken twice for each value
        // read, guards against nothing here.
        conn->db = std::make_unique<SQLite::Database>(
            path, (writable ? SQLite::OPEN_READWRITE : SQLite::OPEN_READONLY) | SQLite::OPEN_NOMUTEX);
        Prepare(*conn);
        try {
            FirstRead(*conn, exclusive, readOnly);
        } catch (const SQLite::Exception& e) {
            if (!writable && e.getErrorCode() != SQLITE_BUSY && LeftUnfinished(path))
                throw DatabaseError("The database file " + path +
                                    " was left unfinished by a program that stopped while writing it, and it is "
                                    "read-only, so it cannot be repaired. Allow writing to it and try again.");
            throw;
        }
        if (readOnly) conn->db->exec("PRAGMA query_only=1");
    });
    Database db(std::move(conn));
    if (Workspace::Pending()) db.conn_->Begin();
    return db;
}

bool Database::StillNamesItsFile() const {
    if (!conn_) return false;
    const std::optional<FileStamp> file = StampOfFile(conn_->path);
    return file && *file == conn_->file;
}

void Database::BeginReading() {
    if (!conn_) throw DatabaseError("Object invalid or no longer set.");
    NoteUsing(conn_->path);
    Engine([&] {
        if (!conn_->inTransaction) {
            // A writer's exclusive lock is taken as an Open takes it. A
            // reader's is the read transaction's own: its first read takes
            // the lock (a wait for it holds none), rolls back what a crashed
            // writer left, and keeps the lock until EndReading, as the
            // exclusive option keeps it; so does the normal option's.
            if (conn_->exclusive && !conn_->readOnly) FirstRead(*conn_, true, false);
            conn_->Begin(true);
            conn_->readingBegun = true;
        }
        ++conn_->readings;
        try {
            const int version = static_cast<int>(KeptFirstValue(*conn_, "PRAGMA schema_version"));
            conn_->SchemaVersionIs(version);
        } catch (...) {
            // A reading that could not begin leaves no transaction behind.
            --conn_->readings;
            if (conn_->readings == 0 && std::exchange(conn_->readingBegun, false)) {
                try {
                    conn_->Rollback();
                } catch (const DatabaseError&) {
                }
            }
            throw;
        }
    });
}

void Database::EndReading() {
    if (!conn_) return;
    NoteUsing(conn_->path);
    // A reading within another ends with it.
    if (conn_->readings > 0) --conn_->readings;
    if (conn_->readings == 0) NoteTheFileAsLeft(*conn_);
    if (conn_->readings == 0 && std::exchange(conn_->readingBegun, false) && conn_->inTransaction) conn_->Commit();
    // The normal mode, then a read, which ends by releasing the lock.
    if (conn_->lockKept)
        Engine([&] {
            KeptFirstValue(*conn_, "PRAGMA locking_mode=NORMAL");
            conn_->lockKept = false;
            conn_->SchemaVersionIs(static_cast<int>(KeptFirstValue(*conn_, "PRAGMA schema_version")));
        });
}

ReadTransaction::ReadTransaction(Database& db) {
    if (!db.conn_) throw DatabaseError("Object invalid or no longer set.");
    if (db.conn_->inTransaction) return;
    db.conn_->Begin(true);
    conn_ = db.conn_;
}

ReadTransaction::~ReadTransaction() {
    // Only reads were made: ending the transaction gives up the lock and
    // can lose nothing, so a failure to end it is rolled back.
    const std::shared_ptr<Database::Connection> c = conn_.lock();
    if (!c || !c->inTransaction) return;
    try {
        c->Commit();
    } catch (const DatabaseError&) {
        try {
            c->Rollback();
        } catch (const DatabaseError&) {
        }
    }
}

// ---------------------------------------------------------------- compaction

void Database::CompactInto(const std::string& dest) {
    Engine([&] {
        // A file another tool left in write-ahead mode: fold its log into the
        // file first, so that no log stays beside the name the copy takes.
        if (UCase(Sql().execAndGet("PRAGMA journal_mode").getString()) == "WAL")
            Sql().exec("PRAGMA journal_mode=DELETE");
        SQLite::Statement st(Sql(), "VACUUM INTO ?");
        st.bind(1, dest);
        st.exec();
    });
}

void CompactDatabase(const std::string& source, const std::string& dest) {
    std::error_code ec;
    if (std::filesystem::exists(dest, ec)) throw DatabaseError("Database " + dest + " already exists.");
    Database db = Database::Open(source, true, false);
    db.CompactInto(dest);
}

}  // namespace tarvelin
