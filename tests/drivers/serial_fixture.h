#pragma once
// Interface types 3 and 4 against a byte peer on a pseudo-terminal: two
// tunable spectrometers with PET and LIF, a three-axis stage, no
// counter-timer board. Each pass of the event pump lets every peer take and
// answer what it was sent, processes Qt events and advances the manual
// clock; the peer answers from its own thread.

#include <QCoreApplication>
#include <map>
#include <set>

#include "base/current_crystals.h"
#include "drivers/serial/serial_link.h"
#include "instrument/instrument_fixture.h"
#include "instrument/serial_port.h"
#include "rlogin_peer.h"
#include "support/byte_peer.h"

namespace tarvelin::test {

class SerialDriverTest : public InstrumentTest {
protected:
    void SetUp() override {
        EnsureApplication();
        InstrumentTest::SetUp();
        pumpStepMs = 50;
        // The peer answers from its own thread: the clock moves on only once
        // it has answered, so however late a loaded machine schedules it, a
        // reply deadline runs out only on a peer that stays silent.
        onPump = [] {
            PeerSettling::SettleAll();
            QCoreApplication::processEvents();
        };
        Settings.NumberOfFixedSpecs = 0;
        Settings.NumberOfTunableSpecs = 2;
        Settings.NumberOfStageMotors = 3;
        Settings.XMotor = 3;
        Settings.YMotor = 4;
        Settings.ZMotor = 5;
        Settings.CounterTimerType = -1;
        Settings.SerialHandShaking = 0;
        Settings.SerialBaud = 9600;
        Settings.SerialParity = "N";
        Settings.SerialDataBits = 8;
        Settings.SerialStopBits = 1;
        Tables.MotorLabels[1] = "1";
        Tables.MotorLabels[2] = "2";
        for (int s = 1; s <= 2; ++s) {
            Tables.NumberOfCrystals[s] = 2;
            Tables.CrystalNames[s][1] = "PET";
            Tables.CrystalNames[s][2] = "LIF";
            Tables.ScalerBaselineFactors[s] = 1;
            Tables.ScalerWindowFactors[s] = 1;
            Tables.ScalerGainFactors[s] = 1;
            Tables.ScalerBiasFactors[s] = 1;
            Tables.ScalerCrystalChangeTimes[s] = -1;
            Tables.ScalerCrystalFlipFlags[s] = 1;
        }
    }
    void TearDown() override {
        SerialLinkClose();
        SetSerialPortDevice(savedDevice_);
        SetSerialCounterSource(nullptr);
        onPump = nullptr;
        InstrumentTest::TearDown();
    }
    void UseDevice(const std::string& device) { savedDevice_ = SetSerialPortDevice(device); }

    // Every PHA board present, and scaler 2's four factors each other than 1
    // and than the others (baseline 2, window 4, gain 0.5, bias 1.25); the
    // setting that goes out under them: baseline 0.75, window 1.25, gain 3,
    // bias 1600, dead time 2 microseconds.
    static PHASettings UnequalPHAFactors() {
        Settings.PHAHardwarePresent = true;
        Settings.PHAGainBiasPresent = true;
        Settings.PHADeadtimePresent = true;
        Tables.ScalerBaselineFactors[2] = 2;
        Tables.ScalerWindowFactors[2] = 4;
        Tables.ScalerGainFactors[2] = 0.5f;
        Tables.ScalerBiasFactors[2] = 1.25f;
        return {.baseline = 0.75f, .window = 1.25f, .gain = 3, .bias = 1600, .mode = -1, .deadTime = 0.000002f};
    }
    const ShownBox& LastBox() { return op().boxes.back(); }

private:
    std::string savedDevice_;
};

}  // namespace tarvelin::test
