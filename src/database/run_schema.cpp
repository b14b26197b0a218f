/*
 * Defines the tables, columns and indexes of a run file and creates new run files from them. Small
 * functions each return one table's definition, and RunTableDefs gathers them for
 * DataBuildNewFile, which creates them in one transaction together with an empty Run record and
 * the file information. DataOpenNewFile drives the creation: it refuses a name already taken, has
 * the run built under a scratch name and then moves it to its own. DataStoreNewFile runs a list of
 * writes against a run file in one transaction, and creates no table itself. No step returns a
 * result to test, so the order of steps relies on RunTimeGuard letting a failure out as an
 * exception.
 */
#include "database/run_schema.h"

#include <filesystem>
#include <optional>

#include "base/errors.h"
#include "base/files.h"
#include "base/operator.h"
#include "base/program_data.h"
#include "database/file_info.h"
#include "database/scratch_file.h"
#include "database/transactions.h"

namespace tarvelin {

namespace {

// The columns of each table in their order; every index has one column.
TableDef RunTable() {
    // The one record of this table is what DataRun loads and saves, so it needs no index. A column
    // added here also needs its entry in RunOptionColumns to be read or written, and a gate in
    // RunFileHasColumn so that files too old for it are left alone. Flags are integer columns
    // holding 0 or -1. The two text widths, 64 and 8, must agree with the TextSize given for those
    // columns, since that is where a text is cut before it is stored.
    return {"Run",
            {
                IntegerField("IABS"),
                IntegerField("IZED"),
                IntegerField("IBSC"),
                IntegerField("IMIP"),
                IntegerField("IPHI"),
                IntegerField("IFLU"),
                IntegerField("MACTypeFlag"),
                IntegerField("CorrectionFlag"),
                IntegerField("EmpiricalAlphaFlag"),
                SingleField("Nominalbeam"),
                SingleField("FaradayCountTime"),
                SingleField("AutomateConfirmDelay"),
                SingleField("FaradayCountsToCurrentFactor"),
                IntegerField("AcquisitionOrderFlag"),
                IntegerField("AcquisitionMotionFlag"),
                IntegerField("ReturnToOnPeakFlag"),
                IntegerField("SpecBacklashFlag"),
                IntegerField("StageStdBacklashFlag"),
                IntegerField("StageUnkBacklashFlag"),
                IntegerField("StageWavBacklashFlag"),
                IntegerField("PeakCenterMethodFlag"),
                IntegerField("PeakCenterPreScanFlag"),
                IntegerField("SyncSpecMotionBeamBlankFlag"),
                IntegerField("StdUnkMeasureFaradayFlag"),
                IntegerField("WavescanMeasureFaradayFlag"),
                IntegerField("AbsorbedCurrentMeasureFlag"),
                IntegerField("DefaultBlankBeamFlag"),
                IntegerField("AutoAnalyzeFlag"),
                IntegerField("UseAutomatedPHAControlFlag"),
                IntegerField("AcquireEDSWeightPercentsFlag"),
                IntegerField("AcquireEDSWeightPercentsUseFlag"),
                IntegerField("PeakOnAssignedStandardsFlag"),
                IntegerField("UseQuickStandardsFlag"),
                IntegerField("StandardPointsToAcquire"),
                IntegerField("UseMACFlag"),
                IntegerField("UseAPFFlag"),
                IntegerField("UseVolElFlag"),
                IntegerField("UseMANAbsFlag"),
                IntegerField("UseInterfFlag"),
                IntegerField("UseDetailedFlag"),
                IntegerField("UseDriftFlag"),
                IntegerField("UseOffPeakElementsForMANFlag"),
                IntegerField("UseMANOnOffPeakElementsFlag"),
                IntegerField("UseBeamDriftCorrectionFlag"),
                SingleField("DefaultTakeOff"),
                SingleField("DefaultKiloVolts"),
                SingleField("DefaultBeamCurrent"),
                SingleField("DefaultBeamSize"),
                IntegerField("UseDeadtimeCorrectionFlag"),
                IntegerField("DeadtimeCorrectionType"),
                IntegerField("UseAutoFocusFlag"),
                IntegerField("AutoFocusStyle"),
                IntegerField("AutoFocusInterval"),
                IntegerField("AutomateNewSampleBasisFlag"),
                IntegerField("LoadStdDataFromFileSetupFlag"),
                IntegerField("UseAutomaticFormatForResultsFlag"),
                IntegerField("PrintAnalyzedAndSpecifiedOnSameLineFlag"),
                IntegerField("CalculateElectronandXrayRanges"),
                IntegerField("UseOxygenFromHalogensCorrection"),
                IntegerField("UseAlternatingOnAndOffPeakAcquisition"),
                IntegerField("ColumnConditionMethod"),
                TextField("ColumnConditionString", 64),
                TextField("FaradayCurrentUnits", 8),
                IntegerField("UseChargeBalanceCalculation"),
                IntegerField("UseZeroPointCalibrationCurveFlag"),
                IntegerField("UseBeamDeflection"),
                IntegerField("UseAutomaticFormatForResultsType"),
                IntegerField("UseAPFOption"),
                IntegerField("NumberofFixedSpecs"),
                IntegerField("NumberofTunableSpecs"),
                IntegerField("ExcelMethodOption"),
                IntegerField("UseAggregateIntensitiesFlag"),
                IntegerField("IBKS"),
                IntegerField("IZAF"),
                IntegerField("IELC"),
            },
            {}};
}

// A sample's own settings. The five element columns, from FormulaElements to RelativeToElements,
// take two characters, enough for a symbol such as Si but not for an element name. Descriptions,
// at 255 characters, is the widest text in the schema; the writer has to cut a longer text to the
// width given here.
TableDef SampleTable() {
    // The index flags differ between tables and should be kept as they are: Sample Rows is the one
    // index with its first flag set, Line Numbers in table Line is the one with its second set,
    // and the rest have neither.
    return {"Sample",
            {
                IntegerField("RowOrder"),
                IntegerField("Numbers"),
                IntegerField("Sets"),
                IntegerField("Types"),
                IntegerField("SetupNumbers"),
                TextField("Names", 64),
                TextField("FileSetupNames", 128),
                TextField("Descriptions", 255),
                SingleField("KiloVolts"),
                SingleField("TakeOffs"),
                SingleField("BeamCurrents"),
                SingleField("BeamSizes"),
                IntegerField("OxideOrElementals"),
                IntegerField("DisplayAsOxideFlags"),
                IntegerField("AtomicPercentFlags"),
                TextField("FormulaElements", 2),
                TextField("DifferenceElements", 2),
                TextField("StoichiometryElements", 2),
                TextField("RelativeElements", 2),
                TextField("RelativeToElements", 2),
                SingleField("FormulaRatios"),
                SingleField("StoichiometryRatios"),
                SingleField("RelativeRatios"),
                IntegerField("MineralFlags"),
                IntegerField("DetectionLimitsFlags"),
                IntegerField("EDSWeightPercentsFlags"),
                IntegerField("EDSWeightPercentsUseFlags"),
                IntegerField("FiducialSetNumbers"),
                IntegerField("BeamDeflectionFlags"),
                SingleField("Magnification"),
                SingleField("BeamCenterX"),
                SingleField("BeamCenterY"),
                SingleField("BeamCenterZ"),
                SingleField("BeamCenterW"),
                SingleField("BeamXSize"),
                SingleField("BeamYSize"),
                IntegerField("FileSetupNumbers"),
                IntegerField("VolatileAcquisitionTypes"),
                IntegerField("ColumnConditionMethods"),
                TextField("ColumnConditionStrings", 64),
                IntegerField("CombinedConditionsFlag"),
                IntegerField("WavescanAcquisitionTypes"),
                IntegerField("IntegratedIntensitiesUseFlags"),
                IntegerField("DifferenceElementFlags"),
                IntegerField("StoichiometryElementFlags"),
                IntegerField("FormulaElementFlags"),
                IntegerField("RelativeElementFlags"),
            },
            {{"Sample Rows", "RowOrder", true, false}}};
}

// Lines point to their sample by number: LineToRow is the counterpart of RowOrder in Sample. The
// definition holds only fields and indexes and declares no relation between tables, so code that
// deletes or renumbers samples must itself keep LineToRow, and the like columns of the other
// tables, in step.
TableDef LineTable() {
    // Two separate one-column indexes serve two kinds of lookup, one by line number across the
    // whole run and one by sample row. Within a row, LineOrder is not indexed, so a reader that
    // needs lines in order has to ask for that order.
    return {"Line",
            {
                IntegerField("LineToRow"),
                IntegerField("LineOrder"),
                IntegerField("Number"),
                IntegerField("Status"),
                SingleField("OnBeamCount"),
                SingleField("HiBeamCount"),
                DateField("DateTime"),
                SingleField("StageX"),
                SingleField("StageY"),
                SingleField("StageZ"),
                SingleField("StageW"),
            },
            {{"Line Numbers", "Number", false, true}, {"Line Rows", "LineToRow", false, false}}};
}

// The element setup kept with each sample. Repeated values have a fixed number of numbered columns
// in place of a table of their own: four interference elements with their four standards, and
// three polynomial background coefficients. A fifth interference would therefore need both an
// IntfElement5 and an IntfStd5, as well as changes wherever the four are read and written.
TableDef ElementTable() {
    // Two column names need care in SQL text: 2d begins with a digit and Order is a keyword, so
    // both must be delimited there. LastMaxCount is a long column where most whole numbers here
    // are integer columns, because a 16-bit integer ends at 32767 and a count limit can be higher.
    return {"Element",
            {
                IntegerField("ElementToRow"),
                IntegerField("ElementOrder"),
                IntegerField("Motor"),
                IntegerField("Order"),
                TextField("Symbol", 2),
                TextField("Xray", 2),
                TextField("Crystal", 12),
                SingleField("2d"),
                SingleField("K"),
                SingleField("OnPeak"),
                SingleField("HiPeak"),
                SingleField("LoPeak"),
                IntegerField("NumCat"),
                IntegerField("NumOxd"),
                IntegerField("StdAssign"),
                IntegerField("BackgroundType"),
                IntegerField("ElmOffPeakCorrectionType"),
                SingleField("DeadTime"),
                SingleField("ElmPercent"),
                SingleField("BackgroundExponentialBase"),
                SingleField("BackgroundSlopeHighCoefficient"),
                SingleField("BackgroundSlopeLowCoefficient"),
                SingleField("BackgroundPolynomialCoefficient1"),
                SingleField("BackgroundPolynomialCoefficient2"),
                SingleField("BackgroundPolynomialCoefficient3"),
                TextField("IntfElement1", 2),
                TextField("IntfElement2", 2),
                TextField("IntfElement3", 2),
                TextField("IntfElement4", 2),
                IntegerField("IntfStd1"),
                IntegerField("IntfStd2"),
                IntegerField("IntfStd3"),
                IntegerField("IntfStd4"),
                SingleField("BaseLine"),
                SingleField("Window"),
                SingleField("Gain"),
                SingleField("Bias"),
                IntegerField("InteDiffMode"),
                IntegerField("VolatileCorrectionUnks"),
                IntegerField("EDSWeightPercentsElementFlag"),
                SingleField("LastCountFactor"),
                IntegerField("ColumnConditionMethodArray"),
                SingleField("LastOnCountTime"),
                SingleField("LastHiCountTime"),
                SingleField("LastLoCountTime"),
                SingleField("LastWaveCountTime"),
                SingleField("LastPeakCountTime"),
                SingleField("LastQuickCountTime"),
                LongField("LastMaxCount"),
                SingleField("TakeoffArray"),
                SingleField("KilovoltsArray"),
                SingleField("BeamCurrentArray"),
                SingleField("BeamSizeArray"),
                TextField("ColumnConditionStringArray", 64),
                TextField("DetectorSlitSize", 32),
                TextField("DetectorSlitPosition", 32),
                TextField("DetectorMode", 32),
                IntegerField("IntegratedIntensitiesUseIntegratedFlag"),
                SingleField("AtomicCharge"),
                SingleField("IntegratedIntensitiesInitialStepSize"),
                SingleField("IntegratedIntensitiesMinimumStepSize"),
                SingleField("SpecifiedAreaPeakFactor"),
                IntegerField("StdAssignsFlag"),
                IntegerField("DisableQuantFlag"),
                IntegerField("DisableAcqFlag"),
            },
            {{"Element Rows", "ElementToRow", false, false}}};
}

TableDef CountTable() {
    return {"Count",
            {
                IntegerField("CountToRow"),
                IntegerField("LineOrder"),
                IntegerField("ElementOrder"),
                SingleField("UnknownCountFactor"),
                SingleField("OnCount"),
                SingleField("HiCount"),
                SingleField("LoCount"),
                SingleField("OnCountTime"),
                SingleField("HiCountTime"),
                SingleField("LoCountTime"),
                SingleField("OnBeamCountsArray"),
                SingleField("HiBeamCountsArray"),
                LongField("UnknownMaxCount"),
            },
            {{"Count Rows", "CountToRow", false, false}}};
}

// MANCrystal is 12 characters wide, as are Crystal in Element, CurCrystal in Current and CryName
// in Crystal. These widths have to change together, or a name that fits one table would not fit
// another and the two would no longer compare equal.
TableDef MANTable() {
    return {"MAN",
            {
                TextField("MANSymbol", 2),
                TextField("MANXray", 2),
                TextField("MANCrystal", 12),
                IntegerField("MANMotor"),
                IntegerField("MANStdAssign"),
                IntegerField("MANLinearFitOrder"),
                IntegerField("MANAbsCorFlag"),
            },
            {}};
}

// Positions are kept on the same four axes, X, Y, Z and W, as in Line and Fiducial. The table has
// no index, although DigitizeToRow ties it to a row, so selecting by row scans the table, and
// DigitizeOrder is needed to get the points back in sequence.
TableDef DigitizeTable() {
    return {"Digitize",
            {
                IntegerField("DigitizeToRow"),
                IntegerField("DigitizeOrder"),
                SingleField("StageX"),
                SingleField("StageY"),
                SingleField("StageZ"),
                SingleField("StageW"),
            },
            {}};
}

// Emitter, X-ray and absorber are integers here, while table Alpha keeps its own as two-character
// texts. A value cannot be carried from one table to the other without converting it.
TableDef EmpiricalTable() {
    return {"Empirical",
            {
                IntegerField("EmpType"),
                IntegerField("EmpEmitter"),
                IntegerField("EmpXray"),
                IntegerField("EmpAbsorber"),
                SingleField("EmpValue"),
                TextField("EmpString", 48),
            },
            {}};
}

// The Cur columns largely repeat those of Element, but nothing here links a record to a sample
// row: the table stands by itself. The detector texts have the same width of 32 as in Element, so
// a value can pass between the two tables without being cut; keep both sides equal when changing
// one.
TableDef CurrentTable() {
    return {"Current",
            {
                TextField("CurSymbol", 2),
                TextField("CurXray", 2),
                TextField("CurCrystal", 12),
                SingleField("CurOnCountTime"),
                SingleField("CurHiCountTime"),
                SingleField("CurLoCountTime"),
                SingleField("CurPeakCountTime"),
                SingleField("CurWaveCountTime"),
                SingleField("CurQuickCountTime"),
                LongField("CurUnknownMaxCount"),
                IntegerField("CurMotor"),
                SingleField("CurUnknownCountFactor"),
                IntegerField("CurOrderNumber"),
                IntegerField("CurStdBackgroundType"),
                IntegerField("CurUnkBackgroundType"),
                SingleField("CurOnPeak"),
                SingleField("CurHiPeak"),
                SingleField("CurLoPeak"),
                SingleField("CurDeadTime"),
                SingleField("CurBaseline"),
                SingleField("CurWindow"),
                SingleField("CurGain"),
                SingleField("CurBias"),
                IntegerField("CurInteDiffMode"),
                IntegerField("CurWaveScanPoint"),
                IntegerField("CurPeakScanPoint"),
                IntegerField("CurEDSWeightPercentsElementFlag"),
                SingleField("CurWaveScanHiPeak"),
                SingleField("CurWaveScanLoPeak"),
                SingleField("CurPeakScanHiPeak"),
                SingleField("CurPeakScanLoPeak"),
                SingleField("CurPeakingStartSize"),
                SingleField("CurPeakingStopSize"),
                SingleField("CurMinimumPeakToBackground"),
                SingleField("CurMinimumPeakCount"),
                SingleField("CurMaximumPeakAttempt"),
                TextField("CurDetectorSlitSize", 32),
                TextField("CurDetectorSlitPosition", 32),
                TextField("CurDetectorMode", 32),
                IntegerField("CurIntegratedIntensitiesUseIntegratedFlag"),
                SingleField("CurIntegratedIntensitiesInitialStepSize"),
                SingleField("CurIntegratedIntensitiesMinimumStepSize"),
            },
            {}};
}

// One record describes one motor, with its two limits and its conversion factor. MotNumber is not
// indexed or otherwise marked as a key, so whoever writes the table must avoid storing the same
// motor twice.
TableDef MotorTable() {
    return {"Motor",
            {
                IntegerField("MotNumber"),
                SingleField("MotHiLimit"),
                SingleField("MotLoLimit"),
                SingleField("MotUnitsToAngstromMicron"),
            },
            {}};
}

// Several records share one FidSetNumber and differ in FidPointNumber. The description is a column
// of every point and not of the set, so a set's text is repeated in each of its records and has to
// be written to all of them alike.
TableDef FiducialTable() {
    return {"Fiducial",
            {
                IntegerField("FidSetNumber"),
                IntegerField("FidPointNumber"),
                SingleField("FidXPosition"),
                SingleField("FidYPosition"),
                SingleField("FidZPosition"),
                SingleField("FidWPosition"),
                TextField("FidDescription", 64),
            },
            {}};
}

// Placed by row, line and element like Count, but holding a weight percent in place of
// intensities. Being a separate table, it can lack a record for a line that has counts, so a
// reader must not expect the two to match one for one.
TableDef EDSTable() {
    return {"EDS",
            {
                IntegerField("EDSToRow"),
                IntegerField("LineOrder"),
                IntegerField("ElementOrder"),
                SingleField("WeightPercent"),
            },
            {{"EDS Rows", "EDSToRow", false, false}}};
}

// Each record holds the factors of one emitter, X-ray and absorber at one take-off and kilovolts.
// Constant, two linear and three polynomial coefficients sit side by side, with Type as an integer
// beside them, so all forms of a fit share the same record layout.
TableDef AlphaTable() {
    return {"Alpha",
            {
                IntegerField("Type"),
                TextField("Emitter", 2),
                TextField("Xray", 2),
                TextField("Absorber", 2),
                SingleField("TakeOff"),
                SingleField("KiloVolts"),
                SingleField("Constant"),
                SingleField("Linear1"),
                SingleField("Linear2"),
                SingleField("Polynomial1"),
                SingleField("Polynomial2"),
                SingleField("Polynomial3"),
            },
            {}};
}

// Only a row number and a text are kept; the setup itself is not copied here. SetupRowOrder
// therefore has meaning only as long as the row it names keeps its number.
TableDef SamSetupTable() {
    return {"SamSetup",
            {
                IntegerField("SetupRowOrder"),
                TextField("SetupRowDescription", 64),
            },
            {}};
}

// Holds just the number and name of a standard, no composition. The name has 64 characters, the
// same as Names in Sample.
TableDef StandardTable() {
    return {"Standard",
            {
                IntegerField("StandardNumber"),
                TextField("StandardName", 64),
            },
            {}};
}

// Volatile readings need a fourth number, VolatileOrder, after row, line and element, because one
// element on one line has a series of them. Each carries its own date and time as well as its
// counting time, so the series can be placed in time without relying on the order of the records.
TableDef VolatileTable() {
    return {"Volatile",
            {
                IntegerField("VolatileToRow"),
                IntegerField("VolatileLineOrder"),
                IntegerField("VolatileElementOrder"),
                IntegerField("VolatileOrder"),
                SingleField("VolatileOnCount"),
                SingleField("VolatileOnTime"),
                DateField("VolatileDateTime"),
            },
            {}};
}

// Sample has room for a single SetupNumbers value; further setup numbers for a row go here, one to
// a record. A row with three of them has three records with the same MulToRow, told apart by
// MulOrder.
TableDef MultipleTable() {
    return {"Multiple",
            {
                IntegerField("MulToRow"),
                IntegerField("MulOrder"),
                IntegerField("MultipleSetupNumbers"),
            },
            {}};
}

// Like Volatile, this has four ordering numbers, the last for the point within a scan. One line
// and element can give many records, and here the row is indexed, so selecting by InteToRow does
// not have to read the whole table.
TableDef InteTable() {
    return {"Inte",
            {
                IntegerField("InteToRow"),
                IntegerField("InteLineOrder"),
                IntegerField("InteElementOrder"),
                IntegerField("InteInteOrder"),
                SingleField("InteIntensities"),
                SingleField("IntePositions"),
                SingleField("InteCountTimes"),
            },
            {{"Inte Rows", "InteToRow", false, false}}};
}

// The function name differs from the table name: the table created in the file is Coefficient, and
// that string is what other code must open. Mode, motor and crystal select a set of three
// coefficients; the crystal is an integer here, not the 12-character name.
TableDef SchemaCoefficientTable() {
    return {"Coefficient",
            {
                IntegerField("CoeMode"),
                IntegerField("CoeMotor"),
                IntegerField("CoeCrystal"),
                SingleField("CoeCoefficient1"),
                SingleField("CoeCoefficient2"),
                SingleField("CoeCoefficient3"),
            },
            {}};
}

// Elements, X-rays, crystals and standards are all stored as integers. VirFitintensity2 is spelled
// with a small i, unlike VirFitIntensity1; the names are part of the file format, so renaming a
// column here would put new files out of step with existing ones.
TableDef VirtualTable() {
    return {"Virtual",
            {
                IntegerField("VirElement"),
                IntegerField("VirXray"),
                IntegerField("VirMotor"),
                IntegerField("VirCrystal"),
                IntegerField("VirStandard"),
                SingleField("VirTakeoff"),
                SingleField("VirKilovolts"),
                IntegerField("VirFitElement1"),
                IntegerField("VirFitElement2"),
                SingleField("VirFitIntensity1"),
                SingleField("VirFitintensity2"),
                IntegerField("VirFitStandard1"),
                IntegerField("VirFitStandard2"),
                SingleField("VirKRatio"),
                SingleField("VirFitKRatio1"),
                SingleField("VirFitKRatio2"),
                SingleField("VirIntensity"),
            },
            {}};
}

// Connects a motor and an index to a crystal name, so one motor can have several records. CryName
// has the same 12 characters as the crystal names in the other tables.
TableDef CrystalTable() {
    return {"Crystal",
            {
                IntegerField("CryMotor"),
                IntegerField("CryIndex"),
                TextField("CryName", 12),
            },
            {}};
}

}  // namespace

// The single list of what a new run contains: a table function left out of it compiles but its
// table is never created. The vector is built afresh on every call, so a caller may change its
// copy without affecting another.
std::vector<TableDef> RunTableDefs() {
    return {RunTable(),       SampleTable(),    LineTable(),     ElementTable(),  CountTable(),
            MANTable(),       DigitizeTable(),  EmpiricalTable(), CurrentTable(), MotorTable(),
            FiducialTable(),  EDSTable(),       AlphaTable(),    SamSetupTable(), StandardTable(),
            VolatileTable(),  MultipleTable(),  InteTable(),     SchemaCoefficientTable(), VirtualTable(),
            CrystalTable()};
}

// Fills the database at path with an empty but complete run. It expects a path holding no run yet,
// since it creates every table unconditionally; DataOpenNewFile passes its scratch path. Its
// failures bear the title DataOpenNewFile, the name of the operation the user asked for.
void DataBuildNewFile(const std::string& path) {
    static constexpr std::string_view title = "DataOpenNewFile";
    RunTimeGuard(title, [&] {
        Hourglass busy;
        Database db = Database::Open(path, true, false);
        // Declared after the database and before the recordset, so that on leaving the block,
        // normally or by an exception, the recordset goes first, then the transaction, then the
        // database. Moving it above db would leave the guard alive after its database.
        TransactionGuard tx(title, Files.RunFileName);
        for (const TableDef& def : RunTableDefs()) db.CreateTable(def);
        Recordset run = db.OpenTable("Run");
        // No field is set between AddNew and Update: the aim is just that the record exists.
        // DataRun saves into the one record of table Run, so a run without it would have nothing
        // to load or to save into.
        run.AddNew();
        run.Update();
        // FileInfo is shared program state, not a column of this database. It is set before
        // FileInfoAddTable so that the value for this run is in place when the file information is
        // written.
        FileInfo.FileDatabaseExclusive = ProgramData.RunDatabaseExclusive;
        FileInfoAddTable(db, DatabaseKind::Run, ProgramData.ProgramVersion);
        // Reached only when the tables, the Run record and the file information have all gone
        // through. An exception from any step above leaves the block without committing.
        tx.Commit();
    });
}

// Carries out the given writes, in list order, on the database at path, as one unit. The tables
// they use must be there already, as DataBuildNewFile creates them. An empty list opens the
// database and commits a transaction with nothing in it.
void DataStoreNewFile(const std::string& path, const std::vector<RunFileWrite>& writes) {
    static constexpr std::string_view title = "DataOpenNewFile";
    RunTimeGuard(title, [&] {
        Hourglass busy;
        Database db = Database::Open(path, true, false);
        TransactionGuard tx(title, path);
        // Each write runs under its own procedure title, so a failure is reported under the name
        // of the part that failed, such as DataRun, and not under the common title. With three
        // writes where the second throws, the third is not run and Commit is not reached, so the
        // first is not kept by itself.
        for (const RunFileWrite& w : writes) RunTimeGuard(w.Procedure, [&] { w.Write(db); });
        tx.Commit();
    });
}

// Creates the run under fileName or fails without having put anything there: fileName is not
// written to until the last step. The steps must keep their order, since the scratch file has to
// exist before the build and the build has to be finished before the move.
void DataOpenNewFile(const std::string& fileName) {
    static constexpr std::string_view title = "DataOpenNewFile";
    std::error_code ec;
    // An early answer that spares building a run whose name is taken. It does not decide the
    // matter, because a file may appear while the run is being built; the final move settles that.
    // With the error code passed in, a path that cannot be examined gives false here in place of
    // an exception, and the work goes on to the steps below.
    if (std::filesystem::exists(fileName, ec))
        RunTimeGuard(title, [&] { throw DatabaseError("Database " + fileName + " already exists."); });
    // The whole run, its File record included, is built under a name only
    // this process uses, and takes its own name in one step that never
    // replaces a file: a crash leaves no half-made run, and of two
    // programs creating the same run one is refused.
    std::optional<ScratchFile> scratch;
    // The optional lets the scratch file be constructed inside the guard, so that a failure to
    // make it is reported under the title, and still live on for the two steps after it. A plain
    // local in the lambda would be destroyed as soon as the guard returned.
    RunTimeGuard(title, [&] { scratch.emplace(fileName); });
    // Not wrapped in a guard here, since DataBuildNewFile has its own with the same title.
    DataBuildNewFile(scratch->path());
    // By now DataBuildNewFile has returned and its local database, transaction and recordset are
    // gone, so the move does not take place with them still in use. If the build throws, this line
    // is not reached and no run appears under fileName.
    RunTimeGuard(title, [&] { scratch->MoveOntoNew(fileName); });
}

}  // namespace tarvelin
