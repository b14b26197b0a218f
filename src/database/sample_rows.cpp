/*
 * Searches the open run's index by scanning its rows, and builds sample labels either from an
 * index row or from a loaded record. Rows count from 1, which leaves 0 free to mean that nothing
 * matched. Both label functions share one formatter and differ in the source of the " * ": the
 * index's deleted flag for a row, the number of good data lines for a record.
 */
#include "database/sample_rows.h"

#include "base/errors.h"
#include "base/format_strings.h"
#include "base/run_lists.h"
#include "base/text.h"

namespace tarvelin {

std::int16_t SampleGetRowOfSample(const SampleRecord& sample) {
    if (sample.CombinedSampleFlag) return 0;
    std::int16_t row = 0;
    SampleGetRow(row, sample.Numbers, sample.Types, sample.Sets);
    return row;
}

void SampleGetRow(std::int16_t& row, std::int16_t number, std::int16_t type, std::int16_t set) {
    const auto& ix = SampleIndex;
    // Cleared first, so a miss never leaves the caller's old value in `row`. With duplicates the
    // lowest row wins.
    row = 0;
    for (int r = 1; r <= ix.NumberOfSamples; ++r) {
        if (ix.SampleNumbers[r] == number && ix.SampleTypes[r] == type && ix.SampleSets[r] == set) {
            row = static_cast<std::int16_t>(r);
            return;
        }
    }
}

namespace {

std::string SampleRowsSampleLabel(std::int16_t number, std::int16_t type, std::int16_t set, bool deleted,
                                  const std::string& name) {
    const std::string numberText = FormatText(StrNoBlank(static_cast<int>(number)), FmtA4);
    std::string label;
    switch (type) {
    case 1: label = "St " + numberText + " Set " + FormatText(StrNoBlank(static_cast<int>(set)), FmtA3); break;
    case 2: label = "Un " + numberText + " "; break;
    case 3: label = "Wa " + numberText + " "; break;
    default: return "";
    }
    // Types 2 and 3 already end in a blank, so an unmarked unknown 3 has two blanks before its
    // name.
    label += deleted ? " * " : " ";
    return label + name;
}

}  // namespace

std::string SampleGetString(std::int16_t row) {
    if (row <= 0) return "";
    return RunTimeGuard("SampleGetString", [&]() -> std::string {
        const auto& ix = SampleIndex;
        return SampleRowsSampleLabel(ix.SampleNumbers[row], ix.SampleTypes[row], ix.SampleSets[row],
                                     ix.SampleDeletedFlags[row], ix.SampleNames[row]);
    });
}

std::string SampleGetString2(const SampleRecord& sample) {
    return RunTimeGuard("SampleGetString2", [&] {
        return SampleRowsSampleLabel(sample.Numbers, sample.Types, sample.Sets, sample.GoodDataRows <= 0, sample.Names);
    });
}

std::int16_t SampleGetLast(std::int16_t type) {
    return RunTimeGuard("SampleGetLast", [&]() -> std::int16_t {
        const auto& ix = SampleIndex;
        // Going down from the last row makes the first match the highest one.
        for (int row = ix.NumberOfSamples; row >= 1; --row)
            if (ix.SampleTypes[row] == type) return static_cast<std::int16_t>(row);
        return 0;
    });
}

}  // namespace tarvelin
