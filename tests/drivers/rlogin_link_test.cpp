/*
 * Checks the link from raw bytes to filed replies: cutting lines out of a connection's buffer,
 * splitting off the prompt, building command lines, parsing replies and handing them to whoever
 * waits. The tests before the last one open no connection; where they need a buffer, line end or
 * prompt they write it straight into RloginLink, which the fixture has just cleared. The last test
 * logs in through Start because it needs a live wait to interrupt.
 */
#include <gtest/gtest.h>

#include "rlogin_fixture.h"

namespace tarvelin::test {
namespace {

using RloginLinkTest = RloginTest;

// Lines taken from what arrives in pieces: a line only once its line end is
// there, several lines one per take, and only the line taken trimmed.
TEST_F(RloginLinkTest, LinesAreTakenWholeFromSplitAndMergedReads) {
    struct Case {
        std::vector<std::string> pieces;
        std::vector<std::string> lines;  // what successive takes give after the last piece
        std::string left;                // what stays buffered
    };
    // The row with "a\r\n\r\nb\r\n" yields an empty line between two full ones, so an empty result
    // can mean a blank line as well as no whole line yet. The last row splits the line end itself:
    // "a\r" and "\nb" must still give "a" and leave "b".
    const Case cases[] = {
        {{"spc_posit read 2 2 ", "123.4\r\n"}, {"spc_posit read 2 2 123.4"}, ""},
        {{"spc_posit read 2 2 123.4\r\nspc_cryst read 2 2 1\r\n"},
         {"spc_posit read 2 2 123.4", "spc_cryst read 2 2 1"},
         ""},
        {{"  one  \r\n two "}, {"one", ""}, " two "},
        {{"half a line"}, {""}, "half a line"},
        {{"a\r\n\r\nb\r\n"}, {"a", "", "b"}, ""},
        {{"a\r", "\nb"}, {"a", ""}, "b"},
    };
    RloginLink.RloginLineEnd = "\r\n";
    for (const Case& c : cases) {
        std::string& buffer = RloginLink.RloginBuffers[1];
        // The buffer belongs to the shared link state; without this the " two " left by one row
        // would run into the next row's first line.
        buffer.clear();
        std::vector<std::string> got;
        for (const std::string& p : c.pieces) buffer += p;
        for (std::size_t i = 0; i < c.lines.size(); ++i) {
            std::string line;
            RloginGetData(1, line);
            got.push_back(line);
        }
        EXPECT_EQ(got, c.lines) << c.pieces.front();
        EXPECT_EQ(buffer, c.left) << c.pieces.front();
    }
}

TEST_F(RloginLinkTest, ThePromptIsSeparatedFromTheLine) {
    struct Case {
        const char* line;
        const char* rest;
        const char* prompt;
    };
    // Text in front of the prompt goes with it, so "host ]%> eos_pcd set 0" splits into "eos_pcd
    // set 0" and "host ]%>". Half a prompt, "]%", counts as ordinary text.
    const Case cases[] = {
        {"]%> spc_posit read 2 1 5", "spc_posit read 2 1 5", "]%>"},
        {"  ]%>  ", "", "]%>"},
        {"host ]%> eos_pcd set 0", "eos_pcd set 0", "host ]%>"},
        {"  no prompt here ", "no prompt here", ""},
        {"]%", "]%", ""},
    };
    RloginLink.RloginPrompt = "]%>";
    for (const Case& c : cases) {
        // The prompt starts as "stale" so that a line without one shows it is emptied, not just
        // left alone.
        std::string line = c.line, prompt = "stale";
        JeolRloginStripPrompt(line, prompt);
        EXPECT_EQ(line, c.rest) << c.line;
        EXPECT_EQ(prompt, c.prompt) << c.line;
    }
}

TEST_F(RloginLinkTest, CommandLinesCarryNameOptionUnitAndData) {
    struct Case {
        const char* name;
        std::int16_t option, unit;
        std::vector<std::string> data;
        const char* line;
    };
    // Unit 0 is left out of the line, so the 0 in "stg_displ 1 0 -12.5 0" is the first data word,
    // not a unit. Blanks around the name and the data are trimmed.
    const Case cases[] = {
        {"spc_posit", 2, 2, {}, "xm_command spc_posit 2 2"},
        {"eos_pcd", 1, 0, {"1"}, "xm_command eos_pcd 1 1"},
        {" stg_displ ", 1, 0, {"0", " -12.5 ", "0"}, "xm_command stg_displ 1 0 -12.5 0"},
        {"spc_cryname", 2, 5, {"3"}, "xm_command spc_cryname 2 5 3"},
    };
    for (const Case& c : cases) {
        JeolRloginCommand command;
        command.CommandName = c.name;
        command.SetReadOption = c.option;
        command.UnitNumber = c.unit;
        command.Data = c.data;
        EXPECT_EQ(JeolRloginCommandLine(command), c.line);
    }
    // 123.4f has to print as 123.4, without the extra digits its exact binary value has
    // (123.4000015...).
    const std::pair<float, const char*> numbers[] = {{0.5f, "0.5"}, {-2, "-2"}, {123.4f, "123.4"}, {1e-9f, "1e-09"}};
    for (const auto& [v, text] : numbers) EXPECT_EQ(JeolRloginNumber(v), text);
}

TEST_F(RloginLinkTest, RepliesAreParsedWordByWord) {
    struct Case {
        const char* line;
        std::int16_t connection;
        const char* name;
        std::int16_t option, error, unit;
        std::vector<std::string> data;
    };
    // The number after "read" counts the data words, and for a spectrometer the first of them is
    // the unit, which stays in Data. A negative number after "set" is an error code followed by
    // the unit, so "set -2 2" gives error -2, unit 2 and no data. Names and data come out in lower
    // case and without quotes, hence "LIF" becomes lif and 3.5E-08 becomes 3.5e-08.
    const Case cases[] = {
        {"spc_posit read 2 2 123.4", 2, "spc_posit", 2, 0, 2, {"2", "123.4"}},
        {"spc_posit set -2 2", 2, "spc_posit", 1, -2, 2, {}},
        {"SPC_CRYNAME Read 3 1 2 \"LIF\"", 1, "spc_cryname", 2, 0, 1, {"1", "2", "lif"}},
        {"stg_posit read 3 1.5 -2 30", 0, "stg_posit", 2, 0, 0, {"1.5", "-2", "30"}},
        {"eos_pcd set 0", 0, "eos_pcd", 1, 0, 0, {}},
        {"stg_bmcur read 2 0 3.5E-08", 0, "stg_bmcur", 2, 0, 0, {"0", "3.5e-08"}},
    };
    RloginNoBlank quiet;
    for (const Case& c : cases) {
        const JeolRloginCommand r = JeolRloginParseReply(c.line, c.connection);
        EXPECT_EQ(r.CommandName, c.name) << c.line;
        EXPECT_EQ(r.SetReadOption, c.option) << c.line;
        EXPECT_EQ(r.ErrorCode, c.error) << c.line;
        EXPECT_EQ(r.UnitNumber, c.unit) << c.line;
        EXPECT_EQ(r.Data, c.data) << c.line;
        EXPECT_EQ(r.NumberOfData, static_cast<std::int16_t>(c.data.size())) << c.line;
        // The raw line is kept as it arrived, with its capitals and quotes.
        EXPECT_EQ(r.ResponseString, c.line);
    }
}

TEST_F(RloginLinkTest, ABadReplyIsReportedNamingItsLineAndConnectionAndFilesNothing) {
    struct Case {
        const char* line;
        const char* message;
    };
    // The upper bound 2 in the range messages is the fixture's number of tunable spectrometers. An
    // error reply is checked against it too, as the "set -6 0" row shows.
    const Case cases[] = {
        {"spc_posit read", "Reply (spc_posit read) on Jeol Rlogin interface [1] is incomplete"},
        {"spc_posit set -2", "Reply (spc_posit set -2) on Jeol Rlogin interface [1] is incomplete"},
        {"spc_posit read x 1 5",
         "Reply (spc_posit read x 1 5) on Jeol Rlogin interface [1] holds x where a whole number is expected"},
        {"spc_posit read 3 1 5",
         "Reply (spc_posit read 3 1 5) on Jeol Rlogin interface [1] announces 3 values and holds 2"},
        {"spc_posit read 1 1 5",
         "Reply (spc_posit read 1 1 5) on Jeol Rlogin interface [1] announces 1 values and holds 2"},
        {"spc_posit set 0 1", "Reply (spc_posit set 0 1) on Jeol Rlogin interface [1] announces 0 values and holds 1"},
        {"spc_posit set -2 1 x",
         "Reply (spc_posit set -2 1 x) on Jeol Rlogin interface [1] holds more than the code and unit of an error "
         "reply"},
        {"spc_posit read 2 7 5",
         "Reply (spc_posit read 2 7 5) on Jeol Rlogin interface [1] names spectrometer 7, outside 1 to 2"},
        {"spc_posit set -6 0",
         "Reply (spc_posit set -6 0) on Jeol Rlogin interface [1] names spectrometer 0, outside 1 to 2"},
        {"spc_bogus read 1 1", "Unknown command response received: spc_bogus"},
    };
    RloginNoBlank quiet;
    RloginLink.RloginLineEnd = "\r\n";
    RloginLink.RloginPrompt = "]%>";
    for (const Case& c : cases) {
        // Boxes and mailboxes outlive a row, and the checks below count both, so each row begins
        // with none.
        op().boxes.clear();
        JeolRloginMailboxes().Clear();
        RloginLink.RloginBuffers[1] = std::string("]%> ") + c.line + "\r\n";
        JeolRloginCommand waiting;
        waiting.CommandName = "spc_posit";
        waiting.UnitNumber = 1;
        EXPECT_THROW(JeolRloginGetResponse(2, 1, waiting), Abort) << c.line;
        ASSERT_EQ(op().boxes.size(), 1u) << c.line;
        EXPECT_EQ(LastBox().text, c.message);
        EXPECT_EQ(LastBox().title, "JeolRloginGetResponse");
        EXPECT_EQ(JeolRloginMailboxes().Filled(), 0u);
        // Still empty means that no reply was copied into the waiting command.
        EXPECT_TRUE(waiting.SetOrReadString.empty());
    }
}

// Filing: echoes and prompts are dropped, an error reply is filed by its
// unit, a newer reply replaces one not taken, and a filed reply is handed
// over on the next poll even when no line arrives with it.
TEST_F(RloginLinkTest, RepliesAreFiledByCommandOptionAndSpectrometer) {
    RloginLink.RloginLineEnd = "\r\n";
    RloginLink.RloginPrompt = "]%>";
    std::string& buffer = RloginLink.RloginBuffers[2];
    buffer = "xm_command spc_posit 1 2 5\r\n]%>\r\nLast login\r\n]%> spc_posit set -2 2\r\n";
    JeolRloginCommand none;
    // Each call takes one line, so four calls use up the echo, the bare prompt, the login text and
    // the error reply. With 0 and an empty command the reply is filed and stays in its mailbox;
    // the calls with 2 further down take it out.
    for (int i = 0; i < 4; ++i) JeolRloginGetResponse(0, 2, none);
    ASSERT_EQ(JeolRloginMailboxes().Filled(), 1u);
    // The key is command, option and unit. The reply says "set", so it is filed under option 1.
    const JeolRloginCommand* filed = JeolRloginMailboxes().Peek({"spc_posit", 1, 2});
    ASSERT_NE(filed, nullptr);
    EXPECT_EQ(filed->ErrorCode, -2);
    EXPECT_EQ(filed->NumberOfData, 0);

    buffer = "spc_posit read 2 2 100\r\nspc_posit read 2 2 200\r\n";
    JeolRloginGetResponse(0, 2, none);
    JeolRloginGetResponse(0, 2, none);
    JeolRloginCommand waiting;
    waiting.CommandName = "spc_posit";
    waiting.SetReadOption = 2;
    waiting.UnitNumber = 2;
    waiting.CommandString = "xm_command spc_posit 2 2";
    // The buffer is empty by now, so the data can come only from the mailbox, where 200 has
    // replaced 100.
    JeolRloginGetResponse(2, 2, waiting);
    EXPECT_EQ(waiting.Data, (std::vector<std::string>{"2", "200"}));
    // The waiting command keeps its own command line when the reply is copied in.
    EXPECT_EQ(waiting.CommandString, "xm_command spc_posit 2 2");
    EXPECT_EQ(JeolRloginMailboxes().Peek({"spc_posit", 2, 2}), nullptr);

    // Another spectrometer's slot is not taken by this one's wait.
    JeolRloginMailboxes().File({"spc_posit", 2, 1}, JeolRloginParseReply("spc_posit read 2 1 7", 1));
    JeolRloginCommand other = waiting;
    // The copy still holds the text of the reply just taken; it is cleared so that the next check
    // can tell whether a reply was handed over.
    other.SetOrReadString.clear();
    JeolRloginGetResponse(2, 2, other);
    EXPECT_TRUE(other.SetOrReadString.empty());
    other.UnitNumber = 1;
    JeolRloginGetResponse(2, 1, other);
    EXPECT_EQ(other.Data, (std::vector<std::string>{"1", "7"}));
}

TEST_F(RloginLinkTest, AStopRequestEndsAReplyWaitSilently) {
    Start();
    // A scripted reply without pieces leaves the position unanswered, so the stop flag is what
    // ends the wait.
    peer->replies["xm_command spc_posit 2 1"].push_back({{}, false, false});
    onPass = [] { Flags.AbortFlag = true; };
    float p = 0;
    EXPECT_THROW(p = JeolRloginGetMotorPosition(1), Abort);
    // The flag is process-wide and the hook would raise it again on the next pass, so both are
    // undone before anything pumps events.
    Flags.AbortFlag = false;
    onPass = nullptr;
    // The throw comes before the assignment, so p keeps its first value.
    EXPECT_EQ(p, 0);
    EXPECT_TRUE(op().boxes.empty());
}

}  // namespace
}  // namespace tarvelin::test
