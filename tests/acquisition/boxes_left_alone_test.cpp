// An editor whose boxes the operator leaves alone writes back what the run
// file holds, not the rounded text its boxes show: OK on every dialog and
// window of the PHA, peak and count-time editors and of the volatile and
// quick wavescan options leaves the file and the options the same
// byte for byte, with every stored value at more decimals than its box
// shows. A box the operator types into still stores what was typed.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "acquisition/count_times.h"
#include "acquisition/current_acquisition.h"
#include "acquisition/peak_editor.h"
#include "acquisition/pha_editor.h"
#include "base/analysis_record.h"
#include "base/errors.h"
#include "base/number_format.h"
#include "base/program_data.h"
#include "base/run_lists.h"
#include "base/settings.h"
#include "base/text.h"
#include "base/typed_number.h"
#include "database/current_parameters.h"
#include "database/plain_sqlite.h"
#include "database/run_options.h"
#include "database/samples.h"
#include "database/special_acquisition.h"
#include "editor_fixture.h"
#include "setup/special_options.h"

namespace tarvelin {
namespace {

class BoxesLeftAlone : public test::EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        PHAEditor = {};
        PeakEditor = {};
        previousDemo_ = SetDemoCountsProcedure(nullptr);
        // Each value holds more decimals than its box shows, and no two
        // channels hold the same, so that a value written to the wrong
        // channel shows as well.
        Settings.FaradayCountTime = 2.5f;  // beam averages, shown whole
        ProgramData.NominalBeam = 20.123456f;
        RunOptions.UseBeamDriftCorrectionFlag = false;
        RunOptions.WavescanXIncrementSize = 12.345678f;
        RunOptions.WavescanXIncrementInterval = 0.1234567f;
        SpecialAcquisition.QuickscanSpeed = 12.3456789f;
        SpecialAcquisition.VolatileSampleName = "volatile";
        SpecialAcquisition.QuickWavescanSampleName = "quick";
        SpecialAcquisition.VolatileIncrementsLoaded = true;
        SpecialAcquisition.VolatileCountIntervals = 7;
        const float onPeaks[] = {48000.121f, 73000.37f};
        for (int c = 1; c <= sample.ChannelCount; ++c) {
            const float k = static_cast<float>(c - 1);
            if (c <= 2) {
                sample.OnPeak[c] = onPeaks[c - 1];
                sample.HiPeak[c] = onPeaks[c - 1] + 300.37f;
                sample.LoPeak[c] = onPeaks[c - 1] - 299.61f;
            }
            sample.BaseLine[c] = 0.123456f + k;
            sample.Window[c] = 4.56789f + k;
            sample.Gain[c] = 32.1234f + k;
            sample.Bias[c] = 1650.4f + k;
            sample.DeadTime[c] = 2.5432e-6f + k * 1e-7f;
            sample.LastOnCountTime[c] = 1.23456f + k;
            sample.LastHiCountTime[c] = 5.4321f + k;
            sample.LastLoCountTime[c] = 5.6789f + k;
            sample.LastCountFactor[c] = 1.2345f + k;
            sample.LastMaxCount[c] = 123456 + c;
            sample.LastWaveCountTime[c] = 1.11111f + k;
            sample.LastPeakCountTime[c] = 2.22222f + k;
            sample.LastQuickCountTime[c] = 0.33333f + k;
        }
        sample.BackgroundType[3] = 1;  // a fixed spectrometer measures MAN backgrounds
        DataReplaceAddSample(1, SampleIndex.NumberOfSamples, sample);
        CurrentUpdateCurrent(sample);
        // The run's current parameters as the last sample's window wrote them.
        CurrentParameterArrays& cur = CurrentParameters;
        for (int c = 1; c <= sample.ChannelCount; ++c) {
            cur.CurWaveCountTime[c] = sample.LastWaveCountTime[c];
            cur.CurPeakCountTime[c] = sample.LastPeakCountTime[c];
            cur.CurQuickCountTime[c] = sample.LastQuickCountTime[c];
        }
        cur.CurStdBackgroundType[3] = cur.CurUnkBackgroundType[3] = 1;
        for (int c = 1; c <= 2; ++c) {
            const float on = onPeaks[c - 1];
            cur.CurWaveScanHiPeak[c] = on + 1290.97f;
            cur.CurWaveScanLoPeak[c] = on - 1290.13f;
            cur.CurPeakScanHiPeak[c] = on + 500.55f;
            cur.CurPeakScanLoPeak[c] = on - 500.45f;
            cur.CurPeakingStartSize[c] = 100.1234f;
            cur.CurPeakingStopSize[c] = 10.01234f;
            cur.CurMinimumPeakToBackground[c] = 3.456789f;
            cur.CurMinimumPeakCount[c] = 12.345678f;
            cur.CurWaveScanPoint[c] = 100;
            cur.CurPeakScanPoint[c] = 20;
            cur.CurMaximumPeakAttempt[c] = 10;
        }
        DataCurrent(2, sample);  // the run holds the sample's parameters
        DataRun(2);
    }
    void TearDown() override {
        SetDemoCountsProcedure(previousDemo_);
        PHAEditor = {};
        PeakEditor = {};
        EditorTest::TearDown();
    }

    static std::vector<std::string> FileDump() {
        std::vector<std::string> lines;
        std::istringstream in(test::PlainSqlite(Files.RunFileName).Dump());
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    // Each line of the file that differs, by its place.
    static void ExpectSameFile(const std::vector<std::string>& before, const std::vector<std::string>& after) {
        ASSERT_EQ(after.size(), before.size()) << "the file's rows";
        for (std::size_t i = 0; i < before.size(); ++i)
            EXPECT_EQ(after[i], before[i]) << "line " << i << " of the file";
    }
    static SampleRecord StoredSample() {
        SampleRecord s;
        DataGetMDBSample(SampleIndex.NumberOfSamples, s);
        return s;
    }

private:
    DemoCountsProcedure previousDemo_ = nullptr;
    test::Restore<CountTimesEditor> times_{CountTimes};
    test::Restore<ProgramDataState> data_{ProgramData};
    test::Restore<RunOptionSet> options_{RunOptions};
    test::Restore<SpecialAcquisitionOptions> special_{SpecialAcquisition};
};

// Opens an editor and OKs each of its dialogs and the window, as an operator
// who looks and changes nothing; each editor by every path that fills its
// boxes another way.
struct LeftAloneCase {
    const char* name;
    std::function<void(SampleRecord&)> okUnchanged;
};

TEST_F(BoxesLeftAlone, OkWithoutAnEditLeavesTheRunFileByteForByte) {
    const auto analysis = std::make_unique<AnalysisRecord>();  // too large for the stack
    const auto pha = [&](SampleRecord& s, bool selected) {
        SampleRecord other = s;
        GetPHALoad(*analysis, s, other);
        PHAEditor.CheckUpdateSelectedElements = selected;
        for (int row = 1; row <= 3; ++row) {
            // With "Update Selected Elements" each row is the only one selected.
            PHAEditor.Selected.assign(4, false);
            PHAEditor.Selected[static_cast<std::size_t>(row)] = true;
            ASSERT_TRUE(GetPHASetPHALoadElement(row));
            GetPHASetPHASaveAll();
        }
        GetPHASave();
    };
    const auto peak = [](bool relative) {
        Settings.EnterPositionsRelative = relative;
        GetPeakLoad();
        for (int view = 1; view <= 4; ++view) GetPeakLoadList(view);
        for (int row = 1; row <= 2; ++row) {
            ASSERT_TRUE(GetPeakSetPeakLoadElement(row));
            GetPeakSetPeakSave();
        }
        GetPeakSaveAll();
    };
    const auto times = [](bool dialogs) {
        GetTimLoad();
        if (dialogs)
            for (int row = 1; row <= 3; ++row) {
                ASSERT_TRUE(GetTimSetTimLoadElement(row));
                GetTimSetTimSaveAll();
            }
        GetTimSave();
    };
    const test::Restore<ProgramSettings> settings{Settings};
    const std::vector<LeftAloneCase> cases = {
        {"PHA", [&](SampleRecord& s) { pha(s, false); }},
        {"PHA, each row as the selected one", [&](SampleRecord& s) { pha(s, true); }},
        {"Peak and Scan, absolute positions", [&](SampleRecord&) { peak(false); }},
        {"Peak and Scan, relative positions", [&](SampleRecord&) { peak(true); }},
        {"Count Times, the window alone", [&](SampleRecord&) { times(false); }},
        {"Count Times, every dialog", [&](SampleRecord&) { times(true); }},
        {"Volatile and quick wavescan options",
         [&](SampleRecord&) {
             SpecialView view;
             SpecialLoad(view);
             SpecialSave(view);
         }},
    };
    for (const LeftAloneCase& c : cases) {
        SCOPED_TRACE(c.name);
        Settings.NumberOfStageMotors = 2;
        const std::vector<std::string> before = FileDump();
        const float beam = Settings.FaradayCountTime, nominal = ProgramData.NominalBeam;
        const float size = RunOptions.WavescanXIncrementSize, interval = RunOptions.WavescanXIncrementInterval;
        const SpecialAcquisitionOptions special = SpecialAcquisition;
        op().boxes.clear();
        SampleRecord s = StoredSample();
        ASSERT_NO_THROW(c.okUnchanged(s));
        for (const test::ShownBox& b : op().boxes) ADD_FAILURE() << b.title << ": " << b.text;
        ExpectSameFile(before, FileDump());
        EXPECT_EQ(Settings.FaradayCountTime, beam);
        EXPECT_EQ(ProgramData.NominalBeam, nominal);
        EXPECT_EQ(RunOptions.WavescanXIncrementSize, size);
        EXPECT_EQ(RunOptions.WavescanXIncrementInterval, interval);
        EXPECT_EQ(SpecialAcquisition, special);
    }
    // The file holds what the fixture stored: the dump compared is the one
    // with unrounded values.
    const SampleRecord stored = StoredSample();
    EXPECT_EQ(stored.DeadTime[1], 2.5432e-6f);
    EXPECT_EQ(stored.BaseLine[1], 0.123456f);
    EXPECT_EQ(stored.OnPeak[1], 48000.121f);
    EXPECT_EQ(stored.LastOnCountTime[1], 1.23456f);
    EXPECT_EQ(SpecialAcquisition.QuickscanSpeed, 12.3456789f);
    EXPECT_NE(static_cast<float>(Val(StrNoBlank(12.3456789f))), 12.3456789f)
        << "a speed its text gives back tells nothing";
}

// A box typed into stores the typed value (a count time the two decimals of
// its grid cell); the boxes beside it left alone keep theirs unrounded.
TEST_F(BoxesLeftAlone, AnEditedBoxStoresWhatWasTypedAndItsNeighboursKeepTheirs) {
    const auto analysis = std::make_unique<AnalysisRecord>();
    {
        SCOPED_TRACE("PHA");
        SampleRecord other = sample;
        GetPHALoad(*analysis, sample, other);
        ASSERT_TRUE(GetPHASetPHALoadElement(2));
        EXPECT_EQ(PHAEditor.Form.TextDeadTime, "2.64");
        EXPECT_EQ(PHAEditor.Form.TextBaseline, "1.12");
        PHAEditor.Form.TextBaseline = "0.7071";
        GetPHASetPHASaveAll();
        GetPHASave();
        const SampleRecord s = StoredSample();
        EXPECT_EQ(s.BaseLine[2], 0.7071f);
        EXPECT_EQ(s.DeadTime[2], 2.5432e-6f + 1e-7f);
        EXPECT_EQ(s.Gain[2], 33.1234f);
        EXPECT_EQ(CurrentParameters.CurBaseline[2], 0.7071f);
    }
    {
        SCOPED_TRACE("Peak and Scan");
        const test::Restore<ProgramSettings> settings{Settings};
        Settings.EnterPositionsRelative = false;
        GetPeakLoad();
        ASSERT_TRUE(GetPeakSetPeakLoadElement(1));
        EXPECT_EQ(Trim(PeakEditor.Form.Spec[kOnPeak].Text()), "48000.1");
        EXPECT_EQ(Trim(PeakEditor.Form.Spec[kWaveHiPeak].Text()), "49291.1");
        SetPeakSpecText(kWaveHiPeak, "49300.5");
        GetPeakSetPeakSave();
        GetPeakSaveAll();
        EXPECT_EQ(CurrentParameters.CurWaveScanHiPeak[1], 49300.5f);
        EXPECT_EQ(CurrentParameters.CurWaveScanLoPeak[1], 48000.121f - 1290.13f);
        EXPECT_EQ(CurrentParameters.CurOnPeak[1], 48000.121f);
        EXPECT_EQ(StoredSample().OnPeak[1], 48000.121f);
        // A typed on-peak position moves the limits with it, each by the
        // same shift from its own stored value, proposed as the boxes show
        // them: no stored value stands behind a limit that moved.
        ASSERT_TRUE(GetPeakSetPeakLoadElement(2));
        SetPeakSpecText(kOnPeak, "73100");
        GetPeakSetPeakSave();
        GetPeakSaveAll();
        const float shift = 73100.0f - 73000.37f;
        const auto proposed = [](float v) { return static_cast<float>(TypedNumber(MiscAutoFormat(v)).value_or(-1)); };
        EXPECT_EQ(CurrentParameters.CurOnPeak[2], 73100.0f);
        EXPECT_EQ(CurrentParameters.CurHiPeak[2], proposed((73000.37f + 300.37f) + shift));
        EXPECT_EQ(CurrentParameters.CurWaveScanLoPeak[2], proposed((73000.37f - 1290.13f) + shift));
        EXPECT_NE(CurrentParameters.CurWaveScanLoPeak[2], (73000.37f - 1290.13f) + shift) << "a test that tells";
    }
    {
        SCOPED_TRACE("Volatile and quick wavescan options");
        SpecialView view;
        SpecialLoad(view);
        EXPECT_EQ(view.TextQuickscanSpeed, "12.34568");
        view.TextQuickscanSpeed = "25";
        SpecialSave(view);
        EXPECT_EQ(SpecialAcquisition.QuickscanSpeed, 25);
        EXPECT_EQ(SpecialAcquisition.VolatileCountIntervals, 7);
    }
    {
        SCOPED_TRACE("Count Times");
        GetTimLoad();
        ASSERT_TRUE(GetTimSetTimLoadElement(1));
        EXPECT_EQ(CountTimes.Text[BoxOnTime], "1.23");
        CountTimes.Text[BoxHiTime] = "7.4567";
        GetTimSetTimSaveAll();
        GetTimSave();
        const SampleRecord s = StoredSample();
        EXPECT_EQ(s.LastHiCountTime[1], 7.46f);
        EXPECT_EQ(s.LastOnCountTime[1], 1.23456f);
        EXPECT_EQ(s.LastCountFactor[1], 1.2345f);
        EXPECT_EQ(s.LastMaxCount[1], 123457);
        EXPECT_EQ(CurrentParameters.CurHiCountTime[1], 7.46f);
        EXPECT_EQ(CurrentParameters.CurOnCountTime[1], 1.23456f);
    }
}

// The Factor column is written one way when the grid is filled and after an
// edit, as every time column is.
TEST_F(BoxesLeftAlone, TheFactorColumnShowsTwoDecimalsBeforeAndAfterAnEdit) {
    GetTimLoad();
    EXPECT_EQ(Trim(CountTimes.Grid[2][8]), "2.23");
    ASSERT_TRUE(GetTimSetTimLoadElement(1));
    CountTimes.Text[BoxUnknownFactor] = "1";
    GetTimSetTimSaveAll();
    EXPECT_EQ(Trim(CountTimes.Grid[1][8]), "1.00");
    EXPECT_EQ(Trim(CountTimes.Grid[2][8]), "2.23");
    EXPECT_EQ(CountTimes.TimeSample.LastCountFactor[1], 1.0f);
}

}  // namespace
}  // namespace tarvelin
