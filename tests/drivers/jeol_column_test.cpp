/*
 * Exercises the JEOL column functions over an rlogin link whose far end is a scripted peer. The
 * peer keeps a map of column codes and values: a query such as "eos_cmd acc" is answered from it
 * and a set changes it, so what a test sends is what later queries return. Tests inspect the lines
 * the peer received, mostly through Sets, which keeps only the lines that change something. They
 * cover beam conditions, filament standby, focus, magnification and the files that hold a whole
 * column condition. The last test reaches the same functions through the RealTime dispatchers.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "base/program_data.h"
#include "base/text.h"
#include "instrument/realtime_beam.h"
#include "drivers/jeol_rlogin/jeol_column.h"
#include "rlogin_fixture.h"

namespace tarvelin::test {
namespace {

// The column of the peer's instrument: each eos_cmd query answers its code
// and value, each set keeps the value; the beam current is read through
// stg_bmcur as for the link.
class JeolColumnTest : public RloginTest {
protected:
    // The order matters: the base fixture supplies the peer, the peer learns the column's answers,
    // the link is started, and only then are the recorded lines cleared, so that a test sees its
    // own traffic alone.
    void SetUp() override {
        RloginTest::SetUp();
        const std::vector<std::string> codes{"LAMP", "OPTV", "OM", "OML", "SB",  "SC",   "COL", "SD", "EM",
                                             "OLP",  "MG",   "IMS", "IS", "SHFT", "PB",  "ST",  "SM", "SP",
                                             "SW",   "SS",   "PS", "SGSP", "CC",  "CF",  "OC",  "OF", "PD",
                                             "GS",   "GT",   "GB", "ACC",  "ACCS", "FS"};
        // Numbering the codes gives each its own value, so a swapped or shifted line in a
        // condition file shows up. The leading blank belongs to the value. LAMP holds " 1" and SD,
        // the eighth, " 8".
        for (std::size_t i = 0; i < codes.size(); ++i) column[codes[i]] = " " + std::to_string(i + 1);
        column["ACC"] = " 20.0";
        // Not among the 33 codes of a condition file; it is the Faraday cup state that the
        // condition functions query.
        column["PCD"] = " ON";
        column["PD"] = " 0";
        column["IMS"] = " SEI";
        column["FS"] = " 40";
        // A copy of the fixture's own answers. The new function hands on to this copy; going
        // through peer->answer instead would call itself without end.
        const auto instrument = peer->answer;
        peer->answer = [this, instrument](const std::string& line) -> std::optional<PeerReply> {
            if (auto r = Column(line)) return r;
            return instrument(line);
        };
        Start();
        peer->lines.clear();
        Settings.OperatingVoltagePresent = true;
        Settings.BeamCurrentPresent = true;
        Settings.BeamSizePresent = true;
        Settings.Jeol8900PreAcquireString = "eos_cmd pb off";
        Settings.Jeol8900PostAcquireString = "eos_cmd pb on";
        Settings.ColumnConditionPresent = true;
        Settings.UserDataDirectory = folder() + "UserData";
        std::filesystem::create_directories(Settings.UserDataDirectory);
        // In amperes. The program works in units a billion times smaller, so this reads as 30.
        model.current = "3E-08";
        JeolRloginColumn = {};
        // Has to follow the reset above, which empties the kilovolt table along with the
        // remembered conditions.
        JeolRloginBuildKilovoltTable();
    }
    // The column state and RunOptions are global, and a test here sets a flag in RunOptions, so
    // both are reset before the next test.
    void TearDown() override {
        JeolRloginColumn = {};
        RunOptions = {};
        RloginTest::TearDown();
    }

    // Answers the lines that belong to the column and returns nullopt for the others, which then
    // go to the fixture's own answers.
    std::optional<PeerReply> Column(const std::string& line) {
        const std::vector<std::string> w = SplitWords(line);
        if (w.empty()) return std::nullopt;
        if (w[0] == "auto_mda") {
            // The third word is the current, as in "auto_mda -v 2E-08". Storing it makes the next
            // reading of the beam current agree with what was set.
            model.current = w[2];
            return PeerReply{{"AUTO PROBE CURRENT set\r\n]%>\r\n"}};
        }
        if (w[0] == "caf_focus") {
            // An empty reply, not nullopt: the line counts as handled but nothing comes back,
            // which leaves the caller waiting until its limit.
            if (silentFocus) return PeerReply{};
            return PeerReply{{"STAGE FOCUS done\r\n]%>\r\n"}};
        }
        if (w[0] != "eos_cmd" || w.size() < 2) return std::nullopt;
        const std::string code = UCase(w[1]);
        // Two words are a query. The answer repeats the code in capitals, then the value with its
        // blank, then the prompt, for example "ACC 20.0".
        if (w.size() == 2) return PeerReply{{code + column[code] + "\r\n]%>\r\n"}};
        // Tested before the value is stored, so a command that fails leaves the column as it was.
        if (failOn == line) return PeerReply{{"Command ERROR 1\r\n"}};
        // The code starts at position 8, after "eos_cmd ", so the next blank found from there ends
        // it. For "eos_cmd acc 15" that is position 11 and the value becomes " 15". Trimming first
        // keeps a value sent with two blanks from gaining one on each round.
        column[code] = " " + Trim(line.substr(line.find(' ', 8)));
        return PeerReply{{"]%>\r\n"}};
    }

    // The lines that set something: the queries and the link's own commands
    // left out.
    std::vector<std::string> Sets() const {
        std::vector<std::string> out;
        for (const std::string& l : peer->lines)
            if (l.rfind("auto_mda", 0) == 0 || (l.rfind("eos_cmd ", 0) == 0 && SplitWords(l).size() > 2))
                out.push_back(l);
        return out;
    }
    // The clock counts in days, hence the 86400 seconds.
    double Seconds(double since) const { return (Clock().Now() - since) * 86400.0; }
    std::string UserFile(const std::string& name) const { return Settings.UserDataDirectory + "/" + name; }

    std::map<std::string, std::string> column;
    // The complete line to be answered with an error, compared exactly; empty means that no
    // command fails.
    std::string failOn;
    bool silentFocus = false;
};

TEST_F(JeolColumnTest, ConditionsAreSentOnlyWhenTheyChangedOrTheColumnDrifted) {
    double since = Clock().Now();
    JeolRloginSetConditions(40, 15, 20, 1);
    EXPECT_TRUE(op().boxes.empty());
    EXPECT_EQ(Sets(), (std::vector<std::string>{"eos_cmd pb off", "eos_cmd acc 15", "auto_mda -v 2E-08",
                                                "eos_cmd pd 1"}));
    // Three change delays and the second before the size is read.
    EXPECT_GE(Seconds(since), 16);
    EXPECT_EQ(peer->Lines("eos_cmd pcd"), std::vector<std::string>{"eos_cmd pcd"});

    peer->lines.clear();
    since = Clock().Now();
    JeolRloginSetConditions(40, 15, 20, 1);
    // Voltage, current and size are unchanged and the column still reports them, so only the
    // pre-acquire string goes out, and none of the long change delays is spent.
    EXPECT_EQ(Sets(), std::vector<std::string>{"eos_cmd pb off"});
    EXPECT_LT(Seconds(since), 5);

    // The column drifted beyond the voltage's tolerance: all three again.
    column["ACC"] = " 15.1";
    peer->lines.clear();
    JeolRloginSetConditions(40, 15, 20, 1);
    EXPECT_EQ(Sets(), (std::vector<std::string>{"eos_cmd pb off", "eos_cmd acc 15", "auto_mda -v 2E-08",
                                                "eos_cmd pd 1"}));

    // A failed send keeps the last values, so the next call tries again.
    failOn = "eos_cmd pd 2";
    EXPECT_THROW(JeolRloginSetConditions(40, 15, 20, 2), Abort);
    EXPECT_EQ(JeolRloginColumn.JeolRloginLastConditions.LastBeamSize, 1);
    failOn.clear();
    peer->lines.clear();
    JeolRloginSetConditions(40, 15, 20, 2);
    // Unlike after a drift, only the size is sent: the voltage and the current were already in
    // place and remembered.
    EXPECT_EQ(Sets(), (std::vector<std::string>{"eos_cmd pb off", "eos_cmd pd 2"}));
}

TEST_F(JeolColumnTest, OnlyTheInstrumentsVoltagesAreAccepted) {
    struct Case {
        // Steps of 0.1 up to 10 and of 0.5 from there to 40. So 10.5 is accepted and 10.2 is not,
        // and 10.05 falls between two steps.
        float kv;
        bool valid;
    } cases[] = {{10.0f, true}, {10.5f, true}, {0.5f, true},   {0.1f, true},  {40.0f, true},
                 {10.2f, false}, {40.5f, false}, {10.05f, false}, {0.0f, false}, {-1.0f, false}};
    for (const Case& c : cases) EXPECT_EQ(JeolRloginKilovoltIsValid(c.kv), c.valid) << c.kv;
    // Entry 100 is 10.0, a hundred steps of 0.1. From there each entry adds 0.5, so 40.0 lies 60
    // entries further on, at 160.
    EXPECT_FLOAT_EQ(JeolRloginColumn.JeolRloginKilovoltTable[100], 10.0f);
    EXPECT_FLOAT_EQ(JeolRloginColumn.JeolRloginKilovoltTable[101], 10.5f);
    EXPECT_FLOAT_EQ(JeolRloginColumn.JeolRloginKilovoltTable[160], 40.0f);

    EXPECT_THROW(JeolRloginSetConditions(40, 10.2f, 20, 1), Abort);
    ASSERT_FALSE(op().boxes.empty());
    EXPECT_EQ(op().boxes.back().text,
              "10.2 is an invalid kilovolts value, must be in 0.1 increments from 1-10 keV, and in 0.5 increments "
              "from 10-40 keV");
    // The voltage is refused after the pre-acquire string has gone out, but before any voltage,
    // current or size is sent.
    EXPECT_EQ(Sets(), std::vector<std::string>{"eos_cmd pb off"});
    EXPECT_EQ(peer->lines.back(), "xm_command eos_pcd 1 1");
}

TEST_F(JeolColumnTest, AnOffFaradayCupReadIsSwitchedOn) {
    column["PCD"] = " OFF";
    float t = 0, kv = 0, current = 0, size = 0;
    JeolRloginGetConditions(t, kv, current, size);
    // Reading the conditions can therefore send a command: a cup found OFF is switched on as part
    // of the read.
    EXPECT_EQ(Sets(), std::vector<std::string>{"eos_cmd pcd on"});
    EXPECT_FLOAT_EQ(kv, 20);
    EXPECT_FLOAT_EQ(current, 30);
    // The take-off angle comes from the settings, not from the column.
    EXPECT_FLOAT_EQ(t, Settings.DefaultTakeOff);
}

TEST_F(JeolColumnTest, TheMicroscopeAndThePostStringFollowEachAcquisition) {
    RunOptions.AcquireEDSWeightPercentsFlag = true;
    Settings.EDSThinWindowPresent = true;
    JeolRloginSetConditions(40, 15, 20, 1);
    // Entry 0 is the pre-acquire string; the microscope light goes off directly after it and
    // before the voltage is sent.
    EXPECT_EQ(Sets()[1], "eos_cmd om off");
    EXPECT_TRUE(JeolRloginColumn.JeolRloginMicroscopeOff);
    peer->lines.clear();
    JeolRloginStopAllCounters();
    // The light comes back before the post-acquire string, and the flag is cleared so that a later
    // stop does not switch it on again.
    EXPECT_EQ(Sets(), (std::vector<std::string>{"eos_cmd om on", "eos_cmd pb on"}));
    EXPECT_FALSE(JeolRloginColumn.JeolRloginMicroscopeOff);

    // With named conditions the column is left as the condition set it.
    Settings.ColumnConditionMethod = 1;
    peer->lines.clear();
    JeolRloginStopAllCounters();
    EXPECT_TRUE(Sets().empty());
}

TEST_F(JeolColumnTest, StandbyKeepsTheFilamentSettingOfTheFirstStandby) {
    JeolRloginFilamentStandby(2);
    // Ending a standby that never began has no setting to restore, so nothing is sent.
    EXPECT_TRUE(peer->lines.empty());
    JeolRloginFilamentStandby(1);
    // By now the column itself reports 80. Taking that as the setting to return to would lose the
    // 40 found before the first standby.
    JeolRloginFilamentStandby(1);
    JeolRloginFilamentStandby(2);
    EXPECT_EQ(Sets(), (std::vector<std::string>{"eos_cmd fs 80", "eos_cmd fs 80", "eos_cmd fs 40"}));
    EXPECT_EQ(JeolRloginColumn.JeolRloginLastConditions.LastFilament, 40);
}

TEST_F(JeolColumnTest, FocusRestoresTheImageSignalAndWaitsItsLimit) {
    JeolRloginAutoFocus();
    // The image signal is read first so that it can be put back after the focus. The last line has
    // two blanks because the value read, " SEI", is sent back with its own blank.
    EXPECT_EQ(peer->lines, (std::vector<std::string>{"eos_cmd ims", "eos_cmd ims AUX", "eos_cmd om ON", "caf_focus",
                                                     "eos_cmd ims  SEI"}));
    silentFocus = true;
    const double since = Clock().Now();
    EXPECT_THROW(JeolRloginAutoFocus(), Abort);
    EXPECT_GE(Seconds(since), 6000);
    EXPECT_LE(Seconds(since), 6010);
    // The first box is checked because it states the cause; others may follow as the error travels
    // up.
    EXPECT_EQ(op().boxes.front().text,
              "String response wait on Jeol Rlogin interface [0] timed out waiting for STAGE FOCUS" + Where());
}

TEST_F(JeolColumnTest, MagnificationGoesOnlyWithAnImageInterface) {
    JeolRloginSetMagnification(400);
    // Without an image interface the call returns quietly, with no box and no Abort.
    EXPECT_TRUE(peer->lines.empty());
    Settings.ImageInterfacePresent = true;
    JeolRloginSetMagnification(400);
    float m = 0;
    JeolRloginGetMagnification(m);
    EXPECT_EQ(peer->lines, (std::vector<std::string>{"eos_cmd mg 400", "eos_cmd mg"}));
    // The 400 is the value the peer stored from the set, so the command and the query use the same
    // code.
    EXPECT_FLOAT_EQ(m, 400);
}

// Codes contain one another, CC in ACC and OF in OFF, so a reply must begin with the sought text
// as whole words. Searching anywhere in the line would take the reply to one query for the answer
// to another. Case does not matter, and a reply shorter than the sought text is not taken.
TEST_F(JeolColumnTest, AReplyIsTakenByItsLeadingWords) {
    struct Case {
        std::string line, sought;
        bool taken;
    } cases[] = {{"ACC 15.0", "CC", false},     {"CC 3", "CC", true},
                 {"OFF", "OF", false},          {"OF 12", "of", true},
                 {"AUTO PROBE CURRENT set", "AUTO PROBE CURRENT", true},
                 {"AUTO PROBE", "AUTO PROBE CURRENT", false},
                 {"STAGE FOCUS done", "STAGE FOCUS", true}};
    for (const Case& c : cases) EXPECT_EQ(RloginRepliesTo(c.line, c.sought), c.taken) << c.line;
}

// What the peer's column holds, as our writer files it.
std::string ExpectedFile(const std::map<std::string, std::string>& column) {
    std::string text;
    for (const JeolColumnItem& item : kJeolColumnItemTable)
        text += std::string("\"") + item.code + "\",\"" + column.at(Trim(item.code)) + "\"\r\n";
    return text;
}

TEST_F(JeolColumnTest, AConditionSavedFromTheColumnIsLoadedBackLineByLine) {
    JeolRloginGetColumnCondition("hv15");
    const std::string saved = ReadFile("UserData/hv15.PCC");
    // Each of these two lines is 14 characters long: 7 for the quoted code, 1 for the comma, 4 for
    // the quoted value and 2 for the line end.
    EXPECT_EQ(saved.substr(0, 28), "\"LAMP \",\" 1\"\r\n\"OPTV \",\" 2\"\r\n");
    EXPECT_EQ(saved, ExpectedFile(column));
    JeolColumnCondition read;
    JeolRloginReadWriteColumnCondition(1, "hv15", read);
    EXPECT_EQ(read.values[30], " 20.0");

    peer->lines.clear();
    JeolRloginSetColumnCondition(0, 0, 0, 0, "hv15");
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < kJeolColumnItemTable.size(); ++i)
        if (kJeolColumnItemTable[i].sent)
            expected.push_back("eos_cmd " + LCase(Trim(kJeolColumnItemTable[i].code)) + " " + read.values[i]);
    ASSERT_EQ(expected.size(), 27u);
    // ACC is the 31st item and five of those before it are not sent, so it stands at index 25.
    // With 27 of 33 sent, one more is left out after it.
    EXPECT_EQ(expected[30 - 5], "eos_cmd acc  20.0");
    EXPECT_EQ(Sets(), expected);

    // The same condition again with the column where it should be: nothing.
    peer->lines.clear();
    // 20 and 30 are what the column reports at this point. The name differs only in case and still
    // counts as the condition already set.
    JeolRloginSetColumnCondition(0, 20, 30, 0, "HV15");
    EXPECT_TRUE(Sets().empty());
}

TEST_F(JeolColumnTest, ConditionNamesResolveInTheUserDataFolder) {
    // Blanks around a name are dropped, a full path is not moved into the user folder, and .PCC is
    // added only where no extension is given, with lower case accepted.
    struct Case {
        std::string name, file;
    } cases[] = {{"hv15", UserFile("hv15.PCC")},
                 {" hv15 ", UserFile("hv15.PCC")},
                 {"/data/probe/cond.pcc", "/data/probe/cond.pcc"},
                 {"/data/probe/cond", "/data/probe/cond.PCC"}};
    for (const Case& c : cases) EXPECT_EQ(JeolRloginColumnConditionFile(c.name), c.file) << c.name;
}

TEST_F(JeolColumnTest, ABadConditionFileIsRefusedBeforeAnythingIsSent) {
    const std::string good = ExpectedFile(column);
    // Changes the first match in a good file. The quotes are part of the search text, so " 7"
    // cannot match inside " 17", and text that is not found makes replace throw instead of testing
    // an unchanged file.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string t = good;
        t.replace(t.find(from), from.size(), to);
        return t;
    };
    const std::string file = UserFile("bad.PCC");
    struct Case {
        std::string content, text;
    } cases[] = {
        {good.substr(0, good.rfind("\"FS")), "Column condition file " + file + " has 32 lines, must have 33"},
        {replaced("\"SB   \",\" 5\"", "\"SB   \" ,\" 5\""),
         "Column condition file " + file + " line 5 is not two quoted fields separated by a comma"},
        {replaced("\"SB   \",\" 5\"", "\"SC   \",\" 5\""),
         "Column condition file " + file + " line 5 holds code SC, must hold SB"},
        {replaced("\" 7\"", "\" 7; rm -rf ~\""),
         "Column condition file " + file +
             " line 7 (COL) has an invalid value: a value is a blank followed by printable characters other than ; "
             "| & $ < > ` ' \" and \\"},
        {replaced("\" 8\"", "\" `reboot`\""), "Column condition file " + file + " line 8 (SD) has an invalid value"},
        {replaced("\" 9\"", "\"9\""), "Column condition file " + file + " line 9 (EM) has an invalid value"},
        {replaced("\" 9\"", "\" $(x)\""), "Column condition file " + file + " line 9 (EM) has an invalid value"},
        {replaced("\" 20.0\"", "\" " + std::string(1024 * 1024, '7') + "\""),
         "Column condition file " + file + " line 31 (ACC) has a value of 1048577 characters (at most 32)"},
        {replaced("\" 20.0\"", "\" NaN\""), "Column condition file " + file + " line 31 (ACC) has a value that is no number (NaN)"},
        {replaced("\" 0\"", "\" -inf\""), "Column condition file " + file + " line 27 (PD) has a value that is no number (-inf)"},
        {replaced("\" 0\"", "\" 1E39\""),
         "Column condition file " + file + " line 27 (PD) has a value out of the range of a number (1E39)"},
        {replaced("\" 11\"", "\" 400 1e400\""),
         "Column condition file " + file + " line 11 (MG) has a value out of the range of a number (1e400)"},
        // The file is the column's own: held to the column's limits, its
        // kilovolt table and what it reports.
        {replaced("\" 20.0\"", "\" 40.5\""),
         "Column condition file " + file + " line 31 (ACC) holds kilovolts 40.5, out of range (must be between 0.1 and 40)"},
        {replaced("\" 20.0\"", "\" 0.05\""),
         "Column condition file " + file + " line 31 (ACC) holds kilovolts 0.05, out of range (must be between 0.1 and 40)"},
        {replaced("\" 0\"", "\" -1\""),
         "Column condition file " + file + " line 27 (PD) holds beam size -1, out of range (must be between 0 and 500)"},
        {replaced("\" 11\"", "\" 0.5\""),
         "Column condition file " + file + " line 11 (MG) holds magnification 0.5, out of range (must be between 1 and "
         "1000000)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        WriteFile("UserData/bad.PCC", c.content);
        op().boxes.clear();
        peer->lines.clear();
        // Forgets the last condition, so that the file really is read in each case and the final
        // check proves that a refused name is not remembered.
        JeolRloginColumn.JeolRloginLastConditions = {};
        EXPECT_THROW(JeolRloginSetColumnCondition(0, 0, 0, 0, "bad"), Abort);
        ASSERT_FALSE(op().boxes.empty());
        // Only the length of the expected text is compared, so a case may give just the beginning
        // of the message.
        EXPECT_EQ(op().boxes.front().text.substr(0, c.text.size()), c.text);
        EXPECT_TRUE(Sets().empty());
        EXPECT_TRUE(JeolRloginColumn.JeolRloginLastConditions.LastColumnCondition.empty());
    }
}

// Refused before anything is sent, a bad file leaves the beam alone: with the
// link closed its refusal is the only box, not preceded by a failed blank.
// A file of the column's own is held to the column's limits: the voltages
// of its kilovolt table below the program's 1 kV, a field-emission
// magnification, load back as saved.
TEST_F(JeolColumnTest, AConditionFileAtTheColumnsOwnLimitsLoadsBack) {
    const struct Case {
        const char* acc;
        const char* mg;
    } cases[] = {{" 0.1", " 11"}, {" 0.5", " 11"}, {" 0.8", " 150000"}, {" 40.0", " 1000000"}, {" 20.0", " 1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.acc) + c.mg);
        std::string text = ExpectedFile(column);
        // The lengths 7 and 5 count the quotes and the blank, so each replacement swaps exactly
        // one quoted value and leaves the line end alone.
        text.replace(text.find("\" 20.0\""), 7, std::string("\"") + c.acc + "\"");
        text.replace(text.find("\" 11\""), 5, std::string("\"") + c.mg + "\"");
        WriteFile("UserData/own.PCC", text);
        op().boxes.clear();
        JeolColumnCondition read;
        JeolRloginReadWriteColumnCondition(1, "own", read);
        EXPECT_TRUE(op().boxes.empty());
        EXPECT_EQ(read.values[30], c.acc);
        EXPECT_EQ(read.values[10], c.mg);
    }
}

TEST_F(JeolColumnTest, ARefusedFileIsTheOnlyBoxWhenTheLinkIsClosed) {
    std::string text = ExpectedFile(column);
    text.replace(text.find("\" 20.0\""), 7, "\" NaN\"");
    WriteFile("UserData/bad.PCC", text);
    // Nothing to read back from the column first.
    Settings.OperatingVoltagePresent = false;
    Settings.BeamCurrentPresent = false;
    Settings.BeamSizePresent = false;
    // Closed after the settings above are cleared, so a box about the link could only come from a
    // command sent before the file was checked.
    RloginCloseConnection(0);
    op().boxes.clear();
    peer->lines.clear();
    EXPECT_THROW(JeolRloginSetColumnCondition(0, 0, 0, 0, "bad"), Abort);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "JeolRloginReadWriteColumnCondition");
    EXPECT_EQ(op().boxes[0].text, "Column condition file " + UserFile("bad.PCC") +
                                      " line 31 (ACC) has a value that is no number (NaN)");
    EXPECT_TRUE(peer->lines.empty());
}

TEST_F(JeolColumnTest, NamesThatCannotBeUsedSendNothing) {
    // An existing file with known content, so that an overwrite would be noticed at the end.
    WriteFile("UserData/kept.PCC", "old");
    struct Case {
        std::function<void()> call;
        std::string text;
    } cases[] = {
        {[] { JeolRloginSetColumnCondition(0, 0, 0, 0, "missing"); },
         "Column condition file " + UserFile("missing.PCC") + " not found"},
        {[] { JeolRloginSetColumnCondition(0, 0, 0, 0, "  "); }, "Column condition name is blank"},
        {[] { JeolRloginGetColumnCondition(""); }, "Column condition name is blank"},
        {[] { JeolRloginGetColumnCondition("kept"); },
         "Column condition file " + UserFile("kept.PCC") + " already exists"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        op().boxes.clear();
        peer->lines.clear();
        EXPECT_THROW(c.call(), Abort);
        ASSERT_FALSE(op().boxes.empty());
        EXPECT_EQ(op().boxes.front().text, c.text);
        // The column is read, never set.
        EXPECT_TRUE(Sets().empty());
    }
    // The lines are cleared for each case, so this speaks for the last one: a name already in use
    // is refused before the column is even queried.
    EXPECT_TRUE(peer->Lines("eos_cmd").empty());
    EXPECT_EQ(ReadFile("UserData/kept.PCC"), "old");
    // A value the column gave that could not be loaded back is not filed.
    column["OM"] = " on|off";
    EXPECT_THROW(JeolRloginGetColumnCondition("unsafe"), Abort);
    EXPECT_FALSE(std::filesystem::exists(UserFile("unsafe.PCC")));
}

}  // namespace
}  // namespace tarvelin::test

namespace tarvelin::test {
namespace {

TEST_F(JeolColumnTest, TheDispatchersReachTheColumnOnInterfaceType7) {
    // The dispatchers are meant to reach the instrument here, so real time mode and the options
    // they depend on are switched on first.
    Flags.RealTimeMode = true;
    Settings.FilamentStandbyPresent = true;
    Settings.MagnificationPresent = true;
    Settings.AutoFocusPresent = true;
    Settings.ImageInterfacePresent = true;
    // The condition has to be on file before it can be set by name below; clearing the lines
    // afterwards drops the queries of the save.
    JeolRloginGetColumnCondition("hv15");
    peer->lines.clear();
    RealTimeSetConditions(40, 15, 20, 1, 0, "");
    // The fifth argument selects the method: with 0 the numbers are used, with 1 the named
    // condition.
    RealTimeSetConditions(40, 15, 20, 1, 1, "hv15");
    RealTimeFilamentStandby(1);
    RealTimeSetMagnification(400);
    RealTimeAutoFocus();
    // The streamed text is evaluated only if the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(op().boxes.empty()) << op().boxes.front().text;
    const std::vector<std::string> sets = Sets();
    // Four lines for the conditions, 27 for the named condition, one for the filament, one for the
    // magnification and three for the focus, whose caf_focus line Sets leaves out. That puts the
    // named condition at 4 to 30, the filament at 31 and the magnification at 32. The ASSERT
    // protects these fixed indexes.
    ASSERT_EQ(sets.size(), 4u + 27u + 1u + 1u + 3u);
    EXPECT_EQ(sets[3], "eos_cmd pd 1");
    EXPECT_EQ(sets[4], "eos_cmd lamp  1");
    EXPECT_EQ(sets[31], "eos_cmd fs 80");
    EXPECT_EQ(sets[32], "eos_cmd mg 400");
    EXPECT_EQ(sets.back(), "eos_cmd ims  SEI");
}

}  // namespace
}  // namespace tarvelin::test
