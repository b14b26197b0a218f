/*
 * Runs the setup database commands against real files in a test folder and compares what lands in
 * the setup table, the working sample and the run. A sample goes in through SetupLoad,
 * SetupAddToDatabase stores one of its channels as a record, and SetupAddToSample or
 * SetupNewElement turns the shown record back into a channel. The tests share global state
 * (Setups, CurrentParameters, Files, Settings), so the order of loading, moving to a record and
 * issuing a command matters in each of them. Refused commands are checked from both sides: the box
 * that names the reason, and the data that must stay as it was. Channel and line indexes start at
 * 1.
 */
#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <variant>

#include "analysis/element_editor.h"
#include "base/config_tables.h"
#include "base/errors.h"
#include "base/files.h"
#include "base/log.h"
#include "base/text.h"
#include "database/current_parameters.h"
#include "database/plain_sqlite.h"
#include "database/run_fixture.h"
#include "database/run_options.h"
#include "base/config_readers.h"
#include "base/program_data.h"
#include "base/table_reader.h"
#include "database/sample_builder.h"
#include "database/setup_database.h"
#include "database/setup_rows.h"
#include "setup/setup_records.h"
#include "setup/new_sample.h"

namespace tarvelin {
namespace {

// Gives each test a fresh run and an empty setup database. The two Restore members are built with
// the fixture, before SetUp changes anything, and destroyed after TearDown has run.
class SetupRecordsTest : public test::RunTest {
protected:
    void SetUp() override {
        RunTest::SetUp();
        // The path has to be set before SetupOpenNewFile below, and Open() reads the same global
        // later.
        Files.SetupDatabaseFile = folder() + "SETUP.MDB";
        // The table is indexed by atomic number: 9 is fluorine, 14 silicon and 26 iron.
        Tables.ElementSymbols[9] = "F";
        Tables.ElementSymbols[14] = "Si";
        Tables.ElementSymbols[26] = "Fe";
        SetupOpenNewFile();
        // Tests count the boxes and read the last one, so they start from an empty list.
        op().boxes.clear();
        // Saving a sample reloads the run options: the run holds a set.
        DataRun(2);
        // Saving normalises the channel list, which keeps only known
        // elements and lines.
        InitVocabularies();
        TableReader crystals = TableReader::Open(std::string(TARVELIN_PROGRAM_FOLDER) + "/CRYSTALS.DAT");
        InitCrystals(crystals);
        TableReader elements = TableReader::Open(std::string(TARVELIN_PROGRAM_FOLDER) + "/ELEMENTS.DAT");
        InitElements(elements);
    }
    void TearDown() override {
        // A test may have installed its own element properties answer; an empty function takes it
        // out again so that it does not reach the next test.
        SetElementPropertiesDialog({});
        RunTest::TearDown();
    }

    // A standard with 4 analysed channels and 2 specified ones, 6 lines of
    // which 1, 2, 4 and 5 are good.
    static SampleRecord Standard() {
        SampleRecord s = test::FullSample(4, 6, 6);
        // Type 1 is a standard and shows as "St" in the sample label; tests that need an unknown
        // set 2, which shows as "Un".
        s.Types = 1;
        s.CombinedConditionsFlag = false;
        return s;
    }

    // The tests call this straight after SetupAddToDatabase, so the last record is the one just
    // stored.
    static Recordset LastRecord(Database& db) {
        Recordset rs = db.OpenTable("Setup");
        rs.MoveLast();
        return rs;
    }
    // Gives a test its own handle on the setup file, so that it checks what was stored and not
    // what Setups remembers.
    static Database Open() { return Database::Open(Files.SetupDatabaseFile, true, true); }

    // Writes a record directly, without SetupAddToDatabase, so no sample is needed. The list in
    // Setups is filled by a later SetupLoad or SetupDataRefresh. Tests pass different dates to
    // tell records apart and to check their order.
    static void AddElementRecord(const char* element, double date) {
        test::AddSetupRecord({{"DateTime", Value(date)},
                              {"Element", element},
                              {"IntegratedIntensitiesUseIntegratedFlag", 0},
                              {"IntegratedIntensitiesInitialStepSize", 0},
                              {"IntegratedIntensitiesMinimumStepSize", 0}});
    }

private:
    test::Restore<SetupState> setups_{Setups};
    test::Restore<ElementEditorState> editor_{ElementEditor};
};

TEST_F(SetupRecordsTest, AChannelWithGoodLinesIsSavedWithItsAverages) {
    SetupLoad(Standard());
    EXPECT_EQ(Setups.LabelSampleName, "St    7 Basalt glass BCR-2");
    SetupAddToDatabase(2);

    Database db = Open();
    Recordset rs = LastRecord(db);
    // The expected values come from the working sample that SetupLoad filled, since that is the
    // sample the command saves from.
    const SampleRecord s = Setups.SetupWorkingSample;
    EXPECT_EQ(rs.Text("Element"), "Al");
    EXPECT_EQ(rs.Text("Crystal"), "TAP2");
    EXPECT_EQ(rs.Text("TarvelinFile"), Files.RunFileName);
    EXPECT_EQ(rs.Single("OnPeak"), s.OnPeak[2]);
    // The coefficient number comes first and the channel second: [2][2] is the low coefficient of
    // channel 2.
    EXPECT_EQ(rs.Single("BackgroundSlopeLowCoefficient"), s.BackgroundSlopeCoefficients[2][2]);
    EXPECT_EQ(rs.Single("KiloVolt"), 15.0f);
    EXPECT_NEAR(rs.Date("DateTime"), s.DateTime[6], 1e-9);
    EXPECT_EQ(rs.Integer("StdNumber"), 7);
    // Lines 1, 2, 4 and 5 are good: the averages of 2000 + line and so on.
    EXPECT_EQ(rs.Single("OnPeakCount"), 2003.0f);
    EXPECT_EQ(rs.Single("HiPeakCount"), 203.0f);
    EXPECT_EQ(rs.Single("LoPeakCount"), 183.0f);
    // The background is the mean of the two off-peak averages, (203 + 183) / 2 = 193, and the peak
    // average is divided by it.
    EXPECT_EQ(rs.Single("PeakToBgd"), 2003.0f / 193.0f);
    EXPECT_EQ(rs.Single("StageY"), 2000.75f);
    EXPECT_EQ(rs.Single("OnBeamCount"), 20.75f);
    EXPECT_EQ(rs.Single("WaveCountTime"), Settings.DefaultWavescanCountTime);
    db.Close();
    // The save also refreshes what the window shows: the count goes up and the new record becomes
    // the shown one.
    EXPECT_EQ(Setups.LabelTotalRecords, "Total Records =  1");
    EXPECT_EQ(Setups.DataSetup.Shown()->Get("Element").Text(), "Al");
}

TEST_F(SetupRecordsTest, AChannelWithoutLinesIsDatedNowAndKeepsNoAverages) {
    SampleRecord s = Standard();
    s.Types = 2;
    s.DataRows = 0;
    s.GoodDataRows = 0;
    SetupLoad(s);
    EXPECT_EQ(Setups.LabelSampleName, "Un    1 Basalt glass BCR-2");
    SetupAddToDatabase(1);
    Database db = Open();
    Recordset rs = LastRecord(db);
    EXPECT_NEAR(rs.Date("DateTime"), clock().Now(), 1e-6);
    // With no lines there is nothing to average, so these columns stay Null. A zero would read as
    // a measured value, which is what the next test stores.
    for (const char* column : {"StdNumber", "PeakToBgd", "StageX", "OnCountTime", "OnBeamCount", "OnPeakCount"})
        EXPECT_TRUE(rs.Get(column).IsNull()) << column;
    // Loading a sample without data made its settings the current ones.
    EXPECT_EQ(rs.Single("PeakCountTime"), Setups.SetupWorkingSample.LastPeakCountTime[1]);
}

TEST_F(SetupRecordsTest, AnUnknownStoresStandardZeroAndNoOffPeakCountsGiveARatioOfZero) {
    SampleRecord s = Standard();
    s.Types = 2;
    // Zero counts on both sides of channel 1 make the mean background 0. The ratio is then stored
    // as 0 instead of being divided, and it is not Null because there are lines.
    for (int l = 1; l <= 6; ++l) s.HiCount[1][l] = s.LoCount[1][l] = 0;
    SetupLoad(s);
    SetupAddToDatabase(1);
    Database db = Open();
    Recordset rs = LastRecord(db);
    EXPECT_EQ(rs.Integer("StdNumber"), 0);
    EXPECT_EQ(rs.Single("PeakToBgd"), 0.0f);
}

TEST_F(SetupRecordsTest, ASavedSetupCopiedIntoAnotherRunGivesTheSameChannel) {
    const SampleRecord original = Standard();
    SetupLoad(original);
    CurrentParameters.CurPeakScanHiPeak[3] = 512.5f;
    CurrentParameters.CurWaveScanPoint[3] = 77;
    CurrentParameters.CurWaveCountTime[3] = 0;  // saved as the default
    CurrentParameters.CurPeakingStopSize[3] = 0.125f;
    // Mode 2 writes the current parameters to the run and mode 1 reads them back.
    // SetupAddToDatabase follows, so the run and the program agree on the values when channel 3 is
    // saved.
    DataCurrent(2, Setups.SetupWorkingSample);
    SetupAddToDatabase(3);

    // A second run file starts without the first run's parameters, so whatever is found in it
    // later came by way of the setup record.
    OpenRun(ProgramData.ProgramVersion, "OTHER.MDB");
    DataRun(2);
    SampleRecord target;
    InitSample(target);
    target.ChannelCount = target.AnalyzedChannelCount = 1;
    target.Symbol[1] = "Fe";  // the same element may be analysed again
    target.Xray[1] = "ka";
    SetupLoad(target);
    // The target already holds channel 1, so the copied channel becomes channel 2: below, index 2
    // of the sample is compared with index 3 of the original.
    SetupDataMoveLast();
    SetupAddToSample();

    const SampleRecord& s = Setups.SetupWorkingSample;
    ASSERT_EQ(s.ChannelCount, 2);
    ASSERT_EQ(s.AnalyzedChannelCount, 2);
    EXPECT_EQ(s.Symbol[2], "Fe");
    EXPECT_EQ(s.Xray[2], original.Xray[3]);
    EXPECT_EQ(s.Crystal[2], original.Crystal[3]);
    EXPECT_EQ(s.OnPeak[2], original.OnPeak[3]);
    EXPECT_EQ(s.HiPeak[2], original.HiPeak[3]);
    EXPECT_EQ(s.Gain[2], original.Gain[3]);
    EXPECT_EQ(s.DeadTime[2], original.DeadTime[3]);
    EXPECT_EQ(s.ElmOffPeakCorrectionType[2], original.ElmOffPeakCorrectionType[3]);
    EXPECT_EQ(s.BackgroundPolynomialCoefficients[2][2], original.BackgroundPolynomialCoefficients[2][3]);
    EXPECT_EQ(s.DetectorSlitPosition[2], original.DetectorSlitPosition[3]);
    EXPECT_EQ(s.IntegratedIntensitiesMinimumStepSize[2], original.IntegratedIntensitiesMinimumStepSize[3]);
    // What the record says of the sample it came from stays behind.
    EXPECT_EQ(s.KiloVolts, 0.0f);
    EXPECT_EQ(s.StdAssign[2], 0);

    // The peaking and scan parameters went into the other run at once.
    CurrentParameters = {};
    // CurrentParameters was emptied first, so the values checked next are those read from the run
    // file and not ones left in memory.
    DataCurrent(1, s);
    EXPECT_EQ(CurrentParameters.CurPeakScanHiPeak[2], 512.5f);
    EXPECT_EQ(CurrentParameters.CurWaveScanPoint[2], 77);
    EXPECT_EQ(CurrentParameters.CurPeakingStopSize[2], 0.125f);
    // The scan count time was set to 0 before saving. The record holds the default in its place,
    // and that default is what arrives here and in the sample's last used time.
    EXPECT_EQ(CurrentParameters.CurWaveCountTime[2], Settings.DefaultWavescanCountTime);
    EXPECT_EQ(s.LastWaveCountTime[2], Settings.DefaultWavescanCountTime);

    // Until now the new channel was only in the setup window's working sample; SetupSave hands
    // that sample over to NewSample.
    SetupSave();
    EXPECT_EQ(NewSample.NewWorkingSample.ChannelCount, 2);
}

// The channel's peaking and scan parameters become the run's with the save
// that stores them: refused, the file, the program's current parameters
// and the working sample stay as they were, with one box; allowed, the same
// command stores them.
TEST_F(SetupRecordsTest, ARefusedElementSetupLeavesTheRunAndTheProgramAsTheFileHoldsThem) {
    SetupLoad(Standard());
    CurrentParameters.CurPeakScanHiPeak[3] = 512.5f;
    CurrentParameters.CurWaveScanPoint[3] = 77;
    DataCurrent(2, Setups.SetupWorkingSample);
    SetupAddToDatabase(3);

    OpenRun(ProgramData.ProgramVersion, "OTHER.MDB");
    DataRun(2);
    SampleRecord target;
    InitSample(target);
    target.ChannelCount = target.AnalyzedChannelCount = 1;
    target.Symbol[1] = "Si";
    target.Xray[1] = "ka";
    SetupLoad(target);
    SetupDataMoveLast();
    // The triggers make SQLite abort an insert or an update of the Current table, so the save
    // fails whether it adds a row or changes one. They are created after the target is loaded, so
    // that only the command under test meets them.
    test::PlainSqlite(Files.RunFileName)
        .Exec("CREATE TRIGGER refuseAdd BEFORE INSERT ON Current BEGIN SELECT RAISE(ABORT, 'locked'); END; "
              "CREATE TRIGGER refuseEdit BEFORE UPDATE ON Current BEGIN SELECT RAISE(ABORT, 'locked'); END");
    // The dump is taken with the triggers already in place, so both dumps contain them and a
    // difference can only come from the command.
    const std::string file = test::PlainSqlite(Files.RunFileName).Dump();
    op().boxes.clear();
    EXPECT_THROW(SetupNewElement(), Abort);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].text, "locked in " + Files.RunFileName);
    EXPECT_EQ(test::PlainSqlite(Files.RunFileName).Dump(), file);
    // The program's current parameters of the two channels are those the
    // file gives them.
    const auto held = std::make_unique<CurrentParameterArrays>(CurrentParameters);
    // The working sample still has one channel, so the two-channel sample the command was building
    // is put together by hand: channel 2 takes the symbol, line, motor and crystal of the saved
    // channel 3.
    SampleRecord both = target;
    const SampleRecord original = Standard();
    both.ChannelCount = both.AnalyzedChannelCount = 2;
    both.Symbol[2] = original.Symbol[3];
    both.Xray[2] = original.Xray[3];
    both.Motor[2] = original.Motor[3];
    both.Crystal[2] = original.Crystal[3];
    CurrentParameters = {};
    DataCurrent(1, both);
    // Each column names a different array of CurrentParameterArrays. The visit picks the right
    // member pointer and compares entries 1 and 2 of the held copy with those just read from the
    // file.
    for (const CurrentColumn& c : CurrentColumns())
        for (int i = 1; i <= 2; ++i)
            std::visit([&](auto array) { EXPECT_EQ((CurrentParameters.*array)[i], ((*held).*array)[i]) << c.Column << i; },
                       c.Array);
    // Agreement with the file alone would also hold if the record's values had reached both
    // places, so the two values set before the save are ruled out by number.
    EXPECT_NE(held->CurPeakScanHiPeak[2], 512.5f);
    EXPECT_NE(held->CurWaveScanPoint[2], 77);
    EXPECT_EQ(Setups.SetupWorkingSample.ChannelCount, 1);

    // With the triggers gone the same command runs on the same shown record and the same working
    // sample, which shows that the refusal left both usable.
    test::PlainSqlite(Files.RunFileName).Exec("DROP TRIGGER refuseAdd; DROP TRIGGER refuseEdit");
    SetupNewElement();
    ASSERT_EQ(Setups.SetupWorkingSample.ChannelCount, 2);
    CurrentParameters = {};
    DataCurrent(1, Setups.SetupWorkingSample);
    EXPECT_EQ(CurrentParameters.CurPeakScanHiPeak[2], 512.5f);
    EXPECT_EQ(CurrentParameters.CurWaveScanPoint[2], 77);
}

TEST_F(SetupRecordsTest, CancellingTheElementPropertiesLeavesTheChannelsAsTheyWere) {
    AddElementRecord("Si", 46000.0);
    SetupLoad(Standard());
    // The dialog's answer is replaced by false, which stands for Cancel; no window opens.
    SetElementPropertiesDialog([] { return false; });
    SetupAddToSample();
    // The sample keeps its 4 analysed and 2 specified channels. A channel added among the analysed
    // ones would have moved the specified Na away from 6.
    EXPECT_EQ(Setups.SetupWorkingSample.ChannelCount, 6);
    EXPECT_EQ(Setups.SetupWorkingSample.Symbol[6], "Na");
}

TEST_F(SetupRecordsTest, RefusalsNameTheElementAndChangeNothing) {
    AddElementRecord("Na", 46000.0);  // channel 6 of the standard is the specified Na
    SetupLoad(Standard());

    // Channels 1 to 4 are analysed, so 5 is the first specified one.
    EXPECT_THROW(SetupAddToDatabase(5), Abort);
    EXPECT_EQ(op().boxes.back().text, "Cannot add a specified element to the setup database");
    EXPECT_EQ(op().boxes.back().title, "SetupAddToDatabase");

    // The Na record is the only one in the file, so SetupLoad has made it the shown one and no
    // move is needed.
    EXPECT_THROW(SetupAddToSample(), Abort);
    EXPECT_EQ(op().boxes.back().text, "Element Na is already a specified element in this sample");
    EXPECT_EQ(Setups.SetupWorkingSample.ChannelCount, 6);

    AddElementRecord("Fe", 46001.0);
    // The Fe record was written straight to the file, so the list has to be read again before the
    // move can reach it.
    SetupDataRefresh();
    SetupDataMoveLast();
    // Assigning the working sample directly, without SetupLoad, keeps the Fe record as the shown
    // one. The sample holds 40 channels, 36 of them analysed, and takes no more.
    Setups.SetupWorkingSample = test::FullSample(36, 40, 0);
    EXPECT_THROW(SetupNewElement(), Abort);
    EXPECT_EQ(op().boxes.back().text, "Too many elements in the current sample");
    Database db = Open();
    // The count is 2, the records this test wrote itself: no refused command left one behind.
    EXPECT_EQ(db.OpenTable("Setup").RecordCount(), 2);
}

// Every number column of a setup record is read as its column's type, as
// every other table is: a value the type cannot hold (past its range, a text
// that is no number, NaN) is refused naming the record, the table, the file,
// the column and the value, and nothing reaches the sample or the run; a
// column earlier versions left empty (Null) takes the new channel's default
// and the log says so; anything else is taken as stored, save a motor that
// is none of the instrument's spectrometers.
TEST_F(SetupRecordsTest, EveryNumberColumnIsReadAsItsTypeAndRefusedNamingItsRecord) {
    using Reader = std::function<double(const SampleRecord&, int)>;
    // Wraps a pointer to a per-channel array of the sample in a Reader, so that integer, flag and
    // single arrays can all be compared as double in one loop.
    const auto channel = [](auto member) {
        return Reader([member](const SampleRecord& s, int ch) { return static_cast<double>((s.*member)[ch]); });
    };
    // Does the same for arrays in CurrentParameters. The sample argument is ignored because these
    // values are kept outside the sample.
    const auto current = [](auto member) {
        return Reader([member](const SampleRecord&, int ch) { return static_cast<double>((CurrentParameters.*member)[ch]); });
    };
    // The coefficient number k is fixed here because it is the first index of these arrays and the
    // channel the second.
    const auto coefficient = [](auto member, int k) {
        return Reader([member, k](const SampleRecord& s, int ch) { return static_cast<double>((s.*member)[k][ch]); });
    };
    using S = SampleRecord;
    using C = CurrentParameterArrays;
    // Pairs a column of the Setup table with the place its value is read into, as the two names
    // can differ: "2d" goes to Crystal2d and "OffPeakCorrectionType" to ElmOffPeakCorrectionType.
    const struct Column {
        const char* name;
        Reader taken;
        bool whole;
    } columns[] = {
        {"NumCat", channel(&S::NumCat), true},
        {"NumOxd", channel(&S::NumOxd), true},
        {"Motor", channel(&S::Motor), true},
        {"2d", channel(&S::Crystal2d), false},
        {"K", channel(&S::K), false},
        {"OnPeak", channel(&S::OnPeak), false},
        {"HiPeak", channel(&S::HiPeak), false},
        {"LoPeak", channel(&S::LoPeak), false},
        {"BaseLine", channel(&S::BaseLine), false},
        {"Window", channel(&S::Window), false},
        {"Gain", channel(&S::Gain), false},
        {"Bias", channel(&S::Bias), false},
        {"InteDiffMode", channel(&S::InteDiffMode), true},
        {"IntegratedIntensitiesUseIntegratedFlag", channel(&S::IntegratedIntensitiesUseIntegratedFlag), true},
        {"IntegratedIntensitiesInitialStepSize", channel(&S::IntegratedIntensitiesInitialStepSize), false},
        {"IntegratedIntensitiesMinimumStepSize", channel(&S::IntegratedIntensitiesMinimumStepSize), false},
        {"BackgroundType", channel(&S::BackgroundType), true},
        {"DeadTime", channel(&S::DeadTime), false},
        {"OffPeakCorrectionType", channel(&S::ElmOffPeakCorrectionType), true},
        {"BackgroundExponentialBase", channel(&S::BackgroundExponentialBase), false},
        {"BackgroundSlopeHighCoefficient", coefficient(&S::BackgroundSlopeCoefficients, 1), false},
        {"BackgroundSlopeLowCoefficient", coefficient(&S::BackgroundSlopeCoefficients, 2), false},
        {"BackgroundPolynomialCoefficient1", coefficient(&S::BackgroundPolynomialCoefficients, 1), false},
        {"BackgroundPolynomialCoefficient2", coefficient(&S::BackgroundPolynomialCoefficients, 2), false},
        {"BackgroundPolynomialCoefficient3", coefficient(&S::BackgroundPolynomialCoefficients, 3), false},
        {"WaveScanHiPeak", current(&C::CurWaveScanHiPeak), false},
        {"WaveScanLoPeak", current(&C::CurWaveScanLoPeak), false},
        {"WaveScanPoint", current(&C::CurWaveScanPoint), true},
        {"PeakScanHiPeak", current(&C::CurPeakScanHiPeak), false},
        {"PeakScanLoPeak", current(&C::CurPeakScanLoPeak), false},
        {"PeakScanPoint", current(&C::CurPeakScanPoint), true},
        {"PeakingStartSize", current(&C::CurPeakingStartSize), false},
        {"PeakingStopSize", current(&C::CurPeakingStopSize), false},
        {"MinimumPeakToBackground", current(&C::CurMinimumPeakToBackground), false},
        {"MinimumPeakCount", current(&C::CurMinimumPeakCount), false},
        {"MaximumPeakAttempt", current(&C::CurMaximumPeakAttempt), true},
        {"WaveCountTime", current(&C::CurWaveCountTime), false},
        {"PeakCountTime", current(&C::CurPeakCountTime), false},
    };
    enum class Outcome { Refused, Default, Stored };
    const struct Stored {
        // Pasted into the UPDATE as it stands, so a text value carries its own SQL quotes.
        const char* sql;
        Outcome outcome;
        const char* shown;   // the value as the refusal names it
        const char* reason;  // before the column's name
        // Compared only for Stored rows. The motor checks also look at it, for -1 and 3, which is
        // why the other rows can leave it at 0.
        double value;        // taken as stored
    } values[] = {
        {"NULL", Outcome::Default, "", "", 0},
        {"'nan'", Outcome::Refused, "\"nan\"", "Data type conversion error in field ", 0},
        {"''", Outcome::Refused, "\"\"", "Data type conversion error in field ", 0},
        {"1e308", Outcome::Refused, "1E+308", "Overflow reading field ", 0},
        {"9e39", Outcome::Refused, "9E+39", "Overflow reading field ", 0},
        {"-1", Outcome::Stored, "", "", -1},
        // As an earlier version wrote a whole number: in floating point.
        {"3.0", Outcome::Stored, "", "", 3},
    };

    // Five spectrometers: motor 3 is one of them, -1 none.
    Settings.NumberOfTunableSpecs = 5;
    DataRun(2);  // the run holds it: loading the channel list reloads the run's options
    SetupLoad(Standard());
    SetupAddToDatabase(3);
    const std::string saved = Files.SetupDatabaseFile + ".saved";
    // The copy is the clean starting point: each case damages one column of the setup file, and
    // the next case begins from the copy again.
    std::filesystem::copy_file(Files.SetupDatabaseFile, saved);
    const std::string file = Files.SetupDatabaseFile;
    // The file has a single record, so refusals and log lines name record 1.
    const std::string record = "Record 1 of table Setup in " + file + " has ";
    for (const Column& c : columns) {
        for (const Stored& v : values) {
            SCOPED_TRACE(std::string(c.name) + " " + v.sql);
            std::filesystem::copy_file(saved, file, std::filesystem::copy_options::overwrite_existing);
            // A new empty sample for each case, so that a channel taken from an earlier case
            // cannot make this one pass.
            SampleRecord target;
            InitSample(target);
            SetupLoad(target);
            {
                // The inner block closes this connection before the list is read again.
                SQLite::Database raw(file, SQLite::OPEN_READWRITE);
                // The column name is quoted because "2d" starts with a digit and is no plain SQL
                // name. No WHERE is needed with one record in the table.
                raw.exec(std::string("UPDATE Setup SET \"") + c.name + "\" = " + v.sql);
            }
            // The list still holds the record as it was before the UPDATE; refreshing and moving
            // to it brings the changed value to the command.
            SetupDataRefresh();
            SetupDataMoveLast();
            // Taken after the loading above, which may itself change the parameters, and just
            // before the command whose effect is checked.
            const CurrentParameterArrays before = CurrentParameters;
            op().boxes.clear();
            Log.LogBuffer.clear();
            Log.WindowPending.clear();
            const bool motor = std::string_view(c.name) == "Motor";
            // A channel on a tunable spectrometer asks for the X-ray data files,
            // which this fixture has not: motor 3 is taken as any whole number is.
            if (motor && v.value == 3) continue;
            // A motor of -1 fits the column's type and so passes the reading, but it falls outside
            // 0 to 5 and is refused with a message of its own. The other columns take -1 as
            // stored.
            if (v.outcome == Outcome::Refused || (motor && v.value == -1)) {
                EXPECT_THROW(SetupNewElement(), Abort);
                ASSERT_EQ(op().boxes.size(), 1u);
                EXPECT_EQ(op().boxes[0].title, "SetupNewElement");
                EXPECT_EQ(op().boxes[0].text,
                          motor && v.value == -1
                              ? record + "Motor -1, which is no spectrometer of the instrument (must be between 0 and " +
                                    std::to_string(Settings.NumberOfTunableSpecs) + ")"
                              : record + c.name + " " + v.shown + ", which cannot be read: " + v.reason + c.name);
                EXPECT_EQ(Setups.SetupWorkingSample.ChannelCount, 0);
                EXPECT_EQ(CurrentParameters.CurPeakScanHiPeak, before.CurPeakScanHiPeak);
                continue;
            }
            EXPECT_NO_THROW(SetupNewElement());
            // An unexpected box is reported with its text, and the value checks are then skipped,
            // since there may be no new channel to look at.
            for (const auto& b : op().boxes) ADD_FAILURE() << b.title << ": " << b.text;
            if (!op().boxes.empty()) continue;
            // The command records which channel it filled, and the reader takes the value from
            // that index.
            const int ch = Setups.NewChannel;
            const double taken = c.taken(Setups.SetupWorkingSample, ch);
            // Logged text can be in any of these three places, so they are searched as one.
            const std::string log = op().logWindow + Log.WindowPending + Log.LogBuffer;
            if (v.outcome == Outcome::Default) {
                // The channel's default, as the channel list then settles it.
                EXPECT_NE(log.find(record + c.name + " Null; "), std::string::npos) << log;
                if (motor) {
                    // 0 is the lowest motor number the refusal message allows, so the default
                    // passes the same range check.
                    EXPECT_EQ(taken, 0);
                }
                continue;
            }
            // A value taken as stored is not worth a notice, so the column's name must not turn up
            // in the log.
            EXPECT_EQ(log.find(c.name), std::string::npos) << log;
            // A flag is stored as -1 for set.
            const bool flag = std::string_view(c.name) == "IntegratedIntensitiesUseIntegratedFlag";
            // A flag keeps only whether it is set, so both -1 and 3 come back as 1. The other
            // columns give the stored number itself.
            EXPECT_EQ(taken, flag ? (v.value != 0 ? 1 : 0) : v.value);
        }
    }
}

TEST_F(SetupRecordsTest, TheSearchFiltersByElementSymbolsOnly) {
    AddElementRecord("F", 46000.0);
    AddElementRecord("Fe", 46002.0);
    AddElementRecord("Fe", 46001.0);
    AddElementRecord("Si", 46003.0);
    AddElementRecord("", 46004.0);  // counted, never shown
    SetupLoad(Standard());
    // Five records are in the table and four are listed: the total counts the table, not the list.
    EXPECT_EQ(Setups.DataSetup.Records.size(), 4u);
    EXPECT_EQ(Setups.LabelTotalRecords, "Total Records =  5");

    // The steps run in order on the same list, and each starts from what the one before left.
    struct Step {
        const char* text;
        std::vector<double> dates;
    } steps[] = {{"F", {46000.0}},
                 {"Fe", {46001.0, 46002.0}},
                 {"X", {46001.0, 46002.0}},
                 {" fe", {46001.0, 46002.0}},
                 {"", {46000.0, 46001.0, 46002.0, 46003.0}}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.text);
        SetupSearch(step.text);
        std::vector<double> dates;
        for (const auto& r : Setups.DataSetup.Records) dates.push_back(r.Get("DateTime").Number());
        EXPECT_EQ(dates, step.dates);
    }
}

TEST_F(SetupRecordsTest, DeletingTheShownRecordLowersTheCount) {
    AddElementRecord("F", 46000.0);
    AddElementRecord("Si", 46001.0);
    SetupLoad(Standard());
    // Makes Si the shown record, so that F is the one left after the delete.
    SetupDataMoveLast();
    SetupDeleteRecord();
    SetupDataRefresh();
    EXPECT_EQ(Setups.LabelTotalRecords, "Total Records =  1");
    ASSERT_NE(Setups.DataSetup.Shown(), nullptr);
    EXPECT_EQ(Setups.DataSetup.Shown()->Get("Element").Text(), "F");
    SetupDeleteRecord();
    // No refresh is needed here: deleting the last remaining record leaves nothing shown at once.
    EXPECT_EQ(Setups.DataSetup.Shown(), nullptr);
    SetupDeleteRecord();  // nothing shown: nothing happens
    // The third delete does not push the count below zero.
    EXPECT_EQ(Setups.LabelTotalRecords, "Total Records =  0");
}

TEST_F(SetupRecordsTest, TheChannelListShowsAnalysedAndSpecifiedChannels) {
    SampleRecord s = Standard();
    s.Motor[1] = 3;
    const auto items = SetupLoadList(s);
    ASSERT_EQ(items.size(), 6u);
    // An analysed channel is listed with its line, spectrometer and crystal. A specified one, as
    // in the last item, has only its symbol and the note.
    EXPECT_EQ(items[0].Text, "Si ka Spectro  3 TAP1");
    // Items count from 0 and channels from 1, so an item carries its channel number with it.
    EXPECT_EQ(items[0].Channel, 1);
    EXPECT_EQ(items[5].Text, "Na    (specified)");

    // SetupLoadList works on the sample it is given, while SetupDeleteFromSample works on the one
    // in Setups.
    Setups.SetupWorkingSample = s;
    SetupDeleteFromSample(2);
    EXPECT_EQ(Setups.SetupWorkingSample.ChannelCount, 5);
    // Channel 2 was analysed, so both counts drop, 6 to 5 and 4 to 3. The later channels move down
    // by one, which brings Fe from 3 to 2.
    EXPECT_EQ(Setups.SetupWorkingSample.AnalyzedChannelCount, 3);
    EXPECT_EQ(Setups.SetupWorkingSample.Symbol[2], "Fe");
}

}  // namespace
}  // namespace tarvelin
