#include "base/random.h"

#include "base/clock.h"

#include <cmath>
#include <random>

namespace tarvelin {

namespace {
std::mt19937& Generator() {
    static std::mt19937 generator(5489u);
    return generator;
}
}  // namespace

void Randomize(std::uint32_t seed) { Generator().seed(seed); }

void RandomizeFromClock() {
    Randomize(static_cast<std::uint32_t>(Clock().Milliseconds() ^ static_cast<std::int64_t>(Clock().Now() * 86400.0)));
}

float Rnd() {
    // 24 random bits fill a float's mantissa exactly, so the value never
    // rounds up to 1.
    const std::uint32_t bits = Generator()() >> 8;
    return std::ldexp(static_cast<float>(bits), -24);
}

}  // namespace tarvelin
