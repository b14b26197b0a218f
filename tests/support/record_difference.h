#pragma once
// Two records of one kind compared whole, field by field to their last byte,
// for the tests that a value is as it was: the fields that differ, named, or
// nothing when the records are alike.

#include <string>
#include <string_view>

#include "base/kept_check.h"
#include "base/kept_record_fields.h"
#include "support/kept_checks.h"

namespace tarvelin::test {

template <KeptRecord R>
std::string RecordDifference(std::string_view name, const R& before, const R& now) {
    KeptDifferencesCaught caught;
    {
        KeptComparison comparison(name);
        comparison.Compare(std::string(name), before, now);
    }
    // The fields only: the comparison's own first line speaks of a memo.
    std::string text;
    for (const std::string& d : caught.Differences()) {
        const std::size_t fields = d.find('\n');
        text += (fields == std::string::npos ? d : d.substr(fields + 1)) + "\n";
    }
    return text;
}

}  // namespace tarvelin::test
