#pragma once
// The conditions the electron column runs at: take-off, kilovolts, beam
// current and size (TKCS), or a named column condition that the instrument
// holds. One dialog edits them for samples (the acquisition's current sample,
// or every selected sample of the Analyze window), another the run defaults
// that new samples take, with a small file of named conditions, COLUMN.DAT,
// whose analytical values it recalls by name.
//
// A sample that already has data keeps the conditions it was measured at:
// only its column condition string may change.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "analysis/sample_lists.h"
#include "base/sample_record.h"
#include "base/typed_number.h"

namespace tarvelin {

// The controls both dialogs share.
struct ConditionControls {
    // Each box remembers the condition it was filled with: left alone, it
    // gives back the stored value, not its shown text.
    ShownNumber TextTakeOff, TextKiloVolts, TextBeamCurrent, TextBeamSize;
    bool CheckForceSize = false;
    int OptionColumnConditionMethod = 0;
    std::string TextColumnConditionString;
    std::string TextSX50PreAcquireString, TextSX50PostAcquireString;

    bool TakeOffEnabled = false;
    bool KiloVoltsEnabled = true;
    bool BeamCurrentEnabled = true;
    bool BeamSizeEnabled = true;  // also "Force Size"
    bool MethodOption0Enabled = true;
    bool MethodOptionsVisible = true;
    bool ColumnStringEnabled = true;  // the string frame, its label, box and method option 1
    bool SX50Enabled = false;
};

// "Analytical Conditions" of samples.
struct SampleConditionsEditor : ConditionControls {
    SampleRecord CondSample;   // the working copy
    SampleRecord CondSample2;  // the result the caller takes back
    std::vector<std::string> ListSelected;
    std::string FrameConditionsCaption = "Enter Analytical Conditions For";
    std::string FrameColumnConditionStringCaption = "Enter Column Condition String";
    bool FaradayStageVisible = false;
};

inline SampleConditionsEditor SampleConditions;
// "Analytical Conditions" of the run defaults.
inline ConditionControls DefaultConditions;

// One named column condition of COLUMN.DAT, as its texts.
struct ColumnConditionRecord {
    std::string Name, TakeOff, KiloVolts, BeamCurrent, BeamSize;
};
inline constexpr int kColumnRecordLength = 46;
inline constexpr int kColumnNameLength = 12;
inline constexpr int kColumnValueLength = 8;

// The characters a column condition string keeps where it is stored (the
// text columns of the run and position databases), and an SX50 string in the
// settings file.
inline constexpr std::size_t kColumnConditionStringLength = 64;
inline constexpr std::size_t kSX50StringLength = 256;

// The four analytical conditions as typed (a box left alone as the stored
// value it was filled with), each within its range (kilovolts
// 1 to 50, take-off 1 to 90 degrees, beam current 0.01 to 1000, beam size 0
// to 500); the first that is not is refused titled `title` (Abort), the
// take-off with the typed text followed by `takeOffMessage`.
struct CheckedConditions {
    float TakeOff = 0, KiloVolts = 0, BeamCurrent = 0, BeamSize = 0;
};
CheckedConditions CheckConditionValues(const ShownNumber& takeOff, const ShownNumber& kiloVolts,
                                       const ShownNumber& beamCurrent, const ShownNumber& beamSize,
                                       std::string_view title, std::string_view takeOffMessage);

// Refuses, titled `title` (Abort), a column condition string that holds a
// control character (it is sent to the instrument as one command line) or
// is longer than the field that keeps it.
void CheckColumnConditionString(const std::string& text, std::string_view title);

// Whether the SX50 strings are shown and stored: the SX100 and SX-50/51
// interfaces, or the simulated one with a pre-acquire string set.
bool SX50StringsInUse();

// Fills the sample dialog from `sample`. A combined-conditions sample asks
// before it is reset to single conditions (Cancel: Abort); one with data
// cannot be reset, which is said instead (Abort).
void GetCondLoad(const SampleRecord& sample);
// The OK of the sample dialog: every box checked first (a refusal titled
// "GetCondSave", Abort), then the result copy built.
void GetCondSave();
// The result copy into the caller's sample.
void GetCondReturn(SampleRecord& sample);
// The Analyze window's "Conditions" for every selected sample of `list`:
// `showDialog` shows the dialog modally and answers true for its OK. Samples
// with data are left as they are, each named in the log; the others are
// written together, so that a failed write changes none.
void GetCondAll(const SampleListBox& list, const std::function<bool()>& showDialog);

// Fills the defaults dialog from the run defaults; mode 0 enables the boxes
// by the hardware present.
void CondLoad(int mode);
// The OK of the defaults dialog: checks, stores the defaults and the named
// condition.
void CondSave();

// Recalls a stored condition by name into the defaults dialog's boxes;
// nothing for a blank or unknown name or a missing file.
void CondLoadColumn(const std::string& name);
// Stores the defaults dialog's values under `name`: the record of that name
// is overwritten in place, else one is added.
void CondSaveColumn(const std::string& name);

// The records of COLUMN.DAT in order (none when the file is missing); a
// file error is shown titled `title` and raises a refusal.
std::vector<ColumnConditionRecord> ColumnConditionRecords(std::string_view title = "CondLoadColumn");
// Whether a stored name and a typed one name the same condition: the typed
// one as the file would keep it (cut to 12), both trimmed, letter case ignored.
bool ColumnConditionNamesMatch(std::string_view stored, std::string_view typed);

}  // namespace tarvelin
