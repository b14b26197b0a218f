/*
 * Carries out the stage moves for a Faraday cup on the stage and backs the window in which the cup
 * position is edited and tried. FaradayStageSaveCurrent records a position in the same form that
 * FaradayStageMove takes, so a recorded position can be handed back to return to it. In the
 * window, FaradayStageLoad copies the cup position from Settings into the boxes,
 * FaradayStageUpdate overwrites the boxes alone, and FaradayStageSave writes checked boxes back to
 * Settings. FaradayStageLoad must come before FaradayStageCancel, because it records the position
 * that a cancel restores.
 */
#include "instrument/faraday_stage.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "base/clock.h"
#include "base/errors.h"
#include "base/hardware_lookups.h"
#include "base/instrument_state.h"
#include "base/number_format.h"
#include "base/operator.h"
#include "base/program_data.h"
#include "base/run_lists.h"
#include "base/settings.h"
#include "base/text.h"
#include "base/typed_number.h"
#include "base/waits.h"
#include "instrument/realtime.h"
#include "instrument/realtime_beam.h"
#include "instrument/realtime_contract.h"

namespace tarvelin {

namespace {

// The stage axes X, Y, Z, W as motor numbers, in the order of a position.
std::int16_t AxisMotor(int axis) {
    switch (axis) {
        case 1: return Settings.XMotor;
        case 2: return Settings.YMotor;
        case 3: return Settings.ZMotor;
        default: return Settings.WMotor;
    }
}

// Whether axis 1..4 exists on this stage.
bool HasAxis(int axis) { return axis <= 2 ? StageMotors() >= 1 : StageMotors() >= axis; }

}  // namespace

void FaradayStageSaveCurrent(StagePosition6& saved) {
    RunTimeGuard("FaradayStageSaveCurrent", [&] {
        // The two reads refresh the Instrument values, so each must come before the copy that uses
        // them.
        RealTimeGetAllPositions();
        for (int axis = 1; axis <= 4; ++axis) saved[axis] = Instrument.MotorPositions[AxisMotor(axis)];
        RealTimeGetTiltRotation();
        saved[5] = Instrument.TiltRotationPositions[1];
        saved[6] = Instrument.TiltRotationPositions[2];
    });
}

void FaradayStageMove(const StagePosition6& position) {
    RunTimeGuard("FaradayStageMove", [&] {
        // A stage without motors skips this block but still gets its tilt and rotation set.
        if (StageMotors() > 0) {
            if (Settings.MoveAllStageMotorsHardwarePresent) {
                // A local copy goes to the call, so the caller's position cannot be changed by it.
                float w = position[4];
                RealTimeMoveStageMotors(0, position[1], position[2], position[3], w);
            } else {
                for (int axis = 1; axis <= 2; ++axis) {
                    float p = position[axis];
                    RealTimeMoveMotor(AxisMotor(axis), p);
                }
            }
            for (int axis = 3; axis <= 4; ++axis) {
                // A missing axis is skipped here and in the wait below, which would otherwise
                // depend on the status of a motor that is not there.
                if (!HasAxis(axis)) continue;
                float p = position[axis];
                RealTimeMoveMotor(AxisMotor(axis), p);
            }
        }
        RealTimeSetTiltRotation(position[5], position[6]);

        // Every axis moved is waited for, W included.
        WaitUntil("FaradayStageMove", "The stage move to the Faraday position", kMoveTimeOutMs, [] {
            // Each poll asks every existing axis again, and the wait ends only when all of them
            // report done in the same pass. Without stage motors the first pass is already true.
            bool all = true;
            for (int axis = 1; axis <= 4; ++axis) {
                if (!HasAxis(axis)) continue;
                bool done = false;
                RealTimeGetMotorStatus(AxisMotor(axis), done);
                all = all && done;
            }
            return all;
        });
        // Tilt and rotation are waited for after the axes, with a time limit of their own.
        WaitUntil("FaradayStageMove", "The tilt and rotation move", kMoveTimeOutMs, [] {
            bool done = false;
            RealTimeGetTiltRotationStatus(done);
            return done;
        });
    });
}

namespace {

// A position in its box, which remembers the position it shows.
ShownNumber FaradayStageShown(float position) { return ShownNumber::Of(position, MiscAutoFormat(position)); }

}  // namespace

void FaradayStageLoad() {
    RunTimeGuard("FaradayStageLoad", [] {
        if (StageMotors() == 0) Fail("FaradayStageLoad", "No stage motors");
        FaradayStageWindow& w = FaradayStageForm;
        // Taken before any edit, so a cancel also undoes saves made while the window was open.
        w.Original = Settings.FaradayStagePositions;
        for (int k = 1; k <= 6; ++k) {
            w.TextPosition[static_cast<std::size_t>(k - 1)] = FaradayStageShown(Settings.FaradayStagePositions[k]);
            // Tilt and rotation can always be edited; X to W only where the axis exists. Boxes
            // count from 0 and positions from 1, hence k - 1.
            w.Enabled[static_cast<std::size_t>(k - 1)] = k > 4 || HasAxis(k);
        }
    });
}

TypedBox FaradayStageBox(int k) {
    static constexpr const char* captions[] = {"X Axis", "Y Axis", "Z Axis", "W Axis", "T Axis", "R Axis"};
    // The clamp protects the caption lookup only: 0 is captioned as X and 9 as R.
    const std::string caption = captions[std::clamp(k, 1, 6) - 1];
    if (k == 5) return quantity::kStageTilt.Box(caption);
    if (k == 6) return quantity::kStageRotation.Box(caption);
    // An axis whose motor number lies outside 1 to MAXMOTOR has no travel to look up, so its box
    // carries just the caption.
    if (const std::int16_t m = AxisMotor(k); m >= 1 && m <= MAXMOTOR) return MiscMotorTravel(m).Box(caption);
    return {.Caption = caption};
}

void FaradayStageSave() {
    constexpr std::string_view title = "FaradayStageSave";
    RunTimeGuard(title, [&] {
        const FaradayStageWindow& w = FaradayStageForm;
        StagePosition6 values = Settings.FaradayStagePositions;
        // Everything is checked before anything is kept, so a refused value
        // never leaves a half-edited cup position in force. An axis the
        // stage lacks keeps its position.
        for (int k = 1; k <= 6; ++k) {
            if (k <= 4 && !HasAxis(k)) continue;
            values[k] = CheckedShownSingle(title, FaradayStageBox(k), w.TextPosition[static_cast<std::size_t>(k - 1)]);
        }
        Settings.FaradayStagePositions = values;
    });
}

void FaradayStageUpdate() {
    RunTimeGuard("FaradayStageUpdate", [] {
        // The cup position in Settings stays as it is until the boxes are saved. Boxes of axes the
        // stage lacks are filled too, but a save passes over them.
        RealTimeGetAllPositions();
        RealTimeGetTiltRotation();
        FaradayStageWindow& w = FaradayStageForm;
        for (int axis = 1; axis <= 4; ++axis)
            w.TextPosition[static_cast<std::size_t>(axis - 1)] = FaradayStageShown(Instrument.MotorPositions[AxisMotor(axis)]);
        w.TextPosition[4] = FaradayStageShown(Instrument.TiltRotationPositions[1]);
        w.TextPosition[5] = FaradayStageShown(Instrument.TiltRotationPositions[2]);
    });
}

void FaradayStageMeasure() {
    constexpr std::string_view title = "FaradayStageMeasure";
    RunTimeGuard(title, [&] {
        RealTimeStartFaraday(Settings.FaradayCountTime, Settings.DefaultBeamCurrent);
        // The time limit is derived from the count time. Each poll asks for a reading only while
        // FaradayDone is still false.
        WaitUntil(title, "The Faraday (stage) measurement", CountWaitLimitMs(Settings.FaradayCountTime), [] {
            if (!Counting.FaradayDone) RealTimeGetFaraday();
            return Counting.FaradayDone;
        });
        // A result, not an error: it is shown, not written to the error file.
        Operator().MsgBox("Faraday (stage) measurement: " + Str(Counting.FaradayCurrent) + " " +
                              ProgramData.FaradayCurrentUnits,
                          MsgBoxStyle::OkOnly + MsgBoxStyle::Information, title);
    });
}

void FaradayStageCancel() { Settings.FaradayStagePositions = FaradayStageForm.Original; }

}  // namespace tarvelin
