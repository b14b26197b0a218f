// The background model window's work over a wavescan, on a recording graph:
// each model's background and net intensities against hand values, the
// curve drawn across the graph, the fit positions, and the model recorded
// for the chosen samples.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <memory>

#include "analysis/background_model_choice.h"
#include "analysis/background_model_window.h"
#include "analysis_fixture.h"
#include "base/errors.h"
#include "base/run_lists.h"
#include "base/text.h"
#include "database/file_info.h"
#include "physics/background_models.h"
#include "physics/graph_window.h"
#include "support/recording_graph.h"
#include "support/typed_inputs.h"

namespace tarvelin {
namespace {

using test::RecordingGraph;

Array1<float, 3> Coefficients(float c1, float c2, float c3) {
    Array1<float, 3> c{};
    c[1] = c1;
    c[2] = c2;
    c[3] = c3;
    return c;
}

// A scan of 11 points at 100..110 on a background rising 1 per unit from 10,
// with a peak of 20 at 105 and 10 at 104 and 106; off-peaks at 101 and 109,
// the on-peak at 105.5, where the scan reads 30.5.
class ModelWindowTest : public test::AnalysisTest {
protected:
    void SetUp() override {
        AnalysisTest::SetUp();
        for (int x = 100; x <= 110; ++x) {
            positions.push_back(static_cast<float>(x));
            const float peak = x == 105 ? 20.0f : (x == 104 || x == 106) ? 10.0f : 0.0f;
            intensities.push_back(10.0f + static_cast<float>(x - 100) + peak);
        }
        s = std::make_unique<SampleRecord>(*test::SmallSample(1, 1));
        s->Types = 3;
        s->OnPeak[1] = 105.5f;
        s->HiPeak[1] = 109;
        s->LoPeak[1] = 101;
        BackgroundModel.ModelLoPeak = 101;
        BackgroundModel.ModelHiPeak = 109;
        BackgroundModel.ModelPlotValues = Coefficients(100, 102, 110);
        BackgroundModel.ModelPositions = Coefficients(100, 102, 110);
        graph.xmin = 100;
        graph.xmax = 110;
        graph.ymin = 0;
        graph.ymax = 40;
        controls.Graph1 = &graph;
        controls.TextChannel = "1";
        controls.TextWavescan = "1";
        w.ModelSample = *s;
    }
    Span1<const float> X() const { return {positions.data(), positions.size()}; }
    Span1<const float> Y() const { return {intensities.data(), intensities.size()}; }

    std::vector<float> positions, intensities;
    std::unique_ptr<SampleRecord> s;
    RecordingGraph graph;
    GraphWindowControls controls;
    ModelWindowState w;
    test::Restore<BackgroundModelChoice> choice_{ModelChoice};
    test::Restore<SampleIndexTable> index_{SampleIndex};
    test::Restore<FileInfoGlobals> info_{FileInfo};
};

TEST_F(ModelWindowTest, EachModelsBackgroundAndNetIntensitiesOnTheScan) {
    // Each point stands for one interval (10 units over 10 intervals): the
    // integral is the plain sum of the net intensities between the off-peaks.
    const double expo = 11 * std::pow(19.0 / 11.0, 4.5 / 8);
    double expoIntegral = 0;
    for (int x = 101; x <= 109; ++x)
        expoIntegral += intensities[static_cast<std::size_t>(x - 100)] - 11 * std::pow(19.0 / 11.0, (x - 101) / 8.0);
    struct Case {
        int model;
        const char* parameter;
        double background, integrated;
    } cases[] = {
        {0, "", 15.5, 40},         // the line through both off-peaks
        {1, "", 15, 40},           // their mean
        {2, "", 19, 4},            // the high one
        {3, "", 11, 76},           // the low one
        {4, "0", expo, expoIntegral},
        {5, "0.5", 14.84375, 46.75},  // through half the high at the low position
        {6, "2", 17.1875, 26.5},      // through twice the low at the high position
        {7, "", 15.5, 40},         // the parabola through three points of the straight background
    };
    for (const Case& c : cases) {
        w.OptionOffPeakCorrectionType = c.model;
        w.TextExponentialBase = w.TextSlopeHighCoefficient = w.TextSlopeLowCoefficient = c.parameter;
        graph.lines.clear();
        ModelDisplay(X(), Y(), controls, w);
        EXPECT_EQ(graph.lines.size(), 100u) << c.model;
        EXPECT_NEAR(Val(w.LabelPeakIntensity), 30.5 - c.background, 1e-3) << c.model;
        EXPECT_NEAR(Val(w.LabelIntegratedIntensity), c.integrated, 1e-3) << c.model;
        EXPECT_NEAR(Val(w.LabelPeakIntegrated), (30.5 - c.background) / c.integrated, 1e-4) << c.model;
        EXPECT_NEAR(Val(w.LabelIntegratedPeak), c.integrated / (30.5 - c.background), 1e-3) << c.model;
        EXPECT_EQ(w.LabelInterpolatedIntensity.rfind("Interpolated BGD = ", 0), 0u);
        EXPECT_NEAR(Val(w.LabelInterpolatedIntensity.substr(19)), c.background, 1e-3) << c.model;
    }
    // The polynomial's coefficients are shown, and kept in full for the assignment.
    EXPECT_NEAR(Val(w.LabelPolynomialCoefficientA[0]), -90, 1e-2);
    EXPECT_NEAR(Val(w.LabelPolynomialCoefficientA[1]), 1, 1e-4);
    EXPECT_TRUE(op().boxes.empty());
}

TEST_F(ModelWindowTest, NetIntensitiesOfShortScansAndAngstromGraphs) {
    const Array1<float, 3> flat = Coefficients(10, 0, 0);
    // No point, nothing; a single point cannot be interpolated at the on-peak.
    EXPECT_EQ(ModelCalculateAreaPeak(1, 0, X(), Y(), flat, 1, *s).Peak, 0);
    EXPECT_THROW(ModelCalculateAreaPeak(1, 1, X(), Y(), flat, 1, *s), Abort);
    EXPECT_EQ(op().boxes.back().title, "ModelGetYValue");
    // A scan with no net intensity gives no ratios.
    const ModelAreaPeak none = ModelCalculateAreaPeak(1, 11, X(), X(), Coefficients(0, 1, 0), 1, *s);
    EXPECT_EQ(none.Integrated, 0);
    EXPECT_FALSE(none.Ratios);
    // On an angstrom graph only the background at the on-peak is shown.
    controls.TextWavescan = "2";
    ModelDisplay(X(), Y(), controls, w);
    EXPECT_TRUE(w.LabelPeakIntensity.empty());
    EXPECT_TRUE(w.LabelIntegratedIntensity.empty());
    EXPECT_FALSE(w.LabelInterpolatedIntensity.empty());
}

TEST_F(ModelWindowTest, TheCurveIsClippedToTheGraphAndZeroPositionsStopTheExponential) {
    // A steep line leaves the graph: starts are raised to its bottom, ends lowered to its top.
    ModelDisplayFit(0, Coefficients(-1000, 10, 0), controls);
    ASSERT_EQ(graph.lines.size(), 100u);
    for (const auto& l : graph.lines) {
        EXPECT_GE(l.y1, 40 - 1e-9);       // data y 0 sits at device 40
        EXPECT_LE(l.y2, 40 + 300 + 1e-9);  // data y 40 at device 340
        EXPECT_EQ(l.colour, 4);
    }
    EXPECT_NEAR(graph.lines.front().x1, 50, 1e-9);
    EXPECT_NEAR(graph.lines.back().x2, 50 + 500 * 100 / 99.0, 1e-6);  // one step past the end

    graph.xmin = 0;
    graph.lines.clear();
    EXPECT_THROW(ModelDisplayFit(4, Coefficients(1, 0, 1), controls), Abort);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "ModelDisplayFit");
    EXPECT_EQ(op().boxes[0].text, "Wavescan polynomial fit data contains zero values");
    s->OnPeak[1] = 0;
    EXPECT_THROW(ModelCalculateAreaPeak(4, 11, X(), Y(), Coefficients(1, 0, 1), 1, *s), Abort);
    EXPECT_EQ(op().boxes.back().title, "ModelCalculateAreaPeak");
}

TEST_F(ModelWindowTest, LoadShowsTheStoredModelAndItsParameters) {
    struct Case {
        int stored;
        float version;
        int selected;
        bool polynomial;
    } cases[] = {{5, 6.5f, 5, true}, {9, 6.5f, 0, true}, {-1, 6.5f, 0, true}, {7, 4.75f, 7, false}, {7, 4.76f, 7, true}};
    for (const Case& c : cases) {
        s->ElmOffPeakCorrectionType[1] = static_cast<std::int16_t>(c.stored);
        s->BackgroundExponentialBase[1] = 2.5f;
        s->BackgroundSlopeCoefficients[1][1] = 1.25f;
        s->BackgroundSlopeCoefficients[2][1] = -0.5f;
        s->BackgroundPolynomialCoefficients[2][1] = 3;
        FileInfo.RunFileVersion = c.version;
        ModelLoad(*s, controls, w);
        EXPECT_EQ(w.OptionOffPeakCorrectionType, c.selected) << c.stored;
        EXPECT_EQ(w.PolynomialEnabled, c.polynomial) << c.version;
    }
    EXPECT_EQ(w.TextExponentialBase, "2.5000");
    EXPECT_EQ(w.TextSlopeHighCoefficient, "1.2500");
    EXPECT_EQ(w.TextSlopeLowCoefficient, "-.5000");
    EXPECT_EQ(w.LabelPolynomialCoefficient[1], "3.0000");
    EXPECT_EQ(w.LabelPolynomialFitPosition[2], "110.0000");
    EXPECT_TRUE(w.Options.OptionUnknown);
}

TEST_F(ModelWindowTest, SpinButtonsAndFitPositions) {
    struct Case {
        const char* text;
        bool up;
        float value;
    } spins[] = {{"0", true, 0}, {"-2", false, -2.2f}, {"-2", true, -1.8f}, {"1.5", true, 1.65f}};
    for (const Case& c : spins) EXPECT_NEAR(Val(ModelSpinValue(c.text, c.up)), c.value, 1e-5) << c.text;
    EXPECT_EQ(ModelSpinValue("-2", false), "-2.20000");

    // A hundredth of the graph's range of 10.
    ModelPolynomialPosition(-1, 0, controls, w);
    ModelPolynomialPosition(1, 2, controls, w);
    ModelPolynomialPosition(1, 2, controls, w);
    EXPECT_NEAR(BackgroundModel.ModelPositions[1], 99.9f, 1e-4);
    EXPECT_NEAR(BackgroundModel.ModelPositions[3], 110.2f, 1e-4);
    EXPECT_EQ(w.LabelPolynomialFitPosition[0], "99.9000");
    EXPECT_EQ(w.LabelPolynomialFitPosition[1], "102.0000");
}

// The chosen samples are recorded with the chosen model; the model's typed
// parameter is checked whichever way it reaches the samples.
TEST_F(ModelWindowTest, TheChosenModelIsRecordedForTheSelectedSamples) {
    test::FillSampleIndex({{1, 2, "sample 1"}, {2, 1, "sample 2"}, {3, 2, "sample 3"}});
    ModelSelectSampleType(2, w);
    ASSERT_EQ(w.ListSamples.ListCount(), 2u);
    EXPECT_EQ(w.ListSamples.Items[1], "Un    3  sample 3");
    w.ListSamples.Selected = {false, false};
    w.TextExponentialBase = "7";
    w.TextSlopeHighCoefficient = "1.1";
    w.TextSlopeLowCoefficient = "-6.5";

    // Nothing selected.
    w.OptionOffPeakCorrectionType = 5;
    EXPECT_THROW(ModelUpdateSamples(controls, w), Abort);
    EXPECT_EQ(op().boxes.back().text, "No sample(s) was selected");
    w.ListSamples.Selected = {true, true};

    struct Refusal {
        int model;
        const char* text;
    } refusals[] = {{4, "Exponent 7 is out of range (must be between -6 and 6)"},
                    {6, "Slope (Lo) coefficient -6.5 is out of range (must be between -6 and 6)"},
                    {5, "Exponent 7 is out of range (must be between -6 and 6)"}};
    for (const Refusal& r : refusals) {
        w.OptionOffPeakCorrectionType = r.model;
        EXPECT_THROW(ModelUpdateSamples(controls, w), Abort);
        EXPECT_EQ(op().boxes.back().title, "ModelUpdateSamples");
        EXPECT_EQ(op().boxes.back().text, r.text);
        EXPECT_FALSE(ModelChoice.ModelUpdatedFlag);
    }

    // "Slope (Hi)" without a polynomial shown: the polynomial coefficients are 0.
    op().boxes.clear();
    w.TextExponentialBase = "2";
    w.TextSlopeLowCoefficient = "";
    w.OptionOffPeakCorrectionType = 5;
    ModelUpdateSamples(controls, w);
    EXPECT_TRUE(ModelChoice.ModelUpdatedFlag);
    EXPECT_EQ(ModelChoice.ModelSampleRows, (std::vector<std::int16_t>{1, 3}));
    EXPECT_EQ(ModelChoice.ModelOffPeakCorrectionType, 5);
    EXPECT_FLOAT_EQ(ModelChoice.ModelSlopeCoefficients[1], 1.1f);
    EXPECT_FLOAT_EQ(ModelChoice.ModelExponentialBase, 2) << "the boxes of the models not chosen go along";
    EXPECT_FLOAT_EQ(ModelChoice.ModelSlopeCoefficients[2], 0) << "a blank box of a model not chosen is 0";
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(ModelChoice.ModelPolynomialCoefficients[k], 0);
    EXPECT_EQ(ModelChoice.ModelElement, "Si");
    EXPECT_EQ(ModelChoice.ModelXray, "ka");
    EXPECT_EQ(ModelChoice.ModelCrystal, "TAP");
    EXPECT_EQ(ModelChoice.ModelMotor, 1);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].text,
              "The background types (and slope and polynomial coefficients) of the selected samples will be updated "
              "after clicking OK in the Graph Data window");

    // The typed parameter of a model is checked on "Update Fit" too.
    w.TextSlopeLowCoefficient = "-6.5";
    w.OptionOffPeakCorrectionType = 6;
    EXPECT_THROW(ModelDisplay(X(), Y(), controls, w), Abort);
    EXPECT_EQ(op().boxes.back().text, "Slope (Lo) coefficient -6.5 is out of range (must be between -6 and 6)");
}

// The parameter boxes left as the load showed them record the sample's own
// parameters, not the four decimals shown; a box typed into records what was
// typed.
TEST_F(ModelWindowTest, ParameterBoxesLeftAloneRecordTheSamplesOwnValues) {
    test::FillSampleIndex({{1, 2, "sample 1"}, {2, 1, "sample 2"}, {3, 2, "sample 3"}});
    s->BackgroundExponentialBase[1] = 2.123456f;
    s->BackgroundSlopeCoefficients[1][1] = 1.2345678f;
    s->BackgroundSlopeCoefficients[2][1] = -0.5432109f;
    FileInfo.RunFileVersion = 6.5f;
    ModelLoad(*s, controls, w);
    EXPECT_EQ(w.TextExponentialBase, "2.1235");
    ModelSelectSampleType(2, w);
    w.ListSamples.Selected = {true, true};
    w.OptionOffPeakCorrectionType = 5;
    ModelUpdateSamples(controls, w);
    EXPECT_EQ(ModelChoice.ModelExponentialBase, 2.123456f);
    EXPECT_EQ(ModelChoice.ModelSlopeCoefficients[1], 1.2345678f);
    EXPECT_EQ(ModelChoice.ModelSlopeCoefficients[2], -0.5432109f);
    w.TextSlopeHighCoefficient = "1.5";
    ModelUpdateSamples(controls, w);
    EXPECT_EQ(ModelChoice.ModelSlopeCoefficients[1], 1.5f);
    EXPECT_EQ(ModelChoice.ModelExponentialBase, 2.123456f);
}

}  // namespace
}  // namespace tarvelin

namespace tarvelin {
namespace {

// Each parameter box, of the chosen model and of one not chosen, reads the
// whole text: what it cannot take is refused naming the box and its range,
// and nothing is recorded for the samples.
TEST_F(ModelWindowTest, EveryParameterBoxRefusesWhatItCannotTake) {
    test::FillSampleIndex({{1, 2, "sample 1"}, {2, 2, "sample 2"}});
    ModelSelectSampleType(2, w);
    const auto stored = [] {
        const BackgroundModelChoice& m = ModelChoice;
        return std::to_string(m.ModelUpdatedFlag) + " " + StrPlain(m.ModelExponentialBase) + " " +
               StrPlain(m.ModelSlopeCoefficients[1]) + " " + StrPlain(m.ModelSlopeCoefficients[2]) + " " +
               std::to_string(m.ModelOffPeakCorrectionType);
    };
    struct Box {
        const char* name;
        ShownNumber ModelWindowState::*text;
        int model;
        std::function<float()> value;
    };
    const BackgroundModelChoice& m = ModelChoice;
    const Box boxes[] = {
        {"Exponent", &ModelWindowState::TextExponentialBase, 4, [&] { return m.ModelExponentialBase; }},
        {"Slope (Hi) coefficient", &ModelWindowState::TextSlopeHighCoefficient, 5,
         [&] { return m.ModelSlopeCoefficients[1]; }},
        {"Slope (Lo) coefficient", &ModelWindowState::TextSlopeLowCoefficient, 6,
         [&] { return m.ModelSlopeCoefficients[2]; }},
    };
    for (const Box& b : boxes) {
        // Its own model chosen, then another: "Linear" has no parameter.
        for (const int chosen : {b.model, 0}) {
            SCOPED_TRACE("model " + std::to_string(chosen));
            test::ExpectTypedInputs(op(),
                                    {.name = chosen == 4   ? "Exponent"
                                             : chosen == 0 ? b.name
                                                           : "Slope",
                                     .range = "between -6 and 6",
                                     .low = -6,
                                     .high = 6,
                                     .blank = chosen == 0 ? std::optional<double>(0) : std::nullopt},
                                    {.type =
                                         [&](const std::string& text) {
                                             w.TextExponentialBase = "1";
                                             w.TextSlopeHighCoefficient = "2";
                                             w.TextSlopeLowCoefficient = "3";
                                             w.*b.text = text;
                                             w.OptionOffPeakCorrectionType = chosen;
                                             w.ListSamples.Selected = {true, true};
                                         },
                                     .ok = [&] { ModelUpdateSamples(controls, w); },
                                     .stored = stored,
                                     .value = b.value});
        }
    }
}

}  // namespace
}  // namespace tarvelin
