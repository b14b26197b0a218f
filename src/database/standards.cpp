#include "database/standards.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <system_error>
#include <vector>

#include "base/config_tables.h"
#include "base/errors.h"
#include "base/file_stamp.h"
#include "base/files.h"
#include "base/format_strings.h"
#include "base/operator.h"
#include "base/program_data.h"
#include "base/run_lists.h"
#include "base/sample_record.h"
#include "base/search.h"
#include "base/settings.h"
#include "base/text.h"
#include "base/key_bytes.h"
#include "base/kept_check.h"
#include "base/kept_record_fields.h"
#include "database/engine.h"
#include "database/stored_values.h"

namespace tarvelin {

namespace {

const std::string& StandardFile() {
    if (ProgramData.StandardDatabaseFile.empty()) ProgramData.StandardDatabaseFile = Files.ProgramPath + "STANDARD.MDB";
    return ProgramData.StandardDatabaseFile;
}

Database OpenStandards() { return Database::Open(StandardFile(), ProgramData.StandardDatabaseExclusive, true); }

// What the database holds of one standard.
struct StoredStandard {
    struct Element {
        std::string Symbol;
        float Percent = 0;
        std::int16_t NumCat = 0;
        std::int16_t NumOxd = 0;
    };
    std::int16_t Numbers = 0;
    std::string Names;
    std::string Descriptions;
    bool DisplayAsOxideFlags = false;
    std::vector<Element> Elements;
};

// The standards read from the database file, kept while the file keeps its
// stamp: an analysis reads every standard of the run for every sample.
struct KeptStandards {
    std::string File;
    FileStamp Stamp;
    std::map<std::int16_t, StoredStandard> Standards;
};

KeptStandards& Kept() {
    static KeptStandards kept;
    return kept;
}

// Whether the database file of `stamp` keeps its commits in a write-ahead
// log, as its header says (bytes 18 and 19, the file format's read and
// write versions, are 2). The header changes only by a write of the file,
// which gives it another stamp: what it says is kept under the stamp it was
// read at. A header that cannot be read is taken to say so.
bool StandardsKeepALog(const std::string& file, const FileStamp& stamp) {
    static std::string keptFile;
    static std::optional<FileStamp> keptStamp;
    static bool keptLog = true;
    if (keptStamp == stamp && keptFile == file) return keptLog;
    char header[20] = {};
    std::ifstream in(file, std::ios::binary);
    const bool read = static_cast<bool>(in.read(header, sizeof header));
    keptLog = !read || header[18] == 2 || header[19] == 2;
    keptFile = file;
    keptStamp = stamp;
    return keptLog;
}

// The stamp under which what is read from the standards database now may be
// kept; nothing while a write-ahead log beside it may hold commits the file
// itself does not show. A write through a rollback journal changes the file
// itself before it ends, so the file's stamp moves with it: neither the
// journal nor, for a file that keeps no log, a log needs a look of its own
// (an analysis asks for every sample).
std::optional<FileStamp> StandardsStamp(const std::string& file) {
    const std::optional<FileStamp> stamp = SettledStampOfFile(file);
    if (!stamp) return std::nullopt;
    std::error_code ec;
    if (StandardsKeepALog(file, *stamp) && std::filesystem::exists(file + "-wal", ec)) return std::nullopt;
    return stamp;
}

const StoredStandard* KeptStandard(const std::string& file, const std::optional<FileStamp>& stamp,
                                   std::int16_t number) {
    auto& kept = Kept();
    if (!stamp || kept.File != file || kept.Stamp != *stamp) {
        kept.Standards.clear();
        return nullptr;
    }
    auto it = kept.Standards.find(number);
    return it == kept.Standards.end() ? nullptr : &it->second;
}

// Keeps what was read of standard `number` into `sample` under `stamp`,
// when there is one.
void KeepStandard(const std::string& file, const std::optional<FileStamp>& stamp, std::int16_t number,
                  const SampleRecord& sample) {
    if (!stamp) return;
    auto& kept = Kept();
    if (kept.File != file || kept.Stamp != *stamp) kept = {file, *stamp, {}};
    StoredStandard& s = kept.Standards[number];
    s = {sample.Numbers, sample.Names, sample.Descriptions, sample.DisplayAsOxideFlags, {}};
    for (int chan = 1; chan <= sample.ChannelCount; ++chan)
        s.Elements.push_back({sample.Symbol[chan], sample.ElmPercent[chan], sample.NumCat[chan], sample.NumOxd[chan]});
}

// Runs `body` with the hourglass shown; a warning it returns is shown after
// the pointer is restored, as are engine errors.
template <class F>
void ReadWithWarnings(std::string_view title, F&& body) {
    std::optional<std::string> warning;
    RunTimeGuard(title, [&] {
        Hourglass busy;
        warning = body();
    });
    if (warning) Fail(title, *warning);
}

// Reads standard `standardNumber` from the standards database into `sample`,
// or gives the warning that says why it cannot.
std::optional<std::string> ReadStoredStandard(std::int16_t standardNumber, SampleRecord& sample) {
    const std::string& file = StandardFile();
    Database db = OpenStandards();
    {
        Recordset rs = db.OpenTable("Standard");
        rs.Seek("Standard Numbers", standardNumber);
        if (rs.NoMatch())
            return "Standard number " + Str(standardNumber) + " was not found in the standard database";
        sample.Numbers = rs.Integer("Numbers");
        sample.Names = rs.Text("Names");
        sample.Descriptions = rs.Text("Descriptions");
        sample.DisplayAsOxideFlags = rs.Integer("DisplayAsOxideFlags") != 0;
    }
    // An element whose standard cannot be read belongs to none: passed
    // over, its standard would load without it.
    RefuseUnreadableKeys(db, "Element", "Number");
    Recordset el = db.Select("SELECT Element.* FROM Element WHERE Element.Number = ?", {standardNumber});
    sample.ChannelCount = 0;
    for (; !el.Eof(); el.MoveNext()) {
        if (sample.ChannelCount >= MAXCHAN)
            return "Too many elements in standard number " + Str(sample.Numbers) + " in " + file;
        const int chan = ++sample.ChannelCount;
        sample.Symbol[chan] = el.Text("Symbol");
        sample.ElmPercent[chan] = el.Single("Percent");
        sample.NumCat[chan] = el.Integer("NumCat");
        sample.NumOxd[chan] = el.Integer("NumOxd");
    }
    return std::nullopt;
}

}  // namespace

void StandardGetMDBIndex() {
    ReadWithWarnings("StandardGetMDBIndex", [&]() -> std::optional<std::string> {
        Database db = OpenStandards();
        Recordset rs = db.OpenTable("Standard");
        InitStandardIndex();
        auto& index = StandardIndex;
        for (; !rs.Eof(); rs.MoveNext()) {
            if (index.StandardIndexCount >= MAXINDEX) return "Too many standards were found in " + StandardFile();
            const int row = ++index.StandardIndexCount;
            index.StandardIndexNumbers[row] = rs.Integer("Numbers");
            index.StandardIndexNames[row] = rs.Text("Names");
            index.StandardIndexDescriptions[row] = rs.Text("Descriptions");
        }
        return std::nullopt;
    });
}

void StandardGetMDBStandard(std::int16_t standardNumber, SampleRecord& sample) {
    InitSample(sample);
    const std::string& file = StandardFile();
    // Taken before the read: a change during the read leaves the file with
    // another stamp, so what was read is not used again.
    const std::optional<FileStamp> stamp = StandardsStamp(file);
    if (const StoredStandard* kept = KeptStandard(file, stamp, standardNumber)) {
        sample.Numbers = kept->Numbers;
        sample.Names = kept->Names;
        sample.Descriptions = kept->Descriptions;
        sample.DisplayAsOxideFlags = kept->DisplayAsOxideFlags;
        sample.ChannelCount = 0;
        for (const auto& e : kept->Elements) {
            const int chan = ++sample.ChannelCount;
            sample.Symbol[chan] = e.Symbol;
            sample.ElmPercent[chan] = e.Percent;
            sample.NumCat[chan] = e.NumCat;
            sample.NumOxd[chan] = e.NumOxd;
        }
        CheckKept("The standards kept while their database is unchanged", [&](KeptComparison& c) {
            const auto fresh = std::make_unique<SampleRecord>();
            InitSample(*fresh);
            if (const std::optional<std::string> warning = ReadStoredStandard(standardNumber, *fresh))
                c.Differs("the standard", *warning);
            else
                c.Compare("standard", sample, *fresh);
        });
    } else {
        ReadWithWarnings("StandardGetMDBStandard", [&] { return ReadStoredStandard(standardNumber, sample); });
        KeepStandard(file, stamp, standardNumber, sample);
    }

    // A standard of the current run: every element analysed, elemental basis,
    // the run's default conditions.
    sample.Types = 1;
    sample.AnalyzedChannelCount = sample.ChannelCount;
    sample.OxideOrElementals = 2;
    sample.TakeOffs = Settings.DefaultTakeOff;
    sample.KiloVolts = Settings.DefaultKiloVolts;
    sample.BeamCurrents = Settings.DefaultBeamCurrent;
    sample.BeamSizes = Settings.DefaultBeamSize;
    sample.ColumnConditionMethods = Settings.ColumnConditionMethod;
    sample.ColumnConditionStrings = Settings.ColumnConditionString;
    for (int chan = 1; chan <= sample.ChannelCount; ++chan) {
        const int ip = IPOS1(MAXELM, sample.Symbol[chan], Tables.ElementSymbols);
        if (ip > 0) {
            sample.Xray[chan] = Tables.ElementDefaultXrays[ip];
            sample.Crystal[chan] = Tables.ElementDefaultCrystals[ip];
            sample.AtomicCharge[chan] = Tables.ElementCharges[ip];
        }
        sample.TakeOffArray[chan] = sample.TakeOffs;
        sample.KiloVoltsArray[chan] = sample.KiloVolts;
        sample.BeamCurrentArray[chan] = sample.BeamCurrents;
        sample.BeamSizeArray[chan] = sample.BeamSizes;
    }
}

std::string StandardsState() {
    if (std::optional<std::string> token = StandardReadToken()) return "stamp " + *token;
    try {
        Database db = OpenStandards();
        return "count " + std::to_string(db.ChangeCount());
    } catch (const DatabaseError&) {
        // What reads the standards says why it cannot.
        return {};
    }
}

std::optional<std::string> StandardReadToken() {
    const std::string& file = StandardFile();
    const std::optional<FileStamp> stamp = StandardsStamp(file);
    if (!stamp) return std::nullopt;
    std::string token = file;
    token += '\0';
    AppendKeyBytes(token, stamp->Device);
    AppendKeyBytes(token, stamp->Inode);
    AppendKeyBytes(token, stamp->Size);
    AppendKeyBytes(token, stamp->ModifiedNs);
    AppendKeyBytes(token, stamp->ChangedNs);
    AppendKeyBytes(token, Settings.DefaultTakeOff);
    AppendKeyBytes(token, Settings.DefaultKiloVolts);
    AppendKeyBytes(token, Settings.DefaultBeamCurrent);
    AppendKeyBytes(token, Settings.DefaultBeamSize);
    AppendKeyBytes(token, Settings.ColumnConditionMethod);
    token += Settings.ColumnConditionString;
    return token;
}

std::vector<StandardListItem> StandardLoadList() {
    Hourglass busy;
    std::vector<StandardListItem> list;
    for (int row = 1; row <= StandardIndex.StandardIndexCount; ++row)
        if (StandardIndex.StandardIndexNumbers[row] > 0)
            list.push_back({StandardGetString(row), StandardIndex.StandardIndexNumbers[row]});
    return list;
}

std::string StandardGetString(int row) {
    return FormatText(StrNoBlank(static_cast<int>(StandardIndex.StandardIndexNumbers[row])), FmtA4) + " " +
           StandardIndex.StandardIndexNames[row];
}

std::int16_t StandardGetRow(std::int16_t number) {
    return IPOS2(StandardIndex.StandardIndexCount, number, StandardIndex.StandardIndexNumbers);
}

std::int16_t StandardGetNumber() {
    for (int candidate = 1; candidate <= 32000; ++candidate)
        if (StandardGetRow(static_cast<std::int16_t>(candidate)) == 0) return static_cast<std::int16_t>(candidate);
    Fail("StandardGetNumber", "No room in the standard database for a new standard composition");
}

}  // namespace tarvelin
