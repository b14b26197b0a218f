// The export files of the Output menu on a run analysed by the real
// analysis, each read back by a CSV parser (or a small $-block reader).

#include "reports/custom_exports.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>

#include <QTemporaryDir>

#include "base/errors.h"
#include "base/file_info_globals.h"
#include "base/progress.h"
#include "base/run_walk.h"
#include "analysis/analysis_driver.h"
#include "analysis/detection_limits.h"
#include "base/excel_link.h"
#include "base/format_strings.h"
#include "base/log.h"
#include "base/number_format.h"
#include "base/text.h"
#include "export_fixture.h"
#include "reports/export_common.h"
#include "reports/mervix_export.h"
#include "physics/line_results.h"
#include "reports/run_listings.h"
#include "reports/stratagem_export.h"
#include "support/comma_locale.h"
#include "support/csv_reader.h"
#include "support/xlsx_reader.h"
#include "analysis/count_corrections.h"
#include "analysis/kratio_export.h"
#include "analysis/sample_lists.h"
#include "base/spreadsheet.h"
#include "database/sample_rows.h"
#include "physics/conversions.h"

#include <optional>
#include <variant>

namespace tarvelin {
namespace {

using test::CsvRows;
using test::ExportSample;
using test::ReadCsv;

class ExportTest : public test::ExportRunTest {
protected:
    void SetUp() override {
        ExportRunTest::SetUp();
        Custom4 = {};
        StrataGem = {};
    }
    void TearDown() override {
        if (HasFailure())
            for (const auto& b : op().boxes) std::cerr << "box " << b.title << ": " << b.text << "\n";
        Custom4 = {};
        StrataGem = {};
        ExcelLink = {};
        ExportRunTest::TearDown();
    }
    static bool Exists(const std::string& path) { return std::filesystem::exists(path); }
    // The StrataGem export of the run's three samples, all selected, into
    // S.txt of the test folder; its lines.
    std::vector<std::string> StrataGemOfThree() {
        StrataGemView view;
        OutputStrataGemLoad(view);
        EXPECT_EQ(view.ListSelected.ListCount(), 3u);
        view.ListSelected.Selected = {true, true, true};
        const std::string file = folder() + "S.txt";
        op().fileAnswers = {file};
        OutputStrataGemSave(view);
        return Lines(Read(file));
    }
    // The records, sample and standard an export works on.
    std::unique_ptr<AnalysisContext> context = std::make_unique<AnalysisContext>();
    std::unique_ptr<SampleRecord> sample = std::make_unique<SampleRecord>();
    std::unique_ptr<SampleRecord> standard = std::make_unique<SampleRecord>();
};

// ---------------------------------------------------------------- pieces

TEST(ExportPieces, PathsAcceptEitherSeparatorAndStripOnlyTheFinalExtension) {
    const struct {
        const char* path;
        const char* nameOnly;
        const char* noExtension;
    } cases[] = {
        {"C:\\data\\RUN.1.MDB", "RUN.1.MDB", "RUN.1"},
        {"/home/op/RUN.2.MDB", "RUN.2.MDB", "RUN.2"},
        {"mixed/dir\\A.MDB", "A.MDB", "A"},
        {"NOEXT", "NOEXT", "NOEXT"},
        {"dir.x/.hidden", ".hidden", ".hidden"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ExportFileNameOnly(c.path), c.nameOnly);
        EXPECT_EQ(ExportFileNameNoExtension(c.path), c.noExtension);
    }
    EXPECT_EQ(ExportQuoted("say \"hi\""), "\"say \"\"hi\"\"\"");
}

TEST(ExportPieces, TheDistanceGrowsAcrossAStagePointAtZero) {
    test::Restore<ConfigTables> tables{Tables};
    Tables.MotUnitsToAngstromMicron[Settings.XMotor] = 1000;
    auto s = std::make_unique<SampleRecord>();
    const float xs[] = {-0.003f, 0.0f, 0.004f};  // steps of 3 and 4 microns through X = 0
    for (int j = 1; j <= 3; ++j) s->StagePositions[j][1] = xs[j - 1];
    RelativePoint last;
    float step = 0, distance = 0;
    const float expected[] = {0, 3, 7};
    for (int j = 1; j <= 3; ++j) {
        PlotGetRelativeMicrons(j, last, step, distance, *s);
        EXPECT_NEAR(distance, expected[j - 1], 1e-3) << "line " << j;
    }
}

class ExportFileTest : public test::CoreTest {};

TEST_F(ExportFileTest, AFileThatCannotBeWrittenIsNamedAndStopsTheExport) {
    const std::string bad = "/nonexistent-folder/X.DAT";
    EXPECT_THROW(ExportTextFile(bad, "OutputSaveCustom3"), Abort);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "OutputSaveCustom3");
    EXPECT_NE(op().boxes[0].text.find(bad), std::string::npos);
    // A device is no file to replace: the rename would put a plain file in
    // its place.
    EXPECT_THROW(ExportTextFile("/dev/full", "OutputSaveCustom3"), Abort);
    EXPECT_EQ(op().boxes.back().text, "Cannot write file /dev/full: it is not a plain file");
    EXPECT_FALSE(std::filesystem::is_regular_file("/dev/full"));
}

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The names in a folder, scratch files too.
std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// An export file appears whole or not at all: whatever ends its writing
// before it is complete (the walk stopped or refused, the rename refused)
// leaves no part of it and no scratch file, and what had its name stays.
TEST_F(ExportFileTest, AFileAppearsWholeOrNotAtAll) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string folder = dir.path().toStdString();
    const std::string name = folder + "/OUT.DAT";
    const auto keep = [&] { std::ofstream(name, std::ios::binary) << "kept"; };

    keep();
    {
        ExportTextFile out(name, "OutputSaveCustom3");
        out.WriteLine("half");
        for (int k = 0; k < 20000; ++k) out.WriteLine("a line past the first block " + std::to_string(k));
        // Left without Close: a Stop or a refusal unwinding the export.
    }
    EXPECT_EQ(ReadWhole(name), "kept");
    EXPECT_EQ(FolderNames(folder), std::vector<std::string>{"OUT.DAT"});

    // The rename refused: a folder took the name while the file was written.
    std::filesystem::remove(name);
    EXPECT_THROW(
        {
            ExportTextFile out(name, "OutputSaveCustom3");
            out.WriteLine("x");
            std::filesystem::create_directory(name);
            out.Close();
        },
        Abort);
    EXPECT_EQ(op().boxes.back().title, "OutputSaveCustom3");
    EXPECT_EQ(op().boxes.back().text.rfind("Cannot write file " + name + ": ", 0), 0u) << op().boxes.back().text;
    EXPECT_TRUE(std::filesystem::is_directory(name));
    EXPECT_EQ(FolderNames(folder), std::vector<std::string>{"OUT.DAT"});

    // Completed, it replaces the old file in one step.
    std::filesystem::remove(name);
    keep();
    {
        ExportTextFile out(name, "OutputSaveCustom3");
        out.WriteLine("one");
        out.WriteLine("two");
        EXPECT_EQ(ReadWhole(name), "kept") << "nothing changes before the rename";
        out.Close();
    }
    EXPECT_EQ(ReadWhole(name), "one\r\ntwo\r\n");
    EXPECT_EQ(FolderNames(folder), std::vector<std::string>{"OUT.DAT"});
}

// ---------------------------------------------------------------- format #1

TEST_F(ExportTest, Format1WritesOneFilePerSetupWithAHeadingWheneverTheChannelsChange) {
    ExportSample a = test::Unknown(1, "Say \"A\"").Setup("C:\\old\\RUN.1.MDB");
    ExportSample b = test::Unknown(2, "B").Setup("/data/RUN.2.MDB");
    ExportSample c = test::Unknown(3, "C").Setup("RUN.1.MDB").Oxygen();
    ExportSample d = test::Unknown(4, "D").Setup("");
    BuildRun({a, b, c, d});
    const std::vector<std::string> files = OutputSaveCustom1(*context, *sample, *standard);
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0], UserFile("RUN.1.dat"));
    EXPECT_EQ(files[1], UserFile("RUN.2.dat"));
    EXPECT_EQ(files[2],
              UserFile("RUN.dat"));  // the run's own name for the sample without a setup
    EXPECT_NE((op().logWindow + Log.WindowPending + Log.LogBuffer).find("Warning- No file setup name found for sample"), std::string::npos);

    const CsvRows one = ReadCsv(Read(files[0]));
    // Sample A: heading and three lines; sample C with its O channel: a new
    // heading.
    ASSERT_EQ(one.size(), 8u);
    EXPECT_EQ(one[0][0], "SAMPLE");
    EXPECT_EQ(one[0][1], "FE");
    EXPECT_EQ(one[0].size(), 5u);
    EXPECT_EQ(one[1][0], " Say \"A\"");
    EXPECT_EQ(one[4].size(), 6u);
    EXPECT_EQ(one[4][4], "O");
    for (int r : {1, 2, 3}) EXPECT_NEAR(std::stod(one[static_cast<std::size_t>(r)][1]), 70, 0.5);
    EXPECT_NEAR(std::stod(one[1][4]), 100, 0.5);
    EXPECT_EQ(ReadCsv(Read(files[1])).size(), 4u);
    EXPECT_EQ(op().boxes.back().title, "OutputSaveCustom1");
    EXPECT_EQ(op().boxes.back().text, "The following files were created for unknown sample data output:\r\n" +
                                          files[0] + "\r\n" + files[1] + "\r\n" + files[2] + "\r\n");
}

TEST_F(ExportTest, Format1OxideFileHasTheOxideHeadingsAndTheElementalTotal) {
    BuildRun({test::Unknown(1, "A").Setup("OX.MDB").Oxide()});
    const auto files = OutputSaveCustom1(*context, *sample, *standard);
    ASSERT_EQ(files.size(), 1u);
    const CsvRows rows = ReadCsv(Read(files[0]));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0][1], "FEO");
    EXPECT_EQ(rows[0][3], "CR2O3");
    double oxides = 0;
    for (int i = 1; i <= 3; ++i) oxides += std::stod(rows[1][static_cast<std::size_t>(i)]);
    EXPECT_GT(oxides, 120);                        // FeO, NiO and Cr2O3 of a 100 % alloy
    EXPECT_NEAR(std::stod(rows[1][4]), 100, 0.5);  // the elemental total
}

TEST_F(ExportTest, Format1CancelAtTheOverwriteQuestionEndsTheExportAndKeepsTheFile) {
    BuildRun({test::Unknown(1, "A").Setup("RUN.1.MDB")});
    { std::ofstream(UserFile("RUN.1.dat"), std::ios::binary) << "keep"; }
    op().answers = {MsgBoxAnswer::Cancel};
    EXPECT_THROW(OutputSaveCustom1(*context, *sample, *standard), Abort);
    EXPECT_EQ(Read(UserFile("RUN.1.dat")), "keep");
    EXPECT_EQ(op().boxes.back().title, "OutPutSaveCustom1Open");
}

// A Stop in the middle of format #1, whose files stay open until the last
// unknown, and a refusal of its second file leave none of its files and
// every file it would have replaced as it was.
TEST_F(ExportTest, Format1StoppedOrRefusedMidwayLeavesNoFileAndTheOldOnesAsTheyWere) {
    BuildRun({test::Unknown(1, "A").Setup("RUN.1.MDB"), test::Unknown(2, "B").Setup("RUN.2.MDB"),
              test::Unknown(3, "C").Setup("RUN.1.MDB")});
    const std::string userData = folder() + "UserData";
    { std::ofstream(UserFile("RUN.2.dat"), std::ios::binary) << "keep"; }

    // Cancel at the third sample: both files were being written.
    int loading = 0;
    op().onProgressLabel = [&](ProgressWindow, const std::string& text) {
        if (text.rfind("Loading data for", 0) == 0 && ++loading == 3) StatusFormCancel(ProgressWindow::AnalysisStatus);
    };
    op().answers = {MsgBoxAnswer::Ok};  // replace RUN.2.dat
    EXPECT_THROW(OutputSaveCustom1(*context, *sample, *standard), Abort);
    op().onProgressLabel = nullptr;
    EXPECT_EQ(loading, 3);
    EXPECT_EQ(Read(UserFile("RUN.2.dat")), "keep");
    EXPECT_EQ(FolderNames(userData), std::vector<std::string>{"RUN.2.dat"});
    EXPECT_EQ(RunWalksRunning, 0);

    // Refused at the second file's question, the first half written.
    StatusFlags.AnalysisCancelFlag = false;
    op().answers = {MsgBoxAnswer::Cancel};
    EXPECT_THROW(OutputSaveCustom1(*context, *sample, *standard), Abort);
    EXPECT_EQ(Read(UserFile("RUN.2.dat")), "keep");
    EXPECT_EQ(FolderNames(userData), std::vector<std::string>{"RUN.2.dat"});

    // Run to its end, both files appear whole.
    op().answers = {MsgBoxAnswer::Ok, MsgBoxAnswer::Ok};
    const auto files = OutputSaveCustom1(*context, *sample, *standard);
    EXPECT_EQ(FolderNames(userData), (std::vector<std::string>{"RUN.1.dat", "RUN.2.dat"}));
    EXPECT_EQ(ReadCsv(Read(UserFile("RUN.1.dat"))).size(), 7u);  // heading, three lines of A and of C
    EXPECT_EQ(ReadCsv(Read(UserFile("RUN.2.dat"))).size(), 4u);
}

// The walk holds the run while it reads: no file command may close or
// replace it under the export.
TEST_F(ExportTest, EveryExportHoldsTheRunWhileItWalks) {
    BuildRun({test::Unknown(1, "A"), test::Unknown(2, "B")});
    std::vector<int> held;
    op().onProgressLabel = [&](ProgressWindow, const std::string&) { held.push_back(RunWalksRunning); };
    op().answers = {MsgBoxAnswer::Ok, MsgBoxAnswer::Ok, MsgBoxAnswer::No};
    OutputSaveCustom1(*context, *sample, *standard);
    OutputSaveCustom2(*context, *sample, *standard);
    op().onProgressLabel = nullptr;
    ASSERT_FALSE(held.empty());
    for (int h : held) EXPECT_GE(h, 1);
    EXPECT_EQ(RunWalksRunning, 0);
}

// ---------------------------------------------------------------- format #2

TEST_F(ExportTest, Format2ContinuesIntoTheSameFileAndTheDistanceKeepsGrowing) {
    ExportSample a = test::Unknown(1, "Trav").Lines(2).Stage({{-0.003f, 0}, {0, 0}});
    ExportSample b = test::Unknown(2, "continued").Lines(2).Stage({{0.004f, 0}, {0.004f, 0.012f}});
    ExportSample c = test::Unknown(3, "Other").Lines(1);
    BuildRun({a, b, c});
    op().answers = {MsgBoxAnswer::Ok, MsgBoxAnswer::No};  // the summary, then no spreadsheet
    const std::vector<std::string> files = OutputSaveCustom2(*context, *sample, *standard);
    ASSERT_EQ(files.size(), 2u);
    const CsvRows rows = ReadCsv(Read(files[0]), '\t');
    ASSERT_EQ(rows.size(),
              6u + 1 + 4);  // six header lines, the heading, four lines
    EXPECT_EQ(rows[0][0], Files.RunFileName);
    EXPECT_EQ(rows[5][0].find("Trav") != std::string::npos, true);
    const auto& heading = rows[6];
    const auto at = std::find(heading.begin(), heading.end(), "RELDIST") - heading.begin();
    ASSERT_LT(at, static_cast<long>(heading.size()));
    const float expected[] = {0, 3, 7, 19};
    for (int k = 0; k < 4; ++k) {
        ASSERT_EQ(rows[static_cast<std::size_t>(7 + k)].size(), heading.size());
        EXPECT_NEAR(std::stod(rows[static_cast<std::size_t>(7 + k)][static_cast<std::size_t>(at)]), expected[k], 0.01)
            << "line " << k + 1;
    }
    EXPECT_EQ(ReadCsv(Read(files[1]), '\t').size(), 8u);
}

TEST_F(ExportTest, Format2RefusesAlphaFactorRunsAndAnswersYesToAll) {
    BuildRun({test::Unknown(1, "A"), test::Unknown(2, "B")});
    RunOptions.CorrectionFlag = 1;
    EXPECT_THROW(OutputSaveCustom2(*context, *sample, *standard), Abort);
    EXPECT_EQ(op().boxes.back().text, "K-ratio error calculations require ZAF or Phi-Rho-z methods");
    EXPECT_TRUE(std::filesystem::is_empty(folder() + "UserData"));

    RunOptions.CorrectionFlag = 0;
    op().answers = {MsgBoxAnswer::Ok, MsgBoxAnswer::No};
    const auto first = OutputSaveCustom2(*context, *sample, *standard);
    op().allAnswers = {MsgBoxAllAnswer::YesToAll};
    op().answers = {MsgBoxAnswer::Ok, MsgBoxAnswer::No};
    const auto second = OutputSaveCustom2(*context, *sample, *standard);
    EXPECT_EQ(first, second);
    EXPECT_TRUE(op().allAnswers.empty());  // asked once for both files
}

TEST_F(ExportTest, Format2SendsEachFileToItsOwnWorksheet) {
    BuildRun({test::Unknown(1, "A"), test::Unknown(2, "B")});
    // The summary, Yes to the spreadsheet, Yes to saving the workbook.
    op().answers = {MsgBoxAnswer::Ok, MsgBoxAnswer::Yes, MsgBoxAnswer::Yes};
    op().fileAnswers = {folder() + "book.xlsx"};
    const auto files = OutputSaveCustom2(*context, *sample, *standard);
    ASSERT_EQ(files.size(), 2u);
    const auto sheets = test::ReadXlsx(folder() + "book.xlsx");
    // One sheet per file, the first file on the book's first sheet.
    ASSERT_EQ(sheets.size(), 2u);
    const char* const labels[] = {"A", "B"};
    for (std::size_t k = 0; k < 2; ++k) {
        EXPECT_EQ(sheets[k].name, "Sheet" + std::to_string(k + 1)) << k;
        EXPECT_NE(sheets[k].cells.at("A6").text.find(labels[k]), std::string::npos) << k;  // the sample's label
        EXPECT_EQ(Trim(sheets[k].cells.at("A7").text), "LINE") << k;  // the heading's first cell
        EXPECT_EQ(sheets[k].cells.count("A10"), 1u) << k;             // the third data line
        // The header lines are text as text, without the file's quotes.
        const test::XlsxCell& run = sheets[k].cells.at("A1");
        EXPECT_FALSE(run.number) << k;
        EXPECT_EQ(run.text, Files.RunFileName) << k;
        EXPECT_NE(sheets[k].cells.at("A6").text.front(), '"') << k;
        // The fifth is the date of the sample's first line, a date cell.
        const test::XlsxCell& date = sheets[k].cells.at("A5");
        EXPECT_TRUE(date.number) << k;
        EXPECT_EQ(sheets[k].formats, (std::map<std::string, std::string>{{"A5", "yyyy-mm-dd hh:mm:ss"}})) << k;
    }
    // The date serial the file holds, within the 15 digits it is written with.
    const double written = std::stod(ReadCsv(Read(files[0]), '\t')[4][0]);
    EXPECT_GT(written, 46000);
    EXPECT_NEAR(std::stod(sheets[0].cells.at("A5").text), written, 1e-9);
}

// The label's column padding and blanks inside a sample name come out as
// single blanks; the blank before the extension stays.
TEST_F(ExportTest, Format2FileNamesHoldNoRunsOfBlanks) {
    BuildRun({test::Unknown(1, "Alloy   A"), test::Unknown(12, " Fe  Ni ")});
    op().answers = {MsgBoxAnswer::Ok, MsgBoxAnswer::No};
    const auto files = OutputSaveCustom2(*context, *sample, *standard);
    const std::string run = std::filesystem::path(Files.RunFileName).stem().string();
    EXPECT_EQ(files, (std::vector<std::string>{UserFile(run + " Un 1 Alloy A .dat"),
                                                UserFile(run + " Un 12 Fe Ni .dat")}));
    for (const std::string& f : files) EXPECT_TRUE(std::filesystem::exists(f)) << f;
}

// Format #2 makes a file per unknown: its closing box names the folder, how
// many files and the first and last, and fits on a screen whatever their
// number. A Stop keeps the files completed before it and no part of the one
// it was writing.
TEST_F(ExportTest, Format2BoxNamesTheFolderTheCountAndTheEndsAndAStopKeepsOnlyWholeFiles) {
    BuildRun({test::Unknown(1, "A"), test::Unknown(2, "B"), test::Unknown(3, "C")});
    const std::string run = std::filesystem::path(Files.RunFileName).stem().string();
    op().answers = {MsgBoxAnswer::Ok, MsgBoxAnswer::No};
    const auto files = OutputSaveCustom2(*context, *sample, *standard);
    ASSERT_EQ(files.size(), 3u);
    const std::string folderName = std::filesystem::path(files[0]).parent_path().string();
    const auto closing = std::find_if(op().boxes.begin(), op().boxes.end(),
                                      [](const auto& b) { return b.title == "OutputSaveCustom2"; });
    ASSERT_NE(closing, op().boxes.end());
    EXPECT_EQ(closing->text,
              "3 files were created for unknown sample data output in " + folderName + ":\r\n" + run +
                  " Un 1 A .dat\r\n...\r\n" + run + " Un 3 C .dat\r\n. ");

    for (const std::string& f : files) std::filesystem::remove(f);
    int loading = 0;
    op().onProgressLabel = [&](ProgressWindow, const std::string& text) {
        if (text.rfind("Loading data for", 0) == 0 && ++loading == 3) StatusFormCancel(ProgressWindow::AnalysisStatus);
    };
    // Cancelled while the second file is written, before the third sample.
    EXPECT_THROW(OutputSaveCustom2(*context, *sample, *standard), Abort);
    op().onProgressLabel = nullptr;
    EXPECT_EQ(FolderNames(folderName), (std::vector<std::string>{run + " Un 1 A .dat"}));
    EXPECT_EQ(ReadCsv(Read(files[0]), '\t').size(), 10u);  // six header lines, the heading, three lines
}

// ---------------------------------------------------------------- format #3

TEST_F(ExportTest, Format3NoExportsTheStandardsWithTheirRawKRatios) {
    BuildRun({test::Unknown(1, "A")});
    const std::string file = folder() + "F3.DAT";
    op().answers = {MsgBoxAnswer::No};
    op().fileAnswers = {file};
    OutputSaveCustom3(*context, *sample, *standard);
    const CsvRows rows = ReadCsv(Read(file), '\t');
    // Five run lines, then per standard its label, heading and two lines.
    ASSERT_EQ(rows.size(), 5u + 3 * 4);
    EXPECT_EQ(rows[4][0], "Nominal Beam:  20");
    EXPECT_NE(rows[5][0].find("St"), std::string::npos);
    const auto& heading = rows[6];
    const auto kraw = std::find(heading.begin(), heading.end(), "Fe K-RAW") - heading.begin();
    ASSERT_LT(kraw, static_cast<long>(heading.size()));
    EXPECT_NEAR(std::stod(rows[7][static_cast<std::size_t>(kraw)]), 1.0,
                0.01);  // iron on the iron standard
    EXPECT_EQ(op().boxes.back().text, "Sample data was output to file " + file);
}

TEST_F(ExportTest, Format3DetectionLimitsOfAnAlphaFactorRunUseTheStandardBetas) {
    Files.AlphaFactorFile = folder() + "RUN.AFA";
    BuildRun({test::Unknown(1, "A")});
    RunOptions.CorrectionFlag = 1;
    DataRun(2);
    const std::string file = folder() + "F3.DAT";
    op().answers = {MsgBoxAnswer::Yes};
    op().fileAnswers = {file};
    OutputSaveCustom3(*context, *sample, *standard);
    const CsvRows rows = ReadCsv(Read(file), '\t');
    ASSERT_GE(rows.size(), 8u);
    const auto& heading = rows[6];
    const auto at = std::find(heading.begin(), heading.end(), "Fe CDL99") - heading.begin();
    ASSERT_LT(at, static_cast<long>(heading.size()));
    const double exported = std::stod(rows[7][static_cast<std::size_t>(at)]);

    // By hand: the same line's limit from the betas, and from the total factors.
    DataGetMDBSample(4, *sample);  // the unknown follows the three standards
    AnalyzeSingle(*context, *sample, *standard);
    auto totals = std::make_unique<ChannelByLine<float>>(), betas = std::make_unique<ChannelByLine<float>>(),
         stdCounts = std::make_unique<ChannelByLine<float>>();
    AnalyzeGetCorrectionFactorsError(*totals, *betas, *stdCounts, context->LineResults);
    const float fromBetas = ConvertDetectionLimits2(1, 1, *betas, *stdCounts, context->Analysis, *sample);
    const float fromTotals = ConvertDetectionLimits2(1, 1, *totals, *stdCounts, context->Analysis, *sample);
    EXPECT_GT(fromBetas, 0);
    EXPECT_NE(fromBetas, fromTotals);
    EXPECT_NEAR(exported, fromBetas, std::abs(fromBetas) * 1e-4 + 1e-6);
}

// ---------------------------------------------------------------- format #4

TEST_F(ExportTest, Format4SortsByAtomicNumberWithLimitsOfTheAnalysedChannelsOnly) {
    BuildRun({test::Unknown(1, "A").Oxygen(), test::Unknown(2, "A").Oxygen(), test::Unknown(3, "B")});
    const std::string file = folder() + "F4.DAT";
    op().fileAnswers = {file};
    OutputSaveCustom4(3, 2, true, 0, *context, *sample, *standard);
    const std::string text = Read(file);
    const CsvRows rows = ReadCsv(text, '\t');
    // Six lines of run and type; heading, A, A; heading, B.
    ASSERT_EQ(rows.size(), 6u + 3 + 2);
    const auto& heading = rows[6];
    EXPECT_EQ(heading[1], "O AT%");
    EXPECT_EQ(heading[2], "Cr AT%");
    EXPECT_EQ(heading[3], "Fe AT%");
    EXPECT_EQ(heading[4], "Ni AT%");
    const auto cdl = std::find(heading.begin(), heading.end(), "Cr CDL60") - heading.begin();
    EXPECT_EQ(heading[static_cast<std::size_t>(cdl + 1)], "Fe CDL60");
    EXPECT_EQ(heading[static_cast<std::size_t>(cdl + 2)], "Ni CDL60");
    EXPECT_EQ(std::count(heading.begin(), heading.end(), "O CDL60"), 0);
    EXPECT_EQ(rows[7].size(), heading.size());
    EXPECT_EQ(rows[9][1], "Cr AT%");
    EXPECT_EQ(rows[9].size(), 1 + 3 * 3 + 1 + 2 * 5 * 3u);
    // The plus-minus cell: two 8-character numbers joined by " ±".
    const std::string lines = Lines(text)[7];
    const std::string cell =
        lines.substr(lines.find('\t') + 1, lines.find('\t', lines.find('\t') + 1) - lines.find('\t') - 1);
    EXPECT_EQ(cell.size(), 19u);  // 18 characters, the sign two bytes of UTF-8
    EXPECT_EQ(cell.substr(8, 3), " \u00B1");
}

// ---------------------------------------------------------------- Mervix

TEST_F(ExportTest, MervixWritesARecordPerGoodLineWithTheSpecifiedChannelAtZero) {
    BuildRun({test::Unknown(1, "A").Lines(2).Deleted({1}).Oxygen()});
    auto out = std::make_unique<ExportTextFile>(folder() + "M.DAT", "TarvFormOutputSaveMervixFormat");
    OutputSaveMervixFormat(*out, *context, *sample, *standard);
    out->Close();
    const std::vector<std::string> lines = Lines(Read(folder() + "M.DAT"));
    ASSERT_EQ(lines.size(), 6u);  // one record of 2 + 4 lines
    EXPECT_EQ(lines[0], "2, 4, 15, 40");
    EXPECT_EQ(lines[1], "0,\"\",\"\",0.0,\"\",\"\",0.0");
    EXPECT_EQ(lines[2].substr(0, 23), "\"Fe\",\"ka\", 1, 1, 1, 0, ");
    EXPECT_EQ(lines[5], "\"O\",\"\", 1, 0, 0, 0, 0, 0");
    const CsvRows rows = ReadCsv(Read(folder() + "M.DAT"));
    EXPECT_NEAR(std::stod(rows[2][6]), 0.7, 0.05);
}

// A Mervix record holds one voltage: an unknown counted at combined
// conditions (here Ni at 20 kV) is left out by name, and the unknowns before
// and after it are written.
TEST_F(ExportTest, MervixLeavesOutACombinedConditionsUnknownByNameAndWritesTheOthers) {
    test::ExportSample combined = test::Unknown(2, "Mixed");
    combined.adjust = [](SampleRecord& s) {
        s.CombinedConditionsFlag = true;
        s.KiloVoltsArray[2] = 20;
    };
    BuildRun({test::Unknown(1, "A"), combined, test::Unknown(3, "C")});
    const std::string file = folder() + "M.DAT";
    op().fileAnswers = {file};
    Log.LogBuffer.clear();
    Log.WindowPending.clear();
    op().logWindow.clear();
    TarvFormOutputSaveMervixFormat();
    const std::vector<std::string> lines = Lines(Read(file));
    ASSERT_EQ(lines.size(), 2u * 3 * 5);  // three lines of A and of C, 2 + 3 text lines each
    for (std::size_t r = 0; r < lines.size(); r += 5) EXPECT_EQ(lines[r], "2, 3, 15, 40") << r;
    std::int16_t row = 0;
    for (std::int16_t r = 1; r <= SampleIndex.NumberOfSamples; ++r)
        if (SampleIndex.SampleNames[r] == "Mixed") row = r;
    ASSERT_GT(row, 0);
    const std::string label = LabelOfRow(row);
    const std::string log = op().logWindow + Log.WindowPending + Log.LogBuffer;
    EXPECT_NE(log.find("WARNING- " + label + " is not written to the Mervix file"), std::string::npos) << log;
    ASSERT_FALSE(op().boxes.empty());
    EXPECT_EQ(op().boxes.back().title, "TarvFormOutputSaveMervixFormat");
    EXPECT_EQ(op().boxes.back().text, "Mervix format output saved to : " + file +
                                          "\r\n\r\nNot written, counted at combined conditions (a Mervix record "
                                          "holds one voltage):\r\n" + label);
    op().boxes.clear();
}

TEST_F(ExportTest, MervixRefusalLeavesAnExistingFileUntouched) {
    BuildRun({test::Unknown(1, "A")});
    RunOptions.CorrectionFlag = 2;
    const std::string file = folder() + "M.DAT";
    { std::ofstream(file, std::ios::binary) << "keep"; }
    op().fileAnswers = {file};
    TarvFormOutputSaveMervixFormat();
    EXPECT_EQ(Read(file), "keep");
    EXPECT_EQ(op().fileAnswers.size(), 1u);  // never asked
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].text, "Mervix output require ZAF or Phi-Rho-z methods");
}

// ---------------------------------------------------------------- StrataGem

struct Block {
    std::string head;
    std::vector<std::string> lines;
};
// The $-blocks of a StrataGem file: the header lines, then each block.
std::vector<Block> Blocks(const std::vector<std::string>& lines) {
    std::vector<Block> out;
    for (const std::string& l : lines) {
        if (l.empty()) continue;
        if (l[0] == '$' || l[0] == '#')
            out.push_back({l, {}});
        else if (!out.empty())
            out.back().lines.push_back(l);
    }
    return out;
}

TEST_F(ExportTest, StrataGemWritesOneHeaderAKBlockPerChannelAndVoltageAndEachStandardOnce) {
    BuildRun({test::Unknown(1, "F10").Kv(10), test::Unknown(2, "F15").Kv(15), test::Unknown(3, "F20").Kv(20)});
    const std::vector<Block> blocks = Blocks(StrataGemOfThree());
    int headers = 0, ks = 0, stds = 0;
    for (const Block& b : blocks) {
        headers += b.head.rfind("#", 0) == 0;
        ks += b.head.rfind("$K ", 0) == 0;
        stds += b.head.rfind("$Std ", 0) == 0;
    }
    EXPECT_EQ(headers, 5);
    EXPECT_EQ(ks, 9);
    EXPECT_EQ(stds, 3);
    const auto k = std::find_if(blocks.begin(), blocks.end(), [](const Block& b) { return b.head[1] == 'K'; });
    EXPECT_EQ(k->head, "$K 26 Ka 10 10 STD-1");
    EXPECT_EQ(k->lines.size(), 3u);
    const auto st = std::find_if(blocks.begin(), blocks.end(), [](const Block& b) { return b.head == "$Std STD-1"; });
    ASSERT_NE(st, blocks.end());
    EXPECT_EQ(st->lines, (std::vector<std::string>{"0.0", "26 100"}));
    EXPECT_EQ(op().boxes.back().text, "Thin film k-ratio data was output to file " + folder() + "S.txt");
}

TEST_F(ExportTest, StrataGemSetsNegativeKRatiosTo00001AndLeavesOutAChannelAveragingNothing) {
    // Cr: net +5 c/s on line 1 (k 0.0005), -10 c/s on line 3 (k -0.001);
    // line 2, deleted, has +20 c/s (k 0.002): it would add a value to the
    // lines and lift the average above zero.
    BuildRun({test::Unknown(1, "F")
                  .Lines(3)
                  .Deleted({2})
                  .On(3, 1, test::kExportBackground + 5)
                  .On(3, 2, test::kExportBackground + 20)
                  .On(3, 3, test::kExportBackground - 10)});
    const struct {
        std::int16_t average, setZero;
        std::vector<float> cr;  // empty: no Cr block
    } cases[] = {{0, 1, {0.0005f, 0.0001f}}, {0, 0, {0.0005f}}, {1, 1, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "average " << c.average << " set zero " << c.setZero);
        StrataGemView view;
        OutputStrataGemLoad(view);
        view.OptionAllOrAverage = c.average;
        view.OptionSkipOrSetZeroValues = c.setZero;
        view.CheckDoNotExportStandardCompositions = true;
        const std::string file = folder() + "Z.txt";
        op().fileAnswers = {file};
        OutputStrataGemSave(view);
        const std::vector<Block> blocks = Blocks(Lines(Read(file)));
        const auto cr =
            std::find_if(blocks.begin(), blocks.end(), [](const Block& b) { return b.head.rfind("$K 24 ", 0) == 0; });
        if (c.cr.empty()) {
            EXPECT_EQ(cr, blocks.end());
        } else if (cr == blocks.end()) {
            ADD_FAILURE() << "no Cr block";
        } else {
            ASSERT_EQ(cr->lines.size(), c.cr.size());
            for (std::size_t k = 0; k < c.cr.size(); ++k) EXPECT_NEAR(std::stof(cr->lines[k]), c.cr[k], 2e-6);
            if (c.setZero) {
                EXPECT_EQ(cr->lines.back(), "0.0001");
            }
        }
        EXPECT_EQ(
            std::count_if(blocks.begin(), blocks.end(), [](const Block& b) { return b.head.rfind("$Std ", 0) == 0; }),
            0);
    }
}

TEST_F(ExportTest, StrataGemWithNothingSelectedIsRefusedBeforeTheFileIsAsked) {
    BuildRun({test::Unknown(1, "F")});
    StrataGemView view;
    OutputStrataGemLoad(view);
    view.ListSelected.Selected = {false};
    op().fileAnswers = {folder() + "N.txt"};
    EXPECT_THROW(OutputStrataGemSave(view), Abort);
    EXPECT_FALSE(Exists(folder() + "N.txt"));
    EXPECT_EQ(op().boxes.back().text, "No samples were selected- no data was output");
}

TEST_F(ExportTest, StrataGemRefusesOnlyARunWithoutUnknownsAndWithoutStandards) {
    // Each case stores one more sample in the run file: none, a wavescan, a
    // standard, an unknown.
    const auto sample = [](int type, const char* name) {
        ExportSample e;
        e.type = type;
        e.name = name;
        return e;
    };
    const struct {
        std::optional<ExportSample> added;
        bool refused;
        std::size_t standards, unknowns;
    } cases[] = {
        {std::nullopt, true, 0, 0},
        {sample(3, "scan"), true, 0, 0},
        {sample(1, "Iron"), false, 1, 0},
        {sample(2, "F"), false, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.added ? c.added->name : "none");
        if (c.added) Store(*c.added);
        op().boxes.clear();
        StrataGemView view;
        if (c.refused) {
            EXPECT_THROW(OutputStrataGemLoad(view), Abort);
            EXPECT_EQ(op().boxes.back().text, "No unknowns to output in the current run");
            continue;
        }
        OutputStrataGemLoad(view);
        EXPECT_EQ(view.ListSelected.ListCount(), c.unknowns);
        OutputStrataOutputType(0, view);
        EXPECT_EQ(view.ListSelected.ListCount(), c.standards);
    }
}

// ---------------------------------------------------------------- a sample left out

// Between a first and a last unknown, one unknown for each way the analysis
// refuses a sample: every export writes the first and the last whole, and
// names each refused one in the log and once in the box it closes with.
class LeftOutTest : public ExportTest {
protected:
    void SetUp() override {
        ExportTest::SetUp();
        BuildRefusedRun();
    }
    // The Fe and Ni weight percents of a written line, under the heading
    // `heading`, as the analysis gives them (70 and 20).
    static void ExpectSteel(const std::vector<std::string>& heading, const std::vector<std::string>& line,
                            const std::string& where) {
        const auto column = [&](const char* text) {
            const auto at = std::find_if(heading.begin(), heading.end(),
                                         [&](const std::string& h) { return Trim(h) == text; });
            EXPECT_NE(at, heading.end()) << text;
            const auto k = static_cast<std::size_t>(at - heading.begin());
            return k < line.size() ? std::stod(line[k]) : 0.0;
        };
        EXPECT_NEAR(column("Fe WT%"), 70, 0.5) << where;
        EXPECT_NEAR(column("Ni WT%"), 20, 0.5) << where;
    }
    void ExpectNamedInTheLogAndOneBox(const std::string& closingTitle, std::vector<test::RefusedSample> refused = {}) {
        ExpectEachNamedOnce(closingTitle, std::move(refused));
    }
};

TEST_F(LeftOutTest, Format1) {
    const std::vector<std::string> files = OutputSaveCustom1(*context, *sample, *standard);
    ASSERT_EQ(files.size(), 1u);
    const CsvRows rows = ReadCsv(Read(files[0]));
    ASSERT_EQ(rows.size(), 1u + 3 + 3);  // one heading, three lines of each written sample
    for (std::size_t r = 1; r < rows.size(); ++r) {
        EXPECT_EQ(Trim(rows[r][0]), r <= 3 ? "First" : "Last") << r;
        EXPECT_NEAR(std::stod(rows[r][1]), 70, 0.5) << r;  // Fe
        EXPECT_NEAR(std::stod(rows[r][2]), 20, 0.5) << r;  // Ni
    }
    ExpectNamedInTheLogAndOneBox("OutputSaveCustom1");
}

TEST_F(LeftOutTest, Format2) {
    op().answers = {MsgBoxAnswer::Ok, MsgBoxAnswer::No};
    const std::vector<std::string> files = OutputSaveCustom2(*context, *sample, *standard);
    ASSERT_EQ(files.size(), 2u);
    for (std::size_t f = 0; f < 2; ++f) {
        const CsvRows rows = ReadCsv(Read(files[f]), '\t');
        ASSERT_EQ(rows.size(), 6u + 1 + 3);
        EXPECT_NE(rows[5][0].find(f == 0 ? "First" : "Last"), std::string::npos) << rows[5][0];
        for (std::size_t r = 7; r < rows.size(); ++r) ExpectSteel(rows[6], rows[r], files[f]);
    }
    ExpectNamedInTheLogAndOneBox("OutputSaveCustom2");
}

TEST_F(LeftOutTest, Format3) {
    const std::string file = folder() + "F3.DAT";
    op().answers = {MsgBoxAnswer::Yes};
    op().fileAnswers = {file};
    OutputSaveCustom3(*context, *sample, *standard);
    const CsvRows rows = ReadCsv(Read(file), '\t');
    ASSERT_EQ(rows.size(), 5u + 2 * (1 + 1 + 3));  // run lines; label, heading, three lines each
    EXPECT_NE(rows[5][0].find("First"), std::string::npos);
    EXPECT_NE(rows[10][0].find("Last"), std::string::npos);
    for (std::size_t r : {7u, 8u, 9u, 12u, 13u, 14u}) ExpectSteel(rows[6], rows[r], "row " + std::to_string(r));
    ExpectNamedInTheLogAndOneBox("OutputSaveCustom3");
}

TEST_F(LeftOutTest, Format4) {
    const std::string file = folder() + "F4.DAT";
    op().fileAnswers = {file};
    OutputSaveCustom4(1, 2, false, 0, *context, *sample, *standard);
    const CsvRows rows = ReadCsv(Read(file), '\t');
    ASSERT_EQ(rows.size(), 6u + 1 + 2);  // run and type lines, one heading, a line per written sample
    EXPECT_NE(rows[7][0].find("First"), std::string::npos);
    EXPECT_NE(rows[8][0].find("Last"), std::string::npos);
    for (std::size_t r : {7u, 8u}) ExpectSteel(rows[6], rows[r], rows[r][0]);
    ExpectNamedInTheLogAndOneBox("OutputSaveCustom4");
}

// StrataGem refuses a selection holding a sample without an undeleted line
// before it writes anything, naming the sample; every other refused sample
// is left out by name.
TEST_F(LeftOutTest, StrataGem) {
    StrataGemView view;
    OutputStrataGemLoad(view);
    view.ListSelected.Selected.assign(view.ListSelected.ListCount(), true);
    const std::string file = folder() + "S.txt";
    op().fileAnswers = {file};
    EXPECT_THROW(OutputStrataGemSave(view), Refusal);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_NE(op().boxes[0].text.find("No data or no undeleted data for unknown "), std::string::npos);
    EXPECT_NE(op().boxes[0].text.find("All deleted"), std::string::npos);
    EXPECT_FALSE(Exists(file));
    op().boxes.clear();

    std::vector<test::RefusedSample> refused = test::RefusedSamples();
    ASSERT_EQ(refused.back().sample.name, "All deleted");
    refused.pop_back();
    for (std::size_t k = 0; k < view.ListSelected.ListCount(); ++k)
        view.ListSelected.Selected[k] = !test::NoUndeletedLine(SampleIndex.SampleNames[view.ListSelected.ItemData[k]]);
    OutputStrataGemSave(view);
    const std::vector<std::string> lines = Lines(Read(file));
    ASSERT_GT(lines.size(), 3u);
    EXPECT_EQ(lines[3], "# First");  // the header names the first sample written
    int ks = 0;
    for (const Block& b : Blocks(lines))
        if (b.head.rfind("$K ", 0) == 0) {
            ++ks;
            EXPECT_EQ(b.lines.size(), 3u) << b.head;
        }
    EXPECT_EQ(ks, 2 * 3);  // Fe, Ni and Cr of the first and of the last
    ExpectNamedInTheLogAndOneBox("OutputStrataGemSave", refused);
}

// The Run menu's standard counts listing: a standard whose lines the count
// corrections all refuse is named, the others are listed.
TEST_F(LeftOutTest, StandardCountsListing) {
    ExportSample broken = test::NoAnalysableLine(channels[0].standard, "Broken standard");
    broken.type = 1;
    const std::int16_t row = Store(broken);
    DataGetMDBIndex(Files.RunFileName);
    labels["Broken standard"] = LabelOfRow(row);
    TarvFormTypeIntensities();
    ExpectNamedInTheLogAndOneBox("TarvFormTypeIntensities", {{test::kNoAnalysableLine, "", broken}});
    const std::string log = op().logWindow + Log.WindowPending + Log.LogBuffer;
    for (const test::ExportChannel& c : channels)
        EXPECT_NE(log.find("\r\n" + FormatText(FormatNumber(static_cast<float>(c.standard), FmtI5), FmtA5)),
                  std::string::npos)
            << c.symbol << "\n" << log;
}

// ---------------------------------------------------------------- every column

// The calculation options of the unknown, and the spreadsheet's choice of
// raw k-ratios.
struct Options {
    const char* name;
    bool oxide, atomic, formula;
    std::int16_t mineral;
    bool limits, kRatios;
};

// The oxide run (Al2O3 and Fe3O4, every per-channel and per-line input
// different): each export's columns against the values worked out by hand
// (OxideTruth), one table of heading -> value per format.
class ColumnTest : public ExportTest, public test::OxideTruth {
protected:
    void SetUp() override {
        ExportTest::SetUp();
        channels = test::OxideChannels();
    }
    void TearDown() override {
        RunOptions.ExcelMethodOption = 0;
        ExportTest::TearDown();
    }

    // The run with the unknown's options, and the unknown analysed by the test.
    void Build(const Options& o) {
        if (runs++ > 0) {
            // A new run of its own, and no file of the run before.
            OpenRun(ProgramData.ProgramVersion, "RUN" + std::to_string(runs) + ".MDB");
            SampleIndex = {};
            RunStandardList = {};
            std::filesystem::remove_all(folder() + "UserData");
            std::filesystem::create_directories(folder() + "UserData");
            for (const char* f : {"F3.DAT", "F4.DAT", "M.DAT", "S.txt"}) std::filesystem::remove(folder() + f);
        }
        sets.clear();
        rows = 0;
        lineNumbers = 0;
        test::ExportSample e = test::OxideUnknown();
        e.displayAsOxide = o.oxide;
        e.adjust = [o, stoichiometric = stoichiometricOxygen, combined = combinedBeams](SampleRecord& s) {
            s.AtomicPercentFlags = o.atomic;
            s.FormulaElementFlags = o.formula;
            s.FormulaElements = o.formula ? "al" : "";
            s.FormulaRatios = 2;
            s.MineralFlags = o.mineral;
            s.DetectionLimitsFlags = o.limits;
            s.OxideOrElementals = stoichiometric ? 1 : 2;
            if (combined) {
                s.CombinedConditionsFlag = true;
                for (int j = 1; j <= s.DataRows; ++j)
                    for (int i = 1; i <= 2; ++i) s.OnBeamCountsArray[j][i] = static_cast<float>(ChannelBeam(i, j));
            }
        };
        // A nominal beam of none of the lines', kept with the run's options.
        ProgramData.NominalBeam = 21.5f;
        BuildRun({e});
        // The run's own record as the File menu keeps it.
        FileInfo.FileUserName = "Ana Lyst";
        FileInfo.FileTitle = "Spinel traverse";
        FileInfo.FileDescription = "Rim to core, 3 points";
        RunOptions.ExcelMethodOption = o.kRatios ? 1 : 0;
        row = rows;
        Analyse(row, *standard);
    }

    struct Cell {
        std::string heading;
        double expected;
    };
    // Every cell of `cells` found under its heading in `values` (a heading
    // row and a data row), within the eight characters' precision.
    static void Compare(const std::vector<std::string>& heading, const std::vector<std::string>& values,
                        const std::vector<Cell>& cells, const std::string& where) {
        ASSERT_EQ(values.size(), heading.size()) << where;
        for (const Cell& c : cells) {
            const auto at = std::find_if(heading.begin(), heading.end(),
                                         [&](const std::string& h) { return Trim(h) == c.heading; });
            if (at == heading.end()) {
                ADD_FAILURE() << where << ": no column " << c.heading;
                continue;
            }
            const std::string& text = values[static_cast<std::size_t>(at - heading.begin())];
            double v = 0;
            ASSERT_NO_THROW(v = std::stod(text)) << where << " " << c.heading << ": " << text;
            // Eight characters hold about five significant digits.
            EXPECT_NEAR(v, c.expected, std::max(std::abs(c.expected) * 3e-4, 6e-8)) << where << " " << c.heading;
        }
        // Every column is checked.
        EXPECT_EQ(cells.size() + 1, heading.size()) << where;
    }

    // The columns formats #2 and #3 share, of line j.
    void PercentCells(std::vector<Cell>& c, int j) const {
        const char* const el[] = {"", "Al", "Fe"};
        const char* const ox[] = {"", "Al2O3", "Fe3O4"};
        for (int i : {1, 2}) c.push_back({std::string(el[i]) + " AT%", Atomic(i, j)});
        for (int i : {1, 2}) c.push_back({std::string(el[i]) + " WT%", Wt(i, j)});
        for (int i : {1, 2}) c.push_back({ox[i], Oxide(i, j)});
        c.push_back({"TOTAL", Total(j)});
    }
    // The beam of channel i on line j of a combined-conditions unknown.
    static double ChannelBeam(int i, int j) { return i == 1 ? 30.25 + j : 10.5 + 2 * j; }
    // The quoted lines an export file starts with, from the test's own values.
    static std::vector<std::string> RunInfoLines() {
        return {Files.RunFileName, "Ana Lyst", "Spinel traverse", "Rim to core, 3 points"};
    }
    // The first `n` rows of `rows` each hold one cell, `expected`.
    static void ExpectHeader(const CsvRows& rows, const std::vector<std::string>& expected, const std::string& where) {
        ASSERT_GE(rows.size(), expected.size()) << where;
        for (std::size_t k = 0; k < expected.size(); ++k)
            EXPECT_EQ(rows[k], std::vector<std::string>{expected[k]}) << where << " header line " << k + 1;
    }
    void CountCells(std::vector<Cell>& c, int j) const {
        for (int i : {1, 2}) {
            const std::string el = i == 1 ? "Al" : "Fe";
            c.push_back({el + " ONTIM", Chan(i).onTime});
            c.push_back({el + " HITIM", Chan(i).hiTime});
            c.push_back({el + " LOTIM", Chan(i).loTime});
            c.push_back({el + " DETIM", Chan(i).deadTime});
            c.push_back({el + " ONCNT", On(i, j)});
            c.push_back({el + " OFCNT", Off(i)});
            c.push_back({el + " NECNT", Net(i, j)});
        }
        c.push_back({"X-POS", Stage(1, j)});
        c.push_back({"Y-POS", Stage(2, j)});
        c.push_back({"Z-POS", Stage(3, j)});
        c.push_back({"RELDIST", Distance(j)});
        if (combinedBeams)
            for (int i : {1, 2}) c.push_back({std::string(i == 1 ? "Al" : "Fe") + " BEAM", ChannelBeam(i, j)});
        else
            c.push_back({"BEAMCUR", Beam(j)});
    }

    // Formats #2 and #3: each line's shared cells and the format's own cells
    // of each channel, under the heading at `headingRow`.
    void CheckLines(const CsvRows& rows, std::size_t headingRow, const std::string& format,
                    const std::function<void(std::vector<Cell>&, int i, int j, const std::string& el)>& own) const {
        for (int j = 1; j <= 3; ++j) {
            std::vector<Cell> c;
            PercentCells(c, j);
            CountCells(c, j);
            for (int i : {1, 2}) own(c, i, j, i == 1 ? "Al" : "Fe");
            const auto& values = rows[headingRow + static_cast<std::size_t>(j)];
            EXPECT_EQ(Trim(values[0]), std::to_string(Number(j)));
            Compare(rows[headingRow], values, c, format + " line " + std::to_string(j));
        }
    }

    void CheckFormat1() {
        const auto files = OutputSaveCustom1(*context, *sample, *standard);
        ASSERT_EQ(files.size(), 1u);
        const CsvRows rows = ReadCsv(Read(files[0]));
        ASSERT_EQ(rows.size(), 4u);
        const bool oxide = raw->DisplayAsOxideFlags;
        for (int j = 1; j <= 3; ++j) {
            std::vector<Cell> c;
            for (int i : {1, 2})
                c.push_back({oxide ? (i == 1 ? "AL2O3" : "FE3O4") : (i == 1 ? "AL" : "FE"),
                             oxide ? Oxide(i, j) : Wt(i, j)});
            c.push_back({"TOTAL", Total(j)});  // elemental in both kinds of file
            std::vector<std::string> heading = rows[0], values = rows[static_cast<std::size_t>(j)];
            EXPECT_EQ(Trim(values[0]), "Spinel");
            Compare(heading, values, c, "format #1 line " + std::to_string(j));
        }
    }
    void CheckFormat2() {
        op().answers = {MsgBoxAnswer::Ok, MsgBoxAnswer::No};
        const auto files = OutputSaveCustom2(*context, *sample, *standard);
        ASSERT_EQ(files.size(), 1u);
        const CsvRows rows = ReadCsv(Read(files[0]), '\t');
        ASSERT_EQ(rows.size(), 6u + 1 + 3);
        // The fifth line, the date serial of the first line in 15 significant digits.
        char date[32];
        std::snprintf(date, sizeof date, "%.15g", Date(1));
        std::vector<std::string> header = RunInfoLines();
        header.push_back(date);
        header.push_back(SampleGetString(row));
        ExpectHeader(rows, header, "format #2");
        EXPECT_EQ(std::string(date), "46001.3126967593");
        CheckLines(rows, 6, "format #2", [&](std::vector<Cell>& c, int i, int j, const std::string& el) {
            c.push_back({el + " OX/CA", static_cast<double>(Chan(i).oxygens) / Chan(i).cations});
            c.push_back({el + " +-CNT", SigmaRate(i, j)});
            c.push_back({el + " KRAT", K(i, j)});
            c.push_back({el + " Z-COR", Z(i, j)});
            c.push_back({el + " A-COR", A(i, j)});
            c.push_back({el + " F-COR", F(i, j)});
            c.push_back({el + " ZAF", Zaf(i, j)});
            // The k-ratio's counting error: the analysis's own figure, the
            // one column not worked out here.
            float rate = 0, kratio = 0, corrected = 0;
            auto again = std::make_unique<SampleRecord>(*raw);
            DataCorrectData(0, *again);
            ConvertSigmaIntensityKratio2(rate, kratio, corrected, i, j, *mine, *again);
            EXPECT_GT(kratio, 0);
            c.push_back({el + " +-RAT", kratio});
        });
    }
    void CheckFormat3() {
        const std::string file = folder() + "F3.DAT";
        op().answers = {MsgBoxAnswer::Yes};
        op().fileAnswers = {file};
        OutputSaveCustom3(*context, *sample, *standard);
        const CsvRows rows = ReadCsv(Read(file), '\t');
        ASSERT_EQ(rows.size(), 5u + 2 + 3);
        // The nominal beam as signed plain text, a blank before it.
        std::vector<std::string> header = RunInfoLines();
        header.push_back("Nominal Beam:  21.5");
        header.push_back(SampleGetString(row));
        ExpectHeader(rows, header, "format #3");
        CheckLines(rows, 6, "format #3", [&](std::vector<Cell>& c, int i, int j, const std::string& el) {
            c.push_back({el + " CDL99", Limit(i, j)});
            c.push_back({el + " %ERR", Sensitivity(i, j)});
            c.push_back({el + " K-RAW", KRaw(i, j)});
            c.push_back({el + " STDCT", Std(i, j)});
        });
    }
    void CheckFormat4() {
        const std::string file = folder() + "F4.DAT";
        op().fileAnswers = {file};
        OutputSaveCustom4(3, 2, false, 0, *context, *sample, *standard);
        const CsvRows rows = ReadCsv(Read(file), '\t');
        ASSERT_EQ(rows.size(), 6u + 2);
        std::vector<std::string> header = RunInfoLines();
        header.push_back("Nominal Beam:  21.5");
        header.push_back(
            "Sample Concentration Averages and Standard Deviations (and Detection and Analytical Sensitivity)");
        ExpectHeader(rows, header, "format #4");
        EXPECT_EQ(Lines(Read(file))[6].substr(0, 65), "SAMPLE NUMBER AND NAME" + std::string(42, ' ') + "\t");
        // Each percent cell is "average ±deviation".
        const std::vector<std::string>& heading = rows[6];
        std::vector<std::string> averages, deviations;
        for (const std::string& cell : rows[7]) {
            const auto pm = cell.find("\u00B1");
            averages.push_back(pm == std::string::npos ? cell : cell.substr(0, pm));
            deviations.push_back(pm == std::string::npos ? cell : cell.substr(pm + 2));
        }
        std::vector<Cell> avg, dev;
        const auto both = [&](const std::string& h, auto f) {
            avg.push_back({h, Mean(f)});
            dev.push_back({h, Deviation(f)});
        };
        for (int i : {1, 2}) both(std::string(i == 1 ? "Al" : "Fe") + " AT%", [&](int j) { return Atomic(i, j); });
        for (int i : {1, 2}) both(std::string(i == 1 ? "Al" : "Fe") + " WT%", [&](int j) { return Wt(i, j); });
        for (int i : {1, 2}) both(std::string(i == 1 ? "Al2O3" : "Fe3O4") + " WT%", [&](int j) { return Oxide(i, j); });
        // The total: the average alone.
        avg.push_back({"TOTAL", Mean([&](int j) { return Total(j); })});
        dev.push_back({"TOTAL", Mean([&](int j) { return Total(j); })});
        // Sample-average limits and sensitivities at 60, 80, 90, 95, 99 %,
        // with Student's t of two degrees of freedom (two-sided).
        const double t[] = {1.06066, 1.88562, 2.91999, 4.30265, 9.92484};
        const char* const levels[] = {"60", "80", "90", "95", "99"};
        for (int l = 0; l < 5; ++l)
            for (int i : {1, 2}) {
                const std::string el = i == 1 ? "Al" : "Fe";
                const auto on = [&](int j) { return On(i, j); };
                const double sd = Deviation(on) / std::sqrt(3.0);
                const double limit = std::sqrt(2.0) * t[l] * sd * 100 / Mean([&](int j) { return Std(i, j); });
                const double sensitivity = std::sqrt(2.0) * t[l] * Mean([&](int j) { return Wt(i, j); }) * sd / Mean(on);
                for (auto* cells : {&avg, &dev}) {
                    cells->push_back({el + " CDL" + levels[l], limit});
                    cells->push_back({el + " CAS" + levels[l], sensitivity});
                }
            }
        EXPECT_EQ(rows[7][0], SampleGetString2(*raw));
        Compare(heading, averages, avg, "format #4 averages");
        Compare(heading, deviations, dev, "format #4 deviations");
    }
    void CheckMervix() {
        auto out = std::make_unique<ExportTextFile>(folder() + "M.DAT", "TarvFormOutputSaveMervixFormat");
        OutputSaveMervixFormat(*out, *context, *sample, *standard);
        out->Close();
        const std::string text = Read(folder() + "M.DAT");
        const CsvRows rows = ReadCsv(text);
        const std::vector<std::string> lines = Lines(text);
        ASSERT_EQ(rows.size(), 3u * 4);
        ASSERT_EQ(lines.size(), 3u * 4);
        for (int j = 1; j <= 3; ++j) {
            const auto at = static_cast<std::size_t>(4 * (j - 1));
            SCOPED_TRACE("Mervix line " + std::to_string(j));
            // The format, the channels, the unknown's kilovolts and take-off,
            // each but the first as signed plain text.
            EXPECT_EQ(lines[at], "2, 2, 20, 52.5");
            EXPECT_EQ(std::stod(rows[at][2]), KiloVolts());
            EXPECT_EQ(std::stod(rows[at][3]), TakeOff());
            // Elemental results, no difference, stoichiometric or relative element.
            EXPECT_EQ(lines[at + 1], stoichiometricOxygen ? "1,\"\",\"\",0.0,\"\",\"\",0.0"
                                                          : "2,\"\",\"\",0.0,\"\",\"\",0.0");
            for (int i : {1, 2}) {
                const auto& r = rows[at + 1 + static_cast<std::size_t>(i)];
                const std::string& line = lines[at + 1 + static_cast<std::size_t>(i)];
                ASSERT_EQ(r.size(), 8u);
                // Symbol, line, cations, oxygens, standard and a zero, each
                // but the texts as signed plain text; the raw k-ratio; a zero.
                const std::string start = std::string(i == 1 ? "\"Al\"" : "\"Fe\"") + ",\"ka\", " +
                                          std::to_string(Chan(i).cations) + ", " + std::to_string(Chan(i).oxygens) +
                                          ", " + std::to_string(Chan(i).standard) + ", 0, ";
                EXPECT_EQ(line.substr(0, start.size()), start);
                EXPECT_EQ(line.substr(line.size() - 3), ", 0");
                EXPECT_NEAR(std::stod(r[6]), KRaw(i, j), KRaw(i, j) * 1e-5);
            }
        }
    }
    void CheckStrataGem() {
        StrataGemView view;
        OutputStrataGemLoad(view);
        ASSERT_EQ(view.ListSelected.ListCount(), 1u);
        view.ListSelected.Selected = {true};
        const std::string file = folder() + "S.txt";
        op().fileAnswers = {file};
        OutputStrataGemSave(view);
        const std::vector<std::string> lines = Lines(Read(file));
        ASSERT_GE(lines.size(), 8u);
        const std::vector<std::string> header = RunInfoLines();
        EXPECT_EQ(lines[0], "# " + header[0]);
        EXPECT_EQ(lines[1], "# " + header[1]);
        EXPECT_EQ(lines[2], "# " + header[2]);
        EXPECT_EQ(lines[3], "# Spinel");
        EXPECT_GT(lines[4].size(), 2u);  // the date and time of the export
        EXPECT_EQ(lines[5], "$StrataImport_1");
        EXPECT_EQ(lines[6], "");
        // The unknown's take-off, plain.
        EXPECT_EQ(lines[7], "$Geom 52.5 0.0 0.0");
        const std::vector<Block> blocks = Blocks(lines);
        std::map<std::string, std::vector<std::string>> byHead;
        for (const Block& b : blocks) byHead[b.head] = b.lines;
        // Atomic number, line, the channel's kilovolts twice, standard.
        const char* const heads[] = {"", "$K 13 Ka 20 20 STD-4", "$K 26 Ka 20 20 STD-1"};
        for (int i : {1, 2}) {
            SCOPED_TRACE(heads[i]);
            ASSERT_EQ(byHead.count(heads[i]), 1u);
            const auto& lines = byHead[heads[i]];
            ASSERT_EQ(lines.size(), 3u);
            for (int j = 1; j <= 3; ++j)
                EXPECT_NEAR(std::stod(lines[static_cast<std::size_t>(j - 1)]), KRaw(i, j), KRaw(i, j) * 1e-5);
        }
        EXPECT_EQ(byHead["$Std STD-4"], (std::vector<std::string>{"0.0", "13 100"}));
        EXPECT_EQ(byHead["$Std STD-1"], (std::vector<std::string>{"0.0", "26 100"}));
    }
    // The spreadsheet after the window's analysis (mode 1, every line) and
    // after an acquisition's (mode 0, the last line): the basis the sample
    // reports, or raw k-ratios.
    void CheckSpreadsheet(const Options& o) {
        const bool formula = o.formula;
        const int basis = o.kRatios ? ConvertMode::KRaw
                          : formula ? ConvertMode::Formula
                          : o.atomic ? ConvertMode::Atomic
                          : o.oxide  ? ConvertMode::Oxide
                                     : ConvertMode::Elemental;
        const bool oxideLabels = basis == ConvertMode::Oxide;
        for (std::int16_t mode : {1, 0}) {
            SCOPED_TRACE("spreadsheet mode " + std::to_string(mode));
            ExcelLink = {};
            ExcelCreateSpreadsheet();
            auto records = std::make_unique<AnalysisContext>();
            auto s = std::make_unique<SampleRecord>();
            DataGetMDBSample(row, *s);
            AnalyzeSingle(*records, *s, *standard);
            SampleListBox list;
            list.AddItem(SampleGetString(row), row);
            list.Selected = {true};
            AnalyzeGetExcel(mode, &list, *records, *s);
            const SpreadsheetWorksheet& sheet = *ExcelLink.ExcelSheet;
            const auto text = [&](int r, int c) {
                const SpreadsheetValue* v = sheet.Cell(r, c);
                return v && std::holds_alternative<std::string>(*v) ? std::get<std::string>(*v) : std::string();
            };
            const auto number = [&](int r, int c) {
                const SpreadsheetValue* v = sheet.Cell(r, c);
                return v && std::holds_alternative<double>(*v) ? std::get<double>(*v) : -999.0;
            };
            EXPECT_EQ(text(1, 1), SampleGetString(row));
            EXPECT_EQ(text(2, 1), "Line");
            EXPECT_EQ(text(2, 2), oxideLabels ? "Al2O3" : "Al");
            EXPECT_EQ(text(2, 3), oxideLabels ? "Fe3O4" : "Fe");
            EXPECT_EQ(text(2, 4), formula && !o.kRatios ? "Sum" : "Total");
            const int first = mode == 1 ? 1 : 3;
            for (int j = first; j <= 3; ++j) {
                const int r = 3 + j - first;
                EXPECT_EQ(number(r, 1), Number(j));
                for (int i : {1, 2})
                    EXPECT_NEAR(number(r, 1 + i), Basis(basis, i, j), std::abs(Basis(basis, i, j)) * 1e-4)
                        << "line " << j << " channel " << i;
                EXPECT_NEAR(number(r, 4), BasisTotal(basis, j), BasisTotal(basis, j) * 1e-4) << "line " << j;
            }
            EXPECT_EQ(sheet.Cell(3 + 4 - first, 1), nullptr);
        }
        ExcelLink = {};
    }

    std::int16_t row = 0;
    int runs = 0;
    // Oxygen calculated from the cations by stoichiometry, added as a third
    // channel by the analysis.
    bool stoichiometricOxygen = false;
    // Counted at combined conditions, each channel at a beam of its own.
    bool combinedBeams = false;

private:
    test::Restore<FileInfoGlobals> fileInfo_{FileInfo};
    test::Restore<ProgramDataState> programData_{ProgramData};
};

constexpr Options kShownAsOxides{"oxides", true, false, false, 0, false, false};

TEST_F(ColumnTest, Format1EveryColumn) {
    Build(kShownAsOxides);
    CheckFormat1();
}
TEST_F(ColumnTest, Format2EveryColumn) {
    Build(kShownAsOxides);
    CheckFormat2();
}
TEST_F(ColumnTest, Format3EveryColumn) {
    Build(kShownAsOxides);
    CheckFormat3();
}
TEST_F(ColumnTest, Format4EveryColumn) {
    Build(kShownAsOxides);
    CheckFormat4();
}
TEST_F(ColumnTest, MervixEveryField) {
    Build(kShownAsOxides);
    CheckMervix();
}
TEST_F(ColumnTest, StrataGemEveryField) {
    Build(kShownAsOxides);
    CheckStrataGem();
}
// Counted at combined conditions, formats #2 and #3 give each channel's own
// beam in a column of its own, in place of the one beam column.
TEST_F(ColumnTest, CombinedConditionsBeamColumnsOfFormats2And3) {
    combinedBeams = true;
    Build(kShownAsOxides);
    CheckFormat2();
    CheckFormat3();
}
TEST_F(ColumnTest, SpreadsheetEveryColumn) {
    Build(kShownAsOxides);
    CheckSpreadsheet(kShownAsOxides);
}

// Whatever the analysis reported after a sample's results (minerals,
// detection limits) and whichever bases it reported, every export hands on
// exactly the results of its basis.
TEST_F(ColumnTest, EveryExportHandsOnTheResultsOfItsBasisWhateverWasCalculatedAfterThem) {
    const Options cases[] = {
        {"elemental", false, false, false, 0, false, false},
        {"oxides and detection limits", true, false, false, 0, true, false},
        {"oxides, atomic and detection limits", true, true, false, 0, true, false},
        {"atomic, formula and minerals", false, true, true, 5, false, false},
        {"everything", true, true, true, 5, true, false},
        {"raw k-ratios with oxides and detection limits", true, false, false, 0, true, true},
    };
    for (const Options& o : cases) {
        SCOPED_TRACE(o.name);
        Build(o);
        CheckSpreadsheet(o);
        CheckFormat1();
        CheckFormat2();
        CheckFormat3();
        CheckFormat4();
        CheckMervix();
        CheckStrataGem();
    }
}

// Oxygen calculated by stoichiometry is all bound to the cations: the
// oxide table's oxygen row, the oxygen left over, is a true zero in the log,
// and every export prints that zero, never the rounding left by a second
// calculation of its own (".000004", "-.00000").
TEST_F(ColumnTest, StoichiometricOxygenPrintsAsTheLogPrintsItInEveryExport) {
    stoichiometricOxygen = true;
    Build(kShownAsOxides);
    // The log's oxide table: oxygen on every line, none of it left over.
    auto analysed = std::make_unique<SampleRecord>();
    DataGetMDBSample(row, *analysed);
    auto logged = std::make_unique<AnalysisContext>();
    AnalyzeSingle(*logged, *analysed, *standard);
    constexpr int o = 3;
    ASSERT_EQ(analysed->ChannelCount, 3);
    ASSERT_EQ(analysed->OxygenChannel, o);
    const Grid2<float>& printed = logged->LineResults.ReportedOxidePercents;
    ASSERT_FALSE(printed.Empty()) << "the log printed no oxides";
    for (int j = 1; j <= 3; ++j) {
        EXPECT_GT(logged->Analysis.LineWtPercents(o, j), 10) << "line " << j;
        EXPECT_EQ(printed(o, j), 0.0f) << "line " << j;
        EXPECT_FALSE(std::signbit(printed(o, j))) << "line " << j;
    }
    const std::string zero = Trim(MiscAutoFormat(0.0f));

    // The cell under the `occurrence`th heading `heading` of each data row.
    const auto under = [](const CsvRows& rows, std::size_t headingRow, const std::string& heading, int occurrence,
                          std::size_t firstData, std::size_t count) {
        std::vector<std::string> cells;
        const auto& h = rows.at(headingRow);
        std::size_t at = h.size();
        for (std::size_t k = 0, seen = 0; k < h.size() && at == h.size(); ++k)
            if (Trim(h[k]) == heading && static_cast<int>(++seen) == occurrence) at = k;
        if (at == h.size()) {
            ADD_FAILURE() << "no column " << heading;
            return cells;
        }
        for (std::size_t r = firstData; r < firstData + count; ++r) cells.push_back(Trim(rows.at(r).at(at)));
        return cells;
    };
    const std::vector<std::string> everyLine(3, zero);
    const struct {
        const char* name;
        std::function<std::vector<std::string>()> oxygenCells;
        std::vector<std::string> expected;
    } exporters[] = {
        {"format #1 (oxide file)",
         [&] {
             const auto files = OutputSaveCustom1(*context, *sample, *standard);
             const CsvRows rows = ReadCsv(Read(files.at(0)));
             return under(rows, 0, "O", 1, 1, 3);
         },
         everyLine},
        {"format #2",
         [&] {
             op().answers = {MsgBoxAnswer::Ok, MsgBoxAnswer::No};
             const auto files = OutputSaveCustom2(*context, *sample, *standard);
             return under(ReadCsv(Read(files.at(0)), '\t'), 6, "O", 1, 7, 3);
         },
         everyLine},
        {"format #3",
         [&] {
             op().answers = {MsgBoxAnswer::Yes};
             op().fileAnswers = {folder() + "F3.DAT"};
             OutputSaveCustom3(*context, *sample, *standard);
             return under(ReadCsv(Read(folder() + "F3.DAT"), '\t'), 6, "O", 1, 7, 3);
         },
         everyLine},
        {"format #4 (averages; the second \"O WT%\" is the oxides')",
         [&] {
             op().fileAnswers = {folder() + "F4.DAT"};
             OutputSaveCustom4(1, 2, false, 0, *context, *sample, *standard);
             return under(ReadCsv(Read(folder() + "F4.DAT"), '\t'), 6, "O WT%", 2, 7, 1);
         },
         {zero}},
        {"spreadsheet (oxide basis)",
         [&] {
             ExcelLink = {};
             ExcelCreateSpreadsheet();
             SampleListBox list;
             list.AddItem(SampleGetString(row), row);
             list.Selected = {true};
             AnalyzeGetExcel(1, &list, *logged, *analysed);
             std::vector<std::string> cells;
             for (int r = 3; r <= 5; ++r) {
                 const SpreadsheetValue* v = ExcelLink.ExcelSheet->Cell(r, 1 + o);
                 const double d = v && std::holds_alternative<double>(*v) ? std::get<double>(*v) : -999.0;
                 cells.push_back(d == 0 && !std::signbit(d) ? zero : std::to_string(d));
             }
             ExcelLink = {};
             return cells;
         },
         everyLine},
    };
    for (const auto& e : exporters) {
        SCOPED_TRACE(e.name);
        op().boxes.clear();
        EXPECT_EQ(e.oxygenCells(), e.expected);
    }
}

// ---------------------------------------------------------------- locale

TEST_F(ExportTest, AnExportUnderACommaDecimalLocaleIsByteIdentical) {
    BuildRun({test::Unknown(1, "A")});
    const std::string plain = folder() + "L1.DAT", comma = folder() + "L2.DAT";
    op().answers = {MsgBoxAnswer::Yes};
    op().fileAnswers = {plain};
    OutputSaveCustom3(*context, *sample, *standard);
    {
        test::CommaDecimalLocale locale;
        op().answers = {MsgBoxAnswer::Yes};
        op().fileAnswers = {comma};
        OutputSaveCustom3(*context, *sample, *standard);
    }
    EXPECT_FALSE(Read(plain).empty());
    EXPECT_EQ(Read(plain), Read(comma));
}

}  // namespace
}  // namespace tarvelin
