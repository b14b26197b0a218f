#include "database/current_parameters.h"

#include <type_traits>

#include "base/files.h"
#include "base/program_data.h"
#include "base/settings.h"
#include "base/text.h"
#include "database/file_info.h"
#include "database/run_access.h"
#include "database/transactions.h"
#include "database/save_take_back.h"
#include "database/stored_values.h"

namespace tarvelin {

namespace {

using C = CurrentParameterArrays;
using enum CurrentDefault;

const CurrentColumn kColumns[] = {
    {"CurOnCountTime", &C::CurOnCountTime, OnPeakTime},
    {"CurHiCountTime", &C::CurHiCountTime, OffPeakTime},
    {"CurLoCountTime", &C::CurLoCountTime, OffPeakTime},
    {"CurPeakCountTime", &C::CurPeakCountTime, PeakingTime},
    {"CurWaveCountTime", &C::CurWaveCountTime, WavescanTime},
    {"CurQuickCountTime", &C::CurQuickCountTime, QuickscanTime},
    {"CurUnknownCountFactor", &C::CurUnknownCountFactor, One},
    {"CurUnknownMaxCount", &C::CurUnknownMaxCount, MaxCount},
    {"CurOrderNumber", &C::CurOrderNumber, Zero},
    {"CurStdBackgroundType", &C::CurStdBackgroundType, Zero},
    {"CurUnkBackgroundType", &C::CurUnkBackgroundType, Zero},
    {"CurOnPeak", &C::CurOnPeak, Zero},
    {"CurHiPeak", &C::CurHiPeak, Zero},
    {"CurLoPeak", &C::CurLoPeak, Zero},
    {"CurDeadTime", &C::CurDeadTime, Zero},
    {"CurBaseline", &C::CurBaseline, Zero},
    {"CurWindow", &C::CurWindow, Zero},
    {"CurGain", &C::CurGain, Zero},
    {"CurBias", &C::CurBias, Zero},
    {"CurInteDiffMode", &C::CurInteDiffMode, Zero},
    {"CurWaveScanHiPeak", &C::CurWaveScanHiPeak, Zero},
    {"CurWaveScanLoPeak", &C::CurWaveScanLoPeak, Zero},
    {"CurWaveScanPoint", &C::CurWaveScanPoint, Zero},
    {"CurPeakScanHiPeak", &C::CurPeakScanHiPeak, Zero},
    {"CurPeakScanLoPeak", &C::CurPeakScanLoPeak, Zero},
    {"CurPeakScanPoint", &C::CurPeakScanPoint, Zero},
    {"CurPeakingStartSize", &C::CurPeakingStartSize, Zero},
    {"CurPeakingStopSize", &C::CurPeakingStopSize, Zero},
    {"CurMinimumPeakToBackground", &C::CurMinimumPeakToBackground, Zero},
    {"CurMinimumPeakCount", &C::CurMinimumPeakCount, Zero},
    {"CurMaximumPeakAttempt", &C::CurMaximumPeakAttempt, Zero},
    {"CurEDSWeightPercentsElementFlag", &C::CurEDSWeightPercentsElementFlag, Zero},
    {"CurDetectorSlitSize", &C::CurDetectorSlitSize, Zero},
    {"CurDetectorSlitPosition", &C::CurDetectorSlitPosition, Zero},
    {"CurDetectorMode", &C::CurDetectorMode, Zero},
    {"CurIntegratedIntensitiesUseIntegratedFlag", &C::CurIntegratedIntensitiesUseIntegratedFlag, Zero},
    {"CurIntegratedIntensitiesInitialStepSize", &C::CurIntegratedIntensitiesInitialStepSize, Zero},
    {"CurIntegratedIntensitiesMinimumStepSize", &C::CurIntegratedIntensitiesMinimumStepSize, Zero},
};

// "No maximum" for the unknown's count limit.
constexpr std::int32_t kNoMaximumCount = 100000000;
constexpr int kDetectorTextSize = 32;

bool InFile(std::string_view column) { return RunFileHasColumn(FileInfo.RunFileVersion, "Current", column); }

double DefaultValue(CurrentDefault d) {
    switch (d) {
        case OnPeakTime: return Settings.DefaultOnPeakCountTime;
        case OffPeakTime: return Settings.DefaultOffPeakCountTime;
        case PeakingTime: return Settings.DefaultPeakingCountTime;
        case WavescanTime: return Settings.DefaultWavescanCountTime;
        case QuickscanTime: return Settings.DefaultQuickscanCountTime;
        case One: return 1;
        case MaxCount: return ProgramData.DefaultMaxCount;
        case Zero: break;
    }
    return 0;
}

// Count times and the count factor may not be stored as 0 for an analysed
// channel: 0 there means "not set", which the default replaces.
bool ZeroMeansDefault(CurrentDefault d) { return d != Zero && d != MaxCount; }

template <class T>
void SetDefault(T& element, CurrentDefault d) {
    if constexpr (std::is_same_v<T, std::string>)
        element.clear();
    else
        element = static_cast<T>(DefaultValue(d));
}

// The criterion of a channel's identity: analysed channels by symbol, line,
// spectrometer and crystal, specified elements by symbol and "SP" alone.
struct ChannelKey {
    std::string Criterion;
    Params Values;
};

bool IsAnalysed(const SampleRecord& s, int chan) { return chan <= s.AnalyzedChannelCount; }

ChannelKey KeyOf(const SampleRecord& s, int chan) {
    if (IsAnalysed(s, chan))
        return {"CurSymbol = ? AND CurXray = ? AND CurMotor = ? AND CurCrystal = ?",
                {Trim(s.Symbol[chan]), Trim(s.Xray[chan]), static_cast<int>(s.Motor[chan]), Trim(s.Crystal[chan])}};
    return {"CurSymbol = ? AND CurXray = ?", {Trim(s.Symbol[chan]), "SP"}};
}

void LoadCurrentParameters(Database& db, const SampleRecord& sample, CurrentParameterArrays& cur) {
    // A record whose spectrometer cannot be read is no channel's: passed
    // over, its channel would take the defaults without a word.
    RefuseUnreadableKeys(db, "Current", "CurMotor");
    Recordset rs = db.OpenTable("Current");
    for (int chan = 1; chan <= sample.ChannelCount; ++chan) {
        for (const CurrentColumn& c : kColumns)
            std::visit([&](auto array) { SetDefault((cur.*array)[chan], c.Default); }, c.Array);
        const ChannelKey key = KeyOf(sample, chan);
        rs.FindFirst(key.Criterion, key.Values);
        if (rs.NoMatch()) continue;
        for (const CurrentColumn& c : kColumns) {
            if (!InFile(c.Column)) continue;
            std::visit(
                [&](auto array) {
                    auto& element = (cur.*array)[chan];
                    using T = std::remove_reference_t<decltype(element)>;
                    if constexpr (std::is_same_v<T, float>)
                        element = rs.Single(c.Column);
                    else if constexpr (std::is_same_v<T, std::int32_t>)
                        element = rs.Long(c.Column);
                    else if constexpr (std::is_same_v<T, std::int16_t>)
                        element = rs.Integer(c.Column);
                    else
                        element = rs.Text(c.Column);
                },
                c.Array);
        }
        if (cur.CurUnknownMaxCount[chan] == 0) cur.CurUnknownMaxCount[chan] = kNoMaximumCount;
        // A fixed spectrometer or a specified element has no off-peak positions.
        if (sample.Motor[chan] == 0) {
            cur.CurStdBackgroundType[chan] = 1;
            cur.CurUnkBackgroundType[chan] = 1;
        }
    }
}

// Writes the rows inside the caller's transaction.
void Write(Database& db, const SampleRecord& sample, CurrentParameterArrays& cur) {
    for (int chan = 1; chan <= sample.ChannelCount; ++chan) {
        const ChannelKey key = KeyOf(sample, chan);
        db.Execute("DELETE FROM Current WHERE " + key.Criterion, key.Values);
    }
    Recordset rs = db.OpenTable("Current");
    for (int chan = 1; chan <= sample.ChannelCount; ++chan) {
        if (IsAnalysed(sample, chan))
            for (const CurrentColumn& c : kColumns)
                if (ZeroMeansDefault(c.Default))
                    std::visit(
                        [&](auto array) {
                            auto& element = (cur.*array)[chan];
                            using T = std::remove_reference_t<decltype(element)>;
                            if constexpr (!std::is_same_v<T, std::string>)
                                if (element == 0) SetDefault(element, c.Default);
                        },
                        c.Array);
        if (InFile("CurUnknownMaxCount") && cur.CurUnknownMaxCount[chan] == 0)
            cur.CurUnknownMaxCount[chan] = kNoMaximumCount;

        rs.AddNew();
        rs.Set("CurSymbol", CutText(sample.Symbol[chan], 2));
        rs.Set("CurXray", IsAnalysed(sample, chan) ? CutText(sample.Xray[chan], 2) : std::string("SP"));
        rs.Set("CurMotor", static_cast<int>(sample.Motor[chan]));
        rs.Set("CurCrystal", CutText(sample.Crystal[chan], 12));
        for (const CurrentColumn& c : kColumns) {
            if (!InFile(c.Column)) continue;
            std::visit(
                [&](auto array) {
                    const auto& element = (cur.*array)[chan];
                    using T = std::remove_cvref_t<decltype(element)>;
                    if constexpr (std::is_same_v<T, std::string>)
                        rs.Set(c.Column, CutText(element, kDetectorTextSize));
                    else if constexpr (std::is_same_v<T, float>)
                        rs.Set(c.Column, element);
                    else
                        rs.Set(c.Column, static_cast<std::int64_t>(element));
                },
                c.Array);
        }
        rs.Update();
    }
}

void SaveCurrentParameters(Database& db, const SampleRecord& sample, CurrentParameterArrays& cur) {
    TransactionGuard tx("DataCurrent", Files.RunFileName);
    Write(db, sample, cur);
    tx.Commit();
}

// After a refused write the program holds what the run holds: the arrays of
// the sample's channels are read again from the file the write left as it
// was. A read that fails too leaves them as they are.
void TakeBack(Database& db, const SampleRecord& sample) {
    try {
        CurrentParameterArrays loaded = CurrentParameters;
        LoadCurrentParameters(db, sample, loaded);
        CurrentParameters = std::move(loaded);
    } catch (...) {
    }
}

}  // namespace

std::span<const CurrentColumn> CurrentColumns() { return kColumns; }

RunFileWrite DataCurrentWrite(const SampleRecord& sample) {
    return {"DataCurrent", [&sample](Database& db) {
                if (SaveTakingBack()) return TakeBack(db, sample);
                Write(db, sample, CurrentParameters);
            }};
}

void DataCurrent(std::int16_t mode, const SampleRecord& sample) {
    static constexpr std::string_view title = "DataCurrent";
    RequireRunFile(title);
    if (mode == 1) {
        CurrentParameterArrays loaded = CurrentParameters;
        WithRunDatabase(title, [&](Database& db) { LoadCurrentParameters(db, sample, loaded); });
        CurrentParameters = std::move(loaded);
        return;
    }
    WithRunDatabase(title, [&](Database& db) {
        if (mode != 2) return;
        try {
            SaveCurrentParameters(db, sample, CurrentParameters);
        } catch (...) {
            // An open save scope has put the program's values back.
            if (!SaveScopeOpen()) TakeBack(db, sample);
            throw;
        }
    });
}

}  // namespace tarvelin
