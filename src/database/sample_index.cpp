#include <algorithm>
#include <set>
#include <vector>
#include <string>
#include <string_view>
#include <utility>

#include "base/errors.h"
#include "base/files.h"
#include "base/log.h"
#include "base/operator.h"
#include "base/program_data.h"
#include "base/run_lists.h"
#include "base/search.h"
#include "base/text.h"
#include "database/file_info.h"
#include "database/run_access.h"
#include "database/samples.h"

namespace tarvelin {

namespace {

// Runs `read`, a selection of Line's `column` that joins or orders records
// and so cannot say which record a value it cannot read is of. Such a value
// is then looked for record by record among those `where` selects, and
// refused naming its record and table, as every other load names it.
template <class Read>
void NamingLineRecord(Database& db, const std::string& column, const std::string& where, const Params& params,
                      Read&& read) {
    try {
        std::forward<Read>(read)();
    } catch (const UnreadableValue&) {
        for (Recordset rs = db.Select("SELECT Line.* FROM Line WHERE " + where, params); !rs.Eof(); rs.MoveNext()) {
            try {
                rs.Integer(column);
            } catch (const UnreadableValue& e) {
                throw DatabaseError(e.what());
            }
        }
        throw;
    }
}

}  // namespace

namespace {

constexpr std::string_view kIndexTitle = "DataGetMDBIndex";

// Rebuilds the index and standard list from `fileName`; gives the rows below
// the highest that hold no sample (rows another program removed).
std::vector<int> ReadMDBIndex(const std::string& fileName) {
    static constexpr std::string_view title = kIndexTitle;
    std::vector<int> missing;
    InitSampleIndex();
    // Not InitStandard: how the open run's file last gave its list stays
    // known through the reading of an index, also another run's.
    RunStandardList = RunStandardTable{};
    FileInfoGetVersion(fileName, "TARVELIN");

    RunTimeGuard(title, [&] {
        Hourglass busy;
        auto& ix = SampleIndex;
        auto& stds = RunStandardList;
        Database db = Database::Open(fileName, ProgramData.RunDatabaseExclusive, true);
        std::set<int> rows;
        for (Recordset rs = db.OpenTable("Sample"); !rs.Eof(); rs.MoveNext()) {
            if (static_cast<int>(rows.size()) >= MAXSAMPLE) Fail(title, "Too many samples in " + Files.RunFileName);
            const int row = rs.Integer("RowOrder");
            const auto refuse = [&](std::string_view what) {
                Fail(title, "Table Sample in " + fileName + " has " + std::string(what) + " (sample " +
                                StrNoBlank(rs.Integer("Numbers")) + " " + CutOutsideText(rs.Text("Names")) +
                                ", row " + StrNoBlank(row) + ")",
                     MsgBoxStyle::Stop);
            };
            if (row < 1 || row > MAXSAMPLE)
                refuse("a sample row outside 1 to " + StrNoBlank(MAXSAMPLE));
            if (!rows.insert(row).second) refuse("a repeated sample row");
            // The index reaches the highest stored row: a row another program
            // removed leaves a gap the rows above it are still found across.
            ix.NumberOfSamples = std::max(ix.NumberOfSamples, static_cast<std::int16_t>(row));
            const int type = rs.Integer("Types");
            if (type < 1 || type > 3) refuse("a sample type of " + StrNoBlank(type) + ", outside 1 to 3");
            ix.SampleNumbers[row] = rs.Integer("Numbers");
            ix.SampleSets[row] = rs.Integer("Sets");
            ix.SampleTypes[row] = static_cast<std::int16_t>(type);
            ix.SampleNames[row] = CutOutsideText(rs.Text("Names"));
            ix.SampleDescriptions[row] = CutOutsideText(rs.Text("Descriptions"));
            switch (ix.SampleTypes[row]) {
            case 1:
                // A standard measured in several sets is listed once, where it first appears.
                if (IPOS2(stds.NumberOfStandards, ix.SampleNumbers[row], stds.StandardNumbers) == 0) {
                    if (stds.NumberOfStandards >= MAXSTD) Fail(title, "Too many standards in " + Files.RunFileName);
                    const int n = ++stds.NumberOfStandards;
                    stds.StandardNumbers[n] = ix.SampleNumbers[row];
                    stds.StandardNames[n] = ix.SampleNames[row];
                    stds.StandardDescriptions[n] = ix.SampleDescriptions[row];
                }
                break;
            case 2: Bump(ix.NumberOfUnknowns); break;
            case 3: Bump(ix.NumberOfWavescans); break;
            default: break;
            }
        }

        // A sample counts as not deleted while one of its lines is good (-1).
        NamingLineRecord(db, "LineToRow", "Line.Status = ?", {-1}, [&] {
            for (Recordset rs = db.Select("SELECT DISTINCT Line.LineToRow FROM Line WHERE Line.Status = ?", {-1});
                 !rs.Eof(); rs.MoveNext()) {
                const int row = rs.Integer("LineToRow");
                if (row >= 1 && row <= ix.NumberOfSamples) ix.SampleDeletedFlags[row] = false;
            }
        });

        NamingLineRecord(db, "Number", "Line.Number <> ?", {0}, [&] {
            Recordset last = db.Select("SELECT Line.Number from Line WHERE Number <> 0 ORDER BY Number DESC");
            if (!last.Eof()) ix.LastLineNumber = last.Integer("Number");
        });
        for (int row = 1; row <= ix.NumberOfSamples; ++row)
            if (!rows.contains(row)) missing.push_back(row);
    });
    return missing;
}

// "4", "4 and 7", "4, 7 and 9".
std::string RowList(const std::vector<int>& rows) {
    std::string text;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        if (k > 0) text += k + 1 == rows.size() ? " and " : ", ";
        text += StrNoBlank(rows[k]);
    }
    return text;
}

}  // namespace

void DataGetMDBIndex(const std::string& fileName) { DataGetMDBIndex(fileName, true); }

void DataGetMDBIndex(const std::string& fileName, bool logGaps) {
    const std::vector<int> missing = ReadMDBIndex(fileName);
    if (missing.empty() || !logGaps) return;
    IOWriteLog("Table Sample in " + fileName + " has no sample at row" + (missing.size() > 1 ? "s " : " ") +
               RowList(missing) + " (removed outside Tarvelin); new samples follow row " +
               StrNoBlank(SampleIndex.NumberOfSamples));
}

void DataGetLastSample(std::int16_t type, SampleRecord& sample) {
    const auto& ix = SampleIndex;
    for (int row = ix.NumberOfSamples; row >= 1; --row) {
        const int t = ix.SampleTypes[row];
        if ((type > 0 && t == type) || (type == 0 && (t == 1 || t == 2))) {
            DataGetMDBSample(static_cast<std::int16_t>(row), sample);
            return;
        }
    }
    throw Abort{};
}

}  // namespace tarvelin
