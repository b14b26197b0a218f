// Each editor save that writes several tables of the run, refused at each of
// its tables while another command writes under the refusal's box: the box
// waits until the save is rolled back, the file stays as it was, the
// program holds what the file holds, and the window keeps the operator's
// edit, which a second OK stores.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "acquisition/acquire_sample.h"
#include "acquisition/element_properties.h"
#include "acquisition/acquisition_options.h"
#include "acquisition/beam_current.h"
#include "acquisition/new_sample.h"
#include "acquisition/count_times.h"
#include "acquisition/current_acquisition.h"
#include "acquisition/peak_editor.h"
#include "acquisition/acquire_sample.h"
#include "acquisition/pha_editor.h"
#include "database/sample_setups.h"
#include "setup/new_sample.h"
#include "setup/sample_setup_window.h"
#include "analysis/element_editor.h"
#include "app/tarv_form.h"
#include "base/empirical_values.h"
#include "base/main_form.h"
#include "base/window_registry.h"
#include "database/automation_setups.h"
#include "database/empirical_factors.h"
#include "positions/automate_options.h"
#include "setup/empirical_editor.h"
#include "setup/empirical_window.h"
#include "acquisition/peak_window.h"
#include "base/analysis_record.h"
#include "base/config_tables.h"
#include "base/errors.h"
#include "base/message_boxes.h"
#include "base/program_data.h"
#include "base/run_lists.h"
#include "base/settings.h"
#include "base/operator.h"
#include "base/operator_hold.h"
#include "base/text.h"
#include "database/current_parameters.h"
#include "database/engine.h"
#include "database/plain_sqlite.h"
#include "database/run_options.h"
#include "database/special_acquisition.h"
#include "database/transactions.h"
#include "editor_fixture.h"
#include "setup/special_options.h"
#include "support/record_difference.h"
#include "support/typed_inputs.h"

namespace tarvelin {
namespace {

constexpr const char* kTables[] = {"Run", "Current", "Sample", "Element", "Line", "Count", "Empirical", "MAN"};

// Every program value a save may change, whole, as it was when taken.
struct ProgramWhole {
    ProgramSettings settings = Settings;
    ProgramDataState data = ProgramData;
    RunOptionSet options = RunOptions;
    EMailOptions email = EMail;
    SpecialAcquisitionOptions special = SpecialAcquisition;
    std::unique_ptr<CurrentParameterArrays> current = std::make_unique<CurrentParameterArrays>(CurrentParameters);
    std::unique_ptr<SampleIndexTable> index = std::make_unique<SampleIndexTable>(SampleIndex);

    // Record by record, so that a difference names its record. Without
    // `wholeCurrent` the current parameters are left to the caller: a
    // command reads those of a channel the run has no row for as defaults.
    void ExpectHeld(const std::string& when, bool wholeCurrent = true) const {
        EXPECT_TRUE(settings == Settings) << "the settings " << when;
        EXPECT_TRUE(data == ProgramData) << "the program data " << when;
        EXPECT_TRUE(options == RunOptions) << "the run options " << when;
        EXPECT_TRUE(email == EMail) << "the e-mail options " << when;
        EXPECT_TRUE(special == SpecialAcquisition) << "the special options " << when;
        if (wholeCurrent) {
            EXPECT_TRUE(*current == CurrentParameters) << "the current parameters " << when;
        }
        EXPECT_TRUE(*index == SampleIndex) << "the sample index " << when;
    }
};

class RefusedSaves : public test::EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        PHAEditor = {};
        PeakEditor = {};
        previousDemo_ = SetDemoCountsProcedure(nullptr);
        Settings.FaradayCountTime = 2;
        RunOptions.UseBeamDriftCorrectionFlag = false;
        for (int c = 1; c <= sample.ChannelCount; ++c) {
            sample.LastOnCountTime[c] = 10;
            sample.LastHiCountTime[c] = sample.LastLoCountTime[c] = 5;
            sample.LastCountFactor[c] = 1;
            sample.LastMaxCount[c] = 100000000;
            sample.LastWaveCountTime[c] = sample.LastPeakCountTime[c] = sample.LastQuickCountTime[c] = 1;
        }
        DataReplaceAddSample(1, SampleIndex.NumberOfSamples, sample);
        CurrentUpdateCurrent(sample);
        DataCurrent(2, sample);  // the run holds the sample's parameters
        DataRun(2);
        DataGetMDBSample(SampleIndex.NumberOfSamples, stored);
    }
    void TearDown() override {
        op().onBox = nullptr;
        SetDemoCountsProcedure(previousDemo_);
        PHAEditor = {};
        PeakEditor = {};
        PeakWindow = {};
        EditorTest::TearDown();
    }

    // The rows of the tables a save writes, as the file holds them.
    std::string Tables() const {
        test::PlainSqlite file(Files.RunFileName);
        std::string out;
        for (const char* t : kTables) {
            out += std::string("[") + t + "]\n";
            for (const std::string& r : file.Rows(std::string("SELECT * FROM \"") + t + "\" ORDER BY rowid"))
                out += r + "\n";
        }
        return out;
    }

    // What the program holds of what the run holds, each value named.
    std::vector<std::string> ProgramValues() const {
        std::vector<std::string> values;
        for (const CurrentColumn& c : CurrentColumns())
            for (int i = 1; i <= stored.ChannelCount; ++i)
                std::visit(
                    [&](auto array) {
                        const auto& v = (CurrentParameters.*array)[i];
                        std::string text;
                        if constexpr (std::is_same_v<std::remove_cvref_t<decltype(v)>, std::string>)
                            text = v;
                        else
                            text = std::to_string(v);
                        values.push_back(std::string(c.Column) + "[" + std::to_string(i) + "]=" + text);
                    },
                    c.Array);
        RunOptionGlobals live = LiveRunOptionGlobals();
        for (const RunOptionColumn& c : RunOptionColumns())
            std::visit(
                [&](auto* field) {
                    std::string text;
                    if constexpr (std::is_same_v<decltype(field), std::string*>)
                        text = *field;
                    else
                        text = std::to_string(*field);
                    values.push_back(std::string(c.Column) + "=" + text);
                },
                c.Global(live));
        return values;
    }

    // The same values read afresh from the file; the program's are put back.
    std::vector<std::string> FileValues() {
        const auto current = std::make_unique<CurrentParameterArrays>(CurrentParameters);
        const ProgramSettings settings = Settings;
        const ProgramDataState data = ProgramData;
        const RunOptionSet options = RunOptions;
        DataCurrent(1, stored);
        DataRun(1);
        std::vector<std::string> values = ProgramValues();
        CurrentParameters = *current;
        Settings = settings;
        ProgramData = data;
        RunOptions = options;
        return values;
    }

    // Every insert and update of `table` refused, as a file another program
    // holds would refuse it; Allow lifts it.
    static void Refuse(const std::string& table) {
        test::PlainSqlite(Files.RunFileName)
            .Exec("CREATE TRIGGER refuseAdd BEFORE INSERT ON \"" + table +
                  "\" BEGIN SELECT RAISE(ABORT, 'locked'); END; CREATE TRIGGER refuseEdit BEFORE UPDATE ON \"" +
                  table + "\" BEGIN SELECT RAISE(ABORT, 'locked'); END; CREATE TRIGGER refuseDrop BEFORE DELETE ON \"" +
                  table + "\" BEGIN SELECT RAISE(ABORT, 'locked'); END");
    }
    static void Allow() {
        test::PlainSqlite(Files.RunFileName).Exec("DROP TRIGGER refuseAdd; DROP TRIGGER refuseEdit; DROP TRIGGER refuseDrop");
    }
    // The boxes shown, each as "title: text".
    std::vector<std::string> Shown() {
        std::vector<std::string> shown;
        for (const test::ShownBox& b : op().boxes) shown.push_back(b.title + ": " + b.text);
        return shown;
    }

    SampleRecord stored;  // the run's last sample as the file holds it

private:
    DemoCountsProcedure previousDemo_ = nullptr;
    test::Restore<CountTimesEditor> times_{CountTimes};
    test::Restore<AcquisitionOptionsEditor> options_{AcquisitionOptions};
};

struct Editor {
    const char* name;
    std::vector<const char*> tables;  // each table its save writes
    std::function<void()> edit;       // opens the window and makes the operator's edit
    std::function<void()> ok;         // the window's OK
    std::function<bool()> editKept;   // the window still shows the edit
    std::function<bool()> editStored; // the file holds the edit
    // The editor's working samples, which a refused OK leaves as the window
    // had them: a Cancel after it, or an OK of the window it was opened
    // from, then stores nothing of the refused save.
    std::vector<SampleRecord*> working = {};
};

TEST_F(RefusedSaves, ARefusedSaveIsReportedAfterItsRollbackAndLeavesFileAndProgramAlike) {
    const test::Restore<ElementEditorState> elementEditor{ElementEditor};
    const test::Restore<NewSampleState> newSample{NewSample};
    const test::Restore<SampleSetupWindowState> setupWindow{SampleSetupWindow};
    AnalysisRecord* analysis = new AnalysisRecord;
    SampleRecord other = sample;
    const auto storedValue = [](auto get) {
        SampleRecord s;
        DataGetMDBSample(SampleIndex.NumberOfSamples, s);
        return get(s);
    };
    const std::vector<Editor> editors = {
        {"Count Times",
         {"Run", "Current", "Sample", "Element"},
         [] {
             GetTimLoad();
             ASSERT_TRUE(GetTimSetTimLoadElement(1));
             CountTimes.Text = {"33", "5", "5", "1000000", "1", "1", "1", "1"};
             GetTimSetTimSaveAll();
             CountTimes.TextFaradayCountTime = "9";
         },
         [] { GetTimSave(); },
         [] { return Trim(CountTimes.Grid[1][4]) == "33.00" && CountTimes.TextFaradayCountTime == "9"; },
         [&] {
             return storedValue([](const SampleRecord& s) { return s.LastOnCountTime[1]; }) == 33 &&
                    Settings.FaradayCountTime == 9;
         },
         {&CountTimes.TimeSample, &CountTimes.TimeSample2}},
        {"Acquisition Options",
         {"Run", "Current", "Sample", "Element"},
         [] {
             GetOptLoad();
             ASSERT_TRUE(GetOptSetOptLoadElement(1));
             AcquisitionOptions.TextOrderNumber = "1";
             AcquisitionOptions.UnkBackgroundMAN = true;
             GetOptSetOptSave();
         },
         [] { GetOptSave(); },
         [] { return AcquisitionOptions.Grid[1][6] == "MAN"; },
         [&] {
             return storedValue([](const SampleRecord& s) { return s.BackgroundType[1]; }) == 1 &&
                    CurrentParameters.CurUnkBackgroundType[1] == 1;
         },
         {&AcquisitionOptions.OptWorkSample}},
        {"PHA",
         {"Current", "Sample", "Element"},
         [&] {
             GetPHALoad(*analysis, sample, other);
             ASSERT_TRUE(GetPHASetPHALoadElement(1));
             SetPHAForm& f = PHAEditor.Form;
             f.TextBaseline = "0.7";
             f.TextWindow = "4.5";
             f.TextGain = "32";
             f.TextBias = "1650";
             f.TextDeadTime = "2.5";
             GetPHASetPHASaveAll();
         },
         [] { GetPHASave(); },
         [] { return PHAEditor.Current.CurBaseline[1] == 0.7f; },
         [&] {
             return storedValue([](const SampleRecord& s) { return s.BaseLine[1]; }) == 0.7f &&
                    CurrentParameters.CurBaseline[1] == 0.7f;
         },
         {&PHAEditor.Sample}},
        {"Peak",
         {"Current", "Sample", "Element"},
         [] {
             GetPeakLoad();
             ASSERT_TRUE(GetPeakSetPeakLoadElement(1));
             SetPeakSpecText(kOnPeak, "48100");
             GetPeakSetPeakSave();
         },
         [] { GetPeakSaveAll(); },
         [] { return PeakEditor.Current.CurOnPeak[1] == 48100; },
         [&] {
             return storedValue([](const SampleRecord& s) { return s.OnPeak[1]; }) == 48100 &&
                    CurrentParameters.CurOnPeak[1] == 48100;
         },
         {&PeakEditor.Sample}},
        {"Peak Center",
         {"Run"},
         [] {
             PeakLoad();
             ASSERT_EQ(RunOptions.PeakCenterMethodFlag, 0);
         },
         [] { PeakSave(1, true, true, {}); },
         [] { return !PeakWindow.PeakMoveToOnPeaksFlag; },  // the window holds the choice, the session not yet
         [] {
             const RunOptionSet held = RunOptions;
             DataRun(1);
             const bool stored = RunOptions.PeakCenterMethodFlag == 1 && RunOptions.PeakCenterPreScanFlag;
             RunOptions = held;
             return stored && PeakWindow.PeakMoveToOnPeaksFlag;
         },
         {&PeakWindow.PeakSampleRecord}},
        // Chosen from the element grid (or a new sample's dialog), the setup
        // goes into the grid's sample and the sample being made only with
        // the save.
        {"Sample setup",
         {"Current", "Run"},
         [&] {
             // The program holds what the run holds, as the window finds it.
             DataCurrent(1, stored);
             Settings.DefaultKiloVolts = 25;
             DataRun(2);
             const auto editing = std::make_unique<SampleRecord>(stored);
             editing->KiloVolts = 25;
             editing->Names = "in the element grid";
             ElementEditor.ElementWorkSample = *editing;
             ElementEditor.ElementEditorSample = *editing;
             NewSample.NewWorkingSample = *editing;
             SampleSetupWindow = {};
             SampleSetupWindow.SetupSamMode = 2;
             SetupSampleLoad(*editing);
             ASSERT_FALSE(SampleSetupWindow.ListSetupSample.empty());
             SetupSampleClick(SampleSetupWindow.ListIndex);
         },
         [] { SetupSampleSave(); },
         [] { return SampleSetupWindow.ListIndex >= 0 && SampleSetupWindow.SetupSampleWorkSample.KiloVolts == 15; },
         [&] {
             const float fileKiloVolts = [] {
                 const ProgramSettings held = Settings;
                 DataRun(1);
                 const float value = Settings.DefaultKiloVolts;
                 Settings = held;
                 return value;
             }();
             return fileKiloVolts == 15 && Settings.DefaultKiloVolts == 15 &&
                    ElementEditor.ElementWorkSample.KiloVolts == 15 && NewSample.NewWorkingSample.KiloVolts == 15;
         },
         {&ElementEditor.ElementWorkSample, &ElementEditor.ElementEditorSample, &NewSample.NewWorkingSample,
          &SampleSetupWindow.SetupSampleWorkSample}},
    };
    // The run's last sample is also a sample setup.
    {
        SampleRecord setup = stored;
        std::int16_t setupRow = SampleIndex.NumberOfSamples;
        std::string description = "setup";
        DataSampleSetup(2, setupRow, description, setup);
    }
    for (const Editor& e : editors) {
        for (const char* table : e.tables) {
            SCOPED_TRACE(std::string(e.name) + ", " + table + " refused");
            ASSERT_NO_FATAL_FAILURE(e.edit());
            std::vector<std::unique_ptr<SampleRecord>> working;
            for (const SampleRecord* w : e.working) working.push_back(std::make_unique<SampleRecord>(*w));
            test::PlainSqlite(Files.RunFileName)
                .Exec(std::string("CREATE TRIGGER refuseAdd BEFORE INSERT ON \"") + table +
                      "\" BEGIN SELECT RAISE(ABORT, 'locked'); END; CREATE TRIGGER refuseEdit BEFORE UPDATE ON \"" +
                      table + "\" BEGIN SELECT RAISE(ABORT, 'locked'); END");
            const std::string before = Tables();
            const std::vector<std::string> held = FileValues();
            const ProgramWhole whole;
            op().boxes.clear();
            // While the refusal is shown the operator stores the run options
            // from elsewhere: the program's are the file's by then.
            std::vector<std::string> shownInside;
            bool wrote = false;
            op().onBox = [&](const test::ShownBox& b) {
                if (Transactions.TransactionPendingFlag != 0 || Workspace::Pending() || OperatorHeld())
                    shownInside.push_back(b.title + ": " + b.text);
                if (wrote) return;
                wrote = true;
                EXPECT_EQ(ProgramValues(), held) << "while the refusal is shown";
                whole.ExpectHeld("while the refusal is shown");
                EntryPoint("SecondWriter", [&] { DataRun(2); });
            };
            EXPECT_THROW(e.ok(), Abort);
            op().onBox = nullptr;
            EXPECT_TRUE(wrote) << "the refusal was shown";
            EXPECT_TRUE(shownInside.empty()) << shownInside.front();
            for (const test::ShownBox& b : op().boxes) EXPECT_NE(b.title, "TransactionBegin") << b.text;
            ASSERT_FALSE(op().boxes.empty());
            EXPECT_EQ(op().boxes.front().text, "locked in " + Files.RunFileName) << op().boxes.front().title;
            EXPECT_EQ(Tables(), before);
            EXPECT_EQ(ProgramValues(), held);
            whole.ExpectHeld("after the refusal");
            EXPECT_EQ(Transactions.TransactionPendingFlag, 0);
            for (std::size_t k = 0; k < working.size(); ++k)
                EXPECT_EQ(test::RecordDifference("working sample " + std::to_string(k + 1), *working[k],
                                                 *e.working[k]),
                          "");

            // The window still shows the edit; without the refusal it lands.
            EXPECT_TRUE(e.editKept());
            test::PlainSqlite(Files.RunFileName).Exec("DROP TRIGGER refuseAdd; DROP TRIGGER refuseEdit");
            op().boxes.clear();
            e.ok();
            EXPECT_TRUE(e.editStored());

            // The next case starts from the run as it was.
            RunOptions.PeakCenterMethodFlag = 0;
            RunOptions.PeakCenterPreScanFlag = false;
            PeakWindow = {};
            CurrentUpdateCurrent(sample);
            DataReplaceAddSample(1, SampleIndex.NumberOfSamples, sample);
            DataCurrent(2, sample);
            Settings.FaradayCountTime = 2;
            DataRun(2);
            DataGetMDBSample(SampleIndex.NumberOfSamples, stored);
        }
    }
    delete analysis;
}

// Special Options in each mode, the Run table refused: the self calibration
// writes the run options and, refused, leaves every program value as it was
// before the OK, its mode and intervals included; the other modes write
// nothing and land.
TEST_F(RefusedSaves, SpecialOptionsInEachModeLeaveTheProgramAsItWasWhenRefused) {
    const test::Restore<SpecialAcquisitionOptions> special{SpecialAcquisition};
    DataRun(1);
    RunOptions.UseVolElFlag = false;
    DataRun(2);
    for (const SpecialMode mode : {SpecialMode::Normal, SpecialMode::SelfCalibration,
                                   SpecialMode::AssignedCalibration, SpecialMode::QuickWavescan}) {
        SCOPED_TRACE("mode " + std::to_string(static_cast<int>(mode)));
        SpecialAcquisition = {};
        SpecialView view;
        SpecialLoad(view);
        view.Mode = mode;
        view.TextVolatileCountIntervals1 = view.TextVolatileCountIntervals2 = "4";
        view.TextVolatileXIncrement = "7";
        view.TextVolatileYIncrement = "-3";
        view.TextQuickscanSpeed = "25";
        test::PlainSqlite(Files.RunFileName)
            .Exec("CREATE TRIGGER refuseEdit BEFORE UPDATE ON \"Run\" BEGIN SELECT RAISE(ABORT, 'locked'); END");
        const std::string before = Tables();
        const ProgramWhole whole;
        op().boxes.clear();
        bool wrote = false;
        op().onBox = [&](const test::ShownBox&) {
            if (wrote) return;
            wrote = true;
            whole.ExpectHeld("while the refusal is shown");
            EntryPoint("SecondWriter", [&] { DataRun(2); });
        };
        if (mode == SpecialMode::SelfCalibration) {
            EXPECT_THROW(SpecialSave(view), Abort);
            EXPECT_TRUE(wrote) << "the refusal was shown";
            ASSERT_FALSE(op().boxes.empty());
            EXPECT_EQ(op().boxes.front().text, "locked in " + Files.RunFileName);
            whole.ExpectHeld("after the refusal");
            EXPECT_FALSE(SpecialAcquisition.SelfCalibrationVolatileFlag);
            EXPECT_NE(SpecialAcquisition.VolatileCountIntervals, 4);
            EXPECT_FALSE(RunOptions.UseVolElFlag);
        } else {
            SpecialSave(view);
            EXPECT_FALSE(wrote) << op().boxes.front().text;
            EXPECT_EQ(SpecialAcquisition.VolatileCountIntervals, 4);
            EXPECT_EQ(SpecialAcquisition.VolatileXIncrement, 7);
            EXPECT_EQ(SpecialAcquisition.VolatileYIncrement, -3);
            EXPECT_EQ(SpecialAcquisition.QuickWavescanFlag, mode == SpecialMode::QuickWavescan);
            EXPECT_EQ(SpecialAcquisition.AssignedCalibrationVolatileFlag, mode == SpecialMode::AssignedCalibration);
        }
        op().onBox = nullptr;
        EXPECT_EQ(Tables(), before);
        EXPECT_EQ(Transactions.TransactionPendingFlag, 0);
        test::PlainSqlite(Files.RunFileName).Exec("DROP TRIGGER refuseEdit");

        // Without the refusal the same OK lands.
        SpecialSave(view);
        EXPECT_EQ(SpecialAcquisition.SelfCalibrationVolatileFlag, mode == SpecialMode::SelfCalibration);
        EXPECT_EQ(SpecialAcquisition.VolatileCountIntervals, 4);
        DataRun(1);
        EXPECT_EQ(RunOptions.UseVolElFlag, mode == SpecialMode::SelfCalibration);
        RunOptions.UseVolElFlag = false;
        DataRun(2);
    }
}


// A scope that committed a save and then has a later write refused keeps
// what the commit stored and puts back only what came after it.
TEST_F(RefusedSaves, ARollbackAfterACommitInOneScopePutsBackOnlyWhatCameAfterIt) {
    Settings.DefaultKiloVolts = 15;
    DataRun(2);
    DataCurrent(1, stored);
    const float onPeak = CurrentParameters.CurOnPeak[1];
    Refuse("Current");
    op().boxes.clear();
    EXPECT_THROW(([&] {
                     const SaveScope scope;
                     Settings.DefaultKiloVolts = 20;
                     DataRun(2);
                     CurrentParameters.CurOnPeak[1] = 48123;
                     DataCurrent(2, stored);
                 })(),
                 Abort);
    EXPECT_EQ(Settings.DefaultKiloVolts, 20) << "the commit's value";
    EXPECT_EQ(CurrentParameters.CurOnPeak[1], onPeak) << "the refused value goes back";
    EXPECT_EQ(ProgramValues(), FileValues());
    EXPECT_EQ(Shown(), std::vector<std::string>{"DataCurrent: locked in " + Files.RunFileName});
    Allow();
    DataRun(1);
    EXPECT_EQ(Settings.DefaultKiloVolts, 20) << "the file keeps the commit";
}

// A save that adds standards to the run's list (a file setup brings the
// other run's) and is refused leaves the list as it was; committed, the
// list keeps them.
TEST_F(RefusedSaves, ARefusedSaveLeavesTheRunsStandardListAsItWas) {
    const auto list = std::make_unique<RunStandardTable>(RunStandardList);
    const auto addStandard = [] {
        const int n = ++RunStandardList.NumberOfStandards;
        RunStandardList.StandardNumbers[n] = 730;
        RunStandardList.StandardNames[n] = "Added by the save";
    };
    Refuse("Run");
    op().boxes.clear();
    EXPECT_THROW(([&] {
                     const SaveScope scope;
                     addStandard();
                     DataReplaceSamples({}, {DataRunWrite()});
                 })(),
                 Abort);
    EXPECT_TRUE(RunStandardList == *list);
    EXPECT_EQ(Shown(), std::vector<std::string>{"DataRun: locked in " + Files.RunFileName});
    Allow();
    {
        const SaveScope scope;
        addStandard();
        DataReplaceSamples({}, {DataRunWrite()});
    }
    ASSERT_EQ(RunStandardList.NumberOfStandards, list->NumberOfStandards + 1);
    EXPECT_EQ(RunStandardList.StandardNumbers[RunStandardList.NumberOfStandards], 730);
}

// Elements/Cations -> Element Properties: an APF typed away from 1 turns the
// run's APF option on. Refused, the editor's samples and the element tables
// are as before the OK, so that the window's Cancel and the editor's OK
// store nothing of it.
TEST_F(RefusedSaves, ARefusedElementPropertiesSavePutsTheEditorsSamplesBack) {
    RunOptions.UseAPFOption = 0;
    DataRun(2);
    // The fixture's channels carry no APF (0); a channel as the program
    // makes it has 1, from which 1.2 is typed away.
    stored.SpecifiedAreaPeakFactor[1] = 1;
    // From the analysis, whose grid shows the cations.
    const test::Restore<ElementEditorState> editorState{ElementEditor};
    ElementEditor.GetElmMode = 1;
    GetElmLoadList(stored);
    GetElmSetElmLoad(1, stored);
    GetElmSetElmLoadForm();
    const auto work = std::make_unique<SampleRecord>(ElementEditor.ElementWorkSample);
    const auto editor = std::make_unique<SampleRecord>(ElementEditor.ElementEditorSample);
    const auto gridRows = ElementEditor.GridRows;
    const auto tables = std::make_unique<ConfigTables>(tarvelin::Tables);
    ElementForm.SpecifiedAPF = "1.2";
    ElementForm.Cations = std::to_string(work->NumCat[1] + 1);
    Refuse("Run");
    op().boxes.clear();
    EXPECT_THROW(GetElmSetElmSaveElement(), Abort);
    EXPECT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(RunOptions.UseAPFOption, 0);
    // Each sample as it was before the OK.
    for (const auto& [held, before] : {std::pair{&ElementEditor.ElementWorkSample, work.get()},
                                       std::pair{&ElementEditor.ElementEditorSample, editor.get()}}) {
        EXPECT_EQ(held->SpecifiedAreaPeakFactor[1], before->SpecifiedAreaPeakFactor[1]);
        EXPECT_EQ(held->NumCat[1], before->NumCat[1]);
    }
    EXPECT_EQ(test::RecordDifference("the grid's sample", *work, ElementEditor.ElementWorkSample), "");
    EXPECT_EQ(test::RecordDifference("the editor's sample", *editor, ElementEditor.ElementEditorSample), "");
    EXPECT_EQ(ElementEditor.GridRows, gridRows) << "the grid shows the channel as it was";
    EXPECT_TRUE(tarvelin::Tables.ElementCations == tables->ElementCations);
    // Taken once the file takes it.
    Allow();
    ASSERT_NO_THROW(GetElmSetElmSaveElement());
    EXPECT_EQ(RunOptions.UseAPFOption, 1);
    EXPECT_EQ(ElementEditor.ElementWorkSample.SpecifiedAreaPeakFactor[1], 1.2f);
    EXPECT_EQ(ElementEditor.ElementWorkSample.NumCat[1], work->NumCat[1] + 1);
    EXPECT_EQ(ElementEditor.GridRows[1][4], std::to_string(work->NumCat[1] + 1));
}

// The element setup window opened for the sample about to be acquired
// brings the current parameters up to it, which fills an on-peak position
// not yet set: refused, the window's sample is as it was; once the file
// takes the parameters, the sample has the position.
TEST_F(RefusedSaves, ARefusedCurrentParameterStoreLeavesTheSampleItTookThemForAsItWas) {
    for (const char* f : {"XLINE.DAT", "XEDGE.DAT"}) CopyShippedFile(f);
    const test::Restore<ElementEditorState> editor{ElementEditor};
    ElementEditor.GetElmMode = 0;
    auto taking = std::make_unique<SampleRecord>(stored);
    taking->OnPeak[1] = 0;
    const auto before = std::make_unique<SampleRecord>(*taking);
    Refuse("Current");
    op().boxes.clear();
    EXPECT_THROW(GetElmStoreCurrent(*taking), Abort);
    EXPECT_EQ(Shown(), std::vector<std::string>{"DataCurrent: locked in " + Files.RunFileName});
    EXPECT_EQ(test::RecordDifference("the sample", *before, *taking), "");
    Allow();
    GetElmStoreCurrent(*taking);
    EXPECT_NE(taking->OnPeak[1], 0);
    EXPECT_EQ(CurrentParameters.CurOnPeak[1], taking->OnPeak[1]);
}

// A sample another command adds while the refusal's box is up stays in the
// index and the run: the scope has put back before the box.
TEST_F(RefusedSaves, ASampleAddedUnderTheRefusalsBoxIsKept) {
    const std::int16_t samples = SampleIndex.NumberOfSamples;
    Refuse("Current");
    op().boxes.clear();
    bool added = false;
    op().onBox = [&](const test::ShownBox&) {
        if (std::exchange(added, true)) return;
        EXPECT_FALSE(OperatorHeld()) << "the box waits for the scope";
        EXPECT_EQ(SampleIndex.NumberOfSamples, samples);
        EXPECT_EQ(Settings.DefaultKiloVolts, 15);
        EntryPoint("SecondWriter", [&] {
            SampleRecord other = sample;
            other.Names = "added under the box";
            DataMakeNewSample(2, other);
            DataReplaceAddSample(0, SampleIndex.NumberOfSamples, other);
        });
    };
    Settings.DefaultKiloVolts = 15;
    DataRun(2);
    EXPECT_THROW(([&] {
                     const SaveScope scope;
                     Settings.DefaultKiloVolts = 25;
                     DataReplaceSamples({}, {DataRunWrite(), DataCurrentWrite(stored)});
                 })(),
                 Abort);
    op().onBox = nullptr;
    ASSERT_TRUE(added);
    EXPECT_EQ(SampleIndex.NumberOfSamples, samples + 1);
    EXPECT_EQ(SampleIndex.SampleNames[samples + 1], "added under the box");
    EXPECT_EQ(Settings.DefaultKiloVolts, 15);
    Allow();
    SampleRecord last;
    DataGetMDBSample(static_cast<std::int16_t>(samples + 1), last);
    EXPECT_EQ(last.Names, "added under the box");
}

// Every menu command and editor that writes the run, refused at each table
// it writes: the file is as it was, every program value and tick as the
// file holds it, and one box names the refusal after the rollback. Without
// the refusal the same command lands.
TEST_F(RefusedSaves, EveryWriterRefusedAtEachOfItsTablesLeavesFileAndProgramAsTheFileHolds) {
    for (const char* f : {"XLINE.DAT", "XEDGE.DAT", "STANDARD.MDB"}) CopyShippedFile(f);
    const test::Restore<ProgramDataState> data{ProgramData};
    ProgramData.StandardDatabaseFile = folder() + "STANDARD.MDB";
    const test::Restore<AutomationSetupOptions> automation{AutomationSetups};
    const test::Restore<EmpiricalValueLists> empirical{EmpValues};
    const test::Restore<EmpEditorState> empEditor{EmpEditor};
    const test::Restore<ElementEditorState> elementEditor{ElementEditor};
    const ElementListDialog previousList = SetElementListDialog([] {
        // The operator adds Ti ka on spectrometer 2 and presses OK.
        SampleRecord& w = ElementEditor.ElementWorkSample;
        const int c = w.ChannelCount + 1;
        w.Symbol[c] = "Ti";
        w.Xray[c] = "ka";
        w.Motor[c] = 2;
        w.Crystal[c] = "PET";
        w.Crystal2d[c] = 8.742f;
        w.NumCat[c] = 1;
        w.NumOxd[c] = 2;
        GetElmSaveAll();
        return true;
    });
    RegisterWindow("FormEMP", [] {
        EmpEditor = {};
        EmpEditor.Emitters[1] = 5;
        EmpEditor.Xrays[1] = 1;
        EmpEditor.Absorbers[1] = 26;
        EmpEditor.Values[1] = 123.5f;
        Flags.CancelFlag = false;
    });
    const auto manTick = [] { return MainForm.menuAnalyticalMANUseOffPeakElementsForMANFitChecked; };
    const auto fileRun = [](auto get) {
        const RunOptionSet held = RunOptions;
        const ProgramSettings settings = Settings;
        const ProgramDataState data = ProgramData;
        DataRun(1);
        const auto value = get();
        RunOptions = held;
        Settings = settings;
        ProgramData = data;
        return value;
    };
    const std::int16_t row = SampleIndex.NumberOfSamples;
    // The file's current parameters of the last sample's first channel.
    const auto fileOnCountTime = [&] {
        const auto held = std::make_unique<CurrentParameterArrays>(CurrentParameters);
        DataCurrent(1, stored);
        const float value = CurrentParameters.CurOnCountTime[1];
        CurrentParameters = *held;
        return value;
    };
    // The run's last sample is a sample setup; the run's defaults and
    // current parameters are then other than its own.
    {
        SampleRecord setup = stored;
        std::int16_t setupRow = row;
        std::string description = "setup";
        DataSampleSetup(2, setupRow, description, setup);
    }
    const auto otherDefaultsAndTimes = [&] {
        Settings.DefaultKiloVolts = 25;
        DataRun(2);
        CurrentParameters.CurOnCountTime[1] = 77;
        DataCurrent(2, stored);
    };
    // Another run, a copy of this one with other run options, MAN
    // assignments and empirical MACs, as the file setup of a new sample.
    const std::string otherRun = folder() + "OTHER.MDB";
    std::filesystem::copy_file(Files.RunFileName, otherRun);
    test::PlainSqlite(otherRun).Exec(
        "UPDATE Run SET DefaultKilovolts = 22; "
        "INSERT INTO MAN (MANSymbol, MANXray, MANMotor, MANCrystal, MANLinearFitOrder, MANAbsCorFlag, MANStdAssign) "
        "VALUES ('" + stored.Symbol[1] + "', '" + stored.Xray[1] + "', " + std::to_string(stored.Motor[1]) + ", '" +
        stored.Crystal[1] + "', 2, 0, 12); "
        "INSERT INTO Empirical (EmpType, EmpEmitter, EmpXray, EmpAbsorber, EmpValue, EmpString) "
        "VALUES (1, 26, 1, 14, 321.5, 'from the file setup')");
    const test::Restore<RunOptionSet> pending{RunOptions};
    struct Writer {
        const char* name;
        std::vector<const char*> tables;
        std::function<void()> run;
        std::function<bool()> landed;
        std::function<void()> prepare = {};  // the run as the command finds it
    };
    const std::vector<Writer> writers = {
        {"MAN off-peak fit toggle",
         {"Run"},
         [] { TarvFormMANUseOffPeakElementsForMANFit(); },
         [&] { return manTick() && RunOptions.UseOffPeakElementsForMANFlag &&
                      fileRun([] { return RunOptions.UseOffPeakElementsForMANFlag; }); }},
        {"Empirical MACs",
         {"Run", "Empirical"},
         [] { TarvFormEmpiricalMACs(); },
         [&] {
             EmpValues = {};
             DataMACAPF(1, EmpiricalKind::MAC);
             return EmpValues.EmpMACValues[1] == 123.5f && fileRun([] { return RunOptions.UseMACFlag; });
         }},
        {"Automate options",
         {"Run"},
         [] {
             AutomateFields f = AutomateLoadFields();
             f.IncrementX = "7";
             f.IncrementY = "9";
             f.UseConfirm = false;
             // The automation's own options, which last while the program
             // runs and the file does not hold.
             f.UseFilamentStandby = true;
             f.ConfirmAllPositionsInSample = true;
             f.CombineMultipleSampleSetups = true;
             AutomateSave(f);
         },
         [&] {
             return Settings.IncrementXForAdditionalPoints == 7 && Settings.IncrementYForReStandardizations == 9 &&
                    !fileRun([] { return RunOptions.UseConfirmDuringAcquisition; }) &&
                    AutomationSetups.UseFilamentStandbyAfterwardsFlag &&
                    AutomationSetups.ConfirmAllPositionsInSample && AutomationSetups.CombineMultipleSampleSetups;
         },
         [] {
             AutomationSetups.UseFilamentStandbyAfterwardsFlag = false;
             AutomationSetups.ConfirmAllPositionsInSample = false;
             AutomationSetups.CombineMultipleSampleSetups = false;
         }},
        {"Nominal beam",
         {"Run"},
         [] { AcquireSaveNominal("NominalBeamTest", "default", 55); },
         [&] { return fileRun([] { return ProgramData.NominalBeam; }) == 55; }},
        {"Acquisition element grid OK",
         {"Current", "Sample", "Element"},
         [&] {
             SampleRecord working;
             AcquireChangeElements(working);
         },
         [&] {
             SampleRecord s;
             DataGetMDBSample(row, s);
             return s.ChannelCount == 4 && s.Symbol[4] == "Ti";
         }},
        {"New Sample",
         {"Current", "Sample", "Element"},
         [] {
             SampleRecord s;
             NewMakeNewSample(2, 0, "made new", "", s);
         },
         [&] { return SampleIndex.NumberOfSamples == row + 1 && SampleIndex.SampleNames[row + 1] == "made new"; }},
        {"Current parameters taken from a sample",
         {"Current"},
         [&] {
             SampleRecord s = stored;
             CurrentUpdateCurrent(s);
         },
         [&] { return fileOnCountTime() == 10 && CurrentParameters.CurOnCountTime[1] == 10; },
         otherDefaultsAndTimes},
        {"Sample setup OK",
         {"Current", "Run"},
         [] {
             SampleSetupWindow = {};
             SampleSetupWindow.SetupSamMode = 2;
             SampleRecord prepared;
             SetupSampleLoad(prepared);
             SetupSampleClick(SampleSetupWindow.ListIndex);
             SetupSampleSave();
         },
         [&] {
             return fileOnCountTime() == 10 && Settings.DefaultKiloVolts == 15 &&
                    fileRun([] { return Settings.DefaultKiloVolts; }) == 15;
         },
         otherDefaultsAndTimes},
        {"File setup applied for a new sample",
         {"Current", "MAN", "Run", "Empirical", "Sample"},
         [] {
             SampleRecord s;
             NewMakeNewSample(2, 0, "from the file setup", "", s);
         },
         [&] {
             EmpValues = {};
             DataMACAPF(1, EmpiricalKind::MAC);
             return SampleIndex.SampleNames[SampleIndex.NumberOfSamples] == "from the file setup" &&
                    fileRun([] { return Settings.DefaultKiloVolts; }) == 22 && Settings.DefaultKiloVolts == 22 &&
                    !fileRun([] { return Settings.AutoAnalyzeFlag; }) && EmpValues.EmpMACValues[1] == 321.5f &&
                    test::PlainSqlite(Files.RunFileName).Rows("SELECT MANStdAssign FROM MAN") ==
                        std::vector<std::string>{"12"};
         },
         [&] {
             RunOptions.FileSetupName = otherRun;
             RunOptions.FileSetupNumber = row;
         }},
    };
    for (const Writer& w : writers) {
        for (const char* table : w.tables) {
            SCOPED_TRACE(std::string(w.name) + ", " + table + " refused");
            if (w.prepare) w.prepare();
            // The program holds what the file holds, as a command finds it.
            DataRun(1);
            DataCurrent(1, stored);
            MainForm.menuAnalyticalMANUseOffPeakElementsForMANFitChecked = RunOptions.UseOffPeakElementsForMANFlag;
            Refuse(table);
            const std::string before = Tables();
            const std::vector<std::string> held = FileValues();
            const ProgramWhole whole;
            const AutomationSetupOptions setups = AutomationSetups;
            const auto empValues = std::make_unique<EmpiricalValueLists>(EmpValues);
            const bool tick = manTick();
            op().boxes.clear();
            EXPECT_THROW(w.run(), Abort);
            EXPECT_EQ(Tables(), before);
            EXPECT_EQ(ProgramValues(), held);
            whole.ExpectHeld("after the refusal", false);
            EXPECT_TRUE(AutomationSetups == setups) << "the automation options";
            EXPECT_TRUE(EmpValues == *empValues) << "the empirical values";
            EXPECT_EQ(manTick(), tick);
            EXPECT_EQ(manTick(), RunOptions.UseOffPeakElementsForMANFlag);
            EXPECT_EQ(Shown().size(), 1u) << ::testing::PrintToString(Shown());
            if (!op().boxes.empty()) {
                EXPECT_EQ(op().boxes.back().text, "locked in " + Files.RunFileName);
            }
            EXPECT_EQ(Transactions.TransactionPendingFlag, 0);
            EXPECT_FALSE(OperatorHeld());
            Allow();
        }
        op().boxes.clear();
        if (w.prepare) w.prepare();
        DataCurrent(1, stored);
        SCOPED_TRACE(std::string(w.name) + " without a refusal");
        EXPECT_NO_THROW(w.run()) << ::testing::PrintToString(Shown());
        EXPECT_TRUE(w.landed());
    }
    SetElementListDialog(previousList);
    RegisterWindow("FormEMP", {});
}

}  // namespace
}  // namespace tarvelin
