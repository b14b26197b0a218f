#pragma once
// The layout every per-channel table of the log shares: a six-character row
// label, then one field per channel right-aligned in eight characters, the
// channels printed in the blocks TypeGetRange gives. Rows are built in one
// string and written with one IOWriteLog, so a printout that stops on an
// error keeps the rows it wrote.

#include <cstdint>
#include <string>
#include <string_view>

#include "base/format_strings.h"
#include "base/log.h"
#include "base/sample_record.h"
#include "base/text.h"
#include "physics/type_helpers.h"

namespace tarvelin {

// A text right-aligned in eight characters (a longer one stays whole).
inline std::string LogField(std::string_view text) { return FormatText(text, FmtA8); }

// A number in `pattern`, right-aligned in eight. A value that is not a
// number fails with "Overflow".
inline std::string LogCell(float v, std::string_view pattern) { return FormatA8(v, pattern); }

// The heading field of a channel: symbol, a blank and the x-ray line, with
// "-D" when its acquisition is disabled.
std::string LogElementField(const SampleRecord& sample, int chan);

// The label of data line `line`: its number right-aligned in five, "G" for a
// good line (status nonzero), "B" for a status other than -1.
std::string LogLineLabel(const SampleRecord& sample, int line);

// One row: `label`, the field of each channel first..last, then `tail`.
template <class Cell>
void LogRow(std::string_view label, int first, int last, Cell&& cell, std::string_view tail = {}) {
    std::string text;
    text.reserve(label.size() + 8 * static_cast<std::size_t>(last >= first ? last - first + 1 : 0) + tail.size());
    text += label;
    for (int chan = first; chan <= last; ++chan) text += cell(chan);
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
