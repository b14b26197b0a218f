/*
 * Fits how a channel's intensity changes under the beam and keeps the choice of calibration stored
 * with a run's last sample. An assigned fit loads another sample, checks that it is comparable and
 * gathers one point per data line; a self fit reads the points stored under a single data line.
 * Both end in the same straight-line fit, which writes slope and deviation into the caller's
 * sample. The all-lines fit repeats the single-line one and replaces the channel's slope with a
 * mean. The update and check procedures work on the stored sample instead, and the public
 * functions wrap the internal ones in a guard that carries their name.
 */
#include "analysis/volatile_correction.h"

#include <cmath>
#include <memory>
#include <string>
#include <string_view>

#include "base/channel_search.h"
#include "base/errors.h"
#include "base/globals.h"
#include "base/least_squares.h"
#include "base/log.h"
#include "base/run_lists.h"
#include "base/text.h"
#include "database/file_info.h"
#include "database/sample_rows.h"
#include "database/samples.h"
#include "database/volatile.h"

namespace tarvelin {

namespace {

constexpr std::string_view kVolatileCorrectionCrLf = "\r\n";
// Sample times are in days, so a difference of 0.001 day becomes 86.4 s and slopes come out per
// second.
constexpr double kSecondsPerDay = 86400;
// Run files up to this version do not record how a sample was acquired.
constexpr float kVolatileTypeVersion = 4.83f;

// Narrows to float, but turns infinity and NaN into an overflow error first, so neither reaches a
// fit point or a stored slope.
float VolatileCorrectionChecked(double v) {
    if (!std::isfinite(v)) ThrowRunTimeError(kOverflow);
    return static_cast<float>(v);
}

// The straight line ln(I) = c1 + c2 t through the points: the slope c2 and
// the mean relative deviation of the logarithms.
void FitLine(const VolatileFitPoints& fit, float& slope, float& deviation) {
    const Span1<const float> x(fit.Times), y(fit.Logarithms);
    Array1<float, MAXLEASTTERMS> c{};
    // Two terms, constant and slope. The coefficients are one-based, so the slope is c[2]. For
    // example, an intensity falling from 1000 to 900 in 60 s gives ln(0.9) / 60, a slope of about
    // -0.00176 per second. Callers come here with at least 2 points.
    std::int16_t terms = 2;
    LeastMathFit(terms, fit.PointCount(), x, y, c);
    float d = 0;
    LeastDeviation(d, fit.PointCount(), x, y, c);
    slope = VolatileCorrectionChecked(c[2]);
    deviation = VolatileCorrectionChecked(d);
}

// Only writes the log line; the caller sets the slope to 0 itself. The text in `where` has to
// bring its own leading space, because it is joined directly to the sentence.
void NoCorrectionWarning(std::string_view title, std::string_view where, const SampleRecord& s, int chan) {
    IOWriteLog("WARNING in " + std::string(title) + "- fewer than 2 usable volatile points" + std::string(where) +
               ": no volatile correction applied on " + s.Symbol[chan] + " " + s.Xray[chan] + " channel");
}

// The number, type 2 and set 1 form the key that finds the sample's row, so they must be filled in
// before the lookup. The load then overwrites the same record. Every refusal comes before the
// first point is gathered, so a refused call leaves `fit` empty.
void VolatileCorrectionCalculateFit(std::int16_t number, VolatileFitPoints& fit, int chan, SampleRecord& s) {
    constexpr std::string_view title = "VolatileCalculateFit";
    fit = {};
    auto cal = std::make_unique<SampleRecord>();
    InitSample(*cal);
    cal->Numbers = number;
    cal->Types = 2;
    cal->Sets = 1;
    const std::int16_t row = SampleGetRowOfSample(*cal);
    if (row == 0) Fail(title, "Invalid sample number");
    DataGetMDBSample(row, *cal);
    const SampleRecord& c = *cal;

    // Counts good lines of the whole sample. A good line can still lack a positive intensity on
    // this channel, which is why the usable points are counted again after the loop.
    if (c.GoodDataRows <= 1)
        Fail(title, "Element " + s.Symbol[chan] + " in " + c.Names + " has too few good data lines. " +
                        "You must have at least 2 points in the volatile element calibration sample to fit an "
                        "assigned volatile calibration.");
    if (FileInfo.RunFileVersion > kVolatileTypeVersion && c.VolatileAcquisitionTypes != 2)
        Fail(title, "The assigned volatile calibration sample was not acquired using the Assigned Calibration "
                    "Volatile Acquisition option. See the Special Options button in the Acquire! window for details.");
    // The conditions are compared for exact equality, as a decay rate measured under one beam does
    // not carry over to another.
    if (c.TakeOffs != s.TakeOffs || c.KiloVolts != s.KiloVolts || c.BeamCurrents != s.BeamCurrents ||
        c.BeamSizes != s.BeamSizes)
        Fail(title, "The selected volatile element calibration sample was acquired under different operating "
                    "conditions");
    // The element may sit on a different channel in the calibration sample: `m` indexes `c`, while
    // `chan` indexes `s`. Mixing them up would fit another element's counts.
    const int m = IPOS5(false, chan, s, c);
    if (m == 0)
        Fail(title, "The selected volatile element calibration sample does not contain " + s.Symbol[chan] + " " +
                        s.Xray[chan] + ", spec " + Str(static_cast<int>(s.Motor[chan])) + " " + s.Crystal[chan]);

    // The stored rates as measured: the decay is a ratio in time, which a
    // constant dead-time or background factor does not change.
    double t0 = 0;
    for (int line = 1; line <= c.DataRows; ++line) {
        // Drops bad lines and intensities that have no finite logarithm. Written as a negated
        // test, it also drops NaN.
        if (c.Status[line] == 0 || !(c.OnCount[m][line] > 0)) continue;
        if (fit.PointCount() == 0) t0 = c.DateTime[line];
        // The subtraction comes before the narrowing to float: near day 45000 a float moves in
        // steps of 1/256 day, over 5 minutes, which would swallow the spacing of the points.
        fit.Times.push_back(VolatileCorrectionChecked(static_cast<float>(c.DateTime[line] - t0) * kSecondsPerDay));
        fit.Logarithms.push_back(VolatileCorrectionChecked(std::log(c.OnCount[m][line])));
    }
    if (fit.PointCount() < 2) {
        s.VolatileFitSlope[chan] = 0;
        NoCorrectionWarning(title, " in " + c.Names, s, chan);
        return;
    }
    FitLine(fit, s.VolatileFitSlope[chan], s.VolatileFitDeviation[chan]);
}

// Clears the points and the slope before any check, so a refusal cannot leave the slope of an
// earlier fit behind.
void CalculateFitSelf(VolatileFitPoints& fit, std::int16_t& lineNumber, int line, int chan, SampleRecord& s) {
    constexpr std::string_view title = "VolatileCalculateFitSelf";
    fit = {};
    s.VolatileFitSlope[chan] = 0;
    if (FileInfo.RunFileVersion > kVolatileTypeVersion && s.VolatileAcquisitionTypes != 1)
        Fail(title, "The current sample was not acquired using the Self Calibration Volatile Acquisition option. "
                    "See the Special Options button in the Acquire! window for details.");
    // The sample itself is the lookup key here, so it must be stored in the run already.
    const std::int16_t row = SampleGetRowOfSample(s);
    if (row == 0) Fail(title, "Invalid sample number");
    std::vector<double> dateTimes, counts;
    DataVolatileGetData(row, static_cast<std::int16_t>(line), static_cast<std::int16_t>(chan), dateTimes, counts);

    double t0 = 0;
    for (std::size_t k = 0; k < counts.size(); ++k) {
        if (!(counts[k] > 0)) continue;
        if (fit.PointCount() == 0) t0 = dateTimes[k];
        fit.Times.push_back(VolatileCorrectionChecked((dateTimes[k] - t0) * kSecondsPerDay));
        fit.Logarithms.push_back(VolatileCorrectionChecked(std::log(counts[k])));
    }
    // Set ahead of the early return, so the caller can label the line even when it has no fit.
    lineNumber = s.Number[line];

    if (fit.PointCount() < 2) {
        // Debug mode adds whether no point or one point was found; the general warning below is
        // logged in either case.
        if (Flags.DebugMode) {
            const std::string kind = fit.PointCount() == 0 ? "no" : "one point";
            IOWriteLog(std::string(kVolatileCorrectionCrLf) + "WARNING in VolatileCalculateFitSelf- " + kind +
                       " volatile self-calibration fit data for " + SampleGetString(row) + ", line " + Str(lineNumber) +
                       ", element " + s.Symbol[chan]);
        }
        NoCorrectionWarning(title, " on line " + Str(lineNumber), s, chan);
        s.VolatileFitSlope[chan] = 0;
        s.VolatileFitDeviation[chan] = 0;
        return;
    }
    FitLine(fit, s.VolatileFitSlope[chan], s.VolatileFitDeviation[chan]);
}

// Each call of the single-line fit overwrites the channel's slope, so the slope is added to the
// sum right after the call and the mean is written only at the end.
void CalculateFitSelfAll(VolatileSelfFits& fits, int chan, SampleRecord& s) {
    fits = {};
    double slopes = 0;
    int fitted = 0;
    for (int line = 1; line <= s.DataRows; ++line) {
        if (s.Status[line] == 0) continue;
        VolatileFitPoints fit;
        std::int16_t number = 0;
        CalculateFitSelf(fit, number, line, chan, s);
        const int set = ++fits.NumberOfLines;
        // The fixed arrays take at most MAXVOLATILEPOINTS points. This limits only what is kept
        // for display; a line with 60 points was already fitted on all 60.
        const int n = std::min(fit.PointCount(), MAXVOLATILEPOINTS);
        for (int k = 1; k <= n; ++k) {
            fits.Times[set][k] = fit.Times[static_cast<std::size_t>(k - 1)];
            fits.Logarithms[set][k] = fit.Logarithms[static_cast<std::size_t>(k - 1)];
        }
        fits.LineNumbers[set] = number;
        fits.LargestPointCount = std::max(fits.LargestPointCount, n);
        // A line without a fit has no slope to give: it does not pull the
        // mean towards 0.
        if (fit.PointCount() >= 2) {
            slopes += s.VolatileFitSlope[chan];
            ++fitted;
        }
    }
    // Divides by the fitted lines only. Slopes of -0.002 and -0.004 beside one line without a fit
    // give -0.003, not -0.002.
    s.VolatileFitSlope[chan] = fitted > 0 ? VolatileCorrectionChecked(slopes / fitted) : 0;
}

void UpdateSelfCalibration(const std::vector<RunFileWrite>& with) {
    const auto& ix = SampleIndex;
    const int last = ix.NumberOfSamples;
    // A run without samples has nothing to assign, but the caller's writes must still be stored.
    if (last < 1) return DataReplaceSamples({}, with);
    auto previous = std::make_unique<SampleRecord>();
    bool havePrevious = false;
    // Searches backwards from the sample before the last, so the nearest earlier unknown decides,
    // whether or not it used self calibration.
    for (int row = last - 1; row >= 1; --row)
        if (ix.SampleTypes[row] == 2) {
            DataGetMDBSample(static_cast<std::int16_t>(row), *previous);
            havePrevious = true;
            break;
        }
    // The previous unknown serves as a pattern only if it was self-calibrated and had at least one
    // assigned channel. Otherwise all first-acquired channels of the last sample are assigned.
    bool isTemplate = false;
    if (havePrevious && previous->VolatileAcquisitionTypes == 1)
        for (int m = 1; m <= previous->AnalyzedChannelCount; ++m)
            if (previous->VolatileCorrectionUnks[m] > 0) isTemplate = true;

    auto sample = std::make_unique<SampleRecord>();
    DataGetMDBSample(static_cast<std::int16_t>(last), *sample);
    SampleRecord& s = *sample;
    for (int i = 1; i <= s.AnalyzedChannelCount; ++i) {
        if (s.Order[i] != 1) continue;
        if (isTemplate) {
            // Channels are matched by what they measure, not by position, since the setup may have
            // changed between the samples.
            const int m = IPOS5(false, i, s, *previous);
            if (m == 0 || previous->VolatileCorrectionUnks[m] <= 0) continue;
        }
        // A channel pointing to its own sample's number is what marks self calibration;
        // VolatileCheckSelfCalibration tests for this same equality. Skipped channels keep their
        // loaded assignment.
        s.VolatileCorrectionUnks[i] = s.Numbers;
    }
    // Copied because `with` is const; the assignment goes last, after the caller's writes, into
    // the same replace call.
    std::vector<RunFileWrite> writes = with;
    writes.push_back(DataVolatileUpdateAssignmentsWrite(static_cast<std::int16_t>(last), s));
    DataReplaceSamples({}, writes);
}

// Reads the stored sample afresh, so it sees assignments only once they are saved. An empty run
// gives false.
bool CheckSelfCalibration() {
    const int last = SampleIndex.NumberOfSamples;
    if (last < 1) return false;
    auto sample = std::make_unique<SampleRecord>();
    DataGetMDBSample(static_cast<std::int16_t>(last), *sample);
    const SampleRecord& s = *sample;
    for (int i = 1; i <= s.AnalyzedChannelCount; ++i)
        if (s.Order[i] == 1 && s.VolatileCorrectionUnks[i] == s.Numbers) return true;
    return false;
}

}  // namespace

void VolatileCalculateFit(std::int16_t calibrationNumber, VolatileFitPoints& fit, int chan, SampleRecord& sample) {
    RunTimeGuard("VolatileCalculateFit", [&] { VolatileCorrectionCalculateFit(calibrationNumber, fit, chan, sample); });
}

void VolatileCalculateFitSelf(VolatileFitPoints& fit, std::int16_t& lineNumber, int line, int chan,
                              SampleRecord& sample) {
    RunTimeGuard("VolatileCalculateFitSelf", [&] { CalculateFitSelf(fit, lineNumber, line, chan, sample); });
}

void VolatileCalculateFitSelfAll(VolatileSelfFits& fits, int chan, SampleRecord& sample) {
    RunTimeGuard("VolatileCalculateFitSelfAll", [&] { CalculateFitSelfAll(fits, chan, sample); });
}

void VolatileUpdateSelfCalibration(const std::vector<RunFileWrite>& with) {
    RunTimeGuard("VolatileUpdateSelfCalibration", [&] { UpdateSelfCalibration(with); });
}

bool VolatileCheckSelfCalibration() {
    return RunTimeGuard("VolatileCheckSelfCalibration", [&] { return CheckSelfCalibration(); });
}

}  // namespace tarvelin
