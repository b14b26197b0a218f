#include "base/repeated_work.h"

namespace tarvelin {

namespace {

int Depth = 0;
std::uint64_t Generation = 0;

}  // namespace

RepeatedWorkScope::RepeatedWorkScope() {
    if (Depth++ == 0) ++Generation;
}

RepeatedWorkScope::~RepeatedWorkScope() {
    if (--Depth == 0) ++Generation;
}

std::uint64_t RepeatedWorkGeneration() { return Depth > 0 ? Generation : 0; }

void ForgetRepeatedWork() { ++Generation; }

}  // namespace tarvelin
