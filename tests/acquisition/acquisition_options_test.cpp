// The acquisition options editor: what the run keeps of each option, which
// options are open, the e-mail address checks that leave everything as it
// was, and what OK does to the run's current sample.

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "acquisition/acquisition_options.h"
#include "base/errors.h"
#include "base/file_info_globals.h"
#include "base/globals.h"
#include "base/log.h"
#include "base/message_boxes.h"
#include "database/current_parameters.h"
#include "database/run_options.h"
#include "database/sample_rows.h"
#include "editor_run_fixture.h"
#include "support/typed_inputs.h"
#include "setup/new_sample.h"

namespace tarvelin {
namespace {

// The tests follow the path a user takes through the dialog: GetOptLoad fills the global
// AcquisitionOptions, the test changes its fields, and GetOptSave carries them to the run table,
// the globals and the current sample. Channel edits take a detour through GetOptSetOptLoadElement
// and GetOptSetOptSave, which work on AcquisitionOptions.Current, so they need a GetOptSave
// afterwards to reach the stored sample.
class AcquisitionOptionsTest : public test::EditorRunTest {
protected:
    void SetUp() override {
        EditorRunTest::SetUp();
        // All three hardware flags, the mail server and the sender are set, so the options that
        // depend on them start open. A test that needs one closed takes away just that condition.
        Settings.AbsorbedCurrentPresent = true;
        Settings.PHAHardwarePresent = true;
        Settings.EDSInterfacePresent = true;
        Settings.SMTPServerAddress = "mail.lab.example";
        Settings.SMTPAddressFrom = "probe@lab.example";
        // The recipient starts empty so that a refused address which reached Settings after all
        // would show.
        Settings.SMTPAddressTo = "";
        EMail = {};
    }
    // Edits channel `row` in the channel dialog.
    static void EditChannel(int row, const std::string& order, bool stdMAN, bool unkMAN) {
        // A failed ASSERT leaves only this helper, not the calling test, which carries on without
        // the edit.
        ASSERT_TRUE(GetOptSetOptLoadElement(row));
        AcquisitionOptions.TextOrderNumber = order;
        AcquisitionOptions.StdBackgroundMAN = stdMAN;
        AcquisitionOptions.UnkBackgroundMAN = unkMAN;
        GetOptSetOptSave();
    }

private:
    // Members are constructed before SetUp runs, so these are handed the globals as they stood
    // before EMail was cleared.
    test::Restore<AcquisitionOptionsEditor> editor_{AcquisitionOptions};
    test::Restore<EMailOptions> email_{EMail};
    test::Restore<NewSampleState> newSample_{NewSample};
};

// Pairs an index into AcquisitionOptions.Check with the Run column that keeps it.
struct StoredCheck {
    int check;
    const char* column;
};
// The columns are spelled out because they can't be derived from the check names:
// CheckSpecBackLash goes to SpecBacklashFlag, and the last column has no Flag suffix. The e-mail
// check is left out, since switching it on also needs an acceptable address.
constexpr StoredCheck kStored[] = {
    {CheckReturnToOnPeak, "ReturnToOnPeakFlag"},
    {CheckDefaultBlankBeam, "DefaultBlankBeamFlag"},
    {CheckSyncSpecMotionBeamBlank, "SyncSpecMotionBeamBlankFlag"},
    {CheckStdUnkMeasureFaraday, "StdUnkMeasureFaradayFlag"},
    {CheckWavescanMeasureFaraday, "WavescanMeasureFaradayFlag"},
    {CheckAbsorbedCurrentMeasure, "AbsorbedCurrentMeasureFlag"},
    {CheckAutoAnalyze, "AutoAnalyzeFlag"},
    {CheckUseAutomatedPHAControl, "UseAutomatedPHAControlFlag"},
    {CheckLoadStdDataFromFileSetup, "LoadStdDataFromFileSetupFlag"},
    {CheckAcquireEDSWeightPercents, "AcquireEDSWeightPercentsFlag"},
    {CheckSpecBackLash, "SpecBacklashFlag"},
    {CheckStageStdBackLash, "StageStdBacklashFlag"},
    {CheckStageUnkBackLash, "StageUnkBacklashFlag"},
    {CheckStageWavBackLash, "StageWavBacklashFlag"},
    {CheckUseAlternatingOnAndOffPeakAcquisition, "UseAlternatingOnAndOffPeakAcquisition"},
};

TEST_F(AcquisitionOptionsTest, EveryOptionRoundTripsThroughTheRunTable) {
    // On comes first, so the second pass has to overwrite the values the first one stored and
    // can't succeed on columns left untouched.
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on);
        GetOptLoad();
        // Synchronous motion, which the query below expects as AcquisitionMotionFlag 1. In
        // asynchronous mode the beam blank and wavescan Faraday checks are closed.
        GetOptChangeMotion(1);
        for (const StoredCheck& c : kStored) AcquisitionOptions.Check[static_cast<std::size_t>(c.check)] = on;
        AcquisitionOptions.OptionAcquisitionOrder = on ? 2 : 0;
        AcquisitionOptions.OptionExcelMethod = on ? 1 : 0;
        GetOptSave();
        // A checked option is stored as -1 and an unchecked one as 0. The count of 1 means that
        // the single run row holds that value.
        for (const StoredCheck& c : kStored)
            EXPECT_EQ(Rows("Run", std::string(c.column) + " = ?", {on ? -1 : 0}), 1) << c.column;
        EXPECT_EQ(Rows("Run", "AcquisitionOrderFlag = ? AND AcquisitionMotionFlag = 1 AND ExcelMethodOption = ?",
                       {on ? 2 : 0, on ? 1 : 0}),
                  1);
        // Loaded back into the dialog as stored.
        GetOptLoad();
        for (const StoredCheck& c : kStored)
            EXPECT_EQ(AcquisitionOptions.Check[static_cast<std::size_t>(c.check)], on) << c.column;
    }
}

TEST_F(AcquisitionOptionsTest, OptionsOpenByTheHardwareAndTheMotionMode) {
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing and change only
        // globals.
        void (*set)();
        int check;
        bool enabled;
    };
    const Case cases[] = {
        {"no absorbed current", [] { Settings.AbsorbedCurrentPresent = false; }, CheckAbsorbedCurrentMeasure, false},
        {"no PHA hardware", [] { Settings.PHAHardwarePresent = false; }, CheckUseAutomatedPHAControl, false},
        {"no EDS interface", [] { Settings.EDSInterfacePresent = false; }, CheckAcquireEDSWeightPercents, false},
        {"run file 1.8", [] { FileInfo.RunFileVersion = 1.8f; }, CheckAcquireEDSWeightPercents, false},
        {"no SMTP server", [] { Settings.SMTPServerAddress = "  "; }, CheckEmailNotificationOfErrors, false},
        {"no sender", [] { Settings.SMTPAddressFrom = ""; }, CheckEmailNotificationOfErrors, false},
        {"asynchronous", [] { RunOptions.AcquisitionMotionFlag = 0; }, CheckSyncSpecMotionBeamBlank, false},
        {"asynchronous", [] { RunOptions.AcquisitionMotionFlag = 0; }, CheckWavescanMeasureFaraday, false},
        {"synchronous", [] { RunOptions.AcquisitionMotionFlag = 1; }, CheckWavescanMeasureFaraday, true},
        {"all present", [] {}, CheckAcquireEDSWeightPercents, true},
        {"all present", [] {}, CheckEmailNotificationOfErrors, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case changes globals for good, so the version and the settings are copied here and
        // put back at the end of the pass. Otherwise "all present" at the end of the table would
        // run with hardware missing.
        const float version = FileInfo.RunFileVersion;
        const ProgramSettings settings = Settings;
        // The option is on in the run, so a closed EDS check that shows unchecked was cleared by
        // the load and was not simply off already.
        RunOptions.AcquireEDSWeightPercentsFlag = true;
        DataRun(2);
        c.set();
        DataRun(2);
        GetOptLoad();
        EXPECT_EQ(AcquisitionOptions.CheckEnabled[static_cast<std::size_t>(c.check)], c.enabled);
        if (c.check == CheckAcquireEDSWeightPercents && !c.enabled) {
            EXPECT_FALSE(AcquisitionOptions.Check[CheckAcquireEDSWeightPercents]) << "shown unchecked";
        }
        // The recipient box opens and closes together with its check.
        if (c.check == CheckEmailNotificationOfErrors) {
            EXPECT_EQ(AcquisitionOptions.TextSMTPAddressToEnabled, c.enabled);
        }
        Settings = settings;
        FileInfo.RunFileVersion = version;
        // The motion flag lives in RunOptions, which the two copies above don't cover, so it is
        // reset by hand to asynchronous.
        RunOptions.AcquisitionMotionFlag = 0;
    }
}

TEST_F(AcquisitionOptionsTest, ARefusedAddressLeavesEveryGlobalAsItWas) {
    struct Case {
        const char* address;
        const char* refusal;
    };
    // One address is only blanks, one carries a line break and a second address, and one has no @.
    // The last two refusals quote the text exactly as typed, line break included.
    const Case cases[] = {
        {"   ", "E-mail notification address is blank"},
        {"ops@lab.example\r\nRCPT TO:<all@else.example>",
         "E-Mail Address To Report Errors \"ops@lab.example\r\nRCPT TO:<all@else.example>\" is not a plain e-mail "
         "address (one name@host, without blanks, line breaks or angle brackets)"},
        {"operator at lab",
         "E-Mail Address To Report Errors \"operator at lab\" is not a plain e-mail address (one name@host, without "
         "blanks, line breaks or angle brackets)"},
    };
    // The run starts with this option on and the dialog switches it off. If it is still on after a
    // refusal, the save stopped before taking over any of the options checked here.
    RunOptions.ReturnToOnPeakFlag = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        GetOptLoad();
        AcquisitionOptions.Check[CheckReturnToOnPeak] = false;
        AcquisitionOptions.Check[CheckEmailNotificationOfErrors] = true;
        AcquisitionOptions.TextSMTPAddressTo = c.address;
        // Emptied on each pass so that the count of one box belongs to this refusal alone.
        op().boxes.clear();
        EXPECT_THROW(GetOptSave(), Abort);
        ASSERT_EQ(op().boxes.size(), 1u);
        EXPECT_EQ(op().boxes[0].title, "GetOptSave");
        EXPECT_EQ(op().boxes[0].text, c.refusal);
        EXPECT_FALSE(EMail.EMailNotificationFlag);
        EXPECT_EQ(Settings.SMTPAddressTo, "");
        EXPECT_TRUE(RunOptions.ReturnToOnPeakFlag);
    }
    // There is no reload here: the dialog still holds the choices of the last refused pass, so
    // correcting the address is enough to save them. The blanks around the address are trimmed
    // before it is kept.
    AcquisitionOptions.TextSMTPAddressTo = " ops@lab.example ";
    GetOptSave();
    EXPECT_TRUE(EMail.EMailNotificationFlag);
    EXPECT_EQ(Settings.SMTPAddressTo, "ops@lab.example");
    EXPECT_FALSE(RunOptions.ReturnToOnPeakFlag);
    EXPECT_EQ(Rows("Run", "ReturnToOnPeakFlag = 0"), 1);
}

TEST_F(AcquisitionOptionsTest, OkWritesTheSampleOnlyWithoutDataAndPrintsIt) {
    // The first argument is the sample type, 1 for a standard and 2 for an unknown; then come the
    // analysed channels and the data lines.
    auto fresh = Sample(1, 2, 0);
    auto measured = Sample(2, 2, 3);
    measured->Numbers = 2;
    // The measured sample is stored first so that the fresh one is the run's last, which is the
    // sample GetOptSave works on.
    Store(*measured);
    const std::int16_t row = Store(*fresh);
    GetOptLoad();
    EditChannel(2, "2", true, false);
    op().logWindow.clear();
    // Printed text may be in the window, still pending or in the buffer, so all three are emptied
    // before the save and joined when checked.
    Log.WindowPending.clear();
    Log.LogBuffer.clear();
    GetOptSave();
    EXPECT_EQ(Load(row)->BackgroundType[2], 1) << "a standard takes the standard background";
    EXPECT_FALSE((op().logWindow + Log.WindowPending + Log.LogBuffer).empty());
    // The flag stays down because the sample itself took the change; it goes up below, where the
    // change has to wait for the next sample.
    EXPECT_FALSE(NewSample.CurrentParametersChangedFlag);

    // The last sample has data: only the current parameters change.
    measured->Numbers = 3;
    const std::int16_t last = Store(*measured);
    GetOptLoad();
    EditChannel(1, "1", false, true);
    op().boxes.clear();
    op().logWindow.clear();
    Log.LogBuffer.clear();
    Log.WindowPending.clear();
    GetOptSave();
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].text, "Sample specific new parameters will take effect on the next new sample that is started");
    EXPECT_EQ(MsgBoxStyle::Icon(op().boxes[0].style), MsgBoxStyle::Information);
    EXPECT_TRUE(NewSample.CurrentParametersChangedFlag);
    EXPECT_EQ(Load(last)->BackgroundType[1], 0);
    EXPECT_TRUE(op().logWindow.empty()) << "not printed";
    EXPECT_NE(Log.LogBuffer.find("GetOptSave: " + SampleGetString(last) +
                                 " has data; its acquisition order and backgrounds were kept"),
              std::string::npos)
        << Log.LogBuffer;
    // Memory is cleared and filled again from what was stored. The sample's own background is
    // still 0, so the 1 can only come from the stored current parameters.
    CurrentParameters = {};
    DataCurrent(1, *Load(last));
    EXPECT_EQ(CurrentParameters.CurUnkBackgroundType[1], 1);
}

TEST_F(AcquisitionOptionsTest, UserOrderNumbersRankTheChannelsAndOthersLoseTheVolatileAssignment) {
    auto s = Sample(2, 3, 0);
    // Every channel starts with an assignment, so both keeping and losing it can be seen.
    for (int i = 1; i <= 3; ++i) s->VolatileCorrectionUnks[i] = 4;
    const std::int16_t row = Store(*s);
    GetOptLoad();
    GetOptChangeOrder(3);
    EditChannel(1, "5", false, false);
    EditChannel(2, "9", false, false);
    EditChannel(3, "7", false, false);
    // A number that is no order is refused naming the box and its range,
    // and leaves the order.
    const auto orders = [] {
        // All three orders are read as one string, so an edit of channel 1 that disturbed a
        // neighbour would show too.
        const CurrentParameterArrays& c = AcquisitionOptions.Current;
        return std::to_string(c.CurOrderNumber[1]) + " " + std::to_string(c.CurOrderNumber[2]) + " " +
               std::to_string(c.CurOrderNumber[3]);
    };
    // One below the range of 1 to 39, one above it, and one that is not a number.
    for (const char* bad : {"0", "40", "x"}) {
        SCOPED_TRACE(bad);
        ASSERT_TRUE(GetOptSetOptLoadElement(1));
        AcquisitionOptions.TextOrderNumber = bad;
        EXPECT_THROW(GetOptSetOptSave(), Abort);
        EXPECT_EQ(LastBox().title, "GetOptSetOptSave");
        EXPECT_EQ(AcquisitionOptions.Current.CurOrderNumber[1], 5);
    }
    EXPECT_EQ(LastBox().text, "Spectrometer Order Number x is not a number (must be between 1 and 39)");
    test::ExpectTypedInputs(
        op(), {.name = "Spectrometer Order Number", .range = "between 1 and 39", .low = 1, .high = 39, .whole = true},
        {.type =
             [](const std::string& text) {
                 ASSERT_TRUE(GetOptSetOptLoadElement(1));
                 AcquisitionOptions.TextOrderNumber = text;
             },
         .ok = [] { GetOptSetOptSave(); },
         .stored = orders,
         .value = [] { return AcquisitionOptions.Current.CurOrderNumber[1]; }});
    GetOptSave();
    auto stored = Load(row);
    // The sample stores ranks, not the typed numbers: channel 1 stays lowest and gets 1, channel 3
    // with 7 gets 2, and channel 2 with 9 gets 3. Only the channel ranked first keeps its volatile
    // assignment.
    EXPECT_EQ(stored->Order[1], 1);
    EXPECT_EQ(stored->Order[2], 3);
    EXPECT_EQ(stored->Order[3], 2);
    EXPECT_EQ(stored->VolatileCorrectionUnks[1], 4) << "first on its spectrometer";
    EXPECT_EQ(stored->VolatileCorrectionUnks[2], 0);
    EXPECT_EQ(stored->VolatileCorrectionUnks[3], 0);
}

TEST_F(AcquisitionOptionsTest, ARunWithoutSamplesStoresTheOptionsAndNoSample) {
    GetOptLoad();
    ASSERT_EQ(AcquisitionOptions.Grid.size(), 1u) << "the header row only";
    // Row 0 of the grid is the header, so row 1 would be the first channel; without one the load
    // returns false instead of opening the dialog.
    EXPECT_FALSE(GetOptSetOptLoadElement(1));
    AcquisitionOptions.Check[CheckAutoAnalyze] = true;
    GetOptSave();
    EXPECT_EQ(Rows("Run", "AutoAnalyzeFlag = -1"), 1);
    EXPECT_EQ(Rows("Sample"), 0);
}

// Each channel's choices start in their own pattern; each changed alone in
// the channel dialog, on the first, a middle and the last channel that has
// it, then OK, changes that choice of that channel in the run's current
// parameters and the sample, and nothing else: the background types of the
// analysed channels, the EDS flag of the specified ones.
TEST_F(AcquisitionOptionsTest, EachChannelChoiceStoresIntoItsOwnFieldOfItsOwnChannel) {
    constexpr int kAnalysed = 3, kChannels = 6;
    auto s = Sample(2, kAnalysed, 0);
    const char* specified[] = {"O", "H", "C"};
    for (int i = kAnalysed + 1; i <= kChannels; ++i) {
        s->Symbol[i] = specified[i - kAnalysed - 1];
        s->Xray[i].clear();
        s->Motor[i] = 0;
        s->Crystal[i].clear();
    }
    // Only the total is raised. The analysed count stays at 3, which makes channels 4 to 6
    // specified ones.
    s->ChannelCount = kChannels;
    const std::int16_t row = Store(*s);
    enum Field { Std, Unk, EDS, kFields };
    const char* names[kFields] = {"standard background", "unknown background", "EDS flag"};
    // Each channel its own pattern: a field is on where (i + field) is odd.
    std::array<std::array<bool, kFields>, kChannels + 1> expected{};
    for (int i = 1; i <= kChannels; ++i)
        for (int f = 0; f < kFields; ++f) {
            // True for a background on an analysed channel or the EDS flag on a specified one.
            // Channel 1 then starts with standard on (1 + 0 is odd) and unknown off (1 + 1 is
            // even), and of channels 4 to 6 only 5 has its EDS flag on (5 + 2 is odd).
            const bool has = (f == EDS) == (i > kAnalysed);
            expected[static_cast<std::size_t>(i)][static_cast<std::size_t>(f)] = has && (i + f) % 2 == 1;
        }
    const auto edit = [&](int i) {
        ASSERT_TRUE(GetOptSetOptLoadElement(i));
        const auto& want = expected[static_cast<std::size_t>(i)];
        AcquisitionOptions.StdBackgroundMAN = want[Std];
        AcquisitionOptions.UnkBackgroundMAN = want[Unk];
        AcquisitionOptions.CheckEDSWeightPercentsElement = want[EDS];
        GetOptSetOptSave();
    };
    GetOptLoad();
    for (int i = 1; i <= kChannels; ++i) edit(i);
    GetOptSave();
    const auto check = [&] {
        const auto stored = Load(row);
        // The live parameters are set aside while the stored ones are loaded for comparison, and
        // swapped back at the end, so checking doesn't influence the next edit.
        CurrentParameterArrays kept;
        std::swap(kept, CurrentParameters);
        DataCurrent(1, *stored);
        for (int i = 1; i <= kChannels; ++i) {
            const auto& want = expected[static_cast<std::size_t>(i)];
            const CurrentParameterArrays& c = CurrentParameters;
            if (i <= kAnalysed) {
                EXPECT_EQ(c.CurStdBackgroundType[i], want[Std] ? 1 : 0) << names[Std] << " of channel " << i;
                EXPECT_EQ(c.CurUnkBackgroundType[i], want[Unk] ? 1 : 0) << names[Unk] << " of channel " << i;
                // The sample is an unknown, so its own background follows the unknown choice; the
                // standard choice shows only in the current parameters.
                EXPECT_EQ(stored->BackgroundType[i], want[Unk] ? 1 : 0) << "the unknown's background of channel " << i;
            }
            EXPECT_EQ(c.CurEDSWeightPercentsElementFlag[i] != 0, want[EDS]) << names[EDS] << " of channel " << i;
            EXPECT_EQ(stored->EDSWeightPercentsElementFlag[i], want[EDS]) << "the sample's EDS flag of channel " << i;
        }
        std::swap(kept, CurrentParameters);
    };
    check();
    for (int f = 0; f < kFields; ++f) {
        const int first = f == EDS ? kAnalysed + 1 : 1;
        const int last = f == EDS ? kChannels : kAnalysed;
        for (const int channel : {first, first + 1, last}) {
            SCOPED_TRACE(std::string(names[f]) + " of channel " + std::to_string(channel));
            GetOptLoad();
            // A reference, so the flip stays in the expected table. Changes add up over the nine
            // edits, and each check also proves that the earlier ones survived.
            auto& want = expected[static_cast<std::size_t>(channel)][static_cast<std::size_t>(f)];
            want = !want;
            edit(channel);
            GetOptSave();
            check();
        }
    }
}

}  // namespace
}  // namespace tarvelin
