// The count-times editor: what the dialog accepts, how the grid text
// becomes the stored times, and that the window's OK stores all or nothing.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "acquisition/count_times.h"
#include "base/errors.h"
#include "base/globals.h"
#include "base/program_data.h"
#include "base/text.h"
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

TEST_F(CountTimesTest, TheDialogChecksEachValueAgainstItsRange) {
    struct Case {
        int box;
        const char* text;
        const char* refusal;  // nullptr: accepted
    };
    const char* time = "Count time value is out of range (must be between .01 and 1000000)";
    const char* factor = "Unknown count factor value is out of range (must be between 1 and 1000)";
    const char* maxCount = "Unknown maximum count value is out of range (must be between 100 and 100,000,000)";
    const Case cases[] = {
        {BoxOnTime, "0.009", time},       {BoxOnTime, "0.01", nullptr},      {BoxOnTime, "1000000", nullptr},
        {BoxHiTime, "1000001", time},     {BoxWaveTime, "0", time},
        {BoxLoTime, " 1O ", "Count time value 1O is not a number (must be between .01 and 1000000)"},
        {BoxUnknownFactor, "x2", "Unknown count factor value x2 is not a number (must be between 1 and 1000)"},
        {BoxUnknownMax, "1e", "Unknown maximum count value 1e is not a number (must be between 100 and 100,000,000)"},
        {BoxQuickTime, "1e6", nullptr},   {BoxUnknownFactor, "0.5", factor}, {BoxUnknownFactor, "1", nullptr},
        {BoxUnknownFactor, "1000", nullptr}, {BoxUnknownFactor, "1000.5", factor},
        {BoxUnknownMax, "99", maxCount},  {BoxUnknownMax, "100", nullptr},   {BoxUnknownMax, "100000000", nullptr},
        {BoxUnknownMax, "100000001", maxCount},
    };
    auto s = Sample(2, 2, 0);
    Store(*s);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.box) + " " + c.text);
        GetTimLoad();
        OpenDialog(1);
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
        EXPECT_EQ(Cell(row, 8), "3");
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
        {0, "0", "Beam Averages", "Beam averages is out of range (must be between 1 and 1000)"},
        {0, "1001", "Beam Averages", "Beam averages is out of range (must be between 1 and 1000)"},
        {1, "0.05", "Beam Count Time", "Beam count time is out of range (must be between 0.1 and 1000000 seconds)"},
        {0, "ten", "Beam Averages", "Beam averages ten is not a number (must be between 1 and 1000)"},
        {1, "5s", "Beam Count Time", "Beam count time 5s is not a number (must be between 0.1 and 1000000 seconds)"},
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
        std::string CountTimesEditor::*text;
        std::function<double()> value;
    } boxes[] = {
        {{"Beam averages", "between 1 and 1000", 1, 1000},
         &CountTimesEditor::TextFaradayCountTime,
         [] { return Settings.FaradayCountTime; }},
        {{"Nominal beam value", "between 0 and 1000", 0, 1000},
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
    EXPECT_NE(op().logWindow.find("glass"), std::string::npos) << "printed to the log";
    Settings.FaradayCountTime = 0;
    DataRun(1);
    EXPECT_FLOAT_EQ(Settings.FaradayCountTime, 3);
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
