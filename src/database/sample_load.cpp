#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>

#include "base/config_tables.h"
#include "base/errors.h"
#include "base/files.h"
#include "base/log.h"
#include "base/off_peak_models.h"
#include "base/operator.h"
#include "base/program_data.h"
#include "base/quantity_ranges.h"
#include "base/run_lists.h"
#include "base/sample_conditions.h"
#include "base/search.h"
#include "base/settings.h"
#include "base/text.h"
#include "database/fiducials.h"
#include "database/file_info.h"
#include "database/run_access.h"
#include "database/sample_columns.h"
#include "database/sample_offsets.h"
#include "database/samples.h"
#include "database/stored_values.h"

namespace tarvelin {

namespace {

// "Sample  3 Basalt": the number and name of run row `row` in the index.
std::string SampleOfRow(int row) {
    return "Sample " + Str(static_cast<int>(SampleIndex.SampleNumbers[row])) + " " + SampleIndex.SampleNames[row];
}

// The stored value of each channel's integrated-intensity flag; only -1
// marks an integrated-intensity channel.
using StoredFlags = PerChannel<std::int16_t>;

// "Sample  3 Basalt has <what> in RUN.MDB (table Count, <where>)": a
// refusal of stored content that names the table and the value.
[[noreturn]] void Refuse(std::string_view title, int row, std::string_view what, std::string_view table,
                         std::string_view where) {
    Fail(title, SampleOfRow(row) + " has " + std::string(what) + " in " + Files.RunFileName + " (table " +
                    std::string(table) + ", " + std::string(where) + ")");
}

// The one refusal of a value the file holds for a sample: "Sample  7 Basalt
// has KiloVolts -1 in RUN.MDB (table Sample, row 1), <why>", naming the
// sample, the column, the value as stored, the file, the table and the
// record, so that the operator can find the damage.
[[noreturn]] void RefuseStoredValue(std::string_view title, int row, std::string_view table,
                                    std::string_view record, std::string_view column, std::string_view shown,
                                    std::string_view why) {
    Fail(title, SampleOfRow(row) + " has " + std::string(column) + " " + std::string(shown) + " in " +
                    Files.RunFileName + " (table " + std::string(table) + ", " + std::string(record) + "), " +
                    std::string(why));
}

// A value the file holds that is no value of its column (Null, a text, NaN,
// a number past the column's type), with the record as "<what> <number>",
// the number as it is when the value is read.
UnreadableColumn SampleLoadRefuseUnreadable(std::string_view title, int row, std::string_view table,
                                            std::string_view what, const int& number, const RecordCursor& rs) {
    return [=, &number, &rs](std::string_view column, const DatabaseError& e) {
        RefuseStoredValue(title, row, table, std::string(what) + " " + StrNoBlank(number), column,
                          StoredValueText(rs, column), "which cannot be read: " + DatabaseReason(e));
    };
}

// The conditions a sample and each of its channels were acquired at that the
// matrix correction reads: held to what it can take (the quantity table's
// stored ranges of a run sample); the others are refused where they are sent.
struct StoredConditionColumn {
    std::string_view Column;
    float SampleRecord::*Field;
    PerChannel<float> SampleRecord::*Array;
    const QuantityRange* Range;
};
constexpr StoredConditionColumn kStoredConditionColumns[] = {
    {"KiloVolts", &SampleRecord::KiloVolts, nullptr, &quantity::kStoredSampleKilovolts},
    {"TakeOffs", &SampleRecord::TakeOffs, nullptr, &quantity::kStoredSampleTakeoff},
    {"KiloVoltsArray", nullptr, &SampleRecord::KiloVoltsArray, &quantity::kStoredSampleKilovolts},
    {"TakeOffArray", nullptr, &SampleRecord::TakeOffArray, &quantity::kStoredSampleTakeoff},
};

// "which no run holds (must be between 0 and 100 kV)"
std::string OutsideStoredRange(const QuantityRange& range) {
    return "which no run holds (must be " + range.RangeText() + (range.Unit.empty() ? "" : " ") +
           std::string(range.Unit) + ")";
}

// The sample row's conditions (`chan` 0) or those of channel `chan`.
void CheckStoredConditions(std::string_view title, int row, const SampleRecord& s, int chan) {
    for (const StoredConditionColumn& c : kStoredConditionColumns) {
        if ((chan == 0) != (c.Field != nullptr)) continue;
        const float value = chan == 0 ? s.*c.Field : (s.*c.Array)[chan];
        if (c.Range->HoldsSingle(value)) continue;
        RefuseStoredValue(title, row, chan == 0 ? "Sample" : "Element",
                          chan == 0 ? "row " + StrNoBlank(row) : "channel " + StrNoBlank(chan), c.Column,
                          StrPlain(value), OutsideStoredRange(*c.Range));
    }
}

// What a channel's row must hold for its X-ray data and the calculation to
// look it up: an element the program knows (`element`, its place in the
// element table, 0 for none), an X-ray line it knows (none for a channel not
// analysed), a spectrometer (0 the fixed one) and a background model.
void CheckStoredChannel(std::string_view title, int row, const SampleRecord& s, int chan, int element) {
    // Every channel of every sample an analysis loads comes through here:
    // the words of a refusal are put together only for one.
    const auto record = [chan] { return "channel " + StrNoBlank(chan); };
    const auto quoted = [](const std::string& text) { return "\"" + text + "\""; };
    const auto blank = [](std::string_view text) { return text.find_first_not_of(' ') == std::string_view::npos; };
    if (element == 0 || blank(s.Symbol[chan]))
        RefuseStoredValue(title, row, "Element", record(), "Symbol", quoted(s.Symbol[chan]),
                          "which is no element symbol");
    if (!blank(s.Xray[chan]) && IPOS1(MAXRAY, s.Xray[chan], Vocabularies.XrayNames) == 0)
        RefuseStoredValue(title, row, "Element", record(), "Xray", quoted(s.Xray[chan]), "which is no X-ray line");
    const struct {
        std::string_view Column;
        int Value, Low, High;
        std::string_view What;
    } counts[] = {
        {"Motor", s.Motor[chan], 0, MAXSPEC, "spectrometers"},
        {"ElmOffPeakCorrectionType", s.ElmOffPeakCorrectionType[chan], 0, MAXMODEL, "background models"},
    };
    for (const auto& c : counts)
        if (c.Value < c.Low || c.Value > c.High)
            RefuseStoredValue(title, row, "Element", record(), c.Column, StrNoBlank(c.Value),
                              "which no run holds (" + std::string(c.What) + " are " + StrNoBlank(c.Low) + " to " +
                                  StrNoBlank(c.High) + ")");
}

// The sample's fiducial set (0 none) is one the file holds: the sample's
// stage points are read through it.
void CheckStoredFiducialSet(std::string_view title, int row, const SampleRecord& s, Database& db) {
    if (s.FiducialSetNumbers == 0) return;
    if (RunFileHas("Fiducial") &&
        !db.Select("SELECT FidSetNumber FROM Fiducial WHERE FidSetNumber = ?", {s.FiducialSetNumbers}).Eof())
        return;
    RefuseStoredValue(title, row, "Sample", "row " + StrNoBlank(row), "FiducialSetNumbers",
                      StrNoBlank(static_cast<int>(s.FiducialSetNumbers)), "which names no fiducial set of the file");
}

// Runs the load of sample row `row`'s records: a stored value no column type
// holds, or a column the file lacks, met anywhere in them, is refused naming
// the sample as well.
template <class F>
void NamingSample(std::string_view title, int row, F&& load) {
    try {
        std::forward<F>(load)();
    } catch (const UnreadableValue& e) {
        Fail(title, e.OwnedBy(SampleOfRow(row)));
    } catch (const MissingColumn& e) {
        Fail(title, e.OwnedBy(SampleOfRow(row)));
    }
}

void CheckChannel(std::string_view title, int row, int chan, std::string_view table) {
    if (chan < 1 || chan > MAXCHAN)
        Refuse(title, row, "an invalid element channel", table,
               "channel " + StrNoBlank(chan) + "; channels are 1 to " + StrNoBlank(MAXCHAN));
}

void CheckLine(std::string_view title, int row, int line, std::string_view table) {
    if (line < 1 || line > MAXROW)
        Refuse(title, row, "an invalid sample row", table,
               "line " + StrNoBlank(line) + "; lines are 1 to " + StrNoBlank(MAXROW));
}

// Which channel of which line of a sample has a row in a per-line table.
using StoredCells = std::array<std::array<bool, MAXROW + 1>, MAXCHAN + 1>;

// A count or count time read back: counts are never negative, and a value
// past the single range is no measurement.
void CheckCountValue(std::string_view title, int row, int chan, int line, std::string_view column, float value) {
    if (std::isfinite(value) && value >= 0) return;
    Refuse(title, row, "a negative or invalid count", "Count",
           "channel " + StrNoBlank(chan) + ", line " + StrNoBlank(line) + ", " + std::string(column) + " " +
               StrNoBlank(value));
}

// A file of version 6.06 or below has no element flags: they follow from
// the element texts and ratios.
void DeriveElementFlags(SampleRecord& s) {
    if (!s.DifferenceElements.empty()) s.DifferenceElementFlags = true;
    if (!s.RelativeElements.empty() && s.RelativeRatios != 0) s.RelativeElementFlags = true;
    if (!s.StoichiometryElements.empty() && s.StoichiometryRatios != 0) s.StoichiometryElementFlags = true;
    if (!s.FormulaElements.empty() && s.FormulaRatios != 0) s.FormulaElementFlags = true;
}

// Loads the sample without its counts; with `keep`, the reading of the
// run's file is left there for the counts, so that one load reads one state
// of the file.
void LoadSampleOnly(std::int16_t row, SampleRecord& s, StoredFlags& integrated,
                    std::optional<RunReading>* keep = nullptr) {
    static constexpr std::string_view title = "DataGetMDBSampleOnly";
    if (row == 0) Fail(title, "Sample row is zero");
    InitSample(s);
    RequireRunFile(title);
    integrated.fill(0);

    RunTimeGuard(title, [&] {
        NamingSample(title, row, [&] {
            Hourglass busy;
            std::optional<RunReading> opened;
            RunReading& reading = (keep ? *keep : opened).emplace();
            Database& db = reading.Db();
            {
                RecordCursor rs = RecordCursor::Seek(db, "Sample", "Sample Rows", row);
                if (!rs.Next())
                    Fail(title, SampleOfRow(row) + " was not found in " + Files.RunFileName + " (table Sample, row " +
                                    StrNoBlank(static_cast<int>(row)) + ")");
                const int rowNumber = row;
                ReadColumns(rs, FindColumns(rs, SampleColumnsOfRun()), s,
                            SampleLoadRefuseUnreadable(title, row, "Sample", "row", rowNumber, rs));
            }
            CheckStoredConditions(title, row, s, 0);
            CheckStoredFiducialSet(title, row, s, db);
            // A record whose link to its sample cannot be read belongs to no
            // sample: passed over, it would leave its sample short without a word.
            static constexpr std::pair<const char*, const char*> kLinks[] = {
                {"Element", "ElementToRow"}, {"Line", "LineToRow"}, {"Count", "CountToRow"},
                {"EDS", "EDSToRow"},         {"Inte", "InteToRow"}, {"Multiple", "MulToRow"}};
            for (const auto& [table, key] : kLinks)
                if (RunFileHas(table)) reading.RefuseUnreadableKeys(table, key);
            if (!RunFileHas("Sample", "DifferenceElementFlags")) DeriveElementFlags(s);

            const bool storedCharge = RunFileHas("Element", "AtomicCharge");
            const bool storedIntegrated = RunFileHas("Element", "IntegratedIntensitiesUseIntegratedFlag");
            s.AnalyzedChannelCount = 0;
            s.ChannelCount = 0;
            std::array<bool, MAXCHAN + 1> seenChannels{};
            RecordCursor elements(db, "Element", "Element.ElementToRow = ?", {row});
            const CursorField order = elements.Field("ElementOrder");
            const CursorField integratedFlag = elements.Field("IntegratedIntensitiesUseIntegratedFlag");
            const std::vector<ChannelColumnAt> channelColumns = FindColumns(elements, ChannelColumnsOfRun());
            int chan = 0;
            const UnreadableColumn unreadableChannel =
                SampleLoadRefuseUnreadable(title, row, "Element", "channel", chan, elements);
            while (elements.Next()) {
                const RecordCursor& rs = elements;
                chan = rs.Integer(order);
                CheckChannel(title, row, chan, "Element");
                if (seenChannels[chan])
                    Refuse(title, row, "a repeated element channel", "Element", "channel " + StrNoBlank(chan));
                seenChannels[chan] = true;
                ReadColumns(rs, channelColumns, s, chan, unreadableChannel);
                Bump(s.ChannelCount);
                if (!s.Xray[chan].empty()) Bump(s.AnalyzedChannelCount);
                if (storedIntegrated) integrated[chan] = rs.Integer(integratedFlag);
                const int element = IPOS1(MAXELM, s.Symbol[chan], Tables.ElementSymbols);
                if (!storedCharge && element > 0) s.AtomicCharge[chan] = Tables.ElementCharges[element];
                CheckStoredChannel(title, row, s, chan, element);
                CheckStoredConditions(title, row, s, chan);
            }

            s.DataRows = 0;
            s.GoodDataRows = 0;
            std::array<bool, MAXROW + 1> seenLines{};
            // The line numbers met so far: a sample has at most MAXROW lines.
            std::array<int, MAXROW> numbers{};
            std::size_t numbersMet = 0;
            RecordCursor rs(db, "Line", "Line.LineToRow = ?", {row});
            const CursorField lineOrder = rs.Field("LineOrder"), lineNumber = rs.Field("Number"),
                              status = rs.Field("Status"), onBeam = rs.Field("OnBeamCount"),
                              hiBeam = rs.Field("HiBeamCount"), dateTime = rs.Field("DateTime");
            const CursorField stage[] = {rs.Field("StageX"), rs.Field("StageY"), rs.Field("StageZ"),
                                         rs.Field("StageW")};
            while (rs.Next()) {
                const int line = rs.Integer(lineOrder);
                CheckLine(title, row, line, "Line");
                if (seenLines[line]) Refuse(title, row, "a repeated sample row", "Line", "line " + StrNoBlank(line));
                seenLines[line] = true;
                const int number = rs.Integer(lineNumber);
                if (number <= 0)
                    Refuse(title, row, "an invalid line number", "Line",
                           "line " + StrNoBlank(line) + ", number " + StrNoBlank(number));
                if (std::find(numbers.begin(), numbers.begin() + numbersMet, number) != numbers.begin() + numbersMet)
                    Refuse(title, row, "a repeated line number", "Line",
                           "line " + StrNoBlank(line) + ", number " + StrNoBlank(number));
                numbers[numbersMet++] = number;
                s.Number[line] = static_cast<std::int16_t>(number);
                s.Status[line] = rs.Integer(status);
                Bump(s.DataRows);
                if (s.Status[line] != 0) Bump(s.GoodDataRows);
                s.StoredBeam.OnBeamCount[line] = rs.Single(onBeam);
                s.StoredBeam.HiBeamCount[line] = rs.Single(hiBeam);
                s.OnBeamCount[line] = BeamCurrentOfReading(s.StoredBeam.OnBeamCount[line]);
                s.HiBeamCount[line] = BeamCurrentOfReading(s.StoredBeam.HiBeamCount[line]);
                s.DateTime[line] = rs.Date(dateTime);
                for (int axis = 1; axis <= 4; ++axis) s.StagePositions[line][axis] = rs.Single(stage[axis - 1]);
            }

            if (RunFileHas("Multiple") && s.CombinedConditionsFlag) {
                s.MultipleSetupCount = 0;
                s.MultipleSetupNumbers.clear();
                RecordCursor multiple(db, "Multiple", "Multiple.MulToRow = ? ORDER BY Multiple.MulOrder ASC", {row});
                const CursorField setup = multiple.Field("MultipleSetupNumbers");
                while (multiple.Next()) {
                    Bump(s.MultipleSetupCount);
                    s.MultipleSetupNumbers.push_back(multiple.Integer(setup));
                }
            }
        });
    });
}

// Grows the point dimension of a [point, channel, line] array, keeping its contents.
void GrowPoints(Grid3<float>& grid, int points) {
    Grid3<float> grown(points, grid.Extent2(), grid.Extent3());
    for (int p = 1; p <= grid.Extent1(); ++p)
        for (int c = 1; c <= grid.Extent2(); ++c)
            for (int l = 1; l <= grid.Extent3(); ++l) grown(p, c, l) = grid(p, c, l);
    grid = std::move(grown);
}

void LoadCounts(Database& db, std::int16_t row, SampleRecord& s, const StoredFlags& integrated, StoredCells& counted) {
    static constexpr std::string_view title = "DataGetMDBSample";
    s.CorrectedCounts.Redim(MAXCHAN + 1, MAXROW);
    s.BackgroundCounts.Redim(MAXCHAN + 1, MAXROW);

    Hourglass busy;
    const CountColumnGates gates = CountColumnsOfRun();
    RecordCursor rs(db, "Count", "Count.CountToRow = ?", {row});
    const CursorField elementOrder = rs.Field("ElementOrder"), lineOrder = rs.Field("LineOrder");
    static constexpr std::array<const char*, 6> kCountColumns = {"OnCount",     "HiCount",     "LoCount",
                                                                 "OnCountTime", "HiCountTime", "LoCountTime"};
    std::array<CursorField, kCountColumns.size()> countFields;
    for (std::size_t k = 0; k < kCountColumns.size(); ++k) countFields[k] = rs.Field(kCountColumns[k]);
    const CursorField unknownCountFactor = rs.Field("UnknownCountFactor"),
                      unknownMaxCount = rs.Field("UnknownMaxCount"), onBeamCounts = rs.Field("OnBeamCountsArray"),
                      hiBeamCounts = rs.Field("HiBeamCountsArray");
    while (rs.Next()) {
        const int chan = rs.Integer(elementOrder);
        const int line = rs.Integer(lineOrder);
        CheckChannel(title, row, chan, "Count");
        CheckLine(title, row, line, "Count");
        if (counted[chan][line])
            Refuse(title, row, "a repeated count row", "Count",
                   "channel " + StrNoBlank(chan) + ", line " + StrNoBlank(line));
        counted[chan][line] = true;
        std::array<float, kCountColumns.size()> counts{};
        for (std::size_t k = 0; k < kCountColumns.size(); ++k) counts[k] = rs.Single(countFields[k]);
        if (s.Types == 1 || s.Types == 2)
            for (std::size_t k = 0; k < kCountColumns.size(); ++k)
                CheckCountValue(title, row, chan, line, kCountColumns[k], counts[k]);
        s.OnCount[chan][line] = counts[0];
        s.HiCount[chan][line] = counts[1];
        s.LoCount[chan][line] = counts[2];
        s.OnCountTime[chan][line] = counts[3];
        s.HiCountTime[chan][line] = counts[4];
        s.LoCountTime[chan][line] = counts[5];
        if (gates.UnknownCountFactor) s.UnknownCountFactor[line][chan] = rs.Single(unknownCountFactor);
        if (gates.UnknownMaxCount) s.UnknownMaxCount[line][chan] = rs.Long(unknownMaxCount);
        if (gates.OnBeamCountsArray) {
            const float stored = s.StoredBeam.OnBeamCountsArray[line][chan] = rs.Single(onBeamCounts);
            s.OnBeamCountsArray[line][chan] = BeamCurrentOfReading(stored);
        }
        if (gates.HiBeamCountsArray) {
            const float stored = s.StoredBeam.HiBeamCountsArray[line][chan] = rs.Single(hiBeamCounts);
            s.HiBeamCountsArray[line][chan] = BeamCurrentOfReading(stored);
        }
    }

    if (s.EDSWeightPercentsFlags) {
        s.WeightPercent.Redim(MAXCHAN, MAXROW);
        RecordCursor eds(db, "EDS", "EDS.EDSToRow = ?", {row});
        const CursorField edsChannel = eds.Field("ElementOrder"), edsLine = eds.Field("LineOrder"),
                          weightPercent = eds.Field("WeightPercent");
        while (eds.Next()) {
            const int chan = eds.Integer(edsChannel);
            const int line = eds.Integer(edsLine);
            CheckChannel(title, row, chan, "EDS");
            CheckLine(title, row, line, "EDS");
            s.WeightPercent(chan, line) = eds.Single(weightPercent);
        }
    }

    if (RunFileHas("Inte")) {
        s.InteIncrements.Redim(MAXCHAN, MAXROW);
        s.InteOnCount.Redim(MAXCHAN, MAXROW);
        s.IntePositions.Redim(1, MAXCHAN, MAXROW);
        s.InteIntensities.Redim(1, MAXCHAN, MAXROW);
        s.InteCountTimes.Redim(1, MAXCHAN, MAXROW);
        int largest = 0;
        RecordCursor inte(db, "Inte", "Inte.InteToRow = ?", {row});
        const CursorField inteChannel = inte.Field("InteElementOrder"), inteLine = inte.Field("InteLineOrder"),
                          intePoint = inte.Field("InteInteOrder"), positions = inte.Field("IntePositions"),
                          intensities = inte.Field("InteIntensities"), countTimes = inte.Field("InteCountTimes");
        while (inte.Next()) {
            const int chan = inte.Integer(inteChannel);
            const int line = inte.Integer(inteLine);
            const int point = inte.Integer(intePoint);
            CheckChannel(title, row, chan, "Inte");
            CheckLine(title, row, line, "Inte");
            if (point < 1)
                RefuseStoredValue(title, row, "Inte", "channel " + StrNoBlank(chan) + ", line " + StrNoBlank(line),
                                  "InteInteOrder", StrNoBlank(point),
                                  "which is no point of an integrated-intensity scan (points are 1 and on)");
            if (integrated[chan] != -1)
                RefuseStoredValue(title, row, "Element", "channel " + StrNoBlank(chan),
                                  "IntegratedIntensitiesUseIntegratedFlag", StrNoBlank(integrated[chan]),
                                  "though table Inte holds integrated intensities of the channel");
            if (point > largest) {
                if (point > s.IntePositions.Extent1()) {
                    GrowPoints(s.IntePositions, point);
                    GrowPoints(s.InteIntensities, point);
                    GrowPoints(s.InteCountTimes, point);
                }
                largest = point;
            }
            if (point > s.InteIncrements(chan, line)) s.InteIncrements(chan, line) = static_cast<std::int16_t>(point);
            s.IntePositions(point, chan, line) = inte.Single(positions);
            s.InteIntensities(point, chan, line) = inte.Single(intensities);
            s.InteCountTimes(point, chan, line) = inte.Single(countTimes);
        }
    }
}

// A line of a standard or unknown is stored first and its counts after it;
// a program stopped between the two left a line without (all) its counts.
// Such a line is no measurement: it is taken as a deleted line, so that no
// average counts zeros for it, and named in the log once per run. The file is
// not changed.
void SetAsideLinesWithoutCounts(std::int16_t row, SampleRecord& s, const StoredCells& counted) {
    if (s.Types != 1 && s.Types != 2) return;
    static std::set<std::tuple<std::string, int, int>> logged;
    for (int line = 1; line <= s.DataRows; ++line) {
        if (s.Status[line] == 0) continue;
        int present = 0;
        for (int chan = 1; chan <= s.AnalyzedChannelCount; ++chan)
            if (counted[chan][line]) ++present;
        if (present == s.AnalyzedChannelCount) continue;
        s.Status[line] = 0;
        s.GoodDataRows = static_cast<std::int16_t>(s.GoodDataRows - 1);
        if (!logged.emplace(Files.RunFileName, row, s.Number[line]).second) continue;
        IOWriteLog(SampleOfRow(row) + " line " + StrNoBlank(static_cast<int>(s.Number[line])) + " has " +
                   (present == 0 ? std::string("no counts")
                                 : "counts for " + StrNoBlank(present) + " of " +
                                       StrNoBlank(static_cast<int>(s.AnalyzedChannelCount)) + " channels") +
                   " in " + Files.RunFileName + ": it is taken as a deleted line and left out of every average.");
    }
}

// Wavescans of files before 5.22 stored the spectrometer position, not the
// wavelength, in LoCount: rebuild the scaled position the graphs expect, as
// the wavescan graph's own conversion does, with the channel's crystal.
void ConvertOldWavescan(SampleRecord& s) {
    const float d = Tables.CrystalType2d[3];
    if (d == 0) ThrowRunTimeError(kDivisionByZero);
    for (int chan = 1; chan <= s.AnalyzedChannelCount; ++chan) {
        if (s.Motor[chan] <= 0) continue;
        const float m = Tables.MotUnitsToAngstromMicron[s.Motor[chan]];
        for (int line = 1; line <= s.DataRows; ++line)
            s.LoCount[chan][line] =
                (s.HiCount[chan][line] + s.PeakOffset[chan]) * m * (s.Crystal2d[chan] * (1 - s.K[chan])) / d;
    }
}

// Files of 4.82 or below kept no per-channel count times: take them from the
// last line, per unit count factor for an unknown.
void ConvertOldCountTimes(SampleRecord& s) {
    const int n = s.DataRows;
    for (int chan = 1; chan <= s.AnalyzedChannelCount; ++chan) {
        s.LastOnCountTime[chan] = s.OnCountTime[chan][n];
        s.LastHiCountTime[chan] = s.HiCountTime[chan][n];
        s.LastLoCountTime[chan] = s.LoCountTime[chan][n];
        if (s.Types == 2) {
            float& factor = s.UnknownCountFactor[n][chan];
            if (factor == 0) factor = 1;
            s.LastOnCountTime[chan] /= factor;
            s.LastHiCountTime[chan] /= factor;
            s.LastLoCountTime[chan] /= factor;
        }
        s.LastWaveCountTime[chan] = Settings.DefaultWavescanCountTime;
        s.LastPeakCountTime[chan] = Settings.DefaultPeakingCountTime;
        s.LastQuickCountTime[chan] = Settings.DefaultQuickscanCountTime;
        s.LastCountFactor[chan] = s.UnknownCountFactor[n][chan];
        s.LastMaxCount[chan] = s.UnknownMaxCount[n][chan];
    }
}

// Files of 4.89 or below kept one set of conditions for the whole sample.
void ConvertOldConditions(SampleRecord& s) {
    for (int chan = 1; chan <= s.AnalyzedChannelCount; ++chan) {
        s.TakeOffArray[chan] = s.TakeOffs;
        s.KiloVoltsArray[chan] = s.KiloVolts;
        s.BeamCurrentArray[chan] = s.BeamCurrents;
        s.BeamSizeArray[chan] = s.BeamSizes;
        s.ColumnConditionMethodArray[chan] = s.ColumnConditionMethods;
        s.ColumnConditionStringArray[chan] = s.ColumnConditionStrings;
    }
}

}  // namespace

void DataGetMDBSampleOnly(std::int16_t row, SampleRecord& sample) {
    StoredFlags integrated;
    LoadSampleOnly(row, sample, integrated);
}

void DataGetMDBSample(std::int16_t row, SampleRecord& sample) {
    static constexpr std::string_view title = "DataGetMDBSample";
    StoredFlags integrated;
    std::optional<RunReading> reading;
    LoadSampleOnly(row, sample, integrated, &reading);
    StoredCells counted{};
    RunTimeGuard(title, [&] {
        NamingSample(title, row, [&] { LoadCounts(reading->Db(), row, sample, integrated, counted); });
        reading.reset();
    });
    SetAsideLinesWithoutCounts(row, sample, counted);

    if (sample.FiducialSetNumbers > 0)
        DataFiducial(1, sample.FiducialSetNumbers, sample.FidDescription, sample.FidPositions);

    sample.AllMANFlag = true;
    sample.AnyMANFlag = false;
    sample.FixedChannelFlag = false;
    for (int chan = 1; chan <= sample.AnalyzedChannelCount; ++chan) {
        if (sample.BackgroundType[chan] == 0) sample.AllMANFlag = false;
        if (sample.BackgroundType[chan] == 1) sample.AnyMANFlag = true;
        if (sample.Motor[chan] == 0) sample.FixedChannelFlag = true;
    }

    SampleGetOffsets(1, sample);

    RunTimeGuard(title, [&] {
        if (FileInfo.RunFileVersion < 5.22f && sample.Types == 3) ConvertOldWavescan(sample);
        if (!RunFileHas("Element", "LastOnCountTime") && sample.DataRows > 0) ConvertOldCountTimes(sample);
        if (!RunFileHas("Element", "TakeOffArray")) ConvertOldConditions(sample);
        sample.IntegratedChannelsFlag =
            IPOS2(sample.AnalyzedChannelCount, -1, Span1<const std::int16_t>(integrated)) > 0;
    });
}

}  // namespace tarvelin

namespace tarvelin {

std::vector<SampleLineTimes> DataGetMDBLineTimes() {
    constexpr std::string_view title = "DataGetMDBLineTimes";
    RequireRunFile(title);
    return RunTimeGuard(title, [&] {
        std::vector<SampleLineTimes> times(MAXSAMPLE + 1);
        Database db = OpenRunFile(true);
        for (Recordset rs = db.Select("SELECT LineToRow, LineOrder, DateTime FROM Line"); !rs.Eof(); rs.MoveNext()) {
            const int row = rs.Integer("LineToRow");
            const int line = rs.Integer("LineOrder");
            if (row < 1 || row > MAXSAMPLE) ThrowRunTimeError(kSubscriptOutOfRange);
            CheckLine(title, row, line, "Line");
            SampleLineTimes& t = times[static_cast<std::size_t>(row)];
            const double when = rs.Date("DateTime");
            if (line == 1) t.FirstDateTime = when;
            if (line > t.DataRows) {
                t.DataRows = static_cast<std::int16_t>(line);
                t.LastDateTime = when;
            }
        }
        return times;
    });
}

}  // namespace tarvelin
