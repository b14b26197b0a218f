/*
 * Counts open scopes and asides in globals and turns them into one generation number, which a memo
 * compares with its own to see whether what it holds is stale. It also holds the report for kept
 * results that differ: CheckKeptResults installs it, a KeptComparison gathers the differing
 * fields, and its destructor sends them as one text. The kept_detail functions turn values into
 * readable text.
 */
#include "base/repeated_work.h"

#include <algorithm>
#include <cstdio>

#include "base/kept_check.h"

namespace tarvelin {

namespace {

int Depth = 0;
std::uint64_t Generation = 0;
int Aside = 0;

}  // namespace

RepeatedWorkScope::RepeatedWorkScope() {
    // Only the outermost scope moves the number: the first opens as 1 and closes as 2, the next
    // opens as 3, so a memo filled under 1 is cleared then.
    if (Depth++ == 0) ++Generation;
}

RepeatedWorkScope::~RepeatedWorkScope() {
    if (--Depth == 0) ++Generation;
}

std::uint64_t RepeatedWorkGeneration() { return Depth > 0 && Aside == 0 ? Generation : 0; }

void ForgetRepeatedWork() { ++Generation; }

RepeatedWorkAside::RepeatedWorkAside() { ++Aside; }

RepeatedWorkAside::~RepeatedWorkAside() { --Aside; }

bool RepeatedWorkIsAside() { return Aside > 0; }

namespace {

KeptDifferenceReport& ReportOfKeptDifferences() {
    static KeptDifferenceReport report;
    return report;
}

// A record that differs everywhere would name thousands of cells: the first
// ones say which memo and which fields.
constexpr std::size_t kKeptFieldsNamed = 12;

}  // namespace

KeptDifferenceReport CheckKeptResults(KeptDifferenceReport report) {
    // Read before the move below, which may leave report empty. The caller gets the previous
    // report back and can reinstall it.
    kept_detail::Checked = static_cast<bool>(report);
    return std::exchange(ReportOfKeptDifferences(), std::move(report));
}

void KeptComparison::Differs(const std::string& field, const std::string& what) {
    fields_.push_back(field + ": " + what);
}

KeptComparison::~KeptComparison() {
    if (fields_.empty() || !ReportOfKeptDifferences()) return;
    std::string text = memo_ + " handed back a kept result that differs from a fresh computation:";
    for (std::size_t n = 0; n < fields_.size() && n < kKeptFieldsNamed; ++n) text += "\n  " + fields_[n];
    if (fields_.size() > kKeptFieldsNamed) text += "\n  and " + std::to_string(fields_.size() - kKeptFieldsNamed) + " more";
    ReportOfKeptDifferences()(text);
}

namespace kept_detail {

std::string Hex(const void* bytes, std::size_t size) {
    // The value's bytes from the most significant, as the machine holds them.
    std::string text = "0x";
    const auto* b = static_cast<const unsigned char*>(bytes);
    // Runs from the last byte down, so on a little-endian machine the float 1 gives 0x3f800000.
    for (std::size_t n = size; n-- > 0;) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", b[n]);
        text += two;
    }
    return text;
}

std::string TextDifference(const std::string& kept, const std::string& fresh) {
    constexpr std::size_t kShown = 80;
    if (kept.size() <= kShown && fresh.size() <= kShown) return "kept \"" + kept + "\", fresh \"" + fresh + "\"";
    // When one text begins with the other, this is the shorter one's length.
    const auto parted = std::mismatch(kept.begin(), kept.end(), fresh.begin(), fresh.end()).first - kept.begin();
    return "kept " + std::to_string(kept.size()) + " bytes, fresh " + std::to_string(fresh.size()) +
           ", first unlike at byte " + std::to_string(parted);
}

}  // namespace kept_detail

}  // namespace tarvelin
