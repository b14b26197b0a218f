/*
 * Copies prepared plot data into the graph of a plot window and shows that window until the
 * operator closes it. The two entry points differ in the function that builds their data; both
 * then fill a window on the stack and run it, so window and data last as long as the call.
 */
#include "analysis/windows/volatile_plots.h"

#include "base/errors.h"
#include "base/windows/FormPOLYGON.h"
#include "base/windows/graph_adapter.h"

namespace tarvelin {

void VolatileLoadPlot(FormPOLYGON& form, const VolatilePlotData& d) {
    form.setWindowTitle(QString::fromStdString(d.Caption));
    TarvGraph& g = *form.Graph1;
    g.SetGraphType(9);
    g.SetSymbolStyle(3);
    g.SetSetsAndPoints(d.Sets, d.Points);
    // The graph counts sets and points from 1, the data vectors from 0. X, Y and Missing must each
    // hold Sets rows of Points entries.
    for (int s = 1; s <= d.Sets; ++s) {
        const auto i = static_cast<std::size_t>(s - 1);
        // Colours run from 1 to 14 and repeat: set 14 gets 14, set 15 gets 1 again.
        g.SetSetColour(s, 1 + (s - 1) % 14);
        for (int p = 1; p <= d.Points; ++p) {
            const auto k = static_cast<std::size_t>(p - 1);
            g.SetXPosition(s, p, d.X[i][k]);
            g.SetValue(s, p, d.Y[i][k]);
            g.SetMissing(s, p, d.Missing[i][k]);
        }
        if (i < d.Legends.size()) g.SetLegendText(s, QString::fromStdString(d.Legends[i]));
    }
    // Stops at the shorter of points and labels, so a short label list is allowed.
    for (int p = 1; p <= d.Points && static_cast<std::size_t>(p) <= d.PointLabels.size(); ++p)
        g.SetPointLabel(p, QString::fromStdString(d.PointLabels[static_cast<std::size_t>(p - 1)]));
    g.SetLabelsShown(!d.PointLabels.empty());
    g.SetBottomTitle(QString::fromStdString(d.XTitle));
    g.SetLeftTitle(QString::fromStdString(d.YTitle));
    g.SetGraphTitle(QString::fromStdString(d.GraphTitle));
    g.SetFitOrder(1);
    g.SetAxesAutomatic();
    g.Draw();
}

void VolatilePlotFit(const VolatileFitPoints& fit, int chan, const SampleRecord& sample, QWidget* parent) {
    const VolatilePlotData data = VolatilePlotFitData(fit, chan, sample);
    FormPOLYGON form(parent);
    VolatileLoadPlot(form, data);
    form.exec();
}

void VolatilePlotFitSelf(const VolatileSelfFits& fits, int chan, const SampleRecord& sample, QWidget* parent) {
    const VolatilePlotData data = VolatilePlotFitSelfData(fits, chan, sample);
    FormPOLYGON form(parent);
    VolatileLoadPlot(form, data);
    form.exec();
}

}  // namespace tarvelin
