#pragma once
// The run's standard list as the "Add Standards to Run" window edits it:
// standards of the standards database added (pending until OK) and removed
// (at once), Cancel putting the list back as it was. The window shows the
// state below and writes the operator's selection into it.

#include <cstdint>
#include <string>
#include <vector>

#include "base/one_based.h"
#include "base/run_lists.h"
#include "database/standards.h"

namespace tarvelin {

struct AddStdState {
    // Added in the window and not yet committed; a removed entry becomes 0.
    Array1<std::int16_t, MAXSTD> AddStdPendingNumbers{};
    std::int16_t AddStdPendingCount = 0;  // entries used, removed ones included
    // The run's list as it was when the window opened.
    Array1<std::int16_t, MAXSTD> AddStdSavedNumbers{};
    std::int16_t AddStdSavedCount = 0;
    RunStandardTable Saved;

    // ListAvailableStandards: every standard of the standards database and
    // which of them are selected.
    std::vector<StandardListItem> Available;
    std::vector<bool> AvailableSelected;
    // ListCurrentStandards: the run's standards and the pending ones; the
    // focused item, -1 when none.
    std::vector<StandardListItem> Current;
    int CurrentIndex = -1;
};

inline AddStdState AddStd;

// Prepares the window: the run's list saved and shown, the standards
// database read and listed, nothing pending.
void AddStdLoad();
// "Add Standard To Run >>": AddStdCheck for each selected available
// standard in list order; the first refusal leaves the rest unadded.
void AddStdAdd();
void AddStdCheck(std::int16_t number);
// Adds the line of standard `number` to the current list.
void AddStdAddToList(std::int16_t number);
// "<< Remove Standard from Run" on the focused current item.
void AddStdRemove();
// OK: the pending standards appended to the run's list in order, then the
// list stored in the open run. A failure leaves the list as it was before.
void AddStdSave();
// Cancel: the run's list exactly as it was when the window opened.
void AddStdCancel();
// Appends standard `number` of the standards database to the run's list.
// Does not test whether it is already listed.
void AddStdSaveStd(std::int16_t number);

}  // namespace tarvelin
