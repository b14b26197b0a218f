#pragma once
// Terms of one row of the matrix correction that no composition changes.
// The composition passes of a sample (dozens of them) read them
// again and again; each is kept with the exact inputs it was computed from,
// and a pass that finds other inputs computes it anew, so no set-up needs
// to clear them and no other record's values are ever answered.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

#include "base/kept_check.h"

namespace tarvelin {

template <std::size_t N>
class KeptRowKey {
public:
    // True when the kept terms were computed from these inputs, to the bit
    // (so -0 and +0 are different inputs, and a NaN input is one too). Else
    // the inputs become the key, and the caller computes the terms at once.
    bool Holds(const std::array<double, N>& inputs) {
        std::array<std::uint64_t, N> key{};
        for (std::size_t n = 0; n < N; ++n) key[n] = std::bit_cast<std::uint64_t>(inputs[n]);
        if (known_ && key == key_) return true;
        key_ = key;
        known_ = true;
        return false;
    }

    // `terms` as `compute` gives them from `inputs`: computed when the inputs
    // are not the kept ones, else left as kept (and, under test, computed
    // afresh and compared, the difference named after `memo`).
    template <class Terms, class Compute>
    void Keep(std::string_view memo, const std::array<double, N>& inputs, Terms&& terms, Compute&& compute) {
        if (!Holds(inputs)) {
            terms = compute();
            return;
        }
        CheckKept(memo, [&](KeptComparison& c) {
            const std::decay_t<decltype(compute())> kept(terms);
            c.Compare("terms", kept, compute());
        });
    }

private:
    bool known_ = false;
    std::array<std::uint64_t, N> key_{};
};

}  // namespace tarvelin
