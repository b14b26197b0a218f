#include "reports/plot_update.h"

#include "analysis/background_model_choice.h"
#include "base/config_tables.h"
#include "base/hardware_lookups.h"
#include "base/plot_globals.h"
#include "database/samples.h"
#include <cmath>
#include "base/errors.h"
#include "base/operator.h"
#include "base/search.h"
#include "base/text.h"

namespace tarvelin {

void PlotUpdateSlopePolynomial() {
    constexpr const char* title = "PlotUpdateSlopePolynomial";
    std::string failed, skipped;
    {
        Hourglass busy;
        for (const std::int16_t row : ModelChoice.ModelSampleRows) {
            try {
                SampleRecord sample;
                DataGetMDBSample(row, sample);
                // The modelled channel by its whole key: an element measured
                // on two spectrometers has its model on one of them only.
                int chan = 0;
                for (int k = 1; k <= sample.ChannelCount && !chan; ++k)
                    if (MiscStringsAreSame(sample.Symbol[k], ModelChoice.ModelElement) &&
                        MiscStringsAreSame(sample.Xray[k], ModelChoice.ModelXray) &&
                        sample.Crystal[k] == ModelChoice.ModelCrystal && sample.Motor[k] == ModelChoice.ModelMotor &&
                        sample.BackgroundType[k] == 0)
                        chan = k;
                if (chan == 0) {
                    skipped += Str(row);
                    continue;
                }
                // Only the chosen model's own parameters: the others stay as
                // they were, so a later switch back to another model finds its
                // parameters unchanged.
                const int model = ModelChoice.ModelOffPeakCorrectionType;
                sample.ElmOffPeakCorrectionType[chan] = static_cast<std::int16_t>(model);
                if (model == 4) sample.BackgroundExponentialBase[chan] = ModelChoice.ModelExponentialBase;
                if (model == 5) sample.BackgroundSlopeCoefficients[1][chan] = ModelChoice.ModelSlopeCoefficients[1];
                if (model == 6) sample.BackgroundSlopeCoefficients[2][chan] = ModelChoice.ModelSlopeCoefficients[2];
                if (model == 7)
                    for (int k = 1; k <= 3; ++k)
                        sample.BackgroundPolynomialCoefficients[k][chan] = ModelChoice.ModelPolynomialCoefficients[k];
                DataReplaceAddSample(1, row, sample);
            } catch (const Refusal&) {
                failed += Str(row);
            }
        }
    }
    if (!skipped.empty())
        Operator().MsgBox("The background model was not written to the samples of run rows" + skipped +
                              ", which have no channel of " + ModelChoice.ModelElement + " " + ModelChoice.ModelXray +
                              " on spectrometer" + Str(static_cast<int>(ModelChoice.ModelMotor)) + " with crystal " +
                              ModelChoice.ModelCrystal + " and an off-peak background",
                          MsgBoxStyle::Information, title);
    if (!failed.empty())
        Fail(title, "The background model was not written to the samples of run rows" + failed +
                        "; every other sample was updated");
}

bool PlotApplyOffPeaks(int motor, PlotOffPeaks& offPeaks) {
    if (MiscDifferenceIsSmall(PlotGlobals.PlotHiPeak, offPeaks.HiPeak, 1e-6f) &&
        MiscDifferenceIsSmall(PlotGlobals.PlotLoPeak, offPeaks.LoPeak, 1e-6f))
        return false;
    offPeaks.HiPeak = PlotGlobals.PlotHiPeak;
    offPeaks.LoPeak = PlotGlobals.PlotLoPeak;
    const float g = RunTimeGuard("PlotDoGraph", [&] {
        return std::fabs(Tables.MotHiLimit[motor] - Tables.MotLoLimit[motor]) / 1000;
    });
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
