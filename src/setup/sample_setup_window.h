#pragma once
// The sample-setup window: choosing one setup or several for new samples,
// adding a sample as a setup, deleting setups and looking at a setup's
// elements. One window serves six callers told apart by SetupSamMode; the
// list and the controls the procedures read and set are mirrored here so
// they run without a window.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/sample_record.h"
#include "setup/setup_records.h"

namespace tarvelin {

struct SampleSetupListRow {
    std::string Text;
    std::int16_t SetupRow = 0;  // the item data: the setup number
    bool Selected = false;
};

struct SampleSetupWindowState {
    // 0 element editor of the analysis, 1 element editor of the acquisition,
    // 2 the new sample's "Load Sample Setup" (and the special options), 3 its
    // "Load Multiple Setup", 4 and 5 the Automate window's single and
    // multiple setups.
    std::int16_t SetupSamMode = 0;

    SampleRecord SetupSampleWorkSample;
    // The prepared sample's identity, given back to the chosen setup.
    std::int16_t SavedTypes = 0, SavedNumbers = 0, SavedSets = 0;
    std::string SavedNames, SavedDescriptions;

    // The window's controls.
    std::string Caption = "Sample Setup";
    std::string FrameCaption;
    std::vector<SampleSetupListRow> ListSetupSample;
    int ListIndex = -1;  // the focused item, -1 none
    std::string ListTag;  // nonzero: newest first
    bool CheckLoadInReverseOrder = false;
    std::string TextSetupSampleDescription;
    bool DescriptionEnabled = false;  // the label, the box and "<< Add To Sample Setups"
    std::string LabelSampleName;
    std::vector<SetupListItem> ListElements;
    bool ListElementsEnabled = false;
    bool LabelInstructionsVisible = false;
};

inline SampleSetupWindowState SampleSetupWindow;

// Prepares the window for `sample`.
void SetupSampleLoad(const SampleRecord& sample);
// Captions, enables and the setup list by mode; focuses the last setup.
void SetupSampleLoadList();
// Shows the focused setup (single modes keep only it selected).
void SetupRunGetSelectedSetup();
// The window's OK.
void SetupSampleSave();
// Adds the window's sample as a setup with the typed description.
void SetupSampleAddToSetups();
// The Analyze window's "Add To Setup": each of the run rows `rows`, in list
// order.
void SetupSampleAddToSetups2(const std::vector<std::int16_t>& rows);
// Deletes the selected setups (asking in modes 3 and 5) or the focused one.
void SetupSampleDelete();
void SetupSampleClearSelections();
// Element properties of channel `chan` (mode 1 only).
void SetupSampleDisplayElement(int chan);
// Clicks item `index` of the list: in a multi-select mode a plain click
// selects only it, `extend` adds or removes it as a control-click does.
void SetupSampleClick(int index, bool extend = false);

// Writing the chosen setups into the selected position samples of the
// Automate window (mode 2 a sample setup, 4 multiple setups); installed by
// the positions layer.
using SetupPositionUpdate = std::function<void(std::int16_t mode)>;
SetupPositionUpdate SetSetupPositionUpdate(SetupPositionUpdate update);
void SetupPositionUpdateSelectedSetups(std::int16_t mode);

}  // namespace tarvelin
