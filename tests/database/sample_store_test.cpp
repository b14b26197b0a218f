/*
 * Saves sample records to run files, loads them back, and checks that what was stored, refused or
 * rolled back is what the code promises. A built record goes through DataReplaceAddSample or
 * DataReplaceSamples into the tables of the run named by Files.RunFileName, and returns through
 * DataGetMDBSample. Both directions also read global state such as Settings, RunOptions, Tables
 * and SampleIndex, so a test sets these before the call they affect. A refusal shows up twice: as
 * a thrown Abort and as a recorded message box. The later tests save into runs of older versions,
 * where the loader derives values from other data.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/errors.h"
#include "database/current_parameters.h"
#include "database/fiducials.h"
#include "database/run_options.h"
#include "database/samples.h"
#include "database/transactions.h"
#include "plain_sqlite.h"
#include "run_fixture.h"
#include "sample_builder.h"

namespace tarvelin {
namespace {

// The base fixture supplies an open run, the recorded message boxes and the row counting. Which
// run is in use is global state, so after OpenRun the later saves and loads of a test go to the
// new file.
class SampleStoreTest : public test::RunTest {
protected:
    // Saves `sample` at `row` and loads it back.
    SampleRecord SaveAndLoad(SampleRecord& sample, std::int16_t mode = 0, std::int16_t row = 1) {
        // Mode 0 adds a row that must not exist yet, mode 1 replaces one that must. The writer
        // takes the record by reference and may adjust its flags, so a later comparison with
        // `sample` sees the adjusted record.
        DataReplaceAddSample(mode, row, sample);
        SampleRecord loaded;
        DataGetMDBSample(row, loaded);
        return loaded;
    }
};

// The default record has 50 lines, the highest line the loader accepts. Rows are counted per line:
// 36 Count rows, 40 EDS rows, and scans of 3 points on channel 2 and 7 points on channel 5, which
// makes 500 Inte rows.
TEST_F(SampleStoreTest, AFullSampleRoundTripsThroughAddAndReplace) {
    SampleRecord sample = test::FullSample();
    SampleRecord loaded = SaveAndLoad(sample);
    test::ExpectSameStored(sample, loaded);
    EXPECT_TRUE(loaded.IntegratedChannelsFlag);
    EXPECT_EQ(Rows("Count"), 36 * 50);
    EXPECT_EQ(Rows("EDS"), 40 * 50);
    EXPECT_EQ(Rows("Inte"), (3 + 7) * 50);

    // An editor changes its copy and writes it back whole.
    loaded.Names = "Basalt glass, remeasured";
    // The edits reach the sample's own values, its counts, its lines, its setups and its scan
    // points, so a replace that missed one of them would load a stale value.
    loaded.OnCount[3][7] = 4321;
    loaded.Status[2] = 0;
    --loaded.GoodDataRows;
    loaded.MultipleSetupNumbers = {8, 1, 4};
    loaded.InteIntensities(4, 5, 9) = 77;
    SampleRecord reloaded = SaveAndLoad(loaded, 1);
    test::ExpectSameStored(loaded, reloaded);
    // However often it is replaced, each point of each scan is stored once.
    reloaded = SaveAndLoad(reloaded, 1);
    EXPECT_EQ(Rows("Inte"), (3 + 7) * 50);
    EXPECT_EQ(Rows("Multiple"), 3);
    EXPECT_EQ(Rows("Sample"), 1);
    EXPECT_TRUE(op().boxes.empty());
}

TEST_F(SampleStoreTest, FlagsAreStoredAsMinusOneAndLoadedFromAnyNonZeroValue) {
    SampleRecord sample = test::FullSample(2, 2, 1);
    DataReplaceAddSample(0, 1, sample);
    {
        Database db = OpenFile();
        Recordset rs = db.OpenTable("Sample");
        EXPECT_EQ(rs.Integer("DisplayAsOxideFlags"), -1);
        EXPECT_EQ(rs.Integer("BeamDeflectionFlags"), -1);
        // Channel 2 uses integrated intensities but has no EDS element flag, so this one row shows
        // both stored forms, -1 and 0.
        Recordset el = db.Select("SELECT * FROM Element WHERE ElementOrder = 2");
        EXPECT_EQ(el.Integer("IntegratedIntensitiesUseIntegratedFlag"), -1);
        EXPECT_EQ(el.Integer("EDSWeightPercentsElementFlag"), 0);
    }
    // The writer stores true as -1, so another non-zero value has to be put in with SQL.
    OpenFile(false).Execute("UPDATE Sample SET AtomicPercentFlags = 1");
    SampleRecord loaded;
    DataGetMDBSample(1, loaded);
    EXPECT_TRUE(loaded.AtomicPercentFlags);
}

TEST_F(SampleStoreTest, ElementRowsOutOfOrderFillTheirOwnChannels) {
    SampleRecord sample = test::FullSample(3, 4, 0);
    DataReplaceAddSample(0, 1, sample);
    // Rewrite the Element rows in reverse order.
    {
        Database db = OpenFile(false);
        // With four channels the table now starts with channel 4. A loader that counted rows would
        // put it in slot 1, so each row has to be placed by its ElementOrder.
        db.Execute("CREATE TABLE Reversed AS SELECT * FROM Element ORDER BY ElementOrder DESC");
        db.Execute("DELETE FROM Element");
        db.Execute("INSERT INTO Element SELECT * FROM Reversed");
        db.Execute("DROP TABLE Reversed");
    }
    SampleRecord loaded;
    DataGetMDBSample(1, loaded);
    test::ExpectSameStored(sample, loaded);
}

// Saving multiplies a beam value by the factor and loading divides by it: 15 at factor 100 is
// stored as 1500 and loads as 15 again. A factor of 0 acts like 1 and leaves the value as it is
// both ways.
TEST_F(SampleStoreTest, BeamValuesAreStoredAsMeasuredAndLoadedInTheRunsUnits) {
    struct Case {
        float factor;
        float stored;  // what the file holds for a loaded value of 15
    };
    for (const Case& c : {Case{100, 1500}, Case{1, 15}, Case{0, 15}}) {
        SCOPED_TRACE(c.factor);
        // Each factor gets its own run, F100.MDB, F1.MDB and F0.MDB, so row 1 is free to add and
        // the Line table holds a single row to read.
        OpenRun(ProgramData.ProgramVersion, "F" + std::to_string(static_cast<int>(c.factor)) + ".MDB");
        Settings.FaradayCountsToCurrentFactor = c.factor;
        SampleRecord sample = test::FullSample(1, 1, 1);
        sample.OnBeamCount[1] = 15;
        sample.HiBeamCount[1] = 15;
        sample.OnBeamCountsArray[1][1] = 15;
        SampleRecord loaded = SaveAndLoad(sample);
        Database db = OpenFile();
        EXPECT_EQ(db.OpenTable("Line").Single("OnBeamCount"), c.stored);
        EXPECT_EQ(db.OpenTable("Line").Single("HiBeamCount"), c.stored);
        EXPECT_EQ(db.OpenTable("Count").Single("OnBeamCountsArray"), c.stored);
        EXPECT_EQ(loaded.OnBeamCount[1], 15);
        EXPECT_EQ(loaded.HiBeamCount[1], 15);
        EXPECT_EQ(loaded.OnBeamCountsArray[1][1], 15);
    }
}

// Each case spoils one thing in an otherwise valid save, so the message shows which check refused
// it. In the messages a number that is not negative carries a leading blank, hence two blanks
// before 0 and one before -1, and the sample's name keeps its own blanks.
TEST_F(SampleStoreTest, InvalidRecordsAreRefusedBeforeAnythingIsWritten) {
    struct Case {
        std::string what;
        std::int16_t row;
        void (*change)(SampleRecord&);
        std::string message;
    };
    const std::string run = Files.RunFileName;
    const Case cases[] = {
        {"row 0", 0, [](SampleRecord&) {}, "Sample row  0 is not a valid sample row number in " + run},
        {"row 2001", 2001, [](SampleRecord&) {}, "Sample row  2001 is not a valid sample row number in " + run},
        {"number", 1, [](SampleRecord& s) { s.Numbers = 0; }, "Sample number  0 in  Probe  is invalid"},
        {"set", 1, [](SampleRecord& s) { s.Sets = -1; }, "Sample set -1 in  Probe  is invalid"},
        {"type", 1, [](SampleRecord& s) { s.Types = 4; }, "Sample type  4 in  Probe  is invalid"},
        {"symbol", 1, [](SampleRecord& s) { s.Symbol[3] = "  "; }, "Element    in  Probe  is invalid"},
        {"motor", 1, [](SampleRecord& s) { s.Motor[2] = 0; }, "Motor  0 in  Probe  is invalid"},
        {"order", 1, [](SampleRecord& s) { s.Order[1] = 0; }, "Order  0 in  Probe  is invalid"},
        {"replace a missing row", 1, [](SampleRecord&) {}, "Sample row number  1 was not found in " + run},
    };
    // Where there are fixed spectrometers a channel may have motor 0. Setting their number to 0
    // makes the motor check apply.
    Settings.NumberOfFixedSpecs = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        op().boxes.clear();
        SampleRecord sample = test::FullSample(2, 3, 1);
        sample.Names = " Probe ";
        // FullSample gives channel 1 motor 0, which would itself be refused here. Both analysed
        // channels get motor 1, so that the change under test is the cause of the refusal.
        sample.Motor[1] = sample.Motor[2] = 1;
        c.change(sample);
        // The run holds no samples, so a replace finds no row 1. The other cases add.
        const std::int16_t mode = c.what == "replace a missing row" ? 1 : 0;
        EXPECT_THROW(DataReplaceAddSample(mode, c.row, sample), Abort);
        EXPECT_EQ(LastBox().text, c.message);
        EXPECT_EQ(LastBox().title, "DataReplaceAddSample");
        // Style 48 goes with a record refused by these checks; errors met while writing show style
        // 16 in the tests below.
        EXPECT_EQ(LastBox().style, 48);
        EXPECT_EQ(op().boxes.size(), 1u);
        EXPECT_EQ(Transactions.TransactionPendingFlag, 0);
        // Row counts cannot be negative, so a sum of 0 means that all three tables are empty.
        EXPECT_EQ(Rows("Sample") + Rows("Element") + Rows("Line"), 0);
    }
}

TEST_F(SampleStoreTest, FixedSpectrometersAllowAnAnalysedChannelWithoutMotor) {
    SampleRecord sample = test::FullSample(2, 2, 1);
    SampleRecord loaded = SaveAndLoad(sample);
    // FullSample leaves channel 1 without a motor, and the loader derives FixedChannelFlag from
    // such a channel.
    EXPECT_EQ(loaded.Motor[1], 0);
    EXPECT_TRUE(loaded.FixedChannelFlag);
}

TEST_F(SampleStoreTest, AddingOverAStoredRowWritesNothingAndLeavesNoTransaction) {
    SampleRecord first = test::FullSample(2, 2, 1);
    DataReplaceAddSample(0, 1, first);
    // Its line numbers start at 300, clear of the first sample's, so the refusal comes from the
    // occupied row and not from a repeated line number.
    SampleRecord second = test::FullSample(2, 2, 1, 300);
    second.Names = "Second";
    EXPECT_THROW(DataReplaceAddSample(0, 1, second), Abort);
    EXPECT_EQ(LastBox().text, "Sample row number  1 already exists in " + Files.RunFileName);
    EXPECT_EQ(Transactions.TransactionPendingFlag, 0);
    EXPECT_EQ(Rows("Line"), 1);
    EXPECT_EQ(Rows("Sample", "Names = ?", {"Second"}), 0);
}

TEST_F(SampleStoreTest, AFailureHalfWayRollsTheReplaceBack) {
    SampleRecord sample = test::FullSample(2, 2, 2);
    DataReplaceAddSample(0, 1, sample);
    // The fourth argument is the number of the first line, so line number 500 now belongs to the
    // sample at row 2.
    SampleRecord other = test::FullSample(1, 1, 1, 500);
    other.Numbers = 8;
    DataReplaceAddSample(0, 2, other);
    // A line number that another sample already uses is refused by the file.
    sample.Number[2] = 500;
    sample.Names = "Changed";
    EXPECT_THROW(DataReplaceAddSample(1, 1, sample), Abort);
    EXPECT_EQ(LastBox().title, "DataReplaceAddSample");
    EXPECT_EQ(LastBox().style, 16);
    EXPECT_EQ(Transactions.TransactionPendingFlag, 0);
    // The old record must be whole again: the name from before the edit, both lines, and the 6
    // scan points of channel 2, 3 on each line.
    SampleRecord loaded;
    DataGetMDBSample(1, loaded);
    EXPECT_EQ(loaded.Names, "Basalt glass BCR-2");
    EXPECT_EQ(loaded.DataRows, 2);
    EXPECT_EQ(Rows("Inte", "InteToRow = 1"), 2 * 3);
}

// An editor's save writes the run options and the current parameters with
// its samples: the file refusing any one of the writes, the first of them
// already made, leaves every table as it was, and the refusal is titled
// with the writer the file refused.
TEST_F(SampleStoreTest, TheOtherWritesOfASaveLandWithItsSamplesOrNotAtAll) {
    // Row 1 gets a sample with one line and row 2 a sample without lines, so the save under test
    // covers both kinds.
    SampleRecord sample = test::FullSample(2, 2, 1);
    DataReplaceAddSample(0, 1, sample);
    SampleRecord empty = test::FullSample(1, 1, 0);
    empty.Numbers = 8;
    DataReplaceAddSample(0, 2, empty);
    // Mode 2 writes the run options and mode 1 reads them, so 4 is now the stored time that a
    // failed save has to bring back into Settings.
    Settings.FaradayCountTime = 4;
    DataRun(2);
    const std::string asBefore = test::PlainSqlite(Files.RunFileName).Dump();
    const struct {
        const char* table;
        const char* title;
    } refusals[] = {{"Current", "DataCurrent"}, {"Sample", "DataReplaceAddSample"}};
    // Clearing the parameters first makes sure that storedTime comes from the file, which
    // DataCurrent reads in mode 1.
    CurrentParameters = {};
    DataCurrent(1, sample);
    const float storedTime = CurrentParameters.CurOnCountTime[1];
    sample.Names = "Remeasured";
    empty.Names = "Renamed";
    // The list holds row numbers with pointers, so both records must outlive every save that uses
    // it.
    const std::vector<SampleReplacement> both{{1, &sample}, {2, &empty}};
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.table);
        // Both values are changed again in each pass, because the failed save of the pass before
        // put the stored ones back into memory.
        Settings.FaradayCountTime = 9;
        CurrentParameters.CurOnCountTime[1] = 12.5f;
        // The trigger makes SQLite raise an error at an insert into the chosen table, so the save
        // breaks at a real write and not at a check made beforehand.
        test::PlainSqlite(Files.RunFileName)
            .Exec(std::string("CREATE TRIGGER refuse BEFORE INSERT ON ") + r.table +
                  " BEGIN SELECT RAISE(ABORT, 'locked'); END");
        // This dump is taken with the trigger in place, so the comparison after the failed save
        // holds whether or not a dump lists triggers.
        const std::string refused = test::PlainSqlite(Files.RunFileName).Dump();
        // The run options stand first in the list. When table Current refuses its insert, they
        // have already been written and must be undone with the rest.
        EXPECT_THROW(DataReplaceSamples(both, {DataRunWrite(), DataCurrentWrite(sample)}), Abort);
        EXPECT_EQ(LastBox().title, r.title);
        EXPECT_NE(LastBox().text.find("locked"), std::string::npos) << LastBox().text;
        EXPECT_EQ(Transactions.TransactionPendingFlag, 0);
        EXPECT_EQ(test::PlainSqlite(Files.RunFileName).Dump(), refused);
        // The program holds what the file holds.
        EXPECT_FLOAT_EQ(Settings.FaradayCountTime, 4);
        EXPECT_FLOAT_EQ(CurrentParameters.CurOnCountTime[1], storedTime);
        test::PlainSqlite(Files.RunFileName).Exec("DROP TRIGGER refuse");
        EXPECT_EQ(test::PlainSqlite(Files.RunFileName).Dump(), asBefore);
    }

    Settings.FaradayCountTime = 9;
    CurrentParameters.CurOnCountTime[1] = 12.5f;
    DataReplaceSamples(both, {DataRunWrite(), DataCurrentWrite(sample)});
    // The value in memory is wiped before reading, so the 9 can only come from the file. The same
    // is done below for the 12.5.
    Settings.FaradayCountTime = 0;
    DataRun(1);
    EXPECT_FLOAT_EQ(Settings.FaradayCountTime, 9);
    CurrentParameters = {};
    DataCurrent(1, sample);
    EXPECT_FLOAT_EQ(CurrentParameters.CurOnCountTime[1], 12.5f);
    SampleRecord loaded;
    DataGetMDBSample(1, loaded);
    EXPECT_EQ(loaded.Names, "Remeasured");
    EXPECT_EQ(loaded.DataRows, 1);
    DataGetMDBSample(2, loaded);
    EXPECT_EQ(loaded.Names, "Renamed");

    // A save without a sample to write still writes the rest.
    Settings.FaradayCountTime = 11;
    DataReplaceSamples({}, {DataRunWrite()});
    Settings.FaradayCountTime = 0;
    DataRun(1);
    EXPECT_FLOAT_EQ(Settings.FaradayCountTime, 11);
}

TEST_F(SampleStoreTest, TextsAreTrimmedAndCutToTheirColumnsButALongFileSetupNameIsRefused) {
    SampleRecord sample = test::FullSample(1, 1, 0);
    // 70 and 300 characters overrun columns of 64 and 255, so the last 6 and 45 characters are
    // dropped without an error.
    sample.Names = std::string(70, 'n');
    sample.Descriptions = std::string(300, 'd');
    sample.Symbol[1] = " Si ";
    SampleRecord loaded = SaveAndLoad(sample);
    EXPECT_EQ(loaded.Names, std::string(64, 'n'));
    EXPECT_EQ(loaded.Descriptions, std::string(255, 'd'));
    EXPECT_EQ(loaded.Symbol[1], "Si");

    // A cut file name would name another file.
    loaded.FileSetupNames = "/" + std::string(128, 'f');
    // The name is 129 characters long with its slash. Unlike the texts above it stops the save,
    // and row 1 must still be there afterwards.
    EXPECT_THROW(DataReplaceAddSample(1, 1, loaded), Abort);
    EXPECT_EQ(LastBox().style, 16);
    EXPECT_EQ(Transactions.TransactionPendingFlag, 0);
    EXPECT_EQ(Rows("Sample"), 1);
}

TEST_F(SampleStoreTest, ASampleWithoutDataTakesTheRunsOptionsAndAWavescanNeverHasEDSData) {
    struct Case {
        std::int16_t type;
        int lines;
        bool runOption;
        bool recordFlag;
        bool expected;
    };
    // The writer settles both flags in the caller's record. Without lines they follow the run
    // option, with lines they keep the record's own value, and type 3 gives false either way: {2,
    // 1, false, true} stays true, while {3, 1, false, true} becomes false.
    const Case cases[] = {
        {2, 0, true, false, true},   {2, 0, false, true, false}, {3, 0, true, true, false},
        {2, 1, false, true, true},   {2, 1, true, false, false}, {3, 1, false, true, false},
    };
    std::int16_t row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(row + 1);
        RunOptions.AcquireEDSWeightPercentsFlag = c.runOption;
        // Line numbers may not repeat within a run, so the samples start at 100, 110, 120 and so
        // on. `row` still counts from 0 here and becomes the 1-based row two lines down.
        SampleRecord sample = test::FullSample(2, 2, c.lines, 100 + 10 * row);
        sample.Types = c.type;
        sample.Numbers = ++row;
        sample.EDSWeightPercentsFlags = c.recordFlag;
        sample.EDSWeightPercentsUseFlags = c.recordFlag;
        DataReplaceAddSample(0, row, sample);
        EXPECT_EQ(sample.EDSWeightPercentsFlags, c.expected);
        EXPECT_EQ(sample.EDSWeightPercentsUseFlags, c.expected);
    }
}

TEST_F(SampleStoreTest, ASampleWithoutDataSaysWhetherItMeasuresIntegratedIntensities) {
    SampleRecord sample = test::FullSample(3, 3, 0);
    // The flag is set wrong on purpose. The writer works it out from the channels, and channel 2
    // is marked as integrated, so it comes back true.
    sample.IntegratedIntensitiesUseFlags = false;
    DataReplaceAddSample(0, 1, sample);
    EXPECT_TRUE(sample.IntegratedIntensitiesUseFlags);
    // Channel 2 was the one marked channel of the three, so clearing it turns the sample's flag
    // off at the next save.
    sample.IntegratedIntensitiesUseIntegratedFlag[2] = false;
    DataReplaceAddSample(1, 1, sample);
    EXPECT_FALSE(sample.IntegratedIntensitiesUseFlags);
}

TEST_F(SampleStoreTest, SwitchingCombinedConditionsOffKeepsTheOldSetupsUnread) {
    SampleRecord sample = test::FullSample(1, 1, 0);
    DataReplaceAddSample(0, 1, sample);
    // With the flag off, a replace leaves the three Multiple rows alone and the loader passes over
    // them: 3 rows stored, a count of 0 loaded.
    sample.CombinedConditionsFlag = false;
    SampleRecord loaded = SaveAndLoad(sample, 1);
    EXPECT_EQ(Rows("Multiple"), 3);
    EXPECT_EQ(loaded.MultipleSetupCount, 0);
    // Once the flag is on again the record's list counts, and its single setup takes the place of
    // the three old rows.
    loaded.CombinedConditionsFlag = true;
    loaded.MultipleSetupCount = 1;
    loaded.MultipleSetupNumbers = {6};
    loaded = SaveAndLoad(loaded, 1);
    EXPECT_EQ(Rows("Multiple"), 1);
    EXPECT_EQ(loaded.MultipleSetupNumbers, std::vector<std::int16_t>{6});
}

TEST_F(SampleStoreTest, TheLoaderRefusesRowsOutsideTheRecord) {
    struct Case {
        std::string update;
        std::string title;
        std::string message;
        std::string where;  // after the file's name
    };
    // Channels run from 1 to 40 and lines from 1 to 50, so 41 and 51 are the first values past the
    // end and 0 the first below the start. Bad Element channels and Line rows are reported by
    // DataGetMDBSampleOnly; bad Count, EDS and Inte rows, and a flag at odds with Inte, by
    // DataGetMDBSample.
    const Case cases[] = {
        {"UPDATE Element SET ElementOrder = 41 WHERE ElementOrder = 2", "DataGetMDBSampleOnly",
         "has an invalid element channel in ", " (table Element, channel 41; channels are 1 to 40)"},
        {"UPDATE Line SET LineOrder = 51", "DataGetMDBSampleOnly", "has an invalid sample row in ",
         " (table Line, line 51; lines are 1 to 50)"},
        {"UPDATE Count SET ElementOrder = 0", "DataGetMDBSample", "has an invalid element channel in ",
         " (table Count, channel 0; channels are 1 to 40)"},
        {"UPDATE EDS SET LineOrder = 0", "DataGetMDBSample", "has an invalid sample row in ",
         " (table EDS, line 0; lines are 1 to 50)"},
        {"UPDATE Inte SET InteInteOrder = 0", "DataGetMDBSample", "has InteInteOrder 0 in ",
         " (table Inte, channel 2, line 1), which is no point of an integrated-intensity scan (points are 1 and on)"},
        {"UPDATE Element SET IntegratedIntensitiesUseIntegratedFlag = 1 WHERE ElementOrder = 2", "DataGetMDBSample",
         "has IntegratedIntensitiesUseIntegratedFlag 1 in ",
         " (table Element, channel 2), though table Inte holds integrated intensities of the channel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.update);
        // The pointer difference is the index of the case, giving L0.MDB to L5.MDB, so a spoiled
        // table stays in its own file.
        OpenRun(ProgramData.ProgramVersion, "L" + std::to_string(&c - cases) + ".MDB");
        // The message takes the sample's number and name from SampleIndex, not from the stored
        // record, whose name is longer.
        SampleIndex.SampleNumbers[1] = 7;
        SampleIndex.SampleNames[1] = "Basalt";
        SampleRecord sample = test::FullSample(3, 3, 1);
        DataReplaceAddSample(0, 1, sample);
        // The last case departs from the general rule for flags: AtomicPercentFlags loads a stored
        // 1 as true, but here a 1 is refused because the channel has Inte rows.
        OpenFile(false).Execute(c.update);
        SampleRecord loaded;
        EXPECT_THROW(DataGetMDBSample(1, loaded), Abort);
        EXPECT_EQ(LastBox().title, c.title);
        EXPECT_EQ(LastBox().text, "Sample  7 Basalt " + c.message + Files.RunFileName + c.where);
    }
}

TEST_F(SampleStoreTest, LoadingNeedsARowThatExists) {
    SampleRecord loaded;
    EXPECT_THROW(DataGetMDBSample(0, loaded), Abort);
    EXPECT_EQ(LastBox().text, "Sample row is zero");
    // The index lists a sample at row 4 that the file does not hold, which lets the message name
    // the missing sample.
    SampleIndex.SampleNumbers[4] = 12;
    SampleIndex.SampleNames[4] = "Olivine";
    EXPECT_THROW(DataGetMDBSampleOnly(4, loaded), Abort);
    EXPECT_EQ(LastBox().text, "Sample  12 Olivine was not found in " + Files.RunFileName + " (table Sample, row 4)");
    EXPECT_EQ(LastBox().title, "DataGetMDBSampleOnly");
    // Row 4 is used again, so that the zero row cannot be the cause of this refusal.
    Files.RunFileName.clear();
    EXPECT_THROW(DataGetMDBSample(4, loaded), Abort);
    EXPECT_EQ(LastBox().text, "Tarvelin database file name is blank");
}

TEST_F(SampleStoreTest, DerivedFlagsFollowTheAnalysedChannels) {
    struct Case {
        std::vector<std::pair<int, int>> channels;  // background type, motor
        bool allMAN, anyMAN, fixed;
    };
    // Without channels allMAN is true, since nothing contradicts it, and anyMAN is false. In the
    // third case one of two channels has background type 1, so anyMAN alone holds, and that
    // channel's motor 0 sets the fixed flag.
    const Case cases[] = {
        {{}, true, false, false},
        {{{1, 1}, {1, 2}}, true, true, false},
        {{{0, 1}, {1, 0}}, false, true, true},
        {{{0, 1}, {0, 3}}, false, false, false},
    };
    std::int16_t row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(row + 1);
        const int n = static_cast<int>(c.channels.size());
        SampleRecord sample = test::FullSample(n, n, 0);
        sample.Numbers = ++row;
        for (int i = 1; i <= n; ++i) {
            // The case's list counts from 0, the record's channels from 1.
            sample.BackgroundType[i] = static_cast<std::int16_t>(c.channels[i - 1].first);
            sample.Motor[i] = static_cast<std::int16_t>(c.channels[i - 1].second);
        }
        SampleRecord loaded = SaveAndLoad(sample, 0, row);
        EXPECT_EQ(loaded.AllMANFlag, c.allMAN);
        EXPECT_EQ(loaded.AnyMANFlag, c.anyMAN);
        EXPECT_EQ(loaded.FixedChannelFlag, c.fixed);
        EXPECT_EQ(loaded.DataRows, 0);
    }
}

TEST_F(SampleStoreTest, IntegratedPointsGrowToTheLargestPointAndTheLaterRowWins) {
    SampleRecord sample = test::FullSample(5, 5, 1);
    DataReplaceAddSample(0, 1, sample);
    AddRow("Inte", {{"InteToRow", 1}, {"InteLineOrder", 1}, {"InteElementOrder", 2}, {"InteInteOrder", 3},
                    {"InteIntensities", 999.0f}, {"IntePositions", 1.0f}, {"InteCountTimes", 1.0f}});
    SampleRecord loaded;
    DataGetMDBSample(1, loaded);
    // The channels share one extent, set by the 7 points of channel 5. Channel 2 fills 3 of them,
    // so InteIncrements has to be asked how many points of a channel and line are real.
    EXPECT_EQ(loaded.IntePositions.Extent1(), 7);
    EXPECT_EQ(loaded.InteIncrements(5, 1), 7);
    EXPECT_EQ(loaded.InteIncrements(2, 1), 3);
    EXPECT_EQ(loaded.InteIntensities(3, 2, 1), 999.0f);
    EXPECT_EQ(loaded.InteIntensities(7, 5, 1), sample.InteIntensities(7, 5, 1));
}

TEST_F(SampleStoreTest, AStoredFiducialSetLoadsWithItsSample) {
    std::string description = "Mount A";
    FiducialPoints points{};
    points[2][3] = 12.5f;
    // Mode 2 writes the points as set 4. The sample refers to them by that number alone, and
    // loading it fetches the description and the positions.
    DataFiducial(2, 4, description, points);
    SampleRecord sample = test::FullSample(1, 1, 1);
    sample.FiducialSetNumbers = 4;
    SampleRecord loaded = SaveAndLoad(sample);
    EXPECT_EQ(loaded.FidDescription, "Mount A");
    EXPECT_EQ(loaded.FidPositions, points);
}

// ---------------------------------------------------------------- older run files

class OldRunTest : public SampleStoreTest {
protected:
    // Saves `sample` into a new run of `version` and loads it back.
    SampleRecord ThroughRun(float version, SampleRecord sample) {
        // Each call makes its own file, V1.MDB, V2.MDB and so on, so one test can send the same
        // sample through several versions. `sample` is a copy, so changes made by the writer do
        // not reach the caller's record.
        OpenRun(version, "V" + std::to_string(++runs_) + ".MDB");
        return SaveAndLoad(sample);
    }
    int runs_ = 0;
};

TEST_F(OldRunTest, CountTimesOfRunsUpTo482ComeFromTheLastLine) {
    // The wavescan, peaking and quickscan times are expected from these settings, not from the
    // last line.
    Settings.DefaultWavescanCountTime = 3;
    Settings.DefaultPeakingCountTime = 4;
    Settings.DefaultQuickscanCountTime = 0.25f;
    SampleRecord unknown = test::FullSample(2, 2, 3);
    unknown.UnknownCountFactor[3][1] = 0;  // a factor never stored reads as 1
    unknown.UnknownCountFactor[3][2] = 2;

    SampleRecord loaded = ThroughRun(4.82f, unknown);
    EXPECT_EQ(loaded.UnknownCountFactor[3][1], 1);
    EXPECT_EQ(loaded.LastOnCountTime[1], unknown.OnCountTime[1][3]);
    EXPECT_EQ(loaded.LastHiCountTime[1], unknown.HiCountTime[1][3]);
    EXPECT_EQ(loaded.LastOnCountTime[2], unknown.OnCountTime[2][3] / 2);
    EXPECT_EQ(loaded.LastLoCountTime[2], unknown.LoCountTime[2][3] / 2);
    EXPECT_EQ(loaded.LastCountFactor[2], 2);
    EXPECT_EQ(loaded.LastMaxCount[2], unknown.UnknownMaxCount[3][2]);
    EXPECT_EQ(loaded.LastWaveCountTime[1], 3);
    EXPECT_EQ(loaded.LastPeakCountTime[1], 4);
    EXPECT_EQ(loaded.LastQuickCountTime[2], 0.25f);

    // A standard keeps its count times undivided.
    SampleRecord standard = unknown;
    standard.Types = 1;
    loaded = ThroughRun(4.82f, standard);
    EXPECT_EQ(loaded.LastOnCountTime[2], unknown.OnCountTime[2][3]);

    // Just above 4.82 the columns are read.
    loaded = ThroughRun(4.83f, unknown);
    EXPECT_EQ(loaded.LastOnCountTime[2], unknown.LastOnCountTime[2]);
    // The stored 0 also stays 0 here; reading it as 1 belongs to the older versions.
    EXPECT_EQ(loaded.UnknownCountFactor[3][1], 0);

    // Without lines nothing is derived.
    loaded = ThroughRun(4.82f, test::FullSample(2, 2, 0));
    // The on-peak time then falls back to the default in Settings.
    EXPECT_EQ(loaded.LastOnCountTime[1], Settings.DefaultOnPeakCountTime);
}

TEST_F(OldRunTest, ConditionsOfRunsUpTo489AreTheSamples) {
    SampleRecord sample = test::FullSample(2, 3, 1);
    SampleRecord loaded = ThroughRun(4.89f, sample);
    for (int c = 1; c <= 2; ++c) {
        EXPECT_EQ(loaded.KiloVoltsArray[c], sample.KiloVolts);
        EXPECT_EQ(loaded.TakeOffArray[c], sample.TakeOffs);
        EXPECT_EQ(loaded.BeamCurrentArray[c], sample.BeamCurrents);
        EXPECT_EQ(loaded.BeamSizeArray[c], sample.BeamSizes);
        EXPECT_EQ(loaded.ColumnConditionMethodArray[c], sample.ColumnConditionMethods);
        EXPECT_EQ(loaded.ColumnConditionStringArray[c], sample.ColumnConditionStrings);
    }
    EXPECT_EQ(loaded.KiloVoltsArray[3], 0);  // a specified element has no conditions
    // At 4.9 the channel's own stored voltage is read instead of the sample's.
    EXPECT_EQ(ThroughRun(4.9f, sample).KiloVoltsArray[1], sample.KiloVoltsArray[1]);
}

TEST_F(OldRunTest, AtomicChargesOfRunsUpTo505ComeFromTheChargeTable) {
    // The charges stand at atomic numbers 14 and 26. The lower-case symbol below must still find
    // 14, and a 0 in the table counts like any other charge: it replaces the 2 saved for Fe.
    Tables.ElementCharges[14] = 4;
    Tables.ElementCharges[26] = 0;
    SampleRecord sample = test::FullSample(1, 2, 0);
    sample.Symbol[1] = "si";
    sample.AtomicCharge[1] = 3;
    sample.Symbol[2] = "Fe";
    sample.AtomicCharge[2] = 2;
    SampleRecord loaded = ThroughRun(5.05f, sample);
    EXPECT_EQ(loaded.AtomicCharge[1], 4);
    EXPECT_EQ(loaded.AtomicCharge[2], 0);
    EXPECT_EQ(ThroughRun(5.06f, sample).AtomicCharge[1], 3);
}

TEST_F(OldRunTest, ElementFlagsOfRunsUpTo606FollowTheirTextsAndRatios) {
    struct Case {
        std::string element;
        float ratio;
        bool expected;
    };
    // The difference flag follows the element's text alone, while the other three also need a
    // ratio other than 0. So Fe with ratio 0 sets the first flag and leaves the rest false.
    for (const Case& c : {Case{"Fe", 2, true}, Case{"Fe", 0, false}, Case{"", 2, false}}) {
        SCOPED_TRACE(c.element + " " + std::to_string(c.ratio));
        SampleRecord sample = test::FullSample(1, 1, 0);
        sample.DifferenceElements = c.element;
        sample.RelativeElements = sample.StoichiometryElements = sample.FormulaElements = c.element;
        sample.RelativeRatios = sample.StoichiometryRatios = sample.FormulaRatios = c.ratio;
        // All four flags are saved as false, so one that loads as true must have been derived. At
        // 6.07 the saved false is what loads.
        sample.DifferenceElementFlags = sample.RelativeElementFlags = false;
        sample.StoichiometryElementFlags = sample.FormulaElementFlags = false;
        SampleRecord loaded = ThroughRun(6.06f, sample);
        EXPECT_EQ(loaded.DifferenceElementFlags, !c.element.empty());
        EXPECT_EQ(loaded.RelativeElementFlags, c.expected);
        EXPECT_EQ(loaded.StoichiometryElementFlags, c.expected);
        EXPECT_EQ(loaded.FormulaElementFlags, c.expected);
        EXPECT_FALSE(ThroughRun(6.07f, sample).RelativeElementFlags);
    }
}

TEST_F(OldRunTest, WavescansBefore522HaveTheirScaledPositionsRebuilt) {
    // A tunable channel's peak offset is computed from its line's energy.
    CopyShippedFile("XLINE.DAT");
    InitVocabularies();
    Tables.ElementSymbols[14] = "si";
    Tables.CrystalType2d[3] = 25.745f;
    SampleRecord scan = test::FullSample(2, 2, 2);
    scan.Types = 3;
    // Motor 2 is the one given a unit conversion on the next line; the motor 0 that FullSample
    // sets would make this a fixed channel.
    scan.Motor[1] = 2;
    Tables.MotUnitsToAngstromMicron[2] = 0.0001f;

    SampleRecord loaded = ThroughRun(5.2f, scan);
    for (int l = 1; l <= 2; ++l) {
        // The raw position in HiCount plus the peak offset is converted by 0.0001, then scaled by
        // the crystal's spacing, corrected by 1 - K, over the reference spacing. The offset comes
        // from the loaded record because the loader computes it.
        const float expected = (scan.HiCount[1][l] + loaded.PeakOffset[1]) * 0.0001f *
                               (scan.Crystal2d[1] * (1 - scan.K[1])) / 25.745f;
        EXPECT_FLOAT_EQ(loaded.LoCount[1][l], expected);
    }
    // At 5.22 the stored position is kept as it is.
    EXPECT_EQ(ThroughRun(5.22f, scan).LoCount[1][1], scan.LoCount[1][1]);

    // Without the crystal table's reference spacing there is nothing to scale by.
    Tables.CrystalType2d[3] = 0;
    EXPECT_THROW(ThroughRun(5.2f, scan), Abort);
    // Searching backwards from position 0 can match only at the start, so this tests the beginning
    // of the message and leaves the rest open.
    EXPECT_EQ(LastBox().text.rfind("Division by zero", 0), 0u) << LastBox().text;
}

TEST_F(OldRunTest, OlderRunsGetOnlyTheirOwnColumnsAndTables) {
    SampleRecord sample = test::FullSample(3, 3, 2);
    // The record is full of newer fields, and the writer has to leave out what a 4.8 run has no
    // place for instead of failing on it.
    SampleRecord loaded = ThroughRun(4.8f, sample);
    EXPECT_EQ(Rows("Count"), 3 * 2);
    EXPECT_FALSE(OpenFile().HasTable("Multiple"));
    EXPECT_FALSE(OpenFile().HasTable("Inte"));
    // Fields without a column in this version load as 0 whatever was saved, while FileSetupNames,
    // which the old run does have, survives.
    EXPECT_EQ(loaded.FileSetupNumbers, 0);
    EXPECT_EQ(loaded.VolatileAcquisitionTypes, 0);
    EXPECT_EQ(loaded.ColumnConditionMethods, 0);
    EXPECT_EQ(loaded.MultipleSetupCount, 0);
    EXPECT_EQ(loaded.FileSetupNames, sample.FileSetupNames);
    EXPECT_EQ(loaded.OnBeamCountsArray[1][1], 0);
    EXPECT_FALSE(loaded.IntegratedChannelsFlag);
}

}  // namespace
}  // namespace tarvelin
