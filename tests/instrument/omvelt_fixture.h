/*
 * Puts scripted counter, PHA and motion boards in place of the installed libraries before each
 * test and puts the earlier ones back afterwards. The library setters take ownership of the fakes,
 * while the fixture keeps plain pointers through which a test scripts the boards and reads the
 * calls they received. The shared interface records are cleared on both sides of a test, so no
 * handle or timer passes from one test to the next.
 */
#pragma once
// The instrument of InstrumentTest on interface type 1, with scriptable board
// libraries installed in place of the "not available" ones.

#include <memory>

#include "instrument/omvelt/board_libraries.h"
#include "instrument/omvelt/column_link.h"
#include "instrument/omvelt/counter_timer.h"
#include "instrument/omvelt/omvelt.h"
#include "instrument/omvelt/pha_boards.h"
#include "instrument_fixture.h"
#include "omvelt_fakes.h"

namespace tarvelin::test {

class OmveltTest : public InstrumentTest {
protected:
    void SetUp() override {
        InstrumentTest::SetUp();
        Omvelt = {};
        CounterTimer = {};
        PHABoards = {};
        JEOLColumnControl = {};
        auto tc = std::make_unique<ScriptedCounterTimer>();
        auto pha = std::make_unique<ScriptedPHABoards>();
        auto dcx = std::make_unique<ScriptedMotionControl>();
        // The plain pointers must be taken before the moves below, which leave the three
        // unique_ptr variables empty.
        tc_ = tc.get();
        pha_ = pha.get();
        dcx_ = dcx.get();
        savedTC_ = SetCounterTimerLibrary(std::move(tc));
        savedPHA_ = SetPHABoardLibrary(std::move(pha));
        savedDCX_ = SetMotionControlLibrary(std::move(dcx));
        Settings.InterfaceType = 1;
        Settings.CounterTimerType = 0;
        Settings.CounterTimerBeamChannel = 1;
        for (int m = 1; m <= 6; ++m) {
            Tables.MotorStepsPerUnit[m] = m <= 2 ? 2.0f : 100.0f;
            Tables.MotorMinimumSteps[m] = 2;
            Tables.MotorDCXVelocities[m] = 1000 * m;
        }
        // Handle 1 gets eight modules for six motors, enough to start but with two left over.
        dcx_->Board(1, kDCXPC100, 8);
    }
    void TearDown() override {
        OmveltJEOLClosePort();
        // Each setter hands back the library it replaces. Dropping that result destroys the fake,
        // so tc(), pha() and dcx() are invalid from here on.
        SetCounterTimerLibrary(std::move(savedTC_));
        SetPHABoardLibrary(std::move(savedPHA_));
        SetMotionControlLibrary(std::move(savedDCX_));
        Omvelt = {};
        CounterTimer = {};
        PHABoards = {};
        JEOLColumnControl = {};
        InstrumentTest::TearDown();
    }

    ScriptedCounterTimer& tc() { return *tc_; }
    ScriptedPHABoards& pha() { return *pha_; }
    ScriptedMotionControl& dcx() { return *dcx_; }

    // Board 0 open as the start-up leaves it, without running the start-up.
    void BoardOpen(std::int16_t type = kDCXPC100) {
        Omvelt.DCXHandles[0] = 1;
        Omvelt.DCXControllerTypes[0] = type;
        dcx().Board(1, type, 8);
    }

    // The message of the last box, and all titles shown.
    std::string LastText() { return op().boxes.empty() ? std::string() : op().boxes.back().text; }

private:
    ScriptedCounterTimer* tc_ = nullptr;
    ScriptedPHABoards* pha_ = nullptr;
    ScriptedMotionControl* dcx_ = nullptr;
    std::unique_ptr<CounterTimerLibrary> savedTC_;
    std::unique_ptr<PHABoardLibrary> savedPHA_;
    std::unique_ptr<MotionControlLibrary> savedDCX_;
};

}  // namespace tarvelin::test
