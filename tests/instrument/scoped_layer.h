#pragma once
// Installs a scripted vendor-library layer for a test's lifetime and puts
// the one it replaced back afterwards.

#include <memory>

namespace tarvelin::test {

template <class Scripted, class Layer>
class ScopedLayer {
public:
    using Setter = std::unique_ptr<Layer> (*)(std::unique_ptr<Layer>);
    explicit ScopedLayer(Setter set) : set_(set) {
        auto layer = std::make_unique<Scripted>();
        scripted_ = layer.get();
        saved_ = set_(std::move(layer));
    }
    ~ScopedLayer() { set_(std::move(saved_)); }
    ScopedLayer(const ScopedLayer&) = delete;
    ScopedLayer& operator=(const ScopedLayer&) = delete;

    Scripted& operator*() const { return *scripted_; }
    Scripted* operator->() const { return scripted_; }

private:
    Setter set_;
    Scripted* scripted_ = nullptr;
    std::unique_ptr<Layer> saved_;
};

}  // namespace tarvelin::test
