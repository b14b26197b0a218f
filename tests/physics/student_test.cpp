// Student's t by the stepped search, the incomplete beta function behind it,
// and the printable table.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "base/log.h"
#include "base/operator.h"
#include "physics/student.h"
#include "support/fixtures.h"

namespace tarvelin {
namespace {

class StudentTest : public test::CoreTest {
protected:
    test::Restore<LogWindowState> savedLog_{Log};
};

TEST_F(StudentTest, TAgainstPublishedTables) {
    // Two-sided critical values of Student's t (e.g. Abramowitz & Stegun,
    // Handbook of Mathematical Functions, table 26.10), to 4 decimals.
    const struct {
        float df;
        float t[5];
    } cases[] = {
        {1, {1.3764f, 3.0777f, 6.3138f, 12.7062f, 63.6567f}},
        {10, {0.8791f, 1.3722f, 1.8125f, 2.2281f, 3.1693f}},
        {1000, {0.8420f, 1.2824f, 1.6464f, 1.9623f, 2.5808f}},
    };
    const float confidences[5] = {0.60f, 0.80f, 0.90f, 0.95f, 0.99f};
    for (const auto& c : cases)
        for (int k = 0; k < 5; ++k)
            EXPECT_NEAR(StudentGetT(c.df, confidences[k]), c.t[k], 1e-4)
                << "df " << c.df << " at " << confidences[k];
    EXPECT_TRUE(op().boxes.empty());
}

TEST_F(StudentTest, RefusedArguments) {
    const struct {
        float df, confidence;
        const char* text;
    } cases[] = {
        {0, 0.95f, "Parameter 'df' is out of rangle"},
        {-3, 0.95f, "Parameter 'df' is out of rangle"},
        {1000.5f, 0.95f, "Parameter 'df' is out of rangle"},
        {5, 1, "Parameter 'alpha' is out of rangle"},
        {5, 0, "Parameter 'alpha' is out of rangle"},
    };
    for (const auto& c : cases) {
        op().boxes.clear();
        EXPECT_THROW(StudentGetT(c.df, c.confidence), Abort);
        ASSERT_EQ(op().boxes.size(), 1u);
        EXPECT_EQ(op().boxes[0].title, "StudentGetT");
        EXPECT_EQ(op().boxes[0].text, c.text) << c.df << " " << c.confidence;
        EXPECT_EQ(op().boxes[0].style, MsgBoxStyle::Exclamation);
    }
}

TEST_F(StudentTest, BetaAndGammaFunctions) {
    EXPECT_EQ(StudentBetai(2, 3, 0), 0);
    EXPECT_EQ(StudentBetai(2, 3, 1), 1);
    // I_x(a, 1) = x^a and I_x(1, b) = 1 - (1 - x)^b.
    EXPECT_NEAR(StudentBetai(3, 1, 0.4f), 0.064f, 1e-6);
    EXPECT_NEAR(StudentBetai(1, 4, 0.75f), 1 - std::pow(0.25f, 4.0f), 1e-6);
    EXPECT_NEAR(StudentGammln(5), std::log(24.0), 1e-6);
    EXPECT_NEAR(StudentGammln(0.5), 0.5 * std::log(M_PI), 1e-6);
    EXPECT_TRUE(op().boxes.empty());

    EXPECT_THROW(StudentBetai(2, 3, 1.5f), Abort);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "StudentBetai");
    EXPECT_EQ(op().boxes[0].text, "Parameter x is out of range");

    // ln Gamma of 0 is no number at all: a run-time error, not infinity.
    op().boxes.clear();
    EXPECT_THROW(StudentGammln(0), Abort);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "StudentGammln");
    EXPECT_EQ(op().boxes[0].style, MsgBoxStyle::Stop);
}

TEST_F(StudentTest, TableGoesToTheLog) {
    TarvStudentsTable();
    EXPECT_FALSE(Flags.BusyFlag);
    EXPECT_EQ(op().hourglassDepth, 0);
    IODumpLog();
    const std::string& log = op().logWindow;
    EXPECT_EQ(log.substr(0, 2 * 58),
              "   # pts    d.f.    0.60    0.80    0.90    0.95    0.99\r\n"
              "       2       1  1.3764  3.0777  6.3138 12.7062 63.6567\r\n");
    EXPECT_EQ(log.substr(49 * 58, 24), "      50      49   .8490");  // no zero before the point
    EXPECT_EQ(log.size(), 50u * 58u + 2u);  // header, 49 lines, and the log's own line break
}

}  // namespace
}  // namespace tarvelin
