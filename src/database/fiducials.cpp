/*
 * Reads, compares and stores fiducial sets as rows of the Fiducial table, one row per point, in
 * the open run file. Loading fills the caller's points from the rows, while storing first compares
 * the new positions with the stored ones and then deletes and rewrites the whole set. That write
 * runs either at once in its own transaction, or later as a RunFileWrite handed to a larger save.
 * Points and axes are numbered from 1, and a row's own point number decides where its values
 * belong.
 */
#include "database/fiducials.h"

#include "database/save_take_back.h"

#include "base/errors.h"
#include "base/files.h"
#include "base/operator.h"
#include "base/search.h"
#include "base/text.h"
#include "database/run_access.h"
#include "database/transactions.h"

namespace tarvelin {

namespace {

// Loading and comparing share this query. It sets no order, so the readers must place rows by
// FidPointNumber and not by their sequence.
constexpr std::string_view kSelectSet = "SELECT Fiducial.* from Fiducial WHERE Fiducial.FidSetNumber = ?";
// Indexed from 0 while axes count from 1, hence the axis - 1 wherever it is used.
constexpr std::string_view kAxisColumns[MAXAXES] = {"FidXPosition", "FidYPosition", "FidZPosition", "FidWPosition"};

// The run file is required before the number is looked at. Zero is the one number refused.
void CheckSetNumber(std::string_view title, std::int16_t setNumber) {
    RequireRunFile(title);
    if (setNumber == 0) Fail(title, "Bad fiducial set number");
}

// The result is used directly as an index into the points, so a row with a number outside 1 to
// MAXFIDPOINTS must stop the work before it reaches memory outside them.
int PointOf(std::string_view title, const Recordset& rs) {
    const int point = rs.Integer("FidPointNumber");
    if (point < 1 || point > MAXFIDPOINTS)
        Fail(title, "Bad fiducial point number in fiducial table in " + Files.RunFileName);
    return point;
}

void LoadSet(std::int16_t setNumber, std::string& description, FiducialPoints& points) {
    static constexpr std::string_view title = "DataFiducial";
    Database db = OpenRunFile(true);
    Recordset rs = db.Select(kSelectSet, {setNumber});
    // A set without rows is an error when loading, whereas the comparison takes it as not
    // different.
    if (rs.Eof()) Fail(title, "No fiducial data found for fiducial set number " + Str(setNumber));
    // The description is taken from the first row alone; WriteFiducialSet puts the same one in
    // each row of a set.
    description = rs.Text("FidDescription");
    for (; !rs.Eof(); rs.MoveNext()) {
        const int point = PointOf(title, rs);
        for (int axis = 1; axis <= MAXAXES; ++axis) points[point][axis] = rs.Single(kAxisColumns[axis - 1]);
    }
}

// A set with no rows yet passes, which is how a new set gets stored. The comparison opens the run
// file itself, so it is made before a save opens its own connection.
void RefuseChangedFiducialSet(std::int16_t setNumber, const FiducialPoints& points) {
    if (DataFiducialsAreDifferent(setNumber, points))
        Fail("DataFiducial", "Modified fiducial positions to save are different from existing fiducials for fiducial set " +
                        Str(setNumber) + " in " + Files.RunFileName +
                        ". It will be necessary to create a new fiducial set and select it as the default fiducial "
                        "set before trying to reference these position samples to the new fiducials for data "
                        "acquisition.");
}

// Writes the set inside the caller's transaction.
void WriteFiducialSet(Database& db, std::int16_t setNumber, const std::string& description, const FiducialPoints& points) {
    // Removing the old rows first keeps a second save from doubling the set, and lets a changed
    // description replace the old one. A failure after this point would lose the set unless the
    // caller's transaction is undone.
    db.Execute("DELETE from Fiducial WHERE Fiducial.FidSetNumber = ?", {setNumber});
    Recordset rs = db.OpenTable("Fiducial");
    // A row is written for every point, so the caller's points must all be filled, not just those
    // that changed.
    for (int point = 1; point <= MAXFIDPOINTS; ++point) {
        rs.AddNew();
        rs.Set("FidSetNumber", setNumber);
        rs.Set("FidDescription", description);
        rs.Set("FidPointNumber", point);
        for (int axis = 1; axis <= MAXAXES; ++axis) rs.Set(kAxisColumns[axis - 1], points[point][axis]);
        rs.Update();
    }
}

void SaveSet(std::int16_t setNumber, const std::string& description, const FiducialPoints& points) {
    static constexpr std::string_view title = "DataFiducial";
    RefuseChangedFiducialSet(setNumber, points);
    RunTimeGuard(title, [&] {
        Hourglass busy;
        Database db = OpenRunFile(false);
        TransactionGuard tx(title, Files.RunFileName);
        WriteFiducialSet(db, setNumber, description, points);
        // Reached only after the delete and every insert have succeeded, so a partly written set
        // is never committed.
        tx.Commit();
    });
}

}  // namespace

// A mode other than 1 or 2 checks the run file and set number and does nothing more. The
// description and points are changed by mode 1 only.
void DataFiducial(std::int16_t mode, std::int16_t setNumber, std::string& description, FiducialPoints& points) {
    static constexpr std::string_view title = "DataFiducial";
    CheckSetNumber(title, setNumber);
    if (mode == 1) {
        RunTimeGuard(title, [&] {
            Hourglass busy;
            LoadSet(setNumber, description, points);
        });
    } else if (mode == 2) {
        SaveSet(setNumber, description, points);
    }
}

RunFileWrite DataFiducialWrite(std::int16_t setNumber, const std::string& description, const FiducialPoints& points) {
    CheckSetNumber("DataFiducial", setNumber);
    // Checked when the write is prepared, so changed positions are refused before the save has
    // written anything.
    RefuseChangedFiducialSet(setNumber, points);
    // The set is stored as the file holds it or not at all: there is no
    // program value to take back.
    return {"DataFiducial", [setNumber, description, points](Database& db) {
                // Uses the connection it is handed and opens no transaction, so the set is kept or
                // undone along with the rest of that save.
                if (!SaveTakingBack()) WriteFiducialSet(db, setNumber, description, points);
            }};
}

bool DataFiducialsAreDifferent(std::int16_t setNumber, const FiducialPoints& points) {
    static constexpr std::string_view title = "DataFiducialsAreDifferent";
    CheckSetNumber(title, setNumber);
    return RunTimeGuard(title, [&] {
        Hourglass busy;
        Database db = OpenRunFile(true);
        bool different = false;
        // The loop goes on after a difference is found, so a bad point number in a later row is
        // still reported.
        for (Recordset rs = db.Select(kSelectSet, {setNumber}); !rs.Eof(); rs.MoveNext()) {
            const int point = PointOf(title, rs);
            for (int axis = 1; axis <= MAXAXES; ++axis)
                if (!MiscDifferenceIsSmall(points[point][axis], rs.Single(kAxisColumns[axis - 1]), 0.00001f))
                    different = true;
        }
        return different;
    });
}

// Unlike the other calls, this one accepts set number 0 and simply looks for samples that carry
// it. The existence of one row settles the answer, and no values are read.
bool DataFiducialReferenced(std::int16_t setNumber) {
    static constexpr std::string_view title = "DataFiducialReferenced";
    RequireRunFile(title, "Tarvelin data file name is blank");
    return RunTimeGuard(title, [&] {
        Hourglass busy;
        Database db = OpenRunFile(true);
        return !db.Select("SELECT Sample.* from Sample WHERE Sample.FiducialSetNumbers = ?", {setNumber}).Eof();
    });
}

}  // namespace tarvelin
