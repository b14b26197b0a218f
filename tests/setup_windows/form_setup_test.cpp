/*
 * Drives the element setup window against a setup database made new for each test. The fixture
 * creates that database, gives the run its options and loads the element and crystal tables. Tests
 * then add records directly or by the window's buttons, pass a sample to SetupLoad, call
 * ShowSample and read the labels back by object name. The last two tests go through
 * SetupShowWindow instead, which blocks, so their clicks are queued on a timer beforehand. Sample,
 * database position and load mode travel through the globals Setups and ElementEditor.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include "analysis/element_editor.h"
#include "base/config_tables.h"
#include "base/files.h"
#include "database/run_fixture.h"
#include "database/run_options.h"
#include "base/config_readers.h"
#include "base/program_data.h"
#include "base/table_reader.h"
#include "database/sample_builder.h"
#include "database/setup_database.h"
#include "database/setup_rows.h"
#include "setup/setup_records.h"
#include "setup/new_sample.h"
#include "setup/windows/FormSETUP.h"

namespace tarvelin {
namespace {

class FormSetupTest : public test::RunTest {
protected:
    void SetUp() override {
        RunTest::SetUp();
        // The path is set before SetupOpenNewFile is called, so that the new database lies in the
        // test's own folder.
        Files.SetupDatabaseFile = folder() + "SETUP.MDB";
        Tables.ElementSymbols[26] = "Fe";
        Tables.ElementSymbols[14] = "Si";
        SetupOpenNewFile();
        // Saving a sample reloads the run options: the run holds a set.
        DataRun(2);
        // Saving normalises the channel list, which keeps only known
        // elements and lines.
        InitVocabularies();
        TableReader crystals = TableReader::Open(std::string(TARVELIN_PROGRAM_FOLDER) + "/CRYSTALS.DAT");
        InitCrystals(crystals);
        TableReader elements = TableReader::Open(std::string(TARVELIN_PROGRAM_FOLDER) + "/ELEMENTS.DAT");
        InitElements(elements);
    }

    static void AddRecord(const std::vector<std::pair<std::string, Value>>& values) { test::AddSetupRecord(values); }

    // `name` has to match the label's object name letter for letter, since findChild gives null
    // for a name it does not find. That includes odd spellings such as LabelDatabsePeakToBgd.
    static QString Text(FormSETUP& w, const char* name) { return w.findChild<QLabel*>(name)->text(); }

private:
    test::Restore<SetupState> setups_{Setups};
    test::Restore<ElementEditorState> editor_{ElementEditor};
};

// The labels ending in A are derived from the record. Background type 1 reads MAN and 0 reads OFF;
// off-peak type 5 reads S-HI and 0 reads LIN. The peak offsets are measured from the on-peak
// position: 48600 - 48000.5 = 599.5 and 47500.25 - 48000.5 = -500.25.
TEST_F(FormSetupTest, TheShownRecordFillsItsLabelsAndTheDerivedOnes) {
    AddRecord({{"DateTime", Value(46000.5)}, {"Element", "Fe"}, {"Xray", "ka"}, {"Motor", 2}, {"Crystal", "LIF"},
               {"OnPeak", 48000.5f}, {"HiPeak", 48600.0f}, {"LoPeak", 47500.25f}, {"BackgroundType", 1},
               {"OffPeakCorrectionType", 5}, {"SampleName", "Hematite"}, {"UserName", "Ada"},
               {"TarvelinFile", "/runs/iron oxides.MDB"}, {"StdNumber", 26}, {"PeakToBgd", 145.5f},
               {"OnPeakCount", 5120.75f}, {"HiPeakCount", 35.5f}, {"LoPeakCount", 34.75f}, {"KiloVolt", 15},
               {"TakeOff", 40}, {"DeadTime", 2.8f}, {"WaveScanPoint", 200}, {"PeakCountTime", 8},
               {"StageX", 12345.5f}, {"StageY", -2250.25f}, {"Gain", 32}, {"Bias", 1700}});
    AddRecord({{"DateTime", Value(46001.5)}, {"Element", "Si"}, {"Xray", "ka"}, {"Motor", 1}, {"Crystal", "TAP"},
               {"BackgroundType", 0}, {"OffPeakCorrectionType", 0}});
    SampleRecord s = test::FullSample(3, 4, 3);
    s.Types = 2;
    SetupLoad(s);
    FormSETUP w;
    w.ShowSample();

    EXPECT_EQ(w.windowTitle(), "Element Setup Database");
    EXPECT_EQ(w.ListElements->count(), 4);
    EXPECT_EQ(w.ListElements->item(3)->text(), "Mg    (specified)");
    EXPECT_EQ(Text(w, "LabelDatabaseElement"), "Fe");
    EXPECT_EQ(Text(w, "LabelDatabaseOnPeak"), "48000.5");
    EXPECT_EQ(Text(w, "LabelDatabaseBackgroundTypeA"), "MAN");
    EXPECT_EQ(Text(w, "LabelDatabaseOffPeakTypeA"), "S-HI");
    EXPECT_EQ(Text(w, "LabelDatabaseHiPeakA"), "599.5");
    EXPECT_EQ(Text(w, "LabelDatabaseLoPeakA"), "-500.25");
    EXPECT_EQ(Text(w, "LabelDatabsePeakToBgd"), "145.5");
    EXPECT_EQ(Text(w, "LabelTotalRecords"), "Total Records =  2");

    w.DataSetupNext->click();
    EXPECT_EQ(Text(w, "LabelDatabaseBackgroundTypeA"), "OFF");
    EXPECT_EQ(Text(w, "LabelDatabaseOffPeakTypeA"), "LIN");

    // Setting the text is enough to search: the window moves from the Si record back to Fe without
    // a button.
    w.TextSearch->setText("Fe");
    EXPECT_EQ(Text(w, "LabelDatabaseElement"), "Fe");
    w.TextSearch->setText("");
    // Si is the last record, so it is the one deleted, and the window falls back to the Fe record
    // that remains.
    w.DataSetupLast->click();
    w.CommandDeleteFromDatabase->click();
    EXPECT_EQ(Text(w, "LabelTotalRecords"), "Total Records =  1");
    EXPECT_EQ(Text(w, "LabelDatabaseElement"), "Fe");
}

TEST_F(FormSetupTest, AnEmptyDatabaseShowsNothingAndViewingOnlyDisablesTheSampleButtons) {
    // The load mode is set before SetupLoad and ShowSample, and mode 2 leaves both sample buttons
    // disabled while the database button still works.
    Setups.SetupLoadMode = 2;
    SetupLoad(test::FullSample(2, 2, 0));
    FormSETUP w;
    w.ShowSample();
    EXPECT_EQ(Text(w, "LabelTotalRecords"), "Total Records =  0");
    EXPECT_EQ(Text(w, "LabelDatabaseElement"), "");
    // A background type of 0 would read OFF, so an empty label shows that no record was used to
    // fill it.
    EXPECT_EQ(Text(w, "LabelDatabaseBackgroundTypeA"), "");
    w.DataSetupNext->click();  // cancelled: nothing to move to
    EXPECT_EQ(Setups.DataSetup.Shown(), nullptr);
    EXPECT_FALSE(w.CommandAddToSample->isEnabled());
    EXPECT_FALSE(w.CommandDeleteFromSample->isEnabled());
    EXPECT_TRUE(w.CommandAddToDatabase->isEnabled());
    EXPECT_TRUE(w.Command1->isEnabled());

    // List rows count from 0 and channels from 1, so row 1 is channel 2, Al. The record added
    // becomes the one shown.
    w.ListElements->setCurrentRow(1);
    w.CommandAddToDatabase->click();
    EXPECT_EQ(Text(w, "LabelTotalRecords"), "Total Records =  1");
    EXPECT_EQ(Text(w, "LabelDatabaseElement"), "Al");
}

TEST_F(FormSetupTest, TheModalWindowHandsTheEditedSampleBackOnClose) {
    SampleRecord s = test::FullSample(3, 4, 0);
    // The timer is queued before SetupShowWindow blocks, and fires inside the dialog's own event
    // loop, where the window is the active modal widget.
    QTimer::singleShot(0, [] {
        auto* w = qobject_cast<FormSETUP*>(QApplication::activeModalWidget());
        ASSERT_NE(w, nullptr);
        w->ListElements->setCurrentRow(0);
        w->CommandDeleteFromSample->click();
        EXPECT_EQ(w->ListElements->count(), 3);
        w->CommandOK->click();
    });
    EXPECT_TRUE(SetupShowWindow(s, 0));
    // Deleting channel 1 moves the later ones down: four channels become three, and Al goes from
    // channel 2 to channel 1.
    EXPECT_EQ(s.ChannelCount, 3);
    EXPECT_EQ(s.Symbol[1], "Al");
    EXPECT_EQ(NewSample.NewWorkingSample.ChannelCount, 3);
}

// An element edited through the properties dialog shows in the list as the
// dialog saved it.
TEST_F(FormSetupTest, AnElementEditedInItsDialogShowsInTheListAtOnce) {
    SampleRecord s = test::FullSample(3, 4, 0);
    const auto previous = SetElementPropertiesDialog([] {
        ElementEditor.ElementWorkSample.Xray[ElementEditor.ElementEditChannel] = "kb";
        ElementEditor.ElementEditorSample = ElementEditor.ElementWorkSample;
        return true;
    });
    QTimer::singleShot(0, [] {
        auto* w = qobject_cast<FormSETUP*>(QApplication::activeModalWidget());
        ASSERT_NE(w, nullptr);
        w->ListElements->setCurrentRow(1);
        const QString before = w->ListElements->item(1)->text();
        emit w->ListElements->itemDoubleClicked(w->ListElements->item(1));
        EXPECT_NE(w->ListElements->item(1)->text(), before);
        EXPECT_TRUE(w->ListElements->item(1)->text().contains(" kb")) << w->ListElements->item(1)->text().toStdString();
        EXPECT_EQ(w->ListElements->currentRow(), 1);
        w->CommandOK->click();
    });
    EXPECT_TRUE(SetupShowWindow(s, 0));
    // The dialog function outlives the test, so the previous one is put back for the tests that
    // follow.
    SetElementPropertiesDialog(previous);
    EXPECT_EQ(s.Xray[2], "kb");
}

}  // namespace
}  // namespace tarvelin
