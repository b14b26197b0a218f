#pragma once
// The program's one random generator. The program seeds it from the clock
// when it starts, whatever the instrument; a test seeds it with a fixed
// value to get repeatable draws.

#include <cstdint>

namespace tarvelin {

void Randomize(std::uint32_t seed);
// Seeds it from the clock, so that each program run draws afresh.
void RandomizeFromClock();
// A uniform random number in [0, 1).
float Rnd();

}  // namespace tarvelin
