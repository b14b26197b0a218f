#pragma once
// The program's one database transaction. Every writer does its writing
// between TransactionBegin and TransactionCommit, so that a failure half-way
// leaves the file as it was; the transaction covers every database open
// while it is pending. There is no nesting: a second begin commits the first.

#include <cstdint>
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
// shown titled with the procedure's name and throws Abort.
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

}  // namespace tarvelin
