/*
 * Drives the spectrometers, stage, counters, PHA, beam and the two text consoles of an SX50
 * through its vendor library. The handle that SX50InitInterface stores in the shared SX50 state is
 * needed by the later hardware calls, and SX50CloseInterface sets it back to zero. Moves and
 * crystal flips are started, given a deadline and then polled by the status functions, while
 * column conditions and auto focus are waited for inside the call. Library results pass through
 * SX50GetError, which turns a reported failure into an error that leaves the operation. The driver
 * class at the end forwards the virtual interface to these functions.
 */
#include "drivers/sx50/sx50.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "base/clock.h"
#include "base/current_crystals.h"
#include "base/globals.h"
#include "base/hardware_lookups.h"
#include "base/instrument_state.h"
#include "base/log.h"
#include "base/message_boxes.h"
#include "base/operator.h"
#include "base/program_data.h"
#include "base/search.h"
#include "base/settings.h"
#include "base/text.h"
#include "base/waits.h"
#include "drivers/vendor_driver.h"
#include "instrument/demo/demo.h"
#include "instrument/vendor_libraries.h"

namespace tarvelin {

namespace {

constexpr double kSx50SecondsPerDay = 86400.0;

SX50Library& Lib() { return SX50Lib(); }
// Read from the shared state at each use, so opening or closing the interface takes effect at
// once. Zero means that no interface is open.
std::int32_t H() { return SX50.SX50Handle; }
int Sx50Tunable() { return Settings.NumberOfTunableSpecs; }
bool Sx50IsSpectrometer(std::int16_t motor) { return motor <= Sx50Tunable(); }
// Motors are numbered with the tunable spectrometers first and the stage axes after them, while
// the library counts stage axes from 1. With 4 tunable spectrometers, motor 4 is still a
// spectrometer and motor 5 is stage axis 1.
std::int16_t Sx50Axis(std::int16_t motor) { return static_cast<std::int16_t>(motor - Sx50Tunable()); }

// Handed to VendorFail and VendorGuard as the action that blanks the beam when an operation fails.
void Sx50Blank() { SX50Faraday(1); }

[[noreturn]] void Sx50Fail(std::string_view title, const std::string& text) { VendorFail(Sx50Blank, title, text); }

template <class F>
decltype(auto) Sx50Guard(std::string_view title, F&& body) {
    // The body's result is handed straight back, so guarded functions can return a status or a
    // position from inside their lambda.
    return VendorGuard(Sx50Blank, title, std::forward<F>(body));
}

// Without a handle the beam cannot be blanked through the library either:
// the report goes out alone.
void NeedHandle(std::string_view title) {
    if (H() == 0) VendorReport(title, "SX50 interface handle is not initialized");
}

// The clock counts in days, so deadlines do as well: 60 seconds add 60 / 86400, about 0.00069.
// Deadlines must be compared with Clock().Now() and not with a number of seconds.
double DaysFromNow(double seconds) { return Clock().Now() + seconds / kSx50SecondsPerDay; }

bool Agree(double a, double b) {
    // Both readings are narrowed to float before the comparison, so doubles that round to the same
    // float agree whatever their last digits are.
    return MiscDifferenceIsSmall(static_cast<float>(a), static_cast<float>(b), 1e-6f);
}

// The console's numeric reply: its first and last character dropped, the
// rest a number, else a message naming the command and the reply.
double ConsoleNumber(std::string_view title, const std::string& command, const std::string& reply) {
    // A reply shorter than two characters has nothing between its ends and becomes an empty text.
    // A space, 15 and a carriage return leave 15. Callers pass the reply whole, because stripping
    // it beforehand would cost it a digit here.
    const std::string inner = reply.size() >= 2 ? reply.substr(1, reply.size() - 2) : std::string();
    const auto value = ParseNumber(Trim(inner));
    if (!value || !std::isfinite(*value))
        Sx50Fail(title, "The SX50 console reply to " + command + " is not a number: " + CutOutsideText(reply));
    return *value;
}

// The library and the console know crystals by at most four characters. LPET1 becomes LPET, and
// PET stays as it is.
std::string First4(const std::string& s) { return s.substr(0, std::min<std::size_t>(4, s.size())); }

// The crystal row of a tunable spectrometer in the configuration tables.
std::int16_t CrystalRow(std::int16_t spectrometer) {
    // The tables list the fixed spectrometers first, so with 5 fixed ones tunable spectrometer 2
    // is row 7. The SX50 state, the scaler factors and the current crystals are indexed by the
    // plain number instead, and the two must not be mixed.
    return static_cast<std::int16_t>(Settings.NumberOfFixedSpecs + spectrometer);
}

void Sx50CheckSpectrometer(std::string_view title, std::int16_t spectrometer) {
    // The row is checked as well as the number, because the fixed spectrometers can push a valid
    // number past the end of the configuration tables.
    if (spectrometer < 1 || spectrometer > Sx50Tunable() || CrystalRow(spectrometer) > MAXSPEC)
        Sx50Fail(title, "Invalid spectrometer number " + StrNoBlank(static_cast<int>(spectrometer)));
}

// Reads a move's status once (with the redundant second read when asked).
bool StatusDone(std::int16_t motor, std::string_view title) {
    bool done = true;
    // The loop ends at the first nonzero status, which means the motor still moves. With
    // redundancy on, two zeros in a row are needed before the move counts as finished, so one
    // stray zero does not end it.
    for (int read = 0; read < (Settings.SX50UseTripleRedundancyMotor ? 2 : 1) && done; ++read) {
        std::int16_t status = 0;
        // The selector before the status picks what is asked of a spectrometer: 1 here for its
        // motor, 0 in SX50GetCounts, 2 in SX50ROMWaitPeak and 3 in SX50GetCrystalStatus. In each
        // of them zero means finished.
        const std::int32_t r = Sx50IsSpectrometer(motor) ? Lib().SX_ReadSpectroStatus(H(), motor, 1, status)
                                                         : Lib().SX_ReadStageStatus(H(), Sx50Axis(motor), 0, status);
        SX50GetError(r, title);
        if (status != 0) done = false;
    }
    return done;
}

// One plain reading without a vote. SX50GetMotorPosition calls it again for each further opinion,
// and SX50SetMotor uses it as it is.
double Sx50ReadPosition(std::int16_t motor, std::string_view title) {
    double position = 0;
    const std::int32_t r = Sx50IsSpectrometer(motor) ? Lib().SX_ReadSpectroPos(H(), motor, position)
                                                     : Lib().SX_ReadStagePos(H(), Sx50Axis(motor), position);
    SX50GetError(r, title);
    return position;
}

bool SampleLightForEDS() {
    return RunOptions.AcquireEDSWeightPercentsFlag && Settings.EDSThinWindowPresent;
}

void DimSampleLight() {
    if (!SampleLightForEDS()) return;
    std::string reply;
    SX50StringWriteRead(1, 1, "LIGH SAMP 0", reply);
    // Set after the command has gone out, so that SX50StopAllCounters restores the light only when
    // it was really dimmed here.
    SX50.SX50SampleLightDimmed = true;
}

// A poll that ends: `finished` is asked after each wait of `interval`
// seconds until it answers True or `limit` seconds have passed.
void PollUntil(std::string_view title, double interval, double limit, std::string_view what,
               const std::function<bool()>& finished) {
    // The console answers only after a first pause.
    MiscDelay(interval, Clock().Now());
    // The limit is given in seconds and WaitUntil takes milliseconds, so 60 becomes 60000. The
    // pause above comes before this wait begins and is not part of the limit.
    WaitUntil(title, what, static_cast<std::int64_t>(limit * 1000.0), finished,
              [interval] { MiscDelay(interval, Clock().Now()); });
}

}  // namespace

double SX50Vote(double first, const std::function<double()>& read, const std::function<void(double, double)>& disagree,
                const std::function<void(double, double, double)>& threeDiffer) {
    // With readings 100, 101, 101 the third sides with the second and 101 wins; with 100, 101, 100
    // the first wins. Agreement at once costs a single extra reading and calls neither callback.
    const double second = read();
    if (Agree(first, second)) return first;
    disagree(first, second);
    const double third = read();
    if (Agree(third, first)) return first;
    if (Agree(third, second)) return second;
    threeDiffer(first, second, third);
    // When three readings all differ, a fourth is taken and returned without being compared with
    // the others. The callback before it is the place where this gets noticed.
    return read();
}

std::string SX50GetErrorText(std::int32_t number) {
    static constexpr std::array<const char*, 14> kTexts = {"No error",
                                                           "Unable to load/link to low level driver",
                                                           "Unable to flush interface",
                                                           "Interface not initialized",
                                                           "Device driver timeout (CharacterTimeOut)",
                                                           "Function level time out",
                                                           "Function returned non-zero status",
                                                           "Error parsing reply",
                                                           "Bad reply string",
                                                           "Constant value was out of range",
                                                           "Start Abs/Rel called without prior load",
                                                           "Spectrometer number out of range",
                                                           "Stage number out of range",
                                                           "Internal driver error"};
    // The number is the index into the table, so the order of the texts must not change. A number
    // outside 0 to 13 gets the general text with the number in it.
    if (number >= 0 && number < static_cast<std::int32_t>(kTexts.size())) return kTexts[static_cast<std::size_t>(number)];
    return "Unknown error number " + Str(static_cast<int>(number)) + " returned from SX50_32.DLL";
}

void SX50GetError(std::int32_t result, std::string_view title) {
    // The library answers nonzero for success. Zero is ambiguous, so its error number is asked
    // for: a positive one is a failure, otherwise the zero was a genuine result, such as a console
    // read that brought no characters.
    if (result != 0) return;
    const std::int32_t number = Lib().SX_GetError();
    if (number <= 0) return;
    Sx50Fail(title, SX50GetErrorText(number));
}

// --- Consoles

void SX50StringOutput(std::int16_t device, const std::string& text) {
    constexpr std::string_view title = "SX50StringOutput";
    Sx50Guard(title, [&] {
        NeedHandle(title);
        // Blanks around the command are removed and the carriage return that ends a console line
        // is added, so callers pass the bare command. Device 1 is the SEM console; another number
        // goes to the WDS console.
        const std::string line = Trim(text) + "\r";
        SX50GetError(device == 1 ? Lib().SX_WriteSEM(H(), 0, line) : Lib().SX_WriteWDS(H(), 0, line), title);
    });
}

void SX50StringInput(std::int16_t device, std::string& text) {
    constexpr std::string_view title = "SX50StringInput";
    Sx50Guard(title, [&] {
        NeedHandle(title);
        std::array<char, kSX50BufferLength> buffer{};
        const std::int32_t n = device == 1 ? Lib().SX_ReadSEM(H(), kSX50BufferLength, buffer.data())
                                           : Lib().SX_ReadWDS(H(), kSX50BufferLength, buffer.data());
        // A count of zero with no error behind it passes this check and gives an empty text.
        SX50GetError(n, title);
        // The library's count is not trusted past the buffer it was given.
        const std::int32_t count = std::clamp<std::int32_t>(n, 0, kSX50BufferLength);
        text.assign(buffer.data(), static_cast<std::size_t>(count));
    });
}

// Mode 1 reads one line and drops it, mode 2 keeps the first line in the reply and drops the
// second, and another mode reads nothing. The reply is therefore empty after mode 1, and a caller
// that needs an answer must ask with mode 2.
void SX50StringWriteRead(std::int16_t device, std::int16_t mode, const std::string& command, std::string& reply) {
    constexpr std::string_view title = "SX50StringWriteRead";
    Sx50Guard(title, [&] {
        reply.clear();
        const bool lock = Settings.SX50UseDriverLocking;
        // When locking is on, the lock covers the write and its reads together, so that another
        // user of the driver cannot come between a command and its reply.
        if (lock) Lib().SX_Lock(100000);
        try {
            SX50StringOutput(device, command);
            std::string dropped;
            if (mode == 1) SX50StringInput(device, dropped);
            if (mode == 2) {
                SX50StringInput(device, reply);
                SX50StringInput(device, dropped);
            }
        } catch (...) {
            // The lock is given back before the error goes on; otherwise a failed exchange would
            // leave the driver locked for the next one.
            if (lock) Lib().SX_Unlock();
            throw;
        }
        if (lock) Lib().SX_Unlock();
    });
}

// --- Start and close

void SX50InitInterface() {
    constexpr std::string_view title = "SX50InitInterface";
    // No handle exists yet, so the beam cannot be blanked through the library and the guard gets
    // no blanking action.
    VendorGuard(nullptr, title, [&] {
        if (!Lib().Available())
            VendorReport(title, std::string("The SX-50/51 interface library ") + kSX50LibraryName +
                                    " is not available on this computer, so the SX50 interface cannot be opened");
        VendorStart(title, {.prefix = "SX50", .fixedSpectrometers = false, .rotationAxis = false}, [&] {
            const SX50InitRecord record = {40, Settings.SX50InterfaceBoardType, 0, 0, 20000, 30000, 60000, 100000, 5,
                                           Settings.SX50nPacing};
            // One number carries both outcomes: a positive result is the handle, and zero, -1 or
            // anything lower is refused with its own message before it can be stored.
            const std::int32_t result =
                Lib().SX_Initialize(record, Settings.SX50SEMDeviceName, Settings.SX50WDSDeviceName);
            if (result == -1) VendorReport(title, "Bad handle returned from SX50 driver");
            if (result < -1)
                VendorReport(title, "Bad return from SX50 driver, error number " + Str(static_cast<int>(result)));
            // A zero handle would fail every later call: refused whatever the board.
            if (result == 0) VendorReport(title, "No handle (zero) returned from SX50 driver");
            // Stored before the scan rotation is sent, because SX50StringWriteRead reaches the
            // console through this shared handle.
            SX50.SX50Handle = result;
            if (Settings.ScanRotationPresent) {
                std::string reply;
                try {
                    SX50StringWriteRead(1, 1, "ROTA " + Str(Settings.ScanRotation), reply);
                } catch (...) {
                    // A start that fails at the rotation must not leave a half-open interface. The
                    // library is closed and the handle zeroed, so later calls report that there is
                    // no handle, and then the first error goes on to the caller.
                    Lib().SX_Close(SX50.SX50Handle);
                    SX50.SX50Handle = 0;
                    throw;
                }
            }
        });
    });
}

void SX50CloseInterface() {
    constexpr std::string_view title = "SX50CloseInterface";
    Sx50Guard(title, [&] {
        NeedHandle(title);
        VendorCloseBoards();
        Lib().SX_Close(H());
        // Zeroed after the library has closed it, so that NeedHandle stops a later call instead of
        // passing on a dead handle.
        SX50.SX50Handle = 0;
    });
}

// --- Motors

std::int16_t SX50ReducedSpeed(float percent) {
    // Scales percent to the library's steps up to 127 and drops the fraction: 50 gives 63.5 and so
    // 63, and 100 gives 127. A result of zero or less becomes 3, so 0.5 percent still moves the
    // motor, and 150 percent is cut from 190 to 127.
    int speed = static_cast<int>(std::trunc(static_cast<double>(percent) * 127.0 / 100.0));
    if (speed <= 0) speed = 3;
    return static_cast<std::int16_t>(std::min(speed, 127));
}

void SX50MoveMotor(std::int16_t motor, float target) {
    constexpr std::string_view title = "SX50MoveMotor";
    Sx50Guard(title, [&] {
        NeedHandle(title);
        // A target that is not a finite number is refused before anything is loaded, since
        // rounding would hand it on to the library unchanged.
        if (!std::isfinite(target)) Sx50Fail(title, NonFiniteTargetText(motor, target, "to move to"));
        // Halves go up: -3.7 to -4, -3.5 to -3.
        const double whole = std::floor(static_cast<double>(target) + 0.5);
        if (Sx50IsSpectrometer(motor)) {
            // Loading sets the target and starting moves the motor, so the order is fixed: the
            // library has an error of its own for a start without a prior load. Each result is
            // checked, so a failed load is never followed by a start.
            SX50GetError(Lib().SX_LoadSpectroAbs(motor, whole), title);
            if (SX50.SX50ReducedSpeedFlags[motor])
                SX50GetError(
                    Lib().SX_StartSpectroExt(H(), motor, SX50ReducedSpeed(SX50.SX50ReducedSpeedPercents[motor])),
                    title);
            else
                SX50GetError(Lib().SX_StartSpectro(H(), motor), title);
        } else {
            // Stage axes have one way to start, so a reduced speed kept for such a motor has no
            // effect on its move.
            SX50GetError(Lib().SX_LoadStageAbs(Sx50Axis(motor), whole), title);
            SX50GetError(Lib().SX_StartStage(H(), Sx50Axis(motor)), title);
        }
        // Set once the start has succeeded. A move that failed to start gets no new deadline for
        // SX50GetMotorStatus to time out on.
        SX50.SX50MoveDeadlines[motor] = DaysFromNow(kSX50MoveSeconds);
    });
}

bool SX50GetMotorStatus(std::int16_t motor) {
    constexpr std::string_view title = "SX50GetMotorStatus";
    return Sx50Guard(title, [&] {
        NeedHandle(title);
        const bool done = StatusDone(motor, title);
        // Zero means that no deadline is running. It is cleared when the motor stands, so an old
        // deadline cannot be applied to a later poll.
        if (done) SX50.SX50MoveDeadlines[motor] = 0;
        const double deadline = SX50.SX50MoveDeadlines[motor];
        // A spectrometer moving at reduced speed may rightly take longer than the fixed time, so
        // it is exempt from the timeout and the caller polls it without a limit.
        const bool reduced = Sx50IsSpectrometer(motor) && SX50.SX50ReducedSpeedFlags[motor];
        if (!done && deadline != 0 && Clock().Now() > deadline && !reduced) {
            // Cleared before the failure is raised, so the same move is reported as timed out once
            // and later polls simply answer that it is not finished.
            SX50.SX50MoveDeadlines[motor] = 0;
            Sx50Fail(title, "Motor move on motor " + Str(static_cast<int>(motor)) + " timed out");
        }
        return done;
    });
}

float SX50GetMotorPosition(std::int16_t motor) {
    constexpr std::string_view title = "SX50GetMotorPosition";
    return Sx50Guard(title, [&] {
        NeedHandle(title);
        const double first = Sx50ReadPosition(motor, title);
        // Readings of a moving motor differ by nature, so a vote makes sense only when it stands
        // still. The status call is the full one: it can clear the deadline, or raise the timeout
        // of a move that has run too long.
        if (!Settings.SX50UseTripleRedundancyMotor || !SX50GetMotorStatus(motor)) return static_cast<float>(first);
        const bool spec = Sx50IsSpectrometer(motor);
        const std::string n = Str(static_cast<int>(motor));
        const std::string warning = spec ? "WARNING in SX50GetMotorPosition- get position for spectrometer " + n
                                         : "WARNING in SX50GetMotorPosition- get position for motor " + n;
        // The reading taken before the status check is the first opinion. If the motor came to
        // rest in between, the next two agree with each other and outvote it.
        const double voted = SX50Vote(
            first, [&] { return Sx50ReadPosition(motor, title); },
            [&](double a, double b) {
                if (Flags.DebugMode)
                    IOWriteLog(warning + " requires a third opinion" +
                               (spec ? " (dpos1= " + Str(a) + " dpos2= " + Str(b) + ")" : std::string()));
                IOWriteError(spec ? "Triple redundancy call for spectrometer " + n
                                  : "Triple redundancy call for stage " + Tables.MotorLabels[motor],
                             title);
            },
            [&](double a, double b, double c) {
                if (Flags.DebugMode)
                    IOWriteLog(warning + " received three different opinions" +
                               (spec ? " (dpos1= " + Str(a) + " dpos2= " + Str(b) + " dpos3= " + Str(c) + ")"
                                     : std::string()));
            });
        return static_cast<float>(voted);
    });
}

void SX50SetMotor(std::int16_t motor, float& position) {
    constexpr std::string_view title = "SX50SetMotor";
    Sx50Guard(title, [&] {
        NeedHandle(title);
        // Sends nothing to the instrument. The caller's number is replaced by the position the
        // motor reports, so after the call both hold the same value.
        position = static_cast<float>(Sx50ReadPosition(motor, title));
    });
}

void SX50StopMotor(std::int16_t motor) {
    constexpr std::string_view title = "SX50StopMotor";
    Sx50Guard(title, [&] {
        NeedHandle(title);
        // A stop must not wait on the deadline of the move it stops.
        if (StatusDone(motor, title)) return;
        SX50GetError(
            Sx50IsSpectrometer(motor) ? Lib().SX_StopSpectro(H(), motor) : Lib().SX_StopStage(H(), Sx50Axis(motor)),
            title);
        // The stopped move has no deadline any more; left in place, it could raise a timeout on a
        // later poll.
        SX50.SX50MoveDeadlines[motor] = 0;
    });
}

void SX50StopAllMotors() {
    constexpr std::string_view title = "SX50StopAllMotors";
    Sx50Guard(title, [&] {
        // The speeds are reset before the handle is checked, so the next moves run at normal speed
        // even if this call then fails for want of a handle.
        for (int s = 1; s <= Sx50Tunable(); ++s) {
            SX50.SX50ReducedSpeedFlags[s] = 0;
            SX50.SX50ReducedSpeedPercents[s] = 0;
        }
        NeedHandle(title);
        // At most three stage axes are stopped and the total stays within MAXMOTOR. With 4
        // spectrometers and 4 stage motors configured, motors 1 to 7 are covered if MAXMOTOR
        // allows that many.
        const int motors = std::min(Sx50Tunable() + std::min<int>(Settings.NumberOfStageMotors, 3), MAXMOTOR);
        for (int m = 1; m <= motors; ++m) SX50StopMotor(static_cast<std::int16_t>(m));
    });
}

// Only notes the speed; SX50MoveMotor applies it when the next spectrometer move starts, and a
// move under way is not changed. Exactly 100 percent clears the entry, which also brings back the
// move timeout.
void SX50ChangeSpeed(std::int16_t motor, float percent) {
    SX50.SX50ReducedSpeedFlags[motor] = 0;
    SX50.SX50ReducedSpeedPercents[motor] = 0;
    if (percent == 100) return;
    SX50.SX50ReducedSpeedFlags[motor] = 1;
    SX50.SX50ReducedSpeedPercents[motor] = percent;
}

// --- Crystals

void SX50ChangeCrystal(std::int16_t spectrometer, const std::string& crystal) {
    constexpr std::string_view title = "SX50ChangeCrystal";
    Sx50Guard(title, [&] {
        NeedHandle(title);
        Sx50CheckSpectrometer(title, spectrometer);
        // The full name is checked against the configuration before it is shortened, so an unknown
        // crystal is refused while nothing has been sent.
        if (MiscGetCrystalIndex(CrystalRow(spectrometer), crystal) == 0)
            Sx50Fail(title,
                     "Crystal " + crystal + " is not valid for spectrometer " + Str(static_cast<int>(spectrometer)));
        SX50GetError(Lib().SX_SetXtal(H(), spectrometer, UCase(First4(crystal))), title);
        // Flips have deadlines of their own, apart from those of the moves, so one spectrometer
        // can have both running.
        SX50.SX50CrystalFlipDeadlines[spectrometer] = DaysFromNow(kSX50CrystalSeconds);
    });
}

bool SX50GetCrystalStatus(std::int16_t spectrometer) {
    constexpr std::string_view title = "SX50GetCrystalStatus";
    return Sx50Guard(title, [&] {
        NeedHandle(title);
        Sx50CheckSpectrometer(title, spectrometer);
        std::int16_t status = 0;
        SX50GetError(Lib().SX_ReadSpectroStatus(H(), spectrometer, 3, status), title);
        if (status == 0) {
            SX50.SX50CrystalFlipDeadlines[spectrometer] = 0;
            return true;
        }
        const double deadline = SX50.SX50CrystalFlipDeadlines[spectrometer];
        if (deadline != 0 && Clock().Now() > deadline) {
            // As with moves, the deadline is dropped before the failure is raised, so a flip that
            // hangs is reported once. Another attempt through SX50ChangeCrystal sets a fresh one.
            SX50.SX50CrystalFlipDeadlines[spectrometer] = 0;
            Sx50Fail(title, "Crystal flip on spectrometer " + Str(static_cast<int>(spectrometer)) + " timed out");
        }
        return false;
    });
}

void SX50GetCrystalPosition(std::int16_t spectrometer, std::string& crystal) {
    constexpr std::string_view title = "SX50GetCrystalPosition";
    Sx50Guard(title, [&] {
        Sx50CheckSpectrometer(title, spectrometer);
        std::string reply;
        SX50StringWriteRead(2, 2, "PRIN 1 XNAM$[" + StrNoBlank(static_cast<int>(spectrometer)) + "]", reply);
        // The first and last characters of the reply are not part of the name and are dropped, as
        // ConsoleNumber does for numbers.
        const std::string name = Trim(reply.size() >= 2 ? reply.substr(1, reply.size() - 2) : std::string());
        const std::int16_t row = CrystalRow(spectrometer);
        for (int c = 1; c <= MAXCRYS; ++c) {
            const std::string& configured = Tables.CrystalNames[row][c];
            // The console gives the short name, so configured names are cut to four characters for
            // the comparison and the full one is returned. Empty entries are skipped so that an
            // empty reply matches nothing. The search runs to the end, so the last match wins, and
            // without a match the caller's text stays.
            if (!Trim(configured).empty() && MiscStringsAreSame(name, First4(Trim(configured)))) crystal = configured;
        }
    });
}

// --- Counters

void SX50StartCounts(std::int16_t scaler, float countTime, std::int32_t maxCounts) {
    constexpr std::string_view title = "SX50StartCounts";
    Sx50Guard(title, [&] {
        NeedHandle(title);
        // The time and count limits must be in the counter before its timer starts, so a failed
        // load leaves the timer alone.
        SX50GetError(Lib().SX_LoadCounter(H(), scaler, countTime, maxCounts), title);
        SX50GetError(Lib().SX_StartTimer(H(), scaler), title);
    });
}

bool SX50GetCounts(std::int16_t scaler, double& counts, float& elapsed) {
    constexpr std::string_view title = "SX50GetCounts";
    return Sx50Guard(title, [&] {
        NeedHandle(title);
        const bool vote = Settings.SX50UseTripleRedundancyCounter;
        bool done = true;
        // The same rule as in StatusDone: the first nonzero status settles that counting goes on,
        // and with redundancy two zeros are needed to call it finished.
        for (int read = 0; read < (vote ? 2 : 1) && done; ++read) {
            std::int16_t status = 0;
            SX50GetError(Lib().SX_ReadSpectroStatus(H(), scaler, 0, status), title);
            if (status != 0) done = false;
        }
        const auto readTime = [&] {
            float t = 0;
            SX50GetError(Lib().SX_ReadTimer(H(), scaler, t), title);
            return static_cast<double>(t);
        };
        const auto readCount = [&] {
            std::int32_t c = 0;
            SX50GetError(Lib().SX_ReadCounter(H(), scaler, c), title);
            return static_cast<double>(c);
        };
        // Time and count are read whether or not counting has finished, so a caller can show
        // progress while the result is still false.
        double time = readTime();
        double count = readCount();
        // Running counters change between readings and would never agree, so the vote waits until
        // counting is done.
        if (vote && done) {
            const std::string n = Str(static_cast<int>(scaler));
            time = SX50Vote(
                time, readTime,
                [&](double a, double b) {
                    if (Flags.DebugMode)
                        IOWriteLog("WARNING in SX50GetCounts- get time for scaler " + n +
                                   " requires a third opinion (counttime1= " + Str(a) + " counttime2= " + Str(b) + ")");
                },
                [&](double a, double b, double c) {
                    if (Flags.DebugMode)
                        IOWriteLog("WARNING in SX50GetCounts- get time for scaler " + n +
                                   " received three different opinions (counttime1= " + Str(a) +
                                   " counttime2= " + Str(b) + " counttime3= " + Str(c) + ")");
                });
            // The count is voted apart from the time, so one may keep its first reading while the
            // other takes a later one. That is sound because both stand still by now.
            count = SX50Vote(
                count, readCount,
                [&](double a, double b) {
                    if (Flags.DebugMode)
                        IOWriteLog("WARNING in SX50GetCounts: get count for scaler " + n +
                                   " requires a third opinion (ncount1= " + Str(a) + " ncount2= " + Str(b) + ")");
                },
                [&](double a, double b, double c) {
                    if (Flags.DebugMode)
                        IOWriteLog("WARNING in SX50GetCounts- get count for scaler " + n +
                                   " received three different opinions (ncount1= " + Str(a) + " ncount2= " + Str(b) +
                                   " ncount3= " + Str(c) + ")");
                });
        }
        counts = count;
        // A time of exactly zero is returned as 0.0001 seconds, so a caller that divides the
        // counts by it gets a finite rate.
        elapsed = time == 0 ? 0.0001f : static_cast<float>(time);
        return done;
    });
}

void SX50StopAllCounters() {
    constexpr std::string_view title = "SX50StopAllCounters";
    Sx50Guard(title, [&] {
        NeedHandle(title);
        for (int s = 1; s <= Sx50Tunable(); ++s)
            SX50GetError(Lib().SX_StopTimer(H(), static_cast<std::int16_t>(s)), title);
        std::string reply;
        if (SX50.SX50SampleLightDimmed) {
            SX50StringWriteRead(1, 1, "LIGH SAMP 6", reply);
            // Cleared after the command has succeeded, so a failed restore is tried again at the
            // next stop.
            SX50.SX50SampleLightDimmed = false;
        }
        // The configured closing command is sent only under column condition method 0 and when it
        // holds more than blanks.
        if (Settings.ColumnConditionMethod == 0 && !Trim(Settings.SX50PostAcquireString).empty())
            SX50StringWriteRead(1, 1, Settings.SX50PostAcquireString, reply);
    });
}

// --- PHA

std::int32_t SX50ScaledValue(float value, float factor) {
    // Each number taken at the decimal value it was written as, the product
    // rounded to a millionth before its whole part is taken.
    const double v = ParseNumber(StrNoBlank(value)).value_or(value);
    const double f = ParseNumber(StrNoBlank(factor)).value_or(factor);
    // Rounding comes before the cut because decimal products can fall just short of a whole
    // number: 0.29 times 100 gives 28.999999999999996, which would be cut to 28, while rounding to
    // a millionth first gives 29.
    return static_cast<std::int32_t>(std::trunc(std::nearbyint(v * f * 1e6) / 1e6));
}

namespace {

// Pairs the library's item number with the word used in error messages. SX50GetPHAParameters reads
// back by the same numbers, so a change must be made in both places.
struct PHAItem {
    std::int16_t item;
    const char* name;
};

void SendPHA(std::string_view title, std::int16_t scaler, const std::string& crystal, PHAItem item, double value) {
    // The library takes a 16-bit number, so a value outside its range is refused here; the
    // conversion below would otherwise send a different value.
    if (!std::isfinite(value) || value < -32768 || value > 32767)
        Sx50Fail(title, std::string("PHA ") + item.name + " value " + Str(value) + " on scaler " +
                            Str(static_cast<int>(scaler)) + " is out of range (must be between -32768 and 32767)");
    SX50GetError(Lib().SX_SetPHA(H(), scaler, crystal, item.item, static_cast<std::int16_t>(value)), title);
}

}  // namespace

void SX50SetPHAParameters(std::int16_t scaler, float baseline, float window, float gain, float bias,
                          std::int16_t mode, float) {
    constexpr std::string_view title = "SX50SetPHAParameters";
    Sx50Guard(title, [&] {
        NeedHandle(title);
        Sx50CheckSpectrometer(title, scaler);
        // The PHA settings are held per crystal, so they go to the one recorded as current for
        // this scaler. If that record is out of date, another crystal's settings are changed.
        const std::string crystal = First4(Spectrometers.CurrentCrystals[scaler]);
        // Every value is checked before the first is sent, so that a bad one
        // leaves the instrument as it was.
        struct Out {
            PHAItem item;
            double value;
        };
        std::vector<Out> out;
        if (Settings.PHAHardwarePresent) {
            out.push_back({{3, "baseline"}, double(SX50ScaledValue(baseline, Tables.ScalerBaselineFactors[scaler]))});
            out.push_back({{4, "window"}, double(SX50ScaledValue(window, Tables.ScalerWindowFactors[scaler]))});
        }
        if (Settings.PHAGainBiasPresent) {
            out.push_back({{1, "gain"}, double(SX50ScaledValue(gain, Tables.ScalerGainFactors[scaler]))});
            out.push_back({{0, "bias"}, double(SX50ScaledValue(bias, Tables.ScalerBiasFactors[scaler]))});
        }
        // The program writes the mode as -1 or 0 and the instrument gets its magnitude, so -1 is
        // sent as 1. Reading turns a nonzero mode back into -1.
        if (Settings.PHAInteDiffPresent) out.push_back({{5, "mode"}, double(std::abs(int(mode)))});
        if (Settings.PHADeadtimePresent) out.push_back({{2, "dead time"}, double(Tables.ScalerSX50PHACodes[scaler])});
        // This first pass sends nothing: SendPHA is called for a value that is out of range, and
        // it raises the error before it reaches the library. The second pass then sends the whole
        // list.
        for (const Out& o : out)
            if (!std::isfinite(o.value) || o.value < -32768 || o.value > 32767)
                SendPHA(title, scaler, crystal, o.item, o.value);
        for (const Out& o : out) SendPHA(title, scaler, crystal, o.item, o.value);
    });
}

void SX50GetPHAParameters(std::int16_t scaler, float& baseline, float& window, float& gain, float& bias,
                          std::int16_t& mode, float&) {
    constexpr std::string_view title = "SX50GetPHAParameters";
    Sx50Guard(title, [&] {
        NeedHandle(title);
        Sx50CheckSpectrometer(title, scaler);
        const std::string crystal = First4(Spectrometers.CurrentCrystals[scaler]);
        const auto read = [&](std::int16_t item) {
            std::int16_t v = 0;
            SX50GetError(Lib().SX_ReadPha(H(), scaler, crystal, item, v), title);
            return v;
        };
        // A factor of 0 cannot be divided out: the value stays as passed.
        const auto scaled = [](std::int16_t v, float factor, float& into) {
            // Undoes the scaling of the set function. With a factor of 100, a baseline of 2.5 is
            // sent as 250 and 250 is read back as 2.5. Fractions cut off when sending do not come
            // back.
            if (factor != 0) into = static_cast<float>(v) / factor;
        };
        if (Settings.PHAHardwarePresent) {
            scaled(read(3), Tables.ScalerBaselineFactors[scaler], baseline);
            scaled(read(4), Tables.ScalerWindowFactors[scaler], window);
        }
        if (Settings.PHAGainBiasPresent) {
            scaled(read(1), Tables.ScalerGainFactors[scaler], gain);
            scaled(read(0), Tables.ScalerBiasFactors[scaler], bias);
        }
        if (Settings.PHAInteDiffPresent) mode = read(5) != 0 ? -1 : 0;
        // The instrument's dead-time code becomes the scaler's code, so that
        // the next setting sends back what the instrument holds; the dead-time
        // argument in seconds is not what the instrument keeps.
        if (Settings.PHADeadtimePresent) Tables.ScalerSX50PHACodes[scaler] = read(2);
    });
}

// --- Conditions

void SX50GetConditions(float& takeoff, float& kiloVolts, float& beamCurrent, float& beamSize) {
    constexpr std::string_view title = "SX50GetConditions";
    Sx50Guard(title, [&] {
        // The takeoff comes from the settings, as does the beam size below; the voltage and
        // current are asked from the console. An item that is not present leaves its argument
        // alone, so the caller's starting value matters.
        takeoff = Settings.DefaultTakeOff;
        std::string reply;
        if (Settings.OperatingVoltagePresent) {
            SX50StringWriteRead(1, 1, "HV STAT", reply);
            SX50StringWriteRead(1, 2, "PRIN 1 HV%", reply);
            kiloVolts = static_cast<float>(ConsoleNumber(title, "PRIN 1 HV%", reply));
        }
        if (Settings.BeamCurrentPresent) {
            SX50StringWriteRead(1, 2, "PRIN 1 CURR", reply);
            beamCurrent = static_cast<float>(ConsoleNumber(title, "PRIN 1 CURR", reply));
        }
        if (Settings.BeamSizePresent) beamSize = Settings.DefaultBeamSize;
    });
}

void SX50SetConditions(float, float kiloVolts, float beamCurrent, float beamSize) {
    constexpr std::string_view title = "SX50SetConditions";
    Sx50Guard(title, [&] {
        std::string reply;
        if (!Trim(Settings.SX50PreAcquireString).empty())
            SX50StringWriteRead(1, 1, Settings.SX50PreAcquireString, reply);
        DimSampleLight();
        // Starting from the requested values makes an item that is not present compare as already
        // right, so it is not marked off by mistake.
        float takeoff = 0, kv = kiloVolts, current = beamCurrent, size = beamSize;
        SX50GetConditions(takeoff, kv, current, size);
        ConditionReadBack readBack;
        readBack.kiloVoltsOff = !MiscDifferenceIsSmall(kv, kiloVolts, Settings.OperatingVoltageTolerance);
        readBack.beamCurrentOff = !MiscDifferenceIsSmall(current, beamCurrent, Settings.BeamCurrentTolerance);
        // The size read back is just the configured default and says nothing about the instrument,
        // so the force flag decides instead of a comparison.
        readBack.beamSizeOff = ConditionForce.ForceSizeFlag;
        ConditionSenders send;
        // The senders are handed to VendorApplyConditions, which applies the conditions by means
        // of them. They refer to locals of this function, so they must not be kept beyond that
        // call.
        send.kiloVolts = [&](float v) {
            NeedHandle(title);
            Hourglass busy;
            SX50GetError(Lib().SX_SetAccVol(H(), v), title);
        };
        send.beamCurrent = [&](float v) {
            NeedHandle(title);
            SX50GetError(Lib().SX_SetCurrent(H(), v), title);
        };
        send.beamSize = [&](float v) {
            NeedHandle(title);
            SX50GetError(Lib().SX_SetSize(H(), v), title);
        };
        VendorApplyConditions(SX50.SX50LastConditions, kiloVolts, beamCurrent, beamSize, readBack, send);
    });
}

void SX50SetColumnCondition(float, float kiloVolts, float beamCurrent, float, const std::string& name) {
    constexpr std::string_view title = "SX50SetColumnCondition";
    Sx50Guard(title, [&] {
        const std::string trimmed = Trim(name);
        // The console takes names of one to four characters. The check comes first, so a bad name
        // is refused even where column conditions are not configured.
        if (trimmed.empty() || trimmed.size() > 4)
            Sx50Fail(title,
                     "The specified column condition string " + name + " is less than 1 or greater than 4 characters");
        DimSampleLight();
        if (!Settings.ColumnConditionPresent) return;
        // These start at zero, unlike in SX50SetConditions. An item that is not present therefore
        // differs from a request outside the tolerance around zero, and the remembered condition
        // is forgotten.
        float takeoff = 0, kv = 0, current = 0, size = 0;
        SX50GetConditions(takeoff, kv, current, size);
        if (!MiscDifferenceIsSmall(kv, kiloVolts, Settings.OperatingVoltageTolerance) ||
            !MiscDifferenceIsSmall(current, beamCurrent, Settings.BeamCurrentTolerance))
            SX50.SX50LastConditions.LastColumnCondition.clear();
        if (!VendorColumnConditionDue(SX50.SX50LastConditions, trimmed,
                                      [](const std::string& a, const std::string& b) { return a == b; }))
            return;
        std::string reply;
        SX50StringWriteRead(1, 1, "SETU " + trimmed, reply);
        // SETU merely starts the change. The console is then asked again and again until its SETU
        // WAIT number has come down to zero or less, or until the settle time runs out.
        PollUntil(
            title, Settings.ColumnConditionChangeDelay, kSX50SettleSeconds,
            "The setting of column condition " + trimmed,
            [&] {
                SX50StringWriteRead(1, 2, "SETU WAIT", reply);
                return ConsoleNumber(title, "SETU WAIT", reply) <= 0;
            });
        // Kept only after the condition has settled, so a change that failed or timed out is not
        // taken for the present state the next time.
        SX50.SX50LastConditions.LastColumnCondition = trimmed;
    });
}

// --- Beam, focus, display

void SX50Faraday(std::int16_t mode) {
    constexpr std::string_view title = "SX50Faraday";
    VendorGuard(nullptr, title, [&] {
        if (H() == 0) VendorReport(title, "SX50 interface handle is not initialized");
        // Mode 1 is sent as -1 and another mode as 0. Sx50Blank uses mode 1 to blank the beam.
        SX50GetError(Lib().SX_SetFaraday(H(), mode == 1 ? -1 : 0), title);
    });
}

bool SX50GetFaraday(float& current) {
    constexpr std::string_view title = "SX50GetFaraday";
    return Sx50Guard(title, [&] {
        NeedHandle(title);
        SX50GetError(Lib().SX_ReadCurrent(H(), current), title);
        return true;
    });
}

void SX50FilamentStandby(std::int16_t mode) {
    constexpr std::string_view title = "SX50FilamentStandby";
    Sx50Guard(title, [&] {
        // Mode 1 shuts the machine down; another mode returns before the handle is checked, so it
        // also succeeds on a closed interface.
        if (mode != 1) return;
        NeedHandle(title);
        SX50GetError(Lib().SX_ShutMachineDown(H()), title);
    });
}

void SX50SetMagnification(float magnification) {
    if (!Settings.ImageInterfacePresent) return;
    std::string reply;
    // The console gets a whole number, with the fraction cut off: 1500.7 is sent as 1500.
    SX50StringWriteRead(1, 1, "MAGN " + StrNoBlank(static_cast<int>(std::trunc(magnification))), reply);
}

void SX50GetMagnification(float& magnification) {
    constexpr std::string_view title = "SX50GetMagnification";
    Sx50Guard(title, [&] {
        if (!Settings.ImageInterfacePresent) return;
        std::string reply;
        // The variable is defined from the current magnification on the WDS console first, because
        // the next command prints that variable. Without this step the print could give an older
        // value.
        SX50StringWriteRead(2, 1, "DEFI MAGN# (MAG())", reply);
        SX50StringWriteRead(2, 2, "PRIN 1 MAGN#", reply);
        magnification = static_cast<float>(ConsoleNumber(title, "PRIN 1 MAGN#", reply));
    });
}

void SX50AutoFocus() {
    constexpr std::string_view title = "SX50AutoFocus";
    Sx50Guard(title, [&] {
        std::string reply;
        SX50StringWriteRead(1, 1, "LIGH SAMP FOCU", reply);
        NeedHandle(title);
        SX50GetError(Lib().SX_StartAutoFocus(H()), title);
        // The focus runs by itself once started. It is polled at the program's normal interval
        // until its status is zero, and this call does not return before that or the time limit.
        PollUntil(title, Settings.RealTimeInterval, kSX50SettleSeconds,
                  "Auto focus", [&] {
                      std::int16_t status = 0;
                      SX50GetError(Lib().SX_ReadAutoFocusStatus(H(), status), title);
                      return status == 0;
                  });
    });
}

void SX50ROMStartPeak(std::int16_t spectrometer, float peakSize) {
    constexpr std::string_view title = "SX50ROMStartPeak";
    Sx50Guard(title, [&] {
        NeedHandle(title);
        const double range = static_cast<double>(Tables.MotHiLimit[spectrometer]) - Tables.MotLoLimit[spectrometer];
        // Scales the peak size with the spectrometer's travel, rounds to the nearest step and
        // keeps it within 0 to 4. A travel of 60000 and a size of 100 give 6000000 / 3000000, so
        // step 2; a travel of 200000 gives 6.67, rounds to 7 and is cut to 4.
        const int step = std::clamp(static_cast<int>(std::trunc(range * peakSize / 3000000.0 + 0.5)), 0, 4);
        if (Flags.DebugMode)
            IOWriteLog("ROMPeakStartSize on spectrometer " + Str(static_cast<int>(spectrometer)) + " at " +
                       Str(peakSize) + " scaled to " + Str(step));
        SX50GetError(Lib().SX_StartPeak(H(), spectrometer, static_cast<std::int16_t>(step)), title);
    });
}

bool SX50ROMWaitPeak(std::int16_t spectrometer) {
    constexpr std::string_view title = "SX50ROMWaitPeak";
    return Sx50Guard(title, [&] {
        NeedHandle(title);
        std::int16_t status = 0;
        SX50GetError(Lib().SX_ReadSpectroStatus(H(), spectrometer, 2, status), title);
        // While the search runs the call returns at once, so it can be polled. The poll that finds
        // it finished takes longer, since it also pauses and sends the display command below.
        if (status != 0) return false;
        MiscDelay(5, Clock().Now());
        std::string reply;
        SX50StringWriteRead(2, 1, "DISP CAME MARK", reply);
        return true;
    });
}

void SX50UpdateRemoteDisplay(std::int16_t scaler, const std::string& element) {
    std::string reply;
    SX50StringWriteRead(2, 1, "SYMB" + Str(static_cast<int>(scaler)) + " " + UCase(Trim(element)), reply);
}

void SX50Shutdown() {
    constexpr std::string_view title = "SX50Shutdown";
    Sx50Guard(title, [&] {
        std::string reply;
        // The heating is switched off before BYE, with a pause after each command for the console
        // to act. The library handle stays open, so SX50CloseInterface is still needed afterwards.
        IOWriteLog("Sending HEAT OFF command...");
        SX50StringWriteRead(1, 1, "HEAT OFF", reply);
        MiscDelay(2, Clock().Now());
        IOWriteLog("Sending BYE command...");
        SX50StringWriteRead(1, 1, "BYE", reply);
        MiscDelay(2, Clock().Now());
    });
}

namespace {

class SX50Driver final : public ControllerDriver {
public:
    void InitInterface() override { SX50InitInterface(); }
    void CloseInterface() override { SX50CloseInterface(); }

    void MoveMotor(std::int16_t m, float p) override { SX50MoveMotor(m, p); }
    float GetMotorPosition(std::int16_t m) override { return SX50GetMotorPosition(m); }
    bool GetMotorStatus(std::int16_t m) override { return SX50GetMotorStatus(m); }
    void SetMotor(std::int16_t m, float& p) override { SX50SetMotor(m, p); }
    void StopAllMotors() override { SX50StopAllMotors(); }
    void ChangeSpeed(std::int16_t m, float percent) override { SX50ChangeSpeed(m, percent); }
    void StringWriteRead(std::int16_t device, std::int16_t mode, const std::string& command,
                         std::string& reply) override {
        SX50StringWriteRead(device, mode, command, reply);
    }

    // The stage moves axis by axis; the dispatchers send it no combined move.
    void MoveStageMotors(std::int16_t, float x, float y, float z, float) override {
        // The stage axes follow the last tunable spectrometer, so with 4 of them x, y and z are
        // motors 5, 6 and 7. The third is moved only when at least three stage motors are
        // configured, and the fourth coordinate is not used.
        const auto t = static_cast<std::int16_t>(Sx50Tunable());
        SX50MoveMotor(static_cast<std::int16_t>(t + 1), x);
        SX50MoveMotor(static_cast<std::int16_t>(t + 2), y);
        if (Settings.NumberOfStageMotors >= 3) SX50MoveMotor(static_cast<std::int16_t>(t + 3), z);
    }
    void GetStageMotorPositions(float& x, float& y, float& z, float&) override {
        const auto t = static_cast<std::int16_t>(Sx50Tunable());
        x = SX50GetMotorPosition(static_cast<std::int16_t>(t + 1));
        y = SX50GetMotorPosition(static_cast<std::int16_t>(t + 2));
        // With fewer than three stage motors z keeps the caller's value, as the fourth coordinate
        // does in each case.
        if (Settings.NumberOfStageMotors >= 3) z = SX50GetMotorPosition(static_cast<std::int16_t>(t + 3));
    }

    void ChangeCrystal(std::int16_t s, const std::string& c) override { SX50ChangeCrystal(s, c); }
    bool GetCrystalStatus(std::int16_t s) override { return SX50GetCrystalStatus(s); }
    void GetCrystalPosition(std::int16_t s, std::string& c) override { SX50GetCrystalPosition(s, c); }

    void StartCounts(std::int16_t s, float time, std::int32_t maxCounts, std::int16_t, const SampleRecord&) override {
        SX50StartCounts(s, time, maxCounts);
    }
    bool GetCounts(std::int16_t s, double& counts, float& elapsed, std::int16_t) override {
        return SX50GetCounts(s, counts, elapsed);
    }
    void StopAllCounters() override { SX50StopAllCounters(); }

    // The dead time is passed along but not used by the set function, which sends the scaler's
    // stored code instead.
    void SetPHAParameters(std::int16_t s, const PHASettings& p) override {
        SX50SetPHAParameters(s, p.baseline, p.window, p.gain, p.bias, p.mode, p.deadTime);
    }
    void GetPHAParameters(std::int16_t s, PHASettings& p) override {
        SX50GetPHAParameters(s, p.baseline, p.window, p.gain, p.bias, p.mode, p.deadTime);
    }

    void Faraday(std::int16_t mode) override { SX50Faraday(mode); }
    bool GetFaraday(float& current, float&) override { return SX50GetFaraday(current); }
    bool GetAbsorbed(float& current, float&) override { return SX50GetFaraday(current); }
    void FilamentStandby(std::int16_t mode) override { SX50FilamentStandby(mode); }

    void SetConditions(float t, float kv, float i, float s) override { SX50SetConditions(t, kv, i, s); }
    void SetColumnCondition(float t, float kv, float i, float s, const std::string& name) override {
        SX50SetColumnCondition(t, kv, i, s, name);
    }
    void GetConditions(float& t, float& kv, float& i, float& s) override { SX50GetConditions(t, kv, i, s); }
    void SetMagnification(float m) override { SX50SetMagnification(m); }
    void GetMagnification(float& m) override { SX50GetMagnification(m); }
    void AutoFocus() override { SX50AutoFocus(); }
    void ROMStartPeak(std::int16_t s, float size) override { SX50ROMStartPeak(s, size); }
    bool ROMWaitPeak(std::int16_t s) override { return SX50ROMWaitPeak(s); }
    void UpdateRemoteDisplay(std::int16_t scaler, const std::string& element, const std::string&,
                             const std::string&) override {
        SX50UpdateRemoteDisplay(scaler, element);
    }
    // Clearing the link stops every motor that still moves.
    void StringClear() override {
        // Covers the same motors as SX50StopAllMotors but leaves the reduced speeds as they are,
        // so a slow scan speed survives clearing the link.
        const int motors = std::min(Sx50Tunable() + std::min<int>(Settings.NumberOfStageMotors, 3), MAXMOTOR);
        for (int m = 1; m <= motors; ++m) SX50StopMotor(static_cast<std::int16_t>(m));
    }
    void StringInput(std::int16_t device, std::string& text) override { SX50StringInput(device, text); }
    void StringOutput(std::int16_t device, const std::string& text) override { SX50StringOutput(device, text); }
    void Shutdown() override { SX50Shutdown(); }
};

}  // namespace

std::unique_ptr<InstrumentDriver> MakeSX50Driver() { return std::make_unique<SX50Driver>(); }

}  // namespace tarvelin
