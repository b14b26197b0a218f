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
#include "acquisition/beam_current.h"
#include "acquisition/count_times.h"
#include "base/program_data.h"
#include "instrument/instrument_fixture.h"
#include "instrument/realtime_beam.h"
#include "instrument/realtime_contract.h"
#include "instrument/realtime.h"
#include "positions/digitize_image.h"
#include "setup/conditions.h"

namespace tarvelin {
namespace {

// What one owner of a quantity makes of a value typed, read, loaded or sent
// as the given text: true when it takes it.
using Owner = std::function<bool(const std::string& text)>;

// Where a value comes from or goes: each has its own range.
enum class Source { Typed, Sent, Read, Stored };
const char* SourceName(Source s) {
    switch (s) {
        case Source::Typed: return "typed";
        case Source::Sent: return "sent";
        case Source::Read: return "read";
        default: return "stored";
    }
}

struct OwnerCase {
    const char* quantity;
    Source source;
    const char* owner;
    // The range the owner takes, written out rather than taken from the
    // table, so that a range narrowed or widened by mistake shows here; a
    // step beyond each end that a single still tells from it, or 0 where
    // the owner takes anything beyond that end.
    double low, high, step;
    Owner takes;
    double highStep = -1;  // the step beyond the high end where it differs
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
    bool ConditionsDialog(ShownNumber ConditionControls::*box, const std::string& text) {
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
    bool ColumnFile(int field, ShownNumber ConditionControls::*box, const std::string& text) {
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

    bool ImageWindow(ShownNumber ImageFields::*box, const std::string& text) {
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
    test::Restore<ProgramDataState> data_{ProgramData};
};

// The plain text of a number, as the operator or a file writes it.
std::string Text(double v) { return StrPlain(v); }

TEST_F(QuantityOwnersTest, EveryOwnerTakesBothEndsOfItsSourcesRangeAndRefusesBeyondThem) {
    UseRecorder(6);  // an interface with a magnification to set
    using CC = ConditionControls;
    using PS = ProgramSettings;
    using S = Source;
    const auto reading = [](const ReadingRange& r) {
        return [&r](const std::string& text) { return r.Holds(static_cast<float>(Val(text))); };
    };
    const auto deadTimeReading = [](const std::string& text) {
        return kPHADeadTimeReading.Holds(static_cast<float>(Val(text)) / 1000000.0f);
    };
    const auto magnificationSetter = [&](const std::string& t) {
        return Accepted([&] { RealTimeSetMagnification(static_cast<float>(Val(t))); });
    };
    const auto nominal = [&](const std::string& t) {
        ProgramData.FaradayCurrentUnits = "nA";
        return Accepted([&] { AcquireTakeNominal("AcquireDoNominal", "measured", static_cast<float>(Val(t))); });
    };
    const std::vector<OwnerCase> owners = {
        {"Takeoff", S::Typed, "conditions dialog", 1, 90, 0.01, [&](auto t) { return ConditionsDialog(&CC::TextTakeOff, t); }},
        {"Takeoff", S::Sent, "settings file", 1, 90, 0.01, [&](auto t) { return SettingsFile("Takeoff", &PS::DefaultTakeOff, t); }},
        {"Takeoff", S::Sent, "COLUMN.DAT", 1, 90, 0.01, [&](auto t) { return ColumnFile(0, &CC::TextTakeOff, t); }},
        {"Takeoff", S::Sent, "RealTimeSetConditions", 1, 90, 0.01, [&](auto t) { return Setter(0, t); }},
        {"Takeoff", S::Read, "reading", 0, 90, 0.01, reading(kTakeoffReading)},
        {"Takeoff", S::Stored, "position sample row", 0, 90, 0.01, [&](auto t) { return PositionRow("TakeOffs", t); }},

        {"Kilovolts", S::Typed, "conditions dialog", 1, 100, 0.01, [&](auto t) { return ConditionsDialog(&CC::TextKiloVolts, t); }},
        {"Kilovolts", S::Typed, "image window", 1, 100, 0.01, [&](auto t) { return ImageWindow(&ImageFields::Kilovolts, t); }},
        {"Kilovolts", S::Sent, "settings file", 1, 100, 0.01, [&](auto t) { return SettingsFile("KiloVolts", &PS::DefaultKiloVolts, t); }},
        {"Kilovolts", S::Sent, "COLUMN.DAT", 1, 100, 0.01, [&](auto t) { return ColumnFile(1, &CC::TextKiloVolts, t); }},
        {"Kilovolts", S::Sent, "RealTimeSetConditions", 1, 100, 0.01, [&](auto t) { return Setter(1, t); }},
        {"Kilovolts", S::Read, "reading", 0, 100, 0.01, reading(kKilovoltReading)},
        {"Kilovolts", S::Stored, "position sample row", 0, 100, 0.01, [&](auto t) { return PositionRow("KiloVolts", t); }},

        {"Beam current", S::Typed, "conditions dialog", 0.1, 1000, 0.01, [&](auto t) { return ConditionsDialog(&CC::TextBeamCurrent, t); }},
        {"Beam current", S::Sent, "settings file", 0.1, 1000, 0.01, [&](auto t) { return SettingsFile("BeamCurrent", &PS::DefaultBeamCurrent, t); }},
        {"Beam current", S::Sent, "COLUMN.DAT", 0.1, 1000, 0.01, [&](auto t) { return ColumnFile(2, &CC::TextBeamCurrent, t); }},
        {"Beam current", S::Sent, "RealTimeSetConditions", 0.1, 1000, 0.01, [&](auto t) { return Setter(2, t); }},
        {"Beam current", S::Read, "reading", 0, 10000, 0.01, reading(kBeamCurrentReading)},
        {"Beam current", S::Read, "measured nominal beam", 0, 10000, 0.01, nominal},
        {"Beam current", S::Stored, "position sample row", 0, 10000, 0.01, [&](auto t) { return PositionRow("BeamCurrents", t); }},

        {"Beam size", S::Typed, "conditions dialog", 0, 500, 0.01, [&](auto t) { return ConditionsDialog(&CC::TextBeamSize, t); }},
        {"Beam size", S::Sent, "settings file", 0, 500, 0.01, [&](auto t) { return SettingsFile("BeamSize", &PS::DefaultBeamSize, t); }},
        {"Beam size", S::Sent, "COLUMN.DAT", 0, 500, 0.01, [&](auto t) { return ColumnFile(3, &CC::TextBeamSize, t); }},
        {"Beam size", S::Sent, "RealTimeSetConditions", 0, 500, 0.01, [&](auto t) { return Setter(3, t); }},
        {"Beam size", S::Read, "reading", 0, 500, 0.01, reading(kBeamSizeReading)},
        {"Beam size", S::Stored, "position sample row", 0, 500, 0.01, [&](auto t) { return PositionRow("BeamSizes", t); }},

        {"Magnification", S::Typed, "image window", 10, 100000, 0.5, [&](auto t) { return ImageWindow(&ImageFields::Magnification, t); }},
        {"Magnification", S::Sent, "settings file", 10, 100000, 0.5, [&](auto t) { return SettingsFile("Magnification", &PS::DefaultMagnification, t); }},
        {"Magnification", S::Sent, "RealTimeSetMagnification", 10, 100000, 0.5, magnificationSetter},
        {"Magnification", S::Read, "reading", 1, 1000000, 0.5, reading(kMagnificationReading)},
        // Any single not below 0: no end above.
        {"Magnification", S::Stored, "position sample row", 0, 1e38, 0.01, [&](auto t) { return PositionRow("Magnification", t); }, 0},

        {"PHA baseline", S::Sent, "RealTimeSetPHAParameters", 0, 15, 0.01, [&](auto t) { return PHASetter(0, t); }},
        {"PHA baseline", S::Read, "reading", 0, 15, 0.01, reading(kPHABaselineReading)},
        {"PHA window", S::Sent, "RealTimeSetPHAParameters", 0, 15, 0.01, [&](auto t) { return PHASetter(1, t); }},
        {"PHA window", S::Read, "reading", 0, 15, 0.01, reading(kPHAWindowReading)},
        {"PHA gain", S::Sent, "RealTimeSetPHAParameters", 0, 1000, 0.01, [&](auto t) { return PHASetter(2, t); }},
        {"PHA gain", S::Read, "reading", 0, 1000, 0.01, reading(kPHAGainReading)},
        {"PHA bias", S::Sent, "RealTimeSetPHAParameters", 0, 2000, 0.01, [&](auto t) { return PHASetter(3, t); }},
        {"PHA bias", S::Read, "reading", 0, 2000, 0.01, reading(kPHABiasReading)},
        {"Dead time", S::Sent, "RealTimeSetPHAParameters", 0, 99, 0.01, [&](auto t) { return PHASetter(4, t); }},
        {"Dead time", S::Read, "reading", 0, 99, 0.01, deadTimeReading},
    };
    for (const OwnerCase& o : owners) {
        SCOPED_TRACE(std::string(o.quantity) + ", " + SourceName(o.source) + ": " + o.owner);
        EXPECT_TRUE(o.takes(Text(o.low))) << Text(o.low);
        EXPECT_TRUE(o.takes(Text(o.high))) << Text(o.high);
        EXPECT_FALSE(o.takes(Text(o.low - o.step))) << Text(o.low - o.step);
        const double highStep = o.highStep < 0 ? o.step : o.highStep;
        if (highStep > 0) {
            EXPECT_FALSE(o.takes(Text(o.high + highStep))) << Text(o.high + highStep);
        }
    }
}

// A value beyond what the program sends but within what an instrument
// reports or an earlier version stored is taken where it is read or loaded,
// and refused only where it would be sent.
TEST_F(QuantityOwnersTest, AValueBeyondTheSendingRangeIsTakenWhereReadAndRefusedWhereSent) {
    UseRecorder(6);
    struct Case {
        const char* what;
        std::string value;
        Owner read;   // where it is read or loaded: taken
        Owner sent;   // where it is sent: refused
    };
    const auto magnificationSetter = [&](const std::string& t) {
        return Accepted([&] { RealTimeSetMagnification(static_cast<float>(Val(t))); });
    };
    const auto readMagnification = [](const std::string& t) {
        return kMagnificationReading.Holds(static_cast<float>(Val(t)));
    };
    const auto nominal = [&](const std::string& t) {
        ProgramData.FaradayCurrentUnits = "nA";
        return Accepted([&] { AcquireTakeNominal("AcquireDoNominal", "measured", static_cast<float>(Val(t))); });
    };
    const Case cases[] = {
        {"a field-emission magnification read", "150000", readMagnification, magnificationSetter},
        {"a field-emission magnification read", "300000", readMagnification, magnificationSetter},
        {"a magnification stored with a sample", "150000", [&](auto t) { return PositionRow("Magnification", t); },
         magnificationSetter},
        {"a magnification stored with a sample", "5", [&](auto t) { return PositionRow("Magnification", t); },
         magnificationSetter},
        {"a beam the conditions dialog once took", "0.05", [&](auto t) { return PositionRow("BeamCurrents", t); },
         [&](auto t) { return Setter(2, t); }},
        {"a measured nominal beam above the set point", "1003", nominal, [&](auto t) { return Setter(2, t); }},
        {"a beam read", "1003", [](auto t) { return kBeamCurrentReading.Holds(static_cast<float>(Val(t))); },
         [&](auto t) { return Setter(2, t); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " " + c.value);
        EXPECT_TRUE(c.read(c.value));
        EXPECT_FALSE(c.sent(c.value));
    }
    // The measured nominal beam is kept as measured.
    EXPECT_FLOAT_EQ(ProgramData.NominalBeam, 1003);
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


// The count time of each interface: the Count Times editor takes what the
// start of a count takes (the unknown's time times its count factor within
// the interface's limits), the limit itself included, and refuses what the
// start refuses, naming the box, the limit and the factor.
TEST_F(QuantityOwnersTest, TheCountTimesEditorRefusesWhatTheStartRefusesForEachInterface) {
    struct Interface {
        std::int16_t type;
        double least, most;
    };
    const Interface interfaces[] = {{0, 0.01, 1000000}, {3, 0.01, 4294}, {4, 0.1, 1000000},
                                    {7, 0.01, 100000},  {8, 0.1, 600}};
    test::Restore<CountTimesEditor> editor{CountTimes};
    RunOptions.UseAlternatingOnAndOffPeakAcquisition = false;
    SampleRecord sample;
    sample.Types = 2;
    sample.AnalyzedChannelCount = 1;
    sample.Symbol[1] = "Fe";
    sample.Xray[1] = "ka";
    sample.Motor[1] = 2;
    // The dialog on Fe ka with `box` typed: taken when the row is written.
    const auto editorTakes = [&](int box, const std::string& time, const std::string& factor) {
        CountTimes.TimeSample = sample;
        CountTimes.Grid.assign(2, std::vector<std::string>(kCountTimeGridColumns, "1"));
        CountTimes.SelectedChannel = 1;
        CountTimes.CheckUpdateSelectedElements = false;
        // The row shown as the dialog shows it, its boxes enabled for the sample's type.
        GetTimSetTimLoad();
        CountTimes.Text = {"1", "1", "1", "100000", factor, "1", "1", "1"};
        CountTimes.Text[static_cast<std::size_t>(box)] = time;
        return Accepted([] { GetTimSetTimSave(); });
    };
    const auto startTakes = [&](float time) {
        return Accepted([&] { RealTimeStartCounts(2, time, 100000, 1, sample); });
    };
    for (const Interface& in : interfaces) {
        SCOPED_TRACE("interface " + std::to_string(in.type));
        UseRecorder(in.type);
        ProgramData.MinimumCountTime = static_cast<float>(in.least);
        ProgramData.MaximumCountTime = static_cast<float>(in.most);
        const std::string most = Text(in.most), limit = "(must be between " + Text(in.least) + " and " + most + ")";
        const struct Case {
            int box;
            std::string time, factor;
            bool taken;
            std::string refusal;
            std::int16_t types = 2;  // the Wave box is the dialog's on a wavescan only
        } cases[] = {
            {BoxOnTime, most, "1", true, ""},
            {BoxOnTime, Text(in.least), "1", true, ""},
            {BoxHiTime, Text(in.most / 4), "4", true, ""},
            {BoxOnTime, Text(in.most + 0.5), "1", false,
             "Fe ka On-Peak count time " + Text(in.most + 0.5) + " is out of range " + limit},
            {BoxLoTime, Text(in.least / 2), "1", false,
             "Fe ka Lo-Peak count time " + Text(in.least / 2) + " is out of range " + limit},
            {BoxOnTime, Text(in.most / 2), "3", false,
             "Fe ka On-Peak count time " + Text(in.most / 2) + " s times the Unknown count factor 3 is " +
                 Text(in.most / 2 * 3) + " s, more than the interface counts (at most " + most +
                 " s) when an unknown is acquired"},
            {BoxHiTime, Text(in.most / 4 + 1), "4", false,
             "Fe ka Hi-Peak count time " + Text(in.most / 4 + 1) + " s times the Unknown count factor 4 is " +
                 Text((in.most / 4 + 1) * 4) + " s, more than the interface counts (at most " + most +
                 " s) when an unknown is acquired"},
            {BoxWaveTime, Text(in.most + 0.5), "1", false,
             "Fe ka Wave count time " + Text(in.most + 0.5) + " is out of range " + limit, 3},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.time + " x " + c.factor);
            sample.Types = c.types;
            op().boxes.clear();
            EXPECT_EQ(editorTakes(c.box, c.time, c.factor), c.taken);
            if (!c.taken) {
                ASSERT_FALSE(op().boxes.empty());
                EXPECT_EQ(op().boxes.back().text, c.refusal);
            }
            const float counted = static_cast<float>(Val(c.time)) * static_cast<float>(Val(c.factor));
            EXPECT_EQ(startTakes(counted), c.taken) << "the start agrees";
            sample.Types = 2;
        }
        // A standard counts its tunable times alone, but the factor its closed
        // box carries is the one the unknowns after it count by.
        sample.Types = 1;
        EXPECT_TRUE(editorTakes(BoxOnTime, most, "1"));
        EXPECT_FALSE(editorTakes(BoxOnTime, most, "3"));
        sample.Types = 2;
        // Alternating on- and off-peak counts, an unknown counts each time alone.
        RunOptions.UseAlternatingOnAndOffPeakAcquisition = true;
        EXPECT_TRUE(editorTakes(BoxOnTime, most, "3"));
        sample.Types = 1;
        EXPECT_TRUE(editorTakes(BoxOnTime, most, "3"));
        sample.Types = 2;
        RunOptions.UseAlternatingOnAndOffPeakAcquisition = false;
    }
}

}  // namespace
}  // namespace tarvelin
