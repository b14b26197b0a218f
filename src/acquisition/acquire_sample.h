#pragma once
// Starting, saving and finishing a standard or unknown acquisition, and the
// acquisition window's commands that change the current sample's elements
// and conditions. The start refuses what cannot end in a stored line before
// it sends anything to the instrument; once it has touched the instrument, a
// failure ends through AcquireStop so the beam goes back to its idle state.

#include <cstdint>
#include <string>
#include <string_view>

#include "base/analysis_record.h"
#include "base/sample_record.h"
#include "instrument/demo/demo_intensities.h"

namespace tarvelin {

struct AcquireRecords;

// Starts the acquisition of the run's current (last) sample into `sample`.
// A refusal or failure is shown titled "AcquireStartSample" and raises a refusal.
void AcquireStartSample(AnalysisRecord& analysis, SampleRecord& sample, SampleRecord& standard);

// Appends line DataRows + 1 to the sample: its number, status, time and stage
// position. Motor 0 re-reads every motor position, another only that motor.
// A sample with 50 lines or a run at its last line number is refused
// (titled "AcquireSaveData", Abort).
void AcquireSaveData(std::int16_t motor, SampleRecord& sample);

// The tick that found every reading complete: saves and stores the line with
// its counts, reloads, corrects and prints the sample, stops the acquisition,
// analyses it when asked, returns the spectrometers to their peaks and beeps.
// A line that cannot be stored leaves no row and the counters as they were.
void AcquireFinishLine(AcquireRecords& records);

// The sample as a message names it: its row's text once it is in the run,
// else its name.
std::string AcquireSampleLabel(const SampleRecord& sample);

// Refuses a start that could not store its line: the sample's 50 lines, or a
// run whose line numbers would pass the last one after `lines` more lines.
void AcquireCheckLineRoom(const SampleRecord& sample, std::int16_t lines, std::string_view title);

// Refuses to measure a sample at conditions the instrument cannot be set to
// (a stored sample keeps whatever conditions were stored), naming the sample,
// the quantity, its value and its range, before anything is sent. Of a
// combined-conditions sample only the channels in `sent` are sent their own
// conditions; which those are the activity decides, so that by default none
// is checked here and the activity's start check (ActivityStartCheck) checks
// them. A sample made for the activity and not yet in the run is named as
// `named`, the sample whose conditions it took.
void AcquireCheckSendable(const SampleRecord& sample, std::string_view title, const PerChannel<bool>& sent = {},
                          std::string_view named = {});

// Refuses to measure a sample whose elements carry other conditions than the
// sample itself: its lines would be counted at one beam and read at another;
// and one the instrument cannot be set to (AcquireCheckSendable, which leaves
// a combined-conditions sample's channels to the start check).
void AcquireCheckConditions(const SampleRecord& sample, std::string_view title);

// The "Elements/Cations" and "Analytical Conditions" buttons.
void AcquireChangeElements(SampleRecord& sample);
void AcquireChangeConditions(SampleRecord& sample);

// The simulated intensities of a sample (the main program installs them):
// a standard's (`standardNumber` above 0) from its own composition in the
// standards database; otherwise from `composition` when one is given, else
// from a composition drawn afresh; the percents counted are left in
// `sample`.
using DemoCountsProcedure = void (*)(std::int16_t standardNumber, AnalysisRecord& analysis, SampleRecord& sample,
                                     SampleRecord& standard, const DemoComposition* composition);
DemoCountsProcedure SetDemoCountsProcedure(DemoCountsProcedure procedure);
// The one place that decides what the simulated instrument counts in an
// activity (acquisition, peak center, wavescan, rate meter, PHA scan, ...)
// on `held`, the run's sample at `row` (0: one the run does not hold),
// worked out into the record `counted` that the activity counts on (`held`
// itself, or a scratch copy): a standard always counts its own composition;
// an unknown or a wavescan the one composition drawn for it the first time
// anything counted it, which every later activity on it keeps, before its
// first line and after, as a continued sample keeps the one of the sample it
// continues; a sample the run does not hold a composition of its own.
// Nothing without an installed procedure.
void AcquireLoadDemoCounts(AnalysisRecord& analysis, SampleRecord& counted, SampleRecord& standard,
                           const SampleRecord& held, std::int16_t row);

}  // namespace tarvelin
