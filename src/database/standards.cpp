#include "database/standards.h"

#include <optional>

#include "database/engine.h"
#include "shell/config_tables.h"
#include "shell/errors.h"
#include "shell/files.h"
#include "shell/format_strings.h"
#include "shell/operator.h"
#include "shell/program_data.h"
#include "shell/run_lists.h"
#include "shell/sample_record.h"
#include "shell/search.h"
#include "shell/settings.h"
#include "shell/text.h"

namespace tarvelin {

namespace {

const std::string& StandardFile() {
    if (ProgramData.StandardDatabaseFile.empty()) ProgramData.StandardDatabaseFile = Files.ProgramPath + "STANDARD.MDB";
    return ProgramData.StandardDatabaseFile;
}

Database OpenStandards() { return Database::Open(StandardFile(), ProgramData.StandardDatabaseExclusive, true); }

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
    ReadWithWarnings("StandardGetMDBStandard", [&]() -> std::optional<std::string> {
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
        Recordset el = db.Select("SELECT Element.* FROM Element WHERE Element.Number = ?", {standardNumber});
        sample.ChannelCount = 0;
        for (; !el.Eof(); el.MoveNext()) {
            if (sample.ChannelCount >= MAXCHAN)
                return "Too many elements in standard number " + Str(sample.Numbers) + " in " + StandardFile();
            const int chan = ++sample.ChannelCount;
            sample.Symbol[chan] = el.Text("Symbol");
            sample.ElmPercent[chan] = el.Single("Percent");
            sample.NumCat[chan] = el.Integer("NumCat");
            sample.NumOxd[chan] = el.Integer("NumOxd");
        }
        return std::nullopt;
    });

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
