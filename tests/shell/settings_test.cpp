// Reading TARVELIN.INI: every failure kind with its exact box, the keys that
// depend on earlier keys, the list splitters and the recent-file keys.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "database/file_info.h"
#include "shell/errors.h"
#include "shell/files.h"
#include "shell/log.h"
#include "shell/settings.h"
#include "shell/settings_reader.h"
#include "support/fixtures.h"

namespace tarvelin {
namespace {

// The three ways a reading can finish: InitINI returns, throws EndProgram because a check ends the
// program, or throws Abort because of an unexpected failure.
enum class Outcome { Read, Ended, Stopped };

// EXPECT_EQ compares two `const char*` by address, not by text. Comparing two results of this
// function works because the same outcome returns the same literal; a literal written out in a
// test need not compare equal.
const char* Name(Outcome o) { return o == Outcome::Read ? "read" : o == Outcome::Ended ? "ended" : "stopped"; }

// Runs InitINI on small files written to the test's folder and compares the global Settings, the
// log and the boxes with what is expected. The globals are cleared around each test, because a
// reading keeps some values it finds already held.
class SettingsTest : public test::ProgramFolderTest {
protected:
    void SetUp() override {
        ProgramFolderTest::SetUp();
        Settings = {};
        Log = {};
        FileInfo = {};
        // The reading ends the program if the user data folder does not exist, and this is the
        // folder it takes by default. Without it, even an empty settings file could not be read to
        // the end.
        std::filesystem::create_directory(folder() + "UserData");
    }
    // The globals are cleared here as well, so that nothing a test stored reaches tests in the
    // same program that do not use this fixture.
    void TearDown() override {
        Settings = {};
        Log = {};
        FileInfo = {};
        ProgramFolderTest::TearDown();
    }

    // Returns the path as it stands at the time of the call. The expected messages are built from
    // it, since they name the file in full.
    const std::string& ini() const { return Files.ProgramIniFile; }

    // Replaces the whole file and reads it. Settings is not cleared here, so the values held
    // before the call take part in the result.
    Outcome Read(const std::string& content) {
        WriteFile("TARVELIN.INI", content);
        return ReadAgain();
    }
    // Reads the file as it lies in the folder. It serves for a second reading of the same text,
    // and for the shipped file, which Read would overwrite. An exception of another type is not
    // caught and fails the test.
    Outcome ReadAgain() {
        try {
            InitINI();
            return Outcome::Read;
        } catch (const EndProgram&) {
            return Outcome::Ended;
        } catch (const Abort&) {
            return Outcome::Stopped;
        }
    }

    // The texts of every box shown, all expected to be "InitINI" warnings.
    std::vector<std::string> Warnings() {
        std::vector<std::string> texts;
        for (const auto& box : op().boxes) {
            // EXPECT is used because an ASSERT cannot stand in a function that returns a value. A
            // box with the wrong title or style is reported, and its text is still handed back for
            // comparison.
            EXPECT_EQ(box.title, "InitINI");
            EXPECT_EQ(box.style, 48) << box.text;
            texts.push_back(box.text);
        }
        return texts;
    }
};

// At start-up a text or real key that is present but empty leaves the empty
// first value: a real is then judged as 0 by its check and takes its default
// with the key's message; a text stays empty. Read again later, the same key
// keeps what the earlier reading stored.
TEST_F(SettingsTest, PresentButEmptyKeysAtStartUp) {
    // Puts the settings in the state they have when the program starts: 0 for this real and an
    // empty text. This differs from a cleared ProgramSettings, whose members already hold the
    // defaults.
    InitINIStartValues();
    EXPECT_EQ(Settings.DefaultKiloVolts, 0.0f);
    EXPECT_EQ(Settings.FileViewer, "");
    EXPECT_EQ(Settings.InterfaceType, 0);  // integer keys always take a value when read
    ASSERT_EQ(Read("[General]\nKiloVolts=\nFileViewer=\n"), Outcome::Read);
    EXPECT_EQ(Warnings(), std::vector<std::string>{"Default kilovolts out of range in " + ini()});
    EXPECT_EQ(Settings.DefaultKiloVolts, 15.0f);
    EXPECT_EQ(Settings.FileViewer, "");

    // The first reading left its kilovolts warning in the list, which has to be empty for the
    // check after the second. The file is the same, but 20 is now held, and that passes the range
    // check.
    op().boxes.clear();
    Settings.DefaultKiloVolts = 20.0f;
    Settings.FileViewer = "xdg-open";
    ASSERT_EQ(ReadAgain(), Outcome::Read);
    EXPECT_TRUE(op().boxes.empty());
    EXPECT_EQ(Settings.DefaultKiloVolts, 20.0f);
    EXPECT_EQ(Settings.FileViewer, "xdg-open");
}

// The identity texts of new files are the same values as the open file's
// record: an empty key keeps what the last file loaded, a given one replaces it.
TEST_F(SettingsTest, FileTextsAreSharedWithTheFileRecord) {
    FileInfo.FileTitle = "Basalt run";
    FileInfo.FileCustom1 = "Geology";
    ASSERT_EQ(Read("[General]\nTitle=\nCustomText1=Mineralogy\n"), Outcome::Read);
    EXPECT_EQ(FileInfo.FileTitle, "Basalt run");
    EXPECT_EQ(FileInfo.FileCustom1, "Mineralogy");
    // UserName has no line in the file at all. Unlike the empty Title it is therefore given its
    // default text.
    EXPECT_EQ(FileInfo.FileUserName, "User Name");
    EXPECT_EQ(Settings.FileCustom1, "Mineralogy");
}

// --- Keys whose failure restores the default --------------------------------

struct DefaultCase {
    // Names the case in the trace when one of its checks fails.
    const char* name;
    // The text of the settings file. "<folder>" in it is replaced by the test's folder before the
    // reading.
    std::string content;
    std::function<void()> before;  // the values held before the reading
    const char* message;           // "" when no box is expected
    // Runs after the reading and the comparison of the boxes, and looks at the settings the case
    // is about.
    std::function<void()> check;
};

TEST_F(SettingsTest, KeyAbsentEmptyValidOrOutOfRange) {
    // Every case here is read to the end: a value that fails its check is reported in one box and
    // replaced by its default, and the reading goes on. An absent key takes its default. An empty
    // real keeps the value held, so 20 stays 20 while a held 0 fails the check and becomes 15. An
    // empty integer reads as 0 and is then judged like any other number.
    const DefaultCase cases[] = {
        {"absent real takes its default", "[General]\n", [] { Settings.DefaultKiloVolts = 0; }, "",
         [] { EXPECT_EQ(Settings.DefaultKiloVolts, 15.0f); }},
        {"present-empty real at start-up fails its check", "[General]\nKiloVolts=\n", [] { Settings.DefaultKiloVolts = 0; },
         "Default kilovolts out of range in ", [] { EXPECT_EQ(Settings.DefaultKiloVolts, 15.0f); }},
        {"present-empty real keeps the value held", "[General]\nKiloVolts=\n", [] { Settings.DefaultKiloVolts = 20; }, "",
         [] { EXPECT_EQ(Settings.DefaultKiloVolts, 20.0f); }},
        {"a real followed by a unit", "[General]\nKiloVolts=20 kV\n", [] {}, "",
         [] { EXPECT_EQ(Settings.DefaultKiloVolts, 20.0f); }},
        {"letters read as 0 and fail", "[general]\nkilovolts=abc\n", [] {}, "Default kilovolts out of range in ",
         [] { EXPECT_EQ(Settings.DefaultKiloVolts, 15.0f); }},
        {"real above its range", "[General]\nKiloVolts=150\n", [] {}, "Default kilovolts out of range in ",
         [] { EXPECT_EQ(Settings.DefaultKiloVolts, 15.0f); }},
        {"present-empty integer reads 0", "[General]\nOxideOrElemental=\n", [] {},
         "Default OxideOrElemental Mode out of range in ", [] { EXPECT_EQ(Settings.OxideOrElemental, 2); }},
        {"flag given as a word is false", "[General]\nDebugMode=True\n", [] { Settings.DefaultDebugMode = true; }, "",
         [] { EXPECT_FALSE(Settings.DefaultDebugMode); }},
        {"flag given as 1 is true", "[General]\nDebugMode=1\n", [] {}, "", [] { EXPECT_TRUE(Settings.DefaultDebugMode); }},
        {"300-character text keeps 254", "[General]\nUserName=" + std::string(300, 'u') + "\n", [] {}, "",
         [] { EXPECT_EQ(Settings.FileUserName, std::string(254, 'u')); }},
        {"limits compared in single precision (upper)", "[Hardware]\nOperatingVoltageTolerance=0.1\n", [] {}, "",
         [] { EXPECT_EQ(Settings.OperatingVoltageTolerance, 0.1f); }},
        {"limits compared in single precision (lower)", "[Counting]\nQuickscanCountTime=0.01\n", [] {}, "",
         [] { EXPECT_EQ(Settings.DefaultQuickscanCountTime, 0.01f); }},
        {"count time below range", "[Counting]\nOnPeakCountTime=0.001\n", [] {}, "Default On Peak Count Time out of range in ",
         [] { EXPECT_EQ(Settings.DefaultOnPeakCountTime, 10.0f); }},
        {"recent-file list size absent", "", [] {}, "", [] { EXPECT_EQ(Settings.MaxMenuFileArray, 5); }},
        {"recent-file list size too large", "[Software]\nMaxMenuFileArray=13\n", [] {}, "MaxMenuFileArray out of range in ",
         [] { EXPECT_EQ(Settings.MaxMenuFileArray, 5); }},
        {"recent-file list size 0", "[Software]\nMaxMenuFileArray=0\n", [] {}, "",
         [] { EXPECT_EQ(Settings.MaxMenuFileArray, 1); }},
        {"timer interval restores its default", "[Software]\nRealTimeInterval=0.05\n", [] {},
         "Real Time Timer Interval out of range in ", [] { EXPECT_EQ(Settings.RealTimeInterval, 0.2f); }},
        {"32-bit buffer size below range", "[Software]\nLogWindowBufferSize=500\n", [] {},
         "Log Window Buffer Size out of range in ", [] { EXPECT_EQ(Settings.LogWindowBufferSize, 512000); }},
        {"32-bit buffer size above 16 bits", "[Software]\nLogWindowBufferSize=9000000\n", [] {}, "",
         [] { EXPECT_EQ(Settings.LogWindowBufferSize, 9000000); }},
        {"type outside 0..1", "[Hardware]\nMagnificationType=2\n", [] {}, "Magnification Type is out of range in ",
         [] { EXPECT_EQ(Settings.MagnificationType, 0); }},
        {"gain not a power of two", "[Image]\nImageInterfaceProgrammableGain1=3\n", [] {},
         "Image Interface Programmable Gain1 is out of range in ", [] { EXPECT_EQ(Settings.ImageInterfaceProgrammableGain1, 1); }},
        {"gain of 8", "[Image]\nImageInterfaceProgrammableGain2=8\n", [] {}, "",
         [] { EXPECT_EQ(Settings.ImageInterfaceProgrammableGain2, 8); }},
        {"base address above range", "[Image]\nImageInterfaceBaseAddress=1100\n", [] {},
         "Image Interface Base Address is out of range in ", [] { EXPECT_EQ(Settings.ImageInterfaceBaseAddress, 576); }},
        {"A/D range lower-cased and trimmed", "[Image]\nImageInterfaceADRange= Unipolar5 \n", [] {}, "",
         [] { EXPECT_EQ(Settings.ImageInterfaceADRange, "unipolar5"); }},
        {"PHA dead-time type", "[PHA]\nPHADeadtimeType=2\n", [] {}, "PHA Deadtime Type is out of range in ",
         [] { EXPECT_EQ(Settings.PHADeadtimeType, 0); }},
        {"PHA intervals", "[PHA]\nPHAIntervals=4\n", [] {}, "PHA Intervals is out of range (must be between 5 and 500) in ",
         [] { EXPECT_EQ(Settings.PHAIntervals, 20); }},
        {"plot label limit absent", "", [] { Settings.MinimumKLMDisplay = 0; }, "",
         [] { EXPECT_EQ(Settings.MinimumKLMDisplay, 0.5f); }},
        {"plot label limit too large", "[Plot]\nMinimumKLMDisplay=20\n", [] {},
         "Default Minimum KLM Display is out of range in ", [] { EXPECT_EQ(Settings.MinimumKLMDisplay, 0.5f); }},
        {"standard step beyond 100", "[Standards]\nIncrementXForAdditionalPoints=-101\n", [] {},
         "Increment X For Additional Points is out of range in ", [] { EXPECT_EQ(Settings.IncrementXForAdditionalPoints, 0); }},
        {"standard step of -100", "[Standards]\nIncrementYForReStandardizations=-100\n", [] {}, "",
         [] { EXPECT_EQ(Settings.IncrementYForReStandardizations, -100); }},
        {"parity is upper case only", "[Serial]\nParity=n\n", [] { Settings.SerialParity = std::string(1, 'E'); },
         "Serial Parity out of range in ", [] { EXPECT_EQ(Settings.SerialParity, "N"); }},
        {"baud above range", "[Serial]\nBaud=28800\n", [] {}, "Serial Baud is out of range in ",
         [] { EXPECT_EQ(Settings.SerialBaud, 9600); }},
        {"Faraday X position is not checked", "[Faraday]\nFaradayStagePositionsX=-12345.5\n", [] {}, "",
         [] { EXPECT_EQ(Settings.FaradayStagePositions[1], -12345.5f); }},
        {"rotation index 0 keeps the value held", "[Hardware]\nRotationMotorIndexNumber=0\n",
         [] { Settings.RotationMotorIndexNumber = 0; }, "", [] { EXPECT_EQ(Settings.RotationMotorIndexNumber, 0); }},
        {"rotation index absent", "", [] { Settings.RotationMotorIndexNumber = 0; }, "",
         [] { EXPECT_EQ(Settings.RotationMotorIndexNumber, 4); }},
        {"stage backlash fills all four flags", "[Hardware]\nStageBacklashFlag=1\n", [] {}, "",
         [] {
             // The file holds StageBacklashFlag alone, so the flags for standards, unknowns and
             // wavescans have taken their value from it.
             EXPECT_TRUE(Settings.StageBacklashFlag && Settings.StageStdBacklashFlag && Settings.StageUnkBacklashFlag &&
                         Settings.StageWavBacklashFlag);
         }},
        {"stage motors follow the tunable spectrometers", "[Hardware]\nNumberOfTunableSpecs=5\nNumberOfStageMotors=2\n", [] {},
         "",
         [] {
             // Stage motors are numbered after the tunable spectrometers: with five of these, X is
             // 5 + 1 = 6 and Y, Z and W follow as 7, 8 and 9. All four get a number although the
             // file gives only two stage motors.
             EXPECT_EQ(Settings.XMotor, 6);
             EXPECT_EQ(Settings.YMotor, 7);
             EXPECT_EQ(Settings.ZMotor, 8);
             EXPECT_EQ(Settings.WMotor, 9);
         }},
        {"standard position text 7 alone", "[Standards]\nSTDPOS7=Holder seven\n",
         [] { Settings.StdPosFileNames[8] = "kept"; }, "",
         [] {
             // An absent STDPOS key leaves its element alone and does not clear it. Element 6 is
             // empty because Settings was cleared, and element 8 still holds what `before` put
             // there.
             EXPECT_EQ(Settings.StdPosFileNames[7], "Holder seven");
             EXPECT_EQ(Settings.StdPosFileNames[6], "");
             EXPECT_EQ(Settings.StdPosFileNames[8], "kept");
         }},
        {"no instrument's own peak search", "[General]\nPeakCenterMethod=2\n", [] {},
         "ROM Peaking was specified as the default peak center method, however ROM Peaking is not available in ",
         [] { EXPECT_EQ(Settings.PeakCenterMethod, 1); }},
        {"the instrument's own peak search", "[General]\nPeakCenterMethod=2\n[Hardware]\nROMPeakingPresent=1\n", [] {}, "",
         [] { EXPECT_EQ(Settings.PeakCenterMethod, 2); }},
        {"device names fill the first elements", "[Hardware]\nCounterTimerDeviceName=a, b ,c\n",
         [] { Settings.CounterTimerDeviceNames[4] = std::string(1, 'd'); }, "",
         [] {
             // The list is cut at the commas and nothing else: the blanks around b stay. Three
             // names fill elements 1 to 3, and element 4, beyond the end of the list, keeps its
             // value.
             EXPECT_EQ(Settings.CounterTimerDeviceNames[1], "a");
             EXPECT_EQ(Settings.CounterTimerDeviceNames[2], " b ");
             EXPECT_EQ(Settings.CounterTimerDeviceNames[3], "c");
             EXPECT_EQ(Settings.CounterTimerDeviceNames[4], "d");
         }},
        {"SX50 pacing not judged for other interfaces", "[Hardware]\nSX50nPacing=0\n", [] {}, "",
         [] { EXPECT_EQ(Settings.SX50nPacing, 0); }},
        {"detector mode type not judged without the mode", "[Hardware]\nDetectorModeType=1\n", [] {}, "",
         [] { EXPECT_EQ(Settings.DetectorModeType, 0); }},
        {"column condition keys need the flag", "[Hardware]\nColumnConditionType=5\nColumnConditionString=hv20\n",
         [] { Settings.ColumnConditionString = "run's"; }, "", [] { EXPECT_EQ(Settings.ColumnConditionString, "run's"); }},
        {"column condition default of interface 6", "[Hardware]\nInterfaceType=6\nColumnConditionPresent=1\n", [] {}, "",
         [] { EXPECT_EQ(Settings.ColumnConditionString, "hv15"); }},
        {"remote-login commands by default", "[Hardware]\nInterfaceType=7\nRlogin_IPAddress=10.0.0.2\nRlogin_Login=probe\n",
         [] {}, "",
         [] {
             // Neither command is in the file; interface type 7 supplies them, and the next case
             // shows them empty without it. A password that is not given stays empty and shows no
             // box.
             EXPECT_EQ(Settings.Jeol8900PreAcquireString, "eos_cmd pb off");
             EXPECT_EQ(Settings.Jeol8900PostAcquireString, "eos_cmd pb on");
             EXPECT_EQ(Settings.RloginPasswordText, "");
         }},
        {"no remote-login commands for the simulated instrument", "", [] {}, "",
         [] { EXPECT_EQ(Settings.Jeol8900PreAcquireString, ""); }},
        {"link keys of another interface are not read", "[Hardware]\nInterfaceType=2\nWDS_IPAddress=h\nWDS_ServicePort=7\n"
         "Rlogin_IPAddress=x\nEDS_IPAddress=y\n", [] {}, "",
         [] {
             // Interface type 2 has the WDS keys read. The remote-login keys need type 7, and the
             // EDS keys depend on EDSInterfaceType, which is not given here, so both addresses
             // stay empty although the file has them.
             EXPECT_EQ(Settings.WDSServicePort, "7");
             EXPECT_EQ(Settings.RloginIPAddress, "");
             EXPECT_EQ(Settings.EDSIPAddress, "");
         }},
        {"Faraday defaults of the maker's boards", "[Hardware]\nInterfaceType=1\n", [] {}, "",
         [] {
             // Three Faraday defaults change with the interface type; the simulated instrument has
             // 1, 0.1 and 1 instead. The factor of 100 also needs counter-timer type 0, as the
             // next case shows. Both types therefore have to be known before the Faraday defaults
             // are taken.
             EXPECT_EQ(Settings.FaradayCountTime, 5.0f);
             EXPECT_EQ(Settings.MinimumFaradayCounts, 1.0f);
             EXPECT_EQ(Settings.FaradayCountsToCurrentFactor, 100.0f);
         }},
        {"Faraday factor needs counter-timer type 0", "[Hardware]\nInterfaceType=1\nCounterTimerType=1\n", [] {}, "",
         [] { EXPECT_EQ(Settings.FaradayCountsToCurrentFactor, 1.0f); }},
        {"Faraday defaults of the simulated instrument", "", [] {}, "",
         [] {
             // With no InterfaceType key the type is 0, so these are the values an empty file
             // gives.
             EXPECT_EQ(Settings.FaradayCountTime, 1.0f);
             EXPECT_EQ(Settings.MinimumFaradayCounts, 0.1f);
             EXPECT_EQ(Settings.FaradayCountsToCurrentFactor, 1.0f);
         }},
        {"interface-dependent default restored", "[Hardware]\nInterfaceType=1\n[Faraday]\nMinimumFaradayCounts=0.0005\n", [] {},
         "Minimum Faraday Counts out of range in ", [] { EXPECT_EQ(Settings.MinimumFaradayCounts, 1.0f); }},
        {"PHA channels stored unjudged without the board", "[Hardware]\nInterfaceType=1\n[PHA]\nPHAGainBiasNumberofChannels=12\n",
         [] {}, "", [] { EXPECT_EQ(Settings.PHAGainBiasNumberofChannels, 12); }},
        {"PHA board keys not read for other interfaces", "[PHA]\nPHAGainBiasPresent=1\nPHAGainBiasNumberofChannels=12\n", [] {},
         "", [] { EXPECT_EQ(Settings.PHAGainBiasNumberofChannels, 0); }},
        {"TRACOR without handshaking", "[Hardware]\nInterfaceType=4\n[Serial]\nHandShaking=0\n", [] {}, "",
         [] { EXPECT_EQ(Settings.SerialHandShaking, 0); }},
        {"stage bit map keys unread without a count", "[Standards]\nStageBitMapFile=C:\\x.bmp\nStageBitMapXmin=\n", [] {}, "",
         [] { EXPECT_EQ(Settings.StageBitMapFiles[1], ""); }},
        {"user folder with a trailing separator", "[Software]\nUserDataDirectory=<folder>UserData/\n", [] {}, "", [] {}},
    };
    for (const DefaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Settings is cleared first and `before` is run second; the other way round, the values
        // the case wants held would be lost before the reading.
        Settings = {};
        op().boxes.clear();
        c.before();
        std::string content = c.content;
        // 8 is the length of "<folder>". One occurrence is replaced, which is as many as a case
        // holds.
        if (auto at = content.find("<folder>"); at != std::string::npos) content.replace(at, 8, folder());
        ASSERT_EQ(Read(content), Outcome::Read);
        // An empty message means that no box may appear. Otherwise the list has to hold exactly
        // this one text, so a second warning from another key fails the case too.
        if (*c.message)
            EXPECT_EQ(Warnings(), std::vector<std::string>{c.message + ini()});
        else
            EXPECT_EQ(Warnings(), std::vector<std::string>{});
        c.check();
    }
}

TEST_F(SettingsTest, UserDataFolderForms) {
    // The three forms give the same folder: a separator at the end is dropped, and a value made of
    // blanks takes the default folder. The folder exists since the set-up, without which each of
    // these readings would end the program.
    const struct {
        std::string value;
        std::string expected;
    } cases[] = {
        {folder() + "UserData/", folder() + "UserData"},
        {"   ", folder() + "UserData"},
        {folder() + "UserData", folder() + "UserData"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(Read("[Software]\nUserDataDirectory=" + c.value + "\n"), Outcome::Read) << c.value;
        EXPECT_EQ(Settings.UserDataDirectory, c.expected) << c.value;
    }
    EXPECT_TRUE(op().boxes.empty());
}

// --- Checks that end the program -------------------------------------------

struct EndCase {
    // Names the case in the trace, as in DefaultCase.
    const char* name;
    std::string content;
    std::string message;  // the whole box text; "<ini>" stands for the file's name
};

TEST_F(SettingsTest, ChecksThatEndTheProgram) {
    // The cases on bit map limits use this file. It has to exist for them, because a missing file
    // ends the reading before the limits are looked at.
    WriteFile("a.wmf", "");
    // The file's name stands in the middle of some messages, so it cannot simply be added at the
    // end as in the test of the defaults. The mark is exchanged for the real path when the case is
    // compared.
    const std::string f = "<ini>";
    // The bit map cases show the order of the tests. holder.BMP does not exist either, yet it is
    // refused for its type, and the path with a folder is refused for the folder. gone.wmf.old
    // passes the test of the type, so ".wmf" may stand anywhere in a name, and only then is found
    // to be missing.
    const EndCase cases[] = {
        {"interface type", "[Hardware]\nInterfaceType=9\n", "Interface Type out of range in " + f},
        {"one stage motor", "[Hardware]\nNumberOfStageMotors=1\n", "Number Of Stage Motors out of range in " + f},
        {"too many spectrometers", "[Hardware]\nNumberOfFixedSpecs=4\nNumberOfTunableSpecs=6\n",
         "Too many total spectrometers defined in " + f},
        {"log timer interval", "[Software]\nLogWindowInterval=0.05\n", "Log Window Timer Interval out of range in " + f},
        {"missing user folder", "[Software]\nUserDataDirectory=/no/such/folder\n",
         "User Data Directory /no/such/folder is invalid in " + f},
        {"blank TCP/IP port", "[Hardware]\nInterfaceType=2\nWDS_IPAddress=10.0.0.1\n",
         "WDS IP service port (TCP/IP interface) is blank in " + f},
        {"blank EDS address", "[Hardware]\nEDSInterfaceType=2\nEDS_IPAddress= \n",
         "EDS IP address (TCP/IP interface) is blank in " + f},
        {"empty remote-login address", "[Hardware]\nInterfaceType=7\nRlogin_IPAddress=\n",
         "Rlogin IP address (Rlogin interface) is blank in " + f},
        {"counter-timer type", "[Hardware]\nCounterTimerType=2\n", "Counter-Timer Type is out of range in " + f},
        {"empty device name list", "[Hardware]\nCounterTimerDeviceName=\n",
         "Counter-Timer device name is empty or too long in " + f},
        {"long device name list", "[Hardware]\nCounterTimerDeviceName=" + std::string(129, 'd') + "\n",
         "Counter-Timer device name is empty or too long in " + f},
        {"SX50 pacing on its interface", "[Hardware]\nInterfaceType=6\nSX50nPacing=0\n", "SX50 nPacing is out of range in " + f},
        {"SX50 device name", "[Hardware]\nSX50SEMDeviceName=" + std::string(129, 's') + "\n",
         "SX50 SEM device name is too long in " + f},
        {"column condition method", "[Hardware]\nColumnConditionPresent=-1\nColumnConditionMethod=2\n",
         "Column Condition Method out of range in " + f},
        {"detector mode type", "[Hardware]\nDetectorModePresent=1\nDetectorModeType=1\n", "Detector Mode Type out of range in " + f},
        {"EDAX stage type", "[Hardware]\nEdaxStagePresent=1\nEdaxStageType=1\n", "Edax Stage Type out of range in " + f},
        {"remote-login command", "[Hardware]\nJeol8900PostAcquireString=" + std::string(65, 'c') + "\n",
         "Jeol 8900 Post Acquire String is too long in " + f},
        {"image channel name", "[Image]\nImageInterfaceNameChan2=" + std::string(65, 'n') + "\n",
         "Image Interface Name Chan2 string is too long in " + f},
        {"A/D range", "[Image]\nImageInterfaceADRange=bipolar10\n",
         "Image Interface A/D Range String is not unipolar5 or bipolar5 in " + f},
        {"Faraday stage tilt", "[Faraday]\nFaradayStagePositionsT=95\n",
         "Faraday Cup T (tilt) Stage Position out of range in " + f},
        {"PHA boards missing", "[Hardware]\nInterfaceType=1\n[PHA]\nPHAHardwarePresent=1\n",
         "PHA Hardware Number of Boards is out of range in " + f},
        {"PHA channels", "[Hardware]\nInterfaceType=1\n[PHA]\nPHAGainBiasPresent=1\nPHAGainBiasNumberofBoards=2\n"
         "PHAGainBiasNumberofChannels=12\n",
         "PHA Gain/Bias Number of Channels is out of range (must be 8 or 16) in " + f},
        {"TRACOR handshaking by default", "[Hardware]\nInterfaceType=4\n",
         "TRACOR interface requires no serial port handshaking in " + f},
        {"stage bit map list empty", "[Standards]\nStageBitMapCount=1\nStageBitMapFile= \n",
         "Stage Bit Map File string is empty in " + f},
        {"stage bit map not a metafile", "[Standards]\nStageBitMapCount=1\nStageBitMapFile=holder.BMP\n",
         "Stage Bit Map File holder.BMP in " + f + " is not a Windows MetaFile (.WMF)"},
        {"stage bit map with a folder", "[Standards]\nStageBitMapCount=1\nStageBitMapFile=C:\\maps\\a.wmf\n",
         "Stage Bit Map File string C:\\maps\\a.wmf in " + f + ", specifies a full path. Please move the file to the " +
             folder() + " directory and edit the INI entry so that only the actual file name is specified."},
        {"stage bit map missing", "[Standards]\nStageBitMapCount=1\nStageBitMapFile=gone.wmf.old\n",
         "Stage Bit Map File gone.wmf.old in " + f + " was not found"},
        {"stage bit map limits absent", "[Standards]\nStageBitMapCount=1\nStageBitMapFile=a.wmf\n",
         "Stage Bit Map  1 X or Y min and max values are equal for a.wmf in " + f},
        {"stage bit map limit list empty", "[Standards]\nStageBitMapCount=1\nStageBitMapFile=a.wmf\nStageBitMapYmin=\n",
         "Empty string"},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh start for each case: what an earlier file stored before it ended the program
        // must not decide how this one is judged.
        Settings = {};
        op().boxes.clear();
        EXPECT_EQ(Name(Read(c.content)), Name(Outcome::Ended));
        std::string expected = c.message;
        // "Empty string" holds no mark and is left as it is. The other messages hold it once, so
        // one replacement is enough.
        if (auto at = expected.find(f); at != std::string::npos) expected.replace(at, f.size(), ini());
        // The first failing check ends the reading, so there is one box and never a list of them.
        // ASSERT is needed because front() below may not be called on an empty list.
        ASSERT_EQ(op().boxes.size(), 1u);
        const auto& box = op().boxes.front();
        EXPECT_EQ(box.text, expected);
        EXPECT_EQ(box.style, 48);
        // An empty limit list is refused by the list splitter, not by a check of InitINI, so the
        // box carries the splitter's title. InitINI adds no box of its own, and the program ends
        // all the same.
        EXPECT_EQ(box.title, c.message == "Empty string" ? "InitParseStringToReal" : "InitINI");
    }
}

TEST_F(SettingsTest, MissingFileEndsTheProgram) {
    // The fixture writes no settings file, so a direct call finds none. The box is shown before
    // the exception leaves InitINI.
    EXPECT_THROW(InitINI(), EndProgram);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].text, "Unable to open file " + ini());
    EXPECT_EQ(op().boxes[0].title, "InitINI");
    EXPECT_EQ(op().boxes[0].style, 48);
}

TEST_F(SettingsTest, StageBitMapsLoadWhenEveryTestPasses) {
    // One name ends in small letters and one in capitals, as the test of the type accepts both.
    // The names are stored as written, and both files have to exist.
    WriteFile("a.wmf", "");
    WriteFile("b.WMF", "");
    // Each list holds one entry for each of the two maps, stored from element 1 on. The blank
    // before the second Xmax does no harm: it reads as 100. Only equal limits are refused, so
    // every minimum here differs from its maximum.
    ASSERT_EQ(Read("[Standards]\nStageBitMapCount=2\nStageBitMapFile=a.wmf,b.WMF\nStageBitMapXmin=0,-100\n"
                   "StageBitMapXmax=25000, 100\nStageBitMapYmin=10,0\nStageBitMapYmax=0,50.5\n"),
              Outcome::Read);
    EXPECT_TRUE(op().boxes.empty());
    EXPECT_EQ(Settings.StageBitMapFiles[2], "b.WMF");
    EXPECT_EQ(Settings.StageBitMapXmax[1], 25000.0f);
    EXPECT_EQ(Settings.StageBitMapXmax[2], 100.0f);
    EXPECT_EQ(Settings.StageBitMapYmin[1], 10.0f);  // minimum above maximum is accepted
    EXPECT_EQ(Settings.StageBitMapYmax[2], 50.5f);
}

// --- Unexpected failures stop the reading ----------------------------------

TEST_F(SettingsTest, NumbersTooLargeForTheirSettingStopTheReading) {
    // Each number is too large for the type of its setting, which is a different failure from
    // being out of range. 70000 and 40000 exceed the 32767 of a 16-bit integer, 3000000000 the
    // 2147483647 of a 32-bit one, 1E39 the largest single and 1E400 even the largest double. A
    // baud of 28800 still fits 16 bits, which is why it gets a warning and a default in the other
    // test.
    const struct {
        const char* content;
    } cases[] = {
        {"[General]\nOxideOrElemental=70000\n"},
        {"[General]\nKiloVolts=1E39\n"},
        {"[General]\nKiloVolts=1E400\n"},
        {"[Software]\nLogWindowBufferSize=3000000000\n"},
        {"[Hardware]\nJoyStickYPolarity=40000\n"},
        {"[Serial]\nBaud=40000\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        Settings = {};
        Settings.SerialStopBits = 2;  // read last of all: must keep its value
        op().boxes.clear();
        // StopBits is given as 1 after the number that is too large. The reading stops with Abort,
        // not EndProgram, and is expected not to get that far.
        EXPECT_EQ(Name(Read(std::string(c.content) + "[Serial]\nStopBits=1\n")), Name(Outcome::Stopped));
        ASSERT_EQ(op().boxes.size(), 1u);
        EXPECT_EQ(op().boxes[0].title, "InitINI");
        EXPECT_EQ(op().boxes[0].text, "Overflow");
        // The style differs from the 48 of the range warnings.
        EXPECT_EQ(op().boxes[0].style, 16);
        EXPECT_EQ(Settings.SerialStopBits, 2);
    }
}

TEST_F(SettingsTest, LargeValueOfAPlainFlagIsTrue) {
    // The same 40000 stops the reading when given for JoyStickYPolarity. A plain flag is only
    // asked whether its number differs from 0, so the size does not matter here.
    ASSERT_EQ(Read("[Hardware]\nJoyStickPresent=40000\n"), Outcome::Read);
    EXPECT_TRUE(Settings.JoyStickPresent);
}

// --- Whole files ------------------------------------------------------------

TEST_F(SettingsTest, EmptyFileGivesEveryDefaultAndTwoLogWarnings) {
    Settings.DefaultKiloVolts = 99;  // start from something else to see the reading restore it
    // The file has no list of device names, so this entry has to go back to its default for the
    // comparison of the whole record below to hold.
    Settings.CounterTimerDeviceNames[1] = "x";
    ASSERT_EQ(Read(""), Outcome::Read);
    EXPECT_TRUE(op().boxes.empty());
    // A new ProgramSettings already holds the default of every key, so the whole record can be
    // compared at once. A setting added later needs the same initial value in the type as the
    // default InitINI gives it, or this test fails. The user data folder is set by hand because it
    // depends on where the test runs.
    ProgramSettings expected;
    expected.UserDataDirectory = folder() + "UserData";
    EXPECT_TRUE(Settings == expected);
    // Having no spectrometers or stage motors is allowed. It is noted in the log and not in a box,
    // spectrometers first, each line ending in a carriage return and a line feed.
    EXPECT_EQ(Log.LogBuffer, "Warning- No spectrometers defined in " + ini() + "\r\nWarning- No stage motors defined in " +
                                 ini() + "\r\n");
}

TEST_F(SettingsTest, ShippedFileReadsSilently) {
    CopyShippedFile("TARVELIN.INI");
    // Clears the defaults first, so that the values checked below come from the reading and are
    // not those a new ProgramSettings holds anyway.
    InitINIStartValues();  // as the program starts
    ASSERT_EQ(ReadAgain(), Outcome::Read);
    EXPECT_TRUE(op().boxes.empty());
    // The shipped file defines five tunable spectrometers and three stage motors, so neither of
    // the two warnings of an empty file is written.
    EXPECT_EQ(Log.LogBuffer, "");
    EXPECT_EQ(Settings.InterfaceType, 0);
    EXPECT_EQ(Settings.NumberOfTunableSpecs, 5);
    EXPECT_EQ(Settings.NumberOfStageMotors, 3);
    // Five tunable spectrometers put X at 5 + 1 = 6 and Z at 8.
    EXPECT_EQ(Settings.XMotor, 6);
    EXPECT_EQ(Settings.ZMotor, 8);
    EXPECT_EQ(Settings.UserDataDirectory, folder() + "UserData");
}

TEST_F(SettingsTest, PasswordNeverReachesABoxOrTheLog) {
    // The empty login ends the program while the password is already in the file, so this covers
    // the box of a reading that fails on the remote-login keys.
    EXPECT_EQ(Read("[Hardware]\nInterfaceType=7\nRlogin_IPAddress=10.0.0.2\nRlogin_Password=s3cret-pw\nRlogin_Login=\n"),
              Outcome::Ended);
    EXPECT_EQ(Settings.RloginPasswordText, "");  // read after the login, which ended the reading
    // KiloVolts=0 is out of range on purpose: the reading then shows a warning while it deals with
    // a file that holds the password, which gives the loop below a box to search. The box of the
    // first reading is still in the list and is searched too.
    ASSERT_EQ(Read("[Hardware]\nInterfaceType=7\nRlogin_IPAddress=10.0.0.2\nRlogin_Login=probe\nRlogin_Password=s3cret-pw\n"
                   "[General]\nKiloVolts=0\n"),
              Outcome::Read);
    EXPECT_EQ(Settings.RloginPasswordText, "s3cret-pw");
    // Only the beginning of the password is looked for, so a shortened copy would be found as
    // well.
    for (const auto& box : op().boxes) EXPECT_EQ(box.text.find("s3cret"), std::string::npos) << box.text;
    EXPECT_EQ(Log.LogBuffer.find("s3cret"), std::string::npos);
}

// --- General reads and list splitters -------------------------------------

TEST_F(SettingsTest, GetINIDataReadsAnyFileAndReportsAMissingOne) {
    WriteFile("Other.ini", "[Software]\nProgramPath=/opt/probe/\n");
    // The section and key are asked for in small letters and still found, so their case does not
    // matter. The value comes back as written, with its separator at the end.
    EXPECT_EQ(InitGetINIData(folder() + "Other.ini", "software", "programpath", "/d/"), "/opt/probe/");
    // A key that is not there gives back the caller's default and shows no box.
    EXPECT_EQ(InitGetINIData(folder() + "Other.ini", "Software", "Missing", "/d/"), "/d/");
    EXPECT_TRUE(op().boxes.empty());
    // A missing file ends this one call with Abort, where InitINI throws EndProgram for the same
    // failure. The title of the box names this function.
    EXPECT_THROW(InitGetINIData(folder() + "Missing.ini", "Software", "ProgramPath", "/d/"), Abort);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "InitGetINIData");
    EXPECT_EQ(op().boxes[0].text, "Unable to open file " + folder() + "Missing.ini");
    EXPECT_EQ(op().boxes[0].style, 48);
}

TEST_F(SettingsTest, StringSplitter) {
    const struct {
        const char* text;
        // The largest number of elements that may be filled. "1,2,3" with 2 drops the third part,
        // while a text with fewer parts fills only as many as it has.
        int count;
        std::vector<std::string> expected;  // elements 1 to 5, starting from "old"
    } cases[] = {
        {"a,,b", 5, {"a", "", "b", "old", "old"}},
        {"1,2,3", 2, {"1", "2", "old", "old", "old"}},
        {" x , y ", 5, {" x ", " y ", "old", "old", "old"}},
        {"a,", 5, {"a", "", "old", "old", "old"}},
        {",", 1, {"", "old", "old", "old", "old"}},
    };
    for (const auto& c : cases) {
        // The array is new for each case and filled with "old", so an element the splitter did not
        // touch can be told from one it set to an empty text. "a," sets the second element to an
        // empty text, for example, and leaves the third alone.
        Array1<std::string, 5> values;
        values.fill("old");
        InitParseStringToString(c.text, c.count, values);
        EXPECT_EQ(std::vector<std::string>(values.begin(), values.end()), c.expected) << c.text;
    }
    EXPECT_TRUE(op().boxes.empty());
}

TEST_F(SettingsTest, RealSplitter) {
    Array1<float, 4> values;
    values.fill(7);
    // The blank before 1.5 is skipped, -2e1 reads as -20, and both the empty part and the letters
    // give 0. The array starts out as 7, so these zeros were written by the splitter. An empty
    // part is thus not treated like an empty key, which keeps the value held.
    InitParseStringToReal(" 1.5,,-2e1,abc", 4, values);
    EXPECT_EQ(std::vector<float>(values.begin(), values.end()), (std::vector<float>{1.5f, 0, -20, 0}));
}

TEST_F(SettingsTest, SplitterFailures) {
    // The text is tested before the count: an empty text with a count of 0 is reported as empty,
    // not as a bad count.
    const struct {
        const char* text;
        int count;
        const char* message;
    } cases[] = {
        {"", 5, "Empty string"},
        {"", 0, "Empty string"},
        {"a", 0, "Array count is less than one"},
        {"a", -1, "Array count is less than one"},
    };
    for (const auto& c : cases) {
        // Both splitters are called in each case, so two boxes are expected, in the order of the
        // calls.
        op().boxes.clear();
        Array1<std::string, 2> strings;
        strings.fill("old");
        EXPECT_THROW(InitParseStringToString(c.text, c.count, strings), Abort);
        Array1<float, 2> reals;
        EXPECT_THROW(InitParseStringToReal(c.text, c.count, reals), Abort);
        ASSERT_EQ(op().boxes.size(), 2u);
        EXPECT_EQ(op().boxes[0].title, "InitParseStringToString");
        EXPECT_EQ(op().boxes[1].title, "InitParseStringToReal");
        for (const auto& box : op().boxes) {
            EXPECT_EQ(box.text, c.message);
            EXPECT_EQ(box.style, 48);
        }
        // The failure comes before anything is stored, so the array still holds what it held
        // before the call.
        EXPECT_EQ(strings[1], "old");
    }
}

// --- Recent-file keys ---------------------------------------------------------

TEST_F(SettingsTest, RecentFileKeysAreWrittenInPlace) {
    CopyShippedFile("TARVELIN.INI");
    // Taken before the first write, as the text that everything outside the new keys is compared
    // with.
    const std::string before = ReadFile("TARVELIN.INI");
    WriteMenuFileArrayKey(1, "/runs/first.mdb");
    WriteMenuFileArrayKey(2, "/runs/second.mdb");
    // Key 1 already has a line by now. Its value is replaced there and no second line is added, so
    // the two keys still stand in the order 1, 2 in the file.
    WriteMenuFileArrayKey(1, "/runs/third.mdb");
    EXPECT_EQ(ReadMenuFileArrayKey(1), "/runs/third.mdb");
    EXPECT_EQ(ReadMenuFileArrayKey(2), "/runs/second.mdb");
    // A key that was never written reads as an empty text and shows no box.
    EXPECT_EQ(ReadMenuFileArrayKey(3), "");

    // Everything but the two new lines, which go after the section's last key,
    // is the file as shipped.
    std::string after = ReadFile("TARVELIN.INI");
    const std::string added = "MenuFileArray1=/runs/third.mdb\nMenuFileArray2=/runs/second.mdb\n";
    const auto at = after.find(added);
    // Has to be an ASSERT: erase would throw for a position that was not found.
    ASSERT_NE(at, std::string::npos);
    // With the two added lines taken out, the rest has to equal the shipped text character for
    // character, so a write may not reorder, trim or drop any other line, comments included.
    after.erase(at, added.size());
    EXPECT_EQ(after, before);
    EXPECT_TRUE(op().boxes.empty());
    // No temporary file is left beside it.
    for (const auto& entry : std::filesystem::directory_iterator(folder())) {
        // The fixture's own UserData folder is the one other entry expected here.
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "TARVELIN.INI" || name == "UserData") << name;
    }

    // The file still reads silently.
    EXPECT_EQ(ReadAgain(), Outcome::Read);
    EXPECT_TRUE(op().boxes.empty());
}

TEST_F(SettingsTest, RecentFileKeyReadKeeps127Characters) {
    WriteFile("TARVELIN.INI", "[Software]\nMenuFileArray3=/" + std::string(200, 'r') + "\n");
    // The value in the file has 201 characters. The slash and 126 letters make up the 127 that are
    // kept, fewer than the 254 InitINI keeps of a text such as UserName.
    EXPECT_EQ(ReadMenuFileArrayKey(3), "/" + std::string(126, 'r'));
}

TEST_F(SettingsTest, RefusedWriteNamesTheFile) {
    // The folder in this path does not exist, and the write does not create it, so the file cannot
    // be written.
    Files.ProgramIniFile = folder() + "no-such-folder/TARVELIN.INI";
    EXPECT_THROW(WriteMenuFileArrayKey(1, "/runs/a.mdb"), Abort);
    ASSERT_EQ(op().boxes.size(), 1u);
    // The title is not the name of the function called but TarvFormMenuInitFileArray. The failure
    // ends in Abort after this one box.
    EXPECT_EQ(op().boxes[0].title, "TarvFormMenuInitFileArray");
    EXPECT_EQ(op().boxes[0].text, "Unable to write file " + folder() + "no-such-folder/TARVELIN.INI");
    EXPECT_EQ(op().boxes[0].style, 48);
}

}  // namespace
}  // namespace tarvelin
