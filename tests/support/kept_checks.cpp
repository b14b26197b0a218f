/*
 * Swaps the report function that CheckKeptResults holds; each swap returns the one before, which
 * KeptDifferencesCaught puts back when it ends.
 */
#include "support/kept_checks.h"

#include <gtest/gtest.h>

namespace tarvelin::test {

void CheckKeptResultsInEveryTest() {
    CheckKeptResults([](const std::string& difference) { ADD_FAILURE() << difference; });
}

// differences_ is declared before previous_, so the list exists before the report that fills it is
// installed.
KeptDifferencesCaught::KeptDifferencesCaught()
    : previous_(CheckKeptResults([this](const std::string& difference) { differences_.push_back(difference); })) {}

KeptDifferencesCaught::~KeptDifferencesCaught() { CheckKeptResults(std::move(previous_)); }

}  // namespace tarvelin::test
