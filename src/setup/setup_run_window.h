#pragma once
// What the file-setup window is opened for: 0 find a run file, 1 load a file
// setup, 2 select a file setup.

#include <cstdint>

namespace tarvelin {

struct SetupRunWindowState {
    std::int16_t SetupRunMode = 0;
};

inline SetupRunWindowState SetupRunWindow;

}  // namespace tarvelin
