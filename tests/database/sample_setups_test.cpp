/*
 * Tests sample setups, which are saved references to samples of the run. DataSampleSetup saves a
 * setup with mode 2 and loads one with mode 1, and a setup goes by the row of the sample it points
 * to. The fixture stores three samples and then rereads the index, so that a sample passed to a
 * save can be matched to its row. Refused actions must show a message, throw Abort and leave the
 * table as it was.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/errors.h"
#include "base/files.h"
#include "database/sample_setups.h"
#include "database/samples.h"
#include "run_fixture.h"
#include "sample_builder.h"

namespace tarvelin {
namespace {

class SampleSetupsTest : public test::RunTest {
protected:
    void SetUp() override {
        RunTest::SetUp();
        for (std::int16_t row = 1; row <= 3; ++row) {
            SampleRecord s = test::FullSample(3, 4, 5, 10 * row);
            s.Numbers = row;
            s.Names = "Sample " + std::to_string(row);
            DataReplaceAddSample(0, row, s);
        }
        DataGetMDBIndex(Files.RunFileName);
    }

    std::int16_t Save(std::int16_t number, std::string description) {
        SampleRecord s;
        DataGetMDBSample(number, s);
        // The row goes in as 0 and comes back as the sample's own row, found from the record.
        std::int16_t row = 0;
        DataSampleSetup(2, row, description, s);
        return row;
    }
};

TEST_F(SampleSetupsTest, ALoadedSetupIsItsSampleWithoutData) {
    EXPECT_EQ(Save(2, "  Basalt, 15 kV  "), 2);
    std::int16_t row = 2;
    std::string description;
    SampleRecord s;
    DataSampleSetup(1, row, description, s);
    // The blanks around the saved text are gone, and the load has replaced the empty description
    // passed in.
    EXPECT_EQ(description, "Basalt, 15 kV");
    EXPECT_EQ(s.Names, "Sample 2");
    EXPECT_EQ(s.ChannelCount, 4);
    // The stored sample has five data lines, but a setup carries only the settings, so the loaded
    // record reports none.
    EXPECT_EQ(s.DataRows, 0);
    EXPECT_EQ(s.GoodDataRows, 0);
}

TEST_F(SampleSetupsTest, TheListRunsOldestOrNewestFirstAndDeletingLeavesTheSample) {
    Save(3, "third");
    // Sample 1 is saved after sample 3, so age and row order disagree and the list shows which one
    // it follows. The 80 characters also test the cut to 64.
    Save(1, std::string(80, 'd'));
    auto items = DataSampleSetupList("");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].Text, " 3 third");
    EXPECT_EQ(items[1].Text, " 1 " + std::string(64, 'd'));
    // The argument "1" puts the newest first, so the setup for row 1, saved last, now leads.
    items = DataSampleSetupList("1");
    EXPECT_EQ(items[0].SetupRow, 1);

    DataSampleSetupDelete(3);
    EXPECT_EQ(DataSampleSetupList("0").size(), 1u);
    EXPECT_EQ(Rows("Sample", "RowOrder = 3"), 1);
}

TEST_F(SampleSetupsTest, RefusalsLeaveTheTableUnchanged) {
    Save(1, "first");
    struct Case {
        const char* name;
        std::function<void()> act;
        std::string text;
    } cases[] = {
        {"saved twice", [&] { Save(1, "again"); },
         "Sample setup  1 already exists in " + Files.RunFileName + ". In order to save another sample setup referenced "
         "to this sample, first, either delete the sample setup from the setup list or create a new sample using the "
         "new setup, and then save the sample setup."},
        {"not in the run",
         [&] {
             SampleRecord s = test::FullSample(1, 1, 0);
             // No sample in the run has number 99, so the save finds no row. The preset 5 is
             // untouched and appears in the message.
             s.Numbers = 99;
             std::int16_t row = 5;
             std::string d;
             DataSampleSetup(2, row, d, s);
         },
         "Sample setup  5 does not point to a valid sample in " + Files.RunFileName},
        {"load unknown setup",
         [&] {
             std::int16_t row = 2;
             std::string d;
             SampleRecord s;
             DataSampleSetup(1, row, d, s);
         },
         "Sample setup  2 was not found in " + Files.RunFileName},
        {"delete unknown setup", [&] { DataSampleSetupDelete(3); },
         "Sample setup  3 was not found in " + Files.RunFileName},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(c.act(), Abort);
        EXPECT_EQ(LastBox().text, c.text);
        EXPECT_EQ(LastBox().style, 48);
        // Only the setup saved at the start remains after each refusal.
        EXPECT_EQ(Rows("SamSetup"), 1);
    }
    Files.RunFileName.clear();
    EXPECT_THROW(DataSampleSetupList(""), Abort);
    EXPECT_EQ(LastBox().text, "Tarvelin database file name is blank");
}

}  // namespace
}  // namespace tarvelin
