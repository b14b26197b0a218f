/*
 * Builds a SampleRecord in memory and compares two such records with gtest expectations. Values
 * are derived from the channel, line, slot or point number, so a shifted index or two swapped
 * fields tend to show as a mismatch. Channels, lines, slots and points count from 1, and the
 * counts in the record say how much of each array is in use. The comparison takes its bounds from
 * the expected record, so the record that was built goes first and the one read back second. Its
 * macros are undefined at the end and do not reach including files.
 */
#pragma once
// A sample record with every stored field set to a value of its own, and a
// field-by-field comparison of what a run file stores of two records.

#include <gtest/gtest.h>

#include <string>

#include "base/sample_record.h"

namespace tarvelin::test {

// Indexed from 0 while channels count from 1, so channel c takes entry c - 1. An added symbol
// beyond MAXCHAN would not compile, and a missing one would leave a null pointer that is then
// assigned to a string field.
inline const char* const kSymbols[MAXCHAN] = {"Si", "Al", "Fe", "Mg", "Ca", "Na", "K",  "Ti", "Mn", "Cr",
                                              "Ni", "P",  "S",  "Cl", "F",  "Ba", "Sr", "Zr", "Zn", "Cu",
                                              "V",  "Co", "Ce", "La", "Nd", "Y",  "Rb", "Cs", "Pb", "Th",
                                              "U",  "Sc", "Ga", "Ge", "As", "Mo", "O",  "C",  "N",  "H"};

// A sample with `analysed` analysed channels (on fixed spectrometers, so a
// run needs NumberOfFixedSpecs) followed by specified ones up to
// `channels`, and `lines` data lines numbered from `firstLine`; channels 2
// and 5 are integrated-intensity channels with 3 and 7 points per line.
inline SampleRecord FullSample(int analysed = 36, int channels = 40, int lines = 50, int firstLine = 101) {
    SampleRecord s;
    // Fields not set below keep what InitSample gives them, and GoodDataRows is only incremented
    // further down, so this has to come before everything else.
    InitSample(s);
    s.Numbers = 7;
    s.Sets = 1;
    s.Types = 2;
    s.Names = "Basalt glass BCR-2";
    s.SetupNumbers = 3;
    s.FileSetupNames = "/runs/other run.MDB";
    s.FileSetupNumbers = 4;
    s.VolatileAcquisitionTypes = 1;
    s.TakeOffs = 40;
    s.KiloVolts = 15;
    s.BeamCurrents = 20.5f;
    s.BeamSizes = 2;
    s.ColumnConditionMethods = 1;
    s.ColumnConditionStrings = "15 kV 20 nA";
    s.CombinedConditionsFlag = true;
    s.MultipleSetupCount = 3;
    // Three entries, in step with MultipleSetupCount, and not in ascending order, so a result that
    // was sorted on the way would not compare equal.
    s.MultipleSetupNumbers = {5, 2, 9};
    s.Descriptions = "Reference glass, polished mount 3";
    s.OxideOrElementals = 1;
    s.DisplayAsOxideFlags = true;
    s.AtomicPercentFlags = true;
    s.DifferenceElementFlags = true;
    s.DifferenceElements = "H";
    s.StoichiometryElementFlags = true;
    s.StoichiometryElements = "C";
    s.StoichiometryRatios = 0.5f;
    s.RelativeElementFlags = true;
    s.RelativeElements = "N";
    s.RelativeToElements = "Si";
    s.RelativeRatios = 2.25f;
    s.FormulaElementFlags = true;
    s.FormulaElements = "O";
    s.FormulaRatios = 6;
    s.MineralFlags = 3;
    s.DetectionLimitsFlags = true;
    s.EDSWeightPercentsFlags = true;
    s.EDSWeightPercentsUseFlags = true;
    s.BeamDeflectionFlags = true;
    s.Magnification = 400;
    // Elements 1 to 4 are set; the comparison later takes BeamCenter as a whole.
    s.BeamCenter[1] = 1.5f;
    s.BeamCenter[2] = -2.5f;
    s.BeamCenter[3] = 10.25f;
    s.BeamCenter[4] = 0.75f;
    s.BeamXSize = 12;
    s.BeamYSize = 8;
    s.IntegratedIntensitiesUseFlags = true;
    // The counts are narrowed to 16 bits here and also drive the loops below, so `channels` must
    // stay within MAXCHAN and `lines` within MAXROW, with `analysed` no larger than `channels`.
    s.AnalyzedChannelCount = static_cast<std::int16_t>(analysed);
    s.ChannelCount = static_cast<std::int16_t>(channels);
    s.DataRows = static_cast<std::int16_t>(lines);

    for (int c = 1; c <= channels; ++c) {
        const float f = static_cast<float>(c);
        const bool isAnalysed = c <= analysed;
        s.Symbol[c] = kSymbols[c - 1];
        // Odd analysed channels get "ka" and even ones "la", so neighbours differ. Specified
        // channels have an empty line, which goes with the empty crystal below.
        s.Xray[c] = isAnalysed ? (c % 2 ? "ka" : "la") : "";
        // Analysed channels on fixed spectrometers need no theoretical peak
        // positions when the sample is loaded; the specified channels still
        // carry motor numbers through the file.
        s.Motor[c] = isAnalysed ? 0 : static_cast<std::int16_t>(1 + c % 5);
        // The division is in integers: channels 1 to 4 give 1, channels 5 to 9 give 2, and channel
        // 36 gives 8.
        s.Order[c] = isAnalysed ? static_cast<std::int16_t>(1 + c / 5) : 0;
        s.Crystal[c] = isAnalysed ? "TAP" + std::to_string(c) : "";
        s.Crystal2d[c] = 25.75f + f;
        s.K[c] = 0.00125f * f;
        // Each position has an offset of its own, so exchanging two of them is visible: channel 1
        // has 1001.5 on peak, 1101.25 high and 901.75 low.
        s.OnPeak[c] = 1000.5f + f;
        s.HiPeak[c] = 1100.25f + f;
        s.LoPeak[c] = 900.75f + f;
        // Small whole-number fields cycle through a short range by remainder. Here channel 2 gives
        // 3 and channel 3 goes back to 1.
        s.NumCat[c] = static_cast<std::int16_t>(1 + c % 3);
        s.NumOxd[c] = static_cast<std::int16_t>(c % 4);
        s.StdAssign[c] = static_cast<std::int16_t>(100 + c);
        s.BackgroundType[c] = static_cast<std::int16_t>(c % 2);
        s.DeadTime[c] = 2.5f + f;
        s.ElmPercent[c] = 0.5f * f;
        s.ElmOffPeakCorrectionType[c] = static_cast<std::int16_t>(c % 8);
        s.BaseLine[c] = 0.25f * f;
        s.Window[c] = 4 + f;
        s.Gain[c] = 16 + f;
        s.Bias[c] = 1600 + f;
        s.InteDiffMode[c] = static_cast<std::int16_t>(c % 2);
        s.BackgroundSlopeCoefficients[1][c] = 1.25f * f;
        s.BackgroundSlopeCoefficients[2][c] = 0.75f * f;
        // The first index is the coefficient and the second the channel. For channel 6 the three
        // values are 1.5, 0.75 and 0.5.
        for (int k = 1; k <= 3; ++k) s.BackgroundPolynomialCoefficients[k][c] = f / static_cast<float>(4 * k);
        s.BackgroundExponentialBase[c] = 2 + f;
        s.DetectorSlitSize[c] = "Slit " + std::to_string(c);
        s.DetectorSlitPosition[c] = "Position " + std::to_string(c);
        s.DetectorMode[c] = "Mode " + std::to_string(c);
        // These two channels must match the ones filled with points in the line loop, because the
        // comparison reads points only where this flag is set.
        s.IntegratedIntensitiesUseIntegratedFlag[c] = c == 2 || c == 5;
        s.IntegratedIntensitiesInitialStepSize[c] = 0.5f * f;
        s.IntegratedIntensitiesMinimumStepSize[c] = 0.125f * f;
        for (int slot = 1; slot <= MAXINTF; ++slot) {
            // The remainder wraps past the end of the table to its start. Channel 1 in slot 1
            // takes entry 2, "Fe", and not its own symbol "Si".
            s.IntfElement[slot][c] = kSymbols[(c + slot) % MAXCHAN];
            // Slot and channel both enter the number: channel 5 in slot 2 gives 225.
            s.IntfStd[slot][c] = static_cast<std::int16_t>(200 + 10 * slot + c);
        }
        s.VolatileCorrectionUnks[c] = static_cast<std::int16_t>(c % 7);
        s.EDSWeightPercentsElementFlag[c] = !isAnalysed;
        s.LastOnCountTime[c] = 10 + f;
        s.LastHiCountTime[c] = 5 + f;
        s.LastLoCountTime[c] = 4 + f;
        s.LastWaveCountTime[c] = 6 + f;
        s.LastPeakCountTime[c] = 8 + f;
        s.LastQuickCountTime[c] = 0.5f + f;
        s.LastCountFactor[c] = 1.5f + f;
        s.LastMaxCount[c] = 100000 + c;
        s.KiloVoltsArray[c] = 10 + f;
        s.TakeOffArray[c] = 40 + f;
        s.BeamCurrentArray[c] = 30 + f;
        s.BeamSizeArray[c] = f;
        s.ColumnConditionMethodArray[c] = static_cast<std::int16_t>(c % 2);
        s.ColumnConditionStringArray[c] = "Condition " + std::to_string(c);
        s.AtomicCharge[c] = static_cast<float>(1 + c % 4);
        s.SpecifiedAreaPeakFactor[c] = 1 + f / 8;
        s.StdAssignsFlag[c] = static_cast<std::int16_t>(c % 2);
        // The comparison is stored as 0 or 1. Channels 3, 6 and 9 are set here and 4 and 8 on the
        // next line; channel 12 has both.
        s.DisableQuantFlag[c] = static_cast<std::int16_t>(c % 3 == 0);
        s.DisableAcqFlag[c] = static_cast<std::int16_t>(c % 4 == 0);
    }

    // The tables must be sized before the line loop writes to them. They take the full limits and
    // not the sample's own counts, so channels 2 and 5 have cells even in a sample with fewer
    // channels.
    s.WeightPercent.Redim(MAXCHAN, MAXROW);
    s.InteIncrements.Redim(MAXCHAN, MAXROW);
    // Seven is the largest number of points written below, for channel 5; more points there need a
    // larger first dimension in these three tables.
    s.IntePositions.Redim(7, MAXCHAN, MAXROW);
    s.InteIntensities.Redim(7, MAXCHAN, MAXROW);
    s.InteCountTimes.Redim(7, MAXCHAN, MAXROW);
    for (int l = 1; l <= lines; ++l) {
        const float g = static_cast<float>(l);
        // The first line gets `firstLine` itself, so the defaults run from 101 to 150.
        s.Number[l] = static_cast<std::int16_t>(firstLine + l - 1);
        // Every third line is 0 and the others -1, and the next line counts the latter. With 50
        // lines, 16 are 0 and GoodDataRows ends at 34.
        s.Status[l] = l % 3 ? -1 : 0;
        if (s.Status[l]) ++s.GoodDataRows;
        s.OnBeamCount[l] = 20 + 0.25f * g;
        s.HiBeamCount[l] = 5 + 0.125f * g;
        s.DateTime[l] = 46000.5 + l / 1440.0;
        for (int axis = 1; axis <= MAXAXES; ++axis) s.StagePositions[l][axis] = 1000 * axis + g / 4;
        for (int c = 1; c <= channels; ++c) s.WeightPercent(c, l) = 0.5f * static_cast<float>(c) + g;
        for (int c = 1; c <= analysed; ++c) {
            const float f = static_cast<float>(c);
            s.OnCount[c][l] = 1000 * f + g;
            s.HiCount[c][l] = 100 * f + g;
            s.LoCount[c][l] = 90 * f + g;
            s.OnCountTime[c][l] = 10 + g / 4;
            s.HiCountTime[c][l] = 5 + g / 8;
            s.LoCountTime[c][l] = 5 + g / 16;
            // From here the line is the first index and the channel the second, the reverse of the
            // count arrays above.
            s.UnknownCountFactor[l][c] = 1 + f / 4;
            s.UnknownMaxCount[l][c] = 1000 * c + l;
            s.OnBeamCountsArray[l][c] = 20 + g / 4 + f / 64;
        }
        for (int c : {2, 5}) {
            // The two channels have different numbers of points, so code that assumes one number
            // for all channels does not pass.
            const int points = c == 2 ? 3 : 7;
            s.InteIncrements(c, l) = static_cast<std::int16_t>(points);
            for (int p = 1; p <= points; ++p) {
                s.IntePositions(p, c, l) = 1000 + static_cast<float>(p) / 2;
                s.InteIntensities(p, c, l) = 50 * static_cast<float>(p * c) + g;
                s.InteCountTimes(p, c, l) = static_cast<float>(p) / 4;
            }
        }
    }
    return s;
}

// Needs variables named `expected` and `actual` in scope. A mismatch is reported with the field's
// name and the comparison goes on, so one run shows all differing fields. Floats are compared
// exactly, without a tolerance.
#define EXPECT_SAME(field) EXPECT_EQ(expected.field, actual.field) << #field
// The field's text shows the index as a letter, such as Symbol[c], so its value is printed
// separately. Commas inside a field's parentheses do not split the macro's arguments.
#define EXPECT_SAME_AT(field, index) EXPECT_EQ(expected.field, actual.field) << #field << " at " << index

// Everything a run file stores of a sample, compared field by field.
inline void ExpectSameStored(const SampleRecord& expected, const SampleRecord& actual) {
    EXPECT_SAME(Numbers);
    EXPECT_SAME(Sets);
    EXPECT_SAME(Types);
    EXPECT_SAME(Names);
    EXPECT_SAME(SetupNumbers);
    EXPECT_SAME(FileSetupNames);
    EXPECT_SAME(FileSetupNumbers);
    EXPECT_SAME(VolatileAcquisitionTypes);
    // FullSample does not set this field, nor FiducialSetNumbers below, so for its samples both
    // are compared at the value InitSample gave.
    EXPECT_SAME(WavescanAcquisitionTypes);
    EXPECT_SAME(TakeOffs);
    EXPECT_SAME(KiloVolts);
    EXPECT_SAME(BeamCurrents);
    EXPECT_SAME(BeamSizes);
    EXPECT_SAME(ColumnConditionMethods);
    EXPECT_SAME(ColumnConditionStrings);
    EXPECT_SAME(CombinedConditionsFlag);
    EXPECT_SAME(MultipleSetupCount);
    EXPECT_SAME(MultipleSetupNumbers);
    EXPECT_SAME(Descriptions);
    EXPECT_SAME(OxideOrElementals);
    EXPECT_SAME(DisplayAsOxideFlags);
    EXPECT_SAME(AtomicPercentFlags);
    EXPECT_SAME(DifferenceElementFlags);
    EXPECT_SAME(DifferenceElements);
    EXPECT_SAME(StoichiometryElementFlags);
    EXPECT_SAME(StoichiometryElements);
    EXPECT_SAME(StoichiometryRatios);
    EXPECT_SAME(RelativeElementFlags);
    EXPECT_SAME(RelativeElements);
    EXPECT_SAME(RelativeToElements);
    EXPECT_SAME(RelativeRatios);
    EXPECT_SAME(FormulaElementFlags);
    EXPECT_SAME(FormulaElements);
    EXPECT_SAME(FormulaRatios);
    EXPECT_SAME(MineralFlags);
    EXPECT_SAME(DetectionLimitsFlags);
    EXPECT_SAME(EDSWeightPercentsFlags);
    EXPECT_SAME(EDSWeightPercentsUseFlags);
    EXPECT_SAME(FiducialSetNumbers);
    EXPECT_SAME(BeamDeflectionFlags);
    EXPECT_SAME(Magnification);
    EXPECT_SAME(BeamCenter);
    EXPECT_SAME(BeamXSize);
    EXPECT_SAME(BeamYSize);
    EXPECT_SAME(IntegratedIntensitiesUseFlags);
    EXPECT_SAME(AnalyzedChannelCount);
    EXPECT_SAME(ChannelCount);
    EXPECT_SAME(DataRows);
    EXPECT_SAME(GoodDataRows);

    // A differing channel count has been reported by now but does not stop the test. Channels past
    // the expected count are not compared.
    for (int c = 1; c <= expected.ChannelCount; ++c) {
        EXPECT_SAME_AT(Symbol[c], c);
        EXPECT_SAME_AT(Xray[c], c);
        EXPECT_SAME_AT(Motor[c], c);
        EXPECT_SAME_AT(Order[c], c);
        EXPECT_SAME_AT(Crystal[c], c);
        EXPECT_SAME_AT(Crystal2d[c], c);
        EXPECT_SAME_AT(K[c], c);
        EXPECT_SAME_AT(OnPeak[c], c);
        EXPECT_SAME_AT(HiPeak[c], c);
        EXPECT_SAME_AT(LoPeak[c], c);
        EXPECT_SAME_AT(NumCat[c], c);
        EXPECT_SAME_AT(NumOxd[c], c);
        EXPECT_SAME_AT(StdAssign[c], c);
        EXPECT_SAME_AT(BackgroundType[c], c);
        EXPECT_SAME_AT(DeadTime[c], c);
        EXPECT_SAME_AT(ElmPercent[c], c);
        EXPECT_SAME_AT(ElmOffPeakCorrectionType[c], c);
        EXPECT_SAME_AT(BaseLine[c], c);
        EXPECT_SAME_AT(Window[c], c);
        EXPECT_SAME_AT(Gain[c], c);
        EXPECT_SAME_AT(Bias[c], c);
        EXPECT_SAME_AT(InteDiffMode[c], c);
        EXPECT_SAME_AT(BackgroundSlopeCoefficients[1][c], c);
        EXPECT_SAME_AT(BackgroundSlopeCoefficients[2][c], c);
        // The message gives the channel's number, but `k` appears only as a letter.
        for (int k = 1; k <= 3; ++k) EXPECT_SAME_AT(BackgroundPolynomialCoefficients[k][c], c);
        EXPECT_SAME_AT(BackgroundExponentialBase[c], c);
        EXPECT_SAME_AT(DetectorSlitSize[c], c);
        EXPECT_SAME_AT(DetectorSlitPosition[c], c);
        EXPECT_SAME_AT(DetectorMode[c], c);
        EXPECT_SAME_AT(IntegratedIntensitiesUseIntegratedFlag[c], c);
        EXPECT_SAME_AT(IntegratedIntensitiesInitialStepSize[c], c);
        EXPECT_SAME_AT(IntegratedIntensitiesMinimumStepSize[c], c);
        for (int slot = 1; slot <= MAXINTF; ++slot) {
            EXPECT_SAME_AT(IntfElement[slot][c], c);
            EXPECT_SAME_AT(IntfStd[slot][c], c);
        }
        EXPECT_SAME_AT(VolatileCorrectionUnks[c], c);
        EXPECT_SAME_AT(EDSWeightPercentsElementFlag[c], c);
        EXPECT_SAME_AT(LastOnCountTime[c], c);
        EXPECT_SAME_AT(LastHiCountTime[c], c);
        EXPECT_SAME_AT(LastLoCountTime[c], c);
        EXPECT_SAME_AT(LastWaveCountTime[c], c);
        EXPECT_SAME_AT(LastPeakCountTime[c], c);
        EXPECT_SAME_AT(LastQuickCountTime[c], c);
        EXPECT_SAME_AT(LastCountFactor[c], c);
        EXPECT_SAME_AT(LastMaxCount[c], c);
        EXPECT_SAME_AT(KiloVoltsArray[c], c);
        EXPECT_SAME_AT(TakeOffArray[c], c);
        EXPECT_SAME_AT(BeamCurrentArray[c], c);
        EXPECT_SAME_AT(BeamSizeArray[c], c);
        EXPECT_SAME_AT(ColumnConditionMethodArray[c], c);
        EXPECT_SAME_AT(ColumnConditionStringArray[c], c);
        EXPECT_SAME_AT(AtomicCharge[c], c);
        EXPECT_SAME_AT(SpecifiedAreaPeakFactor[c], c);
        EXPECT_SAME_AT(StdAssignsFlag[c], c);
        EXPECT_SAME_AT(DisableQuantFlag[c], c);
        EXPECT_SAME_AT(DisableAcqFlag[c], c);
    }

    for (int l = 1; l <= expected.DataRows; ++l) {
        EXPECT_SAME_AT(Number[l], l);
        EXPECT_SAME_AT(Status[l], l);
        EXPECT_SAME_AT(OnBeamCount[l], l);
        EXPECT_SAME_AT(HiBeamCount[l], l);
        EXPECT_SAME_AT(DateTime[l], l);
        EXPECT_SAME_AT(StagePositions[l], l);
        // Only analysed channels are checked, as FullSample gives counts to no others. The number
        // in a message is the channel, not the line.
        for (int c = 1; c <= expected.AnalyzedChannelCount; ++c) {
            EXPECT_SAME_AT(OnCount[c][l], c);
            EXPECT_SAME_AT(HiCount[c][l], c);
            EXPECT_SAME_AT(LoCount[c][l], c);
            EXPECT_SAME_AT(OnCountTime[c][l], c);
            EXPECT_SAME_AT(HiCountTime[c][l], c);
            EXPECT_SAME_AT(LoCountTime[c][l], c);
            EXPECT_SAME_AT(UnknownCountFactor[l][c], c);
            EXPECT_SAME_AT(UnknownMaxCount[l][c], c);
            EXPECT_SAME_AT(OnBeamCountsArray[l][c], c);
        }
    }
    // Weight percents matter only with this flag set, and are then compared in one go, so a
    // failure does not name the channel or line.
    if (expected.EDSWeightPercentsFlags) {
        EXPECT_SAME(WeightPercent);
    }
    for (int l = 1; l <= expected.DataRows; ++l) {
        for (int c = 1; c <= expected.AnalyzedChannelCount; ++c) {
            // Skipping unflagged channels also keeps the point tables from being indexed for a
            // sample that has no such channels.
            if (!expected.IntegratedIntensitiesUseIntegratedFlag[c]) continue;
            EXPECT_SAME_AT(InteIncrements(c, l), c);
            // The expected number of points bounds the loop even when the actual number, checked
            // just before, differs.
            for (int p = 1; p <= expected.InteIncrements(c, l); ++p) {
                EXPECT_SAME_AT(IntePositions(p, c, l), p);
                EXPECT_SAME_AT(InteIntensities(p, c, l), p);
                EXPECT_SAME_AT(InteCountTimes(p, c, l), p);
            }
        }
    }
}

#undef EXPECT_SAME
#undef EXPECT_SAME_AT

}  // namespace tarvelin::test
