// The dialogs of the Output menu's exports, offscreen: the options they keep
// for the program run, and a Cancel that writes nothing.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include <filesystem>

#include "reports/custom_exports.h"
#include "reports/export_fixture.h"
#include "reports/windows/FormOUTPUT4.h"
#include "reports/windows/FormOUTPUT5.h"
#include "support/window_test_helpers.h"

namespace tarvelin {
namespace {

// Drives the two export dialogs by clicking their widgets and then looks at what reached the
// Custom4 and StrataGem globals and the export files. A form takes its options from those globals
// and puts them back there, so a second form built later in the same test must show the first
// one's choices. Because the globals outlive each form, the fixture clears them on both sides of
// every test.
class OutputDialogsTest : public test::ExportRunTest {
protected:
    void SetUp() override {
        ExportRunTest::SetUp();
        Custom4 = {};
        StrataGem = {};
    }
    void TearDown() override {
        Custom4 = {};
        StrataGem = {};
        ExportRunTest::TearDown();
    }
};

TEST_F(OutputDialogsTest, Format4DialogKeepsItsOptionsAndItsCancelWritesNothing) {
    {
        // The inner scope destroys this form before the next is built, so the options can only
        // return through Custom4.
        FormOUTPUT4 form;
        EXPECT_TRUE(form.OptionStandardUnknown[0]->isChecked());
        form.OptionStandardUnknown[1]->click();
        form.OptionOutputType[2]->click();
        form.CheckUseSort->click();
        form.OptionOutputFormat[3]->click();
        form.Command1->click();
    }
    EXPECT_EQ(Custom4.Custom4SampleType, 1);
    EXPECT_EQ(Custom4.Custom4OutputType, 2);
    EXPECT_TRUE(Custom4.Custom4SortFlag);
    EXPECT_EQ(Custom4.Custom4OutputFormat, 3);
    FormOUTPUT4 again;
    EXPECT_TRUE(again.OptionStandardUnknown[1]->isChecked());
    EXPECT_TRUE(again.OptionOutputType[2]->isChecked());
    EXPECT_TRUE(again.CheckUseSort->isChecked());
    EXPECT_TRUE(again.OptionOutputFormat[3]->isChecked());

    BuildRun({test::Unknown(1, "A")});
    // One answer is queued and must still be queued at the end; a file prompt would have used it
    // up.
    op().fileAnswers = {folder() + "F4.DAT"};
    // Registered before the dialog is opened, since the clicks have to happen while it is up.
    test::WhenShown<FormOUTPUT4>([](FormOUTPUT4* w) {
        // Type 0 differs from the stored 2, so a Cancel that stored its boxes would show.
        w->OptionOutputType[0]->click();
        w->Command2->click();
    });
    TarvFormOutputSaveCustom4Load();
    EXPECT_EQ(op().fileAnswers.size(), 1u);  // no file asked for
    EXPECT_FALSE(std::filesystem::exists(folder() + "F4.DAT"));
    EXPECT_EQ(Custom4.Custom4OutputType, 2);  // the Cancel kept the options
}

TEST_F(OutputDialogsTest, StrataGemDialogWritesAGroupAndRemembersItsOptions) {
    BuildRun({test::Unknown(1, "A"), test::Unknown(2, "B")});
    const std::string file = folder() + "S.txt";
    {
        FormOUTPUT5 form;
        ASSERT_TRUE(form.Load());
        ASSERT_EQ(form.ListSelected->count(), 2);
        EXPECT_TRUE(form.ListSelected->item(1)->isSelected());  // the last sample
        form.OptionAllOrAverage[1]->click();
        form.OptionSkipOrSetZeroValues[1]->click();
        form.CheckDoNotExportStandardCompositions->click();
        // The answer has to be queued before the output asks for its file.
        op().fileAnswers = {file};
        form.CommandOutput_Click();
        EXPECT_TRUE(form.CommandOutput->isEnabled());
    }
    EXPECT_NE(Read(file).find("$K 26 Ka 15 15 STD-1\r\n"), std::string::npos);
    EXPECT_EQ(Read(file).find("$Std"), std::string::npos);
    FormOUTPUT5 again;
    ASSERT_TRUE(again.Load());
    // Type 1 was never clicked, so this is the type the first form started with.
    EXPECT_TRUE(again.OptionOutputType[1]->isChecked());
    EXPECT_TRUE(again.OptionAllOrAverage[1]->isChecked());
    EXPECT_TRUE(again.OptionSkipOrSetZeroValues[1]->isChecked());
    EXPECT_TRUE(again.CheckDoNotExportStandardCompositions->isChecked());
    // The standards are listed on demand.
    again.OptionOutputType[0]->click();
    EXPECT_EQ(again.ListSelected->count(), 3);
}

}  // namespace
}  // namespace tarvelin
