// The PHA editor: the dialog's checks, the rows it sends and stores, the
// scaler defaults of the list window's OK, the steps of the distribution and
// the state the distribution leaves the simulated instrument in however it
// ends.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/channel_lookups.h"
#include "acquisition/current_acquisition.h"
#include "acquisition/acquire_sample.h"
#include "acquisition/pha_editor.h"
#include "base/analysis_record.h"
#include "base/errors.h"
#include "base/hardware_lookups.h"
#include "base/log.h"
#include "base/progress.h"
#include "base/sample_conditions.h"
#include "base/text.h"
#include "database/current_parameters.h"
#include "database/sample_rows.h"
#include "instrument/demo/demo.h"
#include "setup/new_sample.h"
#include "setup/peak_save.h"
#include "editor_fixture.h"
#include "support/typed_inputs.h"

namespace tarvelin {
namespace {

// Drives the PHA editor against the simulated instrument and checks what it shows, refuses, sends
// and stores. The fixture loads a sample into the global PHAEditor. A test then fills the dialog's
// form for a row, saves it with GetPHASetPHASave or GetPHASetPHASaveAll, and may go on to the
// distribution or to GetPHASave, the list window's OK. What was sent is read back from the debug
// log, and what was stored from the current parameters, the scaler tables and the sample in the
// database. Settings, Tables, Flags and Log are shared globals, so the looping tests set what they
// depend on again for each case.
int demoLoads = 0;
// Takes the place of the simulator's own counts procedure and ignores its arguments. Only the
// number of calls matters, since the grid test reads it to see that loading the editor prepared
// the simulator once.
void CountDemoLoad(std::int16_t, AnalysisRecord&, SampleRecord&, SampleRecord&, const DemoComposition*) {
    ++demoLoads;
}

// Shared ground of the tests: a loaded editor, hooks that record demo loads and plots, and helpers
// to open a dialog and read back the settings sent. GetPHALoad runs last in SetUp because the
// flags, the hooks and the current parameters have to be in place before it.
class PHAEditorTest : public test::EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        PHAEditor = {};
        // Hooked in before GetPHALoad, which is what triggers the demo load. The procedure found
        // here is kept so that TearDown can put it back.
        previousDemo_ = SetDemoCountsProcedure(&CountDemoLoad);
        // The hook captures this fixture, so TearDown has to take it out again before the fixture
        // is destroyed.
        previousPlot_ = SetPHAPlotHook([this](const PHAPlotData& p) { plots.push_back(p); });
        // Zeroed after the base class has set up and before GetPHALoad, so that only the editor's
        // own load is counted.
        demoLoads = 0;
        Settings.PHAHardwarePresent = true;
        Settings.WriteOnlyPHAHardware = false;
        Settings.PHAHardwareType = 0;
        Settings.PHACountTime = 0.5f;
        Settings.PHAIntervals = 5;
        RunOptions.UseAutomatedPHAControlFlag = true;
        // Sent() finds its lines in the debug trace. Without this flag it would have nothing to
        // read, and checks that nothing was sent would prove nothing.
        Flags.DebugMode = true;
        Log = {};
        analysis_ = std::make_unique<AnalysisRecord>();
        CurrentUpdateCurrent(sample);  // the run's current parameters: the sample's settings
        other_ = sample;
        GetPHALoad(*analysis_, sample, other_);
    }
    // Puts back the two hooks before the base class tears down, and clears the global editor,
    // flags and log so that the next test does not start from this one's state. GoogleTest runs it
    // after a failed assertion too.
    void TearDown() override {
        SetDemoCountsProcedure(previousDemo_);
        SetPHAPlotHook(previousPlot_);
        PHAEditor = {};
        Flags.DebugMode = false;
        Flags.AbortFlag = false;
        Log = {};
        EditorTest::TearDown();
    }

    // Opens the dialog of `row` with valid values.
    void Open(int row) {
        // A failed ASSERT in a helper returns from the helper only, not from the test that called
        // it, so the test carries on with the form as it was.
        ASSERT_TRUE(GetPHASetPHALoadElement(row));
        // These values differ from the sample's own, for example gain 64 against 32, so a save
        // shows. The count time and intervals boxes are left as the load filled them, which means
        // they follow Settings at the time of opening.
        SetPHAForm& f = PHAEditor.Form;
        f.TextBaseline = "1";
        f.TextWindow = "8";
        f.TextGain = "64";
        f.TextBias = "1700";
        f.TextDeadTime = "3";
    }

    // The PHA settings sent, as the debug log traces them.
    std::vector<std::string> Sent(const std::string& start = "Setting scaler") const {
        // Trace lines may be in the operator's log window, waiting to go there, or still in the
        // buffer, so the three texts are searched as one. The result covers everything since the
        // log was last cleared, which is why tests compare its size before and after a step.
        std::vector<std::string> lines;
        const std::string text = const_cast<PHAEditorTest*>(this)->op().logWindow + Log.WindowPending + Log.LogBuffer;
        std::size_t at = 0;
        while ((at = text.find(start, at)) != std::string::npos) {
            // A line ends at its carriage return. If the last one has none, end is npos: substr
            // then takes the rest of the text, and the next find from npos ends the loop.
            const std::size_t end = text.find('\r', at);
            lines.push_back(text.substr(at, end - at));
            at = end;
        }
        return lines;
    }
    // Builds the line expected in the log for one scaler. It formats with the same Str as the rest
    // of the text work, so blanks in front of numbers have to agree too. The dead time is in
    // seconds here: 3 typed in the box is 3e-6.
    static std::string Trace(int scaler, float b, float w, float g, float bias, int mode, float dt) {
        return "Setting scaler " + Str(scaler) + " PHA (BWGBMD): " + Str(b) + Str(w) + Str(g) + Str(bias) + " " +
               Str(mode) + Str(dt);
    }

    // One entry for each call of the plot hook. It grows over a test, so looping tests clear it
    // before they count.
    std::vector<PHAPlotData> plots;

private:
    DemoCountsProcedure previousDemo_ = nullptr;
    PHAPlotHook previousPlot_;
    std::unique_ptr<AnalysisRecord> analysis_;
    SampleRecord other_;
    // Built from RunOptions together with the fixture, before SetUp switches on automated PHA
    // control. TearDown does not put that option back itself.
    test::Restore<RunOptionSet> options_{RunOptions};
};

TEST_F(PHAEditorTest, TheGridShowsEveryChannel) {
    EXPECT_EQ(demoLoads, 1) << "the simulator prepares its intensities";
    const auto& g = PHAEditor.Grid;
    // Row 0 holds the headings and rows 1 to 3 the sample's three channels, so a grid row has the
    // same number as its channel.
    ASSERT_EQ(g.size(), 4u);
    EXPECT_EQ(g[0][6], "Inte/Diff");
    EXPECT_EQ(g[0][12], "Det. Mode");
    EXPECT_EQ(g[1][1], "Fe ka");
    // Cells are padded to line up in their column, hence the Trim before the comparison.
    EXPECT_EQ(Trim(g[1][4]), ".50");
    EXPECT_EQ(g[1][6], "INTE");
    EXPECT_EQ(Trim(g[1][8]), "1650.");
    EXPECT_EQ(Trim(g[1][9]), "2.50") << "dead time in microseconds";
}

TEST_F(PHAEditorTest, TheDialogChecksEachItemBeforeStoringAny) {
    // One change to an otherwise valid form. The title is compared only when a refusal is
    // expected, as an accepted case shows no box to compare it with.
    struct Case {
        const char* what;
        std::function<void(SetPHAForm&)> edit;
        std::string title, refusal;  // refusal empty: accepted
    };
    // The title of the box tells which step refused. The boxes of a single channel are checked
    // under the first name, the count time and intervals, which belong to the whole distribution,
    // under the second.
    const std::string element = "GetPHASetPHASaveElement", save = "GetPHASetPHASave";
    const Case cases[] = {
        // The ranges the instrument layer sets a PHA in, ends included; the
        // upper ends pass the voltage-range question only without PHA
        // hardware to ask about.
        {"baseline 0", [](SetPHAForm& f) { f.TextBaseline = "0"; }, element, ""},
        {"baseline 15",
         [](SetPHAForm& f) {
             Settings.PHAHardwarePresent = false;
             f.TextBaseline = "15";
         },
         element, ""},
        {"baseline 15.01", [](SetPHAForm& f) { f.TextBaseline = "15.01"; }, element,
         "Invalid Fe ka PHA baseline (15.01 must be between 0 and 15)"},
        {"window 0", [](SetPHAForm& f) { f.TextWindow = "0"; }, element, ""},
        {"window 15.01", [](SetPHAForm& f) { f.TextWindow = "15.01"; }, element,
         "Invalid Fe ka PHA window (15.01 must be between 0 and 15)"},
        {"gain 0", [](SetPHAForm& f) { f.TextGain = "0"; }, element, ""},
        {"gain 1000", [](SetPHAForm& f) { f.TextGain = "1000"; }, element, ""},
        {"gain 1000.5", [](SetPHAForm& f) { f.TextGain = "1000.5"; }, element,
         "Invalid Fe ka PHA gain (1000.5 must be between 0 and 1000)"},
        {"bias 0", [](SetPHAForm& f) { f.TextBias = "0"; }, element, ""},
        {"bias 2000", [](SetPHAForm& f) { f.TextBias = "2000"; }, element, ""},
        {"bias -1", [](SetPHAForm& f) { f.TextBias = "-1"; }, element,
         "Invalid Fe ka PHA bias (-1 must be between 0 and 2000)"},
        {"dead time 0", [](SetPHAForm& f) { f.TextDeadTime = "0"; }, element, ""},
        {"dead time 15", [](SetPHAForm& f) { f.TextDeadTime = "15"; }, element, ""},
        {"dead time 99", [](SetPHAForm& f) { f.TextDeadTime = "99"; }, element, ""},
        {"dead time 99.01", [](SetPHAForm& f) { f.TextDeadTime = "99.01"; }, element,
         "Invalid Fe ka Deadtime (99.01 must be between 0 and 99)"},
        {"count time 0", [](SetPHAForm& f) { f.TextCountTime = "0"; }, save,
         "Invalid PHA count time (0 must be between 0.1 and 1000)"},
        {"intervals 4", [](SetPHAForm& f) { f.TextIntervals = "4"; }, save,
         "Invalid PHA intervals (4 must be between 5 and 500)"},
        {"intervals 500", [](SetPHAForm& f) { f.TextIntervals = "500"; }, save, ""},
        {"a slit the spectrometer lacks, after a new count time",
         [](SetPHAForm& f) {
             // The new count time of 7 is valid in itself. It must still not reach Settings,
             // because the slit is refused: the loop checks that the count time is 0.5 afterwards,
             // which holds only if storing waits until every check has passed.
             Settings.DetectorSlitSizePresent = true;
             f.TextCountTime = "7";
             f.ComboSlitSize = "Medium";
         },
         element, "Slit size Medium is not valid for this spectrometer, try a different slit size"},
        {"a slit typed in another case is the slit of the list",
         [](SetPHAForm& f) {
             Settings.DetectorSlitSizePresent = true;
             // Blanks around the name and a different case must both be ignored for this to match
             // the entry Wide.
             f.ComboSlitSize = " wide ";
         },
         element, ""},
    };
    // The lists are indexed by scaler, not by channel. Channel 1, Fe, is on scaler 2, so its names
    // go under 2.
    Tables.NumberOfSlitSizes[2] = 2;
    Tables.SlitSizeStrings[2][1] = "Narrow";
    Tables.SlitSizeStrings[2][2] = "Wide";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cases change these settings from within their edit, so each starts again from the same
        // ones. Otherwise the hardware switched off for baseline 15 would stay off for the cases
        // after it.
        Settings.DetectorSlitSizePresent = false;
        Settings.PHAHardwarePresent = true;
        Settings.PHACountTime = 0.5f;
        Settings.PHAIntervals = 5;
        // Marks the stored gain. Every form holds some other gain, 64 unless the case edits it, so
        // 32 after the save means that nothing was stored and any other value that the form was.
        PHAEditor.Current.CurGain[1] = 32;
        Open(1);
        // The edit runs after the dialog is open, so a setting it changes, such as the slit size
        // flag, affects the save but not the loading of the form.
        c.edit(PHAEditor.Form);
        const std::size_t sent = Sent().size();
        if (c.refusal.empty()) {
            // An unexpected Abort is turned into a failure that quotes the operator's box. Left
            // uncaught it would end the test and skip the remaining cases.
            try {
                GetPHASetPHASaveAll();
            } catch (const Abort&) {
                ADD_FAILURE() << LastBox().title << ": " << LastBox().text;
            }
            EXPECT_EQ(Sent().size(), sent + 1);
            EXPECT_NE(PHAEditor.Current.CurGain[1], 32);
        } else {
            EXPECT_THROW(GetPHASetPHASaveAll(), Abort);
            EXPECT_EQ(LastBox().title, c.title);
            EXPECT_EQ(LastBox().text, c.refusal);
            EXPECT_EQ(Sent().size(), sent) << "nothing sent";
            EXPECT_FLOAT_EQ(PHAEditor.Current.CurGain[1], 32) << "nothing stored";
            EXPECT_FLOAT_EQ(Settings.PHACountTime, 0.5f);
        }
    }
    Settings.DetectorSlitSizePresent = false;
    Settings.PHAHardwarePresent = true;
    Open(1);
    // The box takes microseconds and the setting is kept in seconds, so 99 has to arrive as
    // 0.000099.
    PHAEditor.Form.TextDeadTime = "99";
    GetPHASetPHASaveAll();
    EXPECT_FLOAT_EQ(PHAEditor.Current.CurDeadTime[1], 0.000099f);
}

// A setting another editor stored at an end of its range opens in the
// dialog as a value the dialog takes back: changing only the gain saves.
TEST_F(PHAEditorTest, SettingsAnotherEditorStoredAtAnEndSaveAgain) {
    struct Case {
        const char* what;
        float baseline, deadTime, bias;
        // The text expected in the bias box, point included: 1650 is shown as 1650. with its
        // point, while 0 is shown without one.
        const char* biasShown;
    };
    const Case cases[] = {
        {"dead time 15 us", 0.5f, 15e-6f, 1650, "1650."},
        {"dead time 0", 0.5f, 0, 1650, "1650."},
        {"baseline 0", 0, 2.5e-6f, 1650, "1650."},
        // The bias pattern writes 0 as its point alone: the box shows 0.
        {"bias 0", 0.5f, 2.5e-6f, 0, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PHAEditor.Current.CurBaseline[1] = c.baseline;
        PHAEditor.Current.CurDeadTime[1] = c.deadTime;
        PHAEditor.Current.CurBias[1] = c.bias;
        // Loads the form directly instead of through Open, which would write its own valid values
        // over the very texts that are to be taken back.
        ASSERT_TRUE(GetPHASetPHALoadElement(1));
        EXPECT_EQ(PHAEditor.Form.TextBias, c.biasShown);
        PHAEditor.Form.TextGain = "70";
        try {
            GetPHASetPHASaveAll();
        } catch (const Abort&) {
            ADD_FAILURE() << LastBox().title << ": " << LastBox().text;
        }
        EXPECT_FLOAT_EQ(PHAEditor.Current.CurGain[1], 70);
        EXPECT_FLOAT_EQ(PHAEditor.Current.CurBaseline[1], c.baseline);
        // The dead time goes from seconds to text in microseconds and back, so its last digits may
        // move. The tolerance of 1e-12 s is a millionth of a microsecond.
        EXPECT_NEAR(PHAEditor.Current.CurDeadTime[1], c.deadTime, 1e-12);
        EXPECT_FLOAT_EQ(PHAEditor.Current.CurBias[1], c.bias);
    }
}

// Every box of the dialog reads the whole text: what it cannot take is
// refused naming the box and its range, and neither sent nor stored.
TEST_F(PHAEditorTest, EveryBoxRefusesWhatItCannotTake) {
    // Joins all seven settings of the dialog into one text. A refused entry must leave this text
    // unchanged, which also catches a value that was stored into a neighbouring field.
    const auto stored = [] {
        const CurrentParameterArrays& c = PHAEditor.Current;
        return StrPlain(c.CurBaseline[1]) + " " + StrPlain(c.CurWindow[1]) + " " + StrPlain(c.CurGain[1]) + " " +
               StrPlain(c.CurBias[1]) + " " + StrPlain(c.CurDeadTime[1]) + " " + StrPlain(Settings.PHACountTime) + " " +
               StrPlain(static_cast<int>(Settings.PHAIntervals));
    };
    struct Box {
        const char* name;
        // A pointer to the form's member, so that one loop can type into any of the seven boxes.
        ShownNumber SetPHAForm::*text;
        double low, high;
        bool lowOpen;
        // Reads the stored setting back in the unit of its box, to be compared directly with the
        // number typed. For the dead time that means seconds times 1e6.
        std::function<double()> value;
    };
    const CurrentParameterArrays& c = PHAEditor.Current;
    const Box boxes[] = {
        {"PHA baseline", &SetPHAForm::TextBaseline, 0, 15, false, [&] { return c.CurBaseline[1]; }},
        {"PHA window", &SetPHAForm::TextWindow, 0, 15, false, [&] { return c.CurWindow[1]; }},
        {"PHA gain", &SetPHAForm::TextGain, 0, 1000, false, [&] { return c.CurGain[1]; }},
        {"PHA bias", &SetPHAForm::TextBias, 0, 2000, false, [&] { return c.CurBias[1]; }},
        {"Deadtime", &SetPHAForm::TextDeadTime, 0, 99, false, [&] { return c.CurDeadTime[1] * 1e6; }},
        {"PHA count time", &SetPHAForm::TextCountTime, 0.1, 1000, false, [] { return Settings.PHACountTime; }},
        {"PHA intervals", &SetPHAForm::TextIntervals, 5, 500, false, [] { return Settings.PHAIntervals; }},
    };
    for (const Box& b : boxes) {
        // Has to read as the editor writes it in its refusal, for the count time between 0.1 and
        // 1000.
        const std::string range = "between " + StrPlain(b.low) + " and " + StrPlain(b.high);
        test::ExpectTypedInputs(op(),
                                {.name = b.name, .range = range, .low = b.low, .high = b.high, .lowOpen = b.lowOpen},
                                {.type =
                                     [&](const std::string& text) {
                                         // Reopens the dialog for each text, so that a refused one
                                         // left in a box does not spoil the next attempt.
                                         Open(1);
                                         PHAEditor.Form.TextCountTime = "2";
                                         PHAEditor.Form.TextIntervals = "20";
                                         // Typed last, since the box under test may be the count
                                         // time or the intervals, which the two lines before have
                                         // just filled with valid values.
                                         PHAEditor.Form.*b.text = text;
                                     },
                                 .ok = [] { GetPHASetPHASaveAll(); },
                                 .stored = stored,
                                 .value = b.value});
    }
}

TEST_F(PHAEditorTest, SelectedRowsGoEachToTheirOwnScalerOrNoneDoes) {
    // Both have to be set before Open, because the caption and the buttons are decided when the
    // form is loaded. Entry 0 of Selected stands for the heading row, so channels 1 and 2 are
    // selected and channel 3 is not.
    PHAEditor.CheckUpdateSelectedElements = true;
    PHAEditor.Selected = {false, true, true, false};
    Open(1);
    EXPECT_EQ(PHAEditor.Form.PHAFrameCaption, "Enter PHA Properties For Selected Elements");
    EXPECT_FALSE(PHAEditor.Form.CommandSetPHA);
    EXPECT_FALSE(PHAEditor.Form.CommandMoveOnPeak);
    // A slit named on scaler 2 only: the second row is refused, the first
    // is not sent either.
    Settings.DetectorSlitSizePresent = true;
    Tables.NumberOfSlitSizes[2] = Tables.NumberOfSlitSizes[3] = 1;
    Tables.SlitSizeStrings[2][1] = "Narrow";
    Tables.SlitSizeStrings[3][1] = "Wide";
    // Valid for channel 1 on scaler 2, whose list has Narrow, but not for channel 2 on scaler 3,
    // which has only Wide. The first row passes its own check and must still wait for the second.
    PHAEditor.Form.ComboSlitSize = "narrow";
    EXPECT_THROW(GetPHASetPHASaveAll(), Abort);
    EXPECT_TRUE(Sent().empty());
    EXPECT_FLOAT_EQ(PHAEditor.Current.CurGain[1], 32);
    // With no slit sizes to check, the same form, still holding the values from Open, is accepted
    // for both rows.
    Settings.DetectorSlitSizePresent = false;
    GetPHASetPHASaveAll();
    const float dt = 3e-6f;
    // Compares the whole list, so it also proves that there is one line for each selected row, in
    // channel order, and none left from the refused attempt.
    EXPECT_EQ(Sent(), (std::vector<std::string>{Trace(2, 1, 8, 64, 1700, 0, dt), Trace(3, 1, 8, 64, 1700, 0, dt)}));
    EXPECT_FLOAT_EQ(PHAEditor.Current.CurGain[2], 64);
    EXPECT_FLOAT_EQ(PHAEditor.Current.CurGain[3], 32) << "the unselected row";
    // The grid is refreshed by the save, so the list window shows the new gain without being
    // loaded again.
    EXPECT_EQ(Trim(PHAEditor.Grid[2][7]), "64.00");
}

TEST_F(PHAEditorTest, AFixedChannelOpensWithoutMoveOnPeak) {
    // Channel 3, Si, is the fixed one. Its PHA can still be set, as that needs no movement of the
    // spectrometer.
    Open(3);
    EXPECT_FALSE(PHAEditor.Form.CommandMoveOnPeak);
    EXPECT_TRUE(PHAEditor.Form.CommandSetPHA);
    EXPECT_EQ(PHAEditor.Form.PHAFrameCaption, "Enter PHA Properties For: Si ka");
}

TEST_F(PHAEditorTest, DistributionSteps) {
    struct Case {
        const char* what;
        float baseline, window;
        // With type 1 the window is an upper level, with type 0 a width. Both cases describe the
        // same band from 1 to 9 V, cut into 4 steps of 2 V: type 1 gives windows that end at 3, 5,
        // 7 and 9, type 0 gives a width of 2 at each level.
        int type, n;
        std::vector<float> levels, windows;
    };
    const Case cases[] = {
        {"upper level", 1, 9, 1, 4, {1, 3, 5, 7}, {3, 5, 7, 9}},
        {"width", 1, 8, 0, 4, {1, 3, 5, 7}, {2, 2, 2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto steps = PHADistributionSteps(c.baseline, c.window, c.type, c.n);
        std::vector<float> levels, windows;
        for (const PHAScanStep& s : steps) levels.push_back(s.Level), windows.push_back(s.Window);
        // Exact comparison is right here because steps of 2 have no rounding in binary.
        EXPECT_EQ(levels, c.levels);
        EXPECT_EQ(windows, c.windows);
    }
    // Steps no binary fraction holds keep every point and end on the window.
    for (int n : {3, 7, 10, 30, 49, 500}) {
        SCOPED_TRACE(n);
        // From 0.1 to 0.7 in n steps, such as 0.06 for 10, rounding adds up. A scan that ran until
        // it passed the upper level could gain or lose a point, so both the number of steps and
        // the end of the last one are checked.
        const auto steps = PHADistributionSteps(0.1f, 0.7f, 1, n);
        ASSERT_EQ(steps.size(), static_cast<std::size_t>(n));
        EXPECT_NEAR(steps.back().Window, 0.7f, 1e-6f);
    }
}

TEST_F(PHAEditorTest, TheDistributionLeavesTheInstrumentAsFound) {
    // One way for a distribution to end. An empty box on a failing case means that no message may
    // appear at all, as when the operator stopped it himself.
    struct Case {
        const char* what;
        std::function<void()> arrange;
        bool succeeds;
        std::string box;  // the failure's message, if any
        bool refusedAtStart = false;  // before anything is sent
    };
    // Counted through a reference by the hook of the stopped case. That hook is cleared when the
    // next case begins, so it never outlives this variable.
    int passes = 0;
    const Case cases[] = {
        {"measured", [] {}, true, ""},
        {"a count without count time", [] { Settings.PHACountTime = 0; }, false,
         "Fe ka PHA count time 0 s, less than the interface counts (at least 0.01 s)", true},
        {"stopped", [&] { onPump = [&] {
             // The hook is set only after the dialog has been saved, so the five calls are counted
             // from the start of the distribution itself.
             if (++passes == 5) Flags.AbortFlag = true;
         }; },
         false, ""},
        {"cancelled in its progress window", [&] { op().onProgressLabel = [](ProgressWindow w, const std::string& text) {
             // Cancels at the third of five levels, when the scan has already sent baselines other
             // than the channel's own.
             if (text.find("level 3 of") != std::string::npos) StatusFormCancel(w);
         }; },
         false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Settings.PHACountTime = 0.5f;
        Settings.PHAIntervals = 5;
        Flags.AbortFlag = false;
        onPump = nullptr;
        op().onProgressLabel = nullptr;
        plots.clear();
        // The log and the operator's log window are cleared together, since Sent() reads both and
        // the checks below look for the last line of each kind.
        Log = {};
        op().logWindow.clear();
        Open(1);
        GetPHASetPHASave();  // the channel's own settings: baseline 1, window 8
        // Runs after the save because the dialog would itself refuse a count time of 0, being
        // below 0.1. Set directly, it reaches the distribution and tests the check made there.
        c.arrange();
        const std::size_t boxes = op().boxes.size();
        const std::size_t sent = Sent().size();
        // The whole log is compared as well as the scaler lines, so that any other traced step,
        // such as moving the faraday cup, would show too.
        const std::string logBefore = op().logWindow + Log.WindowPending + Log.LogBuffer;
        if (c.refusedAtStart) {
            EXPECT_THROW(GetPHAGetPHADistribution(), Abort);
            EXPECT_TRUE(plots.empty());
            EXPECT_EQ(LastBox().title, "GetPHAGetPHADistribution");
            EXPECT_NE(LastBox().text.find(c.box), std::string::npos) << LastBox().text;
            EXPECT_EQ(Sent().size(), sent);
            EXPECT_EQ(op().logWindow + Log.WindowPending + Log.LogBuffer, logBefore) << "nothing sent";
            // Nothing was started, so there are no lines about counters or the faraday cup, which
            // the checks below require.
            continue;
        }
        if (c.succeeds) {
            const PHADistribution d = GetPHAGetPHADistribution();
            // Baseline 1 and width 8 in 5 intervals give steps of 8 / 5 = 1.6 V: 1, 2.6, 4.2, 5.8
            // and 7.4.
            EXPECT_EQ(d.Levels, (std::vector<float>{1, 2.6f, 4.2f, 5.8f, 7.4f}));
            ASSERT_EQ(plots.size(), 1u);
            EXPECT_EQ(plots[0].X, d.Levels);
            EXPECT_EQ(plots[0].Y, d.Rates);
        } else {
            EXPECT_THROW(GetPHAGetPHADistribution(), Abort);
            EXPECT_TRUE(plots.empty());
            // Stopping and cancelling are the operator's own doing, so the distribution ends with
            // Abort but adds no box.
            if (c.box.empty())
                EXPECT_EQ(op().boxes.size(), boxes);
            else
                EXPECT_EQ(LastBox().text, c.box);
        }
        Flags.AbortFlag = false;
        EXPECT_FALSE(Instrument.BeamOn) << "beam blanked again";
        const std::string log = op().logWindow + Log.WindowPending + Log.LogBuffer;
        // Takes the last line of each kind, as only the final state counts.
        const std::size_t stopped = log.rfind("All counters stopped"), in = log.rfind("Inserting faraday");
        ASSERT_NE(stopped, std::string::npos);
        ASSERT_NE(in, std::string::npos);
        // The cup must have gone in after it was last taken out. Finding an insertion alone would
        // not show that the beam ended up covered.
        EXPECT_GT(in, log.rfind("Removing faraday"));
        // The scan sends its own baseline and window for each level, so the last line sent has to
        // be the channel's settings again: baseline 1 and window 8.
        EXPECT_EQ(Sent().back(), Trace(2, 1, 8, 64, 1700, 0, 3e-6f)) << "the channel's own PHA back";
        const SetPHAForm& f = PHAEditor.Form;
        EXPECT_TRUE(f.CommandSetPHA && f.CommandGetPHA && f.CommandGraphPHA) << "buttons back";
        EXPECT_EQ(op().hourglassDepth, 0);
        EXPECT_FALSE(op().status.visible) << "the progress window gone";
    }
    // The last case leaves its hook set, and no further case follows to clear it.
    op().onProgressLabel = nullptr;
}

// The distribution counts each level for the PHA count time, often half a
// minute in all: its progress window says how far it is.
TEST_F(PHAEditorTest, TheDistributionShowsHowFarItIs) {
    Open(1);
    GetPHASetPHASave();
    // Forgets earlier labels and openings, so that those counted below belong to this
    // distribution.
    op().status = {};
    GetPHAGetPHADistribution();
    EXPECT_EQ(op().status.labels, (std::vector<std::string>{
                                      "PHA distribution of Fe ka: level 1 of 5 (baseline 1 V)",
                                      "PHA distribution of Fe ka: level 2 of 5 (baseline 2.6 V)",
                                      "PHA distribution of Fe ka: level 3 of 5 (baseline 4.2 V)",
                                      "PHA distribution of Fe ka: level 4 of 5 (baseline 5.8 V)",
                                      "PHA distribution of Fe ka: level 5 of 5 (baseline 7.4 V)",
                                  }));
    // The window is opened once and relabelled for each level, not opened again every time.
    EXPECT_EQ(op().status.shown, 1);
    EXPECT_FALSE(op().status.visible);
}

// A channel's distribution is counted at the conditions the channel is
// acquired at: in a combined-conditions sample its own (Cr at 20 kV and
// 10 nA while the sample holds 15 kV and 20 nA), in any other sample the
// sample's, whatever its channels hold.
TEST_F(PHAEditorTest, TheDistributionCountsAtTheChannelsOwnConditions) {
    struct Case {
        const char* what;
        bool combined;
        int row;
        float kilovolts, current;
    };
    const Case cases[] = {
        {"Cr of a combined sample", true, 2, 20, 10},
        {"Fe of a combined sample", true, 1, 15, 20},
        {"Cr of an ordinary sample", false, 2, 15, 20},
    };
    Settings.OperatingVoltagePresent = true;
    Settings.BeamCurrentPresent = true;
    // No waiting for the simulated instrument to settle, which would only slow the test down.
    Settings.KilovoltChangeDelay = 0;
    Settings.BeamCurrentChangeDelay = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SampleRecord s = sample;
        // Gives every channel the sample's conditions first, so that after the next lines Cr is
        // the one channel that differs.
        SampleConditionsToChannels(s);
        s.CombinedConditionsFlag = c.combined;
        // Set in the ordinary sample as well. There the combined flag is off, so these values must
        // be ignored and the sample's 15 kV and 20 nA used.
        s.KiloVoltsArray[2] = 20;
        s.BeamCurrentArray[2] = 10;
        SampleRecord other = s;
        const auto analysis = std::make_unique<AnalysisRecord>();
        // Loads the editor again with this case's sample in place of the one from SetUp.
        GetPHALoad(*analysis, s, other);
        // Neither 5 kV nor 1 nA is expected in any case, so finding the right values afterwards
        // proves that the distribution set them.
        Demo.DemoInstrumentState.KiloVolts = 5;
        Demo.DemoInstrumentState.BeamCurrent = 1;
        Open(c.row);
        GetPHASetPHASave();
        GetPHAGetPHADistribution();
        // Read after the distribution has ended: unlike the PHA, the conditions stay at those the
        // channel was counted at.
        EXPECT_EQ(Demo.DemoInstrumentState.KiloVolts, c.kilovolts);
        EXPECT_EQ(Demo.DemoInstrumentState.BeamCurrent, c.current);
    }
}

// The distribution sends the conditions of the one channel it scans: of a
// combined-conditions sample, Cr at 150 kV is refused when Cr is scanned,
// disabled or not, naming the channel, the value and the range, before
// anything is sent; Fe is scanned at its own 15 kV whatever Cr holds.
TEST_F(PHAEditorTest, TheDistributionChecksTheConditionsOfTheChannelItScansAndNoOther) {
    const struct Case {
        const char* what;
        int row;
        bool disabled;
        bool refused;
    } cases[] = {
        {"Cr scanned", 2, false, true},
        {"Cr scanned, its acquisition disabled", 2, true, true},
        {"Fe scanned", 1, false, false},
    };
    Settings.OperatingVoltagePresent = true;
    Settings.KilovoltChangeDelay = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SampleRecord s = sample;
        SampleConditionsToChannels(s);
        s.CombinedConditionsFlag = true;
        // Above the upper limit of 100 kV named in the refusal. Only Cr, channel 2, holds it.
        s.KiloVoltsArray[2] = 150;
        s.DisableAcqFlag[2] = c.disabled ? 1 : 0;
        SampleRecord other = s;
        const auto analysis = std::make_unique<AnalysisRecord>();
        GetPHALoad(*analysis, s, other);
        Demo.DemoInstrumentState.KiloVolts = 5;
        Open(c.row);
        // Saving the PHA settings does not look at the conditions, so this succeeds for Cr as
        // well, and the refusal comes from the distribution.
        GetPHASetPHASave();
        plots.clear();
        // Both counts are taken after the save, which sends a line of its own.
        const std::size_t boxes = op().boxes.size();
        const std::size_t sent = Sent().size();
        if (!c.refused) {
            GetPHAGetPHADistribution();
            // Cr's 150 kV does not stand in the way, and the kilovolts have moved from 5 to Fe's
            // 15.
            EXPECT_EQ(Demo.DemoInstrumentState.KiloVolts, 15);
            EXPECT_EQ(plots.size(), 1u);
            EXPECT_EQ(op().boxes.size(), boxes);
            continue;
        }
        EXPECT_THROW(GetPHAGetPHADistribution(), Abort);
        EXPECT_TRUE(plots.empty());
        EXPECT_EQ(Sent().size(), sent);
        // Still the value set before the call, so the check comes before the conditions are sent,
        // not only before the PHA.
        EXPECT_EQ(Demo.DemoInstrumentState.KiloVolts, 5);
        // Exactly one new box, which makes sure that the box read below belongs to this refusal
        // and not to an earlier case.
        ASSERT_EQ(op().boxes.size(), boxes + 1);
        EXPECT_EQ(LastBox().title, "GetPHAGetPHADistribution");
        EXPECT_NE(LastBox().text.find("channel 2 (Cr ka) holds kilovolts 150 kV, which the instrument cannot be set "
                                      "to (must be between 1 and 100)"),
                  std::string::npos)
            << LastBox().text;
    }
}

TEST_F(PHAEditorTest, ThePlotNamesTheChannelAndItsSettings) {
    Open(1);
    GetPHASetPHASave();
    // A hand-made distribution of two levels and two rates is enough, as only the titles are
    // checked. The crystal, gain and bias in the graph title have to come from the sample and the
    // settings saved just before.
    const PHAPlotData p = GetPHAPlotData({{1, 2}, {10, 20}}, 1, PHAEditor.Sample);
    EXPECT_EQ(p.Caption, "PHA Distribution Plot");
    EXPECT_EQ(p.XTitle, "Volts");
    EXPECT_EQ(p.YTitle, "Fe Counts");
    EXPECT_EQ(p.GraphTitle, "LIF Gain 64 Bias 1700");
}

TEST_F(PHAEditorTest, AMeasuredSampleKeepsItsSettingsAndTheNoteIsAlwaysShown) {
    // Gives the last sample data, which is what makes the save keep its stored settings.
    MeasureLastSample();
    // The note about the next new sample must appear even while automation is running, so the flag
    // is on during the save only.
    Flags.AutomateInProgress = true;
    // Written straight into the editor's current parameters, as if a dialog had been saved before
    // the list window's OK.
    PHAEditor.Current.CurGain[1] = 99;
    Log = {};
    GetPHASave();
    Flags.AutomateInProgress = false;
    EXPECT_NE(Log.LogBuffer.find("GetPHASave: " + SampleGetString(SampleIndex.NumberOfSamples) +
                                 " has data; its PHA settings were kept"),
              std::string::npos)
        << Log.LogBuffer;
    EXPECT_TRUE(NewSample.CurrentParametersChangedFlag);
    EXPECT_EQ(LastBox().title, "GetPHASave");
    EXPECT_EQ(LastBox().text, "New parameters will take effect on the next new sample that is started");
    SampleRecord stored;
    // Read back from the database, not from a record in memory, to see what was really stored: the
    // gain the sample was measured with.
    DataGetMDBSample(SampleIndex.NumberOfSamples, stored);
    EXPECT_FLOAT_EQ(stored.Gain[1], 32);
    EXPECT_FLOAT_EQ(Tables.ScalerGains[2], 99) << "the scaler defaults change all the same";
}

TEST_F(PHAEditorTest, TheListOKMakesEachChannelTheDefaultOfItsScaler) {
    // A last sample with two channels on spectrometer 1 of different bias.
    SampleRecord s = LastSample();
    s.Names = "two on one";
    // Becomes channel 4. Like channel 1 it is on spectrometer 1, so both feed the defaults of
    // scaler 2.
    AddChannel(s, "Mn", 1, 1, "LIF");
    s.OnPeak[4] = 52000;
    DataMakeNewSample(2, s);
    DataReplaceAddSample(0, SampleIndex.NumberOfSamples, s);
    SampleRecord other = s;
    AnalysisRecord* analysis = new AnalysisRecord;
    GetPHALoad(*analysis, s, other);
    delete analysis;
    Settings.DetectorSlitSizePresent = true;
    Tables.NumberOfSlitSizes[2] = 2;
    Tables.SlitSizeStrings[2][1] = "Narrow";
    Tables.SlitSizeStrings[2][2] = "Wide";
    PHAEditor.Current.CurBias[1] = 1600;
    PHAEditor.Current.CurBias[4] = 1750;
    PHAEditor.Current.CurDetectorSlitSize[1] = "Wide";
    // Not on the list of scaler 2, so it gives no index to store as a default.
    PHAEditor.Current.CurDetectorSlitSize[4] = "Unknown";
    PHAEditor.Current.CurInteDiffMode[4] = -1;
    // Starts at Narrow, so that the 2 expected at the end can only come from channel 1's Wide.
    // Channel 4 comes later but has no valid name, and must leave that 2 alone.
    Tables.DefaultSlitSizeIndexes[2] = 1;
    GetPHASave();
    // Channels are taken in order, so scaler 2 first gets 1600 from channel 1 and then 1750 from
    // channel 4.
    EXPECT_FLOAT_EQ(Tables.ScalerBiases[2], 1750) << "the later channel on the scaler wins";
    EXPECT_FLOAT_EQ(Tables.ScalerBiases[3], 1650);
    EXPECT_EQ(Tables.DefaultSlitSizeIndexes[2], 2) << "a name not on the list keeps the earlier index";
    EXPECT_EQ(Tables.ScalerInteDiffModes[2], -1);
    SampleRecord stored;
    DataGetMDBSample(SampleIndex.NumberOfSamples, stored);
    EXPECT_FLOAT_EQ(stored.Bias[4], 1750) << "a sample without data takes the settings";
    // The last box here comes from GetPHACheckPHA, not from the note about the next new sample
    // that a sample with data gets.
    EXPECT_EQ(LastBox().title, "GetPHACheckPHA");
}

// Every setting of every channel holds its own value, and each channel its
// own scaler with its own slit and mode names; each box changed alone on the
// first, a middle and the last channel, then the list window's OK, changes
// that setting of that channel in the current parameters, in the stored
// sample and in the defaults of that channel's scaler, and nothing else; the
// count time and intervals of the distribution are the run's own.
TEST_F(PHAEditorTest, EachBoxStoresIntoItsOwnFieldOfItsOwnChannel) {
    constexpr int kChannels = 3;
    // The order is relied on: names is indexed by it, and kFields at the end is the number of
    // fields. The three fields from SlitSize on are the ones chosen from lists.
    enum Field { Baseline, Window, Gain, Bias, DeadTime, Mode, SlitSize, SlitPosition, DetectorMode, kFields };
    const char* names[kFields] = {"baseline", "window", "gain",      "bias",         "dead time",
                                  "inte/diff", "slit size", "slit position", "detector mode"};
    Settings.DetectorSlitSizePresent = Settings.DetectorSlitPositionPresent = Settings.DetectorModePresent = true;
    // Each scaler its own names, none shared by two scalers or two lists.
    for (int k = 1; k <= 3; ++k) {
        Tables.NumberOfSlitSizes[k] = Tables.NumberOfSlitPositions[k] = Tables.NumberOfDetectorModes[k] = 3;
        for (int j = 1; j <= 3; ++j) {
            // Scaler and position in the list, for example Size 2.3. A name taken from the wrong
            // scaler or the wrong list can then not be found, and shows as index 0.
            const std::string tag = std::to_string(k) + "." + std::to_string(j);
            Tables.SlitSizeStrings[k][j] = "Size " + tag;
            Tables.SlitPositionStrings[k][j] = "Position " + tag;
            Tables.DetectorModeStrings[k][j] = "Mode " + tag;
        }
    }
    const auto scaler = [](int i) { return RealTimeGetScalerNumber(static_cast<std::int16_t>(i), PHAEditor.Sample); };
    // A list's entry as its index on the channel's own scaler: a name of
    // another scaler is 0.
    const auto index = [&](int i, const std::string& name, int field) -> double {
        const std::int16_t k = scaler(i);
        switch (field) {
            case SlitSize: return MiscGetSlitSizeIndex(k, name);
            case SlitPosition: return MiscGetSlitPositionIndex(k, name);
            default: return MiscGetDetectorModeIndex(k, name);
        }
    };
    const auto current = [&](int f, int i) -> double {
        // Reads the run's CurrentParameters, not the editor's own copy, so a value appears here
        // only once GetPHASave has passed it on.
        const CurrentParameterArrays& c = CurrentParameters;
        switch (f) {
            case Baseline: return c.CurBaseline[i];
            case Window: return c.CurWindow[i];
            case Gain: return c.CurGain[i];
            case Bias: return c.CurBias[i];
            // All three readers give the dead time in microseconds and list entries as indexes, so
            // one table of expected numbers serves them all.
            case DeadTime: return c.CurDeadTime[i] * 1e6;
            case Mode: return c.CurInteDiffMode[i];
            case SlitSize: return index(i, c.CurDetectorSlitSize[i], f);
            case SlitPosition: return index(i, c.CurDetectorSlitPosition[i], f);
            default: return index(i, c.CurDetectorMode[i], f);
        }
    };
    const auto stored = [&](const SampleRecord& s, int f, int i) -> double {
        switch (f) {
            case Baseline: return s.BaseLine[i];
            case Window: return s.Window[i];
            case Gain: return s.Gain[i];
            case Bias: return s.Bias[i];
            case DeadTime: return s.DeadTime[i] * 1e6;
            case Mode: return s.InteDiffMode[i];
            case SlitSize: return index(i, s.DetectorSlitSize[i], f);
            case SlitPosition: return index(i, s.DetectorSlitPosition[i], f);
            default: return index(i, s.DetectorMode[i], f);
        }
    };
    const auto scalerDefault = [&](int f, int i) -> double {
        const ConfigTables& t = Tables;
        // The defaults are kept by scaler, so the channel's scaler is looked up first. The three
        // channels are on three different scalers, so none overwrites another's defaults.
        const std::int16_t k = scaler(i);
        switch (f) {
            case Baseline: return t.ScalerBaselines[k];
            case Window: return t.ScalerWindows[k];
            case Gain: return t.ScalerGains[k];
            case Bias: return t.ScalerBiases[k];
            case DeadTime: return t.ScalerDeadTimes[k] * 1e6;
            case Mode: return t.ScalerInteDiffModes[k];
            case SlitSize: return t.DefaultSlitSizeIndexes[k];
            case SlitPosition: return t.DefaultSlitPositionIndexes[k];
            default: return t.DefaultDetectorModeIndexes[k];
        }
    };
    // The starting values, and the one each box is changed to; no two alike
    // in two fields or two channels.
    const auto start = [](int f, int i) -> double {
        switch (f) {
            // For channel 2 the formulas give baseline 2.25, window 6, gain 56, bias 1620 and dead
            // time 5.5, so a value stored into the wrong field or channel stands out.
            case Baseline: return 1.25 + 0.5 * i;
            case Window: return 5.5 + 0.25 * i;
            case Gain: return 40 + 8 * i;
            case Bias: return 1600 + 10 * i;
            case DeadTime: return 3.5 + i;
            case Mode: return i == 2 ? -1 : 0;
            default: return 1;  // the first name of the channel's own scaler
        }
    };
    const auto changed = [](int f, int i, double was) -> double {
        switch (f) {
            case Baseline: return 10 + 0.5 * i;
            case Window: return 12 + 0.25 * i;
            case Gain: return 200 + 8 * i;
            case Bias: return 1800 + 10 * i;
            case DeadTime: return 20 + i;
            // The mode has only two values, so it is flipped from what it was. The other fields
            // get a fixed new value within the range of their box.
            case Mode: return was != 0 ? 0 : -1;
            default: return 3;
        }
    };
    const auto name = [&](int f, int i, double at) {
        // Turns a list index into the name on the channel's own scaler. Meant for the three list
        // fields only: any other field would fall through to the detector modes.
        const std::int16_t k = scaler(i);
        const auto j = static_cast<int>(at);
        return f == SlitSize ? Tables.SlitSizeStrings[k][j]
                             : f == SlitPosition ? Tables.SlitPositionStrings[k][j] : Tables.DetectorModeStrings[k][j];
    };
    const auto put = [&](int f, int i, double v) {
        // Writes into the editor's own parameters in their stored units, past the dialog, hence
        // the dead time divided into seconds.
        CurrentParameterArrays& c = PHAEditor.Current;
        switch (f) {
            case Baseline: c.CurBaseline[i] = static_cast<float>(v); break;
            case Window: c.CurWindow[i] = static_cast<float>(v); break;
            case Gain: c.CurGain[i] = static_cast<float>(v); break;
            case Bias: c.CurBias[i] = static_cast<float>(v); break;
            case DeadTime: c.CurDeadTime[i] = static_cast<float>(v) / 1000000.0f; break;
            case Mode: c.CurInteDiffMode[i] = static_cast<std::int16_t>(v); break;
            case SlitSize: c.CurDetectorSlitSize[i] = name(f, i, v); break;
            case SlitPosition: c.CurDetectorSlitPosition[i] = name(f, i, v); break;
            default: c.CurDetectorMode[i] = name(f, i, v); break;
        }
    };
    const auto type = [&](SetPHAForm& form, int f, int i, double v) {
        switch (f) {
            // The counterpart for the dialog: numbers go in as text in the unit of the box, and
            // the mode as a tick.
            case Baseline: form.TextBaseline = StrNoBlank(v); break;
            case Window: form.TextWindow = StrNoBlank(v); break;
            case Gain: form.TextGain = StrNoBlank(v); break;
            case Bias: form.TextBias = StrNoBlank(v); break;
            case DeadTime: form.TextDeadTime = StrNoBlank(v); break;
            case Mode: form.CheckInteDiffMode = v != 0; break;
            case SlitSize: form.ComboSlitSize = name(f, i, v); break;
            case SlitPosition: form.ComboSlitPosition = name(f, i, v); break;
            default: form.ComboDetectorMode = name(f, i, v); break;
        }
    };
    // Indexed by channel, then field. Row 0 stays unused, so that channel numbers can serve as
    // indexes directly.
    std::array<std::array<double, kFields>, kChannels + 1> expected{};
    for (int i = 1; i <= kChannels; ++i)
        for (int f = 0; f < kFields; ++f) {
            expected[static_cast<std::size_t>(i)][static_cast<std::size_t>(f)] = start(f, i);
            put(f, i, start(f, i));
        }
    Settings.PHACountTime = 2.5f;
    Settings.PHAIntervals = 40;
    // Brings the starting values into the current parameters, the sample and the scaler defaults,
    // so that the first check has the same state in all three places.
    GetPHASave();
    const auto check = [&](double countTime, int intervals) {
        SampleRecord s;
        DataGetMDBSample(SampleIndex.NumberOfSamples, s);
        for (int i = 1; i <= kChannels; ++i)
            for (int f = 0; f < kFields; ++f) {
                const double want = expected[static_cast<std::size_t>(i)][static_cast<std::size_t>(f)];
                // Relative, to allow for values kept as float. Where 0 is expected, as for the
                // mode, the tolerance is 0 too and the match has to be exact.
                const double tolerance = std::fabs(want) * 1e-6;
                EXPECT_NEAR(current(f, i), want, tolerance) << names[f] << " of channel " << i << " (current)";
                EXPECT_NEAR(stored(s, f, i), want, tolerance) << names[f] << " of channel " << i << " (sample)";
                EXPECT_NEAR(scalerDefault(f, i), want, tolerance) << names[f] << " of channel " << i << " (scaler)";
            }
        EXPECT_FLOAT_EQ(Settings.PHACountTime, static_cast<float>(countTime));
        EXPECT_EQ(Settings.PHAIntervals, intervals);
    };
    check(2.5, 40);
    for (const int channel : {1, 2, kChannels}) {
        for (int f = 0; f < kFields; ++f) {
            SCOPED_TRACE(std::string(names[f]) + " of channel " + std::to_string(channel));
            ASSERT_TRUE(GetPHASetPHALoadElement(channel));
            // A reference into the table, so the new value stays expected from here on. Changes
            // pile up, and each check also proves that the earlier ones are still there.
            auto& want = expected[static_cast<std::size_t>(channel)][static_cast<std::size_t>(f)];
            want = changed(f, channel, want);
            type(PHAEditor.Form, f, channel, want);
            try {
                // Two steps: the dialog's save stores into the editor, and GetPHASave then carries
                // it on to the places that check reads.
                GetPHASetPHASaveAll();
                GetPHASave();
            } catch (const Abort&) {
                ADD_FAILURE() << LastBox().title << ": " << LastBox().text;
            }
            check(2.5, 40);
        }
    }
    // The distribution's count time and intervals, each alone.
    ASSERT_TRUE(GetPHASetPHALoadElement(2));
    PHAEditor.Form.TextCountTime = "7.5";
    GetPHASetPHASaveAll();
    GetPHASave();
    // The intervals are still 40, so the new count time went into its own setting alone.
    check(7.5, 40);
    ASSERT_TRUE(GetPHASetPHALoadElement(kChannels));
    PHAEditor.Form.TextIntervals = "60";
    GetPHASetPHASaveAll();
    GetPHASave();
    // The count time of 7.5 from the step before must survive the change of the intervals.
    check(7.5, 60);
}

// With "update selected elements", each box changed alone gives the first, a
// middle and the last selected channel the dialog's settings, each stored
// into its own field; the channels not selected keep their own.
TEST_F(PHAEditorTest, EachBoxStoresIntoItsOwnFieldOfEverySelectedChannelAndNoOther) {
    // Fe, Cr, Si, then Mn on spectrometer 1 and Ti on spectrometer 2.
    SampleRecord s = LastSample();
    s.Names = "five channels";
    // Mn becomes channel 4 on Fe's spectrometer and Ti channel 5 on that of Cr, so selected and
    // unselected channels share a spectrometer. A save that went by spectrometer instead of by
    // channel would be caught.
    AddChannel(s, "Mn", 1, 1, "LIF");
    AddChannel(s, "Ti", 2, 1, "PET");
    s.OnPeak[4] = 52000;
    s.OnPeak[5] = 68000;
    DataMakeNewSample(2, s);
    DataReplaceAddSample(0, SampleIndex.NumberOfSamples, s);
    {
        auto analysis = std::make_unique<AnalysisRecord>();
        SampleRecord other = s;
        GetPHALoad(*analysis, s, other);
    }
    constexpr int kChannels = 5;
    enum Field { Baseline, Window, Gain, Bias, DeadTime, Mode, SlitSize, SlitPosition, DetectorMode, kFields };
    // Each field of channel i as text: as the current parameters hold it, as
    // the sample does, and the box it is typed into.
    const auto current = [](int f, int i) -> std::string {
        // Reads the editor's own parameters here. What GetPHASave passes on is checked through the
        // stored sample.
        const CurrentParameterArrays& c = PHAEditor.Current;
        switch (f) {
            case Baseline: return StrPlain(c.CurBaseline[i]);
            case Window: return StrPlain(c.CurWindow[i]);
            case Gain: return StrPlain(c.CurGain[i]);
            case Bias: return StrPlain(c.CurBias[i]);
            case DeadTime: return StrPlain(c.CurDeadTime[i] * 1000000.0f);
            case Mode: return std::to_string(c.CurInteDiffMode[i]);
            case SlitSize: return c.CurDetectorSlitSize[i];
            case SlitPosition: return c.CurDetectorSlitPosition[i];
            default: return c.CurDetectorMode[i];
        }
    };
    const auto stored = [](const SampleRecord& r, int f, int i) -> std::string {
        switch (f) {
            case Baseline: return StrPlain(r.BaseLine[i]);
            case Window: return StrPlain(r.Window[i]);
            case Gain: return StrPlain(r.Gain[i]);
            case Bias: return StrPlain(r.Bias[i]);
            case DeadTime: return StrPlain(r.DeadTime[i] * 1000000.0f);
            case Mode: return std::to_string(r.InteDiffMode[i]);
            case SlitSize: return r.DetectorSlitSize[i];
            case SlitPosition: return r.DetectorSlitPosition[i];
            default: return r.DetectorMode[i];
        }
    };
    const auto set = [](int f, int i, const std::string& text) {
        CurrentParameterArrays& c = PHAEditor.Current;
        // Used by the numeric fields only. The list fields take the text itself.
        const auto v = static_cast<float>(Val(text));
        switch (f) {
            case Baseline: c.CurBaseline[i] = v; break;
            case Window: c.CurWindow[i] = v; break;
            case Gain: c.CurGain[i] = v; break;
            case Bias: c.CurBias[i] = v; break;
            case DeadTime: c.CurDeadTime[i] = v / 1000000.0f; break;
            case Mode: c.CurInteDiffMode[i] = static_cast<std::int16_t>(v); break;
            case SlitSize: c.CurDetectorSlitSize[i] = text; break;
            case SlitPosition: c.CurDetectorSlitPosition[i] = text; break;
            default: c.CurDetectorMode[i] = text; break;
        }
    };
    const auto type = [](int f, const std::string& text) {
        SetPHAForm& form = PHAEditor.Form;
        switch (f) {
            case Baseline: form.TextBaseline = text; break;
            case Window: form.TextWindow = text; break;
            case Gain: form.TextGain = text; break;
            case Bias: form.TextBias = text; break;
            case DeadTime: form.TextDeadTime = text; break;
            // The mode is -1 or 0, and whatever is not 0 ticks the box.
            case Mode: form.CheckInteDiffMode = text != "0"; break;
            case SlitSize: form.ComboSlitSize = text; break;
            case SlitPosition: form.ComboSlitPosition = text; break;
            default: form.ComboDetectorMode = text; break;
        }
    };
    // Channel i's own settings, and the one each box is changed to.
    const auto own = [](int f, int i) -> std::string {
        // Picked by the distance from SlitSize, so the order has to follow the enum: slit position
        // of channel 3 gives Position 3.
        const char* texts[] = {"Size ", "Position ", "Mode "};
        switch (f) {
            case Baseline: return StrPlain(1.25 + 0.5 * i);
            case Window: return StrPlain(5.5 + 0.25 * i);
            case Gain: return StrPlain(40 + 8 * i);
            case Bias: return StrPlain(1600 + 10 * i);
            case DeadTime: return StrPlain(3.5 + i);
            // The channel that is opened, 3, starts at 0, so the change to -1 is a real one.
            case Mode: return i % 2 == 0 ? "-1" : "0";
            default: return texts[f - SlitSize] + std::to_string(i);
        }
    };
    // One new value for each field, in the order of the enum. None is a setting the opened channel
    // already has.
    const std::string changed[kFields] = {"10.5", "12.25", "200", "1850", "21", "-1", "Wide", "Left", "Fast"};
    const std::vector<bool> selected = {false, true, false, true, false, true};  // channels 1, 3 and 5
    // The middle one of the selected channels. Its settings fill the form, so the other selected
    // channels receive all of them and not just the box that was changed.
    constexpr int kClicked = 3;
    for (int f = 0; f < kFields; ++f) {
        SCOPED_TRACE(std::string("field ") + std::to_string(f));
        // Every channel gets its own settings back before each field is tried, because the pass
        // before has given channels 1 and 5 those of channel 3.
        for (int i = 1; i <= kChannels; ++i)
            for (int g = 0; g < kFields; ++g) set(g, i, own(g, i));
        PHAEditor.CheckUpdateSelectedElements = true;
        PHAEditor.Selected = selected;
        ASSERT_TRUE(GetPHASetPHALoadElement(kClicked));
        type(f, changed[f]);
        try {
            GetPHASetPHASaveAll();
            GetPHASave();
        } catch (const Abort&) {
            ADD_FAILURE() << LastBox().title << ": " << LastBox().text;
        }
        SampleRecord last;
        DataGetMDBSample(SampleIndex.NumberOfSamples, last);
        for (int i = 1; i <= kChannels; ++i)
            for (int g = 0; g < kFields; ++g) {
                // With the gain changed to 200, channel 1 gets that gain and channel 3's baseline
                // of 1.25 + 1.5 = 2.75, while the unselected channel 2 keeps its gain of 56 and
                // baseline of 2.25.
                const std::string want = !selected[static_cast<std::size_t>(i)] ? own(g, i)
                                         : g == f                             ? changed[f]
                                                                              : own(g, kClicked);
                EXPECT_EQ(current(g, i), want) << "field " << g << " of channel " << i;
                EXPECT_EQ(stored(last, g, i), want) << "field " << g << " of channel " << i << " (sample)";
            }
    }
}

}  // namespace
}  // namespace tarvelin
