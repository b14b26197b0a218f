/*
 * Builds the label and description text of a sample, works out which channels a printout block
 * covers, and scales the square-root row of an average into a counting sigma. The description
 * starts from the label and adds conditions to it. The range function is called block by block,
 * and for one kind its output from the previous call is also its input. The sigma adjustment
 * changes an already filled record in place, so it must run once per record: a second call would
 * divide again.
 */
#include "physics/type_helpers.h"

#include <algorithm>
#include <cmath>

#include "base/errors.h"
#include "base/format_strings.h"
#include "base/program_data.h"
#include "base/sample_conditions.h"
#include "base/settings.h"
#include "base/text.h"

namespace tarvelin {

std::string TypeLoadString(const SampleRecord& sample) {
    try {
        return RunTimeGuard("TypeLoadString", [&]() -> std::string {
            // A combined sample's name lists the samples it was built from.
            if (sample.CombinedSampleFlag) return sample.Names;
            const std::string number = FormatText(StrNoBlank(static_cast<int>(sample.Numbers)), FmtA4);
            // This test precedes the type, so a sample of set 0 or less is labelled "St" even when
            // its type is an unknown or a wavescan.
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
        // The label can come back empty after a failure inside TypeLoadString; the description is
        // then still built from the remaining parts.
        std::string text = TypeLoadString(sample);
        if (!sample.CombinedConditionsFlag) {
            text += "\r\nTakeOff = " + Str(sample.TakeOffs) + "   KiloVolts = " + Str(sample.KiloVolts);
            if (sample.Sets > 0) {
                text += "    Beam Current = " + Str(sample.BeamCurrents) + "   Beam Size = " + Str(sample.BeamSizes);
                if (sample.ColumnConditionMethods > 0)
                    text += "\r\nColumn Condition Method Specified (" +
                            StrPlain(static_cast<int>(sample.ColumnConditionMethods)) +
                            "), Column Condition String = " + sample.ColumnConditionStrings;
            }
        }
        if (!sample.Descriptions.empty()) text += "\r\n" + sample.Descriptions;
        return text;
    });
}

void TypeGetRange(int kind, int block, std::int16_t& first, std::int16_t& last, const SampleRecord& sample) {
    RunTimeGuard("TypeGetRange", [&] {
        const int width = sample.Types == 3 ? 4 : 8;
        const int analysed = sample.AnalyzedChannelCount, all = sample.ChannelCount;
        // Only kind 1 stops at the analysed channels; kinds 2 and 3 both run to the last channel.
        const int end = kind == 1 ? analysed : all;
        if (block < 1) ThrowRunTimeError(kSubscriptOutOfRange);
        int from = 0, to = 0;
        if (Settings.ExtendedFormat) {
            // From block 2 on `from` lies past `to`, so the range is empty and a loop over the
            // blocks can stop.
            from = block == 1 ? (kind == 3 ? analysed + 1 : 1) : all + 1;
            to = end;
        } else if (kind == 3) {
            // The caller must pass the same `last` from block to block. With 5 analysed channels
            // of 20 and a width of 8, the blocks are 6..13 and 14..20, then 21..20, which is
            // empty.
            from = block == 1 ? analysed + 1 : last + 1;
            to = std::min(from + width - 1, all);
        } else {
            // With 10 analysed channels and a width of 8, kind 1 gives 1..8, then 9..10, then the
            // empty 17..10.
            from = width * (block - 1) + 1;
            to = std::min(width * block, end);
        }
        first = CheckedInt16(from);
        last = CheckedInt16(to);
    });
}

void TypeAdjustSquareRoots(int kind, AverageRecord& average, const SampleRecord& sample) {
    RunTimeGuard("TypeAdjustSquareRoots", [&] {
        const int n = sample.AnalyzedChannelCount;
        AverageRecord times;
        if (kind == 0) {
            AverageRecord low;
            MathArrayAverage(times, sample.HiCountTime, sample.DataRows, n, sample);
            MathArrayAverage(low, sample.LoCountTime, sample.DataRows, n, sample);
            for (int chan = 1; chan <= n; ++chan)
                times.Averages[chan] = (times.Averages[chan] + low.Averages[chan]) / 2;
        } else {
            // A kind other than 0, 2 or 3 uses the on-peak times.
            const ChannelByLine<float>& t =
                kind == 2 ? sample.HiCountTime : kind == 3 ? sample.LoCountTime : sample.OnCountTime;
            MathArrayAverage(times, t, sample.DataRows, n, sample);
        }
        const float nominal = ProgramData.NominalBeam;
        const bool corrected = !sample.CorrectedCounts.Empty();
        // A channel without a usable time or beam keeps its unadjusted root.
        auto root = [](double v) {
            // A negative time, or a beam whose sign differs from the nominal one, raises an error
            // here instead of writing NaN into the sigma row.
            if (v < 0 || !std::isfinite(v)) ThrowRunTimeError(kInvalidCall);
            return std::sqrt(v);
        };
        for (int chan = 1; chan <= n; ++chan) {
            // The beam the channel's rates were normalised by.
            const float beam = nominal != 0 && corrected ? SampleMeanLineBeam(sample, chan) : 0.0f;
            float& sigma = average.Sigmas[chan];
            // A mean rate of 400 arrives as 20. With a beam four times the nominal one this step
            // gives 20 / 2 = 10, and a count time of 25 then gives 10 / 5 = 2.
            if (nominal != 0 && beam != 0) sigma = static_cast<float>(sigma / root(beam / nominal));
            const float time = times.Averages[chan];
            if (time != 0) sigma = static_cast<float>(sigma / root(time));
        }
    });
}

}  // namespace tarvelin
