#pragma once
// The configuration tables of the program folder, in memory: elements,
// crystals, charges, motors, scalers and detectors, and the wavelength
// calibration coefficients. Filled by the program data initialisation from
// the tables; read everywhere.

#include <cstdint>
#include <string>

#include "base/one_based.h"

namespace tarvelin {

inline constexpr int MAXELM = 100;       // elements
inline constexpr int MAXCRYSTYPE = 40;   // crystal types of CRYSTALS.DAT
inline constexpr int MAXMOTOR = 13;      // motors: tunable spectrometers and stage axes
inline constexpr int MAXSPEC = 9;        // scalers (spectrometer channels)
inline constexpr int MAXCRYS = 6;        // crystals of one spectrometer
inline constexpr int MAXDETECTOR = 12;   // selectable slit sizes, slit positions, detector modes
inline constexpr int MAXRAY = 6;         // x-ray lines ka kb la lb ma mb

struct ConfigTables {
    using Int = std::int16_t;

    // Elements by atomic number (ELEMENTS.DAT, CHARGES.DAT).
    Array1<Int, MAXELM> ElementAtomicNumbers{};
    Array1<std::string, MAXELM> ElementSymbols;
    Array1<std::string, MAXELM> ElementDisplaySymbols;
    Array1<std::string, MAXELM> ElementDefaultXrays;
    Array1<std::string, MAXELM> ElementDefaultCrystals;
    Array1<float, MAXELM> ElementAtomicWeights{};
    Array1<Int, MAXELM> ElementCations{};
    Array1<Int, MAXELM> ElementOxygens{};
    Array1<float, MAXELM> ElementCharges{};

    // Crystal types (CRYSTALS.DAT).
    Array1<std::string, MAXCRYSTYPE> CrystalTypes;
    Array1<float, MAXCRYSTYPE> CrystalType2d{};
    Array1<float, MAXCRYSTYPE> CrystalTypeK{};
    Array1<std::string, MAXCRYSTYPE> CrystalTypeElements;
    Array1<std::string, MAXCRYSTYPE> CrystalTypeXrays;

    // Motors: tunable spectrometers 1..NumberOfTunableSpecs, then the stage axes (MOTORS.DAT).
    Array1<std::string, MAXMOTOR> MotorLabels;
    Array1<float, MAXMOTOR> MotLoLimit{};
    Array1<float, MAXMOTOR> MotHiLimit{};
    Array1<float, MAXMOTOR> MotorStepsPerUnit{};
    Array1<float, MAXMOTOR> MotUnitsToAngstromMicron{};
    Array1<Int, MAXMOTOR> MotorMinimumSteps{};
    Array1<float, MAXMOTOR> MotorBacklash{};
    Array1<double, MAXMOTOR> MotorDCXFilter1{};
    Array1<double, MAXMOTOR> MotorDCXFilter2{};
    Array1<double, MAXMOTOR> MotorDCXFilter3{};
    Array1<double, MAXMOTOR> MotorDCXFilter4{};
    Array1<double, MAXMOTOR> MotorDCXAccelerations{};
    Array1<double, MAXMOTOR> MotorDCXVelocities{};
    Array1<double, MAXMOTOR> MotorDCXMotionValues{};
    Array1<Int, MAXMOTOR> MotorDCXMotionFlags{};
    Array1<float, MAXMOTOR> MotorTolerances{};
    Array1<float, MAXMOTOR> MotorParkPositions{};

    // Scalers: fixed spectrometers 1..NumberOfFixedSpecs, then the tunable ones (SCALERS.DAT).
    Array1<std::string, MAXSPEC> ScalerLabels;
    Array1<std::string, MAXSPEC> SpecDisplayLabels;
    Array1<std::string, MAXSPEC> FixedSpecElements;
    Array1<std::string, MAXSPEC> FixedSpecXrays;
    Array1<Int, MAXSPEC> ScalerCrystalFlipFlags{};
    Array1<float, MAXSPEC> ScalerFlipPositions{};
    Array1<Int, MAXSPEC> NumberOfCrystals{};
    Array1<Array1<std::string, MAXCRYS>, MAXSPEC> CrystalNames;  // [scaler][position]
    Array1<float, MAXSPEC> ScalerDeadTimes{};  // seconds
    Array1<float, MAXSPEC> ScalerOffPeakDivisors{};
    Array1<float, MAXSPEC> ScalerWaveScanDivisors{};
    Array1<float, MAXSPEC> ScalerPeakScanDivisors{};
    Array1<Int, MAXSPEC> ScalerWaveScanPoints{};
    Array1<Int, MAXSPEC> ScalerPeakScanPoints{};
    Array1<float, MAXSPEC> ScalerPeakingStartSizes{};
    Array1<float, MAXSPEC> ScalerPeakingStopSizes{};
    Array1<Int, MAXSPEC> ScalerMaximumPeakAttempts{};
    Array1<float, MAXSPEC> ScalerMinimumPeakToBackground{};
    Array1<float, MAXSPEC> ScalerMinimumPeakCounts{};
    Array1<float, MAXSPEC> ScalerBaselines{};
    Array1<float, MAXSPEC> ScalerWindows{};
    Array1<float, MAXSPEC> ScalerGains{};
    Array1<float, MAXSPEC> ScalerBiases{};
    // The differential PHA mode last chosen for each scaler (0 integral).
    Array1<Int, MAXSPEC> ScalerInteDiffModes{};
    Array1<float, MAXSPEC> ScalerBaselineFactors{};
    Array1<float, MAXSPEC> ScalerWindowFactors{};
    Array1<float, MAXSPEC> ScalerGainFactors{};
    Array1<float, MAXSPEC> ScalerBiasFactors{};
    Array1<float, MAXSPEC> ScalerRowlandCircles{};
    Array1<float, MAXSPEC> ScalerCrystalChangeTimes{};
    Array1<float, MAXSPEC> ScalerPeakOffsets{};
    Array1<Int, MAXSPEC> ScalerSX50PHACodes{};

    // Detectors of each scaler (DETECTORS.DAT).
    Array1<Int, MAXSPEC> NumberOfSlitSizes{};
    Array1<Int, MAXSPEC> NumberOfSlitPositions{};
    Array1<Int, MAXSPEC> NumberOfDetectorModes{};
    Array1<Array1<std::string, MAXDETECTOR>, MAXSPEC> SlitSizeStrings;      // [scaler][index]
    Array1<Array1<std::string, MAXDETECTOR>, MAXSPEC> SlitPositionStrings;  // [scaler][index]
    Array1<Array1<std::string, MAXDETECTOR>, MAXSPEC> DetectorModeStrings;  // [scaler][index]
    Array1<Int, MAXSPEC> SlitSizeExchangeFlags{};
    Array1<Int, MAXSPEC> SlitPositionExchangeFlags{};
    Array1<Int, MAXSPEC> DetectorModeExchangeFlags{};
    Array1<float, MAXSPEC> SlitSizeExchangePositions{};
    Array1<float, MAXSPEC> SlitPositionExchangePositions{};
    Array1<float, MAXSPEC> DetectorModeExchangePositions{};
    Array1<float, MAXSPEC> SlitSizeExchangeRowlands{};
    Array1<float, MAXSPEC> SlitPositionExchangeRowlands{};
    Array1<float, MAXSPEC> DetectorModeExchangeRowlands{};
    Array1<Int, MAXSPEC> DefaultSlitSizeIndexes{};
    Array1<Int, MAXSPEC> DefaultSlitPositionIndexes{};
    Array1<Int, MAXSPEC> DefaultDetectorModeIndexes{};

    // Wavelength calibration coefficients [tunable spectrometer][crystal position][line index 0..5].
    using Coefficients = Array1<Array1<FixedArray<float, 0, MAXRAY - 1>, MAXCRYS>, MAXSPEC>;
    Coefficients CoeCoefficient1{};
    Coefficients CoeCoefficient2{};
    Coefficients CoeCoefficient3{};
};

inline ConfigTables Tables;

}  // namespace tarvelin
