/*
 * Finds the first channel that matches a symbol and, depending on the function, its xray, motor
 * and crystal. The IPOS functions choose the range and the test, and FirstChannel scans upwards
 * under the caller's name. Channels count from 1, so 0 means no match and has to be tested before
 * it is used as an index.
 */
#include "base/channel_search.h"

#include "base/config_tables.h"
#include "base/errors.h"
#include "base/globals.h"
#include "base/program_data.h"
#include "base/settings.h"
#include "base/text.h"

namespace tarvelin {

namespace {

bool SameChannel(const SampleRecord& s, int i, std::string_view symbol, std::string_view xray, int motor,
                 std::string_view crystal) {
    return MiscStringsAreSame(s.Symbol[i], symbol) && MiscStringsAreSame(s.Xray[i], xray) && s.Motor[i] == motor &&
           MiscStringsAreSame(s.Crystal[i], crystal);
}

// Motor and crystal are left out, so the same line on another spectrometer counts as a match.
bool ChannelSearchSameLine(const SampleRecord& s, int i, std::string_view symbol, std::string_view xray) {
    return MiscStringsAreSame(s.Symbol[i], symbol) && MiscStringsAreSame(s.Xray[i], xray);
}

// A range whose end lies before its start gives 0. The lambda spells out its return type because
// its two returns differ in type.
template <class Match>
std::int16_t FirstChannel(const char* title, int from, int to, Match match) {
    return RunTimeGuard(title, [&]() -> std::int16_t {
        for (int i = from; i <= to; ++i)
            if (match(i)) return CheckedInt16(i);
        return 0;
    });
}

}  // namespace

// A k of 0, the result of a search without a match, gives 0 again instead of being used as an
// index.
std::int16_t IPOS5(bool allChannels, int k, const SampleRecord& a, const SampleRecord& b) {
    if (k <= 0) return 0;
    const int last = allChannels ? b.ChannelCount : b.AnalyzedChannelCount;
    return FirstChannel("IPOS5", 1, last, [&](int i) {
        return SameChannel(b, i, a.Symbol[k], a.Xray[k], a.Motor[k], a.Crystal[k]);
    });
}

// The analysis record holds no channel count, so all MAXCHAN places are searched.
std::int16_t IPOS6(int k, const SampleRecord& sample, const AnalysisRecord& analysis) {
    if (k <= 0) return 0;
    return FirstChannel("IPOS6", 1, MAXCHAN, [&](int i) {
        return MiscStringsAreSame(analysis.Symbols[i], sample.Symbol[k]) &&
               MiscStringsAreSame(analysis.Xrays[i], sample.Xray[k]) && analysis.Motors[i] == sample.Motor[k] &&
               MiscStringsAreSame(analysis.Crystals[i], sample.Crystal[k]);
    });
}

// Passing the last match plus 1 as start finds the next channel of the same line.
std::int16_t IPOS7(int start, std::string_view symbol, std::string_view xray, const SampleRecord& sample) {
    return FirstChannel("IPOS7", start, sample.AnalyzedChannelCount,
                        [&](int i) { return ChannelSearchSameLine(sample, i, symbol, xray); });
}

// Looks only at the channels before n, so a result above 0 means the line already occurs earlier;
// for n = 1 the range is empty.
std::int16_t IPOS8(int n, std::string_view symbol, std::string_view xray, const SampleRecord& sample) {
    return FirstChannel("IPOS8", 1, n - 1, [&](int i) { return ChannelSearchSameLine(sample, i, symbol, xray); });
}

// The xray is not compared, and channels with DisableQuantFlag set are passed over.
std::int16_t IPOS9(std::string_view symbol, const SampleRecord& sample) {
    return FirstChannel("IPOS9", 1, sample.ChannelCount, [&](int i) {
        return MiscStringsAreSame(sample.Symbol[i], symbol) && sample.DisableQuantFlag[i] == 0;
    });
}

std::int16_t IPOS10(std::string_view symbol, std::string_view xray, const SampleRecord& sample) {
    return FirstChannel("IPOS10", 1, sample.ChannelCount,
                        [&](int i) { return ChannelSearchSameLine(sample, i, symbol, xray); });
}

// The numbers are turned into names first, because the sample stores names. A motor of 0 stands
// for a fixed spectrometer.
std::int16_t IPOS12(std::string_view symbol, int xrayNumber, int motor, int crystalNumber,
                    const SampleRecord& sample) {
    const std::string xray = RunTimeGuard("IPOS12", [&] { return Vocabularies.XrayNames[xrayNumber]; });
    if (motor != 0) {
        // The crystal table lists the fixed spectrometers first: with 3 of them, motor 2 is row 5.
        const std::string crystal = RunTimeGuard(
            "IPOS12", [&] { return Tables.CrystalNames[Settings.NumberOfFixedSpecs + motor][crystalNumber]; });
        return FirstChannel("IPOS12", 1, sample.AnalyzedChannelCount,
                            [&](int i) { return SameChannel(sample, i, symbol, xray, motor, crystal); });
    }
    const std::int16_t chan = FirstChannel("IPOS12", 1, sample.AnalyzedChannelCount, [&](int i) {
        return sample.Motor[i] == 0 && ChannelSearchSameLine(sample, i, symbol, xray);
    });
    // A missing fixed channel is an error, while a missing one on a motor just returns 0.
    if (chan == 0) {
        MessageText = "Could not match fixed symbol and xray (" + std::string(symbol) + " " + xray +
                      ") to channel number";
        Fail("IPOS12", MessageText);
    }
    return chan;
}

}  // namespace tarvelin
