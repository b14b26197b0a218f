// The program closed while a wait outside any activity runs on the simulated
// instrument: a move of the Move window, a backlash approach, a detector
// exchange, the stage's trip to the Faraday cup, a delay of the column. The
// close comes through the events the wait lets run (the close box, File >
// Exit, a termination signal); it ends the wait as Stop does, shows nothing,
// and closes the interface from the main loop once the wait has unwound, so
// that nothing is asked of a closed interface. The waits run on the driven
// clock of the test's event pump.

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QTimer>

#include <csignal>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>

#include "acquisition/moves.h"
#include "app/windows/FormMAIN.h"
#include "base/activity_start.h"
#include "base/config_tables.h"
#include "base/errors.h"
#include "base/globals.h"
#include "base/instrument_state.h"
#include "base/settings.h"
#include "instrument/backlash.h"
#include "instrument/demo/demo.h"
#include "instrument/faraday_stage.h"
#include "instrument/realtime.h"
#include "instrument/realtime_beam.h"
#include "support/program_state.h"

namespace tarvelin {
namespace {

enum class CloseRoad { CloseBox, FileExit, TerminationSignal };

struct WaitCase {
    const char* name;
    // Sets up what the wait needs; runs after the program has started.
    std::function<void()> arrange;
    // The operation that waits.
    std::function<void()> wait;
};

// A place `fraction` of the way across the motor's travel.
float CloseWaitAcross(std::int16_t motor, float fraction) {
    return Tables.MotLoLimit[motor] + fraction * (Tables.MotHiLimit[motor] - Tables.MotLoLimit[motor]);
}

// A step a third of the travel long, towards the farther end.
float CloseWaitStep(std::int16_t motor) {
    const float third = (Tables.MotHiLimit[motor] - Tables.MotLoLimit[motor]) / 3;
    return Instrument.MotorPositions[motor] < CloseWaitAcross(motor, 0.5f) ? third : -third;
}

void PrintTo(const WaitCase& c, std::ostream* os) { *os << c.name; }

const WaitCase kCloseWaits[] = {
    {"ManualMove", [] {}, [] { MoveMotorIncrement(true, Settings.XMotor, CloseWaitStep(Settings.XMotor)); }},
    {"BacklashApproach",
     [] {
         Settings.SpecBacklashType = 1;
         Tables.MotorBacklash[1] = 10;
         Instrument.MotorBacklashDoneFlags[1] = false;
     },
     [] { RealTimeBacklash(1, CloseWaitAcross(1, 0.3f)); }},
    {"DetectorExchange", [] {},
     [] {
         const float far = Instrument.MotorPositions[1] < CloseWaitAcross(1, 0.5f) ? 0.9f : 0.1f;
         DetectorExchangeMove(1, CloseWaitAcross(1, far), 0);
     }},
    {"FaradayStageMove", [] {},
     [] {
         StagePosition6 cup{};
         cup[1] = Instrument.MotorPositions[Settings.XMotor] + CloseWaitStep(Settings.XMotor);
         cup[2] = Instrument.MotorPositions[Settings.YMotor] + CloseWaitStep(Settings.YMotor);
         cup[3] = Instrument.MotorPositions[Settings.ZMotor];
         cup[4] = Instrument.MotorPositions[Settings.WMotor];
         FaradayStageMove(cup);
     }},
    {"ColumnDelay",
     [] {
         Settings.OperatingVoltagePresent = true;
         Settings.KilovoltChangeDelay = 30;
     },
     [] {
         const float kiloVolts = Demo.DemoInstrumentState.KiloVolts == 20 ? 15 : 20;
         RealTimeSetConditions(40, kiloVolts, 20, 1, 0, "");
     }},
};

class CloseDuringWaitFixture : public test::ProgramStateTest {
protected:
    void TearDown() override {
        onPump = nullptr;
        window.reset();
        test::ProgramStateTest::TearDown();
    }

    // Starts the program on the simulated instrument, noise off.
    void Start() {
        op().answers.push_back(MsgBoxAnswer::Yes);
        window = std::make_unique<FormMAIN>();
        window->ExecutableFile = Executable();
        window->Form_Activate();
        ASSERT_TRUE(Demo.DemoInitialized);
        Demo.DemoNoiseFlag = false;
        op().boxes.clear();
    }

    // The close as `road` brings it.
    void Close(CloseRoad road) {
        switch (road) {
            case CloseRoad::CloseBox: window->close(); break;
            case CloseRoad::FileExit: window->MenuItem("menuFileExit")->trigger(); break;
            case CloseRoad::TerminationSignal:
                std::raise(SIGTERM);
                // The signal is read from the events, as the program's loop
                // reads it.
                for (int i = 0; i < 1000 && !ActivityStart.ProgramClosing; ++i) QCoreApplication::processEvents();
                ASSERT_TRUE(ActivityStart.ProgramClosing) << "the signal was not read";
                break;
        }
    }

    // Lets the main loop run, each pass waiting for an event, until `done`;
    // a bounded number of passes, not a time. A heartbeat keeps every pass
    // short should nothing else come.
    void RunTheLoopUntil(const std::function<bool()>& done) {
        QTimer heartbeat;
        heartbeat.start(5);
        for (int i = 0; i < 4000 && !done(); ++i) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    void LetTheCloseFinish() {
        RunTheLoopUntil([this] { return !window->isVisible(); });
    }

    std::unique_ptr<FormMAIN> window;

private:
    test::Restore<ActivityStartState> start_{ActivityStart};
};

class CloseDuringWaitTest : public CloseDuringWaitFixture,
                            public ::testing::WithParamInterface<std::tuple<WaitCase, CloseRoad>> {};

TEST_P(CloseDuringWaitTest, TheCloseEndsTheWaitAndThenClosesTheInterface) {
    const auto& [c, road] = GetParam();
    ASSERT_NO_FATAL_FAILURE(Start());
    c.arrange();
    int passes = 0;
    std::int64_t closedAtMs = -1;
    onPump = [&] {
        if (++passes != 3) return;
        closedAtMs = clock().Milliseconds();
        Close(road);
    };
    bool stopped = false;
    try {
        c.wait();
    } catch (const Abort&) {
        stopped = true;
    }
    onPump = nullptr;
    const std::int64_t endedAtMs = clock().Milliseconds();
    const bool openWhenEnded = Demo.DemoInitialized;
    const auto targets = Demo.DemoTargetPositions;
    const auto boxesWhenEnded = op().boxes.size();

    ASSERT_GE(closedAtMs, 0) << "the wait ended before the close came";
    EXPECT_TRUE(stopped) << "the wait ran to its end";
    EXPECT_LE(endedAtMs - closedAtMs, 2 * pumpStepMs) << "the wait went on after the close";
    EXPECT_TRUE(openWhenEnded) << "the interface was closed under the wait";
    EXPECT_EQ(boxesWhenEnded, 0u);

    LetTheCloseFinish();
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(Demo.DemoInitialized) << "the interface was left open";
    for (const test::ShownBox& b : op().boxes) ADD_FAILURE() << b.title << ": " << b.text;
    for (int m = 1; m <= MAXMOTOR; ++m) EXPECT_EQ(Demo.DemoTargetPositions[m], targets[m]) << "motor " << m;
}

INSTANTIATE_TEST_SUITE_P(
    EveryWaitAndRoad, CloseDuringWaitTest,
    ::testing::Combine(::testing::ValuesIn(kCloseWaits),
                       ::testing::Values(CloseRoad::CloseBox, CloseRoad::FileExit, CloseRoad::TerminationSignal)),
    [](const ::testing::TestParamInfo<std::tuple<WaitCase, CloseRoad>>& info) {
        const CloseRoad road = std::get<1>(info.param);
        return std::string(std::get<0>(info.param).name) +
               (road == CloseRoad::CloseBox ? "CloseBox" : road == CloseRoad::FileExit ? "FileExit" : "Signal");
    });

// The operator's close during a wait with a run open: the wait ends, the run
// question follows once it has unwound, and No keeps the program, the run
// and the instrument; what the close ended may start again, and a later
// wait runs its full length.
TEST_F(CloseDuringWaitFixture, AKeptCloseLetsTheProgramGoOn) {
    ASSERT_NO_FATAL_FAILURE(Start());
    op().fileAnswers.push_back(folder() + "UserData/KEPT.MDB");
    op().fileInfoAnswers.push_back({});
    window->MenuItem("menuFileNew")->trigger();
    ASSERT_FALSE(Files.RunFileName.empty());
    op().boxes.clear();
    Settings.OperatingVoltagePresent = true;
    Settings.KilovoltChangeDelay = 30;

    int passes = 0;
    onPump = [&] {
        if (++passes == 3) window->MenuItem("menuFileExit")->trigger();
    };
    const std::int64_t firstAtMs = clock().Milliseconds();
    EXPECT_THROW(RealTimeSetConditions(40, 20, 20, 1, 0, ""), Abort);
    onPump = nullptr;
    EXPECT_LT(clock().Milliseconds() - firstAtMs, 1000);
    for (const test::ShownBox& b : op().boxes) ADD_FAILURE() << "asked under the wait: " << b.title << ": " << b.text;

    op().answers.push_back(MsgBoxAnswer::No);
    RunTheLoopUntil([this] { return !op().boxes.empty(); });
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "TarvFormCloseFile");
    op().boxes.clear();
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(Files.RunFileName.empty());
    EXPECT_TRUE(Demo.DemoInitialized);
    EXPECT_FALSE(ActivityStart.ProgramClosing);

    const std::int64_t secondAtMs = clock().Milliseconds();
    EXPECT_NO_THROW(RealTimeSetConditions(40, 15, 20, 1, 0, ""));
    EXPECT_GE(clock().Milliseconds() - secondAtMs, 30000);
    EXPECT_TRUE(op().boxes.empty());
}

}  // namespace
}  // namespace tarvelin
