/*
 * Turns the executable's full name into the program's name and folder, then into the full names of
 * the data files, all kept in the shared Files. InitFiles drives the sequence: it picks the
 * folder, lets SetProgramPath fill in the names, changes the current folder and finally prepares
 * the user data folder. That last step reads Files.ProgramPath, so it must come after
 * SetProgramPath. Errors from the helpers travel up as exceptions to the one handler in InitFiles.
 */
#include "base/files.h"

#include <filesystem>

#include "base/errors.h"
#include "base/operator.h"
#include "base/paths.h"
#include "base/settings_reader.h"
#include "base/text.h"

namespace tarvelin {

// Builds names only and touches no disk, so none of the files need exist. ApplicationHelpFile and
// RunFileName keep their values.
void SetProgramPath(const std::string& folder, const std::string& programName) {
    ProgramFiles& f = Files;
    f.ExecutableName = programName;
    // The empty case is split off because substr(1) throws on an empty string. "tARVELIN" becomes
    // "Tarvelin".
    f.ProgramName = programName.empty() ? std::string() : UCase(programName.substr(0, 1)) + LCase(programName.substr(1));
    // An empty folder stays empty, which leaves the file names relative to the current folder.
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
    // Index 0 gives "TARVELIN-KA.CAL" and 5 gives "TARVELIN-MB.CAL"; the order of the list must
    // match the x-ray line order of CalibrationFiles.
    for (int i = 0; i <= 5; ++i) f.CalibrationFiles[i] = p + "TARVELIN-" + lines[i] + ".CAL";
}

namespace {

namespace fs = std::filesystem;

std::string WithSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

// The sibling build keeps the program folder in its own settings file; a
// file that is missing or names no folder leaves the default.
std::string SiblingProgramPath(const std::string& executableFolder) {
    std::string folder;
    try {
        folder = InitGetINIData(executableFolder + "Tolvar.ini", "Software", "ProgramPath", kSiblingDefaultProgramPath);
    } catch (const Abort&) {
        // Reported as the missing file; start-up goes on with the default.
    }
    // Covers both a blank setting and an Abort above, which leaves the folder as the empty string
    // it started as.
    if (Trim(folder).empty()) folder = kSiblingDefaultProgramPath;
    return WithSlash(folder);
}

void CopySampleFile(const std::string& from, const std::string& to) {
    if (!fs::is_regular_file(from)) ThrowRunTimeError("File not found: " + from);
    std::error_code ec;
    // Replaces a file of the same name; the error code form lets the message name both paths.
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    if (ec) ThrowRunTimeError("Unable to copy " + from + " to " + to + ": " + ec.message());
}

// The first run makes the user data folder and puts the example files in it.
void PrepareUserDataFolder() {
    const std::string& p = Files.ProgramPath;
    const std::string userData = p + "UserData";
    std::error_code ec;
    // An existing folder ends the work here, so example files the operator changed or deleted are
    // left alone.
    if (fs::is_directory(userData, ec)) return;
    if (!fs::create_directory(userData, ec) || ec)
        ThrowRunTimeError("Unable to create folder " + userData + ": " + ec.message());
    for (const char* name : FirstRunOptionalFiles)
        if (fs::is_regular_file(p + name, ec)) CopySampleFile(p + name, userData + "/" + name);
    for (const char* name : FirstRunSampleFiles) CopySampleFile(p + name, userData + "/" + name);
}

}  // namespace

void InitFiles(const std::string& executableFile) {
    try {
        const fs::path exe(executableFile);
        // "/opt/Tarvelin/tarvelin.exe" gives the name "tarvelin" and the folder "/opt/Tarvelin/".
        const std::string name = exe.stem().string();
        const std::string executableFolder = WithSlash(exe.parent_path().string());
        std::string folder = executableFolder;
        // Only the program folder moves; executableFolder is still needed below for the current
        // folder.
        if (MiscStringsAreSame(name, "Tolvar")) folder = SiblingProgramPath(executableFolder);
        SetProgramPath(folder, name);

        const char* help = "TARVELIN.HLP";
        if (MiscStringsAreSame(name, "Pellora")) help = "PELLORA.HLP";
        if (MiscStringsAreSame(name, "Tolvar")) help = "TOLVAR.HLP";
        Files.ApplicationHelpFile = Files.ProgramPath + help;

        std::error_code ec;
        fs::current_path(executableFolder, ec);
        if (ec) ThrowRunTimeError("Unable to change to folder " + executableFolder + ": " + ec.message());

        PrepareUserDataFolder();
    } catch (const std::exception& e) {
        FailOn("InitFiles", e);
    }
}

}  // namespace tarvelin
