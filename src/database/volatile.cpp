/*
 * Keeps the series of timed counts used for volatile self-calibration, together with the flag and
 * the channel assignments that belong to it. A series is identified by sample row, line and
 * channel, and its points are stored one at a time in table Volatile. The flag and the assignments
 * can be written in two ways: directly, with a database and transaction opened here, or as a
 * RunFileWrite that the caller runs later in its own transaction. Both ways share the same writing
 * helpers, which therefore neither begin nor commit anything.
 */
#include "database/volatile.h"

#include <string>

#include "base/errors.h"
#include "base/files.h"
#include "base/operator.h"
#include "base/run_lists.h"
#include "base/text.h"
#include "database/file_info.h"
#include "database/run_access.h"
#include "database/sample_rows.h"
#include "database/save_take_back.h"
#include "database/transactions.h"

namespace tarvelin {

namespace {

// Points of one series.
constexpr int kMaxVolatilePoints = 50;

// The placeholders take row, line and channel, in that order. The sort matters to
// DataVolatileGetData, whose callers receive the points by position.
constexpr std::string_view kSelectSeries =
    "SELECT Volatile.* FROM Volatile WHERE Volatile.VolatileToRow = ? and Volatile.VolatileLineOrder = ? "
    "and Volatile.VolatileElementOrder = ? ORDER BY Volatile.VolatileOrder ASC";

std::string NotFound(int number, const std::string& name) {
    return "Sample " + Str(number) + " " + name + " was not found in " + Files.RunFileName;
}

// Opens the run read-only on the Sample row `row`, which must exist, and
// returns the answer of `test` on it.
template <class Test>
bool TestSampleRow(std::string_view title, std::int16_t row, Test&& test) {
    // Row 0 means that a sample was not found, so it is refused before the run is opened.
    if (row == 0) Fail(title, "Sample row is zero");
    RequireRunFile(title);
    return RunTimeGuard(title, [&] {
        Hourglass busy;
        Database db = OpenRunFile(true);
        Recordset rs = db.OpenTable("Sample");
        rs.Seek("Sample Rows", row);
        if (rs.NoMatch()) Fail(title, NotFound(SampleIndex.SampleNumbers[row], SampleIndex.SampleNames[row]));
        // The test runs while the database is open and the recordset stands on the sample's row;
        // neither may be kept after it returns.
        return test(db, rs);
    });
}

}  // namespace

// Answers false for a series without points, where DataVolatileGetData raises a failure, so it
// suits callers that do not know whether there is a series. The Sample row itself is not looked
// up.
bool DataVolatileCheckSelfData(std::int16_t row, std::int16_t line, std::int16_t chan) {
    static constexpr std::string_view title = "DataVolatileCheckSelfData";
    RequireRunFile(title);
    return RunTimeGuard(title, [&] {
        Hourglass busy;
        Database db = OpenRunFile(true);
        return !db.Select(kSelectSeries, {row, line, chan}).Eof();
    });
}

// Fills the two vectors side by side: index 0 of both belongs to the first point, and the return
// value is their common length. Earlier contents are dropped, and an empty series ends in a
// failure with both vectors empty.
std::int16_t DataVolatileGetData(std::int16_t row, std::int16_t line, std::int16_t chan,
                                 std::vector<double>& dateTimes, std::vector<double>& counts) {
    static constexpr std::string_view title = "DataVolatileGetData";
    RequireRunFile(title);
    std::int16_t count = 0;
    RunTimeGuard(title, [&] {
        Hourglass busy;
        Database db = OpenRunFile(true);
        dateTimes.clear();
        counts.clear();
        for (Recordset rs = db.Select(kSelectSeries, {row, line, chan}); !rs.Eof(); rs.MoveNext()) {
            Bump(count);
            dateTimes.push_back(rs.Date("VolatileDateTime"));
            counts.push_back(rs.Single("VolatileOnCount"));
        }
    });
    if (count == 0)
        Fail(title, "No volatile self-calibration data for sample row " + Str(row) + ", line " + Str(line) +
                        ", channel " + Str(chan));
    return count;
}

bool DataVolatileCheckAssignedType(std::int16_t row) {
    return TestSampleRow("DataVolatileCheckAssignedType", row, [](Database&, const Recordset& rs) {
        // The column test must come first: a run whose Sample table lacks the column then answers
        // false without an attempt to read it.
        return RunFileHas("Sample", "VolatileAcquisitionTypes") && rs.Integer("VolatileAcquisitionTypes") == 2;
    });
}

// One line with a status other than Null and 0 is enough. Statuses 0, Null and 1 give true at the
// third line; 0 and Null alone, or no lines at all, give false.
bool DataVolatileCheckAssignedData(std::int16_t row) {
    return TestSampleRow("DataVolatileCheckAssignedData", row, [row](Database& db, const Recordset&) {
        // A Null status is not a good line; any other is read as the
        // sample's load reads it, so that one no status can be is refused.
        for (Recordset rs = db.Select("SELECT Line.* FROM Line WHERE Line.LineToRow = ?", {row}); !rs.Eof();
             rs.MoveNext())
            if (!rs.Get("Status").IsNull() && rs.Integer("Status") != 0) return true;
        return false;
    });
}

namespace {

// The direct and the deferred form of an update share one title, so their failures are reported
// under the same name.
constexpr std::string_view kAcquisitionFlagTitle = "DataVolatileUpdateAcquisitionFlag";
constexpr std::string_view kAssignmentsTitle = "DataVolatileUpdateAssignments";

// The run row of `sample`, which must be in the run's index.
std::int16_t VolatileFlagRow(const SampleRecord& sample) {
    const std::int16_t row = SampleGetRowOfSample(sample);
    if (row == 0) Fail(kAcquisitionFlagTitle, NotFound(sample.Numbers, sample.Names));
    return row;
}

// Writes the flag inside the caller's transaction.
void WriteVolatileAcquisitionFlag(Database& db, std::int16_t row, const SampleRecord& sample) {
    // Repeated here although the direct update has already asked, because the deferred write
    // arrives without that check.
    if (!RunFileHas("Sample", "VolatileAcquisitionTypes")) return;
    Recordset rs = db.OpenTable("Sample");
    rs.Seek("Sample Rows", row);
    if (rs.NoMatch()) Fail(kAcquisitionFlagTitle, NotFound(SampleIndex.SampleNumbers[row], SampleIndex.SampleNames[row]));
    // Edit works on the row that Seek found, so the NoMatch check has to stand before it.
    rs.Edit();
    rs.Set("VolatileAcquisitionTypes", static_cast<int>(sample.VolatileAcquisitionTypes));
    rs.Update();
}

// Used by both forms. In the deferred one it runs when the write is built, so a bad row is refused
// before the save starts writing.
void CheckVolatileAssignmentsRow(std::int16_t row) {
    if (row < 1 || row > MAXSAMPLE) Fail(kAssignmentsTitle, "Volatile sample row is out of range");
}

// Writes the assignments inside the caller's transaction.
void WriteVolatileAssignments(Database& db, std::int16_t row, const SampleRecord& sample) {
    // Channels count from 1, and one UPDATE is issued per analysed channel: a count of 5 touches
    // orders 1 to 5 and leaves higher ones alone. An UPDATE that matches no Element row changes
    // nothing and raises no error.
    for (int chan = 1; chan <= sample.AnalyzedChannelCount; ++chan)
        db.Execute("UPDATE Element SET VolatileCorrectionUnks = ? WHERE ElementToRow = ? and ElementOrder = ?",
                   {static_cast<int>(sample.VolatileCorrectionUnks[chan]), row, chan});
}

}  // namespace

// The sample is looked up before the column is tested, so an unknown sample is refused even in a
// run that cannot hold the flag. The second check avoids opening a transaction with nothing to
// write.
void DataVolatileUpdateAcquisitionFlag(const SampleRecord& sample) {
    const std::int16_t row = VolatileFlagRow(sample);
    if (!RunFileHas("Sample", "VolatileAcquisitionTypes")) return;
    RunTimeGuard(kAcquisitionFlagTitle, [&] {
        Hourglass busy;
        Database db = OpenRunFile(false);
        // Declared after the database so that it is destroyed first: a rollback then happens while
        // the run is still open.
        TransactionGuard tx(kAcquisitionFlagTitle, Files.RunFileName);
        WriteVolatileAcquisitionFlag(db, row, sample);
        tx.Commit();
    });
}

// Only prepares the write. The row is fixed now, but the sample is captured by reference: it must
// outlive the returned object, and the flag stored is the one it holds when the write runs.
RunFileWrite DataVolatileUpdateAcquisitionFlagWrite(const SampleRecord& sample) {
    const std::int16_t row = VolatileFlagRow(sample);
    // The flag lives in the sample record the save writes from.
    return {kAcquisitionFlagTitle, [row, &sample](Database& db) {
                // While SaveTakingBack answers true the write does nothing, and the row is not
                // even looked for.
                if (!SaveTakingBack()) WriteVolatileAcquisitionFlag(db, row, sample);
            }};
}

// Adds one point of a series. Points are sent from order 1 upwards: with three points stored,
// sending order 1 deletes all three and leaves just the new one, while order 4 is added behind
// them. Orders above 1 are added without looking for a point of the same order.
void DataVolatileSendData(std::int16_t row, std::int16_t line, std::int16_t chan, std::int16_t order, float onCount,
                          float onTime, double dateTime) {
    static constexpr std::string_view title = "DataVolatileSendData";
    RequireRunFile(title);
    // Checked before anything is touched, so that a refused point leaves the
    // stored series as it was.
    if (row < 1 || row > MAXSAMPLE) Fail(title, "Volatile sample row is out of range");
    if (line < 1 || line > MAXROW) Fail(title, "Volatile data row is out of range");
    if (chan < 1 || chan > MAXCHAN) Fail(title, "Volatile element channel is out of range");
    // The last order accepted is 50; a 51st point is refused and the 50 stored ones remain.
    if (order < 1 || order > kMaxVolatilePoints) Fail(title, "Volatile order is out of range");
    RunTimeGuard(title, [&] {
        Hourglass busy;
        Database db = OpenRunFile(false);
        TransactionGuard tx(title, Files.RunFileName);
        // A first point starts a new series in place of the old one.
        if (order == 1)
            db.Execute("DELETE FROM Volatile WHERE VolatileToRow = ? and VolatileLineOrder = ? and "
                       "VolatileElementOrder = ?",
                       {row, line, chan});
        Recordset rs = db.OpenTable("Volatile");
        rs.AddNew();
        rs.Set("VolatileToRow", row);
        rs.Set("VolatileLineOrder", line);
        rs.Set("VolatileElementOrder", chan);
        rs.Set("VolatileOrder", order);
        rs.Set("VolatileOnCount", onCount);
        rs.Set("VolatileOnTime", onTime);
        rs.Set("VolatileDateTime", dateTime);
        rs.Update();
        // Deletion and new point become final together, so a failure while adding the first point
        // keeps the old series.
        tx.Commit();
    });
}

}  // namespace tarvelin

namespace tarvelin {

// Takes the row from the caller instead of finding it through the sample, so the two must belong
// together. The channels are updated in one transaction: a failure at the third also undoes the
// first two.
void DataVolatileUpdateAssignments(std::int16_t row, const SampleRecord& sample) {
    RequireRunFile(kAssignmentsTitle);
    CheckVolatileAssignmentsRow(row);
    RunTimeGuard(kAssignmentsTitle, [&] {
        Hourglass busy;
        Database db = OpenRunFile(false);
        TransactionGuard tx(kAssignmentsTitle, Files.RunFileName);
        WriteVolatileAssignments(db, row, sample);
        tx.Commit();
    });
}

// Captures the sample by reference, so it has to live until the save has run, and changes made to
// its assignments before then are the ones written.
RunFileWrite DataVolatileUpdateAssignmentsWrite(std::int16_t row, const SampleRecord& sample) {
    CheckVolatileAssignmentsRow(row);
    // The assignments live in the sample record the save writes from.
    return {kAssignmentsTitle, [row, &sample](Database& db) {
                if (!SaveTakingBack()) WriteVolatileAssignments(db, row, sample);
            }};
}

}  // namespace tarvelin
