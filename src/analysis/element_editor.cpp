/*
 * Keeps a sample's element list in order while it is edited, through the shared ElementEditor
 * state. GetElmLoad fills that state and the grid text for the current GetElmMode, which must be
 * set beforehand; a list dialog, if installed, then works on it, and GetElmReturn hands
 * ElementEditorSample back. Edits of the work sample get there by a save, in which GetElmSave
 * packs analysed channels first and specified ones after them, and GetElmCheckAssignments drops
 * references to elements that are gone. Dialogs and run procedures are installable hooks; without
 * a dialog the Show functions accept at once.
 */
#include "analysis/element_editor.h"

#include <cmath>
#include <memory>
#include <utility>

#include "analysis/standard_assignments.h"
#include "base/channel_search.h"
#include "base/config_tables.h"
#include "base/errors.h"
#include "base/globals.h"
#include "base/number_format.h"
#include "base/operator.h"
#include "base/program_data.h"
#include "base/run_lists.h"
#include "base/search.h"
#include "base/text.h"
#include "database/current_parameters.h"
#include "database/run_options.h"
#include "database/sample_rows.h"
#include "database/samples.h"
#include "database/transactions.h"
#include "physics/element_checks.h"

namespace tarvelin {

namespace {

// Copies one channel's row over the columns both grids have. A grid without that row, such as one
// with no rows at all, is skipped, so a sample without such data needs no special case.
template <class T>
void CopyGrid2(const Grid2<T>& src, int from, Grid2<T>& dst, int to) {
    if (from > src.Rows() || to > dst.Rows()) return;
    for (int j = 1; j <= std::min(src.Columns(), dst.Columns()); ++j) dst(to, j) = src(from, j);
}

// The channel is the middle index here, so only the second extent is tested against the channel
// numbers and the two outer ones are looped over.
template <class T>
void CopyGrid3(const Grid3<T>& src, int from, Grid3<T>& dst, int to) {
    if (from > src.Extent2() || to > dst.Extent2()) return;
    for (int i = 1; i <= std::min(src.Extent1(), dst.Extent1()); ++i)
        for (int k = 1; k <= std::min(src.Extent3(), dst.Extent3()); ++k) dst(i, to, k) = src(i, from, k);
}

// Copies every per-channel and per-line value of channel `from` of `src`
// into channel `to` of `dst`: a channel moved by the normalisation keeps its
// counts, its EDS and integrated data and its labels, whatever it holds.
void CopyChannel(const SampleRecord& src, int from, SampleRecord& dst, int to) {
// A per-channel field missing from this list does not move with its channel: after GetElmSave it
// holds what InitElement gave it or, where InitElement does not reach it, the value of the channel
// that was in the slot before.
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
    // These arrays have the channel as their second index, which the macro cannot address.
    for (int slot = 1; slot <= MAXINTF; ++slot) {
        dst.IntfElement[slot][to] = src.IntfElement[slot][from];
        dst.IntfStd[slot][to] = src.IntfStd[slot][from];
    }
    for (int slot = 1; slot <= MAXMAN; ++slot) dst.MANStdAssign[slot][to] = src.MANStdAssign[slot][from];
    for (int k = 1; k <= 2; ++k) dst.BackgroundSlopeCoefficients[k][to] = src.BackgroundSlopeCoefficients[k][from];
    for (int k = 1; k <= 3; ++k)
        dst.BackgroundPolynomialCoefficients[k][to] = src.BackgroundPolynomialCoefficients[k][from];
    // All MAXROW lines are copied, so the result does not depend on the sample's DataRows.
    for (int line = 1; line <= MAXROW; ++line) {
        dst.UnknownCountFactor[line][to] = src.UnknownCountFactor[line][from];
        dst.UnknownMaxCount[line][to] = src.UnknownMaxCount[line][from];
        dst.OnBeamCountsArray[line][to] = src.OnBeamCountsArray[line][from];
        dst.HiBeamCountsArray[line][to] = src.HiBeamCountsArray[line][from];
        // With the readings the currents were loaded from, so that a
        // rewrite stores them as they were.
        dst.StoredBeam.OnBeamCountsArray[line][to] = src.StoredBeam.OnBeamCountsArray[line][from];
        dst.StoredBeam.HiBeamCountsArray[line][to] = src.StoredBeam.HiBeamCountsArray[line][from];
    }
    CopyGrid2(src.WeightPercent, from, dst.WeightPercent, to);
    CopyGrid2(src.CorrectedCounts, from, dst.CorrectedCounts, to);
    CopyGrid2(src.BackgroundCounts, from, dst.BackgroundCounts, to);
    CopyGrid2(src.InteIncrements, from, dst.InteIncrements, to);
    CopyGrid2(src.InteOnCount, from, dst.InteOnCount, to);
    CopyGrid3(src.IntePositions, from, dst.IntePositions, to);
    CopyGrid3(src.InteIntensities, from, dst.InteIntensities, to);
    CopyGrid3(src.InteCountTimes, from, dst.InteCountTimes, to);
}

// Resets channel `chan` of the grids InitElement does not reach, so that a
// channel slot freed by the normalisation holds no data of its old channel.
void ClearChannelGrids(SampleRecord& s, int chan) {
    auto clear2 = [&](auto& g) {
        if (chan <= g.Rows())
            for (int j = 1; j <= g.Columns(); ++j) g(chan, j) = {};
    };
    auto clear3 = [&](auto& g) {
        if (chan <= g.Extent2())
            for (int i = 1; i <= g.Extent1(); ++i)
                for (int k = 1; k <= g.Extent3(); ++k) g(i, chan, k) = {};
    };
    clear2(s.WeightPercent);
    clear2(s.CorrectedCounts);
    clear2(s.BackgroundCounts);
    clear2(s.InteIncrements);
    clear2(s.InteOnCount);
    clear3(s.IntePositions);
    clear3(s.InteIntensities);
    clear3(s.InteCountTimes);
    s.VolatileFitSlope[chan] = 0;
    s.VolatileFitDeviation[chan] = 0;
}

// A blank symbol is no element, and a blank line is the seventh name, even
// where the tables leave entries blank.
int ElementIndex(const std::string& symbol) {
    return Trim(symbol).empty() ? 0 : IPOS1(MAXELM, symbol, Tables.ElementSymbols);
}
int XrayIndex(const std::string& line) {
    if (Trim(line).empty()) return 7;
    // A line that is neither blank nor one of the six names comes out below 1. GetElmSave then
    // takes the channel for neither analysed nor specified and drops it.
    const int x = IPOS1(6, line, Vocabularies.XrayNames);
    return x;
}

// A function-local static is built on first use, so a dialog can be installed even during the
// static initialisation of another unit.
ElementPropertiesDialog& InstalledDialog() {
    static ElementPropertiesDialog dialog;
    return dialog;
}
ElementListDialog& InstalledListDialog() {
    static ElementListDialog dialog;
    return dialog;
}
// Plain pointers with constant initialisation need no accessor like the two above. Null means that
// no procedure is installed and its step is skipped.
constinit ElementOrderProcedure InstalledOrder = nullptr;
constinit ElementCurrentProcedure InstalledCurrent = nullptr;

// A BackgroundType of 1 decides alone, whatever off-peak type the channel carries. Otherwise types
// 0 to 7 index the table, and a number outside it gives an empty cell instead of a read past the
// end.
const char* BackgroundName(const SampleRecord& s, int chan) {
    if (s.BackgroundType[chan] == 1) return "MAN";
    static const char* const names[] = {"Linear",   "Average",  "High Only", "Low Only",
                                        "Exponential", "Slope-Hi", "Slope-Lo", "Polynomial"};
    const int t = s.ElmOffPeakCorrectionType[chan];
    return t >= 0 && t <= 7 ? names[t] : "";
}

}  // namespace

// Rebuilds the list in a second record in two passes, so that analysed channels fill
// 1..AnalyzedChannelCount and specified ones follow up to ChannelCount. For example Fe with a
// line, O without one and Si with one become Fe, Si, O, with counts 2 and 3. A slot without a
// known element is left out, so blanking a symbol deletes the channel. The first pass also writes
// cation and oxygen numbers into the caller's record, which is therefore not untouched if a later
// step fails.
void GetElmSave(SampleRecord& sample) {
    RunTimeGuard("GetElmSave", [&] {
        SampleRecord& S = sample;
        // The copy carries over everything that is not per channel; only the channel slots are
        // reset and filled again.
        auto R = std::make_unique<SampleRecord>(S);
        R->AnalyzedChannelCount = 0;
        R->ChannelCount = 0;

        // All MAXCHAN slots are scanned, not only the counted ones, so an element entered beyond
        // ChannelCount is found too. Resetting slot i within the same loop is possible because at
        // most i - 1 channels have been appended by then, so the reset cannot hit one already
        // packed.
        for (int i = 1; i <= MAXCHAN; ++i) {
            InitElement(i, *R);
            ClearChannelGrids(*R, i);
            const int e = ElementIndex(S.Symbol[i]);
            const int x = XrayIndex(S.Xray[i]);
            if (e < 1 || x < 1 || x > 6) continue;
            // The channel is compared with those already packed into R, so of two duplicates the
            // one in the lower slot survives.
            if (IPOS5(false, i, S, *R) > 0) {
                Operator().MsgBox("Error: " + S.Symbol[i] + " " + S.Xray[i] + ", Spectrometer " + Str(S.Motor[i]) +
                                      " " + S.Crystal[i] +
                                      " is already present as an analyzed element, it will be skipped",
                                  MsgBoxStyle::Exclamation, "GetElmSave");
                continue;
            }
            // Zero cations mean that the pair is unset, and both numbers come from the tables; an
            // oxygen number of 0 beside a nonzero cation number is kept. They go into S because
            // CopyChannel reads them from there.
            if (S.NumCat[i] == 0) {
                S.NumCat[i] = Tables.ElementCations[e];
                S.NumOxd[i] = Tables.ElementOxygens[e];
            }
            const int n = ++R->AnalyzedChannelCount;
            CopyChannel(S, i, *R, n);
            // A channel condition of 0, or an empty string, counts as not set and takes the
            // sample-wide value.
            if (R->TakeOffArray[n] == 0) R->TakeOffArray[n] = S.TakeOffs;
            if (R->KiloVoltsArray[n] == 0) R->KiloVoltsArray[n] = S.KiloVolts;
            if (R->BeamCurrentArray[n] == 0) R->BeamCurrentArray[n] = S.BeamCurrents;
            if (R->BeamSizeArray[n] == 0) R->BeamSizeArray[n] = S.BeamSizes;
            if (R->ColumnConditionMethodArray[n] == 0) R->ColumnConditionMethodArray[n] = S.ColumnConditionMethods;
            if (R->ColumnConditionStringArray[n].empty())
                R->ColumnConditionStringArray[n] = S.ColumnConditionStrings;
        }
        // This must precede the second pass, which appends by raising ChannelCount: starting from
        // 0 it would overwrite the analysed channels.
        R->ChannelCount = R->AnalyzedChannelCount;

        for (int i = 1; i <= MAXCHAN; ++i) {
            const int e = ElementIndex(S.Symbol[i]);
            const int x = XrayIndex(S.Xray[i]);
            if (e < 1 || x != 7) continue;
            // A repeated specified element is dropped without a message, unlike an analysed one.
            if (IPOS5(true, i, S, *R) > 0) continue;
            const int n = ++R->ChannelCount;
            CopyChannel(S, i, *R, n);
            // A line made only of spaces also passed as blank; it is stored as an empty string.
            R->Xray[n].clear();
            if (R->NumCat[n] == 0) R->NumCat[n] = Tables.ElementCations[e];
            if (R->NumOxd[n] == 0) R->NumOxd[n] = Tables.ElementOxygens[e];
        }

        // The check needs the packed list, because it recognises a specified element by its
        // position above AnalyzedChannelCount.
        GetElmCheckAssignments(*R);
        S = std::move(*R);
    });
}

void GetElmSaveSampleOnly(SampleRecord& sample) {
    // The normalisation works on a copy: a failure leaves the caller's list.
    auto S = std::make_unique<SampleRecord>(sample);
    GetElmSave(*S);
    sample = std::move(*S);
}

// Clears every assignment whose element the sample no longer holds in the required role, together
// with its flag and ratio. The references are element symbols and not channel numbers, so channels
// moved by GetElmSave need no renumbering here.
void GetElmCheckAssignments(SampleRecord& sample) {
    RunTimeGuard("GetElmCheckAssignments", [&] {
        SampleRecord& s = sample;
        auto among = [&](int count, const std::string& symbol) { return IPOS1(count, symbol, s.Symbol) > 0; };
        // True only for a match above the analysed channels: with 3 analysed channels of 5,
        // position 4 passes and position 2 fails. A symbol that is not found fails as well.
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
        // The formula element may be analysed or specified, whereas the difference and
        // stoichiometry elements below must be specified ones.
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
        // Both ends of the ratio must hold: the element itself has to be specified, while the one
        // it is relative to may be of either kind. If one fails, the whole relation goes.
        if (!specified(s.RelativeElements) || !among(s.ChannelCount, s.RelativeToElements)) {
            s.RelativeElementFlags = false;
            s.RelativeElements.clear();
            s.RelativeToElements.clear();
            s.RelativeRatios = 0;
        }
    });
}

// Returns the pair installed before, so that a caller can put it back later; passing null removes
// a procedure.
std::pair<ElementOrderProcedure, ElementCurrentProcedure> SetElementEditorProcedures(ElementOrderProcedure order,
                                                                                   ElementCurrentProcedure current) {
    return {std::exchange(InstalledOrder, order), std::exchange(InstalledCurrent, current)};
}

// The order of steps matters: the order procedure gets the packed list, and the two editor copies
// are taken last so that they include whatever it changed in the sample.
void GetElmSaveSample(SampleRecord& sample) {
    GetElmSaveSampleOnly(sample);
    DataRun(1);
    if (InstalledOrder) InstalledOrder(RunOptions.AcquisitionOrderFlag, sample);
    ElementEditor.ElementWorkSample = sample;
    ElementEditor.ElementEditorSample = sample;
}

// A sample that already has data rows never updates the current parameters. One without rows does
// so in mode 0, or in another mode if it is the last sample of the run, but not while automation
// runs with quick standards.
bool GetElmUpdatesCurrent(const SampleRecord& sample) {
    return sample.DataRows == 0 &&
           (ElementEditor.GetElmMode == 0 || SampleGetRowOfSample(sample) == SampleIndex.NumberOfSamples) &&
           !(Flags.AutomateInProgress && RunOptions.UseQuickStandardsFlag);
}

// Only prepares the write; storing it is up to the caller, as GetElmStoreCurrent does. The
// installed procedure may change the sample, so it has to run before the write is built from it.
// An empty list means there is nothing to store.
std::vector<RunFileWrite> GetElmCurrentWrites(SampleRecord& sample) {
    if (!GetElmUpdatesCurrent(sample)) return {};
    ElementEditorUpdateCurrent(sample);
    return {DataCurrentWrite(sample)};
}

void GetElmStoreCurrent(SampleRecord& sample) {
    const SaveScope scope;
    // The sample takes the run's parameters for the save: refused, it is as
    // it was.
    SaveScopeHolds(sample);
    const std::vector<RunFileWrite> writes = GetElmCurrentWrites(sample);
    if (!writes.empty()) DataReplaceSamples({}, writes);
}

void GetElmSaveAll() {
    // The argument is the editor's own work sample, so GetElmSaveSample normalises it in place and
    // then assigns it to itself.
    GetElmSaveSample(ElementEditor.ElementWorkSample);
    ElementEditor.ElementEditorSample = ElementEditor.ElementWorkSample;
}

// Builds the seven cell texts of one grid row. The first four are filled the same way in each mode
// and the last three depend on it; those that only make sense for an analysed channel stay empty
// above AnalyzedChannelCount.
std::array<std::string, 7> GetElmUpdate(int chan, const SampleRecord& s, int mode) {
    std::array<std::string, 7> row;
    row[0] = std::to_string(chan);
    const bool da = AcquisitionDisabled(s, chan), dq = s.DisableQuantFlag[chan] == 1;
    if (da) row[0] += "-DA";
    if (dq) row[0] += "-DQ";
    row[1] = s.Symbol[chan];
    row[2] = s.Xray[chan];
    const int x = XrayIndex(s.Xray[chan]);
    const bool analysed = x >= 1 && x <= 6 && !Trim(s.Xray[chan]).empty();
    // A channel with a known line shows Yes; without one the EDS flag decides between EDS and No.
    // A row without an element stays blank, so it does not read as a specified element.
    if (!Trim(s.Symbol[chan]).empty())
        row[3] = analysed ? "Yes" : (s.EDSWeightPercentsElementFlag[chan] ? "EDS" : "No");
    if (mode == 0) {
        if (chan <= s.AnalyzedChannelCount) {
            row[4] = std::to_string(s.Motor[chan]);
            row[5] = s.Crystal[chan];
            row[6] = MiscAutoFormat(s.OnPeak[chan]);
        }
    } else if (mode == 1) {
        row[4] = std::to_string(s.NumCat[chan]);
        row[5] = std::to_string(s.NumOxd[chan]);
        if (chan <= s.AnalyzedChannelCount) row[6] = BackgroundName(s, chan);
    } else {
        row[4] = std::to_string(s.StdAssign[chan]);
        for (int k = 1; k <= MAXINTF; ++k) {
            // The comma is written even for an empty slot, so the nth entry of one cell belongs to
            // the nth entry of the other.
            if (k > 1) {
                row[5] += ",";
                row[6] += ",";
            }
            row[5] += s.IntfElement[k][chan];
            row[6] += std::to_string(s.IntfStd[k][chan]);
        }
    }
    return row;
}

void GetElmUpdate(int chan) {
    auto& ed = ElementEditor;
    // Row 0 holds the headings, so channel 0 is ignored, as is a channel beyond the rows that
    // GetElmLoadList made.
    if (chan < 1 || chan >= static_cast<int>(ed.GridRows.size())) return;
    ed.GridRows[static_cast<std::size_t>(chan)] = GetElmUpdate(chan, ed.ElementWorkSample, ed.GetElmMode);
}

void GetElmLoadList(const SampleRecord& sample) {
    auto& ed = ElementEditor;
    // GetElmLoad passes the work sample itself, in which case this is a self-assignment.
    ed.ElementWorkSample = sample;
    const int mode = ed.GetElmMode;
    // Modes 0 and 1 get a row for every possible channel, which leaves empty rows to click for
    // adding an element. Mode 2 only edits channels that exist: 4 channels make 5 rows, the
    // heading included.
    const int rows = mode == 2 ? sample.ChannelCount + 1 : MAXCHAN + 1;
    ed.GridFixedColumns = mode == 2 ? 4 : 1;
    ed.GridRows.assign(static_cast<std::size_t>(rows), {});
    auto& h = ed.GridRows[0];
    h[0] = "Channel";
    h[1] = "Element";
    h[2] = "X-Ray";
    h[3] = mode == 0 ? "Acquired" : "Analyzed";
    if (mode == 0) {
        h[4] = "Spectro", h[5] = "Crystal", h[6] = "On-Peak";
    } else if (mode == 1) {
        h[4] = "Cations", h[5] = "Oxygens", h[6] = "Off-Peak";
    } else {
        h[4] = "Standard", h[5] = "Interf-Ele", h[6] = "Interf-Std";
    }
    for (int chan = 1; chan <= sample.ChannelCount && chan < rows; ++chan) GetElmUpdate(chan);
}

void GetElmLoad(const SampleRecord& sample) {
    auto& ed = ElementEditor;
    DataRun(1);
    ed.ElementEditorSample = sample;
    // This has to come before the next line, which replaces the work sample, including anything
    // this call left in it, with the editor's sample.
    if (ed.GetElmMode == 2) GetElmLoadDefaultStds(ed.ElementEditorSample, ed.ElementWorkSample);
    ed.ElementWorkSample = ed.ElementEditorSample;
    // Only the work sample is passed here; ElementEditorSample stays as loaded until a save
    // replaces it.
    if (ed.ElementWorkSample.AnalyzedChannelCount > 0) ElementGetData(ed.ElementWorkSample);
    GetElmLoadList(ed.ElementWorkSample);
    const std::string editFrame =
        "Click Element Row to Edit Element/Cations Parameters (click empty row to add)";
    ed.SetupButtonsEnabled = true;
    if (ed.GetElmMode == 0) {
        ed.WindowCaption = "Acquired and Specified Elements";
        ed.FrameCaption = editFrame;
        ed.SetupDatabaseCaption = "Load Element Setup";
        ed.SetupSampleCaption = "Load Sample Setup";
    } else {
        ed.WindowCaption = ed.GetElmMode == 1 ? "Analyzed and Specified Elements" : "Standard and Interference Assignments";
        ed.FrameCaption =
            ed.GetElmMode == 1 ? editFrame : "Click Element Row to Edit Standard/Interference/Volatile Assignments";
        // Mode 2 shares the captions below with mode 1 but has its setup buttons switched off.
        ed.SetupButtonsEnabled = ed.GetElmMode == 1;
        ed.SetupDatabaseCaption = "Save Element Setup";
        ed.SetupSampleCaption = "Save Sample Setup";
    }
}

// Returns the editor's sample and not the work sample, so changes that have not gone through
// GetElmSaveSample or GetElmSaveAll do not reach the caller.
void GetElmReturn(SampleRecord& sample) { sample = ElementEditor.ElementEditorSample; }

void GetPHACheckPHA(const SampleRecord& s) {
    // Each pair of analysed channels is compared once, and the first pair on one motor with
    // different bias ends the search: the operator gets a single note however many pairs differ.
    for (int i = 1; i <= s.AnalyzedChannelCount; ++i)
        for (int j = i + 1; j <= s.AnalyzedChannelCount; ++j)
            if (s.Motor[i] == s.Motor[j] && s.Bias[i] != s.Bias[j]) {
                Operator().MsgBox(
                    "Note: One or more spectrometers has a bias voltage change between elements in the current sample",
                    MsgBoxStyle::Information, "GetPHACheckPHA");
                return;
            }
}

// The bias note is given for any sample. Loading the default standards afterwards is skipped when
// Types is 3 or the run has no standards.
void GetElmCheckPHAStd() {
    auto& ed = ElementEditor;
    GetPHACheckPHA(ed.ElementEditorSample);
    if (ed.ElementEditorSample.Types == 3 || RunStandardList.NumberOfStandards == 0) return;
    GetElmLoadDefaultStds(ed.ElementEditorSample, ed.ElementWorkSample);
}

void ElementEditorUpdateCurrent(SampleRecord& sample) {
    if (InstalledCurrent) InstalledCurrent(sample);
}

void GetElmSetElmLoad(int chan, const SampleRecord& sample) {
    // The limit is MAXCHAN and not ChannelCount, because an empty row may be opened to add an
    // element.
    if (chan < 1 || chan > MAXCHAN) Fail("GetElmSetElmLoad", "Invalid channel number");
    ElementEditor.ElementWorkSample = sample;
    ElementEditor.ElementEditChannel = chan;
}

ElementPropertiesDialog SetElementPropertiesDialog(ElementPropertiesDialog dialog) {
    return std::exchange(InstalledDialog(), std::move(dialog));
}

// Without a dialog the work sample is saved as it stands and counts as accepted. With one, nothing
// is saved here and the dialog's return value alone is the answer; CancelFlag is cleared
// beforehand but not read again.
bool ShowElementProperties() {
    Flags.CancelFlag = false;
    if (InstalledDialog()) return InstalledDialog()();
    GetElmSaveAll();
    return true;
}

ElementListDialog SetElementListDialog(ElementListDialog dialog) {
    return std::exchange(InstalledListDialog(), std::move(dialog));
}

// Acceptance needs both a true result and a clear CancelFlag, so the flag is reset first: one left
// over from an earlier cancel would refuse the list.
bool ShowElementList() {
    Flags.CancelFlag = false;
    const bool ok = InstalledListDialog() ? InstalledListDialog()() : true;
    return ok && !Flags.CancelFlag;
}

// Edits the caller's sample in mode 0. A refused or cancelled dialog returns before GetElmReturn,
// so the list edits do not reach the caller, although ElementGetData may already have run on its
// sample.
bool GetElmEditSample(SampleRecord& sample) {
    auto& ed = ElementEditor;
    ed.SelectedSamples.clear();
    const std::int16_t row = SampleGetRowOfSample(sample);
    // The selection stays empty when the sample has no row in the run.
    if (row > 0) ed.SelectedSamples.push_back(SampleGetString(row));
    ed.GetElmMode = 0;
    if (sample.AnalyzedChannelCount > 0) ElementGetData(sample);
    GetElmLoad(sample);
    // Cleared after loading, so that only a cancel raised from here on counts.
    Flags.CancelFlag = false;
    const bool ok = InstalledListDialog() ? InstalledListDialog()() : true;
    if (!ok || Flags.CancelFlag) return false;
    GetElmReturn(sample);
    return true;
}

}  // namespace tarvelin
