#pragma once
// The run-wide lists beside the records: the sample index of the open run,
// the run's standards, the index of the standards database, and the counting
// state of the instrument's counters and current readings.

#include <cstdint>
#include <string>

#include "base/one_based.h"

namespace tarvelin {

inline constexpr int MAXSAMPLE = 2000;     // sample rows of a run
inline constexpr int MAXINDEX = 1000;      // standards of the standards database
inline constexpr int MAXSCALERS = 9;       // counters
inline constexpr int MAXSTD = 48;          // standards of a run
// Data line numbers are unique in the run and stored as 16-bit integers; the
// acquisition gives no line a number above this.
inline constexpr int MAXLINENUMBER = 32000;

// Rows are the samples' Sample.RowOrder, 1 to NumberOfSamples, the highest
// stored row.
struct SampleIndexTable {
    Array1<std::int16_t, MAXSAMPLE> SampleNumbers{};
    Array1<std::int16_t, MAXSAMPLE> SampleTypes{};
    Array1<std::int16_t, MAXSAMPLE> SampleSets{};
    Array1<std::string, MAXSAMPLE> SampleNames{};
    Array1<std::string, MAXSAMPLE> SampleDescriptions{};
    Array1<bool, MAXSAMPLE> SampleDeletedFlags = AllDeleted();
    std::int16_t NumberOfSamples = 0;
    std::int16_t NumberOfUnknowns = 0;
    std::int16_t NumberOfWavescans = 0;
    std::int16_t LastLineNumber = 0;

    // Whether the row holds a sample: a row below NumberOfSamples that
    // another program removed holds none (type 0).
    bool HoldsSample(int row) const { return SampleTypes[row] >= 1 && SampleTypes[row] <= 3; }

    static Array1<bool, MAXSAMPLE> AllDeleted() {
        Array1<bool, MAXSAMPLE> a;
        a.fill(true);
        return a;
    }
    friend bool operator==(const SampleIndexTable&, const SampleIndexTable&) = default;
};

inline SampleIndexTable SampleIndex;

// The standards of the open run, in the order they were first met.
struct RunStandardTable {
    Array1<std::int16_t, MAXSTD> StandardNumbers{};
    Array1<std::string, MAXSTD> StandardNames{};
    Array1<std::string, MAXSTD> StandardDescriptions{};
    std::int16_t NumberOfStandards = 0;
    friend bool operator==(const RunStandardTable&, const RunStandardTable&) = default;
};

inline RunStandardTable RunStandardList;

// The file and its change count the sample index, the run's standard list
// and the run's empirical values were read together under; empty when they
// were not read so, or were changed or emptied since by anything but that
// reading. They are as the file holds them exactly while the file's change
// count is still this one.
struct RunListsSource {
    std::string File;
    std::uint64_t ChangeCount = 0;
    friend bool operator==(const RunListsSource&, const RunListsSource&) = default;
};

inline RunListsSource RunListsReadFrom;

// The run's standard list as its file gave it at the last reading of the
// lists together (the standards its samples name, then the stored list,
// named as the run names them). What the program added to or removed
// from its own list since is told against it, so that a reading again takes
// another program's edits of the stored list without losing the program's
// unsaved ones. It tells nothing of another file (another name, or another
// file put under the name: its device and inode), nor once the list was
// emptied (InitStandard): the list is then the program's own.
struct RunStandardListSource {
    std::string File;
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
    RunStandardTable List;
    friend bool operator==(const RunStandardListSource&, const RunStandardListSource&) = default;
};

inline RunStandardListSource RunStandardListReadFrom;

// The standards of the standards database, in the order the database gives them.
struct StandardIndexTable {
    Array1<std::int16_t, MAXINDEX> StandardIndexNumbers{};
    Array1<std::string, MAXINDEX> StandardIndexNames{};
    Array1<std::string, MAXINDEX> StandardIndexDescriptions{};
    std::int16_t StandardIndexCount = 0;
};

inline StandardIndexTable StandardIndex;

// The last readings of the counters and of the beam and absorbed currents.
struct CountingState {
    Array1<double, MAXSCALERS> ScalerCounts{};  // whole counts, exact to the 32-bit counters
    Array1<float, MAXSCALERS> ScalerCountTimes{};
    Array1<bool, MAXSCALERS> ScalerCountsRead = AllRead();
    // Beam and absorbed currents as currents (BeamCurrentOfReading), over
    // their times: a rate of 1 is 1 nA.
    float FaradayCurrent = 0;
    float FaradayTime = 0;
    bool FaradayIdle = true;
    bool FaradayDone = false;
    float AbsorbedCurrent = 0;
    float AbsorbedTime = 0;
    bool AbsorbedIdle = true;
    bool AbsorbedDone = false;

    static Array1<bool, MAXSCALERS> AllRead() {
        Array1<bool, MAXSCALERS> a;
        a.fill(true);
        return a;
    }
};

inline CountingState Counting;

// Empties the sample index of the open run (every row deleted, counts 0);
// the lists are then no longer those RunListsReadFrom read.
void InitSampleIndex();
// Empties RunStandardList, as InitSampleIndex the index, and forgets how
// the file gave it (RunStandardListReadFrom).
void InitStandard();
// Empties StandardIndex.
void InitStandardIndex();
// Resets the counting state: no counts, every counter read, no current reading started.
void InitRealTime();

}  // namespace tarvelin
