#include <gtest/gtest.h>

#include <string>

#include "base/errors.h"
#include "database/samples.h"
#include "run_fixture.h"
#include "sample_builder.h"

namespace tarvelin {
namespace {

class SampleIndexTest : public test::RunTest {
protected:
    // Adds Sample rows 1..count by SQL: unknowns numbered as their rows.
    static void AddUnknowns(int count) {
        OpenFile(false).Execute(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(count) +
            ") INSERT INTO Sample (RowOrder, Numbers, Sets, Types, Names, Descriptions) "
            "SELECT i, i, 1, 2, 'Unknown ' || i, '' FROM n");
    }
    static void AddSample(int row, int number, int set, int type, const std::string& name) {
        AddRow("Sample", {{"RowOrder", row}, {"Numbers", number}, {"Sets", set}, {"Types", type}, {"Names", name},
                          {"Descriptions", " about " + name + " "}});
    }
    static void AddLine(int row, int number, int status) {
        AddRow("Line", {{"LineToRow", row}, {"LineOrder", 1}, {"Number", number}, {"Status", status}});
    }
};

TEST_F(SampleIndexTest, ARunWithoutSamplesGivesAnEmptyIndex) {
    SampleIndex.NumberOfSamples = 5;
    SampleIndex.LastLineNumber = 9;
    RunStandardList.NumberOfStandards = 2;
    DataGetMDBIndex(Files.RunFileName);
    EXPECT_EQ(SampleIndex.NumberOfSamples, 0);
    EXPECT_EQ(SampleIndex.LastLineNumber, 0);
    EXPECT_EQ(RunStandardList.NumberOfStandards, 0);
    EXPECT_TRUE(op().boxes.empty());
}

TEST_F(SampleIndexTest, RowsCountsAndStandardsComeFromTheSampleTable) {
    AddSample(2, 12, 1, 1, "Olivine");
    AddSample(1, 3, 1, 1, "Diopside");
    AddSample(3, 1, 1, 2, "Unknown A");
    AddSample(4, 12, 2, 1, "Olivine");
    AddSample(5, 1, 1, 3, "Scan");
    AddSample(6, 12, 3, 1, "Olivine");
    AddSample(7, 2, 1, 2, "Unknown B");
    DataGetMDBIndex(Files.RunFileName);
    const auto& ix = SampleIndex;
    EXPECT_EQ(ix.NumberOfSamples, 7);
    EXPECT_EQ(ix.NumberOfUnknowns, 2);
    EXPECT_EQ(ix.NumberOfWavescans, 1);
    EXPECT_EQ(ix.SampleNumbers[2], 12);
    EXPECT_EQ(ix.SampleNames[1], "Diopside");
    EXPECT_EQ(ix.SampleDescriptions[1], "about Diopside");
    EXPECT_EQ(ix.SampleSets[6], 3);
    EXPECT_EQ(ix.SampleTypes[5], 3);
    // A standard measured in three sets is listed once, in table order.
    const auto& stds = RunStandardList;
    ASSERT_EQ(stds.NumberOfStandards, 2);
    EXPECT_EQ(stds.StandardNumbers[1], 12);
    EXPECT_EQ(stds.StandardNames[1], "Olivine");
    EXPECT_EQ(stds.StandardNumbers[2], 3);
    EXPECT_EQ(stds.StandardDescriptions[2], "about Diopside");
}

TEST_F(SampleIndexTest, ASampleIsDeletedUntilOneOfItsLinesIsGood) {
    struct Case {
        std::vector<int> statuses;
        bool deleted;
    };
    const Case cases[] = {{{}, true}, {{0, 0}, true}, {{-1}, false}, {{0, -1}, false}, {{1, 0}, true}};
    int row = 0, number = 0;
    for (const Case& c : cases) {
        ++row;
        AddSample(row, row, 1, 2, "S");
        for (int status : c.statuses) AddLine(row, ++number, status);
    }
    DataGetMDBIndex(Files.RunFileName);
    for (int r = 1; r <= row; ++r) EXPECT_EQ(SampleIndex.SampleDeletedFlags[r], cases[r - 1].deleted) << "row " << r;
    EXPECT_TRUE(SampleIndex.SampleDeletedFlags[row + 1]);
}

TEST_F(SampleIndexTest, TheLastLineNumberIsTheHighestOtherThanZero) {
    AddSample(1, 1, 1, 2, "S");
    AddLine(1, 0, -1);
    AddLine(1, 31999, -1);
    AddLine(1, 17, 0);
    DataGetMDBIndex(Files.RunFileName);
    EXPECT_EQ(SampleIndex.LastLineNumber, 31999);
}

TEST_F(SampleIndexTest, TwoThousandSamplesFitAndOneMoreIsRefused) {
    AddUnknowns(2000);
    DataGetMDBIndex(Files.RunFileName);
    EXPECT_EQ(SampleIndex.NumberOfSamples, 2000);
    EXPECT_EQ(SampleIndex.NumberOfUnknowns, 2000);
    EXPECT_EQ(SampleIndex.SampleNames[2000], "Unknown 2000");
    EXPECT_TRUE(op().boxes.empty());

    OpenRun(ProgramData.ProgramVersion, "BIG.MDB");
    AddUnknowns(2001);
    EXPECT_THROW(DataGetMDBIndex(Files.RunFileName), Abort);
    EXPECT_EQ(LastBox().text, "Too many samples in " + Files.RunFileName);
    EXPECT_EQ(LastBox().title, "DataGetMDBIndex");
    EXPECT_EQ(LastBox().style, 48);
    EXPECT_EQ(SampleIndex.NumberOfSamples, 2000);
    EXPECT_EQ(op().hourglassDepth, 0);
}

TEST_F(SampleIndexTest, FortyEightStandardsFitAndAFortyNinthIsRefused) {
    for (int n = 1; n <= 48; ++n) AddSample(n, 100 + n, 1, 1, "Standard");
    DataGetMDBIndex(Files.RunFileName);
    EXPECT_EQ(RunStandardList.NumberOfStandards, 48);

    AddSample(49, 149, 1, 1, "One too many");
    // The message names the open run even while another file is indexed.
    const std::string other = Files.RunFileName;
    Files.RunFileName = "/runs/open.MDB";
    EXPECT_THROW(DataGetMDBIndex(other), Abort);
    EXPECT_EQ(LastBox().text, "Too many standards in /runs/open.MDB");
    EXPECT_EQ(RunStandardList.NumberOfStandards, 48);
}

TEST_F(SampleIndexTest, AFileOfAnotherKindLeavesTheIndexEmpty) {
    SampleIndex.NumberOfSamples = 3;
    const std::string setup = folder() + "SETUP.MDB";
    {
        Database db = Database::Create(setup);
        FileInfoAddTable(db, DatabaseKind::Setup, 6.0f);
    }
    EXPECT_THROW(DataGetMDBIndex(setup), Abort);
    EXPECT_EQ(LastBox().text, "File " + setup + " is not a TARVELIN database");
    EXPECT_EQ(SampleIndex.NumberOfSamples, 0);
}

TEST_F(SampleIndexTest, ARowOrderOutsideTheIndexIsAnError) {
    AddSample(2001, 1, 1, 2, "Stray");
    EXPECT_THROW(DataGetMDBIndex(Files.RunFileName), Abort);
    EXPECT_EQ(LastBox().style, 16);
    EXPECT_EQ(LastBox().title, "DataGetMDBIndex");
}

TEST_F(SampleIndexTest, TheLastSampleOfATypeIsLoaded) {
    const std::int16_t types[] = {2, 1, 3, 2, 3};
    std::int16_t row = 0;
    for (std::int16_t type : types) {
        SampleRecord s = test::FullSample(1, 1, 0);
        s.Types = type;
        s.Numbers = ++row;
        s.Names = "Row " + std::to_string(row);
        DataReplaceAddSample(0, row, s);
    }
    DataGetMDBIndex(Files.RunFileName);
    struct Case {
        std::int16_t type;
        std::string name;
    };
    for (const Case& c : {Case{0, "Row 4"}, Case{1, "Row 2"}, Case{2, "Row 4"}, Case{3, "Row 5"}}) {
        SampleRecord loaded;
        DataGetLastSample(c.type, loaded);
        EXPECT_EQ(loaded.Names, c.name) << c.type;
    }
    op().boxes.clear();
    for (std::int16_t type : {-1, 4}) {
        SampleRecord loaded;
        EXPECT_THROW(DataGetLastSample(type, loaded), Abort) << type;
    }
    SampleIndex = {};
    SampleRecord loaded;
    EXPECT_THROW(DataGetLastSample(0, loaded), Abort);
    EXPECT_TRUE(op().boxes.empty());
}

}  // namespace
}  // namespace tarvelin
