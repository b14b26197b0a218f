#include "database/count_time_limits.h"

#include <algorithm>

#include "base/errors.h"
#include "base/operator.h"
#include "base/program_data.h"
#include "base/text.h"
#include "database/special_acquisition.h"

namespace tarvelin {

namespace {

float BoxTime(const SampleRecord& s, int c, CountedBox box) {
    return box == CountedOnPeak   ? s.LastOnCountTime[c]
           : box == CountedHiPeak ? s.LastHiCountTime[c]
                                  : s.LastLoCountTime[c];
}

}  // namespace

std::int16_t VolatileCountIntervals() {
    const std::int16_t n = SpecialAcquisition.VolatileCountIntervals;
    return n > 0 ? n : 5;
}

CountedTime CountOf(const SampleRecord& s, int c, CountedBox box, bool unknown, bool alternating,
                    bool selfCalibration) {
    const bool fixed = s.Motor[c] == 0;
    const float time = BoxTime(s, c, box);
    const float factor = s.LastCountFactor[c];
    if (selfCalibration && unknown && box == CountedOnPeak)
        return {(fixed ? time : time * factor) / static_cast<float>(VolatileCountIntervals()), false};
    if (fixed || (unknown && !alternating)) return {time * factor, true};
    return {time, false};
}

std::optional<CountBeyondLimit> FirstCountBeyondLimit(const SampleRecord& s, const CountLimitQuestion& q, int first,
                                                      int last) {
    const int analysed = std::min<int>(s.AnalyzedChannelCount, MAXCHAN);
    if (first <= 0) first = 1;
    if (last <= 0 || last > analysed) last = analysed;
    const bool unknown = q.Type == 2;
    const float most = ProgramData.MaximumCountTime;
    for (int c = first; c <= last; ++c) {
        const bool fixed = s.Motor[c] == 0;
        if (q.AsStarted && (AcquisitionDisabled(s, c) || (!fixed && s.IntegratedIntensitiesUseIntegratedFlag[c])))
            continue;
        const bool selfCalibration =
            q.AsStarted && SpecialAcquisition.SelfCalibrationVolatileFlag && (fixed || s.Order[c] == 1);
        const bool offPeaks = !fixed && !(q.AsStarted && s.BackgroundType[c] == 1);
        for (const CountedBox box : {CountedOnPeak, CountedHiPeak, CountedLoPeak}) {
            if (box != CountedOnPeak && !offPeaks) continue;
            const CountedTime count = CountOf(s, c, box, unknown, q.Alternating, selfCalibration);
            if (count.Counted <= most) continue;
            return CountBeyondLimit{c,
                                    box,
                                    q.Type,
                                    fixed,
                                    BoxTime(s, c, box),
                                    count.FactorApplied ? s.LastCountFactor[c] : 1.0f,
                                    count.FactorApplied,
                                    count.Counted};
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
