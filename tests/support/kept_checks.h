#pragma once
// Every test program checks each kept result a memo hands back against a
// fresh computation (base/kept_check.h): a difference fails the test that
// met it, naming the memo and the field.

#include <string>
#include <vector>

#include "base/kept_check.h"

namespace tarvelin::test {

// Turns the check on for the whole test program; its mains call it first.
void CheckKeptResultsInEveryTest();

// While it lives, the differences found are collected here instead of
// failing the test: for the tests of the check itself.
class KeptDifferencesCaught {
public:
    KeptDifferencesCaught();
    ~KeptDifferencesCaught();
    KeptDifferencesCaught(const KeptDifferencesCaught&) = delete;
    KeptDifferencesCaught& operator=(const KeptDifferencesCaught&) = delete;

    const std::vector<std::string>& Differences() const { return differences_; }

private:
    std::vector<std::string> differences_;
    KeptDifferenceReport previous_;
};

}  // namespace tarvelin::test
