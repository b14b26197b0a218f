#pragma once
// The program's one database transaction. Every writer does its writing
// between TransactionBegin and TransactionCommit, so that a failure half-way
// leaves the file as it was; the transaction covers every database open
// while it is pending. There is no nesting: a second begin commits the first.

#include <concepts>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace tarvelin {

struct TransactionGlobals {
    // 1 from a successful begin until the commit or rollback that ends it.
    std::int16_t TransactionPendingFlag = 0;
};

inline TransactionGlobals Transactions;

// The names are the writer's own and the database it writes (for the run
// database RunFileName); they appear only in the warnings. An engine error is
// shown titled with the procedure's name and raises a refusal.
void TransactionBegin(std::string_view procedureName, std::string_view databaseName);
void TransactionCommit(std::string_view procedureName, std::string_view databaseName);
void TransactionRollback(std::string_view procedureName, std::string_view databaseName);
// At program end: asks whether to keep a pending transaction and commits it
// unless the answer is No.
void TransactionUnload(std::string_view procedureName);

// A writer's transaction: begins on construction; Commit() commits; leaving
// the scope without a commit (a failure on the way) rolls the writes back.
class TransactionGuard {
public:
    TransactionGuard(std::string_view procedureName, std::string_view databaseName);
    ~TransactionGuard();
    TransactionGuard(const TransactionGuard&) = delete;
    TransactionGuard& operator=(const TransactionGuard&) = delete;
    void Commit();

private:
    std::string procedure_;
    std::string database_;
    bool done_ = false;
};

// A save of the program's values to the run, as one scope. While a SaveScope
// is open, the program values a save may change are held as the file holds
// them: the run options with the settings and program data they are kept in,
// the e-mail options, the special acquisition and automation options, the
// empirical values, the current parameters, the sample index and the run's
// standard list, taken when the outermost scope opens and again at each
// commit inside it. When a
// transaction rolls back inside the scope, or the scope is left by a
// failure, every held record the scope changed since is put back: a refused
// save leaves the program as the file holds it, by construction, what an
// earlier commit of the same scope stored included, and no editor restores a
// value of its own. Nested scopes belong to the outermost one.
//
// The boxes a failure raises inside the scope are shown once it has put back
// and closed, so that what another command writes under such a box is never
// put back with it. A scope is therefore opened once the operator's edit is
// final (after its dialog closed, its questions answered) and holds no
// window open.
class SaveScope {
public:
    SaveScope();
    ~SaveScope();
    SaveScope(const SaveScope&) = delete;
    SaveScope& operator=(const SaveScope&) = delete;

private:
    bool outermost_ = false;
    int exceptions_ = 0;
};

// Whether a save scope is open: the writes then leave the putting back to it.
bool SaveScopeOpen();

// A program value of a layer above the file's (an editor's working sample)
// that a save changes before it writes, held by the open scope as its own.
class SaveScopeHolder {
public:
    virtual ~SaveScopeHolder() = default;
    virtual void Take() = 0;
    virtual void PutBack() = 0;
};
void SaveScopeAdd(std::unique_ptr<SaveScopeHolder> holder);

// Holds `value` with the open scope's values until the outermost scope
// closes: taken now and at each commit, put back with them when the save is
// refused. `value` outlives the scope; nothing is held outside a scope.
template <class T>
void SaveScopeHolds(T& value) {
    struct Holder final : SaveScopeHolder {
        explicit Holder(T& v) : live(v), held(std::make_unique<T>(v)) {}
        void Take() override { *held = live; }
        void PutBack() override {
            if constexpr (std::equality_comparable<T>) {
                if (live == *held) return;
            }
            live = *held;
        }
        T& live;
        std::unique_ptr<T> held;
    };
    if (SaveScopeOpen()) SaveScopeAdd(std::make_unique<Holder>(value));
}

// The commit of a transaction: the file now holds the program's values, and
// a failure after it puts back no more than what changed since.
void SaveScopeCommitted();

// The rollback of a transaction: puts back what the open scope holds.
void SaveScopePutBack();

}  // namespace tarvelin
