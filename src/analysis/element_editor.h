#pragma once
// The element editor's core: the rule every channel list passes on its way
// out of the editor (analysed channels first, specified ones after, unknown
// and duplicate channels dropped, unset conditions filled, orphaned
// references cleared), the editor's two working samples, the rows of its
// grid, and the load, save and return steps its window and its callers use.
// The steps that need the acquisition (the acquisition order and the current
// parameters) reach it through slots the acquisition fills.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/sample_record.h"
#include "database/run_file_write.h"

namespace tarvelin {

struct ElementEditorState {
    // 0 opened from the acquisition, 1 from the analysis, 2 standard
    // assignments; the caller sets it before loading.
    int GetElmMode = 0;
    SampleRecord ElementEditorSample;  // the editor's result, replaced on every save
    SampleRecord ElementWorkSample;    // shown in the grid and edited by the dialogs
    int ElementEditChannel = 0;        // the channel an open dialog edits

    // The grid as the window shows it: headings and one row per grid row
    // (row 0 the headings), each with 7 cells.
    int GridFixedColumns = 1;
    std::vector<std::array<std::string, 7>> GridRows;
    // The window's captions and the setup buttons.
    std::string WindowCaption = "Analyzed and Specified Elements";
    std::string FrameCaption = "Click Channel Row to Edit";
    std::string SetupDatabaseCaption = "Load Element Setup";
    std::string SetupSampleCaption = "Load Sample Setup";
    bool SetupButtonsEnabled = true;
    // The labels of the samples being edited.
    std::vector<std::string> SelectedSamples;
};

inline ElementEditorState ElementEditor;

// Normalises the channel list of `sample` in place (see GetElmSave); on a
// failure the sample keeps its channel list and the refusal is raised.
void GetElmSaveSampleOnly(SampleRecord& sample);
// The normalisation itself on `sample`: analysed channels (a known element
// and one of the six lines) in their order, a duplicate of element, line,
// spectrometer and crystal refused with a warning; then the specified
// channels (a known element, no line), a duplicate dropped silently; every
// field of a channel moves with it; unset conditions and cation and oxygen
// counts take their defaults; orphaned references cleared.
void GetElmSave(SampleRecord& sample);
// Clears the references of `sample` to elements it no longer has: the
// interference slots whose interfering element is not analysed, the formula
// basis without its element, the difference and stoichiometric elements that
// are not specified channels, and the relative element unless it is a
// specified channel relative to an element present.
void GetElmCheckAssignments(SampleRecord& sample);

// Normalises `sample`, reloads the run options, recomputes the acquisition
// order and makes it the editor's sample. The current parameters are not
// touched: they are brought up to the sample by the save that stores it
// (GetElmCurrentWrites), so that an edit cancelled or refused leaves them
// as the file holds them.
void GetElmSaveSample(SampleRecord& sample);
// Whether storing `sample` brings the current parameters up to it: a sample
// without data that is the one about to be acquired (edited from the
// acquisition, or the run's last sample), unless the automation makes quick
// standards.
bool GetElmUpdatesCurrent(const SampleRecord& sample);
// For a save of `sample` inside a SaveScope: when GetElmUpdatesCurrent,
// copies the sample's settings into the current parameters and returns
// their write, to be made in the save's transaction; else nothing. `sample`
// must live until the save writes.
std::vector<RunFileWrite> GetElmCurrentWrites(SampleRecord& sample);
// The same as a save of its own, for a window that shows the current
// parameters of the sample it loads: one transaction, put back if refused.
void GetElmStoreCurrent(SampleRecord& sample);
// GetElmSaveSample on the working sample, which becomes the editor's sample.
void GetElmSaveAll();
// Loads the editor for `sample` and fills the grid; in assignment mode
// missing standards are assigned first.
void GetElmLoad(const SampleRecord& sample);
// Copies the editor's sample into `sample`.
void GetElmReturn(SampleRecord& sample);
// Copies `sample` into the working sample and rebuilds the grid.
void GetElmLoadList(const SampleRecord& sample);
// The seven cells of the grid row of channel `chan` of `sample` in `mode`.
std::array<std::string, 7> GetElmUpdate(int chan, const SampleRecord& sample, int mode);
// Rewrites the grid row of channel `chan` from the working sample.
void GetElmUpdate(int chan);
// After the grid's OK in acquisition mode: the bias note, then the default
// standards unless the sample is a wavescan or the run has no standards.
void GetElmCheckPHAStd();
// The note when two analysed channels on one spectrometer differ in bias.
void GetPHACheckPHA(const SampleRecord& sample);

// Loads channel `chan` (1 to 40; beyond ChannelCount an empty channel to
// add) of `sample` into the Element Properties dialog.
void GetElmSetElmLoad(int chan, const SampleRecord& sample);

// Shows the Element Properties dialog modally over the channel loaded by
// GetElmSetElmLoad; true when the operator pressed OK (and the dialog saved
// the working sample). The windows library installs the dialog; without one
// the working sample is saved as it is.
using ElementPropertiesDialog = std::function<bool()>;
ElementPropertiesDialog SetElementPropertiesDialog(ElementPropertiesDialog dialog);
bool ShowElementProperties();

// Runs the acquisition's copy of a sample's settings into the current
// parameters of the program, which a save then stores (nothing without an
// acquisition).
void ElementEditorUpdateCurrent(SampleRecord& sample);

// Shows the element grid window modally over the loaded editor; true on OK.
// Installed by the windows library; without one the grid is taken as loaded.
using ElementListDialog = std::function<bool()>;
ElementListDialog SetElementListDialog(ElementListDialog dialog);
// Shows the installed grid window over the loaded editor; true on OK.
bool ShowElementList();

// The acquisition window's element change for one sample: loads the editor
// in acquisition mode, shows the grid and, unless cancelled, returns the
// edited sample into `sample`. False when cancelled.
bool GetElmEditSample(SampleRecord& sample);

// What the editor needs of the acquisition: the acquisition order of every
// analysed channel by rule, and the copy of a sample's settings into the
// current parameters of the program (the current parameters as the run
// holds them for its channels, defaults filled, the sample's over them).
using ElementOrderProcedure = void (*)(int rule, SampleRecord& sample);
using ElementCurrentProcedure = void (*)(SampleRecord& sample);
// Installs both; returns the pair they replace.
std::pair<ElementOrderProcedure, ElementCurrentProcedure> SetElementEditorProcedures(ElementOrderProcedure order,
                                                                                   ElementCurrentProcedure current);

}  // namespace tarvelin
