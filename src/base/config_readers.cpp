/*
 * Loads the instrument's text tables into the global Tables, checking values as they arrive and
 * stopping at the first one refused. The tables are positional: a value is known only by its
 * place, so a field that is not needed must still be read to reach the next. The calls build on
 * one another: elements need the crystal types, scalers need the crystal types and the motor
 * limits, detectors need the scaler labels, and calibration coefficients need the scalers' crystal
 * counts and names. The spectrometer and motor counts in Settings size the records and must be set
 * first. Two writers produce a starting charge table and detector table from what is already
 * loaded.
 */
#include "base/config_readers.h"

#include <cmath>
#include <filesystem>
#include <functional>

#include "base/config_tables.h"
#include "base/errors.h"
#include "base/files.h"
#include "base/format_strings.h"
#include "base/globals.h"
#include "base/hardware_lookups.h"
#include "base/log.h"
#include "base/number_format.h"
#include "base/program_data.h"
#include "base/quantity_ranges.h"
#include "base/search.h"
#include "base/settings.h"
#include "base/text.h"

namespace tarvelin {

namespace {

constexpr const char* kOnLine = " on line ";

// The three lookups below work on positions counted from 1, so anything not above 0 means the name
// is unknown. IsCrystalType depends on the crystal table being loaded; the vocabulary of lines
// does not.
bool IsLineName(std::string_view xray) { return IPOS1(MAXRAY, xray, Vocabularies.XrayNames) > 0; }
bool IsCrystalType(std::string_view crystal) { return CrystalTypeIndex(crystal) > 0; }
bool IsElementSymbol(std::string_view symbol) { return IPOS1(MAXELM, symbol, Tables.ElementSymbols) > 0; }

// Keeps an empty field as one blank, so names stored through it have at least one character.
std::string BlankWhenEmpty(std::string text) { return text.empty() ? std::string(" ") : text; }

// "<start><file> on line <n>", the form of most table messages.
std::string InvalidRecord(std::string_view start, const std::string& file, int record) {
    return std::string(start) + file + kOnLine + Str(record);
}

// The debug-mode listing of a table: a heading, then per record the values
// right-aligned in eight characters, two blanks and the record's description.
class Listing {
public:
    // Outside debug mode neither the heading nor the records reach the log, but callers still add
    // values, so they need no test of their own.
    explicit Listing(const char* heading) {
        if (!Flags.DebugMode) return;
        IOWriteLog("");
        IOWriteLog("");
        IOWriteLog(heading);
    }
    void Add(std::string_view value) { line_ += FormatText(value, FmtA8); }
    // The narrowing to float affects only the listing; whole numbers and doubles keep their own
    // type in Tables.
    void AddNumber(float v) { Add(StrNoBlank(v)); }
    // For text that already carries its own width and must not be fitted into eight characters
    // again.
    void AddRaw(const std::string& formatted) { line_ += formatted; }
    void EndRecord(const std::string& description) {
        if (Flags.DebugMode) IOWriteLog(line_ + "  " + description);
        // Cleared in both modes: otherwise, with debug mode off, the text would grow through the
        // whole table.
        line_.clear();
    }

private:
    std::string line_;
};

// The InterfaceType of the SX-50/51 interface library.
constexpr std::int16_t kSX50Interface = 6;

// Scalers count from 1 with the fixed spectrometers first and the tunable ones after them. With 1
// fixed and 4 tunable there are 5 scalers; scaler 3 is tunable and driven by motor 2.
int FixedSpectrometerCount() { return Settings.NumberOfFixedSpecs; }
int Scalers() { return Settings.NumberOfFixedSpecs + Settings.NumberOfTunableSpecs; }
bool IsTunable(int scaler) { return scaler > Settings.NumberOfFixedSpecs; }
// Meaningful for tunable scalers only: a fixed one gives 0 or less, which is no motor, so callers
// test IsTunable before using the result as an index.
int MotorOfScaler(int scaler) { return scaler - Settings.NumberOfFixedSpecs; }

}  // namespace

void InitCrystals(TableReader& in) {
    const std::string& file = Files.CrystalsFile;
    // Without one crystal type every element's default crystal would be
    // refused, and the fault blamed on the element table.
    if (in.AtEnd()) Fail("InitCrystals", "The crystal table " + file + " holds no crystal types");
    for (int n = 1; n <= MAXCRYSTYPE; ++n) {
        // The table may hold fewer than MAXCRYSTYPE records; the entries after its end are left as
        // they were.
        if (in.AtEnd()) break;
        RunTimeGuard("InitCrystals", [&] {
            Tables.CrystalTypes[n] = in.ReadText();
            Tables.CrystalType2d[n] = in.ReadSingle();
            Tables.CrystalTypeK[n] = in.ReadSingle();
            Tables.CrystalTypeElements[n] = in.ReadText();
            Tables.CrystalTypeXrays[n] = in.ReadText();
        });
        // A blank name marks an unused entry. Its five fields have been read by now, so the next
        // record still starts in the right place, and its numbers are not judged.
        if (Trim(Tables.CrystalTypes[n]).empty()) continue;
        const float twoD = Tables.CrystalType2d[n];
        // The comparisons are written as negated passes so that a NaN, which fails every
        // comparison, is refused too. The 2d limit is open below and closed above: 1 is refused,
        // 300 passes.
        if (!(twoD > 1 && twoD <= 300) || !(Tables.CrystalTypeK[n] >= 0) || !IsLineName(Tables.CrystalTypeXrays[n]))
            Fail("InitCrystals", InvalidRecord("Invalid crystal data in ", file, n));
    }
}

void InitElements(TableReader& in) {
    const std::string& file = Files.ElementsFile;
    for (int n = 1; n <= MAXELM; ++n) {
        RunTimeGuard("InitElements", [&] {
            Tables.ElementAtomicNumbers[n] = in.ReadInt16();
            Tables.ElementSymbols[n] = in.ReadText();
            Tables.ElementDisplaySymbols[n] = in.ReadText();
            Tables.ElementDefaultXrays[n] = in.ReadText();
            Tables.ElementDefaultCrystals[n] = in.ReadText();
            Tables.ElementAtomicWeights[n] = in.ReadSingle();
            // The check below keeps cations at 1 or more, which InitChargesCreate relies on when
            // it divides by them. Oxygens may be 0, meaning there is no ratio to work a charge
            // from.
            Tables.ElementCations[n] = in.ReadInt16();
            Tables.ElementOxygens[n] = in.ReadInt16();
        });
        // A record must describe the element of its own atomic number: a
        // shifted table would give every element its neighbour's data.
        const bool valid = Tables.ElementAtomicNumbers[n] == n &&
                           MiscStringsAreSame(Tables.ElementSymbols[n], Tables.ElementDisplaySymbols[n]) &&
                           IsLineName(Tables.ElementDefaultXrays[n]) &&
                           // A blank default crystal is none; a named one must exist.
                           (Trim(Tables.ElementDefaultCrystals[n]).empty() ||
                            IsCrystalType(Tables.ElementDefaultCrystals[n])) &&
                           Tables.ElementAtomicWeights[n] >= 1 && Tables.ElementAtomicWeights[n] <= 254 &&
                           Tables.ElementCations[n] >= 1 && Tables.ElementCations[n] <= 9 &&
                           Tables.ElementOxygens[n] >= 0 && Tables.ElementOxygens[n] <= 9;
        // The record is judged as a whole after it is stored, so on refusal the offending values
        // already stand in Tables.
        if (!valid) Fail("InitElements", InvalidRecord("Invalid element data in ", file, n));
    }
}

void InitCharges(TableReader& in) {
    for (int n = 1; n <= MAXELM; ++n) {
        RunTimeGuard("InitCharges", [&] {
            // The atomic number and symbol are read only to get past them. Neither is compared
            // with n, so the order of the records alone decides which element receives a charge.
            in.ReadInt16();
            in.ReadText();
            Tables.ElementCharges[n] = in.ReadSingle();
        });
        const float charge = Tables.ElementCharges[n];
        // Both limits pass, and the negated form also refuses a NaN.
        if (!(charge >= -10 && charge <= 10))
            Fail("InitCharges", InvalidRecord("Invalid charge data in ", Files.ChargesFile, n));
    }
}

// Writes a charge table in the field order InitCharges reads, worked out from the oxide formulas,
// so InitElements must have run. Oxygen counts as -2, which leaves each cation 2 x oxygens /
// cations: 2 cations with 3 oxygens give +3.
void InitChargesCreate(std::ostream& out) {
    RunTimeGuard("InitChargesCreate", [&] {
        for (int n = 1; n <= MAXELM; ++n) {
            // Stays -1 for an element without oxygens, unless the switch below sets its charge.
            int charge = -1;
            if (Tables.ElementOxygens[n] != 0) {
                // A floating-point division by 0 raises no error by itself; it would give an
                // infinity that cannot be converted to int. The error is therefore thrown
                // explicitly.
                if (Tables.ElementCations[n] == 0) ThrowRunTimeError(kDivisionByZero);
                // Under the default rounding mode halves go to the even neighbour: 4 cations with
                // 5 oxygens give 2.5 and so 2, while 4 with 3 give 1.5 and also 2.
                charge = static_cast<int>(
                    std::nearbyint(2.0 * Tables.ElementOxygens[n] / static_cast<double>(Tables.ElementCations[n])));
            }
            switch (n) {
                // Oxygen and the noble gases are set by atomic number, after the formula, so
                // whatever their oxide entries gave is overridden.
                case 8: charge = -2; break;
                case 2: case 10: case 18: case 36: case 54: case 86: charge = 0; break;
                default: break;
            }
            out << Tables.ElementAtomicNumbers[n] << " \"" << Tables.ElementDisplaySymbols[n] << "\" " << charge
                << "\r\n";
        }
        // A failed stream stays failed, so one test after the loop also catches an error in an
        // earlier record.
        if (!out) ThrowRunTimeError("Path/File access error: " + Files.ChargesFile);
    });
}

// Reads nineteen records, each with one value per motor and then a description. Tunable
// spectrometers fill the first columns and stage motors the rest: with 4 spectrometers, motor 5 is
// the first stage motor. The order of the calls to `record` is the order of the file and cannot be
// changed, also because later checks use earlier records (3 uses 2; 19 uses 2 and 3).
void InitMotors(TableReader& in) {
    const std::string& file = Files.MotorsFile;
    const int motors = Settings.NumberOfTunableSpecs + Settings.NumberOfStageMotors;
    // This motor is exempt from the backlash, tolerance and park position checks (records 7, 18
    // and 19), though its values are still read and stored.
    const int w = Settings.WMotor;
    Listing listing("Motors Configuration Information:");
    // Holds the joystick values of records 16 and 17 just long enough to check them; the second
    // record overwrites the first.
    Array1<float, MAXMOTOR> joystick{};

    // One record: read the value of every motor into `store`, check it with
    // `valid` (the first failing motor stops the reading with `message`).
    auto record = [&](int r, const char* message, auto read, auto store, auto valid) {
        // Storing comes before checking because `valid` looks the value up in the table by motor
        // number. A default put in by `store` is therefore what gets judged, not the number in the
        // file. The description follows the last motor's value and is read only after the loop.
        for (int m = 1; m <= motors; ++m) {
            RunTimeGuard("InitMotors", [&] { store(m, read()); });
            if (!valid(m)) Fail("InitMotors", InvalidRecord(message, file, r));
        }
        const std::string description = RunTimeGuard("InitMotors", [&] { return in.ReadText(); });
        listing.EndRecord(description);
    };
    auto single = [&] { return in.ReadSingle(); };
    auto dbl = [&] { return in.ReadDouble(); };
    auto int16 = [&] { return in.ReadInt16(); };
    // Used by records 1 and 2, whose message is empty because it can never be shown.
    auto always = [](int) { return true; };
    auto& t = Tables;
    // Makes the `store` function for one array. The array is captured by reference, so the value
    // lands in Tables (or in `joystick`) itself and not in a copy.
    auto listed = [&](auto& array) {
        return [&](int m, auto v) {
            array[m] = v;
            listing.AddNumber(static_cast<float>(v));
        };
    };
    auto autoListed = [&](auto& array) {
        return [&](int m, float v) {
            array[m] = v;
            listing.AddRaw(MiscAutoFormat(v));
        };
    };
    const char* invalidMotor = "Invalid motor data in ";
    const char* invalidDCX = "Invalid DCX motion data in ";
    const char* invalidJoystick = "Invalid joystick data in ";

    record(1, "", [&] { return in.ReadText(); },
           [&](int m, std::string v) {
               t.MotorLabels[m] = v;
               listing.Add(v);
           },
           always);
    record(2, "", single, listed(t.MotLoLimit), always);
    // Record 2 has already filled the low limits of all motors, so each high limit can be compared
    // as it arrives. Equal limits are refused: a motor must have some travel, which the default
    // park position and the peaking sizes in InitScalers are worked from.
    record(3, "Low is greater than or equal to high in ", single, listed(t.MotHiLimit),
           [&](int m) { return t.MotLoLimit[m] < t.MotHiLimit[m]; });
    // Only 0 is refused here and in record 5; a negative factor passes.
    record(4, invalidMotor, single, autoListed(t.MotorStepsPerUnit), [&](int m) { return t.MotorStepsPerUnit[m] != 0; });
    record(5, invalidMotor, single, autoListed(t.MotUnitsToAngstromMicron),
           [&](int m) { return t.MotUnitsToAngstromMicron[m] != 0; });
    record(6, invalidMotor, int16, listed(t.MotorMinimumSteps), [&](int m) { return t.MotorMinimumSteps[m] >= 1; });
    // The size counts, not the sign: -10 passes, 5 does not.
    record(7, invalidMotor, single, listed(t.MotorBacklash),
           [&](int m) { return m == w || std::fabs(t.MotorBacklash[m]) >= 10; });
    const std::reference_wrapper<Array1<double, MAXMOTOR>> dcx[] = {
        t.MotorDCXFilter1, t.MotorDCXFilter2, t.MotorDCXFilter3, t.MotorDCXFilter4,
        t.MotorDCXAccelerations, t.MotorDCXVelocities, t.MotorDCXMotionValues};
    // Records 8 to 14 differ only in their array, so k = 0 is record 8 and k = 6 is record 14. The
    // order of the list above must follow the file.
    for (int k = 0; k < 7; ++k) {
        auto& array = dcx[k].get();
        record(8 + k, invalidDCX, dbl, listed(array), [&](int m) { return array[m] > 0; });
    }
    record(15, invalidDCX, int16, listed(t.MotorDCXMotionFlags),
           [&](int m) { return t.MotorDCXMotionFlags[m] == 7 || t.MotorDCXMotionFlags[m] == 11; });
    record(16, invalidJoystick, single, listed(joystick), [&](int m) { return joystick[m] > 0; });
    record(17, invalidJoystick, single, listed(joystick), [&](int m) { return joystick[m] > 0; });
    // A 0 in the file asks for the default of 0.002 and is replaced before the check. Other values
    // are stored with their sign but judged by size, so -0.05 passes and 0.5 does not.
    record(18, invalidMotor, single,
           [&](int m, float v) {
               t.MotorTolerances[m] = v == 0 ? 0.002f : v;
               listing.AddNumber(t.MotorTolerances[m]);
           },
           [&](int m) {
               const float tol = std::fabs(t.MotorTolerances[m]);
               return m == w || (tol >= 0.00001f && tol <= 0.1f);
           });
    // A 0 asks for a default: a spectrometer parks at its high limit, a stage motor in the middle
    // of its travel. Limits of -20 and 60 give -20 + 80 / 2 = 20. Any other value must lie within
    // the limits, ends included.
    record(19, invalidMotor, single,
           [&](int m, float v) {
               if (v == 0)
                   v = m <= Settings.NumberOfTunableSpecs ? t.MotHiLimit[m]
                                                          : t.MotLoLimit[m] + (t.MotHiLimit[m] - t.MotLoLimit[m]) / 2;
               t.MotorParkPositions[m] = v;
               listing.AddNumber(v);
           },
           [&](int m) {
               return m == w || (t.MotorParkPositions[m] >= t.MotLoLimit[m] && t.MotorParkPositions[m] <= t.MotHiLimit[m]);
           });
}

// Reads 35 records, each with one value per scaler and then a description. Fixed spectrometers
// have a column in every record, so their values are read and stored even where only the tunable
// ones are checked.
void InitScalers(TableReader& in) {
    const std::string& file = Files.ScalersFile;
    const int scalers = Scalers();
    auto& t = Tables;
    Listing listing("Scalers Configuration Information:");

    auto invalid = [&](int n) { Fail("InitScalers", "Invalid scaler data values in " + file + kOnLine + Str(n)); };
    // Bad names, flip flags and crystal counts are refused through FailAndEnd; the other refusals
    // in this table go through Fail.
    auto endAt = [&](std::string text) { FailAndEnd("InitScalers", text); };
    auto readText = [&] { return RunTimeGuard("InitScalers", [&] { return in.ReadText(); }); };
    auto readSingle = [&] { return RunTimeGuard("InitScalers", [&] { return in.ReadSingle(); }); };
    auto readInt = [&] { return RunTimeGuard("InitScalers", [&] { return in.ReadInt16(); }); };
    // Must follow the last scaler's value of every record. Without it the next record would take
    // the description for its first value.
    auto endRecord = [&] { listing.EndRecord(readText()); };

    // A record of reals: `check` says whether scaler i's value passes (E when not).
    auto reals = [&](int n, Array1<float, MAXSPEC>& array, auto check) {
        for (int i = 1; i <= scalers; ++i) {
            array[i] = readSingle();
            listing.AddNumber(array[i]);
            if (!check(i, array[i])) invalid(n);
        }
        endRecord();
    };
    auto ints = [&](int n, Array1<std::int16_t, MAXSPEC>& array, auto check) {
        for (int i = 1; i <= scalers; ++i) {
            array[i] = readInt();
            listing.AddNumber(array[i]);
            if (!check(i, array[i])) invalid(n);
        }
        endRecord();
    };
    // A fixed spectrometer passes whatever its value; for a tunable one both limits are included.
    // Taking a float lets the same check serve `ints`, since every 16-bit integer is exact in a
    // float.
    auto tunableWithin = [&](float lo, float hi) {
        return [=](int i, float v) { return !IsTunable(i) || (v >= lo && v <= hi); };
    };
    auto positive = [](int, float v) { return v > 0; };

    // 1: labels.
    for (int i = 1; i <= scalers; ++i) {
        t.ScalerLabels[i] = readText();
        // The display labels are what InitDetectors compares its own first record with, and what
        // InitDetectorsCreate writes.
        t.SpecDisplayLabels[i] = t.ScalerLabels[i];
        listing.Add(t.ScalerLabels[i]);
    }
    endRecord();
    // 2, 3: element and line of a fixed spectrometer.
    for (int i = 1; i <= scalers; ++i) {
        t.FixedSpecElements[i] = BlankWhenEmpty(readText());
        listing.Add(t.FixedSpecElements[i]);
        if (!IsTunable(i) && !IsElementSymbol(t.FixedSpecElements[i]))
            endAt("Bad fixed spectrometer element symbol on line " + Str(2) + " in " + file);
    }
    endRecord();
    for (int i = 1; i <= scalers; ++i) {
        t.FixedSpecXrays[i] = BlankWhenEmpty(readText());
        listing.Add(t.FixedSpecXrays[i]);
        if (!IsTunable(i) && !IsLineName(t.FixedSpecXrays[i]))
            endAt("Bad fixed element xray symbol on line " + Str(3) + " in " + file);
    }
    endRecord();
    // 4 to 6: crystal flip and number of crystals.
    for (int i = 1; i <= scalers; ++i) {
        t.ScalerCrystalFlipFlags[i] = readInt();
        listing.AddNumber(t.ScalerCrystalFlipFlags[i]);
        if (t.ScalerCrystalFlipFlags[i] < 0 || t.ScalerCrystalFlipFlags[i] > 4)
            endAt("Invalid crystal flip flag on line " + Str(4) + " in " + file);
    }
    endRecord();
    // A flip position is required only for a tunable scaler whose flag from record 4 is 2 or more;
    // otherwise anything passes, 0 included.
    reals(5, t.ScalerFlipPositions, [&](int i, float v) {
        const int flag = t.ScalerCrystalFlipFlags[i];
        return !IsTunable(i) || flag < 2 || v > 0;
    });
    for (int i = 1; i <= scalers; ++i) {
        t.NumberOfCrystals[i] = readInt();
        listing.AddNumber(t.NumberOfCrystals[i]);
        // The count must fit the crystal arrays: it decides which names are checked below and how
        // many records InitCoefficients reads per spectrometer.
        if (t.NumberOfCrystals[i] < 1 || t.NumberOfCrystals[i] > MAXCRYS)
            endAt("Invalid number of crystals on scaler " + Str(i) + kOnLine + Str(6) + " in " + file);
    }
    endRecord();
    // 7 to 12: crystal names by position.
    for (int p = 1; p <= MAXCRYS; ++p) {
        const int n = 6 + p;
        for (int i = 1; i <= scalers; ++i) {
            t.CrystalNames[i][p] = BlankWhenEmpty(readText());
            listing.Add(t.CrystalNames[i][p]);
            // All positions are read for every scaler, but only those within its count must name a
            // known crystal. With 2 crystals, positions 3 and up may be blank.
            if (p <= t.NumberOfCrystals[i] && !IsCrystalType(t.CrystalNames[i][p]))
                endAt("Crystal name " + t.CrystalNames[i][p] + ", on line " + Str(n) + " in " + file +
                      " does not match any crystal from " + Files.CrystalsFile);
        }
        endRecord();
    }
    // 13: dead time, microseconds in the file, seconds in memory.
    for (int i = 1; i <= scalers; ++i) {
        const float microseconds = readSingle();
        listing.AddNumber(microseconds);
        // The range is applied to the file's microseconds, not to the stored seconds: a 3 is
        // judged as 3 and kept as 0.000003. Record 35 converts back from the stored value.
        t.ScalerDeadTimes[i] = microseconds / 1000000.0f;
        if (!quantity::kDeadTime.Holds(microseconds)) invalid(13);
    }
    endRecord();
    reals(14, t.ScalerOffPeakDivisors, tunableWithin(20, 500));
    reals(15, t.ScalerWaveScanDivisors, tunableWithin(20, 500));
    reals(16, t.ScalerPeakScanDivisors, tunableWithin(20, 500));
    ints(17, t.ScalerWaveScanPoints, tunableWithin(5, 200));
    ints(18, t.ScalerPeakScanPoints, tunableWithin(5, 50));
    // 19, 20: peaking start and stop steps against the motor's range.
    for (int i = 1; i <= scalers; ++i) {
        const float start = t.ScalerPeakingStartSizes[i] = readSingle();
        listing.AddNumber(start);
        // A fixed spectrometer has no motor whose travel the size could be measured against. Its
        // value is already read and stored, so skipping the check leaves the reader in step.
        if (!IsTunable(i)) continue;
        const int motor = MotorOfScaler(i);
        // The allowed start size follows the motor's travel, from 1/6000 to 1/60 of it. A travel
        // of 60000 gives r = 10, so sizes from 10 to 1000 pass.
        const float r = std::fabs(t.MotHiLimit[motor] - t.MotLoLimit[motor]) / 6000.0f;
        if (start < r) Fail("InitScalers", "Peaking start size is too small in " + file + kOnLine + Str(19));
        if (start > 100 * r) Fail("InitScalers", "Peaking start size is too large in " + file + kOnLine + Str(19));
    }
    endRecord();
    for (int i = 1; i <= scalers; ++i) {
        const float stop = t.ScalerPeakingStopSizes[i] = readSingle();
        listing.AddNumber(stop);
        if (!IsTunable(i)) continue;
        if (!(stop > 0)) invalid(20);
        // Compared with the start size stored by record 19, so the two records must stay in this
        // order.
        if (stop >= t.ScalerPeakingStartSizes[i])
            Fail("InitScalers",
                 "Peaking stop size is greater than or equal to peaking start size in " + file + kOnLine + Str(20));
    }
    endRecord();
    ints(21, t.ScalerMaximumPeakAttempts, tunableWithin(5, 50));
    reals(22, t.ScalerMinimumPeakToBackground, tunableWithin(2, 200));
    reals(23, t.ScalerMinimumPeakCounts, [](int i, float v) { return !IsTunable(i) || v >= 10; });
    const std::reference_wrapper<Array1<float, MAXSPEC>> pha[] = {
        t.ScalerBaselines,       t.ScalerWindows,       t.ScalerGains,        t.ScalerBiases,     t.ScalerBaselineFactors,
        t.ScalerWindowFactors, t.ScalerGainFactors, t.ScalerBiasFactors, t.ScalerRowlandCircles};
    // The defaults are sent to the instrument as they stand: each in the
    // range the PHA is set in; the factors and circles above 0.
    const QuantityRange* const phaRanges[] = {&quantity::kPHABaseline, &quantity::kPHAWindow, &quantity::kPHAGain,
                                              &quantity::kPHABias};
    // Covers records 24 to 32 in the order of `pha`. The first four entries must stay in step with
    // phaRanges. These checks ignore the scaler number, so fixed spectrometers are held to them as
    // well.
    for (int k = 0; k < 9; ++k) {
        if (k < 4) {
            const QuantityRange& q = *phaRanges[k];
            reals(24 + k, pha[k].get(), [&q](int, float v) { return q.Holds(v); });
        } else {
            reals(24 + k, pha[k].get(), positive);
        }
    }
    // Besides zero and positive times exactly -1 is accepted; any other negative value is refused.
    reals(33, t.ScalerCrystalChangeTimes, [](int, float v) { return v == -1 || v >= 0; });
    for (int i = 1; i <= scalers; ++i) {
        const float v = readSingle();
        // Zero and negative offsets become 400, so this record needs no refusal.
        t.ScalerPeakOffsets[i] = v <= 0 ? 400 : v;
        listing.AddNumber(t.ScalerPeakOffsets[i]);
    }
    endRecord();
    for (int i = 1; i <= scalers; ++i) {
        std::int16_t code = readInt();
        // Noted before `code` is overwritten, because the check at the end treats a derived code
        // more leniently than one written in the file.
        const bool fromDeadTime = code == 0;
        // A code of 0 is replaced by the dead time in whole microseconds: 0.000003 s gives 3.
        // Rounding is needed because the division by a million in record 13 may leave a float
        // slightly off the whole number.
        if (fromDeadTime)
            code = static_cast<std::int16_t>(std::nearbyint(t.ScalerDeadTimes[i] * 1000000.0));
        // Stored before the check. A derived 12 therefore stays in the table on other interfaces,
        // while a 12 written in the file is refused on all of them.
        t.ScalerSX50PHACodes[i] = code;
        listing.AddNumber(code);
        // Only the SX-50/51 interface sends the code: elsewhere a dead time
        // the detector tables take must not stop the start through a code
        // nothing uses.
        if ((code < 1 || code > 10) && (!fromDeadTime || Settings.InterfaceType == kSX50Interface)) invalid(35);
    }
    endRecord();
}

// The record numbers in the messages follow a fixed layout: 1 labels, 2 to 53 four groups of
// names, 54 to 57 exchange flags, 58 to 61 positions, 62 to 65 Rowland values, 66 to 69 default
// indexes. InitDetectorsCreate writes the same layout, so a change to one needs the same change to
// the other.
void InitDetectors(TableReader& in) {
    const std::string& file = Files.DetectorsFile;
    const int scalers = Scalers();
    auto& t = Tables;
    Listing listing("Detectors Configuration Information:");
    auto fail = [&](const char* start, int n) { Fail("InitDetectors", InvalidRecord(start, file, n)); };
    auto readText = [&] { return RunTimeGuard("InitDetectors", [&] { return in.ReadText(); }); };
    auto readSingle = [&] { return RunTimeGuard("InitDetectors", [&] { return in.ReadSingle(); }); };
    auto readInt = [&] { return RunTimeGuard("InitDetectors", [&] { return in.ReadInt16(); }); };
    auto endRecord = [&] { listing.EndRecord(readText()); };

    // 1: the scaler labels, as in the scaler table.
    for (int i = 1; i <= scalers; ++i) {
        const std::string label = BlankWhenEmpty(readText());
        listing.Add(label);
        // Matching labels show that the columns stand in the same scaler order as in the scaler
        // table. InitScalers must have filled the display labels first.
        if (!MiscStringsAreSame(label, t.SpecDisplayLabels[i]))
            Fail("InitDetectors", "Invalid scaler labels in " + file + " (must be the same as those in " +
                                      Files.ScalersFile + ")");
    }
    endRecord();

    // A group: its count (at most 12) then twelve name records.
    Array1<std::int16_t, MAXSPEC> unusedCount{};
    // The fourth group of each kind goes into local arrays: it has to be read to keep the place in
    // the file, but nothing is kept.
    Array1<Array1<std::string, MAXDETECTOR>, MAXSPEC> unusedNames;
    auto group = [&](int n, const char* tooMany, Array1<std::int16_t, MAXSPEC>& count,
                     Array1<Array1<std::string, MAXDETECTOR>, MAXSPEC>& names) {
        for (int i = 1; i <= scalers; ++i) {
            count[i] = readInt();
            listing.AddNumber(count[i]);
            if (count[i] > MAXDETECTOR) fail(tooMany, n);
        }
        endRecord();
        // Every name record is read whatever the count says, so a group always takes 13 records:
        // the groups start at 2, 15, 28 and 41.
        for (int j = 1; j <= MAXDETECTOR; ++j) {
            for (int i = 1; i <= scalers; ++i) {
                names[i][j] = BlankWhenEmpty(readText());
                listing.Add(names[i][j]);
            }
            endRecord();
        }
    };
    group(2, "Too many slit sizes defined in ", t.NumberOfSlitSizes, t.SlitSizeStrings);
    group(15, "Too many slit positions defined in ", t.NumberOfSlitPositions, t.SlitPositionStrings);
    group(28, "Too many detector modes defined in ", t.NumberOfDetectorModes, t.DetectorModeStrings);
    group(41, "Too many unused defined in ", unusedCount, unusedNames);

    const char* invalidValues = "Invalid detector data values in ";
    Array1<std::int16_t, MAXSPEC> unusedFlags{};
    // From here on k stands for the same group in each list: 0 slit size, 1 slit position, 2
    // detector mode, 3 the one not kept. The position check below relies on this when it looks up
    // flags[k].
    Array1<std::int16_t, MAXSPEC>* flags[] = {&t.SlitSizeExchangeFlags, &t.SlitPositionExchangeFlags,
                                              &t.DetectorModeExchangeFlags, &unusedFlags};
    for (int k = 0; k < 4; ++k) {
        for (int i = 1; i <= scalers; ++i) {
            (*flags[k])[i] = readInt();
            listing.AddNumber((*flags[k])[i]);
            if ((*flags[k])[i] < 0 || (*flags[k])[i] > 2) fail(invalidValues, 54 + k);
        }
        endRecord();
    }
    Array1<float, MAXSPEC> unusedReals{};
    Array1<float, MAXSPEC>* positions[] = {&t.SlitSizeExchangePositions, &t.SlitPositionExchangePositions,
                                           &t.DetectorModeExchangePositions, &unusedReals};
    for (int k = 0; k < 4; ++k) {
        for (int i = 1; i <= scalers; ++i) {
            const float v = (*positions[k])[i] = readSingle();
            listing.AddNumber(v);
            const auto motor = static_cast<std::int16_t>(MotorOfScaler(i));
            // A position matters only where the flag read before is 2, an exchange at a set
            // position. IsTunable is tested before the motor is used, so a fixed spectrometer's
            // motor number of 0 or less never reaches the bounds check.
            if (k < 3 && IsTunable(i) && (*flags[k])[i] == 2 && !MiscMotorInBounds(motor, v))
                fail("Position out of range in ", 58 + k);
        }
        endRecord();
    }
    Array1<float, MAXSPEC>* rowlands[] = {&t.SlitSizeExchangeRowlands, &t.SlitPositionExchangeRowlands,
                                          &t.DetectorModeExchangeRowlands, &unusedReals};
    for (int k = 0; k < 4; ++k) {
        for (int i = 1; i <= scalers; ++i) {
            (*rowlands[k])[i] = readSingle();
            listing.AddNumber((*rowlands[k])[i]);
        }
        endRecord();
    }
    Array1<std::int16_t, MAXSPEC> unusedIndexes{};
    Array1<std::int16_t, MAXSPEC>* defaults[] = {&t.DefaultSlitSizeIndexes, &t.DefaultSlitPositionIndexes,
                                                 &t.DefaultDetectorModeIndexes, &unusedIndexes};
    const Array1<std::int16_t, MAXSPEC>* counts[] = {&t.NumberOfSlitSizes, &t.NumberOfSlitPositions,
                                                     &t.NumberOfDetectorModes};
    for (int k = 0; k < 4; ++k) {
        for (int i = 1; i <= scalers; ++i) {
            const std::int16_t v = (*defaults[k])[i] = readInt();
            listing.AddNumber(v);
            // Must come before the lookup below: `counts` has only three entries, and k = 3 would
            // read past its end.
            if (k == 3) continue;
            if (v < 0) fail(invalidValues, 66 + k);
            const int count = (*counts[k])[i];
            // With 3 entries the index must be 1 to 3. With none, any index from 0 up passes,
            // which lets through the 1 that InitDetectorsCreate writes beside its zero counts.
            if (count > 0 && (v < 1 || v > count)) fail("Detector default index out of range in ", 66 + k);
        }
        endRecord();
    }
}

// Writes a detector table with no slits or modes defined that InitDetectors accepts: the labels
// come from the scaler table, the flags are 0, so the zero positions are not checked against motor
// limits. The scalers must be loaded first.
void InitDetectorsCreate(std::ostream& out) {
    RunTimeGuard("InitDetectorsCreate", [&] {
        const int scalers = Scalers();
        // Writes one record with the same field for every scaler. The quoted description is the
        // text InitDetectors reads to finish the record.
        auto line = [&](const std::string& field, const std::string& description) {
            for (int i = 1; i <= scalers; ++i) out << FormatText(field, FmtA8);
            out << Spaces8 << '"' << description << "\"\r\n";
        };
        for (int i = 1; i <= scalers; ++i) out << FormatText("\"" + Tables.SpecDisplayLabels[i] + "\"", FmtA8);
        out << Spaces8 << "\"Scaler Labels\"\r\n";
        const char* groups[] = {"Slit Size", "Slit Position", "Detector Mode", "Unused"};
        for (const char* g : groups) {
            const std::string name = g;
            line("0", "Number of " + (name == "Unused" ? name : name + "s"));
            for (int j = 1; j <= MAXDETECTOR; ++j) line("\"\"", name + " Strings [" + std::to_string(j) + "]");
        }
        for (const char* g : groups)
            line("0", std::string(g) + " Exchange Flags [0=none, 1=any position, 2=at position]");
        for (const char* g : groups) line("0.0", std::string(g) + " Exchange Positions");
        for (const char* g : groups) line("0.0", std::string(g) + " Exchange Rowlands");
        for (const char* g : groups) {
            const std::string name = g;
            line("1", "Default " + name + " Indexes [1 to Number of " + (name == "Unused" ? name : name + "s") + "]");
        }
        if (!out) ThrowRunTimeError("Path/File access error: " + Files.DetectorsFile);
    });
}

// Reads one calibration record and leaves the reader at the start of the next. Only the
// spectrometer, crystal, point count and three coefficients are kept.
CalibrationRecord WaveCalibrateReadWrite2(TableReader& in) {
    return RunTimeGuard("WaveCalibrateReadWrite2", [&] {
        CalibrationRecord r;
        r.Spectrometer = in.ReadInt16();
        r.Crystal = in.ReadText();
        r.NumberOfPoints = in.ReadInt16();
        // Checked before the loop because the count decides how many fields are stepped over; a
        // wrong one would shift everything after it. A record with 0 points is valid and goes
        // straight to the coefficients.
        if (r.NumberOfPoints < 0 || r.NumberOfPoints > 5) ThrowRunTimeError(kSubscriptOutOfRange);
        for (int p = 1; p <= r.NumberOfPoints; ++p) {
            // The five fields of a point are read only to reach the coefficients behind them.
            in.ReadText();
            in.ReadText();
            in.ReadSingle();
            in.ReadSingle();
            in.ReadInt16();
        }
        // The spectrometer number appears twice in a record; this second one replaces the first
        // and is what InitCoefficients compares.
        r.Spectrometer = in.ReadInt16();
        r.Coefficient1 = in.ReadSingle();
        r.Coefficient2 = in.ReadSingle();
        r.Coefficient3 = in.ReadSingle();
        return r;
    });
}

// Loads the coefficients of one line, whose index picks both the file and the last index of the
// tables. When the setting is off or the file does not exist it returns without an error and
// leaves the coefficients as they were.
void InitCoefficients(int lineIndex) {
    if (!Settings.UseMultiplePeakCalibrationOffset) return;
    const std::string& file = Files.CalibrationFiles[lineIndex];
    // With an error code the existence test does not throw; a path that cannot be examined counts
    // as a missing file.
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return;
    TableReader in = RunTimeGuard("InitCoefficients", [&] { return TableReader::Open(file); });
    auto& t = Tables;
    for (int j = 1; j <= Settings.NumberOfTunableSpecs; ++j) {
        // The file and the coefficient tables count tunable spectrometers from 1, the crystal
        // tables count scalers: with 1 fixed spectrometer, j = 2 is scaler 3.
        const int scaler = FixedSpectrometerCount() + j;
        for (int i = 1; i <= t.NumberOfCrystals[scaler]; ++i) {
            // One record is read per configured crystal, match or not, so the file must follow the
            // order of spectrometers and crystal positions. A record for another spectrometer or
            // crystal is used up and gives zeros at this place; it is not searched for elsewhere.
            const CalibrationRecord r = WaveCalibrateReadWrite2(in);
            const bool match = r.Spectrometer == j && MiscStringsAreSame(r.Crystal, t.CrystalNames[scaler][i]);
            t.CoeCoefficient1[j][i][lineIndex] = match ? r.Coefficient1 : 0;
            t.CoeCoefficient2[j][i][lineIndex] = match ? r.Coefficient2 : 0;
            t.CoeCoefficient3[j][i][lineIndex] = match ? r.Coefficient3 : 0;
        }
    }
}

}  // namespace tarvelin
