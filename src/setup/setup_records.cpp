/*
 * Keeps single-channel element setups in a database of their own and moves them to and from
 * samples. SetupDataRefresh copies the matching rows into Setups.DataSetup, and the move
 * procedures only change the position in that copy. SetupAddRecord writes one channel of
 * Setups.SetupWorkingSample as a row; SetupNewElement goes the other way and builds a new channel
 * from the shown row. SetupLoad comes first, as it fills the working sample and makes sure the
 * database exists, and SetupSave hands the finished sample to the one being created.
 * SetupLoadAssignedStandardSetups needs no window and uses the same working sample to feed
 * SetupAddRecord.
 */
#include "setup/setup_records.h"

#include <cmath>
#include <filesystem>
#include <memory>

#include "analysis/analysis_context.h"
#include "analysis/element_editor.h"
#include "analysis/sample_data.h"
#include "analysis/standard_drift.h"
#include "analysis/standard_preparation.h"
#include "base/clock.h"
#include "base/config_tables.h"
#include "base/errors.h"
#include "base/files.h"
#include "base/globals.h"
#include "base/log.h"
#include "base/operator.h"
#include "base/program_data.h"
#include "base/run_lists.h"
#include "base/search.h"
#include "base/settings.h"
#include "base/text.h"
#include "setup/new_sample.h"
#include "database/current_parameters.h"
#include "database/file_info.h"
#include "database/sample_rows.h"
#include "database/samples.h"
#include "database/setup_database.h"
#include "database/stored_values.h"
#include "database/transactions.h"
#include "physics/statistics.h"

namespace tarvelin {

namespace {

// The error code form does not throw: a path that cannot be queried counts as absent.
bool SetupRecordsExists(const std::string& name) {
    std::error_code ec;
    return std::filesystem::exists(name, ec);
}

// Each procedure opens the database for its own short task and lets it close at the end of its
// block, so no connection stays open while the window is shown.
Database OpenSetup(bool readOnly) {
    return Database::Open(Files.SetupDatabaseFile, ProgramData.SetupDatabaseExclusive, readOnly);
}

// IPOS1 gives the place in the symbol table counted from 1, so zero means that the text is no
// element.
bool SetupRecordsIsElementSymbol(std::string_view text) { return IPOS1(MAXELM, text, Tables.ElementSymbols) > 0; }

// The average over the good lines of one value per line.
float GoodLineAverage(const PerLine<float>& values, const SampleRecord& s) {
    AverageRecord average;
    MathAverage(average, values, s.DataRows, s);
    // One series of values was averaged, and the averages count from 1, so its result is the first
    // entry.
    return average.Averages[1];
}

// Where the shown record lies, as a refusal of one of its values names it.
StoredPlace PlaceOf(const SetupShownRecord& r) { return {"Setup", r.RowId, Files.SetupDatabaseFile}; }

// A number of the shown record read as its column's type, as every other
// table is: one the type cannot hold (past its range, a text that is no
// number, NaN) is refused naming the record, the table, the file, the column
// and the value. A column earlier versions left empty (Null) keeps `value`,
// the new channel's default, and the log says so.
template <class T>
void SetupRecordsRead(const SetupShownRecord& r, std::string_view column, T& value) {
    const Value v = r.Get(column);
    if (v.IsNull()) {
        IOWriteLog("Record " + StrNoBlank(static_cast<double>(r.RowId)) + " of table Setup in " +
                   Files.SetupDatabaseFile + " has " + std::string(column) + " Null; " +
                   StrNoBlank(static_cast<double>(value)) + " is used");
        return;
    }
    // The reader is chosen at compile time by the type of the target. A flag is true for any
    // nonzero number, which matches the -1 that SetupAddRecord stores for true. A refused value
    // throws before the assignment, so `value` keeps what it had.
    if constexpr (std::is_same_v<T, float>)
        value = StoredSingle(v, PlaceOf(r), column);
    else if constexpr (std::is_same_v<T, bool>)
        value = StoredInteger(v, PlaceOf(r), column) != 0;
    else
        value = StoredInteger(v, PlaceOf(r), column);
}

// The spectrometer of the shown record: 0 (a fixed spectrometer) or one of
// the instrument's tunable ones.
void ReadMotor(const SetupShownRecord& r, std::int16_t& motor) {
    SetupRecordsRead(r, "Motor", motor);
    // Checked after the read, so a default kept for a Null column has to pass as well. With 4
    // tunable spectrometers 0 to 4 are accepted, and 5 is refused even though the column can hold
    // it.
    if (motor < 0 || motor > Settings.NumberOfTunableSpecs)
        throw DatabaseError("Record " + StrNoBlank(static_cast<double>(r.RowId)) + " of table Setup in " +
                            Files.SetupDatabaseFile + " has Motor " + StoredValueText(r.Get("Motor")) +
                            ", which is no spectrometer of the instrument (must be between 0 and " +
                            StrNoBlank(static_cast<int>(Settings.NumberOfTunableSpecs)) + ")");
}

std::string Cut(std::string_view text, int size) { return CutText(text, size); }

}  // namespace

// For callers that need a value and have no default to fall back on: unlike SetupRecordsRead, this
// hands a Null on to StoredSingle instead of keeping an old value and logging it.
float SetupShownSingle(const SetupShownRecord& r, std::string_view column) {
    return StoredSingle(r.Get(column), PlaceOf(r), column);
}

Value SetupShownRecord::Get(std::string_view column) const {
    // Column names are put in upper case here and when the records are filled, so the case a
    // caller writes does not matter. A column the table does not have gives an empty Value instead
    // of an error.
    auto it = Columns.find(UCase(column));
    return it == Columns.end() ? Value() : it->second;
}

// ---------------------------------------------------------------- the data control

void SetupDataRefresh() {
    auto& control = Setups.DataSetup;
    RunTimeGuard("SetupDataRefresh", [&] {
        Database db = OpenSetup(true);
        // The field list is read from the file, so every column it has is carried into the records
        // without being named here.
        const std::vector<FieldDef> fields = db.Fields("Setup");
        // Oldest first, with rowid settling equal times so that the order is the same at each
        // refresh.
        static constexpr std::string_view order = "ORDER BY Setup.DateTime ASC, rowid ASC";
        // Without a filter, rows whose element is blank are left out. With one, the symbol is
        // passed as a parameter and not pasted into the SQL text.
        Recordset rs = control.Element.empty()
                           ? db.Select("SELECT rowid AS SetupRowId, * FROM Setup WHERE Setup.Element <> '' " +
                                       std::string(order))
                           : db.Select("SELECT rowid AS SetupRowId, * FROM Setup WHERE Setup.Element = ? " +
                                           std::string(order),
                                       {Value(control.Element)});
        // Emptied only once the query has succeeded, so a file that cannot be opened does not wipe
        // the records already held.
        control.Records.clear();
        for (; !rs.Eof(); rs.MoveNext()) {
            SetupShownRecord r;
            // The rowid is selected under a name of its own because the starred columns do not
            // include it. Deleting a record and naming it in a refusal both depend on it.
            r.RowId = rs.Long("SetupRowId");
            for (const auto& f : fields) r.Columns[UCase(f.Name)] = rs.Get(f.Name);
            control.Records.push_back(std::move(r));
        }
    });
    // Each refresh goes back to the first record; -1 stands for an empty list. A caller that wants
    // another record has to move after refreshing.
    control.Position = control.Records.empty() ? -1 : 0;
}

void SetupDataMoveFirst() {
    if (!Setups.DataSetup.Records.empty()) Setups.DataSetup.Position = 0;
}
void SetupDataMovePrevious() {
    // Stops at the first record, and the -1 of an empty list stays as it is.
    if (Setups.DataSetup.Position > 0) --Setups.DataSetup.Position;
}
void SetupDataMoveNext() {
    auto& c = Setups.DataSetup;
    // Stops at the last record: of 3 records, position 2 gives 3 < 3 and stays. An empty list
    // gives 0 < 0, so -1 stays too.
    if (c.Position + 1 < static_cast<int>(c.Records.size())) ++c.Position;
}
void SetupDataMoveLast() {
    auto& c = Setups.DataSetup;
    if (!c.Records.empty()) c.Position = static_cast<int>(c.Records.size()) - 1;
}

// ---------------------------------------------------------------- the window's procedures

namespace {

// The setup database, created on first use and brought up to date, as the
// setup window and every other writer of it need it.
void SetupOpenDatabase() {
    // A path that is already set is respected; otherwise the file lies beside the program. The
    // update also runs on a file just created, so both cases leave here in the same state.
    if (Files.SetupDatabaseFile.empty()) Files.SetupDatabaseFile = Files.ProgramPath + "SETUP.MDB";
    if (!SetupRecordsExists(Files.SetupDatabaseFile)) SetupOpenNewFile();
    SetupUpdateMDBFile();
}

}  // namespace

void SetupLoad(const SampleRecord& sample) {
    Setups.SetupWorkingSample = sample;
    // The database has to exist and be up to date before the refresh below opens it, since that
    // opens it for reading only.
    SetupOpenDatabase();
    Setups.DataSetup.Element.clear();
    SetupDataRefresh();
    GetElmSaveSample(Setups.SetupWorkingSample);
    // A sample about to be acquired makes its settings the current ones,
    // which the setups saved from this window take.
    GetElmStoreCurrent(Setups.SetupWorkingSample);

    const SampleRecord& s = Setups.SetupWorkingSample;
    // A sample already in the run shows its list text. A row below 1 means it is still to be
    // created, and its label is put together here.
    const std::int16_t row = SampleGetRowOfSample(s);
    if (row > 0) {
        Setups.LabelSampleName = SampleGetString(row);
    } else {
        std::string label;
        // A standard has its own number, while unknowns and wavescans get the next free one: with
        // 4 unknowns in the run, the new one is labelled 5. The counts are not changed here.
        if (s.Types == 1) label = "St " + FormatText(std::to_string(s.Numbers), "@@@@");
        else if (s.Types == 2) label = "Un " + FormatText(std::to_string(SampleIndex.NumberOfUnknowns + 1), "@@@@");
        else if (s.Types == 3) label = "Wa " + FormatText(std::to_string(SampleIndex.NumberOfWavescans + 1), "@@@@");
        Setups.LabelSampleName = label + " " + s.Names;
    }
    SetupGetTotalRecords();
}

std::vector<SetupListItem> SetupLoadList(const SampleRecord& sample) {
    std::vector<SetupListItem> items;
    for (int i = 1; i <= sample.ChannelCount; ++i) {
        std::string text = FormatText(sample.Symbol[i], "@@") + " " + FormatText(sample.Xray[i], "@@");
        // Analysed channels come first and specified ones after them. With 6 channels of which 4
        // are analysed, 5 and 6 are marked as specified and show no spectrometer or crystal, as
        // they are not measured.
        if (i > sample.AnalyzedChannelCount)
            text += " (specified)";
        else
            text += " Spectro " + FormatText(std::to_string(sample.Motor[i]), "@@") + " " + sample.Crystal[i];
        // The channel number travels with the text, counted from 1 as in the sample, so a caller
        // does not have to derive it from the position in the list.
        items.push_back({text, static_cast<std::int16_t>(i)});
    }
    return items;
}

void SetupSearch(std::string_view text) {
    // Empty text lifts the filter. Text that is no element symbol changes neither the filter nor
    // the records, so a half-typed search does not empty the list.
    if (text.empty()) {
        Setups.DataSetup.Element.clear();
        SetupDataRefresh();
    } else if (SetupRecordsIsElementSymbol(text)) {
        Setups.DataSetup.Element = Trim(text);
        SetupDataRefresh();
    }
}

void SetupGetTotalRecords() {
    long count = 0;
    RunTimeGuard("SetupGetTotalRecords", [&] {
        Database db = OpenSetup(true);
        // Counts the whole table whatever the search, including rows with a blank element, so the
        // total can exceed the number of records that can be browsed.
        count = db.Select("SELECT * FROM Setup").RecordCount();
    });
    Setups.LabelTotalRecords = "Total Records = " + Str(static_cast<double>(count));
}

void SetupAddToDatabase(std::int16_t chan) {
    // With a channel of 0 or less nothing is added, and only the list, the position and the total
    // are brought up to date.
    if (chan > 0) {
        // Specified channels lie above the analysed ones: with 4 analysed, channel 5 is refused
        // before the database is touched.
        if (chan > Setups.SetupWorkingSample.AnalyzedChannelCount)
            Fail("SetupAddToDatabase", "Cannot add a specified element to the setup database");
        SetupAddRecord(chan);
    }
    SetupDataRefresh();
    SetupDataMoveLast();
    SetupGetTotalRecords();
}

void SetupAddRecord(std::int16_t chan) {
    static constexpr std::string_view title = "SetupAddRecord";
    FileInfoGetVersion(Files.SetupDatabaseFile, "SETUP");
    const SampleRecord& s = Setups.SetupWorkingSample;
    // This limit is wider than the one in SetupAddToDatabase and only keeps the arrays in bounds.
    // Keeping specified channels out is left to the callers.
    if (chan < 1 || chan > s.ChannelCount) Fail(title, "Invalid channel number");
    // The peaking and scan parameters come from the run; read them before the
    // setup database is opened, so a failure leaves nothing half written.
    DataCurrent(1, s);
    RunTimeGuard(title, [&] {
        Hourglass busy;
        Database db = OpenSetup(false);
        Recordset rs = db.OpenTable("Setup");
        rs.AddNew();
        // A sample without data is dated now, and one with data by its last line. The lists sort
        // by this time, so a setup taken from old data takes its place among the old records.
        rs.Set("DateTime", s.DataRows < 1 ? Clock().Now() : s.DateTime[s.DataRows]);
        // Texts are cut to the length given for each column, so a long name or comment is stored
        // shortened.
        rs.Set("TarvelinFile", Cut(Files.RunFileName, 128));
        rs.Set("UserName", Cut(FileInfo.FileUserName, 128));
        rs.Set("Comment", Cut(s.Descriptions, 255));
        rs.Set("SampleName", Cut(s.Names, 64));
        rs.Set("Element", Cut(s.Symbol[chan], 2));
        rs.Set("Xray", Cut(s.Xray[chan], 2));
        rs.Set("Crystal", Cut(s.Crystal[chan], 12));
        rs.Set("NumCat", s.NumCat[chan]);
        rs.Set("NumOxd", s.NumOxd[chan]);
        rs.Set("Motor", s.Motor[chan]);
        rs.Set("2d", s.Crystal2d[chan]);
        rs.Set("K", s.K[chan]);
        rs.Set("OnPeak", s.OnPeak[chan]);
        rs.Set("HiPeak", s.HiPeak[chan]);
        rs.Set("LoPeak", s.LoPeak[chan]);
        rs.Set("BaseLine", s.BaseLine[chan]);
        rs.Set("Window", s.Window[chan]);
        rs.Set("Gain", s.Gain[chan]);
        rs.Set("Bias", s.Bias[chan]);
        rs.Set("InteDiffMode", s.InteDiffMode[chan]);
        rs.Set("DeadTime", s.DeadTime[chan]);
        rs.Set("DetectorSlitSize", Cut(s.DetectorSlitSize[chan], 32));
        rs.Set("DetectorSlitPosition", Cut(s.DetectorSlitPosition[chan], 32));
        rs.Set("DetectorMode", Cut(s.DetectorMode[chan], 32));
        // True is stored as -1 and false as 0.
        rs.Set("IntegratedIntensitiesUseIntegratedFlag", s.IntegratedIntensitiesUseIntegratedFlag[chan] ? -1 : 0);
        rs.Set("IntegratedIntensitiesInitialStepSize", s.IntegratedIntensitiesInitialStepSize[chan]);
        rs.Set("IntegratedIntensitiesMinimumStepSize", s.IntegratedIntensitiesMinimumStepSize[chan]);
        // With combined conditions the channels of one sample can differ in voltage and take-off
        // angle, so the channel's own values are stored. Otherwise the sample's single values hold
        // for each channel.
        rs.Set("KiloVolt", s.CombinedConditionsFlag ? s.KiloVoltsArray[chan] : s.KiloVolts);
        rs.Set("TakeOff", s.CombinedConditionsFlag ? s.TakeOffArray[chan] : s.TakeOffs);
        rs.Set("BackgroundType", s.BackgroundType[chan]);
        rs.Set("OffPeakCorrectionType", s.ElmOffPeakCorrectionType[chan]);
        rs.Set("BackgroundExponentialBase", s.BackgroundExponentialBase[chan]);
        // In the coefficient arrays the first index is the side, 1 high and 2 low, and the second
        // the channel. SetupNewElement reads them back in the same order.
        rs.Set("BackgroundSlopeHighCoefficient", s.BackgroundSlopeCoefficients[1][chan]);
        rs.Set("BackgroundSlopeLowCoefficient", s.BackgroundSlopeCoefficients[2][chan]);
        rs.Set("BackgroundPolynomialCoefficient1", s.BackgroundPolynomialCoefficients[1][chan]);
        rs.Set("BackgroundPolynomialCoefficient2", s.BackgroundPolynomialCoefficients[2][chan]);
        rs.Set("BackgroundPolynomialCoefficient3", s.BackgroundPolynomialCoefficients[3][chan]);

        // Stage position, count times, beam and intensities exist only as averages over good
        // lines. Without a good line these columns are not set at all, instead of being given
        // averages over nothing.
        if (s.GoodDataRows > 0) {
            rs.Set("StdNumber", s.Types == 1 ? s.Numbers : 0);
            for (int axis = 1; axis <= MAXAXES; ++axis) {
                // Stage positions are stored line by line and then by axis, so one axis is copied
                // into a per-line array of the shape the average takes. Lines beyond the data stay
                // harmless, as the average is given the number of data rows.
                PerLine<float> stage{};
                for (int line = 1; line <= MAXROW; ++line) stage[line] = s.StagePositions[line][axis];
                // There are names for four axes, so MAXAXES may not grow past 4 without another
                // column here.
                static constexpr const char* kStage[] = {"StageX", "StageY", "StageZ", "StageW"};
                rs.Set(kStage[axis - 1], GoodLineAverage(stage, s));
            }
            rs.Set("OnCountTime", GoodLineAverage(s.OnCountTime[chan], s));
            rs.Set("HiCountTime", GoodLineAverage(s.HiCountTime[chan], s));
            rs.Set("LoCountTime", GoodLineAverage(s.LoCountTime[chan], s));
            if (s.CombinedConditionsFlag) {
                // The per-channel currents are also indexed by line first, so this channel's
                // values are gathered into per-line arrays before averaging.
                PerLine<float> beam{}, absorbed{};
                for (int line = 1; line <= MAXROW; ++line) {
                    beam[line] = s.OnBeamCountsArray[line][chan];
                    absorbed[line] = s.HiBeamCountsArray[line][chan];
                }
                rs.Set("OnBeamCount", GoodLineAverage(beam, s));
                // Lines acquired before channels kept their own absorbed
                // current have only the line's.
                const float own = GoodLineAverage(absorbed, s);
                // An average of exactly 0 is taken to mean that the channel has no current of its
                // own.
                rs.Set("HiBeamCount", own != 0 ? own : GoodLineAverage(s.HiBeamCount, s));
            } else {
                rs.Set("OnBeamCount", GoodLineAverage(s.OnBeamCount, s));
                rs.Set("HiBeamCount", GoodLineAverage(s.HiBeamCount, s));
            }
            const float on = GoodLineAverage(s.OnCount[chan], s);
            const float hi = GoodLineAverage(s.HiCount[chan], s);
            const float lo = GoodLineAverage(s.LoCount[chan], s);
            rs.Set("OnPeakCount", on);
            rs.Set("HiPeakCount", hi);
            rs.Set("LoPeakCount", lo);
            // The background is the mean of both sides: 60 and 40 give 50, and 5000 on the peak
            // then gives a ratio of 100. A background of zero or less stores 0, which avoids the
            // division.
            const float background = (hi + lo) / 2.0f;
            rs.Set("PeakToBgd", background > 0 ? on / background : 0.0f);
        }

        // These are the values that DataCurrent(1) fetched for this sample before the database was
        // opened. Without that call they could belong to another sample's channel.
        const auto& c = CurrentParameters;
        rs.Set("WaveScanHiPeak", c.CurWaveScanHiPeak[chan]);
        rs.Set("WaveScanLoPeak", c.CurWaveScanLoPeak[chan]);
        rs.Set("WaveScanPoint", c.CurWaveScanPoint[chan]);
        rs.Set("PeakScanHiPeak", c.CurPeakScanHiPeak[chan]);
        rs.Set("PeakScanLoPeak", c.CurPeakScanLoPeak[chan]);
        rs.Set("PeakScanPoint", c.CurPeakScanPoint[chan]);
        rs.Set("PeakingStartSize", c.CurPeakingStartSize[chan]);
        rs.Set("PeakingStopSize", c.CurPeakingStopSize[chan]);
        rs.Set("MinimumPeakToBackground", c.CurMinimumPeakToBackground[chan]);
        rs.Set("MinimumPeakCount", c.CurMinimumPeakCount[chan]);
        rs.Set("MaximumPeakAttempt", c.CurMaximumPeakAttempt[chan]);
        rs.Set("WaveCountTime", c.CurWaveCountTime[chan]);
        rs.Set("PeakCountTime", c.CurPeakCountTime[chan]);
        rs.Update();
    });
}

void SetupDeleteRecord() {
    static constexpr std::string_view title = "SetupDeleteRecord";
    const SetupShownRecord* shown = Setups.DataSetup.Shown();
    if (!shown) return;
    // Copied out because the refresh below rebuilds the records and leaves `shown` pointing at
    // nothing.
    const std::int64_t rowid = shown->RowId;
    RunTimeGuard(title, [&] {
        Hourglass busy;
        Database db = OpenSetup(false);
        // The delete takes effect with the Commit; an error before it leaves the record in the
        // file.
        TransactionGuard transaction(title, Files.SetupDatabaseFile);
        db.Execute("DELETE FROM Setup WHERE rowid = ?", {Value(rowid)});
        transaction.Commit();
    });
    SetupDataRefresh();
    SetupGetTotalRecords();
    if (!Setups.DataSetup.Records.empty()) SetupDataMoveNext();
}

void SetupNewElement() {
    static constexpr std::string_view title = "SetupNewElement";
    const SetupShownRecord* shown = Setups.DataSetup.Shown();
    if (!shown) Fail(title, "No element setup record is shown");
    // Worked on as a copy, so the values stay the same to the end even if the list of records
    // changes meanwhile.
    const SetupShownRecord r = *shown;
    SampleRecord& s = Setups.SetupWorkingSample;
    const std::string element = r.Get("Element").Text();
    for (int i = 1; i <= s.ChannelCount; ++i) {
        // The search ends at the first channel with this element. Since analysed channels come
        // first, an element already analysed may be added again, for instance on another line or
        // spectrometer, while one found only as specified is refused.
        if (!MiscStringsAreSame(s.Symbol[i], element)) continue;
        if (i > s.AnalyzedChannelCount)
            Fail(title, "Element " + element + " is already a specified element in this sample");
        break;
    }
    // Checked before the count is raised, as the new channel is written at ChannelCount + 1.
    if (s.ChannelCount >= MAXCHAN) Fail(title, "Too many elements in the current sample");

    // The channel is built in a copy, so a value refused halfway leaves the working sample without
    // a half-filled channel.
    SampleRecord work = s;
    RunTimeGuard(title, [&] {
        const int ch = work.ChannelCount + 1;
        work.ChannelCount = static_cast<std::int16_t>(ch);
        // The defaults have to be set before the record is read, because a Null column keeps what
        // the channel already holds.
        InitElement(ch, work);
        work.Symbol[ch] = Cut(element, 2);
        work.Xray[ch] = Cut(r.Get("Xray").Text(), 2);
        SetupRecordsRead(r, "NumCat", work.NumCat[ch]);
        SetupRecordsRead(r, "NumOxd", work.NumOxd[ch]);
        ReadMotor(r, work.Motor[ch]);
        work.Crystal[ch] = Cut(r.Get("Crystal").Text(), 12);
        SetupRecordsRead(r, "2d", work.Crystal2d[ch]);
        SetupRecordsRead(r, "K", work.K[ch]);
        SetupRecordsRead(r, "OnPeak", work.OnPeak[ch]);
        SetupRecordsRead(r, "HiPeak", work.HiPeak[ch]);
        SetupRecordsRead(r, "LoPeak", work.LoPeak[ch]);
        SetupRecordsRead(r, "BaseLine", work.BaseLine[ch]);
        SetupRecordsRead(r, "Window", work.Window[ch]);
        SetupRecordsRead(r, "Gain", work.Gain[ch]);
        SetupRecordsRead(r, "Bias", work.Bias[ch]);
        SetupRecordsRead(r, "InteDiffMode", work.InteDiffMode[ch]);
        work.DetectorSlitSize[ch] = r.Get("DetectorSlitSize").Text();
        work.DetectorSlitPosition[ch] = r.Get("DetectorSlitPosition").Text();
        work.DetectorMode[ch] = r.Get("DetectorMode").Text();
        SetupRecordsRead(r, "IntegratedIntensitiesUseIntegratedFlag", work.IntegratedIntensitiesUseIntegratedFlag[ch]);
        SetupRecordsRead(r, "IntegratedIntensitiesInitialStepSize", work.IntegratedIntensitiesInitialStepSize[ch]);
        SetupRecordsRead(r, "IntegratedIntensitiesMinimumStepSize", work.IntegratedIntensitiesMinimumStepSize[ch]);
        SetupRecordsRead(r, "BackgroundType", work.BackgroundType[ch]);
        SetupRecordsRead(r, "DeadTime", work.DeadTime[ch]);
        SetupRecordsRead(r, "OffPeakCorrectionType", work.ElmOffPeakCorrectionType[ch]);
        SetupRecordsRead(r, "BackgroundExponentialBase", work.BackgroundExponentialBase[ch]);
        SetupRecordsRead(r, "BackgroundSlopeHighCoefficient", work.BackgroundSlopeCoefficients[1][ch]);
        SetupRecordsRead(r, "BackgroundSlopeLowCoefficient", work.BackgroundSlopeCoefficients[2][ch]);
        // The column names end in 1 to 3, the same numbers that index the coefficients, so one
        // loop serves all three.
        for (int k = 1; k <= 3; ++k)
            SetupRecordsRead(r, "BackgroundPolynomialCoefficient" + std::to_string(k),
                             work.BackgroundPolynomialCoefficients[k][ch]);
    });

    // The channel takes its place among the analysed or the specified
    // channels now, so that its acquisition parameters are stored under the
    // identity the sample will measure it by.
    GetElmSaveSample(work);
    // An empty X-ray line makes the channel a specified one, placed last of all; otherwise it is
    // the last analysed one. With 3 analysed and 2 specified channels, a new one with a line
    // starts as 6 and ends as 4.
    const int ch = Trim(r.Get("Xray").Text()).empty() ? work.ChannelCount : work.AnalyzedChannelCount;
    // Fetches the parameters of all channels in their new order first. Only channel `ch` is then
    // overwritten, and the save below stores the others as they were.
    DataCurrent(1, work);
    // The setup's parameters become the program's with the save that stores
    // them: a refused save leaves the program's as the file holds them.
    const SaveScope scope;
    RunTimeGuard(title, [&] {
        // Taken whole once every value read: a refused one leaves the run's as they were.
        CurrentParameterArrays c = CurrentParameters;
        SetupRecordsRead(r, "WaveScanHiPeak", c.CurWaveScanHiPeak[ch]);
        SetupRecordsRead(r, "WaveScanLoPeak", c.CurWaveScanLoPeak[ch]);
        SetupRecordsRead(r, "WaveScanPoint", c.CurWaveScanPoint[ch]);
        SetupRecordsRead(r, "PeakScanHiPeak", c.CurPeakScanHiPeak[ch]);
        SetupRecordsRead(r, "PeakScanLoPeak", c.CurPeakScanLoPeak[ch]);
        SetupRecordsRead(r, "PeakScanPoint", c.CurPeakScanPoint[ch]);
        SetupRecordsRead(r, "PeakingStartSize", c.CurPeakingStartSize[ch]);
        SetupRecordsRead(r, "PeakingStopSize", c.CurPeakingStopSize[ch]);
        SetupRecordsRead(r, "MinimumPeakToBackground", c.CurMinimumPeakToBackground[ch]);
        SetupRecordsRead(r, "MinimumPeakCount", c.CurMinimumPeakCount[ch]);
        SetupRecordsRead(r, "MaximumPeakAttempt", c.CurMaximumPeakAttempt[ch]);
        SetupRecordsRead(r, "WaveCountTime", c.CurWaveCountTime[ch]);
        SetupRecordsRead(r, "PeakCountTime", c.CurPeakCountTime[ch]);
        // A count time of 0 could not be used to measure, so a record holding 0 takes the
        // program's default instead.
        if (c.CurWaveCountTime[ch] == 0) c.CurWaveCountTime[ch] = Settings.DefaultWavescanCountTime;
        if (c.CurPeakCountTime[ch] == 0) c.CurPeakCountTime[ch] = Settings.DefaultPeakingCountTime;
        // The sample keeps the two count times as well, taken after the defaults are filled in so
        // that both places agree.
        work.LastWaveCountTime[ch] = c.CurWaveCountTime[ch];
        work.LastPeakCountTime[ch] = c.CurPeakCountTime[ch];
        CurrentParameters = std::move(c);
    });
    // Mode 2 stores what mode 1 read. It runs before the working sample is replaced, so a refused
    // save leaves that sample without the new channel.
    DataCurrent(2, work);
    // The channel is the setup's once its parameters are stored.
    s = std::move(work);
    // The final place, not the one the channel was built at. SetupAddToSample opens the element
    // dialog with it.
    Setups.NewChannel = static_cast<std::int16_t>(ch);
}

void SetupAddToSample() {
    SetupNewElement();
    SampleRecord& s = Setups.SetupWorkingSample;
    const int ch = Setups.NewChannel;
    GetElmSetElmLoad(ch, s);
    // Cleared first, because a flag left from an earlier Cancel would make an accepted dialog look
    // cancelled and remove the channel.
    Flags.CancelFlag = false;
    const bool ok = ShowElementProperties();
    // The editor holds the channel as its dialog saved it; a cancelled
    // dialog saved nothing, and the new channel goes again.
    if (ok && !Flags.CancelFlag) GetElmReturn(s);
    else InitElement(ch, s);
    // Runs in both cases: it puts an edited channel in its place and drops one that was cleared.
    GetElmSaveSample(s);
}

void SetupDeleteFromSample(std::int16_t chan) {
    SampleRecord& s = Setups.SetupWorkingSample;
    // Clearing the channel is what deletes it; the save then closes the gap. Later channels can
    // move down, so a channel number held by the caller is no longer valid afterwards.
    if (chan > 0) InitElement(chan, s);
    GetElmSaveSample(s);
}

void SetupDisplayElement(std::int16_t chan) {
    if (chan < 1) return;
    GetElmSetElmLoad(chan, Setups.SetupWorkingSample);
    // The edit goes back into the working sample alone; SetupSave passes it on to the sample being
    // created. A cancelled dialog leaves the channel as it was.
    if (ShowElementProperties() && !Flags.CancelFlag) GetElmReturn(Setups.SetupWorkingSample);
}

void SetupSave() {
    // The channels are ordered first, then the element editor's list and the new sample are filled
    // from that same order.
    GetElmSaveSample(Setups.SetupWorkingSample);
    GetElmLoadList(Setups.SetupWorkingSample);
    NewSaveSample(Setups.SetupWorkingSample);
}

void SetupLoadAssignedStandardSetups(std::int16_t row) {
    if (row < 1) return;
    // Called from the Analyze window, where SetupLoad may not have run, so the database is made
    // ready here.
    SetupOpenDatabase();
    // Scratch records, on the heap: the standard arrays are large.
    auto SetupStandardSample = std::make_unique<SampleRecord>();
    auto SetupAnalysis = std::make_unique<AnalysisContext>();
    DataGetMDBSample(row, *SetupStandardSample);
    // The context is new and empty, so the standard rows read in the loop can come only from these
    // two calls: first the standards are gathered, then the drift is calculated from them.
    UpdateGetStandards(*SetupStandardSample, SetupAnalysis->Drift);
    UpdateCalculateDrift(1, *SetupAnalysis, *SetupStandardSample);
    // Channel i of each standard: the standards are acquired in the
    // unknown's channel order, so it is the same element's setup.
    for (int i = 1; i <= SetupStandardSample->AnalyzedChannelCount; ++i) {
        // A channel on a virtual standard, or one that may go without
        // standard data, has no measured standard whose setup could be saved.
        const std::int16_t standardRow = SetupAnalysis->Analysis.StdSampleRows[i];
        if (standardRow < 1) continue;
        // SetupAddRecord takes its channel from Setups.SetupWorkingSample, so the standard has to
        // be loaded there. The sample held before is replaced, and after the loop the last
        // standard remains.
        DataGetMDBSample(standardRow, Setups.SetupWorkingSample);
        SetupAddRecord(static_cast<std::int16_t>(i));
    }
    Operator().MsgBox(
        "Element setups for the selected sample (for the assigned standards) were saved to the SETUP.MDB element "
        "setup database.",
        MsgBoxStyle::Information, "SetupLoadAssignedStandardSetups");
}

}  // namespace tarvelin

// The Analyze window's "Save Setups" reaches this layer through its slot; the
// core library's link options keep this symbol.
extern "C" const bool tarvelin_save_setups_installed =
    (tarvelin::SetSaveSetupsProcedure(&tarvelin::SetupLoadAssignedStandardSetups), true);
