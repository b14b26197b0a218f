#pragma once
// The work of the MAN assignment window ("MAN Assignment and Fit"): every
// channel identity measured in the run at one take-off angle and voltage,
// the standards assigned to each as its MAN background standards, the order
// and absorption option of each fit, and the fit of one channel with its
// plot. The window shows and edits the state held here; the procedures work
// on it, so they run the same with or without the window on screen.
//
// Channels are the rows of the window's grid: channel k is analysed channel
// k of MANSample.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "analysis/analysis_context.h"
#include "base/sample_record.h"
#include "base/typed_number.h"

namespace tarvelin {

// What the window's plot shows: one set per standardisation column, all
// sharing the x values (Z-bars); a point of intensity 0 is missing.
struct MANPlotData {
    int Sets = 0, Points = 0;
    std::vector<float> X;                    // Points
    std::vector<std::vector<float>> Y;       // Sets x Points
    std::vector<std::vector<bool>> Missing;  // Sets x Points
    std::vector<std::string> PointLabels;    // the standard numbers
    std::vector<std::string> Legends;        // "Set  n" when there is more than one set
    std::string XTitle, YTitle;
    int FitOrder = 0;  // the least-squares curve the graph draws, 0 none
};

// The window's captions of the grid columns.
inline constexpr std::array<const char*, 7> kMANGridCaptions = {"Channel", "Element", "X-Ray", "Spectro",
                                                                 "Crystal", "Order",   "AbsCor"};

struct MANWindowState {
    MANWindowState() { InitSample(MANSample); }

    SampleRecord MANSample;
    AnalysisContext MANAnalysis;  // standard Z-bars and factors, and the MAN sets
    float MANTakeOff = 0, MANKiloVolts = 0;

    // The controls as the operator left them; a condition box left alone
    // gives back the condition it was filled with, not its shown text.
    ShownNumber TextTakeOff, TextKev;
    bool CheckContinuumAbsorption = false;
    bool CheckForceStraightLineFit = false;
    bool CheckPlotLastSetOnly = false;
    // ListCurrentStandards: one entry per run standard, in the run's order.
    std::vector<std::string> StandardItems;
    std::vector<std::int16_t> StandardNumbers;
    std::vector<bool> StandardSelected;
    // GridElementList: row 0 the captions, row k channel k.
    std::vector<std::array<std::string, 7>> GridRows;
    int GridRow = 0;  // the current row, 0 none

    std::string LabelFitCoefficients;
    std::array<float, 3> FitCoefficients{};  // of the fit shown, in full
    MANPlotData Plot;  // empty (no sets) when nothing is plotted
};

// Prepares the window: the run options, the run's standards in the list, the
// working conditions from the last standard or unknown (the run defaults
// when there is none). Failures raise a refusal.
void MANLoad(MANWindowState& w);

// Collects the channels at the window's conditions and loads their MAN
// assignments, default assignments where none exist, the standards' factors
// for these channels, the MAN intensities (UpdateGetMANStandards in `mode`)
// and the fit of the first channel.
void MANLoadAll(int mode, MANWindowState& w);

// Grid header, default assignments for channels that have none (one
// information box however many), and the grid rows.
void MANLoadNewElements(MANWindowState& w);

// Every run standard that lacks the channel's element or holds at most
// MaximumMANStandardPercent of it, up to 16; absorption option on; order by
// the number of standards.
void MANLoadDefaults(int channel, MANWindowState& w);

// The channel's grid row and the two check boxes of its options.
void MANLoadList(int channel, MANWindowState& w);

// Selects the channel's MAN standards in the standard list.
void MANSelectStandardList(int channel, MANWindowState& w);

// Stores the list's selection as the channel's MAN standards; true when the
// standards changed. A refused selection leaves the assignment as it was.
bool MANSaveAssigns(int channel, MANWindowState& w);

// The channel's fit text and plot.
void MANFitData(int channel, MANWindowState& w);

// The number of filled slots of the channel; an invalid channel throws Abort
// without a message.
int MANGetAssignCount(int channel, const MANWindowState& w);

void MANShowFit(int channel, MANWindowState& w);   // grid click
void MANUpdateFit(int channel, MANWindowState& w); // "Update Fit"
void MANDefault(int channel, MANWindowState& w);   // "Defaults"
// The conditions' boxes as "Re-Load >>" reads them.
TypedBox MANTakeOffBox();
TypedBox MANKiloVoltBox();
void MANReload(MANWindowState& w);                 // "Re-Load >>"
void MANSave(MANWindowState& w);                   // "OK"

// The text of a grid's "Order" cell.
std::string MANOrderText(int order);

}  // namespace tarvelin
