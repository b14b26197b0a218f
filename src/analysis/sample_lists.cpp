#include "analysis/sample_lists.h"

#include <set>

#include "reports/sample_rows.h"
#include "shell/errors.h"
#include "shell/run_lists.h"

namespace tarvelin {

void AnalyzeUpdateList(int keep, int type, SampleList& list) {
    RunTimeGuard("AnalyzeUpdateList", [&] {
        std::set<std::int16_t> selected;
        if (keep == 1)
            for (const SampleListItem& item : list.Items)
                if (item.Selected) selected.insert(item.Row);
        SampleList filled;
        for (int r = 1; r <= SampleIndex.NumberOfSamples; ++r) {
            const auto row = static_cast<std::int16_t>(r);
            if (type != 0 && SampleIndex.SampleTypes[r] != type) continue;
            filled.Items.push_back({SampleGetString(row), row, keep == 1 && selected.count(row) > 0});
        }
        if (keep == 1) {
            // The focus stays on the sample it was on, where that is still listed.
            const std::int16_t current =
                list.Current >= 0 && list.Current < static_cast<int>(list.Items.size())
                    ? list.Items[static_cast<std::size_t>(list.Current)].Row
                    : 0;
            for (std::size_t i = 0; i < filled.Items.size(); ++i)
                if (filled.Items[i].Row == current) filled.Current = static_cast<int>(i);
        } else if (!filled.Items.empty()) {
            filled.Current = static_cast<int>(filled.Items.size()) - 1;
            filled.Items.back().Selected = true;
        }
        list = std::move(filled);
    });
}

void SampleCheckSampleList(const SampleList& list, int& count, std::int16_t& first) {
    const std::vector<std::int16_t> rows = SampleSelectedRows(list);
    count = static_cast<int>(rows.size());
    first = rows.empty() ? 0 : rows.front();
    if (rows.empty()) Fail("SampleCheckSampleList", "No sample(s) was selected");
}

std::vector<std::int16_t> SampleSelectedRows(const SampleList& list) {
    std::vector<std::int16_t> rows;
    for (const SampleListItem& item : list.Items)
        if (item.Selected) rows.push_back(item.Row);
    return rows;
}

}  // namespace tarvelin
