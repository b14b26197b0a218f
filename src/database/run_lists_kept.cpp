#include "database/run_lists_kept.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "base/empirical_values.h"
#include "base/files.h"
#include "base/kept_check.h"
#include "base/program_data.h"
#include "base/run_lists.h"
#include "database/empirical_factors.h"
#include "database/run_access.h"
#include "database/run_file.h"
#include "database/run_tables.h"
#include "database/samples.h"

namespace tarvelin {

namespace {

bool StandardsDatabaseThere() {
    std::error_code ec;
    return std::filesystem::is_regular_file(ProgramData.StandardDatabaseFile, ec);
}

// The reads of an open, in its order: the index and the standards its
// samples name, the stored standard list, their names in the standards
// database, the empirical values. Without standards, or without a standards
// database to name them from, the run's own names stand.
void ReadLists(bool logGaps) {
    DataGetMDBIndex(Files.RunFileName, logGaps);
    DataStandard(1);
    if (RunStandardList.NumberOfStandards > 0 && StandardsDatabaseThere()) DataLoadStandards();
    DataMACAPF(1, EmpiricalKind::MAC);
    DataMACAPF(1, EmpiricalKind::APF);
}

void ReadListsUnder(std::uint64_t count) {
    ReadLists(true);
    RunListsReadFrom = {Files.RunFileName, count};
}

// Under test: the kept lists against a read of the file now, the kept ones
// put back whatever the read does.
void CompareWithFresh(KeptComparison& c) {
    struct Kept {
        SampleIndexTable index = SampleIndex;
        RunStandardTable standards = RunStandardList;
        StandardIndexTable standardIndex = StandardIndex;
        EmpiricalValueLists empirical = EmpValues;
        RunListsSource from = RunListsReadFrom;
        ~Kept() {
            SampleIndex = std::move(index);
            RunStandardList = std::move(standards);
            StandardIndex = std::move(standardIndex);
            EmpValues = std::move(empirical);
            RunListsReadFrom = std::move(from);
        }
    } const kept;
    ReadLists(false);
    const SampleIndexTable& a = kept.index;
    const SampleIndexTable& b = SampleIndex;
    c.Compare("SampleIndex.NumberOfSamples", a.NumberOfSamples, b.NumberOfSamples);
    c.Compare("SampleIndex.NumberOfUnknowns", a.NumberOfUnknowns, b.NumberOfUnknowns);
    c.Compare("SampleIndex.NumberOfWavescans", a.NumberOfWavescans, b.NumberOfWavescans);
    c.Compare("SampleIndex.LastLineNumber", a.LastLineNumber, b.LastLineNumber);
    c.Compare("SampleIndex.SampleNumbers", a.SampleNumbers, b.SampleNumbers);
    c.Compare("SampleIndex.SampleTypes", a.SampleTypes, b.SampleTypes);
    c.Compare("SampleIndex.SampleSets", a.SampleSets, b.SampleSets);
    c.Compare("SampleIndex.SampleNames", a.SampleNames, b.SampleNames);
    c.Compare("SampleIndex.SampleDescriptions", a.SampleDescriptions, b.SampleDescriptions);
    c.Compare("SampleIndex.SampleDeletedFlags", a.SampleDeletedFlags, b.SampleDeletedFlags);
    const RunStandardTable& s = kept.standards;
    c.Compare("RunStandardList.NumberOfStandards", s.NumberOfStandards, RunStandardList.NumberOfStandards);
    c.Compare("RunStandardList.StandardNumbers", s.StandardNumbers, RunStandardList.StandardNumbers);
    c.Compare("RunStandardList.StandardNames", s.StandardNames, RunStandardList.StandardNames);
    c.Compare("RunStandardList.StandardDescriptions", s.StandardDescriptions, RunStandardList.StandardDescriptions);
    const EmpiricalValueLists& e = kept.empirical;
    const EmpiricalValueLists& f = EmpValues;
    c.Compare("EmpValues.EmpMACEmitters", e.EmpMACEmitters, f.EmpMACEmitters);
    c.Compare("EmpValues.EmpMACXrays", e.EmpMACXrays, f.EmpMACXrays);
    c.Compare("EmpValues.EmpMACAbsorbers", e.EmpMACAbsorbers, f.EmpMACAbsorbers);
    c.Compare("EmpValues.EmpMACValues", e.EmpMACValues, f.EmpMACValues);
    c.Compare("EmpValues.EmpMACStrings", e.EmpMACStrings, f.EmpMACStrings);
    c.Compare("EmpValues.EmpAPFEmitters", e.EmpAPFEmitters, f.EmpAPFEmitters);
    c.Compare("EmpValues.EmpAPFXrays", e.EmpAPFXrays, f.EmpAPFXrays);
    c.Compare("EmpValues.EmpAPFAbsorbers", e.EmpAPFAbsorbers, f.EmpAPFAbsorbers);
    c.Compare("EmpValues.EmpAPFValues", e.EmpAPFValues, f.EmpAPFValues);
    c.Compare("EmpValues.EmpAPFStrings", e.EmpAPFStrings, f.EmpAPFStrings);
}

}  // namespace

void DataReadRunLists() {
    RequireRunFile("DataReadRunLists");
    // Asked before the reads: a write made during them leaves another count.
    ReadListsUnder(RunFileChangeCount());
}

std::uint64_t DataRunListsCurrent() {
    if (Files.RunFileName.empty()) return 0;
    const std::uint64_t count = RunFileChangeCount();
    if (RunListsReadFrom == RunListsSource{Files.RunFileName, count}) {
        CheckKept("The run's sample index, standard list and empirical values", CompareWithFresh);
        return count;
    }
    ReadListsUnder(count);
    return count;
}

}  // namespace tarvelin
