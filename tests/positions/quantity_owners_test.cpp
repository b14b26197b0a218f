// One range per quantity, shared by everything that holds it: the value at
// each end of a quantity's range is taken by every box, file reader, reading
// check and setter of that quantity, and the value just beyond is refused by
// each of them that checks, so that no value one of them takes is refused by
// another that later reads or sends it.

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/files.h"
#include "base/quantity_ranges.h"
#include "base/settings_reader.h"
#include "base/text.h"
#include "database/engine.h"
#include "database/position_database.h"
#include "instrument/instrument_fixture.h"
#include "instrument/realtime_beam.h"
#include "instrument/realtime_contract.h"
#include "positions/digitize_image.h"
#include "setup/conditions.h"

namespace tarvelin {
namespace {

// What one owner of a quantity makes of a value typed, read or sent as the
// given text: true when it takes it.
using Owner = std::function<bool(const std::string& text)>;

struct OwnerCase {
    const char* quantity;
    const char* owner;
    bool checks;  // refuses a value beyond the range (a reading range may be wider)
    Owner takes;
};

class QuantityOwnersTest : public test::InstrumentTest {
protected:
    void SetUp() override {
        InstrumentTest::SetUp();
        std::filesystem::create_directory(folder() + "UserData");
        Settings.ColumnConditionPresent = true;
        Settings.SX50PreAcquireString = "";
        Settings.MagnificationPresent = true;
        RunOptions.UseAutomatedPHAControlFlag = true;
        Settings.PHAHardwarePresent = false;
    }

    // The defaults conditions dialog with one box typed, the others holding
    // the shipped defaults.
    bool ConditionsDialog(std::string ConditionControls::*box, const std::string& text) {
        ConditionControls& c = DefaultConditions;
        c.TextTakeOff = "40";
        c.TextKiloVolts = "15";
        c.TextBeamCurrent = "30";
        c.TextBeamSize = "2";
        c.OptionColumnConditionMethod = 0;
        c.TextColumnConditionString = "";
        c.*box = text;
        return Accepted([] { CondSave(); });
    }

    // A settings file giving the key of section General; taken when it is
    // read without a box and stored as written.
    bool SettingsFile(const std::string& key, float ProgramSettings::*setting, const std::string& text) {
        const ProgramSettings kept = Settings;
        WriteFile("TARVELIN.INI", "[General]\r\n" + key + "=" + text + "\r\n");
        const std::size_t boxes = op().boxes.size();
        bool taken = false;
        try {
            InitINI();
            taken = op().boxes.size() == boxes && Settings.*setting == static_cast<float>(Val(text));
        } catch (const Abort&) {
        }
        Settings = kept;
        return taken;
    }

    // A record of COLUMN.DAT holding the value in one field; taken when the
    // lookup of its name fills the dialog's box with it.
    bool ColumnFile(int field, std::string ConditionControls::*box, const std::string& text) {
        std::string values[4] = {"40", "15", "30", "2"};
        values[field] = text;
        auto pad = [](std::string s, std::size_t n) {
            s.resize(n, ' ');
            return s;
        };
        WriteFile("COLUMN.DAT",
                  pad("EDGE" + std::to_string(++records_), 12) + pad(values[0], 8) + pad(values[1], 8) +
                      pad(values[2], 8) + pad(values[3], 8) + "\r\n");
        DefaultConditions = {};
        const std::size_t boxes = op().boxes.size();
        CondLoadColumn("EDGE" + std::to_string(records_));
        return op().boxes.size() == boxes && DefaultConditions.*box == text;
    }

    // A position sample row holding the value, as a single, in the field.
    bool PositionRow(const std::string& field, const std::string& text) {
        const std::string path = folder() + "rows" + std::to_string(++records_) + ".db";
        Database db = Database::Create(path);
        db.Sql().exec("CREATE TABLE Sample (" + field + " REAL)");
        db.Execute("INSERT INTO Sample VALUES (?)", {Value(static_cast<double>(static_cast<float>(Val(text))))});
        Recordset rs = db.Select("SELECT * FROM Sample");
        return PositionSampleRowFault(rs, {}).empty();
    }

    // The conditions sent to the instrument with one of them changed.
    bool Setter(int which, const std::string& text) {
        float v[4] = {40, 15, 30, 2};
        v[which] = static_cast<float>(Val(text));
        return Accepted([&] { RealTimeSetConditions(v[0], v[1], v[2], v[3], 0, ""); });
    }

    // A PHA setting sent with one item changed; the dead time is typed in
    // microseconds and sent in seconds as the editors keep it.
    bool PHASetter(int which, const std::string& text) {
        float v[5] = {1, 8, 64, 1700, 3};
        v[which] = static_cast<float>(Val(text));
        return Accepted([&] { RealTimeSetPHAParameters(2, v[0], v[1], v[2], v[3], 0, v[4] / 1000000.0f); });
    }

    bool ImageWindow(std::string ImageFields::*box, const std::string& text) {
        ImageFields f;
        f.Averages = "10";
        f.Magnification = "400";
        f.Kilovolts = "15";
        f.NumberOfPoints = "10";
        f.*box = text;
        return Accepted([&] { DigitizeImageSave(f); });
    }

    static bool Accepted(const std::function<void()>& body) {
        try {
            body();
            return true;
        } catch (const Abort&) {
            return false;
        }
    }

    int records_ = 0;

private:
    test::Restore<ProgramSettings> settings_{Settings};
    test::Restore<RunOptionSet> options_{RunOptions};
    test::Restore<ConditionControls> defaults_{DefaultConditions};
    test::Restore<DemoConditionFlags> force_{ConditionForce};
    test::Restore<ImageDigitizeState> image_{ImageDigitize};
};

// The plain text of a number, as the operator or a file writes it.
std::string Text(double v) { return StrPlain(v); }

TEST_F(QuantityOwnersTest, EveryOwnerTakesBothEndsOfTheOneRangeAndRefusesBeyondThem) {
    UseRecorder(6);  // an interface with a magnification to set
    using CC = ConditionControls;
    using PS = ProgramSettings;
    const auto reading = [](const ReadingRange& r) {
        return [&r](const std::string& text) { return r.Holds(static_cast<float>(Val(text))); };
    };
    const auto deadTimeReading = [](const std::string& text) {
        return kPHADeadTimeReading.Holds(static_cast<float>(Val(text)) / 1000000.0f);
    };
    const std::vector<OwnerCase> owners = {
        {"Takeoff", "conditions dialog", true, [&](auto t) { return ConditionsDialog(&CC::TextTakeOff, t); }},
        {"Takeoff", "settings file", true, [&](auto t) { return SettingsFile("Takeoff", &PS::DefaultTakeOff, t); }},
        {"Takeoff", "COLUMN.DAT", true, [&](auto t) { return ColumnFile(0, &CC::TextTakeOff, t); }},
        {"Takeoff", "position sample row", true, [&](auto t) { return PositionRow("TakeOffs", t); }},
        {"Takeoff", "reading", false, reading(kTakeoffReading)},
        {"Takeoff", "RealTimeSetConditions", true, [&](auto t) { return Setter(0, t); }},

        {"Kilovolts", "conditions dialog", true, [&](auto t) { return ConditionsDialog(&CC::TextKiloVolts, t); }},
        {"Kilovolts", "settings file", true,
         [&](auto t) { return SettingsFile("KiloVolts", &PS::DefaultKiloVolts, t); }},
        {"Kilovolts", "COLUMN.DAT", true, [&](auto t) { return ColumnFile(1, &CC::TextKiloVolts, t); }},
        {"Kilovolts", "position sample row", true, [&](auto t) { return PositionRow("KiloVolts", t); }},
        {"Kilovolts", "image window", true, [&](auto t) { return ImageWindow(&ImageFields::Kilovolts, t); }},
        {"Kilovolts", "reading", false, reading(kKilovoltReading)},
        {"Kilovolts", "RealTimeSetConditions", true, [&](auto t) { return Setter(1, t); }},

        {"Beam current", "conditions dialog", true,
         [&](auto t) { return ConditionsDialog(&CC::TextBeamCurrent, t); }},
        {"Beam current", "settings file", true,
         [&](auto t) { return SettingsFile("BeamCurrent", &PS::DefaultBeamCurrent, t); }},
        {"Beam current", "COLUMN.DAT", true, [&](auto t) { return ColumnFile(2, &CC::TextBeamCurrent, t); }},
        {"Beam current", "position sample row", true, [&](auto t) { return PositionRow("BeamCurrents", t); }},
        {"Beam current", "reading", false, reading(kBeamCurrentReading)},
        {"Beam current", "RealTimeSetConditions", true, [&](auto t) { return Setter(2, t); }},

        {"Beam size", "conditions dialog", true, [&](auto t) { return ConditionsDialog(&CC::TextBeamSize, t); }},
        {"Beam size", "settings file", true, [&](auto t) { return SettingsFile("BeamSize", &PS::DefaultBeamSize, t); }},
        {"Beam size", "COLUMN.DAT", true, [&](auto t) { return ColumnFile(3, &CC::TextBeamSize, t); }},
        {"Beam size", "position sample row", true, [&](auto t) { return PositionRow("BeamSizes", t); }},
        {"Beam size", "reading", false, reading(kBeamSizeReading)},
        {"Beam size", "RealTimeSetConditions", true, [&](auto t) { return Setter(3, t); }},

        {"Magnification", "settings file", true,
         [&](auto t) { return SettingsFile("Magnification", &PS::DefaultMagnification, t); }},
        {"Magnification", "position sample row", true, [&](auto t) { return PositionRow("Magnification", t); }},
        {"Magnification", "image window", true,
         [&](auto t) { return ImageWindow(&ImageFields::Magnification, t); }},
        {"Magnification", "reading", true, reading(kMagnificationReading)},
        {"Magnification", "RealTimeSetMagnification", true,
         [&](auto t) { return Accepted([&] { RealTimeSetMagnification(static_cast<float>(Val(t))); }); }},

        {"PHA baseline", "reading", true, reading(kPHABaselineReading)},
        {"PHA baseline", "RealTimeSetPHAParameters", true, [&](auto t) { return PHASetter(0, t); }},
        {"PHA window", "reading", true, reading(kPHAWindowReading)},
        {"PHA window", "RealTimeSetPHAParameters", true, [&](auto t) { return PHASetter(1, t); }},
        {"PHA gain", "reading", true, reading(kPHAGainReading)},
        {"PHA gain", "RealTimeSetPHAParameters", true, [&](auto t) { return PHASetter(2, t); }},
        {"PHA bias", "reading", true, reading(kPHABiasReading)},
        {"PHA bias", "RealTimeSetPHAParameters", true, [&](auto t) { return PHASetter(3, t); }},
        {"Dead time", "reading", true, deadTimeReading},
        {"Dead time", "RealTimeSetPHAParameters", true, [&](auto t) { return PHASetter(4, t); }},
    };
    // The ends, written out rather than taken from the table, so that a
    // range narrowed or widened by mistake shows here; a step beyond each
    // that a single still tells from the end.
    struct Range {
        const char* quantity;
        double low, high, step;
    };
    const Range ranges[] = {
        {"Takeoff", 1, 90, 0.01},          {"Kilovolts", 1, 100, 0.01},   {"Beam current", 0.1, 1000, 0.01},
        {"Beam size", 0, 500, 0.01},       {"Magnification", 10, 100000, 0.5},
        {"PHA baseline", 0, 15, 0.01},     {"PHA window", 0, 15, 0.01},   {"PHA gain", 0, 1000, 0.01},
        {"PHA bias", 0, 2000, 0.01},       {"Dead time", 0, 99, 0.01},
    };
    for (const Range& r : ranges) {
        int owned = 0;
        for (const OwnerCase& o : owners) {
            if (std::string(o.quantity) != r.quantity) continue;
            ++owned;
            SCOPED_TRACE(std::string(r.quantity) + ", " + o.owner);
            EXPECT_TRUE(o.takes(Text(r.low))) << Text(r.low);
            EXPECT_TRUE(o.takes(Text(r.high))) << Text(r.high);
            if (!o.checks) continue;
            EXPECT_FALSE(o.takes(Text(r.low - r.step))) << Text(r.low - r.step);
            EXPECT_FALSE(o.takes(Text(r.high + r.step))) << Text(r.high + r.step);
        }
        EXPECT_GE(owned, 2) << r.quantity << " is held by more than one owner";
    }
}

// A beam current the conditions dialog takes is one every start can send: the
// value that once was logged and then made every start fail is refused where
// it is typed.
TEST_F(QuantityOwnersTest, ABeamCurrentNoStartCouldSendIsRefusedWhereItIsTyped) {
    UseRecorder(3);
    EXPECT_FALSE(ConditionsDialog(&ConditionControls::TextBeamCurrent, "0.05"));
    EXPECT_EQ(op().boxes.back().text, "Beam current 0.05 is out of range! (must be between 0.1 and 1000)");
    EXPECT_FALSE(Setter(2, "0.05"));
}

// The settings file's default voltage of a high-voltage column is one the
// conditions dialog saves again when only the beam changes.
TEST_F(QuantityOwnersTest, ASettingsFileVoltageIsSavedAgainByTheConditionsDialog) {
    WriteFile("TARVELIN.INI", "[General]\r\nKiloVolts=60\r\n");
    InitINI();
    ASSERT_FLOAT_EQ(Settings.DefaultKiloVolts, 60);
    UseRecorder(3);
    CondLoad(1);
    DefaultConditions.TextBeamCurrent = "50";
    CondSave();
    EXPECT_FLOAT_EQ(Settings.DefaultKiloVolts, 60);
    EXPECT_FLOAT_EQ(Settings.DefaultBeamCurrent, 50);
    EXPECT_NO_THROW(RealTimeSetConditions(Settings.DefaultTakeOff, Settings.DefaultKiloVolts,
                                          Settings.DefaultBeamCurrent, Settings.DefaultBeamSize, 0, ""));
}

// Where the beam is measured as an average of readings, the settings file
// holds the number of readings to what the Count Times window takes and the
// instrument can average: at least one.
TEST_F(QuantityOwnersTest, TheSettingsFileHoldsBeamAveragesToWhatCanBeAveraged) {
    struct Case {
        const char* value;
        bool taken;
    };
    const Case cases[] = {{"1", true}, {"1000", true}, {"0.1", false}, {"0.99", false}, {"1000.5", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        WriteFile("TARVELIN.INI", std::string("[Faraday]\r\nFaradayCountTime=") + c.value + "\r\n");
        const std::size_t boxes = op().boxes.size();
        InitINI();
        EXPECT_EQ(op().boxes.size() == boxes, c.taken);
        if (c.taken) EXPECT_FLOAT_EQ(Settings.FaradayCountTime, static_cast<float>(Val(c.value)));
        else EXPECT_EQ(op().boxes.back().text, "Faraday Count Time out of range in " + Files.ProgramIniFile);
    }
}

}  // namespace
}  // namespace tarvelin
