// The Run menu's listings of the open run.

#include "reports/run_listings.h"

#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <array>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "analysis/analysis_run_fixture.h"
#include "base/clock.h"
#include "base/run_lists.h"
#include "database/current_parameters.h"
#include "database/run_options.h"
#include "database/sample_rows.h"

namespace tarvelin {
namespace {

// Standards 101 (quartz) and 102 (iron) at rows 1 and 2, one line each.
class RunListingsTest : public AnalyzeRunTest {
protected:
    // Both standards are already stored when the base set-up returns. The log is cleared last, so
    // that a test reads nothing logged while the run was being opened.
    void SetUp() override {
        AnalyzeRunTest::SetUp();
        Flags.DebugMode = false;
        DataRun(2);  // the run's options as the run summary loads them
        Clear();
    }
    // Empties the three places a logged line can be in. The operator's boxes are left alone, so a
    // test that lists a second time has to clear `op().boxes` itself before it counts them.
    void Clear() {
        Log.LogBuffer.clear();
        Log.WindowPending.clear();
        op().logWindow.clear();
    }
    // Stores the unknown at the next row and reloads the index.
    void StoreUnknown(std::int16_t number, const std::string& name, int lines) {
        // The record `unknown` is shared, so whatever a test sets in it beforehand (interferences,
        // channel counts) is stored along with it. With `lines` 0 the sample gets a row in the run
        // but no data.
        unknown->Numbers = number;
        unknown->Names = name;
        // Both counts are equal, so no line of the sample counts as deleted.
        unknown->DataRows = static_cast<std::int16_t>(lines);
        unknown->GoodDataRows = static_cast<std::int16_t>(lines);
        // Lines count from 1 and their numbers carry on from the last one used in the run, so that
        // two samples never share a line number.
        for (int j = 1; j <= lines; ++j) unknown->Number[j] = static_cast<std::int16_t>(++lineNumbers);
        // The standards hold rows 1 and 2, so the first unknown a test stores lands at row 3 and
        // the next at row 4.
        DataReplaceAddSample(0, static_cast<std::int16_t>(++rows), *unknown);
        DataGetMDBIndex(Files.RunFileName);
    }
    // The summary test overwrites this global and then empties it, so its earlier contents are
    // kept here for the tests that follow.
    test::Restore<CurrentParameterArrays> current_{CurrentParameters};
};

// The name is 60 letters but 120 bytes. A cut at 52 bytes would keep 26 letters, and one at an odd
// byte would split a letter, so the expected text is built from 52 whole letters.
TEST_F(RunListingsTest, SampleNamesCutByCharactersWithLineTimes) {
    std::string name;
    for (int k = 0; k < 60; ++k) name += "\xC3\xB8";  // a two-byte letter
    StoreUnknown(5, name, 1);
    StoreUnknown(6, "empty", 0);
    // The argument is a sample type and the result a row: the last unknown (2) is at row 4, the
    // last standard (1) at row 2, and a type the run has no sample of gives 0.
    EXPECT_EQ(SampleGetLast(2), 4);
    EXPECT_EQ(SampleGetLast(1), 2);
    EXPECT_EQ(SampleGetLast(3), 0);
    SampleOutputNames();
    const std::string log = Logged();
    std::string cut;
    for (int k = 0; k < 52; ++k) cut += "\xC3\xB8";
    // The sample has a single line, so its first and last times are the same.
    const std::string times = "  (" + GeneralDateText(unknown->DateTime[1]) + "  to  " +
                              GeneralDateText(unknown->DateTime[1]) + ")";
    EXPECT_NE(log.find("\r\nSamples in " + Files.RunFileName + "\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("\r\n3  Un    5  " + cut + times + "\r\n"), std::string::npos) << log;
    // Row, type, number and mark up to the end of "* empty" take 19 characters, and the padding
    // fills the line to 64. That is also where the cut name ends: 12 characters before it and 52
    // of its own. No times follow, as there is no line to take them from.
    EXPECT_NE(log.find("\r\n4  Un    6  * empty" + std::string(64 - 19, ' ') + "\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("\r\n1  St  101 Set   1 Std101"), std::string::npos) << log;
    EXPECT_TRUE(op().boxes.empty());
}

TEST_F(RunListingsTest, RunSummaryFormats) {
    // Only the second slot of the first element is filled. The first slot stays empty, so the
    // listing has to print a blank pair of rows before the one with fe and 102.
    unknown->IntfElement[2][1] = "fe";
    unknown->IntfStd[2][1] = 102;
    StoreUnknown(7, "last", 1);
    auto last = std::make_unique<SampleRecord>();
    // Row 3 is the unknown just stored, behind the two standards.
    DataGetMDBSample(3, *last);
    // Listed a million times larger: 0.0000035 appears as 3.50 in the DEAD row.
    CurrentParameters.CurDeadTime[1] = 0.0000035f;
    CurrentParameters.CurBias[1] = 1850;
    // Nine digits do not fit the eight-character columns, and the MAXCT row is expected to show
    // ---- instead. The 5000 beside it is printed as it is.
    CurrentParameters.CurUnknownMaxCount[1] = 100000000;
    CurrentParameters.CurUnknownMaxCount[2] = 5000;
    DataCurrent(2, *last);
    // Emptied after `DataCurrent` was given the values, so the figures expected below can only
    // appear if the summary loads them again.
    CurrentParameters = {};
    Clear();
    try {
        TarvFormTypeSummary();
    } catch (const Abort&) {
        ADD_FAILURE() << (op().boxes.empty() ? std::string("no box") : op().boxes[0].title + ": " + op().boxes[0].text);
    }
    const std::string log = Logged();
    EXPECT_NE(log.find("Current Sample:\r\nUn    7 last\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("\r\nMAXCT:    ----    5000\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("\r\nDEAD:     3.50     .00\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("\r\nBIAS:    1850.       .\r\n"), std::string::npos) << log;
    // Wavelengths from the emission energies by hc = 12398.54 eV A; Si ka
    // and Fe ka lie near 7.126 A and 1.936 A (Fe ka1 6403.84 eV is 1.9361 A).
    const auto row = [&](const std::string& heading) {
        // The heading has to start a line, and it must be six characters long: with the line break
        // before it that makes the 8 skipped below. The search for the row's end starts at `at +
        // 2`, past that same break, which would otherwise be found again.
        const std::size_t at = log.find("\r\n" + heading);
        std::array<double, 2> v{};
        if (at == std::string::npos) {
            ADD_FAILURE() << "no " << heading << " row in " << log;
            return v;
        }
        std::istringstream in(log.substr(at + 8, log.find("\r\n", at + 2) - at - 8));
        in >> v[0] >> v[1];
        return v;
    };
    const std::array<double, 2> angstroms = row("ANGSTR"), energies = row("ENERGY");
    EXPECT_NEAR(angstroms[0], 7.126, 0.002) << log;
    EXPECT_NEAR(angstroms[1], 1.936, 0.002) << log;
    // The two rows are checked against each other: a Si wavelength of 7.126 belongs to an energy
    // near 1740, since 12398.54 / 7.126 = 1739.9.
    for (int i = 0; i < 2; ++i)
        EXPECT_NEAR(angstroms[static_cast<std::size_t>(i)], 12398.54 / energies[static_cast<std::size_t>(i)], 5e-5) << i;
    // Interference slots up to the highest used one; empty slots are blank.
    EXPECT_NE(log.find("\r\nINTELM                \r\nINTSTD       0       0\r\n"
                       "INTELM      fe        \r\nINTSTD     102       0\r\n"),
              std::string::npos)
        << log;
    EXPECT_TRUE(op().boxes.empty());
}

TEST_F(RunListingsTest, RunSummaryWithoutSamplesOrElements) {
    // Only the index in memory is emptied. The run file keeps its samples, and reading the index
    // again below brings them back.
    SampleIndex.NumberOfSamples = 0;
    try {
        TarvFormTypeSummary();
    } catch (const Abort&) {
        ADD_FAILURE() << (op().boxes.empty() ? std::string("no box") : op().boxes[0].title + ": " + op().boxes[0].text);
    }
    EXPECT_EQ(Logged().find("Current Sample:"), std::string::npos);
    EXPECT_NE(Logged().find("Current Date and Time: "), std::string::npos);

    // A last sample without analysed elements: the element check's box, the
    // header already logged stays.
    DataGetMDBIndex(Files.RunFileName);
    // The counts are stored with the sample, which becomes the last of the run and so the one the
    // summary takes as current.
    unknown->AnalyzedChannelCount = unknown->ChannelCount = 0;
    StoreUnknown(8, "bare", 1);
    Clear();
    EXPECT_THROW(TarvFormTypeSummary(), Abort);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "ElementGetData");
    EXPECT_NE(Logged().find("Current Date and Time: "), std::string::npos);
    EXPECT_EQ(Logged().find("Current Sample:"), std::string::npos);
}

// A standard whose every line is deleted has no average to list: it is
// named, in the log and in the one box at the end.
TEST_F(RunListingsTest, StandardCountsOneHeadingPerSetupAndNoDeletedStandard) {
    Add({103, {2}, 1000, 15, true});
    DataGetMDBIndex(Files.RunFileName);
    TarvFormTypeIntensities();
    const std::string log = Logged();
    // Standards 101 and 102 share one setup, so the second is listed under the heading of the
    // first.
    EXPECT_EQ(Count("ELMXRY: "), 1) << log;
    EXPECT_NE(log.find("\r\nELMXRY:    Si ka   Fe ka\r\nMOTCRS:  1   TAP 1   TAP\r\n  101  1"), std::string::npos) << log;
    EXPECT_NE(log.find("\r\n  102  2"), std::string::npos) << log;
    EXPECT_NE(log.find("  Std102              " + GeneralDateText(Hours(1))), std::string::npos) << log;
    EXPECT_EQ(log.find("\r\n  103"), std::string::npos) << log;
    EXPECT_NE(log.find("WARNING- Every data line of St  103 Set   3 Std103 is deleted"), std::string::npos) << log;
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "TarvFormTypeIntensities");
    EXPECT_EQ(op().boxes[0].text, "Left out, every data line is deleted:\r\nSt  103 Set   3 Std103");

    // A standard the file cannot load is named, and the standards after it
    // are listed.
    Clear();
    // The box of the first listing is still held and would make the count below 2.
    op().boxes.clear();
    {
        // The scope closes this second connection before the listing reads the file. The index is
        // not reloaded, so 101 keeps its place in the walk and is refused only when its lines are
        // loaded.
        SQLite::Database raw(Files.RunFileName, SQLite::OPEN_READWRITE);
        raw.exec("UPDATE Line SET Number = 0 WHERE LineToRow = 1");
    }
    TarvFormTypeIntensities();
    EXPECT_EQ(Logged().find("  101  1"), std::string::npos);
    EXPECT_NE(Logged().find("\r\n  102  2"), std::string::npos) << Logged();
    ASSERT_EQ(op().boxes.size(), 1u);
    // Only the beginning is compared, as more may follow the message. Both reasons share one box:
    // first the unreadable samples, then, after a blank line, the deleted ones.
    EXPECT_EQ(op().boxes[0].text.rfind("Left out, its data cannot be read from the file:\r\nSt  101 Set   1 Std101: "
                                       "Sample  101 Std101 has an invalid line number",
                                       0),
              0u)
        << op().boxes[0].text;
    EXPECT_NE(op().boxes[0].text.find("\r\n\r\nLeft out, every data line is deleted:\r\nSt  103 Set   3 Std103"),
              std::string::npos)
        << op().boxes[0].text;
    op().boxes.clear();

    // A Cancel in the status window stops the listing without a box.
    Clear();
    // The flag goes up at the first caption. Samples 101 and 103 would still be left out, so an
    // empty list of boxes shows that a Cancel also drops the closing box.
    op().onProgressLabel = [](ProgressWindow, const std::string&) { StatusFlags.AnalysisCancelFlag = true; };
    EXPECT_THROW(TarvFormTypeIntensities(), Abort);
    EXPECT_EQ(Logged().find("  101  1"), std::string::npos);
    EXPECT_TRUE(op().boxes.empty());
}

TEST_F(RunListingsTest, StandardCompositionsAtTheRunDefaults) {
    Settings.DefaultTakeOff = 52.5f;
    Settings.DefaultKiloVolts = 20;
    TarvFormTypeStandards();
    std::string log = Logged();
    EXPECT_NE(log.find("\r\nSt  101 Quartz\r\nTakeOff =  52.5   KiloVolts =  20\r\nQuartz\r\n"), std::string::npos)
        << log;
    EXPECT_NE(log.find("ELWT:   46.740  53.260\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("ELWT:  100.000\r\n"), std::string::npos) << log;

    // A standard the database does not hold is named, and the standards
    // after it are listed.
    const int last = RunStandardList.NumberOfStandards;  // iron, listed after the lost one
    // Iron moves up one place and the unknown number takes its old one: a list of 101, 102 becomes
    // 101, 999, 102. Placed at the end, 999 could not show that the walk goes on after a refusal.
    RunStandardList.StandardNumbers[last + 1] = RunStandardList.StandardNumbers[last];
    RunStandardList.StandardNames[last + 1] = RunStandardList.StandardNames[last];
    RunStandardList.StandardNumbers[last] = 999;
    RunStandardList.StandardNames[last] = "Lost";
    RunStandardList.NumberOfStandards = static_cast<std::int16_t>(last + 1);
    Clear();
    ASSERT_NO_THROW(TarvFormTypeStandards());
    log = Logged();
    EXPECT_NE(log.find("ELWT:  100.000\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("WARNING- St  999 Lost is left out, the standards database refused it"), std::string::npos)
        << log;
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "TarvFormTypeStandards");
    EXPECT_EQ(op().boxes[0].text.rfind("Left out, the standards database refused it:\r\nSt  999 Lost: ", 0), 0u)
        << op().boxes[0].text;
}

TEST_F(RunListingsTest, TwelveElementStandardOnOneRowEach) {
    const struct {
        int z;
        const char* symbol;
        float weight;
    } more[] = {{11, "na", 22.99f}, {12, "mg", 24.305f}, {13, "al", 26.982f}, {15, "p", 30.974f},
                {16, "s", 32.06f},  {19, "k", 39.098f},  {20, "ca", 40.078f}, {22, "ti", 47.867f},
                {25, "mn", 54.938f}};
    std::vector<std::pair<std::string, float>> elements = {{"o", 40}, {"si", 20}, {"fe", 4}};
    // The symbols must be in the element tables before the standard is listed. With oxygen,
    // silicon and iron these nine make twelve elements, and the weights add up to 100: 40 + 20 +
    // 10 times 4.
    for (const auto& e : more) {
        Tables.ElementSymbols[e.z] = e.symbol;
        Tables.ElementAtomicNumbers[e.z] = static_cast<std::int16_t>(e.z);
        Tables.ElementAtomicWeights[e.z] = e.weight;
        Tables.ElementCations[e.z] = 1;
        Tables.ElementOxygens[e.z] = 1;
        elements.push_back({e.symbol, 4});
    }
    std::filesystem::remove(folder() + "STANDARD.MDB");
    test::MakeStandardDatabase(folder() + "STANDARD.MDB", {{120, "Basalt", elements}});
    RunStandardList.NumberOfStandards = 1;
    RunStandardList.StandardNumbers[1] = 120;
    TarvFormTypeStandards();
    const std::string log = Logged();
    const auto elem = log.find("\r\nELEM: ");
    const auto elwt = log.find("\r\nELWT: ");
    // Asserted rather than expected, because both positions are used for the searches and the cut
    // below.
    ASSERT_NE(elem, std::string::npos) << log;
    ASSERT_NE(elwt, std::string::npos) << log;
    EXPECT_EQ(log.find("\r\n", elem + 2), elwt) << log;  // one row of labels
    // Compared to the very end of the log, so nothing may follow the row. After the six characters
    // of the label come twelve columns of eight: three written out here and nine from the lambda.
    EXPECT_EQ(log.substr(elwt + 2), "ELWT:   40.000  20.000   4.000" + [] {
        std::string rest;
        for (int k = 0; k < 9; ++k) rest += "   4.000";
        return rest;
    }() + "\r\n");
    EXPECT_TRUE(op().boxes.empty());
}

}  // namespace
}  // namespace tarvelin
