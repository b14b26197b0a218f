/*
 * Hands out four folder paths from compile-time macros, so that other code gets them by a call.
 */
#include "support/test_paths.h"
#include "support/source_tree.h"

namespace tarvelin::test {

const char* ProgramFolder() { return TARVELIN_PROGRAM_FOLDER_PATH; }
const char* TestDataFolder() { return TARVELIN_TEST_DATA_PATH; }
const char* TestLocalesFolder() { return TARVELIN_TEST_LOCALES_PATH; }
const char* SourceFolder() { return TARVELIN_SOURCE_PATH; }

}  // namespace tarvelin::test
