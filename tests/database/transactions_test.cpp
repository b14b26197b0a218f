/*
 * Drives the begin, commit, rollback, guard and unload calls for transactions against a real
 * database file holding one table, Line. A test writes rows through an open connection, ends the
 * transaction in some way, then judges the result by the row count, the pending flag and the
 * message boxes recorded in op().boxes. Transactions, SampleIndex and Workspace are shared program
 * state, so the tests that loop over cases put it back between passes. Several checks depend on
 * whether the writing connection is still open, which is why many bodies sit in their own block.
 */
#include "database/transactions.h"

#include <gtest/gtest.h>

#include <functional>

#include "base/errors.h"
#include "base/operator.h"
#include "base/operator_hold.h"
#include "base/run_lists.h"
#include "database/engine.h"
#include "database_fixture.h"
#include "plain_sqlite.h"

namespace tarvelin {
namespace {

class TransactionTest : public test::DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        Database db = Database::Create(path());
        // The index on Number refuses a repeated value. The half-way failure test relies on that,
        // and the other tests must pick numbers not yet in the table.
        db.CreateTable({"Line", {IntegerField("Number")}, {{"Line Numbers", "Number", false, true}}});
    }
    std::string path() const { return folder() + "run.mdb"; }
    Database open() const { return Database::Open(path(), true, false); }
    static void AddLine(Database& db, int number) {
        Recordset rs = db.OpenTable("Line");
        rs.AddNew();
        rs.Set("Number", number);
        rs.Update();
    }
    // Counts through a fresh connection, so the result is what the file holds and not what a
    // writer still sees. The tests call it when their own writing connection is closed.
    long lines() const { return Database::Open(path(), true, true).OpenTable("Line").RecordCount(); }
};

TEST_F(TransactionTest, CommittedWritesStay) {
    {
        Database db = open();
        TransactionBegin("DataSaveLine", path());
        EXPECT_EQ(Transactions.TransactionPendingFlag, 1);
        AddLine(db, 1);
        AddLine(db, 2);
        TransactionCommit("DataSaveLine", path());
    }
    EXPECT_EQ(Transactions.TransactionPendingFlag, 0);
    EXPECT_EQ(lines(), 2);
    EXPECT_TRUE(op().boxes.empty());
}

TEST_F(TransactionTest, AWriterFailingHalfWayLeavesTheFileAsItWas) {
    Database db = open();
    AddLine(db, 7);
    try {
        TransactionGuard tx("DataSaveLine", path());
        AddLine(db, 8);
        AddLine(db, 7);  // the unique index refuses it
        tx.Commit();
        FAIL() << "duplicate line number accepted";
    } catch (const DatabaseError&) {
    }
    EXPECT_EQ(Transactions.TransactionPendingFlag, 0);
    // Checked while the connection is still open: closing it would drop the
    // write anyway, rolled back or not.
    EXPECT_EQ(db.OpenTable("Line").RecordCount(), 1);
    EXPECT_TRUE(op().boxes.empty());  // the rollback itself says nothing
}

// A failure inside a transaction is told once the transaction is rolled
// back and its file closed: another writer under the box writes on its own.
TEST_F(TransactionTest, AFailureIsShownAfterTheRollbackOnceItsFileIsClosed) {
    // Starts true so that the test also fails if the box never appears and the callback never
    // runs.
    bool pendingWhenShown = true;
    // Runs while the box is being shown. It captures locals of this test by reference, so it is
    // unhooked again before they go out of scope.
    op().onBox = [&](const test::ShownBox&) {
        pendingWhenShown = Transactions.TransactionPendingFlag != 0 || Workspace::Pending() || OperatorHeld();
        EntryPoint("Other", [&] {
            Database other = open();
            TransactionGuard tx("Other", path());
            AddLine(other, 9);
            tx.Commit();
        });
    };
    {
        Database db = open();
        // Fail is raised inside the guarded body: the transaction guard unwinds first, then
        // RunTimeGuard lets an Abort out. The message is held back as long as db is open and
        // appears when the enclosing block closes it.
        EXPECT_THROW(RunTimeGuard("DataSaveLine",
                                  [&] {
                                      TransactionGuard tx("DataSaveLine", path());
                                      AddLine(db, 8);
                                      Fail("DataSaveLine", "refused");
                                  }),
                     Abort);
        EXPECT_TRUE(op().boxes.empty()) << "the file written in the transaction is still open";
    }
    op().onBox = nullptr;
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "DataSaveLine");
    EXPECT_FALSE(pendingWhenShown);
    EXPECT_EQ(lines(), 1);  // the other writer's line, and none of the refused one
}

TEST_F(TransactionTest, ASecondBeginWarnsAndCommitsTheFirst) {
    Database db = open();
    TransactionBegin("First", path());
    AddLine(db, 1);
    TransactionBegin("Second", path());
    EXPECT_TRUE(op().boxes.empty()) << "no box while a transaction is open";
    AddLine(db, 2);
    TransactionRollback("Second", path());
    EXPECT_EQ(db.OpenTable("Line").RecordCount(), 1);  // the second's write is gone at once
    db.Close();
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "TransactionBegin");
    EXPECT_EQ(op().boxes[0].style, 48);
    // rfind with position 0 can match only at the very start, so a result of 0 means the text
    // begins with this string.
    EXPECT_EQ(op().boxes[0].text.rfind("A BEGIN transaction process was attempted by procedure Second on database " +
                                           path() + " before the current transaction was committed.",
                                       0),
              0u);
    EXPECT_NE(op().boxes[0].text.find("continue with the new BEGIN transaction. \r\n\r\nHowever"), std::string::npos);
    EXPECT_EQ(lines(), 1);  // the first transaction's write was committed
}

// A pending write committed before its writer ends it (by a second begin,
// or at program end) is what the file holds: a rollback after it in the
// same save scope puts back only what came later. The program value here
// counts the lines the file holds.
TEST_F(TransactionTest, ARollbackAfterAnEarlyCommitLeavesWhatTheFileHolds) {
    struct Case {
        const char* name;
        std::function<void()> commitEarly;
        bool writesAfter;  // a transaction is pending again after the commit
    } cases[] = {
        {"a second begin", [] { TransactionBegin("Second", "run"); }, true},
        {"the program ending",
         [&] {
             // The answer is queued before the call because the unload asks its question at once.
             op().answers.push_back(MsgBoxAnswer::Yes);
             TransactionUnload("FormMAIN.Form_QueryUnload");
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the table so that each case starts from zero rows and may use line number 1
        // again.
        test::PlainSqlite(path()).Exec("DELETE FROM Line");
        SampleIndex = {};
        {
            Database db = open();
            const SaveScope scope;
            TransactionBegin("First", path());
            AddLine(db, 1);
            SampleIndex.NumberOfSamples = 1;
            c.commitEarly();
            if (c.writesAfter) {
                AddLine(db, 2);
                SampleIndex.NumberOfSamples = 2;
            }
            TransactionRollback("Second", path());
            EXPECT_EQ(db.OpenTable("Line").RecordCount(), 1);
        }
        EXPECT_EQ(lines(), 1) << "the early commit stands";
        EXPECT_EQ(SampleIndex.NumberOfSamples, 1) << "the program's value is what the file holds";
        EXPECT_EQ(Transactions.TransactionPendingFlag, 0);
        Transactions = {};
        op().boxes.clear();
    }
    // SampleIndex outlives the test, so the last case's count is cleared here.
    SampleIndex = {};
}

TEST_F(TransactionTest, CommitOrRollbackWithNothingPendingOnlyWarn) {
    struct Case {
        void (*call)(std::string_view, std::string_view);
        const char* title;
        const char* start;
    } cases[] = {
        {TransactionCommit, "TransactionCommit",
         "A COMMIT transaction process was attempted by procedure P on database D when no current transaction is "
         "pending."},
        {TransactionRollback, "TransactionRollback",
         "A ROLLBACK transaction process was attempted by procedure P on database D when no current transaction is "
         "pending. This is generally not a serious problem and the ROLLBACK process will simply be ignored.\r\n\r\n"
         "However it is suggested that this warning (including the procedure and database names above) be reported "
         "to Omvelt technical support."},
    };
    for (const auto& c : cases) {
        op().boxes.clear();
        // P and D serve only as names to be quoted in the warning; no transaction has been started
        // here.
        EXPECT_NO_THROW(c.call("P", "D"));
        ASSERT_EQ(op().boxes.size(), 1u) << c.title;
        EXPECT_EQ(op().boxes[0].title, c.title);
        EXPECT_EQ(op().boxes[0].text.rfind(c.start, 0), 0u) << op().boxes[0].text;
        EXPECT_EQ(Transactions.TransactionPendingFlag, 0);
    }
}

TEST_F(TransactionTest, UnloadAsksOnceAndKeepsTheWritesUnlessNo) {
    struct Case {
        MsgBoxAnswer answer;
        // Rows this pass should add to the file, not the total.
        long kept;
    } cases[] = {{MsgBoxAnswer::Yes, 1}, {MsgBoxAnswer::No, 0}};
    // Counts on across the cases, because the line kept after Yes is still in the table and the
    // index would refuse its number a second time.
    int number = 0;
    for (const auto& c : cases) {
        // With Yes the count goes from 0 to 1, a difference of 1; with No it starts at 1 and stays
        // there, a difference of 0.
        const long before = lines();
        op().boxes.clear();
        {
            Database db = open();
            TransactionBegin("DataSaveLine", path());
            AddLine(db, ++number);
            op().answers.push_back(c.answer);
            TransactionUnload("FormMAIN.Form_QueryUnload");
            ASSERT_EQ(op().boxes.size(), 1u);
            EXPECT_EQ(op().boxes[0].title, "TransactionUnload");
            EXPECT_EQ(op().boxes[0].style, MsgBoxStyle::YesNo + MsgBoxStyle::Exclamation);
            EXPECT_EQ(op().boxes[0].text.rfind("The program is attempting to terminate the application, from "
                                               "procedure FormMAIN.Form_QueryUnload. However there are",
                                               0),
                      0u);
            EXPECT_EQ(Transactions.TransactionPendingFlag, 1);  // the program is ending
        }
        EXPECT_EQ(lines() - before, c.kept);
        // The unload leaves the flag at 1, so it is cleared by hand; otherwise the next case, and
        // the final check with nothing pending, would start from a stale state.
        Transactions = {};
        if (Workspace::Pending()) Workspace::RollbackTransaction();
    }
    // Drops the last case's question so that the check below sees only what this final call shows.
    op().boxes.clear();
    TransactionUnload("FormMAIN.Form_QueryUnload");  // nothing pending: no question
    EXPECT_TRUE(op().boxes.empty());
}

}  // namespace
}  // namespace tarvelin
