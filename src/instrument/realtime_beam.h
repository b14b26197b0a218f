#pragma once
// The beam and column operations: the column conditions, blanking the beam
// or moving the Faraday cup, the beam and absorbed current readings, the
// filament standby, magnification, focus, the instrument's own peak search,
// its remote display and text links, column condition files and shutdown.
// They keep the common contract of the dispatchers (realtime_contract.h).
// RealTimeFaraday itself is declared with the other dispatchers in
// realtime.h.

#include <cstdint>
#include <string>
#include <vector>

#include "base/config_tables.h"
#include "base/one_based.h"

namespace tarvelin {

// Method 0 sets the four values, any other loads the named column condition.
void RealTimeSetConditions(float takeoff, float kilovolts, float current, float size, std::int16_t method,
                           const std::string& condition);
// The defaults, or the instrument's values where it reports them.
void RealTimeGetConditions(float& takeoff, float& kilovolts, float& current, float& size);

// A beam-current measurement: the start inserts the cup (or unblanks), the
// polls take the reading, as a current, into Counting.FaradayCurrent until
// FaradayDone.
// `value` is the number of averages (or the count time on the interface that
// counts), `nominal` the sample's nominal beam current.
void RealTimeStartFaraday(float value, float nominal);
void RealTimeGetFaraday();
// The operator's entry; fails silently when cancelled or left empty.
void RealTimeGetFaraday2(float& current);
// The mean of FaradayCountTime (rounded) readings of the driver.
void RealTimeGetFaraday3(float& current);

void RealTimeStartAbsorbed(float value, float nominal);
void RealTimeGetAbsorbed();
void RealTimeGetAbsorbed2(float& current);
void RealTimeGetAbsorbed3(float& current);

// 1 standby on, 2 off.
void RealTimeFilamentStandby(std::int16_t mode);
void RealTimeSetMagnification(float magnification);
void RealTimeGetMagnification(float& magnification);
void RealTimeAutoFocus();

void RealTimeROMStartPeak(std::int16_t spectrometer, float peakSize);
void RealTimeROMWaitPeak(std::int16_t spectrometer, bool& done);
// The centroid of each tunable spectrometer's last instrument peak search (0
// when it found none).
inline Array1<float, MAXSPEC> ROMPeakPositions{};
// The points of the spectrometer's last instrument peak search: intensities
// and the positions they were counted at. Only the interfaces that record
// them fill anything; the others give no points.
void RealTimeROMGetData(std::int16_t spectrometer, std::vector<float>& values, std::vector<float>& positions);

void RealTimeUpdateConversion(std::int16_t spectrometer, const std::string& crystal);
void RealTimeUpdateRemoteDisplay(std::int16_t scaler, const std::string& element, const std::string& xray,
                                 const std::string& crystal);

void RealTimeStringClear();
void RealTimeStringInput(std::int16_t device, std::string& text);
void RealTimeStringOutput(std::int16_t device, const std::string& text);

// Ask for a column condition file and load it into the column, or save the
// column's present condition into it.
void RealTimeColumnConditionLoad();
void RealTimeColumnConditionSave();

// Shuts the instrument down; 0 asks the operator first.
void RealTimeShutdown(std::int16_t skipConfirmation);

}  // namespace tarvelin
