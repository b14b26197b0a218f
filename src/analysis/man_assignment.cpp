/*
 * Manages which standards serve the MAN background fit of each channel, and computes that fit.
 * MANLoad comes first: it fills the list of run standards and the conditions that MANLoadAll then
 * uses to build the channels, the standards' factors and the counts. From there the steps work on
 * one channel at a time: list selections become assignment slots in the window's sample, the
 * counts are fetched by slot, and the fit plots them against Z-bar. The selection, the check boxes
 * and the grid row are shared by all channels, so they are reloaded whenever another channel is
 * shown.
 */
#include "analysis/man_assignment.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <optional>

#include "analysis/man_background.h"
#include "analysis/standard_kfactors.h"
#include "base/errors.h"
#include "base/globals.h"
#include "base/least_squares.h"
#include "base/log.h"
#include "base/number_format.h"
#include "base/operator.h"
#include "base/program_data.h"
#include "base/progress.h"
#include "base/quantity_ranges.h"
#include "base/run_lists.h"
#include "base/search.h"
#include "base/settings.h"
#include "base/text.h"
#include "base/typed_number.h"
#include "base/waits.h"
#include "database/man_assignments.h"
#include "database/run_options.h"
#include "database/samples.h"
#include "database/standards.h"
#include "database/transactions.h"

namespace tarvelin {

namespace {

// The value stored for a flag that is set. The code here tests flags for nonzero, so -1 reads as
// yes.
constexpr std::int16_t kTrue = -1;

std::string ManAssignmentLineText(int i, const SampleRecord& s) { return s.Symbol[i] + " " + s.Xray[i]; }

// "on spectrometer n on crystal X. " of the fit warnings.
std::string Where(int i, const SampleRecord& s) {
    return ManAssignmentLineText(i, s) + " " + "on spectrometer " + Str(static_cast<int>(s.Motor[i])) + " " +
           "on crystal " + s.Crystal[i] + ". ";
}

// Guards the channel before it is used as an index. Specified channels lie beyond
// AnalyzedChannelCount and are refused, and with a count of 0 so is every channel.
void ManAssignmentCheckChannel(int channel, const MANWindowState& w, std::string_view title) {
    if (channel < 1 || channel > w.MANSample.AnalyzedChannelCount) Fail(title, "An invalid MAN element was selected");
}

// Events are handled after the caption is set and before the cancel state is read, so that a
// waiting cancel can still stop the next step.
void StopWhenCancelled(std::string_view caption) {
    StatusFormLabel(ProgressWindow::AnalysisStatus, caption);
    MiscDoEvents(1);
    if (StatusFormCancelled(ProgressWindow::AnalysisStatus)) throw Abort{};
}

// The weight percent of `symbol` in standard `number` (0 when absent).
float StandardPercentOf(std::int16_t number, const std::string& symbol) {
    auto standard = std::make_unique<SampleRecord>();
    StandardGetMDBStandard(number, *standard);
    // An element the standard does not list counts as 0 percent, so such a standard passes the
    // limit on MAN standards.
    const int p = IPOS1(standard->ChannelCount, Trim(symbol), standard->Symbol);
    return p > 0 ? standard->ElmPercent[p] : 0.0f;
}

// The position counts from 1; callers take 0 as a standard that is not in the run.
int RunStandardPosition(int number) {
    const auto& list = RunStandardList;
    return IPOS2(list.NumberOfStandards, static_cast<std::int16_t>(number), list.StandardNumbers);
}

// The absorption factor of run standard `h` for the window's channel: the
// factors were computed for the window's own channels, so the plotted fit
// carries the same correction as the analysis of that channel.
float StandardAbsorption(int channel, int h, const AnalysisRecord& a) {
    return RunOptions.CorrectionFlag == 0 ? a.StdFactors(channel, h, 1) : a.StdBetas(channel, h);
}

void ManAssignmentWarn(std::string_view title, const std::string& text) {
    Operator().MsgBox(text, MsgBoxStyle::Exclamation, title);
}

}  // namespace

std::string MANOrderText(int order) {
    switch (order) {
        case 1: return "1st";
        case 2: return "2nd";
        default: return "None";
    }
}

void MANLoad(MANWindowState& w) {
    constexpr std::string_view title = "MANLoad";
    RunTimeGuard(title, [&] {
        InitStandards(w.MANAnalysis.Analysis);
        DataRun(1);
        StopWhenCancelled("Updating Standard K-factors...");
        const auto& list = RunStandardList;
        if (list.NumberOfStandards < 1)
            Fail(title, "No standards are in this run for MAN assignments. Use the " +
                            std::string("Standard | Add Standards to Run, menu items to ") +
                            "add some suitable MAN standards to the run first.");
        // StandardItems, StandardNumbers and StandardSelected run in parallel from 0: entry k - 1
        // belongs to run standard k. Selecting and saving assignments both rely on this, so the
        // three must be rebuilt together.
        w.StandardItems.clear();
        w.StandardNumbers.clear();
        for (int k = 1; k <= list.NumberOfStandards; ++k) {
            char number[16];
            std::snprintf(number, sizeof number, "%4d", static_cast<int>(list.StandardNumbers[k]));
            w.StandardItems.push_back(std::string(number) + " " + list.StandardNames[k]);
            w.StandardNumbers.push_back(list.StandardNumbers[k]);
        }
        w.StandardSelected.assign(w.StandardItems.size(), false);

        StopWhenCancelled("Loading last sample...");
        w.MANTakeOff = Settings.DefaultTakeOff;
        w.MANKiloVolts = Settings.DefaultKiloVolts;
        // When the run is empty or holds nothing but wavescans, the default conditions set above
        // stay.
        if (SampleIndex.NumberOfWavescans < SampleIndex.NumberOfSamples) {
            auto last = std::make_unique<SampleRecord>();
            DataGetLastSample(0, *last);
            // With combined conditions each channel has its own values, and those of channel 1
            // stand for the window. Without an analysed channel the sample's own values are used.
            const bool perChannel = last->AnalyzedChannelCount > 0 && last->CombinedConditionsFlag;
            w.MANTakeOff = perChannel ? last->TakeOffArray[1] : last->TakeOffs;
            w.MANKiloVolts = perChannel ? last->KiloVoltsArray[1] : last->KiloVolts;
        }
        w.TextTakeOff = ShownGeneral(w.MANTakeOff);
        w.TextKev = ShownGeneral(w.MANKiloVolts);
        w.CheckPlotLastSetOnly = true;
    });
}

void MANLoadAll(int mode, MANWindowState& w) {
    constexpr std::string_view title = "MANLoadAll";
    RunTimeGuard(title, [&] {
        // Cleared before loading, so that the return for a run without MAN channels leaves an
        // empty plot and grid instead of the previous ones.
        w.Plot = {};
        w.LabelFitCoefficients.clear();
        w.GridRows.clear();
        w.GridRow = 0;
        DataLoadAllMAN(RunOptions.UseOffPeakElementsForMANFlag ? 1 : 0, w.MANTakeOff, w.MANKiloVolts, w.MANSample);
        if (w.MANSample.AnalyzedChannelCount < 1) {
            ManAssignmentWarn(
                title,
                "WARNING- No standards with MAN elements have been acquired in this run for the specified MAN "
                "assignments or analytical conditions. " +
                    std::string("Either acquire some MAN background elements by changing the background acquisition "
                                "type for the element from the Acquire | Acquisition Options ") +
                    "buttons, or select the Use Off-Peak Elements For MAN Fit check box, to use on-peak intensities "
                    "from off-peak acquired elements for the " +
                    "background correction fit, in addition to MAN acquired elements.");
            return;
        }
        // The standards' Z-bars and absorption factors for the channels the
        // window shows, at its conditions.
        AnalysisRecord& a = w.MANAnalysis.Analysis;
        InitStandards(a);
        auto standard = std::make_unique<SampleRecord>();
        UpdateAllStdKfacs(a, w.MANSample, *standard);
        // Default assignments have to be in place before the counts are fetched, because the
        // counts are kept by assignment slot. The fit at the end reads both.
        MANLoadNewElements(w);
        UpdateGetMANStandards(mode, w.MANSample, w.MANAnalysis, false);
        w.GridRow = 1;
        MANSelectStandardList(1, w);
        MANFitData(1, w);
    });
}

void MANLoadNewElements(MANWindowState& w) {
    RunTimeGuard("MANLoadNewElements", [&] {
        w.Plot = {};
        std::fill(w.StandardSelected.begin(), w.StandardSelected.end(), false);
        const int count = w.MANSample.AnalyzedChannelCount;
        w.GridRows.assign(static_cast<std::size_t>(count) + 1, {});
        for (std::size_t c = 0; c < kMANGridCaptions.size(); ++c) w.GridRows[0][c] = kMANGridCaptions[c];
        bool informed = false;
        // Runs from the last channel down because MANLoadList also sets the two shared check
        // boxes: they end up showing channel 1, the one MANLoadAll selects and fits next.
        for (int channel = count; channel >= 1; --channel) {
            if (MANGetAssignCount(channel, w) == 0) {
                MANLoadDefaults(channel, w);
                if (!informed)
                    Operator().MsgBox(
                        "Default MAN background assignments were loaded. Check each element MAN fit and modify " +
                            std::string("if necessary by holding down the <cntrl> key while clicking ") +
                            "the mouse to select or deselect standards in the Standards list. " +
                            "Click the Update Fit button to re-fit the selected standards.",
                        MsgBoxStyle::Information, "MANLoadNewElements");
                informed = true;
            }
            MANLoadList(channel, w);
        }
    });
}

void MANLoadDefaults(int channel, MANWindowState& w) {
    constexpr std::string_view title = "MANLoadDefaults";
    ManAssignmentCheckChannel(channel, w, title);
    RunTimeGuard(title, [&] {
        SampleRecord& s = w.MANSample;
        for (int j = 1; j <= MAXMAN; ++j) s.MANStdAssign[j][channel] = 0;
        int filled = 0;
        const auto& list = RunStandardList;
        // Standards are taken in the order of the run list until the slots are full, so later
        // suitable ones are left out. With a limit of 0.1 percent, a standard holding 0.05 takes
        // the next slot and one holding 0.2 is passed over.
        for (int k = 1; k <= list.NumberOfStandards && filled < MAXMAN; ++k) {
            const float percent = StandardPercentOf(list.StandardNumbers[k], s.Symbol[channel]);
            if (percent <= ProgramData.MaximumMANStandardPercent) s.MANStdAssign[++filled][channel] = list.StandardNumbers[k];
        }
        s.MANAbsCorFlag[channel] = kTrue;
        // Three or more standards give order 2, two give order 1, and one or none gives 0.
        s.MANLinearFitOrder[channel] = static_cast<std::int16_t>(filled >= 3 ? 2 : filled > 1 ? 1 : 0);
    });
}

// Writes the channel's grid row and sets both check boxes from the stored values. MANSaveAssigns
// reads those boxes, so calling this before a save would discard what the operator has just
// ticked.
void MANLoadList(int channel, MANWindowState& w) {
    constexpr std::string_view title = "MANLoadList";
    ManAssignmentCheckChannel(channel, w, title);
    const SampleRecord& s = w.MANSample;
    if (w.GridRows.size() <= static_cast<std::size_t>(channel)) w.GridRows.resize(static_cast<std::size_t>(channel) + 1);
    w.GridRows[static_cast<std::size_t>(channel)] = {
        StrNoBlank(channel), s.Symbol[channel], s.Xray[channel], StrNoBlank(static_cast<int>(s.Motor[channel])),
        s.Crystal[channel], MANOrderText(s.MANLinearFitOrder[channel]), s.MANAbsCorFlag[channel] != 0 ? "Yes" : "No"};
    w.CheckContinuumAbsorption = s.MANAbsCorFlag[channel] != 0;
    // Two standards also give order 1 and so tick this box. When a third is added, the fit stays
    // straight until the box is cleared.
    w.CheckForceStraightLineFit = s.MANLinearFitOrder[channel] == 1;
}

void MANSelectStandardList(int channel, MANWindowState& w) {
    ManAssignmentCheckChannel(channel, w, "MANSelectStandardList");
    std::fill(w.StandardSelected.begin(), w.StandardSelected.end(), false);
    for (int j = 1; j <= MAXMAN; ++j) {
        const int number = w.MANSample.MANStdAssign[j][channel];
        if (number <= 0) continue;
        const int position = RunStandardPosition(number);
        // An assigned standard that is no longer in the run has no entry to select, so the next
        // save, which works from the selection, drops it from the channel.
        if (position > 0 && static_cast<std::size_t>(position) <= w.StandardSelected.size())
            w.StandardSelected[static_cast<std::size_t>(position - 1)] = true;
    }
}

// Replaces the channel's slots with the selected standards. The result is true when a slot
// changed; a change of the check boxes alone returns false, although it is stored too.
bool MANSaveAssigns(int channel, MANWindowState& w) {
    constexpr std::string_view title = "MANSaveAssigns";
    ManAssignmentCheckChannel(channel, w, title);
    return RunTimeGuard(title, [&] {
        SampleRecord& s = w.MANSample;
        std::vector<std::int16_t> selected;
        for (std::size_t k = 0; k < w.StandardSelected.size(); ++k)
            if (w.StandardSelected[k]) selected.push_back(w.StandardNumbers[k]);
        if (selected.empty()) Fail(title, "No MAN standards are assigned to " + ManAssignmentLineText(channel, s));
        // Every selected standard is checked before a slot is cleared, so a refusal here leaves
        // the assignments as they were.
        for (const std::int16_t number : selected) {
            const float percent = StandardPercentOf(number, s.Symbol[channel]);
            if (percent > ProgramData.MaximumMANStandardPercent)
                Fail(title, "Standard " + Str(static_cast<int>(number)) + " contains " + Str(percent) +
                                " weight percent of " + " element " + s.Symbol[channel] +
                                " and therefore cannot be used for the MAN background calibration.");
        }
        // A selection of more than 16 is refused whole: the remembered slots
        // are put back, so the refusal leaves the channel as it was.
        Array1<std::int16_t, MAXMAN> remembered{};
        for (int j = 1; j <= MAXMAN; ++j) {
            remembered[j] = s.MANStdAssign[j][channel];
            s.MANStdAssign[j][channel] = 0;
        }
        int filled = 0;
        for (const std::int16_t number : selected) {
            if (filled >= MAXMAN) {
                for (int j = 1; j <= MAXMAN; ++j) s.MANStdAssign[j][channel] = remembered[j];
                Fail(title, "Too many MAN assignments");
            }
            s.MANStdAssign[++filled][channel] = number;
        }
        s.MANAbsCorFlag[channel] = w.CheckContinuumAbsorption ? kTrue : 0;
        // Four standards give order 2, or 1 with the straight line ticked. The number of standards
        // overrides the box: two give 1, a single one gives 0.
        int order = w.CheckForceStraightLineFit ? 1 : 2;
        if (filled < 3) order = 1;
        if (filled < 2) order = 0;
        s.MANLinearFitOrder[channel] = static_cast<std::int16_t>(order);
        // Compared slot by slot, so the same standards in another order count as a change. They
        // have to, since the counts are looked up by slot.
        for (int j = 1; j <= MAXMAN; ++j)
            if (s.MANStdAssign[j][channel] != remembered[j]) return true;
        return false;
    });
}

// Counts the used slots wherever they stand, gaps included. A channel out of range ends the step
// with Abort instead of a message of its own.
int MANGetAssignCount(int channel, const MANWindowState& w) {
    if (channel < 1 || channel > w.MANSample.AnalyzedChannelCount) throw Abort{};
    int count = 0;
    for (int j = 1; j <= MAXMAN; ++j)
        if (w.MANSample.MANStdAssign[j][channel] > 0) ++count;
    return count;
}

// Makes one point of each assigned standard that is in the run and has counts: x is its Z-bar, y
// its intensity, with one column of y for each set. The plot is built locally and moved into the
// window at the end, so a warning on the way leaves the window's plot empty.
void MANFitData(int channel, MANWindowState& w) {
    constexpr std::string_view title = "MANFitData";
    ManAssignmentCheckChannel(channel, w, title);
    RunTimeGuard(title, [&] {
        const SampleRecord& s = w.MANSample;
        const AnalysisRecord& a = w.MANAnalysis.Analysis;
        const MANDriftArrays& man = w.MANAnalysis.Drift.MAN;
        w.Plot = {};
        w.LabelFitCoefficients.clear();
        w.FitCoefficients = {};
        if (MANGetAssignCount(channel, w) == 0) {
            ManAssignmentWarn(title,
                              "WARNING- No MAN standards have been assigned yet to calculate the MAN background fit " +
                                  std::string("on ") + Where(channel, s));
            return;
        }
        if (Flags.DebugMode) {
            IOWriteLog("");
            IOWriteLog("MAN fit data for " + s.Symbol[channel]);
        }
        const bool lastOnly = w.CheckPlotLastSetOnly;
        const int sets = lastOnly ? 1 : UpdateGetMaxSets(3, s, w.MANAnalysis.Drift);
        MANPlotData plot;
        plot.Sets = sets;
        plot.Y.assign(static_cast<std::size_t>(sets), {});
        for (int j = 1; j <= MAXMAN; ++j) {
            const int number = s.MANStdAssign[j][channel];
            if (number <= 0) continue;
            const int h = RunStandardPosition(number);
            if (h == 0) continue;
            const int found = man.MANStdSetCounts.Empty() ? 0 : man.MANStdSetCounts(channel, j);
            if (found < 1) continue;
            const int point = ++plot.Points;
            plot.X.push_back(a.StdZbars[h]);
            plot.PointLabels.push_back(StrNoBlank(number));
            // Each column gets a zero for the new point, so all columns stay as long as X. A set
            // without a count keeps the zero and is marked missing below.
            for (auto& column : plot.Y) column.push_back(0);
            const float absorption = StandardAbsorption(channel, h, a);
            for (int k = 1; k <= found; ++k) {
                // With the last set only, all sets are written to column 1 in turn and the last
                // one stays: counts of 10, 11 and 12 leave 12.
                const int column = lastOnly ? 1 : k;
                float y = man.MANStdCounts(channel, j, k);
                if (Flags.DebugMode)
                    IOWriteLog(Str(j) + Str(k) + Str(point) + Str(a.StdZbars[h]) + Str(y) + Str(absorption));
                // A factor of 0 leaves the intensity uncorrected, as multiplying would turn the
                // point into a missing one. An intensity of 10 with a factor of 1.2 is plotted as
                // 12.
                if (w.CheckContinuumAbsorption && absorption != 0) y *= absorption;
                if (column <= sets) plot.Y[static_cast<std::size_t>(column - 1)][static_cast<std::size_t>(point - 1)] = y;
            }
        }
        bool anyShown = false;
        plot.Missing.assign(static_cast<std::size_t>(sets), {});
        for (int c = 0; c < sets; ++c)
            for (const float y : plot.Y[static_cast<std::size_t>(c)]) {
                plot.Missing[static_cast<std::size_t>(c)].push_back(y == 0);
                anyShown = anyShown || y != 0;
            }
        if (plot.Points > 0 && sets > 0) {
            // A channel with one standard has order 0, which is raised to 1 here so that the fit
            // is called with a line or a parabola.
            std::int16_t order = static_cast<std::int16_t>(std::clamp<int>(s.MANLinearFitOrder[channel], 1, 2));
            Array1<float, 3> coefficients{};
            const Span1<const float> x(plot.X.data(), plot.X.size());
            // The fit uses the first column: the last set when only that is shown, otherwise set
            // 1.
            const Span1<const float> y(plot.Y[0].data(), plot.Y[0].size());
            LeastSquares(order, plot.Points, x, y, coefficients);
            float deviation = 0;
            LeastDeviation(deviation, plot.Points, x, y, coefficients);
            w.LabelFitCoefficients = "Intercept = " + MiscAutoFormat(coefficients[1]) + "  Slope = " +
                                     MiscAutoFormat(coefficients[2]) + "  Curvature = " +
                                     MiscAutoFormat(coefficients[3]) + "   Rel % Deviation = " + Str(deviation);
            // With several sets or a single point the plot's order is 0, though the coefficients
            // are still kept and shown in the label.
            plot.FitOrder = sets == 1 && plot.Points > 1 ? order : 0;
            w.FitCoefficients = {coefficients[1], coefficients[2], coefficients[3]};
        }
        if (plot.Points == 0 || sets == 0 || !anyShown) {
            ManAssignmentWarn(title, "WARNING- No MAN count data was found to calculate the MAN background fit " +
                                         std::string("on ") + Where(channel, s));
            return;
        }
        plot.XTitle = "Z-bar";
        plot.YTitle = ManAssignmentLineText(channel, s) + " " + Str(static_cast<int>(s.Motor[channel])) + " " +
                      s.Crystal[channel] + " cps";
        if (sets > 1)
            for (int c = 1; c <= sets; ++c) plot.Legends.push_back("Set " + Str(c));
        w.Plot = std::move(plot);
    });
}

// Shows a channel from its stored assignments, replacing any selection not yet saved. MANLoadList
// runs first because it refuses a bad channel before GridRow is changed.
void MANShowFit(int channel, MANWindowState& w) {
    MANLoadList(channel, w);
    w.GridRow = channel;
    MANSelectStandardList(channel, w);
    MANFitData(channel, w);
}

// The save comes first, while the list and boxes still hold the operator's choice. The counts are
// fetched again only if a slot changed; a new order or absorption setting needs just the fit.
void MANUpdateFit(int channel, MANWindowState& w) {
    ManAssignmentCheckChannel(channel, w, "MANUpdateFit");
    const bool changed = MANSaveAssigns(channel, w);
    MANLoadList(channel, w);
    if (changed) UpdateGetMANStandards(kMANLoadForWindow, w.MANSample, w.MANAnalysis, false);
    MANSelectStandardList(channel, w);
    MANFitData(channel, w);
}

// The counts are always fetched again here, because the defaults are written without checking
// whether a slot changed.
void MANDefault(int channel, MANWindowState& w) {
    ManAssignmentCheckChannel(channel, w, "MANDefault");
    MANLoadDefaults(channel, w);
    MANLoadList(channel, w);
    UpdateGetMANStandards(kMANLoadForWindow, w.MANSample, w.MANAnalysis, false);
    MANSelectStandardList(channel, w);
    MANFitData(channel, w);
}

TypedBox MANTakeOffBox() { return quantity::kTakeoff.Box("Take off value"); }

TypedBox MANKiloVoltBox() { return quantity::kKilovolts.Box("KeV value"); }

void MANReload(MANWindowState& w) {
    constexpr std::string_view title = "MANReload";
    // The conditions are typed: ones the program cannot work at are refused
    // before the window's channels are thrown away.
    const TypedBox angle = MANTakeOffBox(), kv = MANKiloVoltBox();
    const float takeOff = CheckedShownSingle(title, angle, w.TextTakeOff,
                                             "Take off value " + Trim(w.TextTakeOff.Text()) +
                                                 " is out of range (must be " + angle.RangeText() +
                                                 "). Enter a take off angle in degrees and click Re-Load.");
    const float kiloVolts = CheckedShownSingle(title, kv, w.TextKev,
                                               "KeV value " + Trim(w.TextKev.Text()) + " is out of range (must be " +
                                                   kv.RangeText() + "). Enter a value in KeV and click Re-Load.");
    // Both values are stored only after both have passed, so a refused KeV value leaves the old
    // take-off angle in place too.
    w.MANTakeOff = takeOff;
    w.MANKiloVolts = kiloVolts;
    MANLoadAll(kMANLoadForWindow, w);
}

// Changes made by MANUpdateFit and MANDefault stay in the window's sample until this writes them
// for all channels together.
void MANSave(MANWindowState& w) {
    // The window keeps the assignments: a refusal is shown once the write
    // has rolled back, and a second OK stores them.
    const SaveScope scope;
    RunTimeGuard("MANSave", [&] { DataMAN(2, w.MANSample); });
}

}  // namespace tarvelin
