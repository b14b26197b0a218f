#include "base/sample_conditions.h"

#include "base/quantity_ranges.h"
#include "base/text.h"

namespace tarvelin {

void SampleConditionsToChannels(SampleRecord& sample) {
    if (sample.CombinedConditionsFlag) return;
    for (int chan = 1; chan <= sample.AnalyzedChannelCount && chan <= MAXCHAN; ++chan)
        CopyChannelConditions(sample, 0, sample, chan);
}

std::string SampleConditionsDisagreement(const SampleRecord& sample) {
    if (sample.CombinedConditionsFlag) return {};
    const auto number = [](float v) { return StrNoBlank(v); };
    for (int chan = 1; chan <= sample.AnalyzedChannelCount && chan <= MAXCHAN; ++chan) {
        std::string what, channel, own;
        const auto differs = [&](float c, float h, const char* name) {
            if (!what.empty() || c == h) return;
            what = name;
            channel = number(c);
            own = number(h);
        };
        differs(sample.KiloVoltsArray[chan], sample.KiloVolts, "kilovolts");
        differs(sample.BeamCurrentArray[chan], sample.BeamCurrents, "beam current");
        differs(sample.TakeOffArray[chan], sample.TakeOffs, "take-off");
        differs(sample.BeamSizeArray[chan], sample.BeamSizes, "beam size");
        if (what.empty() && sample.ColumnConditionMethodArray[chan] != sample.ColumnConditionMethods) {
            what = "column condition method";
            channel = std::to_string(sample.ColumnConditionMethodArray[chan]);
            own = std::to_string(sample.ColumnConditionMethods);
        }
        if (what.empty() &&
            !MiscStringsAreSame(sample.ColumnConditionStringArray[chan], sample.ColumnConditionStrings)) {
            what = "column condition";
            channel = "\"" + Trim(sample.ColumnConditionStringArray[chan]) + "\"";
            own = "\"" + Trim(sample.ColumnConditionStrings) + "\"";
        }
        if (!what.empty())
            return "channel " + std::to_string(chan) + " (" + Trim(sample.Symbol[chan]) + " " +
                   Trim(sample.Xray[chan]) + ") " + what + " " + channel + ", sample " + own;
    }
    return {};
}

std::string SampleConditionsUnsendable(const SampleRecord& sample) {
    if (!sample.CombinedConditionsFlag) {
        const std::string text =
            ConditionsUnsendable(sample.TakeOffs, sample.KiloVolts, sample.BeamCurrents, sample.BeamSizes);
        return text.empty() ? text : "holds " + text;
    }
    for (int chan = 1; chan <= sample.AnalyzedChannelCount && chan <= MAXCHAN; ++chan) {
        if (sample.Motor[chan] <= 0 || sample.DisableAcqFlag[chan] == 1) continue;
        const std::string text = ConditionsUnsendable(sample.TakeOffArray[chan], sample.KiloVoltsArray[chan],
                                                      sample.BeamCurrentArray[chan], sample.BeamSizeArray[chan]);
        if (!text.empty())
            return "channel " + std::to_string(chan) + " (" + Trim(sample.Symbol[chan]) + " " +
                   Trim(sample.Xray[chan]) + ") holds " + text;
    }
    return {};
}

}  // namespace tarvelin
