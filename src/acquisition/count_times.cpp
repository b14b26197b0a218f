#include "acquisition/count_times.h"

#include <cmath>
#include <memory>
#include <optional>

#include "acquisition/start_check.h"
#include "analysis/count_corrections.h"
#include "analysis/sample_counts_printout.h"
#include "analysis/wave_printouts.h"
#include "base/channel_search.h"
#include "base/errors.h"
#include "base/format_strings.h"
#include "base/number_format.h"
#include "base/operator.h"
#include "base/program_data.h"
#include "base/quantity_ranges.h"
#include "base/run_lists.h"
#include "base/settings.h"
#include "base/text.h"
#include "base/typed_number.h"
#include "database/count_time_limits.h"
#include "database/current_parameters.h"
#include "database/run_options.h"
#include "database/transactions.h"
#include "database/samples.h"

namespace tarvelin {

namespace {

constexpr int kFirstBoxColumn = 4;

// The boxes of the dialog as its refusals name them, and their quantities.
constexpr std::array<std::string_view, kCountTimeBoxes> kBoxCaptions = {
    kCountedBoxCaptions[CountedOnPeak], kCountedBoxCaptions[CountedHiPeak], kCountedBoxCaptions[CountedLoPeak],
    "Unknown maximum count", kCountFactorCaption, "Wave count time", "Peak count time", "Quick count time"};
// A time box holds what the configured interface counts: the start refuses
// any other.
QuantityRange BoxQuantity(int box) {
    switch (box) {
        case BoxUnknownMax: return quantity::kUnknownMaxCount;
        case BoxUnknownFactor: return quantity::kUnknownCountFactor;
        default: return CountTimeRange();
    }
}

std::string& CountTimesCell(int row, int column) {
    return CountTimes.Grid[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

std::string TimeText(float v) { return FormatNumber(v, Fmt8d2); }

// The working sample's times of each dialog box but the maximum count.
PerChannel<float> SampleRecord::*CountTimesMember(int box) {
    switch (box) {
        case BoxOnTime: return &SampleRecord::LastOnCountTime;
        case BoxHiTime: return &SampleRecord::LastHiCountTime;
        case BoxLoTime: return &SampleRecord::LastLoCountTime;
        case BoxUnknownFactor: return &SampleRecord::LastCountFactor;
        case BoxWaveTime: return &SampleRecord::LastWaveCountTime;
        case BoxPeakTime: return &SampleRecord::LastPeakCountTime;
        default: return &SampleRecord::LastQuickCountTime;
    }
}

double CountTimesStored(int row, int box) {
    const SampleRecord& s = CountTimes.TimeSample;
    if (box == BoxUnknownMax) return s.LastMaxCount[row];
    return (s.*CountTimesMember(box))[row];
}

// The value `text` stands for in grid cell `box` of `row`: the working
// sample's own while the text is the one its column writes for it, else what
// the text says, so that a time typed keeps the two decimals of its cell.
std::optional<double> CountTimesCellValue(int row, int box, const std::string& text) {
    const double stored = CountTimesStored(row, box);
    ShownNumber cell = ShownNumber::Of(stored, CountTimesCellText(box, stored));
    cell = text;
    return ShownValue(cell);
}

std::optional<double> CountTimesCellValue(int row, int box) {
    return CountTimesCellValue(row, box, CountTimesCell(row, kFirstBoxColumn + box));
}

// The numbers of one grid row, parsed as they are written into the sample.
struct RowTimes {
    float On = 0, Hi = 0, Lo = 0, Factor = 0, Wave = 0, Peak = 0, Quick = 0;
    std::int32_t MaxCount = 0;
};

std::optional<RowTimes> ParseRow(int row) {
    std::array<double, kCountTimeBoxes> v{};
    for (int b = 0; b < kCountTimeBoxes; ++b) {
        const auto n = CountTimesCellValue(row, b);
        if (!n || !std::isfinite(*n)) return std::nullopt;
        v[static_cast<std::size_t>(b)] = *n;
    }
    const double maxCount = std::round(v[BoxUnknownMax]);
    if (maxCount < -2147483648.0 || maxCount > 2147483647.0) return std::nullopt;
    RowTimes r;
    r.On = static_cast<float>(v[BoxOnTime]);
    r.Hi = static_cast<float>(v[BoxHiTime]);
    r.Lo = static_cast<float>(v[BoxLoTime]);
    r.MaxCount = static_cast<std::int32_t>(maxCount);
    r.Factor = static_cast<float>(v[BoxUnknownFactor]);
    r.Wave = static_cast<float>(v[BoxWaveTime]);
    r.Peak = static_cast<float>(v[BoxPeakTime]);
    r.Quick = static_cast<float>(v[BoxQuickTime]);
    return r;
}

void StoreRow(const RowTimes& r, int chan, SampleRecord& s) {
    s.LastOnCountTime[chan] = r.On;
    s.LastHiCountTime[chan] = r.Hi;
    s.LastLoCountTime[chan] = r.Lo;
    s.LastMaxCount[chan] = r.MaxCount;
    s.LastCountFactor[chan] = r.Factor;
    s.LastWaveCountTime[chan] = r.Wave;
    s.LastPeakCountTime[chan] = r.Peak;
    s.LastQuickCountTime[chan] = r.Quick;
}

// The cells the dialog's boxes give a grid row, every box the operator can
// edit checked: a refusal names the box and the element it was typed for
// (`whose`). A box the dialog disables is not what the save decides and
// never blocks it: what it shows is taken where its box holds it, else the
// cell stays as it is, and the activity that counts its time checks it.
std::array<std::string, kCountTimeBoxes> CheckedBoxes(const std::string& whose) {
    const CountTimesEditor& ed = CountTimes;
    std::array<std::string, kCountTimeBoxes> cells;
    for (int b = 0; b < kCountTimeBoxes; ++b) {
        const auto i = static_cast<std::size_t>(b);
        // A wavescan sample keeps its on- and off-peak times as they are.
        if (ed.TimeSample.Types == 3 && (b == BoxOnTime || b == BoxHiTime || b == BoxLoTime)) continue;
        const std::string caption = whose + std::string(kBoxCaptions[i]);
        TypedBox checked = CountTimeDialogBox(b);
        checked.Caption = caption;
        double v = 0;
        if (ed.Enabled[i]) {
            v = CheckedShownNumber("GetTimSetTimSave", checked, ed.Text[i], {}, MsgBoxStyle::Exclamation);
        } else {
            const auto shown = ShownValue(ed.Text[i]);
            if (!shown || !checked.Holds(*shown)) continue;
            v = *shown;
        }
        cells[i] = CountTimesCellText(b, v);
    }
    return cells;
}

// The rows as `cells` would leave them (a box left out keeps its cell) must
// hold what the next start of a standard and of an unknown counts. A
// wavescan's on- and off-peak boxes are not edited here.
void CheckCounted(const std::vector<int>& rows, const std::array<std::string, kCountTimeBoxes>& cells) {
    const CountTimesEditor& ed = CountTimes;
    // With the pre-scan on, a peak centre first scans each tunable channel
    // at a quarter of its peaking time: the box refuses what that scan
    // could not count, as the scan's start would.
    const std::string& peak = cells[BoxPeakTime];
    if (RunOptions.PeakCenterPreScanFlag && ed.Enabled[BoxPeakTime] && !peak.empty())
        for (const int row : rows) {
            const auto time = static_cast<float>(CountTimesCellValue(row, BoxPeakTime, peak).value_or(0));
            if (ed.TimeSample.Motor[row] > 0 && !PreScanCounts(time))
                Fail("GetTimSetTimSave", PreScanRefusalText(ed.TimeSample, row, time), MsgBoxStyle::Exclamation);
        }
    if (ed.TimeSample.Types == 3) return;
    auto candidate = std::make_unique<SampleRecord>(ed.TimeSample);
    for (const int row : rows) {
        const auto value = [&](int b) {
            const std::string& cell = cells[static_cast<std::size_t>(b)];
            return static_cast<float>(
                (cell.empty() ? CountTimesCellValue(row, b) : CountTimesCellValue(row, b, cell)).value_or(0));
        };
        candidate->LastOnCountTime[row] = value(BoxOnTime);
        candidate->LastHiCountTime[row] = value(BoxHiTime);
        candidate->LastLoCountTime[row] = value(BoxLoTime);
        candidate->LastCountFactor[row] = value(BoxUnknownFactor);
        CheckNextStartCounts("GetTimSetTimSave", *candidate, RunOptions.UseAlternatingOnAndOffPeakAcquisition, row,
                             row);
    }
}

// Writes checked cells into grid row `row`; a box left out keeps its cell.
void WriteRow(int row, const std::array<std::string, kCountTimeBoxes>& cells) {
    for (int b = 0; b < kCountTimeBoxes; ++b)
        if (!cells[static_cast<std::size_t>(b)].empty())
            CountTimesCell(row, kFirstBoxColumn + b) = cells[static_cast<std::size_t>(b)];
}

bool RowOfTheGrid(int row) { return row >= 1 && row <= CountTimes.TimeSample.AnalyzedChannelCount; }

}  // namespace

std::string CountTimesCellText(int box, double value) {
    // A sample stored without a maximum count counts to the default.
    if (box == BoxUnknownMax)
        return std::to_string(value > 0 ? static_cast<std::int32_t>(std::round(value)) : ProgramData.DefaultMaxCount);
    return TimeText(static_cast<float>(value));
}

TypedBox CountTimeDialogBox(int box) { return BoxQuantity(box).Box(kBoxCaptions[static_cast<std::size_t>(box)]); }

TypedBox BeamValueBox() {
    // The ranges the settings file is read in, so that what is stored here
    // is read again when the run is reopened.
    if (BeamCountTimeIsSeconds()) return quantity::kBeamCountTime.Box("Beam count time");
    return quantity::kBeamAverages.Box("Beam averages");
}

// The drift correction scales every count by the nominal beam: a negative
// one would turn the counts' sign. Any the beam reading holds is taken.
TypedBox NominalBeamBox() { return NominalBeamRange(ProgramData.FaradayCurrentUnits).Box("Nominal beam value"); }

bool BeamCountTimeIsSeconds() { return BeamCountTimeIsSeconds(Settings); }

void GetTimLoad() {
    RunTimeGuard("GetTimLoad", [] {
        CountTimesEditor& ed = CountTimes;
        SampleRecord sample;
        InitSample(sample);
        if (SampleIndex.NumberOfSamples > 0) DataGetMDBSample(SampleIndex.NumberOfSamples, sample);
        DataRun(1);
        DataCurrent(1, sample);
        ed.TimeSample = std::move(sample);
        ed.SelectedChannel = 0;
        ed.CheckUpdateSelectedElements = false;

        if (BeamCountTimeIsSeconds()) {
            ed.LabelFaradayCountTime = "Beam Count Time";
            ed.TextFaradayCountTime = ShownBoxNumber(Settings.FaradayCountTime, Fmt8d2);
        } else {
            ed.LabelFaradayCountTime = "Beam Averages";
            ed.TextFaradayCountTime = ShownBoxNumber(Settings.FaradayCountTime, Fmt8d0);
        }
        ed.LabelNominalBeam = "Nominal Beam (" + ProgramData.FaradayCurrentUnits + ")";
        ed.TextNominalBeam =
            ShownNumber::Of(ProgramData.NominalBeam, Trim(MiscAutoFormat(ProgramData.NominalBeam)));

        const SampleRecord& s = ed.TimeSample;
        const int n = s.AnalyzedChannelCount;
        ed.Grid.assign(static_cast<std::size_t>(n) + 1, std::vector<std::string>(kCountTimeGridColumns));
        ed.GridSelected.assign(static_cast<std::size_t>(n) + 1, false);
        static const char* const headers[kCountTimeGridColumns] = {
            "Channel", "Element", "Spectro", "Crystal", "On-Peak", "Hi-Peak",
            "Lo-Peak", "MaxCount", "Factor", "Wave", "Peak", "Quick"};
        for (int c = 0; c < kCountTimeGridColumns; ++c) CountTimesCell(0, c) = headers[c];
        for (int i = 1; i <= n; ++i) {
            CountTimesCell(i, 0) = StrNoBlank(i);
            CountTimesCell(i, 1) = s.Symbol[i] + " " + s.Xray[i];
            CountTimesCell(i, 2) = StrNoBlank(static_cast<int>(s.Motor[i]));
            CountTimesCell(i, 3) = s.Crystal[i];
            for (int b = 0; b < kCountTimeBoxes; ++b)
                CountTimesCell(i, kFirstBoxColumn + b) = CountTimesCellText(b, CountTimesStored(i, b));
        }
    });
    CountTimes.Estimate = TimeUpdate(CountTimes.TimeSample);
}

bool GetTimSetTimLoadElement(int row) {
    CountTimes.SelectedChannel = row;
    if (row <= 0 || row > CountTimes.TimeSample.AnalyzedChannelCount) return false;
    GetTimSetTimLoad();
    return true;
}

void GetTimSetTimLoad() {
    RunTimeGuard("GetTimSetTimLoad", [] {
        CountTimesEditor& ed = CountTimes;
        const SampleRecord& s = ed.TimeSample;
        const int row = ed.SelectedChannel;
        if (ed.CheckUpdateSelectedElements)
            ed.FrameCaption = "Enter Count Time Properties For Selected Elements";
        else
            ed.FrameCaption = "Enter Count Time Properties For: " + s.Symbol[row] + " " + s.Xray[row];
        for (int b = 0; b < kCountTimeBoxes; ++b) {
            const std::optional<double> v = CountTimesCellValue(row, b);
            ed.Text[static_cast<std::size_t>(b)] =
                v ? ShownNumber::Of(*v, CountTimesCellText(b, *v)) : ShownNumber(CountTimesCell(row, kFirstBoxColumn + b));
        }
        ed.Enabled.fill(true);
        auto off = [&](std::initializer_list<CountTimeBox> boxes) {
            for (CountTimeBox b : boxes) ed.Enabled[static_cast<std::size_t>(b)] = false;
        };
        if (s.Motor[row] == 0) off({BoxHiTime, BoxLoTime, BoxWaveTime, BoxPeakTime, BoxQuickTime});
        if (s.Types == 3) off({BoxOnTime, BoxHiTime, BoxLoTime, BoxUnknownMax, BoxUnknownFactor});
        else if (s.Types == 1) off({BoxWaveTime, BoxPeakTime, BoxQuickTime, BoxUnknownMax, BoxUnknownFactor});
        else off({BoxWaveTime, BoxPeakTime, BoxQuickTime});
    });
}

std::string GetTimSetTimRow() {
    const CountTimesEditor& ed = CountTimes;
    const int row = ed.SelectedChannel;
    if (ed.CheckUpdateSelectedElements || !RowOfTheGrid(row)) return {};
    return Trim(ed.TimeSample.Symbol[row] + " " + ed.TimeSample.Xray[row]);
}

void GetTimSetTimSave() {
    CountTimesEditor& ed = CountTimes;
    const int row = ed.SelectedChannel;
    if (!RowOfTheGrid(row)) return;
    const SampleRecord& s = ed.TimeSample;
    // Every box is checked before a cell changes.
    const auto cells = CheckedBoxes(Trim(s.Symbol[row] + " " + s.Xray[row]) + " ");
    CheckCounted({row}, cells);
    WriteRow(row, cells);
    GetTimSave2();
    ed.Estimate = TimeUpdate(ed.TimeSample);
}

void GetTimSetTimSaveAll() {
    CountTimesEditor& ed = CountTimes;
    if (!ed.CheckUpdateSelectedElements) {
        GetTimSetTimSave();
        return;
    }
    std::vector<int> rows;
    for (int row = 1; row <= ed.TimeSample.AnalyzedChannelCount; ++row)
        if (static_cast<std::size_t>(row) < ed.GridSelected.size() && ed.GridSelected[static_cast<std::size_t>(row)])
            rows.push_back(row);
    if (rows.empty()) return;
    // One check for every selected row: a refusal leaves every row as it was.
    const auto cells = CheckedBoxes("");
    CheckCounted(rows, cells);
    for (const int row : rows) {
        ed.SelectedChannel = row;
        WriteRow(row, cells);
    }
    GetTimSave2();
    ed.Estimate = TimeUpdate(ed.TimeSample);
}

void GetTimSave2() {
    RunTimeGuard("GetTimSave2", [] {
        CountTimesEditor& ed = CountTimes;
        for (int i = 1; i <= ed.TimeSample.AnalyzedChannelCount; ++i) {
            const auto r = ParseRow(i);
            if (!r) ThrowRunTimeError(kInvalidCall);
            StoreRow(*r, i, ed.TimeSample);
        }
    });
}

void GetTimSave() {
    constexpr std::string_view title = "GetTimSave";
    CountTimesEditor& ed = CountTimes;

    // Everything is checked before anything is stored, so a refusal leaves
    // the run as it was.
    const double beam =
        CheckedShownNumber(title, BeamValueBox(), ed.TextFaradayCountTime, {}, MsgBoxStyle::Information);
    const float nominal =
        CheckedShownSingle(title, NominalBeamBox(), ed.TextNominalBeam, {}, MsgBoxStyle::Information);
    const int n = ed.TimeSample.AnalyzedChannelCount;
    std::vector<RowTimes> rows(static_cast<std::size_t>(n) + 1);
    for (int i = 1; i <= n; ++i) {
        const auto r = ParseRow(i);
        if (!r) Fail(title, "Count times of channel " + std::to_string(i) + " are not numbers", MsgBoxStyle::Information);
        rows[static_cast<std::size_t>(i)] = *r;
    }
    if (ed.TimeSample.Types != 3) {
        auto candidate = std::make_unique<SampleRecord>(ed.TimeSample);
        for (int i = 1; i <= n; ++i) StoreRow(rows[static_cast<std::size_t>(i)], i, *candidate);
        CheckNextStartCounts(title, *candidate, RunOptions.UseAlternatingOnAndOffPeakAcquisition);
    }

    if (nominal == 0 && RunOptions.UseBeamDriftCorrectionFlag)
        Operator().MsgBox("Nominal Beam is zero. The program will be unable to perform a beam drfit correction",
                          MsgBoxStyle::Information, title);

    // The run options, the current parameters and the last sample are one
    // save: written together or, on a failure, none of them, with the
    // program's own values as they were.
    const SaveScope scope;
    // The editor's samples take the times for the save: refused, they are
    // as the window had them.
    SaveScopeHolds(ed.TimeSample);
    SaveScopeHolds(ed.TimeSample2);
    SampleRecord& work = ed.TimeSample;
    SampleRecord& stored = ed.TimeSample2;
    const std::int16_t last = SampleIndex.NumberOfSamples;
    Settings.FaradayCountTime = static_cast<float>(beam);
    ProgramData.NominalBeam = nominal;
    for (int i = 1; i <= n; ++i) StoreRow(rows[static_cast<std::size_t>(i)], i, work);
    CurrentParameterArrays& cur = CurrentParameters;
    for (int i = 1; i <= n; ++i) {
        cur.CurOnCountTime[i] = work.LastOnCountTime[i];
        cur.CurHiCountTime[i] = work.LastHiCountTime[i];
        cur.CurLoCountTime[i] = work.LastLoCountTime[i];
        cur.CurUnknownMaxCount[i] = work.LastMaxCount[i];
        cur.CurUnknownCountFactor[i] = work.LastCountFactor[i];
        cur.CurWaveCountTime[i] = work.LastWaveCountTime[i];
        cur.CurPeakCountTime[i] = work.LastPeakCountTime[i];
        cur.CurQuickCountTime[i] = work.LastQuickCountTime[i];
    }
    std::vector<SampleReplacement> samples;
    if (last > 0) {
        InitSample(stored);
        DataGetMDBSample(last, stored);
        for (int i = 1; i <= stored.AnalyzedChannelCount; ++i) {
            const int j = IPOS5(false, i, stored, work);
            if (j == 0) continue;
            stored.LastOnCountTime[i] = work.LastOnCountTime[j];
            stored.LastHiCountTime[i] = work.LastHiCountTime[j];
            stored.LastLoCountTime[i] = work.LastLoCountTime[j];
            stored.LastMaxCount[i] = work.LastMaxCount[j];
            stored.LastCountFactor[i] = work.LastCountFactor[j];
            stored.LastWaveCountTime[i] = work.LastWaveCountTime[j];
            stored.LastPeakCountTime[i] = work.LastPeakCountTime[j];
            stored.LastQuickCountTime[i] = work.LastQuickCountTime[j];
        }
        samples.push_back({last, &stored});
    }
    DataReplaceSamples(samples, {DataRunWrite(), DataCurrentWrite(work)});
    if (last <= 0) return;
    DataCorrectData(0, stored);
    if (stored.Types == 3) TypeWaveCounts(1, stored);
    else TypeNewCounts(stored);
}

}  // namespace tarvelin
