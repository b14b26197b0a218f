/*
 * Stores, finds, deletes and lists virtual standard intensities in the run's table Virtual, and
 * turns a stored one into an intensity at the nominal beam. Rows are replaced and deleted by five
 * key values: element, line, spectrometer, crystal and kV. Reading also asks for the standard, so
 * a row saved for one standard does not answer for another. VirtualCalculate2 translates a sample
 * channel's names into those numbers and then relies on DataVirtualGet for the row. Writes run
 * inside a TransactionGuard, and a run without the table is left alone.
 */
#include "database/virtual_standards.h"

#include "base/config_tables.h"
#include "base/errors.h"
#include "base/files.h"
#include "base/number_format.h"
#include "base/program_data.h"
#include "base/sample_record.h"
#include "base/search.h"
#include "base/settings.h"
#include "base/text.h"
#include "database/file_info.h"
#include "database/run_access.h"
#include "database/transactions.h"

namespace tarvelin {

namespace {

// Whether the open run has table Virtual; checked after the run's name.
bool RunHasVirtual(std::string_view title) {
    RequireRunFile(title);
    return RunFileHas("Virtual");
}

// The placeholders are filled by position, so their order must stay that of KeyParams and of the
// list in DataVirtualGet. kV is compared for equality: a row stored at 15 is not found with 15.1.
constexpr std::string_view kKeyCriterion =
    "VirElement = ? AND VirXray = ? AND VirMotor = ? AND VirCrystal = ? AND VirKilovolts = ?";

Params KeyParams(const VirtualRecord& v) {
    return {Value(v.VirElement), Value(v.VirXray), Value(v.VirMotor), Value(v.VirCrystal), Value(v.VirKilovolts)};
}

// The name tables are used from index 1. A number outside the range, such as the 0 of a fit
// element that was never set, gives an empty text instead of an access outside the table.
std::string Symbol(std::int16_t element) {
    return element >= 1 && element <= MAXELM ? Tables.ElementSymbols[element] : std::string();
}
std::string DisplaySymbol(std::int16_t element) {
    return element >= 1 && element <= MAXELM ? Tables.ElementDisplaySymbols[element] : std::string();
}
std::string XrayName(std::int16_t xray) {
    return xray >= 1 && xray <= 7 ? Vocabularies.XrayNames[xray] : std::string();
}

}  // namespace

// Replaces by deleting and then adding, both in one transaction, so a failure while adding brings
// the old row back. The standard is not part of the deletion: saving standard 14 over a row for
// standard 12 with the same key removes the latter, and a later DataVirtualGet for 12 is refused.
void DataVirtualSave(const VirtualRecord& v) {
    static constexpr std::string_view title = "DataVirtualSave";
    if (!RunHasVirtual(title)) return;
    WithRunDatabase(title, [&](Database& db) {
        TransactionGuard transaction(title, Files.RunFileName);
        db.Execute("DELETE FROM Virtual WHERE " + std::string(kKeyCriterion), KeyParams(v));
        Recordset rs = db.OpenTable("Virtual");
        rs.AddNew();
        // The takeoff is stored with the row but is not part of the key, so two records that
        // differ only in takeoff replace each other.
        rs.Set("VirTakeoff", v.VirTakeoff);
        rs.Set("VirKilovolts", v.VirKilovolts);
        rs.Set("VirElement", v.VirElement);
        rs.Set("VirXray", v.VirXray);
        rs.Set("VirMotor", v.VirMotor);
        rs.Set("VirCrystal", v.VirCrystal);
        rs.Set("VirStandard", v.VirStandard);
        rs.Set("VirKRatio", v.VirKRatio);
        rs.Set("VirIntensity", v.VirIntensity);
        rs.Set("VirFitElement1", v.VirFitElement1);
        rs.Set("VirFitElement2", v.VirFitElement2);
        rs.Set("VirFitIntensity1", v.VirFitIntensity1);
        rs.Set("VirFitintensity2", v.VirFitIntensity2);
        rs.Set("VirFitKRatio1", v.VirFitKRatio1);
        rs.Set("VirFitKRatio2", v.VirFitKRatio2);
        rs.Set("VirFitStandard1", v.VirFitStandard1);
        rs.Set("VirFitStandard2", v.VirFitStandard2);
        rs.Update();
        // Has to be the last step of the block; leaving without it makes the guard roll back the
        // deletion as well as the new row.
        transaction.Commit();
    });
}

void DataVirtualGet(VirtualRecord& v) {
    static constexpr std::string_view title = "DataVirtualGet";
    if (!RunHasVirtual(title)) return;
    // The fields are read into a copy that is assigned back after the database work. An exception
    // on the way therefore leaves the caller's record without a mixture of old and new values.
    VirtualRecord found = v;
    WithRunDatabase(title, [&](Database& db) {
        const Params params = {Value(v.VirElement), Value(v.VirXray),     Value(v.VirMotor),
                               Value(v.VirCrystal), Value(v.VirKilovolts), Value(v.VirStandard)};
        Recordset rs = db.Select("SELECT Virtual.* FROM Virtual WHERE " + std::string(kKeyCriterion) +
                                     " AND VirStandard = ?",
                                 params);
        // A missing row is a refusal, unlike a missing table, which returns quietly with the
        // record unchanged.
        if (rs.RecordCount() == 0)
            throw RunRefusal{"No virtual intensity found for " + Symbol(v.VirElement) + " " + XrayName(v.VirXray) +
                             " spectrometer " + Str(v.VirMotor)};
        found.VirIntensity = rs.Single("VirIntensity");
        found.VirKRatio = rs.Single("VirKRatio");
        found.VirFitElement1 = rs.Integer("VirFitElement1");
        found.VirFitElement2 = rs.Integer("VirFitElement2");
        found.VirFitIntensity1 = rs.Single("VirFitIntensity1");
        found.VirFitIntensity2 = rs.Single("VirFitintensity2");
        found.VirFitStandard1 = rs.Integer("VirFitStandard1");
        found.VirFitStandard2 = rs.Integer("VirFitStandard2");
        found.VirFitKRatio1 = rs.Single("VirFitKRatio1");
        found.VirFitKRatio2 = rs.Single("VirFitKRatio2");
    });
    v = found;
}

void DataVirtualDelete(const VirtualRecord& v) {
    static constexpr std::string_view title = "DataVirtualDelete";
    if (!RunHasVirtual(title)) return;
    WithRunDatabase(title, [&](Database& db) {
        TransactionGuard transaction(title, Files.RunFileName);
        // The standard in the record plays no part here: the row goes even if it was stored for
        // another one.
        db.Execute("DELETE FROM Virtual WHERE " + std::string(kKeyCriterion), KeyParams(v));
        transaction.Commit();
    });
}

// Builds the items in the order the table delivers its rows, without sorting them. A run without
// the table gives an empty list.
std::vector<std::string> DataVirtualLoad() {
    static constexpr std::string_view title = "DataVirtualLoad";
    std::vector<std::string> items;
    if (!RunHasVirtual(title)) return items;
    WithRunDatabase(title, [&](Database& db) {
        Recordset rs = db.OpenTable("Virtual");
        for (; !rs.Eof(); rs.MoveNext()) {
            const std::int16_t motor = rs.Integer("VirMotor");
            const std::int16_t crystal = rs.Integer("VirCrystal");
            // Crystal names are filed by scaler, with the fixed spectrometers first: with 2 fixed
            // ones, motor 1 is scaler 3.
            const int scaler = Settings.NumberOfFixedSpecs + motor;
            std::string crystalName;
            // Stored numbers may not fit the current configuration. Such a row is still listed,
            // with a blank crystal name, because the check keeps the lookup inside the table.
            if (scaler >= 1 && scaler <= MAXSPEC && crystal >= 1 && crystal <= MAXCRYS)
                crystalName = Tables.CrystalNames[scaler][crystal];
            items.push_back(DisplaySymbol(rs.Integer("VirElement")) + " " + XrayName(rs.Integer("VirXray")) + " " +
                            StrNoBlank(motor) + " " + crystalName + " " + StrNoBlank(rs.Integer("VirStandard")) + " " +
                            StrNoBlank(rs.Single("VirKilovolts")) + "   Fit1: " +
                            DisplaySymbol(rs.Integer("VirFitElement1")) + " " +
                            StrNoBlank(rs.Integer("VirFitStandard1")) + " " +
                            MiscAutoFormat(rs.Single("VirFitIntensity1")) + "   Fit2: " +
                            DisplaySymbol(rs.Integer("VirFitElement2")) + " " +
                            StrNoBlank(rs.Integer("VirFitStandard2")) + " " +
                            MiscAutoFormat(rs.Single("VirFitIntensity2")) + "   Int: " +
                            MiscAutoFormat(rs.Single("VirIntensity")) + " cps/nA");
        }
    });
    return items;
}

}  // namespace tarvelin

namespace tarvelin {

// Resolves the channel's texts to numbers, since the table is keyed by numbers, and refuses a text
// it cannot resolve. The channel index itself is not checked here, so the caller must pass one
// that is valid for the sample.
float VirtualCalculate2(int chan, const SampleRecord& s) {
    static constexpr std::string_view title = "VirtualCalculate2";
    VirtualRecord v;
    v.VirElement = IPOS1(MAXELM, Trim(s.Symbol[chan]), Tables.ElementSymbols);
    // Zero is the search's answer for no match, which is why entry 0 of the name tables cannot be
    // a valid symbol or line.
    if (v.VirElement == 0) Fail(title, "Invalid vitual element");
    v.VirXray = IPOS1(MAXRAY, Trim(s.Xray[chan]), Vocabularies.XrayNames);
    if (v.VirXray == 0) Fail(title, "Invalid virtual xray");
    v.VirMotor = s.Motor[chan];
    // Crystals are kept by scaler: the fixed spectrometers come first.
    const int scaler = Settings.NumberOfFixedSpecs + v.VirMotor;
    // A motor below 1 or a scaler beyond the table skips the search, leaving the crystal at 0, and
    // the check after the loop refuses it. Otherwise the first crystal with the same name is
    // taken.
    if (v.VirMotor >= 1 && scaler <= MAXSPEC)
        for (int c = 1; c <= Tables.NumberOfCrystals[scaler] && c <= MAXCRYS; ++c)
            if (MiscStringsAreSame(Tables.CrystalNames[scaler][c], s.Crystal[chan])) {
                v.VirCrystal = static_cast<std::int16_t>(c);
                break;
            }
    if (v.VirCrystal == 0) Fail(title, "Invalid crystal or crystal not available for this spectrometer");
    v.VirKilovolts = s.KiloVoltsArray[chan];
    v.VirTakeoff = s.TakeOffs;
    // Part of the lookup, so reassigning the channel's standard needs a row saved for the new one.
    v.VirStandard = s.StdAssign[chan];
    DataVirtualGet(v);
    // A stored 12.5 cps/nA at a nominal beam of 20 nA gives 250. In a run without table Virtual
    // the record keeps its initial intensity of 0, so the result is 0.
    return v.VirIntensity * ProgramData.NominalBeam;
}

}  // namespace tarvelin
