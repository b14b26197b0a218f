/*
 * Moves the acquisition parameters between the global CurrentParameters and table Current of the
 * run file, one row per channel identity. Both directions are driven by kColumns, which ties each
 * column to its array and default, and both find a channel's rows through KeyOf. A load fills a
 * copy that replaces the global only once it is complete. A save deletes the old rows and adds new
 * ones in one transaction, and a refused save leads to the arrays being read again from the file.
 * DataCurrent does this on its own, while DataCurrentWrite lends the same write to a larger save.
 */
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

// An array without an entry here is neither loaded nor saved. The third value does double duty: it
// fills channels that have no row, and through ZeroMeansDefault it decides whether a 0 is replaced
// when saving.
const CurrentColumn kColumns[] = {
    {"CurOnCountTime", &C::CurOnCountTime, CurrentDefault::OnPeakTime},
    {"CurHiCountTime", &C::CurHiCountTime, CurrentDefault::OffPeakTime},
    {"CurLoCountTime", &C::CurLoCountTime, CurrentDefault::OffPeakTime},
    {"CurPeakCountTime", &C::CurPeakCountTime, CurrentDefault::PeakingTime},
    {"CurWaveCountTime", &C::CurWaveCountTime, CurrentDefault::WavescanTime},
    {"CurQuickCountTime", &C::CurQuickCountTime, CurrentDefault::QuickscanTime},
    {"CurUnknownCountFactor", &C::CurUnknownCountFactor, CurrentDefault::One},
    {"CurUnknownMaxCount", &C::CurUnknownMaxCount, CurrentDefault::MaxCount},
    {"CurOrderNumber", &C::CurOrderNumber, CurrentDefault::Zero},
    {"CurStdBackgroundType", &C::CurStdBackgroundType, CurrentDefault::Zero},
    {"CurUnkBackgroundType", &C::CurUnkBackgroundType, CurrentDefault::Zero},
    {"CurOnPeak", &C::CurOnPeak, CurrentDefault::Zero},
    {"CurHiPeak", &C::CurHiPeak, CurrentDefault::Zero},
    {"CurLoPeak", &C::CurLoPeak, CurrentDefault::Zero},
    {"CurDeadTime", &C::CurDeadTime, CurrentDefault::Zero},
    {"CurBaseline", &C::CurBaseline, CurrentDefault::Zero},
    {"CurWindow", &C::CurWindow, CurrentDefault::Zero},
    {"CurGain", &C::CurGain, CurrentDefault::Zero},
    {"CurBias", &C::CurBias, CurrentDefault::Zero},
    {"CurInteDiffMode", &C::CurInteDiffMode, CurrentDefault::Zero},
    {"CurWaveScanHiPeak", &C::CurWaveScanHiPeak, CurrentDefault::Zero},
    {"CurWaveScanLoPeak", &C::CurWaveScanLoPeak, CurrentDefault::Zero},
    {"CurWaveScanPoint", &C::CurWaveScanPoint, CurrentDefault::Zero},
    {"CurPeakScanHiPeak", &C::CurPeakScanHiPeak, CurrentDefault::Zero},
    {"CurPeakScanLoPeak", &C::CurPeakScanLoPeak, CurrentDefault::Zero},
    {"CurPeakScanPoint", &C::CurPeakScanPoint, CurrentDefault::Zero},
    {"CurPeakingStartSize", &C::CurPeakingStartSize, CurrentDefault::Zero},
    {"CurPeakingStopSize", &C::CurPeakingStopSize, CurrentDefault::Zero},
    {"CurMinimumPeakToBackground", &C::CurMinimumPeakToBackground, CurrentDefault::Zero},
    {"CurMinimumPeakCount", &C::CurMinimumPeakCount, CurrentDefault::Zero},
    {"CurMaximumPeakAttempt", &C::CurMaximumPeakAttempt, CurrentDefault::Zero},
    {"CurEDSWeightPercentsElementFlag", &C::CurEDSWeightPercentsElementFlag, CurrentDefault::Zero},
    {"CurDetectorSlitSize", &C::CurDetectorSlitSize, CurrentDefault::Zero},
    {"CurDetectorSlitPosition", &C::CurDetectorSlitPosition, CurrentDefault::Zero},
    {"CurDetectorMode", &C::CurDetectorMode, CurrentDefault::Zero},
    {"CurIntegratedIntensitiesUseIntegratedFlag", &C::CurIntegratedIntensitiesUseIntegratedFlag, CurrentDefault::Zero},
    {"CurIntegratedIntensitiesInitialStepSize", &C::CurIntegratedIntensitiesInitialStepSize, CurrentDefault::Zero},
    {"CurIntegratedIntensitiesMinimumStepSize", &C::CurIntegratedIntensitiesMinimumStepSize, CurrentDefault::Zero},
};

// "No maximum" for the unknown's count limit.
constexpr std::int32_t kNoMaximumCount = 100000000;
// The longest detector text stored, in characters; Write cuts longer ones.
constexpr int kDetectorTextSize = 32;

// Tells whether the open run file's version has the column. Loading skips an absent column, which
// leaves its default in place, and saving leaves it out of the row.
bool InFile(std::string_view column) { return RunFileHasColumn(FileInfo.RunFileVersion, "Current", column); }

// Returns a double so that one function serves the float and both integer arrays; SetDefault
// converts it to the element's type. The settings are read at each call, so a changed default
// applies from the next load or save.
double DefaultValue(CurrentDefault d) {
    switch (d) {
        case CurrentDefault::OnPeakTime:
            return Settings.DefaultOnPeakCountTime;
        case CurrentDefault::OffPeakTime:
            return Settings.DefaultOffPeakCountTime;
        case CurrentDefault::PeakingTime:
            return Settings.DefaultPeakingCountTime;
        case CurrentDefault::WavescanTime:
            return Settings.DefaultWavescanCountTime;
        case CurrentDefault::QuickscanTime:
            return Settings.DefaultQuickscanCountTime;
        case CurrentDefault::One:
            return 1;
        case CurrentDefault::MaxCount:
            return ProgramData.DefaultMaxCount;
        case CurrentDefault::Zero:
            break;
    }
    return 0;
}

// Count times and the count factor may not be stored as 0 for an analysed
// channel: 0 there means "not set", which the default replaces.
bool ZeroMeansDefault(CurrentDefault d) { return d != CurrentDefault::Zero && d != CurrentDefault::MaxCount; }

// Text elements are emptied whatever default is named, since DefaultValue yields only numbers.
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
    // The question marks are filled from Values in order, so the two must be changed together.
    std::string Criterion;
    Params Values;
};

// Relies on the channel order: analysed channels come first, and specified elements follow them up
// to ChannelCount.
bool IsAnalysed(const SampleRecord& s, int chan) { return chan <= s.AnalyzedChannelCount; }

// An analysed channel gives four values, such as Fe, ka, 1 and LIF, and a specified element two,
// such as O and SP. Loading and deleting both use this key, so a change here alters which rows are
// found as well as which are replaced.
ChannelKey KeyOf(const SampleRecord& s, int chan) {
    if (IsAnalysed(s, chan))
        return {"CurSymbol = ? AND CurXray = ? AND CurMotor = ? AND CurCrystal = ?",
                {Trim(s.Symbol[chan]), Trim(s.Xray[chan]), static_cast<int>(s.Motor[chan]), Trim(s.Crystal[chan])}};
    return {"CurSymbol = ? AND CurXray = ?", {Trim(s.Symbol[chan]), "SP"}};
}

// Fills only the elements for channels 1 to ChannelCount and leaves the others as the caller
// passed them. It may throw halfway, so callers hand it a copy and not the global arrays.
void LoadCurrentParameters(Database& db, const SampleRecord& sample, CurrentParameterArrays& cur) {
    // A record whose spectrometer cannot be read is no channel's: passed
    // over, its channel would take the defaults without a word.
    RefuseUnreadableKeys(db, "Current", "CurMotor");
    Recordset rs = db.OpenTable("Current");
    for (int chan = 1; chan <= sample.ChannelCount; ++chan) {
        // The defaults go in before the lookup, so they remain for a channel without a row and for
        // columns this file version lacks. Without this step the copy's earlier values would show
        // through.
        for (const CurrentColumn& c : kColumns)
            std::visit([&](auto array) { SetDefault((cur.*array)[chan], c.Default); }, c.Array);
        const ChannelKey key = KeyOf(sample, chan);
        rs.FindFirst(key.Criterion, key.Values);
        // A channel without a row keeps the defaults just set, and the adjustments at the end of
        // the loop are passed over too.
        if (rs.NoMatch()) continue;
        for (const CurrentColumn& c : kColumns) {
            if (!InFile(c.Column)) continue;
            std::visit(
                [&](auto array) {
                    auto& element = (cur.*array)[chan];
                    using T = std::remove_reference_t<decltype(element)>;
                    // The array's element type picks the reader, and whatever is not one of the
                    // three numeric types is read as text. A new numeric type in CurrentArray
                    // would need its own branch.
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
        // A stored 0 would otherwise stand as a limit of no counts at all. This also covers a file
        // that lacks the column when the default itself is 0.
        if (cur.CurUnknownMaxCount[chan] == 0) cur.CurUnknownMaxCount[chan] = kNoMaximumCount;
        // A fixed spectrometer or a specified element has no off-peak positions.
        if (sample.Motor[chan] == 0) {
            // Both types are set to 1 whatever the row holds, which is the value
            // FirstCountBeyondLimit takes as a MAN background.
            cur.CurStdBackgroundType[chan] = 1;
            cur.CurUnkBackgroundType[chan] = 1;
        }
    }
}

// Writes the rows inside the caller's transaction.
void Write(Database& db, const SampleRecord& sample, CurrentParameterArrays& cur) {
    // All old rows go before the first new one is added. Deleting and adding channel by channel
    // would let a later delete take a row this call had just written, if two channels share an
    // identity.
    for (int chan = 1; chan <= sample.ChannelCount; ++chan) {
        const ChannelKey key = KeyOf(sample, chan);
        db.Execute("DELETE FROM Current WHERE " + key.Criterion, key.Values);
    }
    Recordset rs = db.OpenTable("Current");
    for (int chan = 1; chan <= sample.ChannelCount; ++chan) {
        // Zeros are replaced in the caller's arrays, not just in the row, so memory and file agree
        // after a save. An analysed channel's count factor of 0 becomes 1, for example, while a
        // specified element keeps its zeros.
        if (IsAnalysed(sample, chan))
            for (const CurrentColumn& c : kColumns)
                if (ZeroMeansDefault(c.Default))
                    std::visit(
                        [&](auto array) {
                            auto& element = (cur.*array)[chan];
                            using T = std::remove_reference_t<decltype(element)>;
                            // Text cannot be compared with 0, so those arrays must be excluded at
                            // compile time.
                            if constexpr (!std::is_same_v<T, std::string>)
                                if (element == 0) SetDefault(element, c.Default);
                        },
                        c.Array);
        // This applies to specified elements as well. In a file without the column, the 0 in
        // memory is left alone.
        if (InFile("CurUnknownMaxCount") && cur.CurUnknownMaxCount[chan] == 0)
            cur.CurUnknownMaxCount[chan] = kNoMaximumCount;

        rs.AddNew();
        rs.Set("CurSymbol", CutText(sample.Symbol[chan], 2));
        // SP must match the text KeyOf searches for, or a later load would miss the row and a
        // later save would not delete it.
        rs.Set("CurXray", IsAnalysed(sample, chan) ? CutText(sample.Xray[chan], 2) : std::string("SP"));
        rs.Set("CurMotor", static_cast<int>(sample.Motor[chan]));
        rs.Set("CurCrystal", CutText(sample.Crystal[chan], 12));
        for (const CurrentColumn& c : kColumns) {
            if (!InFile(c.Column)) continue;
            std::visit(
                [&](auto array) {
                    const auto& element = (cur.*array)[chan];
                    using T = std::remove_cvref_t<decltype(element)>;
                    // Both integer widths are widened to 64 bits, so one call stores either of
                    // them.
                    if constexpr (std::is_same_v<T, std::string>)
                        rs.Set(c.Column, CutText(element, kDetectorTextSize));
                    else if constexpr (std::is_same_v<T, float>)
                        rs.Set(c.Column, element);
                    else
                        rs.Set(c.Column, static_cast<std::int64_t>(element));
                },
                c.Array);
        }
        // The row is stored here, after its key and all the columns this version has are set.
        rs.Update();
    }
}

// The deletes and the added rows stand or fall together. If Write throws, Commit is not reached
// and the run keeps its former rows.
void SaveCurrentParameters(Database& db, const SampleRecord& sample, CurrentParameterArrays& cur) {
    TransactionGuard tx("DataCurrent", Files.RunFileName);
    Write(db, sample, cur);
    tx.Commit();
}

// After a refused write the program holds what the run holds: the arrays of
// the sample's channels are read again from the file the write left as it
// was. A read that fails too leaves them as they are.
void TakeBack(Database& db, const SampleRecord& sample) {
    // The copy starts from the present arrays, so channels beyond this sample's keep their values,
    // and a failed read leaves the global as it was. The failure is swallowed because this runs
    // while an earlier refusal is being dealt with, and that one is what the caller should see.
    try {
        CurrentParameterArrays loaded = CurrentParameters;
        LoadCurrentParameters(db, sample, loaded);
        CurrentParameters = std::move(loaded);
    } catch (...) {
    }
}

}  // namespace

// The span views a static array and stays valid for as long as the program runs.
std::span<const CurrentColumn> CurrentColumns() { return kColumns; }

// The values are taken from CurrentParameters when the save runs, not when this is called, so
// edits made in between are stored too. The save calls the same function again when it takes back,
// and then it reads the file instead of writing. It opens no transaction of its own, as the
// surrounding save holds one.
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
        // An exception leaves before the move below, so the global arrays change only after every
        // channel has been read.
        WithRunDatabase(title, [&](Database& db) { LoadCurrentParameters(db, sample, loaded); });
        CurrentParameters = std::move(loaded);
        return;
    }
    WithRunDatabase(title, [&](Database& db) {
        if (mode != 2) return;
        // Write may already have replaced zeros in the global arrays when the file refuses the
        // rows, so the arrays need restoring as well as the file.
        try {
            SaveCurrentParameters(db, sample, CurrentParameters);
        } catch (...) {
            // An open save scope has put the program's values back.
            if (!SaveScopeOpen()) TakeBack(db, sample);
            // Passes on the original refusal, since TakeBack lets no exception of its own out.
            throw;
        }
    });
}

}  // namespace tarvelin
