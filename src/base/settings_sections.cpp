// The keys of TARVELIN.INI, one table per section in reading order, and the
// rules that a table row cannot hold (conditions on earlier keys, defaults
// that depend on them, lists and derived values) next to each table.

#include <exception>
#include <filesystem>

#include "base/errors.h"
#include "base/files.h"
#include "base/log.h"
#include "base/settings_reader.h"
#include "base/settings_rows.h"
#include "base/text.h"
#include "base/utf8.h"

namespace tarvelin::settings_detail {

using enum Kind;
using enum OnFailure;

// The voltage limits named for the windows are the quantity's one range.
static_assert(MINKILOVOLTS == quantity::kKilovolts.Low && MAXKILOVOLTS == quantity::kKilovolts.High);

// --- General ---------------------------------------------------------------

const KeyRow kGeneral[] = {
    {"KiloVolts", Real, "15", Range(quantity::kKilovolts), "Default kilovolts out of range in ", Default, &PS::DefaultKiloVolts},
    {"Takeoff", Real, "40", Range(quantity::kTakeoff), "Default TakeOff out of range in ", Default, &PS::DefaultTakeOff},
    {"BeamCurrent", Real, "30", Range(quantity::kBeamCurrent), "Default Beam Current out of range in ", Default, &PS::DefaultBeamCurrent},
    {"BeamSize", Real, "2", Range(quantity::kBeamSize), "Default Beam Size out of range in ", Default, &PS::DefaultBeamSize},
    {"Magnification", Real, "400", Range(quantity::kMagnification), "Default Magnification out of range in ", Default, &PS::DefaultMagnification},
    {"OxideOrElemental", Integer, "2", Range(1, 2), "Default OxideOrElemental Mode out of range in ", Default, &PS::OxideOrElemental},
    {"PeakCenterMethod", Integer, "1", Range(0, 2), "Default Peak Center Method out of range in ", Default, &PS::PeakCenterMethod},
    {"DebugMode", Flag, "0", NoCheck, "", None, &PS::DefaultDebugMode},
    {"UserName", Text, "User Name", NoCheck, "", None, &PS::FileUserName},
    {"Title", Text, "File Title", NoCheck, "", None, &PS::FileTitle},
    {"Description", Text, "File Description", NoCheck, "", None, &PS::FileDescription},
    {"FileViewer", Text, "NOTEPAD.EXE", NoCheck, "", None, &PS::FileViewer},
    {"CustomLabel1", Text, "Department", NoCheck, "", None, &PS::CustomLabel1},
    {"CustomLabel2", Text, "Account #", NoCheck, "", None, &PS::CustomLabel2},
    {"CustomLabel3", Text, "Group", NoCheck, "", None, &PS::CustomLabel3},
    {"CustomText1", Text, "", NoCheck, "", None, &PS::FileCustom1},
    {"CustomText2", Text, "", NoCheck, "", None, &PS::FileCustom2},
    {"CustomText3", Text, "", NoCheck, "", None, &PS::FileCustom3},
    {"SMTPServerAddress", Text, "", NoCheck, "", None, &PS::SMTPServerAddress},
    {"SMTPAddressFrom", Text, "", NoCheck, "", None, &PS::SMTPAddressFrom},
    {"SMTPAddressTo", Text, "", NoCheck, "", None, &PS::SMTPAddressTo},
    {"UseWavFileAfterAutomationString", Text, "", NoCheck, "", None, &PS::UseWavFileAfterAutomationString},
};

// The temporary cursor is destroyed at the end of this statement, and its destructor accepts that
// because ReadRest has used up the table. General has to come before Hardware, which compares the
// PeakCenterMethod read here with the ROM peaking hardware it finds.
void ReadGeneral(RowReader& r) { SectionCursor(r, "General", kGeneral).ReadRest(); }

// --- Software --------------------------------------------------------------

const KeyRow kSoftware[] = {
    {"LogWindowFontName", Text, "Courier New", NoCheck, "", None, &PS::LogWindowFontName},
    {"LogWindowFontSize", Integer, "10", Range(6, 32), "Default LogWindowFontSize out of range in ", Default, &PS::LogWindowFontSize},
    {"LogWindowFontBold", Flag, "-1", NoCheck, "", None, &PS::LogWindowFontBold},
    {"AcquirePositionFontSize", Integer, "12", Range(6, 32), "AcquirePositionFontSize out of range in ", Default, &PS::AcquirePositionFontSize},
    {"AcquireCountFontSize", Integer, "12", Range(6, 32), "AcquireCountFontSize out of range in ", Default, &PS::AcquireCountFontSize},
    {"LogWindowInterval", Real, "0.5", Range(0.1, 10), "Log Window Timer Interval out of range in ", End, &PS::LogWindowInterval},
    {"RealTimeInterval", Real, "0.2", Range(0.1, 10), "Real Time Timer Interval out of range in ", Default, &PS::RealTimeInterval},
    {"AutomateConfirmDelay", Real, "10.0", Range(0, 100), "Automate Confirm Delay out of range in ", Default, &PS::AutomateConfirmDelay},
    {"EnterPositionsRelative", Flag, "0", NoCheck, "", None, &PS::EnterPositionsRelative},
    {"UpdatePeakWaveScanPositions", Flag, "0", NoCheck, "", None, &PS::UpdatePeakWaveScanPositions},
    {"MaxMenuFileArray", Integer, "4", Range(0, 12), "MaxMenuFileArray out of range in ", Default, &PS::MaxMenuFileArray},
    {"ExtendedFormat", Flag, "0", NoCheck, "", None, &PS::ExtendedFormat},
    {"MACTypeFlag", Integer, "1", Range(quantity::kMACTableSelection), "MAC Type Flag out of range in ", Default, &PS::MACTypeFlag},
    {"PositionImportExportFileType", Integer, "1", Range(1, 2), "Position Import Export File Type out of range in ", Default, &PS::PositionImportExportFileType},
    {"DeadtimeCorrectionType", Integer, "1", Range(1, 2), "Deadtime Correction Type out of range in ", Default, &PS::DeadtimeCorrectionType},
    {"AutoFocusStyle", Integer, "1", Range(1, 4), "Auto Focus Style out of range in ", Default, &PS::AutoFocusStyle},
    {"AutoFocusInterval", Integer, "5", Range(1, 1000), "Auto Focus Interval out of range in ", Default, &PS::AutoFocusInterval},
    {"BiasChangeDelay", Real, "2.0", Range(0, 100), "Bias Change Delay out of range in ", Default, &PS::BiasChangeDelay},
    {"UseEmpiricalPHADefaults", Flag, "0", NoCheck, "", None, &PS::UseEmpiricalPHADefaults},
    {"KilovoltChangeDelay", Real, "5.0", Range(0, 100), "Kilovolt Change Delay out of range in ", Default, &PS::KilovoltChangeDelay},
    {"BeamCurrentChangeDelay", Real, "5.0", Range(0, 100), "Beam Current Change Delay out of range in ", Default, &PS::BeamCurrentChangeDelay},
    {"BeamSizeChangeDelay", Real, "5.0", Range(0, 100), "Beam Size Change Delay out of range in ", Default, &PS::BeamSizeChangeDelay},
    // The larger of the two buffer sizes: no system this program runs on has
    // the small text boxes the smaller one was meant for.
    {"LogWindowBufferSize", Long, "512000", Range(1000, 10000000), "Log Window Buffer Size out of range in ", Default, &PS::LogWindowBufferSize},
    {"CommandPacingInterval", Integer, "0", Range(0, 100), "Command Pacing Interval out of range in ", Default, &PS::CommandPacingInterval},
    {"PeakOnAssignedStandards", Flag, "0", NoCheck, "", None, &PS::PeakOnAssignedStandardsFlag},
    {"PrintAnalyzedAndSpecifiedOnSameLine", Flag, "0", NoCheck, "", None, &PS::PrintAnalyzedAndSpecifiedOnSameLineFlag},
    {"NoMotorPositionLimitsChecking", Flag, "0", NoCheck, "", None, &PS::NoMotorPositionLimitsChecking},
    // The default is the program folder's UserData; the folder must exist.
    {"UserDataDirectory", Text, "<program folder>UserData", NoCheck, "", End, &PS::UserDataDirectory},
    {"ExtendedMenu", Flag, "0", NoCheck, "", None, &PS::ExtendedMenu},
    {"AutoAnalyze", Flag, "0", NoCheck, "", None, &PS::AutoAnalyzeFlag},
    {"StatusAlwaysOnTop", Flag, "0", NoCheck, "", None, &PS::StatusAlwaysOnTop},
    {"FaradayAlwaysOnTop", Flag, "0", NoCheck, "", None, &PS::FaradayAlwaysOnTop},
    {"ColumnConditionChangeDelay", Real, "10.0", Range(0, 100), "Column Condition Change Delay out of range in ", Default, &PS::ColumnConditionChangeDelay},
    {"SurferOutputVersionNumber", Integer, "6", Range(6, 7), "Surfer Output Version Number out of range in ", Default, &PS::SurferOutputVersionNumber},
    {"SelPrintStartDoc", Flag, "-1", NoCheck, "", None, &PS::SelPrintStartDoc},
    {"UseMultiplePeakCalibrationOffset", Flag, "0", NoCheck, "", None, &PS::UseMultiplePeakCalibrationOffset},
};

namespace {
// Both slash forms count, since the folder may be typed with either.
bool IsPathSeparator(char c) { return c == '/' || c == '\\'; }
}  // namespace

// Two keys of this section need more than their rows: MaxMenuFileArray is raised by one after its
// check, and UserDataDirectory takes its default from the program path and must name an existing
// folder. The rows around them are read plainly in table order.
void ReadSoftware(RowReader& r) {
    ProgramSettings& s = r.settings();
    SectionCursor c(r, "Software", kSoftware);
    c.ReadUpTo("MaxMenuFileArray");
    // The range of 0 to 12 is applied to the file's own number, before one is added: 4 in the file
    // becomes 5 in the setting, and 12 becomes 13. Each reading stores the file's number or the
    // default afresh, so the added one does not pile up when the file is read again.
    c.Read("MaxMenuFileArray");
    // The list's size counting its separator entry, which the File menu uses.
    s.MaxMenuFileArray = CheckedInt16(s.MaxMenuFileArray + 1);

    c.ReadUpTo("UserDataDirectory");
    // The row is taken instead of read because its default text is a description and not a path.
    // Row would store that description as the folder whenever the key is absent.
    const KeyRow& row = c.Take("UserDataDirectory");
    // The two parts are joined without a separator, so ProgramPath has to end with one for this to
    // name a folder inside the program folder.
    const std::string defaultFolder = Files.ProgramPath + "UserData";
    std::string folder = r.ini().ReadText(c.section(), row.key, defaultFolder);
    // A key that is present but empty leaves the folder already held. At start-up that folder is
    // empty as well, and then the next line falls back to the default folder.
    if (!folder.empty()) s.UserDataDirectory = folder;
    if (Trim(s.UserDataDirectory).empty()) s.UserDataDirectory = defaultFolder;
    // The fallback above guarantees at least one character here, which back() needs. One trailing
    // separator is removed, so "D:\Data\" is held as "D:\Data".
    if (IsPathSeparator(s.UserDataDirectory.back())) s.UserDataDirectory.pop_back();
    // A regular file of that name is no folder to keep the user's files in.
    std::error_code ec;
    // With an error code passed in, a path that is missing or cannot be examined gives false
    // instead of throwing, and the program ends with the message. The folder is not created here.
    // EndWithText is used because the file's name has to be put into the text by hand.
    if (!std::filesystem::is_directory(s.UserDataDirectory, ec))
        r.EndWithText("User Data Directory " + s.UserDataDirectory + " is invalid in " + r.file());
    // The remaining rows must be used up before the cursor goes out of scope, or its destructor
    // throws.
    c.ReadRest();
}

// --- Hardware: interface, motion and links ---------------------------------

const KeyRow kHardware[] = {
    {"InterfaceType", Integer, "0", Range(0, 8), "Interface Type out of range in ", End, &PS::InterfaceType},
    {"NumberOfFixedSpecs", Integer, "0", Range(quantity::kFixedSpectrometers), "Number Of Fixed Spectrometers out of range in ", End, &PS::NumberOfFixedSpecs},
    {"NumberOfTunableSpecs", Integer, "0", Range(quantity::kTunableSpectrometers), "Number Of Tunable Spectrometers out of range in ", End, &PS::NumberOfTunableSpecs},
    {"NumberOfStageMotors", Integer, "0", OneOf(0, 2, 3, 4), "Number Of Stage Motors out of range in ", End, &PS::NumberOfStageMotors},

    {"JoyStickPresent", Flag, "0", NoCheck, "", None, &PS::JoyStickPresent},
    {"JoyStickType", Integer, "0", Range(0, 1), "Joystick Type out of range in ", Default, &PS::JoyStickType},
    {"JoyStickXDeadBand", Integer, "2000", Range(1, 32000), "Joystick X Axis Dead Band out of range in ", Default, &PS::JoyStickXDeadBand},
    {"JoyStickYDeadBand", Integer, "2000", Range(1, 32000), "Joystick Y Axis Dead Band out of range in ", Default, &PS::JoyStickYDeadBand},
    {"JoyStickZDeadBand", Integer, "2000", Range(1, 32000), "Joystick Z Axis Dead Band out of range in ", Default, &PS::JoyStickZDeadBand},
    {"JoyStickXPolarity", IntegerFlag, "0", NoCheck, "", None, &PS::JoyStickXPolarity},
    {"JoyStickYPolarity", IntegerFlag, "0", NoCheck, "", None, &PS::JoyStickYPolarity},
    {"JoyStickZPolarity", IntegerFlag, "0", NoCheck, "", None, &PS::JoyStickZPolarity},
    {"JoyStickXBufferSize", Integer, "1000", Range(1, 32000), "Joystick X Axis Buffer Size out of range in ", Default, &PS::JoyStickXBufferSize},
    {"JoyStickYBufferSize", Integer, "1000", Range(1, 32000), "Joystick Y Axis Buffer Size out of range in ", Default, &PS::JoyStickYBufferSize},
    {"JoyStickZBufferSize", Integer, "100", Range(1, 32000), "Joystick Z Axis Buffer Size out of range in ", Default, &PS::JoyStickZBufferSize},
    {"RotationMotorIndexNumber", Integer, "4", NoCheck, "", None, &PS::RotationMotorIndexNumber},
    {"RotationMotorDirectionType", Integer, "0", Range(0, 1), "Rotation Motor Direction Type out of range in ", Default, &PS::RotationMotorDirectionType},
    {"SpecBacklashFlag", Flag, "0", NoCheck, "", None, &PS::SpecBacklashFlag},
    {"StageBacklashFlag", Flag, "0", NoCheck, "", None, &PS::StageBacklashFlag},
    {"SpecBacklashType", Integer, "1", Range(1, 2), "Spectrometer Backlash Type out of range in ", Default, &PS::SpecBacklashType},
    {"StageBacklashType", Integer, "1", Range(1, 2), "Stage Backlash Type out of range in ", Default, &PS::StageBacklashType},

    {"FilamentStandbyPresent", Flag, "0", NoCheck, "", None, &PS::FilamentStandbyPresent},
    {"FilamentStandbyType", Integer, "0", Range(0, 1), "Filament Standby Type is out of range in ", Default, &PS::FilamentStandbyType},
    {"EDSInterfacePresent", Flag, "0", NoCheck, "", None, &PS::EDSInterfacePresent},
    {"EDSInterfaceType", Integer, "0", Range(0, 4), "EDS Interface Type is out of range in ", Default, &PS::EDSInterfaceType},
    {"EDSThinWindowPresent", Flag, "0", NoCheck, "", None, &PS::EDSThinWindowPresent},
    {"EDS_IPAddress", Text, "", NotBlank, "EDS IP address (TCP/IP interface) is blank in ", End, &PS::EDSIPAddress},
    {"EDS_ServicePort", Text, "", NotBlank, "EDS IP service port (TCP/IP interface) is blank in ", End, &PS::EDSServicePort},
    {"WDS_IPAddress", Text, "", NotBlank, "WDS IP address (TCP/IP interface) is blank in ", End, &PS::WDSIPAddress},
    {"WDS_ServicePort", Text, "", NotBlank, "WDS IP service port (TCP/IP interface) is blank in ", End, &PS::WDSServicePort},
    {"Rlogin_IPAddress", Text, "", NotBlank, "Rlogin IP address (Rlogin interface) is blank in ", End, &PS::RloginIPAddress},
    {"Rlogin_Login", Text, "", NotBlank, "Rlogin IP Login (Rlogin interface) is blank in ", End, &PS::RloginLogin},
    {"Rlogin_Password", Text, "", NoCheck, "", None, &PS::RloginPasswordText},

    // --- Hardware: column, counters and devices ---
    {"OperatingVoltagePresent", Flag, "0", NoCheck, "", None, &PS::OperatingVoltagePresent},
    {"OperatingVoltageType", Integer, "0", Range(0, 1), "Operating Voltage Type is out of range in ", Default, &PS::OperatingVoltageType},
    {"OperatingVoltageTolerance", Real, "0.002", Range(0.0001, 0.1), "Operating Voltage Tolerance out of range in ", Default, &PS::OperatingVoltageTolerance},
    {"BeamCurrentPresent", Flag, "0", NoCheck, "", None, &PS::BeamCurrentPresent},
    {"BeamCurrentType", Integer, "0", Range(0, 1), "Beam Current Type is out of range in ", Default, &PS::BeamCurrentType},
    {"BeamCurrentTolerance", Real, "0.02", Range(0.0001, 0.1), "Beam Current Tolerance out of range in ", Default, &PS::BeamCurrentTolerance},
    {"BeamSizePresent", Flag, "0", NoCheck, "", None, &PS::BeamSizePresent},
    {"BeamSizeType", Integer, "0", Range(0, 1), "Beam Size Type is out of range in ", Default, &PS::BeamSizeType},
    {"MagnificationPresent", Flag, "0", NoCheck, "", None, &PS::MagnificationPresent},
    {"MagnificationType", Integer, "0", Range(0, 1), "Magnification Type is out of range in ", Default, &PS::MagnificationType},
    {"AutoFocusPresent", Flag, "0", NoCheck, "", None, &PS::AutoFocusPresent},
    {"AutoFocusType", Integer, "0", Range(0, 1), "AutoFocus Type is out of range in ", Default, &PS::AutoFocusType},
    {"ROMPeakingPresent", Flag, "0", NoCheck, "", None, &PS::ROMPeakingPresent},
    {"ROMPeakingType", Integer, "0", Range(0, 1), "ROM Peaking Type is out of range in ", Default, &PS::ROMPeakingType},

    {"CounterTimerType", Integer, "0", Range(-1, 1), "Counter-Timer Type is out of range in ", End, &PS::CounterTimerType},
    {"CounterTimerDeviceName", List, "IOMapper0", MaxLength(128), "Counter-Timer device name is empty or too long in ", End, {}},
    {"CounterTimerbeamChannel", Integer, "1", Range(0, 1), "Counter-Timer Beam Channel is out of range in ", End, &PS::CounterTimerBeamChannel},
    {"ReadOnlySpecPositions", Flag, "0", NoCheck, "", None, &PS::ReadOnlySpecPositions},
    {"ReadOnlyStagePositions", Flag, "0", NoCheck, "", None, &PS::ReadOnlyStagePositions},
    {"WriteOnlyPHAHardware", Flag, "-1", NoCheck, "", None, &PS::WriteOnlyPHAHardware},
    {"StageMotorsAlwaysOn", Flag, "0", NoCheck, "", None, &PS::StageMotorsAlwaysOn},

    {"SX50InterfaceBoardType", Integer, "1", Range(0, 2), "SX50 Interface Board Type is out of range in ", End, &PS::SX50InterfaceBoardType},
    {"SX50SEMDeviceName", Text, "IOMapper5", MaxLength(128), "SX50 SEM device name is too long in ", End, &PS::SX50SEMDeviceName},
    {"SX50WDSDeviceName", Text, "IOMapper6", MaxLength(128), "SX50 WDS device name is too long in ", End, &PS::SX50WDSDeviceName},
    {"SX50PreAcquireString", Text, "", MaxLength(256), "SX50 Pre Acquire String is too long in ", End, &PS::SX50PreAcquireString},
    {"SX50PostAcquireString", Text, "", MaxLength(256), "SX50 Post Acquire String is too long in ", End, &PS::SX50PostAcquireString},
    {"SX50nPacing", Integer, "2", Range(1, 50), "SX50 nPacing is out of range in ", End, &PS::SX50nPacing},
    {"SX50UseTripleRedundancyMotor", Flag, "0", NoCheck, "", None, &PS::SX50UseTripleRedundancyMotor},
    {"SX50UseTripleRedundancyCounter", Flag, "0", NoCheck, "", None, &PS::SX50UseTripleRedundancyCounter},
    {"SX50UseDriverLocking", Flag, "0", NoCheck, "", None, &PS::SX50UseDriverLocking},

    {"ColumnConditionPresent", Flag, "0", NoCheck, "", None, &PS::ColumnConditionPresent},
    {"ColumnConditionType", Integer, "0", Range(0, 1), "Column Condition Type out of range in ", End, &PS::ColumnConditionType},
    {"ColumnConditionMethod", Integer, "0", Range(0, 1), "Column Condition Method out of range in ", End, &PS::ColumnConditionMethod},
    {"ColumnConditionString", Text, "", MaxLength(64), "Column Condition String is too long in ", End, &PS::ColumnConditionString},
    {"ScanRotationPresent", Flag, "0", NoCheck, "", None, &PS::ScanRotationPresent},
    {"ScanRotation", Real, "0.0", Range(0, 360), "Scan Rotation out of range in ", Default, &PS::ScanRotation},
    {"DetectorSlitSizePresent", Flag, "0", NoCheck, "", None, &PS::DetectorSlitSizePresent},
    {"DetectorSlitSizeType", Integer, "0", Range(0, 0), "Detector Slit Size Type out of range in ", End, &PS::DetectorSlitSizeType},
    {"DetectorSlitPositionPresent", Flag, "0", NoCheck, "", None, &PS::DetectorSlitPositionPresent},
    {"DetectorSlitPositionType", Integer, "0", Range(0, 0), "Detector Slit Position Type out of range in ", End, &PS::DetectorSlitPositionType},
    {"DetectorModePresent", Flag, "0", NoCheck, "", None, &PS::DetectorModePresent},
    {"DetectorModeType", Integer, "0", Range(0, 0), "Detector Mode Type out of range in ", End, &PS::DetectorModeType},
    {"EdaxStagePresent", Flag, "0", NoCheck, "", None, &PS::EdaxStagePresent},
    {"EdaxStageType", Integer, "0", Range(0, 0), "Edax Stage Type out of range in ", End, &PS::EdaxStageType},
    {"TiltRotationPresent", Flag, "0", NoCheck, "", None, &PS::TiltRotationPresent},
    {"TiltRotationType", Integer, "0", Range(0, 0), "Tilt Rotation Type out of range in ", End, &PS::TiltRotationType},
    {"MoveAllStageMotorsHardwarePresent", Flag, "0", NoCheck, "", None, &PS::MoveAllStageMotorsHardwarePresent},
    {"Jeol8900PreAcquireString", Text, "", MaxLength(64), "Jeol 8900 Pre Acquire String is too long in ", End, &PS::Jeol8900PreAcquireString},
    {"Jeol8900PostAcquireString", Text, "", MaxLength(64), "Jeol 8900 Post Acquire String is too long in ", End, &PS::Jeol8900PostAcquireString},
};

// Reads the interface type and motor counts first, because much of what follows depends on them:
// motor numbers, link addresses, SX50 limits and several defaults. Faraday, PHA and Serial also
// test the InterfaceType stored here, so this section has to be read before them. Rows that do not
// apply are still stepped over by the cursor, and their settings keep the values they had.
void ReadHardware(RowReader& r) {
    ProgramSettings& s = r.settings();
    SectionCursor c(r, "Hardware", kHardware);
    // Reads the interface type and the three counts. A failed check on any of these four ends the
    // program, so the sums below work on accepted values.
    c.ReadUpTo("JoyStickPresent");
    // The stage axes follow the tunable spectrometers' motors, whether or
    // not the stage has that many axes.
    s.XMotor = CheckedInt16(s.NumberOfTunableSpecs + 1);
    // With 5 tunable spectrometers the X, Y, Z and W motors become 6, 7, 8 and 9. Fixed
    // spectrometers do not shift these numbers.
    s.YMotor = CheckedInt16(s.NumberOfTunableSpecs + 2);
    s.ZMotor = CheckedInt16(s.NumberOfTunableSpecs + 3);
    s.WMotor = CheckedInt16(s.NumberOfTunableSpecs + 4);
    const int spectrometers = s.NumberOfFixedSpecs + s.NumberOfTunableSpecs;
    // Having no spectrometers or no stage motors is allowed and goes to the log without a box. Too
    // many is not: 4 fixed and 5 tunable make 9 and pass, while one more ends the program.
    if (spectrometers < 1) IOWriteLog("Warning- No spectrometers defined in " + r.file());
    if (s.NumberOfStageMotors < 1) IOWriteLog("Warning- No stage motors defined in " + r.file());
    if (spectrometers > 9) r.End("Too many total spectrometers defined in ");

    c.ReadUpTo("RotationMotorIndexNumber");
    // Only a positive number of index positions replaces the one held.
    const KeyRow& rotation = c.Take("RotationMotorIndexNumber");
    // Read straight from the file because Row would store whatever number it got, zero and
    // negative ones included. An absent key gives the table's 4. A zero or negative number leaves
    // the held value, which is 0 at start-up.
    const std::int16_t indexNumber =
        CheckedInt16(r.ini().ReadInteger(c.section(), rotation.key, LeadingInteger(rotation.defaultText)));
    if (indexNumber > 0) s.RotationMotorIndexNumber = indexNumber;

    c.ReadUpTo("StageBacklashFlag");
    c.Read("StageBacklashFlag");
    // One key of the file sets these three settings together; no table row fills them on their
    // own. The copy has to follow the Read above, or it would spread the value from before this
    // reading.
    s.StageStdBacklashFlag = s.StageUnkBacklashFlag = s.StageWavBacklashFlag = s.StageBacklashFlag;

    // Stops after EDSThinWindowPresent, so EDSInterfaceType has been read and checked by the time
    // the conditions below test it.
    c.ReadUpTo("EDS_IPAddress");
    // A blank address or port ends the program, so these rows are read only when the EDS interface
    // type is 2. For another type a blank entry does no harm, and ReadIf still moves past the row
    // so that the next name matches the table.
    c.ReadIf(s.EDSInterfaceType == 2, "EDS_IPAddress");
    c.ReadIf(s.EDSInterfaceType == 2, "EDS_ServicePort");
    // The WDS link depends on InterfaceType, not on EDSInterfaceType, so the two pairs are
    // required independently. With both types at 2, all four texts must be filled in.
    c.ReadIf(s.InterfaceType == 2, "WDS_IPAddress");
    c.ReadIf(s.InterfaceType == 2, "WDS_ServicePort");
    // Interface type 7 needs an address and a login name that are not blank. The password row has
    // no check, so an empty one passes and leaves the held text as it is.
    c.ReadIf(s.InterfaceType == 7, "Rlogin_IPAddress");
    c.ReadIf(s.InterfaceType == 7, "Rlogin_Login");
    c.ReadIf(s.InterfaceType == 7, "Rlogin_Password");  // may be blank: asked for when the link opens

    c.ReadUpTo("ROMPeakingType");
    // This is a rule between two sections: PeakCenterMethod came from General, and
    // ROMPeakingPresent is known just now, as the last row before ROMPeakingType. Method 2 without
    // the hardware is reported and replaced by 1, the default of the PeakCenterMethod row. The
    // change is made to the setting and not to the file, so the next reading of the same file
    // reports it again.
    if (s.PeakCenterMethod == 2 && !s.ROMPeakingPresent) {
        r.Warn("ROM Peaking was specified as the default peak center method, however ROM Peaking is not available in ");
        s.PeakCenterMethod = 1;
    }

    c.ReadUpTo("CounterTimerDeviceName");
    // A List row cannot go through Row, which throws for that kind, so its text is read and judged
    // here.
    const KeyRow& names = c.Take("CounterTimerDeviceName");
    // Each reading starts from an empty list, so a key present with an empty
    // value is refused.
    const std::string list = r.ini().ReadText(c.section(), names.key, names.defaultText);
    // The row's MaxLength(128) is not applied to lists, so the limit is written again here; a
    // change to one needs the same change to the other. An absent key gives "IOMapper0", which
    // passes.
    if (list.empty() || Utf8Length(list) > 128) r.End(names.message);
    try {
        // Up to 5 names are stored, from element 1. "IOMapper0,IOMapper7" fills elements 1 and 2
        // and does not touch the others; a sixth name would be dropped.
        InitParseStringToString(list, 5, s.CounterTimerDeviceNames);
    } catch (const Abort&) {
        // The splitter has shown its own message by the time Abort arrives, so the program is
        // ended without a second box.
        throw EndProgram{};
    }

    // The board variant and the pacing matter only to the SX-50/51 library.
    const Check noCheck = NoCheck;
    c.ReadUpTo("SX50InterfaceBoardType");
    // The value is stored either way; the interface type decides whether its range is judged. An
    // SX50nPacing of 60 ends the program with interface type 6 and is kept as it is with any
    // other. Text that is not a number is still reported and replaced by the row's default in both
    // cases.
    c.ReadWithCheck("SX50InterfaceBoardType", s.InterfaceType == 6 ? Range(0, 2) : noCheck);
    c.ReadUpTo("SX50nPacing");
    c.ReadWithCheck("SX50nPacing", s.InterfaceType == 6 ? Range(1, 50) : noCheck);

    c.ReadUpTo("ColumnConditionType");
    // Type and method end the program when out of range, so they are judged only when the column
    // condition feature is switched on. ColumnConditionPresent is the last row that ReadUpTo
    // reads, so the test sees this file's value.
    c.ReadIf(s.ColumnConditionPresent, "ColumnConditionType");
    c.ReadIf(s.ColumnConditionPresent, "ColumnConditionMethod");
    // The default text depends on the interface: "hv15" for type 6, otherwise empty. Without the
    // feature the row is taken and ignored, which keeps the cursor in step and leaves the held
    // text.
    if (s.ColumnConditionPresent)
        c.ReadWithDefault("ColumnConditionString", s.InterfaceType == 6 ? "hv15" : "");
    else
        c.Take("ColumnConditionString");

    c.ReadUpTo("DetectorSlitSizeType");
    // The four types from here to TiltRotationType accept just 0 and end the program on anything
    // else. Reading each one under its own Present flag lets a file carry some other type number
    // for a device that is switched off. The Present row has to be read in a statement of its own
    // before the condition that tests it.
    c.ReadIf(s.DetectorSlitSizePresent, "DetectorSlitSizeType");
    c.Read("DetectorSlitPositionPresent");
    c.ReadIf(s.DetectorSlitPositionPresent, "DetectorSlitPositionType");
    c.Read("DetectorModePresent");
    c.ReadIf(s.DetectorModePresent, "DetectorModeType");
    c.Read("EdaxStagePresent");
    c.ReadIf(s.EdaxStagePresent, "EdaxStageType");
    c.Read("TiltRotationPresent");
    c.ReadIf(s.TiltRotationPresent, "TiltRotationType");
    c.Read("MoveAllStageMotorsHardwarePresent");
    // The command texts are defaults for an absent key with interface type 7. A key that is
    // present but empty does not bring them in: Row then keeps the held text, which is empty at
    // start-up. These two rows are the last of the table, so no ReadRest is needed.
    c.ReadWithDefault("Jeol8900PreAcquireString", s.InterfaceType == 7 ? "eos_cmd pb off" : "");
    c.ReadWithDefault("Jeol8900PostAcquireString", s.InterfaceType == 7 ? "eos_cmd pb on" : "");
}

// --- Image -----------------------------------------------------------------

const KeyRow kImage[] = {
    {"ImageInterfacePresent", Flag, "0", NoCheck, "", None, &PS::ImageInterfacePresent},
    {"ImageInterfaceType", Integer, "0", Range(0, 3), "Image Interface Type is out of range in ", Default, &PS::ImageInterfaceType},
    {"ImageInterfaceNameChan1", Text, "Not Assigned", MaxLength(64), "Image Interface Name Chan1 string is too long in ", End, &PS::ImageInterfaceNameChan1},
    {"ImageInterfaceNameChan2", Text, "Not Assigned", MaxLength(64), "Image Interface Name Chan2 string is too long in ", End, &PS::ImageInterfaceNameChan2},
    {"ImageInterfacePolarityChan1", Flag, "0", NoCheck, "", None, &PS::ImageInterfacePolarityChan1},
    {"ImageInterfacePolarityChan2", Flag, "0", NoCheck, "", None, &PS::ImageInterfacePolarityChan2},
    {"ImageInterfaceImageIxIy", Real, "1.0", Range(0.5, 10), "Image Interface Image Ix/Iy out of range in ", Default, &PS::ImageInterfaceImageIxIy},
    {"ImageInterfaceCalKeV", Real, "15.0", Range(quantity::kKilovolts), "Image Interface Cal KeV out of range in ", Default, &PS::ImageInterfaceCalKeV},
    {"ImageInterfaceCalMag", Real, "400.0", Range(quantity::kMagnification), "Image Interface Cal Mag out of range in ", Default, &PS::ImageInterfaceCalMag},
    {"ImageInterfaceCalXMicrons", Real, "300.0", Range(10, 10000), "Image Interface Cal X Microns out of range in ", Default, &PS::ImageInterfaceCalXMicrons},
    {"ImageInterfaceCalYMicrons", Real, "200.0", Range(10, 10000), "Image Interface Cal Y Microns out of range in ", Default, &PS::ImageInterfaceCalYMicrons},
    {"ImageInterfaceADRange", Text, "bipolar5", NoCheck, "Image Interface A/D Range String is not unipolar5 or bipolar5 in ", End, &PS::ImageInterfaceADRange},
    {"ImageInterfaceBaseAddress", Integer, "576", Range(512, 1024), "Image Interface Base Address is out of range in ", Default, &PS::ImageInterfaceBaseAddress},
    {"ImageInterfaceProgrammableGain1", Integer, "1", OneOf(1, 2, 4, 8), "Image Interface Programmable Gain1 is out of range in ", Default, &PS::ImageInterfaceProgrammableGain1},
    {"ImageInterfaceProgrammableGain2", Integer, "1", OneOf(1, 2, 4, 8), "Image Interface Programmable Gain2 is out of range in ", Default, &PS::ImageInterfaceProgrammableGain2},
    {"ImageInterfaceControlLogic", Flag, "0", NoCheck, "", None, &PS::ImageInterfaceControlLogic},
    {"ImageInterfaceBeamXPolarity", Flag, "0", NoCheck, "", None, &PS::ImageInterfaceBeamXPolarity},
    {"ImageInterfaceBeamYPolarity", Flag, "0", NoCheck, "", None, &PS::ImageInterfaceBeamYPolarity},
    {"ImageInterfaceStageXPolarity", Flag, "0", NoCheck, "", None, &PS::ImageInterfaceStageXPolarity},
    {"ImageInterfaceStageYPolarity", Flag, "0", NoCheck, "", None, &PS::ImageInterfaceStageYPolarity},
};

// Plain rows on both sides of one text key, the A/D range, which is put into a standard form
// before it is compared. A check in the table could not do this, because Row would judge the text
// exactly as it was typed.
void ReadImage(RowReader& r) {
    ProgramSettings& s = r.settings();
    SectionCursor c(r, "Image", kImage);
    c.ReadUpTo("ImageInterfaceADRange");
    const KeyRow& range = c.Take("ImageInterfaceADRange");
    // Row is called directly, after Take, because the row's message is needed again below. The row
    // has no check of its own, so this call just applies the usual rule that an empty value leaves
    // the held text.
    r.Row(c.section(), range);
    // Kept in the form the board driver takes it.
    s.ImageInterfaceADRange = Trim(LCase(s.ImageInterfaceADRange));
    // By now case and outer blanks are gone, so " BiPolar5 " is accepted as "bipolar5". A key left
    // empty at start-up leaves an empty text, which matches neither name and ends the program.
    if (s.ImageInterfaceADRange != "unipolar5" && s.ImageInterfaceADRange != "bipolar5") r.End(range.message);
    c.ReadRest();
}

// --- Faraday ---------------------------------------------------------------

const KeyRow kFaraday[] = {
    {"FaradayCupPresent", Flag, "0", NoCheck, "", None, &PS::FaradayCupPresent},
    {"FaradayCupType", Integer, "0", Range(0, 1), "Faraday Cup Type is out of range in ", Default, &PS::FaradayCupType},
    {"FaradayCountTime", Real, "1", Range(quantity::kBeamAverages), "Faraday Count Time out of range in ", Default, &PS::FaradayCountTime},
    {"FaradayWaitInTime", Real, "0.5", Range(0, 100), "Faraday Wait In Time out of range in ", Default, &PS::FaradayWaitInTime},
    {"FaradayWaitOutTime", Real, "0.5", Range(0, 100), "Faraday Wait Out Time out of range in ", Default, &PS::FaradayWaitOutTime},
    {"DefaultBlankBeamFlag", Flag, "-1", NoCheck, "", None, &PS::DefaultBlankBeamFlag},
    {"AbsorbedCurrentPresent", Flag, "0", NoCheck, "", None, &PS::AbsorbedCurrentPresent},
    {"AbsorbedCurrentType", Integer, "0", Range(0, 1), "Absorbed Current Type is out of range in ", Default, &PS::AbsorbedCurrentType},
    {"MinimumFaradayCounts", Real, "0.1", Range(0.001, 1000), "Minimum Faraday Counts out of range in ", Default, &PS::MinimumFaradayCounts},
    {"FaradayCountsToCurrentFactor", Real, "1.0", Range(1, 100000), "Faraday Counts To Current Factor out of range in ", Default, &PS::FaradayCountsToCurrentFactor},
    {"FaradayBeamCurrentSafeThreshold", Real, "500.0", Range(1, 10000), "Faraday Beam Current Safe Threshold out of range in ", Default, &PS::FaradayBeamCurrentSafeThreshold},
    {"FaradayStagePresent", Flag, "0", NoCheck, "", None, &PS::FaradayStagePresent},
    {"FaradayStagePositionsX", Real, "0.0", NoCheck, "", None, RealElement{&PS::FaradayStagePositions, 1}},
    {"FaradayStagePositionsY", Real, "0.0", NoCheck, "", None, RealElement{&PS::FaradayStagePositions, 2}},
    {"FaradayStagePositionsZ", Real, "0.0", NoCheck, "", None, RealElement{&PS::FaradayStagePositions, 3}},
    {"FaradayStagePositionsW", Real, "0.0", NoCheck, "", None, RealElement{&PS::FaradayStagePositions, 4}},
    {"FaradayStagePositionsT", Real, "0.0", Range(0, 90), "Faraday Cup T (tilt) Stage Position out of range in ", End, RealElement{&PS::FaradayStagePositions, 5}},
    {"FaradayStagePositionsR", Real, "0.0", Range(0, 360), "Faraday Cup R (rotation) Stage Position out of range in ", End, RealElement{&PS::FaradayStagePositions, 6}},
};

// The defaults and one range of this section depend on InterfaceType and CounterTimerType, so
// Hardware has to be read first. Changed defaults and checks are put into copies of the rows, and
// the table itself stays as written.
void ReadFaraday(RowReader& r) {
    const ProgramSettings& s = r.settings();
    // The maker's own counter boards count the Faraday current differently.
    const bool ownBoards = s.InterfaceType == 1;
    SectionCursor c(r, "Faraday", kFaraday);
    // Reads the two Faraday cup rows and stops in front of the count time, whose default and range
    // are worked out below.
    c.ReadUpTo("FaradayCountTime");
    // A count time in seconds on the maker's counter-timer board, else the
    // number of readings averaged: the range the beam settings box holds.
    KeyRow countTime = c.Take("FaradayCountTime");
    countTime.defaultText = ownBoards ? "5.0" : "1";
    // The range is asked for with the current settings and replaces the table's. The default has
    // to be replaced along with it, because a refused value is answered by storing the default
    // without checking it again.
    countTime.check = Range(FaradayCountRange(s));
    r.Row(c.section(), countTime);
    c.ReadUpTo("MinimumFaradayCounts");
    // The replaced default serves twice: it is the value when the key is absent, and the value
    // stored when the file's number fails the range of 0.001 to 1000.
    c.ReadWithDefault("MinimumFaradayCounts", ownBoards ? "1.0" : "0.1");
    // Both conditions are needed for 100.0: interface type 1 and counter-timer type 0. With
    // interface type 1 and another counter-timer type the factor's default stays 1.0.
    c.ReadWithDefault("FaradayCountsToCurrentFactor", ownBoards && s.CounterTimerType == 0 ? "100.0" : "1.0");
    c.ReadRest();
}

// --- Counting --------------------------------------------------------------

const KeyRow kCounting[] = {
    {"OnPeakCountTime", Real, "10.0", Range(quantity::kCountTime), "Default On Peak Count Time out of range in ", Default, &PS::DefaultOnPeakCountTime},
    {"OffPeakCountTime", Real, "5.0", Range(quantity::kCountTime), "Default Off Peak Count Time out of range in ", Default, &PS::DefaultOffPeakCountTime},
    {"PeakingCountTime", Real, "8.0", Range(quantity::kCountTime), "Default Peaking Count Time out of range in ", Default, &PS::DefaultPeakingCountTime},
    {"WavescanCountTime", Real, "6.0", Range(quantity::kCountTime), "Default Wavescan Count Time out of range in ", Default, &PS::DefaultWavescanCountTime},
    {"QuickscanCountTime", Real, "0.5", Range(quantity::kCountTime), "Default Quickscan Count Time out of range in ", Default, &PS::DefaultQuickscanCountTime},
};

// Reads the default count times against one range taken from the current settings, which replaces
// the range written in each row. The settings it is worked out from should therefore be in place
// before this section is read.
void ReadCounting(RowReader& r) {
    // Every new channel takes these times: each is one the configured
    // interface counts, or its key is refused and the default taken.
    SectionCursor c(r, "Counting", kCounting);
    const Check counted = Range(CountTimeRange(r.settings()));
    // Looping over the same table that the cursor walks keeps the names in step and leaves no row
    // over, so no ReadRest is needed. A time outside the range is reported and replaced by its own
    // row's default, such as 6.0 for WavescanCountTime.
    for (const KeyRow& row : kCounting) c.ReadWithCheck(row.key, counted);
}

// --- PHA -------------------------------------------------------------------

const KeyRow kPHA[] = {
    {"PHAHardwarePresent", Flag, "0", NoCheck, "", None, &PS::PHAHardwarePresent},
    {"PHAHardwareType", Integer, "0", Range(0, 1), "PHA Hardware Type is out of range in ", Default, &PS::PHAHardwareType},
    {"PHAHardwareDeviceName", Text, "IOMapper1", MaxLength(128), "PHA Hardware device name is too long in ", End, &PS::PHAHardwareDeviceName},
    {"PHAHardwareNumberofBoards", Integer, "0", Range(1, 8), "PHA Hardware Number of Boards is out of range in ", End, &PS::PHAHardwareNumberofBoards},
    {"PHAHardwareNumberofChannels", Integer, "0", OneOf(8, 16, 16, 16), "PHA Hardware Number of Channels is out of range (must be 8 or 16) in ", End, &PS::PHAHardwareNumberofChannels},
    {"PHAGainBiasPresent", Flag, "0", NoCheck, "", None, &PS::PHAGainBiasPresent},
    {"PHAGainBiasType", Integer, "0", Range(0, 1), "PHA Gain/Bias Type is out of range in ", Default, &PS::PHAGainBiasType},
    {"PHAGainBiasDeviceName", Text, "IOMapper2", MaxLength(128), "PHA Gain/Bias device name is too long in ", End, &PS::PHAGainBiasDeviceName},
    {"PHAGainBiasNumberofBoards", Integer, "0", Range(1, 8), "PHA Gain/Bias Number of Boards is out of range in ", End, &PS::PHAGainBiasNumberofBoards},
    {"PHAGainBiasNumberofChannels", Integer, "0", OneOf(8, 16, 16, 16), "PHA Gain/Bias Number of Channels is out of range (must be 8 or 16) in ", End, &PS::PHAGainBiasNumberofChannels},
    {"PHAInteDiffPresent", Flag, "0", NoCheck, "", None, &PS::PHAInteDiffPresent},
    {"PHAInteDiffType", Integer, "0", Range(0, 1), "PHA InteDiff Type is out of range in ", Default, &PS::PHAInteDiffType},
    {"PHAInteDiffDeviceName", Text, "IOMapper3", MaxLength(128), "PHA InteDiff device name is too long in ", End, &PS::PHAInteDiffDeviceName},
    {"PHAInteDiffNumberofBoards", Integer, "0", Range(1, 8), "PHA InteDiff Number of Boards is out of range in ", End, &PS::PHAInteDiffNumberofBoards},
    {"PHAInteDiffNumberofChannels", Integer, "0", OneOf(8, 16, 16, 16), "PHA InteDiff Number of Channels is out of range (must be 8 or 16) in ", End, &PS::PHAInteDiffNumberofChannels},
    {"PHADeadtimePresent", Flag, "0", NoCheck, "", None, &PS::PHADeadtimePresent},
    {"PHADeadtimeType", Integer, "0", Range(0, 1), "PHA Deadtime Type is out of range in ", Default, &PS::PHADeadtimeType},
    {"PHADeadtimeDeviceName", Text, "IOMapper4", MaxLength(128), "PHA Deadtime device name is too long in ", End, &PS::PHADeadtimeDeviceName},
    {"PHADeadtimeNumberofBoards", Integer, "0", Range(1, 8), "PHA Deadtime Number of Boards is out of range in ", End, &PS::PHADeadtimeNumberofBoards},
    {"PHADeadtimeNumberofChannels", Integer, "0", OneOf(8, 16, 16, 16), "PHA Deadtime Number of Channels is out of range (must be 8 or 16) in ", End, &PS::PHADeadtimeNumberofChannels},
    {"PHACountTime", Real, "0.5", Range(quantity::kPHACountTime), "Default PHA Count Time out of range in ", Default, &PS::PHACountTime},
    {"PHAIntervals", Integer, "20", Range(quantity::kPHAIntervals), "PHA Intervals is out of range (must be between 5 and 500) in ", Default, &PS::PHAIntervals},
};

// Walks four groups of five keys that differ just in their first part, then the two plain keys at
// the end. InterfaceType from Hardware decides whether the last three keys of each group are read
// at all.
void ReadPHA(RowReader& r) {
    const ProgramSettings& s = r.settings();
    SectionCursor c(r, "PHA", kPHA);
    // The order of these entries has to match the order of the groups in kPHA, because the cursor
    // refuses a name that is not the next row. Each entry pairs the start of the key names with
    // the flag that tells whether the board is there.
    const struct {
        std::string_view kind;
        bool PS::*present;
    } boards[] = {{"PHAHardware", &PS::PHAHardwarePresent},
                  {"PHAGainBias", &PS::PHAGainBiasPresent},
                  {"PHAInteDiff", &PS::PHAInteDiffPresent},
                  {"PHADeadtime", &PS::PHADeadtimePresent}};
    const Check noCheck = NoCheck;
    for (const auto& board : boards) {
        const std::string kind(board.kind);
        // Key names are built from the group's first part: "PHAHardware" gives
        // "PHAHardwarePresent". The built string lasts until the call returns, which is long
        // enough, since the cursor compares it and then works with the table's own row.
        c.Read(kind + "Present");
        c.Read(kind + "Type");
        // Device names, board and channel counts describe the maker's own
        // boards only; the counts are judged only for a board that is there.
        if (s.InterfaceType == 1) {
            c.Read(kind + "DeviceName");
            // Looked up after the Present row above was read, so it holds this file's answer and
            // not the one from an earlier reading.
            const bool present = s.*board.present;
            // The table's default of 0 lies outside 1 to 8. A board that is present therefore
            // needs its count written in the file: an absent key gives 0, fails the check and ends
            // the program. For a board that is not there the number is stored unjudged.
            c.ReadWithCheck(kind + "NumberofBoards", present ? Range(1, 8) : noCheck);
            // OneOf has four places and two values to hold, so 16 is repeated. As with the board
            // count, the default of 0 is refused when the board is present.
            c.ReadWithCheck(kind + "NumberofChannels", present ? OneOf(8, 16, 16, 16) : noCheck);
        } else {
            // The three rows are stepped over unread, so their settings keep the values they had.
            // Leaving out one of these calls would make the next group's Present row fail the
            // cursor's name test.
            c.Take(kind + "DeviceName");
            c.Take(kind + "NumberofBoards");
            c.Take(kind + "NumberofChannels");
        }
    }
    // Reads PHACountTime and PHAIntervals, which apply whichever boards are present.
    c.ReadRest();
}

// --- Plot ------------------------------------------------------------------

const KeyRow kPlot[] = {
    // The default is the plain conversion of 0.5, " .5".
    {"MinimumKLMDisplay", Real, " .5", Range(quantity::kMinimumKLMIntensity), "Default Minimum KLM Display is out of range in ", Default, &PS::MinimumKLMDisplay},
    {"GraphType", Integer, "1", Range(0, 3), "Default Graph Type is out of range in ", Default, &PS::GraphType},
};

// Both rows are plain. A value outside its range is reported and replaced by the default, so a
// failed check in this section does not end the program.
void ReadPlot(RowReader& r) { SectionCursor(r, "Plot", kPlot).ReadRest(); }

// --- Standards -------------------------------------------------------------

const KeyRow kStandards[] = {
    {"IncrementXForAdditionalPoints", Integer, "0", Range(quantity::kStageIncrement), "Increment X For Additional Points is out of range in ", Default, &PS::IncrementXForAdditionalPoints},
    {"IncrementYForReStandardizations", Integer, "0", Range(quantity::kStageIncrement), "Increment Y For Re-Standardizations is out of range in ", Default, &PS::IncrementYForReStandardizations},
    {"StandardPointsToAcquire", Integer, "5", Range(0, 50), "Standard Points To Acquire is out of range in ", Default, &PS::StandardPointsToAcquire},
    {"StageBitMapCount", Integer, "0", Range(0, 12), "Stage Bit Map Count is out of range in ", Default, &PS::StageBitMapCount},
    {"StageBitMapFile", List, "", NotBlank, "Stage Bit Map File string is empty in ", End, {}},
    {"StageBitMapXmin", List, "0.0", NoCheck, "", End, {}},
    {"StageBitMapXmax", List, "0.0", NoCheck, "", End, {}},
    {"StageBitMapYmin", List, "0.0", NoCheck, "", End, {}},
    {"StageBitMapYmax", List, "0.0", NoCheck, "", End, {}},
    {"STDPOS", List, "", NoCheck, "", None, {}},  // STDPOS1 to STDPOS99
};

namespace {

// A splitter's failure was shown by the splitter; here it ends the program.
template <class F>
void EndOnSplitFailure(F&& split) {
    // Just Abort is turned into EndProgram; any other exception passes through unchanged.
    try {
        split();
    } catch (const Abort&) {
        throw EndProgram{};
    }
}

// Reads the picture names and the four lists of limits for a count above 0, which the caller has
// tested, so the splitter's refusal of a count below 1 cannot occur. All lists are matched by
// position: element i of each one belongs to picture i. Any entry that fails ends the program, so
// later steps work on names that passed the earlier tests.
void ReadStageBitMaps(RowReader& r, SectionCursor& c) {
    ProgramSettings& s = r.settings();
    const int count = s.StageBitMapCount;
    const std::string& path = Files.ProgramPath;

    const KeyRow& files = c.Take("StageBitMapFile");
    const std::string list = r.ini().ReadText(c.section(), files.key, files.defaultText);
    // The splitter refuses an empty text but would accept one made of blanks as a name, so blanks
    // are caught here with the key's own message.
    if (Trim(list).empty()) r.End(files.message);
    // At most count names are stored. They are not trimmed, so in "a.svg, b.png" the second name
    // keeps its leading blank and is looked up with it.
    EndOnSplitFailure([&] { InitParseStringToString(list, count, s.StageBitMapFiles); });
    for (int i = 1; i <= count; ++i) {
        const std::string& name = s.StageBitMapFiles[i];
        // The stage map draws scalable SVG pictures or PNG bitmaps; Windows
        // metafiles have no renderer here.
        const std::string ext = UCase(std::filesystem::path(name).extension().string());
        // Compared in upper case, so "map.png" and "map.PNG" both pass. An empty name has no
        // extension and is refused here too, which catches an empty piece between two commas.
        if (ext != ".SVG" && ext != ".PNG")
            r.EndWithText("Stage Bit Map File " + name + " in " + r.file() +
                          " is not a picture the stage map can show: use an SVG (.SVG) or PNG (.PNG) file");
        // Names are joined to the program path below, so a name with a folder in it is refused
        // here with advice on what to change, before the existence test could merely call it
        // missing.
        if (name.find_first_of("\\/") != std::string::npos)
            r.EndWithText("Stage Bit Map File string " + name + " in " + r.file() +
                          ", specifies a full path. Please move the file to the " + path +
                          " directory and edit the INI entry so that only the actual file name is specified.");
        std::error_code ec;
        // The name is put directly behind ProgramPath, which has to end with a separator. A failed
        // query counts as not found instead of throwing.
        if (!std::filesystem::exists(path + name, ec))
            r.EndWithText("Stage Bit Map File " + name + " in " + r.file() + " was not found");
    }

    // The pairs stand in table order, as the cursor requires. Each key goes with the array of
    // reals that its list fills.
    for (auto [key, array] : {std::pair{"StageBitMapXmin", &PS::StageBitMapXmin},
                              std::pair{"StageBitMapXmax", &PS::StageBitMapXmax},
                              std::pair{"StageBitMapYmin", &PS::StageBitMapYmin},
                              std::pair{"StageBitMapYmax", &PS::StageBitMapYmax}}) {
        const KeyRow& row = c.Take(key);
        // An absent key gives "0.0", which sets element 1 to 0 and leaves the other elements
        // alone. A key that is present but empty is refused by the splitter, and that ends the
        // program.
        const std::string text = r.ini().ReadText(c.section(), row.key, row.defaultText);
        EndOnSplitFailure([&] { InitParseStringToReal(text, count, s.*array); });
    }

    for (int i = 1; i <= count; ++i) {
        // If both X keys are absent, element 1 of each is 0, the two are equal, and the program
        // ends here. Equality alone is tested: a minimum above its maximum, such as 50 and 10, is
        // accepted. The values are compared in single precision, so two numbers that round to the
        // same float count as equal.
        if (s.StageBitMapXmin[i] == s.StageBitMapXmax[i] || s.StageBitMapYmin[i] == s.StageBitMapYmax[i])
            r.EndWithText("Stage Bit Map " + Str(i) + " X or Y min and max values are equal for " +
                          s.StageBitMapFiles[i] + " in " + r.file());
    }
}

}  // namespace

// Reads four plain rows, then the stage bit maps if there are any, then the numbered position file
// names. The number of maps is one of the plain rows and has been checked to lie between 0 and 12
// before it is used.
void ReadStandards(RowReader& r) {
    ProgramSettings& s = r.settings();
    SectionCursor c(r, "Standards", kStandards);
    c.ReadUpTo("StageBitMapFile");
    if (s.StageBitMapCount > 0) {
        ReadStageBitMaps(r, c);
    } else {
        // With no maps the five list rows are stepped over in table order and nothing is read, so
        // empty entries for them in the file are not refused.
        for (const char* key : {"StageBitMapFile", "StageBitMapXmin", "StageBitMapXmax", "StageBitMapYmin", "StageBitMapYmax"})
            c.Take(key);
    }

    // This single row stands for 99 keys, so it is taken once and its name serves as the common
    // beginning.
    const KeyRow& stdpos = c.Take("STDPOS");
    for (int n = 1; n <= 99; ++n) {
        // Builds "STDPOS1" to "STDPOS99". Numbers may be left out, because each key is looked up
        // by itself and a gap does not end the loop.
        std::string text = r.ini().ReadText(c.section(), std::string(stdpos.key) + std::to_string(n), "");
        // An absent or empty key leaves the name held for that number, so removing a key from the
        // file does not clear its entry when the file is read again.
        if (!text.empty()) s.StdPosFileNames[n] = std::move(text);
    }
}

// --- Serial ----------------------------------------------------------------

const KeyRow kSerial[] = {
    {"Port", Integer, "1", Range(1, 4), "Serial Port is out of range in ", Default, &PS::SerialPort},
    {"HandShaking", Integer, "1", Range(0, 3), "Serial HandShaking is out of range in ", Default, &PS::SerialHandShaking},
    {"Baud", Integer, "9600", Range(110, 19200), "Serial Baud is out of range in ", Default, &PS::SerialBaud},
    {"Parity", Text, "N", Check{Check::OneOfText, 0, 0, {}, {"E", "M", "N", "O", "S"}}, "Serial Parity out of range in ", Default, &PS::SerialParity},
    {"DataBits", Integer, "8", Range(4, 8), "Serial DataBits is out of range in ", Default, &PS::SerialDataBits},
    {"StopBits", Integer, "1", Range(1, 2), "Serial StopBits is out of range in ", Default, &PS::SerialStopBits},
};

// Port and handshaking are read first because handshaking has a rule tied to InterfaceType, which
// must already have been read from Hardware.
void ReadSerial(RowReader& r) {
    const ProgramSettings& s = r.settings();
    SectionCursor c(r, "Serial", kSerial);
    c.Read("Port");
    // The default here is 1, so with interface type 4 an absent HandShaking key ends the program
    // just as a wrong one does; the file has to say 0.
    c.Read("HandShaking");
    // The TRACOR controller talks without any handshaking.
    if (s.InterfaceType == 4 && s.SerialHandShaking != 0) r.End("TRACOR interface requires no serial port handshaking in ");
    // Among the rows left, Parity is compared exactly, so a lower-case "n" is reported and
    // replaced by "N".
    c.ReadRest();
}

// --- The program's first values -----------------------------------------------

void ClearStoredOnlyWhenGiven(ProgramSettings& s) {
    // A new section's table has to be added to this list as well, or its text and real settings
    // would not be emptied at start-up.
    const std::span<const KeyRow> tables[] = {kGeneral,  kSoftware, kHardware, kImage,     kFaraday,
                                              kCounting, kPHA,      kPlot,     kStandards, kSerial};
    for (const auto table : tables)
        for (const KeyRow& row : table) {
            // Integer, Long and flag rows are skipped because Row stores something for them at
            // each successful reading. Text and real rows keep the held value when the key is
            // empty, so that value has to be a known one. For example, an empty RealTimeInterval
            // leaves 0, which fails the range of 0.1 to 10 and is reported and replaced by 0.2.
            if (row.kind != Text && row.kind != Real) continue;
            // The variant lookup gives a pointer to the stored member pointer, hence the two
            // stars: one to reach the member pointer and one to apply it to s.
            if (const auto* text = std::get_if<std::string PS::*>(&row.target)) (s.**text).clear();
            if (const auto* real = std::get_if<float PS::*>(&row.target)) s.**real = 0.0f;
            if (const auto* element = std::get_if<RealElement>(&row.target)) (s.*(element->array))[element->index] = 0.0f;
        }
    // Only a positive number of index positions is stored, so a file that
    // gives none leaves the rotation axis with none.
    s.RotationMotorIndexNumber = 0;
}

// --- The cursor over a section's table --------------------------------------

const KeyRow& SectionCursor::Next(std::string_view key) {
    // A name out of step with the table is a fault of this file, not of the
    // settings file.
    if (next_ >= rows_.size() || rows_[next_].key != key) ThrowRunTimeError(kInvalidCall);
    // The cursor moves on only after the name has matched. The reference points into the table,
    // not into the cursor, so it stays usable after further calls.
    return rows_[next_++];
}

// Catches rows that a section's code forgot. A destructor is noexcept unless declared otherwise,
// and throwing from it would then terminate the program. The test for uncaught exceptions has the
// same purpose: when End or a run-time error leaves a section halfway, rows are naturally left
// over, and a second exception during unwinding would also terminate.
SectionCursor::~SectionCursor() noexcept(false) {
    if (next_ < rows_.size() && std::uncaught_exceptions() == 0) ThrowRunTimeError(kInvalidCall);
}

// Reads the rows in front of the named one and leaves that one as the next row; if it is already
// next, nothing is read. A name that does not lie ahead causes all remaining rows to be read
// first, and then the error is raised.
void SectionCursor::ReadUpTo(std::string_view key) {
    while (next_ < rows_.size() && rows_[next_].key != key) r_.Row(section_, rows_[next_++]);
    if (next_ >= rows_.size()) ThrowRunTimeError(kInvalidCall);
}

void SectionCursor::Read(std::string_view key) { r_.Row(section_, Next(key)); }

void SectionCursor::ReadIf(bool condition, std::string_view key) {
    // The row is claimed before the condition is looked at, so a skipped key still moves the
    // cursor and its name is still compared with the table.
    const KeyRow& row = Next(key);
    if (condition) r_.Row(section_, row);
}

void SectionCursor::ReadWithDefault(std::string_view key, std::string_view defaultText) {
    // Works on a copy, so the constant table keeps its own default for the next reading. The new
    // text is held as a view and has to outlive this call, which the string literals passed in
    // this file do.
    KeyRow row = Next(key);
    row.defaultText = defaultText;
    r_.Row(section_, row);
}

void SectionCursor::ReadWithCheck(std::string_view key, Check check) {
    // Only the check is exchanged in the copy; the message, the default and what happens on
    // failure still come from the table row.
    KeyRow row = Next(key);
    row.check = check;
    r_.Row(section_, row);
}

// Moves past the row without reading anything. The caller either handles the key itself or drops
// it on purpose.
const KeyRow& SectionCursor::Take(std::string_view key) { return Next(key); }

// Does nothing when no rows are left, so a section may end with it whether or not its last keys
// were named.
void SectionCursor::ReadRest() {
    while (next_ < rows_.size()) r_.Row(section_, rows_[next_++]);
}

}  // namespace tarvelin::settings_detail
