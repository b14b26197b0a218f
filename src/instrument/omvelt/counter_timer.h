#pragma once
// The DCC20 counter-timer boards: up to five boards of five counters, one
// device name each, or one device name spanning as many boards as the
// counters asked for. Counters are numbered from 1.

#include <cstdint>
#include <string>

#include "base/one_based.h"

namespace tarvelin {

inline constexpr int kCounterTimerDevices = 5;
inline constexpr int kCountersPerBoard = 5;
inline constexpr int kMaxCounters = kCounterTimerDevices * kCountersPerBoard;

struct CounterTimerBoardState {
    std::int16_t DevicesInUse = 0;  // device names counted at the last open
    std::int16_t BoardCount = 0;    // boards passed to the library for a single name
    Array1<std::int32_t, kCounterTimerDevices> Handles{};  // 0 not open
    Array1<std::int32_t, kMaxCounters> MaximumCounts{};
    std::int32_t LastStatus = 0;
    std::string LastMessage;
};
inline CounterTimerBoardState CounterTimer;

// Where a counter lives: the device (1..5) whose handle serves it and the
// channel on that device.
struct CounterAddress {
    std::int16_t device = 1;
    std::int16_t channel = 0;
};
CounterAddress TCCounterAddress(std::int16_t counter);

// Opens and resets every named board for `counters` counters. A failure
// closes the boards this call opened before it reports.
void TCOpenTimerCounter(const Array1<std::string, kCounterTimerDevices>& names, std::int16_t counters);
// Starts a preset count; `maximum` counts also end it.
void TCStartTimerCounter(std::int16_t counter, float preset, std::int32_t maximum);
// True when the counter has finished or reached its maximum counts (the
// counter is then stopped); the counts and elapsed seconds so far out.
bool TCReadTimerCounter(std::int16_t counter, std::int32_t& counts, float& elapsed);
void TCStopTimerCounter(std::int16_t counter);
// Stops counters 1..n.
void TCStopAll(std::int16_t n);
// Closes every open board.
void TCCloseTimerCounter();

}  // namespace tarvelin
