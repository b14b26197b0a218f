#include "analysis/element_editor.h"

#include <utility>

#include "base/errors.h"
#include "base/search.h"
#include "base/text.h"

namespace tarvelin {

namespace {

// Copies every per-channel value of channel `from` of `src` into channel
// `to` of `dst`.
void CopyChannel(const SampleRecord& src, int from, SampleRecord& dst, int to) {
#define TARV_COPY(field) dst.field[to] = src.field[from]
    TARV_COPY(TakeOffArray); TARV_COPY(KiloVoltsArray); TARV_COPY(BeamCurrentArray); TARV_COPY(BeamSizeArray);
    TARV_COPY(ColumnConditionMethodArray); TARV_COPY(ColumnConditionStringArray);
    TARV_COPY(EDSWeightPercentsElementFlag);
    TARV_COPY(Symbol); TARV_COPY(Xray); TARV_COPY(NumCat); TARV_COPY(NumOxd); TARV_COPY(ElmPercent);
    TARV_COPY(ElmOffPeakCorrectionType); TARV_COPY(Motor); TARV_COPY(Order); TARV_COPY(Crystal);
    TARV_COPY(Crystal2d); TARV_COPY(K); TARV_COPY(OnPeak); TARV_COPY(HiPeak); TARV_COPY(LoPeak);
    TARV_COPY(StdAssign); TARV_COPY(StdAssignsFlag); TARV_COPY(BackgroundType); TARV_COPY(DisableQuantFlag);
    TARV_COPY(DisableAcqFlag); TARV_COPY(BaseLine); TARV_COPY(Window); TARV_COPY(Gain); TARV_COPY(Bias);
    TARV_COPY(InteDiffMode); TARV_COPY(DeadTime); TARV_COPY(DetectorSlitSize); TARV_COPY(DetectorSlitPosition);
    TARV_COPY(DetectorMode); TARV_COPY(VolatileCorrectionUnks); TARV_COPY(SpecifiedAreaPeakFactor);
    TARV_COPY(LastCountFactor); TARV_COPY(LastMaxCount); TARV_COPY(LastOnCountTime); TARV_COPY(LastHiCountTime);
    TARV_COPY(LastLoCountTime); TARV_COPY(LastWaveCountTime); TARV_COPY(LastPeakCountTime);
    TARV_COPY(LastQuickCountTime); TARV_COPY(OnCount); TARV_COPY(HiCount); TARV_COPY(LoCount);
    TARV_COPY(OnCountTime); TARV_COPY(HiCountTime); TARV_COPY(LoCountTime); TARV_COPY(PeakOffset);
    TARV_COPY(EmissionEnergy); TARV_COPY(AtomicWeight); TARV_COPY(AtomicNumber); TARV_COPY(XrayLineNumber);
    TARV_COPY(OxideLabel); TARV_COPY(ElementLabel); TARV_COPY(AtomicCharge); TARV_COPY(MANLinearFitOrder);
    TARV_COPY(MANAbsCorFlag); TARV_COPY(VolatileFitSlope); TARV_COPY(VolatileFitDeviation);
    TARV_COPY(BackgroundExponentialBase); TARV_COPY(IntegratedIntensitiesUseIntegratedFlag);
    TARV_COPY(IntegratedIntensitiesInitialStepSize); TARV_COPY(IntegratedIntensitiesMinimumStepSize);
#undef TARV_COPY
    for (int slot = 1; slot <= MAXINTF; ++slot) {
        dst.IntfElement[slot][to] = src.IntfElement[slot][from];
        dst.IntfStd[slot][to] = src.IntfStd[slot][from];
    }
    for (int slot = 1; slot <= MAXMAN; ++slot) dst.MANStdAssign[slot][to] = src.MANStdAssign[slot][from];
    for (int k = 1; k <= 2; ++k) dst.BackgroundSlopeCoefficients[k][to] = src.BackgroundSlopeCoefficients[k][from];
    for (int k = 1; k <= 3; ++k)
        dst.BackgroundPolynomialCoefficients[k][to] = src.BackgroundPolynomialCoefficients[k][from];
    for (int line = 1; line <= MAXROW; ++line) {
        dst.UnknownCountFactor[line][to] = src.UnknownCountFactor[line][from];
        dst.UnknownMaxCount[line][to] = src.UnknownMaxCount[line][from];
        dst.OnBeamCountsArray[line][to] = src.OnBeamCountsArray[line][from];
    }
}

ElementPropertiesDialog& InstalledDialog() {
    static ElementPropertiesDialog dialog;
    return dialog;
}

}  // namespace

void GetElmSaveSampleOnly(SampleRecord& sample) {
    RunTimeGuard("GetElmSaveSampleOnly", [&] {
        const SampleRecord old = sample;
        const int count = old.ChannelCount;
        int analysed = 0, next = 0;
        // Analysed channels keep their order, then the specified ones follow.
        for (int pass = 0; pass < 2; ++pass) {
            for (int ch = 1; ch <= count; ++ch) {
                if (Trim(old.Symbol[ch]).empty()) continue;
                const bool isAnalysed = !Trim(old.Xray[ch]).empty();
                if (isAnalysed != (pass == 0)) continue;
                ++next;
                CopyChannel(old, ch, sample, next);
                if (isAnalysed) ++analysed;
            }
        }
        for (int ch = next + 1; ch <= MAXCHAN; ++ch) InitElement(ch, sample);
        sample.ChannelCount = static_cast<std::int16_t>(next);
        sample.AnalyzedChannelCount = static_cast<std::int16_t>(analysed);
    });
}

void GetElmSaveSample(SampleRecord& sample) {
    GetElmSaveSampleOnly(sample);
    ElementEditor.GetElmWorkingSample = sample;
}

void GetElmSetElmLoad(int chan, const SampleRecord& sample) {
    if (chan < 1 || chan > sample.ChannelCount) Fail("GetElmSetElmLoad", "Invalid channel number");
    ElementEditor.SetElmWorkingSample = sample;
    ElementEditor.SetElmChannel = chan;
}

void GetElmReturn(SampleRecord& sample) { sample = ElementEditor.SetElmWorkingSample; }

void GetElmLoadList(const SampleRecord& sample) { ElementEditor.GetElmWorkingSample = sample; }

void NewSaveSample(const SampleRecord& sample) { ElementEditor.NewWorkingSample = sample; }

ElementPropertiesDialog SetElementPropertiesDialog(ElementPropertiesDialog dialog) {
    return std::exchange(InstalledDialog(), std::move(dialog));
}

bool ShowElementProperties() { return InstalledDialog() ? InstalledDialog()() : true; }

void GetElmCheckAssignments(SampleRecord& sample) {
    RunTimeGuard("GetElmCheckAssignments", [&] {
        SampleRecord& s = sample;
        auto among = [&](int count, const std::string& symbol) { return IPOS1(count, symbol, s.Symbol) > 0; };
        auto specified = [&](const std::string& symbol) {
            const int at = IPOS1(s.ChannelCount, symbol, s.Symbol);
            return at > s.AnalyzedChannelCount;
        };
        for (int i = 1; i <= s.AnalyzedChannelCount; ++i)
            for (int k = 1; k <= MAXINTF; ++k)
                if (!among(s.AnalyzedChannelCount, s.IntfElement[k][i])) {
                    s.IntfElement[k][i].clear();
                    s.IntfStd[k][i] = 0;
                }
        if (!among(s.ChannelCount, s.FormulaElements)) {
            s.FormulaElementFlags = false;
            s.FormulaElements.clear();
            s.FormulaRatios = 0;
            s.MineralFlags = 0;
        }
        if (!specified(s.DifferenceElements)) {
            s.DifferenceElementFlags = false;
            s.DifferenceElements.clear();
        }
        if (!specified(s.StoichiometryElements)) {
            s.StoichiometryElementFlags = false;
            s.StoichiometryElements.clear();
            s.StoichiometryRatios = 0;
        }
        if (!specified(s.RelativeElements) || !among(s.ChannelCount, s.RelativeToElements)) {
            s.RelativeElementFlags = false;
            s.RelativeElements.clear();
            s.RelativeToElements.clear();
            s.RelativeRatios = 0;
        }
    });
}

}  // namespace tarvelin
