// Writing a background model chosen over a wavescan graph into the chosen
// samples: only after OK, all of them in one transaction.

#include <gtest/gtest.h>

#include "analysis/background_model_choice.h"
#include "base/errors.h"
#include "base/operator.h"
#include "database/run_fixture.h"
#include "database/sample_builder.h"
#include "database/samples.h"
#include "database/transactions.h"
#include "database/plain_sqlite.h"
#include "reports/plot_update.h"

namespace tarvelin {
namespace {

class PlotUpdateTest : public test::RunTest {
protected:
    void SetUp() override {
        RunTest::SetUp();
        // Analysed channels on a fixed spectrometer load without x-ray data.
        Settings.NumberOfFixedSpecs = 1;
        for (std::int16_t row = 1; row <= 3; ++row) {
            SampleRecord s = test::FullSample(2, 2, 1, 100 * row);
            s.Numbers = row;
            s.Motor[1] = 0;
            s.BackgroundType[1] = 0;
            s.ElmOffPeakCorrectionType[1] = 0;
            if (row == 2) s.Crystal[1] = "PET";  // another crystal: not this model's
            DataReplaceAddSample(0, row, s);
        }
        ModelChoice = BackgroundModelChoice{};
        ModelChoice.ModelUpdatedFlag = true;
        ModelChoice.ModelElement = test::kSymbols[0];
        ModelChoice.ModelXray = "ka";
        ModelChoice.ModelCrystal = "TAP1";
        ModelChoice.ModelMotor = 0;
        ModelChoice.ModelOffPeakCorrectionType = 7;
        ModelChoice.ModelExponentialBase = 2.5f;
        ModelChoice.ModelSlopeCoefficients[1] = 0.1f;
        ModelChoice.ModelSlopeCoefficients[2] = 0.2f;
        for (int k = 1; k <= 3; ++k) ModelChoice.ModelPolynomialCoefficients[k] = static_cast<float>(k);
    }
    static SampleRecord Load(std::int16_t row) {
        SampleRecord s;
        DataGetMDBSample(row, s);
        return s;
    }
    test::Restore<BackgroundModelChoice> savedChoice_{ModelChoice};
};

TEST_F(PlotUpdateTest, WrittenOnlyAfterOkIntoTheMatchingChannels) {
    PlotUpdateAfterGraph(true);  // Cancel
    EXPECT_EQ(Load(1).ElmOffPeakCorrectionType[1], 0);
    PlotUpdateAfterGraph(false);  // OK, but no row chosen
    ModelChoice.ModelSampleRows = {1, 2, 3};
    ModelChoice.ModelUpdatedFlag = false;
    PlotUpdateAfterGraph(false);  // OK without a model chosen
    EXPECT_EQ(Load(1).ElmOffPeakCorrectionType[1], 0);

    ModelChoice.ModelUpdatedFlag = true;
    PlotUpdateAfterGraph(false);
    for (std::int16_t row : {1, 3}) {
        const SampleRecord s = Load(row);
        EXPECT_EQ(s.ElmOffPeakCorrectionType[1], 7) << row;
        EXPECT_FLOAT_EQ(s.BackgroundPolynomialCoefficients[3][1], 3);
    }
    EXPECT_EQ(Load(2).ElmOffPeakCorrectionType[1], 0);
    // The sample without the model's channel is named.
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].style, MsgBoxStyle::Information);
    EXPECT_NE(op().boxes[0].text.find("not written to the samples of run rows 2, which have no channel of "),
              std::string::npos)
        << op().boxes[0].text;
}

TEST_F(PlotUpdateTest, TheModelGoesIntoTheChannelOfTheWholeKey) {
    // The element's first channel is on another crystal; its second is the modelled one.
    SampleRecord s = Load(1);
    s.Crystal[1] = "PET";
    s.Symbol[2] = s.Symbol[1];
    s.Xray[2] = "ka";
    s.Crystal[2] = "TAP1";
    s.Motor[2] = 0;
    s.BackgroundType[2] = 0;
    s.ElmOffPeakCorrectionType[2] = 0;
    DataReplaceAddSample(1, 1, s);
    ModelChoice.ModelSampleRows = {1};
    PlotUpdateSlopePolynomial();
    EXPECT_EQ(Load(1).ElmOffPeakCorrectionType[1], 0);
    EXPECT_EQ(Load(1).ElmOffPeakCorrectionType[2], 7);
    EXPECT_TRUE(op().boxes.empty());
}

// The chosen model's parameters are written, every other model's stay as
// stored (the polynomial coefficients are not zeroed by a slope model).
TEST_F(PlotUpdateTest, EachModelWritesOnlyItsOwnParameters) {
    {
        SampleRecord s = Load(1);
        s.BackgroundExponentialBase[1] = 1.5f;
        s.BackgroundSlopeCoefficients[1][1] = 0.7f;
        s.BackgroundSlopeCoefficients[2][1] = 0.8f;
        for (int k = 1; k <= 3; ++k) s.BackgroundPolynomialCoefficients[k][1] = 10.0f * static_cast<float>(k);
        DataReplaceAddSample(1, 1, s);
    }
    struct Case {
        int model;
        float exponent, high, low, p3;
    } cases[] = {
        {0, 1.5f, 0.7f, 0.8f, 30}, {4, 2.5f, 0.7f, 0.8f, 30}, {5, 2.5f, 0.1f, 0.8f, 30},
        {6, 2.5f, 0.1f, 0.2f, 30}, {7, 2.5f, 0.1f, 0.2f, 3},
    };
    ModelChoice.ModelSampleRows = {1};
    for (const Case& c : cases) {
        ModelChoice.ModelOffPeakCorrectionType = static_cast<std::int16_t>(c.model);
        PlotUpdateSlopePolynomial();
        const SampleRecord s = Load(1);
        EXPECT_EQ(s.ElmOffPeakCorrectionType[1], c.model);
        EXPECT_FLOAT_EQ(s.BackgroundExponentialBase[1], c.exponent) << c.model;
        EXPECT_FLOAT_EQ(s.BackgroundSlopeCoefficients[1][1], c.high) << c.model;
        EXPECT_FLOAT_EQ(s.BackgroundSlopeCoefficients[2][1], c.low) << c.model;
        EXPECT_FLOAT_EQ(s.BackgroundPolynomialCoefficients[3][1], c.p3) << c.model;
    }
}

// The chosen samples take the model in one transaction: a sample the run
// cannot give, or a table that refuses the write, leaves every one of them as
// it was, with one box shown once the write has rolled back; without the
// refusal all of them take it.
TEST_F(PlotUpdateTest, TheSamplesTakeTheModelTogetherOrNotAtAll) {
    const auto tables = [] {
        test::PlainSqlite file(Files.RunFileName);
        std::string out;
        for (const char* t : {"Sample", "Element", "Line", "Count"})
            for (const std::string& r : file.Rows(std::string("SELECT * FROM \"") + t + "\" ORDER BY rowid"))
                out += std::string(t) + ": " + r + "\n";
        return out;
    };
    struct Case {
        const char* name;
        std::vector<std::int16_t> rows;
        const char* refused;  // a table that refuses every change, or none
    };
    const Case cases[] = {
        {"a row the run does not have", {1, 9, 3}, nullptr},
        {"the Sample table refused", {1, 3}, "Sample"},
        {"the Element table refused", {1, 3}, "Element"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.refused)
            test::PlainSqlite(Files.RunFileName)
                .Exec(std::string("CREATE TRIGGER refuseAdd BEFORE INSERT ON \"") + c.refused +
                      "\" BEGIN SELECT RAISE(ABORT, 'locked'); END; CREATE TRIGGER refuseDrop BEFORE DELETE ON \"" +
                      c.refused + "\" BEGIN SELECT RAISE(ABORT, 'locked'); END");
        const std::string before = tables();
        const auto index = std::make_unique<SampleIndexTable>(SampleIndex);
        ModelChoice.ModelSampleRows = c.rows;
        op().boxes.clear();
        bool pendingUnderBox = false;
        op().onBox = [&](const test::ShownBox&) { pendingUnderBox |= Transactions.TransactionPendingFlag != 0; };
        EXPECT_THROW(PlotUpdateSlopePolynomial(), Abort);
        op().onBox = nullptr;
        EXPECT_FALSE(pendingUnderBox) << "the box waits for the rollback";
        EXPECT_EQ(op().boxes.size(), 1u);
        if (c.refused) {
            ASSERT_FALSE(op().boxes.empty());
            EXPECT_EQ(op().boxes[0].text, "locked in " + Files.RunFileName);
        }
        EXPECT_EQ(tables(), before);
        EXPECT_TRUE(SampleIndex == *index);
        EXPECT_EQ(Transactions.TransactionPendingFlag, 0);
        EXPECT_EQ(op().hourglassDepth, 0);
        if (c.refused) test::PlainSqlite(Files.RunFileName).Exec("DROP TRIGGER refuseAdd; DROP TRIGGER refuseDrop");
    }
    ModelChoice.ModelSampleRows = {1, 3};
    op().boxes.clear();
    PlotUpdateSlopePolynomial();
    EXPECT_TRUE(op().boxes.empty());
    EXPECT_EQ(Load(1).ElmOffPeakCorrectionType[1], 7);
    EXPECT_EQ(Load(3).ElmOffPeakCorrectionType[1], 7);
}

}  // namespace
}  // namespace tarvelin
