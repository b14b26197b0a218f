#pragma once
// Refusals held back from their box: while a RefusalsHeld lives, Fail and
// ReportException (base/errors.h) keep the box they would show for it, and
// Fail still throws its Refusal. A walk over many samples so names a sample
// its work refused, with the refusal, in one box at the end rather than a
// box per sample; a refusal the work got over is shown when the sample is
// done. The one made last holds; FailAndEnd always shows its box.

#include <string>
#include <utility>
#include <vector>

namespace tarvelin {

// The box a refusal would have shown.
struct HeldRefusal {
    std::string Title, Text;
    int Style = 48;
};

class RefusalsHeld {
public:
    RefusalsHeld();
    ~RefusalsHeld();
    RefusalsHeld(const RefusalsHeld&) = delete;
    RefusalsHeld& operator=(const RefusalsHeld&) = delete;

    bool Empty() const { return held_.empty(); }
    // The boxes held so far, oldest first; none is held afterwards.
    std::vector<HeldRefusal> Take();
    // Shows the held boxes, oldest first, as they would have been shown.
    void Show();
    void Hold(HeldRefusal refusal) { held_.push_back(std::move(refusal)); }

    // The holder in force, or none.
    static RefusalsHeld* Current();

private:
    RefusalsHeld* previous_;
    std::vector<HeldRefusal> held_;
};

}  // namespace tarvelin
