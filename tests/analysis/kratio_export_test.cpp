#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "analysis/kratio_export.h"
#include "analyze_window_fixture.h"
#include "base/errors.h"
#include "base/excel_link.h"
#include "database/sample_rows.h"
#include "database/samples.h"
#include "support/xlsx_reader.h"

namespace tarvelin {
namespace {

class KRatioExportTest : public test::AnalyzeWindowTest {
protected:
    void SetUp() override {
        AnalyzeWindowTest::SetUp();
        ExcelLink = {};
        RunOptions.ExcelMethodOption = 0;
        Add(1, 4);
        row = Add(2, 1, 3);  // lines 4, 5, 6 with line 5 deleted
        DataChangeStatus(1, 5);
        ListAll();
        SampleGetData(view, *records);
        // As an analysis leaves them: weight percents per line and the
        // standard intensities at each line.
        SampleRecord& s = records->Sample;
        s.ElementLabel[1] = "Si";
        s.ElementLabel[2] = "Fe";
        s.OxideLabel[1] = "SiO2";
        s.OxideLabel[2] = "FeO";
        // The oxide table as the report printed it, and the converted table
        // since reused by a detection limit.
        AnalysisContext& c = records->Context;
        c.LineResults.ReportedOxidePercents.Redim(MAXCHAN + 1, MAXROW);
        for (int j = 1; j <= 3; ++j) {
            c.Analysis.LineWtPercents(1, j) = 20 + static_cast<float>(j);
            c.Analysis.LineWtPercents(2, j) = 30;
            c.Analysis.LineWtPercents(3, j) = 50 + static_cast<float>(j);
            c.LineResults.ReportedOxidePercents(1, j) = 45;
            c.LineResults.ReportedOxidePercents(3, j) = 99;
            c.Analysis.LineConvertedPercents(1, j) = 0.019f;
            for (int i = 1; i <= 2; ++i) c.LineResults.AnalysisStdCounts[i][j] = 1000;
        }
        view.tables.clear();
    }
    void TearDown() override {
        ExcelLink = {};
        AnalyzeWindowTest::TearDown();
    }
    static std::string Text(int r, int c) {
        const SpreadsheetValue* v = ExcelLink.ExcelSheet->Cell(r, c);
        return v && std::holds_alternative<std::string>(*v) ? std::get<std::string>(*v) : "";
    }
    static double Number(int r, int c) {
        const SpreadsheetValue* v = ExcelLink.ExcelSheet->Cell(r, c);
        return v && std::holds_alternative<double>(*v) ? std::get<double>(*v) : -1;
    }

    std::int16_t row = 0;
};

TEST_F(KRatioExportTest, KRawsShowTheRawKRatiosAndLeaveTheResultsForTheSpreadsheet) {
    AnalyzeGetKRaws(view, *records);
    ASSERT_EQ(view.tables.size(), 1u);
    const SampleGridTable& t = view.tables[0];
    EXPECT_EQ(t.DataType, "Raw K-Ratios (Interference Corrected)");
    // Si on-peak 1101 c/s less the 50 c/s background, over 1000 c/s.
    EXPECT_EQ(t.Data[1][1], " 1.05100");
    EXPECT_EQ(t.Data[3][2], " 1.15300");
    EXPECT_EQ(view.labels["LabelTotal"], "    .000");

    ExcelCreateSpreadsheet();
    AnalyzeGetExcel(1, &view.list, records->Context, records->Sample);
    EXPECT_EQ(Text(1, 1), SampleGetString(row));
    EXPECT_EQ(Text(2, 1), "Line");
    EXPECT_EQ(Text(2, 2), "Si");
    EXPECT_EQ(Text(2, 4), "Total");
    // Two good lines of three, in line order, with the weight percents.
    EXPECT_EQ(Number(3, 1), 4);
    EXPECT_DOUBLE_EQ(Number(3, 2), 21);
    EXPECT_DOUBLE_EQ(Number(3, 4), 51);
    EXPECT_EQ(Number(4, 1), 6);
    EXPECT_DOUBLE_EQ(Number(4, 2), 23);
    EXPECT_EQ(ExcelLink.ExcelRowNumber, 5);
}

TEST_F(KRatioExportTest, TheSpreadsheetGetsTheValuesOfTheSamplesBasis) {
    ExcelCreateSpreadsheet();
    records->Sample.DisplayAsOxideFlags = true;
    AnalyzeGetExcel(1, &view.list, records->Context, records->Sample);
    EXPECT_EQ(Text(2, 2), "SiO2");
    EXPECT_DOUBLE_EQ(Number(3, 2), 45);
    EXPECT_DOUBLE_EQ(Number(3, 4), 99);

    // With raw k-ratios chosen, the k-ratios go out, and the results stay.
    RunOptions.ExcelMethodOption = 1;
    records->Sample.DisplayAsOxideFlags = false;
    AnalyzeGetExcel(1, &view.list, records->Context, records->Sample);
    EXPECT_EQ(Text(6, 2), "Si");
    EXPECT_NEAR(Number(7, 2), 1.051, 1e-6);
    EXPECT_EQ(records->Context.Analysis.LineConvertedPercents(1, 1), 0.019f);
    EXPECT_EQ(records->Context.LineResults.ReportedOxidePercents(1, 1), 45);
}

TEST_F(KRatioExportTest, AfterAnAcquisitionOnlyAGoodLastLineIsSent) {
    ExcelCreateSpreadsheet();
    AnalyzeGetExcel(0, nullptr, records->Context, records->Sample);
    EXPECT_EQ(Number(3, 1), 6);
    EXPECT_EQ(ExcelLink.ExcelRowNumber, 4);

    DataChangeStatus(1, 6);
    SampleGetData(view, *records);
    AnalyzeGetExcel(0, nullptr, records->Context, records->Sample);
    EXPECT_EQ(ExcelLink.ExcelRowNumber, 4);
}

// With two samples selected, each block is labelled with the sample whose
// values it holds, whichever was selected first, and the workbook's text
// cells hold the texts themselves.
TEST_F(KRatioExportTest, EachBlockOfASavedWorkbookIsLabelledWithItsOwnSample) {
    const std::int16_t first = 1;
    view.Select({first, row});
    ExcelCreateSpreadsheet();
    for (std::int16_t sent : {first, row}) {
        SampleRecord& s = records->Sample;
        DataGetMDBSample(sent, s);
        s.ElementLabel[1] = "Si";
        s.ElementLabel[2] = "Fe";
        for (int j = 1; j <= 3; ++j) records->Context.Analysis.LineWtPercents(1, j) = 10.0f * sent + j;
        AnalyzeGetExcel(1, &view.list, records->Context, s);
    }
    const std::string path = folder() + "TWO.xlsx";
    op().answers.push_back(MsgBoxAnswer::Yes);
    op().fileAnswers.push_back(path);
    ExcelCloseSpreadsheet();

    const auto sheets = test::ReadXlsx(path);
    ASSERT_EQ(sheets.size(), 1u);
    // The first sample's three lines, then the second's two good ones (its
    // line 5 is deleted).
    const std::map<std::string, test::XlsxCell> expected = {
        {"A1", {SampleGetString(first), false}}, {"A2", {"Line", false}}, {"B2", {"Si", false}},
        {"C2", {"Fe", false}},                   {"D2", {"Total", false}}, {"A3", {"1", true}},
        {"B3", {"11", true}},                    {"A5", {"3", true}},      {"B5", {"13", true}},
        {"A6", {SampleGetString(row), false}},   {"A7", {"Line", false}},  {"A8", {"4", true}},
        {"B8", {"21", true}},                    {"A9", {"6", true}},      {"B9", {"23", true}},
    };
    for (const auto& [ref, cell] : expected) {
        const auto it = sheets[0].cells.find(ref);
        ASSERT_NE(it, sheets[0].cells.end()) << ref;
        EXPECT_EQ(it->second.number, cell.number) << ref;
        if (cell.number)
            EXPECT_DOUBLE_EQ(std::stod(it->second.text), std::stod(cell.text)) << ref;
        else
            EXPECT_EQ(it->second.text, cell.text) << ref;
    }
    EXPECT_EQ(sheets[0].cells.count("A10"), 0u);
}

// A basis the sample's last analysis never reported is refused rather than
// sent as zeros or as whatever another step left in the converted table.
TEST_F(KRatioExportTest, ABasisNotReportedIsRefused) {
    ExcelCreateSpreadsheet();
    records->Sample.AtomicPercentFlags = true;
    EXPECT_THROW(AnalyzeGetExcel(1, &view.list, records->Context, records->Sample), Abort);
    EXPECT_EQ(op().boxes.back().title, "AnalyzeGetExcel");
    EXPECT_EQ(op().boxes.back().text,
              "No results were calculated for sample " + SampleGetString2(records->Sample) + "; please analyze it first");
    EXPECT_EQ(ExcelLink.ExcelRowNumber, 1);  // nothing sent
}

TEST_F(KRatioExportTest, ASampleWithoutDataIsRefused) {
    records->Sample.DataRows = 0;
    EXPECT_THROW(AnalyzeGetKRaws(view, *records), Abort);
    EXPECT_EQ(op().boxes.back().title, "AnalyzeGetKRaws");
    EXPECT_EQ(op().boxes.back().text, "No x-ray intensity data for sample " + SampleGetString(row));
    EXPECT_THROW(AnalyzeGetExcel(1, &view.list, records->Context, records->Sample), Abort);
    EXPECT_EQ(op().boxes.back().title, "AnalyzeGetExcel");
}

}  // namespace
}  // namespace tarvelin
