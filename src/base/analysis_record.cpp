/*
 * Puts an analysis record back to neutral values: measured and summed figures go to 0, matrix
 * factors and betas to 1, so that a channel not yet calculated leaves a product unchanged.
 * InitStandards sizes the record's grids and fills the standard arrays; InitLine works on the
 * totals and the unknown's fixed arrays and needs no sizing first.
 */
#include "base/analysis_record.h"

#include "base/errors.h"

namespace tarvelin {

void InitStandards(AnalysisRecord& analysis) {
    RunTimeGuard("InitStandards", [&] {
        analysis.LineWtPercents.Redim(MAXCHAN + 1, MAXROW);
        analysis.LineConvertedPercents.Redim(MAXCHAN + 1, MAXROW);
        // The grids have to be sized before the loop below indexes them by channel and standard.
        analysis.StdFactors.Redim(MAXCHAN, MAXSTD, MAXFACTORS);
        analysis.StdBetas.Redim(MAXCHAN, MAXSTD);
        analysis.StdContinuumAbsorptions.Redim(MAXCHAN, MAXSTD);
        for (int chan = 1; chan <= MAXCHAN; ++chan) {
            analysis.StdKFactors[chan] = 0;
            analysis.StdAssignedBetas[chan] = 0;
            analysis.StdCounts[chan] = 0;
            for (int std = 1; std <= MAXSTD; ++std) {
                // The index order differs here: StdPercents takes the standard first, the grids
                // take the channel first.
                analysis.StdPercents[std][chan] = 0;
                analysis.StdContinuumAbsorptions(chan, std) = 0;
                for (int factor = 1; factor <= MAXFACTORS; ++factor) analysis.StdFactors(chan, std, factor) = 1;
                analysis.StdBetas(chan, std) = 1;
            }
            for (int slot = 1; slot <= MAXINTF; ++slot) analysis.StdIntfCounts[slot][chan] = 0;
        }
        analysis.StdZbars.fill(0);
    });
}

// WtPercents, the iteration counts and the OxygenChannel fields are not touched and keep their
// values from one line to the next.
void InitLine(AnalysisRecord& analysis) {
    RunTimeGuard("InitLine", [&] {
        analysis.TotalPercent = 0;
        analysis.TotalOxygen = 0;
        analysis.CalculatedOxygen = 0;
        analysis.ExcessOxygen = 0;
        analysis.Zbar = 0;
        analysis.MeanAtomicWeight = 0;
        analysis.OxygenFromHalogens = 0;
        analysis.HalogenCorrectedOxygen = 0;
        analysis.ChargeBalance = 0;
        analysis.FeCharge = 0;
        for (int chan = 1; chan <= MAXCHAN; ++chan) {
            analysis.UnkKRatios[chan] = 0;
            for (int factor = 1; factor <= MAXFACTORS; ++factor) analysis.UnkFactors[factor][chan] = 1;
            analysis.Betas[chan] = 1;
        }
    });
}

}  // namespace tarvelin
