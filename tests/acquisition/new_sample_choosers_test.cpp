// The choosers of the setups of new samples: the sample-setup window, the
// file-setup browser, and the special acquisition options.

#include <gtest/gtest.h>

#include "base/program_data.h"
#include "base/text.h"

#include <QDir>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>

#include "analysis/analysis_driver.h"
#include "base/config_readers.h"
#include "base/file_dialogs.h"
#include "base/settings.h"
#include "base/text.h"
#include "database/file_setups.h"
#include "database/position_database.h"
#include "database/position_samples.h"
#include "database/sample_rows.h"
#include "database/special_acquisition.h"
#include "physics/type_helpers.h"
#include "reports/custom_exports.h"
#include "new_sample_fixture.h"
#include "support/comma_locale.h"
#include "setup/special_options.h"

namespace tarvelin {
namespace {

// Drives the choosers that feed a new sample as an operator would: a mode is set, a window is
// loaded, entries are clicked or boxes typed, then the choice is saved. The windows, run options
// and open run's path are globals, so tests check what a save stored and what a refusal or cancel
// left untouched. Message boxes are answered from queues and recorded through op(), and Script
// supplies what happens while a form is open. Later fixtures add a second run to browse, then a
// shipped alloy run whose standards are copied along. The last tests cover the special acquisition
// options.
class SampleSetupWindowTest : public test::NewSampleFixture {
protected:
    void SetUp() override {
        NewSampleFixture::SetUp();
        // Rows 5 to 9 are unknowns; rows 4 (the wavescan), 7 and 9 become
        // setups beside row 3.
        for (int r = 5; r <= 9; ++r) Add(Sample(2, "Unknown " + std::to_string(r)));
        for (std::int16_t r : {4, 7, 9}) {
            SampleRecord s = Row(r);
            std::int16_t row = r;
            std::string description = "Setup " + std::to_string(r);
            DataSampleSetup(2, row, description, s);
        }
    }
    // Gives the setup rows in the order the window shows them, so comparing with it checks the
    // sorting as well as the contents.
    static std::vector<std::int16_t> Listed() {
        std::vector<std::int16_t> rows;
        for (const auto& r : SampleSetupWindow.ListSetupSample) rows.push_back(r.SetupRow);
        return rows;
    }
    // Turns a setup's row in the run into its place in the list, which is what a click takes. The
    // place shifts with the sort order, so it is looked up at the time of use. The result is -1
    // when the setup is not listed, which the delete test uses to find what is gone.
    static int IndexOf(std::int16_t setup) {
        const auto& list = SampleSetupWindow.ListSetupSample;
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i].SetupRow == setup) return static_cast<int>(i);
        return -1;
    }
};

// The order of the stored numbers follows the list, not the clicks. With tag "0" the list runs 3,
// 4, 7, 9 and clicks on 9, 4, 7 store 4, 7, 9; with tag "1" the list is reversed and the same
// clicks store 9, 7, 4.
TEST_F(SampleSetupWindowTest, MultipleSetupsAreTakenInListOrder) {
    struct Case {
        const char* tag;
        std::vector<std::int16_t> listed;
        std::vector<std::int16_t> chosen;
    };
    const Case cases[] = {{"0", {3, 4, 7, 9}, {4, 7, 9}}, {"1", {9, 7, 4, 3}, {9, 7, 4}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        SampleSetupWindow.SetupSamMode = 3;
        SampleSetupWindow.ListTag = c.tag;
        SetupSampleLoad(Sample(2, "Prepared"));
        EXPECT_EQ(Listed(), c.listed);
        // Clicked 9, then 4, then 7.
        SetupSampleClick(IndexOf(9));
        // The second argument adds to the selection. The click before has none and starts afresh,
        // which drops the entry the window opened on; otherwise setup 3, last in the reversed
        // list, would be stored too.
        SetupSampleClick(IndexOf(4), true);
        SetupSampleClick(IndexOf(7), true);
        SetupSampleSave();
        EXPECT_EQ(RunOptions.MultipleSetupNumbers, c.chosen);
        EXPECT_EQ(RunOptions.MultipleSetupCount, 3);
    }
}

// The setup gives its conditions, while the name and number prepared for the new sample survive.
// The setup's voltage also becomes the default for the run.
TEST_F(SampleSetupWindowTest, ASingleChoiceKeepsTheSamplesIdentityAndSetsTheRunDefaults) {
    SampleSetupWindow.SetupSamMode = 2;
    SampleRecord prepared = Sample(2, "Prepared");
    prepared.Numbers = 42;
    SetupSampleLoad(prepared);
    // The index counts from zero, so 3 is the fourth of the setups 3, 4, 7 and 9.
    EXPECT_EQ(SampleSetupWindow.ListIndex, 3) << "opens on the last setup";
    SetupSampleClick(IndexOf(4));
    SetupSampleClick(IndexOf(7));
    int selected = 0;
    for (const auto& r : SampleSetupWindow.ListSetupSample) selected += r.Selected;
    EXPECT_EQ(selected, 1) << "a second click deselects the first";
    // Row 7 is rewritten after the list was loaded, so the 20 kV reaches the new sample only if
    // the setup is read again from the run.
    SampleRecord seven = Row(7);
    seven.KiloVolts = 20;
    DataReplaceAddSample(1, 7, seven);
    SetupSampleClick(IndexOf(7));
    SetupSampleSave();
    EXPECT_EQ(RunOptions.SetupNumber, 7);
    EXPECT_EQ(NewSample.NewWorkingSample.Names, "Prepared");
    EXPECT_EQ(NewSample.NewWorkingSample.Numbers, 42);
    EXPECT_FLOAT_EQ(NewSample.NewWorkingSample.KiloVolts, 20);
    EXPECT_FLOAT_EQ(Settings.DefaultKiloVolts, 20);
}

// A setup brings its count times and factors to the next sample: one the
// interface could not count is refused before any setup is taken, in a
// single and in a multiple choice, for a new sample and for automation.
TEST_F(SampleSetupWindowTest, ASetupTheNextStartCouldNotCountIsRefused) {
    // The count limit is global program data; the guard puts the old values back when the test
    // ends, however it ends.
    test::Restore<ProgramDataState> data{ProgramData};
    ProgramData.MaximumCountTime = 600;
    SampleRecord seven = Row(7);
    // 301 s times the factor 2 is 602 s, just over the 600 s limit. Further down 300 s gives
    // exactly 600 s and is taken, so the limit itself is allowed.
    seven.LastOnCountTime[1] = 301;
    seven.LastCountFactor[1] = 2;
    DataReplaceAddSample(1, 7, seven);
    // The expected text is built from row 7 itself, since the element, the x-ray and the
    // spectrometer come from the fixture. Motor 0 means a fixed spectrometer, and that picks the
    // ending of the sentence.
    const std::string refusal = Trim(seven.Symbol[1] + " " + seven.Xray[1]) +
                                " On-Peak count time 301 s times the Unknown count factor 2 is 602 s, more than the "
                                "interface counts (at most 600 s) when " +
                                (seven.Motor[1] == 0 ? "a standard is acquired on its fixed spectrometer"
                                                     : "an unknown is acquired");
    // Modes 2 and 3 are the single and the multiple choice for a new sample, 4 and 5 the same pair
    // for automation.
    for (const std::int16_t mode : {std::int16_t{2}, std::int16_t{3}, std::int16_t{4}, std::int16_t{5}}) {
        SCOPED_TRACE(mode);
        // The accepted save at the end of a pass leaves its choice in these options. They are
        // emptied so that the checks after the refusal can tell "nothing stored" from "left over".
        RunOptions.SetupNumber = 0;
        RunOptions.MultipleSetupCount = 0;
        RunOptions.MultipleSetupNumbers.clear();
        SampleSetupWindow.SetupSamMode = mode;
        SetupSampleLoad(Sample(2, "Prepared"));
        SetupSampleClick(IndexOf(4));
        SetupSampleClick(IndexOf(7), true);
        // Emptied just before the save so that the count of one box covers the save alone.
        op().boxes.clear();
        EXPECT_THROW(SetupSampleSave(), Abort);
        ASSERT_EQ(op().boxes.size(), 1u);
        EXPECT_EQ(op().boxes[0].title, "SetupSampleSave");
        EXPECT_EQ(op().boxes[0].text, refusal);
        // Setup 4 is selected as well and has no excessive time, yet nothing of the choice is
        // stored: the check comes before the first assignment.
        EXPECT_EQ(RunOptions.SetupNumber, 0);
        EXPECT_EQ(RunOptions.MultipleSetupCount, 0);
        // At the limit itself the setup is taken.
        seven.LastOnCountTime[1] = 300;
        // The list is not reloaded and nothing is clicked again, so the next save passes only
        // because it reads the row from the run at that moment.
        DataReplaceAddSample(1, 7, seven);
        // Automation asks whether the selected position samples take it too.
        if (mode >= 4) op().answers.push_back(MsgBoxAnswer::No);
        EXPECT_NO_THROW(SetupSampleSave());
        // Put over the limit again for the next mode, which expects the refusal first.
        seven.LastOnCountTime[1] = 301;
        DataReplaceAddSample(1, 7, seven);
    }
}

// An empty selection is reported through the cancel flag and does not throw. The caller has to
// look at the flag, as the second half of the test shows for the New Sample path.
TEST_F(SampleSetupWindowTest, OkWithNothingSelectedIsACancel) {
    for (std::int16_t mode : {2, 3}) {
        SCOPED_TRACE(mode);
        SampleSetupWindow.SetupSamMode = mode;
        SetupSampleLoad(Sample(2, "Prepared"));
        // The window opens with a setup already selected, so the selection has to be emptied on
        // purpose to reach this case.
        SetupSampleClearSelections();
        // Lowered first, so that a raised flag can only come from the save.
        Flags.CancelFlag = false;
        SetupSampleSave();
        EXPECT_TRUE(Flags.CancelFlag);
    }
    // So "Load Multiple Setup" with nothing chosen makes no empty sample.
    Script("FormSETUPSAM", [] {
        SetupSampleClearSelections();
        SetupSampleSave();
        // A script's result says how the form was closed, true for OK and false for Cancel. The
        // cancel flag raised by the empty save therefore becomes a cancelled form.
        return !Flags.CancelFlag;
    });
    // A working sample with four channels stands ready; the channel count still being 4 after the
    // abort shows it was not replaced by an empty one.
    NewSample.NewWorkingSample = Sample(2, "Working");
    EXPECT_THROW(NewSampleSetupLoad(1), Abort);
    EXPECT_EQ(NewSample.NewWorkingSample.ChannelCount, 4);
}

// Three setups are selected and the questions come in list order. Yes to all settles 4, 7 and 9
// with one answer. No then Cancel keeps 4 and stops at 7. Yes then Cancel deletes 4, stops at 7
// and never reaches 9. Setup 3 is not selected and stays throughout.
TEST_F(SampleSetupWindowTest, DeletingAsksEachUnlessYesToAllAndCancelKeepsTheRest) {
    struct Case {
        const char* what;
        std::vector<std::int16_t> answers;
        std::vector<std::int16_t> left;
    };
    const Case cases[] = {{"yes to all", {MsgBoxAllAnswer::YesToAll}, {3}},
                          {"no then cancel", {MsgBoxAllAnswer::No, MsgBoxAllAnswer::Cancel}, {3, 4, 7, 9}},
                          {"yes then cancel", {MsgBoxAllAnswer::Yes, MsgBoxAllAnswer::Cancel}, {3, 7, 9}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Replaces the whole queue, so an answer a previous case did not use cannot reach this
        // one.
        op().allAnswers.assign(c.answers.begin(), c.answers.end());
        op().allBoxes.clear();
        SampleSetupWindow.SetupSamMode = 3;
        SetupSampleLoad(Sample(2, "Prepared"));
        SetupSampleClick(IndexOf(4));
        SetupSampleClick(IndexOf(7), true);
        SetupSampleClick(IndexOf(9), true);
        SetupSampleDelete();
        // Loaded again from the run, so the comparison sees what was really deleted and not just
        // what the window shows.
        SetupSampleLoadList();
        EXPECT_EQ(Listed(), c.left);
        ASSERT_FALSE(op().allBoxes.empty());
        EXPECT_EQ(op().allBoxes.front().text, "Delete sample setup  4 Setup 4?");
        // Put the deleted setups back for the next case.
        for (std::int16_t r : {4, 7, 9}) {
            // A setup that survived the case is skipped, because a row that already is a setup is
            // not to be added twice. After "yes to all" all three are put back, after "yes then
            // cancel" only 4.
            if (IndexOf(r) >= 0) continue;
            SampleRecord s = Row(r);
            std::int16_t row = r;
            std::string description = "Setup " + std::to_string(r);
            DataSampleSetup(2, row, description, s);
        }
    }
}

// Each sample is kept in a write of its own: a standard, and an unknown that
// already is a setup, are named in one box at the end and the others kept.
TEST_F(SampleSetupWindowTest, OnlyUnknownsAndWavescansAreAddedFromTheAnalyzeWindow) {
    // Row 1 is a standard and row 7 already a setup. Both stand between the good rows 5 and 6, so
    // finding 6 added shows that the walk goes on past a sample it leaves out.
    SetupSampleAddToSetups2({5, 1, 7, 6});
    std::vector<std::string> added;
    const test::ShownBox* closing = nullptr;
    for (const test::ShownBox& b : op().boxes) {
        EXPECT_EQ(b.title, "SetupSampleAddToSetups2");
        // Searching backwards from position 0 is a test for a prefix. The sample's label is then
        // cut out between the 7 characters of "Sample " and the words " was added". A box that
        // does not match is taken as the closing one.
        if (b.text.rfind("Sample ", 0) == 0 && b.text.find("was added to the sample setups list") != std::string::npos)
            added.push_back(b.text.substr(7, b.text.find(" was added") - 7));
        else
            closing = &b;
    }
    EXPECT_EQ(added, (std::vector<std::string>{SampleGetString(5), SampleGetString(6)}));
    ASSERT_NE(closing, nullptr);
    // The closing box must also be the last one shown, after the walk has ended, and not one shown
    // when the first sample was left out.
    EXPECT_EQ(closing, &op().boxes.back());
    EXPECT_NE(closing->text.find("Left out, it cannot be kept as a sample setup:"), std::string::npos) << closing->text;
    EXPECT_NE(closing->text.find(TypeLoadString(Row(1)) + ": Only unknown or wavescan samples can be saved as sample setups"),
              std::string::npos)
        << closing->text;
    EXPECT_NE(closing->text.find(TypeLoadString(Row(7)) + ": "), std::string::npos) << closing->text;
    // Setups 3, 4, 7 and 9 were there before; 5 and 6 make six.
    EXPECT_EQ(Rows("SamSetup"), 6);
    // Cancel at a sample's box stops the walk there.
    op().boxes.clear();
    op().answers = {MsgBoxAnswer::Cancel};
    // Row 8 is already stored when its box appears, so Cancel there does not undo it: one box,
    // seven setups. Row 2 is never tried.
    SetupSampleAddToSetups2({8, 2});
    EXPECT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(Rows("SamSetup"), 7);
}

// ---- File setups ----

class FileSetupTest : public test::NewSampleFixture {
protected:
    // Builds a second run next to the fixture's own and then returns to the first. The open run is
    // spread over several globals (path, sample index, run options), so each of them is switched
    // over and switched back.
    void SetUp() override {
        NewSampleFixture::SetUp();
        openRun_ = Files.RunFileName;
        // The other run, in a folder of its own: one unknown with Fe only.
        otherFolder_ = folder() + "runs/";
        std::filesystem::create_directories(otherFolder_);
        OpenRun(ProgramData.ProgramVersion, "runs/OTHER.MDB");
        // Emptied so that the samples of the run opened before are not counted into the new one.
        // The iron unknown has to land in row 1, which a later test names as its file setup.
        SampleIndex = {};
        RunOptions.UseInterfFlag = true;  // the other run's option
        // Mode 2 writes the options in memory to the open run and mode 1 reads them back. The
        // interference flag is therefore stored as true in this run only, and the tests use it to
        // notice options leaking into the open run.
        DataRun(2);
        SampleRecord iron = Sample(2, "Iron");
        // One channel instead of the four of the open run's samples, so a sample made from this
        // setup can be told by its channel count.
        iron.ChannelCount = iron.AnalyzedChannelCount = 1;
        iron.Symbol[1] = "Fe";
        iron.Crystal[1] = "LIF";
        iron.Crystal2d[1] = 4.0267f;
        Add(iron);
        // The standard comes after the unknown, so focusing on "Iron" shows that the last unknown
        // is looked for and not simply the last row.
        SampleRecord standard = Sample(1, "Std");
        standard.Numbers = 14;
        Add(standard);
        otherRun_ = Files.RunFileName;
        // Back to the open run.
        Files.RunFileName = openRun_;
        // Lowered in memory before the open run is read back, so both copies agree that the option
        // is off here.
        RunOptions.UseInterfFlag = false;
        DataGetMDBIndex(openRun_);
        DataRun(1);
        // The browser lists the files of this folder, which holds the other run but not the open
        // one.
        Settings.UserDataDirectory = otherFolder_;
    }
    // Reads the whole file unconverted. Comparing two such reads finds a change in any table,
    // including those the test does not think of.
    static std::string Bytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    std::string openRun_, otherRun_, otherFolder_;
};

TEST_F(FileSetupTest, OnlyRunDatabasesAreListedAndTheLastUnknownIsFocused) {
    namespace fs = std::filesystem;
    // These are true run databases under the names of the program's own files, so nothing but the
    // name can keep them off the list. The mixed case shows that the comparison ignores case; the
    // .BAK copy below is kept out by its extension.
    for (const char* name : {"STANDARD.MDB", "setup.mdb", "ORE.MDB", "SRM.MDB"})
        fs::copy_file(otherRun_, otherFolder_ + name);
    fs::copy_file(otherRun_, otherFolder_ + "COPY.BAK");
    fs::copy_file(otherRun_, otherFolder_ + "another.mdb");
    {
        // A database of another kind.
        Database db = Database::Create(otherFolder_ + "POSITIONS2.MDB");
        // This file has an ordinary name but is recorded as a position database, so the kind
        // stored inside it has to be read to leave it out. The inner block closes it before the
        // folder is listed.
        FileInfoAddTable(db, DatabaseKind::Position, ProgramData.ProgramVersion);
    }
    SetupRunWindow.SetupRunMode = 1;
    SetupRunLoad();
    const auto& w = SetupRunWindow;
    EXPECT_EQ(w.Caption, "Load File Setup");
    ASSERT_EQ(w.ListRun.size(), 2u);
    // The name fills a column of 18 characters, hence the nine blanks after "OTHER.MDB". Capitals
    // sort before small letters, which puts "another.mdb" second.
    EXPECT_EQ(w.ListRun[0].Text.substr(0, 18), "OTHER.MDB         ");
    EXPECT_EQ(w.ListRun[1].Text.substr(0, 18), "another.mdb       ");
    EXPECT_EQ(w.ListRunIndex, 1) << "the last in name order";
    // In it, the last unknown is the template.
    SetupRunGetSelectedFile(0);
    EXPECT_EQ(w.SetupRunWorkSample.Names, "Iron");
    // Browsing leaves the selected run as the current one, so the path is put back here by hand.
    // In the program that is the work of the code that opens the browser.
    Files.RunFileName = openRun_;
}

// A template without an analysed element is refused, but one marked for energy-dispersive analysis
// is enough by itself. The same template is saved twice, and the mark alone turns the refusal into
// an accepted save.
TEST_F(FileSetupTest, TheTemplateNeedsAnAnalysedOrEnergyDispersiveElement) {
    const test::Restore<RunOptionSet> options{RunOptions};
    SetupRunWindow.SetupRunMode = 1;
    SetupRunLoad();
    // A reference into the window's own template, so the edits below change what the save looks at
    // without touching the other run.
    SampleRecord& t = SetupRunWindow.SetupRunWorkSample;
    t.AnalyzedChannelCount = 0;
    t.Xray[1].clear();
    // Values no browsed file would give, so that any assignment made before the refusal shows.
    RunOptions.FileSetupName = "PENDING.MDB";
    RunOptions.FileSetupNumber = 9;
    NewSample.NewWorkingSample.Names = "being made";
    EXPECT_THROW(SetupRunSave(), Abort);
    EXPECT_EQ(LastBox().text, "No analyzed elements in sample from selected file setup");
    // Refused, the pending setup and the sample being made are as they were,
    // for the window's Cancel.
    EXPECT_EQ(RunOptions.FileSetupName, "PENDING.MDB");
    EXPECT_EQ(RunOptions.FileSetupNumber, 9);
    EXPECT_EQ(NewSample.NewWorkingSample.Names, "being made");
    t.EDSWeightPercentsElementFlag[1] = true;
    SetupRunSave();
    EXPECT_EQ(NewSample.NewWorkingSample.ChannelCount, 1);
    EXPECT_EQ(RunOptions.FileSetupName, Files.RunFileName) << "the browsed run";
    // The row chosen in the browser has replaced the pending 9 of the refused attempt.
    EXPECT_NE(RunOptions.FileSetupNumber, 9);
    Files.RunFileName = openRun_;
}

// A file setup chosen for automation brings its count times to each
// automated sample: one the interface could not count is refused when it is
// chosen, as for a new sample, and nothing is taken.
TEST_F(FileSetupTest, AFileSetupTheNextStartCouldNotCountIsRefusedInEveryMode) {
    test::Restore<ProgramDataState> data{ProgramData};
    ProgramData.MaximumCountTime = 600;
    // Modes 1 and 2 are the choice for a new sample and the one for automation; both must refuse
    // with the same words.
    for (const std::int16_t mode : {std::int16_t{1}, std::int16_t{2}}) {
        SCOPED_TRACE(mode);
        RunOptions.FileSetupName.clear();
        RunOptions.FileSetupNumber = 0;
        SetupRunWindow.SetupRunMode = mode;
        SetupRunLoad();
        SampleRecord& t = SetupRunWindow.SetupRunWorkSample;
        // 301 s times 2 is 602 s against the limit of 600 s. Loading has just filled the template
        // from the file, so it is changed anew in each pass.
        t.LastOnCountTime[1] = 301;
        t.LastCountFactor[1] = 2;
        op().boxes.clear();
        EXPECT_THROW(SetupRunSave(), Abort);
        ASSERT_EQ(op().boxes.size(), 1u);
        EXPECT_EQ(op().boxes[0].title, "SetupRunSave");
        EXPECT_EQ(op().boxes[0].text, Trim(t.Symbol[1] + " " + t.Xray[1]) +
                                          " On-Peak count time 301 s times the Unknown count factor 2 is 602 s, more "
                                          "than the interface counts (at most 600 s) when " +
                                          (t.Motor[1] == 0 ? "a standard is acquired on its fixed spectrometer"
                                                           : "an unknown is acquired"));
        // Cleared at the start of the pass, so empty here means that the refusal came before
        // anything was stored.
        EXPECT_TRUE(RunOptions.FileSetupName.empty());
        EXPECT_EQ(RunOptions.FileSetupNumber, 0);
        op().boxes.clear();
        // The browser has made the other run current; the next pass must begin from the open run
        // again.
        Files.RunFileName = openRun_;
    }
}

// With no file to choose, OK raises the cancel flag and throws nothing, the same convention as an
// empty selection in the sample-setup window.
TEST_F(FileSetupTest, AnEmptyFolderListsNothingAndOkIsACancel) {
    std::filesystem::create_directories(folder() + "empty");
    Settings.UserDataDirectory = folder() + "empty";
    SetupRunWindow.SetupRunMode = 0;
    SetupRunLoad();
    EXPECT_TRUE(SetupRunWindow.ListRun.empty());
    // Lowered before the save, so the loading of an empty folder cannot be what raised it.
    Flags.CancelFlag = false;
    SetupRunSave();
    EXPECT_TRUE(Flags.CancelFlag);
}

// Browsing opens the other run, which fills the globals with that run's options and standards.
// Cancelling the dialog afterwards has to bring back all of them, in memory and in the file, even
// though the browser itself was closed with OK.
TEST_F(FileSetupTest, AFileSetupNeverWritesTheOtherRunAndCancelPutsTheOpenRunBack) {
    const std::string otherBefore = Bytes(otherRun_);
    const long currentRows = Rows("Current");
    const long runRows = Rows("Run");
    // Marks that would be lost if the globals were left as the other run filled them, or reset to
    // defaults. They are written to the open run as well before the browser is used.
    ProgramData.NominalBeam = 7;
    RunOptions.AutomateNewSampleBasisFlag = 2;
    Settings.AutoAnalyzeFlag = true;
    DataRun(2);
    // A copy taken before browsing, since the list itself is filled again on the way.
    const RunStandardTable listed = RunStandardList;
    // The browser picks the other run's unknown, then the dialog is cancelled.
    Script("FormSETUPRUN", [] {
        // The two scripts nest: making the sample opens the New Sample form, its button 2 opens
        // the browser, and this script plays the operator there. Both have to be registered before
        // the sample is made.
        SetupRunLoad();
        SetupRunSave();
        return true;
    });
    Script("FormNEW", [this] {
        op().answers.push_back(MsgBoxAnswer::No);  // no standard data
        NewLoadButton(2);
        // False closes the New Sample form with Cancel, after the file setup has already been
        // taken over into the sample being made.
        return false;
    });
    SampleRecord s;
    EXPECT_THROW(NewMakeNewSample(0, 0, "", "", s), Abort);
    EXPECT_EQ(Bytes(otherRun_), otherBefore) << "the browsed run is never written";
    EXPECT_EQ(Files.RunFileName, openRun_);
    EXPECT_FLOAT_EQ(ProgramData.NominalBeam, 7);
    EXPECT_EQ(RunOptions.AutomateNewSampleBasisFlag, 2);
    EXPECT_TRUE(Settings.AutoAnalyzeFlag);
    EXPECT_FALSE(RunOptions.UseInterfFlag) << "the other run's options are not left in the open run";
    EXPECT_EQ(Rows("Current"), currentRows);
    EXPECT_EQ(Rows("Run"), runRows);
    // The names are the standards database's again once the run's tables are
    // put back; the numbers and their order are the list's own.
    EXPECT_EQ(RunStandardList.NumberOfStandards, listed.NumberOfStandards);
    EXPECT_EQ(RunStandardList.StandardNumbers, listed.StandardNumbers) << "the run's standards and their order";
    // The flag was checked in memory above; reading the run again shows that the other run's
    // option was not written to the file either.
    DataRun(1);
    EXPECT_FALSE(RunOptions.UseInterfFlag);
    // Still the fixture's four samples: the cancelled one left no row.
    EXPECT_EQ(SampleIndex.NumberOfSamples, 4);
}

TEST_F(FileSetupTest, APendingFileSetupIsAppliedAndItsGlobalsComeBackAfterAFailure) {
    // A pending setup is the path of the run and the row in it. Row 1 of the other run is its iron
    // unknown.
    RunOptions.FileSetupName = otherRun_;
    RunOptions.FileSetupNumber = 1;
    RunOptions.LoadStdDataFromFileSetupFlag = false;
    DataRun(2);
    ProgramData.NominalBeam = 7;
    SampleRecord s;
    // With type 2 given, the sample is made without the dialog, as automation does it, and the
    // pending setup is what supplies its elements.
    NewMakeNewSample(2, 0, "From other run", "", s);
    // The open run held four samples, so the new one is row 5. The single Fe channel shows that it
    // came from the other run, and the stored file name records where.
    SampleRecord stored = Row(5);
    EXPECT_EQ(stored.ChannelCount, 1);
    EXPECT_EQ(stored.Symbol[1], "Fe");
    EXPECT_EQ(stored.FileSetupNames, otherRun_);
    EXPECT_FLOAT_EQ(ProgramData.NominalBeam, 7);
    EXPECT_EQ(Files.RunFileName, openRun_);
    // A pending setup pointing at a row the other run lacks fails and
    // leaves everything as it was.
    RunOptions.FileSetupNumber = 9;
    RunOptions.AutomateNewSampleBasisFlag = 3;
    // The file version in memory belongs to whichever run was opened last, so it has to return
    // together with the path.
    const float version = FileInfo.RunFileVersion;
    EXPECT_THROW(NewMakeNewSample(2, 0, "Missing", "", s), Abort);
    EXPECT_EQ(Files.RunFileName, openRun_);
    EXPECT_FLOAT_EQ(FileInfo.RunFileVersion, version);
    EXPECT_FLOAT_EQ(ProgramData.NominalBeam, 7);
    EXPECT_EQ(RunOptions.AutomateNewSampleBasisFlag, 3);
    // Four samples from the fixture and the one made above. The failed attempt added no
    // fifth-and-a-half row: the run is not touched before the setup has been read.
    EXPECT_EQ(SampleIndex.NumberOfSamples, 5);
}

// The shipped alloy run as the file setup of a run of other standards: its
// "Stainless steel" taken with its standard intensity data, by hand (the New
// Sample dialog's "Load File Setup", Yes to the data) and by an automated
// sample's pending setup with "Load Standard Data From File Setup" ticked.
class AlloyFileSetupTest : public test::NewSampleFixture {
protected:
    void SetUp() override {
        NewSampleFixture::SetUp();
        // The spectrometers of the shipped configuration, which the alloys
        // were counted on.
        Settings.NumberOfFixedSpecs = 0;
        Settings.NumberOfTunableSpecs = 5;
        Settings.NumberOfStageMotors = 3;
        TableReader motors = TableReader::Open(std::string(TARVELIN_PROGRAM_FOLDER) + "/MOTORS.DAT");
        InitMotors(motors);
        TableReader scalers = TableReader::Open(std::string(TARVELIN_PROGRAM_FOLDER) + "/SCALERS.DAT");
        InitScalers(scalers);
        openRun_ = Files.RunFileName;
        std::filesystem::create_directories(folder() + "runs");
        // The shipped file is first copied into the test's folder and from there to a "runs"
        // subfolder, so the tests may alter their copy.
        alloys_ = folder() + "runs/JEOLEL.MDB";
        CopyShippedFile("JEOLEL.MDB");
        std::filesystem::copy_file(folder() + "JEOLEL.MDB", alloys_);
        int lastUnknown = -1;
        // The row is found by the sample's name, so the tests do not depend on its place in the
        // shipped run.
        for (const FileSetupListItem& item : DataFileSetupLoadSampleList(alloys_, lastUnknown))
            if (item.Text.find("Stainless steel") != std::string::npos) steel_ = item.RowOrder;
        // Rows count from 1, so 0 means that no name matched. Stopping here gives a clearer
        // failure than tests running on with a row that does not exist.
        ASSERT_GT(steel_, 0);
        Settings.UserDataDirectory = folder() + "runs/";
    }
    // The stainless steel's standards: the run's own, and their samples with
    // good lines.
    void ExpectTheSteelsStandardsWithTheirCounts() {
        // The steel is read from the alloy run to learn which standards its channels use. The open
        // run must then hold each of them twice over: in its list of standards and as a sample
        // with counts.
        SampleRecord steel;
        {
            // Reading a sample goes through the current run's path, so the path is switched for
            // this block only and returns at its end, before the open run is examined.
            test::Restore<ProgramFiles> files{Files};
            Files.RunFileName = alloys_;
            DataGetMDBSample(steel_, steel);
        }
        ASSERT_GT(steel.AnalyzedChannelCount, 0);
        // The index and the standard list are read again from the file, so the checks see what was
        // stored and not what is left in memory.
        DataGetMDBIndex(openRun_);
        DataStandard(1);
        for (int i = 1; i <= steel.AnalyzedChannelCount; ++i) {
            // Channels may share a standard. It is then simply checked again.
            const std::int16_t number = steel.StdAssign[i];
            SCOPED_TRACE(number);
            bool listed = false;
            for (int k = 1; k <= RunStandardList.NumberOfStandards; ++k)
                listed = listed || RunStandardList.StandardNumbers[k] == number;
            EXPECT_TRUE(listed);
            std::int16_t row = 0;
            for (int r = 1; r <= SampleIndex.NumberOfSamples; ++r)
                if (SampleIndex.SampleTypes[r] == 1 && SampleIndex.SampleNumbers[r] == number) row = static_cast<std::int16_t>(r);
            // Row 0 stands for "not found". Reading it would make the checks below meaningless, so
            // the helper stops here.
            ASSERT_GT(row, 0);
            const SampleRecord standard = Row(row);
            EXPECT_GT(standard.GoodDataRows, 0);
            // First line, first channel: a copied standard must bring measured counts and not just
            // its description.
            EXPECT_GT(standard.OnCount[1][1], 0);
            // The sample records the run it was copied from, which tells it from a standard that
            // the open run had already.
            EXPECT_EQ(standard.FileSetupNames, alloys_);
        }
    }
    std::string openRun_, alloys_;
    std::int16_t steel_ = 0;

private:
    // As members these are set up before SetUp changes the spectrometer counts and tables, and
    // they put the old values back when the fixture is destroyed. Other tests would otherwise run
    // on this configuration.
    test::Restore<ProgramSettings> settings_{Settings};
    test::Restore<ConfigTables> tables_{Tables};
};

// Follows the operator's path to its end: choose the steel in the browser, accept its standard
// data, save the new sample, then analyse and export it. A copy with wrong or incomplete standards
// would show in the weight percents even if the rows looked right.
TEST_F(AlloyFileSetupTest, ByHand) {
    Script("FormSETUPRUN", [this] {
        SetupRunLoad();
        auto& w = SetupRunWindow;
        // The list items carry the sample's row in Data, while the selection takes the place in
        // the list, so the place is searched for by row.
        for (std::size_t k = 0; k < w.ListSamples.size(); ++k)
            if (w.ListSamples[k].Data == steel_) SetupRunGetSelectedFileSample(static_cast<int>(k));
        SetupRunSave();
        return true;
    });
    Script("FormNEW", [this] {
        op().answers.push_back(MsgBoxAnswer::Yes);  // the standard data
        NewLoadButton(2);
        // Saving belongs to the script, since the form's save is what the operator's OK would run
        // before the form closes.
        NewSave();
        return true;
    });
    SampleRecord s;
    // Type 0 leaves the kind of sample to the dialog, unlike the type 2 used for automated
    // samples.
    NewMakeNewSample(0, 0, "", "", s);
    EXPECT_EQ(Files.RunFileName, openRun_);
    ExpectTheSteelsStandardsWithTheirCounts();

    // The new unknown, given the steel's counts, analyses on the copied
    // standards to the steel's make-up (70 % Fe, 18.5 % Cr).
    for (const char* f : {"XFLUR.DAT", "LINEMU.DAT", "ABSORB.DAT"}) CopyShippedFile(f);
    // The sample just made is the last row of the open run.
    const std::int16_t row = SampleIndex.NumberOfSamples;
    const SampleRecord made = Row(row);
    SampleRecord steel;
    {
        test::Restore<ProgramFiles> files{Files};
        Files.RunFileName = alloys_;
        DataGetMDBSample(steel_, steel);
    }
    // The steel's record is about to replace the new sample. It takes over the number and set of
    // that row, so the row keeps its identity in the open run.
    steel.Numbers = made.Numbers;
    steel.Sets = made.Sets;
    // Line numbers go on after the last one used in the open run. If that was 100, three copied
    // lines become 101, 102 and 103 and cannot collide with existing lines.
    for (int j = 1; j <= steel.DataRows; ++j) steel.Number[j] = static_cast<std::int16_t>(SampleIndex.LastLineNumber + j);
    DataReplaceAddSample(1, row, steel);
    // The index and run options are read again so that the analysis works on the replaced row as
    // stored.
    DataGetMDBIndex(openRun_);
    DataRun(1);
    auto context = std::make_unique<AnalysisContext>();
    auto sample = std::make_unique<SampleRecord>(), standard = std::make_unique<SampleRecord>();
    DataGetMDBSample(row, *sample);
    AnalyzeSingle(*context, *sample, *standard);
    int checked = 0;
    for (int i = 1; i <= sample->AnalyzedChannelCount; ++i) {
        // Fe and Cr have a known content; -1 marks any other element, which the next line skips.
        const double expected = sample->Symbol[i] == "Fe" ? 70 : sample->Symbol[i] == "Cr" ? 18.5 : -1;
        if (expected < 0) continue;
        ++checked;
        // The first analysed line has to agree within 2 weight percent, so Fe passes from 68 to
        // 72.
        EXPECT_NEAR(context->Analysis.LineWtPercents(i, 1), expected, 2) << sample->Symbol[i];
    }
    // Guards the loop above: without Fe and Cr among the channels it would compare nothing and
    // still pass.
    EXPECT_EQ(checked, 2);

    // The exports write it whole.
    op().boxes.clear();
    const std::vector<std::string> files = OutputSaveCustom1(*context, *sample, *standard);
    ASSERT_EQ(files.size(), 1u);
    std::ifstream in(files[0], std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    std::size_t lines = 0;
    // Counts line ends. One heading line and one line for each good data row are expected, so a
    // row dropped from the export lowers the count.
    for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) ++lines;
    EXPECT_EQ(lines, 1u + static_cast<std::size_t>(steel.GoodDataRows)) << text;
    for (const auto& b : op().boxes) {
        EXPECT_EQ(b.text.find("Left out"), std::string::npos) << b.text;
    }
    op().boxes.clear();
    // The Yes given in the dialog is kept as the run's option.
    EXPECT_TRUE(RunOptions.LoadStdDataFromFileSetupFlag);
}

TEST_F(AlloyFileSetupTest, Automated) {
    // The operator's tick holds whatever the other run had ticked.
    Database::Open(alloys_, false, false).Execute("UPDATE Run SET LoadStdDataFromFileSetupFlag = 0");
    // The tick is set in memory and written to the open run below, while the alloy run has just
    // had its own cleared. Reading the alloy run must not let its value win.
    RunOptions.LoadStdDataFromFileSetupFlag = true;
    RunOptions.FileSetupName = alloys_;
    RunOptions.FileSetupNumber = steel_;
    DataRun(2);
    SampleRecord s;
    // No scripts are registered: with a type given and a setup pending, the sample is made without
    // opening a form.
    NewMakeNewSample(2, 0, "Steel", "", s);
    EXPECT_EQ(Files.RunFileName, openRun_);
    ExpectTheSteelsStandardsWithTheirCounts();
    EXPECT_TRUE(RunOptions.LoadStdDataFromFileSetupFlag);
}

// A standard of the other run whose counts cannot be read is named (in a box
// of its own, or in the box of the walk in force) and the others are copied.
TEST_F(AlloyFileSetupTest, AStandardTheOtherRunCannotReadIsNamedAndTheOthersAreCopied) {
    SampleRecord steel;
    {
        test::Restore<ProgramFiles> files{Files};
        Files.RunFileName = alloys_;
        DataGetMDBSample(steel_, steel);
    }
    // One standard will be made unreadable, so at least one more channel is needed for "the
    // others" to exist.
    ASSERT_GT(steel.AnalyzedChannelCount, 1);
    const std::int16_t broken = steel.StdAssign[1];
    // A negative count cannot come from a measurement. All lines of this standard's samples get
    // one, so no readable line is left to copy.
    Database::Open(alloys_, false, false)
        .Execute("UPDATE Count SET OnCount = -1 WHERE CountToRow IN (SELECT RowOrder FROM Sample WHERE Types = 1 "
                 "AND Numbers = " +
                 std::to_string(broken) + ")");
    RunOptions.LoadStdDataFromFileSetupFlag = true;
    RunOptions.FileSetupName = alloys_;
    RunOptions.FileSetupNumber = steel_;
    DataRun(2);
    const std::string reason = "Left out, its standard intensity data cannot be read from the file setup:";
    const std::string label = "St " + FormatText(std::to_string(broken), "@@@@");
    for (const bool inWalk : {false, true}) {
        SCOPED_TRACE(inWalk ? "inside a walk" : "on its own");
        op().boxes.clear();
        // Declared outside the inner block because its text is read after the walk has ended.
        LeftOutSamples walk;
        {
            // The optional puts the walk in force for one of the two passes only. It is destroyed
            // before the walk it refers to, and its end is what takes the walk out of force.
            std::optional<LeftOutSamples::InForce> scope;
            if (inWalk) scope.emplace(walk);
            SampleRecord s;
            NewMakeNewSample(2, 0, "Steel", "", s);
        }
        EXPECT_EQ(Files.RunFileName, openRun_);
        // Gathers just the boxes that give this reason, with their titles, so that other messages
        // do not disturb the comparison.
        std::string told;
        for (const test::ShownBox& b : op().boxes)
            if (b.text.find(reason) != std::string::npos) told += b.title + ": " + b.text;
        // With a walk in force the message is collected there and no box appears; the walk's owner
        // shows it later. Without one the loader shows a box under its own name and leaves the
        // unused walk empty.
        if (inWalk) {
            EXPECT_EQ(told, "");
            told = walk.BoxText();
        } else {
            EXPECT_TRUE(walk.Empty());
            EXPECT_EQ(told.rfind("NewFileSetupLoadStandardData: ", 0), 0u) << told;
        }
        EXPECT_NE(told.find(reason + "\r\n" + label), std::string::npos) << told;
        EXPECT_NE(told.find("a negative or invalid count"), std::string::npos) << told;
        // The others are in the open run with their counts.
        DataGetMDBIndex(openRun_);
        int copied = 0;
        for (int r = 1; r <= SampleIndex.NumberOfSamples; ++r) {
            if (SampleIndex.SampleTypes[r] != 1) continue;
            EXPECT_NE(SampleIndex.SampleNumbers[r], broken);
            // The recorded file name singles out the standards that came from the alloy run.
            copied += Row(static_cast<std::int16_t>(r)).FileSetupNames == alloys_ ? 1 : 0;
        }
        EXPECT_GT(copied, 0);
    }
    op().boxes.clear();
}

// ---- Special options ----

class SpecialOptionsTest : public test::NewSampleFixture {
private:
    // The special options are one global record. This member saves it before a test begins and
    // puts it back afterwards.
    test::Restore<SpecialAcquisitionOptions> special_{SpecialAcquisition};
};

// Each box is checked whole against its range, naming the box, the text and
// the range; a refusal stores none of the boxes.
TEST_F(SpecialOptionsTest, TheValuesAreCheckedAtTheirBoundariesAndARefusalStoresNothing) {
    struct Case {
        const char* intervals;
        const char* x;
        const char* y;
        const char* speed;
        const char* message;  // empty: accepted
    };
    // The accepted rows sit on the limits: 2 and 50 intervals, increments of -100 and 100, a speed
    // of 100. The speed's lower limit is itself excluded, so 0.002 passes and 0.001 does not. Text
    // with a valid beginning, such as "5abc", is refused whole and not read as 5.
    const Case cases[] = {
        {"2", "1", "0", "100", ""},
        {"50", "-100", "0", "50", ""},
        {"5", "0", "100", "0.002", ""},
        {"1", "1", "0", "50", "Volatile Count Time Intervals 1 is out of range (must be between 2 and 50)"},
        {"51", "1", "0", "50", "Volatile Count Time Intervals 51 is out of range (must be between 2 and 50)"},
        {"5abc", "1", "0", "50", "Volatile Count Time Intervals 5abc is not a number (must be between 2 and 50)"},
        {"5", "101", "0", "50", "Stage X Increment 101 is out of range (must be between -100 and 100)"},
        {"5", "abc", "7", "50", "Stage X Increment abc is not a number (must be between -100 and 100)"},
        {"5", "12abc", "7", "50", "Stage X Increment 12abc is not a number (must be between -100 and 100)"},
        {"5", "1", "", "50", "Stage Y Increment is blank (must be between -100 and 100)"},
        {"5", "0", "0", "50", "Volatile element stage X and Y increment cannot both be zero"},
        {"5", "1", "0", "0.001",
         "Quick Wavescan Speed 0.001 is out of range (must be greater than 0.001 and at most 100)"},
        {"5", "1", "0", "100.5",
         "Quick Wavescan Speed 100.5 is out of range (must be greater than 0.001 and at most 100)"},
        {"5", "1", "0", "12,5",
         "Quick Wavescan Speed 12,5 is not a number (must be greater than 0.001 and at most 100)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.intervals) + " " + c.x + " " + c.y + " " + c.speed);
        SpecialView v;
        SpecialLoad(v);
        // A volatile acquisition, which reads the second intervals box and
        // steps the stage.
        v.Mode = SpecialMode::AssignedCalibration;
        // Valid in every row, so if a save stored the boxes one by one as it checked them, the new
        // name would appear despite a later refusal.
        v.TextName1 = "changed volatile name";
        v.TextVolatileCountIntervals2 = c.intervals;
        v.TextVolatileXIncrement = c.x;
        v.TextVolatileYIncrement = c.y;
        v.TextQuickscanSpeed = c.speed;
        // Copied after loading, so it also holds anything the loading itself filled in.
        const SpecialAcquisitionOptions before = SpecialAcquisition;
        op().boxes.clear();
        if (*c.message) {
            EXPECT_THROW(SpecialSave(v), Abort);
            EXPECT_EQ(LastBox().text, c.message);
            EXPECT_EQ(LastBox().title, "SpecialSave");
            EXPECT_EQ(SpecialAcquisition.VolatileSampleName, before.VolatileSampleName);
            EXPECT_EQ(SpecialAcquisition.VolatileCountIntervals, before.VolatileCountIntervals);
            EXPECT_EQ(SpecialAcquisition.VolatileXIncrement, before.VolatileXIncrement);
            EXPECT_EQ(SpecialAcquisition.VolatileYIncrement, before.VolatileYIncrement);
            EXPECT_EQ(SpecialAcquisition.QuickscanSpeed, before.QuickscanSpeed);
        } else {
            SpecialSave(v);
            EXPECT_TRUE(op().boxes.empty());
            EXPECT_EQ(SpecialAcquisition.VolatileSampleName, "changed volatile name");
        }
    }
}

// The operator's decimal comma is taken in the speed, as the program takes
// it under a decimal-comma locale.
TEST_F(SpecialOptionsTest, TheSpeedTakesTheOperatorsDecimalComma) {
    // The comma is in force for as long as this object lives. Under the usual locale the same
    // "12,5" is refused in the boundary test above.
    const test::CommaDecimalLocale german;
    SpecialView v;
    SpecialLoad(v);
    v.TextVolatileXIncrement = "5";
    v.TextQuickscanSpeed = "12,5";
    SpecialSave(v);
    EXPECT_FLOAT_EQ(SpecialAcquisition.QuickscanSpeed, 12.5f);
}

// The stage steps only between the counts of an assigned calibration (a self
// calibration counts its intervals on one spot): the dialog as shipped, with
// both increments 0, saves in the other modes and is refused only where a
// step is taken.
TEST_F(SpecialOptionsTest, BothIncrementsZeroAreRefusedOnlyForAnAssignedCalibration) {
    test::Restore<ProgramSettings> settings{Settings};
    // The increment boxes take their first values from these two settings, so zeros here give the
    // dialog in its unset state.
    Settings.IncrementXForAdditionalPoints = 0;
    Settings.IncrementYForReStandardizations = 0;
    struct Case {
        SpecialMode mode;
        bool refused;
    };
    const Case cases[] = {{SpecialMode::Normal, false},
                          {SpecialMode::QuickWavescan, false},
                          {SpecialMode::SelfCalibration, false},
                          {SpecialMode::AssignedCalibration, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        // Emptied for each case so that the boxes are filled from the settings again and no mode
        // is carried over from the case before.
        SpecialAcquisition = {};
        SpecialView v;
        SpecialLoad(v);
        // Makes sure the case really starts from two zeros; otherwise an accepted save would prove
        // nothing.
        ASSERT_EQ(v.TextVolatileXIncrement, "0");
        ASSERT_EQ(v.TextVolatileYIncrement, "0");
        v.Mode = c.mode;
        op().boxes.clear();
        if (c.refused) {
            EXPECT_THROW(SpecialSave(v), Abort);
            EXPECT_EQ(LastBox().text, "Volatile element stage X and Y increment cannot both be zero");
        } else {
            SpecialSave(v);
            EXPECT_TRUE(op().boxes.empty());
        }
    }
}

// A volatile calibration splits the current sample's on-peak counts into
// the intervals chosen: a mode and number of intervals whose interval the
// interface could not count are refused, naming the time, the intervals and
// the least count, and the options stay as they were.
TEST_F(SpecialOptionsTest, IntervalsTheInterfaceCouldNotCountAreRefused) {
    test::Restore<ProgramDataState> data{ProgramData};
    ProgramData.MinimumCountTime = 0.1f;
    SampleRecord last = Row(SampleIndex.NumberOfSamples);
    // 0.4 s split into 5 intervals is 0.08 s each, below the least 0.1 s; 4 intervals give exactly
    // 0.1 s and are taken. The normal and quick wavescan modes do not split the count, so 50
    // intervals pass there.
    last.LastOnCountTime[1] = 0.4f;
    last.LastCountFactor[1] = 1;
    // Stored in the run's last row, which is the current sample the dialog checks against.
    DataReplaceAddSample(1, SampleIndex.NumberOfSamples, last);
    struct Case {
        SpecialMode mode;
        const char* intervals;
        bool taken;
    };
    const Case cases[] = {
        {SpecialMode::SelfCalibration, "5", false}, {SpecialMode::AssignedCalibration, "5", false},
        {SpecialMode::SelfCalibration, "4", true},  {SpecialMode::AssignedCalibration, "4", true},
        {SpecialMode::Normal, "50", true},          {SpecialMode::QuickWavescan, "50", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.intervals) + " intervals, mode " + std::to_string(static_cast<int>(c.mode)));
        SpecialAcquisition = {};
        SpecialView v;
        SpecialLoad(v);
        v.TextVolatileXIncrement = "5";
        // Each of the two volatile modes has an interval box of its own, so both get the number
        // and the case need not know which one is read.
        v.TextVolatileCountIntervals1 = v.TextVolatileCountIntervals2 = c.intervals;
        v.Mode = c.mode;
        op().boxes.clear();
        if (c.taken) {
            EXPECT_NO_THROW(SpecialSave(v));
            EXPECT_EQ(SpecialAcquisition.VolatileCountIntervals, std::stoi(c.intervals));
            continue;
        }
        EXPECT_THROW(SpecialSave(v), Abort);
        ASSERT_EQ(op().boxes.size(), 1u);
        EXPECT_EQ(op().boxes[0].title, "SpecialSave");
        EXPECT_NE(op().boxes[0].text.find(" On-Peak count time 0.4 s"), std::string::npos) << op().boxes[0].text;
        EXPECT_NE(op().boxes[0].text.find("counts 0.08 s in each of 5 intervals, less than the interface counts (at "
                                          "least 0.1 s) when an unknown is acquired"),
                  std::string::npos)
            << op().boxes[0].text;
        EXPECT_FALSE(SpecialAcquisition.SelfCalibrationVolatileFlag);
        EXPECT_FALSE(SpecialAcquisition.AssignedCalibrationVolatileFlag);
        // The record was emptied at the start of the case, so 0 means that the refused number was
        // not stored.
        EXPECT_EQ(SpecialAcquisition.VolatileCountIntervals, 0);
    }
}

// One position sample, "Basalt", holding what `assign` gives it.
void AssignToPositionSample(const std::function<void(PositionSampleRecord&)>& assign) {
    // A fresh position database is made at this path, so the sample added below is the only one
    // the check can find.
    Files.PositionDatabaseFile = Files.ProgramPath + "POSITION.MDB";
    PositionOpenNewFile();
    PositionSampleRecord p;
    p.Types = 2;
    p.Names = "Basalt";
    p.TakeOffs = 40;
    p.KiloVolts = 15;
    p.BeamCurrents = 20;
    p.BeamSizes = 1;
    // Runs after the plain values are set, so a case needs to give only the setup it assigns.
    assign(p);
    PositionAddSample(1, p);
}

// The next samples may be made from a pending sample, multiple or file
// setup (chosen through the dialog's Setups button or elsewhere), or from a
// setup assigned to a position sample, which the automation makes its new
// samples from: intervals one of them could not count are refused, naming
// it, and the options kept.
TEST_F(SpecialOptionsTest, IntervalsAPendingSetupCouldNotCountAreRefusedNamingIt) {
    test::Restore<ProgramDataState> data{ProgramData};
    test::Restore<RunOptionSet> options{RunOptions};
    ProgramData.MinimumCountTime = 0.1f;
    // A compile-time constant, which is why the lambdas below can use it without capturing it.
    constexpr std::int16_t kSetup = 3;
    SampleRecord setup = Row(kSetup);
    // 0.3 s in 5 intervals is 0.06 s each and too short; in 2 intervals it is 0.15 s and enough.
    setup.LastOnCountTime[1] = 0.3f;  // Si on the fixed spectrometer
    DataReplaceAddSample(1, kSetup, setup);
    // Starts with the colon because the description of the setup goes in front of it; the rest is
    // the same for all six ways of pending.
    const std::string refusal = ": Si ka On-Peak count time 0.3 s counts 0.06 s in each of 5 intervals, less than the "
                                "interface counts (at least 0.1 s) when an unknown is acquired";
    struct Case {
        const char* what;
        std::function<void()> pend;
        std::string named;
    };
    // Six ways to reach the same row 3: a sample setup, a multiple setup and a file setup, first
    // pending directly and then assigned to a position sample. The file setup names the open run
    // itself, so the element and times are the same in all cases.
    const Case cases[] = {
        {"sample setup", [] { RunOptions.SetupNumber = kSetup; }, "Sample setup " + SampleGetString(kSetup)},
        {"multiple setup",
         [] {
             RunOptions.MultipleSetupCount = 1;
             RunOptions.MultipleSetupNumbers = {kSetup};
         },
         "Multiple setup " + SampleGetString(kSetup)},
        {"file setup",
         [] {
             RunOptions.FileSetupName = Files.RunFileName;
             RunOptions.FileSetupNumber = kSetup;
         },
         "File setup " + Files.RunFileName + " (3)"},
        // Assigned to a position sample by the Automate window's "Sample
        // Setups" (mode 4) and "Multiple Setups" (mode 5), and a file setup.
        {"position sample's sample setup", [] { AssignToPositionSample([](PositionSampleRecord& p) { p.SetupNumbers = kSetup; }); },
         "Position sample Basalt, sample setup " + SampleGetString(kSetup)},
        {"position sample's multiple setups",
         [] {
             AssignToPositionSample([](PositionSampleRecord& p) {
                 p.MultipleSetupCount = 1;
                 p.MultipleSetupNumbers = {kSetup};
             });
         },
         "Position sample Basalt, multiple setup " + SampleGetString(kSetup)},
        {"position sample's file setup",
         [] {
             AssignToPositionSample([](PositionSampleRecord& p) {
                 p.FileSetupNames = Files.RunFileName;
                 p.FileSetupNumbers = kSetup;
             });
         },
         "Position sample Basalt, File setup " + Files.RunFileName + " (3)"},
    };
    const std::string run = Files.RunFileName;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* intervals : {"5", "2"}) {
            SpecialAcquisition = {};
            SpecialView v;
            SpecialLoad(v);
            RunOptions.MultipleSetupCount = 0;
            RunOptions.MultipleSetupNumbers.clear();
            // A position sample left from the case before would still carry its setup and be named
            // in the refusal instead of the one under test.
            std::filesystem::remove(PositionDatabaseFileName());
            // Has to follow the loading, because opening the dialog clears pending setups. Set
            // earlier, the setup would be gone before the save could check it.
            c.pend();
            v.TextVolatileXIncrement = "5";
            v.TextVolatileCountIntervals1 = intervals;
            v.Mode = SpecialMode::SelfCalibration;
            op().boxes.clear();
            // The same setup with fewer intervals is accepted, so the refusal depends on the split
            // time and not on a setup being pending.
            if (std::string(intervals) == "2") {
                EXPECT_NO_THROW(SpecialSave(v));
                EXPECT_TRUE(SpecialAcquisition.SelfCalibrationVolatileFlag);
                continue;
            }
            EXPECT_THROW(SpecialSave(v), Abort);
            ASSERT_EQ(op().boxes.size(), 1u);
            EXPECT_EQ(op().boxes[0].title, "SpecialSave");
            EXPECT_EQ(op().boxes[0].text, c.named + refusal);
            EXPECT_FALSE(SpecialAcquisition.SelfCalibrationVolatileFlag);
            EXPECT_EQ(SpecialAcquisition.VolatileCountIntervals, 0);
        }
    }
    // Looking into a file setup goes through the current run's path, which must be back once the
    // checks are done.
    EXPECT_EQ(Files.RunFileName, run);
}

// Saves one view in two modes in turn, which shows that choosing a mode clears the flag of the one
// before.
TEST_F(SpecialOptionsTest, OneModeIsSetAndSelfCalibrationStoresTheVolatileOption) {
    RunOptions.SetupNumber = 3;
    SpecialView v;
    SpecialLoad(v);
    EXPECT_EQ(RunOptions.SetupNumber, 0) << "the pending setups are cleared";
    // The default names take a prefix from the run's samples; the last test shows them without it
    // for a run that has none.
    EXPECT_EQ(v.TextName1, "Scan Volatile Assigned Calibration");
    EXPECT_EQ(v.TextName2, "Scan Quick Wavescan");
    EXPECT_EQ(v.TextQuickscanSpeed, "50");
    v.TextVolatileXIncrement = "5";
    v.Mode = SpecialMode::QuickWavescan;
    SpecialSave(v);
    EXPECT_TRUE(SpecialAcquisition.QuickWavescanFlag);
    v.Mode = SpecialMode::SelfCalibration;
    SpecialSave(v);
    EXPECT_FALSE(SpecialAcquisition.QuickWavescanFlag);
    EXPECT_TRUE(SpecialAcquisition.SelfCalibrationVolatileFlag);
    // Lowered in memory only. Reading the run brings it back as true, which shows that saving a
    // self calibration wrote the option to the run.
    RunOptions.UseVolElFlag = false;
    DataRun(1);
    EXPECT_TRUE(RunOptions.UseVolElFlag);
    // Reopened, the stored names stay.
    SpecialAcquisition.VolatileSampleName = "Mine";
    SpecialLoad(v);
    EXPECT_EQ(v.TextName1, "Mine");
    // The mode is not typed again: it is worked out from the stored flags when the dialog is
    // loaded.
    EXPECT_EQ(v.Mode, SpecialMode::SelfCalibration);
}

// Each value holds its own; each box changed alone stores into its own
// option and nothing else changes (the two increments above all).
TEST_F(SpecialOptionsTest, EachBoxStoresIntoItsOwnOption) {
    SpecialAcquisitionOptions& sp = SpecialAcquisition;
    // No two options share a value, so a box stored into the wrong option changes the text
    // compared below.
    sp.VolatileSampleName = "Volatile A";
    sp.VolatileCountIntervals = 7;
    sp.VolatileXIncrement = 11;
    sp.VolatileYIncrement = 13;
    // Marks the increments as already set, so loading shows 11 and 13 and does not fill them from
    // the settings.
    sp.VolatileIncrementsLoaded = true;
    sp.QuickWavescanSampleName = "Quick B";
    sp.QuickscanSpeed = 17.5f;
    sp.AssignedCalibrationVolatileFlag = true;  // the interval box of an assigned calibration
    // Reads the live options each time it is called and puts them in one line, so a single
    // comparison covers the changed option and the five that must stay.
    const auto stored = [&] {
        return sp.VolatileSampleName + " | " + std::to_string(sp.VolatileCountIntervals) + " | " +
               std::to_string(sp.VolatileXIncrement) + " | " + std::to_string(sp.VolatileYIncrement) + " | " +
               sp.QuickWavescanSampleName + " | " + StrPlain(sp.QuickscanSpeed);
    };
    struct Case {
        // The speed box remembers the stored speed it was filled with.
        std::variant<std::string SpecialView::*, ShownNumber SpecialView::*> box;
        const char* typed;
        std::string expected;
    };
    // The options are not reset between cases, so the expected lines build on one another:
    // "Volatile C" from the first case is still there in the last. The order of the cases
    // therefore matters.
    const Case cases[] = {
        {&SpecialView::TextName1, "Volatile C", "Volatile C | 7 | 11 | 13 | Quick B | 17.5"},
        {&SpecialView::TextVolatileCountIntervals2, "9", "Volatile C | 9 | 11 | 13 | Quick B | 17.5"},
        {&SpecialView::TextVolatileXIncrement, "21", "Volatile C | 9 | 21 | 13 | Quick B | 17.5"},
        {&SpecialView::TextVolatileYIncrement, "-23", "Volatile C | 9 | 21 | -23 | Quick B | 17.5"},
        {&SpecialView::TextName2, "Quick D", "Volatile C | 9 | 21 | -23 | Quick D | 17.5"},
        {&SpecialView::TextQuickscanSpeed, "27.5", "Volatile C | 9 | 21 | -23 | Quick D | 27.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // A new view is filled from the stored options, so the box typed into is the only one that
        // differs from them.
        SpecialView v;
        SpecialLoad(v);
        ASSERT_EQ(v.Mode, SpecialMode::AssignedCalibration);
        // The boxes have two types, plain text and a number that remembers how it was shown. The
        // visitor assigns the typed text through whichever member pointer the case holds.
        std::visit([&](auto box) { v.*box = c.typed; }, c.box);
        op().boxes.clear();
        ASSERT_NO_THROW(SpecialSave(v)) << (op().boxes.empty() ? "" : op().boxes.back().text);
        EXPECT_EQ(stored(), c.expected);
        EXPECT_TRUE(sp.AssignedCalibrationVolatileFlag);
    }
}

// With no last sample to take a name or count times from, loading must still work and give usable
// names.
TEST_F(SpecialOptionsTest, ARunWithoutSamplesGetsPlainDefaultNames) {
    OpenEmptyRun("EMPTY.MDB");
    SpecialView v;
    SpecialLoad(v);
    EXPECT_EQ(v.TextName1, "Volatile Assigned Calibration");
    EXPECT_EQ(v.TextName2, "Quick Wavescan");
}

}  // namespace
}  // namespace tarvelin
