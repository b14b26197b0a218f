#pragma once
// The calculation options each sample carries (oxide or elemental
// calculation, the extra result tables, the elements found by difference, by
// stoichiometry or relative to another element, the formula basis and the
// mineral end-members, the use of EDS data and integrated intensities): the
// dialog's checks and its load and save, written over the dialog's state so
// that the window only shows it, and the writing of the options into every
// selected sample.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/sample_lists.h"
#include "base/sample_record.h"
#include "base/typed_number.h"

namespace tarvelin {

// The ratio boxes as their refusals name them.
inline constexpr std::string_view kStoichiometryRatio = "Stoichiometry ratio";
inline constexpr std::string_view kRelativeRatio = "Relative element ratio";
inline constexpr std::string_view kFormulaBasis = "Formula basis";

// The state of the options dialog's controls. A combo position counts from
// 0, -1 for none chosen; text boxes hold what the operator typed, and a ratio
// box left alone the stored ratio it was filled with.
struct OptionsDialogState {
    bool EDSEnabled = false;  // the sample has EDS data
    bool EDSUse = false;      // "Use EDS Element Data"
    bool IntegratedEnabled = false;
    bool IntegratedUse = false;
    bool Oxide = false;  // "Calculate with Stoichiometric Oxygen", else "Calculate as Elemental"
    bool DisplayAsOxide = false;
    bool AtomicPercent = false;
    bool DetectionLimits = false;
    // Items of the combo boxes: the specified channels' symbols, and every
    // channel's symbols.
    std::vector<std::string> SpecifiedSymbols, AllSymbols;
    bool Difference = false;
    int DifferencePosition = -1;
    bool Stoichiometry = false;
    int StoichiometryPosition = -1;
    ShownNumber StoichiometryText;
    bool Relative = false;
    int RelativePosition = -1, RelativeToPosition = -1;
    ShownNumber RelativeText;
    bool Formula = false;
    int FormulaPosition = -1;
    ShownNumber FormulaText;
    int Mineral = 0;  // 0 none, 1 to 5 the groups
    bool MineralsEnabled = false;
};

// The sample the dialog edits (OptionsSample, which receives the result) and
// its working copy (OptionsWorkSample).
struct OptionsRecords {
    SampleRecord OptionsSample;
    SampleRecord OptionsWorkSample;
};

// Copies OptionsSample into OptionsWorkSample and sets the dialog from it.
OptionsDialogState OptionsLoad(OptionsRecords& records);

// Checks the dialog and stores it into OptionsWorkSample, then into
// OptionsSample. A failed check shows its warning titled "OptionsSave" and
// raises a refusal (the dialog stays open); choosing stoichiometric oxygen with
// oxygen analysed is told and switched to elemental in `state`.
void OptionsSave(OptionsDialogState& state, OptionsRecords& records);

// The warning when results are to be shown as oxides without any oxygen to
// form them from; it only warns.
void OptionsCheckForOxygen(const OptionsDialogState& state, const SampleRecord& work);

// Checks that the sample has the elements of mineral group `group` (0 to 5):
// a missing required element is refused (warning titled
// "OptionsCheckMineral", Abort), a missing optional one only warned about.
void OptionsCheckMineral(int group, const SampleRecord& work);

// Copies the options of `options` into `target` as OptionsAll does for each
// selected sample; the settings naming an element the target lacks are
// left as they were. False when the target lacks the formula element (its
// formula and mineral settings kept).
bool OptionsCopyToSample(const SampleRecord& options, SampleRecord& target);

// "Calculation Options" of the Analyze window: the options of the first
// selected sample edited by `edit` (the dialog; false when cancelled, given
// the records and the labels of the selected samples), then written into
// every selected sample, all in one write. Samples lacking the formula
// element are named in the log and in a closing information box.
void OptionsAll(const SampleListBox& list,
                const std::function<bool(OptionsRecords& records, const std::vector<std::string>& labels)>& edit);

}  // namespace tarvelin
