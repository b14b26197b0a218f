// Electron range: Kanaya and Okayama (1972), J. Phys. D 5, 43, R = 0.0276 A E0^1.67 / (rho Z^0.89)
// micrometres. Transmission: Beer-Lambert attenuation exp(-mu rho t) with the specimen's mass
// absorption coefficient of each line.

#include "physics/electron_range.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/format_strings.h"
#include "base/log.h"
#include "base/number_format.h"
#include "base/text.h"
#include "physics/type_helpers.h"

namespace tarvelin {

// Logs two tables for a sample: the electron range at densities 1 to 8, then the fraction of each
// analysed line that gets through films of growing thickness. The public entry passes the set-up's
// absorption coefficients to the main routine, which needs weight percents already calculated.
// That routine walks density, then channel group, then thickness block, and a helper logs each
// block. One flag, cleared at every density and raised by the helper, decides whether the next
// density is tabulated.
double KanayaOkayamaRange(double a, double z, double e0, double rho) {
    return 0.0276 * a * std::pow(e0, 1.67) / (rho * std::pow(z, 0.89));
}

void ZAFCalculateRange(const AnalysisRecord& analysis, const SampleRecord& sample, const ZAFRecord& zaf) {
    ZAFCalculateRanges(zaf.MAC, analysis, sample);
}

void ZAFCalculateRanges(const MACMatrix& mac, const AnalysisRecord& analysis, const SampleRecord& sample) {
    const char* title = "ZAFCalculateRanges";
    if (sample.AnalyzedChannelCount == 0) Fail(title, "No analyzed elements, enter or load at least one analyzed element");
    // A channel left out of the quantification (or absent from the
    // specimen) averages 0; only a sample with nothing analysed at all has no
    // composition to tabulate.
    bool analysed = false;
    for (int i = 1; i <= sample.AnalyzedChannelCount && !analysed; ++i) analysed = analysis.WtPercents[i] != 0;
    if (!analysed) Fail(title, "No analyzed concentrations, calculate the concentrations first and try again");
    RunTimeGuard(title, [&] {
        double zMean = 0, aMean = 0;
        // Sums run over all channels, not just the analysed ones, and are not normalised to 100.
        // For 46.74 % Si and 53.26 % O the mean atomic number is 0.4674 * 14 + 0.5326 * 8 = 10.80.
        for (int i = 1; i <= sample.ChannelCount; ++i) {
            zMean += analysis.WtPercents[i] / 100.0 * sample.AtomicNumber[i];
            aMean += analysis.WtPercents[i] / 100.0 * sample.AtomicWeight[i];
        }
        // Written as a negated comparison so that a NaN mean is refused along with zero and
        // negative ones; the range divides by a power of it.
        if (!(zMean > 0)) ThrowRunTimeError(std::string(kDivisionByZero) + ": the mean atomic number is 0");
        const float e0 = sample.KiloVolts;
        std::string text = "\r\nKanaya-Okayama Range (1972) at " + Str(e0) + " KeV, in microns:\r\n";
        for (int rho = 1; rho <= 8; ++rho) {
            const float r = static_cast<float>(KanayaOkayamaRange(aMean, zMean, e0, rho));
            text += "Density =" + Str(rho) + ", radius = " + MiscAutoFormat(r) + "\r\n";
        }
        IOWriteLog(text);
    });

    struct Block {
        int from, to, step;
    };
    // Thickness runs from 1 to 200 with coarser steps as it grows. A block that ends early does
    // not stop the later ones from being tried.
    const Block blocks[] = {{1, 8, 1}, {10, 18, 2}, {20, 45, 5}, {50, 100, 10}, {125, 200, 25}};
    for (int rho = 1; rho <= 8; ++rho) {
        bool goOn = false;
        IOWriteLog("");
        IOWriteLog("Xray Transmission Efficiency for density = " + Str(rho));
        for (int b = 1;; ++b) {
            std::int16_t first = 0, last = 0;
            TypeGetRange(1, b, first, last, sample);
            // The channel groups are used up here. If none raised the flag, the whole routine
            // ends, since a denser film transmits still less.
            if (first > sample.AnalyzedChannelCount) {
                if (goOn) break;
                return;
            }
            RunTimeGuard(title, [&] {
                std::string elem = "ELEM: ", xray = "XRAY: ";
                for (int j = first; j <= last; ++j) {
                    elem += FormatText(sample.ElementLabel[j], FmtA8);
                    xray += FormatText(sample.Xray[j], FmtA8);
                }
                IOWriteLog(elem);
                IOWriteLog(xray);
            });
            for (const Block& k : blocks) {
                ZAFCalculateRanges2(goOn, k.from, k.to, k.step, first, last, rho, mac, analysis, sample);
            }
        }
    }
}

void ZAFCalculateRanges2(bool& goOn, int from, int to, int step, int first, int last, int density,
                         const MACMatrix& mac, const AnalysisRecord& analysis, const SampleRecord& sample) {
    RunTimeGuard("ZAFCalculateRanges2", [&] {
        std::vector<float> transmitted(static_cast<std::size_t>(std::max(last - first + 1, 0)));
        for (int t = from; t <= to; t += step) {
            for (int j = first; j <= last; ++j) {
                double mu = 0;
                // Row j is the absorbed line and column i the absorbing element, weighted by its
                // mass fraction.
                for (int i = 1; i <= sample.ChannelCount; ++i) mu += analysis.WtPercents[i] / 100.0 * mac[j][i];
                // The factor 0.0001 turns micrometres into centimetres. With mu = 1000, density 2
                // and t = 10 the exponent is -2, so about 0.135 is transmitted.
                transmitted[static_cast<std::size_t>(j - first)] =
                    static_cast<float>(std::pow(2.71828, -mu * density * t * 0.0001));
            }
            const float largest = transmitted.empty() ? 0 : *std::max_element(transmitted.begin(), transmitted.end());
            // Must come before the return below: a largest value of 0.007 logs no row but still
            // asks for the next density. The block starting at 1 never raises the flag.
            if (from > 5 && largest > 0.005f) goOn = true;
            // Transmission falls with thickness, so the rest of the block would be lower still. An
            // empty channel range also leaves here, its largest value being 0.
            if (largest < 0.01f) return;
            std::string thickness = "THIC: ", line = "TRAN: ";
            for (float v : transmitted) {
                thickness += FormatText(StrNoBlank(t), FmtA8);
                line += MiscAutoFormat(v);
            }
            IOWriteLog(thickness);
            IOWriteLog(line);
        }
    });
}

}  // namespace tarvelin
