/*
 * Runs the SampleTypeIntensities command on rows of a run file and checks the log text and message
 * boxes it leaves behind. The fixture appends an unknown and a wavescan to the base samples,
 * rebuilds the index from the file, refills the list box and selects rows in it. Tests that add a
 * further row repeat those steps in the same order, because the selection goes by row number and
 * needs the refilled list. Log contents carry over between calls, so the tests that count fresh
 * output empty the log first.
 */
#include <gtest/gtest.h>

#include <string>

#include "analysis/sample_lists.h"
#include "analysis/standard_intensities.h"
#include "base/errors.h"
#include "analysis_run_fixture.h"
#include "database/sample_rows.h"

namespace tarvelin {
namespace {

// "List Report" over the selected samples: quartz and iron stored first,
// then the selected unknown and wavescan.
class StandardIntensitiesTest : public AnalyzeRunTest {
protected:
    // One record is stored twice with a new type and line number. The row counter goes on from the
    // two base samples, so type 2 lands at row 3 and type 3, the wavescan, at row 4; ItemData >= 3
    // then selects just these.
    void SetUp() override {
        AnalyzeRunTest::SetUp();
        Flags.DebugMode = false;
        for (int type : {2, 3}) {
            unknown->Types = static_cast<std::int16_t>(type);
            unknown->Number[1] = static_cast<std::int16_t>(++lineNumbers);
            DataReplaceAddSample(0, static_cast<std::int16_t>(++rows), *unknown);
        }
        DataGetMDBIndex(Files.RunFileName);
        AnalyzeUpdateList(0, SampleTypeOptions{}, list);
        for (std::size_t k = 0; k < list.ListCount(); ++k) list.Selected[k] = list.ItemData[k] >= 3;
    }
    // window must stay declared before list, since members are initialized in declaration order
    // and list refers into it.
    AnalyzeWindowControls window;
    SampleListBox& list = window.ListAnalyze;
};

TEST_F(StandardIntensitiesTest, EverySelectedSampleButAWavescanIsListed) {
    Log.LogBuffer.clear();
    Log.WindowPending.clear();
    op().logWindow.clear();
    SampleTypeIntensities(window);
    EXPECT_EQ(Count("Assigned average standard intensities for sample "), 1);
    EXPECT_EQ(Count("Assigned average standard intensities for sample " + SampleGetString(3)), 1);
    EXPECT_EQ(Count("Assigned average standard intensities for sample " + SampleGetString(4)), 0);
    EXPECT_TRUE(op().boxes.empty());
}

TEST_F(StandardIntensitiesTest, SamplesOfOneSetupPrintTheIntensitiesOnce) {
    // A second unknown of the same setup at row 5.
    unknown->Types = 2;
    unknown->Numbers = 9;
    unknown->Number[1] = static_cast<std::int16_t>(++lineNumbers);
    DataReplaceAddSample(0, static_cast<std::int16_t>(++rows), *unknown);
    DataGetMDBIndex(Files.RunFileName);
    AnalyzeUpdateList(0, SampleTypeOptions{}, list);
    // Selects rows 3 and 5 and skips the wavescan at row 4. Both samples are named in the log, yet
    // the heading is expected once because their set-ups match.
    for (std::size_t k = 0; k < list.ListCount(); ++k) list.Selected[k] = list.ItemData[k] != 4 && list.ItemData[k] >= 3;
    Log.LogBuffer.clear();
    Log.WindowPending.clear();
    op().logWindow.clear();
    SampleTypeIntensities(window);
    const std::string log = Logged();
    EXPECT_NE(log.find("\r\nSelected Samples...\r\n" + SampleGetString(3) + "\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("\r\n" + SampleGetString(5) + "\r\n"), std::string::npos) << log;
    EXPECT_EQ(Count("Assigned average standard intensities for sample "), 1);
    EXPECT_TRUE(op().boxes.empty());
}

TEST_F(StandardIntensitiesTest, ALoneWavescanOrSampleWithoutElementsIsRefused) {
    for (std::size_t k = 0; k < list.ListCount(); ++k) list.Selected[k] = list.ItemData[k] == 4;
    EXPECT_THROW(SampleTypeIntensities(window), Abort);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "SampleTypeIntensities");
    EXPECT_EQ(op().boxes[0].text, "No standard intensities for wavescan sample " + SampleGetString(4));

    unknown->Types = 2;
    unknown->Numbers = 10;
    unknown->Number[1] = static_cast<std::int16_t>(++lineNumbers);
    unknown->AnalyzedChannelCount = unknown->ChannelCount = 0;
    DataReplaceAddSample(0, static_cast<std::int16_t>(++rows), *unknown);
    DataGetMDBIndex(Files.RunFileName);
    AnalyzeUpdateList(0, SampleTypeOptions{}, list);
    for (std::size_t k = 0; k < list.ListCount(); ++k) list.Selected[k] = list.ItemData[k] == rows;
    // The first refusal's box is dropped so that the size check below counts the second one alone.
    op().boxes.clear();
    EXPECT_THROW(SampleTypeIntensities(window), Abort);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].text, "No element data for sample " + SampleGetString(static_cast<std::int16_t>(rows)));
    EXPECT_EQ(Count("Assigned average standard intensities for sample "), 0);
}

}  // namespace
}  // namespace tarvelin
