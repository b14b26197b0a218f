#pragma once
// File setups: a sample of another run database taken as the template of new
// samples in the open run, with the standards of that run and, when wanted,
// their measured standard samples copied into the open run.
//
// These procedures read the other run through the same procedures that work
// on the open run, so they point the open run's name and version at the other
// file while they read it. They always put both back before they return,
// whether they succeed or fail, and they never write into the other run.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/sample_record.h"
#include "database/engine.h"

namespace tarvelin {

// While it lives, the open run's name and version point at `fileName`;
// the destructor puts the open run's back, with its nominal beam, its
// new-sample basis and whether a file setup brings its standard data (the
// operator's choices of how this run takes file setups, which the other
// run's options must not replace), on every path. While it points at another file that file
// is opened read-only by every procedure of the open run, so nothing done
// meanwhile can write into the other run.
class RunFileSwitch {
public:
    RunFileSwitch();
    ~RunFileSwitch();
    RunFileSwitch(const RunFileSwitch&) = delete;
    RunFileSwitch& operator=(const RunFileSwitch&) = delete;
    void PointAt(const std::string& fileName, float version);
    void Restore();
    // True while some switch points the open run's name at another file.
    static bool PointedElsewhere();

private:
    std::string savedName_;
    float savedVersion_;
    float savedNominalBeam_;
    float savedStoredNominalBeam_;
    std::int16_t savedBasis_;
    bool savedLoadStdData_;
    bool pointed_ = false;
};

// True when the File record of `fileName` names the kind `kindTag`.
bool DataFileSetupCheckType(const std::string& fileName, std::string_view kindTag);

// Loads the sample at run row `row` of the run `fileName` (its last unknown,
// else last standard, else last wavescan when `row` is 0, which then receives
// the row) as a template: no data lines, no volatile assignments. `user` and
// `title` receive that run's File texts.
void DataFileSetupLoad(const std::string& fileName, std::string& user, std::string& title, std::int16_t& row,
                       SampleRecord& sample);

// One item of the sample list of another run.
struct FileSetupListItem {
    std::string Text;
    std::int16_t RowOrder = 0;
};
// Every sample of the run `fileName`; `lastUnknownIndex` receives the 0-based
// list index of the last unknown (unchanged when there is none).
std::vector<FileSetupListItem> DataFileSetupLoadSampleList(const std::string& fileName, int& lastUnknownIndex);

// Adds the standards of the run `fileName` to the open run's standard list.
void DataFileSetupLoadStds(const std::string& fileName);

// True when an analysed channel of `candidate` is an analysed channel of `target`.
bool DataFileSetupCheckElementUsed(const SampleRecord& target, const SampleRecord& candidate);

// True when `fileName` holds good data of `standard` for every analysed channel.
bool DataFileSetupCheck(const std::string& fileName, const SampleRecord& standard);

// Copies into `currentFile` (the open run) the newest standard samples of
// `otherFile` that `newSample` needs and the open run lacks; `loaded` tells
// whether any was copied. The open run's sample index and standard list are
// reloaded afterwards, and the standards the list held before stay in it.
// The names are taken by value: a caller's name of the open run is the
// file-name global this switches to the other run on the way. Each standard
// of the other run is read, and each one copied is written, through `each`
// (its label, why it would be left out, the work): false when the walk left
// it out, and the copy goes on with the others. Each copy is a save of its
// own: a refused one leaves the run, its index and standard list as they
// were.
using FileSetupEach =
    std::function<bool(std::string label, std::string_view why, const std::function<void()>& work)>;
void DataFileSetupLoadData(bool& loaded, std::string currentFile, std::string otherFile,
                           std::int16_t sourceNumber, const SampleRecord& newSample,
                           const FileSetupEach& each);

// The rows of some tables of the open run, kept so that a file setup that
// wrote the other run's settings into them can be undone when the new
// sample is not made.
struct RunTablesSnapshot {
    struct Table {
        std::string Name;
        std::vector<std::string> Columns;
        std::vector<std::vector<Value>> Rows;
    };
    std::vector<Table> Tables;
};
// Reads every row of `tables` of the open run (a table the run lacks is left out).
RunTablesSnapshot DataSnapshotRunTables(const std::vector<std::string>& tables);
// Puts the rows of `snapshot` back into the open run in one transaction.
void DataRestoreRunTables(const RunTablesSnapshot& snapshot);

}  // namespace tarvelin
