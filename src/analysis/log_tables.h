#pragma once
// The layout every per-channel table of the log shares: a six-character row
// label, then one field per channel right-aligned in eight characters, the
// channels printed in the blocks TypeGetRange gives. Rows are built in one
// string and written with one IOWriteLog, so a printout that stops on an
// error keeps the rows it wrote.

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "base/format_strings.h"
#include "base/log.h"
#include "base/sample_record.h"
#include "base/text.h"
#include "physics/type_helpers.h"

namespace tarvelin {

// A text right-aligned in eight characters (a longer one stays whole), at
// the end of a row being built.
inline void AppendLogField(std::string& row, std::string_view text) {
    if (text.size() < 8) row.append(8 - text.size(), ' ');
    row += text;
}
// The same field as a text of its own.
inline std::string LogField(std::string_view text) {
    std::string field;
    AppendLogField(field, text);
    return field;
}

// A number in `pattern`, right-aligned in eight. A value that is not a
// number fails with "Overflow".
inline std::string LogCell(float v, std::string_view pattern) { return FormatA8(v, pattern); }
// The same cell at the end of a row being built.
inline void AppendLogCell(std::string& row, float v, std::string_view pattern) { AppendNumber(row, v, pattern, 8); }

// The heading field of a channel: symbol, a blank and the x-ray line, with
// "-D" when its acquisition is disabled.
std::string LogElementField(const SampleRecord& sample, int chan);

// The label of data line `line`: its number right-aligned in five, "G" for a
// good line (status nonzero), "B" for a status other than -1.
std::string LogLineLabel(const SampleRecord& sample, int line);

// The text of the row being built. Rows are many and short-lived, so the
// outermost row of a thread reuses one buffer; a row built while another is
// (by one of its cells) gets a string of its own.
class LogRowText {
public:
    LogRowText();
    ~LogRowText();
    LogRowText(const LogRowText&) = delete;
    LogRowText& operator=(const LogRowText&) = delete;
    std::string& text() { return *text_; }

private:
    std::string own_;
    std::string* text_;
    bool borrowed_ = false;
};

// One row: `label`, the field of each channel first..last, then `tail`. A
// cell is either cell(chan), returning its text, or cell(row, chan),
// appending its text to the row.
template <class Cell>
void LogRow(std::string_view label, int first, int last, Cell&& cell, std::string_view tail = {}) {
    LogRowText row;
    std::string& text = row.text();
    text += label;
    for (int chan = first; chan <= last; ++chan) {
        if constexpr (std::is_invocable_v<Cell&, std::string&, int>) cell(text, chan);
        else text += cell(chan);
    }
    text += tail;
    IOWriteLog(text);
}

// The element heading row "ELEM: " of channels first..last.
void LogElementRow(const SampleRecord& sample, int first, int last, std::string_view tail = {});

// Calls block(first, last) for blocks 1, 2, ... of TypeGetRange kind `kind`
// (1 analysed channels, 2 all, 3 the specified ones) until a block starts
// beyond the kind's last channel.
template <class Block>
void LogForEachBlock(int kind, const SampleRecord& sample, Block&& block) {
    const int end = kind == 1 ? sample.AnalyzedChannelCount : sample.ChannelCount;
    std::int16_t first = 0, last = 0;
    for (int b = 1;; ++b) {
        TypeGetRange(kind, b, first, last, sample);
        if (first > end) return;
        block(static_cast<int>(first), static_cast<int>(last));
    }
}

}  // namespace tarvelin
