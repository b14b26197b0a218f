#include <string>

#include "base/errors.h"
#include "base/files.h"
#include "base/message_boxes.h"
#include "base/operator.h"
#include "base/settings.h"
#include "instrument/driver_slots.h"
#include "instrument/eds.h"
#include "instrument/eds_vendor.h"
#include "instrument/fault_guard.h"
#include "instrument/pgt_link.h"
#include "instrument/realtime.h"
#include "instrument/realtime_contract.h"

namespace tarvelin {

namespace {

// A driver made of the procedures of one EDS type.
template <void (*InitF)(), void (*StartF)(SampleRecord&), void (*GetF)(bool&, SampleRecord&), void (*StopF)()>
class EDSProcedures : public EDSDriver {
public:
    void Init() override { InitF(); }
    void Start(SampleRecord& s) override { StartF(s); }
    bool Get(SampleRecord& s) override {
        bool done = false;
        GetF(done, s);
        return done;
    }
    void Stop() override { StopF(); }
};

// The one type with a link to open and close.
class PGTEDS final : public EDSProcedures<PGTEDSInit, PGTEDSStart, PGTEDSGet, PGTEDSStop> {
public:
    void Open() override {
        std::string address, serviceName;
        std::string hostName = Settings.EDSIPAddress;
        std::string port = Settings.EDSServicePort;
        PGTEDSOpen("\r", address, hostName, serviceName, port);
    }
    void Close() override { PGTEDSClose(); }
};

std::unique_ptr<EDSDriver> MakeOwnEdsDriver(std::int16_t type) {
    switch (type) {
        case 0: return std::make_unique<EDSProcedures<DemoEDSInit, DemoEDSStart, DemoEDSGet, DemoEDSStop>>();
        case 1: return std::make_unique<EDSProcedures<EdaxEDSInit, EdaxEDSStart, EdaxEDSGet, EdaxEDSStop>>();
        case 2: return std::make_unique<PGTEDS>();
        case 3: return std::make_unique<EDSProcedures<OxfordEDSInit, OxfordEDSStart, OxfordEDSGet, OxfordEDSStop>>();
        default: return std::make_unique<EDSProcedures<KevexEDSInit, KevexEDSStart, KevexEDSGet, KevexEDSStop>>();
    }
}

DriverSlots<EDSDriver, kEDSInterfaceTypes>& EdsDrivers() {
    static DriverSlots<EDSDriver, kEDSInterfaceTypes> drivers(MakeOwnEdsDriver);
    return drivers;
}

EDSDriver& EdsConfigured() { return EDSInterfaceDriver(Settings.EDSInterfaceType); }

// Every dispatcher of this interface: a run-time fault is shown with the stop
// icon titled with the dispatcher's name, and any failure leaves the driver
// to be initialised again, since the EDS system may have been restarted.
// No dispatcher of this interface blanks the beam.
template <class F>
void Dispatch(std::string_view title, F&& body) {
    try {
        IOMsgBoxGuard(title, std::forward<F>(body));
    } catch (const Abort&) {
        EDSState.EDSInitialized = false;
        throw;
    }
}

}  // namespace

EDSDriver& EDSInterfaceDriver(std::int16_t type) { return EdsDrivers().Of(type); }

std::unique_ptr<EDSDriver> SetEDSDriver(std::int16_t type, std::unique_ptr<EDSDriver> driver) {
    return EdsDrivers().Install(type, std::move(driver));
}

void RealTimeEDSOpen() {
    if (!Settings.EDSInterfacePresent) return;
    Dispatch("RealTimeEDSOpen", [] {
        RealTimeTrace("Opening EDS interface...");
        EDSState.EDSInitialized = false;
        if (Settings.EDSInterfaceType == 2) EdsConfigured().Open();
    });
}

void RealTimeEDSInit() {
    if (!Settings.EDSInterfacePresent) return;
    Dispatch("RealTimeEDSInit", [] {
        RealTimeTrace("EDS initializing...");
        EdsConfigured().Init();
        RealTimeTrace("EDS initialized");
    });
}

void RealTimeEDSStart(SampleRecord& sample) {
    if (!Settings.EDSInterfacePresent)
        IOMsgBox("EDS interface was called but EDS interface is not specified in " + Files.ProgramIniFile,
                 MsgBoxStyle::Exclamation, "RealTimeEDSStart");
    Dispatch("RealTimeEDSStart", [&] {
        if (!EDSState.EDSInitialized) {
            RealTimeEDSInit();
            EDSState.EDSInitialized = true;
        }
        EdsConfigured().Start(sample);
        RealTimeTrace("Starting EDS acquisition...");
        EDSState.EDSAcquisitionDone = false;
    });
}

void RealTimeEDSGet(bool& done, SampleRecord& sample) {
    if (!Settings.EDSInterfacePresent || EDSState.EDSAcquisitionDone) return;
    Dispatch("RealTimeEDSGet", [&] {
        done = EdsConfigured().Get(sample);
        if (done) RealTimeTrace("EDS acquisition completed");
        EDSState.EDSAcquisitionDone = done;
    });
}

void RealTimeEDSStop() {
    if (!Settings.EDSInterfacePresent) return;
    Dispatch("RealTimeEDSStop", [] { EdsConfigured().Stop(); });
}

void RealTimeEDSClose() {
    if (!Settings.EDSInterfacePresent) return;
    Dispatch("RealTimeEDSClose", [] {
        RealTimeTrace("Closing EDS interface...");
        EDSState.EDSInitialized = false;
        if (Settings.EDSInterfaceType == 2) EdsConfigured().Close();
    });
}

// --- Kevex: the interface has no link to its EDS system, so an acquisition
// could never deliver weight percents. Saying so, rather than reporting an
// empty acquisition as done, keeps an operator from storing a line whose EDS
// elements were never measured.

namespace {
[[noreturn]] void KevexNoResults(std::string_view title) {
    IOMsgBox("The Kevex EDS interface returns no results: EDS weight percents cannot be acquired with "
             "EDSInterfaceType 4 (see " + Files.ProgramIniFile + ")",
             MsgBoxStyle::Exclamation, title);
}
}  // namespace

void KevexEDSInit() { KevexNoResults("KevexEDSInit"); }
void KevexEDSStart(SampleRecord&) { KevexNoResults("KevexEDSStart"); }
void KevexEDSGet(bool& done, SampleRecord&) {
    done = false;
    KevexNoResults("KevexEDSGet");
}
void KevexEDSStop() {}

}  // namespace tarvelin
