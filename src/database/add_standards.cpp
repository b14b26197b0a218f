/*
 * Edits the run's standards through two stores: AddStd, with the lines shown and the pending
 * numbers, and RunStandardList, the run's own list. AddStdLoad has to come first, as it takes the
 * copy that AddStdCancel puts back. Additions pass from AddStdAdd through AddStdCheck into the
 * pending numbers and reach the run's list only in AddStdSave, whereas removing a standard already
 * in the run changes that list at once. The number arrays count from 1.
 */
#include "database/add_standards.h"

#include <algorithm>

#include "base/errors.h"
#include "base/files.h"
#include "base/format_strings.h"
#include "base/operator.h"
#include "base/program_data.h"
#include "base/search.h"
#include "base/text.h"
#include "database/run_tables.h"
#include "database/sample_rows.h"
#include "database/transactions.h"

namespace tarvelin {

namespace {

std::string AddStandardsNotFound(std::int16_t number) {
    return "Standard number " + Str(static_cast<int>(number)) + " was not found in " + ProgramData.StandardDatabaseFile;
}

bool InRunList(std::int16_t number) {
    const RunStandardTable& list = RunStandardList;
    return IPOS2(list.NumberOfStandards, number, list.StandardNumbers) > 0;
}

// The pending entries that were not removed again.
int LivePending() {
    int n = 0;
    // The comparison adds 1 for each entry still in use: 12, 0, 15 counts as 2.
    for (int i = 1; i <= AddStd.AddStdPendingCount; ++i) n += AddStd.AddStdPendingNumbers[i] != 0;
    return n;
}

// Not to be asked about number 0, which would match a removed entry.
bool Pending(std::int16_t number) {
    for (int i = 1; i <= AddStd.AddStdPendingCount; ++i)
        if (AddStd.AddStdPendingNumbers[i] == number) return true;
    return false;
}

// Closes the gaps that removed entries left, keeping the order, so that
// adding and removing again and again never runs out of entries.
void CompactPending() {
    auto& a = AddStd;
    // Works in place, since the writing index n never gets ahead of the reading index i. 12, 0,
    // 15, 0 becomes 12, 15 with a count of 2, and the entries after them are zeroed.
    int n = 0;
    for (int i = 1; i <= a.AddStdPendingCount; ++i)
        if (a.AddStdPendingNumbers[i] != 0) a.AddStdPendingNumbers[++n] = a.AddStdPendingNumbers[i];
    for (int i = n + 1; i <= MAXSTD; ++i) a.AddStdPendingNumbers[i] = 0;
    a.AddStdPendingCount = static_cast<std::int16_t>(n);
}

}  // namespace

void AddStdLoad() {
    auto& a = AddStd;
    a.Current.clear();
    a.CurrentIndex = -1;
    // The whole table is copied, so a cancel brings back names and descriptions along with the
    // numbers.
    a.Saved = RunStandardList;
    a.AddStdSavedCount = RunStandardList.NumberOfStandards;
    a.AddStdSavedNumbers.fill(0);
    for (int i = 1; i <= RunStandardList.NumberOfStandards; ++i) {
        a.AddStdSavedNumbers[i] = RunStandardList.StandardNumbers[i];
        // A run standard that has left the standards database is listed by
        // the name the run keeps for it.
        if (StandardGetRow(RunStandardList.StandardNumbers[i]) > 0)
            AddStdAddToList(RunStandardList.StandardNumbers[i]);
        else
            a.Current.push_back({FormatText(StrNoBlank(static_cast<int>(RunStandardList.StandardNumbers[i])), FmtA4) +
                                     " " + RunStandardList.StandardNames[i],
                                 RunStandardList.StandardNumbers[i]});
    }
    StandardGetMDBIndex();
    a.Available = StandardLoadList();
    // One flag for each available line, in the same order, because AddStdAdd pairs the two by
    // index.
    a.AvailableSelected.assign(a.Available.size(), false);
    a.AddStdPendingCount = 0;
    a.AddStdPendingNumbers.fill(0);
}

void AddStdAddToList(std::int16_t number) {
    const std::int16_t row = StandardGetRow(number);
    // Row 0 means the database has no such standard; the call then fails before the list is
    // touched.
    if (row == 0) Fail("AddStdAddToList", AddStandardsNotFound(number));
    AddStd.Current.push_back({StandardGetString(row), number});
}

void AddStdCheck(std::int16_t number) {
    static constexpr std::string_view title = "AddStdCheck";
    // The tests come before the changes, so a refused standard leaves both the pending numbers and
    // the shown list as they were.
    auto& a = AddStd;
    if (InRunList(number) || Pending(number))
        Fail(title, "Standard number " + Str(static_cast<int>(number)) + " is already in the run");
    // Removed entries do not count towards the limit, only the run's standards and the live
    // pending ones.
    if (RunStandardList.NumberOfStandards + LivePending() >= MAXSTD)
        Fail(title, "Too many standards are already in the run");
    if (StandardGetRow(number) == 0) Fail(title, AddStandardsNotFound(number));
    // The entries can be used up by removed ones while few are live. The limit tested above leaves
    // fewer than MAXSTD live, so compacting is sure to free at least one.
    if (a.AddStdPendingCount >= MAXSTD) CompactPending();
    a.AddStdPendingNumbers[++a.AddStdPendingCount] = number;
    AddStdAddToList(number);
}

void AddStdAdd() {
    const auto& a = AddStd;
    std::vector<std::int16_t> chosen;
    // The window writes the flags, so their number is checked too; a line without a flag counts as
    // not selected.
    for (std::size_t i = 0; i < a.Available.size() && i < a.AvailableSelected.size(); ++i)
        if (a.AvailableSelected[i]) chosen.push_back(a.Available[i].Number);
    // Standards accepted before a refusal stay pending.
    for (std::int16_t number : chosen) AddStdCheck(number);
}

void AddStdRemove() {
    static constexpr std::string_view title = "AddStdRemove";
    auto& a = AddStd;
    if (a.Current.empty() || a.CurrentIndex < 0 || a.CurrentIndex >= static_cast<int>(a.Current.size())) return;
    // Read before dropLine runs, which erases this line and resets the index.
    const std::int16_t n = a.Current[static_cast<std::size_t>(a.CurrentIndex)].Number;
    auto dropLine = [&] {
        a.Current.erase(a.Current.begin() + a.CurrentIndex);
        a.CurrentIndex = -1;
    };
    // A pending standard is not in the run's list yet, so clearing its entry is enough and the
    // checks below are skipped.
    for (int i = 1; i <= a.AddStdPendingCount; ++i) {
        if (a.AddStdPendingNumbers[i] != n) continue;
        a.AddStdPendingNumbers[i] = 0;
        dropLine();
        return;
    }
    // Without an open run there are no samples that could refer to the standard. With one, a
    // sample row found for it refuses the removal; otherwise the operator is told about the
    // references this search does not cover, and the removal goes on.
    if (!Files.RunFileName.empty()) {
        std::int16_t row = 0;
        SampleGetRow(row, n, 1, 1);
        if (row > 0)
            Fail(title, "Standard " + Str(static_cast<int>(n)) +
                            " cannot be removed from the standard list because it is already referenced in the "
                            "current Tarvelin database");
        Operator().MsgBox("Although standard " + Str(static_cast<int>(n)) + " can be removed from the " +
                              "standard list, the user should be aware that if this standard " +
                              "is referenced in the current Tarvelin database, those references " +
                              "must be changed to another suitable standard. This includes " +
                              "assignments for standards, interference standards and MAN (mean " +
                              "atomic number) background standards.",
                          MsgBoxStyle::Information, title);
    }
    dropLine();
    // The other entries keep their names and descriptions as the run has
    // them, also those of standards that have since left the database.
    RunStandardTable& list = RunStandardList;
    // The list is rebuilt without the removed number so that it has no gaps: 11, 12, 13 less 12
    // becomes 11, 13 in entries 1 and 2.
    RunStandardTable kept;
    for (int i = 1; i <= list.NumberOfStandards; ++i) {
        if (list.StandardNumbers[i] == n) continue;
        const int k = ++kept.NumberOfStandards;
        kept.StandardNumbers[k] = list.StandardNumbers[i];
        kept.StandardNames[k] = list.StandardNames[i];
        kept.StandardDescriptions[k] = list.StandardDescriptions[i];
    }
    list = std::move(kept);
}

void AddStdSave() {
    {
        // The scope holds the run's standard list: a refused write puts it
        // back as the file holds it.
        const SaveScope scope;
        // Entries removed while pending are skipped. With no run open, the list changes in memory
        // only.
        for (int i = 1; i <= AddStd.AddStdPendingCount; ++i)
            if (AddStd.AddStdPendingNumbers[i] != 0) AddStdSaveStd(AddStd.AddStdPendingNumbers[i]);
        // Kept in the run at once, so that standards acquired next are
        // never left without their list when the program stops.
        if (!Files.RunFileName.empty()) DataStandard(3);
    }
    // Reached only when nothing above failed. After a failure the pending numbers are still there,
    // so OK can be tried again.
    AddStd.AddStdPendingCount = 0;
    AddStd.AddStdPendingNumbers.fill(0);
}

// This also brings back standards removed from the run since the window opened. The lines shown
// are not touched; the next AddStdLoad builds them anew.
void AddStdCancel() {
    // Put back, not emptied: how the file last gave the list still holds.
    RunStandardList = AddStd.Saved;
    AddStd.AddStdPendingCount = 0;
    AddStd.AddStdPendingNumbers.fill(0);
}

void AddStdSaveStd(std::int16_t number) {
    static constexpr std::string_view title = "AddStdSaveStd";
    const std::int16_t row = StandardGetRow(number);
    if (row == 0) Fail(title, AddStandardsNotFound(number));
    RunStandardTable& list = RunStandardList;
    // Both refusals come before the count goes up, so a failed call leaves no half-filled entry.
    if (list.NumberOfStandards >= MAXSTD) Fail(title, "Too many standards are already in the run");
    const int k = ++list.NumberOfStandards;
    list.StandardNumbers[k] = number;
    // Name and description are copied into the run, which lets it still show the standard after
    // the database has lost it.
    list.StandardNames[k] = StandardIndex.StandardIndexNames[row];
    list.StandardDescriptions[k] = StandardIndex.StandardIndexDescriptions[row];
}

}  // namespace tarvelin
