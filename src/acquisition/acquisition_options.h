#pragma once
// The run-wide acquisition options (order rule, motion, beam and Faraday
// options, backlash corrections, automatic analysis, PHA control, EDS weight
// percents, the spreadsheet link export, the automation e-mail notice) with
// the per-channel order number, background types and EDS flag of the run's
// current sample. The editor's state is the state of its two dialogs' controls;
// the windows show it and write the operator's choices back, so the same
// procedures run with or without a window on screen.

#include <array>
#include <string>
#include <string_view>

#include "analysis/sample_lists.h"
#include "base/sample_record.h"
#include "database/current_parameters.h"

namespace tarvelin {

// The order number box of "Acquisition Properties", as its refusals name it.
inline constexpr std::string_view kOrderNumberCaption = "Spectrometer Order Number";

// The check boxes of "Acquisition Options", by their control names.
enum OptionCheck {
    CheckReturnToOnPeak,
    CheckDefaultBlankBeam,
    CheckSyncSpecMotionBeamBlank,
    CheckStdUnkMeasureFaraday,
    CheckWavescanMeasureFaraday,
    CheckAbsorbedCurrentMeasure,
    CheckAutoAnalyze,
    CheckUseAutomatedPHAControl,
    CheckLoadStdDataFromFileSetup,
    CheckAcquireEDSWeightPercents,
    CheckSpecBackLash,
    CheckStageStdBackLash,
    CheckStageUnkBackLash,
    CheckStageWavBackLash,
    CheckUseAlternatingOnAndOffPeakAcquisition,
    CheckEmailNotificationOfErrors,
    kOptionChecks
};

struct OptionCheckInfo {
    std::string_view Name;
    std::string_view Caption;
};
// The control name and caption of each check box.
const OptionCheckInfo& OptionCheckOf(int check);

inline constexpr int kOptionGridColumns = 8;

struct AcquisitionOptionsEditor {
    SampleRecord OptSample;      // the run's current sample as loaded
    SampleRecord OptWorkSample;  // the copy the order rules rework
    int OptChannel = 0;
    // The current parameters as the grid shows and the channel dialog edits
    // them, loaded with the window: the program's own change only when the
    // window's save lands.
    CurrentParameterArrays Current;

    // "Acquisition Options".
    int OptionAcquisitionOrder = 0;
    bool AcquisitionOrderEnabled = true;
    int OptionAcquisitionMotion = 0;
    std::array<bool, kOptionChecks> Check{};
    std::array<bool, kOptionChecks> CheckEnabled{};
    int OptionExcelMethod = 0;
    std::string TextSMTPAddressTo;
    bool TextSMTPAddressToEnabled = false;
    GridCells Grid;  // row 0 the headers, rows 1..ChannelCount

    // "Acquisition Properties" of one channel.
    std::string FrameCaption;
    std::string TextOrderNumber;
    bool StdBackgroundMAN = false;
    bool UnkBackgroundMAN = false;
    bool CheckEDSWeightPercentsElement = false;
    bool OrderNumberEnabled = true;        // the box and its label
    bool LabelAcquisitionOrderEnabled = true;
    bool BackgroundOptionsEnabled = true;  // all four options
    bool OffPeakOptionsEnabled = true;     // the two "Off Peak" options
    bool CheckEDSEnabled = false;
};

inline AcquisitionOptionsEditor AcquisitionOptions;

// Fills the dialog from the run's last sample, the run options and the
// current parameters; the stored order rule is applied to the working copy.
void GetOptLoad();
// Rewrites the grid rows from the working copy and the current parameters.
void GetOptLoadList();
// A click of order rule `rule`.
void GetOptChangeOrder(int rule);
// A click of motion option `motion`: the synchronous-only boxes follow it.
void GetOptChangeMotion(int motion);
// Fills the channel dialog for grid row `row`; false for a row that has no
// channel, when no dialog is to be shown.
bool GetOptSetOptLoadElement(int row);
void GetOptSetOptLoad();
// The channel dialog's OK: an order number from 1 to 39 is taken (anything
// else leaves the channel's order), the background types and the EDS flag.
void GetOptSetOptSave();
// The dialog's OK. Every check comes first: a refusal (titled "GetOptSave")
// leaves every global as it was. Then the run options, the current
// parameters and, for a sample without data, the sample are stored.
void GetOptSave();

}  // namespace tarvelin
