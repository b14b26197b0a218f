#include "database/count_time_limits.h"

#include <algorithm>

#include "base/errors.h"
#include "base/operator.h"
#include "base/program_data.h"
#include "base/text.h"
#include "database/special_acquisition.h"

namespace tarvelin {

namespace {

std::int16_t SelfCalibrationIntervals() {
    const std::int16_t n = SpecialAcquisition.VolatileCountIntervals;
    return n > 0 ? n : 5;
}

}  // namespace

std::optional<CountBeyondLimit> FirstCountBeyondLimit(const SampleRecord& s, const CountLimitQuestion& q, int first,
                                                      int last) {
    const int analysed = std::min<int>(s.AnalyzedChannelCount, MAXCHAN);
    if (first <= 0) first = 1;
    if (last <= 0 || last > analysed) last = analysed;
    const bool unknown = q.Type == 2;
    const float most = ProgramData.MaximumCountTime;
    for (int c = first; c <= last; ++c) {
        const bool fixed = s.Motor[c] == 0;
        if (q.AsStarted && (s.DisableAcqFlag[c] == 1 || (!fixed && s.IntegratedIntensitiesUseIntegratedFlag[c])))
            continue;
        // A fixed spectrometer counts every sample by its factor; a tunable
        // one counts only unknowns by it, each cycle at the base time when
        // they alternate.
        const bool factored = fixed || (unknown && !q.Alternating);
        const bool selfCalibration =
            q.AsStarted && unknown && SpecialAcquisition.SelfCalibrationVolatileFlag && (fixed || s.Order[c] == 1);
        const bool offPeaks = !fixed && !(q.AsStarted && s.BackgroundType[c] == 1);
        const float factor = s.LastCountFactor[c];
        for (const CountedBox box : {CountedOnPeak, CountedHiPeak, CountedLoPeak}) {
            if (box != CountedOnPeak && !offPeaks) continue;
            const float time = box == CountedOnPeak ? s.LastOnCountTime[c]
                               : box == CountedHiPeak ? s.LastHiCountTime[c]
                                                      : s.LastLoCountTime[c];
            bool applied = factored;
            float counted = applied ? time * factor : time;
            if (selfCalibration && box == CountedOnPeak) {
                // The self calibration's first count is split into intervals;
                // a fixed one leaves its factor out.
                if (fixed) applied = false;
                counted = (fixed ? time : time * factor) / static_cast<float>(SelfCalibrationIntervals());
            }
            if (counted <= most) continue;
            return CountBeyondLimit{c, box, q.Type, fixed, time, applied ? factor : 1.0f, applied, counted};
        }
    }
    return std::nullopt;
}

std::string CountBeyondLimitText(const SampleRecord& s, const CountBeyondLimit& n) {
    std::string text = Trim(s.Symbol[n.Channel] + " " + s.Xray[n.Channel]) + " " +
                       std::string(kCountedBoxCaptions[static_cast<std::size_t>(n.Box)]) + " " + StrPlain(n.Time) +
                       " s";
    if (n.FactorApplied)
        text += " times the " + std::string(kCountFactorCaption) + " " + StrPlain(n.Factor) + " is " +
                StrPlain(n.Counted) + " s,";
    else if (n.Counted != n.Time)
        text += " counts " + StrPlain(n.Counted) + " s,";
    text += " more than the interface counts (at most " + StrPlain(ProgramData.MaximumCountTime) + " s) when " +
            (n.Type == 1 ? "a standard" : "an unknown") + " is acquired";
    if (n.Type == 1 && n.FactorApplied) text += " on its fixed spectrometer";
    return text;
}

void CheckNextStartCounts(std::string_view title, const SampleRecord& sample, bool alternating, int first, int last) {
    for (const std::int16_t type : {std::int16_t{1}, std::int16_t{2}}) {
        const auto beyond = FirstCountBeyondLimit(sample, {type, alternating, false}, first, last);
        if (beyond) Fail(title, CountBeyondLimitText(sample, *beyond), MsgBoxStyle::Exclamation);
    }
}

}  // namespace tarvelin
