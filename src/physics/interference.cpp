/*
 * Turns a sample's element list into a text report of spectral overlaps on its analysed channels.
 * Interf2LoadElement sets worst-case concentrations on a working copy and passes it to
 * Interf2Calculate, which does the work. For each channel that takes part, the spectrometer
 * position becomes a wavelength, the line database is loaded for a window around it, and each line
 * found is weighted by concentration, Gaussian overlap and diffraction order, then compared with
 * the analysed line. The database load goes through the shared XrayLines and XrayWindow objects,
 * so a calculation replaces the line list they held.
 */
#include "physics/interference.h"

#include <cmath>

#include "base/config_tables.h"
#include "base/errors.h"
#include "base/number_format.h"
#include "base/program_data.h"
#include "base/search.h"
#include "base/settings.h"
#include "base/text.h"
#include "physics/element_checks.h"
#include "physics/spectrometer_positions.h"
#include "physics/xray_database.h"
#include "physics/xray_lines.h"

namespace tarvelin {

namespace {

constexpr const char* kInterferenceCrLf = "\r\n";

// Relative intensity of the analysed line by line number (ka kb la lb ma mb),
// on the scale of the line database.
constexpr float kAnalysedIntensity[7] = {0, 150, 15, 100, 25, 200, 100};

// 2d of LiF (200) in angstroms, as the crystal table gives it: the peak width
// setting is the width of a peak on LiF, and the width on another crystal
// grows with its spacing.
constexpr float kLiF2d = 4.0267f;

std::string Right(std::string_view text, std::size_t width) { return FormatText(text, std::string(width, '@')); }

}  // namespace

// The result is 1 where the two wavelengths coincide and falls evenly on both sides: one width
// apart gives 0.61, two widths 0.14. A width that is zero, negative or not a number raises a
// division by zero error instead of returning a value.
float Interf2GetOverlap(float lineLambda, float channelLambda, float width) {
    return RunTimeGuard("Interf2GetOverlap", [&] {
        if (!(width > 0)) ThrowRunTimeError(kDivisionByZero);
        const double z = (static_cast<double>(channelLambda) - lineLambda) / width;
        return static_cast<float>(std::exp(-0.5 * z * z));
    });
}

// The copy has its element data filled in before the motor is read and the percentages are
// replaced, so the caller's sample keeps its own values. Motor 0 marks a fixed spectrometer, which
// has no position to convert to a wavelength.
std::string Interf2LoadElement(int mode, int chan, const SampleRecord& sample) {
    SampleRecord copy = sample;
    ElementGetData(copy);
    const int motor = RunTimeGuard("Interf2LoadElement", [&] { return copy.Motor[chan]; });
    if (motor == 0) Fail("Interf2LoadElement", "Cannot calculate interferences for a fixed spectrometer element");
    for (int i = 1; i <= copy.ChannelCount && i <= MAXCHAN; ++i) copy.ElmPercent[i] = i == chan ? 0.1f : 100.0f;
    return Interf2Calculate(mode, chan, RunOptions.InterfSearchRange, RunOptions.InterfLifPeakWidth,
                            RunOptions.InterfMinimumOverlap, RunOptions.InterfPHADiscrimination, copy);
}

std::string Interf2Calculate(int mode, int chan, float searchRange, float peakWidth, float minimumOverlap,
                             float phaDiscrimination, const SampleRecord& sample) {
    // Each range test is written as a negated "in range", so a setting that is not a number is
    // refused too.
    constexpr const char* title = "Interf2Calculate";
    if (!(peakWidth > 0 && peakWidth <= 10)) Fail(title, "Lif Peak Width is out of range");
    if (!(minimumOverlap > 0 && minimumOverlap <= 100)) Fail(title, "Minimum Overlap is out of range");
    if (!(phaDiscrimination > 0 && phaDiscrimination <= 100)) Fail(title, "PHA Discrimination is out of range");
    // Channel 0 passes because it asks for every analysed channel.
    if (chan < 0 || chan > sample.AnalyzedChannelCount) Fail(title, "Channel number is out of range");

    std::string report;
    for (int i = 1; i <= sample.AnalyzedChannelCount && i <= MAXCHAN; ++i) {
        if (sample.Motor[i] == 0 || Trim(sample.Xray[i]).empty() || (chan != 0 && i != chan)) continue;
        // Any mode other than 0 or 1 is taken as the low off-peak position.
        const float position = mode == 0 ? sample.OnPeak[i] : mode == 1 ? sample.HiPeak[i] : sample.LoPeak[i];
        const float lambda = XrayConvertSpecAng(1, i, position, sample);

        report += kInterferenceCrLf;
        report += "For " + Right(sample.ElementLabel[i], 2) + " " + Right(sample.Xray[i], 2) + " " +
                  Right(sample.Crystal[i], 8) + " at " + MiscAutoFormat(lambda) + " ";
        if (mode != 0) report += "(" + MiscAutoFormat(position) + ") ";
        report += "wt. %: " + Right(FormatNumber(sample.ElmPercent[i], "####.000"), 8) + kInterferenceCrLf;

        // The search range is a fraction of the wavelength: 0.05 at 4 angstroms searches from 3.8
        // to 4.2.
        const float lo = lambda - lambda * searchRange;
        const float hi = lambda + lambda * searchRange;
        XrayLines.XrayRangeStart = lo;
        XrayLines.XrayRangeStop = hi;
        // The line window's list holds the window's lines afterwards, as
        // when the window loads them; the estimate reads the rows' numbers.
        XrayLoad(2, 0, Settings.MinimumKLMDisplay, sample.KiloVoltsArray[i], lo, hi);
        // Taken as a copy, so the loop below does not depend on the shared window list.
        const std::vector<XrayLineRow> rows = XrayWindow.ListXray.Rows;

        // A setting of 0.5 gives a width of 0.05 on LiF, and about 0.107 on a crystal of twice its
        // spacing (2 to the power 1.1 is 2.14). A spacing of zero or below is stopped here, before
        // it reaches the overlap.
        const float width = RunTimeGuard(title, [&] {
            const double w = peakWidth / 10.0 * std::pow(sample.Crystal2d[i] / kLiF2d, 1.1);
            if (!std::isfinite(w) || !(w > 0)) ThrowRunTimeError(kInvalidCall);
            return static_cast<float>(w);
        });

        const int line = sample.XrayLineNumber[i];
        float analysed = (line >= 1 && line <= 6 ? kAnalysedIntensity[line] : 0) * sample.ElmPercent[i] / 100;
        // Keeps the division below defined when the line number has no intensity or the
        // concentration is zero.
        if (analysed <= 0) analysed = 0.1f;

        for (const XrayLineRow& row : rows) {
            // Lines of elements absent from the sample are dropped. The channel's own lines are
            // dropped only on the peak; at an off-peak position they count as interference with
            // the background.
            const int k = IPOS1(sample.ChannelCount, row.XraySymbol, sample.Symbol);
            if (k == 0 || (mode == 0 && k == i)) continue;
            float interfering = row.XrayIntensity * sample.ElmPercent[k] / 100 *
                                Interf2GetOverlap(row.XrayLambda, lambda, width);
            // Pulse-height analysis suppresses each order above the first
            // by another factor of the discrimination.
            if (row.XrayOrder > 1) interfering /= std::pow(phaDiscrimination, static_cast<float>(row.XrayOrder - 1));
            // An interfering line of intensity 10 at 100 wt%, two widths away, contributes 1.35;
            // against a ka line at 0.1 wt% (0.15) that is about 900 percent.
            const float percent = 100 * interfering / analysed;
            if (!(percent > minimumOverlap)) continue;
            report += "  Interference by " + XrayListString(row).substr(0, 16) + " at " + MiscAutoFormat(row.XrayLambda) + " ";
            if (mode != 0) report += "(" + MiscAutoFormat(XrayConvertSpecAng(2, i, row.XrayLambda, sample)) + ") ";
            report += "= " + Right(FormatNumber(percent, "######.0"), 8) + "%" + kInterferenceCrLf;
        }
    }
    return report;
}

}  // namespace tarvelin
