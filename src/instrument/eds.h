#pragma once
// The energy-dispersive (EDS) interface: while the spectrometers count a data
// line, an EDS system acquires and quantifies a spectrum, and its weight
// percents become the values of the sample's EDS-flagged specified elements
// for that line. The dispatchers select the driver of Settings.EDSInterfaceType
// (0 simulated, 1 EDAX, 2 PGT over TCP, 3 Oxford ISIS, 4 Kevex); unlike the
// WDS dispatchers they never blank the beam. RealTimeEDSOpen and
// RealTimeEDSClose, which the program's start-up and shutdown call, are
// declared with the interface start-up in instrument/realtime.h.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace tarvelin {

struct SampleRecord;

struct EDSInterfaceState {
    // The driver has been initialised since the link was last opened; a
    // failed call or a closed link clears it, so that a restarted EDS server
    // is initialised again on the next start.
    bool EDSInitialized = false;
    // The current acquisition has delivered its results.
    bool EDSAcquisitionDone = false;
    // When the simulated acquisition was last started (a day count).
    double DemoEDSStartTime = 0;
    // A successful EDAX set-up selects the EDAX start mode.
    bool EdaxSetupDone = false;
    // The Oxford acquisition interface is open (from a start to the get that
    // completes it, or to a stop).
    bool OxfordAcquisitionOpen = false;
};

inline EDSInterfaceState EDSState;

// Initialises the configured driver (called by the first start).
void RealTimeEDSInit();
// Starts an acquisition for `sample`, initialising the driver first when it
// is not; fails when no EDS interface is configured.
void RealTimeEDSStart(SampleRecord& sample);
// Polls the acquisition; once it has delivered, further polls neither call
// the driver nor change `done`.
void RealTimeEDSGet(bool& done, SampleRecord& sample);
void RealTimeEDSStop();

// The driver of one EDS type. Each reports its own failures and raises a refusal.
class EDSDriver {
public:
    virtual ~EDSDriver() = default;
    virtual void Open() {}
    virtual void Init() = 0;
    virtual void Start(SampleRecord& sample) = 0;
    // True once the results are in the sample.
    virtual bool Get(SampleRecord& sample) = 0;
    virtual void Stop() = 0;
    virtual void Close() {}
};

inline constexpr std::int16_t kEDSInterfaceTypes = 5;  // 0..4

EDSDriver& EDSInterfaceDriver(std::int16_t type);
// Installs `driver` for `type` (nullptr restores the program's own) and
// returns the one it replaces.
std::unique_ptr<EDSDriver> SetEDSDriver(std::int16_t type, std::unique_ptr<EDSDriver> driver);

// --- What the drivers share.

// One quantified element as an EDS system returns it.
struct EDSElementResult {
    std::int16_t atomicNumber = 0;
    float concentration = 0;  // weight percent
};

// How a driver words its lines while loading results.
struct EDSLoadWording {
    std::string_view warningPrefix;  // + symbol + " was not analyzed using EDS"
    bool symbolFirstInTrace = false;  // the debug line starts with the channel's symbol
};

// The line the acquisition is filling (DataRows + 1), with the sample's
// weight-percent table sized for it; fails, titled `title`, when the sample
// already holds its last line.
int EDSLineBeingAcquired(std::string_view title, SampleRecord& sample);

// Refuses, titled `title`, a concentration the EDS system returned that is
// not a finite number, before it is shown or stored.
void EDSCheckConcentration(std::string_view title, int atomicNumber, float concentration);

// Gives every EDS-flagged specified channel (AnalyzedChannelCount + 1 to
// ChannelCount) the concentration of the returned element of the same
// symbol, a later match overwriting an earlier one; a channel no element
// matches is stored as not analysed and logged as a warning. Every atomic
// number is checked before anything is written.
void EDSLoadWeightPercents(std::string_view title, SampleRecord& sample, const std::vector<EDSElementResult>& results,
                           const EDSLoadWording& wording);

// The simulated EDS (type 0).
void DemoEDSInit();
void DemoEDSStart(SampleRecord& sample);
void DemoEDSGet(bool& done, SampleRecord& sample);
void DemoEDSStop();
void DemoEDSClose();

// The Kevex interface (type 4) has no link to its system and so no results.
void KevexEDSInit();
void KevexEDSStart(SampleRecord& sample);
void KevexEDSGet(bool& done, SampleRecord& sample);
void KevexEDSStop();

}  // namespace tarvelin
