// The range and transmission tables of a sample report.

#include <string>

#include "base/number_format.h"
#include "physics/electron_range.h"
#include "physics/matrix_fixture.h"

namespace tarvelin::test {
namespace {

// Checks the range and transmission tables by searching the text that ZAFCalculateRange logs, and
// its refusals by the boxes it shows. ZAFSetZAF runs first in the table test, because the range
// call is handed the record it sets up. The counting helper moves on by one character after each
// hit, so overlapping matches count too: "aa" occurs twice in "aaa".
std::size_t Occurrences(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST_F(MatrixTest, RangeAndTransmissionTables) {
    // Nine analysed channels print in a group of eight and a group of one.
    SampleRecord s = Sample({{"Si", "ka", 0}, {"Al", "ka", 0}, {"Fe", "ka", 0}, {"Mg", "ka", 0}, {"Ca", "ka", 0},
                             {"Na", "ka", 0}, {"K", "ka", 0}, {"Ti", "ka", 0}, {"Mn", "ka", 0}},
                            15);
    ZAFSetZAF(s, *record);
    AnalysisRecord a;
    // The percents add up to 100, so the fractions below need no normalising.
    const float percents[] = {30, 10, 10, 10, 10, 10, 10, 5, 5};
    for (int i = 1; i <= 9; ++i) a.WtPercents[i] = percents[i - 1];
    ZAFCalculateRange(a, s, *record);

    double z = 0, w = 0;
    for (int i = 1; i <= 9; ++i) {
        // Both means are weighted by mass fraction: for z, 0.3 * 14 for Si through 0.05 * 25 for
        // Mn add up to 16.65.
        z += percents[i - 1] / 100.0 * s.AtomicNumber[i];
        w += percents[i - 1] / 100.0 * s.AtomicWeight[i];
    }
    const std::string log = Logged();
    EXPECT_NE(log.find("Kanaya-Okayama Range (1972) at  15 KeV, in microns:"), std::string::npos);
    EXPECT_NE(log.find("Density = 1, radius = " + MiscAutoFormat(static_cast<float>(0.0276 * w * std::pow(15, 1.67) /
                                                                                      std::pow(z, 0.89)))),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Xray Transmission Efficiency for density =  1"), std::string::npos);
    // Densities go on while something passes 10 micrometres or more.
    const std::size_t densities = Occurrences(log, "Xray Transmission Efficiency");
    // Without at least one table the next check would pass as 0 == 0.
    EXPECT_GE(densities, 1u);
    EXPECT_EQ(Occurrences(log, "ELEM: "), 2 * densities);
    EXPECT_NE(log.find("THIC: " + std::string(7, ' ') + "1"), std::string::npos);
    EXPECT_TRUE(op().boxes.empty());
}

TEST_F(MatrixTest, RangeTablesNeedAnalysedConcentrations) {
    SampleRecord s = Sample({{"Fe", "ka", 0}});
    AnalysisRecord a;
    EXPECT_THROW(ZAFCalculateRange(a, s, *record), Abort);
    // The analysis record is still empty, so both refusals apply; the second box shows that the
    // channel count is tested first.
    s.AnalyzedChannelCount = 0;
    EXPECT_THROW(ZAFCalculateRange(a, s, *record), Abort);
    ASSERT_EQ(op().boxes.size(), 2u);
    EXPECT_EQ(op().boxes[0].title, "ZAFCalculateRanges");
    EXPECT_EQ(op().boxes[0].text, "No analyzed concentrations, calculate the concentrations first and try again");
    EXPECT_EQ(op().boxes[1].text, "No analyzed elements, enter or load at least one analyzed element");
}

}  // namespace
}  // namespace tarvelin::test
