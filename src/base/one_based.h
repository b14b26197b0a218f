#pragma once
// Fixed arrays indexed as the program's records are numbered: channels 1-40,
// lines 1-50, elements 1-100, or any other lower bound (vocabularies 0-10).
// Every index is checked. A bad index is a program fault: it raises the
// "Subscript out of range" run-time error, which the owning procedure reports,
// instead of touching memory it does not own.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>
#include <vector>

#include "base/errors.h"

namespace tarvelin {

template <class T, int Lo, int Hi>
class FixedArray {
    static_assert(Hi >= Lo, "empty array");

public:
    using value_type = T;
    static constexpr int Lower = Lo;
    static constexpr int Upper = Hi;
    static constexpr int Count = Hi - Lo + 1;

    T& operator[](int i) { return items_[Offset(i)]; }
    const T& operator[](int i) const { return items_[Offset(i)]; }

    static constexpr bool InRange(int i) { return i >= Lo && i <= Hi; }

    void fill(const T& v) { items_.fill(v); }
    auto begin() { return items_.begin(); }
    auto end() { return items_.end(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }
    T* data() { return items_.data(); }
    const T* data() const { return items_.data(); }
    static constexpr std::size_t size() { return Count; }

    friend bool operator==(const FixedArray&, const FixedArray&) = default;

private:
    static std::size_t Offset(int i) {
        if (i < Lo || i > Hi) ThrowRunTimeError(kSubscriptOutOfRange);
        return static_cast<std::size_t>(i - Lo);
    }
    std::array<T, Count> items_{};
};

// The common case: counted from 1.
template <class T, int N>
using Array1 = FixedArray<T, 1, N>;

// A checked one-based view of contiguous items, for procedures that take
// "a list and its used length" whatever array holds it.
template <class T>
class Span1 {
public:
    Span1() = default;
    Span1(T* first, std::size_t count) : items_(first, count) {}
    template <int N>
    Span1(Array1<std::remove_const_t<T>, N>& a) : items_(a.data(), N) {}
    template <int N>
    Span1(const Array1<std::remove_const_t<T>, N>& a) requires std::is_const_v<T> : items_(a.data(), N) {}
    Span1(std::vector<std::remove_const_t<T>>& v) : items_(v.data(), v.size()) {}
    Span1(const std::vector<std::remove_const_t<T>>& v) requires std::is_const_v<T> : items_(v.data(), v.size()) {}

    T& operator[](int i) const {
        if (i < 1 || static_cast<std::size_t>(i) > items_.size()) ThrowRunTimeError(kSubscriptOutOfRange);
        return items_[static_cast<std::size_t>(i - 1)];
    }
    int size() const { return static_cast<int>(items_.size()); }

private:
    std::span<T> items_;
};

// Narrows to a 16-bit value as the program's integers are; out of range is the
// "Overflow" run-time error rather than a silently wrapped number.
template <class From>
    requires std::is_integral_v<From>
std::int16_t CheckedInt16(From v) {
    if (v < -32768 || v > 32767) ThrowRunTimeError(kOverflow);
    return static_cast<std::int16_t>(v);
}

}  // namespace tarvelin
