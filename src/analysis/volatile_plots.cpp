#include "analysis/volatile_plots.h"

#include "reports/sample_rows.h"
#include "shell/errors.h"
#include "shell/text.h"

namespace tarvelin {

namespace {

VolatilePlotData Titles(std::string caption, int chan, const SampleRecord& sample) {
    VolatilePlotData d;
    d.Caption = std::move(caption);
    d.XTitle = "Elapsed Time";
    d.YTitle = sample.Symbol[chan] + " Log (natural) Intensity";
    return d;
}

void CheckChannel(int chan, const SampleRecord& sample) {
    if (chan < 1 || chan > sample.AnalyzedChannelCount) ThrowRunTimeError(kSubscriptOutOfRange);
}

}  // namespace

VolatilePlotData VolatilePlotFitData(Span1<const float> times, Span1<const float> logarithms, int points, int chan,
                                     const SampleRecord& sample) {
    return RunTimeGuard("VolatilePlotFit", [&] {
        CheckChannel(chan, sample);
        if (points < 0 || points > static_cast<int>(times.size()) || points > static_cast<int>(logarithms.size()))
            ThrowRunTimeError(kSubscriptOutOfRange);
        VolatilePlotData d = Titles("Volatile (Assigned) Fit Plot", chan, sample);
        // The graph is titled with the calibration sample, an unknown of set 1.
        SampleRecord calibration;
        InitSample(calibration);
        calibration.Numbers = sample.VolatileCorrectionUnks[chan];
        calibration.Types = 2;
        calibration.Sets = 1;
        d.GraphTitle = SampleGetString(SampleGetRowOfSample(calibration));
        d.Sets = 1;
        d.Points = points;
        d.X.assign(1, {});
        d.Y.assign(1, {});
        d.Missing.assign(1, std::vector<bool>(static_cast<std::size_t>(points), false));
        for (int p = 1; p <= points; ++p) {
            d.X[0].push_back(times[p]);
            d.Y[0].push_back(logarithms[p]);
            d.PointLabels.push_back(StrNoBlank(p));
        }
        return d;
    });
}

VolatilePlotData VolatilePlotFitSelfData(const std::vector<std::vector<float>>& times,
                                         const std::vector<std::vector<float>>& logarithms,
                                         const std::vector<std::int16_t>& lineNumbers, int largest, int lines,
                                         int chan, const SampleRecord& sample) {
    return RunTimeGuard("VolatilePlotFitSelf", [&] {
        CheckChannel(chan, sample);
        const auto n = static_cast<std::size_t>(lines);
        if (lines < 0 || largest < 0 || times.size() < n || logarithms.size() < n || lineNumbers.size() < n)
            ThrowRunTimeError(kSubscriptOutOfRange);
        VolatilePlotData d = Titles("Volatile (Self) Fit Plot", chan, sample);
        d.GraphTitle = SampleGetString(SampleGetRowOfSample(sample));
        d.Sets = lines;
        d.Points = largest;
        for (std::size_t s = 0; s < n; ++s) {
            std::vector<float> x(static_cast<std::size_t>(largest), 0), y(x);
            std::vector<bool> missing(x.size(), true);
            for (std::size_t p = 0; p < x.size(); ++p) {
                x[p] = p < times[s].size() ? times[s][p] : 0;
                y[p] = p < logarithms[s].size() ? logarithms[s][p] : 0;
                // The slots after a line's own points hold nothing.
                missing[p] = x[p] == 0 && y[p] == 0;
            }
            d.X.push_back(std::move(x));
            d.Y.push_back(std::move(y));
            d.Missing.push_back(std::move(missing));
            d.Legends.push_back("Line" + Str(static_cast<int>(lineNumbers[s])));
        }
        return d;
    });
}

}  // namespace tarvelin
