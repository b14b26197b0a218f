#pragma once
// Which kind of empirical value the empirical values window edits.

#include <cstdint>

namespace tarvelin {

struct EmpWindowState {
    std::int16_t EmpType = 1;  // 1 MACs, 2 APFs
};

inline EmpWindowState EmpWindow;

}  // namespace tarvelin
