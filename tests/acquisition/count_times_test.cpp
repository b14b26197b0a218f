// The count-times editor: what the dialog accepts, how the grid text
// becomes the stored times, and that the window's OK stores all or nothing.

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "acquisition/count_times.h"
#include "acquisition/peak_window.h"
#include "base/errors.h"
#include "base/globals.h"
#include "base/log.h"
#include "base/program_data.h"
#include "base/settings.h"
#include "base/text.h"
#include "database/current_parameters.h"
#include "database/plain_sqlite.h"
#include "database/run_options.h"
#include "editor_run_fixture.h"
#include "support/typed_inputs.h"

namespace tarvelin {
namespace {

class CountTimesTest : public test::EditorRunTest {
protected:
    // Opens the dialog on `row` with every box holding a value each check accepts.
    void OpenDialog(int row) {
        ASSERT_TRUE(GetTimSetTimLoadElement(row));
        CountTimes.Text = {"10", "5", "5", "1000000", "1", "1", "1", "1"};
    }
    const std::string& Cell(int row, int column) {
        return CountTimes.Grid[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
    }

private:
    test::Restore<CountTimesEditor> editor_{CountTimes};
    test::Restore<ProgramFlags> flags_{Flags};
};

// Each box of the dialog takes its quantity's range; a refusal names the
// box, the element of the row it was typed for, the text and the range. The
// scan times are edited (and checked) on a wavescan, whose boxes they are.
TEST_F(CountTimesTest, TheDialogChecksEachValueAgainstItsRangeAndNamesTheBoxAndTheRow) {
    struct Case {
        int row;
        int box;
        const char* text;
        const char* refusal;  // nullptr: accepted
        std::int16_t type = 2;
    };
    const Case cases[] = {
        {1, BoxOnTime, "0.009", "Si ka On-Peak count time 0.009 is out of range (must be between 0.01 and 1000000)"},
        {1, BoxOnTime, "0.01", nullptr},
        {1, BoxOnTime, "1000000", nullptr},
        {2, BoxHiTime, "1000001", "Fe ka Hi-Peak count time 1000001 is out of range (must be between 0.01 and 1000000)"},
        {2, BoxLoTime, " 1O ", "Fe ka Lo-Peak count time 1O is not a number (must be between 0.01 and 1000000)"},
        {2, BoxWaveTime, "0", "Fe ka Wave count time 0 is out of range (must be between 0.01 and 1000000)", 3},
        {1, BoxPeakTime, "", "Si ka Peak count time is blank (must be between 0.01 and 1000000)", 3},
        {1, BoxQuickTime, "1e6", nullptr, 3},
        {1, BoxQuickTime, "12abc", "Si ka Quick count time 12abc is not a number (must be between 0.01 and 1000000)", 3},
        {1, BoxUnknownFactor, "x2", "Si ka Unknown count factor x2 is not a number (must be between 1 and 1000)"},
        {2, BoxUnknownFactor, "0.5", "Fe ka Unknown count factor 0.5 is out of range (must be between 1 and 1000)"},
        {1, BoxUnknownFactor, "1", nullptr},
        {1, BoxUnknownFactor, "1000", nullptr},
        {1, BoxUnknownFactor, "1000.5", "Si ka Unknown count factor 1000.5 is out of range (must be between 1 and 1000)"},
        {2, BoxUnknownMax, "99", "Fe ka Unknown maximum count 99 is out of range (must be between 100 and 100000000)"},
        {1, BoxUnknownMax, "1e", "Si ka Unknown maximum count 1e is not a number (must be between 100 and 100000000)"},
        {1, BoxUnknownMax, "100", nullptr},
        {1, BoxUnknownMax, "100000000", nullptr},
        {1, BoxUnknownMax, "100000001",
         "Si ka Unknown maximum count 100000001 is out of range (must be between 100 and 100000000)"},
    };
    std::int16_t stored = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.box) + " " + c.text);
        if (c.type != stored) {
            Store(*Sample(c.type, 2, 0));
            stored = c.type;
        }
        GetTimLoad();
        OpenDialog(c.row);
        CountTimes.Text[static_cast<std::size_t>(c.box)] = c.text;
        op().boxes.clear();
        if (c.refusal) {
            EXPECT_THROW(GetTimSetTimSaveAll(), Abort);
            ASSERT_EQ(op().boxes.size(), 1u);
            EXPECT_EQ(op().boxes[0].title, "GetTimSetTimSave");
            EXPECT_EQ(op().boxes[0].text, c.refusal);
        } else {
            EXPECT_NO_THROW(GetTimSetTimSaveAll());
            EXPECT_TRUE(op().boxes.empty());
        }
    }
}

// On an interface whose least count is 0.1 s, with the pre-scan on, the Peak
// box refuses a peaking time whose quarter (each point of the peak scan)
// the interface cannot count, in the words the peak centre's start uses; with
// the pre-scan off the peaking count alone is checked.
TEST_F(CountTimesTest, WithThePreScanOnThePeakBoxRefusesWhatThePreScanCannotCount) {
    const test::Restore<ProgramDataState> data{ProgramData};
    const test::Restore<RunOptionSet> options{RunOptions};
    ProgramData.MinimumCountTime = 0.1f;
    Store(*Sample(3, 2, 0));
    struct Case {
        bool preScan;
        bool both;  // "Update Selected Elements" over both rows
        const char* peak;
        const char* refusal;  // nullptr: accepted
    };
    const Case cases[] = {
        {true, false, "0.39",
         "Fe ka Peaking count time 0.39 s counts 0.0975 s on each point of the peak scan, less than the interface "
         "counts (at least 0.1 s)"},
        {true, true, "0.2",
         "Si ka Peaking count time 0.2 s counts 0.05 s on each point of the peak scan, less than the interface counts "
         "(at least 0.1 s)"},
        {true, false, "0.4", nullptr},
        {false, false, "0.1", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.peak) + (c.preScan ? " with the pre-scan" : " without"));
        GetTimLoad();
        RunOptions.PeakCenterPreScanFlag = c.preScan;  // the Peak Center window's option
        OpenDialog(2);
        CountTimes.CheckUpdateSelectedElements = c.both;
        CountTimes.GridSelected = {false, true, true};
        CountTimes.Text[BoxPeakTime] = c.peak;
        const auto grid = CountTimes.Grid;
        op().boxes.clear();
        if (c.refusal) {
            EXPECT_THROW(GetTimSetTimSaveAll(), Abort);
            ASSERT_EQ(op().boxes.size(), 1u);
            EXPECT_EQ(op().boxes[0].title, "GetTimSetTimSave");
            EXPECT_EQ(op().boxes[0].text, c.refusal);
            EXPECT_EQ(CountTimes.Grid, grid) << "nothing is written";
        } else {
            EXPECT_NO_THROW(GetTimSetTimSaveAll());
            EXPECT_TRUE(op().boxes.empty()) << op().boxes.front().text;
            EXPECT_FLOAT_EQ(CountTimes.TimeSample.LastPeakCountTime[2], std::stof(c.peak));
        }
    }
}

// The Peak Center window's OK with the pre-scan ticked asks of the peaking
// times what the peak centre's start asks, in its words: each selected
// channel's quarter of its peaking time must be counted by the interface
// (least count 0.1 s). A refusal stores nothing; the pre-scan left off, or
// a channel not selected, asks nothing of them.
TEST_F(CountTimesTest, ThePeakCenterWindowRefusesAPreScanItsPeakingTimesCannotCount) {
    const test::Restore<ProgramDataState> data{ProgramData};
    const test::Restore<RunOptionSet> options{RunOptions};
    const test::Restore<CurrentParameterArrays> current{CurrentParameters};
    const test::Restore<PeakWindowState> window{PeakWindow};
    ProgramData.MinimumCountTime = 0.1f;
    const std::int16_t row = Store(*Sample(2, 2, 1));
    struct Case {
        bool preScan;
        std::vector<std::int16_t> channels;
        float si, fe;          // the peaking times of channels 1 and 2
        const char* refusal;   // nullptr: stored
    };
    const Case cases[] = {
        {true, {1, 2}, 0.3f, 0.2f,
         "Si ka Peaking count time 0.3 s counts 0.075 s on each point of the peak scan, less than the interface "
         "counts (at least 0.1 s)"},
        {true, {2}, 0.4f, 0.2f,
         "Fe ka Peaking count time 0.2 s counts 0.05 s on each point of the peak scan, less than the interface "
         "counts (at least 0.1 s)"},
        {true, {1}, 0.4f, 0.2f, nullptr},
        {true, {1, 2}, 0.4f, 0.5f, nullptr},
        {false, {1, 2}, 0.3f, 0.2f, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.si) + " and " + std::to_string(c.fe) + (c.preScan ? " with" : " without"));
        RunOptions.PeakCenterPreScanFlag = false;
        RunOptions.PeakCenterMethodFlag = 0;
        DataRun(2);
        // The sample the window loaded (the run's last unknown), with the
        // program's current peaking times.
        PeakWindow.PeakSampleRecord = *Load(row);
        CurrentParameters.CurPeakCountTime[1] = c.si;
        CurrentParameters.CurPeakCountTime[2] = c.fe;
        op().boxes.clear();
        if (c.refusal) {
            EXPECT_THROW(PeakSave(2, c.preScan, false, c.channels), Abort);
            ASSERT_EQ(op().boxes.size(), 1u);
            EXPECT_EQ(op().boxes[0].title, "PeakSave");
            EXPECT_NE(op().boxes[0].text.find(c.refusal), std::string::npos) << op().boxes[0].text;
        } else {
            EXPECT_NO_THROW(PeakSave(2, c.preScan, false, c.channels));
            EXPECT_TRUE(op().boxes.empty()) << op().boxes.front().text;
        }
        DataRun(1);
        EXPECT_EQ(RunOptions.PeakCenterPreScanFlag, !c.refusal && c.preScan);
        EXPECT_EQ(RunOptions.PeakCenterMethodFlag, c.refusal ? 0 : 2);
    }
}

// A box refused after others were checked leaves every cell of the grid as
// it was: of the row clicked, and of every selected row.
TEST_F(CountTimesTest, ARefusedBoxLeavesEveryRowAsItWas) {
    auto s = Sample(2, 3, 0);
    Store(*s);
    for (const bool selected : {false, true}) {
        for (const int box : {BoxLoTime, BoxUnknownMax, BoxUnknownFactor}) {
            SCOPED_TRACE(std::string(selected ? "selected rows " : "one row ") + std::to_string(box));
            GetTimLoad();
            CountTimes.CheckUpdateSelectedElements = selected;
            CountTimes.GridSelected = {false, true, true, true};
            OpenDialog(2);
            const GridCells grid = CountTimes.Grid;
            const SampleRecord sample = CountTimes.TimeSample;
            CountTimes.Text = {"33", "44", "55", "5000", "3", "6", "7", "8"};
            CountTimes.Text[static_cast<std::size_t>(box)] = "abc";
            EXPECT_THROW(GetTimSetTimSaveAll(), Abort);
            EXPECT_EQ(CountTimes.Grid, grid);
            for (int i = 1; i <= 3; ++i) EXPECT_EQ(CountTimes.TimeSample.LastOnCountTime[i], sample.LastOnCountTime[i]);
        }
    }
}

// The field of a channel that count-time box `box` stores into.
double CountField(const SampleRecord& r, int box, int i) {
    switch (box) {
        case BoxOnTime: return r.LastOnCountTime[i];
        case BoxHiTime: return r.LastHiCountTime[i];
        case BoxLoTime: return r.LastLoCountTime[i];
        case BoxUnknownMax: return r.LastMaxCount[i];
        case BoxUnknownFactor: return r.LastCountFactor[i];
        case BoxWaveTime: return r.LastWaveCountTime[i];
        case BoxPeakTime: return r.LastPeakCountTime[i];
        default: return r.LastQuickCountTime[i];
    }
}

// No two fields alike, in no two channels: box b of channel i holds
// kDistinctBase[b] + i.
constexpr double kDistinctBase[kCountTimeBoxes] = {100, 200, 300, 10000, 20, 400, 500, 600};
void FillDistinctTimes(SampleRecord& s, int channels) {
    for (int i = 1; i <= channels; ++i) {
        s.LastOnCountTime[i] = static_cast<float>(kDistinctBase[BoxOnTime] + i);
        s.LastHiCountTime[i] = static_cast<float>(kDistinctBase[BoxHiTime] + i);
        s.LastLoCountTime[i] = static_cast<float>(kDistinctBase[BoxLoTime] + i);
        s.LastMaxCount[i] = static_cast<std::int32_t>(kDistinctBase[BoxUnknownMax] + i);
        s.LastCountFactor[i] = static_cast<float>(kDistinctBase[BoxUnknownFactor] + i);
        s.LastWaveCountTime[i] = static_cast<float>(kDistinctBase[BoxWaveTime] + i);
        s.LastPeakCountTime[i] = static_cast<float>(kDistinctBase[BoxPeakTime] + i);
        s.LastQuickCountTime[i] = static_cast<float>(kDistinctBase[BoxQuickTime] + i);
    }
}

// Every field of every channel holds its own value; each changed alone
// through the dialog and the window's OK changes that field of that channel
// in the run, and nothing else.
TEST_F(CountTimesTest, EachBoxStoresIntoItsOwnFieldOfItsOwnChannel) {
    constexpr int kChannels = 5;
    auto s = Sample(2, kChannels, 0);
    FillDistinctTimes(*s, kChannels);
    const auto& base = kDistinctBase;
    const auto field = CountField;
    const std::int16_t row = Store(*s);
    std::array<std::array<double, kCountTimeBoxes>, kChannels + 1> expected{};
    for (int i = 1; i <= kChannels; ++i)
        for (int b = 0; b < kCountTimeBoxes; ++b)
            expected[static_cast<std::size_t>(i)][static_cast<std::size_t>(b)] = field(*s, b, i);
    for (const int channel : {1, 3, kChannels}) {
        for (int b = 0; b < kCountTimeBoxes; ++b) {
            SCOPED_TRACE("channel " + std::to_string(channel) + " box " + std::to_string(b));
            GetTimLoad();
            ASSERT_TRUE(GetTimSetTimLoadElement(channel));
            const double changed = base[b] + 50 + channel;
            CountTimes.Text[static_cast<std::size_t>(b)] = StrNoBlank(changed);
            GetTimSetTimSaveAll();
            GetTimSave();
            expected[static_cast<std::size_t>(channel)][static_cast<std::size_t>(b)] = changed;
            auto stored = Load(row);
            for (int i = 1; i <= kChannels; ++i)
                for (int f = 0; f < kCountTimeBoxes; ++f)
                    EXPECT_DOUBLE_EQ(field(*stored, f, i), expected[static_cast<std::size_t>(i)][static_cast<std::size_t>(f)])
                        << "channel " << i << " field " << f;
        }
    }
}

// With "update selected elements", each box changed alone gives the first,
// a middle and the last selected channel the dialog's eight values, stored
// each into its own field; the channels not selected keep theirs.
TEST_F(CountTimesTest, EachBoxStoresIntoItsOwnFieldOfEverySelectedChannelAndNoOther) {
    constexpr int kChannels = 5;
    auto s = Sample(2, kChannels, 0);
    FillDistinctTimes(*s, kChannels);
    const auto& base = kDistinctBase;
    const auto field = CountField;
    const std::int16_t row = Store(*s);
    const std::vector<bool> selected = {false, true, false, true, false, true};  // channels 1, 3 and 5
    constexpr int kClicked = 3;
    for (int b = 0; b < kCountTimeBoxes; ++b) {
        SCOPED_TRACE("box " + std::to_string(b));
        DataReplaceAddSample(1, row, *s);  // every channel its own times again
        GetTimLoad();
        CountTimes.CheckUpdateSelectedElements = true;
        CountTimes.GridSelected = selected;
        ASSERT_TRUE(GetTimSetTimLoadElement(kClicked));
        const double changed = base[b] + 50;
        CountTimes.Text[static_cast<std::size_t>(b)] = StrNoBlank(changed);
        GetTimSetTimSaveAll();
        GetTimSave();
        auto stored = Load(row);
        // The run's current parameters as a new sample would take them.
        CurrentParameters = {};
        DataCurrent(1, *stored);
        const CurrentParameterArrays& c = CurrentParameters;
        const auto current = [&](int box, int i) -> double {
            switch (box) {
                case BoxOnTime: return c.CurOnCountTime[i];
                case BoxHiTime: return c.CurHiCountTime[i];
                case BoxLoTime: return c.CurLoCountTime[i];
                case BoxUnknownMax: return c.CurUnknownMaxCount[i];
                case BoxUnknownFactor: return c.CurUnknownCountFactor[i];
                case BoxWaveTime: return c.CurWaveCountTime[i];
                case BoxPeakTime: return c.CurPeakCountTime[i];
                default: return c.CurQuickCountTime[i];
            }
        };
        for (int i = 1; i <= kChannels; ++i)
            for (int f = 0; f < kCountTimeBoxes; ++f) {
                const double own = field(*s, f, i);
                const double dialog = f == b ? changed : field(*s, f, kClicked);
                const double want = selected[static_cast<std::size_t>(i)] ? dialog : own;
                EXPECT_DOUBLE_EQ(field(*stored, f, i), want) << "channel " << i << " field " << f;
                EXPECT_DOUBLE_EQ(current(f, i), want) << "channel " << i << " field " << f << " (current)";
            }
    }
}

TEST_F(CountTimesTest, ATimeKeepsTheTwoDecimalsOfItsGridText) {
    auto s = Sample(2, 2, 0);
    const std::int16_t row = Store(*s);
    GetTimLoad();
    EXPECT_EQ(Cell(1, 4), "10.00");
    OpenDialog(1);
    CountTimes.Text[BoxOnTime] = "12.3456";
    GetTimSetTimSaveAll();
    EXPECT_EQ(Cell(1, 4), "12.35");
    EXPECT_FLOAT_EQ(CountTimes.TimeSample.LastOnCountTime[1], 12.35f);
    // 12.35 + 16 off-peak, then 10 + 16 and a move of 1000 of 70000 steps.
    EXPECT_NEAR(CountTimes.Estimate.Times[1], 28.35 + 26 + 25.0 / 70, 1e-3) << "the estimate follows the edit";
    GetTimSave();
    EXPECT_FLOAT_EQ(Load(row)->LastOnCountTime[1], 12.35f);
    CurrentParameters = {};
    DataCurrent(1, *Load(row));
    EXPECT_FLOAT_EQ(CurrentParameters.CurOnCountTime[1], 12.35f);
}

TEST_F(CountTimesTest, UpdateSelectedElementsWritesAllEightValuesToEverySelectedRow) {
    auto s = Sample(1, 3, 0);  // a standard: maximum count, factor and scan times are disabled
    Store(*s);
    GetTimLoad();
    CountTimes.CheckUpdateSelectedElements = true;
    CountTimes.GridSelected = {false, true, false, true};
    OpenDialog(1);
    EXPECT_EQ(CountTimes.FrameCaption, "Enter Count Time Properties For Selected Elements");
    EXPECT_FALSE(CountTimes.Enabled[BoxUnknownFactor]);
    EXPECT_FALSE(CountTimes.Enabled[BoxWaveTime]);
    CountTimes.Text = {"20", "7", "8", "5000", "3", "4", "6", "9"};
    GetTimSetTimSaveAll();
    for (int row : {1, 3}) {
        SCOPED_TRACE(row);
        EXPECT_EQ(Cell(row, 4), "20.00");
        EXPECT_EQ(Cell(row, 5), "7.00");
        EXPECT_EQ(Cell(row, 6), "8.00");
        EXPECT_EQ(Cell(row, 7), "5000");
        EXPECT_EQ(Cell(row, 8), "3.00");
        EXPECT_EQ(Cell(row, 9), "4.00");
        EXPECT_EQ(Cell(row, 10), "6.00");
        EXPECT_EQ(Cell(row, 11), "9.00");
    }
    EXPECT_EQ(Cell(2, 4), "10.00") << "a row not selected keeps its times";
    EXPECT_EQ(CountTimes.TimeSample.LastMaxCount[3], 5000);
}

TEST_F(CountTimesTest, TheBoxesOpenByChannelAndSampleType) {
    struct Case {
        std::int16_t type;
        std::int16_t motor;
        std::array<bool, kCountTimeBoxes> enabled;
    };
    const Case cases[] = {
        {1, 1, {true, true, true, false, false, false, false, false}},
        {2, 1, {true, true, true, true, true, false, false, false}},
        {3, 1, {false, false, false, false, false, true, true, true}},
        {3, 0, {false, false, false, false, false, false, false, false}},
        {2, 0, {true, false, false, true, true, false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " motor " + std::to_string(c.motor));
        CountTimes.TimeSample = *Sample(c.type, 1, 0);
        CountTimes.TimeSample.Motor[1] = c.motor;
        CountTimes.Grid.assign(2, std::vector<std::string>(kCountTimeGridColumns, "1"));
        CountTimes.CheckUpdateSelectedElements = false;
        ASSERT_TRUE(GetTimSetTimLoadElement(1));
        EXPECT_EQ(CountTimes.Enabled, c.enabled);
    }
    EXPECT_FALSE(GetTimSetTimLoadElement(0));
    EXPECT_FALSE(GetTimSetTimLoadElement(2));
}

TEST_F(CountTimesTest, ARefusedBeamValueStoresNothing) {
    struct Case {
        std::int16_t interfaceType;
        const char* text;
        const char* label;
        const char* refusal;
    };
    const Case cases[] = {
        {0, "0", "Beam Averages", "Beam averages 0 is out of range (must be between 1 and 1000)"},
        {0, "1001", "Beam Averages", "Beam averages 1001 is out of range (must be between 1 and 1000)"},
        {1, "0.05", "Beam Count Time", "Beam count time 0.05 is out of range (must be between 0.1 and 1000000)"},
        {0, "ten", "Beam Averages", "Beam averages ten is not a number (must be between 1 and 1000)"},
        {1, "5s", "Beam Count Time", "Beam count time 5s is not a number (must be between 0.1 and 1000000)"},
    };
    auto s = Sample(2, 2, 0);
    const std::int16_t row = Store(*s);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Settings.InterfaceType = c.interfaceType;
        Settings.CounterTimerType = 0;
        Settings.FaradayCountTime = 4;
        DataRun(2);
        GetTimLoad();
        EXPECT_EQ(CountTimes.LabelFaradayCountTime, c.label);
        OpenDialog(1);
        CountTimes.Text[BoxOnTime] = "33";
        GetTimSetTimSaveAll();
        CountTimes.TextFaradayCountTime = c.text;
        op().boxes.clear();
        EXPECT_THROW(GetTimSave(), Abort);
        ASSERT_EQ(op().boxes.size(), 1u);
        EXPECT_EQ(op().boxes[0].text, c.refusal);
        EXPECT_EQ(MsgBoxStyle::Icon(op().boxes[0].style), MsgBoxStyle::Information);
        EXPECT_EQ(Settings.FaradayCountTime, 4);
        EXPECT_FLOAT_EQ(Load(row)->LastOnCountTime[1], 10) << "the sample is not touched";
        Settings.FaradayCountTime = 0;
        DataRun(1);
        EXPECT_FLOAT_EQ(Settings.FaradayCountTime, 4) << "the run keeps its value";
    }
}

// The beam value and the nominal beam read the whole text: what they cannot
// take is refused naming the box and its range, and the run keeps its
// values. A negative nominal beam would turn the sign of every drift
// corrected count.
TEST_F(CountTimesTest, TheBeamBoxesRefuseWhatTheyCannotTake) {
    auto s = Sample(2, 2, 0);
    Store(*s);
    Settings.InterfaceType = 0;
    DataRun(2);
    GetTimLoad();
    const auto stored = [] { return StrPlain(Settings.FaradayCountTime) + " " + StrPlain(ProgramData.NominalBeam); };
    const struct {
        test::TypedBoxRange box;
        ShownNumber CountTimesEditor::*text;
        std::function<double()> value;
    } boxes[] = {
        {{"Beam averages", "between 1 and 1000", 1, 1000},
         &CountTimesEditor::TextFaradayCountTime,
         [] { return Settings.FaradayCountTime; }},
        {{"Nominal beam value", "between 0 and 10000", 0, 10000},
         &CountTimesEditor::TextNominalBeam,
         [] { return ProgramData.NominalBeam; }},
    };
    for (const auto& b : boxes)
        test::ExpectTypedInputs(op(), b.box,
                                {.type =
                                     [&](const std::string& text) {
                                         CountTimes.TextFaradayCountTime = "8";
                                         CountTimes.TextNominalBeam = "20";
                                         CountTimes.*b.text = text;
                                     },
                                 .ok = [] { GetTimSave(); },
                                 .stored = stored,
                                 .value = b.value});
}

TEST_F(CountTimesTest, OkRewritesASampleWithDataAndPrintsIt) {
    auto s = Sample(2, 2, 3);
    const std::int16_t row = Store(*s);
    RunOptions.UseBeamDriftCorrectionFlag = true;
    DataRun(2);
    GetTimLoad();
    OpenDialog(2);
    CountTimes.Text[BoxOnTime] = "25";
    GetTimSetTimSaveAll();
    CountTimes.TextFaradayCountTime = "3";
    CountTimes.TextNominalBeam = "0";
    op().boxes.clear();
    op().logWindow.clear();
    GetTimSave();
    ASSERT_EQ(op().boxes.size(), 1u) << "warned once";
    EXPECT_EQ(op().boxes[0].text, "Nominal Beam is zero. The program will be unable to perform a beam drfit correction");
    auto stored = Load(row);
    EXPECT_FLOAT_EQ(stored->LastOnCountTime[2], 25);
    EXPECT_EQ(stored->DataRows, 3);
    EXPECT_FLOAT_EQ(stored->OnCountTime[2][1], 10) << "lines keep the times they were measured with";
    EXPECT_NE((op().logWindow + Log.WindowPending + Log.LogBuffer).find("glass"), std::string::npos) << "printed to the log";
    Settings.FaradayCountTime = 0;
    DataRun(1);
    EXPECT_FLOAT_EQ(Settings.FaradayCountTime, 3);
}

// The run stores the nominal beam and the last sample's beam values as the
// instrument's readings; the editor shows the nominal beam divided by the
// counts-to-current factor and rounded. OK with the box left as shown writes
// every one back bit for bit, whatever the factor; a retyped nominal beam is
// stored as the reading of what was typed.
TEST_F(CountTimesTest, OkWritesANominalBeamLeftAsShownBackAsStored) {
    auto s = Sample(2, 2, 3);
    const std::int16_t row = Store(*s);
    const auto beams = [] {
        test::PlainSqlite db(Files.RunFileName);
        std::vector<std::string> all = db.Rows("SELECT NominalBeam FROM Run");
        for (const std::string& r : db.Rows("SELECT LineOrder, OnBeamCount, HiBeamCount FROM Line ORDER BY LineOrder"))
            all.push_back(r);
        for (const std::string& r :
             db.Rows("SELECT LineOrder, ElementOrder, OnBeamCountsArray FROM Count ORDER BY LineOrder, ElementOrder"))
            all.push_back(r);
        return all;
    };
    for (const float factor : {1.0f, 3.7f, 100.0f}) {
        SCOPED_TRACE("a factor of " + std::to_string(factor));
        Settings.FaradayCountsToCurrentFactor = factor;
        DataRun(2);
        // Readings no single division and multiplication gives back.
        ASSERT_TRUE(test::PlainSqlite(Files.RunFileName)
                        .Exec("UPDATE Run SET NominalBeam = 4005.00048828125;"
                              "UPDATE Line SET OnBeamCount = 4005.001708984375 + LineOrder, "
                              "HiBeamCount = 600.0123291015625 + LineOrder;"
                              "UPDATE Count SET OnBeamCountsArray = 4004.99951171875 + LineOrder + ElementOrder;"));
        const std::vector<std::string> before = beams();
        ASSERT_EQ(before.size(), 1u + 3u + 6u);

        GetTimLoad();
        CountTimes.TextFaradayCountTime = "3";
        op().boxes.clear();
        GetTimSave();
        EXPECT_TRUE(op().boxes.empty());
        EXPECT_FLOAT_EQ(Settings.FaradayCountTime, 3) << "the edit is stored";
        EXPECT_EQ(beams(), before);

        GetTimLoad();
        CountTimes.TextNominalBeam = "25";
        GetTimSave();
        std::ostringstream typed;
        typed.precision(17);
        typed << static_cast<double>(25.0f * factor);
        EXPECT_EQ(test::PlainSqlite(Files.RunFileName).One("SELECT NominalBeam FROM Run"), typed.str());
        EXPECT_EQ(Load(row)->DataRows, 3);
    }
}

TEST_F(CountTimesTest, ARunWithoutSamplesStoresTheOptionsOnly) {
    GetTimLoad();
    ASSERT_EQ(CountTimes.Grid.size(), 1u) << "the header row only";
    EXPECT_EQ(CountTimes.Grid[0][4], "On-Peak");
    CountTimes.TextFaradayCountTime = "7";
    op().logWindow.clear();
    GetTimSave();
    EXPECT_TRUE(op().logWindow.empty());
    Settings.FaradayCountTime = 0;
    DataRun(1);
    EXPECT_FLOAT_EQ(Settings.FaradayCountTime, 7);
}

}  // namespace
}  // namespace tarvelin
