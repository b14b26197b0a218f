#pragma once
// The "PHA" editor: for every analysed channel of the run's last sample, the
// pulse-height analyser and detector settings of the run's current
// parameters; the properties dialog of a channel (or of every selected row)
// as a form model that sends its settings to the instrument, reads them
// back, drives the spectrometer on peak, and measures the pulse-height
// distribution by stepping a narrow window across the channel's range with
// the beam on. Whatever way the distribution ends, the counters are stopped,
// the beam blanked (or the cup inserted) and the channel's own settings put
// back. The Qt windows mirror this model.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/sample_record.h"
#include "base/typed_number.h"
#include "database/current_parameters.h"

namespace tarvelin {

struct AnalysisRecord;

// The nine settings of a channel as the dialog edits them.
struct PHAValues {
    float Baseline = 0, Window = 0, Gain = 0, Bias = 0;
    std::int16_t InteDiffMode = 0;  // 0 integral, -1 differential
    float DeadTime = 0;             // seconds
    std::string DetectorSlitSize, DetectorSlitPosition, DetectorMode;
};

struct SetPHAForm {
    std::string PHAFrameCaption, DetectorFrameCaption;
    // The boxes remember the values they were filled with: OK on a box left
    // alone keeps the value, not its rounded text.
    ShownNumber TextBaseline, TextWindow, TextGain, TextBias, TextDeadTime, TextCountTime, TextIntervals;
    bool CheckInteDiffMode = false;
    bool CheckNoMoveOnPeak = false;
    std::vector<std::string> SlitSizes, SlitPositions, DetectorModes;
    std::string ComboSlitSize, ComboSlitPosition, ComboDetectorMode;
    bool CommandSetPHA = true, CommandGetPHA = true, CommandMoveOnPeak = true, CommandGraphPHA = true;
    bool TextCountTimeEnabled = true, TextIntervalsEnabled = true;
    bool ComboSlitSizeEnabled = true, ComboSlitPositionEnabled = true, ComboDetectorModeEnabled = true;
};

struct PHAEditorState {
    SampleRecord Sample;
    int Channel = 0;
    // Row 0 the headers, then one row per analysed channel; 13 columns.
    std::vector<std::array<std::string, 13>> Grid;
    bool CheckUpdateSelectedElements = false;
    // The grid rows selected (index = row); missing rows are not selected.
    std::vector<bool> Selected;
    SetPHAForm Form;
    // The current parameters as the editor shows and edits them, loaded with
    // the window: the program's own change only when the window's save lands.
    CurrentParameterArrays Current;
    // The open windows show the model again; empty without windows.
    std::function<void()> Refresh;
};

inline PHAEditorState PHAEditor;

void GetPHALoad(AnalysisRecord& analysis, SampleRecord& sample, SampleRecord& sample2);
void GetPHAUpdate(int row);
// True when the dialog of grid row `row` is loaded and is to be shown.
bool GetPHASetPHALoadElement(int row);
void GetPHASetPHALoad(const PHAValues& values);

// The dialog's values checked for the selected channel, with the count time
// and intervals of the distribution. Nothing is stored: the first refused
// item is shown and raises a refusal.
struct PHADialogValues {
    PHAValues Values;
    float CountTime = 0;
    std::int16_t Intervals = 0;
};
PHADialogValues GetPHASetPHASaveElement();
// The element of the row the dialog was opened on, as the refusals of its
// channel settings name it ("Fe ka"); empty without one.
std::string GetPHASetPHARow();
void GetPHASetPHASave();
// OK of the dialog: every row it applies to is checked before any is sent
// or stored.
void GetPHASetPHASaveAll();
void GetPHASetPHASetPHA();
void GetPHASetPHAGetPHA();
void GetPHAMoveOnPeak();

// One step of the distribution: the baseline level and the window setting.
struct PHAScanStep {
    float Level = 0, Window = 0;
};
// The steps from `baseline` over `window` in `intervals` steps: with
// hardware type 1 the window setting is the upper level of a window of one
// step, else it is the step itself. Each level is computed from the start,
// so rounding neither drifts nor drops the last step.
std::vector<PHAScanStep> PHADistributionSteps(float baseline, float window, int hardwareType, int intervals);

struct PHADistribution {
    std::vector<float> Levels, Rates;  // measured steps only
};
// The scan of the selected channel with its current parameters, then its
// plot. A failure or stop ends the scan with the instrument restored.
PHADistribution GetPHAGetPHADistribution();

struct PHAPlotData {
    std::string Caption = "PHA Distribution Plot";
    std::string XTitle = "Volts", YTitle, GraphTitle;
    std::vector<float> X, Y;
};
PHAPlotData GetPHAPlotData(const PHADistribution& d, int chan, const SampleRecord& sample);
// The windows library shows the plot through this hook; without one the
// plot is not shown.
using PHAPlotHook = std::function<void(const PHAPlotData&)>;
PHAPlotHook SetPHAPlotHook(PHAPlotHook hook);
void GetPHAPlotPHADistribution(const PHADistribution& d, int chan, const SampleRecord& sample);

// OK of the list window.
void GetPHASave();

}  // namespace tarvelin
