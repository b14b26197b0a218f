/*
 * Creates run files with DataOpenNewFile and checks what is in the file and what else the creation
 * leaves in the folder. The usual path is to create the run in the fixture's folder, open it again
 * through Database and compare its tables, columns, indexes and records with lists written out
 * here. The refusal tests look instead at the Abort, the message box and the folder listing.
 * Creation reads and updates the global FileInfo and leaves Transactions with nothing pending. The
 * last tests put scratch files in the way and let several processes compete for one name.
 */
#include "database/run_schema.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "base/errors.h"
#include "crash_helpers.h"
#include "database/file_info.h"
#include "database/transactions.h"
#include "database_fixture.h"

namespace tarvelin {
namespace {

// The tests compare the whole folder listing with an exact list, so a test that writes a further
// file into the folder must also add it to the names it expects.
class RunSchemaTest : public test::DatabaseTest {
protected:
    std::string run() const { return folder() + "RUN1.MDB"; }
    // Lists the names directly inside the folder, subfolders included but not entered. A directory
    // is read in no particular order, so the names are sorted by byte value before tests compare
    // them: capitals come before small letters.
    std::vector<std::string> FolderFiles() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(folder())) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// Creation works through a scratch file, so the folder listing matters as much as the contents:
// the finished run has to be the only name left.
TEST_F(RunSchemaTest, NewRunHasItsTablesInOrderAndOneEmptyRunRecord) {
    DataOpenNewFile(run());
    EXPECT_TRUE(op().boxes.empty());
    EXPECT_EQ(Transactions.TransactionPendingFlag, 0);
    EXPECT_EQ(FolderFiles(), std::vector<std::string>{"RUN1.MDB"});  // no scratch file left
    Database db = Database::Open(run(), true, true);
    // Vectors compare element by element, so a table created in another place fails here even when
    // the set of tables is right.
    EXPECT_EQ(db.TableNames(),
              (std::vector<std::string>{"Run", "Sample", "Line", "Element", "Count", "MAN", "Digitize", "Empirical",
                                        "Current", "Motor", "Fiducial", "EDS", "Alpha", "SamSetup", "Standard",
                                        "Volatile", "Multiple", "Inte", "Coefficient", "Virtual", "Crystal",
                                        "File"}));
    // The one Run record has to exist from the start, because the run options are saved by editing
    // it; with the record deleted, DataRun(2) ends in "No current record." Its columns are all
    // Null until that first save.
    Recordset rs = db.OpenTable("Run");
    // Stops the test here if the count is wrong, since the loop below reads from the current
    // record.
    ASSERT_EQ(rs.RecordCount(), 1);
    for (const auto& f : db.Fields("Run")) EXPECT_TRUE(rs.Get(f.Name).IsNull()) << f.Name;
    for (const auto& name : db.TableNames()) {
        // These two tables hold a record from the creation on; the others must start empty.
        if (name == "Run" || name == "File") continue;
        EXPECT_EQ(db.OpenTable(name).RecordCount(), 0) << name;
    }
}

// The file record is filled from the global FileInfo, so title and user have to be set before
// DataOpenNewFile is called. Creation also works the other way and sets FileType in memory, which
// the last check reads.
TEST_F(RunSchemaTest, TheFileRecordIsPartOfTheNewRun) {
    FileInfo.FileTitle = "Garnets";
    FileInfo.FileUserName = "Ada";
    DataOpenNewFile(run());
    Database db = Database::Open(run(), true, true);
    const auto names = db.TableNames();
    // Has to be an ASSERT: back() on an empty list is undefined. The 22 are the 21 run tables and
    // File, which comes last.
    ASSERT_EQ(names.size(), 22u);
    EXPECT_EQ(names.back(), "File");
    Recordset file = db.OpenTable("File");
    ASSERT_EQ(file.RecordCount(), 1);
    EXPECT_EQ(file.Text("Type"), "TARVELIN");
    // An exact comparison of floating-point numbers holds here because the version is written to
    // and read from a single without any arithmetic in between.
    EXPECT_EQ(file.Single("Version"), ProgramData.ProgramVersion);
    EXPECT_EQ(file.Text("Title"), "Garnets");
    EXPECT_EQ(file.Text("User"), "Ada");
    EXPECT_EQ(FileInfo.FileType, "TARVELIN");
}

// Samples at least one column from each run table and checks the table's column count beside it.
// Unlike the full listing in the next test, it also checks the size reported for columns that are
// not text, which must be 0.
TEST_F(RunSchemaTest, ColumnsKeepTheirTypesAndSizes) {
    DataOpenNewFile(run());
    Database db = Database::Open(run(), true, true);
    struct Case {
        const char* table;
        // The count belongs to the table, not to the column, so tables with several cases repeat
        // it; adding a column to Run means changing 75 in both of its rows.
        std::size_t columns;
        const char* column;
        FieldType type;
        // Length in characters for Text, 0 for the other types.
        int size;
    } cases[] = {
        {"Run", 75, "FaradayCurrentUnits", FieldType::Text, 8},
        {"Run", 75, "ColumnConditionString", FieldType::Text, 64},
        {"Sample", 47, "FileSetupNames", FieldType::Text, 128},
        {"Sample", 47, "Descriptions", FieldType::Text, 255},
        {"Element", 65, "2d", FieldType::Single, 0},
        {"Element", 65, "LastMaxCount", FieldType::Long, 0},
        {"Element", 65, "Crystal", FieldType::Text, 12},
        {"Element", 65, "DetectorMode", FieldType::Text, 32},
        {"Line", 11, "DateTime", FieldType::Date, 0},
        {"Count", 13, "UnknownMaxCount", FieldType::Long, 0},
        {"EDS", 4, "WeightPercent", FieldType::Single, 0},
        {"Inte", 7, "InteInteOrder", FieldType::Integer, 0},
        {"Multiple", 3, "MultipleSetupNumbers", FieldType::Integer, 0},
        {"Current", 42, "CurMaximumPeakAttempt", FieldType::Single, 0},
        {"Current", 42, "CurUnknownMaxCount", FieldType::Long, 0},
        {"Standard", 2, "StandardName", FieldType::Text, 64},
        {"Crystal", 3, "CryName", FieldType::Text, 12},
        {"Motor", 4, "MotUnitsToAngstromMicron", FieldType::Single, 0},
        {"Coefficient", 6, "CoeCoefficient3", FieldType::Single, 0},
        {"Empirical", 6, "EmpString", FieldType::Text, 48},
        {"MAN", 7, "MANCrystal", FieldType::Text, 12},
        {"Volatile", 7, "VolatileDateTime", FieldType::Date, 0},
        {"Virtual", 17, "VirIntensity", FieldType::Single, 0},
        {"Fiducial", 7, "FidDescription", FieldType::Text, 64},
        {"SamSetup", 2, "SetupRowDescription", FieldType::Text, 64},
        {"Digitize", 6, "StageW", FieldType::Single, 0},
        {"Alpha", 12, "Absorber", FieldType::Text, 2},
    };
    for (const auto& c : cases) {
        const auto fields = db.Fields(c.table);
        EXPECT_EQ(fields.size(), c.columns) << c.table;
        // The comparison is exact, letter case included, although the engine finds a column under
        // other capitals too. Names here must be spelled as the schema spells them.
        auto it = std::find_if(fields.begin(), fields.end(), [&](const FieldDef& f) { return f.Name == c.column; });
        // Stops before the iterator is used: at the end of the list there is no field to read Type
        // and Size from.
        ASSERT_NE(it, fields.end()) << c.table << "." << c.column;
        EXPECT_EQ(it->Type, c.type) << c.table << "." << c.column;
        EXPECT_EQ(it->Size, c.size) << c.table << "." << c.column;
    }
}

// Every run table's columns in their order with their types, as the run file
// layout gives them: a column moved, swapped, retyped or resized shows here.
// Types: I Integer, L Long, S Single, D Date, Tn Text of n characters.
TEST_F(RunSchemaTest, EveryTableHasItsColumnsInOrderWithTheirTypes) {
    DataOpenNewFile(run());
    Database db = Database::Open(run(), true, true);
    // Each column is written as name, colon, type code and one space, and the last column has its
    // space too, because the loop below appends one after every field. A new column has to be
    // entered here at its own position, and the table's count raised in
    // ColumnsKeepTheirTypesAndSizes. Capitals count: "Nominalbeam" and "VirFitintensity2" are the
    // stored spellings.
    const std::pair<const char*, const char*> tables[] = {
        {"Run",
         "IABS:I IZED:I IBSC:I IMIP:I IPHI:I IFLU:I MACTypeFlag:I CorrectionFlag:I EmpiricalAlphaFlag:I "
         "Nominalbeam:S FaradayCountTime:S AutomateConfirmDelay:S FaradayCountsToCurrentFactor:S "
         "AcquisitionOrderFlag:I AcquisitionMotionFlag:I ReturnToOnPeakFlag:I SpecBacklashFlag:I "
         "StageStdBacklashFlag:I StageUnkBacklashFlag:I StageWavBacklashFlag:I PeakCenterMethodFlag:I "
         "PeakCenterPreScanFlag:I SyncSpecMotionBeamBlankFlag:I StdUnkMeasureFaradayFlag:I "
         "WavescanMeasureFaradayFlag:I AbsorbedCurrentMeasureFlag:I DefaultBlankBeamFlag:I AutoAnalyzeFlag:I "
         "UseAutomatedPHAControlFlag:I AcquireEDSWeightPercentsFlag:I AcquireEDSWeightPercentsUseFlag:I "
         "PeakOnAssignedStandardsFlag:I UseQuickStandardsFlag:I StandardPointsToAcquire:I UseMACFlag:I "
         "UseAPFFlag:I UseVolElFlag:I UseMANAbsFlag:I UseInterfFlag:I UseDetailedFlag:I UseDriftFlag:I "
         "UseOffPeakElementsForMANFlag:I UseMANOnOffPeakElementsFlag:I UseBeamDriftCorrectionFlag:I "
         "DefaultTakeOff:S DefaultKiloVolts:S DefaultBeamCurrent:S DefaultBeamSize:S "
         "UseDeadtimeCorrectionFlag:I DeadtimeCorrectionType:I UseAutoFocusFlag:I AutoFocusStyle:I "
         "AutoFocusInterval:I AutomateNewSampleBasisFlag:I LoadStdDataFromFileSetupFlag:I "
         "UseAutomaticFormatForResultsFlag:I PrintAnalyzedAndSpecifiedOnSameLineFlag:I "
         "CalculateElectronandXrayRanges:I UseOxygenFromHalogensCorrection:I "
         "UseAlternatingOnAndOffPeakAcquisition:I ColumnConditionMethod:I ColumnConditionString:T64 "
         "FaradayCurrentUnits:T8 UseChargeBalanceCalculation:I UseZeroPointCalibrationCurveFlag:I "
         "UseBeamDeflection:I UseAutomaticFormatForResultsType:I UseAPFOption:I NumberofFixedSpecs:I "
         "NumberofTunableSpecs:I ExcelMethodOption:I UseAggregateIntensitiesFlag:I IBKS:I IZAF:I IELC:I ",
        },
        {"Sample",
         "RowOrder:I Numbers:I Sets:I Types:I SetupNumbers:I Names:T64 FileSetupNames:T128 Descriptions:T255 "
         "KiloVolts:S TakeOffs:S BeamCurrents:S BeamSizes:S OxideOrElementals:I DisplayAsOxideFlags:I "
         "AtomicPercentFlags:I FormulaElements:T2 DifferenceElements:T2 StoichiometryElements:T2 "
         "RelativeElements:T2 RelativeToElements:T2 FormulaRatios:S StoichiometryRatios:S RelativeRatios:S "
         "MineralFlags:I DetectionLimitsFlags:I EDSWeightPercentsFlags:I EDSWeightPercentsUseFlags:I "
         "FiducialSetNumbers:I BeamDeflectionFlags:I Magnification:S BeamCenterX:S BeamCenterY:S "
         "BeamCenterZ:S BeamCenterW:S BeamXSize:S BeamYSize:S FileSetupNumbers:I VolatileAcquisitionTypes:I "
         "ColumnConditionMethods:I ColumnConditionStrings:T64 CombinedConditionsFlag:I "
         "WavescanAcquisitionTypes:I IntegratedIntensitiesUseFlags:I DifferenceElementFlags:I "
         "StoichiometryElementFlags:I FormulaElementFlags:I RelativeElementFlags:I ",
        },
        {"Line",
         "LineToRow:I LineOrder:I Number:I Status:I OnBeamCount:S HiBeamCount:S DateTime:D StageX:S StageY:S "
         "StageZ:S StageW:S ",
        },
        {"Element",
         "ElementToRow:I ElementOrder:I Motor:I Order:I Symbol:T2 Xray:T2 Crystal:T12 2d:S K:S OnPeak:S "
         "HiPeak:S LoPeak:S NumCat:I NumOxd:I StdAssign:I BackgroundType:I ElmOffPeakCorrectionType:I "
         "DeadTime:S ElmPercent:S BackgroundExponentialBase:S BackgroundSlopeHighCoefficient:S "
         "BackgroundSlopeLowCoefficient:S BackgroundPolynomialCoefficient1:S "
         "BackgroundPolynomialCoefficient2:S BackgroundPolynomialCoefficient3:S IntfElement1:T2 "
         "IntfElement2:T2 IntfElement3:T2 IntfElement4:T2 IntfStd1:I IntfStd2:I IntfStd3:I IntfStd4:I "
         "BaseLine:S Window:S Gain:S Bias:S InteDiffMode:I VolatileCorrectionUnks:I "
         "EDSWeightPercentsElementFlag:I LastCountFactor:S ColumnConditionMethodArray:I LastOnCountTime:S "
         "LastHiCountTime:S LastLoCountTime:S LastWaveCountTime:S LastPeakCountTime:S LastQuickCountTime:S "
         "LastMaxCount:L TakeoffArray:S KilovoltsArray:S BeamCurrentArray:S BeamSizeArray:S "
         "ColumnConditionStringArray:T64 DetectorSlitSize:T32 DetectorSlitPosition:T32 DetectorMode:T32 "
         "IntegratedIntensitiesUseIntegratedFlag:I AtomicCharge:S IntegratedIntensitiesInitialStepSize:S "
         "IntegratedIntensitiesMinimumStepSize:S SpecifiedAreaPeakFactor:S StdAssignsFlag:I "
         "DisableQuantFlag:I DisableAcqFlag:I ",
        },
        {"Count",
         "CountToRow:I LineOrder:I ElementOrder:I UnknownCountFactor:S OnCount:S HiCount:S LoCount:S "
         "OnCountTime:S HiCountTime:S LoCountTime:S OnBeamCountsArray:S HiBeamCountsArray:S UnknownMaxCount:L ",
        },
        {"MAN",
         "MANSymbol:T2 MANXray:T2 MANCrystal:T12 MANMotor:I MANStdAssign:I MANLinearFitOrder:I "
         "MANAbsCorFlag:I ",
        },
        {"Digitize",
         "DigitizeToRow:I DigitizeOrder:I StageX:S StageY:S StageZ:S StageW:S ",
        },
        {"Empirical",
         "EmpType:I EmpEmitter:I EmpXray:I EmpAbsorber:I EmpValue:S EmpString:T48 ",
        },
        {"Current",
         "CurSymbol:T2 CurXray:T2 CurCrystal:T12 CurOnCountTime:S CurHiCountTime:S CurLoCountTime:S "
         "CurPeakCountTime:S CurWaveCountTime:S CurQuickCountTime:S CurUnknownMaxCount:L CurMotor:I "
         "CurUnknownCountFactor:S CurOrderNumber:I CurStdBackgroundType:I CurUnkBackgroundType:I CurOnPeak:S "
         "CurHiPeak:S CurLoPeak:S CurDeadTime:S CurBaseline:S CurWindow:S CurGain:S CurBias:S "
         "CurInteDiffMode:I CurWaveScanPoint:I CurPeakScanPoint:I CurEDSWeightPercentsElementFlag:I "
         "CurWaveScanHiPeak:S CurWaveScanLoPeak:S CurPeakScanHiPeak:S CurPeakScanLoPeak:S "
         "CurPeakingStartSize:S CurPeakingStopSize:S CurMinimumPeakToBackground:S CurMinimumPeakCount:S "
         "CurMaximumPeakAttempt:S CurDetectorSlitSize:T32 CurDetectorSlitPosition:T32 CurDetectorMode:T32 "
         "CurIntegratedIntensitiesUseIntegratedFlag:I CurIntegratedIntensitiesInitialStepSize:S "
         "CurIntegratedIntensitiesMinimumStepSize:S ",
        },
        {"Motor",
         "MotNumber:I MotHiLimit:S MotLoLimit:S MotUnitsToAngstromMicron:S ",
        },
        {"Fiducial",
         "FidSetNumber:I FidPointNumber:I FidXPosition:S FidYPosition:S FidZPosition:S FidWPosition:S "
         "FidDescription:T64 ",
        },
        {"EDS",
         "EDSToRow:I LineOrder:I ElementOrder:I WeightPercent:S ",
        },
        {"Alpha",
         "Type:I Emitter:T2 Xray:T2 Absorber:T2 TakeOff:S KiloVolts:S Constant:S Linear1:S Linear2:S "
         "Polynomial1:S Polynomial2:S Polynomial3:S ",
        },
        {"SamSetup",
         "SetupRowOrder:I SetupRowDescription:T64 ",
        },
        {"Standard",
         "StandardNumber:I StandardName:T64 ",
        },
        {"Volatile",
         "VolatileToRow:I VolatileLineOrder:I VolatileElementOrder:I VolatileOrder:I VolatileOnCount:S "
         "VolatileOnTime:S VolatileDateTime:D ",
        },
        {"Multiple",
         "MulToRow:I MulOrder:I MultipleSetupNumbers:I ",
        },
        {"Inte",
         "InteToRow:I InteLineOrder:I InteElementOrder:I InteInteOrder:I InteIntensities:S IntePositions:S "
         "InteCountTimes:S ",
        },
        {"Coefficient",
         "CoeMode:I CoeMotor:I CoeCrystal:I CoeCoefficient1:S CoeCoefficient2:S CoeCoefficient3:S ",
        },
        {"Virtual",
         "VirElement:I VirXray:I VirMotor:I VirCrystal:I VirStandard:I VirTakeoff:S VirKilovolts:S "
         "VirFitElement1:I VirFitElement2:I VirFitIntensity1:S VirFitintensity2:S VirFitStandard1:I "
         "VirFitStandard2:I VirKRatio:S VirFitKRatio1:S VirFitKRatio2:S VirIntensity:S ",
        },
        {"Crystal",
         "CryMotor:I CryIndex:I CryName:T12 ",
        },
    };
    // Gives the code used in the table above. Only Text carries its size: CryName, a Text of 12,
    // becomes "T12", and the loop turns it into "CryName:T12 ".
    auto typeCode = [](const FieldDef& f) -> std::string {
        switch (f.Type) {
        case FieldType::Integer: return "I";
        case FieldType::Long: return "L";
        case FieldType::Single: return "S";
        case FieldType::Date: return "D";
        case FieldType::Text: return "T" + std::to_string(f.Size);
        }
        // A type outside the list gives a mark that no expected string contains, so the comparison
        // fails and shows which column it was.
        return "?";
    };
    for (const auto& [table, columns] : tables) {
        std::string actual;
        // Builds one string for the whole table, so that a single comparison covers names, order,
        // types and text sizes, and a failure prints both layouts in full.
        for (const auto& f : db.Fields(table)) actual += f.Name + ":" + typeCode(f) + " ";
        EXPECT_EQ(actual, columns) << table;
    }
    // The loop visits only the tables it knows; this count catches a table added to the schema
    // without a row above.
    EXPECT_EQ(db.TableNames().size(), std::size(tables) + 1);  // and the File table
}

// Sample is indexed by a primary key on RowOrder, one record to a row. The row indexes of the
// other tables are not unique, since many lines, elements or counts belong to the same sample row.
// Line has a second, unique index on Number.
TEST_F(RunSchemaTest, IndexesAreThoseOfTheSampleTables) {
    DataOpenNewFile(run());
    Database db = Database::Open(run(), true, true);
    struct Case {
        const char* table;
        const char* index;
        const char* column;
        bool primary, unique;
    } cases[] = {
        {"Sample", "Sample Rows", "RowOrder", true, true},   {"Line", "Line Numbers", "Number", false, true},
        {"Line", "Line Rows", "LineToRow", false, false},    {"Element", "Element Rows", "ElementToRow", false, false},
        {"Count", "Count Rows", "CountToRow", false, false}, {"EDS", "EDS Rows", "EDSToRow", false, false},
        {"Inte", "Inte Rows", "InteToRow", false, false},
    };
    // Adds up the indexes of all tables. The total of 7 catches an index too many, anywhere in the
    // file; the loop below catches one that is missing or defined differently.
    std::size_t total = 0;
    for (const auto& name : db.TableNames()) total += db.Indexes(name).size();
    EXPECT_EQ(total, std::size(cases));
    for (const auto& c : cases) {
        const auto list = db.Indexes(c.table);
        auto it = std::find_if(list.begin(), list.end(), [&](const IndexDef& x) { return x.Name == c.index; });
        // The checks below read through the iterator, so a missing index must end the test here.
        ASSERT_NE(it, list.end()) << c.index;
        EXPECT_EQ(it->Field, c.column);
        EXPECT_EQ(it->Primary, c.primary) << c.index;
        EXPECT_EQ(it->Unique, c.unique) << c.index;
    }
}

// Shows the unique index "Line Numbers" at work, not just its definition. The test calls the
// engine directly, so the failure arrives as a DatabaseError and not as the Abort and message box
// that DataOpenNewFile ends in.
TEST_F(RunSchemaTest, TheEngineRefusesASecondLineWithTheSameNumber) {
    DataOpenNewFile(run());
    // The last argument is false here and in the next test, the two that write to the run after
    // opening it; the tests that only read pass true.
    Database db = Database::Open(run(), true, false);
    auto add = [&](int row, int order, int number) {
        Recordset rs = db.OpenTable("Line");
        rs.AddNew();
        rs.Set("LineToRow", row);
        rs.Set("LineOrder", order);
        rs.Set("Number", number);
        rs.Update();
    };
    add(1, 1, 1);
    add(1, 2, 2);  // same sample row, another number
    // Row 2 and order 1 are a new pair, but number 2 is taken by the second line, so the number
    // alone causes the refusal. The count below shows that the refused record was not kept.
    EXPECT_THROW(add(2, 1, 2), DatabaseError);
    EXPECT_EQ(db.OpenTable("Line").RecordCount(), 2);
}

// Seven of the names differ from the schema in capitals only, such as TakeOffArray for the stored
// TakeoffArray, and must reach the same column for writing and for reading. The last two are
// spelled as stored and check the value instead.
TEST_F(RunSchemaTest, ColumnsAnswerToTheirOtherSpellings) {
    DataOpenNewFile(run());
    Database db = Database::Open(run(), true, false);
    struct Case {
        const char* table;
        const char* spelled;
        // Each value can be held exactly by a single, 1234.5 and 40000.5 included, so the
        // comparison after the round trip can be exact. DeadTimeCorrectionType is an Integer
        // column and takes the whole number 2.
        float value;
    } cases[] = {
        {"Element", "TakeOffArray", 40.0f},       {"Element", "KiloVoltsArray", 15.0f},
        {"Run", "NominalBeam", 30.0f},            {"Run", "DeadTimeCorrectionType", 2.0f},
        {"Run", "DefaultKilovolts", 20.0f},       {"Virtual", "VirFitIntensity2", 1234.5f},
        {"Virtual", "VirFitKratio1", 0.25f},      {"Current", "CurMaximumPeakAttempt", 5.0f},
        {"Inte", "InteIntensities", 40000.5f},    // above 32767 and fractional
    };
    for (const auto& c : cases) {
        Recordset rs = db.Select(std::string("SELECT ") + c.table + ".* FROM " + c.table);
        // A table is given a record the first time it comes up and that record is edited
        // afterwards. Run has its record from the creation, so it is edited from its first case
        // on. Each table therefore stays at one record, and the read below finds the one just
        // written.
        if (rs.RecordCount() == 0) {
            rs.AddNew();
        } else {
            rs.Edit();
        }
        rs.Set(c.spelled, c.value);
        rs.Update();
        // Reads through a newly opened recordset, so the value comes from the table and not from
        // the recordset that wrote it.
        Recordset back = db.OpenTable(c.table);
        EXPECT_EQ(back.Single(c.spelled), c.value) << c.table << "." << c.spelled;
    }
    // Three cases write to Run; a count of 1 shows that they changed its record and added none.
    EXPECT_EQ(db.OpenTable("Run").RecordCount(), 1);
}

// The file in the way is plain text, not a database, so the refusal must rest on the name being
// taken. Its contents are compared afterwards, and the listing shows that no scratch file stayed
// beside it.
TEST_F(RunSchemaTest, AnExistingFileIsRefusedAndKept) {
    WriteFile("RUN1.MDB", "old run");
    EXPECT_THROW(DataOpenNewFile(run()), Abort);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "DataOpenNewFile");
    EXPECT_EQ(op().boxes[0].style, 16);
    EXPECT_NE(op().boxes[0].text.find("already exists"), std::string::npos);
    EXPECT_EQ(ReadFile("RUN1.MDB"), "old run");
    EXPECT_EQ(FolderFiles(), std::vector<std::string>{"RUN1.MDB"});
}

// The folder "nowhere" does not exist, so creation fails with nothing to write into. The listing
// would show the subfolder as well, so an empty one proves that creation did not make it.
TEST_F(RunSchemaTest, AFailedCreationLeavesNothingBehind) {
    const std::string inMissingFolder = folder() + "nowhere/RUN2.MDB";
    EXPECT_THROW(DataOpenNewFile(inMissingFolder), Abort);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "DataOpenNewFile");
    EXPECT_TRUE(FolderFiles().empty());
    // The flag is global to the program: left set by a failed creation, it would still be set for
    // whatever runs next.
    EXPECT_EQ(Transactions.TransactionPendingFlag, 0);
}

// Scratch files left by programs that stopped are cleared away by the next
// creation in their folder, with the journal of a write they were killed in;
// one that a running program holds is left alone, journal and all.
TEST_F(RunSchemaTest, LeftoverScratchFilesAreRemovedOnlyWhenNobodyHoldsThem) {
    // The leftovers carry the names of other runs, so clearing goes by folder and not by the run
    // being created. One has a number before ".scratch" and one has none; both forms must go.
    WriteFile("OLD.MDB.4242.scratch", "half a run");
    WriteFile("OLD.MDB.4242.scratch-journal", "its unfinished write");
    WriteFile("OLDER.MDB.scratch", "half a run");
    WriteFile("notes.txt", "keep");
    // Stays in scope until the test ends, so the file is still held while DataOpenNewFile clears
    // the folder.
    test::HeldFile live(folder() + "LIVE.MDB.77.scratch");
    WriteFile("LIVE.MDB.77.scratch-journal", "a write under way");
    DataOpenNewFile(run());
    // In the sorted listing "notes.txt" comes last, since small letters follow capitals, and a
    // name comes before the same name with "-journal" added.
    EXPECT_EQ(FolderFiles(), (std::vector<std::string>{"LIVE.MDB.77.scratch", "LIVE.MDB.77.scratch-journal",
                                                       "RUN1.MDB", "notes.txt"}));
}

// Programs creating the same run at the same moment: exactly one succeeds and
// its run is whole; no creation replaces another's file.
TEST_F(RunSchemaTest, OfTwoCreatorsOfTheSameRunOneIsRefused) {
    constexpr int creators = 4;
    // Each round uses a new name, because the run created in one round would make every creator of
    // the next be refused.
    for (int round = 1; round <= 5; ++round) {
        const std::string path = folder() + "RACE" + std::to_string(round) + ".MDB";
        // The pipe is a starting gate and carries no data. A read on it blocks while any process
        // holds the write end open, and returns 0 once the last copy is closed.
        int start[2];
        ASSERT_EQ(::pipe(start), 0);
        std::vector<pid_t> children;
        for (int i = 0; i < creators; ++i) {
            const pid_t pid = ::fork();
            // The child closes its own copy of the write end first; keeping it would leave its
            // read, and those of the others, waiting for ever. It leaves through _exit, so it
            // neither returns into the loop to fork again nor runs the test program's cleanup a
            // second time.
            if (pid == 0) {
                ::close(start[1]);
                char go;
                [[maybe_unused]] auto got = ::read(start[0], &go, 1);  // all start together
                // The exit code is all that the parent learns, as boxes and globals changed in a
                // child stay in that child's memory. 0 means created, 1 refused with Abort, and 2
                // any other exception, which counts as neither below and so fails the sums.
                int code = 2;
                try {
                    DataOpenNewFile(path);
                    code = 0;
                } catch (const Abort&) {
                    code = 1;
                } catch (...) {
                }
                ::_exit(code);
            }
            children.push_back(pid);
        }
        ::close(start[0]);
        ::close(start[1]);  // releases every creator at once
        // Every child is waited for before the file is opened, so no creator is still at work on
        // it. With four creators the sums must be 1 and 3.
        int created = 0, refused = 0;
        for (pid_t pid : children) {
            int status = 0;
            ::waitpid(pid, &status, 0);
            // A child ended by a signal has no exit code to read, so this has to hold before
            // WEXITSTATUS is used.
            ASSERT_TRUE(WIFEXITED(status));
            created += WEXITSTATUS(status) == 0;
            refused += WEXITSTATUS(status) == 1;
        }
        EXPECT_EQ(created, 1) << round;
        EXPECT_EQ(refused, creators - 1) << round;
        // The winner's run has to be complete although the others were trying at the same time:
        // all 22 tables, with the record in File, the last of them.
        Database db = Database::Open(path, true, true);
        EXPECT_EQ(db.TableNames().size(), 22u);
        EXPECT_EQ(db.OpenTable("File").Text("Type"), "TARVELIN");
    }
    // Looks for the word anywhere in the name, so journals of scratch files are caught too, from
    // the refused creators as well as the successful ones.
    for (const auto& name : FolderFiles()) EXPECT_EQ(name.find("scratch"), std::string::npos) << name;
}

}  // namespace
}  // namespace tarvelin
