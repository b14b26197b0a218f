// The run-file commands, the start-up steps and the close request as core
// code runs them, without a main window.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sys/stat.h>

#include "analysis/run_header.h"
#include "app/startup.h"
#include "base/clock.h"
#include "base/log.h"
#include "app/tarv_form.h"
#include "base/files.h"
#include "base/globals.h"
#include "base/main_form.h"
#include "base/settings_reader.h"
#include "base/window_registry.h"
#include "database/engine.h"
#include "database/file_info.h"
#include "database/file_information.h"
#include "database/run_options.h"
#include "database/samples.h"
#include "database/transactions.h"
#include "drivers/jeol_rlogin/rlogin_channel.h"
#include "support/program_state.h"

namespace tarvelin {
namespace {

namespace fs = std::filesystem;

// Each test scripts the operator first and runs the command afterwards: op() holds queues of
// answers for message boxes, file dialogs and the File Information window, and it records the
// boxes that were shown. The commands leave their results in program-wide state such as Files,
// RunOptions, Flags and MainForm, and in files below folder(), and the tests check those. Answers
// must be queued before the call that asks for them and in the order of the questions. The helpers
// cover the usual path: start the program, make a new run, store something in it and close it
// again.
class RunCommandsTest : public test::ProgramStateTest {
protected:
    // The queued answer goes to the question whether to interface the instrument. With true the
    // tests get the simulated instrument, unless InterfaceType was set to another type beforehand;
    // with false they work on files alone.
    void Start(bool interfaced) {
        op().answers.push_back(interfaced ? MsgBoxAnswer::Yes : MsgBoxAnswer::No);
        FormMAINStartUp(Executable(), "");
    }
    // Leaves the new run open and returns its full path, the form in which Files.RunFileName holds
    // it. `name` may contain a folder, but that folder has to exist below UserData already.
    std::string NewRun(const std::string& name) {
        const std::string path = folder() + "UserData/" + name;
        op().fileAnswers.push_back(path);
        op().fileInfoAnswers.push_back({});
        TarvFormOpenNewFile();
        return path;
    }
    // The queued Yes confirms the close. Call it only with a run open: without one nothing is
    // asked, and the Yes would be left for a later question.
    void CloseRun() {
        op().answers.push_back(MsgBoxAnswer::Yes);
        TarvFormCloseFile();
    }
    // A closed run whose last sample is the pure iron standard, stored with
    // the matrix correction `correction`.
    // A non-zero `ized` replaces the atomic-number selection (3 is one the
    // correction refuses).
    std::string RunEndingInIronStandard(const std::string& name, std::int16_t ized = 0) {
        // The order matters: NewRun opens the file, the option is changed next, and DataRun(2)
        // then stores the options in the run. A later open therefore finds `ized` in the file,
        // whatever is in memory by then.
        const std::string run = NewRun(name);
        if (ized != 0) RunOptions.IZED = ized;
        DataRun(2);
        test::StoreIronStandard("Fe metal");
        CloseRun();
        return run;
    }
    // Gives an empty text when no box was shown, so that a comparison fails normally instead of
    // reading the back of an empty list.
    std::string LastBoxText() { return op().boxes.empty() ? std::string() : op().boxes.back().text; }
};

// Without its settings file the start reports under the title InitINI and ends with EndProgram.
TEST_F(RunCommandsTest, AFailingEarlyStepEndsTheProgram) {
    fs::remove(folder() + "TARVELIN.INI");
    op().answers.push_back(MsgBoxAnswer::Yes);
    EXPECT_THROW(FormMAINStartUp(Executable(), ""), EndProgram);
    EXPECT_EQ(op().boxes.back().title, "InitINI");
    EXPECT_FALSE(Flags.RealTimeMode);  // it never came to the instrument
}

// The last part of the path given to InitFiles selects the build. Tolvar reads its folder from its
// own settings file, while PELLORA stays in the folder of its executable.
TEST_F(RunCommandsTest, TheSiblingBuildTakesItsFolderFromItsOwnSettings) {
    const std::string base = folder();  // the program folder moves with the calls below
    fs::create_directory(base + "elsewhere");
    // The path is written without a closing slash; the expected ProgramPath has one, so InitFiles
    // must add it before file names are appended.
    WriteFile("Tolvar.ini", "[Software]\r\nProgramPath=" + base + "elsewhere\r\n");
    fs::create_directory(base + "elsewhere/UserData");
    InitFiles(base + "Tolvar");
    EXPECT_EQ(Files.ProgramPath, base + "elsewhere/");
    EXPECT_EQ(Files.ProgramName, "Tolvar");
    EXPECT_EQ(Files.ApplicationHelpFile, base + "elsewhere/TOLVAR.HLP");
    EXPECT_EQ(Files.XLineFile, base + "elsewhere/XLINE.DAT");

    // A second call must not keep anything of the first: the folder returns from elsewhere/ to the
    // base folder.
    InitFiles(base + "PELLORA");
    EXPECT_EQ(Files.ProgramPath, base);
    EXPECT_EQ(Files.ProgramName, "Pellora");
    EXPECT_EQ(Files.ApplicationHelpFile, base + "PELLORA.HLP");
}

// The dangerous case of a copy is source and target being the same file. The test stores an option
// as a marker and reads it back after the save.
TEST_F(RunCommandsTest, SaveAsOntoItsOwnNameKeepsTheRun) {
    Start(false);
    const std::string run = NewRun("SELF.MDB");
    RunOptions.UseOffPeakElementsForMANFlag = true;
    DataRun(2);

    op().fileAnswers.push_back(run);
    op().fileInfoAnswers.push_back({});
    TarvFormSaveAsFile();
    EXPECT_EQ(Files.RunFileName, run);
    // Clearing the flag in memory makes the next check meaningful: only DataRun(1), which reads
    // the options from the run file, can set it to true again.
    RunOptions.UseOffPeakElementsForMANFlag = false;
    DataRun(1);
    EXPECT_TRUE(RunOptions.UseOffPeakElementsForMANFlag);
    EXPECT_FALSE(fs::exists(folder() + "temp.mdb"));
}

TEST_F(RunCommandsTest, ACancelledSaveAsLeavesTheRunOpenAndNoScratchFile) {
    Start(false);
    const std::string run = NewRun("KEEP.MDB");
    // NewRun has used up its file answer and no other is queued, so the dialog counts as cancelled
    // and the command ends with Abort.
    EXPECT_THROW(TarvFormSaveAsFile(), Abort);
    EXPECT_EQ(Files.RunFileName, run);
    for (const auto& entry : fs::directory_iterator(folder() + "UserData"))
        EXPECT_EQ(entry.path().extension().string().find("scratch"), std::string::npos) << entry.path();
    EXPECT_FALSE(fs::exists(folder() + "temp.mdb"));
}

// Both the folder and the file name contain extra points. Cutting at the name's first point would
// give run.AFA, and cutting at the first point of UserData/set.v2/run.2024.MDB would end inside
// the folder name; only the last one gives run.2024.AFA.
TEST_F(RunCommandsTest, TheAlphaFactorFileIsCutAtTheFileNamesLastPoint) {
    Start(false);
    fs::create_directory(folder() + "UserData/set.v2");
    NewRun("set.v2/run.2024.MDB");
    EXPECT_EQ(Files.AlphaFactorFile, folder() + "UserData/set.v2/run.2024.AFA");
}

TEST_F(RunCommandsTest, ARefusedRecentFileWriteIsReportedAndTheCloseGoesOn) {
    Start(false);
    // A line break cannot stand in a settings file value: the write is refused.
    NewRun("two\nlines.MDB");
    // Drops the boxes of the start and of the new run, so that the title looked for below must
    // come from the close.
    op().boxes.clear();
    CloseRun();
    EXPECT_TRUE(Files.RunFileName.empty());
    // All titles are searched, not just the last, because the close may show other boxes after the
    // refusal.
    const auto titles = BoxTitles();
    EXPECT_NE(std::find(titles.begin(), titles.end(), "TarvFormMenuInitFileArray"), titles.end());
}

TEST_F(RunCommandsTest, TheMANSwitchesFollowTheOpenedRunsOptions) {
    Start(false);
    const std::string run = NewRun("MAN.MDB");
    TarvFormMANUseOffPeakElementsForMANFit();
    EXPECT_EQ(op().boxes.back().title, "FormMAIN");
    EXPECT_TRUE(MainForm.menuAnalyticalMANUseOffPeakElementsForMANFitChecked);
    CloseRun();

    // Both menu marks are set opposite to what the run holds, so the values checked after the open
    // can only come from the run's stored options.
    MainForm.menuAnalyticalMANUseOffPeakElementsForMANFitChecked = false;
    MainForm.menuAnalyticalMANUseMANCorrectionForOffPeakElementsChecked = true;
    TarvFormOpenOldFile(run);
    EXPECT_TRUE(RunOptions.UseOffPeakElementsForMANFlag);
    EXPECT_TRUE(MainForm.menuAnalyticalMANUseOffPeakElementsForMANFitChecked);
    EXPECT_FALSE(MainForm.menuAnalyticalMANUseMANCorrectionForOffPeakElementsChecked);
}

// No answer is queued either: with no run open the close must return before its confirmation
// question.
TEST_F(RunCommandsTest, CloseWithoutARunAsksNothing) {
    Start(false);
    op().boxes.clear();
    TarvFormCloseFile();
    EXPECT_TRUE(op().boxes.empty());
}

TEST_F(RunCommandsTest, AFailedTransactionSettlingStillLeavesTheInstrumentSafe) {
    Start(true);
    NewRun("PENDING.MDB");
    // Set by hand so that the false expected afterwards proves that the unload switched the beam
    // off.
    Instrument.BeamOn = true;
    // The flag claims a transaction that was never begun, which makes settling it fail. Closing
    // the instrument must not depend on that step succeeding.
    Transactions.TransactionPendingFlag = 1;  // a transaction the engine no longer holds
    op().answers.push_back(MsgBoxAnswer::Yes);
    EXPECT_FALSE(FormMAINQueryUnload(UnloadMode::FormControlMenu));
    EXPECT_FALSE(Demo.DemoInitialized);
    EXPECT_FALSE(Instrument.BeamOn);
    // The flag is program-wide, so it is cleared before the fixture's teardown can find a
    // transaction pending.
    Transactions.TransactionPendingFlag = 0;
}

TEST_F(RunCommandsTest, ARemoteLoginStartThatFailsLeavesTheProgramRunningUninterfaced) {
    SetKey("Hardware", "InterfaceType", "7");
    SetKey("Hardware", "Rlogin_IPAddress", "127.0.0.1");
    SetKey("Hardware", "Rlogin_Login", "probe");
    SetKey("Hardware", "Rlogin_Password", "secret");
    SetKey("Hardware", "CounterTimerType", "-1");
    // Replaces the binding of local ports with one that refuses each attempt, so the login fails
    // in the same way on any machine. The previous functions are returned and have to be put back.
    const RloginLocalPorts saved = SetRloginLocalPorts(
        {.bind = [](QTcpSocket&, std::uint16_t) { return QAbstractSocket::SocketAccessError; }});
    // EXPECT_NO_THROW catches an exception and lets the test go on, so the port functions are
    // restored in that case too.
    EXPECT_NO_THROW(Start(true));
    SetRloginLocalPorts(saved);
    // The operator answered Yes, yet the failed login must leave real-time mode off and the
    // program running.
    EXPECT_FALSE(Flags.RealTimeMode);
    EXPECT_EQ(op().boxes.back().title, "JeolRloginInitInterface");
    EXPECT_FALSE(op().statusAuto.visible);
}

TEST_F(RunCommandsTest, ASettingsCheckEndingTheProgramDuringACloseLeavesTheInstrumentSafe) {
    Start(true);
    NewRun("ENDING.MDB");
    Instrument.BeamOn = true;
    // Changed only after the start, which has already succeeded with the valid type. The close
    // comes upon the bad value and ends the program, and the instrument must be shut down on that
    // way out as well.
    SetKey("Hardware", "InterfaceType", "99");
    op().answers.push_back(MsgBoxAnswer::Yes);
    EXPECT_THROW(TarvFormCloseFile(), EndProgram);
    EXPECT_FALSE(Demo.DemoInitialized);
    EXPECT_FALSE(Instrument.BeamOn);
}

// Unlike the close from the control menu, AppWindows must not stop at a question. The run keeps
// its name in Files.RunFileName, but the simulated instrument is still closed.
TEST_F(RunCommandsTest, ADesktopShutdownLeavesTheRunUnaskedButClosesTheInstrument) {
    Start(true);
    const std::string run = NewRun("SESSION.MDB");
    op().boxes.clear();
    EXPECT_FALSE(FormMAINQueryUnload(UnloadMode::AppWindows));
    EXPECT_TRUE(op().boxes.empty());
    EXPECT_EQ(Files.RunFileName, run);
    EXPECT_FALSE(Demo.DemoInitialized);
}

// The run's header in the log gives every date in one form.
TEST_F(RunCommandsTest, TheRunHeaderGivesItsDatesInOneForm) {
    Start(false);
    NewRun("HEADER.MDB");
    op().logWindow.clear();
    TypeInfo();
    // TypeInfo's text may still be waiting in the log buffer; IODumpLog moves it to the window,
    // which is what the test reads.
    IODumpLog();
    const std::string log = op().logWindow;
    const std::string start = "Current Date and Time: ";
    const std::size_t at = log.find(start);
    ASSERT_NE(at, std::string::npos);
    // Compares only as many characters as the expected date has, so whatever follows it in the log
    // does not matter.
    EXPECT_EQ(log.compare(at + start.size(), GeneralDateText(Clock().Now()).size(), GeneralDateText(Clock().Now())), 0)
        << log.substr(at);
    // No date of another form anywhere in the header.
    EXPECT_FALSE(std::regex_search(log, std::regex(R"(\d{4}-\d\d-\d\d)"))) << log;
}

// A command whose window is not built yet names that window.
TEST_F(RunCommandsTest, CommandsOfWindowsNotBuiltNameTheirWindow) {
    Start(false);
    NewRun("NOTBUILT.MDB");
    const struct {
        void (*command)();
        const char* text;
    } cases[] = {
        {TarvFormEmpiricalMACs, "The empirical values window is not available in this version of Tarvelin yet."},
        {TarvFormAddStandards, "The add standards window is not available in this version of Tarvelin yet."},
    };
    for (const auto& c : cases) {
        op().boxes.clear();
        // A command may end with Abort or simply return after its box. Both are accepted here,
        // since the test is about the text.
        try {
            c.command();
        } catch (const Abort&) {
        }
        // Has to be an ASSERT: the next line reads the last box, which an empty list does not
        // have.
        ASSERT_FALSE(op().boxes.empty()) << c.text;
        EXPECT_EQ(op().boxes.back().text, c.text);
    }
}

TEST_F(RunCommandsTest, TheStandardsEditorNotInstalledIsReportedAsSuch) {
    Start(false);
    // The test's program folder holds no VESKAN.EXE, so the command reports the full path it
    // looked for and aborts.
    EXPECT_THROW(TarvFormRunStandard(), Abort);
    EXPECT_EQ(LastBoxText(), "The standard database editor " + folder() + "VESKAN.EXE is not installed.");
    EXPECT_EQ(op().boxes.back().style, MsgBoxStyle::Exclamation);
}

TEST_F(RunCommandsTest, CalibrationCurveCommandsWarnAndChangeNothing) {
    Start(false);
    NewRun("CURVE.MDB");
    // The value 4 selects calibration curves. It is set after NewRun so that it applies to the run
    // now open.
    RunOptions.CorrectionFlag = 4;
    const struct {
        void (*command)();
        const char* title;
        const char* start;
    } cases[] = {
        {TarvFormEmpiricalMACs, "TarvFormEmpiricalMACs", "Empirical MAC procedures are not applicable"},
        {TarvFormEmpiricalAPFs, "TarvFormEmpiricalAPFs", "Empirical APF procedures are not applicable"},
        {TarvFormUpdateMAN, "TarvFormUpdateMAN", "MAN fit procedures are not applicable"},
    };
    for (const auto& c : cases) {
        op().boxes.clear();
        // Called without a try, because these commands must return after the warning.
        // TarvFormEmpiricalMACs gives its missing-window message under other corrections, so the
        // check of the correction has to come first.
        c.command();
        ASSERT_EQ(op().boxes.size(), 1u) << c.title;
        EXPECT_EQ(op().boxes[0].title, c.title);
        // rfind with position 0 can match only at the start of the text, so this tests for a
        // prefix.
        EXPECT_EQ(op().boxes[0].text.rfind(c.start, 0), 0u) << op().boxes[0].text;
        EXPECT_EQ(RunOptions.CorrectionFlag, 4);
    }
}

// New builds the run out of sight: a cancel in File Information leaves no
// file (nor scratch file) behind, and a name whose replacement the operator
// agreed to keeps the old run until the new one takes its place.
TEST_F(RunCommandsTest, NewLeavesNothingOnCancelAndReplacesAnOldRunOnOk) {
    // `existing` puts an old run under the name first, and `ok` is how the operator leaves File
    // Information. The four cases cover each combination.
    struct Case {
        const char* name;
        bool existing;
        bool ok;
    };
    const Case cases[] = {
        {"FRESHCANCEL.MDB", false, false},
        {"FRESHOK.MDB", false, true},
        {"OLDCANCEL.MDB", true, false},
        {"OLDOK.MDB", true, true},
    };
    Start(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder() + "UserData/" + c.name;
        if (c.existing) {
            NewRun(c.name);
            // The title tells the two runs apart later: it is saved in the old file, and the new
            // run is given another one.
            FileInfo.FileTitle = "the old run";
            FileInfoSaveData(path);
            CloseRun();
        }
        op().boxes.clear();
        op().fileAnswers.push_back(path);
        op().fileInfoAnswers.push_back({[](FileInfoWindowTexts& w) { w.TextTitle = "the new run"; }, c.ok});
        TarvFormOpenNewFile();
        // The window must show the final path although the run is still being built elsewhere.
        ASSERT_EQ(op().fileInfoShown.back().LabelFileName, path);
        EXPECT_TRUE(op().boxes.empty()) << op().boxes[0].text;

        // For OLDCANCEL.MDB, existing is true and ok false: no run is open afterwards, the file
        // still exists, and its title is still the old run's. For FRESHCANCEL.MDB there must be no
        // file at all.
        EXPECT_EQ(Files.RunFileName, c.ok ? path : "");
        EXPECT_EQ(fs::exists(path), c.existing || c.ok);
        if (fs::exists(path)) {
            // Reads the title back from the file, since the one in memory could be left from the
            // window.
            FileInfoLoadData(DatabaseKind::Run, path);
            EXPECT_EQ(FileInfo.FileTitle, c.ok ? "the new run" : "the old run");
            // A run left on disk opens.
            if (c.ok) CloseRun();
            TarvFormOpenOldFile(path);
            EXPECT_EQ(Files.RunFileName, path);
            CloseRun();
        }
        for (const auto& entry : fs::directory_iterator(folder() + "UserData"))
            EXPECT_NE(entry.path().extension(), ".scratch") << entry.path();
    }
}

TEST_F(RunCommandsTest, OpeningOnTheSimulatedInstrumentCountsTheLastStandard) {
    Start(true);
    const std::string run = RunEndingInIronStandard("STD.MDB");
    // Zeroed so that the intensity checked below must have been calculated during the open.
    DemoIntensities = {};
    op().logWindow.clear();
    TarvFormOpenOldFile(run);
    EXPECT_EQ(Files.RunFileName, run);
    // Channel 1 is the iron. A pure element standard has a matrix factor of 1, so the model gives
    // 100 x 100 % / 1 = 10000.
    EXPECT_NEAR(DemoIntensities.DemoPeakIntensities[1], 10000.0f, 1.0f);
    IODumpLog();
    EXPECT_NE(op().logWindow.find("Standard K-factors Calculated"), std::string::npos);
}

// A failure of the simulated intensities or of the standards' k-factors can
// be ignored by the operator; any other answer stops the open.
TEST_F(RunCommandsTest, TheOperatorMayOpenPastAFailedStandardCalculation) {
    Start(true);
    const std::string run = RunEndingInIronStandard("REFUSED.MDB", 3);

    op().answers.assign({MsgBoxAnswer::Ok, MsgBoxAnswer::No});  // the correction's refusal, then the question
    EXPECT_THROW(TarvFormOpenOldFile(run), Abort);
    EXPECT_EQ(op().boxes.back().title, "TarvFormFileOpenError");
    // Resets what the aborted open left loaded before the same run is opened again.
    InitData();

    // On the simulated instrument the correction is refused twice, once for the intensities and
    // once for the k-factors. Each refusal takes an Ok for its message and a Yes to go on.
    op().answers.assign({MsgBoxAnswer::Ok, MsgBoxAnswer::Yes, MsgBoxAnswer::Ok, MsgBoxAnswer::Yes});
    TarvFormOpenOldFile(run);
    EXPECT_EQ(Files.RunFileName, run);
    const auto titles = BoxTitles();
    // The boxes were not cleared in between: one question from the first open and two from the
    // second make 3.
    EXPECT_EQ(std::count(titles.begin(), titles.end(), "TarvFormFileOpenError"), 3);
}

namespace {
// Binary mode keeps line ends as they are, and the empty braces stand for the end-of-stream
// iterator. A file that cannot be opened gives an empty string.
std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}
}  // namespace

// The standards' k-factors are the last check of an open: a run refused there
// was only read.
TEST_F(RunCommandsTest, ARunRefusedOnOpenIsLeftByteForByte) {
    // Without the instrument no intensities are simulated, so only the k-factors fail and one pair
    // of answers is enough.
    Start(false);
    const std::string run = RunEndingInIronStandard("UNTOUCHED.MDB", 3);
    const std::string before = Bytes(run);
    op().answers.assign({MsgBoxAnswer::Ok, MsgBoxAnswer::No});
    EXPECT_THROW(TarvFormOpenOldFile(run), Abort);
    EXPECT_EQ(op().boxes.back().title, "TarvFormFileOpenError");
    EXPECT_EQ(Bytes(run), before);
}

// A run the operator cannot write (the file, or the folder it is in) opens
// for viewing with one notice; a later change says why it cannot be saved,
// and closing the run tries no write.
TEST_F(RunCommandsTest, AReadOnlyRunOpensForViewingAndEveryWriteSaysSo) {
    Start(false);
    struct Case {
        const char* what;
        bool folderOnly;
    };
    for (const Case& c : {Case{"read-only file", false}, Case{"read-only folder", true}}) {
        SCOPED_TRACE(c.what);
        const std::string folderName = c.folderOnly ? "archive" : "kept";
        fs::create_directory(folder() + "UserData/" + folderName);
        // The run is made and closed while everything can still be written; the lock comes
        // afterwards.
        const std::string run = RunEndingInIronStandard(folderName + "/RUN.MDB");
        const fs::path locked = c.folderOnly ? fs::path(run).parent_path() : fs::path(run);
        // A folder keeps its execute bits, without which the files in it could not be reached at
        // all. A file needs only its read bits.
        const auto perms = c.folderOnly ? fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                              fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec
                                        : fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
        fs::permissions(locked, perms);
        const std::string before = Bytes(run);

        op().boxes.clear();
        TarvFormOpenOldFile(run);
        EXPECT_EQ(Files.RunFileName, run);
        ASSERT_EQ(op().boxes.size(), 1u);
        EXPECT_EQ(op().boxes[0].title, "TarvFormOpenOldFile");
        EXPECT_EQ(op().boxes[0].text, "The run " + run +
                                          " is read-only (the file or its folder cannot be written). It is opened for "
                                          "viewing and re-analysis; changes to it cannot be saved.");

        // DataRun(2) writes the options, so it stands for any later change to the run.
        EXPECT_THROW(DataRun(2), Abort);
        EXPECT_EQ(op().boxes.back().title, "DataRun");
        EXPECT_EQ(op().boxes.back().text, "The database file " + run +
                                              " is read-only (the file or its folder cannot be written), so changes "
                                              "cannot be saved.");
        op().boxes.clear();
        CloseRun();
        EXPECT_TRUE(Files.RunFileName.empty());
        // A box with this title would mean that the close had tried to store something in the run
        // and was refused.
        for (const auto& box : op().boxes) EXPECT_NE(box.title, "DataMotor");
        EXPECT_EQ(Bytes(run), before);
        // Gives the owner write access back, as the test folder could not be removed with a locked
        // folder inside.
        fs::permissions(locked, fs::perms::owner_all, fs::perm_options::add);
    }
}

// ------------------------------------------------------------ main window state

TEST_F(RunCommandsTest, TheEnablesFollowTheRunTheInstrumentAndTheActivities) {
    struct Case {
        const char* what;
        bool run, realTime, sample, automate;
        int stages, specs;
        std::array<bool, 4> buttons;
        bool fileNew, saveAs;
    };
    // Buttons 1 and 3 follow the run alone. Button 2 also needs the instrument and a stage, so it
    // is off with 0 stage motors. Button 0 needs the run and either the instrument or a running
    // automation. Save As needs a run and no activity.
    const Case cases[] = {
        {"no run", false, true, false, false, 3, 5, {false, false, false, false}, true, false},
        {"run, no instrument", true, false, false, false, 3, 5, {false, true, false, true}, false, true},
        {"run, instrument", true, true, false, false, 3, 5, {true, true, true, true}, false, true},
        {"run, no stage", true, true, false, false, 0, 5, {true, true, false, true}, false, true},
        {"acquiring", true, true, true, false, 3, 5, {true, true, true, true}, false, false},
        // Between its points the automation runs with no other flag: the run
        // may not be rewritten under it.
        {"automation only", true, false, false, true, 3, 0, {true, true, false, true}, false, false},
    };
    for (const Case& c : cases) {
        // No such file exists; the form is updated from the program's state alone.
        Files.RunFileName = c.run ? "/runs/A.MDB" : "";
        Flags.RealTimeMode = c.realTime;
        Flags.SampleInProgress = c.sample;
        Flags.AutomateInProgress = c.automate;
        Settings.NumberOfStageMotors = static_cast<std::int16_t>(c.stages);
        Settings.NumberOfTunableSpecs = static_cast<std::int16_t>(c.specs);
        TarvFormUpdateForm();
        EXPECT_EQ(MainForm.Command1Enabled, c.buttons) << c.what;
        EXPECT_EQ(MainForm.menuFileNew, c.fileNew) << c.what;
        EXPECT_EQ(MainForm.menuFileSaveAs, c.saveAs) << c.what;
        EXPECT_EQ(MainForm.RunItemsEnabled, c.run) << c.what;
        EXPECT_EQ(MainForm.MenuFileArrayEnabled, !c.run) << c.what;
        EXPECT_EQ(MainForm.menuXraySpectrometerTable, c.specs > 0) << c.what;
        EXPECT_EQ(MainForm.Caption, c.run ? "Tarvelin [/runs/A.MDB]" : "Tarvelin (Tarvelin)") << c.what;
    }
    // No run was really opened, so the name is removed before teardown could take it for one.
    Files.RunFileName.clear();
}

// The layers below reach the usage log through the shell's slot: a stop
// writes the run's record from the last start to now, a start notes now.
TEST_F(RunCommandsTest, TheUsageLogSlotWritesTheRunsRecordThroughTheShell) {
    Start(true);
    const std::string run = NewRun("USAGE.MDB");
    SaveUserStartStop(0);
    const double started = clock().Now();
    EXPECT_DOUBLE_EQ(Usage.UserStartDateTime, started);
    // Moves the clock an hour on, so that a record holding the stop time as its start would fail
    // the check below.
    clock().AdvanceSeconds(3600);
    op().boxes.clear();
    SaveUserStartStop(1);
    EXPECT_DOUBLE_EQ(Usage.UserStopDateTime, clock().Now());
    std::vector<std::pair<std::string, double>> records;
    {
        // Closed before the run is: closing it on the instrument writes the
        // usage log again, which an exclusive reader would lock out.
        Database db = Database::Open(Files.UserDatabaseFile, true, true);
        // Walks the whole table because the run's record is expected last, behind any that were
        // there before.
        for (Recordset rs = db.OpenTable("User"); !rs.Eof(); rs.MoveNext())
            records.emplace_back(rs.Text("Files"), rs.Date("StartDateTimes"));
    }
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().first, run);
    EXPECT_NEAR(records.back().second, started, 1e-6);
    CloseRun();
    EXPECT_EQ(Files.RunFileName, "");
}

TEST_F(RunCommandsTest, TheRecentFileListKeepsItsOrderAndSize) {
    Settings.MaxMenuFileArray = 4;  // three files
    // Naming a file again does not move it. After the first three the list is 3, 2, 1; the second
    // 2 changes nothing; 4 goes on top and pushes out 1, which leaves 4, 3, 2.
    for (const char* f : {"/r/1.MDB", "/r/2.MDB", "/r/3.MDB", "/r/2.MDB", "/r/4.MDB"}) TarvFormMenuUpdateFileArray(f);
    EXPECT_EQ(MainForm.MenuFileArray, (std::vector<std::string>{"-", "/r/4.MDB", "/r/3.MDB", "/r/2.MDB"}));
    EXPECT_TRUE(MainForm.MenuFileArraySeparatorVisible);

    TarvFormMenuClearFileArray();
    // The size includes the separator in slot 0, so 1 leaves no room for a name, and the separator
    // stays hidden.
    Settings.MaxMenuFileArray = 1;  // no list at all
    TarvFormMenuUpdateFileArray("/r/1.MDB");
    EXPECT_EQ(MainForm.MenuFileArrayCount(), 0);
    EXPECT_FALSE(MainForm.MenuFileArraySeparatorVisible);
}

TEST_F(RunCommandsTest, TheRecentFilesLoadWithKeyOneOnTop) {
    SetProgramPath(folder());
    Settings.MaxMenuFileArray = 5;
    SetKey("Software", "MenuFileArray1", "/r/newest.MDB");
    // Key 2 is left out on purpose: the gap must be skipped and not show up as an empty entry.
    SetKey("Software", "MenuFileArray3", "/r/older.MDB");
    TarvFormMenuInitFileArray(1);
    EXPECT_EQ(MainForm.MenuFileArray, (std::vector<std::string>{"-", "/r/newest.MDB", "/r/older.MDB"}));
}

}  // namespace
}  // namespace tarvelin
