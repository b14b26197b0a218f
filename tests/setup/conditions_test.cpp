// The analytical and column conditions editors: the ranges and messages of
// their boxes, what a sample with data may still change, the Analyze
// window's command over selected samples, and the file of named conditions.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "acquisition/editor_run_fixture.h"
#include "base/errors.h"
#include "base/files.h"
#include "base/globals.h"
#include "base/sample_conditions.h"
#include "base/text.h"
#include "database/plain_sqlite.h"
#include "instrument/demo/demo.h"
#include "setup/conditions.h"
#include "support/comma_locale.h"
#include "support/typed_inputs.h"

namespace tarvelin {
namespace {

class ConditionsTest : public test::EditorRunTest {
protected:
    void SetUp() override {
        EditorRunTest::SetUp();
        Settings.ColumnConditionPresent = true;
        Settings.SX50PreAcquireString = "";
        Settings.SX50PostAcquireString = "";
    }
    // The defaults dialog with the four values and the condition name.
    static void Defaults(const std::string& name, const std::string& kv, const std::string& to = "40",
                         const std::string& bc = "20", const std::string& bs = "1") {
        ConditionControls& c = DefaultConditions;
        c.TextColumnConditionString = name;
        c.TextKiloVolts = kv;
        c.TextTakeOff = to;
        c.TextBeamCurrent = bc;
        c.TextBeamSize = bs;
        c.OptionColumnConditionMethod = 1;
    }
    static std::string Record(const std::string& name, const std::string& to, const std::string& kv,
                              const std::string& bc, const std::string& bs) {
        auto pad = [](std::string s, std::size_t n) {
            s.resize(n, ' ');
            return s;
        };
        return pad(name, 12) + pad(to, 8) + pad(kv, 8) + pad(bc, 8) + pad(bs, 8) + "\r\n";
    }

private:
    test::Restore<SampleConditionsEditor> sample_{SampleConditions};
    test::Restore<ConditionControls> defaults_{DefaultConditions};
    test::Restore<DemoConditionFlags> force_{ConditionForce};
    test::Restore<ProgramFlags> flags_{Flags};
};

TEST_F(ConditionsTest, EachBoxIsCheckedAgainstItsRange) {
    struct Case {
        const char *kv, *to, *bc, *bs;
        int method;
        const char* string;
        const char* refusal;  // nullptr: accepted
    };
    const Case cases[] = {
        // The ranges the instrument is sent the conditions in: 60 kV, the
        // default of a settings file, is saved again when only the beam
        // changes; 0.05 nA, which no start could send, is refused here.
        {"60", "40", "20", "1", 0, "", nullptr},
        {"100", "40", "20", "1", 0, "", nullptr},
        {"100.1", "40", "20", "1", 0, "", "100.1 kilovolts is out of range! (must be between 1 and 100)"},
        {"0.5", "40", "20", "1", 0, "", "0.5 kilovolts is out of range! (must be between 1 and 100)"},
        {"15", "91", "20", "1", 0, "", "91 takeoff is out of range! (must be between 1 and 90)"},
        {"15", "40", "0.1", "0", 0, "", nullptr},
        {"15", "40", "0.05", "1", 0, "", "Beam current 0.05 is out of range! (must be between 0.1 and 1000)"},
        {"15", "40", "1000", "500", 0, "", nullptr},
        {"15", "40", "20", "500.5", 0, "", "Beam size 500.5 is out of range! (must be between 0 and 500)"},
        {"15", "40", "20", "x", 0, "", "Beam Size x is not a number (must be between 0 and 500)"},
        {"15", "40", "20", "1", 1, "   ", "Column condition string is blank"},
        {"15", "40", "20", "1", 1, "HIGH", nullptr},
    };
    auto s = Sample(2, 2, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kv) + " " + c.bc + " " + c.bs);
        GetCondLoad(*s);
        SampleConditionsEditor& ed = SampleConditions;
        ed.TextKiloVolts = c.kv;
        ed.TextTakeOff = c.to;
        ed.TextBeamCurrent = c.bc;
        ed.TextBeamSize = c.bs;
        ed.OptionColumnConditionMethod = c.method;
        ed.TextColumnConditionString = c.string;
        op().boxes.clear();
        if (c.refusal) {
            EXPECT_THROW(GetCondSave(), Abort);
            ASSERT_EQ(op().boxes.size(), 1u);
            EXPECT_EQ(op().boxes[0].title, "GetCondSave");
            EXPECT_EQ(op().boxes[0].text, c.refusal);
        } else {
            EXPECT_NO_THROW(GetCondSave());
        }
    }
    // The defaults dialog: its own take-off message and title.
    CondLoad(1);
    Defaults("", "15", "0");
    DefaultConditions.OptionColumnConditionMethod = 0;
    // A refused OK changes none of the program's values.
    RunOptions.UpdateAlphaFactorsFlag = false;
    const bool forceSize = ConditionForce.ForceSizeFlag;
    DefaultConditions.CheckForceSize = !forceSize;
    op().boxes.clear();
    EXPECT_THROW(CondSave(), Abort);
    EXPECT_EQ(op().boxes.back().title, "CondSave");
    EXPECT_EQ(op().boxes.back().text, "0 takeOff is out of range! (must be between 1 and 90)");
    Defaults(" ", "15");
    EXPECT_THROW(CondSave(), Abort);
    EXPECT_EQ(op().boxes.back().text, "No column condition was specified");
    EXPECT_FALSE(RunOptions.UpdateAlphaFactorsFlag);
    EXPECT_EQ(ConditionForce.ForceSizeFlag, forceSize);
}

// Each box of both dialogs reads the whole text: what it cannot take is
// refused naming the box and its range, and neither the sample's result nor
// the run defaults take anything.
TEST_F(ConditionsTest, EveryBoxRefusesWhatItCannotTake) {
    auto s = Sample(2, 2, 0);
    const auto stored = [] {
        const SampleRecord& r = SampleConditions.CondSample2;
        return StrPlain(r.KiloVolts) + " " + StrPlain(r.TakeOffs) + " " + StrPlain(r.BeamCurrents) + " " +
               StrPlain(r.BeamSizes) + " | " + StrPlain(Settings.DefaultKiloVolts) + " " +
               StrPlain(Settings.DefaultTakeOff) + " " + StrPlain(Settings.DefaultBeamCurrent) + " " +
               StrPlain(Settings.DefaultBeamSize);
    };
    struct Box {
        test::TypedBoxRange box;
        ShownNumber ConditionControls::*text;
        float SampleRecord::*sample;
        float ProgramSettings::*setting;
    };
    const Box boxes[] = {
        {{"kilovolts", "between 1 and 100", 1, 100},
         &ConditionControls::TextKiloVolts,
         &SampleRecord::KiloVolts,
         &ProgramSettings::DefaultKiloVolts},
        {{"takeoff", "between 1 and 90", 1, 90},
         &ConditionControls::TextTakeOff,
         &SampleRecord::TakeOffs,
         &ProgramSettings::DefaultTakeOff},
        {{"beam current", "between 0.1 and 1000", 0.1, 1000},
         &ConditionControls::TextBeamCurrent,
         &SampleRecord::BeamCurrents,
         &ProgramSettings::DefaultBeamCurrent},
        {{"beam size", "between 0 and 500", 0, 500},
         &ConditionControls::TextBeamSize,
         &SampleRecord::BeamSizes,
         &ProgramSettings::DefaultBeamSize},
    };
    // Both dialogs, each filled with values it takes but the one box.
    for (const bool defaults : {false, true}) {
        for (const Box& b : boxes) {
            SCOPED_TRACE(b.box.name + (defaults ? " (defaults)" : ""));
            ConditionControls& c = defaults ? DefaultConditions : static_cast<ConditionControls&>(SampleConditions);
            test::ExpectTypedInputs(
                op(), b.box,
                {.type =
                     [&](const std::string& typed) {
                         if (defaults)
                             CondLoad(1);
                         else
                             GetCondLoad(*s);
                         c.TextKiloVolts = "15";
                         c.TextTakeOff = "40";
                         c.TextBeamCurrent = "20";
                         c.TextBeamSize = "1";
                         c.OptionColumnConditionMethod = 0;
                         c.TextColumnConditionString = "";
                         c.*b.text = typed;
                     },
                 .ok = [&] { defaults ? CondSave() : GetCondSave(); },
                 .stored = stored,
                 .value = [&] { return defaults ? Settings.*b.setting : SampleConditions.CondSample2.*b.sample; }});
        }
    }
}

// A column condition string goes to the instrument as one command line: a
// control character would split it, and a string longer than its field would
// be cut where it is kept. Both dialogs refuse either and store nothing.
TEST_F(ConditionsTest, AColumnConditionStringIsOneLineThatFitsItsField) {
    const std::string control = "Column condition string must not contain line breaks or other control characters";
    const std::string fits(64, 'C');
    const std::string longer = fits + "D";
    struct Case {
        std::string string;
        std::string refusal;  // empty: accepted
    };
    const Case cases[] = {
        {"HIGH\rBEAM OFF", control},
        {"HIGH\nBEAM OFF", control},
        {"HIGH\x1b[2J", control},
        {"HIGH\tCURRENT", control},
        {"HIGH\r", control},
        {longer, "Column condition string is 65 characters long (must be at most 64)"},
        {std::string(63, 'E') + "\xc3\xa9", ""},  // 64 characters, one of two bytes
        {fits, ""},
        {" 15KV 20NA ", ""},
    };
    auto s = Sample(2, 2, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.string);
        for (const bool defaults : {false, true}) {
            ConditionControls& box = defaults ? static_cast<ConditionControls&>(DefaultConditions) : SampleConditions;
            if (defaults) {
                CondLoad(1);
            } else {
                GetCondLoad(*s);
                SampleConditions.CondSample2.ColumnConditionStrings = "WAS";
            }
            Settings.ColumnConditionString = "WAS";
            box.OptionColumnConditionMethod = 1;
            box.TextColumnConditionString = c.string;
            op().boxes.clear();
            const auto save = [&] { defaults ? CondSave() : GetCondSave(); };
            const auto kept = [&] {
                return defaults ? Settings.ColumnConditionString : SampleConditions.CondSample2.ColumnConditionStrings;
            };
            if (c.refusal.empty()) {
                EXPECT_NO_THROW(save());
                EXPECT_EQ(kept(), Trim(c.string));
            } else {
                EXPECT_THROW(save(), Abort);
                ASSERT_EQ(op().boxes.size(), 1u);
                EXPECT_EQ(op().boxes[0].title, defaults ? "CondSave" : "GetCondSave");
                EXPECT_EQ(op().boxes[0].text, c.refusal);
                EXPECT_EQ(kept(), "WAS");
            }
        }
    }
}

// OK on either dialog with its boxes left alone keeps the conditions as
// stored, each a single that its seven shown digits do not give back; one
// box typed stores what was typed and its neighbours keep theirs.
TEST_F(ConditionsTest, BoxesLeftAloneKeepTheStoredConditions) {
    const float kv = std::nextafter(15.0f, 16.0f), to = std::nextafter(40.0f, 41.0f), bc = 123.456789f,
                bs = 0.123456789f;
    for (const float v : {kv, to, bc, bs})
        ASSERT_NE(static_cast<float>(Val(StrNoBlank(v))), v) << "a value its text gives back tells nothing";
    auto s = Sample(2, 2, 0);
    s->KiloVolts = kv;
    s->TakeOffs = to;
    s->BeamCurrents = bc;
    s->BeamSizes = bs;
    SampleConditionsToChannels(*s);
    const std::int16_t row = Store(*s);
    const auto dump = [] { return test::PlainSqlite(Files.RunFileName).Dump(); };
    const auto stored = [](const SampleRecord& r) {
        return std::vector<float>{r.KiloVolts, r.TakeOffs, r.BeamCurrents, r.BeamSizes,
                                  r.KiloVoltsArray[2], r.BeamSizeArray[1]};
    };
    SampleListBox list;
    list.AddItem("sample", row);
    list.Selected = {true};
    for (const char* typedKiloVolts : {"", "20"}) {
        SCOPED_TRACE(*typedKiloVolts ? "kilovolts typed" : "left alone");
        const std::string before = dump();
        GetCondAll(list, [&] {
            EXPECT_EQ(SampleConditions.TextKiloVolts, StrNoBlank(kv)) << "shown as before";
            if (*typedKiloVolts) SampleConditions.TextKiloVolts = typedKiloVolts;
            GetCondSave();
            return true;
        });
        const auto after = Load(row);
        if (*typedKiloVolts) {
            EXPECT_EQ(stored(*after), (std::vector<float>{20, to, bc, bs, 20, bs}));
        } else {
            EXPECT_EQ(dump(), before);
            EXPECT_EQ(stored(*after), stored(*s));
        }
    }
    // The run defaults.
    Settings.DefaultKiloVolts = kv;
    Settings.DefaultTakeOff = to;
    Settings.DefaultBeamCurrent = bc;
    Settings.DefaultBeamSize = bs;
    Settings.ColumnConditionString = "";
    const auto defaults = [] {
        return std::vector<float>{Settings.DefaultKiloVolts, Settings.DefaultTakeOff, Settings.DefaultBeamCurrent,
                                  Settings.DefaultBeamSize};
    };
    CondLoad(1);
    CondSave();
    EXPECT_EQ(defaults(), (std::vector<float>{kv, to, bc, bs}));
    CondLoad(1);
    DefaultConditions.TextBeamSize = "0.5";
    CondSave();
    EXPECT_EQ(defaults(), (std::vector<float>{kv, to, bc, 0.5f}));
}

TEST_F(ConditionsTest, ASampleWithoutDataTakesTheConditionsInEveryChannel) {
    auto s = Sample(2, 2, 0);
    GetCondLoad(*s);
    EXPECT_TRUE(SampleConditions.KiloVoltsEnabled);
    EXPECT_FALSE(SampleConditions.TakeOffEnabled);
    SampleConditions.TextKiloVolts = "20";
    SampleConditions.TextBeamCurrent = "30";
    SampleConditions.OptionColumnConditionMethod = 1;
    SampleConditions.TextColumnConditionString = " HIGH ";
    SampleConditions.CheckForceSize = true;
    GetCondSave();
    SampleRecord out;
    GetCondReturn(out);
    EXPECT_FLOAT_EQ(out.KiloVolts, 20);
    EXPECT_EQ(out.ColumnConditionStrings, "HIGH");
    for (int i = 1; i <= 2; ++i) {
        EXPECT_FLOAT_EQ(out.KiloVoltsArray[i], 20);
        EXPECT_FLOAT_EQ(out.BeamCurrentArray[i], 30);
        EXPECT_EQ(out.ColumnConditionMethodArray[i], 1);
    }
    EXPECT_TRUE(ConditionForce.ForceSizeFlag);
}

TEST_F(ConditionsTest, ASampleWithDataChangesOnlyItsConditionString) {
    auto s = Sample(2, 2, 3);
    GetCondLoad(*s);
    const SampleConditionsEditor& ed = SampleConditions;
    EXPECT_FALSE(ed.KiloVoltsEnabled);
    EXPECT_FALSE(ed.BeamCurrentEnabled);
    EXPECT_FALSE(ed.BeamSizeEnabled);
    EXPECT_FALSE(ed.MethodOption0Enabled);
    EXPECT_TRUE(ed.ColumnStringEnabled);
    // The read-only boxes are neither stored nor checked: a value there that
    // no save could take does not block the change of the string.
    SampleConditions.TextKiloVolts = "500";
    SampleConditions.OptionColumnConditionMethod = 1;
    SampleConditions.TextColumnConditionString = "LOW";
    GetCondSave();
    SampleRecord out;
    GetCondReturn(out);
    EXPECT_FLOAT_EQ(out.KiloVolts, 15);
    EXPECT_FLOAT_EQ(out.KiloVoltsArray[2], 15);
    EXPECT_EQ(out.ColumnConditionStrings, "LOW");
    EXPECT_EQ(out.ColumnConditionStringArray[2], "LOW");
}

TEST_F(ConditionsTest, ACombinedConditionSampleIsResetOnlyWithoutData) {
    auto s = Sample(2, 2, 0);
    s->CombinedConditionsFlag = true;
    s->KiloVoltsArray[2] = 5;
    Store(*s);
    // Cancel of the question ends the command.
    op().answers = {MsgBoxAnswer::Cancel};
    EXPECT_THROW(GetCondLoad(*s), Abort);
    EXPECT_NE(op().boxes.back().text.find("is a multiple analytical condition sample. Are you sure"), std::string::npos);
    op().answers = {MsgBoxAnswer::Ok};
    GetCondLoad(*s);
    GetCondSave();
    SampleRecord out;
    GetCondReturn(out);
    EXPECT_FALSE(out.CombinedConditionsFlag);
    EXPECT_FLOAT_EQ(out.KiloVoltsArray[2], 15);

    // With data its channels keep their own kilovolts.
    auto measured = Sample(2, 2, 3);
    measured->CombinedConditionsFlag = true;
    op().boxes.clear();
    EXPECT_THROW(GetCondLoad(*measured), Abort);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "GetCondLoad");
    EXPECT_NE(op().boxes[0].text.find("cannot be reset"), std::string::npos);
}

TEST_F(ConditionsTest, TheAnalyzeCommandSkipsSamplesWithData) {
    auto a = Sample(2, 2, 0);
    auto b = Sample(2, 2, 2);
    b->Numbers = 2;
    auto c = Sample(2, 2, 0);
    c->Numbers = 3;
    const std::int16_t ra = Store(*a), rb = Store(*b), rc = Store(*c);
    SampleListBox list;
    for (std::int16_t r : {ra, rb, rc}) list.AddItem("sample " + std::to_string(r), r);
    list.Selected = {true, true, true};
    int shown = 0;
    GetCondAll(list, [&] {
        ++shown;
        EXPECT_EQ(SampleConditions.ListSelected.size(), 3u);
        SampleConditions.TextKiloVolts = "20";
        GetCondSave();
        return true;
    });
    EXPECT_EQ(shown, 1);
    EXPECT_FLOAT_EQ(Load(ra)->KiloVolts, 20);
    EXPECT_FLOAT_EQ(Load(rb)->KiloVolts, 15) << "has data";
    EXPECT_FLOAT_EQ(Load(rc)->KiloVolts, 20);
    EXPECT_FLOAT_EQ(Load(rc)->KiloVoltsArray[2], 20);

    // Cancel changes nothing; no selection is refused.
    GetCondAll(list, [] { return false; });
    list.Selected = {false, false, false};
    EXPECT_THROW(GetCondAll(list, [] { return true; }), Abort);
    EXPECT_EQ(op().boxes.back().text, "No sample(s) was selected");
}

TEST_F(ConditionsTest, NamedConditionsAreFixedRecordsOverwrittenInPlace) {
    CondLoad(1);
    Defaults("HIGH", "20", "40", "30", "2");
    CondSave();
    Defaults("LowVoltageMode", "5", "40", "10", "0.5");  // 14 characters, kept as 12
    CondSave();
    EXPECT_EQ(ReadFile("COLUMN.DAT"),
              Record("HIGH", "40", "20", "30", "2") + Record("LowVoltageMo", "40", "5", "10", "0.5"));
    // The same name again, in other letters, overwrites its record.
    Defaults("high", "25", "40", "35", "3");
    CondSave();
    // And the long name is found by its cut.
    Defaults("LowVoltageModeX", "6", "40", "12", "1");
    CondSave();
    const std::string bytes = ReadFile("COLUMN.DAT");
    ASSERT_EQ(bytes.size(), 2u * kColumnRecordLength);
    EXPECT_EQ(bytes, Record("HIGH", "40", "25", "35", "3") + Record("LowVoltageMo", "40", "6", "12", "1"));

    // Typing a stored name fills in its values.
    Defaults("", "15", "40", "20", "1");
    CondLoadColumn("lowvoltagemode");
    EXPECT_EQ(DefaultConditions.TextKiloVolts, "6");
    EXPECT_EQ(DefaultConditions.TextBeamCurrent, "12");
    CondLoadColumn("UNKNOWN");
    EXPECT_EQ(DefaultConditions.TextKiloVolts, "6");
    EXPECT_FLOAT_EQ(Settings.DefaultKiloVolts, 6);
    EXPECT_EQ(Settings.ColumnConditionString, "LowVoltageModeX");
}

// Bytes of COLUMN.DAT that are no record are passed over with one message
// naming the file and the record, however often the name box changes; a
// save keeps them as they were, or, where a record is cut short and nothing
// could be added after it on a record boundary, is refused.
TEST_F(ConditionsTest, DamagedRecordsAreReportedOnceAndNeverLost) {
    const std::string good = Record("WDS", "40", "12", "50", "5");
    std::string noise(64 * 1024, '\0');
    std::mt19937 random(68);
    for (char& c : noise) c = static_cast<char>(random() & 0xFF);
    const std::string file = Files.ProgramPath + "COLUMN.DAT";
    const std::string kept = ": the column condition was not saved, so as to keep what the file holds";
    struct Case {
        const char* name;
        std::string bytes;
        std::string loadBox;   // the one box of two lookups
        std::string saveBox;   // empty: saved, the damaged bytes kept
        std::string recalled;  // the kilovolts the lookup of WDS fills in
    };
    const std::vector<Case> cases = {
        {"a record cut short", good + good.substr(0, 20),
         "Record 2 of " + file + " is incomplete (20 of 46 bytes) and is passed over",
         "Record 2 of " + file + " is incomplete (20 of 46 bytes)" + kept, "12"},
        {"no number", Record("WDS", "40", "NaN", "50", "5") + good,
         "Record 1 of " + file + " holds no number for the kilovolts and is passed over", "", "12"},
        {"blank value", Record("WDS", "40", "12", "", "5"),
         "Record 1 of " + file + " holds no number for the beam current and is passed over", "", "15"},
        {"no line end", good.substr(0, 44) + "ab" + good,
         "Record 1 of " + file + " does not end with a line end and is passed over", "", "12"},
        {"no name", Record("", "40", "12", "50", "5"), "Record 1 of " + file + " has no name and is passed over",
         "", "15"},
        // Numbers the dialog's OK or the instrument would refuse are refused
        // as the file is read, never put into the boxes.
        {"kilovolts beyond a single", Record("WDS", "40", "1E308", "50", "5") + good,
         "Record 1 of " + file +
             " holds 1E308 for the kilovolts, which is out of range (must be between 1 and 100) and is passed over",
         "", "12"},
        {"beam size below 0", Record("WDS", "40", "12", "50", "-1"),
         "Record 1 of " + file +
             " holds -1 for the beam size, which is out of range (must be between 0 and 500) and is passed over",
         "", "15"},
        {"beam current below the instrument's", Record("WDS", "40", "12", "0.05", "5"),
         "Record 1 of " + file +
             " holds 0.05 for the beam current, which is out of range (must be between 0.1 and 1000) and is passed "
             "over",
         "", "15"},
        {"random bytes", noise, "", "Record 1425 of " + file + " is incomplete (32 of 46 bytes)" + kept, "15"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile("COLUMN.DAT", c.bytes);
        op().boxes.clear();
        Defaults("", "15");
        CondLoadColumn("wds");
        CondLoadColumn("WDS");
        ASSERT_EQ(op().boxes.size(), 1u);
        EXPECT_EQ(op().boxes[0].title, "CondLoadColumn");
        if (!c.loadBox.empty()) {
            EXPECT_EQ(op().boxes[0].text, c.loadBox);
        } else {
            EXPECT_EQ(op().boxes[0].text.rfind("Record 1 of " + file + " ", 0), 0u) << op().boxes[0].text;
            EXPECT_NE(op().boxes[0].text.find(" and is passed over (1425 records of the file are damaged)"),
                      std::string::npos)
                << op().boxes[0].text;
        }
        EXPECT_EQ(DefaultConditions.TextKiloVolts, c.recalled);

        // A new name goes after the last record.
        op().boxes.clear();
        Defaults("NEW", "20", "40", "30", "2");
        if (c.saveBox.empty()) {
            CondSaveColumn("NEW");
            EXPECT_TRUE(op().boxes.empty());
            EXPECT_EQ(ReadFile("COLUMN.DAT"), c.bytes + Record("NEW", "40", "20", "30", "2"));
        } else {
            EXPECT_THROW(CondSaveColumn("NEW"), Abort);
            ASSERT_EQ(op().boxes.size(), 1u);
            EXPECT_EQ(op().boxes[0].title, "CondSaveColumn");
            EXPECT_EQ(op().boxes[0].text, c.saveBox);
            EXPECT_EQ(ReadFile("COLUMN.DAT"), c.bytes);
        }
    }
    // A sound record whose values are out of range takes the checked values
    // of the dialog in place.
    WriteFile("COLUMN.DAT", Record("WDS", "40", "1E308", "50", "5"));
    Defaults("WDS", "20", "40", "30", "2");
    CondSaveColumn("WDS");
    EXPECT_EQ(ReadFile("COLUMN.DAT"), Record("WDS", "40", "20", "30", "2"));
    // A stored name before a record cut short is rewritten in place, the
    // cut record kept.
    const std::string cut = good + good.substr(0, 20);
    WriteFile("COLUMN.DAT", cut);
    Defaults("WDS", "20", "40", "30", "2");
    CondSaveColumn("WDS");
    EXPECT_EQ(ReadFile("COLUMN.DAT"), Record("WDS", "40", "20", "30", "2") + good.substr(0, 20));
}

TEST_F(ConditionsTest, ARecalledNameFillsTheDefaultsWhenTheDialogOpens) {
    WriteFile("COLUMN.DAT", Record("WDS", "40", "12", "50", "5"));
    Settings.ColumnConditionString = "wds";
    Settings.DefaultKiloVolts = 15;
    CondLoad(0);
    EXPECT_EQ(DefaultConditions.TextKiloVolts, "12");
    EXPECT_EQ(DefaultConditions.TextBeamSize, "5");
    EXPECT_TRUE(DefaultConditions.ColumnStringEnabled);
    EXPECT_FALSE(DefaultConditions.KiloVoltsEnabled) << "mode 0 without an operating voltage interface";
}

TEST_F(ConditionsTest, InstrumentStringsRefuseLineBreaks) {
    struct Case {
        std::int16_t interfaceType;
        const char* pre;
        bool enabled;
    };
    const Case cases[] = {{5, "", true}, {6, "", true}, {0, "MODE FIX", true}, {0, "", false}, {2, "MODE FIX", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.interfaceType);
        Settings.InterfaceType = c.interfaceType;
        Settings.SX50PreAcquireString = c.pre;
        EXPECT_EQ(SX50StringsInUse(), c.enabled);
    }
    Settings.InterfaceType = 6;
    Settings.SX50PreAcquireString = "MODE FIX";
    auto s = Sample(2, 2, 0);
    GetCondLoad(*s);
    SampleConditions.TextSX50PostAcquireString = "MODE TV\r\nBEAM OFF";
    op().boxes.clear();
    EXPECT_THROW(GetCondSave(), Abort);
    EXPECT_EQ(op().boxes[0].text,
              "SX50/51 Post Acquire String must not contain line breaks or other control characters");
    EXPECT_EQ(Settings.SX50PostAcquireString, "");
    SampleConditions.TextSX50PostAcquireString = " MODE TV ";
    GetCondSave();
    EXPECT_EQ(Settings.SX50PostAcquireString, "MODE TV");
}

// The conditions of a sample, its channels' conditions and the instrument
// strings each hold their own value; each box changed alone stores into its
// own field, in the sample and in every analysed channel alike, and nothing
// else changes. The take-off box is shown, not edited: it keeps its value.
TEST_F(ConditionsTest, EachBoxOfTheSampleDialogStoresIntoItsOwnField) {
    Settings.InterfaceType = 6;  // the SX50 strings are shown and stored
    Settings.SX50PreAcquireString = "PRE ONE";
    Settings.SX50PostAcquireString = "POST ONE";
    constexpr int kChannels = 3;
    auto s = Sample(2, kChannels, 0);
    s->BeamCurrents = 25;
    s->BeamSizes = 3;
    s->ColumnConditionMethods = 0;
    s->ColumnConditionStrings = "COND A";
    SampleConditionsToChannels(*s);
    // Each field as the sample holds it, and as each channel does ("" where
    // a field has no channel copy).
    struct Field {
        const char* name;
        std::function<void(SampleConditionsEditor&)> change;
        std::function<std::string(const SampleRecord&)> held;
        std::function<std::string(const SampleRecord&, int)> channel;
    };
    const auto number = [](float v) { return StrPlain(v); };
    const Field fields[] = {
        {"take-off", nullptr, [&](const auto& r) { return number(r.TakeOffs); },
         [&](const auto& r, int i) { return number(r.TakeOffArray[i]); }},
        {"kilovolts", [](auto& ed) { ed.TextKiloVolts = "18.5"; }, [&](const auto& r) { return number(r.KiloVolts); },
         [&](const auto& r, int i) { return number(r.KiloVoltsArray[i]); }},
        {"beam current", [](auto& ed) { ed.TextBeamCurrent = "33"; },
         [&](const auto& r) { return number(r.BeamCurrents); },
         [&](const auto& r, int i) { return number(r.BeamCurrentArray[i]); }},
        {"beam size", [](auto& ed) { ed.TextBeamSize = "4.5"; }, [&](const auto& r) { return number(r.BeamSizes); },
         [&](const auto& r, int i) { return number(r.BeamSizeArray[i]); }},
        {"method", [](auto& ed) { ed.OptionColumnConditionMethod = 1; },
         [](const auto& r) { return std::to_string(r.ColumnConditionMethods); },
         [](const auto& r, int i) { return std::to_string(r.ColumnConditionMethodArray[i]); }},
        {"condition string", [](auto& ed) { ed.TextColumnConditionString = "COND B"; },
         [](const auto& r) { return r.ColumnConditionStrings; },
         [](const auto& r, int i) { return r.ColumnConditionStringArray[i]; }},
        {"pre-acquire string", [](auto& ed) { ed.TextSX50PreAcquireString = "PRE TWO"; },
         [](const auto&) { return Settings.SX50PreAcquireString; }, [](const auto&, int) { return std::string(); }},
        {"post-acquire string", [](auto& ed) { ed.TextSX50PostAcquireString = "POST TWO"; },
         [](const auto&) { return Settings.SX50PostAcquireString; }, [](const auto&, int) { return std::string(); }},
    };
    const auto all = [&](const SampleRecord& r) {
        std::vector<std::string> values;
        for (const Field& f : fields) {
            values.push_back(f.held(r));
            for (int i = 1; i <= kChannels; ++i) values.push_back(f.channel(r, i));
        }
        return values;
    };
    // No two fields start alike.
    const std::vector<std::string> first = all(*s);
    for (std::size_t a = 0; a < std::size(fields); ++a)
        for (std::size_t b = a + 1; b < std::size(fields); ++b)
            ASSERT_NE(fields[a].held(*s), fields[b].held(*s)) << fields[a].name << " and " << fields[b].name;
    SampleRecord work = *s;
    for (const Field& f : fields) {
        if (!f.change) continue;
        SCOPED_TRACE(f.name);
        std::vector<std::string> expected = all(work);
        GetCondLoad(work);
        f.change(SampleConditions);
        op().boxes.clear();
        ASSERT_NO_THROW(GetCondSave()) << (op().boxes.empty() ? "" : op().boxes.back().text);
        GetCondReturn(work);
        // The changed field: in the sample and every channel alike.
        const auto at = static_cast<std::size_t>(&f - fields) * (kChannels + 1);
        expected[at] = f.held(work);
        for (int i = 1; i <= kChannels; ++i)
            expected[at + static_cast<std::size_t>(i)] = f.channel(work, i).empty() ? "" : f.held(work);
        EXPECT_NE(expected[at], first[at]) << "the field changed";
        EXPECT_EQ(all(work), expected);
    }
}

// Each selected sample holds conditions of its own; each box of the dialog
// changed alone gives every selected sample (the first, a middle and the
// last of the selection) the dialog's conditions, in the sample and every
// channel, and leaves the samples not selected as they were.
TEST_F(ConditionsTest, TheAnalyzeCommandStoresEachBoxIntoEverySelectedSampleAndNoOther) {
    constexpr int kSamples = 5;
    constexpr int kChannels = 3;
    // Sample r: take-off 30 + r, kilovolts 10 + r, beam 50 + r, size r / 2,
    // method odd/even, string "COND r".
    const auto base = [&](int r) {
        auto s = Sample(2, kChannels, 0);
        s->Numbers = static_cast<std::int16_t>(r);
        s->TakeOffs = static_cast<float>(30 + r);
        s->KiloVolts = static_cast<float>(10 + r);
        s->BeamCurrents = static_cast<float>(50 + r);
        s->BeamSizes = 0.5f * static_cast<float>(r);
        s->ColumnConditionMethods = static_cast<std::int16_t>(r % 2);
        s->ColumnConditionStrings = "COND " + std::to_string(r);
        SampleConditionsToChannels(*s);
        return s;
    };
    std::vector<std::unique_ptr<SampleRecord>> samples(kSamples + 1);
    SampleListBox list;
    for (int r = 1; r <= kSamples; ++r) {
        samples[static_cast<std::size_t>(r)] = base(r);
        const std::int16_t row = Store(*samples[static_cast<std::size_t>(r)]);
        ASSERT_EQ(row, r);
        list.AddItem("sample " + std::to_string(r), row);
    }
    list.Selected = {false, true, true, false, true};  // rows 2, 3 and 5
    const auto conditions = [](const SampleRecord& r) {
        std::string text = StrPlain(r.TakeOffs) + " " + StrPlain(r.KiloVolts) + " " + StrPlain(r.BeamCurrents) + " " +
                           StrPlain(r.BeamSizes) + " " + std::to_string(r.ColumnConditionMethods) + " " +
                           r.ColumnConditionStrings;
        for (int i = 1; i <= kChannels; ++i)
            text += " | " + StrPlain(r.TakeOffArray[i]) + " " + StrPlain(r.KiloVoltsArray[i]) + " " +
                    StrPlain(r.BeamCurrentArray[i]) + " " + StrPlain(r.BeamSizeArray[i]) + " " +
                    std::to_string(r.ColumnConditionMethodArray[i]) + " " + r.ColumnConditionStringArray[i];
        return text;
    };
    struct Field {
        const char* name;
        std::function<void(SampleConditionsEditor&)> change;
        std::function<void(SampleRecord&)> apply;  // the same change, made by hand
    };
    const Field fields[] = {
        {"kilovolts", [](auto& ed) { ed.TextKiloVolts = "21"; }, [](auto& r) { r.KiloVolts = 21; }},
        {"beam current", [](auto& ed) { ed.TextBeamCurrent = "75.5"; }, [](auto& r) { r.BeamCurrents = 75.5f; }},
        {"beam size", [](auto& ed) { ed.TextBeamSize = "6"; }, [](auto& r) { r.BeamSizes = 6; }},
        {"method", [](auto& ed) { ed.OptionColumnConditionMethod = 1; }, [](auto& r) { r.ColumnConditionMethods = 1; }},
        {"condition string", [](auto& ed) { ed.TextColumnConditionString = "COND X"; },
         [](auto& r) { r.ColumnConditionStrings = "COND X"; }},
    };
    for (const Field& f : fields) {
        SCOPED_TRACE(f.name);
        // Every sample back to its own conditions.
        for (int r = 1; r <= kSamples; ++r) DataReplaceAddSample(1, static_cast<std::int16_t>(r), *base(r));
        // The dialog opens on the first selected sample: the template.
        SampleRecord templ = *base(2);
        f.apply(templ);
        SampleConditionsToChannels(templ);
        GetCondAll(list, [&] {
            f.change(SampleConditions);
            op().boxes.clear();
            try {
                GetCondSave();
            } catch (const Abort&) {
                ADD_FAILURE() << op().boxes.back().text;
                return false;
            }
            return true;
        });
        for (int r = 1; r <= kSamples; ++r) {
            const bool selected = list.Selected[static_cast<std::size_t>(r - 1)];
            SampleRecord want = *base(r);
            if (selected) {
                want.TakeOffs = templ.TakeOffs;
                want.KiloVolts = templ.KiloVolts;
                want.BeamCurrents = templ.BeamCurrents;
                want.BeamSizes = templ.BeamSizes;
                want.ColumnConditionMethods = templ.ColumnConditionMethods;
                want.ColumnConditionStrings = templ.ColumnConditionStrings;
                SampleConditionsToChannels(want);
            }
            EXPECT_EQ(conditions(*Load(static_cast<std::int16_t>(r))), conditions(want))
                << "sample " << r << (selected ? " (selected)" : " (not selected)");
        }
    }
}

// The run defaults recall a named condition of COLUMN.DAT; each box changed
// alone, on the first, a middle and the last record, stores into its own
// default and into its own field of that record, and no other record changes.
TEST_F(ConditionsTest, EachBoxOfTheDefaultsStoresIntoItsOwnDefaultAndItsOwnRecord) {
    struct Stored {
        std::string name, to, kv, bc, bs;
    };
    std::vector<Stored> records = {
        {"FIRST", "40", "15", "20", "1"}, {"MIDDLE", "41", "16", "22", "2"}, {"LAST", "42", "17", "24", "3"}};
    const auto file = [&] {
        std::string bytes;
        for (const Stored& r : records) bytes += Record(r.name, r.to, r.kv, r.bc, r.bs);
        return bytes;
    };
    WriteFile("COLUMN.DAT", file());
    struct Field {
        const char* name;
        ShownNumber ConditionControls::*box;
        std::string Stored::*value;
        float ProgramSettings::*setting;
    };
    const Field fields[] = {
        {"kilovolts", &ConditionControls::TextKiloVolts, &Stored::kv, &ProgramSettings::DefaultKiloVolts},
        {"beam current", &ConditionControls::TextBeamCurrent, &Stored::bc, &ProgramSettings::DefaultBeamCurrent},
        {"beam size", &ConditionControls::TextBeamSize, &Stored::bs, &ProgramSettings::DefaultBeamSize},
    };
    const std::string changed[3][3] = {{"30.5", "55", "7"}, {"31.5", "56", "8"}, {"32.5", "57", "9"}};
    for (std::size_t r = 0; r < records.size(); ++r) {
        for (std::size_t k = 0; k < std::size(fields); ++k) {
            const Field& f = fields[k];
            SCOPED_TRACE(std::string(f.name) + " of " + records[r].name);
            Settings.ColumnConditionMethod = 1;
            Settings.ColumnConditionString = records[r].name;
            CondLoad(1);
            ASSERT_EQ(DefaultConditions.*f.box, records[r].*f.value) << "the record recalled";
            DefaultConditions.*f.box = changed[r][k];
            records[r].*f.value = changed[r][k];
            op().boxes.clear();
            ASSERT_NO_THROW(CondSave()) << (op().boxes.empty() ? "" : op().boxes.back().text);
            EXPECT_EQ(ReadFile("COLUMN.DAT"), file());
            EXPECT_FLOAT_EQ(Settings.DefaultTakeOff, std::stof(records[r].to));
            for (const Field& g : fields)
                EXPECT_FLOAT_EQ(Settings.*g.setting, std::stof(records[r].*g.value)) << g.name;
            EXPECT_EQ(Settings.ColumnConditionString, records[r].name);
            EXPECT_EQ(Settings.ColumnConditionMethod, 1);
        }
    }
    // The method alone.
    Settings.ColumnConditionMethod = 1;
    Settings.ColumnConditionString = "MIDDLE";
    CondLoad(1);
    DefaultConditions.OptionColumnConditionMethod = 0;
    CondSave();
    EXPECT_EQ(Settings.ColumnConditionMethod, 0);
    EXPECT_EQ(Settings.ColumnConditionString, "MIDDLE");
    EXPECT_FLOAT_EQ(Settings.DefaultKiloVolts, std::stof(records[1].kv));
    EXPECT_EQ(ReadFile("COLUMN.DAT"), file());
}

// The file of named conditions keeps its numbers with the point, whatever
// separator the operator typed them with: a record added or overwritten
// under a decimal comma reads back alike under any locale.
TEST_F(ConditionsTest, NamedConditionsAreWrittenWithThePointWhateverTheOperatorTyped) {
    {
        test::CommaDecimalLocale comma;
        CondLoad(1);
        Defaults("HIGH", "30,5", "40", "25,5", "1,5");
        CondSave();
        EXPECT_FLOAT_EQ(Settings.DefaultKiloVolts, 30.5f);
        EXPECT_EQ(ReadFile("COLUMN.DAT"), Record("HIGH", "40", "30.5", "25.5", "1.5"));
        Defaults("HIGH", "31,5", "40", "25,5", "0,5");
        CondSave();
        EXPECT_EQ(ReadFile("COLUMN.DAT"), Record("HIGH", "40", "31.5", "25.5", "0.5"));
    }
    // Recalled with the point.
    Defaults("", "15", "40", "20", "1");
    op().boxes.clear();
    CondLoadColumn("HIGH");
    EXPECT_TRUE(op().boxes.empty()) << op().boxes.back().text;
    EXPECT_EQ(DefaultConditions.TextKiloVolts, "31.5");
    EXPECT_EQ(DefaultConditions.TextBeamSize, "0.5");
}

}  // namespace
}  // namespace tarvelin
