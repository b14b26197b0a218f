// The New Sample dialog, the two setup choosers and the special options
// dialog, opened and used offscreen.

#include <gtest/gtest.h>

#include <QApplication>

#include "acquisition/new_sample_fixture.h"
#include "acquisition/windows/FormNEW.h"
#include "setup/windows/setup_choosers.h"

namespace tarvelin {
namespace {

// Opens the New Sample, setup chooser and special options windows directly as objects, and checks
// how New Sample reacts to a setup load that succeeds or is cancelled. State is loaded before a
// form is built on it, except where the form holds its own view. Script() puts a function in place
// of a registered window, so TearDown() registers the real ones again for later tests.
class NewSampleWindowsTest : public test::NewSampleFixture {
protected:
    void TearDown() override {
        NewSampleFixture::TearDown();
        // The windows library's own registrations, which scripts replaced.
        RegisterWindow("FormNEW", [] { ShowFormNEW(); });
        RegisterWindow("FormSETUPSAM", [] { ShowFormSETUPSAM(); });
        RegisterWindow("FormSETUPRUN", [] { ShowFormSETUPRUN(); });
    }
};

TEST_F(NewSampleWindowsTest, TheFourWindowsOpenAndClose) {
    NewLoad(Sample(2, "Glass"));
    FormNEW form;
    form.show();
    EXPECT_EQ(form.windowTitle(), "New Sample");
    EXPECT_TRUE(form.OptionUnknown->isChecked());
    EXPECT_EQ(form.TextName->text(), "Glass");
    EXPECT_EQ(form.ListStandards->count(), 2);
    form.close();

    SampleSetupWindow.SetupSamMode = 3;
    SetupSampleLoad(Sample(2, "Prepared"));
    FormSETUPSAM setups;
    setups.show();
    EXPECT_EQ(setups.windowTitle(), "Multiple Sample Setup Selection");
    EXPECT_EQ(setups.ListSetupSample->count(), 1);
    setups.close();

    // The browser lists runs from this directory, so pointing it at the test's folder leaves one
    // entry to find.
    Settings.UserDataDirectory = folder();
    SetupRunWindow.SetupRunMode = 1;
    SetupRunLoad();
    FormSETUPRUN browser;
    browser.Refresh();
    browser.show();
    EXPECT_EQ(browser.windowTitle(), "Load File Setup");
    EXPECT_EQ(browser.ListRun->count(), 1) << "the open run itself";
    browser.close();

    FormSPECIAL special;
    // SpecialLoad() works on the form's own View, so here the form is built first and Refresh()
    // follows the load.
    SpecialLoad(special.View);
    special.Refresh();
    special.show();
    EXPECT_TRUE(special.OptionNormal->isChecked());
    special.close();
}

TEST_F(NewSampleWindowsTest, OneLoadButtonDisablesTheOthersAndTheTypes) {
    // Stands in for an operator who accepts: it saves the choice and reports success unless the
    // save raised CancelFlag.
    Script("FormSETUPSAM", [] {
        SetupSampleSave();
        return !Flags.CancelFlag;
    });
    NewLoad(Sample(2, "Glass"));
    FormNEW form;
    form.show();
    form.CommandSampleSetup->click();
    // The button just used is in the list too, so a second load cannot be started from it either.
    for (QPushButton* b : {form.CommandElementSetup, form.CommandSampleSetup, form.CommandFileSetup,
                           form.CommandMultipleSetup})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_FALSE(form.OptionStandard->isEnabled());
    EXPECT_FALSE(form.OptionWavescan->isEnabled());
    EXPECT_EQ(RunOptions.SetupNumber, 3);
    form.close();
}

TEST_F(NewSampleWindowsTest, ACancelledLoadLeavesTheButtonsEnabled) {
    Script("FormSETUPSAM", [] { return false; });
    NewLoad(Sample(2, "Glass"));
    FormNEW form;
    // click() works on a button that is enabled even if its window was not shown.
    form.CommandSampleSetup->click();
    EXPECT_TRUE(form.CommandFileSetup->isEnabled());
    EXPECT_TRUE(form.OptionWavescan->isEnabled());
}

}  // namespace
}  // namespace tarvelin
