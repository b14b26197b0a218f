/*
 * Simulates three instrument libraries without threads: a start call stores an end time on the
 * program clock, and later status or reading calls compare that time with now. Calls are appended
 * to a list as text, and nearly all of them then pass through the class's Result, which looks up a
 * scripted outcome by routine name. Motion state advances only when a call asks for it, so nothing
 * happens between calls. The SX-50 class answers 1 for success and 0 for failure, with the error
 * number fetched separately, while the other two return the scripted number itself.
 */
#include "instrument/scripted_libraries.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "base/clock.h"
#include "base/text.h"

namespace tarvelin {

namespace {

std::int64_t NowMs() { return Clock().Milliseconds(); }
// Adding 0.5 before the cast rounds a non-negative time to the nearest millisecond: 2 s gives now
// + 2000, and 0.0004 s gives now itself.
std::int64_t Later(double seconds) { return NowMs() + static_cast<std::int64_t>(seconds * 1000.0 + 0.5); }

// std::to_string writes six decimals, so the zeros stripped always lie behind the point: 12.5 goes
// from "12.500000" to "12.5", and 100 from "100.000000" through "100." to "100". Differences
// beyond the sixth decimal don't show in the recorded calls.
std::string ScriptedLibrariesNum(double v) {
    std::string s = std::to_string(v);
    s.erase(s.find_last_not_of('0') + 1);
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

std::string I(std::int64_t v) { return std::to_string(v); }

// A plain text prefix, not a routine name: "SX_StartSpectro" also finds the "SX_StartSpectroExt"
// calls, and a trailing space keeps them apart. An empty prefix returns all calls, in the order
// they were made.
std::vector<std::string> ScriptedLibrariesMatching(const std::vector<std::string>& calls, const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& c : calls)
        if (c.rfind(prefix, 0) == 0) out.push_back(c);
    return out;
}

// An unknown routine and a used-up queue both give 0, so a script lists only the results that
// matter. Using find rather than operator[] keeps lookups from adding empty entries.
std::int32_t TakeResult(std::map<std::string, std::deque<std::int32_t>>& results, const std::string& routine) {
    auto it = results.find(routine);
    if (it == results.end() || it->second.empty()) return 0;
    const std::int32_t r = it->second.front();
    it->second.pop_front();
    return r;
}

}  // namespace

std::int32_t ScriptedFailures::Take(const std::string& routine) {
    // A permanent entry wins and leaves the routine's queue untouched, so the queued failures
    // resume where they stood once the entry is removed.
    if (auto a = always.find(routine); a != always.end()) return a->second;
    return TakeResult(byRoutine, routine);
}

// --- SX-50/51

std::int32_t ScriptedSX50Library::Result(const std::string& routine, std::string call) {
    // Recorded before the outcome is decided, so failed calls appear in the list too.
    calls.push_back(std::move(call));
    const std::int32_t error = failures.Take(routine);
    if (error == 0) return 1;
    // Kept until SX_GetError collects it: a later success doesn't clear it, and a later failure
    // overwrites it.
    pendingError = error;
    return 0;
}

std::vector<std::string> ScriptedSX50Library::CallsOf(const std::string& prefix) const {
    return ScriptedLibrariesMatching(calls, prefix);
}

// Completes a move whose time is up. Readers must call it before looking at the motor, since
// nothing else carries the position to the target; until then the motor reports where it stood at
// the start, never a point in between. A stuck motor stays moving however late it is.
void ScriptedSX50Library::Settle(Motor& m) const {
    if (m.moving && !m.stuck && NowMs() >= m.endMs) {
        m.position = m.target;
        m.moving = false;
    }
}

// Doesn't go through Result, so a scripted failure for this routine has no effect; a failed start
// is played by setting handle instead.
std::int32_t ScriptedSX50Library::SX_Initialize(const SX50InitRecord& record, const std::string& sem,
                                                const std::string& wds) {
    std::string text = "SX_Initialize";
    for (std::int32_t v : record) text += " " + I(v);
    calls.push_back(text + " " + sem + " " + wds);
    return handle;
}

std::int32_t ScriptedSX50Library::SX_Close(std::int32_t h) { return Result("SX_Close", "SX_Close " + I(h)); }

std::int32_t ScriptedSX50Library::SX_GetError() {
    calls.push_back("SX_GetError");
    // Reading the error clears it, so a second call in a row returns 0.
    return std::exchange(pendingError, 0);
}

std::int32_t ScriptedSX50Library::SX_Lock(std::int32_t timeout) { return Result("SX_Lock", "SX_Lock " + I(timeout)); }
std::int32_t ScriptedSX50Library::SX_Unlock() { return Result("SX_Unlock", "SX_Unlock"); }

std::int32_t ScriptedSX50Library::Write(int device, const std::string& routine, const std::string& text) {
    std::string command = text;
    // The carriage return is dropped before recording and lookup, so scripts and recorded calls
    // are written without it.
    if (!command.empty() && command.back() == '\r') command.pop_back();
    const std::int32_t r = Result(routine, routine + " " + command);
    if (r == 0) return r;
    std::vector<std::string> reply{"OK", ">"};
    // Next leaves the reply alone when it has no answers, so the default "OK" and ">" stand for
    // commands that are missing or have an empty script.
    if (auto it = console.find(Trim(command)); it != console.end()) it->second.Next(reply);
    // A successful write discards any unread lines of the earlier reply on that device; a failed
    // write returned above and leaves them queued.
    lines_[device] = std::deque<std::string>(reply.begin(), reply.end());
    return r;
}

std::int32_t ScriptedSX50Library::Read(int device, const std::string& routine, std::int32_t length, char* buffer) {
    std::string line;
    auto& queue = lines_[device];
    if (!queue.empty()) {
        // The line leaves the queue before the outcome is known, so a read that fails still uses
        // it up.
        line = queue.front();
        queue.pop_front();
    }
    const std::int32_t r = Result(routine, routine);
    if (r == 0) return 0;
    // A line longer than the buffer is cut and its rest is lost: "OK" read with length 1 copies
    // "O" and returns 1. A negative length copies nothing. No terminating zero is written, so the
    // caller must go by the returned count.
    const std::size_t n = std::min<std::size_t>(line.size(), static_cast<std::size_t>(std::max(length, 0)));
    std::memcpy(buffer, line.data(), n);
    // Changes only the count reported, not the bytes copied. Without it, an empty queue returns 0
    // just as a failure does, and only SX_GetError tells them apart.
    if (readCountOverride) return *readCountOverride;
    return static_cast<std::int32_t>(n);
}

std::int32_t ScriptedSX50Library::SX_WriteSEM(std::int32_t, std::int32_t, const std::string& text) {
    return Write(1, "SX_WriteSEM", text);
}
std::int32_t ScriptedSX50Library::SX_WriteWDS(std::int32_t, std::int32_t, const std::string& text) {
    return Write(2, "SX_WriteWDS", text);
}
std::int32_t ScriptedSX50Library::SX_ReadSEM(std::int32_t, std::int32_t length, char* buffer) {
    return Read(1, "SX_ReadSEM", length, buffer);
}
std::int32_t ScriptedSX50Library::SX_ReadWDS(std::int32_t, std::int32_t length, char* buffer) {
    return Read(2, "SX_ReadWDS", length, buffer);
}

std::int32_t ScriptedSX50Library::SX_LoadSpectroAbs(std::int16_t s, double position) {
    // Only stores the destination; the motor stays put until a start call picks it up. An axis
    // started without a load goes to 0, the value a new map entry gets.
    loadedSpectro_[s] = position;
    return Result("SX_LoadSpectroAbs", "SX_LoadSpectroAbs " + I(s) + " " + ScriptedLibrariesNum(position));
}
std::int32_t ScriptedSX50Library::SX_LoadStageAbs(std::int16_t axis, double position) {
    loadedStage_[axis] = position;
    return Result("SX_LoadStageAbs", "SX_LoadStageAbs " + I(axis) + " " + ScriptedLibrariesNum(position));
}

std::int32_t ScriptedSX50Library::SX_StartSpectro(std::int32_t, std::int16_t s) {
    const std::int32_t r = Result("SX_StartSpectro", "SX_StartSpectro " + I(s));
    // A failed start leaves target, end time and moving flag as they were, so an earlier move
    // carries on.
    if (r) {
        Motor& m = spectrometers[s];
        m.target = loadedSpectro_[s];
        m.moving = true;
        m.endMs = Later(moveSeconds);
    }
    return r;
}

std::int32_t ScriptedSX50Library::SX_StartSpectroExt(std::int32_t, std::int16_t s, std::int16_t speed) {
    const std::int32_t r = Result("SX_StartSpectroExt", "SX_StartSpectroExt " + I(s) + " " + I(speed));
    if (r) {
        Motor& m = spectrometers[s];
        m.target = loadedSpectro_[s];
        m.moving = true;
        // The time grows as the speed falls: with moveSeconds 2, speed 127 takes 2 s and speed 64
        // takes 254 / 64 = 3.969 s. Speeds below 1 count as 1, which avoids dividing by zero.
        m.endMs = Later(moveSeconds * 127.0 / std::max<int>(speed, 1));
    }
    return r;
}

std::int32_t ScriptedSX50Library::SX_StartStage(std::int32_t, std::int16_t axis) {
    const std::int32_t r = Result("SX_StartStage", "SX_StartStage " + I(axis));
    if (r) {
        Motor& m = stage[axis];
        m.target = loadedStage_[axis];
        m.moving = true;
        m.endMs = Later(moveSeconds);
    }
    return r;
}

std::int32_t ScriptedSX50Library::SX_StopSpectro(std::int32_t, std::int16_t s) {
    // Cleared even if the call is scripted to fail. The motor keeps the position it last settled
    // at, as no partway position is worked out.
    spectrometers[s].moving = false;
    return Result("SX_StopSpectro", "SX_StopSpectro " + I(s));
}
std::int32_t ScriptedSX50Library::SX_StopStage(std::int32_t, std::int16_t axis) {
    stage[axis].moving = false;
    return Result("SX_StopStage", "SX_StopStage " + I(axis));
}

std::int32_t ScriptedSX50Library::SX_ReadSpectroStatus(std::int32_t, std::int16_t s, std::int16_t kind,
                                                       std::int16_t& status) {
    const std::int32_t r = Result("SX_ReadSpectroStatus", "SX_ReadSpectroStatus " + I(s) + " " + I(kind));
    const std::int64_t now = NowMs();
    switch (kind) {
        case 0: {
            const Counter& c = counters[s];
            float elapsed = 0;
            if (c.startMs >= 0) elapsed = static_cast<float>(((c.stopMs >= 0 ? c.stopMs : now) - c.startMs) / 1000.0);
            // Busy means started, not stopped and short of the preset: with a preset of 10 s it
            // reads 1 after 4 s and 0 from 10 s on.
            status = c.startMs >= 0 && c.stopMs < 0 && elapsed < c.preset ? 1 : 0;
            break;
        }
        case 1: {
            Motor& m = spectrometers[s];
            Settle(m);
            // A scripted status replaces only the answer. The motor has already settled, so its
            // position can be at the target while the script still says moving.
            if (!statusReadings[s].Next(status)) status = m.moving ? 1 : 0;
            break;
        }
        // A spectrometer that never started a peak search gets an end time of 0 here and so reads
        // idle; the crystal change below works alike.
        case 2: status = now < peakEndMs[s] ? 1 : 0; break;
        case 3: status = now < crystalEndMs[s] ? 1 : 0; break;
        default: status = 0;
    }
    return r;
}

std::int32_t ScriptedSX50Library::SX_ReadStageStatus(std::int32_t, std::int16_t axis, std::int16_t kind,
                                                     std::int16_t& status) {
    const std::int32_t r = Result("SX_ReadStageStatus", "SX_ReadStageStatus " + I(axis) + " " + I(kind));
    Motor& m = stage[axis];
    Settle(m);
    // Stage axes share the map with the spectrometers, shifted by 100: axis 1 is scripted under
    // key 101.
    if (!statusReadings[100 + axis].Next(status)) status = m.moving ? 1 : 0;
    return r;
}

std::int32_t ScriptedSX50Library::SX_ReadSpectroPos(std::int32_t, std::int16_t s, double& position) {
    const std::int32_t r = Result("SX_ReadSpectroPos", "SX_ReadSpectroPos " + I(s));
    Motor& m = spectrometers[s];
    Settle(m);
    // The scripted value is only reported; the motor's own position is unchanged and shows again
    // if the script is emptied.
    if (!positionReadings[s].Next(position)) position = m.position;
    return r;
}

std::int32_t ScriptedSX50Library::SX_ReadStagePos(std::int32_t, std::int16_t axis, double& position) {
    const std::int32_t r = Result("SX_ReadStagePos", "SX_ReadStagePos " + I(axis));
    Motor& m = stage[axis];
    Settle(m);
    if (!positionReadings[100 + axis].Next(position)) position = m.position;
    return r;
}

std::int32_t ScriptedSX50Library::SX_LoadCounter(std::int32_t, std::int16_t s, float seconds, std::int32_t maxCounts) {
    // Only the time limit takes part in the simulation; maxCounts is recorded but doesn't end a
    // count.
    counters[s].preset = seconds;
    return Result("SX_LoadCounter",
                  "SX_LoadCounter " + I(s) + " " + ScriptedLibrariesNum(seconds) + " " + I(maxCounts));
}
std::int32_t ScriptedSX50Library::SX_StartTimer(std::int32_t, std::int16_t s) {
    counters[s].startMs = NowMs();
    // Without this reset a counter stopped earlier would keep its old stop time and never run
    // again.
    counters[s].stopMs = -1;
    return Result("SX_StartTimer", "SX_StartTimer " + I(s));
}
std::int32_t ScriptedSX50Library::SX_StopTimer(std::int32_t, std::int16_t s) {
    Counter& c = counters[s];
    // Only the first stop counts, so stopping twice doesn't lengthen the measured time.
    if (c.startMs >= 0 && c.stopMs < 0) c.stopMs = NowMs();
    return Result("SX_StopTimer", "SX_StopTimer " + I(s));
}

namespace {
// Counting time so far, frozen by a stop and capped at the preset: with a preset of 10 s, a stop
// after 4 s gives 4, and an unstopped counter read after 12 s gives 10. A counter never started
// gives 0.
float Elapsed(const ScriptedSX50Library::Counter& c) {
    if (c.startMs < 0) return 0;
    const double seconds = static_cast<double>((c.stopMs >= 0 ? c.stopMs : NowMs()) - c.startMs) / 1000.0;
    return static_cast<float>(std::min<double>(seconds, c.preset));
}
}  // namespace

std::int32_t ScriptedSX50Library::SX_ReadTimer(std::int32_t, std::int16_t s, float& seconds) {
    const std::int32_t r = Result("SX_ReadTimer", "SX_ReadTimer " + I(s));
    if (!timerReadings[s].Next(seconds)) seconds = Elapsed(counters[s]);
    return r;
}
std::int32_t ScriptedSX50Library::SX_ReadCounter(std::int32_t, std::int16_t s, std::int32_t& counts) {
    const std::int32_t r = Result("SX_ReadCounter", "SX_ReadCounter " + I(s));
    // Without a script the counts follow the same capped time as SX_ReadTimer, cut to a whole
    // number: 1000 per second over 2.5 s gives 2500.
    if (!counterReadings[s].Next(counts))
        counts = static_cast<std::int32_t>(counters[s].rate * Elapsed(counters[s]));
    return r;
}

std::int32_t ScriptedSX50Library::SX_SetXtal(std::int32_t, std::int16_t s, const std::string& crystal) {
    const std::int32_t r = Result("SX_SetXtal", "SX_SetXtal " + I(s) + " " + crystal);
    if (r) {
        // The new name shows at once, while status kind 3 stays busy until crystalSeconds have
        // passed.
        crystals[s] = crystal;
        crystalEndMs[s] = Later(crystalSeconds);
    }
    return r;
}

std::int32_t ScriptedSX50Library::SX_SetPHA(std::int32_t, std::int16_t s, const std::string& crystal,
                                            std::int16_t item, std::int16_t value) {
    const std::int32_t r = Result("SX_SetPHA", "SX_SetPHA " + I(s) + " " + crystal + " " + I(item) + " " + I(value));
    // Keyed by spectrometer and item only; the crystal is recorded in the call but doesn't
    // separate the values.
    if (r) pha[{s, item}] = value;
    return r;
}
std::int32_t ScriptedSX50Library::SX_ReadPha(std::int32_t, std::int16_t s, const std::string& crystal,
                                             std::int16_t item, std::int16_t& value) {
    const std::int32_t r = Result("SX_ReadPha", "SX_ReadPha " + I(s) + " " + crystal + " " + I(item));
    // An item never set reads 0, and the value is filled in even when the call fails.
    value = pha[{s, item}];
    return r;
}

std::int32_t ScriptedSX50Library::SX_SetAccVol(std::int32_t, float kv) {
    const std::int32_t r = Result("SX_SetAccVol", "SX_SetAccVol " + ScriptedLibrariesNum(kv));
    if (r) kiloVolts = kv;
    return r;
}
std::int32_t ScriptedSX50Library::SX_SetCurrent(std::int32_t, float current) {
    const std::int32_t r = Result("SX_SetCurrent", "SX_SetCurrent " + ScriptedLibrariesNum(current));
    if (r) beamCurrent = current;
    return r;
}
std::int32_t ScriptedSX50Library::SX_SetSize(std::int32_t, float size) {
    const std::int32_t r = Result("SX_SetSize", "SX_SetSize " + ScriptedLibrariesNum(size));
    if (r) beamSize = size;
    return r;
}
std::int32_t ScriptedSX50Library::SX_ReadCurrent(std::int32_t, float& current) {
    const std::int32_t r = Result("SX_ReadCurrent", "SX_ReadCurrent");
    current = beamCurrent;
    return r;
}
std::int32_t ScriptedSX50Library::SX_SetFaraday(std::int32_t, std::int16_t position) {
    return Result("SX_SetFaraday", "SX_SetFaraday " + I(position));
}
std::int32_t ScriptedSX50Library::SX_StartPeak(std::int32_t, std::int16_t s, std::int16_t step) {
    const std::int32_t r = Result("SX_StartPeak", "SX_StartPeak " + I(s) + " " + I(step));
    // Only starts the clock that status kind 2 reads; the spectrometer's position doesn't change.
    if (r) peakEndMs[s] = Later(peakSeconds);
    return r;
}
std::int32_t ScriptedSX50Library::SX_StartAutoFocus(std::int32_t) {
    const std::int32_t r = Result("SX_StartAutoFocus", "SX_StartAutoFocus");
    if (r) focusEndMs = Later(focusSeconds);
    return r;
}
std::int32_t ScriptedSX50Library::SX_ReadAutoFocusStatus(std::int32_t, std::int16_t& status) {
    const std::int32_t r = Result("SX_ReadAutoFocusStatus", "SX_ReadAutoFocusStatus");
    // Idle before the first start, as focusEndMs begins at 0; focusStuck holds the status at 1
    // whatever the time.
    status = focusStuck || NowMs() < focusEndMs ? 1 : 0;
    return r;
}
std::int32_t ScriptedSX50Library::SX_ShutMachineDown(std::int32_t) {
    return Result("SX_ShutMachineDown", "SX_ShutMachineDown");
}

// --- Elionix

std::int32_t ScriptedElionixLibrary::Result(const std::string& routine, std::string call) {
    calls.push_back(std::move(call));
    return TakeResult(results, routine);
}

std::vector<std::string> ScriptedElionixLibrary::CallsOf(const std::string& prefix) const {
    return ScriptedLibrariesMatching(calls, prefix);
}

std::int32_t ScriptedElionixLibrary::Wssp(std::int32_t p) {
    const std::int32_t r = Result("Wssp", "Wssp " + I(p));
    // The position is reached at once, with no travel time. Only a negative result rejects the
    // move.
    if (r >= 0) position = p;
    return r;
}
std::int32_t ScriptedElionixLibrary::Wccr(std::int32_t c) {
    const std::int32_t r = Result("Wccr", "Wccr " + I(c));
    if (r >= 0) crystalEndMs_ = Later(crystalSeconds);
    return r;
}
std::int32_t ScriptedElionixLibrary::Wccrs(std::int32_t& unit, std::int32_t& status) {
    unit = 0;
    // Here 1 means finished, the reverse of the SX-50 statuses. It reads 1 before the first change
    // too.
    status = NowMs() >= crystalEndMs_ ? 1 : 0;
    return Result("Wccrs", "Wccrs");
}
std::int32_t ScriptedElionixLibrary::Wslit(std::int32_t s) {
    const std::int32_t r = Result("Wslit", "Wslit " + I(s));
    if (r >= 0) slitEndMs_ = Later(slitSeconds);
    return r;
}
std::int32_t ScriptedElionixLibrary::Wslits(std::int32_t& unit, std::int32_t& status) {
    unit = 0;
    status = NowMs() >= slitEndMs_ ? 1 : 0;
    return Result("Wslits", "Wslits");
}
// Returns nothing, so no failure can be scripted here; a new start drops the count in progress.
void ScriptedElionixLibrary::Wmsr_Start(float seconds) {
    calls.push_back("Wmsr_Start " + ScriptedLibrariesNum(seconds));
    countStartMs_ = NowMs();
    countSeconds_ = seconds;
}
std::int32_t ScriptedElionixLibrary::Wmsr_Read(std::int32_t& counts) {
    const double elapsed = countStartMs_ < 0 ? 0 : static_cast<double>(NowMs() - countStartMs_) / 1000.0;
    counts = static_cast<std::int32_t>(countRate * std::min<double>(elapsed, countSeconds_));
    const std::int32_t scripted = Result("Wmsr_Read", "Wmsr_Read");
    // The counts are already filled in at this point. A scripted 0 can't be told from no script
    // and falls through to the timed answer.
    if (scripted != 0) return scripted;
    // -1 means still counting: for a 10 s count at 1000 per second, a read after 4 s gives 4000
    // and -1, and one after 12 s gives 10000 and 0.
    return elapsed < countSeconds_ ? -1 : 0;
}
std::int32_t ScriptedElionixLibrary::Wmma(float& current) {
    // The reading is a thousand times finer than the field: 20 nA reads as 20000.
    current = beamCurrent * 1000.0f;
    return Result("Wmma", "Wmma");
}

// --- EDAX stage

std::int32_t ScriptedEdaxStageLibrary::Result(const std::string& routine, std::string call) {
    calls.push_back(std::move(call));
    return TakeResult(results, routine);
}

std::vector<std::string> ScriptedEdaxStageLibrary::CallsOf(const std::string& prefix) const {
    return ScriptedLibrariesMatching(calls, prefix);
}

bool ScriptedEdaxStageLibrary::Moving(int axis) const { return NowMs() < endMs[static_cast<std::size_t>(axis)]; }

// Each axis at rest takes its target as its position. A position preset by hand therefore needs
// the same target, or the next call here overwrites it.
void ScriptedEdaxStageLibrary::Settle() {
    for (std::size_t a = 0; a < 5; ++a)
        if (!Moving(static_cast<int>(a))) position[a] = target[a];
}

std::int32_t ScriptedEdaxStageLibrary::GetStgDef(EdaxStageDefinitionRecord& definition) {
    const std::int32_t r = Result("GetStgDef", "GetStgDef");
    definition.ModelNumber = modelNumber;
    return r;
}

std::int32_t ScriptedEdaxStageLibrary::MoveStageLoca(std::int32_t unit, EdaxStageLocationRecord& l) {
    // Must come before the targets change: a move that ended unread would otherwise never reach
    // its position.
    Settle();
    const std::int32_t r = Result("MoveStageLoca", "MoveStageLoca " + I(unit) + " mode " + I(l.Mode) + " " + I(l.X) +
                                                       " " + I(l.Y) + " " + I(l.Z) + " " + I(l.Rotation) + " " +
                                                       I(l.Tilt));
    // A negative result or 1 refuses the move; any other value lets it start and is passed back.
    if (r < 0 || r == 1) return r;
    const auto go = [&](std::size_t axis, std::int32_t to) {
        target[axis] = to;
        // Each axis has its own end time and takes the full moveSeconds whatever the distance.
        endMs[axis] = Later(moveSeconds);
    };
    // The mode picks the axes that move, though all five coordinates are recorded. An unlisted
    // mode moves nothing and still returns the result.
    switch (l.Mode) {
        case 2:
            go(0, l.X);
            go(1, l.Y);
            break;
        case 3: go(2, l.Z); break;
        case 4: go(3, l.Rotation); break;
        case 5: go(4, l.Tilt); break;
        default: break;
    }
    return r;
}

std::int32_t ScriptedEdaxStageLibrary::ReadStageLoca(std::int32_t unit, EdaxStageLocationRecord& l) {
    Settle();
    const std::int32_t r = Result("ReadStageLoca", "ReadStageLoca " + I(unit));
    // An axis still under way reports the position it started from.
    l.X = position[0];
    l.Y = position[1];
    l.Z = position[2];
    l.Rotation = position[3];
    l.Tilt = position[4];
    return r;
}

std::int32_t ScriptedEdaxStageLibrary::ReadStageError(std::int32_t unit, EdaxStageStatusRecord& status) {
    Settle();
    const std::int32_t r = Result("ReadStageError", "ReadStageError " + I(unit));
    status = {};
    for (std::size_t a = 0; a < 5; ++a) status[a] = Moving(static_cast<int>(a)) ? 1 : 0;
    return r;
}

std::int32_t ScriptedEdaxStageLibrary::StopStage(std::int32_t unit) {
    const std::int32_t r = Result("StopStage", "StopStage " + I(unit));
    if (r < 0 || r == 1) return r;
    // Only axes under way are stopped; one that has finished keeps its target, so the next Settle
    // still brings it there.
    for (std::size_t a = 0; a < 5; ++a)
        if (Moving(static_cast<int>(a))) {
            // Without this the next Settle would carry the stopped axis to its old destination.
            // Setting the end to now makes Moving false at once.
            target[a] = position[a];
            endMs[a] = NowMs();
        }
    return r;
}

}  // namespace tarvelin
