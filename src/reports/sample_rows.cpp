#include "reports/sample_rows.h"

#include "shell/errors.h"
#include "shell/format_strings.h"
#include "shell/run_lists.h"
#include "shell/text.h"

namespace tarvelin {

std::int16_t SampleGetRow(std::int16_t number, std::int16_t type, std::int16_t set) {
    const auto& index = SampleIndex;
    for (int row = 1; row <= index.NumberOfSamples; ++row)
        if (index.SampleNumbers[row] == number && index.SampleTypes[row] == type && index.SampleSets[row] == set)
            return static_cast<std::int16_t>(row);
    return 0;
}

std::string SampleGetString(std::int16_t row) {
    if (row <= 0) return "";
    return RunTimeGuard("SampleGetString", [&]() -> std::string {
        const auto& index = SampleIndex;
        const std::string number = FormatText(StrNoBlank(static_cast<int>(index.SampleNumbers[row])), FmtA4);
        std::string label;
        switch (index.SampleTypes[row]) {
            case 1:
                label = "St " + number + " Set " + FormatText(StrNoBlank(static_cast<int>(index.SampleSets[row])), FmtA3);
                break;
            case 2: label = "Un " + number + " "; break;
            case 3: label = "Wa " + number + " "; break;
            default: return "";
        }
        label += index.SampleDeletedFlags[row] ? " * " : " ";
        return label + index.SampleNames[row];
    });
}

}  // namespace tarvelin
