#pragma once
// The pace at which a window shows the work of a long walk over samples (an
// analysis, an export, a Plot! load): an operator reads at most a few
// updates a second, and every update costs the window its layout and paint,
// which over a thousand samples costs more than the work itself. The walk
// offers each item as it comes; the item is shown when the first of the walk
// or when a tenth of a second of the program's clock has passed since the
// last one shown, and is otherwise left pending. However the walk ends (its
// end, Stop, a refusal), the owner shows the pending item, so that the window
// ends on the last item worked on.

#include <cstdint>

namespace tarvelin {

class HumanPace {
public:
    static constexpr std::int64_t kIntervalMs = 100;

    explicit HumanPace(std::int64_t intervalMs = kIntervalMs) : intervalMs_(intervalMs) {}

    // A new item: true when it is to be shown now, which the caller does;
    // false when it waits as the pending item.
    bool Offer();
    // Whether an item offered was not shown.
    bool Pending() const { return pending_; }
    // The caller shows the pending item now (the walk ended, or stopped):
    // true when there was one, which counts as shown.
    bool TakePending();
    // A new walk: its first item is shown at once.
    void Restart();

private:
    std::int64_t intervalMs_;
    bool shownAny_ = false;
    bool pending_ = false;
    std::int64_t lastShownMs_ = 0;
};

}  // namespace tarvelin
