/*
 * Runs the SESAME driver against a scripted controller at the far end of a serial line. The
 * fixture answers a command line from a map of replies, so a test sets a reply, calls a driver
 * function, and then compares the value returned, the command lines sent and the message boxes
 * shown. Driver state, settings and tables are globals, written before the calls that read them.
 * Tests of commands after the opening call Start first, which opens the interface and clears the
 * recorded start-up lines, so that only the commands under test remain to be compared.
 */
#include <gtest/gtest.h>

#include "drivers/sesame/sesame.h"
#include "serial_fixture.h"

namespace tarvelin::test {

namespace {

// Joins the driver's globals to the scripted controller. A test changes the replies map at any
// point, and the next command is answered from the new entry.
class SesameTest : public SerialDriverTest {
protected:
    // The base set-up runs first, then the link is pointed at the peer's device. The answer
    // function must be in place before a test opens the interface, because the start already asks
    // INQ AUTOBL and waits for its reply.
    void SetUp() override {
        SerialDriverTest::SetUp();
        Settings.InterfaceType = 3;
        UseDevice(peer.Device());
        // A command without an entry gets no answer at all. That is right for commands such as
        // AUTOBL N, after which the driver expects nothing, and it is also how a test makes the
        // controller silent: it erases the entry.
        peer.SetAnswer([this](const std::string& line) -> std::optional<std::string> {
            // The received line still ends in its CR, which is cut off before the lookup. A lone
            // CR becomes the empty command that heads the start sequence.
            const std::string command = line.substr(0, line.size() - 1);
            auto it = replies.find(command);
            if (it == replies.end()) return std::nullopt;
            // Only the last CR is added here. A reply that holds CRs of its own reaches the driver
            // as several lines, which is how the flood tests send more than was asked for.
            return it->second + "\r";
        });
        // The driver state is global and outlives a test, so a kept blanking setting or a line
        // left in doubt by an earlier test would change the commands sent in this one.
        Sesame = {};
    }
    // Leaves the interface open with an empty request list. Without it the twelve start-up lines
    // would stand before the commands that a test compares.
    void Start() {
        SESAMEInitInterface();
        Commands();  // every start-up command is taken before the list is cleared
        peer.ClearRequests();
    }
    // The command lines the controller received, without their CR, once it
    // has taken every byte sent (the peer reads on its own thread).
    std::vector<std::string> Commands() {
        std::vector<std::string> c;
        for (const std::string& r : peer.Requests()) c.push_back(r.substr(0, r.size() - 1));
        return c;
    }

    // The usual replies. A status of 0 reads as finished and 1 as still busy. The time, count and
    // crystal replies carry words around their value, so the driver has to pick the value out of
    // the line.
    std::map<std::string, std::string> replies{{"INQ AUTOBL", "Y"},
                                               {"STATUS 1", "0"},
                                               {"STATUS 2", "1"},
                                               {"STATUS 7", "0"},
                                               {"1INQ SP", "40000.5"},
                                               {"1INQ PRTIME", "PRTIME ... 10.00"},
                                               {"1INQ PRCNT", "COUNTS     12345"},
                                               {"1INQ XTAL", "LIF   ON"},
                                               {"INQ BECUR1", "25.5"}};
    // Declared after the replies map, so it is destroyed before it: the answer function reads that
    // map through the fixture and must not outlive it.
    BytePeer peer{LineFrame};
};

// The forms differ in width and decimals. PHA volts fill six characters with two decimals, the
// gain nine with two, and the bias six with none. Positions have four decimals and count times
// two, both without padding. A value below 1 loses its leading zero, so 0.25 as a position is
// ".2500".
TEST(SesameFormats, NumbersGoOutInTheirFixedForms) {
    struct Case {
        std::string (*format)(float);
        float value;
        std::string text;
    } cases[] = {
        {SesamePHAVolts, 0.5f, "   .50"},
        {SesamePHAVolts, 12.25f, " 12.25"},
        {SesameGain, 0.75f, "      .75"},
        {SesameGain, 32, "    32.00"},
        {SesameBias, 1650, "  1650"},
        {SesamePosition, 1234.5f, "1234.5000"},
        {SesamePosition, 0.25f, ".2500"},
        {SesameCountTime, 10, "10.00"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.format(c.value), c.text) << c.value;
}

// The order matters at the start: the automatic blanking setting is asked for before AUTOBL N
// turns it off, since a later question would read back N and the user's Y would be lost. The bare
// CR goes out ahead of the first question.
TEST_F(SesameTest, StartSendsItsSequenceAndCloseRestoresAutomaticBlanking) {
    SESAMEInitInterface();
    const std::vector<std::string> expected = {"",         "INQ AUTOBL", "AUTOBL N", "DEFSP 1",  "SPIDLE 1",
                                               "DEFSP 2",  "SPIDLE 1",   "BLANK 30", "DEFSP 1",  "DEDTIM 0",
                                               "DEFSP 2",  "DEDTIM 0"};
    EXPECT_EQ(Commands(), expected);
    EXPECT_EQ(Sesame.SESAMEAutoBlankSetting, "Y");
    peer.ClearRequests();
    // The close sends back the setting read at the start, here Y, and nothing else.
    SESAMECloseInterface();
    EXPECT_EQ(Commands(), std::vector<std::string>{"AUTOBL Y"});
    EXPECT_TRUE(op().boxes.empty());
}

// The start keeps the automatic blanking setting only from a yes or a no;
// any other reply is refused by name, and the close then restores nothing.
TEST_F(SesameTest, OnlyAYesOrNoAutomaticBlankingIsKeptAndRestoredAtTheClose) {
    // Only the first character of an accepted reply is kept, and in its own case: "yes" is kept as
    // "y" and goes back as "AUTOBL y". The refused replies have the shapes of answers to other
    // commands, such as a crystal or a count, which a line out of step could deliver here.
    struct Case {
        std::string reply;
        std::string kept;   // "" refused
    } cases[] = {
        {"N", "N"}, {"Y", "Y"}, {"yes", "y"}, {"4", ""}, {"PET   ON", ""}, {"COUNTS     12345", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        // Clears the setting kept by the previous case, which would otherwise be restored at the
        // close of a refused start and hide the failure.
        Sesame = {};
        op().boxes.clear();
        replies["INQ AUTOBL"] = c.reply;
        if (c.kept.empty()) {
            EXPECT_THROW(SESAMEInitInterface(), Abort);
            ASSERT_FALSE(op().boxes.empty());
            EXPECT_EQ(op().boxes.front().title, "SESAMEInitInterface");
            // A search that may match only at position 0 tests for a prefix, so the text may go on
            // after the part compared here.
            EXPECT_EQ(op().boxes.front().text.rfind("Reply \"" + c.reply + "\" to INQ AUTOBL is not an automatic "
                                                    "blanking setting (Y or N)",
                                                    0),
                      0u)
                << op().boxes.front().text;
        } else {
            SESAMEInitInterface();
            // The streamed text is evaluated only when the check fails, and then the list holds at
            // least one box, so front() is never called on an empty list. The same form is used in
            // the later tests.
            EXPECT_TRUE(op().boxes.empty()) << op().boxes.front().text;
        }
        EXPECT_EQ(Sesame.SESAMEAutoBlankSetting, c.kept);
        peer.ClearRequests();
        op().boxes.clear();
        SESAMECloseInterface();
        // After a refused start the kept setting is empty and the close sends nothing at all,
        // rather than an AUTOBL without a value.
        EXPECT_EQ(Commands(), c.kept.empty() ? std::vector<std::string>{}
                                             : std::vector<std::string>{"AUTOBL " + c.kept});
        EXPECT_TRUE(op().boxes.empty()) << op().boxes.front().text;
    }
}

// The limit counts the characters before the CR. Thirty-two sevens pass and still fit a float, at
// about 7.8e31, while one more is refused for its length before its value matters. An empty reply
// is a lone CR.
TEST_F(SesameTest, RepliesAreOneLineOfAtMost32Characters) {
    struct Case {
        std::string reply;
        std::string message;  // "" accepted
    } cases[] = {
        {std::string(32, '7'), ""},
        {std::string(33, '7'), "Input string is too long"},
        {"", "Input string is zero length"},
    };
    Start();
    for (const Case& c : cases) {
        op().boxes.clear();
        replies["INQ BECUR1"] = c.reply;
        float current = 0;
        if (c.message.empty()) {
            EXPECT_TRUE(SESAMEGetFaraday(current));
            EXPECT_TRUE(op().boxes.empty());
            continue;
        }
        EXPECT_THROW(SESAMEGetFaraday(current), Abort);
        ASSERT_EQ(op().boxes.size(), 1u);
        EXPECT_EQ(LastBox().title, "SESAMEStringInput");
        EXPECT_EQ(LastBox().text, c.message);
        // A refused line is also used up. If part of it stayed in the input, the next command
        // would take that rest for its own reply.
        EXPECT_EQ(SerialLinkWaiting(), 0);
    }
}

// The preset time goes out before the execute command that starts the count. Reading back returns
// false while the status is 1, but still fills in the counts and the time, so a caller can show a
// running count.
TEST_F(SesameTest, CountsAndTimeAreReadAlsoWhileTheCountRunsAndAShortReplyFails) {
    Start();
    SESAMEStartCounts(1, 10);
    EXPECT_EQ(Commands(), (std::vector<std::string>{"1PRTIME 10.00", "1PREXEC"}));
    double counts = 0;
    float elapsed = 0;
    replies["STATUS 1"] = "1";
    EXPECT_FALSE(SESAMEGetCounts(1, counts, elapsed));
    EXPECT_EQ(counts, 12345);
    EXPECT_FLOAT_EQ(elapsed, 10);
    // This reply ends before the column where the time begins, so there is no value to read.
    replies["1INQ PRTIME"] = "PRTIME";
    // A value unlike the 12345 in the reply, so that a write to counts would show. A failed time
    // read must leave the caller's counts as they were.
    counts = 7;
    EXPECT_THROW(SESAMEGetCounts(1, counts, elapsed), Abort);
    EXPECT_EQ(counts, 7);
    EXPECT_EQ(op().boxes.back().text, "Reply \"PRTIME\" to 1INQ PRTIME is too short for its value");
    EXPECT_EQ(op().boxes.back().title, "SESAMEGetCounts");
}

// Spectrometers are asked for by their own number, but stage axes by another: motor 4 is STATUS 7
// here, and motor 5 is STATUS 8 in the command table further down. Status 0 returns true and 1
// returns false.
TEST_F(SesameTest, StatusesOfSpectrometersAndStageAxes) {
    Start();
    EXPECT_TRUE(SESAMEGetMotorStatus(1));
    EXPECT_FALSE(SESAMEGetMotorStatus(2));
    EXPECT_TRUE(SESAMEGetMotorStatus(4));  // Y
    EXPECT_EQ(Commands(), (std::vector<std::string>{"STATUS 1", "STATUS 2", "STATUS 7"}));
    // A negative status is an error number, not a state. It must throw, because a plain false
    // would keep a caller waiting for a motor that has failed.
    replies["STATUS 1"] = "-3";
    EXPECT_THROW(SESAMEGetMotorStatus(1), Abort);
    EXPECT_EQ(op().boxes.front().text, "Motor status error, SESAME error number = -3");
}

// With a change time of zero the driver waits two seconds on the test clock and then reports the
// change done, without sending a status command.
TEST_F(SesameTest, ACrystalChangeTimeOfZeroIsDoneAfterTwoSecondsWithoutAsking) {
    Start();
    Tables.ScalerCrystalChangeTimes[1] = 0;
    const auto start = clock().Milliseconds();
    EXPECT_TRUE(SESAMEGetCrystalStatus(1));
    EXPECT_GE(clock().Milliseconds() - start, 2000);
    EXPECT_TRUE(peer.Requests().empty());
    std::string crystal;
    // Reading the crystal does two things: it returns the name without the "ON" behind it, and it
    // stores that name in the shared spectrometer table.
    SESAMEGetCrystalPosition(1, crystal);
    EXPECT_EQ(crystal, "LIF");
    EXPECT_EQ(Spectrometers.CurrentCrystals[1], "LIF");
}

// The gain is checked before the first PHA line is sent. A refusal after the baseline and window
// had gone out would leave the scaler half set.
TEST_F(SesameTest, TheGainMustBeOneOfTheControllersSteps) {
    Start();
    Settings.PHAGainBiasPresent = true;
    Settings.PHAHardwarePresent = true;
    EXPECT_THROW(SESAMESetPHAParameters(1, {.baseline = 0.5f, .window = 4, .gain = 5}), Abort);
    EXPECT_EQ(op().boxes.front().text, " 5 is not a valid value for the gain parameter");
    EXPECT_EQ(Commands(), std::vector<std::string>{"IN"});  // only the blank
    peer.ClearRequests();
    // The same baseline and window with an accepted gain give all five lines: the scaler is
    // selected first, then each value goes out in its fixed form, with .75 padded to nine
    // characters.
    SESAMESetPHAParameters(1, {.baseline = 0.5f, .window = 4, .gain = 0.75f, .bias = 1650});
    EXPECT_EQ(Commands(),
              (std::vector<std::string>{"DEFSP 1", "1BASELI   .50", "WINDOW  4.00", "GAIN      .75", "BIAS  1650"}));
}

// Without an entry in the map the controller never answers, and the driver gives up after ten
// seconds.
TEST_F(SesameTest, ASilentControllerIsGivenUp) {
    Start();
    replies.erase("INQ BECUR1");
    float current = 0;
    EXPECT_THROW(SESAMEGetFaraday(current), Abort);
    ASSERT_FALSE(op().boxes.empty());
    // Compares only the first 62 characters, up to the middle of the word "seconds", since the
    // message goes on after them.
    EXPECT_EQ(op().boxes.front().text.substr(0, 62), "No reply from the SESAME controller to INQ BECUR1 within 10 se");
    EXPECT_EQ(op().boxes.size(), 1u);  // no blank over the silent line
}

// A reply holding more than the one number its command asks for is refused
// quoting it, whichever column the value is read from; nothing of it is
// taken, and the next read takes its own value.
TEST_F(SesameTest, AReplyOfAnotherShapeIsRefusedByName) {
    // Each row names a command, a malformed reply to it, and a function that reads the value
    // through the driver, so that all rows can share one loop.
    struct Case {
        const char* command;
        const char* reply;
        const char* title;
        std::function<double()> read;
        double value;  // what the read takes from the usual reply
    };
    // The readers drop the driver's own return value and give back only the number read, as a
    // double.
    const auto faraday = [] {
        float c = 0;
        SESAMEGetFaraday(c);
        return static_cast<double>(c);
    };
    // One call reads both the counts and the time. Separate readers for the two let each row check
    // the value that its own command supplies.
    const auto counts = [] {
        double c = 0;
        float elapsed = 0;
        SESAMEGetCounts(1, c, elapsed);
        return c;
    };
    const auto elapsed = [] {
        double c = 0;
        float e = 0;
        SESAMEGetCounts(1, c, e);
        return static_cast<double>(e);
    };
    // Returns a reader for one motor. The number is captured by value because the parameter is
    // gone by the time the reader is called.
    const auto position = [](std::int16_t motor) {
        return [motor] { return static_cast<double>(SESAMEGetMotorPosition(motor)); };
    };
    // The surplus number stands behind the value in some rows and before it in others: "25.5 3"
    // and "5 25.5" must both be refused, as taking the first or the last number would accept one
    // of them. The status row turns finished into 1 so that it fits the same comparison.
    const Case cases[] = {
        {"INQ BECUR1", "25.5 3", "SESAMEGetFaraday", faraday, 25.5},
        {"INQ BECUR1", "5 25.5", "SESAMEGetFaraday", faraday, 25.5},
        {"1INQ SP", "40000.5 12", "SESAMEGetMotorPosition", position(1), 40000.5},
        // The stage position from the reply's 14th character on.
        {"INQ X", "X POSITION = 1250.25 7", "SESAMEGetMotorPosition", position(3), 1250.25},
        {"1INQ PRTIME", "PRTIME ... 10.00 4", "SESAMEGetCounts", elapsed, 10},
        {"1INQ PRCNT", "COUNTS  7 12345", "SESAMEGetCounts", counts, 12345},
        {"STATUS 1", "0 1", "SESAMEGetMotorStatus", [] { return SESAMEGetMotorStatus(1) ? 1.0 : 0.0; }, 1},
    };
    // The label of motor 3 becomes part of its command, giving INQ X.
    Tables.MotorLabels[3] = "X";
    replies["INQ X"] = "X POSITION = 1250.25";
    replies["STATUS 1"] = "0";
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        op().boxes.clear();
        const std::string usual = replies[c.command];
        replies[c.command] = c.reply;
        EXPECT_THROW(c.read(), Abort);
        ASSERT_FALSE(op().boxes.empty());
        EXPECT_EQ(op().boxes.front().title, c.title);
        EXPECT_EQ(op().boxes.front().text,
                  "Reply \"" + std::string(c.reply) + "\" to " + c.command + " holds more than its one value");
        // The usual reply goes back before the second read, which shows that nothing of the
        // refused line was left to answer it.
        replies[c.command] = usual;
        op().boxes.clear();
        EXPECT_DOUBLE_EQ(c.read(), c.value);
        EXPECT_TRUE(op().boxes.empty()) << op().boxes.front().text;
    }
}

// Lines the controller sent beyond a reply, however many, never answer a
// later command; a controller that never stops sending is refused by name
// before its lines can be taken for a reply.
TEST_F(SesameTest, AFloodOfLinesNeverAnswersALaterCommand) {
    // Few passes of the pump within the reply time: each drops at most a
    // few buffers, so a flood of a megabyte outlasts it.
    pumpStepMs = 500;
    Start();
    std::string flood = "3.5";
    // Each added line is a lone 5, which would pass as a current. The whole reply is about 40 kB,
    // and only its first line, 3.5, belongs to the command.
    for (int i = 0; i < 20000; ++i) flood += "\r5";
    replies["INQ BECUR2"] = flood;
    float absorbed = 0, faraday = 0;
    SESAMEGetAbsorbed(absorbed);
    EXPECT_FLOAT_EQ(absorbed, 3.5f);
    for (int k = 0; k < 3; ++k) {
        // The expected value changes on each pass, 20.5, 21.5 and then 22.5, so neither a leftover
        // 5 nor the reply of the pass before can be mistaken for the right one.
        replies["INQ BECUR1"] = std::to_string(20 + k) + ".5";
        SESAMEGetFaraday(faraday);
        EXPECT_FLOAT_EQ(faraday, 20.5f + static_cast<float>(k));
    }
    EXPECT_TRUE(op().boxes.empty()) << op().boxes.front().text;

    // A flood longer than the reply time lets through: the controller is
    // still sending when the next command is due.
    std::string endless = "3.5";
    // Each filler is 256 bytes with its CR, so 4096 of them bring the reply just over one
    // megabyte.
    const std::string line = "\r" + std::string(255, '5');
    while (endless.size() < (std::size_t{1} << 20)) endless += line;
    replies["INQ BECUR2"] = endless;
    // The first line is still taken as the absorbed current. The lines behind it become a problem
    // only when the next command is due.
    SESAMEGetAbsorbed(absorbed);
    EXPECT_FLOAT_EQ(absorbed, 3.5f);
    faraday = 0;
    EXPECT_THROW(SESAMEGetFaraday(faraday), Abort);
    EXPECT_EQ(faraday, 0);
    ASSERT_FALSE(op().boxes.empty());
    EXPECT_EQ(op().boxes.front().title, "SESAMEStringOutput");
    EXPECT_EQ(op().boxes.front().text,
              "The SESAME controller kept sending for more than 10 seconds before INQ BECUR1 (serial port " +
                  peer.Device() + "): none of its lines can be taken for a reply");
    // The rest of the flood goes before the line is used again.
    for (;;) {
        // Settling and discarding are repeated because the peer may still have bytes to send after
        // one discard. The loop ends when a discard finds nothing to drop.
        peer.Settle();
        if (SerialLinkDiscard() == 0) break;
    }
    op().boxes.clear();
    SerialLinkClear();
    replies["INQ BECUR1"] = "30.5";
    SESAMEGetFaraday(faraday);
    EXPECT_FLOAT_EQ(faraday, 30.5f);
    EXPECT_TRUE(op().boxes.empty()) << op().boxes.front().text;
}

// After a lost reply the line is checked; a controller that keeps sending
// behind its reply to the check is refused before the command goes out, the
// line stays in doubt, and once it is quiet the next command is checked for
// again and takes its own reply.
TEST_F(SesameTest, ALineThatKeepsSendingBehindItsCheckIsRefusedAndCheckedAgain) {
    pumpStepMs = 500;  // few passes within the reply time, as in a flood
    Start();
    // Losing one reply is what puts the line in doubt, since a late answer could still arrive and
    // be taken for the reply to the next command.
    replies.erase("INQ BECUR1");
    float current = 0;
    EXPECT_THROW(SESAMEGetFaraday(current), Abort);  // lost: the line is in doubt
    peer.ClearRequests();
    // The check asks INQ AUTOBL. Its first line, Y, is a good answer, so it is the lines behind it
    // that cause the refusal and not the answer itself.
    std::string endless = "Y";
    const std::string line = "\r" + std::string(255, '5');
    while (endless.size() < (std::size_t{1} << 20)) endless += line;
    replies["INQ AUTOBL"] = endless;
    // The current has a good reply ready, so this second failure cannot come from silence.
    replies["INQ BECUR1"] = "20.5";
    op().boxes.clear();
    current = 0;
    EXPECT_THROW(SESAMEGetFaraday(current), Abort);
    EXPECT_EQ(current, 0);
    ASSERT_FALSE(op().boxes.empty());
    EXPECT_EQ(op().boxes.front().text,
              "The SESAME controller kept sending for more than 10 seconds before INQ BECUR1, behind its reply to "
              "the check of the line, (serial port " + peer.Device() + ")");
    // The doubt must outlast the refusal. If it were cleared here, the next command would go out
    // unchecked on a line that may still carry old lines.
    EXPECT_TRUE(Sesame.SESAMEReplies.Unsettled(kSesameReplyKey));
    EXPECT_EQ(Commands(), (std::vector<std::string>{"INQ AUTOBL"})) << "the command never went out";
    for (;;) {
        peer.Settle();
        if (SerialLinkDiscard() == 0) break;
    }
    replies["INQ AUTOBL"] = "Y";
    peer.ClearRequests();
    op().boxes.clear();
    SESAMEGetFaraday(current);
    EXPECT_FLOAT_EQ(current, 20.5f);
    EXPECT_TRUE(op().boxes.empty()) << op().boxes.front().text;
    // The check goes out once more ahead of the command, and both get their own replies.
    EXPECT_EQ(Commands(), (std::vector<std::string>{"INQ AUTOBL", "INQ BECUR1"}));
}

// The PHA values go out times their scaler's factors and come back divided
// by them (baseline 2, window 4, gain 0.5, bias 1.25 on scaler 2); the
// controller's dead time is in microseconds and the program's in seconds;
// the beam and absorbed currents are read as the controller gives them.
TEST_F(SesameTest, PHAValuesDeadTimeAndCurrentsConvertByTheirFactorsAndUnits) {
    Start();
    SESAMESetPHAParameters(2, UnequalPHAFactors());
    EXPECT_EQ(Commands(), (std::vector<std::string>{"DEFSP 2", "2BASELI  1.50", "WINDOW  5.00", "GAIN     1.50",
                                                    "BIAS  2000"}));

    // Replies chosen so that each quotient is different: 3 / 2 = 1.5, 10 / 4 = 2.5, 6 / 0.5 = 12
    // and 1500 / 1.25 = 1200. A value divided by its neighbour's factor would not match. The dead
    // time of 1.5 becomes 1.5e-6 seconds.
    replies["INQ BASELI"] = "3.00";
    replies["INQ WINDOW"] = "10.00";
    replies["INQ GAIN"] = "6.00";
    replies["INQ BIAS"] = "1500";
    replies["INQ DEDTIM"] = "1.5";
    replies["INQ BECUR2"] = "3.5";
    PHASettings read;
    SESAMEGetPHAParameters(2, read);
    float faraday = 0, absorbed = 0;
    SESAMEGetFaraday(faraday);
    SESAMEGetAbsorbed(absorbed);
    const struct {
        const char* value;
        float read, expected;
    } rows[] = {
        {"baseline", read.baseline, 1.5f},   {"window", read.window, 2.5f},     {"gain", read.gain, 12},
        {"bias", read.bias, 1200},           {"dead time", read.deadTime, 1.5e-6f},
        {"beam current", faraday, 25.5f},    {"absorbed current", absorbed, 3.5f},
    };
    for (const auto& r : rows) EXPECT_FLOAT_EQ(r.read, r.expected) << r.value;
}

// Every command line the driver sends, text for text, for each setting that
// changes it: spectrometers and stage axes, crystals, count times, the PHA
// boards present and the integral and differential modes, the Faraday cup,
// the stops, the conditions and the peak search. Scaler 2's factors are
// unequal (baseline 2, window 4, gain 0.5, bias 1.25), so that a value sent
// without its factor, or with another's, shows.
TEST_F(SesameTest, EveryCommandGoesOutTextForTextForEachSetting) {
    Restore<ProgramSettings> settings{Settings};
    Tables.MotorLabels[2] = "2";
    Tables.MotorLabels[3] = "X";
    Tables.MotorLabels[4] = "Y";
    Tables.MotorLabels[5] = "Z";
    Tables.ScalerBaselineFactors[2] = 2;
    Tables.ScalerWindowFactors[2] = 4;
    Tables.ScalerGainFactors[2] = 0.5f;
    Tables.ScalerBiasFactors[2] = 1.25f;
    // In integral mode the window reaches from the baseline to the top of this range. A baseline
    // of 0.75 gives (10 - 0.75) * 4 = 37.00, and one of 2.5 gives (10 - 2.5) * 4 = 30.00.
    ProgramData.PHAVoltageRange = 10;
    replies["2INQ SP"] = "250";
    replies["INQ Z"] = "Z POSITION = 12.5";
    replies["STATUS 2"] = "0";
    replies["STATUS 8"] = "0";
    replies["2INQ XTAL"] = "PET   ON";
    replies["2INQ PRTIME"] = "PRTIME ... 2.50";
    replies["2INQ PRCNT"] = "COUNTS       77";
    // Any number will do for these replies, since the table compares the lines sent and not the
    // values read.
    for (const char* q : {"INQ BASELI", "INQ WINDOW", "INQ GAIN", "INQ BIAS", "INQ DEDTIM"}) replies[q] = "2";
    replies["INQ BECUR2"] = "3.5";
    Start();
    // The four flags decide which PHA items are sent or asked for. Setting all of them each time
    // keeps one case from inheriting the boards of another.
    const auto pha = [](bool hardware, bool gainBias, bool inteDiff, bool deadTime) {
        Settings.PHAHardwarePresent = hardware;
        Settings.PHAGainBiasPresent = gainBias;
        Settings.PHAInteDiffPresent = inteDiff;
        Settings.PHADeadtimePresent = deadTime;
    };
    // Returns a function instead of acting at once: the table is built in full before its first
    // case runs, so flags set during the building would all end up as the last case left them. The
    // values are copied for the same reason.
    const auto setPHA = [pha](std::int16_t scaler, PHASettings values, bool hw, bool gb, bool id) {
        return [=] {
            pha(hw, gb, id, false);
            SESAMESetPHAParameters(scaler, values);
        };
    };
    const auto getPHA = [pha](bool hw, bool gb, bool id, bool dt) {
        return [=] {
            pha(hw, gb, id, dt);
            PHASettings read;
            SESAMEGetPHAParameters(2, read);
        };
    };
    using Lines = std::vector<std::string>;
    // One driver call and the exact lines it must send. An empty list means that the call sends
    // nothing.
    struct Case {
        const char* what;
        std::function<void()> run;
        Lines lines;
    };
    // The cases share one open interface and run from top to bottom. With every board present the
    // window goes out twice, first as its own value, 1 * 4 = 4.00, and then as the integral
    // window, 30.00, which is the one left standing. The gain there is 0.75 * 0.5 = 0.375, sent as
    // .38. A blank around a crystal name is dropped.
    const Case cases[] = {
        {"move spectrometer 2", [] { SESAMEMoveMotor(2, 41000.25f); }, {"2SP 41000.2500"}},
        {"move spectrometer 1 below 1", [] { SESAMEMoveMotor(1, 0.5f); }, {"1SP .5000"}},
        {"move stage X", [] { SESAMEMoveMotor(3, -1250.125f); }, {"X -1250.1250"}},
        {"move stage Z", [] { SESAMEMoveMotor(5, 12); }, {"Z 12.0000"}},
        {"status of spectrometer 2", [] { SESAMEGetMotorStatus(2); }, {"STATUS 2"}},
        {"status of stage Z", [] { SESAMEGetMotorStatus(5); }, {"STATUS 8"}},
        {"position of spectrometer 2", [] { SESAMEGetMotorPosition(2); }, {"2INQ SP"}},
        {"position of stage Z", [] { SESAMEGetMotorPosition(5); }, {"INQ Z"}},
        {"redefine spectrometer 2", [] { SESAMESetMotor(2, 40000); }, {"DEFSP 2", "2SPRPOS 40000.0000"}},
        {"redefine stage Y", [] { SESAMESetMotor(4, -7.5f); }, {"DEFST Y", "STRPOS -7.5000"}},
        {"stop all motors", [] { SESAMEStopAllMotors(); }, {"STOP ALL"}},
        {"crystal LIF on spectrometer 2", [] { SESAMEChangeCrystal(2, " LIF "); }, {"DEFSP 2", "XTAL LIF"}},
        {"crystal PET on spectrometer 1", [] { SESAMEChangeCrystal(1, "PET"); }, {"DEFSP 1", "XTAL PET"}},
        {"crystal status asked", [] { SESAMEGetCrystalStatus(2); }, {"STATUS 2"}},
        {"crystal status waited for",
         [] {
             // This change of the table lasts for the rest of the test, so the case before it,
             // which expects the status to be asked for, has to stay ahead of it.
             Tables.ScalerCrystalChangeTimes[2] = 1;
             SESAMEGetCrystalStatus(2);
         },
         {}},
        {"crystal in place",
         [] {
             std::string c;
             SESAMEGetCrystalPosition(2, c);
         },
         {"2INQ XTAL"}},
        {"count of 10 s on scaler 1", [] { SESAMEStartCounts(1, 10); }, {"1PRTIME 10.00", "1PREXEC"}},
        {"count of 0.25 s on scaler 2", [] { SESAMEStartCounts(2, 0.25f); }, {"2PRTIME .25", "2PREXEC"}},
        {"count of 100 s on scaler 2", [] { SESAMEStartCounts(2, 100); }, {"2PRTIME 100.00", "2PREXEC"}},
        {"counts of scaler 2",
         [] {
             double c = 0;
             float e = 0;
             SESAMEGetCounts(2, c, e);
         },
         {"STATUS 2", "2INQ PRTIME", "2INQ PRCNT"}},
        {"stop all counters", [] { SESAMEStopAllCounters(); }, {"STOP ALL"}},
        {"PHA baseline and window",
         setPHA(2, {.baseline = 0.75f, .window = 1.25f, .gain = 3, .bias = 1600}, true, false, false),
         {"DEFSP 2", "2BASELI  1.50", "WINDOW  5.00"}},
        {"PHA gain and bias",
         setPHA(2, {.baseline = 0.75f, .window = 1.25f, .gain = 3, .bias = 1600}, false, true, false),
         {"DEFSP 2", "GAIN     1.50", "BIAS  2000"}},
        {"PHA differential window",
         setPHA(2, {.baseline = 0.75f, .window = 1.25f, .gain = 1, .mode = -1}, false, false, true),
         {"DEFSP 2", "WINDOW  5.00"}},
        {"PHA integral window",
         setPHA(2, {.baseline = 0.75f, .window = 1.25f, .gain = 1, .mode = 0}, false, false, true),
         {"DEFSP 2", "WINDOW 37.00"}},
        {"PHA every board, integral",
         setPHA(2, {.baseline = 2.5f, .window = 1, .gain = 0.75f, .bias = 800, .mode = 0}, true, true, true),
         {"DEFSP 2", "2BASELI  5.00", "WINDOW  4.00", "GAIN      .38", "BIAS  1000", "WINDOW 30.00"}},
        {"PHA read, boards only", getPHA(true, false, false, false), {"DEFSP 2", "INQ BASELI", "INQ WINDOW"}},
        {"PHA read, every item",
         getPHA(true, true, true, true),
         {"DEFSP 2", "INQ BASELI", "INQ WINDOW", "INQ GAIN", "INQ BIAS", "INQ DEDTIM"}},
        {"conditions", [] { SESAMESetConditions(); }, {"EXIT", "EXIT", "EXIT", "SPECT", "PRESET"}},
        {"Faraday in", [] { SESAMEFaraday(1); }, {"IN"}},
        {"Faraday out", [] { SESAMEFaraday(2); }, {"OUT"}},
        {"beam current",
         [] {
             float c = 0;
             SESAMEGetFaraday(c);
         },
         {"INQ BECUR1"}},
        {"absorbed current",
         [] {
             float c = 0;
             SESAMEGetAbsorbed(c);
         },
         {"INQ BECUR2"}},
        {"peak search on spectrometer 2", [] { SESAMEROMStartPeak(2); }, {"2PEAK"}},
        {"peak search status", [] { SESAMEROMWaitPeak(2); }, {"STATUS 2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        op().boxes.clear();
        // Cleared just before the call, so that the list holds only this case's lines.
        peer.ClearRequests();
        c.run();
        EXPECT_EQ(Commands(), c.lines);
        EXPECT_TRUE(op().boxes.empty()) << op().boxes.front().text;
    }
}

}  // namespace

}  // namespace tarvelin::test
