#pragma once
// Every setting of TARVELIN.INI, the settings file of the program folder, in
// memory. InitINI (base/settings_reader.h) fills these from the file; every
// other part of the program uses a setting through these fields only.
//
// The member initialisers are the keys' defaults, so code and tests that run
// before the file is read see the values an empty settings file would give.

#include <cstdint>
#include <string>
#include <utility>

#include "base/one_based.h"

namespace tarvelin {

namespace settings_detail {
template <class A, class T>
A FirstElement(T value) {
    A a;
    a[1] = std::move(value);
    return a;
}
}  // namespace settings_detail

// The electron beam voltages the program works with, in kV: the limits of the
// default voltage and of every voltage an operator types.
inline constexpr float MINKILOVOLTS = 1;
inline constexpr float MAXKILOVOLTS = 100;

struct ProgramSettings {
    // --- General: defaults of new runs and samples, identity of new files,
    // e-mail and sound of automation.
    float DefaultKiloVolts = 15.0f;
    float DefaultTakeOff = 40.0f;
    float DefaultBeamCurrent = 30.0f;
    float DefaultBeamSize = 2.0f;
    float DefaultMagnification = 400.0f;
    std::int16_t OxideOrElemental = 2;  // 1 oxide, 2 elemental
    std::int16_t PeakCenterMethod = 1;  // 0 interval halving, 1 parabolic, 2 instrument's own search
    bool DefaultDebugMode = false;
    std::string FileUserName = "User Name";
    std::string FileTitle = "File Title";
    std::string FileDescription = "File Description";
    std::string FileViewer = "NOTEPAD.EXE";
    std::string CustomLabel1 = "Department";
    std::string CustomLabel2 = "Account #";
    std::string CustomLabel3 = "Group";
    std::string FileCustom1;
    std::string FileCustom2;
    std::string FileCustom3;
    std::string SMTPServerAddress;
    std::string SMTPAddressFrom;
    std::string SMTPAddressTo;
    std::string UseWavFileAfterAutomationString;

    // --- Software: fonts, timers, waits after instrument changes, log and
    // recent-file list sizes, output formats, window placement, user folder.
    std::string LogWindowFontName = "Courier New";
    std::int16_t LogWindowFontSize = 10;
    bool LogWindowFontBold = true;
    std::int16_t AcquirePositionFontSize = 12;
    std::int16_t AcquireCountFontSize = 12;
    float LogWindowInterval = 0.5f;
    float RealTimeInterval = 0.2f;
    float AutomateConfirmDelay = 10.0f;
    bool EnterPositionsRelative = false;
    bool UpdatePeakWaveScanPositions = false;
    std::int16_t MaxMenuFileArray = 5;  // the key's value plus one: recent files plus the separator entry
    bool ExtendedFormat = false;
    std::int16_t MACTypeFlag = 1;
    std::int16_t PositionImportExportFileType = 1;
    std::int16_t DeadtimeCorrectionType = 1;
    std::int16_t AutoFocusStyle = 1;
    std::int16_t AutoFocusInterval = 5;
    float BiasChangeDelay = 2.0f;
    bool UseEmpiricalPHADefaults = false;
    float KilovoltChangeDelay = 5.0f;
    float BeamCurrentChangeDelay = 5.0f;
    float BeamSizeChangeDelay = 5.0f;
    std::int32_t LogWindowBufferSize = 512000;
    std::int16_t CommandPacingInterval = 0;
    bool PeakOnAssignedStandardsFlag = false;
    bool PrintAnalyzedAndSpecifiedOnSameLineFlag = false;
    bool NoMotorPositionLimitsChecking = false;
    std::string UserDataDirectory;  // default: the program folder's UserData, set when the file is read
    bool ExtendedMenu = false;
    bool AutoAnalyzeFlag = false;
    bool StatusAlwaysOnTop = false;
    bool FaradayAlwaysOnTop = false;
    float ColumnConditionChangeDelay = 10.0f;
    std::int16_t SurferOutputVersionNumber = 6;
    bool SelPrintStartDoc = true;
    bool UseMultiplePeakCalibrationOffset = false;

    // --- Hardware: interface type, spectrometers and stage motors.
    std::int16_t InterfaceType = 0;  // 0 the simulated instrument
    std::int16_t NumberOfFixedSpecs = 0;
    std::int16_t NumberOfTunableSpecs = 0;
    std::int16_t NumberOfStageMotors = 0;
    // Stage axes follow the tunable spectrometers' motors.
    std::int16_t XMotor = 1;
    std::int16_t YMotor = 2;
    std::int16_t ZMotor = 3;
    std::int16_t WMotor = 4;

    // --- Hardware: joystick, rotation motor, backlash.
    bool JoyStickPresent = false;
    std::int16_t JoyStickType = 0;
    std::int16_t JoyStickXDeadBand = 2000;
    std::int16_t JoyStickYDeadBand = 2000;
    std::int16_t JoyStickZDeadBand = 2000;
    bool JoyStickXPolarity = false;
    bool JoyStickYPolarity = false;
    bool JoyStickZPolarity = false;
    std::int16_t JoyStickXBufferSize = 1000;
    std::int16_t JoyStickYBufferSize = 1000;
    std::int16_t JoyStickZBufferSize = 100;
    std::int16_t RotationMotorIndexNumber = 4;
    std::int16_t RotationMotorDirectionType = 0;
    bool SpecBacklashFlag = false;
    bool StageBacklashFlag = false;
    bool StageStdBacklashFlag = false;
    bool StageUnkBacklashFlag = false;
    bool StageWavBacklashFlag = false;
    std::int16_t SpecBacklashType = 1;
    std::int16_t StageBacklashType = 1;

    // --- Hardware: filament, energy-dispersive interface, instrument links.
    bool FilamentStandbyPresent = false;
    std::int16_t FilamentStandbyType = 0;
    bool EDSInterfacePresent = false;
    std::int16_t EDSInterfaceType = 0;
    bool EDSThinWindowPresent = false;
    std::string EDSIPAddress;
    std::string EDSServicePort;
    std::string WDSIPAddress;
    std::string WDSServicePort;
    std::string RloginIPAddress;
    std::string RloginLogin;
    std::string RloginPasswordText;  // a secret: never logged, shown or listed in clear

    // --- Hardware: column settings and the instrument's own peak search.
    bool OperatingVoltagePresent = false;
    std::int16_t OperatingVoltageType = 0;
    float OperatingVoltageTolerance = 0.002f;
    bool BeamCurrentPresent = false;
    std::int16_t BeamCurrentType = 0;
    float BeamCurrentTolerance = 0.02f;
    bool BeamSizePresent = false;
    std::int16_t BeamSizeType = 0;
    bool MagnificationPresent = false;
    std::int16_t MagnificationType = 0;
    bool AutoFocusPresent = false;
    std::int16_t AutoFocusType = 0;
    bool ROMPeakingPresent = false;
    std::int16_t ROMPeakingType = 0;

    // --- Hardware: counter-timer board and access restrictions.
    std::int16_t CounterTimerType = 0;  // -1 no board
    Array1<std::string, 5> CounterTimerDeviceNames =
        settings_detail::FirstElement<Array1<std::string, 5>>(std::string("IOMapper0"));
    std::int16_t CounterTimerBeamChannel = 1;
    bool ReadOnlySpecPositions = false;
    bool ReadOnlyStagePositions = false;
    bool WriteOnlyPHAHardware = true;
    bool StageMotorsAlwaysOn = false;

    // --- Hardware: SX-50/51 interface library.
    std::int16_t SX50InterfaceBoardType = 1;
    std::string SX50SEMDeviceName = "IOMapper5";
    std::string SX50WDSDeviceName = "IOMapper6";
    std::string SX50PreAcquireString;
    std::string SX50PostAcquireString;
    std::int16_t SX50nPacing = 2;
    bool SX50UseTripleRedundancyMotor = false;
    bool SX50UseTripleRedundancyCounter = false;
    bool SX50UseDriverLocking = false;

    // --- Hardware: column conditions, scan rotation, detector and stage
    // devices, remote-login acquisition commands.
    bool ColumnConditionPresent = false;
    std::int16_t ColumnConditionType = 0;
    std::int16_t ColumnConditionMethod = 0;  // 0 kilovolts, current and size; 1 named condition
    std::string ColumnConditionString;
    bool ScanRotationPresent = false;
    float ScanRotation = 0.0f;
    bool DetectorSlitSizePresent = false;
    std::int16_t DetectorSlitSizeType = 0;
    bool DetectorSlitPositionPresent = false;
    std::int16_t DetectorSlitPositionType = 0;
    bool DetectorModePresent = false;
    std::int16_t DetectorModeType = 0;
    bool EdaxStagePresent = false;
    std::int16_t EdaxStageType = 0;
    bool TiltRotationPresent = false;
    std::int16_t TiltRotationType = 0;
    bool MoveAllStageMotorsHardwarePresent = false;
    std::string Jeol8900PreAcquireString;
    std::string Jeol8900PostAcquireString;

    // --- Image: the imaging interface.
    bool ImageInterfacePresent = false;
    std::int16_t ImageInterfaceType = 0;
    std::string ImageInterfaceNameChan1 = "Not Assigned";
    std::string ImageInterfaceNameChan2 = "Not Assigned";
    bool ImageInterfacePolarityChan1 = false;
    bool ImageInterfacePolarityChan2 = false;
    float ImageInterfaceImageIxIy = 1.0f;
    float ImageInterfaceCalKeV = 15.0f;
    float ImageInterfaceCalMag = 400.0f;
    float ImageInterfaceCalXMicrons = 300.0f;
    float ImageInterfaceCalYMicrons = 200.0f;
    std::string ImageInterfaceADRange = "bipolar5";
    std::int16_t ImageInterfaceBaseAddress = 576;
    std::int16_t ImageInterfaceProgrammableGain1 = 1;
    std::int16_t ImageInterfaceProgrammableGain2 = 1;
    bool ImageInterfaceControlLogic = false;
    bool ImageInterfaceBeamXPolarity = false;
    bool ImageInterfaceBeamYPolarity = false;
    bool ImageInterfaceStageXPolarity = false;
    bool ImageInterfaceStageYPolarity = false;

    // --- Faraday: measuring the beam current.
    bool FaradayCupPresent = false;
    std::int16_t FaradayCupType = 0;
    float FaradayCountTime = 1.0f;
    float FaradayWaitInTime = 0.5f;
    float FaradayWaitOutTime = 0.5f;
    bool DefaultBlankBeamFlag = true;
    bool AbsorbedCurrentPresent = false;
    std::int16_t AbsorbedCurrentType = 0;
    float MinimumFaradayCounts = 0.1f;
    float FaradayCountsToCurrentFactor = 1.0f;
    float FaradayBeamCurrentSafeThreshold = 500.0f;
    bool FaradayStagePresent = false;
    Array1<float, 6> FaradayStagePositions;  // X, Y, Z, W, tilt T, rotation R

    // --- Counting: default count times in seconds.
    float DefaultOnPeakCountTime = 10.0f;
    float DefaultOffPeakCountTime = 5.0f;
    float DefaultPeakingCountTime = 8.0f;
    float DefaultWavescanCountTime = 6.0f;
    float DefaultQuickscanCountTime = 0.5f;

    // --- PHA: the four kinds of pulse-height-analyser boards and the
    // distribution scan.
    bool PHAHardwarePresent = false;
    std::int16_t PHAHardwareType = 0;
    std::string PHAHardwareDeviceName = "IOMapper1";
    std::int16_t PHAHardwareNumberofBoards = 0;
    std::int16_t PHAHardwareNumberofChannels = 0;
    bool PHAGainBiasPresent = false;
    std::int16_t PHAGainBiasType = 0;
    std::string PHAGainBiasDeviceName = "IOMapper2";
    std::int16_t PHAGainBiasNumberofBoards = 0;
    std::int16_t PHAGainBiasNumberofChannels = 0;
    bool PHAInteDiffPresent = false;
    std::int16_t PHAInteDiffType = 0;
    std::string PHAInteDiffDeviceName = "IOMapper3";
    std::int16_t PHAInteDiffNumberofBoards = 0;
    std::int16_t PHAInteDiffNumberofChannels = 0;
    bool PHADeadtimePresent = false;
    std::int16_t PHADeadtimeType = 0;
    std::string PHADeadtimeDeviceName = "IOMapper4";
    std::int16_t PHADeadtimeNumberofBoards = 0;
    std::int16_t PHADeadtimeNumberofChannels = 0;
    float PHACountTime = 0.5f;
    std::int16_t PHAIntervals = 20;

    // --- Plot: defaults of the plot window.
    float MinimumKLMDisplay = 0.5f;
    std::int16_t GraphType = 1;

    // --- Standards: automation defaults for standards, stage bit maps,
    // standard position file texts.
    std::int16_t IncrementXForAdditionalPoints = 0;
    std::int16_t IncrementYForReStandardizations = 0;
    std::int16_t StandardPointsToAcquire = 5;
    std::int16_t StageBitMapCount = 0;
    Array1<std::string, 12> StageBitMapFiles;
    Array1<float, 12> StageBitMapXmin;
    Array1<float, 12> StageBitMapXmax;
    Array1<float, 12> StageBitMapYmin;
    Array1<float, 12> StageBitMapYmax;
    Array1<std::string, 99> StdPosFileNames;

    // --- Serial: the serial line of the serial interfaces and column control.
    std::int16_t SerialPort = 1;
    std::int16_t SerialHandShaking = 1;  // 0 none, 1 XON/XOFF, 2 RTS/CTS, 3 both
    std::int16_t SerialBaud = 9600;
    std::string SerialParity = "N";
    std::int16_t SerialDataBits = 8;
    std::int16_t SerialStopBits = 1;

    friend bool operator==(const ProgramSettings&, const ProgramSettings&) = default;
};

inline ProgramSettings Settings;

}  // namespace tarvelin
