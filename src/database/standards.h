#pragma once
// Reading the standards database STANDARD.MDB: the index of every standard
// it holds, and one standard's composition shaped as a standard sample of
// the current run. The database is only read here.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarvelin {

struct SampleRecord;

// Fills StandardIndex from the Standard table, in the table's order.
void StandardGetMDBIndex();
// Reads standard `standardNumber` into `sample`, with the run's default
// conditions and each element's default line, crystal and charge. What is
// read of the file is kept for as long as the file stays unchanged.
void StandardGetMDBStandard(std::int16_t standardNumber, SampleRecord& sample);
// What StandardGetMDBStandard would read under now: the file, its stamp and
// the run defaults a standard is given. Two equal tokens read equal
// standards; nothing while a write to the file is unfinished or unsettled.
std::optional<std::string> StandardReadToken();
// A text that stays while nothing wrote the standards database and changes
// when anything did: the read token when the file is settled (a look at
// it), else the file's change count (Database::ChangeCount, through a
// connection). Empty when it cannot be opened.
std::string StandardsState();

// One entry of a standards list box: its text and the standard number it stands for.
struct StandardListItem {
    std::string Text;
    std::int16_t Number = 0;
};
// The entries of every index row whose number is above 0.
std::vector<StandardListItem> StandardLoadList();
// The number right-aligned in 4 characters, a blank and the name of index row `row`.
std::string StandardGetString(int row);
// The index row of standard `number`, 0 when it is not in the index.
std::int16_t StandardGetRow(std::int16_t number);
// The lowest standard number not yet in the index.
std::int16_t StandardGetNumber();

}  // namespace tarvelin
