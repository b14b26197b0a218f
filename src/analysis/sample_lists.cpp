#include "analysis/sample_lists.h"

#include "reports/sample_rows.h"
#include "shell/errors.h"
#include "shell/run_lists.h"

namespace tarvelin {

std::vector<SampleListItem> AnalyzeUpdateList(int type) {
    return RunTimeGuard("AnalyzeUpdateList", [&] {
        std::vector<SampleListItem> items;
        const auto& ix = SampleIndex;
        for (int row = 1; row <= ix.NumberOfSamples; ++row) {
            if (type != 0 && ix.SampleTypes[row] != type) continue;
            const auto r = static_cast<std::int16_t>(row);
            items.push_back({SampleGetString(r), r});
        }
        return items;
    });
}

void SampleCheckSampleList(std::size_t selectedCount) {
    if (selectedCount == 0) Fail("SampleCheckSampleList", "No sample(s) was selected");
}

}  // namespace tarvelin
