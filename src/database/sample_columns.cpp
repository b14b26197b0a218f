/*
 * Ties the columns of the Sample and Element tables to the fields of a SampleRecord and moves
 * values between them, the C++ type of each field choosing the conversion. SampleColumnsOfRun and
 * ChannelColumnsOfRun pick the columns that the open run's version has. To read, FindColumns looks
 * those up once in a cursor and ReadColumns then uses the result for a record; to write,
 * WriteColumns sets them by name. The Add functions at the end need no such tables: each writes
 * complete rows for a line, a count, an EDS weight or the points of a scan.
 */
#include "database/sample_columns.h"

#include <bit>
#include <cstdint>
#include <map>

#include "base/sample_conditions.h"
#include "base/text.h"
#include "database/file_info.h"
#include "database/run_access.h"

namespace tarvelin {

namespace {

// Pairs a column name with a function that returns the field's address in a given sample. The
// pointer type selects the FieldRef alternative and so the conversion; changing a field's type in
// SampleRecord changes how its column is read and written without an edit here.
#define SAMPLE_FIELD(column, field) {column, [](SampleRecord& s) -> FieldRef { return &s.field; }}
// The channel index is added after the given text, so that text may already hold an index:
// IntfStd[2] with channel 5 becomes s.IntfStd[2][5].
#define CHANNEL_FIELD(column, field) {column, [](SampleRecord& s, int c) -> FieldRef { return &s.field[c]; }}

// One entry per column of the Sample table; reading and writing follow this order. An entry
// carries no version: whether a run has the column is left to RunFileHasColumn, so a new column
// must be known there too. The four BeamCenter columns spread one array over X, Y, Z and W as
// indexes 1 to 4.
const SampleColumn kSampleColumns[] = {
    SAMPLE_FIELD("Numbers", Numbers),
    SAMPLE_FIELD("Sets", Sets),
    SAMPLE_FIELD("Types", Types),
    SAMPLE_FIELD("SetupNumbers", SetupNumbers),
    SAMPLE_FIELD("FileSetupNames", FileSetupNames),
    SAMPLE_FIELD("Names", Names),
    SAMPLE_FIELD("KiloVolts", KiloVolts),
    SAMPLE_FIELD("TakeOffs", TakeOffs),
    SAMPLE_FIELD("BeamCurrents", BeamCurrents),
    SAMPLE_FIELD("BeamSizes", BeamSizes),
    SAMPLE_FIELD("Descriptions", Descriptions),
    SAMPLE_FIELD("OxideOrElementals", OxideOrElementals),
    SAMPLE_FIELD("DisplayAsOxideFlags", DisplayAsOxideFlags),
    SAMPLE_FIELD("AtomicPercentFlags", AtomicPercentFlags),
    SAMPLE_FIELD("FormulaElements", FormulaElements),
    SAMPLE_FIELD("FormulaRatios", FormulaRatios),
    SAMPLE_FIELD("DifferenceElements", DifferenceElements),
    SAMPLE_FIELD("StoichiometryElements", StoichiometryElements),
    SAMPLE_FIELD("StoichiometryRatios", StoichiometryRatios),
    SAMPLE_FIELD("RelativeElements", RelativeElements),
    SAMPLE_FIELD("RelativeToElements", RelativeToElements),
    SAMPLE_FIELD("RelativeRatios", RelativeRatios),
    SAMPLE_FIELD("MineralFlags", MineralFlags),
    SAMPLE_FIELD("DetectionLimitsFlags", DetectionLimitsFlags),
    SAMPLE_FIELD("EDSWeightPercentsFlags", EDSWeightPercentsFlags),
    SAMPLE_FIELD("EDSWeightPercentsUseFlags", EDSWeightPercentsUseFlags),
    SAMPLE_FIELD("FiducialSetNumbers", FiducialSetNumbers),
    SAMPLE_FIELD("BeamDeflectionFlags", BeamDeflectionFlags),
    SAMPLE_FIELD("Magnification", Magnification),
    SAMPLE_FIELD("BeamCenterX", BeamCenter[1]),
    SAMPLE_FIELD("BeamCenterY", BeamCenter[2]),
    SAMPLE_FIELD("BeamCenterZ", BeamCenter[3]),
    SAMPLE_FIELD("BeamCenterW", BeamCenter[4]),
    SAMPLE_FIELD("BeamXSize", BeamXSize),
    SAMPLE_FIELD("BeamYSize", BeamYSize),
    SAMPLE_FIELD("FileSetupNumbers", FileSetupNumbers),
    SAMPLE_FIELD("VolatileAcquisitionTypes", VolatileAcquisitionTypes),
    SAMPLE_FIELD("ColumnConditionMethods", ColumnConditionMethods),
    SAMPLE_FIELD("ColumnConditionStrings", ColumnConditionStrings),
    SAMPLE_FIELD("CombinedConditionsFlag", CombinedConditionsFlag),
    SAMPLE_FIELD("WavescanAcquisitionTypes", WavescanAcquisitionTypes),
    SAMPLE_FIELD("IntegratedIntensitiesUseFlags", IntegratedIntensitiesUseFlags),
    SAMPLE_FIELD("DifferenceElementFlags", DifferenceElementFlags),
    SAMPLE_FIELD("RelativeElementFlags", RelativeElementFlags),
    SAMPLE_FIELD("StoichiometryElementFlags", StoichiometryElementFlags),
    SAMPLE_FIELD("FormulaElementFlags", FormulaElementFlags),
};

// The same for the Element table, with one value per channel. Numbered columns such as
// IntfElement1 to IntfElement4 are slices of a two-dimensional array whose first index is the
// number and whose second is the channel.
const ChannelColumn kChannelColumns[] = {
    CHANNEL_FIELD("Symbol", Symbol),
    CHANNEL_FIELD("Xray", Xray),
    CHANNEL_FIELD("Motor", Motor),
    CHANNEL_FIELD("Order", Order),
    CHANNEL_FIELD("Crystal", Crystal),
    CHANNEL_FIELD("2d", Crystal2d),
    CHANNEL_FIELD("K", K),
    CHANNEL_FIELD("OnPeak", OnPeak),
    CHANNEL_FIELD("HiPeak", HiPeak),
    CHANNEL_FIELD("LoPeak", LoPeak),
    CHANNEL_FIELD("NumCat", NumCat),
    CHANNEL_FIELD("NumOxd", NumOxd),
    CHANNEL_FIELD("StdAssign", StdAssign),
    CHANNEL_FIELD("BackgroundType", BackgroundType),
    CHANNEL_FIELD("DeadTime", DeadTime),
    CHANNEL_FIELD("ElmPercent", ElmPercent),
    CHANNEL_FIELD("ElmOffPeakCorrectionType", ElmOffPeakCorrectionType),
    CHANNEL_FIELD("BaseLine", BaseLine),
    CHANNEL_FIELD("Window", Window),
    CHANNEL_FIELD("Gain", Gain),
    CHANNEL_FIELD("Bias", Bias),
    CHANNEL_FIELD("InteDiffMode", InteDiffMode),
    CHANNEL_FIELD("BackgroundSlopeHighCoefficient", BackgroundSlopeCoefficients[1]),
    CHANNEL_FIELD("BackgroundSlopeLowCoefficient", BackgroundSlopeCoefficients[2]),
    CHANNEL_FIELD("BackgroundPolynomialCoefficient1", BackgroundPolynomialCoefficients[1]),
    CHANNEL_FIELD("BackgroundPolynomialCoefficient2", BackgroundPolynomialCoefficients[2]),
    CHANNEL_FIELD("BackgroundPolynomialCoefficient3", BackgroundPolynomialCoefficients[3]),
    CHANNEL_FIELD("BackgroundExponentialBase", BackgroundExponentialBase),
    CHANNEL_FIELD("DetectorSlitSize", DetectorSlitSize),
    CHANNEL_FIELD("DetectorSlitPosition", DetectorSlitPosition),
    CHANNEL_FIELD("DetectorMode", DetectorMode),
    CHANNEL_FIELD("IntegratedIntensitiesUseIntegratedFlag", IntegratedIntensitiesUseIntegratedFlag),
    CHANNEL_FIELD("IntegratedIntensitiesInitialStepSize", IntegratedIntensitiesInitialStepSize),
    CHANNEL_FIELD("IntegratedIntensitiesMinimumStepSize", IntegratedIntensitiesMinimumStepSize),
    CHANNEL_FIELD("IntfElement1", IntfElement[1]),
    CHANNEL_FIELD("IntfElement2", IntfElement[2]),
    CHANNEL_FIELD("IntfElement3", IntfElement[3]),
    CHANNEL_FIELD("IntfElement4", IntfElement[4]),
    CHANNEL_FIELD("IntfStd1", IntfStd[1]),
    CHANNEL_FIELD("IntfStd2", IntfStd[2]),
    CHANNEL_FIELD("IntfStd3", IntfStd[3]),
    CHANNEL_FIELD("IntfStd4", IntfStd[4]),
    CHANNEL_FIELD("VolatileCorrectionUnks", VolatileCorrectionUnks),
    CHANNEL_FIELD("EDSWeightPercentsElementFlag", EDSWeightPercentsElementFlag),
    CHANNEL_FIELD("LastOnCountTime", LastOnCountTime),
    CHANNEL_FIELD("LastHiCountTime", LastHiCountTime),
    CHANNEL_FIELD("LastLoCountTime", LastLoCountTime),
    CHANNEL_FIELD("LastWaveCountTime", LastWaveCountTime),
    CHANNEL_FIELD("LastPeakCountTime", LastPeakCountTime),
    CHANNEL_FIELD("LastQuickCountTime", LastQuickCountTime),
    CHANNEL_FIELD("LastCountFactor", LastCountFactor),
    CHANNEL_FIELD("LastMaxCount", LastMaxCount),
    CHANNEL_FIELD("KiloVoltsArray", KiloVoltsArray),
    CHANNEL_FIELD("TakeOffArray", TakeOffArray),
    CHANNEL_FIELD("BeamCurrentArray", BeamCurrentArray),
    CHANNEL_FIELD("BeamSizeArray", BeamSizeArray),
    CHANNEL_FIELD("ColumnConditionMethodArray", ColumnConditionMethodArray),
    CHANNEL_FIELD("ColumnConditionStringArray", ColumnConditionStringArray),
    CHANNEL_FIELD("AtomicCharge", AtomicCharge),
    CHANNEL_FIELD("SpecifiedAreaPeakFactor", SpecifiedAreaPeakFactor),
    CHANNEL_FIELD("StdAssignsFlag", StdAssignsFlag),
    CHANNEL_FIELD("DisableQuantFlag", DisableQuantFlag),
    CHANNEL_FIELD("DisableAcqFlag", DisableAcqFlag),
};

#undef SAMPLE_FIELD
#undef CHANNEL_FIELD

// The columns a run file has follow from its version alone; every sample
// loaded or saved asks for them, so they are worked out once per version.
template <class Column>
const std::vector<const Column*>& Present(std::span<const Column> columns, std::string_view table) {
    // Keyed by the bits of the version, which even a version that is not a
    // number keeps apart from every other.
    static std::map<std::uint32_t, std::vector<const Column*>> byVersion;
    // Read anew on each call, so after another run is opened the answer follows that run's
    // version.
    const float version = FileInfo.RunFileVersion;
    // The key holds the version but not the table. That works because each Column type is used
    // with one table and has a map of its own; a second table with the same Column type would get
    // the first one's columns.
    auto it = byVersion.find(std::bit_cast<std::uint32_t>(version));
    if (it == byVersion.end()) {
        std::vector<const Column*> present;
        // Keeps the order of the column table. The stored pointers lead into the constant arrays
        // above, which live as long as the program.
        for (const Column& c : columns)
            if (RunFileHasColumn(version, table, c.Name)) present.push_back(&c);
        // Adding to a std::map does not move its other entries, so references returned for earlier
        // versions stay valid.
        it = byVersion.emplace(std::bit_cast<std::uint32_t>(version), std::move(present)).first;
    }
    return it->second;
}

// Chooses the cursor's read function from the field's type at compile time. The last branch takes
// every type not named before it as text, so a new numeric type in FieldRef needs a branch of its
// own.
void ReadField(const RecordCursor& rs, const CursorField& column, const FieldRef& field) {
    std::visit(
        [&](auto* f) {
            using T = std::remove_pointer_t<decltype(f)>;
            if constexpr (std::is_same_v<T, std::int16_t>) *f = rs.Integer(column);
            else if constexpr (std::is_same_v<T, std::int32_t>) *f = rs.Long(column);
            else if constexpr (std::is_same_v<T, float>) *f = rs.Single(column);
            else if constexpr (std::is_same_v<T, bool>) *f = rs.Integer(column) != 0;
            // No column holds more than 255 characters as this program
            // writes them: a longer text came from elsewhere and is cut
            // before any message or log can repeat it.
            else *f = CutOutsideText(rs.Text(column));
        },
        field);
}

// Reads one column and, when that fails, tells the caller which one it was. The callback runs
// first and the same exception then goes on, so a column that cannot be read is never passed over
// silently.
void ReadSampleColumn(const RecordCursor& rs, const CursorField& column, const FieldRef& field,
          const UnreadableColumn& unreadable) {
    try {
        ReadField(rs, column, field);
    } catch (const DatabaseError& e) {
        unreadable(column.Name, e);
        throw;
    }
}

// Looks each name up once, so that reading many rows does not repeat the search. The result has
// the same order as `columns` and belongs to the cursor it was made from.
template <class Column, class At>
std::vector<At> Find(const RecordCursor& rs, const std::vector<const Column*>& columns) {
    std::vector<At> found;
    found.reserve(columns.size());
    for (const Column* c : columns) found.push_back({c, rs.Field(c->Name)});
    return found;
}

// The counterpart of ReadField. Integers are widened to int or std::int64_t before Set and flags
// go through FlagValue, while floats and texts are passed as they are.
void SampleColumnsWrite(Recordset& rs, std::string_view column, const FieldRef& field) {
    std::visit(
        [&](auto* f) {
            using T = std::remove_pointer_t<decltype(f)>;
            if constexpr (std::is_same_v<T, std::int16_t>) rs.Set(column, static_cast<int>(*f));
            else if constexpr (std::is_same_v<T, std::int32_t>) rs.Set(column, static_cast<std::int64_t>(*f));
            else if constexpr (std::is_same_v<T, bool>) rs.Set(column, FlagValue(*f));
            else rs.Set(column, *f);
        },
        field);
}

}  // namespace

// The returned reference is to the cached list, so callers may ask for it again for each sample at
// the cost of a map lookup.
const std::vector<const SampleColumn*>& SampleColumnsOfRun() {
    return Present<SampleColumn>(kSampleColumns, "Sample");
}
// Channels are stored in the table named Element, one row for each, hence the different name here.
const std::vector<const ChannelColumn*>& ChannelColumnsOfRun() {
    return Present<ChannelColumn>(kChannelColumns, "Element");
}

std::vector<SampleColumnAt> FindColumns(const RecordCursor& rs, const std::vector<const SampleColumn*>& columns) {
    return Find<SampleColumn, SampleColumnAt>(rs, columns);
}

std::vector<ChannelColumnAt> FindColumns(const RecordCursor& rs, const std::vector<const ChannelColumn*>& columns) {
    return Find<ChannelColumn, ChannelColumnAt>(rs, columns);
}

// `columns` must come from FindColumns on this same cursor. A failure in the middle leaves the
// columns before it already copied into `sample`, so the caller should not use a sample whose read
// has thrown.
void ReadColumns(const RecordCursor& rs, const std::vector<SampleColumnAt>& columns, SampleRecord& sample,
                 const UnreadableColumn& unreadable) {
    for (const SampleColumnAt& c : columns) ReadSampleColumn(rs, c.Field, c.Column->Field(sample), unreadable);
}

// Fills one channel from the cursor's current row. The caller moves the cursor and gives the
// channel, which must be a valid index of the channel arrays.
void ReadColumns(const RecordCursor& rs, const std::vector<ChannelColumnAt>& columns, SampleRecord& sample, int chan,
                 const UnreadableColumn& unreadable) {
    for (const ChannelColumnAt& c : columns) ReadSampleColumn(rs, c.Field, c.Column->Field(sample, chan), unreadable);
}

// Sets the fields only: the caller calls AddNew before it and Update after it. `sample` is not
// const because the column functions return writable pointers, but nothing in it is changed here.
void WriteColumns(Recordset& rs, const std::vector<const SampleColumn*>& columns, SampleRecord& sample) {
    for (const SampleColumn* c : columns) SampleColumnsWrite(rs, c->Name, c->Field(sample));
}

void WriteColumns(Recordset& rs, const std::vector<const ChannelColumn*>& columns, SampleRecord& sample, int chan) {
    for (const ChannelColumn* c : columns) SampleColumnsWrite(rs, c->Name, c->Field(sample, chan));
}

// Adds one data line of the sample that `row` identifies. The row is complete in itself, from
// AddNew to Update, so the caller only has to open the recordset and loop over the lines.
void AddLineRow(Recordset& rs, int row, int line, const SampleRecord& s) {
    rs.AddNew();
    rs.Set("LineToRow", row);
    rs.Set("LineOrder", line);
    rs.Set("Number", static_cast<int>(s.Number[line]));
    rs.Set("Status", static_cast<int>(s.Status[line]));
    // The beam readings are not stored directly: BeamReadingToStore gets the present reading
    // together with the StoredBeam value of the same line and decides what goes into the column.
    rs.Set("OnBeamCount", BeamReadingToStore(s.OnBeamCount[line], s.StoredBeam.OnBeamCount[line]));
    rs.Set("HiBeamCount", BeamReadingToStore(s.HiBeamCount[line], s.StoredBeam.HiBeamCount[line]));
    rs.Set("DateTime", s.DateTime[line]);
    // Positions 1 to 4 of a line are its X, Y, Z and W, the same order as in the BeamCenter
    // columns.
    rs.Set("StageX", s.StagePositions[line][1]);
    rs.Set("StageY", s.StagePositions[line][2]);
    rs.Set("StageZ", s.StagePositions[line][3]);
    rs.Set("StageW", s.StagePositions[line][4]);
    rs.Update();
}

// Answers once which later-added columns the run's Count table has, so that AddCountRow need not
// ask for every row. The values are matched to CountColumnGates by position, so their order must
// follow the order of its members.
CountColumnGates CountColumnsOfRun() {
    return {RunFileHas("Count", "UnknownCountFactor"), RunFileHas("Count", "UnknownMaxCount"),
            RunFileHas("Count", "OnBeamCountsArray"), RunFileHas("Count", "HiBeamCountsArray")};
}

void AddCountRow(Recordset& rs, const CountColumnGates& gates, int row, int line, int chan, const SampleRecord& s) {
    rs.AddNew();
    rs.Set("CountToRow", row);
    rs.Set("LineOrder", line);
    rs.Set("ElementOrder", chan);
    rs.Set("OnCount", s.OnCount[chan][line]);
    rs.Set("HiCount", s.HiCount[chan][line]);
    rs.Set("LoCount", s.LoCount[chan][line]);
    rs.Set("OnCountTime", s.OnCountTime[chan][line]);
    rs.Set("HiCountTime", s.HiCountTime[chan][line]);
    rs.Set("LoCountTime", s.LoCountTime[chan][line]);
    // Setting a column that the table lacks would fail, so each of these four is written only when
    // its gate is open. The others are set without asking.
    if (gates.UnknownCountFactor) rs.Set("UnknownCountFactor", s.UnknownCountFactor[line][chan]);
    if (gates.UnknownMaxCount) rs.Set("UnknownMaxCount", static_cast<std::int64_t>(s.UnknownMaxCount[line][chan]));
    if (gates.OnBeamCountsArray)
        rs.Set("OnBeamCountsArray",
               BeamReadingToStore(s.OnBeamCountsArray[line][chan], s.StoredBeam.OnBeamCountsArray[line][chan]));
    if (gates.HiBeamCountsArray)
        rs.Set("HiBeamCountsArray",
               BeamReadingToStore(s.HiBeamCountsArray[line][chan], s.StoredBeam.HiBeamCountsArray[line][chan]));
    rs.Update();
}

// Adds one weight percent for one channel of one line. The value is fetched by channel and then
// line, while the row stores the line first.
void AddEDSRow(Recordset& rs, int row, int line, int chan, const SampleRecord& s) {
    rs.AddNew();
    rs.Set("EDSToRow", row);
    rs.Set("LineOrder", line);
    rs.Set("ElementOrder", chan);
    rs.Set("WeightPercent", s.WeightPercent(chan, line));
    rs.Update();
}

// Adds one row per point of the channel's scan on this line, numbered from 1: with 3 increments
// the points are 1, 2 and 3. With 0 increments the loop does not run and no row is added.
void AddInteRows(Recordset& rs, int row, int line, int chan, const SampleRecord& s) {
    for (int point = 1; point <= s.InteIncrements(chan, line); ++point) {
        rs.AddNew();
        rs.Set("InteToRow", row);
        rs.Set("InteLineOrder", line);
        rs.Set("InteElementOrder", chan);
        rs.Set("InteInteOrder", point);
        // The point comes first in these three lookups, followed by channel and line; the four key
        // columns together tell one point from every other.
        rs.Set("IntePositions", s.IntePositions(point, chan, line));
        rs.Set("InteIntensities", s.InteIntensities(point, chan, line));
        rs.Set("InteCountTimes", s.InteCountTimes(point, chan, line));
        rs.Update();
    }
}

}  // namespace tarvelin
