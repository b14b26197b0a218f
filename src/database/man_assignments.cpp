#include "database/man_assignments.h"

#include <array>
#include <memory>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "base/config_tables.h"
#include "base/files.h"
#include "base/key_bytes.h"
#include "base/kept_check.h"
#include "base/operator.h"
#include "base/program_data.h"
#include "base/search.h"
#include "base/text.h"
#include "database/file_info.h"
#include "database/run_access.h"
#include "database/save_take_back.h"
#include "database/transactions.h"

namespace tarvelin {

namespace {

constexpr std::string_view kKey = "MANSymbol = ? AND MANXray = ? AND MANMotor = ? AND MANCrystal = ?";

Params ManAssignmentsKeyOf(const SampleRecord& s, int chan) {
    return {Trim(s.Symbol[chan]), Trim(s.Xray[chan]), static_cast<int>(s.Motor[chan]), Trim(s.Crystal[chan])};
}

struct MANFields {
    Array1<PerChannel<std::int16_t>, MAXMAN> MANStdAssign{};
    PerChannel<std::int16_t> MANLinearFitOrder{};
    PerChannel<std::int16_t> MANAbsCorFlag{};
};

auto KeptFieldsOf(const MANFields*) {
    using R = MANFields;
    return std::tuple{KeptField{"MANStdAssign", &R::MANStdAssign}, KeptField{"MANLinearFitOrder", &R::MANLinearFitOrder},
                      KeptField{"MANAbsCorFlag", &R::MANAbsCorFlag}};
}

// Whether the stored value `v` equals the channel's key value as the
// look-up "MANSymbol = ? AND ..." compares them: texts by the folding
// collation, numbers by value; a Null or a value of the other kind never.
bool StoredMatches(const Value& v, const Value& key) {
    if (key.IsText()) {
        const auto* text = std::get_if<std::string>(&v.raw());
        return text && TextsMatch(*text, std::get<std::string>(key.raw()));
    }
    return v.IsNumber() && v.Number() == key.Number();
}

void Load(Database& db, const SampleRecord& sample, MANFields& f) {
    // The table is read once for all channels, in the order its rows were
    // stored; each channel then takes its own rows in that order, channel
    // after channel, so that it reads what a query of its own would.
    static constexpr std::array<std::string_view, 4> kKeyColumns = {"MANSymbol", "MANXray", "MANMotor",
                                                                    "MANCrystal"};
    if (sample.AnalyzedChannelCount < 1) return;
    Recordset rs = db.Select("SELECT MAN.* FROM MAN ORDER BY MAN.rowid");
    std::vector<std::array<Value, kKeyColumns.size()>> keys;
    for (; !rs.Eof(); rs.MoveNext()) {
        auto& row = keys.emplace_back();
        for (std::size_t k = 0; k < kKeyColumns.size(); ++k) row[k] = rs.Get(kKeyColumns[k]);
    }
    for (int chan = 1; chan <= sample.AnalyzedChannelCount; ++chan) {
        f.MANLinearFitOrder[chan] = 0;
        f.MANAbsCorFlag[chan] = 0;
        for (int slot = 1; slot <= MAXMAN; ++slot) f.MANStdAssign[slot][chan] = 0;
        const Params key = ManAssignmentsKeyOf(sample, chan);
        int slot = 0;
        if (keys.empty()) continue;
        rs.MoveFirst();
        for (const auto& row : keys) {
            if (slot >= MAXMAN) break;
            bool match = true;
            for (std::size_t k = 0; k < kKeyColumns.size() && match; ++k) match = StoredMatches(row[k], key[k]);
            if (match) {
                f.MANStdAssign[++slot][chan] = rs.Integer("MANStdAssign");
                f.MANLinearFitOrder[chan] = rs.Integer("MANLinearFitOrder");
                f.MANAbsCorFlag[chan] = rs.Integer("MANAbsCorFlag");
            }
            rs.MoveNext();
        }
    }
}

// What Load gives the channels of a sample, kept by the channels' keys for
// the state of the run's file it was read from: a batch of samples measured
// alike reads the MAN table once.
struct KeptMAN {
    std::uint64_t state = 0;
    std::vector<std::pair<std::string, MANFields>> byKey;
};

KeptMAN& KeptMANAssignments() {
    static KeptMAN kept;
    return kept;
}

// The channels' look-up keys, as KeyOf gives them.
std::string ChannelKeys(const SampleRecord& sample) {
    std::string key;
    for (int chan = 1; chan <= sample.AnalyzedChannelCount; ++chan) {
        AppendKeyText(key, Trim(sample.Symbol[chan]));
        AppendKeyText(key, Trim(sample.Xray[chan]));
        AppendKeyBytes(key, static_cast<int>(sample.Motor[chan]));
        AppendKeyText(key, Trim(sample.Crystal[chan]));
    }
    return key;
}

void LoadReading(RunReading& reading, const SampleRecord& sample, MANFields& f) {
    if (reading.State() == 0 || sample.AnalyzedChannelCount < 1) return Load(reading.Db(), sample, f);
    KeptMAN& kept = KeptMANAssignments();
    if (kept.state != reading.State()) kept = {reading.State(), {}};
    const std::string key = ChannelKeys(sample);
    const auto copyChannels = [&sample](const MANFields& from, MANFields& to) {
        for (int chan = 1; chan <= sample.AnalyzedChannelCount; ++chan) {
            to.MANLinearFitOrder[chan] = from.MANLinearFitOrder[chan];
            to.MANAbsCorFlag[chan] = from.MANAbsCorFlag[chan];
            for (int slot = 1; slot <= MAXMAN; ++slot) to.MANStdAssign[slot][chan] = from.MANStdAssign[slot][chan];
        }
    };
    for (const auto& [k, fields] : kept.byKey) {
        if (k != key) continue;
        const std::unique_ptr<MANFields> entry = KeptResultsChecked() ? std::make_unique<MANFields>(f) : nullptr;
        copyChannels(fields, f);
        CheckKept("The MAN assignments kept for a batch", [&](KeptComparison& c) {
            Load(reading.Db(), sample, *entry);
            c.Compare("MAN", f, *entry);
        });
        return;
    }
    Load(reading.Db(), sample, f);
    // A batch meets a few channel set-ups; a run of unlike samples keeps no more.
    if (kept.byKey.size() < 64) copyChannels(f, kept.byKey.emplace_back(key, MANFields{}).second);
}

// Writes the assignments inside the caller's transaction.
void WriteMANAssignments(Database& db, const SampleRecord& sample) {
    for (int chan = 1; chan <= sample.AnalyzedChannelCount; ++chan) {
        // Every analysed channel replaces its rows, also one whose standards
        // were all removed: otherwise the removal would not be kept.
        db.Execute("DELETE FROM MAN WHERE " + std::string(kKey), ManAssignmentsKeyOf(sample, chan));
        Recordset rs = db.OpenTable("MAN");
        for (int slot = 1; slot <= MAXMAN; ++slot) {
            const std::int16_t standard = sample.MANStdAssign[slot][chan];
            if (standard <= 0) continue;
            rs.AddNew();
            rs.Set("MANSymbol", CutText(sample.Symbol[chan], 2));
            rs.Set("MANXray", CutText(sample.Xray[chan], 2));
            rs.Set("MANMotor", static_cast<int>(sample.Motor[chan]));
            rs.Set("MANCrystal", CutText(sample.Crystal[chan], 12));
            rs.Set("MANLinearFitOrder", static_cast<int>(sample.MANLinearFitOrder[chan]));
            rs.Set("MANAbsCorFlag", static_cast<int>(sample.MANAbsCorFlag[chan]));
            rs.Set("MANStdAssign", static_cast<int>(standard));
            rs.Update();
        }
    }
}

void Save(Database& db, const SampleRecord& sample) {
    TransactionGuard tx("DataMAN", Files.RunFileName);
    WriteMANAssignments(db, sample);
    tx.Commit();
}

bool KnownSymbolAndLine(const std::string& symbol, const std::string& xray) {
    return IPOS1(MAXELM, symbol, Tables.ElementSymbols) > 0 && IPOS1(MAXRAY, xray, Vocabularies.XrayNames) > 0;
}

void Collect(Database& db, std::int16_t allChannels, float takeOff, float kiloVolts, SampleRecord& sample) {
    // Runs that keep conditions per channel are selected by them; older runs
    // by the conditions of the sample.
    const std::string conditions = RunFileHas("Element", "TakeoffArray")
                                       ? "and Element.TakeOffArray = ? and Element.KiloVoltsArray = ? "
                                       : "and Sample.TakeOffs = ? and Sample.KiloVolts = ? ";
    Recordset rs = db.Select("SELECT Element.*, Sample.Numbers FROM Element, Sample WHERE "
                             "Element.ElementToRow = Sample.RowOrder " +
                                 conditions + "and Sample.Types <> 3 ORDER BY Element.rowid",
                             {takeOff, kiloVolts});

    InitSample(sample);
    sample.TakeOffs = takeOff;
    sample.KiloVolts = kiloVolts;
    sample.AnalyzedChannelCount = 0;
    sample.ChannelCount = 0;
    for (; !rs.Eof(); rs.MoveNext()) {
        const std::string symbol = rs.Text("Symbol");
        const std::string xray = rs.Text("Xray");
        if (xray.empty()) continue;  // a specified element
        if (allChannels == 0 && rs.Integer("BackgroundType") == 0) continue;
        const std::int16_t motor = rs.Integer("Motor");
        const std::string crystal = rs.Text("Crystal");
        if (!KnownSymbolAndLine(symbol, xray)) throw RunRefusal{"Bad Element or Xray symbol in MAN table"};

        bool known = false;
        for (int chan = 1; chan <= sample.ChannelCount && !known; ++chan)
            known = sample.Symbol[chan] == symbol && sample.Xray[chan] == xray && sample.Motor[chan] == motor &&
                    sample.Crystal[chan] == crystal;
        if (known) continue;
        if (sample.ChannelCount >= MAXCHAN) throw RunRefusal{"Too many MAN assigned elements in MAN table"};

        const int chan = ++sample.ChannelCount;
        sample.AnalyzedChannelCount = sample.ChannelCount;
        sample.Symbol[chan] = symbol;
        sample.Xray[chan] = xray;
        sample.Motor[chan] = motor;
        sample.Crystal[chan] = crystal;
        sample.BackgroundType[chan] = 1;
        sample.TakeOffArray[chan] = takeOff;
        sample.KiloVoltsArray[chan] = kiloVolts;
    }
}

}  // namespace

RunFileWrite DataMANWrite(const SampleRecord& sample) {
    // The assignments live in the sample record the save writes from, not in
    // a program value a refusal would have to put back.
    return {"DataMAN", [&sample](Database& db) {
                if (!SaveTakingBack()) WriteMANAssignments(db, sample);
            }};
}

void DataMAN(std::int16_t mode, SampleRecord& sample) {
    static constexpr std::string_view title = "DataMAN";
    RequireRunFile(title);
    if (mode == 1) {
        MANFields loaded{sample.MANStdAssign, sample.MANLinearFitOrder, sample.MANAbsCorFlag};
        // Read only: nothing is written, and the file is not held as a writer's.
        RunTimeGuard(title, [&] {
            Hourglass busy;
            RunReading reading;
            LoadReading(reading, sample, loaded);
        });
        sample.MANStdAssign = loaded.MANStdAssign;
        sample.MANLinearFitOrder = loaded.MANLinearFitOrder;
        sample.MANAbsCorFlag = loaded.MANAbsCorFlag;
        return;
    }
    WithRunDatabase(title, [&](Database& db) {
        if (mode == 2) Save(db, sample);
    });
}

void DataLoadAllMAN(std::int16_t allChannels, float takeOff, float kiloVolts, SampleRecord& sample) {
    static constexpr std::string_view title = "DataLoadAllMAN";
    RequireRunFile(title);
    WithRunDatabase(title, [&](Database& db) { Collect(db, allChannels, takeOff, kiloVolts, sample); });
    DataMAN(1, sample);
}

void DataMANClear() {
    static constexpr std::string_view title = "DataMANClear";
    const MsgBoxAnswer answer = Operator().MsgBox(
        "Are you sure that you want to clear all current MAN assignments " + std::string("in ") + Files.RunFileName +
            "? Clicking Yes here, will remove " + "all MAN assignments from the MAN file table. If MAN " +
            "background corrections are to be utilized later, then the " +
            "MAN standards will have to be assigned again from the " + "Analytical | MAN Fits menu.",
        MsgBoxStyle::YesNo + MsgBoxStyle::Question + MsgBoxStyle::DefaultButton2, title);
    if (answer == MsgBoxAnswer::No) return;
    RequireRunFile(title);
    WithRunDatabase(title, [&](Database& db) {
        TransactionGuard tx(title, Files.RunFileName);
        db.Execute("DELETE FROM MAN WHERE MANSymbol <> ?", {""});
        tx.Commit();
    });
}

}  // namespace tarvelin
