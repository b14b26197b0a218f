/*
 * Supplies the text reports with a sample's label, its conditions line and the channel range of
 * one printed block. The first two return text; the range goes back through two reference
 * arguments. A caller prints wide tables by asking for block 1, 2, 3 and so on, until first lies
 * beyond last.
 */
#include "reports/type_helpers.h"

#include <algorithm>

#include "shell/errors.h"
#include "shell/format_strings.h"
#include "shell/settings.h"
#include "shell/text.h"

namespace tarvelin {

std::string TypeLoadString(const SampleRecord& sample) {
    try {
        return RunTimeGuard("TypeLoadString", [&]() -> std::string {
            // A combined sample's name lists the samples it was built from.
            if (sample.CombinedSampleFlag) return sample.Names;
            const std::string number = FormatText(StrNoBlank(static_cast<int>(sample.Numbers)), FmtA4);
            // Tested before the type, so a sample with a set of 0 or less is labelled St without a
            // set, whatever its type.
            if (sample.Sets <= 0) return "St " + number + " " + sample.Names;
            switch (sample.Types) {
                case 1:
                    return "St " + number + " Set " + FormatText(StrNoBlank(static_cast<int>(sample.Sets)), FmtA3) +
                           " " + sample.Names;
                case 2:
                    return "Un " + number + " " + sample.Names;
                case 3:
                    return "Wa " + number + " " + sample.Names;
                default:
                    return {};
            }
        });
    } catch (const Abort&) {
        // The label only decorates a message: after the box, the caller
        // goes on with an empty one.
        return {};
    }
}

std::string TypeLoadDescription(const SampleRecord& sample) {
    return RunTimeGuard("TypeLoadDescription", [&] {
        std::string text;
        if (sample.ColumnConditionMethods == 0) {
            text = "TakeOff = " + StrNoBlank(sample.TakeOffs) + "   KiloVolts = " + StrNoBlank(sample.KiloVolts) +
                   "    Beam Current = " + StrNoBlank(sample.BeamCurrents) + "   Beam Size = " + StrNoBlank(sample.BeamSizes);
        } else {
            text = "Column Condition Method = " + StrNoBlank(static_cast<int>(sample.ColumnConditionMethods)) +
                   "   Column Condition = " + sample.ColumnConditionStrings;
        }
        return text + "\r\n" + sample.Descriptions;
    });
}

// Kind 1 covers the analysed channels, kind 3 the channels after them, and other kinds both
// together. With 19 channels at 8 a block, block 3 gives 17 to 19 and block 4 gives 25 to 19,
// which is empty.
void TypeGetRange(int kind, int block, std::int16_t& first, std::int16_t& last, const SampleRecord& sample) {
    RunTimeGuard("TypeGetRange", [&] {
        const int width = sample.Types == 3 ? 4 : 8;
        const int analysed = sample.AnalyzedChannelCount, all = sample.ChannelCount;
        const int end = kind == 1 ? analysed : all;
        if (block < 1) ThrowRunTimeError(kSubscriptOutOfRange);
        int from = 0, to = 0;
        if (Settings.ExtendedFormat) {
            // Extended format puts everything in block 1; a later block starts past the last
            // channel and so comes out empty.
            from = block == 1 ? (kind == 3 ? analysed + 1 : 1) : all + 1;
            to = end;
        } else if (kind == 3) {
            // Later blocks continue from the caller's last, so they must be asked for in order
            // with the same variable. With 5 analysed channels of 15 and a width of 8, block 1 is
            // 6 to 13 and block 2 is 14 to 15.
            from = block == 1 ? analysed + 1 : last + 1;
            to = std::min(from + width - 1, all);
        } else {
            from = width * (block - 1) + 1;
            to = std::min(width * block, end);
        }
        first = CheckedInt16(from);
        last = CheckedInt16(to);
    });
}

}  // namespace tarvelin
