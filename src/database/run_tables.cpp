/*
 * Moves four small tables between the open run file and the program's globals: RunStandardList for
 * the standards, Tables for crystals, motors and coefficients. A load reads into a local copy that
 * is assigned to the globals only after WithRunDatabase returns, so an exception half-way leaves
 * them untouched. A save deletes the stored rows and adds them again from memory, as one
 * transaction. The row writers open no transaction of their own: the Save functions wrap them in
 * one, while the RunFileWrite makers hand them to a caller that already has one. MotorSave carries
 * the number of motor rows from a load to the next save.
 */
#include "database/run_tables.h"

#include <algorithm>
#include <map>
#include <optional>
#include <tuple>

#include "base/config_tables.h"
#include "base/files.h"
#include "base/format_strings.h"
#include "base/operator.h"
#include "base/run_lists.h"
#include "base/search.h"
#include "base/settings.h"
#include "base/text.h"
#include "database/file_info.h"
#include "database/run_access.h"
#include "database/sample_rows.h"
#include "database/save_take_back.h"
#include "database/transactions.h"

namespace tarvelin {

namespace {

constexpr std::string_view kRunTablesCrLf = "\r\n";

// Counts fixed and tunable spectrometers together, the fixed ones numbered first: with 1 fixed and
// 4 tunable the numbers run from 1 to 5 and the first tunable one is 2.
int SpectrometerCount() { return Settings.NumberOfFixedSpecs + Settings.NumberOfTunableSpecs; }
// Fixed spectrometers have no motor row, so 4 tunable ones and 3 stage motors make 7 rows,
// whatever the number of fixed ones.
int InstalledMotorCount() { return Settings.NumberOfTunableSpecs + Settings.NumberOfStageMotors; }

// ---------------------------------------------------------------- standards

void LoadStandards(Database& db, RunStandardTable& list) {
    for (Recordset rs = db.OpenTable("Standard"); !rs.Eof(); rs.MoveNext()) {
        const std::int16_t number = rs.Integer("StandardNumber");
        // A number already in the list is passed over, so loading twice adds nothing and the name
        // in memory wins over the stored one. The same test drops a second row with the same
        // number.
        if (IPOS2(list.NumberOfStandards, number, list.StandardNumbers) > 0) continue;
        // Tested before the count grows, so the list never passes MAXSTD. The throw leaves
        // RunStandardList alone because `list` is the caller's copy.
        if (list.NumberOfStandards >= MAXSTD) throw RunRefusal{"Too many standards in " + Files.RunFileName};
        const int n = ++list.NumberOfStandards;
        list.StandardNumbers[n] = number;
        list.StandardNames[n] = rs.Text("StandardName");
    }
}

// A standard counts as acquired when the run has a standard sample of its
// number in set 1.
bool Acquired(std::int16_t number) {
    // Zero means that no row was found, so the variable must start at 0 for the test below.
    std::int16_t row = 0;
    SampleGetRow(row, number, 1, 1);
    return row != 0;
}

// Empties the stored list and, unless `keep` is false, stores the run's
// list, inside the caller's transaction.
void StoreStandards(Database& db, bool keep) {
    const RunStandardTable& list = RunStandardList;
    // Only rows with a number other than 0 are removed; a row numbered 0 would survive the refill.
    db.Execute("DELETE FROM Standard WHERE StandardNumber <> 0");
    if (keep) {
        Recordset rs = db.OpenTable("Standard");
        for (int i = 1; i <= list.NumberOfStandards; ++i) {
            rs.AddNew();
            rs.Set("StandardNumber", static_cast<int>(list.StandardNumbers[i]));
            // The name is stored with at most 64 characters; the list in memory keeps its full
            // text.
            rs.Set("StandardName", CutText(list.StandardNames[i], 64));
            rs.Update();
        }
    }
}

void WriteStandards(Database& db, bool keep) {
    // Emptying and refilling the table is one step: a failure half-way
    // leaves the stored list as it was.
    Hourglass busy;
    TransactionGuard tx("DataStandard", Files.RunFileName);
    StoreStandards(db, keep);
    tx.Commit();
}

// Whether a save stores the list as it is (true) or empties it (false),
// asked of the operator when some of its standards have not been acquired
// yet; none when all are, and nothing is written. Cancel throws Abort.
std::optional<bool> KeepStandardList() {
    static constexpr std::string_view title = "DataStandard";
    const RunStandardTable& list = RunStandardList;
    // Collects one line of text for each standard still to be acquired. It serves both as the list
    // shown in the question and, when empty, as the sign that no question is needed.
    std::string missing;
    for (int i = 1; i <= list.NumberOfStandards; ++i)
        if (!Acquired(list.StandardNumbers[i]))
            missing += FormatText(StrNoBlank(static_cast<int>(list.StandardNumbers[i])), FmtA4) + " " +
                       list.StandardNames[i] + std::string(kRunTablesCrLf);
    // No value is not the same as false: false makes the caller empty the stored table, while no
    // value leaves its rows as they are. An empty list also ends here.
    if (missing.empty()) return std::nullopt;

    const MsgBoxAnswer answer = Operator().MsgBox(
        "The following standards have not yet been acquired:" + std::string(kRunTablesCrLf) + missing +
            std::string(kRunTablesCrLf) + "Do you want to save these standard numbers so that " +
            "they will be loaded the next time the run is opened? " +
            "Note: if you are using any virtual standard intensities in this run, " + "you should always click Yes.",
        MsgBoxStyle::YesNoCancel + MsgBoxStyle::Question, title);
    // Thrown before either caller has begun to write, so the stored list stays as it was.
    if (answer == MsgBoxAnswer::Cancel) throw Abort{};
    return answer == MsgBoxAnswer::Yes;
}

// ---------------------------------------------------------------- crystals

struct LoadedCrystals {
    // The highest crystal index seen for each spectrometer, used as its count. Both arrays are
    // indexed from 1 by spectrometer number, fixed ones included.
    Array1<std::int16_t, MAXSPEC> NumberOfCrystals{};
    Array1<Array1<std::string, MAXCRYS>, MAXSPEC> CrystalNames;
};

void LoadCrystals(Database& db, LoadedCrystals& t) {
    // Only the counts are cleared. An empty table therefore gives every spectrometer 0 crystals,
    // while names that no row replaces keep what the caller put in.
    t.NumberOfCrystals.fill(0);
    for (Recordset rs = db.OpenTable("Crystal"); !rs.Eof(); rs.MoveNext()) {
        const int scaler = rs.Integer("CryMotor");
        const int index = rs.Integer("CryIndex");
        // The indexes come from the file and address fixed arrays, so a row outside them is
        // skipped rather than stored.
        if (scaler < 1 || scaler > MAXSPEC || index < 1 || index > MAXCRYS) continue;
        // Taking the largest index makes the result independent of the row order: rows 3 and then
        // 1 give max(0, 3) = 3 and max(3, 1) = 3. If index 2 has no row it still counts, with the
        // name the caller supplied.
        t.NumberOfCrystals[scaler] = std::max<std::int16_t>(t.NumberOfCrystals[scaler], static_cast<std::int16_t>(index));
        t.CrystalNames[scaler][index] = rs.Text("CryName");
    }
}

// Inside the caller's transaction.
void WriteCrystals(Database& db) {
    db.Execute("DELETE FROM Crystal WHERE CryMotor > 0");
    Recordset rs = db.OpenTable("Crystal");
    // Runs over fixed and tunable spectrometers alike, since the crystal table numbers them in one
    // sequence.
    for (int scaler = 1; scaler <= SpectrometerCount(); ++scaler)
        for (int index = 1; index <= Tables.NumberOfCrystals[scaler]; ++index) {
            rs.AddNew();
            rs.Set("CryMotor", scaler);
            rs.Set("CryIndex", index);
            rs.Set("CryName", CutText(Tables.CrystalNames[scaler][index], 12));
            rs.Update();
        }
}

// The standalone save: it supplies the transaction that WriteCrystals expects, so the delete and
// the new rows take effect together at Commit.
void SaveCrystals(Database& db) {
    TransactionGuard tx("DataCrystal", Files.RunFileName);
    WriteCrystals(db);
    tx.Commit();
}

// ---------------------------------------------------------------- motors

struct LoadedMotors {
    // DataMotor fills these with the installation's values before the load. They are first what
    // each row is compared with and then, row by row, the result; a motor without a row keeps the
    // installation's values.
    Array1<float, MAXMOTOR> MotHiLimit{};
    Array1<float, MAXMOTOR> MotLoLimit{};
    Array1<float, MAXMOTOR> MotUnitsToAngstromMicron{};
};

std::string MotorQuestion() {
    const std::string& run = Files.RunFileName;
    const std::string br(kRunTablesCrLf);
    return "Stage/spectrometer limit and conversion parameters in " + run +
           " do not match parameters as defined in the MOTORS.DAT file." + br + br +
           "Do you want to overwrite the limit and conversion parameters in " + run + br +
           "with the parameters from the current MOTORS.DAT file?" + br + br +
           "Only click Yes if you want to update the internal Tarvelin data file " +
           "parameters with the current configuration values for this installation! Click No for all other "
           "situations, e.g. off-line processing." +
           br + br +
           "This message can be eliminated in the future by copying the actual configuration files, " +
           "used to create this Tarvelin data file (MOTORS.DAT, SCALERS.DAT, DETECTORS.DAT, TARVELIN.INI, "
           "STANDARD.MDB, etc.), to this installation folder.";
}

// False when the operator chose the installation's values: memory keeps them.
bool LoadMotors(Database& db, LoadedMotors& t) {
    // Limits the question to one per load: after a No, the remaining rows are taken without
    // comparing.
    bool answeredNo = false;
    Recordset rs = db.OpenTable("Motor");
    for (; !rs.Eof(); rs.MoveNext()) {
        const int m = rs.Integer("MotNumber");
        if (m < 1 || m > MAXMOTOR) continue;
        const float hi = rs.Single("MotHiLimit");
        const float lo = rs.Single("MotLoLimit");
        const float units = rs.Single("MotUnitsToAngstromMicron");
        // The comparison is exact, so the smallest difference in one value asks. If rows 1 and 2
        // match and row 3 differs, the question comes at row 3; on No, row 3 and those after it
        // are copied, and rows 1 and 2 already equal the run's.
        if (!answeredNo && (hi != t.MotHiLimit[m] || lo != t.MotLoLimit[m] || units != t.MotUnitsToAngstromMicron[m])) {
            const MsgBoxAnswer answer = Operator().MsgBox(
                MotorQuestion(), MsgBoxStyle::YesNo + MsgBoxStyle::Question + MsgBoxStyle::DefaultButton2, "DataMotor");
            if (answer == MsgBoxAnswer::Yes) {
                // The installation's values stay in memory, so the next save must write one row
                // per installed motor, not as many as the run holds now.
                MotorSave.MotorSaveCount = CheckedInt16(InstalledMotorCount());
                return false;
            }
            // The run's values are taken, so the next save writes as many rows as the run had: a
            // run with 9 rows opened where 7 motors are installed is saved with 9 again.
            MotorSave.MotorSaveCount = CheckedInt16(rs.RecordCount());
            answeredNo = true;
        }
        t.MotHiLimit[m] = hi;
        t.MotLoLimit[m] = lo;
        t.MotUnitsToAngstromMicron[m] = units;
    }
    // Also reached when nothing differed or the table is empty. MotorSaveCount is then still the 0
    // set by DataMotor, which WriteMotors turns into the installed count.
    return true;
}

// Inside the caller's transaction.
void WriteMotors(Database& db) {
    // A count left by another run is dropped here, and the resulting 0 is replaced by the
    // installed count on the next line. This also covers a run whose motors were never loaded.
    if (MotorSave.RunFileName != Files.RunFileName) MotorSave = {0, Files.RunFileName};
    if (MotorSave.MotorSaveCount == 0) MotorSave.MotorSaveCount = CheckedInt16(InstalledMotorCount());
    // A stored table may hold more rows than there are motors; only motors
    // the program knows can be written back.
    const int count = std::min<int>(MotorSave.MotorSaveCount, MAXMOTOR);
    db.Execute("DELETE FROM Motor WHERE MotNumber > 0");
    Recordset rs = db.OpenTable("Motor");
    for (int m = 1; m <= count; ++m) {
        rs.AddNew();
        rs.Set("MotNumber", m);
        rs.Set("MotHiLimit", Tables.MotHiLimit[m]);
        rs.Set("MotLoLimit", Tables.MotLoLimit[m]);
        rs.Set("MotUnitsToAngstromMicron", Tables.MotUnitsToAngstromMicron[m]);
        rs.Update();
    }
}

void SaveMotors(Database& db) {
    TransactionGuard tx("DataMotor", Files.RunFileName);
    WriteMotors(db);
    tx.Commit();
}

// ---------------------------------------------------------------- coefficients

struct CoefficientTable {
    // Indexed as [spectrometer][crystal][k], the first two from 1 and k from 0. The spectrometer
    // number counts tunable ones only, unlike that of the crystal table.
    ConfigTables::Coefficients CoeCoefficient1{};
    ConfigTables::Coefficients CoeCoefficient2{};
    ConfigTables::Coefficients CoeCoefficient3{};
};

void LoadCoefficients(Database& db, CoefficientTable& t) {
    // The first row of each line, spectrometer and crystal counts.
    using Key = std::tuple<int, int, int>;
    std::map<Key, std::array<float, 3>> first;
    for (Recordset rs = db.OpenTable("Coefficient"); !rs.Eof(); rs.MoveNext()) {
        const Key key{rs.Integer("CoeMode"), rs.Integer("CoeMotor"), rs.Integer("CoeCrystal")};
        // Keeps the first of several rows with the same key; a later duplicate is ignored.
        if (first.count(key)) continue;
        first[key] = {rs.Single("CoeCoefficient1"), rs.Single("CoeCoefficient2"), rs.Single("CoeCoefficient3")};
    }
    // Goes through every slot instead of every row, so a combination without a row becomes 0 and
    // no old value stays. Keys outside the arrays are never looked up, which is why the rows need
    // no range check.
    for (int k = 0; k < MAXRAY; ++k)
        for (int i = 1; i <= MAXSPEC; ++i)
            for (int j = 1; j <= MAXCRYS; ++j) {
                const auto it = first.find(Key{k, i, j});
                const std::array<float, 3> c = it == first.end() ? std::array<float, 3>{} : it->second;
                t.CoeCoefficient1[i][j][k] = c[0];
                t.CoeCoefficient2[i][j][k] = c[1];
                t.CoeCoefficient3[i][j][k] = c[2];
            }
}

// Inside the caller's transaction.
void WriteCoefficients(Database& db) {
    db.Execute("DELETE FROM Coefficient WHERE CoeMotor > 0");
    Recordset rs = db.OpenTable("Coefficient");
    for (int k = 0; k < MAXRAY; ++k)
        for (int i = 1; i <= Settings.NumberOfTunableSpecs; ++i)
            for (int j = 1; j <= Tables.NumberOfCrystals[Settings.NumberOfFixedSpecs + i]; ++j) {
                const float c1 = Tables.CoeCoefficient1[i][j][k];
                const float c2 = Tables.CoeCoefficient2[i][j][k];
                const float c3 = Tables.CoeCoefficient3[i][j][k];
                // A row of three zeros would say nothing, since LoadCoefficients gives 0 to
                // combinations without a row. One non-zero value is enough to store all three.
                if (c1 == 0 && c2 == 0 && c3 == 0) continue;
                rs.AddNew();
                rs.Set("CoeMode", k);
                rs.Set("CoeMotor", i);
                rs.Set("CoeCrystal", j);
                rs.Set("CoeCoefficient1", c1);
                rs.Set("CoeCoefficient2", c2);
                rs.Set("CoeCoefficient3", c3);
                rs.Update();
            }
}

void SaveCoefficients(Database& db) {
    TransactionGuard tx("DataCoefficient", Files.RunFileName);
    WriteCoefficients(db);
    tx.Commit();
}

}  // namespace

void DataStandard(std::int16_t mode) {
    static constexpr std::string_view title = "DataStandard";
    RequireRunFile(title);
    if (!RunFileHas("Standard")) return;
    if (mode == 1) {
        // Starts from the present list, not an empty one, because LoadStandards adds to what it is
        // given.
        RunStandardTable loaded = RunStandardList;
        WithRunDatabase(title, [&](Database& db) { LoadStandards(db, loaded); }, false);
        RunStandardList = std::move(loaded);
        // Read alone: no longer the lists read together.
        RunListsReadFrom = {};
        return;
    }
    // The question is settled before the database is opened for writing. Mode 3 gives true; a mode
    // other than 1, 2 or 3 gives false, which empties the stored list.
    const std::optional<bool> keep = mode == 2 ? KeepStandardList() : std::optional<bool>(mode == 3);
    if (!keep) return;
    WithRunDatabase(title, [&](Database& db) { WriteStandards(db, *keep); }, false);
}

RunFileWrite DataStandardWrite() {
    if (!RunFileHas("Standard")) return {"DataStandard", [](Database&) {}};
    const std::optional<bool> keep = KeepStandardList();
    // The answer is captured by value because the write runs after this function has returned. The
    // list itself is read from RunStandardList only then.
    return {"DataStandard", [keep](Database& db) {
                // The list is the program's own: a refused save leaves it as it is.
                if (keep && !SaveTakingBack()) StoreStandards(db, *keep);
            }};
}

// The rows are built from Tables and MotorSave when the write runs, not when it is made, so
// changes in between are stored. During a take-back nothing is written.
RunFileWrite DataMotorWrite() {
    return {"DataMotor", [](Database& db) {
                if (!SaveTakingBack()) WriteMotors(db);
            }};
}

RunFileWrite DataCrystalWrite() {
    if (!RunFileHas("Crystal")) return {"DataCrystal", [](Database&) {}};
    return {"DataCrystal", [](Database& db) {
                if (!SaveTakingBack()) WriteCrystals(db);
            }};
}

RunFileWrite DataCoefficientWrite() {
    if (!RunFileHas("Coefficient")) return {"DataCoefficient", [](Database&) {}};
    return {"DataCoefficient", [](Database& db) {
                if (!SaveTakingBack()) WriteCoefficients(db);
            }};
}

void DataCrystal(std::int16_t mode) {
    static constexpr std::string_view title = "DataCrystal";
    RequireRunFile(title);
    if (!RunFileHas("Crystal")) return;
    if (mode == 1) {
        // The copy starts with the names in memory because LoadCrystals replaces only those it
        // finds rows for.
        LoadedCrystals loaded{Tables.NumberOfCrystals, Tables.CrystalNames};
        WithRunDatabase(title, [&](Database& db) { LoadCrystals(db, loaded); });
        Tables.NumberOfCrystals = loaded.NumberOfCrystals;
        Tables.CrystalNames = std::move(loaded.CrystalNames);
        return;
    }
    WithRunDatabase(title, [&](Database& db) {
        if (mode == 2) SaveCrystals(db);
    });
}

void DataMotor(std::int16_t mode) {
    static constexpr std::string_view title = "DataMotor";
    RequireRunFile(title);
    if (mode == 1) {
        // Forgets the count of any earlier load. LoadMotors sets another one only when it finds a
        // difference.
        MotorSave = {0, Files.RunFileName};
        LoadedMotors loaded{Tables.MotHiLimit, Tables.MotLoLimit, Tables.MotUnitsToAngstromMicron};
        bool takeRun = false;
        WithRunDatabase(title, [&](Database& db) { takeRun = LoadMotors(db, loaded); });
        // The operator kept the installation's values, so Tables stays as it is and the loaded
        // copy is dropped.
        if (!takeRun) return;
        Tables.MotHiLimit = loaded.MotHiLimit;
        Tables.MotLoLimit = loaded.MotLoLimit;
        Tables.MotUnitsToAngstromMicron = loaded.MotUnitsToAngstromMicron;
        return;
    }
    WithRunDatabase(title, [&](Database& db) {
        if (mode == 2) SaveMotors(db);
    });
}

void DataCoefficient(std::int16_t mode) {
    static constexpr std::string_view title = "DataCoefficient";
    RequireRunFile(title);
    if (!RunFileHas("Coefficient")) return;
    if (mode == 1) {
        // Needs no values from memory, unlike the crystal and motor copies, since LoadCoefficients
        // fills every slot.
        CoefficientTable loaded;
        WithRunDatabase(title, [&](Database& db) { LoadCoefficients(db, loaded); });
        Tables.CoeCoefficient1 = loaded.CoeCoefficient1;
        Tables.CoeCoefficient2 = loaded.CoeCoefficient2;
        Tables.CoeCoefficient3 = loaded.CoeCoefficient3;
        return;
    }
    // A mode other than 1 or 2 opens the database and writes nothing.
    WithRunDatabase(title, [&](Database& db) {
        if (mode == 2) SaveCoefficients(db);
    });
}

}  // namespace tarvelin
