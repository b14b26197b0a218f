/*
 * Turns fitted volatile points into data that a graph can draw directly: titles, equal-length sets
 * of X and Y, flags for empty slots, and labels. Both entry points check the channel, take the
 * shared axis titles and then fill in their sets, one for an assigned calibration or one per line
 * for self calibration. The points are taken as the fit left them; nothing is refitted here.
 */
#include "analysis/volatile_plots.h"

#include "base/errors.h"
#include "base/text.h"
#include "database/sample_rows.h"

namespace tarvelin {

namespace {

VolatilePlotData Titles(std::string caption, int chan, const SampleRecord& sample) {
    VolatilePlotData d;
    d.Caption = std::move(caption);
    d.XTitle = "Elapsed Time";
    d.YTitle = sample.Symbol[chan] + " Log (natural) Intensity";
    return d;
}

// Has to run before Titles, which indexes Symbol by the channel.
void VolatilePlotsCheckChannel(int chan, const SampleRecord& sample) {
    if (chan < 1 || chan > sample.AnalyzedChannelCount) ThrowRunTimeError(kSubscriptOutOfRange);
}

}  // namespace

VolatilePlotData VolatilePlotFitData(const VolatileFitPoints& fit, int chan, const SampleRecord& sample) {
    return RunTimeGuard("VolatilePlotFit", [&] {
        VolatilePlotsCheckChannel(chan, sample);
        const int points = fit.PointCount();
        // X, Y, the missing flags and the labels must all have one length, and the last two are
        // sized from the times alone.
        if (fit.Logarithms.size() != fit.Times.size()) ThrowRunTimeError(kSubscriptOutOfRange);
        VolatilePlotData d = Titles("Volatile (Assigned) Fit Plot", chan, sample);
        // The graph is titled with the calibration sample, an unknown of set 1.
        SampleRecord calibration;
        InitSample(calibration);
        // The assignment on the channel, not the sample being plotted, names the sample shown in
        // the title.
        calibration.Numbers = sample.VolatileCorrectionUnks[chan];
        calibration.Types = 2;
        calibration.Sets = 1;
        d.GraphTitle = SampleGetString(SampleGetRowOfSample(calibration));
        d.Sets = 1;
        d.Points = points;
        d.X = {fit.Times};
        d.Y = {fit.Logarithms};
        // A single set needs no padding, so no point is missing.
        d.Missing.assign(1, std::vector<bool>(fit.Times.size(), false));
        for (int p = 1; p <= points; ++p) d.PointLabels.push_back(StrNoBlank(p));
        return d;
    });
}

VolatilePlotData VolatilePlotFitSelfData(const VolatileSelfFits& fits, int chan, const SampleRecord& sample) {
    return RunTimeGuard("VolatilePlotFitSelf", [&] {
        VolatilePlotsCheckChannel(chan, sample);
        const int lines = fits.NumberOfLines, largest = fits.LargestPointCount;
        // These counts index fixed arrays below, so they are checked before the first access.
        if (lines < 0 || lines > MAXROW || largest < 0 || largest > MAXVOLATILEPOINTS)
            ThrowRunTimeError(kSubscriptOutOfRange);
        VolatilePlotData d = Titles("Volatile (Self) Fit Plot", chan, sample);
        d.GraphTitle = SampleGetString(SampleGetRowOfSample(sample));
        d.Sets = lines;
        d.Points = largest;
        for (int s = 1; s <= lines; ++s) {
            std::vector<float> x, y;
            std::vector<bool> missing;
            // Pads each set to the longest one. With lines of 5 and 3 points, both sets get 5
            // slots and the second has its last 2 marked missing. The time alone cannot mark an
            // empty slot, because a line's first point also has time 0.
            for (int p = 1; p <= largest; ++p) {
                x.push_back(fits.Times[s][p]);
                y.push_back(fits.Logarithms[s][p]);
                // The slots after a line's own points hold nothing.
                missing.push_back(x.back() == 0 && y.back() == 0);
            }
            d.X.push_back(std::move(x));
            d.Y.push_back(std::move(y));
            d.Missing.push_back(std::move(missing));
            d.Legends.push_back("Line" + Str(static_cast<int>(fits.LineNumbers[s])));
        }
        return d;
    });
}

}  // namespace tarvelin
