/*
 * Feeds the configuration table readers mostly shipped or generated tables with one value changed,
 * and checks whether each change is accepted, refused or ends the program, and with which message.
 * The readers fill the global `Tables` and later ones depend on earlier ones: elements are checked
 * against crystals, scalers against motors, detectors against scalers and motor limits. That is
 * why fixtures and tests call `LoadShipped` before running the reader under test. Records are
 * counted from 1, as in the messages, but values within a record from 0, so index 1 is usually
 * scaler or motor 2.
 */
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "base/config_readers.h"
#include "base/errors.h"
#include "base/files.h"
#include "base/globals.h"
#include "base/hardware_lookups.h"
#include "base/log.h"
#include "base/table_fixture.h"
#include "base/table_reader.h"
#include "base/text.h"

namespace tarvelin {
namespace {

using test::ShippedFile;
using test::TablesTest;
using test::WithValue;

// `Refused` is a value that fails a check and `ReadFails` one that cannot be read; both throw
// `Abort` and differ in box style, 48 against 16. `Ends` throws `EndProgram` with style 48.
enum class Outcome { Accepted, Refused, Ends, ReadFails };

// One changed value and its expected effect. With an empty `messageStart` the text of the box is
// not compared, just its title and style.
struct Case {
    const char* what;
    int record;
    int index;
    const char* value;
    Outcome outcome;
    const char* messageStart = "";  // the message is start + file + " on line " + record
    int messageRecord = 0;          // the record named when it is not the one changed
};

// Runs `reader` on `table` with one value changed, for each case.
void RunCases(const std::string& table, const std::string& fullName, const char* title,
              void (*reader)(TableReader&), std::function<void()> before, const std::vector<Case>& cases,
              std::vector<test::ShownBox>& boxes) {
    for (const auto& c : cases) {
        // Runs for each case, because a reader works on global tables that the case before may
        // have altered.
        before();
        // Cleared after `before()`, so that a box shown while loading earlier tables is not
        // counted against the case.
        boxes.clear();
        // The reader gets the changed text from memory; `fullName` matters only for the expected
        // message.
        TableReader in(WithValue(table, c.record, c.index, c.value));
        switch (c.outcome) {
            case Outcome::Accepted:
                EXPECT_NO_THROW(reader(in)) << c.what;
                EXPECT_TRUE(boxes.empty()) << c.what << ": " << (boxes.empty() ? "" : boxes.back().text);
                break;
            case Outcome::Refused:
            case Outcome::Ends:
            case Outcome::ReadFails:
                if (c.outcome == Outcome::Ends)
                    EXPECT_THROW(reader(in), EndProgram) << c.what;
                else
                    EXPECT_THROW(reader(in), Abort) << c.what;
                // The checks below index `boxes[0]`, so a wrong count must stop here. It also
                // leaves `RunCases`, so the remaining cases do not run.
                ASSERT_EQ(boxes.size(), 1u) << c.what;
                EXPECT_EQ(boxes[0].title, title) << c.what;
                EXPECT_EQ(boxes[0].style, c.outcome == Outcome::ReadFails ? 16 : 48) << c.what;
                if (*c.messageStart) {
                    // `Str` puts a blank where a minus sign would stand, so the full text has two
                    // blanks before the number, as in "on line  35".
                    EXPECT_EQ(boxes[0].text, c.messageStart + fullName + " on line " +
                                                 Str(c.messageRecord ? c.messageRecord : c.record))
                        << c.what;
                }
                break;
        }
    }
}

TEST_F(TablesTest, CrystalChecks) {
    // A 2d of 1 is already refused, while a K of 0 passes and the smallest step below it does not.
    // Text in place of a number fails during reading, before any check is made.
    const std::vector<Case> cases = {
        {"2d of 300", 3, 1, "300", Outcome::Accepted},
        {"2d of 1", 3, 1, "1", Outcome::Refused, "Invalid crystal data in "},
        {"K of 0", 2, 2, "0", Outcome::Accepted},
        {"negative K", 2, 2, "-0.0001", Outcome::Refused, "Invalid crystal data in "},
        {"line in capitals", 1, 4, "\"KA\"", Outcome::Accepted},
        {"unknown line", 4, 4, "\"kc\"", Outcome::Refused, "Invalid crystal data in "},
        {"text for the 2d", 5, 1, "x", Outcome::ReadFails},
    };
    RunCases(ShippedFile("CRYSTALS.DAT"), Files.CrystalsFile, "InitCrystals", InitCrystals, [] {}, cases, op().boxes);
}

TEST_F(TablesTest, EmptyCrystalNameSkipsTheOtherChecks) {
    // The first record would fail on its 2d, K and line if it had a name. It still takes up entry
    // 1, so LIF must land in entry 2. The table may also end well before its forty records.
    TableReader in("\"\" 0 -1 \"\" \"zz\"\r\n\"LIF\" 4.0267 .000058 \"Fe\" \"ka\"\r\n");
    InitCrystals(in);
    EXPECT_TRUE(op().boxes.empty());
    EXPECT_EQ(Tables.CrystalTypes[2], "LIF");
}

// An empty crystal table is blamed on itself, not on the element table read
// after it.
TEST_F(TablesTest, AnEmptyCrystalTableIsNamed) {
    // Set for the message alone, which quotes this path; the content comes from the string below.
    Files.CrystalsFile = folder() + "CRYSTALS.DAT";
    TableReader in(" \r\n");
    EXPECT_THROW(InitCrystals(in), Abort);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(LastBox().title, "InitCrystals");
    EXPECT_EQ(LastBox().text, "The crystal table " + Files.CrystalsFile + " holds no crystal types");
}

TEST_F(TablesTest, CrystalTableReadsAtMostFortyRecords) {
    std::string content;
    for (int n = 1; n <= 40; ++n) content += "\"C" + std::to_string(n) + "\" 10 0 \"Si\" \"ka\"\r\n";
    // Record 41 breaks several checks, so silence shows that the reader stopped after forty.
    content += "\"C41\" 0 -1 \"\" \"bad\"\r\n";
    TableReader in(content);
    InitCrystals(in);
    EXPECT_TRUE(op().boxes.empty());
    EXPECT_EQ(Tables.CrystalTypes[40], "C40");
}

TEST_F(TablesTest, ElementChecks) {
    // Default crystals are looked up in the crystal table, so it has to be in place first.
    LoadShipped("CRYSTALS");
    // Limits are tried from both sides: weight 254 passes and 254.1 does not, and 0.9 is too low.
    // Cations are refused at 0 and 10, whereas oxygens may be 0. An empty default crystal is
    // allowed, but an unknown name is not.
    const std::vector<Case> cases = {
        {"symbols differing in case", 26, 1, "\"FE\"", Outcome::Accepted},
        {"symbols differing", 26, 2, "\"F\"", Outcome::Refused, "Invalid element data in "},
        {"record of another element", 26, 0, "27", Outcome::Refused, "Invalid element data in "},
        {"atomic number 0", 1, 0, "0", Outcome::Refused, "Invalid element data in "},
        {"unknown default line", 14, 3, "\"kc\"", Outcome::Refused, "Invalid element data in "},
        {"unknown default crystal", 14, 4, "\"XYZ\"", Outcome::Refused, "Invalid element data in "},
        {"crystal in other case", 14, 4, "\"tap\"", Outcome::Accepted},
        {"no default crystal", 14, 4, "\"\"", Outcome::Accepted},
        {"atomic weight 254", 100, 5, "254", Outcome::Accepted},
        {"atomic weight above 254", 100, 5, "254.1", Outcome::Refused, "Invalid element data in "},
        {"atomic weight below 1", 1, 5, "0.9", Outcome::Refused, "Invalid element data in "},
        {"no cations", 12, 6, "0", Outcome::Refused, "Invalid element data in "},
        {"ten cations", 12, 6, "10", Outcome::Refused, "Invalid element data in "},
        {"no oxygens", 12, 7, "0", Outcome::Accepted},
        {"ten oxygens", 12, 7, "10", Outcome::Refused, "Invalid element data in "},
    };
    RunCases(ShippedFile("ELEMENTS.DAT"), Files.ElementsFile, "InitElements", InitElements, [] {}, cases, op().boxes);
}

TEST_F(TablesTest, ElementTableEndingEarlyIsAReadFailure) {
    LoadShipped("CRYSTALS");
    std::string content = ShippedFile("ELEMENTS.DAT");
    // Cuts the text at its last "100 ", so the table runs out before the hundredth record is
    // complete. Unlike the crystal table, this one may not end early.
    content = content.substr(0, content.rfind("100 "));
    TableReader in(content);
    EXPECT_THROW(InitElements(in), Abort);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "InitElements");
    EXPECT_EQ(op().boxes[0].text, "Input past end of file");
    EXPECT_EQ(op().boxes[0].style, 16);
}

TEST_F(TablesTest, ChargesAreCreatedFromTheElementTableAndReadBack) {
    LoadShipped("ELEMENTS");
    std::ostringstream out;
    InitChargesCreate(out);
    const auto lines = test::Tokens(out.str());
    ASSERT_EQ(lines.size(), 100u);
    // `lines` counts from 0, so element n is at n - 1. The charges follow from the oxide: SiO2
    // gives 2 x 2 / 1 = 4 and Al2O3 gives 2 x 3 / 2 = 3.
    EXPECT_EQ(lines[0], (std::vector<std::string>{"1", "\"H\"", "1"}));
    EXPECT_EQ(lines[7], (std::vector<std::string>{"8", "\"O\"", "-2"}));
    EXPECT_EQ(lines[8][2], "-1");   // fluorine: no oxygen
    EXPECT_EQ(lines[9][2], "0");    // neon
    EXPECT_EQ(lines[13][2], "4");   // SiO2
    EXPECT_EQ(lines[25][2], "2");   // FeO
    EXPECT_EQ(lines[12][2], "3");   // Al2O3
    EXPECT_EQ(lines[85][2], "0");   // radon
    // Feeds the generated text straight back, so whatever `InitChargesCreate` writes must also
    // pass the checks of `InitCharges`.
    TableReader in(out.str());
    InitCharges(in);
    EXPECT_TRUE(op().boxes.empty());
    EXPECT_EQ(Tables.ElementCharges[14], 4);
    EXPECT_EQ(Tables.ElementCharges[8], -2);
}

TEST_F(TablesTest, ChargeChecks) {
    LoadShipped("ELEMENTS");
    std::ostringstream out;
    InitChargesCreate(out);
    const std::string charges = out.str();
    // Both ends of -10 to 10 are allowed. 10.5 is refused, so the fraction is not dropped before
    // the check.
    for (const auto& [value, refused] : std::vector<std::pair<std::string, bool>>{
             {"-10", false}, {"10", false}, {"10.5", true}, {"-10.5", true}}) {
        op().boxes.clear();
        TableReader in(WithValue(charges, 30, 2, value));
        if (!refused) {
            EXPECT_NO_THROW(InitCharges(in)) << value;
            continue;
        }
        EXPECT_THROW(InitCharges(in), Abort) << value;
        ASSERT_EQ(op().boxes.size(), 1u);
        EXPECT_EQ(op().boxes[0].title, "InitCharges");
        EXPECT_EQ(op().boxes[0].text, "Invalid charge data in " + Files.ChargesFile + " on line  30");
    }
}

TEST_F(TablesTest, MotorChecks) {
    // The start of the message depends on which group of records the bad value belongs to.
    const char* invalid = "Invalid motor data in ";
    const char* dcx = "Invalid DCX motion data in ";
    // Records 2 and 3 hold the low and high limits, and 15000 is the low one, so an equal high
    // limit is refused while a park position of 15000 passes. Backlash may be negative but not 5,
    // and a stage axis may not have 0. A tolerance of 0 is accepted, yet a tiny negative one is
    // refused.
    const std::vector<Case> cases = {
        {"equal limits", 3, 2, "15000", Outcome::Refused, "Low is greater than or equal to high in "},
        {"no steps per unit", 4, 7, "0", Outcome::Refused, invalid},
        {"no units per angstrom", 5, 0, "0", Outcome::Refused, invalid},
        {"minimum steps 0", 6, 3, "0", Outcome::Refused, invalid},
        {"backlash of 5", 7, 0, "5", Outcome::Refused, invalid},
        {"backlash of -10", 7, 0, "-10", Outcome::Accepted},
        {"backlash of 0 on a stage axis", 7, 6, "0", Outcome::Refused, invalid},
        {"filter of 0", 8, 1, "0", Outcome::Refused, dcx},
        {"velocity of 0", 13, 5, "0", Outcome::Refused, dcx},
        {"mode 9", 15, 0, "9", Outcome::Refused, dcx},
        {"mode 11", 15, 0, "11", Outcome::Accepted},
        {"joystick 0", 16, 0, "0", Outcome::Refused, "Invalid joystick data in "},
        {"joystick 2 of 0", 17, 7, "0", Outcome::Refused, "Invalid joystick data in "},
        {"tolerance 0", 18, 0, "0", Outcome::Accepted},
        {"tolerance 0.2", 18, 0, "0.2", Outcome::Refused, invalid},
        {"tolerance negative small", 18, 0, "-0.000001", Outcome::Refused, invalid},
        {"park outside", 19, 2, "90000", Outcome::Refused, invalid},
        {"park at the limit", 19, 2, "15000", Outcome::Accepted},
        {"text for a limit", 2, 0, "x", Outcome::ReadFails},
    };
    RunCases(ShippedFile("MOTORS.DAT"), Files.MotorsFile, "InitMotors", InitMotors, [] {}, cases, op().boxes);
}

// How far past an end a reading of a shipped motor is taken: a reading's
// error (the larger of one arrival tolerance, minimum steps over steps per
// unit, and 0.005 % of the farther end), not its tolerance times its range.
TEST_F(TablesTest, TheShippedMotorsReadingSlackIsAReadingsError) {
    LoadShipped("MOTORS");
    const struct Case {
        std::int16_t motor;
        float slack;       // by hand, two figures rounded up
        const char* read;  // the bound a reading is held to
    } cases[] = {
        {1, 4.3f, "between 14995.7 and 85004.3"},    // 85000 x 0.00005 = 4.25 over 1 / 10 steps
        {5, 4.3f, "between 14995.7 and 85004.3"},
        {6, 0.0013f, "between -25.0013 and 25.0013"},  // 25 x 0.00005 = 0.00125 over 1 / 1000
        {7, 0.0013f, "between -25.0013 and 25.0013"},
        {8, 0.001f, "between -0.501 and 0.501"},       // 1 / 1000 steps over 0.5 x 0.00005
    };
    for (const Case& c : cases) {
        // Names the motor in a failure, since the expectations below do not print it.
        SCOPED_TRACE(c.motor);
        EXPECT_FLOAT_EQ(MiscMotorReadingSlack(c.motor), c.slack);
        EXPECT_EQ(MiscMotorTravelText(c.motor, false, MotorBound::Read), c.read);
    }
    // A spectrometer reading a tenth of its range past an end is refused.
    EXPECT_FALSE(MiscMotorTravel(1, MotorBound::Read).Holds(85000 + 8500));
    // The bound is 85004.3, so this reading is just 0.7 too far; the one above misses by
    // thousands.
    EXPECT_FALSE(MiscMotorTravel(1, MotorBound::Read).Holds(85005));
}

TEST_F(TablesTest, MotorDefaultsForZero) {
    LoadShipped("MOTORS");
    EXPECT_EQ(Tables.MotorTolerances[1], 0.1f);
    // The log heading tested further down says that 0 stands for the high limit here. On the stage
    // axis the limits are -25 and 25, so the middle is (-25 + 25) / 2 = 0.
    EXPECT_EQ(Tables.MotorParkPositions[1], 85000);  // spectrometer: the high limit
    EXPECT_EQ(Tables.MotorParkPositions[6], 0);      // stage: the middle of the range
    EXPECT_EQ(Tables.MotorLabels[8], "Z");

    std::string motors = WithValue(ShippedFile("MOTORS.DAT"), 18, 6, "0");
    TableReader in(motors);
    InitMotors(in);
    EXPECT_EQ(Tables.MotorTolerances[6], 0.002f);
}

TEST_F(TablesTest, WAxisIsExemptFromBacklashToleranceAndParkChecks) {
    // Four stage axes: the ninth motor is W.
    Settings.NumberOfStageMotors = 4;
    auto lines = test::Tokens(ShippedFile("MOTORS.DAT"));
    // Copies the eighth motor's value in behind it in every record, ahead of the closing label, so
    // the ninth motor starts out with values that pass.
    for (auto& line : lines) line.insert(line.begin() + 8, line[7]);
    // `lines` counts from 0, so these are records 7, 18 and 19. On another stage axis a backlash
    // of 0 or a tolerance of 0.5 would be refused, and 7 lies far outside limits of -0.5 to 0.5.
    lines[6][8] = "0";     // backlash
    lines[17][8] = "0.5";  // tolerance
    lines[18][8] = "7";    // park outside the limits
    TableReader in(test::Join(lines));
    InitMotors(in);
    EXPECT_TRUE(op().boxes.empty());
    EXPECT_EQ(Tables.MotorTolerances[9], 0.5f);
}

TEST_F(TablesTest, MotorListingInDebugMode) {
    // Must be on before the load, because the listing is produced while the table is being read.
    Flags.DebugMode = true;
    // Drops text left from earlier work, so the searches below see this listing.
    Log.LogBuffer.clear();
    Log.WindowPending.clear();
    LoadShipped("MOTORS");
    // Passes the buffered lines on to the log window, which is where the test looks for them.
    IODumpLog();
    const std::string& shown = op().logWindow;
    EXPECT_NE(shown.find("\r\n\r\nMotors Configuration Information:\r\n"), std::string::npos);
    EXPECT_NE(shown.find("       X       Y       Z  Motor Labels\r\n"), std::string::npos);
    EXPECT_NE(shown.find("  Park Positions (0 = high limit"), std::string::npos);
}

TEST_F(TablesTest, ScalerChecks) {
    const char* e = "Invalid scaler data values in ";
    // A crystal change wait of -1 passes although -0.5 does not, so that check is not a plain
    // lower bound. Flip flag 2 is itself valid; it makes the position 0 in the next record
    // invalid, so the message names record 5. The equal stop size has a text of its own, compared
    // in a later test, and is left blank here.
    const std::vector<Case> cases = {
        {"dead time 0.1 with setting 0, no SX-50/51 interface", 13, 0, "0.1", Outcome::Accepted},
        // The range every editor and the PHA setter take a dead time in.
        {"dead time above 99", 13, 0, "99.5", Outcome::Refused, e},
        {"peaking start at 100 x range/6000", 19, 1, "1166", Outcome::Accepted},
        {"stop equal to start", 20, 0, "40", Outcome::Refused},
        {"stop of 0", 20, 0, "0", Outcome::Refused, e},
        {"crystal change wait -1", 33, 0, "-1", Outcome::Accepted},
        {"crystal change wait -0.5", 33, 0, "-0.5", Outcome::Refused, e},
        {"wavescan points 4", 17, 0, "4", Outcome::Refused, e},
        {"peak points 51", 18, 0, "51", Outcome::Refused, e},
        {"off-peak divisor 19", 14, 2, "19", Outcome::Refused, e},
        // The range every editor and the PHA setter take a gain in.
        {"gain 0", 26, 4, "0", Outcome::Accepted},
        {"gain above 1000", 26, 4, "1000.5", Outcome::Refused, e},
        {"attempts 4", 21, 4, "4", Outcome::Refused, e},
        {"peak to background 1", 22, 0, "1", Outcome::Refused, e},
        {"peak counts 9", 23, 0, "9", Outcome::Refused, e},
        {"SX setting 11", 35, 0, "11", Outcome::Refused, e},
        {"flip position 0 with flag 2", 4, 0, "2", Outcome::Refused, e, 5},
        {"flip flag 5", 4, 0, "5", Outcome::Ends},
        {"seven crystals", 6, 1, "7", Outcome::Ends},
        {"unknown crystal", 8, 2, "\"XYZ\"", Outcome::Ends},
        {"any text beyond the crystals", 11, 1, "\"XYZ\"", Outcome::Accepted},
    };
    // Motors are loaded again for each case, since the peaking sizes are checked against the motor
    // range.
    RunCases(ShippedFile("SCALERS.DAT"), Files.ScalersFile, "InitScalers", InitScalers, [this] { LoadShipped("MOTORS"); },
             cases, op().boxes);
}

TEST_F(TablesTest, ScalerMessagesThatEndTheProgram) {
    const std::string& file = Files.ScalersFile;
    struct EndCase {
        int record, index;
        const char* value;
        std::string text;
    };
    // Whole texts are compared here. They name the line before the file, or go on after it, which
    // the start + file + line form of `Case` cannot express. Index 1 in record 6 is reported as
    // scaler 2.
    const EndCase cases[] = {
        {4, 0, "5", "Invalid crystal flip flag on line  4 in " + file},
        {6, 1, "7", "Invalid number of crystals on scaler  2 on line  6 in " + file},
        {8, 2, "\"XYZ\"", "Crystal name XYZ, on line  8 in " + file + " does not match any crystal from " +
                              Files.CrystalsFile},
        // A blank name in a position the scaler uses finds no unused crystal entry.
        {8, 2, "\"\"", "Crystal name  , on line  8 in " + file + " does not match any crystal from " +
                           Files.CrystalsFile},
    };
    for (const auto& c : cases) {
        // Reloads the earlier tables for each case, because the previous one stopped partway
        // through the scaler table.
        LoadShipped("MOTORS");
        op().boxes.clear();
        TableReader in(WithValue(ShippedFile("SCALERS.DAT"), c.record, c.index, c.value));
        EXPECT_THROW(InitScalers(in), EndProgram);
        ASSERT_EQ(op().boxes.size(), 1u);
        EXPECT_EQ(op().boxes[0].text, c.text);
    }
}

TEST_F(TablesTest, PeakingStepsAgainstTheMotorRange) {
    // The range is 70000, so starts from 70000 / 6000 to 100 times that pass.
    const std::string& file = Files.ScalersFile;
    // 70000 / 6000 is 11.67, so 11 is too small; 100 times that is 1166.7, so 1200 is too large.
    // The 1166 accepted in `ScalerChecks` sits just under the upper limit.
    const std::pair<const char*, std::string> cases[] = {
        {"11", "Peaking start size is too small in " + file + " on line  19"},
        {"1200", "Peaking start size is too large in " + file + " on line  19"},
    };
    for (const auto& [value, text] : cases) {
        LoadShipped("MOTORS");
        op().boxes.clear();
        TableReader in(WithValue(ShippedFile("SCALERS.DAT"), 19, 0, value));
        EXPECT_THROW(InitScalers(in), Abort);
        ASSERT_EQ(op().boxes.size(), 1u);
        EXPECT_EQ(op().boxes[0].text, text);
    }
    LoadShipped("MOTORS");
    op().boxes.clear();
    // The shipped start size is 40 as well, and the stop size has to be smaller, not merely equal.
    TableReader in(WithValue(ShippedFile("SCALERS.DAT"), 20, 0, "40"));
    EXPECT_THROW(InitScalers(in), Abort);
    // `at(0)` throws if no box was shown; no count is asserted before it.
    EXPECT_EQ(op().boxes.at(0).text,
              "Peaking stop size is greater than or equal to peaking start size in " + file + " on line  20");
}

TEST_F(TablesTest, ScalerValuesAndReplacements) {
    LoadShipped("MOTORS");
    // Index 1 is scaler 2. A peak offset of 0 is replaced while reading, here by 400.
    std::string scalers = WithValue(ShippedFile("SCALERS.DAT"), 34, 1, "0");
    TableReader in(scalers);
    InitScalers(in);
    EXPECT_TRUE(op().boxes.empty());
    // The file gives dead times in microseconds and the table keeps seconds, so 3 becomes
    // 0.000003.
    EXPECT_FLOAT_EQ(Tables.ScalerDeadTimes[1], 0.000003f);
    EXPECT_EQ(Tables.ScalerSX50PHACodes[1], 3);
    EXPECT_EQ(Tables.ScalerPeakOffsets[2], 400);
    EXPECT_EQ(Tables.CrystalNames[1][1], "TAP");
    EXPECT_EQ(Tables.CrystalNames[2][3], " ");  // empty texts are kept as one blank
    EXPECT_EQ(Tables.FixedSpecElements[1], " ");
    EXPECT_EQ(Tables.SpecDisplayLabels[5], "Sp5");
}

// A dead-time code of 0 is taken from the scaler's dead time; only the
// SX-50/51 interface sends it, so only there must it lie in 1 to 10. A code
// written out stays 1 to 10 everywhere.
TEST_F(TablesTest, TheDeadTimeCodeHoldsWhereTheInterfaceSendsIt) {
    // With code 0 the dead time supplies the code: 10.4 gives 10 and passes for interface 6, while
    // 0.4 and 15 fall outside 1 to 10 and are refused there. Interface 0 keeps even the
    // out-of-range 15 and 0. A written code of 11 is refused with interface 0 too.
    const struct Case {
        int interface;
        const char* deadTime;  // microseconds, scaler 2
        const char* code;
        bool refused;
        int stored;  // the code kept when taken
    } cases[] = {
        {0, "15", "0", false, 15}, {0, "0.1", "0", false, 0}, {6, "15", "0", true, 0},  {6, "10.4", "0", false, 10},
        {6, "0.4", "0", true, 0},  {6, "3", "7", false, 7},   {0, "3", "11", true, 0},  {0, "15", "4", false, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.deadTime) + " us, code " + c.code + ", interface " + std::to_string(c.interface));
        LoadShipped("MOTORS");
        // Has to be set before `InitScalers`, whose check of the code depends on it.
        Settings.InterfaceType = static_cast<std::int16_t>(c.interface);
        op().boxes.clear();
        TableReader in(WithValue(WithValue(ShippedFile("SCALERS.DAT"), 13, 1, c.deadTime), 35, 1, c.code));
        if (c.refused) {
            EXPECT_THROW(InitScalers(in), Abort);
            ASSERT_EQ(op().boxes.size(), 1u);
            EXPECT_EQ(op().boxes[0].text, "Invalid scaler data values in " + Files.ScalersFile + " on line  35");
        } else {
            EXPECT_NO_THROW(InitScalers(in));
            EXPECT_TRUE(op().boxes.empty());
            EXPECT_EQ(Tables.ScalerSX50PHACodes[2], c.stored);
            // `stof` gives microseconds, so it is divided by a million to match the stored
            // seconds.
            EXPECT_FLOAT_EQ(Tables.ScalerDeadTimes[2], std::stof(c.deadTime) / 1e6f);
        }
    }
}

// A table of one fixed and one tunable scaler, made from the shipped columns.
class FixedScalerTest : public TablesTest {
protected:
    void SetUp() override {
        TablesTest::SetUp();
        // Motors are loaded before the spectrometer counts change, while the counts still fit the
        // columns of the shipped motor table.
        LoadShipped("MOTORS");
        Settings.NumberOfFixedSpecs = 1;
        Settings.NumberOfTunableSpecs = 1;
        auto lines = test::Tokens(ShippedFile("SCALERS.DAT"));
        // The old second column becomes the fixed scaler and the old first the tunable one; the
        // last value is the label that closes the record. The new list is built in full before it
        // replaces `line`, so the old values can be read here.
        for (auto& line : lines) line = {line[1], line[0], line.back()};
        // A fixed scaler needs a known element and line, which the shipped columns leave blank.
        lines[1][0] = "\"Fe\"";
        lines[2][0] = "\"ka\"";
        scalers = test::Join(lines);
    }
    std::string scalers;
};

TEST_F(FixedScalerTest, FixedSpectrometers) {
    {
        TableReader in(scalers);
        InitScalers(in);
        EXPECT_TRUE(op().boxes.empty());
    }
    // Tunable-only checks skip the fixed scaler.
    {
        // Index 0 is now the fixed scaler. The same 4 is refused for a tunable scaler in
        // `ScalerChecks`.
        TableReader in(WithValue(scalers, 17, 0, "4"));
        InitScalers(in);
        EXPECT_TRUE(op().boxes.empty());
    }
    const std::string& file = Files.ScalersFile;
    // An empty symbol and an unknown one get the same message. Unlike most bad scaler values,
    // these end the program.
    const struct {
        int record;
        const char* value;
        std::string text;
    } cases[] = {
        {2, "\"\"", "Bad fixed spectrometer element symbol on line  2 in " + file},
        {2, "\"Qq\"", "Bad fixed spectrometer element symbol on line  2 in " + file},
        {3, "\"kc\"", "Bad fixed element xray symbol on line  3 in " + file},
    };
    for (const auto& c : cases) {
        op().boxes.clear();
        TableReader in(WithValue(scalers, c.record, 0, c.value));
        EXPECT_THROW(InitScalers(in), EndProgram);
        ASSERT_EQ(op().boxes.size(), 1u);
        EXPECT_EQ(op().boxes[0].text, c.text);
    }
}

// Starts from a table that `InitDetectorsCreate` generates, not from a shipped file. The scaler
// table comes first, because the generated labels must match it.
class DetectorTest : public TablesTest {
protected:
    void SetUp() override {
        TablesTest::SetUp();
        LoadShipped("SCALERS");
        std::ostringstream out;
        InitDetectorsCreate(out);
        detectors = out.str();
    }
    std::string detectors;
};

TEST_F(DetectorTest, DefaultTableReadsBackSilently) {
    const auto lines = test::Tokens(detectors);
    // After the label record come four groups of a count and twelve entries, 4 x 13 = 52 records,
    // so the counts stand at records 2, 15, 28 and 41 and the exchange flags begin at 54. The
    // tests below rely on these positions.
    ASSERT_EQ(lines.size(), 69u);
    EXPECT_EQ(detectors.substr(0, detectors.find("\r\n")),
              "   \"Sp1\"   \"Sp2\"   \"Sp3\"   \"Sp4\"   \"Sp5\"        \"Scaler Labels\"");
    EXPECT_EQ(lines[2].back(), "\"Slit Size Strings [1]\"");
    EXPECT_EQ(lines[40].back(), "\"Number of Unused\"");
    EXPECT_EQ(lines[68].back(), "\"Default Unused Indexes [1 to Number of Unused]\"");
    TableReader in(detectors);
    InitDetectors(in);
    EXPECT_TRUE(op().boxes.empty());
    for (int i = 1; i <= 5; ++i) {
        // No choices are defined, yet the default indexes are 1; the range of an index is checked
        // against the count only once there are choices.
        EXPECT_EQ(Tables.NumberOfSlitSizes[i], 0);
        EXPECT_EQ(Tables.DefaultSlitSizeIndexes[i], 1);
        EXPECT_EQ(Tables.DefaultDetectorModeIndexes[i], 1);
        // Entry 12 is the last of the group, and an empty text is kept as one blank.
        EXPECT_EQ(Tables.SlitSizeStrings[i][12], " ");
    }
}

TEST_F(DetectorTest, DetectorChecks) {
    // Twelve entries fit a group, so 13 is refused in each of the four. With no slit sizes an
    // index of 0 passes, but -1 is refused even so. An exchange position of 1 lies below the
    // motor's low limit and still passes, because its flag is 0.
    const std::vector<Case> cases = {
        {"13 slit sizes", 2, 0, "13", Outcome::Refused, "Too many slit sizes defined in "},
        {"13 slit positions", 15, 1, "13", Outcome::Refused, "Too many slit positions defined in "},
        {"13 detector modes", 28, 2, "13", Outcome::Refused, "Too many detector modes defined in "},
        {"13 unused", 41, 3, "13", Outcome::Refused, "Too many unused defined in "},
        {"exchange flag 3", 54, 0, "3", Outcome::Refused, "Invalid detector data values in "},
        {"reserved exchange flag 3", 57, 4, "3", Outcome::Refused, "Invalid detector data values in "},
        {"default index 0 without slit sizes", 66, 0, "0", Outcome::Accepted},
        {"default index -1", 67, 0, "-1", Outcome::Refused, "Invalid detector data values in "},
        {"exchange position outside the motor, flag 0", 58, 0, "1", Outcome::Accepted},
    };
    RunCases(detectors, Files.DetectorsFile, "InitDetectors", InitDetectors, [] {}, cases, op().boxes);
}

TEST_F(DetectorTest, ExchangePositionsAndDefaultIndexesDependOnEarlierRecords) {
    // Returns the text of the first box, or an empty string when the table is accepted, so each
    // check is one comparison. It catches `Abort` alone; an `EndProgram` would fail the test.
    auto run = [&](const std::string& content) {
        op().boxes.clear();
        TableReader in(content);
        try {
            InitDetectors(in);
        } catch (const Abort&) {
        }
        return op().boxes.empty() ? std::string() : op().boxes[0].text;
    };
    const std::string& file = Files.DetectorsFile;
    // Flag 2 on a tunable scaler: the position must lie within its motor's limits.
    std::string flag2 = WithValue(detectors, 54, 1, "2");
    // Record 54 comes before record 58, so the reader already knows the flag when it meets the
    // position. 90000 is past the high limit, while 85000, the limit itself, passes.
    EXPECT_EQ(run(WithValue(flag2, 58, 1, "90000")), "Position out of range in " + file + " on line  58");
    EXPECT_EQ(run(WithValue(flag2, 58, 1, "85000")), "");
    // Flag 1: any position.
    EXPECT_EQ(run(WithValue(WithValue(detectors, 54, 1, "1"), 58, 1, "90000")), "");
    // With two slit sizes the default index must be 1 or 2.
    std::string two = WithValue(detectors, 2, 0, "2");
    // An index of 0 was fine while there were no slit sizes; with two of them it is refused, as is
    // 3, one past the count.
    EXPECT_EQ(run(WithValue(two, 66, 0, "0")), "Detector default index out of range in " + file + " on line  66");
    EXPECT_EQ(run(WithValue(two, 66, 0, "3")), "Detector default index out of range in " + file + " on line  66");
    EXPECT_EQ(run(WithValue(two, 66, 0, "2")), "");
}

TEST_F(DetectorTest, LabelsMustMatchTheScalerTable) {
    TableReader in(WithValue(detectors, 1, 2, "\"Spec3\""));
    EXPECT_THROW(InitDetectors(in), Abort);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].text, "Invalid scaler labels in " + Files.DetectorsFile +
                                      " (must be the same as those in " + Files.ScalersFile + ")");
    op().boxes.clear();
    // Labels are compared without regard to case or outer blanks, so " sp3 " matches Sp3.
    TableReader same(WithValue(detectors, 1, 2, "\" sp3 \""));
    EXPECT_NO_THROW(InitDetectors(same));
}

// Turns on the option without which no calibration file is read.
class CalibrationTest : public TablesTest {
protected:
    void SetUp() override {
        TablesTest::SetUp();
        LoadShipped("SCALERS");
        Settings.UseMultiplePeakCalibrationOffset = true;
        Tables.CoeCoefficient1[2][1][1] = 9;  // from an earlier read
    }
};

TEST_F(CalibrationTest, CoefficientsByRecord) {
    // Spectrometer 1 has four crystals, the others as shipped.
    std::string content =
        "1, \"TAP\", 0, 1, 0, 0, 0\r\n"
        "1, \"PET\", 0, 1, 1.5, 0, 0\r\n"
        "1, \"lde1\", 1, \"a\", \"b\", 1, 2, 3, 1, 2.5, 0, 0\r\n"  // one point; crystal in other case
        "1, \"LDE2\", 0, 1, 0, 0, 0\r\n"
        "2, \"LIF\", 0, 3, 7, 0, 0\r\n";                            // coefficients of another spectrometer
    // Adds the other crystals, spectrometer by spectrometer, with no points. `rest[0]` is the
    // spectrometer's digit, repeated as the owner of the coefficients so that they are accepted.
    for (const char* rest : {"2, \"PET\"", "3, \"LIF\"", "3, \"PET\"", "4, \"TAP\"", "4, \"PET\"", "4, \"LDE1\"",
                             "4, \"LDEB\"", "5, \"LIF\"", "5, \"PET\""})
        content += std::string(rest) + ", 0, " + rest[0] + ", 0, 0, 0\r\n";
    WriteFile("TARVELIN-KA.CAL", content);
    InitCoefficients(0);
    EXPECT_TRUE(op().boxes.empty());
    EXPECT_EQ(Tables.CoeCoefficient1[1][2][0], 1.5f);
    // The owner and coefficients follow the points: "lde1" has one point of five values, then
    // owner 1, then 2.5. The name matches LDE1, the third crystal, despite its case.
    EXPECT_EQ(Tables.CoeCoefficient1[1][3][0], 2.5f);
    // This row names 3 as the owner while it belongs to spectrometer 2, so its 7 is not taken.
    EXPECT_EQ(Tables.CoeCoefficient1[2][1][0], 0);
    // A missing file leaves the line's coefficients as they were.
    InitCoefficients(1);
    EXPECT_EQ(Tables.CoeCoefficient1[2][1][1], 9);
}

TEST_F(CalibrationTest, TooManyPointsIsAReadFailure) {
    WriteFile("TARVELIN-KA.CAL", "1, \"TAP\", 6\r\n");
    EXPECT_THROW(InitCoefficients(0), Abort);
    ASSERT_EQ(op().boxes.size(), 1u);
    // The title is that of the routine reading the file, not `InitCoefficients`.
    EXPECT_EQ(op().boxes[0].title, "WaveCalibrateReadWrite2");
    EXPECT_EQ(op().boxes[0].style, 16);
}

TEST_F(CalibrationTest, NothingIsReadWithTheOptionOff) {
    Settings.UseMultiplePeakCalibrationOffset = false;
    // This text could not be read as a calibration record, so the silence shows that the file is
    // left alone.
    WriteFile("TARVELIN-KA.CAL", "damaged");
    EXPECT_NO_THROW(InitCoefficients(0));
    EXPECT_TRUE(op().boxes.empty());
}

}  // namespace
}  // namespace tarvelin
