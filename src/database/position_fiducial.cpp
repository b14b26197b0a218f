/*
 * Keeps fiducial sets as rows of table Fiducial and keeps the samples that refer to them, through
 * Sample.FiducialSets, in step when a set is renumbered, replaced or moved. The public operations
 * open the position database for themselves inside RunTimeGuard; those that write hold their
 * changes in a TransactionGuard until Commit. A move first carries the stage points through the
 * transform in memory to check them against the travel, then rewrites Position, Digitize and
 * Sample in one transaction. The number of points moved leaves the guarded block, so the operator
 * is told after the commit.
 */
#include "database/position_fiducial.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <functional>

#include "base/errors.h"
#include "base/files.h"
#include "base/operator.h"
#include "base/text.h"
#include "database/engine.h"
#include "database/position_database.h"
#include "database/position_samples.h"
#include "database/transactions.h"
#include "database/stored_values.h"

namespace tarvelin {

namespace {

// Must come before PositionOpenDatabase: operations without this test fall back to the default
// file.
void RequireFileName(std::string_view title) {
    if (Files.PositionDatabaseFile.empty()) Fail(title, "Position data file name is blank");
}

// The statement must name its result N. COUNT(*) yields one row even when nothing matches, so no
// Eof test is needed and no match comes back as 0.
std::int32_t Count(Database& db, std::string_view sql, const Params& params) {
    Recordset rs = db.Select(sql, params);
    return rs.Long("N");
}

// The stage point of the current row (columns X, Y, Z and W) carried by the
// fiducial set's transform; a transform that cannot carry it is refused.
Trans3dPoint FiducialTransformedRow(Recordset& rs, const Trans3dVector& translation, const Trans3dMatrix& rotation) {
    // Slots 1 to 4 hold X, Y, Z and W, and the transform overwrites them in place. Both callers
    // alias their columns to these four names.
    Trans3dPoint p{};
    p[1] = rs.Single("X");
    p[2] = rs.Single("Y");
    p[3] = rs.Single("Z");
    p[4] = rs.Single("W");
    try {
        Trans3dTransformPositionVector(translation, rotation, p);
    } catch (const Abort&) {
        Fail("PositionFiducialTransform", "Bad coordinate transformation, the positions will not be transformed");
    }
    return p;
}

// Moves the X, Y and Z columns of every row of `table` that belongs to a
// sample of the set (through the join on `toRow`, or the Sample rows
// themselves when it is empty) and writes each back by its rowid; returns the
// number of rows moved. W is read for the transform and never written.
long MovePoints(Database& db, const std::string& table, const std::string& toRow, const std::string& x,
                const std::string& y, const std::string& z, const std::string& w, std::int16_t setNumber,
                const Trans3dVector& translation, const Trans3dMatrix& rotation) {
    // Table and column names cannot be bound parameters, so they are joined into the text and must
    // be literals, as TransformSet passes them. PointId keeps the rowid for the write.
    const std::string columns = table + ".rowid AS PointId, " + table + "." + x + " AS X, " + table + "." + y +
                                " AS Y, " + table + "." + z + " AS Z, " + table + "." + w + " AS W";
    // Points reach their set through their sample: a Position row with PosToRow 7 is picked for
    // set 2 when the Sample row with RowOrder 7 has FiducialSets 2.
    Recordset rs = toRow.empty()
                       ? db.Select("SELECT " + columns + " FROM Sample WHERE Sample.FiducialSets = ?", {setNumber})
                       : db.Select("SELECT " + columns + " FROM " + table + " INNER JOIN Sample ON " + table + "." +
                                       toRow + " = Sample.RowOrder WHERE Sample.FiducialSets = ?",
                                   {setNumber});
    // One statement for every row: the set may hold thousands of points.
    SQLite::Statement update(db.Sql(),
                             "UPDATE " + table + " SET " + x + " = ?, " + y + " = ?, " + z + " = ? WHERE rowid = ?");
    long count = 0;
    for (; !rs.Eof(); rs.MoveNext()) {
        const Trans3dPoint p = FiducialTransformedRow(rs, translation, rotation);
        // k is both the parameter number and the coordinate slot, so the SET list above must stay
        // in the order x, y, z.
        for (int k = 1; k <= 3; ++k) update.bind(k, static_cast<double>(p[k]));
        update.bind(4, static_cast<std::int64_t>(rs.Get("PointId").Number()));
        update.exec();
        // SQLiteCpp will not execute a finished statement again until it is reset. The old
        // bindings survive the reset, but all four are bound anew for the next row.
        update.reset();
        ++count;
    }
    return count;
}

// Appends one row per point, each repeating the set number and description, without looking for
// existing rows. The callers see to that: PositionFiducial refuses an existing set,
// PositionFiducialReplace deletes it first.
void AddSet(Database& db, std::int16_t setNumber, const std::string& description, const FiducialPoints& points) {
    Recordset add = db.OpenTable("Fiducial");
    for (int i = 1; i <= MAXFIDPOINTS; ++i) {
        add.AddNew();
        add.Set("FidSetNumber", setNumber);
        add.Set("FidDescription", description);
        add.Set("FidPointNumber", i);
        add.Set("FidXPosition", points[i][1]);
        add.Set("FidYPosition", points[i][2]);
        add.Set("FidZPosition", points[i][3]);
        add.Set("FidWPosition", points[i][4]);
        add.Update();
    }
}

// Moves the set's stage points, boundary points and beam-deflection centres;
// returns the number of stage points moved.
long TransformSet(Database& db, std::int16_t setNumber, const Trans3dVector& translation,
                  const Trans3dMatrix& rotation) {
    // Picks the samples by the number they carry now, so a renumbering must come before. It needs
    // the caller's transaction around it: three tables change, and repeating the transform on a
    // half-moved set would move the finished points twice.
    const long moved = MovePoints(db, "Position", "PosToRow", "StageX", "StageY", "StageZ", "StageW", setNumber,
                                  translation, rotation);
    // The boundaries and the beam-deflection centres belong to the same
    // mount: left behind, an automation would drive to a stale centre.
    MovePoints(db, "Digitize", "DigitizeToRow", "StageX", "StageY", "StageZ", "StageW", setNumber, translation,
               rotation);
    MovePoints(db, "Sample", "", "BeamCenterX", "BeamCenterY", "BeamCenterZ", "BeamCenterW", setNumber, translation,
               rotation);
    return moved;
}

// Refuses a transform that would carry a stage point of a sample of `set`
// past the travel, where the automation could not reach it; read before
// anything is written.
void CheckTransformedPoints(Database& db, std::int16_t set, const Trans3dVector& translation,
                            const Trans3dMatrix& rotation) {
    Recordset rs = db.Select(
        "SELECT Position.StageX AS X, Position.StageY AS Y, Position.StageZ AS Z, Position.StageW AS W, "
        "Position.PosOrder AS N, Sample.Names AS Name FROM Position INNER JOIN Sample ON Position.PosToRow = "
        "Sample.RowOrder WHERE Sample.FiducialSets = ? ORDER BY Sample.RowOrder, Position.PosOrder",
        {set});
    for (; !rs.Eof(); rs.MoveNext()) {
        const Trans3dPoint p = FiducialTransformedRow(rs, translation, rotation);
        // Just the coordinates are filled, which is why the travel check is called and not
        // PositionCheckPoint, which also judges the grain number.
        PositionRecord point;
        point.StageX = p[1];
        point.StageY = p[2];
        point.StageZ = p[3];
        point.StageW = p[4];
        PositionCheckPointTravel("PositionFiducialTransform", point, " (point " + StrNoBlank(rs.Integer("N")) + " of position sample " +
                                      Trim(rs.Text("Name")) + " moved by the new points of fiducial set " +
                                      StrNoBlank(static_cast<int>(set)) + "; the positions were not transformed)");
    }
}

void ShowMoved(long moved) {
    if (moved > 0)
        Operator().MsgBox(Str(static_cast<int>(moved)) + " position(s) found and updated based on new fiducial coordinates",
                          MsgBoxStyle::Information, "PositionFiducialTransform");
}

}  // namespace

// The query for the set's rows serves both modes: finding none is the refusal in mode 1 and the
// precondition in mode 2. Any other mode raises an invalid call before the file is opened.
void PositionFiducial(std::int16_t mode, std::int16_t setNumber, std::string& description, FiducialPoints& points) {
    static constexpr std::string_view title = "PositionFiducial";
    RequireFileName(title);
    if (setNumber <= 0) Fail(title, "Bad fiducial set number");
    if (mode != 1 && mode != 2) RunTimeGuard(title, [] { ThrowRunTimeError(kInvalidCall); });
    RunTimeGuard(title, [&] {
        Hourglass busy;
        Database db = PositionOpenDatabase(false);
        Recordset rs = db.Select("SELECT Fiducial.* FROM Fiducial WHERE FidSetNumber = ?", {setNumber});
        if (mode == 1) {
            if (rs.Eof()) Fail(title, "No fiducial data found for fiducial set number " + Str(setNumber));
            std::string text = rs.Text("FidDescription");
            // Rows are gathered in a copy, so a refusal halfway leaves the caller's description
            // and points as they were.
            FiducialPoints read = points;
            Array1<bool, MAXFIDPOINTS> found{};
            for (; !rs.Eof(); rs.MoveNext()) {
                const int point = rs.Integer("FidPointNumber");
                if (point < 1 || point > MAXFIDPOINTS) Fail(title, "Bad fiducial point number in table");
                read[point][1] = rs.Single("FidXPosition");
                read[point][2] = rs.Single("FidYPosition");
                read[point][3] = rs.Single("FidZPosition");
                read[point][4] = rs.Single("FidWPosition");
                // Marks the slot instead of counting rows: rows numbered 1, 2 and 2 are three
                // rows, yet point 3 is missing and is refused below.
                found[point] = true;
            }
            // A set short of a point would leave a stale point in the
            // caller's slot and every transform built on it wrong.
            for (int point = 1; point <= MAXFIDPOINTS; ++point)
                if (!found[point])
                    Fail(title, "Fiducial set number " + Str(setNumber) + " has no point " + Str(point) + " in " +
                                    db.Path());
            description = std::move(text);
            points = read;
            return;
        }
        if (!rs.Eof())
            Fail(title, "Fiducial positions for fiducial set number " + Str(setNumber) +
                            " already exist in the position database");
        // The rows go in together: a set cut off after two points would be refused by mode 1 as
        // incomplete and by mode 2 as already existing.
        TransactionGuard transaction(title, db.Path());
        AddSet(db, setNumber, description, points);
        transaction.Commit();
    });
}

void PositionFiducialTransform(std::int16_t setNumber, const Trans3dVector& translation,
                               const Trans3dMatrix& rotation) {
    static constexpr std::string_view title = "PositionFiducialTransform";
    RequireFileName(title);
    if (setNumber <= 0) Fail(title, "Bad fiducial set number");
    long moved = 0;
    RunTimeGuard(title, [&] {
        Hourglass busy;
        Database db = PositionOpenDatabase(false);
        // Runs before the transaction begins, so a point past the travel is refused with nothing
        // to undo.
        CheckTransformedPoints(db, setNumber, translation, rotation);
        TransactionGuard transaction(title, db.Path());
        moved = TransformSet(db, setNumber, translation, rotation);
        transaction.Commit();
    });
    ShowMoved(moved);
}

void PositionFiducialReplace(std::int16_t fromSet, std::int16_t setNumber, const std::string& description,
                             const FiducialPoints& points, const FiducialTransform* transform) {
    static constexpr std::string_view title = "PositionFiducialReplace";
    RequireFileName(title);
    if (setNumber <= 0) Fail(title, "Bad fiducial set number");
    long moved = 0;
    RunTimeGuard(title, [&] {
        Hourglass busy;
        Database db = PositionOpenDatabase(false);
        if (transform) CheckTransformedPoints(db, fromSet, transform->Translation, transform->Rotation);
        TransactionGuard transaction(title, db.Path());
        // Must precede TransformSet, which finds the samples by setNumber. With fromSet 2 and
        // setNumber 5, the samples of set 2 now refer to 5, the old rows of set 5 are replaced,
        // and the Fiducial rows of set 2 stay in the table.
        if (fromSet != setNumber)
            db.Execute("UPDATE Sample SET FiducialSets = ? WHERE FiducialSets = ?", {setNumber, fromSet});
        // AddSet appends, so without this deletion an existing set would end up with two rows for
        // each point.
        db.Execute("DELETE FROM Fiducial WHERE FidSetNumber = ?", {setNumber});
        AddSet(db, setNumber, description, points);
        // Without a transform moved remains 0 and ShowMoved stays silent.
        if (transform) moved = TransformSet(db, setNumber, transform->Translation, transform->Rotation);
        transaction.Commit();
    });
    ShowMoved(moved);
}

std::vector<PositionListEntry> PositionFiducialSets() {
    static constexpr std::string_view title = "PositionFiducialSets";
    RequireFileName(title);
    std::vector<PositionListEntry> entries{{"Fid " + Str(0) + " No Fiducial Set", 0}};
    RunTimeGuard(title, [&] {
        Hourglass busy;
        Database db = PositionOpenDatabase(false);
        // DISTINCT folds the rows of a set into one entry as long as they share one description;
        // rows of one set with different descriptions would list it once for each.
        Recordset rs = db.Select(
            "SELECT DISTINCT FidSetNumber, FidDescription FROM Fiducial WHERE FidSetNumber > 0 "
            "ORDER BY FidSetNumber");
        for (; !rs.Eof(); rs.MoveNext()) {
            const std::int16_t set = rs.Integer("FidSetNumber");
            entries.push_back({"Fid " + Str(set) + " " + rs.Text("FidDescription"), set});
        }
    });
    return entries;
}

void PositionFiducialDelete(std::int16_t setNumber) {
    static constexpr std::string_view title = "PositionFiducialDelete";
    RequireFileName(title);
    RunTimeGuard(title, [&] {
        Hourglass busy;
        Database db = PositionOpenDatabase(false);
        TransactionGuard transaction(title, db.Path());
        // The samples are not looked at here; PositionFiducialReferenced answers whether one still
        // uses the number.
        db.Execute("DELETE FROM Fiducial WHERE FidSetNumber = ?", {setNumber});
        transaction.Commit();
    });
}

void PositionFiducialUpdateSet(std::int16_t oldSet, std::int16_t newSet) {
    static constexpr std::string_view title = "PositionFiducialUpdateSet";
    // Leaves before the file is opened, so 0 cannot be used here to detach samples from their set.
    // Whether newSet has rows is not tested; PositionCheckSet does that.
    if (newSet == 0) return;
    RunTimeGuard(title, [&] {
        Hourglass busy;
        Database db = PositionOpenDatabase(false);
        TransactionGuard transaction(title, db.Path());
        db.Execute("UPDATE Sample SET FiducialSets = ? WHERE FiducialSets = ?", {newSet, oldSet});
        transaction.Commit();
    });
}

bool PositionFiducialReferenced(std::int16_t setNumber) {
    static constexpr std::string_view title = "PositionFiducialReferenced";
    RequireFileName(title);
    return RunTimeGuard(title, [&] {
        Hourglass busy;
        Database db = PositionOpenDatabase(true);
        // Counts samples, not Fiducial rows: a deleted set still counts as referenced while a
        // sample keeps its number.
        return Count(db, "SELECT COUNT(*) AS N FROM Sample WHERE FiducialSets = ?", {setNumber}) > 0;
    });
}

void PositionGetNewSet(std::int16_t& setNumber) {
    RunTimeGuard("PositionGetNewSet", [&] {
        Hourglass busy;
        Database db = PositionOpenDatabase(true);
        // A key no number of its type would make MAX a text, or past the range.
        RefuseUnreadableKeys(db, "Fiducial", "FidSetNumber");
        Recordset rs = db.Select("SELECT MAX(FidSetNumber) AS M FROM Fiducial WHERE FidSetNumber <> 0");
        const Value highest = rs.Get("M");
        // MAX over no rows gives one row holding NULL, hence 1 for an empty table. Sets 1, 2 and 7
        // give 8, as gaps are not reused. The sum is an int, so 32767 + 1 is 32768 and does not
        // wrap before the conversion.
        setNumber = highest.IsNull() ? std::int16_t{1} : CheckedInt16(rs.Integer("M") + 1);
    });
}

void PositionCheckSet(std::int16_t setNumber) {
    static constexpr std::string_view title = "PositionCheckSet";
    RunTimeGuard(title, [&] {
        Hourglass busy;
        Database db = PositionOpenDatabase(true);
        // One row is enough to pass; whether all three points are there is tested by mode 1 of
        // PositionFiducial.
        if (Count(db, "SELECT COUNT(*) AS N FROM Fiducial WHERE FidSetNumber = ?", {setNumber}) == 0)
            Fail(title, "Fiducial set number " + Str(setNumber) + " was not found in " + db.Path());
    });
}

}  // namespace tarvelin
