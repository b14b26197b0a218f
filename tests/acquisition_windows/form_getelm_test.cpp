// The element grid and its two dialogs, driven as the operator would.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include "acquisition/element_properties.h"
#include "acquisition/windows/FormGETELM.h"
#include "acquisition/windows/FormSETELM.h"
#include "analysis/element_editor.h"
#include "analysis/standard_assignments.h"
#include "analysis/windows/FormSETSTD.h"
#include "base/config_readers.h"
#include "base/config_tables.h"
#include "base/program_data.h"
#include "base/settings.h"
#include "base/table_reader.h"
#include "database/run_fixture.h"
#include "database/run_options.h"

namespace tarvelin {
namespace {

// A run with a sample of five analysed channels on spectrometer "Sp1".
class FormGetElmTest : public test::RunTest {
protected:
    void SetUp() override {
        RunTest::SetUp();
        InitVocabularies();
        TableReader crystals = TableReader::Open(std::string(TARVELIN_PROGRAM_FOLDER) + "/CRYSTALS.DAT");
        InitCrystals(crystals);
        TableReader elements = TableReader::Open(std::string(TARVELIN_PROGRAM_FOLDER) + "/ELEMENTS.DAT");
        InitElements(elements);
        for (const char* f : {"XLINE.DAT", "XEDGE.DAT", "XFLUR.DAT"}) CopyShippedFile(f);
        // Scalers are numbered with the fixed spectrometers first, so tunable motor 1 is scaler 1
        // + 1 = 2. That is why "Sp1" and its LIF crystal are entered under index 2 while the
        // channels below say Motor 1.
        Settings.NumberOfFixedSpecs = 1;
        Settings.NumberOfTunableSpecs = 1;
        Tables.ScalerLabels[1] = "Si";
        Tables.ScalerLabels[2] = "Sp1";
        Tables.NumberOfCrystals[2] = 1;
        Tables.CrystalNames[2][1] = "LIF";
        // The run is written for the spectrometers configured: a run file of
        // other spectrometer counts is refused when the editor reads it.
        DataRun(2);
        InitSample(sample);
        sample.Types = 2;
        sample.DataRows = 1;  // measured: the current parameters stay
        const char* symbols[] = {"Fe", "Mn", "Cr", "Ni", "Cu"};
        for (int c = 1; c <= 5; ++c) {
            // Channels count from 1 and the array from 0: channel 1 takes symbols[0], "Fe".
            sample.Symbol[c] = symbols[c - 1];
            sample.Xray[c] = "ka";
            sample.Motor[c] = 1;
            sample.Crystal[c] = "LIF";
            // Gives each channel its own position, from 41000 for channel 1 to 45000 for channel
            // 5.
            sample.OnPeak[c] = 40000.0f + 1000.0f * static_cast<float>(c);
            sample.NumCat[c] = 1;
        }
        // Equal counts mean that all five channels are analysed, so the next one added becomes
        // channel 6.
        sample.ChannelCount = sample.AnalyzedChannelCount = 5;
        ElementEditor.GetElmMode = 0;
    }

    SampleRecord sample;

private:
    // These are built with the fixture, before SetUp overwrites the globals they are given.
    test::Restore<ElementEditorState> editor_{ElementEditor};
    test::Restore<VocabularyLists> vocabularies_{Vocabularies};
    test::Restore<ConfigTables> tables_{Tables};
    test::Restore<ProgramSettings> settings_{Settings};
};

TEST_F(FormGetElmTest, ClickingAnEmptyRowAddsAChannelBehindTheAnalysedOnes) {
    // Loads the editor's working sample, which Refresh then shows; the grid is not handed the
    // sample itself.
    GetElmLoad(sample);
    FormGETELM grid;
    grid.Refresh();
    ASSERT_EQ(grid.GridElementList->rowCount(), 40);
    EXPECT_EQ(grid.windowTitle(), "Acquired and Specified Elements");
    // Grid rows count from 0 and channels from 1, so row 1 shows channel 2.
    EXPECT_EQ(grid.GridElementList->item(1, 1)->text(), "Mn");

    bool dialogSeen = false;
    // Has to be queued before the tick below, as the tick opens the dialog and waits in it.
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<FormSETELM*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        dialogSeen = true;
        // The clicked row 11 stands for channel 12, although only five channels exist. The gap is
        // closed after the dialog is accepted.
        EXPECT_EQ(ElementEditor.ElementEditChannel, 12);
        auto* element = d->findChild<QComboBox*>("ComboElement");
        element->setEditText("O");
        auto* xray = d->findChild<QComboBox*>("ComboXRay");
        xray->setEditText("");
        d->resize(d->sizeHint());
        d->grab().save(QString::fromStdString(folder() + "FormSETELM.png"));
        d->findChild<QPushButton*>("Command1")->click();
    });
    grid.GridElementList->setCurrentCell(11, 0);
    // The click only starts Timer1; the dialog is opened by the tick, not by the click handler.
    grid.GridElementList_Click();
    ASSERT_TRUE(grid.Timer1->isActive());
    grid.Timer1_Timer();  // the tick, without waiting for it
    ASSERT_TRUE(dialogSeen);
    EXPECT_FALSE(grid.Timer1->isActive());
    // The oxygen entered at row 11 has moved up to row 5, channel 6, directly behind the five
    // analysed channels, and row 11 is empty again.
    EXPECT_EQ(grid.GridElementList->item(5, 1)->text(), "O");
    EXPECT_EQ(grid.GridElementList->item(5, 3)->text(), "No");
    EXPECT_EQ(grid.GridElementList->item(11, 1)->text(), "");
    grid.resize(grid.sizeHint());
    grid.grab().save(QString::fromStdString(folder() + "FormGETELM.png"));

    grid.Command1_Click();
    EXPECT_FALSE(Flags.CancelFlag);
    SampleRecord result;
    // Called after Command1 has accepted the grid; it fills the caller's record with the edited
    // channels, here 5 + 1 = 6.
    GetElmReturn(result);
    EXPECT_EQ(result.ChannelCount, 6);
    EXPECT_EQ(result.Symbol[6], "O");
}

TEST_F(FormGetElmTest, CancelKeepsTheCallersSampleAndTheRunOptions) {
    // A known starting value: the timer turns the option on while the grid is open, so finding it
    // off afterwards shows that the cancel put it back.
    RunOptions.UseInterfFlag = false;
    QTimer::singleShot(0, [] {
        auto* g = qobject_cast<FormGETELM*>(QApplication::activeModalWidget());
        ASSERT_NE(g, nullptr);
        RunOptions.UseInterfFlag = true;  // as the assignment dialog would
        g->findChild<QPushButton*>("Command2")->click();
    });
    SampleRecord s = sample;
    EXPECT_FALSE(GetElmEditSample(s));
    EXPECT_TRUE(Flags.CancelFlag);
    EXPECT_FALSE(RunOptions.UseInterfFlag);
    EXPECT_EQ(s.ChannelCount, 5);
}

TEST_F(FormGetElmTest, TheAssignmentDialogShowsTheChannelsAssignments) {
    // Zero has to survive the OK at the end, which shows that accepting the dialog unchanged does
    // not assign a standard.
    sample.StdAssign[1] = 0;
    GetElmSetStdLoad(1, sample);
    FormSETSTD form;
    form.Refresh();
    EXPECT_EQ(form.ComboInterferingElement[0]->count(), 5);
    EXPECT_EQ(form.LabelVolatile->text(), "No Volatile Correction");
    form.resize(form.sizeHint());
    form.grab().save(QString::fromStdString(folder() + "FormSETSTD.png"));
    form.Command1_Click();
    EXPECT_EQ(ElementEditor.ElementWorkSample.StdAssign[1], 0);
}

TEST_F(FormGetElmTest, AnAreaPeakFactorAwayFromOneSwitchesTheRunOptionOn) {
    RunOptions.UseAPFOption = 0;
    DataRun(2);
    sample.DataRows = 1;  // the spectrometer fields are kept as stored
    sample.DeadTime[3] = 3e-6f;
    GetElmSetElmLoad(3, sample);
    GetElmSetElmLoadForm();
    // Typed after GetElmSetElmLoadForm, which fills ElementForm from the channel and would
    // overwrite an earlier entry. The save then turns the text into the channel's factor.
    ElementForm.SpecifiedAPF = "1.25";
    GetElmSetElmSaveElement();
    // An exact comparison holds because 1.25 has an exact binary value.
    EXPECT_EQ(ElementEditor.ElementWorkSample.SpecifiedAreaPeakFactor[3], 1.25f);
    // Cleared in memory so that the 1 found after DataRun(1) can only come from reading the run,
    // not from a value left by the save.
    RunOptions.UseAPFOption = 0;
    DataRun(1);
    EXPECT_EQ(RunOptions.UseAPFOption, 1);
}

}  // namespace
}  // namespace tarvelin
