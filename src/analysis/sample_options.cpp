/*
 * Moves calculation options between a sample's record, the dialog state and the other selected
 * samples. OptionsAll loads the first selected sample and hands it to the caller's edit function;
 * OptionsLoad fills the state from a working copy, and OptionsSave checks the state and writes it
 * back through that copy. Once edit returns true, OptionsCopyToSample puts the result into the
 * selected samples. Records name elements by symbol and the dialog by combo position, so the
 * helpers at the top convert between them. Channels count from 1, analyzed before specified, and 0
 * means none.
 */
#include "analysis/sample_options.h"

#include <cmath>
#include <limits>
#include <memory>
#include <optional>

#include "base/errors.h"
#include "base/log.h"
#include "base/operator.h"
#include "base/program_data.h"
#include "base/quantity_ranges.h"
#include "base/search.h"
#include "base/text.h"
#include "base/typed_number.h"
#include "database/sample_rows.h"
#include "database/samples.h"
#include "physics/type_helpers.h"

namespace tarvelin {

namespace {

// Shared by OptionsSave and by Ratio, which refuses on its behalf, so that every box of one save
// carries the same title.
constexpr std::string_view kSaveTitle = "OptionsSave";

// The channel of `symbol` among the first `count` channels of the sample, 0
// when absent or blank.
int Channel(const std::string& symbol, int count, const SampleRecord& sample) {
    if (Trim(symbol).empty()) return 0;
    return IPOS1(count, symbol, Span1<const std::string>(sample.Symbol));
}

// Looks through analyzed and specified channels alike. A blank symbol gives false, so an option
// without an element is not copied by the tests that use this.
bool Has(const std::string& symbol, const SampleRecord& sample) {
    return Channel(symbol, sample.ChannelCount, sample) > 0;
}

// The channel of a position of a combo box of the specified channels, 0
// when none is chosen or it lies outside them.
int SpecifiedChannel(int position, const SampleRecord& sample) {
    if (position < 0) return 0;
    // Specified channels follow the analyzed ones. With 5 analyzed of 7 channels, position 0 is
    // channel 6 and position 1 is channel 7; position 2 would be 8, beyond the count, and gives 0.
    const int chan = sample.AnalyzedChannelCount + position + 1;
    return chan <= sample.ChannelCount ? chan : 0;
}

// Counterpart for the combo boxes that list all channels: position 0 is channel 1, and -1 or a
// position past the last channel gives 0.
int AnyChannel(int position, const SampleRecord& sample) {
    return position >= 0 && position < sample.ChannelCount ? position + 1 : 0;
}

// The ratio typed into one of the dialog's ratio boxes: a blank box is no
// ratio where its calculation is off; anything else must be a ratio.
float Ratio(std::string_view caption, const ShownNumber& text, bool used) {
    // The 0 returned here fails the callers' "> 0" tests, so the element belonging to a blank box
    // is not stored either. Text left in the box of an unchecked calculation is still checked.
    if (!used && Trim(text.Text()).empty()) return 0;
    return CheckedShownSingle(kSaveTitle, quantity::kCalculationRatio.Box(caption), text);
}

// A stored ratio as its box shows it: none is blank.
ShownNumber RatioText(float ratio) { return ratio > 0 ? ShownNumber::Of(ratio, Str(ratio)) : ShownNumber(); }

}  // namespace

OptionsDialogState OptionsLoad(OptionsRecords& records) {
    return RunTimeGuard("OptionsLoad", [&] {
        // Starts again from the stored sample, dropping whatever an earlier, refused save left in
        // the working copy.
        records.OptionsWorkSample = records.OptionsSample;
        const SampleRecord& work = records.OptionsWorkSample;
        OptionsDialogState s;
        s.EDSEnabled = work.EDSWeightPercentsFlags;
        // A use flag counts only with the data behind it: without EDS data the box shows unchecked
        // even if the record's use flag is set. The integrated intensities follow the same rule.
        s.EDSUse = s.EDSEnabled && work.EDSWeightPercentsUseFlags;
        s.IntegratedEnabled = work.IntegratedChannelsFlag;
        s.IntegratedUse = s.IntegratedEnabled && work.IntegratedIntensitiesUseFlags;
        s.Oxide = work.OxideOrElementals == 1;
        s.DisplayAsOxide = work.DisplayAsOxideFlags;
        s.AtomicPercent = work.AtomicPercentFlags;
        s.DetectionLimits = work.DetectionLimitsFlags;
        // The order of these lists is what SpecifiedChannel and AnyChannel rely on. With 5
        // analyzed of 7 channels, channel 6 is item 5 of AllSymbols and item 0 of
        // SpecifiedSymbols.
        for (int chan = 1; chan <= work.ChannelCount; ++chan) {
            s.AllSymbols.push_back(work.Symbol[chan]);
            if (chan > work.AnalyzedChannelCount) s.SpecifiedSymbols.push_back(work.Symbol[chan]);
        }

        // A stored element is shown where it is a specified channel.
        auto specifiedPosition = [&](const std::string& symbol) {
            // Negative for anything but a specified channel. With 5 analyzed channels, channel 6
            // gives 0, analyzed channel 3 gives -3 and an absent symbol gives -6, so callers need
            // only test for p >= 0.
            return Channel(symbol, work.ChannelCount, work) - work.AnalyzedChannelCount - 1;
        };
        // The checkbox is set even when the stored element is no longer a specified channel. The
        // position then stays -1, and OptionsSave refuses until an element is chosen or the box is
        // unchecked.
        s.Difference = work.DifferenceElementFlags;
        if (const int p = specifiedPosition(work.DifferenceElements); p >= 0) s.DifferencePosition = p;
        s.Stoichiometry = work.StoichiometryElementFlags;
        if (const int p = specifiedPosition(work.StoichiometryElements); p >= 0) {
            s.StoichiometryPosition = p;
            s.StoichiometryText = RatioText(work.StoichiometryRatios);
        }
        s.Relative = work.RelativeElementFlags;
        const int relativeTo = Channel(work.RelativeToElements, work.ChannelCount, work);
        // The pair is shown whole or not at all. The first element must be a specified channel,
        // while the one it is relative to may be any channel.
        if (const int p = specifiedPosition(work.RelativeElements); p >= 0 && relativeTo > 0) {
            s.RelativePosition = p;
            s.RelativeToPosition = relativeTo - 1;
            s.RelativeText = RatioText(work.RelativeRatios);
        }

        s.Formula = work.FormulaElementFlags;
        s.MineralsEnabled = s.Formula;
        if (const int c = Channel(work.FormulaElements, work.ChannelCount, work); c > 0) {
            s.FormulaPosition = c - 1;
            s.FormulaText = RatioText(work.FormulaRatios);
            // A stored formula element enables the mineral choice even while the formula checkbox
            // is off.
            s.MineralsEnabled = true;
            if (work.MineralFlags >= 1 && work.MineralFlags <= 5) {
                try {
                    // Raises Abort before Mineral is set, so a group whose required elements are
                    // missing leaves it at 0. Missing optional elements are warned about here too,
                    // while the dialog is loading.
                    OptionsCheckMineral(work.MineralFlags, work);
                    s.Mineral = work.MineralFlags;
                } catch (const Abort&) {
                    // Refused: the choice returns to none, as after a click.
                }
            }
        }
        // Comes last because the check reads the oxide choice and the difference and relative
        // positions set above.
        if (s.DisplayAsOxide) OptionsCheckForOxygen(s, work);
        return s;
    });
}

void OptionsSave(OptionsDialogState& state, OptionsRecords& records) {
    RunTimeGuard(kSaveTitle, [&] {
        SampleRecord& work = records.OptionsWorkSample;
        // Must come before OxideOrElementals is written below, so that the switch to elemental
        // reaches the record. Only analyzed oxygen counts; oxygen as a specified channel does not
        // trigger it. The change in state remains even if a later check refuses the save.
        if (Channel("O", work.AnalyzedChannelCount, work) > 0 && state.Oxide) {
            Operator().MsgBox(
                "You cannot calculate oxygen by stoichiometry because Oxygen is already an Analyzed Element. "
                "If you want to display the results as oxides, select Display As Oxides. ",
                MsgBoxStyle::OkOnly, kSaveTitle);
            state.Oxide = false;
        }
        // Without EDS data the box has no meaning, so the stored use flag is left as it was.
        if (work.EDSWeightPercentsFlags) work.EDSWeightPercentsUseFlags = state.EDSUse;
        if (work.IntegratedChannelsFlag) work.IntegratedIntensitiesUseFlags = state.IntegratedUse;

        work.OxideOrElementals = static_cast<std::int16_t>(state.Oxide ? 1 : 2);
        work.DisplayAsOxideFlags = state.DisplayAsOxide;
        work.AtomicPercentFlags = state.AtomicPercent;
        work.DetectionLimitsFlags = state.DetectionLimits;
        // Only informs the operator; the save goes on and the detection limit setting is kept.
        if (state.DetectionLimits && RunOptions.CorrectionFlag == 4)
            Operator().MsgBox("Since homogeniety and detection limit calculations were selected with Calibration Curve "
                              "corrections, it may be necessary to temporarily return to the ZAF or Phi-Rho-Z "
                              "matrix correction and analyze at least one sample to pre-load the assigned standard "
                              "arrays to obtain accurate sample statistics.",
                              MsgBoxStyle::Information, kSaveTitle);

        // Cleared first, so that choosing none removes the element of the earlier setting. A
        // chosen element is stored even with the checkbox off, which lets OptionsLoad show it
        // again.
        work.DifferenceElements.clear();
        if (const int chan = SpecifiedChannel(state.DifferencePosition, work)) work.DifferenceElements = work.Symbol[chan];
        work.DifferenceElementFlags = state.Difference;
        if (work.DifferenceElementFlags && work.DifferenceElements.empty())
            Fail(kSaveTitle, "No difference element was specified. Either uncheck the Element By Difference checkbox "
                             "or specify an element by difference.");

        work.StoichiometryElements.clear();
        work.StoichiometryRatios = 0;
        const float stoichiometry = Ratio(kStoichiometryRatio, state.StoichiometryText, state.Stoichiometry);
        // Element and ratio are stored together or not at all. With the checkbox off, a chosen
        // element beside a blank ratio gives 0 here, and both fields stay cleared.
        if (const int chan = SpecifiedChannel(state.StoichiometryPosition, work); chan && stoichiometry > 0) {
            work.StoichiometryElements = work.Symbol[chan];
            work.StoichiometryRatios = stoichiometry;
        }
        work.StoichiometryElementFlags = state.Stoichiometry;
        if (work.StoichiometryElementFlags && (work.StoichiometryElements.empty() || work.StoichiometryRatios == 0))
            Fail(kSaveTitle,
                 "No element by stoichiometry to calculated oxygen was specified. Either uncheck the Element by "
                 "Stoichiometry to Calculated Oxygen checkbox or specify an element by stoichiometry to calculated "
                 "oxygen and/or a stoichiometric ratio.");

        work.RelativeElements.clear();
        work.RelativeToElements.clear();
        work.RelativeRatios = 0;
        const float relative = Ratio(kRelativeRatio, state.RelativeText, state.Relative);
        const int relativeChan = SpecifiedChannel(state.RelativePosition, work);
        const int relativeToChan = AnyChannel(state.RelativeToPosition, work);
        // All three parts are needed. If one is missing the whole setting stays cleared, and the
        // check below refuses it when the checkbox is on.
        if (relativeChan && relativeToChan && relative > 0) {
            work.RelativeElements = work.Symbol[relativeChan];
            work.RelativeToElements = work.Symbol[relativeToChan];
            work.RelativeRatios = relative;
        }
        work.RelativeElementFlags = state.Relative;
        if (work.RelativeElementFlags &&
            (work.RelativeElements.empty() || work.RelativeToElements.empty() || work.RelativeRatios == 0))
            Fail(kSaveTitle,
                 "No relative element or element relative to was specified. Either uncheck the Relative Element "
                 "checkbox or specify a relative element and/or an element relative to and/or a relative ratio.");

        work.FormulaElements.clear();
        work.FormulaRatios = 0;
        work.MineralFlags = 0;
        const float formula = Ratio(kFormulaBasis, state.FormulaText, state.Formula);
        // The formula element may be any channel, analyzed or specified. The mineral group is
        // stored only along with it; otherwise it stays 0, whatever the dialog shows.
        if (const int chan = AnyChannel(state.FormulaPosition, work); chan && formula > 0) {
            work.FormulaElements = work.Symbol[chan];
            work.FormulaRatios = formula;
            work.MineralFlags = static_cast<std::int16_t>(state.Mineral);
        }
        work.FormulaElementFlags = state.Formula;
        if (work.FormulaElementFlags && (work.FormulaElements.empty() || work.FormulaRatios == 0))
            Fail(kSaveTitle, "No formula element was specified. Either uncheck the Formula Element checkbox or "
                             "specify a formula element and/or a formula ratio.");

        // The only write to OptionsSample. Each refusal above leaves by an exception before this
        // line, so a failed save changes the working copy but not the sample that OptionsAll will
        // distribute.
        records.OptionsSample = work;
    });
}

// Does not look at DisplayAsOxide itself, so the caller must test it first, as OptionsLoad does.
// Each early return is one way in which the warning is not needed.
void OptionsCheckForOxygen(const OptionsDialogState& state, const SampleRecord& work) {
    RunTimeGuard("OptionsCheckForOxygen", [&] {
        if (state.Oxide || work.Types == 1) return;
        if (Channel("O", work.AnalyzedChannelCount, work) > 0) return;
        const int oxygen = Channel("O", work.ChannelCount, work);
        // Oxygen as a specified channel is enough only with a concentration. At 0 percent the
        // search goes on to the difference and relative elements.
        if (oxygen > work.AnalyzedChannelCount && work.ElmPercent[oxygen] > 0) return;
        // The test for chan > 0 keeps a combo box with no choice, which SpecifiedChannel turns
        // into 0, from indexing the symbols, which start at 1.
        auto isOxygen = [&](int chan) { return chan > 0 && MiscStringsAreSame(work.Symbol[chan], "O"); };
        // Reads the positions from the dialog state rather than the elements in the record, so
        // choices not yet saved count as well.
        if (state.Difference && isOxygen(SpecifiedChannel(state.DifferencePosition, work))) return;
        if (state.Relative && isOxygen(SpecifiedChannel(state.RelativePosition, work))) return;
        Operator().MsgBox("WARNING: Display As Oxides was selected, but oxygen is not either an "
                          "analyzed element or an unanalyzed element specified with a "
                          "concentration greater than zero. Therefore, the "
                          "analytical calculations will not be correct.",
                          MsgBoxStyle::Exclamation, "OptionsCheckForOxygen");
    });
}

void OptionsCheckMineral(int group, const SampleRecord& work) {
    constexpr std::string_view title = "OptionsCheckMineral";
    struct Group {
        std::vector<std::string> required, optional;
    };
    // Indexed directly by the group number, hence the empty entry for 0. The range check below has
    // to run before the table is used.
    static const Group groups[] = {{},
                                   {{"Mg", "Fe"}, {}},
                                   {{"Na", "Ca"}, {"K"}},
                                   {{"Ca", "Mg", "Fe"}, {}},
                                   {{"Ca", "Mg", "Fe"}, {"Mn"}},
                                   {{"Al", "Fe"}, {"Cr"}}};
    if (group < 0 || group > 5) ThrowRunTimeError(kInvalidCall);
    if (group == 0) return;
    // Sets how far the search goes. Type 1 may use specified channels, type 2 only analyzed ones:
    // group 2 in a type 2 sample with Ca merely specified is refused. Other types search no
    // channels, so groups 1 to 5 are refused.
    const int count = work.Types == 1 ? work.ChannelCount : work.Types == 2 ? work.AnalyzedChannelCount : 0;
    const std::string typeWord = work.Types == 1 ? "analyzed or specified" : work.Types == 2 ? "analyzed" : "";
    // Stops at the first missing element. The optional elements are looked at only when all
    // required ones are present, and each missing one gets its own box without failing the check.
    for (const std::string& symbol : groups[group].required)
        if (Channel(symbol, count, work) == 0)
            Fail(title, "Mineral end-member cannot be calculated since " + symbol + " is not an " + typeWord +
                            " element in this sample");
    for (const std::string& symbol : groups[group].optional)
        if (Channel(symbol, count, work) == 0)
            Operator().MsgBox("Warning: " + symbol + " is not an " + typeWord + " element in this sample",
                              MsgBoxStyle::Exclamation, title);
}

bool OptionsCopyToSample(const SampleRecord& options, SampleRecord& target) {
    target.OxideOrElementals = options.OxideOrElementals;
    target.DisplayAsOxideFlags = options.DisplayAsOxideFlags;
    target.AtomicPercentFlags = options.AtomicPercentFlags;
    // Keeps a blank formula element apart from one the target lacks. With none named, the mineral
    // setting is still copied and the result is true; only a named but absent element gives false.
    const bool formulaNamed = !Trim(options.FormulaElements).empty();
    const bool hasFormula = Has(options.FormulaElements, target);
    if (hasFormula) {
        target.FormulaElementFlags = options.FormulaElementFlags;
        target.FormulaElements = options.FormulaElements;
        target.FormulaRatios = options.FormulaRatios;
    }
    if (Has(options.DifferenceElements, target)) {
        target.DifferenceElementFlags = options.DifferenceElementFlags;
        target.DifferenceElements = options.DifferenceElements;
    }
    if (Has(options.StoichiometryElements, target)) {
        target.StoichiometryElementFlags = options.StoichiometryElementFlags;
        target.StoichiometryElements = options.StoichiometryElements;
        target.StoichiometryRatios = options.StoichiometryRatios;
    }
    // Both elements must be channels of the target, since a ratio to an element it lacks could not
    // be applied.
    if (Has(options.RelativeElements, target) && Has(options.RelativeToElements, target)) {
        target.RelativeElementFlags = options.RelativeElementFlags;
        target.RelativeElements = options.RelativeElements;
        target.RelativeToElements = options.RelativeToElements;
        target.RelativeRatios = options.RelativeRatios;
    }
    // The end-members are formed on the formula basis: a sample without the
    // formula element keeps its own choice with its own formula.
    const bool lacksFormula = formulaNamed && !hasFormula;
    if (!lacksFormula) target.MineralFlags = options.MineralFlags;
    target.DetectionLimitsFlags = options.DetectionLimitsFlags;
    // Combined with the target's own data flag, so a sample without EDS data is not set to use it
    // just because the edited sample does.
    target.EDSWeightPercentsUseFlags = target.EDSWeightPercentsFlags && options.EDSWeightPercentsUseFlags;
    target.IntegratedIntensitiesUseFlags = target.IntegratedChannelsFlag && options.IntegratedIntensitiesUseFlags;
    return !lacksFormula;
}

void OptionsAll(const SampleListBox& list,
                const std::function<bool(OptionsRecords& records, const std::vector<std::string>& labels)>& edit) {
    std::int16_t first = 0;
    SampleCheckSampleList(list, first);
    const std::vector<std::int16_t> rows = list.SelectedRows();
    // Holds two whole sample records, kept on the heap for the length of the edit.
    auto records = std::make_unique<OptionsRecords>();
    DataGetMDBSample(first, records->OptionsSample);
    std::vector<std::string> labels;
    for (std::int16_t row : rows) labels.push_back(SampleGetString(row));
    // A cancelled edit leaves here, before any sample is written. An accepted one must have left
    // its result in OptionsSample, as OptionsSave does, because that record is what gets copied.
    if (!edit(*records, labels)) return;

    std::vector<std::string> skipped;
    // Changes only the option fields of each record. It returns true even for a skipped sample,
    // because the options other than formula and mineral were still copied and have to be written.
    DataEditSamples(rows, [&](std::int16_t, SampleRecord& work) {
        if (!OptionsCopyToSample(records->OptionsSample, work)) skipped.push_back(TypeLoadString(work));
        return true;
    });
    // Reported after the write has finished: one log line for each skipped sample, then a single
    // box naming them all, or no box when none was skipped.
    std::string named;
    for (const std::string& label : skipped) {
        IOWriteLog("OptionsAll: " + label + " has no " + records->OptionsSample.FormulaElements +
                   " channel; its formula and mineral settings were kept");
        named += "\n" + label;
    }
    if (!skipped.empty())
        Operator().MsgBox("These samples have no " + records->OptionsSample.FormulaElements +
                              " channel and keep their own formula and mineral settings:" + named,
                          MsgBoxStyle::Information, "OptionsAll");
}

}  // namespace tarvelin
