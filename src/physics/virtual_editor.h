#pragma once
// The "Virtual Standards" window's work: a made-up standard intensity for an
// element without a measured standard, interpolated in atomic number between
// the pure-element intensities of two fit elements measured on standards,
// then scaled by the element's k-factor in a chosen standard. The window
// shows the state below and writes the operator's entries into it.

#include <string>
#include <vector>

#include "base/typed_number.h"
#include "database/standards.h"
#include "database/virtual_standards.h"

namespace tarvelin {

struct VirtualEditorState {
    VirtualRecord VirtualWork;  // kept between openings of the window

    // The texts of the boxes.
    std::string ComboElement, ComboXRay, ComboMotor, ComboCrystal;
    std::string ComboFitElement1, ComboFitElement2;
    // The number boxes remember the values they were filled with: a save
    // with a box left alone keeps the value, not its rounded text.
    ShownNumber TextKilovolts, TextFitIntensity1, TextFitIntensity2;
    std::vector<std::string> CrystalItems;  // the crystals of the chosen spectrometer
    // The three standard lists hold every standard of the standards
    // database; the focused item of each, -1 when none.
    std::vector<StandardListItem> Standards;
    int ListStandard = -1, ListFitStandard1 = -1, ListFitStandard2 = -1;
    // ListVirtual: the stored intensities; the focused line, -1 when none.
    std::vector<std::string> ListVirtual;
    int ListVirtualIndex = -1;
};

inline VirtualEditorState VirtualEditor;

// The main window's command: refuses old runs and runs without a tunable
// spectrometer, fills the state and applies the defaults.
void VirtualLoad();
// Shows VirtualWork in the boxes.
void VirtualUpdate();
// The spectrometer box: the number of a tunable spectrometer.
TypedBox VirtualSpectrometerBox();
// Reads and checks the boxes into VirtualWork ("Add" and "Close").
void VirtualSave();
// "Add" after VirtualSave: checks, calculates and stores VirtualWork.
void VirtualCreate();
// The k-factors and the interpolated intensity of VirtualWork.
void VirtualCalculate();
// Reads a line of ListVirtual into `virt` (the take-off stays as it was).
void VirtualParse(const std::string& line, VirtualRecord& virt);
// A click in the list: the focused line becomes VirtualWork and is shown.
void VirtualGet();
// "Delete": the stored intensities of the focused line's key, after asking.
void VirtualDelete();
// On a change of the element or spectrometer box.
void VirtualElementUpdate();
void VirtualMotorUpdate();

// The pure-element intensities of the fit elements divided out of their
// k-factors and interpolated linearly in atomic number, times the virtual
// element's k-factor (single precision); fills VirIntensity.
void VirtualCalculateIntensity(VirtualRecord& virt);

}  // namespace tarvelin
