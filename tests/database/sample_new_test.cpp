/*
 * Tests how a new sample gets its number, set, setup, conditions and fiducial set, how it is
 * stored, and how it is taken back. DataMakeNewSample with a positive type fills the record and
 * reserves the next row in the global SampleIndex, and a store call then writes that row to the
 * run file. The same call with the type negated gives the reserved row up again. Tests therefore
 * copy SampleIndex before a step and compare afterwards, often against the index reread from the
 * file with DataGetMDBIndex. Options are set through globals before the sample is made, because
 * that is where the numbering reads them.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "base/errors.h"
#include "base/globals.h"
#include "database/digitized_points.h"
#include "database/fiducials.h"
#include "database/samples.h"
#include "plain_sqlite.h"
#include "run_fixture.h"
#include "sample_builder.h"

namespace tarvelin {
namespace {

// Compares the columns as a whole along with the counters, so a value left behind in a row past
// NumberOfSamples counts as a difference too. That is what lets the tests below say that an index
// was restored exactly.
bool SameIndex(const SampleIndexTable& a, const SampleIndexTable& b) {
    return a.SampleNumbers == b.SampleNumbers && a.SampleTypes == b.SampleTypes && a.SampleSets == b.SampleSets &&
           a.SampleNames == b.SampleNames && a.SampleDescriptions == b.SampleDescriptions &&
           a.SampleDeletedFlags == b.SampleDeletedFlags && a.NumberOfSamples == b.NumberOfSamples &&
           a.NumberOfUnknowns == b.NumberOfUnknowns && a.NumberOfWavescans == b.NumberOfWavescans &&
           a.LastLineNumber == b.LastLineNumber;
}

class NewSampleTest : public test::RunTest {
protected:
    // A record as the new-sample editor hands it over.
    static SampleRecord Edited(const std::string& name, std::int16_t number = 0) {
        // The third argument is the number of data lines. A new sample starts with none, and its
        // lines are stored later. The record also brings its own conditions, such as 15 kV, which
        // count as already set.
        SampleRecord s = test::FullSample(2, 2, 0);
        s.Numbers = number;
        s.Names = name;
        s.Descriptions = name + " description";
        return s;
    }
    // Makes and stores a new sample; returns its row.
    // As New Sample makes one: the fiducial set the numbering read is
    // stored with the sample, in one transaction.
    static std::int16_t Make(std::int16_t type, SampleRecord& s) {
        // This must come first: it raises SampleIndex.NumberOfSamples, and the new count is the
        // row that the store below writes to. It also fills in the fiducial fields read next.
        DataMakeNewSample(type, s);
        std::vector<RunFileWrite> with;
        // A set number of 0 means that the sample refers to no fiducial set, so there is nothing
        // to store beside it.
        if (s.FiducialSetNumbers > 0)
            with.push_back(DataFiducialWrite(s.FiducialSetNumbers, s.FidDescription, s.FidPositions));
        DataAddSample(SampleIndex.NumberOfSamples, s, with);
        return SampleIndex.NumberOfSamples;
    }
    // A position database holding fiducial set `set`.
    void MakePositionSet(std::int16_t set, float x) { MakePositionSets({{set, x}}); }
    // A position database holding each set with its x scale.
    void MakePositionSets(const std::vector<std::pair<std::int16_t, float>>& sets) {
        Database db = Database::Create(Files.PositionDatabaseFile);
        // Only the Fiducial table is created, from the same definition a run file uses, so the
        // columns match when a set is copied into a run.
        for (const TableDef& def : RunTableDefs())
            if (def.Name == "Fiducial") db.CreateTable(def);
        Recordset rs = db.OpenTable("Fiducial");
        for (const auto& [set, x] : sets)
            for (int point = 1; point <= 3; ++point) {
                // Each set gets three points whose x is the scale times the point number. A scale
                // of 1000 gives 1000, 2000 and 3000, so a mixed-up point or set shows in x alone.
                rs.AddNew();
                rs.Set("FidSetNumber", set);
                rs.Set("FidPointNumber", point);
                rs.Set("FidXPosition", x * static_cast<float>(point));
                rs.Set("FidYPosition", 2.0f);
                rs.Set("FidZPosition", 3.0f);
                rs.Set("FidWPosition", 0.0f);
                rs.Set("FidDescription", "Mount B");
                rs.Update();
            }
    }
    // The RowOrder of every Sample row the file holds, in order.
    static std::vector<std::string> StoredRows() {
        return test::PlainSqlite(Files.RunFileName).Rows("SELECT RowOrder FROM Sample ORDER BY RowOrder");
    }
    // Runs SQL on the run file as another program does.
    static void ByAnotherProgram(const std::string& sql) {
        // A separate connection changes the file while SampleIndex keeps its old contents, which
        // is the situation the callers want to create.
        test::PlainSqlite other(Files.RunFileName);
        // A failed ASSERT leaves only this helper, not the test that called it. The failure is
        // still recorded, but the caller's next steps run.
        ASSERT_TRUE(other.Exec(sql)) << sql << ": " << other.error;
    }
};

TEST_F(NewSampleTest, UnknownsAndWavescansAreNumberedAndStandardsCountTheirSets) {
    struct Step {
        std::int16_t type;
        std::int16_t number;  // what the editor gives; standards only
        std::int16_t expectedNumber;
        std::int16_t expectedSet;
    };
    // Unknowns (type 2) and wavescans (type 3) each have a running number and stay in set 1.
    // Standards (type 1) keep the number given and count sets for that number: 12 comes three
    // times and gets sets 1, 2 and 3, while 5 in between starts at set 1. The last unknown gets 3
    // although other types were made since unknown 2.
    const Step steps[] = {{2, 0, 1, 1}, {2, 0, 2, 1}, {1, 12, 12, 1}, {3, 0, 1, 1},
                          {1, 12, 12, 2}, {1, 5, 5, 1},  {1, 12, 12, 3}, {2, 0, 3, 1}};
    int row = 0;
    for (const Step& step : steps) {
        // The increment happens inside the trace, so from here on row is both the step's label and
        // the row the sample is expected to get.
        SCOPED_TRACE(++row);
        SampleRecord s = Edited("Sample " + std::to_string(row), step.number);
        EXPECT_EQ(Make(step.type, s), row);
        EXPECT_EQ(s.Types, step.type);
        EXPECT_EQ(s.Numbers, step.expectedNumber);
        EXPECT_EQ(s.Sets, step.expectedSet);
        EXPECT_EQ(SampleIndex.SampleNumbers[row], step.expectedNumber);
        EXPECT_EQ(SampleIndex.SampleSets[row], step.expectedSet);
        EXPECT_EQ(SampleIndex.SampleTypes[row], step.type);
        EXPECT_EQ(SampleIndex.SampleNames[row], s.Names);
        EXPECT_EQ(SampleIndex.SampleDescriptions[row], s.Descriptions);
        // A sample without data lines starts out flagged as deleted.
        EXPECT_TRUE(SampleIndex.SampleDeletedFlags[row]);
    }
    EXPECT_EQ(SampleIndex.NumberOfUnknowns, 3);
    EXPECT_EQ(SampleIndex.NumberOfWavescans, 1);
    // Reading the run back gives the same index.
    const SampleIndexTable made = SampleIndex;
    // Rereading overwrites SampleIndex with what the file holds, hence the copy made just before.
    DataGetMDBIndex(Files.RunFileName);
    EXPECT_TRUE(SameIndex(made, SampleIndex));
}

TEST_F(NewSampleTest, UnsetConditionsTakeTheRunsDefaults) {
    Settings.DefaultKiloVolts = 20;
    Settings.DefaultTakeOff = 52.5f;
    Settings.DefaultBeamCurrent = 10;
    Settings.DefaultBeamSize = 5;
    Settings.ColumnConditionMethod = 1;
    Settings.ColumnConditionString = "Trace";
    Settings.OxideOrElemental = 1;
    SampleRecord unset = Edited("Unset");
    // Zero marks these three as unset. Beam size needs NotAnalyzedValue for that instead, since 0
    // is a valid size, as the second half of the test shows.
    unset.KiloVolts = unset.TakeOffs = unset.BeamCurrents = 0;
    unset.BeamSizes = ProgramData.NotAnalyzedValue;
    unset.ColumnConditionMethods = 0;
    unset.ColumnConditionStrings.clear();
    unset.OxideOrElementals = 0;
    DataMakeNewSample(2, unset);
    EXPECT_EQ(unset.KiloVolts, 20);
    EXPECT_EQ(unset.TakeOffs, 52.5f);
    EXPECT_EQ(unset.BeamCurrents, 10);
    EXPECT_EQ(unset.BeamSizes, 5);
    EXPECT_EQ(unset.ColumnConditionMethods, 1);
    EXPECT_EQ(unset.ColumnConditionStrings, "Trace");
    EXPECT_EQ(unset.OxideOrElementals, 1);

    // A beam size of 0 is a size; set values stay.
    SampleRecord set = Edited("Set");
    set.BeamSizes = 0;
    DataMakeNewSample(2, set);
    EXPECT_EQ(set.BeamSizes, 0);
    // The default is still 20 kV here, so 15 shows that the record's own value was kept.
    EXPECT_EQ(set.KiloVolts, 15);
    EXPECT_EQ(set.ColumnConditionStrings, "15 kV 20 nA");
}

TEST_F(NewSampleTest, TheCurrentSetupsAreAttached) {
    RunOptions.SetupNumber = 6;
    RunOptions.FileSetupName = "/runs/setup.MDB";
    RunOptions.FileSetupNumber = 2;
    SampleRecord s = Edited("S");
    s.CombinedConditionsFlag = false;
    DataMakeNewSample(2, s);
    EXPECT_EQ(s.SetupNumbers, 6);
    EXPECT_EQ(s.FileSetupNames, "/runs/setup.MDB");
    EXPECT_EQ(s.FileSetupNumbers, 2);
    EXPECT_FALSE(s.CombinedConditionsFlag);
}

TEST_F(NewSampleTest, MultipleSetupsAreCombinedUnlessTheAutomationRunsThemOneByOne) {
    RunOptions.SetupNumber = 1;
    RunOptions.MultipleSetupCount = 3;
    RunOptions.MultipleSetupNumbers = {4, 7, 9};
    // The index counts from 1: 2 selects the second entry of the list, setup 7.
    AutomationSetups.MultipleSetupIndex = 2;
    struct Case {
        bool automating;
        bool combine;
        bool combined;
        std::int16_t setup;
    };
    // Only automation with combining switched off picks a single setup from the list, giving 7. In
    // the other two cases the sample keeps the current setup 1 and carries the whole list of
    // three.
    for (const Case& c : {Case{false, false, true, 1}, Case{true, true, true, 1}, Case{true, false, false, 7}}) {
        SCOPED_TRACE(std::to_string(c.automating) + std::to_string(c.combine));
        Flags.AutomateInProgress = c.automating;
        AutomationSetups.CombineMultipleSampleSetups = c.combine;
        SampleRecord s = Edited("S");
        // Emptied first, so that a list found afterwards must have come from RunOptions.
        s.MultipleSetupCount = 0;
        s.MultipleSetupNumbers.clear();
        DataMakeNewSample(2, s);
        EXPECT_EQ(s.CombinedConditionsFlag, c.combined);
        EXPECT_EQ(s.SetupNumbers, c.setup);
        if (c.combined) {
            EXPECT_EQ(s.MultipleSetupCount, 3);
            EXPECT_EQ(s.MultipleSetupNumbers, (std::vector<std::int16_t>{4, 7, 9}));
        }
    }
    // An index outside the list leaves the sample's own setup.
    AutomationSetups.MultipleSetupIndex = 4;
    // The last loop case left automation on and combining off, so the index is consulted here.
    // With 4 against three entries no setup is picked, and the current setup 1 stays.
    SampleRecord s = Edited("S");
    DataMakeNewSample(2, s);
    EXPECT_EQ(s.SetupNumbers, 1);
}

TEST_F(NewSampleTest, WavescansAreMarkedQuickWithTheQuickWavescanOption) {
    struct Case {
        std::int16_t type;
        bool quick;
        std::int16_t expected;
    };
    // The quick option matters for type 3 only: it gives 2 when on and 1 when off. Unknowns and
    // standards get 0 even with the option on.
    for (const Case& c : {Case{3, true, 2}, Case{3, false, 1}, Case{2, true, 0}, Case{1, true, 0}}) {
        SpecialAcquisition.QuickWavescanFlag = c.quick;
        SampleRecord s = Edited("S", 3);
        // A leftover line count, as when a record is reused. Making the sample has to reset it,
        // since the new row has no lines yet.
        s.DataRows = 4;
        DataMakeNewSample(c.type, s);
        EXPECT_EQ(s.WavescanAcquisitionTypes, c.expected) << c.type << c.quick;
        EXPECT_EQ(s.DataRows, 0);
        EXPECT_EQ(s.GoodDataRows, 0);
    }
}

TEST_F(NewSampleTest, UnknownsTakeTheCurrentFiducialSetIntoTheRunButStandardsDoNot) {
    MakePositionSet(3, 1000);
    RunOptions.FiducialSetNumber = 3;
    SampleRecord standard = Edited("Standard", 12);
    // A leftover set number that making a standard must clear. Otherwise Make would go on to store
    // a fiducial set with it.
    standard.FiducialSetNumbers = 9;
    Make(1, standard);
    EXPECT_EQ(standard.FiducialSetNumbers, 0);
    EXPECT_EQ(Rows("Fiducial"), 0);

    SampleRecord unknown = Edited("Unknown");
    const std::int16_t row = Make(2, unknown);
    EXPECT_EQ(unknown.FiducialSetNumbers, 3);
    EXPECT_EQ(unknown.FidDescription, "Mount B");
    // The indexes are point, then coordinate, with x at 1: point 2 of a set with scale 1000 has x
    // = 2000.
    EXPECT_EQ(unknown.FidPositions[2][1], 2000);
    EXPECT_EQ(Rows("Fiducial", "FidSetNumber = 3"), 3);
    EXPECT_TRUE(DataFiducialReferenced(3));
    SampleRecord loaded;
    DataGetMDBSample(row, loaded);
    // Loading gives the points from the run's own copy, the three rows stored together with the
    // sample.
    EXPECT_EQ(loaded.FidPositions, unknown.FidPositions);
}

TEST_F(NewSampleTest, EachUnknownStoresTheFiducialSetItRefersToWhateverItsNumber) {
    // Set numbers across the widths a narrower store would cut them to; each
    // set's points differ from every other's.
    const std::int16_t sets[] = {1, 2, 9, 10, 127, 128, 255, 256, 999, 1000, 32767};
    std::vector<std::pair<std::int16_t, float>> made;
    // The scales are halves that a float holds exactly even at the top: set 32767 gives 131068.5,
    // and its third point 393205.5. The points can therefore be compared for equality without a
    // tolerance.
    for (std::int16_t set : sets) made.push_back({set, 4.0f * static_cast<float>(set) + 0.5f});
    MakePositionSets(made);
    std::vector<std::pair<std::int16_t, std::int16_t>> rows;  // row, set
    for (const std::int16_t set : sets) {
        SCOPED_TRACE(set);
        RunOptions.FiducialSetNumber = set;
        SampleRecord unknown = Edited("On set " + std::to_string(set));
        const std::int16_t row = Make(2, unknown);
        rows.push_back({row, set});
        EXPECT_EQ(unknown.FiducialSetNumbers, set);
        EXPECT_EQ(Rows("Fiducial", "FidSetNumber = " + std::to_string(set)), 3);
        EXPECT_TRUE(DataFiducialReferenced(set));
        // Reads the column with plain SQL, so a number cut short on writing cannot be hidden by a
        // matching conversion in the loader.
        EXPECT_EQ(test::PlainSqlite(Files.RunFileName)
                      .One("SELECT FiducialSetNumbers FROM Sample WHERE RowOrder = " + std::to_string(row)),
                  std::to_string(set));
    }
    // Read back, every sample still refers to its own set and its points.
    EXPECT_EQ(Rows("Fiducial"), 3 * static_cast<long>(std::size(sets)));
    // Samples were made in the order of the sets, so rows[k] and made[k] belong to the same set
    // and share one index.
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const auto [row, set] = rows[k];
        SCOPED_TRACE(set);
        SampleRecord loaded;
        DataGetMDBSample(row, loaded);
        EXPECT_EQ(loaded.FiducialSetNumbers, set);
        EXPECT_EQ(loaded.FidDescription, "Mount B");
        for (int point = 1; point <= 3; ++point)
            EXPECT_EQ(loaded.FidPositions[point][1], made[k].second * static_cast<float>(point));
    }
}

TEST_F(NewSampleTest, ANewSampleFollowsTheRowsAnotherProgramAddedOrRemoved) {
    SampleRecord first = Edited("First"), second = Edited("Second");
    Make(2, first);
    Make(2, second);
    const std::string insert = "INSERT INTO Sample (RowOrder, Numbers, Sets, Types, Names, Descriptions) VALUES ";
    struct Step {
        const char* what;
        std::string sql;
        std::int16_t row;  // the next new sample's
        std::vector<std::string> stored;
    };
    // The next row is the highest RowOrder in the file plus one, whatever SampleIndex held before.
    // Removing row 4 makes 4 the next row again. Removing row 2 leaves 1, 3 and 4, so the next is
    // 5 and the gap stays open. Adding 7 and 8 moves the next to 9.
    const Step steps[] = {
        {"a sample added", insert + "(3, 7, 1, 2, 'Added', '')", 4, {"1", "2", "3", "4"}},
        {"the last sample removed", "DELETE FROM Sample WHERE RowOrder = 4", 4, {"1", "2", "3", "4"}},
        {"a sample below the last removed", "DELETE FROM Sample WHERE RowOrder = 2", 5, {"1", "3", "4", "5"}},
        {"two samples added past a gap", insert + "(7, 8, 1, 3, 'Scan', ''), (8, 9, 1, 2, 'Far', '')", 9,
         {"1", "3", "4", "5", "7", "8", "9"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        ByAnotherProgram(step.sql);
        // Cleared for each step, so the check below sees only messages raised while this step's
        // sample was made.
        op().boxes.clear();
        SampleRecord s = Edited(step.what);
        EXPECT_EQ(Make(2, s), step.row);
        EXPECT_TRUE(op().boxes.empty()) << LastBox().text;
        EXPECT_EQ(StoredRows(), step.stored);
        // The index is the one a fresh open reads.
        const SampleIndexTable kept = SampleIndex;
        DataGetMDBIndex(Files.RunFileName);
        EXPECT_TRUE(SameIndex(kept, SampleIndex));
    }
}

TEST_F(NewSampleTest, AFailedFiducialCopyKeepsTheRowUntilTheCallerTakesItBack) {
    MakePositionSet(3, 1000);
    // The position database holds set 3 only, so looking up set 4 fails partway through making the
    // sample.
    RunOptions.FiducialSetNumber = 4;
    const SampleIndexTable before = SampleIndex;
    SampleRecord s = Edited("S");
    EXPECT_THROW(DataMakeNewSample(2, s), Abort);
    EXPECT_EQ(LastBox().text, "No fiducial data found for fiducial set number  4");
    EXPECT_EQ(LastBox().title, "PositionFiducial");
    // The row was counted before the fiducial lookup threw, and it stays counted. A caller that
    // catches the Abort has to give it back with the negated type.
    EXPECT_EQ(SampleIndex.NumberOfSamples, 1);
    // Taking back ends in an Abort even when it succeeds, so the exception alone proves nothing.
    // The index comparison that follows is the real check.
    EXPECT_THROW(DataMakeNewSample(-2, s), Abort);
    EXPECT_TRUE(SameIndex(before, SampleIndex));
}

TEST_F(NewSampleTest, TakingBackAFailedWriteRestoresTheIndexExactly) {
    SampleRecord first = Edited("First");
    Make(2, first);
    SampleRecord standard = Edited("Standard", 12);
    Make(1, standard);
    struct Case {
        std::int16_t type;
        std::int16_t number;
    };
    // One case for each type, because each undoes a different count. The standard repeats number
    // 12, so the failed sample had been given set 2 of that number.
    for (const Case& c : {Case{2, 0}, Case{1, 12}, Case{3, 0}}) {
        SCOPED_TRACE(c.type);
        const SampleIndexTable before = SampleIndex;
        op().boxes.clear();
        SampleRecord s = Edited("Fails", c.number);
        s.Order[1] = 0;  // the write refuses it
        DataMakeNewSample(c.type, s);
        EXPECT_THROW(DataReplaceAddSample(0, SampleIndex.NumberOfSamples, s), Abort);
        // The negated type must match the one just reserved, since it decides which counter is
        // lowered again.
        EXPECT_THROW(DataMakeNewSample(static_cast<std::int16_t>(-c.type), s), Abort);
        EXPECT_EQ(op().boxes.size(), 1u);  // the write's message only
        EXPECT_TRUE(SameIndex(before, SampleIndex));
    }
    // The next samples number on as if nothing had happened.
    SampleRecord next = Edited("Next");
    // Two samples were stored before the three failures, so the next row is 3. The unknown gets
    // number 2, and standard 12 gets set 2. A count left over from a failure would push these
    // higher.
    EXPECT_EQ(Make(2, next), 3);
    EXPECT_EQ(next.Numbers, 2);
    SampleRecord again = Edited("Again", 12);
    Make(1, again);
    EXPECT_EQ(again.Sets, 2);
}

// A sample made for an activity that stored no line in it is taken back
// with every row keyed to it (its channels, its digitized points), and the
// index numbers on as if it had never been made. One with a line, or one
// that is no longer the last, is kept.
TEST_F(NewSampleTest, OnlyAnEmptyLastSampleIsTakenBackWithEveryRowKeyedToIt) {
    struct Case {
        const char* what;
        std::int16_t type;
        int lines;       // data lines of the candidate
        bool followed;   // another sample was made after it
        bool removed;
    };
    const Case cases[] = {
        {"an empty unknown", 2, 0, false, true},
        {"an empty wavescan", 3, 0, false, true},
        {"an unknown with a line", 2, 1, false, false},
        {"an empty unknown no longer last", 2, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The pointer difference is the case's position, 0 to 3, so each case works in a run file
        // of its own.
        OpenRun(ProgramData.ProgramVersion, std::string("REMOVE") + std::to_string(&c - cases) + ".MDB");
        // The index is global and still describes the previous case's run, so it is emptied to
        // match the new file.
        SampleIndex = {};
        // Made without lines, as every new sample; its lines stored after.
        const auto withLines = [](std::int16_t type, SampleRecord sample, int n) {
            // Make fills in the lambda's own copy of the record, which is why the copy is
            // returned: the caller needs the number it was given.
            const std::int16_t at = Make(type, sample);
            sample.DataRows = static_cast<std::int16_t>(n);
            for (int line = 1; line <= n; ++line) {
                // Line numbers run on through the whole run instead of restarting for each sample,
                // so they are drawn from the index's counter.
                sample.Number[line] = ++SampleIndex.LastLineNumber;
                DataAddMDBLineWithCounts(at, static_cast<std::int16_t>(line), sample);
            }
            return std::pair{at, sample};
        };
        SampleRecord first = test::FullSample(2, 2, 1, 1);
        first.Names = "First";
        const std::int16_t kept = withLines(2, first, 1).first;
        // Taken after the first sample is stored and before the candidate is made. This is the
        // state that a removal has to bring back, together with the row counts on the next line.
        const SampleIndexTable before = SampleIndex;
        const long elements = Rows("Element"), lines = Rows("Line");
        SampleRecord candidate = test::FullSample(2, 2, c.lines, 2);
        candidate.Names = "Candidate";
        const auto [row, s] = withLines(c.type, candidate, c.lines);
        DigitizedPoints points;
        points.Count = 2;
        points.X = {1, 2};
        points.Y = {3, 4};
        points.Z = {5, 6};
        points.W = {0, 0};
        // Two points give two Digitize rows keyed to the candidate. They do not count as data
        // lines, so an otherwise empty sample that has them is still removed.
        DataDigitized(2, row, points);
        if (c.followed) {
            SampleRecord after = test::FullSample(2, 2, 0);
            after.Names = "After";
            Make(2, after);
        }
        // Includes the sample made after the candidate, if there is one, so a refused removal can
        // be shown to leave the index as it was.
        const SampleIndexTable made = SampleIndex;
        EXPECT_EQ(DataRemoveEmptySample(row), c.removed);
        if (c.removed) {
            EXPECT_TRUE(SameIndex(before, SampleIndex));
            EXPECT_EQ(Rows("Sample"), 1);
            EXPECT_EQ(Rows("Element"), elements);
            EXPECT_EQ(Rows("Line"), lines);
            EXPECT_EQ(Rows("Digitize"), 0);
            SampleRecord next = test::FullSample(2, 2, 0);
            // The freed row is handed out again at once, and the next sample of the same type gets
            // the same number.
            EXPECT_EQ(Make(c.type, next), row);
            EXPECT_EQ(next.Numbers, s.Numbers) << "numbered as the one taken back";
        } else {
            EXPECT_TRUE(SameIndex(made, SampleIndex));
            EXPECT_EQ(Rows("Digitize"), 2);
            EXPECT_EQ(Rows("Sample", "RowOrder = ?", {Value(row)}), 1);
        }
        SampleRecord loaded;
        // The first sample and its line must survive in all cases, whether or not the candidate
        // was removed.
        DataGetMDBSample(kept, loaded);
        EXPECT_EQ(loaded.Names, "First");
        EXPECT_EQ(loaded.DataRows, 1);
        EXPECT_TRUE(op().boxes.empty()) << op().boxes.front().text;
    }
}

TEST_F(NewSampleTest, TakingBackTheFirstSampleOfARunEmptiesTheIndex) {
    const SampleIndexTable before = SampleIndex;
    SampleRecord s = Edited("S");
    // The row is only reserved here and never written, so taking it back concerns the index alone.
    DataMakeNewSample(3, s);
    EXPECT_THROW(DataMakeNewSample(-3, s), Abort);
    EXPECT_TRUE(SameIndex(before, SampleIndex));
    // Taking back a type that was not reserved last changes nothing.
    DataMakeNewSample(2, s);
    const SampleIndexTable reserved = SampleIndex;
    // The last reserved row has type 2, so a request to take back type 1 does not match it. It
    // still ends in an Abort, and only the comparison shows that nothing changed.
    EXPECT_THROW(DataMakeNewSample(-1, s), Abort);
    EXPECT_TRUE(SameIndex(reserved, SampleIndex));
}

TEST_F(NewSampleTest, RefusesBadTypesAndAFullRun) {
    // Types run from 1 to 3, and a negative sign asks to take one back, so 4 is refused with
    // either sign.
    for (std::int16_t type : {0, 4, -4}) {
        SampleRecord s = Edited("S");
        EXPECT_THROW(DataMakeNewSample(type, s), Abort);
        EXPECT_EQ(LastBox().text, "Bad sample type");
        EXPECT_EQ(LastBox().title, "DataMakeNewSample");
    }
    // A run whose file holds 2000 samples.
    OpenFile(false).Execute(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
        "INSERT INTO Sample (RowOrder, Numbers, Sets, Types, Names, Descriptions) SELECT i, i, 1, 2, 'U', '' FROM n");
    // The rows were inserted with SQL directly, so the index has to be reread before it knows
    // about them.
    DataGetMDBIndex(Files.RunFileName);
    const SampleIndexTable full = SampleIndex;
    ASSERT_EQ(full.NumberOfSamples, 2000);
    SampleRecord s = Edited("S");
    EXPECT_THROW(DataMakeNewSample(2, s), Abort);
    EXPECT_EQ(LastBox().text, "Too many samples in " + Files.RunFileName);
    EXPECT_TRUE(SameIndex(full, SampleIndex));
    // The refusal comes before numbering: the record still has the 0 it started with.
    EXPECT_EQ(s.Numbers, 0);
}

}  // namespace
}  // namespace tarvelin
