#pragma once

// The repository's source tree, for tests that read the program's own
// sources. Answered at run time by the support library (support/test_paths.cpp),
// like the other folders of the tests.
namespace tarvelin::test {
const char* SourceFolder();
}
