/*
 * Runs interface types 6 and 8 from start to close through the RealTime dispatchers, with the
 * program's drivers on top of scripted vendor libraries. Each test sets the interface type and the
 * motor tables first, then starts the interface, sets the default state, and moves, changes
 * crystals and counts. Results are read from shared state such as Instrument and Counting, and
 * from the calls the scripted libraries recorded. Time is a manual clock, so an operation finishes
 * only as the test moves it on.
 */
#include <gtest/gtest.h>

#include <functional>

#include "base/sample_record.h"
#include "instrument/realtime_beam.h"
#include "library_fixture.h"

namespace tarvelin::test {
namespace {

// Polls through its dispatcher until done, the clock moving a second
// between polls.
bool Polled(ManualClock& clock, const std::function<void(bool&)>& poll) {
    bool done = false;
    // The limit of 100 polls turns an operation that never finishes into a false result instead of
    // a hang.
    for (int i = 0; i < 100 && !done; ++i) {
        poll(done);
        if (!done) clock.AdvanceSeconds(1);
    }
    return done;
}

// Interface types 6 and 8 (with the EDAX stage) through the dispatchers,
// with the program's own drivers installed.
class LibraryDispatchTest : public LibraryDispatchedTest {
protected:
    // Joins every box into one string, so comparing it with an empty one prints all the messages
    // when a test fails.
    std::string Boxes() {
        std::string all;
        for (const ShownBox& b : op().boxes) all += b.title + ": " + b.text + "\n";
        return all;
    }

    // Moves, changes a crystal and counts through the dispatchers.
    void Cycle(std::int16_t spectrometer, float target, const std::string& crystal, std::int16_t stageMotor,
               float stageTarget) {
        RealTimeMoveMotor(spectrometer, target);
        EXPECT_TRUE(Polled(clock(), [&](bool& done) { RealTimeGetMotorStatus(spectrometer, done); }));
        EXPECT_FLOAT_EQ(Instrument.MotorPositions[spectrometer], target);
        RealTimeMoveMotor(stageMotor, stageTarget);
        EXPECT_TRUE(Polled(clock(), [&](bool& done) { RealTimeGetMotorStatus(stageMotor, done); }));
        // The stage position is read back explicitly before it is compared; the spectrometer's
        // above is expected to be current as soon as its status reports done.
        RealTimeGetMotorPosition(stageMotor);
        EXPECT_FLOAT_EQ(Instrument.MotorPositions[stageMotor], stageTarget);

        RealTimeChangeCrystal(spectrometer, crystal);
        EXPECT_TRUE(Polled(clock(), [&](bool& done) { RealTimeGetCrystalStatus(spectrometer, done); }));

        SampleRecord sample;
        RealTimeStartCounts(spectrometer, 5, 1000000, 1, sample);
        EXPECT_TRUE(Polled(clock(), [&](bool& done) { RealTimeGetCounts(spectrometer, 1, done); }));
        EXPECT_EQ(Counting.ScalerCountTimes[spectrometer], 5);
        // 5000 counts in 5 seconds is 1000 a second.
        EXPECT_EQ(Counting.ScalerCounts[spectrometer], 5000);
        EXPECT_EQ(Boxes(), "");
    }
};

TEST_F(LibraryDispatchTest, TheSX50StartsSetsItsDefaultStateMovesChangesCrystalsAndCounts) {
    Settings.InterfaceType = 6;
    Configure(2, {"PET", "LIF"});
    sx50_->spectrometers[1].position = 40000;
    sx50_->spectrometers[2].position = 50000;
    // The console gives names in brackets, one with a trailing space, and the driver must reduce
    // them to the table's names. Configure made PET current on both spectrometers, so LIF on
    // spectrometer 2 can only have come from this answer.
    sx50_->console["PRIN 1 XNAM$[1]"].values = {{"[PET]", ">"}};
    sx50_->console["PRIN 1 XNAM$[2]"].values = {{"[LIF ]", ">"}};
    RealTimeInitInterface();
    RealTimeSetDefaultState();
    EXPECT_EQ(Boxes(), "");
    EXPECT_FLOAT_EQ(Instrument.MotorPositions[2], 50000);
    EXPECT_EQ(Spectrometers.CurrentCrystals[2], "LIF");
    Cycle(1, 45000, "LIF", 4, -120);

    // A reading outside the limits is read again, the stage and then the
    // spectrometer told to settle first.
    sx50_->positionReadings[1].values = {10, 10, 10, 41000};
    // Drops the calls made so far, so the comparison below sees only those of this one read. The
    // three readings of 10 lie under the low limit of 20000; 41000 is the first inside.
    sx50_->calls.clear();
    RealTimeGetMotorPosition(1);
    EXPECT_FLOAT_EQ(Instrument.MotorPositions[1], 41000);
    EXPECT_EQ(sx50_->CallsOf("SX_WriteWDS"),
              (std::vector<std::string>{"SX_WriteWDS mov stag", "SX_WriteWDS rmov 1 0"}));

    // Clearing the link stops what still moves.
    float target = 60000;
    // This move is deliberately not polled to its end: spectrometer 2 is still moving when the
    // link is cleared, so it alone must be stopped.
    RealTimeMoveMotor(2, target);
    sx50_->calls.clear();
    RealTimeStringClear();
    EXPECT_EQ(sx50_->CallsOf("SX_Stop"), std::vector<std::string>{"SX_StopSpectro 2"});
    RealTimeCloseInterface();
    EXPECT_EQ(SX50.SX50Handle, 0);
}

TEST_F(LibraryDispatchTest, TheElionixWithItsStageStartsSetsItsDefaultStateMovesChangesCrystalsAndCounts) {
    Settings.InterfaceType = 8;
    Settings.EdaxStagePresent = true;
    Configure(1, {"PET", "LIF"});
    // Replaces the limits of 20000 to 90000 that Configure set, which would exclude the positions
    // 120 and 180.5 used here.
    Tables.MotLoLimit[1] = 50;
    Tables.MotHiLimit[1] = 300;
    Instrument.MotorPositions[1] = 120;
    for (int m = 2; m <= 4; ++m) Tables.MotUnitsToAngstromMicron[m] = 10;
    try {
        RealTimeInitInterface();
        RealTimeSetDefaultState();
    } catch (...) {
        // Prints the boxes before passing the exception on, since the exception alone would not
        // show the driver's message.
        ADD_FAILURE() << Boxes();
        throw;
    }
    EXPECT_TRUE(Elionix.ElionixInitialized);
    EXPECT_TRUE(EdaxStage.EdaxStageInitialized);
    // The library is given the position times 1000, so 120 goes out as 120000.
    EXPECT_EQ(elionix_->CallsOf("Wssp"), std::vector<std::string>{"Wssp 120000"});
    EXPECT_EQ(Boxes(), "");
    Cycle(1, 180.5f, "LIF", 3, 25);
    float w = 0;
    RealTimeMoveStageMotors(0, 1, 2, 3, w);
    // Nothing polls this stage move, so the clock is moved on by hand before the positions are
    // read.
    clock().AdvanceSeconds(3);
    RealTimeGetStageMotorPositions();
    EXPECT_FLOAT_EQ(Instrument.MotorPositions[4], 3);

    RealTimeCloseInterface();
    EXPECT_FALSE(Elionix.ElionixInitialized);
    EXPECT_FALSE(EdaxStage.EdaxStageInitialized);
    // Closing leaves the spectrometer at 250, sent as 250000, as its last command.
    EXPECT_EQ(elionix_->CallsOf("Wssp").back(), "Wssp 250000");
}

TEST_F(LibraryDispatchTest, WithoutTheLibrariesNeitherInterfaceStarts) {
    SetSX50Library(nullptr);
    SetElionixLibrary(nullptr);
    Configure(1, {"PET", "LIF"});
    Settings.InterfaceType = 6;
    // A missing SX50 library ends the program, whereas a missing Elionix one below only aborts the
    // start and turns real-time mode off.
    EXPECT_THROW(RealTimeInitInterface(), EndProgram);
    EXPECT_NE(Boxes().find("SX50InitInterface: The SX-50/51 interface library sx50_32.dll is not available"),
              std::string::npos);
    EXPECT_EQ(SX50.SX50Handle, 0);

    op().boxes.clear();
    Flags.RealTimeMode = true;
    Settings.InterfaceType = 8;
    Settings.EdaxStagePresent = true;
    EXPECT_THROW(RealTimeInitInterface(), Abort);
    EXPECT_NE(Boxes().find("ElionixInitInterface: The Elionix spectrometer library eliwds.dll is not available"),
              std::string::npos);
    EXPECT_FALSE(Elionix.ElionixInitialized);
    // The stage's own library is still installed, but the stage must not be left started when the
    // spectrometer's start fails.
    EXPECT_FALSE(EdaxStage.EdaxStageInitialized);
    EXPECT_FALSE(Flags.RealTimeMode);
}

}  // namespace
}  // namespace tarvelin::test
