#pragma once
// The acquisition window's work: what it owns (the working and standard
// samples, an analysis context, whether the nominal beam was asked for),
// what it shows (the five fixed-pitch readout lines, the current sample,
// which of its fifteen buttons can be pressed) and the nominal beam check of
// its activation. The window (or a test) shows AcquireForm whenever
// AcquireWindows().Refresh() is called.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "analysis/analysis_context.h"
#include "base/sample_record.h"

namespace tarvelin {

// The records the acquisition window owns and passes to the engine.
struct AcquireRecords {
    SampleRecord WorkingSample;
    SampleRecord StandardSample;
    AnalysisContext Context;
    // The zero nominal beam question was answered Yes or Cancel.
    bool NominalBeamChecked = false;
};

// The fifteen buttons of the window, in the order the window lays them out.
enum class AcquireButton : std::int16_t {
    CommandStartSample,
    CommandStartWavescan,
    CommandStartPeakCenter,
    CommandNewSample,
    CommandElements,
    CommandConditions,
    CommandCountTimes,
    CommandPHA,
    CommandPeakScanOptions,
    CommandPeaking,
    CommandOptions,
    CommandSpecialOptions,
    CommandMove,
    CommandLocate,
    CommandRateMeter,
};
inline constexpr int kAcquireButtonCount = 15;

struct AcquireButtonText {
    std::string_view name;
    std::string_view caption;
};
// The object name and caption of each button.
const std::array<AcquireButtonText, kAcquireButtonCount>& AcquireButtonTexts();

struct AcquireFormState {
    // The readouts: 8-character columns.
    std::string LabelCurrentPositionLabels;
    std::string LabelRealTimePositions;
    std::string LabelCurrentCountLabels;
    std::string LabelRealTimeCountTimes;
    std::string LabelRealTimeCounts;
    // The current sample.
    std::string LabelCurrent;
    std::string LabelDataRows;
    std::string LabelGoodDataRows;

    std::array<bool, kAcquireButtonCount> Enabled{};
    bool enabled(AcquireButton b) const { return Enabled[static_cast<std::size_t>(b)]; }

    // The automation window's "Move", "Digitize" and "Run Selected Samples",
    // which follow the same rules; that window shows them when it is built.
    bool AutomateCommandMove = true;
    bool AutomateCommandDigitize = true;
    bool AutomateCommandRunSelectedSamples = true;
};

inline AcquireFormState AcquireForm;

// The acquisition window as core code reaches it; without one every call
// does nothing.
class AcquireWindowInterface {
public:
    virtual ~AcquireWindowInterface() = default;
    // Shows AcquireForm.
    virtual void Refresh() {}
    // Gives way to other windows (true) or comes back (false).
    virtual void SetMinimized(bool /*minimized*/) {}
};

AcquireWindowInterface& AcquireWindows();
// Installs `window` (nullptr: none) and returns the previous one.
AcquireWindowInterface* SetAcquireWindows(AcquireWindowInterface* window);

// The Automate window as the acquisition reaches it: its commands follow
// whether anything runs. The window installs itself while it exists; without
// one the refresh does nothing.
class AutomateWindowInterface {
public:
    virtual ~AutomateWindowInterface() = default;
    virtual void UpdateForm() {}
};

// Installs `window` (nullptr: none) and returns the previous one.
AutomateWindowInterface* SetAutomateWindow(AutomateWindowInterface* window);
// Enables or disables the Automate window's commands by whether the
// automation or an acquisition activity runs; called whenever one starts or
// stops, so the operator cannot change the list a run works from.
void AutomateUpdateForm();

// Resets the sample record, loads the run's last sample into it and shows
// it, puts the counters' own labels back over the counts and repaints the
// readouts.
void AcquireLoad(SampleRecord& sample);
// Shows the sample of run row `row` (nothing for a row outside the run).
void AcquireUpdateSample(std::int16_t row, const SampleRecord& sample);
// Shows no sample: the run was closed, or has none yet. The texts outlive
// the window, so that a window opened later on another run would show the
// last one's sample.
void AcquireClearSample();
// Enables the buttons that fit the run, the instrument and what is running.
void AcquireUpdateForm();
// Rebuilds the five readout lines and shows them.
void RealTimeLoadPositionCount();

// Whether a beam reading is measuring the absorbed current right now.
bool AbsorbedReadingUnderWay();

// Asks for the nominal beam current while it is zero: Yes measures it, Cancel
// takes the default beam current, No asks again next time. `asked` becomes
// true on Yes or Cancel.
void AcquireCheckNominal(bool& asked);

// What the scan started from the window is for: 1 a wavescan, 2 the
// pre-scan of a peak centering.
struct ScanChoice {
    std::int16_t ScanPurpose = 0;
};
inline ScanChoice Scan;

// The records of the loaded acquisition window (nullptr while none is),
// for the procedures other parts register for its buttons.
AcquireRecords* AcquireWindowRecords();
void SetAcquireWindowRecords(AcquireRecords* records);

// A click of one of the window's buttons. A button
// whose procedure or window is not built yet says so.
void AcquireButtonClick(AcquireButton button);

}  // namespace tarvelin
