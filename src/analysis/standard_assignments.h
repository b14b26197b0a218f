#pragma once
// Which standard measures each analysed channel of a sample, which elements
// interfere with it and by which standards, and which unknown calibrates its
// volatile-element decay: the default assignment from the richest run
// standard, the check of a sample's assignments against the standards
// database, and the form model of the "Assignment Properties" dialog.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/volatile_correction.h"
#include "base/sample_record.h"

namespace tarvelin {

// Assigns to every analysed channel of `sample` without a standard the run
// standard richest in its element (ties: the one listed first), when it holds
// at least MinimumStandardPercent; `scratch` is overwritten. Nothing happens
// when every channel has a standard; a run without standards is reported.
void GetElmLoadDefaultStds(SampleRecord& sample, SampleRecord& scratch);

// Channel `chan` of `sample` now holds another element: the standard,
// interference, volatile and MAN assignments chosen for the old one go, and
// so does its concentration (a specified channel's); the references of the
// other channels to the old element go when the sample is normalised
// (GetElmCheckAssignments), unless another analysed channel still holds it;
// an analysed channel of a standard or an unknown takes the run standard
// richest in its new element. Where no run standard holds it, says so
// (titled `title`) naming the channel; `scratch` is overwritten.
void GetElmChangedElement(SampleRecord& sample, int chan, SampleRecord& scratch, std::string_view title);

// Checks the standard and interference assignments of the editor's sample;
// the first failure is shown titled "GetElmCheckStdAssigns" and raises a refusal.
void GetElmCheckStdAssigns();

// One entry of a list: its text and the number it stands for.
struct AssignmentListItem {
    std::string Text;
    std::int16_t Number = 0;
};

// The assignment dialog as the operator sees it. Selections are indexes
// into their lists, -1 for none.
struct StandardAssignmentForm {
    std::string FrameCaption;
    std::string Element, Xray;
    std::vector<AssignmentListItem> Standards;  // the run's standards
    int SelectedStandard = -1;
    bool VirtualStandard = false;
    bool VirtualStandardEnabled = true;
    std::vector<std::string> InterferingElements;  // the sample's analysed elements
    std::array<int, MAXINTF> SelectedInterferingElement{-1, -1, -1, -1};
    std::array<int, MAXINTF> SelectedInterferenceStd{-1, -1, -1, -1};
    std::vector<AssignmentListItem> Unknowns;  // the run's unknowns
    int SelectedUnknown = -1;
    bool VolatileEnabled = false;
    std::string LabelVolatile = "No Volatile Correction";
    std::string LabelFitCoefficients;
    std::string Interference;  // the on-peak interference report
    // The last fit computed, for the plot.
    VolatileFitPoints Fit;
    VolatileSelfFits SelfFits;
};

inline StandardAssignmentForm AssignmentForm;

// Fills the form for channel `chan` of `sample`, which becomes the editor's
// working sample.
void GetElmSetStdLoad(int chan, const SampleRecord& sample);
// Stores the form into the channel of the working sample and redraws its
// grid row; a failed volatile fit raises a refusal and stores nothing.
void GetElmSetStdSave();
// Clears the selections of interference row `row` (0 to 3).
void GetElmSetStdRemoveInterf(int row);
// Computes the volatile fit of the selected unknown and labels it; true when
// a fit was computed (the window then plots it in mode 0).
bool GetElmSetStdPlotVolatileFit(int mode);
// The "Remove Volatile Fit" button.
void GetElmSetStdRemoveFit();
// The on-peak interference report of the channel.
void GetElmSetStdLoadInterference();

}  // namespace tarvelin
