#pragma once
// The columns of a sample's Sample and Element rows with the record fields
// that hold them, shared by the loader and the writer so that both touch the
// same columns under the same version gates; and the writers of the rows of
// one data line, shared by a whole-sample save and an acquisition's new line.

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/sample_record.h"
#include "database/engine.h"

namespace tarvelin {

using FieldRef = std::variant<std::int16_t*, std::int32_t*, float*, bool*, std::string*>;

struct SampleColumn {
    std::string_view Name;
    FieldRef (*Field)(SampleRecord&);
};

struct ChannelColumn {
    std::string_view Name;
    FieldRef (*Field)(SampleRecord&, int chan);
};

// The columns of table Sample (all but RowOrder) and of table Element (all
// but ElementToRow and ElementOrder) that the open run's version
// (FileInfo.RunFileVersion) has.
const std::vector<const SampleColumn*>& SampleColumnsOfRun();
const std::vector<const ChannelColumn*>& ChannelColumnsOfRun();

// The columns of a cursor's records that hold the fields, found once for
// all its records.
struct SampleColumnAt {
    const SampleColumn* Column;
    CursorField Field;
};
struct ChannelColumnAt {
    const ChannelColumn* Column;
    CursorField Field;
};
std::vector<SampleColumnAt> FindColumns(const RecordCursor& rs, const std::vector<const SampleColumn*>& columns);
std::vector<ChannelColumnAt> FindColumns(const RecordCursor& rs, const std::vector<const ChannelColumn*>& columns);

// Reads the current record into the fields; flags read true when not 0. A
// value that is no value of its field (Null, a text, NaN, a number past the
// field's type) is handed to `unreadable` with the engine's error, which
// must throw; the error itself is thrown when it does not.
using UnreadableColumn = std::function<void(std::string_view column, const DatabaseError& error)>;
void ReadColumns(const RecordCursor& rs, const std::vector<SampleColumnAt>& columns, SampleRecord& sample,
                 const UnreadableColumn& unreadable);
void ReadColumns(const RecordCursor& rs, const std::vector<ChannelColumnAt>& columns, SampleRecord& sample, int chan,
                 const UnreadableColumn& unreadable);
// Sets the columns of the record being added from the fields; flags as 0 or -1.
void WriteColumns(Recordset& rs, const std::vector<const SampleColumn*>& columns, SampleRecord& sample);
void WriteColumns(Recordset& rs, const std::vector<const ChannelColumn*>& columns, SampleRecord& sample, int chan);

// Rows of line `line` of the sample at run row `row`, added to open table
// recordsets. The record's beam currents are stored as the instrument reads
// them (BeamReadingOfCurrent), as every version has kept them.
void AddLineRow(Recordset& rs, int row, int line, const SampleRecord& sample);
// The gated columns of table Count that the open run has, looked up once per write.
struct CountColumnGates {
    bool UnknownCountFactor = false;
    bool UnknownMaxCount = false;
    bool OnBeamCountsArray = false;
    bool HiBeamCountsArray = false;
};
CountColumnGates CountColumnsOfRun();
void AddCountRow(Recordset& rs, const CountColumnGates& gates, int row, int line, int chan, const SampleRecord& sample);
void AddEDSRow(Recordset& rs, int row, int line, int chan, const SampleRecord& sample);
// One row per point of the channel's integrated-intensity scan on the line.
void AddInteRows(Recordset& rs, int row, int line, int chan, const SampleRecord& sample);

}  // namespace tarvelin
