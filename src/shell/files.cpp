/*
 * Derives the data file names from one program folder and keeps them in the shared Files.
 * CreateUserDataFolder reads ProgramPath from there, so it must run after SetProgramPath.
 */
#include "shell/files.h"

#include <filesystem>

#include "shell/text.h"

namespace tarvelin {

void SetProgramPath(const std::string& folder, const std::string& programName) {
    ProgramFiles& f = Files;
    f.ExecutableName = programName;
    // The empty test is needed because substr(1) throws on an empty string; "tarvelin" becomes
    // "Tarvelin".
    f.ProgramName = programName.empty() ? std::string() : UCase(programName.substr(0, 1)) + LCase(programName.substr(1));
    // An empty folder stays empty, which leaves the file names relative to the current directory;
    // "/opt/t" becomes "/opt/t/".
    f.ProgramPath = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    const std::string& p = f.ProgramPath;
    f.XLineFile = p + "XLINE.DAT";
    f.XEdgeFile = p + "XEDGE.DAT";
    f.XFlurFile = p + "XFLUR.DAT";
    f.AbsorbFile = p + "ABSORB.DAT";
    f.XrayDatabaseFile = p + "XRAY.MDB";
    f.EmpMACFile = p + "EMPMAC.DAT";
    f.EmpAPFFile = p + "EMPAPF.DAT";
    f.EmpFACFile = p + "EMPFAC.DAT";
    f.EmpPHAFile = p + "EMPPHA.DAT";
    f.ProgramIniFile = p + "TARVELIN.INI";
    f.ElementsFile = p + "ELEMENTS.DAT";
    f.CrystalsFile = p + "CRYSTALS.DAT";
    f.MotorsFile = p + "MOTORS.DAT";
    f.ScalersFile = p + "SCALERS.DAT";
    f.ChargesFile = p + "CHARGES.DAT";
    f.DetectorsFile = p + "DETECTORS.DAT";
    f.UserDatabaseFile = p + "USER.MDB";
    f.PositionDatabaseFile = p + "POSITION.MDB";
    f.SetupDatabaseFile = p + "SETUP.MDB";
    f.ProcessFile = p + "PROCESS.DAT";
    f.ErrorFile = p + "TARVELIN.ERR";
    f.AlphaFactorFile = p + "UNTITLED.AFA";
    const char* lines[] = {"KA", "KB", "LA", "LB", "MA", "MB"};
    for (int i = 0; i <= 5; ++i) f.CalibrationFiles[i] = p + "TARVELIN-" + lines[i] + ".CAL";
}

void CreateUserDataFolder() {
    std::error_code ec;
    // With an error code passed, a failed creation does not throw, and an existing folder is no
    // error.
    std::filesystem::create_directories(Files.ProgramPath + "UserData", ec);
}

}  // namespace tarvelin
