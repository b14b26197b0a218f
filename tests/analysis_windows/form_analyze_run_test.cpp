#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QRadioButton>
#include <QPushButton>
#include <QTableWidget>

#include <memory>
#include <string>
#include <variant>

#include "analysis/analysis_run_fixture.h"
#include "analysis/windows/FormANALYZE.h"
#include "base/excel_link.h"
#include "base/globals.h"
#include "base/progress.h"
#include "database/run_options.h"

namespace tarvelin {
namespace {

// The Analyze window on a run of quartz, iron and one unknown assigned to
// them, analysed through the window's buttons.
class FormAnalyzeRunTest : public AnalyzeRunTest {
protected:
    void SetUp() override {
        AnalyzeRunTest::SetUp();
        Flags.DebugMode = false;
        ExcelLink = {};
        unknown = SmallSample(2, 2);
        unknown->StdAssign[1] = 101;
        unknown->StdAssign[2] = 102;
        for (int j = 1; j <= 2; ++j) {
            unknown->Number[j] = static_cast<std::int16_t>(++lineNumbers);
            unknown->DateTime[j] = Hours(1);
        }
        DataReplaceAddSample(0, static_cast<std::int16_t>(++rows), *unknown);
        DataGetMDBIndex(Files.RunFileName);
        DataRun(2);  // the analysis reads the run's options from the run
        w = std::make_unique<FormANALYZE>();
        w->AnalyzeLoad();
    }
    void TearDown() override {
        w.reset();
        ExcelLink = {};
        AnalyzeRunTest::TearDown();
    }
    std::unique_ptr<FormANALYZE> w;
};

TEST_F(FormAnalyzeRunTest, KRawsAfterAnAnalysisLeaveTheResultsForTheSpreadsheet) {
    ExcelCreateSpreadsheet();
    ASSERT_EQ(w->ListAnalyze->count(), 1);
    w->CommandAnalyze->click();
    EXPECT_TRUE(op().boxes.empty());
    EXPECT_EQ(w->LabelDataType->text(), "Results in Elemental Weight Percent");
    EXPECT_TRUE(w->CommandKRaws->isEnabled());
    EXPECT_TRUE(w->CommandExcel->isEnabled());
    const float si = w->Records()->Context.Analysis.LineWtPercents(1, 1);
    EXPECT_GT(si, 0);

    w->CommandKRaws->click();
    EXPECT_EQ(w->LabelDataType->text(), "Raw K-Ratios (Interference Corrected)");
    EXPECT_FALSE(FormANALYZE::GridText(w->GridData, 1, 1).trimmed().isEmpty());

    w->CommandExcel->click();
    const SpreadsheetValue* cell = ExcelLink.ExcelSheet->Cell(3, 2);
    ASSERT_NE(cell, nullptr);
    ASSERT_TRUE(std::holds_alternative<double>(*cell));
    EXPECT_NEAR(std::get<double>(*cell), si, 1e-4 * si);

    // Clicking the list takes the commands back to their plain state.
    w->ListAnalyze->setCurrentRow(0);
    w->AnalyzeSetEnables();
    EXPECT_FALSE(w->CommandKRaws->isEnabled());
}

// Closing the window while the analysis waits between samples says that an
// analysis is in progress; No keeps it waiting, Yes stops it cleanly and
// the window goes once it has unwound.
TEST_F(FormAnalyzeRunTest, ClosingWhileTheAnalysisWaitsBetweenSamplesAsksAndStopsIt) {
    auto second = SmallSample(2, 2);
    second->Numbers = 2;
    second->StdAssign[1] = 101;
    second->StdAssign[2] = 102;
    for (int j = 1; j <= 2; ++j) {
        second->Number[j] = static_cast<std::int16_t>(++lineNumbers);
        second->DateTime[j] = Hours(1);
    }
    DataReplaceAddSample(0, static_cast<std::int16_t>(++rows), *second);
    DataGetMDBIndex(Files.RunFileName);
    w->AnalyzeLoad();
    QPointer<FormANALYZE> window = w.release();
    window->show();
    window->OptionUnknown->click();
    window->CommandSelectAll->click();
    ASSERT_EQ(window->ListAnalyze->selectedItems().size(), 2);
    window->CheckPauseBetweenSamples->setChecked(true);

    std::vector<bool> closed;
    int pauses = 0;
    op().onProgressLabel = [&](ProgressWindow, const std::string& text) {
        if (text != "Click Next button when ready..." || ++pauses > 1) return;
        op().answers = {MsgBoxAnswer::No, MsgBoxAnswer::Yes};
        closed.push_back(window->close());
        EXPECT_FALSE(StatusFlags.AnalysisCancelFlag);
        closed.push_back(window->close());
    };
    window->CommandAnalyze->click();
    EXPECT_EQ(pauses, 1);
    EXPECT_EQ(closed, (std::vector<bool>{false, true}));
    ASSERT_EQ(op().boxes.size(), 2u);
    EXPECT_EQ(op().boxes[0].text, "An analysis is in progress. Are you sure you want to cancel the analysis?");
    EXPECT_EQ(op().boxes[0].title, "Analyze");
    EXPECT_TRUE(StatusFlags.AnalysisCancelFlag);
    EXPECT_FALSE(Flags.AnalyzeInProgress);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    delete window.data();
}

// A batch shows its samples at a human pace: with the program's clock
// still, the window shows the first sample while the batch runs and the last
// one analysed when it ends, or when Stop ended it.
TEST_F(FormAnalyzeRunTest, ABatchOnAStillClockEndsShowingTheLastSampleAnalysed) {
    pumpStepMs = 0;
    // Unknowns 2 to 5, each with its own silicon rate, and so its own total.
    for (int number = 2; number <= 5; ++number) {
        auto more = SmallSample(2, 2);
        more->Numbers = static_cast<std::int16_t>(number);
        more->StdAssign[1] = 101;
        more->StdAssign[2] = 102;
        for (int j = 1; j <= 2; ++j) {
            more->Number[j] = static_cast<std::int16_t>(++lineNumbers);
            more->DateTime[j] = Hours(1);
            more->OnCount[1][j] *= static_cast<float>(number);
        }
        DataReplaceAddSample(0, static_cast<std::int16_t>(++rows), *more);
    }
    DataGetMDBIndex(Files.RunFileName);
    w->AnalyzeLoad();
    w->OptionUnknown->click();
    w->CommandSelectAll->click();
    ASSERT_EQ(w->ListAnalyze->selectedItems().size(), 5);
    auto total = [&] { return w->findChild<QLabel*>("LabelTotal")->text().toStdString(); };
    auto siCell = [&] { return FormANALYZE::GridText(w->GridData, 1, 1).toStdString(); };

    // The first sample alone: what the window shows for it.
    std::vector<std::string> totals, cells;
    op().onProgressLabel = [&](ProgressWindow, const std::string& text) {
        if (text.rfind("Loading Standard Arrays", 0) != 0) return;
        totals.push_back(total());
        cells.push_back(siCell());
    };
    w->CommandAnalyze->click();
    EXPECT_TRUE(op().boxes.empty());
    // At each later sample's start the window still showed the first one's.
    ASSERT_EQ(totals.size(), 5u);
    for (std::size_t k = 2; k < totals.size(); ++k) EXPECT_EQ(totals[k], totals[1]) << k;
    // At the end it shows the last sample's, which differs from the first's.
    const std::string lastTotal = total();
    EXPECT_NE(lastTotal, totals[1]);
    EXPECT_NE(siCell(), cells[1]);
    EXPECT_EQ(w->Records()->Sample.Numbers, 5);

    // The third sample analysed alone, then a batch stopped while the fourth
    // is calculated: it ends on the third.
    op().onProgressLabel = nullptr;
    w->ListAnalyze->clearSelection();
    w->ListAnalyze->item(2)->setSelected(true);
    w->CommandAnalyze->click();
    const std::string third = total();
    EXPECT_NE(third, lastTotal);
    w->CommandSelectAll->click();
    int starts = 0;
    op().onProgressLabel = [&](ProgressWindow window, const std::string& text) {
        if (text.rfind("Loading Standard Arrays", 0) == 0 && ++starts == 4) StatusFormCancel(window);
    };
    w->CommandAnalyze->click();
    EXPECT_EQ(starts, 4);
    EXPECT_EQ(total(), third);
}

TEST_F(FormAnalyzeRunTest, AnalyzePrintsTheFullResultsAndTheGridShowsTheSameAverages) {
    RunOptions.UseDetailedFlag = true;
    DataRun(2);
    Log.LogBuffer.clear();
    Log.WindowPending.clear();
    op().logWindow.clear();
    w->CommandAnalyze->click();
    EXPECT_TRUE(op().boxes.empty());
    const std::string log = Logged();
    for (const char* part : {"Number of Data Lines:  2", "First/Last Date-Time: ", "Average Total Oxygen:",
                             "Results in Elemental Weight Percents", "\r\nSTDS:      101     102\r\n",
                             "\r\nSTKF: ", "\r\nKRAW: ", "\r\nPKBG: "})
        EXPECT_NE(log.find(part), std::string::npos) << part << "\n" << log;
    // The logged averages are the grid's.
    const auto aver = log.find("\r\nAVER: ");
    ASSERT_NE(aver, std::string::npos);
    int row = -1;
    for (int r = 0; r < w->GridStat->rowCount(); ++r)
        if (FormANALYZE::GridText(w->GridStat, r, 0).trimmed().startsWith("Aver")) row = r;
    ASSERT_GE(row, 0);
    for (int chan = 1; chan <= 2; ++chan)
        EXPECT_EQ(log.substr(aver + 2 + 6 + 8 * static_cast<std::size_t>(chan - 1), 8),
                  FormANALYZE::GridText(w->GridStat, row, chan).toStdString())
            << chan;
}

}  // namespace
}  // namespace tarvelin
