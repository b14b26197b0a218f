#pragma once
// The run options: the settings that hold for a whole run (matrix-correction
// choices, correction and printout switches, acquisition and automation
// options, defaults of new samples, beam-current units, spectrometer counts).
// In memory each is a field of the settings, the program data or the run
// option set; in the run file they are the columns of the one record of
// table Run. DataRun moves them between the two, column by column as the one
// table below lists them.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "base/program_data.h"
#include "base/quantity_ranges.h"
#include "base/settings.h"
#include "database/run_file_write.h"

namespace tarvelin {

// The three holders of run options; a load fills copies of them and publishes
// the copies only when the whole record was read.
struct RunOptionGlobals {
    ProgramSettings& Settings;
    ProgramDataState& Data;
    RunOptionSet& Options;
};

// The holders the rest of the program reads.
RunOptionGlobals LiveRunOptionGlobals();

// How a column is stored: a flag (0 or -1 in the file, a bool in memory), a
// 16-bit integer, a single-precision number or a text cut to its column.
enum class RunOptionKind { Flag, Integer, Single, Text };

using RunOptionField = std::variant<bool*, std::int16_t*, float*, std::string*>;

struct RunOptionColumn {
    // The column as it is read and written (names match without regard to
    // letter case). Its version gate is the run file's gate of that column
    // (RunFileHasColumn): a file too old for it neither reads nor writes it.
    std::string_view Column;
    RunOptionKind Kind;
    int TextSize;  // characters a text keeps in the file; 0 for numbers
    // The global the column holds, in the given holders.
    RunOptionField (*Global)(RunOptionGlobals&);
    // The range a number is read through at load (never narrower than what
    // any earlier version wrote); null for a text.
    const QuantityRange* Stored = nullptr;
};

// Every column DataRun reads and writes, in its order.
std::span<const RunOptionColumn> RunOptionColumns();

// Mode 1 loads the Run record of the open run into the globals, mode 2 saves
// the globals into it; any other mode opens and closes the run and changes
// nothing. The file holds the nominal beam in Faraday counts, the program as
// a beam current. Failures are shown titled "DataRun" and raise a refusal; a load
// that fails changes no global.
void DataRun(std::int16_t mode);
// DataRun mode 2's write of the globals as they are when the save that
// carries it writes, for a save that stores other tables with them.
RunFileWrite DataRunWrite();

// The save of a window that edits the run options in place (its OK sets the
// program's values before any save can begin). Made before the window opens,
// it reads the run's options into the program and keeps them as the file
// holds them; Store() then saves the window's edit in one save scope that
// holds those values, so that a refused save puts them back, the window's
// edit included, and the program holds what the file holds.
class RunOptionsEdit {
public:
    RunOptionsEdit();
    void Store() const;

private:
    ProgramSettings settings_;
    ProgramDataState data_;
    RunOptionSet options_;
};

}  // namespace tarvelin
