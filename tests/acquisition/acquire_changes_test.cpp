// The Acquire! window's "Elements/Cations" and "Analytical Conditions" on
// the current sample, and its start button.

#include <gtest/gtest.h>

#include <string>

#include "analysis/element_editor.h"
#include "base/window_registry.h"
#include "database/plain_sqlite.h"
#include "database/sample_rows.h"
#include "sample_acquisition_fixture.h"
#include "setup/conditions.h"

namespace tarvelin {
namespace {

// Clears the two dialog hooks after each test. The hooks capture locals of the test body by
// reference, so one left registered would reach into a finished test.
class AcquireChanges : public test::SampleAcquisitionTest {
protected:
    void TearDown() override {
        RegisterWindow("FormGETCOND", {});
        SetElementListDialog({});
        SampleAcquisitionTest::TearDown();
    }
};

// Acquires a sample to its end so that it holds data, then presses both buttons. Each must abort
// with one box and without opening its dialog.
TEST_F(AcquireChanges, ASampleWithDataKeepsItsElementsAndConditions) {
    const std::int16_t row = Add(Sample(2, "Measured"));
    Start();
    RunToEnd();
    Settle();
    bool opened = false;
    // The assignment is also the return value, so the hook both records that it ran and reports
    // acceptance.
    SetElementListDialog([&] { return opened = true; });
    RegisterWindow("FormGETCOND", [&] { opened = true; });
    struct Case {
        AcquireButton button;
        std::string title, text;
    };
    const Case cases[] = {
        {AcquireButton::CommandElements, "AcquireChangeElements",
         "Cannot change analytical elements on a sample which already contains x-ray data. Please start a NEW "
         "analytical sample first."},
        {AcquireButton::CommandConditions, "AcquireChangeConditions",
         "Cannot change analytical conditions on a sample which already contains x-ray data. Please start a NEW "
         "analytical sample first and try again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        op().boxes.clear();
        EXPECT_THROW(AcquireButtonClick(c.button), Abort);
        ASSERT_EQ(op().boxes.size(), 1u);
        EXPECT_EQ(op().boxes[0].title, c.title);
        EXPECT_EQ(op().boxes[0].text, c.text);
        EXPECT_FALSE(opened);
    }
    // The sample still has the two channels it was built with.
    op().boxes.clear();
    EXPECT_EQ(Row(row).AnalyzedChannelCount, 2);
}

TEST_F(AcquireChanges, ElementsEditedInTheGridAreStoredAndAcquired) {
    const std::int16_t row = Add(Sample(2, "Edited"));
    Spectrometers.CurrentCrystals[2] = "LIF";
    // Runs inside the button click in place of the real dialog: it adds a third channel to the
    // editor's work sample, saves the grid and returns true as an accepted edit.
    SetElementListDialog([&] {
        SampleRecord& w = ElementEditor.ElementWorkSample;
        AddChannel(w, "Mn", 2, 1, "LIF");
        GetElmSaveAll();
        return true;
    });
    // A nonzero value beforehand makes the reset to 0 visible.
    RunOptions.SetupNumber = 3;
    AcquireButtonClick(AcquireButton::CommandElements);
    EXPECT_EQ(RunOptions.SetupNumber, 0);
    const SampleRecord stored = Row(row);
    ASSERT_EQ(stored.AnalyzedChannelCount, 3);
    EXPECT_EQ(stored.Symbol[3], "Mn");
    // A logged line may have reached the window, be waiting for it or still sit in the buffer, so
    // the three are searched as one text.
    EXPECT_NE((op().logWindow + Log.WindowPending + Log.LogBuffer).find("Edited"), std::string::npos);

    // Storing the channel is not enough: the sample is now acquired, and the added channel 3 must
    // have collected counts.
    AcquireButtonClick(AcquireButton::CommandStartSample);
    ASSERT_TRUE(Flags.SampleInProgress);
    RunToEnd();
    EXPECT_GT(Row(row).OnCount[3][1], 0);
}

TEST_F(AcquireChanges, ConditionsBecomeTheSampleAndTheRunDefaults) {
    struct Case {
        const char* what;
        bool cancel;
        float kiloVolts;
    };
    const Case cases[] = {{"cancelled", true, 15}, {"changed to 20 kV", false, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::int16_t row = Add(Sample(2, c.what));
        RegisterWindow("FormGETCOND", [&] {
            // The dialog must open with the current sample, and no other, selected in its list.
            EXPECT_EQ(SampleConditions.ListSelected, std::vector<std::string>{SampleGetString(row)});
            if (c.cancel) {
                // Cancelling is reported through the flag, and the hook leaves before GetCondSave,
                // so the 15 kV of the sample must stand.
                Flags.CancelFlag = true;
                return;
            }
            SampleConditions.TextKiloVolts = "20";
            GetCondSave();
        });
        AcquireButtonClick(AcquireButton::CommandConditions);
        EXPECT_FLOAT_EQ(Row(row).KiloVolts, c.kiloVolts);
        EXPECT_FLOAT_EQ(Settings.DefaultKiloVolts, c.cancel ? Settings.DefaultKiloVolts : 20.0f);
        EXPECT_FALSE(op().statusAuto.visible);
    }
}

// The changed sample is stored with the current parameters or the run's
// default conditions in one write: the run refusing either, once the
// dialog has closed, leaves every table as it was, and the defaults of the
// next new sample with them.
TEST_F(AcquireChanges, AChangeTheRunRefusesLeavesTheRunAsItWas) {
    Spectrometers.CurrentCrystals[2] = "LIF";
    // The run refuses `refused` from the moment the dialog closes.
    const char* refused = nullptr;
    std::string before;
    const auto closed = [&] {
        if (!refused) return;
        // Both hooks call this after their save, so the trigger meets just the writes made once
        // the dialog has returned. RAISE(ABORT) fails the insert with the text "locked", which the
        // message box is later expected to show.
        test::PlainSqlite(Files.RunFileName)
            .Exec(std::string("CREATE TRIGGER refuse BEFORE INSERT ON ") + refused +
                  " BEGIN SELECT RAISE(ABORT, 'locked'); END");
        // The dump is taken with the trigger already in place, so the later comparison shows what
        // the click itself wrote.
        before = test::PlainSqlite(Files.RunFileName).Dump();
    };
    SetElementListDialog([&] {
        AddChannel(ElementEditor.ElementWorkSample, "Mn", 2, 1, "LIF");
        GetElmSaveAll();
        closed();
        return true;
    });
    RegisterWindow("FormGETCOND", [&] {
        SampleConditions.TextKiloVolts = "20";
        GetCondSave();
        closed();
    });
    struct Case {
        AcquireButton button;
        const char* refused;  // the table the run refuses, written after the other
    };
    // Each row refuses the table that is written last. By then the other table has been written,
    // so an unchanged dump proves that the first write was rolled back too.
    const Case cases[] = {{AcquireButton::CommandElements, "Current"},
                          {AcquireButton::CommandConditions, "Sample"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refused);
        const std::int16_t row = Add(Sample(2, c.refused));
        // Read before the click, because the hook enters 20 kV and the default must come back to
        // this value after the refusal.
        const float kiloVolts = Settings.DefaultKiloVolts;
        refused = c.refused;
        EXPECT_THROW(AcquireButtonClick(c.button), Abort);
        EXPECT_EQ(LastBox().text, "locked in " + Files.RunFileName);
        EXPECT_EQ(test::PlainSqlite(Files.RunFileName).Dump(), before);
        EXPECT_FLOAT_EQ(Settings.DefaultKiloVolts, kiloVolts);
        // The trigger would refuse the second click as well, so it goes before the same change is
        // tried again.
        test::PlainSqlite(Files.RunFileName).Exec("DROP TRIGGER refuse");
        op().boxes.clear();

        // The same change, the run taking it.
        refused = nullptr;
        // Repeats the change on the same sample. The element edit gives 2 + 1 = 3 channels at 15
        // kV; the conditions edit keeps 2 channels and gives 20 kV.
        AcquireButtonClick(c.button);
        const bool elements = c.button == AcquireButton::CommandElements;
        EXPECT_EQ(Row(row).AnalyzedChannelCount, elements ? 3 : 2);
        EXPECT_FLOAT_EQ(Row(row).KiloVolts, elements ? 15 : 20);
    }
}

}  // namespace
}  // namespace tarvelin
