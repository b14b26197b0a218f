/*
 * Brings the program's shared state to its starting values and loads the hardware and element
 * tables. InitData drives the rest: it resets modes and file names, sets the correction defaults
 * and option names, checks for the required files, reads the tables, then checks the Faraday cup
 * position and builds the run options. The steps hand results on through globals such as Settings,
 * Files, RunOptions and ProgramData rather than through arguments, so their order matters.
 * Settings and Files are read from the first steps on and have to be filled before the call.
 */
#include <filesystem>
#include <sstream>

#include "base/config_readers.h"
#include "base/config_tables.h"
#include "base/errors.h"
#include "base/files.h"
#include "base/format_strings.h"
#include "base/globals.h"
#include "base/hardware_lookups.h"
#include "base/log.h"
#include "base/main_form.h"
#include "base/program_data.h"
#include "base/run_lists.h"
#include "base/sample_record.h"
#include "base/settings.h"
#include "base/table_reader.h"
#include "base/text.h"

namespace tarvelin {

namespace {

// The error_code overload does not throw on a file system error; such a path simply counts as
// absent, as does a directory.
bool FileExists(const std::string& name) {
    std::error_code ec;
    return std::filesystem::is_regular_file(name, ec);
}


// Reads one table with its reader; a table that cannot be opened ends the
// program with the system's text under InitData's name.
void ReadTable(const std::string& file, void (*reader)(TableReader&)) {
    // Only the opening runs under InitData's name. The reader runs outside that guard but still
    // inside OrEndProgram, so a refusal it makes is handled there too.
    OrEndProgram([&] {
        TableReader in = RunTimeGuard("InitData", [&] { return TableReader::Open(file); });
        reader(in);
    });
}

// Writes a missing table with its default contents.
void CreateTable(const std::string& file, void (*writer)(std::ostream&), const char* writerName) {
    OrEndProgram([&] {
        // The contents are built in memory first, so a writer that fails leaves no partly written
        // table behind.
        std::ostringstream out;
        writer(out);
        RunTimeGuard(writerName, [&] { WriteTableFile(file, out.str()); });
    });
}

// The numbers are positions in the name lists that InitVocabularies fills: IZAF 1 is
// "Armstrong/Love Scott (default)", IABS 9 the Armstrong/Packwood-Brown absorption, IBKS 4 the
// Love-Scott backscatter (that list starts at 0), and CorrectionFlag 0 the ZAF or Phi-Rho-Z
// calculations. Reordering a list changes what these defaults select.
void SetMatrixCorrectionDefaults() {
    auto& o = RunOptions;
    o.EmpiricalAlphaFlag = 1;
    o.CorrectionFlag = 0;
    o.IBSC = 2;
    o.IMIP = 1;
    o.IPHI = 2;
    o.IABS = 9;
    o.IZED = 4;
    o.IBKS = 4;
    o.IFLU = 1;
    o.IZAF = 1;
    o.IELC = 0;
}

// The options a new run starts with; the interference-search parameters and
// the bit map index survive where the defaults apply only to unset values.
void SetRunOptionDefaults() {
    const RunOptionSet kept = RunOptions;
    // Starting from a fresh set returns each option not assigned below to its own initial value.
    // The correction choices are therefore copied across one by one; a new option that should
    // survive needs a line here as well.
    RunOptionSet o;
    o.EmpiricalAlphaFlag = kept.EmpiricalAlphaFlag;
    o.CorrectionFlag = kept.CorrectionFlag;
    o.IBSC = kept.IBSC;
    o.IMIP = kept.IMIP;
    o.IPHI = kept.IPHI;
    o.IABS = kept.IABS;
    o.IZED = kept.IZED;
    o.IBKS = kept.IBKS;
    o.IFLU = kept.IFLU;
    o.IZAF = kept.IZAF;
    o.IELC = kept.IELC;
    o.PeakCenterMethodFlag = Settings.PeakCenterMethod;
    o.UseAutomatedPHAControlFlag = Settings.PHAHardwarePresent;
    // Zero stands for unset in these four: a kept peak width of 0 becomes 0.08, while a kept 0.05
    // stays 0.05.
    o.InterfLifPeakWidth = kept.InterfLifPeakWidth == 0 ? 0.08f : kept.InterfLifPeakWidth;
    o.InterfMinimumOverlap = kept.InterfMinimumOverlap == 0 ? 0.1f : kept.InterfMinimumOverlap;
    o.InterfPHADiscrimination = kept.InterfPHADiscrimination == 0 ? 4.0f : kept.InterfPHADiscrimination;
    o.InterfSearchRange = kept.InterfSearchRange == 0 ? 0.05f : kept.InterfSearchRange;
    // With bit maps configured the selection goes back to the first; with none the old index is
    // left as it was.
    o.StageBitMapIndex = Settings.StageBitMapCount > 0 ? 1 : kept.StageBitMapIndex;
    o.WavescanXIncrementSize = Settings.IncrementXForAdditionalPoints;
    RunOptions = o;

    Flags.SampleInProgress = false;
    Flags.WavescanInProgress = false;
    Flags.NominalBeamInProgress = false;
    Flags.AutomateInProgress = false;
    Flags.VolatileInProgress = false;
    Flags.QuickscanInProgress = false;
    // These fallbacks are written into Settings itself, so whatever reads the settings afterwards
    // sees 40, 15 and 30 in place of the zeros.
    if (Settings.DefaultTakeOff == 0) Settings.DefaultTakeOff = 40;
    if (Settings.DefaultKiloVolts == 0) Settings.DefaultKiloVolts = 15;
    if (Settings.DefaultBeamCurrent == 0) Settings.DefaultBeamCurrent = 30;
}

void SetInterfaceLimits() {
    auto& d = ProgramData;
    // The base range is 5 or 10 by interface type, and the hardware type test below may double it,
    // giving 10 or 20. Assigning the base anew on each call keeps the doubling from building up.
    d.PHAVoltageRange = Settings.InterfaceType == 5 || Settings.InterfaceType == 6 ? 5 : 10;
    const InterfaceCountLimits counted = CountLimitsOfInterface(Settings.InterfaceType);
    d.MinimumCountTime = counted.Least;
    d.MaximumCountTime = counted.Most;
    if (Settings.PHAHardwareType == 1) d.PHAVoltageRange *= 2;
    d.DefaultMaxCount = 100000000;
    // Counts per second are used only when both conditions hold: interface type 1 and a conversion
    // factor of exactly 1. Any other combination reads in nA.
    d.FaradayCurrentUnits =
        Settings.InterfaceType == 1 && Settings.FaradayCountsToCurrentFactor == 1 ? "cps" : "nA";
    // Chosen from the units just set, so it has to follow them.
    d.FmtBeamCurrent = std::string(d.FaradayCurrentUnits == "cps" ? Fmt8d1 : Fmt8d3);
}

// The Faraday cup position of the stage must lie within the stage limits,
// axis by axis, on the axes the stage has.
void CheckFaradayStagePosition() {
    if (!Settings.FaradayStagePresent) return;
    const std::int16_t motors[] = {Settings.XMotor, Settings.YMotor, Settings.ZMotor, Settings.WMotor};
    const char axes[] = {'X', 'Y', 'Z', 'W'};
    // With three stage motors X, Y and Z are checked and W is skipped; a stage with more than four
    // motors is still checked on these four axes only.
    const int axisCount = std::min<int>(4, Settings.NumberOfStageMotors);
    for (int k = 1; k <= axisCount; ++k) {
        // The local arrays count from 0 and the stored positions from 1, hence the shift by one.
        const int motor = motors[k - 1];
        const float position = Settings.FaradayStagePositions[k];
        // The default bound applies, the travel between the motor limits with both ends included
        // and no reading slack, since the cup position is one the stage is sent to. The guard is
        // there because MiscMotorTravel refuses a motor number outside its range.
        const bool inside =
            RunTimeGuard("InitData", [&] { return MiscMotorTravel(static_cast<std::int16_t>(motor)).Holds(position); });
        if (!inside)
            FailAndEnd("InitData", std::string("Faraday Cup ") + axes[k - 1] + " Stage Position out of range in " +
                                       Files.ProgramIniFile);
    }
}

}  // namespace

// Fills the name lists that numeric options index. Each loop carries its own bounds, so a name
// added to a list needs the loop's upper bound, and the room in the target array, raised with it.
void InitVocabularies() {
    auto& v = Vocabularies;
    const char* izaf[] = {"Select Individual Corrections",
                          "Armstrong/Love Scott (default)",
                          "Conventional Philibert/Duncumb-Reed",
                          "Heinrich/Duncumb-Reed",
                          "Love-Scott I",
                          "Love-Scott II",
                          "Packwood Phi(pz) (EPQ-91)",
                          "Bastin (original) Phi(pz)",
                          "Bastin PROZA Phi(pz) (EPQ-91)",
                          "Pouchou and Pichoir - Full",
                          "Pouchou and Pichoir - Simplified"};
    // This list starts at 0, because entry 0, "Select Individual Corrections", is a choice of its
    // own; names and indexes match without a shift.
    for (int i = 0; i <= 10; ++i) v.IZAFNames[i] = izaf[i];
    const char* imip[] = {"Mean Ionization of Berger-Seltzer",       "Mean Ionization of Duncumb-Da Casa",
                          "Mean Ionization of Ruste and Zeller",      "Mean Ionization of Springer",
                          "Mean Ionization of Wilson",                "Mean Ionization of Heinrich",
                          "Mean Ionization of Bloch (Love-Scott)",    "Mean Ionization of Armstrong (Springer-Berger)",
                          "Mean Ionization of Joy (Wilson-Berger)"};
    // Counts from 1, so the array is read one place back: IMIPNames[1] is the Berger-Seltzer text
    // at imip[0].
    for (int i = 1; i <= 9; ++i) v.IMIPNames[i] = imip[i - 1];
    const char* ibsc[] = {"Backscatter Coefficient of Heinrich", "Backscatter Coefficient of Love-Scott",
                          "Backscatter Coefficient of Pouchou and Pichoir",
                          "Backscatter Coefficient of Hungler-Kuchler (A-W Mod.)"};
    for (int i = 1; i <= 4; ++i) v.IBSCNames[i] = ibsc[i - 1];
    const char* iphi[] = {"Phi(pz) Equation of Reuter",
                          "Phi(pz) Equation of Love-Scott",
                          "Phi(pz) Equation of Riveros",
                          "Phi(pz) Equation of Pouchou and Pichoir",
                          "Phi(pz) Equation of Karduck and Rehbach",
                          "Phi(pz) Equation of August and Wernisch",
                          "Phi(pz) Equation of Packwood"};
    for (int i = 1; i <= 7; ++i) v.IPHINames[i] = iphi[i - 1];
    const char* ized[] = {"Stopping Power of Duncumb-Reed (FRAME)", "Stopping Power of Philibert and Tixier",
                          "Stopping Power (Numerical Integration)", "Stopping Power of Love-Scott",
                          "Stopping Power of Pouchou and Pichoir",  "Stopping Power of Phi(pz) Integration"};
    for (int i = 1; i <= 6; ++i) v.IZEDNames[i] = ized[i - 1];
    const char* ibks[] = {"No Backscatter (used for Packwood and Bastin original)",
                          "Backscatter of Duncumb-Reed (FRAME-I)",
                          "Backscatter of Duncumb-Reed (COR-II) and Heinrich",
                          "Backscatter of Duncumb-Reed (COR-II) and Heinrich",
                          "Backscatter of Love-Scott",
                          "Backscatter of Myklebust-I",
                          "Backscatter of Myklebust and Fiori (not implemented)",
                          "Backscatter of Pouchou and Pichoir",
                          "Backscatter of August, Razka and Wernisch",
                          "Backscatter of Springer"};
    // Ten entries from 0 to 9, unlike the neighbouring lists from 1: entry 0 is the "No
    // Backscatter" choice.
    for (int i = 0; i <= 9; ++i) v.IBKSNames[i] = ibks[i];
    const char* iabs[] = {"Absorption of Philibert (FRAME)",
                          "Absorption of Heinrich (Quadratic Anal. Chem.)",
                          "Absorption of Heinrich (Duplex 1989 MAS)",
                          "Absorption of Love-Scott (1983 J. Phys. D.)",
                          "Absorption of Sewell-Love-Scott (1985-I J. Phys. D.)",
                          "Absorption of Sewell-Love-Scott (1985-II J. Phys. D.)",
                          "Phi(pz) Absorption of Packwood-Brown 1982/XRS Alpha",
                          "Phi(pz) Absorption of Bastin 1984/XRS Alpha",
                          "Phi(pz) Absorption of Armstrong/Packwood-Brown 1981 MAS",
                          "Phi(pz) Absorption of Bastin 1986/Scanning",
                          "Phi(pz) Absorption of Riveros 1987/XRS",
                          "Phi(pz) Absorption of Pouchou and Pichoir (Full)",
                          "Phi(pz) Absorption of Pouchou and Pichoir (Simplified)",
                          "Phi(pz) Absorption of Packwood (New)",
                          "Phi(pz) Absorption of Bastin Proza (EPQ-91)"};
    for (int i = 1; i <= 15; ++i) v.IABSNames[i] = iabs[i - 1];
    // Each text opens with a short table name padded to nine characters, so the descriptions line
    // up in a fixed-width list.
    const char* mac[] = {"LINEMU   Henke (1985) < 10KeV / CITZMU > 10KeV",
                         "CITZMU   Heinrich (1966) and Henke and Ebisu (1974)", "MCMASTER McMaster",
                         "MAC30    Heinrich (1987)", "MACQVR   Armstrong (1992)"};
    for (int i = 1; i <= 5; ++i) v.MACTypeNames[i] = mac[i - 1];
    const char* iflu[] = {"Reed/QVR w/ M-Line Correction and QVR Intensity Mod.",
                          "Reed/QVR (CITZAF- original with no M-Line Correction)",
                          "Reed/QVR w/ M-Line Correction Only",
                          "Reed/QVR w/ M-Line Correction and Reed Intensity Mod."};
    for (int i = 1; i <= 4; ++i) v.IFLUNames[i] = iflu[i - 1];
    const char* correction[] = {"ZAF or Phi-Rho-Z calculations", "Constant Alpha Factors (single coefficient)",
                                "Linear Alpha Factors (double coefficient)",
                                "Polynomial Alpha Factors (triple coefficient)",
                                "Calibration Curve (multi-standard)"};
    // Starts at 0, the value SetMatrixCorrectionDefaults gives CorrectionFlag.
    for (int i = 0; i <= 4; ++i) v.CorrectionFlagNames[i] = correction[i];
    v.EmpiricalAlphaFlagNames[1] = "Empirical Alpha Factors Not Used";
    v.EmpiricalAlphaFlagNames[2] = "Empirical Alpha Factors Used";
    const char* xrays[] = {"ka", "kb", "la", "lb", "ma", "mb", ""};
    for (int i = 1; i <= 7; ++i) v.XrayNames[i] = xrays[i - 1];
    const char* edges[] = {"k", "l1", "l2", "l3", "m1", "m2", "m3", "m4", "m5"};
    // Order is by shell and then subshell, so EdgeNames[1] is "k", EdgeNames[4] is "l3" and
    // EdgeNames[9] is "m5".
    for (int i = 1; i <= 9; ++i) v.EdgeNames[i] = edges[i - 1];
}

// Only the presence of the files is checked, not their contents. File names are appended straight
// to the program path, which therefore has to end in a separator.
void InitCheckFiles() {
    const std::string& path = Files.ProgramPath;
    ProgramData.MACFile = path + "LINEMU.DAT";
    // A copy rather than a reference, because MACFile is given the CITZMU path on the next line
    // and keeps it after the return. Both files are required.
    const std::string linemu = ProgramData.MACFile;
    ProgramData.MACFile = path + "CITZMU.DAT";
    const std::string required[] = {path + "STANDARD.MDB", Files.XLineFile,   Files.XEdgeFile,  Files.XFlurFile,
                                    Files.ElementsFile,    Files.AbsorbFile,  Files.EmpMACFile, Files.EmpAPFFile,
                                    linemu,                ProgramData.MACFile, path + "EMPFAC.DAT",
                                    path + "EMPPHA.DAT"};
    Files.EmpFACFile = path + "EMPFAC.DAT";
    Files.EmpPHAFile = path + "EMPPHA.DAT";
    // Files are tried in the order listed, and the message names the first one missing.
    for (const std::string& file : required)
        if (!FileExists(file)) FailAndEnd("InitCheckFiles", "The " + file + " file was not found");
}

// Settings, file paths and the log state are taken as they stand on entry. Work that can end the
// program is wrapped in OrEndProgram or reports through FailAndEnd, so the later steps may rely on
// the earlier ones having succeeded.
void InitData() {
    auto& d = ProgramData;
    // Identity and modes.
    d.StandardDatabaseExclusive = d.RunDatabaseExclusive = d.SetupDatabaseExclusive = true;
    d.UserDatabaseExclusive = d.PositionDatabaseExclusive = d.XrayDatabaseExclusive = true;
    d.ProgramVersion = 6.09f;
    d.NominalBeam = 0;
    Flags.BusyFlag = false;
    Flags.DebugMode = Settings.DefaultDebugMode;
    d.DebugZAFFlag = Settings.DefaultDebugMode;
    MainForm.menuOutputDebugModeChecked = Flags.DebugMode;
    MainForm.menuOutputExtendedFormatChecked = Settings.ExtendedFormat;

    // In debug mode everything the log shows also goes to a disk log named
    // after the program; one already open (after a failed run command) stays.
    std::string debugLog;
    if (Flags.DebugMode) {
        debugLog = Files.ProgramPath + Files.ProgramName + ".OUT";
        // Opening the log comes this early so that the table reading below can already be recorded
        // in it.
        if (!Log.DiskLogFlag) OrEndProgram([&] { RunTimeGuard("InitData", [&] { IOOpenDiskLog(debugLog, true); }); });
    }

    d.StandardDatabaseFile.clear();
    Files.RunFileName.clear();
    // The debug disk log keeps its name so that it can be viewed.
    Log.DiskLogFile = Log.DiskLogFlag ? Log.DiskLogFile : std::string();

    d.MinimumStandardPercent = 0.1f;
    d.NotAnalyzedValue = 1e-8f;
    d.MinimumStdConcentration = 0.01f;
    d.MaximumMANStandardPercent = 0.01f;

    InitStandard();
    InitSampleIndex();
    InitStandardIndex();

    // Has to precede SetRunOptionDefaults, which carries these choices over from RunOptions into
    // the new set.
    SetMatrixCorrectionDefaults();
    InitVocabularies();

    // Runs before any table is read, so a missing required file is reported by name rather than as
    // a failed open.
    InitCheckFiles();

    // Crystals before elements (default crystals), motors before scalers
    // (peaking steps against the motor ranges), scalers before detectors.
    ReadTable(Files.CrystalsFile, InitCrystals);
    ReadTable(Files.ElementsFile, InitElements);
    ReadTable(Files.MotorsFile, InitMotors);
    ReadTable(Files.ScalersFile, InitScalers);
    // The charges and detectors tables may be absent: a default one is written and then read back
    // like any other, so both cases take the same path through the reader.
    if (!FileExists(Files.ChargesFile)) CreateTable(Files.ChargesFile, InitChargesCreate, "InitChargesCreate");
    ReadTable(Files.ChargesFile, InitCharges);
    if (!FileExists(Files.DetectorsFile)) CreateTable(Files.DetectorsFile, InitDetectorsCreate, "InitDetectorsCreate");
    ReadTable(Files.DetectorsFile, InitDetectors);
    for (int line = 0; line <= 2; ++line) OrEndProgram([&] { InitCoefficients(line); });

    // Needs the motor limits, so it comes after the motors table has been read.
    CheckFaradayStagePosition();
    SetRunOptionDefaults();

    // The flag lives in ProgramData, so a second call in the same session initialises everything
    // again without repeating the greeting.
    if (!d.WelcomeWritten) {
        d.WelcomeWritten = true;
        if (Flags.DebugMode) IOWriteLog("");
        IOWriteLog("Welcome to " + Files.ProgramName + ", Tarvelin for Linux, 64 bit v. " + Str(d.ProgramVersion));
        IOWriteLog("");
        IOWriteLog("Press the F1 key in any window for context sensitive help");
        IOWriteLog("");
    }

    // Derives its values from Settings alone, apart from the fixed maximum count, and so depends
    // on none of the tables read above.
    SetInterfaceLimits();
    d.ProcessTimerInterval = 1;
}

}  // namespace tarvelin
