/*
 * Carries what was settled on a wavescan graph back into the program's data: moved off-peaks into
 * the caller's PlotOffPeaks, and a chosen background model into stored samples. The input comes
 * from the globals PlotGlobals and ModelChoice, which must be filled before the calls.
 * PlotUpdateAfterGraph is the gate to the model writing, which shows its warning about skipped
 * rows only after the save scope has closed.
 */
#include "reports/plot_update.h"

#include "analysis/background_model_choice.h"
#include "base/config_tables.h"
#include "base/hardware_lookups.h"
#include "base/plot_globals.h"
#include "database/samples.h"
#include "database/transactions.h"
#include <cmath>
#include "base/errors.h"
#include "base/operator.h"
#include "base/search.h"
#include "base/text.h"

namespace tarvelin {

namespace {

// The rows as the model's message lists them.
std::string PlotUpdateRowList(const std::vector<std::int16_t>& rows) {
    std::string text;
    // Str puts a blank before a positive number, so rows 3 and 7 give " 3 7" and fit straight
    // after the words of the message. An empty text means that no row was skipped.
    for (const std::int16_t row : rows) text += Str(row);
    return text;
}

}  // namespace

void PlotUpdateSlopePolynomial() {
    constexpr const char* title = "PlotUpdateSlopePolynomial";
    std::string skipped;
    {
        Hourglass busy;
        // Every chosen sample takes the model in one transaction: a refusal
        // leaves all of them as they were.
        const SaveScope scope;
        skipped = PlotUpdateRowList(DataEditSamples(ModelChoice.ModelSampleRows, [](std::int16_t, SampleRecord& sample) {
            // The modelled channel by its whole key: an element measured on
            // two spectrometers has its model on one of them only.
            int chan = 0;
            // Channels count from 1, so 0 can stand for "not found"; the first match ends the
            // search.
            for (int k = 1; k <= sample.ChannelCount && !chan; ++k)
                if (MiscStringsAreSame(sample.Symbol[k], ModelChoice.ModelElement) &&
                    MiscStringsAreSame(sample.Xray[k], ModelChoice.ModelXray) &&
                    sample.Crystal[k] == ModelChoice.ModelCrystal && sample.Motor[k] == ModelChoice.ModelMotor &&
                    sample.BackgroundType[k] == 0)
                    chan = k;
            if (chan == 0) return false;
            // Only the chosen model's own parameters: the others stay as they
            // were, so a later switch back to another model finds its
            // parameters unchanged.
            const int model = ModelChoice.ModelOffPeakCorrectionType;
            sample.ElmOffPeakCorrectionType[chan] = static_cast<std::int16_t>(model);
            // Model 5 has its coefficient in row 1 of the slope array and model 6 in row 2, so the
            // two do not overwrite each other. A model outside 4 to 7 stores its type alone.
            if (model == 4) sample.BackgroundExponentialBase[chan] = ModelChoice.ModelExponentialBase;
            if (model == 5) sample.BackgroundSlopeCoefficients[1][chan] = ModelChoice.ModelSlopeCoefficients[1];
            if (model == 6) sample.BackgroundSlopeCoefficients[2][chan] = ModelChoice.ModelSlopeCoefficients[2];
            if (model == 7)
                for (int k = 1; k <= 3; ++k)
                    sample.BackgroundPolynomialCoefficients[k][chan] = ModelChoice.ModelPolynomialCoefficients[k];
            return true;
        }));
    }
    if (!skipped.empty())
        Operator().MsgBox("The background model was not written to the samples of run rows" + skipped +
                              ", which have no channel of " + ModelChoice.ModelElement + " " + ModelChoice.ModelXray +
                              " on spectrometer" + Str(static_cast<int>(ModelChoice.ModelMotor)) + " with crystal " +
                              ModelChoice.ModelCrystal + " and an off-peak background",
                          MsgBoxStyle::Information, title);
}

bool PlotApplyOffPeaks(int motor, PlotOffPeaks& offPeaks) {
    // One moved off-peak is enough to go on, and then both positions are taken.
    if (MiscDifferenceIsSmall(PlotGlobals.PlotHiPeak, offPeaks.HiPeak, 1e-6f) &&
        MiscDifferenceIsSmall(PlotGlobals.PlotLoPeak, offPeaks.LoPeak, 1e-6f))
        return false;
    offPeaks.HiPeak = PlotGlobals.PlotHiPeak;
    offPeaks.LoPeak = PlotGlobals.PlotLoPeak;
    // The margin for the scan limits: a travel from 100 to 260 gives 0.16.
    const float g = RunTimeGuard("PlotDoGraph", [&] {
        return std::fabs(Tables.MotHiLimit[motor] - Tables.MotLoLimit[motor]) / 1000;
    });
    // The limit moves only when the off-peak lies beyond it, so a scan range is never narrowed.
    // With a margin of 0.2, an off-peak at 150 over a limit of 149 gives 150.2, or 150 itself when
    // 150.2 is outside the motor's bounds.
    if (offPeaks.HiPeak > offPeaks.WaveScanHiPeak)
        offPeaks.WaveScanHiPeak = MiscMotorInBounds(static_cast<std::int16_t>(motor), offPeaks.HiPeak + g)
                                      ? offPeaks.HiPeak + g
                                      : offPeaks.HiPeak;
    if (offPeaks.LoPeak < offPeaks.WaveScanLoPeak)
        offPeaks.WaveScanLoPeak = MiscMotorInBounds(static_cast<std::int16_t>(motor), offPeaks.LoPeak - g)
                                      ? offPeaks.LoPeak - g
                                      : offPeaks.LoPeak;
    return true;
}

void PlotUpdateAfterGraph(bool cancelled) {
    if (cancelled || !ModelChoice.ModelUpdatedFlag) return;
    PlotUpdateSlopePolynomial();
}

}  // namespace tarvelin
