#include "analysis/log_tables.h"

namespace tarvelin {

std::string LogElementField(const SampleRecord& sample, int chan) {
    std::string text = sample.Symbol[chan] + " " + sample.Xray[chan];
    if (AcquisitionDisabled(sample, chan)) text += "-D";
    return LogField(text);
}

std::string LogLineLabel(const SampleRecord& sample, int line) {
    std::string label = FormatText(FormatNumber(static_cast<float>(sample.Number[line]), FmtI5), FmtA5);
    if (sample.Status[line] != 0) label += 'G';
    if (sample.Status[line] != -1) label += 'B';
    return label;
}

void LogElementRow(const SampleRecord& sample, int first, int last, std::string_view tail) {
    LogRow("ELEM: ", first, last, [&](int chan) { return LogElementField(sample, chan); }, tail);
}

}  // namespace tarvelin
