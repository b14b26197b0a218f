/*
 * Runs the acquisition options dialog as an editor on copies: loading fills AcquisitionOptions
 * from the run, the current parameters and the last sample, and edits change the editor until the
 * save. The grid of texts is more than a display, since both the element dialog and the final save
 * read orders, backgrounds and EDS choices back from it. Each change of an order or element option
 * therefore ends by rebuilding the grid. The save checks its input first, then changes globals and
 * database under one SaveScope, and treats a sample that already has data differently from an
 * empty one.
 */
#include "acquisition/acquisition_options.h"

#include <cmath>
#include <memory>
#include <optional>

#include "acquisition/acquisition_order.h"
#include "acquisition/current_acquisition.h"
#include "analysis/sample_counts_printout.h"
#include "analysis/wave_printouts.h"
#include "base/errors.h"
#include "base/quantity_ranges.h"
#include "base/file_info_globals.h"
#include "base/log.h"
#include "base/message_boxes.h"
#include "base/operator.h"
#include "base/program_data.h"
#include "base/run_lists.h"
#include "base/settings.h"
#include "base/smtp_mail.h"
#include "base/text.h"
#include "base/typed_number.h"
#include "database/count_time_limits.h"
#include "database/current_parameters.h"
#include "database/run_options.h"
#include "database/transactions.h"
#include "database/sample_rows.h"
#include "database/samples.h"
#include "setup/new_sample.h"

namespace tarvelin {

namespace {

// Positional: OptionCheckOf indexes this table with the check's number and does no range test, so
// the entries must keep the order of the Check constants.
constexpr OptionCheckInfo kChecks[kOptionChecks] = {
    {"CheckReturnToOnPeak", "Return to On Peaks After Acquisition"},
    {"CheckDefaultBlankBeam", "Blank Beam After Acquisition"},
    {"CheckSyncSpecMotionBeamBlank", "Beam Off During Spectrometer Motion"},
    {"CheckStdUnkMeasureFaraday", "Measure Beam On Sample Acquisitions"},
    {"CheckWavescanMeasureFaraday", "Measure Beam On Wavescans"},
    {"CheckAbsorbedCurrentMeasure", "Measure Absorbed Current"},
    {"CheckAutoAnalyze", "Use Automatic Analysis"},
    {"CheckUseAutomatedPHAControl", "Use Automated PHA Control"},
    {"CheckLoadStdDataFromFileSetup", "Load Standard Data From File Setup"},
    {"CheckAcquireEDSWeightPercents", "Acquire EDS Weight Percents"},
    {"CheckSpecBackLash", "BackLash Correction on Spectrometers"},
    {"CheckStageStdBackLash", "BackLash Correction on Standards"},
    {"CheckStageUnkBackLash", "BackLash Correction on Unknowns"},
    {"CheckStageWavBackLash", "BackLash Correction on Wavescans"},
    {"CheckUseAlternatingOnAndOffPeakAcquisition", "Use Alternating On And Off Peak Acquisition"},
    {"CheckEmailNotificationOfErrors", "E-mail Notification of Errors"},
};

// The global each check box stands for.
bool& CheckGlobal(int check) {
    // Returns a reference so that the load and the save use one mapping for both directions. The
    // last check is served by the default branch, so a new check needs its own case or it would
    // read and write the e-mail flag.
    switch (check) {
        case CheckReturnToOnPeak: return RunOptions.ReturnToOnPeakFlag;
        case CheckDefaultBlankBeam: return Settings.DefaultBlankBeamFlag;
        case CheckSyncSpecMotionBeamBlank: return RunOptions.SyncSpecMotionBeamBlankFlag;
        case CheckStdUnkMeasureFaraday: return RunOptions.StdUnkMeasureFaradayFlag;
        case CheckWavescanMeasureFaraday: return RunOptions.WavescanMeasureFaradayFlag;
        case CheckAbsorbedCurrentMeasure: return RunOptions.AbsorbedCurrentMeasureFlag;
        case CheckAutoAnalyze: return Settings.AutoAnalyzeFlag;
        case CheckUseAutomatedPHAControl: return RunOptions.UseAutomatedPHAControlFlag;
        case CheckLoadStdDataFromFileSetup: return RunOptions.LoadStdDataFromFileSetupFlag;
        case CheckAcquireEDSWeightPercents: return RunOptions.AcquireEDSWeightPercentsFlag;
        case CheckSpecBackLash: return Settings.SpecBacklashFlag;
        case CheckStageStdBackLash: return Settings.StageStdBacklashFlag;
        case CheckStageUnkBackLash: return Settings.StageUnkBacklashFlag;
        case CheckStageWavBackLash: return Settings.StageWavBacklashFlag;
        case CheckUseAlternatingOnAndOffPeakAcquisition: return RunOptions.UseAlternatingOnAndOffPeakAcquisition;
        default: return EMail.EMailNotificationFlag;
    }
}

// Both the run file's version and the instrument must allow EDS; this governs the run's check box
// and the box of each element.
bool EDSAvailable() { return FileInfo.RunFileVersion > 1.8f && Settings.EDSInterfacePresent; }

// Trimmed first, so a setting made only of blanks counts as missing.
bool EMailAvailable() { return !Trim(Settings.SMTPServerAddress).empty() && !Trim(Settings.SMTPAddressFrom).empty(); }

// Row 0 holds the headers, so a channel's number is also its row.
std::string& AcquisitionOptionsCell(int row, int column) {
    return AcquisitionOptions.Grid[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

// GetOptSetOptLoad and GetOptSave compare cells with "MAN" to get the choice back. A change of
// that text here must be made there too, or MAN backgrounds would be saved as off-peak.
std::string BackgroundText(std::int16_t type) { return type == 1 ? "MAN" : "Off Peak"; }

}  // namespace

const OptionCheckInfo& OptionCheckOf(int check) { return kChecks[check]; }

// Rebuilds the whole grid from the working sample and the editor's own parameter copy. Values put
// only into cells would be lost at the next call, so edits must go into ed.Current first.
void GetOptLoadList() {
    RunTimeGuard("GetOptLoadList", [] {
        AcquisitionOptionsEditor& ed = AcquisitionOptions;
        const SampleRecord& s = ed.OptWorkSample;
        const int rows = std::clamp<int>(s.ChannelCount, 0, MAXCHAN);
        // One extra row for the headers. Every cell starts empty, and the cells that do not apply
        // to a channel stay so.
        ed.Grid.assign(static_cast<std::size_t>(rows) + 1, std::vector<std::string>(kOptionGridColumns));
        static const char* const headers[kOptionGridColumns] = {"Channel", "Element", "Spectro", "Crystal",
                                                                "Order",   "Std Bgd", "Unk Bgd", "EDS"};
        for (int c = 0; c < kOptionGridColumns; ++c) AcquisitionOptionsCell(0, c) = headers[c];
        const CurrentParameterArrays& cur = ed.Current;
        for (int i = 1; i <= rows; ++i) {
            AcquisitionOptionsCell(i, 0) = StrNoBlank(i);
            AcquisitionOptionsCell(i, 1) = s.Symbol[i] + " " + s.Xray[i];
            // Analyzed channels come first and the others follow. With 5 analyzed of 7 channels,
            // rows 1 to 5 show spectrometer, crystal, order and backgrounds, and rows 6 and 7 only
            // the EDS choice.
            if (i <= s.AnalyzedChannelCount) {
                AcquisitionOptionsCell(i, 2) = StrNoBlank(static_cast<int>(s.Motor[i]));
                AcquisitionOptionsCell(i, 3) = s.Crystal[i];
                AcquisitionOptionsCell(i, 4) = StrNoBlank(static_cast<int>(cur.CurOrderNumber[i]));
                AcquisitionOptionsCell(i, 5) = BackgroundText(cur.CurStdBackgroundType[i]);
                AcquisitionOptionsCell(i, 6) = BackgroundText(cur.CurUnkBackgroundType[i]);
            } else {
                AcquisitionOptionsCell(i, 7) = cur.CurEDSWeightPercentsElementFlag[i] != 0 ? "Yes" : "No";
            }
        }
    });
}

void GetOptChangeOrder(int rule) {
    AcquisitionOptionsEditor& ed = AcquisitionOptions;
    ed.OptionAcquisitionOrder = rule;
    // The order rules write the program's order as well: it is kept as it
    // is until the window's save, and the editor takes the new order.
    const PerChannel<std::int16_t> programOrder = CurrentParameters.CurOrderNumber;
    // GetOptOrder works on CurrentParameters, so that array is lent to it and put back on both
    // ways out. A failure also leaves the editor's order as it was, since the copy is made only
    // after success.
    try {
        RunTimeGuard("GetOptChangeOrder", [&] { GetOptOrder(rule, ed.OptWorkSample); });
    } catch (const Abort&) {
        CurrentParameters.CurOrderNumber = programOrder;
        throw;
    }
    const SampleRecord& work = ed.OptWorkSample;
    // Must run before the program's order is restored on the next step, or the editor would take
    // the old order.
    for (int i = 1; i <= work.AnalyzedChannelCount && i <= MAXCHAN; ++i)
        ed.Current.CurOrderNumber[i] = CurrentParameters.CurOrderNumber[i];
    CurrentParameters.CurOrderNumber = programOrder;
    GetOptLoadList();
}

// Only motion 1 allows these two checks. Any other choice also clears them, and going back to 1
// enables them again but does not bring the ticks back.
void GetOptChangeMotion(int motion) {
    AcquisitionOptionsEditor& ed = AcquisitionOptions;
    ed.OptionAcquisitionMotion = motion;
    for (int c : {CheckSyncSpecMotionBeamBlank, CheckWavescanMeasureFaraday}) {
        ed.CheckEnabled[static_cast<std::size_t>(c)] = motion == 1;
        if (motion != 1) ed.Check[static_cast<std::size_t>(c)] = false;
    }
}

void GetOptLoad() {
    AcquisitionOptionsEditor& ed = AcquisitionOptions;
    RunTimeGuard("GetOptLoad", [&] {
        // A run without samples goes on with this reset record, which gives the grid its header
        // row alone if the reset leaves no channels.
        InitSample(ed.OptSample);
        if (SampleIndex.NumberOfSamples > 0) DataGetMDBSample(SampleIndex.NumberOfSamples, ed.OptSample);
        DataRun(1);
        DataCurrent(1, ed.OptSample);
        // Copied after DataRun and DataCurrent, so that the editor starts from what they leave in
        // CurrentParameters.
        ed.Current = CurrentParameters;
        ed.OptWorkSample = ed.OptSample;
        ed.OptChannel = 0;
        // Everything is enabled before the motion rule and the hardware tests below switch single
        // checks off; filled in later, it would undo them.
        ed.CheckEnabled.fill(true);
    });
    // Needs ed.Current and OptWorkSample in place, and builds the first grid as its last step.
    GetOptChangeOrder(RunOptions.AcquisitionOrderFlag);
    GetOptChangeMotion(RunOptions.AcquisitionMotionFlag);
    for (int c = 0; c < kOptionChecks; ++c) ed.Check[static_cast<std::size_t>(c)] = CheckGlobal(c);
    // An unavailable absorbed current or PHA check is disabled but keeps its value, so the save
    // writes the same value back.
    ed.CheckEnabled[CheckAbsorbedCurrentMeasure] = Settings.AbsorbedCurrentPresent;
    ed.CheckEnabled[CheckUseAutomatedPHAControl] = Settings.PHAHardwarePresent;
    ed.CheckEnabled[CheckAcquireEDSWeightPercents] = EDSAvailable();
    if (!EDSAvailable()) ed.Check[CheckAcquireEDSWeightPercents] = false;
    ed.CheckEnabled[CheckEmailNotificationOfErrors] = EMailAvailable();
    ed.TextSMTPAddressTo = Settings.SMTPAddressTo;
    ed.TextSMTPAddressToEnabled = EMailAvailable();
    // Any stored value other than 1 is shown as 0, and the save applies the same rule.
    ed.OptionExcelMethod = RunOptions.ExcelMethodOption == 1 ? 1 : 0;
    ed.AcquisitionOrderEnabled = !ed.OptWorkSample.CombinedConditionsFlag;
}

// OptChannel takes the row even when it is refused. A click on the header gives 0, which
// GetOptSetOptSave turns away by its own range test.
bool GetOptSetOptLoadElement(int row) {
    AcquisitionOptions.OptChannel = row;
    if (row < 1 || row > MAXCHAN || row > AcquisitionOptions.OptSample.ChannelCount) return false;
    GetOptSetOptLoad();
    return true;
}

void GetOptSetOptLoad() {
    RunTimeGuard("GetOptSetOptLoad", [] {
        AcquisitionOptionsEditor& ed = AcquisitionOptions;
        const SampleRecord& s = ed.OptWorkSample;
        const int row = ed.OptChannel;
        ed.FrameCaption = "Enter Acquisition Options For: " + s.Symbol[row] + " " + s.Xray[row];
        // Read from the grid's text, so the grid must be up to date. An empty cell, as on a
        // channel past the analyzed ones, becomes order 0.
        const auto order = TypedNumber(AcquisitionOptionsCell(row, 4));
        ed.TextOrderNumber = StrNoBlank(static_cast<int>(order ? std::lround(*order) : 0));
        ed.StdBackgroundMAN = AcquisitionOptionsCell(row, 5) == "MAN";
        ed.UnkBackgroundMAN = AcquisitionOptionsCell(row, 6) == "MAN";
        ed.CheckEDSWeightPercentsElement = AcquisitionOptionsCell(row, 7) == "Yes";
        ed.CheckEDSEnabled = EDSAvailable();
        // The order can be typed only under rule 3; under the others the box just shows the
        // number.
        ed.OrderNumberEnabled = ed.OptionAcquisitionOrder == 3;
        ed.LabelAcquisitionOrderEnabled = true;
        ed.BackgroundOptionsEnabled = true;
        ed.OffPeakOptionsEnabled = AcquisitionOptionsCell(row, 2) != "0";
        // The two kinds of channel exclude each other's options: a channel past the analyzed ones
        // loses order and backgrounds, an analyzed one loses the EDS box.
        if (row > s.AnalyzedChannelCount) {
            ed.OrderNumberEnabled = false;
            ed.LabelAcquisitionOrderEnabled = false;
            ed.BackgroundOptionsEnabled = false;
        } else {
            ed.CheckEDSEnabled = false;
        }
        // Comes last so that combined conditions lock the order number whatever the rule chosen
        // above.
        if (s.CombinedConditionsFlag) ed.OrderNumberEnabled = false;
    });
}

void GetOptSetOptSave() {
    constexpr std::string_view title = "GetOptSetOptSave";
    AcquisitionOptionsEditor& ed = AcquisitionOptions;
    const int c = ed.OptChannel;
    if (c < 1 || c > MAXCHAN) return;
    // A number the operator could type is refused unless it is an order; the
    // box shows the grid's order otherwise, which is kept as it is.
    std::optional<double> order;
    if (ed.OrderNumberEnabled)
        order = CheckedTypedNumber(title, quantity::kAcquisitionOrder.Box(kOrderNumberCaption), ed.TextOrderNumber);
    // The typed order has been checked by now, so a refused number leaves ed.Current unchanged.
    // Without an order the channel's present one stays.
    RunTimeGuard(title, [&] {
        CurrentParameterArrays& cur = ed.Current;
        if (order) cur.CurOrderNumber[c] = static_cast<std::int16_t>(std::lround(*order));
        cur.CurStdBackgroundType[c] = ed.StdBackgroundMAN ? 1 : 0;
        cur.CurUnkBackgroundType[c] = ed.UnkBackgroundMAN ? 1 : 0;
        // Yes is stored as -1 and No as 0; readers test for non-zero.
        cur.CurEDSWeightPercentsElementFlag[c] = ed.CheckEDSWeightPercentsElement ? -1 : 0;
    });
    // Carries the new values into the cells, from which GetOptSave takes them.
    GetOptLoadList();
}

// The order of the steps matters: checks that can refuse come first, then the save scope, then the
// globals, and the database last. A refusal in the first part leaves the dialog's values and the
// program's untouched.
void GetOptSave() {
    constexpr std::string_view title = "GetOptSave";
    AcquisitionOptionsEditor& ed = AcquisitionOptions;

    // The address goes into the headers of every error notice: it is checked
    // before any global takes the dialog's values.
    const std::string address = Trim(ed.TextSMTPAddressTo);
    const bool notify = ed.Check[CheckEmailNotificationOfErrors];
    // A filled address must be plain even with notification off, because it is stored either way.
    // A blank one is refused only with notification on, and neither test applies while the box is
    // disabled.
    if (ed.TextSMTPAddressToEnabled && !address.empty() && !IsPlainMailAddress(address))
        Fail(title, "E-Mail Address To Report Errors \"" + address +
                        "\" is not a plain e-mail address (one name@host, without blanks, line breaks or angle brackets)");
    if (ed.TextSMTPAddressToEnabled && address.empty() && notify) Fail(title, "E-mail notification address is blank");

    // Turning alternating acquisition off multiplies each unknown count by
    // its factor: the next sample, counting the current times, and every
    // pending setup must still be counted by the interface.
    const bool alternating = ed.Check[CheckUseAlternatingOnAndOffPeakAcquisition];
    // Checked only when the setting changes. The count times are put into a separate copy, so
    // OptSample keeps the values the window loaded.
    if (alternating != RunOptions.UseAlternatingOnAndOffPeakAcquisition) {
        auto next = std::make_unique<SampleRecord>(ed.OptSample);
        CurrentUpdateSample(CurrentUpdateMode::CountTimes, *next);
        CheckNextStartCounts(title, *next, alternating);
        CheckPendingSetupCounts(title, alternating);
    }

    // The run options, the current parameters and the sample are one save:
    // written together or, on a failure, none of them, with the program's
    // own values as they were.
    const SaveScope scope;
    // The order rules rework the editor's copy for the save: refused, it is
    // the copy the window loaded, for a second OK or a Cancel.
    SaveScopeHolds(ed.OptWorkSample);
    SampleRecord& work = ed.OptWorkSample;
    // Decided once here; it settles whether the stored sample is replaced and what the operator is
    // told at the end.
    const bool measured = work.DataRows > 0;
    std::int16_t row = 0;
    RunOptions.AcquisitionOrderFlag = static_cast<std::int16_t>(ed.OptionAcquisitionOrder);
    RunOptions.AcquisitionMotionFlag = static_cast<std::int16_t>(ed.OptionAcquisitionMotion);
    for (int c = 0; c < kOptionChecks; ++c) {
        // A disabled e-mail check leaves the flag as it was. The other checks are written back
        // whether enabled or not.
        if (c == CheckEmailNotificationOfErrors && !ed.CheckEnabled[static_cast<std::size_t>(c)]) continue;
        CheckGlobal(c) = ed.Check[static_cast<std::size_t>(c)];
    }
    RunOptions.ExcelMethodOption = ed.OptionExcelMethod == 1 ? 1 : 0;
    // A blank address does not erase the one already set.
    if (ed.TextSMTPAddressToEnabled && !address.empty()) Settings.SMTPAddressTo = address;

    RunTimeGuard(title, [&] {
        CurrentParameterArrays& cur = CurrentParameters;
        // Less one for the header row. Channels beyond the grid keep their current parameters.
        const int rows = static_cast<int>(ed.Grid.size()) - 1;
        for (int i = 1; i <= rows && i <= MAXCHAN; ++i) {
            // Empty cells give defaults: a channel past the analyzed ones gets order 0 and
            // off-peak backgrounds, an analyzed one gets no EDS weight percent.
            const auto order = TypedNumber(AcquisitionOptionsCell(i, 4));
            cur.CurOrderNumber[i] = static_cast<std::int16_t>(order ? std::lround(*order) : 0);
            cur.CurStdBackgroundType[i] = AcquisitionOptionsCell(i, 5) == "MAN" ? 1 : 0;
            cur.CurUnkBackgroundType[i] = AcquisitionOptionsCell(i, 6) == "MAN" ? 1 : 0;
            cur.CurEDSWeightPercentsElementFlag[i] = AcquisitionOptionsCell(i, 7) == "Yes" ? -1 : 0;
        }
        // The rules start from the orders in the grid, so these are copied into the sample before
        // GetOptOrder runs.
        for (int i = 1; i <= MAXCHAN; ++i) work.Order[i] = cur.CurOrderNumber[i];
        GetOptOrder(RunOptions.AcquisitionOrderFlag, work);
        // Only the first channel of a spectrometer can carry the volatile
        // calibration: the others are not counted at the start of a line.
        for (int i = 1; i <= work.AnalyzedChannelCount; ++i)
            if (work.Order[i] != 1) work.VolatileCorrectionUnks[i] = 0;
    });

    std::vector<SampleReplacement> samples;
    // Only a sample without data takes the new options. One with data is left out of `samples`, so
    // its stored record still describes how its lines were counted.
    if (!measured) {
        const CurrentParameterArrays& cur = CurrentParameters;
        for (int i = 1; i <= MAXCHAN; ++i) {
            work.Order[i] = cur.CurOrderNumber[i];
            // The sample's type picks the background: type 1 takes the standard choice, any other
            // type the unknown one.
            work.BackgroundType[i] = work.Types == 1 ? cur.CurStdBackgroundType[i] : cur.CurUnkBackgroundType[i];
            work.EDSWeightPercentsElementFlag[i] = cur.CurEDSWeightPercentsElementFlag[i] != 0;
        }
        work.EDSWeightPercentsFlags = RunOptions.AcquireEDSWeightPercentsFlag;
        // Row 0 means the sample is not in the run, for instance in an empty run; then only the
        // run and the current parameters are written.
        row = SampleGetRowOfSample(work);
        if (row != 0) samples.push_back({row, &work});
    }
    // One call for the whole write. The list may be empty, and it holds a pointer to `work`, which
    // must not go away before the call returns.
    DataReplaceSamples(samples, {DataRunWrite(), DataCurrentWrite(work)});

    if (measured) {
        // Raised after the write has succeeded, so a failed save does not announce changed
        // parameters to the next new sample.
        NewSample.CurrentParametersChangedFlag = true;
        if (const std::int16_t stored = SampleGetRowOfSample(work); stored != 0)
            IOWriteLog("GetOptSave: " + SampleGetString(stored) +
                       " has data; its acquisition order and backgrounds were kept");
        Operator().MsgBox("Sample specific new parameters will take effect on the next new sample that is started",
                          MsgBoxStyle::Information, title);
        return;
    }
    // From here on the sample had no data and, past this test, its new options are stored, so the
    // output below describes the sample as saved.
    if (row == 0) return;
    if (work.Types == 3) TypeWaveCounts(1, work);
    else TypeNewCounts(work);
}

}  // namespace tarvelin
