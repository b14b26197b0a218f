/*
 * Drives the beam side of the instrument, from operating conditions and the Faraday cup to
 * magnification, focus, peak search, text links, column condition files and shutdown. Calls go to
 * the driver of the configured interface type, and numeric readings are checked against a range
 * before the caller gets them. A current measurement takes one start call and then repeated get
 * calls until its done flag in Counting is set. The beam and absorbed currents share the same
 * routines, told apart by a CurrentKind, and the stage trip to a Faraday cup keeps its state
 * between polls.
 */
#include "instrument/realtime_beam.h"

#include <cmath>
#include <string>

#include "base/clock.h"
#include "base/errors.h"
#include "base/file_dialogs.h"
#include "base/instrument_state.h"
#include "base/log.h"
#include "base/message_boxes.h"
#include "base/operator.h"
#include "base/program_data.h"
#include "base/quantity_ranges.h"
#include "base/run_lists.h"
#include "base/sample_conditions.h"
#include "base/settings.h"
#include "base/text.h"
#include "base/waits.h"
#include "instrument/faraday_stage.h"
#include "instrument/interface_types.h"
#include "instrument/process_flags.h"
#include "instrument/realtime.h"
#include "instrument/realtime_contract.h"

namespace tarvelin {

namespace {

std::int16_t Type() { return Settings.InterfaceType; }

// Calls `body` on the configured driver with BusyFlag set where `op` is busy.
template <class F>
decltype(auto) Driver(RealTimeOp op, F&& body) {
    // The object spans the driver call and is destroyed on a normal return and on an exception
    // alike. The driver's own answer, if it has one, is passed through to the caller.
    BusyCall busy(op, Type());
    return std::forward<F>(body)(ConfiguredDriver());
}

}  // namespace

// ---------------------------------------------------------------- conditions

void RealTimeSetConditions(float takeoff, float kilovolts, float current, float size, std::int16_t method,
                           const std::string& condition) {
    constexpr std::string_view title = "RealTimeSetConditions";
    RealTimeGuard(title, [&] {
        RealTimePace();
        // The four values are checked even when a named condition is to be sent, since
        // SetColumnCondition is given them too.
        if (const std::string unsendable = ConditionsUnsendable(takeoff, kilovolts, current, size);
            !unsendable.empty())
            RealTimeFail(title, "Takeoff, kilovolts, beam current or beam size is invalid: " + unsendable);
        if (method == 1 && Trim(condition).empty()) RealTimeFail(title, "Specified column condition string is blank");

        // Compared before LastConditionMethod is updated below. The flag tells a change of method,
        // not of values: going from 15 to 20 kV under method 0 both times leaves it false.
        Instrument.ConditionsChangedFlag = method != Instrument.LastConditionMethod;
        const std::string status =
            method != 0 ? "Setting column condition (string): " + condition
                        : "Setting operating conditions (TKCS): " + Str(takeoff) + Str(kilovolts) + Str(current) +
                              Str(size);
        // The text goes only to a status window that is already up; none is opened for it.
        if (Operator().StatusAutoVisible()) {
            Operator().StatusAutoShow(status);
            MiscDoEvents(1);
        }
        RealTimeTrace(status);

        const std::int16_t type = Type();
        if (type != 8) {
            Driver(RealTimeOp::SetConditions, [&](InstrumentDriver& d) {
                // The serial and socket interfaces know no named conditions:
                // they are sent the four values.
                if (method == 0 || type == 2 || type == 3 || type == 4)
                    d.SetConditions(takeoff, kilovolts, current, size);
                else
                    d.SetColumnCondition(takeoff, kilovolts, current, size, condition);
            });
        }
        RealTimeTrace(method != 0 ? "Column conditions set (" + condition + ")" : "Operating conditions set (TKCS)");
        // Reached only when nothing above has thrown, so a failed set keeps the method and current
        // of the last one that went through.
        Instrument.LastConditionMethod = method;
        Instrument.LastSentBeamCurrent = current;
    });
}

void RealTimeGetConditions(float& takeoff, float& kilovolts, float& current, float& size) {
    constexpr std::string_view title = "RealTimeGetConditions";
    RealTimeGuard(title, [&] {
        RealTimePace();
        // Types other than 6 and 7 are not asked, and these defaults are their answer.
        takeoff = Settings.DefaultTakeOff;
        kilovolts = Settings.DefaultKiloVolts;
        current = Settings.DefaultBeamCurrent;
        size = Settings.DefaultBeamSize;
        if (Type() == 6 || Type() == 7) {
            // The driver writes to copies, and all four are checked before the first is handed
            // out. If only the beam size is out of range, the caller is left with the four
            // defaults, not with three readings and a default.
            float read[4] = {takeoff, kilovolts, current, size};
            Driver(RealTimeOp::GetConditions,
                   [&](InstrumentDriver& d) { d.GetConditions(read[0], read[1], read[2], read[3]); });
            // The order must match that of read: entry i gives the name and the range for read[i].
            const struct {
                const char* what;
                const ReadingRange& range;
            } kinds[] = {{"a takeoff angle", kTakeoffReading},
                         {"kilovolts", kKilovoltReading},
                         {"a beam current", kBeamCurrentReading},
                         {"a beam size", kBeamSizeReading}};
            for (int i = 0; i < 4; ++i)
                RealTimeCheckReading(title, RealTimeInterfaceName(Type()), "GetConditions", kinds[i].what, read[i],
                                     kinds[i].range);
            takeoff = read[0];
            kilovolts = read[1];
            current = read[2];
            size = read[3];
        }
        RealTimeTrace("Getting operating conditions (TKCS): " + Str(takeoff) + Str(kilovolts) + Str(current) +
                      Str(size));
    });
}

// ------------------------------------------------------------------- Faraday

void RealTimeFaraday(std::int16_t mode) {
    // Reports its faults without blanking: it is the blanking.
    constexpr std::string_view title = "RealTimeFaraday";
    RealTimeGuardUnblanked(title, [&] {
        RealTimePace();
        RealTimeTrace(mode == 1 ? "Inserting faraday or blanking beam" : "Removing faraday or unblanking beam");
        Driver(RealTimeOp::Faraday, [&](InstrumentDriver& d) { d.Faraday(mode); });
        // Once the driver has been told, the program's picture and the other
        // instances follow what it was told, even when the operator stops the
        // settle wait.
        const auto record = [mode] {
            // A mode other than 1 counts as beam on. If the driver call itself throws, record does
            // not run and both the flag and the shared file keep their former state.
            Instrument.BeamOn = mode != 1;
            // Flag 1 uses the same codes as mode, 1 for in and 2 for out, so the mode is stored
            // unchanged.
            RealtimeProcessFlagsSet(1, mode);
        };
        try {
            // The start time is taken after the driver has returned, so the settle time is not
            // shortened by a slow command.
            MiscDelay(mode == 1 ? Settings.FaradayWaitInTime : Settings.FaradayWaitOutTime, Clock().Now());
        } catch (const Abort&) {
            record();
            throw;
        }
        record();
    });
}

namespace {

// The beam current and the absorbed current are measured the same way; these
// are the differences.
struct CurrentKind {
    // The titles are those of the public calls, so a fault in a shared routine is reported under a
    // dispatcher's name. These are views and own no text; they must refer to text that outlives
    // the CurrentKind, such as the literals below.
    std::string_view startTitle, getTitle, entryTitle, averageTitle;
    std::string_view zeroTimeText, zeroAveragesText, averagesText, entryPrompt, name;
    // The references lead into Counting and Instrument. A CurrentKind is built anew for each call
    // and holds no state of its own, and writing through a const one still changes the shared
    // measurement.
    float& current;
    float& time;
    bool& idle;
    bool& done;
    float& lastEntered;
    // Chooses the driver call, the entry range and the reading range, and keeps the cup out of the
    // beam at the start.
    bool absorbed;
};

// The values are matched to the members of CurrentKind by position. Two titles or two flags
// swapped here would still compile, so a change to the struct must be carried into both this
// function and Absorbed().
CurrentKind Faraday() {
    return {"RealTimeStartFaraday", "RealTimeGetFaraday", "RealTimeGetFaraday2", "RealtimeGetFaraday3",
            "Faraday count time is zero", "Faraday averages is zero",
            "Invalid number of faraday averages (must be at least one)", "Enter Beam Current in nA", "Faraday",
            Counting.FaradayCurrent, Counting.FaradayTime, Counting.FaradayIdle, Counting.FaradayDone,
            Instrument.LastEnteredBeamCurrent, false};
}

CurrentKind Absorbed() {
    return {"RealTimeStartAbsorbed", "RealTimeGetAbsorbed", "RealTimeGetAbsorbed2", "RealTimeGetAbsorbed3",
            "Absorbed count time is zero", "Absorbed averages is zero",
            "Invalid number of absorbed current averages (must be at least one)", "Enter Absorbed Current in nA",
            "Absorbed", Counting.AbsorbedCurrent, Counting.AbsorbedTime, Counting.AbsorbedIdle, Counting.AbsorbedDone,
            Instrument.LastEnteredAbsorbedCurrent, true};
}

// One reading of the driver, taken as a current; a value that is not a
// finite number in its range is refused before anything is stored. A beam
// current below 0 is no reading; an absorbed current may be either sign, as
// the specimen's is.
bool DriverReading(const CurrentKind& k, float& current, float& time) {
    // The driver works in readings and the program in currents, so the value is converted on the
    // way in and back again on the way out.
    float reading = BeamReadingOfCurrent(current), readingTime = time;
    const bool done = Driver(RealTimeOp::GetFaraday, [&](InstrumentDriver& d) {
        return k.absorbed ? d.GetAbsorbed(reading, readingTime) : d.GetFaraday(reading, readingTime);
    });
    const std::string operation = k.absorbed ? "GetAbsorbed" : "GetFaraday";
    const float taken = BeamCurrentOfReading(reading);
    RealTimeCheckReading(k.getTitle, RealTimeInterfaceName(Type()), operation,
                         k.absorbed ? "an absorbed current" : "a beam current", taken,
                         CurrentReadingRange(k.absorbed));
    RealTimeCheckReading(k.getTitle, RealTimeInterfaceName(Type()), operation, "a count time", readingTime,
                         kNonNegativeReading);
    // Both checks have passed by now, so current and time change together or not at all.
    current = taken;
    time = readingTime;
    // The driver's answer whether the count has ended; the values are stored in either case.
    return done;
}

// Starts one measurement, which the matching get call then polls. For type 2 value is a count time
// and otherwise a number of averages, as the two refusal texts tell; nominal is used by type 0
// alone.
void StartCurrent(const CurrentKind& k, float value, float nominal) {
    RealTimeGuard(k.startTitle, [&] {
        RealTimePace();
        if (value == 0) RealTimeFail(k.startTitle, Type() == 2 ? k.zeroTimeText : k.zeroAveragesText);
        k.time = 0;
        k.current = 0;
        // The absorbed current is read off the specimen, so the beam must be on it.
        RealTimeFaraday(!k.absorbed && Settings.FaradayCupPresent ? 1 : 2);
        // Idle holds while the start command is under way and is cleared once the driver has taken
        // it. If the driver throws, idle stays true and done stays false.
        k.idle = true;
        k.done = false;
        // With FaradayCupType above 0 the operator enters the beam current at the poll, so the
        // driver is not started for it.
        if (k.absorbed || Settings.FaradayCupType == 0) {
            // The simulated instrument derives its reading from the nominal
            // current, the counting interface takes the averages, the others
            // take nothing.
            const float passed = Type() == 0 ? nominal : Type() == 1 ? value : 0.0f;
            Driver(RealTimeOp::StartFaraday, [&](InstrumentDriver& d) {
                if (k.absorbed) d.StartAbsorbed(passed);
                else d.StartFaraday(passed);
            });
        }
        k.idle = false;
        k.done = false;
        RealTimeTrace(std::string(k.name) + " current acquisition started...");
    });
}

// Offers the value entered last as the default and remembers the new one for the next prompt. A
// cancelled prompt raises Abort and changes neither current nor the remembered value.
void EnteredCurrent(const CurrentKind& k, float& current) {
    RealTimeGuard(k.entryTitle, [&] {
        const QuantityRange& range = k.absorbed ? quantity::kEnteredAbsorbedCurrent : quantity::kEnteredBeamCurrent;
        const std::optional<float> answer =
            PromptedSingle(k.entryPrompt, k.entryTitle, range.Box(range.Name), StrNoBlank(k.lastEntered));
        if (!answer) throw Abort{};
        current = *answer;
        k.lastEntered = current;
    });
}

void AveragedCurrent(const CurrentKind& k, float& current) {
    RealTimeGuard(k.averageTitle, [&] {
        // FaradayCountTime serves here as the number of averages, rounded to the nearest whole
        // number with halves going up: 2.5 gives 3, and 0.4 gives 0, which is refused below.
        const double n = std::floor(static_cast<double>(Settings.FaradayCountTime) + 0.5);
        // Written as a negation so that a setting that is not a number is refused too; n < 1 would
        // let it through.
        if (!(n >= 1)) RealTimeFail(k.averageTitle, k.averagesText);
        // Type 1 was given its averages at the start and is polled directly by TakeReading, so
        // current is left as it came in.
        if (Type() == 1) return;
        double sum = 0;
        for (double i = 0; i < n; ++i) {
            float reading = 0, time = 0;
            DriverReading(k, reading, time);
            sum += reading;
        }
        // Reached only when all n readings have passed their checks; a refused one leaves current
        // as it was. Readings of 10, 11 and 12 give 33 / 3 = 11.
        current = static_cast<float>(sum / n);
    });
}

// One reading of a poll: the operator's, the counting interface's (which may
// not have ended yet), or the averaged driver readings. True when complete.
bool TakeReading(const CurrentKind& k, float& current, float& time) {
    // Tested before the interface type, so with an entered current the driver is not read on any
    // type.
    if (Settings.FaradayCupType > 0) {
        EnteredCurrent(k, current);
        time = 1;
        return true;
    }
    if (Type() == 1) return DriverReading(k, current, time);
    AveragedCurrent(k, current);
    // The averages carry no count time out with them, so a fixed 1 is stored, as for an entered
    // current.
    time = 1;
    return true;
}

// Takes one reading into the measurement's current and time; when it is
// complete marks the measurement done. True when done.
bool PollReading(const CurrentKind& k) {
    float current = 0, time = 0;
    const bool done = TakeReading(k, current, time);
    // An unfinished reading is stored as well, so the values so far can be seen while done is
    // still false.
    k.current = current;
    k.time = time;
    if (!done) return false;
    // Set after current and time, so code that finds done true also finds the complete result.
    k.done = true;
    RealTimeTrace(std::string(k.name) + " current acquisition done (current= " + Str(current) + ")");
    return true;
}

// The stage trip of a Faraday cup on the stage: the stage goes to the cup at
// the first poll of a measurement and stays there until the measurement ends
// or fails, then returns to where it was.
struct FaradayStageTrip {
    // True from just before the move to the cup until just before the move back.
    bool atCup = false;
    // Where the stage stood before the trip; it has meaning only while atCup is true.
    StagePosition6 saved{};
};
// Kept outside the functions because one measurement can take several calls of RealTimeGetFaraday,
// and the stage stays at the cup between them.
FaradayStageTrip Trip;

void GoToCup() {
    if (!Settings.FaradayStagePresent || Trip.atCup) return;
    FaradayStageSaveCurrent(Trip.saved);
    // Set before the move: if the move fails partway the stage has already left its place, and
    // ReturnFromCup must still bring it back. If the save fails, atCup is still false and there is
    // nothing to undo.
    Trip.atCup = true;
    FaradayStageMove(Settings.FaradayStagePositions);
}

void ReturnFromCup() {
    if (!Trip.atCup) return;
    // Cleared before the move, so a return that fails is not tried a second time by the handler in
    // RealTimeGetFaraday.
    Trip.atCup = false;
    FaradayStageMove(Trip.saved);
}

}  // namespace

// The calls ending in 2 ask the operator and those ending in 3 average driver readings; Faraday()
// or Absorbed() picks the current that the shared routine works on.
void RealTimeStartFaraday(float value, float nominal) { StartCurrent(Faraday(), value, nominal); }
void RealTimeStartAbsorbed(float value, float nominal) { StartCurrent(Absorbed(), value, nominal); }
void RealTimeGetFaraday2(float& current) { EnteredCurrent(Faraday(), current); }
void RealTimeGetAbsorbed2(float& current) { EnteredCurrent(Absorbed(), current); }
void RealTimeGetFaraday3(float& current) { AveragedCurrent(Faraday(), current); }
void RealTimeGetAbsorbed3(float& current) { AveragedCurrent(Absorbed(), current); }

// One poll of the beam current, to be repeated until Counting.FaradayDone is true. After that,
// further calls return at once and keep the result until RealTimeStartFaraday begins the next
// measurement.
void RealTimeGetFaraday() {
    const CurrentKind k = Faraday();
    if (k.done) return;
    RealTimeGuard(k.getTitle, [&] {
        RealTimePace();
        try {
            GoToCup();
            // An incomplete count leaves the stage at the cup, where the next poll goes on without
            // another move.
            if (!PollReading(k)) return;
            // The specimen goes back under the beam whatever the reading.
            ReturnFromCup();
            // The least beam is a least reading, in the counts the instrument reads.
            if (BeamReadingOfCurrent(k.current) < Settings.MinimumFaradayCounts)
                Fail(k.getTitle, "Beam current is near zero (" + Str(k.current) + " " +
                                     ProgramData.FaradayCurrentUnits + "), the filament may be blown, please check");
        } catch (const Abort&) {
            // After a refused reading this makes the trip back. After the near-zero fault the
            // stage has already returned, atCup is false and the call does nothing.
            try {
                ReturnFromCup();
            } catch (const Abort&) {
                // Its own box told why; the first failure stands.
            }
            throw;
        }
    });
}

// Polled like the beam current, but without the trip to the cup, since the specimen must stay
// under the beam, and without a least reading, since an absorbed current may have either sign.
void RealTimeGetAbsorbed() {
    const CurrentKind k = Absorbed();
    if (k.done) return;
    RealTimeGuard(k.getTitle, [&] {
        RealTimePace();
        PollReading(k);
    });
}

// ------------------------------------------------- filament, magnification, focus

void RealTimeFilamentStandby(std::int16_t mode) {
    constexpr std::string_view title = "RealTimeFilamentStandby";
    RealTimeGuard(title, [&] {
        RealTimePace();
        if (mode != 1 && mode != 2) RealTimeFail(title, "Bad mode parameter, must be 1 for on or 2 for off");
        // The simulated instrument has its mode checked like the others but is sent no command.
        if (Type() != 0) Driver(RealTimeOp::FilamentStandby, [&](InstrumentDriver& d) { d.FilamentStandby(mode); });
    });
}

namespace {
// The types whose driver is asked about magnification. On the others a set only writes its trace
// lines and a get answers DefaultMagnification.
bool HasMagnification() { return Type() == 1 || Type() == 6 || Type() == 7; }
}  // namespace

void RealTimeSetMagnification(float magnification) {
    constexpr std::string_view title = "RealTimeSetMagnification";
    RealTimeGuard(title, [&] {
        // Without the hardware the call ends before the range check, so even a value out of range
        // passes without a message.
        if (!Settings.MagnificationPresent) return;
        RealTimePace();
        if (!quantity::kMagnification.Holds(magnification))
            RealTimeFail(title, "Magnification " + ReadingText(magnification) + " is out of range (must be " +
                                    quantity::kMagnification.RangeText() + ")");
        RealTimeTrace("Setting magnification: " + Str(magnification));
        if (HasMagnification())
            Driver(RealTimeOp::Magnification, [&](InstrumentDriver& d) { d.SetMagnification(magnification); });
        RealTimeTrace("Magnification set");
    });
}

void RealTimeGetMagnification(float& magnification) {
    constexpr std::string_view title = "RealTimeGetMagnification";
    RealTimeGuard(title, [&] {
        RealTimePace();
        // The caller's value may be the default itself: nothing is kept
        // before the reading has passed its range.
        float read = Settings.DefaultMagnification;
        if (HasMagnification()) {
            Driver(RealTimeOp::Magnification, [&](InstrumentDriver& d) { d.GetMagnification(read); });
            RealTimeCheckReading(title, RealTimeInterfaceName(Type()), "GetMagnification", "a magnification", read,
                                 kMagnificationReading);
        }
        magnification = read;
        RealTimeTrace("Getting magnification: " + Str(magnification));
    });
}

void RealTimeAutoFocus() {
    constexpr std::string_view title = "RealTimeAutoFocus";
    RealTimeGuard(title, [&] {
        RealTimePace();
        RealTimeTrace("Performing auto focus...");
        // Types 0, 1 and 8 are sent nothing and write the two trace lines only.
        if (Type() >= 2 && Type() <= 7) Driver(RealTimeOp::AutoFocus, [](InstrumentDriver& d) { d.AutoFocus(); });
        RealTimeTrace("Auto focus completed");
    });
}

// ------------------------------------------------------ instrument peak search

namespace {
// Accepts tunable spectrometers only, numbered from 1. It must run before the number is used as an
// index into ROMPeakPositions.
void CheckSpectrometer(std::string_view title, std::int16_t spectrometer) {
    if (spectrometer < 1 || spectrometer > TunableSpecs()) RealTimeFail(title, "Invalid motor number");
}
}  // namespace

void RealTimeROMStartPeak(std::int16_t spectrometer, float peakSize) {
    constexpr std::string_view title = "RealTimeROMStartPeak";
    RealTimeGuard(title, [&] {
        RealTimePace();
        CheckSpectrometer(title, spectrometer);
        RealTimeTrace("Starting ROM peak center on spectrometer " + Str(spectrometer) + ", peak size = " +
                      Str(peakSize));
        // A search under way has no centroid yet; a driver that answers done
        // without one must not leave the last search's centroid behind.
        ROMPeakPositions[spectrometer] = 0;
        // Types 0 and 1 start no search; RealTimeROMWaitPeak answers done for them at once, so a
        // caller's polling loop still ends.
        if (Type() >= 2)
            Driver(RealTimeOp::ROMPeak, [&](InstrumentDriver& d) { d.ROMStartPeak(spectrometer, peakSize); });
    });
}

// Asks once and returns without waiting for the search to end; the caller repeats the call until
// done is true.
void RealTimeROMWaitPeak(std::int16_t spectrometer, bool& done) {
    constexpr std::string_view title = "RealTimeROMWaitPeak";
    RealTimeGuard(title, [&] {
        RealTimePace();
        CheckSpectrometer(title, spectrometer);
        if (Type() >= 2) done = Driver(RealTimeOp::ROMPeak, [&](InstrumentDriver& d) { return d.ROMWaitPeak(spectrometer); });
        else done = true;
        RealTimeTrace("Spectrometer " + Str(spectrometer) + (done ? " ROM peak center completed"
                                                                  : " ROM peak center not completed"));
    });
}

void RealTimeROMGetData(std::int16_t spectrometer, std::vector<float>& values, std::vector<float>& positions) {
    constexpr std::string_view title = "RealTimeROMGetData";
    RealTimeGuard(title, [&] {
        CheckSpectrometer(title, spectrometer);
        // Both lists are emptied before the type is tested, so on types other than 4 the caller
        // gets empty lists and not the data of an earlier search.
        values.clear();
        positions.clear();
        if (Type() == 4)
            Driver(RealTimeOp::ROMPeak, [&](InstrumentDriver& d) { d.ROMGetData(spectrometer, values, positions); });
    });
}

// ------------------------------------------------- conversions and the display

void RealTimeUpdateConversion(std::int16_t spectrometer, const std::string& crystal) {
    constexpr std::string_view title = "RealTimeUpdateConversion";
    RealTimeGuard(title, [&] {
        RealTimePace();
        // Called on the driver directly and not through Driver(), so no busy mark is set for it.
        if (Type() == 0 || Type() == 8) ConfiguredDriver().UpdateConversion(spectrometer, crystal);
    });
}

void RealTimeUpdateRemoteDisplay(std::int16_t scaler, const std::string& element, const std::string& xray,
                                 const std::string& crystal) {
    constexpr std::string_view title = "RealTimeUpdateRemoteDisplay";
    RealTimeGuard(title, [&] {
        RealTimePace();
        // Fixed and tunable spectrometers both count: with 2 fixed and 5 tunable, 1 to 7 are
        // accepted. The check comes before the type test, so a bad number is refused even where
        // nothing would be sent.
        if (scaler < 1 || scaler > FixedSpecs() + TunableSpecs()) RealTimeFail(title, "Bad scaler number");
        if (Type() == 0 || Type() == 6)
            Driver(RealTimeOp::UpdateRemoteDisplay,
                   [&](InstrumentDriver& d) { d.UpdateRemoteDisplay(scaler, element, xray, crystal); });
    });
}

// ----------------------------------------------------------------- text links

namespace {
// On types without a link the three calls below reach no driver. RealTimeStringInput then leaves
// text as the caller passed it, so old content there is not an answer from the instrument.
bool HasTextLink() { return Type() == 3 || Type() == 4 || Type() == 6 || Type() == 7; }
}  // namespace

void RealTimeStringClear() {
    constexpr std::string_view title = "RealTimeStringClear";
    RealTimeGuard(title, [&] {
        RealTimePace();
        if (HasTextLink()) Driver(RealTimeOp::StringLink, [](InstrumentDriver& d) { d.StringClear(); });
        RealTimeTrace("Serial buffers clear");
    });
}

void RealTimeStringInput(std::int16_t device, std::string& text) {
    constexpr std::string_view title = "RealTimeStringInput";
    RealTimeGuard(title, [&] {
        RealTimePace();
        if (HasTextLink()) Driver(RealTimeOp::StringLink, [&](InstrumentDriver& d) { d.StringInput(device, text); });
    });
}

void RealTimeStringOutput(std::int16_t device, const std::string& text) {
    constexpr std::string_view title = "RealTimeStringOutput";
    RealTimeGuard(title, [&] {
        RealTimePace();
        if (HasTextLink()) Driver(RealTimeOp::StringLink, [&](InstrumentDriver& d) { d.StringOutput(device, text); });
    });
}

// ----------------------------------------------------- column condition files

namespace {

// Blanks the beam, then shows the fault in a plain box.
[[noreturn]] void ColumnFileFault(std::string_view title, const std::exception& e) {
    // A failure to blank is dropped here so that the fault that led to it is still shown;
    // RealTimeFaraday has reported its own by then.
    try {
        RealTimeFaraday(1);
    } catch (const Abort&) {
    }
    FailOn(title, e);
}

// Only the remote-login interface keeps column conditions in files; on any
// other the command would do nothing while seeming to.
void CheckColumnConditionFiles(std::string_view title) {
    if (Type() != 7)
        Fail(title, "Column condition files are not supported on the " + RealTimeInterfaceName(Type()) +
                        " interface");
}

// The chosen file, or nothing when the dialog was cancelled or failed.
std::optional<std::string> AskColumnConditionFile(std::int16_t mode) {
    std::string file;
    try {
        IOGetFileName(mode, "PCC", file);
    } catch (const Abort&) {
        return std::nullopt;
    }
    // A name of spaces counts as cancelled; a name that is kept is returned untrimmed.
    if (Trim(file).empty()) return std::nullopt;
    return file;
}

}  // namespace

void RealTimeColumnConditionLoad() {
    constexpr std::string_view title = "RealTimeColumnConditionLoad";
    GuardedBy(ColumnFileFault, title, [&] {
        // Checked before the dialog, so the operator is not asked for a file that the interface
        // could not use.
        CheckColumnConditionFiles(title);
        const auto file = AskColumnConditionFile(FileDialogMode::Open);
        // Cancelling is a plain return: no fault is shown and the beam is not blanked.
        if (!file) return;
        Driver(RealTimeOp::ColumnConditionFile, [&](InstrumentDriver& d) { d.ColumnConditionLoad(*file); });
        IOWriteLog("Column condition: " + *file + " loaded to column");
    });
}

void RealTimeColumnConditionSave() {
    constexpr std::string_view title = "RealTimeColumnConditionSave";
    GuardedBy(ColumnFileFault, title, [&] {
        CheckColumnConditionFiles(title);
        const auto file = AskColumnConditionFile(FileDialogMode::SaveNew);
        if (!file) return;
        Driver(RealTimeOp::ColumnConditionFile, [&](InstrumentDriver& d) { d.ColumnConditionSave(*file); });
    });
}

// ------------------------------------------------------------------- shutdown

void RealTimeShutdown(std::int16_t skipConfirmation) {
    constexpr std::string_view title = "RealTimeShutdown";
    // Faults go to ReportException and not to a blanking guard, so a failed shutdown sends no
    // further beam command from here.
    GuardedBy([](std::string_view t, const std::exception& e) { ReportException(t, e); }, title, [&] {
        // Only 0 asks; another value goes ahead at once. No is the default button, so a stray
        // Enter does not shut the instrument down.
        if (skipConfirmation == 0 &&
            Operator().MsgBox("Are you sure that you want to shutdown the instrument?",
                              MsgBoxStyle::YesNo + MsgBoxStyle::Question + MsgBoxStyle::DefaultButton2,
                              title) != MsgBoxAnswer::Yes)
            return;
        RealTimePace();
        IOWriteLog("Performing shutdown...");
        // Only types 6 and 7 are sent a shutdown command; on the others the call writes its two
        // log lines and nothing more.
        if (Type() == 6 || Type() == 7) Driver(RealTimeOp::Shutdown, [](InstrumentDriver& d) { d.Shutdown(); });
        IOWriteLog("Shutdown completed");
    });
}

}  // namespace tarvelin
