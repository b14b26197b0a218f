// Entry point of the test programs without windows.

#include <gtest/gtest.h>

#include "support/kept_checks.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    tarvelin::test::CheckKeptResultsInEveryTest();
    return RUN_ALL_TESTS();
}
