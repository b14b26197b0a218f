#pragma once
// The installed form of one vendor-library layer: the program's own, which
// says the library is not available, or a scripted one a test installs.

#include <memory>
#include <utility>

namespace tarvelin {

template <class Layer, class Unavailable>
class LibraryLayer {
public:
    static Layer& Get() { return *Slot(); }
    // Installs `layer` (nullptr restores the program's own) and returns the one replaced.
    static std::unique_ptr<Layer> Install(std::unique_ptr<Layer> layer) {
        if (!layer) layer = std::make_unique<Unavailable>();
        std::swap(Slot(), layer);
        return layer;
    }

private:
    static std::unique_ptr<Layer>& Slot() {
        static std::unique_ptr<Layer> layer = std::make_unique<Unavailable>();
        return layer;
    }
};

}  // namespace tarvelin
