#pragma once
// Readers of the configuration tables into Tables. Each reads from a table
// that the caller has opened and checks every value as it comes: an invalid
// value shows its message (file name and record number) under the reader's
// name; a read that fails shows the system's error text. Either way the
// reader raises a refusal, or EndProgram where the failure ends the program at
// once.

#include <ostream>

#include "base/table_reader.h"

namespace tarvelin {

void InitCrystals(TableReader& in);
void InitElements(TableReader& in);
void InitCharges(TableReader& in);
// Writes the default charges of the element table just read.
void InitChargesCreate(std::ostream& out);
void InitMotors(TableReader& in);
void InitScalers(TableReader& in);
void InitDetectors(TableReader& in);
// Writes a detector table that makes nothing selectable, with the current scaler labels.
void InitDetectorsCreate(std::ostream& out);

// Reads the wavelength calibration coefficients of one x-ray line (index 0
// ka .. 5 mb) when the multiple-peak calibration is on and the file exists.
void InitCoefficients(int lineIndex);

// One record of a calibration file.
struct CalibrationRecord {
    std::int16_t Spectrometer = 0;  // the spectrometer the coefficients belong to
    std::string Crystal;
    std::int16_t NumberOfPoints = 0;
    float Coefficient1 = 0, Coefficient2 = 0, Coefficient3 = 0;
};
CalibrationRecord WaveCalibrateReadWrite2(TableReader& in);

}  // namespace tarvelin
