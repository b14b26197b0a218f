#include "support/comma_locale.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string_view>

namespace tarvelin::test {

CommaDecimalLocale::CommaDecimalLocale() {
    const char* locale = std::setlocale(LC_ALL, nullptr);
    savedLocale_ = locale ? locale : "C";
    if (const char* path = std::getenv("LOCPATH")) {
        hadLocPath_ = true;
        savedLocPath_ = path;
    }
    // The C library looks LOCPATH up on every change of locale.
    ::setenv("LOCPATH", TARVELIN_TEST_LOCALES, 1);
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) {
        ADD_FAILURE() << "cannot set the locale de_DE.UTF-8 from " << TARVELIN_TEST_LOCALES;
        return;
    }
    EXPECT_EQ(std::string_view(std::localeconv()->decimal_point), ",") << "the locale writes no decimal comma";
}

CommaDecimalLocale::~CommaDecimalLocale() {
    std::setlocale(LC_ALL, savedLocale_.c_str());
    if (hadLocPath_)
        ::setenv("LOCPATH", savedLocPath_.c_str(), 1);
    else
        ::unsetenv("LOCPATH");
}

}  // namespace tarvelin::test
