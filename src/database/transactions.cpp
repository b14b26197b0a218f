#include "database/transactions.h"

#include <exception>
#include <memory>
#include <vector>

#include "base/errors.h"
#include "base/message_boxes.h"
#include "base/operator.h"
#include "base/operator_hold.h"
#include "base/program_data.h"
#include "base/run_lists.h"
#include "base/settings.h"
#include "database/current_parameters.h"
#include "database/engine.h"
#include "database/special_acquisition.h"
#include "database/automation_setups.h"
#include "base/empirical_values.h"

namespace tarvelin {

namespace {
constexpr std::string_view kCrLf = "\r\n";

void Warn(std::string_view title, const std::string& text) {
    Operator().MsgBox(text, MsgBoxStyle::Exclamation, title);
}

// The operator is held firmly from a begin until the transaction has ended
// (base/operator_hold.h): whatever a writer reports inside it is shown after
// its commit or rollback, no question is asked and no event runs, so that
// nothing else can write inside it.
bool g_holding = false;
void HoldForTransaction() {
    if (g_holding) return;
    g_holding = true;
    HoldOperator(true);
}
void ReleaseForTransaction() {
    if (!g_holding) return;
    g_holding = false;
    ReleaseOperator(true);
}

// What the outermost save scope holds: the program's values as the file
// holds them, taken when the scope opened and again at each commit inside it,
// so that a rollback puts back only what has not been committed since.
struct HeldValues {
    ProgramSettings settings = Settings;
    ProgramDataState data = ProgramData;
    RunOptionSet options = RunOptions;
    EMailOptions email = EMail;
    SpecialAcquisitionOptions special = SpecialAcquisition;
    AutomationSetupOptions automation = AutomationSetups;
    std::unique_ptr<EmpiricalValueLists> empirical = std::make_unique<EmpiricalValueLists>(EmpValues);
    std::unique_ptr<CurrentParameterArrays> current = std::make_unique<CurrentParameterArrays>(CurrentParameters);
    std::unique_ptr<SampleIndexTable> index = std::make_unique<SampleIndexTable>(SampleIndex);
    std::unique_ptr<RunStandardTable> standards = std::make_unique<RunStandardTable>(RunStandardList);
    std::vector<std::unique_ptr<SaveScopeHolder>> above;  // SaveScopeHolds

    // The file now holds what the program holds.
    void Take() {
        settings = Settings;
        data = ProgramData;
        options = RunOptions;
        email = EMail;
        special = SpecialAcquisition;
        automation = AutomationSetups;
        *empirical = EmpValues;
        *current = CurrentParameters;
        *index = SampleIndex;
        *standards = RunStandardList;
        for (const auto& h : above) h->Take();
    }

    // Only a record the scope's own writes changed is assigned.
    void PutBack() const {
        const auto back = [](auto& live, const auto& held) {
            if (!(live == held)) live = held;
        };
        back(Settings, settings);
        back(ProgramData, data);
        back(RunOptions, options);
        back(EMail, email);
        back(SpecialAcquisition, special);
        back(AutomationSetups, automation);
        // Lists put back are those of an earlier state of the file than the
        // one they were last read under: the next use reads them again.
        if (!(EmpValues == *empirical && SampleIndex == *index && RunStandardList == *standards))
            RunListsReadFrom = {};
        back(EmpValues, *empirical);
        back(CurrentParameters, *current);
        back(SampleIndex, *index);
        back(RunStandardList, *standards);
        for (const auto& h : above) h->PutBack();
    }
};

std::unique_ptr<HeldValues>& Held() {
    static std::unique_ptr<HeldValues> held;
    return held;
}

// Commits the workspace's pending transaction: the file then holds the
// program's values, so an open save scope takes them as its own, and a
// rollback after it puts back nothing this commit stored. Every commit goes
// through here, whoever asked for it.
void CommitWorkspace() {
    Workspace::CommitTransaction();
    SaveScopeCommitted();
}

}  // namespace

// The operator is held loosely while the scope is open: a box a failure
// raises inside it is shown once the scope has put the values back and
// closed, so that nothing another command does under that box (a sample it
// adds, options it stores) is put back with the scope's own writes.
SaveScope::SaveScope() : exceptions_(std::uncaught_exceptions()) {
    if (Held()) return;
    Held() = std::make_unique<HeldValues>();
    outermost_ = true;
    HoldOperator(false);
}

SaveScope::~SaveScope() {
    if (!outermost_) return;
    // Left by a failure: what was not committed goes back. After a commit
    // the program keeps what that commit stored.
    if (std::uncaught_exceptions() > exceptions_) Held()->PutBack();
    Held().reset();
    ReleaseOperator(false);
}

bool SaveScopeOpen() { return Held() != nullptr; }

void SaveScopeAdd(std::unique_ptr<SaveScopeHolder> holder) {
    if (Held()) Held()->above.push_back(std::move(holder));
}

void SaveScopeCommitted() {
    if (Held()) Held()->Take();
}

void SaveScopePutBack() {
    if (Held()) Held()->PutBack();
}

void TransactionBegin(std::string_view procedureName, std::string_view databaseName) {
    static constexpr std::string_view title = "TransactionBegin";
    RunTimeGuard(title, [&] {
        if (Transactions.TransactionPendingFlag != 0) {
            Warn(title, "A BEGIN transaction process was attempted by procedure " + std::string(procedureName) +
                            " on database " + std::string(databaseName) + " " +
                            "before the current transaction was committed. This " +
                            "is not a good thing generally and may indicate that " +
                            "an uncomitted transaction is pending. The program will " +
                            "attempt to commit the current transaction and " +
                            "continue with the new BEGIN transaction. " + std::string(kCrLf) + std::string(kCrLf) +
                            "However it is strongly suggested that this warning " +
                            "(including the procedure and database names above) " +
                            "be reported to Omvelt technical support " + "immediately (if not sooner).");
            CommitWorkspace();
            Transactions.TransactionPendingFlag = 0;
            ReleaseForTransaction();
        }
        Workspace::BeginTransaction();
        Transactions.TransactionPendingFlag = 1;
        HoldForTransaction();
    });
}

void TransactionCommit(std::string_view procedureName, std::string_view databaseName) {
    static constexpr std::string_view title = "TransactionCommit";
    RunTimeGuard(title, [&] {
        if (Transactions.TransactionPendingFlag == 1) {
            CommitWorkspace();
            Transactions.TransactionPendingFlag = 0;
            ReleaseForTransaction();
            return;
        }
        Warn(title, "A COMMIT transaction process was attempted by procedure " + std::string(procedureName) +
                        " on database " + std::string(databaseName) + " " +
                        "when no current transaction is pending. This " +
                        "is not a good thing generally and may indicate that " +
                        "some database transactions are not protected. The program will " +
                        "skip the COMMIT transaction and continue. " + std::string(kCrLf) + std::string(kCrLf) +
                        "However it is strongly suggested that this warning " +
                        "(including the procedure and database names above) " +
                        "be reported to Omvelt technical support " + "immediately (if not sooner).");
    });
}

void TransactionRollback(std::string_view procedureName, std::string_view databaseName) {
    static constexpr std::string_view title = "TransactionRollback";
    // A rollback the engine refuses leaves nothing more to undo: its
    // failure, and what the writer reported, must still be shown.
    struct Release {
        ~Release() { ReleaseForTransaction(); }
    } release;
    RunTimeGuard(title, [&] {
        if (Transactions.TransactionPendingFlag == 1) {
            Workspace::RollbackTransaction();
            Transactions.TransactionPendingFlag = 0;
            // The program's values go back with the file's, before anything
            // is shown.
            SaveScopePutBack();
            return;
        }
        Warn(title, "A ROLLBACK transaction process was attempted by procedure " + std::string(procedureName) +
                        " on database " + std::string(databaseName) + " " +
                        "when no current transaction is pending. This " +
                        "is generally not a serious problem and the ROLLBACK " + "process will simply be ignored." +
                        std::string(kCrLf) + std::string(kCrLf) + "However it is suggested that this warning " +
                        "(including the procedure and database names above) " +
                        "be reported to Omvelt technical support.");
    });
}

void TransactionUnload(std::string_view procedureName) {
    static constexpr std::string_view title = "TransactionUnload";
    if (Transactions.TransactionPendingFlag == 0) return;
    // The program is ending: the question is the one asked with a
    // transaction open.
    ReleaseForTransaction();
    RunTimeGuard(title, [&] {
        const auto answer = Operator().MsgBox(
            "The program is attempting to terminate the application, " + std::string("from procedure ") +
                std::string(procedureName) + ". However " + "there are apparently some pending transactions " +
                "that have not been saved. " + std::string(kCrLf) + std::string(kCrLf) +
                "Would you like to try and save the pending transactions " +
                "(recommended)? Otherwise, click No to just terminate the " +
                "application without saving the pending transactions. " +
                "In any case it is strongly suggested that this warning " +
                "(including the procedure name above) be reported to " + "Omvelt technical support.",
            MsgBoxStyle::YesNo + MsgBoxStyle::Exclamation, title);
        if (answer != MsgBoxAnswer::No) CommitWorkspace();
    });
}

TransactionGuard::TransactionGuard(std::string_view procedureName, std::string_view databaseName)
    : procedure_(procedureName), database_(databaseName) {
    TransactionBegin(procedure_, database_);
}

TransactionGuard::~TransactionGuard() {
    if (done_ || Transactions.TransactionPendingFlag != 1) return;
    try {
        TransactionRollback(procedure_, database_);
    } catch (const Abort&) {
        // the rollback's own failure has been shown; the writer's stands
    }
}

void TransactionGuard::Commit() {
    TransactionCommit(procedure_, database_);
    done_ = true;
}

}  // namespace tarvelin
