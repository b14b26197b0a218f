#pragma once
// The pulse-height-analyser boards of the Omvelt interface: the PHA board
// (baseline and window) and the gain-bias board are driven through the PHA
// board library; the integral/differential and dead-time boards accept their
// calls and do nothing yet.

#include <cstdint>
#include <string>

namespace tarvelin {

struct PHABoardState {
    std::int32_t PHAHandle = 0;       // 0 not open
    std::int32_t GainBiasHandle = 0;  // 0 not open
    std::int32_t LastResult = 0;
};
inline PHABoardState PHABoards;

void PHAInitHardware(const std::string& device);
// Opens the gain-bias board, always under PHAGainBiasDeviceName.
void PHAInitGainBias(const std::string& device);
void PHAInitInteDiff(const std::string& device);
void PHAInitDeadtime(const std::string& device);

void PHASetPHAHardware(std::int16_t scaler, float baseline, float window);
void PHASetPHAGainBias(std::int16_t scaler, float gain, float bias);
void PHASetPHAInteDiff(std::int16_t scaler, std::int16_t mode);
void PHASetPHADeadtime(std::int16_t scaler, float deadTime);

void PHACloseHardware();
void PHACloseGainBias();
void PHACloseInteDiff();
void PHACloseDeadtime();

}  // namespace tarvelin
