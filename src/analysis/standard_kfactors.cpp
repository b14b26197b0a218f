#include "analysis/standard_kfactors.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/element_editor.h"
#include "base/channel_search.h"
#include "base/config_tables.h"
#include "base/errors.h"
#include "base/globals.h"
#include "base/log.h"
#include "base/program_data.h"
#include "base/repeated_work.h"
#include "base/run_lists.h"
#include "base/search.h"
#include "base/text.h"
#include "base/waits.h"
#include "base/key_bytes.h"
#include "base/kept_check.h"
#include "base/kept_record_fields.h"
#include "database/standards.h"
#include "physics/alpha_factors.h"
#include "physics/element_checks.h"
#include "physics/type_helpers.h"
#include "physics/zaf_iteration.h"
#include "physics/zaf_record.h"

namespace tarvelin {

namespace {

constexpr std::string_view kKfactorsCrLf = "\r\n";

int StandardPosition(int number) {
    const auto& list = RunStandardList;
    return IPOS2(list.NumberOfStandards, static_cast<std::int16_t>(number), list.StandardNumbers);
}

// The first of channels 1..count with `symbol`, 0 when none.
int ChannelOfSymbol(std::string_view symbol, const SampleRecord& s, int count) {
    for (int i = 1; i <= count; ++i)
        if (MiscStringsAreSame(s.Symbol[i], symbol)) return i;
    return 0;
}

int AtomicNumberOf(std::string_view symbol) {
    for (int z = 1; z <= MAXELM; ++z)
        if (MiscStringsAreSame(Tables.ElementSymbols[z], symbol)) return z;
    return 0;
}

// A fresh channel after the last one, or a warning titled `title` naming
// `what` when the record is full.
int AppendChannel(SampleRecord& s, std::string_view title, const std::string& what) {
    if (s.ChannelCount >= MAXCHAN) Fail(title, "Too many elements in " + what);
    const int n = ++s.ChannelCount;
    InitElement(n, s);
    return n;
}

// A specified channel of element `symbol` at the sample's conditions, with
// the element's default cations, oxygens and charge.
void AppendSpecified(SampleRecord& s, std::string_view symbol, std::string_view title, const std::string& what) {
    const int n = AppendChannel(s, title, what);
    s.TakeOffArray[n] = s.TakeOffs;
    s.KiloVoltsArray[n] = s.KiloVolts;
    s.Symbol[n] = std::string(symbol);
    s.Xray[n].clear();
    if (const int z = AtomicNumberOf(symbol); z > 0) {
        s.NumCat[n] = Tables.ElementCations[z];
        s.NumOxd[n] = Tables.ElementOxygens[z];
        s.AtomicCharge[n] = Tables.ElementCharges[z];
    }
}

std::string NotInRun(std::string_view kind, int number, int chan, const SampleRecord& s) {
    return std::string(kind) + Str(number) + ", the assigned standard for " + s.Symbol[chan] + " " + s.Xray[chan] +
           ", does not exist in this run. " + "Change the standard assignment or use the Add Standards to " +
           "Run menu under the Standard menu to add the standard to the run " + "and acquire data for it.";
}

// The part of a standard record's key that is the sample's: its channels.
std::string SampleChannelsKey(const SampleRecord& s) {
    std::string key;
    AppendKeyBytes(key, ProgramData.NotAnalyzedValue);
    AppendKeyBytes(key, s.ChannelCount);
    AppendKeyBytes(key, s.AnalyzedChannelCount);
    for (int i = 1; i <= s.ChannelCount; ++i) {
        AppendKeyBytes(key, s.TakeOffArray[i]);
        AppendKeyBytes(key, s.KiloVoltsArray[i]);
        AppendKeyBytes(key, s.DisableQuantFlag[i]);
        AppendKeyBytes(key, s.NumCat[i]);
        AppendKeyBytes(key, s.NumOxd[i]);
        AppendKeyBytes(key, s.AtomicCharge[i]);
        AppendKeyText(key, s.Symbol[i]);
        AppendKeyText(key, s.Xray[i]);
    }
    return key;
}

// How the standards are read, and the sample's part of their records' keys,
// taken once for all the standards of one sample's k-factors rather than
// once for each (the first looks at the file). The sample is only read while
// its k-factors are computed.
struct ReadTokenOfCall {
    static inline const ReadTokenOfCall* current = nullptr;
    std::optional<std::string> token;
    const SampleRecord* sample;
    std::string sampleKey;
    const ReadTokenOfCall* previous;
    explicit ReadTokenOfCall(const SampleRecord& s)
        : token(RepeatedWorkGeneration() != 0 ? StandardReadToken() : std::nullopt),
          sample(&s),
          sampleKey(token ? SampleChannelsKey(s) : std::string()),
          previous(current) {
        current = this;
    }
    ~ReadTokenOfCall() { current = previous; }
    ReadTokenOfCall(const ReadTokenOfCall&) = delete;
    ReadTokenOfCall& operator=(const ReadTokenOfCall&) = delete;
};

SampleRecord* WorkingStandardRecord(int number, const SampleRecord& s);

// Everything a sample's standard k-factors read besides the standards'
// records, which `call` names: the run's standards, the sample's standards
// and conditions, and the set-up the corrections start from. What they read
// of the analysis record on entry they only read when a recording says they
// cannot be replayed.
std::string SampleKfactorsKey(const SampleRecord& s, const ReadTokenOfCall& call) {
    std::string key = ZAFStdSetUpKey(ZAF);
    key += *call.token;
    key += call.sampleKey;
    AppendKeyBytes(key, RunOptions.CorrectionFlag);
    AppendKeyBytes(key, RunOptions.UseOxygenFromHalogensCorrection);
    AppendKeyBytes(key, s.TakeOffs);
    AppendKeyBytes(key, s.KiloVolts);
    const auto& list = RunStandardList;
    AppendKeyBytes(key, list.NumberOfStandards);
    for (int k = 1; k <= list.NumberOfStandards; ++k) AppendKeyBytes(key, list.StandardNumbers[k]);
    for (int i = 1; i <= s.AnalyzedChannelCount; ++i) {
        AppendKeyBytes(key, s.StdAssign[i]);
        for (int k = 1; k <= MAXINTF; ++k) AppendKeyBytes(key, s.IntfStd[k][i]);
        for (int j = 1; j <= MAXMAN; ++j) AppendKeyBytes(key, s.MANStdAssign[j][i]);
    }
    return key;
}

// What one sample's standard k-factors wrote, and the standard record they
// left, for the next sample of a batch that reads the same.
struct KeptSampleKfactors {
    StdCorrectionWrites Writes;
    std::unique_ptr<SampleRecord> Standard;  // null when they left it alone
};

// A batch's samples share a few sets of channels and conditions.
RepeatedWorkMemo<KeptSampleKfactors>& SampleKfactorsMemo() {
    static RepeatedWorkMemo<KeptSampleKfactors> kept(64);
    return kept;
}

// Corrects each standard the sample uses, assigned, interference and MAN
// standards, once; with `replayed`, only checks that they are in the run, as
// a replay of kept corrections wrote their results. Each write is added to
// `writes` when there is one. Gives the record the last correction worked on
// when that was a batch's working record rather than `standard`.
const SampleRecord* CalculateStandards(AnalysisRecord& a, const SampleRecord& s, SampleRecord& standard, bool replayed,
                                       StdCorrectionWrites* writes) {
    constexpr std::string_view title = "UpdateStdKfacs";
    const int method = RunOptions.CorrectionFlag;
    const bool alphaFactors = method >= 1 && method <= 3;
    // Computed in this call, by run standard index: a standard serving several
    // channels, or as assigned, interference and MAN standard at once, once.
    std::vector<bool> done(MAXSTD + 1, false);
    const SampleRecord* last = nullptr;
    auto calculate = [&](int position, int number) {
        if (replayed || done[position]) return;
        done[position] = true;
        SampleRecord* working = alphaFactors ? nullptr : WorkingStandardRecord(number, s);
        if (!working) {
            if (writes) writes->Replayable = false;
            UpdateCalculate(position, number, a, s, standard);
            last = nullptr;
            return;
        }
        const std::unique_ptr<AnalysisRecord> entry = KeptResultsChecked() ? std::make_unique<AnalysisRecord>(a) : nullptr;
        ZAFStdOwnRecord(position, a, s, *working, ZAF, writes);
        last = working;
        // Corrected again in place, the working record must be as a record
        // built and corrected afresh.
        CheckKept("The working record of a standard kept for a batch (StandardRecordKey)", [&](KeptComparison& c) {
            const auto fresh = std::make_unique<SampleRecord>();
            UpdateCalculateUpdateStandard(number, s, *fresh);
            ZAFStdOwnRecord(position, *entry, s, *fresh, ZAF, nullptr);
            c.Compare("analysis", a, *entry);
            c.Compare("standard", *working, *fresh);
        });
    };
    if (Flags.DebugMode) IOWriteLog("Calculating assigned standard K-factors...");
    for (int i = 1; i <= s.AnalyzedChannelCount; ++i) {
        const int number = s.StdAssign[i];
        if (number == 0)
            Fail(title, "No standard assigned for " + s.Symbol[i] + " in sample " + TypeLoadString(s) + ". " +
                            "Make sure that all elements are assigned a standard by first clicking the Standard " +
                            "Assignments button in the Analyze! window and confirming the default standard "
                            "assignments." +
                            std::string(kKfactorsCrLf) + std::string(kKfactorsCrLf) +
                            "Note also, that because new samples are created based on the last unknown sample, the " +
                            "samples selected for standard assignments should generally include the last unknown "
                            "sample.");
        const int position = StandardPosition(number);
        if (position == 0) Fail(title, NotInRun("Standard number ", number, i, s));
        calculate(position, number);
    }

    if (Flags.DebugMode) IOWriteLog("Calculating assigned interference standard K-factors...");
    for (int i = 1; i <= s.AnalyzedChannelCount; ++i) {
        for (int k = 1; k <= MAXINTF; ++k) {
            const int number = s.IntfStd[k][i];
            if (number <= 0) continue;
            const int position = StandardPosition(number);
            if (position == 0) Fail(title, NotInRun("Standard number ", number, i, s));
            calculate(position, number);
        }
        WalkDoEvents();
    }

    if (Flags.DebugMode) IOWriteLog("Calculating assigned MAN standard K-factors...");
    for (int i = 1; i <= s.AnalyzedChannelCount; ++i) {
        for (int j = 1; j <= MAXMAN; ++j) {
            const int number = s.MANStdAssign[j][i];
            if (number <= 0) continue;
            const int position = StandardPosition(number);
            if (position == 0)
                Fail(title, "MAN Standard number " + Str(number) + ", an assigned MAN standard for " + s.Symbol[i] +
                                " " + s.Xray[i] + ", does not exist in this run. " +
                                "Change the MAN standard assignments under the Analytical | MAN Fits menu, or use "
                                "the Add Standards to " +
                                "Run menu under the Standard menu to add the MAN standard to the run " +
                                "and acquire data for it.");
            calculate(position, number);
        }
        WalkDoEvents();
    }
    return last;
}

void StdKfacs(AnalysisRecord& a, SampleRecord& s, SampleRecord& standard) {
    constexpr std::string_view title = "UpdateStdKfacs";
    if (SampleIndex.NumberOfSamples == 0 || s.ChannelCount == 0) return;
    const ReadTokenOfCall readToken(s);
    const int method = RunOptions.CorrectionFlag;
    const bool alphaFactors = method >= 1 && method <= 3;
    // The debug log lines are written on every call, so nothing is replayed then.
    const std::optional<std::string> key = readToken.token && !alphaFactors && !Flags.DebugMode
                                               ? std::optional(SampleKfactorsKey(s, readToken))
                                               : std::nullopt;
    const KeptSampleKfactors* kept = key ? SampleKfactorsMemo().Find(*key) : nullptr;
    const bool checked = kept && KeptResultsChecked();
    const std::unique_ptr<AnalysisRecord> entryAnalysis = checked ? std::make_unique<AnalysisRecord>(a) : nullptr;
    const std::unique_ptr<SampleRecord> entryStandard = checked ? std::make_unique<SampleRecord>(standard) : nullptr;
    // Replayed at once, from the state the key was taken in: the checks below
    // pass as they did for the kept call, and events they let through change
    // nothing already written.
    if (kept) {
        kept->Writes.ApplyTo(a);
        if (kept->Standard) standard = *kept->Standard;
    }
    std::unique_ptr<StdCorrectionWrites> writes = key && !kept ? std::make_unique<StdCorrectionWrites>() : nullptr;
    const OutwardEvents events;
    const std::uint64_t generation = RepeatedWorkGeneration();
    const SampleRecord* last = CalculateStandards(a, s, standard, kept != nullptr, writes.get());
    // The caller's record ends as the last standard's, however it was corrected.
    if (last) standard = *last;
    if (writes && writes->Replayable && events.None() && RepeatedWorkGeneration() == generation) {
        writes->Finish(a);
        SampleKfactorsMemo().Keep(*key, {std::move(*writes), last ? std::make_unique<SampleRecord>(*last) : nullptr});
    }
    if (kept) {
        CheckKept("The standard k-factors of a sample (SampleKfactorsKey)", [&](KeptComparison& c) {
            if (const SampleRecord* freshLast = CalculateStandards(*entryAnalysis, s, *entryStandard, false, nullptr))
                *entryStandard = *freshLast;
            c.Compare("analysis", a, *entryAnalysis);
            c.Compare("standard", standard, *entryStandard);
        });
    }

    for (int i = 1; i <= s.AnalyzedChannelCount; ++i) {
        if (s.DisableQuantFlag[i]) continue;
        const int number = s.StdAssign[i];
        const int position = StandardPosition(number);
        if (a.StdPercents[position][i] < ProgramData.MinimumStdConcentration)
            Fail(title, "Insufficient assigned standard percent on " + s.Symbol[i] + " channel" + " in standard " +
                            Str(number) + " " + RunStandardList.StandardNames[position] + ". " +
                            "Try assigning a different standard to sample " + Str(static_cast<int>(s.Numbers)) + " " +
                            s.Names + " for the analysis " + "of " + s.Symbol[i] +
                            " using the Standard Assigments button in the ANALYZE! window.");
    }
}

// What the standard record built for `s` depends on besides the standard
// itself: the sample's channels and how the standard is read.
std::optional<std::string> StandardRecordKey(int number, const SampleRecord& s) {
    const ReadTokenOfCall* call = ReadTokenOfCall::current;
    std::optional<std::string> key = call ? call->token : StandardReadToken();
    if (!key) return std::nullopt;
    AppendKeyBytes(*key, number);
    if (call && call->sample == &s)
        *key += call->sampleKey;
    else
        *key += SampleChannelsKey(s);
    return key;
}

struct KeptStandardRecord {
    std::unique_ptr<SampleRecord> Record;
    // A copy the batch's standard corrections work on in place. The correction
    // fills the element data, which a second time gives the same again, and
    // sets the take-off and voltage of the specified channels from the sample
    // before it reads them: working on it again is working on a fresh copy,
    // without copying the whole record for every sample.
    std::unique_ptr<SampleRecord> Working;
};

RepeatedWorkMemo<KeptStandardRecord>& StandardRecordMemo() {
    static RepeatedWorkMemo<KeptStandardRecord> kept(256);
    return kept;
}

void BuildStandardRecord(int number, const SampleRecord& s, SampleRecord& std);

void CalculateUpdateStandard(int number, const SampleRecord& s, SampleRecord& std) {
    const std::optional<std::string> key =
        RepeatedWorkGeneration() != 0 ? StandardRecordKey(number, s) : std::nullopt;
    if (!key) {
        BuildStandardRecord(number, s, std);
        return;
    }
    if (const KeptStandardRecord* kept = StandardRecordMemo().Find(*key)) {
        std = *kept->Record;
        CheckKept("The standard record built for a sample (StandardRecordKey)", [&](KeptComparison& c) {
            const auto fresh = std::make_unique<SampleRecord>();
            BuildStandardRecord(number, s, *fresh);
            c.Compare("standard", std, *fresh);
        });
        return;
    }
    const OutwardEvents events;
    BuildStandardRecord(number, s, std);
    if (events.None()) StandardRecordMemo().Keep(*key, {std::make_unique<SampleRecord>(std), nullptr});
}

// The working record of the standard built for `s`, when one is kept; null
// when the record is not kept in this batch, or not yet (it is built then).
SampleRecord* WorkingStandardRecord(int number, const SampleRecord& s) {
    if (RepeatedWorkGeneration() == 0) return nullptr;
    const std::optional<std::string> key = StandardRecordKey(number, s);
    if (!key) return nullptr;
    KeptStandardRecord* kept = StandardRecordMemo().Find(*key);
    if (!kept) return nullptr;
    if (!kept->Working) kept->Working = std::make_unique<SampleRecord>(*kept->Record);
    return kept->Working.get();
}

void BuildStandardRecord(int number, const SampleRecord& s, SampleRecord& std) {
    constexpr std::string_view title = "UpdateCalculateUpdateStandard";
    StandardGetMDBStandard(static_cast<std::int16_t>(number), std);
    const int own = std.ChannelCount;
    for (int m = 1; m <= own; ++m) {
        if (const int i = ChannelOfSymbol(std.Symbol[m], s, s.ChannelCount); i > 0) {
            std.TakeOffArray[m] = s.TakeOffArray[i];
            std.KiloVoltsArray[m] = s.KiloVoltsArray[i];
        } else {
            std.Xray[m].clear();
        }
    }
    for (int m = 1; m <= own; ++m)
        for (int i = 1; i <= s.ChannelCount; ++i)
            if (MiscStringsAreSame(s.Symbol[i], std.Symbol[m]) && !s.DisableQuantFlag[i]) {
                std.Xray[m] = s.Xray[i];
                break;
            }

    const std::string what = "standard number " + Str(number);
    auto append = [&](int i) {
        const int n = AppendChannel(std, title, what);
        std.TakeOffArray[n] = s.TakeOffArray[i];
        std.KiloVoltsArray[n] = s.KiloVoltsArray[i];
        std.Symbol[n] = s.Symbol[i];
        std.Xray[n] = s.Xray[i];
        std.NumCat[n] = s.NumCat[i];
        std.NumOxd[n] = s.NumOxd[i];
        return n;
    };
    // Elements the standard does not contain are carried at a trace, so its
    // correction is computed for every line the sample measures.
    for (int i = 1; i <= s.AnalyzedChannelCount; ++i) {
        if (ChannelOfSymbol(s.Symbol[i], std, std.ChannelCount) > 0) continue;
        const int n = append(i);
        std.AtomicCharge[n] = s.AtomicCharge[i];
        std.ElmPercent[n] = ProgramData.NotAnalyzedValue;
        std.AnalyzedChannelCount = std.ChannelCount;
    }
    // A second line of an element gets a channel of its own at the same percent.
    for (int i = 1; i <= s.AnalyzedChannelCount; ++i) {
        if (IPOS10(s.Symbol[i], s.Xray[i], std) > 0) continue;
        const int earlier = ChannelOfSymbol(s.Symbol[i], std, std.ChannelCount);
        const int n = append(i);
        std.ElmPercent[n] = s.DisableQuantFlag[i] || earlier == 0 ? ProgramData.NotAnalyzedValue : std.ElmPercent[earlier];
    }
    GetElmSaveSampleOnly(std);
}

void StdElements(AnalysisRecord& a, SampleRecord& s, SampleRecord& standard) {
    constexpr std::string_view title = "UpdateStdElements";
    if (SampleIndex.NumberOfSamples == 0 || s.ChannelCount == 0) return;
    if (Flags.DebugMode) {
        IOWriteLog("");
        IOWriteLog("Checking for unanalyzed elements in standard sample...");
    }
    bool added = false;
    const bool isStandard = s.Types == 1;
    if (isStandard) {
        StandardGetMDBStandard(s.Numbers, standard);
        for (int m = 1; m <= standard.ChannelCount; ++m) {
            if (ChannelOfSymbol(standard.Symbol[m], s, s.ChannelCount) > 0) continue;
            if (!(standard.ElmPercent[m] > ProgramData.MinimumStandardPercent)) continue;
            AppendSpecified(s, standard.Symbol[m], title, "standard number " + Str(static_cast<int>(s.Numbers)));
            added = true;
        }
    }
    UpdateAddCalculatedOxygen(added, s);
    if (!isStandard) return;
    const int position = StandardPosition(s.Numbers);
    if (position == 0) return;
    for (int i = 1; i <= s.ChannelCount; ++i) {
        const int m = ChannelOfSymbol(s.Symbol[i], standard, standard.ChannelCount);
        a.StdPercents[position][i] = m > 0 ? standard.ElmPercent[m] : ProgramData.NotAnalyzedValue;
    }
}

}  // namespace

void UpdateStdKfacs(AnalysisRecord& analysis, SampleRecord& sample, SampleRecord& standard) {
    RunTimeGuard("UpdateStdKfacs", [&] { StdKfacs(analysis, sample, standard); });
}

void UpdateAllStdKfacs(AnalysisRecord& analysis, SampleRecord& sample, SampleRecord& standard) {
    RunTimeGuard("UpdateAllStdKfacs", [&] {
        IOWriteLog("Calculating All Standard K-factors...");
        const auto& list = RunStandardList;
        for (int k = 1; k <= list.NumberOfStandards; ++k) {
            IOWriteLog("Standard " + Str(static_cast<int>(list.StandardNumbers[k])) + " " + list.StandardNames[k]);
            UpdateCalculate(k, list.StandardNumbers[k], analysis, sample, standard);
        }
        const int method = RunOptions.CorrectionFlag;
        if (method >= 1 && method <= 3)
            IOWriteLog("Standard Beta-factors Calculated at " + Str(sample.TakeOffs) + " takeoff and " +
                       Str(sample.KiloVolts) + " keV");
        else
            IOWriteLog("Standard K-factors Calculated");
    });
}

void UpdateCalculate(int standardIndex, int standardNumber, AnalysisRecord& analysis, const SampleRecord& sample,
                     SampleRecord& standard) {
    UpdateCalculateUpdateStandard(standardNumber, sample, standard);
    const int method = RunOptions.CorrectionFlag;
    if (method >= 1 && method <= 3) {
        AFactorStd(standardIndex, analysis, sample, standard);
    } else {
        // The standard's correction works on a record of its own: the shared
        // record holds the sample's set-up, which must survive the standards.
        ZAFStdOwnRecord(standardIndex, analysis, sample, standard, ZAF);
    }
}

void UpdateCalculateUpdateStandard(int standardNumber, const SampleRecord& sample, SampleRecord& standard) {
    RunTimeGuard("UpdateCalculateUpdateStandard", [&] { CalculateUpdateStandard(standardNumber, sample, standard); });
}

void UpdateStdElements(AnalysisRecord& analysis, SampleRecord& sample, SampleRecord& standard) {
    RunTimeGuard("UpdateStdElements", [&] { StdElements(analysis, sample, standard); });
}

void UpdateAddCalculatedOxygen(bool& added, SampleRecord& sample) {
    RunTimeGuard("UpdateAddCalculatedOxygen", [&] {
        const std::string& oxygen = Tables.ElementSymbols[8];
        if (sample.OxideOrElementals == 1 && ChannelOfSymbol(oxygen, sample, sample.ChannelCount) == 0) {
            AppendSpecified(sample, oxygen, "UpdateAddCalculatedOxygen",
                            "sample number " + Str(static_cast<int>(sample.Numbers)));
            added = true;
        }
        if (added) {
            if (Flags.DebugMode) IOWriteLog("Elements added To element list, reloading sample arrays...");
            ElementGetData(sample);
        }
    });
}

}  // namespace tarvelin
