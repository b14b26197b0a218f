#pragma once
// The driver of each type of an optional interface (EDS, imaging): the
// program's own, or one a test installs in its place.

#include <array>
#include <cstdint>
#include <memory>
#include <utility>

#include "base/errors.h"

namespace tarvelin {

template <class Driver, std::int16_t Types>
class DriverSlots {
public:
    using Maker = std::unique_ptr<Driver> (*)(std::int16_t type);
    explicit DriverSlots(Maker make) : make_(make) {
        for (std::int16_t t = 0; t < Types; ++t) slots_[static_cast<std::size_t>(t)] = make_(t);
    }
    Driver& Of(std::int16_t type) { return *Slot(type); }
    // Installs `driver` (nullptr restores the program's own) and returns the one replaced.
    std::unique_ptr<Driver> Install(std::int16_t type, std::unique_ptr<Driver> driver) {
        std::unique_ptr<Driver>& slot = Slot(type);
        std::swap(slot, driver);
        if (!slot) slot = make_(type);
        return driver;
    }

private:
    std::unique_ptr<Driver>& Slot(std::int16_t type) {
        if (type < 0 || type >= Types) ThrowRunTimeError(kSubscriptOutOfRange);
        return slots_[static_cast<std::size_t>(type)];
    }
    Maker make_;
    std::array<std::unique_ptr<Driver>, Types> slots_;
};

}  // namespace tarvelin
