#include "physics/type_helpers.h"

#include <algorithm>
#include <cmath>

#include "base/errors.h"
#include "base/format_strings.h"
#include "base/number_format.h"
#include "base/program_data.h"
#include "base/settings.h"
#include "base/text.h"

namespace tarvelin {

std::string TypeLoadString(const SampleRecord& sample) {
    try {
        return RunTimeGuard("TypeLoadString", [&]() -> std::string {
            // A combined sample's name lists the samples it was built from.
            if (sample.CombinedSampleFlag) return sample.Names;
            const std::string number = FormatText(StrNoBlank(static_cast<int>(sample.Numbers)), FmtA4);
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

void TypeGetRange(int kind, int block, std::int16_t& first, std::int16_t& last, const SampleRecord& sample) {
    RunTimeGuard("TypeGetRange", [&] {
        const int width = sample.Types == 3 ? 4 : 8;
        const int analysed = sample.AnalyzedChannelCount, all = sample.ChannelCount;
        const int end = kind == 1 ? analysed : all;
        if (block < 1) ThrowRunTimeError(kSubscriptOutOfRange);
        int from = 0, to = 0;
        if (Settings.ExtendedFormat) {
            from = block == 1 ? (kind == 3 ? analysed + 1 : 1) : all + 1;
            to = end;
        } else if (kind == 3) {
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

void TypeAdjustSquareRoots(int kind, AverageRecord& average, const SampleRecord& sample) {
    RunTimeGuard("TypeAdjustSquareRoots", [&] {
        const ChannelByLine<float>& times =
            kind == 2 ? sample.HiCountTime : kind == 3 ? sample.LoCountTime : sample.OnCountTime;
        const float nominal = ProgramData.NominalBeam;
        for (int chan = 1; chan <= sample.AnalyzedChannelCount; ++chan) {
            double time = 0, beam = 0;
            int good = 0;
            for (int line = 1; line <= sample.DataRows; ++line) {
                if (sample.Status[line] == 0) continue;
                time += times[chan][line];
                beam += sample.OnBeamCountsArray[line][chan];
                ++good;
            }
            float& sigma = average.Sigmas[chan];
            if (good == 0 || time <= 0) {
                sigma = 0;
                continue;
            }
            double divisor = std::sqrt(time / good);
            if (nominal > 0) divisor *= std::sqrt(beam / good / nominal);
            sigma = divisor > 0 && std::isfinite(divisor) ? static_cast<float>(sigma / divisor) : 0.0f;
        }
    });
}

std::string AnalyzeFormatAnalysisResult(int /*line*/, int /*chan*/, float value, const AnalysisRecord& /*analysis*/,
                                        const SampleRecord& /*sample*/) {
    return RunTimeGuard("AnalyzeFormatAnalysisResult", [&] {
        if (RunOptions.UseAutomaticFormatForResultsType == 0) return MiscAutoFormat(value);
        return FormatA8(value, Fmt8d3);
    });
}

}  // namespace tarvelin
