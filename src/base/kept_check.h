#pragma once
// A kept result is only as right as its key, and a key is a list by hand of
// what the computation reads. Under test, every memo computes afresh what it
// hands back on a hit and compares the two bit for bit, so that a test that
// meets an input a key misses fails at once, naming the memo and the field.
// What a hit hands back stays the kept result, checked or not: the program
// under test computes what the shipped one does, which never turns this on.

#include <algorithm>
#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/grid.h"
#include "base/one_based.h"
#include "base/repeated_work.h"

namespace tarvelin {

// Told what each check found different: the memo, then each field with its
// kept and fresh values.
using KeptDifferenceReport = std::function<void(const std::string& difference)>;

namespace kept_detail {
// Set with the report: read on every hit of the busiest memos, it is a plain
// flag rather than a call.
inline bool Checked = false;
}  // namespace kept_detail

// Whether hits are checked: only once a test program turned it on.
inline bool KeptResultsChecked() { return kept_detail::Checked; }

// Checks every hit from now on, telling `report` each difference; an empty
// `report` stops the checks. Gives back the report it replaces.
KeptDifferenceReport CheckKeptResults(KeptDifferenceReport report);

// A field of record R by name, for the records a memo keeps whole. A record
// lists its fields with KeptFieldsOf(const R*), found by argument lookup in
// the record's own namespace; the list is declared before a comparison of
// the record is (base/kept_record_fields.h, physics/kept_zaf_fields.h).
template <class R, class M>
struct KeptField {
    std::string_view Name;
    M R::*Member;
};
template <class R, class M>
KeptField(std::string_view, M R::*) -> KeptField<R, M>;

template <class R>
concept KeptRecord = requires(const R* r) { KeptFieldsOf(r); };

// The differences between what one hit handed back and its fresh
// computation, reported together when the comparison ends.
class KeptComparison {
public:
    explicit KeptComparison(std::string_view memo) : memo_(memo) {}
    ~KeptComparison();
    KeptComparison(const KeptComparison&) = delete;
    KeptComparison& operator=(const KeptComparison&) = delete;

    // Compares `kept` with `fresh`, naming each part that differs from `field`.
    template <class T>
    void Compare(const std::string& field, const T& kept, const T& fresh);

    // A difference that is not a value: `what` of `field`.
    void Differs(const std::string& field, const std::string& what);

private:
    std::string memo_;
    std::vector<std::string> fields_;
};

// Under test, after a hit of `memo`: runs `check`, which computes the kept
// result afresh and compares, through the comparison it is given; the batch
// is set aside meanwhile, so that fresh is what the program computes outside
// a batch, with nothing kept. Tells every difference, also a fresh
// computation that failed or wrote to the log or reached the operator where
// the kept one did neither. Nothing otherwise.
template <class Check>
void CheckKept(std::string_view memo, Check&& check) {
    if (!KeptResultsChecked()) return;
    KeptComparison comparison(memo);
    const OutwardEvents events;
    const RepeatedWorkAside aside;
    try {
        check(comparison);
    } catch (...) {
        comparison.Differs("the fresh computation", "failed where the kept one did not");
    }
    if (!events.None()) comparison.Differs("the fresh computation", "wrote to the log or reached the operator");
}

// The fields of R that its list leaves out, for the test that every record
// compared whole is compared field by field to its last byte.
template <KeptRecord R>
std::vector<std::string> KeptFieldsLeftOut();

// ---- How values are compared.

namespace kept_detail {

std::string Hex(const void* bytes, std::size_t size);
// Two short texts as they are; of longer ones, their lengths and where they part.
std::string TextDifference(const std::string& kept, const std::string& fresh);

template <class T>
struct IsArray1 : std::false_type {};
template <class T, int Lo, int Hi>
struct IsArray1<FixedArray<T, Lo, Hi>> : std::true_type {
    static constexpr int Lower = Lo;
};
template <class T>
struct IsStdArray : std::false_type {};
template <class T, std::size_t N>
struct IsStdArray<std::array<T, N>> : std::true_type {};
template <class T>
concept TupleLike = requires { std::tuple_size<T>::value; } && !IsStdArray<T>::value;

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T>
struct IsMap : std::false_type {};
template <class K, class V, class C, class A>
struct IsMap<std::map<K, V, C, A>> : std::true_type {};
template <class T>
struct IsUniquePtr : std::false_type {};
template <class T, class D>
struct IsUniquePtr<std::unique_ptr<T, D>> : std::true_type {};
template <class T>
struct IsSharedPtr : std::false_type {};
template <class T>
struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {};
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsBitset : std::false_type {};
template <std::size_t N>
struct IsBitset<std::bitset<N>> : std::true_type {};
template <class T>
struct IsGrid2 : std::false_type {};
template <class T>
struct IsGrid2<Grid2<T>> : std::true_type {};
template <class T>
struct IsGrid3 : std::false_type {};
template <class T>
struct IsGrid3<Grid3<T>> : std::true_type {};

inline std::string Index(int i) { return "[" + std::to_string(i) + "]"; }

}  // namespace kept_detail

template <class T>
void KeptComparison::Compare(const std::string& field, const T& kept, const T& fresh) {
    using namespace kept_detail;
    if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T>) {
        // Bit for bit: -0 and +0 differ, and so do two NaNs of other bits.
        if (std::memcmp(&kept, &fresh, sizeof(T)) != 0)
            Differs(field, "kept " + Hex(&kept, sizeof(T)) + ", fresh " + Hex(&fresh, sizeof(T)));
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (kept != fresh) Differs(field, TextDifference(kept, fresh));
    } else if constexpr (IsArray1<T>::value) {
        for (std::size_t n = 0; n < T::size(); ++n) {
            const int i = IsArray1<T>::Lower + static_cast<int>(n);
            Compare(field + Index(i), kept[i], fresh[i]);
        }
    } else if constexpr (IsStdArray<T>::value) {
        for (std::size_t n = 0; n < kept.size(); ++n) Compare(field + Index(static_cast<int>(n)), kept[n], fresh[n]);
    } else if constexpr (IsVector<T>::value) {
        if (kept.size() != fresh.size()) {
            Differs(field, "kept " + std::to_string(kept.size()) + " items, fresh " + std::to_string(fresh.size()));
            return;
        }
        for (std::size_t n = 0; n < kept.size(); ++n) {
            if constexpr (std::is_same_v<typename T::value_type, bool>) {
                const bool k = kept[n], f = fresh[n];
                Compare(field + Index(static_cast<int>(n)), k, f);
            } else {
                Compare(field + Index(static_cast<int>(n)), kept[n], fresh[n]);
            }
        }
    } else if constexpr (IsMap<T>::value) {
        if (kept.size() != fresh.size()) {
            Differs(field, "kept " + std::to_string(kept.size()) + " entries, fresh " + std::to_string(fresh.size()));
            return;
        }
        int n = 0;
        for (auto k = kept.begin(), f = fresh.begin(); k != kept.end(); ++k, ++f, ++n) {
            Compare(field + Index(n) + ".key", k->first, f->first);
            Compare(field + Index(n) + ".value", k->second, f->second);
        }
    } else if constexpr (IsUniquePtr<T>::value || IsSharedPtr<T>::value || IsOptional<T>::value) {
        if (static_cast<bool>(kept) != static_cast<bool>(fresh)) {
            Differs(field, kept ? "kept a value, fresh none" : "kept none, fresh a value");
            return;
        }
        if (kept) Compare(field, *kept, *fresh);
    } else if constexpr (IsBitset<T>::value) {
        if (kept != fresh) Differs(field, "kept " + kept.to_string() + ", fresh " + fresh.to_string());
    } else if constexpr (IsGrid2<T>::value) {
        if (kept.Rows() != fresh.Rows() || kept.Columns() != fresh.Columns()) {
            Differs(field, "kept bounds " + std::to_string(kept.Rows()) + " x " + std::to_string(kept.Columns()) +
                               ", fresh " + std::to_string(fresh.Rows()) + " x " + std::to_string(fresh.Columns()));
            return;
        }
        for (int i = 1; i <= kept.Rows(); ++i)
            for (int j = 1; j <= kept.Columns(); ++j) Compare(field + Index(i) + Index(j), kept(i, j), fresh(i, j));
    } else if constexpr (IsGrid3<T>::value) {
        if (kept.Extent1() != fresh.Extent1() || kept.Extent2() != fresh.Extent2() ||
            kept.Extent3() != fresh.Extent3()) {
            Differs(field, "kept other bounds than fresh");
            return;
        }
        for (int i = 1; i <= kept.Extent1(); ++i)
            for (int j = 1; j <= kept.Extent2(); ++j)
                for (int k = 1; k <= kept.Extent3(); ++k)
                    Compare(field + Index(i) + Index(j) + Index(k), kept(i, j, k), fresh(i, j, k));
    } else if constexpr (KeptRecord<T>) {
        std::apply(
            [&](const auto&... f) {
                ((Compare(field.empty() ? std::string(f.Name) : field + "." + std::string(f.Name), kept.*(f.Member),
                          fresh.*(f.Member))),
                 ...);
            },
            KeptFieldsOf(static_cast<const T*>(nullptr)));
    } else if constexpr (TupleLike<T>) {
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            (Compare(field + Index(static_cast<int>(I)), std::get<I>(kept), std::get<I>(fresh)), ...);
        }(std::make_index_sequence<std::tuple_size_v<T>>{});
    } else {
        static_assert(KeptRecord<T>, "a kept record lists its fields with KeptFieldsOf");
    }
}

template <KeptRecord R>
std::vector<std::string> KeptFieldsLeftOut() {
    // Each listed field's place in a record; the places must tile it, with no
    // room between two fields but what aligning the second leaves.
    struct Place {
        std::size_t Offset, Size, Align;
        std::string_view Name;
    };
    const auto record = std::make_unique<R>();
    const char* base = reinterpret_cast<const char*>(record.get());
    std::vector<Place> places;
    std::apply(
        [&](const auto&... f) {
            (places.push_back({static_cast<std::size_t>(reinterpret_cast<const char*>(&(record.get()->*(f.Member))) - base),
                               sizeof(record.get()->*(f.Member)), alignof(std::remove_cvref_t<decltype(record.get()->*(f.Member))>),
                               f.Name}),
             ...);
        },
        KeptFieldsOf(static_cast<const R*>(nullptr)));
    std::sort(places.begin(), places.end(), [](const Place& a, const Place& b) { return a.Offset < b.Offset; });
    const auto alignedUp = [](std::size_t offset, std::size_t align) { return (offset + align - 1) / align * align; };
    std::vector<std::string> left;
    std::size_t end = 0;
    std::string_view after = "the start";
    for (const Place& p : places) {
        if (p.Offset != alignedUp(end, p.Align))
            left.push_back("what lies between " + std::string(after) + " and " + std::string(p.Name));
        end = std::max(end, p.Offset + p.Size);
        after = p.Name;
    }
    if (alignedUp(end, alignof(R)) != sizeof(R)) left.push_back("what lies after " + std::string(after));
    return left;
}

}  // namespace tarvelin
