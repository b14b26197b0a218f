/*
 * Simulates the instrument by appending a line to DemoInstrument.Commands for each command, so the
 * log keeps call order; opening also reseeds the random generator, and closing leaves the log in
 * place.
 */
#include "instrument/demo_instrument.h"

#include "shell/clock.h"
#include "shell/random.h"

namespace tarvelin {

void DemoRecord(std::string command) { DemoInstrument.Commands.push_back(std::move(command)); }

void DemoInitInterface() {
    // The simulated counts draw on the program's one random generator.
    Randomize(static_cast<std::uint32_t>(Clock().Milliseconds()));
    DemoInstrument.Open = true;
    DemoRecord("InitInterface");
}

void DemoCloseInterface() {
    DemoInstrument.Open = false;
    DemoRecord("CloseInterface");
}

void DemoSetDefaultState() { DemoRecord("SetDefaultState"); }

// Any mode other than 1 is logged as cup out.
void DemoFaraday(int mode) { DemoRecord(mode == 1 ? "Faraday In" : "Faraday Out"); }

}  // namespace tarvelin
