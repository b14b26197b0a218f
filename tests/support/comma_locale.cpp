#include "support/comma_locale.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string_view>

#include "base/typed_number.h"

namespace tarvelin::test {

CommaDecimalLocale::CommaDecimalLocale() {
    previousSeparator_ = OperatorDecimalSeparator();
    const char* locale = std::setlocale(LC_ALL, nullptr);
    savedLocale_ = locale ? locale : "C";
    if (const char* path = std::getenv("LOCPATH")) {
        hadLocPath_ = true;
        savedLocPath_ = path;
    }
    if (const char* all = std::getenv("LC_ALL")) {
        hadLcAll_ = true;
        savedLcAll_ = all;
    }
    // The C library looks LOCPATH up on every change of locale.
    ::setenv("LOCPATH", TARVELIN_TEST_LOCALES, 1);
    ::setenv("LC_ALL", "de_DE.UTF-8", 1);
    // What the application object does, then what main does.
    if (!std::setlocale(LC_ALL, "")) {
        ADD_FAILURE() << "cannot set the locale de_DE.UTF-8 from " << TARVELIN_TEST_LOCALES;
        return;
    }
    SetUpNumberLocale();
    EXPECT_EQ(OperatorDecimalSeparator(), ',') << "the locale writes no decimal comma";
}

CommaDecimalLocale::~CommaDecimalLocale() {
    // The separator the start-up kept before, from a locale that has it.
    ::setenv("LC_ALL", previousSeparator_ == ',' ? "de_DE.UTF-8" : "C", 1);
    SetUpNumberLocale();
    if (hadLcAll_)
        ::setenv("LC_ALL", savedLcAll_.c_str(), 1);
    else
        ::unsetenv("LC_ALL");
    if (hadLocPath_)
        ::setenv("LOCPATH", savedLocPath_.c_str(), 1);
    else
        ::unsetenv("LOCPATH");
    std::setlocale(LC_ALL, savedLocale_.c_str());
}

}  // namespace tarvelin::test
