/*
 * Writes samples to the run file as rows of several tables, all keyed by the sample's row number.
 * Adding, replacing and editing all end in ReplaceAdd, which checks the whole batch before it
 * opens the file. WriteSamples then runs the caller's other writes, the deletes and the inserts in
 * one transaction, so that they are kept or dropped together. Records are passed by pointer and
 * completed in place, so the caller's sample ends up with the flags that were written.
 */
#include <memory>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/files.h"
#include "base/operator.h"
#include "base/program_data.h"
#include "base/run_lists.h"
#include "base/settings.h"
#include "base/text.h"
#include "database/file_info.h"
#include "database/run_access.h"
#include "database/sample_columns.h"
#include "database/samples.h"
#include "database/transactions.h"
#include "database/save_take_back.h"

namespace tarvelin {

namespace {

constexpr std::string_view kSampleSaveTitle = "DataReplaceAddSample";

// The column's size; a longer name of another run file would no longer
// name it, so it is refused rather than cut.
constexpr int kFileSetupNamesSize = 128;

void CheckRequest(std::int16_t row, const SampleRecord& s) {
    const std::string in = " in " + s.Names;
    if (s.CombinedSampleFlag) Fail(kSampleSaveTitle, s.Names + " exists only in memory and cannot be written to the run");
    if (row < 1 || row > MAXSAMPLE)
        Fail(kSampleSaveTitle, "Sample row " + Str(row) + " is not a valid sample row number in " + Files.RunFileName);
    if (s.Numbers <= 0) Fail(kSampleSaveTitle, "Sample number " + Str(s.Numbers) + in + " is invalid");
    if (s.Sets <= 0) Fail(kSampleSaveTitle, "Sample set " + Str(s.Sets) + in + " is invalid");
    if (s.Types < 1 || s.Types > 3) Fail(kSampleSaveTitle, "Sample type " + Str(s.Types) + in + " is invalid");
    RunTimeGuard(kSampleSaveTitle, [&] {
        for (int chan = 1; chan <= s.ChannelCount; ++chan) {
            if (Trim(s.Symbol[chan]).empty()) Fail(kSampleSaveTitle, "Element " + s.Symbol[chan] + in + " is invalid");
            // Channels after the analyzed ones need only a symbol. With ChannelCount 5 and
            // AnalyzedChannelCount 3, channels 4 and 5 stop here and their motor and order are not
            // looked at.
            if (chan > s.AnalyzedChannelCount) continue;
            // A motor below 1 is accepted as soon as the settings have at least one fixed
            // spectrometer.
            if (s.Motor[chan] < 1 && Settings.NumberOfFixedSpecs <= 0)
                Fail(kSampleSaveTitle, "Motor " + Str(s.Motor[chan]) + in + " is invalid");
            if (s.Order[chan] < 1) Fail(kSampleSaveTitle, "Order " + Str(s.Order[chan]) + in + " is invalid");
        }
    });
}

// A sample without data takes the run's energy-dispersive option and says
// whether it measures integrated intensities; a wavescan never has
// energy-dispersive data. A sample with data keeps what it has.
void CompleteRecord(SampleRecord& s) {
    if (s.DataRows == 0) {
        s.EDSWeightPercentsFlags = RunOptions.AcquireEDSWeightPercentsFlag;
        s.EDSWeightPercentsUseFlags = RunOptions.AcquireEDSWeightPercentsFlag;
    }
    // Comes after the run's option has been copied, so that a wavescan ends with both flags off
    // whatever the option says.
    if (s.Types == 3) {
        s.EDSWeightPercentsFlags = false;
        s.EDSWeightPercentsUseFlags = false;
    }
    if (s.DataRows == 0) {
        // Worked out afresh from the channels: an old true does not survive, and one flagged
        // analyzed channel is enough to set it.
        s.IntegratedIntensitiesUseFlags = false;
        for (int chan = 1; chan <= s.AnalyzedChannelCount; ++chan)
            if (s.IntegratedIntensitiesUseIntegratedFlag[chan]) s.IntegratedIntensitiesUseFlags = true;
    }
}

void DeleteSampleRows(Database& db, std::int16_t row, const SampleRecord& s) {
    const Params key{row};
    db.Execute("DELETE from Sample WHERE Sample.RowOrder = ?", key);
    db.Execute("DELETE from Element WHERE Element.ElementToRow = ?", key);
    db.Execute("DELETE from Line WHERE Line.LineToRow = ?", key);
    db.Execute("DELETE from Count WHERE Count.CountToRow = ?", key);
    // Deleted whatever the record's flag says now, so a sample whose energy-dispersive flag was
    // turned off since the last save leaves no old rows behind.
    db.Execute("DELETE from EDS WHERE EDS.EDSToRow = ?", key);
    if (RunFileHas("Multiple") && s.CombinedConditionsFlag)
        db.Execute("DELETE from Multiple WHERE Multiple.MulToRow = ?", key);
    if (RunFileHas("Inte")) db.Execute("DELETE from Inte WHERE Inte.InteToRow = ?", key);
}

void AddSampleRows(Database& db, std::int16_t row, SampleRecord& s) {
    {
        // This refusal comes inside the transaction, after the other writes and, for a replace,
        // after the old rows are deleted; the rollback is what brings them back. A run file
        // without the column skips the test, as the name is not stored there.
        if (CutText(s.FileSetupNames, kFileSetupNamesSize) != Trim(s.FileSetupNames) &&
            RunFileHas("Sample", "FileSetupNames"))
            throw DatabaseError("The file setup name is longer than the " + std::to_string(kFileSetupNamesSize) +
                                " characters its column holds: " + s.FileSetupNames);
        Recordset rs = db.OpenTable("Sample");
        rs.AddNew();
        rs.Set("RowOrder", row);
        WriteColumns(rs, SampleColumnsOfRun(), s);
        rs.Update();
    }
    {
        const auto& columns = ChannelColumnsOfRun();
        Recordset rs = db.OpenTable("Element");
        for (int chan = 1; chan <= s.ChannelCount; ++chan) {
            rs.AddNew();
            rs.Set("ElementToRow", row);
            // The channel number is stored with the row, so the order of the channels does not
            // depend on the order of rows in the table.
            rs.Set("ElementOrder", chan);
            WriteColumns(rs, columns, s, chan);
            rs.Update();
        }
    }
    {
        Recordset rs = db.OpenTable("Line");
        for (int line = 1; line <= s.DataRows; ++line) AddLineRow(rs, row, line, s);
    }
    {
        const CountColumnGates gates = CountColumnsOfRun();
        Recordset rs = db.OpenTable("Count");
        // One row for each line and analyzed channel: 3 lines with 4 analyzed channels give 12
        // rows, and a sample without data gives none.
        for (int line = 1; line <= s.DataRows; ++line)
            for (int chan = 1; chan <= s.AnalyzedChannelCount; ++chan)
                AddCountRow(rs, gates, row, line, chan, s);
    }
    // Relies on CompleteRecord having settled the flag. Unlike the counts, these rows cover all
    // channels: 3 lines with 6 channels give 18.
    if (s.EDSWeightPercentsFlags) {
        Recordset rs = db.OpenTable("EDS");
        for (int line = 1; line <= s.DataRows; ++line)
            for (int chan = 1; chan <= s.ChannelCount; ++chan) AddEDSRow(rs, row, line, chan, s);
    }
    if (RunFileHas("Multiple") && s.CombinedConditionsFlag) {
        // The view counts from 1, so setups[1] is the vector's first entry. The vector must hold
        // at least MultipleSetupCount numbers.
        const Span1<const std::int16_t> setups(s.MultipleSetupNumbers);
        Recordset rs = db.OpenTable("Multiple");
        for (int i = 1; i <= s.MultipleSetupCount; ++i) {
            rs.AddNew();
            rs.Set("MulToRow", row);
            rs.Set("MulOrder", i);
            rs.Set("MultipleSetupNumbers", static_cast<int>(setups[i]));
            rs.Update();
        }
    }
    if (RunFileHas("Inte") && s.Types != 3) {
        Recordset rs = db.OpenTable("Inte");
        for (int line = 1; line <= s.DataRows; ++line)
            for (int chan = 1; chan <= s.AnalyzedChannelCount; ++chan)
                if (s.IntegratedIntensitiesUseIntegratedFlag[chan]) AddInteRows(rs, row, line, chan, s);
    }
}

// Replaces or adds each sample at its row on the open run file `db`, after
// the other writes of the same save, in one transaction.
void WriteSamples(Database& db, bool replace, const std::vector<SampleReplacement>& samples,
                  const std::vector<RunFileWrite>& with) {
    // Every row to be replaced is looked up before the transaction starts. A missing one therefore
    // refuses the save before anything is written, and the handler below has nothing to take back.
    if (replace)
        for (const SampleReplacement& r : samples) {
            Recordset rs = db.OpenTable("Sample");
            rs.Seek("Sample Rows", r.row);
            if (rs.NoMatch())
                Fail(kSampleSaveTitle, "Sample row number " + Str(r.row) + " was not found in " + Files.RunFileName);
        }
    try {
        // Declared inside the try block, so leaving it by an exception destroys the guard before
        // the handler runs. The handler then works on the file as it was before the save.
        TransactionGuard tx(kSampleSaveTitle, Files.RunFileName);
        // Each write runs under its own procedure's title rather than the title of the sample
        // save.
        for (const RunFileWrite& w : with) RunTimeGuard(w.Procedure, [&] { w.Write(db); });
        for (const SampleReplacement& r : samples) {
            if (replace) DeleteSampleRows(db, r.row, *r.sample);
            {
                Recordset rs = db.OpenTable("Sample");
                // For an add this refuses a row already in use, including one that an earlier
                // sample of the same batch has just taken. For a replace the row was deleted just
                // above, so a row listed twice ends up with the later sample.
                rs.Seek("Sample Rows", r.row);
                if (!rs.NoMatch())
                    Fail(kSampleSaveTitle, "Sample row number " + Str(r.row) + " already exists in " + Files.RunFileName);
            }
            // Must come before AddSampleRows, which writes these flags and uses one of them to
            // decide whether there are EDS rows.
            CompleteRecord(*r.sample);
            AddSampleRows(db, r.row, *r.sample);
        }
        tx.Commit();
    } catch (...) {
        // Rolled back: an open save scope has put the program's values back;
        // without one, the values that the other writes store are put back
        // to what the file holds.
        if (SaveScopeOpen()) throw;
        // Runs the same writes a second time for their effect on the program's values. While this
        // object lives SaveTakingBack() returns true, which lets a write tell this pass from a
        // real save. The original exception is then passed on.
        const SaveTakeBack takingBack;
        for (const RunFileWrite& w : with) w.Write(db);
        throw;
    }
}

void ReplaceAdd(bool replace, const std::vector<SampleReplacement>& samples,
                const std::vector<RunFileWrite>& with = {}) {
    for (const SampleReplacement& r : samples) CheckRequest(r.row, *r.sample);
    RunTimeGuard(kSampleSaveTitle, [&] {
        Hourglass busy;
        Database db = OpenRunFile(false);
        WriteSamples(db, replace, samples, with);
    });
}

// A count rather than a flag, so that when take-backs nest, the end of an inner one does not hide
// the outer one.
int g_takingBack = 0;

}  // namespace

bool SaveTakingBack() { return g_takingBack > 0; }
SaveTakeBack::SaveTakeBack() { ++g_takingBack; }
SaveTakeBack::~SaveTakeBack() { --g_takingBack; }

void DataReplaceAddSample(std::int16_t mode, std::int16_t row, SampleRecord& sample) {
    // Only mode 1 replaces; any other value adds, and then fails if the row exists.
    ReplaceAdd(mode == 1, {{row, &sample}});
}

void DataAddSample(std::int16_t row, SampleRecord& sample, const std::vector<RunFileWrite>& with) {
    ReplaceAdd(false, {{row, &sample}}, with);
}

void DataReplaceSamples(const std::vector<SampleReplacement>& samples, const std::vector<RunFileWrite>& with) {
    // With no samples but some other writes, the file is still opened and those writes get their
    // transaction. With neither, the file is not touched.
    if (!samples.empty() || !with.empty()) ReplaceAdd(true, samples, with);
}

// Loads and edits every row before writing any, so an exception from a load or from `edit` leaves
// the file unchanged. Rows that `edit` turns down are returned in the order given: for rows 4, 7
// and 9 with 7 turned down, 4 and 9 are written together and {7} comes back.
std::vector<std::int16_t> DataEditSamples(const std::vector<std::int16_t>& rows,
                                          const std::function<bool(std::int16_t row, SampleRecord& sample)>& edit,
                                          const std::vector<RunFileWrite>& with) {
    std::vector<std::unique_ptr<SampleRecord>> edited;
    std::vector<SampleReplacement> writes;
    std::vector<std::int16_t> kept;
    for (const std::int16_t row : rows) {
        auto sample = std::make_unique<SampleRecord>();
        DataGetMDBSample(row, *sample);
        if (!edit(row, *sample)) {
            kept.push_back(row);
            continue;
        }
        // The pointer is taken before the move empties `sample`. It stays good as `edited` grows,
        // because the record itself lives on the heap and only its owner moves.
        writes.push_back({row, sample.get()});
        edited.push_back(std::move(sample));
    }
    // `edited` must still be alive here, as `writes` only borrows its records. The other writes
    // are made even if `edit` turned down every row.
    DataReplaceSamples(writes, with);
    return kept;
}

}  // namespace tarvelin
