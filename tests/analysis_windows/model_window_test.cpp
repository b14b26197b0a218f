// The background model window offscreen over a wavescan graph: the eight
// models drawn on the graph's repaint with the net intensities of the scan,
// the parameter boxes each model enables, and the assignment to samples.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <cmath>
#include <string>

#include "analysis/background_model_choice.h"
#include "analysis/windows/FormMODEL.h"
#include "base/plot_globals.h"
#include "base/run_lists.h"
#include "base/text.h"
#include "base/windows/graph_adapter.h"
#include "support/graph_print.h"
#include "database/file_info.h"
#include "physics/background_models.h"
#include "physics/physics_fixture.h"
#include "physics/xray_lines.h"
#include "reports/windows/FormGRAPH.h"

namespace tarvelin {
namespace {

// Fe ka on LIF scanned from 47010 to 49000 in steps of 10: a flat 40 with a
// Gaussian peak of 900 (sigma 90) at the on-peak 48100; off-peaks at 47600
// and 48600.
class FormMODELTest : public test::PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        for (const char* f : {"XLINE.DAT", "XEDGE.DAT", "XRAY.MDB"}) CopyShippedFile(f);
        sample = test::FeWavescanSample();
        sample.BackgroundExponentialBase[1] = 1;
        sample.BackgroundSlopeCoefficients[1][1] = sample.BackgroundSlopeCoefficients[2][1] = 1;
        data.m = 200;
        data.j = 1;
        data.XText = "Spectrometer position";
        data.YTexts = {"LIF cps"};
        data.Y.assign(1, {});
        for (int p = 1; p <= 200; ++p) {
            const float x = 47000 + 10.0f * p;
            data.X.push_back(x);
            data.Y[0].push_back(40 + 900 * std::exp(-0.5f * std::pow((x - 48100) / 90, 2.0f)));
        }
        FileInfo.RunFileVersion = 12;  // a run that keeps polynomial backgrounds
        test::FillSampleIndex({{1, 1, "sample 1"}, {2, 2, "sample 2"}, {3, 1, "sample 3"}});
    }
    void TearDown() override {
        XrayWindow = XrayWindowControls{};
        PhysicsTest::TearDown();
    }

    SampleRecord sample;
    PlotGraphData data;
    PlotOffPeaks offPeaks{48600, 47600, 49000, 47000};
    test::Restore<XrayLineWindowGlobals> savedLines_{XrayLines};
    test::Restore<PlotGlobalState> savedPlot_{PlotGlobals};
    test::Restore<BackgroundModelGlobals> savedModel_{BackgroundModel};
    test::Restore<BackgroundModelChoice> savedChoice_{ModelChoice};
    test::Restore<SampleIndexTable> savedIndex_{SampleIndex};
    test::Restore<FileInfoGlobals> savedInfo_{FileInfo};
};

TEST_F(FormMODELTest, EveryModelIsDrawnOnTheRepaintWithTheScansNetIntensities) {
    FormGRAPH graph;
    PlotLoadGraph(graph, 6, false, true, 1, 1, false, data, sample, offPeaks);
    ASSERT_TRUE(graph.CommandModelBackground->isEnabled());
    graph.resize(graph.sizeHint());
    graph.show();
    FormMODEL model(*graph.Graph1, graph.Controls, &graph);
    model.ModelLoad(XrayLines.XrayGraphSample);
    model.show();
    QApplication::processEvents();
    EXPECT_TRUE(PlotGlobals.ModelWindowVisible);
    EXPECT_EQ(model.OptionOffPeakCorrectionType[4]->text(), "Exponential (-6 to 6)");

    // Hand values: the peak at a scan point is read between its neighbours,
    // the integral sums each point between the off-peaks over one step of 10.
    const double peak = 900 * std::exp(-0.5 * std::pow(10.0 / 90, 2));
    double integral = 0;
    for (int p = 1; p <= 200; ++p) {
        const double x = 47000 + 10.0 * p;
        if (x >= 47600 && x <= 48600) integral += 900 * std::exp(-0.5 * std::pow((x - 48100) / 90, 2)) * 10;
    }
    for (int k = 0; k <= MAXMODEL; ++k) {
        model.OptionOffPeakCorrectionType[k]->click();
        QApplication::processEvents();
        EXPECT_EQ(PlotGlobals.ModelWindowType, k);
        EXPECT_EQ(model.TextExponentialBase->isEnabled(), k == 4);
        EXPECT_EQ(model.SpinButtonSlopeHigh->isEnabled(), k == 5);
        EXPECT_EQ(model.TextSlopeLowCoefficient->isEnabled(), k == 6);
        EXPECT_EQ(model.CommandUpdateFit->isEnabled(), k >= 4 && k <= 6);
        EXPECT_EQ(model.CommandPolynomialFitPositionPlus[1]->isEnabled(), k == 7);
        EXPECT_TRUE(model.LabelInterpolatedIntensity->text().startsWith("Interpolated BGD = ")) << k;
        EXPECT_NEAR(Val(model.LabelInterpolatedIntensity->text().mid(19).toStdString()), 40, 0.5) << k;
        EXPECT_NEAR(Val(model.LabelPeakIntensity->text().toStdString()), peak - 0.4, 1) << k;
        EXPECT_NEAR(Val(model.LabelIntegratedIntensity->text().toStdString()), integral, integral * 2e-3) << k;
    }
    graph.grab().save(QString::fromStdString(folder() + "FormGRAPH-model.png"));
    // The window's Print prints the scan with the model drawn over it, as it shows.
    const std::string pdf = folder() + "model.PDF";
    op().fileAnswers.push_back(pdf);
    model.Command2->click();
    test::ExpectPrintedAsShown(*graph.Graph1, pdf, folder() + "shown.pdf", test::TickLabelsOf(*graph.Graph1),
                               "a wavescan with its background model");

    // A position button moves the fit position a hundredth of the graph's range.
    const float before = BackgroundModel.ModelPositions[2];
    model.CommandPolynomialFitPositionPlus[1]->click();
    EXPECT_NEAR(BackgroundModel.ModelPositions[2] - before,
                0.01 * (graph.Graph1->SDKInfo(1) - graph.Graph1->SDKInfo(2)), 1e-2);
    EXPECT_EQ(model.LabelPolynomialFitPosition[1]->text().toStdString(), FormatNumber(BackgroundModel.ModelPositions[2], "###.0000"));

    // Spinning a slope changes its box only.
    model.OptionOffPeakCorrectionType[5]->click();
    model.TextSlopeHighCoefficient->setText("-2");
    model.SpinButtonSlopeHigh->stepDown();
    EXPECT_EQ(model.TextSlopeHighCoefficient->text(), "-2.20000");
    model.close();
    EXPECT_FALSE(PlotGlobals.ModelWindowVisible);
}

TEST_F(FormMODELTest, TheModelIsAssignedToTheSelectedSamples) {
    FormGRAPH graph;
    PlotLoadGraph(graph, 6, false, true, 1, 1, false, data, sample, offPeaks);
    FormMODEL model(*graph.Graph1, graph.Controls, &graph);
    model.ModelLoad(XrayLines.XrayGraphSample);
    ASSERT_EQ(model.ListSamples->count(), 1);  // the unknowns
    EXPECT_TRUE(model.OptionUnknown->isChecked());
    model.OptionStandard->click();
    ASSERT_EQ(model.ListSamples->count(), 2);
    EXPECT_EQ(model.ListSamples->item(1)->data(Qt::UserRole).toInt(), 3);
    model.ListSamples->item(1)->setSelected(true);
    model.OptionOffPeakCorrectionType[6]->click();
    model.TextSlopeLowCoefficient->setText("0.8");
    model.CommandAssignBackground->click();
    EXPECT_TRUE(ModelChoice.ModelUpdatedFlag);
    EXPECT_EQ(ModelChoice.ModelSampleRows, std::vector<std::int16_t>{3});
    EXPECT_EQ(ModelChoice.ModelOffPeakCorrectionType, 6);
    EXPECT_FLOAT_EQ(ModelChoice.ModelSlopeCoefficients[2], 0.8f);
    EXPECT_EQ(ModelChoice.ModelCrystal, "LIF");
    EXPECT_EQ(op().boxes.back().title, "ModelUpdateSamples");

    // A model chosen over this graph is not carried into the next one.
    FormGRAPH next;
    PlotLoadGraph(next, 6, false, true, 1, 1, false, data, sample, offPeaks);
    EXPECT_FALSE(ModelChoice.ModelUpdatedFlag);
}

TEST_F(FormMODELTest, BothSlopeBoxesReachTheAssignmentEachInItsOwnPlace) {
    FormGRAPH graph;
    PlotLoadGraph(graph, 6, false, true, 1, 1, false, data, sample, offPeaks);
    FormMODEL model(*graph.Graph1, graph.Controls, &graph);
    model.ModelLoad(XrayLines.XrayGraphSample);
    model.OptionStandard->click();
    ASSERT_EQ(model.ListSamples->count(), 2);
    model.ListSamples->item(1)->setSelected(true);
    struct Case {
        int type;  // the high-side slope model, then the low-side one
        const char* high;
        const char* low;
    } cases[] = {{5, "1.3", "0.8"}, {6, "1.25", "0.75"}};
    for (const Case& c : cases) {
        model.OptionOffPeakCorrectionType[c.type]->click();
        model.TextSlopeHighCoefficient->setText(c.high);
        model.TextSlopeLowCoefficient->setText(c.low);
        model.CommandAssignBackground->click();
        EXPECT_EQ(ModelChoice.ModelOffPeakCorrectionType, c.type);
        EXPECT_FLOAT_EQ(ModelChoice.ModelSlopeCoefficients[1], std::stof(c.high)) << c.type;
        EXPECT_FLOAT_EQ(ModelChoice.ModelSlopeCoefficients[2], std::stof(c.low)) << c.type;
    }
}

}  // namespace
}  // namespace tarvelin
