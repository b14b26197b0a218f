#include "database/run_lists_kept.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "base/empirical_values.h"
#include "base/file_stamp.h"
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

// The reads of an open of the run's file, in its order but for the names
// of the standards: the index and the standards its samples name, the
// stored standard list, the empirical values. Gives the standards the
// samples name; RunStandardList holds the file's list, named as the run
// names them.
RunStandardTable ReadRunFileLists(bool logGaps) {
    DataGetMDBIndex(Files.RunFileName, logGaps);
    RunStandardTable sampled = RunStandardList;
    DataStandard(1);
    DataMACAPF(1, EmpiricalKind::MAC);
    DataMACAPF(1, EmpiricalKind::APF);
    return sampled;
}

int ListPosition(const RunStandardTable& list, std::int16_t number) {
    return IPOS2(list.NumberOfStandards, number, list.StandardNumbers);
}

void AppendListed(RunStandardTable& list, const RunStandardTable& from, int i) {
    if (list.NumberOfStandards >= MAXSTD) Fail("DataReadRunLists", "Too many standards in " + Files.RunFileName);
    const int n = ++list.NumberOfStandards;
    list.StandardNumbers[n] = from.StandardNumbers[i];
    list.StandardNames[n] = from.StandardNames[i];
    list.StandardDescriptions[n] = from.StandardDescriptions[i];
}

// The run's standard list once the file gave `file` (of which the samples
// name `sampled`), the program's list being `own`, and the file having
// given `read` when last read: the program's list in its order (a file
// setup puts it in number order), less what another program removed since,
// with what the file gained since placed after the standard it follows in
// the file, as an open places it. A standard the program holds that the
// file held and holds no more was removed by another program; one the
// file holds that the program removed since stays removed, unless the
// file's samples name it (an open lists it). With no `read`, the program's
// list is all its own.
//
// A standard the program holds keeps its names; one new to it is named from
// the standards database's index, as an open names it, or, when the index
// lacks it, as the run names it: a read again that fails on it would stop
// every command of an unattended run until the run is opened again.
RunStandardTable MergedStandards(const RunStandardTable& file, const RunStandardTable& sampled,
                                 const RunStandardTable* read, const RunStandardTable& own) {
    const auto readHeld = [&](std::int16_t number) { return read && ListPosition(*read, number) > 0; };
    const auto kept = [&](std::int16_t number) { return ListPosition(file, number) > 0 || !readHeld(number); };
    // What the file gained, each after the standard it follows there (0:
    // first), of those the list keeps.
    RunStandardTable arrived;
    std::vector<std::int16_t> after;
    std::int16_t previous = 0;
    for (int i = 1; i <= file.NumberOfStandards; ++i) {
        const std::int16_t number = file.StandardNumbers[i];
        if (ListPosition(own, number) > 0) {
            previous = number;
        } else if (!readHeld(number) || ListPosition(sampled, number) > 0) {
            AppendListed(arrived, file, i);
            after.push_back(previous);
            previous = number;
        }
    }
    NameFromStandardIndex(arrived, true);

    RunStandardTable list;
    const auto followers = [&](std::int16_t number, const auto& self) -> void {
        for (int a = 1; a <= arrived.NumberOfStandards; ++a)
            if (after[static_cast<std::size_t>(a - 1)] == number) {
                AppendListed(list, arrived, a);
                self(arrived.StandardNumbers[a], self);
            }
    };
    followers(0, followers);
    for (int i = 1; i <= own.NumberOfStandards; ++i)
        if (kept(own.StandardNumbers[i])) {
            AppendListed(list, own, i);
            followers(own.StandardNumbers[i], followers);
        }
    return list;
}

// What the run's file gave as its standard list, told apart from a file
// put under its name since.
RunStandardListSource StandardListSource(const RunStandardTable& list) {
    const std::optional<FileStamp> stamp = StampOfFile(Files.RunFileName);
    if (!stamp) return {};
    return {Files.RunFileName, stamp->Device, stamp->Inode, list};
}

// The lists read again: the index and the empirical values as the file
// holds them, the standard list merged with the program's own changes.
void ReadAgain(bool logGaps) {
    const RunStandardTable own = RunStandardList;
    const RunStandardListSource before = RunStandardListReadFrom;
    const RunStandardTable sampled = ReadRunFileLists(logGaps);
    const RunStandardTable file = RunStandardList;
    RunStandardListReadFrom = StandardListSource(file);
    const bool same = !before.File.empty() && before.File == RunStandardListReadFrom.File &&
                      before.Device == RunStandardListReadFrom.Device && before.Inode == RunStandardListReadFrom.Inode;
    RunStandardList = MergedStandards(file, sampled, same ? &before.List : nullptr, own);
}

void ReadAtOpen(bool logGaps) {
    ReadRunFileLists(logGaps);
    RunStandardListReadFrom = StandardListSource(RunStandardList);
    DataLoadStandards();
}

// The lists and what a reading of them sets beside them, as one reading
// (or the program) left them.
struct Lists {
    SampleIndexTable index = SampleIndex;
    RunStandardTable standards = RunStandardList;
    EmpiricalValueLists empirical = EmpValues;
    StandardIndexTable standardIndex = StandardIndex;
    RunStandardListSource standardsFrom = RunStandardListReadFrom;
    RunListsSource from = RunListsReadFrom;

    void PutBack() {
        SampleIndex = std::move(index);
        RunStandardList = std::move(standards);
        EmpValues = std::move(empirical);
        StandardIndex = std::move(standardIndex);
        RunStandardListReadFrom = std::move(standardsFrom);
        RunListsReadFrom = std::move(from);
    }
};

// A failed read leaves every list as it was, and them not taken as read.
void ReadListsUnder(std::uint64_t count, void (*read)(bool)) {
    const auto before = std::make_unique<Lists>();
    try {
        read(true);
    } catch (...) {
        before->PutBack();
        RunListsReadFrom = {};
        throw;
    }
    RunListsReadFrom = {Files.RunFileName, count};
}

// Under test: a read of the file now, merged as a reading again merges it,
// the kept lists put back whatever the read does. The read shows the
// hourglass, as every read of the run does; it is made before the
// comparison, which tells what reaches the operator.
std::unique_ptr<Lists> FreshLists() {
    const auto kept = std::make_unique<Lists>();
    std::unique_ptr<Lists> fresh;
    try {
        ReadAgain(false);
        fresh = std::make_unique<Lists>();
    } catch (...) {
    }
    kept->PutBack();
    return fresh;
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
    const auto standards = [&](const std::string& name, const RunStandardTable& s, const RunStandardTable& t) {
        c.Compare(name + ".NumberOfStandards", s.NumberOfStandards, t.NumberOfStandards);
        c.Compare(name + ".StandardNumbers", s.StandardNumbers, t.StandardNumbers);
        c.Compare(name + ".StandardNames", s.StandardNames, t.StandardNames);
        c.Compare(name + ".StandardDescriptions", s.StandardDescriptions, t.StandardDescriptions);
    };
    standards("RunStandardList", kept.standards, fresh.standards);
    c.Compare("RunStandardListReadFrom.File", kept.standardsFrom.File, fresh.standardsFrom.File);
    standards("RunStandardListReadFrom.List", kept.standardsFrom.List, fresh.standardsFrom.List);
}

}  // namespace

void DataReadRunLists() {
    RequireRunFile("DataReadRunLists");
    // Asked before the reads: a write made during them leaves another count.
    ReadListsUnder(RunFileChangeCount(), ReadAtOpen);
}

std::uint64_t DataRunListsCurrent() {
    if (Files.RunFileName.empty()) return 0;
    const std::uint64_t count = RunFileChangeCount();
    if (RunListsReadFrom == RunListsSource{Files.RunFileName, count}) {
        if (KeptResultsChecked()) {
            const std::unique_ptr<Lists> fresh = FreshLists();
            CheckKept("The run's sample index, standard list and empirical values", [&](KeptComparison& c) {
                if (!fresh) return c.Differs("the fresh computation", "failed where the kept one did not");
                Compare(c, *std::make_unique<Lists>(), *fresh);
            });
        }
        return count;
    }
    ReadListsUnder(count, ReadAgain);
    return count;
}

}  // namespace tarvelin
