/*
 * Drives the Analyze window through its own controls on a run the tests build with Add, and checks
 * enabled controls, grid contents and how closing meets a running command. The fixture creates a
 * window for each test and holds it in a QPointer, because some tests end with the window deleting
 * itself. A command runs inside its button's click, so tests that look at the middle of one
 * install op().onProgressLabel before clicking. The expected enables are built from the name lists
 * below, joined and sorted to match Enabled().
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

#include <algorithm>
#include <string>
#include <vector>

#include "analysis/analyze_window_fixture.h"
#include "analysis/windows/FormANALYZE.h"
#include "base/globals.h"
#include "base/progress.h"
#include "base/windows/FormSTATUSANAL.h"
#include "database/sample_rows.h"

namespace tarvelin {
namespace {

class FormAnalyzeTest : public test::AnalyzeWindowTest {
protected:
    void SetUp() override {
        AnalyzeWindowTest::SetUp();
        w = new FormANALYZE();
    }
    void TearDown() override {
        // The pointer is already null when the window has deleted itself, and deleting null does
        // nothing. A plain pointer here would delete such a window twice.
        delete w.data();
        // This flag is global, so a test that sets it would otherwise make the next test's window
        // ask before it closes.
        Flags.AnalyzeSingleInProgress = false;
        AnalyzeWindowTest::TearDown();
    }

    // The names of the window's buttons, check boxes, options and list
    // that are enabled.
    std::vector<std::string> Enabled() const {
        std::vector<std::string> names;
        // The search reaches nested children, and isEnabled() is also false for a control whose
        // parent is disabled. Controls without an object name, such as a table's own corner
        // button, are skipped.
        for (QWidget* c : w->findChildren<QWidget*>())
            if ((qobject_cast<QAbstractButton*>(c) || qobject_cast<QListWidget*>(c)) && !c->objectName().isEmpty() &&
                c->isEnabled())
                names.push_back(c->objectName().toStdString());
        // Sorting makes the comparison independent of the order in which the window creates its
        // controls.
        std::sort(names.begin(), names.end());
        return names;
    }
    static std::vector<std::string> Sorted(std::vector<std::string> names) {
        std::sort(names.begin(), names.end());
        return names;
    }

    QPointer<FormANALYZE> w;
};

// Enabled even on a run without samples.
const std::vector<std::string> kAlways = {"CommandSelectAll", "CommandAddToSetup", "CommandSaveSetups", "Command7",
                                          "Command8", "CheckPauseBetweenSamples"};
// Needs a sample in the run, but stays enabled when the chosen type lists none.
const std::vector<std::string> kTypes = {"OptionStandard", "OptionUnknown", "OptionWavescan", "OptionAllSamples",
                                         "ListAnalyze"};
// Needs an entry in the list, of whatever type, wavescans included.
const std::vector<std::string> kWavescanToo = {
    "CommandData",          "CommandNameDescription",         "CommandConditions",
    "CommandCationsElements", "CommandDeleteSelectedSamples", "CommandUndeleteSelectedSamples",
    "CommandDeleteSelectedLines", "CommandUndeleteSelectedLines"};
// Enabled for a listed unknown, and off as soon as a wavescan is the current sample.
const std::vector<std::string> kNotForWavescans = {
    "CommandAnalyze",  "CommandAnalyzeSelectedLines",    "CommandAnalyzeSelectedCombined",
    "CommandOptions",  "CommandSpecifiedConcentrations", "CommandStandardAssignments",
    "CommandListReport"};

// Keeps the order of the parts and any duplicates, so the result must go through Sorted before it
// is compared with Enabled().
std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

TEST_F(FormAnalyzeTest, TheEnablesFollowTheRunAndTheCurrentSample) {
    w->AnalyzeLoad();
    EXPECT_EQ(Enabled(), Sorted(kAlways));

    // The first argument is the sample type: row 1 is a standard, row 2 a wavescan and row 3 an
    // unknown. The last row decides which type the window opens on.
    Add(1, 5);
    Add(3, 1);
    Add(2, 1);
    w->AnalyzeLoad();
    // The run's last sample is an unknown: unknowns are listed, the last selected.
    EXPECT_TRUE(w->OptionUnknown->isChecked());
    ASSERT_EQ(w->ListAnalyze->count(), 1);
    EXPECT_TRUE(w->ListAnalyze->item(0)->isSelected());
    EXPECT_EQ(w->ListAnalyze->item(0)->text().toStdString(), SampleGetString(3));
    EXPECT_EQ(Enabled(), Sorted(Join({kAlways, kTypes, kWavescanToo, kNotForWavescans})));

    w->OptionWavescan->click();
    EXPECT_EQ(Enabled(), Sorted(Join({kAlways, kTypes, kWavescanToo})));

    // A type without samples: an empty list and nothing to act on.
    DataChangeStatus(3, 1);
    w->OptionUnknown->click();
    w->OptionStandard->click();
    ASSERT_EQ(w->ListAnalyze->count(), 1);
    EXPECT_NE(w->ListAnalyze->item(0)->text().indexOf(" * "), -1);
    w->ListAnalyze->setCurrentRow(-1);
    w->ListAnalyze->clear();
    w->CheckPauseBetweenSamples->setChecked(true);
    // The list was emptied by hand, so the enables are recomputed directly. With nothing listed
    // the pause box stays enabled but loses its check.
    w->AnalyzeSetEnables();
    EXPECT_EQ(Enabled(), Sorted(Join({kAlways, kTypes})));
    EXPECT_FALSE(w->CheckPauseBetweenSamples->isChecked());
}

TEST_F(FormAnalyzeTest, DataFillsTheGridsAndTheCommandsWaitWhileItRuns) {
    Add(1, 5, 2);
    Add(2, 1, 3);
    w->AnalyzeLoad();
    w->OptionAllSamples->click();
    w->CommandSelectAll->click();
    std::vector<std::string> during;
    op().onProgressLabel = [&](ProgressWindow, const std::string&) {
        // Only the first label is recorded, taken while the command is still inside click().
        if (during.empty()) during = Enabled();
    };
    w->CommandData->click();
    // While the samples are loaded only the pause can be changed.
    EXPECT_EQ(during, (std::vector<std::string>{"CheckPauseBetweenSamples"}));
    EXPECT_EQ(Enabled(), Sorted(Join({kAlways, kTypes, kWavescanToo, kNotForWavescans})));
    EXPECT_FALSE(op().analysisStatus.visible);
    EXPECT_FALSE(Flags.AnalyzeInProgress);

    EXPECT_EQ(w->LabelDataType->text(), "Intensities in Counts Per Second");
    EXPECT_EQ(FormANALYZE::GridText(w->GridData, 0, 0), "Line");
    EXPECT_EQ(FormANALYZE::GridText(w->GridData, 0, 1), "Si ka Off");
    EXPECT_EQ(FormANALYZE::GridText(w->GridData, 3, 0), " 5 G");
    EXPECT_EQ(FormANALYZE::GridText(w->GridData, 1, 1), "  1051.0");
    EXPECT_EQ(FormANALYZE::GridText(w->GridStat, 1, 0), "Average:");
    EXPECT_EQ(FormANALYZE::GridText(w->GridStat, 1, 1), "  1052.0");
    EXPECT_FALSE(w->LabelDescription->text().isEmpty());
    EXPECT_EQ(w->Records()->Sample.Numbers, 1);

    // Rows of the data grid choose the lines.
    w->GridData->selectRow(1);
    // GridText counts the heading as row 0, while selectRow starts at the first data row.
    // Selecting row 1 therefore picks the second line.
    EXPECT_FALSE(w->DataLineSelected(1));
    EXPECT_TRUE(w->DataLineSelected(2));
}

TEST_F(FormAnalyzeTest, UnloadingDuringACommandWaitsForItAndKeepsTheRecords) {
    Add(2, 1);
    Add(2, 2);
    w->AnalyzeLoad();
    w->CommandSelectAll->click();
    // A weak pointer does not keep the records alive, so its expiry at the end proves that the
    // window's going released them.
    std::weak_ptr<AnalyzeRecords> records = w->Records();
    int labels = 0;
    op().onProgressLabel = [&](ProgressWindow, const std::string&) {
        if (++labels == 1) w->Unload();  // the run is closed while the first sample loads
    };
    w->CommandData->click();
    // The cancel stopped the command before the second sample.
    EXPECT_EQ(labels, 1);
    EXPECT_TRUE(StatusFlags.AnalysisCancelFlag);
    // The window is hidden but must still exist here, since the command that was running inside it
    // has only just returned.
    ASSERT_FALSE(w.isNull());
    EXPECT_FALSE(w->isVisible());
    // A deferred delete waits for an event loop, which the test does not run, so the event is
    // delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
    EXPECT_TRUE(records.expired());
}

TEST_F(FormAnalyzeTest, ClosingDuringACalculationAsksFirst) {
    Add(2, 1);
    w->AnalyzeLoad();
    w->show();
    Flags.AnalyzeSingleInProgress = true;
    // Queues the reply for the next message box. No must leave both the window and the calculation
    // as they were.
    op().answers = {MsgBoxAnswer::No};
    EXPECT_FALSE(w->close());
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "Analyze");
    EXPECT_EQ(op().boxes[0].text, "An analysis is in progress. Are you sure you want to cancel the analysis?");
    // The second button is the default, so pressing Enter answers No and the analysis goes on.
    EXPECT_EQ(op().boxes[0].style, MsgBoxStyle::YesNo + MsgBoxStyle::Question + MsgBoxStyle::DefaultButton2);
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(StatusFlags.AnalysisCancelFlag);

    op().answers = {MsgBoxAnswer::Yes};
    EXPECT_TRUE(w->close());
    EXPECT_TRUE(StatusFlags.AnalysisCancelFlag);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
}

TEST_F(FormAnalyzeTest, ALineStoredWhileTheWindowIsShownSelectsItsSample) {
    Add(2, 1);
    const std::int16_t second = Add(2, 2, 1);
    w->AnalyzeLoad();
    w->ListAnalyze->item(0)->setSelected(true);
    // Opening selects the last sample. The selection is moved to the first so that a later jump to
    // the second can be seen.
    w->ListAnalyze->item(1)->setSelected(false);
    SampleRecord s;
    DataGetMDBSample(second, s);
    s.DataRows = 2;
    // The sample was added with one line, so the new one goes into slot 2 under the next free line
    // number.
    s.Number[2] = static_cast<std::int16_t>(++lineNumbers);
    s.Status[2] = -1;
    SampleIndex.LastLineNumber = s.Number[2];

    DataAddMDBLine(2, s);  // hidden: the list stays as it is
    EXPECT_TRUE(w->ListAnalyze->item(0)->isSelected());

    w->show();
    // The second store needs a line number of its own; the slot is the same.
    s.Number[2] = static_cast<std::int16_t>(++lineNumbers);
    SampleIndex.LastLineNumber = s.Number[2];
    DataAddMDBLine(2, s);
    EXPECT_FALSE(w->ListAnalyze->item(0)->isSelected());
    EXPECT_TRUE(w->ListAnalyze->item(1)->isSelected());
    EXPECT_EQ(w->ListAnalyze->currentRow(), 1);
}

TEST_F(FormAnalyzeTest, ClosingWithoutACalculationIsNotQuestioned) {
    w->show();
    EXPECT_TRUE(w->close());
    // No answer was queued, and an empty box list shows that none was needed.
    EXPECT_TRUE(op().boxes.empty());
}

// The status window opened over the Analyze window is not one of its
// controls: a command that disables them leaves its Cancel working.
TEST_F(FormAnalyzeTest, TheStatusWindowOverItKeepsItsCancelThroughItsCommands) {
    Add(2, 1);
    Add(2, 2);
    w->AnalyzeLoad();
    w->show();
    // The Analyze window is its parent, so a search through the window's children can reach the
    // status window too.
    QPointer<FormSTATUSANAL> status = new FormSTATUSANAL(w);  // as it loads over the active window
    status->show();
    w->CommandSelectAll->click();
    std::vector<bool> during;
    op().onProgressLabel = [&](ProgressWindow, const std::string&) {
        during.push_back(status->Command1->isEnabled());
        during.push_back(status->isEnabled());
    };
    w->CommandData->click();
    // The second run starts from the enables that the first one restored, so a status window left
    // disabled by that restore would show up here.
    w->CommandData->click();
    // Without this check the loop below would pass even if the hook had never run.
    ASSERT_FALSE(during.empty());
    for (bool enabled : during) EXPECT_TRUE(enabled);
    EXPECT_TRUE(status->Command1->isEnabled());
    status->Command1->click();
    EXPECT_TRUE(StatusFlags.AnalysisCancelFlag);
    // Deleted before the fixture deletes the parent; Qt takes the child off the parent's list, so
    // it is not deleted again.
    delete status.data();
}

}  // namespace
}  // namespace tarvelin
