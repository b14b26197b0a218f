#pragma once
// Scripted forms of the SX-50/51, Elionix and EDAX stage libraries: small
// instruments on the program clock (Clock()), so that the drivers can be
// exercised without the vendors' libraries. Moves end a set time after they
// start, counts grow with the count time, statuses and error numbers come
// from the script, and every call is recorded as a line of text.

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "instrument/vendor_libraries.h"

namespace tarvelin {

// Answers taken in turn; the last one repeats. Empty: no scripted answer.
template <class T>
struct ScriptedAnswers {
    std::deque<T> values;
    bool Next(T& out) {
        if (values.empty()) return false;
        out = values.front();
        if (values.size() > 1) values.pop_front();
        return true;
    }
};

// The failures of one routine: each call takes the next entry; an entry of
// 0 lets the call succeed.
struct ScriptedFailures {
    std::map<std::string, std::deque<std::int32_t>> byRoutine;
    // Failures that never run out.
    std::map<std::string, std::int32_t> always;
    std::int32_t Take(const std::string& routine);
};

class ScriptedSX50Library final : public SX50Library {
public:
    struct Motor {
        double position = 0, target = 0;
        std::int64_t endMs = 0;  // the move ends then (Clock().Milliseconds())
        bool moving = false;
        bool stuck = false;      // never finishes
    };
    struct Counter {
        float preset = 0;
        std::int64_t startMs = -1;
        std::int64_t stopMs = -1;
        double rate = 1000;  // counts per second
    };

    std::vector<std::string> calls;
    std::int32_t handle = 1;  // what SX_Initialize returns
    ScriptedFailures failures;  // routine name -> error number of SX_GetError
    std::int32_t pendingError = 0;
    double moveSeconds = 2, crystalSeconds = 5, peakSeconds = 3, focusSeconds = 4;
    bool focusStuck = false;
    std::map<int, Motor> spectrometers, stage;  // by number, axis
    std::map<int, Counter> counters;
    std::map<int, ScriptedAnswers<double>> positionReadings;  // by spectrometer; stage axes as 100 + axis
    std::map<int, ScriptedAnswers<float>> timerReadings;
    std::map<int, ScriptedAnswers<std::int32_t>> counterReadings;
    std::map<int, ScriptedAnswers<std::int16_t>> statusReadings;  // by spectrometer, kind 1 (or 100 + axis)
    std::map<int, std::string> crystals;
    std::map<int, std::int64_t> crystalEndMs;
    std::map<int, std::int64_t> peakEndMs;
    std::map<std::pair<int, int>, std::int16_t> pha;  // (spectrometer, item)
    float kiloVolts = 15, beamCurrent = 20, beamSize = 0;
    std::int64_t focusEndMs = 0;
    // Console replies by command (trimmed, without its carriage return):
    // the lines the console sends back after it; by default "OK" and ">".
    std::map<std::string, ScriptedAnswers<std::vector<std::string>>> console;
    std::optional<std::int32_t> readCountOverride;  // what a read reports as its count

    std::int32_t SX_Initialize(const SX50InitRecord& record, const std::string& sem, const std::string& wds) override;
    std::int32_t SX_Close(std::int32_t h) override;
    std::int32_t SX_GetError() override;
    std::int32_t SX_Lock(std::int32_t timeout) override;
    std::int32_t SX_Unlock() override;
    std::int32_t SX_WriteSEM(std::int32_t h, std::int32_t flag, const std::string& text) override;
    std::int32_t SX_WriteWDS(std::int32_t h, std::int32_t flag, const std::string& text) override;
    std::int32_t SX_ReadSEM(std::int32_t h, std::int32_t length, char* buffer) override;
    std::int32_t SX_ReadWDS(std::int32_t h, std::int32_t length, char* buffer) override;
    std::int32_t SX_LoadSpectroAbs(std::int16_t s, double position) override;
    std::int32_t SX_LoadStageAbs(std::int16_t axis, double position) override;
    std::int32_t SX_StartSpectro(std::int32_t h, std::int16_t s) override;
    std::int32_t SX_StartSpectroExt(std::int32_t h, std::int16_t s, std::int16_t speed) override;
    std::int32_t SX_StartStage(std::int32_t h, std::int16_t axis) override;
    std::int32_t SX_StopSpectro(std::int32_t h, std::int16_t s) override;
    std::int32_t SX_StopStage(std::int32_t h, std::int16_t axis) override;
    std::int32_t SX_ReadSpectroStatus(std::int32_t h, std::int16_t s, std::int16_t kind, std::int16_t& status) override;
    std::int32_t SX_ReadStageStatus(std::int32_t h, std::int16_t axis, std::int16_t kind, std::int16_t& status) override;
    std::int32_t SX_ReadSpectroPos(std::int32_t h, std::int16_t s, double& position) override;
    std::int32_t SX_ReadStagePos(std::int32_t h, std::int16_t axis, double& position) override;
    std::int32_t SX_LoadCounter(std::int32_t h, std::int16_t s, float seconds, std::int32_t maxCounts) override;
    std::int32_t SX_StartTimer(std::int32_t h, std::int16_t s) override;
    std::int32_t SX_StopTimer(std::int32_t h, std::int16_t s) override;
    std::int32_t SX_ReadTimer(std::int32_t h, std::int16_t s, float& seconds) override;
    std::int32_t SX_ReadCounter(std::int32_t h, std::int16_t s, std::int32_t& counts) override;
    std::int32_t SX_SetXtal(std::int32_t h, std::int16_t s, const std::string& crystal) override;
    std::int32_t SX_SetPHA(std::int32_t h, std::int16_t s, const std::string& crystal, std::int16_t item,
                           std::int16_t value) override;
    std::int32_t SX_ReadPha(std::int32_t h, std::int16_t s, const std::string& crystal, std::int16_t item,
                            std::int16_t& value) override;
    std::int32_t SX_SetAccVol(std::int32_t h, float kv) override;
    std::int32_t SX_SetCurrent(std::int32_t h, float current) override;
    std::int32_t SX_SetSize(std::int32_t h, float size) override;
    std::int32_t SX_ReadCurrent(std::int32_t h, float& current) override;
    std::int32_t SX_SetFaraday(std::int32_t h, std::int16_t position) override;
    std::int32_t SX_StartPeak(std::int32_t h, std::int16_t s, std::int16_t step) override;
    std::int32_t SX_StartAutoFocus(std::int32_t h) override;
    std::int32_t SX_ReadAutoFocusStatus(std::int32_t h, std::int16_t& status) override;
    std::int32_t SX_ShutMachineDown(std::int32_t h) override;

    // The recorded calls whose text starts with `prefix`.
    std::vector<std::string> CallsOf(const std::string& prefix) const;

private:
    std::int32_t Result(const std::string& routine, std::string call);
    std::int32_t Write(int device, const std::string& routine, const std::string& text);
    std::int32_t Read(int device, const std::string& routine, std::int32_t length, char* buffer);
    void Settle(Motor& m) const;
    std::map<int, std::deque<std::string>> lines_;  // by console device 1 SEM, 2 WDS
    std::map<int, double> loadedSpectro_, loadedStage_;
};

class ScriptedElionixLibrary final : public ElionixLibrary {
public:
    std::vector<std::string> calls;
    // Results by routine name, taken in turn (0 once they run out).
    std::map<std::string, std::deque<std::int32_t>> results;
    double crystalSeconds = 3, slitSeconds = 1;
    double countRate = 1000;  // counts per second
    float beamCurrent = 20;   // nA
    std::int32_t position = 0;  // thousandths, as last reached

    std::int32_t Winip() override { return Result("Winip", "Winip"); }
    std::int32_t Winix() override { return Result("Winix", "Winix"); }
    std::int32_t Winic() override { return Result("Winic", "Winic"); }
    std::int32_t Wislit() override { return Result("Wislit", "Wislit"); }
    std::int32_t Wvacuum() override { return Result("Wvacuum", "Wvacuum"); }
    std::int32_t Wrowl(std::int32_t r) override { return Result("Wrowl", "Wrowl " + std::to_string(r)); }
    std::int32_t Wssp(std::int32_t p) override;
    std::int32_t Wccr(std::int32_t c) override;
    std::int32_t Wccrs(std::int32_t& unit, std::int32_t& status) override;
    std::int32_t Wslit(std::int32_t s) override;
    std::int32_t Wslits(std::int32_t& unit, std::int32_t& status) override;
    std::int32_t Whvof(std::int32_t m) override { return Result("Whvof", "Whvof " + std::to_string(m)); }
    std::int32_t Wsph(std::int32_t b, std::int32_t w) override {
        return Result("Wsph", "Wsph " + std::to_string(b) + " " + std::to_string(w));
    }
    std::int32_t Wshv(std::int32_t b) override { return Result("Wshv", "Wshv " + std::to_string(b)); }
    std::int32_t Wsag(std::int32_t g) override { return Result("Wsag", "Wsag " + std::to_string(g)); }
    void Wmsr_Start(float seconds) override;
    std::int32_t Wmsr_Read(std::int32_t& counts) override;
    std::int32_t Wmma(float& current) override;

    std::vector<std::string> CallsOf(const std::string& prefix) const;

private:
    std::int32_t Result(const std::string& routine, std::string call);
    std::int64_t crystalEndMs_ = 0, slitEndMs_ = 0, countStartMs_ = -1;
    float countSeconds_ = 0;
};

class ScriptedEdaxStageLibrary final : public EdaxStageLibrary {
public:
    std::vector<std::string> calls;
    std::map<std::string, std::deque<std::int32_t>> results;  // by routine, 0 once they run out
    std::int32_t modelNumber = 9207;
    double moveSeconds = 2;
    // X, Y, Z, rotation, tilt: where each axis stands and goes.
    std::array<std::int32_t, 5> position{}, target{};
    std::array<std::int64_t, 5> endMs{};

    std::int32_t OpenStage() override { return Result("OpenStage", "OpenStage"); }
    std::int32_t GetStgDef(EdaxStageDefinitionRecord& definition) override;
    std::int32_t CloseStage() override { return Result("CloseStage", "CloseStage"); }
    std::int32_t MoveStageLoca(std::int32_t unit, EdaxStageLocationRecord& location) override;
    std::int32_t ReadStageLoca(std::int32_t unit, EdaxStageLocationRecord& location) override;
    std::int32_t ReadStageError(std::int32_t unit, EdaxStageStatusRecord& status) override;
    std::int32_t StopStage(std::int32_t unit) override;
    std::int32_t ResetStage(std::int32_t unit) override { return Result("ResetStage", "ResetStage " + std::to_string(unit)); }

    // Whether an axis (0 X .. 4 tilt) is still moving.
    bool Moving(int axis) const;
    std::vector<std::string> CallsOf(const std::string& prefix) const;

private:
    std::int32_t Result(const std::string& routine, std::string call);
    void Settle();
};

}  // namespace tarvelin
