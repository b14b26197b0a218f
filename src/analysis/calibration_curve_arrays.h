#pragma once
// The standard intensities a calibration curve is fitted through: for every
// analysed channel of the sample and every standard of the run's list, each
// time that standard was measured (a set), its average intensity and time.
// Channels measured with off-peak backgrounds and with MAN backgrounds read
// separate tables, so a change of background kind never mixes the two.

#include "analysis/standard_drift.h"
#include "base/grid.h"
#include "base/one_based.h"
#include "base/run_lists.h"
#include "base/sample_record.h"

namespace tarvelin {

struct CurveStandardArrays {
    CurveStandardArrays() { Clear(); }

    // [channel 1..40, run standard 1..48, set 1..30]; a time of 0 marks an
    // empty set.
    Grid3<float> CurveOffPeakCounts;
    Grid3<double> CurveOffPeakTimes;
    Grid3<float> CurveMANCounts;
    Grid3<double> CurveMANTimes;
    // Whether run standard s holds the element of channel c [c][s], from its
    // published composition.
    Array1<Array1<bool, MAXSTD>, MAXCHAN> CurveStandardHasElement{};
    // Whether a set of channel c's standards was normalised by set beam
    // currents standing in for readings, and whether one had readings.
    PerChannel<bool> CurveSetBeams{}, CurveReadBeams{};

    void Clear() {
        CurveSetBeams.fill(false);
        CurveReadBeams.fill(false);
        for (Grid3<float>* g : {&CurveOffPeakCounts, &CurveMANCounts}) g->Redim(MAXCHAN, MAXSTD, MAXSET);
        for (Grid3<double>* g : {&CurveOffPeakTimes, &CurveMANTimes}) g->Redim(MAXCHAN, MAXSTD, MAXSET);
    }

    // The sets of one channel and standard in the table of a background type
    // (0 off-peak, else MAN).
    Span1<const float> Counts(int backgroundType, int chan, int std) const {
        const Grid3<float>& g = backgroundType == 0 ? CurveOffPeakCounts : CurveMANCounts;
        return {&g(chan, std, 1), MAXSET};
    }
    Span1<const double> Times(int backgroundType, int chan, int std) const {
        const Grid3<double>& g = backgroundType == 0 ? CurveOffPeakTimes : CurveMANTimes;
        return {&g(chan, std, 1), MAXSET};
    }
};

}  // namespace tarvelin
