#include "database/run_lists_kept.h"

#include <filesystem>
#include <optional>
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
#include "base/search.h"
#include "base/errors.h"

namespace tarvelin {

namespace {

// The reads of an open, in its order: the index and the standards its
// samples name, the stored standard list, their names in the standards
// database, the empirical values.
void ReadLists(bool logGaps) {
    DataGetMDBIndex(Files.RunFileName, logGaps);
    DataStandard(1);
    DataLoadStandards();
    DataMACAPF(1, EmpiricalKind::MAC);
    DataMACAPF(1, EmpiricalKind::APF);
}

// The index and the empirical values read again. The standard list is the
// program's own (standards added to it are stored with the run's next
// save): it keeps its entries and gains each standard a sample of the file
// names that it lacks.
void ReadAgain(bool logGaps) {
    const RunStandardTable listed = RunStandardList;
    DataGetMDBIndex(Files.RunFileName, logGaps);
    RunStandardTable& list = RunStandardList;
    const RunStandardTable sampled = list;
    list = listed;
    for (int i = 1; i <= sampled.NumberOfStandards; ++i) {
        if (IPOS2(list.NumberOfStandards, sampled.StandardNumbers[i], list.StandardNumbers) > 0) continue;
        if (list.NumberOfStandards >= MAXSTD) Fail("DataReadRunLists", "Too many standards in " + Files.RunFileName);
        const int n = ++list.NumberOfStandards;
        list.StandardNumbers[n] = sampled.StandardNumbers[i];
        list.StandardNames[n] = sampled.StandardNames[i];
        list.StandardDescriptions[n] = sampled.StandardDescriptions[i];
    }
    DataMACAPF(1, EmpiricalKind::MAC);
    DataMACAPF(1, EmpiricalKind::APF);
}

void ReadListsUnder(std::uint64_t count, void (*read)(bool)) {
    read(true);
    RunListsReadFrom = {Files.RunFileName, count};
}

// The lists as one reading gives them.
struct Lists {
    SampleIndexTable index = SampleIndex;
    RunStandardTable standards = RunStandardList;
    EmpiricalValueLists empirical = EmpValues;
};

// Under test: a read of the file now, the kept lists put back whatever the
// read does. The read shows the hourglass, as every read of the run does;
// it is made before the comparison, which tells what reaches the operator.
std::optional<Lists> FreshLists() {
    struct Kept {
        Lists lists;
        StandardIndexTable standardIndex = StandardIndex;
        RunListsSource from = RunListsReadFrom;
        ~Kept() {
            SampleIndex = std::move(lists.index);
            RunStandardList = std::move(lists.standards);
            EmpValues = std::move(lists.empirical);
            StandardIndex = std::move(standardIndex);
            RunListsReadFrom = std::move(from);
        }
    } const kept;
    try {
        ReadAgain(false);
    } catch (...) {
        return std::nullopt;
    }
    return Lists{};
}

void Compare(KeptComparison& c, const Lists& kept, const Lists& fresh) {
    const SampleIndexTable& a = kept.index;
    const SampleIndexTable& b = fresh.index;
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
    const EmpiricalValueLists& e = kept.empirical;
    const EmpiricalValueLists& f = fresh.empirical;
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
    ReadListsUnder(RunFileChangeCount(), ReadLists);
}

std::uint64_t DataRunListsCurrent() {
    if (Files.RunFileName.empty()) return 0;
    const std::uint64_t count = RunFileChangeCount();
    if (RunListsReadFrom == RunListsSource{Files.RunFileName, count}) {
        if (KeptResultsChecked()) {
            const std::optional<Lists> fresh = FreshLists();
            CheckKept("The run's sample index, standard list and empirical values", [&](KeptComparison& c) {
                if (!fresh) return c.Differs("the fresh computation", "failed where the kept one did not");
                Compare(c, Lists{}, *fresh);
            });
        }
        return count;
    }
    ReadListsUnder(count, ReadAgain);
    return count;
}

}  // namespace tarvelin
