/*
 * Adds lines and their counts to the tables of the run file, switches stored lines good or bad,
 * and keeps the program's sample flags in step. The adding functions check their indexes against
 * the sample arrays, then open the file and check the records they depend on, and only then begin
 * a transaction whose Commit is its last step. A line may be stored first and its counts in later
 * calls, or both in one transaction. Adding a line also tells the subscribers, which share one
 * map, unless an analysis is in progress.
 */
#include <map>
#include <string>

#include "base/errors.h"
#include "base/files.h"
#include "base/globals.h"
#include "base/operator.h"
#include "base/run_lists.h"
#include "base/text.h"
#include "database/file_info.h"
#include "database/run_access.h"
#include "database/sample_columns.h"
#include "database/sample_rows.h"
#include "database/samples.h"
#include "database/transactions.h"

namespace tarvelin {

namespace {

// Built on first use, so a subscriber may register while other statics are still being set up.
std::map<int, std::function<void()>>& Subscribers() {
    static std::map<int, std::function<void()>> subscribers;
    return subscribers;
}

// A line number that the run's index does not know; the run-wide limit
// keeps every stored number within its 16-bit column.
bool UnknownLineNumber(int number) {
    // The lower of the two upper limits decides: with LastLineNumber 250, number 251 is unknown
    // although its column could hold it.
    return number < 1 || number > SampleIndex.LastLineNumber || number > MAXLINENUMBER;
}

// Whether any line of the sample at `row` is good (-1).
bool HasGoodLine(Database& db, int row) {
    // A sample without lines selects nothing and so counts as having no good one.
    return !db.Select("SELECT Line.Status FROM Line WHERE Line.LineToRow = ? and Line.Status = ?", {row, -1}).Eof();
}

}  // namespace

int SubscribeSampleListRefresh(std::function<void()> refresh) {
    static int next = 0;
    // Counting up before use makes the first subscription 1. A number is not given again after its
    // subscriber has left, so an old one cannot remove somebody else's.
    Subscribers()[++next] = std::move(refresh);
    return next;
}

// Erasing a number that is no longer in the map does nothing, so a second call has no effect.
void UnsubscribeSampleListRefresh(int subscription) { Subscribers().erase(subscription); }

// Stores the Line record alone. Its counts follow through DataAddMDBCounts, which refuses a line
// number it cannot find in the file, so this call has to come first.
void DataAddMDBLine(std::int16_t line, const SampleRecord& sample) {
    static constexpr std::string_view title = "DataAddMDBLine";
    const std::int16_t row = SampleGetRowOfSample(sample);
    if (row == 0) Fail(title, "Sample row for sample " + sample.Names + " does not exist in the sample arrays");
    if (line < 1 || line > MAXROW) Fail(title, "Sample line row for sample " + sample.Names + " is out of range");
    // Read only after the range check, because `line` is the index into the sample's numbers.
    const int number = sample.Number[line];
    if (UnknownLineNumber(number))
        Fail(title, "Sample line for sample " + sample.Names + " does not exist in the sample arrays");
    RequireRunFile(title);

    RunTimeGuard(title, [&] {
        Hourglass busy;
        Database db = OpenRunFile(false);
        Recordset rs = db.OpenTable("Line");
        // The number is sought without its sample: a line number may occur once in the whole run,
        // not once per sample.
        rs.Seek("Line Numbers", number);
        if (!rs.NoMatch()) Fail(title, "Line " + Str(number) + " already exists in " + Files.RunFileName);
        TransactionGuard tx(title, Files.RunFileName);
        AddLineRow(rs, row, line, sample);
        tx.Commit();
    });
    // Set after the guarded write, so the flag does not change before the commit.
    SampleIndex.SampleDeletedFlags[row] = false;

    // During an analysis only the notification is left out; the line is stored and the flag
    // cleared as usual.
    if (Flags.AnalyzeInProgress) return;
    NotifySampleListRefresh();
}

void NotifySampleListRefresh() {
    // A copy: a subscriber may unsubscribe while it is being told.
    const auto subscribers = Subscribers();
    // Called in order of subscription, as the map is sorted by number. A subscriber removed during
    // this loop is still told this once, and one that throws keeps the later ones from being told.
    for (const auto& [id, refresh] : subscribers) refresh();
}

// Adds the count records of a line that is already stored. Channel 0 stands for all channels of
// the line, any other number for that channel alone.
void DataAddMDBCounts(std::int16_t chan, std::int16_t row, std::int16_t line, const SampleRecord& sample) {
    static constexpr std::string_view title = "DataAddMDBCounts";
    const std::string of = " for sample " + sample.Names;
    if (row < 1 || row > SampleIndex.NumberOfSamples)
        Fail(title, "Sample row" + of + " does not exist in the sample arrays");
    if (line < 1 || line > sample.DataRows) Fail(title, "Sample line row " + Str(line) + of + " is out of range");
    const int number = sample.Number[line];
    if (UnknownLineNumber(number))
        Fail(title, "Sample line " + Str(number) + of + " does not exist in the sample arrays");
    // Scans and volatile acquisitions store one channel at a time, every
    // other acquisition all channels of the line at once.
    const bool perChannel = Flags.VolatileInProgress || sample.Types == 3;
    // With 5 analyzed channels, a scan or volatile acquisition may pass 1 to 5 but not 0, and any
    // other acquisition may pass only 0.
    if (perChannel ? (chan < 1 || chan > sample.AnalyzedChannelCount) : chan != 0)
        Fail(title, "Channel number " + Str(chan) + of + " does not exist in the sample arrays");
    RequireRunFile(title);

    RunTimeGuard(title, [&] {
        Hourglass busy;
        Database db = OpenRunFile(false);
        {
            // The sample and the line must both be in the file already. Each check has its own
            // scope, so its recordset is gone before the transaction begins.
            Recordset rs = db.OpenTable("Sample");
            rs.Seek("Sample Rows", row);
            if (rs.NoMatch()) Fail(title, "Sample row " + Str(row) + " does not exist in " + Files.RunFileName);
        }
        {
            Recordset rs = db.OpenTable("Line");
            rs.Seek("Line Numbers", number);
            if (rs.NoMatch()) Fail(title, "Line number " + Str(number) + " does not exist in " + Files.RunFileName);
        }
        TransactionGuard tx(title, Files.RunFileName);
        // Channel 0 loops from 1 to the last channel; channel 3 makes first and last both 3, so
        // one record is added.
        const int first = chan == 0 ? 1 : chan;
        {
            const CountColumnGates gates = CountColumnsOfRun();
            const int last = chan == 0 ? sample.AnalyzedChannelCount : chan;
            Recordset rs = db.OpenTable("Count");
            for (int c = first; c <= last; ++c) AddCountRow(rs, gates, row, line, c, sample);
        }
        // For channel 0 this loop runs to ChannelCount, not to AnalyzedChannelCount: with 5
        // analyzed channels of 7, Count gets records for 1 to 5 and EDS for 1 to 7.
        if (sample.EDSWeightPercentsFlags) {
            const int last = chan == 0 ? sample.ChannelCount : chan;
            Recordset rs = db.OpenTable("EDS");
            for (int c = first; c <= last; ++c) AddEDSRow(rs, row, line, c, sample);
        }
        // Tested first because OpenTable throws for a table the file lacks. Integrated intensities
        // are stored only with a whole line, and only for the channels flagged for them.
        if (RunFileHas("Inte") && chan == 0) {
            Recordset rs = db.OpenTable("Inte");
            for (int c = 1; c <= sample.AnalyzedChannelCount; ++c)
                if (sample.IntegratedIntensitiesUseIntegratedFlag[c]) AddInteRows(rs, row, line, c, sample);
        }
        tx.Commit();
    });
}

// Does the work of DataAddMDBLine and DataAddMDBCounts in one transaction. The row comes first
// here and the channel last, unlike in DataAddMDBCounts; all three are 16-bit integers, so the
// compiler does not notice a swap.
void DataAddMDBLineWithCounts(std::int16_t row, std::int16_t line, const SampleRecord& sample, std::int16_t chan) {
    static constexpr std::string_view title = "DataAddMDBLineWithCounts";
    const std::string of = " for sample " + sample.Names;
    // The row passed must be the one the sample's own look-up gives, or the line would be stored
    // under another sample.
    if (row < 1 || row > SampleIndex.NumberOfSamples || SampleGetRowOfSample(sample) != row)
        Fail(title, "Sample row" + of + " does not exist in the sample arrays");
    if (line < 1 || line > sample.DataRows || line > MAXROW)
        Fail(title, "Sample line row " + Str(line) + of + " is out of range");
    const int number = sample.Number[line];
    if (UnknownLineNumber(number)) Fail(title, "Sample line " + Str(number) + of + " does not exist in the sample arrays");
    if (chan < 0 || chan > sample.AnalyzedChannelCount)
        Fail(title, "Channel number " + Str(chan) + of + " does not exist in the sample arrays");
    RequireRunFile(title);

    RunTimeGuard(title, [&] {
        Hourglass busy;
        Database db = OpenRunFile(false);
        {
            Recordset rs = db.OpenTable("Sample");
            rs.Seek("Sample Rows", row);
            if (rs.NoMatch()) Fail(title, "Sample row " + Str(row) + " does not exist in " + Files.RunFileName);
        }
        // Stays open past the check: the recordset that found the number unused also adds the
        // line.
        Recordset lines = db.OpenTable("Line");
        lines.Seek("Line Numbers", number);
        if (!lines.NoMatch()) Fail(title, "Line " + Str(number) + " already exists in " + Files.RunFileName);
        // The line and its counts go in together: a line without its counts
        // would be analysed as zeros.
        TransactionGuard tx(title, Files.RunFileName);
        AddLineRow(lines, row, line, sample);
        const int first = chan == 0 ? 1 : chan;
        {
            const CountColumnGates gates = CountColumnsOfRun();
            const int last = chan == 0 ? sample.AnalyzedChannelCount : chan;
            Recordset rs = db.OpenTable("Count");
            for (int c = first; c <= last; ++c) AddCountRow(rs, gates, row, line, c, sample);
        }
        if (sample.EDSWeightPercentsFlags) {
            const int last = chan == 0 ? sample.ChannelCount : chan;
            Recordset rs = db.OpenTable("EDS");
            for (int c = first; c <= last; ++c) AddEDSRow(rs, row, line, c, sample);
        }
        if (RunFileHas("Inte") && chan == 0) {
            Recordset rs = db.OpenTable("Inte");
            for (int c = 1; c <= sample.AnalyzedChannelCount; ++c)
                if (sample.IntegratedIntensitiesUseIntegratedFlag[c]) AddInteRows(rs, row, line, c, sample);
        }
        tx.Commit();
    });
    SampleIndex.SampleDeletedFlags[row] = false;

    if (Flags.AnalyzeInProgress) return;
    NotifySampleListRefresh();
}

void DataChangeStatus(std::int16_t mode, std::int16_t number) { DataChangeStatuses(mode, {number}); }

// Modes 1 and 2 take line numbers, modes 3 and 4 sample rows; the even modes set -1 (good), the
// odd ones 0. Mode 4 with number 7 makes every line of sample row 7 good.
void DataChangeStatuses(std::int16_t mode, const std::vector<std::int16_t>& numbers) {
    static constexpr std::string_view title = "DataChangeStatus";
    RequireRunFile(title);
    RunTimeGuard(title, [&] {
        // Without this check a mode of 5 would pass through the tests below as mode 3 does.
        if (mode < 1 || mode > 4) ThrowRunTimeError(kInvalidCall);
        const int status = mode == 2 || mode == 4 ? -1 : 0;
        Hourglass busy;
        Database db = OpenRunFile(false);
        // Every line or sample is found before any status changes.
        std::vector<std::int16_t> rows;
        // Collects the sample row behind each number for the flags at the end. Two lines of one
        // sample enter its row twice, which only works out the same flag twice.
        for (const std::int16_t number : numbers) {
            if (mode <= 2) {
                Recordset rs = db.OpenTable("Line");
                rs.Seek("Line Numbers", number);
                if (rs.NoMatch())
                    Fail(title, " Line " + StrNoBlank(static_cast<int>(number)) + " not found in " + Files.RunFileName);
                rows.push_back(CheckedInt16(rs.Integer("LineToRow")));
            } else {
                Recordset rs = db.OpenTable("Sample");
                rs.Seek("Sample Rows", number);
                if (rs.NoMatch())
                    Fail(title,
                         " Sample " + StrNoBlank(static_cast<int>(number)) + " not found in " + Files.RunFileName);
                rows.push_back(number);
            }
        }
        TransactionGuard tx(title, Files.RunFileName);
        for (const std::int16_t number : numbers) {
            if (mode <= 2)
                db.Execute("UPDATE Line SET Status = ? WHERE Number = ?", {status, number});
            else
                db.Execute("UPDATE Line SET Status = ? WHERE LineToRow = ?", {status, number});
        }
        tx.Commit();
        for (const std::int16_t row : rows) SampleIndex.SampleDeletedFlags[row] = !HasGoodLine(db, row);
    });
}

}  // namespace tarvelin
