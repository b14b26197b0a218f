// The empirical factors, the dead-time update and the digitized points of a run.

#include <gtest/gtest.h>

#include "base/errors.h"
#include "base/operator.h"
#include "database/digitized_points.h"
#include "database/empirical_factors.h"
#include "database/transactions.h"
#include "run_fixture.h"

namespace tarvelin {
namespace {

// The tests write the global tables directly and add raw rows to the run file, so a load can be
// checked without a prior save and a save by counting or reading rows.
class RunStoresTest : public test::RunTest {
protected:
    // Fills slot i alone and leaves the others as they are, so a test can leave gaps between
    // entries. Emitter and value together decide whether a slot counts as used.
    static void SetMAC(int i, int emitter, int xray, int absorber, float value, const char* comment = "") {
        auto& e = EmpValues;
        e.EmpMACEmitters[i] = static_cast<std::int16_t>(emitter);
        e.EmpMACXrays[i] = static_cast<std::int16_t>(xray);
        e.EmpMACAbsorbers[i] = static_cast<std::int16_t>(absorber);
        e.EmpMACValues[i] = value;
        e.EmpMACStrings[i] = comment;
    }
    // Type 1 rows belong to the MAC kind and type 2 rows to the APF kind. Only type, emitter and
    // value vary, as the tests tell rows apart by those.
    static void AddEmpirical(int type, int emitter, float value) {
        AddRow("Empirical", {{"EmpType", type},
                             {"EmpEmitter", emitter},
                             {"EmpXray", 1},
                             {"EmpAbsorber", 8},
                             {"EmpValue", value},
                             {"EmpString", Value()}});
    }
    // An Element row of sample row `row`.
    static void AddChannel(int row, int motor, const char* symbol, const char* xray, float deadTime) {
        AddRow("Element", {{"ElementToRow", row},
                           {"Motor", motor},
                           {"Symbol", symbol},
                           {"Xray", xray},
                           {"DeadTime", deadTime}});
    }
    // Sorting by rowid gives the values in the order of the AddChannel calls, so position n of the
    // result is the nth channel added.
    static std::vector<float> DeadTimes() {
        std::vector<float> out;
        Database db = OpenFile(false);
        for (Recordset rs = db.Select("SELECT * FROM Element ORDER BY rowid"); !rs.Eof(); rs.MoveNext())
            out.push_back(rs.Single("DeadTime"));
        return out;
    }
};

// ---------------------------------------------------------------- empirical factors

TEST_F(RunStoresTest, EntriesInUseAreStoredAndReloadPacked) {
    // The 60 characters are longer than the stored text may be: 48 of them come back below.
    SetMAC(2, 14, 1, 8, 1234.5f, std::string(60, 'x').c_str());
    SetMAC(3, 26, 1, 8, 0);  // a value of 0: not in use
    SetMAC(5, 12, 1, 14, 987);
    EmpValues.EmpAPFEmitters[1] = 5;  // the other kind is not touched
    DataMACAPF(2, EmpiricalKind::MAC);
    EXPECT_EQ(Rows("Empirical"), 2);

    // The table is emptied and a leftover planted in slot 7, so whatever is found afterwards came
    // from the file, and the load must also clear slots it does not fill.
    EmpValues = {};
    SetMAC(7, 1, 1, 1, 1);
    DataMACAPF(1, EmpiricalKind::MAC);
    const auto& e = EmpValues;
    // Slots 2 and 5 were saved and return as 1 and 2. The gap is closed, so a slot number does not
    // survive a save and a load.
    EXPECT_EQ(e.EmpMACEmitters[1], 14);
    EXPECT_EQ(e.EmpMACValues[1], 1234.5f);
    EXPECT_EQ(e.EmpMACStrings[1], std::string(48, 'x'));
    EXPECT_EQ(e.EmpMACEmitters[2], 12);
    EXPECT_EQ(e.EmpMACAbsorbers[2], 14);
    EXPECT_EQ(e.EmpMACEmitters[3], 0);
    EXPECT_EQ(e.EmpMACEmitters[7], 0);
    EXPECT_EQ(e.EmpAPFEmitters[1], 0);
    EXPECT_TRUE(op().boxes.empty());
}

TEST_F(RunStoresTest, EachKindKeepsToItsOwnRows) {
    for (int i = 1; i <= 25; ++i) AddEmpirical(1, i, static_cast<float>(i));
    AddEmpirical(2, 40, 2.5f);
    DataMACAPF(1, EmpiricalKind::MAC);  // the first 20 of 25, without a message
    EXPECT_EQ(EmpValues.EmpMACEmitters[20], 20);
    DataMACAPF(1, EmpiricalKind::APF);
    EXPECT_EQ(EmpValues.EmpAPFEmitters[1], 40);
    EXPECT_EQ(EmpValues.EmpAPFValues[1], 2.5f);

    // Changing the value shows that a save replaces its own kind's row: 25 MAC rows plus 1 APF row
    // stay 26, where appending would give 27.
    EmpValues.EmpAPFValues[1] = 3.5f;
    DataMACAPF(2, EmpiricalKind::APF);
    EXPECT_EQ(Rows("Empirical"), 26);
    // Clearing the emitters is enough to put the entries out of use, although their values are
    // still set. The save then deletes the 25 MAC rows and adds none, which leaves the APF row.
    EmpValues.EmpMACEmitters.fill(0);
    DataMACAPF(2, EmpiricalKind::MAC);
    EXPECT_EQ(Rows("Empirical"), 1);
    EXPECT_TRUE(op().boxes.empty());
}

TEST_F(RunStoresTest, EmpiricalFactorsNeedARunName) {
    // With no run name the call must stop with its own message before it tries to open a file.
    Files.RunFileName.clear();
    EXPECT_THROW(DataMACAPF(1, EmpiricalKind::MAC), Abort);
    EXPECT_EQ(op().boxes.back().title, "DataMACAPF");
    EXPECT_EQ(op().boxes.back().text, "Tarvelin data file name is blank");
}

// ---------------------------------------------------------------- dead times

TEST_F(RunStoresTest, ADeadTimeReachesOneSpectrometersChannelsOfOneSample) {
    // Scalers count the fixed spectrometers first, so with 3 of them scaler 5 is tunable
    // spectrometer 5 - 3 = 2, while scaler 1 is still a fixed one.
    Settings.NumberOfFixedSpecs = 3;
    Tables.FixedSpecElements[1] = "O'";  // a quote is data, not SQL
    Tables.FixedSpecXrays[1] = "ka";
    // Each list gives the dead times expected for the six channels below, in the order they are
    // added; 9 marks a channel that was updated.
    const struct {
        int scaler;
        std::vector<float> deadTimes;
    } cases[] = {
        {5, {1, 9, 1, 1, 1, 9}},  // tunable spectrometer 2, rows of sample 4 only
        {1, {1, 1, 9, 1, 1, 1}},  // fixed spectrometer 1: motor 0, its element and line
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scaler);
        // Each case gets its own file, so the 9s written for scaler 5 cannot show up in the result
        // for scaler 1.
        OpenRun(ProgramData.ProgramVersion, "S" + std::to_string(c.scaler) + ".MDB");
        AddChannel(4, 1, "Si", "ka", 1);
        AddChannel(4, 2, "Fe", "ka", 1);
        // This row differs from the configured O' ka only in case and must still match. The next
        // one has the right element but another line, and must not.
        AddChannel(4, 0, "o'", "KA", 1);
        AddChannel(4, 0, "O'", "kb", 1);
        // Same motor and element as the second channel but in sample row 5, so it shows that the
        // update is limited to the sample asked for.
        AddChannel(5, 2, "Fe", "ka", 1);
        AddChannel(4, 2, "Mn", "ka", 1);
        DataUpdateDeadTime(4, static_cast<std::int16_t>(c.scaler), 9);
        EXPECT_EQ(DeadTimes(), c.deadTimes);
    }
    EXPECT_TRUE(op().boxes.empty());
    EXPECT_EQ(Transactions.TransactionPendingFlag, 0);
}

// ---------------------------------------------------------------- digitized points

class DigitizedTest : public RunStoresTest {
protected:
    // Sample row 3 is put both in the file and in the index in memory. Row 2 is given no Sample
    // row, which a later test uses as its missing sample.
    void SetUp() override {
        RunStoresTest::SetUp();
        AddRow("Sample", {{"RowOrder", 3}, {"Numbers", 12}, {"Types", 2}});
        SampleIndex.NumberOfSamples = 3;
        SampleIndex.SampleNumbers[3] = 12;
        SampleIndex.SampleTypes[3] = 2;
        SampleIndex.SampleNames[3] = "Basalt";
        SampleIndex.SampleDeletedFlags[3] = false;
    }
    // Point i is (10i, -10i, 0.5i, 0), so swapped axes or a changed order would show. The lists
    // start at 0, so point 1 is X[0].
    static DigitizedPoints Points(int count) {
        DigitizedPoints p;
        p.Count = static_cast<std::int16_t>(count);
        for (int i = 1; i <= count; ++i) {
            p.X.push_back(10.0f * i);
            p.Y.push_back(-10.0f * i);
            p.Z.push_back(0.5f * i);
            p.W.push_back(0);
        }
        return p;
    }
};

TEST_F(DigitizedTest, PointsRoundTripInTheirOrder) {
    DigitizedPoints saved = Points(3);
    DataDigitized(2, 3, saved);
    OpenFile(false).Execute("UPDATE Digitize SET DigitizeOrder = 4 - DigitizeOrder");  // stored out of order
    // X now equals Y at each point. The third point, saved as (30, -30, 1.5), has order 1 and
    // loads first as (-30, -30, 1.5).
    OpenFile(false).Execute("UPDATE Digitize SET StageX = -StageX");
    DigitizedPoints loaded;
    DataDigitized(1, 3, loaded);
    EXPECT_EQ(loaded.Count, 3);
    EXPECT_EQ(loaded.X, (std::vector<float>{-30, -20, -10}));
    EXPECT_EQ(loaded.Y, (std::vector<float>{-30, -20, -10}));
    EXPECT_EQ(loaded.Z, (std::vector<float>{1.5f, 1, 0.5f}));
    EXPECT_TRUE(op().boxes.empty());
}

TEST_F(DigitizedTest, ASampleWithoutPointsLoadsNoneAndKeepsTheLists) {
    DigitizedPoints points = Points(2);
    DataDigitized(1, 3, points);
    // Only Count says how many points are valid. After an empty load the lists still have their
    // two old entries, so a caller must not go by their size.
    EXPECT_EQ(points.Count, 0);
    EXPECT_EQ(points.X.size(), 2u);

    DigitizedPoints none;
    DataDigitized(2, 3, none);
    EXPECT_EQ(Rows("Digitize"), 0);
    EXPECT_TRUE(op().boxes.empty());
}

TEST_F(DigitizedTest, PointsAreNeverReplacedNorStoredForAMissingSample) {
    DigitizedPoints points = Points(2);
    DataDigitized(2, 3, points);
    // A second save for the same sample is refused, not merged or overwritten.
    EXPECT_THROW(DataDigitized(2, 3, points), Abort);
    EXPECT_EQ(op().boxes.back().title, "DataDigitized");
    EXPECT_EQ(op().boxes.back().text, "Digitized data already exists for sample Un   12  Basalt in " + Files.RunFileName);
    // The index has no name for row 2, which is why the message below has two blanks in a row
    // after "Sample".
    EXPECT_THROW(DataDigitized(2, 2, points), Abort);
    EXPECT_EQ(op().boxes.back().text, "Sample  is not found in " + Files.RunFileName);
    EXPECT_EQ(Rows("Digitize"), 2);
    EXPECT_EQ(Transactions.TransactionPendingFlag, 0);
}

TEST_F(DigitizedTest, AnOrderBeyondTheCountFailsAndChangesNothing) {
    // One row with order 2: the sample has a single point, so the only valid order is 1 and this
    // one falls outside the lists.
    AddRow("Digitize", {{"DigitizeToRow", 3}, {"DigitizeOrder", 2}, {"StageX", 1.0f}, {"StageY", 1.0f},
                        {"StageZ", 1.0f}, {"StageW", 1.0f}});
    DigitizedPoints points = Points(3);
    EXPECT_THROW(DataDigitized(1, 3, points), Abort);
    EXPECT_EQ(op().boxes.back().title, "DataDigitized");
    EXPECT_EQ(op().boxes.back().text, "Subscript out of range");
    // The caller's three points must come through the failed load as they were, count and lists
    // alike.
    EXPECT_EQ(points.Count, 3);
    EXPECT_EQ(points.X.size(), 3u);
}

}  // namespace
}  // namespace tarvelin
