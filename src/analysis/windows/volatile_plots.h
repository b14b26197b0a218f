#pragma once
// The plots of the volatile-element fits, shown modally in the x-y plot
// window.

#include "analysis/volatile_plots.h"

class QWidget;

namespace tarvelin {

class FormPOLYGON;

// Puts a volatile plot into the plot window: its caption, titles, sets,
// legend, point labels, missing slots and each set's fitted straight line.
void VolatileLoadPlot(FormPOLYGON& form, const VolatilePlotData& data);

// The assigned-calibration fit of channel `chan`, shown modally.
void VolatilePlotFit(const VolatileFitPoints& fit, int chan, const SampleRecord& sample, QWidget* parent = nullptr);

// The self-calibration fits of every line of channel `chan`, shown modally.
void VolatilePlotFitSelf(const VolatileSelfFits& fits, int chan, const SampleRecord& sample, QWidget* parent = nullptr);

}  // namespace tarvelin
