#pragma once
// The program folder and the full names of every data file the program reads
// or writes, fixed once at start-up; every other part reads them.

#include <string>

#include "base/one_based.h"

namespace tarvelin {

struct ProgramFiles {
    std::string ExecutableName;  // the executable's name without extension, as on disk
    std::string ProgramName;     // the same, first letter upper case and the rest lower
    std::string ProgramPath;  // the program folder, ending in "/"
    std::string ApplicationHelpFile;  // the help file every window's help key opens

    std::string XLineFile, XEdgeFile, XFlurFile, AbsorbFile, XrayDatabaseFile;
    std::string EmpMACFile, EmpAPFFile, EmpFACFile, EmpPHAFile;
    std::string ProgramIniFile;
    std::string ElementsFile, CrystalsFile, MotorsFile, ScalersFile, ChargesFile, DetectorsFile;
    std::string UserDatabaseFile, PositionDatabaseFile, SetupDatabaseFile;
    std::string ProcessFile, ErrorFile, AlphaFactorFile;
    FixedArray<std::string, 0, 5> CalibrationFiles;  // by x-ray line ka, kb, la, lb, ma, mb

    // The open run; empty exactly when no run is open.
    std::string RunFileName;
};

inline ProgramFiles Files;

// Example files the first run copies from the program folder into the new
// user data folder, each under its own name: these only when present...
inline constexpr const char* FirstRunOptionalFiles[] = {"JEOLOX.MDB", "JEOLEL.MDB", "GRIDMIN.DAT",
                                                        "XYSCAN.BAS", "XYSCAN.BLN", "XYSCAN.DAT"};
// ...and these always, in this order.
inline constexpr const char* FirstRunSampleFiles[] = {
    "MERVIX.DAT",     "MODAL.DAT",      "NISTBIN.DAT", "POUCHOU.DAT", "AUAGCU2.DAT", "NISTBINA20.DAT",
    "NISTBINZ10.DAT", "POUCHOUA20.DAT", "POUCHOUZ10.DAT", "OXIDES.DAT", "SRM.DAT",     "ORE.DAT"};

inline constexpr char DoubleQuote = '"';
inline constexpr char SingleQuote = '\'';
inline constexpr char CommaChar = ',';
inline constexpr char TabChar = '\t';

// Fixes the program folder and every file name beneath it. `programName` is
// the executable's name without extension.
void SetProgramPath(const std::string& folder, const std::string& programName = "tarvelin");

// The program folder of the sibling build when its own settings file names
// none.
inline constexpr const char* kSiblingDefaultProgramPath = "/opt/Tarvelin/";

// Fixes the program's name, folder and file names from the executable's full
// name, makes the executable's folder the current folder, and on the first
// run creates the user data folder "UserData" with its example files. A
// failure is shown titled "InitFiles" with the stop icon and raises a refusal.
void InitFiles(const std::string& executableFile);

}  // namespace tarvelin
