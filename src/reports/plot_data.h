#pragma once
// The Plot! window's logic: its controls as state (so every procedure runs
// the same with or without the window on screen), the plot items built from
// the chosen samples' channels, and the gathering of the values of one output
// for the graph window, the printer or a data file.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "analysis/analysis_context.h"
#include "analysis/sample_lists.h"
#include "base/sample_record.h"
#include "base/typed_number.h"
#include "reports/export_common.h"
#include "reports/plot_graph_data.h"
#include "reports/plot_update.h"

namespace tarvelin {

// What an axis item plots. Gathering dispatches on this, never on the text.
enum class PlotQuantity {
    None,
    ElementalPercents, OxidePercents, AtomicPercents, FormulaAtoms,
    ElementalTotals, OxideTotals, AtomicTotals, FormulaTotals,
    LineNumbers, LineNumbersRelative, OnBeam, AbBeam, DateTime, ElapsedHours,
    StageX, StageY, StageZ, StageW, RelativeMicrons,
    DetectionLimits, PercentErrors, RawKRatios, OnPeakCounts, HiPeakCounts, LoPeakCounts, OnCounts, OffCounts,
    WavescanCounts, Spectrometer, Angstroms,
    RowNumber,
};

// One axis item: its text, its composite code (0 for items of no channel),
// what it plots and, for a channel item, the channel's key in the combined
// sample, by which the channel of each gathered sample is found.
struct PlotItem {
    std::string Text;
    int Code = 0;
    PlotQuantity Quantity = PlotQuantity::None;
    bool ChannelItem = false;
    std::string Symbol, Xray, Crystal;
    int Motor = 0;
};

// An axis list: single selection (X and middle) or extended (Y).
struct PlotAxisList {
    std::vector<PlotItem> Items;
    std::vector<bool> Selected;
    bool Enabled = true;

    void Clear();
    void Add(const PlotItem& item);
    // Single-selection lists: selects item `index` alone.
    void SelectOnly(int index);
    // The index of the first selected item; -1 when none.
    int FirstSelected() const;
    std::vector<int> SelectedIndexes() const;
};

// The graph types of the window's options 0..3 and their codes.
inline constexpr int kPlotGraphCodes[4] = {9, 6, 7, 21};

enum class PlotTarget { Plot = 0, File = 1, Printer = 2 };

// The controls of the Plot! window.
struct PlotControls {
    int SampleType = 1;  // 1 "Standards", 2 "Unknowns", 3 "Wavescans", 4 "Digitized"; 0 none chosen
    SampleListBox ListPlot;
    PlotTarget Target = PlotTarget::Plot;
    bool CheckIncludeDeletedPoints = false, CheckDataPointLabels = false, CheckASCIIFileColumnLabels = false,
         CheckRunInfo = false, CheckSampleNames = false, CheckSurferBASFile = false, CheckForceBlackandWhite = false,
         CheckOffPeakMarkerLabel = false;
    int GraphType = 1;  // "Scatter", "Line", "Lin-Log", "3-D"
    bool CheckAnalyzedOnly = false, CheckAverageOnly = false, CheckMinimumTotal = false;
    // Left alone, the stored minimum it was filled with, not its shown text.
    ShownNumber TextMinimumTotal;
    bool CheckErrorBars = false;
    int ErrorBarSpacing = 0;  // 0 "Plot All Bars", 1 "Plot Nth Bars"
    PlotAxisList ListXAxis, ListZAxis, ListYAxis;
    std::string LabelYAxis = "Y-Axis (multi-select)", LabelZAxis;
    // Enabled state by control name; a control not named is enabled.
    std::map<std::string, bool> Enabled;

    bool IsEnabled(const std::string& name) const;
    void Enable(const std::string& name, bool on) { Enabled[name] = on; }
};

// The window's settings that outlive it while the program runs.
struct PlotSettings {
    int GraphType = -1;  // until the first load takes the settings file's default
    float PlotMinimumTotal = 98;
    bool PlotErrorBarNth = false;
    int PlotXStageIndex = -1, PlotYStageIndex = -1;  // list indexes
    std::string PlotDataFileName;
    std::vector<bool> PlotPrintSelection;  // per row of the sample list
};

inline PlotSettings PlotSetup;

// The window's state and records, held apart from the widget so that an
// output keeps them alive when the window is closed meanwhile.
// The values the plot window takes (selected samples x their most lines x
// Y items), and the points one output gathers for a file or a printed graph.
inline constexpr long kPlotWindowValues = 6000;
inline constexpr std::size_t kPlotMaximumPoints = 32000;

struct PlotSession {
    PlotControls Controls;
    SampleRecord PlotSample;         // the combined sample; during an output the one gathered
    SampleRecord PlotScratchSample;  // each sample combined; the analysis's working standard
    AnalysisContext Context;         // the plot's analysis
    bool OutputRunning = false;
    bool ListsLoading = false;  // PlotLoadListAll walks the selected samples
    // While a walk over the run's samples runs, the window's events may run
    // beneath it: no other action of the window may start a second one.
    bool Walking() const { return OutputRunning || ListsLoading; }
    // Refreshes the window from the state after a procedure changed it.
    std::function<void()> Changed;
};

// Draws gathered values (PlotDoGraph): returns true when the window was left
// with Cancel; `changed` tells whether an off-peak of the wavescan channel
// moved. Installed by the graph window; tests install their own. Each setter
// returns the procedure it replaced.
using PlotGraphProcedure =
    std::function<bool(bool& changed, int code, bool labels, bool wavescan, int channel, int xAxisKind,
                       bool errorBars, const PlotGraphData& data, const SampleRecord& sample, PlotOffPeaks& offPeaks)>;
PlotGraphProcedure SetPlotGraphProcedure(PlotGraphProcedure procedure);

// What the layers above provide: the counter of a channel
// (RealTimeGetScalerNumber) and the storing of a sample's current off-peaks
// and wavescan limits (GetPeakSave).
using PlotScalerProcedure = std::int16_t (*)(std::int16_t chan, const SampleRecord& sample);
using PlotPeakSaveProcedure = void (*)(const SampleRecord& sample);
PlotScalerProcedure SetPlotScalerProcedure(PlotScalerProcedure procedure);
PlotPeakSaveProcedure SetPlotPeakSaveProcedure(PlotPeakSaveProcedure procedure);

// --- window actions
void PlotLoad(PlotSession& session);
void PlotTypeClick(PlotSession& session, int type);
void PlotTargetClick(PlotSession& session, PlotTarget target);
void PlotGraphTypeClick(PlotSession& session, int index);
// "ASCII File Column Labels", "Run Info" or "Sample Names" clicked.
void PlotFileOptionClick(PlotSession& session);
void SetXYStageIndex(PlotSession& session);
void PlotSelectAll(PlotSession& session);
// The output command: the graph, the printer or a file.
void PlotOutput(PlotSession& session);

// --- items
void PlotLoadListAll(PlotSession& session);
void PlotCombineSamples(const PlotControls& controls, const SampleRecord& sample, SampleRecord& combined);
void PlotLoadLists(PlotSession& session, int channelCount, const SampleRecord& combined);
void PlotAddItems(PlotControls& controls, const PlotItem& item);
int PlotCompositeSet(int chan, const SampleRecord& sample);
void PlotCompositeGet(int code, int& line, int& spectrometer, int& crystalIndex);
// The result kind of item `index` (1 elemental ... 7 percent errors, 0 none).
int PlotGetSelectedType(const PlotControls& controls, int index, std::string& text);
int PlotResultKind(PlotQuantity quantity);

// --- gathering
// The sample table of one output: per gathered sample its label and its first point.
struct PlotSampleRow {
    std::string Label;
    int FirstPoint = 0;
};

// The per-channel tables of the last analysed sample, for the error items.
struct PlotErrorTables {
    ChannelByLine<float> TotalCorrections{}, StdBetas{}, StdIntensities{};
    Grid2<float> DetectionLimits, AnalyticalSensitivities;
};

// The running distance and elapsed time of one output.
struct PlotRunningState {
    RelativePoint LastPoint;
    float DistanceStep = 0, Distance = 0;
    double LastTime = 0, TimeStep = 0;
    float Hours = 0;
};

void PlotGetData(int mode, int code, PlotSession& session);
void PlotGetPrintError(int code, PlotSession& session);
// The channel of `sample` that item `item` plots; 0 when none.
int PlotItemChannel(const PlotItem& item, const SampleRecord& sample);
double PlotGetSelectedData(const PlotItem& item, int line, const PlotRunningState& state,
                           const AnalysisRecord& analysis, const PlotErrorTables& tables,
                           const SampleRecord& sample);
double PlotGetErrorData(const PlotItem& item, int line, const AnalysisContext& context, const SampleRecord& sample);
void PlotGetRelativeHours(int line, double& lastTime, double& step, float& hours, const SampleRecord& sample);

// --- digitized samples
void PlotDigitizedUpdateList(PlotSession& session);
void PlotGetDigitizedData(int code, PlotSession& session);
double PlotGetSelectedDigitizedData(const PlotItem& item, int point, float x, float y, float z, float w);

}  // namespace tarvelin
