/*
 * Works out how many seconds a single count would ask of the interface's counter and reports the
 * first one outside the limits in ProgramData. FirstCountBeyondLimit walks channels, then boxes,
 * then interval splits, gets each figure from CountOf, and hands back a CountBeyondLimit that
 * CountBeyondLimitText turns into a sentence. The two Check functions ask this for a standard and
 * then for an unknown, and pass a refusal to Fail. The interval count and the volatile flags come
 * from the global SpecialAcquisition and the pending setups from RunOptions, so an answer holds
 * only while those stay as they are.
 */
#include "database/count_time_limits.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "base/errors.h"
#include "base/operator.h"
#include "base/program_data.h"
#include "base/text.h"
#include "database/file_setups.h"
#include "database/position_samples.h"
#include "database/sample_rows.h"
#include "database/sample_setups.h"
#include "database/special_acquisition.h"

namespace tarvelin {

namespace {

float BoxTime(const SampleRecord& s, int c, CountedBox box) {
    return box == CountedOnPeak   ? s.LastOnCountTime[c]
           : box == CountedHiPeak ? s.LastHiCountTime[c]
                                  : s.LastLoCountTime[c];
}

}  // namespace

// Zero or a negative setting becomes 5, so CountOf can divide by the result without a zero check
// of its own.
std::int16_t VolatileCountIntervals() {
    const std::int16_t n = SpecialAcquisition.VolatileCountIntervals;
    return n > 0 ? n : 5;
}

namespace {

// The range test must come first, because Motor and Order are indexed by c right after it. Whether
// the sample counts as an unknown is passed in, not read from the sample, so that a caller can ask
// about a start of either type.
CountSplit SplitAsStarted(const SampleRecord& s, int c, CountedBox box, bool unknown) {
    if (c < 1 || c > MAXCHAN) return CountSplit::Whole;
    const bool first = s.Motor[c] == 0 || s.Order[c] == 1;
    return unknown && SpecialAcquisition.SelfCalibrationVolatileFlag && first && box == CountedOnPeak
               ? CountSplit::SelfCalibration
               : CountSplit::Whole;
}

}  // namespace

CountSplit StartedSplit(const SampleRecord& s, int c, CountedBox box) {
    return SplitAsStarted(s, c, box, s.Types == 2);
}

// With 60 s, a factor of 2 and 5 intervals, an unknown's on-peak count is 60 * 2 / 5 = 24 s in an
// assigned calibration, and also in a self calibration on a tunable spectrometer. On a fixed one
// the self calibration gives 60 / 5 = 12 s and reports the factor as not applied. A split given
// with an off-peak box or a standard has no effect: the count falls through to the whole-count
// rules.
CountedTime CountOf(const SampleRecord& s, int c, CountedBox box, bool unknown, bool alternating, CountSplit split) {
    const bool fixed = s.Motor[c] == 0;
    const float time = BoxTime(s, c, box);
    const float factor = s.LastCountFactor[c];
    const auto intervals = static_cast<float>(VolatileCountIntervals());
    if (unknown && box == CountedOnPeak) {
        if (split == CountSplit::AssignedCalibration) return {time * factor / intervals, true};
        if (split == CountSplit::SelfCalibration)
            return fixed ? CountedTime{time / intervals, false} : CountedTime{time * factor / intervals, true};
    }
    // A fixed spectrometer takes the factor for standards too. With 60 s and a factor of 2, a
    // tunable channel counts 120 s for an unknown, but 60 s for a standard or an alternating
    // unknown.
    if (fixed || (unknown && !alternating)) return {time * factor, true};
    return {time, false};
}

// This form can ask for a whole count or a self calibration, not for an assigned one. CountSplit
// is a scoped enum and does not convert to bool, so the two overloads cannot be confused.
CountedTime CountOf(const SampleRecord& s, int c, CountedBox box, bool unknown, bool alternating,
                    bool selfCalibration) {
    return CountOf(s, c, box, unknown, alternating, selfCalibration ? CountSplit::SelfCalibration : CountSplit::Whole);
}

// A NaN fails both comparisons and so is not counted.
bool InterfaceCounts(float seconds) {
    // As the interface's counter compares them, in single precision.
    return seconds >= ProgramData.MinimumCountTime && seconds <= ProgramData.MaximumCountTime;
}

std::string InterfaceCountsLimitText(bool below) {
    return below ? "less than the interface counts (at least " + StrPlain(ProgramData.MinimumCountTime) + " s)"
                 : "more than the interface counts (at most " + StrPlain(ProgramData.MaximumCountTime) + " s)";
}

std::optional<CountBeyondLimit> FirstCountBeyondLimit(const SampleRecord& s, const CountLimitQuestion& q, int first,
                                                      int last) {
    // The count is capped at MAXCHAN because it bounds the index into the channel arrays. With no
    // analysed channels the loop below does not run and the answer is none.
    const int analysed = std::min<int>(s.AnalyzedChannelCount, MAXCHAN);
    if (first <= 0) first = 1;
    // With 8 analysed channels, 0 and 0 become 1 to 8, 3 and 3 ask about channel 3 alone, and a
    // last of 12 is drawn back to 8.
    if (last <= 0 || last > analysed) last = analysed;
    // An assigned calibration is held to the unknown's rules whatever Type says.
    const bool unknown = q.Type == 2 || q.AssignedCalibration;
    const auto& special = SpecialAcquisition;
    for (int c = first; c <= last; ++c) {
        const bool fixed = s.Motor[c] == 0;
        if (q.Counted && !(*q.Counted)[c]) continue;
        // The splits this channel's counts may be taken in.
        const bool manBackground = s.BackgroundType[c] == 1;
        // A MAN channel loses its off-peaks only for a sample as started. For later samples they
        // are still asked about, since the background type may have changed by then.
        const bool offPeaks = !fixed && !q.AssignedCalibration && !(q.AsStarted && manBackground);
        for (const CountedBox box : {CountedOnPeak, CountedHiPeak, CountedLoPeak}) {
            if (box != CountedOnPeak && !offPeaks) continue;
            std::vector<CountSplit> splits;
            if (q.AssignedCalibration) {
                splits = {CountSplit::AssignedCalibration};
            } else if (q.AsStarted) {
                splits = {SplitAsStarted(s, c, box, unknown)};
            } else {
                // The whole count is tried first, so it is the one reported when several fail.
                // Each split needs its own test: with limits of 0.1 and 600 s and 5 intervals, 0.4
                // s passes whole but gives 0.08 s per interval, while 700 s fails whole although
                // 140 s would pass.
                splits = {CountSplit::Whole};
                if (unknown && special.SelfCalibrationVolatileFlag) splits.push_back(CountSplit::SelfCalibration);
                if (unknown && special.AssignedCalibrationVolatileFlag)
                    splits.push_back(CountSplit::AssignedCalibration);
            }
            for (const CountSplit split : splits) {
                const bool divided = split != CountSplit::Whole && unknown && box == CountedOnPeak;
                // Off-peak boxes are not divided, and their Whole entry has already asked the same
                // question.
                if (split != CountSplit::Whole && !divided) continue;
                const CountedTime count = CountOf(s, c, box, unknown, q.Alternating, split);
                // NaN compares false with both limits. Without the explicit test it would be
                // described as too long.
                const bool below = count.Counted < ProgramData.MinimumCountTime || std::isnan(count.Counted);
                // A MAN background's off-peak time counts nothing: only a
                // start that counts it holds it to the least.
                if (below && box != CountedOnPeak && manBackground) continue;
                if (InterfaceCounts(count.Counted)) continue;
                // The values are matched to the fields by position, so a change to the order of
                // CountBeyondLimit's members must be repeated here.
                return CountBeyondLimit{c,
                                        box,
                                        q.Type,
                                        fixed,
                                        BoxTime(s, c, box),
                                        count.FactorApplied ? s.LastCountFactor[c] : 1.0f,
                                        count.FactorApplied,
                                        count.Counted,
                                        below,
                                        divided ? VolatileCountIntervals() : std::int16_t{0}};
            }
        }
    }
    return std::nullopt;
}

// The symbol and line are read from the sample, so it must be the one the count was found in. A
// 400 s on-peak time with a factor of 2 and a limit of 600 s reads "Fe ka On-Peak count time 400 s
// times the Unknown count factor 2 is 800 s, more than the interface counts (at most 600 s) when
// an unknown is acquired".
std::string CountBeyondLimitText(const SampleRecord& s, const CountBeyondLimit& n) {
    // The box's value is the index of its caption, so CountedBox and kCountedBoxCaptions must keep
    // the same order.
    std::string text = Trim(s.Symbol[n.Channel] + " " + s.Xray[n.Channel]) + " " +
                       std::string(kCountedBoxCaptions[static_cast<std::size_t>(n.Box)]) + " " + StrPlain(n.Time) +
                       " s";
    if (n.FactorApplied) text += " times the " + std::string(kCountFactorCaption) + " " + StrPlain(n.Factor);
    // Intervals are tested before the factor because a divided count may carry both.
    if (n.Intervals > 0)
        text += " counts " + StrPlain(n.Counted) + " s in each of " + std::to_string(n.Intervals) + " intervals,";
    else if (n.FactorApplied)
        text += " is " + StrPlain(n.Counted) + " s,";
    else if (n.Counted != n.Time)
        text += " counts " + StrPlain(n.Counted) + " s,";
    text += " " + InterfaceCountsLimitText(n.Below);
    text += std::string(" when ") + (n.Type == 1 ? "a standard" : "an unknown") + " is acquired";
    if (n.Type == 1 && n.FactorApplied) text += " on its fixed spectrometer";
    return text;
}

namespace {

// The first refusal CheckNextStartCounts would give, empty when none.
std::string NextStartRefusal(const SampleRecord& sample, bool alternating) {
    // The text is returned, not raised, so that CheckPendingSetupCounts can put the setup's name
    // in front of it.
    for (const std::int16_t type : {std::int16_t{1}, std::int16_t{2}}) {
        const auto beyond = FirstCountBeyondLimit(sample, {type, alternating, false});
        if (beyond) return CountBeyondLimitText(sample, *beyond);
    }
    return {};
}

}  // namespace

void CheckNextStartCounts(std::string_view title, const SampleRecord& sample, bool alternating, int first, int last) {
    // Neither type covers the other. With a limit of 600 s on a tunable channel, 400 s and a
    // factor of 2 pass as a standard but not as an unknown (800 s), while 700 s and a factor of
    // 0.5 fail only as a standard.
    for (const std::int16_t type : {std::int16_t{1}, std::int16_t{2}}) {
        const auto beyond = FirstCountBeyondLimit(sample, {type, alternating, false}, first, last);
        if (beyond) Fail(title, CountBeyondLimitText(sample, *beyond), MsgBoxStyle::Exclamation);
    }
}

void CheckPendingSetupCounts(std::string_view title, bool alternating) {
    const RunOptionSet& o = RunOptions;
    // One record serves every setup in turn, so each load must be followed by its check before the
    // next load.
    auto setup = std::make_unique<SampleRecord>();
    const auto check = [&](const std::string& named) {
        const std::string refusal = NextStartRefusal(*setup, alternating);
        if (!refusal.empty()) Fail(title, named + ": " + refusal, MsgBoxStyle::Exclamation);
    };
    const auto sampleSetup = [&](const std::string& kind, std::int16_t row) {
        // A row of 0 or less means no setup is chosen, which lets callers pass unused entries
        // without testing them.
        if (row <= 0) return;
        std::string description;
        DataSampleSetup(1, row, description, *setup);
        check(kind + " " + SampleGetString(row));
    };
    sampleSetup("Sample setup", o.SetupNumber);
    // The loop is bounded by the list's size as well as the count, so a count larger than the list
    // does not read past its end.
    for (int k = 0; k < o.MultipleSetupCount && k < static_cast<int>(o.MultipleSetupNumbers.size()); ++k)
        sampleSetup("Multiple setup", o.MultipleSetupNumbers[static_cast<std::size_t>(k)]);
    const auto fileSetup = [&](const std::string& prefix, const std::string& file, std::int16_t row) {
        // An empty name means no file setup was chosen. The user and title that the load fills in
        // are not used.
        if (file.empty()) return;
        std::string user, fileTitle;
        DataFileSetupLoad(file, user, fileTitle, row, *setup);
        check(prefix + "File setup " + file + " (" + StrNoBlank(static_cast<int>(row)) + ")");
    };
    fileSetup("", o.FileSetupName, o.FileSetupNumber);
    // The setups the Automate window assigned to position samples make the
    // automation's new samples.
    for (const PositionSampleRecord& p : PositionSamplesWithSetups()) {
        const std::string prefix = "Position sample " + Trim(p.Names) + ", ";
        // Puts the position sample's name ahead of the kind, so a refusal tells which assignment
        // it comes from as well as which setup.
        const auto assigned = [&](std::string_view kind, std::int16_t row) {
            sampleSetup(prefix + std::string(kind), row);
        };
        assigned("sample setup", p.SetupNumbers);
        for (const std::int16_t row : p.MultipleSetupNumbers) assigned("multiple setup", row);
        fileSetup(prefix, p.FileSetupNames, p.FileSetupNumbers);
    }
}

}  // namespace tarvelin
