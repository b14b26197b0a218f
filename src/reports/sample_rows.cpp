/*
 * Searches the open run's sample index by number, type and set and builds labels from its rows,
 * which count from 1, so that a row of 0 can stand for no match and give an empty label.
 */
#include "reports/sample_rows.h"

#include "shell/errors.h"
#include "shell/format_strings.h"
#include "shell/run_lists.h"
#include "shell/text.h"

namespace tarvelin {

std::int16_t SampleGetRowOfSample(const SampleRecord& sample) {
    // A combined sample gets 0 without a search, the same answer as a sample the index does not
    // hold.
    if (sample.CombinedSampleFlag) return 0;
    std::int16_t row = 0;
    SampleGetRow(row, sample.Numbers, sample.Types, sample.Sets);
    return row;
}

void SampleGetRow(std::int16_t& row, std::int16_t number, std::int16_t type, std::int16_t set) {
    const auto& ix = SampleIndex;
    // Zeroed before the search, so the caller's old value cannot pass for a match. Of duplicates
    // the lowest row wins.
    row = 0;
    for (int r = 1; r <= ix.NumberOfSamples; ++r) {
        if (ix.SampleNumbers[r] == number && ix.SampleTypes[r] == type && ix.SampleSets[r] == set) {
            row = static_cast<std::int16_t>(r);
            return;
        }
    }
}

std::string SampleGetString(std::int16_t row) {
    if (row <= 0) return "";
    return RunTimeGuard("SampleGetString", [&]() -> std::string {
        const auto& ix = SampleIndex;
        const std::string number = FormatText(StrNoBlank(static_cast<int>(ix.SampleNumbers[row])), FmtA4);
        std::string label;
        switch (ix.SampleTypes[row]) {
        case 1: label = "St " + number + " Set " + FormatText(StrNoBlank(static_cast<int>(ix.SampleSets[row])), FmtA3); break;
        case 2: label = "Un " + number + " "; break;
        case 3: label = "Wa " + number + " "; break;
        default: return "";
        }
        label += ix.SampleDeletedFlags[row] ? " * " : " ";
        return label + ix.SampleNames[row];
    });
}

}  // namespace tarvelin
