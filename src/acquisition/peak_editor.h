#pragma once
// The "Peak and Scan" editor: for every analysed channel of the run's last
// sample, the on- and off-peak positions, wavescan and peak-scan limits and
// points and the peaking parameters of the run's current parameters, and the
// run-wide stage step in X during scans and peaking. The properties dialog of
// one channel is a form model here: twin boxes in spectrometer units and in
// angstroms, absolute or relative to the on-peak position, whose programmatic
// text changes run the same reactions as the operator's typing. The Qt
// windows mirror this model.

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "base/sample_record.h"
#include "base/typed_number.h"
#include "database/current_parameters.h"

namespace tarvelin {

// The twin boxes of the properties dialog, in the order of the current
// parameters they edit.
enum PeakBox : int {
    kOnPeak = 0,
    kHiPeak,
    kLoPeak,
    kWaveHiPeak,
    kWaveLoPeak,
    kPeakHiPeak,
    kPeakLoPeak,
    kStartSize,
    kStopSize,
};
inline constexpr int kPeakBoxes = 9;

// The caption of a twin pair ("On Peak") and the control names of the twins
// ("TextSpecOnPeak", "TextAngOnPeak", ...).
const std::string& PeakBoxCaption(int box);
const std::string& PeakSpecBoxName(int box);
const std::string& PeakAngBoxName(int box);

struct SetPeakForm {
    std::string FrameCaption;
    // The spectrometer boxes and the peaking minimums remember the values
    // they were filled with: OK on a box left alone keeps the value, not its
    // rounded text. The angstrom twins are read only to check them.
    std::array<ShownNumber, kPeakBoxes> Spec;
    std::array<std::string, kPeakBoxes> Ang;
    std::string WavePoints, PeakPoints, MaxTry;
    ShownNumber MinPB, MinPeakCounts;
    bool Angstrom = false;  // "Angstrom Units" chosen, else "Spectrometer Units"
    bool Relative = false;  // "Relative Offset" chosen, else "Absolute Position"
    std::array<bool, kPeakBoxes> SpecEnabled{}, AngEnabled{};
    bool UpdateOnPeakEnabled = true;
};

struct PeakEditorState {
    SampleRecord Sample;  // the run's last sample
    int Channel = 0;      // the channel of the open dialog
    int View = 1;         // 1 on/off peaks, 2 wavescan, 3 peak scan, 4 peaking
    // Row 0 the headers, then one row per analysed channel; 8 columns.
    std::vector<std::array<std::string, 8>> Grid;
    // The stage-step frame: disabled and empty without stage motors.
    bool StageEnabled = false;
    bool CheckWavescanXIncrement = false, CheckPeakingXIncrement = false;
    ShownNumber TextWavescanXIncrement, TextWavescanXIncrementInterval;
    SetPeakForm Form;
    // The current parameters as the editor shows and edits them, loaded with
    // the window: the program's own change only when the window's save lands.
    CurrentParameterArrays Current;
    // The open windows show the model again (the dialog's enables change
    // during a move); empty without windows.
    std::function<void()> Refresh;
    int changeDepth = 0;
};

inline PeakEditorState PeakEditor;

// Prepares the list window; with no analysed channel warns "No analyzed
// elements in current sample" and raises a refusal.
void GetPeakLoad();
void GetPeakLoadList(int view);
// OK of the list window: the stage step is checked first, then the current
// parameters (and the sample without data) are written, then the stage step
// is kept. A refusal leaves the window open and writes nothing.
void GetPeakSaveAll();

// True when grid row `row` is a tunable channel whose dialog is loaded and
// is to be shown.
bool GetPeakSetPeakLoadElement(int row);
void GetPeakSetPeakLoad();
// Mode 1/3 spectrometer box into its angstrom twin, 2/4 the reverse; 3 and
// 4 without the channel's offset.
void GetPeakSetPeakConvert(int mode, int box);
void GetPeakSetPeakUpdate();
void GetPeakSetPeakRelative();
void GetPeakSetPeakAbsolute();
void GetPeakSetPeakEnable();
void GetPeakSetWavescanFullRange();
void GetPeakUpdateOnPeak();
void GetPeakMoveOnPeak();
// The element of the channel the dialog edits, as its refusals name it.
std::string GetPeakSetPeakRow();
// The travel of the open dialog's spectrometer, which its position boxes
// must hold: "between <low> and <high>", as the save's refusals state it.
std::string GetPeakPositionRange(float& low, float& high);
// OK of the dialog: every box is checked before anything is stored; each
// refusal names the channel's element, the box and the text typed.
void GetPeakSetPeakSave();

// The dialog's events: a text set (by the operator or the program) runs the
// box's Change when the text differs; an option runs its Click only when it
// becomes chosen.
void SetPeakSpecText(int box, const std::string& text);
void SetPeakAngText(int box, const std::string& text);
void SetPeakChooseAngstrom(bool angstrom);
void SetPeakChooseRelative(bool relative);

}  // namespace tarvelin
