#pragma once
// The program folder and the full names of every data file the program reads
// or writes, fixed once at start-up; every other part reads them.

#include <string>

#include "shell/one_based.h"

namespace tarvelin {

struct ProgramFiles {
    std::string ProgramName;  // the executable's name, first letter upper case
    std::string ProgramPath;  // the program folder, ending in "/"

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

inline constexpr char DoubleQuote = '"';
inline constexpr char SingleQuote = '\'';
inline constexpr char CommaChar = ',';
inline constexpr char TabChar = '\t';

// Fixes the program folder and every file name beneath it. `programName` is
// the executable's name without extension.
void SetProgramPath(const std::string& folder, const std::string& programName = "tarvelin");

// Creates the user data folder "UserData" beneath the program folder when it
// is missing, as on the first run. A folder that cannot be created is left
// for the settings check of the user data folder to report.
void CreateUserDataFolder();

}  // namespace tarvelin
