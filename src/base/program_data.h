#pragma once
// The program's state with no run open: identity and modes, the constants of
// the analysis, the limits of the instrument interface, the vocabularies of
// the matrix-correction choices and of the x-ray line and edge names, and the
// run options a new run starts with. InitData puts all of it into its
// default state at start-up and whenever the program falls back to no run.

#include <cstdint>
#include <string>
#include <vector>

#include "base/grid.h"
#include "base/one_based.h"

namespace tarvelin {

struct ProgramDataState {
    float ProgramVersion = 6.09f;
    // The exclusive option passed whenever a database of that kind is opened.
    bool StandardDatabaseExclusive = true;
    bool RunDatabaseExclusive = true;
    bool SetupDatabaseExclusive = true;
    bool UserDatabaseExclusive = true;
    bool PositionDatabaseExclusive = true;
    bool XrayDatabaseExclusive = true;
    float NominalBeam = 0;
    // NominalBeam as the run file stores it, kept beside the current the
    // load divides from it, so that a save writes back what no edit changed.
    float StoredNominalBeam = 0;
    bool DebugZAFFlag = false;

    // Analysis constants.
    float MinimumStandardPercent = 0.1f;
    float NotAnalyzedValue = 1e-8f;
    float MinimumStdConcentration = 0.01f;
    float MaximumMANStandardPercent = 0.01f;
    std::int32_t DefaultMaxCount = 100000000;
    float ProcessTimerInterval = 1;

    // Limits of the configured instrument interface.
    float PHAVoltageRange = 10;
    float MinimumCountTime = 0.01f;
    float MaximumCountTime = 1000000;

    // Beam current units of the run: "nA", or "cps" on the maker's own
    // counter interface with a unit factor; the beam current format follows.
    std::string FaradayCurrentUnits = "nA";
    std::string FmtBeamCurrent = "####.000";

    std::string StandardDatabaseFile;
    std::string MACFile;  // the MAC table in use

    bool WelcomeWritten = false;  // the welcome lines appear once per program run
    friend bool operator==(const ProgramDataState&, const ProgramDataState&) = default;
};

inline ProgramDataState ProgramData;

// Captions of the matrix-correction choices and the line and edge names; the
// index is the value of the option that selects the entry.
struct VocabularyLists {
    FixedArray<std::string, 0, 10> IZAFNames;
    Array1<std::string, 9> IMIPNames;
    Array1<std::string, 4> IBSCNames;
    Array1<std::string, 7> IPHINames;
    Array1<std::string, 6> IZEDNames;
    FixedArray<std::string, 0, 9> IBKSNames;
    Array1<std::string, 15> IABSNames;
    Array1<std::string, 5> MACTypeNames;
    Array1<std::string, 4> IFLUNames;
    FixedArray<std::string, 0, 4> CorrectionFlagNames;
    Array1<std::string, 2> EmpiricalAlphaFlagNames;
    Array1<std::string, 7> XrayNames;  // 1..6 ka kb la lb ma mb, 7 no line
    Array1<std::string, 9> EdgeNames;  // k l1 l2 l3 m1 .. m5
};

inline VocabularyLists Vocabularies;

// The run options of the open run; with no run open, the options a new run
// starts with. Opening a run replaces them with the run's own.
struct RunOptionSet {
    using Int = std::int16_t;

    // Matrix-correction selection.
    Int EmpiricalAlphaFlag = 1;
    Int CorrectionFlag = 0;
    Int IBSC = 2;
    Int IMIP = 1;
    Int IPHI = 2;
    Int IABS = 9;
    Int IZED = 4;
    Int IBKS = 4;
    Int IFLU = 1;
    Int IZAF = 1;
    Int IELC = 0;

    bool UseMACFlag = false;
    bool UseAPFFlag = false;
    bool UseInterfFlag = false;
    bool UseVolElFlag = false;
    bool UseMANAbsFlag = true;
    bool UseDetailedFlag = true;
    bool UseDriftFlag = true;
    bool UseOffPeakElementsForMANFlag = false;
    bool UseMANOnOffPeakElementsFlag = false;
    bool UseBeamDriftCorrectionFlag = true;
    bool UseDeadtimeCorrectionFlag = true;
    Int AcquisitionOrderFlag = 0;
    Int AcquisitionMotionFlag = 0;
    bool ReturnToOnPeakFlag = true;
    bool UseQuickStandardsFlag = false;
    Int PeakCenterMethodFlag = 0;
    bool PeakCenterPreScanFlag = false;
    bool SyncSpecMotionBeamBlankFlag = false;
    bool StdUnkMeasureFaradayFlag = true;
    bool WavescanMeasureFaradayFlag = false;
    bool AbsorbedCurrentMeasureFlag = false;
    bool AcquireEDSWeightPercentsFlag = false;
    bool UseAutomatedPHAControlFlag = false;
    bool LoadStdDataFromFileSetupFlag = true;
    Int AutomateNewSampleBasisFlag = 0;
    bool UseConfirmDuringAcquisition = true;
    float InterfLifPeakWidth = 0;
    float InterfMinimumOverlap = 0;
    float InterfPHADiscrimination = 0;
    float InterfSearchRange = 0;
    Int FiducialSetNumber = 0;
    Int SetupNumber = 0;
    Int FileSetupNumber = 0;
    Int MultipleSetupCount = 0;
    std::vector<Int> MultipleSetupNumbers;  // entries 1..MultipleSetupCount at [0..]
    std::string FileSetupName;
    bool UpdateAlphaFactorsFlag = true;
    Int StageBitMapIndex = 0;
    // The stage step in X during scans and peaking: kept while the program
    // runs, never stored in a run.
    bool UseWavescanXIncrement = false;
    bool UsePeakingXIncrement = false;
    float WavescanXIncrementSize = 0;       // microns
    float WavescanXIncrementInterval = 10;  // seconds
    bool UseAutoFocusFlag = false;
    bool UseOxygenFromHalogensCorrection = false;
    bool UseZeroPointCalibrationCurveFlag = false;
    bool CalculateElectronandXrayRanges = false;
    bool AutomatePaused = false;
    Array1<Int, 9> SlitSizeIndexes = Ones();
    Array1<Int, 9> SlitPositionIndexes = Ones();
    Array1<Int, 9> DetectorModeIndexes = Ones();
    bool UseAutomaticFormatForResultsFlag = false;
    Int UseAutomaticFormatForResultsType = 0;
    Int UseAPFOption = 0;
    Int ExcelMethodOption = 0;
    // Neither the settings file nor the program data sets these; loading a
    // run resets them before it reads them, so that a run too old to store
    // them does not inherit the previous run's choice.
    bool UseAlternatingOnAndOffPeakAcquisition = false;
    bool UseChargeBalanceCalculation = false;
    bool UseBeamDeflection = false;
    bool UseAggregateIntensitiesFlag = false;

    static Array1<Int, 9> Ones() {
        Array1<Int, 9> a;
        a.fill(1);
        return a;
    }
    friend bool operator==(const RunOptionSet&, const RunOptionSet&) = default;
};

inline RunOptionSet RunOptions;

// Mean-atomic-number drift of one analysis: [channel 1..40, MAN standard 1..16,
// standardization 1..30] counts and times, [channel, MAN standard] set counts.
// Each analysis keeps its own (StandardDriftArrays).
struct MANDriftArrays {
    Grid3<float> MANStdCounts;
    Grid3<double> MANStdTimes;
    Grid2<std::int16_t> MANStdSetCounts;
};

// Puts the program into its default state with no run open and reads the
// configuration tables; a table or data file that fails its check ends the
// program (EndProgram). Fails (Abort) only when the standard lists cannot be reset.
void InitData();

// Sets the captions of the matrix-correction choices and the line and edge names.
void InitVocabularies();

// Ends the program when a data file it cannot create is missing.
void InitCheckFiles();

}  // namespace tarvelin
