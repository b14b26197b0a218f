/*
 * Reads and writes the stage points of position samples (table Position) and their digitized
 * boundaries (table Digitize), both tied to a sample by its row number. Adding, deleting and
 * digitizing work on the file of a live PositionPointBatch when g_batch is set and open their own
 * otherwise; inside a batch, adding and deleting leave the commit to it. The other readers open
 * the file for themselves. New points are checked against the motor travel before they are stored,
 * and output arguments are assigned after the rows have been read, so a refused row leaves the
 * caller's values alone.
 */
#include <cmath>
#include <memory>
#include <optional>

#include "base/config_tables.h"
#include "base/errors.h"
#include "base/hardware_lookups.h"
#include "base/number_format.h"
#include "base/operator.h"
#include "base/settings.h"
#include "base/text.h"
#include "database/engine.h"
#include "database/position_database.h"
#include "database/position_samples.h"
#include "database/transactions.h"

namespace tarvelin {

namespace {

// Seeks the sample's row; `missing` is the refusal when there is none.
void RequireSample(Database& db, std::string_view title, std::int16_t row, const std::string& missing) {
    Recordset rs = db.OpenTable("Sample");
    rs.Seek("Sample Rows", row);
    if (rs.NoMatch()) Fail(title, missing);
}

// The open file of the live PositionPointBatch, if any.
Database* g_batch = nullptr;

std::string NotFoundIn(const Database& db) { return "Position sample not found in " + db.Path(); }

// Throws a run-time error, so it belongs inside RunTimeGuard. Arrays longer than count pass and
// their tail is ignored; a negative count is caught by the first test, before its huge unsigned
// form n is compared.
void CheckArrays(const PositionPointArrays& p, int count) {
    const auto n = static_cast<std::size_t>(count);
    if (count < 0 || p.X.size() < n || p.Y.size() < n || p.Z.size() < n || p.W.size() < n)
        ThrowRunTimeError(kSubscriptOutOfRange);
}

// The stage point of the Position row that `f` reads.
PositionRecord ReadPoint(const PositionFields& f) {
    PositionRecord p;
    p.StageX = f.Single("StageX");
    p.StageY = f.Single("StageY");
    p.StageZ = f.Single("StageZ");
    p.StageW = f.Single("StageW");
    p.GrainNumber = f.Integer("GrainNumber");
    // Any nonzero value reads as true; PositionAddPosition stores true as -1.
    p.AutoFocus = f.Integer("AutoFocus") != 0;
    return p;
}

}  // namespace

void PositionCheckPointTravel(std::string_view title, const PositionRecord& point, std::string_view where) {
    const float coordinates[] = {point.StageX, point.StageY, point.StageZ, point.StageW};
    // Stage motors are numbered after the tunable ones: with NumberOfTunableSpecs 5 and
    // NumberOfStageMotors 3, X, Y and Z are checked as motors 6, 7 and 8, and W is not checked.
    const int axes = std::min<int>(Settings.NumberOfStageMotors, MAXAXES);
    for (int i = 1; i <= axes; ++i) {
        const auto motor = static_cast<std::int16_t>(Settings.NumberOfTunableSpecs + i);
        const float x = coordinates[i - 1];
        // A point is where the automation will send the stage: one past the
        // travel would stop a run midway at it.
        if (!MiscMotorInBounds(motor, x)) {
            const std::string label = Trim(Tables.MotorLabels[motor]);
            Fail(title, "Position " + Str(x) + " is out of bounds for motor " + Str(motor) +
                            (label.empty() ? "" : " " + label) + " (must be " + MiscMotorTravelText(motor) + ")" +
                            std::string(where));
        }
    }
}

void PositionCheckPoint(std::string_view title, const PositionRecord& point, std::string_view where) {
    PositionCheckPointTravel(title, point, where);
    // Travel is judged first, so a point wrong in both ways is refused for its position. Grain
    // numbers start at 1.
    if (point.GrainNumber <= 0)
        Fail(title, "Grain number " + Str(point.GrainNumber) + " is invalid" + std::string(where));
}

void PositionAddPosition(std::int16_t row, std::int16_t pointNumber, const PositionRecord& point,
                         std::string_view where) {
    static constexpr std::string_view title = "PositionAddPosition";
    PositionCheckPoint(title, point, where);
    RunTimeGuard(title, [&] {
        Hourglass busy;
        std::optional<Database> own;
        // Inside a batch own stays empty and db refers to the batch's file, which is already open
        // with the exclusive option. The operation then sees the points the batch has added so
        // far.
        if (!g_batch) own.emplace(PositionOpenDatabase(false));
        Database& db = g_batch ? *g_batch : *own;
        RequireSample(db, title, row, NotFoundIn(db));
        // A second point of the same number would make every later read of
        // it fail as a duplicate.
        Recordset same = db.Select("SELECT COUNT(*) AS N FROM Position WHERE PosToRow = ? AND PosOrder = ?",
                                   {row, pointNumber});
        if (same.Long("N") > 0)
            Fail(title, "Point number " + Str(pointNumber) + " already exists in position sample row " + Str(row) +
                            " in " + db.Path());
        std::optional<TransactionGuard> transaction;
        // Inside a batch nothing is committed here; the point is kept when PositionPointBatch::End
        // commits.
        if (!g_batch) transaction.emplace(title, db.Path());
        Recordset rs = db.OpenTable("Position");
        rs.AddNew();
        rs.Set("PosToRow", row);
        rs.Set("PosOrder", pointNumber);
        rs.Set("StageX", point.StageX);
        rs.Set("StageY", point.StageY);
        rs.Set("StageZ", point.StageZ);
        // W is stored as a whole number, halves rounded upward: 2.4 becomes 2, 2.5 becomes 3 and
        // -2.5 becomes -2.
        rs.Set("StageW", std::floor(point.StageW + 0.5f));
        rs.Set("GrainNumber", point.GrainNumber);
        rs.Set("AutoFocus", point.AutoFocus ? -1 : 0);
        rs.Update();
        if (transaction) transaction->Commit();
    });
}

// Lives on the heap because g_batch points at its db, whose address must hold from the constructor
// to End.
struct PositionPointBatch::Open {
    Database db;
};

PositionPointBatch::PositionPointBatch() {
    static constexpr std::string_view title = "PositionPointBatch";
    RunTimeGuard(title, [&] {
        // The unique_ptr owns the file until the transaction has begun: if TransactionBegin
        // throws, the file closes and g_batch has not been set. After that the batch is made
        // visible to the other operations.
        auto open = std::make_unique<Open>(Open{PositionOpenDatabase(false)});
        TransactionBegin(title, open->db.Path());
        open_ = open.release();
        g_batch = &open_->db;
    });
}

// A batch left without a call of End commits here what is still pending, also when an exception
// leaves its scope. An Abort must not escape the destructor, as that would end the program.
PositionPointBatch::~PositionPointBatch() {
    try {
        End();
    } catch (const Abort&) {
        // already reported
    }
}

// Both pointers are cleared before the commit: if it throws, the destructor's second call returns
// at once and no later operation uses a closed file. The local owner closes the database after the
// commit.
void PositionPointBatch::End() {
    if (!open_) return;
    std::unique_ptr<Open> open(open_);
    open_ = nullptr;
    g_batch = nullptr;
    if (Transactions.TransactionPendingFlag != 0) TransactionCommit("PositionPointBatch", open->db.Path());
}

void PositionGetPosition(std::int16_t row, std::int16_t pointNumber, PositionRecord& point) {
    static constexpr std::string_view title = "PositionGetPosition";
    RunTimeGuard(title, [&] {
        Hourglass busy;
        Database db = PositionOpenDatabase(true);
        // Tells a missing sample from a sample that lacks the point, which has its own refusal
        // below.
        RequireSample(db, title, row, "Position sample row " + Str(row) + " was not found in " + db.Path());
        // Number 0 asks for some point of the sample: the first row the query yields is taken, in
        // no set order, and rows numbered 0 are left out.
        Recordset rs = pointNumber == 0
                           ? db.Select("SELECT Position.* FROM Position WHERE PosToRow = ? AND PosOrder <> 0", {row})
                           : db.Select("SELECT Position.* FROM Position WHERE PosToRow = ? AND PosOrder = ?",
                                       {row, pointNumber});
        if (rs.Eof())
            Fail(title, "No position data was found for grid row " + Str(pointNumber) + " of position sample row " +
                            Str(row) + " in " + db.Path());
        // Several rows are normal when pointNumber is 0, so just a numbered request is held to a
        // single row.
        if (pointNumber > 0 && rs.RecordCount() > 1)
            Fail(title, "Duplicate positions for position sample row " + Str(row) + " for grid row " +
                            Str(pointNumber) + " in " + db.Path());
        point = ReadPoint(PositionFields(rs, db, "Position"));
    });
}

std::vector<std::pair<std::int16_t, PositionRecord>> PositionGetSamplePoints(std::int16_t row) {
    std::vector<std::pair<std::int16_t, PositionRecord>> points;
    RunTimeGuard("PositionGetSamplePoints", [&] {
        Database db = PositionOpenDatabase(true);
        // A row number without a sample or without points gives an empty vector, unlike
        // PositionGetSampleDataOnly, which refuses it.
        Recordset rs = db.Select("SELECT Position.* FROM Position WHERE PosToRow = ? ORDER BY PosOrder", {row});
        for (; !rs.Eof(); rs.MoveNext()) {
            const PositionFields f(rs, db, "Position");
            const PositionRecord p = ReadPoint(f);
            points.emplace_back(f.Integer("PosOrder"), p);
        }
    });
    return points;
}

void PositionGetSampleDataOnly(std::int16_t row, int& count, PositionPointArrays& points,
                               std::vector<std::int16_t>& pointNumbers) {
    static constexpr std::string_view title = "PositionGetSampleDataOnly";
    RunTimeGuard(title, [&] {
        Hourglass busy;
        Database db = PositionOpenDatabase(true);
        Recordset rs = db.Select("SELECT Position.* FROM Position WHERE PosToRow = ? ORDER BY PosOrder", {row});
        if (rs.Eof()) Fail(title, "No position data for position sample " + Str(row) + " in " + db.Path());
        // The four arrays and the numbers are filled in step, so index k is the same point in all
        // of them. PosOrder may have gaps, so numbers[k] need not be k + 1.
        PositionPointArrays p;
        std::vector<std::int16_t> numbers;
        for (; !rs.Eof(); rs.MoveNext()) {
            const PositionFields f(rs, db, "Position");
            p.X.push_back(f.Single("StageX"));
            p.Y.push_back(f.Single("StageY"));
            p.Z.push_back(f.Single("StageZ"));
            p.W.push_back(f.Single("StageW"));
            numbers.push_back(f.Integer("PosOrder"));
        }
        count = static_cast<int>(numbers.size());
        points = std::move(p);
        pointNumbers = std::move(numbers);
    });
}

void PositionDeleteSamplePositions(std::int16_t row, std::int16_t pointNumber) {
    PositionDeleteSamplePoints(row, {pointNumber});
}

void PositionDeleteSamplePoints(std::int16_t row, const std::vector<std::int16_t>& pointNumbers) {
    static constexpr std::string_view title = "PositionDeleteSamplePositions";
    RunTimeGuard(title, [&] {
        Hourglass busy;
        std::optional<Database> own;
        if (!g_batch) own.emplace(PositionOpenDatabase(false));
        Database& db = g_batch ? *g_batch : *own;
        RequireSample(db, title, row, NotFoundIn(db));
        // Inside a batch its transaction holds the deletion: a second begin
        // would commit it.
        std::optional<TransactionGuard> transaction;
        if (!g_batch) transaction.emplace(title, db.Path());
        // A list of 3 and 5 deletes those two points, while an entry of 0 or less anywhere in the
        // list clears the whole sample.
        for (const std::int16_t pointNumber : pointNumbers) {
            if (pointNumber > 0)
                db.Execute("DELETE FROM Position WHERE PosToRow = ? AND PosOrder = ?", {row, pointNumber});
            else
                db.Execute("DELETE FROM Position WHERE PosToRow = ?", {row});
        }
        // A boundary does not outlive the sample's last point. Counting after the deletions covers
        // both ways of getting there, point by point or all at once.
        Recordset left = db.Select("SELECT COUNT(*) AS N FROM Position WHERE PosToRow = ?", {row});
        if (left.Long("N") == 0) db.Execute("DELETE FROM Digitize WHERE DigitizeToRow = ?", {row});
        if (transaction) transaction->Commit();
    });
}

int PositionGetNumberOfRows(std::int16_t row) {
    static constexpr std::string_view title = "PositionGetNumberOfRows";
    // Refused before the file is opened. A positive row that has no sample is not refused and
    // counts 0.
    if (row <= 0) Fail(title, "Invalid position sample row number");
    return RunTimeGuard(title, [&] {
        Hourglass busy;
        Database db = PositionOpenDatabase(true);
        Recordset rs = db.Select("SELECT COUNT(*) AS N FROM Position WHERE PosToRow = ?", {row});
        return static_cast<int>(rs.Long("N"));
    });
}

void PositionGetMinMax(std::int16_t row, float& xMinimum, float& xMaximum, float& yMinimum, float& yMaximum) {
    RunTimeGuard("PositionGetMinMax", [&] {
        Hourglass busy;
        Database db = PositionOpenDatabase(false);
        Recordset rs = db.Select("SELECT Position.* FROM Position WHERE PosToRow = ?", {row});
        // The inverted start values let the first point set all four. X values 10, -4 and 7 give
        // -4 and 10. Without points the caller receives 1e20 as minimum and -1e20 as maximum, so a
        // minimum above its maximum means there was nothing to measure.
        float x0 = 1e20f, x1 = -1e20f, y0 = 1e20f, y1 = -1e20f;
        for (; !rs.Eof(); rs.MoveNext()) {
            const PositionFields f(rs, db, "Position");
            const float x = f.Single("StageX"), y = f.Single("StageY");
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
        }
        xMinimum = x0;
        xMaximum = x1;
        yMinimum = y0;
        yMaximum = y1;
    });
}

void PositionDigitize(std::int16_t mode, std::int16_t row, int& count, PositionPointArrays& points) {
    static constexpr std::string_view title = "PositionDigitize";
    RunTimeGuard(title, [&] {
        Hourglass busy;
        std::optional<Database> own;
        if (!g_batch) own.emplace(PositionOpenDatabase(false));
        Database& db = g_batch ? *g_batch : *own;
        RequireSample(db, title, row, NotFoundIn(db));
        if (mode == 1) {
            Recordset rs =
                db.Select("SELECT Digitize.* FROM Digitize WHERE DigitizeToRow = ? ORDER BY DigitizeOrder", {row});
            const int n = static_cast<int>(rs.RecordCount());
            // Without a stored boundary count becomes 0 but points keeps its old contents: callers
            // must go by count, not by the array sizes.
            if (n > 0) {
                PositionPointArrays p;
                for (; !rs.Eof(); rs.MoveNext()) {
                    const PositionFields f(rs, db, "Digitize");
                    p.X.push_back(f.Single("StageX"));
                    p.Y.push_back(f.Single("StageY"));
                    p.Z.push_back(f.Single("StageZ"));
                    p.W.push_back(f.Single("StageW"));
                }
                points = std::move(p);
            }
            count = n;
        } else if (mode == 2) {
            // Checked before the deletion, so arrays too short for count do not cost the sample
            // its stored boundary.
            CheckArrays(points, count);
            TransactionGuard transaction(title, db.Path());
            // The new rows are appended, not matched to old ones, so the whole old boundary goes
            // first. A count of 0 therefore just removes it.
            db.Execute("DELETE FROM Digitize WHERE DigitizeToRow = ?", {row});
            Recordset rs = db.OpenTable("Digitize");
            for (int i = 1; i <= count; ++i) {
                // With a count of 3, indexes 0, 1 and 2 are stored as DigitizeOrder 1, 2 and 3,
                // the order in which mode 1 reads them back.
                const auto k = static_cast<std::size_t>(i - 1);
                rs.AddNew();
                rs.Set("DigitizeToRow", row);
                rs.Set("DigitizeOrder", i);
                rs.Set("StageX", points.X[k]);
                rs.Set("StageY", points.Y[k]);
                rs.Set("StageZ", points.Z[k]);
                rs.Set("StageW", points.W[k]);
                rs.Update();
            }
            transaction.Commit();
        }
    });
}

std::vector<PositionListEntry> PositionPolygonLoadAvailable() {
    std::vector<std::int16_t> rows;
    RunTimeGuard("PositionPolygonLoadAvailable", [&] {
        Hourglass busy;
        Database db = PositionOpenDatabase(false);
        Recordset rs = db.Select(
            "SELECT DISTINCT DigitizeToRow FROM Digitize WHERE DigitizeToRow <> 0 ORDER BY DigitizeToRow");
        // Just the row numbers are collected here, so this opening of the file has ended before
        // PositionGetSample is called below; operations on the file open it exclusively for
        // themselves.
        for (; !rs.Eof(); rs.MoveNext()) rows.push_back(rs.Integer("DigitizeToRow"));
    });
    std::vector<PositionListEntry> entries;
    for (const std::int16_t row : rows) {
        PositionSampleRecord sample;
        PositionGetSample(row, sample);
        // Types other than 1, 2 and 3 get an empty prefix, and the entry then begins with a blank.
        // The sample row goes along with the text, ready to be passed to
        // PositionPolygonLoadSelected.
        const char* prefix = sample.Types == 1 ? "St" : sample.Types == 2 ? "Un" : sample.Types == 3 ? "Wa" : "";
        entries.push_back({std::string(prefix) + " " + FormatText(std::to_string(sample.Numbers), "@@@@") +
                               " Fid " + FormatText(std::to_string(sample.FiducialSets), "@@") + " " + sample.Names,
                           row});
    }
    return entries;
}

void PositionPolygonLoadSelected(std::int16_t row, int& count, PositionPointArrays& points,
                                 std::vector<std::vector<std::string>>& gridRows) {
    // Stays outside the guard below because PositionDigitize has its own. When the sample has no
    // boundary, count is 0, the arrays are untouched and gridRows becomes empty.
    PositionDigitize(1, row, count, points);
    RunTimeGuard("PositionPolygonLoadSelected", [&] {
        CheckArrays(points, count);
        std::vector<std::vector<std::string>> grid;
        for (int i = 1; i <= count; ++i) {
            const auto k = static_cast<std::size_t>(i - 1);
            // Four cells per point: its number from 1, then X, Y and Z. W stays out of the grid
            // and is found in points.
            grid.push_back({std::to_string(i), MiscAutoFormat(points.X[k]), MiscAutoFormat(points.Y[k]),
                            MiscAutoFormat(points.Z[k])});
        }
        gridRows = std::move(grid);
    });
}

}  // namespace tarvelin
