/*
 * Builds the labels and fields of log rows, and lends each thread's row buffer to its outermost
 * row.
 */
#include "analysis/log_tables.h"

namespace tarvelin {

namespace {

struct RowBuffer {
    std::string text;
    bool lent = false;
};

thread_local RowBuffer rowBuffer;

}  // namespace

// A nested row finds the buffer lent and keeps its own string, so it can't overwrite the row
// around it.
LogRowText::LogRowText() : text_(&own_) {
    if (rowBuffer.lent) return;
    rowBuffer.lent = borrowed_ = true;
    rowBuffer.text.clear();
    text_ = &rowBuffer.text;
}

LogRowText::~LogRowText() {
    if (borrowed_) rowBuffer.lent = false;
}

std::string LogElementField(const SampleRecord& sample, int chan) {
    std::string text = sample.Symbol[chan] + " " + sample.Xray[chan];
    if (AcquisitionDisabled(sample, chan)) text += "-D";
    return LogField(text);
}

std::string LogLineLabel(const SampleRecord& sample, int line) {
    std::string label;
    AppendNumber(label, static_cast<float>(sample.Number[line]), FmtI5, 5);
    if (sample.Status[line] != 0) label += 'G';
    if (sample.Status[line] != -1) label += 'B';
    return label;
}

void LogElementRow(const SampleRecord& sample, int first, int last, std::string_view tail) {
    LogRow("ELEM: ", first, last, [&](int chan) { return LogElementField(sample, chan); }, tail);
}

}  // namespace tarvelin
