/*
 * Drives an EDAX stage through its vendor library and offers it as an InstrumentDriver for motors
 * only. EdaxStageOpen must come first: it notes the model number and sets EdaxStageInitialized,
 * which the later operations require. They run inside EdaxStageGuard, and EdaxStageCheck turns the
 * library's result codes into messages. Positions are converted between motor units and whole
 * stage steps on the way in and out. The shared EdaxStage also keeps the last target sent on each
 * axis, because an X or Y move has to name both axes.
 */
#include "drivers/edax_stage/edax_stage.h"

#include <cmath>
#include <limits>
#include <string>

#include "base/config_tables.h"
#include "base/globals.h"
#include "base/log.h"
#include "base/settings.h"
#include "base/text.h"
#include "drivers/vendor_driver.h"
#include "instrument/vendor_libraries.h"

namespace tarvelin {

namespace {

EdaxStageLibrary& EdaxLib() { return EdaxStageLib(); }

// No message of the stage blanks the beam.
[[noreturn]] void StageFail(std::string_view title, const std::string& text) { VendorReport(title, text); }

// The body's result is passed through, so functions that return a position or a status can return
// the guard's result directly.
template <class F>
decltype(auto) EdaxStageGuard(std::string_view title, F&& body) {
    return VendorGuard(nullptr, title, std::forward<F>(body));
}

// A negative result is an error and 1 means the stage lacks the function; both end in StageFail,
// which does not return. Other values, 0 among them, pass.
void EdaxStageCheck(std::string_view title, std::int32_t result, const std::string& routine = {}) {
    const std::string where = routine.empty() ? std::string() : " (" + routine + ")";
    if (result < 0)
        StageFail(title, "Error returned from Edax stage interface" + where + ", " + Str(static_cast<int>(result)));
    if (result == 1) StageFail(title, "This function is not available from Edax stage interface" + where);
}

void NeedOpen(std::string_view title, const char* text = "Edax stage interface is not initialized") {
    if (!EdaxStage.EdaxStageInitialized) StageFail(title, text);
}

// The axis (0 X, 1 Y, 2 Z) of a stage motor, else the message.
int EdaxStageAxisOf(std::string_view title, std::int16_t motor) {
    if (motor == Settings.XMotor) return 0;
    if (motor == Settings.YMotor) return 1;
    // The Z motor counts only when at least three stage motors are configured; with two, its
    // number is refused like an unknown one.
    if (motor == Settings.ZMotor && Settings.NumberOfStageMotors >= 3) return 2;
    StageFail(title, "Invalid motor number, " + Str(static_cast<int>(motor)));
}

// Steps per motor unit. Zero is refused because Units divides by it; a negative factor is allowed
// and reverses the axis. `motor` must be a valid index of the motor tables.
float StepsPerUnit(std::string_view title, std::int16_t motor) {
    const float factor = Tables.MotUnitsToAngstromMicron[motor];
    if (factor == 0 || !std::isfinite(factor))
        StageFail(title, "MotUnitsToAngstromMicron of stage motor " + Tables.MotorLabels[motor] +
                        " is 0, so its positions cannot be converted to stage steps");
    return factor;
}

// A position of 12.5 with a factor of 1000 gives 12500 steps. The product is formed in double, as
// a float cannot hold every whole number above 16777216.
std::int32_t EdaxStageSteps(std::string_view title, std::int16_t motor, float position) {
    const double steps = static_cast<double>(position) * StepsPerUnit(title, motor);
    // Tested before the conversion, because a NaN or a value beyond 32 bits has no meaningful
    // integer result.
    if (!std::isfinite(steps) || std::fabs(steps) > std::numeric_limits<std::int32_t>::max())
        StageFail(title, "Stage position " + ReadingText(position) + " of motor " + Tables.MotorLabels[motor] +
                        " is out of range for the Edax stage");
    return static_cast<std::int32_t>(std::lround(steps));
}

// The reverse of EdaxStageSteps: 12500 steps with a factor of 1000 give 12.5.
float Units(std::string_view title, std::int16_t motor, std::int32_t steps) {
    return static_cast<float>(static_cast<double>(steps) / StepsPerUnit(title, motor));
}

std::int32_t EdaxStageField(const EdaxStageLocationRecord& l, int axis) {
    return axis == 0 ? l.X : axis == 1 ? l.Y : l.Z;
}

EdaxStageLocationRecord ReadLocation(std::string_view title) {
    EdaxStageLocationRecord l;
    EdaxStageCheck(title, EdaxLib().ReadStageLoca(0, l));
    return l;
}

// Entries 0 to 2 belong to X, Y and Z, and entries 3 and 4 to tilt and rotation. Zero is read as
// standing still.
EdaxStageStatusRecord ReadStatus(std::string_view title) {
    EdaxStageStatusRecord s{};
    EdaxStageCheck(title, EdaxLib().ReadStageError(0, s));
    return s;
}

void EdaxSend(std::string_view title, EdaxStageLocationRecord& l) {
    EdaxStageCheck(title, EdaxLib().MoveStageLoca(0, l));
}

// Called only after EdaxSend has returned, so a refused move leaves the older target in place.
void Sent(int axis, std::int32_t steps) {
    EdaxStage.EdaxStageTargets[static_cast<std::size_t>(axis)] = steps;
    EdaxStage.EdaxStageTargetSent[static_cast<std::size_t>(axis)] = true;
}

}  // namespace

// Models that are sent StopStage. For any other, EdaxStageStopAllMotors only logs a warning.
bool EdaxStageModelStops(std::int32_t model) {
    return model == 9207 || model == 3200 || model == 30 || model == 5800 || model == 20 || model == 5;
}
bool EdaxStageModelFrees(std::int32_t model) { return model == 1; }

void EdaxStageOpen() {
    constexpr std::string_view title = "EdaxStageOpen";
    EdaxStageGuard(title, [&] {
        if (!EdaxLib().Available())
            StageFail(title, std::string("The EDAX stage library ") + kEdaxStageLibraryName +
                            " is not available on this computer, so the Edax stage cannot be opened");
        IOWriteLog("Opening Edax Stage interface");
        EdaxStageCheck(title, EdaxLib().OpenStage(), "OpenStage");
        IOWriteLog("Edax Stage initialized");
        EdaxStageDefinitionRecord definition;
        // The result is held back instead of checked at once: EdaxStageCheck would not return, and
        // the stage has to be closed first. The condition below must match the codes
        // EdaxStageCheck refuses.
        const std::int32_t r = EdaxLib().GetStgDef(definition);
        if (r < 0 || r == 1) {
            // An open stage whose definition cannot be read is not left open.
            EdaxLib().CloseStage();
            EdaxStageCheck(title, r, "GetStgDef");
        }
        EdaxStage.EdaxStageModelNumber = definition.ModelNumber;
        if (Flags.DebugMode)
            IOWriteLog("Edax Stage interface model number: " + Str(static_cast<int>(definition.ModelNumber)));
        // Targets of an earlier session must not be taken up by the first move of this one.
        EdaxStage.EdaxStageTargetSent = {};
        // Set last, so a failure above leaves the stage marked as not open.
        EdaxStage.EdaxStageInitialized = true;
    });
}

void EdaxStageClose() {
    constexpr std::string_view title = "EdaxStageClose";
    EdaxStageGuard(title, [&] {
        // Closing a stage that is not open is no error, unlike the other operations.
        if (!EdaxStage.EdaxStageInitialized) return;
        IOWriteLog("Closing Edax Stage interface");
        EdaxStageCheck(title, EdaxLib().CloseStage());
        // Not reached when CloseStage reports an error, so the close can be tried again.
        EdaxStage.EdaxStageInitialized = false;
    });
}

void EdaxStageMoveMotor(std::int16_t motor, float target) {
    constexpr std::string_view title = "EdaxStageMoveMotor";
    EdaxStageGuard(title, [&] {
        NeedOpen(title, "Edax interface is not initialized");
        const int axis = EdaxStageAxisOf(title, motor);
        // Converted before the stage is addressed, so a bad position fails with nothing sent.
        const std::int32_t steps = EdaxStageSteps(title, motor, target);
        // The move starts from the record just read, so fields not set below go back as they were.
        EdaxStageLocationRecord l = ReadLocation(title);
        if (axis == 2) {
            l.Z = steps;
            l.Mode = 3;
        } else {
            // The other axis goes on to where it was sent, or stays where it is.
            const int other = 1 - axis;
            const EdaxStageStatusRecord status = ReadStatus(title);
            // Suppose X was sent to 5000 and is passing 3200 when Y is moved to 700. Its status is
            // not 0, so the record carries X 5000 and Y 700; with the position read, X would be
            // ordered to 3200. For an axis at rest the position read is used, even if its last
            // target was another.
            std::int32_t otherSteps = EdaxStageField(l, other);
            if (status[static_cast<std::size_t>(other)] != 0 && EdaxStage.EdaxStageTargetSent[static_cast<std::size_t>(other)])
                otherSteps = EdaxStage.EdaxStageTargets[static_cast<std::size_t>(other)];
            (axis == 0 ? l.X : l.Y) = steps;
            (axis == 0 ? l.Y : l.X) = otherSteps;
            l.Mode = 2;
        }
        EdaxSend(title, l);
        Sent(axis, steps);
    });
}

void EdaxStageMoveStageMotors(float x, float y, float z) {
    constexpr std::string_view title = "EdaxStageMoveStageMotors";
    EdaxStageGuard(title, [&] {
        NeedOpen(title, "Edax interface is not initialized");
        const bool withZ = Settings.NumberOfStageMotors >= 3;
        EdaxStageLocationRecord l;
        // All axes are converted before the first send, so a Z out of range stops the call before
        // X and Y move.
        l.X = EdaxStageSteps(title, Settings.XMotor, x);
        l.Y = EdaxStageSteps(title, Settings.YMotor, y);
        if (withZ) l.Z = EdaxStageSteps(title, Settings.ZMotor, z);
        l.Mode = 2;
        EdaxSend(title, l);
        // Noted before the Z move, so X and Y keep their right targets if that one fails.
        Sent(0, l.X);
        Sent(1, l.Y);
        // A mode-2 move drives X and Y only: Z goes in a move of its own.
        if (withZ) {
            l.Mode = 3;
            EdaxSend(title, l);
            Sent(2, l.Z);
        }
    });
}

float EdaxStageGetMotorPosition(std::int16_t motor) {
    constexpr std::string_view title = "EdaxStageGetMotorPosition";
    return EdaxStageGuard(title, [&] {
        NeedOpen(title);
        const int axis = EdaxStageAxisOf(title, motor);
        return Units(title, motor, EdaxStageField(ReadLocation(title), axis));
    });
}

void EdaxStageGetStageMotorPositions(float& x, float& y, float& z) {
    constexpr std::string_view title = "EdaxStageGetStageMotorPositions";
    EdaxStageGuard(title, [&] {
        NeedOpen(title);
        const EdaxStageLocationRecord l = ReadLocation(title);
        // Converted into locals first, so a failure leaves the caller's three values as they were.
        // With fewer than three stage motors z keeps the value passed in.
        const float nx = Units(title, Settings.XMotor, l.X), ny = Units(title, Settings.YMotor, l.Y);
        const float nz = Settings.NumberOfStageMotors >= 3 ? Units(title, Settings.ZMotor, l.Z) : z;
        x = nx;
        y = ny;
        z = nz;
    });
}

// True means the motor stands still, not that it is moving.
bool EdaxStageGetMotorStatus(std::int16_t motor) {
    constexpr std::string_view title = "EdaxStageGetMotorStatus";
    return EdaxStageGuard(title, [&] {
        NeedOpen(title);
        const int axis = EdaxStageAxisOf(title, motor);
        return ReadStatus(title)[static_cast<std::size_t>(axis)] == 0;
    });
}

void EdaxStageStopAllMotors() {
    constexpr std::string_view title = "EdaxStageStopAllMotors";
    EdaxStageGuard(title, [&] {
        NeedOpen(title);
        const std::int32_t model = EdaxStage.EdaxStageModelNumber;
        if (EdaxStageModelStops(model)) {
            EdaxStageCheck(title, EdaxLib().StopStage(0));
            return;
        }
        // This only logs and returns normally, so the caller is not told that the stage may still
        // be moving.
        IOWriteLog("WARNING in EdaxStageStopAllMotors- Edax stage model " + StrNoBlank(static_cast<int>(model)) +
                   " has no stop command, so the stage was not stopped");
    });
}

void EdaxStageFreeAllMotors() {
    constexpr std::string_view title = "EdaxStageFreeAllMotors";
    EdaxStageGuard(title, [&] {
        NeedOpen(title);
        // For other models nothing is sent and nothing is logged.
        if (EdaxStageModelFrees(EdaxStage.EdaxStageModelNumber)) EdaxStageCheck(title, EdaxLib().ResetStage(0));
    });
}

void EdaxStageSetTiltRotation(float tilt, float rotation) {
    constexpr std::string_view title = "EdaxStageSetTiltRotation";
    EdaxStageGuard(title, [&] {
        NeedOpen(title);
        if (!std::isfinite(tilt) || !std::isfinite(rotation))
            StageFail(title, "Tilt " + ReadingText(tilt) + " and rotation " + ReadingText(rotation) +
                                 " to move to must both be numbers");
        EdaxStageLocationRecord l;
        // Tilt and rotation travel as whole tenths: 12.34 is sent as 123 and reads back as 12.3.
        l.Rotation = static_cast<std::int32_t>(std::lround(static_cast<double>(rotation) * 10));
        // Mode 4 is used for the rotation and mode 5 for the tilt, so the two go as separate
        // sends, rotation first.
        l.Mode = 4;
        EdaxSend(title, l);
        l.Tilt = static_cast<std::int32_t>(std::lround(static_cast<double>(tilt) * 10));
        l.Mode = 5;
        EdaxSend(title, l);
    });
}

void EdaxStageGetTiltRotation(float& tilt, float& rotation) {
    constexpr std::string_view title = "EdaxStageGetTiltRotation";
    EdaxStageGuard(title, [&] {
        NeedOpen(title);
        const EdaxStageLocationRecord l = ReadLocation(title);
        tilt = static_cast<float>(l.Tilt) / 10.0f;
        rotation = static_cast<float>(l.Rotation) / 10.0f;
    });
}

bool EdaxStageGetTiltRotationStatus() {
    constexpr std::string_view title = "EdaxStageGetTiltRotationStatus";
    return EdaxStageGuard(title, [&] {
        NeedOpen(title, "Edax stage interface is not initalized");
        const EdaxStageStatusRecord s = ReadStatus(title);
        // True only when both tilt and rotation stand still.
        return s[3] == 0 && s[4] == 0;
    });
}

namespace {

// The stage half of type 8: only the stage operations reach it.
class EdaxStageDriverImpl final : public MotorsOnlyDriver {
public:
    void InitInterface() override { EdaxStageOpen(); }
    void CloseInterface() override { EdaxStageClose(); }

    void MoveMotor(std::int16_t m, float p) override { EdaxStageMoveMotor(m, p); }
    float GetMotorPosition(std::int16_t m) override { return EdaxStageGetMotorPosition(m); }
    bool GetMotorStatus(std::int16_t m) override { return EdaxStageGetMotorStatus(m); }
    // Does nothing: the position passed in stays as it is and the stage is not told.
    void SetMotor(std::int16_t, float&) override {}
    void StopAllMotors() override { EdaxStageStopAllMotors(); }
    void FreeAllMotors() override { EdaxStageFreeAllMotors(); }

    // The unnamed motor number and fourth position are ignored, as this stage is driven in X, Y
    // and Z only.
    void MoveStageMotors(std::int16_t, float x, float y, float z, float) override {
        EdaxStageMoveStageMotors(x, y, z);
    }
    // The fourth position is left as the caller passed it.
    void GetStageMotorPositions(float& x, float& y, float& z, float&) override {
        EdaxStageGetStageMotorPositions(x, y, z);
    }
    void SetTiltRotation(float tilt, float rotation) override { EdaxStageSetTiltRotation(tilt, rotation); }
    void GetTiltRotation(float& tilt, float& rotation) override { EdaxStageGetTiltRotation(tilt, rotation); }
    bool GetTiltRotationStatus() override { return EdaxStageGetTiltRotationStatus(); }
};

}  // namespace

std::unique_ptr<InstrumentDriver> MakeEdaxStageDriver() { return std::make_unique<EdaxStageDriverImpl>(); }

}  // namespace tarvelin
