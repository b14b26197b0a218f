// The motor and crystal position file TARVELIN.COR and the element position
// file TARVELIN.ELM.

#include <gtest/gtest.h>

#include <string>

#include "acquisition/crystal_positions.h"
#include "acquisition_fixture.h"
#include "support/comma_locale.h"

namespace tarvelin {
namespace {

// Checks how motor positions, offsets and crystals, and the element position file, are saved and
// loaded, by comparing file contents and message boxes with expected text. The Recalb functions
// work on the globals Instrument, Spectrometers and ElementPositions and on files in the fixture's
// folder. A test therefore sets the globals, makes the call, then reads the file or looks at what
// a load brought back. The answer to a question has to be queued in op().answers before the call
// that asks it.
class CrystalPositionsTest : public test::AcquisitionTest {
protected:
    void SetUp() override {
        AcquisitionTest::SetUp();
        // The header and history lines are global, so without this a test could start with those
        // of the test before it.
        ElementPositions = {};
    }
    // Two spectrometers and a two-axis stage.
    void SetPositions() {
        Instrument.MotorPositions[1] = 48123.25f;
        Instrument.MotorPositions[2] = 61000.5f;
        Instrument.MotorPositions[3] = -1234.125f;
        Instrument.MotorPositions[4] = 0.1f;
        // Gives 10.5, 21, 31.5 and 42, a different offset for each motor, so that values stored in
        // the wrong order would show.
        for (int m = 1; m <= 4; ++m) Instrument.MotorOffsets[m] = static_cast<float>(m) * 10.5f;
        Spectrometers.CurrentCrystals[1] = "LIF";
        Spectrometers.CurrentCrystals[2] = "PET";
    }
};

// One value a line: four positions, four offsets, then the quoted crystals of the two
// spectrometers, ten in all.
constexpr const char* kCor =
    "48123.25\n61000.5\n-1234.125\n0.1\n10.5\n21\n31.5\n42\n\"LIF\"\n\"PET\"\n";

TEST_F(CrystalPositionsTest, PositionsSurviveARestartWhateverTheLocale) {
    for (bool comma : {false, true}) {
        SCOPED_TRACE(comma ? "decimal comma locale" : "C locale");
        std::unique_ptr<test::CommaDecimalLocale> locale;
        // Held by the pointer so that the comma locale covers both the write and the load and ends
        // with this pass of the loop.
        if (comma) locale = std::make_unique<test::CommaDecimalLocale>();
        SetPositions();
        RecalbGetSetCrystalMotorPositions(CrystalMotorFileMode::Write);
        EXPECT_EQ(ReadFile("TARVELIN.COR"), kCor) << "two positions and two offsets for the stage";
        // Cleared so that the values compared below can only have come from the file.
        Instrument = {};
        Spectrometers = {};
        RecalbLoadCrystalMotorPositions();
        EXPECT_FLOAT_EQ(Instrument.MotorPositions[1], 48123.25f);
        EXPECT_FLOAT_EQ(Instrument.MotorPositions[4], 0.1f);
        EXPECT_FLOAT_EQ(Instrument.MotorOffsets[3], 31.5f);
        EXPECT_EQ(Spectrometers.CurrentCrystals[1], "LIF");
        EXPECT_EQ(Spectrometers.CurrentCrystals[2], "PET");
        // Only the crystal is blanked, to show that the call for crystals alone fetches it again
        // from the same file.
        Spectrometers.CurrentCrystals[2] = "";
        RecalbGetCrystalPositionsOnly();
        EXPECT_EQ(Spectrometers.CurrentCrystals[2], "PET");
    }
    EXPECT_TRUE(op().boxes.empty());
}

TEST_F(CrystalPositionsTest, WithoutAUsableFileMotorsStartInTheMiddleOfTheirTravel) {
    // Two spectrometers and four stage motors make 6 motors, so a file needs 6 positions, 6
    // offsets and 2 crystals, the 14 values named in the message below.
    Settings.NumberOfStageMotors = 4;
    Settings.ZMotor = 5;
    Settings.WMotor = 6;
    Tables.MotLoLimit[5] = -500;
    Tables.MotHiLimit[5] = 500;
    // The middle of 1 and 4 is 2.5, a fraction, which is what tells the truncated position 2 from
    // the offset 2.5.
    Tables.MotLoLimit[6] = 1;
    Tables.MotHiLimit[6] = 4;
    struct Case {
        const char* what;
        const char* content;  // nullptr: no file
        const char* message;  // "" : none
    };
    // The second file is intact but has 10 values instead of 14. The third has the right 14, so it
    // passes the count and fails on its sixth value, the x.
    const Case cases[] = {
        {"no file", nullptr, ""},
        {"values of another configuration", kCor,
         " holds 10 values, but the 6 motors and 2 tunable spectrometers of this configuration need 14: the motor "
         "positions and crystals were not loaded"},
        {"a damaged value", "1\n2\n3\n4\n5\nx\n1\n2\n3\n4\n5\n6\n\"LIF\"\n\"PET\"\n",
         "Value 6 of {} is not a motor position (x): the motor positions and crystals were not loaded"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        op().boxes.clear();
        // Removes the file of the previous case; remove accepts a file that is not there, as in
        // the first pass.
        std::filesystem::remove(folder() + "TARVELIN.COR");
        if (c.content) WriteFile("TARVELIN.COR", c.content);
        Instrument = {};
        RecalbLoadCrystalMotorPositions();
        // The middle of the spectrometer's limits: (20000 + 90000) / 2 = 55000.
        EXPECT_FLOAT_EQ(Instrument.MotorPositions[1], 55000);
        EXPECT_FLOAT_EQ(Instrument.MotorOffsets[1], 55000);
        EXPECT_FLOAT_EQ(Instrument.MotorPositions[3], 0);
        EXPECT_FLOAT_EQ(Instrument.MotorPositions[6], 2) << "W truncated";
        EXPECT_FLOAT_EQ(Instrument.MotorOffsets[6], 2.5f) << "its origin is not";
        EXPECT_EQ(Spectrometers.CurrentCrystals[2], "PET");
        if (std::string(c.message).empty()) {
            EXPECT_TRUE(op().boxes.empty());
        } else {
            ASSERT_EQ(op().boxes.size(), 1u);
            EXPECT_EQ(LastBox().title, "RecalbGetSetCrystalMotorPositions");
            std::string message = c.message;
            // The path is known only at run time: it replaces {} where the message has one and
            // otherwise goes in front.
            const auto at = message.find("{}");
            if (at != std::string::npos) message.replace(at, 2, folder() + "TARVELIN.COR");
            else message = folder() + "TARVELIN.COR" + message;
            EXPECT_EQ(LastBox().text, message);
            EXPECT_EQ(ReadFile("TARVELIN.COR"), c.content) << "kept for the operator until the next save";
        }
    }
}

TEST_F(CrystalPositionsTest, ASaveOfAPositionOutOfRangeAsksFirst) {
    WriteFile("TARVELIN.COR", kCor);
    SetPositions();
    // Above the upper limit of 90000, while the other motors keep the values already in the file.
    Instrument.MotorPositions[2] = 95000;
    op().answers.push_back(MsgBoxAnswer::No);
    RecalbSaveCrystalMotorPositions();
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(LastBox().title, "RecalbSaveCrystalMotorPositions");
    EXPECT_EQ(LastBox().text,
              "Motor  2 position:  95000 is out of range, are you sure you want to save the motor positions to the "
              "TARVELIN.COR file?");
    EXPECT_EQ(LastBox().style, MsgBoxStyle::YesNo + MsgBoxStyle::Question + MsgBoxStyle::DefaultButton2);
    EXPECT_EQ(ReadFile("TARVELIN.COR"), kCor) << "No keeps the bytes";
    op().answers.push_back(MsgBoxAnswer::Yes);
    RecalbSaveCrystalMotorPositions();
    EXPECT_NE(ReadFile("TARVELIN.COR").find("95000\n"), std::string::npos);
}

TEST_F(CrystalPositionsTest, TheElementFileKeepsItsHistoryBehindTheTunings) {
    UseSimulator();  // its display shows the tuned elements
    SampleRecord s;
    const int fe = AddChannel(s, "Fe", 1, 1, "LIF");
    AddChannel(s, "Si", 0, 0, "TAP");
    // Three different positions, so the expected line also fixes their order in the file: on-peak,
    // high, low.
    s.OnPeak[fe] = 48100.5f;
    s.HiPeak[fe] = 48600;
    s.LoPeak[fe] = 47600;
    RecalbAppendSampleToELMFile(s);
    RecalbUpdateElementXrayPositions(1, "Fe", "ka", "LIF");
    // The header has one line per counter: the fixed spectrometer is counter 1, spectrometers 1
    // and 2 are counters 2 and 3. An untuned counter is stored as blanks, not as empty strings.
    const std::string header = "1,\"Si\",\"ka\",\"TAP\"\n2,\"Fe\",\"ka\",\"LIF\"\n3,\"  \",\"  \",\"            \"\n";
    const std::string lines = "2,1,\"Fe\",\"ka\",\"LIF\",48100.5,48600,47600\n1,0,\"Si\",\"ka\",\"TAP\",0,0,0\n";
    EXPECT_EQ(ReadFile("TARVELIN.ELM"), header + lines);

    // A stop of the move window changes only the tunable counters' crystals.
    Spectrometers.CurrentCrystals[1] = "PET";
    // With the two crystals exchanged, counters 2 and 3 both change, while counter 1 keeps TAP and
    // counter 2 keeps its Fe.
    Spectrometers.CurrentCrystals[2] = "LIF";
    RecalbUpdateCrystalPositionsOnly();
    EXPECT_EQ(ReadFile("TARVELIN.ELM"),
              "1,\"Si\",\"ka\",\"TAP\"\n2,\"Fe\",\"ka\",\"PET\"\n3,\"  \",\"  \",\"LIF\"\n" + lines);

    // Recording a tuning keeps the latest element lines only.
    for (std::size_t i = 0; i < kElmLinesKept; ++i) RecalbAppendSampleToELMFile(s);
    // Each append above adds a Fe and a Si line, twice kElmLinesKept in all, so there is more than
    // can be kept. Spectrometer 2 is counter 3, hence Header[3] below.
    RecalbUpdateElementXrayPositions(2, "Ca", "ka", "PET");
    RecalbGetDataFromFile();
    EXPECT_EQ(ElementPositions.Lines.size(), kElmLinesKept);
    EXPECT_EQ(ElementPositions.Header[3].Symbol, "Ca");

    // A counter line has four fields; this one lacks the crystal.
    WriteFile("TARVELIN.ELM", "1,\"Si\",\"ka\"\n");
    EXPECT_THROW(RecalbGetDataFromFile(), Abort);
    EXPECT_EQ(LastBox().title, "RecalbGetDataFromFile");
    EXPECT_EQ(LastBox().text, "Line 1 of " + folder() + "TARVELIN.ELM is not a counter line");
}

}  // namespace
}  // namespace tarvelin
