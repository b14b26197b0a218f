/*
 * Stores, loads, lists and deletes the setups of table SamSetup. The record written here holds
 * just a run row and a description, so that row doubles as the setup number: saving returns it,
 * the list hands it out, and loading and deleting look the record up by it. Loading then fetches
 * the sample itself through DataGetMDBSample. Each function requires a run file first and does its
 * table work inside WithRunDatabase.
 */
#include "database/sample_setups.h"

#include <algorithm>

#include "base/files.h"
#include "base/text.h"
#include "database/run_access.h"
#include "database/sample_rows.h"
#include "database/samples.h"
#include "database/transactions.h"

namespace tarvelin {

namespace {
std::string SampleSetupsNotFound(std::int16_t setupRow) {
    return "Sample setup " + Str(setupRow) + " was not found in " + Files.RunFileName;
}
}  // namespace

void DataSampleSetup(std::int16_t mode, std::int16_t& setupRow, std::string& description, SampleRecord& sample) {
    static constexpr std::string_view title = "DataSampleSetup";
    RequireRunFile(title);
    if (mode == 1) {
        std::string found;
        WithRunDatabase(title, [&](Database& db) {
            Recordset rs = db.Select("SELECT SamSetup.* FROM SamSetup WHERE SetupRowOrder = ?", {Value(setupRow)});
            if (rs.RecordCount() == 0) throw RunRefusal{SampleSetupsNotFound(setupRow)};
            found = rs.Text("SetupRowDescription");
        });
        // Assigned only after the lookup succeeded, so a setup that is not found leaves the
        // caller's description as it was. The sample is loaded outside the block above because
        // DataGetMDBSample opens the run file itself.
        description = found;
        DataGetMDBSample(setupRow, sample);
        sample.GoodDataRows = 0;
        sample.DataRows = 0;
        return;
    }

    // Every mode but 1 comes here and saves. Row 0 means the sample has no place in the run, so
    // there is nothing a setup could refer to.
    const std::int16_t row = SampleGetRowOfSample(sample);
    if (row == 0)
        Fail(title, "Sample setup " + Str(setupRow) + " does not point to a valid sample in " + Files.RunFileName);
    WithRunDatabase(title, [&](Database& db) {
        Recordset rs = db.Select("SELECT SamSetup.* FROM SamSetup WHERE SetupRowOrder = ?", {Value(row)});
        // The run row is the key, so a sample can carry one setup; a second is refused before
        // anything is written.
        if (rs.RecordCount() > 0)
            throw RunRefusal{"Sample setup " + Str(row) + " already exists in " + Files.RunFileName + ". " +
                             "In order to save another sample setup referenced to this sample, first, either delete " +
                             "the sample setup from the setup list or create a new sample using the new setup, and then save " +
                             "the sample setup."};
        Recordset table = db.OpenTable("SamSetup");
        TransactionGuard transaction(title, Files.RunFileName);
        table.AddNew();
        table.Set("SetupRowOrder", row);
        table.Set("SetupRowDescription", CutText(description, 64));
        table.Update();
        transaction.Commit();
    });
    // Set after the commit, so a refused or failed save leaves the caller's number unchanged.
    setupRow = row;
}

std::vector<SampleSetupListItem> DataSampleSetupList(std::string_view tag) {
    static constexpr std::string_view title = "DataSampleSetupList";
    RequireRunFile(title);
    std::vector<SampleSetupListItem> items;
    WithRunDatabase(title, [&](Database& db) {
        Recordset rs = db.OpenTable("SamSetup");
        for (; !rs.Eof(); rs.MoveNext()) {
            const std::int16_t row = rs.Integer("SetupRowOrder");
            items.push_back({Str(row) + " " + rs.Text("SetupRowDescription"), row});
        }
    });
    if (Val(tag) != 0) std::reverse(items.begin(), items.end());
    return items;
}

void DataSampleSetupDelete(std::int16_t setupRow) {
    static constexpr std::string_view title = "DataSampleSetupDelete";
    RequireRunFile(title);
    WithRunDatabase(title, [&](Database& db) {
        Recordset rs = db.Select("SELECT SamSetup.* FROM SamSetup WHERE SetupRowOrder = ?", {Value(setupRow)});
        // A DELETE that matches no record is no error in SQL, so a wrong number has to be caught
        // here.
        if (rs.RecordCount() == 0) throw RunRefusal{SampleSetupsNotFound(setupRow)};
        TransactionGuard transaction(title, Files.RunFileName);
        db.Execute("DELETE FROM SamSetup WHERE SetupRowOrder = ?", {Value(setupRow)});
        transaction.Commit();
    });
}

}  // namespace tarvelin
