#pragma once
// Making a new standard, unknown or wavescan: the base sample, what is
// carried over and what is reset, the pending sample, multiple and file
// setups, quick standards and quick wavescans, numbering and writing the
// sample, and the "New Sample" dialog's core. The working records live in
// setup/new_sample.h, where the choosers hand their result over.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/sample_record.h"
#include "database/run_file_write.h"

namespace tarvelin {

// The "New Sample" dialog's controls as the procedures read and set them.
struct NewSampleDialogState {
    std::int16_t OptionType = 2;  // 1 standard, 2 unknown, 3 wavescan
    bool OptionStandardEnabled = true;
    bool TypeOptionsEnabled = true;
    // "Load Element Setup", "Load Sample Setup", "Load File Setup", "Load
    // Multiple Setup"; one use disables the others and the type options.
    bool LoadButtonsEnabled[4] = {true, true, true, true};
    bool MultipleSetupPresent = false;  // the instrument can change conditions per channel
    struct StandardRow {
        std::string Text;
        int Index = 0;  // the run standard's index
    };
    std::vector<StandardRow> ListStandards;  // sorted by text
    int ListStandardsIndex = -1;
    bool ListStandardsEnabled = false;
    bool TextsEnabled = true;
    std::string TextName, TextDescription;
};

inline NewSampleDialogState NewSampleDialog;

// Makes the new sample: type 0 asks in the dialog, 1 to 3 a standard of
// number `standard`, an unknown or a wavescan named `name`. On success
// `sample` holds the new last row of the run. A failure or a cancel throws
// Abort with no row added and the open run's tables as they were. `check`,
// when given, sees the sample as it will be written, numbered and with its
// conditions, count times and positions, and refuses it (Abort) before the
// run holds it: a start checks what it will do before it makes its sample.
// `alongside`, when given, gives the writes of other tables that belong to
// the new sample (of its run row): they land in the save that adds it.
void NewMakeNewSample(std::int16_t type, std::int16_t standard, const std::string& name,
                      const std::string& description, SampleRecord& sample,
                      const std::function<void(const SampleRecord&)>& check = {},
                      const std::function<std::vector<RunFileWrite>(std::int16_t row)>& alongside = {});

// Makes the sample that continues the one at run row `row`, full: named
// "continued", with its type, standard number and description, and the same
// elements, channels and conditions (combined or not), whatever the pending
// setups, the run's defaults or the automation's basis would give a new
// sample. Fails, and takes `check`, as NewMakeNewSample does. A continued
// sample is made only for the activity that fills it (NewMadeForActivity).
void NewMakeContinuedSample(std::int16_t row, SampleRecord& sample,
                            const std::function<void(const SampleRecord&)>& check = {});

// The base sample of `type` into the working record, with its conditions
// and current parameters.
void NewLoadLast(std::int16_t type);
// The conditions of the working record from the run's defaults or last row.
void NewUpdateConditions(std::int16_t type);
// What a new sample carries over from the last sample of its type, and what
// it never carries over.
void NewUpdateSample(SampleRecord& sample);

// Mode 0 choose a sample setup, 1 a multiple setup, 2 apply the pending
// sample setup, 3 the pending multiple setup.
void NewSampleSetupLoad(std::int16_t mode);
// Combines the pending multiple setups into `sample`.
void NewCombined(SampleRecord& sample, SampleRecord& scratch);
// Mode 0 choose a file setup, 1 apply the pending one.
void NewFileSetupLoad(std::int16_t mode);
// Mode 0 asks, 1 follows the run option: copies the other run's standard
// samples this run needs.
void NewFileSetupLoadStandardData(std::int16_t mode);

// The quick standard `standard` from the unknown in `sample`.
void NewMakeQuickStandard(std::int16_t standard, SampleRecord& sample, SampleRecord& scratch);
// Keeps only the first channel acquired on each spectrometer.
void NewMakeQuickWavescan(SampleRecord& sample);

// The dialog: fill it for `sample`, a type option's click, a standard's
// click, the four Load buttons (0 element, 1 sample, 2 file, 3 multiple),
// and the OK (a refusal raises a refusal and the dialog stays open).
void NewLoad(const SampleRecord& sample);
void NewOptionClick(std::int16_t type);
void NewLoadLastName(std::int16_t type);
void NewListStandardsClick(int index);
void NewLoadButton(int button);
void NewSave();

// The sample at run row `row` that a start made for the activity it starts
// (a volatile acquisition, a quickscan, an automated point, a wavescan's next
// segment). Until the activity has stored a line in it, the activity's end
// (AcquireStop) takes it back: a start that fails at its first count, or an
// activity stopped before its first line, leaves no empty sample behind.
void NewMadeForActivity(std::int16_t row);
// At the end of an activity: the sample its start made goes from the run when
// it holds no line, and the acquisition window shows the run's last sample.
void NewTakeBackUnusedSample();

// Undoes what a file setup, or a pending sample or multiple setup, wrote
// into the open run when the creation that applied it does not end with a
// sample (nothing when none was applied).
void NewUndoFileSetup();
// Keeps what the setups wrote: the creation that applied them has its
// sample, and a later creation's undo must not reach back past it.
void NewKeepFileSetup();

}  // namespace tarvelin
