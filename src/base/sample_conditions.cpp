/*
 * Copies a sample's own conditions to its channels and checks that they agree, converts beam
 * currents to and from instrument readings, and picks the beam a data line's rates are normalised
 * by. The conversions go through BeamUnitFactor, so a zero setting acts as 1 in both directions.
 * For a line's beam, SampleLineBeam takes the reading if SampleLineBeamRead finds one on the line,
 * and otherwise asks SampleSetBeamStandsIn, which in count-rate units looks at the sample's good
 * lines. CombinedConditionsFlag decides whether the header's fields or the channel arrays are
 * used.
 */
#include "base/sample_conditions.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "base/program_data.h"
#include "base/quantity_ranges.h"
#include "base/settings.h"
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
        // Keeps the first mismatch only, since later calls return once what is set. The comparison
        // is exact, so currents of 25 and 25.00001 disagree.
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

float BeamUnitFactor(float setting) { return setting == 0 ? 1.0f : setting; }

float BeamUnitFactor() { return BeamUnitFactor(Settings.FaradayCountsToCurrentFactor); }

float BeamCurrentOfReading(float reading, float setting) { return reading / BeamUnitFactor(setting); }

float BeamReadingOfCurrent(float current, float setting) { return current * BeamUnitFactor(setting); }

float BeamCurrentOfReading(float reading) { return BeamCurrentOfReading(reading, Settings.FaradayCountsToCurrentFactor); }

float BeamReadingOfCurrent(float current) { return BeamReadingOfCurrent(current, Settings.FaradayCountsToCurrentFactor); }

// Multiplying back after the division can round to a neighbouring float, so saving an untouched
// current could alter the stored value. With a factor of 2, a stored 60 gives 30: a current still
// at 30 keeps the 60, while one changed to 25 stores 50.
float BeamReadingToStore(float current, float stored, float setting) {
    // Bit for bit, as the file holds it: equal as numbers is not enough
    // (0 and -0).
    if (std::bit_cast<std::uint32_t>(BeamCurrentOfReading(stored, setting)) == std::bit_cast<std::uint32_t>(current))
        return stored;
    return BeamReadingOfCurrent(current, setting);
}

float BeamReadingToStore(float current, float stored) {
    return BeamReadingToStore(current, stored, Settings.FaradayCountsToCurrentFactor);
}

bool HasBeamReading(float beam) { return std::isfinite(beam) && beam > 0; }

bool SampleLineBeamRead(const SampleRecord& sample, int line) {
    const auto& s = sample;
    if (!s.CombinedConditionsFlag) return HasBeamReading(s.OnBeamCount[line]);
    for (int i = 1; i <= s.AnalyzedChannelCount; ++i)
        if (!AcquisitionDisabled(s, i) && HasBeamReading(s.OnBeamCountsArray[line][i])) return true;
    return false;
}

bool BeamReadingsAreCountRates() { return ProgramData.FaradayCurrentUnits == "cps"; }

SampleBeamReadings SampleBeamsRead(const SampleRecord& sample) {
    SampleBeamReadings r;
    for (int line = 1; line <= sample.DataRows && line <= MAXROW; ++line) {
        // A line with status 0 is left out, so a reading on it counts for nothing; with no good
        // line both flags stay false.
        if (sample.Status[line] == 0) continue;
        (SampleLineBeamRead(sample, line) ? r.Read : r.NotRead) = true;
    }
    return r;
}

bool SampleSetBeamStandsIn(const SampleRecord& sample) {
    // In count rates, one good line with a reading bars the set current for the others: dividing
    // some lines by 5000 cps and others by 25 nA would make their rates incomparable.
    return !BeamReadingsAreCountRates() || !SampleBeamsRead(sample).Read;
}

float SampleLineBeam(const SampleRecord& sample, int line, int chan) {
    const auto& s = sample;
    const float reading = s.CombinedConditionsFlag ? s.OnBeamCountsArray[line][chan] : s.OnBeamCount[line];
    // In a combined-conditions sample one enabled channel with a beam makes the whole line read.
    // With 30 on channel 1 and 0 on channel 2, channel 2 gets its 0 here, not its set current.
    if (SampleLineBeamRead(s, line)) return reading;
    if (!SampleSetBeamStandsIn(s)) return reading;
    const float set = s.CombinedConditionsFlag ? s.BeamCurrentArray[chan] : s.BeamCurrents;
    return HasBeamReading(set) ? set : reading;
}

float SampleMeanLineBeam(const SampleRecord& sample, int chan) {
    float sum = 0;
    int good = 0;
    for (int line = 1; line <= sample.DataRows; ++line)
        if (sample.Status[line] != 0) {
            // An unread line enters with whatever SampleLineBeam gives it: in nanoamperes, a
            // reading of 20 and an unread line with a set current of 30 average 25.
            sum += SampleLineBeam(sample, line, chan);
            ++good;
        }
    return good > 0 ? sum / static_cast<float>(good) : 0.0f;
}

std::string SampleConditionsUnsendable(const SampleRecord& sample, const PerChannel<bool>& sent) {
    if (!sample.CombinedConditionsFlag) {
        const std::string text =
            ConditionsUnsendable(sample.TakeOffs, sample.KiloVolts, sample.BeamCurrents, sample.BeamSizes);
        return text.empty() ? text : "holds " + text;
    }
    for (int chan = 1; chan <= sample.AnalyzedChannelCount && chan <= MAXCHAN; ++chan) {
        // A channel not in sent is passed over unchecked, so an impossible condition there is not
        // reported.
        if (!sent[chan]) continue;
        const std::string text = ConditionsUnsendable(sample.TakeOffArray[chan], sample.KiloVoltsArray[chan],
                                                      sample.BeamCurrentArray[chan], sample.BeamSizeArray[chan]);
        if (!text.empty())
            return "channel " + std::to_string(chan) + " (" + Trim(sample.Symbol[chan]) + " " +
                   Trim(sample.Xray[chan]) + ") holds " + text;
    }
    return {};
}

}  // namespace tarvelin
