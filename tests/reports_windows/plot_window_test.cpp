// The Plot! window offscreen on a run of unknowns: its controls follow the
// operator's clicks and "Output" hands the chosen values to the graph.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>

#include "base/plot_globals.h"
#include "reports/export_fixture.h"
#include "reports/windows/FormGRAPH.h"
#include "reports/windows/FormPLOT.h"

namespace tarvelin {
namespace {

// Runs the Plot! window against a replaced graph procedure, so that an output can be checked
// without drawing. A click on CommandOutput ends in that procedure, which notes its code and point
// count and then calls onDraw, where a test can act in the middle of an output. The procedure and
// PlotSetup are global, so TearDown puts PlotDoGraph back and clears the setup. The printing test
// installs PlotDoGraph itself, because it needs real pages.
class PlotWindowTest : public test::ExportRunTest {
protected:
    void SetUp() override {
        ExportRunTest::SetUp();
        PlotSetup = {};
        // The lambda captures this fixture, so it must be replaced before the fixture is
        // destroyed.
        SetPlotGraphProcedure([this](bool& changed, int code, bool, bool, int, int, bool, const PlotGraphData& data,
                                     const SampleRecord&, PlotOffPeaks&) {
            changed = false;
            codes.push_back(code);
            points.push_back(data.m);
            // An empty std::function tests false, so tests that set no hook pass straight through.
            if (onDraw) onDraw();
            return false;
        });
    }
    void TearDown() override {
        SetPlotGraphProcedure([](bool& changed, int code, bool labels, bool wavescan, int channel, int kind,
                                 bool bars, const PlotGraphData& data, const SampleRecord& sample,
                                 PlotOffPeaks& offPeaks) {
            return PlotDoGraph(changed, code, labels, wavescan, channel, kind, bars, data, sample, offPeaks);
        });
        PlotSetup = {};
        ExportRunTest::TearDown();
    }
    // Gives the text of the first selected row, or an empty string when nothing is selected, so
    // that a missing selection fails the comparison instead of reading the front of an empty list.
    static std::string Selected(QListWidget* l) {
        const auto items = l->selectedItems();
        return items.isEmpty() ? std::string() : items.front()->text().toStdString();
    }
    // Both grow by one entry per call of the graph procedure, so their length is also the number
    // of draws.
    std::vector<int> codes, points;
    std::function<void()> onDraw;
};

TEST_F(PlotWindowTest, ControlsFollowTheClicksAndOutputDraws) {
    BuildRun({test::Unknown(1, "A"), test::Unknown(2, "B"), test::Unknown(3, "C")});
    FormPLOT form;
    form.PlotLoad();
    form.show();
    EXPECT_EQ(form.windowTitle(), "Plot!");
    EXPECT_TRUE(form.OptionUnknown->isChecked());
    ASSERT_EQ(form.ListPlot->count(), 3);
    EXPECT_EQ(form.ListPlot->selectedItems().size(), 1);
    // Of the rows 0 to 2 the window preselects the last.
    EXPECT_TRUE(form.ListPlot->item(2)->isSelected());
    EXPECT_EQ(Selected(form.ListXAxis), "Line Numbers");
    EXPECT_EQ(Selected(form.ListYAxis), "Fe Elemental Percents");
    EXPECT_TRUE(form.CheckAnalyzedOnly->isChecked());
    EXPECT_FALSE(form.ListZAxis->isEnabled());

    form.OptionSendDataToFile->click();
    EXPECT_TRUE(form.CheckSurferBASFile->isEnabled());
    EXPECT_FALSE(form.CheckErrorBars->isEnabled());
    EXPECT_FALSE(form.CheckDataPointLabels->isEnabled());
    // This one click also changes the graph type, both stage axes and the Y label, as the next
    // checks show.
    form.CheckSurferBASFile->click();
    EXPECT_TRUE(form.OptionGraphType[3]->isChecked());
    EXPECT_EQ(Selected(form.ListXAxis), "X Stage Coordinates");
    EXPECT_EQ(Selected(form.ListZAxis), "Y Stage Coordinates");
    EXPECT_EQ(form.LabelYAxis->text().toStdString(), "Z-Axis (multi-select)");
    form.CheckRunInfo->click();
    EXPECT_FALSE(form.CheckSurferBASFile->isChecked());

    form.OptionSendDataToPlot->click();
    form.OptionGraphType[0]->click();
    EXPECT_TRUE(form.CheckErrorBars->isEnabled());
    // The Surfer click left X on the stage coordinates; the row is looked up by its text so that
    // the test does not depend on the order of the list.
    form.ListXAxis->setCurrentRow(form.ListXAxis->row(form.ListXAxis->findItems("Line Numbers", Qt::MatchExactly)[0]));
    form.Command6->click();
    EXPECT_EQ(form.ListPlot->selectedItems().size(), 3);
    form.CommandOutput->click();
    // A single entry means that the three samples went out in one call. The 9 here is the code
    // argument; the 9 below is the points, three for each of three samples.
    ASSERT_EQ(codes, std::vector<int>{9});
    EXPECT_EQ(points, std::vector<int>{9});
    EXPECT_FALSE(Flags.BusyFlag);
    EXPECT_FALSE(Flags.AnalyzeInProgress);
}

// The sample list shows the selection the window keeps, row for row, gaps
// included, each time the window shows its state again.
TEST_F(PlotWindowTest, TheSampleListShowsASelectionWithGapsAsItIs) {
    BuildRun({test::Unknown(1, "A"), test::Unknown(2, "B"), test::Unknown(3, "C"), test::Unknown(4, "D"),
              test::Unknown(5, "E")});
    FormPLOT form;
    form.PlotLoad();
    form.show();
    ASSERT_EQ(form.ListPlot->count(), 5);
    const auto selected = [&] {
        std::vector<int> rows;
        for (int i = 0; i < form.ListPlot->count(); ++i)
            if (form.ListPlot->item(i)->isSelected()) rows.push_back(i);
        return rows;
    };
    // Drops the row the window preselected, so that only the rows set next are selected.
    form.ListPlot->clearSelection();
    // Row 1 is a gap inside the selection and row 4 one at its end, so a selection kept as first
    // and last row would not pass.
    for (int row : {0, 2, 3}) form.ListPlot->item(row)->setSelected(true);
    EXPECT_EQ(selected(), (std::vector<int>{0, 2, 3}));
    form.CheckAnalyzedOnly->click();  // the window reads its state and shows it again
    EXPECT_EQ(selected(), (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(form.ListPlot->item(4)->text().toStdString(), form.Session->Controls.ListPlot.Items[4]);
    form.Command6->click();
    EXPECT_EQ(selected(), (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST_F(PlotWindowTest, ClosingDuringAnOutputWaitsForItsEnd) {
    BuildRun({test::Unknown(1, "A")});
    FormPLOT form;
    form.PlotLoad();
    form.show();
    // Held weakly, so the test does not itself keep the session alive.
    const std::weak_ptr<PlotSession> session = form.Session;
    // Runs inside the click on CommandOutput below: the window hides at once, while the session is
    // still marked as running.
    onDraw = [&] {
        form.close();
        EXPECT_FALSE(form.isVisible());
        EXPECT_TRUE(session.lock()->OutputRunning);
    };
    form.CommandOutput->click();
    // The one sample's three points were drawn once, although the window was closed during that
    // draw.
    EXPECT_EQ(points, std::vector<int>{3});
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(session.lock()->OutputRunning);
}

TEST_F(PlotWindowTest, OnePrintedPagePerSampleGroup) {
    // The first two samples share number 3 and form one group, so three samples make two pages.
    BuildRun({test::Unknown(3, "Un 3"), test::Unknown(3, "continued"), test::Unknown(4, "Un 4")});
    SetPlotGraphProcedure([](bool& changed, int code, bool labels, bool wavescan, int channel, int kind, bool bars,
                             const PlotGraphData& data, const SampleRecord& sample, PlotOffPeaks& offPeaks) {
        return PlotDoGraph(changed, code, labels, wavescan, channel, kind, bars, data, sample, offPeaks);
    });
    FormPLOT form;
    form.PlotLoad();
    form.OptionSendDataToPrinter->click();
    form.Command6->click();
    const std::string first = folder() + "Un3.PDF", second = folder() + "Un4.PDF";
    // Answers are taken in order, the group of number 3 first.
    op().fileAnswers = {first, second};
    form.CommandOutput->click();
    for (const std::string& pdf : {first, second}) {
        QProcess info;
        info.start("pdfinfo", {QString::fromStdString(pdf)});
        // Waits without a time limit; it is false if pdfinfo cannot be started, so the test needs
        // that program installed.
        ASSERT_TRUE(info.waitForFinished(-1)) << pdf;
        const QString text = QString::fromUtf8(info.readAllStandardOutput());
        // The word boundary after the 1 keeps a count such as 12 from matching.
        EXPECT_TRUE(text.contains(QRegularExpression("Pages:\\s+1\\b"))) << pdf << "\n" << text.toStdString();
    }
    EXPECT_FALSE(PlotGlobals.PlotPrintMode);
}

TEST_F(PlotWindowTest, ARunWithoutSamplesLeavesOnlyTheGraphTypes) {
    BuildRun({});
    SampleIndex.NumberOfSamples = 0;
    FormPLOT form;
    form.PlotLoad();
    EXPECT_FALSE(form.CommandOutput->isEnabled());
    EXPECT_FALSE(form.ListPlot->isEnabled());
    EXPECT_FALSE(form.OptionStandard->isEnabled());
    // Choosing a graph type needs no sample, unlike the output and the sample list above.
    EXPECT_TRUE(form.OptionGraphType[2]->isEnabled());
}

}  // namespace
}  // namespace tarvelin
