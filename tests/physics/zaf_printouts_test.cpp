// The matrix-correction listings in the log and the totals labels.

#include <map>
#include <string>

#include "base/empirical_values.h"
#include "physics/matrix_fixture.h"
#include "physics/zaf_printouts.h"

namespace tarvelin::test {
namespace {

class PrintoutTest : public MatrixTest {
protected:
    // Fe ka analysed, Ni and O specified.
    void FillRecord() {
        ZAFRecord& r = *record;
        r.RowCount = r.EmitterCount = 3;
        SetRow(1, 26, 1, 20);
        SetRow(2, 28, 8, 20);
        SetRow(3, 8, 8, 20);
        const float weights[] = {55.845f, 58.69f, 16.0f}, fractions[] = {0.5f, 0.3f, 0.2f};
        for (int i = 1; i <= 3; ++i) {
            r.AtomicWeight[i] = weights[i - 1];
            r.Fraction[i] = fractions[i - 1];
        }
        r.KRatio[1] = 0.45f;
        r.PureAbsorption[1] = 1.1f;
        r.Absorption[1] = 1.21f;
        r.AtomicNumberFactor[1] = 1;
        r.SampleStoppingPower[1] = r.SampleBackscatter[1] = 1;
        r.Total = 1;
        r.LineNumber = 4;
        r.Iteration = 3;
    }
};

TEST_F(PrintoutTest, CorrectionListingShowsEachKindOfRow) {
    FillRecord();
    ZAFPrintSmp(*record);
    const std::string log = Logged();
    EXPECT_NE(log.find("SAMPLE:  4, ITERATIONS:  3"), std::string::npos) << log;
    EXPECT_NE(log.find(" ELEMENT K-VALUE ELEMWT% OXIDWT% ATOMIC% KILOVOL"), std::string::npos);
    EXPECT_NE(log.find("   Fe ka  .45000  50.000  50.000"), std::string::npos) << log;
    // A specified element: no k-value, no kilovolts.
    EXPECT_NE(log.find("   Ni" + std::string(13, ' ') + "30.000  30.000"), std::string::npos) << log;
    // Specified oxygen has no oxide percent.
    EXPECT_NE(log.find("    O" + std::string(13, ' ') + "20.000   -----"), std::string::npos) << log;
    EXPECT_NE(log.find("   TOTAL:        100.000 100.000 100.000"), std::string::npos) << log;
    EXPECT_NE(log.find("   Fe ka  1.1000  1.0000  1.0000  1.1000  1.0000  1.0000"), std::string::npos) << log;
}

TEST_F(PrintoutTest, PureElementListingOnlyInDebugMode) {
    FillRecord();
    // The pure-element factors of the emitter (0 / 0 would not print).
    record->Backscatter[1][1] = 0.9f;
    record->StoppingPower[1][1] = 1.2f;
    ProgramData.DebugZAFFlag = true;
    ZAFPrintStd(*record);
    EXPECT_EQ(Logged(), "");
    Flags.DebugMode = true;
    ZAFPrintStd(*record);
    EXPECT_NE(Logged().find(" ELEMENT  ABSFAC  ZEDFAC  FINFAC STP-POW BKS-COR "), std::string::npos);
    EXPECT_NE(Logged().find("Current Mass Absorption Coefficients From:"), std::string::npos);
}

TEST_F(PrintoutTest, EmpiricalListingsShowOnlyValuesInUse) {
    FillRecord();
    record->MAC[1][2] = 98.5f;
    EmpValues.EmpAPFEmitters[1] = 26;
    EmpValues.EmpAPFXrays[1] = 1;
    EmpValues.EmpAPFAbsorbers[1] = 28;
    EmpValues.EmpAPFValues[1] = 1.05f;
    EmpValues.EmpAPFStrings[1] = "measured";
    EmpValues.EmpAPFEmitters[2] = 26;
    EmpValues.EmpAPFXrays[2] = 1;
    EmpValues.EmpAPFAbsorbers[2] = 8;
    EmpValues.EmpAPFValues[2] = 1;
    ZAFPrintAPF2(*record);
    ZAFPrintMAC2(*record);
    const std::string log = Logged();
    EXPECT_NE(log.find("      Fe      ka      Ni    1.0500    measured"), std::string::npos) << log;
    EXPECT_EQ(log.find("      Fe      ka       O    1.0000"), std::string::npos) << log;
    EXPECT_NE(log.find("      Fe      ka      Ni  9.8500e+01"), std::string::npos) << log;
}

// An oxide sample whose oxygen is one of its channels carries oxygen in two
// rows, the channel's and the stoichiometric one: each listing names every
// absorber of an emitter once.
TEST_F(PrintoutTest, AnAbsorberInTwoRowsIsListedOnce) {
    FillRecord();
    ZAFRecord& r = *record;
    r.RowCount = 4;
    SetRow(4, 8, 0, 20);
    r.MAC[1][3] = r.MAC[1][4] = 125.5f;
    EmpValues.EmpMACEmitters[1] = 26;
    EmpValues.EmpMACXrays[1] = 1;
    EmpValues.EmpMACAbsorbers[1] = 8;
    EmpValues.EmpMACValues[1] = 130;
    EmpValues.EmpMACStrings[1] = "measured";
    EmpValues.EmpAPFEmitters[1] = 26;
    EmpValues.EmpAPFXrays[1] = 1;
    EmpValues.EmpAPFAbsorbers[1] = 8;
    EmpValues.EmpAPFValues[1] = 1.05f;
    ZAFPrintMAC2(r);
    ZAFPrintAPF2(r);
    const std::string log = Logged();
    const auto count = [&](const std::string& text) {
        int n = 0;
        for (auto at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("      Fe      ka       O  1.2550e+02"), 1) << log;
    EXPECT_EQ(count("      Fe      ka       O  1.3000e+02    measured"), 1) << log;
    EXPECT_EQ(count("      Fe      ka       O    1.0500"), 1) << log;
    EXPECT_EQ(count("      Fe      ka      Ni"), 1) << log;
}

class LabelRecorder : public ZAFTotalsView {
public:
    void SetLabelCaption(std::string_view label, std::string_view caption) override {
        captions[std::string(label)] = std::string(caption);
    }
    std::map<std::string, std::string> captions;
};

TEST_F(PrintoutTest, TotalsLabels) {
    AnalysisRecord a;
    a.TotalPercent = 99.5f;
    a.Zbar = 11.25f;
    a.ExcessOxygen = -0.5f;
    LabelRecorder view;
    ZAFCalZbarLoadText(view, a);
    EXPECT_EQ(view.captions.size(), 6u);
    EXPECT_EQ(view.captions["LabelTotal"], "  99.500");
    EXPECT_EQ(view.captions["LabelZbar"], "  11.250");
    EXPECT_EQ(view.captions["LabelExcess"], "   -.500");
}

}  // namespace
}  // namespace tarvelin::test
