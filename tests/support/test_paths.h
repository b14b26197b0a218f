#pragma once

// Where the tests find the laid-out program folder, the repository's test
// data and the generated test locales. The folders are answered at run time
// by one file of the support library, so that no test file's compile line
// carries a path of the build tree and a second checkout of the source shares
// the compiler cache with the first.
namespace tarvelin::test {
const char* ProgramFolder();
const char* TestDataFolder();
const char* TestLocalesFolder();
}

#define TARVELIN_PROGRAM_FOLDER (::tarvelin::test::ProgramFolder())
#define TARVELIN_TEST_DATA (::tarvelin::test::TestDataFolder())
#define TARVELIN_TEST_LOCALES (::tarvelin::test::TestLocalesFolder())
