/*
 * Keeps a working list of mass absorption coefficients or area peak factors while a dialog edits
 * it, then writes that list into the run. EmpLoad must come first: it empties the shared
 * EmpEditor, lists the data file's records and copies the run's values into the working arrays.
 * EmpAddEmp and EmpDeleteEmp then change the arrays together with the lines shown, and EmpSave
 * replaces the run's values with the result. A shown line and its array entry are tied by the
 * entry number stored in the line, not by position. The kind edited is read again from EmpWindow
 * on each call.
 */
#include "setup/empirical_editor.h"

#include <cmath>
#include <optional>

#include "base/config_tables.h"
#include "base/errors.h"
#include "base/files.h"
#include "base/format_strings.h"
#include "base/number_format.h"
#include "base/program_data.h"
#include "base/quantity_ranges.h"
#include "base/search.h"
#include "base/table_reader.h"
#include "base/text.h"
#include "base/typed_number.h"
#include "database/run_lists_kept.h"
#include "setup/empirical_window.h"

namespace tarvelin {

namespace {

// EmpType must not change between EmpLoad and EmpSave, or a list filled with one kind would be
// stored as the other. A value other than 1 counts as APF.
bool Mac() { return EmpWindow.EmpType == 1; }
const std::string& DataFile() { return Mac() ? Files.EmpMACFile : Files.EmpAPFFile; }

struct EmpRecord {
    std::int16_t Emitter = 0, Xray = 0, Absorber = 0;
    float Value = 0;
    std::string Comment;
};

// Reads the next record of `in`; a symbol that is no element or line is
// shown titled `title` naming the file and the record.
EmpRecord ReadRecord(TableReader& in, int number, std::string_view title) {
    EmpRecord r;
    // The fields are read in the order of the record's columns, all five before the symbols are
    // checked.
    const std::string emitter = in.ReadText();
    const std::string xray = in.ReadText();
    const std::string absorber = in.ReadText();
    r.Value = in.ReadSingle();
    r.Comment = in.ReadText();
    r.Emitter = IPOS1(MAXELM, Trim(emitter), Tables.ElementSymbols);
    r.Xray = IPOS1(MAXRAY, Trim(xray), Vocabularies.XrayNames);
    r.Absorber = IPOS1(MAXELM, Trim(absorber), Tables.ElementSymbols);
    if (r.Emitter == 0 || r.Xray == 0 || r.Absorber == 0)
        Fail(title, "Bad element or x-ray symbol in " + DataFile() + " on line " + Str(number));
    return r;
}

std::string EmpiricalEditorLineText(std::int16_t emitter, std::int16_t xray, std::int16_t absorber, float value,
                                    const std::string& comment) {
    // A number outside its table gives a blank instead of an index beyond the table's end.
    auto symbol = [](std::int16_t z) { return z >= 1 && z <= MAXELM ? Tables.ElementSymbols[z] : std::string(); };
    const std::string line = xray >= 1 && xray <= MAXRAY ? Vocabularies.XrayNames[xray] : std::string();
    return FormatText(symbol(emitter), FmtA2) + " " + FormatText(line, FmtA2) + " in " +
           FormatText(symbol(absorber), FmtA2) + "\t" + MiscAutoFormat(value) + " " + comment;
}

}  // namespace

void EmpLoad() {
    // The run's values as its file holds them now: a save writes back the
    // whole list shown.
    DataRunListsCurrent();
    auto& e = EmpEditor;
    e.Emitters.fill(0);
    e.Xrays.fill(0);
    e.Absorbers.fill(0);
    e.Values.fill(0);
    e.Comments.fill(std::string());
    // EmpLoadListCurrent appends, so lines left from an earlier opening would be shown a second
    // time.
    e.Current.clear();
    e.Available.clear();
    e.AvailableIndex = e.CurrentIndex = -1;
    if (Mac()) {
        e.Caption = "Add Empirical MACs (mass absorption coefficients) to Run";
        e.LabelAvailable = "Available Empirical MACs from " + Files.EmpMACFile;
        e.LabelCurrent = "Current Empirical MACs in Run";
    } else {
        e.Caption = "Add Empirical APFs (area peak factors) to Run";
        e.LabelAvailable = "Available Empirical APFs from " + Files.EmpAPFFile;
        e.LabelCurrent = "Current Empirical APFs in Run";
    }
    EmpLoadListAvailable();
    const auto& v = EmpValues;
    // The arrays were just zeroed, so the run's values fill entries from 1 upward without gaps and
    // cannot run out of room. EmpCheckEmp is not called here: a combination that the run already
    // holds twice stays twice.
    for (int i = 1; i <= MAXEMP; ++i) {
        if (Mac() && v.EmpMACEmitters[i] > 0)
            EmpLoadArray(v.EmpMACEmitters[i], v.EmpMACXrays[i], v.EmpMACAbsorbers[i], v.EmpMACValues[i],
                         v.EmpMACStrings[i]);
        if (!Mac() && v.EmpAPFEmitters[i] > 0)
            EmpLoadArray(v.EmpAPFEmitters[i], v.EmpAPFXrays[i], v.EmpAPFAbsorbers[i], v.EmpAPFValues[i],
                         v.EmpAPFStrings[i]);
    }
    e.ShowReNormalize = !Mac();
    if (!Mac()) {
        // EmpAddEmp divides by this factor, so 0 is replaced by 1, which leaves values unchanged.
        if (e.ReNormalizeFactor == 0) e.ReNormalizeFactor = 1;
        e.ReNormalizeText = ShownNumber::Of(e.ReNormalizeFactor, MiscAutoFormat(e.ReNormalizeFactor));
    }
}

void EmpLoadListAvailable() {
    static constexpr std::string_view title = "EmpLoadListAvailable";
    // Records gather in a local list that replaces Available at the end, so an error that leaves
    // this function midway does not leave a half-filled list.
    std::vector<EmpListItem> items;
    RunTimeGuard("EmpLoad", [&] {
        TableReader in = TableReader::Open(DataFile());
        // The count becomes the item's Number, by which EmpGetEmpParameters finds the record
        // again.
        for (int number = 1; !in.AtEnd(); ++number) {
            const EmpRecord r = ReadRecord(in, number, title);
            items.push_back({EmpiricalEditorLineText(r.Emitter, r.Xray, r.Absorber, r.Value, r.Comment), number});
        }
    });
    EmpEditor.Available = std::move(items);
}

void EmpLoadListCurrent(int entry, std::int16_t emitter, std::int16_t xray, std::int16_t absorber, float value,
                        const std::string& comment) {
    EmpEditor.Current.push_back({EmpiricalEditorLineText(emitter, xray, absorber, value, comment), entry});
}

void EmpGetEmpParameters(int record, std::int16_t& emitter, std::int16_t& xray, std::int16_t& absorber, float& value,
                         std::string& comment) {
    static constexpr std::string_view title = "EmpGetEmpParameters";
    EmpRecord r;
    RunTimeGuard(title, [&] {
        TableReader in = TableReader::Open(DataFile());
        // Records have no index, so the file is read from its start: for record 3, records 1 and 2
        // are read and overwritten. A file that has become shorter since it was listed ends in the
        // failure below. The caller's variables are assigned after the loop.
        for (int number = 1; number <= record; ++number) {
            if (in.AtEnd())
                Fail(title, "Could not find data for line " + Str(record) + " in file " + DataFile());
            r = ReadRecord(in, number, title);
        }
    });
    emitter = r.Emitter;
    xray = r.Xray;
    absorber = r.Absorber;
    value = r.Value;
    comment = r.Comment;
}

void EmpCheckEmp(std::int16_t emitter, std::int16_t xray, std::int16_t absorber) {
    const auto& e = EmpEditor;
    // The value is not compared, so another value for the same three is refused until the old
    // entry is deleted. Free entries hold emitter 0 and cannot match a record read from the file.
    for (int i = 1; i <= MAXEMP; ++i)
        if (e.Emitters[i] == emitter && e.Xrays[i] == xray && e.Absorbers[i] == absorber)
            Fail("EmpCheckEmp", "Element, xray and absorber combination is already loaded");
}

void EmpLoadArray(std::int16_t emitter, std::int16_t xray, std::int16_t absorber, float value,
                  const std::string& comment) {
    auto& e = EmpEditor;
    // Entries freed by EmpDeleteEmp are used again. With 1 to 3 filled and 2 deleted, the next
    // value goes into entry 2 while its line is added at the end of Current.
    const int free = IPOS2(MAXEMP, 0, e.Emitters);
    if (free == 0)
        Fail("EmpLoadArray", Mac() ? "No more room in arrays to add another empirical MAC value"
                                   : "No more room in arrays to add another empirical APF value");
    e.Emitters[free] = emitter;
    e.Xrays[free] = xray;
    e.Absorbers[free] = absorber;
    e.Values[free] = value;
    e.Comments[free] = comment;
    EmpLoadListCurrent(free, emitter, xray, absorber, value, comment);
}

void EmpAddEmp() {
    static constexpr std::string_view title = "EmpAddEmp";
    auto& e = EmpEditor;
    // The factor as a single holds it, since it divides a single: a factor
    // that is a number only as a double would make the factor infinite or 0.
    const float factor =
        Mac() ? 1.0f
              : CheckedShownSingle(title, quantity::kReNormalizationFactor.Box("Re-Normalization factor"),
                                   e.ReNormalizeText);
    // Stored before the selection is looked at, so a typed factor is remembered even when no
    // record is selected.
    if (!Mac()) e.ReNormalizeFactor = factor;
    if (e.AvailableIndex < 0 || e.AvailableIndex >= static_cast<int>(e.Available.size())) return;
    std::int16_t emitter = 0, xray = 0, absorber = 0;
    float value = 0;
    std::string comment;
    EmpGetEmpParameters(e.Available[static_cast<std::size_t>(e.AvailableIndex)].Number, emitter, xray, absorber, value,
                        comment);
    EmpCheckEmp(emitter, xray, absorber);
    if (!Mac()) {
        // The quotient is what gets stored: a file value of 1.2 with factor 1.5 is loaded as 0.8.
        // The range test therefore applies to the quotient, and a later change of the factor
        // leaves entries already loaded alone.
        const float apf = value / factor;
        if (!quantity::kAreaPeakFactor.Holds(apf))
            Fail(title, "Re-normalized APF " + Trim(MiscAutoFormat(apf)) + " (" + Trim(MiscAutoFormat(value)) + " / " +
                            Trim(MiscAutoFormat(factor)) + ") is out of range (must be " +
                            quantity::kAreaPeakFactor.RangeText() + ")");
        value = apf;
    }
    EmpLoadArray(emitter, xray, absorber, value, comment);
}

void EmpDeleteEmp() {
    auto& e = EmpEditor;
    if (e.CurrentIndex < 0 || e.CurrentIndex >= static_cast<int>(e.Current.size())) return;
    const int entry = e.Current[static_cast<std::size_t>(e.CurrentIndex)].Number;
    if (entry < 1 || entry > MAXEMP) Fail("EmpDeleteEmp", "Bad array row");
    // Emitter 0 frees the entry. The other entries are not moved up, because the remaining lines
    // refer to them by number.
    e.Emitters[entry] = e.Xrays[entry] = e.Absorbers[entry] = 0;
    e.Values[entry] = 0;
    e.Comments[entry].clear();
    e.Current.erase(e.Current.begin() + e.CurrentIndex);
    // After the erase the old index would point at the following line, and a second delete would
    // remove that one.
    e.CurrentIndex = -1;
}

void EmpSave() {
    const auto& e = EmpEditor;
    auto& v = EmpValues;
    RunOptions.UpdateAlphaFactorsFlag = true;
    const bool mac = Mac();
    auto& emitters = mac ? v.EmpMACEmitters : v.EmpAPFEmitters;
    auto& xrays = mac ? v.EmpMACXrays : v.EmpAPFXrays;
    auto& absorbers = mac ? v.EmpMACAbsorbers : v.EmpAPFAbsorbers;
    auto& values = mac ? v.EmpMACValues : v.EmpAPFValues;
    auto& comments = mac ? v.EmpMACStrings : v.EmpAPFStrings;
    // The run's arrays are emptied first, since a shorter list would otherwise leave old values
    // behind its end.
    emitters.fill(0);
    xrays.fill(0);
    absorbers.fill(0);
    values.fill(0);
    comments.fill(std::string());
    int n = 0;
    for (int i = 1; i <= MAXEMP; ++i) {
        // Gaps left by deletions close up here: working entries 1, 3 and 4 become 1, 2 and 3 in
        // the run.
        if (e.Emitters[i] == 0) continue;
        ++n;
        emitters[n] = e.Emitters[i];
        xrays[n] = e.Xrays[i];
        absorbers[n] = e.Absorbers[i];
        values[n] = e.Values[i];
        comments[n] = e.Comments[i];
    }
    // The option is switched on when there are values, but saving an empty list does not switch it
    // off.
    if (n > 0) (mac ? RunOptions.UseMACFlag : RunOptions.UseAPFFlag) = true;
}

}  // namespace tarvelin
