// Reading TARVELIN.INI: every failure kind with its exact box, the keys that
// depend on earlier keys, the list splitters and the recent-file keys.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/files.h"
#include "base/log.h"
#include "base/settings.h"
#include "base/settings_reader.h"
#include "database/file_info.h"
#include "support/fixtures.h"

namespace tarvelin {
namespace {

// How a call of InitINI finished: Read when it returned, Ended when it threw EndProgram, Stopped
// when it threw Abort. A reading can return and still have shown warnings, so the tests check the
// boxes separately from the outcome.
enum class ReadOutcome { Read, Ended, Stopped };

// Appends the whole piece each time, so it can repeat a character of two bytes, which the
// std::string(count, char) constructor cannot. A count of zero or less gives an empty text.
std::string Repeat(std::string_view piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

// Gives the outcome as a word, so that a failed comparison prints "ended" or "stopped" instead of
// the bare value of an enum class.
const char* Name(ReadOutcome o) {
    return o == ReadOutcome::Read ? "read" : o == ReadOutcome::Ended ? "ended" : "stopped";
}

// Runs each test in a program folder of its own fixture base and clears the three globals these
// tests read, Settings, Log and FileInfo, on both sides of the test. InitINI works on that global
// state, so values stored by one test would otherwise be the "values held" that an empty key keeps
// in the next one.
class SettingsTest : public test::ProgramFolderTest {
protected:
    void SetUp() override {
        ProgramFolderTest::SetUp();
        Settings = {};
        Log = {};
        FileInfo = {};
        // The user data folder that a reading falls back on when its key is absent or blank. A
        // user data folder that does not exist ends the program, so the folder has to be there
        // before a test calls InitINI.
        std::filesystem::create_directory(folder() + "UserData");
    }
    void TearDown() override {
        Settings = {};
        Log = {};
        FileInfo = {};
        ProgramFolderTest::TearDown();
    }

    // Returns a reference to the global path, so a message built with it names the file that the
    // program itself would open at that moment.
    const std::string& ini() const { return Files.ProgramIniFile; }

    // Writes the given text as the program's INI file and reads it. Neither Settings nor the
    // recorded boxes are cleared here: a test that reads several files in a row clears them
    // itself, or leaves them on purpose to see what a second reading keeps.
    ReadOutcome Read(const std::string& content) {
        WriteFile("TARVELIN.INI", content);
        return ReadAgain();
    }
    // Reads the INI file as it now stands on disk, without writing it first. The two exceptions
    // that the reading uses to leave early become outcomes; an exception of another type passes
    // through and fails the test.
    ReadOutcome ReadAgain() {
        try {
            InitINI();
            return ReadOutcome::Read;
        } catch (const EndProgram&) {
            return ReadOutcome::Ended;
        } catch (const Abort&) {
            return ReadOutcome::Stopped;
        }
    }

    // The texts of every box shown, all expected to be "InitINI" warnings.
    std::vector<std::string> Warnings() {
        std::vector<std::string> texts;
        for (const auto& box : op().boxes) {
            // These are EXPECT checks because the ASSERT macros return without a value and so
            // cannot be used in a function that returns one. A box with a wrong title or style is
            // reported, yet its text is still collected for the caller's comparison. The recorded
            // boxes stay where they are.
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
    // Puts the settings into the state they have before the first reading, in which the real and
    // text values are empty. The next lines pin that state down, because the rest of the test
    // depends on what an empty key finds there.
    InitINIStartValues();
    EXPECT_EQ(Settings.DefaultKiloVolts, 0.0f);
    EXPECT_EQ(Settings.FileViewer, "");
    EXPECT_EQ(Settings.InterfaceType, 0);  // integer keys always take a value when read
    EXPECT_EQ(Settings.RotationMotorIndexNumber, 0);
    // KiloVolts is present but empty, so the 0 held from start-up stays and is then checked. It
    // lies below the lowest accepted value of 1, which gives one box and the default of 15.
    // FileViewer has no such check and stays empty without a box.
    ASSERT_EQ(Read("[General]\nKiloVolts=\nFileViewer=\n[Hardware]\nRotationMotorIndexNumber=-2\n"), ReadOutcome::Read);
    EXPECT_EQ(Warnings(), std::vector<std::string>{"Default kilovolts out of range in " + ini()});
    EXPECT_EQ(Settings.DefaultKiloVolts, 15.0f);
    EXPECT_EQ(Settings.FileViewer, "");
    EXPECT_EQ(Settings.RotationMotorIndexNumber, 0);  // no index positions given: none

    // Second half: the same file is read with usable values in place. The empty keys now keep 20
    // and "xdg-open", and since 20 passes its range check no box appears. Clearing the list first
    // keeps the warning of the first reading out of that check.
    op().boxes.clear();
    Settings.DefaultKiloVolts = 20.0f;
    Settings.FileViewer = "xdg-open";
    ASSERT_EQ(ReadAgain(), ReadOutcome::Read);
    EXPECT_TRUE(op().boxes.empty());
    EXPECT_EQ(Settings.DefaultKiloVolts, 20.0f);
    EXPECT_EQ(Settings.FileViewer, "xdg-open");
}

// The identity texts of new files are the same values as the open file's
// record: an empty key keeps what the last file loaded, a given one replaces it.
TEST_F(SettingsTest, FileTextsAreSharedWithTheFileRecord) {
    FileInfo.FileTitle = "Basalt run";
    FileInfo.FileCustom1 = "Geology";
    // Three states of a key in one file: Title is present but empty and keeps the text already in
    // the record, CustomText1 has a value and replaces it, and the user name key is absent and
    // takes its default.
    ASSERT_EQ(Read("[General]\nTitle=\nCustomText1=Mineralogy\n"), ReadOutcome::Read);
    EXPECT_EQ(FileInfo.FileTitle, "Basalt run");
    EXPECT_EQ(FileInfo.FileCustom1, "Mineralogy");
    EXPECT_EQ(FileInfo.FileUserName, "User Name");
    // The same text is also reached through Settings, which shows that the two names lead to one
    // value after the reading.
    EXPECT_EQ(Settings.FileCustom1, "Mineralogy");
}

// --- Keys whose failure restores the default --------------------------------

struct DefaultCase {
    const char* name;
    // May contain the mark "<folder>", which the loop replaces with the test's own program folder.
    std::string content;
    std::function<void()> before;  // the values held before the reading
    // Holds the text up to the file name; the loop appends the path of the INI file, which the
    // table cannot know as a constant.
    const char* message;           // "" when no box is expected
    std::function<void()> check;
};

TEST_F(SettingsTest, KeyAbsentEmptyValidOrOutOfRange) {
    // Two rows depend on float rounding. 0.1f is slightly more than 0.1 and 0.01f slightly less
    // than 0.01, so comparing the stored float with a limit in double precision would refuse both
    // values, although each is exactly the limit. The text rows show that length counts
    // characters: 300 two-byte characters are cut to 254, which is 508 bytes, and no character is
    // split.
    const DefaultCase cases[] = {
        {"absent real takes its default", "[General]\n", [] { Settings.DefaultKiloVolts = 0; }, "",
         [] { EXPECT_EQ(Settings.DefaultKiloVolts, 15.0f); }},
        {"present-empty real at start-up fails its check", "[General]\nKiloVolts=\n", [] { Settings.DefaultKiloVolts = 0; },
         "Default kilovolts out of range in ", [] { EXPECT_EQ(Settings.DefaultKiloVolts, 15.0f); }},
        {"present-empty real keeps the value held", "[General]\nKiloVolts=\n", [] { Settings.DefaultKiloVolts = 20; }, "",
         [] { EXPECT_EQ(Settings.DefaultKiloVolts, 20.0f); }},
        {"a real followed by a unit", "[General]\nKiloVolts=20 kV\n", [] {}, "",
         [] { EXPECT_EQ(Settings.DefaultKiloVolts, 20.0f); }},
        {"real above its range", "[General]\nKiloVolts=150\n", [] {}, "Default kilovolts out of range in ",
         [] { EXPECT_EQ(Settings.DefaultKiloVolts, 15.0f); }},
        {"present-empty integer reads 0", "[General]\nOxideOrElemental=\n", [] {},
         "Default OxideOrElemental Mode out of range in ", [] { EXPECT_EQ(Settings.OxideOrElemental, 2); }},
        {"flag given as 1 is true", "[General]\nDebugMode=1\n", [] {}, "", [] { EXPECT_TRUE(Settings.DefaultDebugMode); }},
        {"300-character text keeps 254", "[General]\nUserName=" + std::string(300, 'u') + "\n", [] {}, "",
         [] { EXPECT_EQ(Settings.FileUserName, std::string(254, 'u')); }},
        {"two-byte characters are cut whole", "[General]\nUserName=" + Repeat("\xC3\xA9", 300) + "\n", [] {}, "",
         [] { EXPECT_EQ(Settings.FileUserName, Repeat("\xC3\xA9", 254)); }},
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
             // One key sets four flags. They are joined with && so that a single flag left unset
             // fails the row.
             EXPECT_TRUE(Settings.StageBacklashFlag && Settings.StageStdBacklashFlag && Settings.StageUnkBacklashFlag &&
                         Settings.StageWavBacklashFlag);
         }},
        {"stage motors follow the tunable spectrometers", "[Hardware]\nNumberOfTunableSpecs=5\nNumberOfStageMotors=2\n", [] {},
         "",
         [] {
             // Motor numbers go on where the tunable spectrometers end: with five of them X is 5 +
             // 1 = 6, then Y, Z and W follow. Z and W get their numbers although the file defines
             // two stage motors, so a number alone does not show that a motor exists.
             EXPECT_EQ(Settings.XMotor, 6);
             EXPECT_EQ(Settings.YMotor, 7);
             EXPECT_EQ(Settings.ZMotor, 8);
             EXPECT_EQ(Settings.WMotor, 9);
         }},
        {"standard position text 7 alone", "[Standards]\nSTDPOS7=Holder seven\n",
         [] { Settings.StdPosFileNames[8] = "kept"; }, "",
         [] {
             // The digit in the key is the array index. Element 8 was filled by the before step
             // and has no key in this file, so it shows that an absent key of this group leaves
             // the held text alone.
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
             // The list is split at the commas and blanks around a name are kept, as " b " shows.
             // Three names fill elements 1 to 3; element 4 keeps the "d" it held, so a shorter
             // list does not clear the names left from an earlier reading.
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
             // The file gives no command keys, so interface 7 supplies both texts itself; the next
             // row shows that the simulated instrument gets an empty one. The missing password is
             // no error: it stays empty and no box is expected.
             EXPECT_EQ(Settings.Jeol8900PreAcquireString, "eos_cmd pb off");
             EXPECT_EQ(Settings.Jeol8900PostAcquireString, "eos_cmd pb on");
             EXPECT_EQ(Settings.RloginPasswordText, "");
         }},
        {"no remote-login commands for the simulated instrument", "", [] {}, "",
         [] { EXPECT_EQ(Settings.Jeol8900PreAcquireString, ""); }},
        {"link keys of another interface are not read", "[Hardware]\nInterfaceType=2\nWDS_IPAddress=h\nWDS_ServicePort=7\n"
         "Rlogin_IPAddress=x\nEDS_IPAddress=y\n", [] {}, "",
         [] {
             // Interface 2 takes the WDS keys, and the port is kept as text. The remote-login
             // address belongs to interface 7 and is passed over. The EDS address is passed over
             // as well, because this file does not set EDSInterfaceType; the row "blank EDS
             // address" further down sets it to 2 and does have the address checked.
             EXPECT_EQ(Settings.WDSServicePort, "7");
             EXPECT_EQ(Settings.RloginIPAddress, "");
             EXPECT_EQ(Settings.EDSIPAddress, "");
         }},
        {"Faraday defaults of the maker's boards", "[Hardware]\nInterfaceType=1\n", [] {}, "",
         [] {
             // Interface 1 brings its own defaults for three Faraday keys. They also serve as the
             // fallback for a bad value: the later row with MinimumFaradayCounts=0.0005, which is
             // below the limit of 0.001, ends at 1 here and not at the 0.1 of the simulated
             // instrument. The factor of 100 further depends on counter-timer type 0.
             EXPECT_EQ(Settings.FaradayCountTime, 5.0f);
             EXPECT_EQ(Settings.MinimumFaradayCounts, 1.0f);
             EXPECT_EQ(Settings.FaradayCountsToCurrentFactor, 100.0f);
         }},
        {"Faraday factor needs counter-timer type 0", "[Hardware]\nInterfaceType=1\nCounterTimerType=1\n", [] {}, "",
         [] { EXPECT_EQ(Settings.FaradayCountsToCurrentFactor, 1.0f); }},
        {"Faraday defaults of the simulated instrument", "", [] {}, "",
         [] {
             // An empty file leaves the interface type at 0, so these are the values to compare
             // with the interface 1 rows above: 1 against 5, 0.1 against 1 and 1 against 100.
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
        // Settings is reset before the before step, or the values that step sets would be lost.
        // The boxes are cleared because Warnings() returns whatever has been recorded since the
        // last clearing, including boxes of the row before.
        Settings = {};
        op().boxes.clear();
        c.before();
        std::string content = c.content;
        // Replaces the first mark in the text; 8 is the length of "<folder>". The folder name ends
        // with a separator, so the row can go on directly with "UserData/".
        if (auto at = content.find("<folder>"); at != std::string::npos) content.replace(at, 8, folder());
        // A row that ends or stops the reading breaks off the whole test here, because the checks
        // that follow would look at settings that were not completely read. The trace then names
        // the row.
        ASSERT_EQ(Read(content), ReadOutcome::Read);
        // The complete list of boxes is compared, so a second, unexpected warning fails the row
        // just as a missing one does. An empty message asks for an empty list.
        if (*c.message)
            EXPECT_EQ(Warnings(), std::vector<std::string>{c.message + ini()});
        else
            EXPECT_EQ(Warnings(), std::vector<std::string>{});
        c.check();
    }
}

// Three ways of giving the user data folder must lead to the same stored path: a trailing
// separator is removed, a blank value takes the default folder, and a plain path is kept. Code
// that appends a file name to the setting can therefore count on having to add the separator.
TEST_F(SettingsTest, UserDataFolderForms) {
    const struct {
        std::string value;
        std::string expected;
    } cases[] = {
        {folder() + "UserData/", folder() + "UserData"},
        {"   ", folder() + "UserData"},
        {folder() + "UserData", folder() + "UserData"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(Read("[Software]\nUserDataDirectory=" + c.value + "\n"), ReadOutcome::Read) << c.value;
        EXPECT_EQ(Settings.UserDataDirectory, c.expected) << c.value;
    }
    // Checked once after the loop: the list is not cleared between the rows, so a box from any of
    // the three readings would still be in it.
    EXPECT_TRUE(op().boxes.empty());
}

// --- Checks that end the program -------------------------------------------

struct EndCase {
    const char* name;
    std::string content;
    std::string message;  // the whole box text; "<ini>" stands for the file's name
};

TEST_F(SettingsTest, ChecksThatEndTheProgram) {
    // Two empty files that the rows refer to. a.wmf exists, so its row is refused for the format
    // and not as missing, and it also stands in for a user data folder that is really a file.
    // a.svg passes the format and existence checks, so those rows get as far as the stage limits.
    WriteFile("a.wmf", "");
    WriteFile("a.svg", "");
    // The mark that stands for the INI path in the messages; the loop puts the real path in its
    // place.
    const std::string f = "<ini>";
    // Some rows hinge on a combination of keys. Four fixed and six tunable spectrometers are each
    // allowed alone, but their sum of 10 is refused. InterfaceType=4 without a HandShaking key
    // fails on the default, while the earlier table shows that HandShaking=0 is accepted. A stage
    // bit map without limit keys has the same minimum and maximum, which is refused. The lengths
    // 129 and 65 are one more than the longest accepted texts.
    const EndCase cases[] = {
        {"interface type", "[Hardware]\nInterfaceType=9\n", "Interface Type out of range in " + f},
        {"one stage motor", "[Hardware]\nNumberOfStageMotors=1\n", "Number Of Stage Motors out of range in " + f},
        {"too many spectrometers", "[Hardware]\nNumberOfFixedSpecs=4\nNumberOfTunableSpecs=6\n",
         "Too many total spectrometers defined in " + f},
        {"log timer interval", "[Software]\nLogWindowInterval=0.05\n", "Log Window Timer Interval out of range in " + f},
        {"missing user folder", "[Software]\nUserDataDirectory=/no/such/folder\n",
         "User Data Directory /no/such/folder is invalid in " + f},
        {"user folder that is a file", "[Software]\nUserDataDirectory=" + folder() + "a.wmf\n",
         "User Data Directory " + folder() + "a.wmf is invalid in " + f},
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
        {"stage bit map of another format", "[Standards]\nStageBitMapCount=1\nStageBitMapFile=holder.BMP\n",
         "Stage Bit Map File holder.BMP in " + f +
             " is not a picture the stage map can show: use an SVG (.SVG) or PNG (.PNG) file"},
        {"stage bit map a Windows metafile", "[Standards]\nStageBitMapCount=1\nStageBitMapFile=a.wmf\n",
         "Stage Bit Map File a.wmf in " + f +
             " is not a picture the stage map can show: use an SVG (.SVG) or PNG (.PNG) file"},
        {"stage bit map with a folder", "[Standards]\nStageBitMapCount=1\nStageBitMapFile=C:\\maps\\a.svg\n",
         "Stage Bit Map File string C:\\maps\\a.svg in " + f + ", specifies a full path. Please move the file to the " +
             folder() + " directory and edit the INI entry so that only the actual file name is specified."},
        {"stage bit map missing", "[Standards]\nStageBitMapCount=1\nStageBitMapFile=gone.png\n",
         "Stage Bit Map File gone.png in " + f + " was not found"},
        {"stage bit map limits absent", "[Standards]\nStageBitMapCount=1\nStageBitMapFile=a.svg\n",
         "Stage Bit Map  1 X or Y min and max values are equal for a.svg in " + f},
        {"stage bit map limit list empty", "[Standards]\nStageBitMapCount=1\nStageBitMapFile=a.svg\nStageBitMapYmin=\n",
         "Empty string"},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from fresh settings keeps a row from depending on the values that the row
        // before had stored when its reading was broken off.
        Settings = {};
        op().boxes.clear();
        EXPECT_EQ(Name(Read(c.content)), Name(ReadOutcome::Ended));
        std::string expected = c.message;
        // A message without the mark, such as "Empty string", stays as written. The first mark is
        // replaced and no message here contains a second one.
        if (auto at = expected.find(f); at != std::string::npos) expected.replace(at, f.size(), ini());
        // Exactly one box: the first failed check ends the reading, so no further message may
        // follow it. The assertion also makes sure that front() below has an element to return.
        ASSERT_EQ(op().boxes.size(), 1u);
        const auto& box = op().boxes.front();
        EXPECT_EQ(box.text, expected);
        EXPECT_EQ(box.style, 48);
        // The empty limit list is found by the list splitter, which shows its own box under its
        // own title. Called directly, the splitter throws Abort, as SplitterFailures shows; inside
        // InitINI the outcome is nevertheless the end of the program.
        EXPECT_EQ(box.title, c.message == "Empty string" ? "InitParseStringToReal" : "InitINI");
    }
}

// Every checked key at both ends of its accepted values and just beyond them,
// as the key tables give them. A length "<n>" is n characters of two bytes
// each, so a limit counted in bytes is caught too.
struct LimitCase {
    const char* section;
    const char* key;
    // Values as they would be written in the file. The "<n>" form is expanded by the value lambda
    // in the test; other texts are used unchanged, including the empty one.
    std::vector<std::string> accepted;
    std::vector<std::string> refused;
    // The text up to the file name, for the refused values; the loop appends the path. Accepted
    // values must produce no box.
    const char* message;
    // Tells the two kinds of refusal apart: true when a refused value ends the program, false when
    // InitINI shows the warning and carries on with the default.
    bool ends;
    const char* before;  // earlier keys the key's check depends on
};

TEST_F(SettingsTest, EveryLimitAtAndBeyondItsEnds) {
    // The refused values lie just outside the accepted ones, so a limit that is moved or made
    // exclusive fails a row. Gaps inside a range are listed too: 1 stage motor is refused although
    // 0 and 2 pass, and a gain must be 1, 2, 4 or 8. Count times have narrower limits on some
    // interfaces, 0.1 to 600 for type 8 and up to 4294 for type 3. StageBitMapCount lists 0 as its
    // accepted value because a larger count would also need picture files.
    const LimitCase cases[] = {
        {"General", "KiloVolts", {"1", "100"}, {"0.99", "100.01"}, "Default kilovolts out of range in ", false, ""},
        {"General", "Takeoff", {"1", "90"}, {"0.99", "90.009"}, "Default TakeOff out of range in ", false, ""},
        {"General", "BeamCurrent", {"0.1", "1000"}, {"0.099", "1000.1"}, "Default Beam Current out of range in ", false, ""},
        {"General", "BeamSize", {"0", "500"}, {"-0.01", "500.05"}, "Default Beam Size out of range in ", false, ""},
        {"General", "Magnification", {"10", "100000"}, {"9.9", "100010"}, "Default Magnification out of range in ", false, ""},
        {"General", "OxideOrElemental", {"1", "2"}, {"0", "3"}, "Default OxideOrElemental Mode out of range in ", false, ""},
        {"General", "PeakCenterMethod", {"0", "2"}, {"-1", "3"}, "Default Peak Center Method out of range in ", false, "[Hardware]\nROMPeakingPresent=1\n"},
        {"Software", "LogWindowFontSize", {"6", "32"}, {"5", "33"}, "Default LogWindowFontSize out of range in ", false, ""},
        {"Software", "AcquirePositionFontSize", {"6", "32"}, {"5", "33"}, "AcquirePositionFontSize out of range in ", false, ""},
        {"Software", "AcquireCountFontSize", {"6", "32"}, {"5", "33"}, "AcquireCountFontSize out of range in ", false, ""},
        {"Software", "LogWindowInterval", {"0.1", "10"}, {"0.099", "10.001"}, "Log Window Timer Interval out of range in ", true, ""},
        {"Software", "RealTimeInterval", {"0.1", "10"}, {"0.099", "10.001"}, "Real Time Timer Interval out of range in ", false, ""},
        {"Software", "AutomateConfirmDelay", {"0", "100"}, {"-0.01", "100.01"}, "Automate Confirm Delay out of range in ", false, ""},
        {"Software", "MaxMenuFileArray", {"0", "12"}, {"-1", "13"}, "MaxMenuFileArray out of range in ", false, ""},
        {"Software", "MACTypeFlag", {"1", "5"}, {"0", "6"}, "MAC Type Flag out of range in ", false, ""},
        {"Software", "PositionImportExportFileType", {"1", "2"}, {"0", "3"}, "Position Import Export File Type out of range in ", false, ""},
        {"Software", "DeadtimeCorrectionType", {"1", "2"}, {"0", "3"}, "Deadtime Correction Type out of range in ", false, ""},
        {"Software", "AutoFocusStyle", {"1", "4"}, {"0", "5"}, "Auto Focus Style out of range in ", false, ""},
        {"Software", "AutoFocusInterval", {"1", "1000"}, {"0", "1001"}, "Auto Focus Interval out of range in ", false, ""},
        {"Software", "BiasChangeDelay", {"0", "100"}, {"-0.01", "100.01"}, "Bias Change Delay out of range in ", false, ""},
        {"Software", "KilovoltChangeDelay", {"0", "100"}, {"-0.01", "100.01"}, "Kilovolt Change Delay out of range in ", false, ""},
        {"Software", "BeamCurrentChangeDelay", {"0", "100"}, {"-0.01", "100.01"}, "Beam Current Change Delay out of range in ", false, ""},
        {"Software", "BeamSizeChangeDelay", {"0", "100"}, {"-0.01", "100.01"}, "Beam Size Change Delay out of range in ", false, ""},
        {"Software", "LogWindowBufferSize", {"1000", "10000000"}, {"999", "10000001"}, "Log Window Buffer Size out of range in ", false, ""},
        {"Software", "CommandPacingInterval", {"0", "100"}, {"-1", "101"}, "Command Pacing Interval out of range in ", false, ""},
        {"Software", "ColumnConditionChangeDelay", {"0", "100"}, {"-0.01", "100.01"}, "Column Condition Change Delay out of range in ", false, "[Hardware]\nColumnConditionPresent=1\n"},
        {"Software", "SurferOutputVersionNumber", {"6", "7"}, {"5", "8"}, "Surfer Output Version Number out of range in ", false, ""},
        {"Hardware", "InterfaceType", {"0", "8"}, {"-1", "9"}, "Interface Type out of range in ", true, ""},
        {"Hardware", "NumberOfFixedSpecs", {"0", "9"}, {"-1", "10"}, "Number Of Fixed Spectrometers out of range in ", true, ""},
        {"Hardware", "NumberOfTunableSpecs", {"0", "6"}, {"-1", "7"}, "Number Of Tunable Spectrometers out of range in ", true, ""},
        {"Hardware", "NumberOfStageMotors", {"0", "2", "3", "4"}, {"-1", "1", "5"}, "Number Of Stage Motors out of range in ", true, ""},
        {"Hardware", "JoyStickType", {"0", "1"}, {"-1", "2"}, "Joystick Type out of range in ", false, ""},
        {"Hardware", "JoyStickXDeadBand", {"1", "32000"}, {"0", "32001"}, "Joystick X Axis Dead Band out of range in ", false, ""},
        {"Hardware", "JoyStickYDeadBand", {"1", "32000"}, {"0", "32001"}, "Joystick Y Axis Dead Band out of range in ", false, ""},
        {"Hardware", "JoyStickZDeadBand", {"1", "32000"}, {"0", "32001"}, "Joystick Z Axis Dead Band out of range in ", false, ""},
        {"Hardware", "JoyStickXBufferSize", {"1", "32000"}, {"0", "32001"}, "Joystick X Axis Buffer Size out of range in ", false, ""},
        {"Hardware", "JoyStickYBufferSize", {"1", "32000"}, {"0", "32001"}, "Joystick Y Axis Buffer Size out of range in ", false, ""},
        {"Hardware", "JoyStickZBufferSize", {"1", "32000"}, {"0", "32001"}, "Joystick Z Axis Buffer Size out of range in ", false, ""},
        {"Hardware", "RotationMotorDirectionType", {"0", "1"}, {"-1", "2"}, "Rotation Motor Direction Type out of range in ", false, ""},
        {"Hardware", "SpecBacklashType", {"1", "2"}, {"0", "3"}, "Spectrometer Backlash Type out of range in ", false, ""},
        {"Hardware", "StageBacklashType", {"1", "2"}, {"0", "3"}, "Stage Backlash Type out of range in ", false, ""},
        {"Hardware", "FilamentStandbyType", {"0", "1"}, {"-1", "2"}, "Filament Standby Type is out of range in ", false, ""},
        {"Hardware", "EDSInterfaceType", {"0", "4"}, {"-1", "5"}, "EDS Interface Type is out of range in ", false, ""},
        {"Hardware", "OperatingVoltageType", {"0", "1"}, {"-1", "2"}, "Operating Voltage Type is out of range in ", false, ""},
        {"Hardware", "OperatingVoltageTolerance", {"0.0001", "0.1"}, {"0.000099", "0.10001"}, "Operating Voltage Tolerance out of range in ", false, ""},
        {"Hardware", "BeamCurrentType", {"0", "1"}, {"-1", "2"}, "Beam Current Type is out of range in ", false, ""},
        {"Hardware", "BeamCurrentTolerance", {"0.0001", "0.1"}, {"0.000099", "0.10001"}, "Beam Current Tolerance out of range in ", false, ""},
        {"Hardware", "BeamSizeType", {"0", "1"}, {"-1", "2"}, "Beam Size Type is out of range in ", false, ""},
        {"Hardware", "MagnificationType", {"0", "1"}, {"-1", "2"}, "Magnification Type is out of range in ", false, ""},
        {"Hardware", "AutoFocusType", {"0", "1"}, {"-1", "2"}, "AutoFocus Type is out of range in ", false, ""},
        {"Hardware", "ROMPeakingType", {"0", "1"}, {"-1", "2"}, "ROM Peaking Type is out of range in ", false, ""},
        {"Hardware", "CounterTimerType", {"-1", "1"}, {"-2", "2"}, "Counter-Timer Type is out of range in ", true, ""},
        {"Hardware", "CounterTimerDeviceName", {"<128>"}, {"<129>", ""}, "Counter-Timer device name is empty or too long in ", true, ""},
        {"Hardware", "CounterTimerbeamChannel", {"0", "1"}, {"-1", "2"}, "Counter-Timer Beam Channel is out of range in ", true, ""},
        {"Hardware", "SX50InterfaceBoardType", {"0", "2"}, {"-1", "3"}, "SX50 Interface Board Type is out of range in ", true, "[Hardware]\nInterfaceType=6\n"},
        {"Hardware", "SX50SEMDeviceName", {"<128>"}, {"<129>"}, "SX50 SEM device name is too long in ", true, "[Hardware]\nInterfaceType=6\n"},
        {"Hardware", "SX50WDSDeviceName", {"<128>"}, {"<129>"}, "SX50 WDS device name is too long in ", true, "[Hardware]\nInterfaceType=6\n"},
        {"Hardware", "SX50nPacing", {"1", "50"}, {"0", "51"}, "SX50 nPacing is out of range in ", true, "[Hardware]\nInterfaceType=6\n"},
        {"Hardware", "ColumnConditionType", {"0", "1"}, {"-1", "2"}, "Column Condition Type out of range in ", true, "[Hardware]\nColumnConditionPresent=1\n"},
        {"Hardware", "ColumnConditionMethod", {"0", "1"}, {"-1", "2"}, "Column Condition Method out of range in ", true, "[Hardware]\nColumnConditionPresent=1\n"},
        {"Hardware", "ColumnConditionString", {"<64>"}, {"<65>"}, "Column Condition String is too long in ", true, "[Hardware]\nColumnConditionPresent=1\n"},
        {"Hardware", "ScanRotation", {"0", "360"}, {"-0.01", "360.036"}, "Scan Rotation out of range in ", false, ""},
        {"Hardware", "DetectorSlitSizeType", {"0"}, {"-1", "1"}, "Detector Slit Size Type out of range in ", true, "[Hardware]\nDetectorSlitSizePresent=1\n"},
        {"Hardware", "DetectorSlitPositionType", {"0"}, {"-1", "1"}, "Detector Slit Position Type out of range in ", true, "[Hardware]\nDetectorSlitPositionPresent=1\n"},
        {"Hardware", "DetectorModeType", {"0"}, {"-1", "1"}, "Detector Mode Type out of range in ", true, "[Hardware]\nDetectorModePresent=1\n"},
        {"Hardware", "EdaxStageType", {"0"}, {"-1", "1"}, "Edax Stage Type out of range in ", true, "[Hardware]\nEdaxStagePresent=1\n"},
        {"Hardware", "TiltRotationType", {"0"}, {"-1", "1"}, "Tilt Rotation Type out of range in ", true, "[Hardware]\nTiltRotationPresent=1\n"},
        {"Hardware", "Jeol8900PreAcquireString", {"<64>"}, {"<65>"}, "Jeol 8900 Pre Acquire String is too long in ", true, ""},
        {"Hardware", "Jeol8900PostAcquireString", {"<64>"}, {"<65>"}, "Jeol 8900 Post Acquire String is too long in ", true, ""},
        {"Image", "ImageInterfaceType", {"0", "3"}, {"-1", "4"}, "Image Interface Type is out of range in ", false, ""},
        {"Image", "ImageInterfaceNameChan1", {"<64>"}, {"<65>"}, "Image Interface Name Chan1 string is too long in ", true, ""},
        {"Image", "ImageInterfaceNameChan2", {"<64>"}, {"<65>"}, "Image Interface Name Chan2 string is too long in ", true, ""},
        {"Image", "ImageInterfaceImageIxIy", {"0.5", "10"}, {"0.495", "10.001"}, "Image Interface Image Ix/Iy out of range in ", false, ""},
        {"Image", "ImageInterfaceCalKeV", {"1", "100"}, {"0.99", "100.01"}, "Image Interface Cal KeV out of range in ", false, ""},
        {"Image", "ImageInterfaceCalMag", {"10", "100000"}, {"9.9", "100010"}, "Image Interface Cal Mag out of range in ", false, ""},
        {"Image", "ImageInterfaceCalXMicrons", {"10", "10000"}, {"9.9", "10001"}, "Image Interface Cal X Microns out of range in ", false, ""},
        {"Image", "ImageInterfaceCalYMicrons", {"10", "10000"}, {"9.9", "10001"}, "Image Interface Cal Y Microns out of range in ", false, ""},
        {"Image", "ImageInterfaceBaseAddress", {"512", "1024"}, {"511", "1025"}, "Image Interface Base Address is out of range in ", false, ""},
        {"Image", "ImageInterfaceProgrammableGain1", {"1", "2", "4", "8"}, {"0", "3", "5", "16"}, "Image Interface Programmable Gain1 is out of range in ", false, ""},
        {"Image", "ImageInterfaceProgrammableGain2", {"1", "2", "4", "8"}, {"0", "3", "5", "16"}, "Image Interface Programmable Gain2 is out of range in ", false, ""},
        {"Faraday", "FaradayCupType", {"0", "1"}, {"-1", "2"}, "Faraday Cup Type is out of range in ", false, ""},
        // Readings averaged, at least one; a count time in seconds on the
        // maker's own counter-timer board.
        {"Faraday", "FaradayCountTime", {"1", "1000"}, {"0.99", "1000.1"}, "Faraday Count Time out of range in ", false, ""},
        {"Faraday", "FaradayCountTime", {"0.1", "1000000"}, {"0.099", "1000100"}, "Faraday Count Time out of range in ", false, "[Hardware]\nInterfaceType=1\nCounterTimerType=0\n"},
        {"Faraday", "FaradayWaitInTime", {"0", "100"}, {"-0.01", "100.01"}, "Faraday Wait In Time out of range in ", false, ""},
        {"Faraday", "FaradayWaitOutTime", {"0", "100"}, {"-0.01", "100.01"}, "Faraday Wait Out Time out of range in ", false, ""},
        {"Faraday", "AbsorbedCurrentType", {"0", "1"}, {"-1", "2"}, "Absorbed Current Type is out of range in ", false, ""},
        {"Faraday", "MinimumFaradayCounts", {"0.001", "1000"}, {"0.00099", "1000.1"}, "Minimum Faraday Counts out of range in ", false, ""},
        {"Faraday", "FaradayCountsToCurrentFactor", {"1", "100000"}, {"0.99", "100010"}, "Faraday Counts To Current Factor out of range in ", false, ""},
        {"Faraday", "FaradayBeamCurrentSafeThreshold", {"1", "10000"}, {"0.99", "10001"}, "Faraday Beam Current Safe Threshold out of range in ", false, ""},
        {"Faraday", "FaradayStagePositionsT", {"0", "90"}, {"-0.01", "90.009"}, "Faraday Cup T (tilt) Stage Position out of range in ", true, ""},
        {"Faraday", "FaradayStagePositionsR", {"0", "360"}, {"-0.01", "360.036"}, "Faraday Cup R (rotation) Stage Position out of range in ", true, ""},
        {"Counting", "OnPeakCountTime", {"0.01", "1000000"}, {"0.0099", "1000100"}, "Default On Peak Count Time out of range in ", false, ""},
        {"Counting", "OffPeakCountTime", {"0.01", "1000000"}, {"0.0099", "1000100"}, "Default Off Peak Count Time out of range in ", false, ""},
        {"Counting", "PeakingCountTime", {"0.01", "1000000"}, {"0.0099", "1000100"}, "Default Peaking Count Time out of range in ", false, ""},
        {"Counting", "WavescanCountTime", {"0.01", "1000000"}, {"0.0099", "1000100"}, "Default Wavescan Count Time out of range in ", false, ""},
        {"Counting", "QuickscanCountTime", {"0.01", "1000000"}, {"0.0099", "1000100"}, "Default Quickscan Count Time out of range in ", false, ""},
        // A time every new channel takes is one the configured interface counts.
        {"Counting", "QuickscanCountTime", {"0.1", "600"}, {"0.05", "0.099", "601"}, "Default Quickscan Count Time out of range in ", false, "[Hardware]\nInterfaceType=8\n"},
        {"Counting", "OnPeakCountTime", {"0.1", "600"}, {"0.099", "601"}, "Default On Peak Count Time out of range in ", false, "[Hardware]\nInterfaceType=8\n"},
        {"Counting", "OffPeakCountTime", {"0.01", "4294"}, {"0.0099", "4295"}, "Default Off Peak Count Time out of range in ", false, "[Hardware]\nInterfaceType=3\n"},
        {"Counting", "PeakingCountTime", {"0.1", "600"}, {"0.099", "601"}, "Default Peaking Count Time out of range in ", false, "[Hardware]\nInterfaceType=8\n"},
        {"Counting", "WavescanCountTime", {"0.1", "600"}, {"0.099", "601"}, "Default Wavescan Count Time out of range in ", false, "[Hardware]\nInterfaceType=8\n"},
        {"PHA", "PHAHardwareType", {"0", "1"}, {"-1", "2"}, "PHA Hardware Type is out of range in ", false, ""},
        {"PHA", "PHAHardwareDeviceName", {"<128>"}, {"<129>"}, "PHA Hardware device name is too long in ", true, "[Hardware]\nInterfaceType=1\n"},
        {"PHA", "PHAHardwareNumberofBoards", {"1", "8"}, {"0", "9"}, "PHA Hardware Number of Boards is out of range in ", true, "[Hardware]\nInterfaceType=1\n[PHA]\nPHAHardwarePresent=1\nPHAHardwareNumberofChannels=8\n"},
        {"PHA", "PHAHardwareNumberofChannels", {"8", "16"}, {"7", "9", "15", "17"}, "PHA Hardware Number of Channels is out of range (must be 8 or 16) in ", true, "[Hardware]\nInterfaceType=1\n[PHA]\nPHAHardwarePresent=1\nPHAHardwareNumberofBoards=1\n"},
        {"PHA", "PHAGainBiasType", {"0", "1"}, {"-1", "2"}, "PHA Gain/Bias Type is out of range in ", false, ""},
        {"PHA", "PHAGainBiasDeviceName", {"<128>"}, {"<129>"}, "PHA Gain/Bias device name is too long in ", true, "[Hardware]\nInterfaceType=1\n"},
        {"PHA", "PHAGainBiasNumberofBoards", {"1", "8"}, {"0", "9"}, "PHA Gain/Bias Number of Boards is out of range in ", true, "[Hardware]\nInterfaceType=1\n[PHA]\nPHAGainBiasPresent=1\nPHAGainBiasNumberofChannels=8\n"},
        {"PHA", "PHAGainBiasNumberofChannels", {"8", "16"}, {"7", "9", "15", "17"}, "PHA Gain/Bias Number of Channels is out of range (must be 8 or 16) in ", true, "[Hardware]\nInterfaceType=1\n[PHA]\nPHAGainBiasPresent=1\nPHAGainBiasNumberofBoards=1\n"},
        {"PHA", "PHAInteDiffType", {"0", "1"}, {"-1", "2"}, "PHA InteDiff Type is out of range in ", false, ""},
        {"PHA", "PHAInteDiffDeviceName", {"<128>"}, {"<129>"}, "PHA InteDiff device name is too long in ", true, "[Hardware]\nInterfaceType=1\n"},
        {"PHA", "PHAInteDiffNumberofBoards", {"1", "8"}, {"0", "9"}, "PHA InteDiff Number of Boards is out of range in ", true, "[Hardware]\nInterfaceType=1\n[PHA]\nPHAInteDiffPresent=1\nPHAInteDiffNumberofChannels=8\n"},
        {"PHA", "PHAInteDiffNumberofChannels", {"8", "16"}, {"7", "9", "15", "17"}, "PHA InteDiff Number of Channels is out of range (must be 8 or 16) in ", true, "[Hardware]\nInterfaceType=1\n[PHA]\nPHAInteDiffPresent=1\nPHAInteDiffNumberofBoards=1\n"},
        {"PHA", "PHADeadtimeType", {"0", "1"}, {"-1", "2"}, "PHA Deadtime Type is out of range in ", false, ""},
        {"PHA", "PHADeadtimeDeviceName", {"<128>"}, {"<129>"}, "PHA Deadtime device name is too long in ", true, "[Hardware]\nInterfaceType=1\n"},
        {"PHA", "PHADeadtimeNumberofBoards", {"1", "8"}, {"0", "9"}, "PHA Deadtime Number of Boards is out of range in ", true, "[Hardware]\nInterfaceType=1\n[PHA]\nPHADeadtimePresent=1\nPHADeadtimeNumberofChannels=8\n"},
        {"PHA", "PHADeadtimeNumberofChannels", {"8", "16"}, {"7", "9", "15", "17"}, "PHA Deadtime Number of Channels is out of range (must be 8 or 16) in ", true, "[Hardware]\nInterfaceType=1\n[PHA]\nPHADeadtimePresent=1\nPHADeadtimeNumberofBoards=1\n"},
        {"PHA", "PHACountTime", {"0.1", "1000"}, {"0.099", "1000.1"}, "Default PHA Count Time out of range in ", false, ""},
        {"PHA", "PHAIntervals", {"5", "500"}, {"4", "501"}, "PHA Intervals is out of range (must be between 5 and 500) in ", false, ""},
        {"Plot", "MinimumKLMDisplay", {"0.01", "10"}, {"0.0099", "10.001"}, "Default Minimum KLM Display is out of range in ", false, ""},
        {"Plot", "GraphType", {"0", "3"}, {"-1", "4"}, "Default Graph Type is out of range in ", false, ""},
        {"Standards", "IncrementXForAdditionalPoints", {"-100", "100"}, {"-101", "101"}, "Increment X For Additional Points is out of range in ", false, ""},
        {"Standards", "IncrementYForReStandardizations", {"-100", "100"}, {"-101", "101"}, "Increment Y For Re-Standardizations is out of range in ", false, ""},
        {"Standards", "StandardPointsToAcquire", {"0", "50"}, {"-1", "51"}, "Standard Points To Acquire is out of range in ", false, ""},
        {"Standards", "StageBitMapCount", {"0"}, {"-1", "13"}, "Stage Bit Map Count is out of range in ", false, ""},
        {"Serial", "Port", {"1", "4"}, {"0", "5"}, "Serial Port is out of range in ", false, ""},
        {"Serial", "HandShaking", {"0", "3"}, {"-1", "4"}, "Serial HandShaking is out of range in ", false, ""},
        {"Serial", "Baud", {"110", "19200"}, {"109", "19201"}, "Serial Baud is out of range in ", false, ""},
        {"Serial", "Parity", {"E", "M", "N", "O", "S"}, {"n", "X"}, "Serial Parity out of range in ", false, ""},
        {"Serial", "DataBits", {"4", "8"}, {"3", "9"}, "Serial DataBits is out of range in ", false, ""},
        {"Serial", "StopBits", {"1", "2"}, {"0", "3"}, "Serial StopBits is out of range in ", false, ""},
    };
    // Expands "<128>" into 128 accented letters, which are 256 bytes, and returns other values as
    // they are. The size is tested first because front() must not be called on an empty text, and
    // the empty value does occur in the table.
    auto value = [](std::string v) {
        if (v.size() > 2 && v.front() == '<') {
            std::string text;
            // The substring still ends in ">"; std::stoi stops at the first character that is not
            // part of the number, so "128>" gives 128.
            for (int i = std::stoi(v.substr(1)); i > 0; --i) text += "\xC3\xA9";  // e acute
            return text;
        }
        return v;
    };
    for (const LimitCase& c : cases) {
        // The same body serves both lists; the flag chooses the list here and the expected result
        // below.
        for (const bool accepted : {true, false})
            for (const std::string& v : accepted ? c.accepted : c.refused) {
                SCOPED_TRACE(std::string(c.key) + "=" + v);
                // Fresh settings and an empty box list for each value, because the value before
                // may have been stored, replaced by a default or have ended the reading halfway.
                Settings = {};
                op().boxes.clear();
                // The before text comes first and the tested key follows under its own section
                // header. When both belong to the same section, the header stands in the file
                // twice: for SX50nPacing there is one [Hardware] with InterfaceType=6 and another
                // with the key. These rows therefore rely on the reader finding keys under a
                // repeated header as well.
                const ReadOutcome outcome =
                    Read(std::string(c.before) + "[" + c.section + "]\n" + c.key + "=" + value(v) + "\n");
                // An accepted value has to pass silently. The outcome alone would not prove that,
                // since a refused value with ends false also returns normally; the empty list of
                // boxes makes the difference.
                if (accepted) {
                    EXPECT_STREQ(Name(outcome), Name(ReadOutcome::Read));
                    EXPECT_EQ(Warnings(), std::vector<std::string>{});
                } else {
                    // Both kinds of refusal show one box with the same form of text, and they
                    // differ in the outcome. Warnings() also checks the title and style of that
                    // box, so these need no separate comparison here.
                    EXPECT_STREQ(Name(outcome), Name(c.ends ? ReadOutcome::Ended : ReadOutcome::Read));
                    EXPECT_EQ(Warnings(), std::vector<std::string>{c.message + ini()});
                }
            }
    }
}

TEST_F(SettingsTest, MissingFileEndsTheProgram) {
    // No INI file has been written in this test, so there is nothing to open. InitINI is called
    // directly instead of through ReadAgain(), which would catch the exception that is expected
    // here.
    EXPECT_THROW(InitINI(), EndProgram);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].text, "Unable to open file " + ini());
    EXPECT_EQ(op().boxes[0].title, "InitINI");
    EXPECT_EQ(op().boxes[0].style, 48);
}

TEST_F(SettingsTest, StageBitMapsLoadWhenEveryTestPasses) {
    WriteFile("a.svg", "");
    WriteFile("b.PNG", "");
    // Two maps described by five parallel lists, where the position in each list is the index of
    // the map. The second file has its extension in capitals, and one limit has a blank after the
    // comma; both are accepted. In the first map Y runs from 10 to 0, which passes because the
    // limits differ; equal limits end the program, as the earlier table shows.
    ASSERT_EQ(Read("[Standards]\nStageBitMapCount=2\nStageBitMapFile=a.svg,b.PNG\nStageBitMapXmin=0,-100\n"
                   "StageBitMapXmax=25000, 100\nStageBitMapYmin=10,0\nStageBitMapYmax=0,50.5\n"),
              ReadOutcome::Read);
    EXPECT_TRUE(op().boxes.empty());
    // The file name is stored as it was written in the list, with its capitals.
    EXPECT_EQ(Settings.StageBitMapFiles[2], "b.PNG");
    EXPECT_EQ(Settings.StageBitMapXmax[1], 25000.0f);
    EXPECT_EQ(Settings.StageBitMapXmax[2], 100.0f);
    EXPECT_EQ(Settings.StageBitMapYmin[1], 10.0f);  // minimum above maximum is accepted
    EXPECT_EQ(Settings.StageBitMapYmax[2], 50.5f);
}

// --- Unexpected failures stop the reading ----------------------------------

// A value the key's reader cannot take (no number, or one past the range of
// what it fills) is named once with its file, section and key, and the key's
// default is used; the reading goes on.
TEST_F(SettingsTest, UnusableValuesAreReportedAndTakeTheDefault) {
    // Each row breaks one key and lists the parts of the message it must cause. The numbers miss
    // the type being filled: 70000 and 40000 exceed the 32767 of a signed 16-bit integer,
    // 3000000000 exceeds the 2147483647 of a 32-bit one, 1E39 is more than a float can hold and
    // 1E400 more than a double. NaN is refused for integers and reals alike.
    const struct {
        const char* content;
        const char* section;
        // The spelling the program uses for the key, not the one in the file: the row with
        // "[general]" and "kilovolts" still expects "General" and "KiloVolts" in the message.
        const char* key;
        // Quoted in the message exactly as the file gives it, so "1E39" is not turned into another
        // notation.
        const char* value;
        const char* defaultText;
        std::function<void()> check;
    } cases[] = {
        {"[Hardware]\nNumberOfTunableSpecs=abc\n", "Hardware", "NumberOfTunableSpecs", "abc", "0",
         [] { EXPECT_EQ(Settings.NumberOfTunableSpecs, 0); }},
        {"[Hardware]\nNumberOfTunableSpecs=NaN\n", "Hardware", "NumberOfTunableSpecs", "NaN", "0",
         [] { EXPECT_EQ(Settings.NumberOfTunableSpecs, 0); }},
        {"[general]\nkilovolts=abc\n", "General", "KiloVolts", "abc", "15",
         [] { EXPECT_EQ(Settings.DefaultKiloVolts, 15.0f); }},
        {"[General]\nKiloVolts=nan\n", "General", "KiloVolts", "nan", "15",
         [] { EXPECT_EQ(Settings.DefaultKiloVolts, 15.0f); }},
        {"[General]\nDebugMode=True\n", "General", "DebugMode", "True", "0",
         [] { EXPECT_FALSE(Settings.DefaultDebugMode); }},
        {"[General]\nOxideOrElemental=70000\n", "General", "OxideOrElemental", "70000", "2",
         [] { EXPECT_EQ(Settings.OxideOrElemental, 2); }},
        {"[General]\nKiloVolts=1E39\n", "General", "KiloVolts", "1E39", "15",
         [] { EXPECT_EQ(Settings.DefaultKiloVolts, 15.0f); }},
        {"[General]\nKiloVolts=1E400\n", "General", "KiloVolts", "1E400", "15",
         [] { EXPECT_EQ(Settings.DefaultKiloVolts, 15.0f); }},
        {"[Software]\nLogWindowBufferSize=3000000000\n", "Software", "LogWindowBufferSize", "3000000000", "512000",
         [] { EXPECT_EQ(Settings.LogWindowBufferSize, 512000); }},
        {"[Hardware]\nJoyStickYPolarity=40000\n", "Hardware", "JoyStickYPolarity", "40000", "0",
         [] { EXPECT_FALSE(Settings.JoyStickYPolarity); }},
        {"[Serial]\nBaud=40000\n", "Serial", "Baud", "40000", "9600", [] { EXPECT_EQ(Settings.SerialBaud, 9600); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        Settings = {};
        // Set to a value that the file does not contain. If the reading stopped at the bad key,
        // the 2 would still be there and the check for 1 below would fail.
        Settings.SerialStopBits = 2;
        op().boxes.clear();
        // StopBits is added behind the bad key under a [Serial] header. In the row for Baud that
        // header is then in the file twice.
        EXPECT_EQ(Name(Read(std::string(c.content) + "[Serial]\nStopBits=1\n")), Name(ReadOutcome::Read));
        // One box holds the complete report: value, key, section, file and the default used. A
        // range warning for the same key would be a second entry and fail the comparison.
        EXPECT_EQ(Warnings(), std::vector<std::string>{"The value \"" + std::string(c.value) + "\" of key " + c.key +
                                                       " in section [" + c.section + "] of " + ini() +
                                                       " is not a number this setting can take; its default " +
                                                       c.defaultText + " is used instead."});
        EXPECT_EQ(Settings.SerialStopBits, 1);  // the keys after it were read
        c.check();
        // Read again, the same value is not reported again.
        op().boxes.clear();
        EXPECT_EQ(Name(ReadAgain()), Name(ReadOutcome::Read));
        // The bad value is still in the file, and the default was stored by the first reading, so
        // silence here means that the program remembers what it has already reported.
        EXPECT_TRUE(op().boxes.empty());
    }
}

TEST_F(SettingsTest, LargeValueOfAPlainFlagIsTrue) {
    // 40000 does not fit a signed 16-bit integer, but this flag takes it as true.
    // JoyStickYPolarity in the table above refuses the same number and falls back to 0, so the two
    // joystick flags are not read in the same way and a shared reader would break one of the
    // tests.
    ASSERT_EQ(Read("[Hardware]\nJoyStickPresent=40000\n"), ReadOutcome::Read);
    EXPECT_TRUE(Settings.JoyStickPresent);
}

// --- Whole files ------------------------------------------------------------

TEST_F(SettingsTest, EmptyFileGivesEveryDefaultAndTwoLogWarnings) {
    Settings.DefaultKiloVolts = 99;  // start from something else to see the reading restore it
    Settings.CounterTimerDeviceNames[1] = "x";
    ASSERT_EQ(Read(""), ReadOutcome::Read);
    EXPECT_TRUE(op().boxes.empty());
    // A default-constructed ProgramSettings is the reference. The comparison covers the settings
    // as a whole, so the initial value of a member and the default of its key have to be changed
    // together. The user data folder is set by hand because it depends on the folder of the test.
    ProgramSettings expected;
    expected.UserDataDirectory = folder() + "UserData";
    EXPECT_TRUE(Settings == expected);
    // Missing spectrometers and stage motors are noted in the log instead of a box, so an empty
    // configuration still starts. The complete buffer is compared, which also fixes the order of
    // the two lines and their line ends.
    EXPECT_EQ(Log.LogBuffer, "Warning- No spectrometers defined in " + ini() + "\r\nWarning- No stage motors defined in " +
                                 ini() + "\r\n");
}

TEST_F(SettingsTest, ShippedFileReadsSilently) {
    CopyShippedFile("TARVELIN.INI");
    // The shipped INI file names this picture as its stage map. A picture that is not found ends
    // the reading, so it has to be copied along with the INI file.
    CopyShippedFile("HOLDER.SVG");
    InitINIStartValues();  // as the program starts
    ASSERT_EQ(ReadAgain(), ReadOutcome::Read);
    EXPECT_TRUE(op().boxes.empty());
    // The two log warnings of an empty file must be absent, because the shipped file defines five
    // tunable spectrometers and three stage motors.
    EXPECT_EQ(Log.LogBuffer, "");
    EXPECT_EQ(Settings.InterfaceType, 0);
    EXPECT_EQ(Settings.NumberOfTunableSpecs, 5);
    EXPECT_EQ(Settings.NumberOfStageMotors, 3);
    // Follows from the five tunable spectrometers: X is motor 6, and Z, two further on, is motor
    // 8.
    EXPECT_EQ(Settings.XMotor, 6);
    EXPECT_EQ(Settings.ZMotor, 8);
    EXPECT_EQ(Settings.UserDataDirectory, folder() + "UserData");
    // The simulated stage's holder, so that the stage map works as shipped.
    EXPECT_EQ(Settings.StageBitMapCount, 1);
    EXPECT_EQ(Settings.StageBitMapFiles[1], "HOLDER.SVG");
    EXPECT_EQ(Settings.StageBitMapXmin[1], -25.0f);
    EXPECT_EQ(Settings.StageBitMapYmax[1], 25.0f);
}

TEST_F(SettingsTest, PasswordNeverReachesABoxOrTheLog) {
    // The password stands before the empty login in the file, yet it is not stored. The order in
    // which InitINI asks for its keys decides, not the order of the lines.
    EXPECT_EQ(Read("[Hardware]\nInterfaceType=7\nRlogin_IPAddress=10.0.0.2\nRlogin_Password=s3cret-pw\nRlogin_Login=\n"),
              ReadOutcome::Ended);
    EXPECT_EQ(Settings.RloginPasswordText, "");  // read after the login, which ended the reading
    // Now the login is given, so the reading gets past it and stores the password. KiloVolts=0 is
    // out of range and adds a warning after a password has been read, which gives the search below
    // a box that could contain it.
    ASSERT_EQ(Read("[Hardware]\nInterfaceType=7\nRlogin_IPAddress=10.0.0.2\nRlogin_Login=probe\nRlogin_Password=s3cret-pw\n"
                   "[General]\nKiloVolts=0\n"),
              ReadOutcome::Read);
    EXPECT_EQ(Settings.RloginPasswordText, "s3cret-pw");
    // The boxes of both readings are searched, since the list is not cleared in between. The
    // search uses a part of the password, so a shortened copy that still has this part would be
    // found too.
    for (const auto& box : op().boxes) EXPECT_EQ(box.text.find("s3cret"), std::string::npos) << box.text;
    EXPECT_EQ(Log.LogBuffer.find("s3cret"), std::string::npos);
}

// --- General reads and list splitters -------------------------------------

TEST_F(SettingsTest, GetINIDataReadsAnyFileAndReportsAMissingOne) {
    WriteFile("Other.ini", "[Software]\nProgramPath=/opt/probe/\n");
    // Section and key are found although their letter case differs from the file. The value comes
    // back with its trailing separator, unlike the user data folder, which InitINI trims.
    EXPECT_EQ(InitGetINIData(folder() + "Other.ini", "software", "programpath", "/d/"), "/opt/probe/");
    EXPECT_EQ(InitGetINIData(folder() + "Other.ini", "Software", "Missing", "/d/"), "/d/");
    EXPECT_TRUE(op().boxes.empty());
    // The default covers a missing key, not a missing file: the second case shows a box and
    // throws, even though a default was passed. A caller that can do without the file has to
    // handle the Abort.
    EXPECT_THROW(InitGetINIData(folder() + "Missing.ini", "Software", "ProgramPath", "/d/"), Abort);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "InitGetINIData");
    EXPECT_EQ(op().boxes[0].text, "Unable to open file " + folder() + "Missing.ini");
    EXPECT_EQ(op().boxes[0].style, 48);
}

TEST_F(SettingsTest, StringSplitter) {
    // The count limits how many elements may be written, not how many items the text must have.
    // "1,2,3" with a count of 2 stops after the second item, and "a,,b" with a count of 5 writes
    // three elements. An empty piece between or after commas is an item of its own, so "a," writes
    // an empty second element.
    const struct {
        const char* text;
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
        Array1<std::string, 5> values;
        // The filling shows which elements the splitter touched: an element written as empty
        // differs from one that was left alone.
        values.fill("old");
        InitParseStringToString(c.text, c.count, values);
        EXPECT_EQ(std::vector<std::string>(values.begin(), values.end()), c.expected) << c.text;
    }
    EXPECT_TRUE(op().boxes.empty());
}

TEST_F(SettingsTest, RealSplitter) {
    Array1<float, 4> values;
    // A value that does not occur in the text, so a 0 in the result must have been written by the
    // splitter.
    values.fill(7);
    // The blank before 1.5 is skipped, the empty item gives 0, -2e1 gives -20, and "abc" gives 0
    // without an error. This is more lenient than a single real key in InitINI, where "abc" is
    // reported and replaced by the default.
    InitParseStringToReal(" 1.5,,-2e1,abc", 4, values);
    EXPECT_EQ(std::vector<float>(values.begin(), values.end()), (std::vector<float>{1.5f, 0, -20, 0}));
}

TEST_F(SettingsTest, SplitterFailures) {
    // The second row breaks both rules at once and expects "Empty string", which fixes the order
    // of the checks: the text is tested before the count.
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
        // Each row makes two failing calls, one per splitter, so the list must start empty for the
        // count of two and for the order of the titles to hold.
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
        // A refused call leaves the target as it was, so the caller still has its earlier values
        // after catching the Abort.
        EXPECT_EQ(strings[1], "old");
    }
}

// --- Recent-file keys ---------------------------------------------------------

TEST_F(SettingsTest, RecentFileKeysAreWrittenInPlace) {
    CopyShippedFile("TARVELIN.INI");
    CopyShippedFile("HOLDER.SVG");
    // Taken before the first write, as the reference for the comparison at the end of the test.
    const std::string before = ReadFile("TARVELIN.INI");
    WriteMenuFileArrayKey(1, "/runs/first.mdb");
    WriteMenuFileArrayKey(2, "/runs/second.mdb");
    // Writes key 1 a second time. The line must be replaced where it stands: a line appended
    // instead would leave two entries for key 1, and the block searched for below, with 1 before
    // 2, would not be found.
    WriteMenuFileArrayKey(1, "/runs/third.mdb");
    EXPECT_EQ(ReadMenuFileArrayKey(1), "/runs/third.mdb");
    EXPECT_EQ(ReadMenuFileArrayKey(2), "/runs/second.mdb");
    // A key that is not in the file reads as an empty text, without a box.
    EXPECT_EQ(ReadMenuFileArrayKey(3), "");

    // Everything but the two new lines, which go after the section's last key,
    // is the file as shipped.
    std::string after = ReadFile("TARVELIN.INI");
    const std::string added = "MenuFileArray1=/runs/third.mdb\nMenuFileArray2=/runs/second.mdb\n";
    const auto at = after.find(added);
    // An assertion, because erase() with npos as its position would throw and hide the real cause
    // of the failure.
    ASSERT_NE(at, std::string::npos);
    after.erase(at, added.size());
    // With the two new lines taken out, the rest must match byte for byte. Comments, blank lines
    // and the order of the keys in the user's file therefore survive a write.
    EXPECT_EQ(after, before);
    EXPECT_TRUE(op().boxes.empty());
    // No temporary file is left beside it.
    for (const auto& entry : std::filesystem::directory_iterator(folder())) {
        // Three names may be in the folder: the two copied files and the UserData folder made in
        // SetUp. Any other name would be something the writing left behind.
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "TARVELIN.INI" || name == "HOLDER.SVG" || name == "UserData") << name;
    }

    // The file still reads silently.
    EXPECT_EQ(ReadAgain(), ReadOutcome::Read);
    EXPECT_TRUE(op().boxes.empty());
}

TEST_F(SettingsTest, RecentFileKeyReadKeeps127Characters) {
    // The stored name has 201 characters, a slash and 200 letters. Reading keeps the first 127,
    // which are the slash and 126 letters, and shows no error for the rest.
    WriteFile("TARVELIN.INI", "[Software]\nMenuFileArray3=/" + std::string(200, 'r') + "\n");
    EXPECT_EQ(ReadMenuFileArrayKey(3), "/" + std::string(126, 'r'));
}

TEST_F(SettingsTest, RecentFileNameWithALineBreakIsRefused) {
    WriteFile("TARVELIN.INI", "[Software]\nMenuFileArray1=/runs/a.mdb\n");
    // Written as it stands, such a name would turn into more than one line of the INI file; the
    // first one would add a KiloVolts key under [General]. The three names cover a carriage return
    // with a line feed, a line feed alone and a carriage return alone at the very end.
    for (const char* name : {"/runs/b.mdb\r\n[General]\r\nKiloVolts=99", "/runs/b.mdb\nx=1", "/runs/b.mdb\r"}) {
        op().boxes.clear();
        EXPECT_THROW(WriteMenuFileArrayKey(1, name), Abort);
        ASSERT_EQ(op().boxes.size(), 1u);
        // The refusal uses the same text as a failed write, so the message does not tell the user
        // that the name was the cause.
        EXPECT_EQ(op().boxes[0].text, "Unable to write file " + ini());
        // The old entry is still complete, which means the name is refused before anything in the
        // file is changed.
        EXPECT_EQ(ReadFile("TARVELIN.INI"), "[Software]\nMenuFileArray1=/runs/a.mdb\n");
    }
}

TEST_F(SettingsTest, RefusedWriteNamesTheFile) {
    // Points the program at a folder that does not exist, so the write has to fail. The writer
    // does not create the folder but reports the complete path it was given.
    Files.ProgramIniFile = folder() + "no-such-folder/TARVELIN.INI";
    EXPECT_THROW(WriteMenuFileArrayKey(1, "/runs/a.mdb"), Abort);
    ASSERT_EQ(op().boxes.size(), 1u);
    // The title is a fixed text that differs from the name of the function called here, unlike the
    // boxes of InitGetINIData and the splitters, whose titles match their own names.
    EXPECT_EQ(op().boxes[0].title, "TarvFormMenuInitFileArray");
    EXPECT_EQ(op().boxes[0].text, "Unable to write file " + folder() + "no-such-folder/TARVELIN.INI");
    EXPECT_EQ(op().boxes[0].style, 48);
}

}  // namespace
}  // namespace tarvelin
