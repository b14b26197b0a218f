/*
 * Moves one kind of empirical values between EmpValues and table Empirical. ArraysOf picks the
 * arrays of the kind, so MACs and APFs share the same load and write. A load fills a copy that
 * replaces EmpValues only when complete; a write deletes the kind's records and adds the entries
 * in use. DataMACAPF does either at once, while DataMACAPFWrite hands the write to a larger save
 * and reloads the kind if that save is taken back.
 */
#include "database/empirical_factors.h"

#include "base/errors.h"
#include "base/files.h"
#include "base/run_lists.h"
#include "database/run_access.h"
#include "database/save_take_back.h"
#include "database/transactions.h"

namespace tarvelin {

namespace {

// The five arrays of one kind.
struct KindArrays {
    // References, not copies: filling them changes the lists given to ArraysOf, which must outlive
    // this struct.
    Array1<std::int16_t, MAXEMP>& Emitters;
    Array1<std::int16_t, MAXEMP>& Xrays;
    Array1<std::int16_t, MAXEMP>& Absorbers;
    Array1<float, MAXEMP>& Values;
    Array1<std::string, MAXEMP>& Strings;
};

KindArrays ArraysOf(EmpiricalValueLists& a, std::int16_t kind) {
    if (kind == EmpiricalKind::MAC)
        return {a.EmpMACEmitters, a.EmpMACXrays, a.EmpMACAbsorbers, a.EmpMACValues, a.EmpMACStrings};
    if (kind == EmpiricalKind::APF)
        return {a.EmpAPFEmitters, a.EmpAPFXrays, a.EmpAPFAbsorbers, a.EmpAPFValues, a.EmpAPFStrings};
    ThrowRunTimeError(kInvalidCall);
}

void LoadEmpiricalFactors(Database& db, std::int16_t kind, KindArrays e) {
    // All entries are cleared first, so that those beyond the last one loaded do not keep old
    // values.
    e.Emitters.fill(0);
    e.Xrays.fill(0);
    e.Absorbers.fill(0);
    e.Values.fill(0);
    e.Strings.fill("");
    int n = 0;
    for (Recordset rs = db.OpenTable("Empirical"); !rs.Eof() && n < MAXEMP; rs.MoveNext()) {
        // Records of the other kind are passed over without being counted: types 1, 2, 1 fill
        // entries 1 and 2 of kind 1.
        if (rs.Integer("EmpType") != kind) continue;
        ++n;
        e.Emitters[n] = rs.Integer("EmpEmitter");
        e.Xrays[n] = rs.Integer("EmpXray");
        e.Absorbers[n] = rs.Integer("EmpAbsorber");
        e.Values[n] = rs.Single("EmpValue");
        e.Strings[n] = rs.Text("EmpString");
    }
}

// Writes the entries inside the caller's transaction.
void WriteEmpiricalFactors(Database& db, std::int16_t kind, KindArrays e) {
    // The old records go before the new ones are added, so both steps must share a transaction, or
    // a failure between them would lose the stored entries.
    db.Execute("DELETE FROM Empirical WHERE EmpType = ?", {static_cast<int>(kind)});
    Recordset rs = db.OpenTable("Empirical");
    for (int i = 1; i <= MAXEMP; ++i) {
        // A single zero member marks the entry as unused. Gaps are not stored: entries 1 and 4
        // come back from a load as 1 and 2.
        if (e.Emitters[i] == 0 || e.Xrays[i] == 0 || e.Absorbers[i] == 0 || e.Values[i] == 0) continue;
        rs.AddNew();
        rs.Set("EmpType", static_cast<int>(kind));
        rs.Set("EmpEmitter", static_cast<int>(e.Emitters[i]));
        rs.Set("EmpXray", static_cast<int>(e.Xrays[i]));
        rs.Set("EmpAbsorber", static_cast<int>(e.Absorbers[i]));
        rs.Set("EmpValue", e.Values[i]);
        // Trimmed, then cut to 48 characters, not bytes, so no UTF-8 character is split.
        rs.Set("EmpString", CutText(e.Strings[i], 48));
        rs.Update();
    }
}

void SaveEmpiricalFactors(Database& db, std::int16_t kind, KindArrays e) {
    TransactionGuard tx("DataMACAPF", Files.RunFileName);
    WriteEmpiricalFactors(db, kind, e);
    tx.Commit();
}

}  // namespace

RunFileWrite DataMACAPFWrite(std::int16_t kind) {
    return {"DataMACAPF", [kind](Database& db) {
                // The ordinary save ends here; what follows runs only while a save is being taken
                // back.
                if (!SaveTakingBack()) return WriteEmpiricalFactors(db, kind, ArraysOf(EmpValues, kind));
                // After a refused save the program holds what the file holds;
                // a read that fails too leaves the values as they are.
                try {
                    EmpiricalValueLists loaded = EmpValues;
                    LoadEmpiricalFactors(db, kind, ArraysOf(loaded, kind));
                    EmpValues = std::move(loaded);
                } catch (...) {
                }
            }};
}

void DataMACAPF(std::int16_t mode, std::int16_t kind) {
    static constexpr std::string_view title = "DataMACAPF";
    RequireRunFile(title, "Tarvelin data file name is blank");
    if (mode == 1) {
        // A copy of both kinds, so that moving it back leaves the kind not loaded as it was.
        EmpiricalValueLists loaded = EmpValues;
        WithRunDatabase(title, [&](Database& db) { LoadEmpiricalFactors(db, kind, ArraysOf(loaded, kind)); });
        // Reached only when the load did not throw, which is what keeps a failed load from
        // changing anything.
        EmpValues = std::move(loaded);
        // Read alone (perhaps from another run): no longer the lists read together.
        RunListsReadFrom = {};
        return;
    }
    WithRunDatabase(title, [&](Database& db) {
        if (mode == 2) SaveEmpiricalFactors(db, kind, ArraysOf(EmpValues, kind));
    });
}

}  // namespace tarvelin
