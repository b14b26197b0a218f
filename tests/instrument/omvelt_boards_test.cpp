// The counter-timer and PHA boards of the Omvelt interface.

#include <gtest/gtest.h>

#include "omvelt_fixture.h"

namespace tarvelin::test {
namespace {

using CounterTimerTest = OmveltTest;

// Builds the 1-based list of device names that the open call takes: the first name goes to slot 1
// and slots beyond the given names stay blank. Pass no more than kCounterTimerDevices names, since
// the loop does not check.
Array1<std::string, kCounterTimerDevices> Names(std::initializer_list<const char*> names) {
    Array1<std::string, kCounterTimerDevices> out;
    int i = 1;
    for (const char* n : names) out[i++] = n;
    return out;
}

TEST_F(CounterTimerTest, AddressesCountersOnOneDeviceOrOnBoardsOfFive) {
    struct Case {
        std::initializer_list<const char*> names;
        // The number of counters to open; the separate field counter below is the one whose
        // address is looked up.
        std::int16_t counters;
        std::vector<std::string> opens;
        std::int16_t counter;
        std::int16_t device, channel;
    };
    // A single device takes all counters, with boards rounded up from five per board (7 counters
    // need 2, 11 need 3) and channel = counter - 1. With several devices each is opened as one
    // board of five: counter 7 gives (7 - 1) / 5 = 1, so device 2, and remainder 1, so channel 1.
    // Counter 11 gives device 3, channel 0.
    const Case cases[] = {
        {{"IOMapper0"}, 7, {"Open IOMapper0 2"}, 7, 1, 6},
        {{"IOMapper0"}, 5, {"Open IOMapper0 1"}, 5, 1, 4},
        {{"IOMapper0"}, 11, {"Open IOMapper0 3"}, 11, 1, 10},
        {{"A", "B"}, 7, {"Open A 1", "Open B 1"}, 7, 2, 1},
        {{"A", "B", "C"}, 15, {"Open A 1", "Open B 1", "Open C 1"}, 11, 3, 0},
    };
    for (const Case& c : cases) {
        // Forgets the handles of the previous case, so that each open starts from an unopened
        // state.
        CounterTimer = {};
        tc().calls.clear();
        TCOpenTimerCounter(Names(c.names), c.counters);
        std::vector<std::string> opens;
        // The list also holds calls other than opens, so only lines beginning with "Open" are
        // compared.
        for (const auto& call : tc().calls)
            if (call.rfind("Open", 0) == 0) opens.push_back(call);
        EXPECT_EQ(opens, c.opens);
        const CounterAddress a = TCCounterAddress(c.counter);
        EXPECT_EQ(a.device, c.device);
        EXPECT_EQ(a.channel, c.channel);
        // The start goes to that device's handle and channel.
        TCStartTimerCounter(c.counter, 2, 1000);
        // The handle is taken from CounterTimer because the fake keeps counting up across the
        // cases. The maximum of 1000 counts is absent from the call: the board receives just the
        // preset time of 2.
        EXPECT_EQ(tc().calls.back(),
                  "LoadStart " + std::to_string(CounterTimer.Handles[c.device]) + " " + std::to_string(c.channel) + " 2");
    }
}

TEST_F(CounterTimerTest, OpenFailuresAreReportedAndCloseWhatWasOpened) {
    struct Case {
        // What opening the second device returns; in the reset case it becomes the handle of the
        // first device instead.
        std::int32_t openSecond;
        std::int32_t reset;
        std::string message;
    };
    const Case cases[] = {
        {0, 0, "Zero handle returned from DCC20AX_Open"},
        {-1, 0, "Invalid handle returned from DCC20AX_Open"},
        {-7, 0, "Error returned from DCC20AX_Open, (error number -7)."},
        {22, 3, "Error returned from DCC20AX_MasterReset (error code =  3). Counter-timer hardware may be missing or "
                "not properly installed."},
    };
    for (const Case& c : cases) {
        CounterTimer = {};
        tc().calls.clear();
        tc().openResults = {{"A", 21}, {"B", c.openSecond}};
        tc().resetResult = 0;
        // Makes device A open normally as 22, so that the failure comes from the master reset and
        // not from the open.
        if (c.reset != 0) tc().openResults = {{"A", c.openSecond}};
        tc().resetResult = c.reset;
        EXPECT_THROW(TCOpenTimerCounter(Names({"A", "B"}), 7), Abort);
        EXPECT_EQ(LastBox().text, c.message);
        EXPECT_EQ(LastBox().title, "TCOpenTimerCounter");
        // Nothing stays open after the failure.
        EXPECT_EQ(CounterTimer.Handles[1], 0);
        EXPECT_EQ(CounterTimer.Handles[2], 0);
        // For the open failures A holds 21 when B fails, so 21 has to be closed; in the reset case
        // it is 22.
        EXPECT_EQ(tc().calls.back(), c.reset != 0 ? "Close 22" : "Close 21");
    }
}

TEST_F(CounterTimerTest, RefusesAGapInTheDeviceNamesAndNoNameAtAll) {
    EXPECT_THROW(TCOpenTimerCounter(Names({"IOMapper0", "", "IOMapper2"}), 7), Abort);
    EXPECT_EQ(LastBox().text, "No device name was specified for device board number 2");
    // The names are checked before the first open, so a gap leaves no board half opened.
    EXPECT_TRUE(tc().calls.empty());

    // A name of one space is as good as none, and the report then names board 1.
    EXPECT_THROW(TCOpenTimerCounter(Names({"", " "}), 7), Abort);
    EXPECT_EQ(LastBox().text, "No device name was specified for device board number 1");
}

TEST_F(CounterTimerTest, DoneOnMaximumCountsStopsTheCounter) {
    TCOpenTimerCounter(Names({"IOMapper0"}), 4);
    TCStartTimerCounter(2, 10, 1000);
    // Key 11, 1 is the first handle the fake gives out and counter 2 on channel 1. The reference
    // into the map stays valid, so later changes to it are what the next read returns.
    auto& counter = tc().counters[{11, 1}];
    counter.counts = 999;
    counter.elapsed = 3;
    std::int32_t counts = 0;
    float elapsed = 0;
    EXPECT_FALSE(TCReadTimerCounter(2, counts, elapsed));
    // The limit is inclusive: 999 counts go on, 1000 are done. The read itself stops the counter,
    // since the board was never told the limit.
    counter.counts = 1000;
    EXPECT_TRUE(TCReadTimerCounter(2, counts, elapsed));
    EXPECT_EQ(counts, 1000);
    EXPECT_FLOAT_EQ(elapsed, 3);
    EXPECT_EQ(tc().calls.back(), "StopCounter 11 1");

    // Finished by its preset time: nothing to stop.
    tc().calls.clear();
    counter.counts = 500;
    counter.status = 1;
    EXPECT_TRUE(TCReadTimerCounter(2, counts, elapsed));
    EXPECT_EQ(tc().calls, std::vector<std::string>{"ReadCount 11 1"});
}

TEST_F(CounterTimerTest, ReadAndStartRefuseWhatTheBoardCannotGive) {
    std::int32_t counts = 0;
    float elapsed = 0;
    // Nothing has been opened yet, so the handle is still zero. Start reports this with the Stop
    // style, read with Exclamation.
    EXPECT_THROW(TCStartTimerCounter(1, 1, 100), Abort);
    EXPECT_EQ(LastBox().text, "Handle not initialized");
    EXPECT_EQ(LastBox().style, MsgBoxStyle::Stop);
    EXPECT_THROW(TCReadTimerCounter(1, counts, elapsed), Abort);
    EXPECT_EQ(LastBox().style, MsgBoxStyle::Exclamation);

    TCOpenTimerCounter(Names({"IOMapper0"}), 4);
    // The fake logs count reads but not elapsed-time reads, so an empty list proves that the time
    // is checked first.
    tc().counters[{11, 0}].elapsed = -0.5f;
    tc().calls.clear();
    EXPECT_THROW(TCReadTimerCounter(1, counts, elapsed), Abort);
    EXPECT_EQ(LastBox().text, "Negative elapsed time from DCC20AX_ReadElapsedTime");
    EXPECT_TRUE(tc().calls.empty()) << "the counts are not read";

    // For LoadStart any result other than 0 here means failure; for Close it is 0 that means
    // failure.
    tc().loadStartResult = 5;
    EXPECT_THROW(TCStartTimerCounter(1, 1, 100), Abort);
    EXPECT_EQ(LastBox().text, "Error returned from DCC20AX_LoadStart");
}

TEST_F(CounterTimerTest, StopsAndClosesOnlyOpenBoards) {
    // With no board open, both calls must return quietly without touching the library.
    TCStopAll(3);
    TCCloseTimerCounter();
    EXPECT_TRUE(tc().calls.empty());

    TCOpenTimerCounter(Names({"A", "B"}), 7);
    tc().calls.clear();
    TCStopAll(7);
    // Seven counters over two boards: 1 to 5 are channels 0 to 4 of handle 11, and 6 and 7 are
    // channels 0 and 1 of handle 12.
    EXPECT_EQ(tc().calls, (std::vector<std::string>{"StopCounter 11 0", "StopCounter 11 1", "StopCounter 11 2",
                                                    "StopCounter 11 3", "StopCounter 11 4", "StopCounter 12 0",
                                                    "StopCounter 12 1"}));
    tc().calls.clear();
    tc().closeResult = 0;
    EXPECT_THROW(TCCloseTimerCounter(), Abort);
    EXPECT_EQ(LastBox().text, "Error returned from DCC20AX_Close");
    // The first failed close throws, which ends the loop before handle 12 is reached.
    EXPECT_EQ(tc().calls, std::vector<std::string>{"Close 11"}) << "the second board stays open";
}

TEST_F(CounterTimerTest, WithoutTheLibraryTheBoardsAreRefused) {
    SetCounterTimerLibrary(nullptr);
    EXPECT_THROW(TCOpenTimerCounter(Names({"IOMapper0"}), 4), Abort);
    EXPECT_EQ(LastBox().text,
              "The DCC20 counter-timer board library is not available on this computer, so the counter-timer boards "
              "cannot be opened");
}

using PHABoardTest = OmveltTest;

TEST_F(PHABoardTest, OpensWithTheBoardCountsAndRefusesBadHandles) {
    Settings.PHAHardwareNumberofBoards = 2;
    Settings.PHAHardwareNumberofChannels = 16;
    Settings.PHAGainBiasDeviceName = "GB";
    Settings.PHAGainBiasNumberofBoards = 1;
    Settings.PHAGainBiasNumberofChannels = 8;
    PHAInitHardware("IOMapper1");
    // The argument has no effect: the gain and bias device name comes from Settings, whereas
    // PHAInitHardware opens the name it is passed.
    PHAInitGainBias("ignored");
    EXPECT_EQ(pha().calls, (std::vector<std::string>{"Open IOMapper1 2 16", "Open GB 1 8"}));
    EXPECT_EQ(PHABoards.PHAHandle, 7);

    struct Case {
        std::int32_t result;
        std::string message;
    };
    const Case cases[] = {
        {-1, "Invalid handle returned from PHA device driver"},
        {-9, "Error returned from PHA device driver, (error number -9)."},
        {0, "Zero handle returned from PHA device driver"},
    };
    for (const Case& c : cases) {
        PHABoards = {};
        pha().openResult = c.result;
        EXPECT_THROW(PHAInitHardware("IOMapper1"), Abort);
        EXPECT_EQ(LastBox().text, c.message);
        EXPECT_EQ(LastBox().title, "PHAInitHardware");
        // A refused result is not kept, so later calls do not take -1 or -9 for an open board.
        EXPECT_EQ(PHABoards.PHAHandle, 0);
    }
    // Plain boxes: nothing in the error file.
    EXPECT_EQ(ReadFile("TARVELIN.ERR"), "");
}

TEST_F(PHABoardTest, SetsTheScalerWithItsFactorsWithinRange) {
    Tables.ScalerBaselineFactors[3] = 1.5f;
    Tables.ScalerWindowFactors[3] = 2.5f;
    PHAInitHardware("IOMapper1");
    PHASetPHAHardware(3, 1.2f, 4);
    // The factors 1.5 and 2.5 travel beside the baseline and window values and are not multiplied
    // in: handle, scaler, factor, value, factor, value.
    EXPECT_EQ(pha().calls.back(), "Output 7 3 1.5 1.2 2.5 4");

    for (std::int16_t scaler : {0, 10}) {
        EXPECT_THROW(PHASetPHAHardware(scaler, 1, 1), Abort);
        EXPECT_EQ(LastBox().text, "Scaler number is out of range");
    }
    // The gain and bias board has a handle of its own, so opening the PHA board does not make this
    // call possible.
    EXPECT_THROW(PHASetPHAGainBias(3, 1, 1), Abort);
    EXPECT_EQ(LastBox().text, "PHA handle is not initialized");
    pha().outputResult = 12;
    EXPECT_THROW(PHASetPHAHardware(3, 1, 1), Abort);
    EXPECT_EQ(LastBox().text, "Error  12 returned from PHA device driver");
}

TEST_F(PHABoardTest, TheOmveltSettingSendsOnlyThePresentBoards) {
    Settings.PHAGainBiasPresent = true;
    Settings.PHAInteDiffPresent = true;
    Settings.PHADeadtimePresent = true;
    Tables.ScalerGainFactors[2] = 3;
    Tables.ScalerBiasFactors[2] = 4;
    PHAInitGainBias("");
    pha().calls.clear();
    OmveltSetPHAParameters(2, PHASettings{1, 2, 800, 1650, -1, 0.000002f});
    // One output is expected, for gain and bias: scaler 2, factor 3 with gain 800, factor 4 with
    // bias 1650. The baseline 1 and window 2 are not sent.
    EXPECT_EQ(pha().calls, std::vector<std::string>{"Output 7 2 3 800 4 1650"});
}

TEST_F(PHABoardTest, ClosesOnlyAnOpenBoardAndReportsAFailedClose) {
    PHACloseHardware();
    EXPECT_TRUE(pha().calls.empty());
    PHAInitHardware("IOMapper1");
    pha().closeResult = 4;
    EXPECT_THROW(PHACloseHardware(), Abort);
    EXPECT_EQ(LastBox().text, "Error  4 trying to close PHA device driver");
    // The handle is cleared even though the close failed, so a later close will not try the same
    // board again.
    EXPECT_EQ(PHABoards.PHAHandle, 0);
}

}  // namespace
}  // namespace tarvelin::test
