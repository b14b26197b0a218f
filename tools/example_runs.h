#pragma once
// The two example runs a new installation opens before it has measured
// anything: what the simulated instrument measures in each, as the generator
// sets it up and the check of the finished files reads it back.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tarvelin {
class ManualClock;
struct AcquireRecords;
struct SampleRecord;
}  // namespace tarvelin

namespace tarvelin::examples {

// One analysed element: its line, spectrometer (by label) and crystal, the
// standard it is calibrated on and its oxide formula (cations, oxygens).
struct ExampleElement {
    const char* symbol;
    const char* xray;
    const char* spectrometer;
    const char* crystal;
    int standard;
    int cations;
    int oxygens;
};

// An unknown and its make-up by symbol: oxide weight percents in an oxide
// run, element weight percents otherwise; an element not listed has none.
struct ExampleUnknown {
    const char* name;
    const char* description;
    std::vector<std::pair<std::string, float>> percents;
};

struct ExampleRun {
    const char* file;  // the name in the program folder
    const char* title;
    bool oxide;        // results as oxides, oxygen by stoichiometry
    std::vector<ExampleElement> elements;
    std::vector<int> standards;  // in the order they are measured
    std::vector<ExampleUnknown> unknowns;
};

inline constexpr int kLinesPerUnknown = 3;
// The simulator's random generator starts here, so each build writes the same
// counts.
inline constexpr unsigned kSeed = 20260101;

const std::vector<ExampleRun>& ExampleRuns();

// The element weight percents the simulator is given for `unknown`.
std::vector<std::pair<std::string, float>> GivenElementPercents(const ExampleRun& run, const ExampleUnknown& unknown);

// The operator's steps that set a run up as the example runs are, for the
// generator and for the checks that measure the same set-up afresh (a run
// open, the acquisition window's records installed):
// the run's standards added to it, through "Add Standards to Run";
void AddExampleStandards(const ExampleRun& run);
// the first sample's elements entered in the element editor: the elements
// the new sample brought along deleted, one Element Properties entry per
// element, each assigned its standard, then OK;
void EnterExampleElements(const ExampleRun& run);
// a new sample of the run (a standard by its number, or an unknown) into
// the acquisition window's working sample;
void NewExampleSample(std::int16_t type, std::int16_t standard, const std::string& name,
                      const std::string& description, SampleRecord& working);
// the acquisition window's timer: one tick each interval until nothing runs.
void TickExampleToEnd(AcquireRecords& records, ManualClock& clock);

}  // namespace tarvelin::examples
