/*
 * Replaces stored dead times in table Element, and loads and stores the stage points of a sample
 * in table Digitize. A point's place is kept in DigitizeOrder, not in the position of its record.
 * Both ways of storing points refuse a row that has some and add records through the same helper;
 * DataDigitized commits a transaction of its own, while DataDigitizedWrite returns a write that
 * begins none.
 */
#include "database/digitized_points.h"

#include <string>
#include <utility>

#include "base/config_tables.h"
#include "base/errors.h"
#include "base/files.h"
#include "base/one_based.h"
#include "base/settings.h"
#include "database/run_access.h"
#include "database/save_take_back.h"
#include "database/sample_rows.h"
#include "database/transactions.h"

namespace tarvelin {

void DataUpdateDeadTime(std::int16_t row, std::int16_t scaler, float deadTime) {
    DataUpdateDeadTimes({row}, scaler, deadTime);
}

void DataUpdateDeadTimes(const std::vector<std::int16_t>& rows, std::int16_t scaler, float deadTime) {
    static constexpr std::string_view title = "DataUpdateDeadTime";
    RequireRunFile(title);
    WithRunDatabase(title, [&](Database& db) {
        // One transaction around the whole loop: if the third row fails, the first two are not
        // committed either.
        TransactionGuard tx(title, Files.RunFileName);
        for (std::int16_t row : rows) {
            // With 2 fixed spectrometers, scaler 5 is motor 3. Scaler 2 is fixed, and as the fixed
            // ones share motor 0, its element and x-ray line tell its channels apart. A row
            // without a matching channel is no failure; nothing in it changes.
            if (scaler > Settings.NumberOfFixedSpecs) {
                db.Execute("UPDATE Element SET DeadTime = ? WHERE ElementToRow = ? AND Motor = ?",
                           {deadTime, static_cast<int>(row), scaler - Settings.NumberOfFixedSpecs});
            } else {
                db.Execute(
                    "UPDATE Element SET DeadTime = ? WHERE ElementToRow = ? AND Motor = 0 AND Symbol = ? AND Xray = ?",
                    {deadTime, static_cast<int>(row), Tables.FixedSpecElements[scaler], Tables.FixedSpecXrays[scaler]});
            }
        }
        tx.Commit();
    });
}

namespace {

constexpr std::string_view kDigitized = "DataDigitized";

// The selection states no order, so a reader must place each point by its DigitizeOrder.
Recordset PointsOf(Database& db, std::int16_t row) {
    return db.Select("SELECT Digitize.* from Digitize WHERE Digitize.DigitizeToRow = ?", {static_cast<int>(row)});
}

void LoadDigitizedPoints(Database& db, std::int16_t row, DigitizedPoints& p) {
    Recordset rs = PointsOf(db, row);
    p.Count = CheckedInt16(rs.RecordCount());
    // The lists may still hold earlier points here, so callers must go by Count and not by the
    // size of a list.
    if (p.Count == 0) return;
    const auto n = static_cast<std::size_t>(p.Count);
    // Sized before the loop because the points are put in by index, in whatever order the records
    // come.
    p.X.assign(n, 0.0f);
    p.Y.assign(n, 0.0f);
    p.Z.assign(n, 0.0f);
    p.W.assign(n, 0.0f);
    for (; !rs.Eof(); rs.MoveNext()) {
        // An order outside 1 to the count has no place in the lists.
        const int order = rs.Integer("DigitizeOrder");
        // Counts from 1: order 2 lands in element 1 of the list.
        Span1<float>(p.X)[order] = rs.Single("StageX");
        Span1<float>(p.Y)[order] = rs.Single("StageY");
        Span1<float>(p.Z)[order] = rs.Single("StageZ");
        Span1<float>(p.W)[order] = rs.Single("StageW");
    }
}

std::string PointsAlreadyStored(std::int16_t row) {
    return "Digitized data already exists for sample " + SampleGetString(row) + " in " + Files.RunFileName;
}

// Neither begins a transaction nor looks for points already stored; both are left to the caller.
void AddDigitizedRows(Database& db, std::int16_t row, const DigitizedPoints& p) {
    Recordset rs = db.OpenTable("Digitize");
    for (int i = 1; i <= p.Count; ++i) {
        rs.AddNew();
        rs.Set("DigitizeToRow", static_cast<int>(row));
        rs.Set("DigitizeOrder", i);
        rs.Set("StageX", Span1<const float>(p.X)[i]);
        rs.Set("StageY", Span1<const float>(p.Y)[i]);
        rs.Set("StageZ", Span1<const float>(p.Z)[i]);
        rs.Set("StageW", Span1<const float>(p.W)[i]);
        rs.Update();
    }
}

void SaveDigitizedPoints(Database& db, std::int16_t row, const DigitizedPoints& p) {
    {
        // Both refusals come before the transaction begins, so a refused store has written
        // nothing.
        Recordset sample = db.OpenTable("Sample");
        sample.Seek("Sample Rows", static_cast<int>(row));
        if (sample.NoMatch())
            throw RunRefusal{"Sample " + SampleGetString(row) + " is not found in " + Files.RunFileName};
    }
    if (PointsOf(db, row).RecordCount() > 0) throw RunRefusal{PointsAlreadyStored(row)};
    TransactionGuard tx(kDigitized, Files.RunFileName);
    AddDigitizedRows(db, row, p);
    tx.Commit();
}

}  // namespace

void DataDigitized(std::int16_t mode, std::int16_t row, DigitizedPoints& points) {
    RequireRunFile(kDigitized);
    if (mode == 1) {
        // Loaded into a copy, so that a load that throws leaves the caller's points alone. The
        // copy starts from those points because a sample without any keeps the old lists.
        DigitizedPoints loaded = points;
        WithRunDatabase(kDigitized, [&](Database& db) { LoadDigitizedPoints(db, row, loaded); });
        points = std::move(loaded);
        return;
    }
    WithRunDatabase(kDigitized, [&](Database& db) {
        if (mode == 2) SaveDigitizedPoints(db, row, points);
    });
}

// The points are taken by value and moved into the returned write, which may therefore run after
// the caller's own are gone. Unlike mode 2, it does not look for the sample's record.
RunFileWrite DataDigitizedWrite(std::int16_t row, DigitizedPoints points) {
    RequireRunFile(kDigitized);
    // The points are stored as the file holds them or not at all: there is
    // no program value to take back.
    return {kDigitized, [row, points = std::move(points)](Database& db) {
                if (SaveTakingBack()) return;
                if (PointsOf(db, row).RecordCount() > 0) Fail(kDigitized, PointsAlreadyStored(row));
                AddDigitizedRows(db, row, points);
            }};
}

}  // namespace tarvelin
