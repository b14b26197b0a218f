#pragma once
// The file-setup browser: the run databases of a folder, the samples of the
// chosen one and the elements of the chosen sample. It serves three callers,
// told apart by SetupRunMode: 0 find a run file, 1 load a file setup for a
// new sample, 2 select a file setup for the Automate window. While it is
// open the open run's name points at the database being browsed; the
// browsed database is only ever read. The controls the procedures read and
// set are mirrored here so they run without a window.

#include <cstdint>
#include <string>
#include <vector>

#include "base/sample_record.h"
#include "setup/setup_records.h"

namespace tarvelin {

struct SetupRunListRow {
    std::string Text;
    int Data = 0;  // the index into SetupRunFileList (1-based) or the sample's run row
};

struct SetupRunWindowState {
    std::int16_t SetupRunMode = 0;

    std::vector<std::string> SetupRunFileList;  // full paths, entry i at [i - 1]
    SampleRecord SetupRunWorkSample;            // the template

    std::string Caption = "Load Sample Setup from Old Run";
    std::string HelpContext;
    std::string FrameUserDataDirectory;          // the folder listed
    std::vector<SetupRunListRow> ListRun;        // sorted by text
    int ListRunIndex = -1;
    std::vector<SetupRunListRow> ListSamples;
    int ListSamplesIndex = -1;
    std::vector<SetupListItem> ListElements;
    std::string LabelNameTitle, LabelDescription;
};

inline SetupRunWindowState SetupRunWindow;

// Caption and help for the mode, the folder, the list of its runs.
void SetupRunLoad();
// Lists the run databases of the frame's folder and focuses the last one.
void SetupRunLoadFileList();
// A click on run `index` of the list.
void SetupRunGetSelectedFile(int index);
// Fills the sample list of the run RunFileName names; focuses its last unknown.
void SetupRunLoadSampleList();
// A click on sample `index` of the list: loads the template.
void SetupRunGetSelectedFileSample(int index);
// Element properties of channel `chan` of the template (mode 1 only).
void SetupRunDisplayElement(int chan);
// "Change Folder": the folder browser, then the list of that folder.
void SetupRunChangeFolder();
// The OK; a refusal raises a refusal and the window stays open.
void SetupRunSave();

}  // namespace tarvelin
