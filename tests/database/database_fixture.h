#pragma once
// The fixture of the database tests: a temporary program folder, and the
// file information, program data and transaction state fresh before and
// after each test.

#include "base/program_data.h"
#include "database/engine.h"
#include "database/file_info.h"
#include "database/transactions.h"
#include "support/fixtures.h"

namespace tarvelin::test {

class DatabaseTest : public ProgramFolderTest {
protected:
    void SetUp() override {
        ProgramFolderTest::SetUp();
        Reset();
    }
    void TearDown() override {
        Reset();
        ProgramFolderTest::TearDown();
    }

private:
    static void Reset() {
        if (Workspace::Pending()) Workspace::RollbackTransaction();
        FileInfo = {};
        ProgramData = {};
        Transactions = {};
    }
};

}  // namespace tarvelin::test
