/*
 * Starts the program's data on a temporary copy of the shipped folder and checks what ends up in
 * the global state. SetUp runs InitINI, which must come first because InitData works from the
 * settings it reads; a test then changes Settings, RunOptions or a file in the copy and calls
 * InitData. A good start shows no message box, while a bad one ends in EndProgram with exactly one
 * box, which EndsWith returns. InitData can be called repeatedly in one test, and several tests
 * rely on that to try one setting after another.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>

#include "base/config_tables.h"
#include "base/errors.h"
#include "base/files.h"
#include "base/globals.h"
#include "base/log.h"
#include "base/program_data.h"
#include "base/run_lists.h"
#include "base/settings.h"
#include "base/settings_reader.h"
#include "base/table_fixture.h"
#include "database/engine.h"
#include "database/file_info.h"
#include "database/run_file.h"
#include "database/run_schema.h"
#include "support/comma_locale.h"
#include "support/fixtures.h"

namespace tarvelin {
namespace {

namespace fs = std::filesystem;

// InitINI and InitData on a temporary copy of the shipped program folder.
class InitDataTest : public test::ProgramFolderTest {
protected:
    // The order matters: the files have to be in place before InitINI reads the settings from
    // them, and the globals are reset before that so nothing from an earlier test remains.
    // Clearing WelcomeWritten makes the first InitData of the test write the welcome text again.
    void SetUp() override {
        ProgramFolderTest::SetUp();
        for (const auto& entry : fs::directory_iterator(TARVELIN_PROGRAM_FOLDER)) {
            const std::string name = entry.path().filename().string();
            // Tables the program writes itself are not part of the shipped folder.
            if (!entry.is_regular_file() || name == "tarvelin" || name == "CHARGES.DAT" || name == "DETECTORS.DAT")
                continue;
            CopyShippedFile(name);
        }
        // The run file of the decimal comma test is created in this folder, which the copy loop
        // skips because it copies regular files only.
        fs::create_directory(folder() + "UserData");
        Log = {};
        ProgramData.WelcomeWritten = false;
        RunOptions = {};
        InitINI();
        ASSERT_TRUE(op().boxes.empty());
    }
    // Runs InitData, expecting it to end the program with one box.
    test::ShownBox EndsWith() {
        // Boxes from earlier calls are dropped, so the count of one covers this InitData alone.
        // EXPECT does not stop the function, so an empty box is returned if none was shown;
        // calling back() on an empty list would be undefined.
        op().boxes.clear();
        EXPECT_THROW(InitData(), EndProgram);
        EXPECT_EQ(op().boxes.size(), 1u);
        return op().boxes.empty() ? test::ShownBox{} : op().boxes.back();
    }

private:
    test::Restore<ProgramSettings> savedSettings_{Settings};
    test::Restore<ConfigTables> savedTables_{Tables};
    test::Restore<ProgramDataState> savedData_{ProgramData};
    test::Restore<RunOptionSet> savedOptions_{RunOptions};
    test::Restore<VocabularyLists> savedVocabularies_{Vocabularies};
    test::Restore<LogWindowState> savedLog_{Log};
    test::Restore<SampleIndexTable> savedIndex_{SampleIndex};
};

TEST_F(InitDataTest, ShippedProgramFolderReadsSilently) {
    // Leftovers of an open run are planted here: 12 samples, a row not marked as deleted, and a
    // run file name. InitData must clear all three.
    SampleIndex.NumberOfSamples = 12;
    SampleIndex.SampleDeletedFlags[2000] = false;
    Files.RunFileName = "open.MDB";
    InitData();
    // The streamed message is evaluated only when the expectation fails, that is when there is a
    // box, so front() is not called on an empty list.
    EXPECT_TRUE(op().boxes.empty()) << op().boxes.front().text;

    EXPECT_EQ(Files.RunFileName, "");
    EXPECT_EQ(SampleIndex.NumberOfSamples, 0);
    EXPECT_TRUE(SampleIndex.SampleDeletedFlags[2000]);
    EXPECT_EQ(ProgramData.ProgramVersion, 6.09f);
    EXPECT_EQ(ProgramData.MaximumCountTime, 1000000);
    EXPECT_EQ(ProgramData.MinimumCountTime, 0.01f);
    EXPECT_EQ(ProgramData.PHAVoltageRange, 10);
    EXPECT_EQ(ProgramData.FaradayCurrentUnits, "nA");
    EXPECT_EQ(ProgramData.FmtBeamCurrent, "####.000");
    EXPECT_EQ(ProgramData.MACFile, folder() + "CITZMU.DAT");
    EXPECT_EQ(Vocabularies.XrayNames[6], "mb");
    EXPECT_EQ(Vocabularies.IBKSNames[2], Vocabularies.IBKSNames[3]);
    EXPECT_EQ(RunOptions.IABS, 9);
    EXPECT_EQ(RunOptions.InterfLifPeakWidth, 0.08f);
    EXPECT_EQ(Tables.ElementSymbols[26], "fe");
    EXPECT_EQ(Tables.MotHiLimit[5], 85000);
    EXPECT_EQ(Tables.NumberOfCrystals[1], 4);

    // The tables the program writes when they are missing, read back.
    const std::string charges = ReadFile("CHARGES.DAT"), detectors = ReadFile("DETECTORS.DAT");
    // Neither table is copied by SetUp, so both files exist here only because InitData wrote them.
    // The values checked in Tables below come from that same start.
    EXPECT_EQ(test::Tokens(charges).size(), 100u);
    EXPECT_EQ(test::Tokens(detectors).size(), 69u);
    EXPECT_EQ(Tables.ElementCharges[14], 4);
    EXPECT_EQ(Tables.DefaultSlitSizeIndexes[5], 1);

    // A second call (a run closed) reads them again and writes no second welcome.
    const std::string welcome = "Welcome to " + Files.ProgramName + ", Tarvelin for Linux, 64 bit v.  6.09";
    // The log is dumped before each look at the log window, so that the window holds what has been
    // written so far.
    IODumpLog();
    EXPECT_NE(op().logWindow.find(welcome + "\r\n\r\nPress the F1 key in any window for context sensitive help\r\n"),
              std::string::npos);
    InitData();
    IODumpLog();
    EXPECT_TRUE(op().boxes.empty());
    // Equal first and last positions mean the welcome occurs once. They would also be equal if it
    // were missing, but the check before the second InitData has already found it.
    EXPECT_EQ(op().logWindow.find(welcome), op().logWindow.rfind(welcome));
    EXPECT_EQ(ReadFile("CHARGES.DAT"), charges);
}

// The unit factor turns a spectrometer position into angstroms on the
// reference crystal (the third crystal type) and a stage position into
// micrometres; the shipped table must describe a real instrument that way.
TEST_F(InitDataTest, ShippedMotorUnitFactors) {
    // By Bragg's law the first-order wavelength is 2d times sin(theta), so the spectrometer should
    // span 0.15 x 25.757 = 3.86 to 0.85 x 25.757 = 21.89 angstroms. The low and high motor limits,
    // each multiplied by the unit factor, must land on those ends.
    InitData();
    const struct {
        const char* axis;
        int motor;
        float lowest, highest;  // span of the motor's travel after conversion
    } cases[] = {
        // sin(theta) from 0.15 to 0.85 on a 2d of 25.757 angstroms
        {"spectrometer 1", 1, 0.15f * 25.757f, 0.85f * 25.757f},
        {"stage X", Settings.XMotor, -25000, 25000},
        {"stage Y", Settings.YMotor, -25000, 25000},
        {"stage Z", Settings.ZMotor, -500, 500},
    };
    for (const auto& c : cases) {
        const float factor = Tables.MotUnitsToAngstromMicron[c.motor];
        // The tolerance is relative, one part in ten thousand, which allows 2.5 on a stage limit
        // of 25000. It takes the absolute value because the lower stage limits are negative and a
        // negative tolerance could not be met.
        EXPECT_NEAR(Tables.MotLoLimit[c.motor] * factor, c.lowest, std::fabs(c.lowest) * 1e-4f) << c.axis;
        EXPECT_NEAR(Tables.MotHiLimit[c.motor] * factor, c.highest, std::fabs(c.highest) * 1e-4f) << c.axis;
    }
    // The expected span above uses 25.757 as a literal, so this ties it to the entry of the
    // shipped table that it stands for.
    EXPECT_EQ(Tables.CrystalType2d[3], 25.757f);
}

TEST_F(InitDataTest, ShippedCalibrationFilesReadSilently) {
    Settings.UseMultiplePeakCalibrationOffset = true;
    // The 5 is a marker. A coefficient whose calibration file is read gets replaced, here by 0,
    // and one whose file is not read keeps the 5.
    Tables.CoeCoefficient1[1][2][0] = 5;
    Tables.CoeCoefficient1[1][2][3] = 5;  // lb: its file is not read
    InitData();
    EXPECT_TRUE(op().boxes.empty());
    EXPECT_EQ(Tables.CoeCoefficient1[1][2][0], 0);
    EXPECT_EQ(Tables.CoeCoefficient1[1][2][3], 5);
}

// An operator whose locale writes a decimal comma starts the program on the
// shipped folder and keeps a run as anyone else: the settings, the tables and
// the run file read and write their numbers with a point.
class CommaLocaleTest : public InitDataTest {
    // Set before the fixture reads the settings, put back after it ends.
    test::CommaDecimalLocale german_;
};

TEST_F(CommaLocaleTest, ShippedFolderAndRunFileReadAsEverywhere) {
    InitData();
    EXPECT_TRUE(op().boxes.empty()) << op().boxes.front().text;
    // A reader that followed the locale would stop at the point and take 0.2 as 0, so fractional
    // values are the ones worth checking here.
    EXPECT_EQ(Settings.RealTimeInterval, 0.2f);
    EXPECT_EQ(Settings.OperatingVoltageTolerance, 0.002f);
    EXPECT_EQ(Tables.MotLoLimit[8], -0.5f);
    EXPECT_EQ(Tables.MotUnitsToAngstromMicron[1], 0.00025757f);

    const std::string run = folder() + "UserData/RUN1.MDB";
    DataOpenNewFile(run);
    DataOpenOldFile(run);
    EXPECT_EQ(FileInfo.RunFileVersion, ProgramData.ProgramVersion);
    {
        // The inner block destroys the recordset and the database before the file is opened again,
        // so the values checked below come from the reopened run.
        Database db = Database::Open(run, true, false);
        Recordset rs = db.OpenTable("Line");
        rs.AddNew();
        rs.Set("Number", "2");
        rs.Set("OnBeamCount", "1.5");  // typed text into a numeric column
        rs.Set("StageX", -12.25f);
        rs.Update();
    }
    EXPECT_TRUE(op().boxes.empty()) << op().boxes.front().text;
    Database db = Database::Open(run, true, true);
    Recordset rs = db.OpenTable("Line");
    ASSERT_EQ(rs.RecordCount(), 1);
    EXPECT_EQ(rs.Integer("Number"), 2);
    EXPECT_EQ(rs.Single("OnBeamCount"), 1.5f);
    // Numbers turned into text need the point too; formatting by the locale would give "-12,25".
    EXPECT_EQ(rs.Text("StageX"), "-12.25");
}

// Each row gives the interface type, the PHA hardware type, and the voltage range and count time
// limits expected from them. The PHA type matters only together with the interface: type 1 doubles
// the range to 20 on interface 8, yet leaves interface 6 at 10.
TEST_F(InitDataTest, InterfaceLimits) {
    struct Case {
        std::int16_t type, phaType;
        float range, minimum, maximum;
    };
    const Case cases[] = {
        {0, 0, 10, 0.01f, 1000000}, {2, 0, 10, 0.01f, 1000000}, {3, 0, 10, 0.01f, 4294},
        {4, 0, 10, 0.1f, 1000000},  {5, 0, 5, 0.01f, 1000000},  {6, 1, 10, 0.01f, 1000000},
        {7, 0, 10, 0.01f, 100000},  {8, 0, 10, 0.1f, 600},      {8, 1, 20, 0.1f, 600},
    };
    for (const auto& c : cases) {
        Settings.InterfaceType = c.type;
        Settings.PHAHardwareType = c.phaType;
        InitData();
        EXPECT_EQ(ProgramData.PHAVoltageRange, c.range) << c.type;
        EXPECT_EQ(ProgramData.MinimumCountTime, c.minimum) << c.type;
        EXPECT_EQ(ProgramData.MaximumCountTime, c.maximum) << c.type;
    }
}

// Counts per second are shown only when a real interface (type not 0) has a conversion factor of
// 1. With a factor of 100, or with interface type 0, the unit is nA and the format has three
// decimals instead of one.
TEST_F(InitDataTest, BeamCurrentUnits) {
    struct Case {
        std::int16_t type;
        float factor;
        const char* units;
        const char* format;
    };
    const Case cases[] = {{1, 1, "cps", "######.0"}, {1, 100, "nA", "####.000"}, {0, 1, "nA", "####.000"}};
    for (const auto& c : cases) {
        Settings.InterfaceType = c.type;
        Settings.FaradayCountsToCurrentFactor = c.factor;
        InitData();
        EXPECT_EQ(ProgramData.FaradayCurrentUnits, c.units);
        EXPECT_EQ(ProgramData.FmtBeamCurrent, c.format);
    }
}

// Each file is renamed away and put back before the next one is tried, so that exactly one file is
// missing and the box must name that one.
TEST_F(InitDataTest, MissingRequiredFileEndsTheProgram) {
    for (const char* name : {"EMPPHA.DAT", "STANDARD.MDB", "XLINE.DAT", "LINEMU.DAT"}) {
        fs::rename(folder() + name, folder() + name + std::string(".away"));
        const auto box = EndsWith();
        EXPECT_EQ(box.title, "InitCheckFiles");
        EXPECT_EQ(box.text, "The " + folder() + name + " file was not found");
        EXPECT_EQ(box.style, 48);
        fs::rename(folder() + name + std::string(".away"), folder() + name);
    }
}

// A missing motor table is not caught by the file check of the previous test. It fails when
// InitData opens it, so the box carries InitData's title, the general error text and style 16
// instead of 48.
TEST_F(InitDataTest, TableThatCannotBeOpenedEndsTheProgram) {
    fs::remove(folder() + "MOTORS.DAT");
    const auto box = EndsWith();
    EXPECT_EQ(box.title, "InitData");
    EXPECT_EQ(box.text, "File not found");
    EXPECT_EQ(box.style, 16);
}

TEST_F(InitDataTest, InvalidTableEndsTheProgram) {
    WriteFile("ELEMENTS.DAT", test::WithValue(ReadFile("ELEMENTS.DAT"), 40, 0, "41"));
    const auto box = EndsWith();
    EXPECT_EQ(box.title, "InitElements");
    EXPECT_EQ(box.text, "Invalid element data in " + Files.ElementsFile + " on line  40");
}

TEST_F(InitDataTest, FaradayCupStagePosition) {
    // The limits themselves are allowed, so -25 and 25 pass while 25.5 on Y ends the program. The
    // test applies only when the Faraday stage is marked as present.
    Settings.FaradayStagePresent = true;
    Settings.FaradayStagePositions[1] = -25;  // at the X low limit
    Settings.FaradayStagePositions[2] = 25;   // at the Y high limit
    InitData();
    EXPECT_TRUE(op().boxes.empty());

    Settings.FaradayStagePositions[2] = 25.5f;
    auto box = EndsWith();
    EXPECT_EQ(box.title, "InitData");
    EXPECT_EQ(box.text, "Faraday Cup Y Stage Position out of range in " + Files.ProgramIniFile);

    // The stage has no W axis: its position is not tested.
    Settings.FaradayStagePositions[2] = 0;
    Settings.FaradayStagePositions[4] = 100;
    op().boxes.clear();
    InitData();
    EXPECT_TRUE(op().boxes.empty());
}

// Zero means unset for these values: a take-off of 0 becomes 40 and a peak width of 0 becomes
// 0.08, while 20 kV and a search range of 0.2 are kept. UseMACFlag is different, as InitData turns
// it off even though it was set.
TEST_F(InitDataTest, DefaultsThatApplyOnlyToUnsetValues) {
    Settings.DefaultTakeOff = 0;
    Settings.DefaultKiloVolts = 20;
    RunOptions.InterfSearchRange = 0.2f;
    RunOptions.InterfLifPeakWidth = 0;
    RunOptions.UseMACFlag = true;
    // The shipped count is kept so the second half can put it back: with no bit maps the index is
    // 0, and with the shipped ones InitData picks the first.
    const std::int16_t shippedMaps = Settings.StageBitMapCount;
    Settings.StageBitMapCount = 0;
    InitData();
    EXPECT_EQ(Settings.DefaultTakeOff, 40);
    EXPECT_EQ(Settings.DefaultKiloVolts, 20);
    EXPECT_EQ(RunOptions.InterfSearchRange, 0.2f);
    EXPECT_EQ(RunOptions.InterfLifPeakWidth, 0.08f);
    EXPECT_FALSE(RunOptions.UseMACFlag);
    EXPECT_EQ(RunOptions.StageBitMapIndex, 0);  // no stage bit maps

    // The shipped holder picture is chosen.
    Settings.StageBitMapCount = shippedMaps;
    InitData();
    EXPECT_EQ(RunOptions.StageBitMapIndex, 1);
}

// Debug mode has to reach three places from one setting: the general flag, the ZAF flag and the
// disk log, whose name is built from the program folder and program name. The log is closed at the
// end so the file is not left open after the test.
TEST_F(InitDataTest, DebugModeOpensTheProgramsDiskLog) {
    Settings.DefaultDebugMode = true;
    InitData();
    EXPECT_TRUE(Flags.DebugMode);
    EXPECT_TRUE(ProgramData.DebugZAFFlag);
    EXPECT_TRUE(Log.DiskLogFlag);
    EXPECT_EQ(Log.DiskLogFile, folder() + Files.ProgramName + ".OUT");
    EXPECT_TRUE(fs::exists(Log.DiskLogFile));
    IODumpLog();
    EXPECT_NE(op().logWindow.find("\r\nWelcome to "), std::string::npos);
    EXPECT_NE(op().logWindow.find("Scalers Configuration Information:"), std::string::npos);
    IOCloseOUTFile();
}

}  // namespace
}  // namespace tarvelin
