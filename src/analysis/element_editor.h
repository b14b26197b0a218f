#pragma once
// What the element setup window needs of the element editor and the
// new-sample dialog: the rule that rebuilds a sample's channel list, and the
// working copies those editors keep. The editors' windows build on this.

#include <functional>

#include "base/sample_record.h"

namespace tarvelin {

struct ElementEditorState {
    // 0 when the editors work for an acquisition, else for an analysis.
    int GetElmMode = 0;
    SampleRecord GetElmWorkingSample;  // the element editor's copy
    SampleRecord SetElmWorkingSample;  // the Element Properties dialog's copy
    int SetElmChannel = 0;             // the channel that dialog edits
    SampleRecord NewWorkingSample;     // the new-sample dialog's copy
};

inline ElementEditorState ElementEditor;

// Rebuilds the channel list of `sample` from the channels that hold an
// element: analysed channels (those with an x-ray line) first, specified
// ones after, empty channels dropped, every per-channel value moving with its
// channel; recomputes AnalyzedChannelCount and ChannelCount, and keeps a
// copy as the element editor's working sample.
void GetElmSaveSample(SampleRecord& sample);
// The same reordering without touching the element editor's working sample.
void GetElmSaveSampleOnly(SampleRecord& sample);

// Clears the references of `sample` to elements it no longer has: the
// interference slots whose interfering element is not analysed, the formula
// basis without its element, the difference and stoichiometric elements that
// are not specified channels, and the relative element unless it is a
// specified channel relative to an element present.
void GetElmCheckAssignments(SampleRecord& sample);

// Loads channel `chan` of `sample` into the Element Properties dialog.
void GetElmSetElmLoad(int chan, const SampleRecord& sample);
// Copies the Element Properties dialog's working sample back into `sample`.
void GetElmReturn(SampleRecord& sample);
// Refills the element editor's list from `sample`.
void GetElmLoadList(const SampleRecord& sample);
// Copies `sample` into the new-sample dialog's working sample.
void NewSaveSample(const SampleRecord& sample);

// Shows the Element Properties dialog modally over the channel loaded by
// GetElmSetElmLoad; true when the operator pressed OK. The windows library
// installs the dialog; without one the channel is taken as it is.
using ElementPropertiesDialog = std::function<bool()>;
ElementPropertiesDialog SetElementPropertiesDialog(ElementPropertiesDialog dialog);
bool ShowElementProperties();

}  // namespace tarvelin
