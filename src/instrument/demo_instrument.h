#pragma once
// The simulated instrument (interface type 0): no hardware, every command
// succeeds at once. It keeps the commands it was given, oldest first, as a
// real instrument's controller keeps its command log, so a session on the
// simulator can be traced afterwards.

#include <string>
#include <vector>

namespace tarvelin {

struct DemoInstrumentState {
    bool Open = false;
    std::vector<std::string> Commands;
};

inline DemoInstrumentState DemoInstrument;

void DemoInitInterface();
void DemoCloseInterface();
void DemoSetDefaultState();
// Mode 1 blanks the beam (cup in), 2 unblanks.
void DemoFaraday(int mode);
// The positions and crystals the operator confirms or the program saves.
void DemoRecord(std::string command);

}  // namespace tarvelin
