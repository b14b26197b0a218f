/*
 * Converts between emission lines, wavelengths and motor positions of wavelength spectrometers,
 * derives scan and off-peak positions, and records how far each channel's stored on-peak lies from
 * the calculated one. The conversions share one factor, the angstroms per motor unit, multiplying
 * by it to get a wavelength and dividing by it to get a position. XrayGetOffsets obtains
 * calculated positions through XrayGetTheoritical and XrayGetKevLambda and stores the differences
 * in PeakOffset. XrayConvertSpecAng then applies that constant offset, so the offsets must be set
 * first, unless the multiple-peak calibration replaces them with a position-dependent one.
 * Crystal, motor and scaler values come from shared global tables, which are only read here.
 */
#include "physics/spectrometer_positions.h"

#include <cmath>

#include "base/config_tables.h"
#include "base/current_crystals.h"
#include "base/errors.h"
#include "base/files.h"
#include "base/globals.h"
#include "base/hardware_lookups.h"
#include "base/log.h"
#include "base/number_format.h"
#include "base/program_data.h"
#include "base/search.h"
#include "base/settings.h"
#include "base/text.h"
#include "database/sample_offsets.h"
#include "physics/element_checks.h"
#include "physics/xray_data.h"

namespace tarvelin {

namespace {

// The 2d of the reference crystal, the third of the crystal table, on which
// the spectrometers' unit factors are given.
double ReferenceTwoD() {
    // This 2d is a divisor both in the angstroms per unit and in the width factor of the default
    // positions, so a 0 is stopped here, before either division.
    const float reference = Tables.CrystalType2d[3];
    if (reference == 0)
        ThrowRunTimeError(std::string(kDivisionByZero) + ": the reference crystal (the third of " +
                          Files.CrystalsFile + ") has a 2d of 0");
    return reference;
}

// W: angstroms for each spectrometer unit of a crystal (2d, k) on a spectrometer.
double AngstromsPerUnit(int spectrometer, float twoD, float k) {
    // The casts keep the product in double until the caller narrows it. On the reference crystal
    // itself the two spacings cancel, leaving the spectrometer's factor times (1 - k); a crystal
    // of twice that spacing and the same k covers twice the angstroms per unit.
    return static_cast<double>(Tables.MotUnitsToAngstromMicron[spectrometer]) * twoD * (1 - static_cast<double>(k)) /
           ReferenceTwoD();
}

// A position of `angstroms` where one unit is `w` angstroms.
double ToPosition(double angstroms, double w, int spectrometer) {
    // The factor is 0 when the spectrometer's unit factor or the 2d is 0, or when k is 1. A
    // floating-point division would quietly give infinity or NaN, so it is reported with the
    // spectrometer's number instead.
    if (w == 0)
        ThrowRunTimeError(std::string(kDivisionByZero) + ": spectrometer " + StrNoBlank(spectrometer) +
                          " has no angstroms per unit on this crystal");
    return angstroms / w;
}

// Narrows a double result to float, raising an overflow error for NaN, infinity or anything beyond
// the largest float. The test must precede the cast, because converting an out-of-range double to
// float is undefined in C++.
float Single(double v) {
    if (!std::isfinite(v) || std::fabs(v) > 3.402823466e38) ThrowRunTimeError(kOverflow);
    return static_cast<float>(v);
}

std::string ChannelName(int chan, const SampleRecord& sample) {
    return Trim(sample.Symbol[chan]) + " " + Trim(sample.Xray[chan]);
}

}  // namespace

void XrayGetKevLambda(std::string_view symbol, std::string& line, float& keV, float& angstroms) {
    constexpr const char* title = "XrayGetKevLambda";
    const std::int16_t z = RunTimeGuard(title, [&] { return ElementPosition(symbol); });
    if (z == 0) Fail(title, InvalidSymbolText("element", symbol));
    // The default goes into the caller's own string, so the caller can see which line was used. It
    // passes through the same lookup below as a line that was given.
    if (Trim(line).empty()) line = Tables.ElementDefaultXrays[z];
    const std::int16_t l = RunTimeGuard(title, [&] { return LinePosition(line); });
    if (l == 0) Fail(title, InvalidSymbolText("xray", line));
    const float eV = RunTimeGuard(title, [&] {
        // LinePosition counts lines from 1, with 0 for an unknown name, while the values of the
        // record count from 0; hence l - 1.
        SingleRecordFile lines(Files.XLineFile, kXrayRecordBytes);
        return ReadElementRecord(lines, z, kLineValues)[static_cast<std::size_t>(l - 1)];
    });
    // An energy of 0 or less means the file has no such line. Stopping here also keeps 0 out of
    // the division below, and leaves keV and angstroms untouched on failure.
    if (eV <= 0)
        Fail(title, "No x-ray data found in " + Files.XLineFile + " for " + Trim(symbol) + " " + Trim(line));
    keV = eV / 1000;
    angstroms = kAngstromElectronVolts / eV;
}

// Checks the inputs, then handles mode 0 as a plain wavelength-to-position division. The other
// modes share a width factor f, which scales a fraction of the motor range (1 to 6) or a table
// step size (9 and 10); modes 7 and 8 use only the motor limits.
float XrayCalculatePositions(int mode, int spectrometer, int order, float twoD, float k, float value) {
    constexpr const char* title = "XrayCalculatePositions";
    // The full-range ends do not depend on the on-peak position, so they
    // need none.
    const bool fromOnPeak = mode != 7 && mode != 8;
    if (spectrometer == 0) Fail(title, "No spectrometer number specified");
    if (value == 0 && fromOnPeak) Fail(title, mode > 0 ? "OnPos position is zero" : "Lambda position is zero");
    if (order == 0) Fail(title, "Crystal order is zero");
    if (twoD == 0) Fail(title, "Crystal 2d is zero");
    return RunTimeGuard(title, [&]() -> float {
        if (mode == 0) return Single(ToPosition(value, AngstromsPerUnit(spectrometer, twoD, k), spectrometer));
        // Unknown modes answer 0 only after the checks above, so a zero spectrometer, order, 2d or
        // value still fails for them.
        if (mode < 1 || mode > 10) return 0;

        const float lo = Tables.MotLoLimit[spectrometer], hi = Tables.MotHiLimit[spectrometer];
        const double range = std::fabs(static_cast<double>(hi) - lo);
        // Scaler tables list the fixed spectrometers first: with 5 fixed ones, tunable
        // spectrometer 2 is scaler 7. The motor limits are indexed by the tunable number alone.
        const int s = Settings.NumberOfFixedSpecs + spectrometer;

        // The width factor: wider on crystals of larger spacing, narrower
        // as the on-peak position rises.
        double f = 0;
        if (fromOnPeak) {
            // With limits 50 and 250, an on-peak of 160 and the reference crystal at a 2d of 30 or
            // less, the power is 1, the ratio is 250 / 160 = 1.5625 and f is 1.25. A 2d above 30
            // would double it to 2.5.
            f = std::pow(twoD / ReferenceTwoD(), 0.3333);
            if (twoD > 30) f *= 2;
            const double ratio = (lo + range) / value;
            // A negative on-peak position can make the ratio negative; it gets its own message
            // before the square root would turn it into NaN.
            if (ratio < 0) Fail(title, "Negative result prior to square root");
            f *= std::sqrt(ratio);
            // Catches what the ratio test does not, such as the NaN that pow gives for a negative
            // 2d ratio.
            if (!std::isfinite(f)) ThrowRunTimeError(kInvalidCall);
        }
        // The distance from the on-peak position for modes 1 to 6. With a range of 200, a divisor
        // of 100 and f = 1.25 it is 2.5, so an on-peak of 160 gives 162.5 on the high side and
        // 157.5 on the low.
        auto step = [&](float divisor, std::string_view what) {
            if (divisor == 0)
                ThrowRunTimeError(std::string(kDivisionByZero) + ": the " + std::string(what) + " of scaler " +
                                  StrNoBlank(s) + " is 0");
            return range / divisor * f;
        };
        const auto motor = CheckedInt16(spectrometer);
        // Narrows first, so the value tested against the motor bounds is exactly the one returned.
        // A position out of bounds is replaced by the limit on its own side rather than reported.
        auto within = [&](double position, float limit) {
            const float p = Single(position);
            return MiscMotorInBounds(motor, p) ? p : limit;
        };
        switch (mode) {
            case 1: return within(value + step(Tables.ScalerOffPeakDivisors[s], "off-peak divisor"), hi);
            case 2: return within(value - step(Tables.ScalerOffPeakDivisors[s], "off-peak divisor"), lo);
            case 3: return within(value + step(Tables.ScalerWaveScanDivisors[s], "wavescan divisor"), hi);
            case 4: return within(value - step(Tables.ScalerWaveScanDivisors[s], "wavescan divisor"), lo);
            case 5: return within(value + step(Tables.ScalerPeakScanDivisors[s], "peak scan divisor"), hi);
            case 6: return within(value - step(Tables.ScalerPeakScanDivisors[s], "peak scan divisor"), lo);
            // The ends are drawn in by a five-hundredth of the range: limits of 50 and 250 give
            // 249.6 here and 50.4 in mode 8.
            case 7: return within(hi - range / 500, hi);
            case 8: return within(lo + range / 500, lo);
            // Modes 9 and 10 return step sizes, not positions, so they are not held to the motor
            // limits.
            case 9: return Single(Tables.ScalerPeakingStartSizes[s] * f);
            default: return Single(Tables.ScalerPeakingStopSizes[s] * f);
        }
    });
}

// The offset is calculated minus actual position. Mode 1 therefore adds it before multiplying by
// the angstroms per unit, and mode 2 subtracts it after dividing; with a constant offset the two
// undo each other, apart from rounding.
float XrayConvertSpecAng(int mode, int chan, float value, const SampleRecord& sample) {
    constexpr const char* title = "XrayConvertSpecAng";
    // Applies to every mode, so a caller that only wants the angstroms per unit must still pass a
    // nonzero value.
    if (value == 0) Fail(title, mode > 0 ? "OnPos position is zero" : "Lambda position is zero");
    const int motor = RunTimeGuard(title, [&] { return sample.Motor[chan]; });
    if (motor == 0) Fail(title, "No spectrometer number");
    if (sample.Crystal2d[chan] == 0) Fail(title, "Crystal 2d is zero");
    return RunTimeGuard(title, [&]() -> float {
        const double w = AngstromsPerUnit(motor, sample.Crystal2d[chan], sample.K[chan]);
        switch (mode) {
            case 1: case 2: break;
            case 3: return Single(value * w);
            case 4: return Single(ToPosition(value, w, motor));
            default: return Single(w);
        }

        const bool calibrated = Settings.UseMultiplePeakCalibrationOffset;
        // The stored offset stands at every position when the calibration is off.
        double offset = sample.PeakOffset[chan];
        if (calibrated) {
            // The calibration gives the offset as a quadratic in the
            // position, its intercept moved so that it is exact at the
            // channel's stored on-peak position.
            const float theoretical = XrayGetTheoritical(chan, sample);
            const int line = LinePosition(sample.Xray[chan]);
            float predicted = sample.OnPeak[chan];
            if (line > 0) predicted = XrayCalculateActualPosition(line - 1, motor, sample.Crystal[chan], theoretical);
            // How far the stored on-peak lies from where the calibration alone would put it:
            // stored minus predicted, the reverse order of PeakOffset.
            const float atOnPeak = sample.OnPeak[chan] - predicted;
            // The crystal index is looked up by scaler number, fixed spectrometers included, but
            // the coefficient tables are indexed by the tunable number.
            const int c = MiscGetCrystalIndex(CheckedInt16(Settings.NumberOfFixedSpecs + motor), sample.Crystal[chan]);
            const float a = Tables.CoeCoefficient1[motor][c][line - 1];
            // Take a calculated position of 100, a stored on-peak of 99, a = 0.3, b = 0.005 and q
            // = 0. The prediction is 99.2, atOnPeak is -0.2 and the intercept becomes 0.5. At y =
            // 100 the offset is 0.5 + 0.5 = 1, so mode 2 turns the line's wavelength back into 99.
            const double intercept = static_cast<double>(a) - atOnPeak;
            const double b = Tables.CoeCoefficient2[motor][c][line - 1];
            const double q = Tables.CoeCoefficient3[motor][c][line - 1];
            // The quadratic takes a motor position, so mode 2 first converts its wavelength
            // without any offset.
            const double y = mode == 1 ? value : ToPosition(value, w, motor);
            offset = intercept + b * y + q * y * y;
            if (Flags.DebugMode) {
                IOWriteLog("\r\nXrayConvert (variable) Calculations for: " + ChannelName(chan, sample) +
                           ", on spec " + Str(motor) + " " + Trim(sample.Crystal[chan]));
                IOWriteLog("Position (on-peak): " + Str(sample.OnPeak[chan]) + ", position (theoritical): " +
                           Str(theoretical) + ", position (predicted): " + Str(predicted));
                IOWriteLog("Offset (constant): " + Str(sample.PeakOffset[chan]) + ", offset (variable): " +
                           Str(atOnPeak));
                IOWriteLog("Intercept coefficient (original): " + Str(a) + ", intercept (modified): " +
                           Str(static_cast<float>(intercept)));
                IOWriteLog("Passed position: " + Str(value) + ", calculated variable offset at passed position: " +
                           Str(static_cast<float>(offset)));
            }
        }

        float result = 0;
        if (mode == 1) {
            result = Single((value + offset) * w);
            if (Flags.DebugMode)
                IOWriteLog("Passed position (spectrometer): " + Str(value) + ", returned position (angstroms): " +
                           Str(result));
        } else {
            result = Single(ToPosition(value, w, motor) - offset);
            if (Flags.DebugMode)
                IOWriteLog("Passed position (angstrom): " + Str(value) + ", returned position (spectrometer): " +
                           Str(result));
        }
        return result;
    });
}

// Works from the crystal now mounted and its table constants rather than from a sample's channel.
// The offset is added to the position, the same sign convention as PeakOffset.
float XrayConvert(int spectrometer, float position, float offset) {
    constexpr const char* title = "XrayConvert";
    if (spectrometer < 1 || spectrometer > Settings.NumberOfTunableSpecs) Fail(title, "Bad spectrometer number");
    if (position <= 0) Fail(title, "Bad spectrometer position");
    const std::string crystal = Trim(Spectrometers.CurrentCrystals[spectrometer]);
    // Without its crystal's constants the position has no wavelength: an
    // answer of 0 angstroms would pass for one.
    if (crystal.empty()) Fail(title, "No crystal is in position on spectrometer " + StrNoBlank(spectrometer));
    const std::int16_t i =
        RunTimeGuard(title, [&] { return IPOS1(MAXCRYSTYPE, crystal, Span1<const std::string>(Tables.CrystalTypes)); });
    if (i == 0)
        Fail(title, "Crystal " + crystal + " in position on spectrometer " + StrNoBlank(spectrometer) +
                        " is not in the crystal list from " + Files.CrystalsFile);
    return RunTimeGuard(title, [&] {
        return Single((static_cast<double>(position) + offset) *
                      AngstromsPerUnit(spectrometer, Tables.CrystalType2d[i], Tables.CrystalTypeK[i]));
    });
}

// Returns the position unchanged when the calibration is off, the spectrometer is not a tunable
// one, the crystal has no index, or the three coefficients are all 0, which counts as
// uncalibrated. Otherwise a = 0.3, b = 0.005 and q = 0 take 100 to 100 - 0.8 = 99.2.
float XrayCalculateActualPosition(int lineIndex, int spectrometer, std::string_view crystal, float position) {
    if (!Settings.UseMultiplePeakCalibrationOffset || spectrometer < 1 || spectrometer > Settings.NumberOfTunableSpecs)
        return position;
    const int c = MiscGetCrystalIndex(CheckedInt16(Settings.NumberOfFixedSpecs + spectrometer), crystal);
    if (c <= 0) return position;
    return RunTimeGuard("XrayCalculateActualPosition", [&] {
        const double a = Tables.CoeCoefficient1[spectrometer][c][lineIndex];
        const double b = Tables.CoeCoefficient2[spectrometer][c][lineIndex];
        const double q = Tables.CoeCoefficient3[spectrometer][c][lineIndex];
        if (a == 0 && b == 0 && q == 0) return position;
        // The coefficients give calculated minus actual position as a
        // quadratic in the calculated position.
        return Single(position - (a + b * position + q * position * position));
    });
}

float XrayGetTheoritical(int chan, const SampleRecord& sample) {
    constexpr const char* title = "XrayGetTheoritical";
    const bool noFactor = RunTimeGuard(title, [&] {
        return Tables.MotUnitsToAngstromMicron[sample.Motor[chan]] == 0 || sample.Crystal2d[chan] == 0;
    });
    // Handing back the stored on-peak makes the offset computed by XrayGetOffsets 0 for such a
    // channel, instead of failing in the division.
    if (noFactor) return sample.OnPeak[chan];
    // A copy, since XrayGetKevLambda may write the default line into it and the sample is const.
    std::string line = sample.Xray[chan];
    float keV = 0, angstroms = 0;
    XrayGetKevLambda(sample.Symbol[chan], line, keV, angstroms);
    return RunTimeGuard(title, [&] {
        const int motor = sample.Motor[chan];
        return Single(ToPosition(angstroms, AngstromsPerUnit(motor, sample.Crystal2d[chan], sample.K[chan]), motor));
    });
}

void XrayGetOffsets(int mode, SampleRecord& sample) {
    // Channels without a motor keep whatever PeakOffset they had. The whole loop runs before any
    // warning, because the first warning pass reads these offsets.
    for (int chan = 1; chan <= sample.AnalyzedChannelCount; ++chan)
        if (sample.Motor[chan] > 0) sample.PeakOffset[chan] = XrayGetTheoritical(chan, sample) - sample.OnPeak[chan];
    if (mode == 1) return;

    RunTimeGuard("XrayGetOffsets", [&] {
        auto onSpectrometer = [&](int chan) {
            return ChannelName(chan, sample) + " on spectrometer " + Str(static_cast<int>(sample.Motor[chan]));
        };
        // The tolerance of a channel: its spectrometer's range divided by the
        // scaler's warning divisor; none when the divisor is 0 or less.
        auto tolerance = [&](int chan, double& t) {
            // Writes t only when it returns true. A range of 200 with a divisor of 100 gives 2;
            // callers compare by magnitude, so limits stored in descending order also work.
            const int motor = sample.Motor[chan];
            const float divisor = Tables.ScalerPeakOffsets[Settings.NumberOfFixedSpecs + motor];
            if (divisor <= 0) return false;
            t = (static_cast<double>(Tables.MotHiLimit[motor]) - Tables.MotLoLimit[motor]) / divisor;
            return true;
        };
        double t = 0;
        // The logged figure has its sign reversed, so it reads as stored minus calculated on-peak.
        // An offset exactly equal to the tolerance is not reported.
        for (int chan = 1; chan <= sample.AnalyzedChannelCount; ++chan)
            if (sample.Motor[chan] > 0 && tolerance(chan, t) && std::fabs(sample.PeakOffset[chan]) > std::fabs(t))
                IOWriteLog("Warning: On-peak position offset for " + onSpectrometer(chan) + " is " +
                           MiscAutoFormat(-sample.PeakOffset[chan]));
        for (int chan = 1; chan <= sample.AnalyzedChannelCount; ++chan) {
            if (sample.Motor[chan] <= 0 || !tolerance(chan, t)) continue;
            const float on = sample.OnPeak[chan];
            // The same tolerance serves here as a minimum distance: an off-peak nearer to the
            // on-peak than t is reported, each side separately.
            if (std::fabs(t) > std::fabs(sample.HiPeak[chan] - on))
                IOWriteLog("Warning: Hi off-peak is close to on-peak position for " + onSpectrometer(chan));
            if (std::fabs(t) > std::fabs(sample.LoPeak[chan] - on))
                IOWriteLog("Warning: Lo off-peak is close to on-peak position for " + onSpectrometer(chan));
        }
        // This check needs no tolerance, so it also covers channels whose warning divisor is 0 or
        // less.
        for (int chan = 1; chan <= sample.AnalyzedChannelCount; ++chan) {
            if (sample.Motor[chan] <= 0) continue;
            const float on = sample.OnPeak[chan], hi = sample.HiPeak[chan], lo = sample.LoPeak[chan];
            // An off-peak exactly at the on-peak counts as neither side, so such a channel is
            // skipped.
            const bool sameSide = (hi < on && lo < on) || (hi > on && lo > on);
            if (!sameSide) continue;
            // Both off-peaks strictly on one side: their midpoint is too, so
            // the distance below is never 0.
            const double span = static_cast<double>(hi) - lo;
            // Compares the spacing of the off-peaks with the distance from their midpoint to the
            // peak. For an on-peak of 100, off-peaks at 110 and 108 give 2 / 9 = 0.22 and a
            // warning; 120 and 108 give 12 / 14 = 0.86 and none. Two equal off-peaks give 0 and so
            // warn.
            const double distance = std::fabs(on - (lo + span / 2));
            if (std::fabs(span) / distance < 0.5)
                IOWriteLog("Warning: Large same side off-peak extrapolation for " + onSpectrometer(chan));
        }
    });
}

}  // namespace tarvelin

// The database layer loads and makes samples below the X-ray data; it reaches
// the peak-offset calculation through its slot, filled here before main. The
// core library's link options keep this symbol, so every program linked with
// the library carries the installation.
extern "C" const bool tarvelin_sample_offsets_installed =
    (tarvelin::SetSampleOffsetsProcedure(&tarvelin::XrayGetOffsets), true);
