#pragma once
// Conversions between the three ways a place on a wavelength spectrometer is
// named: an emission line, a wavelength in angstroms, and a position in the
// units of the spectrometer's motor; the default off-peak, scan and peaking
// values derived from an on-peak position; the on-peak offsets of a sample's
// channels; and the per-line quadratic position calibration.
//
// Every spectrometer unit is a length along the reference crystal, the third
// entry of the crystal table: on a channel's crystal one unit is
//   W = MotUnitsToAngstromMicron(spectrometer) x 2d x (1 - k) / CrystalType2d(3)
// angstroms, where 2d is the crystal spacing and k its refractive-index
// constant (the Bragg law n lambda = 2d (1 - k) sin theta with the
// refraction correction of the crystal, for first order).

#include <cstdint>
#include <string>
#include <string_view>

#include "base/sample_record.h"

namespace tarvelin {

// The energy (keV) and wavelength (angstroms) of an element's line from the
// emission-line file. A blank line is replaced in `line` by the element's
// default line.
void XrayGetKevLambda(std::string_view symbol, std::string& line, float& keV, float& angstroms);

// Mode 0: the on-peak position of a wavelength (value in angstroms). Modes
// 1..10 from an on-peak position (value): 1/2 high/low off-peak, 3/4
// wavescan limits, 5/6 peak-scan limits, 7/8 the full-range ends (kept inside
// the motor limits), 9/10 the peaking start and stop steps. Any other mode
// gives 0. Every caller passes order 1.
float XrayCalculatePositions(int mode, int spectrometer, int order, float twoD, float k, float value);

// Mode 1: position to angstroms, 2: angstroms to position, both with the
// channel's offset; 3 and 4 the same without offset; any other mode gives
// W itself.
float XrayConvertSpecAng(int mode, int chan, float value, const SampleRecord& sample);

// Angstroms of a tunable spectrometer's position with the crystal now in
// position on it.
float XrayConvert(int spectrometer, float position, float offset);

// The position corrected by the spectrometer's, crystal's and line's
// (index 0..5) calibration, when the multiple-peak calibration is on.
float XrayCalculateActualPosition(int lineIndex, int spectrometer, std::string_view crystal, float position);

// The calculated on-peak position of a channel's line; the stored on-peak
// when the spectrometer's unit factor or the crystal's 2d is 0.
float XrayGetTheoritical(int chan, const SampleRecord& sample);

// Sets PeakOffset (calculated minus stored on-peak) of the analysed channels
// on tunable spectrometers; any mode but 1 then logs the position warnings.
void XrayGetOffsets(int mode, SampleRecord& sample);

}  // namespace tarvelin
