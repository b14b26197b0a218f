#include <array>
#include <string>

#include "instrument/eds.h"
#include "instrument/eds_vendor.h"
#include "instrument/pgt_link.h"
#include "instrument/realtime.h"
#include "instrument/realtime_contract.h"
#include "shell/errors.h"
#include "shell/files.h"
#include "shell/message_boxes.h"
#include "shell/operator.h"
#include "shell/settings.h"

namespace tarvelin {

namespace {

class DemoEDS final : public EDSDriver {
public:
    void Init() override { DemoEDSInit(); }
    void Start(SampleRecord& s) override { DemoEDSStart(s); }
    bool Get(SampleRecord& s) override { return Polled(DemoEDSGet, s); }
    void Stop() override { DemoEDSStop(); }
    void Close() override { DemoEDSClose(); }
    template <class F>
    static bool Polled(F get, SampleRecord& s) {
        bool done = false;
        get(done, s);
        return done;
    }
};

class EdaxEDS final : public EDSDriver {
public:
    void Init() override { EdaxEDSInit(); }
    void Start(SampleRecord& s) override { EdaxEDSStart(s); }
    bool Get(SampleRecord& s) override { return DemoEDS::Polled(EdaxEDSGet, s); }
    void Stop() override { EdaxEDSStop(); }
};

class PGTEDS final : public EDSDriver {
public:
    void Open() override {
        std::string address, serviceName;
        std::string hostName = Settings.EDSIPAddress;
        std::string port = Settings.EDSServicePort;
        PGTEDSOpen("\r", address, hostName, serviceName, port);
    }
    void Init() override { PGTEDSInit(); }
    void Start(SampleRecord& s) override { PGTEDSStart(s); }
    bool Get(SampleRecord& s) override { return DemoEDS::Polled(PGTEDSGet, s); }
    void Stop() override { PGTEDSStop(); }
    void Close() override { PGTEDSClose(); }
};

class OxfordEDS final : public EDSDriver {
public:
    void Init() override { OxfordEDSInit(); }
    void Start(SampleRecord& s) override { OxfordEDSStart(s); }
    bool Get(SampleRecord& s) override { return DemoEDS::Polled(OxfordEDSGet, s); }
    void Stop() override { OxfordEDSStop(); }
};

class KevexEDS final : public EDSDriver {
public:
    void Init() override { KevexEDSInit(); }
    void Start(SampleRecord& s) override { KevexEDSStart(s); }
    bool Get(SampleRecord& s) override { return DemoEDS::Polled(KevexEDSGet, s); }
    void Stop() override { KevexEDSStop(); }
};

std::unique_ptr<EDSDriver> MakeOwnDriver(std::int16_t type) {
    switch (type) {
        case 0: return std::make_unique<DemoEDS>();
        case 1: return std::make_unique<EdaxEDS>();
        case 2: return std::make_unique<PGTEDS>();
        case 3: return std::make_unique<OxfordEDS>();
        default: return std::make_unique<KevexEDS>();
    }
}

std::array<std::unique_ptr<EDSDriver>, kEDSInterfaceTypes>& Drivers() {
    static std::array<std::unique_ptr<EDSDriver>, kEDSInterfaceTypes> drivers = [] {
        std::array<std::unique_ptr<EDSDriver>, kEDSInterfaceTypes> d;
        for (std::int16_t t = 0; t < kEDSInterfaceTypes; ++t) d[static_cast<std::size_t>(t)] = MakeOwnDriver(t);
        return d;
    }();
    return drivers;
}

EDSDriver& Configured() { return EDSInterfaceDriver(Settings.EDSInterfaceType); }

// Every dispatcher of this interface: a run-time fault is shown with the stop
// icon titled with the dispatcher's name, and any failure leaves the driver
// to be initialised again, since the EDS system may have been restarted.
// No dispatcher of this interface blanks the beam.
template <class F>
void Dispatch(std::string_view title, F&& body) {
    try {
        GuardedBy([](std::string_view t, const std::exception& e) { IOMsgBox(e.what(), MsgBoxStyle::Stop, t); },
                  title, std::forward<F>(body));
    } catch (const Abort&) {
        EDSState.EDSInitialized = false;
        throw;
    }
}

}  // namespace

EDSDriver& EDSInterfaceDriver(std::int16_t type) {
    if (type < 0 || type >= kEDSInterfaceTypes) ThrowRunTimeError(kSubscriptOutOfRange);
    return *Drivers()[static_cast<std::size_t>(type)];
}

std::unique_ptr<EDSDriver> SetEDSDriver(std::int16_t type, std::unique_ptr<EDSDriver> driver) {
    if (type < 0 || type >= kEDSInterfaceTypes) ThrowRunTimeError(kSubscriptOutOfRange);
    auto& slot = Drivers()[static_cast<std::size_t>(type)];
    std::swap(slot, driver);
    if (!slot) slot = MakeOwnDriver(type);
    return driver;
}

void RealTimeEDSOpen() {
    if (!Settings.EDSInterfacePresent) return;
    Dispatch("RealTimeEDSOpen", [] {
        RealTimeTrace("Opening EDS interface...");
        EDSState.EDSInitialized = false;
        if (Settings.EDSInterfaceType == 2) Configured().Open();
    });
}

void RealTimeEDSInit() {
    if (!Settings.EDSInterfacePresent) return;
    Dispatch("RealTimeEDSInit", [] {
        RealTimeTrace("EDS initializing...");
        Configured().Init();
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
        Configured().Start(sample);
        RealTimeTrace("Starting EDS acquisition...");
        EDSState.EDSAcquisitionDone = false;
    });
}

void RealTimeEDSGet(bool& done, SampleRecord& sample) {
    if (!Settings.EDSInterfacePresent || EDSState.EDSAcquisitionDone) return;
    Dispatch("RealTimeEDSGet", [&] {
        done = Configured().Get(sample);
        if (done) RealTimeTrace("EDS acquisition completed");
        EDSState.EDSAcquisitionDone = done;
    });
}

void RealTimeEDSStop() {
    if (!Settings.EDSInterfacePresent) return;
    Dispatch("RealTimeEDSStop", [] { Configured().Stop(); });
}

void RealTimeEDSClose() {
    if (!Settings.EDSInterfacePresent) return;
    Dispatch("RealTimeEDSClose", [] {
        RealTimeTrace("Closing EDS interface...");
        EDSState.EDSInitialized = false;
        if (Settings.EDSInterfaceType == 2) Configured().Close();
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
