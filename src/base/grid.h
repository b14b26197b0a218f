#pragma once
// Arrays of two or three one-based dimensions whose bounds are set at run
// time, for the record fields that are re-dimensioned as samples and
// standards come and go. An empty grid has no cells; every index is checked
// against the current bounds like the fixed arrays.

#include <algorithm>
#include <cstddef>
#include <vector>

#include "base/errors.h"

namespace tarvelin {

template <class T>
class Grid2 {
public:
    Grid2() = default;
    Grid2(int n1, int n2) { Redim(n1, n2); }

    // New bounds 1..n1 by 1..n2, every cell T{} (0 for numbers).
    void Redim(int n1, int n2) {
        if (n1 < 0 || n2 < 0) ThrowRunTimeError(kSubscriptOutOfRange);
        n1_ = n1;
        n2_ = n2;
        cells_.assign(static_cast<std::size_t>(n1) * static_cast<std::size_t>(n2), T{});
    }
    void Clear() { Redim(0, 0); }
    void Fill(const T& v) { std::fill(cells_.begin(), cells_.end(), v); }

    T& operator()(int i, int j) { return cells_[Offset(i, j)]; }
    const T& operator()(int i, int j) const { return cells_[Offset(i, j)]; }

    int Rows() const { return n1_; }
    int Columns() const { return n2_; }
    bool Empty() const { return cells_.empty(); }

    friend bool operator==(const Grid2&, const Grid2&) = default;

private:
    std::size_t Offset(int i, int j) const {
        if (i < 1 || i > n1_ || j < 1 || j > n2_) ThrowRunTimeError(kSubscriptOutOfRange);
        return static_cast<std::size_t>(i - 1) * static_cast<std::size_t>(n2_) + static_cast<std::size_t>(j - 1);
    }
    int n1_ = 0, n2_ = 0;
    std::vector<T> cells_;
};

template <class T>
class Grid3 {
public:
    Grid3() = default;
    Grid3(int n1, int n2, int n3) { Redim(n1, n2, n3); }

    void Redim(int n1, int n2, int n3) {
        if (n1 < 0 || n2 < 0 || n3 < 0) ThrowRunTimeError(kSubscriptOutOfRange);
        n1_ = n1;
        n2_ = n2;
        n3_ = n3;
        cells_.assign(static_cast<std::size_t>(n1) * static_cast<std::size_t>(n2) * static_cast<std::size_t>(n3), T{});
    }
    void Clear() { Redim(0, 0, 0); }
    void Fill(const T& v) { std::fill(cells_.begin(), cells_.end(), v); }

    T& operator()(int i, int j, int k) { return cells_[Offset(i, j, k)]; }
    const T& operator()(int i, int j, int k) const { return cells_[Offset(i, j, k)]; }

    int Extent1() const { return n1_; }
    int Extent2() const { return n2_; }
    int Extent3() const { return n3_; }
    bool Empty() const { return cells_.empty(); }

    friend bool operator==(const Grid3&, const Grid3&) = default;

private:
    std::size_t Offset(int i, int j, int k) const {
        if (i < 1 || i > n1_ || j < 1 || j > n2_ || k < 1 || k > n3_) ThrowRunTimeError(kSubscriptOutOfRange);
        return (static_cast<std::size_t>(i - 1) * static_cast<std::size_t>(n2_) + static_cast<std::size_t>(j - 1)) *
                   static_cast<std::size_t>(n3_) +
               static_cast<std::size_t>(k - 1);
    }
    int n1_ = 0, n2_ = 0, n3_ = 0;
    std::vector<T> cells_;
};

}  // namespace tarvelin
