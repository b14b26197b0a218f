/*
 * Adds, edits, reads, deletes and looks up samples in the position database, where one sample is a
 * Sample row plus an ordered list of setups in Multiple. The row number is the key that ties the
 * tables together: RowOrder in Sample is matched by MulToRow, PosToRow and DigitizeToRow. The
 * functions share no state in memory; each call works on a database it opens itself. Writers make
 * their changes under a TransactionGuard and commit as the last database step, so a refusal or
 * error on the way skips the commit. A new sample takes two calls: PositionGetNewRow proposes a
 * row, which PositionAddSample then fills.
 */
#include "database/position_samples.h"

#include <filesystem>

#include "base/errors.h"
#include "base/operator.h"
#include "base/text.h"
#include "database/engine.h"
#include "database/position_database.h"
#include "database/transactions.h"
#include "database/stored_values.h"

namespace tarvelin {

namespace {

// Turns the one-based setup index into a vector position. The check is needed because
// MultipleSetupCount is a separate field and may disagree with the vector: with a count of 3 and
// two entries, i = 3 raises an error instead of reading past the end.
std::int16_t MultipleEntry(const PositionSampleRecord& s, int i) {
    if (i < 1 || static_cast<std::size_t>(i) > s.MultipleSetupNumbers.size()) ThrowRunTimeError(kSubscriptOutOfRange);
    return s.MultipleSetupNumbers[static_cast<std::size_t>(i - 1)];
}

// The fields every write stores; RowOrder, Types and Numbers are the
// caller's to set.
void SetStoredFields(Recordset& rs, const PositionSampleRecord& s) {
    rs.Set("Names", s.Names);
    rs.Set("Descriptions", s.Descriptions);
    rs.Set("FiducialSets", s.FiducialSets);
    rs.Set("TakeOffs", s.TakeOffs);
    rs.Set("KiloVolts", s.KiloVolts);
    rs.Set("BeamCurrents", s.BeamCurrents);
    rs.Set("BeamSizes", s.BeamSizes);
    rs.Set("ColumnConditionMethods", s.ColumnConditionMethods);
    rs.Set("ColumnConditionStrings", s.ColumnConditionStrings);
    rs.Set("SetupNumbers", s.SetupNumbers);
    rs.Set("FileSetupNames", s.FileSetupNames);
    rs.Set("FileSetupNumbers", s.FileSetupNumbers);
    rs.Set("Magnification", s.Magnification);
    // BeamCenter is indexed from 1, so X is element 1 and W is element 4.
    rs.Set("BeamCenterX", s.BeamCenter[1]);
    rs.Set("BeamCenterY", s.BeamCenter[2]);
    rs.Set("BeamCenterZ", s.BeamCenter[3]);
    rs.Set("BeamCenterW", s.BeamCenter[4]);
}

// Only inserts, so a caller that replaces a list must delete the row's old entries first, and must
// hold the transaction that keeps list and sample together. MulOrder stores the one-based
// position, which PositionGetSample sorts by to restore the order.
void AddMultipleRows(Database& db, std::int16_t row, const PositionSampleRecord& s) {
    Recordset rs = db.OpenTable("Multiple");
    for (int i = 1; i <= s.MultipleSetupCount; ++i) {
        // Fetched before AddNew, so a bad index raises before a new record is begun.
        const std::int16_t number = MultipleEntry(s, i);
        rs.AddNew();
        rs.Set("MulToRow", row);
        rs.Set("MulOrder", i);
        rs.Set("MultipleSetupNumbers", number);
        rs.Update();
    }
}

// The query must name its count N. COUNT(*) yields one record even when nothing matches, so there
// is no end-of-records test.
std::int32_t PositionSamplesCount(Database& db, std::string_view sql, const Params& params) {
    Recordset rs = db.Select(sql, params);
    return rs.Long("N");
}

}  // namespace

void PositionAddSample(std::int16_t row, const PositionSampleRecord& sample) {
    static constexpr std::string_view title = "PositionAddSample";
    RunTimeGuard(title, [&] {
        Hourglass busy;
        Database db = PositionOpenDatabase(false);
        // Rows with type 0 do not count towards the limit. With 999 counted samples one more is
        // accepted; with 1000 it is refused.
        if (PositionSamplesCount(db, "SELECT COUNT(*) AS N FROM Sample WHERE Types <> 0", {}) >= MAXPOSITIONSAMPLES)
            Fail(title,
                 "Too many position samples are in the position database. Please export unused samples to .POS "
                 "files and delete them from the position database and try again.");
        // Numbers must be unique among standards only; samples of other types may repeat them.
        if (sample.Types == 1 &&
            PositionSamplesCount(db, "SELECT COUNT(*) AS N FROM Sample WHERE Types = 1 AND Numbers = ?",
                                 {sample.Numbers}) > 0)
            Fail(title, "Position standard " + Str(sample.Numbers) + " already exists");
        Recordset rs = db.OpenTable("Sample");
        rs.Seek("Sample Rows", row);
        if (!rs.NoMatch()) Fail(title, "Position sample already exists");

        // The sample and its setups in one transaction: a sample never
        // exists without them.
        TransactionGuard transaction(title, db.Path());
        rs.AddNew();
        // The key comes from the argument; sample.RowOrder is not consulted.
        rs.Set("RowOrder", row);
        rs.Set("Types", sample.Types);
        rs.Set("Numbers", sample.Numbers);
        SetStoredFields(rs, sample);
        rs.Update();
        AddMultipleRows(db, row, sample);
        transaction.Commit();
    });
}

void PositionEditSample(std::int16_t row, const PositionSampleRecord& sample) {
    static constexpr std::string_view title = "PositionEditSample";
    RunTimeGuard(title, [&] {
        Hourglass busy;
        Database db = PositionOpenDatabase(false);
        Recordset rs = db.OpenTable("Sample");
        rs.Seek("Sample Rows", row);
        if (rs.NoMatch()) Fail(title, "Position sample row " + Str(row) + " was not found");
        TransactionGuard transaction(title, db.Path());
        rs.Edit();
        SetStoredFields(rs, sample);
        rs.Update();
        // Deleting the whole list before writing it again lets it shrink: going from three setups
        // to two leaves no stale third entry.
        db.Execute("DELETE FROM Multiple WHERE MulToRow = ?", {row});
        AddMultipleRows(db, row, sample);
        transaction.Commit();
    });
}

void PositionEditSamples(const std::vector<PositionSampleRecord>& samples) {
    static constexpr std::string_view title = "PositionEditSamples";
    RunTimeGuard(title, [&] {
        Hourglass busy;
        Database db = PositionOpenDatabase(false);
        // All or none: an edit of several samples that stopped half-way
        // would leave the operator guessing which ones took it.
        TransactionGuard transaction(title, db.Path());
        for (const PositionSampleRecord& sample : samples) {
            Recordset rs = db.OpenTable("Sample");
            rs.Seek("Sample Rows", sample.RowOrder);
            // If the third sample's row is missing, this leaves before the commit, so the first
            // two edits are not kept either.
            if (rs.NoMatch()) Fail(title, "Position sample row " + Str(sample.RowOrder) + " was not found");
            rs.Edit();
            SetStoredFields(rs, sample);
            rs.Update();
            db.Execute("DELETE FROM Multiple WHERE MulToRow = ?", {sample.RowOrder});
            AddMultipleRows(db, sample.RowOrder, sample);
        }
        transaction.Commit();
    });
}

void PositionGetSample(std::int16_t row, PositionSampleRecord& sample) {
    static constexpr std::string_view title = "PositionGetSample";
    RunTimeGuard(title, [&] {
        Hourglass busy;
        Database db = PositionOpenDatabase(true);
        Recordset rs = db.OpenTable("Sample");
        rs.Seek("Sample Rows", row);
        if (rs.NoMatch()) Fail(title, "Position sample not found in " + db.Path());
        // Works on a copy that replaces the caller's record only at the end, so a failed read
        // leaves that record as it was. Starting from the caller's values also carries over the
        // fields not read here, such as FidDescription.
        PositionSampleRecord s = sample;
        s.RowOrder = row;
        const PositionFields f(rs, db, "Sample");
        s.Types = f.Integer("Types");
        s.Numbers = f.Integer("Numbers");
        s.Names = rs.Text("Names");
        s.Descriptions = rs.Text("Descriptions");
        s.FiducialSets = f.Integer("FiducialSets");
        s.TakeOffs = f.Single("TakeOffs");
        s.KiloVolts = f.Single("KiloVolts");
        s.BeamCurrents = f.Single("BeamCurrents");
        s.BeamSizes = f.Single("BeamSizes");
        s.ColumnConditionMethods = f.Integer("ColumnConditionMethods");
        s.ColumnConditionStrings = rs.Text("ColumnConditionStrings");
        s.SetupNumbers = f.Integer("SetupNumbers");
        s.FileSetupNames = rs.Text("FileSetupNames");
        s.FileSetupNumbers = f.Integer("FileSetupNumbers");
        s.Magnification = f.Single("Magnification");
        s.BeamCenter[1] = f.Single("BeamCenterX");
        s.BeamCenter[2] = f.Single("BeamCenterY");
        s.BeamCenter[3] = f.Single("BeamCenterZ");
        s.BeamCenter[4] = f.Single("BeamCenterW");
        // The copy may still hold the caller's old list, and the loop below only appends.
        s.MultipleSetupNumbers.clear();
        Recordset mul = db.Select("SELECT Multiple.* FROM Multiple WHERE MulToRow = ? ORDER BY MulOrder", {row});
        for (; !mul.Eof(); mul.MoveNext()) s.MultipleSetupNumbers.push_back(mul.Integer("MultipleSetupNumbers"));
        // The count is taken from the entries actually read, so it agrees with the vector.
        s.MultipleSetupCount = CheckedInt16(static_cast<long>(s.MultipleSetupNumbers.size()));
        sample = std::move(s);
    });
}

std::vector<PositionSampleRecord> PositionSamplesWithSetups() {
    std::vector<PositionSampleRecord> samples;
    std::error_code ec;
    // With the error_code overload a failed check gives false instead of throwing, so it too
    // returns an empty list.
    if (!std::filesystem::exists(PositionDatabaseFileName(), ec)) return samples;
    std::vector<std::int16_t> rows;
    RunTimeGuard("PositionSamplesWithSetups", [&] {
        Database db = PositionOpenDatabase(true);
        Recordset rs = db.Select(
            "SELECT RowOrder FROM Sample WHERE RowOrder <> 0 AND (SetupNumbers <> 0 OR FileSetupNames <> '' OR "
            "RowOrder IN (SELECT MulToRow FROM Multiple)) ORDER BY RowOrder");
        for (; !rs.Eof(); rs.MoveNext()) rows.push_back(rs.Integer("RowOrder"));
    });
    // The rows are gathered first and the samples read after the guarded block, because
    // PositionGetSample opens the database itself.
    for (const std::int16_t row : rows) {
        PositionSampleRecord s;
        PositionGetSample(row, s);
        samples.push_back(std::move(s));
    }
    return samples;
}

void PositionDeleteSample(std::int16_t row, std::int16_t& type) { PositionDeleteSamples({row}, type); }

// With an empty list nothing is deleted and `type` keeps its value, since `found` starts from it.
void PositionDeleteSamples(const std::vector<std::int16_t>& rows, std::int16_t& type) {
    static constexpr std::string_view title = "PositionDeleteSample";
    RunTimeGuard(title, [&] {
        Hourglass busy;
        Database db = PositionOpenDatabase(false);
        // Every sample is found before any is deleted.
        std::int16_t found = type;
        for (const std::int16_t row : rows) {
            Recordset rs = db.OpenTable("Sample");
            rs.Seek("Sample Rows", row);
            if (rs.NoMatch()) Fail(title, "Position sample is not found in " + db.Path());
            found = rs.Integer("Types");
        }
        TransactionGuard transaction(title, db.Path());
        for (const std::int16_t row : rows) {
            // The dependent rows must go too, because row numbers are reused: after deleting the
            // highest row, 12, with 11 next below, PositionGetNewRow gives 12 again, and leftover
            // points or setups would attach to the new sample.
            db.Execute("DELETE FROM Sample WHERE RowOrder = ?", {row});
            db.Execute("DELETE FROM Position WHERE PosToRow = ?", {row});
            db.Execute("DELETE FROM Digitize WHERE DigitizeToRow = ?", {row});
            db.Execute("DELETE FROM Multiple WHERE MulToRow = ?", {row});
        }
        transaction.Commit();
        // Set after the commit, so a failed delete leaves the caller's value alone.
        type = found;
    });
}

void PositionGetNewRow(std::int16_t& row) {
    RunTimeGuard("PositionGetNewRow", [&] {
        Hourglass busy;
        Database db = PositionOpenDatabase(true);
        // A key no number of its type would make MAX a text, or past the range.
        RefuseUnreadableKeys(db, "Sample", "RowOrder");
        Recordset rs = db.Select("SELECT MAX(RowOrder) AS M FROM Sample WHERE RowOrder <> 0");
        const Value highest = rs.Get("M");
        // MAX over no rows is null, which gives row 1. Gaps are not filled: rows 1 and 5 give 6.
        // The sum is made in int, so 32767 reaches the range check as 32768 rather than wrapped.
        // Nothing is reserved; a second call before the sample is added gives the same number.
        row = highest.IsNull() ? std::int16_t{1} : CheckedInt16(rs.Integer("M") + 1);
    });
}

void PositionGetLastType(std::int16_t& type) {
    const std::string& fileName = PositionDatabaseFileName();
    std::error_code ec;
    if (!std::filesystem::exists(fileName, ec)) {
        type = 1;
        return;
    }
    RunTimeGuard("PositionGetLastType", [&] {
        Hourglass busy;
        Database db = PositionOpenDatabase(true);
        Recordset rs = db.Select("SELECT Sample.* FROM Sample WHERE RowOrder <> 0 ORDER BY RowOrder DESC");
        // The descending order puts the highest row first, so only the first record is read.
        type = rs.Eof() ? std::int16_t{0} : rs.Integer("Types");
    });
}

void PositionCheckStandard(std::int16_t standardNumber, std::int16_t& row, std::int16_t& count) {
    RunTimeGuard("PositionCheckStandard", [&] {
        Hourglass busy;
        Database db = PositionOpenDatabase(false);
        Recordset rs = db.Select("SELECT Sample.* FROM Sample WHERE Types = 1 AND Numbers = ?", {standardNumber});
        const std::int16_t found = rs.Eof() ? std::int16_t{0} : rs.Integer("RowOrder");
        std::int16_t points = 0;
        // Row 0 means no such standard, so the points are counted only for a real row and the
        // count otherwise stays 0.
        if (found != 0)
            points = CheckedInt16(
                PositionSamplesCount(db, "SELECT COUNT(*) AS N FROM Position WHERE PosToRow = ?", {found}));
        row = found;
        count = points;
    });
}

}  // namespace tarvelin
