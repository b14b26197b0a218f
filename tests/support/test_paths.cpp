#include "support/test_paths.h"

namespace tarvelin::test {

const char* ProgramFolder() { return TARVELIN_PROGRAM_FOLDER_PATH; }
const char* TestDataFolder() { return TARVELIN_TEST_DATA_PATH; }
const char* TestLocalesFolder() { return TARVELIN_TEST_LOCALES_PATH; }

}  // namespace tarvelin::test
