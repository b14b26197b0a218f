#pragma once
// The instrument of the acquisition tests: one fixed spectrometer (counter 1,
// labelled "Si") and two tunable ones (counters 2 and 3, PET and LIF, motors
// 1 and 2), a stage of X and Y (motors 3 and 4), the simulated instrument
// with its noise off, and helpers that build a sample channel by channel.

#include <string>

#include "acquisition/channel_lookups.h"
#include "base/config_readers.h"
#include "base/config_tables.h"
#include "base/current_crystals.h"
#include "base/globals.h"
#include "base/instrument_state.h"
#include "base/program_data.h"
#include "base/sample_record.h"
#include "base/settings.h"
#include "base/table_reader.h"
#include "database/current_parameters.h"
#include "instrument/demo/demo.h"
#include "support/fixtures.h"

namespace tarvelin::test {

// The settings and configuration tables of the test instrument, and PET on
// both tunable spectrometers; every acquisition fixture starts from these.
inline void SetUpTestInstrument() {
    Settings.InterfaceType = 0;
    Settings.NumberOfFixedSpecs = 1;
    Settings.NumberOfTunableSpecs = 2;
    Settings.NumberOfStageMotors = 2;
    Settings.XMotor = 3;
    Settings.YMotor = 4;
    Settings.ZMotor = 5;  // unused: past the two axes
    Settings.WMotor = 6;
    Settings.RealTimeInterval = 0.2f;
    Settings.FaradayWaitInTime = 0;
    Settings.FaradayWaitOutTime = 0;
    Settings.DefaultTakeOff = 40;
    Settings.DefaultBeamCurrent = 20;
    Settings.SpecBacklashFlag = false;
    Settings.StageBacklashFlag = false;
    Tables.ScalerLabels[1] = "Si";
    Tables.ScalerLabels[2] = "Sp1";
    Tables.ScalerLabels[3] = "Sp2";
    Tables.FixedSpecElements[1] = "Si";
    Tables.FixedSpecXrays[1] = "ka";
    Tables.NumberOfCrystals[1] = 1;
    Tables.CrystalNames[1][1] = "TAP";
    for (int m = 1; m <= 2; ++m) {
        Tables.MotorLabels[m] = "Spec" + std::to_string(m);
        Tables.MotLoLimit[m] = 20000;
        Tables.MotHiLimit[m] = 90000;
        Tables.MotorBacklash[m] = 100;
        Tables.MotorTolerances[m] = 0.002f;
    }
    const char* axes[] = {"X", "Y"};
    for (int m = 3; m <= 4; ++m) {
        Tables.MotorLabels[m] = axes[m - 3];
        Tables.MotLoLimit[m] = -10000;
        Tables.MotHiLimit[m] = 10000;
        Tables.MotorBacklash[m] = -100;
        Tables.MotorTolerances[m] = 0.002f;
    }
    for (int s = 2; s <= 3; ++s) {
        Tables.NumberOfCrystals[s] = 2;
        Tables.CrystalNames[s][1] = "PET";
        Tables.CrystalNames[s][2] = "LIF";
        Tables.ScalerCrystalFlipFlags[s] = 1;
    }
    Spectrometers.CurrentCrystals[1] = "PET";
    Spectrometers.CurrentCrystals[2] = "PET";
}

// Spectrometers 1 and 2 able to convert, scan and peak: LIF units, the
// fixed spectrometer's 2d, and the scalers' off-peak, scan and peaking
// settings.
inline void SetUpScanTables() {
    for (int m = 1; m <= 2; ++m) Tables.MotUnitsToAngstromMicron[m] = 0.00025757f;
    Tables.CrystalType2d[3] = 25.757f;
    for (int k = 2; k <= 3; ++k) {
        Tables.ScalerOffPeakDivisors[k] = 100;
        Tables.ScalerWaveScanDivisors[k] = 40;
        Tables.ScalerPeakScanDivisors[k] = 200;
        Tables.ScalerWaveScanPoints[k] = 100;
        Tables.ScalerPeakScanPoints[k] = 21;
        Tables.ScalerPeakingStartSizes[k] = 40;
        Tables.ScalerPeakingStopSizes[k] = 2;
        Tables.ScalerMinimumPeakToBackground[k] = 3;
        Tables.ScalerMinimumPeakCounts[k] = 1000;
        Tables.ScalerMaximumPeakAttempts[k] = 5;
    }
}


// Appends an analysed channel at 15 kV, 20 nA and a take-off of 40; motor
// 0 is a fixed channel.
inline int AddTestChannel(SampleRecord& s, const std::string& symbol, std::int16_t motor, std::int16_t order,
                          const std::string& crystal, const std::string& xray) {
    const int c = ++s.AnalyzedChannelCount;
    s.ChannelCount = s.AnalyzedChannelCount;
    s.Symbol[c] = symbol;
    s.Xray[c] = xray;
    s.Motor[c] = motor;
    s.Order[c] = order;
    s.Crystal[c] = crystal;
    s.Crystal2d[c] = crystal == "LIF" ? 4.0267f : 8.742f;
    s.TakeOffArray[c] = 40;
    s.KiloVoltsArray[c] = 15;
    s.BeamCurrentArray[c] = 20;
    s.BeamSizeArray[c] = 1;
    return c;
}

class AcquisitionTest : public ProgramFolderTest {
protected:
    void SetUp() override {
        ProgramFolderTest::SetUp();
        Instrument = {};
        Demo = {};
        CombinedConditions = {};
        CurrentParameters = {};
        SetUpTestInstrument();
    }

    // The shipped vocabularies, crystal and element tables, and the x-ray
    // line table in the program folder.
    void LoadShippedTables() {
        InitShippedTables();
        CopyShippedFile("XLINE.DAT");
    }

    // The shipped tables, and spectrometers 1 and 2 able to convert, scan
    // and peak.
    void LoadScanTables() {
        LoadShippedTables();
        SetUpScanTables();
    }

    // The simulated instrument, initialised, noise off.
    void UseSimulator() {
        Settings.InterfaceType = 0;
        DemoInitInterface();
        Demo.DemoNoiseFlag = false;
    }

    // Appends an analysed channel; motor 0 is a fixed channel.
    int AddChannel(SampleRecord& s, const std::string& symbol, std::int16_t motor, std::int16_t order,
                   const std::string& crystal = "PET", const std::string& xray = "ka") {
        return AddTestChannel(s, symbol, motor, order, crystal, xray);
    }

    const ShownBox& LastBox() { return op().boxes.back(); }

private:
    Restore<ProgramSettings> settings_{Settings};
    Restore<ConfigTables> tables_{Tables};
    Restore<ProgramDataState> data_{ProgramData};
    Restore<RunOptionSet> options_{RunOptions};
    Restore<SpectrometerState> crystals_{Spectrometers};
};

}  // namespace tarvelin::test
