#include "instrument/realtime.h"

#include <string>

#include "instrument/demo_instrument.h"
#include "shell/clock.h"
#include "shell/errors.h"
#include "shell/globals.h"
#include "shell/log.h"
#include "shell/operator.h"
#include "shell/settings.h"
#include "shell/text.h"
#include "shell/waits.h"

namespace tarvelin {

namespace {

// A configured interface whose driver the program does not have.
[[noreturn]] void NoDriver(std::string_view title, std::string_view what, std::int16_t type) {
    Fail(title, std::string(what) + " type" + Str(type) + " is not supported by this program. Check " +
                    "the interface type in the settings file.");
}

}  // namespace

void RealTimeInitInterface() {
    if (!Flags.RealTimeMode) {
        const MsgBoxAnswer answer =
            Operator().MsgBox("Do you want to interface to the microprobe hardware?",
                              MsgBoxStyle::YesNo + MsgBoxStyle::Question + MsgBoxStyle::DefaultButton2,
                              "RealTimeInitInterface");
        if (answer == MsgBoxAnswer::No) {
            Flags.RealTimeMode = false;
            return;
        }
    }
    Flags.RealTimeMode = true;
    try {
        if (Settings.InterfaceType != 0) NoDriver("RealTimeInitInterface", "Interface", Settings.InterfaceType);
        DemoInitInterface();
    } catch (const Abort&) {
        throw EndProgram{};
    }
}

void RealTimeEDSOpen() {
    if (!Settings.EDSInterfacePresent) return;
    IOWriteLog("Opening EDS interface...");
    NoDriver("RealTimeEDSOpen", "EDS interface", Settings.EDSInterfaceType);
}

void RealTimeImageInit() {
    if (!Settings.ImageInterfacePresent) return;
    IOWriteLog("Image interface initializing...");
    NoDriver("RealTimeImageInit", "Image interface", Settings.ImageInterfaceType);
}

void RealTimeEDSClose() {
    if (!Settings.EDSInterfacePresent) return;
    IOWriteLog("Closing EDS interface...");
}

void RealTimeImageClose() {}

void RealTimeSetDefaultState() {
    if (Settings.InterfaceType == 0) DemoSetDefaultState();
    RealTimeFaraday(Settings.DefaultBlankBeamFlag ? 1 : 2);
}

void RealTimeFaraday(std::int16_t mode) {
    if (Settings.InterfaceType == 0) DemoFaraday(mode);
    const double start = Clock().Now();
    MiscDelay(mode == 1 ? Settings.FaradayWaitInTime : Settings.FaradayWaitOutTime, start);
    Beam.BeamBlanked = mode == 1;
}

void RealTimeCloseInterface() {
    if (Settings.InterfaceType == 0) DemoCloseInterface();
}

}  // namespace tarvelin
