// Raw count corrections.
//
// Dead time of a proportional counter, non-extending model: the true rate is
// N = N' / (1 - N' tau) (S.J.B. Reed, Electron Microprobe Analysis, 2nd ed.,
// Cambridge University Press 1993, section 8.3). The precision form for high
// rates keeps the second-order term, N = N' / (1 - (N' tau + N'^2 tau^2 / 2))
// (the two-term expression of J.P. Willis, X-ray spectrometry course notes,
// 1993). Beam drift: intensities are proportional to the beam
// current, so a rate measured at current I is scaled by I0 / I to the
// nominal current I0 (Reed 1993, section 9.1).

#include "analysis/count_corrections.h"

#include <cmath>
#include <string>

#include "base/channel_search.h"
#include "base/errors.h"
#include "base/least_squares.h"
#include "base/log.h"
#include "base/operator.h"
#include "base/program_data.h"
#include "base/sample_conditions.h"
#include "base/settings.h"
#include "base/text.h"
#include "physics/background_models.h"
#include "physics/type_helpers.h"

namespace tarvelin {

namespace {

void CheckFinite(float v) {
    if (!std::isfinite(v)) ThrowRunTimeError(kOverflow);
}

bool DeadTimeApplies(float deadTime) {
    return RunOptions.UseDeadtimeCorrectionFlag && deadTime != 0 &&
           (Settings.DeadtimeCorrectionType == 1 || Settings.DeadtimeCorrectionType == 2);
}

// The denominator d of the correction N = N' / d of the run's correction type.
double DeadTimeDenominator(float rate, float deadTime) {
    const double x = static_cast<double>(rate) * static_cast<double>(deadTime);
    if (Settings.DeadtimeCorrectionType == 1) return 1 - x;
    return 1 - (x + x * x / 2);
}

std::string DeadTimeText(float rate, float deadTime) {
    return "a count rate of" + Str(rate) + " cps with a dead time of" + Str(deadTime * 1.0e6f) +
           " microseconds is beyond the counter's limit (rate times dead time must stay well below 1)";
}

// A beam that is no reading (0, negative or no number) scales nothing.
bool BeamDriftApplies(float beam) {
    return RunOptions.UseBeamDriftCorrectionFlag && HasBeamReading(beam) && ProgramData.NominalBeam != 0;
}

std::string ChannelText(int line, int chan, const SampleRecord& s) {
    return "line" + Str(static_cast<int>(s.Number[line])) + ", channel" + Str(chan) + " (" + Trim(s.Symbol[chan]) +
           " " + Trim(s.Xray[chan]) + ") of " + TypeLoadString(s);
}

// The warnings of a sample's background subtraction that are said once per
// channel, not once per line.
struct BackgroundWarnings {
    PerChannel<bool> equalPositions{};
    PerChannel<bool> notPositive{};
};

void WarnOnce(bool& said, const std::string& text) {
    if (said) return;
    said = true;
    IOWriteLog(text);
}

void CorrectBackground(int j, int i, SampleRecord& s, BackgroundWarnings& warned) {
    const float H = s.HiCount[i][j], L = s.LoCount[i][j];
    const float x = s.OnPeak[i], xh = s.HiPeak[i], xl = s.LoPeak[i];
    const int model = s.ElmOffPeakCorrectionType[i];
    const bool integrated = s.IntegratedIntensitiesUseFlags && s.Motor[i] > 0 &&
                            s.IntegratedIntensitiesUseIntegratedFlag[i];

    // Without positive off-peak intensities the exponential model has no
    // curve: the gross intensity stays, and the operator hears of it.
    auto warnNotPositive = [&] {
        WarnOnce(warned.notPositive[i], "WARNING- no background subtracted on " + ChannelText(j, i, s) +
                                            ": the exponential model needs positive off-peak intensities (high" +
                                            Str(H) + ", low" + Str(L) + ")");
    };

    if (model == 0 && xh == xl) {
        // No line can be drawn: the gross intensity stays, and the operator
        // must hear of it rather than read a gross peak as net.
        WarnOnce(warned.equalPositions[i], "WARNING- no background subtracted on " + ChannelText(j, i, s) +
                                               ": the high and low off-peak positions of the linear model are equal");
        return;
    }

    // The two off-peak points, low then high.
    Array1<float, 2> px{}, py{};
    px[1] = xl;
    px[2] = xh;
    py[1] = L;
    py[2] = H;

    float B = s.BackgroundCounts(i, j);
    float offset = 0;  // polynomial: shift of the stored curve onto the measured off-peak points
    Array1<float, 3> polynomial{};
    switch (model) {
    case 0: B = L + (H - L) * (x - xl) / (xh - xl); break;
    case 1: B = (H + L) / 2; break;
    case 2: B = H; break;
    case 3: B = L; break;
    case 4: {
        // Two-point exponential through both off-peak points (see LeastExponential).
        Array1<float, 3> c{};
        LeastExponential(px, py, s.BackgroundExponentialBase[i], c);
        if (c[1] == 0 && c[2] == 0 && c[3] == 0) {
            warnNotPositive();
            B = 0;
        } else {
            B = ModelBackgroundValue(4, x, c);
        }
        break;
    }
    case 5: B = H * s.BackgroundSlopeCoefficients[1][i]; break;
    case 6: B = L * s.BackgroundSlopeCoefficients[2][i]; break;
    case 7: {
        for (int k = 1; k <= 3; ++k) polynomial[k] = s.BackgroundPolynomialCoefficients[k][i];
        auto P = [&](float p) { return polynomial[1] + polynomial[2] * p + polynomial[3] * p * p; };
        offset = ((H - P(xh)) + (L - P(xl))) / 2;
        B = offset + P(x);
        break;
    }
    default: break;  // no model: the background stays as it is
    }
    CheckFinite(B);
    s.BackgroundCounts(i, j) = B;

    if (integrated) {
        // The on-peak intensity is a scan area, so the background is the
        // area under the model between the off-peak positions.
        Array1<float, 3> c{};
        if (model == 7) {
            c = polynomial;
            c[1] += offset;
        } else {
            BackgroundModel.ModelLoPeak = xl;
            BackgroundModel.ModelHiPeak = xh;
            float parameter = 0;
            if (model == 4) parameter = s.BackgroundExponentialBase[i];
            if (model == 5) parameter = s.BackgroundSlopeCoefficients[1][i];
            if (model == 6) parameter = s.BackgroundSlopeCoefficients[2][i];
            ModelGetBackgroundCoeff(model, parameter, 2, px, py, c);
        }
        s.BackgroundCounts(i, j) = ModelCalculateAreaBackground(model, xl, xh, c);
    }

    s.CorrectedCounts(i, j) = s.OnCount[i][j] - s.BackgroundCounts(i, j);
    CheckFinite(s.CorrectedCounts(i, j));
}

// A combined-conditions line is normalised channel by channel, so a channel
// without a beam reading of its own conditions would stay at the beam it was
// counted at while the others are brought to the nominal beam: such a line
// is not used, and the log says which channel lacks its reading. On a line
// without any reading the set currents stand in for all of its channels. A
// channel whose acquisition is disabled was never counted and carries no
// reading of its own: it refuses nothing.
void RefuseLinesWithoutChannelBeam(SampleRecord& s) {
    if (!s.CombinedConditionsFlag || !RunOptions.UseBeamDriftCorrectionFlag || ProgramData.NominalBeam == 0) return;
    const auto counted = [&](int i) { return !AcquisitionDisabled(s, i); };
    for (int j = 1; j <= s.DataRows; ++j) {
        if (s.Status[j] == 0) continue;
        if (!SampleLineBeamRead(s, j)) continue;
        for (int i = 1; i <= s.AnalyzedChannelCount; ++i) {
            if (!counted(i) || HasBeamReading(s.OnBeamCountsArray[j][i])) continue;
            IOWriteLog("WARNING- " + ChannelText(j, i, s) +
                       " has no beam current reading of its own conditions; the line is not analysed");
            s.Status[j] = 0;
            if (s.GoodDataRows > 0) --s.GoodDataRows;
            break;
        }
    }
}

int ScanPoints(const SampleRecord& s, int chan, int line) {
    return s.InteIncrements.Empty() ? 0 : s.InteIncrements(chan, line);
}

}  // namespace

void DataCorrectDataDeadTime(float& rate, float deadTime) {
    constexpr std::string_view title = "DataCorrectDataDeadTime";
    RunTimeGuard(title, [&] {
        if (!DeadTimeApplies(deadTime)) return;
        const double d = DeadTimeDenominator(rate, deadTime);
        if (d <= 0) Fail(title, "Dead time correction failed: " + DeadTimeText(rate, deadTime), MsgBoxStyle::Exclamation);
        const auto corrected = static_cast<float>(rate / d);
        CheckFinite(corrected);
        rate = corrected;
    });
}

void DataCorrectDataDeadTime2(float& rate, float deadTime) {
    constexpr std::string_view title = "DataCorrectDataDeadTime2";
    RunTimeGuard(title, [&] {
        if (!DeadTimeApplies(deadTime)) return;
        // The measured rate N' whose correction gives `rate` (N): solve
        // N = N' / d(N') for N'.
        const double n = rate, tau = deadTime;
        double measured = 0;
        if (Settings.DeadtimeCorrectionType == 1) {
            // N' = N / (1 + N tau)
            const double d = 1 + n * tau;
            if (d <= 0) Fail(title, "Dead time correction cannot be undone: " + DeadTimeText(rate, deadTime),
                             MsgBoxStyle::Exclamation);
            measured = n / d;
        } else {
            // (N tau^2 / 2) N'^2 + (1 + N tau) N' - N = 0, the root that
            // vanishes with N, written so that it holds as tau goes to 0.
            const double b = 1 + n * tau;
            measured = 2 * n / (b + std::sqrt(b * b + 2 * n * n * tau * tau));
        }
        const auto value = static_cast<float>(measured);
        CheckFinite(value);
        rate = value;
    });
}

void DataCorrectDataBeamDrift(float& rate, float beam) {
    RunTimeGuard("DataCorrectDataBeamDrift", [&] {
        if (!BeamDriftApplies(beam)) return;
        const float corrected = rate * (ProgramData.NominalBeam / beam);
        CheckFinite(corrected);
        rate = corrected;
    });
}

void DataCorrectDataBeamDrift2(float& rate, float beam) {
    RunTimeGuard("DataCorrectDataBeamDrift2", [&] {
        if (!BeamDriftApplies(beam)) return;
        const float measured = rate / (ProgramData.NominalBeam / beam);
        CheckFinite(measured);
        rate = measured;
    });
}

bool DataCorrectDataUsesSetBeams(const SampleRecord& sample) {
    const auto& s = sample;
    for (int j = 1; j <= s.DataRows; ++j) {
        if (s.Status[j] == 0 || SampleLineBeamRead(s, j)) continue;
        for (int i = 1; i <= s.AnalyzedChannelCount; ++i)
            if (BeamDriftApplies(SampleLineBeam(s, j, i))) return true;
    }
    return false;
}

void CheckBeamsNormalisedAlike(std::string_view title, const SampleRecord& sample,
                               const PerChannel<bool>& standardsSet, const PerChannel<bool>& standardsRead) {
    if (!BeamReadingsAreCountRates() || !RunOptions.UseBeamDriftCorrectionFlag || ProgramData.NominalBeam == 0) return;
    const SampleBeamReadings own = SampleBeamsRead(sample);
    const std::string units = ProgramData.FaradayCurrentUnits;
    const std::string standIn =
        ": a set beam current (nA) cannot stand in for a reading in " + units +
        ". Acquire the sample and its standards alike, all with or all without the beam current measured, or "
        "disable the lines of one kind.";
    if (own.Read && own.NotRead)
        Fail(title,
             "Sample " + TypeLoadString(sample) + " has lines with a beam current reading in " + units +
                 " and lines without one" + standIn,
             MsgBoxStyle::Exclamation);
    for (int i = 1; i <= sample.AnalyzedChannelCount && i <= MAXCHAN; ++i) {
        const bool setOther = own.Read && standardsSet[i];
        const bool readOther = own.NotRead && standardsRead[i];
        if (!setOther && !readOther) continue;
        const std::string channel = Trim(sample.Symbol[i]) + " " + Trim(sample.Xray[i]);
        Fail(title,
             "Sample " + TypeLoadString(sample) + (own.Read ? " has" : " has no") + " beam current readings in " +
                 units + ", but a standard of " + channel + (own.Read ? " has none" : " has") + standIn,
             MsgBoxStyle::Exclamation);
    }
}

void TypeSetBeamsStandIn(const SampleRecord& sample, const PerChannel<bool>& standards) {
    std::string channels;
    for (int i = 1; i <= sample.AnalyzedChannelCount; ++i)
        if (standards[i])
            channels += (channels.empty() ? "" : ", ") + Trim(sample.Symbol[i]) + " " + Trim(sample.Xray[i]);
    const bool own = DataCorrectDataUsesSetBeams(sample);
    if (!own && channels.empty()) return;
    std::string what = own ? TypeLoadString(sample) : std::string();
    if (!channels.empty()) what += (own ? " and on " : "") + std::string("the standards of ") + channels;
    IOWriteLog("WARNING- No beam current was read on " + what +
               ": the set beam current of each channel's conditions stands in for the reading");
}

void DataCorrectDataBackground(int line, int chan, SampleRecord& sample) {
    RunTimeGuard("DataCorrectDataBackground", [&] {
        BackgroundWarnings warned;
        CorrectBackground(line, chan, sample, warned);
    });
}

void DataCorrectDataAggregate(SampleRecord& sample) {
    RunTimeGuard("DataCorrectDataAggregate", [&] {
        auto& s = sample;
        PerChannel<bool> absorbed{};
        for (int i = 1; i <= s.AnalyzedChannelCount; ++i) {
            if (absorbed[i]) continue;
            // Every later duplicate goes into the first channel, however many there are.
            for (int k = IPOS7(i + 1, s.Symbol[i], s.Xray[i], s); k > 0; k = IPOS7(k + 1, s.Symbol[i], s.Xray[i], s)) {
                absorbed[k] = true;
                for (int j = 1; j <= s.DataRows; ++j) {
                    s.CorrectedCounts(i, j) += s.CorrectedCounts(k, j);
                    s.BackgroundCounts(i, j) += s.BackgroundCounts(k, j);
                    s.CorrectedCounts(k, j) = 0;
                    s.BackgroundCounts(k, j) = 0;
                }
            }
        }
    });
}

void DataCorrectData(std::int16_t mode, SampleRecord& sample) {
    constexpr std::string_view title = "DataCorrectData";
    auto& s = sample;
    if (s.CountsCorrectedFlag)
        Fail(title,
             "The counts of " + TypeLoadString(s) +
                 " have already been corrected. Load the sample again before correcting its counts.",
             MsgBoxStyle::Exclamation);

    RunTimeGuard(title, [&] {
        // Marked before the first change: a correction stopped half way
        // leaves a record that must be reloaded, not corrected again.
        s.CountsCorrectedFlag = true;
        if (s.CorrectedCounts.Empty()) s.CorrectedCounts.Redim(MAXCHAN + 1, MAXROW);
        if (s.BackgroundCounts.Empty()) s.BackgroundCounts.Redim(MAXCHAN + 1, MAXROW);
        const bool wavescan = s.Types == 3;
        const int channels = s.AnalyzedChannelCount;

        // Each rate of a line and channel in order: on-peak, the scan points
        // of an integrated channel, the off-peak rates of an off-peak channel.
        auto eachRate = [&](int j, auto&& correct) {
            for (int i = 1; i <= channels; ++i) correct(s.OnCount[i][j], i, std::string("on-peak"));
            for (int i = 1; i <= channels; ++i) {
                if (!s.IntegratedIntensitiesUseIntegratedFlag[i]) continue;
                for (int k = 1; k <= ScanPoints(s, i, j); ++k)
                    correct(s.InteIntensities(k, i, j), i, "scan point" + Str(k));
            }
            if (wavescan) return;
            for (int i = 1; i <= channels; ++i) {
                if (s.BackgroundType[i] != 0) continue;
                correct(s.HiCount[i][j], i, std::string("high off-peak"));
                correct(s.LoCount[i][j], i, std::string("low off-peak"));
            }
        };

        for (int j = 1; j <= s.DataRows; ++j)
            eachRate(j, [&](float& rate, int i, const std::string& what) {
                const float tau = s.DeadTime[i];
                if (DeadTimeApplies(tau) && DeadTimeDenominator(rate, tau) <= 0)
                    Fail(title,
                         "Dead time correction failed on " + ChannelText(j, i, s) + ", " + what + ": " +
                             DeadTimeText(rate, tau),
                         MsgBoxStyle::Exclamation);
                DataCorrectDataDeadTime(rate, tau);
            });

        RefuseLinesWithoutChannelBeam(s);
        for (int j = 1; j <= s.DataRows; ++j)
            eachRate(j, [&](float& rate, int i, const std::string&) {
                DataCorrectDataBeamDrift(rate, SampleLineBeam(s, j, i));
            });

        if (!wavescan && s.IntegratedIntensitiesUseFlags) {
            if (s.InteOnCount.Empty()) s.InteOnCount.Redim(MAXCHAN, MAXROW);
            for (int j = 1; j <= s.DataRows; ++j)
                for (int i = 1; i <= channels; ++i) {
                    if (!s.IntegratedIntensitiesUseIntegratedFlag[i]) continue;
                    s.InteOnCount(i, j) = s.OnCount[i][j];
                    s.OnCount[i][j] = ModelCalculateAreaIntegrated(j, i, s);
                }
        }

        BackgroundWarnings warned;
        for (int j = 1; j <= s.DataRows; ++j) {
            s.CorrectedCounts(channels + 1, j) = s.OnBeamCount[j];
            s.BackgroundCounts(channels + 1, j) = s.HiBeamCount[j];
            for (int i = 1; i <= channels; ++i) {
                s.CorrectedCounts(i, j) = s.OnCount[i][j];
                if (wavescan) continue;
                if (mode == 1)
                    s.BackgroundType[i] = 1;
                else if (s.BackgroundType[i] == 0)
                    RunTimeGuard("DataCorrectDataBackground", [&] { CorrectBackground(j, i, s, warned); });
            }
        }
        if (mode == 1) s.AnyMANFlag = true;

        if (!wavescan && RunOptions.UseAggregateIntensitiesFlag) DataCorrectDataAggregate(s);
    });
}

}  // namespace tarvelin
