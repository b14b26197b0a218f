#pragma once
// The program's one random generator. The simulated instrument seeds it when
// it starts; a test seeds it with a fixed value to get repeatable draws.

#include <cstdint>

namespace tarvelin {

void Randomize(std::uint32_t seed);
// A uniform random number in [0, 1).
float Rnd();

}  // namespace tarvelin
