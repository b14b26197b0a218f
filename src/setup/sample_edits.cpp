/*
 * Applies one edit to all samples selected in a list: channel parameters and assignments,
 * specified concentrations, or names. GetElmAll, GetSpecAll and GetNameAll take the same path:
 * check the selection, read the first selected sample as a template, run a dialog on it, and carry
 * the accepted template into each selected row through DataEditSamples. While a dialog is open,
 * the Load, Update and Save functions exchange data with it through the shared ElementEditor,
 * GetSpec and GetName. For specified concentrations and names, the dialog edits a work copy, and
 * the Save function must move it into the template before the dialog returns. A cancelled dialog
 * writes no sample.
 */
#include "setup/sample_edits.h"

#include <cmath>
#include <memory>
#include <optional>

#include "analysis/element_editor.h"
#include "base/config_tables.h"
#include "base/errors.h"
#include "base/file_info_globals.h"
#include "base/globals.h"
#include "base/operator.h"
#include "base/program_data.h"
#include "base/quantity_ranges.h"
#include "base/run_lists.h"
#include "base/text.h"
#include "base/typed_number.h"
#include "base/waits.h"
#include "base/channel_search.h"
#include "database/engine.h"
#include "database/sample_rows.h"
#include "database/run_options.h"
#include "database/samples.h"
#include "database/transactions.h"
#include "database/standards.h"
#include "database/volatile.h"
#include "physics/conversions.h"
#include "physics/element_checks.h"
#include "setup/setup_records.h"

namespace tarvelin {

namespace {

constexpr int kNameSize = 64;
constexpr int kDescriptionSize = 255;

std::vector<std::string> Labels(const std::vector<std::int16_t>& rows) {
    std::vector<std::string> labels;
    for (std::int16_t row : rows) labels.push_back(SampleGetString(row));
    return labels;
}

// A self calibration names the sample's own number; carried into another
// sample it names that sample's own number.
std::int16_t VolatileFor(const SampleRecord& e, int j, const SampleRecord& t) {
    // With template unknown 5, a 5 becomes 8 when carried into sample 8, while a 3 stays 3. The
    // type is tested because the number refers to an unknown, and a template of another type may
    // carry the same number by coincidence.
    const std::int16_t v = e.VolatileCorrectionUnks[j];
    return v > 0 && v == e.Numbers && e.Types == 2 ? t.Numbers : v;
}

// Works in two stages. The first copies what may still change after measuring; the second, reached
// only while the target has no data, copies the line, spectrometer, crystal, positions and
// detector settings. The tests in the first stage look at the target's own crystal and x-ray, so
// they have to stay ahead of the assignments that overwrite those.
void CopyChannelMode1(const SampleRecord& e, int j, SampleRecord& t, int p) {
    t.NumCat[p] = e.NumCat[j];
    t.NumOxd[p] = e.NumOxd[j];
    t.AtomicCharge[p] = e.AtomicCharge[j];
    t.DeadTime[p] = e.DeadTime[j];
    // The match ignores case and blanks; the background models only follow
    // to a crystal written exactly alike.
    if (e.Crystal[j] == t.Crystal[p]) {
        t.ElmOffPeakCorrectionType[p] = e.ElmOffPeakCorrectionType[j];
        t.BackgroundExponentialBase[p] = e.BackgroundExponentialBase[j];
        for (int k = 1; k <= 2; ++k) t.BackgroundSlopeCoefficients[k][p] = e.BackgroundSlopeCoefficients[k][j];
        for (int k = 1; k <= 3; ++k)
            t.BackgroundPolynomialCoefficients[k][p] = e.BackgroundPolynomialCoefficients[k][j];
    }
    // A standard that is the assigned standard of this very channel keeps its own factor: standard
    // 14 with StdAssign 14 is skipped, but with StdAssign 20 it takes the template's.
    if (t.Types == 2 || (t.Types == 1 && t.Numbers != t.StdAssign[p]))
        t.SpecifiedAreaPeakFactor[p] = e.SpecifiedAreaPeakFactor[j];
    if (!Trim(t.Xray[p]).empty()) {
        t.DisableQuantFlag[p] = e.DisableQuantFlag[j];
        t.DisableAcqFlag[p] = e.DisableAcqFlag[j];
    }
    // Data already measured belongs to the settings it was measured with, so these must not be
    // replaced.
    if (t.DataRows > 0) return;
    t.Symbol[p] = e.Symbol[j];
    t.Xray[p] = e.Xray[j];
    t.Motor[p] = e.Motor[j];
    t.Order[p] = e.Order[j];
    t.Crystal[p] = e.Crystal[j];
    t.Crystal2d[p] = e.Crystal2d[j];
    t.K[p] = e.K[j];
    t.OnPeak[p] = e.OnPeak[j];
    t.HiPeak[p] = e.HiPeak[j];
    t.LoPeak[p] = e.LoPeak[j];
    t.BaseLine[p] = e.BaseLine[j];
    t.Window[p] = e.Window[j];
    t.Gain[p] = e.Gain[j];
    t.Bias[p] = e.Bias[j];
    t.InteDiffMode[p] = e.InteDiffMode[j];
    t.DetectorSlitSize[p] = e.DetectorSlitSize[j];
    t.DetectorSlitPosition[p] = e.DetectorSlitPosition[j];
    t.DetectorMode[p] = e.DetectorMode[j];
    t.IntegratedIntensitiesUseIntegratedFlag[p] = e.IntegratedIntensitiesUseIntegratedFlag[j];
    t.IntegratedIntensitiesInitialStepSize[p] = e.IntegratedIntensitiesInitialStepSize[j];
    t.IntegratedIntensitiesMinimumStepSize[p] = e.IntegratedIntensitiesMinimumStepSize[j];
}

}  // namespace

// ---------------------------------------------------------------- elements

void GetElmApply(int mode, const SampleRecord& e, SampleRecord& t) {
    // Mode 1 carries the channel parameters and may append specified elements. Otherwise the
    // standard, volatile and interference assignments are carried, and channels the target lacks
    // are passed over.
    if (mode == 1) {
        for (int j = 1; j <= e.ChannelCount; ++j) {
            const int p = IPOS5(true, j, e, t);
            if (p > 0) {
                CopyChannelMode1(e, j, t, p);
                continue;
            }
            // An analyzed channel the target lacks is not added; only the template's specified
            // elements are, while there is room. With 5 analyzed channels of 7, only 6 and 7 can
            // be appended.
            if (j <= e.AnalyzedChannelCount || t.ChannelCount >= MAXCHAN) continue;
            const int n = ++t.ChannelCount;
            InitElement(n, t);
            t.Symbol[n] = e.Symbol[j];
            t.Xray[n] = e.Xray[j];
            t.NumCat[n] = e.NumCat[j];
            t.NumOxd[n] = e.NumOxd[j];
            t.AtomicCharge[n] = e.AtomicCharge[j];
            // The template's concentration is not carried along: a newly added element starts at
            // 0.
            t.ElmPercent[n] = 0;
        }
        return;
    }
    for (int j = 1; j <= e.AnalyzedChannelCount; ++j) {
        const int p = IPOS5(false, j, e, t);
        if (p == 0) continue;
        t.StdAssign[p] = e.StdAssign[j];
        t.StdAssignsFlag[p] = e.StdAssignsFlag[j];
        if (t.Types == 2) t.VolatileCorrectionUnks[p] = VolatileFor(e, j, t);
        // All slots are emptied first, so that an interference removed from the template
        // disappears from the target as well.
        for (int k = 1; k <= MAXINTF; ++k) {
            t.IntfElement[k][p].clear();
            t.IntfStd[k][p] = 0;
        }
        for (int k = 1; k <= MAXINTF; ++k) {
            const std::string& element = e.IntfElement[k][j];
            if (Trim(element).empty()) continue;
            // An interference is carried only if the target analyzes the interfering element too.
            // The slot number is kept, so dropping slot 2 leaves 1 and 3 in place with a gap
            // between them.
            bool analysed = false;
            for (int i = 1; i <= t.AnalyzedChannelCount && !analysed; ++i)
                analysed = MiscStringsAreSame(t.Symbol[i], element);
            if (!analysed) continue;
            t.IntfElement[k][p] = element;
            t.IntfStd[k][p] = e.IntfStd[k][j];
        }
    }
}

// Fails if a volatile assignment of template `e` cannot be used by sample `t`, stored at `row`. It
// walks the same channels as GetElmApply in mode 2 and changes nothing, so it must run before
// GetElmApply. Samples other than unknowns pass at once, since they are given no volatile
// assignment.
void GetElmCheckVolatile(const SampleRecord& e, const SampleRecord& t, std::int16_t row) {
    static constexpr std::string_view title = "GetElmAll";
    if (t.Types != 2) return;
    for (int j = 1; j <= e.AnalyzedChannelCount; ++j) {
        const int p = IPOS5(false, j, e, t);
        if (p == 0) continue;
        // The same translation as in GetElmApply, so the number checked is the number that will be
        // stored.
        const std::int16_t v = VolatileFor(e, j, t);
        if (v <= 0) continue;
        // Every selected sample is checked before any is written: the
        // refusal says which one and which channel cannot take it.
        const auto refuse = [&](const std::string& text) {
            Fail(title, text + ", see sample " + SampleGetString2(t) + ", channel " + Str(p));
        };
        if (t.Order[p] != 1)
            refuse("Cannot assign a volatile correction to an element that is not the first element acquired on "
                   "the spectrometer");
        // The acquisition type is consulted only for run files of version 4.84 or later; for
        // earlier ones the data checks alone decide.
        const bool typed = FileInfo.RunFileVersion >= 4.84f;
        // A self calibration is judged by the sample itself. One without data yet can pass on its
        // acquisition type, because there are no rows to look at.
        if (v == t.Numbers) {
            if (typed && t.VolatileAcquisitionTypes != 1)
                refuse("Cannot assign a self volatile correction to a sample that was not acquired using the "
                       "self volatile acquisition mode (see the Special Options button in the Acquire! window)");
            if (t.DataRows > 0 && !DataVolatileCheckSelfData(row, 1, static_cast<std::int16_t>(p)))
                refuse("Cannot assign a self volatile correction to a sample that has no self volatile "
                       "acquisition data");
            continue;
        }
        std::int16_t assigned = 0;
        // The row stays 0 when the run has no unknown with this number. Both checks after this
        // look at the assigned sample, not at `t`.
        SampleGetRow(assigned, v, 2, 1);
        if (assigned == 0)
            refuse("Volatile assigned unknown sample " + Str(static_cast<int>(v)) + " does not exist in this run");
        if (typed && !DataVolatileCheckAssignedType(assigned))
            refuse("Cannot assign an assigned volatile correction to a sample that was not acquired using the "
                   "assigned volatile acquisition mode (see the Special Options button in the Acquire! window)");
        if (!DataVolatileCheckAssignedData(assigned))
            refuse("Cannot assign an assigned volatile correction to a sample that has no assigned volatile "
                   "acquisition data");
    }
}

void GetElmAll(const SampleListBox& list) {
    std::int16_t first = 0;
    SampleCheckSampleList(list, first);
    auto& ed = ElementEditor;
    const int mode = ed.GetElmMode;
    auto edited = std::make_unique<SampleRecord>();
    // The first selected sample supplies the values shown, and the edited result goes to every
    // selected row, whatever its own values were.
    DataGetMDBSample(first, *edited);
    const std::vector<std::int16_t> rows = list.SelectedRows();
    ed.SelectedSamples = Labels(rows);
    Setups.SetupLoadMode = 2;
    GetElmLoad(*edited);
    if (!ShowElementList()) return;
    const SampleRecord& e = ed.ElementEditorSample;
    // The assignment dialog's run options (interference and volatile
    // corrections) are the edit's: the program takes them back from the
    // file and they are stored with the samples, in one save.
    const bool interferences = RunOptions.UseInterfFlag, volatiles = RunOptions.UseVolElFlag;
    DataRun(1);
    const SaveScope scope;
    SaveScopeHolds(ed.ElementWorkSample);
    std::vector<RunFileWrite> with;
    // Only mode 2 edits assignments, so only then are the two options set again after DataRun and
    // written with the samples.
    if (mode == 2) {
        RunOptions.UseInterfFlag = interferences;
        RunOptions.UseVolElFlag = volatiles;
        with.push_back(DataRunWrite());
    }
    // The run's last sample, about to be acquired, brings the current
    // parameters up to it as it is stored.
    auto current = std::make_unique<SampleRecord>();
    std::vector<RunFileWrite> currentWrites;
    // Holds currentWrites by reference because the list is still empty here; the edit callback
    // below fills it. A copy taken now would write nothing. If no edited sample updates the
    // current parameters, the list stays empty and this step does nothing.
    with.push_back({"DataCurrent", [&](Database& db) {
                        for (const RunFileWrite& w : currentWrites) w.Write(db);
                    }});
    DataEditSamples(
        rows,
        [&](std::int16_t row, SampleRecord& t) {
            if (mode == 2) GetElmCheckVolatile(e, t, row);
            GetElmApply(mode, e, t);
            if (mode == 1 && GetElmUpdatesCurrent(t)) {
                *current = t;
                currentWrites = GetElmCurrentWrites(*current);
                t = *current;
            }
            ed.ElementWorkSample = t;
            return true;
        },
        with);
}

// ------------------------------------------------------ specified elements

namespace {

// Three decimals, right-aligned in eight characters: 12.5 becomes "  12.500", so the decimal
// points line up in the grid.
std::string Percent8(float v) { return FormatText(FormatNumber(v, "####.000"), "@@@@@@@@"); }

}  // namespace

void GetSpecAll(const SampleListBox& list, const EditDialog& grid) {
    std::int16_t first = 0;
    SampleCheckSampleList(list, first);
    auto& g = GetSpec;
    DataGetMDBSample(first, g.GetSpecSample);
    const std::vector<std::int16_t> rows = list.SelectedRows();
    g.Selected = Labels(rows);
    GetSpecLoad();
    // The flag is shared, so one left set by an earlier dialog would make this one look cancelled.
    Flags.CancelFlag = false;
    if (!grid() || Flags.CancelFlag) return;
    MiscDoEvents(1);
    const SampleRecord& e = g.GetSpecSample;
    // The editor's copy follows the samples written: refused, it is as it was.
    const SaveScope scope;
    SaveScopeHolds(g.GetSpecWorkSample);
    DataEditSamples(rows, [&](std::int16_t, SampleRecord& t) {
        // Only the template's specified elements are carried, matched by symbol because the
        // channel number can differ between samples.
        for (int j = e.AnalyzedChannelCount + 1; j <= e.ChannelCount; ++j) {
            int k = 0;
            for (int i = 1; i <= t.ChannelCount && k == 0; ++i)
                if (MiscStringsAreSame(t.Symbol[i], e.Symbol[j])) k = i;
            // Skips elements the sample lacks (k is 0) and those it analyzes. With 5 analyzed
            // channels, a match at channel 8 takes the percent and a match at 3 does not.
            if (k > t.AnalyzedChannelCount) t.ElmPercent[k] = e.ElmPercent[j];
        }
        g.GetSpecWorkSample = t;
        return true;
    });
}

void GetSpecLoad() {
    auto& g = GetSpec;
    // The work copy must be taken before the standard is read, because that read overwrites
    // GetSpecSample. The work copy keeps the run's channels and takes over just the concentrations
    // that the standard has for them; elements the standard lacks keep their percent.
    g.GetSpecWorkSample = g.GetSpecSample;
    if (g.GetSpecSample.Types == 1) {
        StandardGetMDBStandard(g.GetSpecSample.Numbers, g.GetSpecSample);
        SampleRecord& w = g.GetSpecWorkSample;
        const SampleRecord& c = g.GetSpecSample;
        for (int i = w.AnalyzedChannelCount + 1; i <= w.ChannelCount; ++i)
            for (int m = 1; m <= c.ChannelCount; ++m)
                if (MiscStringsAreSame(c.Symbol[m], w.Symbol[i])) {
                    w.ElmPercent[i] = c.ElmPercent[m];
                    break;
                }
    }
    g.OptionEnterOxide = g.GetSpecWorkSample.OxideOrElementals == 1;
    const SampleRecord& w = g.GetSpecWorkSample;
    // Row 0 holds the headings, so that grid row i is channel i.
    g.GridRows.assign(static_cast<std::size_t>(w.ChannelCount) + 1, {});
    g.GridRows[0] = {"Channel", "Element", "X-Ray", "Cations", "Oxygens", "Percents", "Oxides"};
    for (int i = 1; i <= w.ChannelCount; ++i) GetSpecUpdate(i);
    g.ClearEnabled = w.Types != 1;
}

void GetSpecUpdate(int row) {
    auto& g = GetSpec;
    const SampleRecord& w = g.GetSpecWorkSample;
    if (row < 1 || row >= static_cast<int>(g.GridRows.size())) return;
    auto& r = g.GridRows[static_cast<std::size_t>(row)];
    r[0] = StrNoBlank(row);
    r[1] = w.Symbol[row];
    r[2] = w.Xray[row];
    r[3] = StrNoBlank(static_cast<int>(w.NumCat[row]));
    r[4] = StrNoBlank(static_cast<int>(w.NumOxd[row]));
    // Analyzed elements have no specified concentration, so their two percent columns stay blank.
    if (row <= w.AnalyzedChannelCount) return;
    r[5] = Percent8(w.ElmPercent[row]);
    // ElmPercent holds elemental percent; the oxide column is derived from it each time and is not
    // stored.
    r[6] = Percent8(ConvertElmToOxd(w.ElmPercent[row], w.Symbol[row], w.NumCat[row], w.NumOxd[row]));
}

void GetSpecClear() {
    SampleRecord& w = GetSpec.GetSpecWorkSample;
    // Runs past ChannelCount to the end of the array, so no old percent waits in a channel added
    // later. Only the rows in the grid are shown again.
    for (int i = w.AnalyzedChannelCount + 1; i <= MAXCHAN; ++i) w.ElmPercent[i] = 0;
    for (int i = 1; i <= w.ChannelCount; ++i) GetSpecUpdate(i);
}

// GetSpecAll reads the percents from GetSpecSample, so edits not passed through here are lost.
void GetSpecSave() { GetSpec.GetSpecSample = GetSpec.GetSpecWorkSample; }

// Decides whether the channel behind a grid row may be edited, and prepares the entry dialog if
// so. GetSpecChannel is set before the checks and therefore changes on a refusal too. Analyzed
// channels are tested first, then rows without a channel, then standards.
bool GetSpecSetSpecLoadElement(int row) {
    static constexpr std::string_view title = "GetSpec";
    auto& g = GetSpec;
    const SampleRecord& w = g.GetSpecWorkSample;
    g.GetSpecChannel = static_cast<std::int16_t>(row);
    if (row >= 1 && row <= w.AnalyzedChannelCount) {
        Operator().MsgBox("Cannot specify element concentrations for analyzed elements", MsgBoxStyle::Exclamation, title);
        return false;
    }
    if (row > w.ChannelCount || row < 1) {
        Operator().MsgBox("To add a specified element to this sample, click the Elements/Cations button in the "
                          "ANALYZE! window",
                          MsgBoxStyle::Information, title);
        return false;
    }
    if (w.Types == 1) {
        Operator().MsgBox("Specified element compositions for standard samples must be changed using the VESKAN.EXE "
                          "program.",
                          MsgBoxStyle::Exclamation, title);
        return false;
    }
    GetSpecSetSpecLoad();
    return true;
}

void GetSpecSetSpecLoad() {
    auto& g = GetSpec;
    const SampleRecord& w = g.GetSpecWorkSample;
    const int c = g.GetSpecChannel;
    g.FrameCaption = "Enter Specified Concentration For: " + w.Symbol[c] + " " + w.Xray[c];
    std::int16_t z = 0;
    std::string oxide, display;
    // With a blank symbol there is nothing to look up, and the names in the caption stay empty.
    if (!Trim(w.Symbol[c]).empty()) ElementGetSymbols(w.Symbol[c], w.NumCat[c], w.NumOxd[c], z, oxide, display);
    g.LabelComposition = g.OptionEnterOxide ? "Enter Composition In " + oxide + " Oxide Weight Percent "
                                            : "Enter Composition In " + display + " Elemental Weight Percent ";
    g.ComboElement = w.Symbol[c];
    g.ComboXRay = w.Xray[c];
    g.ComboCations = StrNoBlank(static_cast<int>(w.NumCat[c]));
    g.ComboOxygens = StrNoBlank(static_cast<int>(w.NumOxd[c]));
    const float shown =
        g.OptionEnterOxide ? ConvertElmToOxd(w.ElmPercent[c], w.Symbol[c], w.NumCat[c], w.NumOxd[c]) : w.ElmPercent[c];
    // The box remembers the elemental percent even when its text shows oxide. For Si with 1 cation
    // and 2 oxygens, about 46.74 is remembered while about 100 is shown. GetSpecSetSpecSave relies
    // on this.
    g.TextComposition = ShownNumber::Of(w.ElmPercent[c], Percent8(shown));
}

void GetSpecSetSpecUpdateCombo() {
    auto& g = GetSpec;
    const std::int16_t z = ElementPosition(Trim(g.ComboElement));
    if (z == 0) return;
    const int c = g.GetSpecChannel;
    // Choosing another element brings in its default line, cations and oxygens. Choosing the
    // channel's own element again fills in just a blank line and keeps the other entries.
    const bool other = !MiscStringsAreSame(g.ComboElement, g.GetSpecWorkSample.Symbol[c]);
    if (Trim(g.ComboXRay).empty() || other) g.ComboXRay = Tables.ElementDefaultXrays[z];
    if (!other) return;
    g.ComboCations = StrNoBlank(static_cast<int>(Tables.ElementCations[z]));
    g.ComboOxygens = StrNoBlank(static_cast<int>(Tables.ElementOxygens[z]));
}

void GetSpecSetSpecSave() {
    static constexpr std::string_view title = "GetSpecSetSpecSave";
    auto& g = GetSpec;
    SampleRecord& w = g.GetSpecWorkSample;
    const int c = g.GetSpecChannel;
    if (c < 1 || c > w.ChannelCount) return;
    const std::string caption = "Concentration of " + w.Symbol[c];
    const TypedBox box = quantity::kSpecifiedConcentration.Box(caption);
    float value = 0;
    // Shown as an oxide percent, a box left alone stands for the stored
    // elemental percent itself, which no conversion back would give exactly.
    if (const std::optional<double> kept = g.TextComposition.Kept(); g.OptionEnterOxide && kept && box.Holds(*kept)) {
        value = static_cast<float>(*kept);
    } else {
        value = CheckedShownSingle(title, box, g.TextComposition);
        // The box's range was checked on the oxide percent as typed, so the elemental result is
        // checked again below before it is stored.
        if (g.OptionEnterOxide) value = ConvertOxdToElm(value, w.Symbol[c], w.NumCat[c], w.NumOxd[c]);
    }
    if (!std::isfinite(value) || value < 0 || value > 100)
        Fail(title, "The concentration of " + w.Symbol[c] + " must be between 0 and 100 elemental weight percent");
    w.ElmPercent[c] = value;
    GetSpecUpdate(c);
}

// ---------------------------------------------------------------- names

void GetNameAll(const SampleListBox& list, const EditDialog& dialog, const std::function<void()>& refresh) {
    std::int16_t first = 0;
    SampleCheckSampleList(list, first);
    auto& g = GetName;
    DataGetMDBSample(first, g.GetNameSample);
    const std::vector<std::int16_t> rows = list.SelectedRows();
    g.Selected = Labels(rows);
    GetNameLoad();
    Flags.CancelFlag = false;
    // The dialog must have called GetNameSave by now, since the new texts are taken from
    // GetNameSample. All selected samples receive the same name and description.
    if (!dialog() || Flags.CancelFlag) return;
    MiscDoEvents(1);
    {
        // The editor's copy follows the samples written: refused, it is as
        // it was.
        const SaveScope scope;
        SaveScopeHolds(g.GetNameWorkSample);
        DataEditSamples(rows, [&](std::int16_t, SampleRecord& t) {
            t.Names = g.GetNameSample.Names;
            t.Descriptions = g.GetNameSample.Descriptions;
            g.GetNameWorkSample = t;
            return true;
        });
        // The index follows the run only once every sample is written.
        for (std::int16_t row : rows) {
            SampleIndex.SampleNames[row] = g.GetNameSample.Names;
            SampleIndex.SampleDescriptions[row] = g.GetNameSample.Descriptions;
        }
    }
    // Called after the index has been updated, so a display that reads the index shows the new
    // names. A cancelled dialog or a failed write does not get here.
    if (refresh) refresh();
}

void GetNameLoad() {
    auto& g = GetName;
    g.GetNameWorkSample = g.GetNameSample;
    const SampleRecord& w = g.GetNameWorkSample;
    g.FrameCaption = "Enter New Sample Name and Description For " + SampleGetString2(w);
    // Number and set are only shown; GetNameSave does not read them back.
    g.TextNumber = StrNoBlank(static_cast<int>(w.Numbers));
    g.TextSet = StrNoBlank(static_cast<int>(w.Sets));
    g.TextName = w.Names;
    g.TextDescription = w.Descriptions;
}

void GetNameSave() {
    auto& g = GetName;
    // Cut here as the run stores them, so the run and its index agree.
    g.GetNameWorkSample.Names = CutText(g.TextName, kNameSize);
    g.GetNameWorkSample.Descriptions = CutText(g.TextDescription, kDescriptionSize);
    g.GetNameSample = g.GetNameWorkSample;
}

}  // namespace tarvelin
