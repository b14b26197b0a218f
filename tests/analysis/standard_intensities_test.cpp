#include <gtest/gtest.h>

#include <string>

#include "analysis/sample_lists.h"
#include "analysis/standard_intensities.h"
#include "analysis_run_fixture.h"
#include "database/sample_rows.h"

namespace tarvelin {
namespace {

// "List Report" over the selected samples: quartz and iron stored first,
// then the selected unknown and wavescan.
class StandardIntensitiesTest : public AnalyzeRunTest {
protected:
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
    AnalyzeWindowControls window;
    SampleListBox& list = window.ListAnalyze;
};

TEST_F(StandardIntensitiesTest, EverySelectedSampleButAWavescanIsListed) {
    Log.LogBuffer.clear();
    op().logWindow.clear();
    SampleTypeIntensities(window);
    EXPECT_EQ(Count("Assigned average standard intensities for sample "), 1);
    EXPECT_EQ(Count("Assigned average standard intensities for sample " + SampleGetString(3)), 1);
    EXPECT_EQ(Count("Assigned average standard intensities for sample " + SampleGetString(4)), 0);
    EXPECT_TRUE(op().boxes.empty());
}

}  // namespace
}  // namespace tarvelin
