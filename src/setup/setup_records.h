#pragma once
// Element setups between a sample and the element setup database: saving a
// channel of a sample as a setup record, copying a record back into a sample
// as a new channel, browsing and searching the records, and the procedures
// behind the element setup window's buttons.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/sample_record.h"
#include "database/engine.h"

namespace tarvelin {

// One record of the Setup table as the window shows it, by column name in
// upper case, with the row it came from.
struct SetupShownRecord {
    std::int64_t RowId = 0;
    std::map<std::string, Value> Columns;
    // The column's value; Null when the record has no such column.
    Value Get(std::string_view column) const;
};

// A number column of a shown record read as the copy into a sample reads it
// (a single); one no single holds is refused naming its record, table, file,
// column and value, and a Null one as "Invalid use of Null".
float SetupShownSingle(const SetupShownRecord& r, std::string_view column);

// The window's view of the database: the record source (every record that
// names an element, or one element's records, oldest first), the records it
// gives and the one shown.
struct SetupDataControl {
    std::string Element;  // "" for every record
    std::vector<SetupShownRecord> Records;
    int Position = -1;  // 0-based index of the shown record, -1 when none
    const SetupShownRecord* Shown() const {
        return Position >= 0 && Position < static_cast<int>(Records.size()) ? &Records[Position] : nullptr;
    }
};

struct SetupState {
    SampleRecord SetupWorkingSample;
    // 2 opens the window for viewing only (no adding to or deleting from the sample).
    std::int16_t SetupLoadMode = 0;
    SetupDataControl DataSetup;
    std::string LabelSampleName;
    std::string LabelTotalRecords;
    // The channel SetupNewElement added last.
    std::int16_t NewChannel = 0;
};

inline SetupState Setups;

// One item of a channel list: its text and the channel it stands for.
struct SetupListItem {
    std::string Text;
    std::int16_t Channel = 0;
};

// Reloads the shown records from the database with the current record
// source and shows the first.
void SetupDataRefresh();
// Moves the shown record; a move on an empty set is cancelled.
void SetupDataMoveFirst();
void SetupDataMovePrevious();
void SetupDataMoveNext();
void SetupDataMoveLast();

// Prepares the element setup window for `sample`.
void SetupLoad(const SampleRecord& sample);
// The channel list of a sample.
std::vector<SetupListItem> SetupLoadList(const SampleRecord& sample);
// Applies the search text: empty shows every record, an element symbol that
// element's records; any other text changes nothing.
void SetupSearch(std::string_view text);
// Sets LabelTotalRecords to the number of records in the database.
void SetupGetTotalRecords();
// Saves channel `chan` (0 when none is selected) of the working sample.
void SetupAddToDatabase(std::int16_t chan);
// Appends the record of channel `chan` of the working sample.
void SetupAddRecord(std::int16_t chan);
// Deletes the shown record.
void SetupDeleteRecord();
// Copies the shown record into the working sample as a new channel, then
// offers the channel in the Element Properties dialog.
void SetupAddToSample();
// The copying step of SetupAddToSample: the new channel stands last among
// the analysed channels when the record has an x-ray line, else last.
void SetupNewElement();
// Removes channel `chan` (0 when none is selected) from the working sample.
void SetupDeleteFromSample(std::int16_t chan);
// Shows channel `chan` in the Element Properties dialog.
void SetupDisplayElement(std::int16_t chan);
// Hands the working sample back to the editors.
void SetupSave();
// Saves, for the unknown at run row `row` (0 when none is selected), the
// setup of each analysed channel of the standard sample that the first data
// line takes its standard intensities from. The last standard sample stays
// the working sample; records saved before a failure stay in the database.
void SetupLoadAssignedStandardSetups(std::int16_t row);

}  // namespace tarvelin
